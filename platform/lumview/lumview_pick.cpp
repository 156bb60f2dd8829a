// Spatial index and picking: near a point, in a window, in a polygon.
//
// The index is a uniform grid over the sheet (cells about 1/128 of its
// larger side, coarser when too many elements cover many cells), hashed so
// that only cells holding something take room. Each cell's list is a chain
// through one pool of entries, one entry per (element, cell).
//
// A full sheet puts many elements in each cell, and every regeneration,
// move or stretch takes an element out and puts it back. So an element
// knows where it is indexed: its entries are linked to one another (the
// first one kept by slot) and each entry knows the one before it in its
// cell's chain. Taking an element out unlinks its own entries and never
// walks a cell's chain: the cost is that of the cells it covers, however
// many others share them. An element covering too many cells lives in the
// list every query reads, where it knows its position and leaves by a swap
// with the last. Queries read only the slot and the next link of each
// entry; the links that removal needs lie apart, so the walk of a chain
// reads what it did before and the answers are the same.
#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/lumview/lumview_internal.h"

using namespace lumview;

namespace {

// Elements covering more cells than this go to the list every query reads.
constexpr int64_t kMaxCellsPerElement = 64;

}  // namespace

// ---------------------------------------------------------------------------
// Index

void SpatialIndex::reset(double cell) {
    cell_ = cell > 0 && std::isfinite(cell) ? cell : 8.0;
    table_ = {};
    shift_ = 64;
    cells_used_ = cells_occupied_ = 0;
    entries_ = {};
    links_ = {};
    free_entry_ = kEnd;
    big_.clear();
    boxes_.clear();
    place_.clear();
    count_ = 0;
}

int32_t SpatialIndex::cell_of(double v) const {
    double c = std::floor(v / cell_);
    if (!(c > -2.0e9)) return -2000000000;
    if (!(c < 2.0e9)) return 2000000000;
    return static_cast<int32_t>(c);
}

SpatialIndex::Cell* SpatialIndex::find(uint64_t k) {
    if (table_.empty()) return nullptr;
    const size_t mask = table_.size() - 1;
    for (size_t i = place_of(k);; i = (i + 1) & mask) {
        Cell& c = table_[i];
        if (c.head == kUnused) return nullptr;
        if (c.key == k) return &c;
    }
}

// Lays the table out anew with `places` places, keeping only the cells that
// hold entries (cells whose lists emptied are dropped here, so the table
// follows what is indexed rather than every cell ever met). Entries stay
// where they are: only the cells move.
void SpatialIndex::regrow(size_t places) {
    std::vector<Cell> old;
    old.swap(table_);
    table_.assign(places, Cell{});
    shift_ = 64 - std::countr_zero(places);
    cells_used_ = 0;
    const size_t mask = places - 1;
    for (const Cell& c : old) {
        if (c.head < 0) continue;
        size_t i = place_of(c.key);
        while (table_[i].head != kUnused) i = (i + 1) & mask;
        table_[i] = c;
        ++cells_used_;
    }
}

SpatialIndex::Cell& SpatialIndex::find_or_add(uint64_t k) {
    if (2 * (cells_used_ + 1) > table_.size()) {
        // Full enough: twice as large, unless dropping the emptied cells
        // leaves room enough.
        size_t places = table_.empty() ? 1024 : table_.size();
        while (4 * (cells_occupied_ + 1) > places) places *= 2;
        regrow(places);
    }
    const size_t mask = table_.size() - 1;
    size_t i = place_of(k);
    for (; table_[i].head != kUnused; i = (i + 1) & mask)
        if (table_[i].key == k) return table_[i];
    ++cells_used_;
    table_[i].key = k;
    table_[i].head = kEnd;
    return table_[i];
}

int32_t SpatialIndex::new_entry() {
    int32_t n = free_entry_;
    if (n != kEnd) {
        free_entry_ = entries_[n].next;
        return n;
    }
    n = static_cast<int32_t>(entries_.size());
    entries_.push_back({});
    links_.push_back({});
    return n;
}

