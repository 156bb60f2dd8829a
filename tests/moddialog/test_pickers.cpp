// The value pickers: the layer grid's geometry, hit tests and colours, the
// texture rules, the texts of the attribute picker, and the popups handing
// their choice back.
#include "fixture.h"

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>

#include <cstdio>

#include "cmdproc/context.h"
#include "platform/lumdb/lumdb.h"
#include "ui/display.h"
#include "ui/pickers.h"

using namespace mdtest;

namespace {

TEST(LayerGrid, SizeAndHitTests) {
    // "255" 15 by 10 pixels: cells 23 by 16 with 2 pixels between them.
    const LayerGrid g = layer_grid(15, 10);
    EXPECT_EQ(g.cell_width, 23);
    EXPECT_EQ(g.cell_height, 16);
    EXPECT_EQ(g.width, 16 * 15 + 162);
    EXPECT_EQ(g.height, 16 * 10 + 130);
    struct Case {
        int x, y, colour_mode, value;
    } cases[] = {
        {0, 0, 0, 0},
        {0, 0, 1, 1},  // the first cell: layer 0, colour 1
        {24, 0, 0, 0},
        {25, 0, 0, 1},  // the gap belongs to the cell before it
        {0, 17, 0, 0},
        {0, 18, 0, 16},
        {15 * 25, 15 * 18, 0, 255},
        {15 * 25, 15 * 18, 1, 256},
        {g.width - 1, 5, 0, 15},              // the margin after the last column
        {16 * 25 + 1, g.height - 1, 0, 255},  // column and row 16 count as 15
        {-3, -3, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layer_grid_value(g, c.x, c.y, c.colour_mode), c.value)
            << c.x << "," << c.y << " mode " << c.colour_mode;
}

TEST(LayerGrid, CellColours) {
    unsigned short table[256] = {};
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned short>(0x8000 | ((i * 7) % 256 + 1));
    table[3] = 0x8000;  // colour 0: the background colour
    table[4] = 0x0009;  // hidden layers keep their colour
    struct Case {
        int i, mode, fill, text;
    } cases[] = {
        {0, 0, 1, 0},
        {10, 0, 71, 0},
        {3, 0, 0, 1},
        {4, 0, 9, 0},
        // Colour mode: each cell shows its own colour, whatever the layers hold.
        {0, 1, 1, 0},
        {10, 1, 11, 0},
        {3, 1, 4, 0},
        {255, 1, 256, 0},
    };
    for (const Case& c : cases) {
        LayerCellColours got = layer_cell_colours(c.i, c.mode, table);
        EXPECT_EQ(got.fill, c.fill) << c.i << " mode " << c.mode;
        EXPECT_EQ(got.text, c.text) << c.i << " mode " << c.mode;
    }
}

TEST(Textures, NamesAndGrid) {
    EXPECT_TRUE(texture_shown("brick.bm"));
    EXPECT_TRUE(texture_shown("abcdefghij.bm"));    // 13 characters
    EXPECT_FALSE(texture_shown("abcdefghijk.bm"));  // 14
    EXPECT_EQ(texture_value("brick.bm"), "brick");
    struct Case {
        int count, side;
    } cases[] = {{1, 2}, {3, 2}, {4, 3}, {8, 3}, {9, 4}, {100, 11}};
    for (const Case& c : cases) EXPECT_EQ(texture_grid_side(c.count), c.side) << c.count;
}

TEST(AttributeTexts, NamesWithoutValues) {
    struct Case {
        int mode, before;
        const char* text;
    } cases[] = {{0, 0, "tag;"}, {0, 3, "tag;"}, {1, 0, "tag"}, {1, 2, ";tag"}, {2, 0, "tag"}, {2, 1, "tag"}};
    for (const Case& c : cases) EXPECT_EQ(attribute_name_text("tag", c.mode, c.before), c.text) << c.mode << c.before;
}

TEST(AttributeTexts, NamesWithValues) {
    struct Case {
        const char* value;
        int mode;
        bool given, refused;
        const char* text;
    } cases[] = {
        {"12", 0, true, false, "tag,12;"},
        {"", 0, false, false, ""},     // nothing in mode 0
        {"", 2, true, false, "tag;"},  // the name alone in mode 2
        {"pump a", 0, true, false, "tag,\"pump a\";"},
        {"a,b", 2, true, false, "tag,\"a,b\";"},  // a separator would split the value
        {"6\"", 0, true, false, "tag,6\";"},      // an inner quote needs no quotes
        {"say \"hi\"", 0, false, true, ""},       // cannot be carried whole
        {"\"x", 0, false, true, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        bool refused = false;
        EXPECT_EQ(attribute_value_text("tag", c.value, c.mode, &out, &refused), c.given) << c.value;
        EXPECT_EQ(refused, c.refused) << c.value;
        if (c.given) {
            EXPECT_EQ(out, c.text) << c.value;
        }
    }
}

// Values handed back by the popups.
std::vector<std::string> g_values;
void collect(const char* value, ModifierNode*) { g_values.push_back(value ? value : "(null)"); }

class PickerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g_values.clear();
        dbDeleteDatabase(drawing_context);  // no attributes, no viewport but the sheet
        dbInitDB(drawing_context);
        ASSERT_TRUE(init_new_drawing());
    }
};

TEST_F(PickerTest, IconPopupsHandBackTheirNumber) {
    pick_hard_font(collect, 10, 10, nullptr);
    QWidget* fonts = visible_window("font_popup");
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->findChildren<QAbstractButton*>(QRegularExpression("^\\(\\d+\\)$")).size(), 16);
    click(fonts, "(0)");
    EXPECT_FALSE(fonts->isVisible());
    pick_weight(collect, 10, 10, nullptr);
    QWidget* weights = visible_window("weight_popup");
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->findChild<QAbstractButton*>("(0)"), nullptr);
    click(weights, "(8)");
    EXPECT_EQ(g_values, (std::vector<std::string>{"0", "8"}));
}

