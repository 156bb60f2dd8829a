// Dimensions: the flag bits of the dimension parameters record, the
// geometry block a dimension is drawn and exploded from, dbBuildDimension
// that fills it, and the arrowhead shapes that drawing and exploding share.
// The drafting rules the block follows are set out at the top of
// dimension.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/construct_records.h"
#include "platform/lumdb/lumdb.h"

// Flag bits of DimensionParameters::flags.
enum DimensionFlag : uint32_t {
    DIM_NO_FIRST_EXTENSION = 1u << 0,
    DIM_NO_SECOND_EXTENSION = 1u << 1,
    DIM_ARROW_FILLED = 1u << 2,  // closed filled arrowheads
    DIM_ARROW_OPEN = 1u << 3,
    DIM_ARROW_DASH = 1u << 4,
    DIM_TEXT_ALIGNED = 1u << 5,  // neither aligned nor horizontal: placed manually
    DIM_TEXT_HORIZONTAL = 1u << 6,
    DIM_TEXT_BREAK = 1u << 7,    // the dimension line is broken for the text
    DIM_PREFIX = kDimHasPrefix,  // bit 9, Text string 12/2
    DIM_SUFFIX = kDimHasSuffix,  // bit 10, Text string 12/3
    DIM_NO_LEADING_ZERO = 1u << 11,
    DIM_UNITS_VALID = 1u << 12,
    DIM_NO_ARROW = 1u << 13,
    DIM_BIT14 = 1u << 14,  // set by option 202
    DIM_BIT15 = 1u << 15,  // set by option 200 with value 0
    DIM_OPTION204_VALID = 1u << 16,
    DIM_BIT17 = 1u << 17,        // set by option 205
    DIM_TOLERANCE_0 = 1u << 18,  // plus or minus one value
    DIM_TOLERANCE_2 = 1u << 19,  // upper and lower deviation
    DIM_TOLERANCE_1 = 1u << 20,  // limits: the value plus and minus the tolerance
    DIM_PRESET1 = 1u << 21,
    DIM_BIT22 = 1u << 22,  // cleared with the tolerance kinds
    DIM_ARROW_DOT = 1u << 23,
    DIM_PRESET0 = 1u << 24,
    DIM_BIT25 = 1u << 25,  // option 170 value 0
    DIM_BIT26 = 1u << 26,  // option 170 value 1
};
constexpr uint32_t kDimArrowBits = DIM_ARROW_FILLED | DIM_ARROW_OPEN | DIM_ARROW_DASH | DIM_ARROW_DOT | DIM_NO_ARROW;
constexpr uint32_t kDimTextBits = DIM_TEXT_ALIGNED | DIM_TEXT_HORIZONTAL | DIM_TEXT_BREAK;
constexpr uint32_t kDimToleranceBits = DIM_TOLERANCE_0 | DIM_TOLERANCE_1 | DIM_TOLERANCE_2;
constexpr int kDimUnitsNone = 255;

// Kinds of DimensionStructure::kind.
enum DimensionKind : uint8_t {
    DIM_HORIZONTAL = 0,
    DIM_VERTICAL = 1,
    DIM_ALIGNED = 2,
    DIM_ANGULAR = 4,
    DIM_DIAMETER = 5,
    DIM_RADIAL = 6,
};

inline bool dimension_is_linear(int kind) {
    return kind == DIM_HORIZONTAL || kind == DIM_VERTICAL || kind == DIM_ALIGNED;
}

// The geometry block, laid out at the byte offsets the explode routine
// reads; the text follows at offset 264.
struct DimensionArc {
    double cx, cy, radius, start, end;
};
struct DimensionArrow {
    Point2 tip;
    double angle;  // direction from the tip into the arrowhead
};
struct DimensionBlock {
    Point2 extension1[2];
    Point2 extension2[2];
    uint16_t flags;  // bit 1 straight dimension line (else arcs), bit 2 two pieces
    uint8_t reserved1[6];
    union {
        Point2 line[2][2];
        DimensionArc arc[2];
    };
    DimensionArrow arrow1;
    DimensionArrow arrow2;
    Point2 text_position;
    double text_angle;        // the text's own angle (radians)
    int16_t text_alignment;   // text parameters alignment the position is for
    uint8_t text_inside;      // 1 when the text sits between the extension lines
    uint8_t extension_count;  // extension lines the kind has (0 or 2)
    uint8_t arrow_count;      // arrowheads the kind has (1 or 2)
    uint8_t reserved2[35];
    std::string text;  // the whole text, however long its prefix, suffix or fixed text
};
static_assert(offsetof(DimensionBlock, extension2) == 32);
static_assert(offsetof(DimensionBlock, flags) == 64);
static_assert(offsetof(DimensionBlock, line) == 72);
static_assert(offsetof(DimensionBlock, arc) == 72);
static_assert(offsetof(DimensionBlock, arrow1) == 152);
static_assert(offsetof(DimensionBlock, arrow2) == 176);
static_assert(offsetof(DimensionBlock, text_position) == 200);
static_assert(offsetof(DimensionBlock, text) == 264);

constexpr uint16_t kDimBlockStraight = 0x2;
constexpr uint16_t kDimBlockTwoPieces = 0x4;

// Fills the block for a dimension from its records; `viewport_record` is
// the record of the viewport the dimension measures in (its units), null
// for millimetres. Returns 1, or 0 for a dimension that cannot be drawn
// (too few points, a null measurement, values that are not numbers).
int dbBuildDimension(DrawingContext* d, DimensionBlock* out, const DimensionStructure* structure,
                     const DimensionParameters* params, const TextParameters* text_params, const char* prefix,
                     const char* suffix, const char* fixed_text, const ViewportData* viewport_record);

// The text parameters the block's text is drawn with: the dimension's own,
// turned to the block's angle and aligned on the block's position.
TextParameters dimension_text_parameters(const TextParameters& params, const DimensionBlock& block);

// The outline of one arrowhead of a dimension: `kind` is the arrowhead's
// flag bits, h its height and ratio height / width. `filled` tells whether
// the outline is a filled area (a polygon) rather than a line. Empty for
// no arrowhead.
struct ArrowShape {
    std::vector<Point2> points;
    bool filled = false;
};
ArrowShape dimension_arrow_shape(uint32_t flags, const DimensionArrow& arrow, double h, double ratio);
// The points of a circle of radius r about c as a dot arrowhead is drawn
// (the last point, which repeats the first, left out).
std::vector<Point2> dimension_dot(Point2 c, double r);

// The records of a Dimension entity that its geometry is built from.
struct DimensionRecords {
    DimensionStructure structure{};
    DimensionParameters params{};
    TextParameters text{};
    std::string prefix, suffix, fixed;
    int plane = 0;  // the structure's sub id
};
// False when e lacks its structure, parameters or text parameters record.
bool read_dimension_records(DrawingContext* d, int e, DimensionRecords* out);
// dbBuildDimension on the records, in the units of the dimension's viewport.
int build_dimension_block(DrawingContext* d, const DimensionRecords& r, DimensionBlock* out);

// The regenerator of Dimension entities.
int regen_dimension(DrawingContext* d, int e, EntityHeader* header, int mode);
