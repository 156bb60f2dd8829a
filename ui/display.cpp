// The display routines over the display layer and the drawing database.
#include "ui/display.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <QApplication>
#include <QPainter>

#include "cmdproc/console.h"
#include "cmdproc/input.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "platform/lumview/lumview_qt.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/layertool.h"
#include "ui/main_window.h"

// Ties the display layer to the drawing database: it builds the display system on the main canvas,
// feeds it views, masks and element attributes read from the drawing, and turns mouse events into
// picks, zooms and scrolls. create_display comes first; until it has made a display most routines
// here return without doing anything. Paints reach the display through the canvas painter, and
// redraws come back through expose_callback, which puts the grids and the cursor on top again. The
// masks are computed from layer_table and depth_visible at the time of the call, so a change to
// either table needs its reset routine afterwards.
unsigned part_status = kPartStatusDefault;
// Seeds each new display. Once a display exists, display_colour asks the display instead, and this
// table only answers while there is none.
uint32_t display_colours[GFX_COLOUR_COUNT];
void (*idents_popup_hook)(int window, int x, int y) = nullptr;
void (*idents_drag_hook)(int window, int x, int y) = nullptr;
void (*dynamics_update_hook)(int x, int y) = nullptr;
// When set, it takes the place of new_sheet_viewport, and a zero result makes init_new_drawing
// fail.
int (*create_sheet_view_hook)(const ViewportData* record) = nullptr;

namespace {

// Isometric planes 1 to 3, row by row.
const double kOrientations[3][9] = {
    {0.86602549, -0.86602549, 0.0, 0.5, 0.5, 0.8164965, -0.707106781, -0.707106781, 0.707106781},
    {0.86602549, 0.0, -0.86602549, -0.5, 1.0, -0.5, 0.707106781, 0.0, 0.707106781},
    {0.86602549, 0.0, 0.86602549, 0.5, 1.0, -0.5, -0.707106781, 0.0, 0.707106781},
};

// While long work reports progress the canvas keeps what it shows: a paint
// asked for meanwhile is put off until the work ends.
bool canvas_held = false;
// Set by the canvas painter and cleared by hold_canvas_picture, so however many paints were
// skipped, the end of the hold asks for just one.
bool paint_put_off = false;

// The main canvas as the display's surface.
class CanvasSurface : public LumSurface {
public:
    // Width and height fall back to 1000 by 800 while the canvas reports no size, so the display
    // layer gets a positive size from both.
    int surface_width() const override {
        int w = 0, h = 0;
        gfxCanvasSize(canvas, &w, &h);
        return w > 0 ? w : 1000;
    }
    int surface_height() const override {
        int w = 0, h = 0;
        gfxCanvasSize(canvas, &w, &h);
        return h > 0 ? h : 800;
    }
    void request_repaint() override {
        if (canvas) gfxCanvasUpdate(canvas);
    }
    void set_cursor_shape(LumCursorShape shape) override {
        if (canvas) gfxSetCanvasCursor(canvas, lumview_qt_cursor(shape));
    }
};

// The static object lives until the program ends, so the address given to gfxCreateDisplaySystem
// stays valid when displays are replaced.
CanvasSurface& surface() {
    static CanvasSurface s;
    return s;
}

// Mode 0 picks, 1 zooms to a rubber box and 2 scrolls. The left button's press point (px, py) is
// kept apart from the middle button's (b2x, b2y), because middle button gestures are followed in
// all modes.
struct DragState {
    int mode = 0;
    int window = 0;
    int px = 0, py = 0;
    bool b2_down = false;
    int b2x = 0, b2y = 0;
} drag;

void expose_callback(GfxDisplay, int window, void*) { display_redrawn(window); }

int make_sheet_view(const ViewportData* rec) {
    if (create_sheet_view_hook) return create_sheet_view_hook(rec);
    return new_sheet_viewport(rec);
}

// The grid record hangs on the viewport's own entity, viewport 0 being kFirstViewportEntity. On
// false the contents of g must not be used.
bool read_grid(int viewport, ViewportGrid* g) {
    int len = 0;
    unsigned char* data = dbGetSrecData(drawing_context, viewport + kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0,
                                        1, &len);
    return data && len >= 0 && recordRead(data, static_cast<size_t>(len), g);
}

using ImageRecord = Image;
constexpr int kImageSub = kDrawingParamsImage;

GfxWidget views_popup;

// Images are numbered from 1, and the false result for the first number that cannot be read is
// what ends the loops in view_chosen and named_views_popup.
bool read_image(int n, ImageRecord* out) {
    int len = 0;
    unsigned char* data = dbGetSrecData(drawing_context, kDrawingEntity, RecordType::DRAWING_PARAMETERS, kImageSub, n,
                                        &len);
    if (!data || len < 0 || !recordRead(data, static_cast<size_t>(len), out)) return false;
    // The bytes come from the drawing and may fill the whole field; the callers use the name as a
    // C string, so it needs an end.
    out->name[sizeof out->name - 1] = 0;
    return true;
}

// The pointer is cleared along with the widget, otherwise view_chosen and named_views_popup would
// go on to use a destroyed popup.
void views_close(GfxWidget p, void*) {
    gfxDestroyWidget(p);
    views_popup = nullptr;
}

// Finds the image again by the button's widget name, so of two images with the same name the lower
// numbered one is shown for either button.
void view_chosen(GfxWidget button, void*) {
    std::string name = gfxWidgetName(button);
    ImageRecord r;
    for (int n = 1; read_image(n, &r); ++n) {
        if (name == r.name) {
            zoom_to_box(r.x0, r.y0, r.x1, r.y1);
            break;
        }
    }
    // The popup is only hidden, since the button being handled belongs to it; the next
    // named_views_popup destroys it and builds a new one.
    if (views_popup) gfxUnmapWidget(views_popup);
}

}  // namespace

