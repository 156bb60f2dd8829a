// Editing drawn entities with typed picks: trim and break, delete, clip and
// hide, explode, fillet and chamfer, stretch, move, rotate into copies and
// mirror; the saved drawing's records are read back.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/verify.h"
#include "platform/lumsys/angles.h"
#include "tests/programs/program.h"

namespace {

using Seg = SavedDrawing::Segment;

// The saved drawing's lines are these, in database order.
std::function<void(const SavedDrawing&)> lines_are(std::vector<Seg> want) {
    // The vector is captured by value because the returned function is stored in the case table
    // and runs long after lines_are has returned. A reference capture would dangle.
    return [want](const SavedDrawing& s) {
        const std::vector<Seg> got = s.lines();
        // The count is checked first with an ASSERT, which leaves the lambda on a mismatch, so the
        // loop below never indexes past the end of got. The EXPECTs in the loop do not stop, so
        // one run reports every wrong coordinate.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            // Start and end are compared separately, so a line with the right geometry but its
            // ends swapped fails. Expected lists must give each line in its stored direction as
            // well as its stored order.
            EXPECT_NEAR(got[i].x0, want[i].x0, 1e-6) << "line " << i;
            EXPECT_NEAR(got[i].y0, want[i].y0, 1e-6) << "line " << i;
            EXPECT_NEAR(got[i].x1, want[i].x1, 1e-6) << "line " << i;
            EXPECT_NEAR(got[i].y1, want[i].y1, 1e-6) << "line " << i;
        }
    };
}

// Lines as x0 y0 x1 y1 followed by the hide list's gaps.
void expect_clipped(const SavedDrawing& s) {
    // Reads the raw records instead of going through lines(), because the gaps of the hide list
    // have to be compared along with the coordinates.
    DrawingContext* d = s.context();
    std::vector<std::vector<double>> lines;
    // Passing 0 asks for the first entity and a returned 0 ends the walk, so entity number 0 can
    // never stand for a real entity here.
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) != EntityType::LINE) continue;
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        // A line's coordinate list is two points of two doubles, 4 * 8 = 32 bytes. The check has
        // to come before the memcpy, which reads exactly that many bytes.
        ASSERT_EQ(length, 32);
        std::vector<double> v(4);
        // The record comes back as plain bytes, so it is copied into doubles rather than read
        // through a cast pointer, which would assume alignment and break the aliasing rules.
        std::memcpy(v.data(), data, 32);
        int hide = 0;
        // The hide list is optional. A line without one keeps just its four coordinates, so the
        // size comparison further down also catches a gap that is missing or was not wanted.
        if (const unsigned char* h = dbGetSrecData(d, e, RecordType::HIDE_LIST, 0, 1, &hide)) {
            // Each gap is a pair of doubles, its start and its end, so a whole list is a multiple
            // of 16 bytes. Dividing by 8 then gives the number of doubles.
            ASSERT_EQ(hide % 16, 0);
            std::vector<double> g(size_t(hide / 8));
            std::memcpy(g.data(), h, size_t(hide));
            v.insert(v.end(), g.begin(), g.end());
        }
        lines.push_back(v);
    }
    const std::vector<std::vector<double>> want = {
        {0, 300, 100, 300}, {0, 500, 400, 500, 0.25, 0.75}, {200, 300, 400, 300}};
    ASSERT_EQ(lines.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        // Rows differ in length, four values or six, so the sizes must agree before the values are
        // compared by index.
        ASSERT_EQ(lines[i].size(), want[i].size()) << "line " << i;
        for (size_t j = 0; j < want[i].size(); ++j) EXPECT_NEAR(lines[i][j], want[i][j], 1e-6) << "line " << i;
    }
}

// Explosion is judged by what is left: exactly one STRING whose vertices lie on the drawn circle,
// centre (300, 300) and radius 50, and no ARC beside it. The vertex count is not fixed, only
// bounded below.
void expect_exploded(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    int strings = 0, arcs = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int t = dbEntityType(d, e);
        if (t == EntityType::ARC) ++arcs;
        if (t != EntityType::STRING) continue;
        ++strings;
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        // At least 8 points of 16 bytes each. Without a lower bound, a string of two or three
        // vertices on the circle would pass the distance test though it hardly resembles a circle.
        ASSERT_GE(length, 8 * 16);
        std::vector<double> v(size_t(length / 8));
        std::memcpy(v.data(), data, v.size() * 8);
        // The values are x, y pairs, hence the step of 2 and the i + 1 bound. Only the vertices
        // are measured, not the chords between them, which run inside the circle.
        for (size_t i = 0; i + 1 < v.size(); i += 2) EXPECT_NEAR(std::hypot(v[i] - 300, v[i + 1] - 300), 50, 0.5);
    }
    // A count of zero shows that the curve was replaced and not merely copied into a string.
    EXPECT_EQ(arcs, 0);
    EXPECT_EQ(strings, 1);
}

