// The layer tool and the palette files.
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "fixture.h"
#include "ui/display.h"
#include "ui/layertool.h"

using namespace envlayer;

namespace {

// A file that cannot be opened gives an empty string.
std::string read_text(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream f(path);
    f << text;
}

class LayerTool : public WindowTest {
protected:
    // Each test gets its own folder, which is removed together with the fixture.
    QTemporaryDir dir;
    std::string path(const char* name) { return (dir.path() + "/" + name).toStdString(); }

    void SetUp() override {
        WindowTest::SetUp();
        // The active layer is a global that outlasts a test, so it is put back before the tool
        // opens and takes it up.
        active_layer = 0;
        ep_layertool(nullptr, ':');
        popup = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "layer_popup") popup = w;
        ASSERT_NE(popup, nullptr);
    }
    void TearDown() override {
        // Null if SetUp failed before it found the tool. The window is only hidden, so the next
        // test can open it again.
        if (popup) popup->hide();
        WindowTest::TearDown();
    }
    QWidget* popup = nullptr;

    template <class T>
    T* child(const char* name) {
        T* c = popup->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // A mouse press on the centre of a layer cell of one of the canvases.
    void press(const char* canvas, int cell, Qt::MouseButton button) {
        QWidget* c = child<QWidget>(canvas);
        // A canvas holds 16 by 16 cells with gaps of 2 pixels between and around them, and the 17
        // gaps make up the 34. A canvas 354 wide has cells of 20.
        int cw = (c->width() - 34) / 16, ch = (c->height() - 34) / 16;
        // Cells run row by row: cell 42 lies in column 10 of row 2. With cells 20 wide its centre
        // is at x = 10 x 22 + 2 + 10 = 232.
        QPointF at((cell % 16) * (cw + 2) + 2 + cw / 2, (cell / 16) * (ch + 2) + 2 + ch / 2);
        QMouseEvent e(QEvent::MouseButtonPress, at, c->mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    }
    // The top bit of a layer entry means visible; the tests hide a layer by masking the entry with
    // 0x7FFF.
    static bool shown(uint16_t entry) { return (entry & 0x8000) != 0; }
};

}  // namespace

TEST(Palette, FileNameGetsTheExtensionUnlessItHasIt) {
    // The extension is recognised in either case, but only after a name of at least one character,
    // so ".gcl" alone gets another. A dot in a folder name does not count.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"colours", "colours.gcl"}, {"colours.GCL", "colours.GCL"}, {"a.gcl", "a.gcl"},
        {".gcl", ".gcl.gcl"},       {"x.gc", "x.gc.gcl"},           {"dir.gcl/pal", "dir.gcl/pal.gcl"},
    };
    for (const Case& c : cases) EXPECT_EQ(palette_file_name(c.in), c.out) << c.in;
}

TEST(Palette, RoundTripKeepsEveryColour) {
    QTemporaryDir dir;
    std::string p = (dir.path() + "/p.gcl").toStdString();
    std::vector<uint32_t> colours(260);
    // The unsigned product wraps around, and the mask keeps 24 bits, which gives scattered colours
    // without any use of the top byte.
    for (int i = 0; i < 260; ++i) colours[i] = static_cast<uint32_t>((i * 2654435761u) & 0xFFFFFF);
    colours[1] = 0x0000FF;  // red
    ASSERT_TRUE(palette_write(p.c_str(), colours.data(), 260));
    std::string text = read_text(p);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 260);
    // Line 2 is colour 1: each component times 256.
    EXPECT_NE(text.find("\n65280 0 0\n"), std::string::npos);
    std::vector<uint32_t> back(260, 0);
    ASSERT_TRUE(palette_read(p.c_str(), back.data(), 260));
    // Writing multiplies a component by 256 and reading takes the high byte, so 255 goes out as
    // 65280 and comes back as 255 without loss.
    EXPECT_EQ(back, colours);
}

