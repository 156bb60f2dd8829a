// Symbols through the real command loop: a definition is filed through the
// database, placed with drawsym, and the instance and its parts are read
// back from their records.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/commands.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/runner.h"
#include "geometry/construct.h"
#include "objects/objects.h"
#include "objects/symbols.h"
#include "objects/symfiles.h"
#include "objects/repoint.h"
#include "platform/lumdb/verify.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumview/lumview.h"

namespace {

// Adds to the command fixture what the symbol tests share: makers for lines and texts, readers for
// an entity's records, and file_symbol, which turns entities of the drawing into a definition on
// disk. A test usually files a definition, places it by command or by new_symbol_entity, and
// compares the records of what then stands in the drawing. Entity numbers come back as int, while
// the id lists of dbFileSymbol and dbConnect take int16_t, hence the casts throughout.
class Symbols : public CommandTest {
protected:
    // The listsym handler comes with objects_register_symfiles; the last test puts its own handler
    // there for one run and calls this registration again to get the usual one back.
    void register_commands() override {
        objects_register_symbols();
        objects_register_symfiles();
        objects_register_repoint();
    }
    // The symbol cache belongs to no drawing (its calls take no context), so without this the next
    // test could be handed the header this one cached. It is emptied before the base class takes
    // down the rest.
    void TearDown() override {
        dbUncacheSymbol();
        CommandTest::TearDown();
    }

    // Adds no ending: the commands and new_symbol_entity take a symbol's name without ".sym", the
    // database calls take the path with it.
    std::string file(const std::string& name) { return (dir / name).string(); }

    static int make_line(Point2 a, Point2 b) {
        const Point2 p[2] = {a, b};
        return new_line_entity(p, -1, nullptr, -1, -200, 0, 1, -1, 1);
    }
    // Fields not set here stay zero through the braces, so a definition's texts differ only in
    // string and place.
    static int make_text(const char* s, Point2 at) {
        TextParameters t{};
        t.height = 2;
        t.width = 2;
        t.line_spacing = 1.5f;
        return new_text_entity(s, at.x, at.y, 0, &t, nullptr, -1, -200, 0, 1, -1, 1);
    }
    // Takes the string's length from TextString::length, not from the record's length. On an
    // instance the same record holds the symbol's name, so this reads both texts and symbol names.
    // An entity without the record gives "".
    static std::string text_of(int e) {
        int length = 0;
        const unsigned char* d = dbGetSrecData(drawing_context, e, RecordType::TEXT_STRING, 0, 1, &length);
        return d ? std::string(reinterpret_cast<const char*>(d), TextString::length(d, length)) : "";
    }
    // A missing or short record gives all zeros, so an instance that lost its parameters shows up
    // as scale 0, angle 0 and no flags. A longer record is accepted and its first part read.
    static SymbolParameters params_of(int e) {
        SymbolParameters p{};
        int length = 0;
        const unsigned char* d = dbGetSrecData(drawing_context, e, RecordType::SYMBOL_PARAMETERS, 0, 1, &length);
        if (d && length >= int(sizeof p)) std::memcpy(&p, d, sizeof p);
        return p;
    }
    // Files the entities as a symbol and deletes them from the drawing.
    std::string file_symbol(const std::string& name, std::vector<int16_t> ids, Point2 ref = {0, 0}) {
        // The file gets the ending, the caller gets the name without it, ready for a Name option.
        // The point ref becomes the definition's reference point, the spot that lands on the
        // placement point.
        const std::string path = file(name + ".sym");
        EXPECT_EQ(dbFileSymbol(drawing_context, path.c_str(), ids.data(), int(ids.size()), &ref, 1.0,
                               dbViewport(drawing_context, 0), nullptr, 1, 0),
                  0);
        // Deleted only after the filing has read them. With the originals gone, the lines and
        // texts a test finds later must come from the definition.
        for (int16_t e : ids) dbDeleteEntity(drawing_context, e);
        return file(name);
    }
};

// The sizes are asserted before the loop, which indexes both lists by the length of got. A failed
// ASSERT leaves this function only; the calling test runs on.
void expect_points(const std::vector<Point2>& got, const std::vector<Point2>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " point " << i;
    }
}

