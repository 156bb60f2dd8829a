// Trees preloaded from the modifier cache at start-up are built before any
// command uses them, so before their sub-files are linked: their dialogs
// still give every row with children its sub-level.
#include "fixture.h"

#include <QAbstractButton>

#include <cstring>

using namespace mdtest;

namespace {

class PreloadedTest : public UiTest {
protected:
    // Reads and builds a shipped tree into a cache slot as start-up does.
    void preload(const char* name, int slot) {
        ModifierNode* tree = read_modifier_file(name);
        ASSERT_NE(tree, nullptr) << name;
        ASSERT_EQ(modifier_build(tree, name), 1) << name;
        modcache_slots[slot] = ModcacheSlot{strdup(name), tree, 10};
    }
};

ModifierNode* node_labelled(ModifierNode* tree, const char* label) {
    for (ModifierNode* n = tree; n; n = n->next)
        if (std::strcmp(n->label, label) == 0) return n;
    return nullptr;
}

TEST_F(PreloadedTest, TheTextRowOpensItsSubLevelWhereverTheTreeCameFrom) {
    struct Case {
        const char* command;
        bool preloaded;
    };
    const Case cases[] = {{"drawtext", true}, {"drawnet", true}, {"drawtext", false}, {"drawldim", false}};
    for (const Case& c : cases) {
        modcache_reset(16);
        if (c.preloaded) preload(c.command, 0);
        ModifierNode* tree = modifier_get(c.command, nullptr);
        ASSERT_NE(tree, nullptr) << c.command;
        modifier_dialog_show("Draw", "Test", c.command, tree, nullptr);
        QWidget* top = popup(tree);
        ASSERT_NE(top, nullptr) << c.command;
        QWidget* text_row = row(top, "Text");
        ASSERT_NE(text_row, nullptr) << c.command;
        ASSERT_NE(text_row->findChild<QAbstractButton*>("second"), nullptr) << c.command;
        click(text_row, "second");
        ModifierNode* text = node_labelled(tree, "Text");
        ASSERT_NE(text, nullptr);
        QWidget* sub = gfxQWidget(text->level_dialog);
        ASSERT_NE(sub, nullptr) << c.command;
        EXPECT_TRUE(sub->isVisible()) << c.command;
        EXPECT_TRUE(toggle(top, "Text")->isChecked()) << c.command;
        // The sub-level holds the text parameters, and its rows send their values.
        ASSERT_NE(row(sub, "Height"), nullptr) << c.command;
        type_into(sub, "Height", "3.5");
        press(sub, "Execute");
        EXPECT_EQ(drain(), "<33><30100><33><30101><4>3.5<4> :") << c.command;
    }
}

}  // namespace
