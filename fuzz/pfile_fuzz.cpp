// Feeds arbitrary bytes to the menu-file reader (and so to the
// parameter-file reader under it): every input must be read or refused with
// a numbered error, never crash or leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cmdproc/commands.h"
#include "cmdproc/hooks.h"
#include "fuzz/memfile.h"
#include "platform/lumsys/pfile.h"

namespace {

// Reads every entry the way the window layer would.
int count_entries(GfxWidget, const char* name, const MenuEntrySpec* e, int n) {
    size_t total = std::strlen(name);
    for (int i = 0; i < n; ++i) {
        if (e[i].text) total += std::strlen(e[i].text);
        if (e[i].command_text) total += std::strlen(e[i].command_text);
    }
    return total > 0 ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        cmd_hooks().create_pulldown = count_entries;
        return true;
    }();
    (void)quiet;
    // One line straight through the line parser.
    std::string line(reinterpret_cast<const char*>(data), size);
    PfileEntry* entry = nullptr;
    gfxParsePfileLine(line.c_str(), &entry);
    gfxFreePfileEntry(&entry);
    // The whole input as a menu file.
    static MemFile file("vn");
    if (menubar_load_file(nullptr, file.set(data, size))) {
        for (int g = 0; g < menu_group_count; ++g)
            for (int i = 0; i < menu_groups[g].count; ++i)
                if (menu_groups[g].items[i].group_word != menu_groups[g].verb) std::abort();
    }
    menu_groups_free();
    return 0;
}
