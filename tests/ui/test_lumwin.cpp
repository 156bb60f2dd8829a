// The widget layer: scripted answers in test mode, the settings store, the
// status bar and console widgets, key codes and the plot tool's PDF output.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"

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

TEST_F(LumwinTest, KeyCodesOfTheCanvas) {
    struct Case {
        int key;
        const char* text;
        int code;
    } cases[] = {
        {Qt::Key_Left, "", 256},     {Qt::Key_Up, "", 257},        {Qt::Key_Right, "", 258},
        {Qt::Key_Down, "", 259},     {Qt::Key_Home, "", 260},      {Qt::Key_PageUp, "", 262},
        {Qt::Key_PageDown, "", 263}, {Qt::Key_Escape, "\x1b", 300}, {Qt::Key_Backspace, "\b", 301},
        {Qt::Key_Return, "\r", 302}, {Qt::Key_A, "a", 'a'},         {Qt::Key_Colon, ":", ':'},
        {Qt::Key_Shift, "", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(gfxTranslateKey(c.key, c.text), c.code) << c.key;
}

TEST_F(LumwinTest, MenuItemsCarryUserDataAndRunTheirProcedure) {
    GfxWidget bar = gfxCreateMenuBar(gfxToplevel(), "menu_bar");
    const char* entries[] = {"Open...", "-", "Exit"};
    static std::string chosen;
    GfxWidget m = gfxCreatePulldownMenuWidget(bar, "&File", entries, 3, -1, [](GfxWidget, void* data) {
        chosen = static_cast<const char*>(data);
    });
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
    int r = gfxPopupPlotTool(1, "plan.vzd", [](void* painter, int w, int h, void*) {
        ++calls;
        auto* p = static_cast<QPainter*>(painter);
        p->drawLine(0, 0, w, h);
    }, nullptr);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(calls, 1);
    EXPECT_STREQ(gfxPlotLastFile(), path.c_str());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5).startsWith("%PDF"));
    // Cancelled: nothing is written.
    gfxQueueTestAnswer("cancel");
    EXPECT_EQ(gfxPopupPlotTool(1, "plan.vzd", nullptr, nullptr), -1);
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
    gfxAddTimeout(1, [](void*) { ++fired; }, nullptr);
    int id = gfxAddTimeout(1, [](void*) { fired += 100; }, nullptr);
    gfxRemoveTimeout(id);
    for (int i = 0; i < 20 && fired == 0; ++i) {
        gfxAddTimeout(5, [](void*) {}, nullptr);
        gfx1Event();
    }
    gfxFlushInput();
    EXPECT_EQ(fired, 1);
}

}  // namespace
