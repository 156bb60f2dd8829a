// The shared identification reader: keywords, typed coordinates, arrays,
// the local origin, exclusions, type filters and grid snap.
//
// Design. read_location delivers one answer to identify_locations,
// identify_entities or identify_views: a location (picked or typed), a
// control answer (':', newline, back, abort, button 2), an Array count, or a
// keyword the caller handles itself (snaps, windows, Close, Reset, ...).
// Each call is one pass of a small machine over the words read:
//   - an Array still running delivers its next location first, without
//     reading;
//   - a control answer or a pick ends the call (control_answer);
//   - X, Y, IX, IY, IV and RAD read a number: a complete coordinate is
//     delivered, an X or IX value followed by more input waits in `pending`
//     for its Y (or ','), and IV keeps a direction for the RAD after it
//     (typed_coordinate); IA and Array work from the last locations
//     (array_keyword);
//   - the mode keywords change the shared state (exclusion, pick box, type
//     filter, local origin) and read on, or hand their code to the caller
//     (mode_keyword).
// Between words the state machine's memory is `previous_keyword`, set by
// every keyword that reads on (note) and cleared by every delivered or
// refused coordinate; it is what pairs a Y with the X before it.
//
// Invariants: the identification state (IdentsState) is process-wide and
// survives between calls of one identification; reset_idents puts it back
// to its start (no array, no origin, every type allowed). A typed location
// goes through the same apply_location as a pick (local origin, locks,
// grid), so the two can never disagree.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/runner.h"
#include "idents/idents_internal.h"
#include "platform/lumsys/angles.h"
#include "platform/lumsys/lumsys.h"
#include "cmdproc/msg_ids.h"

using namespace idents_detail;

int idents_mode = IDENT_NONE;
uint8_t idents_type_allowed[64] = {};

