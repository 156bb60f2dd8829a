// The entity constructors: types, records in order with their sizes, the
// font rule, the creation convention, cleanup on failure, substitution in
// texts, the dimension's own copy of its points, and attributes.
#include <cstdlib>
#include <cstring>
#include <functional>

#include <deque>

#include "cmdkit/cmdkit.h"
#include "cmdproc/commands.h"
#include "cmdproc/modifiers.h"
#include "fixture.h"

namespace {

// Calls the entity constructors with small shapes and reads the results back from the database.
// One table-driven test compares type and record list for every case in constructor_cases(); the
// tests after it take one rule at a time, and the last group follows attributes from option values
// to stored records. A constructor returns the entity number, or 0 on failure, and works on the
// drawing that DrawingTest has set up. The shapes here are shared by the cases, so none may change
// them.
const Point2 kTwo[2] = {{0, 0}, {10, 5}};
// Lines and loops are given the last index, 3, while the curves are given the count, 4. Either way
// four points of 16 bytes make a coordinate record of 64.
const Point2 kFour[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
Point2 kHole[4] = {{4, 4}, {6, 4}, {6, 6}, {4, 6}};
Point2 kOuter[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

KdFont style() {
    KdFont k{};
    k.kind = 1;
    k.flags = 0x101;
    k.weight_word = 0x100;
    k.width = 0.5f;
    return k;
}
PatternFill fill() {
    PatternFill f{};
    f.kind = 1;
    f.flags = 0x160;
    f.colour = 3;
    return f;
}

// make is a function because the list is also built when the tests are registered, before any
// drawing exists. The entity may be made only inside the running test.
struct ConstructorCase {
    const char* name;
    std::function<int()> make;
    int type;
    std::vector<RecordShape> records;
};

using R = RecordShape;
constexpr int C = RecordType::COORDINATE_LIST, F = RecordType::FONT_DATA, T = RecordType::TEXT_STRING;

// The parameter is an index, and the test rebuilds the list to pick its case.
class ConstructorTable : public DrawingTest, public ::testing::WithParamInterface<int> {};

std::vector<ConstructorCase> constructor_cases() {
    // These are static because the lambdas below use them without capturing, after this function
    // has returned.
    static const KdFont k = style();
    static const PatternFill pf = fill();
    // The first loop is stored with sub 2 and the one after it, the hole, with sub 3.
    static PointLoop loops[2] = {{kOuter, 3}, {kHole, 3}};
    static const CurveParameters range{0.0, 1.0};
    // For new_line_entity, -1 asks for a LINE and a last index of 1 or more for a STRING, even
    // where both hold two points and so 32 bytes. The string with font 0 and weight 1 gets no pen
    // record, as those are the defaults.
    return {
        {"line of two points",
         [] { return new_line_entity(kTwo, -1, nullptr, 1, 2, 3, 2, 0, 1); },
         EntityType::LINE,
         {R{C, 0, 32}, R{F, 1, 2}}},
        {"string of two points",
         [] { return new_line_entity(kTwo, 1, nullptr, 1, 2, 0, 1, 0, 1); },
         EntityType::STRING,
         {R{C, 0, 32}}},
        {"string with a line style",
         [] { return new_line_entity(kFour, 3, &k, 1, 2, 5, 3, 0, 1); },
         EntityType::STRING,
         {R{C, 0, 64}, R{F, 3, 152}}},
        {"construction point",
         [] {
             // The 7 comes back as the sub of the coordinate record, which holds a single point of
             // 16 bytes.
             return new_point_entity(EntityType::CPOINT, {1, 2}, 7, 0, 0, 0, 1);
         },
         EntityType::CPOINT,
         {R{C, 7, 16}}},
        {"plain text with a pen",
         [] {
             // The fill is passed but not stored, since the text is not boxed. The string record
             // is 3 bytes for AB with its closing null.
             TextParameters t = text_params(2.5f);
             return new_text_entity("AB", 1, 1, 2, &t, &pf, 0, 0, 4, 2, 0, 1);
         },
         EntityType::TEXT,
         {R{C, 2, 16}, R{T, 0, 3}, R{RecordType::TEXT_PARAMETERS, 0, 68}, R{F, 1, 2}}},
        {"boxed text with its fill",
         [] {
             // The same font 4 and weight 2 that gave the plain text a pen record give none here:
             // the boxed text stores its fill instead.
             TextParameters t = text_params(2.5f, 9, kTextWidthFollowsHeight | kTextBoxed);
             return new_text_entity("AB", 1, 1, 0, &t, &pf, 0, 0, 4, 2, 0, 1);
         },
         EntityType::TEXT,
         {R{C, 0, 16}, R{T, 0, 3}, R{RecordType::TEXT_PARAMETERS, 0, 68}, R{F, 4, 42}}},
        {"boxed text without a fill",
         [] {
             // With a box and no fill there is no font record at all, although font and weight are
             // not the defaults.
             TextParameters t = text_params(2.5f, 9, kTextWidthFollowsHeight | kTextBoxed);
             return new_text_entity("AB", 1, 1, 0, &t, nullptr, 0, 0, 4, 2, 0, 1);
         },
         EntityType::TEXT,
         {R{C, 0, 16}, R{T, 0, 3}, R{RecordType::TEXT_PARAMETERS, 0, 68}}},
        {"symbol with the default pen",
         [] {
             SymbolParameters s{1, 1, 0, 0, {}, 0};
             return new_symbol_entity(kTwo, 1, 2, &s, "pump", 0, 0, 0, 1, 0, 0);
         },
         EntityType::SYMBOL,
         {R{C, 1, 32}, R{RecordType::SYMBOL_PARAMETERS, 0, 40}, R{T, 0, 5}}},
        {"polygon with a hole and a fill",
         [] { return new_polygon_entity(loops, 2, &pf, 0, 0, 0, 1); },
         EntityType::POLYGON,
         {R{C, 2, 64}, R{C, 3, 64}, R{F, 4, 42}}},
        {"polygon of one loop",
         [] { return new_polygon_entity(loops, 1, nullptr, 0, 0, 0, 1); },
         EntityType::POLYGON,
         {R{C, 2, 64}}},
        {"closed spline",
         [] { return new_spline_entity(kFour, 4, 1, &range, nullptr, 0, 0, 2, 1, 0, 1); },
         EntityType::SPLINE,
         {R{C, 4, 64}, R{RecordType::CURVE_PARAMETERS, 0, 16}, R{F, 1, 2}}},
        {"open Bezier curve",
         [] { return new_bezier_entity(kFour, 4, 0, &range, &k, 0, 0, 2, 1, 0, 1); },
         EntityType::BEZIER,
         {R{C, 0, 64}, R{RecordType::CURVE_PARAMETERS, 0, 16}, R{F, 3, 152}}},
        {"B-spline",
         [] { return new_bspline_entity(kFour, 4, 0, 3, &range, nullptr, 0, 0, 0, 1, 0, 1); },
         EntityType::BSPLINE,
         {R{C, 0, 64}, R{RecordType::BSPLINE_DEGREE, 0, 2}, R{RecordType::CURVE_PARAMETERS, 0, 16}}},
        {"cross-hatch",
         [] { return new_xhatch_entity(loops, 2, 0.5, 1.0, nullptr, 0, 0, 1, 1, 0, 1); },
         EntityType::XHATCH,
         {R{C, 2, 64}, R{C, 3, 64}, R{RecordType::XHATCH_DATA, 0, 16}, R{F, 1, 2}}},
        {"arc in plane 3",
         [] { return new_arc_entity(5, 1, 1, 0, 3, 3, nullptr, 0, 0, 0, 1, 0, 1); },
         EntityType::ARC,
         {R{C, 3, 16}, R{RecordType::ARC_PARAMETERS, 0, 24}}},
        {"ellipse",
         [] { return new_ellipse_entity(5, 2, 1, 1, 0, 6, 0.3, 0, &k, 0, 0, 0, 1, 0, 1); },
         EntityType::ELLIPSE,
         {R{C, 0, 16}, R{RecordType::ELLIPSE_PARAMETERS, 0, 40}, R{F, 3, 152}}},
        {"dimension with fixed text, prefix and suffix",
         [] {
             // The three texts are told apart by sub: 0 for the fixed text, 2 for the prefix and 3
             // for the suffix, each with its closing null. Unlike a boxed text, the dimension
             // stores both the fill and a pen, the pen because font 2 is not the default.
             DimensionStructure s{};
             s.flags = kDimFixedText;
             s.count = 3;
             s.points[1] = {10, 0};
             s.points[2] = {5, 5};
             DimensionParameters p{};
             p.flags = kDimHasPrefix | kDimHasSuffix;
             TextParameters t = text_params(2.5f, 9, kTextWidthFollowsHeight | kTextBoxed);
             return new_dimension_entity(&s, &p, "fix", "P", "SS", 0, 2, 1, &t, &pf, 0, 0, 0, 0);
         },
         EntityType::DIMENSION,
         {R{RecordType::DIMENSION_PARAMETERS, 0, 48}, R{RecordType::DIMENSION_STRUCTURE, 0, 104}, R{T, 0, 4},
          R{T, 2, 2}, R{T, 3, 3}, R{RecordType::TEXT_PARAMETERS, 0, 68}, R{F, 4, 42}, R{F, 1, 2}}},
    };
}

TEST_P(ConstructorTable, MakesTheTypeWithItsRecordsInOrder) {
    const ConstructorCase c = constructor_cases()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    int e = c.make();
    ASSERT_GT(e, 0);
    EXPECT_EQ(dbEntityType(ctx, e), c.type);
    EXPECT_EQ(records(e), c.records);
}
INSTANTIATE_TEST_SUITE_P(Every, ConstructorTable, ::testing::Range(0, static_cast<int>(constructor_cases().size())));

TEST_F(DrawingTest, FontRuleWritesAStyleAPenOrNothing) {
    const KdFont k = style();
    // A style, when given, is written and font and weight are then ignored. Otherwise a pen is
    // written unless font is 0 and weight is 1. The pen holds the weight in the high byte and the
    // font in the low one: weight 17 is 0x11 and font 20 is 0x14, which gives 0x1114.
    struct {
        const KdFont* soft;
        int font, weight;
        std::vector<RecordShape> font_records;
        int pen;
    } cases[] = {
        {nullptr, 0, 1, {}, -1},
        {nullptr, 0, 2, {R{F, 1, 2}}, 0x0200},
        {nullptr, 5, 1, {R{F, 1, 2}}, 0x0105},
        {nullptr, 20, 17, {R{F, 1, 2}}, 0x1114},
        {&k, 5, 3, {R{F, 3, 152}}, -1},
        {&k, 0, 1, {R{F, 3, 152}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "font " << c.font << " weight " << c.weight << " soft " << !!c.soft);
        int e = new_arc_entity(2, 0, 0, 0, 1, 0, c.soft, 0, 0, c.font, c.weight, 0, 0);
        ASSERT_GT(e, 0);
        std::vector<RecordShape> got = records(e);
        // The first two records are the arc's own, its centre and parameters; what remains is what
        // the font rule wrote.
        got.erase(got.begin(), got.begin() + 2);
        EXPECT_EQ(got, c.font_records);
        if (c.pen >= 0) {
            FontData f{};
            ASSERT_TRUE(recordRead(dbGetSrec(ctx, e, F, 1, 1), &f));
            EXPECT_EQ(f.pen, c.pen);
        }
    }
}

TEST_F(DrawingTest, CreationConventionTakesTheActiveValues) {
    // This viewport has to exist before active_viewport can name it as number 1.
    ASSERT_NE(add_viewport("DETAIL", 100), 0);
    active_layer = 17;
    active_depth = -5;
    active_viewport = 1;
    // The markers -1 for layer, -200 for depth and -1 for viewport ask for the active values.
    // Depth needs a marker of its own, because negative depths such as -5 are real values.
    int e = new_line_entity(kTwo, -1, nullptr, -1, -200, 0, 1, -1, 0);
    int type, layer, viewport, depth;
    ASSERT_TRUE(dbExpandEntityHeader(ctx, e, &type, &layer, &viewport, &depth));
    EXPECT_EQ(layer, 17);
    EXPECT_EQ(viewport, 1);
    EXPECT_EQ(depth, -5);
    int f = new_line_entity(kTwo, -1, nullptr, 3, 4, 0, 1, 0, 0);
    ASSERT_TRUE(dbExpandEntityHeader(ctx, f, &type, &layer, &viewport, &depth));
    EXPECT_EQ(layer, 3);
    EXPECT_EQ(viewport, 0);
    EXPECT_EQ(depth, 4);
}

TEST_F(DrawingTest, FailedStepsLeaveNothingBehind) {
    int before = entity_count();
    // An arc of radius 0 and an open curve of one vertex cannot be drawn: the
    // regeneration fails and the half-built entity goes.
    EXPECT_EQ(new_arc_entity(0, 0, 0, 0, 1, 0, nullptr, 0, 0, 0, 1, 0, 1), 0);
    EXPECT_EQ(new_spline_entity(kTwo, 1, 0, nullptr, nullptr, 0, 0, 0, 1, 0, 1), 0);
    EXPECT_EQ(new_line_entity(kTwo, -1, nullptr, 300, 0, 0, 1, 0, 1), 0);  // no such layer
    // Only -1 has a meaning as a negative last index of a line; -2 is refused, and so is -1 for a
    // loop below.
    EXPECT_EQ(new_line_entity(kTwo, -2, nullptr, 0, 0, 0, 1, 0, 1), 0);
    PointLoop bad{kOuter, -1};
    EXPECT_EQ(new_polygon_entity(&bad, 1, nullptr, 0, 0, 0, 1), 0);
    // Comparing the count also catches an entity that was begun before a later step failed.
    EXPECT_EQ(entity_count(), before);
    // Without regeneration the records alone are stored.
    EXPECT_GT(new_arc_entity(0, 0, 0, 0, 1, 0, nullptr, 0, 0, 0, 1, 0, 0), 0);
}

// The last argument chooses the regeneration: 0 stores records only, 1 draws the entity, and 2
// draws it and marks it as dragged. Without regeneration there is no display element, so element()
// gives 0.
TEST_F(DrawingTest, RegenTwoMarksAGhostAsDragged) {
    int plain = new_line_entity(kTwo, -1, nullptr, 0, 0, 0, 1, 0, 1);
    int ghost = new_line_entity(kTwo, -1, nullptr, 0, 0, 0, 1, 0, 2);
    int bare = new_line_entity(kTwo, -1, nullptr, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(gfxSetStatusBits(display, element(plain), 0, 0, 0) & GFX_STATUS_DRAGGED, 0);
    EXPECT_NE(gfxSetStatusBits(display, element(ghost), 0, 0, 0) & GFX_STATUS_DRAGGED, 0);
    EXPECT_EQ(element(bare), 0);
}

TEST_F(DrawingTest, TextSubstitutesOnlySetVariables) {
    setenv("QUARN_CONS_UNIT", "Pump 7", 1);
    // The environment may already hold this name, and the third case needs it unset. A name
    // without a value stays as typed, and so does a dollar sign with no name after it.
    unsetenv("QUARN_CONS_UNSET");
    TextParameters t = text_params(2.5f);
    struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"Unit $QUARN_CONS_UNIT.", "Unit Pump 7."},
        {"${QUARN_CONS_UNIT}x", "Pump 7x"},
        {"cost $QUARN_CONS_UNSET $ 5$", "cost $QUARN_CONS_UNSET $ 5$"},
        {"", ""},
    };
    // The empty text is a case of its own: it must still make an entity and store an empty string
    // record.
    for (const auto& c : cases) {
        int e = new_text_entity(c.typed, 0, 0, 0, &t, nullptr, 0, 0, 0, 1, 0, 1);
        ASSERT_GT(e, 0);
        EXPECT_EQ(text_record(e), c.stored) << c.typed;
    }
    // A long text keeps all of its characters.
    std::string long_text(3000, 'a');
    int e = new_text_entity(long_text.c_str(), 0, 0, 0, &t, nullptr, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(text_record(e), long_text);
}

TEST_F(DrawingTest, DimensionTurnsACopyOfItsPointsIntoThePlane) {
    DimensionStructure s{};
    s.count = 3;
    s.points[0] = {1, 1};
    s.points[1] = {11, 1};
    s.points[2] = {6, 5};
    s.points[3] = {99, 99};  // beyond the count: untouched
    const DimensionStructure before = s;
    DimensionParameters p{};
    TextParameters t = text_params(2.5f);
    int e = new_dimension_entity(&s, &p, "", "", "", 1, 0, 1, &t, nullptr, 0, 0, 0, 0);
    ASSERT_GT(e, 0);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    DimensionStructure stored;
    ASSERT_TRUE(recordRead(dbGetSrec(ctx, e, RecordType::DIMENSION_STRUCTURE, 1, 1), &stored));
    EXPECT_DOUBLE_EQ(stored.points[0].x, 1);
    EXPECT_DOUBLE_EQ(stored.points[0].y, 1);
    // Points turn about points[0], which stays in place. In plane 1 the offset (10, 0) becomes
    // (8.66, 5). The third point has offset (5, 4), which gives x = 1 + 4.33 - 3.46 = 1.87 and y =
    // 1 + 2.5 + 2 = 5.5.
    EXPECT_NEAR(stored.points[1].x, 1 + 8.6602549, 1e-9);
    EXPECT_NEAR(stored.points[1].y, 1 + 5.0, 1e-9);
    EXPECT_NEAR(stored.points[2].x, 1 + 0.86602549 * 5 - 0.86602549 * 4, 1e-9);
    EXPECT_NEAR(stored.points[2].y, 1 + 0.5 * 5 + 0.5 * 4, 1e-9);
    EXPECT_DOUBLE_EQ(stored.points[3].x, 99);
    // No fixed-text flag, no prefix or suffix bits: no text strings.
    EXPECT_EQ(dbGetSrec(ctx, e, T, 0, 1), nullptr);
}

TEST_F(DrawingTest, ADimensionIsKeptOnlyWhenItRegenerates) {
    DimensionStructure s{};
    s.count = 3;
    DimensionParameters p{};
    TextParameters t = text_params(2.5f);
    int before = entity_count();
    // Even with regen 0 the dimension is regenerated, and dropped when that fails.
    dbSetRegenerator(EntityType::DIMENSION, [](DrawingContext*, int, EntityHeader*, int) { return 0; });
    EXPECT_EQ(new_dimension_entity(&s, &p, "", "", "", 0, 0, 1, &t, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(entity_count(), before);
    // A lambda without captures can reach only static variables. The reset matters when the test
    // runs more than once in a process.
    static int regenerated = 0;
    regenerated = 0;
    // The incremented count serves as the non-zero success result, and its final value of 1 shows
    // that regeneration ran exactly once.
    dbSetRegenerator(EntityType::DIMENSION, [](DrawingContext*, int, EntityHeader*, int) { return ++regenerated; });
    EXPECT_GT(new_dimension_entity(&s, &p, "", "", "", 0, 0, 1, &t, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(regenerated, 1);
    // The regenerator is set per type and not per drawing, so it would otherwise stay in place
    // after this test.
    dbSetRegenerator(EntityType::DIMENSION, nullptr);
}

// ---------------------------------------------------------------------------
// Attributes

struct OptionList {
    // Deques are used because adding at the end leaves earlier elements where they are. The nodes
    // handed out and the text arrays they point to therefore stay valid when another option is
    // added.
    std::deque<std::vector<char*>> texts;
    std::deque<ValueNode> nodes;
    // The strings come from strdup() and are owned here. Freeing the null closers does nothing.
    ~OptionList() {
        for (auto& t : texts)
            for (char* s : t) std::free(s);
    }
    // An ATTRIBUTE option: entries, null closing each attribute.
    ValueNode* attributes(std::initializer_list<const char*> entries) {
        texts.emplace_back();
        for (const char* s : entries) texts.back().push_back(s ? strdup(s) : nullptr);
        ValueNode v{};
        v.option_id = 30500;
        v.type = int32_t(ModType::ATTRIBUTE);
        // The count includes the null closers: Tag, x and a null count as 3.
        v.count = static_cast<int16_t>(texts.back().size());
        // The address is taken once all entries are in, since a growing vector may move its array.
        v.values.texts = texts.back().data();
        nodes.push_back(v);
        return &nodes.back();
    }
};

class AttributeTest : public DrawingTest {
protected:
    void SetUp() override {
        // The base must come first, as the definitions below are entered into the database it
        // creates.
        DrawingTest::SetUp();
        ASSERT_GT(dbNewAttrEntity(ctx, "Tag", kAttrText), 0);
        ASSERT_GT(dbNewAttrEntity(ctx, "Count", kAttrInteger), 0);
        ASSERT_GT(dbNewAttrEntity(ctx, "Size", kAttrReal), 0);
        ASSERT_GT(dbNewAttrEntity(ctx, "Spare", kAttrFlag), 0);
        entity = new_line_entity(kTwo, -1, nullptr, 0, 0, 0, 1, 0, 0);
    }
    void TearDown() override {
        gfxClearSys(1);
        DrawingTest::TearDown();
    }
    int entity = 0;
};

TEST_F(AttributeTest, OptionValuesBecomeRecordsOfEachType) {
    OptionList o;
    // A text attribute keeps its first value only, while an integer attribute takes several. Spare
    // is a flag and has a name but no value.
    ValueNode* v = o.attributes(
        {"Tag", "P-101", "ignored", nullptr, "Count", "3", "-40", nullptr, "Size", "2.5", nullptr, "Spare", nullptr});
    AttributeNode* list = attribute_options(v);
    attach_attributes(entity, list);
    EXPECT_STREQ(dbHasTextAttr(ctx, entity, "Tag"), "P-101");
    Srec* count = dbHasAttr(ctx, entity, "Count");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->sub, kAttrInteger);
    // An integer body has slots of 4 bytes, one for the definition and one for each of the two
    // values: 12 in all. A real has slots of 8, so one value gives 16, and a flag has just the 2
    // bytes of the definition.
    EXPECT_EQ(count->length, 12);
    int32_t a = 0, b = 0;
    EXPECT_TRUE(AttributeValue::integer(count->data, count->length, 0, &a));
    EXPECT_TRUE(AttributeValue::integer(count->data, count->length, 1, &b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, -40);
    Srec* size = dbHasAttr(ctx, entity, "Size");
    double r = 0;
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->length, 16);
    EXPECT_TRUE(AttributeValue::real(size->data, size->length, 0, &r));
    EXPECT_DOUBLE_EQ(r, 2.5);
    Srec* spare = dbHasAttr(ctx, entity, "Spare");
    ASSERT_NE(spare, nullptr);
    EXPECT_EQ(spare->length, 2);
    // The definition id fills the first slot of each body.
    AttributeValue id;
    ASSERT_TRUE(recordRead(spare, &id));
    EXPECT_EQ(id.definition, dbFindAttrIndex(ctx, "Spare"));
}

TEST_F(AttributeTest, ANewValueReplacesTheEarlierOne) {
    OptionList o;
    attach_attributes(entity, attribute_options(o.attributes({"Tag", "first", nullptr})));
    // The second call replaces Tag and adds Count, and the third replaces Count alone, so two
    // records must be left and not four.
    attach_attributes(entity, attribute_options(o.attributes({"Tag", "second", nullptr, "Count", "1", nullptr})));
    attach_attributes(entity, attribute_options(o.attributes({"Count", "2", nullptr})));
    int values = 0;
    while (dbGetSrec(ctx, entity, RecordType::ATTRIBUTE_VALUE, 0, values + 1)) ++values;
    EXPECT_EQ(values, 2);
    EXPECT_STREQ(dbHasTextAttr(ctx, entity, "Tag"), "second");
    int32_t n = 0;
    Srec* count = dbHasAttr(ctx, entity, "Count");
    ASSERT_NE(count, nullptr);
    AttributeValue::integer(count->data, count->length, 0, &n);
    EXPECT_EQ(n, 2);
}

// The handler ignores its own arguments, so the options under test reach it through this pointer.
ValueNode* g_handler_options = nullptr;
bool g_handler_went_on = false;
void attribute_handler(ValueNode*, char) {
    attribute_options(g_handler_options);
    // Reached only if attribute_options() returns. On an unknown name it must not, which leaves
    // the flag false.
    g_handler_went_on = true;
}

TEST_F(AttributeTest, AnUnknownAttributeEndsTheCommand) {
    OptionList o;
    g_handler_options = o.attributes({"Tag", "x", nullptr, "NoSuchName", "1", nullptr});
    char word[] = "test", name[] = "test";
    MenuItem item{word, name, attribute_handler, CMD_NO_REDRAW, 0, nullptr, nullptr};
    g_handler_went_on = false;
    // A value other than 0 is set first, so that the 0 checked below must come from the run
    // itself.
    abort_code = 99;
    // The handler goes through run_command() because the command is cut short inside it; control
    // has to come back here all the same.
    run_command(nullptr, &item, nullptr);
    EXPECT_FALSE(g_handler_went_on);
    EXPECT_EQ(abort_code, 0);
}

}  // namespace
