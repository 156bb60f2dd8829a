// The builtins that read the open drawing: entities, their records, links,
// marks, attributes and the current viewport. Every record body is checked
// against its length before it is read.
#include "macro/kmac_adapter.h"

#include "cmdproc/context.h"
#include "macro/kmac.h"
#include "platform/lumdb/lumdb.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

using kmac::KmacCall;
using kmac::KmacToken;

// Null when no drawing is open. The builtins test it before any database call, and most then
// return with the call's result untouched. It reads the global anew each time, so nothing here
// holds on to a context.
DrawingContext* dc() { return drawing_context; }

// Gives the argument's token rather than its value: a builtin that returns an array needs the
// token to store into the variable it names.
KmacToken* arg(KmacCall& c, int n) { return kmac::kmac_argument(c.first, n); }

// kmac_evaluate evaluates the arguments before it dispatches the call, so the value is ready to
// read here. Its type is not checked.
int entity_of(KmacCall& c, int n) { return arg(c, n)->value.integer; }

// Empties the array before it is refilled. A store overwrites one element and never shrinks the
// variable, so 2 new values over 5 old ones would leave elements 2 to 4 behind. A name without a
// variable yet gives null, which kmac_clear_variable ignores.
void clear(KmacToken* name) { kmac::kmac_clear_variable(kmac::kmac_token_variable(name)); }

// A record's text: the bytes up to the first zero within its length.
std::string record_text(const Srec* rec) {
    if (!rec || !rec->data) return "";
    return std::string(reinterpret_cast<const char*>(rec->data), TextString::length(rec->data, rec->length));
}

// Also used with an attribute's definition entity, whose text string is the attribute's name.
std::string text_string_of(int e) {
    if (!dc()) return "";
    return record_text(dbGetSrec(dc(), e, RecordType::TEXT_STRING, 0, 1));
}

void set_text(KmacCall& c, const std::string& text) {
    c.has_text = true;
    c.text = text;
}

// The first member-list record of the type whose sub id is the link kind.
const Srec* member_list(int e, int type, int kind) {
    // Records are numbered from 1. The loop ends at the first match or at the null that follows
    // the last record, so null means no list of that kind. The caller has already checked that a
    // drawing is open.
    for (int n = 1;; ++n) {
        const Srec* rec = dbGetSrec(dc(), e, type, 0, n);
        if (!rec || rec->sub == kind) return rec;
    }
}

void links(KmacCall& c, int type) {
    if (!dc()) return;
    const Srec* rec = member_list(entity_of(c, 0), type, arg(c, 1)->value.integer);
    if (!rec) return;
    KmacToken* array = arg(c, 2);
    // Cleared only once a list is found; without one the macro's array keeps its old elements. An
    // empty list leaves the array empty and returns 0.
    clear(array);
    int n = MemberList::count(rec->length);
    for (int k = 0; k < n; ++k)
        kmac::kmac_store_variable(array, kmac::kmac_integer(MemberList::entry(rec->data, rec->length, k)), k);
    c.integer = n;
}

// The position in `values` is the macro's subscript, so the order in the callers' tables is part
// of the macro language. The array is not cleared: 3 values stored over 5 numbers leave elements 3
// and 4 as they were.
void store_reals(KmacToken* array, const double* values, int n) {
    for (int k = 0; k < n; ++k) kmac::kmac_store_variable(array, kmac::kmac_number(values[k]), k);
}

void vp_width(KmacCall& c) {
    const ViewportData* v = dc() ? dbViewport(dc(), active_viewport) : nullptr;
    c.real = v ? v->width : 0.0;
}

void vp_height(KmacCall& c) {
    const ViewportData* v = dc() ? dbViewport(dc(), active_viewport) : nullptr;
    c.real = v ? v->height : 0.0;
}

// Without a drawing the scale is 1, not 0 as for width and height, so a size multiplied or divided
// by it stays the same.
void vp_scale(KmacCall& c) { c.real = dc() ? dbViewportScale(dc(), active_viewport) : 1.0; }

void ent_family(KmacCall& c) {
    if (!dc()) return;
    // Starts as null so that the free below is harmless if no list is handed back. Otherwise the
    // list belongs to this function, which copies the ids into the array before releasing it.
    int16_t* ids = nullptr;
    int n = dbGenerateFamily(dc(), entity_of(c, 0), &ids, 0);
    KmacToken* array = arg(c, 1);
    clear(array);
    for (int k = 0; k < n; ++k) kmac::kmac_store_variable(array, kmac::kmac_integer(ids[k]), k);
    std::free(ids);
    c.integer = n;
}

