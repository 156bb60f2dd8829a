// The parts of the main window and the display routines that need neither
// a window nor a display: the file argument rule, the toolbar file, the
// dropped-file check, the button-2 gestures and the viewport grids.
#pragma once

#include <functional>
#include <string>

#include "platform/lumsys/handles.h"

// ---- command line -----------------------------------------------------------

// The file to open at start-up: the last argument when there are at least
// two, it does not begin with '-', it has at least five characters and it
// ends in ".vzd" or ".sym" in any case; else null.
const char* file_argument(int argc, const char* const* argv);

// ---- toolbar.dat ----------------------------------------------------------------

struct ToolbarEntry {
    ToolbarEntry* prev;
    ToolbarEntry* next;
    char* tooltip;     // null when not given
    char* command;     // null when not given
    char* icon;        // null for a gap
    GfxWidget widget;  // the button, once made
    int row;           // counted by "newline" lines
};

// Reads a toolbar file into a list in file order; null when the file cannot
// be opened or holds no entry.  Lines whose first non-blank character is '*'
// are comments.
ToolbarEntry* toolbar_parse_file(const char* path);
// The same for the text of a toolbar file.
ToolbarEntry* toolbar_parse_text(const std::string& text);
// Parses one line into the list (tail kept in *tail); `row` is advanced by a
// "newline" line.
void toolbar_parse_line(const char* line, ToolbarEntry** head, ToolbarEntry** tail, int* row);
void toolbar_free(ToolbarEntry* list);
// The icon file of an entry: the icon itself when it is absolute (leading
// '/' or '\\', or a drive letter), else the images folder's file; ".ico"
// appended unless the name already ends with ".ico".
std::string toolbar_icon_path(const char* icon, const std::string& images_folder);
// Splits a line into blank-separated tokens; a token in double quotes keeps
// its blanks (\" and \\ stand for a quote and a backslash inside quotes).
int split_tokens(const char* line, std::string* tokens, int max_tokens);

// ---- dropped files -----------------------------------------------------------------

// A dropped path is typed into the command stream between double quotes: it
// is refused when it holds a double quote, a backslash or a control
// character, any of which could end the quoted text early.
bool dropped_path_acceptable(const char* path);

// ---- button-2 gestures ---------------------------------------------------------------

enum class Gesture { click, down, right, left, up, none };
// dx, dy: release minus press in pixels, y growing downwards.
Gesture classify_gesture(int dx, int dy);

// ---- viewport grids ------------------------------------------------------------------

enum : unsigned {
    GRID_SNAP = 0x01,
    GRID_SHOWN = 0x02,
    GRID_ISOMETRIC = 0x04,
    GRID_POLAR = 0x08,
    GRID_TWO_ANGLE = 0x20
};

struct GridSpec {
    unsigned flags;
    double dx, dy;  // spacings (polar: dx the angular step, dy the radial)
    double ox, oy;  // origin
    double a1, a2;  // angles in radians (isometric and two-angle)
};

struct GridRect {
    double x0, y0, x1, y1;  // model rectangle shown
};

// Produces the grid points of one viewport inside the rectangle.
// `to_screen` converts a model distance to pixels; a kind whose test spacing
// is 7 pixels or less on screen produces nothing.  Returns the number of
// points produced.  Degenerate records (non-positive or non-finite spacings,
// isometric angles that make the lines parallel) produce nothing.
long grid_points(const GridSpec& grid, const GridRect& rect, const std::function<double(double)>& to_screen,
                 const std::function<void(double x, double y)>& point);

// The part r0..r1 of p + r (cos t, sin t) inside the rectangle; for a ray
// only r >= 0.  False when no part lies inside.
bool clip_to_rect(double px, double py, double t, bool ray, const GridRect& rect, double* r0, double* r1);
