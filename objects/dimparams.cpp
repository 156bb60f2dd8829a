// Dimension parameters: the record every dimension carries and the default
// each viewport keeps for new ones (a system default stands behind the
// viewports that have none), the options that change such a record, and
// the commands seldim (set a viewport's default), listdim (list defaults)
// and chgdim (change the parameters of existing dimensions).
//
// Leading zeros: LeadZero with value 0 asks for values without a leading
// zero. It sets flag bit 15, as stored drawings carry it, and bit 11, the
// bit the listings print as "no leading zero" and the dimension drawing
// reads; any other value clears both, so what seldim sets is what listdim
// shows and what the dimension draws.
#include "objects/dimparams.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdkit/cmdkit.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "idents/idents.h"
#include "objects/objcommon.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"

namespace {

// The dimension options are read by the names Change Dimension gives them;
// each command that sets dimension parameters keeps them at those numbers.
static_assert(opt::seldim::gap == opt::chgdim::gap && opt::seldim::extension == opt::chgdim::extension &&
              opt::seldim::arrow == opt::chgdim::arrow && opt::seldim::arrow_height == opt::chgdim::arrow_height &&
              opt::seldim::arrow_width == opt::chgdim::arrow_width && opt::seldim::scale == opt::chgdim::scale &&
              opt::seldim::units == opt::chgdim::units && opt::seldim::position == opt::chgdim::position &&
              opt::seldim::position_break == opt::chgdim::position_break && opt::seldim::zone == opt::chgdim::zone &&
              opt::seldim::precision == opt::chgdim::precision && opt::seldim::leadzero == opt::chgdim::leadzero &&
              opt::seldim::fixed == opt::chgdim::fixed && opt::seldim::free == opt::chgdim::free &&
              opt::seldim::free_value == opt::chgdim::free_value && opt::seldim::free_limit == opt::chgdim::free_limit);
// selarr's arrow options must keep chgdim's numbers as well, because apply_arrow_options finds
// them in a list only by those numbers.
static_assert(opt::selarr::arrow == opt::chgdim::arrow && opt::selarr::arrow_height == opt::chgdim::arrow_height &&
              opt::selarr::arrow_width == opt::chgdim::arrow_width);
// The drawing commands' options are also checked for suppression, tolerance, prefix and suffix,
// which seldim's check above leaves out. The three groups after this one hold the other drawing
// commands to the same rule, so an option that changes number must change in all of them.
static_assert(opt::drawldim::suppress == opt::chgdim::suppress && opt::drawldim::gap == opt::chgdim::gap &&
              opt::drawldim::extension == opt::chgdim::extension && opt::drawldim::arrow == opt::chgdim::arrow &&
              opt::drawldim::arrow_height == opt::chgdim::arrow_height &&
              opt::drawldim::arrow_width == opt::chgdim::arrow_width && opt::drawldim::scale == opt::chgdim::scale &&
              opt::drawldim::units == opt::chgdim::units && opt::drawldim::position == opt::chgdim::position &&
              opt::drawldim::position_break == opt::chgdim::position_break &&
              opt::drawldim::zone == opt::chgdim::zone && opt::drawldim::precision == opt::chgdim::precision &&
              opt::drawldim::leadzero == opt::chgdim::leadzero && opt::drawldim::fixed == opt::chgdim::fixed &&
              opt::drawldim::free == opt::chgdim::free && opt::drawldim::free_value == opt::chgdim::free_value &&
              opt::drawldim::free_limit == opt::chgdim::free_limit &&
              opt::drawldim::tolerance == opt::chgdim::tolerance &&
              opt::drawldim::tolvalues == opt::chgdim::tolvalues && opt::drawldim::prefix == opt::chgdim::prefix &&
              opt::drawldim::suffix == opt::chgdim::suffix);
static_assert(opt::drawadim::suppress == opt::chgdim::suppress && opt::drawadim::gap == opt::chgdim::gap &&
              opt::drawadim::extension == opt::chgdim::extension && opt::drawadim::arrow == opt::chgdim::arrow &&
              opt::drawadim::arrow_height == opt::chgdim::arrow_height &&
              opt::drawadim::arrow_width == opt::chgdim::arrow_width && opt::drawadim::scale == opt::chgdim::scale &&
              opt::drawadim::units == opt::chgdim::units && opt::drawadim::position == opt::chgdim::position &&
              opt::drawadim::position_break == opt::chgdim::position_break &&
              opt::drawadim::zone == opt::chgdim::zone && opt::drawadim::precision == opt::chgdim::precision &&
              opt::drawadim::leadzero == opt::chgdim::leadzero && opt::drawadim::fixed == opt::chgdim::fixed &&
              opt::drawadim::free == opt::chgdim::free && opt::drawadim::free_value == opt::chgdim::free_value &&
              opt::drawadim::free_limit == opt::chgdim::free_limit &&
              opt::drawadim::tolerance == opt::chgdim::tolerance &&
              opt::drawadim::tolvalues == opt::chgdim::tolvalues && opt::drawadim::prefix == opt::chgdim::prefix &&
              opt::drawadim::suffix == opt::chgdim::suffix);
static_assert(opt::drawrdim::suppress == opt::chgdim::suppress && opt::drawrdim::gap == opt::chgdim::gap &&
              opt::drawrdim::extension == opt::chgdim::extension && opt::drawrdim::arrow == opt::chgdim::arrow &&
              opt::drawrdim::arrow_height == opt::chgdim::arrow_height &&
              opt::drawrdim::arrow_width == opt::chgdim::arrow_width && opt::drawrdim::scale == opt::chgdim::scale &&
              opt::drawrdim::units == opt::chgdim::units && opt::drawrdim::position == opt::chgdim::position &&
              opt::drawrdim::position_break == opt::chgdim::position_break &&
              opt::drawrdim::zone == opt::chgdim::zone && opt::drawrdim::precision == opt::chgdim::precision &&
              opt::drawrdim::leadzero == opt::chgdim::leadzero && opt::drawrdim::fixed == opt::chgdim::fixed &&
              opt::drawrdim::free == opt::chgdim::free && opt::drawrdim::free_value == opt::chgdim::free_value &&
              opt::drawrdim::free_limit == opt::chgdim::free_limit &&
              opt::drawrdim::tolerance == opt::chgdim::tolerance &&
              opt::drawrdim::tolvalues == opt::chgdim::tolvalues && opt::drawrdim::prefix == opt::chgdim::prefix &&
              opt::drawrdim::suffix == opt::chgdim::suffix);
static_assert(opt::drawddim::suppress == opt::chgdim::suppress && opt::drawddim::gap == opt::chgdim::gap &&
              opt::drawddim::extension == opt::chgdim::extension && opt::drawddim::arrow == opt::chgdim::arrow &&
              opt::drawddim::arrow_height == opt::chgdim::arrow_height &&
              opt::drawddim::arrow_width == opt::chgdim::arrow_width && opt::drawddim::scale == opt::chgdim::scale &&
              opt::drawddim::units == opt::chgdim::units && opt::drawddim::position == opt::chgdim::position &&
              opt::drawddim::position_break == opt::chgdim::position_break &&
              opt::drawddim::zone == opt::chgdim::zone && opt::drawddim::precision == opt::chgdim::precision &&
              opt::drawddim::leadzero == opt::chgdim::leadzero && opt::drawddim::fixed == opt::chgdim::fixed &&
              opt::drawddim::free == opt::chgdim::free && opt::drawddim::free_value == opt::chgdim::free_value &&
              opt::drawddim::free_limit == opt::chgdim::free_limit &&
              opt::drawddim::tolerance == opt::chgdim::tolerance &&
              opt::drawddim::tolvalues == opt::chgdim::tolvalues && opt::drawddim::prefix == opt::chgdim::prefix &&
              opt::drawddim::suffix == opt::chgdim::suffix);

// Limit on how many dimensions one round of picking in chgdim may return; a ':' after the picks
// starts another round.
constexpr int kMaxDimensions = 5000;
// TEXT_STRING sub-numbers of the prefix and suffix. Viewport entities and dimensions use the same
// two, so the listing, seldim and chgdim must agree on them.
constexpr int kPrefixSub = 2, kSuffixSub = 3;
constexpr uint32_t kLeadingZeroBits = DIM_NO_LEADING_ZERO | DIM_BIT15;

bool has(const ValueNode* list, int option) { return find_option(option, list) != nullptr; }

int viewport_entity(int v) { return kFirstViewportEntity + v; }

// An active viewport number outside the valid range falls back to viewport 0, so callers can use
// the result without a check of their own.
int current_viewport() { return active_viewport >= 0 && active_viewport < kViewportCount ? active_viewport : 0; }

// Built on the first call and kept for the life of the program, so the address handed to
// identify_entities stays valid.
const EntityTypeMask& dimension_mask() {
    static const EntityTypeMask m = entityTypeMaskOf({EntityType::DIMENSION});
    return m;
}

bool read_params(int e, DimensionParameters* out) {
    return recordRead(dbGetSrec(cmd::ctx(), e, RecordType::DIMENSION_PARAMETERS, 0, 1), out);
}

// A missing record, one without data and one of length zero all give an empty string, so a caller
// cannot tell them apart.
std::string text_record(int e, int sub) {
    Srec* r = dbGetSrec(cmd::ctx(), e, RecordType::TEXT_STRING, sub, 1);
    if (!r || !r->data || r->length <= 0) return {};
    return std::string(reinterpret_cast<const char*>(r->data), TextString::length(r->data, r->length));
}

// Repeats the same delete until nothing is left to delete, so duplicate records under one
// sub-number go too, and having none is no error.
void delete_all(int e, int type, int sub) {
    while (dbDeleteSrec(cmd::ctx(), e, type, sub, 1)) {
    }
}

// One picked Dimension that carries a parameters record, or the end of the
// command.
DimensionParameters picked_parameters(int flags) {
    const std::vector<int16_t> ids = take_ids(
        identify_entities(kActiveViewport, 1, flags, msg::kelda::pick_dimension_settings_source, &dimension_mask(),
                          nullptr),
        nullptr);
    DimensionParameters p{};
    // Anything but exactly one pick with readable parameters ends the command here, before a
    // caller has changed a record. The highlight is then taken off only on the successful path,
    // where the id is known to be good.
    if (ids.size() != 1 || !read_params(ids[0], &p)) give_up(ids.data(), static_cast<int>(ids.size()));
    unhighlight_entities(ids.data(), static_cast<int>(ids.size()));
    return p;
}

// The argument may hold several bits, which then change together; the leading zero option passes
// two at once.
void set_bit(uint32_t& flags, uint32_t bit, bool on) { flags = on ? flags | bit : flags & ~bit; }

}  // namespace

