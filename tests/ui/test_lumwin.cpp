// The widget layer: scripted answers in test mode, the settings store, the
// status bar and console widgets, key codes and the plot tool's PDF output.
#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QFontDatabase>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"

// The system font library keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

class LumwinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir home;
        // The tests run headless whatever the environment says.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", home.path().toUtf8().constData(), 1);
        setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
        ASSERT_EQ(gfxInitialize("QUARN", nullptr, 0, nullptr), 0);
        gfxSetTestMode(1);
    }
    void SetUp() override { gfxClearTestAnswers(); }
};

TEST_F(LumwinTest, NumbersUseTheDecimalPointAfterStart) {
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    char buf[16];
    std::snprintf(buf, sizeof buf, "%g", 2.5);
    EXPECT_STREQ(buf, "2.5");
}

TEST_F(LumwinTest, QuestionsTakeScriptedAnswersInOrderAndDefaultToYes) {
    gfxQueueTestAnswer("no");
    gfxQueueTestAnswer("yes");
    EXPECT_EQ(gfxPopupYesNoDialog("Save first?", "Yes", "No", 1, 0), 0);
    EXPECT_EQ(gfxPopupYesNoDialog("Really?", "Yes", "No", 1, 0), 1);
    // Nothing scripted: the question does not wait, it is answered yes.
    EXPECT_EQ(gfxMessageConfirm("app_msg", 40), 1);
    // A message box consumes its answer too, so the script stays in step.
    gfxQueueTestAnswer("ok");
    gfxQueueTestAnswer("n");
    gfxPopupMessageDialog("Note", 0);
    EXPECT_EQ(gfxPopupYesNoDialog("Again?", "Yes", "No", 1, 0), 0);
}

