// The Qt painter: pixels of elements, looks, masks, patches, overlays, XOR
// markers, draw order, clipping, text bounds, resize, printing and the
// background picture. Runs under the offscreen platform.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>

#include "fixture.h"
#include "platform/lumview/lumview_qt.h"

namespace {

const QColor kBlack(0, 0, 0), kRed(255, 0, 0), kGreen(0, 255, 0), kYellow(255, 255, 0), kCyan(0, 255, 255),
    kMagenta(255, 0, 255);

}  // namespace

// A 200 x 160 canvas showing the sheet (0, 0)-(200, 160): sheet (x, y) is
// pixel (x, 160 - y). Coordinates at half units fall on pixel centres.
class PainterTest : public SceneTest {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "test_lumview_qt";
        static char* argv[] = {name, nullptr};
        // Headless whatever the environment says.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (!QGuiApplication::instance()) app = new QGuiApplication(argc, argv);
    }
    void SetUp() override {
        surface.w = 200;
        surface.h = 160;
        SceneTest::SetUp();
        ASSERT_EQ(gfxZoomSheet(d, 0, 0, 0, 200, 160), 1);
    }
    QImage paint() {
        QImage img(surface.w, surface.h, QImage::Format_RGB32);
        img.fill(Qt::gray);
        QPainter p(&img);
        lumview_paint(d, 0, p, img.rect());
        return img;
    }
    static QColor at(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }
    // Pixels of a colour in a row between two columns.
    static int count_in_row(const QImage& img, int row, int x0, int x1, const QColor& c) {
        int n = 0;
        for (int x = x0; x <= x1; ++x) n += at(img, x, row) == c;
        return n;
    }
    static QRect bounds_of_non(const QImage& img, const QColor& bg) {
        QRect r;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (at(img, x, y) != bg) r = r.united(QRect(x, y, 1, 1));
        return r;
    }
    static inline QGuiApplication* app = nullptr;
};

TEST_F(PainterTest, ElementsAppearInTheirColoursAndLooks) {
    GfxElement l = line(1, 20.5, 49.5, 180.5, 49.5, 2, 0, 0, 2);  // red, row 110
    box(2, 120, 100, 160, 140, true, 3, 3);                       // green square, rows 20..60
    GfxElement h = line(3, 20.5, 9.5, 80.5, 9.5, 2, 0, 0, 2);     // row 150
    gfxSetStatusBits(d, h, GFX_STATUS_HIGHLIGHTED, 0, 1);
    GfxElement f = line(4, 100.5, 9.5, 180.5, 9.5, 2, 0, 0, 2);
    gfxSetStatusBits(d, f, GFX_STATUS_FLAGGED, 0, 1);
    QImage img = paint();
    EXPECT_EQ(at(img, 100, 110), kRed);
    EXPECT_EQ(at(img, 140, 40), kGreen);  // inside the filled square
    EXPECT_EQ(at(img, 10, 10), kBlack);   // background
    EXPECT_EQ(at(img, 100, 111), kBlack);
    EXPECT_EQ(at(img, 50, 150), kYellow);
    EXPECT_EQ(at(img, 150, 150), kMagenta);
    EXPECT_EQ(count_in_row(img, 110, 0, 199, kRed), 161);
    (void)l;
}

