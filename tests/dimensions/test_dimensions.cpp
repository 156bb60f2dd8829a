// The dimension commands through the command loop: linear, angular, radial
// and diameter dimensions, continued dimensions, the geometry they are
// drawn with, and explosion into plain entities that look the same.
#include <gtest/gtest.h>

#include "tests/dimensions/dim_fixture.h"

#include <algorithm>
#include <cmath>

#include "objects/dimensions.h"
#include "platform/lumsys/lumsys.h"

namespace {

// Types dimension commands into the loop, then checks the outcome at three levels: the records
// stored, the block of text, lines and arrows built from those records, and the extents of the
// display elements. block_of() links the first two, and extents() gives a common measure for a
// dimension and the plain entities it explodes into. Tests that loop over rows share one drawing,
// so most of them delete what a row made before the next row counts or picks entities. The last
// test skips the command loop and hands damaged structures straight to the builder.
class Dimensions : public DimensionTest {
protected:
    // Reading the records and building the block are checked separately, so a failure shows which
    // step went wrong. If the build fails, the caller gets whatever is in the block that started
    // out empty.
    static DimensionBlock block_of(int e) {
        DimensionRecords r;
        EXPECT_TRUE(read_dimension_records(drawing_context, e, &r));
        DimensionBlock b{};
        EXPECT_EQ(build_dimension_block(drawing_context, r, &b), 1);
        return b;
    }
    // The extents of the display elements of the entities.
    std::vector<double> extents(const std::vector<int>& ids) {
        // The box starts inside out, so the first element with extents replaces all four bounds.
        // Entities without extents are skipped, and if none has any the box stays inverted.
        std::vector<double> box = {1e300, 1e300, -1e300, -1e300};
        for (int e : ids) {
            double x[4];
            if (!gfxGetElementExtents(display, entity_element(drawing_context, e), x)) continue;
            box[0] = std::min(box[0], x[0]), box[1] = std::min(box[1], x[1]);
            box[2] = std::max(box[2], x[2]), box[3] = std::max(box[3], x[3]);
        }
        return box;
    }
    std::vector<int> all_entities() {
        std::vector<int> out;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
            const int t = dbEntityType(drawing_context, e);
            // The drawing and viewport entities are left out, so tests can delete everything
            // returned here and still have a drawing to work in.
            if (t != EntityType::DRAWING && t != EntityType::VIEWPORT) out.push_back(e);
        }
        return out;
    }
};

// Only the measured direction counts. Points (0,0) and (0,50) lie 50 apart but have no horizontal
// distance, so Horizontal refuses them, while Vertical accepts the same pair. With no direction
// given, only coincident points are null.
TEST_F(Dimensions, NullLinearDimensionsAreRefusedForTheirDirection) {
    struct Row {
        const char* kind;
        const char* points;
        bool null;
    } rows[] = {
        {"Horizontal", "X 0 Y 0 X 0 Y 50 X 20 Y 20", true},
        {"Vertical", "X 0 Y 0 X 50 Y 0 X 20 Y 20", true},
        {"", "X 10 Y 10 X 10 Y 10 X 20 Y 20", true},
        {"Vertical", "X 0 Y 0 X 0 Y 50 X 20 Y 20", false},
    };
    for (const Row& r : rows) {
        // Nothing is deleted between rows, so each row is judged by the change in the count:
        // unchanged when refused, one more when accepted.
        const size_t before = of_type(EntityType::DIMENSION).size();
        run(std::string("Draw LinearDim ") + r.kind + " : " + r.points + " \n");
        EXPECT_EQ(console_text().find("\nNull value dimension ignored.\n") != std::string::npos, r.null)
            << r.kind << " " << r.points << console_text();
        EXPECT_EQ(of_type(EntityType::DIMENSION).size(), before + (r.null ? 0 : 1)) << r.points;
    }
}

