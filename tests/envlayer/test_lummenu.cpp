// The graphic-menu file format.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/lummenu/lummenu.h"

// Feeds menu text to gmenu_parse and checks the title, the entries and the number of the line a
// bad text is refused at. It then builds a menu from a temporary file and calls its activate and
// hover entry points directly. The parser returns 0 on success, so a nonzero result is the line to
// blame.
TEST(GraphicMenu, ParsesTitleButtonsAndRows) {
    GmenuDefinition d;
    ASSERT_EQ(gmenu_parse("* comment\n# comment\n\ntitle \"Piping symbols\"\r\n"
                          "button Pump \"place pump :\" \"Places a pump\" pump.png\n"
                          "newline\nnewline\n"
                          "BUTTON Valve v\n",
                          &d),
              0);
    EXPECT_EQ(d.title, "Piping symbols");
    ASSERT_EQ(d.entries.size(), 2u);
    EXPECT_EQ(d.entries[0].command, "place pump :");
    EXPECT_EQ(d.entries[0].help, "Places a pump");
    EXPECT_EQ(d.entries[0].icon, "pump.png");
    EXPECT_EQ(d.entries[0].row, 0);
    EXPECT_EQ(d.entries[1].label, "Valve");
    EXPECT_EQ(d.entries[1].help, "");
    EXPECT_EQ(d.entries[1].row, 1);  // two newlines make one new row
}

TEST(GraphicMenu, RefusesBadLinesByNumber) {
    struct Case {
        const char* text;
        // An error seen only at the end counts one line past the last newline: two lines without a
        // button give 3, and an empty text gives 1.
        int line;
    } cases[] = {
        {"button a b\nbutton onlylabel\n", 2},
        {"title\nbutton a b\n", 1},
        {"button a b c d e\n", 1},
        {"button a b\nwhatever x\n", 2},
        {"button a b\nnewline extra\n", 2},
        {"title t\n* no buttons\n", 3},
        {"", 1},
    };
    for (const Case& c : cases) {
        GmenuDefinition d;
        EXPECT_EQ(gmenu_parse(c.text, &d), c.line) << c.text;
    }
}

TEST(GraphicMenu, CallbacksWithoutAWindow) {
    // No widget application here: the menu is read, and its entries still
    // answer for a click and the pointer.
    char path[] = "/tmp/quarn_gmenu_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const char text[] = "button A \"cmd a\" \"help a\"\nbutton B \"cmd b\"\n";
    ASSERT_EQ(write(fd, text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
    close(fd);
    // Static, because lambdas passed as plain function pointers cannot capture a local.
    static std::string got;
    got.clear();
    GfxGmenuSystem m = gfxCreateGmenuSystem(
        path, [](const char* c, void*) { got += std::string("cmd:") + c + ";"; },
        [](const char* h, void*) { got += std::string("help:") + (h ? h : "-") + ";"; }, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(gfxGmenuWindow(m), nullptr);
    gfxGmenuActivate(m, 1);
    // The last argument is 1 on entering and 0 on leaving. Leaving passes a null help text, and so
    // does entry 1, which has no help.
    gfxGmenuHover(m, 0, 1);
    gfxGmenuHover(m, 0, 0);
    gfxGmenuHover(m, 1, 1);
    // There are only two entries, so index 7 must add nothing to got.
    gfxGmenuActivate(m, 7);
    EXPECT_EQ(got, "cmd:cmd b;help:help a;help:-;help:-;");
    gfxFreeGmenuSystem(m);
    unlink(path);
    EXPECT_EQ(gfxCreateGmenuSystem(path, nullptr, nullptr, nullptr), nullptr);
}