TEST_F(PainterTest, MasksBlankingSymbolsAndHiddenViewsKeepElementsOffTheScreen) {
    line(1, 10.5, 79.5, 190.5, 79.5, 2, 5);  // layer 5, row 80
    GfxElement blanked = line(2, 10.5, 59.5, 190.5, 59.5);
    gfxSetStatusBits(d, blanked, GFX_STATUS_DRAGGED, 0, 1);
    GfxElementData data;
    GfxPoint p[2] = {{10.5, 39.5}, {190.5, 39.5}};
    data.add_polyline(p, 2);
    GfxElement sym = gfxCreateElement(d, 3, 0, std::move(data));
    gfxSetElementAttributes(d, sym, 0, 0, 0, 128, 2, -1, -1, 16, 0);
    GfxViewDefinition hidden;
    hidden.width = hidden.height = 200;
    hidden.shown = 0;
    gfxSetViewDefinition(d, 1, hidden);
    line(4, 10.5, 19.5, 190.5, 19.5, 2, 0, 1);

    QImage img = paint();
    EXPECT_EQ(at(img, 100, 80), kRed);
    EXPECT_EQ(at(img, 100, 100), kBlack);  // blanked
    EXPECT_EQ(at(img, 100, 120), kRed);    // symbol shown
    EXPECT_EQ(at(img, 100, 140), kBlack);  // hidden view

    uint8_t mask[256];
    std::fill(mask, mask + 256, 1);
    mask[5] = 0;
    gfxSetLayerMask(d, mask);
    gfxSetSymbolsDot(d);
    gfxRedraw(d, 0);
    img = paint();
    EXPECT_EQ(at(img, 100, 80), kBlack);
    EXPECT_EQ(count_in_row(img, 120, 0, 199, kRed), 3);  // a dot at the symbol's first point
    EXPECT_EQ(at(img, 10, 120), kRed);
    gfxSetSymbolsOff(d);
    gfxRedraw(d, 0);
    EXPECT_EQ(count_in_row(paint(), 120, 0, 199, kRed), 0);
}

TEST_F(PainterTest, ErasingAndRedrawingOneElementPatchesTheBackBuffer) {
    box(1, 50, 50, 150, 110, true, 3, 3);             // green, under the line
    GfxElement l = line(2, 20.5, 79.5, 180.5, 79.5);  // red across it, row 80
    QImage img = paint();
    ASSERT_EQ(at(img, 100, 80), kRed);
    long rebuilds = lumview_full_rebuilds(d, 0);
    ASSERT_EQ(rebuilds, 1);

    gfxRedrawElement(d, -1, l, 8);
    img = paint();
    EXPECT_EQ(at(img, 100, 80), kGreen);  // the square shows through where the line was
    EXPECT_EQ(at(img, 30, 80), kBlack);
    EXPECT_EQ(lumview_full_rebuilds(d, 0), rebuilds);
    EXPECT_GE(lumview_patches(d, 0), 1);

    gfxRedrawElement(d, -1, l, 2);
    EXPECT_EQ(at(paint(), 100, 80), kYellow);
    gfxRedrawElement(d, -1, l, 1);
    EXPECT_EQ(at(paint(), 100, 80), kRed);
    EXPECT_EQ(lumview_full_rebuilds(d, 0), rebuilds);

    // A regeneration moves it: the old place is repainted without it.
    GfxElementData moved;
    GfxPoint p[2] = {{20.5, 19.5}, {180.5, 19.5}};
    moved.add_polyline(p, 2);
    gfxReplaceElement(d, l, std::move(moved));
    img = paint();
    EXPECT_EQ(at(img, 100, 80), kGreen);
    EXPECT_EQ(at(img, 100, 140), kRed);
    // A deletion too.
    gfxDeleteElement(d, l);
    EXPECT_EQ(at(paint(), 100, 140), kBlack);
    EXPECT_EQ(lumview_full_rebuilds(d, 0), rebuilds);
}

