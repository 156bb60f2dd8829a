// The modifier dialogs: what Execute, Cancel and the finder queue, how the
// command loop reads it into the value list, refusals, exclusions,
// remembered values and browser-only commands.
#include "fixture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSettings>

#include <algorithm>
#include <cstdio>

#include "cmdproc/context.h"
#include "platform/lumdb/lumdb.h"
#include "ui/pickers.h"

using namespace mdtest;

// The system font library keeps a cache for the life of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

std::vector<std::string> g_log;  // the value lists the handler received

// Writes a value list as one line, in list order: the option id, then "=" and the value for all
// kinds but flags, as in "1=5 3 6=4,5". A null list gives "-", which keeps a handler call without
// values apart from no call at all.
std::string describe(ValueNode* values) {
    if (!values) return "-";
    std::string out;
    for (ValueNode* v = values; v; v = v->next) {
        if (!out.empty()) out += ' ';
        out += std::to_string(v->option_id);
        switch (static_cast<ModType>(v->type)) {
        case ModType::FLAG: break;
        case ModType::INT:
            out += '=';
            // A list of integers is read from the array, a single one from int_value.
            if (v->count > 1)
                for (int i = 0; i < v->count; ++i) out += (i ? "," : "") + std::to_string(v->values.ints[i]);
            else out += std::to_string(v->int_value);
            break;
        case ModType::TOGGLE: out += '=' + std::to_string(v->int_value); break;
        case ModType::REAL: {
            char buf[32];
            std::snprintf(buf, sizeof buf, "=%g", v->real_value);
            out += buf;
            break;
        }
        // The remaining kinds are read as texts, joined by "|" with "^" for a null entry. A
        // nonzero int_value follows after "#": picking the second of "fast,slow" gives "[slow]#1",
        // while the first choice, index 0, would show no "#".
        default:
            out += "=[";
            for (int i = 0; i < v->count; ++i)
                out += (i ? "|" : "") + std::string(v->values.texts[i] ? v->values.texts[i] : "^");
            out += ']';
            if (v->int_value) out += "#" + std::to_string(v->int_value);
            break;
        }
    }
    return out;
}

// The list is turned into text during the call, so the checks made after the loop do not depend on
// the nodes still being there.
void handler(ValueNode* values, char) { g_log.push_back(describe(values)); }

// The command of an item is also the name of its modifier file in the working folder and the name
// its handler is registered under; the three must agree.
const char* kMenu =
    "menu name=Draw\n"
    "item name=draw,line command=drawline\n"
    "item name=draw,arc command=drawarc\n"
    "item name=change,arc command=chgarc\n"
    "item name=open,graphic command=opendraw\n";

// Dashed and solid share exclusion group 1. Depth and tag have level 2 and so belong to style, the
// level 1 row just before them; a new level 1 row put between them would change their owner.
const char* kDrawline =
    "modifier name=layer type=int id=1 min=0 max=255\n"
    "modifier name=width type=real id=2\n"
    "modifier name=dashed type=flag id=3 exclude=1\n"
    "modifier name=solid type=flag id=4 exclude=1\n"
    "modifier name=name type=string id=5 default=\"first one\"\n"
    "modifier name=points type=int id=6 list=3\n"
    "modifier name=mode type=string id=8 choices=fast,slow\n"
    "modifier name=snap type=toggle id=9\n"
    "modifier name=font type=int id=10 widget=hardfont\n"
    "modifier name=style type=flag id=11\n"
    "modifier name=depth type=int id=12 level=2\n"
    "modifier name=tag type=string id=13 level=2\n";

class DialogTest : public UiTest {
protected:
    // The base set-up comes first because it changes into the fresh folder and empties the
    // modifier cache. The menu and the modifier files written below must land in that folder.
    void SetUp() override {
        UiTest::SetUp();
        load_menu(kMenu);
        write_file(dir / "drawline", kDrawline);
        write_file(dir / "chgarc",
                   "modifier name=radius type=real id=1 required\n"
                   "modifier name=centre type=flag id=2 enables=3\n"
                   "modifier name=note type=string id=3\n");
        register_command_handler("drawline", handler);
        register_command_handler("chgarc", handler);
        register_command_handler("opendraw", handler);
        register_command_handler("drawarc", handler);
        g_log.clear();
        actions().clear();
        // Values sent by an earlier test are remembered in this group and would come back here in
        // place of the defaults in the modifier files.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "quarn", "quarn").remove("mods");
        gfxWriteRegdbStrValue("mods", "unused", "x");  // settings opened once, under this HOME
        gfxDeleteRegdbValue("mods", "unused");
    }