TEST_F(LumwinTest, TextAndFinderQuestionsCancelWithoutAnswer) {
    char buf[8];
    EXPECT_EQ(gfxPopupTextDialog("Name?", "", buf, sizeof buf), 0);
    gfxQueueTestAnswer("a long answer");
    ASSERT_EQ(gfxPopupTextDialog("Name?", "", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "a long ");  // cut to the buffer, always terminated

    std::string got = "unset";
    auto proc = [](const char* path, void* data) { *static_cast<std::string*>(data) = path ? path : "<null>"; };
    gfxPopupFinderTool(nullptr, 1, "Open", "", "*.vzd", proc, &got);
    EXPECT_EQ(got, "<null>");
    gfxQueueTestAnswer("/tmp/x.vzd");
    gfxPopupFinderTool(nullptr, 1, "Open", "", "*.vzd", proc, &got);
    EXPECT_EQ(got, "/tmp/x.vzd");
    // The placed finder answers the same way.
    gfxQueueTestAnswer("/tmp/y.sym");
    gfxPopupFinderToolAt(nullptr, 1, "Open", "", "*.sym", 300, 40, proc, &got);
    EXPECT_EQ(got, "/tmp/y.sym");
    gfxPopupFinderToolAt(nullptr, 3, "Folder", "", nullptr, GFX_CENTRED, GFX_CENTRED, proc, &got);
    EXPECT_EQ(got, "<null>");
}

TEST_F(LumwinTest, SettingsStoreKeepsIntegersAndTextsByKey) {
    int v = 0;
    EXPECT_EQ(gfxReadRegdbValue("geometry", "embedded_console", &v), 0);
    gfxWriteRegdbValue("geometry", "embedded_console", 200);
    ASSERT_EQ(gfxReadRegdbValue("geometry", "embedded_console", &v), 1);
    EXPECT_EQ(v, 200);
    gfxWriteRegdbStrValue("environment", "KD_SYMDIR", "$HOME/sym");
    gfxWriteRegdbStrValue("environment", "TDC_SYM_DIR", "/opt/tdc");
    char name[64], text[64];
    int type = 0, count = 0;
    for (int i = 0; gfxReadRegdbKey("environment", i, name, sizeof name, &type); ++i) {
        ++count;
        EXPECT_EQ(type, GFX_REG_STRING);
        ASSERT_EQ(gfxReadRegdbStrValue("environment", name, text, sizeof text), 1);
    }
    EXPECT_EQ(count, 2);
    // A text is not an integer.
    EXPECT_EQ(gfxReadRegdbValue("environment", "KD_SYMDIR", &v), 0);
    EXPECT_EQ(gfxDeleteRegdbValue("environment", "KD_SYMDIR"), 1);
    EXPECT_EQ(gfxReadRegdbStrValue("environment", "KD_SYMDIR", text, sizeof text), 0);
    gfxSyncRegdb();
    const char* cfg = std::getenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(QFile::exists(QString(cfg) + "/quarn/quarn.ini"));
}

TEST_F(LumwinTest, StatusBarFieldsPromptAndProgress) {
    GfxWidget sb = gfxCreateStatusBar(gfxToplevel(), "status_bar");
    const int widths[3] = {7, 8, 10};
    gfxInitStatusValues(sb, 3, widths);
    gfxSetStatusValue(sb, 2, "Grid 2 on");
    gfxSetStatusValue(sb, 3, "ignored");  // no such field
    EXPECT_STREQ(gfxGetStatusValue(sb, 2), "Grid 2 on");
    EXPECT_STREQ(gfxGetStatusValue(sb, 3), "");
    gfxSetStatusString(sb, "Command ?");
    EXPECT_STREQ(gfxGetStatusString(sb), "Command ?");
    gfxStatusProgress(sb, -1, "Loading drawing:");
    gfxStatusProgress(sb, 150, nullptr);
    gfxStatusProgress(sb, -2, nullptr);
    EXPECT_EQ(gfxFindWidget(nullptr, "status_bar"), sb);
}

TEST_F(LumwinTest, ConsoleAppendsText) {
    GfxWidget area = gfxCreateMainArea("main_area");
    GfxWidget c = gfxCreateREConsoleWidget(area, 4, 10);
    gfxREConsoleAppend(c, "\nCommand: ");
    gfxREConsoleAppend(c, "Dr");
    gfxREConsoleAppend(c, "aw Line");
    EXPECT_STREQ(gfxREConsoleText(c), "\nCommand: Draw Line");
}

// The console shows each character by the one rule of the stroke font: a
// UTF-8 sequence as one character, any other byte as its Latin-1 one, even
// when a sequence's bytes come apart around a wait; an erase takes back one
// character as it shows, wherever its bytes are.
TEST_F(LumwinTest, ConsoleShowsBytesByTheOneRuleAndErasesACharacterAsShown) {
    GfxWidget area = gfxCreateMainArea("main_area");
    GfxWidget c = gfxCreateREConsoleWidget(area, 4, 10);
    struct Step {
        const char* append;  // null: erase one character
        bool wait;           // shown whole after it (else, with an append, one character erased)
        const char* shown;   // the console's text then, in UTF-8
    };
    const Step steps[] = {
        {"q\xE9q", true, "q\xC3\xA9q"},  // Latin-1 of an older file
        {nullptr, true, "q\xC3\xA9"},
        {nullptr, false, "q"},
        {" \xC3\x96l \xB0"
         "C",
         true,
         "q \xC3\x96l \xC2\xB0"
         "C"},  // UTF-8 and Latin-1 mixed
        {" \xE2\x82", true,
         "q \xC3\x96l \xC2\xB0"
         "C \xC3\xA2\xC2\x82"},  // shown before its end came
        {"\xAC", true,
         "q \xC3\x96l \xC2\xB0"
         "C \xE2\x82\xAC"},  // then one character
        {nullptr, false,
         "q \xC3\x96l \xC2\xB0"
         "C "},
        {"\xC3", true,
         "q \xC3\x96l \xC2\xB0"
         "C \xC3\x83"},
        {"\xA9", true,
         "q \xC3\x96l \xC2\xB0"
         "C \xC3\xA9"},
        {nullptr, false,
         "q \xC3\x96l \xC2\xB0"
         "C "},
        {"\xE2\x82", true,
         "q \xC3\x96l \xC2\xB0"
         "C \xC3\xA2\xC2\x82"},
        {"\xAC", false,
         "q \xC3\x96l \xC2\xB0"
         "C "},  // erased whole: the part shown and the part waiting
        {"\n", true,
         "q \xC3\x96l \xC2\xB0"
         "C \n"},
        {nullptr, false,
         "q \xC3\x96l \xC2\xB0"
         "C \n"},  // never a line end
    };
    for (const Step& s : steps) {
        if (s.append) gfxREConsoleAppend(c, s.append);
        if (!s.append || !s.wait) gfxREConsoleEraseChar(c);
        else gfxREConsoleFlush();
        EXPECT_EQ(std::string(gfxREConsoleText(c)), s.shown) << (s.append ? s.append : "(erase)");
    }
    gfxREConsoleClear(c);
}

// The echo hands the console one byte at a time, line after line, as a
// replay with echo does; what shows is every line whole and in order, a
// character of two bytes as one, a byte taken back gone, the prompt last.
// The status prompt shows the newest of the texts given in between.
TEST_F(LumwinTest, EchoedLinesShowWholeAndInOrderWithTheNewestPrompt) {
    GfxWidget area = gfxCreateMainArea("main_area");
    GfxWidget c = gfxCreateREConsoleWidget(area, 4, 10);
    auto echo = [&](const std::string& text) {
        for (char ch : text) {
            const char one[2] = {ch, 0};
            gfxREConsoleAppend(c, one);
        }
    };
    std::string want;
    for (int i = 0; i < 300; ++i) {
        const std::string line = "\nCommand: DRaw LINE :Loc X " + std::to_string(i) + " Y 1 ";
        echo(line);
        want += line;
    }
    echo("\nCommand: * \xc3\xb6lk\xc3\xbchler x");
    gfxREConsoleEraseChar(c);
    echo("\nCommand: ");
    want += "\nCommand: * \xc3\xb6lk\xc3\xbchler \nCommand: ";
    EXPECT_EQ(std::string(gfxREConsoleText(c)), want);

    GfxWidget sb = gfxCreateStatusBar(gfxToplevel(), "status_bar");
    for (const char* text : {"Draw Line... ", "Pick the first point.", "Command ?"}) gfxSetStatusString(sb, text);
    EXPECT_STREQ(gfxGetStatusString(sb), "Command ?");
    auto* label = gfxQWidget(sb)->findChild<QLabel*>("status_prompt");
    ASSERT_TRUE(label);
    QElapsedTimer shown;
    shown.start();
    while (label->text() != "Command ?" && shown.elapsed() < 2000) QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), "Command ?");
}

