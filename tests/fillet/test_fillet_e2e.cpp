// The whole program draws two lines at a corner with drawline, rounds it
// with genfil, chamfers a second corner with gencham, saves the drawing, and
// the saved records are read back through the drawing database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

class FilletProgram : public QuarnRun {};

// Takes the context as an argument because the test reads the saved file into a database of its
// own. A point is two doubles, 16 bytes, so the record's length gives the count. A missing or
// empty record yields an empty list.
std::vector<Point2> list_of(DrawingContext* d, int e) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
    std::vector<Point2> out(size_t(data && length > 0 ? length / 16 : 0));
    if (!out.empty()) std::memcpy(out.data(), data, out.size() * 16);
    return out;
}

TEST_F(FilletProgram, FilletAndChamferReachTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("rounded.vzd");
    std::string rc;
    rc += "Draw Line : X 100 Y 100 X 200 Y 100 \n";
    rc += "Draw Line : X 200 Y 100 X 200 Y 200 \n";
    rc += "Draw Line : X 100 Y 300 X 200 Y 300 \n";
    rc += "Draw Line : X 200 Y 300 X 200 Y 400 \n";
    rc += "Generate Fillet Radius 5 : X 150 Y 100 X 200 Y 150 \n";
    rc += "Generate Chamfer Distance 3 : X 150 Y 300 X 200 Y 350 \n";
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    // The commands reach the program through this file, so it must be written before run() starts
    // it. Exit comes last, after SaveAs, so that the program ends by itself and the drawing is on
    // disk by then.
    write("keldarc", rc);
    RunResult result = run();
    const std::string& out = result.out;
    ASSERT_TRUE(result.finished) << out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;

    // The context is zeroed and initialised before the load. It belongs to this test, which
    // releases the database and then the memory.
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), &version, nullptr, 0), DB_LOAD_OK) << out;
    std::vector<std::vector<Point2>> lines;
    int arcs = 0;
    ArcParameters arc{};
    Point2 centre{};
    // Entity 0 starts the walk and a returned 0 ends it. Lines are gathered in entity order, which
    // the expected list below depends on.
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int type = dbEntityType(d, e);
        if (type == EntityType::LINE) lines.push_back(list_of(d, e));
        if (type == EntityType::ARC) {
            ++arcs;
            EXPECT_TRUE(recordRead(dbGetSrec(d, e, RecordType::ARC_PARAMETERS, 0, 1), &arc));
            const auto c = list_of(d, e);
            if (!c.empty()) centre = c[0];
        }
    }
    // The points and arc values were copied out above, so the checks can follow the release.
    dbReleaseDatabase(d);
    std::free(d);

    EXPECT_EQ(arcs, 1) << out;
    EXPECT_NEAR(arc.radius, 5, 1e-6);
    EXPECT_NEAR(centre.x, 195, 1e-6);
    EXPECT_NEAR(centre.y, 105, 1e-6);
    EXPECT_NEAR(arc.start_angle, 3 * 3.14159265358979323846 / 2, 1e-6);
    EXPECT_NEAR(arc.end_angle, 0, 1e-6);
    // The four drawn lines keep their places because trimming alters them where they stand; the
    // chamfer's cut was made last and so comes fifth. The arc is counted apart.
    const std::vector<std::vector<Point2>> want = {
        {{100, 100}, {195, 100}}, {{200, 105}, {200, 200}}, {{100, 300}, {197, 300}},
        {{200, 303}, {200, 400}}, {{197, 300}, {200, 303}},
    };
    // Asserted, not merely expected, because the loop indexes lines by the positions of want.
    ASSERT_EQ(lines.size(), want.size()) << out;
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 2u) << "line " << i;
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(lines[i][k].x, want[i][k].x, 1e-6) << "line " << i << " point " << k;
            EXPECT_NEAR(lines[i][k].y, want[i][k].y, 1e-6) << "line " << i << " point " << k;
        }
    }
}

}  // namespace