// Collects the lines in database order and the arc's record in one walk, then compares them with
// the fillet of radius 5 at the corner (200, 100) and the chamfer of distance 3 at (200, 300).
void expect_rounded(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    std::vector<std::vector<Point2>> lines;
    int arcs = 0;
    // Zeroed so that a drawing without an arc fails on definite values below instead of comparing
    // uninitialised memory.
    ArcParameters arc{};
    Point2 centre{};
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int type = dbEntityType(d, e);
        if (type == EntityType::LINE) lines.push_back(s.points(e));
        if (type == EntityType::ARC) {
            ++arcs;
            EXPECT_TRUE(recordRead(dbGetSrec(d, e, RecordType::ARC_PARAMETERS, 0, 1), &arc));
            const auto c = s.points(e);
            // An arc without points leaves the centre at (0, 0), which the centre checks then
            // report, instead of indexing an empty vector.
            if (!c.empty()) centre = c[0];
        }
    }
    // If there were several arcs, arc and centre would hold the last one's values, so the checks
    // that follow describe the fillet only when this count is 1.
    EXPECT_EQ(arcs, 1);
    EXPECT_NEAR(arc.radius, 5, 1e-6);
    // The fillet's centre lies one radius from both lines, y = 100 and x = 200, on the inner side
    // of the corner: 200 - 5 = 195 and 100 + 5 = 105.
    EXPECT_NEAR(centre.x, 195, 1e-6);
    EXPECT_NEAR(centre.y, 105, 1e-6);
    // Seen from the centre (195, 105), the tangent point (195, 100) is straight down, at 3 * pi /
    // 2, and (200, 105) is to the right, at 0. The arc is the quarter turn counter-clockwise
    // between them, so its end angle is stored smaller than its start.
    EXPECT_NEAR(arc.start_angle, 3 * angles::kPi / 2, 1e-6);
    EXPECT_NEAR(arc.end_angle, 0, 1e-6);
    // The first pair is cut back by the radius 5, to x = 195 and y = 105, and the second by the
    // distance 3, to x = 197 and y = 303. The chamfer itself is the fifth line, after the four
    // drawn ones, because it was created last.
    const std::vector<std::vector<Point2>> want = {
        {{100, 100}, {195, 100}}, {{200, 105}, {200, 200}}, {{100, 300}, {197, 300}},
        {{200, 303}, {200, 400}}, {{197, 300}, {200, 303}},
    };
    ASSERT_EQ(lines.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 2u) << "line " << i;
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(lines[i][k].x, want[i][k].x, 1e-6) << "line " << i << " point " << k;
            EXPECT_NEAR(lines[i][k].y, want[i][k].y, 1e-6) << "line " << i << " point " << k;
        }
    }
}

// The saved netlines' points are these, in database order, and each runs
// from a terminal at its first point to a terminal at its last.
std::function<void(const SavedDrawing&)> netlines_are(std::vector<std::vector<Point2>> want) {
    return [want](const SavedDrawing& s) {
        DrawingContext* d = s.context();
        // The whole database must verify with no problems before single netlines are looked at, so
        // cutting must leave no broken links elsewhere either.
        EXPECT_EQ(dbVerify(d, nullptr, nullptr), 0);
        const std::vector<int> netlines = s.entities(EntityType::NETLINE);
        ASSERT_EQ(netlines.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const std::vector<Point2> got = s.points(netlines[i]);
            // Bends count too: the corner piece of the cut netline must still have its three
            // points (95, 200), (100, 200) and (100, 205).
            ASSERT_EQ(got.size(), want[i].size()) << "netline " << i;
            for (size_t k = 0; k < got.size(); ++k) {
                EXPECT_NEAR(got[k].x, want[i][k].x, 1e-6) << "netline " << i << " point " << k;
                EXPECT_NEAR(got[k].y, want[i][k].y, 1e-6) << "netline " << i << " point " << k;
            }
            // A netline refers to its terminals through two links in its parent list, told apart
            // by the link kind, so the start and the end are looked up separately and cannot be
            // swapped unnoticed.
            const int ends[2] = {dbFirstIndex(d, netlines[i], RecordType::PARENT_LIST, kLinkNetStart),
                                 dbFirstIndex(d, netlines[i], RecordType::PARENT_LIST, kLinkNetEnd)};
            // front() and back() need at least one point, so an expected netline must never be
            // given as an empty list.
            const Point2 at[2] = {want[i].front(), want[i].back()};
            for (int side = 0; side < 2; ++side) {
                // The type is settled before the points are read, so the position check below
                // compares a terminal's own point. A piece cut at the window's edge needs a
                // terminal there, such as the one at (95, 0).
                ASSERT_EQ(dbEntityType(d, ends[side]), EntityType::TERMINAL) << "netline " << i << " side " << side;
                const std::vector<Point2> t = s.points(ends[side]);
                ASSERT_EQ(t.size(), 1u);
                EXPECT_NEAR(t[0].x, at[side].x, 1e-6) << "netline " << i << " side " << side;
                EXPECT_NEAR(t[0].y, at[side].y, 1e-6) << "netline " << i << " side " << side;
            }
        }
    };
}

