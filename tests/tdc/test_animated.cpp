// The animated TDC objects (VALUE, BAR, VARIANT, CONDITIONAL), their
// markers and the post-passes, on objects parsed from small sources written
// here and converted into a drawing; what they made is read back from its
// records and animation records.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "geometry/construct.h"
#include "import/tdc/convert.h"
#include "import/tdc/tdc.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumtrend/lumtrend.h"
#include "platform/lumwin/lumwin.h"
#include "tests/support/command_fixture.h"
#include "tests/support/dbcheck.h"
#include "tests/support/saved_drawing.h"
#include "tests/tdc/tdc_source.h"

namespace {

using namespace tdc;

// An attribute record as the sources lay them out: the colon in column 20.
std::string attr(std::string name, const std::string& value) {
    // Unqualified calls in this file find this function before the one in tdc_test, even where a
    // using directive brings that namespace in. Many values here start with a blank, while those
    // of the sample picture don't.
    name.resize(19, ' ');
    return name + ":" + value;
}

// Lets a unique_ptr hand animation data back through rvFreeAniData, so a test that leaves early at
// a failed ASSERT still frees it.
struct AniFree {
    void operator()(AniData* a) const { rvFreeAniData(a); }
};
using Ani = std::unique_ptr<AniData, AniFree>;

// Gives null when the entity has no animation, which is what the EXPECT_FALSE(stored(...)) checks
// rely on. Reading with ANI_GRAPHIC or ANI_VARIABLE instead gives the tests an animation to fill
// in even where none is stored.
Ani stored(int e) { return Ani(rvReadAniData(drawing_context, e, ANI_STORED)); }

// One variable row, as a variant text carries it.
void set_variable_row(AniData* a, const char* condition, const char* shown) {
    // The old name is freed before it is replaced, but the rows pointer is simply overwritten, so
    // the data passed in must not have rows yet.
    std::free(a->variable->variable);
    a->variable->variable = rvCopyText("*");
    a->rows = new AniItem[1];
    a->row_count = 1;
    a->rows[0].match = 2;
    a->rows[0].condition = rvCopyText(condition);
    a->rows[0].shown = rvCopyText(shown);
}

// Gives each test an empty import state, a symbol directory of its own and the shared "bar" symbol
// filed in it. The tests then parse small objects and call the converters directly, without the
// command loop; register_commands is left empty for that reason and Imported overrides it.
class Animated : public CommandTest {
protected:
    // The same directory is given to the import state and to the environment, so the symbols filed
    // by the tests are the ones the converters find.
    std::string sym_dir;
    std::string warnings;

    void register_commands() override {}
    void SetUp() override {
        // The base set-up has to run first, as the lines below use dir and the drawing.
        CommandTest::SetUp();
        sym_dir = (dir / "sym").string();
        std::filesystem::create_directories(sym_dir);
        // Symbol names are written as "$TDC_SYM_DIR/...", so the variable must be set before the
        // first symbol is filed or placed.
        setenv("TDC_SYM_DIR", sym_dir.c_str(), 1);
        // The import state is shared by the whole process, so the tables are replaced to keep one
        // test's names out of the next.
        Import& im = current_import();
        im.tables = Tables{};
        // This name becomes part of symbol names: the subpicture VALVE of picture PIC is looked
        // for as "PIC-VALVE".
        im.tables.picture_name = "PIC";
        im.sym_dir = sym_dir;
        // The callback holds a pointer to this fixture, which is why TearDown has to take it out
        // again.
        im.translator.warn = [this](const std::string& w) { warnings += w; };
        // Symbols are cached by the process, and a "bar" left by an earlier test could otherwise
        // answer for the one filed next.
        dbUncacheSymbol();
        file_symbol("bar", nullptr);
    }
    void TearDown() override {
        // The import state outlives the fixture; a warning raised later would otherwise call into
        // a destroyed object.
        current_import().translator.warn = nullptr;
        dbUncacheSymbol();
        unsetenv("TDC_SYM_DIR");
        CommandTest::TearDown();
    }

    // A one-line symbol "$TDC_SYM_DIR/<leaf>", with "Extents" when given.
    void file_symbol(const std::string& leaf, const double* extents) {
        // The line runs from (0, 0) to (1, 1), so a symbol made from it has unit size and the
        // scale at which it is placed equals its size in the drawing.
        const Point2 pts[2] = {{0, 0}, {1, 1}};
        const int e = new_line_entity(pts, -1, nullptr, 1, 0, 0, 1, 0, 1);
        ASSERT_NE(e, 0);
        const int16_t id = static_cast<int16_t>(e);
        char path[1024];
        ASSERT_TRUE(dbResolveSymName(("$TDC_SYM_DIR/" + leaf).c_str(), path, sizeof path, 1));
        // Element 0 stays zero and the extents fill elements 1 to 4, in the order width, height,
        // x, y. {30, 20, 100, 200} is a symbol 30 by 20 standing at (100, 200).
        double value[5] = {0.0};
        AttributeNode node{};
        std::snprintf(node.name, sizeof node.name, "Extents");
        node.type = 3;
        node.size = sizeof value;
        node.value = reinterpret_cast<unsigned char*>(value);
        if (extents) std::memcpy(value + 1, extents, 4 * sizeof(double));
        const Point2 ref{0, 0};
        ASSERT_EQ(dbFileSymbol(drawing_context, path, &id, 1, &ref, 0.0, dbViewport(drawing_context, 0),
                               extents ? &node : nullptr, 1, 0),
                  0);
        // The line was needed only as the content of the symbol file; left in the drawing it would
        // upset the tests that look at its entities.
        dbDeleteEntity(drawing_context, e);
    }

    // The object of the records (its keyword record first), parsed as the
    // picture pass parses it.
    static std::unique_ptr<Object> object(const std::vector<std::string>& records) {
        // The keyword record has to be taken off the stream first, because parse_object is given
        // the keyword separately and carries on from the record after it.
        Stream s = tdc_test::stream_of(tdc_test::as_text(records));
        std::string keyword;
        EXPECT_TRUE(read_record(&s, &keyword, nullptr, true));
        return parse_object(keyword, &s, false);
    }

