// Where imported DXF geometry lands: files made by ezdxf are imported, and
// every point of what the import made is compared with the geometry ezdxf
// gives for the same file (expanded through every insert and dimension), kind by kind in the order the entities were made.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/dxf.h"
#include "platform/lumdb/lumdb.h"
#include "tests/dxf/dxf_support.h"

namespace {

// One primitive: its kind and its numbers (points as x, y pairs, then
// measures), in the order of the dumps below.
struct Shape {
    std::string kind;
    std::vector<double> v;
};

// Makes the file with the given python body (which fills `doc`), saves it
// as in.dxf and prints every primitive ezdxf expands it to, one a line.
const char* kEzdxfDump = R"(
import math
from ezdxf.entities import Ellipse
from ezdxf.math import Vec3
from ezdxf.math.transformtools import NonUniformScalingError
def expand(entities, m=None):
    # every insert through the product of its own map and those of what
    # holds it (virtual_entities() would turn a sheared insert into an
    # insert again and lose the shear)
    for e in entities:
        if e.dxftype() == 'INSERT':
            inner = e.matrix44() if m is None else e.matrix44() * m
            if e.block() is not None:
                yield from expand(e.block(), inner)
        elif e.dxftype() == 'DIMENSION':
            yield from expand(e.virtual_entities(), m)
        elif m is None:
            yield e
        else:
            try:
                yield e.copy().transform(m)
            except NonUniformScalingError:  # a circle or arc: its ellipse
                yield Ellipse.from_arc(e).transform(m)
def ccw(e, a, b):
    # seen from above: an entity seen from below runs the other way
    return (b, a) if e.dxf.extrusion.z < 0 else (a, b)
def dump(e):
    t = e.dxftype()
    ocs = e.ocs()
    w = lambda p: ocs.to_wcs(Vec3(p))
    if t == 'LINE':
        out = [e.dxf.start, e.dxf.end]
    elif t == 'POINT':
        out = [e.dxf.location]
    elif t == 'CIRCLE':
        out = [w(e.dxf.center), (e.dxf.radius, 0)]
    elif t == 'ARC':
        out = [w(e.dxf.center), (e.dxf.radius, 0), *ccw(e, e.start_point, e.end_point)]
    elif t == 'ELLIPSE':
        major = Vec3(e.dxf.major_axis)
        phi = 2 * major.angle
        out = [e.dxf.center, (major.magnitude, major.magnitude * e.dxf.ratio), (math.cos(phi), math.sin(phi))]
        span = (e.dxf.end_param - e.dxf.start_param) % math.tau
        if 1e-9 < span < math.tau - 1e-9:
            out += ccw(e, e.start_point, e.end_point)
    elif t == 'TEXT':
        base = ocs.to_wcs(Vec3.from_deg_angle(e.dxf.rotation))
        out = [w(e.dxf.insert), (base.x, base.y), (e.dxf.height, e.dxf.get('width', 1.0))]
    elif t in ('SOLID', 'TRACE'):
        c = [w(e.dxf.get('vtx%d' % i, e.dxf.vtx2)) for i in range(4)]
        out = [c[0], c[1], c[3]]
        if t == 'TRACE' or not c[2].isclose(c[3], abs_tol=1e-4):
            out.append(c[2])
        out.append(c[0])
        t = 'STRING' if t == 'TRACE' else 'POLYGON'
    elif t == 'POLYLINE':
        out = [w(v.dxf.location) for v in e.vertices]
        if e.is_closed:
            out.append(out[0])
        t = 'STRING'
    else:
        out = []
    print(t, ' '.join(repr(float(x)) for p in out for x in (p[0], p[1])))
doc = ezdxf.new('R12')
msp = doc.modelspace()
)";
const char* kEzdxfSave = R"(
doc.saveas('in.dxf')
for e in expand(msp):
    dump(e)
)";

std::vector<Shape> parse(const std::string& text) {
    std::vector<Shape> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Shape s;
        words >> s.kind;
        for (double x; words >> x;) s.v.push_back(x);
        out.push_back(s);
    }
    return out;
}

class DxfGeometry : public CommandTest {
protected:
    void register_commands() override {
        dxf_register_commands();
        cmd_hooks().undo_begin = [](const char* label) { dbInitUndo(drawing_context, label); };
    }