    // Shows a dialog without the command loop, so what its buttons queue stays in the queue for
    // drain() to read. Returns null, and shows nothing, if there is no modifier tree for the name.
    ModifierNode* open(const char* name, const char* group = "Draw", const char* command = "Line") {
        ModifierNode* tree = modifier_get(name, item(name));
        if (tree) modifier_dialog_show(group, command, name, tree, nullptr);
        return tree;
    }

    // Runs typed input and user steps through the real command loop and returns what the handlers
    // received, with several calls joined by ";". An empty result means that no handler was
    // called.
    std::string run(const std::string& typed, std::vector<std::function<void()>> steps) {
        g_log.clear();
        run_loop(typed, std::move(steps));
        std::string out;
        for (const std::string& s : g_log) out += (out.empty() ? "" : ";") + s;
        return out;
    }
};

TEST_F(DialogTest, ExecuteQueuesTheSelectionsInTreeOrderThenTheColon) {
    ModifierNode* tree = open("drawline");
    ASSERT_NE(tree, nullptr);
    QWidget* top = popup(tree);
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isVisible());
    EXPECT_EQ(top->windowTitle(), "Draw Line");
    EXPECT_EQ(field(top, "Name")->text(), "first one");  // the default

    // Selected out of order: Execute sends them in the tree's order.
    click(row(top, "Snap"), "On");
    // Clicking the toggle selects the row. For rows with a field, type_into does this through the
    // edit signal.
    toggle(top, "Style")->click();
    type_into(top, "Points", "1, 2, 3");
    type_into(top, "Width", "2.5");
    auto* mode = row(top, "Mode")->findChild<QPushButton*>("choice");
    // Menu entries count from 0, so entry 1 of "fast,slow" is slow.
    mode->menu()->actions().at(1)->trigger();
    EXPECT_EQ(mode->text(), "slow");
    // Name is only selected, not typed into, so its default text is what gets sent.
    toggle(top, "Name")->click();
    press(top, "Execute");
    // Each selection starts with key 33 and the modifier's id as a key code. Values from text
    // fields stand between two keys 4, which keeps their blanks; choices and toggles go out as
    // plain words. Layer and Font were not selected and are absent.
    EXPECT_EQ(drain(),
              "<33><2><4>2.5<4> "        // a REAL, quoted like text
              "<33><5><4>first one<4> "  // a text with a blank stays one value
              "<33><6><4>1, 2, 3<4> "    // an INT list with blanks too
              "<33><8>slow "             // a choice
              "<33><9>On "               // a toggle
              "<33><11>"                 // a flag: its keyword alone
              ":");
    EXPECT_FALSE(top->isVisible());
}

TEST_F(DialogTest, ValuesReachTheHandlerThroughTheCommandLoop) {
    std::string got = run("draw line layer 5 @", {[] {
                              // The cache was emptied in the set-up, so the tree of this command
                              // is in slot 0. Id 1 lies on the first level, and its level's popup
                              // is therefore the top dialog.
                              ModifierNode* tree = find_modifier_by_id(modcache_slots[0].tree, 1);
                              QWidget* top = popup(tree);
                              // The modifier typed before the dialog opened is given: its row is off.
                              EXPECT_FALSE(row(top, "Layer")->isEnabled());
                              type_into(top, "Name", "a b  c");
                              type_into(top, "Points", "4, 5");
                              click(row(top, "Snap"), "On");
                              row(top, "Mode")->findChild<QPushButton*>("choice")->menu()->actions().at(1)->trigger();
                              toggle(top, "Dashed")->click();
                              press(top, "Execute");
                          }});
    // The typed layer comes first and the dialog's values follow in tree order, although Dashed
    // was clicked last. The double blank in the name survives because the value was sent quoted.
    EXPECT_EQ(got, "1=5 3 5=[a b  c] 6=4,5 8=[slow]#1 9=1");
}

