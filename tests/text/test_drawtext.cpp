// drawtext in each of its modes, drawtnod and the routines they share:
// counters, fitting to a box and between two points, texts on text nodes
// and labels of terminals and netlines.
#include <gtest/gtest.h>

#include "tests/text/text_fixture.h"

#include <cmath>
#include <cstdlib>

#include "edit/edit.h"

namespace {

class DrawText : public TextCommandTest {};

TEST(StepTextCounter, Table) {
    struct Row {
        const char* s;
        int n;
        const char* want;  // null: no string
    } rows[] = {
        {"V009", 1, "V010"},
        {"P9", 1, "P10"},
        {"X01", -5, "X00"},
        {"A", -1, "Z"},
        {"K0", -1, "K0"},
        {"a", 1, "b"},
        {"z", 1, "a"},
        {"a", -1, "z"},
        {"Z", 28, "B"},
        {"P1", 0, "P1"},
        {"T-", 1, "T-"},
        {"099", 1, "100"},
        {"007", -3, "004"},
        {"12", -20, "0"},
        {"", 1, nullptr},
        {nullptr, 1, nullptr},
        {"N99999999999999999999", 1, "N100000000000000000000"},  // beyond every machine integer
        {"N100000000000000000000", -1, "N99999999999999999999"},
    };
    for (const Row& r : rows) {
        char* got = step_text_counter(r.s, r.n);
        if (!r.want) {
            EXPECT_EQ(got, nullptr) << (r.s ? r.s : "(null)");
        } else {
            ASSERT_NE(got, nullptr) << r.s;
            EXPECT_STREQ(got, r.want) << r.s << " " << r.n;
        }
    }
    gfxClearSys(1);
}

TEST_F(DrawText, StringsAreUsedInTurnAndSteppedEachRound) {
    run("Draw Text String P1,Q1 Step 0 : X 10 Y 10 X 20 Y 10 X 30 Y 10 X 40 Y 10 X 50 Y 10 \n");
    EXPECT_EQ(texts(), (std::vector<std::string>{"P1", "Q1", "P2", "Q2", "P3"}));
    run("Draw Text String A Step 1 : X 10 Y 50 X 20 Y 50 \n");
    const auto all = texts();
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[5], "A");
    EXPECT_EQ(all[6], "Z");  // a step of -1 wraps round the alphabet
    // Without strings nothing is made.
    run("Draw Text : X 10 Y 90 \n");
    EXPECT_NE(console_text().find("A string must be entered."), std::string::npos) << console_text();
    EXPECT_EQ(texts().size(), 7u);
}

TEST_F(DrawText, TextsTakeTheTypedParametersAndAreUndoneAsOneStep) {
    run("Draw Text Layer 7 String ABC Text Height 4 Angle -90 Horizontal 1 : X 100 Y 200 \n");
    const auto ids = of_type(EntityType::TEXT);
    ASSERT_EQ(ids.size(), 1u);
    const TextParameters t = params_of(ids[0]);
    EXPECT_FLOAT_EQ(t.height, 4.0f);
    EXPECT_NEAR(t.angle, 4.712389, 1e-6);
    EXPECT_EQ(t.alignment & kTextAlignHorizontal, 2);
    EXPECT_EQ(dbEntityLayer(drawing_context, ids[0]), 7);
    EXPECT_NEAR(at(ids[0]).x, 100, 1e-9);
    EXPECT_NEAR(at(ids[0]).y, 200, 1e-9);
    // Typed text is expanded: an environment reference is replaced.
    setenv("QUARN_TEXT_TEST", "expanded", 1);
    run("Draw Text String $QUARN_TEXT_TEST : X 100 Y 100 \n");
    EXPECT_EQ(texts().back(), "expanded");
    ASSERT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_TRUE(texts().empty());
}

