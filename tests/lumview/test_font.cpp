// The built-in stroke font: coverage, layout and extents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/lumview/lumview.h"

namespace {

struct Ext {
    double x0, y0, x1, y1;
};

Ext extents(const std::string& text, const GfxTextStyle& st, double x = 0, double y = 0) {
    double b[4];
    gfxTextExtents(text.c_str(), x, y, st, b);
    return {b[0], b[1], b[2], b[3]};
}

GfxTextStyle height6() {
    GfxTextStyle st;
    st.height = 6;  // one grid unit per drawing unit; advance 4.8
    return st;
}

}  // namespace

TEST(StrokeFont, CoversPrintableAsciiAndEveryLatin1Character) {
    for (int c = 33; c < 256; ++c) {
        if (c == 0xA0) continue;  // the no-break space, drawn as a blank
        bool expected = c < 127 || c >= 0xA0;
        EXPECT_EQ(gfxFontHasChar(static_cast<unsigned char>(c)), expected ? 1 : 0) << c;
        if (!expected) continue;
        std::string s(1, static_cast<char>(c));
        std::vector<GfxPoint> strokes;
        EXPECT_GT(gfxTextVectors(s.c_str(), 0, 0, height6(), strokes), 0) << c;
        EXPECT_EQ(strokes.size() % 2, 0u);
    }
    std::vector<GfxPoint> strokes;
    EXPECT_EQ(gfxTextVectors(" ", 0, 0, height6(), strokes), 0);
    EXPECT_TRUE(gfxFontHasChar(' '));
    EXPECT_FALSE(gfxFontHasChar(0x7F));
    EXPECT_FALSE(gfxFontHasChar(0x9F));
    EXPECT_TRUE(gfxFontHasChar(0xA0));
    EXPECT_EQ(gfxTextVectors("\xA0", 0, 0, height6(), strokes), 0);
}

// The signs U+00A0 to U+00BF are drawn as themselves, never as '?': each
// within its cell, one advance each, and the same from a Latin-1 byte as
// from its UTF-8 sequence.
TEST(StrokeFont, TheLatin1SignsAreDrawnWithinTheirCell) {
    std::vector<GfxPoint> question;
    gfxTextVectors("?", 0, 0, height6(), question);
    for (int c = 0xA1; c < 0xC0; ++c) {
        const std::string latin1(1, static_cast<char>(c));
        const std::string utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        std::vector<GfxPoint> a, b;
        gfxTextVectors(latin1.c_str(), 0, 0, height6(), a);
        gfxTextVectors(utf8.c_str(), 0, 0, height6(), b);
        EXPECT_EQ(a.size(), b.size()) << c;
        const auto same_point = [](const GfxPoint& p, const GfxPoint& q) { return p.x == q.x && p.y == q.y; };
        EXPECT_FALSE(a.size() == question.size() && std::equal(a.begin(), a.end(), question.begin(), same_point)) << c;
        const Ext e = extents(latin1.c_str(), height6());
        EXPECT_GE(e.x0, 0) << c;
        EXPECT_LE(e.x1, 4) << c;
        EXPECT_GE(e.y0, -2) << c;
        EXPECT_LE(e.y1, 7.5) << c;
        // The next character starts one advance on.
        EXPECT_DOUBLE_EQ(extents((latin1 + "|").c_str(), height6()).x1, 4.8 + 2) << c;
    }
    // The superscripts are the font's own digits, half size, raised.
    const Ext two = extents("\xB2", height6());
    EXPECT_DOUBLE_EQ(two.y1 - two.y0, 3);
    EXPECT_DOUBLE_EQ(two.y0, 3);
}

// The count that text layout reserves room by is what the strokes take:
// lines, blanks, accented letters and characters drawn as '?'.
TEST(StrokeFont, ThePointCountIsWhatTheStrokesTake) {
    for (const char* text : {"", " ", "P-101", "A\nBC\n\n", "\xC9\xE7\x90\x7F", "W\tW", "all 95 of them ~"}) {
        std::vector<GfxPoint> strokes{{1, 2}};  // appended to what is there
        gfxTextVectors(text, 3, 4, height6(), strokes);
        EXPECT_EQ(gfxTextPointCount(text) + 1, strokes.size()) << text;
    }
    EXPECT_EQ(gfxTextPointCount(nullptr), 0u);
}

TEST(StrokeFont, CharactersSitOnTheBaselineAndAccentsRiseAboveTheirLetter) {
    Ext e = extents("E", height6());
    EXPECT_DOUBLE_EQ(e.y0, 0);
    EXPECT_DOUBLE_EQ(e.y1, 6);
    EXPECT_DOUBLE_EQ(e.x0, 0);
    EXPECT_DOUBLE_EQ(e.x1, 4);
    EXPECT_GT(extents("\xC9", height6()).y1, 6.5);  // E acute
    EXPECT_GT(extents("\xE9", height6()).y1, extents("e", height6()).y1);
    EXPECT_LT(extents("g", height6()).y0, 0);     // descender
    EXPECT_LT(extents("\xE7", height6()).y0, 0);  // c cedilla
    // A character the font lacks is drawn as '?'.
    std::vector<GfxPoint> a, b;
    gfxTextVectors("\x90", 0, 0, height6(), a);
    gfxTextVectors("?", 0, 0, height6(), b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].x, b[i].x);
}