TEST_F(LumwinTest, KeyCodesOfTheCanvas) {
    struct Case {
        int key;
        const char* text;
        int code;
    } cases[] = {
        {Qt::Key_Left, "", 256},
        {Qt::Key_Up, "", 257},
        {Qt::Key_Right, "", 258},
        {Qt::Key_Down, "", 259},
        {Qt::Key_Home, "", 260},
        {Qt::Key_PageUp, "", 262},
        {Qt::Key_PageDown, "", 263},
        {Qt::Key_Escape, "\x1b", 300},
        {Qt::Key_Backspace, "\b", 301},
        {Qt::Key_Return, "\r", 302},
        {Qt::Key_A, "a", 'a'},
        {Qt::Key_Colon, ":", ':'},
        {Qt::Key_Shift, "", -1},
        // Letters outside ASCII by their code point, beyond Latin-1 clear of the keys.
        {Qt::Key_Eacute, "\u00e9", 0xE9},
        {Qt::Key_unknown, "\u20ac", GFX_KEY_CHARACTER + 0x20AC},
        {Qt::Key_unknown, "\u0100", GFX_KEY_CHARACTER + 0x100},
        {Qt::Key_unknown, "\U0001F600", GFX_KEY_CHARACTER + 0x1F600},
    };
    for (const Case& c : cases) EXPECT_EQ(gfxTranslateKey(c.key, c.text), c.code) << c.key;
}

