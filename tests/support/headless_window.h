// The environment of a test that builds the real main window: the offscreen
// platform (or the one QUARN_TEST_QPA names), HOME and the settings in the
// suite's own folder, the widget library's test mode (scripted answers) and
// the built data folder.
#pragma once

#include <QTemporaryDir>

#include <cstdlib>

inline void headless_window_environment(const QTemporaryDir& home) {
    // QUARN_TEST_QPA=xcb runs the window under X (xvfb-run), whose windows
    // get the keyboard only when the program asks for it.
    const char* platform = std::getenv("QUARN_TEST_QPA");
    setenv("QT_QPA_PLATFORM", platform && *platform ? platform : "offscreen", 1);
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
    setenv("QUARN_TEST_MODE", "1", 1);
    setenv("QUARN_DATA", QUARN_TEST_DATA_DIR, 0);
}
