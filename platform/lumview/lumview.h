// lumview: the display layer of Quarn, Qt-free scene core.
//
// A display system (`GfxDisplay`) holds the picture of one drawing:
//   - display elements, one per entity that has graphics: runs of vectors
//     (polylines, filled polygons, markers, text as stroke-font vectors) in
//     the model coordinates of the element's view, with attributes (layer,
//     depth index, colour, line style, type) and status bits;
//   - view definitions: how the model coordinates of each viewport
//     (views 0-31, view 0 the sheet) map onto the sheet;
//   - display windows (0-15; only window 0, the main canvas, is made by
//     gfxCreateDisplaySystem): each shows a rectangle of the sheet on a
//     surface, with its zoom history;
//   - the layer and depth masks, the colour table (260 slots), soft fonts
//     (line styles), temporary graphics groups, XOR markers, the dynamics
//     (rubber bands and dragged elements) and the cursor;
//   - a spatial index over the elements, so that a pick near a point and a
//     window selection cost what they find, not what the drawing holds.
//
// Coordinates. Model coordinates belong to a view; the view definition maps
// them onto the sheet: sheet = position + (model + origin) / scale. Screen
// coordinates are pixels of a window, x to the right, y downwards, (0, 0) the
// top-left pixel corner. Every window keeps square pixels: a zoom to a
// rectangle fits the whole rectangle and centres it.
//
// Drawing. The core never paints: it keeps, per window, what must be painted
// again (everything after gfxRedraw, or the screen boxes of elements changed
// by gfxRedrawElement) and asks the window's surface for a repaint. The Qt
// painter (lumview_qt.h) paints the static picture into a back buffer and the
// overlays (XOR markers, temporary graphics, dynamics, pick-box cursor) over
// it, so moving a rubber band never repaints the elements.
//
// Draw order: ascending depth index with the reverse order switched on
// (gfxSetDisplayReverseOrder; higher depths lie on top), descending without
// it; within one depth, elements lie in the order they were created.
//
// Handles: a GfxDisplay is a pointer; a GfxElement is a positive number that
// stays valid until gfxDeleteElement or gfxDeleteAllElements (0 means none);
// a handle that is no longer valid, or one of another display, addresses
// nothing, also after its slot is used again. Every call accepts a null
// display or an unknown element and then does nothing (returning 0 or null).
//
// One thread: every call must come from the thread that runs the program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/lumsys/handles.h"

constexpr int GFX_MAX_WINDOWS = 16;
constexpr int GFX_MAX_VIEWS = 32;
constexpr int GFX_COLOUR_COUNT = 260;

// Colour slots (each 0x00BBGGRR). 0 background, 1-256 the colour numbers the
// layer table names; the display's own slots:
constexpr int GFX_COLOUR_HIGHLIGHT = 257;  // highlighted and marked elements
constexpr int GFX_COLOUR_TEMPORARY = 258;  // temporary graphics, rubber bands, dragged elements
constexpr int GFX_COLOUR_FLAGGED = 259;    // GFX_STATUS_FLAGGED, GFX_DRAW_FLAGGED, grid markers

// Display status bits of an element.
constexpr int GFX_STATUS_MARKED = 1;
constexpr int GFX_STATUS_DRAGGED = 2;  // blanked or dragged: not in the static picture, not picked
                                       // unless a window selection asks for blanked ones (mode 8)
constexpr int GFX_STATUS_HIGHLIGHTED = 4;
constexpr int GFX_STATUS_FLAGGED = 16;

// ---------------------------------------------------------------------------
// Surfaces: what a canvas gives the display. The widget layer's canvas
// implements it (the main window glues the two); tests use a plain object.

// Cursor shapes the display asks its surface for.
enum LumCursorShape {
    LUM_CURSOR_ARROW = 0,  // normal pointer
    LUM_CURSOR_BUSY = 1,   // wait
    LUM_CURSOR_CROSS = 2,  // small crosshair
    LUM_CURSOR_BLANK = 3,  // no pointer: the display draws the cursor itself (pick box, full crosshair)
    LUM_CURSOR_DRAG = 4,   // view drag modes
};

