// Routines that command handlers of every folder share: reading a modifier
// value by option number, line styles from a command's font options, the default pen, the default text and dimension sizes, view
// look-up by name, layer sets typed as ranges and their listing, and names
// checked against the record fields they go into.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cmdproc/runner.h"
#include "geometry/construct_records.h"

struct GfxSoftFont;

// find_option (the node of an option number) is declared in cmdproc/runner.h.

// Option numbers that the drawing commands' modifier files share: the layer
// and depth of new entities, the line-style switch and its level-2 options,
// and the attributes of new entities. A command's own options are named in
// an enum beside its handler.
constexpr int kOptLayer = 1;
constexpr int kOptDepth = 2;
constexpr int kOptStyle = 30000;      // flag: the line style comes from the options below
constexpr int kOptStyleName = 30001;  // a soft font by name
constexpr int kOptStyleFactor = 30002;
constexpr int kOptStyleWidth = 30003;
constexpr int kOptStyleEnds = 30004;
constexpr int kOptStyleSolid = 30005;
constexpr int kOptStyleFill = 30006;
constexpr int kOptStylePattern = 30007;
constexpr int kOptStyleDashes = 30008;
constexpr int kOptStyleThickness = 30009;
constexpr int kOptStylePatternValue = 30010;
constexpr int kOptStylePatternStretch = 30011;
constexpr int kOptStyleOpen = 30012;
constexpr int kOptStyleDashValue = 30013;
constexpr int kOptAttributes = 30500;

// Value i of a node (ints, reals or texts; the first value also stands in
// the node itself). Out-of-range indexes give 0, 0.0 or null.
int option_int(const ValueNode* node, int i);
double option_real(const ValueNode* node, int i);
const char* option_text(const ValueNode* node, int i);
// The first real of option `option` in the list, 0.0 when it was not given.
double real_option(const ValueNode* list, int option);
// An angle option typed in degrees, in radians: a negative value gains a
// turn (360 degrees) before the division by `per_radian` (kDegreeShort or
// kDegree, whichever the command's stored angles were made with); `fallback`
// without the option.
double option_degrees(const ValueNode* list, int option, double per_radian, double fallback);

// True when `name` fits a NUL-terminated field of `field` bytes; otherwise
// prints that the name is too long (what it names and the limit in bytes)
// and returns false. A null name does not fit.
bool name_fits(const char* name, size_t field, const char* what);

// What font_from_options made of the font options.
enum class StyleOptions {
    built,         // *out holds the line style
    none,          // the options give no style
    no_such_font,  // the named soft font does not exist (app_msg 73 printed)
};
// Builds a line style from the font options 30001-30013 of the value list.
// A pattern name too long for its field ends the command (name_fits).
StyleOptions font_from_options(KdFont* out, const ValueNode* list);

// Conversions between the line-style record and the display's soft fonts.
void softfont_to_kdfont(const GfxSoftFont& in, KdFont* out);
void kdfont_to_softfont(const KdFont& in, GfxSoftFont* out);

// The default pen (Font data sub 1 on the sheet viewport's entity 2): hard
// font in the low byte, weight in the high byte; 0 and 1 without a record.
int current_hard_font();
int current_weight();

// The entity's first pen or line-style record: 1 a pen (font and weight
// set), 3 a line style (*kd filled when not null; font 0, weight 1), 0 none
// (font 0, weight 1).
int entity_font_data(int entity, int* font, int* weight, KdFont* kd);

// The default text parameters and dimension parameters, their sizes scaled
// from millimetres into the active viewport's units (text height 2; gap 2,
// extension 4 and arrowhead 5). The records are static and rescaled on
// every call.
const TextParameters* default_text_font();
const DimensionParameters* default_dimension_sizes();
// Millimetres per unit of the active viewport, inverted: dbUnits(0) divided
// by dbUnits(active viewport's units).
double units_factor();

// The viewport 0-31 whose name equals `name` without regard to case, or -1.
int find_view_by_name(const char* name);

// Sets the bits of the numbers and ranges of a RANGE node (values, with ','
// and '~' between them) in the bit set `words` of `bit_count` bits (bit n is
// bit n % 16 of word n / 16), each number plus `offset`. Numbers that fall
// outside the set are refused and nothing is written for them (a range is
// cut to the set). Returns how many of the given numbers were outside (0:
// all were set).
int layer_set_add(const ValueNode* node, uint16_t* words, int offset, int bit_count = 256);

// Prints the runs of non-zero entries of a 257-entry table as "b~c" or "b"
// (plus base), separated by ',', or "none"; a newline ends the line.
void print_layer_set(const uint8_t* table, int base);