bool have_display() { return drawing_display() != nullptr; }

unsigned display_colour(int index) {
    if (index < 0 || index >= GFX_COLOUR_COUNT) return 0;
    return drawing_display() ? gfxGetDisplayColour(drawing_display(), index) : display_colours[index];
}

// Resets the drawing and its layer and depth state, then replaces the display. If no new display
// can be made it returns early, with the drawing already reset and the context's display null.
void create_display() {
    if (!drawing_context) drawing_context_create(data_folder());
    DrawingContext* d = drawing_context;
    dbInitDB(d);
    std::memset(d->name_area, 0, sizeof d->name_area);
    d->file_time = 0;
    // Bit 0x8000 marks the layer visible for reset_layer_mask, and the low 15 bits are what
    // set_one_entity_attributes hands on. Layer 0 starts as 0x8001 and layer 255 as 0x8100.
    for (int i = 0; i < 256; ++i) d->layer_table[i] = static_cast<uint16_t>(0x8000 + i + 1);
    active_layer = 0;
    std::memset(depth_visible, 1, sizeof depth_visible);
    active_depth = 0;
    // The new display starts from the built-in default colours.
    const std::vector<uint32_t> defaults = display_colours_reset();
    // The copy takes GFX_COLOUR_COUNT entries, so the vector has to hold at least that many.
    std::memcpy(display_colours, defaults.data(), sizeof display_colours);

    // Each new display replaces the previous one, which is released.
    if (GfxDisplay old = drawing_display()) {
        // The context lets go of the old display before it is freed, so that nothing reached
        // during the release finds a stale pointer there.
        d->display = nullptr;
        gfxFreeDisplaySystem(old);
    }
    GfxDisplay nd = gfxCreateDisplaySystem(&surface(), display_colours, GFX_COLOUR_COUNT, expose_callback, nullptr);
    d->display = nd;
    if (!nd) return;
    if (canvas) {
        // The painter looks the display up at each paint instead of capturing nd, so it never
        // holds on to a display that was replaced.
        gfxSetCanvasPainter(canvas, [](QPainter& p, const QRect& r) {
            // A hold does not count while a modal dialog is open; paints then go through as usual.
            if (canvas_held && !QApplication::activeModalWidget()) {
                paint_put_off = true;
                return;
            }
            GfxDisplay cur = drawing_display();
            if (cur) lumview_paint(cur, 0, p, r);
            else p.fillRect(r, Qt::black);
        });
    }
    // Both masks are applied through drawing_display(), so this has to follow the storing of the
    // new display in the context.
    reset_layer_mask();
    reset_depth_mask();
    if (ui_hooks().layer_tool_refresh) ui_hooks().layer_tool_refresh();
    gfxSetDisplayReverseOrder(nd);
    if (ui_hooks().font_pickers_init) ui_hooks().font_pickers_init(font_data_switch & 1);
    gfxOpenSoftfont(nd, "Kelda");
    gfxSetFrames(nd, (part_status & kPartStatusFrames) ? 1 : 0);
    // The "on" bit wins when both symbol bits are set.
    if (part_status & kPartStatusSymbolsOn) gfxSetSymbolsOn(nd);
    else if (part_status & kPartStatusSymbolsDot) gfxSetSymbolsDot(nd);
    else gfxSetSymbolsOff(nd);
    for (int p = 0; p < 3; ++p) gfxAddOrientation(nd, p + 1, kOrientations[p]);
    active_viewport = 0;
}