class LumSurface {
public:
    virtual ~LumSurface() = default;
    // Size of the drawing area in pixels (may change between calls).
    virtual int surface_width() const = 0;
    virtual int surface_height() const = 0;
    // Asks for a paint event soon (QWidget::update); must not paint at once.
    virtual void request_repaint() = 0;
    virtual void set_cursor_shape(LumCursorShape shape) = 0;
};

// ---------------------------------------------------------------------------
// Display system

// Called after a window's static picture was invalidated by a redraw
// (gfxRedraw, a zoom, a scroll, a resize), with the XOR markers of that window
// already removed; the program draws its grids there (gfxDrawXorSymbol) and
// resets the cursor.
using GfxExposeCallback = void (*)(GfxDisplay display, int window, void* data);

// Creates a display on `surface` (window 0) with `count` colours (at most
// 260; missing slots are black, the display's own slots get defaults when
// count < 260). The view of window 0 starts on the sheet rectangle (0, 0) to
// (841, 594) until a view 0 definition and gfxZoomDrawing say otherwise.
// Returns null when the surface is null or the colours are missing.
GfxDisplay gfxCreateDisplaySystem(LumSurface* surface, const uint32_t* colours, int count, GfxExposeCallback expose,
                                  void* expose_data);
// Releases the display and every element (the surface stays the caller's).
void gfxFreeDisplaySystem(GfxDisplay display);
// The surface of a window, or null.
LumSurface* gfxDisplaySurface(GfxDisplay display, int window);

// ---------------------------------------------------------------------------
// Views (viewport definitions)

struct GfxViewDefinition {
    double sheet_x = 0, sheet_y = 0;    // lower-left corner of the viewport window on the sheet
    double width = 0, height = 0;       // window size in model units of the view
    double origin_x = 0, origin_y = 0;  // model (0, 0) lies origin_x, origin_y model units from the lower-left corner
    double scale = 1.0;                 // model units per sheet unit (viewport scale times unit ratio), > 0
    int shown = 1;                      // 0: the view's elements are neither drawn nor picked
};
// Defines or replaces view v (0-31). Returns 1, or 0 for a bad view number or
// a scale that is not positive and finite. Windows showing the view are
// repainted in full (unless the definition is the one the view has).
int gfxSetViewDefinition(GfxDisplay display, int view, const GfxViewDefinition& definition);
int gfxGetViewDefinition(GfxDisplay display, int view, GfxViewDefinition* definition);
// Drops the view of a deleted viewport; its elements are no longer shown.
int gfxRemoveViewDefinition(GfxDisplay display, int view);

// ---------------------------------------------------------------------------
// Transforms. `window` 0-15, `view` 0-31. Each returns 1, or 0 when the
// window or view does not exist (outputs unchanged).

int gfxScreenToModel(GfxDisplay display, int window, int view, double sx, double sy, double* x, double* y);
int gfxModelToScreen(GfxDisplay display, int window, int view, double x, double y, double* sx, double* sy);
// A screen point of window `from` to the screen of window `to`.
int gfxScreenToScreen(GfxDisplay display, int from, int to, double sx, double sy, double* tx, double* ty);
// A model length of the view in pixels of the window, and back; 0 when the
// window or view does not exist.
double gfxDistanceToScreen(GfxDisplay display, int window, int view, double distance);
double gfxPixelToDistance(GfxDisplay display, int window, int view, double pixels);
// The part of view v that window w shows, in v's model coordinates (x0 < x1,
// y0 < y1). Returns 1, or 0 when the window does not show the view (no
// definition, hidden, or outside the window).
int gfxGetViewWindow(GfxDisplay display, int window, int view, double* x0, double* y0, double* x1, double* y1);
// The sheet rectangle that window w shows.
int gfxCurrentWindow(GfxDisplay display, int window, double* x0, double* y0, double* x1, double* y1);

// ---------------------------------------------------------------------------
// Zoom and scroll. `window` -1 means every window. Each view change is kept
// in the window's zoom history (previous / next), at most 50 views deep.
// Percentages: zooming in by p divides the shown width by (1 + p / 100),
// zooming out multiplies it, so in and out by the same p cancel.

