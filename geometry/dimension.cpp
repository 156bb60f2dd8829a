// The geometry of a dimension, built from its records the way a drafter
// draws one. dbBuildDimension fills the geometry block that the regenerator
// draws and the explode routine turns into lines, arcs, arrowheads and a
// text, so the drawn and the exploded dimension are the same.
//
// Drafting rules (h the arrowhead height, m a quarter of the text height,
// the text's extent measured in the stroke font it is drawn in):
// - Linear (horizontal, vertical, aligned): points 0 and 1 are measured
//   along x, along y, or along the line between them. The dimension line
//   runs through point 2 in that direction, between the feet of the two
//   measured points on it. Each extension line starts the leader-line gap
//   away from its measured point (less when the dimension line is nearer
//   than that) and runs the extension beyond the dimension line.
// - Angular: point 0 is the vertex, points 1 and 2 lie on the two legs and
//   point 3 places the arc: its radius is the distance of point 3 from the
//   vertex and it spans the sector between the legs that holds point 3.
//   Extension lines run along the legs from the gap beyond the picked leg
//   point to the extension beyond the arc; a leg that already reaches the
//   arc has none (both its points are the arc's end).
// - Radial: from the centre (point 2) towards the picked point 0, one
//   arrowhead on the arc; diameter: through the centre, an arrowhead at
//   both crossings of the circle. The value is prefixed with "R" or with
//   the diameter sign. When the picked point lies outside the circle the
//   line continues out to it and the text sits beyond it.
// - Arrowheads sit at the ends of the dimension line pointing outwards;
//   when the line is shorter than two arrowheads they are turned to point
//   inwards from outside and the line runs out 2h beyond each end.
// - The value: the measured length times the scale, carried from the
//   viewport's units into the dimension's own units when those are set
//   (a dimension tied to a viewport measures in that viewport's model
//   space); an angle in degrees. It is written with the stored precision
//   (0 to 10 places), without the leading zero of a value below one when
//   the no-leading-zero bit is set, between the prefix and the suffix,
//   followed by the tolerance: "+/-t" (kind 0), the two limits value + t
//   over value - t (kind 1), or "+t1 -t2" (kind 2). A fixed text replaces
//   all of it.
// - The text is centred (both ways) on its position. Horizontal text reads
//   along x; aligned text follows the dimension line, turned so that it
//   reads from the left or from below. With the break bit the text stands
//   on the dimension line and the line is cut m either side of it (two
//   pieces); without it the text stands m clear of the line on the side
//   away from the measured object. When the text does not fit between the
//   arrowheads (its extent along the line plus 2h + 2m) it moves outside,
//   beyond the second end, and the line runs on to it; a manual position
//   (the last defining point) is taken as it stands, the line running on
//   to meet it when it lies beyond an end.
#include "geometry/dimension.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "geometry/regen.h"
#include "platform/lumsys/angles.h"
#include "platform/lumview/lumview.h"

namespace {

using angles::kHalfPi;
using angles::kPi;
using angles::kTurn;

constexpr double kTiny = 1e-9;
constexpr int kAlignCentreMiddle = 2 | 16;
constexpr int kMaxPrecision = 10;
const char* const kDiameterSign = "\xC3\x98";  // U+00D8, stored in UTF-8 as every text the program makes

struct Vec {
    double x, y;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double length(Vec a) { return std::hypot(a.x, a.y); }
Vec of(Point2 p) { return {p.x, p.y}; }
Point2 pt(Vec v) { return {v.x, v.y}; }
double angle_of(Vec v) { return std::atan2(v.y, v.x); }
Vec unit_at(double a) { return {std::cos(a), std::sin(a)}; }
using angles::fold;
bool finite(Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// An angle turned so that text along it reads from the left or from below.
double readable(double a) {
    a = fold(a);
    if (a > kHalfPi + 1e-9 && a <= 3 * kHalfPi + 1e-9) a -= kPi;
    return fold(a);
}

std::string format_number(double v, int precision, bool no_leading_zero) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    std::string s = buf;
    if (s == "-" + std::string(s.size() - 1, '0')) s.erase(0, 1);
    if (no_leading_zero) {
        if (s.rfind("0.", 0) == 0) s.erase(0, 1);
        else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    }
    return s;
}

std::string value_text(double value, const DimensionParameters& p, const char* lead, const char* prefix,
                       const char* suffix) {
    const int places = std::min<int>(p.precision, kMaxPrecision);
    const bool nlz = p.flags & DIM_NO_LEADING_ZERO;
    auto num = [&](double v) { return format_number(v, places, nlz); };
    const std::string before = std::string(lead) + ((p.flags & DIM_PREFIX) && prefix ? prefix : "");
    const std::string after = (p.flags & DIM_SUFFIX) && suffix ? suffix : "";
    if (p.flags & DIM_TOLERANCE_1)
        return before + num(value + p.tolerance1) + after + "\n" + before + num(value - p.tolerance1) + after;
    std::string s = before + num(value) + after;
    if (p.flags & DIM_TOLERANCE_0) s += " +/-" + num(std::fabs(p.tolerance1));
    else if (p.flags & DIM_TOLERANCE_2) s += " +" + num(p.tolerance1) + " -" + num(p.tolerance2);
    return s;
}

// What the builders share: the records, the text and its size.
struct Builder {
    DimensionBlock& b;
    const DimensionStructure& s;
    const DimensionParameters& p;
    const TextParameters& t;
    double h, gap, ext, margin;
    double tw = 0, th = 0;  // the text's extent, unturned
    bool manual = false;