// ---------------------------------------------------------------------------
// Defaults and options

uint32_t dimension_arrow_bits(int kind) {
    // Kind 0 and any unknown number give no bit at all, which is how a plain closed arrowhead is
    // stored. The result is meant to be combined with flags whose arrow bits were cleared first,
    // as apply_arrow_options does.
    switch (kind) {
    case 1: return DIM_ARROW_FILLED;
    case 2: return DIM_ARROW_OPEN;
    case 3: return DIM_ARROW_DASH;
    case 4: return DIM_ARROW_DOT;
    case 5: return DIM_NO_ARROW;
    default: return 0;  // closed
    }
}

DimensionParameters viewport_dimension_defaults(int v, bool* own) {
    DimensionParameters p{};
    // The range is tested before the record is read, so an out-of-range number such as -1 simply
    // gets the system defaults.
    const bool found = v >= 0 && v < kViewportCount && read_params(viewport_entity(v), &p);
    if (!found) p = *default_dimension_sizes();
    // Tells the caller whether the values are the viewport's own or the system's; callers that do
    // not care pass null.
    if (own) *own = found;
    return p;
}

std::string viewport_dimension_text(int v, int sub) {
    // An out-of-range viewport reads the text kept on the drawing entity instead. The listing
    // relies on this by passing -1 when it shows system defaults.
    return text_record(v >= 0 && v < kViewportCount ? viewport_entity(v) : kDrawingEntity, sub);
}