// Zooms to the screen rectangle between two corners; a rectangle narrower
// than 2 pixels either way does nothing (returns 0).
int gfxZoomWindow(GfxDisplay display, int window, double sx0, double sy0, double sx1, double sy1);
// Zooms to a sheet rectangle (x0 != x1 or y0 != y1).
int gfxZoomSheet(GfxDisplay display, int window, double x0, double y0, double x1, double y1);
// In or out about a screen point, which stays where it is.
int gfxZoomInToXY(GfxDisplay display, int window, double percent, double sx, double sy);
int gfxZoomOutFromXY(GfxDisplay display, int window, double percent, double sx, double sy);
// Moves the shown rectangle by (dx, dy) pixels: what was at (sx + dx, sy + dy)
// is afterwards at (sx, sy).
int gfxScroll(GfxDisplay display, int window, double dx, double dy);
// Zooms to the drawing's extents (gfxUpdateExtents). Window -2: every
// window, without repainting (the picture on screen stays until the next
// redraw).
int gfxZoomDrawing(GfxDisplay display, int window);
int gfxZoomPrevious(GfxDisplay display, int window);
int gfxZoomNext(GfxDisplay display, int window);
// Recomputes the drawing's extents: the sheet (view 0) and every element of
// a shown view, in sheet coordinates. Returns 0 when there is neither.
int gfxUpdateExtents(GfxDisplay display);
int gfxGetExtents(GfxDisplay display, double* x0, double* y0, double* x1, double* y1);
// Zooms the window (-1 all) to the extents and repaints it.
int gfxRedrawNewView(GfxDisplay display, int window);

// ---------------------------------------------------------------------------
// Redraw

// Repaints the window (-1 all) from the scene: clears its XOR markers, calls
// the expose callback, asks the surface for a repaint. Erased elements
// (GFX_DRAW_ERASED) come back; each element is drawn as its status bits say.
int gfxRedraw(GfxDisplay display, int window);
// Draws one element at once in the window (-1 all), over the picture:
// plainly, highlighted, in the flagged colour, or erased (the area is painted
// again without it until the next draw of the element or the next gfxRedraw).
enum GfxDrawCode : int {
    GFX_DRAW_PLAIN = 1,
    GFX_DRAW_HIGHLIGHTED = 2,
    GFX_DRAW_FLAGGED = 4,
    GFX_DRAW_ERASED = 8,
};
int gfxRedrawElement(GfxDisplay display, int window, GfxElement element, int code);
// Brings the window (-1 all) up to date as gfxRedraw would, repainting only
// what changed since the last redraw: elements made since, and those drawn
// by gfxRedrawElement or given new status bits, go back to the look their
// status bits give (erased ones come back). A changed mask, colour, switch,
// soft font, view or background, or a cleared window, redraws it whole.
int gfxRefresh(GfxDisplay display, int window);
// Clears the window to the background colour; the elements come back with
// the next gfxRedraw.
int gfxClearWindow(GfxDisplay display, int window);

// ---------------------------------------------------------------------------
// Display elements (made by the regeneration of each entity)

enum GfxRunKind {
    GFX_RUN_POLYLINE = 1,  // open polyline of count >= 2 points (1 point: a dot)
    GFX_RUN_POLYGON = 2,   // closed filled area (its outline is drawn too); count >= 3
    GFX_RUN_MARKER = 3,    // a marker symbol at each point, a fixed number of pixels wide
    GFX_RUN_TEXT = 4,      // stroke-font vectors of a text (pairs of points, each pair a stroke)
};

struct GfxPoint {
    double x, y;
};

// One run of vectors. Points are in model coordinates of the element's view,
// or, when `has_matrix` is set, in the run's own coordinates that
// origin + matrix * point maps into the view (symbols, ghost copies).
struct GfxRun {
    GfxRunKind kind = GFX_RUN_POLYLINE;
    std::vector<GfxPoint> points;
    bool has_matrix = false;
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row by row; only the upper-left 2 x 2 acts
    GfxPoint origin = {0, 0};
    int colour = -1;      // a colour slot for this run, -1 the element's colour
    int line_style = -1;  // hard line type 0-15 for this run, -1 the element's
    int weight = -1;      // line weight 1-15 in pixels, -1 the element's
    int marker = 0;       // GFX_RUN_MARKER: the marker code (gfxDrawXorSymbol's codes)
};