TEST_F(PainterTest, OverlaysFollowThePointerWithoutRepaintingTheElements) {
    line(1, 0.5, 0.5, 199.5, 159.5);
    paint();
    long rebuilds = lumview_full_rebuilds(d, 0), patches = lumview_patches(d, 0);
    gfxDynamicsOn(d, 0, 2, 10, 30, 0, 0, 0);  // rubber line from pixel (10, 30)
    GfxPoint v[2] = {{20.5, 9.5}, {120.5, 9.5}};
    gfxCreateTmpVector(d, 1, 0, v, 2);
    for (int x = 50; x <= 150; x += 10) {
        gfxCursorMotion(d, 0, x, 30);
        paint();
    }
    QImage img = paint();
    EXPECT_EQ(lumview_full_rebuilds(d, 0), rebuilds);
    EXPECT_EQ(lumview_patches(d, 0), patches);
    EXPECT_EQ(count_in_row(img, 30, 10, 150, kCyan), 141);  // the rubber line to the pointer
    EXPECT_EQ(at(img, 70, 150), kCyan);                     // the temporary vector
    QImage buffer = lumview_back_buffer(d, 0);
    EXPECT_EQ(count_in_row(buffer, 30, 10, 150, kCyan), 0);
    gfxDynamicsOff(d);
    gfxClearAllTmpgfx(d);
    img = paint();
    EXPECT_EQ(count_in_row(img, 30, 10, 150, kCyan), 0);
    EXPECT_EQ(at(img, 70, 150), kBlack);

    // A dragged element follows the pointer and leaves the static picture.
    GfxElementData ghost;
    GfxPoint g[2] = {{0, 0}, {20, 0}};
    ghost.add_polyline(g, 2);
    GfxElement e = gfxCreateElement(d, 5, 0, std::move(ghost));
    gfxDynamicsOn(d, 0, 3, 0, 0, e, 0, 0);
    gfxCursorMotion(d, 0, 100.5, 100.5);  // sheet (100.5, 59.5)
    img = paint();
    EXPECT_EQ(count_in_row(img, 100, 101, 119, kCyan), 19);
    gfxDynamicsOff(d);

    // The scroll drag's fixed rectangle hangs from the pointer; the pick-box
    // cursor (shape 5, 10 pixels) is drawn round it.
    gfxDynamicsOn(d, 0, 4, -20, -10, 0, 40, 30);
    gfxSetCursor(d, 0, 5, 0);
    gfxCursorMotion(d, 0, 100, 50);
    img = paint();
    EXPECT_EQ(at(img, 80, 60), kCyan);  // the rectangle's left edge, from (80, 40) to (120, 70)
    EXPECT_EQ(at(img, 120, 60), kCyan);
    EXPECT_EQ(at(img, 100, 45), kCyan);  // the pick box's top edge, 5 above the pointer
    EXPECT_EQ(at(img, 100, 50), kBlack);
    EXPECT_EQ(lumview_full_rebuilds(d, 0), rebuilds);
}

TEST_F(PainterTest, XorMarkersShowTheFlaggedColourAndToggleOff) {
    box(1, 40, 40, 60, 60, true, 3, 3);
    paint();                                // the first paint of a canvas redraws it, which removes markers
    gfxDrawXorSymbol(d, 0, 0, 30, 130, 0);  // pixel (30, 30), over the background
    gfxDrawXorSymbol(d, 0, 0, 50, 50, 0);   // pixel (50, 110), over the green square
    QImage img = paint();
    EXPECT_EQ(at(img, 30, 30), kMagenta);
    EXPECT_NE(at(img, 50, 110), kGreen);
    gfxDrawXorSymbol(d, 0, 0, 30, 130, 0);
    gfxDrawXorSymbol(d, 0, 0, 50, 50, 0);
    img = paint();
    EXPECT_EQ(at(img, 30, 30), kBlack);
    EXPECT_EQ(at(img, 50, 110), kGreen);
}

TEST_F(PainterTest, DepthDecidesWhatLiesOnTop) {
    box(1, 50, 50, 100, 100, true, 3, 2, 150);  // red, depth index 150
    box(2, 70, 70, 120, 120, true, 3, 3, 100);  // green, depth index 100, made later
    box(3, 90, 90, 130, 130, true, 3, 4, 100);  // blue, same depth, made later still
    // Without the reverse order higher depths lie below.
    QImage img = paint();
    EXPECT_EQ(at(img, 80, 80), kGreen);                   // sheet (80, 80)
    EXPECT_EQ(at(img, 95, 160 - 95), QColor(0, 0, 255));  // later one at the same depth on top
    gfxSetDisplayReverseOrder(d);
    gfxRedraw(d, 0);
    img = paint();
    EXPECT_EQ(at(img, 80, 80), kRed);
    EXPECT_EQ(at(img, 95, 160 - 95), kRed);
}

