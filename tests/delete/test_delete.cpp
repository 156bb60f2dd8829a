// delent, echoent, clipent, delarea and unhidear through the real command loop: command lines are
// queued as the user types them (typed coordinates for every pick), the loop
// runs until the input is used up, and the entities are read back from their
// records.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "edit/delete.h"
#include "edit/edit.h"
#include "geometry/construct.h"
#include "geometry/regen.h"
#include "idents/idents.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "ui/display.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
class DeleteCommands : public CommandTest {
protected:
    void register_commands() override { edit_register_commands(); }

public:
    static std::vector<int> curves() {
        std::vector<int> out;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
            const int t = dbEntityType(drawing_context, e);
            if (t != EntityType::DRAWING && t != EntityType::VIEWPORT) out.push_back(e);
        }
        return out;
    }
    static bool alive(int e) { return dbEntityType(drawing_context, e) >= 0; }
    static int line(double x0, double y0, double x1, double y1) {
        const Point2 p[2] = {{x0, y0}, {x1, y1}};
        return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
    }
    static std::string console() { return console_text(); }
};

using Segs = std::vector<std::pair<Point2, Point2>>;

// The two end points of every line of the drawing, in database order.
Segs line_ends() {
    Segs out;
    for (int e : DeleteCommands::curves()) {
        const auto p = DeleteCommands::points(e);
        if (p.size() >= 2) out.push_back({p.front(), p.back()});
    }
    return out;
}

void expect_segs(const Segs& got, const Segs& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first.x, want[i].first.x, 1e-6) << what << " line " << i;
        EXPECT_NEAR(got[i].first.y, want[i].first.y, 1e-6) << what << " line " << i;
        EXPECT_NEAR(got[i].second.x, want[i].second.x, 1e-6) << what << " line " << i;
        EXPECT_NEAR(got[i].second.y, want[i].second.y, 1e-6) << what << " line " << i;
    }
}

void expect_gaps(int e, const std::vector<HideGap>& want, const std::string& what) {
    const auto got = read_hide_list(e);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].start, want[i].start, 1e-6) << what << " gap " << i;
        EXPECT_NEAR(got[i].end, want[i].end, 1e-6) << what << " gap " << i;
    }
}

TEST_F(DeleteCommands, DeleteEntityRemovesThePickedOnesAndUndoBringsThemBack) {
    const int a = line(0, 100, 200, 100), b = line(0, 300, 200, 300), c = line(0, 500, 200, 500);
    const int16_t pair[2] = {static_cast<int16_t>(a), static_cast<int16_t>(c)};
    ASSERT_TRUE(dbConnect(drawing_context, 0, pair, 2, RecordType::EQUAL_LIST, kLinkUserGroup));
    dbInitUndo(drawing_context, "delete");
    // Keep (option 1) picks single entities, not the whole group.
    run("Delete Entity Keep : X 100 Y 100 : X 100 Y 300 \n");
    EXPECT_FALSE(alive(a));
    EXPECT_FALSE(alive(b));
    ASSERT_TRUE(alive(c));
    EXPECT_EQ(dbFirstIndex(drawing_context, c, RecordType::EQUAL_LIST, 0), 0) << "the group link went with a";
    EXPECT_GE(dbUndoLast(drawing_context), 2);
    EXPECT_TRUE(alive(a));
    EXPECT_TRUE(alive(b));
    expect_segs(line_ends(), {{{0, 100}, {200, 100}}, {{0, 300}, {200, 300}}, {{0, 500}, {200, 500}}}, "undone");
}

