// Regeneration of the basic entity types: each entity's display element is
// built from its records (points, pen or line style, hidden gaps), and texts
// are measured in the stroke font they are drawn in.
#include "geometry/regen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "cmdproc/console.h"
#include "cmdproc/msgtext.h"
#include "geometry/construct.h"
#include "geometry/dimension.h"
#include "platform/lumdb/label_holder.h"
#include "platform/lumsys/angles.h"
#include "platform/lumsys/curves/curves.h"
#include "platform/lumsys/lumsys.h"
#include "cmdproc/msg_ids.h"

namespace {

using angles::kTurn;

GfxDisplay display_of(DrawingContext* d) { return d ? d->display : nullptr; }

// The sub id of the first coordinate list (the isometric plane of an arc,
// an ellipse or a text).
int first_list_sub(DrawingContext* d, int e) {
    Srec* r = dbGetSrec(d, e, RecordType::COORDINATE_LIST, 0, 1);
    return r ? r->sub : 0;
}

template <class T>
bool read_record(DrawingContext* d, int e, int type, int sub, T* out) {
    return recordRead(dbGetSrec(d, e, type, sub, 1), out);
}

// With room for `extra` points more.
std::vector<GfxPoint> to_gfx(const std::vector<Point2>& pts, size_t extra = 0) {
    std::vector<GfxPoint> out;
    out.reserve(pts.size() + extra);
    for (const Point2& p : pts) out.push_back({p.x, p.y});
    return out;
}

// Carries points about `origin` into isometric plane 1-3.
void into_plane(int plane, GfxPoint origin, std::vector<GfxPoint>& pts) {
    if (plane < 1 || plane > 3) return;
    double m[4];
    plane_matrix(plane, m);
    for (GfxPoint& p : pts) {
        double dx = p.x - origin.x, dy = p.y - origin.y;
        p = {origin.x + m[0] * dx + m[1] * dy, origin.y + m[2] * dx + m[3] * dy};
    }
}

// Loops of a polygon or cross-hatch: the outer boundary, then the holes.
bool read_loops(DrawingContext* d, int e, std::vector<std::vector<Point2>>& loops) {
    loops.clear();
    std::vector<Point2> pts;
    if (!read_coordinate_list(d, e, kCoordOuterBoundary, 1, &pts)) return false;
    loops.push_back(pts);
    for (int n = 1; read_coordinate_list(d, e, kCoordHole, n, &pts); ++n) loops.push_back(pts);
    return true;
}

// ---------------------------------------------------------------------------
// Hidden pieces

using Span = std::pair<double, double>;

// The gaps of e's HideList record, each with its start not above its end.
// False when e has none, or the record is damaged (a length that is not a
// whole number of gaps, a value that is not a number): then e is drawn whole.
bool read_gaps(DrawingContext* d, int e, std::vector<HideGap>& gaps) {
    Srec* r = dbGetSrec(d, e, RecordType::HIDE_LIST, 0, 1);
    if (!r) return false;
    constexpr int kGap = static_cast<int>(sizeof(HideGap));
    if (!r->data || r->length <= 0 || r->length % kGap != 0) return false;
    const int n = r->length / kGap;
    gaps.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        HideGap& g = gaps[static_cast<size_t>(i)];
        std::memcpy(&g, r->data + static_cast<size_t>(i) * sizeof(HideGap), sizeof(HideGap));
        if (!std::isfinite(g.start) || !std::isfinite(g.end)) return false;
        if (g.start > g.end) std::swap(g.start, g.end);
    }
    return n > 0;
}

// The parts of lo..hi (lo <= hi) that no gap covers, in order. With
// `turns` the parameters are angles in turns and a gap also stands for its
// copies whole turns away (lo..hi then spans at most one turn). Parts
// shorter than a hair are dropped.
std::vector<Span> visible_spans(double lo, double hi, const std::vector<HideGap>& gaps, bool turns) {
    std::vector<Span> hidden;
    auto hide = [&](double a, double b) {
        a = std::max(a, lo), b = std::min(b, hi);
        if (a < b) hidden.push_back({a, b});
    };
    for (const HideGap& g : gaps) {
        if (!turns) {
            hide(g.start, g.end);
        } else if (g.end - g.start >= 1.0) {
            hide(lo, hi);
        } else {
            const double shift = std::floor(g.start - lo);
            const double a = g.start - shift, b = g.end - shift;  // a in lo..lo+1
            for (int k = -1; k <= 1; ++k) hide(a + k, b + k);
        }
    }
    std::sort(hidden.begin(), hidden.end());
    const double hair = 1e-9 * std::max(1.0, std::max(std::fabs(lo), std::fabs(hi)));
    std::vector<Span> out;
    double at = lo;
    for (const Span& h : hidden) {
        if (h.first - at > hair) out.push_back({at, h.first});
        at = std::max(at, h.second);
    }
    if (hi - at > hair) out.push_back({at, hi});
    if (hidden.empty() && out.empty()) out.push_back({lo, hi});
    return out;
}

