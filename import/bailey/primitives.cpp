// The builders of the static element commands of a display file: polygons,
// polylines, arcs and pies, circles, texts, symbols, symbol placements,
// trends and alarm summaries.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "import/bailey/internal.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumview/lumview.h"

using cmd::ctx;

namespace {

// Hard fonts of outlines by line type.
constexpr int kLineTypeFonts[] = {0, 3, 1, 11, 14};
// Taken from the array's own size, so a font added to the table widens the range hard_font_of
// accepts without a second edit.
constexpr int kLineTypeCount = static_cast<int>(sizeof kLineTypeFonts / sizeof kLineTypeFonts[0]);
constexpr uint16_t kBaileySymbolFlags = 0x800;
constexpr int kPlainSymbolLayer = 5;
constexpr double kTextHeightFactor = 0.8;
constexpr uint8_t kAlignPlain = 73;
// The largest value an int16_t holds. polygon_entity narrows its point count to that type, so a
// longer list is refused before the count could wrap.
constexpr int kMaxPoints = 32767;

// An index outside the table goes to the nearer end with a warning instead of failing: line type 7
// uses entry 4, font 14, and -2 uses entry 0, font 0.
int hard_font_of(int lt) {
    if (lt >= 0 && lt < kLineTypeCount) return kLineTypeFonts[lt];
    const int nearest = lt < 0 ? 0 : kLineTypeCount - 1;
    bailey_warn("line type " + std::to_string(lt) + " is beyond the table; line type " + std::to_string(nearest) +
                " is used");
    return kLineTypeFonts[nearest];
}

// Integer division makes steps of 25: widths 0 to 24 give weight 1, 25 gives 2 and 60 gives 3.
int outline_weight(int lw) { return lw / 25 + 1; }

// Returns 0, with nothing created, when there are too few points for an area or too many for the
// loop's count.
int polygon_entity(std::vector<Point2> pts, int layer) {
    if (pts.size() < 3 || pts.size() > kMaxPoints) return 0;
    // The count handed over is the index of the last point, so four points give 3. The loop only
    // borrows the vector's storage, which must outlive the call below.
    PointLoop loop{pts.data(), static_cast<int16_t>(pts.size() - 1)};
    const int e = new_polygon_entity(&loop, 1, nullptr, layer, 0, active_viewport, 1);
    bailey_finish(e);
    return e;
}

// Two points are enough here, since a line encloses no area. As in polygon_entity, the count
// passed is one less than the number of points.
int string_entity(const std::vector<Point2>& pts, int layer, int font, int weight) {
    if (pts.size() < 2 || pts.size() > kMaxPoints) return 0;
    const int e = new_line_entity(pts.data(), static_cast<int>(pts.size()) - 1, nullptr, layer, 0, font, weight,
                                  active_viewport, 1);
    bailey_finish(e);
    return e;
}

// Filled area first when the interior style asks; true when the outline is
// then to be drawn too.
bool outline_follows(const BaileyState& s) { return s.interior_second == 1 && s.fill_colour != s.line_colour; }

}  // namespace

// The first pair is absolute and each later pair is an offset from the point before it:
// 10,20,5,0,0,5 gives (10,20), (15,20), (15,25). A negative n takes all the pairs from `first` on.
std::vector<Point2> bailey_points(const BaileyLine& line, int first, int n) {
    std::vector<Point2> out;
    if (first < 0) return out;
    // An odd field left at the end is ignored: seven fields from 0 make three points.
    if (n < 0) n = (line.count() - first) / 2;
    // Also catches a `first` beyond the last field, where the count above comes out zero or
    // negative. The empty list then makes the entity builders draw nothing.
    if (n <= 0 || n > kMaxPoints) return out;
    out.reserve(static_cast<size_t>(n));
    Point2 p{line.real(first), line.real(first + 1)};
    out.push_back(p);
    for (int i = 1; i < n; ++i) {
        p.x += line.real(first + 2 * i);
        p.y += line.real(first + 2 * i + 1);
        out.push_back(p);
    }
    return out;
}