// The line (0,0)-(10,5) of a symbol placed at (100, 100) in several ways.
TEST_F(Symbols, PlacementCarriesThePartsThroughScaleAngleAndMirror) {
    const std::string name = file_symbol("bar", {static_cast<int16_t>(make_line({0, 0}, {10, 5}))});
    // The reference is (0,0), so the first point always lands on (100,100) and the second shows
    // the transform. Mirroring comes before turning: in the last case (10,5) scales to (20,10),
    // mirrors to (20,-10), turns by -90 to (-10,-20) and lands on (90,80). Othermirror negates x
    // instead of y, yet sets the same flag. A Yscale of 0 counts as 1: y stays 105 and is not
    // flattened to 100.
    const struct {
        const char* options;
        std::vector<Point2> line;
        uint16_t flags;
    } cases[] = {
        {"", {{100, 100}, {110, 105}}, 0},
        {"Transform Scale 2", {{100, 100}, {120, 110}}, 0},
        {"Transform Xscale 3 Yscale 0", {{100, 100}, {130, 105}}, 0},
        {"Transform Angle 90", {{100, 100}, {95, 110}}, 0},
        {"Transform Mirror", {{100, 100}, {110, 95}}, kSymbolMirrored},
        {"Transform Othermirror", {{100, 100}, {90, 105}}, kSymbolMirrored},
        {"Transform Scale 2 Angle -90 Mirror", {{100, 100}, {90, 80}}, kSymbolMirrored},
    };
    for (const auto& c : cases) {
        run(std::string("Draw Symbol Name ") + name + " " + c.options + " Mode 0 : X 100 Y 100 \n");
        const auto symbols = of_type(EntityType::SYMBOL);
        const auto lines = of_type(EntityType::LINE);
        ASSERT_EQ(symbols.size(), 1u) << c.options << console_text();
        ASSERT_EQ(lines.size(), 1u) << c.options << console_text();
        expect_points(points(lines[0]), c.line, c.options);
        // Masks out the one bit under test, so other flags an instance may carry do not matter.
        EXPECT_EQ(params_of(symbols[0]).flags & kSymbolMirrored, c.flags) << c.options;
        // The link is stored at both ends, as a child entry on the instance and a parent entry on
        // the part, so both directions are read.
        EXPECT_EQ(dbFirstIndex(drawing_context, symbols[0], RecordType::CHILD_LIST, kLinkSymbolParts), lines[0])
            << c.options << ": the part hangs under the instance";
        EXPECT_EQ(dbFirstIndex(drawing_context, lines[0], RecordType::PARENT_LIST, kLinkSymbolParts), symbols[0]);
        EXPECT_EQ(text_of(symbols[0]), name) << "the instance keeps the symbol's name";
        // The next case again expects exactly one symbol and one line, so this placement has to go
        // first.
        dbDeleteEntity(drawing_context, lines[0]);
        dbDeleteEntity(drawing_context, symbols[0]);
    }
}

// The tag counts in all capitals or all small letters; the mixed "#Label" is plain text, and
// "#LAB" is too short to match. One tag is replaced in a text: "#label and #LABEL" becomes "P1 and
// #LABEL".
TEST_F(Symbols, LabelTagIsReplacedOnlyInItsTwoSpellings) {
    const int16_t texts[] = {static_cast<int16_t>(make_text("Pump #LABEL x", {0, 0})),
                             static_cast<int16_t>(make_text("#Label stays", {0, 5})),
                             static_cast<int16_t>(make_text("#label and #LABEL", {0, 10})),
                             static_cast<int16_t>(make_text("#LAB", {0, 15}))};
    // The four texts are filed in array order, and the comparison below expects the placed ones in
    // that same order.
    const std::string name = file_symbol("tagged", {texts, texts + 4});
    run("Draw Symbol Name " + name + " Label P1 Mode 0 : X 0 Y 0 \n");
    std::vector<std::string> got;
    for (int e : of_type(EntityType::TEXT)) got.push_back(text_of(e));
    EXPECT_EQ(got, (std::vector<std::string>{"Pump P1 x", "#Label stays", "P1 and #LABEL", "#LAB"}));
}

// What the display element of e draws, run by run.
std::vector<std::vector<double>> drawn(int e) {
    // One inner list for each call of the callback, holding three numbers a point: a run of two
    // points gives six. Keeping the runs apart lets a comparison see a changed break between
    // strokes as well as a changed point.
    std::vector<std::vector<double>> runs;
    GfxElement el = entityElement(dbEntityHeader(drawing_context, e));
    EXPECT_TRUE(el);
    // The callback has no capture, so the list to fill travels through the data pointer given as
    // the last argument.
    gfxUserDraw(
        drawing_context->display, el,
        [](int count, const double* points, const double*, const double*, void* data) {
            static_cast<std::vector<std::vector<double>>*>(data)->emplace_back(points, points + 3 * count);
            return 1;
        },
        &runs);
    return runs;
}

// The preview that placing drags about is an instance without parts that
// draws the definition: a label tag shows in it no more than in the placed
// parts, so it draws as the definition with the tags taken out.
TEST_F(Symbols, ThePreviewShowsNoLabelTag) {
    // An empty shown string means the text vanishes altogether; the comparison symbol is then
    // filed with the line alone. "#Label" is not one of the tag's spellings and must still be
    // drawn.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {{"#LABEL", ""}, {"Pump #LABEL", "Pump "}, {"#label", ""}, {"#Label", "#Label"}};
    // Numbers the files, tagged1 and plain1 for the first case, tagged2 and plain2 for the next,
    // so no case can draw a definition left from an earlier one.
    int n = 0;
    for (const auto& c : cases) {
        const std::string tagged = file_symbol(
            "tagged" + std::to_string(++n),
            {static_cast<int16_t>(make_line({0, 0}, {10, 0})), static_cast<int16_t>(make_text(c.stored, {0, 5}))});
        // The definition as it should look: the same line, and the text with the tag already cut
        // out by hand.
        std::vector<int16_t> shown{static_cast<int16_t>(make_line({0, 0}, {10, 0}))};
        if (*c.shown) shown.push_back(static_cast<int16_t>(make_text(c.shown, {0, 5})));
        const std::string plain = file_symbol("plain" + std::to_string(n), shown);
        // Zeroed parameters mean scale 0, so both scales are set before an instance is made from
        // them.
        SymbolParameters p{};
        p.x_scale = p.y_scale = 1.0;
        const Point2 at{0, 0};
        // The two instances share point, parameters and the remaining arguments and differ only in
        // the symbol name, so a difference in what they draw comes from the definitions.
        const int with_tag = new_symbol_entity(&at, 0, 1, &p, tagged.c_str(), -1, -200, 0, 1, 0, 2);
        const int without = new_symbol_entity(&at, 0, 1, &p, plain.c_str(), -1, -200, 0, 1, 0, 2);
        ASSERT_TRUE(with_tag && without) << c.stored;
        const auto runs = drawn(with_tag);
        // Without this, two instances that draw nothing would compare equal and the test would
        // pass for the wrong reason.
        EXPECT_GE(runs.size(), 1u) << c.stored << ": the line shows";
        // Exact comparison of doubles is meant here: the line and the remaining text have the same
        // coordinates and go through the same transform.
        EXPECT_EQ(runs, drawn(without)) << c.stored;
        dbDeleteEntity(drawing_context, with_tag);
        dbDeleteEntity(drawing_context, without);
    }
}

