// Picking near a point, window and polygon selection, and the spatial index
// against a plain walk over every element.
#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "fixture.h"

namespace {

std::vector<int> window_ids(GfxDisplay d, double x0, double y0, double x1, double y1, int mode, int view = -1,
                            const uint8_t* types = nullptr, int capacity = 100) {
    std::vector<int32_t> buf(capacity, 0);
    int n = gfxIdentifyWindow(d, buf.data(), capacity, x0, y0, x1, y1, mode, view, types);
    return std::vector<int>(buf.begin(), buf.begin() + n);
}

std::vector<int> polygon_ids(GfxDisplay d, const std::vector<GfxPoint>& poly, int mode) {
    std::vector<double> v;
    for (const GfxPoint& p : poly) v.insert(v.end(), {p.x, p.y, 0.0});
    v.insert(v.end(), {poly[0].x, poly[0].y, 0.0});  // the closing copy
    std::vector<int32_t> buf(100, 0);
    int n = gfxIdentifyPwin(d, buf.data(), 100, v.data(), static_cast<int>(poly.size()) + 1, mode, -1, nullptr);
    return std::vector<int>(buf.begin(), buf.begin() + n);
}

using Ids = std::vector<int>;

}  // namespace

// ---------------------------------------------------------------------------
// Near a point

class PickTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // One pixel per sheet unit (see SceneTest).
        l1 = line(1, 100, 100, 300, 100, 2);  // horizontal at y 100
        l2 = line(2, 100, 106, 300, 106, 2);  // 6 above it
        line(3, 500, 500, 600, 600, 3);       // a diagonal of another type
        box(4, 700, 100, 800, 200, true);     // filled square
    }
    GfxElement l1 = 0, l2 = 0;
};

TEST_F(PickTest, TheNearestElementWithinThePickBoxIsFound) {
    struct Case {
        double x, y;
        int box;
        int expected;
    } cases[] = {
        {200, 101, 10, 1},  // 1 from line 1, 5 from line 2
        {200, 104, 10, 2},  // nearer line 2
        {200, 103, 10, 2},  // 3 against 3: the one drawn on top wins
        {200, 94, 10, 0},   // 6 below line 1: outside a 10-pixel box
        {200, 94, 20, 1},   // a larger box reaches it
        {302, 100, 10, 1},  // past the end, inside the box
        {306, 100, 10, 0},  // past the end, outside
        {548, 552, 4, 3},   // on the diagonal
        {750, 150, 4, 4},   // inside the filled square
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gfxIdentifyEntityMloc(d, c.x, c.y, 0, -1, nullptr, c.box, 1), c.expected)
            << c.x << "," << c.y << " box " << c.box;
    }
}

TEST_F(PickTest, ThePickBoxIsInPixelsSoZoomingChangesItsReach) {
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 96, 0, -1, nullptr, 10, 1), 1);
    gfxZoomInToXY(d, 0, 100, 200, 700);  // about (200, 100): two pixels per unit, 4 units are 8 pixels
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 96, 0, -1, nullptr, 10, 1), 0);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 98, 0, -1, nullptr, 10, 1), 1);
}

TEST_F(PickTest, TypeFilterHighlightModeMasksAndBlankingNarrowThePick) {
    uint8_t types[64] = {};
    types[3 - 1] = 1;  // only type 3
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 100, 0, -1, types, 10, 1), 0);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 550, 550, 0, -1, types, 10, 1), 3);
    types[2 - 1] = 0xFF;  // excluded by the caller is not 1 either
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 100, 0, -1, types, 10, 1), 0);

    // Mode 0 passes over highlighted (and marked) elements to the next one.
    gfxSetStatusBits(d, l1, GFX_STATUS_HIGHLIGHTED, 0, 1);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 101, 0, -1, nullptr, 20, 1), 1);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 101, 0, -1, nullptr, 20, 0), 2);
    gfxSetStatusBits(d, l2, GFX_STATUS_MARKED, 0, 1);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 101, 0, -1, nullptr, 20, 0), 0);
    gfxSetStatusBits(d, l1, 0, 0xff, 1);
    gfxSetStatusBits(d, l2, 0, 0xff, 1);

    // Hidden layers, hidden depths and blanked elements are not found.
    uint8_t mask[256];
    std::fill(mask, mask + 256, 1);
    mask[0] = 0;
    gfxSetLayerMask(d, mask);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 100, 0, -1, nullptr, 10, 1), 0);
    mask[0] = 1;
    gfxSetLayerMask(d, mask);
    mask[128] = 0;
    gfxSetDepthMask(d, mask);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 100, 0, -1, nullptr, 10, 1), 0);
    mask[128] = 1;
    gfxSetDepthMask(d, mask);
    gfxSetStatusBits(d, l1, GFX_STATUS_DRAGGED, 0, 1);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 200, 100, 0, -1, nullptr, 4, 1), 0);
}