// The runs of a polyline without its hidden pieces: the parameter is the
// segment index plus the fraction along that segment.
void add_polyline_spans(const std::vector<Point2>& pts, const std::vector<HideGap>& gaps, GfxElementData& data) {
    const int segments = static_cast<int>(pts.size()) - 1;
    auto at = [&](double t) {
        int i = std::clamp(static_cast<int>(std::floor(t)), 0, segments - 1);
        double f = t - i;
        const Point2& a = pts[static_cast<size_t>(i)];
        const Point2& b = pts[static_cast<size_t>(i) + 1];
        return GfxPoint{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
    };
    for (const Span& s : visible_spans(0.0, segments, gaps, false)) {
        std::vector<GfxPoint> run{at(s.first)};
        for (int i = static_cast<int>(std::floor(s.first)) + 1; i < s.second; ++i)
            run.push_back({pts[static_cast<size_t>(i)].x, pts[static_cast<size_t>(i)].y});
        run.push_back(at(s.second));
        data.add_polyline(std::move(run));
    }
}

// The angle spans (radians) of an arc or ellipse from `start` to `end` that
// its gaps leave (all of it without gaps).
std::vector<Span> visible_angles(double start, double end, const std::vector<HideGap>* gaps) {
    if (!gaps) return {{start, end}};
    const double lo = start / kTurn, hi = lo + angles::sweep(start, end) / kTurn;
    const std::vector<Span> spans = visible_spans(lo, hi, *gaps, true);
    // Nothing hidden: the stored angles as they stand (a whole turn rebuilt
    // from turns could round past one turn and draw almost nothing).
    if (spans.size() == 1 && spans[0].first == lo && spans[0].second == hi) return {{start, end}};
    std::vector<Span> out;
    for (const Span& s : spans) out.push_back({s.first * kTurn, s.second * kTurn});
    return out;
}

// ---------------------------------------------------------------------------
// Geometry of each type

bool build_string(DrawingContext* d, int e, bool line, GfxElementData& data) {
    std::vector<Point2> pts;
    if (!read_coordinate_list(d, e, 0, 1, &pts)) return false;
    if (line) {
        if (pts.size() < 2) return false;
        pts.resize(2);
    }
    regen_polyline(d, e, pts, data);
    return true;
}

bool build_point(DrawingContext* d, int e, GfxElementData& data) {
    std::vector<Point2> pts;
    if (!read_coordinate_list(d, e, 0, 1, &pts)) return false;
    data.add_marker(pts[0].x, pts[0].y, 1);
    return true;
}

bool build_arc(DrawingContext* d, int e, GfxElementData& data) {
    std::vector<Point2> pts;
    ArcParameters a;
    if (!read_coordinate_list(d, e, 0, 1, &pts) || !read_record(d, e, RecordType::ARC_PARAMETERS, 0, &a)) return false;
    if (!(a.radius > 0) || !std::isfinite(a.radius) || !std::isfinite(a.start_angle) || !std::isfinite(a.end_angle))
        return false;
    std::vector<HideGap> gaps;
    const bool hidden = read_gaps(d, e, gaps);
    const int plane = first_list_sub(d, e);
    for (const Span& s : visible_angles(a.start_angle, a.end_angle, hidden ? &gaps : nullptr)) {
        std::vector<GfxPoint> g;
        if (!gfxGenerateArcVectors(a.radius, s.first, s.second, pts[0].x, pts[0].y, a.radius * 0.0005, g)) return false;
        into_plane(plane, {pts[0].x, pts[0].y}, g);
        data.add_polyline(std::move(g));
    }
    return true;
}

bool build_ellipse(DrawingContext* d, int e, GfxElementData& data) {
    std::vector<Point2> pts;
    EllipseParameters p;
    if (!read_coordinate_list(d, e, 0, 1, &pts) || !read_record(d, e, RecordType::ELLIPSE_PARAMETERS, 0, &p))
        return false;
    if (!(p.major > 0) || !(p.minor > 0) || !std::isfinite(p.major) || !std::isfinite(p.minor) ||
        !std::isfinite(p.inclination) || !std::isfinite(p.start_angle) || !std::isfinite(p.end_angle))
        return false;
    std::vector<HideGap> gaps;
    const bool hidden = read_gaps(d, e, gaps);
    const int plane = first_list_sub(d, e);
    for (const Span& s : visible_angles(p.start_angle, p.end_angle, hidden ? &gaps : nullptr)) {
        std::vector<GfxPoint> g;
        if (!gfxGenerateEllipseVectors(p.major, p.minor, p.inclination, s.first, s.second, pts[0].x, pts[0].y,
                                       std::max(p.major, p.minor) * 0.0005, g))
            return false;
        into_plane(plane, {pts[0].x, pts[0].y}, g);
        data.add_polyline(std::move(g));
    }
    return true;
}

bool build_curve(DrawingContext* d, int e, int type, GfxElementData& data) {
    std::vector<Point2> pts;
    if (!read_coordinate_list(d, e, 0, 1, &pts)) return false;
    bool closed = first_list_sub(d, e) == kCoordClosedCurve;
    if (closed && pts.size() > 1 && (pts.front().x != pts.back().x || pts.front().y != pts.back().y))
        pts.push_back(pts.front());
    CurveParameters range{0.0, 1.0};
    read_record(d, e, RecordType::CURVE_PARAMETERS, 0, &range);
    if (!std::isfinite(range.t0) || !std::isfinite(range.t1)) return false;
    double* v = expand_vlist(pts.data(), static_cast<int>(pts.size()));
    if (!v) return false;
    CurveObject c;
    int n = static_cast<int>(pts.size()), made = 0;
    if (type == EntityType::SPLINE) {
        made = create_sp_curve(v, n, &c);
    } else if (type == EntityType::BEZIER) {
        made = create_bz_curve(v, n, &c);
    } else {
        BsplineDegree deg{2};
        read_record(d, e, RecordType::BSPLINE_DEGREE, 0, &deg);
        made = create_bs_curve(v, n, deg.degree, &c);
    }
    std::free(v);
    if (!made) return false;
    curve(1, &c, 0, nullptr);
    // The pieces to sample: the whole range, or what the gaps leave of it
    // (in the direction of the range).
    std::vector<Span> spans{{range.t0, range.t1}};
    std::vector<HideGap> gaps;
    if (read_gaps(d, e, gaps)) {
        const bool backwards = range.t1 < range.t0;
        spans = visible_spans(std::min(range.t0, range.t1), std::max(range.t0, range.t1), gaps, false);
        if (backwards) {
            std::reverse(spans.begin(), spans.end());
            for (Span& s : spans) std::swap(s.first, s.second);
        }
    }
    bool ok = true;
    for (const Span& s : spans) {
        double* out = nullptr;
        int count = 0;
        generate_curve(s.first, s.second, &c, 0.0, &out, &count);
        if (!out || count < 1) {
            std::free(out);
            ok = false;
            break;
        }
        std::vector<GfxPoint> g(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) g[static_cast<size_t>(i)] = {out[3 * i], out[3 * i + 1]};
        std::free(out);
        data.add_polyline(std::move(g));
    }
    curve(4, &c, 0, nullptr);
    return ok;
}

// One filled area of several loops: the loops joined into one outline by
// bridges from the first loop's first point, which the even-odd fill
// cancels, so the holes stay open.
std::vector<GfxPoint> joined_outline(const std::vector<std::vector<Point2>>& loops) {
    std::vector<GfxPoint> out;
    for (const auto& loop : loops) {
        for (const Point2& p : loop) out.push_back({p.x, p.y});
        if (loop.front().x != loop.back().x || loop.front().y != loop.back().y)
            out.push_back({loop.front().x, loop.front().y});
        if (&loop != &loops.front()) out.push_back({loops.front().front().x, loops.front().front().y});
    }
    return out;
}

bool build_polygon(DrawingContext* d, int e, GfxElementData& data) {
    std::vector<std::vector<Point2>> loops;
    if (!read_loops(d, e, loops)) return false;
    PatternFill fill;
    bool has_fill = read_record(d, e, RecordType::FONT_DATA, kFontDataPatternFill, &fill);
    bool filled = polygon_filled(d, e);
    int colour = has_fill && (fill.flags & kFillColourGiven) && fill.colour >= 1 && fill.colour <= 256 ? fill.colour
                                                                                                       : -1;
    if (filled) {
        std::vector<GfxPoint> area = joined_outline(loops);
        if (area.size() >= 3) data.add_polygon(area.data(), static_cast<int>(area.size())).colour = colour;
    }
    for (const auto& loop : loops) {
        std::vector<GfxPoint> g = to_gfx(loop, 1);
        if (g.size() > 1 && (g.front().x != g.back().x || g.front().y != g.back().y)) g.push_back(g.front());
        data.add_polyline(std::move(g));
    }
    return true;
}

bool build_xhatch(DrawingContext* d, int e, GfxElementData& data) {
    std::vector<std::vector<Point2>> loops;
    XhatchData x;
    if (!read_loops(d, e, loops) || !read_record(d, e, RecordType::XHATCH_DATA, 0, &x)) return false;
    std::vector<GfxPoint> lines;
    if (hatch_lines(loops, x.spacing, x.angle, lines) < 0) {
        // Too fine a spacing for the area: not drawn, and said so.
        std::string text;
        if (msg_text("app_msg", msg::app::hatch_too_dense, text, e, kMaxHatchLines)) console_report(text.c_str());
        return false;
    }
    for (size_t i = 0; i + 1 < lines.size(); i += 2) data.add_polyline(&lines[i], 2);
    return true;
}

// ---------------------------------------------------------------------------
// Text layout

struct TextLayout {
    double height, advance, pitch, width_factor;
};

TextLayout layout_of(const TextParameters& t) {
    TextLayout l;
    l.height = std::fabs(t.height);
    double cell = 0.8 * l.height;
    double w = (t.flags & kTextWidthFollowsHeight) || !(t.width != 0) || !std::isfinite(t.width) ? cell
                                                                                                 : std::fabs(t.width);
    l.width_factor = cell > 0 ? w / cell : 1.0;
    // Spacing: a distance added after every character, or with flag bit 0 a
    // factor of the character width.
    double s = std::isfinite(t.spacing) ? t.spacing : 0.0;
    l.advance = w + ((t.flags & 0x1) ? s * w : s);
    double ls = t.line_spacing > 0 && std::isfinite(t.line_spacing) ? t.line_spacing : 1.5;
    l.pitch = ls * l.height;
    return l;
}

// A negative height turns the text upside down about its insertion point,
// a negative width (when the width is stored) mirrors it: a text fitted
// into a box picked from right to left or from top to bottom fills it.
void mirror_local(const TextParameters& t, std::vector<GfxPoint>& pts, double cell[4]) {
    const bool mx = !(t.flags & kTextWidthFollowsHeight) && t.width < 0, my = t.height < 0;
    if (!mx && !my) return;
    for (GfxPoint& p : pts) {
        if (mx) p.x = -p.x;
        if (my) p.y = -p.y;
    }
    if (mx) cell[0] = -cell[0], cell[2] = -cell[2], std::swap(cell[0], cell[2]);
    if (my) cell[1] = -cell[1], cell[3] = -cell[3], std::swap(cell[1], cell[3]);
}

// Strokes in the text's own frame: the insertion point at (0, 0), unturned.
// `cell` gets the box of the advance widths and line heights.
int local_strokes(const char* text, const TextParameters& t, std::vector<GfxPoint>& out, double cell[4]) {
    out.clear();
    cell[0] = cell[1] = cell[2] = cell[3] = 0;
    if (!text || !(t.height != 0) || !std::isfinite(t.height)) return 0;
    TextLayout l = layout_of(t);
    // The lines are walked in place: each is the text up to the next '\n'.
    auto for_lines = [text](auto&& f) {
        for (const char* p = text;;) {
            const char* nl = std::strchr(p, '\n');
            f(nl ? std::string_view(p, static_cast<size_t>(nl - p)) : std::string_view(p));
            if (!nl) break;
            p = nl + 1;
        }
    };
    auto line_width = [&](std::string_view s) {
        return s.empty() ? 0.0
                         : (static_cast<double>(gfxTextCharCount(s)) - 1) * l.advance + 0.8 * l.height * l.width_factor;
    };
    double width = 0;
    size_t line_count = 0;
    for_lines([&](std::string_view s) {
        width = std::max(width, line_width(s));
        ++line_count;
    });
    double top = l.height, bottom = -(static_cast<double>(line_count) - 1.0) * l.pitch;
    int h = t.alignment & 0x7, v = t.alignment & 0x38;
    double oy = v == 32 ? -top : v == 16 ? -(top + bottom) / 2 : -bottom;
    double left = h == 4 ? -width : h == 2 ? -width / 2 : 0;
    cell[0] = left, cell[1] = bottom + oy, cell[2] = left + width, cell[3] = top + oy;

    GfxTextStyle st;
    st.height = l.height;
    st.width_factor = l.width_factor;
    st.slant = std::isfinite(t.slant) ? t.slant : 0.0;
    st.alignment = 1;
    int count = 0;
    out.reserve(gfxTextPointCount(text));
    size_t li = 0;
    for_lines([&](std::string_view s) {
        double lw = line_width(s);
        double ox = h == 4 ? -lw : h == 2 ? -lw / 2 : 0;
        double base = -static_cast<double>(li) * l.pitch + oy;
        size_t k = 0;  // the character's place in the line
        for (size_t at = 0; at < s.size(); ++k) {
            unsigned c;
            const size_t n = gfxTextChar(s.data() + at, s.size() - at, &c);
            const std::string one(s.substr(at, n));
            count += gfxTextVectors(one.c_str(), ox + static_cast<double>(k) * l.advance, base, st, out);
            at += n;
        }
        ++li;
    });
    mirror_local(t, out, cell);
    return count;
}

void place(std::vector<GfxPoint>& pts, double x, double y, double angle, int plane) {
    double c = std::cos(angle), s = std::sin(angle);
    for (GfxPoint& p : pts) p = {x + c * p.x - s * p.y, y + s * p.x + c * p.y};
    into_plane(plane, {x, y}, pts);
}

// The box of a boxed text, a quarter of the height round its cell: filled in
// the pattern fill's colour when it names one, framed unless the fill is
// open, the frame in the box colour when one is set.
void add_text_box(DrawingContext* d, int e, const TextParameters& t, const double cell[4], Point2 at, double angle,
                  int plane, GfxElementData& data) {
    double m = 0.25 * std::fabs(t.height);
    std::vector<GfxPoint> box = {{cell[0] - m, cell[1] - m},
                                 {cell[2] + m, cell[1] - m},
                                 {cell[2] + m, cell[3] + m},
                                 {cell[0] - m, cell[3] + m},
                                 {cell[0] - m, cell[1] - m}};
    place(box, at.x, at.y, angle, plane);
    PatternFill fill;
    bool has_fill = read_record(d, e, RecordType::FONT_DATA, kFontDataPatternFill, &fill);
    if (has_fill && (fill.flags & kFillColourGiven) && fill.colour >= 1 && fill.colour <= 256)
        data.add_polygon(box.data(), 4).colour = fill.colour;
    if (has_fill && !(fill.flags & kFillBordered)) return;
    GfxRun& outline = data.add_polyline(box.data(), 5);
    if ((t.flags & kTextBoxColourValid) && t.box_colour >= 1 && t.box_colour <= 256) outline.colour = t.box_colour;
}

bool build_text(DrawingContext* d, int e, bool as_part, GfxElementData& data) {
    std::vector<Point2> pts;
    TextParameters t;
    if (!read_coordinate_list(d, e, 0, 1, &pts) || !read_record(d, e, RecordType::TEXT_PARAMETERS, 0, &t)) return false;
    // An unfilled label holder draws without its tag (nothing when that is all),
    // and so does a definition's text drawn as a part of a placed symbol.
    std::string text = dbVisibleText(d, e);
    if (as_part && !dbIsUnfilledLabelHolder(d, e)) text = label_tag_removed(text);
    int plane = first_list_sub(d, e);
    double angle = std::isfinite(t.angle) ? t.angle : 0.0;
    std::vector<GfxPoint> strokes;
    double cell[4];
    local_strokes(text.c_str(), t, strokes, cell);
    if (t.flags & kTextBoxed) add_text_box(d, e, t, cell, pts[0], angle, plane, data);
    place(strokes, pts[0].x, pts[0].y, angle, plane);
    data.runs.emplace_back();
    data.runs.back().kind = GFX_RUN_TEXT;
    data.runs.back().points = std::move(strokes);
    // A font that names one of the display's soft fonts draws the strokes in
    // that line style (its width); the letters are those of the stroke font
    // whatever the name, so that measuring and drawing agree.
    char font[sizeof t.font + 1] = {};
    std::memcpy(font, t.font, sizeof t.font);
    if (font[0] && gfxGetSoftfont(display_of(d), font)) data.soft_font = font;
    return true;
}

// A text node shows as a marker at its point; its text is an entity of its own.
bool build_tnode(DrawingContext* d, int e, GfxElementData& data) {
    std::vector<Point2> pts;
    if (!read_coordinate_list(d, e, 0, 1, &pts)) return false;
    data.add_marker(pts[0].x, pts[0].y, 1);
    return true;
}

// ---------------------------------------------------------------------------
// Pens and line styles

// A line style that the display does not know by name: its dashes are laid
// along the polylines as separate pieces.
void lay_dashes(GfxElementData& data, const KdFont& k) {
    int n = std::clamp<int>(k.dash_count, 0, 16) & ~1;
    double period = 0;
    for (int i = 0; i < n; ++i) {
        if (!(k.dashes[i] >= 0) || !std::isfinite(k.dashes[i])) return;
        period += k.dashes[i];
    }
    if (n == 0 || !(period > 0)) return;
    std::vector<GfxRun> out;
    for (GfxRun& run : data.runs) {
        if (run.kind != GFX_RUN_POLYLINE || run.points.size() < 2) {
            out.push_back(std::move(run));
            continue;
        }
        double total = 0;
        for (size_t i = 0; i + 1 < run.points.size(); ++i)
            total += std::hypot(run.points[i + 1].x - run.points[i].x, run.points[i + 1].y - run.points[i].y);
        if (total / period > 20000) {  // too fine to show: drawn solid
            out.push_back(std::move(run));
            continue;
        }
        int dash = 0;
        double left = k.dashes[0];
        std::vector<GfxPoint> piece{run.points[0]};
        auto flush = [&]() {
            if (piece.size() >= 2) {
                GfxRun r = run;
                r.points = piece;
                out.push_back(std::move(r));
            }
        };
        for (size_t i = 0; i + 1 < run.points.size(); ++i) {
            GfxPoint a = run.points[i], b = run.points[i + 1];
            double len = std::hypot(b.x - a.x, b.y - a.y), pos = 0;
            while (len - pos > left) {
                pos += left;
                GfxPoint c{a.x + (b.x - a.x) * pos / len, a.y + (b.y - a.y) * pos / len};
                if (dash % 2 == 0) {
                    piece.push_back(c);
                    flush();
                }
                piece.assign(1, c);
                dash = (dash + 1) % n;
                left = k.dashes[dash];
            }
            left -= len - pos;
            if (dash % 2 == 0) piece.push_back(b);
            else piece.assign(1, b);
        }
        if (dash % 2 == 0) flush();
    }
    data.runs = std::move(out);
}

struct Look {
    int line_style = 0;
    int weight = 1;
};

Look apply_font_data(DrawingContext* d, int e, GfxElementData& data) {
    Look look;
    for (int n = 1;; ++n) {
        Srec* r = dbGetSrec(d, e, RecordType::FONT_DATA, 0, n);
        if (!r) break;
        if (r->sub == kFontDataPen) {
            FontData f;
            if (!recordRead(r, &f)) continue;
            look.line_style = f.font() <= 15 ? f.font() : 0;
            look.weight = std::clamp(f.weight(), 1, 15);
            break;
        }
        if (r->sub == kFontDataKdFont) {
            KdFont k;
            if (!recordRead(r, &k)) continue;
            char name[sizeof k.name + 1] = {};
            std::memcpy(name, k.name, sizeof k.name);
            int w = k.weight_word >> 8;
            if (w >= 1 && w <= 15) look.weight = w;
            if (name[0] && gfxGetSoftfont(display_of(d), name)) data.soft_font = name;
            else lay_dashes(data, k);
            break;
        }
    }
    return look;
}

bool build(DrawingContext* d, int e, int type, bool as_part, GfxElementData& data) {
    switch (type) {
    case EntityType::STRING: return build_string(d, e, false, data);
    case EntityType::LINE: return build_string(d, e, true, data);
    case EntityType::CPOINT: return build_point(d, e, data);
    case EntityType::ARC: return build_arc(d, e, data);
    case EntityType::ELLIPSE: return build_ellipse(d, e, data);
    case EntityType::POLYGON: return build_polygon(d, e, data);
    case EntityType::SPLINE:
    case EntityType::BEZIER:
    case EntityType::BSPLINE: return build_curve(d, e, type, data);
    case EntityType::XHATCH: return build_xhatch(d, e, data);
    case EntityType::TEXT: return build_text(d, e, as_part, data);
    case EntityType::TNODE: return build_tnode(d, e, data);
    case EntityType::NETLINE: return build_netline(d, e, data);
    case EntityType::TERMINAL: return build_terminal(d, e, data);
    default: return false;
    }
}

void release_element(DrawingContext* d, GfxElement el) {
    if (el) gfxDeleteElement(display_of(d), el);
}

// Only the drawing's entities have elements on its display, so a whole
// database going empties the display at once.
void release_all_elements(DrawingContext* d) {
    if (GfxDisplay disp = display_of(d)) gfxDeleteAllElements(disp);
}

}  // namespace

