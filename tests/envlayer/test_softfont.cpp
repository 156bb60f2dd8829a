// The soft-font commands, the default pen and their modifier files.
#include <cstring>

#include "fixture.h"
#include "cmdkit/cmdkit.h"
#include "ui/softfont_cmds.h"

using namespace envlayer;

namespace {

// Calls selfont, defsoft and delsoft with option lists built in memory and checks what they leave
// behind: the pen record on the first viewport, the soft fonts of the display and the console
// messages. Each handler takes the head of a Values list and the ':' that ends the command. The
// last test reads the modifier files and checks that the option numbers are found there at the
// expected levels.
class SoftFont : public WindowTest {};

std::string app_msg(int n, const char* arg) {
    std::string s;
    msg_text("app_msg", n, s, arg);
    return s;
}

// A failed read is reported with EXPECT_TRUE, since ASSERT macros cannot be used in a function
// that returns a value.
uint16_t pen_word() {
    Srec* r = dbGetSrec(drawing_context, kFirstViewportEntity, RecordType::FONT_DATA, kFontDataPen, 1);
    FontData f{};
    EXPECT_TRUE(recordRead(r, &f));
    return f.pen;
}

// Asks for record 1, 2, 3 and so on until one is missing, so the count relies on the numbering
// having no gaps.
int pen_records() {
    int n = 0;
    while (dbGetSrec(drawing_context, kFirstViewportEntity, RecordType::FONT_DATA, kFontDataPen, n + 1)) ++n;
    return n;
}

}  // namespace

TEST_F(SoftFont, SelfontStoresThePenWord) {
    EXPECT_EQ(current_hard_font(), 0);
    EXPECT_EQ(current_weight(), 1);
    struct Case {
        bool pen;
        int font, weight;  // -1: not given
        int font_after, weight_after;
    } cases[] = {
        {true, 3, 5, 3, 5},   {true, -1, 7, 3, 7},  // the font stays
        {true, 9, -1, 9, 7},                        // the weight stays
        {false, 1, 1, 9, 7},                        // without the pen option nothing happens
        {true, 300, 2, 9, 7},                       // a font that does not fit its byte is refused
    };
    // The cases run in order on the same drawing, and each starts from the font and weight the one
    // before it left.
    for (const Case& c : cases) {
        Values v;
        if (c.pen) v.flag(20);
        if (c.font >= 0) v.integer(21, c.font);
        if (c.weight >= 0) v.integer(22, c.weight);
        selfont(v.head(), ':');
        // The weight is the high byte and the font the low byte: weight 5 with font 3 is 5 * 256 +
        // 3 = 1283.
        EXPECT_EQ(pen_word(), c.weight_after * 256 + c.font_after) << c.font << " " << c.weight;
        // A new choice must rewrite the existing pen record, not add a second one.
        EXPECT_EQ(pen_records(), 1);
        EXPECT_EQ(current_hard_font(), c.font_after);
        EXPECT_EQ(current_weight(), c.weight_after);
    }
}

TEST_F(SoftFont, DefsoftDefinesAStyleFromTheOptions) {
    Values v;
    v.text(2, "Dash1").flag(30000).real(30003, 0.5).real(30008, {2.0, 1.0, 4.0});
    defsoft(v.head(), ':');
    // The lookup ignores case, while the stored name keeps the case it was typed in.
    const GfxSoftFont* f = gfxGetSoftfont(display(), "dash1");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(f->name, "Dash1");
    // The kind is a set of bits: a width and dashes together give 3, and taking viewport units
    // adds 4 in the next test.
    EXPECT_EQ(f->kind, 1 | 2);
    EXPECT_FLOAT_EQ(f->width, 0.5f);
    ASSERT_EQ(f->dash_count, 2);  // the odd last dash is dropped
    EXPECT_FLOAT_EQ(f->dashes[1], 1.0f);
}

TEST_F(SoftFont, DefsoftInViewportUnitsScalesTheLengths) {
    ViewportData* vp = dbViewport(drawing_context, 0);
    ASSERT_NE(vp, nullptr);
    vp->units = 1;  // cm
    Values v;
    v.text(2, "cmline").integer(1, 1).flag(30000).real(30003, 0.25).real(30008, {1.0, 2.0});
    defsoft(v.head(), ':');
    // The viewport changes before the font is read, so f->units being 1 below shows that the unit
    // was stored when the style was defined.
    vp->units = 0;
    const GfxSoftFont* f = gfxGetSoftfont(display(), "cmline");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, 1 | 2 | 4);
    EXPECT_EQ(f->units, 1);
    EXPECT_FLOAT_EQ(f->width, static_cast<float>(0.25 * dbUnits(1)));
    EXPECT_FLOAT_EQ(f->dashes[1], static_cast<float>(2.0 * dbUnits(1)));
}

