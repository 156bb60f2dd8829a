// The TDC passes, symbol filing, the static converters, symbol expansion
// and intdc itself, on sources written here and converted into a drawing
// that is read back from its records.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "geometry/construct.h"
#include "import/tdc/convert.h"
#include "import/tdc/names.h"
#include "import/tdc/passes.h"
#include "import/tdc/rebuild.h"
#include "import/tdc/tdc.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumview/lumview_qt.h"
#include "platform/lumwin/lumwin.h"
#include "tests/support/command_fixture.h"
#include "tests/support/dbcheck.h"
#include "tests/tdc/tdc_source.h"

namespace {

using namespace tdc;
using namespace tdc_test;
namespace fs = std::filesystem;

// Each test starts from a fresh import state with the picture name "PIC" and a symbol folder of
// its own below the fixture's dir. The helpers build input (lines, attribute blocks, record
// streams) and read results back from the drawing's records, so a converter is judged by what it
// stored and not just by its return value.
class Passes : public CommandTest {
protected:
    std::string sym_dir;
    std::string warnings;

    void register_commands() override { tdc_register_commands(); }
    // The base SetUp runs first because dir comes from it. TDC_SYM_DIR must point at the new
    // folder before a test files or places a symbol, since the names used here are spelled
    // "$TDC_SYM_DIR/...". The symbol cache is dropped because several tests file different
    // contents under one name, such as PIC-VALVE.
    void SetUp() override {
        CommandTest::SetUp();
        sym_dir = (dir / "sym").string();
        fs::create_directories(sym_dir);
        setenv("TDC_SYM_DIR", sym_dir.c_str(), 1);
        reset_import();
        Import& im = current_import();
        im.tables.picture_name = "PIC";
        im.sym_dir = sym_dir;
        im.translator.warn = [this](const std::string& w) { warnings += w; };
        dbUncacheSymbol();
    }
    // Undoes SetUp and leaves the base class for last. The environment variable belongs to the
    // whole process, so a value left behind would reach the tests that run after this one.
    void TearDown() override {
        reset_import();
        dbUncacheSymbol();
        unsetenv("TDC_SYM_DIR");
        CommandTest::TearDown();
    }

    // A symbol "$TDC_SYM_DIR/<leaf>" of the given entities (deleted after
    // filing), with the attribute values given as record bodies.
    void file_symbol(const std::string& leaf, const std::vector<int>& entities, std::vector<AttributeNode> attrs = {}) {
        // Entity numbers are handled as int here, but the filing call takes an array of 16-bit
        // ids, hence the narrowed copy.
        std::vector<int16_t> ids(entities.begin(), entities.end());
        char path[1024];
        ASSERT_TRUE(dbResolveSymName(("$TDC_SYM_DIR/" + leaf).c_str(), path, sizeof path, 1));
        // Chains the nodes into a linked list. The vector does not grow after this, so the
        // addresses stay valid, and the last node keeps the null next that node() gave it. Writing
        // i + 1 < size rather than i < size - 1 keeps an empty vector from wrapping round.
        for (size_t i = 0; i + 1 < attrs.size(); ++i) attrs[i].next = &attrs[i + 1];
        // The reference point is the origin, so the symbol's own coordinates are those its
        // entities were drawn with.
        const Point2 ref{0, 0};
        ASSERT_EQ(dbFileSymbol(drawing_context, path, ids.data(), static_cast<int>(ids.size()), &ref, 0.0,
                               dbViewport(drawing_context, 0), attrs.empty() ? nullptr : attrs.data(), 1, 0),
                  0);
        // The originals go once the file is written, so that the entities a test finds afterwards
        // are those it placed or expanded itself.
        for (int e : entities) dbDeleteEntity(drawing_context, e);
    }
    static int line(Point2 a, Point2 b, int layer = 1) {
        const Point2 pts[2] = {a, b};
        return new_line_entity(pts, -1, nullptr, layer, 0, 0, 1, 0, 1);
    }
    // A value block for an attribute node: the slot, then the bytes.
    static std::vector<unsigned char> reals(std::vector<double> v) {
        // The extra leading double is the 8-byte slot. reals({10, 5}) therefore gives 24 bytes,
        // with 10 at offset 8 and 5 at offset 16.
        v.insert(v.begin(), 0.0);
        std::vector<unsigned char> b(v.size() * sizeof(double));
        std::memcpy(b.data(), v.data(), b.size());
        return b;
    }
    static std::vector<unsigned char> text(const std::string& t) {
        // The slot of a text is two bytes, and a closing zero follows the characters: "&A,&B"
        // becomes 2 + 5 + 1 = 8 bytes. The zeros are added as counted strings because a plain
        // literal would end at the first of them.
        const std::string body = std::string(2, '\0') + t + std::string(1, '\0');
        return std::vector<unsigned char>(body.begin(), body.end());
    }
    // The node borrows the body and does not copy it, so the vector must outlive the filing.
    // Taking a non-const reference makes callers keep a named vector, as a temporary would not
    // bind. An empty body gives a null value of size 0, which is how a bare marker such as
    // RelLayer is written.
    static AttributeNode node(const char* name, int type, std::vector<unsigned char>& body) {
        AttributeNode n{};
        std::snprintf(n.name, sizeof n.name, "%s", name);
        n.type = static_cast<uint8_t>(type);
        n.size = static_cast<int32_t>(body.size());
        n.value = body.empty() ? nullptr : body.data();
        return n;
    }

    // The object of the records, parsed as the picture pass parses it.
    static std::unique_ptr<Object> parse(const Records& records) {
        // The records go through the same text form and stream reader as a file would. The first
        // record is read as the keyword and the rest is left for parse_object. The check inside is
        // an EXPECT because an ASSERT can only be used in a function that returns void.
        Stream s;
        const std::string t = as_text(records);
        s.bytes.assign(t.begin(), t.end());
        set_record_mode(&s);
        std::string keyword;
        EXPECT_TRUE(read_record(&s, &keyword, nullptr, true));
        return parse_object(keyword, &s, false);
    }
    static Stream stream(const std::string& bytes) {
        Stream s;
        s.bytes.assign(bytes.begin(), bytes.end());
        set_record_mode(&s);
        return s;
    }

