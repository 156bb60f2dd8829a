// Shared ground of the dialog and picker tests: the real main window under
// the offscreen platform in test mode, a fresh temporary working folder for
// menu and modifier files, a settings store of its own, and helpers that
// read back what the widgets queued.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/main_window.h"
#include "ui/moddialog.h"

namespace mdtest {

// Everything queued, as text: key codes as "<n>", characters as themselves.
inline std::string drain() {
    std::string out;
    InputRecord r;
    while (queued_event_count() > 0 && read_input(&r, false)) {
        if (r.kind == 2) out += "<loc>";
        else if (r.key_code) out += "<" + std::to_string(r.key_code) + ">";
        else out += r.character;
    }
    return out;
}

// Runs the command loop on typed input; each time the reader waits for a
// window event the next user action runs. When no action is left the input
// ends and the loop returns.
inline std::vector<std::function<void()>>& actions() {
    static std::vector<std::function<void()>> a;
    return a;
}
inline void next_action() {
    if (actions().empty()) {
        cmd_hooks().wait_for_event = nullptr;
        return;
    }
    auto a = actions().front();
    actions().erase(actions().begin());
    a();
}
inline void run_loop(const std::string& typed, std::vector<std::function<void()>> steps) {
    actions() = std::move(steps);
    cmd_hooks().wait_for_event = next_action;
    queue_string(typed.c_str());
    command_loop();
    cmd_hooks().wait_for_event = nullptr;
}

inline std::vector<std::string>& boxes() {
    static std::vector<std::string> b;
    return b;
}

class UiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir home;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", home.path().toUtf8().constData(), 1);
        setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
        setenv("QUARN_TEST_MODE", "1", 1);
        setenv("QUARN_DATA", QUARN_TEST_DATA_DIR, 0);
        if (!gfxInitialized()) {
            ASSERT_EQ(gfxInitialize("QUARN", nullptr, 0, exit_request), 0);
            ui_install_hooks();
            ASSERT_NE(main_window_create(), nullptr);
        }
    }

    void SetUp() override {
        old_cwd = std::filesystem::current_path();
        char tmpl[] = "/tmp/quarn_moddialog_XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::current_path(dir);
        input_reset();
        console_reset();
        modcache_reset(16);
        free_value_list();
        gfxClearTestAnswers();
        cmd_hooks().wait_for_event = nullptr;
        cmd_hooks().kmac_is_running = nullptr;
        cmd_hooks().message_box = [](msg::Of<msg::kelda_msg> n, const char* arg) {
            boxes().push_back(std::to_string(n.number) + " " + (arg ? arg : ""));
        };
        boxes().clear();
    }

    void TearDown() override {
        input_reset();
        modcache_reset(16);
        free_value_list();
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }

    // Loads a menu file written into the working folder.
    void load_menu(const std::string& text) {
        write_file(dir / "vn", text);
        ASSERT_EQ(menubar_load_file(nullptr, (dir / "vn").c_str()), 1);
    }

    MenuItem* item(const char* command_name) {
        for (int g = 0; g < menu_group_count; ++g)
            for (int i = 0; i < menu_groups[g].count; ++i)
                if (std::string(menu_groups[g].items[i].command_name) == command_name) return &menu_groups[g].items[i];
        return nullptr;
    }

    std::filesystem::path dir, old_cwd;
};

// The shown window of that name (popups are windows of their own).
inline QWidget* visible_window(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

// Widgets of a dialog level, found by the row's label.
inline QWidget* popup(ModifierNode* level) { return gfxQWidget(modifier_level_popup(level)); }
inline QWidget* row(QWidget* popup, const char* label) { return popup->findChild<QWidget*>(label); }
inline QCheckBox* toggle(QWidget* popup, const char* label) {
    return row(popup, label)->findChild<QCheckBox*>("select");
}
inline QLineEdit* field(QWidget* popup, const char* label) {
    return row(popup, label)->findChild<QLineEdit*>("vfield");
}
inline void click(QWidget* parent, const char* name) {
    auto* b = parent->findChild<QAbstractButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}
// The popup's own button (Execute, Back, Cancel, Reset).
inline void press(QWidget* popup, const char* name) {
    QWidget* bar = popup->findChild<QWidget*>("buttons", Qt::FindDirectChildrenOnly);
    ASSERT_NE(bar, nullptr);
    click(bar, name);
}
// Types into a row's field the way a user does: the row gets selected.
inline void type_into(QWidget* popup, const char* label, const char* text) {
    QLineEdit* f = field(popup, label);
    f->setText(QString::fromUtf8(text));
    emit f->textEdited(f->text());
}

}  // namespace mdtest
