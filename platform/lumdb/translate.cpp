// Transforms of entity geometry: makemat, dbTransformXY(i), dbTranslate,
// dbTransformAffine and dbSetOrientation.  Every transform is affine, p -> base + L.(p - base) + t,
// so each record is carried through the 2x2 linear part L: points directly,
// arcs and ellipses through the principal axes of their image, angles of
// texts, hatches and symbols through the image of their direction.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/lumdb/internal.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/angles.h"

namespace {

using angles::kTurn;

struct Linear {
    double a, b, c, d;  // [a b; c d]
    Point2 apply(Point2 v) const { return {a * v.x + b * v.y, c * v.x + d * v.y}; }
    double det() const { return a * d - b * c; }
};

Linear multiply(const Linear& l, const Linear& r) {
    return {l.a * r.a + l.b * r.c, l.a * r.b + l.b * r.d, l.c * r.a + l.d * r.c, l.c * r.b + l.d * r.d};
}

// The isometric axes of plane 1 (top), 2 (left) and 3 (right): the images
// of the x and y unit vectors, as the regenerators project them.
Linear iso_linear(int plane) {
    const double c = std::cos(kTurn / 12), s = std::sin(kTurn / 12);  // 30 degrees
    switch (plane) {
    case 1: return {c, -c, s, s};
    case 2: return {c, 0, -s, 1};
    case 3: return {c, 0, s, 1};
    default: return {1, 0, 0, 1};
    }
}

// The linear part of t (scale, reflect, rotate; then the isometric plane).
Linear linear_of(const Transform* t) {
    Linear l{1, 0, 0, 1};
    if (t->flags & kTransformScale) l = multiply(Linear{t->sx, 0, 0, t->sy}, l);
    if (t->flags & kTransformReflect) l = multiply(Linear{1, 0, 0, -1}, l);
    if (t->flags & kTransformRotate) {
        const double c = std::cos(t->angle), s = std::sin(t->angle);
        l = multiply(Linear{c, -s, s, c}, l);
    }
    if (t->flags & kTransformIsometric) l = multiply(iso_linear(t->plane), l);
    return l;
}

using angles::fold;

double direction(const Linear& l, double angle) {
    const Point2 v = l.apply({std::cos(angle), std::sin(angle)});
    return fold(std::atan2(v.y, v.x));
}

double stretch(const Linear& l, double angle) {
    const Point2 v = l.apply({std::cos(angle), std::sin(angle)});
    return std::hypot(v.x, v.y);
}

// How the image of a curve's angles relates to them: new = shift + sign.old
// (radians). The hide list of an arc or ellipse follows it.
struct AngleMap {
    double shift = 0;
    int sign = 1;
};

// The image under l of the ellipse c + Rot(incl).(major cos u, minor sin u),
// u from start to end: new semi-axes, inclination and parameter range.
// Always true: a degenerate ellipse is left as it is.
bool map_ellipse(const Linear& l, EllipseParameters* e, AngleMap* angles = nullptr) {
    const double ci = std::cos(e->inclination), si = std::sin(e->inclination);
    // M = l . Rot(incl) . diag(major, minor)
    const Linear m = multiply(l, Linear{ci * e->major, -si * e->minor, si * e->major, ci * e->minor});
    const double p = m.a * m.a + m.b * m.b, q = m.a * m.c + m.b * m.d, r = m.c * m.c + m.d * m.d;
    const double h = std::sqrt(((p - r) / 2) * ((p - r) / 2) + q * q);
    const double s1 = std::sqrt(std::max(0.0, (p + r) / 2 + h));
    const double s2 = std::sqrt(std::max(0.0, (p + r) / 2 - h));
    // A degenerate curve (a zero axis) cannot be drawn anyway: its
    // measures stay as they are and only its centre is carried.
    if (!(s2 > 1e-12) || !std::isfinite(s1)) return true;
    const double phi = 0.5 * std::atan2(2 * q, p - r);
    const double cp = std::cos(phi), sp = std::sin(phi);
    // V^T = diag(1/s1, 1/s2) . Rot(-phi) . M
    const Linear vt{(cp * m.a + sp * m.c) / s1, (cp * m.b + sp * m.d) / s1, (-sp * m.a + cp * m.c) / s2,
                    (-sp * m.b + cp * m.d) / s2};
    const double psi = std::atan2(vt.c, vt.a);
    if (angles) *angles = {psi, vt.det() >= 0 ? 1 : -1};
    const double span = e->end_angle - e->start_angle;
    double start, end;
    if (vt.det() >= 0) {
        start = e->start_angle + psi;
        end = e->end_angle + psi;
    } else {
        start = psi - e->end_angle;
        end = psi - e->start_angle;
    }
    e->major = s1;
    e->minor = s2;
    e->inclination = fold(phi);
    e->start_angle = fold(start);
    e->end_angle = e->start_angle + (std::fabs(span) >= kTurn - 1e-9 ? span : fold(end - start));
    if (std::fabs(span) < kTurn - 1e-9 && e->end_angle - e->start_angle == 0 && span != 0)
        e->end_angle = e->start_angle + std::fabs(span);
    return true;
}

bool map_arc(const Linear& l, ArcParameters* a, AngleMap* angles = nullptr) {
    EllipseParameters e{a->radius, a->radius, 0, a->start_angle, a->end_angle};
    if (!map_ellipse(l, &e, angles)) return false;
    a->radius = std::sqrt(e.major * e.minor);
    a->start_angle = fold(e.start_angle + e.inclination);
    a->end_angle = a->start_angle + (e.end_angle - e.start_angle);
    // A circle's angle is its ellipse's plus the inclination.
    if (angles) angles->shift += e.inclination;
    return true;
}

// True when l keeps shapes (a turn, a reflection and one scale for both
// axes): only then is the image of a circle a circle.
bool keeps_shape(const Linear& l) {
    const double p = l.a * l.a + l.c * l.c, r = l.b * l.b + l.d * l.d, q = l.a * l.b + l.c * l.d;
    const double tol = 1e-9 * (p + r);
    return std::fabs(p - r) <= tol && std::fabs(q) <= tol;
}

// The image of an arc under a map that does not keep its shape: the
// elliptical arc (a circle: the ellipse) through the images of its points.
bool arc_to_ellipse(const Linear& l, const ArcParameters& a, EllipseParameters* e) {
    *e = {a.radius, a.radius, 0, a.start_angle, a.end_angle};
    return map_ellipse(l, e);
}

bool takes_plane(int type) {
    return type == EntityType::ARC || type == EntityType::ELLIPSE || type == EntityType::TEXT ||
           type == EntityType::TNODE || type == EntityType::SYMBOL;
}

}  // namespace

