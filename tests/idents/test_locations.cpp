// Location identification driven through the input reader: typed
// coordinates, arrays, the local origin, grid snap, locks, reference point,
// closing, back, box corners, aborts and the recording of the locations.
#include "fixture.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace idtest;

namespace {

struct TypedCase {
    const char* input;
    int maximum;
    std::vector<Point2> expected;
    char end;
};

class LocationTest : public IdentsTest {
protected:
    IdentsResult* locations(const char* input, int maximum = 100, int flags = 0) {
        type(input);
        return identify_locations(0, maximum, flags, -1, nullptr, "Give locations");
    }
};

void expect_points(const IdentsResult* r, const std::vector<Point2>& expected, const char* what) {
    ASSERT_NE(r, nullptr) << what;
    ASSERT_EQ(r->count, expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(r->points[i].x, expected[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(r->points[i].y, expected[i].y, 1e-9) << what << " point " << i;
    }
}

TEST_F(LocationTest, TypedCoordinateSequences) {
    const TypedCase cases[] = {
        {"x10 y20 ", 1, {{10, 20}}, ':'},
        {"x10,", 1, {{10, 0}}, ':'},  // comma: the last y (0 after the reset)
        {"y5 ", 1, {{0, 5}}, ':'},    // Y alone keeps the last x
        {"x4 y6 ix3,", 2, {{4, 6}, {7, 6}}, ':'},
        {"x4 y6 ix3 iy-2 ", 2, {{4, 6}, {7, 4}}, ':'},
        {"x4 y6 iy2 ", 2, {{4, 6}, {4, 8}}, ':'},
        {"x1 y1 iv90 rad2 ", 2, {{1, 1}, {1, 3}}, ':'},
        {"x1 y1 iv180 rad3 ", 2, {{1, 1}, {-2, 1}}, ':'},
        {"x10y20 x-1.5y.25 :", 100, {{10, 20}, {-1.5, 0.25}}, ':'},  // the recorded form
        {"x0y0 x1y2 \n", 100, {{0, 0}, {1, 2}}, '\n'},
        // The local origin: the next location sets it and counts as the last one.
        {"lorg x5 y5 ix1 iy1 ", 1, {{6, 6}}, ':'},
        {"lorg x0 y0 x10 y0 ia90 ", 2, {{10, 0}, {0, 10}}, ':'},
        // Arrays: linear after two locations, rotary after IA about the local origin.
        {"x0 y0 x1 y2 array3 :", 100, {{0, 0}, {1, 2}, {2, 4}, {3, 6}, {4, 8}}, ':'},
        {"lorg x10 y10 x20 y10 ia90 array2 :", 100, {{20, 10}, {10, 20}, {0, 10}, {10, 0}}, ':'},
        {"x0 y0 x1 y1 array5 ", 3, {{0, 0}, {1, 1}, {2, 2}}, ':'},  // the maximum stops the array
    };
    for (const auto& c : cases) {
        input_reset();
        IdentsResult* r = locations(c.input, c.maximum);
        expect_points(r, c.expected, c.input);
        if (r) {
            EXPECT_EQ(r->end, c.end) << c.input;
        }
    }
}

TEST_F(LocationTest, RefusedKeywordsKeepReading) {
    // RAD without IV just before it: the bell, and the next answer is read.
    IdentsResult* r = locations("rad x1 y1 ", 1);
    expect_points(r, {{1, 1}}, "rad");
    EXPECT_EQ(bells(), 1);

    struct Case {
        const char* input;
        int message;
        std::vector<Point2> expected;
    } cases[] = {
        {"ia x2 y2 :", 47, {{2, 2}}},                                              // IA before any location
        {"x1 y1 array x2 y2 :", 31, {{1, 1}, {2, 2}}},                             // Array after one location
        {"x1 y1 x2 y2 array0 3 :", 18, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},  // count below 1, asked again
        {"x1 y1 close :", 33, {{1, 1}}},                                           // Close with fewer than three
    };
    for (const auto& c : cases) {
        input_reset();
        console_reset();
        IdentsResult* res = locations(c.input);
        expect_points(res, c.expected, c.input);
        EXPECT_EQ(prompt_label_text(), kelda(c.message)) << c.input;
    }
}

TEST_F(LocationTest, CloseRepeatsTheFirstLocation) {
    IdentsResult* r = locations("x0 y0 x4 y0 x4 y3 close :");
    expect_points(r, {{0, 0}, {4, 0}, {4, 3}, {0, 0}}, "close");

    // Flag 0x40 appends the first location at the end, without recording it.
    input_reset();
    start_recording();
    r = locations("x0 y0 x4 y0 \n", 100, 0x40);
    expect_points(r, {{0, 0}, {4, 0}, {0, 0}}, "flag 0x40");
    EXPECT_EQ(recorded(), "x0y0 x4y0 |");
}

TEST_F(LocationTest, LocksAndReferencePoint) {
    struct Case {
        const char* input;
        std::vector<Point2> expected;
    } cases[] = {
        {"x0 y0 orthlock x5 y1 x6 y9 :", {{0, 0}, {5, 0}, {5, 9}}},
        {"lockx x3 y3 x7 y9 x8 y1 :", {{3, 9}, {3, 1}}},  // the lock point itself is not added
        {"locky x3 y3 x7 y9 lockoff x8 y1 :", {{7, 3}, {8, 1}}},
        {"reference x5 y5 ix1 iy1 :", {{6, 6}}},  // relative to the reference point
    };
    for (const auto& c : cases) {
        input_reset();
        expect_points(locations(c.input), c.expected, c.input);
    }
    // Lock and reference markers live in group 3 until the end.
    input_reset();
    type("reference x5 y5 ");
    EXPECT_EQ(identify_locations(0, 1, 0, -1, nullptr, nullptr), nullptr);  // input ends: an abort
    EXPECT_EQ(gfxTmpCount(display, 3), 0);
}

TEST_F(LocationTest, BackStepsOverTheLastLocation) {
    type("x1 y1 x2 y2 ");
    queue_key_code(KEY_BACK);
    type("ix1,:");
    IdentsResult* r = identify_locations(0, 100, 0, -1, nullptr, nullptr);
    // After the back step the last location is (1, 1) again.
    expect_points(r, {{1, 1}, {2, 1}}, "back");

    // Back with no location does nothing; back after a reference point
    // keeps the reference marker.
    input_reset();
    queue_key_code(KEY_BACK);
    type("reference x5 y5 ");
    queue_key_code(KEY_BACK);
    type("ix1 iy0 :");
    r = identify_locations(0, 100, 0x200, -1, nullptr, nullptr);
    expect_points(r, {{6, 5}}, "back after reference");
}

TEST_F(LocationTest, BoxCornersAreSorted) {
    struct Case {
        int flags;
        std::vector<Point2> expected;
    } cases[] = {
        {4, {{10, 10}, {50, 40}}},
        {4 | 0x100000, {{50, 10}, {10, 40}}},
        {0, {{50, 10}, {10, 40}}},
    };
    for (const auto& c : cases) {
        input_reset();
        click(50, 10);
        click(10, 40);
        IdentsResult* r = identify_locations(0, 2, c.flags, -1, nullptr, nullptr);
        expect_points(r, c.expected, "box");
    }
}

TEST_F(LocationTest, AbortReturnsNullAndRecordsNothing) {
    start_recording();
    type("x1 y1 x2 y2 ");
    queue_key_code(KEY_ABORT);
    EXPECT_EQ(identify_locations(0, 100, 0, -1, nullptr, nullptr), nullptr);
    EXPECT_EQ(idents_mode, 0);
    EXPECT_EQ(recorded(), "");
    EXPECT_EQ(gfxTmpCount(display, 1), 0);  // markers are cleared at every end
}

TEST_F(LocationTest, PicksGiveModelLocationsAndMarkers) {
    click(120, 340);
    click(200, 100);
    type(":");
    IdentsResult* r = identify_locations(0, 100, 0x200, -1, nullptr, nullptr);
    expect_points(r, {{120, 340}, {200, 100}}, "picks");
    EXPECT_EQ(gfxTmpCount(display, 1), 2);  // kept under 0x200
    // Relative typing goes on from the last pick.
    input_reset();
    click(100, 100);
    type("ix5,");
    expect_points(identify_locations(0, 2, 0, -1, nullptr, nullptr), {{100, 100}, {105, 100}}, "pick then ix");
}

TEST_F(LocationTest, ResetDropsArrayLocationsOfAnAbandonedIdentification) {
    IdentsResult* r = locations("x0 y0 x1 y1 array5 ", 3);
    expect_points(r, {{0, 0}, {1, 1}, {2, 2}}, "array cut short");
    input_reset();
    r = locations("x9 y9 ", 1);
    expect_points(r, {{9, 9}}, "next identification");
}

TEST_F(LocationTest, SnapOnAnEntityWithoutGeometryGivesTheBell) {
    line(0, 0, 100, 0);  // a display element only: no coordinate records
    type("end ");
    click(98, 0);
    type(":");
    IdentsResult* r = identify_locations(0, 100, 0, -1, nullptr, nullptr);
    EXPECT_EQ(bells(), 1);
    expect_points(r, {}, "end");
}

TEST_F(LocationTest, KindWordPromptAndUnmappedPrompt) {
    type("x1 y1 ");
    identify_locations(0, 2, 0, -1, nullptr, "Corner");
    EXPECT_NE(console_text().find("Loc (2) "), std::string::npos);
    EXPECT_EQ(std::string(prompt_label_text()), "Corner");

    input_reset();
    console_text().clear();
    testing::internal::CaptureStdout();
    type("x1 y1 ");
    identify_locations(0, 50, 0, 501, nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(IDENTS prompt not mapped yet)\n");
    EXPECT_NE(console_text().find("Loc "), std::string::npos);
    EXPECT_EQ(console_text().find("Loc ("), std::string::npos);
}

TEST_F(LocationTest, ContinuousDigitisingQueuesLocations) {
    type("continuous ");
    IdentsResult* r = nullptr;
    // The mouse handler reports motion with button 1 held while identification runs.
    cmd_hooks().wait_for_event = [] {
        static int step = 0;
        if (step < 3) continuous_location(10 + 10 * step, 790, 0);
        else queue_char(':');
        ++step;
    };
    r = identify_locations(0, 100, 0, -1, nullptr, nullptr);
    expect_points(r, {{10, 10}, {20, 10}, {30, 10}}, "continuous");
    // Outside a location identification nothing is queued.
    continuous_location(5, 5, 0);
    EXPECT_EQ(queued_event_count(), 0);
}

// ---------------------------------------------------------------- recording

TEST_F(LocationTest, RecordingWritesExactDigitsWithContinuations) {
    start_recording();
    type("x0.1 y123456789.125 x0.00001 y-2 x1 y1 x2 y2 x3 y3 x4 y4 x5 y5 :");
    IdentsResult* r = identify_locations(0, 100, 0, -1, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(recorded(),
              "x0.1y123456789.125 x0.00001y-2 x1y1 x2y2 x3y3 \\\n"
              "x4y4 x5y5 :");

    // With the maximum reached nothing but the location is written.
    input_reset();
    std::fclose(recording);
    start_recording();
    type("x10 y20 ");
    identify_locations(0, 1, 0, -1, nullptr, nullptr);
    EXPECT_EQ(recorded(), "x10y20 ");
}

TEST_F(LocationTest, ReplayedRecordingRepeatsTheLocationsExactly) {
    const std::vector<Point2> points = {{0.1, 2.0 / 3.0}, {123456.789012345, -0.000012345678}, {1e-7, 3e8}};
    char tmpl[] = "/tmp/quarn_idents_XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    const std::string file = (dir / "rec.txt").string();
    {
        recording = std::fopen(file.c_str(), "w+");
        for (const auto& p : points) {
            char x[64], y[64], text[160];
            format_coordinate(p.x, x, sizeof x);
            format_coordinate(p.y, y, sizeof y);
            std::snprintf(text, sizeof text, "x %s y %s ", x, y);
            type(text);
        }
        type("\n");
        set_command_recording(recording);
        ASSERT_NE(identify_locations(0, 100, 0, -1, nullptr, nullptr), nullptr);
        set_command_recording(nullptr);
        std::fclose(recording);
        recording = nullptr;
    }
    replay_command_file(file.c_str());
    IdentsResult* r = identify_locations(0, 100, 0, -1, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(r->points[i].x, points[i].x) << i;
        EXPECT_EQ(r->points[i].y, points[i].y) << i;
    }
    EXPECT_EQ(r->end, '\n');
    std::filesystem::remove_all(dir);
}

// ---------------------------------------------------------------- grids

ViewportGrid grid_of(uint8_t kind, double p1, double p2, double ox, double oy, double a1 = 0, double a2 = 0) {
    ViewportGrid g{};
    g.flags = uint8_t(kind | kGridSnap);
    g.dx = p1;
    g.dy = p2;
    g.origin_x = ox;
    g.origin_y = oy;
    g.angle1 = a1;
    g.angle2 = a2;
    return g;
}

bool near_integer(double v) { return std::fabs(v - std::round(v)) < 1e-7; }

// Whether p is a node of the grid as it is drawn: rectangular nodes at the
// origin plus multiples of the pitches, polar nodes at multiples of the
// angle and radius pitches, isometric nodes on the lattice of the two axes.
bool on_grid(const ViewportGrid& g, Point2 p) {
    const double dx = p.x - g.origin_x, dy = p.y - g.origin_y;
    if (g.flags & kGridPolar) {
        const double r = std::hypot(dx, dy);
        if (r < 1e-9) return true;
        double a = std::atan2(dy, dx);
        if (a < 0) a += 2 * M_PI;
        return near_integer(r / g.dy) && near_integer(a / g.dx);
    }
    if (g.flags & (kGridIsometric | kGridTwoAngle)) {
        const double s = (g.flags & kGridIsometric) ? g.dx : g.dy;
        // Axis 1 along angle1 with pitch dx; axis 2 at (angle1 + angle2)
        // from axis 1 with pitch s.
        const double e1x = g.dx * std::cos(g.angle1), e1y = g.dx * std::sin(g.angle1);
        const double t = 2 * g.angle1 + g.angle2;
        const double e2x = s * std::cos(t), e2y = s * std::sin(t);
        const double det = e1x * e2y - e1y * e2x;
        const double m = (dx * e2y - dy * e2x) / det, n = (e1x * dy - e1y * dx) / det;
        return near_integer(m) && near_integer(n);
    }
    return near_integer(dx / g.dx) && near_integer(dy / g.dy);
}

class GridTest : public LocationTest {
protected:
    void set_grid(const ViewportGrid& g) {
        dbDeleteSrec(drawing_context, 2, 23, 0, 1);
        ASSERT_TRUE(dbAddSrec(drawing_context, 2, 23, 0, sizeof g, &g));
    }
};

TEST_F(GridTest, PickedLocationsSnapOntoTheDrawnGrid) {
    const ViewportGrid grids[] = {
        grid_of(kGridRectangular, 10, 5, 1, 1),         grid_of(kGridRectangular, 25, 25, 0, 0),
        grid_of(kGridPolar, M_PI / 6, 20, 500, 400),    grid_of(kGridIsometric, 20, 0, 3, 7, M_PI / 6, M_PI / 6),
        grid_of(kGridTwoAngle, 15, 12, 0, 0, 0.2, 0.5),
    };
    const Point2 picks[] = {{123, 457}, {501, 399}, {640, 210}, {77, 91}, {333, 666}, {999, 1}, {432, 400}};
    for (const auto& g : grids) {
        set_grid(g);
        input_reset();
        for (const auto& p : picks) click(p.x, p.y);
        type(":");
        IdentsResult* r = identify_locations(0, 100, 0, -1, nullptr, nullptr);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->count, std::size(picks));
        for (size_t i = 0; i < std::size(picks); ++i) {
            const Point2 q = r->points[i];
            EXPECT_TRUE(on_grid(g, q)) << "kind " << int(g.flags) << " pick " << i << " -> " << q.x << "," << q.y;
            // The node is one of the nodes around the pick.
            const double reach = g.flags & kGridPolar ? 20 + 500 * M_PI / 6 : 2 * (g.dx + g.dy + 20);
            EXPECT_LT(std::hypot(q.x - picks[i].x, q.y - picks[i].y), reach);
        }
    }
}

TEST_F(GridTest, SnapValuesAndWhatIsNeverSnapped) {
    set_grid(grid_of(kGridRectangular, 10, 5, 1, 1));
    click(14, 9);      // (13, 8) from the origin: x goes to 10, y to 10 (8 is nearer 10 than 5)
    click(16, 3);      // 15 is halfway: away from zero
    type("x14 y9 :");  // typed locations are never snapped
    IdentsResult* r = identify_locations(0, 100, 0, -1, nullptr, nullptr);
    expect_points(r, {{11, 11}, {21, 1}, {14, 9}}, "rectangular");

    // Without the SNAP bit nothing moves; a zero pitch snaps nothing.
    ViewportGrid off = grid_of(kGridRectangular, 10, 5, 1, 1);
    off.flags &= ~kGridSnap;
    const ViewportGrid zero[] = {off, grid_of(kGridRectangular, 0, 5, 0, 0), grid_of(kGridPolar, 0, 10, 0, 0),
                                 grid_of(kGridTwoAngle, 10, 10, 0, 0, 0.5, -0.5)};
    for (const auto& g : zero) {
        set_grid(g);
        input_reset();
        click(14, 9);
        IdentsResult* one = identify_locations(0, 1, 0, -1, nullptr, nullptr);
        expect_points(one, {{14, 9}}, "no snap");
    }

    // Polar: halfway values go down.
    ViewportGrid polar = grid_of(kGridPolar, M_PI / 2, 10, 0, 0);
    double x = 15, y = 0;
    grid_snap(polar, &x, &y);
    EXPECT_NEAR(x, 10, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
}

TEST_F(GridTest, LocalOriginFromAPickIsSnapped) {
    set_grid(grid_of(kGridRectangular, 10, 10, 0, 0));
    type("lorg ");
    click(52, 48);
    type("ix1 iy1 ");
    expect_points(identify_locations(0, 1, 0, -1, nullptr, nullptr), {{51, 51}}, "origin");
}

}  // namespace

namespace {

TEST_F(LocationTest, GhostTurnsInEightStepsAndCarriesTurnCodes) {
    const int ghost_entity = line(0, 0, 10, 0);
    IdentsGhost ghost{ghost_entity, 0.5};
    click(100, 100);
    click(0, 0, 2);
    click(200, 100);
    for (int i = 0; i < 3; ++i) click(0, 0, 2);
    click(300, 100);
    for (int i = 0; i < 4; ++i) click(0, 0, 2);
    click(400, 100);
    type(":");
    IdentsResult* r = identify_locations(0, 100, 0x20 | 0x400 | 0x10000 | 0x200, -1, &ghost, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, 4);
    ASSERT_NE(r->codes, nullptr);
    EXPECT_EQ((std::vector<int>{r->codes[0], r->codes[1], r->codes[2], r->codes[3]}), (std::vector<int>{0, 1, 4, 0}));
    EXPECT_EQ(gfxTmpCount(display, 1), 4);  // a ghost copy at each location
    GfxDynamicsState dyn{};
    gfxGetDynamics(display, &dyn);
    EXPECT_EQ(dyn.active, 0);  // dragging ends with the identification

    // Without 0x400 the turn code toggles and the clicks never step back.
    input_reset();
    click(100, 100);
    click(0, 0, 2);
    click(200, 100);
    type(":");
    r = identify_locations(0, 100, 0x20 | 0x20000, -1, &ghost, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, 2);
    EXPECT_EQ(r->codes[1], 1);

    // Without a ghost a button-2 click is a back step.
    input_reset();
    click(100, 100);
    click(200, 100);
    click(0, 0, 2);
    type(":");
    expect_points(identify_locations(0, 100, 0, -1, nullptr, nullptr), {{100, 100}}, "button 2");
}

TEST_F(LocationTest, GhostIsDraggedWhileLocationsAreGiven) {
    const int ghost_entity = line(0, 0, 10, 0);
    IdentsGhost ghost{ghost_entity, 0};
    GfxDynamicsState seen{};
    static GfxDynamicsState* out = nullptr;
    static GfxDisplay shown = nullptr;
    out = &seen;
    shown = display;
    cmd_hooks().wait_for_event = [] {
        gfxGetDynamics(shown, out);
        queue_char(':');
    };
    IdentsResult* r = identify_locations(0, 100, 0x20, -1, &ghost, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(seen.active, 1);
    EXPECT_EQ(seen.kind, 3);
}

TEST_F(LocationTest, RubberLineFollowsEachLocation) {
    static GfxDynamicsState seen{};
    static GfxDisplay shown = nullptr;
    shown = display;
    click(100, 100);
    cmd_hooks().wait_for_event = [] {
        gfxGetDynamics(shown, &seen);
        queue_char(':');
    };
    identify_locations(0, 100, 2, -1, nullptr, nullptr);
    EXPECT_EQ(seen.active, 1);
    EXPECT_EQ(seen.kind, 2);
    EXPECT_NEAR(seen.ax, 100, 1e-9);
    EXPECT_NEAR(seen.ay, 700, 1e-9);
}

TEST_F(LocationTest, ExcludedEntitiesAreReleasedAtTheEnd) {
    const int e = line(10, 10, 20, 10);
    type("exclude ");
    click(15, 10);
    // While excluded the entity is highlighted and marked.
    static int entity = 0;
    entity = e;
    cmd_hooks().wait_for_event = [] {
        static int step = 0;
        if (step++ == 0) {
            EXPECT_TRUE(is_highlighted(entity));
            // Freedig ends the exclusion picks and keeps the list.
            queue_string("freedig x1 y1 :");
        }
    };
    IdentsResult* r = identify_locations(0, 100, 0, -1, nullptr, nullptr);
    expect_points(r, {{1, 1}}, "exclude");
    EXPECT_FALSE(is_highlighted(e));
}

TEST_F(LocationTest, PicksInAScaledViewportAreItsModelCoordinates) {
    // Viewport 1 on the sheet at (100, 100), two model units per sheet unit,
    // model (0, 0) 50 units in from its lower-left corner.
    ViewportData vp{};
    std::strcpy(vp.name, "Scaled");
    vp.width = 400;
    vp.height = 200;
    vp.origin_x = 50;
    vp.origin_y = 50;
    vp.shown = 1;
    vp.sheet_x = 100;
    vp.sheet_y = 100;
    ASSERT_EQ(dbNewViewport(drawing_context, &vp, 2.0, -1), 3);
    GfxViewDefinition def;
    def.sheet_x = 100;
    def.sheet_y = 100;
    def.width = 400;
    def.height = 200;
    def.origin_x = 50;
    def.origin_y = 50;
    def.scale = 2.0;
    ASSERT_EQ(gfxSetViewDefinition(display, 1, def), 1);
    click(150, 150);  // sheet (150, 150): model (2 * 50 - 50, 2 * 50 - 50)
    IdentsResult* r = identify_locations(1, 1, 0, -1, nullptr, nullptr);
    expect_points(r, {{50, 50}}, "viewport 1");
}

}  // namespace