void srec_coords(KmacCall& c) {
    if (!dc()) return;
    const Srec* rec = dbGetSrec(dc(), entity_of(c, 0), RecordType::COORDINATE_LIST, 0, 1);
    if (!rec) return;
    KmacToken* array = arg(c, 1);
    clear(array);
    int n = CoordinateList::count(rec->length);
    for (int k = 0; k < n; ++k) {
        // Zeroed in each round, so no point can carry over the coordinates of the one before.
        Point2 p{};
        CoordinateList::point(rec->data, rec->length, k, &p);
        kmac::kmac_store_variable(array, kmac::kmac_location(p.x, p.y), k);
    }
    c.integer = n;
}

void srec_arcp(KmacCall& c) {
    ArcParameters a{};
    // The drawing is tested first, since the lookup needs it. If the read fails, the array is left
    // alone and the 1 that reports success is not set.
    if (!dc() || !recordRead(dbGetSrec(dc(), entity_of(c, 0), RecordType::ARC_PARAMETERS, 0, 1), &a)) return;
    const double values[] = {a.radius, a.start_angle, a.end_angle};
    store_reals(arg(c, 1), values, 3);
    c.integer = 1;
}

void srec_ellipsep(KmacCall& c) {
    EllipseParameters p{};
    if (!dc() || !recordRead(dbGetSrec(dc(), entity_of(c, 0), RecordType::ELLIPSE_PARAMETERS, 0, 1), &p)) return;
    const double values[] = {p.major, p.minor, p.inclination, p.start_angle, p.end_angle};
    store_reals(arg(c, 1), values, 5);
    c.integer = 1;
}

void srec_textp(KmacCall& c) {
    TextParameters t{};
    if (!dc() || !recordRead(dbGetSrec(dc(), entity_of(c, 0), RecordType::TEXT_PARAMETERS, 0, 1), &t)) return;
    // The array holds doubles, so the alignment is converted and lands in element 5. The font name
    // of the same record is left to srec_tfont.
    const double values[] = {t.height,      t.width, t.angle, t.spacing, t.slant, static_cast<double>(t.alignment),
                             t.line_spacing};
    store_reals(arg(c, 1), values, 7);
    c.integer = 1;
}

void srec_tfont(KmacCall& c) {
    TextParameters t{};
    // Set before the early return, so the result is a text even when there are no parameters to
    // read.
    c.has_text = true;
    if (!dc() || !recordRead(dbGetSrec(dc(), c.slot[0].integer, RecordType::TEXT_PARAMETERS, 0, 1), &t)) return;
    // The font name may fill the whole field with no closing zero, so the search for its end stops
    // at the field's size.
    c.text.assign(t.font, strnlen(t.font, sizeof t.font));
}

void srec_symbolp(KmacCall& c) {
    SymbolParameters p{};
    if (!dc() || !recordRead(dbGetSrec(dc(), entity_of(c, 0), RecordType::SYMBOL_PARAMETERS, 0, 1), &p)) return;
    const double values[] = {p.x_scale, p.y_scale, p.angle};
    store_reals(arg(c, 1), values, 3);
    c.integer = 1;
}

// The symbol name of a SYMBOL entity: its text string record; empty for any
// other entity.
std::string symbol_name_of(int e) {
    if (!dc() || dbEntityType(dc(), e) != EntityType::SYMBOL) return "";
    return text_string_of(e);
}

void find_symbol(KmacCall& c) {
    if (!dc() || !c.slot[0].text) return;
    const std::string wanted = c.slot[0].text;
    // Entity 0 stands for none: it starts the walk and ends it. The first symbol in walk order
    // whose name matches exactly, case included, is returned.
    for (int e = dbNextEntity(dc(), 0); e; e = dbNextEntity(dc(), e)) {
        if (dbEntityType(dc(), e) == EntityType::SYMBOL && symbol_name_of(e) == wanted) {
            c.integer = e;
            return;
        }
    }
}

void srec_vpname(KmacCall& c) {
    int e = c.slot[0].integer;
    const ViewportData* v = nullptr;
    // Viewports are entities numbered from kFirstViewportEntity, so that entity is viewport 0 and
    // the next one viewport 1. The type test keeps other entities out of the subtraction.
    if (dc() && dbEntityType(dc(), e) == EntityType::VIEWPORT) v = dbViewport(dc(), e - kFirstViewportEntity);
    set_text(c, v ? viewport_name(*v) : "");
}

