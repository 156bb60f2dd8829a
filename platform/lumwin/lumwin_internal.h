// lumwin's private pieces shared by its source files: the process-wide
// state and the small Qt conversions.
#pragma once

#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QPageLayout>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"

namespace lumwin_detail {

struct TopLevel;

struct State {
    QApplication* app = nullptr;
    bool own_app = false;
    TopLevel* top = nullptr;
    GfxCloseHandler close_handler = nullptr;
    GfxKeyProc key_proc = nullptr;
    // Pending timeouts; a timer the application deleted with itself reads
    // as null.
    std::map<int, QPointer<QTimer>> timeouts;
    int next_timeout = 1;
    std::string plot_file;
    std::unique_ptr<QPageLayout> page_layout;
    std::string title;
    GfxWidget status = nullptr;  // the main window's status bar

    // A timeout still pending when the program ends (one that never got an
    // event loop to fire in) is released with the state.
    ~State() {
        for (auto& entry : timeouts) delete entry.second.data();
    }
};

State& st();

// Texts handed out stay valid until the next call of the same getter.
const char* keep(std::string& slot, const QString& s);
// A text of ours as Qt shows it: each character by the rule of
// gfxTextChar, so a Latin-1 byte shows as its letter and UTF-8 stays.
QString q(const char* s);
// A file's path handed to Qt's file system (icons, pictures, the folder a
// file dialog starts in): the system's own reading of file names.
QString q_path(const char* path);
// The text into buf (at most size - 1 bytes and the terminator).
void copy_out(char* buf, int size, const QString& text);
// Message `number` of a catalogue, or "<catalogue> <number>" without one.
QString msg_text(const char* catalogue, int number, const MsgArg* args, int count);
QSettings& settings();
// The settings key of a name under a key (the key may be empty).
QString reg_path(const char* key, const char* name);
// Moves a window to (x, y), kept on its screen.
void place_window(QWidget* w, int x, int y);
// Keeps typed-ahead keys from a modal dialog about to be shown: the keys
// already on their way go to the main window, and keys that reach the
// dialog before the user could have read it are dropped. Call it once the
// dialog's widgets are made.
void guard_typed_ahead(QWidget* dialog);

struct TopLevel : public QMainWindow {
    TopLevel() { setObjectName("toplevel"); }
    void closeEvent(QCloseEvent* ev) override {
        // The close handler decides: it ends the process, or the window stays.
        ev->ignore();
        if (st().close_handler) st().close_handler();
    }
};

}  // namespace lumwin_detail
