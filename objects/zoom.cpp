// Zoom and scroll, named images of the view, the grid of each viewport and
// the environment switches of the drawing.
//
// The grid record (RecordType::VIEWPORT_GRID) of a viewport is shared with the grid dialog,
// the grid drawing and the snap; what is drawn is XOR markers, so a change
// draws the old grid once to take it off and the new one once to show it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "idents/idents.h"
#include "objects/objcommon.h"
#include "objects/objects.h"
#include "objects/viewports.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "ui/display.h"
#include "ui/envgrid.h"

using cmd::ctx;

namespace {

// The name used when a command gives none or an empty one, so an image can be set, shown and
// deleted without naming it.
constexpr const char* kDefaultImage = "Default";
// In radians, as the grid record keeps its angles; selgrid uses it for both axes of the isometric
// grid.
constexpr double kIsometricAngle = 0.5235987755982988;  // 30 degrees
// The bits of the four grid kinds together. A grid has one kind at a time, so set_kind clears this
// whole mask before it sets the new one.
constexpr uint8_t kGridKinds = kGridRectangular | kGridIsometric | kGridPolar | kGridTwoAngle;

// Bits of part_status, which setenv_cmd changes one at a time. Bits 0x10 and 0x20 are kept the
// other way round from the switches that set them.
constexpr unsigned kStatusBorders = 0x01;
constexpr unsigned kStatusCursor = 0x08;
constexpr unsigned kStatusBit4 = 0x10;
constexpr unsigned kStatusBit5 = 0x20;
constexpr unsigned kStatusBit6 = 0x40;
// Classes are given as 0 to 4 in the command and handed on as 1 to 5.
constexpr int kSizeClasses = 5;
// Two lines of the grid listing, written here: their catalogue entries
// (app_msg 203 and 204) are the database check's.
constexpr const char* kTwoAngleTitle = "Two-angle grid\n";
constexpr const char* kIsometricSpacing = "Spacing %g\n";

bool given(const ValueNode* values, int option) { return find_option(option, values) != nullptr; }

// Two points picked on the sheet, or false.
bool two_points(int flags, Point2* a, Point2* b) {
    // Viewport 0 is the sheet, so both points come back in sheet units.
    const Picks r = identify_locations(0, 2, flags, 0, nullptr, nullptr);
    // An aborted pick or a single point counts as failure. The two results are then left unset,
    // and callers must not read them.
    const bool ok = r && r->count == 2;
    if (ok) {
        *a = r->points[0];
        *b = r->points[1];
    }
    return ok;
}

// ---------------------------------------------------------------- zoom and scroll

// Zoom Drawing
void zoomdraw(ValueNode*, char) { zoom_drawing(); }
// Zoom Extents
void zoomext(ValueNode*, char) { zoom_extents(); }

// Zoom Window : two corners
void zoomwin(ValueNode*, char) {
    Point2 a, b;
    // The corners are passed in the order they were picked. Without two points the view stays as
    // it is.
    if (two_points(LOCS_BOX, &a, &b)) zoom_to_box(a.x, a.y, b.x, b.y);
}

// Scroll Drawing : from and to
void scrldraw(ValueNode*, char) {
    Point2 a, b;
    // The scroll is the vector from the first point to the second: from (10, 5) to (40, 5) passes
    // 30 and 0.
    if (two_points(LOCS_PLAIN, &a, &b)) scroll_drawing(b.x - a.x, b.y - a.y);
}

// ---------------------------------------------------------------- named images

// The image name of the command: Name, else "Default"; null when it is
// too long for the record (the refusal printed).
static_assert(opt::zoomimag::name == opt::setimag::name && opt::delimag::name == opt::setimag::name);
const char* image_name(const ValueNode* values) {
    // Reads the option by setimag's number for all three image commands, which works only while
    // the numbers are equal; the static_assert above keeps that true.
    const char* name = option_text(find_option(opt::setimag::name, values), 0);
    if (!name || !*name) name = kDefaultImage;
    // The length is checked here once, so setimag can copy the name into the record's field
    // without testing it again.
    return objects::name_fits(name, sizeof(Image::name), "image name") ? name : nullptr;
}

// Set Image [Name name]
void setimag(ValueNode* values, char) {
    const char* name = image_name(values);
    GfxDisplay d = drawing_display();
    // Without a display there is no window to store, so the command ends before it builds a
    // record.
    if (!name || !d) return;
    Image rec;
    // Clears the unused bytes of the name and any padding too, as the record is stored as a whole.
    std::memset(&rec, 0, sizeof rec);
    // The image is nothing more than the corners of the current window; if they cannot be read,
    // nothing is stored and an older image of that name stays.
    if (!gfxCurrentWindow(d, 0, &rec.x0, &rec.y0, &rec.x1, &rec.y1)) return;
    Image old;
    // The result is the record's number, or 0 when no image has the name. A found image is
    // overwritten under the same number, so a name is not stored twice.
    if (int n = objects::find_named_param(kDrawingParamsImage, name, true, &old)) {
        // Keeps the name as it was first stored, not as it was typed this time.
        std::memcpy(rec.name, old.name, sizeof rec.name);
        objects::write_param(kDrawingParamsImage, n, rec);
        print_message("app_msg", msg::app::image_replaced, name);
        return;
    }
    objects::copy_name(rec.name, sizeof rec.name, name);
    objects::add_param(kDrawingParamsImage, rec);
    print_message("app_msg", msg::app::image_stored, name);
}

// List Image
void listimag(ValueNode*, char) {
    std::vector<std::string> names;
    // Records are numbered from 1, and the first number without data ends the list.
    for (int n = 1;; ++n) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS,
                                                  kDrawingParamsImage, n, &length);
        if (!data) break;
        Image rec;
        // A negative length is taken as 0, since as a size_t it would become a huge number. A
        // record that cannot be read is skipped, and the ones after it are still listed.
        if (!recordRead(data, static_cast<size_t>(length < 0 ? 0 : length), &rec)) continue;
        // Puts an end into the last byte of the name, so that making the string cannot run past
        // the field.
        rec.name[sizeof rec.name - 1] = 0;
        names.emplace_back(rec.name);
    }
    if (names.empty()) {
        print_message("app_msg", msg::app::no_images_stored);
        // Ends the command here, so the heading is not printed over an empty list.
        abort_command(ABORT_NORMAL);
    }
    print_message("app_msg", msg::app::images_heading);
    for (const std::string& n : names) console_print((" " + n + "\n").c_str());
}