// The three clip modes on a line from (0, 100) to (200, 100), clipped
// between x = 50 and x = 150 (given in either order).
TEST_F(DeleteCommands, ClipEntityCutsSplitsOrHidesBetweenTwoPoints) {
    struct Case {
        const char* what;
        const char* input;
        Segs lines;
        std::vector<HideGap> gaps;  // of the original line
    } cases[] = {
        {"cut out",
         "Clip Entity : X 10 Y 100 X 50 Y 102 X 150 Y 98 \n",
         {{{0, 100}, {50, 100}}, {{150, 100}, {200, 100}}},
         {}},
        {"cut out, points reversed",
         "Clip Entity Mode 0 : X 10 Y 100 X 150 Y 100 X 50 Y 100 \n",
         {{{0, 100}, {50, 100}}, {{150, 100}, {200, 100}}},
         {}},
        {"split",
         "Clip Entity Mode 1 : X 10 Y 100 X 150 Y 100 X 50 Y 100 \n",
         {{{0, 100}, {50, 100}}, {{50, 100}, {150, 100}}, {{150, 100}, {200, 100}}},
         {}},
        {"hide", "Clip Entity Mode 2 : X 10 Y 100 X 150 Y 100 X 50 Y 100 \n", {{{0, 100}, {200, 100}}}, {{0.25, 0.75}}},
    };
    for (const auto& c : cases) {
        const int e = line(0, 100, 200, 100);
        run(c.input);
        ASSERT_TRUE(alive(e)) << c.what;
        Segs got = line_ends();
        std::sort(got.begin(), got.end(), [](auto& a, auto& b) { return a.first.x < b.first.x; });
        expect_segs(got, c.lines, c.what);
        expect_gaps(e, c.gaps, c.what);
        for (int x : curves()) dbDeleteEntity(drawing_context, x);
    }
}

TEST_F(DeleteCommands, ClipEntityGroupsThePiecesAndRefusesOnePoint) {
    line(0, 100, 200, 100);
    run("Clip Entity Mode 1 Group : X 10 Y 100 X 50 Y 100 X 150 Y 100 \n");
    const auto all = curves();
    ASSERT_EQ(all.size(), 3u);
    for (int x : all) EXPECT_NE(dbFirstIndex(drawing_context, x, RecordType::EQUAL_LIST, kLinkUserGroup), 0) << x;

    const int f = line(0, 300, 200, 300);
    run("Clip Entity : X 10 Y 300 X 80 Y 310 X 80 Y 290 \n");
    EXPECT_NE(console().find("same place"), std::string::npos) << console();
    expect_segs({line_ends().back()}, {{{0, 300}, {200, 300}}}, "unchanged");
    EXPECT_TRUE(alive(f));
}