bool polygon_filled(DrawingContext* d, int e) {
    PatternFill fill;
    // A fill whose 0x100 bit was cleared shows the outline only.
    return !read_record(d, e, RecordType::FONT_DATA, kFontDataPatternFill, &fill) || (fill.flags & kFillBordered);
}

GfxElement entity_element(DrawingContext* d, int e) { return entityElement(dbEntityHeader(d, e)); }

void regen_polyline(DrawingContext* d, int e, const std::vector<Point2>& pts, GfxElementData& data) {
    std::vector<HideGap> gaps;
    if (pts.size() >= 2 && read_gaps(d, e, gaps)) {
        add_polyline_spans(pts, gaps, data);
        return;
    }
    data.add_polyline(to_gfx(pts));
}

int regen_basic_entity(DrawingContext* d, int e, EntityHeader* h, int) {
    if (!d || !h) return 0;
    GfxElementData data;
    if (!build(d, e, h->type, false, data)) return 0;
    Look look = apply_font_data(d, e, data);
    return regen_show(d, e, h, std::move(data), 1, look.line_style, look.weight);
}

bool regen_entity_data(DrawingContext* d, int e, GfxElementData& data, bool as_part) {
    const int type = dbEntityType(d, e);
    if (type < 0 || !build(d, e, type, as_part, data)) return false;
    apply_font_data(d, e, data);
    return true;
}