TEST_F(Dimensions, AHorizontalDimensionIsCentredBetweenItsExtensionLines) {
    run("Draw LinearDim Horizontal Precision 2 : X 0 Y 0 X 100 Y 0 X 40 Y 20 \n");
    const auto dims = of_type(EntityType::DIMENSION);
    ASSERT_EQ(dims.size(), 1u) << console_text();
    const DimensionBlock b = block_of(dims[0]);
    EXPECT_STREQ(b.text.c_str(), "100.00");
    // Extension lines from the gap (2) to the extension (4) past the line.
    EXPECT_NEAR(b.extension1[0].y, 2, 1e-9);
    EXPECT_NEAR(b.extension1[1].y, 24, 1e-9);
    EXPECT_NEAR(b.extension2[0].x, 100, 1e-9);
    // The third pick at X 40 sets the height of the dimension line but does not pull the text
    // sideways: it stands at (0 + 100) / 2 = 50.
    EXPECT_NEAR(b.text_position.x, 50, 1e-9);
    EXPECT_NEAR(b.text_position.y, 20, 1e-9);  // on the broken line
    // Text on the line splits it in two. The first piece must end left of x = 50 and the second
    // must start right of it, which leaves room for the text.
    EXPECT_EQ(b.flags, kDimBlockStraight | kDimBlockTwoPieces);
    EXPECT_LT(b.line[0][1].x, 50);
    EXPECT_GT(b.line[1][0].x, 50);
    EXPECT_NEAR(b.arrow1.tip.x, 0, 1e-9);
    EXPECT_NEAR(b.arrow2.tip.x, 100, 1e-9);
    // The drawn text is centred on x = 50 as well.
    TextParameters t = dimension_text_parameters(*default_text_font(), b);
    std::vector<GfxPoint> strokes;
    text_strokes(b.text.c_str(), b.text_position.x, b.text_position.y, 0, t, strokes);
    ASSERT_FALSE(strokes.empty());
    double x0 = 1e9, x1 = -1e9;
    for (const GfxPoint& p : strokes) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    EXPECT_NEAR((x0 + x1) / 2, 50, 0.05);
    // The fixture opens one undo step per command, so a single undo must remove the whole
    // dimension.
    ASSERT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_TRUE(of_type(EntityType::DIMENSION).empty());
}

// Some values need working out. Scale 2 doubles the distance from (0,0) to (30,40), 50, to 100.00,
// and Units 1 shows a length of 100 as 10.00. Leadzero 0 turns 0.500 into .500, and that text is
// far wider than the 0.5 it measures, so it is the one row expected outside.
TEST_F(Dimensions, TheValueFollowsItsFormatAndTheTextMovesOutWhenItDoesNotFit) {
    struct Row {
        const char* options;
        const char* points;
        const char* text;
        bool inside;
    } rows[] = {
        {"Horizontal Precision 0", "X 0 Y 0 X 100 Y 0 X 50 Y 20", "100", true},
        {"Horizontal Precision 3 Leadzero 0", "X 0 Y 0 X 0.5 Y 0 X 0 Y 20", ".500", false},
        {"Vertical Prefix L= Suffix mm", "X 0 Y 0 X 0 Y 40 X 30 Y 0", "L=40.00mm", true},
        {"Scale 2", "X 0 Y 0 X 30 Y 40 X 0 Y 80", "100.00", true},
        {"Horizontal Units 1", "X 0 Y 0 X 100 Y 0 X 50 Y 20", "10.00", true},
        {"Horizontal Tolerance 0 Tolvalues 0.1", "X 0 Y 0 X 100 Y 0 X 50 Y 20", "100.00 +/-0.10", true},
        {"Horizontal Tolerance 2 Tolvalues 0.1,0.05", "X 0 Y 0 X 100 Y 0 X 50 Y 20", "100.00 +0.10 -0.05", true},
        {"Horizontal String ABC", "X 0 Y 0 X 100 Y 0 X 50 Y 20", "ABC", true},
    };
    for (const Row& r : rows) {
        run(std::string("Draw LinearDim ") + r.options + " : " + r.points + " \n");
        const auto dims = of_type(EntityType::DIMENSION);
        ASSERT_FALSE(dims.empty()) << r.options << console_text();
        const DimensionBlock b = block_of(dims.back());
        EXPECT_STREQ(b.text.c_str(), r.text) << r.options;
        EXPECT_EQ(b.text_inside != 0, r.inside) << r.options;
        // Removing the dimension keeps the drawing empty for the next row, and the check after the
        // refused tolerances relies on finding none left.
        dbDeleteEntity(drawing_context, dims.back());
    }
    // Tolerance 1 needs one value and gets none; Tolerance 2 needs two and gets one. Both commands
    // must stop before making an entity.
    run("Draw LinearDim Tolerance 1 : X 0 Y 0 X 100 Y 0 X 50 Y 20 \n");
    EXPECT_NE(console_text().find("\n A tolerance value must be entered.\n"), std::string::npos) << console_text();
    run("Draw LinearDim Tolerance 2 Tolvalues 1 : X 0 Y 0 X 100 Y 0 X 50 Y 20 \n");
    EXPECT_NE(console_text().find("\n 2 tolerance values must be entered.\n"), std::string::npos) << console_text();
    EXPECT_TRUE(of_type(EntityType::DIMENSION).empty());
}