// Zoom Image [Name name]
void zoomimag(ValueNode* values, char) {
    const char* name = image_name(values);
    if (!name) return;
    Image rec;
    if (!objects::find_named_param(kDrawingParamsImage, name, true, &rec)) {
        print_message("app_msg", msg::app::no_image_named, name);
        return;
    }
    // The box is the window that setimag stored, so the view returns to that part of the sheet.
    zoom_to_box(rec.x0, rec.y0, rec.x1, rec.y1);
}

// Delete Image [Name name]
void delimag(ValueNode* values, char) {
    const char* name = image_name(values);
    if (!name) return;
    // Only the record's number is needed for deleting, so no place is given for its contents.
    const int n = objects::find_named_param<Image>(kDrawingParamsImage, name, true, nullptr);
    if (!n) {
        print_message("app_msg", msg::app::no_image_named, name);
        return;
    }
    dbDeleteSrec(ctx(), kDrawingEntity, RecordType::DRAWING_PARAMETERS, kDrawingParamsImage, n);
    print_message("app_msg", msg::app::image_deleted, name);
}

// ---------------------------------------------------------------- grids

// Replaces the grid record of viewport v; with `redraw` the old grid is
// taken off the screen first and the new one drawn.
void store_grid(int v, const ViewportGrid& g, bool redraw) {
    const int e = v + kFirstViewportEntity;
    // Must come before the record is replaced: the grid is taken off by drawing the same markers
    // again, and they are worked out from the stored record. Afterwards the new grid would be
    // drawn and the old one would stay on the screen.
    if (redraw) draw_viewport_grid(v, -1);
    // Deletes until no grid record is left, so that the one added below is the viewport's only
    // one.
    while (dbDeleteSrec(ctx(), e, RecordType::VIEWPORT_GRID, 0, 1)) {
    }
    dbAddSrec(ctx(), e, RecordType::VIEWPORT_GRID, 0, static_cast<int>(sizeof g), &g);
    if (redraw) draw_viewport_grid(v, -1);
}

