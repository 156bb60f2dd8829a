// The whole program draws a spline, a cross-hatch with a hole and ellipses
// from typed coordinates in a start-up command file, saves the drawing, and
// the saved records are read back through the drawing database.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

// The test writes its commands to a start-up file, runs the program once, and stops early unless
// the run has finished. It then loads the saved file into a fresh DrawingContext and walks the
// entities once, sorting their IDs into one list per curve type. The list sizes are asserted
// before the lists are indexed, so an entity that was not saved ends the test instead of reading
// past a vector. points_of turns raw coordinate records into points for the remaining checks.
class CurveProgram : public QuarnRun {};

// Gives an empty vector both when there is no such record and when its length is not a whole
// number of points, so the size checks in the callers catch either case. n picks among matching
// records and counts from 1.
std::vector<Point2> points_of(DrawingContext* d, int e, int sub, int n = 1) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, sub, n, &length);
    std::vector<Point2> out;
    if (!data || length % int(sizeof(Point2)) != 0) return out;
    out.resize(size_t(length) / sizeof(Point2));
    std::memcpy(out.data(), data, size_t(length));
    return out;
}

TEST_F(CurveProgram, CurvesHatchesAndEllipsesReachTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("curves.vzd");
    std::string rc;
    // The point (10, 10) is typed twice in a row but stored once: four typed points become three,
    // which puts (50, 40) at index 1.
    rc += "Draw Spline Layer 3 : X 10 Y 10 X 10 Y 10 X 50 Y 40 X 90 Y 10 \n";
    rc += "Draw Bspline Degree 3 : X 0 Y 0 X 30 Y 60 X 60 Y 0 \n";  // refused: degree too high
    rc +=
        "Draw Hatch Spacing 4 Angle -45 : X 200 Y 200 X 300 Y 200 X 300 Y 300 X 200 Y 300 : "
        "X 220 Y 220 X 240 Y 220 X 240 Y 240 \n";
    rc += "Draw Ellipse Major 20 : X 500 Y 500 X 600 Y 500 \n";
    rc += "Draw Ellipse Box : X 700 Y 100 X 702 Y 106 \n";
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult r = run();
    ASSERT_TRUE(r.finished) << r.out << r.err;
    // A refused command does not end the run or spoil the exit status: 0 is expected although the
    // Bspline line is turned down.
    EXPECT_EQ(r.status, 0) << r.err;

    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), &version, nullptr, 0), DB_LOAD_OK) << r.out;
    std::vector<int> splines, bsplines, hatches, ellipses;
    // Entity 0 stands for no entity: passing it starts the walk, and getting it back ends the
    // walk.
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        switch (dbEntityType(d, e)) {
        case EntityType::SPLINE: splines.push_back(e); break;
        case EntityType::BSPLINE: bsplines.push_back(e); break;
        case EntityType::XHATCH: hatches.push_back(e); break;
        case EntityType::ELLIPSE: ellipses.push_back(e); break;
        default: break;
        }
    }
    ASSERT_EQ(splines.size(), 1u) << r.out;
    EXPECT_TRUE(bsplines.empty());
    ASSERT_EQ(hatches.size(), 1u) << r.out;
    ASSERT_EQ(ellipses.size(), 3u) << r.out;

    EXPECT_EQ(dbEntityLayer(d, splines[0]), 3);
    const std::vector<Point2> spline = points_of(d, splines[0], 0);
    ASSERT_EQ(spline.size(), 3u);
    EXPECT_EQ(spline[1].x, 50);
    EXPECT_EQ(spline[1].y, 40);

    int length = 0;
    const unsigned char* xh = dbGetSrecData(d, hatches[0], RecordType::XHATCH_DATA, 0, 1, &length);
    ASSERT_EQ(length, int(sizeof(XhatchData)));
    XhatchData x{};
    std::memcpy(&x, xh, sizeof x);
    EXPECT_EQ(x.spacing, 4);
    // The typed -45 degrees is stored with a turn added, -45 + 360 = 315, and in radians.
    EXPECT_DOUBLE_EQ(x.angle, 315 / 57.29577951);
    // The lists are stored closed. Four typed corners give five points, and the three typed
    // corners of the hole give four.
    EXPECT_EQ(points_of(d, hatches[0], kCoordOuterBoundary).size(), 5u);
    EXPECT_EQ(points_of(d, hatches[0], kCoordHole).size(), 4u);

    // Each row holds major, minor, centre x and centre y. The first command makes one ellipse per
    // typed point, with a minor axis of 10 beside the given major of 20. The box from (700, 100)
    // to (702, 106) is 2 wide and 6 high, which gives half axes 3 and 1 around (701, 103). Rows
    // are matched by position, so the walk has to return the ellipses in the order they were
    // drawn.
    const double want[3][4] = {{20, 10, 500, 500}, {20, 10, 600, 500}, {3, 1, 701, 103}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const unsigned char* data = dbGetSrecData(d, ellipses[size_t(i)], RecordType::ELLIPSE_PARAMETERS, 0, 1,
                                                  &length);
        ASSERT_EQ(length, int(sizeof(EllipseParameters)));
        EllipseParameters p{};
        std::memcpy(&p, data, sizeof p);
        EXPECT_EQ(p.major, want[i][0]);
        EXPECT_EQ(p.minor, want[i][1]);
        const std::vector<Point2> c = points_of(d, ellipses[size_t(i)], 0);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].x, want[i][2]);
        EXPECT_EQ(c[0].y, want[i][3]);
        // The box is taller than wide, so its major axis stands upright, a quarter turn from x.
        if (i == 2) {
            EXPECT_NEAR(p.inclination, M_PI / 2, 1e-12);
        }
    }
    dbReleaseDatabase(d);
    std::free(d);
}

}  // namespace