TEST_F(Dimensions, AContinuedDimensionStartsAtTheNearerPointOfThePreviousOne) {
    run("Draw LinearDim Horizontal : X 0 Y 0 X 100 Y 0 X 50 Y 20 \n");
    ASSERT_EQ(of_type(EntityType::DIMENSION).size(), 1u);
    // The first pick both selects the earlier dimension and chooses its end: (100,10) is nearer to
    // x = 100 than to x = 0. The second pick is the new measured point, and the line height of 20
    // is carried over.
    run("Draw LinearDim Horizontal Continue : X 100 Y 10 X 160 Y 0 \n");
    auto dims = of_type(EntityType::DIMENSION);
    ASSERT_EQ(dims.size(), 2u) << console_text();
    DimensionStructure s = structure_of(dims[1]);
    EXPECT_EQ(s.count, 3);
    EXPECT_DOUBLE_EQ(s.points[0].x, 100);
    EXPECT_DOUBLE_EQ(s.points[1].x, 160);
    EXPECT_DOUBLE_EQ(s.points[2].y, 20);
    // A reference of another kind is refused and picked again.
    run("Draw LinearDim Vertical Continue : X 100 Y 10 \n");
    EXPECT_NE(console_text().find("\nMust align to the same dimension type.\n"), std::string::npos) << console_text();
    // Aligned: the line keeps its offset from the measured points.
    DimensionStructure ref{};
    ref.kind = DIM_ALIGNED;
    ref.points[0] = {0, 0}, ref.points[1] = {100, 0}, ref.points[2] = {50, 20};
    const Point2 next{100, 100};
    DimensionStructure out{};
    // The pick at (95,0) is nearer to (100,0), so the new dimension runs from there up to
    // (100,100). The old line lay 20 to the left of its direction of travel; left of an upward
    // direction is smaller x, hence 100 - 20 = 80.
    continue_dimension(ref, {95, 0}, &next, 1, &out);
    EXPECT_DOUBLE_EQ(out.points[0].x, 100);
    EXPECT_DOUBLE_EQ(out.points[1].y, 100);
    EXPECT_NEAR(out.points[2].x, 80, 1e-9);  // 20 to the left of the upward line
}

