// Symbol files, the symbol cache and the building of parts (symbols.h).
//
// The cache maps a symbol's resolved file name to a database of its own,
// loaded with the drawing-file reader; it lives until dbUncacheSymbol. Each
// database call that works on a cached or temporary database puts the open
// drawing back before it returns, so undo and regeneration keep working on
// the drawing the user has open.
#include "platform/lumdb/symbols.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <strings.h>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/lumdb/internal.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/angles.h"
#include "platform/lumsys/lumsys.h"

namespace {

using angles::kPi;
constexpr int kResolvedSize = 1024;
constexpr uint16_t kPartExploded = 0x8000;  // in the source word of a part

struct DatabaseDeleter {
    void operator()(DrawingContext* d) const {
        if (!d) return;
        dbReleaseDatabase(d);
        delete d;
    }
};
using Database = std::unique_ptr<DrawingContext, DatabaseDeleter>;

struct CachedSymbol {
    Database db;
    SymbolHeader header{};
    std::vector<int> definition;  // the definition entities in database order
};

std::map<std::string, CachedSymbol>& cache() {
    static std::map<std::string, CachedSymbol> c;
    return c;
}
SymbolHeader g_last{};
bool g_have_last = false;

// Puts the open drawing back when a call has worked on another database.
struct KeepOpen {
    DrawingContext* previous = lumdb::openDrawing();
    ~KeepOpen() { lumdb::makeOpen(previous); }
};

Database new_database() {
    Database d(new DrawingContext{});
    if (!dbInitDB(d.get())) return nullptr;
    return d;
}

bool regular_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string resolved(const char* name) {
    char out[kResolvedSize];
    if (!dbResolveSymName(name, out, sizeof out, 1)) return {};
    return out;
}

// Every record of e, in order.
template <typename F>
void each_record(DrawingContext* d, int e, F f) {
    for (int n = 1;; ++n) {
        Srec* r = dbGetSrec(d, e, 0, 0, n);
        if (!r) break;
        f(*r);
    }
}

std::string text_of(DrawingContext* d, int e) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::TEXT_STRING, 0, 1, &length);
    if (!data || length <= 0) return {};
    return std::string(reinterpret_cast<const char*>(data), TextString::length(data, length));
}

// A copy of an attribute value record of `from` whose definition is the one
// of the same name in `to` (made when missing); false when it cannot be.
bool remap_attribute(DrawingContext* from, DrawingContext* to, const Srec& r, std::vector<unsigned char>* body,
                     int* definition) {
    if (!r.data || r.length < 2) return false;
    int16_t old_def;
    std::memcpy(&old_def, r.data, 2);
    const std::string name = text_of(from, old_def);
    if (name.empty()) return false;
    const int type = dbAttrType(from, name.c_str());
    const int def = dbNewAttrEntity(to, name.c_str(), type > 0 ? type : 0);
    if (!def) return false;
    body->assign(r.data, r.data + r.length);
    const int16_t id = static_cast<int16_t>(def);
    std::memcpy(body->data(), &id, 2);
    *definition = def;
    return true;
}

bool is_list(int type) {
    return type == RecordType::CHILD_LIST || type == RecordType::EQUAL_LIST || type == RecordType::PARENT_LIST;
}

// Takes a loaded symbol database into *out; the header is checked.
int take_symbol(Database db, CachedSymbol* out) {
    CachedSymbol c;
    for (int e = dbNextEntity(db.get(), 0); e; e = dbNextEntity(db.get(), e))
        if (e >= kFirstOrdinaryEntity) c.definition.push_back(e);
    if (c.definition.empty()) return DB_SYMBOL_EMPTY;
    int length = 0;
    const unsigned char* h = dbGetSrecData(db.get(), 1, RecordType::SYMBOL_HEADER, 0, 1, &length);
    if (h && length >= static_cast<int>(sizeof(SymbolHeader))) {
        std::memcpy(&c.header, h, sizeof c.header);
        if (c.header.reference_count < 1 || c.header.reference_count > 3 || c.header.placement_points > 2)
            return DB_LOAD_BAD_DATA;
        for (const Point2& p : c.header.reference)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return DB_LOAD_BAD_DATA;
    } else {
        // A plain drawing: placed by its origin, in its sheet's units.
        c.header.reference_count = 1;
        const ViewportData* vp = dbViewport(db.get(), 0);
        c.header.units = vp ? vp->units : 0;
    }
    c.header.entries = static_cast<int32_t>(c.definition.size());
    c.db = std::move(db);
    *out = std::move(c);
    return DB_LOAD_OK;
}