// Creates the display, then stores the colour table, the sheet viewport and its grid. When the
// sheet cannot be made it returns false with the colours already stored but no grid.
bool init_new_drawing() {
    create_display();
    DrawingContext* d = drawing_context;
    uint32_t colours[GFX_COLOUR_COUNT];
    for (int i = 0; i < GFX_COLOUR_COUNT; ++i)
        colours[i] = drawing_display() ? gfxGetDisplayColour(drawing_display(), i) : display_colours[i];
    // Record 1 is deleted until the call reports nothing more, so the table added next is the only
    // one.
    while (dbDeleteSrec(d, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, 1)) {
    }
    dbAddSrec(d, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, static_cast<int>(sizeof colours), colours);

    ViewportData sheet;
    // Fields not set below, such as the sheet position and the origin, start at zero this way.
    std::memset(&sheet, 0, sizeof sheet);
    sheet.width = 841.0;
    sheet.height = 594.0;
    sheet.units = 0;
    sheet.reserved2 = 1.0;
    sheet.shown = 1;
    if (!make_sheet_view(&sheet)) return false;

    ViewportGrid grid;
    std::memset(&grid, 0, sizeof grid);
    grid.flags = kGridRectangular | kGridDisplayed | kGridSnap;  // 19
    grid.dx = 2.0;
    grid.dy = 2.0;
    while (dbDeleteSrec(d, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, 1)) {
    }
    dbAddSrec(d, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, static_cast<int>(sizeof grid), &grid);
    status_update();
    return true;
}

void zoom_drawing() {
    if (drawing_display()) gfxZoomDrawing(drawing_display(), 0);
}
// The extents are brought up to date first, because the new view is drawn from them.
void zoom_extents() {
    if (!drawing_display()) return;
    gfxUpdateExtents(drawing_display());
    gfxRedrawNewView(drawing_display(), -1);
}
// The corners are in model coordinates of viewport 0. If either cannot be converted to the screen,
// the view stays as it is.
void zoom_to_box(double x0, double y0, double x1, double y1) {
    if (!drawing_display()) return;
    double sx0, sy0, sx1, sy1;
    if (!gfxModelToScreen(drawing_display(), 0, 0, x0, y0, &sx0, &sy0) ||
        !gfxModelToScreen(drawing_display(), 0, 0, x1, y1, &sx1, &sy1))
        return;
    gfxZoomWindow(drawing_display(), 0, sx0, sy0, sx1, sy1);
}
// Moves the picture by a distance in units of the active viewport, rounded to whole pixels. Model
// y runs up and screen y down, hence the minus: at 3 pixels a unit, (2, 1) becomes
// view_scroll_pixels(6, -3), which moves the picture right and up.
void scroll_drawing(double dx, double dy) {
    if (!drawing_display()) return;
    double unit = gfxDistanceToScreen(drawing_display(), 0, active_viewport, 1.0);
    view_scroll_pixels(static_cast<int>(std::lround(dx * unit)), static_cast<int>(std::lround(-dy * unit)));
}
void hold_canvas_picture(int hold) {
    canvas_held = hold != 0;
    if (!canvas_held && paint_put_off) {
        paint_put_off = false;
        if (canvas) gfxCanvasUpdate(canvas);
    }
}
void redraw_changes() {
    if (drawing_display()) gfxRefresh(drawing_display(), -1);
}
void redraw_all() {
    if (drawing_display()) gfxRedraw(drawing_display(), -1);
}
void draw_borders(int flag) {
    if (!drawing_display()) return;
    gfxSetFrames(drawing_display(), flag);
    gfxRedraw(drawing_display(), -1);
}
void set_frames(int flag) {
    if (drawing_display()) gfxSetFrames(drawing_display(), flag);
}
void clear_drawing_window() {
    if (drawing_display()) gfxClearWindow(drawing_display(), 0);
}
// Without a sheet viewport the resizing is skipped, but the drawing is still regenerated and
// zoomed.
void size_import_sheet(double width, double height) {
    DrawingContext* d = drawing_context;
    active_viewport = 0;
    if (ViewportData* v = dbViewport(d, 0)) {
        // Stacked while the record still has its old size, which is what an undo has to bring
        // back.
        dbStackUndo(d, kFirstViewportEntity, kUndoChanged);
        v->width = width;
        v->height = height;
        v->units = 0;
        // The display must know the new sheet before the regeneration and zoom below.
        define_sheet_view(*v);
    }
    clear_drawing_window();
    dbRegenPart(d, nullptr);
    zoom_drawing();
    layer_tool_refresh();
    status_update();
}