TEST_F(DialogTest, NothingSelectedRunsWithWhatWasTyped) {
    // With nothing selected Execute adds no values, and the width typed before the "@" reaches the
    // handler alone.
    EXPECT_EQ(run("draw line width 3 @", {[] { press(popup(modcache_slots[0].tree), "Execute"); }}), "2=3");
}

TEST_F(DialogTest, SubLevelValuesFollowTheirParent) {
    std::string got = run("draw line @", {[] {
                              ModifierNode* tree = modcache_slots[0].tree;
                              ModifierNode* style = find_modifier_by_id(tree, 11);
                              QWidget* top = popup(tree);
                              click(row(top, "Style"), "second");  // opens the sub-level and selects its owner
                              QWidget* sub = popup(style);
                              ASSERT_NE(sub, nullptr);
                              EXPECT_TRUE(sub->isVisible());
                              EXPECT_NE(sub, top);
                              press(sub, "Back");
                              EXPECT_FALSE(sub->isVisible());
                              EXPECT_TRUE(top->isVisible());
                              // The sub-level can be opened again after Back, and it is the same
                              // window, since sub still points to it.
                              click(row(top, "Style"), "second");
                              EXPECT_TRUE(sub->isVisible());
                              type_into(sub, "Depth", "-4");
                              type_into(sub, "Tag", "x");
                              // Execute on the sub-level sends the whole command, not just this
                              // level: the owner Style, id 11, comes before its two values.
                              press(sub, "Execute");
                              EXPECT_FALSE(sub->isVisible());
                          }});
    EXPECT_EQ(got, "11 12=-4 13=[x]");
}

TEST_F(DialogTest, ExecuteRefusesMissingRequiredAndEmptyFields) {
    // The only required modifier is selected when the dialog opens.
    ModifierNode* tree = open("chgarc", "Change", "Arc");
    QWidget* top = popup(tree);
    EXPECT_TRUE(toggle(top, "Radius")->isChecked());
    toggle(top, "Radius")->click();  // deselected again: now it is missing
    press(top, "Execute");
    // The box text is the message number and its argument, here the label of the missing row.
    EXPECT_EQ(boxes(), std::vector<std::string>{"23 Radius"});
    // A refused Execute queues nothing at all, so the command loop never sees half a command.
    EXPECT_EQ(drain(), "");
    EXPECT_FALSE(toggle(top, "Radius")->styleSheet().isEmpty());  // marked

    // Selected with an empty field.
    boxes().clear();
    // Typing selects Radius again and fills it, so the next refusal can only be about Note.
    type_into(top, "Radius", "2");
    toggle(top, "Note")->click();
    press(top, "Execute");
    EXPECT_EQ(boxes(), std::vector<std::string>{"24 Note"});
    EXPECT_EQ(drain(), "");

    // Rows without a text field are never empty fields.
    boxes().clear();
    toggle(top, "Note")->click();
    toggle(top, "Centre")->click();
    press(top, "Execute");
    EXPECT_TRUE(boxes().empty());
    // Radius goes out quoted. Centre is a flag, so its id is followed directly by the colon.
    EXPECT_EQ(drain(), "<33><1><4>2<4> <33><2>:");
}

TEST_F(DialogTest, RejectedValueReopensTheDialogOnItsModifier) {
    // Both steps work on the same tree, so the node found in the first can still be checked in the
    // second.
    ModifierNode* layer = nullptr;
    std::string got = run("draw line @", {
                                             [&] {
                                                 layer = find_modifier_by_id(modcache_slots[0].tree, 1);
                                                 // The dialog itself lets 300 through. The command
                                                 // loop refuses it while reading the queued input,
                                                 // and that refusal brings the second step.
                                                 type_into(popup(modcache_slots[0].tree), "Layer",
                                                           "300");  // above the maximum
                                                 press(popup(modcache_slots[0].tree), "Execute");
                                             },
                                             [&] {
                                                 QWidget* top = popup(modcache_slots[0].tree);
                                                 EXPECT_TRUE(top->isVisible());
                                                 EXPECT_TRUE(layer->value_error);
                                                 EXPECT_FALSE(toggle(top, "Layer")->styleSheet().isEmpty());
                                                 // Only the text is replaced. No edit signal is sent,
                                                 // so the row stays selected as the refused Execute
                                                 // left it.
                                                 field(top, "Layer")->setText("7");
                                                 type_into(top, "Width", "1.5");
                                                 press(top, "Execute");  // the corrected value answers without its code
                                                 EXPECT_EQ(layer->value_error, 0);
                                             },
                                         });
    // The refused 300 never reaches the handler; the single call has the corrected layer and the
    // width added with it.
    EXPECT_EQ(got, "1=7 2=1.5");
}

