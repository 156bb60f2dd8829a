// The DXF writer: the group writer, line-type numbering, the HEADER,
// TABLES, BLOCKS and ENTITIES sections and the writer of every drawing
// entity kind.
//
// Design note. Every writer takes the database it reads from (the open
// drawing, or a symbol's cached definition while its block is written) and
// a Place: the entity's layer name, line type and viewport. Points go
// through Writer::convert, which carries a viewport's model coordinates to
// the sheet when the whole drawing is written and gives the factor for
// lengths. Reals are written in the shortest form that reads back as the
// same double.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/runner.h"
#include "dxf/dxf.h"
#include "cmdkit/cmdkit.h"
#include "geometry/dimension.h"
#include "geometry/geom2d.h"
#include "geometry/regen.h"
#include "platform/lumdb/label_holder.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/nets.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumsys/curves/curves.h"
#include "ui/main_window.h"

namespace {

constexpr double kDegreesPerRadian = cmd::kDegree;
constexpr double kCircleSweepTolerance = 0.001;
constexpr double kEllipseStep = 0.4014257279586958;  // at most 23 degrees per bulge vertex
constexpr int kMaxPatternElements = 8;
constexpr int kFirstPatternNumber = 16;
constexpr int kHardFontCount = 15;
constexpr int kSolidMaxPoints = 5;
constexpr int kProgressEntities = 1000;

// Dash lengths of the system line fonts 1-15 (dash, gap, ...), in drawing
// units; the fonts repeat the display's eight patterns.
struct HardFont {
    int count;
    double dashes[6];
};
const HardFont kHardFonts[8] = {
    {0, {}},     {2, {6, 4}},        {2, {1, 3}}, {4, {8, 3, 1, 3}}, {2, {12, 4}}, {6, {8, 3, 1, 3, 1, 3}},
    {2, {3, 3}}, {4, {14, 3, 3, 3}},
};
int dbGetHardfont(int n, double* out) {
    const HardFont& f = kHardFonts[n % 8];
    std::copy(f.dashes, f.dashes + f.count, out);
    return f.count;
}

// The attribute that carries a symbol instance's label: defined in its
// block where the symbol holds its label holder, given by each insert.
constexpr char kLabelAttributeTag[] = "TAG";  // the usual name of a plant item's tag number
constexpr char kLabelPrompt[] = "Label";
constexpr int kBlockHasAttributes = 2;  // BLOCK group 70: attribute definitions follow

// The definition of a symbol as its block was written: its entities in
// order, and which of them are label holders (written as ATTDEFs).
struct Definition {
    std::vector<int> ids;
    std::vector<char> holder;
};

struct Pattern {
    int n = 0;
    double total = 0;
    double elements[kMaxPatternElements] = {};
};

// The decimal that a float stands for: the shortest one that reads back as it.
double decimal_of(float v) {
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v);
    double d = 0;
    std::from_chars(b, r.ptr, d);
    return d;
}

// A value of the drawing that is held as a float, in the units it is
// written in (v): the decimal of the fewest digits near v that `back`, the
// reading of the written value, turns into the same float again, so that a
// text read and written keeps what it was read as, not the digits of its
// float's binary rounding. v itself when no decimal of 17 digits does.
template <class Back>
double shortest_reading(double v, float stored, Back back) {
    char b[32];
    for (int digits = 1; digits <= 17; ++digits) {
        const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::scientific, digits - 1);
        double d = 0;
        std::from_chars(b, r.ptr, d);
        if (static_cast<float>(back(d)) == stored) return d;
    }
    return v;
}

// A text's angle or slant (radians, as the drawing holds it) in degrees.
double degrees_of(float radians) {
    return shortest_reading(radians * kDegreesPerRadian, radians,
                            [](double degrees) { return degrees / kDegreesPerRadian; });
}

// The character width of a text of that height and width factor whose
// pitch is `pitch` times its character width.
float character_width(float height, double width_factor, double pitch) {
    return static_cast<float>(height * width_factor / pitch);
}

// The width factor of a text of that height (not 0), character width and
// spacing.
double width_factor_of(float height, double width, float spacing) {
    const double pitch = 1 + decimal_of(spacing);
    return shortest_reading(pitch * width / height, static_cast<float>(width),
                            [&](double factor) { return character_width(height, factor, pitch); });
}

// A symbol's file name as a block name that DXF readers take, in the code
// page of the file: the characters that a table name may not hold (those
// that no file name of Windows holds, the comma, the back quote, the
// semicolon and the equal sign), control characters and characters that
// the code page lacks become "_", and so do blanks at either end, which
// readers trim.
std::string legal_block_name(const std::string& name) {
    static constexpr char kRefused[] = "<>/\\\":;?*=`,|";
    std::string out = name.empty() ? "_" : dxf_name_to_code_page(name, *dxf_code_page(kDxfExportCodePage));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || std::strchr(kRefused, c)) c = '_';
    if (out.front() == ' ') out.front() = '_';
    if (out.back() == ' ') out.back() = '_';
    return out;
}

// The capital of a letter of the export's code page (ANSI_1252); any other
// byte as it is.
unsigned char upper_cp1252(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;  // s with caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z with caron
    case 0xFF: return 0x9F;  // y with diaeresis
    default: return c;
    }
}

// Where an entity goes: its layer, line type and viewport.
struct Place {
    int layer = 0;
    int linetype = 0;
    int viewport = 0;
};