// Doubles the characters that would otherwise act as markup. Brackets are doubled in both modes,
// but "50%" becomes "50%%" only outside symbol mode.
std::string bailey_text_escape(const std::string& text, bool symbol_mode) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        out += c;
        if (c == '[' || c == ']' || (!symbol_mode && (c == '%' || c == '#'))) out += c;
    }
    return out;
}

// Works on a copy of the default font, so the shared default stays unchanged and the settings not
// assigned here carry over. A negative box_layer leaves the box colour flag as the default has it.
TextParameters bailey_text_params(double height, uint8_t alignment, int box_layer) {
    TextParameters p = *default_text_font();
    // Keeps the default font's proportions: a default 2 high and 1 wide, asked for height 10,
    // becomes 5 wide. A default height of 0 would divide by zero, so the ratio is then 1.
    const double ratio = p.height > 0 ? p.width / p.height : 1.0;
    p.height = static_cast<float>(height);
    p.width = static_cast<float>(height * ratio);
    p.alignment = alignment;
    if (box_layer >= 0) {
        p.flags = static_cast<uint16_t>(p.flags | kTextFlagBoxColour);
        // Keeps the table index within 0 to 255; a higher layer takes the colour of entry 0.
        const int layer = box_layer < 256 ? box_layer : 0;
        p.box_colour = static_cast<int16_t>(ctx()->layer_table[layer] & 0x7F);
    }
    return p;
}

// Passes the text on untouched, so escaping is up to the caller, as bailey_text does it.
int bailey_text_entity(const std::string& text, Point2 at, const TextParameters& p, int layer, int depth) {
    const int e = new_text_entity_as_is(text.c_str(), at.x, at.y, 0, &p, nullptr, layer, depth, 0, 1, active_viewport,
                                        1);
    bailey_finish(e);
    return e;
}

// Width, colour and line type are arguments rather than read from the state, which lets
// bailey_polygon draw its outline with line type 0 whatever the current one is.
void bailey_polyline(const BaileyLine& line, int lw, int lc, int lt) {
    string_entity(bailey_points(line, 0, -1), lc, hard_font_of(lt), outline_weight(lw));
}

void bailey_polygon(const BaileyLine& line) {
    const BaileyState& s = bailey().state;
    if (s.interior_style == 1) polygon_entity(bailey_points(line, 0, -1), s.fill_colour);
    // The outline is left out only when a fill of the same colour was just drawn. With no fill it
    // is drawn even if the two colours are equal, as nothing else would show.
    if (s.interior_second == 1 && !(s.interior_style == 1 && s.fill_colour == s.line_colour))
        bailey_polyline(line, s.line_width, s.line_colour, 0);
}

// The three points are absolute coordinates, unlike the offsets bailey_points adds up.
void bailey_arc(const BaileyLine& line, bool pie) {
    const BaileyState& s = bailey().state;
    const Point2 p1{line.real(0), line.real(1)}, p2{line.real(2), line.real(3)}, p3{line.real(4), line.real(5)};
    Point2 c{};
    double r = 0, start = 0, end = 0;
    // The count is tested first because missing fields read as 0 and could pass for real points at
    // the origin.
    if (line.count() < 6 || !circle_through_three_points(p1, p2, p3, &c, &r, &start, &end)) {
        bailey_warn("the arc's three points lie on one line (or are missing); no arc is drawn");
        return;
    }
    if (pie && s.interior_style == 1) {
        std::vector<GfxPoint> v;
        gfxGenerateArcVectors(r, start, end, c.x, c.y, 0, v);
        std::vector<Point2> pts;
        for (const GfxPoint& g : v) pts.push_back({g.x, g.y});
        // The centre and then the first point follow the points along the arc, which turns the
        // curve into a closed wedge.
        pts.push_back(c);
        pts.push_back(p1);
        polygon_entity(pts, s.fill_colour);
        if (!outline_follows(s)) return;
    }
    const int font = hard_font_of(s.line_type), weight = outline_weight(s.line_width);
    bailey_finish(
        new_arc_entity(r, c.x, c.y, start, end, 0, nullptr, s.line_colour, 0, font, weight, active_viewport, 1));
    // Both straight sides are one string that passes through the centre, in the same font and
    // weight as the arc.
    if (pie) string_entity({p1, c, p3}, s.line_colour, font, weight);
}

