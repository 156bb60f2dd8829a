// The macro loader on arbitrary bytes: the file is loaded and, when it
// loads, run for a bounded number of statements. The builtins that change
// the file system or the process (files opened for writing, folders, the
// working folder, temporary names) are switched off for the run.
#include "macro/kmac.h"

#include <cstdint>
#include <cstdio>

#include "fuzz/memfile.h"

namespace {

int polls = 0;

void set_up() {
    for (const char* name : {"chdir", "chmod", "mkdir", "rmdir", "unlink", "fopen", "tmpnam"})
        kmac::kmac_install_builtin(name, nullptr);
    kmac::kmac_host().console = [](const char*) {};
    kmac::kmac_host().poll = [] {
        if (++polls >= 4) kmac::kmac_stop();
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile file("in.km");
    static bool ready = (set_up(), true);
    (void)ready;
    char buffer[4096];
    polls = 0;
    int error = kmac::kmac_load_file(file.set(data, size), buffer, sizeof buffer);
    if (error == 0) {
        for (int lines = 0; lines < 200 && kmac::kmac_next_command_line(); ++lines) {
        }
        kmac::kmac_stop();
        kmac::kmac_next_command_line();
    }
    return 0;
}
