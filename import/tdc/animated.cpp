// The animated converters (VALUE, BAR, VARIANT, CONDITIONAL) and their
// post-passes: state propagation, variant members, bar sizes.
//
// What each converter makes carries the import marker
// (RecordType::IMPORT_MARKER, sub id kTdcMarkerSub) that the post-passes
// look for after symbol expansion: TDC_MARK_BAR on a bar symbol,
// TDC_MARK_VARIANT_MEMBER on a variant member, TDC_MARK_CONDITIONAL on a
// conditional symbol instance. The animation records go through the trend
// library; an AniData is held by a unique_ptr that frees it, and every text
// in it is a heap copy it owns.
#include "cmdproc/context.h"
#include "import/tdc/convert.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "import/tdc/names.h"
#include "import/tdc/passes.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumtrend/lumtrend.h"
#include "platform/lumview/lumview.h"

namespace tdc {

namespace {

using cmd::ctx;

// Link kinds and placement values of what the converters make.
constexpr int kLinkText = 1;  // a data field's text, in its child list
constexpr uint16_t kBarFlags = kSymbolTwoCorners | kSymbolFollowDepth | kSymbolFollowLayer;  // 0x2C0
constexpr uint16_t kConditionalFlags = kSymbolRelativeLayers;                                // 0x400
// The bar symbol is created at this depth and the text of a picture variable at the next one.
// Field nodes and conditional instances are created at depth 0.
constexpr int kBarDepth = -1;
constexpr int kFieldTextDepth = 2;

// Text parameters of value fields.
constexpr float kFieldCharWidth = 5.0f;
constexpr float kFieldSpacing = 0.6f;
constexpr uint8_t kFieldAlignment = 9;
constexpr uint16_t kFieldFlags = 0xA1;

// Row colour codes.
constexpr int32_t kUnchanged = -1000;
// Second colour of a reversed row. tdc_add_state_row negates it for blinking, as it negates an
// ordinary colour.
constexpr int32_t kReverseSecond = 16;

// unique_ptr calls this only for a non-null pointer, so a failed read needs no special case and
// each early return in the converters still frees its record.
struct AniFree {
    void operator()(AniData* a) const { rvFreeAniData(a); }
};
using Ani = std::unique_ptr<AniData, AniFree>;

// The result may be null, so callers test it before they touch a part. The kind passed decides
// which part they then use: variable, state or rectangle.
Ani read_ani(int entity, int kind) { return Ani(rvReadAniData(ctx(), entity, kind)); }

// Replaces a text the record owns. free accepts null, so an empty slot is fine. Because the text
// arrives as a std::string, it is already a separate copy when the old one is freed.
void set_text(char** slot, const std::string& text) {
    std::free(*slot);
    *slot = rvCopyText(text.c_str());
}

// Fills the four numbers of a corner pair: the first corner is the origin, the second (x, y).
// tdc_fix_bar_sizes relies on x being at index 2 and y at index 3.
void set_pair(double* c, double x, double y) {
    c[0] = 0;
    c[1] = 0;
    c[2] = x;
    c[3] = y;
}

// Null means that the attribute is absent, which callers treat as "leave the default".
const char* first_value(const Object& o, const char* name) {
    const Attribute* a = find_attribute(o, name);
    return a ? value_at(*a, 0) : nullptr;
}

// The first value of "EXPRESSION"; an empty one counts as none.
const char* expression_of(const Object& o) {
    const char* e = first_value(o, "EXPRESSION");
    return e && *e ? e : nullptr;
}

// A missing attribute equals nothing, so a field without REVERSE is not reversed and a bar without
// DIRECTION takes the branch that is not horizontal.
bool value_equals(const Object& o, const char* name, const char* word) {
    const Attribute* a = find_attribute(o, name);
    return a && value_is(*a, word);
}

bool ends_with_nocase(const std::string& text, const char* tail) {
    // The length test has to come first: with a text shorter than the tail, the unsigned
    // subtraction would wrap and the pointer would leave the string.
    const size_t n = std::strlen(tail);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, tail) == 0;
}

const Translator& translator() { return current_import().translator; }

// Every SYMBOL this import made carrying the marker, in database order. An
// earlier import's entities were finished by its own post-passes: doing it
// again would join a variant member's condition a second time.
std::vector<int> marked_symbols(TdcMark mark) {
    // The list is complete before any caller changes an entity, so the passes can rewrite records
    // and attributes without disturbing the walk through the database. Entity number 0 both starts
    // and ends that walk.
    std::vector<int> out;
    for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e))
        if (made_by_import(e) && dbEntityType(ctx(), e) == EntityType::SYMBOL && marker_of(e) == mark) out.push_back(e);
    return out;
}