void makemat(Transform* t) {
    if (!t) return;
    const double a = (t->flags & kTransformRotate) ? t->angle : 0.0;
    const double s = (t->flags & kTransformScale) ? t->sy : 1.0;
    t->m11 = std::cos(a) * s;
    t->m12 = -std::sin(a) * s;
    t->m21 = std::sin(a) * s;
    t->m22 = std::cos(a) * s;
    t->flags |= kTransformReady;
}

Point2 dbTransformXYi(int plane, Point2 base, Point2 p) {
    const Linear l = iso_linear(plane);
    const Point2 v = l.apply({p.x - base.x, p.y - base.y});
    return {base.x + v.x, base.y + v.y};
}

Point2 dbTransformXY(const Transform* t, Point2 p) {
    if (!t) return p;
    const Linear l = linear_of(t);
    const Point2 v = l.apply({p.x - t->base_x, p.y - t->base_y});
    Point2 out{t->base_x + v.x, t->base_y + v.y};
    if (t->flags & kTransformTranslate) {
        out.x += t->dx;
        out.y += t->dy;
    }
    return out;
}

namespace {

// How a symbol's own placement turns: its scales are multiplied by (sx, sy)
// and its angle added to turn, or, when mirrored, taken from it.
struct SymbolTurn {
    double sx = 1, sy = 1, turn = 0;
    bool mirrored = false;
};

// One transform as the records of one entity take it: points through
// `points` (p -> base + L.(p - base) + shift, L the points' linear part),
// shapes (arcs, ellipses, hatches, texts) through `shape`, symbol placements
// by `symbol`; `plane` (1-3, else 0) is the isometric plane given to
// entities that carry one, `type` the entity's type.
struct Carrier {
    const Linear& points;
    Point2 base, shift;
    const Linear& shape;
    const SymbolTurn& symbol;
    int plane;
    int type;
    bool arc_to_ellipse;  // an arc whose image is no circle
    AngleMap angles;      // how the angles of an arc or ellipse go