int load_symbol(const std::string& path, CachedSymbol* out) {
    if (!regular_file(path)) return DB_SYMBOL_NOT_FOUND;
    KeepOpen keep;
    Database db(new DrawingContext{});
    const int rc = dbLoadPart(db.get(), path.c_str(), nullptr, nullptr);
    if (rc != DB_LOAD_OK) return rc;
    return take_symbol(std::move(db), out);
}

// dbGetSymbolHeader gives the header of the symbol cached or looked up last.
void remember_header(const SymbolHeader& h) {
    g_last = h;
    g_have_last = true;
}

CachedSymbol* cached(const char* name, int* rc) {
    const std::string path = resolved(name);
    if (path.empty()) {
        *rc = DB_SYMBOL_NOT_FOUND;
        return nullptr;
    }
    auto it = cache().find(path);
    if (it == cache().end()) {
        CachedSymbol c;
        *rc = load_symbol(path, &c);
        if (*rc != DB_LOAD_OK) return nullptr;
        it = cache().emplace(path, std::move(c)).first;
    }
    *rc = DB_LOAD_OK;
    remember_header(it->second.header);
    return &it->second;
}

// How a build carries the definition: p -> P0 + L (p - R0), and for the
// parts that stretch between two placement points a stretch along the
// reference direction first.
struct Placement {
    Transform rigid{};
    bool two_points = false;
    Point2 r0{}, axis{1, 0};
    double stretch = 1.0, reference_length = 0.0;
};

Placement placement(const CachedSymbol& c, const SymbolParameters& p, const Point2* points, int count,
                    int viewport_units) {
    Placement pl;
    double sx = p.x_scale, sy = p.y_scale;
    if (!(p.flags & kSymbolUnitsOff) && c.header.units != viewport_units) {
        const double from = dbUnits(c.header.units), to = dbUnits(viewport_units);
        if (from > 0 && to > 0) {
            sx *= from / to;
            sy *= from / to;
        }
    }
    const bool flip_x = sx < 0, flip_y = sy < 0;
    const bool mirror = ((p.flags & kSymbolMirrored) != 0) != (flip_x != flip_y);
    Transform& t = pl.rigid;
    pl.r0 = c.header.reference[0];
    t.flags = kTransformTranslate | kTransformScale | kTransformRotate | (mirror ? kTransformReflect : 0);
    t.base_x = pl.r0.x;
    t.base_y = pl.r0.y;
    t.dx = points[0].x - pl.r0.x;
    t.dy = points[0].y - pl.r0.y;
    t.sx = std::fabs(sx);
    t.sy = std::fabs(sy);
    t.angle = p.angle + (flip_x ? kPi : 0.0);
    makemat(&t);
    if (count >= 2 && (p.flags & kSymbolAllPoints) && c.header.reference_count >= 2) {
        const Point2 r1 = c.header.reference[1];
        pl.reference_length = std::hypot(r1.x - pl.r0.x, r1.y - pl.r0.y);
        const double span = std::hypot(points[1].x - points[0].x, points[1].y - points[0].y);
        if (pl.reference_length > 0 && t.sx > 0 && span > 0) {
            pl.two_points = true;
            pl.axis = {(r1.x - pl.r0.x) / pl.reference_length, (r1.y - pl.r0.y) / pl.reference_length};
            pl.stretch = span / (pl.reference_length * t.sx);
        }
    }
    return pl;
}

Transform turn_about(Point2 base, double angle) {
    Transform t{};
    t.flags = kTransformRotate;
    t.base_x = base.x;
    t.base_y = base.y;
    t.angle = angle;
    t.sx = t.sy = 1;
    makemat(&t);
    return t;
}

