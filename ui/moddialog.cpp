// The modifier dialogs (see moddialog.h for what they show).
//
// Design. Each command with a modifier tree gets one popup per level of the
// tree, built once (modifier_build) and kept until the tree goes
// (modifier_destroy_dialogs). A row of a level is in one of four states:
//   unselected  toggle off, row enabled;
//   selected    toggle on (dialog_set 1), its value field has the focus;
//   excluded    disabled because a selected row shares an exclusion group
//               with it, or because the row that enables it is unselected;
//   refused     shown orange: the command loop refused the value it sent.
// Input moves rows between them: a toggle click or a typed value selects a
// row, which unselects and disables the rows of its exclusion groups and
// enables the rows it names; unselecting reverses both. Reset puts every
// row of a level back to unselected. A sub-level icon maps the level below;
// Execute and Cancel hide every level.
//
// The dialog never runs a command. Execute checks that every required row
// is selected and every selected field has a value, then types each
// selected modifier (KEY_SELECT, the option number, then the quoted value)
// and ':' into the input stream, so the command loop reads and checks them
// exactly as typed input. When the loop refuses a value it reopens the
// dialog on that row (value_error), which shows orange until the value is
// sent again. Cancel types the abort key.
//
// Remembered values: Execute keeps each value it sends in the settings
// store, where it stays until another value of that row is sent; the next
// dialog of the command (this run or the next) offers it in the row's field
// with the row unselected, so nothing is sent that the user did not choose
// this time. A value the loop refuses gives way to the one it replaced.
//
// Invariants: the widgets are the only copy of what the user chose until
// Execute; nothing reaches the value list except through the input stream;
// the `levels()` map knows every live popup, so a handle of a popup that is
// gone is never used.
#include "ui/moddialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/msgtext.h"
#include "cmdproc/runner.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumdb/records.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/display.h"
#include "ui/main_window.h"
#include "ui/pickers.h"

// ---------------------------------------------------------------- plain rules

std::string finder_start_folder(const char* field_text, const char* first_text) {
    const std::string t = field_text ? field_text : "";
    const size_t cut = t.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0) {
        // "C:\" keeps its backslash, "C:\dir\file" gives "C:\dir".
        if (cut == 2 && t[1] == ':') return t.substr(0, 3);
        return t.substr(0, cut);
    }
    return first_text ? first_text : "";
}

std::string finder_title(const char* command, const char* label, int mode) {
    struct Title {
        const char* command;
        const char* label;  // null: every file row of the command
        const char* words;
    };
    static const Title kTitles[] = {
        {"opendraw", nullptr, "Open a drawing"},
        {"openmdl", nullptr, "Open a model"},
        {"openss", nullptr, "Open a snapshot"},
        {"clsdraw", nullptr, "Save the drawing before closing it as"},
        {"clsmdl", nullptr, "Save the model before closing it as"},
        {"saveas", nullptr, "Save the drawing as"},
        {"saveas_d", nullptr, "Save the model as"},
        {"saveenv", nullptr, "Save the environment as"},
        {"indxf", nullptr, "Read a DXF file"},
        {"outdxf", nullptr, "Write the drawing as DXF to"},
        {"outxml", nullptr, "Write the drawing as XML to"},
        {"intdc", "file", "Convert a TDC picture"},
        {"intdc", "enumerations", "Choose the TDC enumeration file"},
        {"intdc", "quekeys", "Choose the TDC query key file"},
        {"inbailey", "file", "Convert a Bailey display"},
        {"inbailey", "tags", "Choose the Bailey tag database"},
        {"inbailey", "modes", "Choose the Bailey mode file"},
        {"infisher", nullptr, "Convert a Fisher picture"},
        {"abbadvant", "picture", "Convert an Advant picture"},
        {"abbadvant", "source", "Choose the folder of the Advant pictures"},
        {"abbadvant", "target", "Choose the folder for the converted drawings"},
        {"reccom", nullptr, "Record the commands to"},
        {"recout", nullptr, "Log the console to"},
        {"repcom", nullptr, "Replay a command file"},
        {"runkmac", nullptr, "Run a macro file"},
        {"loadback", nullptr, "Choose the background picture"},
        {"drawtfil", nullptr, "Choose the text file to place"},
        {"dumpnet", nullptr, "Write the network report to"},
        {"extatt", nullptr, "Write the attributes to"},
        {"selsym", nullptr, "Choose the symbol folder"},
        {"defsym", nullptr, "Save the symbol as"},
        {"drawsym", nullptr, "Choose the symbol to place"},
        {"drawcomp", nullptr, "Choose the component's symbol"},
        {"chgsym", nullptr, "Choose the new symbol"},
    };
    const std::string c = command ? command : "";
    for (const Title& t : kTitles)
        if (c == t.command && (!t.label || (label && strcasecmp(label, t.label) == 0))) return t.words;
    switch (mode) {
    case GFX_FIND_SAVE: return "Save the file as";
    case GFX_FIND_FOLDER: return "Choose a folder";
    default: return "Choose a file";
    }
}

std::string working_start_folder() {
    std::error_code ec;
    if (drawing_name[0]) {
        const std::filesystem::path folder = std::filesystem::absolute(drawing_name, ec).parent_path();
        if (!ec && std::filesystem::is_directory(folder, ec)) return folder.string();
    }
    const std::filesystem::path here = std::filesystem::current_path(ec);
    return ec ? std::string() : here.string();
}

std::string finder_filters(const char* second_text) {
    const std::string t = second_text ? second_text : "";
    if (t.empty()) return std::string();
    if (t.find(',') == std::string::npos) return t + ";" + t;
    std::string out;
    for (char c : t) out += c == ',' ? ';' : c;
    return out;
}

std::string attribute_field_value(const std::string& text) {
    // The attribute picker ends every attribute with ';', but the value
    // reader takes ';' only between attributes.
    size_t end = text.find_last_not_of(" \t");
    if (end != std::string::npos && text[end] == ';') return text.substr(0, end);
    return text;
}