// A thickly drawn sheet: 600 lines of 40 by 25 overlapping within some 60
// by 55 units, hundreds sharing each of the display's cells; line i starts
// at (100 + i % 20, 100 + i / 20).
constexpr int kThickLines = 600;
// Builds the text of the drawing commands, one per line, so that the case can put it in front of
// its editing commands. For i = 45 the line runs from (105, 102) to (145, 127).
std::string thick_lines() {
    std::string text;
    for (int i = 0; i < kThickLines; ++i) {
        const int x = 100 + i % 20, y = 100 + i / 20;
        text += "Draw Line : X " + std::to_string(x) + " Y " + std::to_string(y) + " X " + std::to_string(x + 40) +
                " Y " + std::to_string(y + 25) + " \n";
    }
    return text;
}
// The same lines moved by (200, 100), then the starts at x 310 or less
// stretched up by 5.
std::vector<Seg> thick_lines_moved_and_stretched() {
    // The lines are listed in drawing order, which is the order lines_are expects. Moving and
    // stretching must therefore change entities in place and not delete and recreate them.
    std::vector<Seg> want;
    for (int i = 0; i < kThickLines; ++i) {
        // i / 20 is an integer division made before the conversion to double, so twenty lines in a
        // row share one y.
        const double x = 300 + i % 20, y = 200 + i / 20;
        want.push_back({x, x <= 310 ? y + 5 : y, x + 40, y + 25});
    }
    return want;
}

// Points along an arc or ellipse of a saved drawing, evenly spread over its
// parameter from start to end: the circle's angle, the ellipse's eccentric
// angle (which an affine map carries evenly onto its image's).
std::vector<Point2> curve_samples(const SavedDrawing& s, int e) {
    // The loop below includes both ends, so 8 steps give 9 points.
    constexpr int kSamples = 8;
    DrawingContext* d = s.context();
    const std::vector<Point2> c = s.points(e);
    EXPECT_EQ(c.size(), 1u) << "entity " << e;
    // The function returns a value, so the ASSERT macros cannot be used. The EXPECT above has
    // already recorded the failure, and the empty result keeps c[0] from being read.
    if (c.size() != 1) return {};
    double major = 0, minor = 0, incl = 0, start = 0, end = 0;
    if (dbEntityType(d, e) == EntityType::ARC) {
        ArcParameters a{};
        EXPECT_TRUE(recordRead(dbGetSrec(d, e, RecordType::ARC_PARAMETERS, 0, 1), &a));
        // An arc is treated as an ellipse with equal axes. The inclination stays 0, so the
        // rotation below leaves its points alone and one formula serves both types.
        major = minor = a.radius, start = a.start_angle, end = a.end_angle;
    } else {
        EllipseParameters p{};
        EXPECT_TRUE(recordRead(dbGetSrec(d, e, RecordType::ELLIPSE_PARAMETERS, 0, 1), &p));
        major = p.major, minor = p.minor, incl = p.inclination, start = p.start_angle, end = p.end_angle;
    }
    std::vector<Point2> out;
    for (int i = 0; i <= kSamples; ++i) {
        // Multiplying before dividing keeps the step in floating point. A span of 90 degrees is
        // sampled every 11.25 degrees, from the start itself to the end itself.
        const double u = start + (end - start) * i / kSamples;
        // The point is first found along the ellipse's own axes, then turned by the inclination
        // and shifted to the centre.
        const double x = major * std::cos(u), y = minor * std::sin(u);
        out.push_back(
            {c[0].x + x * std::cos(incl) - y * std::sin(incl), c[0].y + x * std::sin(incl) + y * std::cos(incl)});
    }
    return out;
}

