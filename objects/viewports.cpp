// Viewports and the sheet: selecting, listing, defining, changing and
// deleting viewports, and defining or resizing the sheet.
//
// Viewport v is the database entity v + 2 with its definition
// (RecordType::VIEWPORT_DATA) and scale (RecordType::VIEWPORT_SCALE); the display keeps a view per viewport, renewed from
// the database after every change made here (define_viewport_view).
#include "objects/viewports.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "idents/idents.h"
#include "objects/objcommon.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"
#include "ui/main_window.h"

using cmd::ctx;

namespace {

// End codes.
enum : int { END_NOT_CREATED = 20 };

// Given to dbNewViewport in place of a viewport number; defview then works out the number it got
// from the entity that comes back.
constexpr int kNextFreeViewport = -1;
constexpr int kUnitCount = 7;

// Indexed by the units number kept in a viewport record, so the order is part of the stored data:
// 0 is millimetres, 4 is inches. Check a number with valid_units, or as list_viewport does, before
// using it as an index.
const char* const kUnitNames[kUnitCount] = {"millimetres", "centimetres", "metres", "kilometres",
                                            "inches",      "feet",        "miles"};

// Standard sheet sizes, landscape, by option index.
struct SheetTable {
    // The option that selects this table. The value given with it is the index into widths and
    // heights.
    int option;
    int units;
    // How many entries of the arrays are real sizes. The inch table has 4, and the zero in its
    // fifth place is filler that the index check in defsheet must keep out.
    int count;
    double widths[5];
    double heights[5];
};
const SheetTable kSheetTables[] = {
    {opt::defsheet::iso, 0, 5, {1189, 841, 594, 420, 297}, {841, 594, 420, 297, 210}},
    {opt::defsheet::inch, 4, 4, {39.5, 27.75, 19.75, 13.87, 0}, {27.75, 19.75, 13.87, 9.87, 0}},
    {opt::defsheet::ansi, 4, 5, {11, 17, 22, 34, 44}, {8.5, 11, 17, 22, 34}},
};

bool given(const ValueNode* values, int option) { return find_option(option, values) != nullptr; }
// The fallback stands only for an option that was not given. A given option is read with
// option_int, so callers must still check the range of what they get.
int int_of(const ValueNode* values, int option, int fallback) {
    const ValueNode* n = find_option(option, values);
    return n ? option_int(n, 0) : fallback;
}
double real_of(const ValueNode* values, int option, double fallback) {
    const ValueNode* n = find_option(option, values);
    return n ? option_real(n, 0) : fallback;
}
// The isfinite test is needed beside the comparison: an infinite value is greater than zero and
// would otherwise pass as a scale or a sheet size.
bool positive(double v) { return std::isfinite(v) && v > 0.0; }
bool valid_units(int u) { return u >= 0 && u < kUnitCount; }

// The sheet is viewport 0. The result can be null, and callers check it before reading the size or
// the units.
const ViewportData* sheet() { return dbViewport(ctx(), 0); }

// Sheet lengths into lengths of a viewport in units u.
double unit_ratio(int units) {
    // The sheet's unit divided by the viewport's unit, as lengths: a sheet in centimetres and a
    // viewport in millimetres give 10. Without a sheet the ratio is 1, so lengths pass through
    // unchanged.
    const ViewportData* s = sheet();
    return s ? dbUnits(s->units) / dbUnits(units) : 1.0;
}

// The viewport named `name`; no_viewport_named and the end code 10 when none is.
int view_by_name(const char* name) {
    const int v = find_view_by_name(name);
    if (v < 0) {
        print_message("app_msg", msg::app::no_viewport_named, name ? name : "");
        // The callers use the result without testing it, which holds only because abort_command
        // does not come back here.
        abort_command(ABORT_BAD_DEFINITION);
    }
    return v;
}

// One picked viewport (identify_views), or the command ends with code 0.
int pick_view(int flags, int prompt) {
    const Picks r = identify_views(1, flags, prompt);
    // Anything other than exactly one picked viewport becomes -1, so an aborted pick and an empty
    // one end the command in the same way. The database is asked as well, because the caller goes
    // on to use the record.
    const int v = r && r->count == 1 ? r->ids[0] : -1;
    if (v < 0 || !dbViewport(ctx(), v)) abort_command(ABORT_NORMAL);
    return v;
}

// Locations picked on the sheet; null when the pick was aborted.
std::vector<Point2> pick_points(int maximum, int flags, int prompt, char* end, bool* aborted) {
    const Picks r = identify_locations(0, maximum, flags, prompt, nullptr, nullptr);
    *aborted = !r;
    return take_points(r, end);
}

// Clips a window to the sheet and says so (window_clipped_to_sheet); a window
// that misses the sheet ends the command (window_outside_sheet).
void clip_or_end(double* x, double* y, double* w, double* h) {
    // The four values are both input and result, in sheet units. When this returns, they describe
    // a window that lies within the sheet.
    const ViewportData* s = sheet();
    if (!s) abort_command(ABORT_NORMAL);
    switch (clip_to_sheet(x, y, w, h, s->width, s->height)) {
    // There is no break here because abort_command does not return. If it did, control would run
    // on into the clipped case and print a second message.
    case SheetClip::misses: print_message("app_msg", msg::app::window_outside_sheet); abort_command(ABORT_NORMAL);
    case SheetClip::clipped: print_message("app_msg", msg::app::window_clipped_to_sheet); break;
    case SheetClip::inside: break;
    }
}

void show_view_change(int v) {
    // The display's view has to be renewed before the redraw, since the redraw works from the
    // views and not from the viewport records.
    define_viewport_view(v);
    redraw_all();
}

// ---------------------------------------------------------------- selview, listview

// Select Viewport [Sheet | Name name | Pick] [: viewport]
void selview(ValueNode* values, char) {
    // Each branch below only finds a viewport number. They meet at the one dbViewport check, which
    // also catches a number that has no viewport behind it.
    int v = -1;
    if (given(values, opt::selview::sheet)) {
        v = 0;
    } else if (const ValueNode* n = find_option(opt::selview::name, values)) {
        v = view_by_name(option_text(n, 0));
    } else if (given(values, opt::selview::pick)) {
        int e = 0;
        if (objects::pick_one_entity(ENTS_EVERY_VIEWPORT, msg::kelda::pick_one_entity, &e) != objects::Pick::picked)
            abort_command(ABORT_NORMAL);
        // The user points at an entity and not at a viewport; the viewport that entity belongs to
        // is the one selected.
        v = dbEntityViewport(ctx(), e);
    } else {
        v = pick_view(VIEWS_PLAIN, msg::kelda::pick_viewport);
    }
    ViewportData* vp = dbViewport(ctx(), v);
    if (!vp) abort_command(ABORT_NORMAL);
    // A hidden viewport is shown before it becomes current. The flag is written straight into the
    // record, and show_view_change must follow it because the view is made from that record.
    if (!vp->shown) {
        vp->shown = 1;
        show_view_change(v);
    }
    // This is the viewport that listview and the grid commands fall back on when they are given no
    // name.
    active_viewport = v;
    print_message("app_msg", msg::app::viewport_is_current, vp->name);
    abort_command(ABORT_NORMAL);
}

// List Viewport [Sheet | Name name | All]
void listview(ValueNode* values, char) {
    int only = -1;  // -1: every viewport
    if (!given(values, opt::listview::all)) {
        if (const ValueNode* n = find_option(opt::listview::name, values)) {
            // Looks the name up directly instead of through view_by_name, because an unknown name
            // here gets another message and a normal end, not the bad definition code.
            only = find_view_by_name(option_text(n, 0));
            // The command must end here: a negative number left in `only` would be taken below as
            // the request to list every viewport.
            if (only < 0) {
                const char* name = option_text(n, 0);
                print_message("app_msg", msg::app::no_such_viewport, name ? name : "");
                abort_command(ABORT_NORMAL);
            }
        } else {
            // With no option at all, the current viewport is the one listed.
            only = given(values, opt::listview::sheet) ? 0 : active_viewport;
        }
    }
    for (int v = 0; v < kViewportCount; ++v) {
        if (only >= 0 && v != only) continue;
        const ViewportData* vp = dbViewport(ctx(), v);
        // Viewport numbers can have gaps, for example after a deletion, so an empty place is
        // passed over and does not end the loop.
        if (!vp) continue;
        console_print("\n");
        list_viewport(*vp, dbViewportScale(ctx(), v));
    }
}

// ---------------------------------------------------------------- defview

// Define Viewport Name name [Scale s] [Units n] [Current] : window corners, model origin
void defview(ValueNode* values, char end) {
    // The window corners are read from what follows the colon, so a command that ended in another
    // way has no points to offer.
    if (end != ':') abort_command(ABORT_BAD_DEFINITION);
    const ViewportData* s = sheet();
    if (!s) abort_command(ABORT_NORMAL);
    const double scale = real_of(values, opt::defview::scale, 1.0);
    // Scale defaults to 1 and the units to those of the sheet. With both defaults, one unit on the
    // sheet is one unit in the model.
    const int units = int_of(values, opt::defview::units, s->units);
    if (!positive(scale) || !valid_units(units)) {
        print_message("app_msg", msg::app::scale_or_units_out_of_range);
        abort_command(ABORT_BAD_DEFINITION);
    }
    // Multiplied by the scale, this turns sheet lengths into model lengths. With a sheet in
    // millimetres, a viewport in metres and scale 50, a window 100 wide on the sheet is 100 *
    // 0.001 * 50 = 5 metres wide in the model.
    const double r = unit_ratio(units);
    const ValueNode* name_node = find_option(opt::defview::name, values);
    const char* name = option_text(name_node, 0);
    if (!name) abort_command(ABORT_BAD_DEFINITION);
    ViewportData rec;
    // Clears the whole record, padding included, before it is stored as bytes. It also sets the
    // model origin to 0, 0, which stays if no origin is picked below.
    std::memset(&rec, 0, sizeof rec);
    if (!objects::name_fits(name, sizeof rec.name, "viewport name")) abort_command(ABORT_BAD_DEFINITION);
    objects::copy_name(rec.name, sizeof rec.name, name);
    // Viewports are found by name in the other commands, so a name already in use is refused
    // before anything is picked or created.
    if (find_view_by_name(name) >= 0) {
        print_message("app_msg", msg::app::viewport_name_taken, name);
        abort_command(ABORT_BAD_DEFINITION);
    }

    char ended = 0;
    bool aborted = false;
    std::vector<Point2> corners = pick_points(2, LOCS_BOX | LOCS_KEEP_MARKERS, msg::kelda::pick_window_or_whole_sheet,
                                              &ended, &aborted);
    if (aborted) abort_command(ABORT_NORMAL);
    double x = 0, y = 0, w = 0, h = 0;
    // A colon with no points before it stands for the whole sheet; x and y stay 0, the sheet's
    // lower-left corner.
    if (corners.empty() && ended == ':') {
        w = s->width;
        h = s->height;
    } else if (corners.size() == 2) {
        // The corners may be picked in either order. Corners at x 80 and x 30 give a left edge of
        // 30 and a width of 50.
        x = std::min(corners[0].x, corners[1].x);
        y = std::min(corners[0].y, corners[1].y);
        w = std::fabs(corners[0].x - corners[1].x);
        h = std::fabs(corners[0].y - corners[1].y);
    } else {
        // One corner, or none without the colon, is not a window. The number of points and the end
        // character are passed on to decide how the command ends.
        give_up(came_short(PickEnd{static_cast<int>(corners.size()), ended, false}));
    }
    // Clipping comes before the origin is picked because it can move the lower-left corner, and
    // the origin is measured from that corner.
    clip_or_end(&x, &y, &w, &h);
    // Two corners on one vertical or horizontal line give a window without area. clip_to_sheet can
    // report such a window as inside, so the test is made here.
    if (!(w > 0.0) || !(h > 0.0)) abort_command(ABORT_NORMAL);

    // The origin is optional. If no point comes back, aborted or not, the viewport is still made,
    // with its origin in the lower-left corner of the window.
    std::vector<Point2> origin = pick_points(1, LOCS_IGNORED, msg::kelda::pick_model_origin, nullptr, &aborted);
    if (origin.size() == 1) {
        // The picked point is in sheet units. It is stored as the distance from the window's
        // corner in model units, so a point on the corner itself gives 0.
        rec.origin_x = (origin[0].x - x) * r * scale;
        rec.origin_y = (origin[0].y - y) * r * scale;
    }
    rec.width = w * r * scale;
    rec.height = h * r * scale;
    rec.units = static_cast<int16_t>(units);
    rec.shown = 1;
    // The position stays in sheet units, unlike width, height and origin, which are in model
    // units.
    rec.sheet_x = x;
    rec.sheet_y = y;
    const int e = dbNewViewport(ctx(), &rec, scale, kNextFreeViewport);
    // An entity number of 0 means that no viewport was made. It has to be caught here, since the
    // lines below subtract from it to get the viewport number.
    if (!e) abort_command(END_NOT_CREATED);
    dbStackUndo(ctx(), e, kUndoCreated);
    define_viewport_view(e - kFirstViewportEntity);
    draw_borders((part_status & kPartStatusFrames) ? 1 : 0);
    // Without Current the new viewport is only shown, and the one that was current before stays
    // so.
    if (given(values, opt::defview::current)) active_viewport = e - kFirstViewportEntity;
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------- chgview

// A viewport under change: its record, scale and unit ratio.
struct ViewChange {
    // Changes are gathered in this copy and reach the database only in store_view. A command that
    // ends early, through a bad value or a window off the sheet, therefore leaves the stored
    // viewport as it was.
    int v = 0;
    ViewportData rec{};
    double scale = 1.0;
    bool changed = false;
    // Set by a change of scale or units, which entities of the viewport may depend on for their
    // display. Moving the window or its origin sets only `changed`.
    bool regenerate = false;
    // Worked out anew at each call from rec.units, so its value changes as soon as change_units
    // has stored the new units.
    double ratio() const { return unit_ratio(rec.units); }
};

void change_scale(ViewChange& c, double s) {
    if (!positive(s)) {
        print_message("app_msg", msg::app::scale_not_positive);
        abort_command(ABORT_NORMAL);
    }
    // The window keeps its size on the sheet, so the model size it covers follows the scale: 5
    // metres at scale 50 become 5 / 50 * 100 = 10 metres at scale 100. The old scale is needed
    // here and is replaced only afterwards.
    c.rec.width = c.rec.width / c.scale * s;
    c.rec.height = c.rec.height / c.scale * s;
    c.scale = s;
    c.changed = c.regenerate = true;
}

void change_units(ViewChange& c, int u) {
    if (!valid_units(u)) abort_command(ABORT_NORMAL);
    // The sheet's unit cancels out, leaving the old viewport unit over the new one: metres to
    // millimetres gives 1000. It must be taken before rec.units changes, or c.ratio() would
    // already use the new units and k would be 1.
    const double k = unit_ratio(u) / c.ratio();
    c.rec.width *= k;
    c.rec.height *= k;
    c.rec.origin_x *= k;
    c.rec.origin_y *= k;
    c.rec.units = static_cast<int16_t>(u);
    c.changed = c.regenerate = true;
}

void change_window(ViewChange& c, const ValueNode* values) {
    bool aborted = false;
    // Model units per sheet unit, with any new scale and units already in it, because chgview
    // applies those first.
    const double k = c.ratio() * c.scale;
    if (given(values, opt::chgview::move)) {
        std::vector<Point2> p = pick_points(2, LOCS_PLAIN, msg::kelda::pick_move_start_and_end, nullptr, &aborted);
        // Only the position on the sheet moves, by the vector from the first point to the second.
        // The origin is kept relative to the window and so goes along with it. With fewer than two
        // points nothing changes.
        if (p.size() == 2) {
            c.rec.sheet_x += p[1].x - p[0].x;
            c.rec.sheet_y += p[1].y - p[0].y;
            c.changed = true;
        }
    } else if (given(values, opt::chgview::corners)) {
        char ended = 0;
        std::vector<Point2> p = pick_points(2, LOCS_BOX, msg::kelda::pick_window_or_whole_sheet, &ended, &aborted);
        if (p.size() != 2) give_up(came_short(PickEnd{static_cast<int>(p.size()), ended, false}));
        double ox = 0, oy = 0;
        // Finds where the viewport's model origin now lies on the sheet, which is viewport 0. The
        // origin is then measured again from the new corner, so it stays in place while the window
        // changes around it.
        dbViewToView(ctx(), 0.0, 0.0, c.v, 0, &ox, &oy);
        c.rec.width = std::fabs(p[0].x - p[1].x) * k;
        c.rec.height = std::fabs(p[0].y - p[1].y) * k;
        c.rec.sheet_x = std::min(p[0].x, p[1].x);
        c.rec.sheet_y = std::min(p[0].y, p[1].y);
        // With the origin at 30 on the sheet, the new left edge at 10 and k of 2, the stored value
        // is (30 - 10) * 2 = 40.
        c.rec.origin_x = (ox - c.rec.sheet_x) * k;
        c.rec.origin_y = (oy - c.rec.sheet_y) * k;
        c.changed = true;
    } else if (given(values, opt::chgview::origin)) {
        std::vector<Point2> p = pick_points(1, LOCS_PLAIN, msg::kelda::pick_new_model_origin, nullptr, &aborted);
        if (p.size() == 1) {
            // The same measure as in defview: from the window's corner, in model units. The window
            // itself stays where it is.
            c.rec.origin_x = (p[0].x - c.rec.sheet_x) * k;
            c.rec.origin_y = (p[0].y - c.rec.sheet_y) * k;
            c.changed = true;
        }
    }
}

// Stores the changed definition and scale of viewport c.v.
void store_view(const ViewChange& c) {
    const int e = c.v + kFirstViewportEntity;
    // Has to come before the records are touched, so that Undo gets the viewport as it was.
    dbStackUndo(ctx(), e, kUndoChanged);
    // The new definition is added first and the old one, the first record, is deleted only if that
    // worked. A failed add therefore leaves the viewport with the definition it had.
    if (dbAddSrec(ctx(), e, RecordType::VIEWPORT_DATA, 0, static_cast<int>(sizeof c.rec), &c.rec))
        dbDeleteSrec(ctx(), e, RecordType::VIEWPORT_DATA, 0, 1);
    // Repeats until nothing is left to delete, so that the record added below is the only scale of
    // the viewport.
    while (dbDeleteSrec(ctx(), e, RecordType::VIEWPORT_SCALE, 0, 1)) {
    }
    const ViewportScale sc{c.scale};
    dbAddSrec(ctx(), e, RecordType::VIEWPORT_SCALE, 0, static_cast<int>(sizeof sc), &sc);
    // The database is brought up to date before the display's view, because the view is made from
    // the database.
    dbUpdateViewport(ctx(), c.v);
    define_viewport_view(c.v);
}

// The entity kinds whose display depends on their viewport's scale.
bool regenerated_by_scale(int type) {
    // Other kinds are left out of the regeneration in chgview and appear again with its final
    // redraw_all. A new kind whose display depends on the scale has to be added here.
    switch (type) {
    case EntityType::ARC:
    case EntityType::ELLIPSE:
    case EntityType::SPLINE:
    case EntityType::TEXT:
    case EntityType::DIMENSION:
    case EntityType::SYMBOL:
    case EntityType::BSPLINE:
    case EntityType::BEZIER: return true;
    default: return false;
    }
}

// Change Viewport [Name name] [Scale s] [Units n] [Shown 0|1] [Move | Corners | Origin] : [viewport] points
void chgview(ValueNode* values, char) {
    ViewChange c;
    if (const ValueNode* n = find_option(opt::chgview::name, values)) {
        c.v = view_by_name(option_text(n, 0));
        // Only a name can lead to the sheet here, as the pick below is made with VIEWS_NO_SHEET.
        // The sheet has its own command, which also checks the other viewports against the new
        // size.
        if (c.v == 0) {
            print_message("app_msg", msg::app::sheet_changed_by_change_sheet);
            abort_command(ABORT_NORMAL);
        }
    } else {
        c.v = pick_view(VIEWS_NO_SHEET, msg::kelda::pick_viewport);
    }
    const ViewportData* vp = dbViewport(ctx(), c.v);
    if (!vp) abort_command(ABORT_NORMAL);
    c.rec = *vp;
    c.scale = dbViewportScale(ctx(), c.v);

    // Scale and units come before the window, because change_window converts the picked points
    // with the new values of both.
    if (const ValueNode* n = find_option(opt::chgview::scale, values)) change_scale(c, option_real(n, 0));
    if (const ValueNode* n = find_option(opt::chgview::units, values)) change_units(c, option_int(n, 0));
    if (const ValueNode* n = find_option(opt::chgview::shown, values)) {
        c.rec.shown = static_cast<int16_t>(option_int(n, 0) ? 1 : 0);
        c.changed = true;
    }
    change_window(c, values);

    // Taken again from the final scale and units to bring the model size back to sheet size for
    // clipping. A width of 5 metres at scale 50 on a sheet in millimetres is 5 / (50 * 0.001) =
    // 100.
    const double k = c.scale * c.ratio();
    double x = c.rec.sheet_x, y = c.rec.sheet_y, w = c.rec.width / k, h = c.rec.height / k;
    clip_or_end(&x, &y, &w, &h);
    c.rec.sheet_x = x;
    c.rec.sheet_y = y;
    c.rec.width = w * k;
    c.rec.height = h * k;
    // With none of the changes asked for, nothing is stored, no undo step is made and the screen
    // stays as it is.
    if (!c.changed) return;
    store_view(c);

    if (c.regenerate) {
        clear_drawing_window();
        for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) {
            // Entities of other viewports do not depend on this scale, so they are neither
            // regenerated nor put on the undo stack.
            if (dbEntityViewport(ctx(), e) != c.v || !regenerated_by_scale(dbEntityType(ctx(), e))) continue;
            // Recorded before dbRegen changes the entity's display data.
            dbStackUndo(ctx(), e, kUndoViewport);
            dbRegen(ctx(), e);
            redraw_entity(e, REDRAW_PLAIN);
        }
    }
    redraw_all();
}

// ---------------------------------------------------------------- chgsht, defsheet

// A viewport's window on the sheet.
struct SheetWindow {
    int v;
    double x, y, w, h, k;  // k: model units per sheet unit
};

SheetWindow window_of(int v, const ViewportData& vp) {
    // Scale and units together give model units per sheet unit. Dividing the stored size by k
    // gives the window's size on the sheet, and chgsht multiplies by the same k to go back.
    const double k = dbViewportScale(ctx(), v) * unit_ratio(vp.units);
    return SheetWindow{v, vp.sheet_x, vp.sheet_y, vp.width / k, vp.height / k, k};
}

// Change Sheet [Width w] [Height h]
void chgsht(ValueNode* values, char) {
    ViewportData* s = dbViewport(ctx(), 0);
    if (!s) abort_command(ABORT_NORMAL);
    if (!given(values, opt::chgsht::width) && !given(values, opt::chgsht::height)) abort_command(ABORT_NORMAL);
    // A side that is not given keeps its present length, so either one can be changed alone.
    const double W = real_of(values, opt::chgsht::width, s->width);
    const double H = real_of(values, opt::chgsht::height, s->height);
    if (!positive(W) || !positive(H)) {
        print_message("app_msg", msg::app::sheet_size_not_positive);
        abort_command(ABORT_NORMAL);
    }
    // Check every viewport first, then change: a viewport that would miss
    // the smaller sheet leaves everything as it was.
    std::vector<SheetWindow> clipped;
    // A viewport can fall outside only when a side gets shorter. If both sides grow or stay, there
    // is nothing to check and the list stays empty.
    if (W < s->width || H < s->height) {
        // Starts at 1 because viewport 0 is the sheet itself.
        for (int v = 1; v < kViewportCount; ++v) {
            const ViewportData* vp = dbViewport(ctx(), v);
            if (!vp) continue;
            SheetWindow win = window_of(v, *vp);
            // Clips the copy in `win`, not the record, so ending the command in this pass has
            // changed nothing.
            switch (clip_to_sheet(&win.x, &win.y, &win.w, &win.h, W, H)) {
            case SheetClip::misses:
                print_message("app_msg", msg::app::viewport_outside_new_sheet, vp->name);
                abort_command(ABORT_NORMAL);
            case SheetClip::clipped: clipped.push_back(win); break;
            case SheetClip::inside: break;
            }
        }
    }
    for (const SheetWindow& win : clipped) {
        dbStackUndo(ctx(), win.v + kFirstViewportEntity, kUndoChanged);
        // The record is looked up again after the undo step, as is done for the sheet below; no
        // record pointer is kept from the checking pass.
        ViewportData* vp = dbViewport(ctx(), win.v);
        vp->sheet_x = win.x;
        vp->sheet_y = win.y;
        // k was taken in the checking pass. It still holds because neither the viewport's scale
        // and units nor the sheet's units change in this command.
        vp->width = win.w * win.k;
        vp->height = win.h * win.k;
        print_message("app_msg", msg::app::viewport_clipped_to_new_sheet, vp->name);
    }
    dbStackUndo(ctx(), kFirstViewportEntity, kUndoChanged);
    s = dbViewport(ctx(), 0);
    s->width = W;
    s->height = H;
    print_message("app_msg", msg::app::sheet_size_changed);
    // The views are renewed from the changed records first; the regeneration and the zoom that
    // follow work on the new sheet.
    define_viewport_views();
    clear_drawing_window();
    status_progress(-1, "Regenerating graphics:");
    dbRegenPart(ctx(), progress_callback);
    status_progress(-2, nullptr);
    zoom_drawing();
}

// Define Sheet [Iso n | Inch n | Ansi n | Custom Width w Height h [Units n]] [Convert n] [Portrait]
void defsheet(ValueNode* values, char) {
    ViewportData rec;
    std::memset(&rec, 0, sizeof rec);
    rec.shown = 1;
    const SheetTable* table = nullptr;
    int index = 0;
    // The first table whose option was given wins, in the order iso, inch, ansi. Custom is looked
    // at only if none of them was.
    for (const SheetTable& t : kSheetTables) {
        if (given(values, t.option)) {
            table = &t;
            index = int_of(values, t.option, 0);
            break;
        }
    }
    if (table) {
        // Checked against the table's own count and not the array length: index 4 is a size for
        // iso and ansi but is refused for inch.
        if (index < 0 || index >= table->count) abort_command(ABORT_BAD_DEFINITION);
        const bool portrait = given(values, opt::defsheet::portrait);
        // The tables are landscape, so portrait swaps the two columns: iso index 4 is 297 by 210
        // and becomes 210 by 297. Portrait and Convert have no effect on a custom sheet.
        rec.width = portrait ? table->heights[index] : table->widths[index];
        rec.height = portrait ? table->widths[index] : table->heights[index];
        rec.units = static_cast<int16_t>(table->units);
        if (const ValueNode* n = find_option(opt::defsheet::convert, values)) {
            const int u = option_int(n, 0);
            if (!valid_units(u)) abort_command(ABORT_BAD_DEFINITION);
            // Keeps the real size and changes only the unit it is expressed in: 1189 millimetres
            // converted to centimetres are stored as 118.9.
            const double k = dbUnits(table->units) / dbUnits(u);
            rec.width *= k;
            rec.height *= k;
            rec.units = static_cast<int16_t>(u);
        }
    } else if (given(values, opt::defsheet::custom)) {
        if (!given(values, opt::defsheet::width) || !given(values, opt::defsheet::height))
            abort_command(ABORT_BAD_DEFINITION);
        rec.width = real_of(values, opt::defsheet::width, 0);
        rec.height = real_of(values, opt::defsheet::height, 0);
        // A custom sheet without Units is in millimetres, unit number 0.
        const int u = int_of(values, opt::defsheet::units, 0);
        if (!positive(rec.width) || !positive(rec.height) || !valid_units(u)) {
            print_message("app_msg", msg::app::sheet_size_or_units_out_of_range);
            abort_command(ABORT_BAD_DEFINITION);
        }
        rec.units = static_cast<int16_t>(u);
    } else {
        abort_command(ABORT_BAD_DEFINITION);
    }
    // The old sheet comes back with Undo.
    dbStackUndo(ctx(), kFirstViewportEntity, kUndoChanged);
    if (!create_sheet_view(&rec)) {
        print_message("app_msg", msg::app::sheet_cannot_be_made);
        abort_command(ABORT_BAD_DEFINITION);
    }
    define_viewport_views();
    zoom_drawing();
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------- delview

// Delete Viewport [Name name] [: viewport]
void delview(ValueNode* values, char) {
    int v = 0;
    if (const ValueNode* n = find_option(opt::delview::name, values)) v = view_by_name(option_text(n, 0));
    else v = pick_view(VIEWS_NO_SHEET, 0);
    // A name can still lead to the sheet, although the pick leaves it out. The other viewports are
    // measured against the sheet, so it must remain.
    if (v == 0) {
        print_message("app_msg", msg::app::sheet_cannot_be_deleted);
        abort_command(ABORT_NORMAL);
    }
    const int ve = v + kFirstViewportEntity;
    if (!dbEntityHeader(ctx(), ve)) abort_command(ABORT_NORMAL);
    // The question is put only in an interactive session; otherwise the deletion goes ahead
    // without asking.
    if (is_interactive() && !gfxMessageConfirm("app_msg", msg::app::delete_viewport)) abort_command(ABORT_NORMAL);

    // The entities in the viewport, then those tied to it from elsewhere
    // (read before any goes: deleting updates the member lists).
    std::vector<int> inside;
    // Entities below kFirstOrdinaryEntity are passed over, so the viewport's own entity is not
    // deleted here but last of all, further down.
    for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e))
        if (e >= kFirstOrdinaryEntity && dbEntityViewport(ctx(), e) == v) inside.push_back(e);
    for (int e : inside) {
        if (!dbEntityHeader(ctx(), e)) continue;  // went with an earlier one
        // Erased while the entity still exists, since its graphics cannot be drawn out once it has
        // been deleted.
        redraw_entity(e, REDRAW_ERASE);
        dbStackUndo(ctx(), e, kUndoDeleted);
        dbDeleteEntity(ctx(), e);
    }
    std::vector<int> tied;
    int length = 0;
    if (const unsigned char* data = dbGetSrecData(ctx(), ve, RecordType::CHILD_LIST, kLinkViewportTie, 1, &length)) {
        // The numbers are copied out of the record first, because the deletions below change the
        // list it holds. Empty entries (0) and entities already gone are left out.
        for (int i = 0; i < MemberList::count(length); ++i) {
            const int id = MemberList::entry(data, length, i);
            if (id != 0 && dbEntityHeader(ctx(), id)) tied.push_back(id);
        }
    }
    // All tied entities go on the undo stack before the first one is unlinked, so each is recorded
    // as it stood before this loop touched any of them.
    for (int id : tied) dbStackUndo(ctx(), id, kUndoDeleted);
    for (int id : tied) {
        // An entity of the list may already have gone along with one deleted before it.
        if (!dbEntityHeader(ctx(), id)) continue;
        redraw_entity(id, REDRAW_ERASE);
        dbUnlink(ctx(), id, kUnlinkAll, kLinkAnyKind);
        dbDeleteEntity(ctx(), id);
    }
    // The viewport's entity goes last, after the entities that belong to it or are tied to it.
    dbStackUndo(ctx(), ve, kUndoDeleted);
    dbDeleteEntity(ctx(), ve);
    if (GfxDisplay d = ctx()->display) gfxRemoveViewDefinition(d, v);
    // The current viewport must exist, as other commands use its number without a name from the
    // user. The sheet takes over.
    if (active_viewport == v) active_viewport = 0;
    redraw_all();
    abort_command(ABORT_NORMAL);
}

}  // namespace

