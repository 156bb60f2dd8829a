// The whole program draws a circle, explodes it into a string and saves the
// drawing; the saved records are read back through the drawing database.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

// Runs the program on a command file that draws, explodes, measures and saves, then loads the
// saved drawing into a separate context and checks its entities. The file must save before it
// exits, since the saved drawing is what the second half reads.
class ExplodeProgram : public QuarnRun {};

TEST_F(ExplodeProgram, ExplodedCircleReachesTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("exploded.vzd");
    std::string rc;
    rc += "Draw Circle Radius 50 : X 300 Y 300 \n";
    // The pick is on the circle: centre 300 plus radius 50 gives x = 350.
    rc += "Explode Curve : X 350 Y 300 \n";
    rc += "Measure Distance : X 10 Y 10 X 40 Y 50 \n";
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
    int strings = 0, arcs = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int t = dbEntityType(d, e);
        if (t == EntityType::ARC) ++arcs;
        if (t != EntityType::STRING) continue;
        ++strings;
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        // A point takes 16 bytes, so this asks for at least eight points. The copy below is a flat
        // row of x, y values, hence the step of two.
        ASSERT_GE(length, 8 * 16);
        std::vector<double> v(size_t(length / 8));
        std::memcpy(v.data(), data, v.size() * 8);
        for (size_t i = 0; i + 1 < v.size(); i += 2) EXPECT_NEAR(std::hypot(v[i] - 300, v[i + 1] - 300), 50, 0.5);
    }
    dbReleaseDatabase(d);
    std::free(d);
    // The string must replace the circle, not be added beside it.
    EXPECT_EQ(arcs, 0) << out;
    EXPECT_EQ(strings, 1) << out;
}

}  // namespace
