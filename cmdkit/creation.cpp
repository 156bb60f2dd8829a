// The creation options of the drawing commands (layer, depth, pen, line
// style, attributes) and what follows every created entity.
#include "cmdkit/creation.h"

#include <charconv>
#include <cstring>
#include <vector>

#include "cmdkit/options.h"
#include "geometry/redraw.h"
#include "cmdproc/context.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"

using cmd::ctx;

// ---------------------------------------------------------------------------
// Attributes

static bool is_end(const char* t) { return !t || !*t; }

// Turns the flat text list of the option into a linked list, in the order given. Each attribute is
// a name, its values and an empty entry that ends it: "Tag", "P-101", "", "Internal", "" gives two
// nodes, the first with one value, the second with none. Returns null when the option is absent or
// holds no names. attach_attributes later stores the nodes on an entity.
AttributeNode* attribute_options(const ValueNode* list) {
    const ValueNode* o = find_option(kOptAttributes, list);
    if (!o || !o->values.texts) return nullptr;
    AttributeNode* head = nullptr;
    AttributeNode** tail = &head;
    int n = o->count;
    for (int i = 0; i < n;) {
        const char* name = o->values.texts[i++];
        // An empty entry where a name should stand is passed over, so doubled end marks do no
        // harm.
        if (is_end(name)) continue;
        // Found without regard to case, kept as the drawing spells it.
        if (const char* own = dbAttrName(ctx(), dbFindAttrAnyCase(ctx(), name))) name = own;
        int type = dbAttrType(ctx(), name);
        if (type == -1) abort_command(ABORT_NORMAL);
        int first = i;
        while (i < n && !is_end(o->values.texts[i])) ++i;
        int values = i - first;
        if (i < n) ++i;  // the entry that ends the attribute
        // A definition that has no type yet takes it from its first value.
        if (type < kAttrFlag || type > kAttrText) type = values ? kAttrText : kAttrFlag;

        // next, value and size are not set for the last node or for one without a value, so the
        // list relies on this block coming back zeroed.
        auto* node = static_cast<AttributeNode*>(gfxAllocSys(sizeof(AttributeNode), 1));
        if (!node) abort_command(ABORT_NORMAL);
        std::memcpy(node->name, name, strnlen(name, sizeof node->name - 1));
        node->type = static_cast<uint8_t>(type);
        *tail = node;
        tail = &node->next;

        // The block is laid out as the stored record: a head whose first two bytes are kept for
        // the definition's index, then the values. Three integers take 4 + 12 = 16 bytes, two
        // reals 8 + 16 = 24, and the text "P-101" 3 + 5 = 8 with its closing zero.
        size_t size = 0;
        if (type == kAttrFlag) size = 2;
        else if (values > 0 && type == kAttrInteger) size = 4 + 4 * static_cast<size_t>(values);
        else if (values > 0 && type == kAttrReal) size = 8 + 8 * static_cast<size_t>(values);
        else if (values > 0) size = 3 + std::strlen(o->values.texts[first]);
        // A type that needs a value but got none keeps its node without a block; attach_attributes
        // skips it.
        if (!size) continue;
        auto* block = static_cast<unsigned char*>(gfxAllocSys(size, 1));
        if (!block) abort_command(ABORT_NORMAL);
        node->value = block;
        node->size = static_cast<int32_t>(size);
        for (int k = 0; k < values && type != kAttrFlag && type != kAttrText; ++k) {
            const char* s = o->values.texts[first + k];
            const char* end = s + std::strlen(s);
            // from_chars does not accept a leading plus. Text that is no number, or is out of
            // range, leaves v at 0.
            if (*s == '+') ++s;
            if (type == kAttrInteger) {
                long v = 0;
                std::from_chars(s, end, v);
                int32_t w = static_cast<int32_t>(v);
                std::memcpy(block + 4 + 4 * static_cast<size_t>(k), &w, 4);
            } else {
                double v = 0;
                std::from_chars(s, end, v);
                std::memcpy(block + 8 + 8 * static_cast<size_t>(k), &v, 8);
            }
        }
        // size - 2 is the text's length plus one, so the closing zero is copied too. Only the
        // first value of a text attribute is kept.
        if (type == kAttrText) std::memcpy(block + 2, o->values.texts[first], size - 2);
    }
    return head;
}

