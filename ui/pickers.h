// The value pickers of the modifier dialogs: hard fonts and weights from
// icons, layer or colour numbers from a 16 by 16 grid, textures, soft fonts,
// viewports by name, and attribute names with their values. Each picker is a
// popup that hands the chosen value back to its caller together with the
// modifier it was opened for; none of them changes the drawing.
#pragma once

#include <string>

#include "platform/lumwin/lumwin.h"

struct ModifierNode;

// What a picker hands back: the value as text ("%d" for numbers) and the node.
using PickerCallback = void (*)(const char* value, ModifierNode* node);

// Hands the font-data switch (bit 0) to the database and, the first time
// only, builds the icon popups "font_popup" and "weight_popup".
void font_pickers_init(int font_switch);

void pick_hard_font(PickerCallback callback, int x, int y, ModifierNode* node);
void pick_weight(PickerCallback callback, int x, int y, ModifierNode* node);
// colour_mode 0: a layer 0-255; 1: a colour number 1-256.
void pick_layer(PickerCallback callback, int x, int y, ModifierNode* node, int colour_mode);
void pick_texture(PickerCallback callback, int x, int y, ModifierNode* node);
void pick_soft_font(PickerCallback callback, int x, int y, ModifierNode* node);
void pick_view(PickerCallback callback, int x, int y, ModifierNode* node);
// mode 0: names with values, 1: names only, 2: names with optional values.
void pick_attribute(GfxWidget parent, PickerCallback callback, int x, int y, ModifierNode* node, int mode);

// An open picker hands nothing back to a node that is about to be freed.
void picker_forget(ModifierNode* node);

// ---- the rules of the pickers, apart from their widgets ----

// Cell and canvas size of the layer grid for the pixel size of the text "255".
struct LayerGrid {
    int cell_width, cell_height;
    int width, height;  // the canvas
};
LayerGrid layer_grid(int text_width, int text_height);
// The value a button-1 press at (x, y) of the canvas chooses.
int layer_grid_value(const LayerGrid& grid, int x, int y, int colour_mode);
// The display colours of cell i (0-255): its fill, and the colour of its
// number. `layer_table` is the drawing's table (low 15 bits the colour).
struct LayerCellColours {
    int fill, text;
};
LayerCellColours layer_cell_colours(int i, int colour_mode, const unsigned short* layer_table);

// Texture files: whether a file name is shown (at most 13 characters), the
// name handed back (without its last three characters), and the side of the
// square cell grid for `count` files.
bool texture_shown(const char* file_name);
std::string texture_value(const char* file_name);
int texture_grid_side(int count);

// Attribute picker texts. A chosen name that takes no value (mode 1, or a
// flag attribute): `choices_before` counts the choices already made.
std::string attribute_name_text(const char* name, int mode, int choices_before);
// A name with the value typed for it (Next and Apply). Returns false when
// nothing is handed back (an empty value in mode 0) or when the value cannot
// be written so that it reads back whole (*refused set: it needs quotes and
// holds a double quote, or it begins with one).
bool attribute_value_text(const char* name, const char* value, int mode, std::string* out, bool* refused);