void reset_layer_mask() {
    if (!drawing_display()) return;
    uint8_t mask[256];
    for (int i = 0; i < 256; ++i) mask[i] = (drawing_context->layer_table[i] & 0x8000) ? 1 : 0;
    gfxSetLayerMask(drawing_display(), mask);
}
void reset_depth_mask() {
    if (!drawing_display()) return;
    uint8_t mask[256];
    for (int i = 0; i < 256; ++i) mask[i] = depth_visible[i] ? 1 : 0;
    gfxSetDepthMask(drawing_display(), mask);
}

// Entities without a display element are skipped, and the layer is checked because it indexes the
// 256 entries of layer_table.
static void set_one_entity_attributes(int e) {
    int type = 0, layer = 0, viewport = 0, depth = 0;
    if (!dbExpandEntityHeader(drawing_context, e, &type, &layer, &viewport, &depth)) return;
    EntityHeader* h = dbEntityHeader(drawing_context, e);
    if (!h || !h->element || layer < 0 || layer > 255) return;
    GfxElement el = entityElement(h);
    // Adding 128 moves depths -128 to 127 into 0 to 255, the index range of the depth mask; depth
    // 0 becomes 128.
    gfxSetElementAttributes(drawing_display(), el, type == EntityType::SYMBOL ? 0 : 1, layer, 0, depth + 128,
                            drawing_context->layer_table[layer] & 0x7FFF, -1, -1, type, 0);
}

// An entity of -1 stands for the whole drawing. The walk starts from 0 and ends when dbNextEntity
// returns 0, so 0 is not a valid entity number.
void set_entity_attributes(int entity) {
    if (!drawing_display()) return;
    if (entity != -1) {
        set_one_entity_attributes(entity);
        return;
    }
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
        set_one_entity_attributes(e);
}

// A window of -1 means all windows; those that do not show the viewport are passed over.
void draw_viewport_grid(int v, int window) {
    GfxDisplay d = drawing_display();
    if (!d || v < 0 || v >= kViewportCount) return;
    ViewportGrid g;
    if (!read_grid(v, &g) || !(g.flags & kGridDisplayed)) return;
    GridSpec spec{g.flags, g.dx, g.dy, g.origin_x, g.origin_y, g.angle1, g.angle2};
    for (int w = 0; w < GFX_MAX_WINDOWS; ++w) {
        if (window != -1 && w != window) continue;
        GridRect r;
        if (!gfxGetViewWindow(d, w, v, &r.x0, &r.y0, &r.x1, &r.y1)) continue;
        // grid_points works out the positions. The first function gives it the screen length of a
        // model distance in this window, the second draws one point.
        grid_points(
            spec, r, [&](double dist) { return gfxDistanceToScreen(d, w, v, dist); },
            [&](double x, double y) { gfxDrawXorSymbol(d, w, v, x, y, GFX_XOR_DOT); });
    }
}

