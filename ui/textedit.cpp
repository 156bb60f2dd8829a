// The text-edit dialog (textedit.h).
//
// The dialog's state lives in TextEdit: the caller's items, a copy of each
// text for Reset and the change test, the list's lines and the current
// position. The buttons call its operations, which work on the lines alone
// and tell the view what to show; the scripted answer of a headless run
// calls the same operations, so both paths behave alike.
#include "ui/textedit.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"

namespace {

// Where `find` occurs in `text` from `from`, npos when it does not.
size_t find_in(const std::string& text, const std::string& find, size_t from, bool case_sensitive) {
    // An empty find text never matches, which keeps a caller that goes on after each match from
    // standing still. Offsets are in bytes: in "abcab", "ab" looked for from 1 is found at 3, and
    // a `from` past the last possible start gives npos.
    if (find.empty() || text.size() < find.size()) return std::string::npos;
    for (size_t i = from; i + find.size() <= text.size(); ++i) {
        const int c = case_sensitive ? std::strncmp(text.c_str() + i, find.c_str(), find.size())
                                     : strncasecmp(text.c_str() + i, find.c_str(), find.size());
        if (c == 0) return i;
    }
    return std::string::npos;
}

// Every occurrence replaced; false when there was none. The text and the
// find text are compared in UTF-8, so that a letter of an older file's
// Latin-1 text is found as typed; a text changed is UTF-8 throughout.
bool replace_every(const std::string& original, const std::string& find_text, const std::string& replacement,
                   bool case_sensitive, std::string* out) {
    const std::string text = gfxTextToUtf8(original), find = gfxTextToUtf8(find_text);
    out->clear();
    bool any = false;
    size_t i = 0;
    // The search goes on after the match in the source, not in the output, so a replacement that
    // holds the find text is not replaced again. With "aa" to "b", "aaa" matches at 0, goes on at
    // 2 and ends as "ba".
    for (size_t at; (at = find_in(text, find, i, case_sensitive)) != std::string::npos;) {
        out->append(text, i, at - i);
        out->append(replacement);
        i = at + find.size();
        any = true;
    }
    out->append(text, i, std::string::npos);
    return any;
}

// The copy includes the terminating zero. It is null when the pool fails, so callers test it
// before giving up an old string.
char* pool_copy(const std::string& s) {
    auto* p = static_cast<char*>(gfxAllocSys(s.size() + 1, 1));
    if (p) std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Works on lines_ and writes the items' texts only in take_lines and replace_all. lines_ and
// copies_ keep count_ entries throughout, so a line's index is also its item's index. The items
// belong to the caller and must outlive the object.
class TextEdit {
public:
    TextEdit(EditTextItem* items, int count) : items_(items), count_(count) {
        for (int i = 0; i < count; ++i) {
            items[i].position = i;
            copies_.emplace_back(items[i].text ? items[i].text : "");
        }
        lines_ = copies_;
    }

    // What the view shows.
    const std::vector<std::string>& lines() const { return lines_; }
    int current() const { return current_; }
    bool open() const { return open_; }

    std::string find_text, replace_text;
    bool case_sensitive = false;

    void select(int line) {
        if (line >= 0 && line < int(lines_.size())) current_ = line;
    }
    void edit_line(const std::string& text) {
        if (current_ >= 0 && current_ < int(lines_.size())) lines_[size_t(current_)] = text;
    }

    // The next line after the current one that holds the find text, going
    // round to the first; the current line itself is never found.
    bool find() {
        if (find_text.empty()) return bell();
        const int n = int(lines_.size());
        for (int k = 1; k < n; ++k) {
            const int i = (current_ + k) % n;
            if (contains(i)) {
                current_ = i;
                return true;
            }
        }
        return bell();
    }

    // The current line when it holds the find text, else the next found.
    bool replace() {
        // An empty replacement is refused here, while replace_all takes it and deletes the
        // matches.
        if (find_text.empty() || replace_text.empty()) return bell();
        // The range is tested before contains() indexes the line. find() moves current_ to its
        // match and rings the bell itself when there is none, so the code below can use current_
        // in both cases.
        if (!(current_ >= 0 && current_ < int(lines_.size()) && contains(current_)) && !find()) return false;
        std::string out;
        replace_every(lines_[size_t(current_)], find_text, replace_text, case_sensitive, &out);
        lines_[size_t(current_)] = out;
        return true;
    }

    bool replace_all() {
        if (find_text.empty()) return bell();
        // Edits made so far must reach the items first: the replacement runs on the items' texts
        // and the lines are then read back from them, so without this the edits would be lost.
        take_lines();
        const int last = replace_in_strings(items_, count_, find_text.c_str(), replace_text.c_str(), case_sensitive);
        for (int i = 0; i < count_; ++i) lines_[size_t(i)] = items_[i].text ? items_[i].text : "";
        // The last changed line becomes current. With no match `last` is -1 and the position
        // stays, but true is still returned and the view redraws its list.
        if (last >= 0) current_ = last;
        return true;
    }

    void apply() {
        take_lines();
        open_ = false;
    }
    // Clears the flags only. Texts that an earlier Replace All put into the items stay there, so
    // the caller has to go by `changed`.
    void cancel() {
        for (int i = 0; i < count_; ++i) items_[i].changed = 0;
        open_ = false;
    }
    void reset() { lines_ = copies_; }

private:
    EditTextItem* items_;
    int count_;
    std::vector<std::string> copies_, lines_;
    int current_ = 0;
    bool open_ = true;

    bool contains(int i) const {
        return find_in(gfxTextToUtf8(lines_[size_t(i)]), gfxTextToUtf8(find_text), 0, case_sensitive) !=
               std::string::npos;
    }
    static bool bell() {
        gfxBeep();
        return false;
    }
    // Each non-empty line becomes its item's text; the flag tells whether it
    // differs from the copy.
    void take_lines() {
        for (int i = 0; i < count_; ++i) {
            const std::string& line = lines_[size_t(i)];
            // An emptied line is not handed over: its item keeps the text it has and counts as
            // unchanged.
            if (line.empty()) {
                items_[i].changed = 0;
                continue;
            }
            // The line is compared with the item's present text, not with the copy. If Replace All
            // made "A" into "B" and Reset brought "A" back, the line differs from "B" and is
            // stored again, while the flag, set against the copy, comes out 0.
            const std::string old = items_[i].text ? items_[i].text : "";
            if (line != old) {
                // The new string is made before the old one is freed, so a failing pool leaves the
                // item with its old text.
                if (char* p = pool_copy(line)) {
                    gfxFreeSys(&items_[i].text, 1);
                    items_[i].text = p;
                }
            }
            items_[i].changed = line != copies_[size_t(i)] ? 1 : 0;
        }
    }
};

// ---------------------------------------------------------------- the script

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

void run_script(TextEdit& dlg) {
    char buf[8192];
    if (!gfxPopupTextDialog("Edit Text", "", buf, sizeof buf)) {
        dlg.cancel();
        return;
    }
    std::string script = buf;
    size_t start = 0;
    // `start` moves one past each ';'. In "find=a;Find", 11 long, it goes 0, 7, 12, and 12 ends
    // the loop. Apply and Cancel close the dialog, so steps after them are not run.
    while (dlg.open() && start <= script.size()) {
        size_t end = script.find(';', start);
        if (end == std::string::npos) end = script.size();
        const std::string step = script.substr(start, end - start);
        start = end + 1;
        // Only the first '=' splits, so a value may hold more of them. The word is trimmed, but
        // the value keeps its blanks, which can be part of a text to find. A ';' cannot be given
        // in a value.
        const size_t eq = step.find('=');
        const std::string word = trim(eq == std::string::npos ? step : step.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : step.substr(eq + 1);
        // Case tells the steps apart: "find" and "replace" fill the fields, "Find" and "Replace"
        // press the buttons. For "case", a value other than "on" turns it off.
        if (word == "find") dlg.find_text = value;
        else if (word == "replace") dlg.replace_text = value;
        else if (word == "case") dlg.case_sensitive = trim(value) == "on";
        else if (word == "select") dlg.select(std::atoi(value.c_str()));
        else if (word == "edit") dlg.edit_line(value);
        else if (word == "Find") dlg.find();
        else if (word == "Replace") dlg.replace();
        else if (word == "Replace All") dlg.replace_all();
        else if (word == "Reset") dlg.reset();
        else if (word == "Apply") dlg.apply();
        else if (word == "Cancel" || word == "cancel") dlg.cancel();
        else if (!word.empty()) gfxTestTrace("text-edit-unknown-step", word.c_str());
    }
    if (dlg.open()) dlg.cancel();
}

// ---------------------------------------------------------------- the window

class TextEditView {
public:
    // The callbacks are plain functions that get `this` as their data, so the view must stay at
    // its address while the popup exists; the destructor ends the popup with it.
    TextEditView(TextEdit& dlg) : dlg_(dlg) {
        popup_ = gfxCreatePopup("text_edit", "Edit Text");
        QWidget* w = gfxQWidget(popup_);
        w->setWindowModality(Qt::ApplicationModal);
        gfxSetPopupCloseProc(
            popup_, [](GfxWidget, void* v) { static_cast<TextEditView*>(v)->close(false); }, this);
        GfxWidget column = gfxCreateColumn(popup_, "column", GFX_BORDER_NONE, 5, 4);
        list_ = gfxCreateList(
            column, "slist", 20,
            [](GfxWidget l, void* v) { static_cast<TextEditView*>(v)->dlg_.select(gfxListSelected(l)); }, this);
        auto* ql = qobject_cast<QListWidget*>(gfxQWidget(list_));
        ql->setMaximumWidth(500);
        QObject::connect(ql, &QListWidget::itemDoubleClicked, ql, [this](QListWidgetItem*) { edit_selection(); });

        build_find_frame(column);
        GfxWidget bottom = gfxCreateRow(column, "buttons", GFX_BORDER_NONE, 0, 4);
        gfxCreateButton(
            bottom, "Apply", "Apply", [](GfxWidget, void* v) { static_cast<TextEditView*>(v)->close(true); }, this);
        gfxCreateButton(
            bottom, "Cancel", "Cancel", [](GfxWidget, void* v) { static_cast<TextEditView*>(v)->close(false); }, this);
        gfxCreateButton(
            bottom, "Reset", "Reset",
            [](GfxWidget, void* v) {
                auto* self = static_cast<TextEditView*>(v);
                self->take_edits();
                self->dlg_.reset();
                self->show_lines();
            },
            this);
        show_lines();
    }
    ~TextEditView() { gfxDestroyWidget(popup_); }

    void run() {
        gfxMapPopup(popup_, GFX_AT_POINTER, GFX_AT_POINTER);
        QEventLoop loop;
        loop_ = &loop;
        // If the dialog was closed before this point, nothing would be left to quit the loop, so
        // it is entered only while open. loop_ is cleared afterwards because the loop is a local.
        if (dlg_.open()) loop.exec();
        loop_ = nullptr;
    }

private:
    // The find and replace fields with their buttons and the case toggle.
    void build_find_frame(GfxWidget column) {
        GfxWidget frame = gfxCreateForm(column, "find_frame", GFX_BORDER_FRAMED, 5);
        GfxWidget find_row = gfxCreateRow(frame, "find_row", GFX_BORDER_NONE, 0, 4);
        gfxCreateLabel(find_row, "find_caption", "Find:", 0);
        find_ = gfxCreateTextField(find_row, "subs", "", 0, nullptr, nullptr);
        gfxQWidget(find_)->setFixedWidth(300);
        GfxWidget replace_row = gfxCreateRow(frame, "replace_row", GFX_BORDER_NONE, 0, 4);
        gfxCreateLabel(replace_row, "replace_caption", "Replace:", 0);
        replace_ = gfxCreateTextField(replace_row, "repl", "", 0, nullptr, nullptr);
        gfxQWidget(replace_)->setFixedWidth(300);
        align_captions(find_row, replace_row);
        GfxWidget buttons = gfxCreateRow(frame, "find_buttons", GFX_BORDER_NONE, 0, 4);
        gfxCreateButton(
            buttons, "Find", "Find", [](GfxWidget, void* v) { static_cast<TextEditView*>(v)->act(&TextEdit::find); },
            this);
        gfxCreateButton(
            buttons, "Replace", "Replace",
            [](GfxWidget, void* v) { static_cast<TextEditView*>(v)->act(&TextEdit::replace); }, this);
        gfxCreateButton(
            buttons, "Replace All", "Replace All",
            [](GfxWidget, void* v) { static_cast<TextEditView*>(v)->act(&TextEdit::replace_all); }, this);
        case_ = gfxCreateToggle(buttons, "case", "Case Sensitive", 0, nullptr, nullptr);
    }

    TextEdit& dlg_;
    GfxWidget popup_, list_, find_, replace_, case_;
    QEventLoop* loop_ = nullptr;

    static void align_captions(GfxWidget a, GfxWidget b) {
        GfxWidget ca = gfxFindWidget(a, "find_caption"), cb = gfxFindWidget(b, "replace_caption");
        if (!ca || !cb) return;
        QWidget* la = gfxQWidget(ca);
        QWidget* lb = gfxQWidget(cb);
        const int w = std::max(la->sizeHint().width(), lb->sizeHint().width());
        la->setFixedWidth(w);
        lb->setFixedWidth(w);
    }

    // The fields and the toggle as the user left them.
    void take_edits() {
        dlg_.find_text = gfxGetFieldText(find_);
        dlg_.replace_text = gfxGetFieldText(replace_);
        dlg_.case_sensitive = gfxGetToggleState(case_) != 0;
    }
    void show_lines() {
        gfxClearList(list_);
        for (const std::string& l : dlg_.lines()) gfxAddListItem(list_, l.c_str(), -1);
        gfxSelectListItem(list_, dlg_.current());
    }
    // Brings the fields and the selection into dlg_ before the operation runs, as it works on
    // those alone. A false result has already rung the bell and changed no line, so the list is
    // left as it is.
    void act(bool (TextEdit::*op)()) {
        take_edits();
        dlg_.select(gfxListSelected(list_) >= 0 ? gfxListSelected(list_) : dlg_.current());
        if ((dlg_.*op)()) show_lines();
    }
    void close(bool apply) {
        // A second call returns here, so a result once settled is not overturned.
        if (!dlg_.open()) return;
        if (apply) dlg_.apply();
        else dlg_.cancel();
        gfxUnmapWidget(popup_);
        if (loop_) loop_->quit();
    }

    // The Edit selection popup: OK puts the field's text into the line.
    void edit_selection() {
        const int line = gfxListSelected(list_);
        if (line < 0) return;
        dlg_.select(line);
        QPointer<QWidget> parent = gfxQWidget(popup_);
        GfxWidget edit = gfxCreatePopup("edit", "Edit selection");
        QWidget* ew = gfxQWidget(edit);
        // Qt hides a widget when its parent changes, so this comes before the popup is mapped.
        // Qt::Window keeps it a window of its own in spite of the parent.
        ew->setParent(parent, Qt::Window);
        ew->setWindowModality(Qt::ApplicationModal);
        GfxWidget field = gfxCreateTextField(edit, "data", dlg_.lines()[size_t(line)].c_str(), 0, nullptr, nullptr);
        gfxQWidget(field)->setFixedWidth(300);
        qobject_cast<QLineEdit*>(gfxQWidget(field))->selectAll();
        GfxWidget row = gfxCreateRow(edit, "edit_buttons", GFX_BORDER_NONE, 0, 4);
        QEventLoop loop;
        // The handlers get a pointer to this local. That holds because they run inside loop.exec()
        // below and the popup is destroyed before the function returns.
        struct Answer {
            QEventLoop* loop;
            bool ok;
        } answer{&loop, false};
        gfxCreateButton(
            row, "OK", "OK",
            [](GfxWidget, void* a) {
                static_cast<Answer*>(a)->ok = true;
                static_cast<Answer*>(a)->loop->quit();
            },
            &answer);
        gfxCreateButton(
            row, "Cancel", "Cancel", [](GfxWidget, void* a) { static_cast<Answer*>(a)->loop->quit(); }, &answer);
        // Return in the field is OK.
        gfxSetFieldReturnProc(
            field,
            [](GfxWidget, void* a) {
                static_cast<Answer*>(a)->ok = true;
                static_cast<Answer*>(a)->loop->quit();
            },
            &answer);
        gfxSetPopupCloseProc(
            edit, [](GfxWidget, void* a) { static_cast<Answer*>(a)->loop->quit(); }, &answer);
        gfxMapPopup(edit, GFX_AT_POINTER, GFX_AT_POINTER);
        loop.exec();
        // The field is read before its popup is destroyed. Cancel and closing the window leave
        // `ok` false and the line as it was.
        if (answer.ok) {
            dlg_.edit_line(gfxGetFieldText(field));
            show_lines();
        }
        gfxDestroyWidget(edit);
    }
};

}  // namespace

char* replace_all_occurrences(const char* text, const char* find, const char* replacement, int case_sensitive) {
    // A null result tells the caller to keep its text. A null replacement is turned into "" below,
    // since a std::string cannot be made from a null pointer.
    if (!text || !find || !*find || std::strlen(text) < std::strlen(find)) return nullptr;
    std::string out;
    if (!replace_every(text, find, replacement ? replacement : "", case_sensitive != 0, &out)) return nullptr;
    return pool_copy(out);
}

int replace_in_strings(EditTextItem* items, int count, const char* find, const char* replacement, int case_sensitive) {
    int last = -1;
    for (int i = 0; items && i < count; ++i) {
        // Null covers no match and a failed allocation alike; the item then keeps its text and its
        // flag. The flag is set here but never cleared.
        char* next = replace_all_occurrences(items[i].text, find, replacement, case_sensitive);
        if (!next) continue;
        gfxFreeSys(&items[i].text, 1);
        items[i].text = next;
        items[i].changed = 1;
        last = i;
    }
    return last;
}

void text_edit(EditTextItem* items, int count) {
    if (!items || count < 0) return;
    TextEdit dlg(items, count);
    if (gfxTestMode() || !gfxInitialized()) {
        run_script(dlg);
        return;
    }
    // The view is declared after dlg and so destroyed before it, as it holds a reference to it.
    TextEditView view(dlg);
    view.run();
}
