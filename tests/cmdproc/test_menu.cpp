// The menu file, the command table and the binding of items to rows.
#include "spine_fixture.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "tools/command_rows.h"

using namespace spine;

namespace {

// One recorded pulldown. The three vectors run in parallel: index i in each describes the same
// menu entry, so they must grow together.
struct Pulldown {
    std::string name;
    std::vector<std::string> texts;  // "-" for a separator
    std::vector<std::string> commands;
    std::vector<bool> bold;
};
// Shared between the hook and the test bodies, because the hook is a plain function with no object
// to write to. SetUp empties it so that one test doesn't see another's pulldowns.
std::vector<Pulldown> g_pulldowns;

// Takes the place of the real pulldown builder and copies each entry into std::string, so the
// record doesn't depend on the caller's array afterwards. A null text is stored as "-" and a null
// command as "", since building a std::string from a null pointer is undefined.
int record_pulldown(GfxWidget, const char* name, const MenuEntrySpec* e, int n) {
    Pulldown p{name, {}, {}, {}};
    for (int i = 0; i < n; ++i) {
        p.texts.push_back(e[i].text ? e[i].text : "-");
        p.commands.push_back(e[i].command_text ? e[i].command_text : "");
        p.bold.push_back(e[i].bold);
    }
    g_pulldowns.push_back(p);
    return 1;
}

// Does nothing when run; the tests only compare its address, to tell a bound item from one whose
// handler is still null.
void handler_a(ValueNode*, char) {}

class MenuTest : public SpineTest {
protected:
    void SetUp() override {
        SpineTest::SetUp();
        g_pulldowns.clear();
        // Must be in place before a test loads a menu, as g_pulldowns is filled only through this
        // hook.
        cmd_hooks().create_pulldown = record_pulldown;
    }
};

// The cases fix these rules: an underscore vanishes and the letter after it becomes a capital,
// other letters go to lower case, and a leading "&" is kept without using up the capital. So
// "draw_line" gives "DrawLine" and "&file" gives "&File".
TEST_F(MenuTest, NormalisesWords) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"draw_line", "DrawLine"},
        {"&file", "&File"},
        {"LINE", "Line"},
        {"a_b_c", "ABC"},
        {"x", "X"},
        {"&", "&"},
        {"Save_as", "SaveAs"},
        {"trailing_", "Trailing"},
    };
    for (const Case& c : cases) {
        std::string s = c.in;
        // The word is rewritten in place and may get shorter, while s.size() stays as it was. The
        // result is therefore read as a C string: "trailing_" holds 9 characters, "Trailing" only
        // 8.
        normalise_word(s.data());
        EXPECT_STREQ(s.c_str(), c.out) << c.in;
    }
}

