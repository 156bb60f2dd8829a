// Shared helpers of the identification routines.
#pragma once

#include <string>

#include "cmdproc/context.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/msgtext.h"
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

// The end of a pick's line in a file (lineend.cpp).
// True when the answer read last came from a file: `text` is said with the
// file and line, and the caller passes the answer over as it does after the
// bell (which it does not ring). False for a typed answer, with nothing
// said (the caller rings the bell).
bool refused_in_file(const std::string& text);
// The same for a kelda_msg message formatted with its arguments.
template <class... A>
bool refused_in_file(msg::Id<msg::kelda_msg> message, const A&... args) {
    if (!last_input_from_file()) return false;
    std::string text;
    return msg_text("kelda_msg", message, text, args...) && refused_in_file(text);
}
// A refused answer: said from a file, else the bell.
template <class... A>
void refuse_answer(msg::Id<msg::kelda_msg> message, const A&... args) {
    if (!refused_in_file(message, args...)) bell();
}
// A location as it is typed: "100,200".
std::string place_text(Point2 p);
// read_location took a line end (`rec`): read from a file, a further pick
// of the running command looks at the next line first.
void note_line_end(int kind, const InputRecord& rec);
// Entities highlighted while a command's answers come from a file: a
// command that ends short draws them plainly again.
void note_highlighted(const int16_t* ids, int n);
// Whether the next line of the file may answer the pick: there is one, and
// it starts no command.
bool next_line_answers();
// A pick that a line end left open (a polygon window it closed chose
// nothing) goes on with the next line when that may answer it; false when
// the line end ends the pick.
bool line_end_goes_on();
// At the start of a pick of `kind`: when an earlier pick of the running
// command took the end of its line in a file and the next line starts a
// command (or none is left), the command ends here as one whose pick came
// short, said with the file and line.
void check_line_open(int kind);

}  // namespace idents_detail
