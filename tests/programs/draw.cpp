// Drawing lines in every construction mode from the start-up file; the
// saved drawing's LINE records are read back. And the start-up picture the
// build draws by running the program on tools/ravona_picture.cmd.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/programs/program.h"

namespace {

struct Seg {
    double x0, y0, x1, y1;
    int layer;
};

// One command line per row, with the lines it must leave in the drawing.
// The first row draws the base line (0, 100)-(400, 100) that the entity
// modes pick at (10, 100), where no other line comes near.
struct Row {
    const char* command;
    std::vector<Seg> lines;
};

const Row kRows[] = {
    {"Draw Line : X 0 Y 100 X 400 Y 100 \n", {{0, 100, 400, 100, 0}}},
    {"Draw Line Layer 9 : X 800 Y 300 X 850 Y 300 X 850 Y 350 :\n", {{800, 300, 850, 300, 9}, {850, 300, 850, 350, 9}}},
    {"Draw Line Length 5 : X 800 Y 10 X 900 Y 10 \n", {{800, 10, 805, 10, 0}}},
    {"Draw Line Perpendicular : X 10 Y 100 X 150 Y 130 X 150 Y 160 \n", {{150, 100, 150, 160, 0}}},
    {"Draw Line Angle 90 : X 10 Y 100 X 200 Y 120 X 0 Y 150 \n", {{200, 100, 200, 150, 0}}},
    {"Draw Line Tangent : X 10 Y 100 X 850 Y 320 \n", {}},  // two lines have no tangent
    {"Draw Line Parallel : X 10 Y 100 X 0 Y 120 X 250 Y 0 X 300 Y 0 \n", {{250, 120, 300, 120, 0}}},
    {"Draw Line Offset 15 : X 10 Y 100 X 0 Y 50 X 250 Y 0 X 300 Y 0 \n", {{250, 85, 300, 85, 0}}},
    {"Draw Line Rectangle : X 500 Y 500 X 450 Y 450 \n",
     {{450, 450, 450, 500, 0}, {450, 500, 500, 500, 0}, {500, 500, 500, 450, 0}, {500, 450, 450, 450, 0}}},
    {"Draw Line Horizontal : X 600 Y 600 X 650 Y 620 \n", {{600, 600, 650, 600, 0}}},
    {"Draw Line Vertical Length -5 : X 700 Y 600 X 750 Y 650 \n", {{700, 600, 700, 595, 0}}},
    {"Draw Line : X 900 Y 500 X 900 Y 500 X 950 Y 500 \n", {{900, 500, 950, 500, 0}}},
};

std::string every_row() {
    std::string rc;
    for (const Row& r : kRows) rc += r.command;
    return rc + "SaveAs Graphic File {home}/lines.vzd :\nExit Quarn :\n";
}

void expect_every_row(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    std::vector<Seg> got;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) != EntityType::LINE) continue;
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(length, 32);
        // The default pen (font 0, weight 1) writes no font record: the
        // coordinate list is the line's only record.
        EXPECT_EQ(dbGetSrec(d, e, 0, 0, 2), nullptr) << "entity " << e;
        Point2 pts[2];
        std::memcpy(pts, data, sizeof pts);
        got.push_back({pts[0].x, pts[0].y, pts[1].x, pts[1].y, dbEntityLayer(d, e)});
    }
    std::vector<Seg> want;
    for (const Row& r : kRows) want.insert(want.end(), r.lines.begin(), r.lines.end());
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x0, want[i].x0, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].y0, want[i].y0, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].y1, want[i].y1, 1e-6) << "line " << i;
        EXPECT_EQ(got[i].layer, want[i].layer) << "line " << i;
    }
}

const std::vector<ProgramCase> kDraw = {
    {.name = "EveryModeReachesTheSavedDrawing",
     .launches = {{.keldarc = every_row(),
                   .out = {"\nZero length line ignored.\n", "\\"},  // the backslash: the refused tangent
                   .drawings = {{"lines.vzd", expect_every_row}}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Draw, kDraw);

// The build draws the start-up picture by running the program on
// tools/ravona_picture.cmd: the data folder's picture loads and holds the
// lines of that file (13 commands: three rectangles, pipes, a pump and the
// letters of the name), nothing else.
TEST(StartUpPicture, IsADrawingOfTheCommandFileLines) {
    const SavedDrawing s(QUARN_TEST_DATA_DIR "/ravona.vzd");
    ASSERT_TRUE(s.loaded());
    DrawingContext* d = s.context();
    int lines = 0, others = 0;
    double max_x = 0, max_y = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int type = dbEntityType(d, e);
        if (type == EntityType::DRAWING || type == EntityType::VIEWPORT) continue;
        if (type != EntityType::LINE) {
            ++others;
            continue;
        }
        ++lines;
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        ASSERT_EQ(length, 32);
        Point2 pts[2];
        std::memcpy(pts, data, sizeof pts);
        for (const Point2& p : pts) {
            max_x = std::max(max_x, p.x);
            max_y = std::max(max_y, p.y);
        }
    }
    EXPECT_EQ(lines, 39);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(max_x, 380);  // the frame
    EXPECT_EQ(max_y, 250);
}
