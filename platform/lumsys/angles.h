// Angle constants for every layer of the program, the one place they are
// defined (the command handlers reach them through cmdkit/cmdkit.h).
//
// Typed option angles are degrees. Two factors turn them into radians and
// both are kept on purpose: lines, arcs, cross-hatches and the editing
// commands divide by kDegreeShort (57.29577951, the factor the stored
// drawings and recordings were made with), ellipses, text, the measuring
// commands and the DXF reader by kDegree (full precision). In the same way
// the arc command closes its sweep with kTurnShort and the area and length
// reports use kPiShort. A rounded constant is never replaced by the exact
// one: the last digits of a stored angle or a printed area would change.
#pragma once

#include <cmath>

namespace angles {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTurn = 2.0 * kPi;            // 6.283185307179586
constexpr double kHalfPi = 0.5 * kPi;          // 1.5707963267948966
constexpr double kDegree = 57.29577951308232;  // degrees per radian
constexpr double kDegreeShort = 57.29577951;   // the same, rounded as typed angles use it
constexpr double kTurnShort = 6.283185307;     // a turn, rounded as the arc sweep uses it
constexpr double kPiShort = 3.141592654;       // pi, rounded as the area and length reports use it

// An angle in radians brought into [0, 2 pi): the one folding every layer
// uses for stored directions, sweeps and turns.
inline double fold(double a) {
    a = std::fmod(a, kTurn);
    return a < 0 ? a + kTurn : a;
}

// The sweep of an arc or ellipse drawn from `start` to `end`, in radians:
// above 0, at most one turn (a whole number of turns is one turn).
inline double sweep(double start, double end) {
    double s = end - start;
    if (!(s > 0)) s += kTurn * std::ceil((-s + 1e-12) / kTurn);
    if (s > kTurn) s = std::fmod(s, kTurn) == 0 ? kTurn : std::fmod(s, kTurn);
    return s;
}

}  // namespace angles
