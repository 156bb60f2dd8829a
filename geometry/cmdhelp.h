// The small pieces every command handler needs: the drawing in use, the
// angle constants, and the common way to give up a command after a pick.
// Look here before writing a helper of your own in a handler's file.
#pragma once

#include <cstdint>

#include "cmdproc/context.h"
#include "cmdproc/runner.h"

namespace cmd {

// The open drawing's database context.
inline DrawingContext* ctx() { return drawing_context; }

// Angle constants. Typed option angles are degrees: lines, arcs,
// cross-hatches and the editing commands divide by kDegreeShort, ellipses,
// text and the DXF reader by kDegree (the two factors are the ones the
// stored drawings were made with; keep each where it is used).
constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 2.0 * kPi;
constexpr double kHalfPi = 0.5 * kPi;
constexpr double kDegree = 57.29577951308232;     // degrees per radian
constexpr double kDegreeShort = 57.29577951;      // the same, as the line and edit commands round it

}  // namespace cmd
