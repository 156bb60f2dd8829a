// Dynamic elements: value fields, bars, arrows, indicators, tag, mode and
// state texts, and the state symbols whose colours follow an element's tag.
// The mode file's lists give their animations.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "import/bailey/internal.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumtrend/lumtrend.h"

using cmd::ctx;

namespace {

// Builds the drawing parts of dynamic elements and gives them animations. Field 0 of an element
// line selects a builder, which places a text field or symbol first and then looks for a fitting
// list in the mode file; without one the part stays in the drawing unanimated. Outside symbol mode
// an element whose tag is unusable gets no animation, and most kinds are then shown grey.
// Animations follow one path: rvReadAniData supplies the structure, the builder fills it, and
// bailey_write_anim stores and frees it, so nothing may touch it after that call.
enum ElementCode : int {
    ED_TAG_TEXT = 42,
    ED_INDICATOR = 43,
    ED_INDICATOR2 = 61,
    ED_VALUE = 49,
    ED_BAR = 50,
    ED_ARROW = 51,
    ED_STATE_TEXT = 59,
    ED_RT = 100,
};
constexpr int kGreyLayer = 30;
constexpr int kVertical = 39;
constexpr uint16_t kBoxedSymbolFlags = 0x2C0;
constexpr uint16_t kStateSymbolFlags = 0x800;
constexpr double kTextHeightFactor = 0.8;
constexpr uint8_t kAlignPlain = 73, kAlignField = 201;

enum ArrowWay { ARROW_NONE, ARROW_LEFT, ARROW_RIGHT, ARROW_UP, ARROW_DOWN };
// Codes 41 to 44 and 73 to 76 name two sets of symbols for the same four directions. A code not
// listed keeps the name "bad_ed51_value" and ARROW_NONE.
const struct {
    int code;
    const char* symbol;
    ArrowWay way;
} kArrows[] = {{41, "leftaf", ARROW_LEFT}, {42, "rightaf", ARROW_RIGHT}, {43, "upaf", ARROW_UP},
               {44, "downaf", ARROW_DOWN}, {73, "lefta", ARROW_LEFT},    {74, "righta", ARROW_RIGHT},
               {75, "upa", ARROW_UP},      {76, "downa", ARROW_DOWN}};

// Each code has one text for state 0 and one for state 1: code 33 shows %PAR09 for 0 and %PAR10
// for 1.
const struct {
    int code, value;
    const char* text;
} kStateTexts[] = {{33, 0, "%PAR09"}, {33, 1, "%PAR10"}, {34, 0, "%PAR11"}, {34, 1, "%PAR12"},
                   {47, 0, "%PAR13"}, {47, 1, "%PAR14"}, {48, 0, "%PAR15"}, {48, 1, "%PAR16"}};

// The element's tag, copied out of the shared answer.
struct Tag {
    // found means the number has a tag record; usable also requires a name that bailey_tag_usable
    // accepts. A tag can be found but unusable, and get() still returns it then.
    bool found = false, usable = false;
    BaileyTag tag;
    const BaileyTag* get() const { return found ? &tag : nullptr; }
};
Tag tag_of(int number) {
    Tag t;
    if (const BaileyTag* b = bailey_lookup_tag(number)) {
        t.found = true;
        t.tag = *b;
        t.usable = bailey_tag_usable(b);
    }
    return t;
}

bool is_word(const std::string& w, const char* kind) { return w == kind; }

// The whole word must be a decimal number: "33" matches code 33, while "33a" and an empty word
// match nothing.
bool code_matches(const std::string& word, int code) {
    if (word == "*") return true;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    return end != word.c_str() && *end == 0 && v == code;
}

// The first list of kind `kind` with more than `more` words whose word 1
// matches and word 2 is "*" or the code.
const std::vector<std::string>* choose(const BaileyMode* m, const char* kind, size_t more, const Tag& t, int code) {
    if (!m) return nullptr;
    for (const auto& l : m->lists)
        if (l.size() > more && is_word(l[0], kind) && bailey_tag_matches(t.get(), l[1]) && code_matches(l[2], code))
            return &l;
    return nullptr;
}

// Word i of a chosen list; a missing one reads as empty, with a warning.
std::string word(const std::vector<std::string>& l, size_t i) {
    if (i < l.size()) return l[i];
    bailey_warn("a mode list has no word " + std::to_string(i + 1) + "; it reads as empty");
    return {};
}

// Fields 10 and 11 are width and decimals: 6 and 2 give "%6.2f".
std::string format_of(const BaileyLine& line) {
    char f[48];
    std::snprintf(f, sizeof f, "%%%d.%df", line.integer(10), line.integer(11));
    return f;
}

// The slot owns its text, so the old one is freed first; it must be null or come from malloc.
// `text` is a separate string, which lets a caller pass one derived from the slot's old contents.
void set_text(char** slot, const std::string& text) {
    std::free(*slot);
    *slot = rvCopyText(text.c_str());
}

void set4(double* c, double a, double b, double x, double y) {
    c[0] = a;
    c[1] = b;
    c[2] = x;
    c[3] = y;
}

// Stands in for a live value when the tag is unusable. With a field given, the asterisks become
// its child; a field of 0 leaves them unattached.
int grey_text(Point2 at, double height, uint8_t align, int field) {
    const int t = bailey_text_entity("*****", at, bailey_text_params(height, align, -1), kGreyLayer, 0);
    if (t && field) {
        const int16_t child = static_cast<int16_t>(t);
        dbConnect(ctx(), field, &child, 1, RecordType::CHILD_LIST, 1);
    }
    return t;
}

int element_field(const BaileyLine& line, uint8_t align) {
    return bailey_data_field({line.real(3), line.real(4)}, line.integer(6),
                             bailey_text_params(kTextHeightFactor * line.real(5), align, -1));
}

// Replaces variable and format in the field's animation and adds the alarm row before writing. A
// field without a variable animation is left as it is.
void variable_animation(int field, const std::string& variable, const std::string& format, int alarm_colour) {
    AniData* ani = rvReadAniData(ctx(), field, ANI_VARIABLE);
    if (!ani) return;
    set_text(&ani->variable->variable, variable);
    set_text(&ani->variable->format, format);
    bailey_add_alarm_item(ani, variable, alarm_colour);
    bailey_write_anim(field, ani);
}

void value_element(const BaileyLine& line, const Tag& t) {
    const Point2 a{line.real(3), line.real(4)}, b{a.x + 1, a.y + 1};
    const int sym = bailey_place("mvalue", a, &b, 1.0, 1.0, kSymbolTwoCorners, 1, 2);
    const int field = element_field(line, kAlignPlain);
    // The field becomes part of the symbol only when both were made; either may be 0, and the rest
    // copes with that.
    if (sym && field) {
        const int16_t child = static_cast<int16_t>(field);
        dbConnect(ctx(), sym, &child, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
    }
    if (!bailey_symbol_mode() && !t.usable) {
        grey_text(a, kTextHeightFactor * line.real(5), kAlignPlain, field);
        return;
    }
    // More than 4 words guarantees words 3 and 4. Word 5 may be missing, and word() then warns and
    // gives an empty limit.
    const auto* l = choose(bailey_modes().find(line.name, line.integer(0), -1), "mode", 4, t, line.integer(12));
    if (!l) return;
    const std::string expr = word(*l, 3);
    if (sym) {
        AniData* ani = rvReadAniData(ctx(), sym, ANI_RECTANGLE);
        if (ani) {
            AniRectangle* r = ani->rectangle;
            set_text(&r->expression, expr);
            set_text(&r->expression2, expr);
            set_text(&r->lower_left, "0");
            set_text(&r->upper_right, "1");
            set_text(&r->lower_left2, word(*l, 4));
            set_text(&r->upper_right2, word(*l, 5));
            // Equal start and end corners with the fixed limits 0 and 1 keep the rectangle's size
            // constant. The changing part is corners3, which carries the distance in field 13,
            // along y for a vertical element and along x otherwise.
            set4(r->corners1, 0, 0, 1, 1);
            set4(r->corners2, 0, 0, 1, 1);
            if (line.integer(1) == kVertical) set4(r->corners3, 0, 0, 0, line.real(13));
            else set4(r->corners3, 0, 0, line.real(13), 0);
            r->has_third = 1;
            bailey_write_anim(sym, ani);
        }
    }
    if (field) variable_animation(field, expr, format_of(line), line.integer(8));
}

// The rectangle animation of a boxed element's symbol, its expression that
// of the element's mode line (`*mode`); null when no mode line fits or the
// symbol has no such animation.
AniData* mode_rectangle(int sym, const BaileyLine& line, const Tag& t, const std::vector<std::string>** mode) {
    // The list has at least five words, so a caller may read words 3 and 4 freely. When a
    // structure is returned, the caller must pass it to bailey_write_anim; on null, *mode is left
    // unset.
    const auto* l = choose(bailey_modes().find(line.name, line.integer(0), -1), "mode", 4, t, line.integer(9));
    if (!l) return nullptr;
    AniData* ani = rvReadAniData(ctx(), sym, ANI_RECTANGLE);
    if (!ani) return nullptr;
    set_text(&ani->rectangle->expression, word(*l, 3));
    *mode = l;
    return ani;
}

void bar_element(const BaileyLine& line, const Tag& t) {
    const double x = line.real(3), y = line.real(4), w = line.real(5), h = line.real(10);
    const bool vertical = line.integer(1) == kVertical;
    const Point2 far = vertical ? Point2{x + w, y + h} : Point2{x + h, y + w};
    // The symbol is placed at half the bar's length while the outline takes all of it: a vertical
    // bar 20 wide and 100 high gets a box of 20 by 100 and a symbol of 20 by 50.
    const Point2 corner = vertical ? Point2{x + w, y + h / 2} : Point2{x + h / 2, y + w};
    std::vector<Point2> box = {{x, y}, {far.x, y}, far, {x, far.y}, {x, y}};
    PointLoop loop{box.data(), 4};
    bailey_finish(new_polygon_entity(&loop, 1, nullptr, line.integer(7), 1, active_viewport, 1));
    // Symbol mode counts as live whatever the tag, since the tag is not known until the symbol is
    // used.
    const bool live = bailey_symbol_mode() || t.usable;
    const int sym = bailey_place("bar", {x, y}, &corner, corner.x - x, corner.y - y, kBoxedSymbolFlags,
                                 live ? line.integer(6) : kGreyLayer, 2);
    if (!sym || !live) return;
    const std::vector<std::string>* l = nullptr;
    AniData* ani = mode_rectangle(sym, line, t, &l);
    if (!ani) return;
    AniRectangle* r = ani->rectangle;
    const std::string expr = word(*l, 3);
    set_text(&r->lower_left, word(*l, 4));
    set_text(&r->upper_right, word(*l, 5));
    // Corners are relative to the symbol's origin. They run from no length to full length: for the
    // 20 by 100 bar from (20, 0) to (20, 100), and for a horizontal bar the length lies along x.
    if (vertical) {
        set4(r->corners1, 0, 0, w, 0);
        set4(r->corners2, 0, 0, w, h);
    } else {
        set4(r->corners1, 0, 0, 0, w);
        set4(r->corners2, 0, 0, h, w);
    }
    bailey_add_alarm_item(ani, expr, line.integer(8));
    bailey_write_anim(sym, ani);
}

void arrow_element(const BaileyLine& line, const Tag& t) {
    const double x = line.real(3), y = line.real(4);
    // Integer division: a size of 40 gives 10 on each side of the axis, a size of 10 gives 2.
    const int s = line.integer(5), q = s / 4;
    const char* name = "bad_ed51_value";
    ArrowWay way = ARROW_NONE;
    for (const auto& a : kArrows)
        if (a.code == line.integer(1)) {
            name = a.symbol;
            way = a.way;
        }
    // The point of the line is the arrow's tip and the box extends backwards from it: at (100, 50)
    // with size 40, a left arrow covers (100, 40) to (140, 60), a right arrow (60, 40) to (100,
    // 60).
    Point2 lo{x, y}, hi{x, y};
    switch (way) {
    case ARROW_LEFT: lo = {x, y - q}, hi = {x + s, y + q}; break;
    case ARROW_RIGHT: lo = {x - s, y - q}, hi = {x, y + q}; break;
    case ARROW_UP: lo = {x - q, y - s}, hi = {x + q, y}; break;
    case ARROW_DOWN: lo = {x - q, y}, hi = {x + q, y + s}; break;
    case ARROW_NONE: break;
    }
    const bool grey = !bailey_symbol_mode() && !t.usable;
    const int sym = bailey_place(name, lo, &hi, hi.x - lo.x, hi.y - lo.y, kBoxedSymbolFlags,
                                 grey ? kGreyLayer : line.integer(6), 2);
    if (!sym) return;
    const std::vector<std::string>* l = nullptr;
    AniData* ani = mode_rectangle(sym, line, t, &l);
    if (!ani) return;
    AniRectangle* r = ani->rectangle;
    const std::string expr = word(*l, 3);
    set_text(&r->expression2, expr);
    set_text(&r->lower_left, "0");
    set_text(&r->upper_right, "1");
    set_text(&r->lower_left2, word(*l, 4));
    set_text(&r->upper_right2, word(*l, 5));
    set4(r->corners1, 0, 0, hi.x - lo.x, hi.y - lo.y);
    set4(r->corners2, 0, 0, hi.x - lo.x, hi.y - lo.y);
    // The distance in field 10 runs across the arrow's direction: an up or down arrow gets it
    // along x, a left or right arrow along y.
    if (way == ARROW_UP || way == ARROW_DOWN) set4(r->corners3, 0, 0, line.real(10), 0);
    else set4(r->corners3, 0, 0, 0, line.real(10));
    r->has_third = 1;
    bailey_write_anim(sym, ani);
}

void indicator_element(const BaileyLine& line, const Tag& t) {
    const bool grey = !bailey_symbol_mode() && !t.usable;
    const int sym = bailey_place("msdd_indicator", {line.real(3), line.real(4)}, nullptr, line.real(5), line.real(5),
                                 kBoxedSymbolFlags, grey ? kGreyLayer : line.integer(6), 0);
    if (!sym) return;
    const auto* l = choose(bailey_modes().find(line.name, line.integer(0), -1), "mode", 4, t, line.integer(1));
    if (!l) return;
    AniData* ani = rvReadAniData(ctx(), sym, ANI_GRAPHIC);
    if (!ani) return;
    ani->state->default_colour = 0;
    // The item starts at word 3, after the kind, the tag pattern and the code. If it is refused,
    // the animation is still written, with default colour 0 and no new row.
    bailey_add_anim_item(ani, t.get(), *l, 3, false);
    bailey_write_anim(sym, ani);
}

void tag_text_element(const BaileyLine& line, const Tag& t) {
    const int field = element_field(line, kAlignField);
    if (!field) return;
    if (!bailey_symbol_mode() && !t.usable) {
        grey_text({line.real(3), line.real(4)}, kTextHeightFactor * line.real(5), kAlignField, field);
        return;
    }
    // Only lists with more than 3 words are chosen, so word 3 can be read directly below.
    const auto* l = choose(bailey_modes().find(line.name, line.integer(0), line.integer(1)), "tag", 3, t,
                           line.integer(12));
    if (!l) return;
    std::string variable = (*l)[3];
    if (t.found && t.tag.has_name && !bailey_subst_tag(t.tag.name, &variable)) {
        bailey_warn("the tag name \"" + t.tag.name + "\" cannot stand in a variable; the field is not animated");
        return;
    }
    variable_animation(field, variable, format_of(line), line.integer(8));
}

void mode_text_element(const BaileyLine& line, const Tag& t, bool state_text) {
    const int field = element_field(line, kAlignField);
    if (!field || (!bailey_symbol_mode() && !t.usable)) return;
    const BaileyMode* m = bailey_modes().find(line.name, line.integer(0), line.integer(1));
    if (!m) return;
    AniData* ani = nullptr;
    // Unlike choose(), this takes every fitting list, and each one can add a row.
    for (const auto& l : m->lists) {
        if (l.size() <= 4 || !is_word(l[0], "mode") || !bailey_tag_matches(t.get(), l[1])) continue;
        // Read at the first fitting list only, so a field without one keeps its stored animation
        // unchanged.
        if (!ani) {
            ani = rvReadAniData(ctx(), field, ANI_VARIABLE);
            if (!ani) return;
            set_text(&ani->variable->variable, "*");
            ani->variable->default_colour = 0;
        }
        const int row = bailey_add_anim_item(ani, t.get(), l, 3, false);
        // A refused item adds no row, so there is nothing to set a text or colours on.
        if (row < 0) continue;
        std::string shown = l[2];
        if (state_text) {
            shown.clear();
            // The line's field 1 selects the pair and the list's word 2 the state: code 47 with
            // "1" shows %PAR14. With "*" both entries match and the later one stays. No match
            // leaves the text empty.
            for (const auto& s : kStateTexts)
                if (s.code == line.integer(1) && code_matches(l[2], s.value)) shown = s.text;
        }
        set_text(&ani->rows[row].shown, shown);
        ani->rows[row].colour = line.integer(7);
        // A second colour of 0 is stored as 16.
        ani->rows[row].colour2 = line.integer(6) ? line.integer(6) : 16;
    }
    if (ani) bailey_write_anim(field, ani);
}

// The first word at position 4 or later that begins an item.
size_t blink_item(const std::vector<std::string>& l) {
    for (size_t i = 4; i < l.size(); ++i)
        if (l[i] == "expression" || l[i] == "integer" || l[i] == "state") return i;
    return l.size();
}

void index_animation(int sym, const Tag& t, const BaileyMode* m, bool colon, int code, int state, bool range,
                     double low, double mid, bool blink) {
    // Two list shapes are read. Plain: "index", tag pattern, state, item. With colon: "mode", tag
    // pattern, code, "index", state, item. k is the position of "index" and mpos that of the
    // state, so the item begins at mpos + 1.
    const size_t k = colon ? 3 : 0, mpos = colon ? 4 : 2;
    AniData* ani = rvReadAniData(ctx(), sym, ANI_GRAPHIC);
    if (!ani) return;
    ani->state->default_colour = 0;
    for (const auto& l : m->lists) {
        if (l.size() < k + 3 || l[k] != "index" || !bailey_tag_matches(t.get(), l[1])) continue;
        if (colon && !(l.size() > 2 && l[0] == "mode" && code_matches(l[2], code))) continue;
        // A "*" is passed over here although code_matches accepts it: the state has to be named.
        if (l.size() <= mpos || !code_matches(l[mpos], state) || l[mpos] == "*") continue;
        const int row = bailey_add_anim_item(ani, t.get(), l, mpos + 1, false);
        // The limits can go in only after the row exists, since they replace marks in its stored
        // condition. "%g" writes 50.0 as "50".
        if (row >= 0 && range && ani->rows[row].condition) {
            char lo[32], md[32];
            std::snprintf(lo, sizeof lo, "%g", low);
            std::snprintf(md, sizeof md, "%g", mid);
            std::string c = bailey_replace_all("<LORANGE>", lo, ani->rows[row].condition);
            set_text(&ani->rows[row].condition, bailey_replace_all("<MIDRANGE>", md, c));
        }
        if (blink) bailey_add_anim_item(ani, t.get(), l, blink_item(l), true);
        // The first fitting list decides, even when its item was refused.
        break;
    }
    bailey_write_anim(sym, ani);
}

void mode_animation(int sym, const Tag& t, const BaileyMode* m, int field0, int a, int state, bool blink) {
    AniData* ani = rvReadAniData(ctx(), sym, ANI_GRAPHIC);
    if (!ani) return;
    ani->state->default_colour = 0;
    for (const auto& l : m->lists) {
        // The first fitting list of either shape wins, in file order. A "mode" list must name
        // field0 outright; "*" does not count.
        if (l.size() > 3 && l[0] == "mode" && bailey_tag_matches(t.get(), l[1]) && code_matches(l[2], field0) &&
            l[2] != "*") {
            bailey_add_anim_item(ani, t.get(), l, 3, false);
            break;
        }
        // Index lists count only while `state` does not exceed `a`: with a = 3, states up to 3 can
        // use them; with a = 0, no positive state can.
        if (a >= state && l.size() >= 4 && l[0] == "index" && bailey_tag_matches(t.get(), l[1]) &&
            code_matches(l[2], state) && l[2] != "*") {
            bailey_add_anim_item(ani, t.get(), l, 3, false);
            if (blink) bailey_add_anim_item(ani, t.get(), l, blink_item(l), true);
            break;
        }
    }
    // Reached also when no list fitted, so the structure is freed on this path too.
    bailey_write_anim(sym, ani);
}

}  // namespace

void bailey_add_alarm_item(AniData* ani, const std::string& expression, int colour) {
    const size_t colon = expression.find(':');
    if (!ani || colon == std::string::npos) return;
    // Keeps the text up to and including the first colon: "A1:LEVEL" gives the condition
    // "{A1:@B_alarm} >= 2". An expression without a colon gets no alarm row.
    const std::vector<std::string> item = {"expression", "{" + expression.substr(0, colon + 1) + "@B_alarm} >= 2", "1"};
    // A null tag skips the substitution, so the condition is stored exactly as built above.
    const int row = bailey_add_anim_item(ani, nullptr, item, 0, false);
    if (row >= 0) ani->rows[row].colour2 = colour;
}

void bailey_dynamic_element(const BaileyLine& line) {
    // Looked up once for all kinds; an element without a tag record passes on a Tag with found
    // false.
    const Tag t = tag_of(line.integer(2));
    switch (line.integer(0)) {
    case ED_TAG_TEXT: tag_text_element(line, t); break;
    case ED_INDICATOR:
    case ED_INDICATOR2: indicator_element(line, t); break;
    case 46:
    case 47:
    case 48:
    case 58:
    case 60: mode_text_element(line, t, false); break;
    case ED_STATE_TEXT: mode_text_element(line, t, true); break;
    case ED_VALUE: value_element(line, t); break;
    case ED_BAR: bar_element(line, t); break;
    case ED_ARROW: arrow_element(line, t); break;
    case ED_RT:
        bailey_text_entity("RT", {line.real(3), line.real(4)},
                           bailey_text_params(kTextHeightFactor * line.real(5), kAlignPlain, -1), kGreyLayer, 0);
        break;
    default: break;
    }
}

void bailey_state_symbol(const BaileyLine& line, const BaileyLine& element, int state) {
    const bool rs = line.key == bailey_key('r', 's');
    // An "rs" line has one more field in front, so name, position and layer all move up by one.
    const int base = rs ? 1 : 0;
    const Tag t = tag_of(element.integer(2));
    int layer = line.integer(base + 4);
    // Layer 0 suppresses the symbol only while the tag is usable. With an unusable tag it is drawn
    // grey and left unanimated, in symbol mode too.
    if (layer == 0 && t.usable) return;
    if (!t.usable) layer = kGreyLayer;
    const int sym = bailey_place(line.text(base), {line.real(base + 1), line.real(base + 2)}, nullptr, 1.0, 1.0,
                                 kStateSymbolFlags, layer, 0);
    if (!sym || !t.usable) return;
    const BaileyMode* m = bailey_modes().find(element.name, element.integer(0), element.integer(1));
    if (!m) return;
    const int kind = element.integer(1);
    const bool blink = element.integer(3) != 0;
    // Field 1 of the element, not field 0, picks the list shape here. Kind 45 alone passes limits,
    // from fields 5 and 6, to replace the range marks.
    switch (kind) {
    case 45: index_animation(sym, t, m, false, 0, state, true, element.real(5), element.real(6), blink); break;
    case 46: index_animation(sym, t, m, false, 0, state, false, 0, 0, blink); break;
    case 58: index_animation(sym, t, m, true, element.integer(4), state, false, 0, 0, blink); break;
    case 49: mode_animation(sym, t, m, line.integer(0), element.integer(6), state, blink); break;
    case 56:
    case 57: mode_animation(sym, t, m, line.integer(0), 0, state, blink); break;
    default: break;
    }
}