TEST_F(Dimensions, AngularRadialAndDiameterDimensionsMeasureTheirArcs) {
    // The corner comes first, then a point on each side, then the place of the arc. The sides meet
    // at 90 degrees, and the arc passes through (30,30), giving a radius of about 42.43.
    run("Draw AngularDim Precision 1 : X 0 Y 0 X 50 Y 0 X 0 Y 50 X 30 Y 30 \n");
    auto dims = of_type(EntityType::DIMENSION);
    ASSERT_EQ(dims.size(), 1u) << console_text();
    DimensionBlock b = block_of(dims[0]);
    EXPECT_STREQ(b.text.c_str(), "90.0");
    EXPECT_EQ(b.flags & kDimBlockStraight, 0);
    EXPECT_NEAR(b.arc[0].radius, std::hypot(30, 30), 1e-9);
    // A full circle of radius 25 about (200,200), so the pick at (225,200) falls exactly on it.
    const int arc = new_arc_entity(25, 200, 200, 0, 6.283185307179586, 0, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(arc, 0);
    run("Draw RadialDim : X 225 Y 200 X 260 Y 200 \n");
    run("Draw DiameterDim : X 225 Y 200 X 210 Y 200 \n");
    dims = of_type(EntityType::DIMENSION);
    ASSERT_EQ(dims.size(), 3u) << console_text();
    b = block_of(dims[1]);
    EXPECT_STREQ(b.text.c_str(), "R25.00");
    EXPECT_NEAR(b.arrow1.tip.x, 225, 1e-9);
    EXPECT_EQ(b.arrow_count, 1);
    b = block_of(dims[2]);
    EXPECT_STREQ(b.text.c_str(), "\u00d850.00");
    EXPECT_EQ(b.arrow_count, 2);
    // The two tips sit on opposite sides of the circle, so they are 2 * 25 = 50 apart. The radial
    // dimension has a single arrow, on the circle at x = 225.
    EXPECT_NEAR(std::fabs(b.arrow1.tip.x - b.arrow2.tip.x), 50, 1e-9);
}

// The signs the program puts into a dimension's text are stored in UTF-8,
// as typed prefixes and suffixes are, so that the text reads alike drawn,
// exploded, exported and searched.
TEST_F(Dimensions, TheProgramsOwnSignsInDimensionTextsAreUtf8) {
    const int arc = new_arc_entity(25, 200, 200, 0, 6.283185307179586, 0, nullptr, -1, -200, 0, 1, -1, 1);
    ASSERT_NE(arc, 0);
    struct Row {
        const char* command;
        const char* text;
    } rows[] = {
        {"Draw DiameterDim", "\u00d850.00"},
        {"Draw DiameterDim Tolerance 0 Tolvalues 0.1", "\u00d850.00 +/-0.10"},
        {"Draw DiameterDim Prefix \u2248 Suffix \u00b0C", "\u00d8\u224850.00\u00b0C"},
        {"Draw RadialDim Tolerance 2 Tolvalues 0.1,0.05", "R25.00 +0.10 -0.05"},
        {"Draw DiameterDim Explode", "\u00d850.00"},
    };
    for (const Row& r : rows) {
        run(std::string(r.command) + " : X 225 Y 200 X 210 Y 200 \n");
        const auto dims = of_type(EntityType::DIMENSION);
        const auto texts = of_type(EntityType::TEXT);
        // A row leaves either one dimension or, with Explode, one text. Adding the two counts
        // covers both, and the text is then taken from whichever exists.
        ASSERT_EQ(dims.size() + texts.size(), 1u) << r.command << console_text();
        const std::string text = dims.empty() ? string_of(texts[0]) : block_of(dims[0]).text;
        EXPECT_EQ(text, r.text) << r.command;
        // Conversion must leave the text as it is; a sign stored in another encoding would come
        // out changed.
        EXPECT_EQ(gfxTextToUtf8(text), text) << r.command << ": not UTF-8";
        if (!texts.empty()) {
            // Found by the text typed.
            run("Find Strings Text \u00d850 : \n");
            EXPECT_NE(console_text().find("\nRecords holding the text: 1."), std::string::npos) << console_text();
        }
        // The circle stays because the next row picks it again; the rest goes so that the count of
        // one holds.
        for (int e : all_entities())
            if (e != arc) dbDeleteEntity(drawing_context, e);
    }
}

// A dimension's text is kept whole, however long its prefix, suffix or
// fixed text: drawn and exploded as the records hold it.
TEST_F(Dimensions, ALongDimensionTextIsKeptWhole) {
    std::string prefix;
    // The letter takes two bytes in UTF-8, so 250 of them make 500 bytes. A cut at a fixed length
    // would show as a missing end or a split letter.
    for (int i = 0; i < 250; ++i) prefix += "\u00e4";  // 500 bytes
    const std::string fixed(300, 'F');
    struct Row {
        std::string options, text;
    } rows[] = {
        {"Prefix " + prefix + " Suffix mm", prefix + "100.00mm"},
        {"String " + fixed, fixed},
    };
    for (const Row& r : rows) {
        run("Draw LinearDim Horizontal Precision 2 " + r.options + " : X 0 Y 0 X 100 Y 0 X 50 Y 20 \n");
        auto dims = of_type(EntityType::DIMENSION);
        ASSERT_EQ(dims.size(), 1u) << console_text();
        // The text is checked before and after exploding, because the block and the text entity
        // are separate places where it could be shortened.
        EXPECT_EQ(block_of(dims[0]).text, r.text);
        run("Explode Dimension : ID " + std::to_string(dims[0]) + " \n");
        const auto texts = of_type(EntityType::TEXT);
        ASSERT_EQ(texts.size(), 1u) << console_text();
        EXPECT_EQ(string_of(texts[0]), r.text);
        for (int e : all_entities()) dbDeleteEntity(drawing_context, e);
    }
}

TEST_F(Dimensions, ExplodedDimensionsAreTheDrawnDimension) {
    struct Row {
        const char* line;
    } rows[] = {
        {"Draw LinearDim Horizontal : X 0 Y 0 X 100 Y 0 X 50 Y 20 \n"},
        {"Draw LinearDim Arrow 0 Position 1 : X 0 Y 0 X 60 Y 80 X 0 Y 60 \n"},
        {"Draw LinearDim Vertical Arrow 2 Suffix mm : X 0 Y 0 X 0 Y 5 X 30 Y 0 \n"},
        {"Draw AngularDim Arrow 3 : X 0 Y 0 X 50 Y 0 X 0 Y 50 X 30 Y 30 \n"},
    };
    for (const Row& r : rows) {
        run(r.line);
        auto dims = of_type(EntityType::DIMENSION);
        ASSERT_EQ(dims.size(), 1u) << r.line << console_text();
        const std::string text = block_of(dims[0]).text;
        // Text and extents have to be taken now, since exploding removes the dimension they are
        // read from.
        const std::vector<double> drawn = extents(dims);
        run("Explode Dimension : ID " + std::to_string(dims[0]) + " \n");
        EXPECT_TRUE(of_type(EntityType::DIMENSION).empty()) << r.line;
        const auto parts = all_entities();
        const std::vector<double> exploded = extents(parts);
        // The parts together must cover the same box as the dimension did, which catches a shifted
        // arrow, line or text without comparing pieces one by one.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(exploded[i], drawn[i], 1e-6) << r.line << " " << i;
        auto texts = of_type(EntityType::TEXT);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(string_of(texts[0]), text);
        // Grouped as one group of kind 100.
        EXPECT_NE(dbFirstIndex(drawing_context, parts[0], RecordType::EQUAL_LIST, kLinkUserGroup), 0) << r.line;
        // Exploding is one undo step: undoing it must bring the dimension back and take the parts
        // away together.
        ASSERT_GE(dbUndoLast(drawing_context), 1);
        EXPECT_EQ(of_type(EntityType::DIMENSION).size(), 1u);
        EXPECT_TRUE(of_type(EntityType::TEXT).empty());
        // The restored dimension is deleted so that the next row again finds exactly one.
        dbDeleteEntity(drawing_context, of_type(EntityType::DIMENSION)[0]);
    }
}

TEST_F(Dimensions, ADotArrowheadOfHeightFourExplodesToACircleOfRadiusTwo) {
    run("Draw LinearDim Horizontal Arrow 4 Height 4 Explode Ungrouped : X 0 Y 0 X 100 Y 0 X 50 Y 20 \n");
    EXPECT_TRUE(of_type(EntityType::DIMENSION).empty());
    const auto polygons = of_type(EntityType::POLYGON);
    ASSERT_EQ(polygons.size(), 2u) << console_text();
    for (int e : polygons) {
        const auto pts = points(e);
        ASSERT_GT(pts.size(), 8u);
        // The first point tells which arrowhead this is: left of the middle belongs to the tip at
        // x = 0, otherwise to the one at x = 100. Each point must then lie 4 / 2 = 2 from that tip
        // at height 20.
        const double cx = pts[0].x < 50 ? 0 : 100;
        for (const Point2& p : pts) EXPECT_NEAR(std::hypot(p.x - cx, p.y - 20), 2, 1e-9);
    }
    // Ungrouped was typed, so the parts must carry no group link, unlike those of a plain explode.
    EXPECT_EQ(dbFirstIndex(drawing_context, polygons[0], RecordType::EQUAL_LIST, kLinkUserGroup), 0);
    EXPECT_EQ(of_type(EntityType::LINE).size(), 4u);  // two dimension line pieces, two extension lines
}

TEST_F(Dimensions, ADimensionDrawnOnTheSheetForAViewportIsTiedToIt) {
    ViewportData vp{};
    std::snprintf(vp.name, sizeof vp.name, "DETAIL");
    vp.width = 400;
    vp.height = 400;
    vp.shown = 1;
    vp.sheet_x = 500;
    vp.sheet_y = 100;
    ASSERT_EQ(dbNewViewport(drawing_context, &vp, 2.0, -1), 3);
    // The id1 before the points ties the dimension to viewport 1, although the points themselves
    // are sheet coordinates.
    run("Draw LinearDim Horizontal : id1 X 520 Y 120 X 620 Y 120 X 570 Y 150 \n");
    const auto dims = of_type(EntityType::DIMENSION);
    ASSERT_EQ(dims.size(), 1u) << console_text();
    const DimensionStructure s = structure_of(dims[0]);
    EXPECT_TRUE(s.flags & kDimTiedToViewport);
    EXPECT_EQ(s.viewport, 1);
    // The tie is stored on both sides: the dimension names its viewport, and the viewport entity
    // holds a link for its dependants.
    EXPECT_NE(dbFirstIndex(drawing_context, kFirstViewportEntity + 1, RecordType::CHILD_LIST, kLinkViewportTie), 0);
    // The value is the length in the viewport's model space.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Both ends are converted from the sheet, view 0, into viewport 1, and the x distance there is
    // the value a horizontal dimension should show.
    ASSERT_TRUE(dbViewToView(drawing_context, 520, 120, 0, 1, &x0, &y0));
    ASSERT_TRUE(dbViewToView(drawing_context, 620, 120, 0, 1, &x1, &y1));
    char want[32];
    std::snprintf(want, sizeof want, "%.2f", std::fabs(x1 - x0));
    EXPECT_STREQ(block_of(dims[0]).text.c_str(), want);
    // On the sheet the points are 620 - 520 = 100 apart. If the converted length were also 100.00,
    // the check above could not tell the two spaces apart.
    EXPECT_STRNE(want, "100.00");
}

// Structures read from a file may hold any bytes: they build or are refused,
// never read past their points.
TEST(DimensionBlock, DamagedStructuresAreBuiltOrRefused) {
    // A want of 1 means built and 0 means refused. Too large a count still builds, as five points
    // are present, but a horizontal dimension with none, or a vertical one with two, is refused.
    // So are an unknown kind and a coordinate that is not finite.
    struct Row {
        uint8_t kind, flags, count;
        double x;
        int want;
    } rows[] = {
        {DIM_HORIZONTAL, kDimManualText, 255, 0, 1},
        {DIM_HORIZONTAL, kDimManualText, 0, 0, 0},
        {DIM_ANGULAR, kDimManualText, 200, 0, 1},
        {DIM_RADIAL, kDimManualText, 0, 0, 1},
        {DIM_ALIGNED, 0, 3, NAN, 0},
        {DIM_DIAMETER, 0, 1, INFINITY, 0},
        {3, 0, 3, 0, 0},
        {DIM_VERTICAL, 0, 2, 0, 0},
    };
    for (const Row& r : rows) {
        DimensionStructure s{};
        s.kind = r.kind;
        s.flags = r.flags;
        s.count = r.count;
        s.points[0] = {0, 0}, s.points[1] = {100, 50}, s.points[2] = {0, 100}, s.points[3] = {40, 40};
        s.points[4] = {30, 0};
        // The bad coordinate goes into a different point for a diameter than for the other kinds.
        // An x of 0 in a row stands for the ordinary value 100.
        if (r.kind == DIM_DIAMETER) s.points[2].x = r.x;
        else s.points[1].x = r.x == 0 ? 100 : r.x;
        DimensionParameters p{};
        p.flags = DIM_TEXT_BREAK | DIM_TEXT_ALIGNED;
        // The parameters are damaged too: an extreme precision and an arrowhead size that is not a
        // number must not upset the rows expected to build.
        p.precision = 255;
        p.arrowhead = NAN;
        TextParameters t{};
        t.height = 3;
        DimensionBlock b;
        EXPECT_EQ(dbBuildDimension(nullptr, &b, &s, &p, &t, nullptr, nullptr, nullptr, nullptr), r.want)
            << int(r.kind) << " " << int(r.count);
    }
}

}  // namespace