TEST_F(PickTest, SymbolsFollowTheSymbolSwitch) {
    GfxElementData data;
    GfxPoint p[2] = {{400, 300}, {450, 300}};
    data.add_polyline(p, 2);
    GfxElement sym = gfxCreateElement(d, 9, 0, std::move(data));
    gfxSetElementAttributes(d, sym, 0, 0, 0, 128, 1, -1, -1, 16, 0);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 440, 300, 0, -1, nullptr, 10, 1), 9);
    gfxSetSymbolsOff(d);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 440, 300, 0, -1, nullptr, 10, 1), 0);
    gfxSetSymbolsDot(d);  // only its dot, at its first point, remains
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 440, 300, 0, -1, nullptr, 10, 1), 0);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 402, 300, 0, -1, nullptr, 10, 1), 9);
}

TEST_F(PickTest, LocationsAndRestrictionFollowTheViews) {
    // View 1: sheet window (400, 0)-(500, 100), scale 10: model 0..1000.
    GfxViewDefinition v;
    v.sheet_x = 400;
    v.width = 1000;
    v.height = 1000;
    v.scale = 10;
    gfxSetViewDefinition(d, 1, v);
    line(20, 100, 500, 900, 500, 2, 0, 1);                                     // sheet y 50
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 500, 520, 1, -1, nullptr, 10, 1), 20);  // 2 pixels off
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 450, 51, 0, -1, nullptr, 10, 1), 20);   // the same place from the sheet
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 450, 51, 0, 0, nullptr, 10, 1), 0);     // only the sheet's elements
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 450, 51, 0, 1, nullptr, 10, 1), 20);
    GfxViewDefinition hidden = v;
    hidden.shown = 0;
    gfxSetViewDefinition(d, 1, hidden);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 450, 51, 0, -1, nullptr, 10, 1), 0);
}

// ---------------------------------------------------------------------------
// Window and polygon selection

class SelectTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        line(1, 110, 110, 150, 150);                       // inside (100, 100)-(200, 200)
        line(2, 150, 150, 250, 150);                       // crossing the right edge
        line(3, 300, 300, 400, 300);                       // outside
        GfxElement blanked = line(4, 120, 180, 130, 190);  // inside, blanked below
        line(5, 50, 120, 250, 120, 7);                     // crosses both sides, both ends outside; type 7
        box(6, 90, 90, 210, 210, false);                   // outline around the window: outside the window, no crossing
        gfxSetStatusBits(d, blanked, GFX_STATUS_DRAGGED, 0, 1);
    }
};

TEST_F(SelectTest, WindowModesChooseInsideOutsideCrossingAndBlanked) {
    struct Case {
        int mode;
        Ids expected;
    } cases[] = {
        {1, {1}},
        {2, {3, 6}},
        {4, {2, 5}},
        {1 | 4, {1, 2, 5}},
        {2 | 4, {2, 3, 5, 6}},
        {1 | 2 | 4, {1, 2, 3, 5, 6}},
        {1 | 8, {1, 4}},
        {8, {}},  // "blanked too" alone selects nothing
    };
    for (const Case& c : cases) EXPECT_EQ(window_ids(d, 200, 200, 100, 100, c.mode), c.expected) << "mode " << c.mode;
}