namespace {

using angles::kDegree;

IdentsState g_state = [] {
    IdentsState s{};
    s.array_mode = 1;
    s.pick_box = 10;
    s.all_types = 1;
    return s;
}();

KeywordList* g_keywords = nullptr;

const char* const kWords[KW_COUNT] = {
    "X",         "Y",       "IX",        "IY",      "IV",       "RAD",        "LORG",      "IA",      "Array",
    "Reference", "Reset",   "Freedig",   "End",     "Origin",   "Vertex",     "Near",      "Mid",     "Intof",
    "OrthLock",  "LockX",   "LockY",     "LockOff", "Generate", "Chain",      "Boundary",  "Include", "Exclude",
    "Small",     "Medium",  "Large",     "Window",  "Pwindow",  "Close",      "Inside",    "Outside", "Cross",
    "Viewport",  "All",     "Cpoint",    "Line",    "String",   "Arc",        "Ellipse",   "Spline",  "Bspline",
    "Bezier",    "Polygon", "Hatch",     "Text",    "Tnode",    "Dimension",  "Terminal",  "Netline", "Symbol",
    "Entity",    "ID",      "Attribute", "Marked",  "Image",    "Continuous", "Propogate", "Intof1",  "Network",
    "Root",      "Last"};

// Entity type selected by each type keyword (Cpoint to Symbol).
const int kTypeOfWord[KW_SYMBOL - KW_CPOINT + 1] = {
    EntityType::CPOINT,    EntityType::LINE,     EntityType::STRING,  EntityType::ARC,
    EntityType::ELLIPSE,   EntityType::SPLINE,   EntityType::BSPLINE, EntityType::BEZIER,
    EntityType::POLYGON,   EntityType::XHATCH,   EntityType::TEXT,    EntityType::TNODE,
    EntityType::DIMENSION, EntityType::TERMINAL, EntityType::NETLINE, EntityType::SYMBOL};

bool input_unattended() { return (kmac_is_running() && !kmac_user_turn()) || is_replaying(); }

void build_keywords() {
    if (g_keywords) return;
    g_keywords = new_keyword_list();
    for (int code = 1; code <= KW_COUNT; ++code)
        add_keyword(g_keywords, kWords[code - 1], reinterpret_cast<void*>(static_cast<intptr_t>(code)), code);
}

void push_last(Point2 p) {
    g_state.previous = g_state.last;
    g_state.last = p;
    g_state.accepted += 1;
}

Point2 turned_about_origin(Point2 p, double a) {
    const double ox = g_state.origin.x, oy = g_state.origin.y;
    const double c = std::cos(a), s = std::sin(a);
    return {(p.x - ox) * c - (p.y - oy) * s + ox, (p.x - ox) * s + (p.y - oy) * c + oy};
}

// The nearest multiple of s to v; halfway values go away from zero.
double nearest_multiple(double v, double s) {
    const double t = std::fmod(v, s);
    if (std::fabs(t) < s / 2) return v - t;
    return t >= 0 ? v + (s - t) : v - (s + t);
}

bool usable_pitch(double p) { return std::isfinite(p) && p > 0; }

void screen_of(int viewport, double x, double y, double* sx, double* sy) {
    double a = 0, b = 0;
    gfxModelToScreen(drawing_display(), 0, viewport, x, y, &a, &b);
    if (sx) *sx = a;
    if (sy) *sy = b;
}

// Step 6: applies a typed, generated or picked location. True when it is
// delivered to the caller, false when the origin or an exclusion took it.
bool apply_location(int kind, int viewport, Point2 p, bool picked, double* x, double* y) {
    IdentsState& s = g_state;
    const bool may_snap = picked && kind == IDENT_LOCATIONS && !(s.mode_bits & IDENTS_ENTITY_SNAP);
    if (s.mode_bits & IDENTS_ORIGIN_PENDING) {
        if (s.origin_marker) gfxClearTmpgfx(drawing_display(), s.origin_marker);
        if (may_snap) snap_to_viewport_grid(viewport, &p.x, &p.y);
        s.origin = p;
        s.origin_marker = gfxCreateTmpSymbol(drawing_display(), GFX_TMP_ORIGIN, viewport, p.x, p.y,
                                             GFX_MARK_LOCAL_ORIGIN);
        s.mode_bits &= ~IDENTS_ORIGIN_PENDING;
        push_last(p);
        set_idents_cursor(kind);
        return false;
    }
    if (s.mode_bits & IDENTS_EXCLUDING) {
        const int e = entity_at(p.x, p.y, viewport, viewport, 0);
        if (!e) {
            bell();
        } else {
            add_exclusion(e);
        }
        return false;
    }
    if (may_snap) snap_to_viewport_grid(viewport, &p.x, &p.y);
    *x = p.x;
    *y = p.y;
    return true;
}

// How a number read ended: a value ended by a blank (or anything else) or
// a comma, aborted, Back, or a file line's end before any digit (the line
// end stays to be read: it ends the pick).
enum class Num { value, comma, abort, back, line_end };

Num read_number(double* v) {
    ReadResult r = ReadResult::done;
    *v = read_number_token(&r);
    switch (r) {
    case ReadResult::done: return Num::value;
    case ReadResult::next: return Num::comma;
    case ReadResult::back: return Num::back;
    case ReadResult::end_of_line: return Num::line_end;
    default: return Num::abort;  // abort, or nothing more can arrive
    }
}

}  // namespace

IdentsState& idents_state() { return g_state; }

const char* idents_keyword(int code) { return code >= 1 && code <= KW_COUNT ? kWords[code - 1] : nullptr; }

