// The small pieces every command handler needs: the drawing in use and the
// angle constants. Look here before writing a helper of your own in a
// handler's file; the neighbours are geometry/cmdshared.h (option values,
// redraw, fonts, layer sets), geometry/geom2d.h (read_coordinate_list and
// the plane geometry) and idents/idents.h (the picks, and give_up, which
// ends a command after a pick and lives there because the highlights it
// clears belong to that library).
#pragma once

#include <cstdint>

#include "cmdproc/context.h"
#include "cmdproc/runner.h"
#include "platform/lumsys/angles.h"

namespace cmd {

// The open drawing's database context.
inline DrawingContext* ctx() { return drawing_context; }

// Angle constants (defined once in platform/lumsys/angles.h, where the
// choice between the full and the rounded factors is explained).
using angles::kDegree;
using angles::kDegreeShort;
using angles::kHalfPi;
using angles::kPi;
using angles::kPiShort;
using angles::kTurn;
using angles::kTurnShort;

}  // namespace cmd
