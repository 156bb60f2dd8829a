// The command table against its data: the rows the build generated are the
// rows of the data folder's file "commands", every row is named by one item
// of the menu file and has its modifier file (or says it has none), and the
// program binds a handler to every row and to no command the data lacks.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/modifiers.h"
#include "startup/register_all.h"
#include "tools/command_rows.h"

namespace {

// The macro has to expand to a string literal, since it is joined to "/data" by literal
// concatenation.
const std::string kData = QUARN_SOURCE_ROOT "/data";

std::vector<CommandRow> shipped_rows() {
    std::vector<CommandRow> rows;
    std::string error;
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed read is
    // reported here and the rows read so far still go back to the caller.
    EXPECT_TRUE(read_command_rows(kData + "/commands", rows, error)) << error;
    return rows;
}

// The command-table names of the shipped menu file's items, read with the
// program's menu reader.
std::vector<std::string> shipped_menu_commands() {
    std::vector<std::string> names;
    EXPECT_EQ(menubar_load_file(nullptr, (kData + "/vn").c_str()), 1);
    for (int g = 0; g < menu_group_count; ++g)
        for (int i = 0; i < menu_groups[g].count; ++i) names.push_back(menu_groups[g].items[i].command_name);
    // The names were copied into strings above, so they outlive the global menu groups released
    // here.
    menu_groups_free();
    return names;
}

TEST(CommandTable, TheTableIsTheRowsOfTheData) {
    const std::vector<CommandRow> rows = shipped_rows();
    // Declared outside the loop because the count is needed afterwards: the loop finds table rows
    // beyond the data, the final comparison finds data rows the table lacks.
    size_t r = 0;
    for (; command_table[r].name; ++r) {
        // Fatal, because rows[r] below would otherwise be read past its end.
        ASSERT_LT(r, rows.size()) << "the table holds a row the data does not: " << command_table[r].name;
        EXPECT_EQ(command_table[r].name, rows[r].name) << "row " << r;
        EXPECT_EQ(command_table[r].flag, rows[r].no_redraw ? CMD_NO_REDRAW : 0u) << command_table[r].name;
    }
    EXPECT_EQ(r, rows.size());
}

TEST(CommandTable, TheShippedDataAgrees) {
    // The modifier reader looks in the folder this variable names, so it must be set before the
    // first modifier_get below.
    setenv("QUARN_DATA", kData.c_str(), 1);
    const std::vector<CommandRow> rows = shipped_rows();
    EXPECT_EQ(command_row_problems(rows, shipped_menu_commands(), modifier_file_names(kData)),
              std::vector<std::string>{});
    // The modifier files the rows have read with the program's reader.
    modcache_reset(static_cast<int>(rows.size()) + 64);
    // Checked in both directions: a row with modifiers must give a tree, and a nomodifiers row
    // must give null.
    for (const CommandRow& row : rows)
        EXPECT_EQ(modifier_get(row.name.c_str(), nullptr) != nullptr, row.modifiers) << row.name;
    modcache_reset(0);
}

TEST(CommandTable, EachDisagreementIsFound) {
    // The fields are name, no_redraw and modifiers; {"drawline"} alone means redrawn and with a
    // modifier file. The repeated listdep is deliberate: a second row with equal flags is no
    // problem.
    const std::vector<CommandRow> rows = {{"drawline"}, {"regen", true, false}, {"listdep", true}, {"listdep", true}};
    const std::vector<std::string> menu = {"drawline", "regen", "listdep"};
    const std::set<std::string> mods = {"drawline", "listdep"};
    // The unchanged data must give no problem, or the cases below could not put theirs down to
    // their one change.
    ASSERT_EQ(command_row_problems(rows, menu, mods), std::vector<std::string>{});
    struct Case {
        const char* what;
        std::vector<CommandRow> rows;
        std::vector<std::string> menu;
        std::set<std::string> mods;
        std::string problem;
    };
    // Each case starts from a fresh copy of the agreeing data, so no change carries over into the
    // next case.
    auto with = [&](auto change) {
        Case c{"", rows, menu, mods, ""};
        change(c);
        return c;
    };
    const Case cases[] = {
        with([](Case& c) {
            c.what = "a second row with other flags";
            // Row 3 is the second listdep; the first keeps no_redraw true, so the two now differ.
            c.rows[3].no_redraw = false;
            c.problem = "listdep stands again with other flags";
        }),
        with([](Case& c) {
            c.what = "a menu item of a command the table lacks";
            c.menu.push_back("drawarc");
            c.problem = "the menu item of drawarc names no row";
        }),
        with([](Case& c) {
            c.what = "a row no menu item names";
            c.menu.erase(c.menu.begin());
            c.problem = "no menu item names drawline";
        }),
        with([](Case& c) {
            c.what = "two items of one row";
            c.menu.push_back("regen");
            c.problem = "regen is named by more than one menu item";
        }),
        with([](Case& c) {
            c.what = "a row without its modifier file";
            c.mods.erase("drawline");
            c.problem = "drawline has no modifier file (nomodifiers when it takes none)";
        }),
        with([](Case& c) {
            c.what = "a modifier file of a row that takes none";
            // regen is the one row whose modifiers field is false.
            c.mods.insert("regen");
            c.problem = "regen says nomodifiers but has a modifier file";
        }),
        with([](Case& c) {
            c.what = "a modifier file of no row";
            c.mods.insert("drawarc");
            c.problem = "the modifier file drawarc belongs to no row";
        }),
    };
    // Comparing with a one-element list also fails when a change brings up a second problem.
    for (const Case& c : cases)
        EXPECT_EQ(command_row_problems(c.rows, c.menu, c.mods), std::vector<std::string>{c.problem}) << c.what;
}

TEST(CommandTable, ABadLineOfTheDataIsRefused) {
    // An empty error means the text is accepted.
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"# rows\n\ndrawline\nregen noredraw nomodifiers\n", ""},
        {"drawline\nregen redraw\n", "line 2: unknown flag \"redraw\""},
        {"draw\"line\n", "line 1: \"draw\"line\" is not a command-table name"},
        {"DrawLine\n", "line 1: \"DrawLine\" is not a command-table name"},
        {"# nothing\n", "no rows"},
    };
    for (const Case& c : cases) {
        std::vector<CommandRow> rows;
        std::string error;
        // !*c.error is true just for the empty message, so the result and the error text are
        // checked against the same field.
        EXPECT_EQ(parse_command_rows(c.text, rows, error), !*c.error) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    std::vector<CommandRow> rows;
    std::string error;
    ASSERT_TRUE(parse_command_rows("regen noredraw nomodifiers\n", rows, error));
    // Both flags depart from the defaults: noredraw sets no_redraw, nomodifiers clears modifiers.
    EXPECT_EQ(rows, (std::vector<CommandRow>{{"regen", true, false}}));
}

// It binds the program's handlers; ctest runs each case in a process of its own.
TEST(CommandTable, EveryRowHasAHandlerAndEveryHandlerARow) {
    // Names already listed before the program registers its own are left out of the comparison
    // below.
    const size_t before = registered_names_without_row().size();
    register_all_commands();
    for (int r = 0; command_table[r].name; ++r) EXPECT_NE(command_table[r].handler, nullptr) << command_table[r].name;
    const std::vector<std::string>& unbound = registered_names_without_row();
    // Only the names added since the count was taken are compared, as a list rather than a number,
    // so a failure prints the commands that have no row.
    EXPECT_EQ(std::vector<std::string>(unbound.begin() + static_cast<long>(before), unbound.end()),
              std::vector<std::string>{});
}

}  // namespace