TEST_F(LumwinTest, MenuItemsCarryUserDataAndRunTheirProcedure) {
    GfxWidget bar = gfxCreateMenuBar(gfxToplevel(), "menu_bar");
    const char* entries[] = {"Open...", "-", "Exit"};
    static std::string chosen;
    GfxWidget m = gfxCreatePulldownMenuWidget(bar, "&File", entries, 3, -1,
                                              [](GfxWidget, void* data) { chosen = static_cast<const char*>(data); });
    ASSERT_EQ(gfxMenuItemCount(m), 2);  // the separator is no item
    static char exit_text[] = "Exit Kelda @";
    gfxSetUserData(gfxMenuItem(m, 1), exit_text);
    EXPECT_STREQ(gfxMenuItemText(gfxMenuItem(m, 1)), "Exit");
    gfxActivateMenuItem(gfxMenuItem(m, 1));
    EXPECT_EQ(chosen, "Exit Kelda @");
}

TEST_F(LumwinTest, PrintWithoutPrinterWritesThePdfFile) {
    QTemporaryDir dir;
    std::string path = (dir.path() + "/plan.pdf").toStdString();
    gfxQueueTestAnswer(path.c_str());
    static int calls;
    calls = 0;
    int r = gfxPopupPlotTool(
        GFX_PLOT_PRINT, "plan.vzd",
        [](QPainter* p, int w, int h, void*) {
            ++calls;
            p->drawLine(0, 0, w, h);
        },
        nullptr);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_STREQ(gfxPlotLastFile(), path.c_str());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    // Cancelled: nothing is written.
    gfxQueueTestAnswer("cancel");
    EXPECT_EQ(gfxPopupPlotTool(GFX_PLOT_PRINT, "plan.vzd", nullptr, nullptr), -1);
}

TEST_F(LumwinTest, DialogContentsReportUserChangesOnly) {
    GfxWidget form = gfxCreatePopup("dialog", "Dialog");
    static int changes;
    changes = 0;
    auto count = [](GfxWidget, void*) { ++changes; };
    GfxWidget field = gfxCreateTextField(form, "height", "2.5", 8, count, nullptr);
    GfxWidget toggle = gfxCreateToggle(form, "snap", "Snap", 1, count, nullptr);
    GfxWidget list = gfxCreateList(form, "fonts", 4, count, nullptr);
    GfxWidget slider = gfxCreateSlider(form, "weight", 1, 15, 3, count, nullptr);
    EXPECT_STREQ(gfxGetFieldText(field), "2.5");
    gfxSetFieldText(field, "3.5");
    EXPECT_STREQ(gfxGetFieldText(field), "3.5");
    EXPECT_EQ(gfxGetToggleState(toggle), 1);
    gfxSetToggleState(toggle, 0);
    EXPECT_EQ(gfxGetToggleState(toggle), 0);
    EXPECT_EQ(gfxAddListItem(list, "Arial", -1), 0);
    EXPECT_EQ(gfxAddListItem(list, "Kelda", -1), 1);
    EXPECT_EQ(gfxAddListItem(list, "Bold", 0), 0);  // inserted first
    EXPECT_EQ(gfxAddListItem(list, "Last", 99), 3);
    EXPECT_EQ(gfxListCount(list), 4);
    EXPECT_STREQ(gfxListItemText(list, 1), "Arial");
    EXPECT_EQ(gfxListSelected(list), -1);
    gfxSelectListItem(list, 2);
    EXPECT_EQ(gfxListSelected(list), 2);
    gfxSelectListItem(list, -1);
    EXPECT_EQ(gfxListSelected(list), -1);
    gfxSetSliderValue(slider, 20);  // held to the range
    EXPECT_EQ(gfxGetSliderValue(slider), 15);
    // Values the program sets are no user changes.
    EXPECT_EQ(changes, 0);
    gfxClearList(list);
    EXPECT_EQ(gfxListCount(list), 0);
    gfxDestroyWidget(form);
}