TEST(Palette, LinesWithoutThreeIntegersArePassedOverButCount) {
    QTemporaryDir dir;
    std::string p = (dir.path() + "/hand.gcl").toStdString();
    // Line 3 is empty and line 5 holds only two numbers; a component is the
    // high byte of its 16-bit value. A line over the buffer is still one line.
    write_text(p, "0 0 0\n65535 256 511\n\n512 768 1024\n5 6\n" + std::string(400, '7') + "\n2560 0 0\n");
    // The filler shows which entries were left alone by the reader.
    std::vector<uint32_t> c(260, 0xABCDEF);
    ASSERT_TRUE(palette_read(p.c_str(), c.data(), 260));
    EXPECT_EQ(c[0], 0x000000u);
    // The high bytes of 65535, 256 and 511 are 255, 1 and 1. Red is the lowest byte of a colour,
    // hence 0x0101FF.
    EXPECT_EQ(c[1], 0x0101FFu);
    EXPECT_EQ(c[2], 0xABCDEFu);
    EXPECT_EQ(c[3], 0x040302u);
    EXPECT_EQ(c[4], 0xABCDEFu);
    EXPECT_EQ(c[5], 0xABCDEFu);
    // The value 2560 has the high byte 10. It lands in entry 6 only if the line of 400 digits was
    // counted once, as entry 5.
    EXPECT_EQ(c[6], 0x00000Au);
    EXPECT_EQ(c[7], 0xABCDEFu);
    // At most `count` lines are read; a missing file changes nothing.
    std::vector<uint32_t> two(3, 0x111111);
    // The vector has one entry more than the count given, and this third entry must keep its
    // value.
    ASSERT_TRUE(palette_read(p.c_str(), two.data(), 2));
    EXPECT_EQ(two[2], 0x111111u);
    EXPECT_FALSE(palette_read((dir.path() + "/none.gcl").toStdString().c_str(), two.data(), 2));
    // The parent folder does not exist, so the file cannot be opened for writing.
    EXPECT_FALSE(palette_write((dir.path() + "/no/such/dir.gcl").toStdString().c_str(), two.data(), 2));
}

TEST_F(LayerTool, ToolHasItsTabsAndButtons) {
    EXPECT_EQ(popup->windowTitle(), "Layer tool");
    auto* tabs = child<QTabWidget>("layer_tabs");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), "Colour");
    EXPECT_EQ(tabs->tabText(1), "Visibility");
    EXPECT_EQ(tabs->tabText(2), "Active");
    // The result is not needed: child() itself reports a button that is missing.
    for (const char* b : {"apply", "cancel", "reset", "preview", "background", "load", "save"}) child<QPushButton>(b);
    // The sliders show the selected colour number 1.
    uint32_t c1 = display_colour(1);
    // Red is the low byte of the colour and blue the third one.
    EXPECT_EQ(child<QSlider>("red")->value(), static_cast<int>(c1 & 0xFF));
    EXPECT_EQ(child<QSpinBox>("blue_field")->value(), static_cast<int>((c1 >> 16) & 0xFF));
}

TEST_F(LayerTool, ToolOpensAtThePointer) {
    QPoint last;
    for (QPoint pointer : {QPoint(300, 250), QPoint(700, 600)}) {
        // Hidden first, so that each round is a new opening and has to place the tool at the new
        // pointer position.
        popup->hide();
        QCursor::setPos(pointer);
        ep_layertool(nullptr, ':');
        ASSERT_TRUE(popup->isVisible());
        EXPECT_TRUE(popup->geometry().contains(pointer)) << pointer.x();
        EXPECT_NE(popup->pos(), last);
        last = popup->pos();
    }
}

TEST_F(LayerTool, NewDisplayStartsFromTheDefaultTable) {
    layer_tool_set_rgb(1, 2, 3);
    layer_tool_click_cell(0, 4, 1);
    layer_tool_set_rgb(9, 8, 7);
    // Shows that the edits above took effect; without this the equality after create_display would
    // prove nothing.
    ASSERT_NE(display_colours_read(), display_colours_reset());
    create_display();
    EXPECT_EQ(display_colours_read(), display_colours_reset());
    // The tool shows the fresh colours too.
    EXPECT_EQ(child<QSlider>("red")->value(), static_cast<int>(display_colour(layer_tool_state()->selected) & 0xFF));
}

