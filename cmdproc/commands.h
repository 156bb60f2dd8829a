// The built-in command table and the menu file that binds command words to it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/lumsys/handles.h"

struct ValueNode;

// Handler convention: the head of the value list and the character ':'.
using CommandHandler = void (*)(ValueNode* values, char terminator);

enum : uint32_t { CMD_NO_REDRAW = 0x1 };  // the runner does not redraw after it

struct CommandEntry {
    const char* name;  // command-table name, also the modifier file name
    uint32_t flag;
    CommandHandler handler;  // null until its folder registers it
};

// The rows in table order (generated from the data folder's file
// "commands"), closed by a row of zeros.
extern CommandEntry command_table[];

// Binds `handler` to every row named `name` (and to every menu item already
// bound to that name). Returns the number of rows bound (0: no such row).
int register_command_handler(const char* name, CommandHandler handler);
// Every name given to register_command_handler that bound no row, in the
// order given (a handler for a command the data does not hold).
const std::vector<std::string>& registered_names_without_row();

struct MenuItem {
    char* object;            // the command word (normalised, without '&')
    char* command_name;      // the command-table name (owned)
    CommandHandler handler;  // from the command table, null when none
    uint32_t flag;
    int argument;            // nothing reads it
    char* label;             // menu label, or null
    const char* group_word;  // the verb of the holding MenuGroup (not a copy)
};

struct MenuGroup {
    char* verb;  // the group word (normalised, without '&')
    int count;
    MenuItem* items;
};

extern MenuGroup* menu_groups;
extern int menu_group_count;
// Rises whenever the group table is stored or freed, so that holders of
// candidate lists built from it know to build them again.
extern int menu_groups_generation;

// Reads the data folder's menu file "vn", creates the pulldown menus through
// the create_pulldown hook and stores the group table. 1 success, 0 failure.
int menubar_load(GfxWidget menubar);
// The same for a menu file at `path` (tests, fuzzers).
int menubar_load_file(GfxWidget menubar, const char* path);
// Frees the group table (menu_groups becomes null).
void menu_groups_free();

void find_command(MenuItem* item);
// The callback of every pulldown item: queues key code 2, then the command text.
void menu_item_select(const char* command_text);

// Word normalisation of verbs, objects and modifier labels (in place):
// draw_line -> DrawLine, &file -> &File.
void normalise_word(char* word);