    // Reads the placement of a symbol entity. If the record is missing the test is marked as
    // failed and the caller gets zeroed parameters, so a scale of 0 in the output points here.
    static SymbolParameters params(int e) {
        SymbolParameters p{};
        EXPECT_TRUE(recordRead(dbGetSrec(drawing_context, e, RecordType::SYMBOL_PARAMETERS, 0, 1), &p));
        return p;
    }
    // A symbol entity keeps the name it was placed under in its text record. The unexpanded form
    // with $TDC_SYM_DIR comes back, and an entity without such a record gives an empty string.
    static std::string name_of(int e) {
        int length = 0;
        const unsigned char* d = dbGetSrecData(drawing_context, e, RecordType::TEXT_STRING, 0, 1, &length);
        return d ? std::string(reinterpret_cast<const char*>(d), TextString::length(d, length)) : "";
    }
    // The parameters are separate records numbered from 1, read until the first number that has
    // none. The result keeps their order, which the tests compare as well.
    static std::vector<std::string> mmi(int e) {
        std::vector<std::string> out;
        int length = 0;
        for (int n = 1; const unsigned char* d =
                            dbGetSrecData(drawing_context, e, RecordType::RAVONA_MMI_PARAMETER, 0, n, &length);
             ++n)
            out.emplace_back(reinterpret_cast<const char*>(d), RavonaMmiParameter::length(d, length));
        return out;
    }
    // The child list is a packed run of 16-bit ids in raw record bytes. Each is copied out with
    // memcpy because the bytes need not be aligned, zero ids are passed over as empty places, and
    // a missing list gives an empty result.
    static std::vector<int> children(int e, int kind) {
        int16_t* ids = nullptr;
        std::vector<int> out;
        int length = 0;
        const unsigned char* d = dbGetSrecData(drawing_context, e, RecordType::CHILD_LIST, kind, 1, &length);
        for (int i = 0; d && i + 1 < length; i += 2) {
            int16_t id;
            std::memcpy(&id, d + i, 2);
            if (id) out.push_back(id);
        }
        (void)ids;
        return out;
    }
    static std::vector<int> of_type(int type) {
        std::vector<int> out;
        for (int e = dbNextEntity(drawing_context, kLastAttrEntity); e; e = dbNextEntity(drawing_context, e))
            if (dbEntityType(drawing_context, e) == type) out.push_back(e);
        return out;
    }
    // Lists folders as well as files, relative to the given one. The order of a directory walk is
    // not specified, so the names are sorted before a test compares them with a fixed list.
    static std::vector<std::string> files(const fs::path& in) {
        std::vector<std::string> out;
        for (const auto& f : fs::recursive_directory_iterator(in)) out.push_back(f.path().lexically_relative(in));
        std::sort(out.begin(), out.end());
        return out;
    }
};

// ---------------------------------------------------------------- expansion

TEST_F(Passes, ExpansionBuildsThePartsKeepsTheirLinksAndTakesTheSymbolsAttributes) {
    const int l = line({0, 0}, {10, 0}, 3);
    const int node_e = new_point_entity(EntityType::TNODE, {5, 5}, 0, 4, 0, 0, 1);
    TextParameters tp{};
    tp.height = 5;
    const int t = new_text_entity("T", 5, 5, 0, &tp, nullptr, 4, 0, 0, 1, 0, 1);
    const int16_t tid = static_cast<int16_t>(t);
    // The text hangs on the node before both are filed. The expansion must then turn this link
    // into one between the copies, which the check on parts[1] and parts[2] looks at.
    ASSERT_TRUE(dbConnect(drawing_context, node_e, &tid, 1, RecordType::CHILD_LIST, kLinkLabelText));
    auto extents = reals({10, 5});
    // The order given here is the order of the parts later on: parts[0] is the line, parts[1] the
    // node and parts[2] the text.
    file_symbol("PIC-S", {l, node_e, t}, {node("Extents", 3, extents)});

    // With relative layers the copies all land on layer 7, the instance's own. Without them the
    // line stays on 3 and the node on 4, the layers they were drawn on.
    for (const bool relative : {true, false}) {
        SCOPED_TRACE(relative);
        SymbolParameters p{};
        p.x_scale = p.y_scale = 1.0;
        p.flags = kSymbolRelativeLayers;
        const Point2 at{100, 100};
        const int inst = new_symbol_entity(&at, 0, 1, &p, "$TDC_SYM_DIR/PIC-S", 7, 0, 0, 1, 0, 1);
        ASSERT_NE(inst, 0);
        const int first = rebuild_symbol_instance(inst, 7, 0, relative);
        ASSERT_NE(first, 0);
        const std::vector<int> parts = children(inst, kLinkSymbolParts);
        ASSERT_EQ(parts.size(), 3u);
        // The text node's text is the copy of the text, not the definition's.
        const std::vector<int> texts = children(parts[1], kLinkLabelText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], parts[2]);
        // The line began at x 0 in the symbol and the instance stands at (100, 100), so its copy
        // begins at x 100.
        EXPECT_EQ(points(parts[0])[0].x, 100);
        EXPECT_EQ(dbEntityLayer(drawing_context, parts[0]), relative ? 7 : 3);
        EXPECT_EQ(dbEntityLayer(drawing_context, parts[1]), relative ? 7 : 4);
        // The instance was made without attributes, so Extents can only have come from the
        // symbol's file during the expansion.
        EXPECT_NE(dbHasAttr(drawing_context, inst, "Extents"), nullptr);
        // An instance that has its parts is left alone.
        EXPECT_EQ(rebuild_symbol_instance(inst, 7, 0, relative), 0);
        EXPECT_EQ(children(inst, kLinkSymbolParts).size(), 3u);
    }
    EXPECT_EQ(db_problems(), "");
}

// A plain line is no symbol, and a symbol whose file does not exist has nothing to expand. Both
// return 0, and the instance without a file stays in the drawing with no parts.
TEST_F(Passes, ExpansionRefusesWhatIsNoBareInstance) {
    EXPECT_EQ(rebuild_symbol_instance(line({0, 0}, {1, 1}), 0, 0, true), 0);
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1.0;
    const Point2 at{0, 0};
    const int missing = new_symbol_entity(&at, 0, 1, &p, "$TDC_SYM_DIR/none", 1, 0, 0, 1, 0, 1);
    EXPECT_EQ(rebuild_symbol_instance(missing, 0, 0, true), 0);
    EXPECT_TRUE(children(missing, kLinkSymbolParts).empty());
}

