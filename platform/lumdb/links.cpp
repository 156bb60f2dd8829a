// Member lists with their inverses, families, and attributes.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "platform/lumdb/internal.h"

namespace lumdb {

namespace {

bool isListType(int t) {
    return t == RecordType::CHILD_LIST || t == RecordType::EQUAL_LIST || t == RecordType::PARENT_LIST;
}

// Equal lists are their own inverse: when a names b as an equal, b names a in a list of the same
// type. The last return relies on callers passing one of the three list types.
int inverseList(int t) {
    if (t == RecordType::CHILD_LIST) return RecordType::PARENT_LIST;
    if (t == RecordType::PARENT_LIST) return RecordType::CHILD_LIST;
    return RecordType::EQUAL_LIST;
}

// Entries are packed 16-bit numbers in a byte buffer. memcpy reads them without asking for
// alignment; i must be below entryCount, as nothing is checked here.
int16_t entryAt(const Record& r, size_t i) {
    int16_t v;
    std::memcpy(&v, r.bytes.data() + i * 2, 2);
    return v;
}

// An odd byte at the end is not counted: 5 bytes give 2 entries.
size_t entryCount(const Record& r) { return r.bytes.size() / 2; }

Record* listRecord(Entity* en, int type, int kind) {
    for (auto& r : en->records)
        if (r->type == type && r->sub == kind) return r.get();
    return nullptr;
}

// The record is held by pointer, so the address returned stays good when en->records grows later.
// The new list is empty; callers fill it and call sync() themselves.
Record* newListRecord(Entity* en, int type, int kind) {
    auto r = std::make_unique<Record>();
    r->type = static_cast<int16_t>(type);
    r->sub = static_cast<int16_t>(kind);
    en->records.push_back(std::move(r));
    return en->records.back().get();
}

// Position of id in the list, or -1.
long findEntry(const Record& r, int id) {
    const size_t n = entryCount(r);
    for (size_t i = 0; i < n; ++i)
        if (entryAt(r, i) == id) return static_cast<long>(i);
    return -1;
}

bool listHas(const Record& r, int id) { return findEntry(r, id) >= 0; }

// Sub id 0 child lists of ATTRIBUTE entities are the member lists that carry a position index.
// Edits to them go through addEntry and removeMember, which keep that index in step with the
// bytes.
bool isMemberList(const Entity* en, int type, int kind) {
    return type == RecordType::CHILD_LIST && kind == 0 && en->header.type == EntityType::ATTRIBUTE;
}

// Gives the position index of list r, rebuilt when it describes another record or another byte
// length. An edit that keeps the length passes this test, which is why memberPosition checks what
// it finds.
MemberIndex& memberIndex(Entity* en, Record* r) {
    if (!en->members) en->members = std::make_unique<MemberIndex>();
    MemberIndex& m = *en->members;
    if (m.record != r || m.size != r->bytes.size()) {
        m.position.clear();
        // Filled from the end backwards, so that for an id standing twice the lowest position is
        // written last and wins, as findEntry would give.
        for (size_t i = entryCount(*r); i-- > 0;) m.position[entryAt(*r, i)] = static_cast<uint32_t>(i);
        m.record = r;
        m.size = r->bytes.size();
    }
    return m;
}

// The member's position in an attribute definition's list, or -1.
long memberPosition(Entity* en, Record* r, int id) {
    // A position found is compared with the list itself. When the entry there is another id, the
    // index is marked stale and the second pass looks again in a rebuilt one; two passes are the
    // limit, so the loop ends in any case.
    for (int pass = 0; pass < 2; ++pass) {
        MemberIndex& m = memberIndex(en, r);
        auto it = m.position.find(static_cast<int16_t>(id));
        if (it == m.position.end()) return -1;
        if (it->second < entryCount(*r) && entryAt(*r, it->second) == id) return it->second;
        m.record = nullptr;  // edited behind our back: rebuild once
    }
    return -1;
}

void setEntry(Record& r, size_t i, int16_t v) { std::memcpy(r.bytes.data() + i * 2, &v, 2); }

// A set of entity numbers, asked in constant time: one mark bit per possible
// number, every bit set cleared again when the set goes. Sets that live at
// once (up to eight) take a bit each.
class IdMarks {
public:
    // The nesting count picks the bit: the first live set takes 1, the next 2, the eighth 128. A
    // ninth would get no bit and aborts. Sets must go in the reverse order of their making, as
    // local variables do, or two live sets could share a bit.
    IdMarks() : marks_(table().data()), bit_(static_cast<uint8_t>(1u << nesting()++)) {
        if (nesting() > 8) std::abort();
    }
    IdMarks(const IdMarks&) = delete;
    IdMarks& operator=(const IdMarks&) = delete;
    ~IdMarks() {
        // Clears just the marks this set made, so the cost follows the size of the set and not the
        // 65536 slots of the table. A mark left behind would show up as a member in the next set
        // with this bit.
        for (int16_t v : ids_) marks_[static_cast<uint16_t>(v)] &= static_cast<uint8_t>(~bit_);
        --nesting();
    }
    // False when v was in the set already.
    bool add(int16_t v) {
        // The cast to unsigned turns a negative number into an index in the upper half of the
        // table, so each 16-bit value has its own slot.
        uint8_t& m = marks_[static_cast<uint16_t>(v)];
        if (m & bit_) return false;
        m |= bit_;
        ids_.push_back(v);
        return true;
    }
    bool has(int16_t v) const { return (marks_[static_cast<uint16_t>(v)] & bit_) != 0; }
    const std::vector<int16_t>& ids() const { return ids_; }

private:
    // One table for each thread, kept between uses, so sets on different threads do not see each
    // other's marks and making a set costs no clearing.
    static std::vector<uint8_t>& table() {
        static thread_local std::vector<uint8_t> marks(1u << 16);
        return marks;
    }
    static int& nesting() {
        static thread_local int n = 0;
        return n;
    }
    uint8_t* marks_;
    uint8_t bit_;
    std::vector<int16_t> ids_;
};

// Takes every id of the set out of owner's lists of that type and kind in
// one pass each; a list left empty goes. Not for attribute member lists.
void removeEntries(DrawingContext* d, int owner, int type, int kind, const IdMarks& set) {
    Entity* en = entity(d, owner);
    if (!en) return;
    for (size_t ri = 0; ri < en->records.size();) {
        Record& r = *en->records[ri];
        if (r.type != type || r.sub != kind) {
            ++ri;
            continue;
        }
        // Survivors are moved down in place and keep their order. With entries 1030, 1031, 1032,
        // 1033 and the set {1031, 1033}, kept stops at 1, 1032 moves to position 1, and the list
        // is cut to 2 entries or 4 bytes. A list without a hit is passed over before touch.
        const size_t n = entryCount(r);
        size_t kept = 0;
        while (kept < n && !set.has(entryAt(r, kept))) ++kept;
        if (kept == n) {
            ++ri;
            continue;
        }
        touch(d, owner);
        for (size_t i = kept + 1; i < n; ++i) {
            const int16_t v = entryAt(r, i);
            if (!set.has(v)) setEntry(r, kept++, v);
        }
        r.bytes.resize(kept * 2);
        r.sync();
        // After an erase the next record stands at ri, so ri advances only when the record stays.
        if (r.bytes.empty()) en->records.erase(en->records.begin() + static_cast<long>(ri));
        else ++ri;
    }
}

}  // namespace

// Adds id to owner's list of that type and kind unless it stands there.
bool addEntry(DrawingContext* d, int owner, int type, int kind, int id) {
    // Returns true also when the id stood there already, so the result tells whether the entry
    // stands, not whether it was added. False means that owner is free.
    Entity* en = entity(d, owner);
    if (!en) return false;
    Record* r = listRecord(en, type, kind);
    const bool members = isMemberList(en, type, kind);
    if (r && (members ? memberPosition(en, r, id) >= 0 : listHas(*r, id))) return true;
    touch(d, owner);
    if (!r) r = newListRecord(en, type, kind);
    int16_t v = static_cast<int16_t>(id);
    const auto* p = reinterpret_cast<const unsigned char*>(&v);
    r->bytes.insert(r->bytes.end(), p, p + 2);
    r->sync();
    if (members) {
        // The index described the list up to this entry (or is rebuilt).
        MemberIndex* m = en->members.get();
        // The index is extended only when it matched the list just before this entry. With 3
        // entries it holds size 6; the list is now 8 bytes, so the new id gets position 3 and the
        // size follows. Otherwise the index is left alone and memberIndex rebuilds it at the next
        // lookup.
        if (m && m->record == r && m->size + 2 == r->bytes.size()) {
            m->position.emplace(v, static_cast<uint32_t>(entryCount(*r) - 1));
            m->size = r->bytes.size();
        }
    }
    return true;
}

// Adds the ids to owner's list of that type and kind in one pass: 0, `skip`
// and ids already on the list (or given twice) are left out.
void addEntries(DrawingContext* d, int owner, int type, int kind, const int16_t* ids, int count, int skip) {
    Entity* en = entity(d, owner);
    if (!en || count <= 0) return;
    // Member lists go through addEntry one by one, because the bulk path below does not update
    // their position index.
    if (isMemberList(en, type, kind)) {
        for (int i = 0; i < count; ++i)
            if (ids[i] && ids[i] != skip) addEntry(d, owner, type, kind, ids[i]);
        return;
    }
    Record* r = listRecord(en, type, kind);
    // The set is seeded with the present entries, so what lies past `had` is new. For a list 1030,
    // 1031 and ids 1031, 0, 1040, 1040, had is 2, the set ends as 1030, 1031, 1040, and one entry
    // of 2 bytes is appended.
    IdMarks listed;
    for (size_t i = 0, n = r ? entryCount(*r) : 0; i < n; ++i) listed.add(entryAt(*r, i));
    const size_t had = listed.ids().size();
    for (int i = 0; i < count; ++i)
        if (ids[i] && ids[i] != skip) listed.add(ids[i]);
    const std::vector<int16_t>& all = listed.ids();
    // Nothing new: return before touch, and before an empty list record could be made.
    if (all.size() == had) return;
    touch(d, owner);
    if (!r) r = newListRecord(en, type, kind);
    const auto* p = reinterpret_cast<const unsigned char*>(all.data() + had);
    r->bytes.insert(r->bytes.end(), p, p + (all.size() - had) * 2);
    r->sync();
}

// Takes a member out of an attribute definition's list; the last member
// takes its place, since the order of members means nothing.
static void removeMember(DrawingContext* d, int owner, Entity* en, int id) {
    Record* r = listRecord(en, RecordType::CHILD_LIST, 0);
    if (!r) return;
    long i = memberPosition(en, r, id);
    if (i < 0) return;
    touch(d, owner);
    // memberPosition has just built or confirmed the index, so en->members is not null here.
    MemberIndex& m = *en->members;
    const size_t last = entryCount(*r) - 1;
    int16_t moved = entryAt(*r, last);
    // For 1030, 1031, 1032 less 1030, the last entry 1032 goes to position 0 and the list becomes
    // 1032, 1031. That avoids shifting the rest and renumbering its positions.
    setEntry(*r, static_cast<size_t>(i), moved);
    r->bytes.resize(last * 2);
    r->sync();
    // The erase comes before the moved id is entered: were both the same id, erasing afterwards
    // would lose the position of the one that stays.
    m.position.erase(static_cast<int16_t>(id));
    if (static_cast<size_t>(i) != last) m.position[moved] = static_cast<uint32_t>(i);
    m.size = r->bytes.size();
    if (r->bytes.empty()) {
        // The index points at the record about to go, so it is dropped with it.
        en->members.reset();
        std::erase_if(en->records, [r](const RecordPtr& p) { return p.get() == r; });
    }
}

// Removes id from every list of owner with that type and kind; a list left
// empty goes.
void removeEntry(DrawingContext* d, int owner, int type, int kind, int id) {
    Entity* en = entity(d, owner);
    if (!en) return;
    if (isMemberList(en, type, kind)) return removeMember(d, owner, en, id);
    for (size_t ri = 0; ri < en->records.size();) {
        Record& r = *en->records[ri];
        if (r.type != type || r.sub != kind) {
            ++ri;
            continue;
        }
        bool touched = false;
        // Searches again after each erase, so an id that stands several times goes completely.
        // touch is called once, before the first erase, and not at all for a list without the id.
        for (long i; (i = findEntry(r, id)) >= 0;) {
            if (!touched) {
                touch(d, owner);
                touched = true;
            }
            r.bytes.erase(r.bytes.begin() + i * 2, r.bytes.begin() + i * 2 + 2);
        }
        r.sync();
        if (touched && r.bytes.empty()) en->records.erase(en->records.begin() + static_cast<long>(ri));
        else ++ri;
    }
}

// Drops e's own lists selected by mask and kind, and the partners' inverse
// entries.  Sub id 0 lists (attribute members) are not links.
static void unlink(DrawingContext* d, int e, int mask, int kind) {
    Entity* en = entity(d, e);
    if (!en) return;
    for (size_t ri = 0; ri < en->records.size();) {
        Record& r = *en->records[ri];
        int bit = r.type == RecordType::CHILD_LIST    ? 1
                  : r.type == RecordType::EQUAL_LIST  ? 2
                  : r.type == RecordType::PARENT_LIST ? 4
                                                      : 0;
        // Kind 0 selects every link kind, yet sub id 0 lists are still passed over, so an
        // attribute definition keeps its members here.
        if (!bit || !(mask & bit) || r.sub == 0 || (kind != 0 && r.sub != kind)) {
            ++ri;
            continue;
        }
        touch(d, e);
        // Type, sub id and entries are copied first, because erasing the record ends the life of
        // r. The own list goes as a whole; then each partner loses e from its inverse list of the
        // same kind. ri stays, as the next record has moved into its place.
        const int type = r.type, sub = r.sub;
        std::vector<int16_t> ids(entryCount(r));
        for (size_t i = 0; i < ids.size(); ++i) ids[i] = entryAt(r, i);
        en->records.erase(en->records.begin() + static_cast<long>(ri));
        for (int16_t id : ids)
            if (id != 0 && id != e) removeEntry(d, id, inverseList(type), sub, e);
    }
}

// e's attribute definitions lose it as a member.
static void removeMemberships(DrawingContext* d, int e) {
    Entity* en = entity(d, e);
    if (!en) return;
    // An attribute value starts with the number of its definition. The numbers are collected
    // before any list is edited, so removeEntry never runs while the loop stands on e's records.
    std::vector<int16_t> defs;
    for (const auto& r : en->records)
        if (r->type == RecordType::ATTRIBUTE_VALUE && r->bytes.size() >= 2) defs.push_back(entryAt(*r, 0));
    for (int16_t def : defs) removeEntry(d, def, RecordType::CHILD_LIST, 0, e);
}

// One entity alone: its partners are searched for it directly, quicker than
// a pass that asks a set about every entry.
static void removeLinksAndMemberships(DrawingContext* d, int e) {
    unlink(d, e, 7, 0);
    removeMemberships(d, e);
}

// With one id, its own lists go as well. With several, the own lists of the set and the links
// among its members stay as they are; just the partners outside and the attribute definitions are
// cleaned. The caller must then remove those entities.
void removeLinksAndMemberships(DrawingContext* d, const int16_t* ids, int count) {
    if (count == 1) return removeLinksAndMemberships(d, ids[0]);
    IdMarks doomed;
    // Free numbers are left out, so entity() can be used below without a null check; repeated ids
    // enter the set once.
    for (int i = 0; i < count; ++i)
        if (entity(d, ids[i])) doomed.add(ids[i]);
    // Every list of a partner outside the set that names one of the set
    // loses all of the set in one pass. Sub id 0 lists (attribute members)
    // are not links.
    std::vector<std::tuple<int16_t, int16_t, int16_t>> sides;
    for (int16_t e : doomed.ids())
        for (const auto& r : entity(d, e)->records) {
            if (!isListType(r->type) || r->sub == 0) continue;
            for (size_t i = 0; i < entryCount(*r); ++i) {
                const int16_t partner = entryAt(*r, i);
                if (partner != 0 && !doomed.has(partner))
                    sides.emplace_back(partner, static_cast<int16_t>(inverseList(r->type)), r->sub);
            }
        }
    // Two removed children of parent 1030 with the same link kind give the same triple twice.
    // Sorting brings them together and unique leaves one, so that list is passed over once for the
    // whole set.
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    for (const auto& [partner, type, sub] : sides) removeEntries(d, partner, type, sub, doomed);
    for (int16_t e : doomed.ids()) removeMemberships(d, e);
}

}  // namespace lumdb

