// Merging attribute values (attrmerge.h). Every check is made before the
// first change, so a refused merge leaves the drawing as it was.
#include "platform/lumdb/attrmerge.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "platform/lumdb/internal.h"
#include "platform/lumdb/lumdb.h"

using namespace lumdb;

namespace {

void say(DbMessageProc message, const std::string& text) {
    if (message) message(text.c_str());
}

// The members of a definition (its child list of sub id 0).
void members_of(DrawingContext* d, int def, std::set<int>* out) {
    // The list body is a packed row of 16-bit entity numbers. Numbers that are not positive or
    // name no existing entity are passed over, and an odd last byte is ignored.
    Entity* en = entity(d, def);
    if (!en) return;
    for (const auto& r : en->records) {
        if (r->type != RecordType::CHILD_LIST || r->sub != 0) continue;
        for (size_t i = 0; i + 1 < r->bytes.size(); i += 2) {
            int16_t v;
            std::memcpy(&v, r->bytes.data() + i, 2);
            if (v > 0 && entity(d, v)) out->insert(v);
        }
    }
}

// The value of `name` on e as text; false when e holds none.
bool value_text(DrawingContext* d, int e, const char* name, std::string* out) {
    // True means the entity has the record, even if its text is empty; the caller needs that
    // difference to decide on the separator.
    Srec* r = dbHasAttr(d, e, name);
    if (!r) return false;
    out->clear();
    if (r->sub == kAttrText) {
        const char* t = AttributeValue::text(r->data, r->length);
        if (t) *out = t;
        return true;
    }
    *out = dbAttrNumbersText(r);
    return true;
}

// A null or empty name counts as missing without asking dbAttrType.
bool usable_source(DrawingContext* d, const char* name, DbMessageProc message) {
    const int type = name && *name ? dbAttrType(d, name) : -1;
    if (type < 0) {
        say(message, std::string("The attribute ") + (name ? name : "") + " does not exist.");
        return false;
    }
    if (type == kAttrFlag) {
        say(message, std::string("The attribute ") + name + " is a flag and has no value to merge.");
        return false;
    }
    return true;
}

}  // namespace

int dbMergeAttr(DrawingContext* d, const char* first, const char* second, const char* target, const char* separator,
                DbMessageProc message) {
    if (!state(d)) return 0;
    if (!usable_source(d, first, message) || !usable_source(d, second, message)) return 0;
    const char* into = target && *target ? target : first;
    const int into_type = dbAttrType(d, into);
    // Type 0 is a definition whose value type is not yet known, so it may still become a text
    // attribute.
    if (into_type > 0 && into_type != kAttrText) {
        say(message, std::string("The attribute ") + into + " is not a text attribute; nothing was merged.");
        return 0;
    }
    // A missing target is made by the first value stored.
    if (into_type < 0 && std::strlen(into) > 16) {
        say(message, std::string("The attribute ") + into + " cannot be made; nothing was merged.");
        return 0;
    }
    // A set, so an entity holding both attributes is handled once. It is filled before the first
    // value is stored, so new members of the target do not alter the walk.
    std::set<int> entities;
    members_of(d, dbFindAttrIndex(d, first), &entities);
    members_of(d, dbFindAttrIndex(d, second), &entities);
    const std::string sep = separator ? separator : "";
    int changed = 0;
    for (int e : entities) {
        std::string a, b, old;
        // Both values are copied out before anything is stored, which lets the target be one of
        // the sources.
        const bool has_a = value_text(d, e, first, &a), has_b = value_text(d, e, second, &b);
        if (!has_a && !has_b) continue;
        // With the separator "-", values 12 and mm give "12-mm"; an entity holding only mm gets
        // "mm" without a separator.
        const std::string merged = has_a && has_b ? a + sep + b : has_a ? a : b;
        const char* now = dbHasTextAttr(d, e, into);
        // An entity that already holds the merged text is neither written nor counted, so
        // repeating a merge into a separate target reports 0 entities and returns 0.
        if (now && merged == now) continue;
        if (dbAddAttr(d, e, into, 1, merged.c_str())) ++changed;
    }
    say(message, std::to_string(changed) + (changed == 1 ? " entity" : " entities") + " merged into " + into + ".");
    return changed > 0 ? 1 : 0;
}

std::string dbAttrNumbersText(const Srec* r) {
    std::string out;
    char buf[64];
    const int n = AttributeValue::valueCount(r->sub, r->data, r->length);
    for (int i = 0; i < n; ++i) {
        if (r->sub == kAttrInteger) {
            int32_t v = 0;
            AttributeValue::integer(r->data, r->length, i, &v);
            std::snprintf(buf, sizeof buf, "%d", v);
        } else {
            double v = 0;
            AttributeValue::real(r->data, r->length, i, &v);
            std::snprintf(buf, sizeof buf, "%g", v);
        }
        if (i) out += ' ';
        out += buf;
    }
    return out;
}