TEST_F(DialogTest, ExclusionsDisableTheirPartnersUntilDeselected) {
    ModifierNode* tree = open("drawline");
    QWidget* top = popup(tree);
    // Each click flips the selection: this one selects Dashed and locks Solid, the same click
    // below frees it.
    toggle(top, "Dashed")->click();
    EXPECT_FALSE(row(top, "Solid")->isEnabled());
    toggle(top, "Dashed")->click();
    EXPECT_TRUE(row(top, "Solid")->isEnabled());
    // Reset clears every selection of the level.
    toggle(top, "Solid")->click();
    type_into(top, "Width", "4");
    press(top, "Reset");
    EXPECT_FALSE(toggle(top, "Solid")->isChecked());
    EXPECT_FALSE(toggle(top, "Width")->isChecked());
    press(top, "Execute");
    // After a Reset only the closing colon is left to send. Reading it here also empties the queue
    // for the checks below.
    EXPECT_EQ(drain(), ":");
    // An enable list: the enabled row follows its enabler.
    ModifierNode* arc = open("chgarc", "Change", "Arc");
    QWidget* arc_top = popup(arc);
    ModifierNode* note = find_modifier_by_id(arc, 3);
    // The modifier file gives Centre "enables=3", so Note, id 3, can be used only while Centre is
    // selected.
    toggle(arc_top, "Centre")->click();
    EXPECT_TRUE(row(arc_top, "Note")->isEnabled());
    toggle(arc_top, "Centre")->click();
    EXPECT_FALSE(row(arc_top, "Note")->isEnabled());
    EXPECT_TRUE(note->excluded);
    press(arc_top, "Cancel");
    // Cancel of this dialog queues a key of its own, which has to be gone before the last check
    // expects exactly one.
    drain();
    // Cancel hides the dialog and aborts the line.
    modifier_dialog_show("Draw", "Line", "drawline", tree, nullptr);
    press(top, "Cancel");
    EXPECT_FALSE(top->isVisible());
    EXPECT_EQ(drain(), "<2>");
}