using namespace lumdb;

// ---------------------------------------------------------------------------
// Links

static bool validIds(DrawingContext* d, int parent, const int16_t* ids, int count) {
    // Zeros are allowed and skipped by the callers. With parent 0 the self-link test cannot fail
    // an id, since 0 has been let through already.
    if (!ids || count < 0) return false;
    for (int i = 0; i < count; ++i)
        if (ids[i] != 0 && (!entity(d, ids[i]) || ids[i] == parent)) return false;
    return true;
}

int dbConnect(DrawingContext* d, int parent, const int16_t* ids, int count, int list, int kind) {
    // Kind 0 is refused because sub id 0 is kept for attribute members, and the upper bound is the
    // largest value the 16-bit sub id holds.
    if (!isListType(list) || kind <= 0 || kind > 32767) return 0;
    if (parent == 0) {
        if (list != RecordType::EQUAL_LIST || !validIds(d, 0, ids, count)) return 0;
        // Each id gets all the others: for 1030, 1031, 1032 the list of 1030 gains 1031 and 1032,
        // and so on round the group. The ids were checked beforehand, so a refused call has
        // changed nothing.
        for (int i = 0; i < count; ++i)
            if (ids[i]) addEntries(d, ids[i], list, kind, ids, count, ids[i]);
        return 1;
    }
    if (!entity(d, parent) || !validIds(d, parent, ids, count)) return 0;
    // The own side is written in one pass, then the inverse on each partner. For list 13 the
    // parent gains child entries and each id gains a parent entry of the same kind.
    addEntries(d, parent, list, kind, ids, count, parent);
    for (int i = 0; i < count; ++i)
        if (ids[i]) addEntry(d, ids[i], inverseList(list), kind, parent);
    return 1;
}

