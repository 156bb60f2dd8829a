// Entities, records, bits, viewports, regeneration and the small helpers.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/lumdb/internal.h"
#include "platform/lumsys/angles.h"
#include "platform/lumsys/lumsys.h"

namespace lumdb {

namespace {
// The drawing that dbLastEntity works on, as it takes no context. dbInitDB sets it and
// dbReleaseDatabase clears it.
DrawingContext* g_open = nullptr;
// Handed to each regenerator by dbRegen.
int g_regen_mode = 0;
int g_font_data = 0;
// Indexed by entity type; the 64 slots match the range 0 to 63 that dbSetType accepts.
DbRegenerator g_regenerators[64] = {};
// The two hooks let the display drop its elements when entities go. Either may be null.
DbElementRelease g_release = nullptr;
DbAllElementsRelease g_release_all = nullptr;
}  // namespace

LumdbState* state(DrawingContext* d) { return d ? d->db : nullptr; }

// The lookup the other functions rely on to validate an entity number. It gives null for a missing
// database, a number out of range or beyond the slots made so far, and an empty slot. Slot 0 is
// never handed out, which lets 0 mean "none".
Entity* entity(LumdbState* s, int e) {
    if (!s || e < 1 || e > kLastEntity || static_cast<size_t>(e) >= s->entities.size()) return nullptr;
    return s->entities[static_cast<size_t>(e)].get();
}
Entity* entity(DrawingContext* d, int e) { return entity(state(d), e); }

void makeOpen(DrawingContext* d) { g_open = d; }
DrawingContext* openDrawing() { return g_open; }

// Replaces whatever the slot held and records nothing for undo; callers that need it call
// noteCreated themselves. The returned pointer survives later growth of the table, because the
// slots own their entities by pointer, but a reference to a slot would not.
Entity* createEntity(LumdbState* s, int e) {
    if (static_cast<size_t>(e) >= s->entities.size()) s->entities.resize(static_cast<size_t>(e) + 1);
    auto& slot = s->entities[static_cast<size_t>(e)];
    slot = std::make_unique<Entity>();
    if (e > s->highest) s->highest = e;
    return slot.get();
}

// The last step of a deletion: it records no undo and leaves links alone, so dbDeleteEntities does
// both beforehand.
void destroyEntity(DrawingContext* d, LumdbState* s, int e) {
    if (!entity(s, e)) return;
    auto& slot = s->entities[static_cast<size_t>(e)];
    if (!slot) return;
    // The element is read from the header, so it must be released before the slot is emptied.
    if (GfxElement el = entityElement(&slot->header); el && g_release) g_release(d, el);
    slot.reset();
    // The cached viewport must not outlive its entity. Afterwards highest drops to the last number
    // still in use: with 5 and 9 in use, removing 9 makes it 5.
    if (e >= kFirstViewportEntity && e < kFirstViewportEntity + kViewportCount)
        s->viewport_known[e - kFirstViewportEntity] = false;
    while (s->highest > 0 && !s->entities[static_cast<size_t>(s->highest)]) --s->highest;
}

// Empties the database but keeps the state object, so the drawing can be filled again.
void releaseAll(DrawingContext* d, LumdbState* s) {
    if (!s) return;
    if (g_release_all) g_release_all(d);
    for (auto& slot : s->entities) {
        // Elements are released one at a time only when no hook has already dropped them all.
        if (GfxElement el = slot ? entityElement(&slot->header) : 0; el && g_release && !g_release_all)
            g_release(d, el);
        slot.reset();
    }
    s->highest = 0;
    s->cursor = kFirstOrdinaryEntity;
    for (bool& k : s->viewport_known) k = false;
}

static bool isViewportEntity(int e) { return e >= kFirstViewportEntity && e < kFirstViewportEntity + kViewportCount; }

static Record* firstRecord(Entity* en, int type) {
    for (auto& r : en->records)
        if (r->type == type) return r.get();
    return nullptr;
}

// Reads record 1 into the cached viewport and takes a second copy as the reference for
// flushViewport. Writes made through dbViewport but not yet flushed are lost here, so flush first
// where they matter.
void refreshViewport(LumdbState* s, int e) {
    if (!isViewportEntity(e)) return;
    int v = e - kFirstViewportEntity;
    Entity* en = entity(s, e);
    Record* r = en ? firstRecord(en, RecordType::VIEWPORT_DATA) : nullptr;
    // Without a readable record the viewport counts as unknown, and dbViewport then returns null.
    s->viewport_known[v] = r && recordRead(r->bytes.data(), r->bytes.size(), &s->viewports[v]);
    if (s->viewport_known[v]) {
        // The stored name may fill its field completely, so the terminator is forced.
        s->viewports[v].name[sizeof(s->viewports[v].name) - 1] = '\0';
        s->viewports_synced[v] = s->viewports[v];
    }
}

// Brings the handed-out record and record 1 together: fields written in
// place through dbViewport go into the record; otherwise the record (which
// may have been edited in place) is read again.
void flushViewport(LumdbState* s, int e) {
    if (!isViewportEntity(e)) return;
    int v = e - kFirstViewportEntity;
    if (!s->viewport_known[v]) return;
    // Equal copies mean nobody wrote through the pointer from dbViewport, so the record is taken
    // as the newer side. If both were changed, the writes through the pointer win.
    if (std::memcmp(&s->viewports[v], &s->viewports_synced[v], sizeof(ViewportData)) == 0) {
        refreshViewport(s, e);
        return;
    }
    Entity* en = entity(s, e);
    Record* r = en ? firstRecord(en, RecordType::VIEWPORT_DATA) : nullptr;
    if (r && r->bytes.size() >= sizeof(ViewportData)) recordWrite(s->viewports[v], r->bytes.data());
    // Makes the copies equal again, so the next call reads the record instead of writing it.
    s->viewports_synced[v] = s->viewports[v];
}

void flushViewports(LumdbState* s) {
    for (int v = 0; v < kViewportCount; ++v) flushViewport(s, v + kFirstViewportEntity);
}

// Zero is a wildcard for type and for sub; a search therefore cannot ask for sub 0 alone.
static bool matches(const Record& r, int type, int sub) {
    return (type == 0 || r.type == type) && (sub == 0 || r.sub == sub);
}

// The n-th match counts from 1. With subs 1, 2, 1 a search for sub 1 and n = 2 returns index 2; n
// below 1 finds nothing.
int findRecord(const Entity* en, int type, int sub, int n) {
    if (n < 1) return -1;
    int seen = 0;
    for (size_t i = 0; i < en->records.size(); ++i)
        if (matches(*en->records[i], type, sub) && ++seen == n) return static_cast<int>(i);
    return -1;
}

// An attribute definition whose value type is not yet known takes it from
// the first value record that names it.
static void learnAttrType(DrawingContext* d, int type, int sub, const void* data, int length) {
    // A value record begins with the 16-bit entity number of its definition, and its sub is the
    // value type, 1 to 4. Once a definition has a type, later values do not change it.
    if (type != RecordType::ATTRIBUTE_VALUE || length < 2 || !data || sub < 1 || sub > 4) return;
    int16_t def;
    std::memcpy(&def, data, 2);
    Entity* de = entity(d, def);
    if (!de || de->header.type != EntityType::ATTRIBUTE || de->attr_type != 0) return;
    touch(d, def);
    de->attr_type = static_cast<int16_t>(sub);
}

}  // namespace lumdb

