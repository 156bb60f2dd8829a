// Highlight and mark routines and the window and polygon selections.
#include <cstdlib>
#include <vector>

#include "cmdproc/runner.h"
#include "idents/idents_internal.h"

using namespace idents_detail;

namespace {

// Null without an open drawing, so the null test in each loop below also covers that case.
EntityHeader* header(int e) { return drawing_context ? dbEntityHeader(drawing_context, e) : nullptr; }

// An entity with no display element is passed over; its header bits are the caller's to change.
void status_bits(int e, int set, int clear) {
    if (GfxElement el = element_of(e)) gfxSetStatusBits(drawing_display(), el, set, clear, 1);
}

// Only a positive viewport number is converted, so points given with viewport 0 or -2 go through
// unchanged.
Point2 into_sheet(int viewport, Point2 p) {
    if (viewport > 0) dbViewToView(drawing_context, p.x, p.y, viewport, 0, &p.x, &p.y);
    return p;
}

// Only the low 16 bits of each found value are kept: 0x10005 is stored as 5. `ids` must have room
// for n entries.
int copy_ids(const std::vector<int32_t>& found, int n, int16_t* ids) {
    for (int i = 0; i < n; ++i) ids[i] = static_cast<int16_t>(found[size_t(i)] & 0xFFFF);
    return n;
}

}  // namespace

// The whole list is noted first, including ids the loop then skips. An entity already highlighted
// is left as it is, so a nonzero `mark` does not add the mark to it; mark_entities does.
void highlight_entities(const int16_t* ids, int n, int mark) {
    note_highlighted(ids, n);
    for (int i = 0; i < n; ++i) {
        EntityHeader* h = header(ids[i]);
        if (!h || (h->status & kStatusHighlighted)) continue;
        h->status |= mark ? kStatusHighlighted | kStatusMarked : kStatusHighlighted;
        status_bits(ids[i], mark ? GFX_STATUS_MARKED | GFX_STATUS_HIGHLIGHTED : GFX_STATUS_HIGHLIGHTED, 0);
        if (mark) redraw(ids[i], GFX_DRAW_HIGHLIGHTED);
    }
}

void mark_entities(const int16_t* ids, int n) {
    for (int i = 0; i < n; ++i) {
        EntityHeader* h = header(ids[i]);
        if (!h) continue;
        h->status |= kStatusMarked;
        status_bits(ids[i], GFX_STATUS_MARKED, 0);
        redraw(ids[i], GFX_DRAW_HIGHLIGHTED);
    }
}

void unhighlight_entities(const int16_t* ids, int n) {
    for (int i = 0; i < n; ++i) {
        EntityHeader* h = header(ids[i]);
        if (!h) continue;
        // The old bits are kept because both tests below need them after the header is cleared.
        // Only a marked entity was redrawn highlighted, so only that one is redrawn plain.
        const uint16_t was = h->status;
        h->status &= ~(kStatusHighlighted | kStatusMarked);
        if (was & kStatusHighlighted) status_bits(ids[i], 0, GFX_STATUS_MARKED | GFX_STATUS_HIGHLIGHTED);
        if (was & kStatusMarked) redraw(ids[i], GFX_DRAW_PLAIN);
    }
}

// The highlight comes off before the abort, while the id list is still at hand. A null or empty
// list goes straight to the abort.
void give_up(const int16_t* ids, int n) {
    if (ids && n > 0) unhighlight_entities(ids, n);
    abort_command(ABORT_NORMAL);
}

// Unlike unhighlight_entities, this clears the display bits whatever the header said and redraws
// nothing.
void clear_highlight_flags(const int16_t* ids, int n) {
    for (int i = 0; i < n; ++i) {
        EntityHeader* h = header(ids[i]);
        if (!h) continue;
        h->status &= ~(kStatusHighlighted | kStatusMarked);
        status_bits(ids[i], 0, GFX_STATUS_MARKED | GFX_STATUS_HIGHLIGHTED);
    }
}

int is_highlighted(int entity) {
    EntityHeader* h = header(entity);
    return h && (h->status & kStatusHighlighted) ? 1 : 0;
}