struct Writer {
    std::FILE* out = nullptr;
    int restricted = 0;  // 0 every viewport, on the sheet; else that viewport only
    double width_factor = 1.0;
    std::vector<Pattern> patterns;
    std::vector<uint8_t> linetype_of;                // per entity number
    std::map<std::string, std::string> block_names;  // symbol name -> block name
    std::map<std::string, Definition> definitions;   // symbol name -> its block's definition
    bool in_block = false;                           // writing a symbol's definition: no conversion
    std::string buf;

    // ---- groups

    void group(int code, const char* text) {
        buf.clear();
        buf += std::to_string(code);
        buf += '\n';
        buf += text;
        buf += '\n';
        std::fwrite(buf.data(), 1, buf.size(), out);
    }
    void group(int code, const std::string& text) { group(code, text.c_str()); }
    void real(int code, double v) { group(code, dxf_format_real(v)); }
    void integer(int code, int v) { group(code, std::to_string(v)); }
    void point(int code, Point2 p) {
        real(code, p.x);
        real(code + 10, p.y);
    }

    // ---- points

    // Carries the points of viewport v to the sheet when every viewport is
    // written; returns the factor for lengths.
    double convert(DrawingContext* d, const Point2* in, Point2* out_points, int count, int v) {
        if (in_block || restricted != 0 || v == 0) {
            std::copy(in, in + count, out_points);
            return 1.0;
        }
        for (int i = 0; i < count; ++i)
            if (!dbViewToView(d, in[i].x, in[i].y, v, 0, &out_points[i].x, &out_points[i].y)) out_points[i] = in[i];
        const ViewportData* vd = dbViewport(d, v);
        const ViewportData* sheet = dbViewport(d, 0);
        if (!vd || !sheet) return 1.0;
        const double scale = dbViewportScale(d, v);
        return dbUnits(vd->units) / dbUnits(sheet->units) / (scale != 0 ? scale : 1.0);
    }
    double convert(DrawingContext* d, std::vector<Point2>& pts, int v) {
        return convert(d, pts.data(), pts.data(), static_cast<int>(pts.size()), v);
    }

    // ---- emitters

    void head(const char* kind, const Place& p, bool linetype = true) {
        group(0, kind);
        group(8, std::to_string(p.layer));
        if (linetype && p.linetype) group(6, "KDLT" + std::to_string(p.linetype));
    }
    void emit_line(const Place& p, Point2 a, Point2 b) {
        head("LINE", p);
        point(10, a);
        point(11, b);
    }
    void emit_polyline(const Place& p, const std::vector<Point2>& pts, double width, int spline_kind = 0,
                       const std::vector<double>* bulges = nullptr, bool closed = false) {
        head("POLYLINE", p);
        if (width != 0) {
            real(40, width);
            real(41, width);
        }
        integer(66, 1);
        if (spline_kind) {
            integer(70, 4);
            integer(75, spline_kind);
        } else if (closed) {
            integer(70, 1);
        }
        for (size_t i = 0; i < pts.size(); ++i) {
            group(0, "VERTEX");
            group(8, std::to_string(p.layer));
            if (bulges && i < bulges->size()) real(42, (*bulges)[i]);
            point(10, pts[i]);
            if (spline_kind) integer(70, 16);
        }
        group(0, "SEQEND");
        group(8, std::to_string(p.layer));
    }
    void emit_solid(const Place& p, const Point2 c[4]) {
        head("SOLID", p, false);
        for (int i = 0; i < 4; ++i) point(10 + i, c[i]);
    }

    // ---- entity writers

    // The width of a string or curve from its first Font data record.
    double width_of(DrawingContext* d, int e) {
        int length = 0;
        if (const unsigned char* pen = dbGetSrecData(d, e, RecordType::FONT_DATA, kFontDataPen, 1, &length);
            pen && length >= 2) {
            FontData f{};
            std::memcpy(&f, pen, 2);
            const int weight = (f.pen >> 8) & 0xF;
            return weight > 1 ? (weight - 1) * width_factor : 0.0;
        }
        if (const unsigned char* kd = dbGetSrecData(d, e, RecordType::FONT_DATA, kFontDataKdFont, 1, &length);
            kd && length >= static_cast<int>(sizeof(KdFont))) {
            KdFont f{};
            std::memcpy(&f, kd, sizeof f);
            if (f.flags & 0x1) return f.width;
        }
        return 0.0;
    }

    void write_string(DrawingContext* d, int e, const Place& p) {
        std::vector<Point2> pts;
        if (!read_coordinate_list(d, e, 0, 1, &pts)) return;
        const double f = convert(d, pts, p.viewport);
        const double width = width_of(d, e) * f;
        if (pts.size() == 2 && width == 0) emit_line(p, pts[0], pts[1]);
        else if (pts.size() >= 2) emit_polyline(p, pts, width);
    }

    void write_arc(DrawingContext* d, int e, const Place& p) {
        Point2 c;
        ArcParameters a{};
        if (!read_first_point(d, e, &c) || !read_record(d, e, RecordType::ARC_PARAMETERS, 0, &a)) return;
        const double f = convert(d, &c, &c, 1, p.viewport);
        const bool circle = std::fabs(a.end_angle - a.start_angle - cmd::kTurn) <= kCircleSweepTolerance;
        head(circle ? "CIRCLE" : "ARC", p);
        point(10, c);
        real(40, a.radius * f);
        if (!circle) {
            real(50, a.start_angle * kDegreesPerRadian);
            real(51, a.end_angle * kDegreesPerRadian);
        }
    }

