// The TDC source reader: both record modes, page breaks, the object tree,
// attribute values, colours and the side tables, on small sources written
// here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "import/tdc/reader.h"
#include "tests/tdc/tdc_source.h"

namespace {

using namespace tdc;
using tdc_test::as_counted;
using tdc_test::as_text;
using tdc_test::attr;
using tdc_test::stream_of;

Stream text_source(const std::vector<std::string>& records) { return stream_of(as_text(records)); }
Stream counted_source(const std::vector<std::string>& records) { return stream_of(as_counted(records)); }

const std::vector<std::string> kPicture = {
    "PICTURE PUMPS",
    "BEGIN",
    attr("COLOR", " Blue"),
    attr("STRING", "   P-101   "),
    "  SUBPICTURE REFERENCE VALVE",
    "  BEGIN",
    attr("INTENSITY", " FULL"),
    attr("COLOR", " Red"),
    "  ENDIF",
    "  LINE",
    "  BEGIN",
    attr("COLOR", " Plum"),
    "  END",
    "END",
};

std::unique_ptr<Object> parse_first(Stream* s) {
    std::string keyword;
    EXPECT_TRUE(read_record(s, &keyword, nullptr, true));
    return parse_object(keyword, s, false);
}

TEST(TdcReader, BothRecordModesGiveTheSameTree) {
    Stream text = text_source(kPicture), counted = counted_source(kPicture);
    EXPECT_FALSE(text.counted);
    EXPECT_TRUE(counted.counted);
    for (Stream* s : {&text, &counted}) {
        const auto o = parse_first(s);
        ASSERT_EQ(o->type, TDC_PICTURE);
        ASSERT_EQ(o->children.size(), 2u);
        EXPECT_EQ(o->children[0]->type, TDC_SUBPICTURE_REFERENCE) << "the longer keyword wins";
        EXPECT_EQ(o->children[1]->type, TDC_LINE) << "ENDIF ended the reference as END does";
        const Attribute* str = find_attribute(*o, "STRING");
        ASSERT_NE(str, nullptr);
        EXPECT_STREQ(value_at(*str, 0), "P-101   ") << "a STRING keeps its trailing blanks";
        EXPECT_STREQ(value_at(*find_attribute(*o, "COLOR"), 0), "Blue");
        EXPECT_EQ(object_colour(*o), 3 + 8) << "no INTENSITY: half";
        EXPECT_EQ(object_colour(*o->children[0]), 5) << "full red";
        EXPECT_EQ(object_colour(*o->children[1]), 1 + 8) << "a name that matches no colour";
        EXPECT_EQ(find_child_of_type(*o, TDC_LINE), o->children[1].get());
    }
    Stream text_again = text_source(kPicture), counted_again = counted_source(kPicture);
    const std::string dump = dump_records(&text_again);
    EXPECT_EQ(dump, dump_records(&counted_again)) << "the dump is the same for both modes";
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), static_cast<long>(kPicture.size()));
}

TEST(TdcReader, PageBreaksHideTheirHeadersAndLongRecordsStayWhole) {
    const std::string long_value(600, 'x');
    Stream s = text_source({"LINE", "\f\r", "PAGE 2", "HEADER", "BEGIN", "  COLOR            : " + long_value, "END"});
    const auto o = parse_first(&s);
    EXPECT_EQ(o->type, TDC_LINE);
    ASSERT_EQ(o->attributes.size(), 1u);
    EXPECT_EQ(o->attributes[0].values[0], long_value);
    // An incomplete last record is dropped.
    Stream cut = text_source({"LINE"});
    cut.bytes.insert(cut.bytes.end(), {'B', 'E', 'G'});
    std::string r;
    EXPECT_TRUE(read_record(&cut, &r, nullptr, true));
    EXPECT_FALSE(read_record(&cut, &r, nullptr, true));
}

