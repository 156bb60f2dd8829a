// verent, hient and clrent: listing and counting entities, highlighting,
// marking or blinking them (picked, by attribute values or by symbol name),
// and clearing every highlight. None of them changes the drawing.
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "idents/idents.h"
#include "network/network.h"
#include "network/records.h"
#include "objects/symfiles.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"

using cmd::ctx;

namespace {

// The number given to hient's Action option. Any other value, 2 included, is no error: it reaches
// the default branch of act and calls dbMark.
enum : int { ACTION_MARK = 0, ACTION_HIGHLIGHT = 1, ACTION_FLAGGED_COLOUR = 3 };

constexpr int kManyEntities = 10000;
// Indexed by type minus EntityType::STRING, so the order must follow the entity types from STRING
// to BEZIER, with a name for each one in that range.
const char* const kPlurals[] = {"Strings",   "Arcs",     "Ellipses", "Cpoints", "Polygons",   "Lines",
                                "Splines",   "Xhatch",   "Text",     "Tnodes",  "Dimensions", "Symbols",
                                "Terminals", "Netlines", "BSplines", "Beziers"};

// Tallies the drawing in one walk, with the entity type itself as index, hence BEZIER + 1 slots.
// An entity whose type lies outside STRING to BEZIER gets no line of its own but is still in the
// total, so the total can exceed the sum of the lines.
void count_by_type() {
    long counts[EntityType::BEZIER + 1] = {};
    long total = 0;
    // The walk starts from 0 and ends when dbNextEntity returns 0, so 0 is never handled as an
    // entity.
    for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) {
        const int t = dbEntityType(ctx(), e);
        if (t >= 0 && t <= EntityType::BEZIER) ++counts[t];
        ++total;
    }
    std::string s = "\n";
    char line[64];
    for (int t = EntityType::STRING; t <= EntityType::BEZIER; ++t) {
        if (!counts[t]) continue;
        std::snprintf(line, sizeof line, " %-15s %8ld\n", kPlurals[t - EntityType::STRING], counts[t]);
        s += line;
    }
    std::snprintf(line, sizeof line, "\n %-15s %8ld\n", "Total", total);
    s += line;
    console_print(s.c_str());
}

// Applies hient's action to one entity. The marking and highlighting calls take an array of 16-bit
// ids, so the entity is passed to them as an array of one.
void act(int e, int action) {
    const int16_t id = static_cast<int16_t>(e);
    switch (action) {
    case ACTION_MARK: mark_entities(&id, 1); break;
    case ACTION_HIGHLIGHT: highlight_entities(&id, 1, 1); break;
    case ACTION_FLAGGED_COLOUR: redraw_entity(e, REDRAW_FLAGGED); break;
    default: dbMark(ctx(), e); break;
    }
}

// Reads the first TEXT_STRING record, which holds the name of attribute definitions and symbols
// alike. The text length is bounded by the record's length, and an entity without the record gives
// an empty string.
std::string name_of(int e) {
    int length = 0;
    const unsigned char* d = dbGetSrecData(ctx(), e, RecordType::TEXT_STRING, 0, 1, &length);
    return d ? std::string(reinterpret_cast<const char*>(d), TextString::length(d, length)) : std::string();
}

// The given value matches the stored record from the value's place on.
bool value_matches(const AttributeNode& given, const Srec& stored) {
    // With no value to compare, having the attribute is enough to match.
    if (given.type == 1 || given.size <= 2 || !given.value) return true;
    // Keeps the comparisons below inside the stored record. A stored record longer than the given
    // one can still match, as only the given bytes are compared.
    if (!stored.data || stored.length < given.size) return false;
    const int at = given.type == 2   ? AttributeValue::kIntegerOffset
                   : given.type == 3 ? AttributeValue::kRealOffset
                                     : AttributeValue::kTextOffset;
    if (at >= given.size) return true;
    // Text is compared without regard to case, and strncasecmp stops at the terminator. The other
    // types must agree byte for byte, so a real matches only when its bits are the same.
    if (given.type == 4)
        return strncasecmp(reinterpret_cast<const char*>(given.value + at),
                           reinterpret_cast<const char*>(stored.data + at), static_cast<size_t>(given.size - at)) == 0;
    return std::memcmp(given.value + at, stored.data + at, static_cast<size_t>(given.size - at)) == 0;
}

