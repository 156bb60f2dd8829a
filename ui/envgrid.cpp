// Environment values at start and the grid commands.
#include "ui/envgrid.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>

#include "cmdproc/commands.h"
#include "cmdproc/context.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/display.h"
#include "ui/findpanels.h"
#include "ui/layertool.h"
#include "ui/main_window.h"
#include "ui/softfont_cmds.h"

namespace {

// Puts the settings values into the process environment and edits the grid record of the active
// viewport. The grid commands share one path: the record is read, or a rectangular default made,
// then changed, then written back by grid_record_replace, and the status bar is refreshed. The
// step commands change a copy directly, while the dialog edits its own copy and hands it over only
// after OK. envlayer_install_hooks connects all this to the main window and the command table.
constexpr int kAssignmentSize = 1024;  // NAME=value with its terminator

// Sets NAME=value when the assignment fits the bounded buffer.
void put_assignment(const char* name, const char* value) {
    // The buffer only measures the assignment, since setenv takes name and value apart. snprintf
    // returns the full length without the terminator, so 1023 characters pass and 1024 are
    // refused: a four-letter name leaves 1018 for the value.
    char assignment[kAssignmentSize];
    int n = std::snprintf(assignment, sizeof assignment, "%s=%s", name, value);
    if (n < 0 || n >= kAssignmentSize) {
        std::fprintf(stderr, "quarn: the environment value %s is too long and was not set.\n", name);
        return;
    }
    // The 1 lets an existing variable be overwritten; without it the second pass of env_load could
    // not replace the raw values set by the first.
    setenv(name, value, 1);
}

}  // namespace

void env_load() {
    // Pass 0 sets the values as stored, pass 1 sets them again after substitution. By then every
    // value that pass 0 accepted is in the environment, so a reference works whatever order the
    // entries come in.
    for (int pass = 0; pass < 2; ++pass) {
        char name[256];
        int type = 0;
        for (int i = 0; gfxReadRegdbKey("environment", i, name, sizeof name, &type); ++i) {
            if (type != 3 && type != 4) continue;
            // A name that the process environment cannot hold is passed over.
            if (!name[0] || std::strchr(name, '=')) continue;
            // One byte more than an assignment may have, so that a longer
            // value is seen as too long rather than cut.
            char value[kAssignmentSize + 1];
            if (!gfxReadRegdbStrValue("environment", name, value, sizeof value)) continue;
            // When the substituted text does not fit, the variable keeps the unsubstituted value
            // that pass 0 gave it.
            if (pass == 1 && gfxSubEnvs(value, sizeof value, 0) != 0) {
                std::fprintf(stderr, "quarn: the environment value %s is too long and was not set.\n", name);
                continue;
            }
            put_assignment(name, value);
        }
    }
}

// ---------------------------------------------------------------------------
// Grid records

bool grid_record_read(int viewport, ViewportGrid* out) {
    if (!drawing_context || viewport < 0 || viewport >= kViewportCount) return false;
    int len = 0;
    unsigned char* data = dbGetSrecData(drawing_context, viewport + kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0,
                                        1, &len);
    // A record shorter than the structure counts as none and leaves the output untouched; of a
    // longer one only the leading bytes are taken.
    if (!data || len < static_cast<int>(sizeof(ViewportGrid))) return false;
    std::memcpy(out, data, sizeof *out);
    return true;
}

void grid_record_replace(int viewport, const ViewportGrid& grid) {
    if (!drawing_context || viewport < 0 || viewport >= kViewportCount) return;
    int e = viewport + kFirstViewportEntity;
    // This drawing still finds the old record and the one at the end finds the new, so the delete
    // and the add must stay between the two.
    draw_viewport_grid(viewport, -1);
    dbDeleteSrec(drawing_context, e, RecordType::VIEWPORT_GRID, 0, 1);
    dbAddSrec(drawing_context, e, RecordType::VIEWPORT_GRID, 0, static_cast<int>(sizeof grid), &grid);
    draw_viewport_grid(viewport, -1);
}

