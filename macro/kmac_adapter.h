// The macro interpreter in the command spine: the input reader's macro
// hooks, console output, event polling between statements (so that the
// stop key is seen), and the macro commands.
#pragma once

struct ValueNode;

// Installs the hooks, registers the handlers of the macro commands and
// installs the drawing and dialog builtins; the program calls it once at start.
void kmac_install_hooks();

// Installs the builtins that read the open drawing (drawing_context).
void kmac_install_drawing_builtins();
// Installs `ok` and `ok_or_cancel` (message boxes of the widget library).
void kmac_install_dialog_builtins();
// Installs `locs` and `ents` (the identification routines).
void kmac_install_pick_builtins();
// Installs `draw_name` (the main window's drawing name).
void kmac_install_window_builtins();

// Command handlers.
void runkmac(ValueNode* values, char terminator);
void kminput(ValueNode* values, char terminator);
void pastcomm(ValueNode* values, char terminator);

// Stores the values of the input dialog into macro variables of level 1,
// one variable per modifier, one element per value.
void kminput_store_values(ValueNode* values);
