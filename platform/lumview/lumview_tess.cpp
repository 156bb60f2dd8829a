// Tessellation of arcs and ellipses, and the built-in stroke font.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/lumsys/angles.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"

namespace {

using angles::kTurn;

// Caps one arc or ellipse at 4096 points. arc_segments holds n to 4095 because n segments take n +
// 1 points. At the cap the chord error may exceed the requested resolution.
constexpr int kMaxArcPoints = 4096;

int arc_segments(double radius, double sweep, double resolution) {
    double step;
    // The acos needs resolution < radius. A coarser positive resolution falls back to quarter-turn
    // steps, and a zero, negative or NaN one to 64 steps a turn. If resolution is so small beside
    // radius that the acos comes out as 0, the division below gives infinity and the cap takes
    // over.
    if (resolution > 0 && resolution < radius) step = 2 * std::acos(1 - resolution / radius);
    else if (resolution > 0) step = kTurn / 4;
    else step = kTurn / 64;
    // The 1e-9 absorbs rounding in the division, so that a quotient such as 64.0000000001 gives 64
    // steps and not 65.
    double n = std::ceil(sweep / step - 1e-9);
    // Written as a negation so that NaN (a zero sweep over a zero step) also ends up as 1. Callers
    // divide by n, so it must never be 0.
    if (!(n >= 1)) n = 1;
    // This also catches an infinite n, which must be brought into range before the cast to int.
    if (n > kMaxArcPoints - 1) n = kMaxArcPoints - 1;
    return static_cast<int>(n);
}

// Appends (cos t, sin t) for t = start + sweep * i / n, i = 0 to n. Between
// exact evaluations every kExactEvery steps the points are turned on by the
// step's rotation, which costs a few multiplications rather than a sine and
// a cosine; the drift over so few steps stays near the rounding error.
constexpr int kExactEvery = 16;
// Needs n >= 1, since the step is sweep / n, and appends n + 1 points. With n = 20, the points 0,
// 16 and 20 are evaluated exactly and the others are turned on from their predecessor.
void unit_circle_steps(double start, double sweep, int n, std::vector<GfxPoint>& out) {
    const double dc = std::cos(sweep / n), ds = std::sin(sweep / n);
    double c = 0, s = 0;
    for (int i = 0; i <= n; ++i) {
        // The last point is always evaluated exactly, whatever n is, so that the end of an arc
        // carries no drift and meets whatever is joined to it.
        if (i % kExactEvery == 0 || i == n) {
            const double t = start + sweep * i / n;
            c = std::cos(t);
            s = std::sin(t);
        } else {
            // The angle-sum formulas for cosine and sine. The new cosine waits in c1 because the
            // sine on the next line still needs the old c.
            const double c1 = c * dc - s * ds;
            s = s * dc + c * ds;
            c = c1;
        }
        out.push_back({c, s});
    }
}

// Room for `more` points after those in `out`, growing as appending would.
void make_room(std::vector<GfxPoint>& out, size_t more) {
    // Reserving exactly `need` on every call would reallocate each time when many small arcs or
    // texts are appended to one vector. At least doubling keeps the copying proportional to the
    // total: 100 points in a full vector of capacity 100 plus 10 more reserve 200, not 110.
    const size_t need = out.size() + more;
    if (need > out.capacity()) out.reserve(std::max(need, 2 * out.capacity()));
}

}  // namespace

// Appends the arc's points to `out`, keeping what is already there, and returns how many were
// added. For a radius that is not positive or any non-finite geometry it returns 0 and leaves
// `out` untouched. `resolution` is not checked here, since arc_segments has a fallback for every
// value of it.
int gfxGenerateArcVectors(double radius, double start, double end, double cx, double cy, double resolution,
                          std::vector<GfxPoint>& out) {
    // !(radius > 0) is true for NaN as well as for zero and negative values, which radius <= 0
    // would not be.
    if (!(radius > 0) || !std::isfinite(radius) || !std::isfinite(start) || !std::isfinite(end) || !std::isfinite(cx) ||
        !std::isfinite(cy))
        return 0;
    double sweep = angles::sweep(start, end);
    int n = arc_segments(radius, sweep, resolution);
    make_room(out, static_cast<size_t>(n) + 1);
    unit_circle_steps(start, sweep, n, out);
    // The unit-circle points are scaled and moved in place. Only the n + 1 points just added may
    // be touched, so the index counts back from the end: with 10 earlier points and n = 4 the size
    // is 15 and the loop starts at 10.
    for (size_t i = out.size() - static_cast<size_t>(n) - 1; i < out.size(); ++i)
        out[i] = {cx + radius * out[i].x, cy + radius * out[i].y};
    return n + 1;
}

