// lumanim: the dialog that configures the animation of one entity. It reads
// the entity's animation of the mode's kind, lets the user edit it and, when
// confirmed, writes it back (the caller has stacked undo for the entity).
//
//   mode 1 variable:  the variable, the format, the default colour, reverse
//   mode 2 graphic:   the rows (value, match kind, condition, shown text,
//                     colour, second colour) and the default colour
//   mode 3 rectangle: the expression, the corner expressions and the colour
//   mode 4 trend:     the trend base and the dataset it plots
//
// In test mode the next scripted answer stands for the user: "no"/"cancel"
// cancels, anything else confirms; an answer of the form "field=value;..."
// sets those fields first (variable, format, colour, expression, base,
// dataset, row=value|condition|shown|colour).
#pragma once

struct DrawingContext;

// Non-zero when confirmed, 0 when cancelled or the entity cannot be read.
int config_ani_dialog(DrawingContext* d, const int* entities, int count, int mode, int third_pair);
