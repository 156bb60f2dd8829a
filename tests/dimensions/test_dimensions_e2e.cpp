// The whole program draws, lists and explodes dimensions from its start-up
// command file; the console and the saved drawing show the outcome.
#include <gtest/gtest.h>

#include <string>

#include "geometry/construct_records.h"
#include "tests/objects_layers/saved_drawing.h"
#include "tests/support/quarn_run.h"

namespace {

class DimensionProgram : public QuarnRun {};

TEST_F(DimensionProgram, DimensionsLabelsAndArrowheadsAreDrawnListedAndExploded) {
    const std::string saved = path("dims.vzd");
    std::string rc;
    rc += "Select Dimension Arrow 5 :\n";
    rc += "List Dimension :\n";
    rc += "Select Dimension Arrow 1 :\n";
    rc += "Draw LinearDim Horizontal : X 0 Y 0 X 0 Y 50 X 20 Y 20 \n";
    rc += "Draw LinearDim Horizontal Precision 2 : X 0 Y 0 X 100 Y 0 X 50 Y 20 \n";
    rc += "Draw LinearDim Horizontal Continue : X 100 Y 10 X 160 Y 0 \n";
    rc += "Draw LinearDim Vertical Suffix mm : X 300 Y 0 X 300 Y 80 X 330 Y 40 \n";
    rc += "Explode Dimension : X 330 Y 2 \n";
    rc += "Draw Label String P-101 : X 500 Y 500 X 520 Y 520 \n";
    rc += "Draw Arrow Style 1 : X 600 Y 500 X 650 Y 500 \n";
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has(r.out, " No arrowhead.\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\nNull value dimension ignored.\n")) << r.out;

    SavedDrawing s(saved);
    ASSERT_TRUE(s.ok);
    const auto dims = s.entities(EntityType::DIMENSION);
    ASSERT_EQ(dims.size(), 2u) << r.out;
    DimensionStructure first{}, second{};
    ASSERT_TRUE(recordRead(dbGetSrec(s.d, dims[0], RecordType::DIMENSION_STRUCTURE, 0, 1), &first));
    ASSERT_TRUE(recordRead(dbGetSrec(s.d, dims[1], RecordType::DIMENSION_STRUCTURE, 0, 1), &second));
    EXPECT_DOUBLE_EQ(first.points[1].x, 100);
    EXPECT_DOUBLE_EQ(second.points[0].x, 100);  // continued from the first one's second point
    EXPECT_DOUBLE_EQ(second.points[1].x, 160);
    EXPECT_DOUBLE_EQ(second.points[2].y, 20);
    // The vertical one became lines, arrowheads and its text with the suffix.
    const auto texts = s.entities(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 2u) << r.out;
    Srec* t = dbGetSrec(s.d, texts[0], RecordType::TEXT_STRING, 0, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t->data), TextString::length(t->data, t->length)), "80.00mm");
    // The label: its filled arrowhead beside the dimension's two, its leader
    // and the loose closed arrowhead as strings.
    EXPECT_EQ(s.entities(EntityType::POLYGON).size(), 3u);
    EXPECT_EQ(s.entities(EntityType::STRING).size(), 2u);
    Srec* label = dbGetSrec(s.d, texts[1], RecordType::TEXT_STRING, 0, 1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(label->data), TextString::length(label->data, label->length)),
              "P-101");
}

}  // namespace
