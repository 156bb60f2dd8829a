// The macro language's file builtins and the macro title line, on arbitrary
// bytes. The input is the macro file; its title line (a first line "!...",
// with environment references) is read as the macro command reads it, then
// the file is loaded and run for a bounded number of statements. Every
// file the macro opens is a copy of the input in memory, whatever name and
// mode it gives, so fopen, fgets, fgetc, fread, fwrite, fputs, fputc,
// fseek, ftell, rewind and fclose see hostile handles, sizes, offsets and
// modes on a real stream. Every input must run or be refused, never crash
// or leak, and a stopped macro must leave no file open.
#include "macro/kmac.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/memfile.h"

namespace {

int polls = 0;

MemFile& opened() {
    static MemFile file("opened.txt");
    return file;
}

void memory_fopen(kmac::KmacCall& c) {
    c.handle = kmac::kmac_open_file(opened().path(), c.slot[1].text ? c.slot[1].text : "");
}

void set_up() {
    for (const char* name : {"chdir", "chmod", "mkdir", "rmdir", "unlink", "tmpnam"})
        kmac::kmac_install_builtin(name, nullptr);
    kmac::kmac_install_builtin("fopen", memory_fopen);
    kmac::kmac_host().console = [](const char*) {};
    kmac::kmac_host().poll = [] {
        if (++polls >= 4) kmac::kmac_stop();
    };
    // References a title line may hold: one longer than the title's room.
    setenv("QFZ", "abc", 1);
    setenv("QFZ_LONG", std::string(300, 'L').c_str(), 1);
}

void check_title(const char* path) {
    const char* title = kmac::kmac_read_title(path);
    if (!title) return;
    const size_t n = std::strlen(title);
    if (n >= 256) std::abort();
    if (n > 0 && std::strchr(" \t\r\n", title[n - 1])) std::abort();
    kmac::runkmac_set_arguments(title, path, 0);
    const char* name = kmac::runkmac_macro_name();
    if (!name || std::strcmp(name, title) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile file("in.km");
    static bool ready = (set_up(), true);
    (void)ready;
    const char* path = file.set(data, size);
    opened().set(data, size);
    check_title(path);
    char buffer[4096];
    polls = 0;
    if (kmac::kmac_load_file(path, buffer, sizeof buffer) == 0) {
        for (int lines = 0; lines < 200 && kmac::kmac_next_command_line(); ++lines) {
        }
        kmac::kmac_stop();
        kmac::kmac_next_command_line();
    }
    for (int h = 1; h <= kmac::kmac_max_files; ++h)
        if (kmac::kmac_file(h)) std::abort();
    return 0;
}
