// The soft-font commands, the default pen command and the graphic menu.
#pragma once

struct ValueNode;

// Defines a soft font from the font options (30000 with 30001-30013) under
// the name of option 2; option 1 on keeps the lengths in the active
// viewport's units.
void defsoft(ValueNode* values, char terminator);
// Removes the soft font named by option 1.
void delsoft(ValueNode* values, char terminator);
// With option 20: the default pen of the drawing from option 21 (hard font)
// and 22 (weight), each defaulting to the current one.
void selfont(ValueNode* values, char terminator);

// Frees the graphic menu shown so far, sets KD_MENU to the folder of `path`
// and shows the graphic menu of that file. 1 when it was loaded, else 0.
int load_gmenu(const char* path);
