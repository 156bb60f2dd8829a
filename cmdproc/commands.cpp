// The built-in command table and the menu file "vn".
#include "cmdproc/commands.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "platform/lumsys/lumsys.h"

// Rows in table order; echdep, listdep and seldep have a second row after
// deflay (the lookup takes the first). Handlers are bound by the folders that
// implement them through register_command_handler.
CommandEntry command_table[COMMAND_TABLE_ROWS + 1] = {
    {"drawarc", 0, nullptr},
    {"drawcir", 0, nullptr},
    {"drawcpt", 0, nullptr},
    {"drawelp", 0, nullptr},
    {"genfil", 0, nullptr},
    {"drawline", 0, nullptr},
    {"drawpoly", 0, nullptr},
    {"drawstg", 0, nullptr},
    {"drawxh", 0, nullptr},
    {"drawbspl", 0, nullptr},
    {"drawbez", 0, nullptr},
    {"drawspln", 0, nullptr},
    {"gencham", 0, nullptr},
    {"drawbox", 0, nullptr},
    {"brkent", 0, nullptr},
    {"chgarc", 0, nullptr},
    {"chgelp", 0, nullptr},
    {"chgpoly", 0, nullptr},
    {"chgstg", 0, nullptr},
    {"chgxh", 0, nullptr},
    {"chgcurve", 0, nullptr},
    {"hient", CMD_NO_REDRAW, nullptr},
    {"clrent", CMD_NO_REDRAW, nullptr},
    {"delent", 0, nullptr},
    {"delarea", 0, nullptr},
    {"unhidear", 0, nullptr},
    {"clipent", 0, nullptr},
    {"echoent", CMD_NO_REDRAW, nullptr},
    {"strent", 0, nullptr},
    {"triment", 0, nullptr},
    {"exitkelda", CMD_NO_REDRAW, nullptr},
    {"regen", CMD_NO_REDRAW, nullptr},
    {"opendraw", CMD_NO_REDRAW, nullptr},
    {"newdraw", CMD_NO_REDRAW, nullptr},
    {"clsdraw", CMD_NO_REDRAW, nullptr},
    {"savedraw", CMD_NO_REDRAW, nullptr},
    {"saveas", CMD_NO_REDRAW, nullptr},
    {"saveenv", 0, nullptr},
    {"loadenv", 0, nullptr},
    {"mirrent", 0, nullptr},
    {"moveent", 0, nullptr},
    {"rotent", 0, nullptr},
    {"sclent", 0, nullptr},
    {"strarea", 0, nullptr},
    {"verent", 0, nullptr},
    {"chgdim", 0, nullptr},
    {"drawarr", 0, nullptr},
    {"selarr", 0, nullptr},
    {"drawldim", 0, nullptr},
    {"drawadim", 0, nullptr},
    {"drawrdim", 0, nullptr},
    {"drawddim", 0, nullptr},
    {"drawlab", 0, nullptr},
    {"expdim", 0, nullptr},
    {"listdim", 0, nullptr},
    {"seldim", 0, nullptr},
    {"chgview", 0, nullptr},
    {"defsheet", CMD_NO_REDRAW, nullptr},
    {"chgsht", CMD_NO_REDRAW, nullptr},
    {"defview", 0, nullptr},
    {"delview", 0, nullptr},
    {"listview", 0, nullptr},
    {"selview", 0, nullptr},
    {"drawsym", 0, nullptr},
    {"defsym", 0, nullptr},
    {"expsym", 0, nullptr},
    {"selsym", CMD_NO_REDRAW, nullptr},
    {"listsym", CMD_NO_REDRAW, nullptr},
    {"chgsym", 0, nullptr},
    {"brknet", 0, nullptr},
    {"chgnet", 0, nullptr},
    {"chgnetw", 0, nullptr},
    {"delcomp", 0, nullptr},
    {"delnet", 0, nullptr},
    {"drawcomp", 0, nullptr},
    {"drawnet", 0, nullptr},
    {"drawterm", 0, nullptr},
    {"chgterm", 0, nullptr},
    {"hidecros", 0, nullptr},
    {"clrint", 0, nullptr},
    {"vernet", 0, nullptr},
    {"chgtext", 0, nullptr},
    {"drawtext", 0, nullptr},
    {"drawtfil", 0, nullptr},
    {"drawtnod", 0, nullptr},
    {"listtext", CMD_NO_REDRAW, nullptr},
    {"seltext", 0, nullptr},
    {"exptext", 0, nullptr},
    {"edittext", 0, nullptr},
    {"linkent", 0, nullptr},
    {"unlink", 0, nullptr},
    {"verfam", 0, nullptr},
    {"verdb", 0, nullptr},
    {"measang", 0, nullptr},
    {"measarea", 0, nullptr},
    {"measdist", 0, nullptr},
    {"indxf", CMD_NO_REDRAW, nullptr},
    {"outdxf", CMD_NO_REDRAW, nullptr},
    {"chgdep", 0, nullptr},
    {"chglay", 0, nullptr},
    {"echdep", CMD_NO_REDRAW, nullptr},
    {"echolay", CMD_NO_REDRAW, nullptr},
    {"listdep", CMD_NO_REDRAW, nullptr},
    {"listlay", CMD_NO_REDRAW, nullptr},
    {"seldep", CMD_NO_REDRAW, nullptr},
    {"sellay", CMD_NO_REDRAW, nullptr},
    {"sellcol", CMD_NO_REDRAW, nullptr},
    {"deflay", 0, nullptr},
    {"echdep", CMD_NO_REDRAW, nullptr},
    {"listdep", CMD_NO_REDRAW, nullptr},
    {"seldep", CMD_NO_REDRAW, nullptr},
    {"addatt", 0, nullptr},
    {"delatt", CMD_NO_REDRAW, nullptr},
    {"copyatts", 0, nullptr},
    {"chgfont", 0, nullptr},
    {"listgrid", CMD_NO_REDRAW, nullptr},
    {"selgrid", CMD_NO_REDRAW, nullptr},
    {"setgrid", CMD_NO_REDRAW, nullptr},
    {"reccom", CMD_NO_REDRAW, nullptr},
    {"repcom", CMD_NO_REDRAW, nullptr},
    {"recout", CMD_NO_REDRAW, nullptr},
    {"setenv", CMD_NO_REDRAW, nullptr},
    {"zoomdraw", CMD_NO_REDRAW, nullptr},
    {"zoomext", CMD_NO_REDRAW, nullptr},
    {"zoomwin", CMD_NO_REDRAW, nullptr},
    {"scrldraw", CMD_NO_REDRAW, nullptr},
    {"setimag", CMD_NO_REDRAW, nullptr},
    {"listimag", CMD_NO_REDRAW, nullptr},
    {"delimag", CMD_NO_REDRAW, nullptr},
    {"zoomimag", CMD_NO_REDRAW, nullptr},
    {"defsoft", 0, nullptr},
    {"delsoft", 0, nullptr},
    {"undolast", 0, nullptr},
    {"loadmenu", CMD_NO_REDRAW, nullptr},
    {"dumpnet", 0, nullptr},
    {"mergatt", 0, nullptr},
    {"extatt", 0, nullptr},
    {"connent", 0, nullptr},
    {"disconn", 0, nullptr},
    {"chgisop", 0, nullptr},
    {"traisop", 0, nullptr},
    {"expcurv", 0, nullptr},
    {"expxh", 0, nullptr},
    {"editap", 0, nullptr},
    {"runkmac", CMD_NO_REDRAW, nullptr},
    {"kminput", CMD_NO_REDRAW, nullptr},
    {"pastcomm", 0, nullptr},
    {"loadback", CMD_NO_REDRAW, nullptr},
    {"findstrings", CMD_NO_REDRAW, nullptr},
    {"print_drawing", CMD_NO_REDRAW, nullptr},
    {"openmdl", CMD_NO_REDRAW, nullptr},
    {"openss", CMD_NO_REDRAW, nullptr},
    {"savemdl", CMD_NO_REDRAW, nullptr},
    {"saveas_d", CMD_NO_REDRAW, nullptr},
    {"clsmdl", CMD_NO_REDRAW, nullptr},
    {"rv_cfggr", 0, nullptr},
    {"rv_fblk", 0, nullptr},
    {"inbailey", CMD_NO_REDRAW, nullptr},
    {"infisher", CMD_NO_REDRAW, nullptr},
    {"intdc", CMD_NO_REDRAW, nullptr},
    {"rv_addmmipar", 0, nullptr},
    {"rv_delmmipar", 0, nullptr},
    {"rv_cpymmipar", 0, nullptr},
    {"rv_cppar", CMD_NO_REDRAW, nullptr},
    {"outxml", CMD_NO_REDRAW, nullptr},
    {"selfont", CMD_NO_REDRAW, nullptr},
    {"abbadvant", CMD_NO_REDRAW, nullptr},
    {"ep_print", CMD_NO_REDRAW, nullptr},
    {"ep_pagesetup", CMD_NO_REDRAW, nullptr},
    {"ep_griddialog", CMD_NO_REDRAW, nullptr},
    {"ep_gridup", CMD_NO_REDRAW, nullptr},
    {"ep_griddown", CMD_NO_REDRAW, nullptr},
    {"ep_layertool", CMD_NO_REDRAW, nullptr},
    {nullptr, 0, nullptr},
};