TEST_F(LumwinTest, TimeoutsFireOnceAndCanBeRemoved) {
    static int fired;
    fired = 0;
    gfxAddTimeout(
        1, [](void*) { ++fired; }, nullptr);
    int id = gfxAddTimeout(
        1, [](void*) { fired += 100; }, nullptr);
    gfxRemoveTimeout(id);
    for (int i = 0; i < 20 && fired == 0; ++i) {
        gfxAddTimeout(
            5, [](void*) {}, nullptr);
        gfx1Event();
    }
    gfxFlushInput();
    EXPECT_EQ(fired, 1);
}

// A popup with a content of a known size.
GfxWidget sized_popup(const char* name) {
    GfxWidget p = gfxCreatePopup(name, name);
    gfxCreateStub(p, 120, 60, 0);
    return p;
}

TEST_F(LumwinTest, PopupsLandWhereTheCallerPlacesThem) {
    GfxWidget top = gfxToplevel();
    gfxQWidget(top)->setGeometry(40, 30, 500, 400);
    gfxMapToplevel(0);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QCursor::setPos(300, 250);

    GfxWidget p = sized_popup("placed");
    int x = 0, y = 0, w = 0, h = 0;
    gfxPopupGeometry(p, nullptr, nullptr, &w, &h);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const QPoint main_centre = gfxQWidget(top)->frameGeometry().center();
    struct Case {
        int x, y;
        QPoint expected;
        const char* what;
    } cases[] = {
        {100, 120, QPoint(100, 120), "screen position"},
        {GFX_AT_POINTER, GFX_AT_POINTER, QPoint(300 - w / 2, 250 - 20), "at the pointer"},
        {GFX_CENTRED, GFX_CENTRED, main_centre - QPoint(w / 2, h / 2), "centred on the main window"},
        {-1, -1, main_centre - QPoint(w / 2, h / 2), "other codes centre"},
        {100000, 100000, QPoint(screen.right() + 1 - w, screen.bottom() + 1 - h), "kept inside the screen"},
    };
    for (const Case& c : cases) {
        gfxMapPopup(p, c.x, c.y);
        EXPECT_EQ(gfxQWidget(p)->pos(), c.expected) << c.what;
        EXPECT_TRUE(gfxIsMapped(p)) << c.what;
        gfxUnmapWidget(p);
    }
    // Near the screen's edge the pointer placement stays inside too.
    QCursor::setPos(screen.left(), screen.top());
    gfxMapPopup(p, GFX_AT_POINTER, GFX_AT_POINTER);
    EXPECT_EQ(gfxQWidget(p)->pos(), screen.topLeft());

    // Beside a widget: under it, to its right, over it, plus an offset.
    GfxWidget anchor = gfxCreatePopup("anchor", "anchor");
    GfxWidget icon = gfxCreateStub(anchor, 30, 20, 0);
    gfxMapPopup(anchor, 200, 100);
    gfxFlushInput();
    int ax = 0, ay = 0;
    gfxWidgetToScreen(icon, 0, 0, &ax, &ay);
    gfxPositionBeside(icon, GFX_BELOW, 0, 0, &x, &y);
    EXPECT_EQ(QPoint(x, y), QPoint(ax, ay + 20));
    gfxPositionBeside(icon, GFX_RIGHT, 0, 0, &x, &y);
    EXPECT_EQ(QPoint(x, y), QPoint(ax + 30, ay));
    gfxPositionBeside(icon, GFX_OVER, -20, -5, &x, &y);
    EXPECT_EQ(QPoint(x, y), QPoint(ax - 20, ay - 5));
    gfxMapPopupBeside(p, icon, GFX_BELOW, 0, 0);
    EXPECT_EQ(gfxQWidget(p)->pos(), QPoint(ax, ay + 20));
    gfxDestroyWidget(anchor);
    gfxDestroyWidget(p);
    gfxFlushInput();
}