namespace idents_detail {

void bell() {
    if (cmd_hooks().beep) cmd_hooks().beep();
}

GfxElement element_of(int entity) {
    if (!drawing_context) return 0;
    EntityHeader* h = dbEntityHeader(drawing_context, entity);
    return entityElement(h);
}

void redraw(int entity, int mode) {
    if (cmd_hooks().redraw_entity) {
        cmd_hooks().redraw_entity(entity, mode);
        return;
    }
    if (GfxElement el = element_of(entity)) gfxRedrawElement(drawing_display(), -1, el, mode);
}

IdentsResult* new_result() { return static_cast<IdentsResult*>(gfxAllocSys(sizeof(IdentsResult), 1)); }

void ensure_room(IdentsResult* r, int step, bool points, bool ids, bool codes) {
    if (r->count < r->capacity) return;
    const size_t cap = size_t(r->capacity) + size_t(step);
    if (cap > 65535) abort_command(ABORT_NORMAL);
    auto grow = [&](auto*& array, size_t each) {
        void* block = gfxReallocSys(array, cap * each, 1);
        if (!block) abort_command(ABORT_NORMAL);
        array = static_cast<std::remove_reference_t<decltype(array)>>(block);
    };
    if (points) grow(r->points, sizeof(Point2));
    if (ids) grow(r->ids, sizeof(int16_t));
    if (codes) grow(r->codes, sizeof(uint8_t));
    r->capacity = static_cast<uint16_t>(cap);
}

void show_prompt(int prompt, const char* text, bool zero_shows) {
    if (prompt == -1) {
        if (text) prompt_show_text(text);
    } else if (prompt >= 0 && prompt <= 500) {
        if (prompt != 0 || zero_shows) prompt_show_msg(prompt);
    } else {
        std::fputs("(IDENTS prompt not mapped yet)\n", stdout);
    }
}

void show_kind_word(const char* word, int maximum) {
    char text[32];
    if (maximum < 10) std::snprintf(text, sizeof text, "%s(%d) ", word, maximum);
    else std::snprintf(text, sizeof text, "%s", word);
    console_print_input(text);
    prompt_write(text, 1);
}

void release_exclusions() {
    IdentsState& s = g_state;
    if (s.exclusions) {
        unhighlight_entities(s.exclusions, s.exclusion_count);
        std::free(s.exclusions);
    }
    s.exclusions = nullptr;
    s.exclusion_count = 0;
}

void add_exclusion(int entity) {
    IdentsState& s = g_state;
    auto* grown = static_cast<int16_t*>(std::realloc(s.exclusions, sizeof(int16_t) * size_t(s.exclusion_count + 1)));
    if (!grown) return;
    s.exclusions = grown;
    const int16_t id = static_cast<int16_t>(entity);
    s.exclusions[s.exclusion_count++] = id;
    highlight_entities(&id, 1, 1);
}

// The recording that takes the answers of a pick. A macro or a replayed
// file that types with echo off leaves its command lines out of the
// recording, so the answers it types stay out too: the recorded line that
// ran the macro or the file types them again when replayed. Answers given
// in the window are kept, as the command asking for them waits for them.
static FILE* answer_recording() { return echo_on() || !last_input_from_file() ? command_recording() : nullptr; }

void record_points(const Point2* points, int n) {
    FILE* f = answer_recording();
    if (!f) return;
    for (int i = 0; i < n; ++i) {
        char x[64], y[64];
        format_coordinate(points[i].x, x, sizeof x);
        format_coordinate(points[i].y, y, sizeof y);
        std::fprintf(f, "x%sy%s ", x, y);
        if (i > 0 && i % 4 == 0) std::fputs("\\\n", f);
    }
}

void record_ids(const int16_t* ids, int n) {
    FILE* f = answer_recording();
    if (!f) return;
    for (int i = 0; i < n; ++i) {
        std::fprintf(f, "id%d ", ids[i]);
        if (i > 0 && i % 16 == 0) std::fputs("\\\n", f);
    }
}

void record_end(char end, int count, int maximum) {
    FILE* f = answer_recording();
    if (!f) return;
    if (count != maximum) std::fputc(end == '\n' ? '|' : end, f);
    std::fflush(f);
    check_command_recording();
}

void erase_echo_word() { erase_word(); }

void snap_to_viewport_grid(int viewport, double* x, double* y) {
    if (!drawing_context) return;
    int length = 0;
    const unsigned char* data = dbGetSrecData(drawing_context, viewport + kFirstViewportEntity,
                                              RecordType::VIEWPORT_GRID, 0, 1, &length);
    if (!data || length < int(sizeof(ViewportGrid))) return;
    ViewportGrid grid;
    std::memcpy(&grid, data, sizeof grid);
    if (grid.flags & kGridSnap) grid_snap(grid, x, y);
}

int entity_at(double x, double y, int viewport, int restrict_view, int mode) {
    const int e = gfxIdentifyEntityMloc(drawing_display(), x, y, viewport, restrict_view, pick_types(),
                                        g_state.pick_box, mode);
    if (e || idents_type_allowed[EntityType::SYMBOL] != 1) return e;
    // A symbol is picked by any of its parts: the part found under the
    // cursor leads up to the instance it belongs to.
    static uint8_t every_type[64];
    if (!every_type[0]) std::memset(every_type, 1, sizeof every_type);
    return symbol_of_part(
        gfxIdentifyEntityMloc(drawing_display(), x, y, viewport, restrict_view, every_type, g_state.pick_box, mode));
}

}  // namespace idents_detail

