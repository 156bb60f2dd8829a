// Environment values at start and the grid commands of the active viewport.
#include <QCursor>
#include <QPushButton>
#include <QRadioButton>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "cmdproc/commands.h"
#include "fixture.h"
#include "ui/envgrid.h"

using namespace envlayer;

// The system font library keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

class EnvGrid : public WindowTest {};

bool read_grid(ViewportGrid* g) { return grid_record_read(0, g); }

void set_grid(uint8_t flags, double dx, double dy) {
    ViewportGrid g{};
    g.flags = flags;
    g.dx = dx;
    g.dy = dy;
    g.origin_x = 7.0;  // kept through every change
    // Occurrence 1 is deleted until the call reports nothing left, so the add below leaves exactly
    // one record.
    while (dbDeleteSrec(drawing_context, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, 1)) {
    }
    dbAddSrec(drawing_context, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, sizeof g, &g);
}

void remove_grid() {
    while (dbDeleteSrec(drawing_context, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, 1)) {
    }
}

// Occurrences count from 1, so the loop asks for n + 1 and stops at the first gap: with one record
// it finds 1, misses 2 and returns 1.
int grid_record_count() {
    int n = 0;
    while (dbGetSrec(drawing_context, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, n + 1)) ++n;
    return n;
}

// Runs `drive` on the grid dialog once it is shown, then the command.
// Drives the dialog once it shows (the events pending when it opens run
// before it is shown).
void drive_when_shown(const std::function<void(QWidget*)>& drive, int tries = 200) {
    // The timer fires only after this function has returned, so `drive` and `tries` are captured
    // by value. A look that finds no visible dialog queues the next one, and when `tries` has come
    // down to 0 the assertion below fails.
    QTimer::singleShot(0, [drive, tries] {
        QWidget* dlg = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "grid_dialog" && w->isVisible()) dlg = w;
        if (!dlg && tries > 0) return drive_when_shown(drive, tries - 1);
        ASSERT_NE(dlg, nullptr);
        drive(dlg);
    });
}

void with_dialog(const std::function<void(QWidget*)>& drive) {
    // In test mode the command takes a scripted answer instead of showing its dialog, so the mode
    // is off just for this call.
    gfxSetTestMode(0);
    // Queued before the command starts, because the command does not return until the dialog has
    // ended. The callback runs while the dialog is open and has to end it itself, by ok, cancel or
    // close.
    drive_when_shown(drive);
    ep_griddialog(nullptr, ':');
    gfxSetTestMode(1);
}

template <class T>
T* child(QWidget* w, const char* name) {
    // The search goes through all descendants. EXPECT is used since ASSERT cannot stand in a
    // function that returns a value; a null result therefore still reaches the caller.
    T* c = w->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

}  // namespace

TEST_F(EnvGrid, EnvLoadSetsValuesAndExpandsReferencesInTheSecondPass) {
    // AREF is read before the value it refers to, so only the second pass
    // can expand it.
    gfxWriteRegdbStrValue("environment", "AREF_QT", "$ZBASE_QT/lib");
    gfxWriteRegdbStrValue("environment", "ZBASE_QT", "/opt/quarn");
    // A reference to an unset variable must stay in the text as it was written.
    gfxWriteRegdbStrValue("environment", "KEEP_QT", "$UNSET_QT_VAR/x");
    gfxWriteRegdbStrValue("environment", "LONG_QT", std::string(1100, 'a').c_str());
    // Cleared first, so that a value inherited from the shell cannot decide the checks below.
    unsetenv("UNSET_QT_VAR");
    unsetenv("LONG_QT");
    env_load();
    EXPECT_STREQ(getenv("AREF_QT"), "/opt/quarn/lib");
    EXPECT_STREQ(getenv("ZBASE_QT"), "/opt/quarn");
    EXPECT_STREQ(getenv("KEEP_QT"), "$UNSET_QT_VAR/x");
    // Too long for the bounded assignment: not set at all, never cut.
    EXPECT_EQ(getenv("LONG_QT"), nullptr);
    // The start-up hook is ours.
    ASSERT_NE(ui_hooks().env_load, nullptr);
}

