// The main window: menu bar, identification-bar area, toolbar rows, the
// canvas above the console, the prompt message label, the seven-field status
// bar and the side menu of view buttons; the keyboard, drop and close
// callbacks; the print commands and the about box.
#pragma once

#include "platform/lumwin/lumwin.h"

struct ToolbarEntry;

// Calls into the folders above this one (identification bars, dialogs,
// drawing files, the macro language); each is installed by its folder and
// may stay null.
struct UiHooks {
    int (*idents_bar_create)(GfxWidget parent);  // returns the bars' height
    void (*idents_bar_select)(int bar);
    void (*env_load)();
    void (*kmac_stop)();
    void (*open_find_panel)();
    void (*startup_open)(const char* file);  // the start-up step
    void (*reset_display_colours)();
    void (*layer_tool_refresh)();
    void (*font_pickers_init)(int font_switch);
    // The pen weight, hard font and default text height shown in the status
    // bar for a viewport.
    void (*text_defaults)(int viewport, int* weight, int* hard_font, double* text_height);
};
UiHooks& ui_hooks();

// Widgets of the main window (null until made).
extern GfxWidget main_area, menu_bar, canvas, console_widget, prompt_msg, status_bar, side_menu;
extern ToolbarEntry* toolbar_list;
extern int canvas_exposed;    // set by the first expose of the canvas
extern int font_data_switch;  // bit 0 REV3_FONTS or REV3_DEFAULT, bit 1 REV3_DEFAULT

// Builds the main window; null when the menu file fails.
GfxWidget main_window_create();
// "QUARN 4.0 - " and the name (256 characters at most).
void set_window_title(const char* name);
const char* window_title();
void status_update();
void status_help_text(const char* text);
void status_progress(int value, const char* text);
void progress_callback(int value);
void menubar_set_sensitive(int flag);

void canvas_expose(GfxWidget w, void* data);
void canvas_key(int code);
void canvas_drop(const char* const* files, int count);
void exit_request();

// The data folder's images folder joined with the name.
const char* image_path(const char* name);
const char* data_folder();
void about_box();
// Builds the toolbar rows from toolbar.dat into `board`.
void toolbar_load(GfxWidget board, int y);
// The toolbar file: HOME's toolbar.dat when it is a regular file, else the
// data folder's. With `report`, anything else standing at either name (a
// FIFO, a folder) is reported in the one form.
const char* toolbar_file(bool report = false);

// Installs the console sinks and the window hooks of the command spine.
void ui_install_hooks();
struct ValueNode;
void ep_print(ValueNode* values, char terminator);
void ep_pagesetup(ValueNode* values, char terminator);
// Registers the handlers of this folder with the command table.
void ui_register_commands();
// The banner line printed at start-up.
const char* banner_text();