// Two refusals with different messages: no file under the name, and a file that is there but
// cannot be read as a symbol.
TEST_F(Symbols, MissingSymbolAndMissingNameAreReported) {
    run("Draw Symbol Name " + file("nothing") + " Mode 0 : X 0 Y 0 \n");
    EXPECT_NE(console_text().find("does not exist"), std::string::npos) << console_text();
    EXPECT_TRUE(of_type(EntityType::SYMBOL).empty());
    // A damaged file is refused and the drawing stays as it was.
    const std::string bad = file("bad.sym");
    FILE* f = std::fopen(bad.c_str(), "wb");
    std::fputs("QUARNDWG this is no symbol", f);
    std::fclose(f);
    // Counts entities of whatever type, so a part left behind without its instance would be
    // noticed too.
    const int before = entity_count();
    run("Draw Symbol Name " + file("bad") + " Mode 0 : X 0 Y 0 \n");
    EXPECT_NE(console_text().find("cannot be placed"), std::string::npos) << console_text();
    EXPECT_EQ(entity_count(), before);
}

// The header asked for after caching is the one just cached, whether the
// symbol came from its file or from bytes in memory; an emptied cache has
// none.
TEST_F(Symbols, HeaderIsTheOneCachedLast) {
    // The two definitions differ in number of entries (1 and 2) and in reference point ((1,2) and
    // (7,8)), so a header kept from the wrong one cannot pass.
    const std::string one = file_symbol("one", {int16_t(make_line({0, 0}, {5, 0}))}, {1, 2});
    const std::string two = file_symbol("two", {int16_t(make_line({0, 0}, {0, 5})), int16_t(make_text("T", {1, 1}))},
                                        {7, 8});
    std::vector<unsigned char> bytes;
    {
        FILE* f = std::fopen((two + ".sym").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // The character is held in an int because EOF must stay distinct from the byte 0xFF, which
        // a symbol file may contain.
        for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    SymbolHeader h{};
    dbUncacheSymbol();
    // The return values run opposite ways: dbGetSymbolHeader gives 1 when there is a header and 0
    // when there is none, while the caching calls below give 0 for success.
    EXPECT_EQ(dbGetSymbolHeader(&h), 0);
    ASSERT_EQ(dbCacheSymbol(one.c_str()), 0);
    ASSERT_EQ(dbGetSymbolHeader(&h), 1);
    EXPECT_EQ(h.entries, 1);
    EXPECT_DOUBLE_EQ(h.reference[0].x, 1);
    // No uncaching in between: caching from memory has to replace the symbol cached from the file.
    // The data comes from the buffer, and the path is only a name for it.
    ASSERT_EQ(dbCacheSymbolFromMemory("/memory/two", bytes.data(), bytes.size()), 0);
    ASSERT_EQ(dbGetSymbolHeader(&h), 1);
    EXPECT_EQ(h.entries, 2);
    EXPECT_DOUBLE_EQ(h.reference[0].x, 7);
    EXPECT_DOUBLE_EQ(h.reference[0].y, 8);
    dbUncacheSymbol();
    EXPECT_EQ(dbGetSymbolHeader(&h), 0);
}

// Rotation codes 4-7 set the mirror bit, 0-3 clear it; a code equal to the
// previous one changes nothing.
TEST_F(Symbols, RotationCodesTurnAndMirror) {
    const std::string name = file_symbol("codes", {static_cast<int16_t>(make_line({0, 0}, {10, 0}))});
    const Point2 at[3] = {{0, 0}, {50, 0}, {100, 0}};
    // A code sets the turn outright and does not add to the one before. Code 5 is the mirror bit
    // plus one quarter, so pi/2; the second 5 leaves that as it is, not pi; code 2 then gives pi
    // without the mirror, not 3/2 pi.
    const uint8_t codes[3] = {5, 5, 2};
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1;
    // Calls the placing function directly, since it takes several points with a code for each in
    // one go; a result of 0 is a failure.
    ASSERT_NE(
        place_symbol(PLACE_INSTANCE, at, 0, 3, codes, &p, name.c_str(), nullptr, nullptr, 0, 0, nullptr, 0, 0, 0, 1, 0),
        0);
    const auto symbols = of_type(EntityType::SYMBOL);
    ASSERT_EQ(symbols.size(), 3u);
    const struct {
        uint16_t mirrored;
        double angle;
    } want[3] = {{kSymbolMirrored, M_PI / 2}, {kSymbolMirrored, M_PI / 2}, {0, M_PI}};
    for (int i = 0; i < 3; ++i) {
        const SymbolParameters got = params_of(symbols[size_t(i)]);
        EXPECT_EQ(got.flags & kSymbolMirrored, want[i].mirrored) << i;
        EXPECT_NEAR(got.angle, want[i].angle, 1e-12) << i;
    }
}

// Links inside the definition follow the parts to their new numbers.
TEST_F(Symbols, MemberListsOfTheDefinitionFollowTheParts) {
    const int16_t line = static_cast<int16_t>(make_line({0, 0}, {10, 0}));
    const int16_t text = static_cast<int16_t>(make_text("T1", {0, 2}));
    // Linked before filing, so that the definition carries the link. In the file it names the two
    // old numbers, which the placed parts no longer have.
    ASSERT_TRUE(dbConnect(drawing_context, line, &text, 1, RecordType::CHILD_LIST, kLinkLabelText));
    const std::string name = file_symbol("linked", {line, text});
    run("Draw Symbol Name " + name + " Mode 0 : X 10 Y 10 \n");
    const auto lines = of_type(EntityType::LINE), texts = of_type(EntityType::TEXT);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    // Read from both ends: a link translated on one side only would still name a stranger, or
    // nothing, on the other.
    EXPECT_EQ(dbFirstIndex(drawing_context, lines[0], RecordType::CHILD_LIST, kLinkLabelText), texts[0]);
    EXPECT_EQ(dbFirstIndex(drawing_context, texts[0], RecordType::PARENT_LIST, kLinkLabelText), lines[0]);
    EXPECT_EQ(map_part_id(32000, lines[0]), 0) << "a number that names no part";
}

// The symbol's own snap point lands on the drawing's nearest one, unless the
// two are level or one above the other.
TEST_F(Symbols, SnapPointsPullTheSymbol) {
    const int16_t snap = static_cast<int16_t>(new_point_entity(EntityType::CPOINT, {0, 0}, 0, -1, -200, -1, 1));
    // The attribute is what makes a point a snap point, here in the definition and below on the
    // target in the drawing.
    dbAddAttr(drawing_context, snap, "Snap", 0, nullptr);
    const int16_t body = static_cast<int16_t>(make_line({0, 0}, {10, 0}));
    const std::string name = file_symbol("snappy", {snap, body});
    const int target = new_point_entity(EntityType::CPOINT, {103, 104}, 0, -1, -200, -1, 1);
    dbAddAttr(drawing_context, target, "Snap", 0, nullptr);
    // The symbol's snap point sits on its reference, so it lands where the symbol is placed. From
    // (101,101) to the target (103,104) the symbol moves by (2,3). At (103,101) the x already
    // agrees and at (101,104) the y does, so those two stay put.
    const struct {
        Point2 at;
        Point2 line_start;
    } cases[] = {{{101, 101}, {103, 104}}, {{103, 101}, {103, 101}}, {{101, 104}, {101, 104}}};
    for (const auto& c : cases) {
        run("Draw Symbol Name " + name + " Mode 0 : X " + std::to_string(c.at.x) + " Y " + std::to_string(c.at.y) +
            " \n");
        const auto lines = of_type(EntityType::LINE);
        ASSERT_EQ(lines.size(), 1u);
        expect_points({points(lines[0])[0]}, {c.line_start}, "snap");
        for (int s : of_type(EntityType::SYMBOL)) {
            // The family array is allocated by the call and freed here; it starts as null, so
            // freeing is harmless when nothing is handed back. Deleting the family removes the
            // parts with the instance, so the next case finds one line and only the target to snap
            // to.
            int16_t* fam = nullptr;
            const int n = dbGenerateFamily(drawing_context, s, &fam, 0);
            for (int i = 0; i < n; ++i) dbDeleteEntity(drawing_context, fam[i]);
            std::free(fam);
        }
    }
}

// Needs no drawing or command loop, so it stands outside the fixture.
TEST(SymbolNames, SameSymbolNameTable) {
    setenv("QUARN_TEST_SYMROOT", "/lib/sym", 1);
    // Names are compared after variables are expanded, without regard to case, and with slash and
    // backslash alike. A blank also equals a slash, as the last row shows.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"valves/v1", "valves\\v1", true},
        {"Valves/V1", "valves/v1", true},
        {"$QUARN_TEST_SYMROOT/pump", "/lib/sym/pump", true},
        {"valves/v1", "valves/v2", false},
        {"valves v1", "valves/v1", true},
    };
    for (const auto& c : cases) EXPECT_EQ(same_symbol_name(c.a, c.b) != 0, c.same) << c.a << " | " << c.b;
    // The environment belongs to the whole process, so the variable must not outlive the test.
    unsetenv("QUARN_TEST_SYMROOT");
}

// A symbol filed with defsym, placed and exploded is the entities it was
// made of, moved to where it was placed.
TEST_F(Symbols, DefinePlaceAndExplodeGiveTheOriginalEntities) {
    const int line = make_line({0, 0}, {10, 0});
    const int text = make_text("P", {5, 3});
    const std::string name = file("round");
    // The first colon opens the picking of entities by number, the second the reference point,
    // here the origin. Placing at (50,50) therefore shifts each part by exactly that: the text
    // goes from (5,3) to (55,53).
    run("Define Symbol Name " + name + " : ID " + std::to_string(line) + " ID " + std::to_string(text) +
        " : X 0 Y 0 \n");
    EXPECT_NE(console_text().find("Symbol written to"), std::string::npos) << console_text();
    // The originals must go first, or the counts of one line and one text below would include
    // them.
    dbDeleteEntity(drawing_context, line);
    dbDeleteEntity(drawing_context, text);
    run("Draw Symbol Name " + name + " Mode 0 : X 50 Y 50 \n");
    ASSERT_EQ(of_type(EntityType::SYMBOL).size(), 1u) << console_text();
    // Picked by one of its parts.
    run("Explode Symbol Delete : X 55 Y 50 \n");
    EXPECT_TRUE(of_type(EntityType::SYMBOL).empty()) << console_text();
    const auto lines = of_type(EntityType::LINE);
    const auto texts = of_type(EntityType::TEXT);
    ASSERT_EQ(lines.size(), 1u) << "no part is doubled";
    ASSERT_EQ(texts.size(), 1u);
    expect_points(points(lines[0]), {{50, 50}, {60, 50}}, "line");
    expect_points(points(texts[0]), {{55, 53}}, "text");
    EXPECT_EQ(text_of(texts[0]), "P");
    EXPECT_EQ(dbFirstIndex(drawing_context, lines[0], RecordType::PARENT_LIST, 0), 0) << "no link is left";
}

// Exploding keeps what the instance showed: its own parts as they stand
// (its label in the holder's text, a part the user moved, none of a part
// the user deleted), as ordinary entities without the holder's tag; an
// instance without parts showed its definition, whose texts come without
// the tag too. With Delete nothing is left under an instance; without, the
// parts hang under the exploded instance, which keeps none as its own.
TEST_F(Symbols, ExplodingKeepsWhatTheInstanceShowed) {
    const std::string name = file_symbol(
        "tagged", {static_cast<int16_t>(make_line({0, 0}, {10, 0})), static_cast<int16_t>(make_line({0, 5}, {10, 5})),
                   static_cast<int16_t>(make_text("Tag #LABEL", {0, 10}))});
    // The rows pair an instance that has its own parts with one that has none, each with and
    // without Delete. The expected lines differ because a moved and a deleted part survive
    // exploding only where the instance had parts.
    const struct {
        const char* options;
        bool own_parts;
        std::vector<std::vector<Point2>> lines;
        const char* text;
    } cases[] = {
        {"", true, {{{50, 50}, {60, 50}}}, "Tag P-1"},
        {"Delete", true, {{{50, 50}, {60, 50}}}, "Tag P-1"},
        {"", false, {{{50, 50}, {60, 50}}, {{50, 55}, {60, 55}}}, "Tag "},
        {"Delete", false, {{{50, 50}, {60, 50}}, {{50, 55}, {60, 55}}}, "Tag "},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.options) + (c.own_parts ? " own parts" : " no parts");
        int instance = 0;
        if (c.own_parts) {
            // Placed at y 45, the two lines stand at y 45 and 50. The first is then moved to y 50
            // and the second deleted, so the single expected line at y 50 proves that the parts
            // themselves were kept: a fresh reading of the definition would give lines at 45 and
            // 50.
            run("Draw Symbol Name " + name + " Label P-1 Mode 0 : X 50 Y 45 \n");
            ASSERT_EQ(of_type(EntityType::SYMBOL).size(), 1u) << console_text();
            instance = of_type(EntityType::SYMBOL)[0];
            const auto lines = of_type(EntityType::LINE);
            ASSERT_EQ(lines.size(), 2u);
            const Point2 moved[2] = {{50, 50}, {60, 50}};
            dbModifySrec(drawing_context, lines[0], RecordType::COORDINATE_LIST, 0, 1, moved, sizeof moved);
            // Unlinked before it is deleted, so the instance's member list does not go on naming a
            // line that is gone.
            dbUnlink(drawing_context, lines[1], kUnlinkAll, kLinkAnyKind);
            dbDeleteEntity(drawing_context, lines[1]);
        } else {
            // Makes the instance entity alone, without the parts that placing by command would
            // add; exploding then has only the definition to go by.
            SymbolParameters p{};
            p.x_scale = p.y_scale = 1;
            const Point2 at{50, 50};
            instance = new_symbol_entity(&at, 0, 1, &p, name.c_str(), -1, -200, 0, 1, -1, 1);
        }
        run(std::string("Explode Symbol ") + c.options + " : ID " + std::to_string(instance) + " \n");
        const auto lines = of_type(EntityType::LINE);
        const auto texts = of_type(EntityType::TEXT);
        ASSERT_EQ(lines.size(), c.lines.size()) << what;
        for (size_t i = 0; i < lines.size(); ++i) expect_points(points(lines[i]), c.lines[i], what);
        ASSERT_EQ(texts.size(), 1u) << what;
        EXPECT_EQ(text_of(texts[0]), c.text) << what;
        const bool deleted = c.options[0] != 0;
        EXPECT_EQ(of_type(EntityType::SYMBOL).size(), deleted ? 0u : 1u) << what;
        // The parts lose their link as symbol parts either way. Without Delete they gain one of
        // another kind to the exploded instance, which is how they stay attached to it without
        // being its own parts.
        for (int e : {lines[0], texts[0]}) {
            EXPECT_EQ(dbFirstIndex(drawing_context, e, RecordType::PARENT_LIST, kLinkSymbolParts), 0) << what;
            EXPECT_EQ(dbFirstIndex(drawing_context, e, RecordType::PARENT_LIST, kLinkExplodedParts),
                      deleted ? 0 : instance)
                << what;
        }
        for (int type : {EntityType::SYMBOL, EntityType::LINE, EntityType::TEXT})
            for (int e : of_type(type)) dbDeleteEntity(drawing_context, e);
    }
}