TEST_F(SoftFont, DefsoftRefusals) {
    // Needs the style option and a name.
    Values no_style;
    no_style.text(2, "A1").real(30003, 1.0);
    defsoft(no_style.head(), ':');
    EXPECT_EQ(gfxGetSoftfont(display(), "A1"), nullptr);
    // Options that give no style.
    Values empty;
    empty.text(2, "A2").flag(30000);
    defsoft(empty.head(), ':');
    EXPECT_EQ(gfxGetSoftfont(display(), "A2"), nullptr);
    // The display refuses dashes that add up to nothing.
    Values zero;
    zero.text(2, "A3").flag(30000).real(30008, {0.0, 0.0});
    defsoft(zero.head(), ':');
    EXPECT_EQ(gfxGetSoftfont(display(), "A3"), nullptr);
    EXPECT_NE(console_text().find(app_msg(72, "A3")), std::string::npos) << console_text();
    // A name longer than the record holds is refused, not cut.
    std::string longname(40, 'n');
    Values lng;
    lng.text(2, longname).flag(30000).real(30003, 1.0);
    defsoft(lng.head(), ':');
    // Looks for the first 32 bytes of the name, which is what a silent cut would have stored.
    EXPECT_EQ(gfxGetSoftfont(display(), longname.substr(0, 32).c_str()), nullptr);
    EXPECT_NE(console_text().find("The soft font name \"" + longname + "\" is too long: 40 bytes, at most 32 fit"),
              std::string::npos)
        << console_text();
}

TEST_F(SoftFont, DefsoftAsksBeforeReplacing) {
    Values first;
    first.text(2, "Twice").flag(30000).real(30003, 1.0);
    defsoft(first.head(), ':');
    // The order matters: "no" must leave the width at 1.0 before "yes" changes it to 3.0. The
    // answer is queued before defsoft runs because the question is asked inside that call.
    for (const char* answer : {"no", "yes"}) {
        gfxQueueTestAnswer(answer);
        Values again;
        again.text(2, "Twice").flag(30000).real(30003, 3.0);
        testing::internal::CaptureStderr();
        defsoft(again.head(), ':');
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Twice"), std::string::npos) << err;
        const GfxSoftFont* f = gfxGetSoftfont(display(), "Twice");
        ASSERT_NE(f, nullptr);
        EXPECT_FLOAT_EQ(f->width, std::strcmp(answer, "yes") == 0 ? 3.0f : 1.0f);
    }
}

TEST_F(SoftFont, DelsoftRemovesOrReports) {
    ASSERT_NE(gfxGetSoftfont(display(), "Kelda"), nullptr);
    Values v;
    v.text(1, "kelda");
    delsoft(v.head(), ':');
    EXPECT_EQ(gfxGetSoftfont(display(), "Kelda"), nullptr);
    // The same options again now find no such font, so message 138 is printed with the name as
    // typed, not as it was stored.
    delsoft(v.head(), ':');
    EXPECT_NE(console_text().find(app_msg(138, "kelda")), std::string::npos) << console_text();
}

TEST(SoftFontMods, ModifierFilesGiveTheOptionNumbers) {
    struct Case {
        const char* file;
        std::vector<std::pair<int, int>> ids_and_levels;
    } cases[] = {
        {"defsoft", {{2, 1}, {1, 1}, {30000, 1}, {30001, 2}, {30003, 2}, {30008, 2}, {30013, 2}}},
        {"delsoft", {{1, 1}}},
        {"selfont", {{20, 1}, {21, 2}, {22, 2}}},
    };
    for (const Case& c : cases) {
        std::string path = std::string(QUARN_TEST_DATA_DIR) + "/mods/" + c.file;
        ModifierNode* tree = read_modifier_path(path.c_str(), c.file);
        ASSERT_NE(tree, nullptr) << c.file;
        // These are numbers the tests above pass by hand: for selfont, the pen option 20 is at
        // level 1 and its font 21 and weight 22 are one level deeper.
        for (auto [id, level] : c.ids_and_levels) {
            ModifierNode* m = find_modifier_by_id(tree, id);
            ASSERT_NE(m, nullptr) << c.file << " " << id;
            EXPECT_EQ(m->level, level) << c.file << " " << id;
        }
        modifier_free(&tree);
    }
}