TEST_F(DrawText, ATextFittedToABoxHasTheBoxsExtents) {
    struct Row {
        const char* line;
        double dx, dy;
        Point2 position;
    } rows[] = {
        {"Draw Text String HELLO Fit : X 100 Y 100 X 300 Y 150 \n", 200, 50, {100, 100}},
        // The height is that of the letters with the descender of g: the
        // middle lies 3/8 of the box below its top.
        {"Draw Text String Wg Fit Text Horizontal 1 Vertical 1 : X 100 Y 300 X 160 Y 400 \n", 60, 100, {130, 362.5}},
        // The picked corners come sorted, whichever is picked first.
        {"Draw Text String HELLO Fit : X 300 Y 600 X 100 Y 500 \n", 200, 100, {100, 500}},
    };
    for (const Row& r : rows) {
        run(r.line);
        const int e = of_type(EntityType::TEXT).back();
        const TextParameters t = params_of(e);
        EXPECT_EQ(t.flags & kTextFlagWidthFromHeight, 0) << r.line;
        EXPECT_EQ(std::signbit(t.width), r.dx < 0) << r.line;
        EXPECT_EQ(std::signbit(t.height), r.dy < 0) << r.line;
        double w = 0, h = 0;
        ASSERT_TRUE(dbGetTextExtents(drawing_context, string_of(e).c_str(), &t, &w, &h)) << r.line;
        EXPECT_NEAR(w, std::fabs(r.dx), 1e-3) << r.line;
        EXPECT_NEAR(h, std::fabs(r.dy), 1e-3) << r.line;
        EXPECT_NEAR(at(e).x, r.position.x, 1e-4) << r.line;
        EXPECT_NEAR(at(e).y, r.position.y, 1e-4) << r.line;
        // What is drawn is as wide and high as the box, mirrored or not.
        double box[4];
        ASSERT_TRUE(gfxGetElementExtents(display, entity_element(drawing_context, e), box));
        EXPECT_NEAR(box[2] - box[0], std::fabs(r.dx), 1e-3) << r.line;
        EXPECT_NEAR(box[3] - box[1], std::fabs(r.dy), 1e-3) << r.line;
    }
    // Corners given from upper right to lower left: the signs carry over and
    // the text is drawn turned over, filling the same box.
    TextParameters t = *default_text_font();
    Point2 pos{};
    ASSERT_TRUE(fit_text_to_box("HELLO", {300, 300}, {100, 200}, &t, &pos));
    EXPECT_LT(t.width, 0);
    EXPECT_LT(t.height, 0);
    EXPECT_NEAR(pos.x, 300, 1e-9);
    EXPECT_NEAR(pos.y, 300, 1e-4);
    const int turned = new_text_entity("HELLO", pos.x, pos.y, 0, &t, nullptr, -1, -200, 0, 1, -1, 1);
    double box[4];
    ASSERT_TRUE(gfxGetElementExtents(display, entity_element(drawing_context, turned), box));
    EXPECT_NEAR(box[0], 100, 1e-3);
    EXPECT_NEAR(box[1], 200, 1e-3);
    EXPECT_NEAR(box[2], 300, 1e-3);
    EXPECT_NEAR(box[3], 300, 1e-3);
    EXPECT_EQ(fit_text_to_box("   ", {0, 0}, {10, 10}, &t, &pos), 0);  // nothing to measure
    dbDeleteEntity(drawing_context, turned);
    // A box without height makes nothing.
    run("Draw Text String HELLO Fit : X 100 Y 700 X 300 Y 700 \n");
    EXPECT_EQ(of_type(EntityType::TEXT).size(), 3u);
}

TEST_F(DrawText, ATextBetweenTwoPointsReadsLeftToRight) {
    struct Row {
        const char* line;
        double angle;
        Point2 position;
        double length;
    } rows[] = {
        {"Draw Text String SPAN Between : X 100 Y 100 X 200 Y 200 \n", M_PI / 4, {100, 100}, std::hypot(100, 100)},
        // Right to left: the points are swapped.
        {"Draw Text String SPAN Between : X 300 Y 100 X 100 Y 100 \n", 0, {100, 100}, 200},
        // Centred: the insertion point is half way.
        {"Draw Text String SPAN Between Text Horizontal 1 : X 100 Y 300 X 200 Y 300 \n", 0, {150, 300}, 100},
        {"Draw Text String SPAN Between : X 100 Y 500 X 200 Y 400 \n",
         2 * M_PI - M_PI / 4,
         {100, 500},
         std::hypot(100, 100)},
    };
    for (const Row& r : rows) {
        run(r.line);
        const int e = of_type(EntityType::TEXT).back();
        const TextParameters t = params_of(e);
        EXPECT_NEAR(t.angle, r.angle, 1e-6) << r.line;
        EXPECT_NEAR(at(e).x, r.position.x, 1e-4) << r.line;
        EXPECT_NEAR(at(e).y, r.position.y, 1e-4) << r.line;
        double w = 0, h = 0;
        ASSERT_TRUE(dbGetTextExtents(drawing_context, "SPAN", &t, &w, &h));
        EXPECT_NEAR(w, r.length, 1e-3) << r.line;
    }
    // One point is too few: nothing is made.
    const size_t before = of_type(EntityType::TEXT).size();
    run("Draw Text String SPAN Between : X 100 Y 100 \n");
    EXPECT_EQ(of_type(EntityType::TEXT).size(), before);
}