// What a regeneration hands over for one element.
struct GfxElementData {
    std::vector<GfxRun> runs;
    std::string soft_font;  // the element's line style by soft-font name, or empty
    // Helpers that append one run (returning it for further settings).
    GfxRun& add_polyline(const GfxPoint* points, int count);
    GfxRun& add_polyline(std::vector<GfxPoint>&& points);  // takes the points over
    GfxRun& add_polygon(const GfxPoint* points, int count);
    GfxRun& add_marker(double x, double y, int code);
    // The text in the built-in stroke font (see gfxTextVectors).
    GfxRun& add_text(const char* text, double x, double y, double height, double width_factor, double angle,
                     double slant, int alignment);
};

// Makes an element for `entity` (its number is what the identification calls
// return) in `view` (0-31), with layer 0, depth index 128, colour 1, line
// style 0, weight 1, type 0. It is in the scene at once (picks find it); it
// shows on screen after gfxRedrawElement (code 1) or the next gfxRedraw.
// Returns the element, or 0 for a bad view.
GfxElement gfxCreateElement(GfxDisplay display, int entity, int view, GfxElementData data);
// Replaces the element's graphics (a regeneration); attributes and status
// bits stay. Returns 1, or 0 for an unknown element.
int gfxReplaceElement(GfxDisplay display, GfxElement element, GfxElementData data);
// Moves the element to another view (0-31).
int gfxSetElementView(GfxDisplay display, GfxElement element, int view);
int gfxDeleteElement(GfxDisplay display, GfxElement element);
// Drops every element (the views, windows and settings stay).
void gfxDeleteAllElements(GfxDisplay display);
int gfxElementEntity(GfxDisplay display, GfxElement element);
int gfxElementCount(GfxDisplay display);

// Attributes. `plain` 1 for an ordinary entity, 0 for a symbol (its element
// follows gfxSetSymbolsOn/Off/Dot and its runs keep their own colours);
// layer 0-255; `reserved` 0; depth index 0-255 (depth + 128); colour slot
// 1-259; line style 0-15 and weight 1-15 (-1 keeps each); the entity type
// (1-64, what the identification type tables filter); `flags` 0.
// Returns 1, or 0 for an unknown element or a value out of range (then
// nothing changes).
int gfxSetElementAttributes(GfxDisplay display, GfxElement element, int plain, int layer, int reserved, int depth_index,
                            int colour, int line_style, int weight, int type, int flags);
struct GfxElementAttributes {
    int plain, layer, depth_index, colour, line_style, weight, type;
};
int gfxGetElementAttributes(GfxDisplay display, GfxElement element, GfxElementAttributes* out);
// Sets then clears status bits; with `apply` 0 only reports. Returns the
// element's bits afterwards, or -1 for an unknown element. Does not repaint.
int gfxSetStatusBits(GfxDisplay display, GfxElement element, int set, int clear, int apply);
// The element's bounding box in model coordinates of its view. 0 when it has
// no graphics.
int gfxGetElementExtents(GfxDisplay display, GfxElement element, double extents[4]);
// 1 when the element has at least one run with points.
int gfxHasGraphicData(GfxDisplay display, GfxElement element);
// Replays the element's polylines: for each, the callback gets the point
// count, the points (x, y, z = 0 for each, in the run's coordinates), the
// run's matrix (9 doubles, row by row) or null, and its origin (x, y, 0).
// A polyline or marker run is one call, a filled area its closed outline,
// a text run one call per chain of joined strokes.
// The callback returns 1 to go on, 0 to stop. Returns 1 when every run was
// replayed, 0 when stopped or unknown.
using GfxUserDrawProc = int (*)(int count, const double* points, const double* matrix, const double* origin,
                                void* data);
int gfxUserDraw(GfxDisplay display, GfxElement element, GfxUserDrawProc proc, void* data);

// ---------------------------------------------------------------------------
// Masks, colours, switches

