// The identification bars, popup menus and dialogs on the real widget
// layer (offscreen): what they show and what they queue.
#include "fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"

using namespace idtest;

// The system font library keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

// Everything queued so far, as typed text (key codes as <n>).
std::string drain() {
    std::string s;
    InputRecord r;
    // The count is tested before each read, so read_input is not called on an empty queue.
    // Draining also empties the queue, so the next drain() shows only what was queued in between.
    while (queued_event_count() > 0 && read_input(&r, false)) {
        if (r.key_code) s += "<" + std::to_string(r.key_code) + ">";
        else s += r.character;
    }
    return s;
}

// Hidden windows are skipped, so a popup that was closed but still exists is not found again under
// its name. With no visible match the result is null, which the tests also use to check that a
// popup has gone.
QWidget* top_level(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && !w->isHidden()) return w;
    return nullptr;
}

// Searches all descendants for an exact label, so "Line" does not match "Netline". Null means no
// such button, which is how the tests tell the single-mode filter popup (no OK) from the multiple
// one.
QAbstractButton* button(QWidget* in, const QString& text) {
    for (auto* b : in->findChildren<QAbstractButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

class WidgetTest : public IdentsTest {
protected:
    void SetUp() override {
        IdentsTest::SetUp();
        // Qt reads this when the application object is created, so it has to be set before
        // gfxInitialize(). It replaces any value from the environment, while the data directory
        // below keeps one that is already set.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QUARN_DATA", QUARN_TEST_DATA_DIR, 0);
        // The widget layer is started once per process, and later tests that run in the same
        // process share it. If starting fails, the assertion in SetUp keeps the test body from
        // running.
        if (!gfxInitialized()) {
            ASSERT_EQ(gfxInitialize("quarn", nullptr, 0, nullptr), 0);
        }
    }
};

TEST_F(WidgetTest, BarsAreBuiltAndOneIsCurrent) {
    GfxWidget area = gfxCreateMainArea("main_area");
    const int height = idents_bar_create(area);
    EXPECT_GT(height, 6);
    const auto bars = gfxQWidget(area)->findChildren<QWidget*>("idents_bar");
    ASSERT_EQ(bars.size(), 3);
    EXPECT_EQ(bars[0]->findChildren<QAbstractButton*>().size(), 21);
    EXPECT_EQ(bars[1]->findChildren<QAbstractButton*>().size(), 19);
    EXPECT_EQ(bars[2]->findChildren<QAbstractButton*>().size(), 4);

    // The selector counts from 1 and the list from 0, so 2 shows bars[1]. Then 0 disables that
    // bar, and -1 brings bars[0] back into view, disabled.
    idents_bar_select(2);
    EXPECT_TRUE(bars[0]->isHidden());
    EXPECT_FALSE(bars[1]->isHidden());
    EXPECT_TRUE(bars[1]->isEnabled());
    idents_bar_select(0);
    EXPECT_FALSE(bars[1]->isEnabled());
    idents_bar_select(-1);
    EXPECT_FALSE(bars[0]->isHidden());
    EXPECT_TRUE(bars[1]->isHidden());
    EXPECT_FALSE(bars[0]->isEnabled());

    // The entity bar's Window button types its keyword.
    input_reset();
    // The bar was left disabled above, and click() does nothing on a disabled button, so the bar
    // has to be selected again before its button is used.
    idents_bar_select(2);
    // The button is taken by its place among the bar's children, so adding or moving a button
    // ahead of it changes which one is clicked.
    QAbstractButton* window = bars[1]->findChildren<QAbstractButton*>()[5];
    window->click();
    EXPECT_EQ(drain(), "Window ");
}

TEST_F(WidgetTest, FilterPopupOffersOnlyAllowedTypes) {
    // The slots steer the toggles: 1 gives one that is on, 0 one that is off but can be chosen,
    // and 0xFF one that is disabled. Here Line starts checked, Text unchecked but enabled, and Arc
    // greyed out.
    for (auto& slot : idents_type_allowed) slot = 0xFF;
    idents_type_allowed[EntityType::LINE] = 1;
    idents_type_allowed[EntityType::TEXT] = 0;
    entity_filter_popup(0, 0, 0);
    QWidget* popup = top_level("idents_qmenu");
    ASSERT_NE(popup, nullptr);
    QAbstractButton* line_toggle = button(popup, "Line");
    QAbstractButton* text_toggle = button(popup, "Text");
    QAbstractButton* arc_toggle = button(popup, "Arc");
    ASSERT_TRUE(line_toggle && text_toggle && arc_toggle);
    EXPECT_TRUE(line_toggle->isChecked());
    EXPECT_FALSE(text_toggle->isChecked());
    EXPECT_TRUE(text_toggle->isEnabled());
    EXPECT_FALSE(arc_toggle->isEnabled());
    // All switches on only the enabled toggles: Text becomes checked while Arc, at 0xFF, stays
    // off. OK then types "All" followed by the names of the checked types.
    button(popup, "All")->click();
    EXPECT_TRUE(text_toggle->isChecked());
    EXPECT_FALSE(arc_toggle->isChecked());
    button(popup, "OK")->click();
    EXPECT_EQ(drain(), "All Line Text ");
    // Lets the events left by closing run before the next popup, which has the same object name,
    // is looked up.
    QApplication::processEvents();

    // Every button off: only All, which selects every allowed type again.
    entity_filter_popup(0, 0, 0);
    popup = top_level("idents_qmenu");
    ASSERT_NE(popup, nullptr);
    button(popup, "None")->click();
    button(popup, "OK")->click();
    EXPECT_EQ(drain(), "All ");
    QApplication::processEvents();

    // Single mode: choosing a type types it and closes the popup.
    entity_filter_popup(-2, -2, 1);
    popup = top_level("idents_qmenu");
    ASSERT_NE(popup, nullptr);
    // In this mode there is nothing to confirm, so the popup has no OK button, and the click on
    // Text alone has to type the word and close it.
    EXPECT_EQ(button(popup, "OK"), nullptr);
    button(popup, "Text")->click();
    EXPECT_EQ(drain(), "Text ");
    QApplication::processEvents();
    EXPECT_EQ(top_level("idents_qmenu"), nullptr);
}

// The entries of a menu as shown: "-" separators, ">Title" submenus.
std::string shown(QMenu* menu) {
    std::string s;
    for (QAction* a : menu->actions()) {
        if (!s.empty()) s += ",";
        // Separators are tested first, then submenus. A menu with Undo, a separator and a Lock
        // submenu reads "Undo,-,>Lock".
        s += a->isSeparator() ? "-" : a->menu() ? ">" + a->text().toStdString() : a->text().toStdString();
    }
    return s;
}

TEST_F(WidgetTest, MenusHoldTheirSubmenus) {
    struct Case {
        int kind;
        const char* top;
        std::vector<std::pair<const char*, const char*>> submenus;
    } cases[] = {
        {1,
         "Finish,Next,Abort,Reset,Free Digitise,Undo,-,Coordinate...,Array...,X0Y0,Local Origin,Reference,"
         ">Point on Entity,>Lock,Generate,Chain,Boundary,Close,Continuous,-,Include,Exclude,>Entity Filter",
         {{"Point on Entity", "End,Origin,Near,Mid Point,Intersection Point,Intersection of ..."},
          {"Lock", "X,Y,Orthogonal,Off"},
          {"Entity Filter",
           "All,Multiple Select...,-,Cpoint,Line,String,Arc,Ellipse,Spline,Bspline,Bezier,"
           "Polygon,Xhatch,Text,Tnode,Dimension,Terminal,Netline,Symbol"}}},
        {2,
         "Finish,Next,Abort,Reset,Free Digitise,Undo,-,Coordinate...,Array...,>Window,>Polygon Window,"
         "Polygon Close,Chain,Viewport,Propogate,Root,Network,Marked,Last Selected,-,Include,Exclude,>Entity Filter",
         {{"Window", "Inside,Outside,Cross,Inside/Cross,Outside/Cross,Inside/Outside"},
          {"Polygon Window", "Inside,Outside,Cross,Inside/Cross,Outside/Cross,Inside/Outside"}}},
        {4, "Finish,Next,Abort,Reset,Undo,-,Coordinate...", {}},
    };
    for (const Case& c : cases) {
        // The kind has to be set first, as it decides which menu idents_canvas_menu() returns.
        set_idents_menu(c.kind);
        GfxWidget menu = idents_canvas_menu();
        ASSERT_NE(menu, nullptr) << c.kind;
        EXPECT_EQ(shown(static_cast<QMenu*>(gfxQWidget(menu))), c.top) << c.kind;
        for (const auto& [title, entries] : c.submenus) {
            // Submenus are looked up by their plain title, without the ">" that shown() puts in
            // front. Kind 4 lists none, so this loop does not run for it.
            GfxWidget sub = gfxMenuSubmenu(menu, title);
            ASSERT_NE(sub, nullptr) << title;
            EXPECT_EQ(shown(static_cast<QMenu*>(gfxQWidget(sub))), entries) << title;
        }
    }
}

TEST_F(WidgetTest, MenusTypeTheirCodes) {
    struct Case {
        int kind;
        const char* submenu;
        const char* label;
        // Written in the form drain() returns, so "<2>" is a key code and not three characters.
        // The typed word can differ from the label: Xhatch types "Hatch ".
        const char* typed;
    } cases[] = {
        {1, nullptr, "Next", ":"},
        {1, nullptr, "Local Origin", "LORG "},
        {1, "Lock", "X", "LockX "},
        {1, "Lock", "Orthogonal", "OrthLock "},
        {1, "Point on Entity", "Intersection of ...", "Intof "},
        {1, "Entity Filter", "Xhatch", "Hatch "},
        {1, "Entity Filter", "All", "All "},
        {1, nullptr, "X0Y0", "X0Y0 "},
        {2, "Window", "Inside/Cross", "Window Inside Cross "},
        {2, "Polygon Window", "Outside/Cross", "Pwindow Outside Cross "},
        {2, "Polygon Window", "Cross", "Pwindow Cross "},
        {2, nullptr, "Abort", "<2>"},
        {4, nullptr, "Undo", "<1>"},
    };
    for (const Case& c : cases) {
        set_idents_menu(c.kind);
        // A null submenu means an entry of the menu itself. The submenu name matters because
        // labels repeat: "Cross" is in both Window and Polygon Window, and types a different
        // keyword in each.
        GfxWidget item = gfxFindMenuItem(idents_canvas_menu(), c.submenu, c.label);
        ASSERT_NE(item, nullptr) << c.label;
        gfxActivateMenuItem(item);
        EXPECT_EQ(drain(), c.typed) << c.label;
    }

    // Finishing an identification leaves the canvas without a menu.
    set_idents_menu(1);
    // The ending ":" is queued before the call, so the identification finds its input waiting and
    // can finish within the test.
    type(":");
    identify_entities(0, 100, 0, -1, nullptr, nullptr);
    EXPECT_EQ(idents_canvas_menu(), nullptr);
}

TEST_F(WidgetTest, DialogsOpenWhereTheMenuWasPosted) {
    set_idents_menu(1);
    GfxWidget menu = idents_canvas_menu();
    idents_post_menu(300, 200);
    QWidget* m = gfxQWidget(menu);
    ASSERT_TRUE(m->isVisible());
    EXPECT_EQ(m->pos(), QPoint(300, 200));
    // The menu is taken down before its entries are activated, so the dialogs must be placed from
    // the position it was posted at, 300,200.
    gfxUnmapWidget(menu);

    gfxActivateMenuItem(gfxFindMenuItem(menu, nullptr, "Coordinate..."));
    QWidget* dialog = top_level("idents_coord");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->pos(), QPoint(250, 170));  // 50 left of and 30 above the menu
    dialog->close();
    QApplication::processEvents();

    gfxActivateMenuItem(gfxFindMenuItem(menu, nullptr, "Array..."));
    QWidget* array = top_level("idents_array");
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->pos(), QPoint(250, 170));
    array->close();

    // From a submenu: 50 left of and above the menu.
    gfxActivateMenuItem(gfxFindMenuItem(menu, "Entity Filter", "Multiple Select..."));
    QWidget* filter = top_level("idents_qmenu");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->pos(), QPoint(250, 150));
    EXPECT_NE(button(filter, "OK"), nullptr);  // multiple mode
    filter->close();
    QApplication::processEvents();

    // The bar's filter button opens the single-mode popup at the pointer.
    QCursor::setPos(400, 300);
    // The popup is centred across the pointer and starts 20 above it. With a width of 120 it would
    // be at 400 - 60 = 340 across and 300 - 20 = 280 down.
    idents_button(-2);
    filter = top_level("idents_qmenu");
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->pos(), QPoint(400 - filter->width() / 2, 280));
    EXPECT_EQ(button(filter, "OK"), nullptr);
    filter->close();
    QApplication::processEvents();
    // Discards whatever is still queued; the test checks only positions and modes, not typed text.
    drain();
}

