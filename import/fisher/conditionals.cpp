// Conditional colours: the single condition of a CONDITIONAL record, the
// multiple conditions of a conditional-colour file (".cdv" under cc/), and
// the copies a group's members take of their head's animation.
#include <cstdlib>
#include <strings.h>

#include "cmdproc/console.h"
#include "cmdkit/cmdkit.h"
#include "import/fisher/fisher_internal.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumtrend/lumtrend.h"

namespace {

void console(const std::string& text) { console_print(text.c_str()); }

// The operator name is matched without regard to case. Each result ends in a blank because the
// caller appends the comparison value directly after it; an unknown name gives an empty text.
const char* comparison(const std::string& op) {
    static const struct {
        const char* name;
        const char* text;
    } kOps[] = {{"EQ", "== "}, {"NE", "!= "}, {"GT", "> "}, {"GE", ">= "}, {"LT", "< "}, {"LE", "<= "}};
    for (const auto& o : kOps)
        if (strcasecmp(op.c_str(), o.name) == 0) return o.text;
    return "";
}

// Unlike comparison(), this matches exactly, so a lower-case "and" is not found. The results carry
// blanks on both sides because cdv_condition() joins the operands without separators.
const char* char_operator(const std::string& value) {
    static const struct {
        const char* name;
        const char* text;
    } kOps[] = {{"=", " == "},  {"<>", " != "}, {">", " > "},    {"<", " < "},
                {">=", " >= "}, {"<=", " <= "}, {"AND", " && "}, {"OR", " || "}};
    for (const auto& o : kOps)
        if (value == o.name) return o.text;
    return "";
}

bool begins(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// A ".cdv" name names a file of cc/ and nothing beyond it.
bool plain_file_name(const std::string& name) {
    // The name becomes part of a path below the home folder, so separators, drive colons and
    // variable signs are refused before any file is opened.
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '$' || c == '\0') return false;
    return true;
}

// One IF instruction at i: the row's condition and colours; the position of
// the next field to look at.
int cdv_condition(const FisherRecord& cond, const std::string& tag, AniItem& row, int i) {
    row.match = 2;
    std::string text;
    // The operands start six fields after INSTRUCTION, and each takes four fields, with its type
    // at +2 and its value at +3. Past the record's end field() gives "", which ends the loop on a
    // short record.
    int g = i + 6;
    while (cond.field(g) == "OPERAND") {
        const std::string& type = cond.field(g + 2);
        const std::string& value = cond.field(g + 3);
        // These operands add nothing to the condition, but their four fields are still stepped
        // over below.
        if (begins(type, "CMT") || begins(type, "OCC")) {
        } else if (begins(type, "ATTR")) {
            // With the tag T1, the operands ATTR PV, CHAR > and INT 50 build "{T1:PV} > 50". The
            // tag is used as passed in, without fisher_tag_name().
            text += "{" + tag + ":" + value + "}";
        } else if (begins(type, "CHAR")) {
            text += char_operator(value);
        } else if (begins(type, "INT") || begins(type, "REAL")) {
            text += value;
        } else {
            console("Don't know OPERAND " + type + "\n");
        }
        g += 4;
    }
    // Without a THEN the row keeps its empty settings. The caller's loop adds one to the result,
    // so g - 1 makes it look at field g itself, which may be the next INSTRUCTION.
    if (cond.field(g) != "INSTRUCTION" || cond.field(g + 4) != "THEN") return g - 1;
    std::free(row.condition);
    row.condition = rvCopyText(text.c_str());
    // The file's colour numbers are one below the layer numbers, so 4 selects layer 5. The first
    // colour goes to colour2 and the second to colour.
    row.colour2 = fisher_layer_colour(std::atoi(cond.field(g + 9).c_str()) + 1);
    row.colour = fisher_layer_colour(std::atoi(cond.field(g + 13).c_str()) + 1);
    return g + 9;
}

// A row colour of a member: on a polygon the colour moves to the second
// colour (the fill), elsewhere the colour is left unchanged.
void adjust(AniData* ani, int entity) {
    const bool polygon = dbEntityType(cmd::ctx(), entity) == EntityType::POLYGON;
    for (int i = 0; i < ani->row_count; ++i) {
        // The copy must come before colour is overwritten. A row with colour 5 and colour2 7
        // becomes -1000 and 5 on a polygon, but -1000 and 7 on other entities.
        if (polygon) ani->rows[i].colour2 = ani->rows[i].colour;
        ani->rows[i].colour = -1000;
    }
}

}  // namespace

// Each IF adds a row, numbered from 0 in file order, and the first OTHERWISE sets the default
// colour and ends the walk. The caller owns the result and releases it with rvFreeAniData().
AniData* fisher_cdv_animation(const FisherRecord& cond, const std::string& tag) {
    auto* ani = new AniData();
    ani->state = new AniState();
    int ifs = 0;
    for (int i = 0; i < cond.count(); ++i) {
        if (cond.field(i) != "INSTRUCTION") continue;
        if (cond.field(i + 4) == "IF") {
            AniItem& row = rvAppendAniItem(ani);
            row = AniItem{};
            row.value = ifs++;
            row.colour = row.colour2 = 0;
            i = cdv_condition(cond, tag, row, i);
        } else if (cond.field(i + 4) == "OTHERWISE") {
            ani->state->default_colour = fisher_layer_colour(std::atoi(cond.field(i + 9).c_str()) + 1);
            break;
        }
    }
    return ani;
}