// An arc, a circle and an ellipse (entities 1025 to 1027) saved before and
// after a scale by 2 in x and 3 in y about the origin: each is now an
// ellipse through the images of its points, on its layer.
void expect_scaled_images(ProgramRun& run, const RunResult&) {
    // Both files come from one launch, which saves once before the scale and once after it, so the
    // expected points are taken from the program's own earlier output and not written out here.
    const SavedDrawing before(run.at("before.vzd")), after(run.at("after.vzd"));
    ASSERT_TRUE(before.loaded() && after.loaded());
    // The same numbers are used in both drawings, so this holds only if the scale keeps each
    // entity's number while it changes its type, and if the case draws these three first.
    for (int e = kFirstOrdinaryEntity; e < kFirstOrdinaryEntity + 3; ++e) {
        ASSERT_EQ(dbEntityType(after.context(), e), EntityType::ELLIPSE) << "entity " << e;
        EXPECT_EQ(dbEntityHeader(after.context(), e)->layer, 7) << "entity " << e;
        // Samples are matched by index. The circle of radius 10 at (300, 100) becomes an ellipse
        // with half axes 20 and 30 at (600, 300). Its parameter may be counted from another axis,
        // but equal steps from the same starting point still meet the same images.
        const std::vector<Point2> was = curve_samples(before, e), now = curve_samples(after, e);
        ASSERT_EQ(was.size(), now.size());
        for (size_t i = 0; i < was.size(); ++i) {
            EXPECT_NEAR(now[i].x, 2 * was[i].x, 1e-6) << "entity " << e << " sample " << i;
            EXPECT_NEAR(now[i].y, 3 * was[i].y, 1e-6) << "entity " << e << " sample " << i;
        }
    }
}

