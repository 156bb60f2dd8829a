// The builtins that read the open drawing, on a small drawing made in the
// test: entity fields, records, links, marks, attributes and the viewport.
#include "kmac_test_support.h"

#include "cmdproc/context.h"
#include "macro/kmac_adapter.h"
#include "platform/lumdb/lumdb.h"

#include <gtest/gtest.h>

#include <cstring>

using kmac_test::print_of;

namespace {

// Builds a fresh drawing for each test and makes it the current one through the global
// drawing_context, which is where the builtins find it.
class KmacDrawing : public testing::Test {
protected:
    DrawingContext dc{};
    int line = 0;
    int child = 0;
    int text = 0;
    int valve = 0;
    int pump = 0;
    // Macro lines that store the entity numbers in E, C, T, V, P and X, so the expressions need
    // not know the numbers.
    std::string setup;

    void SetUp() override {
        ASSERT_TRUE(dbInitDB(&dc));
        drawing_context = &dc;
        active_viewport = 0;
        kmac_install_drawing_builtins();

        ViewportData sheet{};
        std::strcpy(sheet.name, "Sheet");
        sheet.width = 420.0;
        sheet.height = 297.0;
        ASSERT_NE(dbNewViewport(&dc, &sheet, 2.0, 0), 0);

        line = dbNewEntity(&dc);
        child = dbNewEntity(&dc);
        ASSERT_NE(line, 0);
        dbSetType(&dc, line, EntityType::LINE);
        dbSetLayer(&dc, line, 5);
        dbSetDepth(&dc, line, -3);
        const Point2 points[] = {{1.0, 2.0}, {3.0, 4.0}};
        dbAddSrec(&dc, line, RecordType::COORDINATE_LIST, 0, sizeof points, points);
        // The length counts the terminator: five letters and one more byte.
        dbAddSrec(&dc, line, RecordType::TEXT_STRING, 0, 6, "hello");
        FontData pen = FontData::make(2, 3);
        dbAddSrec(&dc, line, RecordType::FONT_DATA, kFontDataPen, sizeof pen, &pen);
        ArcParameters arc{2.5, 0.1, 0.2};
        dbAddSrec(&dc, line, RecordType::ARC_PARAMETERS, 0, sizeof arc, &arc);
        const int16_t ids[] = {static_cast<int16_t>(child)};
        // Links child under line with link type 3. The cases ask for type 3 to find it and for
        // type 1 to find nothing.
        ASSERT_TRUE(dbConnect(&dc, line, ids, 1, 13, 3));
        // The three attributes are defined, each with its type, before values are added to the
        // line under their names.
        dbNewAttrEntity(&dc, "W", kAttrReal);
        dbNewAttrEntity(&dc, "N", kAttrInteger);
        dbNewAttrEntity(&dc, "T", kAttrText);
        const double w = 2.5;
        const int32_t n[] = {7, 8};
        ASSERT_TRUE(dbAddAttr(&dc, line, "W", 1, &w));
        ASSERT_TRUE(dbAddAttr(&dc, line, "N", 2, n));
        ASSERT_TRUE(dbAddAttr(&dc, line, "T", 1, "abc"));
        // Records before the one asked for: one without "=", one whose name
        // only begins like it.
        dbAddSrec(&dc, line, RecordType::RAVONA_MMI_PARAMETER, 0, 9, "NOEQUALS");
        // Stored before the Tag record on purpose: a search for "tag" must pass over it, while
        // "TagX" must stop at it.
        dbAddSrec(&dc, line, RecordType::RAVONA_MMI_PARAMETER, 0, 7, "TAGX=2");
        const char mmi[] = "Tag=FIC101";
        dbAddSrec(&dc, line, RecordType::RAVONA_MMI_PARAMETER, 0, sizeof mmi, mmi);
        // A text with its parameters, two symbols of the same name and one
        // of another, and a symbol whose parameters record is cut short.
        text = dbNewEntity(&dc);
        dbSetType(&dc, text, EntityType::TEXT);
        TextParameters tp{};
        std::strcpy(tp.font, "Courier");
        // These values are exact in binary, so they print without rounding noise after being
        // stored as float.
        tp.height = 2.5f;
        tp.width = 1.25f;
        tp.angle = 0.5f;
        tp.spacing = 0.75f;
        tp.slant = 0.25f;
        // Hexadecimal 11 is 17, the number srec_textp shows in t[5].
        tp.alignment = 0x11;
        tp.flags = kTextFlagWidthFromHeight;
        tp.line_spacing = 1.5f;
        dbAddSrec(&dc, text, RecordType::TEXT_PARAMETERS, kTextParametersOwn, sizeof tp, &tp);
        // A font name that fills its field without a terminator stays within it.
        TextParameters full{};
        // No terminator is left in the field. srec_tfont must stop at its end, which gives a
        // length of 36.
        std::memset(full.font, 'F', sizeof full.font);
        dbAddSrec(&dc, line, RecordType::TEXT_PARAMETERS, 0, sizeof full, &full);
        // Makes a symbol with a parameters record and a name, and returns its number. The y scale
        // is the negative of the x scale, so swapped values would show.
        const auto symbol = [&](const char* name, double scale) {
            int e = dbNewEntity(&dc);
            dbSetType(&dc, e, EntityType::SYMBOL);
            SymbolParameters sp{};
            sp.x_scale = scale;
            sp.y_scale = -scale;
            sp.angle = 1.5;
            sp.flags = kSymbolTwoCorners;
            sp.point_value = 9.0;
            dbAddSrec(&dc, e, RecordType::SYMBOL_PARAMETERS, 0, sizeof sp, &sp);
            dbAddSrec(&dc, e, RecordType::TEXT_STRING, kTextStringText, static_cast<int>(std::strlen(name) + 1), name);
            return e;
        };
        valve = symbol("sym/valve", 2.0);
        // The number of this second valve is dropped; it is there so that find_symbol has to
        // choose, and the first one must win.
        symbol("sym/valve", 3.0);
        pump = symbol("sym/pump", 4.0);
        int cut = symbol("sym/cut", 1.0);
        dbDeleteSrec(&dc, cut, RecordType::SYMBOL_PARAMETERS, 0, 1);
        // Replaces the full record with one of 24 bytes, shorter than SymbolParameters.
        // srec_symbolp must return 0 for it and leave its output variable unset.
        dbAddSrec(&dc, cut, RecordType::SYMBOL_PARAMETERS, 0, 24, "012345678901234567890123");
        setup = "E = " + std::to_string(line) + "\nC = " + std::to_string(child) + "\nT = " + std::to_string(text) +
                "\nV = " + std::to_string(valve) + "\nP = " + std::to_string(pump) + "\nX = " + std::to_string(cut);
    }
    void TearDown() override {
        // The global pointer is cleared before the drawing is released, so it never refers to a
        // released database.
        drawing_context = nullptr;
        dbReleaseDatabase(&dc);
    }
};

}  // namespace

