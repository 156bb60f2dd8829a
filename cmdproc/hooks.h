// Calls from the command spine to the layers above it (window, display,
// dialogs, drawing files, macro language). Each upper folder installs its
// functions into `cmd_hooks()`; a hook left null has a safe default:
// "no macro", "nothing to do", "no window".
#pragma once

#include <cstddef>

#include "platform/lumsys/handles.h"
#include "platform/lumsys/msgid.h"

struct ModifierNode;
namespace msg {
struct kelda_msg;
}

// One entry of a pulldown menu made by menubar_load.
struct MenuEntrySpec {
    const char* text;          // shown text; null for a separator
    const char* command_text;  // what menu_item_select types; null: the about box
    bool bold;
};

struct CmdHooks {
    // Input reader: process one window event, waiting at most 200 ms.
    // Null: the reader reports the end of the input when all sources are empty.
    void (*wait_for_event)();
    // Process pending window events without waiting.
    void (*flush_window_input)();
    // Puts off (1) the canvas's paints while more input is already waiting,
    // or paints what was put off (0) once it has run dry.
    void (*hold_canvas_picture)(int hold);
    void (*beep)();
    // Canvas cursor shape in a display colour (1, 1 normal; 2 busy).
    void (*set_cursor)(int shape, int colour);
    void (*menubar_set_sensitive)(int flag);
    void (*status_update)();
    void (*redraw_all)();
    void (*clear_all_tmpgfx)();
    // Draws entity e by mode (1 plainly) for the pending highlights.
    void (*redraw_entity)(int entity, int mode);
    void (*autosave_after_command)();
    void (*startup_picture_end)();
    // Message box of catalogue text `number` of kelda_msg with one text argument.
    void (*message_box)(msg::Of<msg::kelda_msg> number, const char* argument);
    // The widget library's I/O message for a path (mode 1 read, 2 write).
    void (*io_message)(const char* path, int mode);
    // A warning box showing a text (report_file_problem). Null: no box.
    void (*warning_box)(const char* text);
    // Creates a pulldown menu in the menu bar; returns non-zero on success.
    // Choosing an entry calls menu_item_select(entry.command_text); an entry
    // without command text opens the about box. Bold entries are shown bold.
    int (*create_pulldown)(GfxWidget menubar, const char* name, const MenuEntrySpec* entries, int count);

    // Modifier dialogs. Null: no dialog exists; modifier_build counts as built.
    int (*modifier_build)(ModifierNode* tree, const char* name);
    void (*modifier_dialog_show)(const char* group_word, const char* command_word, const char* name, ModifierNode* tree,
                                 ModifierNode* current);
    // Destroys the dialogs a node holds (before the node is freed).
    void (*modifier_destroy_dialogs)(ModifierNode* node);
    // Hides every level of a tree's dialog (its command line is over).
    void (*modifier_dialog_hide)(ModifierNode* tree);

    // Undo step of the runner (the holder of the drawing context installs
    // dbUndoIgnore, dbInitUndo(drawing_context, label) and
    // dbDropUnchangedUndo(drawing_context)); null: no undo step. undo_end
    // follows every command that undo_begin opened a step for.
    void (*undo_ignore)(int flag);
    void (*undo_begin)(const char* label);
    void (*undo_end)();

    // The type of an attribute definition, for ATTRIBUTE values (the holder of
    // the drawing context installs dbAttrType): 1 flag, 2 integer, 3 real,
    // 4 text, -1 none. Null: no attribute exists.
    int (*attribute_type)(const char* name);
    // The name of the definition that `name` denotes, compared without case,
    // as the drawing spells it (the holder of the drawing context installs
    // it); null when there is none. Null hook: names are taken as typed.
    const char* (*attribute_spelling)(const char* name);

    // Console log copy, installed while a console log is open: the bytes
    // written, and the bytes of a character taken back from the end.
    void (*console_log_write)(const char* text);
    void (*console_log_back)(const char* character, size_t size);
    // Called when a write to the open command recording failed (its owner
    // says so once). Null: nothing is said.
    void (*command_recording_failed)();

    // Macro language. Null: no macro runs.
    bool (*kmac_is_running)();
    bool (*kmac_user_turn)();
    const char* (*kmac_next_command_line)();  // null when the macro has no further line
    // The length of the line handed out last, a NUL byte in it counted.
    size_t (*kmac_command_line_size)();
    const char* (*runkmac_macro_name)();  // title of the macro being run, or null
    // The macro file and the line of the statement running now; null when
    // no macro runs.
    const char* (*kmac_place)(int* line);
};

CmdHooks& cmd_hooks();

// Wrappers with the defaults of null hooks.
bool kmac_is_running();
bool kmac_user_turn();
const char* kmac_next_command_line();
// The length of `line`, the line handed out last (without the hook: up to
// its first NUL byte).
size_t kmac_command_line_size(const char* line);
const char* runkmac_macro_name();
const char* kmac_place(int* line);
