// lumtrend: the animation records of entities (records 202 to 206) and the
// trend bases of trend symbols (record 207), read into native structures and
// written back.
//
// In memory an animation is an AniData with the parts its kind uses; every
// text and row hangs in it as a heap block it owns, freed with it. In the
// drawing each part is one record of its own, in a byte format of ours:
//
//   byte 0      format version (1)
//   byte 1      the part's record type less 200 (2 to 7)
//   bytes 2-3   0
//   then the part's fields in order, little-endian: integers as 32 bits,
//   reals as 64-bit IEEE doubles, texts as a 16-bit byte count and the bytes
//   (no terminating zero, and none inside), rows as a 32-bit count and the rows.
//
//   202 state:      default colour, reverse flag
//   203 rectangle:  six texts (expression, second expression, lower left,
//                   upper right, second lower left, second upper right),
//                   twelve reals (corner pairs 1, 2 and 3), third-pair flag,
//                   colour
//   204 graphic:    the rows; each: value, match kind, count, condition
//                   text, shown text, colour, second colour
//   205 variable:   variable text, format text, default colour, reverse flag
//   206 trend link: trend base name, dataset name, value
//   207 trend base: name, four reals (plot box), span, factor, low limit
//                   text, high limit text, flag
//
// A record is read only when its version, type and every length agree with
// its size exactly; a damaged record reads as absent.
#pragma once

#include <cstdint>

struct DrawingContext;

struct AniItem {
    int32_t value = 0;  // index or value
    int32_t match = 0;  // 0 integer, 1 state, 2 expression
    int32_t count = 0;
    char* condition = nullptr;
    char* shown = nullptr;
    int32_t colour = -1000;   // -1000 unchanged
    int32_t colour2 = -1000;  // -1000 unchanged, -1001 blink; negative colours blink
};

struct AniState {
    int32_t default_colour = 0;
    int32_t reverse = 0;
};

struct AniVariable {
    char* variable = nullptr;
    char* format = nullptr;
    int32_t default_colour = 0;
    int32_t reverse = 0;
};

struct AniRectangle {
    char* expression = nullptr;
    char* expression2 = nullptr;
    char* lower_left = nullptr;
    char* upper_right = nullptr;
    char* lower_left2 = nullptr;
    char* upper_right2 = nullptr;
    double corners1[4] = {};  // empty state: x1, y1, x2, y2 from the symbol's origin
    double corners2[4] = {};  // full state
    double corners3[4] = {};
    int32_t has_third = 0;
    int32_t colour = 0;
};

struct AniTrendLink {
    char* base = nullptr;  // the trend base it plots
    char* dataset = nullptr;
    int32_t value = 0;
};

struct AniData {
    int32_t row_count = 0;
    AniItem* rows = nullptr;
    AniState* state = nullptr;
    AniVariable* variable = nullptr;
    AniRectangle* rectangle = nullptr;
    AniTrendLink* trend = nullptr;
};

struct TrendBase {
    char* name = nullptr;  // "T%d"
    double box[4] = {};    // plot box from the symbol's origin
    double span = 60.0;
    double factor = 1.0;
    char* low = nullptr;   // "0"
    char* high = nullptr;  // "100"
    int32_t flag = 0;
};

// Kinds of rvReadAniData.
enum : int { ANI_STORED = 0, ANI_VARIABLE = 1, ANI_GRAPHIC = 2, ANI_RECTANGLE = 3, ANI_TREND = 4 };

// Kind 0: the stored animation, null when the entity has none. Kinds 1-4: the
// stored one with the part of that kind made when missing (a new empty
// animation when none is stored). Free with rvFreeAniData.
AniData* rvReadAniData(DrawingContext* d, int entity, int kind);
// Replaces the entity's records 202-206 by the parts of `ani`. 1, or 0 when
// the entity is free.
int rvWriteAniData(DrawingContext* d, int entity, const AniData* ani);
// Deletes the entity's records 202-207.
int rvRemoveAniData(DrawingContext* d, int entity);
void rvFreeAniData(AniData* ani);
// Grows the rows by one empty row and answers it; the animation owns what
// the row is given (texts from rvCopyText).
AniItem& rvAppendAniItem(AniData* ani);

TrendBase* rvReadTrendBase(DrawingContext* d, int symbol);
int rvWriteTrendBase(DrawingContext* d, int symbol, const TrendBase* base);
void rvFreeTrendBase(TrendBase* base);

// A heap copy of a text (null stays null), for filling the structures.
char* rvCopyText(const char* text);

// The byte form of one part and back (tests and fuzzing): type 202-207.
int rvDecodeRecord(int type, const unsigned char* bytes, int length, AniData* into, TrendBase* base);
