// drawlab, drawarr and selarr through the command loop: label leaders,
// landings, text anchors and circles, loose arrowheads at points, along
// polylines and on picked segments and arcs, and the arrowhead defaults.
#include <gtest/gtest.h>

#include "tests/dimensions/dim_fixture.h"

#include <cmath>

#include "cmdproc/msg_ids.h"
#include "objects/labels.h"

namespace {

std::string kelda_text(int n) {
    std::string s;
    msg_text("kelda_msg", n, s);
    return s;
}

class Labels : public DimensionTest {
protected:
    static double char_w() { return 0.8 * default_text_font()->height; }
    static TextParameters text_params(int e) {
        TextParameters t{};
        EXPECT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::TEXT_PARAMETERS, 0, 1), &t));
        return t;
    }
    static double text_width(int e) {
        TextParameters t = text_params(e);
        t.angle = 0;
        double w = 0, h = 0;
        dbGetTextExtents(drawing_context, string_of(e).c_str(), &t, &w, &h);
        return w;
    }
};

TEST_F(Labels, ALandingRunsTwoCharactersOnAndTheTextStartsHalfACharacterLater) {
    run("Draw Label String P-101 : X 0 Y 0 X 10 Y 10 \n");
    const auto strings = of_type(EntityType::STRING);
    const auto texts = of_type(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u) << console_text();
    ASSERT_EQ(of_type(EntityType::POLYGON).size(), 1u);  // the default closed filled arrowhead
    ASSERT_EQ(strings.size(), 1u);
    const auto leader = points(strings[0]);
    ASSERT_EQ(leader.size(), 3u);
    const double W = char_w(), H = default_text_font()->height;
    EXPECT_NEAR(leader[2].x, 10 + 2 * W, 1e-9);
    EXPECT_NEAR(leader[2].y, 10, 1e-9);
    const Point2 at = points(texts[0])[0];
    EXPECT_NEAR(at.x, 10 + 2 * W + 0.5 * W, 1e-9);
    // Vertically centred on the landing: the box middle lies on y = 10.
    TextParameters t = text_params(texts[0]);
    double w = 0, h = 0;
    dbGetTextExtents(drawing_context, "P-101", &t, &w, &h);
    EXPECT_NEAR(at.y + (-0.33 * H + 0.33 * H + h) / 2, 10, 1e-9);
    // One group of kind 100: arrowhead, leader and text.
    EXPECT_NE(dbFirstIndex(drawing_context, texts[0], RecordType::EQUAL_LIST, kLinkUserGroup), 0);
    ASSERT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_EQ(entity_count(), 0);
}

TEST_F(Labels, TheTextIsAnchoredByTheLastSegmentsDirection) {
    // Straight down in mode 1: centred below the end (anchor centre, top).
    run("Draw Label String DOWN Leader 1 : X 50 Y 100 X 50 Y 50 \n");
    auto texts = of_type(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u) << console_text();
    const double H = default_text_font()->height, W = char_w();
    double w = text_width(texts[0]), h = 0;
    TextParameters t = text_params(texts[0]);
    dbGetTextExtents(drawing_context, "DOWN", &t, &w, &h);
    Point2 at = points(texts[0])[0];
    EXPECT_NEAR(at.x + (-0.5 * W + 0.5 * W + w) / 2, 50, 1e-9);
    EXPECT_NEAR(at.y + 0.33 * H + h, 50, 1e-9);
    // Mode 2 along a rising segment: the text turns with it.
    run("Draw Label String ALONG Leader 2 : X 200 Y 0 X 300 Y 100 \n");
    texts = of_type(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(text_params(texts[1]).angle, M_PI / 4, 1e-6);
    // A circle of diameter 10 continues the last segment; the text is centred in it.
    run("Draw Label String 7 Circle 10 Leader 1 : X 400 Y 0 X 400 Y 20 \n");
    const auto arcs = of_type(EntityType::ARC);
    ASSERT_EQ(arcs.size(), 1u) << console_text();
    ArcParameters a{};
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, arcs[0], RecordType::ARC_PARAMETERS, 0, 1), &a));
    EXPECT_DOUBLE_EQ(a.radius, 5);
    const Point2 c = points(arcs[0])[0];
    EXPECT_NEAR(c.x, 400, 1e-9);
    EXPECT_NEAR(c.y, 25, 1e-9);
    texts = of_type(EntityType::TEXT);
    t = text_params(texts[2]);
    dbGetTextExtents(drawing_context, "7", &t, &w, &h);
    at = points(texts[2])[0];
    EXPECT_NEAR(at.x + w / 2, 400, 1e-9);
    EXPECT_NEAR(at.y + h / 2, 25, 1e-9);
    // Without strings nothing is made.
    const int before = entity_count();
    run("Draw Label Leader 1 : X 0 Y 0 X 10 Y 0 \n");
    EXPECT_NE(console_text().find("\nA string must be entered.\n"), std::string::npos) << console_text();
    EXPECT_EQ(entity_count(), before);
}