using namespace lumdb;

// ---------------------------------------------------------------------------

int dbInitDB(DrawingContext* d) {
    // May be called again on a drawing that has a database: the content stays, the drawing becomes
    // the open one, and a missing drawing entity is made.
    if (!d) return 0;
    if (!d->db) d->db = new LumdbState();
    makeOpen(d);
    if (!entity(d, kDrawingEntity)) {
        Entity* en = createEntity(d->db, kDrawingEntity);
        en->header.type = EntityType::DRAWING;
    }
    return 1;
}

// Clears entities and undo but keeps the database allocated. The drawing entity goes too, so
// dbInitDB has to run before it is there again.
void dbDeleteDatabase(DrawingContext* d) {
    LumdbState* s = state(d);
    if (!s) return;
    releaseAll(d, s);
    clearUndo(s);
}

void dbReleaseDatabase(DrawingContext* d) {
    if (!d || !d->db) return;
    dbDeleteDatabase(d);
    delete d->db;
    d->db = nullptr;
    // The open drawing must not keep pointing at a context whose database is gone.
    if (openDrawing() == d) makeOpen(nullptr);
}

void dbSetRegenMode(int mode) { g_regen_mode = mode; }
int dbRegenMode() { return g_regen_mode; }
void dbSetFontData(int flag) { g_font_data = flag; }
int dbFontData() { return g_font_data; }

