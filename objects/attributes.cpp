// Attribute values: addatt, copyatts, delatt, mergatt, editap, chgfont and
// findstrings. The link and check commands are in attrlinks.cpp.
#include "objects/attributes.h"

#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "idents/idents.h"
#include "platform/lumsys/lumsys.h"
#include "objects/objects.h"
#include "platform/lumdb/attrmerge.h"
#include "platform/lumdb/lumdb.h"
#include "ui/attpage.h"

namespace {

DrawingContext* db() { return cmd::ctx(); }

// The attribute-value picks end the command, with the pick's code, when aborted.
constexpr PickEnds kAbortedPick{.aborted = ABORT_ENTITY_PICK, .abort_key = true};

// The name of an attribute value's definition, null when it has none.
const char* definition_name(const Srec* value) {
    // The value record stores the number of its definition, and the name is read from that entity.
    // The result points into the definition's record, so a caller that goes on to change the
    // database must copy it first, as copyatts does.
    AttributeValue v{};
    if (!recordRead(value, &v)) return nullptr;
    // The stored number is not taken on trust: it must still lead to an attribute definition.
    if (dbEntityType(db(), v.definition) != EntityType::ATTRIBUTE) return nullptr;
    int length = 0;
    const unsigned char* name = dbGetSrecData(db(), v.definition, RecordType::TEXT_STRING, 0, 1, &length);
    // A name without a terminator inside its record counts as no name, since callers read it as a
    // C string.
    return name && length > 0 && std::memchr(name, 0, size_t(length)) ? reinterpret_cast<const char*>(name) : nullptr;
}

// The attribute names of the Attributes option (its values, when given, are not read).
std::vector<std::string> named_attributes(const ValueNode* values) {
    // Names and values share one array in which a null entry closes each attribute, so only the
    // first text after a null, or at the start, is a name. The entries "A", "1", null, "B", "2"
    // give A and B.
    std::vector<std::string> names;
    const ValueNode* o = find_option(kOptAttributes, values);
    if (!o || !o->values.texts) return names;
    bool at_name = true;
    for (int i = 0; i < o->count; ++i) {
        const char* t = o->values.texts[i];
        if (!t) {
            at_name = true;
            continue;
        }
        if (at_name) names.emplace_back(t);
        at_name = false;
    }
    return names;
}

// Ignores case. An empty list matches nothing, so callers for which no names means every attribute
// must test for that themselves.
bool listed(const std::vector<std::string>& names, const char* name) {
    for (const std::string& n : names)
        if (strcasecmp(n.c_str(), name) == 0) return true;
    return false;
}

// ---------------------------------------------------------------- addatt

void step_integers(AttributeNode* list, int step) {
    // Changes the option list itself, so the next entity to be given the list gets the next
    // number. Only the first integer of a value moves; flags, reals, texts and values under 8
    // bytes stay as they are.
    for (AttributeNode* n = list; n; n = n->next) {
        if (n->type != kAttrInteger || n->size < 8 || !n->value) continue;
        int32_t v;
        // The value is a plain byte buffer, so the integer goes through memcpy and not through a
        // cast pointer.
        std::memcpy(&v, n->value + AttributeValue::kIntegerOffset, 4);
        v += step;
        std::memcpy(n->value + AttributeValue::kIntegerOffset, &v, 4);
    }
}

}  // namespace

// Add Attribute Attributes name value ... [Step n] [Drawing] : entities ... [: ...]
void addatt(ValueNode* values, char) {
    AttributeNode* list = attribute_options(values);
    // With Drawing the values go to the drawing's own entity; Step is not read and nothing is
    // picked.
    if (find_option(opt::addatt::drawing, values)) {
        dbStackUndo(db(), kDrawingEntity, kUndoChanged);
        attach_attributes(kDrawingEntity, list);
        abort_command(ABORT_NORMAL);
    }
    const ValueNode* step_option = find_option(opt::addatt::step, values);
    // The number after Step selects only the direction: 0 counts up by 1, any other number counts
    // down by 1. Without the option the step is 0 and the list stays unchanged.
    const int step = !step_option ? 0 : option_int(step_option, 0) == 0 ? 1 : -1;
    for (;;) {
        Picks r = pick_entities_or_end(10000, ENTS_PLAIN, msg::kelda::pick_entities, nullptr,
                                       {.aborted = ABORT_ENTITY_PICK, .abort_key = true, .empty_ends = true});
        // Undo is stacked before the entity changes, and the step comes after the attachment, so
        // the first entity gets the value as given. With 5 and a step of 1, three entities get 5,
        // 6 and 7, and a further round goes on from 8.
        for (int i = 0; i < r->count; ++i) {
            dbStackUndo(db(), r->ids[i], kUndoChanged);
            attach_attributes(r->ids[i], list);
            if (step) step_integers(list, step);
        }
        if (r->end != ':') return;
    }
}