    // The entity's first record of the type, of exactly the layout's size.
    template <typename T>
    static T record_of(int e, int type) {
        // Starts zeroed and stays so when the record is missing or has another size: the test
        // fails but goes on without reading past the data. The copy also avoids relying on how the
        // record's bytes are aligned.
        T p{};
        int length = 0;
        const unsigned char* data = dbGetSrecData(drawing_context, e, type, 0, 1, &length);
        EXPECT_EQ(length, static_cast<int>(sizeof p));
        if (data && length == static_cast<int>(sizeof p)) std::memcpy(&p, data, sizeof p);
        return p;
    }
    static SymbolParameters symbol_params(int e) {
        return record_of<SymbolParameters>(e, RecordType::SYMBOL_PARAMETERS);
    }
    static TextParameters text_params(int e) { return record_of<TextParameters>(e, RecordType::TEXT_PARAMETERS); }
};

// ---- markers -------------------------------------------------------------------

TEST_F(Animated, MarkerIsOwnRecordBesideOtherImportersMarkers) {
    const int e = new_point_entity(EntityType::CPOINT, {1, 1}, 0, 0, 0, 0, 1);
    ASSERT_NE(e, 0);
    const int32_t bailey = 77;
    // Filed under sub id 1, so it shares the record type with our markers but not the sub id.
    dbAddSrec(drawing_context, e, RecordType::IMPORT_MARKER, 1, sizeof bailey, &bailey);
    EXPECT_EQ(marker_of(e), 0) << "a marker of sub id 1 is not ours";
    add_marker(e, TDC_MARK_BAR);
    EXPECT_EQ(marker_of(e), TDC_MARK_BAR);
    add_marker(e, TDC_MARK_CONDITIONAL);
    EXPECT_EQ(marker_of(e), TDC_MARK_CONDITIONAL) << "a second marker replaces the first";
    int ours = 0;
    // Record numbers start at 1 and a null ends the walk. It runs over the import markers of the
    // entity and counts those with our sub id, to show that replacing a marker leaves one and not
    // two.
    for (int n = 1; Srec* r = dbGetSrec(drawing_context, e, RecordType::IMPORT_MARKER, 0, n); ++n)
        ours += r->sub == kTdcMarkerSub;
    EXPECT_EQ(ours, 1);
    const int32_t* kept = reinterpret_cast<const int32_t*>(
        dbGetSrecData(drawing_context, e, RecordType::IMPORT_MARKER, 1, 1, nullptr));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(*kept, 77) << "the Bailey marker stays";

    // A damaged marker (not four bytes) reads as none.
    const int f = new_point_entity(EntityType::CPOINT, {2, 2}, 0, 0, 0, 0, 1);
    const int16_t half = 9;
    dbAddSrec(drawing_context, f, RecordType::IMPORT_MARKER, 0, sizeof half, &half);
    EXPECT_EQ(marker_of(f), 0);
}

// ---- BAR -------------------------------------------------------------------------

std::vector<std::string> bar(const std::vector<std::string>& extra) {
    // The box runs from (20, 30) to (30.6, 70.2), which makes the bar 10.6 by 40.2. The extra
    // attributes go in before DIMENSIONS, so they belong to the bar itself and not to the nested
    // object.
    std::vector<std::string> r = {"BAR", "BEGIN", attr("COLOR", " Green"), attr("INTENSITY", " FULL")};
    r.insert(r.end(), extra.begin(), extra.end());
    const std::vector<std::string> tail = {
        "  DIMENSIONS", "  BEGIN", attr("LOWER LEFT", " (20, 30)"), attr("UPPER RIGHT", " (30.6, 70.2)"),
        "  END",        "END"};
    r.insert(r.end(), tail.begin(), tail.end());
    return r;
}

// The first rectangle is the empty bar and the second the full one, both measured from the lower
// left corner. A vertical bar starts flat at the bottom, {0, 0, 10, 0}, and a horizontal one
// starts with no width, {0, 0, 0, 40}. Conversion stores 10 by 40 with the fractions cut; the
// later pass puts 10.6 by 40.2 in their place. Without a DIRECTION the bar is vertical.
TEST_F(Animated, BarPlacesSymbolWithWholeCornersThenExactSizesAfterPostPass) {
    const struct {
        const char* direction;
        double first[4], second[4];              // as converted
        double fixed_first[4], fixed_second[4];  // after the bar-size pass
    } cases[] = {
        {nullptr, {0, 0, 10, 0}, {0, 0, 10, 40}, {0, 0, 10.6, 0}, {0, 0, 10.6, 40.2}},
        {"VERTICAL", {0, 0, 10, 0}, {0, 0, 10, 40}, {0, 0, 10.6, 0}, {0, 0, 10.6, 40.2}},
        {"horizontal", {0, 0, 0, 40}, {0, 0, 10, 40}, {0, 0, 0, 40.2}, {0, 0, 10.6, 40.2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction ? c.direction : "no DIRECTION");
        clear_created();
        std::vector<std::string> extra = {attr("EXPRESSION", " TANK.LEVEL"), attr("LOWER LEFT EXP", " 0"),
                                          attr("UPPER RIGHT EXP", " TANK.HIGH")};
        if (c.direction) extra.push_back(attr("DIRECTION", std::string(" ") + c.direction));
        Box box;
        const int e = tdc_bar(*object(bar(extra)), &box);
        ASSERT_NE(e, 0);
        EXPECT_EQ(dbEntityType(drawing_context, e), EntityType::SYMBOL);
        // Layers follow the colour code: green at full intensity is 7, and half intensity adds 8,
        // as cyan shows with 2 and 10 in the conditional tests.
        EXPECT_EQ(dbEntityLayer(drawing_context, e), 7);
        EXPECT_EQ(dbEntityDepth(drawing_context, e), -1);
        EXPECT_EQ(marker_of(e), TDC_MARK_BAR);
        EXPECT_DOUBLE_EQ(box.x0, 20);
        EXPECT_DOUBLE_EQ(box.y0, 30);
        EXPECT_DOUBLE_EQ(box.x1, 30.6);
        EXPECT_DOUBLE_EQ(box.y1, 70.2);
        const SymbolParameters p = symbol_params(e);
        // The bar symbol has unit size, so the scales are the box's own sizes: 30.6 - 20 = 10.6
        // and 70.2 - 30 = 40.2. The subtraction isn't exact in binary, hence the tolerance.
        EXPECT_NEAR(p.x_scale, 10.6, 1e-9);
        EXPECT_NEAR(p.y_scale, 40.2, 1e-9);
        EXPECT_EQ(p.flags, 0x2C0);
        const std::vector<Point2> at = points(e);
        ASSERT_EQ(at.size(), 2u);
        EXPECT_DOUBLE_EQ(at[1].x, 30.6);

        Ani ani = stored(e);
        ASSERT_TRUE(ani && ani->rectangle);
        const AniRectangle& r = *ani->rectangle;
        // The point reference of the shown value changes its dot to a colon, while the limit
        // expressions below keep their source text.
        EXPECT_STREQ(r.expression, "TANK:LEVEL");
        EXPECT_EQ(r.colour, 7);
        EXPECT_STREQ(r.lower_left, "0");
        EXPECT_STREQ(r.upper_right, "TANK.HIGH");
        for (int i = 0; i < 4; ++i) {
            EXPECT_DOUBLE_EQ(r.corners1[i], c.first[i]) << i;
            EXPECT_DOUBLE_EQ(r.corners2[i], c.second[i]) << i;
        }
        // The data read so far shows the state before the pass; the entity has to be read again to
        // see what the pass wrote.
        ani.reset();

        tdc_fix_bar_sizes();
        ani = stored(e);
        ASSERT_TRUE(ani && ani->rectangle);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(ani->rectangle->corners1[i], c.fixed_first[i], 1e-9) << i;
            EXPECT_NEAR(ani->rectangle->corners2[i], c.fixed_second[i], 1e-9) << i;
        }
        EXPECT_EQ(db_problems(), "");
    }
}

// A missing expression costs the bar its animation only; a missing corner means nothing can be
// placed, so the answer is 0 and the entity count must not move.
TEST_F(Animated, BarWithoutExpressionIsPlacedUnanimatedAndWithoutCornersNothing) {
    const int e = tdc_bar(*object(bar({})), nullptr);
    ASSERT_NE(e, 0);
    EXPECT_EQ(marker_of(e), TDC_MARK_BAR);
    EXPECT_FALSE(stored(e));
    tdc_fix_bar_sizes();
    EXPECT_FALSE(stored(e)) << "the bar-size pass leaves a bar without animation alone";

    const int before = entity_count();
    EXPECT_EQ(tdc_bar(*object({"BAR", "BEGIN", attr("EXPRESSION", " A.PV"), attr("COLOR", " Red"), "END"}), nullptr),
              0);
    EXPECT_EQ(tdc_bar(*object({"BAR", "BEGIN", attr("EXPRESSION", " A.PV"), "  DIMENSIONS", "  BEGIN",
                               attr("LOWER LEFT", " (1, 1)"), "  END", "END"}),
                      nullptr),
              0);
    EXPECT_EQ(entity_count(), before);

    // The shared bar symbol missing: nothing is made either.
    std::filesystem::remove(sym_dir + "/bar.sym");
    // Bars were placed earlier in this test, so the symbol may still be cached; without this the
    // removed file would not be missed.
    dbUncacheSymbol();
    EXPECT_EQ(tdc_bar(*object(bar({attr("EXPRESSION", " A.PV")})), nullptr), 0);
    EXPECT_EQ(entity_count(), before);
}

// ---- conditional rows ------------------------------------------------------------

Branch branch(BranchKind kind, const char* translated) {
    // Condition and translation get the same text. A null leaves both unset, which is how an ELSE
    // looks.
    Branch b;
    b.kind = kind;
    if (translated) {
        b.condition = translated;
        b.translated = translated;
    }
    return b;
}

// A plain colour goes into the second code, with -1000 in the first. With reverse the colour moves
// to the first code and the second is 16. Blinking negates the second code in both forms: red
// blinking is -1000 and -5, red reversed and blinking is 5 and -16. The last case does the same
// with the half-intensity red, 13.
TEST_F(Animated, StateRowsCarryColourCodesAndGotoNegation) {
    const struct {
        int colour;
        bool reverse, blink;
        int32_t first, second;
    } cases[] = {
        {5, false, false, -1000, 5},  // SET RED
        {5, false, true, -1000, -5},  // SET RED BLI
        {5, true, false, 5, 16},      // SET RED REV
        {5, true, true, 5, -16},      // SET RED REV BLI
        {13, false, true, -1000, -13},
    };
    // Made with new here, but still freed by rvFreeAniData through the deleter of Ani.
    Ani ani(new AniData());
    for (const auto& c : cases)
        tdc_add_state_row(ani.get(), std::nullopt, branch(TDC_BRANCH_IF, "B"), c.colour, c.reverse, c.blink);
    ASSERT_EQ(ani->row_count, 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // A row's value is its own index, so rows have to be added in the order in which they
        // should stand.
        EXPECT_EQ(ani->rows[i].value, i);
        EXPECT_EQ(ani->rows[i].match, 2);
        EXPECT_EQ(ani->rows[i].colour, cases[i].first);
        EXPECT_EQ(ani->rows[i].colour2, cases[i].second);
        EXPECT_STREQ(ani->rows[i].condition, "B");
    }
    // A pending GOTO condition is negated and joined in front. The brackets round both parts keep
    // the meaning when either one contains an operator of its own.
    tdc_add_state_row(ani.get(), std::string("A"), branch(TDC_BRANCH_ELSEIF, "B"), 5, false, false);
    EXPECT_STREQ(ani->rows[5].condition, "!(A) && (B)");
}

TEST_F(Animated, NegationJoinsTheEarlierBranches) {
    // The second argument of tdc_negate_conditions is how many leading branches to negate. They
    // are joined by || inside one negation, which means that none of them held; a count past the
    // end, like 9 for three branches, is harmless.
    IfStatement s;
    s.branches = {branch(TDC_BRANCH_IF, "{A:PV} > 1"), branch(TDC_BRANCH_ELSEIF, "{B:PV} == 2"),
                  branch(TDC_BRANCH_ELSE, nullptr)};
    EXPECT_EQ(tdc_negate_conditions(s, 1), "!(({A:PV} > 1))");
    EXPECT_EQ(tdc_negate_conditions(s, 2), "!(({A:PV} > 1) || ({B:PV} == 2))");
    EXPECT_EQ(tdc_negate_conditions(s, 9), "!(({A:PV} > 1) || ({B:PV} == 2))") << "an ELSE has no condition";
}

// ---- post-passes -------------------------------------------------------------------

class PostPass : public Animated {
protected:
    // A conditional instance with rows, as symbol expansion leaves it: its
    // parts linked as children (kLinkSymbolParts).
    int instance = 0;
    void SetUp() override {
        Animated::SetUp();
        const Point2 at{0, 0};
        SymbolParameters sp{};
        // The structure starts zeroed, so both scales have to be set to 1 to give the instance its
        // real size.
        sp.x_scale = sp.y_scale = 1;
        instance = new_symbol_entity(&at, 0, 1, &sp, "$TDC_SYM_DIR/bar", 2, 0, 0, 1, 0, 1);
        ASSERT_NE(instance, 0);
        add_marker(instance, TDC_MARK_CONDITIONAL);
        Ani ani(rvReadAniData(drawing_context, instance, ANI_GRAPHIC));
        // Colour 6 and reverse 1 differ from what the parts have by themselves, so finding them on
        // a part proves that they came from this instance.
        ani->state->default_colour = 6;
        ani->state->reverse = 1;
        // These two rows are stored as the codes (-1000, -5) and (3, 16), the numbers the tests
        // below look for on the parts.
        tdc_add_state_row(ani.get(), std::nullopt, branch(TDC_BRANCH_IF, "{P:PV} > 1"), 5, false, true);
        tdc_add_state_row(ani.get(), std::nullopt, branch(TDC_BRANCH_ELSEIF, "{P:PV} > 2"), 3, true, false);
        ASSERT_TRUE(rvWriteAniData(drawing_context, instance, ani.get()));
    }
    void part(int e) {
        const int16_t id = static_cast<int16_t>(e);
        ASSERT_TRUE(dbConnect(drawing_context, instance, &id, 1, RecordType::CHILD_LIST, 3));
    }
    static int field() {
        // A data field as the passes see it: a text node with a text parameter record. The record
        // is added by hand, so the entity is regenerated afterwards.
        TextParameters p{};
        const int f = new_point_entity(EntityType::TNODE, {5, 5}, 0, 1, 0, 0, 0);
        dbAddSrec(drawing_context, f, RecordType::TEXT_PARAMETERS, 0, sizeof p, &p);
        dbRegen(drawing_context, f);
        return f;
    }
};

// Each kind of part takes the states in its own way: an instance gets a new animation, a field
// passes them on to its linked text, a variant member joins them with its own condition, and a bar
// changes its colour too. A part left out of the links would get nothing, so the test connects
// them all before the pass.
TEST_F(PostPass, StatesReachEveryMemberOfTheConditional) {
    // A plain subpicture instance, a data field with its text, a variant
    // member (one row under its own condition), a bar, and a line that takes
    // nothing.
    const Point2 at{1, 1};
    SymbolParameters sp{};
    sp.x_scale = sp.y_scale = 1;
    const int sub = new_symbol_entity(&at, 0, 1, &sp, "$TDC_SYM_DIR/bar", 1, 0, 0, 1, 0, 1);
    const int f = field();
    TextParameters tp{};
    tp.height = 6;
    const int text = new_text_entity_as_is("%(TDC_X)", 5, 5, 0, &tp, nullptr, 1, 2, 0, 1, 0, 1);
    ASSERT_NE(text, 0);
    // Link number 1 joins a field to the text that stands for it, the same link the VALUE tests
    // follow; symbol parts use link 3.
    const int16_t tid = static_cast<int16_t>(text);
    ASSERT_TRUE(dbConnect(drawing_context, f, &tid, 1, RecordType::CHILD_LIST, 1));
    const int member = field();
    add_marker(member, TDC_MARK_VARIANT_MEMBER);
    {
        Ani v(rvReadAniData(drawing_context, member, ANI_VARIABLE));
        tdc_variant_text({}, Object{}, member, 0);  // child 0: no animation
        EXPECT_FALSE(stored(member));
        // The condition on V differs from the instance's conditions on P, so the joined text shows
        // which part came from where.
        set_variable_row(v.get(), "{V:PV} == 1", "OPEN");
        ASSERT_TRUE(rvWriteAniData(drawing_context, member, v.get()));
    }
    const int bar_sym = tdc_bar(*object(bar({attr("EXPRESSION", " T.PV")})), nullptr);
    const Point2 line_pts[2] = {{0, 0}, {4, 4}};
    const int line = new_line_entity(line_pts, -1, nullptr, 1, 0, 0, 1, 0, 1);
    for (int e : {sub, f, member, bar_sym, line}) part(e);

    // The pass reads the links and the stored animations, so all parts must be connected and
    // written by now.
    tdc_propagate_states();

    {
        SCOPED_TRACE("subpicture instance: a new graphic animation");
        Ani a = stored(sub);
        ASSERT_TRUE(a && a->state);
        EXPECT_EQ(a->state->default_colour, 6);
        ASSERT_EQ(a->row_count, 2);
        EXPECT_STREQ(a->rows[0].condition, "{P:PV} > 1");
        EXPECT_EQ(a->rows[0].colour, -1000);
        // -5 is red blinking, taken over unchanged from the instance's first row.
        EXPECT_EQ(a->rows[0].colour2, -5);
        EXPECT_STREQ(a->rows[1].condition, "{P:PV} > 2");
        EXPECT_EQ(a->rows[1].colour, 3);
        EXPECT_EQ(a->rows[1].colour2, 16);
    }
    {
        SCOPED_TRACE("data field: its text takes the states");
        EXPECT_FALSE(stored(f));
        Ani a = stored(text);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->row_count, 2);
    }
    {
        SCOPED_TRACE("variant member: its own condition joined to each row");
        Ani a = stored(member);
        ASSERT_TRUE(a && a->variable);
        EXPECT_STREQ(a->variable->variable, "*");
        EXPECT_EQ(a->variable->default_colour, 6);
        EXPECT_EQ(a->variable->reverse, 1);
        ASSERT_EQ(a->row_count, 2);
        // The member's single row is repeated for each of the instance's two states, so one row
        // times two states gives two rows. Both keep the member's own condition in front and its
        // text, "OPEN", so it never shows while its own branch is off.
        EXPECT_STREQ(a->rows[0].condition, "({V:PV} == 1) && ({P:PV} > 1)");
        EXPECT_STREQ(a->rows[1].condition, "({V:PV} == 1) && ({P:PV} > 2)");
        EXPECT_STREQ(a->rows[1].shown, "OPEN");
    }
    {
        SCOPED_TRACE("bar: the rectangle takes the default colour");
        Ani a = stored(bar_sym);
        ASSERT_TRUE(a && a->rectangle);
        // The converter gave this bar colour 7 for green; the pass replaces it with the instance's
        // default, 6.
        EXPECT_EQ(a->rectangle->colour, 6);
        EXPECT_EQ(a->row_count, 2);
    }
    EXPECT_FALSE(stored(line));
    EXPECT_TRUE(stored(instance)) << "the instance shows graphics of its own, so it keeps its animation";
    EXPECT_EQ(db_problems(), "");
}