TEST_F(Labels, DefaultStylesFollowTheViewportsArrowheads) {
    struct Row {
        int kind;        // option 24 of selarr
        int label_type;  // what drawlab makes
        size_t label_points;
        int arrow_type;  // what drawarr makes
        size_t arrow_points;
    } rows[] = {
        {3, EntityType::POLYGON, 3, EntityType::STRING, 4},  // dash: filled label, closed loose arrowhead
        {2, EntityType::STRING, 3, EntityType::STRING, 3},   // open
        {0, EntityType::STRING, 4, EntityType::STRING, 4},   // closed
        {4, EntityType::POLYGON, 0, EntityType::STRING, 4},  // dot: a circle on labels
    };
    for (const Row& r : rows) {
        run("Select Arrow Arrow " + std::to_string(r.kind) + " Height 6 Width 2 : \n");
        EXPECT_FLOAT_EQ(params_of(kFirstViewportEntity).ratio, 3.0f);
        int last = 0;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) last = e;
        run("Draw Label String A Ungrouped : X 0 Y 0 X 50 Y 0 \n");
        const int label_arrow = dbNextEntity(drawing_context, last);
        ASSERT_NE(label_arrow, 0) << r.kind << console_text();
        EXPECT_EQ(dbEntityType(drawing_context, label_arrow), r.label_type) << r.kind;
        if (r.label_points) {
            EXPECT_EQ(points(label_arrow).size(), r.label_points) << r.kind;
        }
        for (int e = label_arrow; e; e = dbNextEntity(drawing_context, e)) last = e;
        run("Draw Arrow : X 100 Y 0 X 150 Y 0 \n");
        const int arrow = dbNextEntity(drawing_context, last);
        ASSERT_NE(arrow, 0) << r.kind << console_text();
        EXPECT_EQ(dbEntityType(drawing_context, arrow), r.arrow_type) << r.kind;
        EXPECT_EQ(points(arrow).size(), r.arrow_points) << r.kind;
        // The arrowhead is 6 long and 2 wide, its tip at the first point.
        const auto pts = points(arrow);
        EXPECT_NEAR(pts[1].x, 100, 1e-9);
        EXPECT_NEAR(pts[0].x, 106, 1e-9);
        EXPECT_NEAR(std::fabs(pts[0].y - pts[2].y), 2, 1e-9);
    }
    // A dot label arrowhead of height 4 is a circle of radius 2 about the tip.
    run("Draw Label String D Style 3 Height 4 Width 2 Ungrouped : X 500 Y 500 X 550 Y 500 \n");
    const auto polygons = of_type(EntityType::POLYGON);
    const auto dot = points(polygons.back());
    ASSERT_GT(dot.size(), 8u);
    for (const Point2& p : dot) EXPECT_NEAR(std::hypot(p.x - 500, p.y - 500), 2, 1e-9);
}

