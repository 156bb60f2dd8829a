// The drawing context and the display routines: the display of a drawing,
// the defaults of a new drawing, zoom, scroll and redraw helpers, masks,
// element attributes, the viewport grids and the mouse handling of the
// canvas windows.
#pragma once

#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "ui/ui_core.h"

#include "cmdproc/context.h"

// The name of the open drawing, whole; empty while unnamed.
extern char drawing_name[kPathBufferSize];

// Allocates the drawing context zeroed (once) and copies the data folder in.
DrawingContext* drawing_context_create(const char* data_folder);
bool have_display();

void create_display();
// A fresh drawing: its display colours, sheet view and grid; false when the
// sheet view cannot be made.
bool init_new_drawing();
void zoom_drawing();
void zoom_extents();
void zoom_to_box(double x0, double y0, double x1, double y1);
void scroll_drawing(double dx, double dy);
void redraw_all();
// What a redraw of every window would change, painted over the picture (the
// redraw after each command).
void redraw_changes();
// While held (long work with a progress report) the canvas is not painted;
// a paint asked for meanwhile follows the release, once.
void hold_canvas_picture(int hold);
void draw_borders(int flag);
void set_frames(int flag);
void clear_drawing_window();
// The sheet of an imported picture: viewport 0 made the active viewport and
// sized to width by height in units code 0 (stacked for undo), the drawing
// regenerated and shown whole, the layer tool refreshed.
void size_import_sheet(double width, double height);
void reset_layer_mask();
void reset_depth_mask();
void set_entity_attributes(int entity);
void draw_grids(int window);
void draw_viewport_grid(int viewport, int window);
void set_drag_mode(int mode, int window);
int drag_mode();

// View operations of the side menu and the keys, on display window 0.
void view_redraw(int window);
void view_zoom_in(int percent);
void view_zoom_out(int percent);
void view_zoom_previous();
void view_zoom_next();
void view_scroll_pixels(int dx, int dy);
void canvas_cursor(int shape, int colour);
// Removes every temporary graphics group (after each command).
void clear_temporary_graphics();

// A display colour (0x00BBGGRR) of the drawing.
unsigned display_colour(int index);
// Calls into the identification folder and the drawing-file commands,
// installed by them (null: none).
struct ViewportData;
extern bool (*identification_running_hook)();                // an identification runs
extern void (*entity_filter_popup_hook)(int x, int y);       // the filter popup, single mode
extern void (*idents_popup_hook)(int window, int x, int y);  // the identification popup menu
extern void (*idents_drag_hook)(int window, int x, int y);   // button-1 motion of an identification
extern void (*dynamics_update_hook)(int x, int y);           // pointer motion in window 0
// Names the sheet "SHEET" and creates viewport 0 with scale 1; 0 on failure.
extern int (*create_sheet_view_hook)(const ViewportData* record);
// The sheet as viewport 0: named "SHEET", made with scale 1 and shown on the
// display. 1 on success, 0 when the database refuses it.
int new_sheet_viewport(const ViewportData* record);
// Gives the display the view of the sheet record (view 0, scale 1).
void define_sheet_view(const ViewportData& v);
// Gives the display the view of viewport v as the database holds it (its
// scale times the unit ratio to the sheet), or drops the view when the
// viewport does not exist.
void define_viewport_view(int v);
// The same for every viewport 0-31 (after a load or an undo).
void define_viewport_views();
// The part-status word of the drawing (bit 0 frames, 1 symbols, 7 dots).
extern unsigned part_status;
// Button-2 release: the gesture from the press point to the release point.
void gesture_release(int window, int px, int py, int rx, int ry);
// The mouse callback of every canvas window.
void drawing_window_mouse(GfxWidget canvas, const GfxMouseEvent* event, void* data);
// The named-views popup of the side menu.
void named_views_popup();
// True when the undo list reports unsaved changes.
bool drawing_has_unsaved_changes();
// Values shown by the status bar.
struct StatusValues {
    int layer, depth;
    bool has_grid;
    double grid_dx;
    bool grid_snap;
    int weight, hard_font;
    double text_height;
    double sheet_w, sheet_h;
    int units;
};
void status_values(StatusValues* out);
// Draws the drawing for printing into a QPainter of the given size.
void plot_redraw(QPainter* painter, int width, int height, void* data);
// Turns the plot tool's page to the sheet's orientation (before printing),
// until the user has set the page up: from then on the page is as set.
void plot_page_follows_sheet();
// The page was set up by the user (Setup Page accepted).
void plot_page_set_up();
// Called by the display after a window was redrawn: grids and cursor.
void display_redrawn(int window);