// Set Grid : origin
void setgrid(ValueNode*, char) {
    const int v = active_viewport;
    ViewportGrid g;
    // A viewport without a grid record has no grid whose origin could be moved; selgrid has to
    // make one first.
    if (!grid_record_read(v, &g)) {
        print_message("app_msg", msg::app::viewport_has_no_grid);
        abort_command(ABORT_NORMAL);
    }
    // Picked in the active viewport and not on the sheet, because the grid's origin is kept in
    // that viewport's coordinates.
    const Picks r = identify_locations(kActiveViewport, 1, LOCS_PLAIN, msg::kelda::pick_new_grid_origin, nullptr,
                                       nullptr);
    // An aborted pick leaves the stored grid and the screen as they are.
    if (r && r->count == 1) {
        g.origin_x = r->points[0].x;
        g.origin_y = r->points[0].y;
        store_grid(v, g, true);
    }
}

// Has no fallback for a missing option. Callers ask given() first, so that an option left out
// keeps the value already in the grid.
double real_of(const ValueNode* values, int option) { return option_real(find_option(option, values), 0); }
// kDegree is the number of degrees in a radian, so 30 becomes about 0.5236. list_grid multiplies
// by it to get degrees back.
double radians(double degrees) { return degrees / cmd::kDegree; }

// Sets the spacings from a "both" option, else from the x and y options.
void spacings(const ValueNode* values, int both, int x, int y, ViewportGrid* g) {
    // The common spacing wins: if it is given, separate x and y spacings beside it are not looked
    // at.
    if (given(values, both)) {
        g->dx = g->dy = real_of(values, both);
        return;
    }
    // Each spacing is set on its own, so giving only x leaves y at the value the grid had.
    if (given(values, x)) g->dx = real_of(values, x);
    if (given(values, y)) g->dy = real_of(values, y);
}

void set_kind(ViewportGrid* g, uint8_t kind) {
    // Drops the old kind, keeps the other flags, and turns display and snap on. Choosing a kind
    // therefore shows the grid at once unless Display 0 comes with it.
    g->flags = static_cast<uint8_t>((g->flags & ~kGridKinds) | kind | kGridDisplayed | kGridSnap);
}