void draw_grids(int window) {
    for (int v = 0; v < kViewportCount; ++v) draw_viewport_grid(v, window);
}

// The grids are not elements of the display, so they have to be drawn again after each redraw; the
// cursor is reset after them.
void display_redrawn(int window) {
    draw_grids(window);
    if (drawing_display()) gfxCursorReset(drawing_display(), window);
}

// Modes outside 0 to 2 are ignored. The window is remembered because only a left release in that
// same window completes the drag.
void set_drag_mode(int mode, int window) {
    if (mode < 0 || mode > 2) return;
    drag.mode = mode;
    drag.window = window;
    if (mode == 0) {
        prompt_hide();
        canvas_cursor(GFX_CURSOR_RESET, 0);
    } else {
        prompt_show_msg(mode == 1 ? 27 : 28);
        canvas_cursor(GFX_CURSOR_DRAG, 0);
    }
}
int drag_mode() { return drag.mode; }

void view_redraw(int window) {
    if (drawing_display()) gfxRedraw(drawing_display(), window);
}
static void canvas_centre(double* x, double* y) {
    int w = 0, h = 0;
    gfxCanvasSize(canvas, &w, &h);
    *x = w / 2.0;
    *y = h / 2.0;
}
void view_zoom_in(int percent) {
    if (!drawing_display()) return;
    double x, y;
    canvas_centre(&x, &y);
    gfxZoomInToXY(drawing_display(), 0, percent, x, y);
}
void view_zoom_out(int percent) {
    if (!drawing_display()) return;
    double x, y;
    canvas_centre(&x, &y);
    gfxZoomOutFromXY(drawing_display(), 0, percent, x, y);
}
void view_zoom_previous() {
    if (drawing_display()) gfxZoomPrevious(drawing_display(), 0);
}
void view_zoom_next() {
    if (drawing_display()) gfxZoomNext(drawing_display(), 0);
}
// Positive dx shows more of the left, positive dy more of the top.
void view_scroll_pixels(int dx, int dy) {
    // gfxScroll counts the other way: a dx of 10 passes -10, the same value that dragging the
    // picture 10 pixels to the right gives in drawing_window_mouse.
    if (drawing_display()) gfxScroll(drawing_display(), 0, -dx, -dy);
}
void clear_temporary_graphics() {
    if (drawing_display()) gfxClearAllTmpgfx(drawing_display());
}
void canvas_cursor(int shape, int colour) {
    if (drawing_display()) gfxSetCursor(drawing_display(), 0, shape, colour);
}