// 256 entries, non-zero shows the layer (depth index); elements of hidden
// layers or depths are neither drawn nor picked.
int gfxSetLayerMask(GfxDisplay display, const uint8_t mask[256]);
int gfxSetDepthMask(GfxDisplay display, const uint8_t mask[256]);
// Colour slot 0-259 (0x00BBGGRR). Set returns 1, or 0 for a bad index; Get
// returns 0 for a bad index.
int gfxSetDisplayColour(GfxDisplay display, int index, uint32_t colour);
uint32_t gfxGetDisplayColour(GfxDisplay display, int index);
// Higher depth indexes on top (see Draw order).
int gfxSetDisplayReverseOrder(GfxDisplay display);
// Symbol elements drawn (on), hidden (off) or as a dot at their first point.
int gfxSetSymbolsOn(GfxDisplay display);
int gfxSetSymbolsOff(GfxDisplay display);
int gfxSetSymbolsDot(GfxDisplay display);
int gfxSymbolMode(GfxDisplay display);  // 0 on, 1 off, 2 dots
// Viewport frames (a rectangle round each shown viewport window) on or off.
int gfxSetFrames(GfxDisplay display, int on);
// Isometric plane 1-3: a 3 x 3 matrix, row by row, numbers as stored.
int gfxAddOrientation(GfxDisplay display, int plane, const double matrix[9]);
int gfxGetOrientation(GfxDisplay display, int plane, double matrix[9]);
// A picture under the drawing. `name` null or empty removes it. fit: 1 the
// picture fills the sheet keeping its proportions, 2 it is stretched over
// the sheet, 3 it is stretched between the sheet corners (x0, y0), (x1, y1).
// Returns 0, 1 for a bad fit or corners, 2 when the file cannot be opened,
// 3 when it holds no picture the painter can read, 4 when its picture is too
// large to hold in memory (both checked where the Qt painter is linked in).
int gfxSetBackgroundImage(GfxDisplay display, const char* name, int fit, double x0, double y0, double x1, double y1);

// ---------------------------------------------------------------------------
// Soft fonts: named line styles. The soft font "Kelda" (a solid line of the
// element's weight) exists from gfxOpenSoftfont on.

struct GfxSoftFont {
    char name[33] = {};
    int flags = 0;  // the line-style record's flags word, carried over
    int units = 0;  // viewport units code the lengths are in (when kind has 4)
    int kind = 0;   // the line-style record's kind byte, carried over
    int fill_number = 0;
    int pattern_value = 0;
    char pattern_name[34] = {};
    int weight_word = 0x100;
    float width = 0;        // line width in model units (0: the element's weight)
    int dash_count = 0;     // 0 solid, else an even count of at most 16
    float dashes[16] = {};  // dash, gap, dash, gap ... in model units
};
int gfxOpenSoftfont(GfxDisplay display, const char* name);
// Adds or replaces the soft font of font->name. Returns 1, or 0 for an empty
// name, a name of 33 characters or more, an odd or too large dash count, or
// dashes that are negative or add up to 0.
int gfxAddSoftfont(GfxDisplay display, const GfxSoftFont* font);
// The soft font of that name (compared without case), or null.
const GfxSoftFont* gfxGetSoftfont(GfxDisplay display, const char* name);
// The names of every soft font, in the order they were added.
std::vector<std::string> gfxGetSoftfontDB(GfxDisplay display);
// Returns 1, or 0 when there is no such soft font.
int gfxRemoveSoftfont(GfxDisplay display, const char* name);

// ---------------------------------------------------------------------------
// Picking. Type tables: element k stands for entity type k + 1 and must be 1
// for the type to be found (null: every type). Elements that are hidden
// (layer, depth, view, symbols off, GFX_STATUS_DRAGGED) are not found, except
// by a window or polygon selection with GFX_SELECT_BLANKED.

// The entity nearest to (x, y) (model coordinates of `view`) whose vectors
// pass within the pick box (a square `pick_box` pixels wide centred on the
// location, in pixels of each window's view, whether the window shows the
// location or not). `restrict_view` -1 looks in every
// view, else only in that one. mode 1 finds highlighted elements too, 0
// passes over them. Returns the entity number, or 0.
int gfxIdentifyEntityMloc(GfxDisplay display, double x, double y, int view, int restrict_view, const uint8_t* types,
                          int pick_box, int mode);

// Window selection between two sheet corners. Fills `ids` (zero it first)
// with at most `capacity` entity numbers in the order the elements were
// created; returns how many.
enum GfxSelectMode : int {
    GFX_SELECT_INSIDE = 1,    // entirely inside
    GFX_SELECT_OUTSIDE = 2,   // entirely outside
    GFX_SELECT_CROSSING = 4,  // crossing the edge
    GFX_SELECT_BLANKED = 8,   // blanked ones too
};
int gfxIdentifyWindow(GfxDisplay display, int32_t* ids, int capacity, double x0, double y0, double x1, double y1,
                      int mode, int restrict_view, const uint8_t* types);
