// The whole program draws lines in every construction mode from a start-up
// command file, saves the drawing, and the saved file's LINE records are
// read back through the drawing database.
#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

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

class DrawLineProgram : public QuarnRun {};

TEST_F(DrawLineProgram, EveryModeReachesTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("lines.vzd");
    std::string rc;
    for (const Row& r : kRows) rc += r.command;
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult run_result = run();
    const std::string& out = run_result.out;
    ASSERT_TRUE(run_result.finished) << out << run_result.err;
    EXPECT_EQ(run_result.status, 0) << run_result.err;
    EXPECT_NE(out.find("\nZero length line ignored.\n"), std::string::npos) << out;
    EXPECT_NE(out.find('\\'), std::string::npos) << out;  // the refused tangent

    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), &version, nullptr, 0), DB_LOAD_OK) << out;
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
    dbReleaseDatabase(d);
    std::free(d);

    std::vector<Seg> want;
    for (const Row& r : kRows) want.insert(want.end(), r.lines.begin(), r.lines.end());
    ASSERT_EQ(got.size(), want.size()) << out;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x0, want[i].x0, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].y0, want[i].y0, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].y1, want[i].y1, 1e-6) << "line " << i;
        EXPECT_EQ(got[i].layer, want[i].layer) << "line " << i;
    }
}

// The build draws the start-up picture by running the program on
// tools/ravona_picture.cmd: the data folder's picture loads and holds the
// lines of that file (13 commands: three rectangles, pipes, a pump and the
// letters of the name), nothing else.
TEST(StartUpPicture, IsADrawingOfTheCommandFileLines) {
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, QUARN_TEST_DATA_DIR "/ravona.vzd", &version, nullptr, 0), DB_LOAD_OK);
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
    dbReleaseDatabase(d);
    std::free(d);
    EXPECT_EQ(lines, 39);
    EXPECT_EQ(others, 0);
    EXPECT_EQ(max_x, 380);  // the frame
    EXPECT_EQ(max_y, 250);
}

}  // namespace