static ViewportGrid grid_or_new(int viewport) {
    ViewportGrid g;
    if (!grid_record_read(viewport, &g)) {
        // The whole structure is zeroed, padding included, because grid_record_replace stores its
        // raw bytes. Both pitches start at 0, which grid_step treats as not yet set.
        std::memset(&g, 0, sizeof g);
        g.flags = kGridRectangular;
    }
    return g;
}

// The two pitches step independently going up: 0 and 4 become 1 and 8. Going down, the test for 0
// comes before any change, so a refusal leaves pitches and flags as they were.
bool grid_step(ViewportGrid* g, bool up) {
    if (up) {
        g->dx = g->dx == 0.0 ? 1.0 : g->dx * 2.0;
        g->dy = g->dy == 0.0 ? 1.0 : g->dy * 2.0;
    } else {
        if (g->dx == 0.0 || g->dy == 0.0) return false;
        g->dx /= 2.0;
        g->dy /= 2.0;
    }
    g->flags = static_cast<uint8_t>(g->flags | kGridSnap | kGridDisplayed);
    return true;
}

double grid_wheel_step(double value, bool up) {
    double v = up ? value * 2.0 : value / 2.0;
    // Written as a negated comparison so that NaN is caught too. A doubling that overflows to
    // infinity also falls back to 1.0.
    if (!(v > 0.0) || !std::isfinite(v)) v = 1.0;
    return v;
}

static void grid_step_command(bool up) {
    if (!drawing_context) return;
    ViewportGrid g = grid_or_new(active_viewport);
    // On a viewport without a record, Grid Down ends here and stores nothing, while Grid Up goes
    // on to create a record with pitch 1.0.
    if (!grid_step(&g, up)) return;
    grid_record_replace(active_viewport, g);
    status_update();
}

// Grid Up :
void ep_gridup(ValueNode*, char) { grid_step_command(true); }
// Grid Down :
void ep_griddown(ValueNode*, char) { grid_step_command(false); }

// ---------------------------------------------------------------------------
// Grid dialog

namespace {

// Reads a pitch typed in the field: a finite number above 0, in the "C"
// numeric locale, with nothing after it but blanks.
bool parse_pitch(const std::string& text, double* out) {
    const char* s = text.c_str();
    char* end = nullptr;
    double v = std::strtod(s, &end);
    // strtod stops at the first character it cannot use; stopping at the start means no number was
    // there. "2.5 " passes, while "2.5mm" fails on the rest and "1e999" fails as infinite.
    if (end == s) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end || !std::isfinite(v) || !(v > 0.0)) return false;
    *out = v;
    return true;
}

std::string format_pitch(double v) {
    char buf[64];
    // %g keeps six significant digits and may use an exponent: 1000000 shows as 1e+06, which
    // parse_pitch reads back.
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The pitch field: a line edit whose wheel steps the value.
class PitchField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    void step(bool up) {
        double v = 0.0;
        // Unreadable text counts as 0, from which a step in either direction gives 1.0.
        if (!parse_pitch(text().toStdString(), &v)) v = 0.0;
        setText(QString::fromStdString(format_pitch(grid_wheel_step(v, up))));
    }

protected:
    void wheelEvent(QWheelEvent* e) override {
        // A purely horizontal wheel movement changes nothing, yet the event is accepted so that it
        // does not travel on to the parent widget.
        if (e->angleDelta().y() != 0) step(e->angleDelta().y() > 0);
        e->accept();
    }
};

// Holds a working copy of the grid and a result that stays open until finish sets it. The dialog
// never touches the database: its creator reads both members afterwards and then deletes it. The
// child widgets belong to the dialog through Qt's parent ownership.
class GridDialog : public QWidget {
public:
    enum Result { open, ok, cancelled };
    Result result = open;
    ViewportGrid grid{};
    // Borrowed from the caller while it waits; null in test mode, where finish has no loop to end.
    QEventLoop* loop = nullptr;

