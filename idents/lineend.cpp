// The end of a pick's line in a file.
//
// Design. Typed, a pick waits for the user: a refused answer rings the bell
// and the user goes on, and Finish (the newline) ends the pick. In a file (a
// start-up file, a replayed file, a macro's command text) nobody watches
// the bell, and a line end may stand between a command's answers or before
// the next command. So, read from a file:
//   - an answer a pick refuses (an entity number that cannot be picked, a
//     place where nothing lies, a window that finds nothing) is said with
//     the file and line and passed over: the pick goes on with the rest of
//     the line, as it goes on after the bell (refused_in_file);
//   - the line end ends the pick that is open, as Finish does; the reader
//     notes which command's pick took it (note_line_end);
//   - a further pick that the same command asks for reads the next line,
//     as typed input would, unless that line starts a command (or is a
//     comment) or the file has no line left: then the command ends there
//     as one whose pick came short, said with the file and line that
//     ended, and everything it highlighted is drawn plainly again
//     (check_line_open). The next line is only looked at: it is read at the
//     command level.
// The note and the highlights belong to one command (running_command); the
// next command finds them stale and forgets them.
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

// Enough of a line for its group and command words.
constexpr size_t kCommandWordsLength = 256;

struct LineEnd {
    unsigned command = 0;  // the command whose pick took its line's end (0: none)
    int kind = IDENT_NONE;
};
LineEnd g_line_end;

// What the running command highlighted while its answers came from a file.
struct Highlighted {
    unsigned command = 0;
    std::vector<int16_t> ids;
};
Highlighted g_highlighted;

PickAnswers answers_of(int kind) {
    return kind == IDENT_ENTITIES ? PickAnswers::entities
           : kind == IDENT_VIEWS  ? PickAnswers::views
                                  : PickAnswers::points;
}

// A text said with the place of the answer read last, when it came from a
// file; false (nothing said) for typed input.
bool say_at_place(const std::string& text) { return last_input_from_file() && console_report_place(text.c_str()); }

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
    if (!say_at_place(text)) console_print_message(text.c_str());
}

namespace idents_detail {

bool refused_in_file(const std::string& text) { return say_at_place(text); }

std::string place_text(Point2 p) {
    char x[64], y[64];
    format_coordinate(p.x, x, sizeof x);
    format_coordinate(p.y, y, sizeof y);
    return std::string(x) + "," + y;
}

void note_line_end(int kind, const InputRecord& rec) {
    if (rec.kind != RECORD_CHARACTER || rec.key_code != 0 || rec.character != '\n') return;
    if (!last_input_from_file() || !running_command()) return;
    g_line_end = LineEnd{running_command(), kind};
}

void note_highlighted(const int16_t* ids, int n) {
    const unsigned command = running_command();
    if (!command || !last_input_from_file() || n <= 0) return;
    if (g_highlighted.command != command) g_highlighted = Highlighted{command, {}};
    g_highlighted.ids.insert(g_highlighted.ids.end(), ids, ids + n);
}

bool next_line_answers() {
    std::string line;
    return peek_file_line(&line, kCommandWordsLength) && !line_starts_command(line);
}

bool line_end_goes_on() {
    if (!next_line_answers()) return false;
    g_line_end = LineEnd{};
    return true;
}

void check_line_open(int kind) {
    if (!g_line_end.command) return;
    const LineEnd ended = g_line_end;
    g_line_end = LineEnd{};
    if (ended.command != running_command()) return;
    // The place of the line that ended, before the next one is looked at
    // (a macro's next line is made as it is looked at).
    std::string file;
    int line = 0;
    const bool placed = input_place(&file, &line);
    if (next_line_answers()) return;
    if (g_highlighted.command == ended.command) {
        unhighlight_entities(g_highlighted.ids.data(), static_cast<int>(g_highlighted.ids.size()));
        g_highlighted = Highlighted{};
    }
    std::string text;
    if (msg_text("app_msg", pick_finished_before_message(answers_of(ended.kind), answers_of(kind)), text)) {
        if (placed) console_report_at(file, line, text.c_str());
        else console_print_message(text.c_str());
    }
    abort_command(ABORT_NOT_CONTINUED);
}

}  // namespace idents_detail
