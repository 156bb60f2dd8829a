// The identification bars, popup menus and dialogs on the real widget
// layer (offscreen): what they show and what they queue.
#include "fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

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
    while (queued_event_count() > 0 && read_input(&r, false)) {
        if (r.key_code) s += "<" + std::to_string(r.key_code) + ">";
        else s += r.character;
    }
    return s;
}

QWidget* top_level(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && !w->isHidden()) return w;
    return nullptr;
}

QAbstractButton* button(QWidget* in, const QString& text) {
    for (auto* b : in->findChildren<QAbstractButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

class WidgetTest : public IdentsTest {
protected:
    void SetUp() override {
        IdentsTest::SetUp();
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QUARN_DATA", QUARN_TEST_DATA_DIR, 0);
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
    idents_bar_select(2);
    QAbstractButton* window = bars[1]->findChildren<QAbstractButton*>()[5];
    window->click();
    EXPECT_EQ(drain(), "Window ");
}

TEST_F(WidgetTest, FilterPopupOffersOnlyAllowedTypes) {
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
    button(popup, "All")->click();
    EXPECT_TRUE(text_toggle->isChecked());
    EXPECT_FALSE(arc_toggle->isChecked());
    button(popup, "OK")->click();
    EXPECT_EQ(drain(), "All Line Text ");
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
    EXPECT_EQ(button(popup, "OK"), nullptr);
    button(popup, "Text")->click();
    EXPECT_EQ(drain(), "Text ");
    QApplication::processEvents();
    EXPECT_EQ(top_level("idents_qmenu"), nullptr);
}

TEST_F(WidgetTest, MenusTypeTheirCodes) {
    set_idents_menu(1);
    auto* menu = idents_canvas_menu();
    ASSERT_NE(menu, nullptr);
    std::string typed;
    for (int i = 0; i < gfxMenuItemCount(menu); ++i) {
        const std::string text = gfxMenuItemText(gfxMenuItem(menu, i));
        if (text == "Lock: X" || text == "Local Origin" || text == "Next" || text == "Entity Filter: Xhatch") {
            gfxActivateMenuItem(gfxMenuItem(menu, i));
            typed += drain() + "|";
        }
    }
    EXPECT_EQ(typed, ":|LORG |LockX |Hatch |");

    set_idents_menu(2);
    menu = idents_canvas_menu();
    for (int i = 0; i < gfxMenuItemCount(menu); ++i)
        if (std::string(gfxMenuItemText(gfxMenuItem(menu, i))) == "Polygon Window: Outside/Cross")
            gfxActivateMenuItem(gfxMenuItem(menu, i));
    EXPECT_EQ(drain(), "Pwindow Outside Cross ");

    // Finishing an identification leaves the canvas without a menu.
    type(":");
    identify_entities(0, 100, 0, -1, nullptr, nullptr);
    EXPECT_EQ(idents_canvas_menu(), nullptr);
}

TEST_F(WidgetTest, CoordinateAndArrayDialogs) {
    coordinate_dialog(nullptr);
    QWidget* dialog = top_level("idents_coord");
    ASSERT_NE(dialog, nullptr);
    const auto fields = dialog->findChildren<QLineEdit*>("field");
    ASSERT_EQ(fields.size(), 8);
    fields[0]->setText("3");
    fields[1]->setText("4");
    button(dialog, "Apply")->click();
    EXPECT_EQ(drain(), "x 3 y 4 ");
    // The Rad field types the keyword the reader accepts.
    fields[4]->setText("45");
    fields[5]->setText("2");
    fields[5]->setFocus();
    emit fields[5]->editingFinished();
    EXPECT_EQ(drain(), "iv 45 rad 2 ");

    show_current_position(1.5, -2);
    const auto labels = dialog->findChildren<QLabel*>("cpfield");
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text().toStdString(), "1.5");
    EXPECT_EQ(labels[1]->text().toStdString(), "-2");

    // Closing destroys it; the position calls then do nothing.
    dialog->close();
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