// The window number travels in the widget's user data. Left presses queue a location in mode 0; in
// modes 1 and 2 they start a box that the release turns into a zoom or a scroll, after which the
// mode returns to 0.
void drawing_window_mouse(GfxWidget w, const GfxMouseEvent* ev, void*) {
    GfxDisplay d = drawing_display();
    if (!d || !ev) return;
    int window = static_cast<int>(reinterpret_cast<intptr_t>(gfxGetUserData(w)));
    int x = ev->x, y = ev->y;
    switch (ev->reason) {
    case GFX_MOUSE_PRESS:
        // Pick and drag.
        if (drag.mode == 0) {
            if (ev->button == GFX_BUTTON_LEFT) queue_location(x, y, 1, window, 1);
            else if (ev->button == GFX_BUTTON_RIGHT && idents_popup_hook) idents_popup_hook(window, x, y);
        } else if (ev->button == GFX_BUTTON_MIDDLE) {
            set_drag_mode(0, window);
        } else if (ev->button == GFX_BUTTON_LEFT) {
            // Sets aside the dynamics already running so that the box can use them; the release
            // resumes them once the box is off.
            gfxDynamicsSuspend(d);
            if (drag.mode == 2) {
                int cw = 0, ch = 0;
                gfxCanvasSize(w, &cw, &ch);
                // The box is given relative to the pointer and starts 2 pixels inside the canvas.
                // A press at (100, 50) on an 800 by 600 canvas gives offsets -98 and -48 and a
                // size of 796 by 596.
                gfxDynamicsOn(d, window, GFX_DYN_FIXED_BOX, 2 - x, 2 - y, 0, cw - 4, ch - 4);
            } else {
                gfxDynamicsOn(d, window, GFX_DYN_RUBBER_BOX, x, y, 0, 0, 0);
            }
            drag.px = x;
            drag.py = y;
        }
        // Gestures.
        if (ev->button == GFX_BUTTON_MIDDLE) {
            // This test stands outside the mode chain, so a middle press that cancels a drag mode
            // also starts a gesture.
            drag.b2_down = true;
            drag.b2x = x;
            drag.b2y = y;
        }
        break;
    case GFX_MOUSE_RELEASE:
        // Without a recorded press there is no start point, so such a release is ignored.
        if (ev->button == GFX_BUTTON_MIDDLE && drag.b2_down) {
            drag.b2_down = false;
            gesture_release(window, drag.b2x, drag.b2y, x, y);
        }
        if (ev->button == GFX_BUTTON_LEFT && drag.mode != 0 && window == drag.window) {
            gfxDynamicsOff(d);
            // For a scroll the difference is press minus release: from x 100 to x 130 gives -30.
            // The mode is read here, so it may be reset only afterwards.
            if (drag.mode == 1) gfxZoomWindow(d, window, drag.px, drag.py, x, y);
            else gfxScroll(d, window, drag.px - x, drag.py - y);  // the picture follows the pointer
            set_drag_mode(0, window);
            gfxDynamicsResume(d);
        }
        break;
    case GFX_MOUSE_DRAG:
        if (ev->button == GFX_BUTTON_LEFT) {
            if (drag.mode != 0) gfxCursorMotion(d, window, x, y);
            else if (idents_drag_hook) idents_drag_hook(window, x, y);
        }
        gfxCursorMotion(d, window, x, y);
        // The hook receives no window number and is called for window 0 only.
        if (window == 0 && dynamics_update_hook) dynamics_update_hook(x, y);
        break;
    case GFX_MOUSE_MOVE:
        gfxCursorMotion(d, window, x, y);
        if (window == 0 && dynamics_update_hook) dynamics_update_hook(x, y);
        break;
    case GFX_MOUSE_WHEEL:
        // The wheel zooms about the pointer, whereas view_zoom_in and view_zoom_out use the middle
        // of the canvas.
        if (ev->delta > 0) gfxZoomInToXY(d, 0, 10, x, y);
        else gfxZoomOutFromXY(d, 0, 10, x, y);
        break;
    default: break;
    }
}

// Builds the popup afresh each time so that its buttons match the images now in the drawing. The
// image name doubles as the widget name, by which view_chosen finds the image.
void named_views_popup() {
    if (!drawing_display()) return;
    if (views_popup) {
        gfxDestroyWidget(views_popup);
        views_popup = nullptr;
    }
    views_popup = gfxCreatePopup("zimage", "Views");
    gfxSetPopupCloseProc(views_popup, views_close, nullptr);
    ImageRecord r;
    for (int n = 1; read_image(n, &r); ++n) gfxCreateButton(views_popup, r.name, r.name, view_chosen, nullptr);
    gfxMapWidget(views_popup);
}

// Goes by the count of changes; the number of undo steps is fetched but plays no part.
bool drawing_has_unsaved_changes() {
    int steps = 0, changes = 0;
    dbUndoRoot(&steps, &changes);
    return changes > 0;
}

void status_values(StatusValues* v) {
    *v = StatusValues{};
    v->layer = active_layer;
    v->depth = active_depth;
    ViewportGrid g;
    if (drawing_context && read_grid(active_viewport, &g)) {
        v->has_grid = true;
        v->grid_dx = g.dx;
        v->grid_snap = (g.flags & kGridSnap) != 0;
    }
    // Set before the hook runs, since it may be absent; when present it receives pointers to these
    // values and can replace them.
    v->weight = 1;
    v->hard_font = 0;
    v->text_height = 2.0;
    if (ui_hooks().text_defaults) ui_hooks().text_defaults(active_viewport, &v->weight, &v->hard_font, &v->text_height);
    if (drawing_context) {
        if (ViewportData* vp = dbViewport(drawing_context, active_viewport)) {
            v->sheet_w = vp->width;
            v->sheet_h = vp->height;
            v->units = vp->units;
        }
    }
}

