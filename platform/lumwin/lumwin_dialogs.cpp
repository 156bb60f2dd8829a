// lumwin: message boxes, questions, the text dialog, the file finder and the
// system font list. In test mode (or without an application) every modal
// question takes the next scripted answer instead of opening.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "platform/lumwin/lumwin_internal.h"
#include "platform/lumwin/lumwin_qt.h"
#include "platform/lumwin/testmode.h"

using namespace lumwin_detail;

namespace {

// A key that reaches a question within this long of its showing was typed
// before the user could have read it.
constexpr qint64 kReadingMs = 250;

// Keeps typed-ahead keys from answering a modal box: what is already on its
// way goes to the main window first, and while the box is up a key that
// repeats a held key or comes before the user could have read the box is
// dropped.
class TypedAheadGuard : public QObject {
public:
    // The box owns the guard as its QObject parent, so the guard goes away with the box.
    explicit TypedAheadGuard(QWidget* box) : QObject(box) {
        // This must run while the box is still hidden and unfiltered, so that waiting keys are
        // delivered rather than dropped. Handlers of other waiting events run here too, so program
        // state may change before the box opens.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        box->installEventFilter(this);
        // A key press goes first to the widget with the focus, usually a button, so a filter on
        // the box alone would miss it. Widgets added after this loop get no filter.
        for (QWidget* w : box->findChildren<QWidget*>()) w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        // Only the first Show starts the clock; a child shown later does not begin a new waiting
        // time.
        if (ev->type() == QEvent::Show && !shown_.isValid()) shown_.start();
        if (ev->type() != QEvent::KeyPress) return false;
        // A repeat is dropped however long the box has been up, so a held Enter cannot answer it
        // until the key is released and pressed again.
        if (static_cast<QKeyEvent*>(ev)->isAutoRepeat()) return true;
        // Returning true swallows the key. A press 100 ms after the showing is dropped, one at 250
        // ms passes, and one before any Show is dropped because the clock is not yet valid.
        return !shown_.isValid() || shown_.elapsed() < kReadingMs;
    }

private:
    QElapsedTimer shown_;
};

}  // namespace

void lumwin_detail::guard_typed_ahead(QWidget* dialog) { new TypedAheadGuard(dialog); }

void gfxGuardTypedAhead(GfxWidget dialog) {
    // A handle that yields no widget is passed over.
    if (QWidget* w = gfxQWidget(dialog)) guard_typed_ahead(w);
}

// --- message boxes -------------------------------------------------------------------

void gfxPopupMessageDialogButton(const char* button, const char* text, int kind) {
    gfxTestTrace("message", text);
    if (testmode::on() || !st().app) {
        std::string a;
        // The answer is taken and ignored, so each message uses up one queue entry. With "ok,yes"
        // queued, a message followed by a question takes "ok" for the message and "yes" for the
        // question.
        testmode::next_answer(a);
        return;
    }
    QMessageBox box(kind == GFX_MESSAGE_ERROR     ? QMessageBox::Critical
                    : kind == GFX_MESSAGE_WARNING ? QMessageBox::Warning
                                                  : QMessageBox::Information,
                    QApplication::applicationName(), q(text), QMessageBox::NoButton, st().top);
    box.addButton(q(button ? button : "OK"), QMessageBox::AcceptRole);
    // This comes after addButton, because the guard filters only the widgets that exist when it is
    // made.
    guard_typed_ahead(&box);
    box.exec();
}
void gfxPopupMessageDialog(const char* text, int kind) { gfxPopupMessageDialogButton("OK", text, kind); }