// Each case types its commands through one launch and then checks the console text, written files
// or saved drawings. The expected values are worked out while this table is initialised, before a
// program runs, so helpers called here must not depend on a run. Designated initialisers have to
// follow the order in which the members are declared.
const std::vector<ProgramCase> kEdit = {
    {.name = "TrimAndBreakReachTheSavedDrawing",
     .launches = {{.keldarc = "Draw Line : X 0 Y 100 X 400 Y 100 \n"    // trimmed at its start to (100, 100)
                              "Draw Line : X 0 Y 300 X 400 Y 300 \n"    // trimmed to the crossing with the upright
                              "Draw Line : X 300 Y 200 X 300 Y 400 \n"  //   ... which is trimmed there too
                              "Draw Line : X 0 Y 500 X 400 Y 500 \n"    // broken at (150, 500)
                              "Trim Entity : X 10 Y 100 X 100 Y 100 \n"
                              "Trim Entity Two : X 10 Y 300 X 300 Y 390 \n"
                              "Break Entity : X 10 Y 500 X 150 Y 500 \n"
                              "Break Entity : X 10 Y 500 X 0 Y 500 \n"  // at its first vertex: refused
                              "SaveAs Graphic File {home}/trimmed.vzd :\nExit Quarn :\n",
                   .out = {"Break point not on entity."},
                   .drawings = {{"trimmed.vzd", lines_are({{100, 100, 400, 100},
                                                           {300, 300, 400, 300},
                                                           {300, 200, 300, 300},
                                                           {0, 500, 150, 500},
                                                           {150, 500, 400, 500}})}}}}},
    {.name = "DeleteClipAndHideReachTheSavedDrawing",
     .launches = {{.keldarc = "Draw Line : X 0 Y 100 X 400 Y 100 \n"  // deleted
                              "Draw Line : X 0 Y 300 X 400 Y 300 \n"  // cut out between x = 100 and 200
                              "Draw Line : X 0 Y 500 X 400 Y 500 \n"  // middle hidden inside a window
                              "Delete Entity : X 200 Y 100 \n"
                              "Clip Entity : X 10 Y 300 X 100 Y 300 X 200 Y 300 \n"
                              "Delete Area Hide Window : X 100 Y 450 X 300 Y 550 \n"
                              "SaveAs Graphic File {home}/clipped.vzd :\nExit Quarn :\n",
                   .drawings = {{"clipped.vzd", expect_clipped}}}}},
    {.name = "DeleteAreaCutsNetlinesAtTheWindowEdge",
     .launches = {{.keldarc = "Draw Netline Square 0 : X 0 Y 0 X 100 Y 0 \n"      // its end inside the window
                              "Draw Netline Square 0 : X 100 Y 0 X 100 Y 100 \n"  // its start inside
                              "Draw Netline Square 0 : X 300 Y 0 X 310 Y 0 \n"    // wholly inside: it goes
                              // Cut without deleting, across the corner of a bent netline: three pieces.
                              "Draw Netline Square 0 : X 0 Y 200 X 100 Y 200 X 100 Y 300 \n"
                              "Delete Area Window : X 95 Y -5 X 105 Y 5 \n"
                              "Delete Area Window : X 290 Y -5 X 320 Y 5 \n"
                              "Delete Area Window Cut : X 95 Y 195 X 105 Y 205 \n"
                              "Dump Network File {home}/report.txt :\n"
                              "SaveAs Graphic File {home}/cut.vzd :\nExit Quarn :\n",
                   .files = {file_has("report.txt", "     95.000  -"), file_lacks("report.txt", "      0.000  -")},
                   .drawings = {{"cut.vzd", netlines_are({{{0, 0}, {95, 0}},
                                                          {{100, 5}, {100, 100}},
                                                          {{0, 200}, {95, 200}},
                                                          {{95, 200}, {100, 200}, {100, 205}},
                                                          {{100, 205}, {100, 300}}})}}}}},
    {.name = "DeleteAreaHidesTheNetlineSegmentItCrosses",
     .launches = {{.keldarc = "Draw Netline Square 0 : X 0 Y 0 X 100 Y 0 X 100 Y 100 \n"
                              "Delete Area Hide Window : X 90 Y 40 X 110 Y 60 \n"
                              "SaveAs Graphic File {home}/hidden.vzd :\nExit Quarn :\n",
                   .drawings = {{"hidden.vzd",
                                 [](const SavedDrawing& s) {
                                     const std::vector<int> netlines = s.entities(EntityType::NETLINE);
                                     // Hiding must leave the netline whole; a cut would show up
                                     // here as more than one entity.
                                     ASSERT_EQ(netlines.size(), 1u);
                                     int length = 0;
                                     const unsigned char* gaps = dbGetSrecData(
                                         s.context(), netlines[0], RecordType::HIDE_LIST, 0, 1, &length);
                                     // One gap is two doubles, exactly the size of g, so this
                                     // check also guards the memcpy below.
                                     ASSERT_EQ(length, 16) << "one gap";
                                     double g[2];
                                     std::memcpy(g, gaps, sizeof g);
                                     // The middle fifth of the second segment.
                                     EXPECT_NEAR(g[0], 1.4, 1e-9);
                                     // The whole part numbers the segment from 0 and the fraction
                                     // runs along it. Segment 1 goes from (100, 0) to (100, 100),
                                     // and the window covers y = 40 to 60, giving 1 + 0.4 and 1 +
                                     // 0.6.
                                     EXPECT_NEAR(g[1], 1.6, 1e-9);
                                 }}}}}},
    {.name = "ExplodedCircleReachesTheSavedDrawing",
     .launches = {{.keldarc = "Draw Circle Radius 50 : X 300 Y 300 \n"
                              "Explode Curve : X 350 Y 300 \n"
                              "Measure Distance : X 10 Y 10 X 40 Y 50 \n"
                              "SaveAs Graphic File {home}/exploded.vzd :\nExit Quarn :\n",
                   .drawings = {{"exploded.vzd", expect_exploded}}}}},
    {.name = "FilletAndChamferReachTheSavedDrawing",
     .launches = {{.keldarc = "Draw Line : X 100 Y 100 X 200 Y 100 \n"
                              "Draw Line : X 200 Y 100 X 200 Y 200 \n"
                              "Draw Line : X 100 Y 300 X 200 Y 300 \n"
                              "Draw Line : X 200 Y 300 X 200 Y 400 \n"
                              "Generate Fillet Radius 5 : X 150 Y 100 X 200 Y 150 \n"
                              "Generate Chamfer Distance 3 : X 150 Y 300 X 200 Y 350 \n"
                              "SaveAs Graphic File {home}/rounded.vzd :\nExit Quarn :\n",
                   .drawings = {{"rounded.vzd", expect_rounded}}}}},
    {.name = "StretchedLinesReachTheSavedDrawing",
     .launches = {{.keldarc = "Draw Line : X 100 Y 100 X 400 Y 100 \n"
                              "Draw Line : X 120 Y 300 X 180 Y 300 \n"
                              "Stretch Area Window : X 0 Y 0 X 200 Y 400 X 0 Y 0 X 30 Y -20 \n"
                              "SaveAs Graphic File {home}/stretched.vzd :\nExit Quarn :\n",
                   .drawings = {{"stretched.vzd", lines_are({{130, 80, 400, 100}, {150, 280, 210, 280}})}}}}},
    {.name = "MovedCopiedAndMirroredLinesReachTheSavedDrawing",
     .launches = {{.keldarc = "Draw Line : X 0 Y 100 X 200 Y 100 \n"
                              "Draw Line : X 0 Y 500 X 100 Y 500 \n"
                              "Move Entity : X 100 Y 100 : X 0 Y 0 X 50 Y 50 \n"  // to (50, 150)-(250, 150)
                              "Rotate Entity Copy Angle 90 Number 2 : X 50 Y 500 : X 0 Y 500 \n"  // two copies
                              "Mirror Entity : X 150 Y 150 : X 0 Y 300 X 10 Y 300 \n"  // to (50, 450)-(250, 450)
                              "SaveAs Graphic File {home}/moved.vzd :\nExit Quarn :\n",
                   .drawings = {{"moved.vzd", lines_are({{50, 450, 250, 450},
                                                         {0, 500, 100, 500},
                                                         {0, 500, 0, 600},
                                                         {0, 500, -100, 500}})}}}}},
    // Finished after the entities, or after the base point alone: the
    // command ends saying so, and nothing moved.
    {.name = "MoveFinishedEarlySaysWhatWasMissing",
     .launches = {{.keldarc = "Draw Line : X 0 Y 100 X 200 Y 100 \n"
                              "Move Entity : X 100 Y 100 \n"
                              "Move Entity : X 100 Y 100 : X 0 Y 0 \n"
                              "SaveAs Graphic File {home}/unmoved.vzd :\nExit Quarn :\n",
                   .out = {"The entity pick was finished, so the points this command needs were never asked for: "
                           "nothing was changed.",
                           "The point pick was finished before this command had the points it needs: "
                           "nothing was changed."},
                   .drawings = {{"unmoved.vzd", lines_are({{0, 100, 200, 100}})}}}}},
    // Every entity of a thickly drawn sheet is moved by a window over all,
    // stretched and the stretch undone, then stretched again: each one
    // exactly once, none lost or doubled in the display's index.
    {.name = "AThicklyDrawnSheetMovesAndStretchesEveryEntityOnce",
     .launches = {{.keldarc = thick_lines() +
                              "Move Entity : Window X 0 Y 0 X 841 Y 594 : X 0 Y 0 X 200 Y 100 \n"
                              "Stretch Area Window : X 0 Y 0 X 330 Y 594 X 0 Y 0 X 10 Y 0 \n"
                              "Undo Last Yes :\n"
                              "Stretch Area Window : X 0 Y 0 X 310 Y 594 X 0 Y 0 X 0 Y 5 \n"
                              "SaveAs Graphic File {home}/thick.vzd :\nExit Quarn :\n",
                   .out = {"Undone: 0 entities removed, 0 restored, 600 changed."},
                   .drawings = {{"thick.vzd", lines_are(thick_lines_moved_and_stretched())}}}}},
    // Scaled by unequal factors, an arc and a circle become the elliptical
    // arc and the ellipse that are their images, as an ellipse is carried.
    {.name = "AnUnequalScaleTurnsArcsAndCirclesIntoTheirEllipses",
     .launches = {{.keldarc = "Draw Arc Layer 7 Radius 10 Start 30 End 120 : X 100 Y 100 \n"
                              "Draw Circle Layer 7 Radius 10 : X 300 Y 100 \n"
                              "Draw Ellipse Layer 7 Major 20 : X 500 Y 100 X 540 Y 130 \n"
                              "SaveAs Graphic File {home}/before.vzd :\n"
                              "Scale Entity Xfactor 2 Yfactor 3 : ID 1025 ID 1026 ID 1027 : X 0 Y 0 \n"
                              "SaveAs Graphic File {home}/after.vzd :\nExit Quarn :\n",
                   .check = expect_scaled_images}}},
};

}  // namespace

// Stands after the table because objects in one source file are initialised from top to bottom, so
// kEdit is complete before anything defined here can use it.
INSTANTIATE_PROGRAM_CASES(Edit, kEdit);
