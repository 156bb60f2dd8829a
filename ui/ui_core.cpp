// The main window's parts that need neither a window nor a display: the
// file argument, the toolbar file, dropped files, the button-2 gestures and
// the viewport grid lines (unit-tested without a QApplication).
#include "platform/lumsys/angles.h"
#include "ui/ui_core.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <strings.h>

const char* file_argument(int argc, const char* const* argv) {
    if (argc < 2 || !argv || !argv[argc - 1]) return nullptr;
    const char* a = argv[argc - 1];
    size_t n = std::strlen(a);
    // At least one character must stand before the four of the extension: "a.vzd" passes, ".vzd"
    // does not. The same test keeps `ext` inside the string.
    if (a[0] == '-' || n < 5) return nullptr;
    const char* ext = a + n - 4;
    if (strcasecmp(ext, ".vzd") == 0 || strcasecmp(ext, ".sym") == 0) return a;
    return nullptr;
}

// ---- toolbar.dat ------------------------------------------------------------------

int split_tokens(const char* line, std::string* tokens, int max_tokens) {
    int n = 0;
    const char* p = line;
    while (p && *p && n < max_tokens) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (!*p) break;
        std::string tok;
        // A quote opens a quoted token only at the token's start. The input "b c" d, quotes
        // included, gives two tokens; an empty pair of quotes gives an empty token that counts,
        // and a missing end quote takes the rest of the line.
        if (*p == '"') {
            ++p;
            while (*p && *p != '"') {
                if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) ++p;
                tok += *p++;
            }
            if (*p == '"') ++p;
        } else {
            while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') tok += *p++;
        }
        tokens[n++] = tok;
    }
    return n;
}

// Null says the token was not given, which differs from a given empty one. The copy comes from
// malloc because toolbar_free releases it with free.
static char* dup_or_null(const std::string& s, bool present) {
    if (!present) return nullptr;
    char* c = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(c, s.c_str(), s.size() + 1);
    return c;
}

void toolbar_parse_line(const char* line, ToolbarEntry** head, ToolbarEntry** tail, int* row) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '*' || *p == 0 || *p == '\r' || *p == '\n') return;  // comment or empty
    std::string tok[3];
    int n = split_tokens(p, tok, 3);
    if (n == 0) return;
    if (strcasecmp(tok[0].c_str(), "newline") == 0) {
        ++*row;
        return;
    }
    // calloc leaves the pointers null, so a gap, which sets no strings, is told by its null icon.
    auto* e = static_cast<ToolbarEntry*>(std::calloc(1, sizeof(ToolbarEntry)));
    e->row = *row;
    if (strcasecmp(tok[0].c_str(), "gap") != 0) {
        e->icon = dup_or_null(tok[0], true);
        e->tooltip = dup_or_null(tok[1], n > 1);
        e->command = dup_or_null(tok[2], n > 2);
    }
    e->prev = *tail;
    if (*tail) (*tail)->next = e;
    else *head = e;
    *tail = e;
}

ToolbarEntry* toolbar_parse_text(const std::string& text) {
    ToolbarEntry* head = nullptr;
    ToolbarEntry* tail = nullptr;
    int row = 0;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() > 2047) line.resize(2047);  // the reader's 2048-byte buffer
        toolbar_parse_line(line.c_str(), &head, &tail, &row);
    }
    return head;
}