// A subpicture that holds an instance of itself ends with a warning, not
// with the drawing full of copies.
TEST_F(Passes, ExpansionOfASymbolHoldingItselfStops) {
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1.0;
    const Point2 at{0, 0};
    const int l = line({0, 0}, {1, 1});
    // The instance names a symbol that has not been filed yet. It is then filed into that very
    // symbol, which closes the loop.
    const int self = new_symbol_entity(&at, 0, 1, &p, "$TDC_SYM_DIR/PIC-LOOP", 1, 0, 0, 1, 0, 0);
    file_symbol("PIC-LOOP", {l, self});
    const int inst = new_symbol_entity(&at, 0, 1, &p, "$TDC_SYM_DIR/PIC-LOOP", 1, 0, 0, 1, 0, 1);
    ASSERT_NE(inst, 0);
    console_text().clear();
    tdc_rebuild_symbols();
    EXPECT_NE(console_text().find("nested more than 32 deep"), std::string::npos);
    // Each level adds one line and one instance, so 32 levels make some 64 entities. The bound of
    // 200 leaves room for that and still fails if the copying runs on.
    EXPECT_LT(entity_count(), 200);
}

// ---------------------------------------------------------------- static converters

TEST_F(Passes, LinesAndSolidsTakeTheirVerticesAndColour) {
    // One set of records serves both converters. The vertices are out of order on purpose: the
    // smallest x and y, -5 and -3, come from different points, as do the largest, 9 and 7, so the
    // box must follow each axis by itself.
    const Records three = {attr("COLOR", "Blue"), attr("NUMBER OF VERTICES", "3"), attr("VERTICES (X, Y)", "(1, 2)"),
                           attr("VERTICES (X, Y)", "(-5, 7)"), attr("VERTICES (X, Y)", "(9, -3)")};
    Box box{};
    const int l = tdc_line(*parse(object("LINE", three)), &box);
    ASSERT_NE(l, 0);
    EXPECT_EQ(dbEntityType(drawing_context, l), EntityType::STRING);
    EXPECT_EQ(dbEntityLayer(drawing_context, l), 11);  // blue at half intensity
    EXPECT_EQ(points(l).size(), 3u);
    EXPECT_EQ(box.x0, -5);
    EXPECT_EQ(box.y0, -3);
    EXPECT_EQ(box.x1, 9);
    EXPECT_EQ(box.y1, 7);

    const int s = tdc_solid(*parse(object("SOLID", three)), &box);
    ASSERT_NE(s, 0);
    EXPECT_EQ(dbEntityType(drawing_context, s), EntityType::POLYGON);
    std::vector<Point2> ring;
    ASSERT_TRUE(read_coordinate_list(drawing_context, s, kCoordOuterBoundary, 1, &ring));
    // The three vertices become four points because a polygon's boundary is stored closed, with
    // the first point repeated at the end.
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_EQ(ring[3].x, ring[0].x);
    EXPECT_EQ(ring[3].y, ring[0].y);

    // The count and the vertices must agree: a count of 3 with two vertices, a count of 0, and
    // vertices without a count are all refused.
    const Records bad[] = {
        {attr("NUMBER OF VERTICES", "3"), attr("VERTICES (X, Y)", "(1, 2)"), attr("VERTICES (X, Y)", "(3, 4)")},
        {attr("NUMBER OF VERTICES", "0")},
        {attr("VERTICES (X, Y)", "(1, 2)"), attr("VERTICES (X, Y)", "(3, 4)")},
    };
    // A refused object must return 0 and also leave nothing half built in the drawing, so the
    // entities are counted around the loop.
    const int before = entity_count();
    for (const Records& b : bad) {
        EXPECT_EQ(tdc_line(*parse(object("LINE", b)), nullptr), 0);
        EXPECT_EQ(tdc_solid(*parse(object("SOLID", b)), nullptr), 0);
    }
    EXPECT_EQ(entity_count(), before);
}

TEST_F(Passes, TextsStandInCharacterCells) {
    // Position (3, 4) is a cell, not a point. A small text stands at x 3 * 8 + 1 = 25 and y 4 * 8
    // + 1 = 33; at the default size the rows are 16 high, which gives y 4 * 16 + 3 = 67. LARGE
    // yields the same place and height as the default.
    struct Case {
        Records extra;
        double x, y, height;
        int layer;
        bool boxed;
    } cases[] = {
        {{attr("TEXT SIZE", "SMALL")}, 3 * 8 + 1, 4 * 8 + 1, 6, 9, false},
        {{}, 3 * 8 + 1, 4 * 16 + 3, 9, 9, false},
        {{attr("TEXT SIZE", "LARGE"), attr("INTENSITY", "FULL")}, 25, 67, 9, 1, false},
        {{attr("REVERSE", "ON")}, 25, 67, 9, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        Box box{};
        // The case's own records are added after the common ones. The string has blanks at both
        // ends: the three in front are dropped and the two behind are kept, so "HELLO  " is
        // expected below.
        const Records r = Records{attr("STRING", "   HELLO  "), attr("POSITION (X, Y)", "(3, 4)")} + c.extra;
        const int t = tdc_text(*parse(object("TEXT", r)), TDC_MEMBER_TEXT, &box);
        ASSERT_NE(t, 0);
        EXPECT_EQ(dbEntityType(drawing_context, t), EntityType::TEXT);
        EXPECT_EQ(dbEntityLayer(drawing_context, t), c.layer);
        EXPECT_EQ(dbEntityDepth(drawing_context, t), 2);
        EXPECT_EQ(points(t)[0].x, c.x);
        EXPECT_EQ(points(t)[0].y, c.y);
        // The text's point is the upper-left corner of the box it reports. The box handed in is
        // all zeros, and x0 comes out as 25, so those zeros are not merged in as if they were a
        // point already covered.
        EXPECT_EQ(box.x0, c.x);
        EXPECT_EQ(box.y1, c.y);
        TextParameters tp{};
        ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, t, RecordType::TEXT_PARAMETERS, 0, 1), &tp));
        EXPECT_STREQ(tp.font, "TDC");
        EXPECT_EQ(tp.height, c.height);
        EXPECT_EQ(tp.alignment, 9);
        // REVERSE adds 0x80 to the flags and swaps the colours: the text goes to layer 0 and its
        // box takes 9, the layer the text has without REVERSE.
        EXPECT_EQ(tp.flags, c.boxed ? 0xA1 : 0x21);
        EXPECT_EQ(tp.box_colour, c.boxed ? 9 : 0);
        EXPECT_NE(dbHasAttr(drawing_context, t, "AnimGraphic"), nullptr);
        int length = 0;
        const unsigned char* s = dbGetSrecData(drawing_context, t, RecordType::TEXT_STRING, 0, 1, &length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s), TextString::length(s, length)), "HELLO  ");
    }
    // Nothing without a string or a position.
    EXPECT_EQ(tdc_text(*parse(object("TEXT", {attr("STRING", ""), attr("POSITION (X, Y)", "(1, 1)")})), TDC_MEMBER_TEXT,
                       nullptr),
              0);
    EXPECT_EQ(tdc_text(*parse(object("TEXT", {attr("STRING", "   A")})), TDC_MEMBER_TEXT, nullptr), 0);
}