// ---------------------------------------------------------------- copyatts

// Copy Attribute [Attributes name ...] : source, targets ... [: ...]
void copyatts(ValueNode* values, char) {
    // No names means that every value with a readable definition name is copied.
    const std::vector<std::string> only = named_attributes(values);
    for (;;) {
        Picks r = pick_entities_or_end(1000, ENTS_PLAIN, msg::kelda::pick_copy_source_then_targets, nullptr,
                                       kAbortedPick);
        // The first pick is the source and the rest are targets, so fewer than two entities leave
        // nothing to do.
        if (r->count < 2) give_up(r);
        const int source = r->ids[0];
        // Checked before any undo is stacked, so a source without values leaves the targets
        // untouched.
        if (!dbGetSrec(db(), source, RecordType::ATTRIBUTE_VALUE, 0, 1)) {
            print_message("app_msg", msg::app::no_values_to_copy);
            abort_command(ABORT_NORMAL);
        }
        for (int i = 1; i < r->count; ++i) {
            const int target = r->ids[i];
            dbStackUndo(db(), target, kUndoChanged);
            // The source's values are fetched again by position for each target, as a record
            // pointer kept from an earlier pass might no longer be good after dbAddAttr. The loop
            // ends at the first position with no record.
            for (int n = 1; Srec* v = dbGetSrec(db(), source, RecordType::ATTRIBUTE_VALUE, 0, n); ++n) {
                const char* name = definition_name(v);
                // A value whose definition has no usable name is skipped, since dbAddAttr is given
                // the attribute by name.
                if (!name || (!only.empty() && !listed(only, name))) continue;
                // Copies: the target's records may move while it changes.
                const std::string copied_name = name;
                const std::vector<unsigned char> body(v->data, v->data + v->length);
                const int sub = v->sub, length = v->length;
                // The element count comes from the record's length, with one element's width taken
                // up by what precedes the data.
                switch (sub) {
                case kAttrFlag: dbAddAttr(db(), target, copied_name.c_str(), 0, nullptr); break;
                // A 12-byte record gives 12 / 4 - 1 = 2 integers, read from byte 4.
                case kAttrInteger:
                    if (length >= 4) dbAddAttr(db(), target, copied_name.c_str(), length / 4 - 1, body.data() + 4);
                    break;
                // Reals start at byte 8: a 24-byte record gives 24 / 8 - 1 = 2 of them.
                case kAttrReal:
                    if (length >= 8) dbAddAttr(db(), target, copied_name.c_str(), length / 8 - 1, body.data() + 8);
                    break;
                case kAttrText:
                    // A text value is passed on only when a text can be read within the record's
                    // length.
                    if (const char* t = AttributeValue::text(body.data(), length))
                        dbAddAttr(db(), target, copied_name.c_str(), 1, t);
                    break;
                default: break;
                }
            }
        }
        if (r->end != ':') return;
    }
}

// ---------------------------------------------------------------- delatt