TEST_F(DialogTest, SentValuesAreRememberedAndOfferedNextTime) {
    ModifierNode* tree = open("drawline");
    QWidget* top = popup(tree);
    type_into(top, "Name", "pump 7");
    click(row(top, "Snap"), "On");
    row(top, "Mode")->findChild<QPushButton*>("choice")->menu()->actions().at(1)->trigger();
    press(top, "Execute");
    drain();
    char buf[64];
    // The key is the command name, an underscore and the row's label.
    ASSERT_EQ(gfxReadRegdbStrValue("mods", "drawline_Name", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "pump 7");
    ASSERT_EQ(gfxReadRegdbStrValue("mods", "drawline_Snap", buf, sizeof buf), 1);
    // The toggle is remembered in lower case, though it is queued as "On".
    EXPECT_STREQ(buf, "on");
    EXPECT_EQ(gfxReadRegdbStrValue("mods", "drawline_Width", buf, sizeof buf), 0);  // not sent

    // A fresh tree and dialog show them again.
    modcache_reset(16);
    tree = open("drawline");
    top = popup(tree);
    EXPECT_EQ(field(top, "Name")->text(), "pump 7");
    EXPECT_TRUE(row(top, "Snap")->findChild<QRadioButton*>("On")->isChecked());
    EXPECT_EQ(row(top, "Mode")->findChild<QPushButton*>("choice")->text(), "slow");

    // A tree preloaded without a command recalls nothing.
    ModifierNode* preloaded = read_modifier_file("drawline");
    ASSERT_EQ(modifier_build(preloaded, "drawline"), 1);
    EXPECT_EQ(field(popup(preloaded), "Name")->text(), "first one");
    modifier_free(&preloaded);
}

TEST_F(DialogTest, BrowserOnlyCommandOpensTheFinderAtEveryAtSign) {
    write_file(dir / "opendraw",
               "modifier name=name type=filename id=1 widget=finder_o,BrowserOnly "
               "text1=\"/tmp\" text2=\"*.vzd\"\n");
    // In test mode the finder takes its answer from this queue instead of waiting for a user. The
    // blank in the path checks that it arrives as one value.
    gfxQueueTestAnswer("/tmp/plant a.vzd");
    EXPECT_EQ(run("open graphic @", {}), "1=[/tmp/plant a.vzd]");
    EXPECT_EQ(popup(modcache_slots[0].tree), nullptr);  // no dialog is ever built
    // Cancelled: the line is abandoned; the next '@' asks again.
    gfxQueueTestAnswer("cancel");
    // The empty result means that the handler was not called, not that it was called without
    // values.
    EXPECT_EQ(run("open graphic @", {}), "");
    gfxQueueTestAnswer("/tmp/b.vzd");
    EXPECT_EQ(run("open graphic @", {}), "1=[/tmp/b.vzd]");
    // Preloading the tree at start-up opens no finder and types nothing.
    ModifierNode* preloaded = read_modifier_file("opendraw");
    // The answer is a bait: a finder opened by the preload would take it and queue a path, and the
    // drain below would not be empty.
    gfxQueueTestAnswer("/tmp/c.vzd");
    EXPECT_EQ(modifier_build(preloaded, "opendraw"), 0);
    EXPECT_EQ(drain(), "");
    modifier_free(&preloaded);
    // The bait was not used up and would otherwise answer the next finder.
    gfxClearTestAnswers();
}

TEST_F(DialogTest, PickerAndMultiLineEditorFillTheField) {
    write_file(dir / "drawarc",
               "modifier name=font type=int id=1 widget=hardfont\n"
               "modifier name=text type=string id=2 widget=multiline\n");
    ModifierNode* tree = open("drawarc", "Draw", "Arc");
    QWidget* top = popup(tree);
    click(row(top, "Font"), "picker");
    EXPECT_TRUE(toggle(top, "Font")->isChecked());
    // The font picker is a window of its own, not a child of the dialog, so it is searched among
    // the shown top-level windows.
    QWidget* fonts = visible_window("font_popup");
    ASSERT_NE(fonts, nullptr);
    EXPECT_TRUE(fonts->isVisible());
    // The buttons are found by name; the one for font 12 is called "(12)".
    click(fonts, "(12)");
    EXPECT_FALSE(fonts->isVisible());
    EXPECT_EQ(field(top, "Font")->text(), "12");

    click(row(top, "Text"), "picker");
    QWidget* editor = visible_window("mod_edit_win");
    ASSERT_NE(editor, nullptr);
    editor->findChild<QPlainTextEdit*>("text_win")->setPlainText("line one\nline two");
    click(editor, "OK");
    // The line break becomes a backslash and an "n", two characters, so the field and the queued
    // value stay on one line.
    EXPECT_EQ(field(top, "Text")->text(), "line one\\nline two");
    press(top, "Execute");
    EXPECT_EQ(drain(), "<33><1><4>12<4> <33><2><4>line one\\nline two<4> :");
}

TEST_F(DialogTest, SubFileSharesOneSubLevelBetweenCommands) {
    write_file(dir / "_pen", "modifier name=colour type=int id=20 level=2\n");
    // The files replace the ones from the set-up before the first open; later the cached tree
    // could be used instead.
    write_file(dir / "drawline", "modifier name=pen type=flag id=1 subfile=_pen\n");
    write_file(dir / "drawarc", "modifier name=pen type=flag id=1 subfile=_pen\n");
    ModifierNode* line = open("drawline");
    ModifierNode* arc = open("drawarc", "Draw", "Arc");
    ASSERT_TRUE(line && arc);
    ASSERT_NE(popup(line->first_child), nullptr);
    // The sharing is checked from both sides: through the first node of each sub-level and through
    // the owners' level_dialog.
    EXPECT_EQ(gfxQWidget(modifier_level_popup(line->first_child)), gfxQWidget(modifier_level_popup(arc->first_child)));
    EXPECT_EQ(line->level_dialog, arc->level_dialog);
}

TEST_F(DialogTest, MenuItemOpensTheDialog) {
    menu_item_select("Draw Line @");
    // The menu choice has already queued its text, so nothing is typed here.
    EXPECT_EQ(run("", {[] {
                      QWidget* top = popup(modcache_slots[0].tree);
                      ASSERT_NE(top, nullptr);
                      EXPECT_TRUE(top->isVisible());
                      type_into(top, "Layer", "12");
                      press(top, "Execute");
                  }}),
              "1=12");
}

TEST_F(DialogTest, AttributeRowTakesThePickersText) {
    // The picker offers the attributes known to the drawing, so both must exist before it is
    // opened.
    ASSERT_NE(dbNewAttrEntity(drawing_context, "Service", 4), 0);
    ASSERT_NE(dbNewAttrEntity(drawing_context, "Size", 2), 0);
    write_file(dir / "drawarc", "modifier name=attrs type=attribute id=1\n");
    std::string got = run(
        "draw arc @", {[] {
            QWidget* top = popup(modcache_slots[0].tree);
            field(top, "Attrs")->setText("old text");
            click(row(top, "Attrs"), "picker");  // empties the field
            EXPECT_EQ(field(top, "Attrs")->text(), "");
            QWidget* list = visible_window("Attribute");
            ASSERT_NE(list, nullptr);
            auto* alist = list->findChild<QListWidget*>("alist");
            for (const char* name : {"Service", "Size"}) {
                QListWidgetItem* it = alist->findItems(name, Qt::MatchExactly).value(0);
                ASSERT_NE(it, nullptr);
                alist->setCurrentItem(it);
                // Making an entry current does not send the click signal, so the test sends it to
                // open the value window.
                emit alist->itemClicked(it);
                QWidget* value = visible_window("Value");
                ASSERT_NE(value, nullptr);
                value->findChild<QLineEdit*>("attr")->setText(std::string(name) == "Size" ? "40" : "cooling water");
                click(value, "Next");
            }
            // Each pair ends with a semicolon. Only the value with a blank is quoted.
            EXPECT_EQ(field(top, "Attrs")->text(), "Service,\"cooling water\";Size,40;");
            press(top, "Execute");
        }});
    // Two pairs arrive as six entries: name, value and a null that closes the pair.
    EXPECT_EQ(got, "1=[Service|cooling water|^|Size|40|^]");
}

// The upper-left corner of a window of the given size centred on the main
// window (on the screen while the main window is hidden).
QPoint centred(QSize size) {
    QWidget* main = gfxQWidget(gfxToplevel());
    const QRect ref = main && main->isVisible() ? main->frameGeometry()
                                                : QGuiApplication::primaryScreen()->availableGeometry();
    return ref.center() - QPoint(size.width() / 2, size.height() / 2);
}

TEST_F(DialogTest, DialogsAndPickersOpenWhereTheyArePlaced) {
    // Opened by '@', the dialog is centred; reopened on a refused value it
    // comes up at the pointer.
    ModifierNode* tree = open("drawline");
    QWidget* top = popup(tree);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->pos(), centred(top->size()));
    // Hidden first, so that the next call has to place the window anew.
    top->hide();
    QCursor::setPos(420, 330);
    modifier_dialog_show("Draw", "Line", "drawline", tree, find_modifier_by_id(tree, 1));
    // The pointer is at 420, 330: the dialog is centred on it sideways, and its top lies 20 pixels
    // above, at 310.
    EXPECT_EQ(top->pos(), QPoint(420 - top->width() / 2, 310));

    // The sub-level opens 20 pixels left of its icon, centred on it in height.
    QWidget* second = row(top, "Style")->findChild<QWidget*>("second");
    ASSERT_NE(second, nullptr);
    click(row(top, "Style"), "second");
    QWidget* sub = popup(find_modifier_by_id(tree, 11));
    ASSERT_TRUE(sub && sub->isVisible());
    const QPoint icon = second->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(sub->pos(), QPoint(icon.x() - 20, icon.y() - sub->height() / 2));

    // A picker opens under its icon.
    QWidget* picker = row(top, "Font")->findChild<QWidget*>("picker");
    ASSERT_NE(picker, nullptr);
    click(row(top, "Font"), "picker");
    QWidget* fonts = visible_window("font_popup");
    ASSERT_NE(fonts, nullptr);
    // (pushed left when it would pass the screen's right edge)
    const QPoint below = picker->mapToGlobal(QPoint(0, picker->height()));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is one less than the true edge. On a screen 800 wide it is 799, so a popup
    // 300 wide starts at 500 at the most.
    EXPECT_EQ(fonts->pos(), QPoint(std::min(below.x(), screen.right() + 1 - fonts->width()), below.y()));
    fonts->hide();
    press(top, "Cancel");
    drain();
}