TEST_F(SelectTest, WindowSelectionHonoursTypesCapacityViewsAndMasks) {
    uint8_t types[64] = {};
    types[7 - 1] = 1;
    EXPECT_EQ(window_ids(d, 100, 100, 200, 200, 4, -1, types), Ids{5});
    EXPECT_EQ(window_ids(d, 100, 100, 200, 200, 7, -1, nullptr, 2), (Ids{1, 2}));  // the first ones made
    EXPECT_EQ(window_ids(d, 100, 100, 200, 200, 7, 3), Ids{});                     // none in view 3
    uint8_t mask[256];
    std::fill(mask, mask + 256, 1);
    mask[0] = 0;
    gfxSetLayerMask(d, mask);
    EXPECT_EQ(window_ids(d, 100, 100, 200, 200, 7), Ids{});
}

TEST_F(SelectTest, PolygonModesUseTheExactOutline) {
    // An L-shaped fence: the square (100, 100)-(200, 200) less its upper
    // right quarter (150..200, 150..200).
    std::vector<GfxPoint> fence = {{100, 100}, {200, 100}, {200, 150}, {150, 150}, {150, 200}, {100, 200}};
    line(7, 160, 140, 140, 160);  // both ends inside, through the notch corner: crossing
    line(8, 170, 170, 190, 190);  // in the notch: outside the fence though inside its box
    struct Case {
        int mode;
        Ids expected;
    } cases[] = {
        {1, {}},  // 1 touches the notch corner at (150, 150)
        {4, {1, 2, 5, 7}},
        {2, {3, 6, 8}},
        {1 | 8, {4}},
    };
    for (const Case& c : cases) EXPECT_EQ(polygon_ids(d, fence, c.mode), c.expected) << "mode " << c.mode;
    std::vector<GfxPoint> square = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    EXPECT_EQ(polygon_ids(d, square, 1), (Ids{1, 7, 8}));
    // Fewer than three corners is no polygon.
    double two[6] = {0, 0, 0, 10, 10, 0};
    int32_t buf[4] = {};
    EXPECT_EQ(gfxIdentifyPwin(d, buf, 4, two, 2, 7, -1, nullptr), 0);
}

// ---------------------------------------------------------------------------
// The index against a plain walk

namespace {

struct Seg {
    double x0, y0, x1, y1;
    bool alive = true;
};

bool meets(const Seg& s, double x0, double y0, double x1, double y1) {
    if (std::max(s.x0, s.x1) < x0 || std::min(s.x0, s.x1) > x1 || std::max(s.y0, s.y1) < y0 ||
        std::min(s.y0, s.y1) > y1)
        return false;
    // Sampling is enough for the reference: segments are short against the
    // windows and the windows are axis-aligned.
    for (int i = 0; i <= 2000; ++i) {
        double t = i / 2000.0, x = s.x0 + t * (s.x1 - s.x0), y = s.y0 + t * (s.y1 - s.y0);
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) return true;
    }
    return false;
}

}  // namespace

