// Writes docs/commands.md from a menu file: for every command of the command
// table, the verb and object words that type it, the menu that shows it and
// its command-table name. It reads the menu file with the program's own
// reader, so the list is what the command loop knows.
//
//   gen_commands_doc data/vn > docs/commands.md
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "cmdproc/commands.h"
#include "cmdproc/hooks.h"

namespace {

std::map<std::string, std::string> g_menu_of;  // command text -> menu name

std::string menu_name(const char* name) {
    std::string out;
    for (const char* p = name; *p; ++p)
        if (*p != '&') out += *p;
    return out;
}

int record_pulldown(GfxWidget, const char* name, const MenuEntrySpec* entries, int count) {
    for (int i = 0; i < count; ++i)
        if (entries[i].command_text) g_menu_of[entries[i].command_text] = menu_name(name);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_commands_doc <menu file>\n");
        return 2;
    }
    cmd_hooks().create_pulldown = record_pulldown;
    if (!menubar_load_file(nullptr, argv[1])) return 1;

    std::printf("# Commands\n\n");
    std::printf(
        "Every command of the command table with the words that type it. Type the\n"
        "verb and the object (unique beginnings are enough, `?` lists the choices),\n"
        "then the modifiers with their values, then `:` to run the command.\n"
        "A command without modifiers (Verify Network, Zoom Window) starts as soon\n"
        "as its words are typed: at the keyboard, go on with its picks, since a\n"
        "`:` typed then finishes its first pick with nothing picked.\n"
        "Commands of the menu \"hidden\" have no menu entry; they are typed, or sent\n"
        "by toolbar buttons and dialogs.\n\n");
    std::printf("Generated from `data/vn` by `tools/gen_commands_doc.cpp`; do not edit by hand.\n\n");
    std::printf("| verb | object | menu | command-table name |\n|---|---|---|---|\n");
    int missing = 0;
    for (int r = 0; command_table[r].name; ++r) {
        const char* name = command_table[r].name;
        bool earlier = false;
        for (int k = 0; k < r; ++k)
            if (std::strcmp(command_table[k].name, name) == 0) earlier = true;
        if (earlier) continue;  // a second row of the same name
        bool found = false;
        for (int g = 0; g < menu_group_count; ++g) {
            for (int i = 0; i < menu_groups[g].count; ++i) {
                const MenuItem& it = menu_groups[g].items[i];
                if (std::strcmp(it.command_name, name) != 0) continue;
                found = true;
                std::string menu = "hidden";
                auto shown = g_menu_of.find(std::string(it.group_word) + " " + it.object + " @");
                if (shown != g_menu_of.end()) menu = shown->second;
                std::printf("| %s | %s | %s | `%s` |\n", it.group_word, it.object, menu.c_str(), name);
            }
        }
        if (!found) {
            std::fprintf(stderr, "no menu item for %s\n", name);
            ++missing;
        }
    }
    menu_groups_free();
    return missing ? 1 : 0;
}
