// What texts look like on the canvas: aligned, slanted, turned, spaced,
// boxed and fitted texts are made through the command loop, painted by the
// real painter, and the pixels of each are compared with the extents the
// database measures for it. The picture is kept as text_screen.png in the
// build folder, with the measured extents drawn over it in grey.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "platform/lumview/lumview_qt.h"
#include "tests/text/text_fixture.h"

namespace {

// Layer k shows in colour k + 1; these are the colours of the texts.
const uint32_t kColours[] = {0x000000FF, 0x0000FF00, 0x00FF8000, 0x0000FFFF, 0x00FF00FF, 0x0080FF80,
                             0x000080FF, 0x00FFFFFF, 0x00804000, 0x00408040, 0x00C0C0FF, 0x0000C0C0};

class TextScreen : public TextCommandTest {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_text_screen";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) app = new QGuiApplication(argc, argv);
    }
    void SetUp() override {
        TextCommandTest::SetUp();
        gfxSetDisplayColour(display, 0, 0x00000000);
        for (int k = 0; k < int(std::size(kColours)); ++k) gfxSetDisplayColour(display, k + 1, kColours[k]);
    }
    QImage paint() {
        QImage img(1000, 800, QImage::Format_RGB32);
        QPainter p(&img);
        lumview_paint(display, 0, p, img.rect());
        return img;
    }
    static QColor colour_of_layer(int layer) { return colour(kColours[layer]); }
    // A box in sheet units (y up).
    struct Box {
        double x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool empty() const { return x1 < x0; }
        double width() const { return x1 - x0; }
        double height() const { return y1 - y0; }
    };
    // The sheet box of the pixels of a colour (one pixel per unit).
    static Box sheet_box_of(const QImage& img, const QColor& c) {
        int x0 = 10000, y0 = 10000, x1 = -1, y1 = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (QColor(img.pixel(x, y)) == c)
                    x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        if (x1 < 0) return {};
        return Box{double(x0), double(800 - y1 - 1), double(x1 + 1), double(800 - y0)};
    }
    static QColor colour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
    static inline QGuiApplication* app = nullptr;
};