// The two instances part the reasons: "bare" has rows but no graphics and loses its animation,
// "rowless" has an animation without rows and keeps it, and the field under it gets nothing.
TEST_F(PostPass, InstanceWithoutGraphicsLosesItsAnimationAndRowlessOnesAreLeft) {
    // An instance whose symbol draws nothing of its own.
    const int bare = dbNewEntity(drawing_context);
    // Only a type is set, with no symbol and no geometry, so the entity has nothing of its own to
    // draw.
    dbSetType(drawing_context, bare, EntityType::SYMBOL);
    add_marker(bare, TDC_MARK_CONDITIONAL);
    {
        // Copies the animation of the prepared instance, rows included, so its removal can't be
        // put down to missing rows.
        Ani a(rvReadAniData(drawing_context, instance, ANI_STORED));
        ASSERT_TRUE(rvWriteAniData(drawing_context, bare, a.get()));
    }
    // One with an animation of no rows: nothing happens to it or its parts.
    const int rowless = dbNewEntity(drawing_context);
    dbSetType(drawing_context, rowless, EntityType::SYMBOL);
    add_marker(rowless, TDC_MARK_CONDITIONAL);
    {
        Ani a(rvReadAniData(drawing_context, rowless, ANI_GRAPHIC));
        ASSERT_TRUE(rvWriteAniData(drawing_context, rowless, a.get()));
    }
    const int f = field();
    const int16_t id = static_cast<int16_t>(f);
    ASSERT_TRUE(dbConnect(drawing_context, rowless, &id, 1, RecordType::CHILD_LIST, 3));

    tdc_propagate_states();
    EXPECT_FALSE(stored(bare));
    EXPECT_TRUE(stored(rowless));
    EXPECT_FALSE(stored(f));
}

