#include "cmdkit/picks.h"

#include "cmdproc/msg_ids.h"
#include "cmdproc/runner.h"

namespace {

bool finished(const PickEnd& pick) { return pick.end == '\n'; }

[[noreturn]] void end_command(const int16_t* ids, int n, AbortCode code) {
    if (ids && n > 0) unhighlight_entities(ids, n);
    abort_command(code);
}

}  // namespace

void give_up(PickEnd pick, const int16_t* ids, int n, AbortCode code) {
    if (finished(pick) && pick.count > 0)
        print_message("app_msg",
                      pick.entities ? msg::app::entity_pick_finished_short : msg::app::point_pick_finished_short);
    end_command(ids, n, code);
}

void give_up_before(Wanted next, PickEnd pick, const int16_t* ids, int n, AbortCode code) {
    if (finished(pick) && pick.count > 0) {
        if (pick.entities)
            print_message("app_msg", next == Wanted::points ? msg::app::entity_pick_finished_before_points
                                                            : msg::app::entity_pick_finished_before_entities);
        else
            print_message("app_msg", next == Wanted::points ? msg::app::point_pick_finished_before_points
                                                            : msg::app::point_pick_finished_before_entities);
    }
    end_command(ids, n, code);
}

void give_up_after(PickEnd pick, const int16_t* held, int n, AbortCode code) {
    if (finished(pick))
        print_message("app_msg",
                      pick.entities ? msg::app::entity_pick_finished_short : msg::app::point_pick_finished_short);
    end_command(held, n, code);
}

Picks end_unanswered(Picks r, const PickEnds& ends) {
    if (!r || (ends.abort_key && r->end == 0)) abort_command(ends.aborted);
    if (ends.empty_ends && r->count == 0) abort_command(ends.empty);
    return r;
}
