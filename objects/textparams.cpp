// Text parameters: text_options, the viewport defaults for new texts, the
// printer of one record, and the commands seltext (set a viewport's
// defaults), listtext (list them) and chgtext (change picked texts).
#include "objects/textparams.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "draw/strings.h"
#include "cmdkit/cmdkit.h"
#include "idents/idents.h"
#include "objects/objcommon.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"

namespace {

// text_options reads the text options by the names Draw Text gives them (the
// options below the text flag come from the one modifier file these commands
// share); each caller's command keeps the flag and the pen at those numbers.
static_assert(reads_text_options_at(opt::chgtext::text, opt::chgtext::font, opt::chgtext::weight));
static_assert(reads_text_options_at(opt::seltext::text, opt::seltext::font, opt::seltext::weight));
// Draw Net calls these options labelfont and labelweight. The names may differ, but the numbers
// must match, or the build stops here.
static_assert(reads_text_options_at(opt::drawnet::text, opt::drawnet::labelfont, opt::drawnet::labelweight));

constexpr int kTargetCapacity = 5000;
// Layout of the pen word as read_pen takes it apart: font in bits 0 to 3, weight in bits 8 to 11.
// A word of 0x0302 reads as font 2, weight 3, and other bits are ignored.
constexpr uint16_t kPenFontBits = 0x000F;
constexpr int kPenWeightShift = 8;
constexpr uint16_t kPenWeightBits = 0x0F00;
// Fill flags that make a pattern fill worth keeping as a viewport default.
constexpr uint16_t kFillKept = kFillColourGiven | kFillPatternGiven;

bool has_option(const ValueNode* list, int option) { return find_option(option, list) != nullptr; }

// Viewport defaults are stored as records on the viewport's own entity, and these entities are
// numbered in a row by viewport.
int viewport_entity(int v) { return kFirstViewportEntity + v; }

// The current viewport, as new texts use it.
int current_viewport() { return active_viewport >= 0 && active_viewport < kViewportCount ? active_viewport : 0; }

// Reads the pen word of the Font data pen record (kFontDataPen): font and weight as the
// text records keep them.
bool read_pen(int e, int* font, int* weight) {
    FontData pen;
    // When there is no readable pen record, font and weight are left untouched, so the values the
    // caller set beforehand stay in force.
    if (!recordRead(dbGetSrec(cmd::ctx(), e, RecordType::FONT_DATA, kFontDataPen, 1), &pen)) return false;
    *font = pen.pen & kPenFontBits;
    *weight = (pen.pen & kPenWeightBits) >> kPenWeightShift;
    return true;
}

// Deletes every record of that type and sub id.
void delete_all(int e, int type, int sub) {
    // Repeats the same delete until the call reports nothing deleted, so duplicates all go and
    // having no such record is fine.
    while (dbDeleteSrec(cmd::ctx(), e, type, sub, 1)) {
    }
}

// Writes the fill and pen of a template onto e (after their old records went).
bool write_companions(int e, const TextTemplate& t) {
    // Only adds records and never replaces one, which is why callers run delete_all first:
    // otherwise an old pen would remain when the new one is the default and is not written.
    // Returns false as soon as an add fails.
    DrawingContext* d = cmd::ctx();
    if (t.has_fill && !dbAddSrec(d, e, RecordType::FONT_DATA, kFontDataPatternFill, sizeof t.fill, &t.fill))
        return false;
    if (t.has_pen && !pen_is_default(t.hard_font, t.weight)) {
        const FontData pen = FontData::make(t.hard_font, t.weight);
        if (!dbAddSrec(d, e, RecordType::FONT_DATA, kFontDataPen, sizeof pen, &pen)) return false;
    }
    return true;
}

// Degrees to the precision the record keeps its angles in.
double degrees(float radians) { return static_cast<float>(static_cast<double>(radians) * cmd::kDegree); }

// A typed angle in degrees as stored radians; a negative angle gains a turn.
float option_angle(const ValueNode* o, bool add_turn) {
    // With add_turn, -90 becomes 270 and is stored as about 4.712 radians. Just one turn is added,
    // so -400 ends at -40. The text angle asks for this, while the slant keeps its sign.
    double deg = option_real(o, 0);
    if (add_turn && deg < 0) deg += 360.0;
    return static_cast<float>(deg / cmd::kDegree);
}

// The bit operations are done in int, so the result is cast back to the 16 bits of the record
// field.
void set_flag(uint16_t* flags, uint16_t bit, bool on) {
    if (on) *flags = static_cast<uint16_t>(*flags | bit);
    else *flags = static_cast<uint16_t>(*flags & ~bit);
}

// Built on the first call and kept from then on, so callers can pass its address to the pick
// functions.
const EntityTypeMask& target_mask() {
    static const EntityTypeMask m = entityTypeMaskOf({EntityType::TEXT, EntityType::TNODE, EntityType::DIMENSION});
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------
// Defaults and templates

bool viewport_text_defaults(int v, TextTemplate* out) {
    *out = TextTemplate{};
    DrawingContext* d = cmd::ctx();
    const int e = viewport_entity(v);
    // Without a drawing context nothing is read: the built-in parameters are filled in and the
    // result is false, with no fill and no pen.
    bool own = d && recordRead(dbGetSrec(d, e, RecordType::TEXT_PARAMETERS, kTextParametersDefault, 1), &out->params);
    if (!own) out->params = *default_text_font();
    if (!d) return false;
    // Fill and pen are read even when the viewport has no text parameters of its own. The return
    // value speaks for the parameters alone, so callers check has_fill and has_pen separately.
    out->has_fill = recordRead(dbGetSrec(d, e, RecordType::FONT_DATA, kFontDataPatternFill, 1), &out->fill);
    // text_options copies the fill without looking at has_fill, so it has to be all zero when no
    // record was read.
    if (!out->has_fill) std::memset(&out->fill, 0, sizeof out->fill);
    out->has_pen = read_pen(e, &out->hard_font, &out->weight);
    return own;
}

// Counterpart of viewport_text_defaults for a single entity, with no fallback to the built-in
// parameters: an entity without its own record gives false, and the caller must then leave the
// template alone.
bool entity_text_template(int e, TextTemplate* out) {
    *out = TextTemplate{};
    DrawingContext* d = cmd::ctx();
    if (!recordRead(dbGetSrec(d, e, RecordType::TEXT_PARAMETERS, kTextParametersOwn, 1), &out->params)) return false;
    out->has_fill = recordRead(dbGetSrec(d, e, RecordType::FONT_DATA, kFontDataPatternFill, 1), &out->fill);
    out->has_pen = read_pen(e, &out->hard_font, &out->weight);
    return true;
}

// ---------------------------------------------------------------------------
// text_options

namespace {

// The fields of step 3, in the order they are applied.
void apply_font_and_size(const ValueNode* list, TextParameters* t, uint32_t* mask) {
    // The order of the steps in this function counts. The Standard font comes after a named
    // typeface and wins if both are given, and the height is settled before a proportion is
    // multiplied by it.
    if (const ValueNode* o = find_option(opt::drawtext::text_typeface, list)) {
        // A name longer than the field is refused, as a too long layer or
        // viewport name is, not cut (perhaps inside a character).
        const char* name = option_text(o, 0);
        if (name && !objects::name_fits(name, sizeof t->font, "typeface name")) abort_command(ABORT_NORMAL);
        // The whole field is cleared first, so no bytes of a longer old name remain, and the last
        // byte stays zero after the copy. A missing name leaves the field empty, which the listing
        // reports as the default font.
        std::memset(t->font, 0, sizeof t->font);
        if (name) std::strncpy(t->font, name, sizeof t->font - 1);
        *mask |= TEXT_MASK_FONT;
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_mark, list)) {
        if (option_int(o, 0) == 1) t->alignment = static_cast<uint8_t>(t->alignment | kTextAlignBit6);
        else t->alignment = static_cast<uint8_t>(t->alignment & ~kTextAlignBit6);
        *mask |= TEXT_MASK_ALIGN_BIT6;
    }
    if (has_option(list, opt::drawtext::text_standard)) {
        std::memset(t->font, 0, sizeof t->font);
        // Needs nine bytes in the font field, counting the terminator.
        std::strcpy(t->font, "Standard");
        *mask |= TEXT_MASK_FONT;
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_height, list)) {
        const double h = option_real(o, 0);
        // Zero or a negative number keeps the height already there, so a text never gets a height
        // without extent from this option.
        if (h > 0) t->height = static_cast<float>(h);
        *mask |= TEXT_MASK_HEIGHT;
    }
    // Width, proportion and automatic width exclude each other, and the first one found in this
    // order counts. The first two also switch automatic width off.
    if (const ValueNode* o = find_option(opt::drawtext::text_width, list)) {
        t->width = static_cast<float>(option_real(o, 0));
        set_flag(&t->flags, kTextFlagWidthFromHeight, false);
        *mask |= TEXT_MASK_WIDTH;
    } else if (const ValueNode* f = find_option(opt::drawtext::text_proportion, list)) {
        // A proportion becomes an absolute width at once: height 5 and factor 0.8 give width 4.
        // The extra mask bit tells change_fields to turn it back into a factor, since a changed
        // text may have another height.
        t->width = static_cast<float>(t->height * option_real(f, 0));
        set_flag(&t->flags, kTextFlagWidthFromHeight, false);
        *mask |= TEXT_MASK_WIDTH | TEXT_MASK_WIDTH_FACTOR;
    } else if (has_option(list, opt::drawtext::text_autowidth)) {
        // Only the flag changes. The stored width stays as it was, and the listing leaves it out
        // while the flag is set.
        set_flag(&t->flags, kTextFlagWidthFromHeight, true);
        *mask |= TEXT_MASK_AUTO_WIDTH;
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_angle, list)) {
        t->angle = option_angle(o, true);
        *mask |= TEXT_MASK_ANGLE;
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_slant, list)) {
        t->slant = option_angle(o, false);
        *mask |= TEXT_MASK_SLANT;
    }
}