// The family of an entity without the entity itself.
std::vector<int> family_members(int e) {
    // The call hands over a heap array that must be freed here. Index 0 is the entity itself,
    // hence the start at 1; a count of zero or less gives an empty list.
    int16_t* ids = nullptr;
    const int n = dbGenerateFamily(ctx(), e, &ids, 0);
    std::vector<int> out;
    for (int i = 1; i < n; ++i) out.push_back(ids[i]);
    std::free(ids);
    return out;
}

// A value field's text parameters and layer: with REVERSE ON the box takes
// the colour and the field goes to layer 0.
TextParameters field_params(const Object& o, double height, int* layer) {
    TextParameters p{};
    std::snprintf(p.font, sizeof p.font, "TDC");
    p.height = static_cast<float>(height);
    p.width = kFieldCharWidth;
    p.spacing = kFieldSpacing;
    p.alignment = kFieldAlignment;
    p.flags = kFieldFlags;
    p.box_colour = 0;
    *layer = object_colour(o);
    // With colour 5, a plain field gets box colour 0 and layer 5, a reversed one box colour 5 and
    // layer 0. The layer has to be copied into the box before it is cleared.
    if (value_equals(o, "REVERSE", "ON")) {
        p.box_colour = static_cast<int16_t>(*layer);
        *layer = 0;
    }
    return p;
}

}  // namespace

// ---- markers -----------------------------------------------------------------

void add_marker(int entity, TdcMark mark) {
    // Removes an earlier marker of this importer first, so marking an entity again replaces its
    // mark. Records under other sub ids are passed over. The loop stops at the deletion and does
    // not go on with record numbers counted before it.
    for (int n = 1; Srec* r = dbGetSrec(ctx(), entity, RecordType::IMPORT_MARKER, 0, n); ++n)
        if (r->sub == kTdcMarkerSub) {
            dbDeleteSrec(ctx(), entity, RecordType::IMPORT_MARKER, 0, n);
            break;
        }
    // Stored as a 32-bit integer because marker_of accepts a record only when its length is
    // exactly that size.
    const int32_t value = mark;
    dbAddSrec(ctx(), entity, RecordType::IMPORT_MARKER, kTdcMarkerSub, sizeof value, &value);
}

int32_t marker_of(int entity) {
    // Sub id 0 matches every sub id in a look-up: the importer's own record
    // is told from the Bailey markers (subs 1-4) here.
    for (int n = 1; Srec* r = dbGetSrec(ctx(), entity, RecordType::IMPORT_MARKER, 0, n); ++n) {
        if (r->sub != kTdcMarkerSub) continue;
        int32_t value = 0;
        // A marker of the wrong size or without data reads as 0, the same answer as no marker at
        // all.
        if (r->length != sizeof value || !r->data) return 0;
        // Copied out bytewise, so the record's data need not be aligned for an integer.
        std::memcpy(&value, r->data, sizeof value);
        return value;
    }
    return 0;
}

// ---- VALUE -------------------------------------------------------------------