// Starts from the attribute definitions and not from the entities: each definition named in the
// given list leads to its members through its child list. The given attributes are alternatives,
// and an entity is acted on and counted once per matching attribute, so one that matches two of
// them adds 2 to the count.
int by_attributes(const AttributeNode* given, int action) {
    int count = 0;
    for (int def = kFirstAttrEntity; def < kFirstOrdinaryEntity; ++def) {
        if (dbEntityType(ctx(), def) != EntityType::ATTRIBUTE) continue;
        const std::string name = name_of(def);
        if (name.empty()) continue;
        // The first node of that name wins; a later node with the same name and another value is
        // not tried.
        const AttributeNode* match = nullptr;
        for (const AttributeNode* a = given; a && !match; a = a->next)
            if (strcasecmp(a->name, name.c_str()) == 0) match = a;
        if (!match) continue;
        int length = 0;
        const unsigned char* list = dbGetSrecData(ctx(), def, RecordType::CHILD_LIST, 0, 1, &length);
        // The ids are copied out before any action runs, so the loop does not depend on the
        // pointer into the definition's record. They are 2 bytes each, and an odd last byte is
        // ignored: a length of 5 gives 2 members.
        std::vector<int16_t> members;
        for (int i = 0; list && i + 1 < length; i += 2) {
            int16_t m;
            std::memcpy(&m, list + i, 2);
            members.push_back(m);
        }
        for (int16_t m : members) {
            // Being in the child list is not enough: the member must also hold a value of this
            // name, and that value is what gets compared.
            Srec* value = dbHasAttr(ctx(), m, name.c_str());
            if (!value || !value_matches(*match, *value)) continue;
            act(m, action);
            ++count;
        }
    }
    return count;
}

}  // namespace

// Verify Entity [Count | Number n | Drawing | All] [Head | Attributes] [Hex] [: entities ... [: ...]]
void verent(ValueNode* values, char) {
    // The options are tried in a fixed order: Count, Number, Drawing, All, then picking. Each
    // branch ends in abort_command, and the code below relies on that call not returning.
    if (find_option(opt::verent::count, values)) {
        count_by_type();
        abort_command(ABORT_NORMAL);
    }
    // Head wins when both Head and Attributes are given; with neither, the full listing is
    // printed.
    const RecordListing level = find_option(opt::verent::head, values)         ? RecordListing::head
                                : find_option(opt::verent::attributes, values) ? RecordListing::attributes
                                                                               : RecordListing::all;
    const bool hex = find_option(opt::verent::hex, values) != nullptr;
    if (const ValueNode* n = find_option(opt::verent::number, values)) {
        const int e = option_int(n, 0);
        // A negative type is how a number with no entity behind it shows up.
        if (dbEntityType(ctx(), e) < 0) print_message("app_msg", msg::app::entity_does_not_exist);
        else print_entity_records(e, level, hex);
        abort_command(ABORT_NORMAL);
    }
    if (find_option(opt::verent::drawing, values)) {
        print_entity_records(kDrawingEntity, level, hex);
        abort_command(ABORT_NORMAL);
    }
    if (find_option(opt::verent::all, values)) {
        for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) print_entity_records(e, level, hex);
        abort_command(ABORT_NORMAL);
    }
    // One pass per group of picks. Only a group ended with ':' asks for another.
    for (;;) {
        const Picks r = pick_entities_or_end(kManyEntities, ENTS_PLAIN, msg::kelda::pick_entities, nullptr, {});
        for (int16_t e : take_ids(r, nullptr)) print_entity_records(e, level, hex);
        if (r->end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Highlight Entity Action n [Attributes ... | Symbol pattern] [: entities ... [: ...]]
void hient(ValueNode* values, char) {
    // Without Action the command ends and touches nothing. Attributes then takes precedence over
    // Symbol, and entities are picked only when neither supplies the selection.
    const ValueNode* action_option = find_option(opt::hient::action, values);
    if (!action_option) abort_command(ABORT_NORMAL);
    const int action = option_int(action_option, 0);
    if (find_option(opt::hient::attributes, values)) {
        print_message("app_msg", msg::app::entities_found, by_attributes(attribute_options(values), action));
        abort_command(ABORT_NORMAL);
    }
    // A null pattern, not just a missing option, leads on to picking.
    if (const char* pattern = option_text(find_option(opt::hient::symbol, values), 0)) {
        int count = 0;
        for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) {
            if (dbEntityType(ctx(), e) != EntityType::SYMBOL) continue;
            const std::string name = name_of(e);
            if (!symbol_name_matches(name.c_str(), pattern)) continue;
            act(e, action);
            ++count;
        }
        print_message("app_msg", msg::app::entities_found, count);
        abort_command(ABORT_NORMAL);
    }
    for (;;) {
        // The pick mode depends on the action: only ACTION_HIGHLIGHT picks with
        // ENTS_KEEP_HIGHLIGHTS. Unlike in verent, an aborted pick ends the command with
        // ABORT_ENTITY_PICK.
        const Picks r = pick_entities_or_end(kManyEntities,
                                             action == ACTION_HIGHLIGHT ? ENTS_KEEP_HIGHLIGHTS : ENTS_PLAIN,
                                             msg::kelda::pick_entities, nullptr, {.aborted = ABORT_ENTITY_PICK});
        for (int16_t e : take_ids(r, nullptr)) act(e, action);
        if (r->end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Clear Highlight
void clrent(ValueNode*, char) {
    // The number reported comes from the highlights alone; what clear_all_status resets is not
    // counted.
    const int had = clear_all_highlights();
    clear_all_status();
    print_message("app_msg", msg::app::highlights_cleared, had);
    abort_command(ABORT_NORMAL);
}

// Ties the command names to their handlers.
void network_register_records() {
    register_command_handler("verent", verent);
    register_command_handler("hient", hient);
    register_command_handler("clrent", clrent);
}