int regen_show(DrawingContext* d, int e, EntityHeader* h, GfxElementData data, int plain, int line_style, int weight) {
    GfxDisplay disp = display_of(d);
    if (!disp) return 1;  // nothing to show it on: the records are sound

    GfxElement el = entityElement(h);
    bool fresh = false;
    if (el && gfxElementEntity(disp, el) == e && gfxReplaceElement(disp, el, std::move(data))) {
        gfxSetElementView(disp, el, h->viewport);
    } else {
        el = gfxCreateElement(disp, e, h->viewport, std::move(data));
        if (!el) return 0;
        entitySetElement(h, el);
        fresh = true;
    }
    int layer = std::clamp<int>(h->layer, 0, 255);
    int colour = d->layer_table[layer] & 0x7FFF;
    if (colour < 1 || colour > 256) colour = 1;
    gfxSetElementAttributes(disp, el, plain, layer, 0, std::clamp(h->depth + 128, 0, 255), colour, line_style, weight,
                            h->type, 0);
    if (fresh && dbBlanked(d, e)) gfxSetStatusBits(disp, el, GFX_STATUS_DRAGGED, 0, 1);
    return 1;
}

void regen_install() {
    static const int types[] = {EntityType::STRING,  EntityType::LINE,    EntityType::POLYGON, EntityType::CPOINT,
                                EntityType::ARC,     EntityType::ELLIPSE, EntityType::SPLINE,  EntityType::BEZIER,
                                EntityType::BSPLINE, EntityType::XHATCH,  EntityType::TEXT,    EntityType::TNODE,
                                EntityType::NETLINE, EntityType::TERMINAL};
    for (int t : types) dbSetRegenerator(t, regen_basic_entity);
    dbSetRegenerator(EntityType::SYMBOL, regen_symbol);
    dbSetRegenerator(EntityType::DIMENSION, regen_dimension);
    dbSetElementRelease(release_element);
    dbSetAllElementsRelease(release_all_elements);
}