// Stretches (role kRoleStretches) or shifts (kRoleFollowsSecondPoint) a
// part along the reference direction so that the second reference point
// lands on the second placement point.
bool adjust_for_second_point(DrawingContext* d, int e, const Placement& pl, int role) {
    if (!pl.two_points || pl.stretch == 1.0) return true;
    const double along = std::atan2(pl.axis.y, pl.axis.x);
    if (role & kRoleStretches) {
        Transform a = turn_about(pl.r0, -along);
        Transform s{};
        s.flags = kTransformScale;
        s.base_x = pl.r0.x;
        s.base_y = pl.r0.y;
        s.sx = pl.stretch;
        s.sy = 1;
        makemat(&s);
        Transform b = turn_about(pl.r0, along);
        return dbTranslate(d, e, &a) && dbTranslate(d, e, &s) && dbTranslate(d, e, &b);
    }
    if (role & kRoleFollowsSecondPoint) {
        Transform m{};
        m.flags = kTransformTranslate;
        const double shift = (pl.stretch - 1.0) * pl.reference_length;
        m.dx = pl.axis.x * shift;
        m.dy = pl.axis.y * shift;
        m.sx = m.sy = 1;
        return dbTranslate(d, e, &m) != 0;
    }
    return true;
}

// Texts whose instance turns off their rotation, scaling or mirroring keep
// those at the definition's and only have their point carried.
bool place_text(DrawingContext* d, int e, const Placement& pl, uint16_t flags) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
    Point2 b{};
    if (!data || !CoordinateList::point(data, length, 0, &b))
        return dbTranslate(d, e, const_cast<Transform*>(&pl.rigid));
    const Point2 to = dbTransformXY(&pl.rigid, b);
    Transform t = pl.rigid;
    t.base_x = b.x;
    t.base_y = b.y;
    t.dx = to.x - b.x;
    t.dy = to.y - b.y;
    if (flags & kSymbolTextRotateOff) t.flags &= static_cast<uint16_t>(~kTransformRotate);
    if (flags & kSymbolTextScaleOff) t.flags &= static_cast<uint16_t>(~kTransformScale);
    if (flags & kSymbolTextMirrorOff) t.flags &= static_cast<uint16_t>(~kTransformReflect);
    makemat(&t);
    return dbTranslate(d, e, &t) != 0;
}

AttributeNode* symbol_attributes(DrawingContext* from) {
    AttributeNode* head = nullptr;
    AttributeNode** tail = &head;
    each_record(from, 1, [&](const Srec& r) {
        if (r.type != RecordType::ATTRIBUTE_VALUE || !r.data || r.length < 2) return;
        int16_t def;
        std::memcpy(&def, r.data, 2);
        const std::string name = text_of(from, def);
        if (name.empty() || name.size() > 16) return;
        auto* node = static_cast<AttributeNode*>(gfxAllocSys(sizeof(AttributeNode), 1));
        auto* value = static_cast<unsigned char*>(gfxAllocSys(static_cast<size_t>(r.length), 1));
        if (!node || !value) return;
        std::memset(node, 0, sizeof *node);
        std::memcpy(node->name, name.c_str(), name.size() + 1);
        node->type = static_cast<uint8_t>(r.sub);
        node->size = r.length;
        std::memcpy(value, r.data, static_cast<size_t>(r.length));
        node->value = value;
        *tail = node;
        tail = &node->next;
    });
    return head;
}

}  // namespace

int dbResolveSymName(const char* name, char* out, int size, int flag) {
    if (!name || !out || size < 5) return 0;
    std::string text = name;
    // The symbol folder variable lists folders; a name refers to the first.
    static const std::string kFolderVariable = "$KD_SYMDIR";
    for (size_t at = text.find(kFolderVariable); at != std::string::npos; at = text.find(kFolderVariable, at)) {
        const char* list = std::getenv("KD_SYMDIR");
        std::string first = list ? list : "";
        first = first.substr(0, first.find(';'));
        text.replace(at, kFolderVariable.size(), first);
        at += first.size();
    }
    if (text.size() + 1 > static_cast<size_t>(size)) return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    if (gfxSubEnvs(out, size, flag) != 0) return 0;
    for (char* p = out; *p; ++p)
        if (*p == '\\') *p = '/';
    const size_t len = std::strlen(out);
    const bool has_ending = len > 4 && strcasecmp(out + len - 4, ".sym") == 0;
    if (!has_ending) {
        if (len + 5 > static_cast<size_t>(size)) return 0;
        std::memcpy(out + len, ".sym", 5);
    }
    return 1;
}

int dbSymbolExists(const char* name) {
    if (!name || !*name) return 0;
    const std::string path = resolved(name);
    return !path.empty() && regular_file(path);
}

int dbCacheSymbol(const char* name) {
    if (!name || !*name) return DB_SYMBOL_NOT_FOUND;
    int rc = 0;
    cached(name, &rc);
    return rc;
}