int symbol_of_part(int part) {
    if (!drawing_context) return 0;
    for (int guard = 0; part && guard < 64; ++guard) {
        if (dbEntityType(drawing_context, part) == EntityType::SYMBOL) return part;
        int up = dbFirstIndex(drawing_context, part, RecordType::PARENT_LIST, kLinkSymbolParts);
        if (!up) up = dbFirstIndex(drawing_context, part, RecordType::PARENT_LIST, kLinkExplodedParts);
        part = up;
    }
    return 0;
}

void format_coordinate(double v, char* out, int size) {
    if (size <= 0) return;
    if (!std::isfinite(v)) v = 0;
    if (v == 0) v = 0;  // no "-0"
    auto r = std::to_chars(out, out + size - 1, v, std::chars_format::fixed);
    if (r.ec != std::errc()) {
        std::snprintf(out, size_t(size), "%.17g", v);
        return;
    }
    *r.ptr = 0;
}

void grid_snap(const ViewportGrid& g, double* x, double* y) {
    const double ox = g.origin_x, oy = g.origin_y, p1 = g.dx, p2 = g.dy;
    if (g.flags & (kGridIsometric | kGridTwoAngle)) {
        const double s = (g.flags & kGridIsometric) ? p1 : p2;
        const double a1 = g.angle1, a2 = g.angle2;
        const double b = angles::kPi / 2 - (a1 + a2);
        const double h = s * std::cos(b);
        if (!usable_pitch(p1) || !usable_pitch(s) || !std::isfinite(h) || std::fabs(h) < 1e-12 * s) return;
        const double dx = *x - ox, dy = *y - oy;
        const double c = std::cos(a1), sn = std::sin(a1);
        const double u = dx * c + dy * sn, v = -dx * sn + dy * c;
        const double v2 = nearest_multiple(v, std::fabs(h));
        const double w = std::tan(b) * v2;
        const double u2 = nearest_multiple(u - w, p1) + w;
        *x = ox + u2 * c - v2 * sn;
        *y = oy + u2 * sn + v2 * c;
        return;
    }
    if (g.flags & kGridPolar) {
        if (!usable_pitch(p1) || !usable_pitch(p2)) return;
        double angle = std::atan2(*y - oy, *x - ox);
        if (angle < 0) angle += angles::kTurn;
        const double r = std::hypot(*x - ox, *y - oy);
        const double d = std::fmod(angle, p1);
        const double a = d <= p1 / 2 ? angle - d : angle + (p1 - d);
        const double e = std::fmod(r, p2);
        const double r2 = e <= p2 / 2 ? r - e : r + (p2 - e);
        *x = ox + r2 * std::cos(a);
        *y = oy + r2 * std::sin(a);
        return;
    }
    if (!usable_pitch(p1) || !usable_pitch(p2)) return;
    *x = ox + nearest_multiple(*x - ox, p1);
    *y = oy + nearest_multiple(*y - oy, p2);
}

void print_idents_word(int kind) {
    console_print_input(kind == IDENT_ENTITIES ? "Ent " : kind == IDENT_VIEWS ? "View " : "Loc ");
}