namespace {

// Gives 0 for a record that cannot be read, which delete_values takes as no definition to update.
int16_t value_definition(const Srec* v) {
    AttributeValue a{};
    return recordRead(v, &a) ? a.definition : 0;
}

// Deletes the matching values of one entity and returns how many went. The position advances only
// past a value that is kept, because after a deletion the next value takes the freed position.
// With A, B and C where A and B are listed, both go at position 1, then C is kept there and the
// loop ends at 2.
int delete_values(int e, bool all, const std::vector<std::string>& names) {
    int count = 0;
    for (int n = 1; Srec* v = dbGetSrec(db(), e, RecordType::ATTRIBUTE_VALUE, 0, n);) {
        const char* name = definition_name(v);
        // With all set, even a value whose definition has no readable name goes; by name, such a
        // value is kept.
        if (!all && !(name && listed(names, name))) {
            ++n;
            continue;
        }
        // Read before the deletion, as the record that holds the definition's number is about to
        // go.
        const int def = value_definition(v);
        dbStackUndo(db(), e, kUndoChanged);
        dbDeleteSrec(db(), e, RecordType::ATTRIBUTE_VALUE, 0, n);
        // Keeps the definition's side in step with the entity, which no longer holds this value.
        if (def) dbRemoveAttrMember(db(), def, e);
        ++count;
    }
    return count;
}

}  // namespace

// Delete Attribute [Attributes name ... | All] [Drawing] : entities ... [: ...]
void delatt(ValueNode* values, char) {
    const std::vector<std::string> names = named_attributes(values);
    // Names outrank All: when both are given, only the named attributes are deleted. With neither,
    // the command ends without deleting anything.
    const bool all = names.empty() && find_option(opt::delatt::all, values);
    if (names.empty() && !all) abort_command(ABORT_NORMAL);
    if (find_option(opt::delatt::drawing, values)) {
        print_message("app_msg", msg::app::attribute_values_deleted, delete_values(kDrawingEntity, all, names));
        abort_command(ABORT_NORMAL);
    }
    for (;;) {
        Picks r = pick_entities_or_end(10000, ENTS_PLAIN, msg::kelda::pick_entities, nullptr, kAbortedPick);
        int count = 0;
        // The count is the sum over the picked entities and starts again from 0 in each round.
        for (int i = 0; i < r->count; ++i) count += delete_values(r->ids[i], all, names);
        print_message("app_msg", msg::app::attribute_values_deleted, count);
        if (r->end != ':') return;
    }
}

// ---------------------------------------------------------------- mergatt

// Merge Attribute First name Second name [Into name] [Separator "s"]
void mergatt(ValueNode* values, char) {
    const ValueNode* first = find_option(opt::mergatt::first, values);
    const ValueNode* second = find_option(opt::mergatt::second, values);
    // Both attributes are required; Into and Separator are optional and passed as null when
    // absent.
    if (!first || !second) abort_command(ABORT_NORMAL);
    const ValueNode* into = find_option(opt::mergatt::into, values);
    const ValueNode* separator = find_option(opt::mergatt::separator, values);
    // The merge covers the database in one call. The callback prints each text it is handed on a
    // new line of the console.
    const int changed = dbMergeAttr(db(), option_text(first, 0), option_text(second, 0),
                                    into ? option_text(into, 0) : nullptr,
                                    separator ? option_text(separator, 0) : nullptr, [](const char* text) {
                                        console_print("\n");
                                        console_print(text);
                                    });
    // When nothing changed, the drawing needs neither regeneration nor a redraw.
    if (!changed) return;
    // Regenerates the types listed here throughout the drawing, before the single redraw at the
    // end, so that the redraw works from the updated entities.
    for (int e = dbNextEntity(db(), 0); e; e = dbNextEntity(db(), e)) {
        const int t = dbEntityType(db(), e);
        if (t == EntityType::TEXT || t == EntityType::TNODE || t == EntityType::SYMBOL || t == EntityType::TERMINAL ||
            t == EntityType::NETLINE)
            dbRegen(db(), e);
    }
    // The hook may be unset, in which case no redraw is asked for.
    if (cmd_hooks().redraw_all) cmd_hooks().redraw_all();
}

// ---------------------------------------------------------------- editap