TEST_F(PickerTest, LayerGridPressChoosesTheCell) {
    for (int mode : {0, 1}) {
        pick_layer(collect, 0, 0, nullptr, mode);
        QWidget* grid = visible_window("layer_choice");
        ASSERT_NE(grid, nullptr);
        QWidget* canvas = grid->findChild<QWidget*>("layer_canvas");
        ASSERT_NE(canvas, nullptr);
        // Row 2, column 3.
        const int x = canvas->width() * 3 / 16 + 4, y = canvas->height() * 2 / 16 + 4;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, y), canvas->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &press);
        EXPECT_FALSE(grid->isVisible());
    }
    EXPECT_EQ(g_values, (std::vector<std::string>{"35", "36"}));
}

TEST_F(PickerTest, TextureAndNamePopups) {
    pick_texture(collect, 0, 0, nullptr);
    QWidget* tex = visible_window("texture_popup");
    ASSERT_NE(tex, nullptr);
    EXPECT_NE(tex->findChild<QWidget*>("texture_win"), nullptr);
    click(tex, "brick.bm");
    EXPECT_EQ(g_values, std::vector<std::string>{"brick"});

    // The display's soft fonts: "Kelda" exists from the start.
    pick_soft_font(collect, 0, 0, nullptr);
    QWidget* soft = visible_window("softm_popup");
    ASSERT_NE(soft, nullptr);
    click(soft, "Kelda");
    EXPECT_EQ(g_values.back(), "Kelda");

    // No viewport besides the sheet: no popup.
    pick_view(collect, 0, 0, nullptr);
    EXPECT_EQ(visible_window("view_popup"), nullptr);
    ViewportData v = *dbViewport(drawing_context, 0);
    std::snprintf(v.name, sizeof v.name, "%s", "Detail A");
    ASSERT_NE(dbNewViewport(drawing_context, &v, 2.0, -1), 0);
    pick_view(collect, 0, 0, nullptr);
    QWidget* views = visible_window("view_popup");
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(views->findChild<QAbstractButton*>("SHEET"), nullptr);  // the sheet is not offered
    click(views, "Detail A");
    EXPECT_EQ(g_values.back(), "Detail A");
}

TEST_F(PickerTest, AttributePickerBuildsTheModifierText) {
    ASSERT_NE(dbNewAttrEntity(drawing_context, "Tag", 4), 0);
    ASSERT_NE(dbNewAttrEntity(drawing_context, "Spare", 1), 0);
    ASSERT_NE(dbNewAttrEntity(drawing_context, "Count", 2), 0);
    auto choose = [](const char* name) {
        auto* list = visible_window("Attribute")->findChild<QListWidget*>("alist");
        auto found = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        list->setCurrentItem(found[0]);
        emit list->itemClicked(found[0]);
    };
    pick_attribute(nullptr, collect, 0, 0, nullptr, 0);
    ASSERT_NE(visible_window("Attribute"), nullptr);
    choose("Spare");  // a flag: at once
    choose("Tag");
    QWidget* value = visible_window("Value");
    ASSERT_NE(value, nullptr);
    value->findChild<QLineEdit*>("attr")->setText("feed pump");
    click(value, "Next");
    EXPECT_FALSE(value->isVisible());
    EXPECT_TRUE(visible_window("Attribute") != nullptr);  // Next leaves the list open
    choose("Count");
    visible_window("Value")->findChild<QLineEdit*>("attr")->setText("3");
    click(visible_window("Value"), "Apply");
    EXPECT_EQ(visible_window("Attribute"), nullptr);  // Apply closes it
    EXPECT_EQ(g_values, (std::vector<std::string>{"Spare;", "Tag,\"feed pump\";", "Count,3;"}));

    // Names only: ';' between the choices.
    g_values.clear();
    pick_attribute(nullptr, collect, 0, 0, nullptr, 1);
    choose("Tag");
    choose("Count");
    EXPECT_EQ(visible_window("Value"), nullptr);
    EXPECT_EQ(g_values, (std::vector<std::string>{"Tag", ";Count"}));
}

}  // namespace
