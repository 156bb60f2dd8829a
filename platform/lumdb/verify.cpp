// The consistency check of the open drawing (verify.h).
//
// The member-list check finds the entries without an inverse in one sorted
// table of all list entries (one_sided_entries), so a drawing whose groups
// hold thousands of members is checked in time proportional to its entries
// rather than their square. Repairs go through the library's own list
// operations, and each one-sided entry is looked at again in the lists
// themselves before it is mended, since an earlier repair may have mended it.
#include "platform/lumdb/verify.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/lumdb/internal.h"

namespace lumdb {
bool addEntry(DrawingContext* d, int owner, int type, int kind, int id);
void removeEntry(DrawingContext* d, int owner, int type, int kind, int id);
}  // namespace lumdb

using namespace lumdb;

namespace {

bool is_list(int type) {
    return type == RecordType::CHILD_LIST || type == RecordType::EQUAL_LIST || type == RecordType::PARENT_LIST;
}

int inverse_of(int type) {
    if (type == RecordType::CHILD_LIST) return RecordType::PARENT_LIST;
    if (type == RecordType::PARENT_LIST) return RecordType::CHILD_LIST;
    return RecordType::EQUAL_LIST;
}

bool is_definition(const Entity* en, int e) {
    return en && en->header.type == EntityType::ATTRIBUTE && e >= kFirstAttrEntity && e <= kLastAttrEntity;
}

// An attribute definition's own member list is no link.
bool is_member_list(const Entity* en, int e, const Record& r) {
    return r.type == RecordType::CHILD_LIST && r.sub == 0 && is_definition(en, e);
}

int16_t entry_at(const Record& r, size_t i) {
    int16_t v;
    std::memcpy(&v, r.bytes.data() + i * 2, 2);
    return v;
}

// An entry as a sortable key: owner, partner, list type and kind.
uint64_t key(int owner, int partner, int type, int kind) {
    return (uint64_t(uint16_t(owner)) << 48) | (uint64_t(uint16_t(partner)) << 32) |
           (uint64_t(type - RecordType::CHILD_LIST) << 16) | uint64_t(uint16_t(kind));
}
int key_owner(uint64_t k) { return int16_t(uint16_t(k >> 48)); }
int key_partner(uint64_t k) { return int16_t(uint16_t(k >> 32)); }
int key_type(uint64_t k) { return int((k >> 16) & 0xFFFF) + RecordType::CHILD_LIST; }
int key_kind(uint64_t k) { return int16_t(uint16_t(k)); }

// Whether owner holds `entry` in a list of that type and kind, read from the
// entity itself.
bool holds(DrawingContext* d, int owner, int type, int kind, int entry) {
    Entity* en = entity(d, owner);
    if (!en) return false;
    for (const auto& r : en->records) {
        if (r->type != type || r->sub != kind || is_member_list(en, owner, *r)) continue;
        for (size_t i = 0; i < r->bytes.size() / 2; ++i)
            if (entry_at(*r, i) == entry) return true;
    }
    return false;
}

void report_problem(DbProblemProc report, void* data, int kind, int e, int type, int sub, int entry) {
    if (!report) return;
    DbProblem p{kind, e, type, sub, entry};
    report(&p, data);
}

// The entries whose inverse is missing, in database order. Every entry is a
// key in one table sorted by owner; the entries naming each entity are then
// looked up, as a group, among that entity's own entries, so each look-up
// stays within one entity's lists.
std::vector<uint64_t> one_sided_entries(LumdbState* s) {
    std::vector<uint64_t> table, own;
    for (int e = 1; e <= s->highest; ++e) {
        Entity* en = entity(s, e);
        if (!en) continue;
        own.clear();
        for (const auto& r : en->records) {
            if (!is_list(r->type) || is_member_list(en, e, *r)) continue;
            for (size_t i = 0; i < r->bytes.size() / 2; ++i)
                if (int16_t v = entry_at(*r, i)) own.push_back(key(e, v, r->type, r->sub));
        }
        std::sort(own.begin(), own.end());
        table.insert(table.end(), own.begin(), own.end());
    }
    // Where each owner's entries begin, and the entries naming each partner
    // (by index into the table, in table order).
    constexpr size_t kSlots = 65536;
    std::vector<uint32_t> owner_start(kSlots + 1, 0), naming_start(kSlots + 1, 0);
    for (uint64_t k : table) {
        ++owner_start[uint16_t(k >> 48) + 1];
        ++naming_start[uint16_t(k >> 32) + 1];
    }
    for (size_t i = 1; i <= kSlots; ++i) {
        owner_start[i] += owner_start[i - 1];
        naming_start[i] += naming_start[i - 1];
    }
    std::vector<uint32_t> naming(table.size());
    {
        std::vector<uint32_t> fill(naming_start.begin(), naming_start.end() - 1);
        for (size_t i = 0; i < table.size(); ++i) naming[fill[uint16_t(table[i] >> 32)]++] = uint32_t(i);
    }
    std::vector<uint64_t> missing;
    for (size_t v = 0; v < kSlots; ++v) {
        const auto first = table.begin() + owner_start[v], last = table.begin() + owner_start[v + 1];
        for (uint32_t n = naming_start[v]; n < naming_start[v + 1]; ++n) {
            const uint64_t k = table[naming[n]];
            // The inverse, as an entry of v: v, the owner, the inverse list, the kind.
            const uint64_t want = key(int(v), key_owner(k), inverse_of(key_type(k)), key_kind(k));
            if (!std::binary_search(first, last, want)) missing.push_back(k);
        }
    }
    std::sort(missing.begin(), missing.end());
    return missing;
}

}  // namespace