int dbDisconnect(DrawingContext* d, int parent, const int16_t* ids, int count, int list, int kind) {
    if (!isListType(list) || !ids || count < 0 || kind <= 0) return 0;
    if (parent == 0) {
        if (list != RecordType::EQUAL_LIST) return 0;
        IdMarks group;
        for (int i = 0; i < count; ++i)
            if (ids[i]) group.add(ids[i]);
        // Each id loses the whole group from its list, while equals outside the group stay.
        for (int16_t e : group.ids()) removeEntries(d, e, list, kind, group);
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        if (!ids[i]) continue;
        removeEntry(d, parent, list, kind, ids[i]);
        removeEntry(d, ids[i], inverseList(list), kind, parent);
    }
    return 1;
}

int dbUnlink(DrawingContext* d, int e, int mask, int kind) {
    if (!entity(d, e)) return 0;
    unlink(d, e, mask, kind);
    return 1;
}

int dbFirstIndex(DrawingContext* d, int e, int list, int kind) {
    Entity* en = entity(d, e);
    if (!en || !isListType(list)) return 0;
    // Records are searched in their stored order and zero entries skipped, so a list of zeros does
    // not end the search. Kind 0 takes lists of any sub id, 0 included.
    for (const auto& r : en->records) {
        if (r->type != list || (kind != 0 && r->sub != kind)) continue;
        for (size_t i = 0; i < entryCount(*r); ++i)
            if (int16_t v = entryAt(*r, i)) return v;
    }
    return 0;
}