// The same inside a polygon of sheet points (x, y, z for each, the first
// repeated at the end; count includes it).
int gfxIdentifyPwin(GfxDisplay display, int32_t* ids, int capacity, const double* vertices, int count, int mode,
                    int restrict_view, const uint8_t* types);

// ---------------------------------------------------------------------------
// Temporary graphics: drawn over the picture in the temporary colour until
// cleared (groups 1-15; the program uses the three below). Each call returns
// a handle (> 0) or 0.
enum GfxTmpGroup : int {
    GFX_TMP_PICKS = 1,    // pick markers and vectors of the identification in hand
    GFX_TMP_EDITING = 2,  // markers of an editing command
    GFX_TMP_ORIGIN = 3,   // the local origin, reference and lock markers
};

int gfxCreateTmpVector(GfxDisplay display, int group, int view, const GfxPoint* points, int count);
// A marker of `code` at a model point; any other code draws a cross.
enum GfxMarkerCode : int {
    GFX_MARK_LOCAL_ORIGIN = 10,
    GFX_MARK_REFERENCE = 11,
    GFX_MARK_ACCEPTED = 12,  // an accepted location
    GFX_MARK_LOCK_X = 13,
    GFX_MARK_LOCK_Y = 14,
};
int gfxCreateTmpSymbol(GfxDisplay display, int group, int view, double x, double y, int code);
// A copy of an element's graphics placed at (x, y) of its view and turned by
// `matrix` (9 doubles, null: none) about the element's model origin.
int gfxCreateTmpEntity(GfxDisplay display, int group, GfxElement element, double x, double y, const double* matrix);
// Removes one item by its handle. Returns 1, or 0 when it is gone already.
int gfxClearTmpgfx(GfxDisplay display, int handle);
// Removes the group's newest item (a back-step). Returns 1, or 0 when empty.
int gfxBackupTmpgfx(GfxDisplay display, int group);
int gfxClearTmpGroup(GfxDisplay display, int group);
int gfxClearAllTmpgfx(GfxDisplay display);
int gfxTmpCount(GfxDisplay display, int group);  // items of a group (-1: all)

// XOR markers (grid points): drawing one at the same place twice removes it.
// A redraw of the window removes all of them. Screen position from the model
// point. Window -1: every window.
enum GfxXorCode : int { GFX_XOR_DOT = 0, GFX_XOR_CROSS = 1 };
int gfxDrawXorSymbol(GfxDisplay display, int window, int view, double x, double y, int code);
int gfxXorCount(GfxDisplay display, int window);

// ---------------------------------------------------------------------------
// Dynamics: at most one at a time, in one window, drawn over the picture.
enum GfxDynamicsKind : int {
    // a rubber box from the anchor screen point to the pointer
    GFX_DYN_RUBBER_BOX = 1,
    // a rubber line from the anchor to the pointer
    GFX_DYN_RUBBER_LINE = 2,
    // the element follows the pointer: drawn at the pointer's model position
    // in its view, turned by the dynamics matrix; the element gets status bit
    // GFX_STATUS_DRAGGED for the time (and loses it at the end unless it had
    // it before)
    GFX_DYN_ELEMENT = 3,
    // a fixed rectangle of w x h pixels whose corner is at the pointer plus
    // (ax, ay) (ax, ay passed as the anchor)
    GFX_DYN_FIXED_BOX = 4,
};
int gfxDynamicsOn(GfxDisplay display, int window, int kind, double ax, double ay, GfxElement element, double w,
                  double h);
