// Splines, cross-hatches with holes and ellipses drawn from typed
// coordinates, and a hatch and an arc changed afterwards; the saved records
// are read back.
#include <cstring>

#include "platform/lumsys/angles.h"
#include "tests/programs/program.h"

namespace {

// Checks what curve commands leave in a saved drawing. Each row of kCurves pairs a command script
// with a function that gets the drawing loaded back from disk, walks its entities until
// dbNextEntity returns 0 and copies record bytes into local structs before reading them. The
// expected numbers follow from the typed commands, so a script and its check have to change
// together.
void expect_curves(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    std::vector<int> splines, bsplines, hatches, ellipses;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        switch (dbEntityType(d, e)) {
        case EntityType::SPLINE: splines.push_back(e); break;
        case EntityType::BSPLINE: bsplines.push_back(e); break;
        case EntityType::XHATCH: hatches.push_back(e); break;
        case EntityType::ELLIPSE: ellipses.push_back(e); break;
        default: break;
        }
    }
    ASSERT_EQ(splines.size(), 1u);
    EXPECT_TRUE(bsplines.empty());
    ASSERT_EQ(hatches.size(), 1u);
    ASSERT_EQ(ellipses.size(), 3u);

    EXPECT_EQ(dbEntityLayer(d, splines[0]), 3);
    // Four points were typed, the first of them twice; the repeat is dropped, which puts (50, 40)
    // at index 1.
    const std::vector<Point2> spline = s.points(splines[0], 0);
    ASSERT_EQ(spline.size(), 3u);
    EXPECT_EQ(spline[1].x, 50);
    EXPECT_EQ(spline[1].y, 40);

    int length = 0;
    const unsigned char* xh = dbGetSrecData(d, hatches[0], RecordType::XHATCH_DATA, 0, 1, &length);
    ASSERT_EQ(length, int(sizeof(XhatchData)));
    XhatchData x{};
    std::memcpy(&x, xh, sizeof x);
    EXPECT_EQ(x.spacing, 4);
    // The typed -45 is stored as 315, one turn higher, and in radians.
    EXPECT_DOUBLE_EQ(x.angle, 315 / 57.29577951);
    EXPECT_EQ(s.points(hatches[0], kCoordOuterBoundary).size(), 5u);
    EXPECT_EQ(s.points(hatches[0], kCoordHole).size(), 4u);

    // Columns are major, minor, centre x and centre y, in the order drawn. The box from (700, 100)
    // to (702, 106) has its centre at (701, 103) and half sides 1 and 3; the longer one becomes
    // the major, so this ellipse stands a quarter turn up.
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
        const std::vector<Point2> c = s.points(ellipses[size_t(i)], 0);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].x, want[i][2]);
        EXPECT_EQ(c[0].y, want[i][3]);
        if (i == 2) {
            EXPECT_NEAR(p.inclination, angles::kPi / 2, 1e-12);
        }
    }
}

// An entity missing from the file would skip its checks silently, so the counts after the loop are
// what prove that one hatch and one arc were there.
void expect_changed(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    int hatches = 0, arcs = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        int length = 0;
        if (dbEntityType(d, e) == EntityType::XHATCH) {
            ++hatches;
            XhatchData x{};
            const unsigned char* data = dbGetSrecData(d, e, RecordType::XHATCH_DATA, 0, 1, &length);
            ASSERT_TRUE(data && length >= int(sizeof x));
            std::memcpy(&x, data, sizeof x);
            // The change from 5 to 2 holds; the later change to -1 is refused and must leave the
            // 2.
            EXPECT_NEAR(x.spacing, 2, 1e-12);
            EXPECT_NE(dbGetSrec(d, e, RecordType::COORDINATE_LIST, kCoordHole, 1), nullptr) << "the hole was kept";
        } else if (dbEntityType(d, e) == EntityType::ARC) {
            ++arcs;
            ArcParameters a{};
            const unsigned char* data = dbGetSrecData(d, e, RecordType::ARC_PARAMETERS, 0, 1, &length);
            ASSERT_TRUE(data && length >= int(sizeof a));
            std::memcpy(&a, data, sizeof a);
            EXPECT_NEAR(a.start_angle, 120 / 57.29577951, 1e-9);
            // The new start of 120 degrees lies past the end of 90, so the end is expected a full
            // turn on, at 450.
            EXPECT_NEAR(a.end_angle, angles::kPi / 2 + 6.283185307, 1e-6);
        }
    }
    EXPECT_EQ(hatches, 1);
    EXPECT_EQ(arcs, 1);
}

// Change commands pick an entity by a point on it: (100, 200) lies on the hatch's left side, and
// (550, 500) is the arc's start, 50 right of its centre. Moving a shape means moving its pick
// point.
const std::vector<ProgramCase> kCurves = {
    {.name = "CurvesHatchesAndEllipsesReachTheSavedDrawing",
     .launches = {{.keldarc = "Draw Spline Layer 3 : X 10 Y 10 X 10 Y 10 X 50 Y 40 X 90 Y 10 \n"
                              "Draw Bspline Degree 3 : X 0 Y 0 X 30 Y 60 X 60 Y 0 \n"  // refused: degree too high
                              "Draw Hatch Spacing 4 Angle -45 : X 200 Y 200 X 300 Y 200 X 300 Y 300 X 200 Y 300 : "
                              "X 220 Y 220 X 240 Y 220 X 240 Y 240 \n"
                              "Draw Ellipse Major 20 : X 500 Y 500 X 600 Y 500 \n"
                              "Draw Ellipse Box : X 700 Y 100 X 702 Y 106 \n"
                              "SaveAs Graphic File {home}/curves.vzd :\nExit Quarn :\n",
                   .drawings = {{"curves.vzd", expect_curves}}}}},
    {.name = "ChangedHatchAndArcReachTheSavedDrawing",
     .launches = {{.keldarc = "Draw Hatch Spacing 5 : X 100 Y 100 X 300 Y 100 X 300 Y 300 X 100 Y 300 X 100 Y 100 \n"
                              "Draw Arc Radius 50 Start 0 End 90 : X 500 Y 500 \n"
                              "Change Hatch Spacing 2 : X 100 Y 200 \n"
                              "Change Hatch Hole : X 100 Y 200 X 150 Y 150 X 250 Y 150 X 250 Y 250 X 150 Y 250 \n"
                              "Change Arc Start 120 : X 550 Y 500 \n"
                              "Change Hatch Spacing -1 : X 100 Y 200 \n"
                              "SaveAs Graphic File {home}/changed.vzd :\nExit Quarn :\n",
                   .out = {"The hatch spacing must be greater than zero."},
                   .drawings = {{"changed.vzd", expect_changed}}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Curves, kCurves);