// Walks from e through the given list types (breadth first), each entity once.
static int walk(DrawingContext* d, int e, bool equals, bool include_start, int16_t** out) {
    if (out) *out = nullptr;
    if (!entity(d, e) || !out) return 0;
    std::vector<char> seen(kLastEntity + 1, 0);
    std::vector<int16_t> order{static_cast<int16_t>(e)};
    seen[static_cast<size_t>(e)] = 1;
    // `order` is both the queue and the result. It grows while it is read, hence the index and the
    // fresh size on each turn. Marking v on entry, not on visit, keeps cycles and shared children
    // from adding an entity twice.
    for (size_t k = 0; k < order.size(); ++k) {
        Entity* en = entity(d, order[k]);
        for (const auto& r : en->records) {
            bool follow = r->sub != 0 &&
                          (r->type == RecordType::CHILD_LIST || (equals && r->type == RecordType::EQUAL_LIST));
            if (!follow) continue;
            for (size_t i = 0; i < entryCount(*r); ++i) {
                int16_t v = entryAt(*r, i);
                if (v > 0 && !seen[static_cast<size_t>(v)] && entity(d, v)) {
                    seen[static_cast<size_t>(v)] = 1;
                    order.push_back(v);
                }
            }
        }
    }
    // Without the start, e is dropped from the front: with children 1031 and 1032, order holds 3
    // ids, n is 2 and 4 bytes are allocated. An entity without children gives 0 and a null list.
    size_t first = include_start ? 0 : 1;
    size_t n = order.size() - first;
    if (n == 0) return 0;
    auto* ids = static_cast<int16_t*>(std::malloc(n * sizeof(int16_t)));
    if (!ids) return 0;
    std::memcpy(ids, order.data() + first, n * sizeof(int16_t));
    *out = ids;
    return static_cast<int>(n);
}