int dbCheckMemberLists(DrawingContext* d, int repair, DbProblemProc report, void* data) {
    LumdbState* s = state(d);
    if (!s) return 0;
    int problems = 0;
    for (uint64_t k : one_sided_entries(s)) {
        const int e = key_owner(k), id = key_partner(k), type = key_type(k), sub = key_kind(k);
        const int inv = inverse_of(type);
        // An earlier repair may have mended this one already.
        if (repair && (!holds(d, e, type, sub, id) || holds(d, id, inv, sub, e))) continue;
        ++problems;
        const int kind = type == RecordType::CHILD_LIST   ? DB_PROBLEM_CHILD_INVERSE
                         : type == RecordType::EQUAL_LIST ? DB_PROBLEM_EQUAL_INVERSE
                                                          : DB_PROBLEM_PARENT_INVERSE;
        report_problem(report, data, kind, e, type, sub, id);
        if (!repair) continue;
        removeEntry(d, e, type, sub, id);
        const bool alive = entity(d, id) != nullptr;
        if (alive) removeEntry(d, id, inv, sub, e);
        // A link to itself or of no kind cannot stand; any other is made
        // again on both sides.
        if (alive && id != e && sub > 0) {
            addEntry(d, e, type, sub, id);
            addEntry(d, id, inv, sub, e);
        }
    }
    return problems;
}

namespace {

// A string or netline whose first coordinate list holds no point, or that
// has none.
bool without_points(const Entity* en) {
    if (en->header.type != EntityType::STRING && en->header.type != EntityType::NETLINE) return false;
    for (const auto& r : en->records)
        if (r->type == RecordType::COORDINATE_LIST) return r->bytes.size() < sizeof(Point2);
    return true;
}

}  // namespace

int dbCheckEmptyRecords(DrawingContext* d, int repair, DbProblemProc report, void* data) {
    LumdbState* s = state(d);
    if (!s) return 0;
    int problems = 0;
    for (int e = 1; e <= s->highest; ++e) {
        Entity* en = entity(s, e);
        if (!en) continue;
        for (size_t i = 0; i < en->records.size();) {
            const Record& r = *en->records[i];
            if (!r.bytes.empty()) {
                ++i;
                continue;
            }
            ++problems;
            const int type = r.type;
            report_problem(report, data, DB_PROBLEM_EMPTY_RECORD, e, type, r.sub, 0);
            if (!repair) {
                ++i;
                continue;
            }
            touch(d, e);
            en->records.erase(en->records.begin() + static_cast<long>(i));
            en->members.reset();
            if (type == RecordType::VIEWPORT_DATA) refreshViewport(s, e);
        }
        if (!without_points(en)) continue;
        ++problems;
        report_problem(report, data, DB_PROBLEM_NO_POINTS, e, en->header.type, 0, 0);
        if (repair) {
            // Nothing of it can be shown or picked: it goes, with its links.
            const int16_t id = static_cast<int16_t>(e);
            dbDeleteEntities(d, &id, 1);
        }
    }
    return problems;
}