TEST_F(PainterTest, TheKeptDrawOrderFollowsNewDepthsAndReusedSlots) {
    // Screen y of sheet y: the window shows 160 units upwards.
    auto colour_at = [&](const QImage& img, int x, int y) { return at(img, x, 160 - y); };
    GfxElement red = box(1, 50, 50, 100, 100, true, 3, 2, 150);
    GfxElement green = box(2, 70, 70, 120, 120, true, 3, 3, 100);
    box(3, 90, 90, 130, 130, true, 3, 4, 100);  // blue
    paint();
    // A slot used again, by an element made later but at a deeper depth;
    // then red moves to the top.
    gfxDeleteElement(d, green);
    box(4, 70, 70, 120, 120, true, 3, 1, 200);  // white
    gfxSetElementAttributes(d, red, 1, 0, 0, 50, 2, -1, -1, 3, 0);
    struct Probe {
        int x, y;
        QColor want;
    };
    const Probe probes[] = {{80, 80, kRed}, {95, 95, kRed}, {110, 110, QColor(0, 0, 255)}, {115, 75, Qt::white}};
    // Patches of the changed areas, then a full redraw: the same picture.
    QImage patched = paint();
    gfxRedraw(d, 0);
    QImage full = paint();
    for (const Probe& p : probes) {
        EXPECT_EQ(colour_at(full, p.x, p.y), p.want) << p.x << "," << p.y;
        EXPECT_EQ(colour_at(patched, p.x, p.y), p.want) << p.x << "," << p.y;
    }
    gfxSetDisplayReverseOrder(d);
    gfxRedraw(d, 0);
    full = paint();
    EXPECT_EQ(colour_at(full, 80, 80), Qt::white);
    EXPECT_EQ(colour_at(full, 110, 110), Qt::white);
}