// Walks the whole drawing and returns how many entities it changed; those with none of the bits
// set are skipped, which spares their redraw.
int clear_all_highlights() {
    if (!drawing_context) return 0;
    int count = 0;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
        EntityHeader* h = dbEntityHeader(drawing_context, e);
        if (!h || !((h->status & (kStatusMarked | kStatusHighlighted | kStatusExtra)) || (h->selection & 0x40)))
            continue;
        h->status &= ~(kStatusMarked | kStatusHighlighted | kStatusExtra);
        h->selection &= ~0x40;
        status_bits(e, 0, GFX_STATUS_MARKED | GFX_STATUS_HIGHLIGHTED);
        redraw(e, GFX_DRAW_PLAIN);
        ++count;
    }
    return count;
}

// Touches display bits only, not the headers, and redraws once at the end instead of per entity.
void clear_all_status() {
    if (!drawing_context) return;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
        status_bits(e, 0, GFX_STATUS_FLAGGED);
    gfxRedraw(drawing_display(), -1);
}

int entities_in_window(int maximum, int16_t* ids, int viewport, int flags, Point2 c1, Point2 c2, const uint8_t* types) {
    if (maximum <= 0 || !ids || !drawing_display()) return 0;
    // -1 must become the active viewport before the corners are converted; -2 leaves them
    // unconverted and passes -1 as the restriction.
    if (viewport == -1) viewport = active_viewport;
    const int restrict_view = viewport == -2 ? -1 : viewport;
    int mode = (flags & WINDOW_INSIDE ? GFX_SELECT_INSIDE : 0) | (flags & WINDOW_CROSSING ? GFX_SELECT_CROSSING : 0) |
               (flags & WINDOW_OUTSIDE ? GFX_SELECT_OUTSIDE : 0);
    Point2 a = into_sheet(viewport, c1), b;
    if (flags & WINDOW_SQUARE) {
        // A square around corner 1, corner 2's x its half side in pixels.
        const double half = gfxPixelToDistance(drawing_display(), 0, 0, c2.x);
        // b is worked out before a is overwritten, as both need the centre: centre (50,50) and
        // half 3 give (47,47) to (53,53).
        b = {a.x + half, a.y + half};
        a = {a.x - half, a.y - half};
        if (mode == 0) mode = GFX_SELECT_INSIDE | GFX_SELECT_CROSSING;
    } else {
        b = into_sheet(viewport, c2);
    }
    std::vector<int32_t> found(size_t(maximum), 0);
    // `types` is indexed by entity type, and the call receives it from entry 1 on; null passes no
    // table.
    const int n = gfxIdentifyWindow(drawing_display(), found.data(), maximum, a.x, a.y, b.x, b.y, mode, restrict_view,
                                    types ? types + 1 : nullptr);
    return copy_ids(found, n, ids);
}

int entities_in_polygon(int maximum, int16_t* ids, int viewport, int flags, const Point2* points, int count,
                        const uint8_t* types) {
    // Fewer than three points are refused, which also guarantees that the closing test below has
    // vertices to read.
    if (maximum <= 0 || !ids || !points || count < 3 || !drawing_display()) return 0;
    if (viewport == -1) viewport = active_viewport;
    const int restrict_view = viewport == -2 ? -1 : viewport;
    const int mode = (flags & WINDOW_INSIDE ? GFX_SELECT_INSIDE : 0) |
                     (flags & WINDOW_CROSSING ? GFX_SELECT_CROSSING : 0) |
                     (flags & WINDOW_OUTSIDE ? GFX_SELECT_OUTSIDE : 0) |
                     (flags & WINDOW_BLANKED_TOO ? GFX_SELECT_BLANKED : 0);
    std::vector<double> v;
    for (int i = 0; i < count; ++i) {
        const Point2 p = into_sheet(viewport, points[i]);
        v.insert(v.end(), {p.x, p.y, 0.0});
    }
    // The outline is closed by repeating the first vertex unless the last equals it exactly: three
    // distinct corners become four vertices, 12 doubles, and size / 3 passes 4.
    if (v[0] != v[v.size() - 3] || v[1] != v[v.size() - 2]) v.insert(v.end(), {v[0], v[1], 0.0});
    std::vector<int32_t> found(size_t(maximum), 0);
    const int n = gfxIdentifyPwin(drawing_display(), found.data(), maximum, v.data(), int(v.size() / 3), mode,
                                  restrict_view, types ? types + 1 : nullptr);
    return copy_ids(found, n, ids);
}