TEST_F(Symbols, ListingGroupsNamesByFile) {
    const Point2 at{0, 0};
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1;
    // Three of the names differ only in case or slash and count as one symbol, listed in the
    // spelling met first, "lib/pump"; the valve stands alone. None has a file: an instance needs
    // only a name, and the listing counts names.
    for (const char* n : {"lib/pump", "LIB\\pump", "lib/valve", "lib/Pump"})
        ASSERT_NE(new_symbol_entity(&at, 0, 1, &p, n, -1, -200, 0, 1, -1, 1), 0);
    run("List Symbol Used :\n");
    EXPECT_NE(console_text().find("4 symbols placed:"), std::string::npos) << console_text();
    EXPECT_NE(console_text().find("     3  lib/pump"), std::string::npos) << console_text();
    EXPECT_NE(console_text().find("     1  lib/valve"), std::string::npos) << console_text();
    run("Select Symbol Folder /srv/symbols :\n");
    // Cleared so that the folder found below was printed by the listing and not by the command
    // that set it.
    console_text().clear();
    run("List Symbol Folder :\n");
    EXPECT_NE(console_text().find("Symbol folder: /srv/symbols"), std::string::npos) << console_text();
}

// A family's SymName that leaves the symbol folder writes nothing.
TEST_F(Symbols, FamilyNamesStayInTheSymbolFolder) {
    const std::string folder = file("lib");
    std::filesystem::create_directories(folder);
    run("Select Symbol Folder " + folder + " :\n");
    // Two ways out of the folder, a relative climb and an absolute path. From lib the first would
    // end up as escaped.sym in the test's folder, the second in /tmp, so both places are checked
    // for a file.
    for (const char* bad : {"../escaped", "/tmp/escaped"}) {
        const int anchor = new_point_entity(EntityType::CPOINT, {0, 0}, 0, -1, -200, -1, 1);
        const int16_t body = static_cast<int16_t>(make_line({0, 0}, {5, 5}));
        // SymPlacement marks the point that stands for the family, SymName gives the file name,
        // and the child link below makes the line a member.
        dbAddAttr(drawing_context, anchor, "SymPlacement", 0, nullptr);
        dbAddAttr(drawing_context, anchor, "SymName", 1, bad);
        dbConnect(drawing_context, anchor, &body, 1, RecordType::CHILD_LIST, kLinkUserGroup);
        console_text().clear();
        run("Define Symbol Families :\n");
        EXPECT_NE(console_text().find("leaves the symbol folder"), std::string::npos) << bad << console_text();
        EXPECT_FALSE(std::filesystem::exists(file("escaped.sym"))) << bad;
        EXPECT_FALSE(std::filesystem::exists("/tmp/escaped.sym")) << bad;
        // The command goes through the drawing's families, so an anchor left here would be filed
        // again in the next round.
        dbDeleteEntity(drawing_context, anchor);
        dbDeleteEntity(drawing_context, body);
    }
    // The name the filing takes is the one looked at: a first SymName left
    // empty does not let the next one, which names the file, through.
    {
        const int anchor = new_point_entity(EntityType::CPOINT, {0, 0}, 0, -1, -200, -1, 1);
        const int16_t named = static_cast<int16_t>(new_point_entity(EntityType::CPOINT, {1, 1}, 0, -1, -200, -1, 1));
        dbAddAttr(drawing_context, anchor, "SymPlacement", 0, nullptr);
        // The attribute on the anchor is present but empty, and the member's one holds the path
        // that climbs out. A check of the anchor's name alone would pass it.
        dbAddAttr(drawing_context, anchor, "SymName", 1, "");
        dbAddAttr(drawing_context, named, "SymName", 1, "../escaped");
        dbConnect(drawing_context, anchor, &named, 1, RecordType::CHILD_LIST, kLinkUserGroup);
        console_text().clear();
        run("Define Symbol Families :\n");
        EXPECT_NE(console_text().find("leaves the symbol folder"), std::string::npos) << console_text();
        EXPECT_FALSE(std::filesystem::exists(file("escaped.sym")));
        dbDeleteEntity(drawing_context, anchor);
        dbDeleteEntity(drawing_context, named);
    }
    // A name inside the folder is written there.
    const int anchor = new_point_entity(EntityType::CPOINT, {0, 0}, 0, -1, -200, -1, 1);
    const int16_t body = static_cast<int16_t>(make_line({0, 0}, {5, 5}));
    dbAddAttr(drawing_context, anchor, "SymPlacement", 0, nullptr);
    dbAddAttr(drawing_context, anchor, "SymName", 1, "valve");
    dbConnect(drawing_context, anchor, &body, 1, RecordType::CHILD_LIST, kLinkUserGroup);
    run("Define Symbol Families :\n");
    // The attribute says only "valve"; the folder and the ending ".sym" are added by the filing.
    EXPECT_TRUE(std::filesystem::exists(folder + "/valve.sym")) << console_text();
}