TEST_F(LayerTool, ActiveTabTakesEffectAtOnceAndCancelRestoresIt) {
    drawing_context->layer_table[9] &= 0x7FFF;  // hidden in the drawing
    // The table was changed directly, so the tool has to be told before its cells are pressed.
    layer_tool_refresh();
    child<QTabWidget>("layer_tabs")->setCurrentIndex(2);
    press("active_canvas", 9, Qt::LeftButton);
    // Making a hidden layer active also makes it visible, both in the drawing and in the working
    // copy, without waiting for apply.
    EXPECT_EQ(active_layer, 9);
    EXPECT_TRUE(shown(drawing_context->layer_table[9]));
    EXPECT_TRUE(shown(layer_tool_state()->working[9]));
    child<QPushButton>("cancel")->click();
    // Cancel goes back to the layer that was active when the tool was opened, the 0 from SetUp.
    EXPECT_EQ(active_layer, 0);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(LayerTool, VisibilityIsEditedInTheWorkingCopyUntilApply) {
    active_layer = 4;
    // Opened a second time so that the tool takes up layer 4 as the active one, which cannot be
    // hidden below.
    ep_layertool(nullptr, ':');
    child<QTabWidget>("layer_tabs")->setCurrentIndex(1);
    // A left press toggles one cell, and a right press carries the state of the starting cell over
    // the range up to the pressed one.
    press("visibility_canvas", 3, Qt::LeftButton);  // hide 3
    EXPECT_FALSE(shown(layer_tool_state()->working[3]));
    EXPECT_TRUE(shown(drawing_context->layer_table[3]));
    // Extend from 3 (hidden) down to 0, and then from 0 up to 6: the
    // active layer in the range stays visible.
    press("visibility_canvas", 0, Qt::RightButton);
    for (int i = 0; i <= 3; ++i) EXPECT_FALSE(shown(layer_tool_state()->working[i])) << i;
    press("visibility_canvas", 6, Qt::RightButton);
    for (int i = 0; i <= 6; ++i) EXPECT_EQ(shown(layer_tool_state()->working[i]), i == 4) << i;
    EXPECT_TRUE(shown(layer_tool_state()->working[7]));
    press("visibility_canvas", 4, Qt::LeftButton);  // the active layer: nothing
    EXPECT_TRUE(shown(layer_tool_state()->working[4]));
    press("visibility_canvas", 5, Qt::LeftButton);  // shown again
    EXPECT_TRUE(shown(layer_tool_state()->working[5]));

    // Preview shows the working copy but keeps the drawing's table.
    child<QPushButton>("preview")->click();
    EXPECT_TRUE(shown(drawing_context->layer_table[3]));
    child<QPushButton>("apply")->click();
    // Only apply copies the working table into the drawing, and it also closes the tool.
    EXPECT_FALSE(shown(drawing_context->layer_table[3]));
    EXPECT_TRUE(shown(drawing_context->layer_table[4]));
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(LayerTool, ColourChangesShowAtOnceAndReachTheDrawingOnlyThroughApply) {
    // Read before any edit, as the value that reset has to bring back.
    uint32_t stored = display_colour(6);
    child<QTabWidget>("layer_tabs")->setCurrentIndex(0);
    // Cell numbers start at 0 and the colours on the canvas at 1, so cell 5 is colour 6. Colour 0
    // is the background and is chosen with its own button.
    press("colour_canvas", 5, Qt::LeftButton);  // colour number 6
    EXPECT_EQ(layer_tool_state()->selected, 6);
    child<QSlider>("red")->setValue(10);
    child<QSpinBox>("green_field")->setValue(20);
    uint32_t c = display_colour(6);
    EXPECT_EQ(c & 0xFF, 10u);
    EXPECT_EQ((c >> 8) & 0xFF, 20u);
    // Slider and number field show the same component: the value typed into the green field must
    // have moved the slider.
    EXPECT_EQ(child<QSlider>("green")->value(), 20);
    // Reset brings back the stored colour.
    child<QPushButton>("reset")->click();
    EXPECT_EQ(display_colour(6), stored);

    child<QPushButton>("background")->click();
    EXPECT_EQ(layer_tool_state()->selected, 0);
    layer_tool_set_rgb(1, 2, 3);
    // The components 1, 2 and 3 go into the bytes from the lowest up, which reads 0x030201.
    EXPECT_EQ(display_colour(0), 0x030201u);
    child<QPushButton>("apply")->click();
    int len = 0;
    // The record is read from the drawing itself, because the display had the new colour before
    // apply.
    unsigned char* data = dbGetSrecData(drawing_context, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, 1, &len);
    ASSERT_NE(data, nullptr);
    // The table is stored whole, 260 colours of 4 bytes each, even though one colour was changed.
    EXPECT_EQ(len, 260 * 4);
    uint32_t c0;
    ASSERT_TRUE(DisplayColourTable::colour(data, len, 0, &c0));
    EXPECT_EQ(c0, 0x030201u);
    // There is no second occurrence, so apply leaves a single colour table in the drawing.
    EXPECT_EQ(dbGetSrec(drawing_context, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, 2), nullptr);
}

TEST_F(LayerTool, UsedLayersComeFromOrdinaryEntities) {
    int e = dbNewEntity(drawing_context);
    ASSERT_GT(e, 1024);
    dbSetLayer(drawing_context, e, 42);
    // The used marks are worked out on refresh, so it has to follow the change of layer.
    layer_tool_refresh();
    EXPECT_EQ(layer_tool_state()->used[42], 1);
    EXPECT_EQ(layer_tool_state()->used[41], 0);
}

TEST_F(LayerTool, PaletteSaveAndLoadThroughTheFinder) {
    std::string base = path("mine");
    layer_tool_set_rgb(0x12, 0x34, 0x56);  // colour 1
    // The answer is queued before the click, since the file finder takes it during the click. The
    // name has no extension, and saving adds ".gcl".
    gfxQueueTestAnswer(base.c_str());
    child<QPushButton>("save")->click();
    ASSERT_TRUE(std::ifstream(base + ".gcl").good());
    // Colour 1 is blackened in between, so only a real load can bring the old value back.
    layer_tool_set_rgb(0, 0, 0);
    gfxQueueTestAnswer((base + ".gcl").c_str());
    child<QPushButton>("load")->click();
    EXPECT_EQ(display_colour(1), 0x563412u);
    EXPECT_EQ(child<QSlider>("red")->value(), 0x12);
}

TEST_F(LayerTool, PaletteThatCannotBeWrittenIsReported) {
    std::string bad = path("no/such/folder/pal");
    gfxQueueTestAnswer(bad.c_str());
    // In test mode the message goes to standard error, so the capture has to start before the
    // click.
    testing::internal::CaptureStderr();
    child<QPushButton>("save")->click();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("quarn-test: message"), std::string::npos) << err;
    // The message names the file with the extension added, not the name as it was typed.
    EXPECT_NE(err.find(bad + ".gcl"), std::string::npos) << err;
}

TEST_F(LayerTool, Screenshot) {
    // Layer 3 is hidden, layer 17 holds an entity and layer 5 is active, so the pictures show
    // these different states of a cell.
    drawing_context->layer_table[3] &= 0x7FFF;
    int e = dbNewEntity(drawing_context);
    dbSetLayer(drawing_context, e, 17);
    active_layer = 5;
    // Opened again after the changes, so that the tool shows them.
    ep_layertool(nullptr, ':');
    for (int tab = 0; tab < 3; ++tab) {
        child<QTabWidget>("layer_tabs")->setCurrentIndex(tab);
        gfxFlushInput();
        QImage img = popup->grab().toImage();
        ASSERT_FALSE(img.isNull());
        // One picture per tab goes to the build folder. They are not compared with anything; the
        // test only requires that each is made and saved.
        std::string out = std::string(QUARN_BINARY_DIR) + "/layer_tool_" + std::to_string(tab) + ".png";
        EXPECT_TRUE(img.save(QString::fromStdString(out)));
    }
    child<QPushButton>("cancel")->click();
}
