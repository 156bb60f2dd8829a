// The environment of a test that builds the real main window: the offscreen
// platform, HOME and the settings in the suite's own folder, the widget
// library's test mode (scripted answers) and the built data folder.
#pragma once

#include <QTemporaryDir>

#include <cstdlib>

inline void headless_window_environment(const QTemporaryDir& home) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", home.path().toUtf8().constData(), 1);
    setenv("QUARN_TEST_MODE", "1", 1);
    setenv("QUARN_DATA", QUARN_TEST_DATA_DIR, 0);
}
