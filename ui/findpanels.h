// The find panels of the side menu: find a symbol instance by its name, or
// choose one from the names that match a pattern.
#pragma once

// Opens the find panel "rv_find_panel" (nothing when it is open already).
void open_find_panel();
// Finds the symbol named by the text: a text with '*' or '?' opens the list
// panel of the matching names; otherwise the first symbol of that name
// (without regard to case) is zoomed to and highlighted until the next
// command, or the bell sounds when there is none. Returns the entity found,
// 0 otherwise.
int find_symbol_instance(const char* text);
// The symbol name of a SYMBOL entity (its text string record), or "" when it
// has none.
const char* symbol_name_of(int entity);
