// Record layouts that the entity constructors, the regenerators and the
// shared command routines read and write: the line-style record KdFont, the
// text parameters, the pattern fill, the dimension records and the symbol
// parameters, plus the attribute list that drawing commands attach.
//
// Bodies are little-endian bytes at fixed offsets; each struct mirrors one
// layout and is copied in and out with memcpy (recordRead / recordWrite of
// records.h), never cast onto record data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/lumdb/records.h"

// Font data sub 3, 152 bytes: a line style built from a command's font
// options or converted from a named soft font.
struct KdFont {
    uint8_t kind;  // 1 built from options; |2 named soft font; |4 lengths in `units`
    uint8_t reserved1;
    int16_t flags;  // 0x100 initially; 0x1 width given; 0x10 / 0x08 end styles; 0x20 fill
                    // (0x40 fill number, 0x80 pattern name); 0x200, 0x400 pattern
                    // variants; 0x800 dash variant
    int16_t fill_number;
    int16_t pattern_value;
    uint8_t units;  // viewport units code of the lengths (with kind bit 4)
    char name[33];
    char pattern_name[34];
    int16_t weight_word;  // 0x100 initially; weight times 256
    uint8_t reserved2[2];
    float width;
    int16_t dash_count;  // at most 16
    uint8_t reserved3[2];
    float dashes[16];
};
static_assert(sizeof(KdFont) == 152);
static_assert(offsetof(KdFont, flags) == 2);
static_assert(offsetof(KdFont, fill_number) == 4);
static_assert(offsetof(KdFont, pattern_value) == 6);
static_assert(offsetof(KdFont, units) == 8);
static_assert(offsetof(KdFont, name) == 9);
static_assert(offsetof(KdFont, pattern_name) == 42);
static_assert(offsetof(KdFont, weight_word) == 76);
static_assert(offsetof(KdFont, width) == 80);
static_assert(offsetof(KdFont, dash_count) == 84);
static_assert(offsetof(KdFont, dashes) == 88);

// TextParameters (record 11) and SymbolParameters (record 16) are the
// database's layouts (records.h).

constexpr uint16_t kTextBoxed = 0x0002;
constexpr uint16_t kTextWidthFollowsHeight = 0x0040;
constexpr uint16_t kTextBoxColourValid = 0x0080;

// Font data sub 4, 42 bytes: the fill of a polygon or of a boxed text.
struct PatternFill {
    uint8_t kind;  // always 1
    uint8_t filler;
    uint16_t flags;  // 0x120 by default; 0x40 colour given; 0x80 pattern name given ...
    int16_t colour;
    int16_t second_value;
    char pattern_name[34];
};
static_assert(sizeof(PatternFill) == 42);
static_assert(offsetof(PatternFill, flags) == 2);
static_assert(offsetof(PatternFill, colour) == 4);
static_assert(offsetof(PatternFill, second_value) == 6);
static_assert(offsetof(PatternFill, pattern_name) == 8);

constexpr uint16_t kFillColourGiven = 0x0040;
constexpr uint16_t kFillPatternGiven = 0x0080;
constexpr uint16_t kFillBordered = 0x0100;  // the filled area is framed

// Record 17, 48 bytes: on a Dimension, and on a viewport entity as its default.
struct DimensionParameters {
    uint32_t flags;  // bit 9 prefix, bit 10 suffix, ...
    float gap;
    float extension;
    float arrowhead;
    float ratio;
    uint8_t reserved1[4];
    double scale;
    int16_t option204_value;
    uint8_t precision;
    uint8_t units;
    float tolerance1;
    float tolerance2;
    uint8_t reserved2[4];
};
static_assert(sizeof(DimensionParameters) == 48);
static_assert(offsetof(DimensionParameters, gap) == 4);
static_assert(offsetof(DimensionParameters, extension) == 8);
static_assert(offsetof(DimensionParameters, arrowhead) == 12);
static_assert(offsetof(DimensionParameters, ratio) == 16);
static_assert(offsetof(DimensionParameters, scale) == 24);
static_assert(offsetof(DimensionParameters, option204_value) == 32);
static_assert(offsetof(DimensionParameters, precision) == 34);
static_assert(offsetof(DimensionParameters, units) == 35);
static_assert(offsetof(DimensionParameters, tolerance1) == 36);
static_assert(offsetof(DimensionParameters, tolerance2) == 40);

constexpr uint32_t kDimHasPrefix = 0x200;
constexpr uint32_t kDimHasSuffix = 0x400;
