// Regeneration of the basic entity types into display elements, the pen and
// line styles, hatch lines and text measuring.
#include <cmath>

#include "fixture.h"

namespace {

double extent(GfxDisplay d, GfxElement el, double box[4]) { return gfxGetElementExtents(d, el, box); }

TEST_F(DrawingTest, ElementsCarryTheEntitysLayerDepthAndPen) {
    const Point2 pts[3] = {{0, 0}, {10, 0}, {10, 10}};
    ctx->layer_table[7] = 0x8000 | 42;
    int e = new_line_entity(pts, 2, nullptr, 7, -3, 4, 3, 0, 1);
    ASSERT_GT(e, 0);
    GfxElementAttributes a{};
    ASSERT_TRUE(gfxGetElementAttributes(display, element(e), &a));
    EXPECT_EQ(a.layer, 7);
    EXPECT_EQ(a.depth_index, 125);
    EXPECT_EQ(a.colour, 42);
    EXPECT_EQ(a.line_style, 4);
    EXPECT_EQ(a.weight, 3);
    EXPECT_EQ(a.type, EntityType::STRING);
    ASSERT_EQ(runs(e).size(), 1u);
    EXPECT_EQ(runs(e)[0].size(), 3u);

    // Regenerating after a change replaces the graphics of the same element.
    GfxElement before = element(e);
    const Point2 moved[3] = {{0, 0}, {20, 0}, {20, 20}};
    dbModifySrec(ctx, e, RecordType::COORDINATE_LIST, 0, 1, moved, sizeof moved);
    ASSERT_TRUE(dbRegen(ctx, e));
    EXPECT_EQ(element(e), before);
    double box[4];
    ASSERT_TRUE(extent(display, element(e), box));
    EXPECT_DOUBLE_EQ(box[2], 20);
    // Deleting the entity drops its element.
    dbDeleteEntity(ctx, e);
    EXPECT_EQ(gfxElementEntity(display, before), 0);
}

TEST_F(DrawingTest, CurvedTypesReachTheirEnds) {
    const Point2 v[4] = {{0, 0}, {3, 5}, {7, 5}, {10, 0}};
    int spline = new_spline_entity(v, 4, 0, nullptr, nullptr, 0, 0, 0, 1, 0, 1);
    int bezier = new_bezier_entity(v, 4, 0, nullptr, nullptr, 0, 0, 0, 1, 0, 1);
    int bspline = new_bspline_entity(v, 4, 0, 2, nullptr, nullptr, 0, 0, 0, 1, 0, 1);
    for (int e : {spline, bezier, bspline}) {
        ASSERT_GT(e, 0);
        auto r = runs(e);
        ASSERT_EQ(r.size(), 1u);
        ASSERT_GT(r[0].size(), 10u);
        EXPECT_NEAR(r[0].front().x, 0, 1e-9);
        EXPECT_NEAR(r[0].back().x, 10, 1e-9);
        EXPECT_NEAR(r[0].back().y, 0, 1e-9);
    }
    // A spline passes through its inner vertices; a Bezier curve does not.
    auto passes = [&](int e, Point2 p) {
        auto r = runs(e);
        for (const GfxPoint& q : r[0])
            if (std::hypot(q.x - p.x, q.y - p.y) < 0.05) return true;
        return false;
    };
    EXPECT_TRUE(passes(spline, v[1]));
    EXPECT_FALSE(passes(bezier, v[1]));
    // A part of a curve by its parameter range.
    CurveParameters half{0.0, 0.5};
    int part = new_bezier_entity(v, 4, 0, &half, nullptr, 0, 0, 0, 1, 0, 1);
    EXPECT_NEAR(runs(part)[0].back().x, 5, 1e-9);
    EXPECT_NEAR(runs(part)[0].back().y, 3.75, 1e-9);
}

TEST_F(DrawingTest, ArcsAndEllipsesFollowTheirPlane) {
    struct {
        int plane;
        double half_width, half_height;
    } cases[] = {
        {0, 2, 2},
        {1, 2 * std::sqrt(2 * 0.86602549 * 0.86602549), 2 * std::sqrt(0.5)},
        {2, 2 * 0.86602549, 2 * std::sqrt(1.25)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plane);
        int e = new_arc_entity(2, 10, 10, 0, 2 * M_PI, c.plane, nullptr, 0, 0, 0, 1, 0, 1);
        double box[4];
        ASSERT_TRUE(extent(display, element(e), box));
        EXPECT_NEAR(box[2] - 10, c.half_width, 2e-3);
        EXPECT_NEAR(10 - box[1], c.half_height, 2e-3);
    }
    int el = new_ellipse_entity(4, 1, 0, 0, 0, 2 * M_PI, M_PI / 2, 0, nullptr, 0, 0, 0, 1, 0, 1);
    double box[4];
    ASSERT_TRUE(extent(display, element(el), box));
    EXPECT_NEAR(box[3], 4, 1e-3);
    EXPECT_NEAR(box[2], 1, 1e-3);
    int quarter = new_arc_entity(1, 0, 0, 0, M_PI / 2, 0, nullptr, 0, 0, 0, 1, 0, 1);
    auto r = runs(quarter)[0];
    EXPECT_NEAR(r.front().x, 1, 1e-12);
    EXPECT_NEAR(r.back().y, 1, 1e-12);
}

TEST_F(DrawingTest, HatchOfASquareWithAHole) {
    Point2 outer[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    Point2 hole[5] = {{4, 4}, {6, 4}, {6, 6}, {4, 6}, {4, 4}};
    PointLoop loops[2] = {{outer, 3}, {hole, 4}};
    // Lines at y = 0 to 9 (the top edge is left out); those at 4 and 5 are
    // split by the hole.
    int e = new_xhatch_entity(loops, 2, 0.0, 1.0, nullptr, 0, 0, 0, 1, 0, 1);
    ASSERT_GT(e, 0);
    auto r = runs(e);
    EXPECT_EQ(r.size(), 12u);
    for (const auto& line : r) {
        ASSERT_EQ(line.size(), 2u);
        bool in_hole = line[0].y > 3.5 && line[0].y < 5.5;
        if (in_hole) {
            EXPECT_TRUE(line[1].x <= 4 + 1e-9 || line[0].x >= 6 - 1e-9);
        }
    }
    // Turned a quarter: the same count by symmetry.
    int turned = new_xhatch_entity(loops, 2, M_PI / 2, 1.0, nullptr, 0, 0, 0, 1, 0, 1);
    EXPECT_EQ(runs(turned).size(), 12u);
    // At 45 degrees every line stays inside the square.
    std::vector<GfxPoint> lines;
    std::vector<std::vector<Point2>> sq = {{outer[0], outer[1], outer[2], outer[3]}};
    int n = hatch_lines(sq, 0.5, M_PI / 4, lines);
    EXPECT_EQ(n, static_cast<int>(lines.size() / 2));
    EXPECT_GT(n, 20);
    for (const GfxPoint& p : lines) {
        EXPECT_GE(p.x, -1e-9);
        EXPECT_LE(p.x, 10 + 1e-9);
        EXPECT_GE(p.y, -1e-9);
        EXPECT_LE(p.y, 10 + 1e-9);
    }
    // No spacing, or one too fine to show, draws nothing.
    EXPECT_EQ(hatch_lines(sq, 0.0, 0, lines), -1);
    EXPECT_EQ(hatch_lines(sq, 1e-6, 0, lines), -1);
    EXPECT_EQ(new_xhatch_entity(loops, 2, 0.0, 0.0, nullptr, 0, 0, 0, 1, 0, 1), 0);
}

TEST_F(DrawingTest, PolygonHolesStayOpen) {
    Point2 outer[4] = {{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    Point2 hole[4] = {{140, 140}, {160, 140}, {160, 160}, {140, 160}};
    PointLoop loops[2] = {{outer, 3}, {hole, 3}};
    int e = new_polygon_entity(loops, 2, nullptr, 0, 0, 0, 1);
    ASSERT_GT(e, 0);
    EXPECT_EQ(gfxIdentifyEntityMloc(display, 120, 180, 0, -1, nullptr, 4, 0), e);
    EXPECT_EQ(gfxIdentifyEntityMloc(display, 150, 150, 0, -1, nullptr, 4, 0), 0);
    // A fill whose fill bit is cleared shows the outline only.
    PatternFill f{};
    f.kind = 1;
    f.flags = 0x20;
    int outline = new_polygon_entity(loops, 1, &f, 0, 0, 0, 1);
    for (const auto& run : runs(outline)) EXPECT_EQ(run.size(), 5u);
}

TEST_F(DrawingTest, LineStylesWithoutANameAreLaidAsDashes) {
    const Point2 pts[2] = {{0, 0}, {10, 0}};
    KdFont k{};
    k.kind = 1;
    k.flags = 0x100;
    k.weight_word = 0x300;
    k.dash_count = 2;
    k.dashes[0] = 2;
    k.dashes[1] = 1;
    int e = new_line_entity(pts, -1, &k, 0, 0, 0, 1, 0, 1);
    auto r = runs(e);
    // 0-2, 3-5, 6-8, 9-10.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_NEAR(r[1][0].x, 3, 1e-9);
    EXPECT_NEAR(r[1][1].x, 5, 1e-9);
    EXPECT_NEAR(r[3][1].x, 10, 1e-9);
    GfxElementAttributes a{};
    gfxGetElementAttributes(display, element(e), &a);
    EXPECT_EQ(a.weight, 3);
    // A named style the display knows is drawn by the display: one run.
    std::snprintf(k.name, sizeof k.name, "Kelda");
    k.kind |= 2;
    EXPECT_EQ(runs(new_line_entity(pts, -1, &k, 0, 0, 0, 1, 0, 1)).size(), 1u);
}

TEST_F(DrawingTest, TextExtentsEqualTheDrawnBounds) {
    struct {
        const char* text;
        TextParameters t;
    } cases[] = {
        {"Pump P-101", text_params(2.5f)},
        {"Two\nlines here", text_params(3.0f, 2 | 16)},
        {"Wide",
         [] {
             TextParameters t = text_params(4.0f, 4 | 32, 0);
             t.width = 5.0f;
             t.spacing = 1.0f;
             t.slant = 0.3f;
             t.line_spacing = 2.0f;
             return t;
         }()},
        {"gjpq|", text_params(1.0f)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int e = new_text_entity(c.text, 50, 60, 0, &c.t, nullptr, 0, 0, 0, 1, 0, 1);
        ASSERT_GT(e, 0);
        double box[4], w = 0, h = 0;
        ASSERT_TRUE(extent(display, element(e), box));
        ASSERT_TRUE(dbGetTextExtents(ctx, c.text, &c.t, &w, &h));
        EXPECT_NEAR(box[2] - box[0], w, 1e-9);
        EXPECT_NEAR(box[3] - box[1], h, 1e-9);
    }
    // Spacing and character width widen the measured text.
    TextParameters t = text_params(2.0f);
    double w1, w2, w3, h;
    dbGetTextExtents(ctx, "HHHH", &t, &w1, &h);
    t.spacing = 1.0f;
    dbGetTextExtents(ctx, "HHHH", &t, &w2, &h);
    EXPECT_NEAR(w2 - w1, 3.0, 1e-6);
    t.flags = 0;
    t.width = 3.2f;  // twice the width that follows a height of 2
    t.spacing = 0;
    dbGetTextExtents(ctx, "HHHH", &t, &w3, &h);
    EXPECT_NEAR(w3, 2 * w1, 1e-5);
    // Nothing to draw measures as nothing.
    EXPECT_EQ(dbGetTextExtents(ctx, "", &t, &w1, &h), 0);
    EXPECT_EQ(w1, 0);
}

TEST_F(DrawingTest, TextAlignmentAngleAndBox) {
    TextParameters t = text_params(2.0f, 2 | 16);  // centred both ways
    int e = new_text_entity("ABCD", 100, 100, 0, &t, nullptr, 0, 0, 0, 1, 0, 1);
    double box[4];
    ASSERT_TRUE(extent(display, element(e), box));
    EXPECT_NEAR((box[0] + box[2]) / 2, 100, 0.35);
    EXPECT_NEAR((box[1] + box[3]) / 2, 100, 0.35);
    // Turned a quarter, the text runs upwards.
    t.angle = static_cast<float>(M_PI / 2);
    t.alignment = 1 | 8;
    int up = new_text_entity("ABCD", 0, 0, 0, &t, nullptr, 0, 0, 0, 1, 0, 1);
    ASSERT_TRUE(extent(display, element(up), box));
    EXPECT_LT(box[2] - box[0], 2.5);
    EXPECT_GT(box[3] - box[1], 5.0);
    // A boxed text gets its frame and, with a fill colour, a filled area
    // behind the strokes.
    TextParameters b = text_params(2.0f, 9, kTextWidthFollowsHeight | kTextBoxed);
    PatternFill f{};
    f.kind = 1;
    f.flags = 0x160;
    f.colour = 5;
    const size_t letters = runs(new_text_entity("AB", 0, 0, 0, &t, nullptr, 0, 0, 0, 1, 0, 1)).size();
    int boxed = new_text_entity("AB", 0, 0, 0, &b, &f, 0, 0, 0, 1, 0, 1);
    auto r = runs(boxed);
    ASSERT_EQ(r.size(), letters + 2);  // fill, frame, the letters' polylines
    EXPECT_EQ(r[0].size(), 5u);        // the filled area replays as its closed outline
    EXPECT_EQ(r[1].size(), 5u);
    int plain_box = new_text_entity("AB", 0, 0, 0, &b, nullptr, 0, 0, 0, 1, 0, 1);
    EXPECT_EQ(runs(plain_box).size(), letters + 1);
}

TEST_F(DrawingTest, TextsInAPlaneAreCarriedLikeTheirPoints) {
    TextParameters t = text_params(2.0f);
    std::vector<GfxPoint> flat, iso;
    text_strokes("L", 10, 20, 0, t, flat);
    text_strokes("L", 10, 20, 1, t, iso);
    ASSERT_EQ(flat.size(), iso.size());
    ASSERT_FALSE(flat.empty());
    for (size_t i = 0; i < flat.size(); ++i) {
        Point2 want = transform_into_plane(1, {10, 20}, {flat[i].x, flat[i].y});
        EXPECT_NEAR(iso[i].x, want.x, 1e-12);
        EXPECT_NEAR(iso[i].y, want.y, 1e-12);
    }
    // The drawn text of a plane-1 entity is what text_strokes gives.
    int e = new_text_entity("L", 10, 20, 1, &t, nullptr, 0, 0, 0, 1, 0, 1);
    auto r = runs(e);
    ASSERT_EQ(r.size(), 1u);  // the two strokes of L join into one polyline
    ASSERT_EQ(r[0].size(), iso.size() / 2 + 1);
    EXPECT_NEAR(r[0][0].x, iso[0].x, 1e-12);
    EXPECT_NEAR(r[0].back().y, iso.back().y, 1e-12);
}

// A text laid out with its spacing, centred: the UTF-8 of a Latin-1
// letter takes one place, as the letter typed does.
TEST_F(DrawingTest, AUtf8LetterIsLaidOutAsTheLatin1LetterItStandsFor) {
    TextParameters t = text_params(2.0f);
    t.spacing = 0.5f;
    t.alignment = kTextAlignCentre | kTextAlignBottom;
    std::vector<GfxPoint> utf8, latin1;
    text_strokes("\xC3\x96l \xC3\xBC", 10, 20, 0, t, utf8);
    text_strokes("\xD6l \xFC", 10, 20, 0, t, latin1);
    ASSERT_EQ(utf8.size(), latin1.size());
    ASSERT_FALSE(utf8.empty());
    for (size_t i = 0; i < utf8.size(); ++i) {
        EXPECT_DOUBLE_EQ(utf8[i].x, latin1[i].x);
        EXPECT_DOUBLE_EQ(utf8[i].y, latin1[i].y);
    }
}

TEST_F(DrawingTest, DamagedRecordsFailTheRegeneration) {
    int e = new_line_entity(nullptr, -1, nullptr, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(e, 0);
    const Point2 one[1] = {{1, 1}};
    // A LINE of one point, an ARC without parameters, a TEXT without text
    // parameters.
    int line = new_entity(EntityType::LINE, 0, 0, 0);
    dbAddSrec(ctx, line, RecordType::COORDINATE_LIST, 0, 16, one);
    EXPECT_EQ(dbRegen(ctx, line), 0);
    int arc = new_entity(EntityType::ARC, 0, 0, 0);
    dbAddSrec(ctx, arc, RecordType::COORDINATE_LIST, 0, 16, one);
    dbAddSrec(ctx, arc, RecordType::ARC_PARAMETERS, 0, 8, one);  // too short
    EXPECT_EQ(dbRegen(ctx, arc), 0);
    int text = new_entity(EntityType::TEXT, 0, 0, 0);
    dbAddSrec(ctx, text, RecordType::COORDINATE_LIST, 0, 16, one);
    EXPECT_EQ(dbRegen(ctx, text), 0);
    // A text string without its terminator is read within its length.
    TextParameters t = text_params(2.0f);
    int unterminated = new_entity(EntityType::TEXT, 0, 0, 0);
    dbAddSrec(ctx, unterminated, RecordType::COORDINATE_LIST, 0, 16, one);
    dbAddSrec(ctx, unterminated, RecordType::TEXT_STRING, 0, 3, "ABC");
    dbAddSrec(ctx, unterminated, RecordType::TEXT_PARAMETERS, 0, sizeof t, &t);
    EXPECT_EQ(dbRegen(ctx, unterminated), 1);
}

}  // namespace