void apply_layout(const ValueNode* list, TextParameters* t, uint32_t* mask) {
    if (const ValueNode* o = find_option(opt::drawtext::text_relative, list)) {
        set_flag(&t->flags, kTextFlagSpacingMode, option_int(o, 0) != 0);
        *mask |= TEXT_MASK_SPACING_MODE;
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_spacing, list)) {
        t->spacing = static_cast<float>(option_real(o, 0));
        *mask |= TEXT_MASK_SPACING;
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_leading, list)) {
        t->line_spacing = static_cast<float>(option_real(o, 0));
        *mask |= TEXT_MASK_LINE_SPACING;
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_horizontal, list)) {
        const int v = option_int(o, 0);
        // One bit per position: 0 gives left (1), 1 gives centre (2), and any other value gives
        // right (4). The old horizontal bits are cleared first so that just one is set.
        const uint8_t bits = v == 0 ? 1 : v == 1 ? 2 : 4;
        t->alignment = static_cast<uint8_t>((t->alignment & ~kTextAlignHorizontal) | bits);
        *mask |= TEXT_MASK_ALIGNMENT;
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_vertical, list)) {
        const int v = option_int(o, 0);
        // Same scheme in the next three bits: 0 is the bottom line (8), 1 the middle line (16),
        // and anything else the top line (32).
        const uint8_t bits = v == 0 ? 8 : v == 1 ? 16 : 32;
        t->alignment = static_cast<uint8_t>((t->alignment & ~kTextAlignVertical) | bits);
        *mask |= TEXT_MASK_ALIGNMENT;
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_onoff, list)) {
        set_flag(&t->flags, kTextFlagSwitch, option_int(o, 0) != 0);
        *mask |= TEXT_MASK_SWITCH;
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_justify, list)) {
        // Seven justifications, one bit each; a value outside 0-6 clears them.
        const int k = option_int(o, 0);
        // The bits run from 0x100 for 0 to 0x4000 for 6, so a value of 3 sets 0x800. The range
        // test keeps the shift inside the justification bits.
        const uint16_t bit = k >= 0 && k <= 6 ? static_cast<uint16_t>(0x100 << k) : 0;
        t->flags = static_cast<uint16_t>((t->flags & ~kTextFlagJustification) | bit);
        *mask |= TEXT_MASK_JUSTIFICATION;
    }
    // Ties an option to the flag it controls and the mask bit that reports it, so the three
    // switches share one loop.
    struct Switch {
        int option;
        uint16_t bit;
        uint32_t mask;
    };
    static const Switch kSwitches[] = {{opt::drawtext::text_first, kTextFlagOff1, TEXT_MASK_SWITCH1},
                                       {opt::drawtext::text_second, kTextFlagOff2, TEXT_MASK_SWITCH2},
                                       {opt::drawtext::text_third, kTextFlagOff3, TEXT_MASK_SWITCH3}};
    for (const Switch& s : kSwitches) {
        if (const ValueNode* o = find_option(s.option, list)) {
            // These flags mean off, so the test is turned round: option value 0 sets the bit and
            // any other value clears it. A flags word of zero therefore has all three switches on.
            set_flag(&t->flags, s.bit, option_int(o, 0) == 0);
            *mask |= s.mask;
        }
    }
    if (const ValueNode* o = find_option(opt::drawtext::text_special, list)) {
        set_flag(&t->flags, kTextFlagBit15, option_int(o, 0) == 1);
        *mask |= TEXT_MASK_BIT15;
    }
}

