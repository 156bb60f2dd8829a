// The find panels and the graphic menu of the main window.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QDir>
#include <QTemporaryDir>
#include <QToolButton>

#include <fstream>

#include "fixture.h"
#include "platform/lummenu/lummenu.h"
#include "ui/findpanels.h"
#include "ui/softfont_cmds.h"

using namespace envlayer;

namespace {

class FindPanels : public WindowTest {
protected:
    // The main window lives on through all tests, so a panel left open here would be found by the
    // next test. The panels are closed and the events handled before the base class clears the
    // rest.
    void TearDown() override {
        for (const char* name : {"rv_find_panel", "rv_wcfind_panel"})
            if (QWidget* w = top(name)) w->close();
        gfxFlushInput();
        WindowTest::TearDown();
    }
    // Only visible windows count, so a panel that was closed but still exists is reported as null.
    static QWidget* top(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) return w;
        return nullptr;
    }
};

int add_symbol(const char* name, double x, double y, int viewport = 0) {
    int e = dbNewEntity(drawing_context);
    dbSetType(drawing_context, e, EntityType::SYMBOL);
    dbSetViewport(drawing_context, e, viewport);
    Point2 p{x, y};
    dbAddSrec(drawing_context, e, RecordType::COORDINATE_LIST, 0, sizeof p, &p);
    // The length includes the closing zero byte, so the stored name can be read back as a C
    // string.
    dbAddSrec(drawing_context, e, RecordType::TEXT_STRING, 0, static_cast<int>(std::strlen(name) + 1), name);
    return e;
}

bool pending(int e) {
    // Only the first pending_highlight_count entries of the array are in use.
    for (int i = 0; i < pending_highlight_count; ++i)
        if (pending_highlights[i] == e) return true;
    return false;
}

}  // namespace

TEST_F(FindPanels, FindsTheFirstSymbolOfTheNameAndZoomsToIt) {
    add_symbol("valve", 10, 10);
    // Both pumps match "PUMP" without regard to case; the one added first must win.
    int pump = add_symbol("Pump", 400, 300);
    add_symbol("pump", 100, 100);
    EXPECT_EQ(find_symbol_instance("PUMP"), pump);
    EXPECT_TRUE(pending(pump));
    double x0, y0, x1, y1;
    ASSERT_TRUE(gfxCurrentWindow(display(), 0, &x0, &y0, &x1, &y1));
    // A square of half-side 0.075 x 841 / 2 about the symbol, fitted to the
    // window: its centre is the symbol's point.
    EXPECT_NEAR((x0 + x1) / 2, 400, 1.0);
    EXPECT_NEAR((y0 + y1) / 2, 300, 1.0);
    // The window is not square, so only its shorter side fits the square exactly: 0.075 x 841
    // gives about 63.1 units.
    EXPECT_NEAR(std::min(x1 - x0, y1 - y0), 2 * 0.075 * 841 / 2, 1.0);
    EXPECT_EQ(find_symbol_instance("nosuch"), 0);
}