// The first line end tells how the source ends its lines. A change of line
// ends is a change of the file's: a lone line feed of a CR LF source ends
// its record only when the two line ends after it are bare as well, or no
// CR LF follows; the change is noted at its line. A last record without
// its line end is dropped and noted.
TEST(TdcReader, TheFirstLineEndChoosesHowLinesEndAndAChangeIsNoted) {
    const std::string value = attr("STRING", "   AB\nCD");
    const std::string red = attr("COLOR", "RED"), long_text(300, 'x');
    const struct {
        std::string bytes;
        std::vector<std::string> records;
        int change_line;  // 0: none
        int cut_line;     // 0: none
    } cases[] = {
        {"A\r\n" + value + "\r\nB\r\n", {"A", value, "B"}, 0, 0},  // a line feed in a string
        {"A\nB\nC", {"A", "B"}, 0, 3},                             // an unended last line is dropped
        {"A\nB\nC\rD\r", {"A", "B"}, 0, 3},                        // lines ended by a lone CR end none
        {"A\r\nB\r\n\x1a", {"A", "B"}, 0, 0},                      // an end-of-file mark is nothing cut
        {"\f\r\nH1\nH2\nA\n", {"A"}, 0, 0},                        // converted CR LF: FF CR LF is a page break
        {"A\r\n\f\r\r\nH1\r\nH2\r\nB\r\n", {"A", "B"}, 0, 0},
        {"A\nB\r\nC\n", {"A", "B", "C"}, 2, 0},                        // line feeds, then a CR LF
        {"A\r\nB\r\nBEGIN\nEND\n", {"A", "B", "BEGIN", "END"}, 3, 0},  // CR LF, then line feeds to the end
        {"A\r\nB\n", {"A", "B"}, 2, 0},
        // A stretch of three lines ended by line feeds is a change; a line
        // feed before a CR LF (what looks like a frame record after it,
        // a record past 255 characters) or two are characters.
        {"A\r\nB\nC\nD\nE\r\nF\nG\r\n", {"A", "B", "C", "D", "E", "F\nG"}, 2, 0},
        {"A\r\nB\nEND\r\nC\r\n", {"A", "B\nEND", "C"}, 0, 0},
        {"A\r\nHIGH\nend\r\n", {"A", "HIGH\nend"}, 0, 0},
        {"A\r\nB\nBEGIN\r\n", {"A", "B\nBEGIN"}, 0, 0},
        {"A\r\nB\n" + red + "\r\n", {"A", "B\n" + red}, 0, 0},
        {"A\r\n" + long_text + "\n" + "y\r\n", {"A", long_text + "\ny"}, 0, 0},
        {"A\r\nB\nC\nD\r\n", {"A", "B\nC\nD"}, 0, 0},
        {"", {}, 0, 0},
    };
    for (const auto& c : cases) {
        Stream s = stream_of(c.bytes);
        std::vector<std::string> got;
        for (std::string r; read_record(&s, &r, nullptr, false);) got.push_back(r);
        EXPECT_EQ(got, c.records) << c.bytes;
        EXPECT_EQ(s.change_at == std::string::npos ? 0 : line_of(s, s.change_at), c.change_line) << c.bytes;
        EXPECT_EQ(s.cut_at == std::string::npos ? 0 : line_of(s, s.cut_at), c.cut_line) << c.bytes;
    }
    // Counted mode: a length that runs past the end is a cut record.
    Stream counted = stream_of(as_counted({"LINE", "BEGIN"}).substr(0, 9));
    std::string r;
    EXPECT_TRUE(read_record(&counted, &r, nullptr, false));
    EXPECT_FALSE(read_record(&counted, &r, nullptr, false));
    EXPECT_NE(counted.cut_at, std::string::npos);
}

// Where lines end at a bare line feed, a line after a STRING that cannot be
// a record of the object is the rest of the text, after its line feed; a
// keyword followed by BEGIN still opens a nested object. An object cut off
// before its END is noted.
TEST(TdcReader, AStringGoesOnPastALineFeedOfABareLineFeedSource) {
    const std::string picture = "TEXT\nBEGIN\n" + attr("STRING", "   AB") + "\nCD\nEF\n" +
                                attr("POSITION (X, Y)", "(4, 2)") + "\nEND\nSUBPICTURE REFERENCE X\nBEGIN\n" +
                                attr("STRING", "   GH") + "\nNOTE\nBEGIN\nEND\nEND\n";
    Stream s = stream_of(picture);
    const auto text = parse_first(&s);
    ASSERT_EQ(text->attributes.size(), 2u);
    EXPECT_EQ(text->attributes[0].values[0], "AB\nCD\nEF");
    EXPECT_STREQ(value_at(*find_attribute(*text, "POSITION"), 0), "(4, 2)");
    EXPECT_EQ(s.strings_joined.size(), 2u);
    EXPECT_FALSE(s.unclosed);
    const auto reference = parse_first(&s);
    EXPECT_EQ(reference->type, TDC_SUBPICTURE_REFERENCE);
    EXPECT_EQ(reference->attributes[0].values[0], "GH");
    ASSERT_EQ(reference->children.size(), 1u);
    EXPECT_EQ(reference->children[0]->keyword, "NOTE");
    EXPECT_EQ(s.strings_joined.size(), 2u);
    EXPECT_FALSE(s.unclosed);

    // The same string in a CR LF source keeps its line feed without a guess.
    Stream crlf = text_source({"TEXT", "BEGIN", attr("STRING", "   AB\nCD"), "END"});
    EXPECT_EQ(parse_first(&crlf)->attributes[0].values[0], "AB\nCD");
    EXPECT_TRUE(crlf.strings_joined.empty());

    Stream cut = text_source({"LINE", "BEGIN", attr("COLOR", "RED")});
    EXPECT_EQ(parse_first(&cut)->attributes.size(), 1u);
    EXPECT_TRUE(cut.unclosed);
}

