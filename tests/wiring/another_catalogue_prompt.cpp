// A named message of another catalogue handed as a prompt of kelda_msg.
#include "cmdproc/msg_ids.h"
#include "idents/idents.h"

IdentsResult* pick(int prompt) {
    if (prompt) return identify_views(1, VIEWS_PLAIN, prompt);
#ifdef QUARN_FAULT
    return identify_views(1, VIEWS_PLAIN, msg::app::no_such_viewport);  // the fault
#endif
    return identify_views(1, VIEWS_PLAIN, msg::kelda::pick_terminals);
}