    explicit GridDialog(QWidget* parent, const ViewportGrid& start, bool have_record)
        : QWidget(parent, Qt::Dialog), grid(start) {
        setObjectName("grid_dialog");
        setWindowTitle("Grid Properties");
        setWindowModality(Qt::ApplicationModal);
        auto* col = new QVBoxLayout(this);
        col->setSpacing(6);

        auto* pitch_row = new QHBoxLayout();
        pitch_row->addWidget(new QLabel("Pitch:", this));
        pitch = new PitchField(this);
        pitch->setObjectName("pitch");
        // Without a record the pitch in start is 0, which accept would refuse, so the field offers
        // 1.0 instead.
        pitch->setText(QString::fromStdString(format_pitch(have_record ? start.dx : 1.0)));
        pitch_row->addWidget(pitch);
        auto* up = new QToolButton(this);
        up->setObjectName("pitch_up");
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton(this);
        down->setObjectName("pitch_down");
        down->setArrowType(Qt::DownArrow);
        connect(up, &QToolButton::clicked, this, [this] { pitch->step(true); });
        connect(down, &QToolButton::clicked, this, [this] { pitch->step(false); });
        pitch_row->addWidget(up);
        pitch_row->addWidget(down);
        col->addLayout(pitch_row);

        display_on = choice(col, "Display:", "display", have_record && (start.flags & kGridDisplayed));
        snap_on = choice(col, "Snap:", "snap", have_record && (start.flags & kGridSnap));

        auto* buttons = new QHBoxLayout();
        auto* okb = new QPushButton("OK", this);
        okb->setObjectName("ok");
        auto* cancel = new QPushButton("Cancel", this);
        cancel->setObjectName("cancel");
        connect(okb, &QPushButton::clicked, this, [this] { accept(); });
        connect(cancel, &QPushButton::clicked, this, [this] { finish(cancelled); });
        buttons->addWidget(okb);
        buttons->addWidget(cancel);
        col->addLayout(buttons);
    }

    // OK: a pitch that is not a number above 0 sounds the bell and keeps the
    // dialog open.
    void accept() {
        double v = 0.0;
        if (!parse_pitch(pitch->text().toStdString(), &v)) {
            gfxBeep();
            return;
        }
        // One field sets both pitches, so a grid with unequal pitches becomes square on OK.
        grid.dx = v;
        grid.dy = v;
        // Only the snap and display bits are rebuilt from the buttons; the other flags of the
        // starting grid are carried over.
        uint8_t f = grid.flags & static_cast<uint8_t>(~(kGridSnap | kGridDisplayed));
        if (display_on->isChecked()) f |= kGridDisplayed;
        if (snap_on->isChecked()) f |= kGridSnap;
        grid.flags = f;
        finish(ok);
    }

    // Hides the dialog without deleting it, because result and grid are still to be read.
    void finish(Result r) {
        result = r;
        hide();
        if (loop) loop->quit();
    }

    PitchField* pitch;
    QRadioButton* display_on;
    QRadioButton* snap_on;

protected:
    void closeEvent(QCloseEvent* e) override {
        e->accept();
        finish(cancelled);
    }

private:
    QRadioButton* choice(QVBoxLayout* col, const char* label, const char* name, bool on) {
        auto* row = new QHBoxLayout();
        row->addWidget(new QLabel(label, this));
        // Radio buttons under the same parent exclude each other by default. A group for each pair
        // keeps the Display choice from clearing the Snap choice.
        auto* group = new QButtonGroup(this);
        group->setExclusive(true);
        auto* a = new QRadioButton("On", this);
        a->setObjectName(QString(name) + "_on");
        auto* b = new QRadioButton("Off", this);
        b->setObjectName(QString(name) + "_off");
        group->addButton(a);
        group->addButton(b);
        (on ? a : b)->setChecked(true);
        row->addWidget(a);
        row->addWidget(b);
        col->addLayout(row);
        // Only the On button is returned, its state being enough for accept; the Off button is
        // reached by its object name.
        return a;
    }
};