std::string multiline_to_field(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// ---------------------------------------------------------------- remembered values

namespace {

// The command a tree serves now: the command using it, or, for a tree
// preloaded at start-up, the name of its cache slot, which is the command's
// modifier file. Empty when neither is known.
std::string serving_command(const ModifierNode* root) {
    if (root->command && root->command->command_name) return root->command->command_name;
    for (int i = 0; i < modcache_count; ++i)
        if (modcache_slots[i].tree == root && modcache_slots[i].name) return modcache_slots[i].name;
    return std::string();
}

// "<command>_<label>" for a top-level row, "<command>_<owner>_<label>" one
// level down, and so on: the command the tree serves now and the labels of
// the rows from the top level down. A shared sub-file (Text, Arrow) hangs
// under the command using it, so its rows are kept per command and per row
// that opens them. Empty when no command is known.
std::string remember_name(const ModifierNode* node) {
    std::string name = serving_command(node->top ? node->top : node);
    if (name.empty()) return name;
    std::vector<const char*> path;
    for (const ModifierNode* n = node; n; n = n->parent) path.push_back(n->label ? n->label : "");
    for (auto it = path.rbegin(); it != path.rend(); ++it) name += std::string("_") + *it;
    return name;
}

}  // namespace

void modifier_remember(ModifierNode* node, const char* text) {
    if (!node) return;
    const std::string name = remember_name(node);
    if (!name.empty()) gfxWriteRegdbStrValue("mods", name.c_str(), text ? text : "");
}

bool modifier_recall(ModifierNode* node, std::string* text) {
    if (!node) return false;
    const std::string name = remember_name(node);
    char buf[1024];
    if (name.empty() || !gfxReadRegdbStrValue("mods", name.c_str(), buf, sizeof buf)) return false;
    *text = buf;
    return true;
}

void modifier_forget(ModifierNode* node) {
    if (!node) return;
    const std::string name = remember_name(node);
    if (!name.empty()) gfxDeleteRegdbValue("mods", name.c_str());
}

// ---------------------------------------------------------------- widgets

namespace {

// Every popup the dialogs made, with the first node of its level.
struct Level {
    ModifierNode* first;
    bool top;
};
std::map<QWidget*, Level>& levels() {
    static std::map<QWidget*, Level> m;
    return m;
}

QWidget* live(GfxWidget handle) {
    QWidget* w = gfxQWidget(handle);
    return w && levels().count(w) ? w : nullptr;
}

QString q(const char* s) { return QString::fromUtf8(s ? s : ""); }

// What the finder of a file-name modifier asks for.
GfxFinderMode finder_mode(int widget_kind) {
    return widget_kind == WK_FINDER_S ? GFX_FIND_SAVE : widget_kind == WK_FINDER_D ? GFX_FIND_FOLDER : GFX_FIND_OPEN;
}

template <class F>
void for_each_node(ModifierNode* chain, const F& f) {
    for (ModifierNode* n = chain; n; n = n->next) {
        f(n);
        for_each_node(n->first_child, f);
    }
}

ModifierNode* root_of(ModifierNode* n) { return n->top ? n->top : n; }

QCheckBox* toggle_of(ModifierNode* n) { return qobject_cast<QCheckBox*>(gfxQWidget(n->select_toggle)); }
QLineEdit* field_of(ModifierNode* n) { return qobject_cast<QLineEdit*>(gfxQWidget(n->text_field)); }
QWidget* row_of(ModifierNode* n) { return gfxQWidget(n->row); }
// The choice or font menu button of a node (null for other rows).
QPushButton* menu_button_of(ModifierNode* n) {
    if (!n->value_widget || n->text_field || n->on_button) return nullptr;
    return qobject_cast<QPushButton*>(gfxQWidget(n->value_widget));
}

bool is_choice(const ModifierNode* n) { return (n->flags & modflag::CHOICES) && n->choice_count > 0; }

// An orange row is one whose value was refused; its tooltip says why.
void set_orange(ModifierNode* n, bool orange, const char* why = nullptr) {
    if (QCheckBox* t = toggle_of(n)) {
        t->setStyleSheet(orange ? "QCheckBox { background-color: orange; }" : "");
        t->setToolTip(orange && why ? q(why) : QString());
    }
    if (QLineEdit* f = field_of(n)) f->setToolTip(orange && why ? q(why) : QString());
}

// The refusal stays readable: a dialog shown again on a refused value is
// moved off the prompt message label, and the refusal also shows beside
// the refused row.
void keep_refusal_readable(QWidget* top, ModifierNode* refused) {
    if (!prompt_label_visible()) return;
    const char* why = prompt_label_text();
    set_orange(refused, true, why);
    if (QWidget* label = prompt_msg ? gfxQWidget(prompt_msg) : nullptr; label && label->isVisible()) {
        const QRect covered(label->mapToGlobal(QPoint(0, 0)), label->size());
        QRect frame = top->frameGeometry();
        if (frame.intersects(covered)) {
            frame.moveBottom(covered.top() - 1);
            if (frame.top() < 0) frame.moveTop(0);
            top->move(frame.topLeft());
        }
    }
    if (QWidget* at = field_of(refused) ? static_cast<QWidget*>(field_of(refused)) : toggle_of(refused))
        QToolTip::showText(at->mapToGlobal(QPoint(0, at->height())), q(why), at);
}

void show_box(msg::Of<msg::kelda_msg> number, const char* label) {
    if (cmd_hooks().message_box) cmd_hooks().message_box(number, label);
    else gfxMessageBox("kelda_msg", number, label ? label : "");
}

// The popup that holds a node's row: its parent's sub-level, or the top dialog.
QWidget* popup_of(ModifierNode* n) {
    if (n->parent) return live(n->parent->level_dialog);
    return live(root_of(n)->dialog);
}

QWidget* top_popup(ModifierNode* n) { return live(root_of(n)->dialog); }

// Builds the sub-level popup of a node with children unless it has one (a
// linked sub-file shares its tree's popup). False when building failed.
bool ensure_sub_level(ModifierNode* n);
// Puts the remembered values of a chain (and the levels below) into their widgets.
void fill_remembered(ModifierNode* chain);
// Sizes a level to the screen, and keeps a shown one's frame on it; defined
// with the building code.
void fit_to_screen(QWidget* pw);
void keep_frame_on_screen(QWidget* pw);

void map_sub_level(ModifierNode* owner) {
    QWidget* sub = live(owner->level_dialog);
    if (!sub) return;
    fit_to_screen(sub);
    if (QWidget* top = top_popup(owner)) {
        int x = 0, y = 0;
        gfxPopupGeometry(gfxHandle(top), &x, &y, nullptr, nullptr);
        gfxMapPopup(gfxHandle(sub), std::max(0, x + 80 * owner->level), std::max(0, y + 20 * owner->level));
    } else {
        gfxMapPopup(gfxHandle(sub), GFX_CENTRED, GFX_CENTRED);
    }
    keep_frame_on_screen(sub);
}

// Maps the sub-levels of a node's ancestors, outermost first.
void map_down_to(ModifierNode* n) {
    std::vector<ModifierNode*> chain;
    for (ModifierNode* a = n->parent; a; a = a->parent) chain.insert(chain.begin(), a);
    for (ModifierNode* a : chain) map_sub_level(a);
}

void hide_sub_levels_below(ModifierNode* chain) {
    for_each_node(chain, [](ModifierNode* n) {
        if (QWidget* w = live(n->level_dialog)) w->hide();
    });
}

// ---- selection ----

void reset_row(ModifierNode* n) {
    n->dialog_set = 0;
    if (QWidget* r = row_of(n)) r->setEnabled(true);
    if (QCheckBox* t = toggle_of(n)) t->setChecked(false);
    set_orange(n, false);
}

void select_node(ModifierNode* n) {
    n->dialog_set = 1;
    if (QCheckBox* t = toggle_of(n)) t->setChecked(true);
    if (QLineEdit* f = field_of(n)) f->setFocus();
    switch (n->type) {
    case ModType::INT: prompt_show_msg(3); break;
    case ModType::REAL: prompt_show_msg(4); break;
    case ModType::FILENAME: prompt_show_msg(7); break;
    case ModType::STRING:
    case ModType::ATTRIBUTE: prompt_show_msg(6); break;
    default: prompt_hide(); break;
    }
    for_each_node(root_of(n), [n](ModifierNode* o) {
        if (o == n) return;
        for (int i = 0; i < n->group_count; ++i)
            for (int j = 0; j < o->group_count; ++j)
                if (n->groups[i] == o->groups[j]) {
                    if (QWidget* r = row_of(o)) r->setEnabled(false);
                    if (QCheckBox* t = toggle_of(o)) t->setChecked(false);
                    o->dialog_set = 0;
                    return;
                }
        for (int i = 0; i < n->enable_count; ++i)
            if (o->option_id == n->enables[i]) {
                if (QWidget* r = row_of(o)) r->setEnabled(true);
                o->excluded = 0;
                return;
            }
    });
}

void deselect_node(ModifierNode* n) {
    reset_row(n);
    for_each_node(root_of(n), [n](ModifierNode* o) {
        if (o == n) return;
        for (int i = 0; i < n->enable_count; ++i)
            if (o->option_id == n->enables[i]) {
                if (QWidget* r = row_of(o)) r->setEnabled(false);
                if (QCheckBox* t = toggle_of(o)) t->setChecked(false);
                o->excluded = 1;
                o->dialog_set = 0;
                return;
            }
        for (int i = 0; i < n->group_count; ++i)
            for (int j = 0; j < o->group_count; ++j)
                if (n->groups[i] == o->groups[j]) {
                    if (QWidget* r = row_of(o)) r->setEnabled(true);
                    return;
                }
    });
    prompt_hide();
}

// ---- sending values ----

// What the last Execute replaced in the settings, per node, so that a value
// the command loop refuses is not kept (nullopt: nothing was remembered).
std::map<ModifierNode*, std::optional<std::string>>& replaced() {
    static std::map<ModifierNode*, std::optional<std::string>> m;
    return m;
}

void remember_sent(ModifierNode* n, const char* text) {
    std::string old;
    if (!replaced().count(n)) replaced()[n] = modifier_recall(n, &old) ? std::optional<std::string>(old) : std::nullopt;
    modifier_remember(n, text);
}

// The refused value of a node gives way to the one it replaced.
void take_back_refused(ModifierNode* n) {
    auto it = replaced().find(n);
    if (it == replaced().end()) return;
    if (it->second) modifier_remember(n, it->second->c_str());
    else modifier_forget(n);
    replaced().erase(it);
    gfxSyncRegdb();
}

// Whether Execute sends and remembers a value for the node.
bool keeps_value(const ModifierNode* n) { return n->type != ModType::FLAG && n->widget_kind != WK_TEXTFONT; }

void queue_quoted(const std::string& text) {
    queue_key_code(KEY_QUOTE);
    queue_string(text.c_str());
    queue_key_code(KEY_QUOTE);
    queue_blank();
}

void send_value(ModifierNode* n) {
    if (n->type == ModType::FLAG) return;
    if (n->type == ModType::TOGGLE) {
        auto* on = qobject_cast<QAbstractButton*>(gfxQWidget(n->on_button));
        const bool is_on = on && on->isChecked();
        queue_string(is_on ? "On" : "Off");
        queue_blank();
        remember_sent(n, is_on ? "on" : "off");
        return;
    }
    if (QPushButton* b = menu_button_of(n)) {
        const std::string text = b->text().toStdString();
        if (is_choice(n)) {
            queue_string(text.c_str());
            queue_blank();
            remember_sent(n, text.c_str());
        } else {
            queue_quoted(text);  // the font menu: not remembered
        }
        return;
    }
    // Text fields, numbers too: quoting keeps a value with blanks one value.
    std::string text = field_of(n) ? field_of(n)->text().toStdString() : std::string();
    if (n->type == ModType::ATTRIBUTE) text = attribute_field_value(text);
    queue_quoted(text);

    remember_sent(n, text.c_str());
}

ModifierNode* first_value_error(ModifierNode* chain) {
    for (ModifierNode* n = chain; n; n = n->next) {
        if (ModifierNode* c = first_value_error(n->first_child)) return c;
        if (n->value_error) return n;
    }
    return nullptr;
}

void send_selected(ModifierNode* chain) {
    for (ModifierNode* n = chain; n; n = n->next) {
        if (n->dialog_set && !n->given) {
            queue_key_code(KEY_SELECT);
            queue_key_code(n->option_id);
            send_value(n);
        }
        if (n->dialog_set || n->given) send_selected(n->first_child);
    }
}

ModifierNode* empty_selected_field(ModifierNode* chain) {
    for (ModifierNode* n = chain; n; n = n->next) {
        if (n->dialog_set && field_of(n) && field_of(n)->text().isEmpty()) return n;
        if (ModifierNode* c = empty_selected_field(n->first_child)) return c;
    }
    return nullptr;
}

void refuse_at(msg::Of<msg::kelda_msg> number, ModifierNode* n) {
    show_box(number, n->label);
    map_down_to(n);
    set_orange(n, true);
}

void execute(ModifierNode* first) {
    ModifierNode* root = root_of(first);
    prompt_hide();
    hide_sub_levels_below(root);
    replaced().clear();
    if (ModifierNode* missing = find_missing_parameter(root)) {
        refuse_at(msg::kelda::modifier_required, missing);
        return;
    }
    if (ModifierNode* empty = empty_selected_field(root)) {
        refuse_at(msg::kelda::modifier_has_no_value, empty);
        return;
    }
    if (ModifierNode* e = first_value_error(root)) {
        send_value(e);  // answers the value the loop is waiting for
        if (QCheckBox* t = toggle_of(e)) t->setChecked(true);
        set_orange(e, false);
        e->value_error = 0;
    }
    send_selected(root);
    gfxSyncRegdb();
    if (QWidget* top = top_popup(root)) top->hide();
    queue_char(':');
}

void cancel(ModifierNode* first) {
    prompt_hide();
    modifier_dialog_hide(root_of(first));
    queue_key_code(KEY_ABORT);
}

void reset_level(ModifierNode* first) {
    prompt_hide();
    modifier_reset(first);
    for_each_node(first, [](ModifierNode* n) { reset_row(n); });
}

// ---- pickers ----

// A picker has answered or closed: the dialog that opened it has the
// keyboard again, on the row's field, so that Return executes it.
void focus_back(ModifierNode* n) {
    if (QLineEdit* f = field_of(n); f && f->isVisible()) gfxSetInputFocus(gfxHandle(f));
    else if (QWidget* level = popup_of(n); level && level->isVisible()) gfxSetInputFocus(gfxHandle(level));
}

void set_field_cb(const char* value, ModifierNode* n) {
    if (QLineEdit* f = field_of(n)) f->setText(q(value));
    focus_back(n);
}
void append_field_cb(const char* value, ModifierNode* n) {
    if (QLineEdit* f = field_of(n)) f->setText(f->text() + q(value));
    focus_back(n);
}

void finder_answer(const char* path, void* data) {
    auto* n = static_cast<ModifierNode*>(data);
    if (path) set_field_cb(path, n);
    else focus_back(n);
}

void open_multiline(ModifierNode* n, QPoint at) {
    GfxWidget popup = gfxCreatePopup("mod_edit_win", n->label);
    gfxSetPopupCloseProc(
        popup,
        [](GfxWidget p, void*) {
            gfxUnmapWidget(p);
            gfxDestroyWidget(p);
        },
        nullptr);
    QWidget* pw = gfxQWidget(popup);
    // A window of the dialog's own, so that it goes with the dialog.
    if (QWidget* owner = popup_of(n)) pw->setParent(owner, Qt::Window);
    auto* editor = new QPlainTextEdit(pw);
    editor->setObjectName("text_win");
    editor->setFixedWidth(500);
    if (QLineEdit* f = field_of(n)) editor->setPlainText(f->text());
    pw->layout()->addWidget(editor);
    auto* buttons = new QWidget(pw);
    auto* bl = new QHBoxLayout(buttons);
    auto* ok = new QPushButton("OK", buttons);
    ok->setObjectName("OK");
    auto* cancel_button = new QPushButton("Cancel", buttons);
    cancel_button->setObjectName("Cancel");
    bl->addWidget(ok);
    bl->addWidget(cancel_button);
    pw->layout()->addWidget(buttons);
    QObject::connect(ok, &QPushButton::clicked, pw, [n, editor, pw] {
        if (QLineEdit* f = field_of(n)) f->setText(q(multiline_to_field(editor->toPlainText().toStdString()).c_str()));
        pw->hide();
        focus_back(n);
    });
    QObject::connect(cancel_button, &QPushButton::clicked, pw, [n, pw] {
        pw->hide();
        focus_back(n);
    });
    gfxMapPopup(popup, at.x(), at.y());
}

// The screen position under an icon's lower-left corner (the pointer when
// there is no icon).
QPoint under(QWidget* icon) {
    if (!icon) return QCursor::pos();
    int x = 0, y = 0;
    gfxPositionBeside(gfxHandle(icon), GFX_BELOW, 0, 0, &x, &y);
    return QPoint(x, y);
}

// The drawing's own symbol folder, else the symbol folder variable.
std::string symbol_folder() {
    std::string folder = dbDrawingSymbolFolder(drawing_context);
    return folder.empty() ? std::string("$KD_SYMDIR") : folder;
}

// A start folder with its environment references replaced; a folder list
// ("a;b") starts in its first folder.
std::string expanded_folder(const std::string& folder) {
    if (folder.find('$') == std::string::npos) return folder;
    char buf[2048];
    std::snprintf(buf, sizeof buf, "%s", folder.c_str());
    gfxSubEnvs(buf, sizeof buf, 0);
    const std::string out = buf;
    return out.substr(0, out.find(';'));
}

// The file finder of a row opens at this screen x.
constexpr int kFinderX = 300;

void open_picker(ModifierNode* n, QWidget* icon) {
    select_node(n);
    const QPoint below = under(icon);
    const int x = below.x(), y = below.y();
    switch (n->widget_kind) {
    case WK_MULTILINE: open_multiline(n, below); break;
    case WK_COLOR: pick_layer(set_field_cb, x, y, n, 1); break;
    case WK_LAYER: pick_layer(set_field_cb, x, y, n, 0); break;
    case WK_HARDFONT: pick_hard_font(set_field_cb, x, y, n); break;
    case WK_WEIGHT: pick_weight(set_field_cb, x, y, n); break;
    case WK_SOFTFONT: pick_soft_font(set_field_cb, x, y, n); break;
    case WK_PATTERNFILL: pick_texture(set_field_cb, x, y, n); break;
    case WK_VIEWPORT: pick_view(set_field_cb, x, y, n); break;
    case WK_SYMFINDER:
    case WK_VZDFINDER:
    case WK_FINDER:
    case WK_FINDER_S:
    case WK_FINDER_D: {
        const GfxFinderMode mode = finder_mode(n->widget_kind);
        const std::string text = field_of(n) ? field_of(n)->text().toStdString() : std::string();
        std::string start = finder_start_folder(text.c_str(),
                                                (n->flags & modflag::FIRST_TEXT) ? n->first_text : nullptr);
        if (start.empty() && n->widget_kind == WK_SYMFINDER) start = symbol_folder();
        start = expanded_folder(start);
        if (start.empty()) start = working_start_folder();
        const std::string filters = (n->flags & modflag::SECOND_TEXT) ? finder_filters(n->second_text) : "";
        const std::string title = finder_title(serving_command(root_of(n)).c_str(), n->label, mode);
        // Beside the dialogs, level with the icon's lower edge.
        gfxPopupFinderToolAt(gfxHandle(popup_of(n)), mode, title.c_str(), start.empty() ? nullptr : start.c_str(),
                             filters.empty() ? nullptr : filters.c_str(), kFinderX, y, finder_answer, n);
        break;
    }
    default: break;
    }
}

void open_attribute_picker(ModifierNode* n, QWidget* icon) {
    select_node(n);
    if (QLineEdit* f = field_of(n)) f->clear();
    const QPoint below = under(icon);
    QWidget* parent = n->parent ? live(n->parent->level_dialog) : nullptr;
    if (!parent) parent = top_popup(n);
    const int mode = n->widget_kind == WK_ATTRIBUTE_NV ? 1 : n->widget_kind == WK_ATTRIBUTE_NVR ? 2 : 0;
    pick_attribute(gfxHandle(parent), append_field_cb, below.x(), below.y(), n, mode);
}

void open_sub_level(ModifierNode* n, QWidget* icon) {
    ensure_sub_level(n);
    QWidget* sub = live(n->level_dialog);
    if (!sub) return;
    fit_to_screen(sub);
    int height = 0;
    gfxPopupGeometry(gfxHandle(sub), nullptr, nullptr, nullptr, &height);
    int x = 0, y = 0;
    if (icon) gfxPositionBeside(gfxHandle(icon), GFX_OVER, -20, -height / 2, &x, &y);
    select_node(n);
    if (icon) gfxMapPopup(gfxHandle(sub), x, y);
    else gfxMapPopup(gfxHandle(sub), GFX_AT_POINTER, GFX_AT_POINTER);
    keep_frame_on_screen(sub);
}

// ---- building ----

QToolButton* icon_button(QWidget* parent, const char* name, const char* icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(QIcon(gfxReadImage(image_path(icon))));
    b->setText(name);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    parent->layout()->addWidget(b);
    return b;
}

// The families of the system's fonts, for the font menus.
QStringList system_fonts() {
    QStringList fonts;
    char** names = nullptr;
    int count = 0;
    if (gfxGenerateFontList(&names, &count) != 0) return fonts;
    for (int i = 0; i < count; ++i) fonts << QString::fromUtf8(names[i]);
    gfxFreeFontList(&names, count);
    return fonts;
}

QPushButton* menu_button(QWidget* parent, ModifierNode* n, const QStringList& entries, bool choice) {
    auto* b = new QPushButton(parent);
    b->setObjectName(choice ? "choice" : "font");
    auto* menu = new QMenu(b);
    for (const QString& e : entries) {
        QAction* a = menu->addAction(e);
        QObject::connect(a, &QAction::triggered, b, [b, n, e, choice, entries] {
            b->setText(e);
            select_node(n);
            if (choice) n->chosen = static_cast<int32_t>(entries.indexOf(e));
        });
    }
    b->setMenu(menu);
    if (!entries.isEmpty()) b->setText(entries.front());
    parent->layout()->addWidget(b);
    return b;
}

QWidget* build_level(ModifierNode* first, const char* title, bool top, const char* name, bool* failed);

// Return executes a level and Escape cancels the dialog, from any row
// (the keys a row leaves unused come up to its level).
class LevelKeys : public QObject {
public:
    LevelKeys(QObject* parent, ModifierNode* first) : QObject(parent), first_(first) {}

protected:
    bool eventFilter(QObject*, QEvent* ev) override {
        if (ev->type() != QEvent::KeyPress) return false;
        switch (static_cast<QKeyEvent*>(ev)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: execute(first_); return true;
        case Qt::Key_Escape: cancel(first_); return true;
        default: return false;
        }
    }

private:
    ModifierNode* first_;
};

// A choice button's text as built, before any value was shown in it.
constexpr const char* kBuiltText = "quarn_built_text";

// Room a window manager's frame takes around a popup.
constexpr int kFrameAllowance = 40;

// Sizes a level to the screen the program works on: its rows take the
// height they need, or what the screen leaves beside the picture and the
// buttons, and scroll in it.
void fit_to_screen(QWidget* pw) {
    auto* area = pw->findChild<QScrollArea*>("rows", Qt::FindDirectChildrenOnly);
    if (!area || !area->widget()) return;
    pw->ensurePolished();  // the style's sizes, as shown
    QWidget* main = gfxQWidget(gfxToplevel());
    QScreen* screen = main && main->isVisible() ? main->screen() : pw->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const int room = screen->availableGeometry().height() - kFrameAllowance;
    const QSize rows = area->widget()->sizeHint();
    area->setMinimumWidth(rows.width() + area->verticalScrollBar()->sizeHint().width());
    area->setFixedHeight(rows.height());
    pw->layout()->activate();
    const int others = pw->layout()->sizeHint().height() - rows.height();
    area->setFixedHeight(std::max(1, std::min(rows.height(), room - others)));
    pw->layout()->activate();
    pw->resize(pw->layout()->sizeHint().width(), pw->layout()->sizeHint().height());
}

// Once shown with its frame: moves a level up and left as far as its frame
// reaches past the screen.
void keep_frame_on_screen(QWidget* pw) {
    QScreen* screen = pw->screen();
    if (!screen || !pw->isVisible()) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = pw->frameGeometry();
    const int dx = std::max(0, frame.right() - area.right());
    const int dy = std::max(0, frame.bottom() - area.bottom());
    if (dx || dy)
        pw->move(pw->pos() - QPoint(std::min(dx, frame.left() - area.left()), std::min(dy, frame.top() - area.top())));
}

// A level as it is built: its popup, the widget its rows go in, and the
// rows' selection toggles and value buttons, which take one common width
// once every row is in.
struct LevelBuild {
    ModifierNode* first;
    bool top;
    QWidget* pw = nullptr;
    QWidget* rows = nullptr;
    std::vector<QWidget*> toggles = {};
    std::vector<QWidget*> buttons = {};
};

// A row as it is built: its node, and the widget and layout its pieces go in,
// left to right.
struct RowBuild {
    LevelBuild& level;
    ModifierNode* n;
    QWidget* row;
    QHBoxLayout* layout;
};

RowBuild start_row(LevelBuild& level, ModifierNode* n) {
    auto* row = new QWidget(level.rows);
    row->setObjectName(q(n->label));
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(2, 1, 2, 1);
    level.rows->layout()->addWidget(row);
    n->row = gfxHandle(row);
    return RowBuild{level, n, row, rl};
}

// The bold keyword that selects the row, with its help as tooltip.
void add_select_toggle(RowBuild& r) {
    ModifierNode* n = r.n;
    auto* toggle = new QCheckBox(q(n->label), r.row);
    toggle->setObjectName("select");
    QFont bold = toggle->font();
    bold.setBold(true);
    toggle->setFont(bold);
    std::string help;
    if (n->help && msg_text("intf_msg", n->help, help)) toggle->setToolTip(q(help.c_str()));
    r.layout->addWidget(toggle);
    n->select_toggle = gfxHandle(toggle);
    r.level.toggles.push_back(toggle);
    QObject::connect(toggle, &QCheckBox::clicked, toggle, [n](bool on) {
        if (on) select_node(n);
        else deselect_node(n);
    });
}

// A sub-file's rows hang under the node once the tree is first used (a
// tree preloaded at start-up is built before that): the icon is there.
void add_sub_level_icon(RowBuild& r) {
    ModifierNode* n = r.n;
    if (!n->first_child && !n->include_file) return;
    QToolButton* second = icon_button(r.row, "second", "second.ico");
    QObject::connect(second, &QToolButton::clicked, second, [n, second] { open_sub_level(n, second); });
}

// A toggle modifier: On and Off, the default checked.
void add_on_off(RowBuild& r) {
    ModifierNode* n = r.n;
    auto* pair = new QWidget(r.row);
    pair->setObjectName("toggle");
    auto* pl = new QHBoxLayout(pair);
    pl->setContentsMargins(0, 0, 0, 0);
    auto* on = new QRadioButton("On", pair);
    on->setObjectName("On");
    auto* off = new QRadioButton("Off", pair);
    off->setObjectName("Off");
    auto* group = new QButtonGroup(pair);
    group->addButton(on);
    group->addButton(off);
    pl->addWidget(on);
    pl->addWidget(off);
    ((n->flags & modflag::DEFAULT) && n->default_int ? on : off)->setChecked(true);
    QObject::connect(on, &QRadioButton::clicked, on, [n] { select_node(n); });
    QObject::connect(off, &QRadioButton::clicked, off, [n] { select_node(n); });
    r.layout->addWidget(pair);
    n->value_widget = gfxHandle(pair);
    n->on_button = gfxHandle(on);
    n->off_button = gfxHandle(off);
}

// A choice modifier: a button that opens its choices, showing the default.
void add_choice_button(RowBuild& r) {
    ModifierNode* n = r.n;
    QStringList entries;
    for (int i = 0; i < n->choice_count; ++i) entries << q(n->choices[i]);
    QPushButton* b = menu_button(r.row, n, entries, true);
    if ((n->flags & modflag::DEFAULT) && n->default_text && entries.contains(q(n->default_text)))
        b->setText(q(n->default_text));
    b->setProperty(kBuiltText, b->text());
    n->value_widget = gfxHandle(b);
    r.level.buttons.push_back(b);
}

// A text font: a button that opens the system's fonts.
void add_font_button(RowBuild& r) {
    QPushButton* b = menu_button(r.row, r.n, system_fonts(), false);
    r.n->value_widget = gfxHandle(b);
    r.level.buttons.push_back(b);
}

// The picker icon of an attribute or a widget modifier's field.
void add_picker_icon(RowBuild& r) {
    ModifierNode* n = r.n;
    if (n->type == ModType::ATTRIBUTE) {
        QToolButton* pick = icon_button(r.row, "picker", "select.ico");
        QObject::connect(pick, &QToolButton::clicked, pick, [n, pick] { open_attribute_picker(n, pick); });
        n->picker_icon = gfxHandle(pick);
    } else if (n->flags & modflag::WIDGET) {
        QToolButton* pick = icon_button(r.row, "picker", "select.ico");
        QObject::connect(pick, &QToolButton::clicked, pick, [n, pick] { open_picker(n, pick); });
        n->picker_icon = gfxHandle(pick);
    }
}

// Any other modifier: a field to type the value in, showing the default;
// typing in it selects the row.
void add_value_field(RowBuild& r) {
    ModifierNode* n = r.n;
    auto* field = new QLineEdit(r.row);
    field->setObjectName("vfield");
    field->setFixedWidth(220);
    if ((n->flags & modflag::DEFAULT) && n->default_text) field->setText(q(n->default_text));
    QObject::connect(field, &QLineEdit::textEdited, field, [n] {
        if (!n->dialog_set) select_node(n);
    });
    QObject::connect(field, &QLineEdit::returnPressed, field, [n] { select_node(n); });
    r.layout->addWidget(field);
    n->value_widget = gfxHandle(field);
    n->text_field = gfxHandle(field);
    add_picker_icon(r);
}

bool build_row(LevelBuild& level, ModifierNode* n) {
    RowBuild r = start_row(level, n);
    add_select_toggle(r);
    add_sub_level_icon(r);
    if (n->type == ModType::FLAG) {
        // the keyword alone
    } else if (n->type == ModType::TOGGLE) {
        add_on_off(r);
    } else if (is_choice(n)) {
        add_choice_button(r);
    } else if (n->widget_kind == WK_TEXTFONT) {
        add_font_button(r);
    } else {
        add_value_field(r);
    }
    r.layout->addStretch(1);

    return ensure_sub_level(n);
}

bool ensure_sub_level(ModifierNode* n) {
    if (!n->first_child || live(n->level_dialog)) return true;
    ModifierNode* sub = n->first_child;
    if (n->linked && live(sub->dialog)) {
        n->level_dialog = sub->dialog;
        return true;
    }
    bool failed = false;
    QWidget* w = build_level(sub, n->label, false, nullptr, &failed);
    if (!w) return false;
    n->level_dialog = gfxHandle(w);
    if (n->linked) sub->dialog = gfxHandle(w);  // the sub-file's tree owns its popup
    fill_remembered(sub);
    return true;
}

void level_closed(GfxWidget, void*) { prompt_hide(); }

// The level's popup, known to levels() from the start.
GfxWidget open_popup(LevelBuild& b, const char* title) {
    GfxWidget popup = gfxCreatePopup("mod_menu", title);
    b.pw = gfxQWidget(popup);
    if (!b.pw) return popup;
    levels()[b.pw] = Level{b.first, b.top};
    gfxSetPopupCloseProc(
        popup,
        [](GfxWidget p, void*) {
            level_closed(p, nullptr);
            gfxUnmapWidget(p);
        },
        nullptr);
    return popup;
}

// The command's picture above the top level's rows, when it has one.
void add_picture(GfxWidget popup, const char* name) {
    const std::string picture = path_join(data_folder(), "images", std::string(name) + ".ico");
    struct stat sb;
    if (stat(picture.c_str(), &sb) != 0) return;
    GfxWidget frame = gfxCreateForm(popup, "picture", GFX_BORDER_FRAMED, 2);
    gfxSetBackground(frame, 0x00F0FFFF);  // ivory1
    gfxCreateImage(frame, picture.c_str());
}

// The rows scroll; the buttons below them stay in sight (fit_to_screen).
void add_rows_area(LevelBuild& b) {
    auto* area = new QScrollArea(b.pw);
    area->setObjectName("rows");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    b.rows = new QWidget(area);
    auto* rows_layout = new QVBoxLayout(b.rows);
    rows_layout->setContentsMargins(0, 0, 0, 0);
    rows_layout->setSpacing(b.pw->layout()->spacing());
    rows_layout->setAlignment(Qt::AlignTop);
    area->setWidget(b.rows);
    b.pw->layout()->addWidget(area);
}

// A row for each node shown, the toggles and the value buttons each of one
// width; false when a sub-level could not be built.
bool add_rows(LevelBuild& b) {
    for (ModifierNode* n = b.first; n; n = n->next) {
        if (n->flags & modflag::NOT_SHOWN) continue;
        if (!build_row(b, n)) return false;
    }
    auto common_width = [](std::vector<QWidget*>& ws) {
        int w = 0;
        for (QWidget* x : ws) w = std::max(w, x->sizeHint().width());
        for (QWidget* x : ws) x->setFixedWidth(w);
    };
    common_width(b.toggles);
    common_width(b.buttons);
    return true;
}

// Execute, Back (below the top level), Cancel and Reset.
void add_button_bar(LevelBuild& b) {
    QWidget* pw = b.pw;
    ModifierNode* first = b.first;
    auto* bar = new QWidget(pw);
    bar->setObjectName("buttons");
    auto* bl = new QHBoxLayout(bar);
    auto add = [&](const char* label, std::function<void()> f) {
        auto* button = new QPushButton(label, bar);
        button->setObjectName(label);
        QObject::connect(button, &QPushButton::clicked, button, std::move(f));
        bl->addWidget(button);
    };
    add("Execute", [first] { execute(first); });
    if (!b.top)
        add("Back", [first, pw] {
            prompt_hide();
            hide_sub_levels_below(first);
            pw->hide();
        });
    add("Cancel", [first] { cancel(first); });
    add("Reset", [first] { reset_level(first); });
    pw->layout()->addWidget(bar);
}

QWidget* build_level(ModifierNode* first, const char* title, bool top, const char* name, bool* failed) {
    LevelBuild b{first, top};
    GfxWidget popup = open_popup(b, title);
    if (!b.pw) {
        *failed = true;
        return nullptr;
    }
    if (top && name) add_picture(popup, name);
    add_rows_area(b);
    if (!add_rows(b)) {
        levels().erase(b.pw);
        delete b.pw;
        *failed = true;
        return nullptr;
    }
    add_button_bar(b);
    b.pw->installEventFilter(new LevelKeys(b.pw, first));
    fit_to_screen(b.pw);
    return b.pw;
}

// Puts a node's remembered value into its widget; false when it has none
// (or one its choices no longer hold, which the loop would refuse).
bool show_remembered(ModifierNode* n) {
    std::string value;
    if (!modifier_recall(n, &value)) return false;
    if (n->type == ModType::TOGGLE) {
        auto* on = qobject_cast<QAbstractButton*>(gfxQWidget(n->on_button));
        auto* off = qobject_cast<QAbstractButton*>(gfxQWidget(n->off_button));
        if (!on || !off) return false;
        (value == "on" ? on : off)->setChecked(true);
    } else if (QPushButton* b = menu_button_of(n)) {
        bool held = false;
        for (int i = 0; is_choice(n) && i < n->choice_count; ++i)
            if (value == n->choices[i]) {
                b->setText(q(value.c_str()));
                n->chosen = i;
                held = true;
            }
        return held;
    } else if (QLineEdit* f = field_of(n)) {
        f->setText(q(value.c_str()));
    } else {
        return false;
    }
    return true;
}

void fill_remembered(ModifierNode* chain) {
    for_each_node(chain, [](ModifierNode* n) { show_remembered(n); });
}

// Rows that open unselected offer their remembered values again.
void offer_remembered(ModifierNode* tree) {
    for_each_node(tree, [](ModifierNode* n) {
        if (n->given || n->dialog_set || n->value_error || !keeps_value(n)) return;
        show_remembered(n);
    });
}

void finder_for_command(const char* path, void* data) {
    auto* n = static_cast<ModifierNode*>(data);
    if (!path) {
        queue_key_code(KEY_ABORT);
        return;
    }
    queue_key_code(KEY_SELECT);
    queue_key_code(n->option_id);
    queue_quoted(path);
    queue_char(':');
}

void place_popup(QWidget* w, int code) { gfxPlacePopup(gfxHandle(w), code, code); }

// The command each shared sub-file's popup was last shown for, by the
// sub-file's first node.
std::map<const ModifierNode*, std::string>& shared_shown_for() {
    static std::map<const ModifierNode*, std::string> m;
    return m;
}

// Puts back the value a row's widget was built with.
void show_built_value(ModifierNode* n) {
    const bool by_default = n->flags & modflag::DEFAULT;
    if (n->type == ModType::TOGGLE) {
        auto* on = qobject_cast<QAbstractButton*>(gfxQWidget(n->on_button));
        auto* off = qobject_cast<QAbstractButton*>(gfxQWidget(n->off_button));
        if (on && off) (by_default && n->default_int ? on : off)->setChecked(true);
    } else if (QPushButton* b = menu_button_of(n)) {
        if (b->property(kBuiltText).isValid()) b->setText(b->property(kBuiltText).toString());
    } else if (QLineEdit* f = field_of(n)) {
        f->setText(by_default && n->default_text ? q(n->default_text) : QString());
    }
}

// A shared sub-file's popup holds the values of the command it was last
// shown for: for another command its rows go back to how they were built
// and take that command's remembered values.
void renew_shared_levels(ModifierNode* tree) {
    const std::string command = serving_command(tree);
    for_each_node(tree, [&command](ModifierNode* n) {
        if (!n->linked || !n->first_child) return;
        ModifierNode* sub = n->first_child;
        auto it = shared_shown_for().find(sub);
        if (it != shared_shown_for().end() && it->second != command && live(sub->dialog)) {
            for_each_node(sub, show_built_value);
            fill_remembered(sub);
        }
        shared_shown_for()[sub] = command;
    });
}

}  // namespace

// ---------------------------------------------------------------- interface

GfxWidget modifier_level_popup(ModifierNode* node) {
    if (!node) return nullptr;
    if (QWidget* w = live(node->dialog)) return gfxHandle(w);
    if (QWidget* w = live(node->level_dialog)) return gfxHandle(w);
    return nullptr;
}

int modifier_build(ModifierNode* tree, const char* name) {
    if (!tree) return 0;
    if (!tree->next && !tree->first_child && (tree->flags & modflag::BROWSER_ONLY)) {
        // Preloaded at start-up (no command yet): the finder waits for '@',
        // or its answer would be typed where no command is being given.
        if (!tree->command) return 0;
        const GfxFinderMode mode = finder_mode(tree->widget_kind);
        const std::string filters = (tree->flags & modflag::SECOND_TEXT) ? finder_filters(tree->second_text) : "";
        std::string start = expanded_folder((tree->flags & modflag::FIRST_TEXT) ? tree->first_text : "");
        if (start.empty()) start = working_start_folder();
        const std::string title = finder_title(name, tree->label, mode);
        gfxPopupFinderTool(gfxToplevel(), mode, title.c_str(), start.empty() ? nullptr : start.c_str(),
                           filters.empty() ? nullptr : filters.c_str(), finder_for_command, tree);
        return 0;
    }
    if (!gfxInitialized()) return 0;
    bool failed = false;
    QWidget* w = build_level(tree, tree->label, true, name, &failed);
    if (!w) return 0;
    tree->dialog = gfxHandle(w);
    fill_remembered(tree);
    return 1;
}

void modifier_dialog_show(const char* group_word, const char* command_word, const char* name, ModifierNode* tree,
                          ModifierNode* current) {
    if (!tree) return;
    QWidget* top = live(tree->dialog);
    if (!top) {
        if (cmd_hooks().set_cursor) cmd_hooks().set_cursor(GFX_CURSOR_BUSY, 1);
        modifier_build(tree, name);
        if (cmd_hooks().set_cursor) cmd_hooks().set_cursor(GFX_CURSOR_NORMAL, 1);
        top = live(tree->dialog);
        if (!top) return;
    }
    renew_shared_levels(tree);
    // A preloaded tree got its sub-files when it was fetched for this line.
    for_each_node(tree, [](ModifierNode* n) { ensure_sub_level(n); });
    top->setWindowTitle(
        q((std::string(group_word ? group_word : "") + " " + (command_word ? command_word : "")).c_str()));
    for_each_node(tree, [](ModifierNode* n) {
        if (!n->value_error) {
            if (n->given) {
                if (QWidget* r = row_of(n)) r->setEnabled(false);
            } else if (!n->dialog_set) {
                reset_row(n);
            }
        }
        if (n->excluded)
            if (QWidget* r = row_of(n)) r->setEnabled(false);
    });
    offer_remembered(tree);
    if (current && current->value_error) take_back_refused(current);
    // Rows still selected keep their exclusion partners off.
    for_each_node(tree, [tree](ModifierNode* n) {
        if (!n->dialog_set || n->group_count == 0) return;
        for_each_node(tree, [n](ModifierNode* o) {
            for (int i = 0; o != n && i < n->group_count; ++i)
                for (int j = 0; j < o->group_count; ++j)
                    if (n->groups[i] == o->groups[j])
                        if (QWidget* r = row_of(o)) r->setEnabled(false);
        });
    });
    ModifierNode* only = nullptr;
    int required = 0;
    for (ModifierNode* n = tree; n; n = n->next)
        if (n->flags & modflag::REQUIRED) {
            ++required;
            only = n;
        }
    if (required == 1 && !only->given && !only->value_error) select_node(only);
    // Without a row to answer, the keyboard waits on Execute: Return in the
    // field of a row left unselected would select it and send the value it
    // offers unasked.
    if (!current && !(required == 1 && only->dialog_set))
        if (auto* bar = top->findChild<QWidget*>("buttons", Qt::FindDirectChildrenOnly))
            if (auto* run = bar->findChild<QPushButton*>("Execute")) run->setFocus();

    fit_to_screen(top);
    place_popup(top, current ? GFX_AT_POINTER : GFX_CENTRED);
    top->show();
    top->raise();
    top->activateWindow();  // its keys: Return executes, Escape cancels
    keep_frame_on_screen(top);
    if (current) {
        if (current->value_error) {
            set_orange(current, true);
            keep_refusal_readable(top, current);
        }
        map_down_to(current);
        if (!current->value_error && current->first_child) map_sub_level(current);
        if (QLineEdit* f = field_of(current)) f->setFocus();
    }
}

void modifier_dialog_hide(ModifierNode* tree) {
    if (!tree) return;
    hide_sub_levels_below(tree);
    if (QWidget* top = top_popup(tree)) top->hide();
}

void modifier_destroy_dialogs(ModifierNode* node) {
    if (!node) return;
    picker_forget(node);
    replaced().erase(node);
    shared_shown_for().erase(node);
    auto destroy = [](GfxWidget& slot) {
        if (QWidget* w = live(slot)) {
            levels().erase(w);
            w->hide();
            w->deleteLater();
        }
        slot = nullptr;
    };
    destroy(node->dialog);
    if (!node->linked) destroy(node->level_dialog);
    else node->level_dialog = nullptr;
    node->row = node->select_toggle = node->value_widget = node->text_field = nullptr;
    node->on_button = node->off_button = node->picker_icon = nullptr;
}

void moddialog_install_hooks() {
    CmdHooks& h = cmd_hooks();
    h.modifier_build = modifier_build;
    h.modifier_dialog_show = modifier_dialog_show;
    h.modifier_destroy_dialogs = modifier_destroy_dialogs;
    h.modifier_dialog_hide = modifier_dialog_hide;
    ui_hooks().font_pickers_init = font_pickers_init;
}
