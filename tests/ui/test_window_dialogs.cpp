// The dialogs a command opens in the real main window, driven with the
// keyboard and the mouse as a user drives them: each key goes to the widget
// that has the keyboard, each click to the widget under it. The checks are
// what the drawing, the settings file and the dialogs then hold.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/runner.h"
#include "geometry/regen.h"
#include "platform/lumdb/label_holder.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "startup/register_all.h"
#include "tests/support/command_fixture.h"
#include "tests/support/program_window.h"
#include "ui/display.h"
#include "ui/main_window.h"

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

void settle() {
    for (int i = 0; i < 3; ++i) gfxFlushInput();
}

// The keys go where the window system sends them: to the widget that has
// the keyboard, or to the active window when no widget of it has.
QWidget* keyboard() {
    settle();
    if (QWidget* w = QApplication::focusWidget()) return w;
    if (QWidget* w = QApplication::activeWindow()) return w;
    // A window shown again can have the window system's focus before Qt
    // takes it for its active window.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowHandle() && w->windowHandle() == QGuiApplication::focusWindow())
            return w->focusWidget() ? w->focusWidget() : w;
    return nullptr;
}
void keys(const char* text) {
    for (const char* c = text; *c; ++c) {
        QWidget* to = keyboard();
        ASSERT_NE(to, nullptr) << "no window has the keyboard";
        QTest::keyClick(to, *c);
    }
}
void key(Qt::Key k) {
    QWidget* to = keyboard();
    ASSERT_NE(to, nullptr) << "no window has the keyboard";
    QTest::keyClick(to, k);
}
void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint()) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, button, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
    settle();
}

QWidget* shown(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}
template <class W = QWidget>
W* child(QWidget* in, const char* name) {
    return in ? in->findChild<W*>(name) : nullptr;
}
// The row of a modifier dialog with that label.
QWidget* row(QWidget* dialog, const char* label) {
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (w->objectName().compare(label, Qt::CaseInsensitive) == 0 && w->findChild<QCheckBox*>("select")) return w;
    return nullptr;
}
QAbstractButton* dialog_button(QWidget* dialog, const char* name) {
    QWidget* bar = dialog ? dialog->findChild<QWidget*>("buttons", Qt::FindDirectChildrenOnly) : nullptr;
    return bar ? bar->findChild<QAbstractButton*>(name) : nullptr;
}
// The button of the identification bar shown, by its icon.
QWidget* bar_button(const char* icon) {
    for (QWidget* bar : gfxQWidget(gfxToplevel())->findChildren<QWidget*>("idents_bar"))
        if (bar->isVisible())
            if (QWidget* b = bar->findChild<QWidget*>(icon)) return b;
    return nullptr;
}

// The command loop on typed input; each time it waits for the user the
// next step runs. With no step left the input ends.
std::vector<std::function<void()>> g_steps;
void next_step() {
    if (g_steps.empty()) {
        cmd_hooks().wait_for_event = nullptr;
        return;
    }
    auto step = g_steps.front();
    g_steps.erase(g_steps.begin());
    step();
}
void run_steps(const std::string& typed, std::vector<std::function<void()>> steps) {
    g_steps = std::move(steps);
    cmd_hooks().wait_for_event = next_step;
    queue_string(typed.c_str());
    command_loop();
    cmd_hooks().wait_for_event = nullptr;
    g_steps.clear();
    settle();
}

// Runs `f` once the event loop of a modal dialog turns, and again until it
// returns true (at most for a few seconds).
void when_dialog_turns(std::function<bool()> f, int tries = 500) {
    QTimer::singleShot(tries > 0 ? 5 : 0, [f, tries] {
        if (!f() && tries > 0) when_dialog_turns(f, tries - 1);
    });
}

class WindowDialogs : public ProgramWindowTest {
protected:
    void SetUp() override {
        ProgramWindowTest::SetUp();
        gfxSetTestMode(1);
        QWidget* main = gfxQWidget(gfxToplevel());
        main->activateWindow();
        gfxQWidget(canvas)->setFocus();
        settle();
    }
    void TearDown() override { gfxSetTestMode(1); }
    static std::vector<int> entities(int type) { return CommandTest::of_type(type); }
    static QString remembered(const char* name) {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, "quarn", "quarn")
            .value(QString("mods/") + name, "<none>")
            .toString();
    }
};