ToolbarEntry* toolbar_parse_file(const char* path) {
    if (!path) return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    return toolbar_parse_text(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

void toolbar_free(ToolbarEntry* list) {
    while (list) {
        ToolbarEntry* n = list->next;
        std::free(list->tooltip);
        std::free(list->command);
        std::free(list->icon);
        std::free(list);
        list = n;
    }
}

std::string toolbar_icon_path(const char* icon, const std::string& images_folder) {
    std::string s = icon ? icon : "";
    std::string path;
    bool absolute = !s.empty() && (s[0] == '/' || s[0] == '\\' || (s.size() > 1 && s[1] == ':'));
    if (absolute) {
        path = s;
    } else {
        path = images_folder;
        if (!path.empty() && path.back() != '/') path += '/';
        path += s;
    }
    for (char& c : path)
        if (c == '\\') c = '/';
    // The length is checked first so that size() - 4 cannot wrap. "open" in "/img" gives
    // "/img/open.ico". The compare is case-sensitive, so a name in ".ICO" gets ".ico" added as
    // well.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".ico") != 0) path += ".ico";
    return path;
}

// ---- dropped files ------------------------------------------------------------------

bool dropped_path_acceptable(const char* path) {
    if (!path || !*path) return false;
    // The bytes are read as unsigned so that those of UTF-8 letters, 0x80 and up, are not taken
    // for control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        if (*p == '"' || *p == '\\' || *p < 0x20 || *p == 0x7f) return false;
    }
    return true;
}

// ---- gestures --------------------------------------------------------------------------

Gesture classify_gesture(int dx, int dy) {
    int adx = dx < 0 ? -dx : dx;
    int ady = dy < 0 ? -dy : dy;
    if (adx < 20 && ady < 20) return Gesture::click;
    // The + 1 avoids dividing by zero, and the integer division asks for a clear direction: dx 10
    // with dy 33 gives 33 / 11 = 3, down; dy 32 gives 2 and, with no other test met, none.
    if (dy / (adx + 1) >= 3) return Gesture::down;
    if (dx / (ady + 1) >= 3) return Gesture::right;
    if (-dx / (ady + 1) >= 3) return Gesture::left;
    if (-dy / (adx + 1) >= 3) return Gesture::up;
    return Gesture::none;
}

// ---- grids -------------------------------------------------------------------------------

namespace {

using angles::kPi;

// Bounds on the lines and rays of one grid, so that a damaged record (an
// angular step of almost nothing) cannot stall the display.
constexpr long kMaxLines = 100000;

bool usable(double v) { return std::isfinite(v) && v > 0.0; }

// Points along p + r (cos t, sin t) for r from the first whole step after r0
// while r < r1.
long points_along(double px, double py, double t, double r0, double r1, double step,
                  const std::function<void(double, double)>& point) {
    long n = 0;
    double c = std::cos(t), s = std::sin(t);
    // Steps are counted from p, not from the edge, so points keep their place when the rectangle
    // moves: r0 12 with step 5 starts at 15. With r0 0 the first point is one step out, so p
    // itself is not produced. `step` must be positive or the loop would not end.
    for (double r = (r0 - std::fmod(r0, step)) + step; r < r1; r += step) {
        point(px + r * c, py + r * s);
        ++n;
    }
    return n;
}

}  // namespace

bool clip_to_rect(double px, double py, double t, bool ray, const GridRect& rect, double* r0, double* r1) {
    // Narrows lo..hi to the part between each pair of edges in turn. From (0, 0) at t 0, a
    // rectangle of x 2 to 10 and y -1 to 5 gives a 2 and b 10 for x, while y is parallel and
    // passes, so the result is 2..10.
    double lo = ray ? 0.0 : -HUGE_VAL, hi = HUGE_VAL;
    double d[2] = {std::cos(t), std::sin(t)};
    double p[2] = {px, py};
    double mn[2] = {rect.x0, rect.y0}, mx[2] = {rect.x1, rect.y1};
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(d[k]) <= 0.001) {
            // Parallel to these edges: inside only when the point is between them.
            if (p[k] < mn[k] || p[k] > mx[k]) return false;
            continue;
        }
        double a = (mn[k] - p[k]) / d[k], b = (mx[k] - p[k]) / d[k];
        if (a > b) std::swap(a, b);
        if (a > lo) lo = a;
        if (b < hi) hi = b;
    }
    if (!(lo < hi)) return false;
    *r0 = lo;
    *r1 = hi;
    return true;
}