void srec_hfont(KmacCall& c) {
    KmacToken* font = arg(c, 1);
    KmacToken* weight = arg(c, 2);
    // Results are written back only when both arguments are names. Otherwise the call just tells
    // whether the entity has a pen font record.
    bool names = font->kind == kmac::KT_NAME && weight->kind == kmac::KT_NAME;
    if (names) {
        // The defaults, font 0 and weight 1, go in before the lookup, so both variables are set
        // even when it fails.
        kmac::kmac_assign(font, kmac::kmac_integer(0));
        kmac::kmac_assign(weight, kmac::kmac_integer(1));
    }
    FontData pen{};
    if (!dc() || !recordRead(dbGetSrec(dc(), entity_of(c, 0), RecordType::FONT_DATA, kFontDataPen, 1), &pen)) return;
    if (names) {
        kmac::kmac_assign(font, kmac::kmac_integer(pen.font()));
        kmac::kmac_assign(weight, kmac::kmac_integer(pen.weight()));
    }
    c.integer = 1;
}

void att_list(KmacCall& c) {
    if (!dc()) return;
    int e = entity_of(c, 0);
    KmacToken* array = arg(c, 1);
    int n = 0;
    // Records count from 1 and array elements from 0, so record n + 1 fills element n. When the
    // lookup returns null, n is the number stored.
    for (const Srec* rec; (rec = dbGetSrec(dc(), e, RecordType::ATTRIBUTE_VALUE, 0, n + 1)); ++n) {
        AttributeValue head{};
        recordRead(rec, &head);
        // The value record does not hold the name itself; it refers to the definition entity,
        // whose text string does.
        kmac::kmac_store_variable(array, kmac::kmac_text_value(text_string_of(head.definition).c_str()), n);
    }
    c.integer = n;
}

// The value record of attribute `name` on e when its value type is `type`.
const Srec* attribute(KmacCall& c, int type) {
    if (!dc()) return nullptr;
    const KmacToken* name = arg(c, 1);
    if (name->value.type != kmac::KMAC_TEXT) return nullptr;
    const Srec* rec = dbHasAttr(dc(), entity_of(c, 0), name->value.chars());
    // The record's sub id is its value type. Requiring a match keeps att_ivalue, for one, from
    // reading the bytes of a real as integers.
    return rec && rec->sub == type ? rec : nullptr;
}

void att_ivalue(KmacCall& c) {
    KmacToken* array = arg(c, 2);
    clear(array);
    // Element 0 exists and is 0 even if the attribute is missing or of another type. The returned
    // count tells that case from a stored 0.
    kmac::kmac_store_variable(array, kmac::kmac_integer(0), 0);
    const Srec* rec = attribute(c, kAttrInteger);
    if (!rec) return;
    int n = AttributeValue::valueCount(kAttrInteger, rec->data, rec->length);
    for (int k = 0; k < n; ++k) {
        int32_t v = 0;
        AttributeValue::integer(rec->data, rec->length, k, &v);
        kmac::kmac_store_variable(array, kmac::kmac_integer(v), k);
    }
    c.integer = n;
}

void att_rvalue(KmacCall& c) {
    KmacToken* array = arg(c, 2);
    clear(array);
    // kmac_integer and kmac_number both make a number value, so the reals stored below do not
    // reshape the variable.
    kmac::kmac_store_variable(array, kmac::kmac_integer(0), 0);
    const Srec* rec = attribute(c, kAttrReal);
    if (!rec) return;
    int n = AttributeValue::valueCount(kAttrReal, rec->data, rec->length);
    for (int k = 0; k < n; ++k) {
        double v = 0.0;
        AttributeValue::real(rec->data, rec->length, k, &v);
        kmac::kmac_store_variable(array, kmac::kmac_number(v), k);
    }
    c.integer = n;
}

void att_tvalue(KmacCall& c) {
    KmacToken* variable = arg(c, 2);
    // The empty text goes in first, so a missing attribute leaves "" in element 0 and not the text
    // of an earlier call.
    kmac::kmac_store_variable(variable, kmac::kmac_text_value(""), 0);
    const Srec* rec = attribute(c, kAttrText);
    const char* text = rec ? AttributeValue::text(rec->data, rec->length) : nullptr;
    if (!text) return;
    kmac::kmac_store_variable(variable, kmac::kmac_text_value(text), 0);
    c.integer = 1;
}