TEST_F(KmacDrawing, ReadsEntitiesRecordsAndAttributes) {
    struct Case {
        const char* expression;
        const char* printed;
    };
    // Most of these return a count or 0 and put the data in an output variable. A record that is
    // missing leaves the variable alone: srec_coords(C, p) gives 0 and p[0] is still the first
    // point of E. srec_hfont differs and fills in 0 and 1. Asking for an attribute as the wrong
    // type gives 0. find_symbol wants the exact name in the same case, and "hello" is not found
    // because its entity is a line.
    const Case cases[] = {
        {"ent_type(E), ent_layer(E), ent_depth(E), ent_viewport(E)", "8 5 -3 0"},
        {"srec_coords(E, p), p[1], srec_coords(C, p), p[0]", "2 x 3.000000 y 4.000000 0 x 1.000000 y 2.000000"},
        {"srec_string(E), srec_string(C) == \"\"", "hello 1"},
        {"srec_hfont(E, f, w), f, w", "1 2 3"},
        {"srec_hfont(C, f, w), f, w", "0 0 1"},
        {"srec_arcp(E, a), a[0], a[2], srec_ellipsep(E, b), is_set(b)", "1 2.5 0.2 0 0"},
        {"srec_child(E, 3, k), k[0] == C, srec_child(E, 1, k2), srec_parent(C, 3, q), q[0] == E", "1 1 0 1 1"},
        {"ent_family(E, fam), fam[0] == E, fam[1] == C", "2 1 1"},
        {"marked(E), mark(E), marked(E) != 0, unmark(E), marked(E)", "0 0 1 0 0"},
        {"att_rvalue(E, \"W\", w), w[0]", "1 2.5"},
        {"att_ivalue(E, \"N\", n), n[0], n[1]", "2 7 8"},
        {"att_ivalue(E, \"W\", n), n[0]", "0 0"},
        {"att_tvalue(E, \"T\", t), t, att_tvalue(C, \"T\", u), u == \"\"", "1 abc 0 1"},
        {"att_present(E, \"T\"), att_present(C, \"T\"), att_type(\"W\"), att_type(\"N\")", "1 0 3 2"},
        {"att_list(E, names), names[0], names[1], names[2]", "3 W N T"},
        {"rmmi_par(E, \"tag\"), rmmi_par(E, \"other\") == \"\", rmmi_par(C, \"tag\") == \"\"", "FIC101 1 1"},
        // Compared over the stored name's length, without regard to case.
        {"rmmi_par(E, \"TagX\"), rmmi_par(E, \"tagname\"), rmmi_par(E, \"noequals\") == \"\"", "2 FIC101 1"},
        {"last_ent() >= C, next_ent(E) == C", "1 1"},
        {"srec_textp(T, t), t[0], t[1], t[2], t[3], t[4], t[5], t[6]", "1 2.5 1.25 0.5 0.75 0.25 17 1.5"},
        {"srec_textp(C, t), is_set(t), srec_tfont(T), srec_tfont(C) == \"\", strlen(srec_tfont(E))",
         "0 0 Courier 1 36"},
        {"srec_symbolp(V, s), s[0], s[1], s[2], srec_symbolp(X, s2), is_set(s2)", "1 2 -2 1.5 0 0"},
        {"symbol_name(V), symbol_name(P), symbol_name(E) == \"\", symbol_name(C) == \"\"", "sym/valve sym/pump 1 1"},
        {"find_symbol(\"sym/valve\") == V, find_symbol(\"sym/pump\") == P, find_symbol(\"SYM/PUMP\")", "1 1 0"},
        {"find_symbol(\"sym/valv\"), find_symbol(\"hello\"), find_symbol(\"\")", "0 0 0"},
        {"vp_width(), vp_height(), vp_scale(), srec_vpname(2), srec_vpname(E) == \"\"", "420 297 2 Sheet 1"},
    };
    // The cases share one drawing, so one that changes it must undo this, as the marks case does
    // with unmark.
    for (const Case& c : cases) EXPECT_EQ(print_of(c.expression, setup), c.printed) << c.expression;
}

TEST_F(KmacDrawing, NoDrawingGivesZeroAndEmptyTexts) {
    // Only the global pointer is cleared; dc stays filled and is still released in TearDown. The
    // numbers in setup remain those of real entities, so the results come from the missing drawing
    // alone.
    drawing_context = nullptr;
    // The scale falls back to 1 here, not to 0 as the other numbers do.
    EXPECT_EQ(print_of("ent_type(E), srec_string(E) == \"\", att_ivalue(E, \"N\", n), vp_scale()", setup), "0 1 0 1");
    EXPECT_EQ(
        print_of("srec_textp(T, t), srec_tfont(T) == \"\", find_symbol(\"sym/pump\"), symbol_name(V) == \"\"", setup),
        "0 1 0 1");
}