// Makes an instance that merely carries the name. No file has to exist there, which lets the
// repointing test use Windows paths.
int placed(const std::string& name, Point2 at) {
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1;
    return new_symbol_entity(&at, 0, 1, &p, name.c_str(), -1, -200, 0, 1, -1, 1);
}

TEST_F(Symbols, RepointingByFolderAndByName) {
    // One name inside the old folder, one in another folder that must stay as it is, and one whose
    // last separator is a forward slash.
    const int pump = placed("C:\\old\\pump", {0, 0});
    const int valve = placed("C:\\other\\valve", {10, 0});
    const int slash = placed("C:\\old/tank", {20, 0});
    run("Change Symbol Folder Oldfolder C:\\old Newfolder D:\\new Allfolder :\n");
    EXPECT_EQ(text_of(pump), "D:\\new\\pump");
    EXPECT_EQ(text_of(valve), "C:\\other\\valve");
    // The folder given gains a backslash, either slash matching it; the new
    // folder ends with the separator the stored name uses.
    EXPECT_EQ(text_of(slash), "D:\\new/tank");
    EXPECT_NE(console_text().find("2 symbols changed."), std::string::npos) << console_text();
    // Without an old folder every picked instance moves, whatever its folder.
    run("Change Symbol Folder Newfolder E:/lib : ID " + std::to_string(valve) + " ID " + std::to_string(slash) + " \n");
    EXPECT_EQ(text_of(valve), "E:/lib\\valve") << "the new folder gains the stored name's backslash";
    EXPECT_EQ(text_of(slash), "E:/lib/tank");
    run("Change Symbol Name Oldending PUMP Newname lib/pump2 Allname :\n");
    // A relative new name is looked up through the symbol folder, as placing looks it up.
    EXPECT_EQ(text_of(pump), "$KD_SYMDIR/lib/pump2") << "the ending compares without case";
    run("Change Symbol Folder Allfolder :\n");
    EXPECT_NE(console_text().find("Give the new symbol name or folder."), std::string::npos);
    // Exploded instances are never changed.
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1;
    // The flag alone marks the instance as exploded; nothing is actually exploded here.
    p.flags = kSymbolExploded;
    const Point2 at{0, 0};
    const int exploded = new_symbol_entity(&at, 0, 1, &p, "lib/pump2", -1, -200, 0, 1, -1, 1);
    // With no old ending given, this would match every name in the drawing, so only the flag can
    // hold this one back.
    run("Change Symbol Name Newname other Allname :\n");
    EXPECT_EQ(text_of(exploded), "lib/pump2");
}

