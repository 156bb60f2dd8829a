// The routines the dimension commands share with each other and with tests:
// exploding a dimension into plain entities and continuing a picked one.
#pragma once

#include "cmdproc/runner.h"
#include "geometry/dimension.h"

constexpr int kExplodeGrouped = 1;  // the parts become one group (kLinkUserGroup)
constexpr int kExplodeLoose = 2;

// Makes the lines, arcs, arrowheads and text of a dimension as separate
// entities (each drawn, with undo). 1 when every part was made; otherwise
// the parts made are deleted again and 0 is returned.
int explode_dimension(const DimensionRecords& records, const PatternFill* fill, int layer, int depth, int font,
                      int weight, int mode);

// Fills s to continue the reference dimension picked at q with the new
// points (the first is the new measured point, a second the text position).
void continue_dimension(const DimensionStructure& ref, Point2 q, const Point2* points, int count,
                        DimensionStructure* s);

void expdim(ValueNode* values, char terminator);