MenuGroup* menu_groups = nullptr;
int menu_group_count = 0;
int menu_groups_generation = 0;

namespace {

char* dup(const char* s) { return s ? strdup(s) : nullptr; }

void strip_ampersands(std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '&') out += c;
    s = out;
}

void free_groups(std::vector<MenuGroup>& groups) {
    for (MenuGroup& g : groups) {
        for (int i = 0; i < g.count; ++i) {
            std::free(g.items[i].object);
            std::free(g.items[i].command_name);
            std::free(g.items[i].label);
        }
        std::free(g.items);
        std::free(g.verb);
    }
    groups.clear();
}

// One pulldown menu being read.
struct PendingMenu {
    std::string name;
    bool hidden = false;
    std::vector<std::string> texts;  // empty text with no command: separator
    std::vector<std::string> commands;
    std::vector<bool> bold;
    std::vector<bool> separator;
};

bool create_menu(GfxWidget menubar, const PendingMenu& m) {
    std::vector<MenuEntrySpec> specs;
    for (size_t i = 0; i < m.texts.size(); ++i) {
        if (m.separator[i]) specs.push_back({nullptr, nullptr, false});
        else specs.push_back({m.texts[i].c_str(), m.commands[i].c_str(), m.bold[i]});
    }
    auto f = cmd_hooks().create_pulldown;
    if (!f) return true;
    return f(menubar, m.name.c_str(), specs.data(), static_cast<int>(specs.size())) != 0;
}

}  // namespace