    void write_ellipse(DrawingContext* d, int e, const Place& p) {
        Point2 c;
        EllipseParameters el{};
        if (!read_first_point(d, e, &c) || !read_record(d, e, RecordType::ELLIPSE_PARAMETERS, 0, &el)) return;
        const double f = convert(d, &c, &c, 1, p.viewport);
        const double a = el.major * f, b = el.minor * f;
        if (a == 0 || b == 0) return;
        const double sweep = el.end_angle - el.start_angle;
        if (!std::isfinite(sweep)) return;
        const int n = static_cast<int>(std::fabs(sweep) / kEllipseStep) + 1;
        const double step = sweep / n;
        const double cs = std::cos(el.inclination), sn = std::sin(el.inclination);
        auto at = [&](double t) {
            const double x = a * std::cos(t), y = b * std::sin(t);
            return Point2{c.x + x * cs - y * sn, c.y + x * sn + y * cs};
        };
        std::vector<Point2> pts;
        std::vector<double> bulges;
        for (int i = 0; i < n; ++i) {
            const double t = el.start_angle + i * step;
            Point2 centre;
            double r, s0, s1;
            double bulge = 0;
            if (circle_through_three_points(at(t), at(t + step / 2), at(t + step), &centre, &r, &s0, &s1)) {
                double sw = s1 - s0;
                if (sw < 0) sw += cmd::kTurn;
                bulge = std::tan(sw / 4) * (step < 0 ? -1 : 1);
            }
            pts.push_back(at(t));
            bulges.push_back(bulge);
        }
        pts.push_back(at(el.end_angle));
        emit_polyline(p, pts, 0, 0, &bulges);
    }

    void write_cpoint(DrawingContext* d, int e, const Place& p) {
        Point2 c;
        if (!read_first_point(d, e, &c)) return;
        convert(d, &c, &c, 1, p.viewport);
        head("POINT", p, false);
        point(10, c);
    }

    // Every coordinate list of the entity.
    static std::vector<std::vector<Point2>> loops_of(DrawingContext* d, int e) {
        std::vector<std::vector<Point2>> loops;
        for (int n = 1;; ++n) {
            if (!dbGetSrec(d, e, RecordType::COORDINATE_LIST, 0, n)) break;
            std::vector<Point2> pts;
            if (read_coordinate_list(d, e, 0, n, &pts)) loops.push_back(std::move(pts));
        }
        return loops;
    }

    // A filled polygon is a SOLID when it is small enough, else one POLYLINE
    // per boundary; an unfilled one is its boundaries, each a closed
    // POLYLINE (a SOLID is drawn filled by every reader).
    void write_polygon(DrawingContext* d, int e, const Place& p) {
        auto loops = loops_of(d, e);
        if (loops.empty()) return;
        if (!polygon_filled(d, e)) {
            Place plain = p;
            plain.linetype = 0;
            for (auto& l : loops) {
                if (l.size() > 1 && l.front().x == l.back().x && l.front().y == l.back().y) l.pop_back();
                if (l.size() < 2) continue;
                convert(d, l, p.viewport);
                emit_polyline(plain, l, 0, 0, nullptr, true);
            }
            return;
        }
        if (loops.size() == 1 && loops[0].size() <= static_cast<size_t>(kSolidMaxPoints) && loops[0].size() >= 3) {
            auto& l = loops[0];
            convert(d, l, p.viewport);
            Point2 c[4];
            if (l.size() == 5) {
                c[0] = l[0], c[1] = l[1], c[2] = l[3], c[3] = l[2];
            } else {
                c[0] = l[0], c[1] = l[1], c[2] = l[2], c[3] = l[2];
            }
            emit_solid(p, c);
            return;
        }
        Place plain = p;
        plain.linetype = 0;
        for (auto& l : loops) {
            convert(d, l, p.viewport);
            emit_polyline(plain, l, 0);
        }
    }

    void write_xhatch(DrawingContext* d, int e, const Place& p) {
        auto loops = loops_of(d, e);
        XhatchData h{};
        if (loops.empty() || !read_record(d, e, RecordType::XHATCH_DATA, 0, &h)) return;
        if (!(h.spacing > 0) || !std::isfinite(h.angle)) {
            print_message("dxf_msg", msg::dxf::hatch_spacing_boundary_only);
            for (auto& l : loops) {
                convert(d, l, p.viewport);
                emit_polyline(p, l, 0);
            }
            return;
        }
        hatch_lines(d, loops, h.angle, h.spacing, p);
    }

