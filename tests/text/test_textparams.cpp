// seltext, listtext and chgtext through the real command loop, and
// text_options on value lists the loop built: command lines are queued as
// typed, and the records are read back from the database.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "objects/objects.h"
#include "objects/textparams.h"

namespace {

// Feeds typed command lines for the text commands to the command loop and checks the records they
// leave in the database. A test queues a line with run(), reads the result back with
// sheet_defaults(), params_of() or has_record(), and makes the texts that picks must hit with
// text(). Where the stored records are not enough, text_options is called directly, with the value
// list the loop built or with none. Drawing and console are shared state, so within a test a line
// acts on the defaults left by the lines before it.
class TextParamsTest : public CommandTest {
protected:
    void register_commands() override { objects_register_commands(); }

public:
    // Empties the console first, so console_text() afterwards holds this line's output alone. A
    // test that still needs earlier output must copy it before the next run.
    void run(const std::string& text) {
        console_text().clear();
        CommandTest::run(text);
    }
    // Record 11 of an entity (sub 0) or of a viewport entity (sub 1).
    static bool params_of(int e, int sub, TextParameters* out) {
        return recordRead(dbGetSrec(drawing_context, e, RecordType::TEXT_PARAMETERS, sub, 1), out);
    }
    static TextParameters sheet_defaults() {
        TextParameters t{};
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. If the record is missing, the test is marked failed but runs
        // on.
        EXPECT_TRUE(params_of(kFirstViewportEntity, kTextParametersDefault, &t));
        return t;
    }
    static bool has_record(int e, int type, int sub) { return dbGetSrec(drawing_context, e, type, sub, 1) != nullptr; }
    // A text made as the drawing commands make one.
    static int text(const char* s, double x, double y, double height, double angle = 0, uint8_t alignment = 9) {
        // A copy, so that the changes below do not reach the shared default record.
        TextParameters t = *default_text_font();
        t.height = static_cast<float>(height);
        t.angle = static_cast<float>(angle);
        t.alignment = alignment;
        return new_text_entity(s, x, y, 0, &t, nullptr, -1, -200, 0, 1, -1, 1);
    }
};

TEST_F(TextParamsTest, SelectTextStoresTheTypedDefaultsInTheViewport) {
    run("Select Text Text Height 3.5 Angle -90 Slant 15 Horizontal 1 Vertical 2 Typeface Roman Leading 2 :\n");
    const TextParameters t = sheet_defaults();
    EXPECT_FLOAT_EQ(t.height, 3.5f);
    // -1.570796 + 6.283185 = 4.712389; the tolerance leaves room for rounding to a float, about
    // 2.4e-7 here.
    EXPECT_NEAR(t.angle, 4.712389, 1e-6);  // -90 degrees gains a turn
    EXPECT_NEAR(t.slant, 15 / 57.29577951308232, 1e-6);
    // Each alignment choice is one bit of the same byte: Horizontal 1 gives 2 and Vertical 2 gives
    // 32.
    EXPECT_EQ(t.alignment, 2 | 32);
    EXPECT_STREQ(t.font, "Roman");
    EXPECT_FLOAT_EQ(t.line_spacing, 2.0f);
    // Neither a width nor a proportion was typed, so the width still follows the height; a typed
    // Width clears this bit.
    EXPECT_EQ(t.flags & kTextFlagWidthFromHeight, kTextFlagWidthFromHeight);  // kept from the defaults
    // The default pen (font 0, weight 1) is never stored; no fill was given.
    EXPECT_FALSE(has_record(kFirstViewportEntity, RecordType::FONT_DATA, kFontDataPen));
    EXPECT_FALSE(has_record(kFirstViewportEntity, RecordType::FONT_DATA, kFontDataPatternFill));

    // New texts start from them.
    TextParameters p;
    PatternFill f;
    // Starting values that the call must replace: an output it left untouched would fail the
    // checks below.
    int font = -1, weight = -1;
    uint32_t mask = 1;
    text_options(nullptr, &p, &f, &font, &weight, &mask);
    EXPECT_FLOAT_EQ(p.height, 3.5f);
    EXPECT_EQ(mask, 0u);
    EXPECT_EQ(font, 0);
    EXPECT_EQ(weight, 1);
}

// A typeface name fits the record's 35 bytes or is refused with the limit
// as it is counted, never cut inside a letter; the defaults stay as they
// were, and a command that draws with it draws nothing.
TEST_F(TextParamsTest, ATypefaceNameLongerThanItsFieldIsRefused) {
    const std::string umlauts = "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00e9";  // 8 letters, 16 bytes
    struct Case {
        std::string name;
        bool fits;
    } cases[] = {
        {std::string(35, 'R'), true},
        {std::string(36, 'R'), false},
        {umlauts + umlauts + "\u00c4" + "R", true},   // 17 letters of two bytes and one of one: 35
        {umlauts + umlauts + "\u00c4\u00d6", false},  // 18 letters, 36 bytes
    };
    for (const Case& c : cases) {
        // Puts Roman back before each try, so that a refused name must leave Roman behind and not
        // the name accepted in the round before.
        run("Select Text Text Typeface Roman :\n");
        run("Select Text Text Typeface " + c.name + " :\n");
        EXPECT_EQ(sheet_defaults().font, c.fits ? c.name : std::string("Roman")) << c.name;
        const std::string said = "The typeface name \"" + c.name + "\" is too long: " + std::to_string(c.name.size()) +
                                 " bytes, at most 35 fit";
        // Compares two truths, so it fails when the refusal is missing for a long name and also
        // when it appears for a name that fits.
        EXPECT_EQ(console_text().find(said) != std::string::npos, !c.fits) << c.name << "\n" << console_text();
    }
    // The line below gives a point as well, so only the refused name can keep a text from being
    // made. An equal count shows that the command stops and does not fall back on the default
    // typeface.
    const size_t before = of_type(EntityType::TEXT).size();
    run("Draw Text String A Text Typeface " + std::string(36, 'R') + " : X 10 Y 10 \n");
    EXPECT_EQ(of_type(EntityType::TEXT).size(), before);
}

TEST_F(TextParamsTest, SelectTextHeightChangesOnlyWhenTheResultIsPositive) {
    struct Case {
        const char* line;
        float height;
    };
    // The order matters, since each row starts from the height the row before left, the first from
    // 2. So 2 + 1.5 gives 3.5, and the last row gives 4 + 1 = 5: the typed height is taken before
    // the growth is added.
    const Case cases[] = {
        {"Select Text Grow -10 :\n", 2.0f},  // 2 - 10 is not stored
        {"Select Text Grow 1.5 :\n", 3.5f},
        {"Select Text Text Height 0 :\n", 3.5f},  // a height of 0 keeps the one before
        {"Select Text Text Height 4 Grow 1 :\n", 5.0f},
    };
    for (const Case& c : cases) {
        run(c.line);
        EXPECT_FLOAT_EQ(sheet_defaults().height, c.height) << c.line;
    }
}

TEST_F(TextParamsTest, SelectTextFromAPickedTextTakesItsRecords) {
    const int e = text("A", 100, 100, 7, 1.0);
    // Differs from the default pen (font 0, weight 1), so finding 3 and 2 in the defaults later
    // shows that the pick carried the pen over too.
    const FontData pen = FontData::make(3, 2);
    ASSERT_TRUE(dbAddSrec(drawing_context, e, RecordType::FONT_DATA, kFontDataPen, sizeof pen, &pen));
    // The text is turned by 1 radian, so this point lies about 2.2 along its base line and 0.2
    // above it, within a text 7 high.
    run("Select Text Pick : X 101 Y 102 \n");
    const TextParameters t = sheet_defaults();
    EXPECT_FLOAT_EQ(t.height, 7.0f);
    EXPECT_FLOAT_EQ(t.angle, 1.0f);
    int font = 0, weight = 0;
    TextParameters p;
    PatternFill f;
    uint32_t mask = 0;
    text_options(nullptr, &p, &f, &font, &weight, &mask);
    EXPECT_EQ(font, 3);
    EXPECT_EQ(weight, 2);
    // A pick of nothing leaves the defaults alone.
    run("Select Text Pick : X 600 Y 600 \n");
    EXPECT_FLOAT_EQ(sheet_defaults().height, 7.0f);
}

TEST_F(TextParamsTest, TextOptionsSetEveryFieldAndItsMaskBit) {
    // Each row: the typed options and the mask bits they give.
    struct Case {
        const char* options;
        uint32_t mask;
    };
    // A bit says that an option was typed, not that its value is used: Height 0 sets the height
    // bit, though seltext then keeps the height it had. Proportion sets the width bit besides its
    // own.
    const Case cases[] = {
        {"Text Height 0", TEXT_MASK_HEIGHT},
        {"Text Width 1.2", TEXT_MASK_WIDTH},
        {"Text Proportion 0.8", TEXT_MASK_WIDTH | TEXT_MASK_WIDTH_FACTOR},
        {"Text Autowidth", TEXT_MASK_AUTO_WIDTH},
        {"Text Angle 30 Slant 10", TEXT_MASK_ANGLE | TEXT_MASK_SLANT},
        {"Text Relative 1 Spacing 0.2 Leading 1.2",
         TEXT_MASK_SPACING_MODE | TEXT_MASK_SPACING | TEXT_MASK_LINE_SPACING},
        {"Text Typeface Roman", TEXT_MASK_FONT},
        {"Text Standard", TEXT_MASK_FONT},
        {"Text Horizontal 2", TEXT_MASK_ALIGNMENT},
        {"Text Box Remove", TEXT_MASK_BOX_REMOVED},
        {"Text Box Colour 5", TEXT_MASK_BOX},
        {"Font 2", TEXT_MASK_PEN},
        {"Text Justify 3", TEXT_MASK_JUSTIFICATION},
        {"Text Onoff 1 First 0 Second 0 Third 1",
         TEXT_MASK_SWITCH | TEXT_MASK_SWITCH1 | TEXT_MASK_SWITCH2 | TEXT_MASK_SWITCH3},
        {"Text Special 1", TEXT_MASK_BIT15},
        {"Text Backcolour 12", TEXT_MASK_BOX_COLOUR},
        {"Text Noback", TEXT_MASK_NO_BOX_COLOUR},
        {"Text Mark 1", TEXT_MASK_ALIGN_BIT6},
        {"Grow 3", 0},  // without the text switch only the pen is read
    };
    // Static, because the handler below is a lambda without captures and can reach only variables
    // of static storage.
    static uint32_t seen;
    static TextParameters params;
    static PatternFill fill;
    static int font, weight;
    register_command_handler("seltext", [](ValueNode* values, char) {
        text_options(values, &params, &fill, &font, &weight, &seen);
        abort_command(0);
    });
    for (const Case& c : cases) {
        // No row expects all bits set, so a line that never reaches the handler fails here and
        // cannot pass on the mask of the row before.
        seen = 0xFFFFFFFF;
        run(std::string("Select Text ") + c.options + " :\n");
        EXPECT_EQ(seen, c.mask) << c.options;
    }
    run("Select Text Font 2 Weight 4 Text Width 1.2 Proportion 3 Justify 3 Box Colour 5 Backcolour 12 Mark 1 "
        "First 0 Special 1 Standard :\n");
    EXPECT_EQ(font, 2);
    EXPECT_EQ(weight, 4);
    EXPECT_FLOAT_EQ(params.width, 1.2f);  // a given width wins over a factor
    EXPECT_EQ(params.flags & kTextFlagWidthFromHeight, 0);
    EXPECT_EQ(params.flags & kTextFlagJustification, 0x800);
    EXPECT_EQ(params.flags & (kTextFlagBoxed | kTextFlagBoxColour | kTextFlagOff1 | kTextFlagBit15),
              kTextFlagBoxed | kTextFlagBoxColour | kTextFlagOff1 | kTextFlagBit15);
    // Two colours go to two places: the 12 of Backcolour to box_colour in the text parameters, the
    // 5 of Box Colour to the pattern fill checked below.
    EXPECT_EQ(params.box_colour, 12);
    EXPECT_EQ(params.alignment & kTextAlignBit6, kTextAlignBit6);
    EXPECT_STREQ(params.font, "Standard");
    EXPECT_EQ(fill.colour, 5);
    EXPECT_EQ(fill.flags & kFillColourGiven, kFillColourGiven);
}

TEST_F(TextParamsTest, ListTextPrintsTheDefaults) {
    run("List Text :\n");
    const std::string out = console_text();
    EXPECT_NE(out.find("SHEET"), std::string::npos) << out;
    EXPECT_NE(out.find("Height 2.000000, width from the height, angle 0.000000 degrees"), std::string::npos) << out;
    EXPECT_NE(out.find("line spacing 1.500000"), std::string::npos) << out;
    EXPECT_NE(out.find("Aligned left, on the bottom line."), std::string::npos) << out;
    EXPECT_NE(out.find("Font Arial."), std::string::npos) << out;

    run("Select Text Text Width 1.5 Angle 45 Horizontal 2 Vertical 1 Justify 2 :\n");
    run("List Text All :\n");
    const std::string all = console_text();
    EXPECT_NE(all.find("Built-in text defaults"), std::string::npos) << all;
    EXPECT_NE(all.find("Height 2.000000, width 1.500000, angle 45.000000 degrees"), std::string::npos) << all;
    EXPECT_NE(all.find("Aligned right, on the middle line."), std::string::npos) << all;
    EXPECT_NE(all.find("Justification 2."), std::string::npos) << all;

    run("List Text Viewport NOWHERE :\n");
    EXPECT_NE(console_text().find("There is no viewport named NOWHERE."), std::string::npos) << console_text();
    // The viewport is listed as SHEET, so typing its name in small letters must find it too.
    run("List Text Viewport sheet :\n");
    EXPECT_NE(console_text().find("width 1.500000"), std::string::npos) << console_text();
}

TEST_F(TextParamsTest, ChangeTextWidthFactorFollowsEachTextsHeight) {
    const int a = text("AB", 100, 100, 2);
    const int b = text("CD", 300, 100, 5);
    // One factor for two texts, each multiplied by its own height: 0.8 * 2 = 1.6 for the first and
    // 0.8 * 5 = 4.0 for the second.
    run("Change Text Text Proportion 0.8 : X 102 Y 101 X 305 Y 102 \n");
    TextParameters ta, tb;
    ASSERT_TRUE(params_of(a, 0, &ta));
    ASSERT_TRUE(params_of(b, 0, &tb));
    EXPECT_NEAR(ta.width, 1.6, 1e-6);
    EXPECT_NEAR(tb.width, 4.0, 1e-6);
    EXPECT_EQ(ta.flags & kTextFlagWidthFromHeight, 0);
    EXPECT_FLOAT_EQ(ta.height, 2.0f);  // only the width was asked for
    // Undo brings the text back as it was.
    ASSERT_GE(dbUndoLast(drawing_context), 1);
    ASSERT_TRUE(params_of(b, 0, &tb));
    EXPECT_EQ(tb.flags & kTextFlagWidthFromHeight, kTextFlagWidthFromHeight);
}

TEST_F(TextParamsTest, ChangeTextFieldByField) {
    // Angle and alignment are set away from the defaults, so a change that wrongly copied the
    // whole template over the text would show in them.
    const int a = text("AB", 100, 100, 2, 0.5, 2 | 16);
    run("Change Text Font 3 Weight 2 Text Height 0 Slant 10 Box Colour 4 Backcolour 7 : X 102 Y 101 \n");
    TextParameters t;
    ASSERT_TRUE(params_of(a, 0, &t));
    EXPECT_FLOAT_EQ(t.height, 2.0f);  // the template's unchanged default height
    EXPECT_FLOAT_EQ(t.angle, 0.5f);
    EXPECT_EQ(t.alignment, 2 | 16);
    EXPECT_NEAR(t.slant, 10 / 57.29577951308232, 1e-6);
    EXPECT_EQ(t.flags & (kTextFlagBoxed | kTextFlagBoxColour), kTextFlagBoxed | kTextFlagBoxColour);
    EXPECT_EQ(t.box_colour, 7);
    PatternFill f;
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, a, RecordType::FONT_DATA, kFontDataPatternFill, 1), &f));
    EXPECT_EQ(f.colour, 4);
    FontData pen;
    ASSERT_TRUE(recordRead(dbGetSrec(drawing_context, a, RecordType::FONT_DATA, kFontDataPen, 1), &pen));
    EXPECT_EQ(pen.font(), 3);
    EXPECT_EQ(pen.weight(), 2);
    // Removing the box takes the fill and pen records with it.
    run("Change Text Text Box Remove Noback : X 102 Y 101 \n");
    ASSERT_TRUE(params_of(a, 0, &t));
    EXPECT_EQ(t.flags & (kTextFlagBoxed | kTextFlagBoxColour), 0);
    // Noback resets the stored colour as well as its flag.
    EXPECT_EQ(t.box_colour, 0);
    EXPECT_FALSE(has_record(a, RecordType::FONT_DATA, kFontDataPatternFill));
    EXPECT_FALSE(has_record(a, RecordType::FONT_DATA, kFontDataPen));
}

