// Scene core: displays, views, windows, zoom, redraw, elements and their
// attributes, masks, colours, soft fonts, temporary graphics, XOR markers,
// dynamics and the cursor.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/lumview/lumview_internal.h"
#include "platform/lumsys/lumsys.h"

using namespace lumview;

namespace {

// Puts the element into the draw order under its present key.
void order_add(GfxDisplay d, int slot) {
    // Slots are reused, so the sequence number, not the slot, tells which of two elements was made
    // later.
    const Element& e = d->elements[slot];
    OrderEntry o{draw_key(d, e), e.seq, slot};
    // New elements get rising sequence numbers, so appending at the same depth keeps the list
    // sorted. Only a key below the last one, as when an element goes to an earlier depth, leaves a
    // sort for draw_order to do.
    if (!d->order.empty() && o.key < d->order.back().key) d->order_sorted = false;
    d->order.push_back(o);
}

// Every key changed: the order is made again from the live elements.
void order_rebuild(GfxDisplay d) {
    // draw_key reads the reverse_order switch, so that flag must be set before this runs. Stale
    // entries vanish here because only live elements are added again.
    d->order.clear();
    d->order_stale = 0;
    for (size_t s = 0; s < d->elements.size(); ++s)
        if (d->elements[s].alive) order_add(d, static_cast<int>(s));
    // Elements are added in slot order, and a reused slot can hold a newer element than a higher
    // slot, so the list has to be sorted before use.
    d->order_sorted = false;
}

// Limit on the views set_view remembers for one window. Past it the oldest view is dropped.
constexpr size_t kHistoryDepth = 50;
// A window with this many patches waiting turns to one full repaint instead of collecting more.
constexpr size_t kMaxDirtyRects = 64;
constexpr double kElementMargin = 12.0;  // pixels round an element's box that a patch repaints

// Also false for a null display, so callers that test the window need no null check of their own.
bool valid_window(GfxDisplay d, int w) { return d && w >= 0 && w < GFX_MAX_WINDOWS && d->windows[w].exists; }
bool valid_view(int v) { return v >= 0 && v < GFX_MAX_VIEWS; }

// Windows named by a window argument: one, or every existing one for -1.
template <class F>
int for_windows(GfxDisplay d, int window, F&& f) {
    // The result says only that a window was found, not that the callback changed anything. Both
    // -1 and -2 mean every existing window; gfxZoomDrawing tells them apart itself.
    if (!d) return 0;
    if (window == -1 || window == -2) {
        int n = 0;
        for (int w = 0; w < GFX_MAX_WINDOWS; ++w)
            if (d->windows[w].exists) {
                f(w);
                ++n;
            }
        return n > 0;
    }
    if (!valid_window(d, window)) return 0;
    f(window);
    return 1;
}

void request_repaint(Window& w) {
    // A window may have no surface; its state is still kept, there is just nothing to ask for a
    // repaint.
    if (w.surface) w.surface->request_repaint();
}

// Sheet box of an element's current geometry in its view.
Box sheet_box_of(const GfxDisplayRec* d, const Element& e) {
    // Stays empty when there is no geometry or no finite point, and reindex then keeps the element
    // out of the index. Two opposite corners are enough as long as the view mapping does not
    // rotate.
    Box b;
    if (!e.geom || e.geom->box.empty()) return b;
    double x, y;
    view_to_sheet(d, e.view, e.geom->box.x0, e.geom->box.y0, &x, &y);
    b.add(x, y);
    view_to_sheet(d, e.view, e.geom->box.x1, e.geom->box.y1, &x, &y);
    b.add(x, y);
    return b;
}

void rebuild_index(GfxDisplay d, double cell) {
    // Works from the sheet boxes stored in the elements and does not compute them again. After a
    // change of view definition the elements of that view must still go through reindex, as
    // gfxSetViewDefinition does.
    d->index.reset(cell);
    for (auto& e : d->elements) e.indexed = false;
    for (size_t s = 0; s < d->elements.size(); ++s)
        if (d->elements[s].alive && !d->elements[s].sheet.empty()) d->index.insert(d->elements, static_cast<int>(s));
}

// Must run after each change of an element's geometry, its view or that view's definition, since
// the stored sheet box serves the index, the patches and the extents.
void reindex(GfxDisplay d, int slot) {
    Element& e = d->elements[slot];
    // Removal comes before the new box is written, while the element still holds the box it was
    // inserted under.
    d->index.remove(d->elements, slot);
    e.sheet = sheet_box_of(d, e);
    if (!e.sheet.empty()) d->index.insert(d->elements, slot);
    // Elements much larger than the cells: coarser cells (each rebuild
    // quadruples them, so the rebuilds cost linear time in all).
    while (d->index.too_fine() && d->index.cell() < 1e200) rebuild_index(d, d->index.cell() * 4);
}

// Marks the screen area of a sheet box for a patch in every window.
void dirty_sheet_box(GfxDisplay d, const Box& b) {
    // The rectangle is worked out with the window's present view and size, so it has to be taken
    // before a change for the old place and again after it for the new place.
    if (b.empty()) return;
    for (int i = 0; i < d->window_end; ++i) {
        Window& w = d->windows[i];
        // A full repaint already covers any patch.
        if (!w.exists || w.full_dirty) continue;
        int width, height;
        window_size(w, &width, &height);
        double sx0, sy0, sx1, sy1;
        // Screen y grows downwards, so the upper sheet edge y1 gives the smaller screen y.
        // Swapping the two would turn the rectangle upside down and the tests below would fail.
        sheet_to_screen(w, width, height, b.x0, b.y1, &sx0, &sy0);
        sheet_to_screen(w, width, height, b.x1, b.y0, &sx1, &sy1);
        ScreenRect r = {sx0 - kElementMargin, sy0 - kElementMargin, sx1 + kElementMargin, sy1 + kElementMargin};
        // Off screen even with its margin: nothing to patch in this window.
        if (r.x1 < 0 || r.y1 < 0 || r.x0 > width || r.y0 > height) continue;
        // Callers often mark the same box twice in a row, for instance gfxReplaceElement before
        // and after a change that keeps the bounds. Comparing with the last entry alone catches
        // that cheaply.
        if (!w.dirty.empty() && w.dirty.back().x0 == r.x0 && w.dirty.back().y0 == r.y0 && w.dirty.back().x1 == r.x1 &&
            w.dirty.back().y1 == r.y1)
            continue;
        // With 64 patches stored the 65th sets full_dirty, and further patches are then skipped
        // above until the flag is cleared.
        if (w.dirty.size() >= kMaxDirtyRects) w.full_dirty = true;
        else w.dirty.push_back(r);
        request_repaint(w);
    }
}

// Notes a slot for the next gfxRefresh. The flag keeps a live element from being listed twice,
// however often it changes between two refreshes.
void mark_pending(GfxDisplay d, int slot) {
    Element& e = d->elements[slot];
    if (e.pending) return;
    e.pending = true;
    d->pending.push_back(slot);
}

void expose(GfxDisplay d, int window) {
    Window& w = d->windows[window];
    // Markers are kept in pixels of the old picture, so they go before the callback runs. Those
    // the callback draws itself therefore stay.
    w.xor_markers.clear();
    // A callback that asks for a redraw would end up here again. The flag stops that recursion:
    // the inner redraw still marks the window, but does not call back.
    if (d->expose && !d->in_expose) {
        d->in_expose = true;
        d->expose(d, window, d->expose_data);
        d->in_expose = false;
    }
}

// Brings a window back to the plain state of the scene. Draw codes and the pending list belong to
// the display, not to one window, so they are reset for all elements whichever window is named.
void redraw_window(GfxDisplay d, int window) {
    Window& w = d->windows[window];
    w.full_dirty = true;
    w.cleared = false;
    w.dirty.clear();
    for (auto& e : d->elements) {
        e.draw_code = 0;
        e.pending = false;
    }
    d->pending.clear();
    // Cleared before the callback, so that a scene change made inside it is still noted for the
    // next gfxRefresh.
    d->scene_changed = false;
    expose(d, window);
    request_repaint(w);
}

// The one way to a new view; it also records it in the history. gfxZoomPrevious and gfxZoomNext
// bypass it, because they move within the history and must not cut it.
void set_view(GfxDisplay d, int window, const ViewState& v, bool repaint) {
    Window& w = d->windows[window];
    // Written as a negated comparison so that NaN is refused along with zero and negative scales.
    // The window then keeps its view and its history.
    if (!(v.ppu > 0) || !std::isfinite(v.ppu) || !std::isfinite(v.cx) || !std::isfinite(v.cy)) return;
    w.view = v;
    if (w.history.empty()) w.history.push_back(v);
    else {
        // Setting a view after stepping back drops the views ahead. With four views and position
        // 1, entries 0 and 1 stay, the new view becomes entry 2 and gfxZoomNext has nowhere to go.
        w.history.resize(w.history_pos + 1);
        w.history.push_back(v);
        if (w.history.size() > kHistoryDepth) w.history.erase(w.history.begin());
    }
    w.history_pos = w.history.size() - 1;
    if (repaint) redraw_window(d, window);
}

ViewState fit_box(const Window& w, const Box& b, double margin) {
    int width, height;
    window_size(w, &width, &height);
    // The floor keeps a box without width or height from dividing by zero; the other direction
    // then decides the scale.
    double bw = std::max(b.x1 - b.x0, 1e-9), bh = std::max(b.y1 - b.y0, 1e-9);
    double ppu = std::min(width / (bw * (1 + 2 * margin)), height / (bh * (1 + 2 * margin)));
    return ViewState{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2, ppu};
}

// The model points of a run: its points, through its matrix when it has one.
void append_model_points(const GfxRun& r, std::vector<GfxPoint>& out) {
    // Without a matrix the points are taken as they stand and the origin is not added. It is only
    // kept for gfxUserDraw to pass on.
    if (!r.has_matrix) {
        out.insert(out.end(), r.points.begin(), r.points.end());
        return;
    }
    // Entries 0, 1, 3 and 4 are the plane part of a 3 by 3 matrix stored by rows. With origin (10,
    // 20), 0 and -1 in the first row and 1 and 0 in the second, the point (3, 0) becomes (10, 23).
    for (const GfxPoint& p : r.points)
        out.push_back(
            {r.origin.x + r.matrix[0] * p.x + r.matrix[1] * p.y, r.origin.y + r.matrix[3] * p.x + r.matrix[4] * p.y});
}

// Turns the handed runs into one shared point array, with each run naming its start and count in
// it. The result is const once returned: a change of geometry makes a new one, so a holder of the
// old pointer can go on reading it.
std::shared_ptr<const Geometry> make_geometry(GfxElementData&& data) {
    auto g = std::make_shared<Geometry>();
    g->soft_font = std::move(data.soft_font);
    const size_t n = data.runs.size();
    g->runs.resize(n);
    size_t total = 0;
    bool keep_handed = false;
    for (size_t i = 0; i < n; ++i) {
        const GfxRun& r = data.runs[i];
        // Start and count must be taken here, before the points are moved out of the run below.
        // Runs of 4 and 3 points start at 0 and 4.
        g->runs[i] = {r.kind,
                      r.colour,
                      r.line_style,
                      r.weight,
                      r.marker,
                      static_cast<uint32_t>(total),
                      static_cast<uint32_t>(r.points.size())};
        total += r.points.size();
        // The handed form is needed later only if some run has a matrix or an origin away from
        // zero. Otherwise the list stays empty, which gfxUserDraw reads as no matrix and origin
        // (0, 0).
        keep_handed = keep_handed || r.has_matrix || r.origin.x != 0 || r.origin.y != 0;
    }
    // One run without a matrix: its points are the model points, and move.
    if (n == 1 && !data.runs[0].has_matrix) {
        g->points = std::move(data.runs[0].points);
    } else {
        g->points.reserve(total);
        for (const GfxRun& r : data.runs) append_model_points(r, g->points);
    }
    if (keep_handed) {
        for (GfxRun& r : data.runs)
            if (!r.has_matrix) r.points = {};  // the model points stand for them
        g->handed = std::move(data.runs);
    }
    // The bounds of the finite points, gathered in locals and merged once.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Points that are not finite stay in the array, so the runs' starts and counts still hold, but
    // they do not widen the box. With no finite point at all has_points stays false and the
    // element is neither drawn nor found.
    for (const GfxPoint& p : g->points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        // The first finite point seeds the bounds. Starting from the zeros above would pull the
        // sheet origin into every box.
        if (!g->has_points) {
            g->anchor = p;
            g->has_points = true;
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            continue;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    if (g->has_points) g->box.add(Box{x0, y0, x1, y1});
    return g;
}

// Fills in colours the caller's table was too short for; slots without an own default become 0.
// The values hold red in the lowest byte, then green, then blue, so 0x0000FFFF is red plus green.
uint32_t default_own_colour(int slot) {
    switch (slot) {
    case GFX_COLOUR_HIGHLIGHT: return 0x0000FFFF;  // yellow
    case GFX_COLOUR_TEMPORARY: return 0x00FFFF00;  // cyan
    case GFX_COLOUR_FLAGGED: return 0x00FF00FF;    // magenta
    default: return 0;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

namespace lumview {

// Optional hook asked by gfxSetBackgroundImage: 0 accepts the image, any other value is returned
// to the caller as the error. Null means no such check.
int (*image_probe)(const char* path) = nullptr;

// Never gives less than 1, even with no surface or one not laid out yet. The fit and centre
// calculations can then go ahead with a usable size.
void window_size(const Window& w, int* width, int* height) {
    int wd = w.surface ? w.surface->surface_width() : 0;
    int ht = w.surface ? w.surface->surface_height() : 0;
    *width = wd > 0 ? wd : 1;
    *height = ht > 0 ? ht : 1;
}

Box window_sheet_box(const Window& w) {
    int width, height;
    window_size(w, &width, &height);
    Box b;
    double x, y;
    // Screen y runs down, so the lower left corner is (0, height) and the upper right one (width,
    // 0).
    screen_to_sheet(w, width, height, 0, height, &x, &y);
    b.add(x, y);
    screen_to_sheet(w, width, height, width, 0, &x, &y);
    b.add(x, y);
    return b;
}

// The definition's width and height are in model units and its corner in sheet units: a width of
// 200 at scale 2 covers 100 on the sheet. Empty for an undefined view, and the view number must be
// valid.
Box view_sheet_box(const GfxDisplayRec* d, int view) {
    Box b;
    const ViewDef& v = d->views[view];
    if (!v.defined) return b;
    b.add(v.def.sheet_x, v.def.sheet_y);
    b.add(v.def.sheet_x + v.def.width / v.def.scale, v.def.sheet_y + v.def.height / v.def.scale);
    return b;
}

bool view_shown(const GfxDisplayRec* d, int view) {
    // View 0 counts as shown even without a definition, unlike the other views, which need one.
    if (view == 0) return !d->views[0].defined || d->views[0].def.shown;
    return d->views[view].defined && d->views[view].def.shown;
}

// The common test for what takes part in the picture. It ignores draw codes, so an element drawn
// as erased can still be found; element_drawn adds that test.
bool element_findable(const GfxDisplayRec* d, const Element& e, bool blanked_too) {
    if (!e.alive || !e.has_points) return false;
    if (!view_shown(d, e.view)) return false;
    if (!d->layer_mask[e.layer] || !d->depth_mask[e.depth_index]) return false;
    // A dragged element is hidden at its own place; blanked_too lets a caller reach it all the
    // same.
    if ((e.status & GFX_STATUS_DRAGGED) && !blanked_too) return false;
    // Only mode 1 hides the elements that are not plain. In mode 2 they still take part.
    if (!e.plain && d->symbol_mode == 1) return false;
    return true;
}

bool element_drawn(const GfxDisplayRec* d, const Element& e) {
    return e.draw_code != GFX_DRAW_ERASED && element_findable(d, e, false);
}

// Depth fills the top 8 bits and the creation number the lower 56, so depth decides first and age
// second. Depth index 3 gives 252 in the top byte normally and 3 in reverse order, which turns the
// depths round but keeps older elements before newer ones within a depth.
uint64_t draw_key(const GfxDisplayRec* d, const Element& e) {
    uint64_t depth = d->reverse_order ? e.depth_index : 255 - e.depth_index;
    return (depth << 56) | (e.seq & 0x00FFFFFFFFFFFFFFull);
}

// Sorting is put off until the order is asked for, so many creations cost one sort. The result may
// still hold stale entries, so a reader must test each with order_entry_valid.
const std::vector<OrderEntry>& draw_order(GfxDisplayRec* d) {
    // Stale entries are dropped once they pass a quarter of the list: with 100 entries, 25 are
    // left in place and 26 cause a clean-up. Deletions thus need no search through the list.
    if (!d->order_sorted || d->order_stale > d->order.size() / 4) {
        std::vector<OrderEntry> kept;
        kept.reserve(d->live_elements);
        for (const OrderEntry& o : d->order)
            if (order_entry_valid(d, o)) kept.push_back(o);
        // Filtering keeps the order of the rest, so a list that was sorted needs no new sort.
        if (!d->order_sorted) std::stable_sort(kept.begin(), kept.end());
        d->order.swap(kept);
        d->order_sorted = true;
        d->order_stale = 0;
    }
    return d->order;
}

int element_look(const Element& e) {
    // A draw code set by gfxRedrawElement wins over the status bits, so an element can be drawn
    // plain while its highlight bit stays set. With no such code the bits decide, and highlighted
    // or marked goes before flagged.
    switch (e.draw_code) {
    case GFX_DRAW_PLAIN: return 0;
    case GFX_DRAW_HIGHLIGHTED: return 1;
    case GFX_DRAW_FLAGGED: return 2;
    default: break;
    }
    if (e.status & (GFX_STATUS_HIGHLIGHTED | GFX_STATUS_MARKED)) return 1;
    if (e.status & GFX_STATUS_FLAGGED) return 2;
    return 0;
}

// Names match without regard to case. The pointer leads into the display's own list, so do not
// keep it across calls that add or remove fonts.
const GfxSoftFont* find_soft_font(const GfxDisplayRec* d, const std::string& name) {
    for (const auto& f : d->soft_fonts)
        if (strcasecmp(f.name, name.c_str()) == 0) return &f;
    return nullptr;
}

}  // namespace lumview

// ---------------------------------------------------------------------------
// Display system

GfxDisplay gfxCreateDisplaySystem(LumSurface* surface, const uint32_t* colours, int count, GfxExposeCallback expose_cb,
                                  void* expose_data) {
    if (!surface || !colours || count <= 0) return nullptr;
    static uint32_t displays_made = 0;
    auto* d = new GfxDisplayRec;
    // Displays start at different generations: 0 for the first, 97 for the second, 194 for the
    // third, cut to the mask. The same slot in these displays then carries different handles.
    d->first_generation = (displays_made++ * 97) & kGenerationMask;
    for (int i = 0; i < GFX_COLOUR_COUNT; ++i) d->colours[i] = i < count ? colours[i] : default_own_colour(i);
    // A set byte means shown: all layers and depths start visible.
    std::memset(d->layer_mask, 1, sizeof d->layer_mask);
    std::memset(d->depth_mask, 1, sizeof d->depth_mask);
    d->expose = expose_cb;
    d->expose_data = expose_data;
    Window& w = d->windows[0];
    w.exists = true;
    d->window_end = 1;
    // The surface has to be in place before fit_box below, which reads the window size from it.
    w.surface = surface;
    Box sheet;
    sheet.add(0, 0);
    sheet.add(841, 594);
    w.view = fit_box(w, sheet, 0.02);
    w.history.push_back(w.view);
    d->extents = sheet;
    // The same rule as in gfxSetViewDefinition, 128 cells across the larger side, so a sheet of
    // similar size defined later needs no new index.
    d->index.reset(841.0 / 128);
    return d;
}

// The painter's state is opaque here, so each window's own release function frees it. That must
// happen before the record holding both is deleted.
void gfxFreeDisplaySystem(GfxDisplay d) {
    if (!d) return;
    for (auto& w : d->windows)
        if (w.painter_state && w.painter_free) w.painter_free(w.painter_state);
    delete d;
}

LumSurface* gfxDisplaySurface(GfxDisplay d, int window) {
    return valid_window(d, window) ? d->windows[window].surface : nullptr;
}

// ---------------------------------------------------------------------------
// Views

int gfxSetViewDefinition(GfxDisplay d, int view, const GfxViewDefinition& def) {
    if (!d || !valid_view(view)) return 0;
    // The scale is used as a divisor, so it must be above zero; the negated test refuses NaN too.
    if (!(def.scale > 0) || !std::isfinite(def.scale) || !std::isfinite(def.sheet_x) || !std::isfinite(def.sheet_y) ||
        !std::isfinite(def.width) || !std::isfinite(def.height) || !std::isfinite(def.origin_x) ||
        !std::isfinite(def.origin_y))
        return 0;
    // Compares the definition field by field. A field added to the structure must be added here
    // too, or a change in it alone would be taken for no change.
    const GfxViewDefinition& now = d->views[view].def;
    if (d->views[view].defined && now.sheet_x == def.sheet_x && now.sheet_y == def.sheet_y && now.width == def.width &&
        now.height == def.height && now.origin_x == def.origin_x && now.origin_y == def.origin_y &&
        now.scale == def.scale && now.shown == def.shown)
        return 1;  // as it was: nothing to repaint
    d->views[view].defined = true;
    d->views[view].def = def;
    // The index cells follow the sheet: about 128 across its larger side.
    double side = view == 0 ? std::max(def.width / def.scale, def.height / def.scale) : 0;
    double cell = side / 128, old = d->index.cell();
    // Cells within a factor of two of the wanted size are kept. From 841 / 128 = 6.57, a sheet
    // 2000 wide wants 15.6, more than 13.14, and the index is rebuilt.
    if (side > 0 && (cell > 2 * old || cell < old / 2)) {
        // The rebuild still inserts the view's elements under their old boxes; the reindex calls
        // that follow replace these with boxes from the new definition.
        rebuild_index(d, cell);
        for (size_t s = 0; s < d->elements.size(); ++s)
            if (d->elements[s].alive && d->elements[s].view == view) reindex(d, static_cast<int>(s));
    } else {
        for (size_t s = 0; s < d->elements.size(); ++s)
            if (d->elements[s].alive && d->elements[s].view == view) reindex(d, static_cast<int>(s));
    }
    // Repaints now, and also makes the next gfxRefresh a full redraw with the expose callback.
    d->scene_changed = true;
    for (int w = 0; w < GFX_MAX_WINDOWS; ++w)
        if (d->windows[w].exists) {
            d->windows[w].full_dirty = true;
            request_repaint(d->windows[w]);
        }
    return 1;
}

int gfxGetViewDefinition(GfxDisplay d, int view, GfxViewDefinition* def) {
    if (!d || !valid_view(view) || !d->views[view].defined) return 0;
    // The caller may pass null just to ask whether the view is defined.
    if (def) *def = d->views[view].def;
    return 1;
}

// The view's elements stay alive but are mapped without the definition from now on, hence the new
// index entries. For view 0 they also stay shown, see view_shown.
int gfxRemoveViewDefinition(GfxDisplay d, int view) {
    if (!d || !valid_view(view) || !d->views[view].defined) return 0;
    d->views[view].defined = false;
    d->scene_changed = true;
    for (size_t s = 0; s < d->elements.size(); ++s)
        if (d->elements[s].alive && d->elements[s].view == view) reindex(d, static_cast<int>(s));
    for (auto& w : d->windows)
        if (w.exists) {
            w.full_dirty = true;
            request_repaint(w);
        }
    return 1;
}

// ---------------------------------------------------------------------------
// Transforms

int gfxScreenToModel(GfxDisplay d, int window, int view, double sx, double sy, double* x, double* y) {
    // Goes by way of the sheet: the window's zoom first, then the view's placement. The surface
    // size is read on each call, so a resize needs no notice.
    if (!valid_window(d, window) || !valid_view(view)) return 0;
    const Window& w = d->windows[window];
    int width, height;
    window_size(w, &width, &height);
    double X, Y;
    screen_to_sheet(w, width, height, sx, sy, &X, &Y);
    sheet_to_view(d, view, X, Y, x, y);
    return 1;
}

int gfxModelToScreen(GfxDisplay d, int window, int view, double x, double y, double* sx, double* sy) {
    if (!valid_window(d, window) || !valid_view(view)) return 0;
    const Window& w = d->windows[window];
    int width, height;
    window_size(w, &width, &height);
    double X, Y;
    view_to_sheet(d, view, x, y, &X, &Y);
    sheet_to_screen(w, width, height, X, Y, sx, sy);
    return 1;
}

// Finds where the sheet point under a pixel of one window lies in another. The size is read again
// in between because the two windows may differ.
int gfxScreenToScreen(GfxDisplay d, int from, int to, double sx, double sy, double* tx, double* ty) {
    if (!valid_window(d, from) || !valid_window(d, to)) return 0;
    double X, Y;
    int width, height;
    window_size(d->windows[from], &width, &height);
    screen_to_sheet(d->windows[from], width, height, sx, sy, &X, &Y);
    window_size(d->windows[to], &width, &height);
    sheet_to_screen(d->windows[to], width, height, X, Y, tx, ty);
    return 1;
}

// Model length over view scale gives sheet length, times the window's pixels per sheet unit: 100
// at scale 2 and 3 pixels per unit gives 150. An undefined view counts as scale 1.
// gfxPixelToDistance is the inverse.
double gfxDistanceToScreen(GfxDisplay d, int window, int view, double distance) {
    if (!valid_window(d, window) || !valid_view(view)) return 0;
    double scale = d->views[view].defined ? d->views[view].def.scale : 1.0;
    return distance / scale * d->windows[window].view.ppu;
}

double gfxPixelToDistance(GfxDisplay d, int window, int view, double pixels) {
    if (!valid_window(d, window) || !valid_view(view)) return 0;
    double scale = d->views[view].defined ? d->views[view].def.scale : 1.0;
    return pixels / d->windows[window].view.ppu * scale;
}

// The visible part of a view, in its own model units: the overlap of the view's sheet box and the
// window, mapped back. Returns 0 and leaves the outputs alone when the view is hidden or lies
// outside the window.
int gfxGetViewWindow(GfxDisplay d, int window, int view, double* x0, double* y0, double* x1, double* y1) {
    if (!valid_window(d, window) || !valid_view(view) || !view_shown(d, view)) return 0;
    Box shown = window_sheet_box(d->windows[window]);
    // View 0 without a definition has no box of its own, so it counts as filling the window.
    Box vb = d->views[view].defined ? view_sheet_box(d, view) : shown;
    if (!vb.intersects(shown)) return 0;
    Box part;
    part.add(std::max(vb.x0, shown.x0), std::max(vb.y0, shown.y0));
    part.add(std::min(vb.x1, shown.x1), std::min(vb.y1, shown.y1));
    double ax, ay, bx, by;
    sheet_to_view(d, view, part.x0, part.y0, &ax, &ay);
    sheet_to_view(d, view, part.x1, part.y1, &bx, &by);
    *x0 = std::min(ax, bx);
    *y0 = std::min(ay, by);
    *x1 = std::max(ax, bx);
    *y1 = std::max(ay, by);
    return 1;
}

int gfxCurrentWindow(GfxDisplay d, int window, double* x0, double* y0, double* x1, double* y1) {
    if (!valid_window(d, window)) return 0;
    Box b = window_sheet_box(d->windows[window]);
    *x0 = b.x0;
    *y0 = b.y0;
    *x1 = b.x1;
    *y1 = b.y1;
    return 1;
}

// ---------------------------------------------------------------------------
// Zoom and scroll

int gfxZoomWindow(GfxDisplay d, int window, double sx0, double sy0, double sx1, double sy1) {
    // Needs at least 2 pixels each way, so a click with hardly any movement does not zoom in to an
    // extreme scale.
    if (std::fabs(sx1 - sx0) < 2 || std::fabs(sy1 - sy0) < 2) return 0;
    // For -1 the same pixel rectangle is read in each window through that window's own view, so
    // the windows may end up showing different areas.
    return for_windows(d, window, [&](int w) {
        Window& win = d->windows[w];
        int width, height;
        window_size(win, &width, &height);
        Box b;
        double x, y;
        screen_to_sheet(win, width, height, sx0, sy0, &x, &y);
        b.add(x, y);
        screen_to_sheet(win, width, height, sx1, sy1, &x, &y);
        b.add(x, y);
        set_view(d, w, fit_box(win, b, 0), true);
    });
}

int gfxZoomSheet(GfxDisplay d, int window, double x0, double y0, double x1, double y1) {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return 0;
    // Only a single point is refused. A box flat in one direction passes, and fit_box lets the
    // other direction set the scale.
    if (x0 == x1 && y0 == y1) return 0;
    Box b;
    b.add(x0, y0);
    b.add(x1, y1);
    return for_windows(d, window, [&](int w) { set_view(d, w, fit_box(d->windows[w], b, 0), true); });
}

// Scales a window while the sheet point under the given pixel stays put. In a window 800 wide,
// zooming from 2 to 4 pixels per unit at sx = 600, that point lies 100 right of the old centre and
// must end 200 / 4 = 50 right of the new one, so the centre moves right by 50.
static int zoom_about(GfxDisplay d, int window, double factor, double sx, double sy) {
    if (!(factor > 0) || !std::isfinite(factor)) return 0;
    return for_windows(d, window, [&](int w) {
        Window& win = d->windows[w];
        int width, height;
        window_size(win, &width, &height);
        double X, Y;
        screen_to_sheet(win, width, height, sx, sy, &X, &Y);
        ViewState v = win.view;
        v.ppu *= factor;
        // Keep (X, Y) under (sx, sy).
        v.cx = X - (sx - width / 2.0) / v.ppu;
        // The sign differs from the line for x because screen y grows downwards while sheet y
        // grows upwards.
        v.cy = Y + (sy - height / 2.0) / v.ppu;
        set_view(d, w, v, true);
    });
}

// 25 percent multiplies the scale by 1.25 here, and gfxZoomOutFromXY by 1 / 1.25 = 0.8, so equal
// steps in and out at the same pixel cancel.
int gfxZoomInToXY(GfxDisplay d, int window, double percent, double sx, double sy) {
    if (!(percent > 0)) return 0;
    return zoom_about(d, window, 1 + percent / 100, sx, sy);
}

int gfxZoomOutFromXY(GfxDisplay d, int window, double percent, double sx, double sy) {
    if (!(percent > 0)) return 0;
    return zoom_about(d, window, 1 / (1 + percent / 100), sx, sy);
}

int gfxScroll(GfxDisplay d, int window, double dx, double dy) {
    if (!std::isfinite(dx) || !std::isfinite(dy)) return 0;
    return for_windows(d, window, [&](int w) {
        ViewState v = d->windows[w].view;
        // The distance is in pixels, so the same step moves further over the sheet when zoomed
        // out. Positive values move the view right and down. Each scroll is a history entry of its
        // own.
        v.cx += dx / v.ppu;
        v.cy -= dy / v.ppu;
        set_view(d, w, v, true);
    });
}

int gfxZoomDrawing(GfxDisplay d, int window) {
    if (!d || d->extents.empty()) return 0;
    // -2 sets the view of all windows without repainting; -1 does the same with a repaint.
    bool repaint = window != -2;
    return for_windows(d, window, [&](int w) { set_view(d, w, fit_box(d->windows[w], d->extents, 0.02), repaint); });
}

// Takes the stored view directly instead of through set_view, which would cut off the views ahead.
// At the oldest view nothing happens, yet the call still returns 1.
int gfxZoomPrevious(GfxDisplay d, int window) {
    return for_windows(d, window, [&](int w) {
        Window& win = d->windows[w];
        if (win.history_pos == 0) return;
        --win.history_pos;
        win.view = win.history[win.history_pos];
        redraw_window(d, w);
    });
}

int gfxZoomNext(GfxDisplay d, int window) {
    return for_windows(d, window, [&](int w) {
        Window& win = d->windows[w];
        if (win.history_pos + 1 >= win.history.size()) return;
        ++win.history_pos;
        win.view = win.history[win.history_pos];
        redraw_window(d, w);
    });
}

// Layer and depth masks play no part: hidden elements count as long as their view is shown. With
// nothing to measure the former extents are kept and 0 is returned. The windows do not move until
// a zoom uses the result.
int gfxUpdateExtents(GfxDisplay d) {
    if (!d) return 0;
    Box b;
    if (d->views[0].defined) b = view_sheet_box(d, 0);
    for (const auto& e : d->elements)
        if (e.alive && e.geom && e.geom->has_points && view_shown(d, e.view)) b.add(e.sheet);
    if (b.empty()) return 0;
    d->extents = b;
    return 1;
}

int gfxGetExtents(GfxDisplay d, double* x0, double* y0, double* x1, double* y1) {
    if (!d || d->extents.empty()) return 0;
    *x0 = d->extents.x0;
    *y0 = d->extents.y0;
    *x1 = d->extents.x1;
    *y1 = d->extents.y1;
    return 1;
}

// This call has to show the new view, so the quiet -2 becomes -1.
int gfxRedrawNewView(GfxDisplay d, int window) { return gfxZoomDrawing(d, window == -2 ? -1 : window); }

// ---------------------------------------------------------------------------
// Redraw

int gfxRedraw(GfxDisplay d, int window) {
    return for_windows(d, window, [&](int w) { redraw_window(d, w); });
}

// The window is only checked. The code is stored on the element itself and its area patched in
// every window. It lasts until gfxRefresh or a redraw resets it.
int gfxRedrawElement(GfxDisplay d, int window, GfxElement element, int code) {
    Element* e = element_of(d, element);
    if (!e ||
        (code != GFX_DRAW_PLAIN && code != GFX_DRAW_HIGHLIGHTED && code != GFX_DRAW_FLAGGED && code != GFX_DRAW_ERASED))
        return 0;
    if (window != -1 && !valid_window(d, window)) return 0;
    e->draw_code = code;
    // On the pending list, so that the next gfxRefresh takes the code back.
    mark_pending(d, slot_of(element));
    dirty_sheet_box(d, e->sheet);
    return 1;
}

// Chooses the cheaper way: a full redraw only after a scene change, otherwise patches for the
// pending elements. Their draw codes are reset, so they appear by their status bits again.
int gfxRefresh(GfxDisplay d, int window) {
    if (!d) return 0;
    if (d->scene_changed) return gfxRedraw(d, window);
    for (int slot : d->pending) {
        Element& e = d->elements[slot];
        // A slot can be listed twice if its element was deleted and the slot given out again; the
        // first pass clears the flag and the second is skipped here.
        if (!e.pending) continue;
        e.pending = false;
        if (!e.alive) continue;
        e.draw_code = 0;
        dirty_sheet_box(d, e.sheet);
    }
    d->pending.clear();
    return for_windows(d, window, [&](int w) {
        // A window emptied by gfxClearWindow has lost its whole picture, so patches would not be
        // enough.
        if (d->windows[w].cleared) redraw_window(d, w);
    });
}

// Elements are untouched. The cleared flag stays set until redraw_window runs, either directly or
// through gfxRefresh.
int gfxClearWindow(GfxDisplay d, int window) {
    return for_windows(d, window, [&](int w) {
        Window& win = d->windows[w];
        win.cleared = true;
        win.full_dirty = true;
        win.xor_markers.clear();
        request_repaint(win);
    });
}

// ---------------------------------------------------------------------------
// Elements

GfxRun& GfxElementData::add_polyline(const GfxPoint* points, int count) {
    // The caller may set attributes on the returned run, but before adding the next one, since the
    // growing list may move it. Null points or a count below 1 leave a run without points.
    runs.emplace_back();
    runs.back().kind = GFX_RUN_POLYLINE;
    if (points && count > 0) runs.back().points.assign(points, points + count);
    return runs.back();
}

GfxRun& GfxElementData::add_polyline(std::vector<GfxPoint>&& points) {
    runs.emplace_back();
    runs.back().kind = GFX_RUN_POLYLINE;
    runs.back().points = std::move(points);
    return runs.back();
}

GfxRun& GfxElementData::add_polygon(const GfxPoint* points, int count) {
    GfxRun& r = add_polyline(points, count);
    r.kind = GFX_RUN_POLYGON;
    return r;
}

GfxRun& GfxElementData::add_marker(double x, double y, int code) {
    runs.emplace_back();
    runs.back().kind = GFX_RUN_MARKER;
    runs.back().marker = code;
    runs.back().points.push_back({x, y});
    return runs.back();
}

GfxRun& GfxElementData::add_text(const char* text, double x, double y, double height, double width_factor, double angle,
                                 double slant, int alignment) {
    runs.emplace_back();
    GfxRun& r = runs.back();
    r.kind = GFX_RUN_TEXT;
    GfxTextStyle st;
    st.height = height;
    st.width_factor = width_factor;
    st.angle = angle;
    st.slant = slant;
    st.alignment = alignment;
    // The text becomes strokes at once, so nothing later needs the string. The points are pairs,
    // one pair to a stroke, as for_each_polyline reads them.
    gfxTextVectors(text, x, y, st, r.points);
    return r;
}

GfxElement gfxCreateElement(GfxDisplay d, int entity, int view, GfxElementData data) {
    if (!d || !valid_view(view)) return 0;
    int slot;
    uint32_t generation;
    if (!d->free_slots.empty()) {
        slot = d->free_slots.back();
        d->free_slots.pop_back();
        // One above the deleted element's generation, so handles still held for that element do
        // not match the new one.
        generation = d->elements[slot].generation + 1;
    } else {
        // The slot number has to fit into its part of the handle; beyond that no element is made
        // and 0 is returned.
        if (d->elements.size() >= kSlotMask - 1) return 0;
        slot = static_cast<int>(d->elements.size());
        d->elements.emplace_back();
        generation = d->first_generation;
    }
    Element& e = d->elements[slot];
    // Clears what the slot held before, so attributes and status start at their defaults.
    e = Element{};
    e.alive = true;
    e.generation = generation & kGenerationMask;
    e.entity = entity;
    e.view = view;
    e.seq = d->next_seq++;
    e.geom = make_geometry(std::move(data));
    e.has_points = e.geom->has_points;
    ++d->live_elements;
    // Needs the view and the geometry set above. The new element is only marked pending, not
    // patched in at once: it waits for the next gfxRefresh or redraw.
    reindex(d, slot);
    mark_pending(d, slot);
    order_add(d, slot);
    return handle_of(slot, e.generation);
}

// Handle, attributes and place in the draw order stay; only the geometry changes.
int gfxReplaceElement(GfxDisplay d, GfxElement element, GfxElementData data) {
    Element* e = element_of(d, element);
    if (!e) return 0;
    // The old area must be marked before the box is replaced, or the former picture would remain.
    // The second mark below covers the new area.
    if (element_drawn(d, *e)) dirty_sheet_box(d, e->sheet);
    e->geom = make_geometry(std::move(data));
    e->has_points = e->geom->has_points;
    reindex(d, slot_of(element));
    if (element_drawn(d, *e)) dirty_sheet_box(d, e->sheet);
    return 1;
}

int gfxSetElementView(GfxDisplay d, GfxElement element, int view) {
    Element* e = element_of(d, element);
    if (!e || !valid_view(view)) return 0;
    // Marked under the old view and again under the new one, as the element leaves one place and
    // appears in another.
    dirty_sheet_box(d, e->sheet);
    e->view = view;
    reindex(d, slot_of(element));
    dirty_sheet_box(d, e->sheet);
    return 1;
}

int gfxDeleteElement(GfxDisplay d, GfxElement element) {
    Element* e = element_of(d, element);
    if (!e) return 0;
    // Uses the element's box and state, so it has to come before they are wiped.
    if (element_drawn(d, *e)) dirty_sheet_box(d, e->sheet);
    // Running and suspended drags may still name this element. Zeroing the handle keeps end_drag
    // from looking for it.
    if (d->dyn.element == element) d->dyn.element = 0;
    for (auto& s : d->dyn_stack)
        if (s.element == element) s.element = 0;
    int slot = slot_of(element);
    // Before the reset below, which would wipe the box the index entry was made with.
    d->index.remove(d->elements, slot);
    // The generation outlives the reset, because gfxCreateElement counts on from it when the slot
    // is used again.
    uint32_t generation = e->generation;
    *e = Element{};
    e->generation = generation;
    d->free_slots.push_back(slot);
    --d->live_elements;
    // The order entry is left in the list and only counted; draw_order drops it later.
    ++d->order_stale;
    return 1;
}

void gfxDeleteAllElements(GfxDisplay d) {
    if (!d) return;
    // Handles given out before must stay dead: new slots start past every
    // generation used so far.
    uint32_t top = d->first_generation;
    // With a first generation of 0 and slots at generations 0 and 2, new slots start at 3.
    for (const auto& e : d->elements) top = std::max(top, e.generation + 1);
    d->first_generation = top & kGenerationMask;
    d->elements.clear();
    d->free_slots.clear();
    // The list holds slot numbers of the emptied array, so gfxRefresh would read past its end if
    // they stayed.
    d->pending.clear();
    d->order.clear();
    d->order_sorted = true;
    d->order_stale = 0;
    d->live_elements = 0;
    // The cell size follows the sheet, not the elements, so it is carried over.
    double cell = d->index.cell();
    d->index.reset(cell);
    d->dyn.element = 0;
    for (auto& s : d->dyn_stack) s.element = 0;
    for (auto& w : d->windows)
        if (w.exists) {
            w.full_dirty = true;
            request_repaint(w);
        }
}

int gfxElementEntity(GfxDisplay d, GfxElement element) {
    Element* e = element_of(d, element);
    return e ? e->entity : 0;
}

int gfxElementCount(GfxDisplay d) { return d ? d->live_elements : 0; }

int gfxSetElementAttributes(GfxDisplay d, GfxElement element, int plain, int layer, int /*reserved*/, int depth_index,
                            int colour, int line_style, int weight, int type, int /*flags*/) {
    Element* e = element_of(d, element);
    if (!e) return 0;
    // All values are tested before any is stored, so a refused call changes nothing. For line
    // style and weight -1 means leave as it is; a weight of 0 is refused.
    if ((plain != 0 && plain != 1) || layer < 0 || layer > 255 || depth_index < 0 || depth_index > 255 || colour < 0 ||
        colour >= GFX_COLOUR_COUNT || line_style < -1 || line_style > 15 || weight < -1 || weight == 0 || weight > 15 ||
        type < 0 || type > 64)
        return 0;
    // Remembered because the change may hide the element, say on a masked layer; its old area must
    // then still be patched.
    bool before = element_drawn(d, *e);
    const bool reordered = e->depth_index != depth_index;
    e->plain = plain;
    e->layer = layer;
    e->depth_index = depth_index;
    // The draw key contains the depth, so the element gets a new entry and the old one is left
    // behind as stale.
    if (reordered) {
        ++d->order_stale;
        order_add(d, slot_of(element));
    }
    e->colour = colour;
    if (line_style >= 0) e->line_style = line_style;
    if (weight >= 1) e->weight = weight;
    e->type = type;
    if (before || element_drawn(d, *e)) dirty_sheet_box(d, e->sheet);
    return 1;
}

int gfxGetElementAttributes(GfxDisplay d, GfxElement element, GfxElementAttributes* out) {
    Element* e = element_of(d, element);
    if (!e || !out) return 0;
    *out = {e->plain, e->layer, e->depth_index, e->colour, e->line_style, e->weight, e->type};
    return 1;
}

// With apply at 0 it only reads the status. A dead handle gives -1, since 0 is a proper status.
int gfxSetStatusBits(GfxDisplay d, GfxElement element, int set, int clear, int apply) {
    Element* e = element_of(d, element);
    if (!e) return -1;
    if (apply) {
        // Clearing comes last, so a bit named in both set and clear ends up off. The change shows
        // at the next gfxRefresh, not at once.
        int status = (e->status | set) & ~clear;
        if (status != e->status) mark_pending(d, slot_of(element));
        e->status = status;
    }
    return e->status;
}

// In model units of the element's view, in the order x0, y0, x1, y1. The array is left untouched
// when 0 is returned.
int gfxGetElementExtents(GfxDisplay d, GfxElement element, double extents[4]) {
    Element* e = element_of(d, element);
    if (!e || !e->geom || e->geom->box.empty()) return 0;
    extents[0] = e->geom->box.x0;
    extents[1] = e->geom->box.y0;
    extents[2] = e->geom->box.x1;
    extents[3] = e->geom->box.y1;
    return 1;
}

int gfxHasGraphicData(GfxDisplay d, GfxElement element) {
    Element* e = element_of(d, element);
    return e && e->geom && e->geom->has_points ? 1 : 0;
}

// The polylines a run draws: a polyline run is one, a filled area one
// closed outline, and a text run one polyline per chain of strokes (a
// stroke that starts where the one before ended continues its polyline).
// The points of run i as handed over.
static std::span<const GfxPoint> run_points(const Geometry& g, size_t i) {
    // A run with a matrix gives its points before the transform, since gfxUserDraw passes the
    // matrix along. For the others make_geometry dropped the handed points and the model points
    // stand in.
    if (!g.handed.empty() && g.handed[i].has_matrix) return g.handed[i].points;
    return g.model(i);
}

template <class F>
static bool for_each_polyline(GfxRunKind kind, std::span<const GfxPoint> points, F&& f) {
    // Three numbers to a point, with z as 0, the layout gfxUserDraw counts on when it divides the
    // size by 3.
    std::vector<double> pts;
    auto put = [&](const GfxPoint& p) {
        pts.push_back(p.x);
        pts.push_back(p.y);
        pts.push_back(0);
    };
    if (kind != GFX_RUN_TEXT) {
        for (const GfxPoint& p : points) put(p);
        // An area of fewer than three points is left open, as there is nothing to close.
        if (kind == GFX_RUN_POLYGON && points.size() >= 3) put(points.front());
        return f(pts);
    }
    // Strokes (0,0)-(1,0), (1,0)-(1,2) and (5,0)-(6,0) give two polylines, one of three points and
    // one of two. The comparison is exact, so only strokes sharing the very same point are joined.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        const GfxPoint& a = points[i];
        const size_t n = pts.size();
        if (n && (pts[n - 3] != a.x || pts[n - 2] != a.y)) {
            if (!f(pts)) return false;
            pts.clear();
        }
        if (pts.empty()) put(a);
        put(points[i + 1]);
    }
    // Hands over the last chain, which no following stroke has closed.
    return pts.empty() || f(pts);
}

int gfxUserDraw(GfxDisplay d, GfxElement element, GfxUserDrawProc proc, void* data) {
    Element* e = element_of(d, element);
    if (!e || !proc) return 0;
    auto geom = e->geom;  // the callback may replace the element
    for (size_t i = 0; i < geom->runs.size(); ++i) {
        // The callback gets untransformed points with their matrix and origin, or model points
        // with a null matrix. An empty handed list means origin (0, 0) for all runs.
        const GfxRun* handed = geom->handed.empty() ? nullptr : &geom->handed[i];
        double origin[3] = {handed ? handed->origin.x : 0, handed ? handed->origin.y : 0, 0};
        const double* matrix = handed && handed->has_matrix ? handed->matrix : nullptr;
        if (!for_each_polyline(geom->runs[i].kind, run_points(*geom, i), [&](const std::vector<double>& pts) {
                // A zero from the callback stops the whole walk, later runs included, and
                // gfxUserDraw then returns 0.
                return proc(static_cast<int>(pts.size() / 3), pts.data(), matrix, origin, data) != 0;
            }))
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Masks, colours, switches

static void repaint_all(GfxDisplay d) {
    d->scene_changed = true;
    for (auto& w : d->windows)
        if (w.exists) {
            w.full_dirty = true;
            request_repaint(w);
        }
}

int gfxSetLayerMask(GfxDisplay d, const uint8_t mask[256]) {
    if (!d || !mask) return 0;
    // Setting an equal mask costs no redraw. The comparison has to precede the copy.
    if (std::memcmp(d->layer_mask, mask, 256) != 0) d->scene_changed = true;
    std::memcpy(d->layer_mask, mask, 256);
    return 1;
}

int gfxSetDepthMask(GfxDisplay d, const uint8_t mask[256]) {
    if (!d || !mask) return 0;
    if (std::memcmp(d->depth_mask, mask, 256) != 0) d->scene_changed = true;
    std::memcpy(d->depth_mask, mask, 256);
    return 1;
}

int gfxSetDisplayColour(GfxDisplay d, int index, uint32_t colour) {
    if (!d || index < 0 || index >= GFX_COLOUR_COUNT) return 0;
    // The top byte is dropped on both sides of the change, so a difference there alone does not
    // count as a new colour.
    if (d->colours[index] != (colour & 0x00FFFFFFu)) d->scene_changed = true;
    d->colours[index] = colour & 0x00FFFFFFu;
    return 1;
}

uint32_t gfxGetDisplayColour(GfxDisplay d, int index) {
    if (!d || index < 0 || index >= GFX_COLOUR_COUNT) return 0;
    return d->colours[index];
}

int gfxSetDisplayReverseOrder(GfxDisplay d) {
    if (!d) return 0;
    if (d->reverse_order) return 1;
    d->scene_changed = true;
    d->reverse_order = true;
    // After the flag is set, since the new keys are computed from it.
    order_rebuild(d);
    return 1;
}

// Modes are 0 for on, 1 for off and 2 for dots. A redraw is due only when the mode really changes.
int gfxSetSymbolsOn(GfxDisplay d) {
    if (!d) return 0;
    if (d->symbol_mode != 0) d->scene_changed = true;
    d->symbol_mode = 0;
    return 1;
}
int gfxSetSymbolsOff(GfxDisplay d) {
    if (!d) return 0;
    if (d->symbol_mode != 1) d->scene_changed = true;
    d->symbol_mode = 1;
    return 1;
}
int gfxSetSymbolsDot(GfxDisplay d) {
    if (!d) return 0;
    if (d->symbol_mode != 2) d->scene_changed = true;
    d->symbol_mode = 2;
    return 1;
}
int gfxSymbolMode(GfxDisplay d) { return d ? d->symbol_mode : 0; }

int gfxSetFrames(GfxDisplay d, int on) {
    if (!d) return 0;
    d->frames = on != 0;
    repaint_all(d);
    return 1;
}

int gfxAddOrientation(GfxDisplay d, int plane, const double matrix[9]) {
    // Planes run from 1 to 3 and index the arrays directly. The matrix is copied, so the caller
    // need not keep it.
    if (!d || plane < 1 || plane > 3 || !matrix) return 0;
    std::memcpy(d->orientations[plane], matrix, sizeof(double) * 9);
    d->orientation_set[plane] = true;
    return 1;
}

int gfxGetOrientation(GfxDisplay d, int plane, double matrix[9]) {
    if (!d || plane < 1 || plane > 3 || !d->orientation_set[plane]) return 0;
    std::memcpy(matrix, d->orientations[plane], sizeof(double) * 9);
    return 1;
}

// Returns 0 for success, unlike most calls here: 1 for bad arguments, 2 for a file that does not
// open, otherwise the probe's own code. All checks come before the first change, so a failure
// keeps the former background.
int gfxSetBackgroundImage(GfxDisplay d, const char* name, int fit, double x0, double y0, double x1, double y1) {
    if (!d) return 1;
    if (!name || !*name) {
        d->background_name.clear();
        d->background_fit = 0;
        // The serial rises on every accepted call, also for the same name, so a change can be
        // noticed without comparing names.
        ++d->background_serial;
        repaint_all(d);
        return 0;
    }
    if (fit < 1 || fit > 3) return 1;
    // Only fit 3 needs the corners in order; the negated test refuses NaN as well.
    if (fit == 3 && !(x0 < x1 && y0 < y1)) return 1;
    FILE* f = gfxOpenInputFile(name, "rb");
    if (!f) return 2;
    std::fclose(f);
    if (const int problem = image_probe ? image_probe(name) : 0) return problem;
    d->background_name = name;
    d->background_fit = fit;
    d->background_corners[0] = x0;
    d->background_corners[1] = y0;
    d->background_corners[2] = x1;
    d->background_corners[3] = y1;
    ++d->background_serial;
    repaint_all(d);
    return 0;
}

// ---------------------------------------------------------------------------
// Soft fonts

int gfxOpenSoftfont(GfxDisplay d, const char* name) {
    if (!d || !name) return 0;
    if (find_soft_font(d, name)) return 1;
    // One font can be opened by name alone; others must have been added with gfxAddSoftfont, and
    // are then found above. The name is stored in this spelling whatever case was asked for.
    if (strcasecmp(name, "Kelda") != 0) return 0;
    GfxSoftFont f;
    std::snprintf(f.name, sizeof f.name, "%s", "Kelda");
    f.kind = 2;
    d->soft_fonts.push_back(f);
    d->scene_changed = true;
    return 1;
}

int gfxAddSoftfont(GfxDisplay d, const GfxSoftFont* font) {
    if (!d || !font) return 0;
    // The length is bounded because the caller's array may lack a terminator. A name that fills
    // the array is refused, so stored names can be read as strings.
    size_t len = strnlen(font->name, sizeof font->name);
    if (len == 0 || len >= sizeof font->name) return 0;
    // At most 16 dash lengths, and an even number, so they come in pairs.
    if (font->dash_count < 0 || font->dash_count > 16 || font->dash_count % 2) return 0;
    if (!(font->width >= 0) || !std::isfinite(font->width)) return 0;
    double sum = 0;
    for (int i = 0; i < font->dash_count; ++i) {
        if (!(font->dashes[i] >= 0) || !std::isfinite(font->dashes[i])) return 0;
        sum += font->dashes[i];
    }
    // Single lengths may be 0, but a pattern of no length at all could never move along a line.
    if (font->dash_count > 0 && !(sum > 0)) return 0;
    for (auto& f : d->soft_fonts)
        if (strcasecmp(f.name, font->name) == 0) {
            // A font of the same name is replaced in place and keeps its position in the list. It
            // may already be in use, so the windows are repainted at once.
            f = *font;
            repaint_all(d);
            return 1;
        }
    d->soft_fonts.push_back(*font);
    d->scene_changed = true;
    return 1;
}

// The result points into the display's list, see find_soft_font.
const GfxSoftFont* gfxGetSoftfont(GfxDisplay d, const char* name) {
    if (!d || !name) return nullptr;
    return find_soft_font(d, name);
}

std::vector<std::string> gfxGetSoftfontDB(GfxDisplay d) {
    std::vector<std::string> names;
    if (!d) return names;
    for (const auto& f : d->soft_fonts) names.emplace_back(f.name);
    return names;
}

int gfxRemoveSoftfont(GfxDisplay d, const char* name) {
    if (!d || !name) return 0;
    for (auto it = d->soft_fonts.begin(); it != d->soft_fonts.end(); ++it)
        if (strcasecmp(it->name, name) == 0) {
            d->soft_fonts.erase(it);
            repaint_all(d);
            // Returns straight after the erase, which makes the iterator useless for going on.
            return 1;
        }
    return 0;
}

// ---------------------------------------------------------------------------
// Temporary graphics

static void overlay_changed(GfxDisplay d) {
    for (auto& w : d->windows)
        if (w.exists) request_repaint(w);
}

static int add_tmp(GfxDisplay d, TmpItem&& item) {
    // Handles count up and are not given out again after a removal, so an old handle cannot hit a
    // newer item. Items stand in creation order, which gfxBackupTmpgfx depends on.
    item.handle = d->next_tmp_handle++;
    int h = item.handle;
    d->tmp.push_back(std::move(item));
    overlay_changed(d);
    return h;
}

int gfxCreateTmpVector(GfxDisplay d, int group, int view, const GfxPoint* points, int count) {
    // Groups run from 1 to 15, and a failed call returns 0.
    if (!d || group < 1 || group > 15 || !valid_view(view) || !points || count < 1) return 0;
    TmpItem t;
    t.group = group;
    t.view = view;
    t.kind = 1;
    t.lines.emplace_back(points, points + count);
    t.line_kinds.push_back(GFX_RUN_POLYLINE);
    return add_tmp(d, std::move(t));
}

int gfxCreateTmpSymbol(GfxDisplay d, int group, int view, double x, double y, int code) {
    if (!d || group < 1 || group > 15 || !valid_view(view) || !std::isfinite(x) || !std::isfinite(y)) return 0;
    TmpItem t;
    t.group = group;
    t.view = view;
    t.kind = 2;
    t.x = x;
    t.y = y;
    t.code = code;
    return add_tmp(d, std::move(t));
}

// Copies the element's model points, so the temporary picture stays as it is when the element is
// changed or deleted later.
int gfxCreateTmpEntity(GfxDisplay d, int group, GfxElement element, double x, double y, const double* matrix) {
    Element* e = element_of(d, element);
    if (!e || group < 1 || group > 15 || !e->geom) return 0;
    TmpItem t;
    t.group = group;
    t.view = e->view;
    t.kind = 3;
    t.x = x;
    t.y = y;
    // Without a matrix the copy is only shifted: with (x, y) = (100, 0) the point (3, 4) lands on
    // (103, 4). A given matrix has the same layout as in append_model_points, so entries 3 and 4
    // form the second row.
    double m[4] = {1, 0, 0, 1};
    if (matrix) {
        m[0] = matrix[0];
        m[1] = matrix[1];
        m[2] = matrix[3];
        m[3] = matrix[4];
    }
    for (size_t i = 0; i < e->geom->runs.size(); ++i) {
        std::vector<GfxPoint> line;
        line.reserve(e->geom->model(i).size());
        for (const GfxPoint& p : e->geom->model(i))
            line.push_back({x + m[0] * p.x + m[1] * p.y, y + m[2] * p.x + m[3] * p.y});
        t.lines.push_back(std::move(line));
        t.line_kinds.push_back(e->geom->runs[i].kind);
    }
    return add_tmp(d, std::move(t));
}

int gfxClearTmpgfx(GfxDisplay d, int handle) {
    if (!d) return 0;
    for (auto it = d->tmp.begin(); it != d->tmp.end(); ++it)
        if (it->handle == handle) {
            d->tmp.erase(it);
            overlay_changed(d);
            return 1;
        }
    return 0;
}

// Takes back the newest item of a group, which is why the search runs from the end.
int gfxBackupTmpgfx(GfxDisplay d, int group) {
    if (!d) return 0;
    for (auto it = d->tmp.rbegin(); it != d->tmp.rend(); ++it)
        if (it->group == group) {
            // A reverse iterator's base lies one past its element, so it is advanced first to make
            // the base point at the item itself.
            d->tmp.erase(std::next(it).base());
            overlay_changed(d);
            return 1;
        }
    return 0;
}

int gfxClearTmpGroup(GfxDisplay d, int group) {
    if (!d) return 0;
    size_t before = d->tmp.size();
    d->tmp.erase(std::remove_if(d->tmp.begin(), d->tmp.end(), [&](const TmpItem& t) { return t.group == group; }),
                 d->tmp.end());
    if (d->tmp.size() != before) overlay_changed(d);
    return 1;
}

int gfxClearAllTmpgfx(GfxDisplay d) {
    if (!d) return 0;
    if (!d->tmp.empty()) overlay_changed(d);
    d->tmp.clear();
    return 1;
}

int gfxTmpCount(GfxDisplay d, int group) {
    if (!d) return 0;
    // -1 counts the items of all groups.
    if (group == -1) return static_cast<int>(d->tmp.size());
    return static_cast<int>(
        std::count_if(d->tmp.begin(), d->tmp.end(), [&](const TmpItem& t) { return t.group == group; }));
}

// ---------------------------------------------------------------------------
// XOR markers

int gfxDrawXorSymbol(GfxDisplay d, int window, int view, double x, double y, int code) {
    if (!d || !valid_view(view)) return 0;
    return for_windows(d, window, [&](int w) {
        Window& win = d->windows[w];
        double sx, sy;
        gfxModelToScreen(d, w, view, x, y, &sx, &sy);
        // Keeps the rounded values within the range of int; the negated form refuses NaN too.
        if (!(std::fabs(sx) < 1e9) || !(std::fabs(sy) < 1e9)) return;
        XorMarker m = {static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)), code & 0xff};
        // Position and code packed into one number: x from bit 32 up, y from bit 8 and the code in
        // the lowest byte. The casts to unsigned keep a negative y from spreading its sign over
        // all upper bits.
        uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(m.x)) << 32) ^
                       (static_cast<uint64_t>(static_cast<uint32_t>(m.y)) << 8) ^ static_cast<uint64_t>(m.code);
        auto it = win.xor_markers.find(key);
        if (it != win.xor_markers.end()) win.xor_markers.erase(it);
        else win.xor_markers.emplace(key, m);
        request_repaint(win);
    });
}

int gfxXorCount(GfxDisplay d, int window) {
    if (!valid_window(d, window)) return 0;
    return static_cast<int>(d->windows[window].xor_markers.size());
}

// ---------------------------------------------------------------------------
// Dynamics

static void end_drag(GfxDisplay d, Dynamics& dyn) {
    if (dyn.kind == GFX_DYN_ELEMENT && dyn.element) {
        Element* e = element_of(d, dyn.element);
        if (e && !dyn.element_had_drag_bit) {
            e->status &= ~GFX_STATUS_DRAGGED;
            dirty_sheet_box(d, e->sheet);
        }
    }
}

int gfxDynamicsOn(GfxDisplay d, int window, int kind, double ax, double ay, GfxElement element, double w, double h) {
    if (!valid_window(d, window) || kind < 1 || kind > 4) return 0;
    Element* e = nullptr;
    // Checked before the running drag is ended, so a bad handle leaves that drag going.
    if (kind == GFX_DYN_ELEMENT && !(e = element_of(d, element))) return 0;
    // Must come before the new element's drag bit is read. Restarting a drag on the same element
    // would otherwise find the bit still set, take it for the element's own and leave the element
    // hidden afterwards.
    if (d->dyn.active == 1) end_drag(d, d->dyn);
    Dynamics dyn;
    dyn.active = 1;
    dyn.window = window;
    dyn.kind = kind;
    dyn.ax = ax;
    dyn.ay = ay;
    dyn.w = w;
    dyn.h = h;
    if (e) {
        dyn.element = element;
        dyn.element_had_drag_bit = (e->status & GFX_STATUS_DRAGGED) != 0;
        if (!dyn.element_had_drag_bit) {
            dirty_sheet_box(d, e->sheet);
            e->status |= GFX_STATUS_DRAGGED;
        }
    }
    d->dyn = dyn;
    request_repaint(d->windows[window]);
    return 1;
}

// The repaint is asked for before the state is reset, because the window number comes from it.
// Suspended states stay on the stack.
int gfxDynamicsOff(GfxDisplay d) {
    if (!d) return 0;
    if (d->dyn.active == 1) end_drag(d, d->dyn);
    if (d->dyn.active && valid_window(d, d->dyn.window)) request_repaint(d->windows[d->dyn.window]);
    d->dyn = Dynamics{};
    return 1;
}

// The drag bit is not taken back, so a dragged element stays hidden while suspended. An idle state
// is pushed too, which keeps suspend and resume calls in pairs.
int gfxDynamicsSuspend(GfxDisplay d) {
    if (!d) return 0;
    d->dyn_stack.push_back(d->dyn);
    if (d->dyn.active && valid_window(d, d->dyn.window)) request_repaint(d->windows[d->dyn.window]);
    d->dyn = Dynamics{};
    return 1;
}

int gfxDynamicsResume(GfxDisplay d) {
    if (!d || d->dyn_stack.empty()) return 0;
    // A drag begun since the suspend is ended properly first, or its element would stay hidden.
    if (d->dyn.active == 1) end_drag(d, d->dyn);
    d->dyn = d->dyn_stack.back();
    d->dyn_stack.pop_back();
    // The element may have been deleted meanwhile; the state is then dropped rather than resumed
    // with nothing to drag.
    if (d->dyn.kind == GFX_DYN_ELEMENT && !element_of(d, d->dyn.element)) d->dyn = Dynamics{};
    if (d->dyn.active && valid_window(d, d->dyn.window)) request_repaint(d->windows[d->dyn.window]);
    return 1;
}

// Changes the 2 by 2 matrix of the current state, stored by rows. The angle is in radians, and an
// unknown op returns 0 with the matrix unchanged.
int gfxDynamicsModify(GfxDisplay d, double angle, double scale, int op) {
    if (!d || !std::isfinite(angle) || !std::isfinite(scale)) return 0;
    double* m = d->dyn.m;
    double c = std::cos(angle), s = std::sin(angle);
    switch (op) {
    case GFX_DYN_TURN: {
        // The turn is applied on top of what the matrix already does, so repeated calls add up:
        // two turns of 45 degrees at scale 2 make one of 90 degrees at scale 4.
        double r[4] = {c * scale, -s * scale, s * scale, c * scale};
        // Built in a separate array, since each product needs the old entries.
        double n[4] = {r[0] * m[0] + r[1] * m[2], r[0] * m[1] + r[1] * m[3], r[2] * m[0] + r[3] * m[2],
                       r[2] * m[1] + r[3] * m[3]};
        std::memcpy(m, n, sizeof n);
        break;
    }
    case GFX_DYN_MIRROR_Y:
        // Negating the second row flips y after all that was applied before.
        m[2] = -m[2];
        m[3] = -m[3];
        break;
    case GFX_DYN_SET_TURN:
        // Replaces the matrix, so earlier scaling and mirroring are lost and the scale argument is
        // not used.
        m[0] = c;
        m[1] = -s;
        m[2] = s;
        m[3] = c;
        break;
    case GFX_DYN_RESET_TURN:
        m[0] = 1;
        m[1] = 0;
        m[2] = 0;
        m[3] = 1;
        break;
    default: return 0;
    }
    if (d->dyn.active && valid_window(d, d->dyn.window)) request_repaint(d->windows[d->dyn.window]);
    return 1;
}

int gfxGetDynamics(GfxDisplay d, GfxDynamicsState* out) {
    if (!d || !out) return 0;
    const Dynamics& y = d->dyn;
    // 1 means running, 2 that the latest suspended state was active, 0 neither. The fields below
    // are then taken from whichever state that is.
    int active = y.active ? 1 : (d->dyn_stack.empty() || !d->dyn_stack.back().active ? 0 : 2);
    const Dynamics& shown = y.active ? y : (active == 2 ? d->dyn_stack.back() : y);
    out->active = active;
    out->window = shown.window;
    out->kind = shown.kind;
    out->ax = shown.ax;
    out->ay = shown.ay;
    out->element = shown.element;
    std::memcpy(out->matrix, shown.m, sizeof out->matrix);
    // Falls back to window 0 so that a pointer position can be given even when the state names no
    // valid window.
    const Window& w = d->windows[valid_window(d, shown.window) ? shown.window : 0];
    out->px = w.pointer_x;
    out->py = w.pointer_y;
    return 1;
}

// ---------------------------------------------------------------------------
// Cursor

static LumCursorShape surface_shape(int shape) {
    switch (shape) {
    case GFX_CURSOR_BUSY: return LUM_CURSOR_BUSY;
    case GFX_CURSOR_CROSSHAIR:
    case GFX_CURSOR_COLOUR_CROSSHAIR: return LUM_CURSOR_CROSS;
    // These give a blank surface cursor, so the surface itself shows nothing for them.
    case GFX_CURSOR_FULL_CROSSHAIR:
    case GFX_CURSOR_PICK_BOX_4:
    case GFX_CURSOR_PICK_BOX_10:
    case GFX_CURSOR_PICK_BOX_20: return LUM_CURSOR_BLANK;
    case GFX_CURSOR_DRAG: return LUM_CURSOR_DRAG;
    default: return LUM_CURSOR_ARROW;
    }
}

int gfxCursorMotion(GfxDisplay d, int window, double sx, double sy) {
    if (!valid_window(d, window)) return 0;
    Window& w = d->windows[window];
    w.pointer_x = sx;
    w.pointer_y = sy;
    w.pointer_in = true;
    int s = w.cursor_shape;
    // Shapes drawn as part of the picture have to follow the pointer by repainting, as does a
    // running drag in this window. For the other shapes a move costs no repaint.
    bool drawn_cursor = s == -2 || s == 4 || s == 5 || s == 6;
    if (drawn_cursor || (d->dyn.active == 1 && d->dyn.window == window)) request_repaint(w);
    return 1;
}

int gfxSetCursor(GfxDisplay d, int window, int shape, int colour) {
    return for_windows(d, window, [&](int w) {
        Window& win = d->windows[w];
        // Reset is stored as the normal shape, so gfxGetCursor does not return it. Shapes unknown
        // to surface_shape show as an arrow, and a colour out of range becomes 0.
        win.cursor_shape = shape == GFX_CURSOR_RESET ? GFX_CURSOR_NORMAL : shape;
        win.cursor_colour = colour >= 0 && colour < GFX_COLOUR_COUNT ? colour : 0;
        if (win.surface) win.surface->set_cursor_shape(surface_shape(win.cursor_shape));
        request_repaint(win);
    });
}

int gfxGetCursor(GfxDisplay d, int window) { return valid_window(d, window) ? d->windows[window].cursor_shape : 0; }

// Hands the stored shape to the surface again without changing it, for when the surface's cursor
// was altered elsewhere.
int gfxCursorReset(GfxDisplay d, int window) {
    return for_windows(d, window, [&](int w) {
        Window& win = d->windows[w];
        if (win.surface) win.surface->set_cursor_shape(surface_shape(win.cursor_shape));
        request_repaint(win);
    });
}