TEST_F(WidgetTest, MenuShowsItsSubmenusOnScreen) {
    set_idents_menu(1);
    auto* menu = static_cast<QMenu*>(gfxQWidget(idents_canvas_menu()));
    idents_post_menu(10, 10);
    QAction* lock = nullptr;
    // Both the label and the presence of a submenu are checked, so a plain entry with the same
    // text would not be taken.
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == "Lock") lock = a;
    ASSERT_NE(lock, nullptr);
    menu->setActiveAction(lock);
    QMenu* sub = lock->menu();
    // The submenu is opened by hand at the top right corner of its entry. popup() takes screen
    // coordinates, hence the mapping from the menu's own.
    sub->popup(menu->mapToGlobal(menu->actionGeometry(lock).topRight()));
    QApplication::processEvents();
    ASSERT_TRUE(sub->isVisible());
    // grab() renders the widget into a pixmap itself, so it works on the offscreen platform too.
    const QPixmap top = menu->grab();
    const QPixmap side = sub->grab();
    EXPECT_FALSE(top.isNull());
    EXPECT_GT(side.height(), 0);
    // The submenu is a narrower, shorter window than the menu it opens from.
    EXPECT_LT(side.height(), top.height());
    // The picture is written only when the variable is set, and no check depends on it. It is as
    // tall as the menu, with the submenu drawn level with its entry, so any part reaching below
    // the menu's bottom edge is cut off.
    if (const char* dir = std::getenv("QUARN_SCREENSHOT_DIR")) {
        QPixmap shot(top.width() + side.width(), top.height());
        shot.fill(Qt::white);
        QPainter p(&shot);
        p.drawPixmap(0, 0, top);
        p.drawPixmap(top.width(), menu->actionGeometry(lock).top(), side);
        // The painter is still in scope, so it is ended explicitly before the pixmap it draws on
        // is saved.
        p.end();
        shot.save(QString(dir) + "/idents_menu.png");
    }
    sub->hide();
    menu->hide();
}