TEST_F(DrawText, AlongACurveTheTextFollowsTheNearestSegment) {
    const Point2 pts[3] = {{100, 100}, {200, 100}, {200, 0}};
    const int curve = new_line_entity(pts, 2, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_GT(curve, 0);
    // On the downward segment the text reads upwards.
    run("Draw Text String UP Along : X 201 Y 50 X 205 Y 40 \n");
    ASSERT_EQ(of_type(EntityType::TEXT).size(), 1u);
    int e = of_type(EntityType::TEXT).back();
    EXPECT_NEAR(params_of(e).angle, M_PI / 2, 1e-6);
    EXPECT_NEAR(at(e).x, 205, 1e-9);
    // With a distance the point moves onto a line that far from the segment.
    run("Draw Text String OFF Along Distance 5 : X 150 Y 101 X 140 Y 130 \n");
    ASSERT_EQ(of_type(EntityType::TEXT).size(), 2u);
    e = of_type(EntityType::TEXT).back();
    EXPECT_NEAR(params_of(e).angle, 0, 1e-6);
    EXPECT_NEAR(at(e).x, 140, 1e-9);
    EXPECT_NEAR(at(e).y, 105, 1e-9);
    // No curve where the pick is: nothing is made.
    const size_t before = of_type(EntityType::TEXT).size();
    run("Draw Text String NO Along : X 600 Y 600 X 610 Y 600 \n");
    EXPECT_EQ(of_type(EntityType::TEXT).size(), before);
}

// Terminals and netlines through the database, drawn as simple elements so
// that they can be picked: the labels do not depend on how they are drawn.
int draw_simple(DrawingContext* d, int e, EntityHeader* h, int) {
    std::vector<Point2> pts = CommandTest::points(e);
    if (pts.empty()) return 0;
    GfxElementData data;
    std::vector<GfxPoint> g;
    for (const Point2& p : pts) g.push_back({p.x, p.y});
    if (g.size() == 1) data.add_marker(g[0].x, g[0].y, 1);
    else data.add_polyline(g.data(), static_cast<int>(g.size()));
    auto display = d->display;
    GfxElement el = gfxCreateElement(display, e, h->viewport, std::move(data));
    h->element = el;
    gfxSetElementAttributes(display, el, 1, h->layer, 0, h->depth + 128, 1, 0, 1, h->type, 0);
    return 1;
}

TEST_F(DrawText, LabelsOfTerminalsAndNetlinesAreLinkedAsTheirText) {
    dbSetRegenerator(EntityType::TERMINAL, draw_simple);
    dbSetRegenerator(EntityType::NETLINE, draw_simple);
    const int terminal = new_point_entity(EntityType::TERMINAL, {100, 100}, 0, -1, -200, -1, 1);
    const int net = new_entity(EntityType::NETLINE, -1, -1, -200);
    const Point2 line[2] = {{300, 300}, {300, 400}};
    ASSERT_TRUE(dbAddSrec(drawing_context, net, RecordType::COORDINATE_LIST, 0, sizeof line, line));
    ASSERT_TRUE(dbRegen(drawing_context, net));

    run("Draw Text String T1 Label : X 100 Y 101 X 110 Y 110 \n");
    int e = of_type(EntityType::TEXT).back();
    EXPECT_EQ(string_of(e), "T1");
    EXPECT_EQ(dbFirstIndex(drawing_context, terminal, 13, kLinkLabelText), e);
    EXPECT_EQ(dbFirstIndex(drawing_context, e, 15, kLinkLabelText), terminal);
    EXPECT_NEAR(at(e).x, 110, 1e-9);

    // A netline that is also the curve: its pick point gives the segment.
    run("Draw Text String N1 Label Along Distance 4 : X 301 Y 350 X 290 Y 360 \n");
    e = of_type(EntityType::TEXT).back();
    EXPECT_EQ(dbFirstIndex(drawing_context, net, 13, kLinkLabelText), e);
    EXPECT_NEAR(params_of(e).angle, M_PI / 2, 1e-6);
    EXPECT_NEAR(at(e).x, 296, 1e-9);  // 4 to the left of the upward segment
    EXPECT_NEAR(at(e).y, 360, 1e-9);
    EXPECT_FALSE(is_highlighted(net));

    // Undo takes the label away and the link with it.
    ASSERT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_EQ(dbFirstIndex(drawing_context, net, 13, kLinkLabelText), 0);
    // Nothing picked: nothing made.
    const size_t before = of_type(EntityType::TEXT).size();
    run("Draw Text String X Label : X 700 Y 700 X 710 Y 710 \n");
    EXPECT_EQ(of_type(EntityType::TEXT).size(), before);
}

TEST_F(DrawText, TextNodesGetTheirTextsOnce) {
    const int symbol = new_entity(EntityType::SYMBOL, -1, -1, -200);
    ASSERT_GT(symbol, 0);
    run("Draw TextNode Layer 3 Text Height 5 Box Colour 4 : X 100 Y 100 X 200 Y 100 \n");
    const auto nodes = of_type(EntityType::TNODE);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_FLOAT_EQ(params_of(nodes[0]).height, 5.0f);
    EXPECT_TRUE(dbGetSrec(drawing_context, nodes[0], RecordType::FONT_DATA, kFontDataPatternFill, 1));
    EXPECT_EQ(dbEntityLayer(drawing_context, nodes[0]), 3);

    run("Draw Text String N1 Step 0 Nodes : X 100 Y 101 X 200 Y 101 \n");
    const auto made = of_type(EntityType::TEXT);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(string_of(made[0]), "N1");
    EXPECT_EQ(string_of(made[1]), "N2");
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(dbFirstIndex(drawing_context, nodes[i], 13, kLinkLabelText), made[i]);
        EXPECT_FLOAT_EQ(params_of(made[i]).height, 5.0f);  // the node's parameters
        EXPECT_EQ(dbEntityLayer(drawing_context, made[i]), 3);
        EXPECT_NEAR(at(made[i]).x, at(nodes[i]).x, 1e-9);
        EXPECT_TRUE(dbGetSrec(drawing_context, made[i], RecordType::FONT_DATA, kFontDataPatternFill, 1));
    }
    // A node that has its text already is passed over and named.
    run("Draw Text String AGAIN Nodes : X 100 Y 101 \n");
    EXPECT_EQ(of_type(EntityType::TEXT).size(), 2u);
    EXPECT_NE(console_text().find("Tnode (" + std::to_string(nodes[0]) + ") already has associated text."),
              std::string::npos)
        << console_text();
}