void apply_arrow_options(const ValueNode* list, DimensionParameters* p) {
    // Height and width count only together with the arrow option; without it the whole arrowhead
    // is left as it was.
    const ValueNode* kind = find_option(opt::chgdim::arrow, list);
    if (!kind) return;
    // The old arrow bits are cleared first, so a new kind replaces the previous one rather than
    // being added to it.
    p->flags = (p->flags & ~kDimArrowBits) | dimension_arrow_bits(option_int(kind, 0));
    const double h = real_option(list, opt::chgdim::arrow_height);
    // Without a usable height the stored size stays, and the width is not looked at, since it is
    // kept only as a proportion of the height.
    if (h == 0 || !std::isfinite(h)) return;
    p->arrowhead = static_cast<float>(h);
    const double w = real_option(list, opt::chgdim::arrow_width);
    // The record stores height over width, not the width: height 3 with width 1.5 gives ratio 2.
    // When no usable width is given the old ratio stays, so the width grows or shrinks with the
    // new height.
    if (w != 0 && std::isfinite(w)) p->ratio = static_cast<float>(h / w);
}

void apply_dimension_options(const ValueNode* list, DimensionParameters* p, bool suppress) {
    // The preset is applied before everything else, so single options in the same list override
    // it: Preset 0 with Arrow 2 ends with an open arrowhead, not the filled one the preset chose.
    // Any preset value other than 0 is taken as the second preset.
    if (const ValueNode* o = find_option(opt::seldim::preset, list)) {
        if (option_int(o, 0) == 0) {
            p->flags &= ~(DIM_ARROW_OPEN | DIM_ARROW_DASH | DIM_TEXT_ALIGNED | DIM_NO_ARROW);
            p->flags |= DIM_ARROW_FILLED | DIM_TEXT_HORIZONTAL | DIM_TEXT_BREAK | DIM_PRESET0;
        } else {
            p->flags &= ~(DIM_ARROW_OPEN | DIM_ARROW_DASH | DIM_TEXT_HORIZONTAL | DIM_TEXT_BREAK | DIM_NO_ARROW);
            p->flags |= DIM_ARROW_FILLED | DIM_TEXT_ALIGNED | DIM_PRESET1;
        }
        // Makes the arrowhead half as wide as it is high, unless the arrow options below give both
        // a height and a width.
        p->ratio = 2.0f;
    }
    // The caller decides whether suppression may change: seldim passes false, so its defaults
    // never take it from the option list, while chgdim passes true for existing dimensions.
    if (suppress) {
        if (const ValueNode* o = find_option(opt::chgdim::suppress, list)) {
            const int which = option_int(o, 0);
            // Both bits are cleared first, so the option states the whole result: 0 suppresses the
            // first line, 1 the second, 2 both, and any other number shows both again.
            p->flags &= ~(DIM_NO_FIRST_EXTENSION | DIM_NO_SECOND_EXTENSION);
            if (which == 0 || which == 2) p->flags |= DIM_NO_FIRST_EXTENSION;
            if (which == 1 || which == 2) p->flags |= DIM_NO_SECOND_EXTENSION;
        }
    }
    // Gap and extension take 0 as a real value, unlike the scale below, where 0 means no change.
    if (const ValueNode* o = find_option(opt::chgdim::gap, list)) p->gap = static_cast<float>(option_real(o, 0));
    if (const ValueNode* o = find_option(opt::chgdim::extension, list))
        p->extension = static_cast<float>(option_real(o, 0));
    apply_arrow_options(list, p);
    if (const ValueNode* o = find_option(opt::chgdim::scale, list)) {
        const double s = option_real(o, 0);
        // A scale of zero or one that is not finite is ignored and the old scale stays.
        if (s != 0 && std::isfinite(s)) p->scale = s;
    }
    if (const ValueNode* o = find_option(opt::chgdim::units, list)) {
        const int u = option_int(o, 0);
        // The range matches the seven unit names in list_dimension_parameters. A number outside
        // it, such as 7, only clears the valid bit: the stored unit remains but is no longer used
        // by the listing, which then reports the viewport default.
        if (u >= 0 && u <= 6) {
            p->units = static_cast<uint8_t>(u);
            p->flags |= DIM_UNITS_VALID;
        } else {
            p->flags &= ~DIM_UNITS_VALID;
        }
    }
    if (const ValueNode* o = find_option(opt::chgdim::position, list)) {
        const int how = option_int(o, 0);
        // Position replaces the earlier placement. 0 is horizontal and 1 is aligned; any other
        // number sets neither, which the listing shows as manual. Break is read only inside this
        // block, so it has no effect without a position of 0 or 1.
        p->flags &= ~kDimTextBits;
        if (how == 0 || how == 1) {
            p->flags |= how == 0 ? DIM_TEXT_HORIZONTAL : DIM_TEXT_ALIGNED;
            if (has(list, opt::chgdim::position_break)) p->flags |= DIM_TEXT_BREAK;
        }
    }
    if (const ValueNode* o = find_option(opt::chgdim::zone, list)) {
        const int z = option_int(o, 0);
        // The two zone bits exclude each other, and a value other than 0 or 1 leaves both clear.
        p->flags &= ~(DIM_BIT25 | DIM_BIT26);
        if (z == 0) p->flags |= DIM_BIT25;
        if (z == 1) p->flags |= DIM_BIT26;
    }
    if (const ValueNode* o = find_option(opt::chgdim::precision, list)) {
        const int n = option_int(o, 0);
        // Clamped to 0 through 10 before it is narrowed to one byte: -1 becomes 0 instead of
        // wrapping to 255, and 12 becomes 10.
        p->precision = static_cast<uint8_t>(n < 0 ? 0 : n > 10 ? 10 : n);
    }
    if (const ValueNode* o = find_option(opt::chgdim::leadzero, list))
        set_bit(p->flags, kLeadingZeroBits, option_int(o, 0) == 0);
    // Fixed wins when both Fixed and Free are given, and it leaves the stored free value and its
    // bits untouched.
    if (has(list, opt::chgdim::fixed)) {
        p->flags |= DIM_BIT14;
    } else if (has(list, opt::chgdim::free)) {
        // Free starts afresh: an earlier value and limit are dropped unless they are given again.
        // The limit is looked at only along with a value, so Free with Limit alone sets no limit
        // bit.
        p->flags &= ~(DIM_BIT14 | DIM_OPTION204_VALID | DIM_BIT17);
        if (const ValueNode* o = find_option(opt::chgdim::free_value, list)) {
            p->flags |= DIM_OPTION204_VALID;
            p->option204_value = static_cast<int16_t>(option_int(o, 0));
            if (has(list, opt::chgdim::free_limit)) p->flags |= DIM_BIT17;
        }
    }
}