int dbCacheSymbolFromMemory(const char* name, const unsigned char* bytes, size_t size) {
    const std::string path = name ? resolved(name) : std::string();
    if (path.empty()) return DB_SYMBOL_NOT_FOUND;
    KeepOpen keep;
    Database db(new DrawingContext{});
    const int rc = dbLoadPartFromMemory(db.get(), bytes, size, nullptr);
    if (rc != DB_LOAD_OK) return rc;
    CachedSymbol c;
    const int taken = take_symbol(std::move(db), &c);
    if (taken != DB_LOAD_OK) return taken;
    remember_header(c.header);
    cache()[path] = std::move(c);
    return DB_LOAD_OK;
}

void dbUncacheSymbol() {
    KeepOpen keep;
    cache().clear();
    g_have_last = false;
}

int dbGetSymbolHeader(SymbolHeader* out) {
    if (!out || !g_have_last) return 0;
    *out = g_last;
    return 1;
}

int dbSymbolDefinition(const char* name, DrawingContext** database, const int** entities, int* count) {
    int rc = 0;
    CachedSymbol* c = name ? cached(name, &rc) : nullptr;
    if (!c || !database || !entities || !count) return 0;
    *database = c->db.get();
    *entities = c->definition.data();
    *count = static_cast<int>(c->definition.size());
    return 1;
}

int dbSymbolTransform(const char* name, const SymbolParameters* params, const Point2* points, int count,
                      int viewport_units, Transform* out) {
    int rc = 0;
    CachedSymbol* c = name ? cached(name, &rc) : nullptr;
    if (!c || !params || !points || count < 1 || !out) return 0;
    *out = placement(*c, *params, points, count, viewport_units).rigid;
    return 1;
}

int dbPartNext(DrawingContext* d, int part) {
    lumdb::Entity* en = lumdb::entity(d, part);
    return en ? en->base.words[0] : 0;
}

int dbPartSource(DrawingContext* d, int part) {
    lumdb::Entity* en = lumdb::entity(d, part);
    return en ? static_cast<uint16_t>(en->base.words[1]) & ~kPartExploded : 0;
}

int dbPartExploded(DrawingContext* d, int part) {
    lumdb::Entity* en = lumdb::entity(d, part);
    return en && (static_cast<uint16_t>(en->base.words[1]) & kPartExploded) ? 1 : 0;
}

int dbSetPartRole(DrawingContext* d, int e, uint16_t role) {
    lumdb::Entity* en = lumdb::entity(d, e);
    if (!en) return 0;
    en->base.words[1] = static_cast<int16_t>(role);
    return 1;
}

int dbPartRole(DrawingContext* d, int e) {
    lumdb::Entity* en = lumdb::entity(d, e);
    return en ? static_cast<uint16_t>(en->base.words[1]) : 0;
}

int dbSymRefSrecs(DrawingContext* d, int instance) { return dbEntityType(d, instance) == EntityType::SYMBOL; }

int dbBuildSymbol(DrawingContext* d, const char* name, int mode, const SymbolParameters* params, const Point2* points,
                  int count, int, int viewport, int layer, int depth, int, AttributeNode** attributes) {
    if (attributes) *attributes = nullptr;
    if (!d || !name || !params || !points || count < 1) return 0;
    int rc = 0;
    CachedSymbol* c = cached(name, &rc);
    if (!c) return 0;
    DrawingContext* from = c->db.get();
    const ViewportData* vp = dbViewport(d, viewport);
    const Placement pl = placement(*c, *params, points, count, vp ? vp->units : 0);
    const uint16_t exploded = mode == kBuildPlace ? 0 : kPartExploded;

    std::vector<int> made;
    auto fail = [&]() {
        for (int e : made) dbDeleteEntity(d, e);
        return 0;
    };
    for (int src : c->definition) {
        const int e = dbNewEntity(d);
        if (!e) return fail();
        made.push_back(e);
        const int type = dbEntityType(from, src);
        dbSetType(d, e, type);
        dbSetViewport(d, e, viewport);
        dbSetLayer(d, e, (params->flags & kSymbolFollowLayer) ? layer : dbEntityLayer(from, src));
        dbSetDepth(d, e, (params->flags & kSymbolFollowDepth) ? depth : dbEntityDepth(from, src));
        bool ok = true;
        each_record(from, src, [&](const Srec& r) {
            if (!ok) return;
            if (r.type == RecordType::ATTRIBUTE_VALUE) {
                std::vector<unsigned char> body;
                int def = 0;
                if (remap_attribute(from, d, r, &body, &def))
                    ok = dbAddSrec(d, e, r.type, r.sub, static_cast<int>(body.size()), body.data()) != 0;
                return;
            }
            ok = dbAddSrec(d, e, r.type, r.sub, r.data ? r.length : 0, r.data) != 0;
        });
        if (!ok || !adjust_for_second_point(d, e, pl, dbPartRole(from, src))) return fail();
        const bool text = type == EntityType::TEXT || type == EntityType::TNODE;
        const uint16_t text_flags = params->flags & (kSymbolTextRotateOff | kSymbolTextScaleOff | kSymbolTextMirrorOff);
        if (!(text && text_flags ? place_text(d, e, pl, text_flags)
                                 : dbTranslate(d, e, const_cast<Transform*>(&pl.rigid)) != 0))
            return fail();
        lumdb::Entity* en = lumdb::entity(d, e);
        en->base.words[0] = 0;
        en->base.words[1] = static_cast<int16_t>(static_cast<uint16_t>(src) | exploded);
        if (made.size() > 1) lumdb::entity(d, made[made.size() - 2])->base.words[0] = static_cast<int16_t>(e);
    }
    if (attributes) {
        KeepOpen keep;
        *attributes = symbol_attributes(from);
    }
    return made.front();
}

