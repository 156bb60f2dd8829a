// lumwin: the widget layer over Qt 6 Widgets: the application and top-level
// window, placement, canvases, popups, generic widgets, fields, menus, the
// console and the status bar. Message boxes and the file finder are in
// lumwin_dialogs.cpp, the settings store in lumwin_settings.cpp, printing
// in lumwin_print.cpp and the scripted answers in testmode.cpp.
//
// Design. The layer is one process-wide State (lumwin_internal.h): the
// application, the top-level window, the close and key procedures, the
// pending timeouts and the printing set-up. Widgets are handed out as
// opaque handles (the QWidget pointer); a handle is valid until its widget
// is destroyed. Qt callbacks only call the procedures the program gave
// (which queue input, never run commands) and never throw. Modal dialogs
// run their own loop until closed, or in test mode take the next scripted
// answer without opening at all, so no headless run can block.
#include "platform/lumwin/lumwin.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QCheckBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSlider>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QDir>
#include <QFile>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin_internal.h"
#include "platform/lumwin/lumwin_qt.h"
#include "platform/lumwin/testmode.h"

namespace lumwin_detail {

// --- process-wide state ------------------------------------------------------

int g_argc = 1;
// QApplication keeps references to argc and argv for its whole life, so these have static storage
// and not that of gfxInitialize's stack. The name is a writable array because argv takes char*,
// not const char*.
char g_arg0[] = "quarn";
char* g_argv[] = {g_arg0, nullptr};

// Name of the dynamic property that holds a widget's user data. gfxCreatePopupMenuForm writes it
// directly, so it must store the same type, quintptr, that gfxGetUserData reads back.
const char* kUserData = "gfx_user_data";

// Installed on the application, so it sees a key press before the widget it is meant for.
// Returning true consumes the key, and returning false lets Qt deliver it as usual.
class KeyFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* obj, QEvent* ev) override;
};

bool KeyFilter::eventFilter(QObject* obj, QEvent* ev) {
    // The filter stays on the application after gfxDestroyToplevel, so a null top must end here
    // before it is compared with any widget's window.
    if (ev->type() != QEvent::KeyPress || !st().key_proc || !st().top) return false;
    auto* w = qobject_cast<QWidget*>(obj);
    // A QWindow gets key events too and fails the cast, so a key is handled once, at the widget.
    // Popups and dialogs have another window() and keep their keys.
    if (!w || w->window() != st().top) return false;
    // Text fields of the main window keep their keys.
    if (qobject_cast<QLineEdit*>(w)) return false;
    // A read-only text widget has no use for typed keys, so its keys go on to the key procedure.
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w); pe && !pe->isReadOnly()) return false;
    auto* ke = static_cast<QKeyEvent*>(ev);
    int code = gfxTranslateKey(ke->key(), ke->text().toUtf8().constData());
    // Keys without a code, such as Shift pressed alone, which carries no text, go on to Qt.
    if (code < 0) return false;
    st().key_proc(code);
    return true;
}

// Sunken, framed and raised borders share one shape. What tells a sunken one apart is the shadow,
// which make_frame sets.
QFrame::Shape shape_for(int border) {
    switch (border) {
    case GFX_BORDER_SUNKEN:
    case GFX_BORDER_FRAMED:
    case GFX_BORDER_RAISED: return QFrame::StyledPanel;
    default: return QFrame::NoFrame;
    }
}

// Adds a new child to its parent's layout (when it has one).
void attach(QWidget* parent, QWidget* child) {
    // A widget without a parent is a window of its own, and no layout takes it.
    if (!parent) return;
    if (auto* sp = qobject_cast<QSplitter*>(parent)) {
        sp->addWidget(child);
        return;
    }
    // A QMainWindow has an internal layout of its own, so it must be caught before the general
    // case at the end, which would add the child to that layout.
    if (auto* mw = qobject_cast<QMainWindow*>(parent)) {
        // Only the first child becomes the central widget. Setting a second one would make Qt
        // delete the first, so later children just stay children of the window, without a place in
        // it.
        if (!mw->centralWidget()) mw->setCentralWidget(child);
        return;
    }
    if (auto* sa = qobject_cast<QScrollArea*>(parent)) {
        // A scrolled window's children go into its content column.
        if (sa->widget() && sa->widget()->layout()) sa->widget()->layout()->addWidget(child);
        return;
    }
    if (parent->layout()) parent->layout()->addWidget(child);
}

// Makes the frame behind forms, rows and columns. The layout is created with the frame as its
// parent, so the frame owns it, and attach() finds it through layout() when children are added
// later.
QFrame* make_frame(GfxWidget parent, const char* name, int border, int margin, int spacing, bool row) {
    QWidget* p = gfxQWidget(parent);
    auto* f = new QFrame(p);
    if (name) f->setObjectName(name);
    f->setFrameShape(shape_for(border));
    f->setFrameShadow(border == GFX_BORDER_SUNKEN ? QFrame::Sunken : QFrame::Raised);
    QBoxLayout* l = row ? static_cast<QBoxLayout*>(new QHBoxLayout(f)) : static_cast<QBoxLayout*>(new QVBoxLayout(f));
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    // This aligns the layout as a whole: children keep their natural length, packed at the left of
    // a row or the top of a column, and are not spread over the spare room. gfxSetStretch undoes
    // this for a child that should grow.
    l->setAlignment(row ? Qt::AlignLeft : Qt::AlignTop);
    attach(p, f);
    return f;
}

// --- placement ---------------------------------------------------------------

QRect screen_area(QWidget* w) {
    // Picks the screen in order: the one showing the main window, so that popups open beside it,
    // then the widget's own, then the primary one. The fixed rectangle is for the case where Qt
    // reports no screen at all.
    QScreen* screen = nullptr;
    if (st().top && st().top->isVisible()) screen = st().top->screen();
    if (!screen && w) screen = w->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 960);
}

// The upper-left corner of a window of the given size placed at (x, y): a
// screen position, the pointer (GFX_AT_POINTER) or the main window's centre,
// kept inside the screen.
QPoint placement(QWidget* w, QSize size, int x, int y, bool menu = false) {
    const QRect area = screen_area(w);
    QPoint at;
    // Both coordinates must be zero or more to count as a position. Any other pair except the
    // pointer value means centring, so (-5, 100) centres the window. gfxPositionBeside relies on
    // this when it cuts its results off at 0.
    if (x >= 0 && y >= 0) {
        at = QPoint(x, y);
    } else if (x == GFX_AT_POINTER && y == GFX_AT_POINTER) {
        // A menu opens with its first entry under the pointer.
        at = menu ? QCursor::pos() : QCursor::pos() - QPoint(size.width() / 2, 20);
    } else {
        // Before the main window is visible there is nothing to centre over, so the screen's free
        // area stands in for it.
        const QRect ref = st().top && st().top->isVisible() ? st().top->frameGeometry() : area;
        at = ref.center() - QPoint(size.width() / 2, size.height() / 2);
    }
    // The upper limit is applied first and the lower one last, so a window larger than the screen
    // keeps its upper-left corner in view. With an area 1280 wide from 0, a window 300 wide asked
    // for at 1100 goes to 980. One 1400 wide gets -120 from the first step and 0 from the second.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height())));
    return at;
}

// The size a window is shown at: its natural size before it is first shown.
QSize shown_size(QWidget* w) {
    // This really resizes the hidden widget, as Qt has not laid it out yet and its current size
    // means little. It applies to every hidden widget, also one shown before and hidden again, so
    // a size set while hidden does not last through placement.
    if (!w->isVisible()) w->adjustSize();
    return w->size();
}

void place_window(QWidget* w, int x, int y) {
    if (!w) return;
    w->move(placement(w, shown_size(w), x, y));
}

// Red is in the lowest byte: 0x102030 gives red 0x30, green 0x20 and blue 0x10. Bits above the
// 24th are ignored. to_bgr is the inverse for opaque colours and drops the alpha value.
QColor from_bgr(unsigned c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }
unsigned to_bgr(const QColor& c) {
    return static_cast<unsigned>(c.red()) | (static_cast<unsigned>(c.green()) << 8) |
           (static_cast<unsigned>(c.blue()) << 16);
}

// --- canvas ------------------------------------------------------------------

class Canvas : public QWidget {
public:
    Canvas(QWidget* parent, int w, int h) : QWidget(parent), w_(w), h_(h) {
        // Qt no longer clears the background before a paint event, so each branch of paintEvent
        // has to cover the whole exposed rectangle. The same holds for a painter set from outside.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Without tracking, Qt sends move events only while a button is down, and GFX_MOUSE_MOVE
        // would never be reported.
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
        setMinimumSize(100, 80);
    }
    // Only the preferred size given at creation. A layout may make the canvas larger, or smaller
    // down to the minimum size, so drawing code must ask for the actual size.
    QSize sizeHint() const override { return QSize(w_, h_); }