bool apply_tolerance_options(const ValueNode* list, DimensionParameters* p, const char* missing,
                             const char* two_needed) {
    // Without the tolerance option the call succeeds and changes nothing. Every failure below
    // returns before the record is touched, so after false the caller still holds its old values.
    const ValueNode* kind = find_option(opt::chgdim::tolerance, list);
    if (!kind) return true;
    const ValueNode* values = find_option(opt::chgdim::tolvalues, list);
    const int k = option_int(kind, 0);
    if (!values) {
        // A caller that checks for the values itself, as chgdim does, passes null here to get no
        // message.
        if (missing) console_print(missing);
        return false;
    }
    // A count of zero or less is treated as one value, so the first value is read in every case.
    const int n = values->count > 0 ? values->count : 1;
    // Type 2 is the only one that insists on two values; the others accept one.
    if (k == 2 && n < 2) {
        console_print(two_needed);
        return false;
    }
    p->flags &= ~(kDimToleranceBits | DIM_BIT22);
    // An unknown type leaves every tolerance type bit clear, though the values are still stored.
    p->flags |= k == 0 ? DIM_TOLERANCE_0 : k == 1 ? DIM_TOLERANCE_1 : k == 2 ? DIM_TOLERANCE_2 : 0u;
    p->tolerance1 = static_cast<float>(option_real(values, 0));
    // With a single value the second tolerance keeps what the record held before, so what it ends
    // up as depends on the record passed in.
    if (n >= 2) p->tolerance2 = static_cast<float>(option_real(values, 1));
    return true;
}