int tdc_value(const Object& o, Box* box) {
    Point2 at{};
    double height = 0;
    // Without a usable cell position nothing has been created yet, so 0 can be returned with no
    // clean-up.
    if (!tdc_cell_position(o, &at, &height)) return 0;
    int layer = 0;
    const TextParameters p = field_params(o, height, &layer);
    const int field = new_point_entity(EntityType::TNODE, at, 0, layer, 0, active_viewport, 0);
    if (!field) return 0;
    // A field is not kept without its text parameters: if they cannot be stored, the new entity is
    // deleted again and the caller sees 0, as for any other failure.
    if (!dbAddSrec(ctx(), field, RecordType::TEXT_PARAMETERS, kTextParametersOwn, sizeof p, &p)) {
        dbDeleteEntity(ctx(), field);
        return 0;
    }
    dbRegen(ctx(), field);
    // The box is just the insertion point, both corners being equal; the extent of the text is not
    // in it.
    if (box) *box = Box{at.x, at.y, at.x, at.y};

    const char* expression = expression_of(o);
    const std::string expr = expression ? expression : "";
    // A dot decides between the two cases: with one, the expression is a point reference to
    // animate, without one it names a picture variable.
    if (expression && expr.find('.') == std::string::npos) {
        // A picture variable: shown by a linked text, not animated. "&name"
        // reads %(TDC_name); "$name" and a standard variable %(_TDC_name),
        // the "$" not being part of the name.
        const bool local = !expr.empty() && expr[0] == '&';
        const std::string name = !expr.empty() && (local || expr[0] == '$') ? expr.substr(1) : expr;
        // "&LEVEL" gives %(TDC_LEVEL), while "$LEVEL" and "LEVEL" both give %(_TDC_LEVEL). The
        // second form is the name that set_local in actions.cpp assigns, so S_INT(LEVEL, 3)
        // changes what such a field shows.
        const std::string text = (local ? "%(TDC_" : "%(_TDC_") + name + ")";
        const int t = new_text_entity_as_is(text.c_str(), at.x, at.y, 0, &p, nullptr, layer, kFieldTextDepth, 0, 1,
                                            active_viewport, 1);
        if (t) {
            const int16_t child = static_cast<int16_t>(t);
            // tdc_propagate_states follows this same link from the field to its text, so the
            // record type and link kind must stay the same in both places.
            dbConnect(ctx(), field, &child, 1, RecordType::CHILD_LIST, kLinkText);
            dbAddAttr(ctx(), t, "AnimGraphic", 0, nullptr);
            finish_created_entity(t, {});
        }
    } else if (expression) {
        std::string variable = translate_reference(expr);
        // Stays at this value when there is no FORMAT, so the suffix test below can only succeed
        // for a format that was really translated.
        FormatKind kind = TDC_FORMAT_NONE;
        std::optional<std::string> format;
        if (const char* f = first_value(o, "FORMAT")) format = translate_format(f, &kind);
        // The size test asks for at least one character before ":mode", which is itself five long.
        // With a text format, "P1:mode" becomes "P1:mode_S"; with any other format it stays as it
        // is.
        if (variable.size() > 5 && ends_with_nocase(variable, ":mode") && kind == TDC_FORMAT_TEXT) variable += "_S";
        // Without an animation record the field is still finished and returned, only unanimated.
        // The record's own format is replaced only when the object has one.
        if (Ani ani = read_ani(field, ANI_VARIABLE)) {
            set_text(&ani->variable->variable, variable);
            if (format) set_text(&ani->variable->format, *format);
            rvWriteAniData(ctx(), field, ani.get());
        }
    }
    finish_created_entity(field, {});
    return field;
}

// ---- BAR ---------------------------------------------------------------------

