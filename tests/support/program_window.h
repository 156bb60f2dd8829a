// The real main window with every command bound, as the program starts it,
// 1000 by 800 and mapped, for tests that drive it as a user does. The
// reader does not wait for window events: a test's input ends where its
// queue runs dry.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "geometry/regen.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "platform/lumdb/lumdb.h"
#include "startup/register_all.h"
#include "tests/support/headless_window.h"
#include "ui/display.h"
#include "ui/main_window.h"

inline void start_program_window(const QTemporaryDir& home) {
    headless_window_environment(home);
    ASSERT_EQ(gfxInitialize("QUARN", nullptr, 0, exit_request), 0);
    register_all_commands();
    regen_install();
    cmd_hooks().wait_for_event = nullptr;
    ASSERT_NE(main_window_create(), nullptr);
    gfxQWidget(gfxToplevel())->resize(1000, 800);
    gfxMapToplevel(0);
    for (int i = 0; i < 3; ++i) gfxFlushInput();
}

// Each test's start: no input waiting, no scripted answer, a new drawing
// shown whole.
inline void fresh_program_drawing() {
    input_reset();
    gfxClearTestAnswers();
    if (drawing_context) dbDeleteDatabase(drawing_context);
    ASSERT_TRUE(init_new_drawing());
    zoom_drawing();
}

// A suite that drives the one program window: the window is started once
// for the suite, and each test begins with a new drawing.
class ProgramWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static QTemporaryDir home;
        start_program_window(home);
    }
    void SetUp() override { fresh_program_drawing(); }
};