void store_viewport_dimension_defaults(int v, const DimensionParameters& p) {
    const int e = viewport_entity(v);
    // The undo entry must come before the delete, so that it holds the viewport as it was with its
    // old defaults.
    dbStackUndo(cmd::ctx(), e, kUndoChanged);
    // Removing every earlier record first leaves the viewport with one set of defaults, the one
    // added next.
    delete_all(e, RecordType::DIMENSION_PARAMETERS, 0);
    dbAddSrec(cmd::ctx(), e, RecordType::DIMENSION_PARAMETERS, 0, sizeof p, &p);
}

// ---------------------------------------------------------------------------
// Listing

void list_dimension_parameters(const DimensionParameters& p, int v) {
    // The viewport number v serves only to find the prefix and suffix texts; everything else comes
    // from p. A caller listing the system defaults passes -1, which leads to the texts on the
    // drawing entity.
    const bool first = p.flags & DIM_NO_FIRST_EXTENSION, second = p.flags & DIM_NO_SECOND_EXTENSION;
    console_print(first && second ? " Both leader lines suppressed.\n"
                  : first         ? " First leader line suppressed.\n"
                  : second        ? " Second leader line suppressed.\n"
                                  : " No leader lines suppressed.\n");
    char line[512];
    std::snprintf(line, sizeof line, " Leader line gap: %.3f.\n Leader line extension: %.3f.\n", p.gap, p.extension);
    console_print(line);
    if (p.flags & DIM_NO_ARROW) {
        console_print(" No arrowhead.\n");
    } else {
        const char* kind = (p.flags & DIM_ARROW_FILLED) ? "closed filled"
                           : (p.flags & DIM_ARROW_OPEN) ? "open"
                           : (p.flags & DIM_ARROW_DASH) ? "dash"
                                                        : "closed";
        // The width is worked out from the stored ratio: height 3 with ratio 2 prints width 1.500.
        // A ratio of 0 prints width 0 rather than dividing by it.
        std::snprintf(line, sizeof line, " Arrowhead type: %s  height: %.3f width: %.3f.\n", kind, p.arrowhead,
                      p.ratio != 0 ? p.arrowhead / p.ratio : 0.0);
        console_print(line);
    }
    std::snprintf(line, sizeof line, " Dimension scale: %f.\n", p.scale);
    console_print(line);
    static const char* const units[] = {"millimetres", "centimetres", "metres", "kilometres",
                                        "inches",      "feet",        "miles"};
    // Both tests are needed: the bit says the unit was chosen, and the range keeps the index
    // inside the table of seven names.
    if ((p.flags & DIM_UNITS_VALID) && p.units <= 6) {
        std::snprintf(line, sizeof line, " Dimension units are %s.\n", units[p.units]);
        console_print(line);
    } else {
        console_print(" Dimension units are viewport default.\n");
    }
    std::snprintf(line, sizeof line, " Text positioning is %s%s.\n",
                  (p.flags & DIM_TEXT_HORIZONTAL) ? "horizontal"
                  : (p.flags & DIM_TEXT_ALIGNED)  ? "aligned"
                                                  : "manual",
                  (p.flags & DIM_TEXT_BREAK) ? ", break" : "");
    console_print(line);
    // Printed whole, however long: a line buffer would cut them.
    if (p.flags & DIM_PREFIX)
        console_print((" Text prefix is \"" + viewport_dimension_text(v, kPrefixSub) + "\".\n").c_str());
    if (p.flags & DIM_SUFFIX)
        console_print((" Text suffix is \"" + viewport_dimension_text(v, kSuffixSub) + "\".\n").c_str());
    std::snprintf(line, sizeof line, " Precision is %d decimal places with %s.\n", p.precision,
                  (p.flags & DIM_NO_LEADING_ZERO) ? "no leading zero" : "leading zero");
    console_print(line);
}