TEST_F(WidgetTest, CoordinateAndArrayDialogs) {
    coordinate_dialog(nullptr);
    QWidget* dialog = top_level("idents_coord");
    ASSERT_NE(dialog, nullptr);
    // The fields are addressed by child order: 0 and 1 type x and y, 2 types ix, 4 and 5 type iv
    // and rad. Reordering them in the dialog breaks the indexes below.
    const auto fields = dialog->findChildren<QLineEdit*>("field");
    ASSERT_EQ(fields.size(), 8);
    fields[0]->setText("3");
    fields[1]->setText("4");
    button(dialog, "Apply")->click();
    EXPECT_EQ(drain(), "x 3 y 4 ");
    // The Rad field types the keyword the reader accepts.
    fields[4]->setText("45");
    fields[5]->setText("2");
    // Leaving a field selects its group and types nothing; Return types it.
    emit fields[5]->editingFinished();
    EXPECT_EQ(drain(), "");
    // Only the group selected last is typed: x and y still hold 3 and 4, but the result is "iv 45
    // rad 2 ".
    button(dialog, "Apply")->click();
    EXPECT_EQ(drain(), "iv 45 rad 2 ");
    fields[2]->setText("7");
    emit fields[2]->editingFinished();
    EXPECT_EQ(drain(), "");
    // sendEvent() delivers the key at once, so the queue can be read straight after. Return adds a
    // "," that Apply does not, and the empty field 3 adds nothing: "ix 7 ,".
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(fields[2], &enter);
    EXPECT_EQ(drain(), "ix 7 ,");

    show_current_position(1.5, -2);
    const auto labels = dialog->findChildren<QLabel*>("cpfield");
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text().toStdString(), "1.5");
    EXPECT_EQ(labels[1]->text().toStdString(), "-2");

    // Closing destroys it; the position calls then do nothing.
    dialog->close();
    // The dialog, its fields and its labels are not used past this point, since the pointers may
    // no longer be valid.
    QApplication::processEvents();
    show_current_position(7, 7);
    coordinate_dialog_sensitive(0);

    array_dialog(nullptr);
    QWidget* array = top_level("idents_array");
    ASSERT_NE(array, nullptr);
    array->findChild<QLineEdit*>("array_data")->setText("4");
    button(array, "OK")->click();
    EXPECT_EQ(drain(), "Array 4 ");
}

}  // namespace