// Index (from 1) among e's records 22 of the value of `definition`, or 0.
static int value_index(int e, int definition) {
    for (int n = 1;; ++n) {
        Srec* r = dbGetSrec(ctx(), e, RecordType::ATTRIBUTE_VALUE, 0, n);
        if (!r) return 0;
        AttributeValue v;
        if (recordRead(r, &v) && v.definition == definition) return n;
    }
}

// Stores each node's value on the entity, making the definition if the drawing has none by that
// name. A value the entity already has for the definition is replaced, so when a name comes twice
// in the list the later one stays. A node that fails is skipped and the rest still go in.
void attach_attributes(int entity, const AttributeNode* list) {
    for (const AttributeNode* node = list; node; node = node->next) {
        if (!node->value || node->size < 2) continue;  // no value to store
        int def = dbFindAttrIndex(ctx(), node->name);
        if (!def) def = dbNewAttrEntity(ctx(), node->name, node->type);
        if (!def) continue;
        // Looked up before the new record is added; afterwards the search could find the new value
        // instead.
        int old = value_index(entity, def);
        if (!dbAddAttrMember(ctx(), def, entity)) continue;
        std::vector<unsigned char> body(node->value, node->value + node->size);
        int16_t id = static_cast<int16_t>(def);
        std::memcpy(body.data(), &id, 2);
        std::memcpy(node->value, &id, 2);
        // The new value goes in first: when it cannot be stored, the earlier
        // value (and its membership) stays.
        if (!dbAddSrec(ctx(), entity, RecordType::ATTRIBUTE_VALUE, node->type, node->size, body.data())) {
            // Membership is undone only if the entity had no earlier value, since an earlier value
            // still needs it.
            if (!old) dbRemoveAttrMember(ctx(), def, entity);
            continue;
        }
        if (old) dbDeleteSrec(ctx(), entity, RecordType::ATTRIBUTE_VALUE, 0, old);
    }
}

// ---------------------------------------------------------------------------
// Creation options

void creation_options(const ValueNode* list, int font_switch, CreationOptions* out) {
    *out = CreationOptions{};
    if (const ValueNode* o = find_option(kOptLayer, list)) out->layer = o->int_value;
    if (const ValueNode* o = find_option(kOptDepth, list)) out->depth = o->int_value;
    out->hard_font = current_hard_font();
    out->weight = current_weight();
    // A font_switch of 0 means the command has no such options. Otherwise the hard font and the
    // weight are the two option numbers after it, and a style option is looked at only when the
    // switch was not given.
    if (font_switch && find_option(font_switch, list)) {
        if (const ValueNode* o = find_option(font_switch + 1, list)) out->hard_font = o->int_value;
        if (const ValueNode* o = find_option(font_switch + 2, list)) out->weight = o->int_value;
    } else if (find_option(kOptStyle, list)) {
        const StyleOptions r = font_from_options(&out->style, list);
        if (r == StyleOptions::built) out->has_style = true;
        else if (r == StyleOptions::no_such_font) abort_command(ABORT_NORMAL);
    }
    // Comes last, so a missing font ends the command before the attribute blocks are allocated.
    out->attributes = attribute_options(list);
}

// The attributes go on after the redraw. The list is neither freed nor used up here, so the same
// options can serve several entities.
void finish_created_entity(int entity, const CreationOptions& options) {
    dbStackUndo(ctx(), entity, kUndoCreated);
    redraw_entity(entity, REDRAW_PLAIN);
    attach_attributes(entity, options.attributes);
}