// Works as gfxGenerateArcVectors does, with the same appending and return value, but `start` and
// `end` are parameter angles, not directions from the centre. With a = 2 and b = 1, the parameter
// 45 degrees gives (1.414, 0.707), which lies in the direction 26.6 degrees. `a` is the semi-axis
// along `inclination` and need not be the longer one.
int gfxGenerateEllipseVectors(double a, double b, double inclination, double start, double end, double cx, double cy,
                              double resolution, std::vector<GfxPoint>& out) {
    if (!(a > 0) || !(b > 0) || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(inclination) ||
        !std::isfinite(start) || !std::isfinite(end) || !std::isfinite(cx) || !std::isfinite(cy))
        return 0;
    double sweep = angles::sweep(start, end);
    // In equal steps of the parameter angle the chord error is at most that
    // of a circle of the major semi-axis (curvature times the squared step
    // length is largest at the ends of the major axis: a dt^2 / 8).
    int n = arc_segments(std::max(a, b), sweep, resolution);
    // The inclination is the same for all points, so its cosine and sine are taken once, outside
    // the loop.
    double c = std::cos(inclination), s = std::sin(inclination);
    make_room(out, static_cast<size_t>(n) + 1);
    unit_circle_steps(start, sweep, n, out);
    for (size_t i = out.size() - static_cast<size_t>(n) - 1; i < out.size(); ++i) {
        // The order matters: scale along the ellipse's own axes, then rotate by the inclination,
        // then move to the centre. For a = 2, an inclination of 90 degrees and parameter 0, (2, 0)
        // turns into (0, 2) and ends at (cx, cy + 2).
        double x = a * out[i].x, y = b * out[i].y;
        out[i] = {cx + c * x - s * y, cy + s * x + c * y};
    }
    return n + 1;
}

// ---------------------------------------------------------------------------
// Stroke font: printable ASCII and every Latin-1 character. Glyphs on a
// grid: x 0 to 4, capitals 0 to 6 high, small letters 4, descenders to -2;
// the advance is 4.8 grid units; one grid unit is a sixth of the text
// height. A glyph is a list of polylines separated by
// ';', each a list of "x,y" points.

