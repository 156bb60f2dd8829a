// The whole program draws strings, polygons and boxes from a start-up
// command file, saves the drawing, and the saved file's records are read
// back through the drawing database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/records.h"
#include "tests/support/quarn_run.h"

namespace {

using Points = std::vector<Point2>;

// One entity, used both for what a row expects and for what the file gave back, so the two compare
// field by field. The fill fields stay false and zero unless a pattern fill record is found.
struct Saved {
    int type;
    int layer;
    std::vector<Points> loops;  // STRING: its list; POLYGON: outer boundary, then holes
    bool filled;
    uint16_t fill_flags;
    int16_t fill_colour;
};

// Returns the n-th list, counting from 1, of that sub id. A missing record, or a length that is
// not a whole number of points, gives an empty result, which the hole loop takes as its end.
Points list_of(DrawingContext* d, int e, int sub, int n) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, sub, n, &length);
    Points out;
    if (!data || length <= 0 || length % int(sizeof(Point2)) != 0) return out;
    out.resize(size_t(length) / sizeof(Point2));
    std::memcpy(out.data(), data, out.size() * sizeof(Point2));
    return out;
}

// One command line per row, with the entities it leaves in the drawing.
struct Row {
    const char* command;
    std::vector<Saved> made;
};

// All rows run in one drawing, so order matters: the second row offsets the string of the first.
// Its pick at (30, 10) lies on the lower segment and (30, 20) gives the side, so at distance 5 y =
// 10 becomes 15, x = 60 becomes 55 and the corner lands on (55, 15). Polygon loops come back
// closed, four typed corners giving five points. With Corner 3 the 10 by 4 box spans (500, 500) to
// (510, 504); without a corner it is centred, 595 to 605 by 598 to 602.
const Row kRows[] = {
    {"Draw String Layer 4 : X 10 Y 10 X 60 Y 10 X 60 Y 40 \n",
     {{EntityType::STRING, 4, {{{10, 10}, {60, 10}, {60, 40}}}, false, 0, 0}}},
    {"Draw String Offset 5 : X 30 Y 10 X 30 Y 20 \n",
     {{EntityType::STRING, 0, {{{10, 15}, {55, 15}, {55, 40}}}, false, 0, 0}}},
    {"Draw Polygon Colour 6 : X 200 Y 200 X 300 Y 200 X 300 Y 300 X 200 Y 300 : X 220 Y 220 X 240 Y 220 "
     "X 240 Y 240 \n",
     {{EntityType::POLYGON,
       0,
       {{{200, 200}, {300, 200}, {300, 300}, {200, 300}, {200, 200}}, {{220, 220}, {240, 220}, {240, 240}, {220, 220}}},
       true,
       0x160,
       6}}},
    {"Draw Box Width 10 Height 4 Corner 3 : X 500 Y 500 \n",
     {{EntityType::STRING,
       0,
       {{{505, 500}, {500, 500}, {500, 504}, {510, 504}, {510, 500}, {505, 500}}},
       false,
       0,
       0}}},
    {"Draw Box Layer 2 Width 10 Height 4 Filled : X 600 Y 600 \n",
     {{EntityType::POLYGON,
       2,
       {{{600, 598}, {595, 598}, {595, 602}, {605, 602}, {605, 598}, {600, 598}}},
       false,
       0,
       0}}},
};

class StringsProgram : public QuarnRun {};

TEST_F(StringsProgram, StringsPolygonsAndBoxesReachTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("shapes.vzd");
    std::string rc;
    for (const Row& r : kRows) rc += r.command;
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult run_result = run(RunOptions{});
    const std::string& out = run_result.out;
    ASSERT_TRUE(run_result.finished) << out << run_result.err;
    EXPECT_EQ(run_result.status, 0) << run_result.err;

    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), &version, nullptr, 0), DB_LOAD_OK) << out;
    std::vector<Saved> got;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int type = dbEntityType(d, e);
        // The commands did not draw these, so counting them would shift every later comparison.
        if (type == EntityType::DRAWING || type == EntityType::VIEWPORT) continue;
        Saved s{type, dbEntityLayer(d, e), {}, false, 0, 0};
        if (type == EntityType::POLYGON) {
            s.loops.push_back(list_of(d, e, kCoordOuterBoundary, 1));
            // Holes have no stored count here; numbering runs from 1 until a list comes back
            // empty.
            for (int n = 1;; ++n) {
                Points h = list_of(d, e, kCoordHole, n);
                if (h.empty()) break;
                s.loops.push_back(h);
            }
        } else {
            s.loops.push_back(list_of(d, e, kCoordPlain, 1));
        }
        int length = 0;
        const unsigned char* fill = dbGetSrecData(d, e, RecordType::FONT_DATA, kFontDataPatternFill, 1, &length);
        // Only a record of exactly 42 bytes counts as a pattern fill. The box drawn with Filled is
        // expected to have none, though it is a polygon.
        if (fill && length == 42) {
            s.filled = true;
            std::memcpy(&s.fill_flags, fill + 2, 2);
            std::memcpy(&s.fill_colour, fill + 4, 2);
        }
        got.push_back(s);
    }
    dbReleaseDatabase(d);
    std::free(d);

    // Entities are matched by position, so the database must return them in the order the commands
    // made them.
    std::vector<Saved> want;
    for (const Row& r : kRows) want.insert(want.end(), r.made.begin(), r.made.end());
    ASSERT_EQ(got.size(), want.size()) << out;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("entity " + std::to_string(i));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].layer, want[i].layer);
        EXPECT_EQ(got[i].filled, want[i].filled);
        EXPECT_EQ(got[i].fill_flags, want[i].fill_flags);
        EXPECT_EQ(got[i].fill_colour, want[i].fill_colour);
        // The sizes are asserted, not merely expected, because the loops below index both sides.
        ASSERT_EQ(got[i].loops.size(), want[i].loops.size());
        for (size_t k = 0; k < want[i].loops.size(); ++k) {
            ASSERT_EQ(got[i].loops[k].size(), want[i].loops[k].size()) << "loop " << k;
            for (size_t j = 0; j < want[i].loops[k].size(); ++j) {
                EXPECT_NEAR(got[i].loops[k][j].x, want[i].loops[k][j].x, 1e-6) << "loop " << k << " point " << j;
                EXPECT_NEAR(got[i].loops[k][j].y, want[i].loops[k][j].y, 1e-6) << "loop " << k << " point " << j;
            }
        }
    }
}

}  // namespace