// Line a is linked to the member and line b is not, though the two are otherwise alike; only the
// link may decide which one is marked. The conditional instance from the set-up must stay unmarked
// as well.
TEST_F(PostPass, VariantMembersPartsBecomeDependentAnimatedGraphics) {
    const Point2 at{1, 1};
    SymbolParameters sp{};
    sp.x_scale = sp.y_scale = 1;
    const int member = new_symbol_entity(&at, 0, 1, &sp, "$TDC_SYM_DIR/bar", 1, 0, 0, 1, 0, 1);
    add_marker(member, TDC_MARK_VARIANT_MEMBER);
    const Point2 pts[2] = {{0, 0}, {4, 4}};
    const int a = new_line_entity(pts, -1, nullptr, 1, 0, 0, 1, 0, 1);
    const int b = new_line_entity(pts, -1, nullptr, 1, 0, 0, 1, 0, 1);
    const int16_t ids[1] = {static_cast<int16_t>(a)};
    ASSERT_TRUE(dbConnect(drawing_context, member, ids, 1, RecordType::CHILD_LIST, 3));
    tdc_mark_variant_members();
    EXPECT_NE(dbHasAttr(drawing_context, a, "AnimGraphic"), nullptr);
    EXPECT_NE(dbHasAttr(drawing_context, a, "Dependent"), nullptr);
    EXPECT_EQ(dbHasAttr(drawing_context, member, "Dependent"), nullptr) << "the member itself is not its own part";
    EXPECT_EQ(dbHasAttr(drawing_context, b, "Dependent"), nullptr);
    EXPECT_EQ(dbHasAttr(drawing_context, instance, "Dependent"), nullptr);
    EXPECT_EQ(db_problems(), "");
}

// ---- CONDITIONAL ---------------------------------------------------------------------