TEST_F(EnvGrid, GridUpAndDownWithAndWithoutRecord) {
    // The first five fields are the start state and the command, the rest the expected result.
    // Each pitch is handled by itself: going up from 0.0 and 3.0 repairs the first to 1.0 and
    // doubles the second to 6.0. Without a record only the up command makes one.
    struct Case {
        bool have;
        uint8_t flags;
        double dx, dy;
        bool up;
        bool record_after;
        uint8_t flags_after;
        double dx_after, dy_after;
    } cases[] = {
        {false, 0, 0, 0, true, true, kGridRectangular | kGridSnap | kGridDisplayed, 1.0, 1.0},
        {false, 0, 0, 0, false, false, 0, 0, 0},
        {true, kGridRectangular, 2.0, 3.0, true, true, kGridRectangular | 3, 4.0, 6.0},
        {true, kGridIsometric, 2.0, 3.0, false, true, kGridIsometric | 3, 1.0, 1.5},
        {true, kGridRectangular, 0.0, 3.0, true, true, kGridRectangular | 3, 1.0, 6.0},
        // Down with a zero pitch changes nothing at all, not even the bits.
        {true, kGridRectangular, 0.0, 3.0, false, true, kGridRectangular, 0.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "have " << c.have << " dx " << c.dx << " up " << c.up);
        if (c.have) set_grid(c.flags, c.dx, c.dy);
        else remove_grid();
        (c.up ? ep_gridup : ep_griddown)(nullptr, ':');
        ViewportGrid g{};
        ASSERT_EQ(read_grid(&g), c.record_after);
        // A change has to replace the record, not add a second one beside it.
        EXPECT_LE(grid_record_count(), 1);
        if (!c.record_after) continue;
        EXPECT_EQ(g.flags, c.flags_after);
        EXPECT_DOUBLE_EQ(g.dx, c.dx_after);
        EXPECT_DOUBLE_EQ(g.dy, c.dy_after);
        // The origin set by set_grid must survive the change of pitch, while a newly made record
        // starts with 0.
        EXPECT_DOUBLE_EQ(g.origin_x, c.have ? 7.0 : 0.0);
    }
}

TEST_F(EnvGrid, GridChangeRedrawsTheMarkersOfTheNewGrid) {
    set_grid(kGridRectangular | 3, 50.0, 50.0);
    redraw_all();
    // Pending events are handled before the count is taken, so that `before` belongs to the
    // finished redraw.
    gfxFlushInput();
    int before = gfxXorCount(display(), 0);
    ep_griddown(nullptr, ':');
    int after = gfxXorCount(display(), 0);
    // Halving the pitch leaves about four times the markers on screen.
    ASSERT_GT(before, 0);
    // The bound is looser than the expected factor of four, so rows cut off at the edge of the
    // window do not decide the result.
    EXPECT_GT(after, 2 * before);
}

TEST_F(EnvGrid, WheelStepDoublesHalvesAndRepairs) {
    EXPECT_DOUBLE_EQ(grid_wheel_step(2.0, true), 4.0);
    EXPECT_DOUBLE_EQ(grid_wheel_step(2.0, false), 1.0);
    // A pitch of zero or less gives 1.0 in both directions: -3.0 going down becomes 1.0 and not
    // -1.5.
    EXPECT_DOUBLE_EQ(grid_wheel_step(0.0, true), 1.0);
    EXPECT_DOUBLE_EQ(grid_wheel_step(-3.0, false), 1.0);
}

TEST_F(EnvGrid, DialogShowsTheRecordAndOkRefusesABadPitch) {
    // The two pitches differ on purpose of the check: the field shows dx, 2.5, and the 9.0 of dy
    // must be gone after ok.
    set_grid(kGridRectangular | kGridSnap, 2.5, 9.0);
    bool stayed_open = false;
    with_dialog([&](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Grid Properties");
        auto* pitch = child<QLineEdit>(dlg, "pitch");
        EXPECT_EQ(pitch->text(), "2.5");
        EXPECT_FALSE(child<QRadioButton>(dlg, "display_on")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(dlg, "snap_on")->isChecked());
        // Zero, a negative number, a word, a number with text after it and an empty field are each
        // refused, and the dialog stays open for another try.
        for (const char* bad : {"0", "-1", "abc", "2x", ""}) {
            pitch->setText(bad);
            child<QPushButton>(dlg, "ok")->click();
            EXPECT_TRUE(dlg->isVisible()) << bad;
        }
        // Stays false if the callback never ran, so the check after the dialog also proves that
        // the checks in here took place.
        stayed_open = dlg->isVisible();
        pitch->setText("1.25");
        child<QToolButton>(dlg, "pitch_up")->click();    // 2.5
        child<QToolButton>(dlg, "pitch_up")->click();    // 5
        child<QToolButton>(dlg, "pitch_down")->click();  // 2.5
        EXPECT_EQ(pitch->text(), "2.5");
        pitch->setText("4");
        child<QRadioButton>(dlg, "display_on")->click();
        child<QRadioButton>(dlg, "snap_off")->click();
        child<QPushButton>(dlg, "ok")->click();
    });
    EXPECT_TRUE(stayed_open);
    ViewportGrid g{};
    ASSERT_TRUE(read_grid(&g));
    EXPECT_EQ(grid_record_count(), 1);
    // The display bit is added and the snap bit removed, while the rectangular bit of the old
    // record is kept.
    EXPECT_EQ(g.flags, kGridRectangular | kGridDisplayed);
    EXPECT_DOUBLE_EQ(g.dx, 4.0);
    EXPECT_DOUBLE_EQ(g.dy, 4.0);
    EXPECT_DOUBLE_EQ(g.origin_x, 7.0);
    // The dialog is gone once the command ends.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "grid_dialog");
}