TEST_F(DialogTest, FontMenuOffersTheSystemFonts) {
    write_file(dir / "drawarc", "modifier name=family type=string id=1 widget=textfont\n");
    ModifierNode* tree = open("drawarc", "Draw", "Arc");
    QWidget* top = popup(tree);
    ASSERT_NE(top, nullptr);
    auto* button = row(top, "Family")->findChild<QPushButton*>("font");
    ASSERT_NE(button, nullptr);
    char** names = nullptr;
    int count = 0;
    ASSERT_EQ(gfxGenerateFontList(&names, &count), 0);
    QStringList expected;
    for (int i = 0; i < count; ++i) expected << names[i];
    // The names were copied into the string list above, so the generated list can be freed before
    // the comparison.
    gfxFreeFontList(&names, count);
    QStringList offered;
    for (QAction* a : button->menu()->actions()) offered << a->text();
    EXPECT_EQ(offered, expected);
    // This stands before the uses of back(), which must not be called on an empty list.
    if (offered.isEmpty()) GTEST_SKIP() << "no fonts on this system";
    button->menu()->actions().back()->trigger();
    press(top, "Execute");
    EXPECT_EQ(drain(), "<33><1><4>" + expected.back().toStdString() + "<4> :");
}

// These functions work on texts alone, so the test needs neither the main window nor a working
// folder.
TEST(FinderRules, StartFolderAndFilters) {
    struct Case {
        const char* text;
        const char* first;
        const char* folder;
    } cases[] = {
        {"C:\\plant\\unit.vzd", "/d", "C:\\plant"},
        {"C:\\unit.vzd", "/d", "C:\\"},
        {"/home/u/a.vzd", nullptr, "/home/u"},
        {"a.vzd", "/data", "/data"},
        {"\\a.vzd", "/data", "/data"},  // a separator only at the start
        {"", nullptr, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(finder_start_folder(c.text, c.first), c.folder) << c.text;
    // A single filter is written twice; with two, the comma simply becomes a semicolon.
    EXPECT_EQ(finder_filters("*.vzd"), "*.vzd;*.vzd");
    EXPECT_EQ(finder_filters("*.vzd,*.sym"), "*.vzd;*.sym");
    EXPECT_EQ(finder_filters(""), "");
    EXPECT_EQ(multiline_to_field("a\nb\n"), "a\\nb\\n");
    // Only the closing semicolon is dropped, also when a blank follows it. Semicolons between
    // entries or inside quotes stay.
    EXPECT_EQ(attribute_field_value("Tag;Size,4;"), "Tag;Size,4");
    EXPECT_EQ(attribute_field_value("Tag,\"a;b\"; "), "Tag,\"a;b\"");
    EXPECT_EQ(attribute_field_value("Tag;Size"), "Tag;Size");
}

// A picture of a dialog, for looking at: build/tests/moddialog.png.
TEST_F(DialogTest, Screenshot) {
    ModifierNode* tree = open("drawline");
    QWidget* top = popup(tree);
    type_into(top, "Width", "0.35");
    // Lets pending layout and paint events run, so the picture shows the finished dialog.
    QApplication::processEvents();
    QPixmap shot = top->grab();
    EXPECT_GT(shot.width(), 200);
    EXPECT_TRUE(shot.save(QString(QUARN_BINARY_DIR) + "/tests/moddialog.png", "PNG"));
    // The callback does nothing, because only the look of the layer window matters here.
    pick_layer([](const char*, ModifierNode*) {}, 0, 0, nullptr, 0);
    QWidget* grid = visible_window("layer_choice");
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->grab().save(QString(QUARN_BINARY_DIR) + "/tests/moddialog_layers.png", "PNG"));
    grid->close();
}

}  // namespace

