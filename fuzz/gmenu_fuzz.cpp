// Feeds arbitrary bytes to the graphic-menu reader, as text and as a menu
// file (read without a widget application, so no window is built), and
// works every button the menu gives: every input must give a menu or a bad
// line number, never crash or leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/memfile.h"
#include "platform/lummenu/lummenu.h"

namespace {

size_t g_seen;
void on_command(const char* command, void*) {
    if (!command || !*command) std::abort();  // a button always types a command
    g_seen += std::strlen(command);
}
void on_help(const char* help, void*) {
    if (help) g_seen += std::strlen(help);
}

int lines_of(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    GmenuDefinition def;
    const int bad = gmenu_parse(text.c_str(), &def);
    if (bad < 0 || bad > lines_of(text) + 1) std::abort();
    if (bad == 0) {
        if (def.entries.empty()) std::abort();
        int row = 0;
        for (const GmenuEntry& e : def.entries) {
            if (e.label.empty() || e.command.empty() || e.row < row) std::abort();
            row = e.row;
        }
    }

    static MemFile file("menu.gm");
    GfxGmenuSystem menu = gfxCreateGmenuSystem(file.set(data, size), on_command, on_help, nullptr);
    if (const GmenuDefinition* d = gfxGmenuDefinition(menu)) {
        const int n = static_cast<int>(d->entries.size());
        for (int i = -1; i <= n; ++i) {
            gfxGmenuActivate(menu, i);
            gfxGmenuHover(menu, i, 1);
            gfxGmenuHover(menu, i, 0);
        }
    }
    if (gfxGmenuWindow(menu)) std::abort();  // no window without a widget application
    gfxFreeGmenuSystem(menu);
    return 0;
}
