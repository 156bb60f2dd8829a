// The window-free parts of the main window and the display routines: the
// file argument rule, toolbar.dat, the dropped-file check, the button-2
// gestures and the grid point generation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/lumsys/tempdir.h"
#include "ui/ui_core.h"

namespace {

TEST(FileArgument, LastArgumentRule) {
    struct Case {
        std::vector<const char*> argv;
        const char* expected;
    } cases[] = {
        {{"quarn", "a.vzd"}, "a.vzd"},                    // exactly five characters
        {{"quarn", ".vzd"}, nullptr},                     // four characters
        {{"quarn", "-a.vzd"}, nullptr},                   // an option
        {{"quarn", "X.SyM"}, "X.SyM"},                    // any case
        {{"quarn", "a.txt"}, nullptr},                    // another extension
        {{"quarn"}, nullptr},                             // no argument
        {{"quarn", "b.vzd", "-x"}, nullptr},              // only the last argument counts
        {{"quarn", "-x", "my plan.VZD"}, "my plan.VZD"},  // blanks stay in the name
    };
    for (const Case& c : cases) {
        const char* got = file_argument(static_cast<int>(c.argv.size()), c.argv.data());
        if (c.expected) {
            ASSERT_NE(got, nullptr) << c.argv.back();
            EXPECT_STREQ(got, c.expected);
        } else {
            EXPECT_EQ(got, nullptr) << c.argv.back();
        }
    }
}

// Each test has a folder of its own: tests run side by side in processes
// of their own.
class ToolbarFile : public ::testing::Test {
protected:
    TempDir temp;
    std::filesystem::path dir = temp.path();
    std::string write(const std::string& text) { return temp.write("toolbar.dat", text); }
};

TEST_F(ToolbarFile, EntriesGapsRowsAndQuotedTooltips) {
    std::string path = write(
        "* comment line\n"
        "open \"Open a drawing\" \"Open Graphic @\"\n"
        "  gap\n"
        "\n"
        "save Save\n"
        "NewLine\n"
        "line \"Draw \\\"lines\\\"\" \"Draw Line @\" extra words\n"
        "GAP\n"
        "bare\n");
    ToolbarEntry* list = toolbar_parse_file(path.c_str());
    struct Want {
        const char* icon;
        const char* tooltip;
        const char* command;
        int row;
    } want[] = {
        {"open", "Open a drawing", "Open Graphic @", 0}, {nullptr, nullptr, nullptr, 0}, {"save", "Save", nullptr, 0},
        {"line", "Draw \"lines\"", "Draw Line @", 1},    {nullptr, nullptr, nullptr, 1}, {"bare", nullptr, nullptr, 1},
    };
    ToolbarEntry* e = list;
    ToolbarEntry* prev = nullptr;
    for (const Want& w : want) {
        ASSERT_NE(e, nullptr);
        auto same = [](const char* a, const char* b) { return (!a && !b) || (a && b && std::string(a) == b); };
        EXPECT_TRUE(same(e->icon, w.icon)) << (w.icon ? w.icon : "gap");
        EXPECT_TRUE(same(e->tooltip, w.tooltip)) << (e->tooltip ? e->tooltip : "(null)");
        EXPECT_TRUE(same(e->command, w.command)) << (e->command ? e->command : "(null)");
        EXPECT_EQ(e->row, w.row);
        EXPECT_EQ(e->prev, prev);
        prev = e;
        e = e->next;
    }
    EXPECT_EQ(e, nullptr);
    toolbar_free(list);
}

TEST_F(ToolbarFile, MissingOrEmptyFileGivesNoToolbar) {
    EXPECT_EQ(toolbar_parse_file((dir / "none.dat").string().c_str()), nullptr);
    EXPECT_EQ(toolbar_parse_file(write("* only a comment\n\nnewline\n").c_str()), nullptr);
}

TEST(ToolbarIcon, PathRules) {
    struct Case {
        const char* icon;
        const char* expected;
    } cases[] = {
        {"open", "/data/images/open.ico"},         {"open.ico", "/data/images/open.ico"},
        {"open.ICO", "/data/images/open.ICO.ico"},  // the extension is compared exactly
        {"/opt/icons/x", "/opt/icons/x.ico"},      {"\\opt\\icons\\x.ico", "/opt/icons/x.ico"},
        {"C:\\icons\\y", "C:/icons/y.ico"},
    };
    for (const Case& c : cases) EXPECT_EQ(toolbar_icon_path(c.icon, "/data/images"), c.expected) << c.icon;
}

TEST(DroppedPath, RefusesWhatCouldBreakOutOfTheQuotes) {
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {
        {"/home/u/plant a.vzd", true}, {"/home/u/pl\xc3\xa4n.vzd", true},  // non-ASCII names are fine
        {"/home/u/a\".vzd", false},    {"/home/u/a\\b.vzd", false},       {"/home/u/a\nOpen.vzd", false},
        {"/home/u/a\t.vzd", false},    {"/home/u/a\x7f.vzd", false},      {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(dropped_path_acceptable(c.path), c.ok) << c.path;
}

TEST(Gestures, ClassificationTable) {
    struct Case {
        int dx, dy;
        Gesture g;
    } cases[] = {
        {0, 0, Gesture::click},  {19, -19, Gesture::click}, {-19, 19, Gesture::click}, {0, 20, Gesture::down},
        {6, 24, Gesture::down},  {7, 24, Gesture::down},  // 24 / 8 == 3
        {20, 0, Gesture::right}, {60, 19, Gesture::right},  {-60, 5, Gesture::left},   {0, -25, Gesture::up},
        {40, 40, Gesture::none}, {-30, -20, Gesture::none}, {0, 19, Gesture::click},
    };
    for (const Case& c : cases)
        EXPECT_EQ(static_cast<int>(classify_gesture(c.dx, c.dy)), static_cast<int>(c.g)) << c.dx << "," << c.dy;
    EXPECT_EQ(classify_gesture(8, 24), Gesture::none);  // 24 / 9 == 2
}

// Grid points with a fixed scale of `ppu` pixels per model unit.
std::vector<std::pair<double, double>> grid(const GridSpec& g, const GridRect& r, double ppu) {
    std::vector<std::pair<double, double>> pts;
    long n = grid_points(
        g, r, [ppu](double d) { return d * ppu; }, [&](double x, double y) { pts.emplace_back(x, y); });
    EXPECT_EQ(n, static_cast<long>(pts.size()));
    return pts;
}

TEST(Grid, RectangularPointsInsideHalfOpenRectangle) {
    GridSpec g{GRID_SHOWN | 0x10, 2.0, 2.0, 0.0, 0.0, 0, 0};
    auto pts = grid(g, {0, 0, 10, 6}, 4.0);
    EXPECT_EQ(pts.size(), 15u);  // x 0..8 (5) times y 0..4 (3)
    for (auto [x, y] : pts) {
        EXPECT_TRUE(x >= 0 && x < 10 && y >= 0 && y < 6);
        EXPECT_DOUBLE_EQ(std::fmod(x, 2.0), 0.0);
    }
    // A shifted origin moves the first point with it.
    g.ox = 0.5;
    g.oy = -0.5;
    pts = grid(g, {0, 0, 10, 6}, 4.0);
    ASSERT_FALSE(pts.empty());
    EXPECT_DOUBLE_EQ(pts.front().first, 0.5);
    EXPECT_DOUBLE_EQ(pts.front().second, 1.5);
    EXPECT_EQ(pts.size(), 15u);
}

TEST(Grid, DenseGridIsNotDrawnUntilSpacingPassesSevenPixels) {
    GridSpec g{GRID_SHOWN | 0x10, 2.0, 5.0, 0, 0, 0, 0};
    EXPECT_TRUE(grid(g, {0, 0, 100, 100}, 3.5).empty());  // min spacing 2 -> 7 pixels: not drawn
    EXPECT_FALSE(grid(g, {0, 0, 100, 100}, 3.6).empty());
}

TEST(Grid, PolarRaysStopHalfAStepBeforeTheFullTurn) {
    const double pi = 3.14159265358979323846;
    // 7 degrees does not divide the turn: rays at 0, 7, ..., 350 (51 of
    // them); a ray at 357 would lie within half a step of the full turn.
    double step = 7.0 * pi / 180.0;
    GridSpec g{GRID_SHOWN | GRID_POLAR, step, 10.0, 0, 0, 0, 0};
    auto pts = grid(g, {-35, -35, 35, 35}, 1.0);
    std::vector<double> angles;
    for (auto [x, y] : pts) {
        double r = std::hypot(x, y);
        EXPECT_NEAR(std::fmod(r + 1e-9, 10.0), 0.0, 1e-6);  // radii are whole steps
        double a = std::atan2(y, x);
        if (a < -1e-9) a += 2 * pi;
        bool seen = false;
        for (double s : angles) seen = seen || std::fabs(s - a) < 1e-6;
        if (!seen) angles.push_back(a);
    }
    EXPECT_EQ(angles.size(), 51u);
    // The radial test spacing is what decides: 10 units at 0.7 pixels is dense.
    EXPECT_TRUE(grid(g, {-35, -35, 35, 35}, 0.7).empty());
}

TEST(Grid, IsometricPointsLieOnTheirLines) {
    const double pi = 3.14159265358979323846;
    GridSpec g{GRID_SHOWN | GRID_ISOMETRIC, 5.0, 0.0, 0, 0, pi / 6, pi / 6};
    auto pts = grid(g, {0, 0, 40, 40}, 2.0);
    ASSERT_GT(pts.size(), 20u);
    // Every point is origin + i a (cos a1, sin a1) + j b (-cos a2, sin a2)
    // for whole i and j.
    double ux = std::cos(g.a1) * 5, uy = std::sin(g.a1) * 5;
    double vx = -std::cos(g.a2) * 5, vy = std::sin(g.a2) * 5;
    double det = ux * vy - uy * vx;
    for (auto [x, y] : pts) {
        EXPECT_TRUE(x >= 0 && x <= 40 && y >= 0 && y <= 40) << x << "," << y;
        double i = (x * vy - y * vx) / det, j = (ux * y - uy * x) / det;
        EXPECT_NEAR(i, std::round(i), 1e-6);
        EXPECT_NEAR(j, std::round(j), 1e-6);
    }
    // Two-angle grids whose directions coincide produce nothing instead of
    // dividing by zero.
    GridSpec bad{GRID_SHOWN | GRID_TWO_ANGLE, 5.0, 5.0, 0, 0, pi / 3, 2 * pi / 3};
    EXPECT_TRUE(grid(bad, {0, 0, 40, 40}, 2.0).empty());
}

TEST(Grid, DegenerateRecordsProduceNothing) {
    GridSpec cases[] = {
        {GRID_SHOWN | 0x10, 0.0, 2.0, 0, 0, 0, 0},        {GRID_SHOWN | 0x10, -2.0, 2.0, 0, 0, 0, 0},
        {GRID_SHOWN | 0x10, NAN, 2.0, 0, 0, 0, 0},        {GRID_SHOWN | GRID_POLAR, 0.0, 2.0, 0, 0, 0, 0},
        {GRID_SHOWN | 0x10, 2.0, 2.0, INFINITY, 0, 0, 0},
    };
    for (const GridSpec& g : cases) EXPECT_TRUE(grid(g, {0, 0, 10, 10}, 10.0).empty());
}

TEST(Grid, ClippingOfRaysAndLines) {
    double r0, r1;
    GridRect r{0, 0, 10, 10};
    ASSERT_TRUE(clip_to_rect(5, 5, 0, true, r, &r0, &r1));
    EXPECT_DOUBLE_EQ(r0, 0.0);
    EXPECT_DOUBLE_EQ(r1, 5.0);
    ASSERT_TRUE(clip_to_rect(5, 5, 0, false, r, &r0, &r1));
    EXPECT_DOUBLE_EQ(r0, -5.0);
    EXPECT_FALSE(clip_to_rect(-5, 5, 3.14159265358979323846, true, r, &r0, &r1));  // points away
    EXPECT_FALSE(clip_to_rect(5, 20, 0, false, r, &r0, &r1));                      // parallel, outside
}

}  // namespace
