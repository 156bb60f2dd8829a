// seldim, listdim and chgdim: a viewport's defaults set from options or
// copied from a dimension, their listing, and changes to placed dimensions.
#include <gtest/gtest.h>

#include "tests/dimensions/dim_fixture.h"

namespace {

// Fixture for tests that act through typed commands and then check either the console text or the
// DIMENSION_PARAMETERS records behind it.
class DimParams : public DimensionTest {
protected:
    // Callers search the returned console text for a fragment, so other output around the listing
    // does not matter.
    std::string listing() {
        run("List Dimension : \n");
        return console_text();
    }
};

TEST_F(DimParams, SelectedDefaultsAreListedAsSet) {
    // The rows run in order on one viewport and build on each other, so reordering them changes
    // what is expected. The fourth row gives no height, yet expects 6.000, which the third row
    // set.
    struct Row {
        const char* options;
        const char* want;
    } rows[] = {
        {"Arrow 5", " No arrowhead.\n"},
        {"Arrow 4", " Arrowhead type: closed  height: 5.000 width: 2.500.\n"},  // dot is listed as closed
        {"Arrow 2 Height 6 Width 2", " Arrowhead type: open  height: 6.000 width: 2.000.\n"},
        {"Arrow 0 Width 2", " Arrowhead type: closed  height: 6.000 width: 2.000.\n"},  // width alone: no change
        {"Leadzero 0", " Precision is 2 decimal places with no leading zero.\n"},
        {"Leadzero 1 Precision 3", " Precision is 3 decimal places with leading zero.\n"},
        {"Gap 1.5 Extension 3", " Leader line gap: 1.500.\n Leader line extension: 3.000.\n"},
        {"Units 4", " Dimension units are inches.\n"},
        {"Units 7", " Dimension units are viewport default.\n"},
        {"Position 1 Break", " Text positioning is aligned, break.\n"},
        {"Position 2", " Text positioning is manual.\n"},
        {"Preset 0", " Text positioning is horizontal, break.\n"},
        {"Scale 2", " Dimension scale: 2.000000.\n"},
    };
    for (const Row& r : rows) {
        run(std::string("Select Dimension ") + r.options + " : \n");
        EXPECT_NE(listing().find(r.want), std::string::npos) << r.options << "\n" << console_text();
    }
    // The arrow ratio of height 6 and width 2 is 3.
    run("Select Dimension Arrow 1 Height 6 Width 2 : \n");
    EXPECT_FLOAT_EQ(params_of(kFirstViewportEntity).ratio, 3.0f);
    // Leading zeros: both the stored bit and the listed bit follow option 200.
    run("Select Dimension Leadzero 0 : \n");
    // Comparing the masked flags with the whole mask demands both bits; a plain truth test would
    // pass with only one of them set.
    EXPECT_EQ(params_of(kFirstViewportEntity).flags & (DIM_NO_LEADING_ZERO | DIM_BIT15),
              DIM_NO_LEADING_ZERO | DIM_BIT15);
}

// A viewport's default prefix and suffix are listed whole, however long.
TEST_F(DimParams, ALongDefaultPrefixAndSuffixAreListedWhole) {
    // The viewport has no parameter record until a Select makes one, and the code below edits that
    // record in place.
    run("Select Dimension Arrow 1 : \n");
    int length = 0;
    unsigned char* data = dbGetSrecData(drawing_context, kFirstViewportEntity, RecordType::DIMENSION_PARAMETERS, 0, 1,
                                        &length);
    DimensionParameters p{};
    ASSERT_TRUE(data && recordRead(data, size_t(length), &p));
    // The flags mark that a prefix and a suffix exist; their strings go in separate TEXT_STRING
    // records, added below under 2 for the prefix and 3 for the suffix.
    p.flags |= DIM_PREFIX | DIM_SUFFIX;
    recordWrite(p, data);
    std::string prefix, suffix(400, 's');
    // The letter takes two bytes in UTF-8, so 300 of them make a 600-byte prefix, beside a
    // 400-byte suffix. The added lengths include one more byte for the terminating null.
    for (int i = 0; i < 300; ++i) prefix += "\u00e4";
    ASSERT_TRUE(dbAddSrec(drawing_context, kFirstViewportEntity, RecordType::TEXT_STRING, 2, int(prefix.size() + 1),
                          prefix.c_str()));
    ASSERT_TRUE(dbAddSrec(drawing_context, kFirstViewportEntity, RecordType::TEXT_STRING, 3, int(suffix.size() + 1),
                          suffix.c_str()));
    const std::string listed = listing();
    // The closing quote, full stop and newline are part of the searched text, so a string cut
    // short anywhere fails the match.
    EXPECT_NE(listed.find(" Text prefix is \"" + prefix + "\".\n"), std::string::npos) << listed;
    EXPECT_NE(listed.find(" Text suffix is \"" + suffix + "\".\n"), std::string::npos) << listed;
}

TEST_F(DimParams, SystemDefaultsComeFirstAndUndoRestoresTheViewport) {
    run("List Dimension All : \n");
    const std::string all = console_text();
    // The position is kept, not just the presence, because the system block must come before the
    // first viewport's block.
    const size_t system = all.find(
        "\n\n System dimension defaults:\n\n No leader lines suppressed.\n Leader line gap: 2.000.\n");
    ASSERT_NE(system, std::string::npos) << all;
    EXPECT_LT(system, all.find("Viewport: SHEET"));
    EXPECT_NE(all.find("\n\n Viewport: SHEET\n\n"), std::string::npos);
    run("Select Dimension Arrow 5 : \n");
    // Select creates the viewport's own record, and one undo must remove it entirely rather than
    // reset its values.
    EXPECT_NE(dbGetSrec(drawing_context, kFirstViewportEntity, RecordType::DIMENSION_PARAMETERS, 0, 1), nullptr);
    ASSERT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_EQ(dbGetSrec(drawing_context, kFirstViewportEntity, RecordType::DIMENSION_PARAMETERS, 0, 1), nullptr);
    run("List Dimension Viewport NOSUCH : \n");
    EXPECT_NE(console_text().find("NOSUCH"), std::string::npos) << console_text();
}

TEST_F(DimParams, CopyingADimensionLeavesOutItsTextAndTolerance) {
    const int e = dimension(DIM_HORIZONTAL, {{0, 0}, {100, 0}, {50, 20}},
                            DIM_ARROW_OPEN | DIM_TOLERANCE_0 | DIM_NO_FIRST_EXTENSION);
    ASSERT_NE(e, 0);
    // The suffix is built by hand in two steps: the string record, whose length 3 counts the null
    // after "mm", and then the DIM_SUFFIX flag in the parameters.
    dbAddSrec(drawing_context, e, RecordType::TEXT_STRING, 3, 3, "mm");
    DimensionParameters p = params_of(e);
    p.flags |= DIM_SUFFIX;
    recordWrite(p, dbGetSrecData(drawing_context, e, RecordType::DIMENSION_PARAMETERS, 0, 1));
    run("Select Dimension Pick : ID " + std::to_string(e) + " \n");
    const DimensionParameters v = params_of(kFirstViewportEntity);
    // The suppressed first extension line is left out of the copy as well, while the open
    // arrowhead is carried over.
    EXPECT_EQ(v.flags & (DIM_SUFFIX | DIM_PREFIX | kDimToleranceBits | DIM_NO_FIRST_EXTENSION), 0u);
    EXPECT_TRUE(v.flags & DIM_ARROW_OPEN);
    // Dropping the suffix applies to the viewport's copy only; the picked dimension keeps its flag
    // and its string.
    EXPECT_TRUE(params_of(e).flags & DIM_SUFFIX);
    EXPECT_EQ(string_of(e, 3), "mm");
}

TEST_F(DimParams, ChangedFieldsFollowTheDimensionsOwnFlags) {
    // A manual text position keeps the text unbroken.
    const int manual = dimension(DIM_HORIZONTAL, {{0, 0}, {100, 0}, {50, 20}, {50, 30}}, 0, kDimManualText);
    const int plain = dimension(DIM_HORIZONTAL, {{0, 50}, {100, 50}, {50, 70}});
    ASSERT_NE(manual, 0);
    ASSERT_NE(plain, 0);
    // One command changes both dimensions with the same options, so any difference in the
    // resulting flags comes from the dimensions themselves.
    run("Change Dimension Fields Position 1 Break Prefix L= : ID " + std::to_string(manual) + " ID " +
        std::to_string(plain) + " \n");
    EXPECT_EQ(params_of(manual).flags & kDimTextBits, DIM_TEXT_ALIGNED);
    EXPECT_EQ(params_of(plain).flags & kDimTextBits, DIM_TEXT_ALIGNED | DIM_TEXT_BREAK);
    EXPECT_EQ(string_of(plain, 2), "L=");
    EXPECT_TRUE(params_of(plain).flags & DIM_PREFIX);
    ASSERT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_EQ(params_of(plain).flags & kDimTextBits, DIM_TEXT_HORIZONTAL | DIM_TEXT_BREAK);
    EXPECT_EQ(string_of(plain, 2), "<none>");
}

TEST_F(DimParams, TwoValueToleranceNeedsTwoValues) {
    const int e = dimension(DIM_HORIZONTAL, {{0, 0}, {100, 0}, {50, 20}});
    // With one value for a two-value tolerance the command reports the shortage and leaves the
    // tolerance bits at zero.
    run("Change Dimension Fields Tolerance 2 Tolvalues 0.1 : ID " + std::to_string(e) + " \n");
    EXPECT_NE(console_text().find("\n2 tolerance values required\n"), std::string::npos) << console_text();
    EXPECT_EQ(params_of(e).flags & kDimToleranceBits, 0u);
    run("Change Dimension Fields Tolerance 2 Tolvalues 0.1,0.05 : ID " + std::to_string(e) + " \n");
    EXPECT_EQ(params_of(e).flags & kDimToleranceBits, DIM_TOLERANCE_2);
    // The second number of the comma-separated list, 0.05, lands in tolerance2.
    EXPECT_FLOAT_EQ(params_of(e).tolerance2, 0.05f);
}

}  // namespace