TEST_F(LumwinTest, PlacedFinderOpensAtItsPosition) {
    // Outside test mode the finder is a real dialog: look at it, then cancel.
    gfxSetTestMode(0);
    static QPoint seen;
    seen = QPoint(-1, -1);
    QTimer::singleShot(0, [] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) return;
        seen = dlg->pos();
        dlg->close();
    });
    std::string got = "unset";
    gfxPopupFinderToolAt(
        nullptr, 1, "Symbol", nullptr, "*.sym", 40, 30,
        [](const char* path, void* data) { *static_cast<std::string*>(data) = path ? path : "<null>"; }, &got);
    gfxSetTestMode(1);
    EXPECT_EQ(seen, QPoint(40, 30));
    EXPECT_EQ(got, "<null>");
}

TEST_F(LumwinTest, PopupMenuFormBuildsSubmenusWhoseEntriesRunTheirCodes) {
    const GfxMenuEntry entries[] = {
        {nullptr, "Finish", 102}, {nullptr, "-", 0},         {"Lock", "X", 20},
        {"Lock", "Y", 21},        {nullptr, "Generate", 23}, {"Filter", "All", 38},
        {"Filter", "-", 0},       {"Filter", "Line", 40},    {"Lock", "Off", 22},
    };
    static std::vector<int> codes;
    codes.clear();
    GfxWidget menu = gfxCreatePopupMenuForm(
        "form", entries, static_cast<int>(std::size(entries)),
        [](GfxWidget, void* data) { codes.push_back(static_cast<int>(reinterpret_cast<intptr_t>(data))); });
    // The menu itself holds its own entries; each submenu stands where its
    // first entry does and gathers its entries wherever they are listed.
    ASSERT_EQ(gfxMenuItemCount(menu), 2);
    QStringList shown;
    for (QAction* a : static_cast<QMenu*>(gfxQWidget(menu))->actions())
        shown << (a->isSeparator() ? "-" : a->menu() ? ">" + a->text() : a->text());
    EXPECT_EQ(shown.join(","), "Finish,-,>Lock,Generate,>Filter");
    GfxWidget lock = gfxMenuSubmenu(menu, "Lock");
    ASSERT_NE(lock, nullptr);
    ASSERT_EQ(gfxMenuItemCount(lock), 3);
    EXPECT_STREQ(gfxMenuItemText(gfxMenuItem(lock, 2)), "Off");
    EXPECT_EQ(gfxMenuSubmenu(menu, "Nothing"), nullptr);
    EXPECT_EQ(gfxFindMenuItem(menu, "Lock", "Line"), nullptr);

    gfxActivateMenuItem(gfxFindMenuItem(menu, "Lock", "Y"));
    gfxActivateMenuItem(gfxFindMenuItem(menu, "Filter", "Line"));
    gfxActivateMenuItem(gfxFindMenuItem(menu, nullptr, "Finish"));
    EXPECT_EQ(codes, (std::vector<int>{21, 40, 102}));

    // Posted at the pointer, the menu opens there, and its items (also a
    // submenu's) report where it was posted.
    QCursor::setPos(150, 120);
    gfxPostPopupMenu(menu, GFX_AT_POINTER, GFX_AT_POINTER);
    EXPECT_EQ(gfxQWidget(menu)->pos(), QPoint(150, 120));
    int x = 0, y = 0;
    gfxMenuPosition(gfxFindMenuItem(menu, "Lock", "X"), &x, &y);
    EXPECT_EQ(QPoint(x, y), QPoint(150, 120));
    gfxUnmapWidget(menu);
    gfxPostPopupMenu(menu, 60, 70);
    gfxMenuPosition(gfxFindMenuItem(menu, nullptr, "Generate"), &x, &y);
    EXPECT_EQ(QPoint(x, y), QPoint(60, 70));
    gfxUnmapWidget(menu);
}