    // The text's extent along and across a direction, for the text angle.
    void extent(double direction, double* along, double* across) const {
        const double r = b.text_angle - direction;
        *along = std::fabs(tw * std::cos(r)) + std::fabs(th * std::sin(r));
        *across = std::fabs(tw * std::sin(r)) + std::fabs(th * std::cos(r));
    }
    void set_angle(double direction) { b.text_angle = (p.flags & DIM_TEXT_ALIGNED) ? readable(direction) : 0.0; }
    void line(int i, Vec a, Vec c) {
        b.line[i][0] = pt(a);
        b.line[i][1] = pt(c);
    }
};

void measure_text(Builder& k, const char* text) {
    TextParameters t = k.t;
    t.angle = 0;
    t.alignment = kAlignCentreMiddle;
    if (!dbGetTextExtents(nullptr, text, &t, &k.tw, &k.th)) k.tw = k.th = 0;
}

// The straight dimension line from f0 to f1 (direction e, the object on
// the side -side_n), with its arrowheads and text.
void straight_line(Builder& k, Vec f0, Vec f1, Vec side_n) {
    DimensionBlock& b = k.b;
    const Vec d = f1 - f0;
    const double len = length(d);
    const Vec e = len > kTiny ? (1.0 / len) * d : Vec{1, 0};
    const double dir = angle_of(e);
    k.set_angle(dir);
    double along, across;
    k.extent(dir, &along, &across);
    const bool arrows_inside = len >= 2 * k.h;
    const bool text_inside = len >= along + 2 * k.h + 2 * k.margin;
    const bool brk = (k.p.flags & DIM_TEXT_BREAK) && !k.manual;
    b.flags = kDimBlockStraight;
    b.arrow1 = {pt(f0), angle_of(arrows_inside ? e : -1.0 * e)};
    b.arrow2 = {pt(f1), angle_of(arrows_inside ? -1.0 * e : e)};
    Vec start = arrows_inside ? f0 : f0 - 2 * k.h * e;
    Vec end = arrows_inside ? f1 : f1 + 2 * k.h * e;
    if (k.manual) {
        const Vec at = of(k.s.points[std::min<int>(k.s.count, 5) - 1]);
        const double u = dot(at - f0, e);
        if (u < dot(start - f0, e)) start = f0 + u * e;
        if (u > dot(end - f0, e)) end = f0 + u * e;
        b.text_position = pt(at);
        b.text_inside = u >= 0 && u <= len;
        k.line(0, start, end);
        return;
    }
    Vec centre = text_inside ? 0.5 * (f0 + f1) : f1 + ((arrows_inside ? 0.0 : 2 * k.h) + k.margin + along / 2) * e;
    b.text_inside = text_inside;
    if (!brk) centre = centre + (across / 2 + k.margin) * side_n;
    b.text_position = pt(centre);
    const Vec mid = f0 + dot(centre - f0, e) * e;  // the text's foot on the line
    if (brk && text_inside) {
        b.flags |= kDimBlockTwoPieces;
        k.line(0, start, mid - (along / 2 + k.margin) * e);
        k.line(1, mid + (along / 2 + k.margin) * e, end);
    } else if (brk) {
        k.line(0, start, mid - (along / 2 + k.margin) * e);
    } else {
        k.line(0, start, text_inside ? end : mid + (along / 2) * e);
    }
}

bool build_linear(Builder& k) {
    const DimensionStructure& s = k.s;
    if (s.count < 3) return false;
    const Vec p0 = of(s.points[0]), p1 = of(s.points[1]), p2 = of(s.points[2]);
    Vec u{1, 0};
    if (s.kind == DIM_VERTICAL) u = {0, 1};
    if (s.kind == DIM_ALIGNED) {
        const double l = length(p1 - p0);
        if (!(l > kTiny)) return false;
        u = (1.0 / l) * (p1 - p0);
    }
    const Vec n{-u.y, u.x};
    const double t0 = dot(p2 - p0, n), t1 = dot(p2 - p1, n);
    const Vec f0 = p0 + t0 * n, f1 = p1 + t1 * n;
    if (!(length(f1 - f0) > kTiny)) return false;
    const double s0 = t0 >= 0 ? 1 : -1, s1 = t1 >= 0 ? 1 : -1;
    k.b.extension1[0] = pt(p0 + s0 * std::min(k.gap, std::fabs(t0)) * n);
    k.b.extension1[1] = pt(f0 + s0 * k.ext * n);
    k.b.extension2[0] = pt(p1 + s1 * std::min(k.gap, std::fabs(t1)) * n);
    k.b.extension2[1] = pt(f1 + s1 * k.ext * n);
    k.b.extension_count = 2;
    k.b.arrow_count = 2;
    straight_line(k, f0, f1, (t0 + t1 >= 0 ? 1.0 : -1.0) * n);
    return true;
}

// A dimension tied to a viewport is drawn on the sheet and measures in that
// viewport's model space: its points are carried there first.
void to_measured_space(DrawingContext* d, const DimensionStructure& s, Point2* a, Point2* c) {
    if (!(s.flags & kDimTiedToViewport) || !d) return;
    dbViewToView(d, a->x, a->y, 0, s.viewport, &a->x, &a->y);
    dbViewToView(d, c->x, c->y, 0, s.viewport, &c->x, &c->y);
}

// A measured length in the units of the value: from the viewport's units
// into the dimension's own when those are set, times the scale.
double in_value_units(double v, const DimensionParameters& p, const ViewportData* vp) {
    if ((p.flags & DIM_UNITS_VALID) && p.units <= 6 && vp) v *= dbUnits(vp->units) / dbUnits(p.units);
    return v * (std::isfinite(p.scale) && p.scale != 0 ? p.scale : 1.0);
}

// The measured length between two points in the units of the value.
double linear_value(DrawingContext* d, const DimensionStructure& s, const DimensionParameters& p,
                    const ViewportData* vp) {
    Point2 a = s.points[0], c = s.points[1];
    to_measured_space(d, s, &a, &c);
    const double v = s.kind == DIM_HORIZONTAL ? std::fabs(c.x - a.x)
                     : s.kind == DIM_VERTICAL ? std::fabs(c.y - a.y)
                                              : std::hypot(c.x - a.x, c.y - a.y);
    return in_value_units(v, p, vp);
}

// The measured radius or diameter in the units of the value: the radius
// (the x of point 4) is a distance on the sheet for a tied dimension.
double round_value(DrawingContext* d, const DimensionStructure& s, const DimensionParameters& p,
                   const ViewportData* vp) {
    Point2 c = s.points[2], rim{s.points[2].x + s.points[4].x, s.points[2].y};
    to_measured_space(d, s, &c, &rim);
    const double r = std::hypot(rim.x - c.x, rim.y - c.y);
    return in_value_units(s.kind == DIM_DIAMETER ? 2 * r : r, p, vp);
}

bool build_angular(Builder& k, double* value) {
    const DimensionStructure& s = k.s;
    DimensionBlock& b = k.b;
    if (s.count < 4) return false;
    const Vec c = of(s.points[0]), q1 = of(s.points[1]), q2 = of(s.points[2]), at = of(s.points[3]);
    const double r = length(at - c);
    if (!(r > kTiny) || !(length(q1 - c) > kTiny) || !(length(q2 - c) > kTiny)) return false;
    const double a1 = fold(angle_of(q1 - c)), a2 = fold(angle_of(q2 - c)), ap = fold(angle_of(at - c));
    const bool forward = fold(ap - a1) <= fold(a2 - a1);
    const double start = forward ? a1 : a2, sweep = forward ? fold(a2 - a1) : fold(a1 - a2);
    if (!(sweep > kTiny)) return false;
    const double end = start + sweep;
    *value = sweep * 180.0 / kPi;
    // Extension lines along the legs, from the leg point out past the arc.
    const Vec qs = forward ? q1 : q2, qe = forward ? q2 : q1;
    auto leg = [&](Vec q, double a, Point2* line) {
        const Vec dir = unit_at(a);
        const double dq = length(q - c);
        if (r > dq) {
            line[0] = pt(q + std::min(k.gap, r - dq) * dir);
            line[1] = pt(c + (r + k.ext) * dir);
        } else {
            line[0] = line[1] = pt(c + r * dir);
        }
    };
    leg(qs, start, b.extension1);
    leg(qe, end, b.extension2);
    b.extension_count = 2;
    b.arrow_count = 2;
    const double arc_len = r * sweep, mid = start + sweep / 2;
    const double tangent = mid + kHalfPi;
    k.set_angle(tangent);
    double along, across;
    k.extent(tangent, &along, &across);
    const bool arrows_inside = arc_len >= 2 * k.h;
    const bool text_inside = arc_len >= along + 2 * k.h + 2 * k.margin;
    const bool brk = (k.p.flags & DIM_TEXT_BREAK) && !k.manual && text_inside;
    const Vec ts = c + r * unit_at(start), te = c + r * unit_at(end);
    b.arrow1 = {pt(ts), arrows_inside ? start + kHalfPi : start - kHalfPi};
    b.arrow2 = {pt(te), arrows_inside ? end - kHalfPi : end + kHalfPi};
    const double stub = arrows_inside ? 0 : 2 * k.h / r;
    b.flags = 0;
    if (brk) {
        const double half = (along / 2 + k.margin) / r;
        b.flags |= kDimBlockTwoPieces;
        b.arc[0] = {c.x, c.y, r, start - stub, mid - half};
        b.arc[1] = {c.x, c.y, r, mid + half, end + stub};
    } else {
        b.arc[0] = {c.x, c.y, r, start - stub, end + stub};
    }
    b.text_inside = text_inside;
    if (k.manual) b.text_position = s.count >= 5 ? s.points[4] : s.points[3];
    else b.text_position = pt(c + (brk ? r : r + across / 2 + k.margin) * unit_at(mid));
    return true;
}

bool build_round(Builder& k) {
    const DimensionStructure& s = k.s;
    DimensionBlock& b = k.b;
    const Vec c = of(s.points[2]);
    const double r = s.points[4].x;
    if (!(r > kTiny) || !std::isfinite(r)) return false;
    const Vec pick = of(s.points[0]);
    Vec d = pick - c;
    d = length(d) > kTiny ? (1.0 / length(d)) * d : Vec{1, 0};
    const bool diameter = s.kind == DIM_DIAMETER;
    const Vec t1 = c + r * d, t2 = diameter ? c - r * d : c;
    b.extension_count = 0;
    b.arrow_count = diameter ? 2 : 1;
    b.extension1[0] = b.extension1[1] = b.extension2[0] = b.extension2[1] = pt(t1);
    b.flags = kDimBlockStraight;
    b.arrow1 = {pt(t1), angle_of(-1.0 * d)};
    b.arrow2 = {pt(t2), angle_of(d)};
    k.set_angle(angle_of(d));
    double along, across;
    k.extent(angle_of(d), &along, &across);
    const double out = length(pick - c);
    if (k.manual) {
        const Vec at = of(s.points[1]);
        const double u = std::max(dot(at - c, d), r);
        k.line(0, t2, c + u * d);
        b.text_position = pt(at);
        return true;
    }
    const Vec n{-d.y, d.x};
    const bool brk = k.p.flags & DIM_TEXT_BREAK;
    if (out > r + kTiny) {  // out to the picked point, the text beyond it
        const Vec centre = pick + (along / 2 + k.margin) * d + (brk ? 0.0 : across / 2 + k.margin) * n;
        k.line(0, t2, pick);
        b.text_position = pt(centre);
        b.text_inside = 0;
        return true;
    }
    const double len = length(t1 - t2);
    b.text_inside = len >= along + 2 * k.h + 2 * k.margin;
    if (!b.text_inside) {
        k.line(0, t2, t1 + (k.margin + along) * d);
        b.text_position = pt(t1 + (k.margin + along / 2) * d + (brk ? 0.0 : across / 2 + k.margin) * n);
        return true;
    }
    const Vec centre = 0.5 * (t1 + t2);
    if (brk) {
        b.flags |= kDimBlockTwoPieces;
        k.line(0, t2, centre - (along / 2 + k.margin) * d);
        k.line(1, centre + (along / 2 + k.margin) * d, t1);
        b.text_position = pt(centre);
    } else {
        k.line(0, t2, t1);
        b.text_position = pt(centre + (across / 2 + k.margin) * n);
    }
    return true;
}

}  // namespace

int dbBuildDimension(DrawingContext* d, DimensionBlock* out, const DimensionStructure* structure,
                     const DimensionParameters* params, const TextParameters* text_params, const char* prefix,
                     const char* suffix, const char* fixed_text, const ViewportData* viewport_record) {
    if (!out || !structure || !params || !text_params) return 0;
    *out = DimensionBlock{};
    const DimensionStructure& s = *structure;
    const int n = std::min<int>(s.count, 5);
    for (int i = 0; i < n; ++i)
        if (!finite(s.points[i])) return 0;
    if ((s.kind == DIM_RADIAL || s.kind == DIM_DIAMETER) && (!finite(s.points[2]) || !finite(s.points[4]))) return 0;
    const DimensionParameters& p = *params;
    auto size = [](float v, double fallback) { return std::isfinite(v) && v >= 0 ? double(v) : fallback; };
    const double text_height = std::isfinite(text_params->height) ? std::fabs(text_params->height) : 0.0;
    Builder k{*out, s, p, *text_params, size(p.arrowhead, 0), size(p.gap, 0), size(p.extension, 0), 0.25 * text_height};
    if (p.flags & DIM_NO_ARROW) k.h = 0;
    // A manual position is the point after the defining ones; a structure
    // without it (a damaged file) places the text as usual.
    const int defining = dimension_is_linear(s.kind) ? 3 : s.kind == DIM_ANGULAR ? 4 : 1;
    k.manual = (s.flags & kDimManualText) != 0 && n > defining;

    // The text first: its size decides where it goes.
    double value = 0;
    const char* lead = "";
    std::string text;
    const bool fixed = (s.flags & kDimFixedText) && fixed_text;
    auto make_text = [&]() {
        text = fixed ? std::string(fixed_text) : value_text(value, p, lead, prefix, suffix);
        measure_text(k, text.c_str());
    };
    bool ok = false;
    if (dimension_is_linear(s.kind)) {
        if (s.kind == DIM_ALIGNED && n >= 2 && length(of(s.points[1]) - of(s.points[0])) <= kTiny) return 0;
        value = linear_value(d, s, p, viewport_record);
        make_text();
        ok = build_linear(k);
    } else if (s.kind == DIM_ANGULAR) {
        // The value needs the sector, the sector nothing of the text: build
        // once for the value and again with the text measured.
        ok = build_angular(k, &value);
        if (ok) {
            make_text();
            ok = build_angular(k, &value);
        }
    } else if (s.kind == DIM_RADIAL || s.kind == DIM_DIAMETER) {
        lead = s.kind == DIM_RADIAL ? "R" : kDiameterSign;
        value = round_value(d, s, p, viewport_record);
        make_text();
        ok = build_round(k);
    }
    if (!ok) {
        *out = DimensionBlock{};
        return 0;
    }
    out->text = std::move(text);
    out->text_alignment = kAlignCentreMiddle;
    return 1;
}

TextParameters dimension_text_parameters(const TextParameters& params, const DimensionBlock& block) {
    TextParameters t = params;
    t.angle = static_cast<float>(block.text_angle);
    t.alignment = block.text_alignment;
    return t;
}

std::vector<Point2> dimension_dot(Point2 c, double r) {
    std::vector<GfxPoint> g;
    gfxGenerateArcVectors(r, 0, kTurn, c.x, c.y, r * 0.05, g);
    std::vector<Point2> out;
    for (size_t i = 0; i + 1 < g.size(); ++i) out.push_back({g[i].x, g[i].y});
    return out;
}

ArrowShape dimension_arrow_shape(uint32_t flags, const DimensionArrow& arrow, double h, double ratio) {
    ArrowShape shape;
    if ((flags & DIM_NO_ARROW) || !(h > 0) || !std::isfinite(h)) return shape;
    if (!(ratio > 0) || !std::isfinite(ratio)) ratio = 2.0;
    if (flags & DIM_ARROW_DOT) {
        shape.points = dimension_dot(arrow.tip, h / 2);
        shape.filled = true;
        return shape;
    }
    const double w = h / ratio / 2;
    std::vector<Vec> frame;
    if (flags & DIM_ARROW_FILLED) {
        frame = {{h, w}, {0, 0}, {h, -w}, {h, w}};
        shape.filled = true;
    } else if (flags & DIM_ARROW_OPEN) {
        frame = {{h, w}, {0, 0}, {h, -w}};
    } else if (flags & DIM_ARROW_DASH) {
        frame = {{-h, -w}, {h, w}};
    } else {
        frame = {{h, w}, {0, 0}, {h, -w}, {h, w}};
    }
    const double c = std::cos(arrow.angle), s = std::sin(arrow.angle);
    for (const Vec& f : frame)
        shape.points.push_back({arrow.tip.x + c * f.x - s * f.y, arrow.tip.y + s * f.x + c * f.y});
    return shape;
}
