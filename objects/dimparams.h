// Dimension parameters: the defaults each viewport keeps for new
// dimensions, the options that change a parameters record (shared by the
// dimension commands), the listing of a record, and the commands seldim,
// listdim and chgdim.
#pragma once

#include <string>

#include "cmdproc/runner.h"
#include "geometry/dimension.h"

// The flag bits of arrowhead kind n of the Arrow option (0 closed, 1 closed filled,
// 2 open, 3 dash, 4 dot, 5 none).
uint32_t dimension_arrow_bits(int kind);

// Viewport v's default record (its RecordType::DIMENSION_PARAMETERS), or the system default with
// its sizes in the active viewport's units. *own tells which (may be null).
DimensionParameters viewport_dimension_defaults(int v, bool* own);
// The prefix and suffix a viewport's default carries (its Text string records
// kTextStringPrefix and kTextStringSuffix).
std::string viewport_dimension_text(int v, int sub);

// Applies the options of a value list to a parameters record in the order
// seldim gives: preset, gap, extension, arrowhead with its sizes, scale,
// units, text position with break, zone, precision, leading zero and
// Fixed or Free with its Value and Limit. With `suppress` Suppress is read as well.
void apply_dimension_options(const ValueNode* list, DimensionParameters* p, bool suppress);
// The arrowhead options Arrow, Height and Width alone (selarr reads these).
void apply_arrow_options(const ValueNode* list, DimensionParameters* p);

// The tolerance of Tolerance and TolValues into the record; false after
// printing `missing` (no values) or `two_needed` (kind 2 with one value).
bool apply_tolerance_options(const ValueNode* list, DimensionParameters* p, const char* missing,
                             const char* two_needed);

// Prints one record; `v` is the viewport whose prefix and suffix it uses
// (-1: the drawing entity's, for the system default).
void list_dimension_parameters(const DimensionParameters& p, int v);

// Replaces viewport v's dimension parameters record with p (undo stacked first).
void store_viewport_dimension_defaults(int v, const DimensionParameters& p);

void seldim(ValueNode* values, char terminator);
void listdim(ValueNode* values, char terminator);
void chgdim(ValueNode* values, char terminator);
