// Feeds arbitrary bytes to the command loop as a replayed command file, with
// the shipped menu file and modifier files: the input reader, the keyword
// reader, the value parser and the modifier trees all see the bytes. Every
// input must run or be refused, never crash, hang or leak.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "fuzz/memfile.h"

namespace {

// Reads every value the way a command handler would.
void walk_values(ValueNode* values, char) {
    size_t total = 0;
    for (ValueNode* v = values; v; v = v->next) {
        if (v->name) total += std::string(v->name).size();
        if (v->type == int32_t(ModType::REAL) && !std::isfinite(v->real_value)) std::abort();
        if (!v->values.raw) continue;
        for (int i = 0; i < v->count; ++i) {
            switch (static_cast<ModType>(v->type)) {
            case ModType::INT: total += static_cast<size_t>(v->values.ints[i]); break;
            case ModType::REAL:
                // A real beyond the range of double is refused, never stored.
                if (!std::isfinite(v->values.reals[i])) std::abort();
                break;
            case ModType::STRING:
            case ModType::FILENAME:
            case ModType::ATTRIBUTE:
                if (v->values.texts[i]) total += std::string(v->values.texts[i]).size();
                break;
            default: break;
            }
            if (v->separators) total += static_cast<unsigned char>(v->separators[i]);
        }
    }
    if (total == 1u << 31) std::fputc('.', stderr);
}

// Reads typed answers inside a handler, as identification does.
void read_words(ValueNode* values, char terminator) {
    walk_values(values, terminator);
    for (int i = 0; i < 3; ++i) {
        ReadResult rr;
        if (!read_text(LEVEL_IDENT, &rr)) break;
        read_number_token(&rr);
        if (rr == ReadResult::end_of_input) break;
    }
}

// Reads the rest of a line, as a handler asking for a free text does.
void read_a_line(ValueNode* values, char terminator) {
    walk_values(values, terminator);
    if (const char* line = read_line()) (void)std::string(line).size();
}

// Attribute names the value parser may meet, with their types.
int attribute_types(const char* name) {
    const std::string n = name;
    if (n == "colour") return 2;
    if (n == "weight") return 3;
    if (n == "label") return 4;
    if (n == "flag") return 1;
    if (n == "untyped") return 0;
    return -1;
}

void failing(ValueNode* values, char terminator) {
    walk_values(values, terminator);
    abort_command(7);
}

bool g_exited = false;
void exiting(ValueNode*, char) {
    g_exited = true;
    abort_command(ABORT_EXIT);
}

// The input, in memory.
MemFile& input() {
    static MemFile file("in.cmd");
    return file;
}

// A replay started from the replayed file: the same bytes again, suspending
// the outer file, to a depth of three (a file that replays itself would
// otherwise never end, as it would for the user). Two such replays per
// input at most: each one reads the whole input again, so a file naming
// several would cost a power of their number.
int g_replays_started = 0;
void replaying(ValueNode* values, char terminator) {
    walk_values(values, terminator);
    if (replay_depth() < 3 && g_replays_started < 2) {
        ++g_replays_started;
        replay_command_file(input().path());
    }
}

bool set_up() {
    std::freopen("/dev/null", "w", stdout);
    setenv("QUARN_DATA", QUARN_FUZZ_DATA_DIR, 1);
    ConsoleSinks sinks{};
    sinks.console_append = [](const char*) {};
    console_set_sinks(sinks);
    if (menubar_load_file(nullptr, QUARN_FUZZ_DATA_DIR "/vn") != 1) std::abort();
    for (int i = 0; command_table[i].name; ++i) register_command_handler(command_table[i].name, walk_values);
    register_command_handler("measdist", read_words);
    register_command_handler("verdb", failing);
    register_command_handler("exitkelda", exiting);
    register_command_handler("repcom", replaying);
    register_command_handler("loadmenu", read_a_line);
    cmd_hooks().attribute_type = attribute_types;
    // Finished command lines and identification answers go to a recording.
    set_command_recording(std::fopen("/dev/null", "w"));
    // Room for every shipped modifier tree, so each is read once per process.
    modcache_reset(64);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = set_up();
    (void)ready;
    const char* path = input().set(data, size);
    input_reset();
    console_reset();
    g_exited = false;
    g_replays_started = 0;
    replay_command_file(path);
    command_loop();
    // Unless a command ended the program, the loop ends only when no source
    // can deliver anything more.
    if (!g_exited && (is_replaying() || replay_depth() != 0)) std::abort();
    free_value_list();
    input_reset();
    return 0;
}