// A rebuilt instance keeps its terminals with their netlines; the file's
// own terminals are dropped, and no link is left broken.
TEST_F(Symbols, RebuildKeepsTerminalsAndTheirNetlines) {
    const int16_t body = static_cast<int16_t>(make_line({0, 0}, {10, 0}));
    // The terminal sits at the line's end, so after placing at (100,100) it stands at (110,100),
    // where the netline made below begins.
    const int16_t term = static_cast<int16_t>(new_point_entity(EntityType::TERMINAL, {10, 0}, 0, -1, -200, -1, 1));
    const std::string name = file_symbol("tp", {body, term});
    run("Draw Symbol Name " + name + " Mode 0 : X 100 Y 100 \n");
    const auto symbols = of_type(EntityType::SYMBOL);
    ASSERT_EQ(symbols.size(), 1u);
    const auto terminals = of_type(EntityType::TERMINAL);
    ASSERT_EQ(terminals.size(), 1u);
    const int16_t net = static_cast<int16_t>(make_line({110, 100}, {200, 100}));
    // The netline hangs on the placed terminal and is unknown to the file, so a rebuild that
    // swapped the terminal for the file's copy would lose it.
    ASSERT_TRUE(dbConnect(drawing_context, terminals[0], &net, 1, RecordType::CHILD_LIST, kLinkNetStart));
    // Opens an undo step after the set-up, so the undo further down takes back the rebuild and not
    // the placement or the netline.
    dbInitUndo(drawing_context, "rebuild");
    run("Change Symbol Rebuild : ID " + std::to_string(symbols[0]) + " \n");
    EXPECT_NE(console_text().find("1 symbols changed."), std::string::npos) << console_text();
    const auto after = of_type(EntityType::SYMBOL);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], symbols[0]) << "a new instance";
    // Compares entity numbers, not only the count: a new terminal at the same spot would fail.
    EXPECT_EQ(of_type(EntityType::TERMINAL), terminals) << "the old terminal stays, the file's new one goes";
    EXPECT_EQ(dbFirstIndex(drawing_context, terminals[0], RecordType::PARENT_LIST, kLinkSymbolParts), after[0]);
    EXPECT_EQ(dbFirstIndex(drawing_context, terminals[0], RecordType::CHILD_LIST, kLinkNetStart), net);
    EXPECT_EQ(of_type(EntityType::LINE).size(), 2u) << "one body line and the netline";
    // A result of 0 means the verifier found nothing to report, which covers links that the single
    // checks above do not read.
    EXPECT_EQ(dbVerify(drawing_context, nullptr, nullptr), 0);
    ASSERT_GE(dbUndoLast(drawing_context), 1);
    EXPECT_EQ(of_type(EntityType::SYMBOL), symbols) << "undo brings the old instance back";
    // The kept terminal was handed to the new instance, so undo has to restore its parent link as
    // well as the deleted entities.
    EXPECT_EQ(dbFirstIndex(drawing_context, terminals[0], RecordType::PARENT_LIST, kLinkSymbolParts), symbols[0]);
    EXPECT_EQ(dbVerify(drawing_context, nullptr, nullptr), 0);
}

