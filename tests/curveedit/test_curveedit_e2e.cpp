// The whole program draws a hatch and an arc, changes the hatch's spacing
// and cuts a hole into it, moves the arc's start past its end, saves, and
// the saved records are read back through the drawing database.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

// One start-up file drives the whole run: two draw commands, then changes that find their entity
// by a typed location on its outline. Each change therefore depends on the geometry left by the
// lines before it. The saved drawing is loaded into a separate context, and the walk checks
// entities by type while counting them.
class CurveEditProgram : public QuarnRun {};

TEST_F(CurveEditProgram, ChangedHatchAndArcReachTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("changed.vzd");
    std::string rc;
    rc += "Draw Hatch Spacing 5 : X 100 Y 100 X 300 Y 100 X 300 Y 300 X 100 Y 300 X 100 Y 100 \n";
    rc += "Draw Arc Radius 50 Start 0 End 90 : X 500 Y 500 \n";
    // (100, 200) lies on the left edge of the square and picks the hatch.
    rc += "Change Hatch Spacing 2 : X 100 Y 200 \n";
    // The first point picks the hatch again, and the four after it are the corners of the hole.
    rc += "Change Hatch Hole : X 100 Y 200 X 150 Y 150 X 250 Y 150 X 250 Y 250 X 150 Y 250 \n";
    // (550, 500) is the start point of the arc, 50 to the right of its centre, so this pick works
    // because the start has not moved yet.
    rc += "Change Arc Start 120 : X 550 Y 500 \n";
    // This refused spacing comes last, so the saved value of 2 also shows that a refusal leaves
    // the hatch alone.
    rc += "Change Hatch Spacing -1 : X 100 Y 200 \n";
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult result = run();
    ASSERT_TRUE(result.finished) << result.out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("The hatch spacing must be greater than zero."), std::string::npos) << result.out;

    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), &version, nullptr, 0), DB_LOAD_OK) << result.out;
    int hatches = 0, arcs = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        int length = 0;
        if (dbEntityType(d, e) == EntityType::XHATCH) {
            ++hatches;
            XhatchData x{};
            const unsigned char* data = dbGetSrecData(d, e, RecordType::XHATCH_DATA, 0, 1, &length);
            ASSERT_TRUE(data && length >= int(sizeof x));
            std::memcpy(&x, data, sizeof x);
            EXPECT_NEAR(x.spacing, 2, 1e-12);
            EXPECT_NE(dbGetSrec(d, e, RecordType::COORDINATE_LIST, kCoordHole, 1), nullptr) << "the hole was kept";
        } else if (dbEntityType(d, e) == EntityType::ARC) {
            ++arcs;
            ArcParameters a{};
            const unsigned char* data = dbGetSrecData(d, e, RecordType::ARC_PARAMETERS, 0, 1, &length);
            ASSERT_TRUE(data && length >= int(sizeof a));
            std::memcpy(&a, data, sizeof a);
            EXPECT_NEAR(a.start_angle, 120 / 57.29577951, 1e-9);
            // The end moves from 90 to 450 degrees because the new start of 120 lies past it.
            EXPECT_NEAR(a.end_angle, M_PI / 2 + 6.283185307, 1e-6);
        }
    }
    dbReleaseDatabase(d);
    std::free(d);
    // The checks inside the loop run just for entities that were found, so an empty drawing would
    // pass them. The counts close that gap.
    EXPECT_EQ(hatches, 1);
    EXPECT_EQ(arcs, 1);
    if (HasFailure()) ADD_FAILURE() << "program output:\n" << result.out << result.err;
}

}  // namespace
