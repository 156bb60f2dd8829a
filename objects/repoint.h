// Re-pointing placed symbols (chgsym) and the label routines it shares.
#pragma once

#include <string>

struct ValueNode;

void chgsym(ValueNode* values, char terminator);

// Kinds of re-pointing.
enum : int { REPOINT_NAME = 1, REPOINT_FOLDER = 2, REPOINT_REBUILD = 3 };

// Re-points one instance: REPOINT_NAME gives it `new_text` when its name ends with
// `old_text` (case aside; any name without one), REPOINT_FOLDER moves it from folder
// `old_text` (exact case; any folder without one) to `new_text`, REPOINT_REBUILD keeps
// the name. With `rebuild` the instance is placed anew from the file (*fresh
// the new instance), else only its name changes. 1 when it was changed.
int repoint_symbol(int instance, int* fresh, int kind, const char* old_text, const char* new_text, int rebuild);

// Places a new instance of `name` where `old_instance` stands, moves the old
// terminals (with their netlines) and, with `keep_labels`, the labels over,
// and deletes the rest of the old instance. The new instance, or 0 (nothing
// changed) when the file does not exist or cannot be placed.
int replace_symbol_instance(int old_instance, const char* name, int keep_labels);

// The joined labels of an instance's label holders ("," between, up to the
// last one present; the name when it has none) and its name.
std::string symbol_labels(int instance, std::string* joined);
// Gives the instance's holders their labels: one holder the name, several
// one piece of the joined text each.
void apply_labels(int instance, const std::string& name, const std::string& joined);
// A TEXT under `holder` (kLinkLabelText) at its point with its text parameters.
int new_label_text(int holder, const char* text, int stack_undo);