TEST_F(Animated, ConditionalPlacesItsFiledSymbolAtItsExtents) {
    // The name of a conditional's symbol is made from the object's offset in its source. The
    // symbol must therefore be filed after parsing and before conversion, and until then the
    // converter answers 0.
    auto o = object({"CONDITIONAL", "BEGIN", attr("INITIAL BEHAVIOR", " Cyan HALF"), "END"});
    EXPECT_EQ(tdc_conditional(*o, nullptr), 0) << "no filed symbol yet";
    // Width 30 and height 20 at (100, 200), so the box below ends at 100 + 30 = 130 and 200 + 20 =
    // 220.
    const double extents[4] = {30, 20, 100, 200};
    file_symbol(conditional_symbol_leaf(o->offset), extents);
    Box box;
    const int e = tdc_conditional(*o, &box);
    ASSERT_NE(e, 0);
    EXPECT_EQ(marker_of(e), TDC_MARK_CONDITIONAL);
    // Cyan is 2 and half intensity adds 8, which gives layer 10.
    EXPECT_EQ(dbEntityLayer(drawing_context, e), 10);
    EXPECT_EQ(dbEntityDepth(drawing_context, e), 0);
    EXPECT_EQ(symbol_params(e).flags, 0x400);
    EXPECT_DOUBLE_EQ(symbol_params(e).x_scale, 1.0);
    const std::vector<Point2> at = points(e);
    ASSERT_EQ(at.size(), 1u);
    EXPECT_DOUBLE_EQ(at[0].x, 100);
    EXPECT_DOUBLE_EQ(at[0].y, 200);
    EXPECT_DOUBLE_EQ(box.x0, 100);
    EXPECT_DOUBLE_EQ(box.y0, 200);
    EXPECT_DOUBLE_EQ(box.x1, 130);
    EXPECT_DOUBLE_EQ(box.y1, 220);
    EXPECT_FALSE(stored(e)) << "no EXPRESSION, no animation";
    EXPECT_EQ(db_problems(), "");
}

TEST_F(Animated, ConditionalSymbolWithoutExtentsStandsAtItsOrigin) {
    auto o = object({"CONDITIONAL", "BEGIN", attr("INITIAL BEHAVIOR", " Red"), "END"});
    file_symbol(conditional_symbol_leaf(o->offset), nullptr);
    // Filled with other numbers on purpose, so the zeros checked below must have been written by
    // the converter.
    Box box{1, 2, 3, 4};
    const int e = tdc_conditional(*o, &box);
    ASSERT_NE(e, 0);
    ASSERT_EQ(points(e).size(), 1u);
    EXPECT_DOUBLE_EQ(points(e)[0].x, 0);
    EXPECT_DOUBLE_EQ(box.x1, 0);
    EXPECT_DOUBLE_EQ(box.y1, 0);
}

// ---- VALUE -------------------------------------------------------------------------

class Value : public Animated {
protected:
    static std::string text_of(int e) {
        // The length of the record bounds the search for the closing zero, so a string stored
        // without one is still read within its data.
        int length = 0;
        const unsigned char* data = dbGetSrecData(drawing_context, e, RecordType::TEXT_STRING, 0, 1, &length);
        return data ? std::string(reinterpret_cast<const char*>(data),
                                  strnlen(reinterpret_cast<const char*>(data), static_cast<size_t>(length)))
                    : std::string();
    }
};

// EXPRESSION stands before the other attributes: an expression goes on
// over every record that is neither an attribute nor an object keyword.
std::vector<std::string> value(const std::vector<std::string>& extra) {
    // Colour and position are fixed here: yellow at column 3, row 4. The tests below work out
    // their layers and coordinates from these two.
    std::vector<std::string> r = {"VALUE", "BEGIN"};
    r.insert(r.end(), extra.begin(), extra.end());
    r.push_back(attr("COLOR", " Yellow"));
    r.push_back(attr("POSITION (X, Y)", " (3, 4)"));
    r.push_back("END");
    return r;
}

// A picture variable needs no animation: the field gets a child text whose string names the
// variable. "&" leads to the prefix TDC_, while "$" and a plain name such as VAR01 lead to _TDC_.
TEST_F(Value, PictureVariablesShowByALinkedText) {
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"&LEVEL", "%(TDC_LEVEL)"},
        {"$LEVEL", "%(_TDC_LEVEL)"},
        {"VAR01", "%(_TDC_VAR01)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        clear_created();
        Box box;
        const int f = tdc_value(*object(value({attr("EXPRESSION", std::string(" ") + c.expression)})), &box);
        ASSERT_NE(f, 0);
        EXPECT_EQ(dbEntityType(drawing_context, f), EntityType::TNODE);
        // No INTENSITY is given, so yellow, 6, takes the half-intensity step of 8 and lands on
        // layer 14.
        EXPECT_EQ(dbEntityLayer(drawing_context, f), 14);
        const std::vector<Point2> at = points(f);
        ASSERT_EQ(at.size(), 1u);
        // Column 3 gives 3 * 8 + 1 = 25 and row 4 gives 4 * 16 + 3 = 67. Cell (1, 1) in the
        // variant test fits the same steps with 9 and 19.
        EXPECT_DOUBLE_EQ(at[0].x, 25);
        EXPECT_DOUBLE_EQ(at[0].y, 67);
        EXPECT_DOUBLE_EQ(box.x0, 25);
        EXPECT_DOUBLE_EQ(box.y1, 67);
        const TextParameters p = text_params(f);
        EXPECT_STREQ(p.font, "TDC");
        EXPECT_FLOAT_EQ(p.height, 9);
        EXPECT_FLOAT_EQ(p.width, 5.0f);
        EXPECT_FLOAT_EQ(p.spacing, 0.6f);
        EXPECT_EQ(p.alignment, 9);
        EXPECT_EQ(p.flags, 0xA1);
        EXPECT_EQ(p.box_colour, 0);
        EXPECT_FALSE(stored(f)) << "no animation";
        const int t = dbFirstIndex(drawing_context, f, RecordType::CHILD_LIST, 1);
        ASSERT_NE(t, 0);
        EXPECT_EQ(dbEntityType(drawing_context, t), EntityType::TEXT);
        EXPECT_EQ(text_of(t), c.text);
        EXPECT_EQ(dbEntityLayer(drawing_context, t), 14);
        EXPECT_EQ(dbEntityDepth(drawing_context, t), 2);
        EXPECT_NE(dbHasAttr(drawing_context, t, "AnimGraphic"), nullptr);
        EXPECT_EQ(db_problems(), "");
    }
}

// The format picks both the variable and its printf form. TEXT reads the variable with _S added
// and prints a string, left-aligned to 12 characters for TEXT:12. I999 has three digits and
// becomes %3d; R999.99 is six characters wide with the point and has two decimals, so %6.2f. The
// case of the parameter name is kept, as "mode" shows.
TEST_F(Value, PointReferencesGetAVariableAnimation) {
    const struct {
        const char* expression;
        const char* format;
        const char* variable;
        const char* printf;
    } cases[] = {
        {"PUMP1.MODE", "TEXT", "PUMP1:MODE_S", "%s"}, {"PUMP1.mode", "TEXT:12", "PUMP1:mode_S", "%-12s"},
        {"PUMP1.MODE", "I999", "PUMP1:MODE", "%3d"},  {"TANK.PV", "R999.99", "TANK:PV", "%6.2f"},
        {"TANK.PV", nullptr, "TANK:PV", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression + std::string(" ") + (c.format ? c.format : "-"));
        clear_created();
        std::vector<std::string> extra = {attr("EXPRESSION", std::string(" ") + c.expression)};
        if (c.format) extra.push_back(attr("FORMAT", std::string(" ") + c.format));
        const int f = tdc_value(*object(value(extra)), nullptr);
        ASSERT_NE(f, 0);
        EXPECT_EQ(dbFirstIndex(drawing_context, f, RecordType::CHILD_LIST, 1), 0) << "no linked text";
        Ani a = stored(f);
        ASSERT_TRUE(a && a->variable);
        EXPECT_STREQ(a->variable->variable, c.variable);
        // Without a FORMAT both a null and an empty string are accepted as no format.
        if (c.printf) EXPECT_STREQ(a->variable->format, c.printf);
        else EXPECT_TRUE(!a->variable->format || !*a->variable->format);
        // The field shows the value itself, so there are no conditions to choose between.
        EXPECT_EQ(a->row_count, 0);
    }
}

