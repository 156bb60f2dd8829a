// The routines command handlers of every folder share: option values, line
// styles from the font options, the default pen and sizes, views by name and
// layer sets (see options.h).
#include "cmdkit/options.h"

#include <strings.h>

#include <cstdio>
#include <utility>
#include <cstring>
#include <string>

#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "geometry/dimension.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"

// Index 0 comes from the node itself, so a single value can be read even when the array is null;
// index 1 and up need both the array and i < count.
int option_int(const ValueNode* node, int i) {
    if (!node || i < 0) return 0;
    if (i == 0) return node->int_value;
    if (i >= node->count || !node->values.ints) return 0;
    return node->values.ints[i];
}

double option_real(const ValueNode* node, int i) {
    if (!node || i < 0) return 0.0;
    if (i == 0) return node->real_value;
    if (i >= node->count || !node->values.reals) return 0.0;
    return node->values.reals[i];
}

// Unlike the numeric readers, this takes index 0 from the array too, so a node with count 0 gives
// null rather than a first value.
const char* option_text(const ValueNode* node, int i) {
    if (!node || i < 0 || i >= node->count || !node->values.texts) return nullptr;
    return node->values.texts[i];
}

// ---------------------------------------------------------------------------
// Names

bool name_fits(const char* name, size_t field, const char* what) {
    if (!name) return false;
    const size_t bytes = std::strlen(name);
    // strlen leaves out the ending NUL, so the comparison is strict: a field of 16 bytes takes a
    // name of 15 and refuses one of 16.
    if (bytes < field) return true;
    // The field counts bytes, and a letter outside ASCII takes two or more
    // of them in UTF-8: the limit is said as it is counted. A long name is
    // shown cut after whole characters.
    constexpr size_t kShown = 60;
    std::string shown(name, gfxTextFit(name, kShown));
    if (shown.size() < bytes) shown += "...";
    // The name is joined on outside this buffer, which holds just the fixed wording and two
    // numbers, so a long name cannot cut the message short.
    char line[128];
    std::snprintf(line, sizeof line,
                  "\" is too long: %zu bytes, at most %zu fit (a letter outside ASCII takes two or more).\n", bytes,
                  field - 1);
    console_print((std::string("\nThe ") + what + " \"" + shown + line).c_str());
    return false;
}

// ---------------------------------------------------------------------------
// Line styles

static void copy_name(char* out, size_t size, const char* in) {
    // Clearing the whole field first and copying at most size - 1 bytes leaves a NUL at the end
    // and no old bytes behind the name. A null name gives an empty field.
    std::memset(out, 0, size);
    if (in) std::memcpy(out, in, strnlen(in, size - 1));
}

void softfont_to_kdfont(const GfxSoftFont& in, KdFont* out) {
    std::memset(out, 0, sizeof *out);
    out->kind = static_cast<uint8_t>(in.kind ? in.kind : 2);
    out->flags = static_cast<int16_t>(in.flags);
    out->fill_number = static_cast<int16_t>(in.fill_number);
    out->pattern_value = static_cast<int16_t>(in.pattern_value);
    out->units = static_cast<uint8_t>(in.units);
    copy_name(out->name, sizeof out->name, in.name);
    copy_name(out->pattern_name, sizeof out->pattern_name, in.pattern_name);
    out->weight_word = static_cast<int16_t>(in.weight_word);
    out->width = in.width;
    // The count is brought into 0-16 before it is stored and used, so the loop stays inside the
    // dash array: 20 becomes 16 and -3 becomes 0.
    int n = in.dash_count < 0 ? 0 : in.dash_count > 16 ? 16 : in.dash_count;
    out->dash_count = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i) out->dashes[i] = in.dashes[i];
}

void kdfont_to_softfont(const KdFont& in, GfxSoftFont* out) {
    *out = GfxSoftFont{};
    // The record's name may fill its field with no NUL. The buffer is one byte longer and zeroed,
    // so the text is terminated before copy_name measures it.
    char name[sizeof in.name + 1] = {};
    std::memcpy(name, in.name, sizeof in.name);
    copy_name(out->name, sizeof out->name, name);
    char pattern[sizeof in.pattern_name + 1] = {};
    std::memcpy(pattern, in.pattern_name, sizeof in.pattern_name);
    copy_name(out->pattern_name, sizeof out->pattern_name, pattern);
    out->flags = in.flags;
    out->units = in.units;
    out->kind = in.kind;
    out->fill_number = in.fill_number;
    out->pattern_value = in.pattern_value;
    out->weight_word = in.weight_word;
    out->width = in.width;
    int n = in.dash_count < 0 ? 0 : in.dash_count > 16 ? 16 : in.dash_count;
    out->dash_count = n;
    for (int i = 0; i < n; ++i) out->dashes[i] = in.dashes[i];
}