    GfxExposeProc expose = nullptr;
    void* expose_data = nullptr;
    GfxMouseProc mouse = nullptr;
    void* mouse_data = nullptr;
    GfxDropProc drop = nullptr;
    GfxCanvasPainter painter;
    std::function<void(int, int)> resized;
    QPixmap held;  // shown in place of the painter while set

protected:
    void paintEvent(QPaintEvent* ev) override {
        QPainter p(this);
        if (!held.isNull()) {
            // The held picture has the size the canvas had when it was taken. If the canvas has
            // grown since, the strip around the picture must be filled here.
            p.fillRect(ev->rect(), Qt::white);
            p.drawPixmap(0, 0, held);
        } else if (painter) {
            painter(p, ev->rect());
        } else {
            p.fillRect(ev->rect(), palette().color(QPalette::Window));
        }
        p.end();
        // Resizing and showing only set the flag, so several resizes before the next paint lead to
        // one expose call. An update() made by that callback paints again with the flag clear,
        // which is why the redraw does not repeat forever.
        if (pending_expose_) {
            // The expose callback redraws the display; it runs after the
            // paint event, never inside it.
            pending_expose_ = false;
            // The canvas is the timer's context object, so a canvas destroyed before the timer
            // fires cancels the call. The callback is looked up when it fires, not when it is
            // queued.
            QTimer::singleShot(0, this, [this] {
                if (expose) expose(gfxHandle(this), expose_data);
            });
        }
    }
    void resizeEvent(QResizeEvent*) override {
        // Runs at once, ahead of the paint and of the expose callback, so the handler can adapt
        // its picture to the new size before anything is drawn at that size.
        if (resized) resized(width(), height());
        pending_expose_ = true;
    }
    void showEvent(QShowEvent*) override { pending_expose_ = true; }
    void mousePressEvent(QMouseEvent* e) override { send(GFX_MOUSE_PRESS, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { send(GFX_MOUSE_RELEASE, e); }
    void mouseMoveEvent(QMouseEvent* e) override {
        send(e->buttons() != Qt::NoButton ? GFX_MOUSE_DRAG : GFX_MOUSE_MOVE, e);
    }
    void wheelEvent(QWheelEvent* e) override {
        if (!mouse) return;
        // angleDelta is in eighths of a degree; a common mouse wheel gives 120 a notch, and smooth
        // devices give smaller steps. A purely sideways scroll is reported too, with a delta of 0.
        GfxMouseEvent m{GFX_MOUSE_WHEEL, GFX_BUTTON_NONE, static_cast<int>(e->position().x()),
                        static_cast<int>(e->position().y()), e->angleDelta().y()};
        mouse(gfxHandle(this), &m, mouse_data);
    }
    void dragEnterEvent(QDragEnterEvent* e) override {
        // Qt sends a drop event only to a widget that accepted the drag on entry, so a canvas
        // without a drop procedure refuses it here.
        if (drop && e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override {
        if (!drop) return;
        std::vector<std::string> files;
        // All strings are stored before any pointer is taken: a growing vector moves its strings,
        // and pointers into them would go stale. A URL that is not a local file gives an empty
        // name and still counts as an entry.
        for (const QUrl& u : e->mimeData()->urls()) files.push_back(u.toLocalFile().toStdString());
        std::vector<const char*> ptrs;
        for (auto& f : files) ptrs.push_back(f.c_str());
        // The names live in local vectors, so the pointers are good only during this call. A
        // procedure that needs them later must copy them.
        drop(ptrs.data(), static_cast<int>(ptrs.size()));
        e->acceptProposedAction();
    }

private:
    static int button_of(Qt::MouseButton b) {
        switch (b) {
        case Qt::LeftButton: return GFX_BUTTON_LEFT;
        case Qt::MiddleButton: return GFX_BUTTON_MIDDLE;
        case Qt::RightButton: return GFX_BUTTON_RIGHT;
        default: return GFX_BUTTON_NONE;
        }
    }
    // Builds the event for press, release, drag and move. Press and release name the button that
    // changed, while a move event carries no such button, so a drag takes it from those held down:
    // left before middle before right. A drag with left and right held reports left.
    void send(int reason, QMouseEvent* e) {
        if (!mouse) return;
        int b = button_of(e->button());
        if (reason == GFX_MOUSE_DRAG) {
            Qt::MouseButtons bs = e->buttons();
            b = (bs & Qt::LeftButton)     ? GFX_BUTTON_LEFT
                : (bs & Qt::MiddleButton) ? GFX_BUTTON_MIDDLE
                : (bs & Qt::RightButton)  ? GFX_BUTTON_RIGHT
                                          : GFX_BUTTON_NONE;
        }
        GfxMouseEvent m{reason, b, static_cast<int>(e->position().x()), static_cast<int>(e->position().y()), 0};
        mouse(gfxHandle(this), &m, mouse_data);
    }
    int w_, h_;
    // Starts true, so the first paint brings an expose call even if no resize came before it.
    bool pending_expose_ = true;
};

// --- status bar --------------------------------------------------------------

// The prompt field changes several times a command (the command, each pick's
// prompt, "Command ?"), and every change lays out and paints the status bar
// again: a replay with echo spent more on that than on its commands. The
// label takes the newest text before the program waits for input and at the
// latest after kShowMs; `prompt_text` is always the newest.
class StatusBar : public QStatusBar {
public:
    static constexpr int kShowMs = 40;
    explicit StatusBar(QWidget* parent) : QStatusBar(parent) {
        timer.setSingleShot(true);
        timer.setInterval(kShowMs);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { show_prompt(); });
        // Every live bar is registered here, and the destructor takes it out, so show_all can
        // reach the bars without a handle and never meets a deleted one.
        all().insert(this);
        prompt = new QLabel(this);
        prompt->setObjectName("status_prompt");
        prompt->setTextFormat(Qt::PlainText);
        addWidget(prompt, 1);
        help = new QLabel(this);
        help->setObjectName("status_help");
        help->setTextFormat(Qt::PlainText);
        addWidget(help, 1);
        progress = new QProgressBar(this);
        progress->setRange(0, 100);
        progress->setMaximumWidth(160);
        progress->hide();
        addPermanentWidget(progress);
    }
    ~StatusBar() override { all().erase(this); }
    void set_prompt(const char* text) {
        prompt_text = text ? text : "";
        // A running timer is not restarted, or a steady stream of prompts would put off the
        // display for as long as it lasted. With prompts at 0, 10 and 30 ms, the label changes
        // once, at 40 ms, to the third.
        if (!timer.isActive()) timer.start();
    }
    void show_prompt() {
        timer.stop();
        const QString text = q(prompt_text.c_str());
        // Setting even an equal text can cost a layout and a paint, so an unchanged prompt is
        // skipped.
        if (prompt->text() != text) prompt->setText(text);
    }
    static std::set<StatusBar*>& all() {
        static std::set<StatusBar*> bars;
        return bars;
    }
    static void show_all() {
        for (StatusBar* b : all()) b->show_prompt();
    }
    QTimer timer;
    QLabel* prompt;
    QLabel* help;
    QProgressBar* progress;
    // Value labels in field order, the index being the field number used by gfxSetStatusValue. The
    // bar owns them as child widgets; gfxInitStatusValues deletes and rebuilds them.
    std::vector<QLabel*> fields;
    std::string prompt_text;
};

// dynamic_cast, because StatusBar does not declare Q_OBJECT and qobject_cast could not tell it
// from another QStatusBar. A null handle or another kind of widget gives null, which the callers
// test.
StatusBar* as_status(GfxWidget w) { return dynamic_cast<StatusBar*>(gfxQWidget(w)); }

// --- popups ------------------------------------------------------------------

class Popup : public QWidget {
public:
    // Qt::Window makes it a separate window although it has a parent. The parent still owns it, so
    // destroying the main window destroys its popups as well.
    Popup() : QWidget(st().top, Qt::Window) {
        auto* l = new QVBoxLayout(this);
        l->setContentsMargins(8, 8, 8, 8);
    }
    GfxCloseProc close_proc = nullptr;
    void* close_data = nullptr;
    bool transient = false;  // opens over the main window; Escape closes it

    // show() and hide() come through here, so a transient popup is centred whichever way it is
    // opened. As it happens after gfxMapPopup has placed the window, it overrides the position
    // given there.
    void setVisible(bool visible) override {
        if (visible && transient && parentWidget()) {
            // Centred over the main window, wherever the window manager
            // would have put a new window.
            adjustSize();
            const QRect over = parentWidget()->window()->frameGeometry();
            QRect r(QPoint(0, 0), frameGeometry().size());
            r.moveCenter(over.center());
            move(r.topLeft());
        }
        QWidget::setVisible(visible);
        if (visible && transient) {
            // Activation has an effect only on a window that is already visible, so both calls
            // follow the base class call.
            raise();
            activateWindow();
        }
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (transient && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
            // close() goes through closeEvent, so Escape and the window's close button end the
            // same way, with the close procedure deciding when there is one.
            close();
            e->accept();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (close_proc) {
            // With a close procedure the window stays open: the procedure itself has to hide or
            // destroy it. Without one, accepting the event lets Qt hide the window.
            e->ignore();
            close_proc(gfxHandle(this), close_data);
        } else {
            e->accept();
        }
    }
};

// Buttons with help show it as their tooltip and, while the pointer is on
// them, in the help text of the status bar.
class HelpFilter : public QObject {
public:
    // Made with the watched widget as parent, so the filter is deleted together with it. A null
    // proc means the tooltip already set on the widget is used as it stands.
    HelpFilter(QObject* parent, GfxHelpProc p, void* d) : QObject(parent), proc(p), data(d) {}
    bool eventFilter(QObject* obj, QEvent* ev) override {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w) return false;
        if (ev->type() == QEvent::ToolTip || ev->type() == QEvent::Enter) {
            // The help text is asked for afresh before Qt shows the tooltip, so it may depend on
            // the program's current state. The filter returns false, and Qt then goes on to show
            // the updated text.
            if (proc) w->setToolTip(q(proc(gfxHandle(w), data)));
            if (ev->type() == QEvent::Enter && st().status)
                gfxSetStatusHelp(st().status, w->toolTip().toUtf8().constData());
        } else if (ev->type() == QEvent::Leave && st().status) {
            gfxSetStatusHelp(st().status, "");
        }
        return false;
    }
    GfxHelpProc proc;
    void* data;
};

// The state is built on first use, so code that runs during static initialisation may call this
// too.
State& st() {
    static State s;
    return s;
}

// Texts handed out stay valid until the next call of the same getter.
const char* keep(std::string& slot, const QString& s) {
    // Each getter passes its own static slot, so different getters do not disturb each other, but
    // two calls of one getter do. Comparing gfxGetLabelText(a) with gfxGetLabelText(b) compares
    // one buffer with itself; copy the first text before asking for the second.
    slot = s.toStdString();
    return slot.c_str();
}

// Converts program text for Qt, by way of gfxTextToUtf8 because the bytes need not be valid UTF-8.
// File paths go through q_path instead, which follows the encoding of file names.
QString q(const char* s) {
    if (!s) return QString();
    const std::string utf8 = gfxTextToUtf8(s);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString q_path(const char* path) { return path ? QFile::decodeName(path) : QString(); }

void copy_out(char* buf, int size, const QString& text) {
    if (!buf || size <= 0) return;
    QByteArray b = text.toUtf8();
    // size includes the ending zero: with size 8, a text of 10 bytes is cut to 7 and the zero goes
    // in the last place. The cut counts bytes, not characters.
    int n = b.size() < size - 1 ? static_cast<int>(b.size()) : size - 1;
    std::memcpy(buf, b.constData(), static_cast<size_t>(n));
    buf[n] = 0;
}

QString msg_text(const char* catalogue, int number, const MsgArg* args, int count) {
    // The text is allocated for the caller, so it is converted first and then released with
    // gfxFreeSys. When there is no text, the result is the catalogue name and the number, such as
    // "errors 12", so the message can still be traced.
    if (char* t = gfxGetMsgText_va(catalogue, number, args, count)) {
        QString r = q(t);
        gfxFreeSys(&t, 1);
        return r;
    }
    return QString("%1 %2").arg(q(catalogue)).arg(number);
}

QSettings& settings() {
    static QSettings* s = nullptr;
    // Never deleted, so no destructor runs at exit to write the file. A change that must be on
    // disk at a known moment needs sync(), as in gfxSaveToplevelGeometry.
    if (!s) s = new QSettings(QSettings::IniFormat, QSettings::UserScope, "quarn", "quarn");
    return *s;
}

QString reg_path(const char* key, const char* name) {
    QString k = q(key);
    // The slash is QSettings' group separator: key "a" and name "b" give "a/b". With an empty key
    // the name stands at the top level, without a leading slash.
    return k.isEmpty() ? q(name) : k + "/" + q(name);
}

}  // namespace lumwin_detail

using namespace lumwin_detail;

// ============================================================================

QWidget* gfxQWidget(GfxWidget w) { return reinterpret_cast<QWidget*>(w); }
// The cast round trip is exact only because both sides use QWidget*. A pointer to a derived class
// is converted to QWidget* on the way in, and must not be cast to a handle directly.
GfxWidget gfxHandle(QWidget* w) { return reinterpret_cast<GfxWidget>(w); }

int gfxInitialize(const char* app_name, void*, int, GfxCloseHandler close_handler) {
    State& s = st();
    s.close_handler = close_handler;
    // An application made elsewhere is taken over, and own_app is set only for the one made here.
    // If the existing object is a plain QCoreApplication, no widgets can be made: the function
    // returns -1 before it creates a window.
    if (!QApplication::instance()) {
        s.app = new QApplication(g_argc, g_argv);
        s.own_app = true;
    } else {
        s.app = qobject_cast<QApplication*>(QApplication::instance());
        if (!s.app) return -1;
    }
    // Qt has set the user's locale; every number the program reads or
    // prints uses the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(q(app_name));
    // A repeated call while the window exists changes the close handler and the application name
    // but keeps the window and its title. It also adds no second key filter.
    if (!s.top) {
        s.top = new TopLevel();
        s.top->setWindowTitle(q(app_name));
        s.app->installEventFilter(new KeyFilter(s.app));
    }
    testmode::on();
    return 0;
}

bool gfxInitialized() { return st().top != nullptr; }
GfxWidget gfxToplevel() { return gfxHandle(st().top); }

namespace {

const char* const kToplevelGeometry = "geometry/main_window";

QString rect_text(const QRect& r) {
    return QString("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The main window's place on a first start: most of the screen's free area,
// centred, and no less than its content needs while the screen has room.
QRect first_start_geometry(const QRect& area, QSize least) {
    // The size is 17/20 of the area, raised to what the content needs, then cut to the area, so
    // the area wins. On 1920 by 1040 that is 1632 by 884, and content needing a width of 1700
    // makes it 1700 by 884.
    QRect r(QPoint(0, 0),
            QSize(area.width() * 17 / 20, area.height() * 17 / 20).expandedTo(least).boundedTo(area.size()));
    r.moveCenter(area.center());
    return r;
}

// A window's place kept inside a screen's free area, no smaller than the
// window's content allows while the area has room.
QRect fit_inside(QRect r, QSize least, const QRect& area) {
    // Size first, position second, since the limits on the position depend on the final width and
    // height. In an area 1920 wide from 0, a window 800 wide at 1500 moves to 1120. One as large
    // as the area ends in its corner.
    r.setSize(r.size().expandedTo(least).boundedTo(area.size()));
    r.moveLeft(std::max(area.left(), std::min(r.left(), area.right() + 1 - r.width())));
    r.moveTop(std::max(area.top(), std::min(r.top(), area.bottom() + 1 - r.height())));
    return r;
}

// Before its first showing the main window takes the place it had when the
// program last ended, else most of the screen, centred. A place saved on a
// screen of quite another size is not taken. A place set by the caller
// stays as it is. Returns whether the window was placed.
bool place_toplevel(TopLevel* top) {
    // Qt sets these two attributes on an explicit resize or move, which is how a place chosen by
    // the caller is recognised. The placement below sets them as well, so a window hidden and
    // mapped again stays where it was.
    if (top->isVisible() || top->testAttribute(Qt::WA_Resized) || top->testAttribute(Qt::WA_Moved)) return false;
    const QByteArray saved = settings().value(kToplevelGeometry).toByteArray();
    // restoreGeometry returns false for bytes it does not accept, and that leads to the
    // first-start place just as an empty setting does.
    if (saved.isEmpty() || !top->restoreGeometry(saved))
        top->setGeometry(first_start_geometry(screen_area(top), top->minimumSizeHint()));
    return true;
}

// Once shown, with its frame, the main window is kept inside its screen.
void keep_inside_screen(TopLevel* top) {
    const QRect area = screen_area(top);
    const QRect frame = top->frameGeometry();
    // The room taken by the frame, known only once the window is shown. A frame of 1000 by 740
    // around a content of 990 by 700 gives 10 by 40.
    const QSize margins = frame.size() - top->size();
    const QRect fitted = fit_inside(frame, top->minimumSizeHint() + margins, area);
    if (fitted == frame) return;
    // resize() takes the size without the frame, whereas move() places the frame's corner, so the
    // margins come off the size alone.
    top->resize(fitted.size() - margins);
    top->move(fitted.topLeft());
}

}  // namespace

void gfxMapToplevel(int iconic) {
    TopLevel* top = st().top;
    if (!top) return;
    // Placing comes before the window is shown, so it does not appear in one place and jump to
    // another; the correction afterwards needs the real frame. A window the caller placed gets
    // neither.
    const bool placed = place_toplevel(top);
    if (iconic) top->showMinimized();
    else top->show();
    if (placed) keep_inside_screen(top);
    if (testmode::on())
        gfxTestTrace("window",
                     (rect_text(top->frameGeometry()) + " on " + rect_text(screen_area(top))).toUtf8().constData());
}

void gfxSaveToplevelGeometry() {
    TopLevel* top = st().top;
    // A hidden or never shown window is not saved, so the place stored earlier survives. This
    // means the call has to come before gfxDestroyToplevel.
    if (!top || !top->isVisible()) return;
    settings().setValue(kToplevelGeometry, top->saveGeometry());
    settings().sync();
}

void gfxDestroyToplevel() {
    if (!st().top) return;
    // All child widgets go with the window, popups and popup menus included, so their handles are
    // invalid from here on. Clearing the pointer is what stops the key filter, which remains
    // installed.
    delete st().top;
    st().top = nullptr;
}

void gfxSetTitle(const char* title) {
    // The title is kept apart from the window, so it can be set and read while there is none. The
    // pointer from gfxGetTitle is good until the next gfxSetTitle.
    st().title = title ? title : "";
    if (st().top) st().top->setWindowTitle(q(title));
    gfxTestTrace("title", title);
}

const char* gfxGetTitle() { return st().title.c_str(); }

void gfxFlushInput() {
    if (!st().app) return;
    // Handles what is already waiting and returns without blocking, unlike gfx1Event, which waits
    // when there is nothing to do.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int gfx1Event() {
    if (!st().app) return 0;
    // What was printed shows before the program waits.
    gfxREConsoleFlush();
    // Together with the console flush this shows delayed text before a wait that may be long. Both
    // also stop their timers, so the wait is not broken off for text that is already on the
    // screen.
    StatusBar::show_all();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return 1;
}

// Runs proc once after ms milliseconds and returns an id for gfxRemoveTimeout. Ids come from a
// counter, so an old id does not come to mean a newer timeout. A negative delay counts as 0, which
// still runs from the event loop and not inside this call.
int gfxAddTimeout(int ms, GfxTimeoutProc proc, void* data) {
    State& s = st();
    int id = s.next_timeout++;
    auto* t = new QTimer(QCoreApplication::instance());
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, [id, proc, data] {
        auto it = st().timeouts.find(id);
        if (it == st().timeouts.end()) return;
        // The timer is emitting its signal at this point, so it cannot be deleted directly. The
        // entry leaves the table before proc runs, so proc may add timeouts, and removing its own
        // id does nothing.
        if (it->second) it->second->deleteLater();
        st().timeouts.erase(it);
        if (proc) proc(data);
    });
    s.timeouts[id] = t;
    t->start(ms < 0 ? 0 : ms);
    return id;
}

void gfxRemoveTimeout(int id) {
    auto it = st().timeouts.find(id);
    if (it == st().timeouts.end()) return;
    if (it->second) {
        // deleteLater takes effect only when control is back in the event loop, and a timer left
        // running could fire before that. An id that has already fired, or is unknown, was sorted
        // out above.
        it->second->stop();
        it->second->deleteLater();
    }
    st().timeouts.erase(it);
}

void gfxBeep() {
    if (st().app) QApplication::beep();
}

namespace {
// Menu items are QActions; their handle is a hidden QWidget per item that
// carries the item's user data.
class MenuItem : public QWidget {
public:
    // A child of the menu, so it is deleted with it. The explicit hide() matters: otherwise Qt
    // would show this widget along with the menu, on top of the entries.
    MenuItem(QWidget* parent, QAction* a) : QWidget(parent), action(a) { hide(); }
    QAction* action;
};
}  // namespace

// --- generic widgets ---------------------------------------------------------------

GfxWidget gfxCreateForm(GfxWidget parent, const char* name, int border, int margin) {
    return gfxHandle(make_frame(parent, name, border, margin, 2, false));
}
GfxWidget gfxCreateRow(GfxWidget parent, const char* name, int border, int margin, int spacing) {
    return gfxHandle(make_frame(parent, name, border, margin, spacing, true));
}
GfxWidget gfxCreateColumn(GfxWidget parent, const char* name, int border, int margin, int spacing) {
    return gfxHandle(make_frame(parent, name, border, margin, spacing, false));
}
GfxWidget gfxCreateStub(GfxWidget parent, int width, int height, int border) {
    QWidget* p = gfxQWidget(parent);
    auto* f = new QFrame(p);
    // Any border other than none draws a vertical line, so one call serves as a plain gap or as a
    // separator. The fixed size keeps a layout from stretching it.
    f->setFrameShape(border != GFX_BORDER_NONE ? QFrame::VLine : QFrame::NoFrame);
    f->setFrameShadow(QFrame::Sunken);
    f->setFixedSize(width, height);
    attach(p, f);
    return gfxHandle(f);
}

GfxWidget gfxCreateLabel(GfxWidget parent, const char* name, const char* text, int bold) {
    QWidget* p = gfxQWidget(parent);
    auto* l = new QLabel(q(text), p);
    // By default QLabel guesses the format and would show a text such as "<b>x</b>" as markup.
    // Program text must appear as it is written.
    l->setTextFormat(Qt::PlainText);
    if (name) l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    attach(p, l);
    return gfxHandle(l);
}

void gfxSetLabelText(GfxWidget label, const char* text) {
    auto* l = qobject_cast<QLabel*>(gfxQWidget(label));
    if (!l) return;
    l->setText(q(text));
    // Only a named label is traced, since the name is what identifies it in the test output.
    if (!l->objectName().isEmpty()) gfxTestTrace(("label " + l->objectName().toStdString()).c_str(), text);
}

const char* gfxGetLabelText(GfxWidget label) {
    static std::string slot;
    auto* l = qobject_cast<QLabel*>(gfxQWidget(label));
    return keep(slot, l ? l->text() : QString());
}

GfxWidget gfxCreateButton(GfxWidget parent, const char* name, const char* text, GfxActivateProc proc, void* data) {
    QWidget* p = gfxQWidget(parent);
    auto* b = new QPushButton(q(text), p);
    if (name) b->setObjectName(name);
    // The button is both the sender and the captured object, so the connection ends with it. data
    // is just a pointer passed along, and whoever supplied it must keep it alive as long as the
    // button.
    QObject::connect(b, &QPushButton::clicked, [b, proc, data] {
        if (proc) proc(gfxHandle(b), data);
    });
    attach(p, b);
    return gfxHandle(b);
}

namespace {
// Set through gfxSetImageReader. While its read member is empty, read_quietly is used, and while
// no_image is empty, a bad picture goes unreported.
GfxImageReader image_reader;

bool read_quietly(const char* path, std::string* bytes) { return gfxReadInputFile(path, bytes); }
}  // namespace

void gfxSetImageReader(const GfxImageReader& reader) { image_reader = reader; }

QPixmap gfxReadImage(const char* path) {
    std::string bytes;
    // When the read itself fails, the result is a null pixmap without a call of no_image. That
    // call is kept for bytes that were read but give no picture.
    if (!path || !(image_reader.read ? image_reader.read : read_quietly)(path, &bytes)) return {};
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // The buffer and the reader refer to data without copying it, so data is declared before them
    // and outlives them. With no file name to go by, the format must come from the content.
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage image;
    // A file cut short may give part of its picture: it is refused whole.
    if (bytes.empty() || !reader.read(&image) || image.isNull()) {
        if (image_reader.no_image) image_reader.no_image(path, bytes.empty());
        return {};
    }
    return QPixmap::fromImage(image);
}

GfxWidget gfxCreateToolButton(GfxWidget parent, const char* name, const char* icon_path, const char* help,
                              GfxActivateProc proc, void* data) {
    const QPixmap icon = gfxReadImage(icon_path);
    // The picture is read before any widget is made, so a failure leaves nothing behind in the
    // parent. Callers must expect a null handle.
    if (icon.isNull()) return nullptr;
    QWidget* p = gfxQWidget(parent);
    auto* b = new QToolButton(p);
    if (name) b->setObjectName(name);
    b->setIcon(QIcon(icon));
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    // A click on the tool bar must not take the keyboard away from the canvas or a field being
    // edited.
    b->setFocusPolicy(Qt::NoFocus);
    if (help && *help) {
        b->setToolTip(q(help));
        // With a null proc the filter keeps the fixed tooltip set above and only copies it to the
        // status bar while the pointer is on the button.
        b->installEventFilter(new HelpFilter(b, nullptr, nullptr));
    }
    QObject::connect(b, &QToolButton::clicked, [b, proc, data] {
        if (proc) proc(gfxHandle(b), data);
    });
    attach(p, b);
    return gfxHandle(b);
}

void gfxSetHelpProc(GfxWidget w, GfxHelpProc proc, void* data) {
    QWidget* qw = gfxQWidget(w);
    if (!qw) return;
    qw->installEventFilter(new HelpFilter(qw, proc, data));
    if (proc) qw->setToolTip(q(proc(w, data)));
}

void gfxMapWidget(GfxWidget w) {
    if (QWidget* qw = gfxQWidget(w)) qw->show();
}
void gfxUnmapWidget(GfxWidget w) {
    if (QWidget* qw = gfxQWidget(w)) qw->hide();
}
int gfxIsMapped(GfxWidget w) {
    QWidget* qw = gfxQWidget(w);
    // This asks whether the widget itself was hidden, not whether it can be seen: a child inside a
    // closed popup still counts as mapped.
    return qw && !qw->isHidden() ? 1 : 0;
}
void gfxSetSensitive(GfxWidget w, int flag) {
    if (QWidget* qw = gfxQWidget(w)) qw->setEnabled(flag != 0);
}
void gfxSetInputFocus(GfxWidget w) {
    QWidget* qw = gfxQWidget(w);
    if (!qw) return;
    // The keys go to the widget's window: a popup opened from a menu is
    // given the keyboard the menu handed back to the main window.
    if (QWidget* win = qw->window(); win->isVisible() && !win->isActiveWindow()) win->activateWindow();
    qw->setFocus(Qt::OtherFocusReason);
}
int gfxIsSensitive(GfxWidget w) {
    QWidget* qw = gfxQWidget(w);
    // Disabling a parent disables its children in Qt, so this gives 0 also for a widget that was
    // never switched off itself.
    return qw && qw->isEnabled() ? 1 : 0;
}
void gfxDestroyWidget(GfxWidget w) {
    // The deletion waits until control returns to the event loop, so a widget may be destroyed
    // from its own callback, for instance a button from its click procedure. The handle should not
    // be used after this call.
    if (QWidget* qw = gfxQWidget(w)) qw->deleteLater();
}
void gfxSetUserData(GfxWidget w, void* data) {
    // The pointer is stored as an integer property and is not owned: destroying the widget does
    // not free what it points to. A widget that never had one reads back as null.
    if (QObject* o = gfxQWidget(w)) o->setProperty(kUserData, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
}
void* gfxGetUserData(GfxWidget w) {
    QObject* o = gfxQWidget(w);
    if (!o) return nullptr;
    return reinterpret_cast<void*>(o->property(kUserData).value<quintptr>());
}
const char* gfxWidgetName(GfxWidget w) {
    static std::string slot;
    QObject* o = gfxQWidget(w);
    return keep(slot, o ? o->objectName() : QString());
}
GfxWidget gfxFindWidget(GfxWidget root, const char* name) {
    // A null root searches from the main window. The root itself is tried first, then its
    // descendants at any depth. That takes in popups, and menu entries too, since an entry's
    // hidden widget bears the entry's text as its name.
    QWidget* r = root ? gfxQWidget(root) : st().top;
    if (!r || !name) return nullptr;
    if (r->objectName() == q(name)) return gfxHandle(r);
    return gfxHandle(r->findChild<QWidget*>(q(name)));
}
void gfxSetBold(GfxWidget w, int flag) {
    QWidget* qw = gfxQWidget(w);
    if (!qw) return;
    // A menu entry's handle is its hidden widget, whose font nobody sees, so the font has to be
    // set on the action.
    if (auto* mi = dynamic_cast<MenuItem*>(qw)) {
        QFont f = mi->action->font();
        f.setBold(flag != 0);
        mi->action->setFont(f);
        return;
    }
    QFont f = qw->font();
    f.setBold(flag != 0);
    qw->setFont(f);
}
void gfxWidgetSize(GfxWidget w, int* width, int* height) {
    QWidget* qw = gfxQWidget(w);
    if (width) *width = qw ? qw->width() : 0;
    if (height) *height = qw ? qw->height() : 0;
}
void gfxSetWidgetSize(GfxWidget w, int width, int height) {
    if (QWidget* qw = gfxQWidget(w)) qw->resize(width, height);
}
void gfxSetBackground(GfxWidget w, unsigned colour) {
    QWidget* qw = gfxQWidget(w);
    if (!qw) return;
    QPalette p = qw->palette();
    p.setColor(QPalette::Window, from_bgr(colour));
    qw->setPalette(p);
    // A plain child widget does not paint its own background, so the palette colour would stay
    // invisible without this.
    qw->setAutoFillBackground(true);
    qw->update();
}
unsigned gfxGetBackground(GfxWidget w) {
    QWidget* qw = gfxQWidget(w);
    return qw ? to_bgr(qw->palette().color(QPalette::Window)) : 0;
}
unsigned gfxGetForeground(GfxWidget w) {
    QWidget* qw = gfxQWidget(w);
    return qw ? to_bgr(qw->palette().color(QPalette::WindowText)) : 0;
}

GfxWidget gfxCreateSplitter(GfxWidget parent, const char* name, int vertical) {
    QWidget* p = gfxQWidget(parent);
    auto* s = new QSplitter(vertical ? Qt::Vertical : Qt::Horizontal, p);
    if (name) s->setObjectName(name);
    s->setChildrenCollapsible(false);
    attach(p, s);
    return gfxHandle(s);
}
void gfxSetSplitterSizes(GfxWidget splitter, int first, int second) {
    // If the two sizes do not add up to the splitter's length, Qt shares out the difference in
    // proportion, so they may be given as a ratio.
    if (auto* s = qobject_cast<QSplitter*>(gfxQWidget(splitter))) s->setSizes({first, second});
}
void gfxSetStretch(GfxWidget child, int stretch) {
    QWidget* w = gfxQWidget(child);
    if (!w || !w->parentWidget()) return;
    if (auto* sp = qobject_cast<QSplitter*>(w->parentWidget())) {
        sp->setStretchFactor(sp->indexOf(w), stretch);
        return;
    }
    if (auto* l = qobject_cast<QBoxLayout*>(w->parentWidget()->layout())) {
        l->setStretchFactor(w, stretch);
        if (stretch > 0) {
            // A stretched child fills the cross direction as well.
            l->setAlignment(w, Qt::Alignment());
            // The expanding policy also makes the layout fill its frame, although make_frame
            // aligned it to the left or top. Setting the stretch back to 0 later leaves this
            // policy in place.
            w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        }
    }
}

GfxWidget gfxCreateMainArea(const char* name) {
    if (!st().top) return nullptr;
    auto* f = new QWidget(st().top);
    if (name) f->setObjectName(name);
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    // Qt deletes the central widget that was there before, with everything in it. attach()
    // differs: it leaves an existing central widget alone.
    st().top->setCentralWidget(f);
    return gfxHandle(f);
}

// --- fields, toggles, lists, sliders ------------------------------------------------

GfxWidget gfxCreateTextField(GfxWidget parent, const char* name, const char* text, int columns, GfxChangeProc changed,
                             void* data) {
    QWidget* p = gfxQWidget(parent);
    auto* f = new QLineEdit(q(text), p);
    if (name) f->setObjectName(name);
    // The width is that of a digit times the columns, plus 12 pixels of room for the border: with
    // digits 8 pixels wide, 10 columns need 92. It is a minimum, so wider text scrolls inside the
    // field.
    if (columns > 0) f->setMinimumWidth(f->fontMetrics().horizontalAdvance('0') * columns + 12);
    // Fires when the user ends the entry with Return or leaves the field, not at every key.
    // gfxSetFieldText does not set it off.
    QObject::connect(f, &QLineEdit::editingFinished, [f, changed, data] {
        if (changed) changed(gfxHandle(f), data);
    });
    attach(p, f);
    return gfxHandle(f);
}
namespace {
// The Return-only procedure of a text field.
class ReturnHook : public QObject {
public:
    using QObject::QObject;
    GfxChangeProc proc = nullptr;
    void* data = nullptr;
};
}  // namespace

void gfxSetFieldReturnProc(GfxWidget field, GfxChangeProc proc, void* data) {
    auto* f = qobject_cast<QLineEdit*>(gfxQWidget(field));
    if (!f) return;
    ReturnHook* hook = nullptr;
    for (QObject* o : f->children())
        if ((hook = dynamic_cast<ReturnHook*>(o))) break;
    if (!hook) {
        // The hook is a child of the field and is found again by its type, so a later call just
        // replaces the procedure. A second connection would run both. A null proc switches the
        // hook off.
        hook = new ReturnHook(f);
        // Return emits returnPressed before editingFinished, so this runs
        // before the field's change procedure.
        QObject::connect(f, &QLineEdit::returnPressed, hook, [f, hook] {
            if (hook->proc) hook->proc(gfxHandle(f), hook->data);
        });
    }
    hook->proc = proc;
    hook->data = data;
}

void gfxSetFieldText(GfxWidget field, const char* text) {
    if (auto* f = qobject_cast<QLineEdit*>(gfxQWidget(field))) f->setText(q(text));
}
const char* gfxGetFieldText(GfxWidget field) {
    static std::string slot;
    auto* f = qobject_cast<QLineEdit*>(gfxQWidget(field));
    return keep(slot, f ? f->text() : QString());
}

GfxWidget gfxCreateToggle(GfxWidget parent, const char* name, const char* label, int state, GfxChangeProc changed,
                          void* data) {
    QWidget* p = gfxQWidget(parent);
    auto* t = new QCheckBox(q(label), p);
    if (name) t->setObjectName(name);
    t->setChecked(state != 0);
    // clicked comes from the user alone, while setChecked emits toggled. Setting the state from
    // the program therefore does not call changed.
    QObject::connect(t, &QCheckBox::clicked, [t, changed, data] {
        if (changed) changed(gfxHandle(t), data);
    });
    attach(p, t);
    return gfxHandle(t);
}
void gfxSetToggleState(GfxWidget toggle, int state) {
    if (auto* t = qobject_cast<QCheckBox*>(gfxQWidget(toggle))) t->setChecked(state != 0);
}
int gfxGetToggleState(GfxWidget toggle) {
    auto* t = qobject_cast<QCheckBox*>(gfxQWidget(toggle));
    return t && t->isChecked() ? 1 : 0;
}

GfxWidget gfxCreateList(GfxWidget parent, const char* name, int rows, GfxChangeProc select, void* data) {
    QWidget* p = gfxQWidget(parent);
    auto* l = new QListWidget(p);
    if (name) l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    if (rows > 0) l->setMinimumHeight(l->fontMetrics().lineSpacing() * rows + 8);
    // Only a click on an entry reports, and a click on the entry already selected reports again.
    // gfxSelectListItem and the arrow keys change the selection without a call.
    QObject::connect(l, &QListWidget::itemClicked, [l, select, data](QListWidgetItem*) {
        if (select) select(gfxHandle(l), data);
    });
    attach(p, l);
    return gfxHandle(l);
}
static QListWidget* as_list(GfxWidget w) { return qobject_cast<QListWidget*>(gfxQWidget(w)); }
int gfxAddListItem(GfxWidget list, const char* text, int position) {
    QListWidget* l = as_list(list);
    if (!l) return -1;
    // A position outside 0 to count means the end. In a list of 3 entries, -1 adds at position 3,
    // and that real position is returned.
    if (position < 0 || position > l->count()) position = l->count();
    l->insertItem(position, q(text));
    return position;
}
void gfxClearList(GfxWidget list) {
    if (QListWidget* l = as_list(list)) l->clear();
}
int gfxListCount(GfxWidget list) {
    QListWidget* l = as_list(list);
    return l ? l->count() : 0;
}
const char* gfxListItemText(GfxWidget list, int index) {
    static std::string slot;
    QListWidget* l = as_list(list);
    QListWidgetItem* it = l && index >= 0 && index < l->count() ? l->item(index) : nullptr;
    return keep(slot, it ? it->text() : QString());
}
int gfxListSelected(GfxWidget list) {
    QListWidget* l = as_list(list);
    if (!l) return -1;
    QList<QListWidgetItem*> sel = l->selectedItems();
    return sel.isEmpty() ? -1 : l->row(sel.front());
}
void gfxSelectListItem(GfxWidget list, int index) {
    QListWidget* l = as_list(list);
    if (!l) return;
    // Clearing first means that an index out of range, such as -1, leaves the list with nothing
    // selected.
    l->clearSelection();
    if (index >= 0 && index < l->count()) l->setCurrentRow(index);
}

GfxWidget gfxCreateSlider(GfxWidget parent, const char* name, int min, int max, int value, GfxChangeProc changed,
                          void* data) {
    QWidget* p = gfxQWidget(parent);
    auto* sl = new QSlider(Qt::Horizontal, p);
    if (name) sl->setObjectName(name);
    // The range must come before the value: a new slider goes from 0 to 99 and would cut a value
    // of 250 to 99 even if max is 500. Both are set before the signal is connected, so creation
    // calls no procedure.
    sl->setRange(min, max);
    sl->setValue(value);
    QObject::connect(sl, &QSlider::valueChanged, [sl, changed, data](int) {
        if (changed) changed(gfxHandle(sl), data);
    });
    attach(p, sl);
    return gfxHandle(sl);
}
void gfxSetSliderValue(GfxWidget slider, int value) {
    if (auto* sl = qobject_cast<QSlider*>(gfxQWidget(slider))) {
        QSignalBlocker block(sl);  // a value set by the program is no user change
        sl->setValue(value);
    }
}
int gfxGetSliderValue(GfxWidget slider) {
    auto* sl = qobject_cast<QSlider*>(gfxQWidget(slider));
    return sl ? sl->value() : 0;
}

// --- menus ---------------------------------------------------------------------

GfxWidget gfxCreateMenuBar(GfxWidget toplevel, const char* name) {
    auto* mw = qobject_cast<QMainWindow*>(gfxQWidget(toplevel));
    if (!mw) mw = st().top;
    if (!mw) return nullptr;
    // Qt makes the menu bar on the first call and returns the same one afterwards, so calling this
    // again gives the existing bar and at most renames it.
    QMenuBar* mb = mw->menuBar();
    if (name) mb->setObjectName(name);
    return gfxHandle(mb);
}

static MenuItem* add_menu_item(QMenu* menu, const QString& text, GfxMenuSelectProc select) {
    QAction* a = menu->addAction(text);
    auto* item = new MenuItem(menu, a);
    item->setObjectName(text);
    // The user data is read when the entry is chosen, not when it is made, so gfxSetUserData may
    // set it at any time before. The action and the item both belong to the menu and go with it.
    QObject::connect(a, &QAction::triggered, [item, select] {
        if (select) select(gfxHandle(item), gfxGetUserData(gfxHandle(item)));
    });
    return item;
}

static GfxWidget fill_menu(QMenu* menu, const char* const* entries, int count, GfxMenuSelectProc select) {
    for (int i = 0; i < count; ++i) {
        QString text = q(entries[i]);
        // A separator gets no MenuItem, so it does not count in gfxMenuItem's numbering: "Open",
        // "-", "Quit" make 2 items, with "Quit" at index 1.
        if (text == "-") menu->addSeparator();
        else add_menu_item(menu, text, select);
    }
    return gfxHandle(menu);
}

GfxWidget gfxCreatePulldownMenuWidget(GfxWidget menubar, const char* name, const char* const* entries, int count,
                                      int position, GfxMenuSelectProc select) {
    auto* mb = qobject_cast<QMenuBar*>(gfxQWidget(menubar));
    if (!mb) return nullptr;
    auto* menu = new QMenu(q(name), mb);
    menu->setObjectName(q(name));
    QList<QAction*> acts = mb->actions();
    // The menu goes in front of the one now at that position. Any position outside the bar's
    // present menus adds it at the end.
    if (position >= 0 && position < acts.size()) mb->insertMenu(acts[position], menu);
    else mb->addMenu(menu);
    return fill_menu(menu, entries, count, select);
}

// The items of a menu, in order (its submenus are no items of it).
static std::vector<MenuItem*> menu_items(QWidget* m) {
    std::vector<MenuItem*> items;
    if (!m) return items;
    // Qt keeps children in the order they were created, and that gives the order of the entries.
    for (QObject* o : m->children())
        if (auto* item = dynamic_cast<MenuItem*>(o)) items.push_back(item);
    return items;
}

int gfxMenuItemCount(GfxWidget menu) { return static_cast<int>(menu_items(gfxQWidget(menu)).size()); }
GfxWidget gfxMenuItem(GfxWidget menu, int index) {
    auto items = menu_items(gfxQWidget(menu));
    if (index < 0 || index >= static_cast<int>(items.size())) return nullptr;
    return gfxHandle(items[static_cast<size_t>(index)]);
}
const char* gfxMenuItemText(GfxWidget item) {
    static std::string slot;
    auto* mi = dynamic_cast<MenuItem*>(gfxQWidget(item));
    return keep(slot, mi ? mi->action->text() : QString());
}
void gfxActivateMenuItem(GfxWidget item) {
    // Takes the same path as a click: the select procedure runs inside this call, without the menu
    // being opened.
    if (auto* mi = dynamic_cast<MenuItem*>(gfxQWidget(item))) mi->action->trigger();
}
GfxWidget gfxCreatePopupMenu(const char* name, const char* const* entries, int count, GfxMenuSelectProc select) {
    auto* menu = new QMenu(st().top);
    if (name) menu->setObjectName(name);
    return fill_menu(menu, entries, count, select);
}
void gfxWidgetToScreen(GfxWidget w, int x, int y, int* screen_x, int* screen_y) {
    QPoint p(x, y);
    if (QWidget* qw = gfxQWidget(w)) p = qw->mapToGlobal(p);
    if (screen_x) *screen_x = p.x();
    if (screen_y) *screen_y = p.y();
}

GfxWidget gfxCreatePopupMenuForm(const char* name, const GfxMenuEntry* entries, int count, GfxMenuSelectProc select) {
    auto* menu = new QMenu(st().top);
    if (name) menu->setObjectName(name);
    // One submenu per title. Entries with the same title join the same submenu even if they are
    // apart in the table, and the submenu stands where its title first came up.
    std::map<QString, QMenu*> submenus;
    for (int i = 0; entries && i < count; ++i) {
        const GfxMenuEntry& e = entries[i];
        QMenu* target = menu;
        if (e.submenu && *e.submenu) {
            const QString title = q(e.submenu);
            auto it = submenus.find(title);
            if (it == submenus.end()) {
                QMenu* sub = menu->addMenu(title);
                sub->setObjectName(title);
                it = submenus.emplace(title, sub).first;
            }
            target = it->second;
        }
        const QString label = q(e.label);
        if (label == "-") {
            target->addSeparator();
            continue;
        }
        MenuItem* item = add_menu_item(target, label, select);
        // The code goes into the user data property, so the select procedure receives it as its
        // data argument. Widening through intptr_t keeps the sign: -1 comes back as -1 when the
        // pointer is converted to a signed integer.
        item->setProperty(kUserData, QVariant::fromValue(static_cast<quintptr>(static_cast<intptr_t>(e.code))));
    }
    return gfxHandle(menu);
}

GfxWidget gfxMenuSubmenu(GfxWidget menu, const char* title) {
    auto* m = qobject_cast<QMenu*>(gfxQWidget(menu));
    if (!m || !title) return nullptr;
    // Only direct children are searched, so a submenu with the same title deeper down is not taken
    // for this one.
    for (QMenu* sub : m->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (sub->title() == q(title)) return gfxHandle(sub);
    return nullptr;
}

GfxWidget gfxFindMenuItem(GfxWidget menu, const char* submenu, const char* label) {
    // A submenu that does not exist gives a null handle here, which the next test turns into a
    // null result. The search does not fall back to the outer menu.
    GfxWidget in = submenu && *submenu ? gfxMenuSubmenu(menu, submenu) : menu;
    QWidget* m = gfxQWidget(in);
    if (!m || !label) return nullptr;
    for (MenuItem* item : menu_items(m))
        if (item->action->text() == q(label)) return gfxHandle(item);
    return nullptr;
}

static const char* kPosted = "gfx_posted";

void gfxPostPopupMenu(GfxWidget menu, int x, int y) {
    auto* m = qobject_cast<QMenu*>(gfxQWidget(menu));
    if (!m) return;
    // The menu has not been laid out before it is shown, so its wanted size is used to keep it on
    // the screen.
    const QPoint at = placement(m, m->sizeHint(), x, y, true);
    m->popup(at);
    // Qt may shift the menu when it opens, so the place it really took is noted; if it did not
    // open, the requested one is. gfxMenuPosition needs it after the menu has closed.
    m->setProperty(kPosted, m->isVisible() ? m->pos() : at);
}

void gfxMenuPosition(GfxWidget item, int* x, int* y) {
    QWidget* w = gfxQWidget(item);
    // Accepts an entry or a menu and climbs through the submenus to the outermost menu, as that is
    // the one that was posted. With neither, the answer is the pointer's position.
    QMenu* m = dynamic_cast<MenuItem*>(w) ? qobject_cast<QMenu*>(w->parentWidget()) : qobject_cast<QMenu*>(w);
    while (m && qobject_cast<QMenu*>(m->parentWidget())) m = qobject_cast<QMenu*>(m->parentWidget());
    QPoint at = QCursor::pos();
    if (m) {
        const QVariant v = m->property(kPosted);
        // A menu that was not opened through gfxPostPopupMenu, such as a pulldown menu, has no
        // noted place and gives its widget position.
        at = v.isValid() ? v.toPoint() : m->pos();
    }
    if (x) *x = at.x();
    if (y) *y = at.y();
}

void gfxPlacePopup(GfxWidget popup, int x, int y) { place_window(gfxQWidget(popup), x, y); }

void gfxMapPopup(GfxWidget popup, int x, int y) {
    QWidget* w = gfxQWidget(popup);
    if (!w) return;
    place_window(w, x, y);
    w->show();
    w->raise();
}

void gfxPositionBeside(GfxWidget anchor, int side, int dx, int dy, int* x, int* y) {
    QPoint p(0, 0);
    if (QWidget* a = gfxQWidget(anchor)) {
        // The offset starts from the lower-left corner for below, the upper-right for right, and
        // the upper-left for any other side. Without an anchor it starts from the screen's origin.
        const QPoint corner = side == GFX_BELOW   ? QPoint(0, a->height())
                              : side == GFX_RIGHT ? QPoint(a->width(), 0)
                                                  : QPoint(0, 0);
        p = a->mapToGlobal(corner);
    }
    p += QPoint(dx, dy);
    // placement() reads a negative coordinate as a request to centre, so the result must not fall
    // below 0: an anchor at 5 with dx -20 gives 0, not -15.
    if (x) *x = std::max(0, p.x());
    if (y) *y = std::max(0, p.y());
}

void gfxMapPopupBeside(GfxWidget popup, GfxWidget anchor, int side, int dx, int dy) {
    int x = 0, y = 0;
    gfxPositionBeside(anchor, side, dx, dy, &x, &y);
    gfxMapPopup(popup, x, y);
}

void gfxPopupGeometry(GfxWidget popup, int* x, int* y, int* width, int* height) {
    QWidget* w = gfxQWidget(popup);
    // For a hidden popup this sets and returns the size it will be shown at, so a caller can work
    // out a position before mapping it. A null handle gives position 0, 0 and size -1, -1, the
    // default QSize.
    const QSize size = w ? shown_size(w) : QSize();
    const QPoint at = w ? w->pos() : QPoint();
    if (x) *x = at.x();
    if (y) *y = at.y();
    if (width) *width = size.width();
    if (height) *height = size.height();
}

GfxWidget gfxCreateScrolledWindow(GfxWidget parent, const char* name, int width, int height) {
    QWidget* p = gfxQWidget(parent);
    auto* sa = new QScrollArea(p);
    if (name) sa->setObjectName(name);
    sa->setWidgetResizable(true);
    // The content gets its layout before setWidget, which Qt requires, and belongs to the scroll
    // area from then on. attach() puts later children into this layout.
    auto* content = new QWidget();
    auto* l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->setAlignment(Qt::AlignTop);
    sa->setWidget(content);
    if (width > 0 && height > 0) sa->setFixedSize(width, height);
    attach(p, sa);
    return gfxHandle(sa);
}

void gfxSetScrollIncrement(GfxWidget window, int rows, int spacing, int horizontal) {
    auto* sa = qobject_cast<QScrollArea*>(gfxQWidget(window));
    if (!sa) return;
    // Works out one row's height from the content, so it must be called after the rows are in
    // place. With 10 rows and spacing 2 in a content 218 high, a row is (218 - 18) / 10 = 20, and
    // one scroll step is 22.
    if (rows > 0 && sa->widget()) {
        if (spacing < 0) spacing = 0;
        QWidget* content = sa->widget();
        int h = content->sizeHint().height();
        if (content->layout()) {
            const QMargins m = content->layout()->contentsMargins();
            h -= m.top() + m.bottom();
        }
        // A content still empty would give a height of 0 or less; the step must not vanish or turn
        // negative.
        const int row = std::max(1, (h - spacing * (rows - 1)) / rows);
        sa->verticalScrollBar()->setSingleStep(row + spacing);
    }
    if (horizontal > 0) sa->horizontalScrollBar()->setSingleStep(horizontal);
}

void gfxGetScrollIncrement(GfxWidget window, int* vertical, int* horizontal) {
    auto* sa = qobject_cast<QScrollArea*>(gfxQWidget(window));
    if (vertical) *vertical = sa ? sa->verticalScrollBar()->singleStep() : 0;
    if (horizontal) *horizontal = sa ? sa->horizontalScrollBar()->singleStep() : 0;
}

GfxWidget gfxCreatePopup(const char* name, const char* title) {
    auto* p = new Popup();
    if (name) p->setObjectName(name);
    p->setWindowTitle(q(title));
    return gfxHandle(p);
}
void gfxSetPopupCloseProc(GfxWidget popup, GfxCloseProc proc, void* data) {
    if (auto* p = dynamic_cast<Popup*>(gfxQWidget(popup))) {
        p->close_proc = proc;
        p->close_data = data;
    }
}
void gfxSetPopupTransient(GfxWidget popup) {
    if (auto* p = dynamic_cast<Popup*>(gfxQWidget(popup))) p->transient = true;
}
GfxWidget gfxCreateImage(GfxWidget parent, const char* image_path) {
    QWidget* p = gfxQWidget(parent);
    auto* l = new QLabel(p);
    const QPixmap pm = gfxReadImage(image_path);
    // A picture that cannot be read leaves an empty label, and the handle is valid all the same.
    // gfxCreateToolButton returns null in that case.
    if (!pm.isNull()) l->setPixmap(pm);
    attach(p, l);
    return gfxHandle(l);
}

// --- console ------------------------------------------------------------------------

namespace {
// Console text is laid out in pieces, never a character at a time: the
// echo writes one character per call, and every insertion into a text
// block lays the whole block out again, so appending a long line character
// by character cost the square of its length. Nor a line at a time: each
// insertion lays out and paints the console again, which cost a replay with
// echo more than its commands. Text waits in `pending` and goes into the
// document before the program waits for input, when the text is read, and
// at the latest after kFlushMs, so a long replay paints the console a few
// times a second with every line whole and in order.
class Console : public QPlainTextEdit {
public:
    static constexpr int kFlushMs = 40;
    explicit Console(QWidget* parent) : QPlainTextEdit(parent) {
        setReadOnly(true);
        setObjectName("console");
        setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        // Without this the document would keep an undo record of every insertion for as long as
        // the console lives.
        setUndoRedoEnabled(false);
        // Once there are more than 20000 lines Qt drops the oldest, so a long session does not
        // grow without bound and gfxREConsoleText gives only what is left.
        setMaximumBlockCount(20000);
        setFocusPolicy(Qt::NoFocus);
        timer.setSingleShot(true);
        timer.setInterval(kFlushMs);
        QObject::connect(&timer, &QTimer::timeout, this, [this] { flush(false); });
        all().insert(this);
    }
    ~Console() override { all().erase(this); }
    void append_text(const char* text) {
        // Bytes wait, not characters: the echo hands over a character of
        // several bytes one byte at a time.
        pending += text;
        // As with the prompt, a running timer is left alone, so steady output cannot put off its
        // own display.
        if (!timer.isActive()) timer.start();
    }
    // Shows the waiting bytes, each character by the rule of gfxTextChar. A
    // flush on the timer keeps back a UTF-8 sequence not yet whole; any
    // other shows everything, a byte without the rest of its sequence as
    // its Latin-1 character. When the rest comes after all, what was shown
    // of the sequence is taken back and the whole shows as one character.
    void flush(bool whole = true) {
        // Take the bytes C3 A9 of one character. If only C3 waits, a timer flush leaves it. A full
        // flush shows it as one character and keeps C3 in shown_open. When A9 comes, the next
        // flush selects that character and puts the whole one in its place.
        timer.stop();
        const size_t hold = whole ? 0 : gfxTextOpenTail(pending);
        if (pending.size() == hold) return;
        const std::string bytes = shown_open + pending.substr(0, pending.size() - hold);
        pending.erase(0, pending.size() - hold);
        // A cursor of its own leaves the widget's cursor, and with it a selection the user has
        // made, in place.
        QTextCursor cur(document());
        cur.movePosition(QTextCursor::End);
        // Each byte of the open sequence shows as one character.
        cur.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, static_cast<int>(shown_open.size()));
        const std::string utf8 = gfxTextToUtf8(bytes);
        // insertText replaces the selected characters, if any, so taking back the open part and
        // showing the whole is one change to the document.
        cur.insertText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        shown_open = bytes.substr(bytes.size() - gfxTextOpenTail(bytes));
        QScrollBar* sb = verticalScrollBar();
        sb->setValue(sb->maximum());
    }
    void discard() {
        timer.stop();
        pending.clear();
        // Must go along with the document's text: a flush after clearing would otherwise select
        // characters that are no longer there.
        shown_open.clear();
    }
    // Takes back one character as it shows, and never a line end.
    void erase_char() {
        if (!pending.empty()) {
            if (pending.back() == '\n') return;
            // Measured with the shown bytes in front, as the last character may have begun there.
            // With C3 shown and A9 waiting, the size is 2 but only 1 byte waits, so the other part
            // has to come out of the document.
            const size_t n = gfxTextLastCharSize(shown_open + pending);
            if (n <= pending.size()) {
                pending.resize(pending.size() - n);
                return;
            }
            // The character began in what shows: that part goes too.
            const size_t shown = n - pending.size();
            // In this case the whole waiting text is part of that one character, so nothing else
            // is lost with it. Each shown byte is one character in the document, so the same count
            // serves for both.
            pending.clear();
            shown_open.resize(shown_open.size() - shown);
            QTextCursor cur(document());
            cur.movePosition(QTextCursor::End);
            cur.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, static_cast<int>(shown));
            cur.removeSelectedText();
            return;
        }
        QTextCursor cur(document());
        cur.movePosition(QTextCursor::End);
        // The start of a block means the last thing shown was a line end, or that there is no text
        // at all.
        if (cur.atBlockStart()) return;
        // An open sequence shows one character for each byte, so dropping one byte here matches
        // the one character deleted below.
        if (!shown_open.empty()) shown_open.pop_back();
        cur.deletePreviousChar();
    }
    static std::set<Console*>& all() {
        static std::set<Console*> consoles;
        return consoles;
    }
    static void flush_all() {
        for (Console* c : all()) c->flush();
    }
    // Kept for each console, so the pointer from gfxREConsoleText is good until that console is
    // asked again, whatever happens to the others.
    std::string text_copy;
    std::string pending;
    // The bytes at the end of the shown text that begin a UTF-8 sequence
    // not yet whole, each shown as its Latin-1 character.
    std::string shown_open;
    QTimer timer;
};
}  // namespace

GfxWidget gfxCreateREConsoleWidget(GfxWidget parent, int lines, int columns) {
    QWidget* p = gfxQWidget(parent);
    auto* c = new Console(p);
    QFontMetrics fm(c->font());
    // The minimum is half the height of the requested lines, so a small window can still shrink
    // the console: 8 lines of 16 pixels give 64. A count of 0 or less is taken as 4.
    c->setMinimumHeight(fm.lineSpacing() * (lines > 0 ? lines : 4) / 2);
    (void)columns;
    attach(p, c);
    return gfxHandle(c);
}

void gfxREConsoleAppend(GfxWidget console, const char* text) {
    if (!text || !*text) return;
    // In test mode the text also goes to standard output, at once and even without a console. It
    // is flushed at line ends only, because the echo comes one character at a time.
    if (testmode::on()) {
        std::fputs(text, stdout);
        if (std::strchr(text, '\n')) std::fflush(stdout);
    }
    if (auto* c = dynamic_cast<Console*>(gfxQWidget(console))) c->append_text(text);
}

void gfxREConsoleEraseChar(GfxWidget console) {
    if (auto* c = dynamic_cast<Console*>(gfxQWidget(console))) c->erase_char();
}

void gfxREConsoleFlush() { Console::flush_all(); }

const char* gfxREConsoleText(GfxWidget console) {
    auto* c = dynamic_cast<Console*>(gfxQWidget(console));
    if (!c) return "";
    // Waiting text is shown first, including an incomplete sequence, so the answer holds
    // everything appended so far.
    c->flush();
    c->text_copy = c->toPlainText().toStdString();
    return c->text_copy.c_str();
}

void gfxREConsoleClear(GfxWidget console) {
    if (auto* c = dynamic_cast<Console*>(gfxQWidget(console))) {
        // Without this, text still waiting would turn up in the cleared console at the next flush.
        c->discard();
        c->clear();
    }
}

// --- status bar -----------------------------------------------------------------------

GfxWidget gfxCreateStatusBar(GfxWidget toplevel, const char* name) {
    auto* mw = qobject_cast<QMainWindow*>(gfxQWidget(toplevel));
    if (!mw) mw = st().top;
    if (!mw) return nullptr;
    auto* sb = new StatusBar(mw);
    if (name) sb->setObjectName(name);
    mw->setStatusBar(sb);
    // Only the main window's bar is remembered. It is the one where the help filters show their
    // texts.
    if (mw == st().top) st().status = gfxHandle(sb);
    return gfxHandle(sb);
}

void gfxInitStatusValues(GfxWidget bar, int count, const int* widths) {
    StatusBar* sb = as_status(bar);
    if (!sb) return;
    // Deleting a label also removes it from the bar, so the function may be called again with
    // another set of fields. The list is emptied right after, before anything can use the old
    // pointers.
    for (QLabel* l : sb->fields) delete l;
    sb->fields.clear();
    QFontMetrics fm(sb->font());
    for (int i = 0; i < count; ++i) {
        auto* l = new QLabel(sb);
        l->setTextFormat(Qt::PlainText);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        // Widths are in digits of the bar's font. Without a table, each field is 8 digits wide.
        l->setMinimumWidth(fm.horizontalAdvance('0') * (widths ? widths[i] : 8) + 8);
        l->setObjectName(QString("status_field_%1").arg(i));
        sb->addPermanentWidget(l);
        sb->fields.push_back(l);
    }
}

void gfxSetStatusValue(GfxWidget bar, int field, const char* text) {
    StatusBar* sb = as_status(bar);
    if (!sb || field < 0 || field >= static_cast<int>(sb->fields.size())) return;
    sb->fields[static_cast<size_t>(field)]->setText(q(text));
}

const char* gfxGetStatusValue(GfxWidget bar, int field) {
    static std::string slot;
    StatusBar* sb = as_status(bar);
    if (!sb || field < 0 || field >= static_cast<int>(sb->fields.size())) return "";
    return keep(slot, sb->fields[static_cast<size_t>(field)]->text());
}

void gfxSetStatusString(GfxWidget bar, const char* text) {
    StatusBar* sb = as_status(bar);
    if (!sb) return;
    sb->set_prompt(text);
}

const char* gfxGetStatusString(GfxWidget bar) {
    StatusBar* sb = as_status(bar);
    // Gives the newest prompt, which the label may not show yet. The pointer is good until the
    // next gfxSetStatusString.
    return sb ? sb->prompt_text.c_str() : "";
}

void gfxSetStatusHelp(GfxWidget bar, const char* text) {
    if (StatusBar* sb = as_status(bar)) sb->help->setText(q(text));
}

const char* gfxGetStatusHelp(GfxWidget bar) {
    static std::string slot;
    StatusBar* sb = as_status(bar);
    return keep(slot, sb ? sb->help->text() : QString());
}

void gfxStatusProgress(GfxWidget bar, int value, const char* text) {
    StatusBar* sb = as_status(bar);
    if (!sb) return;
    // -1 starts the display at 0 with the given text and -2 hides it. Other values only move the
    // bar, cut to 0 to 100, so 150 shows as 100 and -5 as 0; text is ignored for them. Qt replaces
    // %p with the percentage.
    if (value == -1) {
        sb->progress->setValue(0);
        sb->progress->setFormat(q(text) + " %p%");
        sb->progress->show();
    } else if (value == -2) {
        sb->progress->hide();
    } else {
        sb->progress->setValue(value < 0 ? 0 : value > 100 ? 100 : value);
    }
}

// --- canvases -----------------------------------------------------------------------------

GfxWidget gfxCreateCanvas(GfxWidget parent, const char* name, int width, int height, GfxExposeProc expose, void* data) {
    QWidget* p = gfxQWidget(parent);
    auto* c = new Canvas(p, width, height);
    if (name) c->setObjectName(name);
    c->expose = expose;
    c->expose_data = data;
    attach(p, c);
    return gfxHandle(c);
}

static Canvas* as_canvas(GfxWidget w) { return dynamic_cast<Canvas*>(gfxQWidget(w)); }

void gfxSetCanvasMouseHandler(GfxWidget canvas, GfxMouseProc proc, void* data) {
    if (Canvas* c = as_canvas(canvas)) {
        c->mouse = proc;
        c->mouse_data = data;
    }
}
void gfxSetCanvasDropHandler(GfxWidget canvas, GfxDropProc proc) {
    if (Canvas* c = as_canvas(canvas)) c->drop = proc;
}
// The widget is ignored: there is one key procedure for the whole process, and the key filter
// calls it for the main window. Null switches it off.
void gfxSetKeyHandler(GfxWidget, GfxKeyProc proc) { st().key_proc = proc; }
void gfxCanvasSize(GfxWidget canvas, int* width, int* height) { gfxWidgetSize(canvas, width, height); }
void gfxCanvasUpdate(GfxWidget canvas) {
    if (QWidget* w = gfxQWidget(canvas)) w->update();
}
void gfxCanvasHoldPicture(GfxWidget canvas, int hold) {
    Canvas* c = as_canvas(canvas);
    if (!c) return;
    if (hold) {
        // What the painter draws now, kept on screen until released.
        c->held = QPixmap(c->size());
        c->held.fill(Qt::white);
        // This painter ends with the block, before the update below, so the pixmap is finished by
        // the time paintEvent draws from it.
        QPainter p(&c->held);
        if (c->painter) c->painter(p, c->rect());
    } else {
        c->held = QPixmap();
    }
    c->update();
}
int gfxCanvasHoldsPicture(GfxWidget canvas) {
    Canvas* c = as_canvas(canvas);
    return c && !c->held.isNull() ? 1 : 0;
}
void gfxSetCanvasPainter(GfxWidget canvas, GfxCanvasPainter painter) {
    if (Canvas* c = as_canvas(canvas)) {
        c->painter = std::move(painter);
        // While a picture is held, this repaints the held picture; the new painter comes into view
        // when it is released.
        c->update();
    }
}
void gfxSetCanvasResizeHandler(GfxWidget canvas, std::function<void(int, int)> handler) {
    if (Canvas* c = as_canvas(canvas)) c->resized = std::move(handler);
}
void gfxSetCanvasCursor(GfxWidget canvas, Qt::CursorShape shape) {
    if (QWidget* w = gfxQWidget(canvas)) w->setCursor(shape);
}

int gfxTranslateKey(int key, const char* text) {
    // Named keys are sorted out before the text is looked at, since Escape, Backspace and Return
    // also carry a control character as their text and would be taken for characters.
    switch (key) {
    case Qt::Key_Left: return GFX_KEY_LEFT;
    case Qt::Key_Up: return GFX_KEY_UP;
    case Qt::Key_Right: return GFX_KEY_RIGHT;
    case Qt::Key_Down: return GFX_KEY_DOWN;
    case Qt::Key_Home: return GFX_KEY_HOME;
    case Qt::Key_End: return GFX_KEY_END;
    case Qt::Key_PageUp: return GFX_KEY_PAGE_UP;
    case Qt::Key_PageDown: return GFX_KEY_PAGE_DOWN;
    case Qt::Key_Escape: return GFX_KEY_ESCAPE;
    case Qt::Key_Backspace: return GFX_KEY_BACKSPACE;
    case Qt::Key_Return:
    case Qt::Key_Enter: return GFX_KEY_RETURN;
    case Qt::Key_Tab: return '\t';
    default: break;
    }
    // One byte of UTF-8 is ASCII, so it is its own code: "a" gives 97. A control character made
    // with Ctrl passes here as well.
    if (text && text[0] && !text[1]) return static_cast<unsigned char>(text[0]);
    if (text && text[0]) {
        // A character outside ASCII, by its code point (a character beyond
        // the basic plane comes as two UTF-16 units).
        const QList<uint> t = QString::fromUtf8(text).toUcs4();
        // Code points below 256 stand for themselves, so U+00E9 gives 233. Higher ones are moved
        // up by GFX_KEY_CHARACTER to stay clear of the named keys: U+20AC gives GFX_KEY_CHARACTER
        // + 8364. Text of several characters has no code.
        if (t.size() == 1 && t[0] > 0 && t[0] <= 0x10FFFF)
            return t[0] < 256 ? static_cast<int>(t[0]) : GFX_KEY_CHARACTER + static_cast<int>(t[0]);
    }
    return -1;
}

int gfxKeyCharacter(int code) {
    // Undoes gfxTranslateKey for characters: codes below GFX_KEY_LEFT stand for themselves, and
    // those above GFX_KEY_CHARACTER lose the offset, so GFX_KEY_CHARACTER + 8364 gives 8364. Codes
    // in between are named keys and give -1.
    if (code >= 0 && code < GFX_KEY_LEFT) return code;
    if (code > GFX_KEY_CHARACTER && code <= GFX_KEY_CHARACTER + 0x10FFFF) return code - GFX_KEY_CHARACTER;
    return -1;
}