int tdc_bar(const Object& o, Box* box) {
    const Object* dims = find_child_of_type(o, TDC_DIMENSIONS);
    if (!dims) return 0;
    const Attribute* ll = find_attribute(*dims, "LOWER LEFT");
    const Attribute* ur = find_attribute(*dims, "UPPER RIGHT");
    Point2 corners[2]{};
    // Both corners must be present and readable before anything is made, so a bad DIMENSIONS child
    // leaves no partial bar behind.
    if (!ll || !ur || !value_as_point(*ll, &corners[0].x, &corners[0].y) ||
        !value_as_point(*ur, &corners[1].x, &corners[1].y))
        return 0;
    const double w = corners[1].x - corners[0].x, h = corners[1].y - corners[0].y;

    SymbolParameters sp{};
    // The scales carry the bar's exact width and height. tdc_fix_bar_sizes reads them back later
    // to replace the truncated sizes in the animation record.
    sp.x_scale = w;
    sp.y_scale = h;
    sp.flags = kBarFlags;
    const int colour = object_colour(o);
    const std::string symbol = shared_symbol_name("bar");
    // A nonzero result ends the conversion before an instance of the symbol is created.
    if (dbCacheSymbol(symbol.c_str()) != 0) return 0;
    const int bar = new_symbol_entity(corners, 0, 2, &sp, symbol.c_str(), colour, kBarDepth, 0, 1, active_viewport, 1);
    if (!bar) return 0;
    finish_created_entity(bar, {});
    add_marker(bar, TDC_MARK_BAR);
    if (box) *box = Box{corners[0].x, corners[0].y, corners[1].x, corners[1].y};

    // A bar without EXPRESSION has nothing to follow: it stays full, unanimated.
    const char* expression = expression_of(o);
    if (!expression) return bar;
    // From here on the bar exists and is marked, so a failure returns the bar and not 0.
    Ani ani = read_ani(bar, ANI_RECTANGLE);
    if (!ani) return bar;
    AniRectangle* r = ani->rectangle;
    set_text(&r->expression, translate_reference(expression));
    r->colour = colour;
    // Whole numbers go into the record at first. A bar of 120.7 by 40.2 gives W = 120 and H = 40;
    // tdc_fix_bar_sizes puts the exact values back.
    const double W = std::trunc(w), H = std::trunc(h);
    // The first pair is the empty bar, the second the full one. For 120 by 40, a horizontal bar
    // grows from (0, 40) to (120, 40), any other from (120, 0) to (120, 40).
    if (value_equals(o, "DIRECTION", "HORIZONTAL")) set_pair(r->corners1, 0, H);
    else set_pair(r->corners1, W, 0);
    set_pair(r->corners2, W, H);
    // The two limit expressions are copied as written, without translate_reference. A missing one
    // leaves what the record already holds.
    if (const char* low = first_value(o, "LOWER LEFT EXP")) set_text(&r->lower_left, low);
    if (const char* high = first_value(o, "UPPER RIGHT EXP")) set_text(&r->upper_right, high);
    rvWriteAniData(ctx(), bar, ani.get());
    return bar;
}

void tdc_fix_bar_sizes() {
    for (int bar : marked_symbols(TDC_MARK_BAR)) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(ctx(), bar, RecordType::SYMBOL_PARAMETERS, 0, 1, &length);
        // The length is checked before the copy, because a shorter record would make memcpy read
        // past its end. Such a bar keeps its sizes.
        if (!data || length < static_cast<int>(sizeof(SymbolParameters))) continue;
        SymbolParameters sp{};
        std::memcpy(&sp, data, sizeof sp);
        AniData* stored = rvReadAniData(ctx(), bar, ANI_STORED);
        Ani ani(stored);
        // A bar without EXPRESSION had no animation written by tdc_bar, so finding none here is
        // normal and the bar is passed over.
        if (!ani || !ani->rectangle) continue;
        AniRectangle* r = ani->rectangle;
        // A nonzero y in the first pair tells a horizontal bar, since tdc_bar writes (0, H) there
        // and (W, 0) otherwise. Only that one number is replaced; the zero beside it holds the
        // direction and must remain.
        if (r->corners1[3] != 0) r->corners1[3] = sp.y_scale;
        else r->corners1[2] = sp.x_scale;
        r->corners2[2] = sp.x_scale;
        r->corners2[3] = sp.y_scale;
        rvWriteAniData(ctx(), bar, ani.get());
    }
}

// ---- VARIANT -----------------------------------------------------------------

std::string tdc_negate_conditions(const IfStatement& statement, size_t n) {
    std::string out = "!(";
    // Tracks whether a term has been written, which the index cannot tell because untranslated
    // branches are skipped. For branches A and B with n = 2 the result is "!((A) || (B))".
    bool first = true;
    for (size_t i = 0; i < n && i < statement.branches.size(); ++i) {
        const Branch& b = statement.branches[i];
        if (!b.translated) continue;
        if (!first) out += " || ";
        out += "(" + *b.translated + ")";
        first = false;
    }
    return out + ")";
}