// Edit Attribute [Page name] : entity [: ...]
void editap(ValueNode* values, char) {
    // A Page option holds for every round, while the AttPage attribute is looked up afresh for
    // each entity.
    const ValueNode* page_option = find_option(opt::editap::page, values);
    for (;;) {
        Picks r = pick_entities_or_end(1, ENTS_PLAIN, msg::kelda::identify_entities, nullptr,
                                       {.abort_key = true, .empty_ends = true});
        const int e = r->ids[0];
        // The end character is saved because the picks are released before the page opens, yet it
        // still decides whether another round follows.
        const char end = r->end;
        r.reset();
        const char* own = dbHasTextAttr(db(), e, "AttPage");
        // The Page option comes first, then the entity's own AttPage value. The name is copied
        // into a string, so it stays valid whatever is edited on the page.
        const std::string page = page_option ? option_text(page_option, 0) : own ? own : "";
        if (page.empty()) {
            print_message("app_msg", msg::app::entity_has_no_attribute_page);
        } else {
            // The entity stays highlighted while its page is in use and is drawn plain again
            // afterwards.
            redraw_entity(e, REDRAW_HIGHLIGHT);
            attribute_page(e, page.c_str(), 1);
            redraw_entity(e, REDRAW_PLAIN);
        }
        if (end != ':') return;
    }
}

// ---------------------------------------------------------------- chgfont

namespace {

// What chgfont applies, filled once by font_source and then used for every entity of every round.
// change_font looks at polygon_fill first, then soft, then the pen flags. With none of them set,
// the font data is removed and nothing takes its place.
struct FontSource {
    bool polygon_fill = false;  // from a polygon reference
    PatternFill fill{};
    bool has_fill = false;
    bool soft = false;
    KdFont kd{};
    bool font_given = false, weight_given = false;
    int font = 0, weight = 1;
};

// The types offered for Style. The mask is built on the first call and shared afterwards, so
// handing out its address is fine.
const EntityTypeMask& soft_targets() {
    static const EntityTypeMask m = entityTypeMaskOf({EntityType::STRING, EntityType::ARC, EntityType::ELLIPSE,
                                                      EntityType::LINE, EntityType::SPLINE, EntityType::XHATCH,
                                                      EntityType::NETLINE, EntityType::BSPLINE, EntityType::BEZIER});
    return m;
}
// The soft targets plus POLYGON, TEXT, TNODE, DIMENSION and SYMBOL.
const EntityTypeMask& all_targets() {
    static const EntityTypeMask m = entityTypeMaskOf(
        {EntityType::STRING, EntityType::ARC, EntityType::ELLIPSE, EntityType::POLYGON, EntityType::LINE,
         EntityType::SPLINE, EntityType::XHATCH, EntityType::TEXT, EntityType::TNODE, EntityType::DIMENSION,
         EntityType::SYMBOL, EntityType::NETLINE, EntityType::BSPLINE, EntityType::BEZIER});
    return m;
}
// Used after a polygon reference, since its pattern fill is given to polygons only.
const EntityTypeMask& polygon_targets() {
    static const EntityTypeMask m = entityTypeMaskOf({EntityType::POLYGON});
    return m;
}

// The new font data of the options; the targets it allows.
const EntityTypeMask* font_source(const ValueNode* values, FontSource* s, int* reference) {
    *reference = 0;
    // Pen comes before Style, and Style before Reference; the first one found decides. Font and
    // Weight are recorded separately, so that change_font can keep the one that was not given. Pen
    // alone sets neither flag.
    if (find_option(opt::chgfont::pen, values)) {
        if (const ValueNode* f = find_option(opt::chgfont::pen_font, values)) {
            s->font_given = true;
            s->font = option_int(f, 0);
        }
        if (const ValueNode* w = find_option(opt::chgfont::pen_weight, values)) {
            s->weight_given = true;
            s->weight = option_int(w, 0);
        }
        return &all_targets();
    }
    if (find_option(opt::chgfont::style, values)) {
        const StyleOptions built = font_from_options(&s->kd, values);
        // An unknown font ends the command before any entity is picked or changed.
        if (built == StyleOptions::no_such_font) abort_command(ABORT_NORMAL);
        s->soft = built == StyleOptions::built;
        return &soft_targets();
    }
    if (find_option(opt::chgfont::reference, values)) {
        // The reference keeps its highlight after this pick, and chgfont removes it once the
        // targets have been picked.
        Picks r = identify_entities(kActiveViewport, 1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_one_entity, nullptr,
                                    nullptr);
        if (!r || r->end == 0 || r->count != 1) give_up(r);
        *reference = r->ids[0];
        r.reset();
        // A polygon passes on its pattern fill, not its pen. If it has none, has_fill stays false
        // and the targets lose theirs too.
        if (dbEntityType(db(), *reference) == EntityType::POLYGON) {
            s->polygon_fill = true;
            s->has_fill = recordRead(dbGetSrec(db(), *reference, RecordType::FONT_DATA, kFontDataPatternFill, 1),
                                     &s->fill);
            return &polygon_targets();
        }
        // A result of 3 is taken as a soft font. The pen font and weight are kept as well, for
        // targets that cannot take a soft font.
        s->soft = entity_font_data(*reference, &s->font, &s->weight, &s->kd) == 3;
        s->font_given = s->weight_given = true;
        return &all_targets();
    }
    // With no option at all, every type in the mask may be picked and the entities simply lose
    // their font data.
    return &all_targets();
}

// Matters after a reference with a soft font, when texts, tnodes, dimensions and symbols may be
// picked too. change_font gives those the reference's pen instead.
bool takes_soft_font(int type) {
    return type != EntityType::TEXT && type != EntityType::TNODE && type != EntityType::DIMENSION &&
           type != EntityType::SYMBOL;
}

// The order matters: the entity is erased while its old font still applies, undo is stacked before
// any record changes, and the current pen is read before its record is deleted.
void change_font(int e, const FontSource& s) {
    redraw_entity(e, REDRAW_ERASE);
    dbStackUndo(db(), e, kUndoChanged);
    int own_font = 0, own_weight = 1;
    entity_font_data(e, &own_font, &own_weight, nullptr);
    // Removes every FONT_DATA record by deleting the first until none is left, so at most the one
    // added below remains.
    while (dbDeleteSrec(db(), e, RecordType::FONT_DATA, 0, 1)) {
    }
    const int type = dbEntityType(db(), e);
    if (s.polygon_fill) {
        if (s.has_fill) dbAddSrec(db(), e, RecordType::FONT_DATA, kFontDataPatternFill, sizeof s.fill, &s.fill);
    } else if (s.soft && takes_soft_font(type)) {
        dbAddSrec(db(), e, RecordType::FONT_DATA, kFontDataKdFont, sizeof s.kd, &s.kd);
    } else if (s.font_given || s.weight_given) {
        // A part that was not given keeps the entity's own value: with pen font 3 and weight 2,
        // Weight 5 alone stores font 3 and weight 5.
        const FontData pen = FontData::make(s.font_given ? s.font : own_font, s.weight_given ? s.weight : own_weight);
        dbAddSrec(db(), e, RecordType::FONT_DATA, kFontDataPen, sizeof pen, &pen);
    }
    // The entity is drawn again only when dbRegen reports success.
    if (dbRegen(db(), e)) redraw_entity(e, REDRAW_PLAIN);
}

}  // namespace