// Gives 0 without a drawing or viewport, so units_factor() then divides dbUnits(0) by itself and
// the default sizes stay unscaled.
static int active_units() {
    if (!drawing_context) return 0;
    const ViewportData* v = dbViewport(drawing_context, active_viewport);
    return v ? v->units : 0;
}

// There are two routes. A named soft font is copied, scaled and returned at once, so the width,
// fill, pattern, thickness and dash options are not looked at. Without a name the style is put
// together from those options. *out is left alone when the font does not exist, but may already be
// partly filled when the answer is none.
StyleOptions font_from_options(KdFont* out, const ValueNode* list) {
    if (!out) return StyleOptions::none;
    if (const ValueNode* o = find_option(kOptStyleName, list)) {
        const char* name = option_text(o, 0);
        const GfxSoftFont* f = nullptr;
        // No drawing or no name text leaves f null, which is answered in the same way as an
        // unknown font.
        if (drawing_context && name) f = gfxGetSoftfont(drawing_context->display, name);
        if (!f) {
            print_message("app_msg", msg::app::soft_font_does_not_exist, name ? name : "");
            return StyleOptions::no_such_font;
        }
        softfont_to_kdfont(*f, out);
        double x = 1.0;
        // Kind bit 4 makes the lengths depend on the active viewport's units, and the factor
        // option multiplies on top. If dbUnits gives 25.4 and the factor is 2, x is 2 / 25.4, and
        // a width of 5.08 becomes 0.4.
        if (out->kind & 4) x = 1.0 / dbUnits(active_units());
        if (const ValueNode* s = find_option(kOptStyleFactor, list)) x *= option_real(s, 0);
        out->width = static_cast<float>(out->width * x);
        for (int i = 0; i < out->dash_count; ++i) out->dashes[i] = static_cast<float>(out->dashes[i] * x);
        return StyleOptions::built;
    }
    std::memset(out, 0, sizeof *out);
    out->kind = 1;
    out->flags = 0x100;
    // The weight sits in the high byte, so 0x100 is weight 1; the thickness option replaces it
    // with its value times 256, e.g. 3 gives 0x300.
    out->weight_word = 0x100;
    // The width opens this whole group: ends, fill, pattern and open are ignored without it, while
    // thickness and dashes are read either way.
    if (const ValueNode* w = find_option(kOptStyleWidth, list)) {
        out->width = static_cast<float>(option_real(w, 0));
        out->flags |= 0x1;
        if (const ValueNode* e = find_option(kOptStyleEnds, list)) {
            int v = option_int(e, 0);
            if (v == 1) out->flags |= 0x10;
            else if (v == 2) out->flags |= 0x08;
        }
        // Solid is tested first, so a fill number given with it is not read. The fill's 0x60 and
        // the pattern's 0xA0 both include solid's bit 0x20.
        if (find_option(kOptStyleSolid, list)) {
            out->flags |= 0x20;
        } else if (const ValueNode* n = find_option(kOptStyleFill, list)) {
            out->flags |= 0x60;
            out->fill_number = static_cast<int16_t>(option_int(n, 0));
        }
        if (const ValueNode* p = find_option(kOptStylePattern, list)) {
            out->flags |= 0xA0;
            // A name the field cannot hold whole is refused, not cut.
            const char* pattern = option_text(p, 0);
            if (pattern && !name_fits(pattern, sizeof out->pattern_name, "pattern name")) abort_command(ABORT_NORMAL);
            copy_name(out->pattern_name, sizeof out->pattern_name, pattern);
            // A pattern value wins over stretch; the two flags are not set together.
            if (const ValueNode* pv = find_option(kOptStylePatternValue, list)) {
                out->flags |= 0x200;
                out->pattern_value = static_cast<int16_t>(option_int(pv, 0));
            } else if (find_option(kOptStylePatternStretch, list)) {
                out->flags |= 0x400;
            }
        }
        if (find_option(kOptStyleOpen, list)) out->flags &= ~0x100;
    }
    if (const ValueNode* wt = find_option(kOptStyleThickness, list))
        out->weight_word = static_cast<int16_t>(option_int(wt, 0) * 256);
    if (const ValueNode* d = find_option(kOptStyleDashes, list)) {
        // Dashes are kept in pairs, so an odd last value is dropped: 5 values give 4, and a single
        // value gives none.
        int n = d->count & ~1;
        if (n > 16) n = 16;
        out->dash_count = static_cast<int16_t>(n);
        if (d->count > 1)
            for (int i = 0; i < n; ++i) out->dashes[i] = static_cast<float>(option_real(d, i));
        // The dash value shares the pattern_value field with the pattern's own value and is read
        // later, so it is the one that stays.
        if (const ValueNode* dv = find_option(kOptStyleDashValue, list)) {
            out->flags |= 0x800;
            out->pattern_value = static_cast<int16_t>(option_int(dv, 0));
        }
    }
    // A width or at least one pair of dashes makes a style. Thickness alone does not, although it
    // has been written to *out.
    if (!(out->flags & 0x1) && out->dash_count == 0) return StyleOptions::none;
    return StyleOptions::built;
}