namespace {

// The condition under which the member of child number k shows: branch
// k - 1 of the variant's first IF statement; none for child 0, a missing
// branch or a variant without statements.
std::optional<std::string> member_condition(const StatementList& statements, int child) {
    if (child < 1 || statements.empty()) return std::nullopt;
    const IfStatement& s = statements.front();
    const size_t k = static_cast<size_t>(child - 1);
    if (k >= s.branches.size()) return std::nullopt;
    const Branch& b = s.branches[k];
    // An ELSE holds when no earlier branch does, so k, its own index, is passed as the count: an
    // ELSE at index 2 negates branches 0 and 1 and leaves itself out.
    if (b.kind == TDC_BRANCH_ELSE) return tdc_negate_conditions(s, k);
    // Empty when the branch could not be translated; the member is then created without a
    // condition.
    return b.translated;
}

void one_row(AniData* ani, const std::string& condition, const char* shown) {
    // The reference is filled at once, before anything else is appended. Both texts are copied
    // because the record frees its rows' texts itself.
    AniItem& row = rvAppendAniItem(ani);
    row = AniItem{};
    row.value = 0;
    row.match = 2;
    row.condition = rvCopyText(condition.c_str());
    row.shown = rvCopyText(shown);
    row.colour = kUnchanged;
    row.colour2 = kUnchanged;
}

}  // namespace

bool tdc_variant_subpicture(const StatementList& statements, int entity, int child) {
    const std::optional<std::string> condition = member_condition(statements, child);
    // False means only that no condition was attached. The entity stays as it is, and tdc_variant
    // still counts it as a member.
    if (!condition) return false;
    Ani ani = read_ani(entity, ANI_GRAPHIC);
    if (!ani) return false;
    ani->state->default_colour = 0;
    one_row(ani.get(), *condition, nullptr);
    rvWriteAniData(ctx(), entity, ani.get());
    return true;
}

bool tdc_variant_text(const StatementList& statements, const Object& member, int entity, int child) {
    const std::optional<std::string> condition = member_condition(statements, child);
    if (!condition) return false;
    Ani ani = read_ani(entity, ANI_VARIABLE);
    if (!ani) return false;
    set_text(&ani->variable->variable, "*");
    ani->variable->default_colour = 0;
    // The text shown while the condition holds is the member's own STRING; a missing one becomes
    // an empty text.
    const char* shown = first_value(member, "STRING");
    one_row(ani.get(), *condition, shown ? shown : "");
    rvWriteAniData(ctx(), entity, ani.get());
    return true;
}

bool tdc_variant(const Object& o, bool filing, Box* box) {
    // Read once for the whole variant, since all members take their conditions from the same
    // statement list.
    const StatementList statements = statements_of(translator(), o);
    std::vector<int> members;
    Box joined{};
    int child = 0;
    for (const auto& c : o.children) {
        Box member_box{};
        int e = 0;
        if (c->type == TDC_SUBPICTURE_REFERENCE) {
            e = tdc_subpicture_reference(*c, &member_box);
            if (e) tdc_variant_subpicture(statements, e, child);
        } else if (c->type == TDC_TEXT) {
            e = tdc_text(*c, TDC_MEMBER_VARIANT, &member_box);
            if (e) tdc_variant_text(statements, *c, e, child);
        }
        // Counted before the skip, so a child that made no entity still uses up its number and
        // later children keep their own branches. Child 2 takes branch 1 even if child 1 failed.
        ++child;
        if (!e) continue;
        add_marker(e, TDC_MARK_VARIANT_MEMBER);
        // The first box is taken whole. Joining it with the zeroed start value would stretch the
        // result to the origin.
        if (members.empty()) {
            joined = member_box;
        } else {
            joined.x0 = std::min(joined.x0, member_box.x0);
            joined.y0 = std::min(joined.y0, member_box.y0);
            joined.x1 = std::max(joined.x1, member_box.x1);
            joined.y1 = std::max(joined.y1, member_box.y1);
        }
        members.push_back(e);
    }
    // The first member lies deepest: n, n - 1, ... 1.
    const int n = static_cast<int>(members.size());
    for (int i = 0; i < n; ++i) {
        // The two redraws enclose the depth change, one at the old depth and one at the new, so
        // their order around dbSetDepth matters.
        redraw_entity(members[static_cast<size_t>(i)], 0);
        dbSetDepth(ctx(), members[static_cast<size_t>(i)], n - i);
        redraw_entity(members[static_cast<size_t>(i)], 1);
    }
    // False does not mean that nothing was made: without filing, the members exist all the same,
    // and the box is left untouched.
    if (!filing || members.empty()) return false;
    if (box) *box = joined;
    return true;
}