// Change Font [Pen [Font n] [Weight n] | Style name ... | Reference] : [reference] entities ... [: ...]
void chgfont(ValueNode* values, char) {
    FontSource source;
    int reference = 0;
    // The options, and the reference pick if there is one, are handled once, before the first
    // round of targets.
    const EntityTypeMask* targets = font_source(values, &source, &reference);
    for (bool first = true;; first = false) {
        Picks r = identify_entities(kActiveViewport, 10000, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_entities, targets,
                                    nullptr);
        // Done before the result is checked, so the reference loses its highlight even when the
        // command ends here.
        if (reference) {
            const int16_t id = static_cast<int16_t>(reference);
            unhighlight_entities(&id, 1);
        }
        if (!r || r->end == 0 || r->count == 0) {
            // A later round left with no targets is the way out; the first
            // one, after its reference was picked, came short of targets.
            if (first && reference) give_up_after(PickEnd{0, r ? r->end : '\0', true}, nullptr, 0);
            abort_command(ABORT_NORMAL);
        }
        // The picks were made with their highlights kept, so these are taken off before the
        // entities are erased and redrawn.
        unhighlight_entities(r->ids, r->count);
        for (int i = 0; i < r->count; ++i) change_font(r->ids[i], source);
        if (r->end != ':') return;
    }
}