// After a command the program brings the picture up to date with gfxRefresh:
// a patch for element changes, the whole window only when a mask, colour,
// switch or view changed or the window was cleared.
TEST_F(PainterTest, RefreshRepaintsOnlyWhatChanged) {
    struct Case {
        const char* name;
        void (*change)(GfxDisplay d, GfxElement e);
        int repaint;  // 2 the whole window, 1 a patch, 0 nothing
    };
    static const Case cases[] = {
        {"new element",
         [](GfxDisplay d, GfxElement) {
             GfxElementData data;
             GfxPoint p[2] = {{10, 10}, {20, 20}};
             data.add_polyline(p, 2);
             gfxCreateElement(d, 9, 0, std::move(data));
         },
         1},
        {"highlighted", [](GfxDisplay d, GfxElement e) { gfxRedrawElement(d, -1, e, 2); }, 1},
        {"status bits", [](GfxDisplay d, GfxElement e) { gfxSetStatusBits(d, e, GFX_STATUS_FLAGGED, 0, 1); }, 1},
        {"same view again",
         [](GfxDisplay d, GfxElement) {
             GfxViewDefinition v;
             gfxGetViewDefinition(d, 0, &v);
             gfxSetViewDefinition(d, 0, v);
         },
         0},
        {"layer mask",
         [](GfxDisplay d, GfxElement) {
             uint8_t mask[256];
             std::memset(mask, 1, sizeof mask);
             mask[7] = 0;
             gfxSetLayerMask(d, mask);
         },
         2},
        {"colour", [](GfxDisplay d, GfxElement) { gfxSetDisplayColour(d, 3, 0x00123456); }, 2},
        {"cleared", [](GfxDisplay d, GfxElement) { gfxClearWindow(d, 0); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        GfxElement e = box(1, 50, 50, 100, 100, false, 3, 2);
        gfxRedraw(d, 0);
        paint();
        const long full = lumview_full_rebuilds(d, 0), patches = lumview_patches(d, 0);
        c.change(d, e);
        gfxRefresh(d, 0);
        QImage refreshed = paint();
        EXPECT_EQ(lumview_full_rebuilds(d, 0) - full, c.repaint == 2 ? 1 : 0);
        EXPECT_EQ(lumview_patches(d, 0) > patches, c.repaint == 1);
        // The picture is the one a full redraw gives.
        gfxRedraw(d, 0);
        EXPECT_EQ(refreshed, paint());
    }
}

TEST_F(PainterTest, ViewportElementsAreClippedToTheirWindowAndFramesDrawn) {
    GfxViewDefinition v;
    v.sheet_x = 100;
    v.sheet_y = 20;
    v.width = 50;
    v.height = 50;
    v.scale = 1;
    gfxSetViewDefinition(d, 1, v);
    line(1, -500, 19.5, 500, 19.5, 2, 0, 1);  // sheet y 39.5, row 120
    QImage img = paint();
    EXPECT_EQ(count_in_row(img, 120, 0, 199, kRed), 50);
    EXPECT_EQ(at(img, 99, 120), kBlack);
    EXPECT_EQ(at(img, 120, 120), kRed);
    gfxSetFrames(d, 1);
    img = paint();
    EXPECT_EQ(at(img, 125, 160 - 70), QColor(255, 255, 255));  // the frame's top edge
}

TEST_F(PainterTest, LineStylesLeaveGapsAndSolidOnesDoNot) {
    gfxOpenSoftfont(d, "Kelda");
    GfxSoftFont dashed;
    std::snprintf(dashed.name, sizeof dashed.name, "long");
    dashed.dash_count = 2;
    dashed.dashes[0] = 10;
    dashed.dashes[1] = 6;
    gfxAddSoftfont(d, &dashed);
    struct Case {
        int hard;
        const char* soft;
        bool gaps;
    } cases[] = {{0, "", false}, {1, "", true}, {2, "", true}, {0, "long", true}, {1, "Kelda", false}};
    int row = 10;
    for (const Case& c : cases) {
        GfxElementData data;
        GfxPoint p[2] = {{10.5, 160 - row - 0.5}, {190.5, 160 - row - 0.5}};
        data.add_polyline(p, 2);
        data.soft_font = c.soft;
        GfxElement e = gfxCreateElement(d, row, 0, std::move(data));
        gfxSetElementAttributes(d, e, 1, 0, 0, 128, 2, c.hard, 1, 2, 0);
        row += 20;
    }
    QImage img = paint();
    row = 10;
    for (const Case& c : cases) {
        int red = count_in_row(img, row, 10, 190, kRed);
        if (c.gaps) {
            EXPECT_LT(red, 170) << "row " << row;
            EXPECT_GT(red, 20) << "row " << row;
        } else {
            EXPECT_EQ(red, 181) << "row " << row;
        }
        row += 20;
    }
}

TEST_F(PainterTest, DrawnTextFillsExactlyItsExtents) {
    GfxElementData data;
    data.add_text("Quarn gy\xC9!", 12.5, 60.5, 20, 1, 0, 0, 1);
    GfxElement e = gfxCreateElement(d, 1, 0, std::move(data));
    gfxSetElementAttributes(d, e, 1, 0, 0, 128, 1, -1, -1, 11, 0);
    QImage img = paint();
    double ext[4];
    ASSERT_EQ(gfxGetElementExtents(d, e, ext), 1);
    GfxTextStyle st;
    st.height = 20;
    double box[4];
    gfxTextExtents("Quarn gy\xC9!", 12.5, 60.5, st, box);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(ext[i], box[i]);
    QRect drawn = bounds_of_non(img, kBlack);
    // Sheet x is pixel x; sheet y is pixel 160 - y. One pixel of rounding.
    EXPECT_NEAR(drawn.left(), box[0], 1.0);
    EXPECT_NEAR(drawn.right(), box[2], 1.0);
    EXPECT_NEAR(drawn.top(), 160 - box[3], 1.0);
    EXPECT_NEAR(drawn.bottom(), 160 - box[1], 1.0);
}

TEST_F(PainterTest, ElementsReachingFarOutsideAreStillDrawnWhereTheyShow) {
    line(1, -1e15, -1e15, 1e15, 1e15);           // the diagonal y = x
    box(2, -1e12, 100, 1e12, 1e12, true, 3, 3);  // a fill above y = 100
    GfxElementData marks;
    marks.add_marker(1e14, 1e14, 1);
    GfxElement far_marker = gfxCreateElement(d, 3, 0, std::move(marks));
    QImage img = paint();
    EXPECT_EQ(at(img, 50, 110), kRed);    // sheet (50, 50)
    EXPECT_EQ(at(img, 90, 70), kRed);     // sheet (90, 90)
    EXPECT_EQ(at(img, 150, 30), kGreen);  // sheet (150, 130), in the fill
    EXPECT_EQ(at(img, 150, 90), kBlack);  // sheet (150, 70)
    (void)far_marker;
}

TEST_F(PainterTest, PixelsLieWhereTheTransformsSayInEveryViewAndZoom) {
    GfxViewDefinition v;
    v.sheet_x = 30;
    v.sheet_y = 20;
    v.width = 300;
    v.height = 200;
    v.origin_x = 40;
    v.origin_y = 25;
    v.scale = 2.5;
    gfxSetViewDefinition(d, 3, v);
    struct Case {
        int view;
        double x0, y0, x1, y1;  // a horizontal or vertical line in the view's model units
    } cases[] = {{0, 20, 30, 80, 30}, {3, -10, 50, 150, 50}, {3, 100, -20, 100, 120}};
    int entity = 1;
    for (const Case& c : cases) line(entity++, c.x0, c.y0, c.x1, c.y1, 2, 0, c.view);
    gfxZoomInToXY(d, 0, 37, 71, 93);
    gfxScroll(d, 0, 13, -7);
    QImage img = paint();
    for (const Case& c : cases) {
        double sx, sy;
        ASSERT_EQ(gfxModelToScreen(d, 0, c.view, (c.x0 + c.x1) / 2, (c.y0 + c.y1) / 2, &sx, &sy), 1);
        ASSERT_TRUE(img.rect().contains(int(sx), int(sy)));
        bool hit = false;  // within a pixel of the rounding
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) hit |= at(img, int(std::floor(sx)) + dx, int(std::floor(sy)) + dy) == kRed;
        EXPECT_TRUE(hit) << "view " << c.view;
    }
}

TEST_F(PainterTest, ANewCanvasSizeRedrawsAndExposesAgain) {
    line(1, 0.5, 79.5, 199.5, 79.5);
    paint();
    int before = exposes;
    surface.w = 300;
    QImage img = paint();
    EXPECT_EQ(exposes, before + 1);
    EXPECT_EQ(lumview_back_buffer(d, 0).width(), 300);
    EXPECT_EQ(at(img, 150, 80), kRed);
}

TEST_F(PainterTest, RenderingForPrintFitsTheShownSheetIntoTheDevice) {
    line(1, 100, 40, 100, 120);  // a vertical line in the middle of the view
    QImage page(400, 320, QImage::Format_RGB32);
    page.fill(Qt::gray);
    QPainter p(&page);
    lumview_render(d, 0, p, 400, 320);
    p.end();
    EXPECT_EQ(at(page, 200, 160), kRed);
    EXPECT_EQ(at(page, 200, 250), kBlack);      // sheet y 35: below the line's end at 40
    EXPECT_EQ(lumview_full_rebuilds(d, 0), 0);  // the canvas' buffer was not touched
}

TEST_F(PainterTest, TheBackgroundPictureLiesUnderTheElements) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage pic(8, 8, QImage::Format_RGB32);
    pic.fill(QColor(10, 200, 30));
    QString path = dir.filePath("back.png");
    ASSERT_TRUE(pic.save(path));
    ASSERT_EQ(gfxSetBackgroundImage(d, path.toLocal8Bit().constData(), 3, 20, 20, 60, 60), 0);
    EXPECT_EQ(gfxSetBackgroundImage(d, QUARN_TEST_SOURCE_DIR "/CMakeLists.txt", 2, 0, 0, 0, 0), 3);  // no picture
    ASSERT_EQ(gfxSetBackgroundImage(d, path.toLocal8Bit().constData(), 3, 20, 20, 60, 60), 0);
    line(1, 0.5, 39.5, 199.5, 39.5);  // row 120, over the picture
    QImage img = paint();
    EXPECT_EQ(at(img, 40, 130), QColor(10, 200, 30));
    EXPECT_EQ(at(img, 40, 120), kRed);
    EXPECT_EQ(at(img, 80, 130), kBlack);  // outside the corners
    gfxSetBackgroundImage(d, nullptr, 0, 0, 0, 0, 0);
    EXPECT_EQ(at(paint(), 40, 130), kBlack);
}