// ---------------------------------------------------------------------------
// Pens

static bool read_pen(int entity, uint16_t* pen) {
    if (!drawing_context) return false;
    Srec* r = dbGetSrec(drawing_context, entity, RecordType::FONT_DATA, kFontDataPen, 1);
    FontData f;
    // *pen is written on success alone; the callers pass an uninitialised variable and read it
    // just when this returns true.
    if (!recordRead(r, &f)) return false;
    *pen = f.pen;
    return true;
}

int current_hard_font() {
    uint16_t pen;
    return read_pen(kFirstViewportEntity, &pen) ? (pen & 0xFF) : 0;
}

int current_weight() {
    uint16_t pen;
    // A pen of 0x0305 is weight 3 with hard font 5.
    return read_pen(kFirstViewportEntity, &pen) ? (pen >> 8) : 1;
}

// Goes through the entity's font records in order until one can be used, so the first readable pen
// or line style decides. A line style leaves font and weight at their starting 0 and 1.
int entity_font_data(int entity, int* font, int* weight, KdFont* kd) {
    int f = 0, w = 1, result = 0;
    if (drawing_context) {
        for (int n = 1;; ++n) {
            Srec* r = dbGetSrec(drawing_context, entity, RecordType::FONT_DATA, 0, n);
            if (!r) break;
            if (r->sub == kFontDataPen) {
                FontData pen;
                // An unreadable record is passed over, not taken as the end, so a later one can
                // still answer.
                if (!recordRead(r, &pen)) continue;
                f = pen.font();
                w = pen.weight();
                result = 1;
                break;
            }
            if (r->sub == kFontDataKdFont) {
                KdFont k;
                if (!recordRead(r, &k)) continue;
                if (kd) *kd = k;
                result = 3;
                break;
            }
        }
    }
    if (font) *font = f;
    if (weight) *weight = w;
    return result;
}

// ---------------------------------------------------------------------------
// Default sizes

double units_factor() { return dbUnits(0) / dbUnits(active_units()); }

namespace {

// The built-in text: its font, its height in millimetres, left and bottom
// aligned, its width following its height, lines 1.5 heights apart.
constexpr char kDefaultTextFont[] = "Arial";
constexpr double kDefaultTextHeightMm = 2.0;
constexpr uint8_t kDefaultTextAlignment = kTextAlignLeft | kTextAlignBottom;
constexpr float kDefaultLineSpacing = 1.5f;

// The built-in dimension: filled arrowheads, the text horizontal in a break
// of the dimension line, the sizes in millimetres, two decimals, the
// viewport's units, arrowheads twice as long as they are wide.
constexpr uint32_t kDefaultDimensionFlags = DIM_ARROW_FILLED | DIM_TEXT_HORIZONTAL | DIM_TEXT_BREAK | DIM_PRESET0;
constexpr double kDefaultGapMm = 2.0;
constexpr double kDefaultExtensionMm = 4.0;
constexpr double kDefaultArrowheadMm = 5.0;
constexpr float kDefaultArrowheadRatio = 2.0f;
constexpr uint8_t kDefaultPrecision = 2;

}  // namespace

// Callers share one static record: a pointer kept from an earlier call shows the new sizes after
// the next one, so copy the values to keep them.
const TextParameters* default_text_font() {
    static TextParameters t;
    std::memset(&t, 0, sizeof t);
    std::strcpy(t.font, kDefaultTextFont);
    // If dbUnits gives 1 for unit 0 and 25.4 for the active units, the factor is about 0.0394 and
    // the height about 0.079.
    t.height = static_cast<float>(kDefaultTextHeightMm * units_factor());
    t.alignment = kDefaultTextAlignment;
    t.flags = kTextWidthFollowsHeight;
    t.line_spacing = kDefaultLineSpacing;
    return &t;
}