    // Makes the file with ezdxf and gives what ezdxf expands it to.
    std::vector<Shape> make(const std::string& body) {
        int status = 0;
        const std::string out = run_ezdxf(dir.string(), std::string(kEzdxfDump) + body + kEzdxfSave, &status);
        EXPECT_EQ(status, 0) << out;
        return parse(out);
    }

    // What the drawing holds after the entity `after`, as the dump above
    // gives it.
    static std::vector<Shape> drawn(int after) {
        std::vector<int> made;
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
            if (e > after) made.push_back(e);
        std::sort(made.begin(), made.end());
        std::vector<Shape> out;
        for (int e : made) {
            Shape s;
            std::vector<Point2> p = points(e);
            auto put = [&s](double x, double y) { s.v.insert(s.v.end(), {x, y}); };
            switch (dbEntityType(drawing_context, e)) {
            case EntityType::LINE: s.kind = "LINE"; break;
            case EntityType::CPOINT: s.kind = "POINT"; break;
            case EntityType::STRING: s.kind = "STRING"; break;
            case EntityType::POLYGON: s.kind = "POLYGON"; break;
            case EntityType::ARC: {
                const auto a = record<ArcParameters>(e, RecordType::ARC_PARAMETERS);
                const bool full = a.end_angle - a.start_angle >= 2 * M_PI - 1e-9;
                s.kind = full ? "CIRCLE" : "ARC";
                p.push_back({a.radius, 0});
                if (!full) {
                    p.push_back(
                        {p[0].x + a.radius * std::cos(a.start_angle), p[0].y + a.radius * std::sin(a.start_angle)});
                    p.push_back({p[0].x + a.radius * std::cos(a.end_angle), p[0].y + a.radius * std::sin(a.end_angle)});
                }
                break;
            }
            case EntityType::ELLIPSE: {
                const auto a = record<EllipseParameters>(e, RecordType::ELLIPSE_PARAMETERS);
                s.kind = "ELLIPSE";
                const double ci = std::cos(a.inclination), si = std::sin(a.inclination);
                auto at = [&](double u) {
                    const double x = a.major * std::cos(u), y = a.minor * std::sin(u);
                    return Point2{p[0].x + ci * x - si * y, p[0].y + si * x + ci * y};
                };
                p.push_back({a.major, a.minor});
                p.push_back({std::cos(2 * a.inclination), std::sin(2 * a.inclination)});
                const double span = std::fmod(a.end_angle - a.start_angle, 2 * M_PI);
                if (std::fabs(span) > 1e-9 && std::fabs(span) < 2 * M_PI - 1e-9) {
                    p.push_back(at(a.start_angle));
                    p.push_back(at(a.end_angle));
                }
                break;
            }
            case EntityType::TEXT: {
                const auto t = record<TextParameters>(e, RecordType::TEXT_PARAMETERS, kTextParametersOwn);
                s.kind = "TEXT";
                p.push_back({std::cos(t.angle), std::sin(t.angle)});
                p.push_back({t.height, t.width * 1.3 / t.height});
                break;
            }
            default: continue;
            }
            for (const Point2& q : p) put(q.x, q.y);
            out.push_back(s);
        }
        return out;
    }
};

// Compares the two lists kind by kind, each kind's shapes in order (the
// import makes a block's own entities before those of its nested inserts,
// ezdxf keeps the order of the block); `what` names the case.
void expect_same(std::vector<Shape> want, std::vector<Shape> got, const std::string& what, double tolerance = 1e-9) {
    ASSERT_EQ(got.size(), want.size()) << what;
    auto by_kind = [](const Shape& a, const Shape& b) { return a.kind < b.kind; };
    std::stable_sort(want.begin(), want.end(), by_kind);
    std::stable_sort(got.begin(), got.end(), by_kind);
    int wrong = 0;
    for (size_t i = 0; i < want.size() && wrong < 5; ++i) {
        const Shape &w = want[i], &g = got[i];
        bool same = w.kind == g.kind && w.v.size() == g.v.size();
        for (size_t k = 0; same && k < w.v.size(); ++k)
            // Texts are kept in single precision.
            same = std::fabs(w.v[k] - g.v[k]) <= (w.kind == "TEXT" && k >= 2 ? 1e-6 : tolerance);
        if (same) continue;
        ++wrong;
        std::ostringstream s;
        s.precision(12);
        s << what << ": shape " << i << "\n want " << w.kind;
        for (double x : w.v) s << " " << x;
        s << "\n got  " << g.kind;
        for (double x : g.v) s << " " << x;
        ADD_FAILURE() << s.str();
    }
}

