// The modifier dialogs: one popup per level of a command's modifier tree,
// one row per modifier with its select toggle, value field, choice menu or
// on/off pair and the icon of its picker or sub-level. The dialog runs no
// command itself: Execute types the selected modifiers (key code 33 and the
// option number, then the value) and ':' into the input stream, so that the
// command loop reads and checks them as if they were typed. Values sent are
// remembered in the settings store (key "mods", "<command>_<label>").
#pragma once

#include <string>

#include "platform/lumwin/lumwin.h"

struct ModifierNode;

// Installs the dialog hooks of the command spine and the font pickers'
// initialisation of the display.
void moddialog_install_hooks();

// 1 when a dialog was built for the tree, 0 otherwise (a browser-only tree
// opens the file finder at once and gets no dialog).
int modifier_build(ModifierNode* tree, const char* name);
void modifier_dialog_show(const char* group_word, const char* command_word, const char* name, ModifierNode* tree,
                          ModifierNode* current);
// Hides every level of a tree's dialog.
void modifier_dialog_hide(ModifierNode* tree);
// Destroys the popups a node holds (its own level's, and its sub-level's
// unless that is a linked sub-file's).
void modifier_destroy_dialogs(ModifierNode* node);

// The remembered value of a node, named by the command whose tree it hangs
// in (or, for a tree preloaded at start-up, its modifier file); all three do
// nothing (recall gives false) for a node of a tree of neither.
void modifier_remember(ModifierNode* node, const char* text);
bool modifier_recall(ModifierNode* node, std::string* text);
void modifier_forget(ModifierNode* node);

// The widget popup of a tree level, or null: the top dialog of a tree, or
// the sub-level a node owns. For tests and the pickers.
GfxWidget modifier_level_popup(ModifierNode* node);

// The start folder of the file finder for a field's text: the text up to its
// last backslash or slash (a drive root keeps its backslash), or, when the
// text has none after its first character, `first_text` (empty: none).
std::string finder_start_folder(const char* field_text, const char* first_text);
// What the file finder of a command's file row asks, in words ("Save the
// drawing as"); a row no command names gets the words of its finder's mode.
std::string finder_title(const char* command, const char* label, int mode);
// Where a file finder with nothing else to go on starts: the folder of the
// drawing when it has a name, else the working folder.
std::string working_start_folder();
// The finder's filter list (patterns separated by ';') made of the second
// text: split at each ',', or, without a comma, the text twice.
std::string finder_filters(const char* second_text);
// An ATTRIBUTE field's text as it is sent: without the ';' the attribute
// picker leaves after the last attribute.
std::string attribute_field_value(const std::string& text);
// The multi-line editor's text as a field value: each newline written as
// the two characters '\\' and 'n'.
std::string multiline_to_field(const std::string& text);