TEST_F(Labels, ArrowheadsOnPickedSegmentsAndArcs) {
    const Point2 line_pts[2] = {{0, 0}, {100, 0}};
    const int line = new_line_entity(line_pts, -1, nullptr, -1, -200, 0, 1, -1, 1);
    const int arc = new_arc_entity(50, 300, 0, 0, M_PI / 2, 0, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(line, 0);
    ASSERT_NE(arc, 0);
    // Near the line's second point: the tip there, pointing away from the first.
    // The pick asks for the entity to put the arrowheads on.
    static std::string prompts;
    prompts.clear();
    ConsoleSinks sinks{};
    sinks.console_append = [](const char* t) { console_text() += t; };
    sinks.prompt_label_show = [](const char* t) { prompts += std::string(t) + "\n"; };
    console_set_sinks(sinks);
    run("Draw Arrow Style 0 Height 10 Ratio 2 Nearer : X 95 Y 0 \n");
    EXPECT_NE(prompts.find(kelda_text(msg::kelda::pick_entity_for_arrowheads)), std::string::npos) << prompts;
    EXPECT_EQ(prompts.find(kelda_text(msg::kelda::pick_entity_to_remove_gap_from)), std::string::npos) << prompts;
    auto strings = of_type(EntityType::STRING);
    ASSERT_EQ(strings.size(), 1u) << console_text();
    auto pts = points(strings[0]);
    EXPECT_NEAR(pts[1].x, 100, 1e-9);
    EXPECT_NEAR(pts[0].x, 90, 1e-9);
    EXPECT_NE(dbFirstIndex(drawing_context, line, RecordType::CHILD_LIST, kLinkUserGroup), 0);
    // Near the arc's end angle: at (300, 50) along the tangent (body to the right).
    run("Draw Arrow Style 0 Height 10 Ratio 2 Segment Loose : X 301 Y 49 \n");
    strings = of_type(EntityType::STRING);
    ASSERT_EQ(strings.size(), 2u) << console_text();
    pts = points(strings[1]);
    EXPECT_NEAR(pts[1].x, 300, 1e-9);
    EXPECT_NEAR(pts[1].y, 50, 1e-9);
    EXPECT_NEAR(pts[0].x, 310, 1e-9);
    EXPECT_EQ(dbFirstIndex(drawing_context, arc, RecordType::CHILD_LIST, kLinkUserGroup), 0);
    // Every segment's end of a picked string.
    const Point2 zig[4] = {{0, 200}, {50, 250}, {100, 200}, {150, 250}};
    const int s = new_line_entity(zig, 3, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(s, 0);
    const int before = static_cast<int>(of_type(EntityType::POLYGON).size());
    run("Draw Arrow Style 2 Segment Every : X 25 Y 225 \n");
    EXPECT_EQ(static_cast<int>(of_type(EntityType::POLYGON).size()), before + 3) << console_text();
    // Along a polyline: the polyline is made too and grouped with its arrowhead.
    run("Draw Arrow Along : X 0 Y 400 X 50 Y 400 X 50 Y 450 \n");
    strings = of_type(EntityType::STRING);
    EXPECT_EQ(points(strings.back()).size(), 3u);
    EXPECT_NE(dbFirstIndex(drawing_context, strings.back(), RecordType::EQUAL_LIST, kLinkUserGroup), 0);
    ASSERT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_EQ(of_type(EntityType::STRING).size(), strings.size() - 1);  // the polyline went, its arrowhead too
    EXPECT_EQ(static_cast<int>(of_type(EntityType::POLYGON).size()), before + 3);
}

}  // namespace

namespace {

// A pass that ends before it has all its points leaves nothing behind: no
// part, preview or half-made dimension or label.
TEST_F(Labels, ShortOrAbortedPicksLeaveTheDrawingAsItWas) {
    const char* lines[] = {
        "Draw LinearDim Horizontal : X 0 Y 0 X 100 Y 0 \n",
        "Draw AngularDim : X 0 Y 0 X 50 Y 0 X 0 Y 50 \n",
        "Draw LinearDim Position 2 : X 0 Y 0 X 100 Y 0 \n",
        "Draw RadialDim : \n",
        "Draw Label String A : X 0 Y 0 \n",
        "Draw Arrow : X 0 Y 0 \n",
        "Draw Arrow Nearer : \n",
        "Draw Label String A Style 1 Height 0 : X 0 Y 0 X 10 Y 0 \n",
        "Draw Arrow Style 1 Ratio 0 : X 0 Y 0 X 10 Y 0 \n",
    };
    for (const char* line : lines) {
        run(line);
        EXPECT_EQ(entity_count(), 0) << line << console_text();
    }
}

}  // namespace