// A value executed once is offered again, in its field, with its row not
// ticked: Return then sends nothing the user did not choose this time, and
// the value stays remembered until another is sent, Reset or not.
TEST_F(WindowDialogs, ARememberedValueIsOfferedNotSent) {
    QSettings(QSettings::IniFormat, QSettings::UserScope, "quarn", "quarn").remove("mods");
    std::vector<std::string> offered;
    const auto offer = [&] {
        QWidget* d = shown("mod_menu");
        ASSERT_NE(d, nullptr);
        QWidget* layer = row(d, "Layer");
        ASSERT_NE(layer, nullptr);
        offered.push_back(child<QLineEdit>(layer, "vfield")->text().toStdString() +
                          (child<QCheckBox>(layer, "select")->isChecked() ? " ticked" : " not ticked"));
    };
    run_steps("draw line @", {
                                 [&] {
                                     QWidget* d = shown("mod_menu");
                                     ASSERT_NE(d, nullptr);
                                     click(child(row(d, "Layer"), "select"));
                                     keys("20");
                                     key(Qt::Key_Return);
                                     queue_string("0,0 50,50 \ndraw line @");
                                 },
                                 [&] {
                                     offer();
                                     key(Qt::Key_Return);
                                     queue_string("0,0 60,60 \ndraw line @");
                                 },
                                 [&] {
                                     offer();
                                     click(dialog_button(shown("mod_menu"), "Reset"));
                                     key(Qt::Key_Return);
                                     queue_string("0,0 70,70 \ndraw line @");
                                 },
                                 [&] {
                                     offer();
                                     click(dialog_button(shown("mod_menu"), "Cancel"));
                                 },
                             });
    const std::vector<int> lines = entities(EntityType::LINE);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(dbEntityLayer(drawing_context, lines[0]), 20);
    EXPECT_EQ(dbEntityLayer(drawing_context, lines[1]), 0) << "sent unasked";
    EXPECT_EQ(dbEntityLayer(drawing_context, lines[2]), 0);
    EXPECT_EQ(offered, (std::vector<std::string>{"20 not ticked", "20 not ticked", "20 not ticked"}));
    EXPECT_EQ(remembered("drawline_Layer"), "20");
}

// After the file finder of the Open dialog has answered, the dialog has
// the keyboard again: Return opens the file chosen.
TEST_F(WindowDialogs, ReturnAfterTheFinderRunsTheDialogItOpenedFrom) {
    QTemporaryDir dir;
    const std::string file = dir.filePath("chosen.vzd").toStdString();
    bool finder_shown = false;
    run_steps("saveas graphic file " + file + " :\nnew graphic\n",
              {
                  [] { queue_string("open graphic @"); },
                  [&] {
                      QWidget* d = shown("mod_menu");
                      ASSERT_NE(d, nullptr);
                      gfxSetTestMode(0);  // the real finder
                      when_dialog_turns([&] {
                          QWidget* finder = QApplication::activeModalWidget();
                          if (!finder || !finder->isVisible()) return false;
                          finder_shown = true;
                          keys(file.c_str());
                          key(Qt::Key_Return);
                          return true;
                      });
                      click(child(row(d, "File"), "picker"));
                      gfxSetTestMode(1);
                      key(Qt::Key_Return);
                  },
                  [&] {
                      if (QWidget* d = shown("mod_menu")) click(dialog_button(d, "Cancel"));
                  },
              });
    EXPECT_TRUE(finder_shown);
    EXPECT_EQ(std::string(drawing_name), file);
}

// What a dialog shows that a key can change: its fields' texts, which of
// its buttons are on, and whether a list of it is open.
std::string dialog_state(QWidget* dialog) {
    std::string out;
    for (QLineEdit* f : dialog->findChildren<QLineEdit*>()) out += f->text().toStdString() + "|";
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) out += b->isChecked() ? "1" : "0";
    for (QComboBox* c : dialog->findChildren<QComboBox*>())
        out += c->currentText().toStdString() + (c->view() && c->view()->isVisible() ? " open|" : "|");
    return out;
}

// The keys that ran a command at its command word (and the blank and ':'
// typed on to finish its line) change nothing in the dialog it opens: the
// page set-up's page-size list stays closed, the grid's pitch keeps its
// value.
TEST_F(WindowDialogs, TheKeysThatRanACommandChangeNothingInItsDialog) {
    for (const char* command : {"setup page", "show grid"}) {
        SetUp();
        bool reached = false;
        std::string before = "-", after = "-";
        run_steps("", {[&] {
                      gfxSetTestMode(0);  // the real dialog
                      when_dialog_turns([&] {
                          QWidget* dialog = QApplication::activeModalWidget();
                          if (!dialog || !dialog->isVisible()) return false;
                          before = dialog_state(dialog);
                          reached = keyboard() && keyboard()->window() == dialog;
                          keys(" :");  // typed on, as the user finishes the line
                          after = dialog_state(dialog);
                          for (QComboBox* c : dialog->findChildren<QComboBox*>()) c->hidePopup();
                          dialog->close();
                          return true;
                      });
                      QTest::keyClicks(gfxQWidget(canvas), command);
                  }});
        EXPECT_TRUE(reached) << command << ": the keys went elsewhere";
        EXPECT_NE(before, "-") << command << ": no dialog";
        EXPECT_EQ(after, before) << command;
    }
}