TEST_F(SceneTest, IndexAnswersAsAWalkOverEveryElementAfterChurn) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(-200, 1200), len(-30, 30), big(-600, 600);
    std::vector<Seg> segs;
    std::vector<GfxElement> elems;
    for (int i = 0; i < 3000; ++i) {
        Seg s;
        s.x0 = pos(rng);
        s.y0 = pos(rng);
        bool large = i % 97 == 0;  // a few long ones land in the list every query reads
        s.x1 = s.x0 + (large ? big(rng) : len(rng));
        s.y1 = s.y0 + (large ? big(rng) : len(rng));
        segs.push_back(s);
        elems.push_back(line(i + 1, s.x0, s.y0, s.x1, s.y1));
    }
    // Churn: delete some, replace others with moved copies.
    for (int i = 0; i < 3000; i += 7) {
        gfxDeleteElement(d, elems[i]);
        segs[i].alive = false;
    }
    for (int i = 3; i < 3000; i += 11) {
        if (!segs[i].alive) continue;
        Seg& s = segs[i];
        s.x0 += 300;
        s.x1 += 300;
        GfxElementData data;
        GfxPoint p[2] = {{s.x0, s.y0}, {s.x1, s.y1}};
        data.add_polyline(p, 2);
        gfxReplaceElement(d, elems[i], std::move(data));
    }
    std::uniform_real_distribution<double> corner(-300, 1300), side(1, 400);
    auto check = [&](const char* when) {
        for (int q = 0; q < 60; ++q) {
            double x0 = corner(rng), y0 = corner(rng), x1 = x0 + side(rng), y1 = y0 + side(rng);
            Ids expected;
            for (size_t i = 0; i < segs.size(); ++i) {
                const Seg& s = segs[i];
                if (!s.alive) continue;
                bool a = s.x0 >= x0 && s.x0 <= x1 && s.y0 >= y0 && s.y0 <= y1;
                bool b = s.x1 >= x0 && s.x1 <= x1 && s.y1 >= y0 && s.y1 <= y1;
                if (!(a && b) && meets(s, x0, y0, x1, y1)) expected.push_back(static_cast<int>(i) + 1);
                if (a && b) expected.push_back(static_cast<int>(i) + 1);
            }
            std::sort(expected.begin(), expected.end());
            Ids got = window_ids(d, x0, y0, x1, y1, 1 | 4, -1, nullptr, 4000);
            std::sort(got.begin(), got.end());
            ASSERT_EQ(got, expected) << when << ", query " << q;
        }
    };
    check("after churn");
    // One element walked over thousands of cells, each left empty behind it:
    // the cells it left are dropped as the index grows, the others kept.
    for (int step = 0; step < 6000; ++step) {
        Seg& s = segs[1];
        const double x = -150 + (step % 120) * 11.0, y = -150 + (step / 120) * 27.0;
        s = Seg{x, y, x + 4, y + 3};
        GfxElementData data;
        GfxPoint p[2] = {{s.x0, s.y0}, {s.x1, s.y1}};
        data.add_polyline(p, 2);
        gfxReplaceElement(d, elems[1], std::move(data));
    }
    check("after a walk over many cells");
    // A far larger sheet set afterwards re-cells the index under the elements.
    GfxViewDefinition huge;
    huge.width = 100000;
    huge.height = 80000;
    gfxSetViewDefinition(d, 0, huge);
    check("after a new sheet size");
    huge.width = 10;
    huge.height = 8;
    gfxSetViewDefinition(d, 0, huge);
    check("after a tiny sheet size");
}

TEST_F(SceneTest, ExtremeCoordinatesNeitherHangNorOverflow) {
    // 300 long diagonals, far larger than the cells, pass 6.4 pixels from
    // the pick; the short line 1 pixel from it wins.
    for (int i = 0; i < 300; ++i) line(100 + i, -1e15, -1e15 + i * 1e-3, 1e15, 1e15);
    GfxElement nan_line = line(999, NAN, 0, 10, 10);  // its one finite point still counts
    line(1, 500, 500, 520, 500);
    EXPECT_EQ(gfxIdentifyEntityMloc(d, 510, 501, 0, -1, nullptr, 10, 1), 1);
    EXPECT_EQ(window_ids(d, 490, 490, 530, 510, 1, -1, nullptr, 400), Ids{1});
    EXPECT_EQ(window_ids(d, 490, 490, 530, 510, 4, -1, nullptr, 400).size(), 300u);
    double ext[4];
    ASSERT_EQ(gfxGetElementExtents(d, nan_line, ext), 1);
    EXPECT_EQ(ext[0], 10);
    // Beyond what doubles resolve the answers are rough, but they come.
    for (int i = 0; i < 300; ++i) line(1000 + i, -1e300, -1e300, 1e300, 1e300 - i);
    EXPECT_EQ(window_ids(d, 490, 490, 530, 510, 1, -1, nullptr, 400), Ids{1});
    int found = gfxIdentifyEntityMloc(d, 510, 501, 0, -1, nullptr, 10, 1);
    EXPECT_TRUE(found == 1 || found >= 100) << found;
}

// ---------------------------------------------------------------------------
// A full sheet: thousands of elements sharing each cell, taken out, moved
// and put back at random; every pick answers as a plain scan over the
// elements does.