TEST_F(Value, ReverseSmallAndMissingParts) {
    const int f = tdc_value(*object(value({attr("EXPRESSION", " &X"), attr("REVERSE", " on"),
                                           attr("TEXT SIZE", " SMALL"), attr("INTENSITY", " FULL")})),
                            nullptr);
    ASSERT_NE(f, 0);
    // Reversed text moves its colour to the box behind it: yellow at full intensity, 6, becomes
    // the box colour and the text itself goes to layer 0.
    EXPECT_EQ(dbEntityLayer(drawing_context, f), 0);
    EXPECT_EQ(text_params(f).box_colour, 6);
    EXPECT_FLOAT_EQ(text_params(f).height, 6);
    // Row 4 in small text lies at 33, not at 67 as in the normal size, because small rows stand
    // closer together.
    EXPECT_DOUBLE_EQ(points(f)[0].y, 33);

    // Without EXPRESSION, or with an empty one, the field shows nothing: no
    // text, no animation.
    for (const auto& extra : {std::vector<std::string>{}, std::vector<std::string>{attr("EXPRESSION", "  ")}}) {
        const int bare = tdc_value(*object(value(extra)), nullptr);
        ASSERT_NE(bare, 0);
        EXPECT_FALSE(stored(bare));
        EXPECT_EQ(dbFirstIndex(drawing_context, bare, RecordType::CHILD_LIST, 1), 0);
    }

    const int before = entity_count();
    // The position is what a field can't do without. Here it is missing, so the answer is 0 and
    // the drawing stays as it was.
    EXPECT_EQ(tdc_value(*object({"VALUE", "BEGIN", attr("EXPRESSION", " &X"), attr("COLOR", " Red"), "END"}), nullptr),
              0);
    EXPECT_EQ(entity_count(), before);
}

// ---- VARIANT -------------------------------------------------------------------------

class Variant : public Value {
protected:
    void SetUp() override {
        Value::SetUp();
        // A symbol 10 by 10 at the origin, filed under the name that picture PIC and subpicture
        // VALVE combine to. The variant's reference can't be placed without it.
        const double extents[4] = {10, 10, 0, 0};
        file_symbol("PIC-VALVE", extents);
    }
};

std::vector<std::string> text_child(const char* string, int y) {
    // The three blanks in front of the string don't reach the animation: the rows are expected to
    // show "OPEN" and "CLOSED" without them.
    return {"  TEXT", "  BEGIN", attr("STRING", std::string("   ") + string),
            attr("POSITION (X, Y)", " (1, " + std::to_string(y) + ")"), "  END"};
}

// The order of the children is what the tests rest on: FIRST is child 0, the subpicture 1, OPEN 2
// and CLOSED 3. The first branch belongs to child 1, the second to child 2 and the third to child
// 3. An empty expression leaves the record out altogether.
std::vector<std::string> variant(const std::string& expression) {
    std::vector<std::string> r = {"VARIANT", "BEGIN"};
    if (!expression.empty()) r.push_back(attr("EXPRESSION", " " + expression));
    for (const auto& c : text_child("FIRST", 1)) r.push_back(c);
    for (const std::string& c :
         {std::string("  SUBPICTURE REFERENCE"), std::string("  BEGIN"), attr("SUBPICTURE USED", " VALVE"),
          attr("SCALE (X, Y)", " (1, 1)"), std::string("    DIMENSIONS"), std::string("    BEGIN"),
          attr("LOWER LEFT", " (100, 100)"), attr("UPPER RIGHT", " (120, 110)"), std::string("    END"),
          std::string("  END")})
        r.push_back(c);
    for (const auto& c : text_child("OPEN", 2)) r.push_back(c);
    for (const auto& c : text_child("CLOSED", 3)) r.push_back(c);
    r.push_back("  LINE");
    r.push_back("END");
    return r;
}

// Each branch shows one member: the IF the instance, the ELSEIF the text OPEN and the ELSE the
// text CLOSED, whose condition is the negation of both earlier ones. The text FIRST stands before
// the branches and gets no animation.
TEST_F(Variant, MembersBindToTheBranchesOfTheFirstStatement) {
    auto o = object(variant("IF A.PV = 1 THEN X ELSEIF B.PV = 2 THEN Y ELSE Z"));
    Box box;
    EXPECT_TRUE(tdc_variant(*o, true, &box));
    const std::vector<int> made = created();
    ASSERT_EQ(made.size(), 4u) << "three texts and the instance; the LINE is skipped";
    const int first = made[0], sub = made[1], open = made[2], closed = made[3];
    EXPECT_EQ(dbEntityType(drawing_context, sub), EntityType::SYMBOL);
    for (int e : made) EXPECT_EQ(marker_of(e), TDC_MARK_VARIANT_MEMBER) << e;
    // Depths count down from 4 to 1 in the order of the children, so no two members share one.
    EXPECT_EQ(dbEntityDepth(drawing_context, first), 4);
    EXPECT_EQ(dbEntityDepth(drawing_context, sub), 3);
    EXPECT_EQ(dbEntityDepth(drawing_context, open), 2);
    EXPECT_EQ(dbEntityDepth(drawing_context, closed), 1);

    EXPECT_FALSE(stored(first)) << "child 0 has no branch";
    Ani a = stored(sub);
    // An instance is shown or hidden through a graphic animation, a text through a variable one;
    // the two kinds are kept apart here.
    ASSERT_TRUE(a && a->state && !a->variable);
    EXPECT_EQ(a->state->default_colour, 0);
    ASSERT_EQ(a->row_count, 1);
    EXPECT_STREQ(a->rows[0].condition, "{A:PV} == 1");
    EXPECT_EQ(a->rows[0].match, 2);
    // -1000 in both codes leaves the colour alone: this row carries the condition but sets no
    // colour.
    EXPECT_EQ(a->rows[0].colour, -1000);
    EXPECT_EQ(a->rows[0].colour2, -1000);
    a = stored(open);
    ASSERT_TRUE(a && a->variable);
    EXPECT_STREQ(a->variable->variable, "*");
    ASSERT_EQ(a->row_count, 1);
    EXPECT_STREQ(a->rows[0].condition, "{B:PV} == 2");
    EXPECT_STREQ(a->rows[0].shown, "OPEN");
    a = stored(closed);
    ASSERT_TRUE(a && a->row_count == 1);
    EXPECT_STREQ(a->rows[0].condition, "!(({A:PV} == 1) || ({B:PV} == 2))");
    EXPECT_STREQ(a->rows[0].shown, "CLOSED");

    // The box joins the members: the texts' cells and the reference's corners.
    EXPECT_DOUBLE_EQ(box.x0, 9);
    EXPECT_DOUBLE_EQ(box.y0, 19);
    EXPECT_DOUBLE_EQ(box.x1, 120);
    EXPECT_DOUBLE_EQ(box.y1, 110);
    EXPECT_EQ(db_problems(), "");
}

