// The end of a pick's line in a file.
//
// Design. Typed, a pick waits for the user: a refused answer rings the bell
// and is asked again, and Finish (the newline) ends the pick. In a file (a
// start-up file, a replayed file, a macro's command text) nobody answers
// again, and what follows on the line or on the next one was written for
// something else. So, read from a file:
//   - an answer a pick refuses (an entity number that cannot be picked, a
//     place where nothing lies) ends its line as a refused word does: one
//     message with the file and line, the rest of the line dropped, and the
//     pick ends as aborted (refused_in_file);
//   - the line end ends the pick that is open, as Finish does; the reader
//     notes which command's pick took it (note_line_end);
//   - a further pick that the same command asks for would read the next
//     line: it is not started, and the command ends there as one whose pick
//     came short, said with the file and line (check_line_open). The
//     entities the finished pick left highlighted for its command are
//     unhighlighted first.
// The note belongs to one command (running_command); the next command's
// first pick finds it stale and forgets it.
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/msgtext.h"
#include "cmdproc/runner.h"
#include "idents/idents_internal.h"

using namespace idents_detail;

namespace {

struct LineEnd {
    unsigned command = 0;  // the command whose pick took its line's end (0: none)
    int kind = IDENT_NONE;
    std::vector<int16_t> highlighted;  // left highlighted for that command
};
LineEnd g_line_end;

PickAnswers answers_of(int kind) {
    return kind == IDENT_ENTITIES ? PickAnswers::entities
           : kind == IDENT_VIEWS  ? PickAnswers::views
                                  : PickAnswers::points;
}

}  // namespace

msg::Id<msg::app_msg> pick_short_message(PickAnswers finished) {
    switch (finished) {
    case PickAnswers::entities: return msg::app::entity_pick_finished_short;
    case PickAnswers::views: return msg::app::view_pick_finished_short;
    default: return msg::app::point_pick_finished_short;
    }
}

msg::Id<msg::app_msg> pick_finished_before_message(PickAnswers finished, PickAnswers next) {
    if (next == PickAnswers::views) return pick_short_message(finished);
    const bool points = next == PickAnswers::points;
    switch (finished) {
    case PickAnswers::entities:
        return points ? msg::app::entity_pick_finished_before_points : msg::app::entity_pick_finished_before_entities;
    case PickAnswers::views:
        return points ? msg::app::view_pick_finished_before_points : msg::app::view_pick_finished_before_entities;
    default:
        return points ? msg::app::point_pick_finished_before_points : msg::app::point_pick_finished_before_entities;
    }
}

void say_pick_came_short(msg::Id<msg::app_msg> message) {
    std::string text;
    if (!msg_text("app_msg", message, text)) return;
    if (!last_input_from_file() || !console_report_place(text.c_str())) console_print_message(text.c_str());
}

namespace idents_detail {

bool refused_in_file(const std::string& text) {
    if (!last_input_from_file() || !console_report_place(text.c_str())) return false;
    discard_input_line();
    return true;
}

std::string place_text(Point2 p) {
    char x[64], y[64];
    format_coordinate(p.x, x, sizeof x);
    format_coordinate(p.y, y, sizeof y);
    return std::string(x) + "," + y;
}

void note_line_end(int kind, const InputRecord& rec) {
    if (rec.kind != RECORD_CHARACTER || rec.key_code != 0 || rec.character != '\n') return;
    if (!last_input_from_file() || !running_command()) return;
    g_line_end = LineEnd{running_command(), kind, {}};
}

void keep_line_end_highlights(const int16_t* ids, int n) {
    if (g_line_end.command != running_command() || !ids) return;
    g_line_end.highlighted.insert(g_line_end.highlighted.end(), ids, ids + n);
}

void check_line_open(int kind) {
    if (!g_line_end.command) return;
    const LineEnd ended = std::move(g_line_end);
    g_line_end = LineEnd{};
    if (ended.command != running_command()) return;
    if (!ended.highlighted.empty())
        unhighlight_entities(ended.highlighted.data(), static_cast<int>(ended.highlighted.size()));
    say_pick_came_short(pick_finished_before_message(answers_of(ended.kind), answers_of(kind)));
    abort_command(ABORT_NOT_CONTINUED);
}

}  // namespace idents_detail
