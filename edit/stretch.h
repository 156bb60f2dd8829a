// Stretching: strarea moves what lies wholly inside a fence or window and
// drags the inside vertices of the entities crossing its border; strent
// moves one vertex of one picked entity.
#pragma once

#include <cstdint>

#include "platform/lumdb/records.h"

struct ValueNode;

// Moves by d every point of the listed entities that lies inside the region:
// a fence of fence_count points (closed, first point repeated at the end),
// or, when fence_count is 0, the window region[0] = (xmin, ymin),
// region[1] = (xmax, ymax) with its bounds included. Dimensions move only
// the definition points of their linear kinds. Each entity gets an undo
// step, is regenerated and drawn.
void stretch_vertices(const int16_t* ids, int count, const Point2* region, Point2 d, int fence_count);

void strarea(ValueNode* values, char terminator);
void strent(ValueNode* values, char terminator);