// The box and the background colour are handled separately, so a colour can be given or taken away
// without the box option.
void apply_box(const ValueNode* list, TextParameters* t, PatternFill* fill, uint32_t* mask) {
    if (has_option(list, opt::drawtext::text_box)) {
        if (has_option(list, opt::drawtext::text_box_remove)) {
            *mask |= TEXT_MASK_BOX_REMOVED;
        } else {
            parse_fill_options(fill, list, nullptr);
            set_flag(&t->flags, kTextFlagBoxed, true);
            *mask |= TEXT_MASK_BOX;
        }
    }
    // A given colour takes precedence over the option that removes it. Flag and colour change
    // together, and removal also sets the colour to 0.
    if (const ValueNode* o = find_option(opt::drawtext::text_backcolour, list)) {
        t->box_colour = static_cast<int16_t>(option_int(o, 0));
        set_flag(&t->flags, kTextFlagBoxColour, true);
        *mask |= TEXT_MASK_BOX_COLOUR;
    } else if (has_option(list, opt::drawtext::text_noback)) {
        set_flag(&t->flags, kTextFlagBoxColour, false);
        t->box_colour = 0;
        *mask |= TEXT_MASK_NO_BOX_COLOUR;
    }
}

}  // namespace

void text_options(const ValueNode* list, TextParameters* params, PatternFill* fill, int* hard_font, int* weight,
                  uint32_t* mask) {
    // Every output is filled from the viewport's defaults before an option is looked at, so
    // callers get a complete set of values even from an empty option list. The mask alone tells
    // which of them were typed.
    TextTemplate start;
    viewport_text_defaults(current_viewport(), &start);
    *params = start.params;
    *fill = start.fill;
    *hard_font = start.has_pen ? start.hard_font : 0;
    *weight = start.has_pen ? start.weight : 1;
    *mask = 0;
    // Font and weight share one mask bit because they are stored in one pen record. If chgtext is
    // given only font 2 and the viewport's default weight is 1, a text of weight 3 ends up with
    // font 2 and weight 1.
    if (const ValueNode* o = find_option(opt::drawtext::font, list)) {
        *hard_font = option_int(o, 0);
        *mask |= TEXT_MASK_PEN;
    }
    if (const ValueNode* o = find_option(opt::drawtext::weight, list)) {
        *weight = option_int(o, 0);
        *mask |= TEXT_MASK_PEN;
    }
    // The pen options above work on their own. Everything below belongs to the text flag and is
    // ignored without it.
    if (!has_option(list, opt::drawtext::text)) return;
    apply_font_and_size(list, params, mask);
    apply_layout(list, params, mask);
    apply_box(list, params, fill, mask);
}