void normalise_word(char* word) {
    if (!word || !*word) return;
    char* out = word + 1;
    for (const char* in = word + 1; *in; ++in) {
        if (*in == '_') {
            if (in[1]) *out++ = static_cast<char>(std::toupper(static_cast<unsigned char>(*++in)));
            continue;
        }
        *out++ = static_cast<char>(std::tolower(static_cast<unsigned char>(*in)));
    }
    *out = 0;
    char* first = (word[0] == '&' && word[1]) ? word + 1 : word;
    *first = static_cast<char>(std::toupper(static_cast<unsigned char>(*first)));
}

void find_command(MenuItem* item) {
    item->handler = nullptr;
    item->flag = 0;
    if (!item->command_name) return;
    for (int i = 0; command_table[i].name; ++i) {
        if (std::strcmp(command_table[i].name, item->command_name) == 0) {
            item->handler = command_table[i].handler;
            item->flag = command_table[i].flag;
            return;
        }
    }
}

int register_command_handler(const char* name, CommandHandler handler) {
    if (!name) return 0;
    int bound = 0;
    for (int i = 0; command_table[i].name; ++i) {
        if (std::strcmp(command_table[i].name, name) == 0) {
            command_table[i].handler = handler;
            ++bound;
        }
    }
    for (int g = 0; g < menu_group_count; ++g)
        for (int i = 0; i < menu_groups[g].count; ++i)
            if (menu_groups[g].items[i].command_name && std::strcmp(menu_groups[g].items[i].command_name, name) == 0)
                find_command(&menu_groups[g].items[i]);
    return bound;
}

