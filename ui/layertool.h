// The layer tool: a three-tab dialog over the 256 layers (display colours,
// visibility, the active layer) with a working copy of the layer table, and
// the palette files (.gcl) that hold the display colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ValueNode;

// ---- display colours ----------------------------------------------------------

// A fresh copy of the built-in default table of the 260 display colours
// (0x00BBGGRR; 0 the background, n the colour number n).
std::vector<uint32_t> display_colours_reset();
// The display's current 260 colours (the defaults while there is no display).
std::vector<uint32_t> display_colours_read();
// Puts the default table into the colours handed to the next display.
void display_colours_install_defaults();

// ---- palette files --------------------------------------------------------------

// The name with ".gcl" appended unless it has at least 5 characters and
// already ends with ".gcl" in any case.
std::string palette_file_name(const std::string& name);
// Writes `count` colours (at most 260), one line "%d %d %d\n" each with the
// red, green and blue components times 256. False when the file cannot be
// created or written.
bool palette_write(const char* path, const uint32_t* colours, int count);
// Reads at most `count` lines (at most 260): line i that holds three
// integers sets colours[i] from the high byte of each; other lines are
// passed over but still count. False when the file cannot be opened
// (nothing changes).
bool palette_read(const char* path, uint32_t* colours, int count);

// ---- the tool -------------------------------------------------------------------

void ep_layertool(ValueNode* values, char terminator);
// Reloads the tool from the drawing when it exists.
void layer_tool_refresh();

// The state of the tool, for the main window's tests and the dialog itself.
struct LayerToolState {
    uint16_t working[256];  // working copy of the layer table
    uint8_t used[256];      // 1 when an entity after 1024 lies on the layer
    int saved_active;       // the active layer when the tool was opened
    int selected;           // selected colour number: 0 background, n colour n
    int last_cell;          // the last clicked layer cell
};
// Null until the tool was first opened.
LayerToolState* layer_tool_state();

// What the tool's widgets do, callable without clicking (tabs 0 Colour,
// 1 Visibility, 2 Active; button 1 or 3).
void layer_tool_click_cell(int tab, int cell, int button);
void layer_tool_set_rgb(int red, int green, int blue);
void layer_tool_background();
void layer_tool_apply();
void layer_tool_preview();
void layer_tool_reset();
void layer_tool_cancel();
// Saves or loads the display colours through the file finder.
void layer_tool_save_palette();
void layer_tool_load_palette();
