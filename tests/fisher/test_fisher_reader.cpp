// The Fisher field and record reader, the parameter split and the tag-name
// rule, on small texts written here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/fisher/fisher_internal.h"
#include "import/fisher/fisher_reader.h"
#include "import/tdc/reader.h"

namespace {

// Every field of a text until the end of the file: the texts, with "<END>"
// for an end marker.
std::vector<std::string> fields(const std::string& text) {
    FisherSource in(text);
    std::vector<std::string> out;
    std::string f;
    // The bound of 1000 fields ends the test even if the reader never reports the end of the file.
    // Text cut off by that end is dropped, because the loop breaks before f is stored.
    for (int guard = 0; guard < 1000; ++guard) {
        const FisherField r = fisher_read_field(in, f);
        if (r == FisherField::END_OF_FILE) break;
        // The marker gets its own spelling so that a quoted "END", which is an ordinary field, can
        // be told from a bare one.
        out.push_back(r == FisherField::END_MARKER ? "<END>" : f);
    }
    return out;
}

struct FieldCase {
    const char* what;
    std::string text;
    std::vector<std::string> want;
};

TEST(FisherReader, FieldsAsTheFormatWritesThem) {
    const std::string longer(5000, 'x');
    // A comma ends a field; line ends and unquoted blanks just vanish. After a backslash, n and t
    // become a newline and a tab, while another letter such as q stands for itself.
    const FieldCase cases[] = {
        {"quoted commas and blanks", "\"a, b ,c\",x,", {"a, b ,c", "x"}},
        {"backslash comma", "a\\,b,", {"a,b"}},
        {"blanks outside quotes", "  a b\t,", {"ab"}},
        {"END on a line end", "one,END\ntwo,", {"one", "<END>", "two"}},
        {"END with CR LF", "END\r\ntwo,", {"<END>", "two"}},
        {"END at the end of the file", "one,END", {"one", "<END>"}},
        {"quoted END is a field", "\"END\"\n,", {"END"}},
        {"line ends do not end a field", "a\nb\r\nc,", {"abc"}},
        {"backslash escapes", "\\n\\t\\q,", {"\n\tq"}},
        {"backslash before a line end", "a\\\n\nb,", {"ab"}},
        {"backslash at the end of the file", "a,b\\", {"a"}},
        {"an unfinished field at the end is no field", "a,b", {"a"}},
        {"empty fields", ",,", {"", ""}},
        {"a quote inside a plain field is dropped", "a\"b,", {"ab"}},
        {"an unclosed quote runs to the end", "\"a,b", {}},
        {"an over-long field is kept whole", longer + ",", {longer}},
    };
    for (const FieldCase& c : cases) EXPECT_EQ(fields(c.text), c.want) << c.what;
}

TEST(FisherReader, RecordsStopAtTheEndMarkerAndAtUnknownKeywords) {
    // The first END comes while DISPLAY still has room for fields, so it closes that record.
    // INFORMATION is already full after five fields, so the second END is left over and is read as
    // a record of its own.
    FisherSource in("DISPLAY,a,b,\nEND\nINFORMATION,1,2,3,4,5,\nEND\n\nBOGUS,1,\n");
    FisherRecord r;
    ASSERT_EQ(fisher_read_record(in, &r), FisherRead::RECORD);
    EXPECT_EQ(r.id, FISHER_DISPLAY);
    EXPECT_EQ(r.fields, (std::vector<std::string>{"a", "b"})) << "END ends the record early and is consumed";
    ASSERT_EQ(fisher_read_record(in, &r), FisherRead::RECORD);
    EXPECT_EQ(r.id, FISHER_INFORMATION);
    EXPECT_EQ(r.count(), 5) << "no more fields than the keyword takes";
    ASSERT_EQ(fisher_read_record(in, &r), FisherRead::RECORD);
    EXPECT_EQ(r.id, FISHER_END);
    ASSERT_EQ(fisher_read_record(in, &r), FisherRead::UNKNOWN_KEYWORD);
    EXPECT_EQ(r.field(0), "BOGUS");
    // Lines are counted from 1 and the blank line counts too: BOGUS stands on the sixth.
    EXPECT_EQ(r.line, 6);
}

TEST(FisherReader, KeywordsAreExactAndCondColorTakesUpTo999Fields) {
    FisherSource lower("display,1,\n");
    FisherRecord r;
    EXPECT_EQ(fisher_read_record(lower, &r), FisherRead::UNKNOWN_KEYWORD);
    std::string many = "COND_COLOR,";
    // With 1200 fields on offer, the record has to stop at the keyword's limit and not at the end
    // of the text.
    for (int i = 0; i < 1200; ++i) many += "f,";
    FisherSource in(many);
    ASSERT_EQ(fisher_read_record(in, &r), FisherRead::RECORD);
    EXPECT_EQ(r.count(), 999);
}

TEST(FisherReader, ParametersSplitAtTabs) {
    // A trailing tab opens one more, empty parameter. An empty text likewise gives one empty
    // parameter, not an empty list.
    EXPECT_EQ(fisher_split_params("a\tb\t"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(fisher_split_params(""), (std::vector<std::string>{""}));
}

TEST(FisherReader, TagNames) {
    const std::string pv = "PV", pct = "%PV";
    // Dashes, dots and blanks become underscores, and a parameter is joined with a colon. A
    // leading # turns into % and changes the joint to an underscore; a % at the start of the
    // parameter is then dropped, so #LIMIT with %PV gives %LIMIT_PV. A null parameter adds
    // nothing.
    struct {
        const char* tag;
        const std::string* param;
        const char* want;
    } cases[] = {
        {"FIC-101", &pv, "FIC_101:PV"},
        {"#LIMIT", &pv, "%LIMIT_PV"},
        {"#LIMIT", &pct, "%LIMIT_PV"},
        {"A.B C", nullptr, "A_B_C"},
        {"", &pv, ":PV"},
    };
    for (const auto& c : cases) EXPECT_EQ(fisher_tag_name(c.tag, c.param), c.want) << c.tag;
}

TEST(FisherReader, CrLfListFilesReadAsLf) {
    // Blank lines are kept, and the last line counts without a line end.
    EXPECT_EQ(tdc::split_lines("a b\r\nc\n\r\nd"), (std::vector<std::string>{"a b", "c", "", "d"}));
}

}  // namespace