int gfxDynamicsOff(GfxDisplay display);
// Suspend hides the running dynamics and keeps it; resume brings it back.
int gfxDynamicsSuspend(GfxDisplay display);
int gfxDynamicsResume(GfxDisplay display);
// Changes the dragged graphics.
enum GfxDynamicsOp : int {
    GFX_DYN_TURN = 0,        // turns them by `angle` radians and scales by `scale`
    GFX_DYN_MIRROR_Y = 1,    // mirrors them in y
    GFX_DYN_SET_TURN = 2,    // sets the turn to `angle` (scale 1)
    GFX_DYN_RESET_TURN = 3,  // back to no turn
};
int gfxDynamicsModify(GfxDisplay display, double angle, double scale, int op);
struct GfxDynamicsState {
    int active;  // 1 running, 0 none, 2 suspended
    int window, kind;
    double ax, ay;  // anchor (screen)
    double px, py;  // pointer (screen)
    GfxElement element;
    double matrix[4];  // the dragged graphics' turn (m11 m12 m21 m22)
};
int gfxGetDynamics(GfxDisplay display, GfxDynamicsState* out);

// The pointer moved in the window (pixels): dynamics and the drawn cursor
// follow.
int gfxCursorMotion(GfxDisplay display, int window, double sx, double sy);
// Cursor shape codes the program passes. `colour` a colour slot for the
// shapes the display draws itself (0: the temporary colour).
enum GfxCursorShape : int {
    GFX_CURSOR_NORMAL = 1,
    GFX_CURSOR_BUSY = 2,
    GFX_CURSOR_CROSSHAIR = 3,
    GFX_CURSOR_FULL_CROSSHAIR = -2,  // across the whole window
    GFX_CURSOR_PICK_BOX_4 = 4,       // pick boxes of 4, 10 and 20 pixels
    GFX_CURSOR_PICK_BOX_10 = 5,
    GFX_CURSOR_PICK_BOX_20 = 6,
    GFX_CURSOR_COLOUR_CROSSHAIR = 7,  // a crosshair in a named colour
    GFX_CURSOR_DRAG = 9,
    GFX_CURSOR_RESET = -10,  // back to normal
};
int gfxSetCursor(GfxDisplay display, int window, int shape, int colour);
int gfxGetCursor(GfxDisplay display, int window);
// Shows the cursor again after the picture under it changed.
int gfxCursorReset(GfxDisplay display, int window);

// ---------------------------------------------------------------------------
// Tessellation (plain functions, no display)

// Points of an arc from `start` to `end` (radians, counter-clockwise; an end
// not above the start gains a full turn) about (cx, cy), the first and last
// on the arc's ends, no chord further than `resolution` from the arc (0 or
// below: 64 chords per turn; at most 4096 points). Returns the point count
// (0 for a radius that is not positive and finite).
int gfxGenerateArcVectors(double radius, double start, double end, double cx, double cy, double resolution,
                          std::vector<GfxPoint>& out);
// The same for an ellipse of semi-axes a, b turned by `inclination`; the
// angles are the ellipse's parameter angles.
int gfxGenerateEllipseVectors(double a, double b, double inclination, double start, double end, double cx, double cy,
                              double resolution, std::vector<GfxPoint>& out);

// ---------------------------------------------------------------------------
// Stroke font: a built-in vector font for printable ASCII and the Latin-1
// characters (U+00A0 to U+00FF), the same on every machine. A character cell is `height` high and
// 0.8 * height * width_factor wide (advance), strokes lie within it.
// alignment 1-9 as a keypad, 1 bottom-left ... 9 top-right of the text's
// cell box (the box of the advance widths and the cell height); lines end at
// '\n' and follow each other 1.5 heights apart. `angle` turns the text about
// (x, y); `slant` (radians) leans the characters.
struct GfxTextStyle {
    double height = 1.0;
    double width_factor = 1.0;
    double angle = 0.0;
    double slant = 0.0;
    int alignment = 1;
};
// Appends the strokes (pairs of points) of the text; returns the number of
// strokes.
int gfxTextVectors(const char* text, double x, double y, const GfxTextStyle& style, std::vector<GfxPoint>& strokes);
// The number of points gfxTextVectors appends for the text (in any style).
size_t gfxTextPointCount(const char* text);
// The bounding box of exactly what gfxTextVectors draws (x0, y0, x1, y1).
// Returns 0 when the text draws nothing (then the box is the point (x, y)).
int gfxTextExtents(const char* text, double x, double y, const GfxTextStyle& style, double box[4]);
// A text's characters are read by gfxTextChar (lumsys): a well-formed UTF-8
// sequence is one character, any other byte its Latin-1 one; the font draws
// a character it lacks as '?'.
// 1 when the font has the character (a blank has no strokes but exists).
int gfxFontHasChar(unsigned char c);