namespace {

// Indexed by character code minus 32, so the order of the entries is fixed and covers 32 to 126.
// Other glyphs are built from these: the accented letters copy their base letter, and the small
// signs copy digits, 'a' and 'o'. A change here shows there too. The stem of 'i' must stay its
// first polyline, because glyphs() keeps just that one under an accent.
const char* const kAscii[95] = {
    "",                                                                     // space
    "2,6 2,2;2,0.5 2,0",                                                    // !
    "1,6 1,4.5;3,6 3,4.5",                                                  // "
    "1,0 1,6;3,0 3,6;0,2 4,2;0,4 4,4",                                      // #
    "4,5 3,6 1,6 0,5 0,4 1,3 3,3 4,2 4,1 3,0 1,0 0,1;2,7 2,-1",             // $
    "0,0 4,6;0.5,6 0,5.5 0.5,5 1,5.5 0.5,6;3.5,1 3,0.5 3.5,0 4,0.5 3.5,1",  // %
    "4,0 1,4 1,5 2,6 3,5 3,4 0,2 0,1 1,0 2,0 4,2",                          // &
    "2,6 2,4.5",                                                            // '
    "3,6.5 2,5 1.5,3 2,1 3,-0.5",                                           // (
    "1,6.5 2,5 2.5,3 2,1 1,-0.5",                                           // )
    "2,5 2,1;0.5,4 3.5,2;0.5,2 3.5,4",                                      // *
    "2,1 2,5;0,3 4,3",                                                      // +
    "2,0.5 2,0 1.5,-1",                                                     // ,
    "0.5,3 3.5,3",                                                          // -
    "2,0.5 2,0",                                                            // .
    "0,0 4,6",                                                              // /
    "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0",                                  // 0
    "1,5 2,6 2,0;1,0 3,0",                                                  // 1
    "0,5 1,6 3,6 4,5 4,4 0,0 4,0",                                          // 2
    "0,5 1,6 3,6 4,5 4,4 3,3 4,2 4,1 3,0 1,0 0,1;1.5,3 3,3",                // 3
    "3,0 3,6 0,2 4,2",                                                      // 4
    "4,6 0,6 0,3 3,3 4,2 4,1 3,0 1,0 0,1",                                  // 5
    "3,6 1,6 0,5 0,1 1,0 3,0 4,1 4,2 3,3 0,3",                              // 6
    "0,6 4,6 1.5,0",                                                        // 7
    "1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3 1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3",      // 8
    "4,3 1,3 0,4 0,5 1,6 3,6 4,5 4,1 3,0 1,0",                              // 9
    "2,4 2,3.5;2,0.5 2,0",                                                  // :
    "2,4 2,3.5;2,0.5 2,0 1.5,-1",                                           // ;
    "4,5 0,3 4,1",                                                          // <
    "0,2 4,2;0,4 4,4",                                                      // =
    "0,5 4,3 0,1",                                                          // >
    "0,5 1,6 3,6 4,5 4,4 2,3 2,2;2,0.5 2,0",                                // ?
    "3,2 3,4 1.5,4 1,3 1.5,2 3,2 4,3 4,5 3,6 1,6 0,5 0,1 1,0 4,0",          // @
    "0,0 2,6 4,0;0.67,2 3.33,2",                                            // A
    "0,0 0,6 3,6 4,5 4,4 3,3 0,3;3,3 4,2 4,1 3,0 0,0",                      // B
    "4,5 3,6 1,6 0,5 0,1 1,0 3,0 4,1",                                      // C
    "0,0 0,6 3,6 4,5 4,1 3,0 0,0",                                          // D
    "4,6 0,6 0,0 4,0;0,3 3,3",                                              // E
    "4,6 0,6 0,0;0,3 3,3",                                                  // F
    "4,5 3,6 1,6 0,5 0,1 1,0 3,0 4,1 4,3 2,3",                              // G
    "0,0 0,6;4,0 4,6;0,3 4,3",                                              // H
    "1,6 3,6;2,6 2,0;1,0 3,0",                                              // I
    "4,6 4,1 3,0 1,0 0,1",                                                  // J
    "0,0 0,6;4,6 0,2;1,3 4,0",                                              // K
    "0,6 0,0 4,0",                                                          // L
    "0,0 0,6 2,3 4,6 4,0",                                                  // M
    "0,0 0,6 4,0 4,6",                                                      // N
    "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0",                                  // O
    "0,0 0,6 3,6 4,5 4,4 3,3 0,3",                                          // P
    "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0;2.5,1.5 4,0",                      // Q
    "0,0 0,6 3,6 4,5 4,4 3,3 0,3;2,3 4,0",                                  // R
    "4,5 3,6 1,6 0,5 0,4 1,3 3,3 4,2 4,1 3,0 1,0 0,1",                      // S
    "0,6 4,6;2,6 2,0",                                                      // T
    "0,6 0,1 1,0 3,0 4,1 4,6",                                              // U
    "0,6 2,0 4,6",                                                          // V
    "0,6 1,0 2,4 3,0 4,6",                                                  // W
    "0,0 4,6;0,6 4,0",                                                      // X
    "0,6 2,3 4,6;2,3 2,0",                                                  // Y
    "0,6 4,6 0,0 4,0",                                                      // Z
    "3,6.5 1.5,6.5 1.5,-0.5 3,-0.5",                                        // [
    "0,6 4,0",                                                              // backslash
    "1,6.5 2.5,6.5 2.5,-0.5 1,-0.5",                                        // ]
    "1,4.5 2,6 3,4.5",                                                      // ^
    "0,-1 4,-1",                                                            // _
    "1.5,6 2.5,5",                                                          // `
    "1,4 3,4 4,3 4,0;4,2.2 1,2.2 0,1.5 0,0.7 1,0 3,0 4,1",                  // a
    "0,6 0,0;0,3 1,4 3,4 4,3 4,1 3,0 1,0 0,1",                              // b
    "4,3 3,4 1,4 0,3 0,1 1,0 3,0 4,1",                                      // c
    "4,6 4,0;4,3 3,4 1,4 0,3 0,1 1,0 3,0 4,1",                              // d
    "0,2 4,2 4,3 3,4 1,4 0,3 0,1 1,0 3,0 4,1",                              // e
    "3.5,6 2.5,6 1.5,5 1.5,0;0.5,4 3,4",                                    // f
    "4,4 4,-1 3,-2 1,-2 0,-1;4,3 3,4 1,4 0,3 0,1 1,0 3,0 4,1",              // g
    "0,6 0,0;0,3 1,4 3,4 4,3 4,0",                                          // h
    "2,4 2,0;2,5.5 2,5",                                                    // i
    "3,4 3,-1 2,-2 1,-2;3,5.5 3,5",                                         // j
    "0,6 0,0;4,4 0,1.5;1.3,2.3 4,0",                                        // k
    "2,6 2,0",                                                              // l
    "0,0 0,4;0,3 0.5,4 1.5,4 2,3 2,0;2,3 2.5,4 3.5,4 4,3 4,0",              // m
    "0,0 0,4;0,3 1,4 3,4 4,3 4,0",                                          // n
    "1,0 0,1 0,3 1,4 3,4 4,3 4,1 3,0 1,0",                                  // o
    "0,4 0,-2;0,3 1,4 3,4 4,3 4,1 3,0 1,0 0,1",                             // p
    "4,4 4,-2;4,3 3,4 1,4 0,3 0,1 1,0 3,0 4,1",                             // q
    "0,0 0,4;0,3 1,4 3,4 4,3",                                              // r
    "4,3.5 3,4 1,4 0,3.3 0,2.7 1,2 3,2 4,1.3 4,0.5 3,0 1,0 0,0.5",          // s
    "1.5,6 1.5,1 2.5,0 3.5,0;0.5,4 3.5,4",                                  // t
    "0,4 0,1 1,0 3,0 4,1;4,4 4,0",                                          // u
    "0,4 2,0 4,4",                                                          // v
    "0,4 1,0 2,3 3,0 4,4",                                                  // w
    "0,0 4,4;0,4 4,0",                                                      // x
    "0,4 2,0;4,4 1,-2",                                                     // y
    "0,4 4,4 0,0 4,0",                                                      // z
    "3,6.5 2,6 2,3.5 1,3 2,2.5 2,0 3,-0.5",                                 // {
    "2,6.5 2,-0.5",                                                         // |
    "1,6.5 2,6 2,3.5 3,3 2,2.5 2,0 1,-0.5",                                 // }
    "0,3 1,4 3,2 4,3",                                                      // ~
};

// Accents above capitals (c) and small letters (s).
enum Accent { NONE, GRAVE, ACUTE, CIRC, TILDE, DIAER, RING, CEDIL };
// The arrays are indexed by the Accent value, so their order must follow the enum.
const char* accent_strokes(Accent a, bool capital) {
    static const char* cap[] = {"",
                                "1.5,7.5 2.5,6.7",
                                "1.5,6.7 2.5,7.5",
                                "1,6.7 2,7.5 3,6.7",
                                "0.5,6.8 1.5,7.5 2.5,6.8 3.5,7.5",
                                "1,7.5 1,7;3,7.5 3,7",
                                "2,6.5 1.5,7 2,7.5 2.5,7 2,6.5",
                                "2,0 2,-0.5 2.5,-1 1.5,-2"};
    // The same shapes as for capitals, moved down by 2 units because small letters are 4 high and
    // capitals 6. The cedilla hangs from the baseline and is therefore equal in both sets.
    static const char* small[] = {"",
                                  "1.5,5.5 2.5,4.7",
                                  "1.5,4.7 2.5,5.5",
                                  "1,4.7 2,5.5 3,4.7",
                                  "0.5,4.8 1.5,5.5 2.5,4.8 3.5,5.5",
                                  "1,5.5 1,5;3,5.5 3,5",
                                  "2,4.5 1.5,5 2,5.5 2.5,5 2,4.5",
                                  "2,0 2,-0.5 2.5,-1 1.5,-2"};
    return capital ? cap[a] : small[a];
}

// A character is either a base letter with an accent added or a drawing of its own. glyphs()
// decides by `own`: when it is set, base and accent are ignored.
struct Latin {
    char base;  // 0: own glyph
    Accent accent;
    const char* own;
};

// 0xC0 to 0xFF.
const Latin kLatin[64] = {
    {'A', GRAVE, nullptr},
    {'A', ACUTE, nullptr},
    {'A', CIRC, nullptr},
    {'A', TILDE, nullptr},
    {'A', DIAER, nullptr},
    {'A', RING, nullptr},
    {0, NONE, "0,0 2,6 4,6;2,6 2,0 4,0;2,3 3.5,3;0.7,2 2,2"},  // AE
    {'C', CEDIL, nullptr},
    {'E', GRAVE, nullptr},
    {'E', ACUTE, nullptr},
    {'E', CIRC, nullptr},
    {'E', DIAER, nullptr},
    {'I', GRAVE, nullptr},
    {'I', ACUTE, nullptr},
    {'I', CIRC, nullptr},
    {'I', DIAER, nullptr},
    {0, NONE, "0.5,0 0.5,6 3,6 4,5 4,1 3,0 0.5,0;0,3 1.5,3"},  // ETH
    {'N', TILDE, nullptr},
    {'O', GRAVE, nullptr},
    {'O', ACUTE, nullptr},
    {'O', CIRC, nullptr},
    {'O', TILDE, nullptr},
    {'O', DIAER, nullptr},
    {0, NONE, "1,1.5 3,4.5;1,4.5 3,1.5"},                      // multiplication sign
    {0, NONE, "1,0 0,1 0,5 1,6 3,6 4,5 4,1 3,0 1,0;0,0 4,6"},  // O slash
    {'U', GRAVE, nullptr},
    {'U', ACUTE, nullptr},
    {'U', CIRC, nullptr},
    {'U', DIAER, nullptr},
    {'Y', ACUTE, nullptr},
    {0, NONE, "0,0 0,6;0,5 3,5 4,4 4,3 3,2 0,2"},                            // THORN
    {0, NONE, "0,0 0,5 1,6 2.5,6 3.5,5 3.5,4.2 2.5,3.5 4,2.5 4,1 3,0 2,0"},  // sharp s
    {'a', GRAVE, nullptr},
    {'a', ACUTE, nullptr},
    {'a', CIRC, nullptr},
    {'a', TILDE, nullptr},
    {'a', DIAER, nullptr},
    {'a', RING, nullptr},
    {0, NONE,
     "0,3.5 1,4 1.5,4 2,3.5 2,0.5 1.5,0 0.5,0 0,0.5 0,1.5 0.5,2 2,2;2,2 4,2 4,3.5 3.5,4 2.5,4 2,3.5;2,0.5 2.5,0 4,0"},
    {'c', CEDIL, nullptr},
    {'e', GRAVE, nullptr},
    {'e', ACUTE, nullptr},
    {'e', CIRC, nullptr},
    {'e', DIAER, nullptr},
    {'i', GRAVE, nullptr},
    {'i', ACUTE, nullptr},
    {'i', CIRC, nullptr},
    {'i', DIAER, nullptr},
    {0, NONE, "1,0 0,1 0,3 1,4 3,4 4,3 4,1 3,0 1,0;4,3 4,4.5 3,6;2,6 4,5.5"},  // eth
    {'n', TILDE, nullptr},
    {'o', GRAVE, nullptr},
    {'o', ACUTE, nullptr},
    {'o', CIRC, nullptr},
    {'o', TILDE, nullptr},
    {'o', DIAER, nullptr},
    {0, NONE, "0,3 4,3;2,5 2,4.5;2,1.5 2,1"},                  // division sign
    {0, NONE, "1,0 0,1 0,3 1,4 3,4 4,3 4,1 3,0 1,0;0,0 4,4"},  // o slash
    {'u', GRAVE, nullptr},
    {'u', ACUTE, nullptr},
    {'u', CIRC, nullptr},
    {'u', DIAER, nullptr},
    {'y', ACUTE, nullptr},
    {0, NONE, "0,6 0,-2;0,3 1,4 3,4 4,3 4,1 3,0 1,0 0,1"},  // thorn
    {'y', DIAER, nullptr},
};

// 0xA0 to 0xBF, the signs: strokes of their own, and characters of the
// font drawn smaller (superscripts, fractions, ordinals), each scaled about
// the grid's origin and moved by (dx, dy).
struct Smaller {
    char c;  // 0: none
    // A point p of the copied glyph goes to (dx + scale * x, dy + scale * y). For superscript 2,
    // with scale 0.5 and offset (1, 3), the digit's box of 0 to 4 by 0 to 6 becomes 1 to 3 by 3 to
    // 6.
    double scale, dx, dy;
};
// The sign's own strokes come first and up to two reduced characters are added to them. A null
// `own` means no strokes from this table.
struct Sign {
    const char* own;
    // Entries left out of an initializer are zeroed, so their c is 0 and glyphs() skips them.
    Smaller smaller[2];
};
constexpr const char* kCircle = "2,0.5 0.7,1.2 0,2.5 0,3.5 0.7,4.8 2,5.5 3.3,4.8 4,3.5 4,2.5 3.3,1.2 2,0.5";
// Indexed by character code minus 0xA0. The two null entries, 0xA9 and 0xAE, are filled in
// glyphs() from kCircle and the letter strings.
const Sign kSigns[32] = {
    {"", {}},                                          // no-break space
    {"2,4 2,3.5;2,2 2,-2", {}},                        // inverted !
    {"4,3 3,4 1,4 0,3 0,1 1,0 3,0 4,1;2,5 2,-1", {}},  // cent
    {"4,5 3,6 2,6 1,5 1,1 0,0 4,0;0,3 3,3", {}},       // pound
    {"1,2.5 1,3.5 1.5,4 2.5,4 3,3.5 3,2.5 2.5,2 1.5,2 1,2.5;0.3,1.3 1.2,2.2;3.7,1.3 2.8,2.2;"
     "0.3,4.7 1.2,3.8;3.7,4.7 2.8,3.8",
     {}},                                                 // currency
    {"0,6 2,3 4,6;2,3 2,0;0.5,2 3.5,2;0.5,3 3.5,3", {}},  // yen
    {"2,6.5 2,3.5;2,2.5 2,-0.5", {}},                     // broken bar
    {"3.5,5.5 3,6 1,6 0.5,5.5 0.5,5 1,4.5 3,3.5 3.5,3 3.5,2.5 3,2;"
     "1,4 0.5,3.5 0.5,3 1,2.5 3,1.5 3.5,1 3.5,0.5 3,0 1,0 0.5,0.5",
     {}},                                                                   // section
    {"1,5.5 1,5;3,5.5 3,5", {}},                                            // diaeresis
    {nullptr, {}},                                                          // copyright: below
    {"1,3.3 3,3.3", {{'a', 0.5, 1, 4}}},                                    // feminine ordinal
    {"2,1.5 0.5,3 2,4.5;3.5,1.5 2,3 3.5,4.5", {}},                          // left guillemet
    {"0,3.5 4,3.5 4,2", {}},                                                // not
    {"0.5,3 3.5,3", {}},                                                    // soft hyphen
    {nullptr, {}},                                                          // registered: below
    {"0.5,5.2 3.5,5.2", {}},                                                // macron
    {"1.5,6 1,5.5 1,5 1.5,4.5 2.5,4.5 3,5 3,5.5 2.5,6 1.5,6", {}},          // degree
    {"2,2 2,5;0,3.5 4,3.5;0,0.5 4,0.5", {}},                                // plus-minus
    {"", {{'2', 0.5, 1, 3}}},                                               // superscript 2
    {"", {{'3', 0.5, 1, 3}}},                                               // superscript 3
    {"1.5,4.7 2.5,5.5", {}},                                                // acute
    {"0,4 0,-2;0,1 1,0 3,0 4,1;4,4 4,0", {}},                               // micro
    {"2.5,0 2.5,6;3.5,0 3.5,6;4,6 1.5,6 0.5,5.2 0.5,3.8 1.5,3 2.5,3", {}},  // pilcrow
    {"2,3.25 2,2.75", {}},                                                  // middle dot
    {"2,0 2,-0.5 2.5,-1 1.5,-2", {}},                                       // cedilla
    {"", {{'1', 0.5, 1, 3}}},                                               // superscript 1
    {"1,3.3 3,3.3", {{'o', 0.5, 1, 4}}},                                    // masculine ordinal
    {"0.5,1.5 2,3 0.5,4.5;2,1.5 3.5,3 2,4.5", {}},                          // right guillemet
    {"0.5,0 3.5,6", {{'1', 0.4, 0, 3.6}, {'4', 0.4, 2.4, 0}}},              // one quarter
    {"0.5,0 3.5,6", {{'1', 0.4, 0, 3.6}, {'2', 0.4, 2.4, 0}}},              // one half
    {"0.5,0 3.5,6", {{'3', 0.4, 0, 3.6}, {'4', 0.4, 2.4, 0}}},              // three quarters
    {"4,-1 3,-2 1,-2 0,-1 0,0 2,1 2,2;2,3.5 2,4", {}},                      // inverted ?
};
// The copyright and registered signs: a circle round a small C and R.
constexpr const char* kCopyright = "2.8,3.6 2.4,3.9 1.6,3.9 1.2,3.5 1.2,2.5 1.6,2.1 2.4,2.1 2.8,2.4";
constexpr const char* kRegistered = "1.5,1.8 1.5,4.2 2.5,4.2 3,3.8 3,3.4 2.5,3 1.5,3;2.2,3 3,1.8";

using Polyline = std::vector<GfxPoint>;
using Glyph = std::vector<Polyline>;

// Appends the polylines of one stroke string to `g` without clearing it, so that a glyph can be
// put together from several strings. Reading stops quietly at the first thing that is not a point,
// and the points read up to there are kept.
void parse_into(const char* s, Glyph& g) {
    Polyline line;
    const char* p = s;
    while (*p) {
        if (*p == ';') {
            // Empty pieces between separators are dropped, so no polyline in a glyph is empty.
            if (!line.empty()) g.push_back(line);
            line.clear();
            ++p;
            continue;
        }
        if (*p == ' ') {
            ++p;
            continue;
        }
        char* end;
        double x = std::strtod(p, &end);
        if (end == p || *end != ',') break;
        p = end + 1;
        double y = std::strtod(p, &end);
        if (end == p) break;
        p = end;
        line.push_back({x, y});
    }
    if (!line.empty()) g.push_back(line);
}

// The table is built once, on the first call, and later calls return the same constant table.
// Slots 0 to 31 and 127 to 159 stay empty, so callers go through glyph_of or has_glyph and get '?'
// for them.
const std::array<Glyph, 256>& glyphs() {
    static const std::array<Glyph, 256> table = [] {
        std::array<Glyph, 256> t;
        // ASCII has to come first, because the signs and the accented letters below copy finished
        // slots from this range.
        for (int c = 32; c < 127; ++c) parse_into(kAscii[c - 32], t[c]);
        for (int c = 0xA0; c < 0xC0; ++c) {
            const Sign& sign = kSigns[c - 0xA0];
            if (sign.own) parse_into(sign.own, t[c]);
            for (const Smaller& m : sign.smaller) {
                if (!m.c) continue;
                // Each polyline is taken by value, since it is scaled before being stored and the
                // source character must stay as it is. Source slots are ASCII and the target is
                // 0xA0 or above, so the push_back never grows the glyph being walked.
                for (Polyline pl : t[static_cast<unsigned char>(m.c)]) {
                    // In one half, the '2' has scale 0.4 and offset (2.4, 0) and fills x 2.4 to 4,
                    // y 0 to 2.4, right of the slash. The '1' is raised by 3.6 and reaches y 6,
                    // the height of a capital.
                    for (GfxPoint& p : pl) p = {m.dx + m.scale * p.x, m.dy + m.scale * p.y};
                    t[c].push_back(std::move(pl));
                }
            }
        }
        for (const auto& [c, inside] : {std::pair{0xA9, kCopyright}, std::pair{0xAE, kRegistered}}) {
            parse_into(kCircle, t[c]);
            parse_into(inside, t[c]);
        }
        for (int c = 0xC0; c <= 0xFF; ++c) {
            const Latin& l = kLatin[c - 0xC0];
            if (l.own) {
                parse_into(l.own, t[c]);
                continue;
            }
            // A full copy of the base letter, so that dropping the dot and adding the accent leave
            // the plain letter unchanged.
            t[c] = t[static_cast<unsigned char>(l.base)];
            // Decides the height of the accent: above 6 units for a capital, above 4 for a small
            // letter.
            bool capital = l.base >= 'A' && l.base <= 'Z';
            Glyph accent;
            parse_into(accent_strokes(l.accent, capital), accent);
            // Small i loses its dot under an accent.
            if (l.base == 'i') t[c].resize(1);
            for (auto& a : accent) t[c].push_back(a);
        }
        return t;
    }();
    return table;
}

// Control characters and 127 to 159 have no glyph. Everything from 0xA0 up has a slot of its own.
bool has_glyph(unsigned char c) { return (c >= 32 && c < 127) || c >= 0xA0; }

// The points each character's strokes take (two a stroke), so that a text's
// strokes are given room once.
const std::array<int, 256>& glyph_points() {
    // A polyline of m points makes m - 1 strokes and so 2 * (m - 1) points: 'L' has 3 points,
    // which give 2 strokes and 4 points. Slots without a glyph hold the count for '?', matching
    // what gfxTextVectors draws for them.
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        const auto& g = glyphs();
        for (int c = 0; c < 256; ++c)
            for (const Polyline& pl : g[has_glyph(static_cast<unsigned char>(c)) ? c : '?'])
                if (pl.size() > 1) t[c] += 2 * static_cast<int>(pl.size() - 1);
        return t;
    }();
    return table;
}

