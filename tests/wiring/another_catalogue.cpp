// A named message handed to a call of another catalogue.
#include "cmdproc/msg_ids.h"
#include "cmdproc/runner.h"

void say(int n) {
    print_message("app_msg", msg::app::no_such_viewport, n);
    print_message("app_msg", 48 + n);  // a plain number is not checked
#ifdef QUARN_FAULT
    print_message("app_msg", msg::kelda::pick_terminals, n);  // the fault
#endif
}