// Test mode: the dialog takes a scripted answer instead of waiting, "cancel"
// or "<pitch> [on|off] [on|off]" (display, then snap).
void scripted_answer(GridDialog* dlg) {
    char buf[256];
    std::string initial = dlg->pitch->text().toStdString();
    if (!gfxPopupTextDialog("Grid Properties", initial.c_str(), buf, sizeof buf)) {
        dlg->finish(GridDialog::cancelled);
        return;
    }
    char pitch[128] = "", display[8] = "", snap[8] = "";
    // The count tells which words were given: "5 off" yields 2, so display is switched off and
    // snap keeps its initial state. A word other than "off" selects On.
    int n = std::sscanf(buf, "%127s %7s %7s", pitch, display, snap);
    dlg->pitch->setText(pitch);
    if (n >= 2)
        (std::strcmp(display, "off") == 0 ? dlg->findChild<QRadioButton*>("display_off") : dlg->display_on)
            ->setChecked(true);
    if (n >= 3)
        (std::strcmp(snap, "off") == 0 ? dlg->findChild<QRadioButton*>("snap_off") : dlg->snap_on)->setChecked(true);
    dlg->accept();
    // A refused pitch leaves the result open, and with no user to correct it the dialog is ended
    // as cancelled.
    if (dlg->result == GridDialog::open) dlg->finish(GridDialog::cancelled);
}

}  // namespace

// Show Grid :
void ep_griddialog(ValueNode*, char) {
    if (!drawing_context) return;
    // Taken once, so that the grid goes back to the viewport it was read from even if the active
    // one changes while the dialog is up.
    int v = active_viewport;
    ViewportGrid start;
    bool have = grid_record_read(v, &start);
    if (!have) {
        std::memset(&start, 0, sizeof start);
        start.flags = kGridRectangular;
    }
    QWidget* parent = gfxInitialized() ? gfxQWidget(gfxToplevel()) : nullptr;
    // The QPointer turns null if the dialog is destroyed during the wait, for instance along with
    // its parent; the tests below rely on that.
    QPointer<GridDialog> dlg = new GridDialog(parent, start, have);
    // The blank and ':' typed on after "Show Grid" go into no field of it.
    if (!gfxTestMode()) gfxGuardTypedAhead(gfxHandle(dlg.data()));
    gfxMapPopup(gfxHandle(dlg.data()), GFX_AT_POINTER, GFX_AT_POINTER);
    if (gfxTestMode()) {
        scripted_answer(dlg);
    } else {
        QEventLoop loop;
        dlg->loop = &loop;
        // If the dialog was already finished, its quit came before the loop ran and would be lost,
        // so the loop is not entered.
        if (dlg->result == GridDialog::open) loop.exec();
        // The loop is local to this block, so the dialog must not keep its address.
        if (dlg) dlg->loop = nullptr;
    }
    if (!dlg) return;
    GridDialog::Result r = dlg->result;
    ViewportGrid g = dlg->grid;
    delete dlg.data();
    if (r != GridDialog::ok) return;
    grid_record_replace(v, g);
    status_update();
}

// ---------------------------------------------------------------------------
// Hooks and commands

void envlayer_install_hooks() {
    // A reference, so the assignments below reach the shared hook table itself.
    UiHooks& h = ui_hooks();
    h.env_load = env_load;
    h.layer_tool_refresh = layer_tool_refresh;
    h.reset_display_colours = display_colours_install_defaults;
    h.open_find_panel = open_find_panel;
    register_command_handler("ep_griddialog", ep_griddialog);
    register_command_handler("ep_gridup", ep_gridup);
    register_command_handler("ep_griddown", ep_griddown);
    register_command_handler("ep_layertool", ep_layertool);
    register_command_handler("defsoft", defsoft);
    register_command_handler("delsoft", delsoft);
    register_command_handler("selfont", selfont);
}