const char* get_kddata() { return get_gfxdata(); }

// ---------------------------------------------------------------------------
// Entities

int dbNewEntity(DrawingContext* d) {
    LumdbState* s = state(d);
    if (!s) return 0;
    // The search starts at the cursor and wraps round once, so a number just freed is normally not
    // reused straight away. Trying every number of the range without success means the drawing is
    // full, and 0 is returned.
    const int span = kLastEntity - kFirstOrdinaryEntity + 1;
    int e = s->cursor;
    for (int tries = 0; tries < span; ++tries) {
        // Past the last number the search goes on at the first ordinary one; the numbers below it
        // are reserved.
        if (e > kLastEntity || e < kFirstOrdinaryEntity) e = kFirstOrdinaryEntity;
        if (!entity(s, e)) {
            createEntity(s, e);
            s->cursor = e + 1;
            noteCreated(d, e);
            return e;
        }
        ++e;
    }
    return 0;
}

// Fetches an entity for a change and calls touch before the caller writes, while the old content
// is still there. The setters check their value first, so a refused one does not reach touch.
static Entity* changing(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    if (en) touch(d, e);
    return en;
}

// The upper limit keeps the type a valid index into the regenerator table.
int dbSetType(DrawingContext* d, int e, int type) {
    if (type < 0 || type > 63) return 0;
    Entity* en = changing(d, e);
    if (!en) return 0;
    en->header.type = static_cast<int16_t>(type);
    return 1;
}

int dbSetLayer(DrawingContext* d, int e, int layer) {
    if (layer < 0 || layer > 255) return 0;
    Entity* en = changing(d, e);
    if (!en) return 0;
    en->header.layer = static_cast<int16_t>(layer);
    return 1;
}

int dbSetViewport(DrawingContext* d, int e, int viewport) {
    if (viewport < 0 || viewport >= kViewportCount) return 0;
    Entity* en = changing(d, e);
    if (!en) return 0;
    en->header.viewport = static_cast<int16_t>(viewport);
    return 1;
}

int dbSetDepth(DrawingContext* d, int e, int depth) {
    if (depth < -128 || depth > 127) return 0;
    Entity* en = changing(d, e);
    if (!en) return 0;
    en->header.depth = static_cast<int16_t>(depth);
    return 1;
}

// Overwrites the content of an entity that already exists. Its number, selection, marks and
// display element stay its own; records, type, layer, viewport, depth and attribute type come from
// the source.
int dbCopyEntity(DrawingContext* d, int from, int to) {
    LumdbState* s = state(d);
    Entity* src = entity(s, from);
    if (!src || from == to || !entity(s, to)) return 0;
    // Writes pending in the cached viewport have to reach the record before it is copied.
    flushViewport(s, from);
    Entity* dst = changing(d, to);
    std::vector<RecordPtr> copy;
    copy.reserve(src->records.size());
    for (const auto& r : src->records) {
        auto c = std::make_unique<Record>();
        c->type = r->type;
        c->sub = r->sub;
        c->bytes = r->bytes;
        // sync brings the srec handed out by dbGetSrec in line with the new bytes, so it follows
        // each change of bytes.
        c->sync();
        copy.push_back(std::move(c));
    }
    dst->records = std::move(copy);
    // The members were derived from the old records and have to be worked out again.
    dst->members.reset();
    dst->header.type = src->header.type;
    dst->header.layer = src->header.layer;
    dst->header.viewport = src->header.viewport;
    dst->header.depth = src->header.depth;
    dst->attr_type = src->attr_type;
    // The target may be a viewport entity itself, whose cache still shows the old record.
    refreshViewport(s, to);
    return 1;
}

// Exchanges the contents while both numbers stay in place, so links by number now lead to the
// other content. Viewports are flushed before and read again after, as their caches belong to the
// number.
int dbSwapEntities(DrawingContext* d, int a, int b) {
    LumdbState* s = state(d);
    if (a == b || !entity(s, a) || !entity(s, b)) return 0;
    flushViewport(s, a);
    flushViewport(s, b);
    Entity* x = changing(d, a);
    Entity* y = changing(d, b);
    std::swap(x->records, y->records);
    x->members.reset();
    y->members.reset();
    std::swap(x->header.type, y->header.type);
    std::swap(x->header.layer, y->header.layer);
    std::swap(x->header.viewport, y->header.viewport);
    std::swap(x->header.depth, y->header.depth);
    std::swap(x->attr_type, y->attr_type);
    refreshViewport(s, a);
    refreshViewport(s, b);
    return 1;
}