TEST_F(TextScreen, TextsShowWhereAndAsLargeAsTheirExtents) {
    // Each row: the command line, the layer it draws on, and where the text
    // must lie: the box, or the insertion point its alignment puts it at.
    struct Row {
        const char* line;
        int layer;
        Box box;  // empty: the extents about the insertion point
    };
    const Row rows[] = {
        {"Draw Text Layer 0 String LEFT Text Height 40 : X 50 Y 700 \n", 0, {}},
        {"Draw Text Layer 1 String CENTRE Text Height 40 Horizontal 1 Vertical 1 : X 500 Y 700 \n", 1, {}},
        {"Draw Text Layer 2 String RIGHT Text Height 40 Horizontal 2 Vertical 2 : X 950 Y 700 \n", 2, {}},
        {"Draw Text Layer 3 String SLANT Text Height 40 Slant 25 : X 50 Y 520 \n", 3, {}},
        {"Draw Text Layer 4 String WIDE Text Height 40 Width 50 Spacing 10 : X 450 Y 520 \n", 4, {}},
        {"Draw Text Layer 5 String UP Text Height 40 Angle 90 : X 900 Y 420 \n", 5, {}},
        {"Draw Text Layer 6 String FITTED Fit : X 50 Y 250 X 450 Y 350 \n", 6, {50, 250, 450, 350}},
        {"Draw Text Layer 7 String MIXED Between Text Height 30 : X 500 Y 300 X 800 Y 300 \n", 7, {}},
    };
    for (const Row& r : rows) run(r.line);
    // Two lines, two heights apart (line spacing 2).
    TextParameters two = *default_text_font();
    two.height = 20;
    two.line_spacing = 2;
    const int lines = new_text_entity("TOP\nLOW", 50, 100, 0, &two, nullptr, 11, -200, 0, 1, -1, 1);
    ASSERT_GT(lines, 0);
    redraw_entity(lines, 1);
    // A boxed text: filled in colour 9, framed in the box colour 10.
    run("Draw Text Layer 10 String BOXED Text Height 30 Box Colour 9 Backcolour 10 : X 600 Y 100 \n");
    QImage img = paint();

    QImage shown = img.copy();
    QPainter over(&shown);
    over.setPen(QColor(128, 128, 128));
    const auto ids = of_type(EntityType::TEXT);
    ASSERT_EQ(ids.size(), std::size(rows) + 2);
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const int e = ids[i];
        const TextParameters t = params_of(e);
        double w = 0, h = 0;
        ASSERT_TRUE(dbGetTextExtents(drawing_context, string_of(e).c_str(), &t, &w, &h)) << r.line;
        const Box got = sheet_box_of(img, colour_of_layer(r.layer));
        ASSERT_FALSE(got.empty()) << r.line;
        // Turned a quarter, the text's width runs up the screen.
        const bool turned = std::fabs(t.angle - M_PI / 2) < 1e-6;
        const double want_w = turned ? h : w, want_h = turned ? w : h;
        EXPECT_NEAR(got.width(), want_w, 2.5) << r.line;
        EXPECT_NEAR(got.height(), want_h, 2.5) << r.line;
        Box want = r.box;
        if (want.empty()) {
            // Where the alignment puts the text about its insertion point
            // (capitals: they stand on the base line and fill the height).
            const Point2 p = at(e);
            const int hz = t.alignment & kTextAlignHorizontal, vt = t.alignment & kTextAlignVertical;
            double x0 = hz == 2 ? p.x - want_w / 2 : hz == 4 ? p.x - want_w : p.x;
            double y0 = vt == 16 ? p.y - want_h / 2 : vt == 32 ? p.y - want_h : p.y;
            if (turned) x0 = p.x - want_w, y0 = p.y;
            if (t.slant > 0) x0 = p.x;  // the lean goes to the right of the foot
            want = Box{x0, y0, x0 + want_w, y0 + want_h};
        }
        // Centred and right-aligned texts move by their cell, which ends a
        // letter's gap beyond the last stroke, and a slanted S leans away
        // from its foot: allow a fifth of the height.
        const double slack = (t.alignment & 6) || t.slant != 0 ? 0.2 * t.height : 2.5;
        EXPECT_NEAR(got.x0, want.x0, slack) << r.line;
        EXPECT_NEAR(got.y0, want.y0, 2.5) << r.line;
        // Just outside, so that it hides no stroke along the cell's edges.
        over.drawRect(QRectF(want.x0 - 2, 800 - want.y1 - 2, want.width() + 4, want.height() + 4));
    }
    // The second line stands two heights below the first; aligned on the
    // bottom, the block stands on the insertion point, three heights high.
    const Box both = sheet_box_of(img, colour_of_layer(11));
    ASSERT_FALSE(both.empty());
    EXPECT_NEAR(both.y0, 100, 1.5);
    EXPECT_NEAR(both.y1, 100 + 3 * 20, 1.5);
    // The boxed text: its fill and its frame in their own colours, around it.
    const Box fill = sheet_box_of(img, colour(kColours[8]));
    const Box frame = sheet_box_of(img, colour(kColours[9]));
    ASSERT_FALSE(fill.empty());
    ASSERT_FALSE(frame.empty());
    EXPECT_LE(frame.x0, fill.x0);
    EXPECT_GE(frame.x1, fill.x1);
    EXPECT_GT(fill.width(), frame.width() - 4);
    // A quarter of the height round the letters' cell.
    EXPECT_NEAR(frame.x0, 600 - 0.25 * 30, 1.5);
    EXPECT_NEAR(frame.y0, 100 - 0.25 * 30, 1.5);
    EXPECT_NEAR(frame.y1, 100 + 1.25 * 30, 1.5);
    const Box letters = sheet_box_of(img, colour_of_layer(10));
    EXPECT_GT(letters.x0, fill.x0);
    EXPECT_LT(letters.x1, fill.x1);
    over.end();
    shown.save(QString(QUARN_BINARY_DIR) + "/text_screen.png");
}

// A text whose font names one of the display's soft fonts is drawn in that
// line style: the same letters, with strokes as wide as the style says.
TEST_F(TextScreen, ASoftFontGivesTheStrokesItsWidth) {
    GfxSoftFont heavy;
    std::strcpy(heavy.name, "Heavy");
    heavy.width = 5;
    ASSERT_TRUE(gfxAddSoftfont(display, &heavy));
    run("Draw Text Layer 0 String IIII Text Height 60 : X 100 Y 400 \n");
    run("Draw Text Layer 1 String IIII Text Height 60 Typeface Heavy : X 500 Y 400 \n");
    const QImage img = paint();
    auto count = [&](const QColor& c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += QColor(img.pixel(x, y)) == c;
        return n;
    };
    const int thin = count(colour_of_layer(0)), thick = count(colour_of_layer(1));
    EXPECT_GT(thin, 4 * 55);
    EXPECT_GT(thick, 4 * thin);
    // Measured alike: the name changes how the strokes are drawn, not where.
    const auto ids = of_type(EntityType::TEXT);
    ASSERT_EQ(ids.size(), 2u);
    double w0, h0, w1, h1;
    const TextParameters a = params_of(ids[0]), b = params_of(ids[1]);
    ASSERT_TRUE(dbGetTextExtents(drawing_context, "IIII", &a, &w0, &h0));
    ASSERT_TRUE(dbGetTextExtents(drawing_context, "IIII", &b, &w1, &h1));
    EXPECT_DOUBLE_EQ(w0, w1);
    EXPECT_DOUBLE_EQ(h0, h1);
}

}  // namespace