namespace {

// One filing of a symbol: the drawing it is taken from, the database it is
// built in, and which drawing entity became which symbol entity.
struct SymbolFiling {
    DrawingContext* from;
    DrawingContext* to;
    std::unordered_map<int, int> number;  // drawing entity -> symbol entity
    std::vector<int> order;               // the drawing entities, in the order given
};

// A symbol entity for each ordinary drawing entity of ids, once each; false
// when one cannot be made.
bool number_entities(SymbolFiling& f, const int16_t* ids, int count) {
    for (int i = 0; i < count; ++i) {
        const int e = ids[i];
        if (e < kFirstOrdinaryEntity || dbEntityType(f.from, e) < 0 || f.number.count(e)) continue;
        const int ne = dbNewEntity(f.to);
        if (!ne) return false;
        f.number[e] = ne;
        f.order.push_back(e);
    }
    return true;
}

SymbolHeader symbol_header(size_t entries, const Point2* reference, double real, const ViewportData* viewport,
                           int reference_count, int flag) {
    SymbolHeader h{};
    h.entries = static_cast<int32_t>(entries);
    h.reference_count = static_cast<uint16_t>(reference_count < 1 ? 1 : reference_count > 3 ? 3 : reference_count);
    h.placement_points = static_cast<uint16_t>(h.reference_count - 1);
    h.real = real;
    h.flag = static_cast<uint16_t>(flag);
    h.units = viewport ? viewport->units : 0;
    for (int i = 0; i < h.reference_count && reference; ++i) h.reference[i] = reference[i];
    return h;
}

// A list record keeps only its links between entities of the symbol, and
// none at all when no link is left.
bool copy_links(SymbolFiling& f, int ne, const Srec& r) {
    std::vector<int16_t> kept;
    for (int i = 0; r.data && i + 1 < r.length; i += 2) {
        int16_t id;
        std::memcpy(&id, r.data + i, 2);
        auto it = f.number.find(id);
        if (it != f.number.end()) kept.push_back(static_cast<int16_t>(it->second));
    }
    if (kept.empty()) return true;
    return dbAddSrec(f.to, ne, r.type, r.sub, static_cast<int>(kept.size() * 2), kept.data()) != 0;
}

// One record of a drawing entity onto symbol entity ne: an attribute value
// under the symbol's own attribute, a list with its links renumbered, any
// other as it is.
bool copy_record(SymbolFiling& f, int ne, const Srec& r) {
    if (r.type == RecordType::ATTRIBUTE_VALUE) {
        std::vector<unsigned char> body;
        int def = 0;
        if (!remap_attribute(f.from, f.to, r, &body, &def)) return true;
        const bool ok = dbAddSrec(f.to, ne, r.type, r.sub, static_cast<int>(body.size()), body.data()) != 0;
        dbAddAttrMember(f.to, def, ne);
        return ok;
    }
    if (is_list(r.type)) return copy_links(f, ne, r);
    return dbAddSrec(f.to, ne, r.type, r.sub, r.data ? r.length : 0, r.data) != 0;
}

// Drawing entity e as its symbol entity: type, layer, depth, role and
// records. A snapping point or terminal marks the header.
bool copy_entity(SymbolFiling& f, int e, int snap, SymbolHeader& h) {
    const int ne = f.number[e];
    const int type = dbEntityType(f.from, e);
    dbSetType(f.to, ne, type);
    dbSetLayer(f.to, ne, dbEntityLayer(f.from, e));
    dbSetDepth(f.to, ne, dbEntityDepth(f.from, e));
    dbSetPartRole(f.to, ne, static_cast<uint16_t>(dbPartRole(f.from, e)));
    if (snap && (type == EntityType::CPOINT || type == EntityType::TERMINAL) && dbHasAttr(f.from, e, "Snap"))
        h.has_snaps = 1;
    bool ok = true;
    each_record(f.from, e, [&](const Srec& r) {
        if (ok) ok = copy_record(f, ne, r);
    });
    return ok;
}

// The attributes given with the symbol, each on its first entity under an
// attribute of the symbol's own.
void file_attributes(DrawingContext* to, const AttributeNode* attributes) {
    for (const AttributeNode* a = attributes; a; a = a->next) {
        if (!a->name[0]) continue;
        const int def = dbNewAttrEntity(to, a->name, a->type);
        if (!def) continue;
        std::vector<unsigned char> body(a->value ? a->value : nullptr, a->value ? a->value + a->size : nullptr);
        if (body.size() < 2) body.resize(2);
        const int16_t id = static_cast<int16_t>(def);
        std::memcpy(body.data(), &id, 2);
        if (dbAddSrec(to, 1, RecordType::ATTRIBUTE_VALUE, a->type, static_cast<int>(body.size()), body.data()))
            dbAddAttrMember(to, def, 1);
    }
}

// A filing that failed before any file was touched: 2, with errno saying
// why (EINVAL nothing to file, ENOMEM no room for it).
int not_filed(int error) {
    errno = error;
    return 2;
}

// The symbol database written to path: 0 written, 1 the file cannot be
// written (errno says why; 0 when what stands at the name is the reason),
// 2 any other failure.
int save_symbol(DrawingContext* to, const char* path) {
    const int rc = dbSavePart(to, path, nullptr);
    const int why = errno;
    // A symbol filed anew is read again at its next use.
    cache().erase(resolved(path));
    errno = why;  // why the file could not be written
    if (rc == DB_SAVE_OK) return 0;
    if (rc == DB_SAVE_BAD_ARGUMENT) return not_filed(EINVAL);
    // What stands at the name (a FIFO, a folder, a read-only file) is
    // itself the reason: no error number goes with it.
    if (rc == DB_SAVE_REFUSED) errno = 0;
    return 1;
}

}  // namespace