// Returns 1 for yes and 0 for no. A default_button of 2 puts Enter on the No button; any other
// value puts it on Yes.
int gfxPopupYesNoDialog(const char* text, const char* yes, const char* no, int default_button, int kind) {
    if (testmode::on() || !st().app) {
        std::string a;
        // An empty queue counts as yes, while a queued answer that is_yes does not know, such as
        // "maybe", counts as no.
        int r = testmode::next_answer(a) ? (testmode::is_yes(a) ? 1 : 0) : 1;
        gfxTestTrace(r ? "ask-yes" : "ask-no", text);
        return r;
    }
    QMessageBox box(kind == GFX_MESSAGE_ERROR     ? QMessageBox::Critical
                    : kind == GFX_MESSAGE_WARNING ? QMessageBox::Warning
                                                  : QMessageBox::Question,
                    QApplication::applicationName(), q(text), QMessageBox::NoButton, st().top);
    QPushButton* y = box.addButton(q(yes ? yes : "Yes"), QMessageBox::YesRole);
    QPushButton* n = box.addButton(q(no ? no : "No"), QMessageBox::NoRole);
    box.setDefaultButton(default_button == 2 ? n : y);
    // Escape and closing the window count as the No button, so both return 0.
    box.setEscapeButton(n);
    guard_typed_ahead(&box);
    box.exec();
    return box.clickedButton() == y ? 1 : 0;
}

// Returns 1 with the text in buf, or 0 on cancel with buf left as it was. Under scripted answers
// the initial text is not used.
int gfxPopupTextDialog(const char* prompt, const char* initial, char* buf, int size) {
    if (testmode::on() || !st().app) {
        std::string a;
        // An empty answer is accepted here as empty text, whereas scripted_finder takes it as a
        // cancel.
        bool got = testmode::next_answer(a) && a != "cancel";
        gfxTestTrace(got ? "text" : "text-cancelled", prompt);
        if (!got) return 0;
        copy_out(buf, size, QString::fromStdString(a));
        return 1;
    }
    bool ok = false;
    QString t = QInputDialog::getText(st().top, QApplication::applicationName(), q(prompt), QLineEdit::Normal,
                                      q(initial), &ok);
    // The flag is what tells a cancel from an empty text that was confirmed.
    if (!ok) return 0;
    copy_out(buf, size, t);
    return 1;
}

void gfxMessageBoxArgs(const char* catalogue, int number, const MsgArg* args, int count) {
    // The temporary byte array lives until the end of the whole statement, so the pointer stays
    // valid while the box is open.
    gfxPopupMessageDialog(msg_text(catalogue, number, args, count).toUtf8().constData(), 0);
}

int gfxMessageConfirmArgs(const char* catalogue, int number, const MsgArg* args, int count) {
    return gfxPopupYesNoDialog(msg_text(catalogue, number, args, count).toUtf8().constData(), "Yes", "No", 1,
                               GFX_MESSAGE_INFO);
}

int gfxMessageConfirmDiscardArgs(const char* catalogue, int number, const MsgArg* args, int count) {
    // The 2 makes No the default, so a plain Enter keeps the work; gfxMessageConfirmArgs passes 1
    // and defaults to Yes.
    return gfxPopupYesNoDialog(msg_text(catalogue, number, args, count).toUtf8().constData(), "Yes", "No", 2,
                               GFX_MESSAGE_WARNING);
}

void gfxIOMessage(const char* path, int mode) {
    QString t = mode == GFX_IO_WRITE ? QString("Cannot write the file %1.").arg(q(path))
                                     : QString("Cannot read the file %1.").arg(q(path));
    gfxPopupMessageDialog(t.toUtf8().constData(), GFX_MESSAGE_WARNING);
}

// --- file finder ---------------------------------------------------------------------

void gfxInitFinderTool() {}

// Test mode: the finder takes the next scripted answer.
static bool scripted_finder(const char* title, GfxFinderProc proc, void* data) {
    // Returning false tells the caller to open the real dialog; true means that proc has already
    // had its answer.
    if (!testmode::on() && st().app) return false;
    std::string a;
    bool got = testmode::next_answer(a) && a != "cancel" && !a.empty();
    gfxTestTrace(got ? "finder" : "finder-cancelled", title);
    // As with the real dialogs, a cancel still calls proc, with a null path. The path belongs to a
    // local string, so proc must copy it to keep it.
    if (proc) proc(got ? a.c_str() : nullptr, data);
    return true;
}