void SpatialIndex::insert(ElementStore& elements, int slot) {
    Element& e = elements[slot];
    if (e.indexed || e.sheet.empty()) return;
    e.cx0 = cell_of(e.sheet.x0);
    e.cx1 = cell_of(e.sheet.x1);
    e.cy0 = cell_of(e.sheet.y0);
    e.cy1 = cell_of(e.sheet.y1);
    e.indexed = true;
    ++count_;
    if (boxes_.size() <= static_cast<size_t>(slot)) {
        boxes_.resize(static_cast<size_t>(slot) + 1);
        place_.resize(static_cast<size_t>(slot) + 1, kEnd);
    }
    boxes_[slot] = e.sheet;
    if ((double(e.cx1) - e.cx0 + 1) * (double(e.cy1) - e.cy0 + 1) > double(kMaxCellsPerElement)) {
        e.big = true;
        place_[slot] = static_cast<int32_t>(big_.size());
        big_.push_back(slot);
        return;
    }
    e.big = false;
    // The element's entries, linked in the order of its cells (x, then y),
    // the order in which remove() walks them again.
    int32_t last = kEnd;
    for (int64_t x = e.cx0; x <= e.cx1; ++x)
        for (int64_t y = e.cy0; y <= e.cy1; ++y) {
            const int32_t n = new_entry();
            Cell& c = find_or_add(key(x, y));
            if (c.head == kEnd) ++cells_occupied_;
            else links_[c.head].prev = n;
            entries_[n] = {slot, c.head};
            links_[n] = {kEnd, kEnd};
            c.head = n;
            if (last == kEnd) place_[slot] = n;
            else links_[last].sibling = n;
            last = n;
        }
}

void SpatialIndex::remove(ElementStore& elements, int slot) {
    Element& e = elements[slot];
    if (!e.indexed) return;
    e.indexed = false;
    --count_;
    boxes_[slot] = Box{};
    const int32_t at = place_[slot];
    place_[slot] = kEnd;
    if (e.big) {
        // Swapped with the last of the list, which takes this place.
        const int moved = big_.back();
        big_[at] = moved;
        place_[moved] = at;
        big_.pop_back();
        return;
    }
    int32_t n = at;
    for (int64_t x = e.cx0; x <= e.cx1; ++x)
        for (int64_t y = e.cy0; y <= e.cy1; ++y) {
            const int32_t next = entries_[n].next, prev = links_[n].prev, sibling = links_[n].sibling;
            if (prev != kEnd) {
                entries_[prev].next = next;
            } else {
                // The first of its cell: the cell starts at the next one.
                Cell* c = find(key(x, y));
                c->head = next;
                if (next == kEnd) --cells_occupied_;
            }
            if (next != kEnd) links_[next].prev = prev;
            entries_[n].next = free_entry_;
            free_entry_ = n;
            n = sibling;
        }
}

// ---------------------------------------------------------------------------
// Geometry helpers (sheet coordinates)