TEST_F(LumwinTest, ReturnOnlyProcedureIgnoresLeavingTheField) {
    GfxWidget form = gfxCreatePopup("fields", "Fields");
    static std::string calls;
    calls.clear();
    GfxWidget field = gfxCreateTextField(
        form, "x", "", 8, [](GfxWidget, void*) { calls += "changed;"; }, nullptr);
    static int tag = 7;
    gfxSetFieldReturnProc(
        field, [](GfxWidget, void* data) { calls += "return" + std::to_string(*static_cast<int*>(data)) + ";"; }, &tag);
    auto* edit = qobject_cast<QLineEdit*>(gfxQWidget(field));
    ASSERT_NE(edit, nullptr);
    gfxMapPopup(form, 10, 10);
    edit->setFocus();
    edit->setText("3");

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(edit, &press);
    EXPECT_EQ(calls, "return7;changed;");

    calls.clear();
    edit->setText("4");
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(calls, "changed;");  // leaving runs the change procedure only

    // Removing the procedure leaves Return to the change procedure.
    calls.clear();
    gfxSetFieldReturnProc(field, nullptr, nullptr);
    QApplication::sendEvent(edit, &press);
    EXPECT_EQ(calls, "changed;");
    gfxDestroyWidget(form);
}

TEST_F(LumwinTest, ScrollIncrementIsOneRowWithItsSpacing) {
    GfxWidget popup = gfxCreatePopup("scrolled", "Scrolled");
    GfxWidget window = gfxCreateScrolledWindow(popup, "rows", 200, 120);
    GfxWidget column = gfxCreateColumn(window, "column", 0, 0, 5);
    for (int i = 0; i < 20; ++i) gfxCreateStub(column, 150, 20, 0);
    EXPECT_EQ(gfxQWidget(column)->parentWidget()->parentWidget(),
              static_cast<QScrollArea*>(gfxQWidget(window))->viewport());
    int v = 0, h = 0;
    gfxGetScrollIncrement(window, nullptr, &h);
    const int h_before = h;
    gfxSetScrollIncrement(window, 20, 5, -1);
    gfxGetScrollIncrement(window, &v, &h);
    EXPECT_EQ(v, 25);
    EXPECT_EQ(h, h_before);  // -1 leaves the horizontal step
    gfxSetScrollIncrement(window, 20, 5, 12);
    gfxGetScrollIncrement(window, &v, &h);
    EXPECT_EQ(h, 12);
    // No rows, or no scrolled window: nothing changes and nothing breaks.
    gfxSetScrollIncrement(window, 0, 5, -1);
    gfxGetScrollIncrement(window, &v, nullptr);
    EXPECT_EQ(v, 25);
    gfxSetScrollIncrement(column, 20, 5, 3);
    gfxDestroyWidget(popup);
}

TEST_F(LumwinTest, FontListIsSortedWithoutRepeats) {
    char** names = nullptr;
    int count = -1;
    ASSERT_EQ(gfxGenerateFontList(&names, &count), 0);
    for (int i = 1; i < count; ++i)
        EXPECT_LT(QString::compare(names[i - 1], names[i], Qt::CaseInsensitive), 0) << names[i];
    QStringList families = QFontDatabase::families();
    for (int i = 0; i < count; ++i) EXPECT_TRUE(families.contains(QString(names[i]))) << names[i];
    if (!families.isEmpty()) {
        EXPECT_GT(count, 0);
    }
    gfxFreeFontList(&names, count);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(gfxGenerateFontList(nullptr, &count), -1);
}

}  // namespace

