// Text parameters: the text options every text-making command reads
// (text_options), the viewport defaults new texts start from, the printer of
// one text parameters record, and the commands seltext, listtext and chgtext.
#pragma once

#include <cstdint>

#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "geometry/construct_records.h"

// Bits of the change mask text_options returns: one per field given.
enum TextMask : uint32_t {
    TEXT_MASK_HEIGHT = 1u << 0,
    TEXT_MASK_WIDTH = 1u << 1,
    TEXT_MASK_ANGLE = 1u << 2,
    TEXT_MASK_SLANT = 1u << 3,
    TEXT_MASK_SPACING_MODE = 1u << 4,
    TEXT_MASK_SPACING = 1u << 5,
    TEXT_MASK_LINE_SPACING = 1u << 6,
    TEXT_MASK_FONT = 1u << 7,
    TEXT_MASK_ALIGNMENT = 1u << 8,
    TEXT_MASK_BOX_REMOVED = 1u << 9,
    TEXT_MASK_BOX = 1u << 10,
    TEXT_MASK_PEN = 1u << 13,
    TEXT_MASK_JUSTIFICATION = 1u << 14,
    TEXT_MASK_SWITCH = 1u << 15,
    TEXT_MASK_SWITCH1 = 1u << 16,
    TEXT_MASK_AUTO_WIDTH = 1u << 17,
    TEXT_MASK_SWITCH2 = 1u << 18,
    TEXT_MASK_SWITCH3 = 1u << 19,
    TEXT_MASK_BIT15 = 1u << 20,
    TEXT_MASK_BOX_COLOUR = 1u << 21,
    TEXT_MASK_ALIGN_BIT6 = 1u << 22,
    TEXT_MASK_NO_BOX_COLOUR = 1u << 23,
    TEXT_MASK_WIDTH_FACTOR = 1u << 31,  // with TEXT_MASK_WIDTH: a factor of the height
};

// A text parameters record with the records that travel with it: the
// pattern fill of a boxed text (Font data kFontDataPatternFill) and the pen
// (kFontDataPen).
struct TextTemplate {
    TextParameters params{};
    PatternFill fill{};
    bool has_fill = false;
    int hard_font = 0;
    int weight = 1;
    bool has_pen = false;  // a pen record was read (or is to be written)
};

// The records of viewport v (0-31) that new texts start from: its text
// parameters kTextParametersDefault or the built-in defaults, its pattern fill
// and its pen (font bits 0-3, weight bits 8-11). Returns true when the
// viewport holds its own text parameters.
bool viewport_text_defaults(int v, TextTemplate* out);

// The text parameters, pattern fill and pen of entity e (text parameters
// kTextParametersOwn, Font data kFontDataPatternFill and kFontDataPen). False
// when e has no readable text parameters record.
bool entity_text_template(int e, TextTemplate* out);

// The pen word of a font and weight (font in the low byte, weight in the
// high byte), and whether such a pen is written at all (not font 0 with
// weight 1).
inline bool pen_is_default(int font, int weight) { return font == 0 && weight == 1; }

// Whether a command keeps its text flag and its pen options at the numbers
// text_options reads (those of Draw Text); each caller asserts it.
constexpr bool reads_text_options_at(int text, int font, int weight) {
    return text == opt::drawtext::text && font == opt::drawtext::font && weight == opt::drawtext::weight;
}

// Turns the text options of a value list into a text parameters record, a
// pattern fill, a hard font and weight, and the change mask. Starts from
// the active viewport's defaults.
void text_options(const ValueNode* list, TextParameters* params, PatternFill* fill, int* hard_font, int* weight,
                  uint32_t* mask);

// Prints one text parameters record (angles in degrees) on the console.
void list_text_parameters(const TextParameters& params);

// Command handlers.
void seltext(ValueNode* values, char terminator);
void listtext(ValueNode* values, char terminator);
void chgtext(ValueNode* values, char terminator);