void bailey_circle(const BaileyLine& line) {
    const BaileyState& s = bailey().state;
    const double cx = line.real(0), cy = line.real(1), r = line.real(2);
    // Written as a negation so that NaN fails too. A missing or text radius reads as 0 and ends
    // here as well.
    if (!(r > 0) || !std::isfinite(r)) {
        bailey_warn("a circle needs a radius above 0; none is drawn");
        return;
    }
    if (s.interior_style == 1) {
        std::vector<GfxPoint> v;
        gfxGenerateArcVectors(r, 0, cmd::kTurn, cx, cy, 0, v);
        std::vector<Point2> pts;
        for (const GfxPoint& g : v) pts.push_back({g.x, g.y});
        if (pts.size() > 1) pts.pop_back();  // the last point repeats the first
        polygon_entity(pts, s.fill_colour);
        if (!outline_follows(s)) return;
    }
    bailey_finish(new_arc_entity(r, cx, cy, 0, cmd::kTurn, 0, nullptr, s.line_colour, 0, hard_font_of(s.line_type),
                                 outline_weight(s.line_width), active_viewport, 1));
}

void bailey_text(const BaileyLine& line) {
    const BaileyState& s = bailey().state;
    // A character height of 10 gives text 8 high. The background colour is passed on only when
    // background_first is 0; otherwise -1 asks for no box colour.
    const TextParameters p = bailey_text_params(kTextHeightFactor * s.char_height, kAlignPlain,
                                                s.background_first == 0 ? s.background_second : -1);
    const std::string text = bailey_text_escape(line.text(3), bailey_symbol_mode());
    bailey_text_entity(text, {line.real(1), line.real(2)}, p, s.text_colour, 0);
}

void bailey_symbol(const BaileyLine& line) {
    const int layer = line.integer(1);
    const int e = bailey_place(line.text(0), {line.real(2), line.real(3)}, nullptr, 1.0, 1.0,
                               layer == kPlainSymbolLayer ? 0 : kBaileySymbolFlags, layer, 0);
    // The fifth field is the tag number. It is used only when it is the last one, so a line of six
    // fields places its symbol without a tag.
    if (e && line.count() == 5 && !bailey_symbol_mode()) {
        bailey_add_marker(e, BAILEY_MARK_TAG, {line.integer(4)});
        bailey_tag_params(e, line.integer(4));
    }
}

int bailey_symbol_placement(const BaileyLine& line) {
    const int e = new_point_entity(EntityType::CPOINT, {line.real(0), line.real(1)}, 0, 1, 0, active_viewport, 1);
    if (!e) return 0;
    std::string name = bailey().state.symbol_name;
    if (name.empty()) {
        const std::string& path = bailey().path;
        const size_t slash = path.find_last_of("/\\");
        name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Cuts the last three characters, so "disp/pump.dg" gives "PUMP" once upper-cased. A name
        // of three characters or fewer becomes empty.
        name = name.size() > 3 ? name.substr(0, name.size() - 3) : std::string();
        for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    dbAddAttr(ctx(), e, "SymPlacement", 0, nullptr);
    dbAddAttr(ctx(), e, "SymName", 1, name.c_str());
    bailey_finish(e);
    return e;
}

int bailey_trend(const BaileyLine& line) {
    char leaf[32];
    // The number joins the name directly: 2 gives "trend_et532". Even the longest int fits the
    // buffer.
    std::snprintf(leaf, sizeof leaf, "trend_et53%d", line.integer(1));
    const int e = bailey_place(leaf, {line.real(6), line.real(7)}, nullptr, 1.0, 1.0, 0, 1, 0);
    // The marker records the trend counter as it stands; the counter is not advanced here.
    if (e) bailey_add_marker(e, BAILEY_MARK_TREND, {bailey().trends});
    return e;
}

void bailey_alarm_summary(const BaileyLine& line) {
    const int e = bailey_place("alm_sum", {line.real(9), line.real(10)}, nullptr, 1.0, 1.0, 0, 1, 0);
    if (e) bailey_add_marker(e, BAILEY_MARK_ALARM_SUMMARY, {0});
}