// The same TEXT object becomes a data field when it belongs to a conditional or a variant. The two
// differ in one point: the conditional's field has a text entity linked to it as its label, the
// variant's has none.
TEST_F(Passes, MemberTextsAreDataFields) {
    const Records r = {attr("STRING", "   ON"), attr("POSITION (X, Y)", "(1, 1)"), attr("REVERSE", "ON")};
    const int conditional = tdc_text(*parse(object("TEXT", r)), TDC_MEMBER_CONDITIONAL, nullptr);
    ASSERT_NE(conditional, 0);
    EXPECT_EQ(dbEntityType(drawing_context, conditional), EntityType::TNODE);
    EXPECT_EQ(dbEntityLayer(drawing_context, conditional), 0);
    TextParameters tp{};
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, conditional, RecordType::TEXT_PARAMETERS, 0, 1), &tp));
    EXPECT_EQ(tp.flags & kTextFlagBoxColour, kTextFlagBoxColour);
    EXPECT_EQ(tp.box_colour, 0);
    const std::vector<int> text = children(conditional, kLinkLabelText);
    ASSERT_EQ(text.size(), 1u);
    EXPECT_EQ(dbEntityType(drawing_context, text[0]), EntityType::TEXT);

    const int variant = tdc_text(*parse(object("TEXT", r)), TDC_MEMBER_VARIANT, nullptr);
    ASSERT_NE(variant, 0);
    EXPECT_EQ(dbEntityType(drawing_context, variant), EntityType::TNODE);
    EXPECT_TRUE(children(variant, kLinkLabelText).empty());
    EXPECT_EQ(db_problems(), "");
}

// The index picks a name from the comma list, the & is replaced by TDC_, and the value follows the
// equals sign. A number is taken as it is, while a point reference such as X.PV is put in braces
// with a colon, {X:PV}. Index 2 in a list of two names is refused.
TEST_F(Passes, SubpictureParametersNameTheirValues) {
    std::string out;
    ASSERT_TRUE(tdc_subpicture_parameter(&out, "&A,&B", 0, "5"));
    EXPECT_EQ(out, "TDC_A=5");
    ASSERT_TRUE(tdc_subpicture_parameter(&out, "&A,&B", 1, "X.PV"));
    EXPECT_EQ(out, "TDC_B={X:PV}");
    ASSERT_TRUE(tdc_subpicture_parameter(&out, "&TAG", 0, "FIC101.PV"));
    EXPECT_EQ(out, "TDC_TAG={FIC101:PV}");
    EXPECT_FALSE(tdc_subpicture_parameter(&out, "&A,&B", 2, "1"));
}