const DimensionParameters* default_dimension_sizes() {
    static DimensionParameters p;
    std::memset(&p, 0, sizeof p);
    double k = units_factor();
    p.flags = kDefaultDimensionFlags;
    p.gap = static_cast<float>(kDefaultGapMm * k);
    p.extension = static_cast<float>(kDefaultExtensionMm * k);
    p.arrowhead = static_cast<float>(kDefaultArrowheadMm * k);
    // The ratio, scale and precision are not lengths, so unlike the three sizes above they are not
    // multiplied by k.
    p.ratio = kDefaultArrowheadRatio;
    p.scale = 1.0;
    p.precision = kDefaultPrecision;
    p.units = kDimUnitsNone;
    return &p;
}

// ---------------------------------------------------------------------------
// Views and layer sets

int find_view_by_name(const char* name) {
    if (!drawing_context || !name) return -1;
    // Viewports without data are skipped, and of several with the same name the lowest number is
    // returned.
    for (int v = 0; v < kViewportCount; ++v) {
        const ViewportData* vp = dbViewport(drawing_context, v);
        if (!vp) continue;
        if (gfxTextSame(viewport_name(*vp), name, true)) return v;  // an older drawing's Latin-1 name too
    }
    return -1;
}

int layer_set_add(const ValueNode* node, uint16_t* words, int offset, int bit_count) {
    if (!node || !words || bit_count < 0) return 0;
    // Takes the ends in either order, cuts them to the set and only adds bits, so what words
    // already held stays. With 256 bits, 250~300 sets 250 to 255, the first being bit 10 of word
    // 15. A range wholly outside leaves lo above hi and writes nothing.
    auto set_range = [&](long a, long b) {
        if (a > b) std::swap(a, b);
        long lo = a < 0 ? 0 : a, hi = b >= bit_count ? bit_count - 1 : b;
        for (long n = lo; n <= hi; ++n) words[n / 16] = static_cast<uint16_t>(words[n / 16] | (1u << (n % 16)));
    };
    // A node with count 0 still carries its first number in itself, so at least one is handled.
    int count = node->count < 1 ? 1 : node->count;
    int refused = 0;
    // Refusals are counted apart from the setting because set_range cuts silently. Just the typed
    // numbers count: 250~300 in 256 bits is one refusal, however many layers were cut off.
    for (int i = 0; i < count; ++i) {
        long n = static_cast<long>(option_int(node, i)) + offset;
        if (n < 0 || n >= bit_count) ++refused;
    }
    // The first number, then each number after a ',' and each range a~b
    // (clipped to the set: the numbers outside it are not written).
    long first = static_cast<long>(option_int(node, 0)) + offset;
    // The loop below sets what follows each separator, so the first number has to be set here. For
    // 1~3,7 this sets 1, then '~' sets 1 to 3 and ',' sets 7.
    set_range(first, first);
    for (int i = 0; i + 1 < count; ++i) {
        char sep = node->separators ? node->separators[i] : ',';
        long a = static_cast<long>(option_int(node, i)) + offset;
        long b = static_cast<long>(option_int(node, i + 1)) + offset;
        if (sep == '~') set_range(a, b);
        else set_range(b, b);
    }
    return refused;
}

void print_layer_set(const uint8_t* table, int base) {
    std::string out;
    bool any = false;
    char buf[64];
    // The table runs from 0 to 256 inclusive; a null table skips the loop and prints "none".
    for (int b = 0; table && b <= 256;) {
        if (!table[b]) {
            ++b;
            continue;
        }
        // c moves to the last entry of the run and b then restarts behind it, so each run is
        // printed once: entries 1, 2, 3 and 7 with base 0 give "1~3,7".
        int c = b;
        while (c + 1 <= 256 && table[c + 1]) ++c;
        if (any) out += ",";
        if (c > b) std::snprintf(buf, sizeof buf, "%d~%d", base + b, base + c);
        else std::snprintf(buf, sizeof buf, "%d", base + b);
        out += buf;
        any = true;
        b = c + 1;
    }
    if (!any) out = "none";
    out += "\n";
    console_print(out.c_str());
}

// An option given as 0.0 and one not given look the same here; call find_option where the
// difference matters.
double real_option(const ValueNode* list, int option) {
    const ValueNode* o = find_option(option, list);
    return o ? option_real(o, 0) : 0.0;
}

double option_degrees(const ValueNode* list, int option, double per_radian, double fallback) {
    const ValueNode* o = find_option(option, list);
    // The fallback is returned as it is, without the division, so it must already be in radians.
    if (!o) return fallback;
    double v = option_real(o, 0);
    // One turn is added, not a full reduction: -90 becomes 270, about 4.712 radians, while -400
    // becomes -40 and stays negative.
    if (v < 0) v += 360.0;
    return v / per_radian;
}
