// The rows of the command table as the data folder's file "commands" gives
// them, and the checks that hold them against the menu file and the modifier
// files. The build's generator (tools/gen_command_table.cpp) refuses data
// that fails them; the command-table test runs them on the shipped data and
// on small cases of each fault.
//
// The file holds one row per line, in table order: the command-table name,
// then its flags, "noredraw" (the runner does not redraw after the command)
// and "nomodifiers" (the command has no modifier file). '#' starts a comment
// line; blank lines are skipped.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

struct CommandRow {
    std::string name;
    bool no_redraw = false;
    bool modifiers = true;  // false: "nomodifiers"

    bool operator==(const CommandRow&) const = default;
};

// A name the table, the menu file and the modifier folder can all hold, and
// that stands in a C string as it is.
inline bool command_row_name_ok(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

// The rows of `text`; false with `error` ("line N: ...") on a bad line.
inline bool parse_command_rows(const std::string& text, std::vector<CommandRow>& rows, std::string& error) {
    rows.clear();
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        std::istringstream words(line);
        std::string name;
        if (!(words >> name) || name[0] == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        if (!command_row_name_ok(name)) {
            error = where + "\"" + name + "\" is not a command-table name";
            return false;
        }
        CommandRow row{name};
        for (std::string flag; words >> flag;) {
            if (flag == "noredraw") row.no_redraw = true;
            else if (flag == "nomodifiers") row.modifiers = false;
            else {
                error = where + "unknown flag \"" + flag + "\"";
                return false;
            }
        }
        rows.push_back(row);
    }
    if (rows.empty()) {
        error = "no rows";
        return false;
    }
    return true;
}

inline bool read_command_rows(const std::string& path, std::vector<CommandRow>& rows, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return parse_command_rows(text.str(), rows, error);
}

// The modifier files of a data folder: the files of its mods/ folder, but
// the shared sub-files, whose names begin with '_'.
inline std::set<std::string> modifier_file_names(const std::string& data_folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(data_folder) / "mods", ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && name[0] != '_') names.insert(name);
    }
    return names;
}

// What is wrong between the rows, the command-table names of the menu
// file's items (one per item, in file order) and the modifier files (their
// names, without the shared sub-files). Empty when all three agree.
inline std::vector<std::string> command_row_problems(const std::vector<CommandRow>& rows,
                                                     const std::vector<std::string>& menu_commands,
                                                     const std::set<std::string>& modifier_files) {
    std::vector<std::string> problems;
    std::map<std::string, CommandRow> first;
    for (const CommandRow& row : rows) {
        const auto [it, fresh] = first.emplace(row.name, row);
        if (!fresh && !(it->second == row)) problems.push_back(row.name + " stands again with other flags");
    }
    std::map<std::string, int> items;
    for (const std::string& c : menu_commands) {
        if (++items[c] == 2) problems.push_back(c + " is named by more than one menu item");
        if (!first.count(c)) problems.push_back("the menu item of " + c + " names no row");
    }
    for (const auto& [name, row] : first) {
        if (!items.count(name)) problems.push_back("no menu item names " + name);
        const bool file = modifier_files.count(name) != 0;
        if (row.modifiers && !file) problems.push_back(name + " has no modifier file (nomodifiers when it takes none)");
        if (!row.modifiers && file) problems.push_back(name + " says nomodifiers but has a modifier file");
    }
    for (const std::string& f : modifier_files)
        if (!first.count(f)) problems.push_back("the modifier file " + f + " belongs to no row");
    return problems;
}