// Select Grid [Snap 0|1] [Display 0|1] [Rectangular [Spacing d] [XSpacing d] [YSpacing d] | Isometric [Spacing d]
//     | Polar [Angle a] [Radius r] | TwoAngle [Spacing d] [XSpacing d] [YSpacing d] [Angle1 a] [Angle2 a]]
void selgrid(ValueNode* values, char) {
    const int v = active_viewport;
    ViewportGrid g;
    // A viewport without a grid starts from zeros: no kind, no spacing, nothing displayed.
    if (!grid_record_read(v, &g)) std::memset(&g, 0, sizeof g);
    // Tells store_grid whether the picture changes. It stays true when a kind or Display is given
    // and becomes false for Snap alone, which is stored without a redraw.
    bool changed = true;
    if (given(values, opt::selgrid::rectangular)) {
        set_kind(&g, kGridRectangular);
        spacings(values, opt::selgrid::rectangular_spacing, opt::selgrid::rectangular_xspacing,
                 opt::selgrid::rectangular_yspacing, &g);
    } else if (given(values, opt::selgrid::isometric)) {
        set_kind(&g, kGridIsometric);
        if (given(values, opt::selgrid::isometric_spacing))
            g.dx = g.dy = real_of(values, opt::selgrid::isometric_spacing);
        // Both axes get the fixed angle, so the isometric grid takes no angles from the user, only
        // a spacing.
        g.angle1 = g.angle2 = kIsometricAngle;
    } else if (given(values, opt::selgrid::twoangle)) {
        set_kind(&g, kGridTwoAngle);
        spacings(values, opt::selgrid::twoangle_spacing, opt::selgrid::twoangle_xspacing,
                 opt::selgrid::twoangle_yspacing, &g);
        if (given(values, opt::selgrid::twoangle_angle1))
            g.angle1 = radians(real_of(values, opt::selgrid::twoangle_angle1));
        if (given(values, opt::selgrid::twoangle_angle2))
            g.angle2 = radians(real_of(values, opt::selgrid::twoangle_angle2));
    } else if (given(values, opt::selgrid::polar)) {
        set_kind(&g, kGridPolar);
        // A polar grid uses the two spacing fields in its own way: dx holds the angle step in
        // radians and dy the radius step. Code that reads them has to look at the kind first.
        if (given(values, opt::selgrid::polar_angle)) g.dx = radians(real_of(values, opt::selgrid::polar_angle));
        if (given(values, opt::selgrid::polar_radius)) g.dy = real_of(values, opt::selgrid::polar_radius);
    } else {
        changed = false;
    }
    // Snap and Display come after the kind because set_kind turns both on. For Rectangular with
    // Snap 0, the flag is set above and cleared again here.
    if (const ValueNode* n = find_option(opt::selgrid::snap, values))
        g.flags = static_cast<uint8_t>(option_int(n, 0) ? g.flags | kGridSnap : g.flags & ~kGridSnap);
    if (const ValueNode* n = find_option(opt::selgrid::display, values)) {
        g.flags = static_cast<uint8_t>(option_int(n, 0) ? g.flags | kGridDisplayed : g.flags & ~kGridDisplayed);
        changed = true;
    }
    const ViewportData* vp = dbViewport(ctx(), v);
    // Also makes sure that the viewport exists before a grid record is written to its entity.
    if (!vp) abort_command(ABORT_NORMAL);
    // The test comes before store_grid, so a refused grid leaves the old one both stored and on
    // the screen.
    if (g.dx > vp->width || g.dy > vp->height) {
        print_message("app_msg", msg::app::grid_too_large);
        abort_command(ABORT_NORMAL);
    }
    store_grid(v, g, changed);
    abort_command(ABORT_NORMAL);
}

void list_grid(int v, const ViewportData& vp) {
    // One zeroed byte more than the field, so a name that fills it is still ended.
    char name[sizeof vp.name + 1] = {};
    std::memcpy(name, vp.name, sizeof vp.name);
    print_message("app_msg", msg::app::viewport_heading, name);
    ViewportGrid g;
    if (!grid_record_read(v, &g)) {
        print_message("app_msg", msg::app::grid_none);
        return;
    }
    // The kinds exclude each other, so the first match decides. A record without a kind prints no
    // spacing but still its origin and switches.
    if (g.flags & kGridRectangular) {
        print_message("app_msg", msg::app::grid_rectangular);
        print_message("app_msg", msg::app::grid_spacing, g.dx, g.dy);
    } else if (g.flags & kGridTwoAngle) {
        console_print(kTwoAngleTitle);
        print_message("app_msg", msg::app::grid_spacing_and_angles, g.dx, g.dy, g.angle1 * cmd::kDegree,
                      g.angle2 * cmd::kDegree);
    } else if (g.flags & kGridIsometric) {
        print_message("app_msg", msg::app::grid_isometric);
        char line[64];
        // The Spacing option of an isometric grid sets dx and dy alike, so one number is enough.
        std::snprintf(line, sizeof line, kIsometricSpacing, g.dx);
        console_print(line);
    } else if (g.flags & kGridPolar) {
        print_message("app_msg", msg::app::grid_polar);
        // Only the first value is an angle and is turned into degrees; the second is the radius
        // step and is printed as it is stored.
        print_message("app_msg", msg::app::grid_polar_spacing, g.dx * cmd::kDegree, g.dy);
    }
    print_message("app_msg", msg::app::grid_origin, g.origin_x, g.origin_y);
    print_message("app_msg", (g.flags & kGridDisplayed) ? 64 : 65);
    print_message("app_msg", (g.flags & kGridSnap) ? 66 : 67);
}