// The Co-ordinate input dialog of the location menu has the keyboard on X:
// typed digits and Return give the pick a location, and it goes on.
TEST_F(WindowDialogs, TheCoordinateDialogTakesTheKeysOnX) {
    bool open_after = false;
    run_steps("draw line :", {
                                 [&] {
                                     QWidget* c = gfxQWidget(canvas);
                                     click(c, Qt::RightButton);
                                     auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                                     ASSERT_NE(menu, nullptr);
                                     for (QAction* a : menu->actions())
                                         if (a->text() == "Coordinate...")
                                             click(menu, Qt::LeftButton, menu->actionGeometry(a).center());
                                     ASSERT_NE(shown("idents_coord"), nullptr);
                                     keys("5");
                                     key(Qt::Key_Return);
                                     settle();
                                 },
                                 [&] {
                                     open_after = shown("idents_coord") != nullptr;
                                     queue_string("50,50 \n");
                                 },
                             });
    if (QWidget* c = shown("idents_coord")) click(child(c, "close"));
    const std::vector<int> lines = entities(EntityType::LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(CommandTest::points(lines[0])[0].x, 5);
    EXPECT_TRUE(open_after);
}

// The Array dialog has the keyboard on its field.
TEST_F(WindowDialogs, TheArrayDialogTakesTheKeys) {
    std::string typed = "-";
    run_steps("draw line :", {[&] {
                  click(gfxQWidget(canvas), Qt::RightButton);
                  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                  ASSERT_NE(menu, nullptr);
                  for (QAction* a : menu->actions())
                      if (a->text() == "Array...") click(menu, Qt::LeftButton, menu->actionGeometry(a).center());
                  QWidget* array = shown("idents_array");
                  ASSERT_NE(array, nullptr);
                  keys("3");
                  typed = child<QLineEdit>(array, "array_data")->text().toStdString();
                  click(child(array, "close"));
                  queue_key_code(KEY_ABORT);
              }});
    EXPECT_EQ(typed, "3");
}

// The entity bar's Filter popup goes when its pick ends, however it ends,
// and types nothing into the next command.
TEST_F(WindowDialogs, TheFilterPopupGoesWithItsPick) {
    struct Case {
        const char* name;
        std::function<void()> end;
    } cases[] = {
        {"Escape", [] { QTest::keyClick(gfxQWidget(canvas), Qt::Key_Escape); }},
        {"the abort button", [] { click(bar_button("abort.ico")); }},
        {"the pick finished", [] { click(bar_button("finish.ico")); }},
    };
    for (const Case& c : cases) {
        SetUp();
        bool opened = false, open_after = true, open_in_next = true;
        run_steps("draw line : 0,0 50,50 \ndelete entity :", {
                                                                 [&] {
                                                                     click(bar_button("filter.ico"));
                                                                     opened = shown("idents_qmenu") != nullptr;
                                                                     c.end();
                                                                 },
                                                                 [&] {
                                                                     open_after = shown("idents_qmenu") != nullptr;
                                                                     queue_string("select viewport :");
                                                                 },
                                                                 [&] {
                                                                     open_in_next = shown("idents_qmenu") != nullptr;
                                                                     queue_key_code(KEY_ABORT);
                                                                 },
                                                             });
        if (QWidget* p = shown("idents_qmenu")) click(child(p, "close"));
        EXPECT_TRUE(opened) << c.name;
        EXPECT_FALSE(open_after) << c.name;
        EXPECT_FALSE(open_in_next) << c.name;
        EXPECT_EQ(entities(EntityType::LINE).size(), 1u) << c.name;
    }
}

// In the text-edit dialog, Return in the Edit selection popup puts the
// edited line in, as its OK does.
TEST_F(WindowDialogs, ReturnInEditSelectionAppliesTheEdit) {
    bool edit_shown = false, edit_left_open = false;
    run_steps("draw text string abc : 10,10 \n", {[&] {
                  when_dialog_turns([&] {
                      QWidget* dialog = shown("text_edit");
                      if (!dialog) return false;
                      auto* list = dialog->findChild<QListWidget*>("slist");
                      if (!list || list->count() == 0) return false;
                      when_dialog_turns([&] {
                          QWidget* edit = QApplication::activeModalWidget();
                          if (!edit || edit->objectName() != "edit") return false;
                          edit_shown = true;
                          keys("xyz");
                          key(Qt::Key_Return);
                          // Still waiting a moment later: Return did nothing.
                          QTimer::singleShot(50, [&edit_left_open, edit = QPointer<QWidget>(edit)] {
                              if (!edit || QApplication::activeModalWidget() != edit) return;
                              edit_left_open = true;
                              click(child(edit, "Cancel"));
                          });
                          return true;
                      });
                      QWidget* port = list->viewport();
                      const QPoint at = list->visualItemRect(list->item(0)).center();
                      QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, at);
                      QTest::mouseDClick(port, Qt::LeftButton, Qt::NoModifier, at);
                      click(child(dialog, "Apply"));
                      return true;
                  });
                  gfxSetTestMode(0);  // the real dialog
                  queue_string("edit text : Window X 0 Y 0 X 100 Y 100 \n");
              }});
    EXPECT_TRUE(edit_shown);
    EXPECT_FALSE(edit_left_open);
    const std::vector<int> texts = entities(EntityType::TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(dbVisibleText(drawing_context, texts[0]), "xyz");
}

}  // namespace