TEST_F(Symbols, ParameterChanges) {
    const std::string name = file_symbol("pc", {static_cast<int16_t>(make_line({0, 0}, {10, 0}))});
    run("Draw Symbol Name " + name + " Mode 0 : X 0 Y 0 \n");
    // With at(), an empty list throws and fails the test here instead of reading past the end.
    const int s = of_type(EntityType::SYMBOL).at(0);
    // The mirror choice adds to the angle given in the same command: 90 degrees plus a half turn
    // is 270, or 1.5 pi.
    run("Change Symbol Parameters Scale 2 Angle 90 Mirror 2 Followlayer 1 : ID " + std::to_string(s) + " \n");
    SymbolParameters p = params_of(s);
    EXPECT_NEAR(p.x_scale, 2, 1e-12);
    EXPECT_NEAR(p.angle, 1.5 * M_PI, 1e-9) << "choice 2 mirrors and turns by pi";
    EXPECT_TRUE(p.flags & kSymbolMirrored);
    EXPECT_TRUE(p.flags & kSymbolFollowLayer);
    run("Change Symbol Parameters Mirror 0 Followlayer 0 : ID " + std::to_string(s) + " \n");
    p = params_of(s);
    EXPECT_FALSE(p.flags & kSymbolMirrored);
    EXPECT_FALSE(p.flags & kSymbolFollowLayer);
    // A typed angle of more than one turn, or below minus one, is stored
    // within a turn, as Draw Symbol stores it.
    for (const auto& [typed, stored] : {std::pair{800.0, 80.0}, std::pair{-400.0, 320.0}, std::pair{-90.0, 270.0}}) {
        run("Change Symbol Parameters Angle " + std::to_string(typed) + " : ID " + std::to_string(s) + " \n");
        EXPECT_NEAR(params_of(s).angle, stored * M_PI / 180, 1e-9) << typed;
    }
}