// List Grid [Sheet | Name name | All]
void listgrid(ValueNode* values, char) {
    int only = -1;  // -1: every viewport
    if (!given(values, opt::listgrid::all)) {
        if (const ValueNode* n = find_option(opt::listgrid::name, values)) {
            const char* name = option_text(n, 0);
            only = find_view_by_name(name);
            // Has to end the command, because a negative `only` means every viewport in the loop
            // below.
            if (only < 0) {
                print_message("app_msg", msg::app::no_such_viewport, name ? name : "");
                abort_command(ABORT_NORMAL);
            }
        } else {
            // Without options the grid of the current viewport is listed.
            only = given(values, opt::listgrid::sheet) ? 0 : active_viewport;
        }
    }
    console_print("\n");
    for (int v = 0; v < kViewportCount; ++v) {
        if (only >= 0 && v != only) continue;
        if (const ViewportData* vp = dbViewport(ctx(), v)) list_grid(v, *vp);
    }
}

// ---------------------------------------------------------------- environment

void set_status_bit(unsigned bit, bool on) { part_status = on ? part_status | bit : part_status & ~bit; }

// Set Environment [None] [Size n] [Borders 0|1] [Cursor 0|1] [Switch4 0|1] [Switch5 0|1] [Switch6 0|1] [Autosave n]
void setenv_cmd(ValueNode* values, char) {
    // None ends the command before the other options are looked at, so they have no effect beside
    // it.
    if (given(values, opt::setenv::none)) abort_command(ABORT_NORMAL);
    if (const ValueNode* n = find_option(opt::setenv::size, values)) {
        const int c = option_int(n, 0);
        // A class outside 0 to 4 is reported and left out, but the command carries on with its
        // other options. A valid one is raised by one, so 0 becomes class 1.
        if (c < 0 || c >= kSizeClasses) print_message("app_msg", msg::app::size_class_out_of_range);
        else set_size_class(c + 1);
    }
    if (const ValueNode* n = find_option(opt::setenv::borders, values)) {
        const bool on = option_int(n, 0) != 0;
        // The bit keeps the choice for later drawing, while draw_borders brings the screen in line
        // with it now.
        set_status_bit(kStatusBorders, on);
        draw_borders(on ? 1 : 0);
    }
    if (const ValueNode* n = find_option(opt::setenv::cursor, values))
        set_status_bit(kStatusCursor, option_int(n, 0) != 0);
    if (const ValueNode* n = find_option(opt::setenv::switch5, values))
        set_status_bit(kStatusBit5, option_int(n, 0) == 0);
    if (const ValueNode* n = find_option(opt::setenv::switch4, values))
        set_status_bit(kStatusBit4, option_int(n, 0) == 0);
    if (const ValueNode* n = find_option(opt::setenv::switch6, values))
        set_status_bit(kStatusBit6, option_int(n, 0) != 0);
    if (const ValueNode* n = find_option(opt::setenv::autosave, values)) set_autosave_interval(option_int(n, 0));
}

}  // namespace

void objects_register_zoom() {
    // The names on the left are what the command processor looks up. The handlers themselves
    // cannot be seen from outside this file.
    register_command_handler("zoomdraw", zoomdraw);
    register_command_handler("zoomext", zoomext);
    register_command_handler("zoomwin", zoomwin);
    register_command_handler("scrldraw", scrldraw);
    register_command_handler("setimag", setimag);
    register_command_handler("listimag", listimag);
    register_command_handler("zoomimag", zoomimag);
    register_command_handler("delimag", delimag);
    register_command_handler("setgrid", setgrid);
    register_command_handler("selgrid", selgrid);
    register_command_handler("listgrid", listgrid);
    register_command_handler("setenv", setenv_cmd);
}
