// The whole program exports a drawing drawn in its start-up file, imports
// the export beside it with an offset, and saves: the exported file and the
// saved drawing are checked as a user would keep them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class DxfProgram : public QuarnRun {};

TEST_F(DxfProgram, ExportedDrawingImportsAgainMovedByTheOffsetAndIsSaved) {
    ASSERT_TRUE(home.isValid());
    const std::string dxf = path("plant.dxf"), saved = path("plant.vzd");
    std::string rc;
    rc += "Draw Line Layer 4 : X 0 Y 0 X 100 Y 50 \n";
    rc += "Draw Circle Radius 3 : X 10 Y 10 \n";
    // The export runs before the import, so the file holds one line and one circle; the save comes
    // last and so keeps the originals and the imported copies.
    rc += "Output Dxf File " + dxf + " :\n";
    rc += "Input Dxf File " + dxf + " Offset : X 200 Y 0 \n";
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult result = run(RunOptions{});
    ASSERT_TRUE(result.finished) << result.out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    const std::string text = read("plant.dxf");
    // Codes 8, 10/20 and 11/21 carry the layer, start and end; the match also fixes their order
    // and the plain number format.
    EXPECT_NE(text.find("0\nLINE\n8\n4\n10\n0\n20\n0\n11\n100\n21\n50\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0\nCIRCLE\n"), std::string::npos);
    // Stops here on a shorter text, because size() - 6 is unsigned and would wrap.
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), "0\nEOF\n");

    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), nullptr, nullptr, 0), DB_LOAD_OK) << result.out;
    int lines = 0, arcs = 0, moved = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int type = dbEntityType(d, e);
        if (type == EntityType::LINE) {
            ++lines;
            int length = 0;
            const unsigned char* p = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
            Point2 first{};
            // The drawn line starts at (0, 0) and its copy at (0 + 200, 0 + 0), so only the copy
            // counts as moved; both values are exact in a double, so == is enough.
            if (CoordinateList::point(p, length, 0, &first) && first.x == 200 && first.y == 0) {
                ++moved;
                EXPECT_EQ(dbEntityLayer(d, e), 4) << "layer 4 comes back as layer 4";
            }
        }
        if (type == EntityType::ARC) ++arcs;
    }
    dbReleaseDatabase(d);
    std::free(d);
    EXPECT_EQ(lines, 2) << result.out;
    // A full circle is stored as an ARC entity: one drawn, one imported.
    EXPECT_EQ(arcs, 2);
    EXPECT_EQ(moved, 1);
    if (HasFailure()) ADD_FAILURE() << "program output:\n" << result.out << result.err;
}

}  // namespace