// Walks the whole ordinary range on each call, so it is costly inside a loop.
int dbFreeEntityCount(DrawingContext* d) {
    LumdbState* s = state(d);
    if (!s) return 0;
    int used = 0;
    for (int e = kFirstOrdinaryEntity; e <= kLastEntity; ++e) used += entity(s, e) != nullptr;
    return kLastEntity - kFirstOrdinaryEntity + 1 - used;
}

namespace lumdb {
void removeLinksAndMemberships(DrawingContext* d, const int16_t* ids, int count);
}

// The drawing entity cannot be deleted; the result is 1 on success and 0 when refused.
int dbDeleteEntity(DrawingContext* d, int e) {
    if (!entity(d, e) || e == kDrawingEntity) return 0;
    const int16_t id = static_cast<int16_t>(e);
    return dbDeleteEntities(d, &id, 1);
}

// Works in passes: pick the numbers that exist, touch them all, take them out of links and
// memberships, then destroy them. Touching comes first so that the entities are seen with their
// links still complete.
int dbDeleteEntities(DrawingContext* d, const int16_t* ids, int count) {
    LumdbState* s = state(d);
    if (!s || !ids || count <= 0) return 0;
    std::vector<int16_t> doomed;
    for (int i = 0; i < count; ++i)
        if (ids[i] != kDrawingEntity && entity(s, ids[i])) doomed.push_back(ids[i]);
    for (int16_t e : doomed) touch(d, e);
    removeLinksAndMemberships(d, doomed.data(), static_cast<int>(doomed.size()));
    int deleted = 0;
    // A number listed twice is gone by its second turn, so {40, 40} deletes and counts one entity.
    for (int16_t e : doomed)
        if (entity(s, e)) {
            destroyEntity(d, s, e);
            ++deleted;
        }
    return deleted;
}

// Gives direct access to the header. Writes through it bypass touch, and the pointer ends with the
// entity.
EntityHeader* dbEntityHeader(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    return en ? &en->header : nullptr;
}

// Any output pointer may be null when that value is not wanted.
int dbExpandEntityHeader(DrawingContext* d, int e, int* type, int* layer, int* viewport, int* depth) {
    Entity* en = entity(d, e);
    if (!en) return 0;
    if (type) *type = en->header.type;
    if (layer) *layer = en->header.layer;
    if (viewport) *viewport = en->header.viewport;
    if (depth) *depth = en->header.depth;
    return 1;
}

int dbEntityType(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    return en ? en->header.type : -1;
}
int dbEntityLayer(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    return en ? en->header.layer : -1;
}
// A missing entity gives -200, because -1 is a valid depth in the range -128 to 127.
int dbEntityDepth(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    return en ? en->header.depth : -200;
}
int dbEntityViewport(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    return en ? en->header.viewport : -1;
}

// Start a walk with 0 and stop when 0 comes back; the numbers rise. The previous entity need not
// exist any more, so a loop may delete the one it stands on.
int dbNextEntity(DrawingContext* d, int previous) {
    LumdbState* s = state(d);
    // Checked before stepping on: previous + 1 must not wrap for a huge number.
    if (!s || previous < 0 || previous >= s->highest) return 0;
    for (int e = previous + 1; e <= s->highest; ++e)
        if (s->entities[static_cast<size_t>(e)]) return e;
    return 0;
}

int dbLastEntity() {
    LumdbState* s = state(openDrawing());
    return s ? s->highest : 0;
}

// ---------------------------------------------------------------------------
// Bits and flags