void set_idents_cursor(int kind) {
    if (input_unattended()) return;
    const IdentsState& s = g_state;
    int shape;
    if (!(s.mode_bits & IDENTS_ORIGIN_PENDING) &&
        (kind == IDENT_ENTITIES || (s.mode_bits & (IDENTS_EXCLUDING | IDENTS_ENTITY_SNAP)))) {
        shape = s.pick_box <= 4    ? GFX_CURSOR_PICK_BOX_4
                : s.pick_box <= 10 ? GFX_CURSOR_PICK_BOX_10
                                   : GFX_CURSOR_PICK_BOX_20;
    } else {
        shape = GFX_CURSOR_CROSSHAIR;
        if (drawing_context) {
            int length = 0;
            const unsigned char* d = dbGetSrecData(drawing_context, 1, RecordType::PART_STATUS, 0, 1, &length);
            if (d && length >= 4) {
                uint32_t status;
                std::memcpy(&status, d, 4);
                if (status & kPartStatusFullCrosshair) shape = GFX_CURSOR_FULL_CROSSHAIR;
            }
        }
    }
    if (cmd_hooks().set_cursor) cmd_hooks().set_cursor(shape, 0);
    else gfxSetCursor(drawing_display(), 0, shape, 0);
}

void reset_idents(int kind) {
    IdentsState& s = g_state;
    s.mode_bits = 0;
    s.continuous = 0;
    s.origin = {0, 0};
    s.last = {0, 0};
    s.previous = {0, 0};
    s.accepted = 0;
    s.array_mode = 1;
    // Array locations of an abandoned identification must not leak into the next one.
    s.array_left = 0;
    s.previous_keyword = 0;
    s.origin_marker = 0;
    s.all_types = 1;
    for (auto& slot : idents_type_allowed)
        if (slot != 0xFF) slot = 1;
    set_idents_cursor(kind);
    build_keywords();
}

void free_idents(IdentsResult** result) {
    if (!result || !*result) return;
    IdentsResult* r = *result;
    gfxFreeSys(&r->codes, 1);
    gfxFreeSys(&r->points, 1);
    gfxFreeSys(&r->ids, 1);
    gfxFreeSys(result, 1);
    *result = nullptr;
}

// ---------------------------------------------------------------- read_location

namespace {

// One call of read_location: where its answer goes and how a typed or
// generated location is delivered.
struct LocationRead {
    int kind;
    int viewport;
    double* x;
    double* y;
    double* sx;
    double* sy;
    int* from_pick;