TEST_F(TextParamsTest, ChangeTextFromDefaultsOrAReferenceKeepsAngleAndAlignment) {
    const int a = text("AB", 100, 100, 2, 1.25, 4 | 32);
    const int ref = text("REF", 500, 500, 9, 0.0, 9);
    run("Select Text Text Height 6 Typeface Roman :\n");
    run("Change Text Defaults : X 101 Y 101 \n");
    TextParameters t;
    ASSERT_TRUE(params_of(a, 0, &t));
    EXPECT_FLOAT_EQ(t.height, 6.0f);
    EXPECT_STREQ(t.font, "Roman");
    EXPECT_FLOAT_EQ(t.angle, 1.25f);
    EXPECT_EQ(t.alignment, 4 | 32);

    // The first point picks the reference and the second the text to change. The reference was
    // made before the defaults became Roman, so the typeface must go back to Arial.
    run("Change Text Like : X 502 Y 503 X 101 Y 101 \n");
    ASSERT_TRUE(params_of(a, 0, &t));
    EXPECT_FLOAT_EQ(t.height, 9.0f);
    EXPECT_STREQ(t.font, "Arial");
    EXPECT_FLOAT_EQ(t.angle, 1.25f);
    EXPECT_EQ(t.alignment, 4 | 32);
    EXPECT_FALSE(is_highlighted(ref));
}

}  // namespace