// The file must open with an INFORMATION record, its END and then a COND_COLOR record, in that
// order; anything else gives null. Otherwise the caller owns the returned animation.
AniData* fisher_read_cdv(const FisherLists& lists, const std::string& name, const std::string& tag) {
    if (lists.home.empty() || !plain_file_name(name)) return nullptr;
    std::string text;
    if (!fisher_read_file(path_join(lists.home, "cc", name + ".cdv"), &text)) return nullptr;
    FisherSource in(std::move(text));
    FisherRecord info, end, cond;
    if (fisher_read_record(in, &info) != FisherRead::RECORD || info.id != FISHER_INFORMATION) return nullptr;
    if (fisher_read_record(in, &end) != FisherRead::RECORD || end.id != FISHER_END) return nullptr;
    if (fisher_read_record(in, &cond) != FisherRead::RECORD || cond.id != FISHER_COND_COLOR) return nullptr;
    return fisher_cdv_animation(cond, tag);
}

// A first field starting with "?" selects the single condition held in c itself. Otherwise field 4
// names the conditional-colour file and field 5 the tag its conditions refer to.
void fisher_apply_conditional(FisherImport& im, int entity, const std::vector<std::string>& c) {
    // Fields missing from a short record read as empty; the empty text is static so that the
    // returned reference stays valid.
    auto at = [&c](size_t i) -> const std::string& {
        static const std::string empty;
        return i < c.size() ? c[i] : empty;
    };
    DrawingContext* d = cmd::ctx();
    if (!at(0).empty() && at(0)[0] == '?') {
        AniData* ani = rvReadAniData(d, entity, ANI_GRAPHIC);
        if (!ani) return;
        // Colours here are layer numbers as they stand, without the one added for
        // conditional-colour files.
        ani->state->default_colour = fisher_layer_colour(std::atoi(at(13).c_str()));
        // Tag PT-101, parameter PV, operator GE and value 50 give "{PT_101:PV} >= 50". The
        // parameter is passed even when empty, so the colon after the name remains.
        const std::string condition = "{" + fisher_tag_name(at(5), &at(6)) + "} " + comparison(at(1)) + at(4);
        AniItem& row = rvAppendAniItem(ani);
        row = AniItem{};
        row.value = 1;
        row.match = 2;
        row.condition = rvCopyText(condition.c_str());
        row.colour = row.colour2 = fisher_layer_colour(std::atoi(at(11).c_str()));
        rvWriteAniData(d, entity, ani);
        rvFreeAniData(ani);
        dbAddAttr(d, entity, "ParamA", 1, "SingleConditional");
        return;
    }
    if (AniData* ani = fisher_read_cdv(im.lists, at(4), at(5))) {
        // The entity's other animation parts stay; the graphic part is the file's.
        AniData* stored = rvReadAniData(d, entity, ANI_STORED);
        if (stored) {
            // The swap leaves the old state and rows in ani, so the two frees below release each
            // part once. The row count must travel with its rows.
            std::swap(stored->state, ani->state);
            std::swap(stored->rows, ani->rows);
            std::swap(stored->row_count, ani->row_count);
            rvWriteAniData(d, entity, stored);
            rvFreeAniData(stored);
        } else {
            rvWriteAniData(d, entity, ani);
        }
        rvFreeAniData(ani);
    } else {
        console("Failed to configure conditional: " + at(4) + "\n");
    }
    // fisher_copy_conditional() reads this mark from a group's head to decide whether a member
    // takes the animation.
    dbAddAttr(d, entity, "ParamA", 1, "MultiConditional");
}

// A nonzero member receives an adjusted copy of the head's animation; zero adjusts the head
// itself. Copy to the members first: afterwards the head's row colours are -1000, and a polygon
// member would take that as its fill.
void fisher_copy_conditional(int head, int member) {
    DrawingContext* d = cmd::ctx();
    AniData* ani = rvReadAniData(d, head, ANI_STORED);
    if (!ani) return;
    if (member) {
        const char* kind = dbHasTextAttr(d, head, "ParamA");
        if (kind && (strcasecmp(kind, "SingleConditional") == 0 || strcasecmp(kind, "MultiConditional") == 0)) {
            // The text is copied so that the mark does not depend on the head's attribute pointer
            // staying valid while the member is written.
            const std::string copy = kind;
            adjust(ani, member);
            rvWriteAniData(d, member, ani);
            dbAddAttr(d, member, "ParamA", 1, copy.c_str());
        }
    } else {
        adjust(ani, head);
        rvWriteAniData(d, head, ani);
    }
    rvFreeAniData(ani);
}