namespace {

struct Line {
    double x0, y0, x1, y1;
    uint64_t made;  // creation order: the later one is drawn on top
};

bool inside_box(double x, double y, double x0, double y0, double x1, double y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Whether the segment meets the box (clipping it to the box's four sides).
bool segment_meets_box(const Line& s, double x0, double y0, double x1, double y1) {
    double t0 = 0, t1 = 1;
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const double p[4] = {-dx, dx, -dy, dy}, q[4] = {s.x0 - x0, x1 - s.x0, s.y0 - y0, y1 - s.y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}

double segment_distance(const Line& s, double x, double y) {
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(s.x0 + t * dx - x, s.y0 + t * dy - y);
}

double side(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// A convex polygon, counter-clockwise.
struct Convex {
    std::vector<GfxPoint> corners;
    bool contains(double x, double y) const {
        for (size_t i = 0; i < corners.size(); ++i) {
            const GfxPoint& a = corners[i];
            const GfxPoint& b = corners[(i + 1) % corners.size()];
            if (side(a.x, a.y, b.x, b.y, x, y) < 0) return false;
        }
        return true;
    }
    bool crosses_edge(const Line& s) const {
        for (size_t i = 0; i < corners.size(); ++i) {
            const GfxPoint& a = corners[i];
            const GfxPoint& b = corners[(i + 1) % corners.size()];
            const double d1 = side(a.x, a.y, b.x, b.y, s.x0, s.y0), d2 = side(a.x, a.y, b.x, b.y, s.x1, s.y1);
            const double d3 = side(s.x0, s.y0, s.x1, s.y1, a.x, a.y), d4 = side(s.x0, s.y0, s.x1, s.y1, b.x, b.y);
            if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0))) return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(SceneTest, PicksOnAFullSheetAnswerAsAScanAfterHeavyChurn) {
    // The sheet is 1000 wide: cells of 1000 / 128. Most elements crowd into
    // a square of 120 units (some 15 x 15 cells, hundreds of entries each);
    // a fifth span up to 8 x 8 cells and a few far more (the list every
    // query reads); some are stacked exactly on one another.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> crowd(400, 520), anywhere(0, 1000), unit(0, 1);
    std::map<int, Line> lines;  // by entity
    std::map<int, GfxElement> handles;
    uint64_t made = 0;
    int next_entity = 1;
    auto random_line = [&](int kind) {
        Line s{};
        double reach = kind % 5 == 0 ? 60 : 8;  // a fifth cover many cells
        if (kind % 97 == 0) reach = 600;        // beyond what the cells hold
        s.x0 = kind % 50 == 0 ? anywhere(rng) : crowd(rng);
        s.y0 = kind % 50 == 0 ? anywhere(rng) : crowd(rng);
        s.x1 = s.x0 + (unit(rng) * 2 - 1) * reach;
        s.y1 = s.y0 + (unit(rng) * 2 - 1) * reach;
        return s;
    };
    auto make = [&](const Line& shape) {
        Line s = shape;
        s.made = made++;
        const int entity = next_entity++;
        lines[entity] = s;
        handles[entity] = line(entity, s.x0, s.y0, s.x1, s.y1);
    };
    for (int i = 0; i < 12000; ++i) make(random_line(i));
    const Line stacked{450, 450, 470, 462, 0};
    for (int i = 0; i < 300; ++i) make(stacked);

    auto pick_near = [&](double x, double y, int box) {
        const double half = box / 2.0;
        int best = 0;
        double best_dist = 0;
        uint64_t best_made = 0;
        for (const auto& [entity, s] : lines) {
            if (!segment_meets_box(s, x - half, y - half, x + half, y + half)) continue;
            const double dist = segment_distance(s, x, y);
            if (!best || dist < best_dist - 1e-9 || (std::fabs(dist - best_dist) <= 1e-9 && s.made > best_made)) {
                best = entity;
                best_dist = dist;
                best_made = s.made;
            }
        }
        return best;
    };
    auto check = [&](const std::string& when) {
        const int capacity = static_cast<int>(lines.size()) + 1;
        for (int q = 0; q < 40; ++q) {
            // Within the window's view (0..1000 by 0..800), where a pick looks.
            const double x = q % 4 == 0 ? anywhere(rng) : crowd(rng), y = q % 4 == 0 ? anywhere(rng) * 0.8 : crowd(rng);
            const int box = 2 + q % 12;
            ASSERT_EQ(gfxIdentifyEntityMloc(d, x, y, 0, -1, nullptr, box, 1), pick_near(x, y, box))
                << when << ": near " << x << "," << y << " box " << box;
        }
        for (int q = 0; q < 12; ++q) {
            const double x0 = crowd(rng) - 40, y0 = crowd(rng) - 40, w = 1 + unit(rng) * (q % 3 == 0 ? 300 : 40);
            const double x1 = x0 + w, y1 = y0 + w * (0.5 + unit(rng));
            Ids inside, crossing, outside;
            for (const auto& [entity, s] : lines) {
                if (inside_box(s.x0, s.y0, x0, y0, x1, y1) && inside_box(s.x1, s.y1, x0, y0, x1, y1))
                    inside.push_back(entity);
                else if (segment_meets_box(s, x0, y0, x1, y1)) crossing.push_back(entity);
                else outside.push_back(entity);
            }
            ASSERT_EQ(window_ids(d, x0, y0, x1, y1, 1, -1, nullptr, capacity), inside) << when << ": window " << q;
            ASSERT_EQ(window_ids(d, x0, y0, x1, y1, 4, -1, nullptr, capacity), crossing) << when << ": window " << q;
            ASSERT_EQ(window_ids(d, x0, y0, x1, y1, 2, -1, nullptr, capacity), outside) << when << ": window " << q;
        }
        for (int q = 0; q < 6; ++q) {
            // A diamond about a point of the crowd.
            const double cx = crowd(rng), cy = crowd(rng), r = 5 + unit(rng) * 60;
            Convex diamond{{{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}}};
            Ids inside, crossing;
            for (const auto& [entity, s] : lines) {
                const bool a = diamond.contains(s.x0, s.y0), b = diamond.contains(s.x1, s.y1);
                if (a && b) inside.push_back(entity);
                else if (a || b || diamond.crosses_edge(s)) crossing.push_back(entity);
            }
            std::vector<double> v;
            for (const GfxPoint& p : diamond.corners) v.insert(v.end(), {p.x, p.y, 0.0});
            std::vector<int32_t> buf(capacity, 0);
            int n = gfxIdentifyPwin(d, buf.data(), capacity, v.data(), 4, 1, -1, nullptr);
            ASSERT_EQ(Ids(buf.begin(), buf.begin() + n), inside) << when << ": polygon " << q;
            n = gfxIdentifyPwin(d, buf.data(), capacity, v.data(), 4, 4, -1, nullptr);
            ASSERT_EQ(Ids(buf.begin(), buf.begin() + n), crossing) << when << ": polygon " << q;
        }
    };
    check("as made");
    for (int round = 0; round < 4; ++round) {
        // Each round replaces about half the elements by moved ones (a few
        // into or out of the list every query reads), deletes a sixth and
        // makes as many new ones, which reuse the freed entries.
        std::vector<int> entities;
        for (const auto& [entity, s] : lines) entities.push_back(entity);
        std::shuffle(entities.begin(), entities.end(), rng);
        int deleted = 0;
        for (size_t i = 0; i < entities.size(); ++i) {
            const int entity = entities[i];
            if (i % 6 == 0) {
                ASSERT_EQ(gfxDeleteElement(d, handles[entity]), 1);
                lines.erase(entity);
                handles.erase(entity);
                ++deleted;
            } else if (i % 2 == 0) {
                Line& s = lines[entity];
                const Line moved = i % 10 == 2 ? stacked : random_line(static_cast<int>(i));
                s.x0 = moved.x0, s.y0 = moved.y0, s.x1 = moved.x1, s.y1 = moved.y1;
                GfxElementData data;
                GfxPoint p[2] = {{s.x0, s.y0}, {s.x1, s.y1}};
                data.add_polyline(p, 2);
                ASSERT_EQ(gfxReplaceElement(d, handles[entity], std::move(data)), 1);
            }
        }
        for (int i = 0; i < deleted; ++i) make(random_line(i * 7 + round));
        check("after round " + std::to_string(round + 1));
    }
    // Every element taken out, the stacked ones last: nothing is left to find.
    for (const auto& [entity, h] : handles) ASSERT_EQ(gfxDeleteElement(d, h), 1);
    lines.clear();
    check("with every element deleted");
}