    // Scan lines across the loops, at the spacing, turned by the angle.
    void hatch_lines(DrawingContext* d, std::vector<std::vector<Point2>> loops, double angle, double spacing,
                     const Place& p) {
        const double cs = std::cos(angle), sn = std::sin(angle);
        struct Edge {
            Point2 lo, hi;
        };
        std::vector<Edge> edges;
        double ymax = 0, ymin = HUGE_VAL;
        for (auto& l : loops) {
            for (Point2& q : l) q = Point2{q.x * cs + q.y * sn, -q.x * sn + q.y * cs};
            for (size_t i = 0; i + 1 < l.size(); ++i) {
                Edge ed{l[i], l[i + 1]};
                if (ed.lo.y > ed.hi.y) std::swap(ed.lo, ed.hi);
                edges.push_back(ed);
            }
            for (const Point2& q : l) ymax = std::max(ymax, q.y);
        }
        if (edges.empty()) return;
        std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.lo.y < b.lo.y; });
        ymin = edges.front().lo.y;
        // Bounded: a spacing too small for the extent would never end.
        if ((ymax - ymin) / spacing > 1e6) {
            print_message("dxf_msg", msg::dxf::hatch_spacing_boundary_only);
            return;
        }
        std::vector<double> xs;
        double y = ymin + spacing, nudge = 0;
        while (y < ymax) {
            xs.clear();
            bool on_vertex = false;
            for (const Edge& ed : edges) {
                if (ed.lo.y > y) break;
                if (ed.hi.y < y) continue;
                if (ed.lo.y == y || ed.hi.y == y) {
                    on_vertex = true;
                    break;
                }
                xs.push_back(ed.lo.x + (y - ed.lo.y) * (ed.hi.x - ed.lo.x) / (ed.hi.y - ed.lo.y));
            }
            if (on_vertex) {
                // Moved up off the vertex and tried again; a line that
                // cannot leave the vertices is left out.
                const double nudge_step = spacing / 999;
                if (nudge < spacing / 2) {
                    nudge += nudge_step;
                    y += nudge_step;
                } else {
                    y += spacing - nudge;
                    nudge = 0;
                }
                continue;
            }
            std::sort(xs.begin(), xs.end());
            for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                Point2 seg[2] = {{xs[i] * cs - y * sn, xs[i] * sn + y * cs},
                                 {xs[i + 1] * cs - y * sn, xs[i + 1] * sn + y * cs}};
                convert(d, seg, seg, 2, p.viewport);
                emit_line(p, seg[0], seg[1]);
            }
            y += spacing - nudge;
            nudge = 0;
        }
    }

    static std::string text_string(DrawingContext* d, int e, int sub) {
        int length = 0;
        const unsigned char* t = dbGetSrecData(d, e, RecordType::TEXT_STRING, sub, 1, &length);
        return t ? std::string(reinterpret_cast<const char*>(t), TextString::length(t, length)) : std::string();
    }

    // Lines of a text: split at newlines and at backslash-n; a backslash
    // keeps the character after it.
    static std::vector<std::string> text_lines(const std::string& s, bool escapes) {
        std::vector<std::string> lines(1);
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\n') {
                lines.emplace_back();
            } else if (escapes && s[i] == '\\' && i + 1 < s.size()) {
                if (s[i + 1] == 'n') lines.emplace_back();
                else lines.back() += s[i + 1];
                ++i;
            } else {
                lines.back() += s[i];
            }
        }
        return lines;
    }

    // A text as one TEXT per line; `kind` "ATTDEF" or "ATTRIB" writes each
    // line as the label attribute of a block or of an insert instead.
    void emit_text_block(DrawingContext* d, const Place& p, Point2 at, TextParameters tp, const std::string& text,
                         bool escapes, const char* kind = "TEXT") {
        double w = tp.width;
        if (escapes && (tp.flags & kTextFlagWidthFromHeight)) w = 0.666 * tp.height;
        const double h0 = tp.height;
        const double wf = h0 != 0 ? width_factor_of(tp.height, w, tp.spacing) : 1.0;
        const double f = convert(d, &at, &at, 1, p.viewport);
        const double h = h0 * f;
        const double down = tp.angle - cmd::kHalfPi;
        const auto lines = text_lines(text, escapes);
        for (size_t k = 0; k < lines.size(); ++k) {
            Point2 q{at.x + k * tp.line_spacing * h * std::cos(down), at.y + k * tp.line_spacing * h * std::sin(down)};
            if (!(tp.alignment & 1)) {
                double tw = 0, th = 0;
                dbGetTextExtents(d, lines[k].c_str(), &tp, &tw, &th);
                tw *= f;
                const double back = (tp.alignment & 2) ? tw / 2 : tw;
                q.x -= back * std::cos(tp.angle);
                q.y -= back * std::sin(tp.angle);
            }
            head(kind, p, false);
            point(10, q);
            group(1, dxf_encode_text(dxf_escape_text_codes(lines[k])));
            if (std::strcmp(kind, "TEXT") != 0) {
                if (std::strcmp(kind, "ATTDEF") == 0) group(3, kLabelPrompt);
                group(2, kLabelAttributeTag);
                integer(70, 0);
            }
            group(7, "STANDARD");
            if (tp.angle != 0) real(50, degrees_of(tp.angle));
            real(40, h);
            if (wf != 1) real(41, wf);
            if (tp.slant != 0) real(51, degrees_of(tp.slant));
        }
    }

    // A label holder of a symbol's definition as the ATTDEF of the label,
    // its default what the holder shows besides its tag.
    void write_label_holder(DrawingContext* d, int e, const Place& p) {
        Point2 at;
        TextParameters tp{};
        if (!read_first_point(d, e, &at) || !read_record(d, e, RecordType::TEXT_PARAMETERS, 0, &tp)) return;
        emit_text_block(d, p, at, tp, label_tag_removed(text_string(d, e, kTextStringText)), true, "ATTDEF");
    }

    void write_text(DrawingContext* d, int e, const Place& p) {
        Point2 at;
        TextParameters tp{};
        if (!read_first_point(d, e, &at) || !read_record(d, e, RecordType::TEXT_PARAMETERS, 0, &tp)) return;
        // The holders of a symbol's block are all unfilled; an instance's
        // own part text shows what the screen shows.
        const std::string text = in_block ? label_tag_removed(text_string(d, e, kTextStringText)) : dbVisibleText(d, e);
        if (text.empty()) return;
        emit_text_block(d, p, at, tp, text, true);
    }

    void write_curve(DrawingContext* d, int e, int type, const Place& p) {
        std::vector<Point2> pts;
        if (!read_coordinate_list(d, e, 0, 1, &pts)) return;
        const double f = convert(d, pts, p.viewport);
        emit_polyline(p, pts, width_of(d, e) * f, type == EntityType::BSPLINE ? 6 : 5);
    }

    // A SPLINE as the polyline it is displayed as.
    void write_spline(DrawingContext* d, int e, const Place& p) {
        std::vector<Point2> pts;
        if (!read_coordinate_list(d, e, 0, 1, &pts) || pts.size() < 2) return;
        CurveParameters range{0.0, 1.0};
        read_record(d, e, RecordType::CURVE_PARAMETERS, 0, &range);
        double* v = expand_vlist(pts.data(), static_cast<int>(pts.size()));
        if (!v) return;
        CurveObject c;
        const int made = create_sp_curve(v, static_cast<int>(pts.size()), &c);
        std::free(v);
        if (!made) return;
        curve(1, &c, 0, nullptr);
        double* out_points = nullptr;
        int count = 0;
        generate_curve(range.t0, range.t1, &c, 0.0, &out_points, &count);
        curve(4, &c, 0, nullptr);
        std::vector<Point2> line;
        for (int i = 0; i < count; ++i) line.push_back({out_points[3 * i], out_points[3 * i + 1]});
        std::free(out_points);
        if (line.size() < 2) return;
        const double f = convert(d, line, p.viewport);
        emit_polyline(p, line, width_of(d, e) * f);
    }

    void write_symbol(DrawingContext* d, int e, const Place& p) {
        SymbolParameters sp{};
        Point2 at;
        if (!read_record(d, e, RecordType::SYMBOL_PARAMETERS, 0, &sp) || (sp.flags & kSymbolExploded) ||
            !read_first_point(d, e, &at))
            return;
        const std::string name = text_string(d, e, kTextStringText);
        auto it = block_names.find(name);
        if (it == block_names.end()) return;  // its symbol could not be read
        double sx = sp.x_scale, sy = sp.y_scale;
        if (sp.flags & kSymbolMirrored) sy = -sy;
        double units = 1.0;
        SymbolHeader sh{};
        if (!(sp.flags & kSymbolUnitsOff) && dbCacheSymbol(name.c_str()) == 0 && dbGetSymbolHeader(&sh)) {
            const ViewportData* vd = dbViewport(d, p.viewport);
            if (vd && sh.units != vd->units) units = dbUnits(sh.units) / dbUnits(vd->units);
        }
        const double f = convert(d, &at, &at, 1, p.viewport) * units;
        const std::vector<std::pair<int, std::string>> labels = instance_labels(d, e, definitions[name]);
        head("INSERT", p, false);
        if (!labels.empty()) integer(66, 1);
        point(10, at);
        group(2, it->second);
        if (sx * f != 1) real(41, sx * f);
        if (sy * f != 1) real(42, sy * f);
        if (sp.angle != 0) real(50, sp.angle * kDegreesPerRadian);
        if (labels.empty()) return;
        for (const auto& [part, text] : labels) {
            Point2 where;
            TextParameters tp{};
            int type = 0, layer = 0, viewport = 0;
            if (!read_first_point(d, part, &where) || !read_record(d, part, RecordType::TEXT_PARAMETERS, 0, &tp) ||
                !dbExpandEntityHeader(d, part, &type, &layer, &viewport, nullptr))
                continue;
            emit_text_block(d, Place{layer, 0, viewport}, where, tp, text, true, "ATTRIB");
        }
        group(0, "SEQEND");
        group(8, std::to_string(p.layer));
    }

    // The texts an instance gives its block's label attribute: its parts
    // built from the block's label holders, as they show (the label it was
    // given; without one, whatever the holder shows besides its tag). A part
    // is matched to its definition entity by what it was built from, else,
    // when the instance has all its parts (a copy), by its place among them.
    static std::vector<std::pair<int, std::string>> instance_labels(DrawingContext* d, int e, const Definition& def) {
        std::vector<std::pair<int, std::string>> out;
        if (std::find(def.holder.begin(), def.holder.end(), 1) == def.holder.end()) return out;
        const std::vector<int16_t> parts = dbListIds(d, e, RecordType::CHILD_LIST, kLinkSymbolParts);
        for (size_t k = 0; k < parts.size(); ++k) {
            if (dbEntityType(d, parts[k]) != EntityType::TEXT) continue;
            const auto from = std::find(def.ids.begin(), def.ids.end(), dbPartSource(d, parts[k]));
            size_t at = static_cast<size_t>(from - def.ids.begin());
            if (from == def.ids.end()) at = parts.size() == def.ids.size() ? k : def.ids.size();
            if (at >= def.ids.size() || !def.holder[at]) continue;
            std::string text = dbVisibleText(d, parts[k]);
            if (!text.empty()) out.emplace_back(parts[k], std::move(text));
        }
        return out;
    }

    // A dimension as the lines, arcs, arrowheads and text it is drawn with.
    void write_dimension(DrawingContext* d, int e, const Place& p) {
        DimensionStructure ds{};
        DimensionParameters dp{};
        TextParameters tp{};
        if (!read_record(d, e, RecordType::DIMENSION_STRUCTURE, -1, &ds) ||
            !read_record(d, e, RecordType::DIMENSION_PARAMETERS, 0, &dp) ||
            !read_record(d, e, RecordType::TEXT_PARAMETERS, 0, &tp))
            return;
        const ViewportData* vd = dbViewport(d, p.viewport);
        if (!vd) return;
        const std::string prefix = text_string(d, e, kTextStringPrefix), suffix = text_string(d, e, kTextStringSuffix),
                          main_text = text_string(d, e, kTextStringText);
        const bool fixed = ds.flags & kDimFixedText;
        DimensionBlock b{};
        if (!dbBuildDimension(d, &b, &ds, &dp, &tp, fixed ? nullptr : prefix.c_str(), fixed ? nullptr : suffix.c_str(),
                              fixed ? main_text.c_str() : nullptr, vd))
            return;
        const int pieces = (b.flags & kDimBlockTwoPieces) ? 2 : 1;
        for (int i = 0; i < pieces; ++i) {
            if (b.flags & kDimBlockStraight) {
                Point2 s[2] = {b.line[i][0], b.line[i][1]};
                convert(d, s, s, 2, p.viewport);
                emit_line(p, s[0], s[1]);
            } else {
                Point2 c{b.arc[i].cx, b.arc[i].cy};
                const double f = convert(d, &c, &c, 1, p.viewport);
                head("ARC", p);
                point(10, c);
                real(40, b.arc[i].radius * f);
                real(50, b.arc[i].start * kDegreesPerRadian);
                real(51, b.arc[i].end * kDegreesPerRadian);
            }
        }
        if (b.extension_count) {
            Point2 x1[2] = {b.extension1[0], b.extension1[1]}, x2[2] = {b.extension2[0], b.extension2[1]};
            if (!(dp.flags & DIM_NO_FIRST_EXTENSION)) {
                convert(d, x1, x1, 2, p.viewport);
                emit_line(p, x1[0], x1[1]);
            }
            if (!(dp.flags & DIM_NO_SECOND_EXTENSION)) {
                convert(d, x2, x2, 2, p.viewport);
                emit_line(p, x2[0], x2[1]);
            }
        }
        if (!(dp.flags & DIM_NO_ARROW)) {
            const DimensionArrow* arrows[2] = {&b.arrow1, &b.arrow2};
            Place plain = p;
            plain.linetype = 0;
            for (int i = 0; i < std::min<int>(2, b.arrow_count); ++i) {
                ArrowShape shape = dimension_arrow_shape(dp.flags, *arrows[i], dp.arrowhead, dp.ratio);
                if (shape.points.empty()) continue;
                convert(d, shape.points, p.viewport);
                if (shape.points.size() == 2) {
                    emit_line(plain, shape.points[0], shape.points[1]);
                } else if (shape.filled && shape.points.size() >= 3 && shape.points.size() <= 4) {
                    // A triangle: the third and fourth corners coincide.
                    const Point2 c[4] = {shape.points[0], shape.points[1], shape.points[2], shape.points[2]};
                    emit_solid(plain, c);
                } else {
                    emit_polyline(plain, shape.points, 0);
                }
            }
        }
        if (!b.text.empty()) {
            const TextParameters own = dimension_text_parameters(tp, b);
            emit_text_block(d, p, b.text_position, own, b.text, false);
        }
    }

    // One entity by its type; the kinds without a writer are passed over.
    void write_entity(DrawingContext* d, int e, int type, const Place& p) {
        switch (type) {
        case EntityType::STRING:
        case EntityType::LINE:
        case EntityType::NETLINE: write_string(d, e, p); break;
        case EntityType::ARC: write_arc(d, e, p); break;
        case EntityType::ELLIPSE: write_ellipse(d, e, p); break;
        case EntityType::CPOINT: write_cpoint(d, e, p); break;
        case EntityType::POLYGON: write_polygon(d, e, p); break;
        case EntityType::XHATCH: write_xhatch(d, e, p); break;
        case EntityType::TEXT: write_text(d, e, p); break;
        case EntityType::DIMENSION: write_dimension(d, e, p); break;
        case EntityType::SYMBOL:
            if (!in_block) write_symbol(d, e, p);
            break;
        case EntityType::BSPLINE:
        case EntityType::BEZIER: write_curve(d, e, type, p); break;
        case EntityType::SPLINE: write_spline(d, e, p); break;
        default: break;
        }
    }

    template <class T>
    static bool read_record(DrawingContext* d, int e, int type, int sub, T* out) {
        int length = 0;
        const unsigned char* data = sub < 0 ? dbGetSrecData(d, e, type, 0, 1, &length)
                                            : dbGetSrecData(d, e, type, sub, 1, &length);
        if (!data || length < static_cast<int>(sizeof(T))) return false;
        std::memcpy(out, data, sizeof(T));
        return true;
    }

    // ---- line types

    int find_pattern(const KdFont& f) const {
        const int n = std::min<int>(f.dash_count, kMaxPatternElements);
        for (size_t k = 0; k < patterns.size(); ++k) {
            const Pattern& pt = patterns[k];
            if (pt.n != n) continue;
            bool same = true;
            for (int i = 0; i < n && same; ++i) same = std::fabs(pt.elements[i]) == static_cast<double>(f.dashes[i]);
            if (same) return kFirstPatternNumber + static_cast<int>(k);
        }
        return 0;
    }
    int register_pattern(const KdFont& f) {
        if (f.dash_count <= 0) return 0;
        if (const int found = find_pattern(f)) return found;
        Pattern pt;
        pt.n = std::min<int>(f.dash_count, kMaxPatternElements);
        for (int i = 0; i < pt.n; ++i) {
            pt.elements[i] = (i % 2 == 0) ? f.dashes[i] : -static_cast<double>(f.dashes[i]);
            pt.total += f.dashes[i];
        }
        patterns.push_back(pt);
        return kFirstPatternNumber + static_cast<int>(patterns.size()) - 1;
    }
    int linetype_for(DrawingContext* d, int e) {
        Srec* first = dbGetSrec(d, e, RecordType::FONT_DATA, 0, 1);
        if (!first) return 0;
        int length = 0;
        if (dbGetSrec(d, e, RecordType::FONT_DATA, kFontDataPen, 1) == first) {
            const unsigned char* pen = dbGetSrecData(d, e, RecordType::FONT_DATA, kFontDataPen, 1, &length);
            return pen && length >= 2 ? (pen[0] & 0xF) : 0;
        }
        if (dbGetSrec(d, e, RecordType::FONT_DATA, kFontDataKdFont, 1) == first) {
            KdFont f{};
            if (read_record(d, e, RecordType::FONT_DATA, kFontDataKdFont, &f)) return register_pattern(f);
        }
        return 0;
    }
    void assign_linetypes(DrawingContext* d) {
        patterns.clear();
        linetype_of.assign(kLastEntity + 1, 0);
        for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e))
            linetype_of[e] = static_cast<uint8_t>(std::min(255, linetype_for(d, e)));
    }

    // ---- sections

    void write_header(DrawingContext* d) {
        const ViewportData* v = dbViewport(d, restricted);
        if (!v) v = dbViewport(d, 0);
        const double ox = v ? v->origin_x : 0, oy = v ? v->origin_y : 0, w = v ? v->width : 0, h = v ? v->height : 0;
        group(0, "SECTION");
        group(2, "HEADER");
        group(9, "$DWGCODEPAGE");
        group(3, kDxfExportCodePage);
        group(9, "$EXTMIN");
        real(10, ox);
        real(20, oy);
        group(9, "$EXTMAX");
        real(10, w);
        real(20, h);
        group(9, "$LIMMIN");
        real(10, ox);
        real(20, oy);
        group(9, "$LIMMAX");
        real(10, w);
        real(20, h);
        group(0, "ENDSEC");
    }

    void ltype_entry(const std::string& name, int n, double total, const double* elements) {
        group(0, "LTYPE");
        group(2, name);
        integer(70, 64);
        group(3, name);
        integer(72, 65);
        integer(73, n);
        real(40, total);
        for (int i = 0; i < n; ++i) real(49, elements[i]);
    }

    void write_tables(DrawingContext* d, double scale) {
        group(0, "SECTION");
        group(2, "TABLES");
        group(0, "TABLE");
        group(2, "LTYPE");
        integer(70, kFirstPatternNumber + static_cast<int>(patterns.size()));
        group(0, "LTYPE");
        group(2, "CONTINUOUS");
        integer(70, 64);
        group(3, "Solid line");
        integer(72, 65);
        integer(73, 0);
        real(40, 0.0);
        for (int n = 1; n <= kHardFontCount; ++n) {
            double dashes[8];
            const int count = dbGetHardfont(n, dashes);
            double total = 0;
            for (int i = 0; i < count; ++i) {
                total += dashes[i] * scale;
                dashes[i] *= (i % 2 ? -scale : scale);
            }
            ltype_entry("KDLT" + std::to_string(n), count, total, dashes);
        }
        for (size_t k = 0; k < patterns.size(); ++k)
            ltype_entry("KDLT" + std::to_string(kFirstPatternNumber + k), patterns[k].n, patterns[k].total,
                        patterns[k].elements);
        group(0, "ENDTAB");

        bool used[256] = {};
        int used_count = 0;
        for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
            const int l = dbEntityLayer(d, e);
            if (e >= kFirstOrdinaryEntity && l >= 0 && l < 256 && !used[l]) used[l] = true, ++used_count;
        }
        group(0, "TABLE");
        group(2, "LAYER");
        integer(70, used_count);
        for (int l = 0; l < 256; ++l) {
            if (!used[l]) continue;
            group(0, "LAYER");
            group(2, std::to_string(l));
            integer(70, 0);
            integer(62, (d->layer_table[l] & 0x7FFF) & 7);
            group(6, "CONTINUOUS");
        }
        group(0, "ENDTAB");
        group(0, "TABLE");
        group(2, "STYLE");
        integer(70, 1);
        group(0, "STYLE");
        group(2, "STANDARD");
        integer(70, 64);
        real(40, 0.0);
        real(41, 1.0);
        real(50, 0.0);
        integer(71, 0);
        real(42, 1.0);
        group(3, "TXT");
        group(4, "");
        group(0, "ENDTAB");
        group(0, "TABLE");
        group(2, "VIEW");
        integer(70, 0);
        group(0, "ENDTAB");
        group(0, "ENDSEC");
    }

    // A block name in the export's code page as readers compare names:
    // without case, its letters outside ASCII too.
    static std::string upper(std::string s) {
        for (char& c : s) c = static_cast<char>(upper_cp1252(static_cast<unsigned char>(c)));
        return s;
    }
    static std::string base_name(const std::string& name) {
        const size_t cut = name.find_last_of("/\\");
        return cut == std::string::npos ? name : name.substr(cut + 1);
    }

    bool wanted(DrawingContext* d, int e) const { return restricted == 0 || dbEntityViewport(d, e) == restricted; }

    void write_blocks(DrawingContext* d) {
        group(0, "SECTION");
        group(2, "BLOCKS");
        std::map<std::string, int> taken;  // block names in use, upper case
        for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
            if (dbEntityType(d, e) != EntityType::SYMBOL || !wanted(d, e)) continue;
            SymbolParameters sp{};
            if (!read_record(d, e, RecordType::SYMBOL_PARAMETERS, 0, &sp) || (sp.flags & kSymbolExploded)) continue;
            const std::string name = text_string(d, e, kTextStringText);
            if (block_names.count(name)) continue;
            // Distinct symbols get distinct block names, even when their
            // file names agree, differ only by case or by characters that a
            // block name may not hold. The BLOCK and every INSERT of the
            // symbol write the same name.
            const std::string legal = legal_block_name(base_name(name));
            std::string block = legal;
            for (int k = 2; taken.count(upper(block)); ++k) block = legal + "_" + std::to_string(k);
            if (write_block(name, block)) {
                taken[upper(block)] = 1;
                block_names[name] = block;
            }
        }
        group(0, "ENDSEC");
    }

    bool write_block(const std::string& name, const std::string& block) {
        const int rc = dbCacheSymbol(name.c_str());
        SymbolHeader sh{};
        DrawingContext* def = nullptr;
        const int* ids = nullptr;
        int count = 0;
        if (rc != 0 || !dbGetSymbolHeader(&sh) || !dbSymbolDefinition(name.c_str(), &def, &ids, &count)) return false;
        // Its label holders become the definitions of the label attribute,
        // which each insert gives its own value.
        Definition& own = definitions[name];
        own.ids.assign(ids, ids + count);
        own.holder.assign(static_cast<size_t>(count), 0);
        bool holders = false;
        for (int i = 0; i < count; ++i)
            if (dbEntityType(def, ids[i]) == EntityType::TEXT &&
                label_tag_position(text_string(def, ids[i], kTextStringText)) != std::string::npos)
                own.holder[static_cast<size_t>(i)] = 1, holders = true;
        group(0, "BLOCK");
        group(8, "0");
        group(2, block);
        integer(70, holders ? kBlockHasAttributes : 0);
        point(10, sh.reference[0]);
        in_block = true;
        for (int i = 0; i < count; ++i) {
            int type = 0, layer = 0, viewport = 0;
            if (!dbExpandEntityHeader(def, ids[i], &type, &layer, &viewport, nullptr)) continue;
            if (own.holder[static_cast<size_t>(i)]) write_label_holder(def, ids[i], Place{layer, 0, viewport});
            else write_entity(def, ids[i], type, Place{layer, 0, viewport});
        }
        in_block = false;
        group(0, "ENDBLK");
        group(8, "0");
        return true;
    }

    // The parts of a symbol placed as an INSERT are written by its block.
    static bool part_of_insert(DrawingContext* d, int e) {
        const int owner = dbFirstIndex(d, e, RecordType::PARENT_LIST, kLinkSymbolParts);
        return owner && dbEntityType(d, owner) == EntityType::SYMBOL;
    }

    void write_entities(DrawingContext* d) {
        group(0, "SECTION");
        group(2, "ENTITIES");
        int done = 0;
        const int total = std::max(1, dbLastEntity());
        for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
            if (e < kFirstOrdinaryEntity || !wanted(d, e)) continue;
            int type = 0, layer = 0, viewport = 0;
            if (!dbExpandEntityHeader(d, e, &type, &layer, &viewport, nullptr)) continue;
            if (type != EntityType::SYMBOL && part_of_insert(d, e)) continue;
            write_entity(d, e, type, Place{layer, linetype_of[e], viewport});
            if (++done % kProgressEntities == 0) status_progress(static_cast<int>(100.0 * e / total), nullptr);
        }
        group(0, "ENDSEC");
    }
};

}  // namespace

std::string dxf_format_real(double v) {
    if (!std::isfinite(v)) v = 0;
    if (v == 0) v = 0;  // no "-0"
    char b[32];
    const auto r = std::to_chars(b, b + sizeof b, v);
    return std::string(b, r.ptr);
}

float dxf_character_width(float height, double width_factor, float spacing) {
    return character_width(height, width_factor, 1 + decimal_of(spacing));
}

bool dxf_export(std::FILE* out, int viewport, double linetype_scale, double width_factor) {
    DrawingContext* d = cmd::ctx();
    Writer w;
    w.out = out;
    w.restricted = viewport;
    w.width_factor = width_factor;
    status_progress(-1, "Writing DXF:");
    w.assign_linetypes(d);
    console_print("\n========  Processing HEADER\n");
    w.write_header(d);
    console_print("\n========  Processing TABLES\n");
    w.write_tables(d, linetype_scale);
    console_print("\n========  Processing BLOCKS\n");
    w.write_blocks(d);
    console_print("\n========  Processing ENTITIES\n");
    w.write_entities(d);
    w.group(0, "EOF");
    status_progress(-2, nullptr);
    return !std::ferror(out);
}
