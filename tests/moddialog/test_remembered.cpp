// Remembered dialog values: what a user executed is offered again in its
// field, with its row unselected, for commands read on demand and for trees
// from the start-up cache alike, kept on disk for the next run; a value
// stays remembered until another is sent for its row, and a value the
// command loop refused is not kept.
#include "fixture.h"

#include <QRadioButton>
#include <QSettings>

#include <cstring>

using namespace mdtest;

namespace {

const char* kLine =
    "modifier name=layer type=int id=1 min=0 max=255\n"
    "modifier name=width type=real id=2\n"
    "modifier name=text type=flag id=3\n"
    "modifier name=height type=real id=4 level=2\n"
    "modifier name=snap type=toggle id=5\n";

void no_handler(ValueNode*, char) {}

class RememberTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        load_menu("menu name=Draw\nitem name=draw,line command=drawline\n");
        write_file(dir / "drawline", kLine);
        register_command_handler("drawline", no_handler);
        QSettings(QSettings::IniFormat, QSettings::UserScope, "quarn", "quarn").remove("mods");
        gfxWriteRegdbStrValue("mods", "unused", "x");  // settings opened once, under this HOME
        gfxDeleteRegdbValue("mods", "unused");
    }

    ModifierNode* open() {
        ModifierNode* tree = modifier_get("drawline", item("drawline"));
        if (tree) modifier_dialog_show("Draw", "Line", "drawline", tree, nullptr);
        return tree;
    }
    // The tree as start-up preloads it: read and built with no command.
    void preload() {
        modcache_reset(16);
        ModifierNode* tree = read_modifier_file("drawline");
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(modifier_build(tree, "drawline"), 1);
        modcache_slots[0] = ModcacheSlot{strdup("drawline"), tree, 10};
    }
    static QWidget* sub_level(ModifierNode* tree) { return gfxQWidget(find_modifier_by_id(tree, 3)->level_dialog); }
    // What the settings file holds, read afresh as the next run reads it.
    static QString on_disk(const char* name) {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, "quarn", "quarn")
            .value(QString("mods/") + name, "<none>")
            .toString();
    }
};

TEST_F(RememberTest, ExecutedValuesAreOfferedUnselectedAndKeptUntilReplaced) {
    for (bool preloaded : {false, true}) {
        SCOPED_TRACE(preloaded ? "preloaded" : "read on demand");
        QSettings(QSettings::IniFormat, QSettings::UserScope, "quarn", "quarn").remove("mods");
        modcache_reset(16);
        if (preloaded) preload();
        ModifierNode* tree = open();
        QWidget* top = popup(tree);
        type_into(top, "Width", "2.5");
        click(row(top, "Text"), "second");
        type_into(sub_level(tree), "Height", "4");
        click(row(top, "Snap"), "On");
        press(top, "Execute");
        drain();
        EXPECT_EQ(on_disk("drawline_Width"), "2.5");
        EXPECT_EQ(on_disk("drawline_Text_Height"), "4");  // under the path of its row
        EXPECT_EQ(on_disk("drawline_Snap"), "on");

        // The next run: new trees and dialogs. The values fill their rows,
        // and no row is selected, so Execute sends nothing but ':'.
        modcache_reset(16);
        if (preloaded) preload();
        tree = open();
        top = popup(tree);
        EXPECT_EQ(field(top, "Width")->text(), "2.5");
        EXPECT_EQ(field(sub_level(tree), "Height")->text(), "4");
        EXPECT_TRUE(row(top, "Snap")->findChild<QRadioButton*>("On")->isChecked());
        for (const char* label : {"Layer", "Width", "Text", "Snap"})
            EXPECT_FALSE(toggle(top, label)->isChecked()) << label;
        EXPECT_FALSE(toggle(sub_level(tree), "Height")->isChecked());
        press(top, "Execute");
        EXPECT_EQ(drain(), ":");

        // Left out, and after Reset: still kept, and offered again.
        tree = open();
        type_into(top, "Layer", "20");
        press(top, "Reset");
        press(top, "Execute");
        EXPECT_EQ(drain(), ":");
        EXPECT_EQ(on_disk("drawline_Width"), "2.5");
        EXPECT_EQ(on_disk("drawline_Text_Height"), "4");
        EXPECT_EQ(on_disk("drawline_Layer"), "<none>");  // never sent

        // A row sent again keeps its new value; the others keep theirs.
        tree = open();
        toggle(top, "Width")->click();  // selected with the value it offers
        press(top, "Execute");
        EXPECT_EQ(drain(), "<33><2><4>2.5<4> :");
        tree = open();
        type_into(top, "Width", "3");
        press(top, "Execute");
        EXPECT_EQ(drain(), "<33><2><4>3<4> :");
        EXPECT_EQ(on_disk("drawline_Width"), "3");
        EXPECT_EQ(on_disk("drawline_Text_Height"), "4");
        EXPECT_EQ(on_disk("drawline_Snap"), "on");
        modcache_reset(16);
        if (preloaded) preload();
        tree = open();
        EXPECT_EQ(field(popup(tree), "Width")->text(), "3");
        EXPECT_FALSE(toggle(popup(tree), "Width")->isChecked());
        press(popup(tree), "Cancel");
        drain();
    }
}