// The answer is false when the second argument is false, even though four members were made, and
// also when it is true but no member came out. A member without a branch of its own is still
// placed and marked, just not animated.
TEST_F(Variant, PicturePassAnswersFalseAndShortOrMissingExpressionsAnimateFewer) {
    EXPECT_FALSE(tdc_variant(*object(variant("IF A.PV = 1 THEN X")), false, nullptr));
    std::vector<int> made = created();
    ASSERT_EQ(made.size(), 4u);
    EXPECT_TRUE(stored(made[1]));
    EXPECT_FALSE(stored(made[2])) << "no second branch";
    EXPECT_FALSE(stored(made[3]));

    clear_created();
    EXPECT_FALSE(tdc_variant(*object(variant("")), false, nullptr));
    made = created();
    ASSERT_EQ(made.size(), 4u);
    for (int e : made) {
        EXPECT_FALSE(stored(e)) << e;
        EXPECT_EQ(marker_of(e), TDC_MARK_VARIANT_MEMBER);
    }
    // A LINE is not a kind of member a variant makes, so this variant ends up with none.
    Box box{1, 2, 3, 4};
    EXPECT_FALSE(tdc_variant(*object({"VARIANT", "BEGIN", "  LINE", "END"}), true, &box)) << "no member made";
}

// ---- CONDITIONAL rows from the source ----------------------------------------------------

TEST_F(Animated, ConditionalRowsFollowItsStatements) {
    // A branch with GOTO makes no row; its condition is negated and put before those of later
    // statements, so "IF A THEN GOTO; IF B ..." gives "!(A) && (B)". An ELSE that sets a colour
    // makes no row either but becomes the default: SET BLUE REV gives default 3 with reverse on.
    // BLI without a colour blinks in the default colour, hence -2 for cyan. A GOTO in an ELSE
    // negates the ELSE's own condition, which is already a negation, so two of them stand in a
    // row.
    const struct {
        const char* expression;
        int default_colour, reverse;
        std::vector<std::string> conditions;
        std::vector<int> colours;  // colour, second colour per row
    } cases[] = {
        {"IF A THEN GOTO; IF B THEN SET RED", 2, 0, {"!(A) && (B)"}, {-1000, 5}},
        {"IF A THEN SET RED REV BLI ELSE SET BLUE REV", 3, 1, {"A"}, {5, -16}},
        {"IF A THEN SET RED BLI ELSEIF B THEN SET BLI", 2, 0, {"A", "B"}, {-1000, -5, -1000, -2}},
        {"IF A THEN SET RED ELSE GOTO; IF B THEN SET GREEN", 2, 0, {"A", "!(!((A))) && (B)"}, {-1000, 5, -1000, 7}},
        {"IF A THEN GOTO; IF B THEN GOTO; IF C THEN SET RED", 2, 0, {"!(B) && (C)"}, {-1000, 5}},
    };
    const double extents[4] = {10, 10, 0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        clear_created();
        auto o = object({"CONDITIONAL", "BEGIN", attr("EXPRESSION", std::string(" ") + c.expression),
                         attr("INITIAL BEHAVIOR", " Cyan"), attr("INTENSITY", " FULL"), "END"});
        // The symbol is filed anew for each case, under the leaf that belongs to the offset of the
        // object just parsed.
        file_symbol(conditional_symbol_leaf(o->offset), extents);
        const int e = tdc_conditional(*o, nullptr);
        ASSERT_NE(e, 0);
        Ani a = stored(e);
        ASSERT_TRUE(a && a->state);
        EXPECT_EQ(a->state->default_colour, c.default_colour);
        EXPECT_EQ(a->state->reverse, c.reverse);
        ASSERT_EQ(a->row_count, static_cast<int>(c.conditions.size()));
        for (int i = 0; i < a->row_count; ++i) {
            EXPECT_EQ(a->rows[i].value, i);
            EXPECT_STREQ(a->rows[i].condition, c.conditions[static_cast<size_t>(i)].c_str());
            // Two numbers belong to each row, at 2 * i and 2 * i + 1. In the third case row 1
            // takes elements 2 and 3, -1000 and -2.
            EXPECT_EQ(a->rows[i].colour, c.colours[static_cast<size_t>(2 * i)]);
            EXPECT_EQ(a->rows[i].colour2, c.colours[static_cast<size_t>(2 * i + 1)]);
        }
    }
}

// ---- the saved drawing -----------------------------------------------------------------

TEST_F(Variant, SavedDrawingOfEveryAnimatedObjectPassesTheDatabaseCheck) {
    // Makes one object of each animated kind, runs the three post-passes on them and saves. The
    // check runs before saving and again on the loaded file, so a failure shows which side it came
    // from.
    const double extents[4] = {10, 10, 0, 0};
    auto cond = object({"CONDITIONAL", "BEGIN", attr("EXPRESSION", " IF P.PV > 1 THEN SET GREEN BLI"),
                        attr("INITIAL BEHAVIOR", " Red"), "END"});
    file_symbol(conditional_symbol_leaf(cond->offset), extents);
    const int c = tdc_conditional(*cond, nullptr);
    const int b = tdc_bar(*object(bar({attr("EXPRESSION", " T.PV")})), nullptr);
    const int v = tdc_value(*object(value({attr("EXPRESSION", " &LEVEL")})), nullptr);
    // This value refers to a point and gets an animation, while &LEVEL above gets a linked text
    // instead; that is why the count of animated entities below has one value in it and not two.
    const int w = tdc_value(*object(value({attr("EXPRESSION", " P.PV"), attr("FORMAT", " R99.9")})), nullptr);
    ASSERT_TRUE(c && b && v && w);
    EXPECT_FALSE(tdc_variant(*object(variant("IF A.PV = 1 THEN X ELSE Y")), false, nullptr));
    tdc_propagate_states();
    tdc_mark_variant_members();
    tdc_fix_bar_sizes();
    EXPECT_EQ(db_problems(), "");

    // Saving comes after the passes, since they rewrite the animations that the file has to hold.
    const std::string path = (dir / "picture.vzd").string();
    ASSERT_EQ(dbSavePart(drawing_context, path.c_str(), nullptr), DB_SAVE_OK);
    SavedDrawing saved(path);
    ASSERT_TRUE(saved.loaded());
    EXPECT_EQ(db_problems(saved.context()), "");
    int markers = 0, animated = 0;
    for (int e = dbNextEntity(saved.context(), 0); e; e = dbNextEntity(saved.context(), e)) {
        markers += dbGetSrec(saved.context(), e, RecordType::IMPORT_MARKER, 0, 1) != nullptr;
        Ani a(rvReadAniData(saved.context(), e, ANI_STORED));
        animated += a != nullptr;
    }
    EXPECT_EQ(markers, 2 + 4) << "the bar, the conditional and the four variant members";
    // The variant has an IF and an ELSE, so of its four members children 1 and 2 are animated;
    // with the conditional, the bar and the point value that makes five.
    EXPECT_EQ(animated, 5) << "the conditional, the bar, the point value and two variant members";
}

// ---- a whole import ----------------------------------------------------------------------

// intdc on the sample picture through the command loop: the post-passes
// after symbol expansion.
class Imported : public Animated {
protected:
    // Unlike the other fixtures, this one needs the real commands, because import() goes through
    // the command loop.
    void register_commands() override { tdc_register_commands(); }
    void SetUp() override {
        Animated::SetUp();
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before an import reads them.
        std::ofstream(dir / "enum.txt") << tdc_test::kEnumerations;
        std::ofstream(dir / "keys.txt") << tdc_test::kQueKeys;
        // Binary mode keeps the CR LF written by as_text as it is on every platform.
        std::ofstream(dir / "PLANT.DX", std::ios::binary) << tdc_test::as_text(tdc_test::sample_picture());
        gfxSetTestMode(1);
    }
    void TearDown() override {
        gfxSetTestMode(0);
        Animated::TearDown();
    }
    void import() {
        // PLANT.DX is read when the command runs, so a test may write another picture over it
        // first.
        run("Input Tdc File " + (dir / "PLANT.DX").string() + " Enumerations " + (dir / "enum.txt").string() +
            " Quekeys " + (dir / "keys.txt").string() + " :\n");
    }
    static std::vector<int> marked(TdcMark mark, int type) {
        // The type is needed besides the mark because variant members can be texts as well as
        // symbol instances.
        std::vector<int> out;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
            if (marker_of(e) == mark && dbEntityType(drawing_context, e) == type) out.push_back(e);
        return out;
    }
};