int dbSetBit(DrawingContext* d, int e, int bits) {
    Entity* en = entity(d, e);
    if (!en) return 0;
    en->header.selection = static_cast<uint16_t>(en->header.selection | bits);
    return 1;
}
int dbUnsetBit(DrawingContext* d, int e, int bits) {
    Entity* en = entity(d, e);
    if (!en) return 0;
    en->header.selection = static_cast<uint16_t>(en->header.selection & ~bits);
    return 1;
}
// One matching bit is enough; it does not test that all of them are set.
int dbIsBitSet(DrawingContext* d, int e, int bits) {
    Entity* en = entity(d, e);
    return en && (en->header.selection & bits) ? 1 : 0;
}
int dbMark(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    if (!en) return 0;
    en->header.status |= kStatusMarked;
    return 1;
}
int dbUnmark(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    if (!en) return 0;
    en->header.status = static_cast<uint16_t>(en->header.status & ~kStatusMarked);
    return 1;
}
int dbMarked(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    return en && (en->header.status & kStatusMarked) ? 1 : 0;
}
int dbFlag(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    if (!en) return 0;
    en->flags |= kFlagTraversal;
    return 1;
}
int dbUnflag(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    if (!en) return 0;
    en->flags = static_cast<uint16_t>(en->flags & ~kFlagTraversal);
    return 1;
}
int dbFlagged(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    return en && (en->flags & kFlagTraversal) ? 1 : 0;
}
// Blanking goes through changing, unlike the traversal flag that shares the same flags word.
int dbBlank(DrawingContext* d, int e) {
    Entity* en = changing(d, e);
    if (!en) return 0;
    en->flags |= kFlagBlanked;
    return 1;
}
int dbUnblank(DrawingContext* d, int e) {
    Entity* en = changing(d, e);
    if (!en) return 0;
    en->flags = static_cast<uint16_t>(en->flags & ~kFlagBlanked);
    return 1;
}
int dbBlanked(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    return en && (en->flags & kFlagBlanked) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Records

int dbAddSrec(DrawingContext* d, int e, int type, int sub, int length, const void* data) {
    // Type and sub are stored in 16 bits, so larger values are refused instead of being cut. A
    // record without bytes is allowed, and data may then be null.
    if (length < 0 || (length > 0 && !data) || type < SHRT_MIN || type > SHRT_MAX || sub < SHRT_MIN || sub > SHRT_MAX)
        return 0;
    Entity* en = changing(d, e);
    if (!en) return 0;
    auto r = std::make_unique<Record>();
    r->type = static_cast<int16_t>(type);
    r->sub = static_cast<int16_t>(sub);
    if (length > 0) {
        const auto* p = static_cast<const unsigned char*>(data);
        r->bytes.assign(p, p + length);
    }
    r->sync();
    en->records.push_back(std::move(r));
    // What is derived from the records has to follow: the member list, the type of an attribute
    // definition and the cached viewport.
    if (type == RecordType::CHILD_LIST) en->members.reset();
    learnAttrType(d, type, sub, data, length);
    if (type == RecordType::VIEWPORT_DATA) refreshViewport(state(d), e);
    return 1;
}

// Points at the record itself, not at a copy. Adding further records does not move it, but
// deleting this one or copying over the entity ends it.
Srec* dbGetSrec(DrawingContext* d, int e, int type, int sub, int n) {
    Entity* en = entity(d, e);
    if (!en) return nullptr;
    int i = findRecord(en, type, sub, n);
    return i < 0 ? nullptr : &en->records[static_cast<size_t>(i)]->srec;
}

// When there is no such record the length is set to 0 as well as the result being null.
unsigned char* dbGetSrecData(DrawingContext* d, int e, int type, int sub, int n, int* length) {
    Srec* r = dbGetSrec(d, e, type, sub, n);
    if (length) *length = r ? r->length : 0;
    return r ? r->data : nullptr;
}

int dbDeleteSrec(DrawingContext* d, int e, int type, int sub, int n) {
    Entity* en = entity(d, e);
    if (!en) return 0;
    int i = findRecord(en, type, sub, n);
    if (i < 0) return 0;
    // Called only once the record is found, so a failed deletion is not announced as a change.
    touch(d, e);
    // Noted now because the record no longer exists after the erase.
    bool viewport = en->records[static_cast<size_t>(i)]->type == RecordType::VIEWPORT_DATA;
    en->records.erase(en->records.begin() + i);
    en->members.reset();
    if (viewport) refreshViewport(state(d), e);
    return 1;
}

int dbModifySrec(DrawingContext* d, int e, int type, int sub, int n, const void* data, int length) {
    if (length < 0 || (length > 0 && !data)) return 0;
    Entity* en = entity(d, e);
    if (!en) return 0;
    int i = findRecord(en, type, sub, n);
    if (i < 0) return 0;
    touch(d, e);
    Record& r = *en->records[static_cast<size_t>(i)];
    const auto* p = static_cast<const unsigned char*>(data);
    // The new bytes are copied before the old ones are let go, so data may point into the record
    // being replaced.
    std::vector<unsigned char> bytes(p, p + length);
    r.bytes.swap(bytes);
    r.sync();
    en->members.reset();
    if (r.type == RecordType::VIEWPORT_DATA) refreshViewport(state(d), e);
    return 1;
}

// ---------------------------------------------------------------------------
// Viewports

ViewportData* dbViewport(DrawingContext* d, int v) {
    LumdbState* s = state(d);
    if (!s || v < 0 || v >= kViewportCount) return nullptr;
    // Picks up record edits made since the last call, or stores what was written through the
    // pointer. Callers may write to the result in place; a later flush carries it into the record.
    flushViewport(s, v + kFirstViewportEntity);
    return s->viewport_known[v] ? &s->viewports[v] : nullptr;
}

// Mode 0 makes or replaces viewport 0, the sheet; -1 takes the first free number from 1 upwards; a
// positive mode asks for that number and fails if it is in use. Returns the entity number, not the
// viewport number.
int dbNewViewport(DrawingContext* d, const ViewportData* record, double scale, int mode) {
    LumdbState* s = state(d);
    // The finite test is needed besides the comparison, since NaN would pass scale <= 0.0.
    if (!s || !record || !std::isfinite(scale) || scale <= 0.0) return 0;
    int v;
    if (mode == 0) {
        v = 0;
    } else if (mode == -1) {
        v = -1;
        for (int i = 1; i < kViewportCount && v < 0; ++i)
            if (!entity(s, i + kFirstViewportEntity)) v = i;
        if (v < 0) return 0;
    } else if (mode > 0 && mode < kViewportCount && !entity(s, mode + kFirstViewportEntity)) {
        v = mode;
    } else {
        return 0;
    }
    int e = v + kFirstViewportEntity;
    Entity* en = entity(s, e);
    if (en) {
        touch(d, e);
        // Only the definition and the scale are replaced; other records of an existing sheet
        // entity stay.
        std::erase_if(en->records, [](const RecordPtr& r) {
            return r->type == RecordType::VIEWPORT_DATA || r->type == RecordType::VIEWPORT_SCALE;
        });
    } else {
        en = createEntity(s, e);
        noteCreated(d, e);
    }
    en->header.type = EntityType::VIEWPORT;
    en->header.viewport = static_cast<int16_t>(v);
    // Works on a copy, so the caller's record is not altered by ending the name.
    ViewportData rec = *record;
    rec.name[sizeof(rec.name) - 1] = '\0';
    unsigned char body[sizeof(ViewportData)];
    recordWrite(rec, body);
    ViewportScale sc{scale};
    unsigned char sbody[sizeof(ViewportScale)];
    recordWrite(sc, sbody);
    // Record 1 first, so that a viewport lists its definition before its scale.
    auto r1 = std::make_unique<Record>();
    r1->type = RecordType::VIEWPORT_DATA;
    r1->bytes.assign(body, body + sizeof body);
    r1->sync();
    auto r18 = std::make_unique<Record>();
    r18->type = RecordType::VIEWPORT_SCALE;
    r18->bytes.assign(sbody, sbody + sizeof sbody);
    r18->sync();
    // Both go to the front in reverse order: the scale first, then the definition, which pushes
    // the scale to second place.
    en->records.insert(en->records.begin(), std::move(r18));
    en->records.insert(en->records.begin(), std::move(r1));
    refreshViewport(s, e);
    return e;
}

// Call after editing the record itself. It reads the record unconditionally, where dbViewport
// would let pending writes to the cache win.
int dbUpdateViewport(DrawingContext* d, int v) {
    LumdbState* s = state(d);
    if (!s || v < 0 || v >= kViewportCount || !entity(s, v + kFirstViewportEntity)) return 0;
    refreshViewport(s, v + kFirstViewportEntity);
    return s->viewport_known[v] ? 1 : 0;
}

double dbViewportScale(DrawingContext* d, int v) {
    if (v < 0 || v >= kViewportCount) return 1.0;
    Srec* r = dbGetSrec(d, v + kFirstViewportEntity, RecordType::VIEWPORT_SCALE, 0, 1);
    ViewportScale sc{1.0};
    // A missing, non-finite or non-positive scale counts as 1.0, so callers can divide by the
    // result.
    if (!recordRead(r, &sc) || !std::isfinite(sc.scale) || sc.scale <= 0.0) return 1.0;
    return sc.scale;
}

// Millimetres per unit: code 1 is 10 mm and code 4 is 25.4 mm. An unknown code counts as
// millimetres.
double dbUnits(int code) {
    static const double mm[] = {1.0, 10.0, 1000.0, 1.0e6, 25.4, 304.8, 1609344.0};
    return code >= 0 && code < 7 ? mm[code] : 1.0;
}

// Moves the angle from atan2's range around zero into 0 up to, but not including, a full turn.
double dbAtan2(double dy, double dx) {
    double a = std::atan2(dy, dx);
    if (a < 0.0) a += angles::kTurn;
    // A tiny negative angle plus a full turn can round to exactly a full turn, which has to read
    // as 0.
    if (a >= angles::kTurn) a = 0.0;
    return a;
}

// Sheet point of a model point of viewport v, and back.  The window covers
// sheet x from sheet_x to sheet_x + width / scale / r, model x from
// -origin_x to width - origin_x, r being the unit ratio sheet / viewport.
static bool viewportFactors(DrawingContext* d, int v, const ViewportData** vp, double* k) {
    const ViewportData* sheet = dbViewport(d, 0);
    *vp = dbViewport(d, v);
    if (!sheet || !*vp) return false;
    // With a sheet in millimetres and a viewport in metres r is 1 / 1000; at scale 50 the factor
    // is 0.05, so one millimetre of sheet covers 0.05 m of model.
    double r = dbUnits(sheet->units) / dbUnits((*vp)->units);
    *k = dbViewportScale(d, v) * r;  // model units per sheet unit
    return std::isfinite(*k) && *k != 0.0;
}

int dbViewToView(DrawingContext* d, double x, double y, int from, int to, double* out_x, double* out_y) {
    const ViewportData *a, *b;
    double ka, kb;
    if (!viewportFactors(d, from, &a, &ka) || !viewportFactors(d, to, &b, &kb)) return 0;
    // Goes by way of the sheet. With sheet_x 10, origin_x 0 and factor 2, x = 20 lies at sheet 20;
    // a target with sheet_x 0, origin_x 5 and factor 4 turns that into 75.
    double sx = a->sheet_x + (x + a->origin_x) / ka;
    double sy = a->sheet_y + (y + a->origin_y) / ka;
    if (out_x) *out_x = (sx - b->sheet_x) * kb - b->origin_x;
    if (out_y) *out_y = (sy - b->sheet_y) * kb - b->origin_y;
    return 1;
}

int dbTransformPoint(DrawingContext* d, int e, const Point2* in, Point2* out) {
    if (!entity(d, e) || !in || !out) return 0;
    *out = *in;
    return 1;
}

// ---------------------------------------------------------------------------
// Regeneration

void dbSetRegenerator(int type, DbRegenerator fn) {
    // Types outside the table are ignored; a null function removes the regenerator.
    if (type >= 0 && type < 64) g_regenerators[type] = fn;
}
void dbSetElementRelease(DbElementRelease fn) { g_release = fn; }
void dbSetAllElementsRelease(DbAllElementsRelease fn) { g_release_all = fn; }

int dbRegen(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    if (!en) return 0;
    int t = en->header.type;
    DbRegenerator fn = t >= 0 && t < 64 ? g_regenerators[t] : nullptr;
    // A type without a regenerator has nothing to build, which counts as success.
    if (!fn) return 1;
    return fn(d, e, &en->header, g_regen_mode) ? 1 : 0;
}

int dbRegenPart(DrawingContext* d, DbProgress progress) {
    LumdbState* s = state(d);
    if (!s) return 0;
    int all = 1, done = 0, total = 0, last = -1;
    // Counted beforehand, because the progress is a percentage of the total.
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) ++total;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        // A failure is remembered for the result but does not stop the remaining entities.
        if (!dbRegen(d, e)) all = 0;
        ++done;
        int pos = total ? done * 100 / total : 100;
        // Reported only when the whole percentage changes: three entities give 33, 66 and 100.
        // Starting from -1 lets a first 0 through as well.
        if (progress && pos != last) progress(last = pos);
    }
    return all;
}