TEST_F(FindPanels, PanelFindsTypedNamesAndListsPatterns) {
    // Added in the reverse of the order expected in the list, which shows that the list is sorted
    // by name.
    add_symbol("pump2", 1, 1);
    add_symbol("pump1", 2, 2);
    add_symbol("valve", 3, 3);
    int tank = add_symbol("tank", 4, 4);
    open_find_panel();
    QWidget* panel = top("rv_find_panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Find");
    auto* field = panel->findChild<QLineEdit*>("bfield");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "*");
    // The question mark stands for one character, so pump1 and pump2 match while valve and tank do
    // not.
    field->setText("pump?");
    panel->findChild<QPushButton*>("find")->click();
    QWidget* list_panel = top("rv_wcfind_panel");
    ASSERT_NE(list_panel, nullptr);
    auto* list = list_panel->findChild<QListWidget*>("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "pump1");
    EXPECT_EQ(list->item(1)->text(), "pump2");
    // The marks only gathered the matches.
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
        EXPECT_FALSE(dbMarked(drawing_context, e)) << e;
    // Choosing a row finds that symbol.
    list->setCurrentRow(1);
    // Setting the current row does not send itemClicked, which Qt sends for a mouse click, so the
    // signal is sent by hand.
    emit list->itemClicked(list->item(1));
    EXPECT_EQ(field->text(), "pump2");
    // Just one highlight is pending after both the pattern search and the choice of a row.
    EXPECT_EQ(pending_highlight_count, 1);
    // Closing the find panel takes the list panel with it.
    panel->close();
    gfxFlushInput();
    EXPECT_EQ(top("rv_find_panel"), nullptr);
    EXPECT_EQ(top("rv_wcfind_panel"), nullptr);
    // Opened again, it is a fresh panel; a pattern without a match opens no list.
    open_find_panel();
    panel = top("rv_find_panel");
    ASSERT_NE(panel, nullptr);
    panel->findChild<QLineEdit*>("bfield")->setText("x*");
    panel->findChild<QPushButton*>("find")->click();
    EXPECT_EQ(top("rv_wcfind_panel"), nullptr);
    // A plain name goes straight to the symbol without the list, again whatever its case.
    panel->findChild<QLineEdit*>("bfield")->setText("TANK");
    panel->findChild<QPushButton*>("find")->click();
    EXPECT_TRUE(pending(tank));
}

TEST_F(FindPanels, SideMenuOpensTheFindPanel) {
    // The hook has to hold this very function; the next line then opens the panel through the
    // hook, as the menu would.
    ASSERT_EQ(ui_hooks().open_find_panel, &open_find_panel);
    ui_hooks().open_find_panel();
    EXPECT_NE(top("rv_find_panel"), nullptr);
}

TEST_F(FindPanels, GraphicMenuQueuesCommandsAndShowsHelp) {
    QTemporaryDir dir;
    std::string path = (dir.path() + "/sub/piping.gm").toStdString();
    // The folder must exist first, since an ofstream creates the file but not its directories.
    QDir().mkpath(dir.path() + "/sub");
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete before it is loaded. The help text of a button may be left out, as for Valve.
    std::ofstream(path)
        << "title Piping\nbutton Pump \"place pump :\" \"Places a pump\"\nbutton Valve \"place valve :\"\n";
    ASSERT_EQ(load_gmenu(path.c_str()), 1);
    // Loading a menu also sets KD_MENU to the folder of its file.
    EXPECT_EQ(std::string(getenv("KD_MENU")), (dir.path() + "/sub").toStdString());
    QWidget* win = top("gmenu");
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->windowTitle(), "Piping");
    auto* pump = win->findChild<QToolButton*>("gmenu_0");
    ASSERT_NE(pump, nullptr);
    pump->click();
    // The click queues the command one character to a record, so the text is put together again
    // here. The count is checked before each read, and the loop ends with the queue.
    InputRecord r;
    std::string queued;
    while (queued_event_count() > 0 && read_input(&r, false)) queued += r.character;
    EXPECT_EQ(queued, "place pump :");
    // The pointer events are made by hand and delivered at once by sendEvent, so the help text can
    // be checked on the following line.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(pump, &enter);
    EXPECT_STREQ(gfxGetStatusHelp(status_bar), "Places a pump");
    QApplication::sendEvent(pump, &leave);
    EXPECT_STREQ(gfxGetStatusHelp(status_bar), "");
    // A second menu replaces the first; a file that is no menu loads nothing.
    std::string bad = (dir.path() + "/bad.gm").toStdString();
    // A button line with a label but no command does not make a menu.
    std::ofstream(bad) << "button OnlyLabel\n";
    EXPECT_EQ(load_gmenu(bad.c_str()), 0);
    EXPECT_EQ(top("gmenu"), nullptr);
    // The variable follows the path even though the load failed. A path without a folder, as
    // below, puts the name itself into it.
    EXPECT_EQ(std::string(getenv("KD_MENU")), dir.path().toStdString());
    EXPECT_EQ(load_gmenu("plainname"), 0);
    EXPECT_STREQ(getenv("KD_MENU"), "plainname");
}