int dbGenerateFamily(DrawingContext* d, int e, int16_t** ids, int) { return walk(d, e, true, true, ids); }
int dbGenerateChild(DrawingContext* d, int e, int16_t** ids, int) { return walk(d, e, false, false, ids); }

// ---------------------------------------------------------------------------
// Attributes

static const char* defName(Entity* en) {
    // A record without a closing NUL is passed over, so callers can use the name as a C string.
    // The pointer leads into the record's bytes and holds only as long as they are not changed.
    for (const auto& r : en->records)
        if (r->type == RecordType::TEXT_STRING && !r->bytes.empty() && r->bytes.back() == '\0')
            return reinterpret_cast<const char*>(r->bytes.data());
    return nullptr;
}

int dbFindAttrIndex(DrawingContext* d, const char* name) {
    if (!name || !*name) return 0;
    for (int e = kFirstAttrEntity; e <= kLastAttrEntity; ++e) {
        Entity* en = entity(d, e);
        if (!en || en->header.type != EntityType::ATTRIBUTE) continue;
        const char* n = defName(en);
        if (n && std::strcmp(n, name) == 0) return e;
    }
    return 0;
}

int dbFindAttrAnyCase(DrawingContext* d, const char* name) {
    // The exact pass covers all definitions before case is ignored, so "Size" finds its own
    // definition even when "SIZE" has a lower number. Among names differing only in case, the
    // lowest number wins.
    if (int exact = dbFindAttrIndex(d, name)) return exact;
    if (!name || !*name) return 0;
    for (int e = kFirstAttrEntity; e <= kLastAttrEntity; ++e) {
        Entity* en = entity(d, e);
        if (!en || en->header.type != EntityType::ATTRIBUTE) continue;
        const char* n = defName(en);
        if (n && strcasecmp(n, name) == 0) return e;
    }
    return 0;
}