TEST_F(EnvGrid, DialogOpensAtThePointer) {
    const QPoint pointer(500, 400);
    QCursor::setPos(pointer);
    QRect shown;
    with_dialog([&shown](QWidget* dlg) {
        // The geometry is copied while the dialog is open, since the dialog no longer exists once
        // the command returns.
        shown = dlg->geometry();
        child<QPushButton>(dlg, "cancel")->click();
    });
    EXPECT_TRUE(shown.contains(pointer));
    EXPECT_LE(std::abs(shown.center().x() - pointer.x()), 3);  // centred across the pointer
}

TEST_F(EnvGrid, DialogCancelAndCloseChangeNothing) {
    // The first pass ends the dialog with the cancel button, the second by closing its window.
    for (int close_window = 0; close_window < 2; ++close_window) {
        set_grid(kGridRectangular | 3, 2.0, 2.0);
        with_dialog([&](QWidget* dlg) {
            // The field is changed first, so that a wrongly stored value would show up as 8
            // instead of 2.
            child<QLineEdit>(dlg, "pitch")->setText("8");
            if (close_window) dlg->close();
            else child<QPushButton>(dlg, "cancel")->click();
        });
        ViewportGrid g{};
        ASSERT_TRUE(read_grid(&g));
        EXPECT_DOUBLE_EQ(g.dx, 2.0) << close_window;
    }
}

TEST_F(EnvGrid, DialogWithoutRecordMakesARectangularGrid) {
    remove_grid();
    with_dialog([&](QWidget* dlg) {
        EXPECT_EQ(child<QLineEdit>(dlg, "pitch")->text(), "1");
        EXPECT_TRUE(child<QRadioButton>(dlg, "display_off")->isChecked());
        child<QLineEdit>(dlg, "pitch")->setText("3");
        child<QRadioButton>(dlg, "snap_on")->click();
        child<QPushButton>(dlg, "ok")->click();
    });
    ViewportGrid g{};
    ASSERT_TRUE(read_grid(&g));
    EXPECT_EQ(g.flags, kGridRectangular | kGridSnap);
    // The dialog has a single pitch field, and its value goes into dy as well.
    EXPECT_DOUBLE_EQ(g.dy, 3.0);
}

TEST_F(EnvGrid, DialogInTestModeTakesTheScriptedAnswer) {
    set_grid(kGridRectangular, 2.0, 2.0);
    // The answer holds pitch, display and snap in that order, which gives 6.0 with the display bit
    // set and no snap bit.
    gfxQueueTestAnswer("6 on off");
    ep_griddialog(nullptr, ':');
    ViewportGrid g{};
    ASSERT_TRUE(read_grid(&g));
    EXPECT_EQ(g.flags, kGridRectangular | kGridDisplayed);
    EXPECT_DOUBLE_EQ(g.dx, 6.0);
    // No answer: cancelled, so a headless run never waits.
    ep_griddialog(nullptr, ':');
    // The one queued answer was used up by the first call, so the record must still hold the 6.0
    // from then.
    ASSERT_TRUE(read_grid(&g));
    EXPECT_DOUBLE_EQ(g.dx, 6.0);
}

TEST_F(EnvGrid, CommandsAndHooksAreInstalled) {
    for (const char* name :
         {"ep_griddialog", "ep_gridup", "ep_griddown", "ep_layertool", "defsoft", "delsoft", "selfont"}) {
        bool bound = false;
        // The table ends at the entry whose name is null. A name counts as bound only if its entry
        // also has a handler.
        for (int i = 0; command_table[i].name; ++i)
            if (std::strcmp(command_table[i].name, name) == 0 && command_table[i].handler) bound = true;
        EXPECT_TRUE(bound) << name;
    }
    EXPECT_NE(ui_hooks().layer_tool_refresh, nullptr);
    EXPECT_NE(ui_hooks().reset_display_colours, nullptr);
}
