// Inner state of a display, shared by the scene core and the Qt painter of
// this layer only. Other folders use lumview.h and lumview_qt.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <algorithm>
#include <vector>

#include "platform/lumview/lumview.h"

namespace lumview {

struct Box {
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty while x0 > x1
    bool empty() const { return x0 > x1 || y0 > y1; }
    void add(double x, double y) {
        if (empty()) {
            x0 = x1 = x;
            y0 = y1 = y;
            return;
        }
        if (x < x0) x0 = x;
        if (x > x1) x1 = x;
        if (y < y0) y0 = y;
        if (y > y1) y1 = y;
    }
    void add(const Box& b) {
        if (b.empty()) return;
        add(b.x0, b.y0);
        add(b.x1, b.y1);
    }
    bool intersects(const Box& b) const {
        return !empty() && !b.empty() && x0 <= b.x1 && b.x0 <= x1 && y0 <= b.y1 && b.y0 <= y1;
    }
    bool inside(const Box& b) const {  // this box lies within b
        return !empty() && !b.empty() && x0 >= b.x0 && x1 <= b.x1 && y0 >= b.y0 && y1 <= b.y1;
    }
};

// The graphics of one element, never changed once made (an erase that is
// painted later still sees the graphics it erased).
struct Geometry {
    // One run as drawn: its look, and where its model points lie in `points`.
    struct Run {
        GfxRunKind kind = GFX_RUN_POLYLINE;
        int colour = -1, line_style = -1, weight = -1, marker = 0;
        uint32_t first = 0, count = 0;
    };
    std::vector<Run> runs;
    std::vector<GfxPoint> points;  // the model points of the view, run after run
    // The runs as handed over, kept only when one of them has a matrix or an
    // origin (their points then differ from the model points, or the origin
    // is asked for); the points of a run without a matrix are not kept here.
    std::vector<GfxRun> handed;
    std::string soft_font;
    Box box;                   // model coordinates of the view
    GfxPoint anchor = {0, 0};  // first point (symbol dots)
    bool has_points = false;
    std::span<const GfxPoint> model(size_t r) const { return {points.data() + runs[r].first, runs[r].count}; }
};

struct Element {
    // Fields are laid out by size: the scene holds tens of thousands.
    std::shared_ptr<const Geometry> geom;
    uint64_t seq = 0;         // creation order
    Box sheet;                // sheet bounds as indexed
    uint32_t generation = 0;  // changes each time the slot is used again
    int entity = 0;
    int view = 0;
    int status = 0;
    // Spatial index bookkeeping: the cells covered (within +-2e9).
    int32_t cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
    // Attributes, each within its checked range (colour a display colour
    // slot, line style 0-15, weight 1-15, type 0-64).
    int16_t plain = 1, layer = 0, depth_index = 128, colour = 1, line_style = 0, weight = 1, type = 0;
    int16_t draw_code = 0;  // 0 as the status bits say, else a GfxDrawCode
    bool alive = false;
    bool has_points = false;  // geom->has_points, kept beside the hot fields
    bool pending = false;     // on the display's pending list (see gfxRefresh)
    bool indexed = false, big = false;
};

// The elements by slot, in chunks of fixed size: growing never moves an
// element (a large scene is not copied as it grows, and a reference to an
// element stays good while others are made).
class ElementStore {
public:
    static constexpr size_t kChunk = 1024;
    Element& operator[](size_t i) { return chunks_[i / kChunk][i % kChunk]; }
    const Element& operator[](size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
    size_t size() const { return size_; }
    Element& emplace_back() {
        if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique<Element[]>(kChunk));
        return (*this)[size_++];  // as made with its chunk
    }
    void clear() {
        chunks_.clear();
        size_ = 0;
    }
    template <class Store, class Value>
    struct Walk {
        Store* store;
        size_t i;
        Value& operator*() const { return (*store)[i]; }
        Walk& operator++() {
            ++i;
            return *this;
        }
        bool operator!=(const Walk& o) const { return i != o.i; }
    };
    Walk<ElementStore, Element> begin() { return {this, 0}; }
    Walk<ElementStore, Element> end() { return {this, size_}; }
    Walk<const ElementStore, const Element> begin() const { return {this, 0}; }
    Walk<const ElementStore, const Element> end() const { return {this, size_}; }

private:
    std::vector<std::unique_ptr<Element[]>> chunks_;
    size_t size_ = 0;
};

// Hashed uniform grid over the sheet; elements covering many cells live in
// one list that every query looks through. The cells are an open-addressed
// table and their lists are chains through one pool of entries, so that
// elements come and go without an allocation each. Each element knows its
// entries, and each entry the one before it, so that taking an element out
// costs the cells it covers, not the length of their chains (see
// lumview_pick.cpp).
class SpatialIndex {
public:
    void reset(double cell);
    double cell() const { return cell_; }
    void insert(ElementStore& elements, int slot);
    void remove(ElementStore& elements, int slot);
    // Calls back every indexed slot whose sheet box may meet `query` (each
    // once). `elements` gives the slot count for the de-duplication stamps.
    template <class F>
    void query(ElementStore& elements, const Box& q, F&& f);
    // Too many elements cover too many cells: the cells should grow.
    bool too_fine() const { return big_.size() > 256 && big_.size() * 8 > count_; }

private:
    static constexpr int32_t kEnd = -1;     // end of a chain
    static constexpr int32_t kUnused = -2;  // a table place that holds no cell
    struct Cell {
        uint64_t key = 0;
        int32_t head = kUnused;  // first entry, kEnd for a cell whose list emptied
    };
    struct Entry {
        int32_t slot;
        int32_t next;  // the next entry of the cell, or of the free list
    };
    // What only removal reads, kept apart from the entries that queries walk.
    struct Link {
        int32_t prev;     // the entry before in the cell's chain, kEnd for the first
        int32_t sibling;  // the element's next entry, in the order of its cells
    };
    static uint64_t key(int64_t x, int64_t y) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    }
    size_t place_of(uint64_t k) const {  // where a search for k starts
        return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    Cell* find(uint64_t k);  // the cell of key k, or null
    Cell& find_or_add(uint64_t k);
    void regrow(size_t places);
    int32_t new_entry();  // a free entry of the pool (its links unset)
    int32_t cell_of(double v) const;
    double cell_ = 8.0;
    std::vector<Cell> table_;  // a power of two long, at most half full
    int shift_ = 64;
    size_t cells_used_ = 0;      // table places holding a cell
    size_t cells_occupied_ = 0;  // cells whose list holds an entry
    std::vector<Entry> entries_;
    std::vector<Link> links_;  // beside entries_, entry by entry
    int32_t free_entry_ = kEnd;
    // The sheet box of each indexed slot (empty for the others), packed, so
    // that a search reads 32 bytes per candidate rather than its element.
    std::vector<Box> boxes_;
    std::vector<int> big_;
    // By slot: the element's first entry, or its position in big_; kEnd
    // while it is not indexed.
    std::vector<int32_t> place_;
    std::vector<uint32_t> stamp_;
    uint32_t stamp_now_ = 0;
    size_t count_ = 0;
};

// One element's place in the draw order. An entry stands only while its
// slot holds the element of that creation number with that key (a deleted,
// reused or re-layered slot leaves a stale entry behind, which the painter
// skips and the next sort drops).
struct OrderEntry {
    uint64_t key;
    uint64_t seq;
    int slot;
    bool operator<(const OrderEntry& o) const { return key < o.key; }
};

struct ScreenRect {
    double x0, y0, x1, y1;
};

struct ViewState {
    double cx, cy, ppu;  // sheet point at the window's centre, pixels per sheet unit
};

struct XorMarker {
    int x, y, code;
};

struct Window {
    bool exists = false;
    LumSurface* surface = nullptr;
    ViewState view = {420.5, 297.0, 1.0};
    std::vector<ViewState> history;
    size_t history_pos = 0;
    bool full_dirty = true;
    bool cleared = false;           // gfxClearWindow: background only until the next redraw
    std::vector<ScreenRect> dirty;  // patches of the back buffer
    std::unordered_map<uint64_t, XorMarker> xor_markers;
    int cursor_shape = 1, cursor_colour = 0;
    double pointer_x = -1, pointer_y = -1;
    bool pointer_in = false;
    // The painter's back buffer; freed with the display.
    void* painter_state = nullptr;
    void (*painter_free)(void*) = nullptr;
};

struct TmpItem {
    int handle = 0;
    int group = 0;
    int view = 0;
    int kind = 0;                              // 1 vectors, 2 symbol, 3 element copy
    std::vector<std::vector<GfxPoint>> lines;  // model points of the view
    std::vector<int> line_kinds;               // GfxRunKind of each line (copies)
    double x = 0, y = 0;
    int code = 0;
};

struct Dynamics {
    int active = 0;  // 1 running, 2 suspended
    int window = 0, kind = 0;
    double ax = 0, ay = 0, w = 0, h = 0;
    GfxElement element = 0;
    bool element_had_drag_bit = false;
    double m[4] = {1, 0, 0, 1};
};

struct ViewDef {
    bool defined = false;
    GfxViewDefinition def;
};

}  // namespace lumview