// ---------------------------------------------------------------------------
// Listing

void list_text_parameters(const TextParameters& t) {
    constexpr const char* kApp = "app_msg";
    // With automatic width the stored width is not what counts, so that message leaves it out.
    if (t.flags & kTextFlagWidthFromHeight)
        print_message(kApp, msg::app::text_sizes_auto_width, double(t.height), degrees(t.angle), degrees(t.slant));
    else
        print_message(kApp, msg::app::text_sizes, double(t.height), double(t.width), degrees(t.angle),
                      degrees(t.slant));
    print_message(kApp, (t.flags & kTextFlagSpacingMode) ? msg::app::text_spacing_proportional : msg::app::text_spacing,
                  double(t.spacing), double(t.line_spacing), (t.flags & kTextFlagSwitch) ? "on" : "off");
    const int h = t.alignment & kTextAlignHorizontal, v = t.alignment & kTextAlignVertical;
    // The two halves of the alignment are one line, so one message.
    std::string across, up;
    // Right and top are the fallbacks, so an alignment with no bit set in a half, or with several,
    // is listed that way.
    msg_text(kApp,
             h == 1   ? msg::app::aligned_left
             : h == 2 ? msg::app::aligned_centre
                      : msg::app::aligned_right,
             across);
    msg_text(kApp, v == 8 ? msg::app::on_bottom_line : v == 16 ? msg::app::on_middle_line : msg::app::on_top_line, up);
    console_print_message((across + up).c_str());
    // The field is copied into a buffer one byte longer and filled with zeros, so the name ends
    // properly even if it takes up the whole field.
    char font[sizeof t.font + 1] = {};
    std::memcpy(font, t.font, sizeof t.font);
    if (!font[0]) print_message(kApp, msg::app::default_font);
    else print_message(kApp, msg::app::font_named, static_cast<const char*>(font));
    // The flags mark switches that are off, hence the reversed words.
    auto word = [&](uint16_t bit) { return (t.flags & bit) ? "off" : "on"; };
    print_message(kApp, msg::app::text_switches, word(kTextFlagOff1), word(kTextFlagOff2), word(kTextFlagOff3));
    // Prints the lowest justification bit that is set and nothing when there is none. The seven
    // message ids must follow each other from justification_0, in the order of the bits.
    for (int k = 0; k <= 6; ++k) {
        if (t.flags & (0x100 << k)) {
            print_message(kApp, msg::app::justification_0 + k);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// seltext

// Select Text [Pick | Text ... [Grow d] | Grow d] [Font n] [Weight n] [: source text]
void seltext(ValueNode* values, char) {
    // Builds a complete template first and touches the viewport only at the end, so the early
    // aborts leave the old defaults as they were. Pick outranks the text and grow options.
    DrawingContext* d = cmd::ctx();
    TextTemplate t;
    if (has_option(values, opt::seltext::pick)) {
        const EntityTypeMask mask = entityTypeMaskOf({EntityType::TEXT});
        const std::vector<int16_t> ids = take_ids(
            identify_entities(kActiveViewport, 1, ENTS_PLAIN, msg::kelda::identify_parameter_source_text, &mask,
                              nullptr),
            nullptr);
        // Exactly one text must be picked, and it must have a readable parameters record. The size
        // test comes first and keeps ids[0] valid.
        if (ids.size() != 1 || !entity_text_template(ids[0], &t)) abort_command(ABORT_NORMAL);
        if (!t.has_pen) t.hard_font = 0, t.weight = 1;
        // From here write_companions decides by value alone: font 0 with weight 1 writes no
        // record, any other pen does.
        t.has_pen = true;
    } else if (has_option(values, opt::seltext::text) || has_option(values, opt::seltext::grow)) {
        uint32_t mask = 0;
        text_options(values, &t.params, &t.fill, &t.hard_font, &t.weight, &mask);
        // A fill with neither a colour nor a pattern given is not stored with the viewport.
        t.has_fill = (t.fill.flags & kFillKept) != 0;
        t.has_pen = true;
        if (const ValueNode* o = find_option(opt::seltext::grow, values)) {
            // Grow adds to the height, whether typed or taken from the defaults: 3 with grow 1.5
            // gives 4.5. A sum of zero or less, such as 3 with grow -3, leaves the height at 3.
            const double h = t.params.height + option_real(o, 0);
            if (h > 0) t.params.height = static_cast<float>(h);
        }
    } else {
        // Font or weight alone does not get this far: without pick, text or grow the command ends
        // and changes nothing.
        abort_command(ABORT_NORMAL);
    }
    const int e = viewport_entity(current_viewport());
    // The undo entry is stacked before the first delete. All three old records then go, because
    // the lines after only add, and a fill or pen missing from the new template would otherwise
    // live on in the old record.
    dbStackUndo(d, e, kUndoChanged);
    delete_all(e, RecordType::TEXT_PARAMETERS, kTextParametersDefault);
    delete_all(e, RecordType::FONT_DATA, kFontDataPatternFill);
    delete_all(e, RecordType::FONT_DATA, kFontDataPen);
    dbAddSrec(d, e, RecordType::TEXT_PARAMETERS, kTextParametersDefault, sizeof t.params, &t.params);
    write_companions(e, t);
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------------------
// listtext

namespace {

void list_viewport(int v) {
    const ViewportData* vp = dbViewport(cmd::ctx(), v);
    // Numbers without a viewport are passed over silently, which lets the listing of all viewports
    // simply run through the whole range.
    if (!vp) return;
    print_message("app_msg", msg::app::text_defaults_of_viewport, viewport_name(*vp).c_str());
    TextTemplate t;
    // The result can be ignored: for a viewport without its own record the built-in parameters
    // have been filled in, and those are what new texts there start from.
    viewport_text_defaults(v, &t);
    list_text_parameters(t.params);
}

}  // namespace

// List Text [Sheet | Viewport name | All]
void listtext(ValueNode* values, char) {
    // The first match counts, in the order all, viewport, sheet. With none of them the current
    // viewport is listed.
    if (has_option(values, opt::listtext::all)) {
        print_message("app_msg", msg::app::text_defaults_built_in);
        list_text_parameters(*default_text_font());
        for (int v = 0; v < kViewportCount; ++v) list_viewport(v);
    } else if (const ValueNode* o = find_option(opt::listtext::viewport, values)) {
        const char* name = option_text(o, 0);
        const int v = find_view_by_name(name ? name : "");
        // A negative number means no viewport has that name. Control does not return from the
        // abort, so list_viewport gets only a number that was found.
        if (v < 0) {
            print_message("app_msg", msg::app::no_such_viewport, name ? name : "");
            abort_command(ABORT_NORMAL);
        }
        list_viewport(v);
    } else if (has_option(values, opt::listtext::sheet)) {
        // The sheet is viewport 0.
        list_viewport(0);
    } else {
        list_viewport(current_viewport());
    }
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------------------
// chgtext

namespace {

// The field-by-field change of one stored record (mode 1). The target's pattern fill
// and pen (Font data kFontDataPatternFill and kFontDataPen) change with the box and pen bits.
void change_fields(int e, TextParameters* s, const TextTemplate& t, uint32_t m) {
    DrawingContext* d = cmd::ctx();
    const TextParameters& p = t.params;
    // The height must be set before the width, because a width factor is applied to the height the
    // target ends up with.
    if (m & TEXT_MASK_HEIGHT) s->height = p.height;
    if (m & TEXT_MASK_WIDTH) {
        if (m & TEXT_MASK_WIDTH_FACTOR) {
            // Recovers the factor from the template and applies it to the target: width 4 at
            // height 5 is 0.8, so a target of height 10 gets width 8. The test avoids a division
            // by zero and then keeps the old width.
            if (p.height > 0) s->width = static_cast<float>(double(p.width) / double(p.height) * double(s->height));
        } else {
            s->width = p.width;
        }
        set_flag(&s->flags, kTextFlagWidthFromHeight, false);
    }
    if (m & TEXT_MASK_AUTO_WIDTH) set_flag(&s->flags, kTextFlagWidthFromHeight, true);
    if (m & TEXT_MASK_ANGLE) s->angle = p.angle;
    if (m & TEXT_MASK_SLANT) s->slant = p.slant;
    if (m & TEXT_MASK_SPACING_MODE) set_flag(&s->flags, kTextFlagSpacingMode, p.flags & kTextFlagSpacingMode);
    if (m & TEXT_MASK_SPACING) s->spacing = p.spacing;
    if (m & TEXT_MASK_LINE_SPACING) s->line_spacing = p.line_spacing;
    // A new font also clears bit 6 of the alignment. The last step of this function can set it
    // again, so it has to stay behind this one.
    if (m & TEXT_MASK_FONT) {
        std::memcpy(s->font, p.font, sizeof s->font);
        s->alignment = static_cast<uint8_t>(s->alignment & ~kTextAlignBit6);
    }
    if (m & TEXT_MASK_ALIGNMENT) {
        const uint8_t low = kTextAlignHorizontal | kTextAlignVertical;
        // Both halves of the alignment come from the template, so giving only the horizontal one
        // also brings in the vertical one of the viewport's defaults. The top two bits are merely
        // added: set ones in the template are taken over, but none is cleared.
        s->alignment = static_cast<uint8_t>((s->alignment & ~low) | (p.alignment & low) | (p.alignment & 0xC0));
    }
    struct Bit {
        uint32_t mask;
        uint16_t flag;
    };
    // Flags that are copied just as they stand in the template, each only when its mask bit is
    // set.
    static const Bit kCopied[] = {{TEXT_MASK_SWITCH, kTextFlagSwitch},
                                  {TEXT_MASK_SWITCH1, kTextFlagOff1},
                                  {TEXT_MASK_SWITCH2, kTextFlagOff2},
                                  {TEXT_MASK_SWITCH3, kTextFlagOff3},
                                  {TEXT_MASK_BIT15, kTextFlagBit15}};
    for (const Bit& b : kCopied)
        if (m & b.mask) set_flag(&s->flags, b.flag, p.flags & b.flag);
    // Any box change removes the old fill and the pen as well. It must stay ahead of the pen step
    // below, or a pen given in the same command would be deleted right after it was written.
    if (m & (TEXT_MASK_BOX | TEXT_MASK_BOX_REMOVED)) {
        delete_all(e, RecordType::FONT_DATA, kFontDataPatternFill);
        delete_all(e, RecordType::FONT_DATA, kFontDataPen);
        const bool boxed = (m & TEXT_MASK_BOX) != 0;
        set_flag(&s->flags, kTextFlagBoxed, boxed);
        if (boxed) dbAddSrec(d, e, RecordType::FONT_DATA, kFontDataPatternFill, sizeof t.fill, &t.fill);
    }
    if (m & TEXT_MASK_JUSTIFICATION)
        s->flags = static_cast<uint16_t>((s->flags & ~kTextFlagJustification) | (p.flags & kTextFlagJustification));
    if (m & TEXT_MASK_PEN) {
        // The old pen goes even if the new one is the default, since having no record is how font
        // 0 with weight 1 is stored.
        delete_all(e, RecordType::FONT_DATA, kFontDataPen);
        if (!pen_is_default(t.hard_font, t.weight)) {
            const FontData pen = FontData::make(t.hard_font, t.weight);
            dbAddSrec(d, e, RecordType::FONT_DATA, kFontDataPen, sizeof pen, &pen);
        }
    }
    if (m & TEXT_MASK_BOX_COLOUR) {
        set_flag(&s->flags, kTextFlagBoxColour, true);
        s->box_colour = p.box_colour;
    }
    if (m & TEXT_MASK_NO_BOX_COLOUR) {
        set_flag(&s->flags, kTextFlagBoxColour, false);
        s->box_colour = 0;
    }
    if (m & TEXT_MASK_ALIGN_BIT6)
        s->alignment = static_cast<uint8_t>((s->alignment & ~kTextAlignBit6) | (p.alignment & kTextAlignBit6));
}

// Modes 2 and 3: the target takes the whole template, keeping its own
// angle and alignment.
void replace_records(int e, TextTemplate* t) {
    DrawingContext* d = cmd::ctx();
    TextParameters own;
    // The target's own record has to be read before the deletes below. Angle and alignment are put
    // into the shared template, not a copy, so each target with a readable record overwrites what
    // the one before left there.
    if (recordRead(dbGetSrec(d, e, RecordType::TEXT_PARAMETERS, kTextParametersOwn, 1), &own)) {
        t->params.angle = own.angle;
        t->params.alignment = own.alignment;
    }
    delete_all(e, RecordType::TEXT_PARAMETERS, kTextParametersOwn);
    delete_all(e, RecordType::FONT_DATA, kFontDataPatternFill);
    delete_all(e, RecordType::FONT_DATA, kFontDataPen);
    dbAddSrec(d, e, RecordType::TEXT_PARAMETERS, kTextParametersOwn, sizeof t->params, &t->params);
    write_companions(e, *t);
}

// Works in a fixed order: erase the text while its old data is still in place, stack the undo
// entry, change the records, regenerate, then draw the new look. Changing the records first would
// make the erase work from the new data.
void change_target(int16_t e, int mode, TextTemplate* t, uint32_t mask) {
    DrawingContext* d = cmd::ctx();
    clear_highlight_flags(&e, 1);
    redraw_entity(e, REDRAW_ERASE);
    dbStackUndo(d, e, kUndoChanged);
    if (mode == 1) {
        TextParameters stored;
        // Field changes need a record to start from. Without one the entity is drawn again as it
        // was, since it has already been erased.
        if (!recordRead(dbGetSrec(d, e, RecordType::TEXT_PARAMETERS, kTextParametersOwn, 1), &stored)) {
            redraw_entity(e, REDRAW_PLAIN);
            return;
        }
        change_fields(e, &stored, *t, mask);
        // Writes back the whole record, in which only the fields named by the mask differ from
        // what was read.
        dbModifySrec(d, e, RecordType::TEXT_PARAMETERS, kTextParametersOwn, 1, &stored, sizeof stored);
    } else {
        replace_records(e, t);
    }
    dbRegen(d, e);
    redraw_entity(e, REDRAW_PLAIN);
}

}  // namespace

// Change Text [Like | Defaults | Text ... [Font n] [Weight n]] : [reference] texts ... [: ...]
void chgtext(ValueNode* values, char) {
    // Like outranks defaults, and both outrank single options. Mode 1 changes only the fields
    // typed, while 2 and 3 replace the records with a template.
    const int mode = has_option(values, opt::chgtext::like) ? 2 : has_option(values, opt::chgtext::defaults) ? 3 : 1;
    TextTemplate t;
    uint32_t mask = 0;
    if (mode == 1) {
        text_options(values, &t.params, &t.fill, &t.hard_font, &t.weight, &mask);
        t.has_fill = true;
    } else if (mode == 3) {
        // Read once before the loop, so all rounds use the same defaults. In mode 2 the template
        // is instead read from a new reference in each round.
        viewport_text_defaults(current_viewport(), &t);
    }
    char end = ':';
    while (end == ':') {
        int16_t reference = 0;
        if (mode == 2) {
            const std::vector<int16_t> ref = take_ids(
                identify_entities(kActiveViewport, 1, ENTS_KEEP_HIGHLIGHTS, msg::kelda::identify_reference_text,
                                  &target_mask(), nullptr),
                nullptr);
            // A pick that gave an unusable reference still leaves it highlighted, so the highlight
            // is taken off before the command ends.
            if (ref.size() != 1 || !entity_text_template(ref[0], &t)) {
                if (!ref.empty()) unhighlight_entities(ref.data(), static_cast<int>(ref.size()));
                abort_command(ABORT_NORMAL);
            }
            reference = ref[0];
        }
        Picks r = identify_entities(kActiveViewport, kTargetCapacity, ENTS_KEEP_HIGHLIGHTS, msg::kelda::identify_texts,
                                    &target_mask(), nullptr);
        // Comes before the test of r so that the reference loses its highlight even when no
        // targets were picked. Zero stands for no reference, as in modes 1 and 3.
        if (reference) unhighlight_entities(&reference, 1);
        if (!r) abort_command(ABORT_NORMAL);
        // Besides copying the ids, take_ids stores the terminator in end, which decides whether
        // another round follows. The pick can then be released before the texts are changed.
        const std::vector<int16_t> ids = take_ids(r, &end);
        r.reset();
        for (int16_t e : ids) change_target(e, mode, &t, mask);
    }
    abort_command(ABORT_NORMAL);
}

void objects_register_textparams() {
    register_command_handler("seltext", seltext);
    register_command_handler("listtext", listtext);
    register_command_handler("chgtext", chgtext);
}