namespace {

struct P {
    double x, y;
};

bool type_allowed(const uint8_t* types, int type) {
    if (!types) return true;
    return type >= 1 && type <= 64 && types[type - 1] == 1;
}

double seg_dist2(P p, P a, P b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
    return qx * qx + qy * qy;
}

bool in_box(P p, const Box& b) { return p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1; }

// Whether segment a-b meets the box (Liang-Barsky).
bool seg_meets_box(P a, P b, const Box& r) {
    return clip_to_box(a.x, a.y, b.x - a.x, b.y - a.y, r.x0, r.y0, r.x1, r.y1, nullptr, nullptr);
}

double cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool on_segment(P a, P b, P p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

bool segs_meet(P a, P b, P c, P d) {
    double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    if (d1 == 0 && on_segment(c, d, a)) return true;
    if (d2 == 0 && on_segment(c, d, b)) return true;
    if (d3 == 0 && on_segment(a, b, c)) return true;
    if (d4 == 0 && on_segment(a, b, d)) return true;
    return false;
}

bool point_in_poly(P p, const std::vector<P>& poly) {
    bool in = false;
    size_t n = poly.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const P& a = poly[i];
        const P& b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Calls f(a, b) for every segment of an element in sheet coordinates and
// g(p) for every lone point (markers, single-point runs). Stops when either
// returns true; returns whether it stopped.
template <class Seg, class Pt>
bool walk(const GfxDisplayRec* d, const Element& e, Seg&& f, Pt&& g) {
    const Geometry& geom = *e.geom;
    auto sheet = [&](const GfxPoint& m) {
        P p;
        view_to_sheet(d, e.view, m.x, m.y, &p.x, &p.y);
        return p;
    };
    if (!e.plain && d->symbol_mode == 2) return g(sheet(geom.anchor));
    for (size_t r = 0; r < geom.runs.size(); ++r) {
        const std::span<const GfxPoint> pts = geom.model(r);
        if (pts.empty()) continue;
        GfxRunKind kind = geom.runs[r].kind;
        if (kind == GFX_RUN_MARKER || pts.size() == 1) {
            for (const GfxPoint& m : pts)
                if (g(sheet(m))) return true;
            continue;
        }
        if (kind == GFX_RUN_TEXT) {
            for (size_t i = 0; i + 1 < pts.size(); i += 2)
                if (f(sheet(pts[i]), sheet(pts[i + 1]))) return true;
            continue;
        }
        P prev = sheet(pts[0]);
        for (size_t i = 1; i < pts.size(); ++i) {
            P cur = sheet(pts[i]);
            if (f(prev, cur)) return true;
            prev = cur;
        }
        if (kind == GFX_RUN_POLYGON && pts.size() > 2 && f(prev, sheet(pts[0]))) return true;
    }
    return false;
}

// Filled polygons of an element containing the point.
bool fill_contains(const GfxDisplayRec* d, const Element& e, P p) {
    if (!e.plain && d->symbol_mode == 2) return false;
    const Geometry& geom = *e.geom;
    for (size_t r = 0; r < geom.runs.size(); ++r) {
        if (geom.runs[r].kind != GFX_RUN_POLYGON || geom.model(r).size() < 3) continue;
        std::vector<P> poly;
        poly.reserve(geom.model(r).size());
        for (const GfxPoint& m : geom.model(r)) {
            P q;
            view_to_sheet(d, e.view, m.x, m.y, &q.x, &q.y);
            poly.push_back(q);
        }
        if (point_in_poly(p, poly)) return true;
    }
    return false;
}

// Sheet box that the element occupies for a selection (a dot for a symbol
// shown as a dot).
Box find_box(const GfxDisplayRec* d, const Element& e) {
    if (!e.plain && d->symbol_mode == 2) {
        Box b;
        double x, y;
        view_to_sheet(d, e.view, e.geom->anchor.x, e.geom->anchor.y, &x, &y);
        b.add(x, y);
        return b;
    }
    return e.sheet;
}

bool view_allowed(const Element& e, int restrict_view) { return restrict_view < 0 || e.view == restrict_view; }

enum Where { INSIDE = 1, OUTSIDE = 2, CROSSING = 4 };

// Where the element lies against the region; `inside_region` tests a point,
// `edge_meets` a segment against the region's boundary or area.
template <class InRegion, class SegMeets>
int classify(const GfxDisplayRec* d, const Element& e, InRegion&& inside_region, SegMeets&& seg_meets) {
    bool any_in = false, any_out = false, crossing = false;
    walk(
        d, e,
        [&](P a, P b) {
            bool ia = inside_region(a), ib = inside_region(b);
            any_in |= ia || ib;
            any_out |= !ia || !ib;
            if (ia != ib || (!ia && seg_meets(a, b))) crossing = true;
            if (ia && ib && seg_meets(a, b)) crossing = true;
            return crossing;
        },
        [&](P p) {
            if (inside_region(p)) any_in = true;
            else any_out = true;
            return false;
        });
    if (crossing || (any_in && any_out)) return CROSSING;
    return any_in ? INSIDE : OUTSIDE;
}

// The found elements as entity numbers in creation order.
int collect(std::vector<std::pair<uint64_t, int>>& found, int32_t* ids, int capacity) {
    std::sort(found.begin(), found.end());
    int n = 0;
    for (const auto& [seq, entity] : found) {
        if (n >= capacity) break;
        ids[n++] = entity;
    }
    return n;
}

template <class Classify>
int select_region(GfxDisplay d, const Box& region, int mode, int restrict_view, const uint8_t* types, int32_t* ids,
                  int capacity, Classify&& where) {
    bool blanked = (mode & 8) != 0;
    std::vector<std::pair<uint64_t, int>> found;  // creation number, entity
    auto consider = [&](int s) {
        const Element& e = d->elements[s];
        if (!element_findable(d, e, blanked) || !type_allowed(types, e.type) || !view_allowed(e, restrict_view)) return;
        if (mode & where(e)) found.emplace_back(e.seq, e.entity);
    };
    if (mode & OUTSIDE) {
        // Outside selects from the whole drawing; only those meeting the
        // region's box need the exact test.
        for (size_t s = 0; s < d->elements.size(); ++s) {
            const Element& e = d->elements[s];
            if (!e.alive) continue;
            if (!find_box(d, e).intersects(region)) {
                if (element_findable(d, e, blanked) && type_allowed(types, e.type) && view_allowed(e, restrict_view))
                    found.emplace_back(e.seq, e.entity);
            } else consider(static_cast<int>(s));
        }
    } else {
        d->index.query(d->elements, region, consider);
    }
    return collect(found, ids, capacity);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pick near a point

int gfxIdentifyEntityMloc(GfxDisplay d, double x, double y, int view, int restrict_view, const uint8_t* types,
                          int pick_box, int mode) {
    if (!d || view < 0 || view >= GFX_MAX_VIEWS || !std::isfinite(x) || !std::isfinite(y)) return 0;
    if (pick_box < 1) pick_box = 1;
    P loc;
    view_to_sheet(d, view, x, y, &loc.x, &loc.y);
    int best_entity = 0;
    double best_dist = 0;  // pixels
    uint64_t best_key = 0;
    for (int w = 0; w < GFX_MAX_WINDOWS; ++w) {
        const Window& win = d->windows[w];
        if (!win.exists) continue;
        // The pick box keeps its size in pixels of the window's view, and
        // the location is looked for on the whole sheet: a typed one may
        // lie where the window does not look.
        double half = pick_box / 2.0 / win.view.ppu;
        Box aperture;
        aperture.add(loc.x - half, loc.y - half);
        aperture.add(loc.x + half, loc.y + half);
        d->index.query(d->elements, aperture, [&](int s) {
            const Element& e = d->elements[s];
            if (!element_findable(d, e, false) || !type_allowed(types, e.type) || !view_allowed(e, restrict_view))
                return;
            if (mode == 0 && (e.status & (GFX_STATUS_HIGHLIGHTED | GFX_STATUS_MARKED))) return;
            if (e.view != 0 && d->views[e.view].defined && !in_box(loc, view_sheet_box(d, e.view))) return;
            double best2 = -1;
            walk(
                d, e,
                [&](P a, P b) {
                    if (seg_meets_box(a, b, aperture)) {
                        double d2 = seg_dist2(loc, a, b);
                        if (!(d2 >= 0)) return false;  // beyond what doubles resolve
                        if (best2 < 0 || d2 < best2) best2 = d2;
                    }
                    return false;
                },
                [&](P p) {
                    if (in_box(p, aperture)) {
                        double d2 = (p.x - loc.x) * (p.x - loc.x) + (p.y - loc.y) * (p.y - loc.y);
                        if (best2 < 0 || d2 < best2) best2 = d2;
                    }
                    return false;
                });
            if (best2 < 0 && fill_contains(d, e, loc)) best2 = 0;
            if (best2 < 0) return;
            double dist = std::sqrt(best2) * win.view.ppu;
            uint64_t key = draw_key(d, e);
            if (!best_entity || dist < best_dist - 1e-9 || (std::fabs(dist - best_dist) <= 1e-9 && key > best_key)) {
                best_entity = e.entity;
                best_dist = dist;
                best_key = key;
            }
        });
    }
    return best_entity;
}

// ---------------------------------------------------------------------------
// Window and polygon selection

int gfxIdentifyWindow(GfxDisplay d, int32_t* ids, int capacity, double x0, double y0, double x1, double y1, int mode,
                      int restrict_view, const uint8_t* types) {
    if (!d || !ids || capacity <= 0 || !(mode & 7)) return 0;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return 0;
    Box r;
    r.add(x0, y0);
    r.add(x1, y1);
    return select_region(d, r, mode, restrict_view, types, ids, capacity, [&](const Element& e) {
        Box b = find_box(d, e);
        if (b.inside(r)) return static_cast<int>(INSIDE);
        if (!b.intersects(r)) return static_cast<int>(OUTSIDE);
        return classify(
            d, e, [&](P p) { return in_box(p, r); },
            [&](P a, P b2) {
                // Both ends outside: crossing when the segment passes through.
                return !in_box(a, r) && !in_box(b2, r) && seg_meets_box(a, b2, r);
            });
    });
}

int gfxIdentifyPwin(GfxDisplay d, int32_t* ids, int capacity, const double* vertices, int count, int mode,
                    int restrict_view, const uint8_t* types) {
    if (!d || !ids || capacity <= 0 || !vertices || count < 3 || !(mode & 7)) return 0;
    std::vector<P> poly;
    Box r;
    for (int i = 0; i < count; ++i) {
        P p = {vertices[3 * i], vertices[3 * i + 1]};
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
        poly.push_back(p);
        r.add(p.x, p.y);
    }
    if (poly.size() > 1 && poly.front().x == poly.back().x && poly.front().y == poly.back().y) poly.pop_back();
    if (poly.size() < 3) return 0;
    return select_region(d, r, mode, restrict_view, types, ids, capacity, [&](const Element& e) {
        Box b = find_box(d, e);
        if (!b.intersects(r)) return static_cast<int>(OUTSIDE);
        return classify(
            d, e, [&](P p) { return point_in_poly(p, poly); },
            [&](P a, P b2) {
                Box sb;
                sb.add(a.x, a.y);
                sb.add(b2.x, b2.y);
                if (!sb.intersects(r)) return false;
                size_t n = poly.size();
                for (size_t i = 0, j = n - 1; i < n; j = i++)
                    if (segs_meet(a, b2, poly[j], poly[i])) return true;
                return false;
            });
    });
}