// Element handles: the slot number plus 1 in the low 20 bits, the slot's
// generation in the 10 bits above, so that a handle kept after its element
// went (or from an earlier display) addresses nothing.
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr uint32_t kGenerationMask = 0x3FF;
inline GfxElement handle_of(int slot, uint32_t generation) {
    return static_cast<GfxElement>(((generation & kGenerationMask) << kSlotBits) | static_cast<uint32_t>(slot + 1));
}
inline int slot_of(GfxElement e) { return static_cast<int>(static_cast<uint32_t>(e) & kSlotMask) - 1; }

struct GfxDisplayRec {
    lumview::Window windows[GFX_MAX_WINDOWS];
    int window_end = 0;  // no window at this index or past it exists
    lumview::ViewDef views[GFX_MAX_VIEWS];
    lumview::ElementStore elements;  // by slot (see handle_of)
    uint32_t first_generation = 0;   // of new slots: differs between displays
    std::vector<int> free_slots;
    int live_elements = 0;
    // Elements made, drawn at once or given new status bits since the last
    // redraw: what gfxRefresh repaints. A slot may appear twice; its
    // `pending` flag tells whether it still waits.
    std::vector<int> pending;
    // A mask, colour, switch or view changed since the last redraw: the
    // next gfxRefresh redraws the whole picture.
    bool scene_changed = false;
    // Every element in draw order (see OrderEntry), kept as elements come and
    // go so that a full render does not sort the scene again.
    std::vector<lumview::OrderEntry> order;
    bool order_sorted = true;
    size_t order_stale = 0;
    uint64_t next_seq = 1;
    lumview::SpatialIndex index;
    uint32_t colours[GFX_COLOUR_COUNT] = {};
    uint8_t layer_mask[256];
    uint8_t depth_mask[256];
    bool reverse_order = false;
    int symbol_mode = 0;  // 0 on, 1 off, 2 dots
    bool frames = false;
    double orientations[4][9] = {};
    bool orientation_set[4] = {};
    std::string background_name;
    int background_fit = 0;
    double background_corners[4] = {};
    uint64_t background_serial = 0;  // changes with every new background
    std::vector<GfxSoftFont> soft_fonts;
    std::vector<lumview::TmpItem> tmp;
    int next_tmp_handle = 1;
    lumview::Dynamics dyn;
    std::vector<lumview::Dynamics> dyn_stack;
    lumview::Box extents;
    GfxExposeCallback expose = nullptr;
    void* expose_data = nullptr;
    bool in_expose = false;
};