int text_strokes(const char* text, double x, double y, int plane, const TextParameters& params,
                 std::vector<GfxPoint>& strokes) {
    std::vector<GfxPoint> local;
    double cell[4];
    int n = local_strokes(text, params, local, cell);
    place(local, x, y, std::isfinite(params.angle) ? params.angle : 0.0, plane);
    strokes.insert(strokes.end(), local.begin(), local.end());
    return n;
}

int dbGetTextExtents(DrawingContext*, const char* text, const TextParameters* params, double* width, double* height) {
    if (width) *width = 0;
    if (height) *height = 0;
    if (!params) return 0;
    std::vector<GfxPoint> local;
    double cell[4];
    local_strokes(text, *params, local, cell);
    if (local.empty()) return 0;
    double x0 = local[0].x, x1 = x0, y0 = local[0].y, y1 = y0;
    for (const GfxPoint& p : local) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    if (width) *width = x1 - x0;
    if (height) *height = y1 - y0;
    return 1;
}

// ---------------------------------------------------------------------------
// Hatching

int hatch_lines(const std::vector<std::vector<Point2>>& loops, double spacing, double angle,
                std::vector<GfxPoint>& lines) {
    if (!(spacing > 0) || !std::isfinite(spacing) || !std::isfinite(angle)) return -1;
    double c = std::cos(angle), s = std::sin(angle);
    // Into the frame where the hatch lines run along x.
    struct Edge {
        double x0, y0, x1, y1;
    };
    // Heights within a hair of a hatch line are put on it, so that the
    // rounding of the turn neither adds nor loses a crossing at a vertex.
    auto snap = [spacing](double y) {
        double k = std::round(y / spacing);
        return std::fabs(y - k * spacing) < 1e-9 * spacing ? k * spacing : y;
    };
    std::vector<Edge> edges;
    double lo = INFINITY, hi = -INFINITY;
    for (const auto& loop : loops) {
        size_t n = loop.size();
        if (n < 2) continue;
        for (size_t i = 0; i < n; ++i) {
            const Point2& a = loop[i];
            const Point2& b = loop[(i + 1) % n];
            Edge ed{c * a.x + s * a.y, snap(-s * a.x + c * a.y), c * b.x + s * b.y, snap(-s * b.x + c * b.y)};
            if (ed.y0 == ed.y1) continue;
            edges.push_back(ed);
            lo = std::min({lo, ed.y0, ed.y1});
            hi = std::max({hi, ed.y0, ed.y1});
        }
    }
    if (edges.empty()) return 0;
    double k0 = std::ceil(lo / spacing), k1 = std::floor(hi / spacing);
    if (!(k1 - k0 < kMaxHatchLines)) return -1;
    int count = 0;
    std::vector<double> xs;
    for (double k = k0; k <= k1; k += 1) {
        double y = k * spacing;
        xs.clear();
        for (const Edge& ed : edges) {
            // Half-open in y, so a vertex on the line counts once.
            bool up = ed.y0 <= y && y < ed.y1, down = ed.y1 <= y && y < ed.y0;
            if (!up && !down) continue;
            xs.push_back(ed.x0 + (y - ed.y0) * (ed.x1 - ed.x0) / (ed.y1 - ed.y0));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2) {
            if (xs[i + 1] - xs[i] <= 0) continue;
            lines.push_back({c * xs[i] - s * y, s * xs[i] + c * y});
            lines.push_back({c * xs[i + 1] - s * y, s * xs[i + 1] + c * y});
            ++count;
        }
    }
    return count;
}
