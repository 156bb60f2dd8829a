// Shared helpers of the identification routines.
#pragma once

#include <string>

#include "cmdproc/context.h"
#include "idents/idents.h"
#include "platform/lumview/lumview.h"

namespace idents_detail {

void bell();
// The display element of an entity (0 when it has none).
GfxElement element_of(int entity);
// Draws an entity with a drawing code (GFX_DRAW_PLAIN, GFX_DRAW_HIGHLIGHTED).
void redraw(int entity, int mode);
// The type table as the display calls take it (from the slot of type 1).
inline const uint8_t* pick_types() { return idents_type_allowed + 1; }

// Result records of the short-lived pool.
IdentsResult* new_result();
// Makes room for one more answer (grows by `step`); abort_command(0) when
// the pool cannot supply it.
void ensure_room(IdentsResult* r, int step, bool points, bool ids, bool codes);

// The prompt of an identification: -1 the text, 0-500 a catalogue message,
// anything else a note on standard output.
void show_prompt(int prompt, const char* text, bool zero_shows);
// "Loc (2) " or "Loc " on the console and into the prompt field.
void show_kind_word(const char* word, int maximum);

// Exclusions picked under Exclude.
void release_exclusions();
void add_exclusion(int entity);

// The recording helpers: "x..y.. " with continuations, "id%d ".
void record_points(const Point2* points, int n);
void record_ids(const int16_t* ids, int n);
void record_end(char end, int count, int maximum);

// The canvas cursor back to its normal shape.
void cursor_normal();
// Erases the echo of the word just read.
void erase_echo_word();

// Grid snap of a picked location in a viewport, when its grid snaps.
void snap_to_viewport_grid(int viewport, double* x, double* y);

// The entity under a model location of `viewport` (restrict -1: any view).
int entity_at(double x, double y, int viewport, int restrict_view, int mode);

}  // namespace idents_detail
