// Scene core: transforms, zoom, redraw bookkeeping, temporary graphics,
// dynamics, soft fonts, attributes and tessellation.
#include <cmath>

#include "fixture.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Width and height are in the view's own model units, not sheet units: 400 at scale 2 covers 200
// on the sheet. Fields not set here, such as shown, keep the defaults of GfxViewDefinition.
GfxViewDefinition viewport(double sx, double sy, double w, double h, double ox, double oy, double scale) {
    GfxViewDefinition v;
    v.sheet_x = sx;
    v.sheet_y = sy;
    v.width = w;
    v.height = h;
    v.origin_x = ox;
    v.origin_y = oy;
    v.scale = scale;
    return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// Transforms

TEST_F(SceneTest, ScreenAndModelCoordinatesRoundTripInEveryView) {
    // View 1: a window at sheet (100, 50), 400 x 300 model units at scale 2
    // (200 x 150 on the sheet), model (0, 0) 40 and 30 units in.
    ASSERT_EQ(gfxSetViewDefinition(d, 1, viewport(100, 50, 400, 300, 40, 30, 2)), 1);
    ASSERT_EQ(gfxZoomInToXY(d, 0, 37, 123, 456), 1);  // an arbitrary, non-trivial view
    struct Case {
        int view;
        double sx, sy;
    } cases[] = {{0, 0, 0}, {0, 999.5, 799.5}, {0, 317.25, 12.75}, {1, 500, 400}, {1, 3, 790}};
    // Each point goes from screen to model and back, so the two conversions must be exact
    // inverses. Both view 1 points lie outside its viewport: after the 37 percent zoom, screen x
    // 500 is sheet x 123 + 377 / 1.37, about 398, while the viewport spans 100 to 300. The
    // conversions must therefore not clip.
    for (const Case& c : cases) {
        double x, y, sx, sy;
        ASSERT_EQ(gfxScreenToModel(d, 0, c.view, c.sx, c.sy, &x, &y), 1);
        ASSERT_EQ(gfxModelToScreen(d, 0, c.view, x, y, &sx, &sy), 1);
        EXPECT_NEAR(sx, c.sx, 1e-9) << "view " << c.view;
        EXPECT_NEAR(sy, c.sy, 1e-9) << "view " << c.view;
    }
    // Model (-origin) of view 1 is its window's lower-left corner on the
    // sheet; a model length shrinks by the scale on the sheet.
    double sx0, sy0, sx1, sy1;
    // Sheet x of view 1 is 100 + (x + 40) / 2, so model x -40 gives 100, the corner. The same
    // corner is then looked up through view 0, the sheet itself.
    gfxModelToScreen(d, 0, 1, -40, -30, &sx0, &sy0);
    gfxModelToScreen(d, 0, 0, 100, 50, &sx1, &sy1);
    EXPECT_NEAR(sx0, sx1, 1e-9);
    EXPECT_NEAR(sy0, sy1, 1e-9);
    // Model x 60 lands at sheet 100 + 100 / 2 = 150. The pixel gap between the two points must
    // match what the length conversion gives for 100 units.
    gfxModelToScreen(d, 0, 1, -40 + 100, -30, &sx1, &sy1);
    EXPECT_NEAR(sx1 - sx0, gfxDistanceToScreen(d, 0, 1, 100), 1e-9);
    // Scale 2 turns 100 units of view 1 into 50 on the sheet, so both calls must give the same
    // number of pixels.
    EXPECT_NEAR(gfxDistanceToScreen(d, 0, 1, 100), gfxDistanceToScreen(d, 0, 0, 50), 1e-9);
    EXPECT_NEAR(gfxPixelToDistance(d, 0, 1, gfxDistanceToScreen(d, 0, 1, 7.5)), 7.5, 1e-12);
    // Screen y grows downwards while model y grows upwards.
    double x0, y0, x1, y1;
    gfxScreenToModel(d, 0, 0, 10, 10, &x0, &y0);
    gfxScreenToModel(d, 0, 0, 10, 20, &x1, &y1);
    EXPECT_LT(y1, y0);
}

TEST_F(SceneTest, TransformsRefuseMissingWindowsAndViews) {
    // The 7 is a marker value: a refused call must leave its output arguments untouched, which the
    // check on x below confirms.
    double x = 7, y = 7;
    EXPECT_EQ(gfxScreenToModel(d, 1, 0, 0, 0, &x, &y), 0);
    EXPECT_EQ(gfxScreenToModel(d, 0, 32, 0, 0, &x, &y), 0);
    EXPECT_EQ(gfxModelToScreen(nullptr, 0, 0, 0, 0, &x, &y), 0);
    EXPECT_EQ(x, 7);
    // A length conversion has no separate status, so a window that does not exist gives the length
    // 0.
    EXPECT_EQ(gfxDistanceToScreen(d, 3, 0, 10), 0);
    EXPECT_EQ(gfxSetViewDefinition(d, 2, viewport(0, 0, 10, 10, 0, 0, 0)), 0);  // scale 0
    // NaN makes every ordered comparison false, so a check written as scale <= 0 would let it
    // through. It has to be refused as well, since the scale is a divisor in the transforms.
    EXPECT_EQ(gfxSetViewDefinition(d, 2, viewport(0, 0, 10, 10, 0, 0, NAN)), 0);
}

TEST_F(SceneTest, ViewWindowIsTheShownPartOfTheViewportInItsModelUnits) {
    ASSERT_EQ(gfxSetViewDefinition(d, 1, viewport(900, 700, 400, 400, 0, 0, 2)), 1);  // sheet 900..1100, 700..900
    double x0, y0, x1, y1;
    // The viewport reaches sheet (1100, 900) but the window ends at (1000, 800). The visible 100 x
    // 100 sheet units are 200 x 200 model units at scale 2, counted from the view's own lower-left
    // corner.
    ASSERT_EQ(gfxGetViewWindow(d, 0, 1, &x0, &y0, &x1, &y1), 1);
    EXPECT_NEAR(x0, 0, 1e-9);
    EXPECT_NEAR(y0, 0, 1e-9);
    EXPECT_NEAR(x1, 200, 1e-9);  // only sheet 900..1000 is in the window
    EXPECT_NEAR(y1, 200, 1e-9);
    // View 0 is the sheet, so its window is the full 1000 units with no scale applied.
    ASSERT_EQ(gfxGetViewWindow(d, 0, 0, &x0, &y0, &x1, &y1), 1);
    EXPECT_NEAR(x1, 1000, 1e-9);
    // Hidden, outside or undefined views show nothing.
    GfxViewDefinition hidden = viewport(10, 10, 50, 50, 0, 0, 1);
    // This viewport lies inside the window, so the cleared flag is the only reason for it to show
    // nothing. View 3 is shown but starts at sheet 2000, beyond the window, and view 4 has no
    // definition.
    hidden.shown = 0;
    gfxSetViewDefinition(d, 2, hidden);
    gfxSetViewDefinition(d, 3, viewport(2000, 2000, 50, 50, 0, 0, 1));
    EXPECT_EQ(gfxGetViewWindow(d, 0, 2, &x0, &y0, &x1, &y1), 0);
    EXPECT_EQ(gfxGetViewWindow(d, 0, 3, &x0, &y0, &x1, &y1), 0);
    EXPECT_EQ(gfxGetViewWindow(d, 0, 4, &x0, &y0, &x1, &y1), 0);
    // A removed view must behave like one that was never defined, although its viewport was partly
    // visible at the start of the test.
    gfxRemoveViewDefinition(d, 1);
    EXPECT_EQ(gfxGetViewWindow(d, 0, 1, &x0, &y0, &x1, &y1), 0);
}

// ---------------------------------------------------------------------------
// Zoom

TEST_F(SceneTest, ZoomWindowFitsTheRectangleAndKeepsSquarePixels) {
    // Screen (100, 100)-(300, 200) is sheet x 100..300, y 600..700: 200 x 100
    // in a 1000 x 800 window, so the width decides.
    ASSERT_EQ(gfxZoomWindow(d, 0, 300, 100, 100, 200), 1);
    // The corners were passed right to left, x 300 before 100, so the zoom has to sort them before
    // it fits the rectangle.
    double x0, y0, x1, y1;
    gfxCurrentWindow(d, 0, &x0, &y0, &x1, &y1);
    EXPECT_NEAR(x0, 100, 1e-9);
    EXPECT_NEAR(x1, 300, 1e-9);
    // The rectangle's centre stays the centre of the view. Its height grows from 100 to 200 * 800
    // / 1000 = 160 to match the shape of the window, which gives sheet y 570 to 730.
    EXPECT_NEAR((y0 + y1) / 2, 650, 1e-9);
    EXPECT_NEAR(y1 - y0, 160, 1e-9);
    // 1000 pixels now show 200 sheet units, hence 5 pixels per unit.
    EXPECT_NEAR(gfxDistanceToScreen(d, 0, 0, 1), 5, 1e-9);
    EXPECT_GE(exposes, 1);  // the new view was redrawn
    // A click (under 2 pixels either way) is no rectangle.
    EXPECT_EQ(gfxZoomWindow(d, 0, 10, 10, 11, 300), 0);
    // Here the width is ample and only the height, 1.5 pixels, is too small; the call before has
    // the height but is 1 pixel wide. One short side is enough to refuse the zoom.
    EXPECT_EQ(gfxZoomWindow(d, 0, 10, 10, 300, 11.5), 0);
}

TEST_F(SceneTest, ZoomInAndOutKeepThePointUnderThePointerAndCancel) {
    double x0, y0, x1, y1;
    gfxCurrentWindow(d, 0, &x0, &y0, &x1, &y1);
    double mx, my;
    // The model point under the pointer is taken before the zoom; projecting it again afterwards
    // must give the same pixel.
    gfxScreenToModel(d, 0, 0, 250, 600, &mx, &my);
    ASSERT_EQ(gfxZoomInToXY(d, 0, 50, 250, 600), 1);
    double sx, sy;
    gfxModelToScreen(d, 0, 0, mx, my, &sx, &sy);
    EXPECT_NEAR(sx, 250, 1e-9);
    EXPECT_NEAR(sy, 600, 1e-9);
    // The argument is a percentage added to the scale: 50 turns 1 pixel per unit into 1.5.
    EXPECT_NEAR(gfxDistanceToScreen(d, 0, 0, 1), 1.5, 1e-12);
    // Zooming out has to divide by 1.5. Multiplying by 0.5 would leave the scale at 0.75, and the
    // four window edges compared below would not return to their first values.
    ASSERT_EQ(gfxZoomOutFromXY(d, 0, 50, 250, 600), 1);
    double a0, b0, a1, b1;
    gfxCurrentWindow(d, 0, &a0, &b0, &a1, &b1);
    EXPECT_NEAR(a0, x0, 1e-9);
    EXPECT_NEAR(b0, y0, 1e-9);
    EXPECT_NEAR(a1, x1, 1e-9);
    EXPECT_NEAR(b1, y1, 1e-9);
    // Percentages of zero or less are refused in both directions.
    EXPECT_EQ(gfxZoomInToXY(d, 0, 0, 1, 1), 0);
    EXPECT_EQ(gfxZoomOutFromXY(d, 0, -5, 1, 1), 0);
}

TEST_F(SceneTest, ZoomHistoryWalksBackAndForthAndForgetsTheFutureOnANewView) {
    // Scrolling sideways changes only the position, so the horizontal centre is enough to tell
    // which stored view is current.
    auto centre_x = [&] {
        double x0, y0, x1, y1;
        gfxCurrentWindow(d, 0, &x0, &y0, &x1, &y1);
        return (x0 + x1) / 2;
    };
    double c0 = centre_x();   // 500
    gfxScroll(d, 0, 100, 0);  // 600
    gfxScroll(d, 0, 100, 0);  // 700
    EXPECT_NEAR(centre_x(), c0 + 200, 1e-9);
    ASSERT_EQ(gfxZoomPrevious(d, 0), 1);
    EXPECT_NEAR(centre_x(), c0 + 100, 1e-9);
    gfxZoomPrevious(d, 0);
    EXPECT_NEAR(centre_x(), c0, 1e-9);
    gfxZoomNext(d, 0);
    EXPECT_NEAR(centre_x(), c0 + 100, 1e-9);
    // The current view is the one at 600, so this leads to 300 and the stored view at 700 is
    // dropped. The step forward then finds nothing and stays at 300, and the step back returns to
    // 600.
    gfxScroll(d, 0, -300, 0);  // a new view drops the "next" one
    gfxZoomNext(d, 0);
    EXPECT_NEAR(centre_x(), c0 - 200, 1e-9);
    gfxZoomPrevious(d, 0);
    EXPECT_NEAR(centre_x(), c0 + 100, 1e-9);
    // Far back: stops at the oldest view kept, without error.
    for (int i = 0; i < 100; ++i) gfxZoomPrevious(d, 0);
    // A hundred steps back are far more than this test has stored, so the history is at its oldest
    // view and one more step must not move it.
    double oldest = centre_x();
    gfxZoomPrevious(d, 0);
    EXPECT_NEAR(centre_x(), oldest, 1e-9);
}

TEST_F(SceneTest, ScrollMovesTheViewByPixels) {
    double mx, my;
    gfxScreenToModel(d, 0, 0, 430, 280, &mx, &my);
    // A positive x moves the window right over the sheet, so the picture moves left: 430 - 30 =
    // 400. A negative y moves the window up and the picture down: 280 + 20 = 300.
    ASSERT_EQ(gfxScroll(d, 0, 30, -20), 1);
    // What was at (400 + 30, 300 - 20) is now at (400, 300).
    double sx, sy;
    gfxModelToScreen(d, 0, 0, mx, my, &sx, &sy);
    EXPECT_NEAR(sx, 400, 1e-9);
    EXPECT_NEAR(sy, 300, 1e-9);
    EXPECT_NEAR(gfxDistanceToScreen(d, 0, 0, 1), 1, 1e-12);
}

TEST_F(SceneTest, ZoomDrawingFitsTheExtentsAndWindowMinusTwoLeavesThePictureAlone) {
    line(5, -500, -100, -400, -50);  // outside the sheet
    ASSERT_EQ(gfxUpdateExtents(d), 1);
    double x0, y0, x1, y1;
    gfxGetExtents(d, &x0, &y0, &x1, &y1);
    // The extents are the union of the sheet, 0 to 1000 by 0 to 800, and the line: the lower
    // limits come from the line, the upper ones from the sheet.
    EXPECT_EQ(x0, -500);
    EXPECT_EQ(y0, -100);
    EXPECT_EQ(x1, 1000);
    EXPECT_EQ(y1, 800);
    // Both counters are noted because a redraw can show up either in the expose callback or as a
    // repaint of the surface, and the next call must cause neither.
    int repaints = surface.repaints, before = exposes;
    ASSERT_EQ(gfxZoomDrawing(d, -2), 1);
    EXPECT_EQ(exposes, before);
    EXPECT_EQ(surface.repaints, repaints);
    double a0, b0, a1, b1;
    gfxCurrentWindow(d, 0, &a0, &b0, &a1, &b1);
    // The comparisons are strict, so a margin is needed around the extents. Extents of 1500 x 900
    // in a 1000 x 800 window are limited by the width, yet the left and right edges must still lie
    // outside them.
    EXPECT_LT(a0, -500);
    EXPECT_GT(a1, 1000);
    EXPECT_LT(b0, -100);
    EXPECT_GT(b1, 800);
    // The window was already changed by the zoom; this call draws it, with exactly one expose.
    ASSERT_EQ(gfxRedrawNewView(d, 0), 1);
    EXPECT_EQ(exposes, before + 1);
}

// ---------------------------------------------------------------------------
// Redraw, XOR markers

TEST_F(SceneTest, RedrawCallsTheExposeCallbackAndClearsXorMarkers) {
    // Two markers are drawn and the third call hits the place of the second. Drawing twice in XOR
    // mode restores the pixels, so the record goes too and one marker is left.
    gfxDrawXorSymbol(d, 0, 0, 10, 10, 0);
    gfxDrawXorSymbol(d, 0, 0, 20, 10, 0);
    gfxDrawXorSymbol(d, -1, 0, 20, 10, 0);  // the same place again removes it
    EXPECT_EQ(gfxXorCount(d, 0), 1);
    ASSERT_EQ(gfxRedraw(d, -1), 1);
    EXPECT_EQ(exposes, 1);
    EXPECT_EQ(last_exposed, 0);
    // A repaint wipes the XOR pixels, so the records must go with them. Otherwise the next marker
    // at the same place would count as a removal.
    EXPECT_EQ(gfxXorCount(d, 0), 0);
    EXPECT_EQ(gfxRedraw(d, 5), 0);
}

TEST_F(SceneTest, MarkersDrawnFromTheExposeCallbackSurviveThatRedraw) {
    struct Grid {
        // Draws ten markers at different places, x 0 to 90, so that none of them cancels another
        // within one redraw.
        static void expose(GfxDisplay dd, int w, void*) {
            for (int i = 0; i < 10; ++i) gfxDrawXorSymbol(dd, w, 0, i * 10.0, 5, 0);
        }
    };
    // The expose callback is handed over at creation, so this test builds a display of its own
    // instead of using the fixture's.
    auto colours = test_colours();
    FakeSurface s;
    GfxDisplay g = gfxCreateDisplaySystem(&s, colours.data(), GFX_COLOUR_COUNT, &Grid::expose, nullptr);
    gfxRedraw(g, 0);
    EXPECT_EQ(gfxXorCount(g, 0), 10);
    // The second redraw fixes the order of steps. If old markers were cleared after the callback,
    // the count would be 0; if they were not cleared at all, the same ten places would be drawn
    // again and cancel out, also giving 0.
    gfxRedraw(g, 0);
    EXPECT_EQ(gfxXorCount(g, 0), 10);
    gfxFreeDisplaySystem(g);
}

TEST(DisplaySystem, CreationNeedsASurfaceAndColours) {
    FakeSurface s;
    uint32_t c[3] = {1, 2, 3};
    EXPECT_EQ(gfxCreateDisplaySystem(nullptr, c, 3, nullptr, nullptr), nullptr);
    EXPECT_EQ(gfxCreateDisplaySystem(&s, nullptr, 3, nullptr, nullptr), nullptr);
    GfxDisplay d = gfxCreateDisplaySystem(&s, c, 3, nullptr, nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(gfxGetDisplayColour(d, 2), 3u);
    EXPECT_EQ(gfxGetDisplayColour(d, 3), 0u);                     // missing slots black
    EXPECT_NE(gfxGetDisplayColour(d, GFX_COLOUR_HIGHLIGHT), 0u);  // the display's own get defaults
    // Slot 259 is the last that can be set; 260 is refused.
    EXPECT_EQ(gfxSetDisplayColour(d, 260, 5), 0);
    EXPECT_EQ(gfxSetDisplayColour(d, 259, 0x12345678), 1);
    // Only the lower 24 bits of a colour are kept, so 0x12 in the top byte is dropped.
    EXPECT_EQ(gfxGetDisplayColour(d, 259), 0x00345678u);
    // Reading outside the slots gives 0, which a caller cannot tell from black.
    EXPECT_EQ(gfxGetDisplayColour(d, -1), 0u);
    gfxFreeDisplaySystem(d);
    // Freeing a null display must do nothing and must not crash.
    gfxFreeDisplaySystem(nullptr);
}

// ---------------------------------------------------------------------------
// Elements

TEST_F(SceneTest, AttributesOutOfRangeAreRefusedAndChangeNothing) {
    GfxElement e = line(7, 0, 0, 10, 10, 2, 5);
    struct Case {
        // Each row differs from {1, 0, 0, 1, 0, 1, 1} in a single field, so a wrongly accepted row
        // points to one range check. The rows show that layer stops below 256, colour below 260,
        // style and weight below 16 and type below 65, and that weight starts above 0.
        int plain, layer, depth, colour, style, weight, type;
    } bad[] = {{2, 0, 0, 1, 0, 1, 1},  {1, 256, 0, 1, 0, 1, 1}, {1, 0, -1, 1, 0, 1, 1}, {1, 0, 0, 260, 0, 1, 1},
               {1, 0, 0, 1, 16, 1, 1}, {1, 0, 0, 1, 0, 0, 1},   {1, 0, 0, 1, 0, 16, 1}, {1, 0, 0, 1, 0, 1, 65}};
    for (const Case& c : bad)
        EXPECT_EQ(gfxSetElementAttributes(d, e, c.plain, c.layer, 0, c.depth, c.colour, c.style, c.weight, c.type, 0),
                  0);
    // After eight refused calls the element must still have the type 2 and layer 5 it was created
    // with. A setter that stored fields before checking the later ones would fail here.
    GfxElementAttributes a;
    ASSERT_EQ(gfxGetElementAttributes(d, e, &a), 1);
    EXPECT_EQ(a.layer, 5);
    EXPECT_EQ(a.type, 2);
    // -1 keeps the line style and weight.
    ASSERT_EQ(gfxSetElementAttributes(d, e, 1, 9, 0, 120, 4, 3, 2, 6, 0), 1);
    ASSERT_EQ(gfxSetElementAttributes(d, e, 0, 9, 0, 120, 4, -1, -1, 6, 0), 1);
    gfxGetElementAttributes(d, e, &a);
    EXPECT_EQ(a.plain, 0);
    EXPECT_EQ(a.line_style, 3);
    EXPECT_EQ(a.weight, 2);
    EXPECT_EQ(a.depth_index, 120);
}

TEST_F(SceneTest, StatusBitsSetClearAndReport) {
    GfxElement e = line(7, 0, 0, 10, 10);
    // The arguments are the bits to set, the bits to clear and whether to apply them. The status
    // goes from 5 to 20 in the next call: the mark, 1, goes and the flag, 16, is added to the
    // remaining 4.
    EXPECT_EQ(gfxSetStatusBits(d, e, GFX_STATUS_HIGHLIGHTED | GFX_STATUS_MARKED, 0, 1), 5);
    EXPECT_EQ(gfxSetStatusBits(d, e, GFX_STATUS_FLAGGED, GFX_STATUS_MARKED, 1), 20);
    EXPECT_EQ(gfxSetStatusBits(d, e, 0xff, 0xff, 0), 20);  // apply 0 only reports
    // An unknown element gives -1, because 0 is a valid status with no bits set.
    EXPECT_EQ(gfxSetStatusBits(d, e + 1, 1, 0, 1), -1);
}

TEST_F(SceneTest, ElementsKeepTheirEntityExtentsAndReplayThroughUserDraw) {
    GfxElementData data;
    GfxPoint pts[3] = {{1, 2}, {5, 3}, {4, 9}};
    data.add_polyline(pts, 3);
    GfxRun& sym = data.add_polyline(pts, 2);  // a run in its own coordinates
    sym.has_matrix = true;
    // The matrix is stored row by row: x' = -y and y' = x, then the origin is added. (1, 2)
    // becomes (-2, 1) and then (98, 101). Read column by column it would become (102, 99), and the
    // extents below would differ.
    double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // a quarter turn
    std::copy(turn, turn + 9, sym.matrix);
    sym.origin = {100, 100};
    GfxElement e = gfxCreateElement(d, 42, 0, std::move(data));
    ASSERT_GT(e, 0);
    EXPECT_EQ(gfxElementEntity(d, e), 42);
    double ext[4];
    ASSERT_EQ(gfxGetElementExtents(d, e, ext), 1);
    // The turned run maps (1, 2) to (98, 101) and (5, 3) to (97, 105).
    EXPECT_DOUBLE_EQ(ext[0], 1);
    // The order is minimum x, minimum y, maximum x, maximum y. The lower limits come from the
    // plain run, the upper ones from the turned run after its matrix and origin are applied.
    EXPECT_DOUBLE_EQ(ext[1], 2);
    EXPECT_DOUBLE_EQ(ext[2], 98);
    EXPECT_DOUBLE_EQ(ext[3], 105);
    struct Replay {
        std::vector<int> counts;
        std::vector<bool> matrices;
        // Called once for each run. Points arrive as x, y, z triples, so p[2] is the z of the
        // first point. Runs are not transformed beforehand: a turned run brings its matrix and
        // origin, and a plain one has a null matrix.
        static int cb(int n, const double* p, const double* m, const double* o, void* data) {
            auto* self = static_cast<Replay*>(data);
            self->counts.push_back(n);
            self->matrices.push_back(m != nullptr);
            EXPECT_EQ(p[2], 0.0);
            if (m) {
                EXPECT_EQ(o[0], 100.0);
            }
            return 1;
        }
    } replay;
    ASSERT_EQ(gfxUserDraw(d, e, &Replay::cb, &replay), 1);
    EXPECT_EQ(replay.counts, (std::vector<int>{3, 2}));
    EXPECT_EQ(replay.matrices, (std::vector<bool>{false, true}));
    // A callback that returns 0 stops the replay, and gfxUserDraw passes the 0 on.
    auto stop = [](int, const double*, const double*, const double*, void*) { return 0; };
    EXPECT_EQ(gfxUserDraw(d, e, stop, nullptr), 0);
    // A replacement keeps the attributes; a deleted element is unknown.
    gfxSetElementAttributes(d, e, 1, 17, 0, 128, 2, -1, -1, 4, 0);
    // Empty data is a valid replacement: the element keeps its handle and attributes but has
    // nothing left to draw.
    GfxElementData empty;
    ASSERT_EQ(gfxReplaceElement(d, e, std::move(empty)), 1);
    EXPECT_EQ(gfxHasGraphicData(d, e), 0);
    GfxElementAttributes a;
    gfxGetElementAttributes(d, e, &a);
    EXPECT_EQ(a.layer, 17);
    ASSERT_EQ(gfxDeleteElement(d, e), 1);
    EXPECT_EQ(gfxElementEntity(d, e), 0);
    EXPECT_EQ(gfxDeleteElement(d, e), 0);
    EXPECT_EQ(gfxElementCount(d), 0);
}

TEST_F(SceneTest, HandlesOfGoneElementsNeverAddressTheirSuccessors) {
    GfxElement old = line(1, 0, 0, 10, 10);
    gfxDeleteElement(d, old);
    GfxElement reused = line(2, 0, 0, 10, 10);  // takes the freed slot
    // The slot is the same but the handle differs, so a handle must carry more than the slot
    // number. Without that, a caller holding the old handle would change or delete entity 2.
    EXPECT_NE(reused, old);
    EXPECT_EQ(gfxElementEntity(d, old), 0);
    EXPECT_EQ(gfxSetStatusBits(d, old, 1, 0, 1), -1);
    EXPECT_EQ(gfxDeleteElement(d, old), 0);
    EXPECT_EQ(gfxElementEntity(d, reused), 2);
    // Clearing the whole display must also make old handles invalid, just as a single deletion
    // does.
    gfxDeleteAllElements(d);
    GfxElement after = line(3, 0, 0, 10, 10);
    EXPECT_EQ(gfxElementEntity(d, reused), 0);
    EXPECT_EQ(gfxElementEntity(d, after), 3);
    // Nor does a handle of another display.
    FakeSurface other_surface;
    auto colours = test_colours();
    GfxDisplay other = gfxCreateDisplaySystem(&other_surface, colours.data(), GFX_COLOUR_COUNT, nullptr, nullptr);
    GfxElementData data;
    GfxElement foreign = gfxCreateElement(other, 9, 0, std::move(data));
    EXPECT_EQ(gfxElementEntity(d, foreign), 0);
    gfxFreeDisplaySystem(other);
}

// ---------------------------------------------------------------------------
// Temporary graphics

TEST_F(SceneTest, TemporaryGroupsClearByItemGroupBackStepAndAll) {
    GfxPoint v[2] = {{0, 0}, {10, 10}};
    int m1 = gfxCreateTmpSymbol(d, 1, 0, 5, 5, 12);
    // Groups 1, 1, 3, 2 are filled in this order, so the newest item overall is not the newest of
    // group 1.
    int v1 = gfxCreateTmpVector(d, 1, 0, v, 2);
    int m3 = gfxCreateTmpSymbol(d, 3, 0, 1, 1, 11);
    int m2 = gfxCreateTmpSymbol(d, 2, 0, 1, 1, 11);
    ASSERT_GT(m1, 0);
    ASSERT_GT(v1, m1);
    EXPECT_EQ(gfxTmpCount(d, -1), 4);
    // A back-step takes the newest of its group only.
    ASSERT_EQ(gfxBackupTmpgfx(d, 1), 1);
    // The back-step on group 1 took the vector, although the symbols of groups 3 and 2 were
    // created after it.
    EXPECT_EQ(gfxClearTmpgfx(d, v1), 0);  // already gone
    EXPECT_EQ(gfxTmpCount(d, 1), 1);
    EXPECT_EQ(gfxTmpCount(d, 3), 1);
    ASSERT_EQ(gfxClearTmpgfx(d, m3), 1);  // by handle
    EXPECT_EQ(gfxTmpCount(d, 3), 0);
    gfxClearTmpGroup(d, 1);
    EXPECT_EQ(gfxTmpCount(d, 1), 0);
    EXPECT_EQ(gfxTmpCount(d, 2), 1);
    // Group 1 is empty by now, so there is nothing to step back over.
    EXPECT_EQ(gfxBackupTmpgfx(d, 1), 0);
    (void)m2;
    GfxElement e = line(3, 0, 0, 50, 0);
    double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_GT(gfxCreateTmpEntity(d, 1, e, 10, 10, turn), 0);
    // An entity can only be copied from a known element, and this handle belongs to none.
    EXPECT_EQ(gfxCreateTmpEntity(d, 1, e + 7, 10, 10, nullptr), 0);
    EXPECT_EQ(gfxCreateTmpSymbol(d, 0, 0, 1, 1, 12), 0);  // no group 0
    gfxClearAllTmpgfx(d);
    EXPECT_EQ(gfxTmpCount(d, -1), 0);
}

// ---------------------------------------------------------------------------
// Dynamics

TEST_F(SceneTest, QuarterTurnsWithMirrorsFollowTheGhostTurnTable) {
    GfxElement ghost = line(9, 0, 0, 10, 0);
    ASSERT_EQ(gfxDynamicsOn(d, 0, 3, 0, 0, ghost, 0, 0), 1);
    // m11 m12 m21 m22 for turn codes 0 to 7.
    const double table[8][4] = {{1, 0, 0, 1},  {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0},
                                {1, 0, 0, -1}, {0, 1, 1, 0},  {-1, 0, 0, 1},  {0, -1, -1, 0}};
    // Follows the expected turn code beside the display. Code 0 is compared last, after eight
    // turns and two mirrors have led back to the start.
    int code = 0;
    for (int step = 1; step <= 8; ++step) {
        code = (code + 1) % 8;
        gfxDynamicsModify(d, 1.5707963267948966, 1.0, 0);
        // Four quarter turns restore the matrix, so a mirror is added at codes 4 and 0 to change
        // sides. At code 4 it gives {1, 0, 0, -1}. The next turn must be multiplied from the left
        // to give {0, 1, 1, 0}; from the right it would give {0, -1, -1, 0}, the entry for code 7.
        if (code == 4 || code == 0) gfxDynamicsModify(d, 0, 1.0, 1);
        GfxDynamicsState st;
        gfxGetDynamics(d, &st);
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(st.matrix[k], table[code][k], 1e-12) << "code " << code;
    }
    gfxDynamicsModify(d, kPi / 6, 1.0, 2);
    GfxDynamicsState st;
    gfxGetDynamics(d, &st);
    // The loop ended on the unturned matrix, so a turn by 30 degrees puts its sine, 0.5, into m21.
    EXPECT_NEAR(st.matrix[2], 0.5, 1e-12);
}

TEST_F(SceneTest, DraggingHidesTheElementOnlyWhileItIsDragged) {
    GfxElement plain = line(1, 0, 0, 10, 0);
    GfxElement ghost = line(2, 0, 0, 10, 0);
    gfxSetStatusBits(d, ghost, GFX_STATUS_DRAGGED, 0, 1);  // a ghost made dragged by its constructor
    ASSERT_EQ(gfxDynamicsOn(d, 0, 3, 0, 0, plain, 0, 0), 1);
    // With apply 0 the call only reads the status, here to see that starting the drag set the bit.
    EXPECT_EQ(gfxSetStatusBits(d, plain, 0, 0, 0) & GFX_STATUS_DRAGGED, GFX_STATUS_DRAGGED);
    // Suspending keeps it, a rubber box meanwhile, then resume.
    gfxDynamicsSuspend(d);
    GfxDynamicsState st;
    gfxGetDynamics(d, &st);
    EXPECT_EQ(st.active, 2);
    // The box takes over while the drag is suspended. Ending it must not discard the suspended
    // drag, so the resume has to bring back kind 3 and the same element.
    gfxDynamicsOn(d, 0, 1, 10, 10, 0, 0, 0);
    gfxDynamicsOff(d);
    ASSERT_EQ(gfxDynamicsResume(d), 1);
    gfxGetDynamics(d, &st);
    EXPECT_EQ(st.active, 1);
    EXPECT_EQ(st.kind, 3);
    EXPECT_EQ(st.element, plain);
    gfxDynamicsOff(d);
    EXPECT_EQ(gfxSetStatusBits(d, plain, 0, 0, 0) & GFX_STATUS_DRAGGED, 0);
    // An element that had the bit keeps it after the drag.
    gfxDynamicsOn(d, 0, 3, 0, 0, ghost, 0, 0);
    // The end of a drag clears the bit only if its start had set it. Clearing it regardless would
    // reveal a ghost that was hidden before.
    gfxDynamicsOff(d);
    EXPECT_EQ(gfxSetStatusBits(d, ghost, 0, 0, 0) & GFX_STATUS_DRAGGED, GFX_STATUS_DRAGGED);
    // Deleting a dragged element ends its drag.
    gfxDynamicsOn(d, 0, 3, 0, 0, plain, 0, 0);
    gfxDeleteElement(d, plain);
    // The cursor moves after the deletion, so the display must have let go of the element by then;
    // the state reports 0 for it.
    gfxCursorMotion(d, 0, 5, 5);
    gfxGetDynamics(d, &st);
    EXPECT_EQ(st.element, 0);
    EXPECT_EQ(gfxDynamicsOn(d, 0, 3, 0, 0, plain, 0, 0), 0);
    EXPECT_EQ(gfxDynamicsOn(d, 0, 5, 0, 0, 0, 0, 0), 0);
}

TEST_F(SceneTest, CursorShapesReachTheSurface) {
    struct Case {
        int shape;
        LumCursorShape expected;
    } cases[] = {{1, LUM_CURSOR_ARROW}, {2, LUM_CURSOR_BUSY}, {3, LUM_CURSOR_CROSS},  {-2, LUM_CURSOR_BLANK},
                 {5, LUM_CURSOR_BLANK}, {9, LUM_CURSOR_DRAG}, {-10, LUM_CURSOR_ARROW}};
    // The shapes are set in turn on the same window, so the last one, -10, decides what the cursor
    // query after the loop returns.
    for (const Case& c : cases) {
        gfxSetCursor(d, 0, c.shape, 0);
        EXPECT_EQ(surface.shape, c.expected) << c.shape;
    }
    EXPECT_EQ(gfxGetCursor(d, 0), 1);  // -10 is back to normal
}

// ---------------------------------------------------------------------------
// Soft fonts

TEST_F(SceneTest, SoftFontsAddReplaceLookUpWithoutCaseAndRemove) {
    EXPECT_EQ(gfxGetSoftfont(d, "Kelda"), nullptr);
    ASSERT_EQ(gfxOpenSoftfont(d, "Kelda"), 1);
    ASSERT_NE(gfxGetSoftfont(d, "KELDA"), nullptr);
    EXPECT_EQ(gfxOpenSoftfont(d, "Nosuch"), 0);
    GfxSoftFont f;
    std::snprintf(f.name, sizeof f.name, "dash2");
    f.dash_count = 2;
    f.dashes[0] = 3;
    f.dashes[1] = 1;
    ASSERT_EQ(gfxAddSoftfont(d, &f), 1);
    // The name differs only in case, so this must replace the first font. The list then keeps one
    // entry with the new spelling, and a lookup finds the dash length 5.
    f.dashes[0] = 5;
    std::snprintf(f.name, sizeof f.name, "DASH2");
    ASSERT_EQ(gfxAddSoftfont(d, &f), 1);  // replaces
    EXPECT_EQ(gfxGetSoftfontDB(d), (std::vector<std::string>{"Kelda", "DASH2"}));
    EXPECT_EQ(gfxGetSoftfont(d, "dash2")->dashes[0], 5.0f);
    // Refused: empty name, odd or too many dashes, dashes of no length.
    GfxSoftFont bad = f;
    bad.name[0] = 0;
    EXPECT_EQ(gfxAddSoftfont(d, &bad), 0);
    bad = f;
    bad.dash_count = 3;
    EXPECT_EQ(gfxAddSoftfont(d, &bad), 0);
    // 18 is even, so this is refused for the count alone, while the 3 before it fails as an odd
    // number.
    bad.dash_count = 18;
    EXPECT_EQ(gfxAddSoftfont(d, &bad), 0);
    bad.dash_count = 2;
    // A pattern whose dashes add up to 0 would never advance along a line.
    bad.dashes[0] = bad.dashes[1] = 0;
    EXPECT_EQ(gfxAddSoftfont(d, &bad), 0);
    // These add up to 1, so checking the sum is not enough; each dash must be checked for a
    // negative length.
    bad.dashes[0] = -1;
    bad.dashes[1] = 2;
    EXPECT_EQ(gfxAddSoftfont(d, &bad), 0);
    EXPECT_EQ(gfxRemoveSoftfont(d, "dash2"), 1);
    EXPECT_EQ(gfxRemoveSoftfont(d, "dash2"), 0);
    EXPECT_EQ(gfxGetSoftfontDB(d).size(), 1u);
}

TEST_F(SceneTest, SwitchesAndOrientationsAreKept) {
    const double plane1[9] = {0.86602549, -0.86602549,  0.0,          0.5,        0.5,
                              0.8164965,  -0.707106781, -0.707106781, 0.707106781};
    ASSERT_EQ(gfxAddOrientation(d, 1, plane1), 1);
    EXPECT_EQ(gfxAddOrientation(d, 4, plane1), 0);
    double m[9];
    ASSERT_EQ(gfxGetOrientation(d, 1, m), 1);
    // Compared exactly, because the matrix is to be stored as given and not recalculated.
    EXPECT_EQ(m[5], 0.8164965);
    EXPECT_EQ(gfxGetOrientation(d, 2, m), 0);
    gfxSetSymbolsDot(d);
    EXPECT_EQ(gfxSymbolMode(d), 2);
    gfxSetSymbolsOff(d);
    EXPECT_EQ(gfxSymbolMode(d), 1);
    gfxSetSymbolsOn(d);
    EXPECT_EQ(gfxSymbolMode(d), 0);
}

TEST_F(SceneTest, BackgroundImageChecksItsFileAndFit) {
    // This function returns 0 for success, unlike most calls in these tests: 2 means the file is
    // not there and 1 that the fit is refused.
    EXPECT_EQ(gfxSetBackgroundImage(d, "/nonexistent/picture.png", 1, 0, 0, 0, 0), 2);
    EXPECT_EQ(gfxSetBackgroundImage(d, QUARN_TEST_SOURCE_DIR "/CMakeLists.txt", 0, 0, 0, 0, 0), 1);
    // The corners run from x 5 back to 1, which is refused; the next call has them in rising order
    // and passes. The file is no picture, so only its presence is checked at this point, not its
    // content.
    EXPECT_EQ(gfxSetBackgroundImage(d, QUARN_TEST_SOURCE_DIR "/CMakeLists.txt", 3, 5, 5, 1, 9), 1);
    EXPECT_EQ(gfxSetBackgroundImage(d, QUARN_TEST_SOURCE_DIR "/CMakeLists.txt", 3, 1, 1, 5, 9), 0);
    // A null path is accepted even with fit 0, which was refused together with a file.
    EXPECT_EQ(gfxSetBackgroundImage(d, nullptr, 0, 0, 0, 0, 0), 0);
}

// ---------------------------------------------------------------------------
// Tessellation

TEST(Tessellation, ArcPointsLieOnTheArcWithinTheResolution) {
    struct Case {
        // The sweep is the expected angle, worked out by hand. An end below the start gains a full
        // turn: 0 - pi/2 + 2 pi = 1.5 pi.
        double r, start, end, res, sweep;
    } cases[] = {
        {10, 0, kPi / 2, 0.01, kPi / 2},           // quarter, fine
        {10, kPi / 2, 0, 0.5, 1.5 * kPi},          // end below start wraps a turn
        {3, 0, 2 * kPi, 0, 2 * kPi},               // full circle, default density
        {100, 1, 1 + 1e-3, 0.01, 1e-3},            // tiny sweep: one chord
        {5, 0, kPi, 10, kPi},                      // resolution beyond the radius
        {1e4, 0.3, 0.3 + 2 * kPi, 4e-3, 2 * kPi},  // 3,500 points: no drift along them
        {2.5e-3, -2, 1, 2e-7, 3},                  // a tiny radius
    };
    for (const Case& c : cases) {
        std::vector<GfxPoint> pts;
        int n = gfxGenerateArcVectors(c.r, c.start, c.end, 7, -3, c.res, pts);
        ASSERT_GE(n, 2);
        ASSERT_EQ(n, static_cast<int>(pts.size()));
        EXPECT_NEAR(pts.front().x, 7 + c.r * std::cos(c.start), 1e-9);
        EXPECT_NEAR(pts.front().y, -3 + c.r * std::sin(c.start), 1e-9);
        EXPECT_NEAR(pts.back().x, 7 + c.r * std::cos(c.start + c.sweep), 1e-9);
        EXPECT_NEAR(pts.back().y, -3 + c.r * std::sin(c.start + c.sweep), 1e-9);
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_NEAR(std::hypot(pts[i].x - 7, pts[i].y + 3), c.r, 1e-9 * std::max(1.0, c.r));
            // n points make n - 1 equal chords, so the last index reaches the full sweep. Each
            // point is compared with its directly computed angle, which would expose errors adding
            // up from point to point.
            const double t = c.start + c.sweep * static_cast<double>(i) / static_cast<double>(n - 1);
            EXPECT_NEAR(pts[i].x, 7 + c.r * std::cos(t), 1e-11 * std::max(1.0, c.r)) << i;
            EXPECT_NEAR(pts[i].y, -3 + c.r * std::sin(t), 1e-11 * std::max(1.0, c.r)) << i;
            // The middle of a chord is where it lies furthest from the arc. For radius 10 and
            // resolution 0.01 this demands at least 18 chords in a quarter turn. Resolution 0
            // means the default density, and one beyond the radius sets no useful limit, so both
            // are left out.
            if (i > 0 && c.res > 0 && c.res < c.r) {
                double mx = (pts[i].x + pts[i - 1].x) / 2 - 7, my = (pts[i].y + pts[i - 1].y) / 2 + 3;
                EXPECT_LE(c.r - std::hypot(mx, my), c.res + 1e-9);
            }
        }
    }
    std::vector<GfxPoint> none;
    EXPECT_EQ(gfxGenerateArcVectors(0, 0, 1, 0, 0, 0.1, none), 0);
    EXPECT_EQ(gfxGenerateArcVectors(NAN, 0, 1, 0, 0, 0.1, none), 0);
    EXPECT_TRUE(none.empty());
}

TEST(Tessellation, EllipsePointsSatisfyTheTurnedEllipse) {
    std::vector<GfxPoint> pts;
    double a = 20, b = 5, inc = 0.3, res = 0.05;
    int n = gfxGenerateEllipseVectors(a, b, inc, 0, 2 * kPi, 1, 2, res, pts);
    ASSERT_GT(n, 8);
    // Turning by -inc about the centre lines the point up with the axes, so that u runs along a
    // and v along b and the plain ellipse equation applies.
    double c = std::cos(-inc), s = std::sin(-inc);
    for (const GfxPoint& p : pts) {
        double x = p.x - 1, y = p.y - 2;
        double u = c * x - s * y, v = s * x + c * y;
        EXPECT_NEAR(u * u / (a * a) + v * v / (b * b), 1.0, 1e-9);
    }
    // The chords stay within the resolution where the ellipse is sharpest.
    double worst = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        double mx = (pts[i].x + pts[i - 1].x) / 2 - 1, my = (pts[i].y + pts[i - 1].y) / 2 - 2;
        double u = c * mx - s * my, v = s * mx + c * my;
        // A chord's middle lies inside the ellipse. If the sum is 0.81, k is 1 / 0.9 and moves the
        // point outwards from the centre onto the curve. That path is never shorter than the true
        // gap, so the measured error is not understated; the limit below allows 5 percent for it.
        double k = 1 / std::sqrt(u * u / (a * a) + v * v / (b * b));  // scale out to the ellipse
        worst = std::max(worst, std::hypot(u * k - u, v * k - v));
    }
    EXPECT_LE(worst, res * 1.05);
    EXPECT_NEAR(pts.front().x, pts.back().x, 1e-9);
}
