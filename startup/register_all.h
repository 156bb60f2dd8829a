// The command handlers of every folder, bound to the command table in one
// call (the window's hooks first, as they bind the commands of its tools),
// so the program and the check of the handler-less commands (see
// tools/list_unhandled.cpp) bind exactly the same set.
#pragma once

void register_all_commands();
