// The layer commands and the open layer tool work on one table: what a
// command changes is in the tool's working copy, so the tool's Apply keeps
// it instead of putting the old table back.
#include <QApplication>
#include <QPushButton>

#include "cmdproc/commands.h"
#include "objects/objects.h"
#include "tests/envlayer/fixture.h"
#include "ui/layertool.h"

using namespace envlayer;

namespace {

class LayerToolInStep : public WindowTest {
protected:
    QWidget* popup = nullptr;

    void SetUp() override {
        WindowTest::SetUp();
        objects_register_layers();
        active_layer = 0;
        ep_layertool(nullptr, ':');
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "layer_popup") popup = w;
        ASSERT_NE(popup, nullptr);
    }
    void TearDown() override {
        if (popup) popup->hide();
        WindowTest::TearDown();
    }
    void type(const char* line) {
        queue_string(line);
        command_loop();
    }
    void apply() {
        QPushButton* b = popup->findChild<QPushButton*>("apply");
        ASSERT_NE(b, nullptr);
        b->click();
    }
};

TEST_F(LayerToolInStep, CommandsChangeTheToolsWorkingCopy) {
    struct Case {
        const char* line;
        int layer;
        uint16_t entry;  // the layer's table entry afterwards
    } cases[] = {
        {"Echo Layer List 1~3 :\n", 2, 0x8000 | 3},
        {"Echo Layer List 1~3 :\n", 5, 6},
        {"Select Colour Cycle :\n", 40, 0x8000 | (40 % 31 + 1)},
        {"Select Colour One :\n", 200, 0x8000 | 1},
        {"Select Layer Number 9 :\n", 9, 0x8000 | 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dbDeleteDatabase(drawing_context);
        ASSERT_TRUE(init_new_drawing());
        active_layer = 0;
        ep_layertool(nullptr, ':');
        type(c.line);
        EXPECT_EQ(layer_tool_state()->working[c.layer], c.entry);
        apply();
        EXPECT_EQ(drawing_context->layer_table[c.layer], c.entry);
    }
    EXPECT_EQ(active_layer, 9);
}

}  // namespace