void tdc_mark_variant_members() {
    // The attributes go to the parts inside each member, not to the member itself, because
    // family_members leaves out the entity it is asked about.
    for (int member : marked_symbols(TDC_MARK_VARIANT_MEMBER))
        for (int part : family_members(member)) {
            dbAddAttr(ctx(), part, "AnimGraphic", 0, nullptr);
            dbAddAttr(ctx(), part, "Dependent", 0, nullptr);
        }
}

// ---- CONDITIONAL -------------------------------------------------------------

void tdc_add_state_row(AniData* ani, const std::optional<std::string>& after_goto, const Branch& branch, int colour,
                       bool reverse, bool blink) {
    AniItem& row = rvAppendAniItem(ani);
    row = AniItem{};
    // The row has already been appended, so this is its zero-based index: 0 for the first row, 1
    // for the second.
    row.value = ani->row_count - 1;
    row.match = 2;
    // For colour 5 a reversed row holds 5 and 16, or 5 and -16 when blinking. A plain row leaves
    // the first colour unchanged and holds 5, or -5 when blinking, as the second.
    if (reverse) {
        row.colour = colour;
        row.colour2 = blink ? -kReverseSecond : kReverseSecond;
    } else {
        row.colour = kUnchanged;
        row.colour2 = blink ? -colour : colour;
    }
    const std::string condition = branch.translated.value_or("");
    // With an earlier GOTO on A, a branch on B becomes "!(A) && (B)". The joined string is a
    // temporary that lives until the end of this statement, long enough for rvCopyText to copy it.
    row.condition = rvCopyText(after_goto ? ("!(" + *after_goto + ") && (" + condition + ")").c_str()
                                          : condition.c_str());
}

int tdc_conditional(const Object& o, Box* box) {
    // The name is derived from the object's offset, so the symbol must have been filed under the
    // same leaf before this call; otherwise symbol_facts fails and nothing is placed.
    const std::string name = shared_symbol_name(conditional_symbol_leaf(o.offset));
    SymbolFacts facts;
    if (!symbol_facts(name, &facts)) return 0;
    const double x0 = facts.x0, y0 = facts.y0;
    // Placed at the symbol's own lower left corner with scales of 1, so the box returned below is
    // the symbol's extent unchanged.
    const Point2 at{x0, y0};
    SymbolParameters sp{};
    sp.x_scale = 1.0;
    sp.y_scale = 1.0;
    sp.flags = kConditionalFlags;
    const int colour = object_colour(o);
    const int instance = new_symbol_entity(&at, 0, 1, &sp, name.c_str(), colour, 0, 0, 1, active_viewport, 1);
    if (!instance) return 0;
    add_marker(instance, TDC_MARK_CONDITIONAL);
    finish_created_entity(instance, {});
    if (box) *box = Box{x0, y0, x0 + facts.width, y0 + facts.height};

    if (!find_attribute(o, "EXPRESSION")) return instance;
    Ani ani = read_ani(instance, ANI_GRAPHIC);
    if (!ani) return instance;
    // The object's own colour is the default until an ELSE branch that sets a state replaces it.
    ani->state->default_colour = colour;
    // The condition of the most recent GOTO: later rows hold only when it
    // does not. An ELSE GOTO stands for "none of its statement's earlier
    // branches held".
    std::optional<std::string> after_goto;
    // Rows are added in source order, and the GOTO condition carries over from one statement to
    // the next.
    for (const IfStatement& s : statements_of(translator(), o))
        for (size_t i = 0; i < s.branches.size(); ++i) {
            const Branch& b = s.branches[i];
            // Minus one stands for "no colour set": a branch that only sets reverse or blink then
            // falls back to the object's colour.
            int set_colour = -1;
            bool reverse = false, blink = false;
            if (branch_set(b, &set_colour, &reverse, &blink)) {
                if (set_colour < 0) set_colour = colour;
                // An ELSE adds no row. Its colour and reverse become the default of the whole
                // record, so a later ELSE overwrites an earlier one.
                if (b.kind == TDC_BRANCH_ELSE) {
                    ani->state->default_colour = set_colour;
                    ani->state->reverse = reverse ? 1 : 0;
                } else {
                    tdc_add_state_row(ani.get(), after_goto, b, set_colour, reverse, blink);
                }
            } else if (branch_is_goto(b)) {
                // For IF A ... ELSE GOTO the stored condition is "!((A))", and a later branch on B
                // gets "!(!((A))) && (B)", which holds only when A does.
                after_goto = b.kind == TDC_BRANCH_ELSE ? std::optional<std::string>(tdc_negate_conditions(s, i))
                                                       : b.translated;
            }
        }
    rvWriteAniData(ctx(), instance, ani.get());
    return instance;
}