    // A typed (or generated) location is delivered with its screen position;
    // false when it was refused.
    bool deliver(Point2 p) {
        if (!apply_location(kind, viewport, p, false, x, y)) return false;
        screen_of(viewport, *x, *y, sx, sy);
        return true;
    }
};

// What one word does to the reading: read on with the word noted as the
// previous keyword (note), read on without (again), or end with an answer.
struct Step {
    enum Kind { note, again, answer } kind;
    int value;
};
constexpr Step kNote{Step::note, 0};
constexpr Step kAgain{Step::again, 0};
Step answer(int value) { return Step{Step::answer, value}; }
// A location delivered ends the reading; a refused one reads on.
Step delivered(bool ok) { return ok ? answer(IDENTS_LOCATION) : kAgain; }

// The control answers and picks (anything but a keyword).
Step control_answer(LocationRead& r, ReadResult res, const InputRecord& rec) {
    IdentsState& s = g_state;
    switch (res) {
    case ReadResult::abort:
    case ReadResult::end_of_input: return answer(IDENTS_ABORT);
    case ReadResult::back: return answer(IDENTS_BACK);
    case ReadResult::execute: return answer(IDENTS_NEXT);
    case ReadResult::end_of_line: note_line_end(r.kind, rec); return answer(IDENTS_FINISH);
    case ReadResult::next:
        // ',' after an X or IX value: the x stands, y stays the last one.
        if (s.previous_keyword == KW_X || s.previous_keyword == KW_IX) {
            echo_char(',');
            s.previous_keyword = 0;
            if (r.deliver({s.pending, s.last.y})) return answer(IDENTS_LOCATION);
        }
        return kAgain;
    case ReadResult::location: {
        s.previous_keyword = 0;
        if (rec.button_class == 1) return answer(IDENTS_BUTTON2);
        if (rec.button_class != 0) return kAgain;
        s.array_mode = 1;
        GfxDisplay d = drawing_display();
        double mx = 0, my = 0;
        gfxScreenToModel(d, rec.window, r.viewport, rec.x, rec.y, &mx, &my);
        double wx = rec.x, wy = rec.y;
        if (rec.window != 0) gfxScreenToScreen(d, rec.window, 0, rec.x, rec.y, &wx, &wy);
        if (!apply_location(r.kind, r.viewport, {mx, my}, true, r.x, r.y)) return kAgain;
        *r.sx = wx;
        *r.sy = wy;
        *r.from_pick = 1;
        return answer(IDENTS_LOCATION);
    }
    default: return kAgain;
    }
}

// X, Y, IX, IY, IV and RAD: a typed coordinate. An X or IX value followed
// by more input waits for its partner in `pending`; IV keeps a direction
// for the RAD that follows it.
Step typed_coordinate(LocationRead& r, int code) {
    IdentsState& s = g_state;
    if (code == KW_RAD && s.previous_keyword != KW_IV) {
        bell();
        return kNote;
    }
    // Y and IY pair with a waiting X or IX value, else with the last x.
    const double px = (code == KW_Y && s.previous_keyword == KW_X) || (code == KW_IY && s.previous_keyword == KW_IX)
                          ? s.pending
                          : s.last.x;
    double v = 0;
    const Num n = read_number(&v);
    if (n == Num::abort) return answer(IDENTS_ABORT);
    if (n == Num::back) return kNote;
    if (n == Num::line_end) return kAgain;
    switch (code) {
    case KW_X:
    case KW_IX: {
        const double x = code == KW_X ? v : s.last.x + v;
        if (n == Num::value) {
            s.pending = x;
            return kNote;
        }
        s.previous_keyword = 0;
        return delivered(r.deliver({x, s.last.y}));
    }
    case KW_Y: s.previous_keyword = 0; return delivered(r.deliver({px, v}));
    case KW_IY: s.previous_keyword = 0; return delivered(r.deliver({px, s.last.y + v}));
    case KW_IV: s.pending = v / kDegree; return kNote;
    default:  // KW_RAD
        s.previous_keyword = 0;
        return delivered(r.deliver({s.last.x + v * std::cos(s.pending), s.last.y + v * std::sin(s.pending)}));
    }
}

// IA (a rotary step about the local origin) and Array (repeat the last step
// a typed number of times).
Step array_keyword(LocationRead& r, int code) {
    IdentsState& s = g_state;
    double v = 0;
    if (code == KW_IA) {
        if (s.accepted == 0) {
            prompt_refuse_msg(msg::kelda::location_before_ia);
            erase_echo_word();
            return kNote;
        }
        const Num n = read_number(&v);
        if (n == Num::abort) return answer(IDENTS_ABORT);
        if (n == Num::back) return kNote;
        if (n == Num::line_end) return kAgain;
        s.array_angle = v / kDegree;
        s.array_mode = 2;
        s.previous_keyword = 0;
        return delivered(r.deliver(turned_about_origin(s.last, s.array_angle)));
    }
    if (s.array_mode != 2 && s.accepted < 2) {
        prompt_refuse_msg(msg::kelda::array_needs_two_locations);
        erase_echo_word();
        return kNote;
    }
    if (s.array_mode == 2 && s.accepted == 0) {
        prompt_refuse_msg(msg::kelda::array_needs_turn_location);
        erase_echo_word();
        return kNote;
    }
    if (s.array_mode != 2) s.array_step = {s.last.x - s.previous.x, s.last.y - s.previous.y};
    for (;;) {
        const Num n = read_number(&v);
        if (n == Num::abort) return answer(IDENTS_ABORT);
        if (n == Num::back) return kNote;
        if (n == Num::line_end) return kAgain;
        const double count = std::trunc(v);
        if (!(count >= 1)) {
            prompt_refuse_msg(msg::kelda::value_outside_limits);
            erase_echo_word();
            continue;
        }
        s.array_left = count > 32000 ? 32000 : static_cast<int>(count);
        return answer(IDENTS_ARRAY);
    }
}

// The keywords that change the mode of the reading or hand the caller a
// keyword of its own (snaps, windows, Close, Reset, ...).
Step mode_keyword(LocationRead& r, int code) {
    IdentsState& s = g_state;
    switch (code) {
    case KW_LORG:
        s.mode_bits |= IDENTS_ORIGIN_PENDING;
        set_idents_cursor(r.kind);
        return kNote;
    case KW_RESET:
        if (s.origin_marker) gfxClearTmpgfx(drawing_display(), s.origin_marker);
        reset_idents(r.kind);
        print_idents_word(r.kind);
        return answer(code);
    case KW_FREEDIG:
        s.mode_bits &= ~(IDENTS_EXCLUDING | IDENTS_ENTITY_SNAP);
        s.continuous = 0;
        set_idents_cursor(r.kind);
        print_idents_word(r.kind);
        return answer(code);
    case KW_END:
    case KW_ORIGIN:
    case KW_VERTEX:
    case KW_NEAR:
    case KW_MID:
    case KW_INTOF:
    case KW_GENERATE:
    case KW_CHAIN:
    case KW_INTOF1:
        s.mode_bits = (s.mode_bits & ~IDENTS_EXCLUDING) | IDENTS_ENTITY_SNAP;
        set_idents_cursor(r.kind);
        console_print_input("Ent ");
        return answer(code);
    case KW_BOUNDARY:
        s.mode_bits &= ~(IDENTS_EXCLUDING | IDENTS_ENTITY_SNAP);
        set_idents_cursor(r.kind);
        console_print_input("Loc ");
        return answer(code);
    case KW_INCLUDE:
        s.mode_bits &= ~IDENTS_EXCLUDING;
        release_exclusions();
        set_idents_cursor(r.kind);
        show_snap_mode(0);
        return kNote;
    case KW_EXCLUDE:
        s.mode_bits |= IDENTS_EXCLUDING;
        // Entities of an earlier list are released with their highlight,
        // so that they can be picked again.
        release_exclusions();
        set_idents_cursor(r.kind);
        console_print_input("Ent ");
        show_snap_mode(KW_EXCLUDE);
        return kNote;
    case KW_SMALL:
    case KW_MEDIUM:
    case KW_LARGE:
        s.pick_box = code == KW_SMALL ? 4 : code == KW_MEDIUM ? 10 : 20;
        set_idents_cursor(r.kind);
        return kNote;
    case KW_WINDOW:
    case KW_PWINDOW: set_idents_cursor(IDENT_LOCATIONS); return answer(code);
    case KW_CLOSE:
        if (r.kind == IDENT_ENTITIES) set_idents_cursor(IDENT_ENTITIES);
        return answer(code);
    case KW_ALL:
        for (auto& slot : idents_type_allowed)
            if (slot != 0xFF) slot = 1;
        s.all_types = 1;
        return kNote;
    case KW_CONTINUOUS: s.continuous = 1; return kNote;
    default: break;
    }
    if (code >= KW_CPOINT && code <= KW_SYMBOL) {
        // A type word narrows the types that may be picked; the first one
        // after All clears the others.
        if (s.all_types) {
            for (auto& slot : idents_type_allowed)
                if (slot != 0xFF) slot = 0;
            s.all_types = 0;
        }
        uint8_t& slot = idents_type_allowed[kTypeOfWord[code - KW_CPOINT]];
        if (slot != 0xFF) slot = 1;
        return kNote;
    }
    return answer(code);
}

// A location typed as two numbers, "100,200": the x, a comma and the y.
// A lone number is refused with the ways to type a location; the prompt
// stays.
Step typed_pair(LocationRead& r) {
    IdentsState& s = g_state;
    double x = 0, y = 0;
    Num n = read_number(&x);
    if (n == Num::abort) return answer(IDENTS_ABORT);
    if (n == Num::back) return kAgain;
    if (n == Num::comma) {
        n = read_number(&y);
        if (n == Num::abort) return answer(IDENTS_ABORT);
        if (n == Num::value || n == Num::comma) {
            s.previous_keyword = 0;
            return delivered(r.deliver({x, y}));
        }
    }
    erase_echo_word();
    prompt_refuse_msg(msg::kelda::type_a_location_so);
    return kAgain;
}

bool starts_number(const InputRecord& rec) {
    const char c = rec.character;
    return rec.kind == RECORD_CHARACTER && rec.key_code == 0 && (c == '-' || c == '.' || (c >= '0' && c <= '9'));
}

Step keyword(LocationRead& r, int code) {
    switch (code) {
    case KW_X:
    case KW_Y:
    case KW_IX:
    case KW_IY:
    case KW_IV:
    case KW_RAD: return typed_coordinate(r, code);
    case KW_IA:
    case KW_ARRAY: return array_keyword(r, code);
    default: return mode_keyword(r, code);
    }
}

}  // namespace