TEST_F(MenuTest, BuildsGroupsAndPulldowns) {
    // Registered before the load, while drawarc gets its handler after it, so both orders of
    // binding are tried.
    register_command_handler("drawline", handler_a);
    ASSERT_EQ(load_menu("menu name=&Draw\n"
                        "item name=draw,line command=drawline\n"
                        "separator\n"
                        "item name=&Draw,Arc command=drawarc label=\"&Arc...\" bold arg=7\n"
                        "menu name=HIDDEN\n"
                        "item name=exit,quarn command=exitkelda\n"
                        "menu name=More\n"
                        "item name=draw,box command=nosuchrow\n"),
              1);
    // Groups follow the verb, not the menu: three menus give two groups, Draw from the first and
    // third and Exit from the hidden one.
    ASSERT_EQ(menu_group_count, 2);
    EXPECT_STREQ(menu_groups[0].verb, "Draw");
    ASSERT_EQ(menu_groups[0].count, 3);  // both menus' Draw items join one group, in file order
    EXPECT_STREQ(menu_groups[0].items[1].object, "Arc");
    EXPECT_STREQ(menu_groups[0].items[1].label, "&Arc...");
    EXPECT_EQ(menu_groups[0].items[1].argument, 7);
    EXPECT_EQ(menu_groups[0].items[0].handler, handler_a);
    // No handler is registered for drawarc yet, so the item exists but is unbound.
    EXPECT_EQ(menu_groups[0].items[1].handler, nullptr);
    EXPECT_EQ(menu_groups[0].items[1].flag, 0u);
    EXPECT_STREQ(menu_groups[0].items[2].command_name, "nosuchrow");
    EXPECT_STREQ(menu_groups[0].items[2].group_word, "Draw");
    EXPECT_STREQ(menu_groups[1].verb, "Exit");
    EXPECT_EQ(menu_groups[1].items[0].flag, CMD_NO_REDRAW);

    ASSERT_EQ(g_pulldowns.size(), 3u);  // &Draw, More, &Help; the hidden menu is not shown
    EXPECT_EQ(g_pulldowns[0].name, "&Draw");
    // Without a label the text is built from the normalised words, "draw,line" giving "Draw Line";
    // a label replaces it as written, mark included.
    EXPECT_EQ(g_pulldowns[0].texts, (std::vector<std::string>{"Draw Line", "-", "&Arc..."}));
    EXPECT_EQ(g_pulldowns[0].commands, (std::vector<std::string>{"Draw Line @", "", "Draw Arc @"}));
    // The typed words carry no accelerator marks, so the item's line can be read.
    EXPECT_EQ(g_pulldowns[0].bold, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(g_pulldowns[1].name, "More");
    EXPECT_EQ(g_pulldowns[2].name, "&Help");
    // The loaded text has no such menu; the loader adds it after the file's own.
    EXPECT_EQ(g_pulldowns[2].texts, (std::vector<std::string>{"About"}));

    // A handler registered after loading binds the items too.
    register_command_handler("drawarc", handler_a);
    EXPECT_EQ(menu_groups[0].items[1].handler, handler_a);
}

TEST_F(MenuTest, ItemSelectionAbortsAndTypesTheCommand) {
    menu_item_select("Draw Line @");
    InputRecord r;
    // The abort key comes first and is taken off separately, so that the loop below collects only
    // the characters of the command.
    read_input(&r, false);
    EXPECT_EQ(r.key_code, KEY_ABORT);
    std::string got;
    while (read_input(&r, false)) got += r.character;
    EXPECT_EQ(got, "Draw Line @");
}

TEST_F(MenuTest, ErrorsCarryTheirCheckNumber) {
    // Each failed check is said with the number of the line in the file
    // (comment and empty lines counted) and the number of the check.
    struct Case {
        const char* file;
        int line_number;
        int number;
        // The offending line without its line ending, whether that was "\n" or "\r\n".
        const char* line;
    } cases[] = {
        {"menu name=\"x\n", 1, 99, "menu name=\"x"},
        {"# comment only\n\n", 2, 99, ""},
        {"# menus\n\nmenu name=\"x\r\n", 3, 99, "menu name=\"x"},
        {"item name=a,b command=c\n", 1, 109, "item name=a,b command=c"},
        {"menu name=a,b\n", 1, 118, "menu name=a,b"},
        {"menu label=x\n", 1, 126, "menu label=x"},
        {"menu name=m\nitem name=\"a\n", 2, 139, "item name=\"a"},
        {"menu name=m\nmodifier name=a\n", 2, 159, "modifier name=a"},
        {"menu name=m\r\n# c\r\n\r\nitem name=a,b command=c\r\nmodifier name=a", 5, 159, "modifier name=a"},
        {"menu name=m\nitem name=a command=c\n", 2, 175, "item name=a command=c"},
        {"menu name=m\nitem name=a,b command=c,d\n", 2, 188, "item name=a,b command=c,d"},
        {"menu name=m\nitem name=a,b command=c arg=1,2\n", 2, 200, "item name=a,b command=c arg=1,2"},
        {"menu name=m\nitem name=a,b command=c arg=x\n", 2, 202, "item name=a,b command=c arg=x"},
        {"menu name=m\nitem name=a,b command=c label=x,y\n", 2, 208, "item name=a,b command=c label=x,y"},
        {"menu name=m\nitem name=a,b\n", 2, 215, "item name=a,b"},
        {"menu name=m\nitem command=c\n", 2, 215, "item command=c"},
        {"menu name=m\nmenu name=n\nitem name=a,b command=c\n", 1, 292, "menu name=m"},
        {"menu name=m\nitem name=a,b command=c\n\nmenu name=n\nmenu name=o\n", 4, 292, "menu name=n"},
    };
    // Said once, on the console, in the form of every file that cannot be read.
    for (const Case& c : cases) {
        // Cleared for each case, or the check for a single message would also count those of
        // earlier cases.
        console_text().clear();
        EXPECT_EQ(load_menu(c.file), 0) << c.file;
        const std::string& out = console_text();
        EXPECT_NE(out.find(" cannot be read: command file error at line " + std::to_string(c.line_number) + " (check " +
                           std::to_string(c.number) + "): >>" + c.line + "<<."),
                  std::string::npos)
            << out;
        // The first and last match coincide only if the phrase occurs once; the check above has
        // already shown that it occurs.
        EXPECT_EQ(out.find("cannot be read"), out.rfind("cannot be read")) << out;
        // A failed load leaves no groups behind, not even those of menus read before the error.
        EXPECT_EQ(menu_groups, nullptr);
        EXPECT_EQ(menu_group_count, 0);
    }
    // A file without a line is empty, as any other data file.
    console_text().clear();
    // Differs from the file holding just a comment and an empty line above, which has lines and so
    // fails check 99 instead.
    EXPECT_EQ(load_menu(""), 0);
    EXPECT_NE(console_text().find(" cannot be read: it is empty."), std::string::npos) << console_text();
    EXPECT_EQ(console_text().find("command file error"), std::string::npos) << console_text();
    EXPECT_EQ(menu_groups, nullptr);
    console_text().clear();
    EXPECT_EQ(menubar_load_file(nullptr, (dir / "none").c_str()), 0);
    EXPECT_NE(console_text().find((dir / "none").string() + " cannot be read: it does not exist."), std::string::npos)
        << console_text();
    // A hidden menu needs no items.
    EXPECT_EQ(load_menu("menu name=Hidden\nmenu name=m\nitem name=a,b command=c\n"), 1);
}

// The rows of data/commands, the file the command table is generated from,
// and the distinct names among them.
struct DataRows {
    // Kept in file order with repeated names, so its size can exceed that of names.
    std::vector<CommandRow> rows;
    std::set<std::string> names;
};
DataRows data_rows() {
    DataRows d;
    std::string error;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. After a failed read the caller still gets whatever rows there
    // are.
    EXPECT_TRUE(read_command_rows(QUARN_SOURCE_ROOT "/data/commands", d.rows, error)) << error;
    for (const CommandRow& r : d.rows) d.names.insert(r.name);
    return d;
}

TEST_F(MenuTest, CommandTableRowsAndFlags) {
    const DataRows data = data_rows();
    // Stops here on an empty list, since front() and back() below need at least one row.
    ASSERT_FALSE(data.rows.empty());
    std::set<std::string> names;
    int flagged = 0;
    int rows = 0;
    // A null name ends the table, so rows is left holding the number of entries.
    for (; command_table[rows].name; ++rows) {
        names.insert(command_table[rows].name);
        if (command_table[rows].flag & CMD_NO_REDRAW) ++flagged;
        EXPECT_EQ(command_table[rows].flag & ~CMD_NO_REDRAW, 0u);
    }
    // The row count catches a lost duplicate, which the comparison of name sets can't see.
    EXPECT_EQ(rows, static_cast<int>(data.rows.size()));
    EXPECT_EQ(names, data.names);
    EXPECT_EQ(flagged,
              std::count_if(data.rows.begin(), data.rows.end(), [](const CommandRow& r) { return r.no_redraw; }));
    EXPECT_EQ(command_table[0].name, data.rows.front().name);
    EXPECT_EQ(command_table[rows - 1].name, data.rows.back().name);
    // echdep, listdep and seldep have their second row right after deflay.
    int deflay = 0;
    while (std::string(command_table[deflay].name) != "deflay") ++deflay;
    EXPECT_STREQ(command_table[deflay + 1].name, "echdep");
    EXPECT_STREQ(command_table[deflay + 2].name, "listdep");
    EXPECT_STREQ(command_table[deflay + 3].name, "seldep");
    // The result is the number of rows bound: seldep has two rows, an unknown name none.
    EXPECT_EQ(register_command_handler("seldep", handler_a), 2);
    EXPECT_EQ(register_command_handler("nosuch", handler_a), 0);
    EXPECT_EQ(register_command_handler("Drawline", handler_a), 0);  // case counts
}

TEST_F(MenuTest, TheShippedMenuFileCoversEveryCommand) {
    ASSERT_EQ(menubar_load_file(nullptr, QUARN_SOURCE_ROOT "/data/vn"), 1);
    std::map<std::string, int> items_of;
    std::map<std::string, std::string> words;
    for (int g = 0; g < menu_group_count; ++g)
        for (int i = 0; i < menu_groups[g].count; ++i) {
            const MenuItem& it = menu_groups[g].items[i];
            ++items_of[it.command_name];
            words[it.command_name] = std::string(it.group_word) + " " + it.object;
            EXPECT_EQ(std::string(it.group_word).find('&'), std::string::npos);
            EXPECT_EQ(std::string(it.object).find('&'), std::string::npos);
        }
    // A command with two rows is looked up twice but must still have one item. Looking up a
    // missing name adds it with count 0, which fails here.
    for (int r = 0; command_table[r].name; ++r) EXPECT_EQ(items_of[command_table[r].name], 1) << command_table[r].name;
    const DataRows data = data_rows();
    // With every table name present after the loop, equal sizes mean that the menu file names no
    // command beyond the table.
    EXPECT_EQ(items_of.size(), data.names.size());
    EXPECT_EQ(words["drawline"], "Draw Line");
    EXPECT_EQ(words["opendraw"], "Open Graphic");
    EXPECT_EQ(words["kminput"], "Input Kmac");
    // Every verb and object pair is distinct, so every command can be typed.
    std::set<std::string> distinct;
    // Equal pairs collapse in the set, so two commands sharing the same words would make it
    // smaller than the number of names.
    for (auto& [name, w] : words) distinct.insert(w);
    EXPECT_EQ(distinct.size(), data.names.size());
}

TEST_F(MenuTest, ReadingTheMenusAgainForgetsTheCommandBeingRead) {
    ASSERT_EQ(menubar_load_file(nullptr, QUARN_SOURCE_ROOT "/data/vn"), 1);
    // Puts the reader in the middle of a command by pointing both globals into the loaded menus,
    // the state that a reload has to clear.
    current_group = &menu_groups[0];
    current_command = &menu_groups[0].items[0];
    // Checked to be non-null first, so that the null after the reload shows a real change.
    ASSERT_NE(current_modifier_file(), nullptr);
    // The old items are freed: nothing may still name one of them.
    ASSERT_EQ(menubar_load_file(nullptr, QUARN_SOURCE_ROOT "/data/vn"), 1);
    EXPECT_EQ(current_command, nullptr);
    EXPECT_EQ(current_group, nullptr);
    EXPECT_EQ(current_modifier_file(), nullptr);
}

}  // namespace