TEST_F(LumwinTest, HeldCanvasPictureStaysUntilReleased) {
    // The start-up picture: what the canvas shows when held stays on screen
    // while the painter goes on to draw something else.
    GfxWidget canvas = gfxCreateCanvas(nullptr, "held", 60, 40, nullptr, nullptr);
    QWidget* w = gfxQWidget(canvas);
    ASSERT_NE(w, nullptr);
    w->resize(60, 40);
    QColor colour = Qt::red;
    gfxSetCanvasPainter(canvas, [&](QPainter& p, const QRect& r) { p.fillRect(r, colour); });
    auto centre = [&] { return w->grab().toImage().pixelColor(30, 20); };
    EXPECT_EQ(centre(), QColor(Qt::red));
    gfxCanvasHoldPicture(canvas, 1);
    EXPECT_EQ(gfxCanvasHoldsPicture(canvas), 1);
    colour = Qt::blue;
    EXPECT_EQ(centre(), QColor(Qt::red));
    gfxCanvasHoldPicture(canvas, 0);
    EXPECT_EQ(gfxCanvasHoldsPicture(canvas), 0);
    EXPECT_EQ(centre(), QColor(Qt::blue));
    gfxDestroyWidget(canvas);
}

// Outside test mode a question is a real box. One that throws work away
// starts on No, and a key typed before the box was up never answers it.
TEST_F(LumwinTest, TypedAheadKeysNeverAnswerAQuestion) {
    gfxSetTestMode(0);
    struct Seen {
        QString focused;  // the default button, which Return presses
        bool up_after_early_key = false;
    };
    static Seen seen;
    struct Case {
        const char* what;
        bool discards;
        const char* pressed;  // the button the user clicks once the box is read; null: Return
        int answer;
    };
    const Case cases[] = {
        {"a discarding question, Return", true, nullptr, 0},
        {"a discarding question, Yes clicked", true, "Yes", 1},
        {"an ordinary question, Return", false, nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen = Seen{};
        // Typed before the question: already queued, and arriving as it shows.
        if (QWidget* top = gfxQWidget(gfxToplevel()))
            QApplication::postEvent(top, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
        // Each step waits for the box itself, not for a moment on the clock,
        // so a slow machine only makes the test slower. Just after the box
        // shows: a key still in flight. Once the box has been read: the
        // user's own answer.
        const char* pressed = c.pressed;
        std::function<void()> early_key = [&early_key, pressed] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box) {
                QTimer::singleShot(5, early_key);
                return;
            }
            if (auto* mb = qobject_cast<QMessageBox*>(box); mb && mb->defaultButton())
                seen.focused = mb->defaultButton()->text();
            QKeyEvent early(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &early);
            QTimer::singleShot(500, [pressed] {
                QWidget* still = QApplication::activeModalWidget();
                seen.up_after_early_key = still != nullptr;
                if (!still) return;
                if (pressed) {
                    for (QAbstractButton* b : still->findChildren<QAbstractButton*>())
                        if (b->text() == pressed) b->click();
                } else {
                    QWidget* to = still->focusWidget() ? still->focusWidget() : still;
                    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
                    QApplication::sendEvent(to, &ret);
                }
            });
        };
        QTimer::singleShot(0, early_key);
        const int answer = c.discards ? gfxMessageConfirmDiscard("app_msg", 40) : gfxMessageConfirm("app_msg", 40);
        EXPECT_TRUE(seen.up_after_early_key);
        EXPECT_EQ(seen.focused, c.discards ? "No" : "Yes");
        EXPECT_EQ(answer, c.answer);
    }
    gfxSetTestMode(1);
}
