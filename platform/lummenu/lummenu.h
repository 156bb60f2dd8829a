// lummenu: graphic menus, windows of buttons read from a menu file, each
// button typing a command text.
//
// A graphic-menu file is a text file of one entry per line; blank lines and
// lines whose first non-blank character is '*' or '#' are comments. Texts
// with blanks are written in double quotes.
//
//     title "Piping symbols"
//     button "Pump" "place_symbol pump :" "Places a pump" pump.png
//     newline
//     button Valve "place_symbol valve :"
//
// `title` names the window; `button` takes a label, the command text, and
// optionally a help text and an icon file (relative to the menu file's
// folder unless absolute; environment references such as $KD_MENU are
// replaced); `newline` starts the next row of buttons.
#pragma once

#include <string>
#include <vector>

#include "platform/lumsys/handles.h"

struct GmenuEntry {
    std::string label;
    std::string command;
    std::string help;  // empty: none
    std::string icon;  // empty: the label is shown
    int row = 0;
};

struct GmenuDefinition {
    std::string title;
    std::vector<GmenuEntry> entries;
};

// Parses the text of a graphic-menu file. Returns 0, or the number (from 1)
// of the first line that is not a valid entry; a file without any button is
// refused with line number 1 past its last line.
int gmenu_parse(const char* text, GmenuDefinition* out);

// The chosen entry's command text; the entry's help text when the pointer
// enters a button (null when it has none, and when it leaves).
using GmenuCommandProc = void (*)(const char* command, void* data);
using GmenuHelpProc = void (*)(const char* help, void* data);

struct GfxGmenuSystemRec;
using GfxGmenuSystem = GfxGmenuSystemRec*;

// Reads the menu file and shows its window (when a widget application
// runs). Null when the file cannot be read or is not a valid menu (a line
// on the standard error stream names the bad line).
GfxGmenuSystem gfxCreateGmenuSystem(const char* path, GmenuCommandProc command, GmenuHelpProc help, void* data);
// Closes the window and frees the menu; null is ignored.
void gfxFreeGmenuSystem(GfxGmenuSystem menu);

// For tests: the entries, and what a click or the pointer does.
const GmenuDefinition* gfxGmenuDefinition(GfxGmenuSystem menu);
void gfxGmenuActivate(GfxGmenuSystem menu, int index);
void gfxGmenuHover(GfxGmenuSystem menu, int index, int inside);
// The menu's window, null without one.
GfxWidget gfxGmenuWindow(GfxGmenuSystem menu);