TEST_F(PainterTest, PaintingWithoutADisplayFillsBlack) {
    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::gray);
    QPainter p(&img);
    lumview_paint(nullptr, 0, p, img.rect());
    lumview_paint(d, 3, p, img.rect());
    p.end();
    EXPECT_EQ(at(img, 5, 5), kBlack);
    EXPECT_EQ(lumview_qt_cursor(LUM_CURSOR_BUSY), Qt::WaitCursor);
}

// Points closer than half a pixel are left out of a polyline, but its path
// and its ends stay: a densely stepped L and a small circle paint the pixels
// their plain outlines do.
TEST_F(PainterTest, DenselySteppedPolylinesPaintThePixelsOfTheirPath) {
    auto polyline = [&](int entity, const std::vector<GfxPoint>& pts) {
        GfxElementData data;
        data.add_polyline(pts.data(), static_cast<int>(pts.size()));
        GfxElement e = gfxCreateElement(d, entity, 0, std::move(data));
        gfxSetElementAttributes(d, e, 1, 0, 0, 128, 2, -1, -1, 2, 0);
    };
    std::vector<GfxPoint> ell;
    for (int i = 0; i <= 400; ++i) ell.push_back({20.5 + i * 0.1, 99.5});  // row 60, columns 20 to 60
    for (int i = 1; i <= 300; ++i) ell.push_back({60.5, 99.5 + i * 0.1});  // column 60, rows 60 up to 30
    polyline(1, ell);
    std::vector<GfxPoint> circle;
    gfxGenerateArcVectors(2, 0, 2 * M_PI, 150.5, 99.5, 2 * 0.0005, circle);
    ASSERT_GT(circle.size(), 50u);
    polyline(2, circle);
    QImage img = paint();
    EXPECT_EQ(count_in_row(img, 60, 0, 100, kRed), 41) << "the run along the row, its last pixel included";
    for (int y = 31; y <= 60; ++y) EXPECT_EQ(at(img, 60, y), kRed) << y;  // the painter leaves out the last pixel
    EXPECT_EQ(at(img, 61, 60), kBlack);
    EXPECT_EQ(at(img, 60, 29), kBlack);
    // The circle of radius 2 about pixel (150, 60): its ring, not its centre.
    for (auto [x, y] : {std::pair{152, 60}, {148, 60}, {150, 58}, {150, 62}})
        EXPECT_EQ(at(img, x, y), kRed) << x << "," << y;
    EXPECT_EQ(at(img, 150, 60), kBlack);
}