    Point2 point(Point2 p) const {
        const Point2 v = points.apply({p.x - base.x, p.y - base.y});
        return Point2{base.x + v.x + shift.x, base.y + v.y + shift.y};
    }
};

// A copy of one record's body and sub id, carried before anything of the
// entity changes.
struct Change {
    lumdb::Record* rec;
    std::vector<unsigned char> bytes;
    int sub;
    int type;
};

// What carrying did to a record's copy: it is to be written back, the
// record carries nothing, or the record is damaged (the entity stays as it
// was).
enum class Carried { keep, skip, damaged };

bool finite(Point2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Reads the copy as T, lets `f` change it and writes it back; damaged when
// the body is too short or `f` refuses.
template <class T, class F>
Carried carry_body(Change& c, F f) {
    T v;
    if (!recordRead(c.bytes.data(), c.bytes.size(), &v) || !f(v)) return Carried::damaged;
    recordWrite(v, c.bytes.data());
    return Carried::keep;
}

Carried carry_coordinates(const Carrier& k, Change& c) {
    const int32_t len = static_cast<int32_t>(c.bytes.size());
    if (len % 16) return Carried::damaged;
    const int n = CoordinateList::count(len);
    for (int i = 0; i < n; ++i) {
        Point2 p;
        CoordinateList::point(c.bytes.data(), len, i, &p);
        p = k.point(p);
        if (!finite(p)) return Carried::damaged;
        CoordinateList::setPoint(c.bytes.data(), len, i, p);
    }
    if (k.plane && takes_plane(k.type)) c.sub = k.plane;
    return Carried::keep;
}

bool carry_hatch(const Carrier& k, XhatchData& x) {
    const double along = stretch(k.shape, x.angle);
    if (!(along > 0)) return false;
    x.spacing *= std::fabs(k.shape.det()) / along;
    x.angle = direction(k.shape, x.angle);
    return true;
}

bool carry_text(const Carrier& k, TextParameters& p) {
    const double a = p.angle;
    p.width = static_cast<float>(p.width * stretch(k.shape, a));
    p.height = static_cast<float>(p.height * stretch(k.shape, a + kTurn / 4));
    p.angle = static_cast<float>(direction(k.shape, a));
    return true;
}

bool carry_symbol(const Carrier& k, SymbolParameters& p) {
    p.x_scale *= k.symbol.sx;
    p.y_scale *= k.symbol.sy;
    if (k.symbol.mirrored) {
        p.flags ^= kSymbolMirrored;
        p.angle = fold(k.symbol.turn - p.angle);
    } else {
        p.angle = fold(k.symbol.turn + p.angle);
    }
    return true;
}

Carried carry_dimension(const Carrier& k, Change& c) {
    const Carried done = carry_body<DimensionStructure>(c, [&](DimensionStructure& s) {
        const int n = s.count < kDimensionPoints ? s.count : kDimensionPoints;
        for (int i = 0; i < n; ++i) {
            const Point2 p = k.point(s.points[i]);
            if (!finite(p)) return false;
            s.points[i] = p;
        }
        return true;
    });
    if (done == Carried::keep && k.plane) c.sub = k.plane;
    return done;
}

Carried carry_arc_to_ellipse(const Carrier& k, Change& c) {
    ArcParameters a;
    EllipseParameters e;
    if (!recordRead(c.bytes.data(), c.bytes.size(), &a) || !arc_to_ellipse(k.shape, a, &e)) return Carried::damaged;
    c.bytes.assign(sizeof e, 0);
    recordWrite(e, c.bytes.data());
    c.type = RecordType::ELLIPSE_PARAMETERS;
    c.sub = 0;
    return Carried::keep;
}

// The gaps of an arc or ellipse are angles in turns: they go as its angles.
Carried carry_angle_gaps(const Carrier& k, Change& c) {
    if (c.bytes.size() % sizeof(HideGap)) return Carried::damaged;
    for (size_t at = 0; at < c.bytes.size(); at += sizeof(HideGap)) {
        HideGap g;
        std::memcpy(&g, c.bytes.data() + at, sizeof g);
        const double shift = k.angles.shift / kTurn;
        double a = shift + k.angles.sign * g.start, b = shift + k.angles.sign * g.end;
        if (a > b) std::swap(a, b);
        const double whole = std::floor(a);
        g = {a - whole, b - whole};
        std::memcpy(c.bytes.data() + at, &g, sizeof g);
    }
    return Carried::keep;
}

Carried carry_record(const Carrier& k, int type, Change& c) {
    switch (type) {
    case RecordType::COORDINATE_LIST: return carry_coordinates(k, c);
    case RecordType::ARC_PARAMETERS:
        if (k.arc_to_ellipse) return carry_arc_to_ellipse(k, c);
        return carry_body<ArcParameters>(c, [&](ArcParameters& a) { return map_arc(k.shape, &a); });
    case RecordType::ELLIPSE_PARAMETERS:
        return carry_body<EllipseParameters>(c, [&](EllipseParameters& p) { return map_ellipse(k.shape, &p); });
    case RecordType::XHATCH_DATA: return carry_body<XhatchData>(c, [&](XhatchData& x) { return carry_hatch(k, x); });
    case RecordType::TEXT_PARAMETERS:
        // Only a text's or a text node's own parameters turn with it.
        if (c.sub != kTextParametersOwn || (k.type != EntityType::TEXT && k.type != EntityType::TNODE))
            return Carried::keep;
        return carry_body<TextParameters>(c, [&](TextParameters& p) { return carry_text(k, p); });
    case RecordType::SYMBOL_PARAMETERS:
        return carry_body<SymbolParameters>(c, [&](SymbolParameters& p) { return carry_symbol(k, p); });
    case RecordType::DIMENSION_STRUCTURE: return carry_dimension(k, c);
    case RecordType::HIDE_LIST:
        if (k.type != EntityType::ARC && k.type != EntityType::ELLIPSE) return Carried::skip;
        return carry_angle_gaps(k, c);
    default: return Carried::skip;
    }
}

// How the angles of an arc or ellipse go under k (its hide list follows).
void angle_map_of(lumdb::Entity* ent, Carrier& k) {
    for (auto& rp : ent->records) {
        const lumdb::Record* r = rp.get();
        if (k.type == EntityType::ARC && r->type == RecordType::ARC_PARAMETERS) {
            ArcParameters a;
            if (!recordRead(r->bytes.data(), r->bytes.size(), &a)) return;
            if (k.arc_to_ellipse) {
                EllipseParameters e{a.radius, a.radius, 0, a.start_angle, a.end_angle};
                map_ellipse(k.shape, &e, &k.angles);
            } else {
                map_arc(k.shape, &a, &k.angles);
            }
            return;
        }
        if (k.type == EntityType::ELLIPSE && r->type == RecordType::ELLIPSE_PARAMETERS) {
            EllipseParameters e;
            if (recordRead(r->bytes.data(), r->bytes.size(), &e)) map_ellipse(k.shape, &e, &k.angles);
            return;
        }
    }
}

// Carries every coordinate-carrying record of e (see Carrier; `shape` is
// used for the shapes of entities that take the plane when a plane is
// given, `points` otherwise). All or nothing.
int carry(DrawingContext* d, int e, const Linear& points, Point2 base, Point2 shift, const Linear& shape,
          const SymbolTurn& symbol, int plane) {
    lumdb::Entity* ent = lumdb::entity(d, e);
    const EntityHeader* h = ent ? dbEntityHeader(d, e) : nullptr;
    if (!h) return 0;
    const int type = h->type;
    const Linear& curve = plane && takes_plane(type) ? shape : points;
    Carrier k{points, base, shift, curve, symbol, plane, type, type == EntityType::ARC && !keeps_shape(curve), {}};
    angle_map_of(ent, k);

    // Work on copies of the bodies first, so that a damaged record leaves
    // the entity as it was.
    std::vector<Change> changes;
    for (auto& rp : ent->records) {
        lumdb::Record* r = rp.get();
        Change c{r, r->bytes, r->sub, r->type};
        const Carried done = carry_record(k, r->type, c);
        if (done == Carried::damaged) return 0;
        if (done == Carried::keep) changes.push_back(std::move(c));
    }
    lumdb::touch(d, e);
    for (Change& c : changes) {
        c.rec->bytes = std::move(c.bytes);
        c.rec->sub = static_cast<int16_t>(c.sub);
        c.rec->type = static_cast<int16_t>(c.type);
        c.rec->sync();
    }
    // The image of an arc under unequal scales is an elliptical arc; it
    // keeps everything else of the arc (layer, depth, pen, links).
    if (k.arc_to_ellipse) dbSetType(d, e, EntityType::ELLIPSE);
    return 1;
}

}  // namespace

int dbTranslate(DrawingContext* d, int e, Transform* t) {
    if (!t) return 0;
    const bool iso = (t->flags & kTransformIsometric) && t->plane >= 1 && t->plane <= 3;
    // Entities that carry a plane are shown projected into it by their
    // regenerator: their shape records keep the plane's own measures, only
    // their points are carried into it.
    Transform flat = *t;
    flat.flags = static_cast<uint16_t>(flat.flags & ~kTransformIsometric);
    SymbolTurn symbol;
    if (t->flags & kTransformScale) symbol.sx = t->sx, symbol.sy = t->sy;
    if (t->flags & kTransformRotate) symbol.turn = t->angle;
    symbol.mirrored = t->flags & kTransformReflect;
    const Point2 shift = (t->flags & kTransformTranslate) ? Point2{t->dx, t->dy} : Point2{0, 0};
    return carry(d, e, linear_of(t), {t->base_x, t->base_y}, shift, linear_of(&flat), symbol, iso ? t->plane : 0);
}

int dbTransformAffine(DrawingContext* d, int e, const Affine2* m) {
    if (!m) return 0;
    const Linear l{m->a, m->b, m->c, m->d};
    // A symbol's placement takes the rotation, reflection and axis scales
    // of the map: l = Rot(turn) . (reflection) . diag(sx, sy).
    SymbolTurn symbol;
    symbol.sx = std::hypot(l.a, l.c);
    symbol.turn = symbol.sx > 0 ? fold(std::atan2(l.c, l.a)) : 0.0;
    symbol.sy = symbol.sx > 0 ? std::fabs(l.det()) / symbol.sx : 0.0;
    symbol.mirrored = l.det() < 0;
    return carry(d, e, l, {0, 0}, {m->tx, m->ty}, l, symbol, 0);
}

int dbSetOrientation(DrawingContext* d, int e, const Point2* base, int plane) {
    lumdb::Entity* ent = lumdb::entity(d, e);
    const EntityHeader* h = dbEntityHeader(d, e);
    if (!ent || !h || plane < 0 || plane > 3) return 0;
    if (base && plane != 0) {
        Transform t{};
        t.flags = kTransformIsometric;
        t.plane = static_cast<uint16_t>(plane);
        t.base_x = base->x;
        t.base_y = base->y;
        return dbTranslate(d, e, &t);
    }
    lumdb::touch(d, e);
    for (auto& rp : ent->records) {
        lumdb::Record* r = rp.get();
        if ((r->type == RecordType::COORDINATE_LIST && takes_plane(h->type)) ||
            (r->type == RecordType::DIMENSION_STRUCTURE && h->type == EntityType::DIMENSION)) {
            r->sub = static_cast<int16_t>(plane);
            r->sync();
        }
    }
    return 1;
}