// The patterns, each once, as one filter; then every file.
static QString finder_filter(const char* filters) {
    if (!filters || !*filters) return QString();
    QStringList patterns = q(filters).split(';', Qt::SkipEmptyParts);
    patterns.removeDuplicates();
    // For example, "*.vzd;*.g;*.vzd" becomes "*.vzd *.g;;All files (*)": blanks join patterns
    // within one filter, and the double semicolon starts the next.
    return patterns.join(' ') + ";;All files (*)";
}

void gfxPopupFinderToolAt(GfxWidget parent, int mode, const char* title, const char* start, const char* filters, int x,
                          int y, GfxFinderProc proc, void* data) {
    if (scripted_finder(title, proc, data)) return;
    // The dialog is built by hand because the static QFileDialog calls used by gfxPopupFinderTool
    // take no position.
    QFileDialog dlg(parent ? gfxQWidget(parent) : st().top, q(title), q_path(start), finder_filter(filters));
    if (mode == GFX_FIND_SAVE) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
    } else if (mode == GFX_FIND_FOLDER) {
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    place_window(&dlg, x, y);
    QString path;
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) path = dlg.selectedFiles().front();
    // This named string keeps the bytes alive while proc runs.
    std::string s = path.toStdString();
    if (proc) proc(path.isEmpty() ? nullptr : s.c_str(), data);
}

void gfxPopupFinderTool(GfxWidget parent, int mode, const char* title, const char* start, const char* filters,
                        GfxFinderProc proc, void* data) {
    if (scripted_finder(title, proc, data)) return;
    QWidget* p = parent ? gfxQWidget(parent) : st().top;
    QString filter = finder_filter(filters);
    QString path;
    switch (mode) {
    case GFX_FIND_SAVE: path = QFileDialog::getSaveFileName(p, q(title), q_path(start), filter); break;
    // A folder choice has no use for the file patterns, so the filter is left out.
    case GFX_FIND_FOLDER: path = QFileDialog::getExistingDirectory(p, q(title), q_path(start)); break;
    default: path = QFileDialog::getOpenFileName(p, q(title), q_path(start), filter); break;
    }
    std::string s = path.toStdString();
    if (proc) proc(path.isEmpty() ? nullptr : s.c_str(), data);
}

// --- fonts ------------------------------------------------------------------------

int gfxGenerateFontList(char*** names, int* count) {
    // The outputs are cleared before any check, so after a failure the caller holds a null list
    // and a zero count.
    if (names) *names = nullptr;
    if (count) *count = 0;
    // The font database needs a running QGuiApplication.
    if (!names || !count || !QGuiApplication::instance()) return -1;
    QStringList families = QFontDatabase::families();
    // Ignoring case puts "Arial" and "arial" side by side, which lets the loop below find
    // duplicates by looking only at the last name kept.
    std::sort(families.begin(), families.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    std::vector<std::string> list;
    for (const QString& f : families) {
        if (f.isEmpty()) continue;
        if (!list.empty() && QString::compare(q(list.back().c_str()), f, Qt::CaseInsensitive) == 0) continue;
        list.push_back(f.toStdString());
    }
    // No families is a success with a null list, not an error.
    if (list.empty()) return 0;
    auto** out = static_cast<char**>(std::calloc(list.size(), sizeof(char*)));
    if (!out) return -1;
    for (size_t i = 0; i < list.size(); ++i) {
        out[i] = static_cast<char*>(std::malloc(list[i].size() + 1));
        if (!out[i]) {
            // Only the first i names have been allocated. The caller's pointer is still null, as
            // it is set only once the whole list is built.
            gfxFreeFontList(&out, static_cast<int>(i));
            return -1;
        }
        std::memcpy(out[i], list[i].c_str(), list[i].size() + 1);
    }
    *names = out;
    *count = static_cast<int>(list.size());
    return 0;
}

// The count must be the one gfxGenerateFontList gave. The pointer is nulled at the end, so a
// second call does nothing.
void gfxFreeFontList(char*** names, int count) {
    if (!names || !*names) return;
    for (int i = 0; i < count; ++i) std::free((*names)[i]);
    std::free(*names);
    *names = nullptr;
}
