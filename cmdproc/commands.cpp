// The built-in command table and the menu file "vn".
#include "cmdproc/commands.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "cmdproc/fileerror.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/runner.h"
#include "platform/lumsys/lumsys.h"

// The rows in table order, generated from the data folder's file "commands"
// (tools/gen_command_table.cpp), which also says why echdep, listdep and
// seldep stand twice (the lookup takes the first). Handlers are bound by the
// folders that implement them through register_command_handler.
CommandEntry command_table[] = {
#include "cmdproc/command_rows.inc"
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

namespace {
std::vector<std::string> g_names_without_row;  // registrations that bound no row
}  // namespace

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
    if (!bound) g_names_without_row.push_back(name);
    return bound;
}

const std::vector<std::string>& registered_names_without_row() { return g_names_without_row; }

void menu_item_select(const char* command_text) {
    queue_key_code(KEY_ABORT);
    if (command_text) queue_string(command_text);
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
// error (the number of the failed check, the line's text and its number in
// the file), whether the file holds no line at all, and the groups built so
// far.
struct MenuFileRead {
    FILE* f = nullptr;
    PfileEntry* entry = nullptr;
    char* raw = nullptr;
    int error = 0;
    std::string error_line;
    int error_line_number = 0;
    bool empty = false;
    std::vector<MenuGroup> groups;

    void fail(int number) { fail_at(number, raw ? raw : "", gfxPfileLineNumber()); }
    void fail_at(int number, std::string line, int line_number) {
        error = number;
        error_line = std::move(line);
        error_line_number = line_number;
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
    const int first = gfxReadNextPfileLine(m.f, 0, &m.entry, &m.raw);
    if (first == -1 && gfxPfileLineNumber() == 0) {
        m.empty = true;
        return;
    }
    if (first != 0) m.fail(99);
    while (!m.error && m.entry) {
        PendingMenu menu;
        const std::string menu_line = m.raw ? m.raw : "";
        const int menu_line_number = gfxPfileLineNumber();
        if (!read_menu_header(m, menu)) return;
        gfxFreePfileEntry(&m.entry);
        if (!read_menu_body(m, menu)) return;
        if (!menu.hidden) {
            if (menu.texts.empty()) {
                m.fail_at(292, menu_line, menu_line_number);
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
    InputFile state = InputFile::missing;
    FILE* f = open_program_file(path, &state);
    if (!f) {
        // A refused file has been reported for what it is; a missing one is
        // said in the same form.
        if (state == InputFile::missing) report_file_problem(FileUse::read, path, ENOENT);
        return 0;
    }
    MenuFileRead m;
    m.f = f;
    gfxPfileStart(0);
    read_menus(m, menubar);
    gfxFreePfileEntry(&m.entry);
    if (m.error || m.empty) {
        if (m.empty) report_program_file(path, msg::app::reason_empty);
        else
            report_program_file(path, msg::app::reason_command_file_error, std::to_string(m.error_line_number),
                                std::to_string(m.error), m.error_line);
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
