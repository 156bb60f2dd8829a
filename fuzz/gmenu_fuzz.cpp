// Feeds arbitrary bytes to the graphic-menu reader, as text and as a menu
// file whose window is built on the offscreen platform (icon names resolved
// with their environment references), and works every button the menu
// gives: every input must give a menu or a bad line number, never crash or
// leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <QApplication>

#include "platform/lummenu/lummenu.h"

namespace {

const std::string& temp_path() {
    static std::string path = [] {
        char tmpl[] = "/tmp/fuzz_gmenu_XXXXXX";
        int fd = mkstemp(tmpl);
        if (fd >= 0) close(fd);
        return std::string(tmpl);
    }();
    return path;
}

size_t g_seen;
void on_command(const char* command, void*) {
    if (!command || !*command) std::abort();   // a button always types a command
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
    static QApplication* app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KD_MENU", "/tmp", 1);
        static int argc = 1;
        static char name[] = "fuzz_gmenu";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)app;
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

    FILE* f = std::fopen(temp_path().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    GfxGmenuSystem menu = gfxCreateGmenuSystem(temp_path().c_str(), on_command, on_help, nullptr);
    if (const GmenuDefinition* d = gfxGmenuDefinition(menu)) {
        const int n = static_cast<int>(d->entries.size());
        for (int i = -1; i <= n; ++i) {
            gfxGmenuActivate(menu, i);
            gfxGmenuHover(menu, i, 1);
            gfxGmenuHover(menu, i, 0);
        }
    }
    if (menu && !gfxGmenuWindow(menu)) std::abort();
    gfxFreeGmenuSystem(menu);
    return 0;
}