// The printed page holds the sheet, as large as the page allows.
void plot_redraw(QPainter* painter, int width, int height, void*) {
    if (!drawing_display() || !painter) return;
    const ViewportData* sheet = drawing_context ? dbViewport(drawing_context, 0) : nullptr;
    // Written as "not greater than zero" so that a NaN size also takes this branch; such a sheet
    // has no box to fit to the page.
    if (!sheet || !(sheet->width > 0) || !(sheet->height > 0)) {
        lumview_render(drawing_display(), 0, *painter, width, height);
        return;
    }
    lumview_render_box(drawing_display(), 0, *painter, width, height, sheet->sheet_x, sheet->sheet_y,
                       sheet->sheet_x + sheet->width, sheet->sheet_y + sheet->height);
}

namespace {
// Nothing sets this back to false, so after plot_page_set_up the orientation is no longer taken
// from the sheet for the rest of the run.
bool g_page_set_up = false;
}

void plot_page_set_up() { g_page_set_up = true; }

void plot_page_follows_sheet() {
    if (g_page_set_up) return;
    const ViewportData* sheet = drawing_context ? dbViewport(drawing_context, 0) : nullptr;
    // A square sheet counts as wide: 841 by 594 and 600 by 600 both pass true.
    if (sheet) gfxSetPlotOrientation(sheet->width >= sheet->height);
}

// The sheet has scale 1, the base against which define_viewport_view scales the other viewports.
// Without a display nothing is done.
void define_sheet_view(const ViewportData& v) {
    GfxDisplay d = drawing_display();
    if (!d) return;
    GfxViewDefinition def;
    def.sheet_x = v.sheet_x;
    def.sheet_y = v.sheet_y;
    def.width = v.width;
    def.height = v.height;
    def.origin_x = v.origin_x;
    def.origin_y = v.origin_y;
    def.scale = 1.0;
    def.shown = v.shown;
    gfxSetViewDefinition(d, 0, def);
}

// Works on a copy, so the caller's record keeps its own name. The view is defined only once the
// database has accepted the viewport, and without a display the result is still 1.
int new_sheet_viewport(const ViewportData* record) {
    if (!record || !drawing_context) return 0;
    ViewportData v = *record;
    std::memset(v.name, 0, sizeof v.name);
    std::strcpy(v.name, "SHEET");
    if (!dbNewViewport(drawing_context, &v, 1.0, 0)) return 0;
    define_sheet_view(v);
    return 1;
}

// Also takes views away: when the viewport or the sheet has no record, its definition is removed
// from the display.
void define_viewport_view(int v) {
    GfxDisplay d = drawing_display();
    if (!d || v < 0 || v >= kViewportCount) return;
    const ViewportData* vp = dbViewport(drawing_context, v);
    const ViewportData* sheet = dbViewport(drawing_context, 0);
    if (!vp || !sheet) {
        gfxRemoveViewDefinition(d, v);
        return;
    }
    if (v == 0) {
        define_sheet_view(*vp);
        return;
    }
    GfxViewDefinition def;
    def.sheet_x = vp->sheet_x;
    def.sheet_y = vp->sheet_y;
    def.width = vp->width;
    def.height = vp->height;
    def.origin_x = vp->origin_x;
    def.origin_y = vp->origin_y;
    // The ratio of the units converts between viewport and sheet. A viewport scale of 0.5 with
    // dbUnits of 1 for the sheet and 1000 for the viewport gives 0.0005; with equal units it stays
    // 0.5.
    def.scale = dbViewportScale(drawing_context, v) * dbUnits(sheet->units) / dbUnits(vp->units);
    def.shown = vp->shown;
    gfxSetViewDefinition(d, v, def);
}

// Each call reads the sheet record itself, so the order of the viewports does not matter.
void define_viewport_views() {
    for (int v = 0; v < kViewportCount; ++v) define_viewport_view(v);
}