const char* dbAttrName(DrawingContext* d, int definition) {
    if (definition < kFirstAttrEntity || definition > kLastAttrEntity) return nullptr;
    Entity* en = entity(d, definition);
    return en && en->header.type == EntityType::ATTRIBUTE ? defName(en) : nullptr;
}

int dbAttrType(DrawingContext* d, const char* name) {
    int def = dbFindAttrIndex(d, name);
    return def ? entity(d, def)->attr_type : -1;
}

int dbNewAttrEntity(DrawingContext* d, const char* name, int type) {
    LumdbState* s = state(d);
    if (!s || !name || !*name || std::strlen(name) > 16 || type < 0 || type > 4) return 0;
    // An existing definition is returned as it is; its value type is not changed to `type`.
    if (int def = dbFindAttrIndex(d, name)) return def;
    for (int e = kFirstAttrEntity; e <= kLastAttrEntity; ++e) {
        if (entity(s, e)) continue;
        Entity* en = createEntity(s, e);
        en->header.type = EntityType::ATTRIBUTE;
        en->attr_type = static_cast<int16_t>(type);
        auto r = std::make_unique<Record>();
        r->type = RecordType::TEXT_STRING;
        // The closing NUL is stored too, since defName ignores a name without one.
        r->bytes.assign(name, name + std::strlen(name) + 1);
        r->sync();
        en->records.push_back(std::move(r));
        noteCreated(d, e);
        return e;
    }
    return 0;
}

static bool isDefinition(DrawingContext* d, int def) {
    Entity* en = entity(d, def);
    return en && en->header.type == EntityType::ATTRIBUTE && def >= kFirstAttrEntity && def <= kLastAttrEntity;
}

int dbAddAttrMember(DrawingContext* d, int definition, int e) {
    if (!isDefinition(d, definition) || !entity(d, e) || e == definition) return 0;
    return addEntry(d, definition, RecordType::CHILD_LIST, 0, e) ? 1 : 0;
}

int dbRemoveAttrMember(DrawingContext* d, int definition, int e) {
    if (!isDefinition(d, definition)) return 0;
    removeEntry(d, definition, RecordType::CHILD_LIST, 0, e);
    return 1;
}

// Index (from 1) among e's records 22 of the value naming def, 0 when none.
static int valueIndex(DrawingContext* d, int e, int def) {
    Entity* en = entity(d, e);
    if (!en) return 0;
    int n = 0;
    for (const auto& r : en->records) {
        if (r->type != RecordType::ATTRIBUTE_VALUE) continue;
        ++n;
        if (r->bytes.size() >= 2 && entryAt(*r, 0) == def) return n;
    }
    return 0;
}