int dbFileSymbol(DrawingContext* d, const char* path, const int16_t* ids, int count, const Point2* reference,
                 double real, const ViewportData* viewport, const AttributeNode* attributes, int reference_count,
                 int flag) {
    if (!d || !path || !*path || !ids || count < 1) return not_filed(EINVAL);
    KeepOpen keep;
    Database out = new_database();
    if (!out) return not_filed(ENOMEM);
    SymbolFiling f{d, out.get(), {}, {}};
    if (!number_entities(f, ids, count)) return not_filed(ENOMEM);
    if (f.order.empty()) return not_filed(EINVAL);
    SymbolHeader h = symbol_header(f.order.size(), reference, real, viewport, reference_count, flag);
    const int snap = dbFindAttrIndex(d, "Snap");
    for (int e : f.order)
        if (!copy_entity(f, e, snap, h)) return not_filed(ENOMEM);
    file_attributes(f.to, attributes);
    if (!dbAddSrec(f.to, 1, RecordType::SYMBOL_HEADER, 0, sizeof h, &h)) return not_filed(ENOMEM);
    return save_symbol(f.to, path);
}

std::string dbDrawingSymbolFolder(DrawingContext* d) {
    int length = 0;
    const unsigned char* data = d ? dbGetSrecData(d, kDrawingEntity, RecordType::DRAWING_PARAMETERS,
                                                  kDrawingParamsSymbolFolder, 1, &length)
                                  : nullptr;
    if (!data || length <= 0) return {};
    return std::string(reinterpret_cast<const char*>(data), TextString::length(data, length));
}