TEST_F(DrawText, TextNodesBecomeMembersOfTheirParents) {
    dbSetRegenerator(EntityType::TERMINAL, draw_simple);
    const int terminal = new_point_entity(EntityType::TERMINAL, {100, 100}, 0, -1, -200, -1, 1);
    const Point2 outline[2] = {{400, 400}, {500, 400}};
    const int symbol = new_entity(EntityType::SYMBOL, -1, -1, -200);
    ASSERT_TRUE(dbAddSrec(drawing_context, symbol, RecordType::COORDINATE_LIST, 0, sizeof outline, outline));
    dbSetRegenerator(EntityType::SYMBOL, draw_simple);
    ASSERT_TRUE(dbRegen(drawing_context, symbol));
    run("Draw TextNode Members Font 3 Weight 2 : X 100 Y 101 X 450 Y 401 : X 120 Y 130 \n");
    const auto nodes = of_type(EntityType::TNODE);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(dbFirstIndex(drawing_context, terminal, 13, kLinkTextNode), nodes[0]);
    EXPECT_EQ(dbFirstIndex(drawing_context, symbol, 13, kLinkSymbolParts), nodes[0]);
    FontData pen;
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, nodes[0], RecordType::FONT_DATA, kFontDataPen, 1), &pen));
    EXPECT_EQ(pen.font(), 3);
    EXPECT_EQ(pen.weight(), 2);
    EXPECT_FALSE(is_highlighted(terminal));
    EXPECT_FALSE(is_highlighted(symbol));
}

// Exploding a text makes what is drawn: one polyline per chain of strokes,
// the box once although it is both filled and framed; a text node, drawn as
// a marker, has no polyline and stays.
class ExplodeText : public TextCommandTest {
protected:
    void register_commands() override {
        TextCommandTest::register_commands();
        edit_register_commands();
    }
};

TEST_F(ExplodeText, PiecesFollowTheStrokesAndTheBox) {
    run("Draw Text String L Text Height 30 Box Colour 5 : X 100 Y 100 \n");
    run("Draw TextNode : X 400 Y 400 \n");
    ASSERT_EQ(of_type(EntityType::TEXT).size(), 1u);
    run("Explode Text : X 101 Y 110 X 400 Y 401 \n");
    EXPECT_TRUE(of_type(EntityType::TEXT).empty());
    EXPECT_EQ(of_type(EntityType::TNODE).size(), 1u);
    const auto strings = of_type(EntityType::STRING);
    ASSERT_EQ(strings.size(), 2u);  // the box, and the L in one piece
    EXPECT_EQ(points(strings[0]).size(), 5u);
    EXPECT_EQ(points(strings[1]).size(), 3u);
    EXPECT_TRUE(of_type(EntityType::LINE).empty());
    EXPECT_NEAR(points(strings[1])[1].x, 100, 1e-9);  // the corner of the L on its insertion point
    EXPECT_NEAR(points(strings[1])[1].y, 100, 1e-9);
}

}  // namespace
