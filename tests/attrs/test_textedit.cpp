// The text-edit dialog: the replacement routines as tables, the dialog's
// buttons through its scripted answers, and the real window driven by its
// own buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/textedit.h"

// LeakSanitizer calls this hook by its plain C name, hence extern "C", and ignores leaks whose
// call stack matches the pattern. Without the sanitizer nothing calls it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// Building a std::string from a null pointer is undefined. Mapping null to a word also keeps "no
// new text" apart from an empty result.
std::string or_null(const char* s) { return s ? s : "(null)"; }

TEST(ReplaceAllOccurrences, Table) {
    struct Row {
        const char* text;
        const char* find;
        const char* replacement;
        int case_sensitive;
        // A match always yields a newly made string, and null means that nothing was found, so the
        // caller can tell an unchanged text without comparing.
        const char* want;  // null: no new text
    } rows[] = {
        {"PUMP pump Pump", "pump", "valve", 0, "valve valve valve"},
        {"PUMP pump Pump", "pump", "valve", 1, "PUMP valve Pump"},
        {"a-b-c", "-", nullptr, 1, "abc"},
        {"a-b-c", "-", "", 1, "abc"},
        {"aaaa", "aa", "a", 1, "aa"},   // goes on after each match
        {"x", "xy", "z", 1, nullptr},   // find longer than the text
        {"abc", "d", "e", 1, nullptr},  // no match
        {"abc", "B", "e", 1, nullptr},  // no match with case
        {"abc", "", "e", 1, nullptr},   // nothing to find
        {"ab", "ab", "a much longer text", 1, "a much longer text"},
    };
    // Replaced text is not searched again: in "aaaa" the two pairs each become "a", giving "aa",
    // and the new pair stays. A null replacement deletes just as an empty one does.
    for (const Row& r : rows) {
        char* got = replace_all_occurrences(r.text, r.find, r.replacement, r.case_sensitive);
        EXPECT_EQ(or_null(got), or_null(r.want)) << r.text << " / " << r.find;
        // The result belongs to the caller. The rows that expect null come through here as well.
        gfxFreeSys(&got, 1);
    }
}

// Items as the caller builds them: pool strings.
struct Items {
    std::vector<EditTextItem> items;
    explicit Items(std::initializer_list<const char*> texts) {
        for (const char* t : texts) {
            char* p = static_cast<char*>(gfxAllocSys(std::strlen(t) + 1, 1));
            std::strcpy(p, t);
            // Position starts at -1 and changed at 0, so a test can see whether the dialog filled
            // them in.
            items.push_back({p, -1, 0});
        }
    }
    // Clears the whole pool instead of freeing single strings, which also covers texts the
    // routines put in place of the first ones. Two Items must therefore not be alive at the same
    // time.
    ~Items() { gfxClearSys(1); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& i : items) out.emplace_back(i.text);
        return out;
    }
    std::vector<int> changed() const {
        std::vector<int> out;
        for (const auto& i : items) out.push_back(i.changed);
        return out;
    }
};