SheetClip clip_to_sheet(double* x, double* y, double* w, double* h, double W, double H) {
    // Nothing has been written yet at this point, so a window that misses the sheet reaches the
    // caller unchanged.
    if (*x + *w <= 0 || *x > W || *y + *h <= 0 || *y > H) return SheetClip::misses;
    // A window that only touches the sheet's right or upper edge would keep
    // no area: it misses the sheet as well.
    if (*x >= W || *y >= H) return SheetClip::misses;
    bool clipped = false;
    // Clips one axis. With p at -10, a size of 120 and a limit of 100, the upper end at 110 is cut
    // first and leaves 110; then the 10 below zero go and p becomes 0, leaving 100.
    auto clip = [&clipped](double* p, double* size, double limit) {
        if (*p + *size > limit) {
            *size -= *p + *size - limit;
            clipped = true;
        }
        // The size has to shrink by the part below zero before p is set to 0, or the upper edge
        // would move.
        if (*p < 0) {
            *size -= std::fabs(*p);
            *p = 0;
            clipped = true;
        }
    };
    clip(x, w, W);
    clip(y, h, H);
    return clipped ? SheetClip::clipped : SheetClip::inside;
}

void list_viewport(const ViewportData& rec, double scale) {
    // One byte longer than the field and filled with zeros, so a name that takes up the whole
    // field still ends properly when printed.
    char name[sizeof rec.name + 1] = {};
    std::memcpy(name, rec.name, sizeof rec.name);
    // Records are also listed for callers outside this file, so a units number outside the table
    // gets a text instead of an index beyond the array.
    const char* units = rec.units >= 0 && rec.units < kUnitCount ? kUnitNames[rec.units] : "unknown units";
    print_message("app_msg", msg::app::viewport_heading, name);
    print_message("app_msg", msg::app::viewport_size_and_scale, rec.width, rec.height, scale, units);
    print_message("app_msg", msg::app::viewport_model_origin, rec.origin_x, rec.origin_y);
    print_message("app_msg", msg::app::viewport_sheet_position, rec.sheet_x, rec.sheet_y);
    print_message("app_msg", rec.shown ? 53 : 54);
}

void objects_register_viewports() {
    // The handlers are local to this file, and these calls are what makes them reachable by their
    // command names.
    register_command_handler("selview", selview);
    register_command_handler("listview", listview);
    register_command_handler("delview", delview);
    register_command_handler("defview", defview);
    register_command_handler("chgsht", chgsht);
    register_command_handler("defsheet", defsheet);
    register_command_handler("chgview", chgview);
}
