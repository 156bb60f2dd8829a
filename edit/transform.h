// Moving and copying entities through a Transform: the shared routines that
// the move, rotate, scale, mirror and isometric commands stand on, and that
// stretch, symbol placement and the picture importers call.
#pragma once

#include <cstdint>

#include "platform/lumdb/records.h"

struct ValueNode;

// Applies t to each non-zero id (moving), or to a linked copy of each
// (copy non-zero; kActiveLayer / kActiveDepth put the copies on the active layer /
// depth, other values keep the source's). Re-attaches netline ends at moved
// terminals and brings the texts of moved text nodes along; relinks the
// copies among themselves. Flag 0x8000 of t is cleared. 1, or 0 when a copy
// could not be made (the series stops there).
int transform_entities(const int16_t* ids, int count, int copy, Transform* t, int layer, int depth);
// A copy of id with all its records, cross-linked through the linked-copy
// word of both base records; 0 when it cannot be made.
int copy_entity_linked(int id, int layer, int depth);
// One translation by targets[i] - base per target, in order; stops at the
// first that fails.
void move_transform(const int16_t* ids, int count, Point2 base, const Point2* targets, int target_count, int copy,
                    int layer, int depth);
// After a copying run: member lists, groups and attribute memberships of the
// copies are rewritten to stay among the copies.
void relink_copies(const int16_t* ids, int count);
// 1 when id is one of ids (copy 0) or the linked copy of one of them.
int in_transformed_set(const int16_t* ids, int count, int id, int copy);

void moveent(ValueNode* values, char terminator);
void rotent(ValueNode* values, char terminator);
void sclent(ValueNode* values, char terminator);
void mirrent(ValueNode* values, char terminator);
void traisop(ValueNode* values, char terminator);
void chgisop(ValueNode* values, char terminator);