// The scale signs and angles every level of the transform table runs
// through: 16 placements.
const char* kPlacements = R"(
placements = [(sx, sy, a) for sx in (1, -1) for sy in (1, -1) for a in (0, 45, 90, 180)]
def ref(block, at, p, layout):
    layout.add_blockref(block, at, dxfattribs={'xscale': p[0], 'yscale': p[1], 'rotation': p[2]})
)";

TEST_F(DxfGeometry, NestedInsertsLandWhereEzdxfPutsThemUnderEveryReflectionAndAngle) {
    SKIP_WITHOUT_EZDXF();
    // B1 holds an L, an arc and a text, away from its base point; every
    // MID block inserts B1 with one placement, every TOP block four MID
    // blocks with one. The model places every MID block with every
    // placement (two levels), and every TOP block with every placement
    // (three levels: each outer and middle pair with four inner placements,
    // every inner one among them).
    const std::vector<Shape> want = make(std::string(kPlacements) + R"(
b1 = doc.blocks.new('B1', base_point=(10, 0))
b1.add_line((10, 0), (20, 0))
b1.add_line((10, 0), (10, 5))
b1.add_arc((15, 2), 3, 10, 100)
b1.add_text('T', dxfattribs={'insert': (12, 1), 'height': 1.5, 'rotation': 30})
for i, p in enumerate(placements):
    m = doc.blocks.new('MID%d' % i, base_point=(0, 0))
    m.add_line((0, 0), (0, 30))
    ref('B1', (60, 7), p, m)
for j, p in enumerate(placements):
    t = doc.blocks.new('TOP%d' % j, base_point=(5, 5))
    t.add_line((5, 5), (9, 6))
    for i in range(4):
        ref('MID%d' % ((j + 4 * i + i) % 16), (200 * i, 11), p, t)
for k, p in enumerate(placements):
    for i in range(16):
        ref('MID%d' % i, (500 * k, 300 * i), p, msp)
        ref('TOP%d' % i, (500 * k, 9000 + 1000 * i), p, msp)
)");
    ASSERT_GT(want.size(), 6000u);
    const int before = dbLastEntity();
    run("Input Dxf File " + (dir / "in.dxf").string() + " :\n");
    EXPECT_EQ(console_text().find("not defined"), std::string::npos) << console_text();
    expect_same(want, drawn(before), "two and three levels of inserts");
}

TEST_F(DxfGeometry, UnequalScalesMakeEllipsesOfCirclesAndArcsAndShearNestedBlocks) {
    SKIP_WITHOUT_EZDXF();
    // A circle and arcs under unequal scales, at an angle and nested under a
    // turned insert, where the composed map shears; a text keeps its height
    // from the y scale and its width factor from the ratio.
    const std::vector<Shape> want = make(std::string(kPlacements) + R"(
r = doc.blocks.new('ROUND', base_point=(1, 1))
r.add_circle((1, 1), 2)
r.add_arc((4, 1), 1, 0, 90)
r.add_arc((4, 1), 1, 200, 30)
r.add_line((1, 1), (3, 4))
w = doc.blocks.new('WORD', base_point=(0, 0))
w.add_text('Feed', dxfattribs={'insert': (1, 1), 'height': 2, 'width': 0.8})
n = doc.blocks.new('TURNED', base_point=(0, 0))
n.add_line((0, 0), (1, 0))
ref('ROUND', (10, 5), (1, 1, 30), n)
ref('ROUND', (0, 0), (2, 1, 0), msp)
ref('ROUND', (0, 50), (2, 1, 30), msp)
ref('ROUND', (0, 100), (-3, 0.5, 200), msp)
ref('WORD', (0, 150), (2, 1, 0), msp)
ref('WORD', (0, 170), (-1, 3, 0), msp)
for k, (sx, sy, a) in enumerate([(2, 0.5, 0), (-3, 1, 45), (0.25, -2, 120)]):
    ref('TURNED', (100 * k, 300), (sx, sy, a), msp)
)");
    ASSERT_EQ(want.size(), 29u);
    const int before = dbLastEntity();
    run("Input Dxf File " + (dir / "in.dxf").string() + " :\n");
    expect_same(want, drawn(before), "unequal scales");
}

