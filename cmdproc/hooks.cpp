// The hook table of the calls from the command spine upwards, and the safe
// answers the spine gets while a hook is not installed.
#include "cmdproc/hooks.h"

#include <cstring>

CmdHooks& cmd_hooks() {
    static CmdHooks hooks{};
    return hooks;
}

bool kmac_is_running() {
    auto f = cmd_hooks().kmac_is_running;
    return f && f();
}

bool kmac_user_turn() {
    auto f = cmd_hooks().kmac_user_turn;
    return f && f();
}

const char* kmac_next_command_line() {
    auto f = cmd_hooks().kmac_next_command_line;
    return f ? f() : nullptr;
}

size_t kmac_command_line_size(const char* line) {
    auto f = cmd_hooks().kmac_command_line_size;
    return f ? f() : std::strlen(line);
}

const char* kmac_place(int* line) {
    auto f = cmd_hooks().kmac_place;
    return f ? f(line) : nullptr;
}

const char* runkmac_macro_name() {
    auto f = cmd_hooks().runkmac_macro_name;
    return f ? f() : nullptr;
}