int read_location(int kind, int viewport, double* x, double* y, double* sx, double* sy, int* from_pick) {
    IdentsState& s = g_state;
    double dx = 0, dy = 0, dsx = 0, dsy = 0;
    int dpick = 0;
    LocationRead r{
        kind, viewport, x ? x : &dx, y ? y : &dy, sx ? sx : &dsx, sy ? sy : &dsy, from_pick ? from_pick : &dpick};
    *r.from_pick = 0;
    build_keywords();

    // An Array count still running delivers its next location first.
    while (s.array_left > 0) {
        Point2 p = s.array_mode == 2 ? turned_about_origin(s.last, s.array_angle)
                                     : Point2{s.last.x + s.array_step.x, s.last.y + s.array_step.y};
        --s.array_left;
        if (r.deliver(p)) return IDENTS_LOCATION;
    }
    s.previous_keyword = 0;

    for (;;) {
        ReadResult res = ReadResult::done;
        InputRecord rec{};
        // No keyword begins with a digit: a number here is the x of a pair.
        while (read_input(&rec, true) && rec.kind == RECORD_CHARACTER && rec.key_code == 0 &&
               (rec.character == ' ' || rec.character == '\t'))
            read_input(&rec, false);
        if (starts_number(rec)) {
            const Step step = typed_pair(r);
            if (step.kind == Step::answer) return step.value;
            continue;
        }
        void* thing = select_keyword(g_keywords, LEVEL_IDENT, &res, &rec);
        const int code = static_cast<int>(reinterpret_cast<intptr_t>(thing));
        const Step step = res == ReadResult::done ? keyword(r, code) : control_answer(r, res, rec);
        if (step.kind == Step::answer) return step.value;
        if (step.kind == Step::note && res == ReadResult::done) s.previous_keyword = code;
    }
}