// Counts the occurrences of `what` in `text`.
int occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST_F(DxfGeometry, EntitiesSeenFromBelowAndBlocksDefinedLaterLandWhereEzdxfPutsThem) {
    SKIP_WITHOUT_EZDXF();
    struct Case {
        const char* what;
        const char* body;      // python filling doc and msp
        size_t shapes;         // how many ezdxf expands it to
        const char* reported;  // a text the console shows exactly once, or null
    };
    const Case cases[] = {
        {"extrusion (0, 0, -1)", R"(
below = {'extrusion': (0, 0, -1)}
msp.add_text('Feed', dxfattribs={'insert': (10, 3), 'height': 2, 'rotation': 30, **below})
msp.add_circle((10, 5), 2, dxfattribs=below)
msp.add_arc((10, 5), 3, 20, 110, dxfattribs=below)
msp.add_solid([(1, 1), (4, 1), (1, 3), (4, 4)], dxfattribs=below)
msp.add_trace([(1, 1), (4, 1), (1, 3), (4, 4)], dxfattribs=below)
msp.add_polyline2d([(0, 0), (5, 1), (6, 4)], close=True, dxfattribs=below)
msp.add_line((1, 2), (3, 4), dxfattribs=below)
msp.add_point((7, 8), dxfattribs=below)
b = doc.blocks.new('PUMP', base_point=(1, 0))
b.add_line((1, 0), (4, 0))
b.add_arc((2, 1), 1, 0, 90)
b.add_text('P', dxfattribs={'insert': (2, 2), 'height': 1})
msp.add_blockref('PUMP', (20, 10), dxfattribs={'rotation': 30, **below})
msp.add_blockref('PUMP', (20, 30), dxfattribs={'xscale': -1, 'rotation': 60, **below})
)",
         14, nullptr},
        {"a block inserting a block defined after it", R"(
a = doc.blocks.new('FIRST', base_point=(0, 0))
a.add_line((0, 0), (0, 30))
a.add_blockref('LATER', (60, 0), dxfattribs={'rotation': 45, 'xscale': -1})
b = doc.blocks.new('LATER', base_point=(10, 0))
b.add_line((10, 0), (20, 0))
b.add_circle((15, 3), 1)
msp.add_blockref('FIRST', (500, 500), dxfattribs={'rotation': 90})
msp.add_blockref('FIRST', (0, 500), dxfattribs={'yscale': -1})
)",
         6, nullptr},
        {"a dimension inside a block", R"(
h = doc.blocks.new('HOLDER', base_point=(0, 0))
h.add_line((0, 0), (1, 1))
h.add_linear_dim(base=(0, -3), p1=(0, 0), p2=(10, 0)).render()
msp.add_blockref('HOLDER', (100, 50), dxfattribs={'rotation': 90})
msp.add_blockref('HOLDER', (0, 50), dxfattribs={'xscale': -1})
)",
         22, nullptr},
        {"a block still missing at the end of the section", R"(
g = doc.blocks.new('GONE', base_point=(0, 0))
g.add_line((0, 0), (1, 1))
g.add_blockref('MISSING', (5, 5))
msp.add_blockref('GONE', (0, 0))
msp.add_blockref('GONE', (9, 0))
msp.add_blockref('MISSING', (0, 9))
msp.add_blockref('MISSING', (9, 9))
)",
         2, "Block MISSING is not defined"},
    };
    for (const Case& c : cases) {
        const std::vector<Shape> want = make(c.body);
        EXPECT_EQ(want.size(), c.shapes) << c.what;
        const int before = dbLastEntity();
        console_text().clear();
        run("Input Dxf File " + (dir / "in.dxf").string() + " :\n");
        expect_same(want, drawn(before), c.what);
        if (c.reported) {
            EXPECT_EQ(occurrences(console_text(), c.reported), 1) << c.what << "\n" << console_text();
        } else {
            EXPECT_EQ(console_text().find("not defined"), std::string::npos) << c.what << "\n" << console_text();
        }
    }
}

}  // namespace