// ---------------------------------------------------------------------------
// seldim

// Select Dimension [Pick] [Gap g] [Extension e] [Arrow n [Height h] [Width w]] [Scale s] [Units n]
//     [Position n [Break]] [Precision n] [Zone n] [LeadZero 0|1] [Fixed | Free [Value n] [Limit]] [Preset 0|1]
void seldim(ValueNode* values, char terminator) {
    // Without options there is nothing to set. The abort call is also the ordinary way out after
    // success, and the code following each such call counts on control not coming back.
    if (!values) abort_command(ABORT_NORMAL);
    const int v = current_viewport();
    // Starts from the defaults now in force, so options that are not given keep their values. A
    // viewport that had no record of its own gets one below, begun as a copy of the system
    // defaults.
    DimensionParameters p = viewport_dimension_defaults(v, nullptr);
    if (has(values, opt::seldim::pick)) {
        // Pick needs the ':' that leads on to the picking of a dimension; without it the command
        // ends with nothing changed.
        if (terminator != ':') abort_command(ABORT_NORMAL);
        p = picked_parameters(ENTS_PLAIN);
        // These settings stay with the picked dimension and do not become defaults. The prefix and
        // suffix bits must go because their texts live in separate records that are not copied
        // here.
        p.flags &= ~(DIM_NO_FIRST_EXTENSION | DIM_NO_SECOND_EXTENSION | DIM_PREFIX | DIM_SUFFIX | kDimToleranceBits);
        const int e = viewport_entity(v);
        dbStackUndo(cmd::ctx(), e, kUndoChanged);
        delete_all(e, RecordType::DIMENSION_PARAMETERS, 0);
        // The viewport's old prefix and suffix texts go along with the bits that announced them.
        delete_all(e, RecordType::TEXT_STRING, kPrefixSub);
        delete_all(e, RecordType::TEXT_STRING, kSuffixSub);
        dbAddSrec(cmd::ctx(), e, RecordType::DIMENSION_PARAMETERS, 0, sizeof p, &p);
        // Ends here, so other options given together with Pick are not applied.
        abort_command(ABORT_NORMAL);
    }
    apply_dimension_options(values, &p, false);
    store_viewport_dimension_defaults(v, p);
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------------------
// listdim

namespace {

void list_viewport(int v) {
    const ViewportData* vp = dbViewport(cmd::ctx(), v);
    // A viewport number with nothing behind it is passed over silently, which lets All run through
    // every number.
    if (!vp) return;
    char line[128];
    std::snprintf(line, sizeof line, "\n\n Viewport: %s\n\n", viewport_name(*vp).c_str());
    console_print(line);
    bool own = false;
    const DimensionParameters p = viewport_dimension_defaults(v, &own);
    // When the values are the system's, -1 is passed so that the prefix and suffix come from the
    // same place as the defaults and not from this viewport.
    list_dimension_parameters(p, own ? v : -1);
}

}  // namespace

// List Dimension [Sheet | Viewport name | All]
void listdim(ValueNode* values, char) {
    // All is tested first, then a named viewport, then Sheet, so the earlier one wins when several
    // are given.
    if (has(values, opt::listdim::all)) {
        print_message("app_msg", msg::app::system_dimension_defaults);
        list_dimension_parameters(*default_dimension_sizes(), -1);
        for (int v = 0; v < kViewportCount; ++v) list_viewport(v);
    } else if (const ValueNode* o = find_option(opt::listdim::viewport, values)) {
        const char* name = option_text(o, 0);
        const int v = find_view_by_name(name ? name : "");
        // A name that matches no viewport is reported and ends the command; it does not fall back
        // to the current viewport.
        if (v < 0) {
            print_message("app_msg", msg::app::no_such_viewport, name ? name : "");
            abort_command(ABORT_NORMAL);
        }
        list_viewport(v);
    } else {
        // The sheet is viewport 0. With no option at all the current viewport is listed.
        list_viewport(has(values, opt::listdim::sheet) ? 0 : current_viewport());
    }
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------------------
// chgdim

namespace {

// The field changes of Fields on one Dimension's stored record.
void change_fields(int e, const ValueNode* list, const DimensionParameters& tolerance, bool has_tolerance) {
    DrawingContext* d = cmd::ctx();
    DimensionParameters p{};
    DimensionStructure s{};
    // Both records are needed: the parameters to change, and the structure whose flags tell
    // whether the text is fixed or placed by hand. If either cannot be read the dimension is left
    // unchanged. The edits are made on the local copy and written back once at the end.
    if (!read_params(e, &p) || !recordRead(dbGetSrec(d, e, RecordType::DIMENSION_STRUCTURE, 0, 1), &s)) return;
    apply_dimension_options(list, &p, true);
    // A break is added only where the text is not placed by hand.
    if (has(list, opt::chgdim::position) && (s.flags & kDimManualText)) p.flags &= ~DIM_TEXT_BREAK;
    struct Affix {
        int set, remove, sub;
        uint32_t bit;
    };
    for (const Affix& a : {Affix{opt::chgdim::prefix, opt::chgdim::noprefix, kPrefixSub, DIM_PREFIX},
                           Affix{opt::chgdim::suffix, opt::chgdim::nosuffix, kSuffixSub, DIM_SUFFIX}}) {
        // Setting a text wins over removing it when both are given for the same affix.
        if (const ValueNode* o = find_option(a.set, list)) {
            const char* t = option_text(o, 0);
            // A dimension with fixed text takes no new prefix or suffix; its present text records
            // and bits stay as they are, and the loop goes on to the other affix.
            if (s.flags & kDimFixedText) continue;
            delete_all(e, RecordType::TEXT_STRING, a.sub);
            const std::string text = t ? t : "";
            // The length includes the closing zero byte, so a prefix of two characters is stored
            // as three bytes.
            dbAddSrec(d, e, RecordType::TEXT_STRING, a.sub, static_cast<int>(text.size() + 1), text.c_str());
            p.flags |= a.bit;
        } else if (has(list, a.remove)) {
            delete_all(e, RecordType::TEXT_STRING, a.sub);
            // The bit and the text record change together, here as in the branch above, so that
            // the bit is set only when there is a text to show.
            p.flags &= ~a.bit;
        }
    }
    if (has_tolerance) {
        // Only the type bits are taken from the parsed tolerance, since its other flags are not
        // meant for the dimension. Both values are copied too; as that record began zeroed, giving
        // one value sets the second to 0 here instead of keeping the old one.
        p.flags = (p.flags & ~(kDimToleranceBits | DIM_BIT22)) | (tolerance.flags & kDimToleranceBits);
        p.tolerance1 = tolerance.tolerance1;
        p.tolerance2 = tolerance.tolerance2;
    }
    // The data address is asked for only now, after the text records were deleted and added, so no
    // pointer is held across those calls. The record is overwritten in place; chgdim has already
    // stacked the undo entry.
    unsigned char* data = dbGetSrecData(d, e, RecordType::DIMENSION_PARAMETERS, 0, 1, nullptr);
    if (data) recordWrite(p, data);
}

void replace_record(int e, const DimensionParameters& copy) {
    DrawingContext* d = cmd::ctx();
    // A dimension entity without parameters is left without them; this only replaces, it never
    // adds a first record.
    if (!dbGetSrec(d, e, RecordType::DIMENSION_PARAMETERS, 0, 1)) return;
    // The new record is added before the old one is deleted, so if the add fails the dimension
    // still has its old parameters.
    if (dbAddSrec(d, e, RecordType::DIMENSION_PARAMETERS, 0, sizeof copy, &copy))
        dbDeleteSrec(d, e, RecordType::DIMENSION_PARAMETERS, 0, 1);
}

}  // namespace

// Change Dimension Fields [Suppress n] [Gap g] ... [Prefix "s" | NoPrefix] [Suffix "s" | NoSuffix]
//     [Tolerance n TolValues v ...] | Like | Defaults : [source] dimensions ... [: ...]
void chgdim(ValueNode* values, char) {
    // Fields, Like and Defaults are tried in this order and the first one found decides. What will
    // be applied is settled here, before the target dimensions are picked.
    const bool fields = has(values, opt::chgdim::fields);
    DimensionParameters copy{};
    DimensionParameters tolerance{};
    bool has_tolerance = false;
    if (fields) {
        if (has(values, opt::chgdim::tolerance)) {
            // The values are checked for here, which is why the call below can pass null for the
            // message about missing ones.
            if (!find_option(opt::chgdim::tolvalues, values)) abort_command(ABORT_NORMAL);
            // Parsed once into a blank record, so bad tolerance input ends the command before any
            // dimension is changed, and every picked dimension receives the same values.
            if (!apply_tolerance_options(values, &tolerance, nullptr, "\n2 tolerance values required\n"))
                abort_command(ABORT_NORMAL);
            has_tolerance = true;
        }
    } else if (has(values, opt::chgdim::like)) {
        copy = picked_parameters(ENTS_KEEP_HIGHLIGHTS);
        // The source's prefix and suffix texts are not copied, so the bits that announce them must
        // not be either.
        copy.flags &= ~(DIM_PREFIX | DIM_SUFFIX);
    } else if (has(values, opt::chgdim::defaults)) {
        copy = viewport_dimension_defaults(current_viewport(), nullptr);
    } else {
        abort_command(ABORT_NORMAL);
    }
    DrawingContext* d = cmd::ctx();
    // Each round handles one set of picks. A ':' after them asks for another round with the same
    // settings, any other ending leaves the loop, and an empty pick ends the command.
    for (;;) {
        char end = 0;
        const std::vector<int16_t> ids = take_ids(
            identify_entities(kActiveViewport, kMaxDimensions, ENTS_KEEP_HIGHLIGHTS, msg::kelda::pick_dimensions,
                              &dimension_mask(), nullptr),
            &end);
        if (ids.empty()) abort_command(ABORT_NORMAL);
        for (int16_t e : ids) {
            unhighlight_entities(&e, 1);
            // The order matters: the dimension is erased while its record still describes what is
            // on the screen, the undo entry is stacked before the change, and the entity is
            // regenerated from the new values before it is drawn again.
            redraw_entity(e, REDRAW_ERASE);
            dbStackUndo(d, e, kUndoChanged);
            if (fields) change_fields(e, values, tolerance, has_tolerance);
            else replace_record(e, copy);
            dbRegen(d, e);
            redraw_entity(e, REDRAW_PLAIN);
        }
        if (end != ':') break;
    }
    abort_command(ABORT_NORMAL);
}

// Ties the three command names to their handlers; it has to run before the commands can be called
// by name.
void objects_register_dimparams() {
    register_command_handler("seldim", seldim);
    register_command_handler("listdim", listdim);
    register_command_handler("chgdim", chgdim);
}