// In grid units. Glyphs are up to 4 wide, which leaves a gap of 0.8 between neighbours.
constexpr double kAdvance = 4.8;
constexpr double kLineSpacing = 1.5;

// The glyph slot of a character: its own, or '?' for one the font lacks.
unsigned char glyph_of(unsigned c) {
    // The range test must come before the cast. Otherwise 0x141 would be cut to 0x41 and drawn as
    // 'A' instead of '?'.
    return c < 256 && has_glyph(static_cast<unsigned char>(c)) ? static_cast<unsigned char>(c) : '?';
}

}  // namespace

int gfxFontHasChar(unsigned char c) { return has_glyph(c) ? 1 : 0; }

// Adds up the points that gfxTextVectors appends for the text, two a stroke, without laying it
// out. Newlines draw nothing and are left out, while other characters without a glyph count as
// '?'. Null gives 0.
size_t gfxTextPointCount(const char* text) {
    if (!text) return 0;
    const auto& points = glyph_points();
    size_t n = 0;
    const size_t size = std::strlen(text);
    for (size_t i = 0; i < size;) {
        unsigned c;
        i += gfxTextChar(text + i, size - i, &c);
        if (c != '\n') n += static_cast<size_t>(points[glyph_of(c)]);
    }
    return n;
}

// Appends the text's strokes as pairs of end points and returns the number of strokes, half the
// number of points added. The text is laid out unrotated round the origin, and each point is then
// turned by the style's angle and moved to the anchor (x, y). Null text, a height that is not
// positive or any non-finite value checked here returns 0 and adds nothing.
int gfxTextVectors(const char* text, double x, double y, const GfxTextStyle& style, std::vector<GfxPoint>& strokes) {
    if (!text || !(style.height > 0) || !std::isfinite(style.height) || !std::isfinite(style.width_factor) ||
        !std::isfinite(style.angle) || !std::isfinite(style.slant) || !std::isfinite(x) || !std::isfinite(y))
        return 0;
    const auto& table = glyphs();
    // u is the grid unit upwards and ux the one along the line. Just ux takes the width factor, so
    // widening the text does not change its height. A factor of zero or less counts as 1.
    double u = style.height / 6.0;
    double ux = u * (style.width_factor > 0 ? style.width_factor : 1.0);
    double lean = std::tan(style.slant);
    if (!std::isfinite(lean)) lean = 0;
    // Values outside 1 to 9 are treated as 1, left and bottom.
    int align = style.alignment >= 1 && style.alignment <= 9 ? style.alignment : 1;
    // The nine alignments run left, centre, right within a row, and the rows go bottom, middle,
    // top. Alignment 5 gives col 1 and row 1, the centre, and 9 gives col 2 and row 2, top right.
    int col = (align - 1) % 3, row = (align - 1) / 3;

    // Lines and the cell box: the text is walked in place, a line at a time.
    size_t line_count = 1, longest = 0;
    for (const char* p = text; *p;) {
        const char* nl = std::strchr(p, '\n');
        const size_t n = nl ? static_cast<size_t>(nl - p) : std::strlen(p);
        longest = std::max(longest, gfxTextCharCount({p, n}));
        if (!nl) break;
        ++line_count;
        p = nl + 1;
    }
    double width = longest * kAdvance * ux;
    // The box runs from the top of the first line's capitals down to the last line's baseline;
    // descenders are not included. Subtracting 1.0 makes the sum a double before it is negated,
    // since line_count is unsigned.
    double top = style.height, bottom = -(line_count - 1.0) * kLineSpacing * style.height;
    // Moves the anchor to the bottom, middle or top of that box. With height 6 and three lines,
    // top is 6 and bottom -18, so the middle row gives oy = 6. The baselines are then 6, -3 and
    // -12, and the box reaches from 12 to -12.
    double oy = row == 0 ? -bottom : row == 1 ? -(top + bottom) / 2 : -top;
    double c = std::cos(style.angle), s = std::sin(style.angle);
    // The room for the whole text is reserved once, before the loops push points one by one.
    make_room(strokes, gfxTextPointCount(text));
    int count = 0;
    const char* l = text;
    // Splits the text at newlines just as the counting loop above did, so line_count matches and
    // `l` stays within the text. The two walks must be changed together.
    for (size_t li = 0; li < line_count; ++li) {
        const char* nl = std::strchr(l, '\n');
        const size_t n = nl ? static_cast<size_t>(nl - l) : std::strlen(l);
        double lw = static_cast<double>(gfxTextCharCount({l, n})) * kAdvance * ux;
        // Each line is aligned by its own width: the width of the longest line cancels out,
        // leaving 0, -lw / 2 or -lw. For a line of 4 characters with ux = 1, lw is 19.2, so a
        // centred line starts at -9.6 and a right-aligned one at -19.2.
        double ox = col == 0 ? 0 : col == 1 ? (width - lw) / 2 - width / 2 : width - lw - width;
        double base = -static_cast<double>(li) * kLineSpacing * style.height + oy;
        size_t k = 0;  // the character's place in the line
        // `at` counts bytes and `k` characters. The pen position must use k, because gfxTextChar
        // decides how many bytes each character takes.
        for (size_t at = 0; at < n; ++k) {
            unsigned ch;
            at += gfxTextChar(l + at, n - at, &ch);
            const Glyph& g = table[glyph_of(ch)];
            double cx = ox + k * kAdvance * ux;
            for (const Polyline& pl : g)
                for (size_t i = 0; i + 1 < pl.size(); ++i)
                    for (int e = 0; e < 2; ++e) {
                        // Every segment is written with both its ends, so an inner corner of a
                        // polyline appears twice. That is what makes the result independent pairs,
                        // and a polyline of one point draws nothing.
                        const GfxPoint& gp = pl[i + e];
                        // The slant shifts a point sideways in proportion to its height above the
                        // baseline, so descenders move the other way. It uses u and not ux, which
                        // keeps the slant angle the same for any width factor. With u = 1 and
                        // slant 0.2, a point at y = 6 moves by 1.22.
                        double lx = cx + gp.x * ux + gp.y * u * lean, ly = base + gp.y * u;
                        strokes.push_back({x + c * lx - s * ly, y + s * lx + c * ly});
                        // Counts once for each pair, at its second end.
                        if (e) ++count;
                    }
        }
        if (nl) l = nl + 1;
    }
    return count;
}

// Gives the box as smallest x, smallest y, largest x, largest y of the strokes after slant and
// rotation. It is the extent of what is drawn, not of the character cells: an 'L' of height 6 at
// the origin, with plain style, is 4 wide although its advance is 4.8.
int gfxTextExtents(const char* text, double x, double y, const GfxTextStyle& style, double box[4]) {
    std::vector<GfxPoint> strokes;
    gfxTextVectors(text, x, y, style, strokes);
    // With no strokes to measure, whether from null text, a rejected style or blank text, the box
    // shrinks to the anchor and the result is 0. The caller thus gets defined values either way.
    box[0] = box[2] = x;
    box[1] = box[3] = y;
    if (strokes.empty()) return 0;
    // Starts again from the first stroke point, because the anchor may lie outside the drawn
    // strokes and must not stretch the box.
    box[0] = box[2] = strokes[0].x;
    box[1] = box[3] = strokes[0].y;
    for (const GfxPoint& p : strokes) {
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
    }
    return 1;
}
