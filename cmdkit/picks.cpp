/*
 * Ends a command whose pick gave too little. The three give-up functions differ in when they print
 * a message and which one; each then goes through end_command, which unhighlights the entities
 * before abort_command, since nothing after that call runs.
 */
#include "cmdkit/picks.h"

#include "cmdproc/msg_ids.h"
#include "cmdproc/runner.h"

namespace {

bool finished(const PickEnd& pick) { return pick.end == '\n'; }

PickAnswers answers_of(const PickEnd& pick) { return pick.entities ? PickAnswers::entities : PickAnswers::points; }

[[noreturn]] void end_command(const int16_t* ids, int n, AbortCode code) {
    if (ids && n > 0) unhighlight_entities(ids, n);
    abort_command(code);
}

}  // namespace

void give_up(PickEnd pick, const int16_t* ids, int n, AbortCode code) {
    if (finished(pick) && pick.count > 0) say_pick_came_short(pick_short_message(answers_of(pick)));
    end_command(ids, n, code);
}

void give_up_before(Wanted next, PickEnd pick, const int16_t* ids, int n, AbortCode code) {
    if (finished(pick) && pick.count > 0)
        say_pick_came_short(pick_finished_before_message(
            answers_of(pick), next == Wanted::points ? PickAnswers::points : PickAnswers::entities));
    end_command(ids, n, code);
}

void give_up_after(PickEnd pick, const int16_t* held, int n, AbortCode code) {
    if (finished(pick)) say_pick_came_short(pick_short_message(answers_of(pick)));
    end_command(held, n, code);
}

Picks end_unanswered(Picks r, const PickEnds& ends) {
    // The null test must come first because the others read through r. An empty pick that neither
    // switch covers is handed back, so callers still check the count.
    if (!r || (ends.abort_key && r->end == 0)) abort_command(ends.aborted);
    if (ends.empty_ends && r->count == 0) abort_command(ends.empty);
    return r;
}