namespace {

// Whether a popup and its buttons lie on its screen; the rows' scroll range.
struct Fit {
    bool on_screen;
    bool buttons_shown;
    // 0 means that all rows fit without scrolling, -1 that the popup has no area for rows.
    int scroll_range;
};
// The button bar and the scroll area are looked up among direct children only. This passes over
// widgets of the same name inside rows, and it makes the bar's geometry comparable with the
// popup's own rectangle.
Fit fit_of(QWidget* popup) {
    const QRect screen = popup->screen()->availableGeometry();
    QWidget* bar = popup->findChild<QWidget*>("buttons", Qt::FindDirectChildrenOnly);
    auto* rows = popup->findChild<QScrollArea*>("rows", Qt::FindDirectChildrenOnly);
    return Fit{screen.contains(popup->frameGeometry()),
               bar && bar->isVisible() && popup->rect().contains(bar->geometry()),
               rows ? rows->verticalScrollBar()->maximum() : -1};
}

}  // namespace

// Every level fits the screen it opens on: a long one scrolls its rows and
// keeps its buttons in sight, a short one shows every row as it is.
TEST_F(DialogTest, EveryLevelFitsTheScreenWithItsButtonsInSight) {
    std::string many;
    for (int i = 1; i <= 60; ++i)
        many += "modifier name=row" + std::to_string(i) + " type=int id=" + std::to_string(i) + "\n";
    write_file(dir / "_many", many);
    // The owner of the sub-level has id 100, outside the 1 to 60 used by the rows of both levels,
    // so a search for 100 cannot meet one of them.
    write_file(dir / "drawarc", many + "modifier name=text type=flag id=100 subfile=_many\n");
    struct Case {
        const char* name;
        bool scrolls;
    };
    // drawline: a few rows of its own; drawldim: the shipped dimension
    // command, taller than a small screen; drawarc: sixty rows and a
    // sub-level of sixty.
    for (const Case& c : {Case{"drawline", false}, Case{"drawldim", true}, Case{"drawarc", true}}) {
        SCOPED_TRACE(c.name);
        ModifierNode* tree = open(c.name);
        ASSERT_NE(tree, nullptr);
        QWidget* top = popup(tree);
        gfxFlushInput();
        const Fit f = fit_of(top);
        EXPECT_TRUE(f.on_screen) << top->frameGeometry().height();
        EXPECT_TRUE(f.buttons_shown);
        EXPECT_EQ(f.scroll_range > 0, c.scrolls);
        // Drawline has no id 100 and skips this part; drawarc has it and gets its sub-level
        // checked too.
        if (ModifierNode* text = find_modifier_by_id(tree, 100)) {
            click(row(top, "Text"), "second");
            QWidget* sub = gfxQWidget(text->level_dialog);
            ASSERT_NE(sub, nullptr);
            const Fit s = fit_of(sub);
            EXPECT_TRUE(s.on_screen);
            EXPECT_TRUE(s.buttons_shown);
            // Sixty rows are more than the screen holds, so this level must scroll like its
            // parent.
            EXPECT_GT(s.scroll_range, 0);
        }
        // The dialog is closed and its key taken from the queue before the next one opens.
        press(top, "Cancel");
        drain();
    }
}

// Return in a row executes the level; Escape cancels the dialog.
TEST_F(DialogTest, ReturnExecutesAndEscapeCancels) {
    struct Case {
        Qt::Key key;
        const char* typed;
    };
    // Qt has separate codes for the main Return key and the Enter key of the number pad, so both
    // are tried.
    for (const Case& c : {Case{Qt::Key_Return, "<33><1><4>12<4> :"}, Case{Qt::Key_Enter, "<33><1><4>12<4> :"},
                          Case{Qt::Key_Escape, "<2>"}}) {
        SCOPED_TRACE(c.typed);
        ModifierNode* tree = open("drawline");
        ASSERT_NE(tree, nullptr);
        QWidget* top = popup(tree);
        type_into(top, "Layer", "12");
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::NoModifier);
        // The key goes straight to the field and is handled before sendEvent returns, so the queue
        // can be read at once.
        QApplication::sendEvent(field(top, "Layer"), &key);
        EXPECT_EQ(drain(), c.typed);
        EXPECT_FALSE(top->isVisible());
    }
}