void menu_item_select(const char* command_text) {
    queue_key_code(KEY_ABORT);
    if (command_text) queue_string(command_text);
}

void print_command_file_error(int number, const char* line) {
    std::fprintf(stderr, "Command file error on line %d:\n>>%s<<\n", number, line ? line : "");
}

void menu_groups_free() {
    if (menu_groups) modcache_forget_commands();
    // The command being read pointed into the table.
    current_group = nullptr;
    current_command = nullptr;
    std::vector<MenuGroup> groups(menu_groups, menu_groups + menu_group_count);
    free_groups(groups);
    std::free(menu_groups);
    menu_groups = nullptr;
    menu_group_count = 0;
    ++menu_groups_generation;
}

int menubar_load(GfxWidget menubar) {
    const char* data = get_gfxdata();
    std::string path = path_join(data ? data : "", "vn");
    return menubar_load_file(menubar, path.c_str());
}

namespace {

// One reading of a menu file: the entry and raw line read last, the first
// error (its number and line), and the groups built so far.
struct MenuFileRead {
    FILE* f = nullptr;
    PfileEntry* entry = nullptr;
    char* raw = nullptr;
    int error = 0;
    std::string error_line;
    std::vector<MenuGroup> groups;

    void fail(int number) {
        error = number;
        error_line = raw ? raw : "";
    }
};

// The menu entry that opens a menu: its one name.
bool read_menu_header(MenuFileRead& m, PendingMenu& menu) {
    // A menu entry opens a menu.
    if (m.entry->code != PF_MENU) {
        m.fail(109);
        return false;
    }
    bool named = false;
    for (int i = 0; i < m.entry->item_count; ++i) {
        const PfileItem& it = m.entry->items[i];
        if (it.code != PF_NAME) continue;
        if (it.count != 1) {
            m.fail(118);
            return false;
        }
        menu.name = it.values[0].text;
        named = true;
    }
    if (!named) {
        m.fail(126);
        return false;
    }
    menu.hidden = strcasecmp(menu.name.c_str(), "hidden") == 0;
    return true;
}

// An item entry: its fields into a MenuItem of its group (made when new),
// and its menu entry unless the menu is hidden.
bool read_item(MenuFileRead& m, PendingMenu& menu) {
    std::string verb, object, command, label;
    bool have_words = false, have_command = false, have_label = false, bold = false;
    int argument = 0;
    for (int i = 0; i < m.entry->item_count && !m.error; ++i) {
        const PfileItem& it = m.entry->items[i];
        switch (it.code) {
        case PF_LABEL:
            if (it.count != 1) m.fail(208);
            else {
                label = it.values[0].text;
                have_label = true;
            }
            break;
        case PF_BOLD: bold = true; break;
        case PF_COMMAND:
            if (it.count != 1) m.fail(188);
            else {
                command = it.values[0].text;
                have_command = true;
            }
            break;
        case PF_ARG:
            if (it.count != 1) m.fail(200);
            else if (it.values[0].kind != PFILE_INTEGER) m.fail(202);
            else argument = static_cast<int>(it.values[0].integer);
            break;
        case PF_NAME:
            if (it.count != 2) m.fail(175);
            else {
                std::vector<char> v(it.values[0].text, it.values[0].text + std::strlen(it.values[0].text) + 1);
                std::vector<char> o(it.values[1].text, it.values[1].text + std::strlen(it.values[1].text) + 1);
                normalise_word(v.data());
                normalise_word(o.data());
                verb = v.data();
                object = o.data();
                have_words = true;
            }
            break;
        default: break;
        }
    }
    if (m.error) return false;
    if (!have_words || !have_command) {
        m.fail(215);
        return false;
    }
    std::string group_word = verb, command_word = object;
    strip_ampersands(group_word);
    strip_ampersands(command_word);
    MenuGroup* group = nullptr;
    for (MenuGroup& g : m.groups)
        if (std::strcmp(g.verb, group_word.c_str()) == 0) group = &g;
    if (!group) {
        m.groups.push_back(MenuGroup{dup(group_word.c_str()), 0, nullptr});
        group = &m.groups.back();
    }
    group->items = static_cast<MenuItem*>(std::realloc(group->items, sizeof(MenuItem) * (group->count + 1)));
    MenuItem& item = group->items[group->count++];
    item = MenuItem{};
    item.object = dup(command_word.c_str());
    item.command_name = dup(command.c_str());
    item.argument = argument;
    item.label = have_label ? dup(label.c_str()) : nullptr;
    find_command(&item);
    if (!menu.hidden) {
        menu.texts.push_back(have_label ? label : verb + " " + object);
        // The typed words are the grammar's words: accelerator marks
        // would be refused by the keyword reader.
        menu.commands.push_back(group_word + " " + command_word + " @");
        menu.bold.push_back(bold);
        menu.separator.push_back(false);
    }
    return true;
}

// The separators and items up to the next menu or the end of the file.
bool read_menu_body(MenuFileRead& m, PendingMenu& menu) {
    for (;;) {
        const int r = gfxReadNextPfileLine(m.f, 0, &m.entry, &m.raw);
        if (r == -1) return true;
        if (r > 0) {
            m.fail(139);
            return false;
        }
        if (m.entry->code == PF_MENU) return true;
        if (m.entry->code == PF_SEPARATOR) {
            if (!menu.hidden) {
                menu.texts.emplace_back();
                menu.commands.emplace_back();
                menu.bold.push_back(false);
                menu.separator.push_back(true);
            }
        } else if (m.entry->code != PF_ITEM) {
            m.fail(159);
            return false;
        } else if (!read_item(m, menu)) {
            return false;
        }
        gfxFreePfileEntry(&m.entry);
    }
}

// Each menu in turn: its header, its body, then its menu (not for the
// hidden one; a shown menu needs at least one entry).
void read_menus(MenuFileRead& m, GfxWidget menubar) {
    if (gfxReadNextPfileLine(m.f, 0, &m.entry, &m.raw) != 0) m.fail(99);
    while (!m.error && m.entry) {
        PendingMenu menu;
        const std::string menu_line = m.raw ? m.raw : "";
        if (!read_menu_header(m, menu)) return;
        gfxFreePfileEntry(&m.entry);
        if (!read_menu_body(m, menu)) return;
        if (!menu.hidden) {
            if (menu.texts.empty()) {
                m.error = 292;
                m.error_line = menu_line;
                return;
            }
            create_menu(menubar, menu);
        }
    }
}

// The group table the command loop reads; the items point at their group's
// verb.
void store_groups(const std::vector<MenuGroup>& groups) {
    menu_groups_free();
    menu_group_count = static_cast<int>(groups.size());
    menu_groups = static_cast<MenuGroup*>(std::calloc(groups.size() ? groups.size() : 1, sizeof(MenuGroup)));
    for (size_t g = 0; g < groups.size(); ++g) {
        menu_groups[g] = groups[g];
        for (int i = 0; i < menu_groups[g].count; ++i) menu_groups[g].items[i].group_word = menu_groups[g].verb;
    }
    ++menu_groups_generation;
}

}  // namespace

int menubar_load_file(GfxWidget menubar, const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        if (is_interactive() && cmd_hooks().io_message) cmd_hooks().io_message(path, 1);
        print_command_file_error(91, path);
        return 0;
    }
    MenuFileRead m;
    m.f = f;
    gfxPfileStart(0);
    read_menus(m, menubar);
    gfxFreePfileEntry(&m.entry);
    if (m.error) {
        print_command_file_error(m.error, m.error_line.c_str());
        gfxPfileEnd();
        std::fclose(f);
        free_groups(m.groups);
        return 0;
    }
    // The help menu with its one item, the about box (no command text).
    MenuEntrySpec about{"About", nullptr, false};
    if (cmd_hooks().create_pulldown) cmd_hooks().create_pulldown(menubar, "&Help", &about, 1);
    gfxPfileEnd();
    std::fclose(f);
    store_groups(m.groups);
    return 1;
}