long grid_points(const GridSpec& g, const GridRect& rect, const std::function<double(double)>& to_screen,
                 const std::function<void(double, double)>& point) {
    long count = 0;
    auto emit = [&](double x, double y) {
        point(x, y);
        ++count;
    };
    if (!(rect.x1 > rect.x0) || !(rect.y1 > rect.y0)) return 0;
    if (!std::isfinite(g.ox) || !std::isfinite(g.oy)) return 0;
    if (g.flags & GRID_POLAR) {
        if (!usable(g.dx) || !usable(g.dy) || to_screen(g.dy) <= 7.0) return 0;
        long rays = 0;
        for (long i = 0;; ++i) {
            double t = static_cast<double>(i) * g.dx;
            // The half step of margin keeps a last ray from landing on the first through rounding:
            // with a step of a quarter turn, i 0 to 3 pass and i 4, a full turn, does not.
            if (!(t < 2.0 * kPi - g.dx / 2.0) || ++rays > kMaxLines) break;
            double r0, r1;
            if (!clip_to_rect(g.ox, g.oy, t, true, rect, &r0, &r1)) continue;
            points_along(g.ox, g.oy, t, r0, r1, g.dy, emit);
        }
        return count;
    }
    if (g.flags & (GRID_ISOMETRIC | GRID_TWO_ANGLE)) {
        double a = g.dx;
        double b = (g.flags & GRID_ISOMETRIC) ? g.dx : g.dy;
        if (!usable(a) || !usable(b) || !std::isfinite(g.a1) || !std::isfinite(g.a2)) return 0;
        if (to_screen(a < b ? a : b) <= 7.0) return 0;
        double c = std::cos(-g.a1), s = std::sin(-g.a1);
        // This equals sin(a1 + a2), the share of a step along the second direction that leads away
        // from a line along a1. Neighbouring lines are thus b * qv apart, and the divisions below
        // need it non-zero.
        double qv = std::cos(kPi / 2.0 - g.a1 - g.a2);
        if (std::fabs(qv) < 1e-9) return 0;  // the two directions coincide
        double d0 = c * (rect.y0 - g.oy) + s * (rect.x1 - g.ox);
        // Goes from the origin by whole steps to a line near the corner (x1, y0), so the lines
        // stay on the grid. With a1 0, a2 a quarter turn, b 5, oy 0 and y from 3 to 23, d0 is 3,
        // kf 0, d1 20 and nf 6: lines at y 0 to 25, of which clipping drops the first and last.
        double kf = std::trunc(-d0 / qv / b);
        double px = g.ox + std::cos(-g.a2) * kf * b;
        double py = g.oy + std::sin(-g.a2) * kf * b;
        double d1 = std::fabs(c * (rect.y1 - g.oy) + s * (rect.x0 - g.ox) - d0);
        double nf = std::trunc(d1 / qv / b + 2.0);
        if (!(nf > 0)) return 0;
        long n = nf > kMaxLines ? kMaxLines : static_cast<long>(nf);
        for (long i = 0; i < n; ++i) {
            double r0, r1;
            if (clip_to_rect(px, py, g.a1, false, rect, &r0, &r1)) points_along(px, py, g.a1, r0, r1, a, emit);
            px += -std::cos(g.a2) * b;
            py += std::sin(g.a2) * b;
        }
        return count;
    }
    // Rectangular.
    if (!usable(g.dx) || !usable(g.dy)) return 0;
    if (to_screen(g.dx < g.dy ? g.dx : g.dy) <= 7.0) return 0;
    // fmod keeps the sign of its first operand, so a negative rest is moved up by one spacing.
    // With ox 0, x0 12 and dx 5 it is -2, then 3, and the first column is at 15.
    double fx = std::fmod(g.ox - rect.x0, g.dx);
    if (fx < 0) fx += g.dx;
    double fy = std::fmod(g.oy - rect.y0, g.dy);
    if (fy < 0) fy += g.dy;
    double sx = rect.x0 + fx, sy = rect.y0 + fy;
    long cols = static_cast<long>(std::ceil((rect.x1 - sx) / g.dx));
    long rows = static_cast<long>(std::ceil((rect.y1 - sy) / g.dy));
    for (long j = 0; j < rows; ++j) {
        double y = sy + static_cast<double>(j) * g.dy;
        // Points on the y1 and x1 edges are left out. The test is repeated here because ceil of a
        // rounded quotient can give one row too many.
        if (y >= rect.y1) break;
        for (long i = 0; i < cols; ++i) {
            double x = sx + static_cast<double>(i) * g.dx;
            if (x >= rect.x1) break;
            emit(x, y);
        }
    }
    return count;
}