// The shorter of the two arcs between the points is hidden, whichever
// point comes first.
TEST_F(DeleteCommands, ClipHideOnAnArcHidesTheShorterArc) {
    // A circle around (400, 400) with radius 100, whole.
    const int e = new_arc_entity(100, 400, 400, 0, 2 * kPi, 0, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(e, 0);
    // First at 350 degrees, then at 10 degrees: the gap runs over angle 0.
    const double c = 100 * std::cos(10 * kPi / 180), s = 100 * std::sin(10 * kPi / 180);
    char input[200];
    std::snprintf(input, sizeof input, "Clip Entity Mode 2 : X 300 Y 400 X %.6f Y %.6f X %.6f Y %.6f \n", 400 + c,
                  400 - s, 400 + c, 400 + s);
    run(input);
    const auto gaps = read_hide_list(e);
    ASSERT_EQ(gaps.size(), 1u) << console();
    EXPECT_NEAR(gaps[0].end - gaps[0].start, 20.0 / 360, 1e-4) << gaps[0].start << " " << gaps[0].end;
}

// On a string the gap is in segment index plus fraction, over its corner.
TEST_F(DeleteCommands, ClipHideOnAStringCountsSegments) {
    const Point2 p[4] = {{0, 300}, {100, 300}, {100, 400}, {200, 400}};
    const int s = new_line_entity(p, 3, nullptr, -1, -200, 0, 1, -1, 1);
    run("Clip Entity Mode 2 : X 10 Y 300 X 100 Y 350 X 50 Y 300 \n");
    expect_gaps(s, {{0.5, 1.5}}, "string");
    run("Clip Entity Mode 2 : X 10 Y 300 X 150 Y 400 X 120 Y 400 \n");
    expect_gaps(s, {{0.5, 1.5}, {2.2, 2.5}}, "second gap apart");
    run("Clip Entity Mode 2 : X 10 Y 300 X 100 Y 330 X 140 Y 400 \n");
    expect_gaps(s, {{0.5, 2.5}}, "overlapping gaps merged");
}

// Inside a window from (100, 0) to (300, 200): an enclosed line, a line
// crossing both sides, a line outside.
TEST_F(DeleteCommands, DeleteAreaDeletesWhatIsInsideAndCutsWhatCrosses) {
    struct Case {
        const char* what;
        const char* input;
        Segs lines;
    } cases[] = {
        {"inside",
         "Delete Area Window : X 100 Y 0 X 300 Y 200 \n",
         {{{0, 100}, {100, 100}}, {{300, 100}, {400, 100}}, {{0, 400}, {400, 400}}}},
        {"outside",
         "Delete Area Window Outside 1 : X 100 Y 0 X 300 Y 200 \n",
         {{{150, 50}, {250, 50}}, {{100, 100}, {300, 100}}}},
        {"cut without deleting",
         "Delete Area Window Cut : X 100 Y 0 X 300 Y 200 \n",
         {{{150, 50}, {250, 50}},
          {{0, 100}, {100, 100}},
          {{0, 400}, {400, 400}},
          {{100, 100}, {300, 100}},
          {{300, 100}, {400, 100}}}},
    };
    for (const auto& c : cases) {
        line(150, 50, 250, 50);
        line(0, 100, 400, 100);
        line(0, 400, 400, 400);
        run(c.input);
        Segs got = line_ends();
        std::sort(got.begin(), got.end(), [](auto& a, auto& b) {
            return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
        });
        Segs want = c.lines;
        std::sort(want.begin(), want.end(), [](auto& a, auto& b) {
            return a.first.y != b.first.y ? a.first.y < b.first.y : a.first.x < b.first.x;
        });
        expect_segs(got, want, c.what);
        for (int x : curves()) dbDeleteEntity(drawing_context, x);
    }
}

TEST_F(DeleteCommands, DeleteAreaCutMarksAndUndoRestoresTheCrossingLine) {
    const int e = line(0, 100, 400, 100);
    dbInitUndo(drawing_context, "cut");
    run("Delete Area Window Cut Mark : X 100 Y 0 X 300 Y 200 \n");
    const auto all = curves();
    ASSERT_EQ(all.size(), 3u);
    int marked = 0;
    for (int x : all)
        if (dbMarked(drawing_context, x)) {
            ++marked;
            const auto p = points(x);
            EXPECT_NEAR(p[0].x, 100, 1e-6);
            EXPECT_NEAR(p[1].x, 300, 1e-6);
        }
    EXPECT_EQ(marked, 1);
    dbUndoLast(drawing_context);
    ASSERT_EQ(curves().size(), 1u);
    expect_segs(line_ends(), {{{0, 100}, {400, 100}}}, "after undo");
    EXPECT_TRUE(alive(e));
}

// Hiding in a fence, and unhiding: the gaps are curve parameters of the
// line (0 at its start, 1 at its end).
TEST_F(DeleteCommands, HideAreaAndUnhideArea) {
    const int e = line(0, 100, 400, 100);
    const int inner = line(150, 50, 250, 50);
    // A triangle-free square fence from (100, 0) to (300, 200), picked corner by corner.
    run("Delete Area Hide Outside 1 : X 100 Y 0 X 300 Y 0 X 300 Y 200 X 100 Y 200 \n");
    expect_gaps(e, {{0, 0.25}, {0.75, 1}}, "outside parts hidden");
    EXPECT_FALSE(dbBlanked(drawing_context, inner));

    const int f = line(0, 300, 400, 300);
    run("Delete Area Hide Window : X 100 Y 250 X 300 Y 350 \n");
    expect_gaps(f, {{0.25, 0.75}}, "inside part hidden");
    run("Delete Area Hide Window : X 140 Y 40 X 260 Y 60 \n");
    EXPECT_TRUE(dbBlanked(drawing_context, inner));

    // Unhiding around the end of e drops only the gap whose middle is inside.
    run("Unhide Area Window : X 300 Y 50 X 450 Y 150 \n");
    expect_gaps(e, {{0, 0.25}}, "end gap dropped");
    run("Unhide Area Window : X 140 Y 40 X 260 Y 60 \n");
    EXPECT_FALSE(dbBlanked(drawing_context, inner));
}

TEST_F(DeleteCommands, FenceCutsSkipVerticesAndCornersAndStopAt32) {
    // A string with a vertex on the fence edge x = 100 and one crossing at x = 300.
    const Point2 zig[3] = {{0, 100}, {100, 150}, {400, 150}};
    const int s = new_line_entity(zig, 2, nullptr, -1, -200, 0, 1, -1, 1);
    const Point2 square[5] = {{100, 0}, {300, 0}, {300, 200}, {100, 200}, {100, 0}};
    FenceCut cuts[kMaxFenceCuts];
    ASSERT_EQ(fence_cuts(s, square, 5, cuts), 1);
    EXPECT_NEAR(cuts[0].key, 1 + 200.0 / 300, 1e-9);
    EXPECT_EQ(cuts[0].segments, 2);
    // A diagonal through two corners only touches the window there.
    const int d = line(0, -100, 400, 300);
    EXPECT_EQ(fence_cuts(d, square, 5, cuts), 0);

    // A zig-zag of 40 teeth crossing the edge y = 100 of a wide fence
    // 80 times.
    std::vector<Point2> teeth;
    for (int i = 0; i <= 80; ++i) teeth.push_back({10.0 + i * 5, i % 2 ? 150.0 : 50.0});
    const int z = new_line_entity(teeth.data(), 80, nullptr, -1, -200, 0, 1, -1, 1);
    const Point2 wide[5] = {{0, 0}, {600, 0}, {600, 100}, {0, 100}, {0, 0}};
    const int k = fence_cuts(z, wide, 5, cuts);
    ASSERT_EQ(k, kMaxFenceCuts);
    sort_fence_cuts(cuts, k);
    for (int i = 1; i < k; ++i) EXPECT_LT(cuts[i - 1].key, cuts[i].key);
    EXPECT_NEAR(cuts[0].key, 0.5, 1e-9);
}

// A crossing line that only touches the fence at two corners is deleted
// whole when its middle is selected, and left whole when it is not.
TEST_F(DeleteCommands, CrossingWithoutUsableCutIsTreatedWhole) {
    const int d = line(0, -100, 400, 300);  // through (100, 0) and (300, 200), middle inside
    run("Delete Area Outside 1 : X 100 Y 0 X 300 Y 0 X 300 Y 200 X 100 Y 200 \n");
    ASSERT_TRUE(alive(d));
    expect_segs(line_ends(), {{{0, -100}, {400, 300}}}, "outside mode");
    run("Delete Area : X 100 Y 0 X 300 Y 0 X 300 Y 200 X 100 Y 200 \n");
    EXPECT_FALSE(alive(d)) << console();
}

TEST_F(DeleteCommands, EchoEntityBlanksUnblanksAndSwitchesSymbols) {
    const int a = line(0, 100, 200, 100), b = line(0, 300, 200, 300);
    run("Echo Entity Blank : X 100 Y 100 : X 100 Y 300 \n");
    EXPECT_TRUE(dbBlanked(drawing_context, a));
    EXPECT_TRUE(dbBlanked(drawing_context, b));
    // Blanked entities are out of reach of a point pick: a window finds them.
    run("Echo Entity Unblank : Window X -10 Y 90 X 250 Y 110 \n");
    EXPECT_FALSE(dbBlanked(drawing_context, a));
    EXPECT_TRUE(dbBlanked(drawing_context, b));
    run("Echo Entity Unblank All : \n");
    EXPECT_FALSE(dbBlanked(drawing_context, b));

    const struct {
        int value;
        unsigned set, clear;
    } symbols[] = {{1, 0, 0x82}, {2, 0x80, 0x02}, {3, 0x02, 0x80}};
    for (const auto& c : symbols) {
        part_status = 0x83;
        run("Echo Entity Symbols " + std::to_string(c.value) + " : \n");
        EXPECT_EQ(part_status & (c.set | c.clear), c.set) << c.value;
        EXPECT_EQ(part_status & 1u, 1u) << c.value;
    }
}

TEST(HideLists, MergeIntervalJoinsOverlappingGaps) {
    DrawingContext d{};
    ASSERT_TRUE(dbInitDB(&d));
    DrawingContext* saved = drawing_context;
    drawing_context = &d;
    const int e = new_entity(EntityType::LINE, 0, 0, 0);
    ASSERT_GT(e, 0);
    merge_interval(e, 0.5, 0.6);
    merge_interval(e, 0.1, 0.2);
    merge_interval(e, 0.7, 0.55);  // given backwards, overlaps the first
    expect_gaps(e, {{0.1, 0.2}, {0.5, 0.7}}, "merged");
    const double odd[3] = {0.1, 0.2, 0.3};
    dbDeleteSrec(&d, e, RecordType::HIDE_LIST, 0, 1);
    dbAddSrec(&d, e, RecordType::HIDE_LIST, 0, sizeof odd, odd);
    EXPECT_TRUE(read_hide_list(e).empty()) << "a record of 24 bytes is not a gap list";
    dbReleaseDatabase(&d);
    drawing_context = saved;
}

// The runs of e's display element, each run's points.
std::vector<std::vector<GfxPoint>> element_runs(GfxDisplay display, int e) {
    std::vector<std::vector<GfxPoint>> out;
    gfxUserDraw(
        display, entity_element(drawing_context, e),
        [](int count, const double* p, const double*, const double*, void* data) {
            auto* o = static_cast<std::vector<std::vector<GfxPoint>>*>(data);
            o->emplace_back();
            for (int i = 0; i < count; ++i) o->back().push_back({p[3 * i], p[3 * i + 1]});
            return 1;
        },
        &out);
    return out;
}

void expect_point(GfxPoint got, double x, double y, const std::string& what) {
    EXPECT_NEAR(got.x, x, 1e-6) << what;
    EXPECT_NEAR(got.y, y, 1e-6) << what;
}

// What the hide commands record is what disappears from the entity's
// display element, and unhiding brings it back.
TEST_F(DeleteCommands, HiddenPiecesLeaveTheDisplayedElement) {
    const int e = line(0, 100, 400, 100);
    run("Delete Area Hide Outside 1 : X 100 Y 0 X 300 Y 0 X 300 Y 200 X 100 Y 200 \n");
    auto r = element_runs(display, e);
    ASSERT_EQ(r.size(), 1u) << "only the part inside the fence shows";
    expect_point(r[0].front(), 100, 100, "line start");
    expect_point(r[0].back(), 300, 100, "line end");
    double box[4];
    ASSERT_TRUE(gfxGetElementExtents(display, entity_element(drawing_context, e), box));
    EXPECT_NEAR(box[0], 100, 1e-6);
    EXPECT_NEAR(box[2], 300, 1e-6);
    run("Unhide Area Window : X 300 Y 50 X 450 Y 150 \n");
    r = element_runs(display, e);
    ASSERT_EQ(r.size(), 1u);
    expect_point(r[0].front(), 100, 100, "unhidden start");
    expect_point(r[0].back(), 400, 100, "unhidden end");

    // A string hidden over its corner: the vertex after the gap stays.
    const Point2 p[4] = {{0, 300}, {100, 300}, {100, 400}, {200, 400}};
    const int s = new_line_entity(p, 3, nullptr, -1, -200, 0, 1, -1, 1);
    run("Clip Entity Mode 2 : X 10 Y 300 X 100 Y 350 X 50 Y 300 \n");
    r = element_runs(display, s);
    ASSERT_EQ(r.size(), 2u);
    ASSERT_EQ(r[0].size(), 2u);
    expect_point(r[0].front(), 0, 300, "string first run start");
    expect_point(r[0].back(), 50, 300, "string first run end");
    ASSERT_EQ(r[1].size(), 3u);
    expect_point(r[1][0], 100, 350, "string second run start");
    expect_point(r[1][1], 100, 400, "string corner kept");
    expect_point(r[1][2], 200, 400, "string second run end");

    // A circle hidden from 350 to 10 degrees shows the long arc between.
    const int c = new_arc_entity(100, 400, 600, 0, 2 * kPi, 0, nullptr, -1, -200, 0, 1, -1, 1);
    const double dx = 100 * std::cos(10 * kPi / 180), dy = 100 * std::sin(10 * kPi / 180);
    char input[200];
    std::snprintf(input, sizeof input, "Clip Entity Mode 2 : X 300 Y 600 X %.9f Y %.9f X %.9f Y %.9f \n", 400 + dx,
                  600 - dy, 400 + dx, 600 + dy);
    run(input);
    r = element_runs(display, c);
    ASSERT_EQ(r.size(), 1u) << console();
    expect_point(r[0].front(), 400 + dx, 600 + dy, "arc start at 10 degrees");
    expect_point(r[0].back(), 400 + dx, 600 - dy, "arc end at 350 degrees");
    for (const GfxPoint& q : r[0]) EXPECT_LT(q.x, 400 + dx + 1e-6) << "a point of the hidden piece shows";
}

}  // namespace