namespace lumview {

// Sheet point of a model point of the view (identity for views without
// definition).
// The live element of a handle, or null.
inline Element* element_of(GfxDisplayRec* d, GfxElement e) {
    if (!d || e <= 0) return nullptr;
    int slot = slot_of(e);
    if (slot < 0 || static_cast<size_t>(slot) >= d->elements.size()) return nullptr;
    Element& el = d->elements[slot];
    if (!el.alive || handle_of(slot, el.generation) != e) return nullptr;
    return &el;
}

inline void view_to_sheet(const GfxDisplayRec* d, int view, double x, double y, double* sx, double* sy) {
    const ViewDef& v = d->views[view];
    if (!v.defined) {
        *sx = x;
        *sy = y;
        return;
    }
    *sx = v.def.sheet_x + (x + v.def.origin_x) / v.def.scale;
    *sy = v.def.sheet_y + (y + v.def.origin_y) / v.def.scale;
}
inline void sheet_to_view(const GfxDisplayRec* d, int view, double x, double y, double* mx, double* my) {
    const ViewDef& v = d->views[view];
    if (!v.defined) {
        *mx = x;
        *my = y;
        return;
    }
    *mx = (x - v.def.sheet_x) * v.def.scale - v.def.origin_x;
    *my = (y - v.def.sheet_y) * v.def.scale - v.def.origin_y;
}
// Sheet rectangle of a defined view's window.
Box view_sheet_box(const GfxDisplayRec* d, int view);
bool view_shown(const GfxDisplayRec* d, int view);

// Window size in pixels (at least 1 x 1).
void window_size(const Window& w, int* width, int* height);
inline void sheet_to_screen(const Window& w, int width, int height, double x, double y, double* sx, double* sy) {
    *sx = width / 2.0 + (x - w.view.cx) * w.view.ppu;
    *sy = height / 2.0 - (y - w.view.cy) * w.view.ppu;
}
inline void screen_to_sheet(const Window& w, int width, int height, double sx, double sy, double* x, double* y) {
    *x = w.view.cx + (sx - width / 2.0) / w.view.ppu;
    *y = w.view.cy - (sy - height / 2.0) / w.view.ppu;
}
Box window_sheet_box(const Window& w);

// Whether the element belongs to the static picture now.
bool element_drawn(const GfxDisplayRec* d, const Element& e);
// Whether masks, view and symbol switches let it be found (blanked: also
// elements with status bit 2).
bool element_findable(const GfxDisplayRec* d, const Element& e, bool blanked_too);
// Draw-order key: elements with a smaller key are painted first.
uint64_t draw_key(const GfxDisplayRec* d, const Element& e);
// The draw order of every live element, sorted and free of stale entries.
const std::vector<OrderEntry>& draw_order(GfxDisplayRec* d);
inline bool order_entry_valid(const GfxDisplayRec* d, const OrderEntry& o) {
    const Element& e = d->elements[o.slot];
    return e.alive && e.seq == o.seq && draw_key(d, e) == o.key;
}
// The look: 0 plain, 1 highlighted, 2 flagged.
int element_look(const Element& e);

const GfxSoftFont* find_soft_font(const GfxDisplayRec* d, const std::string& name);

// Set by the Qt painter when it is linked in: 0 when a file holds a picture
// it can read and hold, else the gfxSetBackgroundImage code.
extern int (*image_probe)(const char* path);

template <class F>
void SpatialIndex::query(ElementStore& elements, const Box& q, F&& f) {
    if (q.empty() || count_ == 0) return;
    if (stamp_.size() < elements.size()) stamp_.resize(elements.size(), 0);
    if (++stamp_now_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        stamp_now_ = 1;
    }
    for (int s : big_)
        if (boxes_[s].intersects(q)) f(s);
    int64_t x0 = cell_of(q.x0), x1 = cell_of(q.x1), y0 = cell_of(q.y0), y1 = cell_of(q.y1);
    double cells = (double(x1 - x0) + 1) * (double(y1 - y0) + 1);
    if (cells * 16 > double(cells_occupied_)) {
        // A query over much of the occupied area: one pass over the slots in
        // memory order costs less than visiting the cells.
        for (size_t s = 0; s < boxes_.size(); ++s)
            if (boxes_[s].intersects(q) && !elements[s].big) f(static_cast<int>(s));
        return;
    }
    for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy) {
            const Cell* c = find(key(cx, cy));
            if (!c) continue;
            for (int32_t n = c->head; n != kEnd; n = entries_[n].next) {
                const int s = entries_[n].slot;
                if (stamp_[s] == stamp_now_) continue;
                stamp_[s] = stamp_now_;
                if (boxes_[s].intersects(q)) f(s);
            }
        }
}

// Liang-Barsky: the part t0..t1 (within 0..1) of the segment from (ax, ay)
// by (dx, dy) that lies inside the box x0..x1, y0..y1; false when none does.
inline bool clip_to_box(double ax, double ay, double dx, double dy, double x0, double y0, double x1, double y1,
                        double* t0_out, double* t1_out) {
    double t0 = 0, t1 = 1;
    auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
        return true;
    };
    if (!(edge(-dx, ax - x0) && edge(dx, x1 - ax) && edge(-dy, ay - y0) && edge(dy, y1 - ay))) return false;
    if (t0_out) *t0_out = t0;
    if (t1_out) *t1_out = t1;
    return true;
}

}  // namespace lumview