void rmmi_par(KmacCall& c) {
    c.has_text = true;
    if (!dc()) return;
    const char* wanted = c.slot[1].text ? c.slot[1].text : "";
    for (int n = 1;; ++n) {
        const Srec* rec = dbGetSrec(dc(), c.slot[0].integer, RecordType::RAVONA_MMI_PARAMETER, 0, n);
        if (!rec) return;
        int name = RavonaMmiParameter::nameLength(rec->data, rec->length);
        // A negative length means there is no name to compare. Skipping it also keeps it from
        // turning into a huge size in the casts below.
        if (name < 0) continue;
        std::string text = record_text(rec);
        if (strncasecmp(text.c_str(), wanted, static_cast<std::size_t>(name)) == 0) {
            // Skips the name and the one character after it: with a name of 4 characters the value
            // starts at index 5.
            c.text = text.substr(static_cast<std::size_t>(name) + 1);
            return;
        }
    }
}

// Wraps a one-line builtin so that its body runs only with a drawing open. The plus turns the
// lambda into a plain function pointer for the table. A comma in the body must stand inside
// parentheses, or the preprocessor takes it for a second argument.
#define DB(body)       \
    +[](KmacCall& c) { \
        if (dc()) {    \
            body;      \
        }              \
    }

}  // namespace

void kmac_install_drawing_builtins() {
    struct Row {
        const char* name;
        kmac::KmacFunction function;
    };
    // One row for each builtin. Plain functions test for the drawing themselves, while the DB rows
    // leave that to the macro.
    const Row rows[] = {
        {"vp_width", vp_width},
        {"vp_height", vp_height},
        {"vp_scale", vp_scale},
        {"last_ent", +[](KmacCall& c) { c.integer = dc() ? dbLastEntity() : 0; }},
        {"next_ent", DB(c.integer = dbNextEntity(dc(), c.slot[0].integer))},
        {"ent_type", DB(c.integer = dbEntityType(dc(), c.slot[0].integer))},
        {"ent_layer", DB(c.integer = dbEntityLayer(dc(), c.slot[0].integer))},
        {"ent_depth", DB(c.integer = dbEntityDepth(dc(), c.slot[0].integer))},
        {"ent_viewport", DB(c.integer = dbEntityViewport(dc(), c.slot[0].integer))},
        {"ent_family", ent_family},
        {"mark", DB(dbMark(dc(), c.slot[0].integer))},
        {"unmark", DB(dbUnmark(dc(), c.slot[0].integer))},
        {"marked", DB(c.integer = dbMarked(dc(), c.slot[0].integer))},
        {"srec_coords", srec_coords},
        {"srec_arcp", srec_arcp},
        {"srec_ellipsep", srec_ellipsep},
        {"srec_string", +[](KmacCall& c) { set_text(c, text_string_of(c.slot[0].integer)); }},
        {"srec_vpname", srec_vpname},
        {"srec_child", +[](KmacCall& c) { links(c, RecordType::CHILD_LIST); }},
        {"srec_mutual", +[](KmacCall& c) { links(c, RecordType::EQUAL_LIST); }},
        {"srec_parent", +[](KmacCall& c) { links(c, RecordType::PARENT_LIST); }},
        {"srec_hfont", srec_hfont},
        {"srec_textp", srec_textp},
        {"srec_tfont", srec_tfont},
        {"srec_symbolp", srec_symbolp},
        {"find_symbol", find_symbol},
        {"symbol_name", +[](KmacCall& c) { set_text(c, symbol_name_of(c.slot[0].integer)); }},
        {"att_list", att_list},
        {"att_type", DB(c.integer = dbAttrType(dc(), c.slot[0].text ? c.slot[0].text : ""))},
        {"att_ivalue", att_ivalue},
        {"att_rvalue", att_rvalue},
        {"att_tvalue", att_tvalue},
        {"att_present",
         DB(c.integer = dbHasAttr(dc(), c.slot[0].integer, c.slot[1].text ? c.slot[1].text : "") != nullptr)},
        {"rmmi_par", rmmi_par},
    };
    // The table lasts only for this call, but the names are string literals and the functions are
    // static code, so both outlive it.
    for (const Row& r : rows) kmac::kmac_install_builtin(r.name, r.function);
}