TEST_F(Passes, SubpictureReferencesAreScaledMirroredAndCarryTheirParameters) {
    // The symbol is 20 by 10 and the box below is 40 by 60, so the scales are 40 / 20 = 2 and 60 /
    // 10 = 6 in all four cases. The signs in SCALE never reach the stored scales; they become an
    // angle, the mirror flag and another corner.
    auto extents = reals({20, 10});
    auto names = text("&A,&B");
    file_symbol("PIC-VALVE", {line({0, 0}, {20, 10})}, {node("Extents", 3, extents), node("ParamA", 4, names)});
    // Mirroring turns y over and a half turn reverses both axes. A negative y is thus a mirror
    // alone, two negatives are a half turn alone, and a negative x needs both together. The
    // insertion point moves to the matching corner, for example (140, 200) for (-1, 1), so that
    // the symbol still fills the box.
    struct Case {
        const char* scale;
        double x, y, angle;
        bool mirrored;
    } cases[] = {
        {"(1, 1)", 100, 200, 0, false},
        {"(1, -1)", 100, 260, 0, true},
        {"(-1, -1)", 140, 260, M_PI, false},
        {"(-1, 1)", 140, 200, M_PI, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        Box box{};
        const Records r =
            Records{attr("SUBPICTURE USED", "VALVE"), attr("SCALE (X, Y)", c.scale), attr("PARAMETER VALUE", "5"),
                    attr("PARAMETER VALUE", "X.PV"),  attr("COLOR", "RED"),          attr("INTENSITY", "FULL")} +
            dimensions("(100, 200)", "(140, 260)");
        const int e = tdc_subpicture_reference(*parse(object("SUBPICTURE REFERENCE", r)), &box);
        ASSERT_NE(e, 0);
        EXPECT_EQ(name_of(e), "$TDC_SYM_DIR/PIC-VALVE");
        EXPECT_EQ(dbEntityLayer(drawing_context, e), 5);
        EXPECT_EQ(points(e)[0].x, c.x);
        EXPECT_EQ(points(e)[0].y, c.y);
        const SymbolParameters p = params(e);
        EXPECT_DOUBLE_EQ(p.x_scale, 2.0);
        EXPECT_DOUBLE_EQ(p.y_scale, 6.0);
        EXPECT_NEAR(p.angle, c.angle, 1e-9);
        EXPECT_EQ(p.flags, (c.mirrored ? kSymbolMirrored : 0) | kSymbolFollowDepth);
        // Values are paired with the names in the symbol's ParamA by position: the first PARAMETER
        // VALUE goes to &A and the second to &B.
        EXPECT_EQ(mmi(e), (std::vector<std::string>{"TDC_A=5", "TDC_B={X:PV}"}));
        // The reported box is the rectangle from the source, whichever corner the symbol is
        // inserted at.
        EXPECT_EQ(box.x0, 100);
        EXPECT_EQ(box.y1, 260);
    }
}

TEST_F(Passes, ReferencesFindTheSharedSymbolsAndRefuseAZeroExtentsAxis) {
    // A height of 0 would be a divisor when the 40 high target box is turned into a scale, so the
    // reference is refused with a message and no entity is made.
    auto flat = reals({20, 0});
    file_symbol("PIC-FLAT", {line({0, 0}, {20, 0})}, {node("Extents", 3, flat)});
    auto shared = reals({1, 1});
    std::vector<unsigned char> none;
    // This symbol has no picture prefix and a lower-case name, unlike the picture's own ones.
    // RelLayer has no value; its presence alone is what sets the relative layers flag on the
    // reference.
    file_symbol("quarter", {line({0, 0}, {1, 1})}, {node("Extents", 3, shared), node("RelLayer", 1, none)});
    file_symbol("PIC-PLAIN", {line({0, 0}, {1, 1})});
    auto ref = [&](const char* used) {
        const Records r = Records{attr("SUBPICTURE USED", used), attr("SCALE (X, Y)", "(1, 1)")} +
                          dimensions("(0, 0)", "(30, 40)");
        return tdc_subpicture_reference(*parse(object("SUBPICTURE REFERENCE", r)), nullptr);
    };
    console_text().clear();
    EXPECT_EQ(ref("FLAT"), 0);
    EXPECT_NE(console_text().find("Extents of zero height"), std::string::npos);

    // There is no PIC-QUARTER in the folder, so the reference falls to the shared symbol in lower
    // case. Its Extents are 1 by 1, which makes the x scale the full width of the box, 30.
    const int q = ref("QUARTER");
    ASSERT_NE(q, 0);
    EXPECT_EQ(name_of(q), "$TDC_SYM_DIR/quarter");
    EXPECT_DOUBLE_EQ(params(q).x_scale, 30.0);
    EXPECT_EQ(params(q).flags & kSymbolRelativeLayers, kSymbolRelativeLayers);

    const int plain = ref("PLAIN");  // no Extents: placed as it was drawn
    ASSERT_NE(plain, 0);
    EXPECT_DOUBLE_EQ(params(plain).x_scale, 1.0);
    EXPECT_EQ(ref("MISSING"), 0);
}

// A target is a unit symbol stretched over its rectangle: (10, 20) to (50, 30) gives the scales 40
// and 10. The fill mode is part of the symbol's name, and OUTLINE has one flag more than
// INVISIBLE, 0x40.
TEST_F(Passes, TargetsArePickSymbolsOverTheirBox) {
    for (const char* mode : {"INVISIBLE", "OUTLINE"}) {
        SCOPED_TRACE(mode);
        Box box{};
        const Records r = Records{attr("FILL MODE", mode), attr("TARGET ACTION", "SCHEM(OVERVIEW);")} +
                          dimensions("(10, 20)", "(50, 30)");
        const int e = tdc_target(*parse(object("TARGET", r)), &box);
        ASSERT_NE(e, 0);
        EXPECT_EQ(name_of(e), std::string("$TDC_SYM_DIR/target-") + mode);
        EXPECT_EQ(dbEntityDepth(drawing_context, e), -1);
        const SymbolParameters p = params(e);
        EXPECT_EQ(p.flags, std::string(mode) == "INVISIBLE" ? 0x280 : 0x2C0);
        EXPECT_EQ(p.x_scale, 40);
        EXPECT_EQ(p.y_scale, 10);
        EXPECT_EQ(points(e).size(), 2u);
        const Srec* select = dbHasAttr(drawing_context, e, "SelectBox");
        ASSERT_NE(select, nullptr);
        // The value is one 8-byte slot and at least four doubles, so 40 bytes must be there before
        // the copy below skips the slot and reads them.
        ASSERT_GE(select->length, 5 * 8);
        double v[4];
        std::memcpy(v, select->data + 8, sizeof v);
        EXPECT_EQ(v[2], 1.0);
        // The argument of SCHEM is a picture name, which the action list must hold as the name of
        // a drawing file.
        EXPECT_NE(std::string(dbHasTextAttr(drawing_context, e, "ActionList")).find("OVERVIEW.vzd"), std::string::npos);
        EXPECT_EQ(box.x1, 50);
    }
    // Without DIMENSIONS there is no rectangle to cover, so no target is made.
    EXPECT_EQ(tdc_target(*parse(object("TARGET", {attr("FILL MODE", "INVISIBLE")})), nullptr), 0);
}

// ---------------------------------------------------------------- filing

TEST_F(Passes, NamesFromTheSourceStayInsideTheSymbolFolder) {
    // Separators, the dollar sign, control characters and the leading dots each become an
    // underscore, so "../x" turns into three underscores and the x. A dot inside a name such as
    // V-1.2 stays, and an empty name becomes "_" so that there is always a file name.
    EXPECT_EQ(clean_leaf("../x"), "___x");
    EXPECT_EQ(clean_leaf("a\\b/c$HOME\x01"), "a_b_c_HOME_");
    EXPECT_EQ(clean_leaf(""), "_");
    EXPECT_EQ(clean_leaf("V-1.2"), "V-1.2");

    const Records sub = object("SUBPICTURE ../x",
                               object("LINE", {attr("NUMBER OF VERTICES", "2"), attr("VERTICES (X, Y)", "(0, 0)"),
                                               attr("VERTICES (X, Y)", "(5, 5)")}));
    tdc_file_subpicture(*parse(sub));
    EXPECT_EQ(failed_symbol_files(), 0);
    // The listing starts one level above the symbol folder, so a file that had slipped out to the
    // parent would show up here.
    EXPECT_EQ(files(dir), (std::vector<std::string>{"sym", "sym/PIC-___x.sym"}));
}

TEST_F(Passes, FilingWorksInADatabaseOfItsOwn) {
    // An entity of the user's that has nothing to do with the symbol. It lies far from the
    // conditional's objects, so if it were filed with them the width and height checked below
    // would be far too large.
    const int mine = line({500, 500}, {600, 600});
    const std::string before = db_dump();
    Records conditional = {"CONDITIONAL", "BEGIN", attr("INITIAL BEHAVIOR", "RED")};
    conditional = conditional +
                  object("LINE", {attr("NUMBER OF VERTICES", "2"), attr("VERTICES (X, Y)", "(10, 20)"),
                                  attr("VERTICES (X, Y)", "(30, 50)")}) +
                  object("TEXT", {attr("STRING", "   T"), attr("POSITION (X, Y)", "(1, 1)")}) + Records{"END"};
    // A record of padding, so that the conditional's keyword record ends at
    // offset 255.
    std::string head = as_text(variables());
    const size_t keyword_end = 255;
    // The symbol is named after the offset where the keyword's record ends, in hexadecimal: 255
    // gives 000000ff. What is left after the variables and the 13 bytes of the keyword record is
    // filled by one record, whose own line end takes two bytes. The variables must stay short
    // enough for this, as the sizes are unsigned and would wrap.
    const size_t pad = keyword_end - head.size() - std::string("CONDITIONAL\r\n").size();
    head += std::string(pad - 2, 'C') + "\r\n";
    Stream s = stream(head + as_text(conditional));
    tdc_conditional_pass(&s);
    EXPECT_EQ(failed_symbol_files(), 0);
    EXPECT_EQ(db_dump(), before);  // the user's drawing is as it was
    ASSERT_NE(dbEntityType(drawing_context, mine), -1);
    ASSERT_TRUE(fs::exists(sym_dir + "/cond_PIC-000000ff.sym"));
    // Only what the converters made is in the symbol: the line, the data
    // field and its text.
    DrawingContext* def = nullptr;
    const int* ids = nullptr;
    int count = 0;
    ASSERT_TRUE(dbSymbolDefinition("$TDC_SYM_DIR/cond_PIC-000000ff", &def, &ids, &count));
    EXPECT_EQ(count, 3);
    SymbolFacts facts;
    ASSERT_TRUE(symbol_facts("$TDC_SYM_DIR/cond_PIC-000000ff", &facts));
    // In x the symbol runs from the text at 9 to the line's end at 30, which is 21. In y it runs
    // from 19, the text's 1 * 16 + 3, to 50, which is 31.
    EXPECT_EQ(facts.width, 21);  // the line (10, 20)-(30, 50) and the text at (9, 19)
    EXPECT_EQ(facts.height, 31);
    EXPECT_EQ(facts.x0, 9);  // the text's cell position x 1 * 8 + 1
    EXPECT_EQ(facts.y0, 19);
    EXPECT_EQ(facts.picture, "PIC");

    // The picture pass places the conditional under the same name, at the
    // lower-left corner of what it covers.
    s.position = 0;
    std::string r;
    // Reads on from the start of the same stream until the keyword is in r. Using one stream for
    // both passes makes the offsets agree, and so the name that was filed and the name that is
    // placed.
    while (read_record(&s, &r, nullptr, true) && r != "CONDITIONAL") {
    }
    const std::unique_ptr<Object> o = parse_object(r, &s, false);
    ASSERT_EQ(o->offset, 255u);
    const int inst = tdc_conditional(*o, nullptr);
    ASSERT_NE(inst, 0);
    EXPECT_EQ(name_of(inst), "$TDC_SYM_DIR/cond_PIC-000000ff");
    EXPECT_EQ(points(inst)[0].x, 9);
}

TEST_F(Passes, SubpictureFilesCarryExtentsParametersAndRelativeLayers) {
    // The line runs from (2, 3) to (12, 8), which gives the width 10 and height 5 expected below
    // although it does not start at the origin. DIMENSIONS is an object a subpicture cannot use:
    // it is reported, and the rest is filed all the same.
    const Records sub = object(
        "SUBPICTURE VALVE", Records{attr("PARAMETER", "&A"), attr("PARAMETER TYPE", "INTEGER"), attr("PARAMETER", "&B"),
                                    attr("INHERITED BEHAVIOR", "TRUE")} +
                                object("LINE", {attr("NUMBER OF VERTICES", "2"), attr("VERTICES (X, Y)", "(2, 3)"),
                                                attr("VERTICES (X, Y)", "(12, 8)")}) +
                                object("DIMENSIONS", {}));
    console_text().clear();
    tdc_file_subpicture(*parse(sub));
    EXPECT_NE(console_text().find("Warning: SUBPICTURE object DIMENSIONS not processed"), std::string::npos);
    SymbolFacts facts;
    ASSERT_TRUE(symbol_facts("$TDC_SYM_DIR/PIC-VALVE", &facts));
    EXPECT_EQ(facts.width, 10);
    EXPECT_EQ(facts.height, 5);
    EXPECT_TRUE(facts.relative_layers);
    EXPECT_EQ(facts.parameter_names, "&A,&B");

    // A phantom is not filed.
    fs::remove(sym_dir + "/PIC-VALVE.sym");
    tdc_file_subpicture(*parse(object(
        "SUBPICTURE VALVE", Records{attr("SUBPIC TYPE", "PHANTOM")} +
                                object("LINE", {attr("NUMBER OF VERTICES", "2"), attr("VERTICES (X, Y)", "(2, 3)"),
                                                attr("VERTICES (X, Y)", "(12, 8)")}))));
    EXPECT_FALSE(fs::exists(sym_dir + "/PIC-VALVE.sym"));
}

TEST_F(Passes, AFileOfAnotherPictureOrAFailedWriteIsAnError) {
    auto other = text("OTHER");
    // A file already stands under the name the subpicture will get, but its TdcPicture attribute
    // names another picture than the current "PIC". That attribute decides the ownership, not the
    // file's name.
    file_symbol("PIC-VALVE", {line({0, 0}, {1, 1})}, {node("TdcPicture", 4, other)});
    const auto size_before = fs::file_size(sym_dir + "/PIC-VALVE.sym");
    const Records sub = object("SUBPICTURE VALVE",
                               object("LINE", {attr("NUMBER OF VERTICES", "2"), attr("VERTICES (X, Y)", "(0, 0)"),
                                               attr("VERTICES (X, Y)", "(30, 30)")}));
    console_text().clear();
    tdc_file_subpicture(*parse(sub));
    EXPECT_EQ(failed_symbol_files(), 1);
    EXPECT_NE(console_text().find("belongs to picture OTHER; it is not overwritten"), std::string::npos);
    EXPECT_EQ(fs::file_size(sym_dir + "/PIC-VALVE.sym"), size_before);

    // The same picture's own file is written again.
    reset_import();
    // The reset has cleared the picture name and begun the count of failed files anew, so the name
    // is set again here and the 0 below speaks for this filing alone.
    current_import().tables.picture_name = "OTHER";
    tdc_file_subpicture(*parse(sub));
    EXPECT_EQ(failed_symbol_files(), 0);

    // The folder does not exist, so the write itself fails and not the check of the owner. The
    // failure is both counted and reported.
    setenv("TDC_SYM_DIR", (dir / "missing").c_str(), 1);
    console_text().clear();
    tdc_file_subpicture(*parse(sub));
    EXPECT_EQ(failed_symbol_files(), 1);
    EXPECT_NE(console_text().find("cannot be written"), std::string::npos);
}

// ---------------------------------------------------------------- the command

class Command : public Passes {
protected:
    // Adds the two tables the command reads beside the picture. Test mode lets the questions asked
    // during a run be answered from a queue, without a window.
    void SetUp() override {
        Passes::SetUp();
        std::ofstream(dir / "enum.txt") << kEnumerations;
        std::ofstream(dir / "keys.txt") << kQueKeys;
        gfxSetTestMode(1);
    }
    void TearDown() override {
        gfxSetTestMode(0);
        Passes::TearDown();
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // Writes the command as a user would type it, closed by the colon and a line end. Anything in
    // extra goes in behind the last file name and must bring its own leading blank, as " Dump"
    // does.
    void intdc_run(const std::string& name, const std::string& extra = "") {
        run("Input Tdc File " + (dir / name).string() + " Enumerations " + (dir / "enum.txt").string() + " Quekeys " +
            (dir / "keys.txt").string() + extra + " :\n");
    }
    // A file that cannot be opened reads as an empty string, so a dump that was never written
    // fails the comparison with the expected text instead of stopping the test.
    std::string slurp(const std::string& name) {
        std::ifstream f(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
};

TEST_F(Command, TheDumpWritesOneLinePerRecordAndChangesNothing) {
    const Records records = sample_picture();
    // The expected dump is built straight from the records. The same text must come out of both
    // layouts of the source, the one with line ends and the counted one.
    std::string expected;
    for (const std::string& r : records) expected += r + "\n";
    const std::string before = db_dump();
    for (const auto& [name, bytes] :
         {std::pair<std::string, std::string>{"PIC.DX", as_text(records)}, {"CNT.DX", as_counted(records)}}) {
        SCOPED_TRACE(name);
        write(name, bytes);
        intdc_run(name, " Dump");
        // Cutting the last two characters and adding txt turns PIC.DX into PIC.txt, the dump's
        // place beside its source.
        EXPECT_EQ(slurp(name.substr(0, name.size() - 2) + "txt"), expected);
    }
    EXPECT_EQ(db_dump(), before);
    EXPECT_TRUE(fs::is_empty(sym_dir));

    // An existing dump is overwritten only when the user says so.
    write("PIC.txt", "keep");
    // The answer is queued before the run because the question comes up inside it.
    gfxQueueTestAnswer("no");
    intdc_run("PIC.DX", " Dump");
    EXPECT_EQ(slurp("PIC.txt"), "keep");
    gfxQueueTestAnswer("yes");
    intdc_run("PIC.DX", " Dump");
    EXPECT_EQ(slurp("PIC.txt"), expected);
}

TEST_F(Command, TheImportIsOneUndoStepAndAsksBeforeAddingToUnsavedWork) {
    write("PLANT.DX", as_text(sample_picture()));
    const std::string before = db_dump();
    // Empties the undo list first, so that the one undo further down can only take back the
    // import.
    dbClearUndo(drawing_context);
    intdc_run("PLANT.DX");
    EXPECT_EQ(failed_symbol_files(), 0);
    EXPECT_GT(entity_count(), 20);
    // The import also sets the size of the viewport to the picture's. It must be part of the same
    // step, as the undo is expected to bring back the width of 1000 along with removing the
    // entities.
    EXPECT_EQ(dbViewport(drawing_context, 0)->width, 640.0);
    EXPECT_EQ(db_problems(), "");
    // The prefix is now PLANT, taken from the name of the source file, since the command does not
    // use the "PIC" that the fixture set.
    EXPECT_TRUE(fs::exists(sym_dir + "/PLANT-VALVE.sym"));
    // The drawing's own parameters.
    const std::vector<std::string> own = mmi(kDrawingEntity);
    EXPECT_NE(std::find(own.begin(), own.end(), "_CURRENT=$TDC_GRAPHIC_DIR/PLANT.vzd"), own.end());
    EXPECT_NE(std::find(own.begin(), own.end(), "_DRAWINGTYPE=MIMIC"), own.end());

    ASSERT_GT(dbUndoLast(drawing_context), 0);
    EXPECT_EQ(entity_count(), 0);
    EXPECT_EQ(dbViewport(drawing_context, 0)->width, 1000.0);

    // With unsaved changes, a no leaves the drawing as it is.
    line({1, 1}, {2, 2});
    // Puts the line on the undo list as a change of the user's. This is what makes the drawing
    // count as unsaved, so that the import asks first.
    dbStackUndo(drawing_context, made_after(kLastAttrEntity), kUndoCreated);
    const int count = entity_count();
    gfxQueueTestAnswer("no");
    intdc_run("PLANT.DX");
    EXPECT_EQ(entity_count(), count);
    (void)before;
}

TEST_F(Command, UnreadableFilesAndASourceWithoutVariablesChangeNothing) {
    write("PLANT.DX", as_text(sample_picture()));
    Records body = sample_picture();
    // The sample begins with the variables' records, so cutting that many from the front leaves a
    // picture that is whole apart from them.
    body.erase(body.begin(), body.begin() + static_cast<long>(variables().size()));
    write("NOVARS.DX", as_text(body));
    const std::string before = db_dump();
    // One input is wrong in each case and the others are good, so the message can only be about
    // that one. An empty message selects the sentence about the VARIABLES record instead of the
    // one about an unreadable file.
    const struct {
        std::string source, enumerations, que_keys, message;
    } cases[] = {
        {"MISSING.DX", "enum.txt", "keys.txt", "MISSING.DX"},
        {"PLANT.DX", "none.txt", "keys.txt", "none.txt"},
        {"PLANT.DX", "enum.txt", "none.txt", "none.txt"},
        {"NOVARS.DX", "enum.txt", "keys.txt", ""},
    };
    console_text().clear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + c.enumerations + " " + c.que_keys);
        // The message may be written to the standard streams or to the console buffer. All three
        // are gathered into one text, so the test holds whichever of them is used.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        run("Input Tdc File " + (dir / c.source).string() + " Enumerations " + (dir / c.enumerations).string() +
            " Quekeys " + (dir / c.que_keys).string() + " :\n");
        std::string out = testing::internal::GetCapturedStdout();
        out += testing::internal::GetCapturedStderr();
        out += console_text();
        // Emptied for the next case. Two cases in a row name none.txt, and the text of the first
        // would otherwise satisfy the second.
        console_text().clear();
        // Said on the console, with the file and why.
        const std::string said = c.message.empty()
                                     ? "The TDC picture " + (dir / c.source).string() +
                                           " has no VARIABLES record. Nothing was imported."
                                     : "The file " + (dir / c.message).string() + " cannot be read: it does not exist.";
        EXPECT_NE(out.find(said), std::string::npos) << out;
        EXPECT_EQ(db_dump(), before);
        EXPECT_TRUE(fs::is_empty(sym_dir));
    }
}

TEST_F(Command, AFailedSymbolWriteEndsTheImportWithTheDrawingUnchanged) {
    write("PLANT.DX", as_text(sample_picture()));
    // The source and the tables are good, so the import gets as far as filing its symbols and
    // fails there. The drawing must come out as it went in, though the error arises in the middle
    // of the work.
    setenv("TDC_SYM_DIR", (dir / "missing").c_str(), 1);
    const std::string before = db_dump();
    console_text().clear();
    intdc_run("PLANT.DX");
    EXPECT_NE(console_text().find("The import of"), std::string::npos);
    EXPECT_NE(console_text().find("could not be written"), std::string::npos);
    EXPECT_EQ(db_dump(), before);

    // Now there is no symbol folder at all, not just a missing one. The drawing must again stay as
    // it was.
    unsetenv("TDC_SYM_DIR");
    console_text().clear();
    intdc_run("PLANT.DX");
    EXPECT_EQ(db_dump(), before);
}

// What the imported picture looks like: the canvas painted by the real
// painter shows the picture's colours where its objects stand. The picture
// is kept as tdc_screen.png in the build folder.
class Screen : public Command {
protected:
    // Painting needs the one QGuiApplication of the process, so it is made once and left alive to
    // the end. Qt keeps references to argc and argv, which is why they are static. The offscreen
    // platform is only a default: a platform set in the environment is kept.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_passes";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    }
};

TEST_F(Screen, TheCanvasShowsThePicture) {
    // The shared symbols the data folder ships.
    const fs::path shipped = fs::path(QUARN_TEST_DATA_DIR) / "tdc";
    // Without these symbols the bar and its like could not be drawn and the colour checks would
    // fail for no fault of the import, so the test is skipped.
    if (!fs::exists(shipped / "bar.sym")) GTEST_SKIP() << "the shared symbols are made by the built program";
    for (const auto& f : fs::directory_iterator(shipped))
        fs::copy_file(f.path(), fs::path(sym_dir) / f.path().filename());
    write("PLANT.DX", as_text(sample_picture()));
    intdc_run("PLANT.DX");
    ASSERT_GT(entity_count(), 20);
    ASSERT_EQ(gfxZoomSheet(display, 0, 0, 0, 640, 480), 1);
    QImage img(1000, 800, QImage::Format_RGB32);
    QPainter p(&img);
    lumview_paint(display, 0, p, img.rect());
    // The painter has to be finished with the image before the image is saved and its pixels are
    // read.
    p.end();
    img.save(QString(QUARN_BINARY_DIR) + "/tdc_screen.png");
    // The sheet maps 640 x 480 onto the canvas; a model point's pixel.
    const double unit = std::min(1000.0 / 640.0, 800.0 / 480.0);
    // Whether a pixel next to the model point has the colour.
    auto near = [&](double x, double y, QRgb colour) {
        // The smaller ratio, 1000 / 640 = 1.5625, fits the whole sheet, and the rest is split
        // evenly as margins: ox is 0 and oy is (800 - 750) / 2 = 25.
        const double ox = (1000 - 640 * unit) / 2, oy = (800 - 480 * unit) / 2;
        // Model y runs upwards and pixel rows run downwards, hence the subtraction. The point (80,
        // 80) falls on pixel 125 across and 800 - 25 - 125 = 650 down.
        const int px = int(ox + x * unit), py = int(800 - oy - y * unit);
        // Looks at a square of five by five pixels, as rounding may move an edge or a thin line by
        // a pixel. The mask drops the alpha byte, so that the plain colour values can be compared.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if ((img.pixel(px + dx, py + dy) & 0xFFFFFF) == colour) return true;
        return false;
    };
    EXPECT_TRUE(near(80, 80, 0x00009F)) << "the blue solid at half intensity";
    EXPECT_TRUE(near(470, 200, 0x00FFFF)) << "the conditional's cyan tank";
    EXPECT_TRUE(near(570, 160, 0xFF00FF)) << "the magenta bar";
    EXPECT_TRUE(near(150, 160, 0xFFFFFF)) << "the white line";
    EXPECT_TRUE(near(220, 160, 0x9F9F9F)) << "a valve, white at half intensity";
    // The counterpart to the checks above: an image that came out white all over would pass the
    // one for the white line, but not this one.
    EXPECT_FALSE(near(600, 400, 0xFFFFFF)) << "the black background";
}

}  // namespace
