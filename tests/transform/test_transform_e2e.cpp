// The whole program draws lines with typed coordinates, moves, rotates into
// copies and mirrors them, saves the drawing, and the saved records are read
// back through the drawing database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

struct Seg {
    double x0, y0, x1, y1;
};

class TransformProgram : public QuarnRun {};

TEST_F(TransformProgram, MovedCopiedAndMirroredLinesReachTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("moved.vzd");
    std::string rc;
    rc += "Draw Line : X 0 Y 100 X 200 Y 100 \n";
    rc += "Draw Line : X 0 Y 500 X 100 Y 500 \n";
    rc += "Move Entity : X 100 Y 100 : X 0 Y 0 X 50 Y 50 \n";                    // to (50, 150)-(250, 150)
    rc += "Rotate Entity Copy Angle 90 Number 2 : X 50 Y 500 : X 0 Y 500 \n";    // two copies
    rc += "Mirror Entity : X 150 Y 150 : X 0 Y 300 X 10 Y 300 \n";               // to (50, 450)-(250, 450)
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult result = run();
    const std::string& out = result.out;
    ASSERT_TRUE(result.finished) << out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;

    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), &version, nullptr, 0), DB_LOAD_OK) << out;
    std::vector<Seg> got;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) != EntityType::LINE) continue;
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        ASSERT_EQ(length, 32);
        Point2 p[2];
        std::memcpy(p, data, sizeof p);
        got.push_back({p[0].x, p[0].y, p[1].x, p[1].y});
    }
    dbReleaseDatabase(d);
    std::free(d);

    const std::vector<Seg> want = {
        {50, 450, 250, 450}, {0, 500, 100, 500}, {0, 500, 0, 600}, {0, 500, -100, 500},
    };
    ASSERT_EQ(got.size(), want.size()) << out;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x0, want[i].x0, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].y0, want[i].y0, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].y1, want[i].y1, 1e-6) << "line " << i;
    }
}

}  // namespace