TEST(TdcReader, ExpressionsRunOnUntilTheNextAttributeOrObject) {
    Stream s = text_source(
        {"VALUE", "BEGIN", attr("EXPRESSION", " IF A.PV > 5"), "   THEN SET RED", attr("COLOR", " Green"), "END"});
    const auto o = parse_first(&s);
    ASSERT_EQ(o->attributes.size(), 2u);
    EXPECT_EQ(o->attributes[0].values[0], "IF A.PV > 5 THEN SET RED");
    EXPECT_STREQ(value_at(o->attributes[1], 0), "Green");
}

// An expression or action list that is the object's last attribute stops at
// the object's END, so the object closes and the next one is read as its own.
TEST(TdcReader, ContinuedValuesStopAtTheEndOfTheirObject) {
    for (const char* name : {"EXPRESSION", "TARGET ACTION"}) {
        Stream s = text_source({"TARGET", "BEGIN", attr(name, " SCHEM(A);"), "  S_INT(X, 1);", "END", "LINE", "BEGIN",
                                attr("COLOR", " Red"), "END"});
        const auto first = parse_first(&s);
        ASSERT_EQ(first->attributes.size(), 1u) << name;
        EXPECT_EQ(first->attributes[0].values[0], "SCHEM(A); S_INT(X, 1);") << name;
        const auto second = parse_first(&s);
        ASSERT_TRUE(second) << name;
        EXPECT_EQ(second->type, TDC_LINE) << name;
    }
}

TEST(TdcReader, PointsAndNumbers) {
    Stream s = text_source(
        {"TEXT", "BEGIN", "  POSITION         : (-12.5, -3)", "  SIZE             : 42 units", "END"});
    const auto o = parse_first(&s);
    double x = 0, y = 0;
    ASSERT_TRUE(value_as_point(*find_attribute(*o, "POSITION"), &x, &y));
    EXPECT_EQ(x, -12.5);
    EXPECT_EQ(y, -3);
    EXPECT_EQ(value_as_int(*find_attribute(*o, "SIZE")), 42);
    EXPECT_FALSE(value_as_point(*find_attribute(*o, "SIZE"), &x, &y));
}

TEST(TdcTables, EnumerationsVariablesAndKeys) {
    Tables t;
    ASSERT_TRUE(read_enumerations("enum {\nVALVE_OPEN,\nVALVE_CLOSED = 5,\nVALVE_MOVING,\nPUMP_ON\n}\n", &t));
    std::vector<std::string> got;
    for (const Enumeration& e : t.enumerations) got.push_back(e.group + "/" + e.state + " " + std::to_string(e.value));
    EXPECT_EQ(got, (std::vector<std::string>{"PUMP/ON 0", "VALVE/OPEN 0", "VALVE/CLOSED 5", "VALVE/MOVING 6"}));
    EXPECT_EQ(t.enumerations[1].index, 1);

    Stream s = text_source({"PICTURE X", "VARIABLES", "NAME : UNIT.VALVE1", "TYPE : ENUMERATION", "SUBTYPE : VALVE",
                            "NAME : PLAIN", "TYPE : ENUMERATION", "SUBTYPE : VALVE", "NAME : SD(2)", "TYPE : SD_ENM",
                            "SUBTYPE : ANY"});
    ASSERT_TRUE(read_variables(&s, &t));
    ASSERT_EQ(t.variables.size(), 2u) << "a plain name is not in the table";
    ASSERT_NE(variable_group(t, "A.valve1"), nullptr);
    EXPECT_EQ(*variable_group(t, "A.valve1"), "VALVE");
    EXPECT_EQ(*variable_group(t, "SD"), "SDENM");
    EXPECT_EQ(variable_group(t, "A.PLAIN"), nullptr);
    Stream none = text_source({"PICTURE X"});
    EXPECT_FALSE(read_variables(&none, &t));

    ASSERT_TRUE(read_que_keys("F1 Start pump\nF2\tStop\nlonely\n", &t));
    ASSERT_EQ(t.que_keys.size(), 2u);
    EXPECT_EQ(t.que_keys[1].translation, "Stop");
    EXPECT_EQ(picture_name("/a/b\\PUMPS.DX"), "PUMPS");
    EXPECT_EQ(picture_name("x.dx"), "x");
    EXPECT_EQ(picture_name(".dx"), ".dx") << "cut only when longer than three characters";
}

}  // namespace