// ---------------------------------------------------------------- findstrings

namespace {

// The caller must make sure that text.size() bytes can be read at data. strncasecmp stops at a
// zero byte, so the memchr turns down a stretch that contains one.
bool matches_at(const unsigned char* data, const std::string& text, bool case_sensitive) {
    return case_sensitive ? std::memcmp(data, text.data(), text.size()) == 0
                          : strncasecmp(reinterpret_cast<const char*>(data), text.c_str(), text.size()) == 0 &&
                                std::memchr(data, 0, text.size()) == nullptr;
}

// Slides the text over the record's raw bytes whatever the record's type, so it can be found at
// any offset. A 10-byte record and a 4-byte text are compared at offsets 0 to 6.
bool record_holds(const Srec* r, const std::string& text, bool case_sensitive) {
    if (!r->data || r->length < int(text.size())) return false;
    for (int at = 0; at + int(text.size()) <= r->length; ++at)
        if (matches_at(r->data + at, text, case_sensitive)) return true;
    // Plain ASCII has the same bytes in Latin-1 and UTF-8, so the search above was already
    // complete.
    if (gfxTextIsAscii(text)) return false;
    // A letter outside ASCII is also found in an older file's Latin-1 text,
    // both read as characters (UTF-8 is found above as it is).
    const std::string bytes(reinterpret_cast<const char*>(r->data), size_t(r->length));
    // A record of ASCII bytes cannot hold the non-ASCII letter being looked for, which also saves
    // the conversion.
    if (gfxTextIsAscii(bytes)) return false;
    // An é is the single byte E9 in Latin-1 but C3 A9 in UTF-8, so the two can only meet once both
    // sides are UTF-8.
    const std::string utf8 = gfxTextToUtf8(bytes), find = gfxTextToUtf8(text);
    const auto* u = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t at = 0; at + find.size() <= utf8.size(); ++at)
        if (matches_at(u + at, find, case_sensitive)) return true;
    return false;
}

}  // namespace

// Find Strings Text "s" [Case] [Mark]
void findstrings(ValueNode* values, char) {
    const ValueNode* text_option = find_option(opt::findstrings::text, values);
    const char* raw = text_option ? option_text(text_option, 0) : nullptr;
    // An empty text would match at every offset of every record, so it ends the command.
    if (!raw || !*raw) abort_command(ABORT_NORMAL);
    const std::string text = raw;
    const bool case_sensitive = find_option(opt::findstrings::case_, values) != nullptr;
    const bool mark = find_option(opt::findstrings::mark, values) != nullptr;
    console_print("\n");
    int hits = 0;
    for (int e = dbNextEntity(db(), 0); e; e = dbNextEntity(db(), e)) {
        // The walk does not narrow the records to one type, so each hit is reported with its type
        // and sub.
        for (int n = 1; Srec* r = dbGetSrec(db(), e, RecordType::UNKNOWN, 0, n); ++n) {
            if (!record_holds(r, text, case_sensitive)) continue;
            // The heading is printed just before the first hit, so a search without hits shows
            // only the closing message.
            if (hits++ == 0) print_message("app_msg", msg::app::entities_holding_text, text.c_str());
            print_message("app_msg", msg::app::text_found_in_record, e, int(r->type), int(r->sub));
            // Marking happens per record: an entity with two matching records is marked twice and
            // adds 2 to the hits, which count records and not entities.
            if (mark) {
                const int16_t id = static_cast<int16_t>(e);
                mark_entities(&id, 1);
            }
        }
    }
    if (hits) print_message("app_msg", msg::app::records_holding_text, hits);
    else print_message("app_msg", msg::app::no_entity_holds_text, text.c_str());
}

// Also registers the link commands, so one call covers both sets.
void objects_register_attributes() {
    register_command_handler("addatt", addatt);
    register_command_handler("copyatts", copyatts);
    register_command_handler("delatt", delatt);
    register_command_handler("mergatt", mergatt);
    register_command_handler("editap", editap);
    register_command_handler("chgfont", chgfont);
    register_command_handler("findstrings", findstrings);
    objects_register_attribute_links();
}