int dbAddAttr(DrawingContext* d, int e, const char* name, int count, const void* values) {
    if (!entity(d, e) || count < 0) return 0;
    int def = dbFindAttrIndex(d, name);
    if (!def) def = dbNewAttrEntity(d, name, count == 0 || !values ? kAttrFlag : kAttrText);
    if (!def) return 0;
    Entity* de = entity(d, def);
    // The type of the definition decides how `values` is read, whatever the caller meant. For a
    // name that may exist already, ask dbAttrType first.
    int type = de->attr_type;
    if (type == 0) {
        touch(d, def);
        type = de->attr_type = static_cast<int16_t>(count == 0 || !values ? kAttrFlag : kAttrText);
    }
    // The body begins with the definition number in 2 bytes. Integers start at byte 4 and reals at
    // byte 8, with zeros between; text follows at byte 2. Two integers thus make 4 + 8 = 12 bytes,
    // and a flag is the number alone.
    std::vector<unsigned char> body(2, 0);
    const auto* p = static_cast<const unsigned char*>(values);
    switch (type) {
    case kAttrInteger:
        body.resize(4, 0);
        if (p && count > 0) body.insert(body.end(), p, p + static_cast<size_t>(count) * 4);
        break;
    case kAttrReal:
        body.resize(8, 0);
        if (p && count > 0) body.insert(body.end(), p, p + static_cast<size_t>(count) * 8);
        break;
    case kAttrText: {
        const char* t = values ? static_cast<const char*>(values) : "";
        body.insert(body.end(), t, t + std::strlen(t) + 1);
        break;
    }
    default: break;
    }
    int16_t id = static_cast<int16_t>(def);
    std::memcpy(body.data(), &id, 2);
    // The earlier value goes first, so the new one does not stand beside it; the record added is
    // the last in e's order.
    if (int n = valueIndex(d, e, def)) dbDeleteSrec(d, e, RecordType::ATTRIBUTE_VALUE, 0, n);
    if (!dbAddSrec(d, e, RecordType::ATTRIBUTE_VALUE, type, static_cast<int>(body.size()), body.data())) return 0;
    return dbAddAttrMember(d, def, e);
}

Srec* dbHasAttr(DrawingContext* d, int e, const char* name) {
    int def = dbFindAttrIndex(d, name);
    int n = def ? valueIndex(d, e, def) : 0;
    return n ? dbGetSrec(d, e, RecordType::ATTRIBUTE_VALUE, 0, n) : nullptr;
}

const char* dbHasTextAttr(DrawingContext* d, int e, const char* name) {
    Srec* r = dbHasAttr(d, e, name);
    if (!r || r->sub != kAttrText) return nullptr;
    return AttributeValue::text(r->data, r->length);
}

int dbDeleteAttr(DrawingContext* d, int e, const char* name) {
    int def = dbFindAttrIndex(d, name);
    int n = def ? valueIndex(d, e, def) : 0;
    if (!n) return 0;
    dbDeleteSrec(d, e, RecordType::ATTRIBUTE_VALUE, 0, n);
    // Membership ends only when no other value record of e names this definition.
    if (!valueIndex(d, e, def)) dbRemoveAttrMember(d, def, e);
    return 1;
}

int dbGetAttrList(DrawingContext* d, char** names) {
    if (!names) return 0;
    *names = nullptr;
    std::vector<std::string> found;
    for (int e = kFirstAttrEntity; e <= kLastAttrEntity; ++e) {
        Entity* en = entity(d, e);
        if (!en || en->header.type != EntityType::ATTRIBUTE) continue;
        // Cut to 17 characters, so that each 18-byte slot keeps at least one zero from calloc as
        // its end. A name of 8 characters leaves 10 zeros, and the second name starts at byte 18.
        if (const char* n = defName(en)) found.emplace_back(n, std::min<size_t>(std::strlen(n), 17));
    }
    if (found.empty()) return 0;
    auto* block = static_cast<char*>(std::calloc(found.size(), 18));
    if (!block) return 0;
    for (size_t i = 0; i < found.size(); ++i) std::memcpy(block + i * 18, found[i].data(), found[i].size());
    *names = block;
    return static_cast<int>(found.size());
}