// Runs the sample picture through the real command and checks one object of each kind that a
// post-pass completes. The counts asserted here depend on sample_picture() and must change with
// it.
TEST_F(Imported, PostPassesFinishWhatTheExpansionBuilt) {
    import();
    EXPECT_EQ(db_problems(), "");

    // The tank conditional: its member text shows its colour states.
    const std::vector<int> conditionals = marked(TDC_MARK_CONDITIONAL, EntityType::SYMBOL);
    ASSERT_EQ(conditionals.size(), 1u);
    int texts = 0;
    int16_t* ids = nullptr;
    // The list is allocated for the caller, who frees it with std::free. Its first entry is the
    // entity asked about, so the loop over the parts starts at 1.
    const int n = dbGenerateFamily(drawing_context, conditionals[0], &ids, 0);
    for (int i = 1; i < n; ++i) {
        if (dbEntityType(drawing_context, ids[i]) != EntityType::TEXT) continue;
        ++texts;
        Ani a = stored(ids[i]);
        ASSERT_TRUE(a && a->state);
        // The sample's INITIAL BEHAVIOR is CYAN FULL, which is colour 2.
        EXPECT_EQ(a->state->default_colour, 2);
        ASSERT_EQ(a->row_count, 2);
        // The names of the enumeration have become their positions in it: AUTO is 1 here and MAN
        // is 0 in the next row.
        EXPECT_STREQ(a->rows[0].condition, "{LOOP:MODE} == 1");
        EXPECT_EQ(a->rows[0].colour2, 7);
        EXPECT_STREQ(a->rows[1].condition, "{LOOP:MODE} == 0");
        EXPECT_EQ(a->rows[1].colour2, -5);
    }
    std::free(ids);
    EXPECT_EQ(texts, 1);

    // The variant's subpicture member: shown under the first branch, its
    // parts dependent animated graphics.
    const std::vector<int> members = marked(TDC_MARK_VARIANT_MEMBER, EntityType::SYMBOL);
    ASSERT_EQ(members.size(), 1u);
    Ani a = stored(members[0]);
    ASSERT_TRUE(a && a->row_count == 1);
    EXPECT_STREQ(a->rows[0].condition, "{LOOP:MODE} == 1");
    // The pointer still holds the list just freed, so it is cleared before it is used again.
    ids = nullptr;
    const int parts = dbGenerateFamily(drawing_context, members[0], &ids, 0);
    // Makes sure that there are parts at all; otherwise the loop below would pass without checking
    // anything.
    EXPECT_GT(parts, 1);
    for (int i = 1; i < parts; ++i) {
        EXPECT_NE(dbHasAttr(drawing_context, ids[i], "AnimGraphic"), nullptr) << ids[i];
        EXPECT_NE(dbHasAttr(drawing_context, ids[i], "Dependent"), nullptr) << ids[i];
    }
    std::free(ids);

    // The bar: 20 by 160, its full state the whole box.
    const std::vector<int> bars = marked(TDC_MARK_BAR, EntityType::SYMBOL);
    ASSERT_EQ(bars.size(), 1u);
    a = stored(bars[0]);
    ASSERT_TRUE(a && a->rectangle);
    EXPECT_STREQ(a->rectangle->expression, "LOOP:PV");
    // The empty bar already has the full width, 580 - 560 = 20, and the full one the height, 240 -
    // 80 = 160.
    EXPECT_DOUBLE_EQ(a->rectangle->corners1[2], 20);
    EXPECT_DOUBLE_EQ(a->rectangle->corners2[3], 160);
}

// A second import runs the post-passes again on a drawing that still holds the first picture. If
// they took up the earlier objects too, conditions would be joined twice, so the records of the
// first picture are compared before and after.
TEST_F(Imported, ASecondImportLeavesTheFirstOnesAnimationsAsTheyAre) {
    // A variant inside a conditional: its member texts show under their
    // branch and the conditional's states together.
    using namespace tdc_test;
    // The namespace is spelled out because the fixture has a static object() of its own that would
    // be found first. ZERO takes the place of child 0, so AUTO gets the IF branch and OTHER the
    // ELSE.
    const Records variant = tdc_test::object(
        "VARIANT", Records{attr("EXPRESSION", "IF LOOP.MODE = AUTO THEN 1 ELSE 2")} +
                       tdc_test::object("TEXT", {attr("STRING", "   ZERO"), attr("POSITION (X, Y)", "(2, 2)")}) +
                       tdc_test::object("TEXT", {attr("STRING", "   AUTO"), attr("POSITION (X, Y)", "(2, 3)")}) +
                       tdc_test::object("TEXT", {attr("STRING", "   OTHER"), attr("POSITION (X, Y)", "(2, 4)")}));
    const Records conditional = tdc_test::object(
        "CONDITIONAL",
        Records{attr("EXPRESSION", "IF LOOP.MODE = CAS THEN SET RED"), attr("INITIAL BEHAVIOR", "GREEN")} + variant);
    // Replaces the sample picture that SetUp wrote under the same name.
    std::ofstream(dir / "PLANT.DX", std::ios::binary)
        << as_text(variables() + tdc_test::object("PICTURE", Records{attr("PICTURE NAME", "PLANT")} + conditional));
    import();
    // AUTO is 1 and CAS is 2, so the joined condition can never hold at run time; the test is only
    // about how its text is put together.
    bool joined = false;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
        if (Ani a = stored(e); a && a->row_count == 1 && a->rows[0].condition)
            joined = joined || std::string(a->rows[0].condition) == "({LOOP:MODE} == 1) && ({LOOP:MODE} == 2)";
    EXPECT_TRUE(joined) << "the member's own condition and the conditional's";
    std::string before;
    // Takes down the raw bytes of the records of types 202 to 206, each with its entity number in
    // front. The length is passed along so that zero bytes inside the data are kept.
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
        for (int type = 202; type <= 206; ++type)
            for (int k = 1; Srec* r = dbGetSrec(drawing_context, e, type, 0, k); ++k)
                before += std::to_string(e) + ":" + std::string(reinterpret_cast<char*>(r->data), r->length) + "\n";
    // Marks the end of the first picture: entities with higher numbers come from the second
    // import.
    const int last = dbLastEntity();
    // The answer has to be waiting before the command runs, since nobody is there to give it.
    gfxQueueTestAnswer("yes");
    import();
    // Without new entities the comparison below would hold trivially, so the test stops here in
    // that case.
    ASSERT_GT(dbLastEntity(), last) << "the second picture was added";
    std::string after;
    // The walk goes by rising entity number, so it can stop at the first one past the old end;
    // nothing of the second picture enters the text.
    for (int e = dbNextEntity(drawing_context, 0); e && e <= last; e = dbNextEntity(drawing_context, e))
        for (int type = 202; type <= 206; ++type)
            for (int k = 1; Srec* r = dbGetSrec(drawing_context, e, type, 0, k); ++k)
                after += std::to_string(e) + ":" + std::string(reinterpret_cast<char*>(r->data), r->length) + "\n";
    EXPECT_EQ(after, before);
    EXPECT_EQ(db_problems(), "");
}

}  // namespace