TEST(ReplaceInStrings, MarksChangedAndReturnsTheLast) {
    Items it{"P-101", "V-201", "P-102"};
    // The lower-case "p-" finds "P-" because the last argument turns case off. The result is the
    // index of the last changed item, here 2, and -1 when none changed.
    EXPECT_EQ(replace_in_strings(it.items.data(), 3, "p-", "PU-", 0), 2);
    EXPECT_EQ(it.texts(), (std::vector<std::string>{"PU-101", "V-201", "PU-102"}));
    EXPECT_EQ(it.changed(), (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(replace_in_strings(it.items.data(), 3, "none", "x", 0), -1);
}

// In test mode the dialog takes its steps from a queued answer instead of showing a window. The
// queue is emptied before and after each test, so an answer left unused cannot reach the next one.
class Scripted : public ::testing::Test {
protected:
    void SetUp() override {
        gfxSetTestMode(1);
        gfxClearTestAnswers();
    }
    void TearDown() override { gfxClearTestAnswers(); }
};

TEST_F(Scripted, Steps) {
    struct Row {
        const char* what;
        // Steps run from left to right, separated by semicolons: a name with "=" sets a field, the
        // current line or an option, and a bare name presses that button.
        const char* script;
        std::vector<std::string> texts;
        std::vector<int> changed;
    } rows[] = {
        {"apply unchanged", "Apply", {"T-1 top", "T-2", "t-3"}, {0, 0, 0}},
        {"edit a line", "select=1;edit=T-22;Apply", {"T-1 top", "T-22", "t-3"}, {0, 1, 0}},
        {"an emptied line keeps its text", "select=1;edit=;Apply", {"T-1 top", "T-2", "t-3"}, {0, 0, 0}},
        {"replace all ignoring case", "find=t-;replace=X-;Replace All;Apply", {"X-1 top", "X-2", "X-3"}, {1, 1, 1}},
        {"replace all with case", "find=t-;replace=X-;case=on;Replace All;Apply", {"T-1 top", "T-2", "X-3"}, {0, 0, 1}},
        {"replace all deleting", "find= top;Replace All;Apply", {"T-1", "T-2", "t-3"}, {1, 0, 0}},
        // Cancel after Replace All: the texts stay replaced, every flag clear.
        {"cancel after replace all", "find=T-;replace=Q-;Replace All;Cancel", {"Q-1 top", "Q-2", "Q-3"}, {0, 0, 0}},
        {"cancel", "select=0;edit=gone;Cancel", {"T-1 top", "T-2", "t-3"}, {0, 0, 0}},
        {"no Apply cancels", "select=0;edit=gone", {"T-1 top", "T-2", "t-3"}, {0, 0, 0}},
        {"reset", "select=0;edit=gone;Reset;Apply", {"T-1 top", "T-2", "t-3"}, {0, 0, 0}},
        // Replace tries the current line first, then finds the next.
        {"replace current", "find=T-;replace=R-;Replace;Apply", {"R-1 top", "T-2", "t-3"}, {1, 0, 0}},
        {"replace next", "find=T-2;replace=R-2;Replace;Apply", {"T-1 top", "R-2", "t-3"}, {0, 1, 0}},
        {"replace needs a replacement", "find=T-;Replace;Apply", {"T-1 top", "T-2", "t-3"}, {0, 0, 0}},
        // Find from the last line wraps to the first and skips the current line.
        {"find wraps", "select=2;find=t-;Find;edit=found;Apply", {"found", "T-2", "t-3"}, {1, 0, 0}},
        {"find skips the current line", "select=0;find=top;Find;edit=found;Apply", {"found", "T-2", "t-3"}, {1, 0, 0}},
        {"find with case", "select=0;find=t-;case=on;Find;edit=found;Apply", {"T-1 top", "T-2", "found"}, {0, 0, 1}},
    };
    for (const Row& r : rows) {
        Items it{"T-1 top", "T-2", "t-3"};
        // Must be queued before text_edit is called, because the dialog runs to its end inside
        // that call.
        gfxQueueTestAnswer(r.script);
        text_edit(it.items.data(), 3);
        EXPECT_EQ(it.texts(), r.texts) << r.what;
        EXPECT_EQ(it.changed(), r.changed) << r.what;
        // The dialog sets each position from -1 to the item's index. This holds for the cancelled
        // rows too.
        EXPECT_EQ(it.items[2].position, 2) << r.what;
    }
}

TEST_F(Scripted, NoAnswerCancels) {
    Items it{"A"};
    // With nothing queued the call must still return, and it counts as Cancel.
    text_edit(it.items.data(), 1);
    EXPECT_EQ(it.texts(), std::vector<std::string>{"A"});
    EXPECT_EQ(it.changed(), std::vector<int>{0});
}

// The real window, driven through its own widgets.
class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The platform has to be chosen before gfxInitialize starts Qt; offscreen needs no
        // display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("QUARN_TEST_MODE");
        unsetenv("QUARN_TEST_ANSWERS");
        // Another suite in the same process may have started the library already.
        if (!gfxInitialized()) {
            ASSERT_EQ(gfxInitialize("QUARN", nullptr, 0, nullptr), 0);
        }
        // The Scripted tests switch test mode on and do not switch it off, so it has to be reset
        // here for a real window to appear.
        gfxSetTestMode(0);
    }
    static QWidget* dialog() {
        // Top-level widgets can include hidden ones, so the name alone is not enough: only a
        // visible window counts as the open dialog.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "text_edit" && w->isVisible()) return w;
        return nullptr;
    }
    static void click(QWidget* d, const char* name) {
        auto* b = d->findChild<QPushButton*>(name);
        // A failed ASSERT only leaves this helper, not the test that called it; it keeps the null
        // button from being clicked.
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
};

TEST_F(Window, ReplaceAllThenApply) {
    Items it{"LINE-1", "line-2", "other"};
    // Shows that the timer code really ran; otherwise its checks could be skipped without notice.
    bool seen = false;
    // text_edit blocks in its own event loop, so the driving code is queued first and runs once
    // that loop turns. It has to finish by closing the dialog, because only then does text_edit
    // return.
    QTimer::singleShot(0, [&] {
        QWidget* d = dialog();
        ASSERT_NE(d, nullptr);
        seen = true;
        EXPECT_EQ(d->windowTitle(), "Edit Text");
        auto* list = d->findChild<QListWidget*>("slist");
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 3);
        d->findChild<QLineEdit*>("subs")->setText("line");
        // The case box is left alone, so "line" also matches "LINE-1" and both lines change.
        d->findChild<QLineEdit*>("repl")->setText("Pipe");
        click(d, "Replace All");
        EXPECT_EQ(list->item(0)->text(), "Pipe-1");
        EXPECT_EQ(list->currentRow(), 1);  // the last changed line
        // Saves a picture of the dialog only when this variable names a directory; the checks do
        // not depend on it.
        if (const char* dir = std::getenv("QUARN_GRAB_DIR")) d->grab().save(QString(dir) + "/text_edit.png");
        click(d, "Apply");
    });
    text_edit(it.items.data(), 3);
    EXPECT_TRUE(seen);
    EXPECT_EQ(it.texts(), (std::vector<std::string>{"Pipe-1", "Pipe-2", "other"}));
    EXPECT_EQ(it.changed(), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(Window, DoubleClickEditsTheLine) {
    Items it{"A", "B"};
    QTimer::singleShot(0, [&] {
        QWidget* d = dialog();
        ASSERT_NE(d, nullptr);
        auto* list = d->findChild<QListWidget*>("slist");
        list->setCurrentRow(1);
        // The Edit selection popup: its field holds the line, all selected.
        QTimer::singleShot(0, [&] {
            QWidget* edit = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "edit" && w->isVisible()) edit = w;
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->windowTitle(), "Edit selection");
            auto* field = edit->findChild<QLineEdit*>("data");
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), "B");
            EXPECT_EQ(field->selectedText(), "B");
            field->setText("B2");
            click(edit, "OK");
        });
        // Sends the list's signal directly instead of simulating mouse events. It returns after
        // the popup has closed, so the new text can be read on the next line.
        emit list->itemDoubleClicked(list->item(1));
        EXPECT_EQ(list->item(1)->text(), "B2");
        click(d, "Apply");
    });
    text_edit(it.items.data(), 2);
    EXPECT_EQ(it.texts(), (std::vector<std::string>{"A", "B2"}));
    EXPECT_EQ(it.changed(), (std::vector<int>{0, 1}));
}

TEST_F(Window, ClosingTheWindowCancels) {
    Items it{"A", "B"};
    QTimer::singleShot(0, [&] {
        QWidget* d = dialog();
        ASSERT_NE(d, nullptr);
        // Changes the line in the list only. Closing the window must drop it, so the caller's
        // items keep their text and their clear flags.
        d->findChild<QListWidget*>("slist")->item(0)->setText("changed");
        d->close();
    });
    text_edit(it.items.data(), 2);
    EXPECT_EQ(it.texts(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(it.changed(), (std::vector<int>{0, 0}));
}

}  // namespace