// ---- state propagation ---------------------------------------------------------

namespace {

// The conditional's default given to a member's animation: into its
// variable part, else its state part, else its rectangle.
void take_default(AniData* member, const AniState& def) {
    if (member->variable) {
        member->variable->default_colour = def.default_colour;
        member->variable->reverse = def.reverse;
    } else if (member->state) {
        member->state->default_colour = def.default_colour;
    } else if (member->rectangle) {
        member->rectangle->colour = def.default_colour;
    }
}

void propagate_into(int member, const AniData& states) {
    // An existing animation is preferred, so a bar keeps its rectangle and a field its variable; a
    // graphic one is started only for a member that has none.
    Ani ani = read_ani(member, ANI_STORED);
    if (!ani) ani = read_ani(member, ANI_GRAPHIC);
    if (!ani) return;
    if (states.state) take_default(ani.get(), *states.state);
    // A variant member keeps showing under its own condition as well.
    std::optional<std::string> own;
    std::string shown;
    // The single row is the one that one_row wrote for the variant. Its texts are copied into
    // strings here because the rows are freed before the new ones take their place.
    if (marker_of(member) == TDC_MARK_VARIANT_MEMBER && ani->row_count == 1) {
        own = ani->rows[0].condition ? ani->rows[0].condition : "";
        shown = ani->rows[0].shown ? ani->rows[0].shown : "";
    }
    // Allocated with new[] to match the delete[] used on the old array. The caller has made sure
    // that there is at least one row.
    auto* rows = new AniItem[static_cast<size_t>(states.row_count)];
    for (int i = 0; i < states.row_count; ++i) {
        const AniItem& from = states.rows[i];
        // This copies the text pointers too, so both must be replaced by fresh copies below;
        // otherwise two records would own and free the same text.
        rows[i] = from;
        const std::string condition = from.condition ? from.condition : "";
        if (own) {
            // A member shown under V that takes a state on A gets "(V) && (A)". It also keeps its
            // own text in place of the state's.
            rows[i].condition = rvCopyText(("(" + *own + ") && (" + condition + ")").c_str());
            rows[i].shown = rvCopyText(shown.c_str());
        } else {
            rows[i].condition = rvCopyText(condition.c_str());
            rows[i].shown = rvCopyText(from.shown);
        }
    }
    // The texts are separate heap copies, so they must be freed before the array that holds the
    // only pointers to them.
    for (int i = 0; i < ani->row_count; ++i) {
        std::free(ani->rows[i].condition);
        std::free(ani->rows[i].shown);
    }
    delete[] ani->rows;
    ani->rows = rows;
    ani->row_count = states.row_count;
    rvWriteAniData(ctx(), member, ani.get());
}

}  // namespace

void tdc_propagate_states() {
    for (int instance : marked_symbols(TDC_MARK_CONDITIONAL)) {
        Ani states = read_ani(instance, ANI_STORED);
        // A conditional without rows is left out entirely: its members take no default from it,
        // and its own animation is not removed below.
        if (!states || states->row_count < 1) continue;
        for (int member : family_members(instance)) {
            const int type = dbEntityType(ctx(), member);
            if (type == EntityType::TNODE) {
                // A field that shows a picture variable is animated through its linked text. A
                // field without that link takes the states itself.
                if (const int text = dbFirstIndex(ctx(), member, RecordType::CHILD_LIST, kLinkText)) member = text;
            } else if (type != EntityType::SYMBOL) {
                continue;
            }
            propagate_into(member, *states);
        }
        const EntityHeader* h = dbEntityHeader(ctx(), instance);
        const GfxElement element = entityElement(h);
        // By now the members have their own copies of the states. The instance keeps its animation
        // only if it has an element with graphics of its own to animate.
        if (!element || !gfxHasGraphicData(drawing_display(), element)) rvRemoveAniData(ctx(), instance);
    }
}

}  // namespace tdc
