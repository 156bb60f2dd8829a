// The whole program draws two lines with typed coordinates, stretches a
// window over one line and one end of the other, saves, and the saved
// records are read back through the drawing database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

// A start-up script draws two lines, stretches them, saves and exits; the test then loads the
// saved file into a database of its own and compares the line coordinates. This covers the way
// from typed commands to the file on disk.
class StretchProgram : public QuarnRun {};

TEST_F(StretchProgram, StretchedLinesReachTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("stretched.vzd");
    std::string rc;
    rc += "Draw Line : X 100 Y 100 X 400 Y 100 \n";
    rc += "Draw Line : X 120 Y 300 X 180 Y 300 \n";
    rc += "Stretch Area Window : X 0 Y 0 X 200 Y 400 X 0 Y 0 X 30 Y -20 \n";
    // Exit has to come last: it ends the program, which the check for a finished run relies on.
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult result = run();
    const std::string& out = result.out;
    ASSERT_TRUE(result.finished) << out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;

    // Zeroed memory is set up by dbInitDB; later the database is released before the context is
    // freed.
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), &version, nullptr, 0), DB_LOAD_OK) << out;
    std::vector<std::vector<double>> got;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) != EntityType::LINE) continue;
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        // Two points of two doubles make 32 bytes, exactly what the copy below reads.
        ASSERT_EQ(length, 32);
        Point2 p[2];
        std::memcpy(p, data, sizeof p);
        got.push_back({p[0].x, p[0].y, p[1].x, p[1].y});
    }
    dbReleaseDatabase(d);
    std::free(d);

    // Lines are expected in drawing order, moved by (30, -20) except for the end at (400, 100).
    const std::vector<std::vector<double>> want = {{130, 80, 400, 100}, {150, 280, 210, 280}};
    ASSERT_EQ(got.size(), want.size()) << out;
    for (size_t i = 0; i < want.size(); ++i)
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-6) << "line " << i << " value " << k;
    // The program's output is added only if a comparison above failed.
    if (HasFailure()) ADD_FAILURE() << "program output:\n" << out << result.err;
}

}  // namespace