// ---------------------------------------------------------------- dynamics

namespace {
bool g_dynamics = false;
}

void dynamics_on(int mode, double x, double y, int entity) {
    GfxDisplay d = drawing_display();
    int ok = 0;
    if (mode == LOCS_RUBBER_LINE) ok = gfxDynamicsOn(d, 0, GFX_DYN_RUBBER_LINE, x, y, 0, 0, 0);
    else if (mode == LOCS_BOX) ok = gfxDynamicsOn(d, 0, GFX_DYN_RUBBER_BOX, x, y, 0, 0, 0);
    else if (mode == LOCS_GHOST) {
        if (GfxElement el = element_of(entity)) ok = gfxDynamicsOn(d, 0, GFX_DYN_ELEMENT, x, y, el, 0, 0);
    }
    if (ok) g_dynamics = true;
}

void dynamics_off() {
    if (g_dynamics) gfxDynamicsOff(drawing_display());
    g_dynamics = false;
}

void dynamics_update(double x, double y) {
    if (g_dynamics) gfxCursorMotion(drawing_display(), 0, x, y);
}

void continuous_location(int x, int y, int window) {
    if (g_state.continuous && g_state.mode_bits == 0 && idents_mode == IDENT_LOCATIONS)
        queue_location(x, y, 1, window, 1);
}

void idents_detail::cursor_normal() {
    if (input_unattended()) return;
    if (cmd_hooks().set_cursor) cmd_hooks().set_cursor(GFX_CURSOR_NORMAL, 0);
    else gfxSetCursor(drawing_display(), 0, GFX_CURSOR_NORMAL, 0);
}