// A text holds UTF-8 (typed, or read from a DXF file) or Latin-1 bytes (an
// older file): a well-formed UTF-8 sequence is drawn as one character, its
// own glyph or '?', and any other byte as its Latin-1 character, one
// advance each.
TEST(StrokeFont, AUtf8SequenceIsOneCharacterAndAnyOtherByteItsLatin1One) {
    const struct {
        const char* text;
        const char* drawn_as;
    } cases[] = {
        {"\xC3\x96lk\xC3\xBChler", "\xD6lk\xFChler"},  // UTF-8 of Latin-1 letters
        {"\xD6lk\xFChler", "\xD6lk\xFChler"},          // Latin-1 of an older file
        {"P\xE2\x82\xAC"
         "1",
         "P?1"},                       // a character the font lacks
        {"\xF0\x9F\x98\x80!", "?!"},   // beyond the basic plane
        {"\xC3\n\xC3", "\xC3\n\xC3"},  // a cut sequence: Latin-1 bytes
        {"\xC3\x96\nA\xCE\xB1", "\xD6\nA?"},
    };
    for (const auto& c : cases) {
        std::vector<GfxPoint> got, want;
        gfxTextVectors(c.text, 1, 2, height6(), got);
        gfxTextVectors(c.drawn_as, 1, 2, height6(), want);
        ASSERT_EQ(got.size(), want.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, want[i].x) << c.text;
            EXPECT_EQ(got[i].y, want[i].y) << c.text;
        }
        EXPECT_EQ(gfxTextPointCount(c.text), want.size()) << c.text;
        GfxTextStyle centred = height6();
        centred.alignment = 5;
        const Ext a = extents(c.text, centred), b = extents(c.drawn_as, centred);
        EXPECT_EQ(a.x0, b.x0) << c.text;
        EXPECT_EQ(a.x1, b.x1) << c.text;
    }
}

TEST(StrokeFont, BlanksAdvanceAndLinesFollowOneAndAHalfHeightsApart) {
    Ext one = extents("A", height6()), spaced = extents("A  A", height6());
    EXPECT_DOUBLE_EQ(spaced.x1, 3 * 4.8 + one.x1);
    // Bottom-left alignment puts the last line on the insertion point.
    Ext two = extents("A\nA", height6());
    EXPECT_DOUBLE_EQ(two.y0, 0);
    EXPECT_DOUBLE_EQ(two.y1, 9 + 6);
    GfxTextStyle top = height6();
    top.alignment = 7;  // top-left: the first line hangs from it
    Ext hang = extents("A\nA", top);
    EXPECT_DOUBLE_EQ(hang.y1, 0);
    EXPECT_DOUBLE_EQ(hang.y0, -15);
    Ext none = extents("", height6(), 3, 4);
    EXPECT_EQ(none.x0, 3);
    EXPECT_EQ(none.y1, 4);
    double b[4];
    EXPECT_EQ(gfxTextExtents("   ", 3, 4, height6(), b), 0);
    EXPECT_EQ(gfxTextExtents(nullptr, 3, 4, height6(), b), 0);
}

TEST(StrokeFont, AlignmentMovesTheCellBoxAsAKeypad) {
    // "EE": cell box 9.6 wide (two advances) and 6 high.
    Ext base = extents("EE", height6());
    for (int a = 1; a <= 9; ++a) {
        GfxTextStyle st = height6();
        st.alignment = a;
        Ext e = extents("EE", st);
        int col = (a - 1) % 3, row = (a - 1) / 3;
        EXPECT_NEAR(e.x0, base.x0 - col * 4.8, 1e-12) << a;
        EXPECT_NEAR(e.x1, base.x1 - col * 4.8, 1e-12) << a;
        EXPECT_NEAR(e.y0, base.y0 - row * 3.0, 1e-12) << a;
        EXPECT_NEAR(e.y1, base.y1 - row * 3.0, 1e-12) << a;
    }
}

TEST(StrokeFont, HeightWidthSlantAndAngleTransformTheStrokes) {
    Ext e = extents("HI", height6());
    GfxTextStyle st = height6();
    st.height = 12;
    Ext big = extents("HI", st);
    EXPECT_NEAR(big.x1, 2 * e.x1, 1e-12);
    EXPECT_NEAR(big.y1, 2 * e.y1, 1e-12);
    st = height6();
    st.width_factor = 2;
    Ext wide = extents("HI", st);
    EXPECT_NEAR(wide.x1, 2 * e.x1, 1e-12);
    EXPECT_NEAR(wide.y1, e.y1, 1e-12);
    st = height6();
    st.slant = std::atan(0.5);  // the top leans 3 units right
    Ext lean = extents("H", st);
    EXPECT_NEAR(lean.x1, 4 + 3, 1e-12);
    EXPECT_NEAR(lean.x0, 0, 1e-12);
    st = height6();
    st.angle = 3.141592653589793 / 2;  // a quarter turn about the insertion point
    Ext up = extents("HI", st, 10, 20);
    EXPECT_NEAR(up.x0, 10 - e.y1, 1e-9);
    EXPECT_NEAR(up.x1, 10 - e.y0, 1e-9);
    EXPECT_NEAR(up.y0, 20 + e.x0, 1e-9);
    EXPECT_NEAR(up.y1, 20 + e.x1, 1e-9);
    std::vector<GfxPoint> strokes;
    st.height = 0;
    EXPECT_EQ(gfxTextVectors("H", 0, 0, st, strokes), 0);
    st.height = NAN;
    EXPECT_EQ(gfxTextVectors("H", 0, 0, st, strokes), 0);
}
