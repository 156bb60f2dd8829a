// The consistency check of the open drawing (verify.h).
//
// The member-list check looks every entry's inverse up in one sorted table of
// all list entries, so a drawing whose groups hold thousands of members is
// checked in time proportional to its entries, not their square. Repairs go
// through the library's own list operations; the table then no longer
// describes the lists, so the pairs a repair touched are kept beside it.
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

uint64_t key(int owner, int type, int kind, int entry) {
    return (uint64_t(uint16_t(owner)) << 34) | (uint64_t(type - RecordType::CHILD_LIST) << 32) |
           (uint64_t(uint16_t(kind)) << 16) | uint64_t(uint16_t(entry));
}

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

struct ListTable {
    std::vector<uint64_t> sorted;
    std::unordered_set<uint64_t> added, removed;

    bool has(uint64_t k) const {
        if (added.count(k)) return true;
        if (removed.count(k)) return false;
        return std::binary_search(sorted.begin(), sorted.end(), k);
    }
};

void report_problem(DbProblemProc report, void* data, int kind, int e, int type, int sub, int entry) {
    if (!report) return;
    DbProblem p{kind, e, type, sub, entry};
    report(&p, data);
}

}  // namespace

int dbCheckMemberLists(DrawingContext* d, int repair, DbProblemProc report, void* data) {
    LumdbState* s = state(d);
    if (!s) return 0;
    ListTable table;
    for (int e = 1; e <= s->highest; ++e) {
        Entity* en = entity(s, e);
        if (!en) continue;
        for (const auto& r : en->records) {
            if (!is_list(r->type) || is_member_list(en, e, *r)) continue;
            for (size_t i = 0; i < r->bytes.size() / 2; ++i) table.sorted.push_back(key(e, r->type, r->sub, entry_at(*r, i)));
        }
    }
    std::sort(table.sorted.begin(), table.sorted.end());

    int problems = 0;
    struct Entry {
        int type, sub, id;
    };
    std::vector<Entry> entries;
    for (int e = 1; e <= s->highest; ++e) {
        Entity* en = entity(s, e);
        if (!en) continue;
        entries.clear();
        for (const auto& r : en->records) {
            if (!is_list(r->type) || is_member_list(en, e, *r)) continue;
            for (size_t i = 0; i < r->bytes.size() / 2; ++i)
                if (int16_t v = entry_at(*r, i)) entries.push_back({r->type, r->sub, v});
        }
        for (const Entry& x : entries) {
            const int inv = inverse_of(x.type);
            if (table.has(key(x.id, inv, x.sub, e))) continue;
            // The table may be behind a repair: look at the lists themselves.
            if (!holds(d, e, x.type, x.sub, x.id) || holds(d, x.id, inv, x.sub, e)) continue;
            ++problems;
            const int kind = x.type == RecordType::CHILD_LIST   ? DB_PROBLEM_CHILD_INVERSE
                             : x.type == RecordType::EQUAL_LIST ? DB_PROBLEM_EQUAL_INVERSE
                                                                : DB_PROBLEM_PARENT_INVERSE;
            report_problem(report, data, kind, e, x.type, x.sub, x.id);
            if (!repair) continue;
            removeEntry(d, e, x.type, x.sub, x.id);
            table.removed.insert(key(e, x.type, x.sub, x.id));
            table.added.erase(key(e, x.type, x.sub, x.id));
            const bool alive = entity(d, x.id) != nullptr;
            if (alive) {
                removeEntry(d, x.id, inv, x.sub, e);
                table.removed.insert(key(x.id, inv, x.sub, e));
                table.added.erase(key(x.id, inv, x.sub, e));
            }
            // A link to itself or of no kind cannot stand; any other is made
            // again on both sides.
            if (alive && x.id != e && x.sub > 0) {
                addEntry(d, e, x.type, x.sub, x.id);
                addEntry(d, x.id, inv, x.sub, e);
                table.added.insert(key(e, x.type, x.sub, x.id));
                table.added.insert(key(x.id, inv, x.sub, e));
            }
        }
    }
    return problems;
}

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
                for (size_t i = 0; i < r->bytes.size() / 2; ++i) members[def - kFirstAttrEntity].insert(entry_at(*r, i));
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
        std::snprintf(buffer, n, "entity %d lists child %d (kind %d) without its parent entry", p->entity, p->entry, p->sub);
        break;
    case DB_PROBLEM_EQUAL_INVERSE:
        std::snprintf(buffer, n, "entity %d lists equal %d (kind %d) without its inverse", p->entity, p->entry, p->sub);
        break;
    case DB_PROBLEM_PARENT_INVERSE:
        std::snprintf(buffer, n, "entity %d lists parent %d (kind %d) without its child entry", p->entity, p->entry, p->sub);
        break;
    case DB_PROBLEM_EMPTY_RECORD:
        std::snprintf(buffer, n, "entity %d holds an empty record %d/%d", p->entity, p->type, p->sub);
        break;
    case DB_PROBLEM_VALUE_NO_DEFINITION:
        std::snprintf(buffer, n, "entity %d holds a value of %d, which is no attribute definition", p->entity, p->entry);
        break;
    case DB_PROBLEM_VALUE_NOT_MEMBER:
        std::snprintf(buffer, n, "entity %d holds a value of definition %d, which does not list it", p->entity, p->entry);
        break;
    case DB_PROBLEM_STALE_MEMBER:
        std::snprintf(buffer, n, "definition %d lists member %d, which holds no value of it", p->entity, p->entry);
        break;
    default:
        std::snprintf(buffer, n, "problem %d at entity %d", p->kind, p->entity);
        break;
    }
    return buffer;
}