// A filing that fails says why, in the form every writer uses: a target
// refused for what stands at its name is a file that cannot be written (no
// error number: the FIFO is the reason), and a filing given nothing it can
// hold says so on the console, where it once said only "was not written".
TEST_F(Symbols, AFilingThatFailsNamesTheFileAndWhy) {
    const int line = make_line({0, 0}, {10, 0});
    const std::string fifo = file("pipe.sym");
    // Opening a FIFO for writing normally waits until someone reads it, and nobody does here. The
    // filing has to notice what stands at the name before it opens it, or the test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Point2 origin{0, 0};
    // Two results are expected of a filing: rc is what the call returns, 1 when the target cannot
    // be written and 2 when no given entity can go into a symbol, and error is the errno it
    // leaves, from which the message is built.
    struct Case {
        const char* what;
        std::string path;
        int16_t entity;
        int rc, error;
        std::string reason;
    };
    const Case cases[] = {
        {"a FIFO at the name", fifo, int16_t(line), 1, 0, "it is a FIFO"},
        {"a missing folder", file("none/x.sym"), int16_t(line), 1, ENOENT,
         "the folder " + file("none") + " does not exist"},
        {"nothing that can go into a symbol", file("empty.sym"), int16_t(kDrawingEntity), 2, EINVAL,
         "the system reports \"Invalid argument\""},
    };
    for (const Case& c : cases) {
        // A library call does not reset errno, so a number left from earlier would spoil the FIFO
        // case, which expects 0.
        errno = 0;
        EXPECT_EQ(dbFileSymbol(drawing_context, c.path.c_str(), &c.entity, 1, &origin, 1.0,
                               dbViewport(drawing_context, 0), nullptr, 1, 0),
                  c.rc)
            << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
        EXPECT_EQ(file_problem_text(FileUse::write, c.path.c_str(), c.error),
                  "The file " + c.path + " cannot be written: " + c.reason + ".")
            << c.what;
    }
    struct stat sb {};
    // The refused target must still be a FIFO and not have been replaced by an ordinary file.
    ASSERT_EQ(stat(fifo.c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode)) << "the FIFO stays";
    EXPECT_FALSE(std::filesystem::exists(file("empty.sym")));

    // Through the command: the filing given only the drawing entity.
    static std::string g_empty;
    // A command handler is a plain function, so the lambda below cannot capture the path; a static
    // variable can be used without capturing.
    g_empty = file("empty");
    // Borrows the handler of an existing command, so that the filing runs inside the command loop
    // and its message reaches the console as a user would see it.
    register_command_handler("listsym", [](ValueNode*, char) {
        // The drawing entity cannot go into a symbol, which leaves this filing with nothing to
        // hold. The call two lines down needs its leading colons, because the fixture's own
        // file_symbol would otherwise be found first.
        const int16_t drawing = kDrawingEntity;
        const Point2 at{0, 0};
        ::file_symbol(false, (g_empty + ".sym").c_str(), &drawing, 1, &at, 1.0, nullptr, true, 0, 0);
        abort_command(ABORT_NORMAL);
    });
    run("List Symbol Used :\n");
    // Puts the usual listsym handler back as soon as the run is over, ahead of the checks.
    objects_register_symfiles();
    EXPECT_NE(console_text().find("The file " + g_empty +
                                  ".sym cannot be written: the system reports \"Invalid "
                                  "argument\"."),
              std::string::npos)
        << console_text();
    EXPECT_EQ(console_text().find("was not written"), std::string::npos) << console_text();
}

}  // namespace