TEST_F(RememberTest, ARefusedValueIsNotKept) {
    struct Case {
        const char* before;  // executed first, null for nothing
        const char* kept;
    };
    const Case cases[] = {{"7", "7"}, {nullptr, "<none>"}};
    for (const Case& c : cases) {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "quarn", "quarn").remove("mods");
        modcache_reset(16);
        if (c.before) {
            ModifierNode* tree = open();
            type_into(popup(tree), "Layer", c.before);
            press(popup(tree), "Execute");
            drain();
            ASSERT_EQ(on_disk("drawline_Layer"), c.before);
        }
        QString during;
        run_loop("draw line @", {
                                    [] {
                                        QWidget* top = popup(modcache_slots[0].tree);
                                        type_into(top, "Layer", "300");  // above the maximum
                                        press(top, "Execute");
                                    },
                                    [&during] {
                                        // Reopened on the refused value.
                                        during = on_disk("drawline_Layer");
                                        press(popup(modcache_slots[0].tree), "Cancel");
                                    },
                                });
        EXPECT_EQ(during, c.kept);
        EXPECT_EQ(on_disk("drawline_Layer"), c.kept);
    }
}

// A shared sub-file hangs under every command that uses it: each keeps its
// own values under its own name and the path of the row, whichever command
// opened the sub-file first, and a row of the same label under another
// owner (Arrow > Height beside Text > Height) keeps its own.
TEST_F(RememberTest, ASharedSubLevelKeepsValuesPerCommandAndPath) {
    load_menu("menu name=Draw\nitem name=draw,text command=drawtext\nitem name=draw,ldim command=drawldim\n");
    write_file(dir / "_text", "modifier name=height type=real id=30\nmodifier name=slant type=real id=31\n");
    write_file(dir / "drawtext",
               "modifier name=layer type=int id=1\nmodifier name=text type=flag id=2 subfile=_text\n");
    write_file(dir / "drawldim",
               "modifier name=arrow type=flag id=3\nmodifier name=height type=real id=4 level=2\n"
               "modifier name=text type=flag id=2 subfile=_text\n");
    register_command_handler("drawtext", no_handler);
    register_command_handler("drawldim", no_handler);
    auto show = [this](const char* name, const char* word) {
        ModifierNode* tree = modifier_get(name, item(name));
        if (tree) modifier_dialog_show("Draw", word, name, tree, nullptr);
        return tree;
    };
    auto text_level = [](ModifierNode* tree) { return gfxQWidget(find_modifier_by_id(tree, 2)->level_dialog); };
    for (bool preloaded : {false, true}) {
        SCOPED_TRACE(preloaded ? "preloaded" : "read on demand");
        QSettings(QSettings::IniFormat, QSettings::UserScope, "quarn", "quarn").remove("mods");
        auto start = [&] {
            modcache_reset(16);
            if (!preloaded) return;
            int slot = 0;
            for (const char* name : {"drawldim", "drawtext"}) {
                ModifierNode* tree = read_modifier_file(name);
                ASSERT_NE(tree, nullptr);
                ASSERT_EQ(modifier_build(tree, name), 1);
                modcache_slots[slot++] = ModcacheSlot{strdup(name), tree, 10};
            }
        };
        start();
        // LinearDim opens the shared level first, gives Arrow > Height 2 and is executed.
        ModifierNode* dim = show("drawldim", "Ldim");
        ASSERT_NE(dim, nullptr);
        click(row(popup(dim), "Arrow"), "second");
        type_into(gfxQWidget(find_modifier_by_id(dim, 3)->level_dialog), "Height", "2");
        press(popup(dim), "Execute");
        drain();
        // Then Text: Text > Height 7.
        ModifierNode* text = show("drawtext", "Text");
        ASSERT_NE(text, nullptr);
        click(row(popup(text), "Text"), "second");
        EXPECT_EQ(field(text_level(text), "Height")->text(), "");
        type_into(text_level(text), "Height", "7");
        press(popup(text), "Execute");
        EXPECT_EQ(drain(), "<33><2><33><30><4>7<4> :");
        EXPECT_EQ(on_disk("drawtext_Text_Height"), "7");
        EXPECT_EQ(on_disk("drawldim_Arrow_Height"), "2");
        EXPECT_EQ(on_disk("drawldim_Height"), "<none>");
        EXPECT_EQ(on_disk("drawldim_Text_Height"), "<none>");

        // In this run and the next, each command shows only its own values.
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run ? "next run" : "same run");
            if (run) start();
            dim = show("drawldim", "Ldim");
            ASSERT_NE(text_level(dim), nullptr);
            EXPECT_EQ(field(text_level(dim), "Height")->text(), "");
            EXPECT_FALSE(toggle(text_level(dim), "Height")->isChecked());
            EXPECT_EQ(field(gfxQWidget(find_modifier_by_id(dim, 3)->level_dialog), "Height")->text(), "2");
            press(popup(dim), "Cancel");
            drain();
            text = show("drawtext", "Text");
            EXPECT_EQ(field(text_level(text), "Height")->text(), "7");
            EXPECT_FALSE(toggle(text_level(text), "Height")->isChecked());
            press(popup(text), "Cancel");
            drain();
        }
    }
}

}  // namespace