int dbCheckAttributeMembers(DrawingContext* d, int repair, DbProblemProc report, void* data) {
    LumdbState* s = state(d);
    if (!s) return 0;
    constexpr int kDefinitions = kLastAttrEntity - kFirstAttrEntity + 1;
    std::vector<std::unordered_set<int>> members(kDefinitions), holders(kDefinitions);
    for (int def = kFirstAttrEntity; def <= kLastAttrEntity; ++def) {
        Entity* en = entity(s, def);
        if (!is_definition(en, def)) continue;
        for (const auto& r : en->records)
            if (is_member_list(en, def, *r))
                for (size_t i = 0; i < r->bytes.size() / 2; ++i)
                    members[def - kFirstAttrEntity].insert(entry_at(*r, i));
    }
    int problems = 0;
    for (int e = 1; e <= s->highest; ++e) {
        Entity* en = entity(s, e);
        if (!en) continue;
        for (size_t i = 0; i < en->records.size();) {
            const Record& r = *en->records[i];
            if (r.type != RecordType::ATTRIBUTE_VALUE || r.bytes.empty()) {
                ++i;
                continue;
            }
            const int def = r.bytes.size() >= 2 ? entry_at(r, 0) : 0;
            if (!is_definition(entity(s, def), def)) {
                ++problems;
                report_problem(report, data, DB_PROBLEM_VALUE_NO_DEFINITION, e, r.type, r.sub, def);
                if (repair) {
                    touch(d, e);
                    en->records.erase(en->records.begin() + static_cast<long>(i));
                    en->members.reset();
                    continue;
                }
                ++i;
                continue;
            }
            holders[def - kFirstAttrEntity].insert(e);
            if (!members[def - kFirstAttrEntity].count(e)) {
                ++problems;
                report_problem(report, data, DB_PROBLEM_VALUE_NOT_MEMBER, e, r.type, r.sub, def);
                if (repair) {
                    addEntry(d, def, RecordType::CHILD_LIST, 0, e);
                    members[def - kFirstAttrEntity].insert(e);
                }
            }
            ++i;
        }
    }
    for (int def = kFirstAttrEntity; def <= kLastAttrEntity; ++def) {
        const auto& m = members[def - kFirstAttrEntity];
        if (m.empty()) continue;
        std::vector<int> stale;
        for (int id : m)
            if (!holders[def - kFirstAttrEntity].count(id)) stale.push_back(id);
        std::sort(stale.begin(), stale.end());
        for (int id : stale) {
            ++problems;
            report_problem(report, data, DB_PROBLEM_STALE_MEMBER, def, RecordType::CHILD_LIST, 0, id);
            if (repair) removeEntry(d, def, RecordType::CHILD_LIST, 0, id);
        }
    }
    return problems;
}

int dbVerify(DrawingContext* d, DbProblemProc report, void* data) {
    return dbCheckMemberLists(d, 0, report, data) + dbCheckEmptyRecords(d, 0, report, data) +
           dbCheckAttributeMembers(d, 0, report, data);
}

const char* dbDescribeProblem(const DbProblem* p, char* buffer, int size) {
    if (!buffer || size <= 0) return buffer;
    if (!p) {
        buffer[0] = '\0';
        return buffer;
    }
    const size_t n = static_cast<size_t>(size);
    switch (p->kind) {
    case DB_PROBLEM_CHILD_INVERSE:
        std::snprintf(buffer, n, "entity %d lists child %d (kind %d) without its parent entry", p->entity, p->entry,
                      p->sub);
        break;
    case DB_PROBLEM_EQUAL_INVERSE:
        std::snprintf(buffer, n, "entity %d lists equal %d (kind %d) without its inverse", p->entity, p->entry, p->sub);
        break;
    case DB_PROBLEM_PARENT_INVERSE:
        std::snprintf(buffer, n, "entity %d lists parent %d (kind %d) without its child entry", p->entity, p->entry,
                      p->sub);
        break;
    case DB_PROBLEM_EMPTY_RECORD:
        std::snprintf(buffer, n, "entity %d holds an empty record %d/%d", p->entity, p->type, p->sub);
        break;
    case DB_PROBLEM_NO_POINTS: std::snprintf(buffer, n, "entity %d (type %d) has no points", p->entity, p->type); break;
    case DB_PROBLEM_VALUE_NO_DEFINITION:
        std::snprintf(buffer, n, "entity %d holds a value of %d, which is no attribute definition", p->entity,
                      p->entry);
        break;
    case DB_PROBLEM_VALUE_NOT_MEMBER:
        std::snprintf(buffer, n, "entity %d holds a value of definition %d, which does not list it", p->entity,
                      p->entry);
        break;
    case DB_PROBLEM_STALE_MEMBER:
        std::snprintf(buffer, n, "definition %d lists member %d, which holds no value of it", p->entity, p->entry);
        break;
    default: std::snprintf(buffer, n, "problem %d at entity %d", p->kind, p->entity); break;
    }
    return buffer;
}
