// Attribute pages (attpage.h): the page file's reader, the filling and
// storing of the fields, and the dialog.
//
// Nothing of the entity changes while the page is open: the fields are
// filled from it, and only OK writes them back (flag attributes included),
// so Cancel leaves the drawing exactly as it was.
#include "ui/attpage.h"

#include <QEventLoop>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <strings.h>

#include "cmdproc/context.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "platform/lumdb/attrmerge.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"

namespace {

// A longer attribute name makes its line bad, and so does a repeat count above kMaxCount. The
// sizes below are in pixels.
constexpr int kMaxNameLength = 16;
constexpr int kMaxCount = 256;
constexpr int kDefaultPictureSize = 200;
constexpr int kFieldWidth = 200;
constexpr int kRowSpacing = 5;
constexpr int kFrameMargin = 12;
constexpr int kRowsBeforeScrolling = 10;

// Reads the current context on each call instead of keeping a copy, so a page works on the drawing
// that is current at that moment.
DrawingContext* db() { return drawing_context; }

bool blank(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated word of `line` from `*at`; the position of its
// first character in `*start`. False at the end of the line.
bool next_word(const std::string& line, size_t* at, std::string* word, size_t* start) {
    size_t i = *at;
    while (i < line.size() && blank(line[i])) ++i;
    // At the end of the line none of the outputs is touched, so a caller still holds the previous
    // word and its start.
    if (i >= line.size()) return false;
    size_t j = i;
    while (j < line.size() && !blank(line[j])) ++j;
    *start = i;
    *word = line.substr(i, j - i);
    *at = j;
    return true;
}

// The lengths are compared first; without that, a text that merely begins with the other one would
// match.
bool equal_nocase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// The header's picture: image, width and height; a name alone (or with a
// width) gives the default size.
void read_header(const std::string& line, size_t at, AttpagePage* out) {
    std::string image, w, h;
    size_t start = 0;
    // A header without an image name leaves picture false, and the page is shown without a
    // picture.
    if (!next_word(line, &at, &image, &start)) return;
    out->picture = true;
    out->image = image;
    out->width = out->height = kDefaultPictureSize;
    // Width and height are taken together or not at all. For "logo.bmp 300 0" the height is out of
    // range, so the picture keeps 200 x 200.
    if (next_word(line, &at, &w, &start) && next_word(line, &at, &h, &start)) {
        const long wv = std::atol(w.c_str()), hv = std::atol(h.c_str());
        if (wv > 0 && hv > 0 && wv <= 10000 && hv <= 10000) {
            out->width = static_cast<int>(wv);
            out->height = static_cast<int>(hv);
        }
    }
}

// attpage_parse() appends an entry, ignores a skipped line, and gives up the whole page on a bad
// one.
enum class EntryResult { entry, skipped, bad };

// Takes a line apart in a fixed order: name, optional [selector], optional (count), (t) or (p),
// then the label. For " SIZE [3] (2) Width and height", with SIZE an integer attribute, the result
// is kind integer, selector 3, count 2 and the label "Width and height". Because the order is
// fixed, a bracketed word after the parenthesis belongs to the label.
EntryResult read_entry(const std::string& line, AttpageTypeOf type_of, AttpageEntry* e) {
    size_t at = 0, start = 0;
    std::string word;
    if (!next_word(line, &at, &e->name, &start)) return EntryResult::skipped;
    if (e->name.size() > size_t(kMaxNameLength)) return EntryResult::bad;
    // Without a lookup function the type is -1, which the choice of kind below turns into text.
    e->type = type_of ? type_of(e->name.c_str()) : -1;
    const bool flag = e->type == kAttrFlag;
    // With nothing after the name there is no label. A flag has no field to label, so its line is
    // passed over; for other types the line is bad.
    if (!next_word(line, &at, &word, &start)) return flag ? EntryResult::skipped : EntryResult::bad;
    if (word[0] == '[') {
        // An empty "[]" is refused, and so is a selector with a blank in it: "[a b]" arrives here
        // as the word "[a", which lacks the closing bracket.
        if (word.size() < 3 || word.back() != ']') return EntryResult::bad;
        e->has_selector = true;
        e->selector_text = word.substr(1, word.size() - 2);
        // The selector is kept in all three readings, because the type to compare with is known
        // only when selector_matches() meets a stored value.
        e->selector_int = std::atol(e->selector_text.c_str());
        e->selector_real = std::atof(e->selector_text.c_str());
        if (!next_word(line, &at, &word, &start)) return EntryResult::bad;
    }
    // The kind follows the attribute's type, and a type that is none of the three becomes text. A
    // (t) or (p) below overrides it, while a count leaves it as it is.
    e->kind = e->type == kAttrFlag      ? AttpageKind::flag
              : e->type == kAttrInteger ? AttpageKind::integer
              : e->type == kAttrReal    ? AttpageKind::real
                                        : AttpageKind::text;
    if (word[0] == '(') {
        // Only the first letter after the parenthesis decides, in either case, so "(text)" means
        // the same as "(t)".
        const char c = word.size() > 1 ? word[1] : '\0';
        if (c == 't' || c == 'T') {
            e->kind = AttpageKind::node;
            e->type = -1;
        } else if (c == 'p' || c == 'P') {
            e->kind = AttpageKind::parameter;
            e->type = -2;
        } else {
            // atol() stops at the closing parenthesis: "(3)" gives 3. Without digits it gives 0,
            // which the range check refuses along with anything above 256.
            const long n = std::atol(word.c_str() + 1);
            if (n < 1 || n > kMaxCount) return EntryResult::bad;
            e->count = static_cast<int>(n);
        }
        if (!next_word(line, &at, &word, &start)) return EntryResult::bad;
    }
    // start still points at the last word read, so the label is the raw rest of the line, with the
    // blanks between its words kept.
    e->label = line.substr(start);
    return EntryResult::entry;
}

}  // namespace

// Reads the text once, line by line: a leading blank marks an entry, '*' a comment, anything else
// a page header. The page is collected in a candidate and moved to *out on ATTPAGE_OK; on failure
// *out holds no entries, just the requested name if it was given. *bad_line is set for
// ATTPAGE_BAD_LINE alone.
AttpageParse attpage_parse(const std::string& file_text, const char* page, AttpageTypeOf type_of, AttpagePage* out,
                           std::string* bad_line) {
    if (!out || !page) return ATTPAGE_NOT_FOUND;
    *out = AttpagePage{};
    out->name = page;
    std::istringstream in(file_text);
    std::string line;
    bool found = false, reading = false;
    AttpagePage candidate;
    while (std::getline(in, line)) {
        // For files with CR LF line ends. The label is the raw rest of the line, so a CR left here
        // would end up in it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '*') continue;
        if (blank(line[0])) {
            // Entries of other pages are passed over unread, so a bad line among them does not
            // stop the wanted page.
            if (!reading) continue;
            AttpageEntry e;
            switch (read_entry(line, type_of, &e)) {
            case EntryResult::entry: candidate.entries.push_back(std::move(e)); break;
            case EntryResult::skipped: break;
            case EntryResult::bad:
                if (bad_line) *bad_line = line;
                return ATTPAGE_BAD_LINE;
            }
            continue;
        }
        // A header line ends the page being read.
        if (reading && !candidate.entries.empty()) break;
        // Reached while reading when the wanted header had no entries. The search goes on, so a
        // later header of the same name can still supply the page.
        reading = false;
        size_t at = 0, start = 0;
        std::string word;
        if (!next_word(line, &at, &word, &start) || !equal_nocase(word, page)) continue;
        found = reading = true;
        // A fresh candidate drops the picture of an earlier header that had no entries. The name
        // is kept as the caller spelled it, though the match ignores case.
        candidate = AttpagePage{};
        candidate.name = page;
        read_header(line, at, &candidate);
    }
    // found stays true once the header has been met, which tells a page without entries from a
    // page that does not exist.
    if (!found) return ATTPAGE_NOT_FOUND;
    if (candidate.entries.empty()) return ATTPAGE_NO_ENTRIES;
    *out = std::move(candidate);
    return ATTPAGE_OK;
}

// ---------------------------------------------------------------- filling

namespace {

// The name of a parameter record: its text up to the first '='.
bool parameter_named(const Srec* r, const std::string& name, std::string* value) {
    // Comparing the lengths first keeps memcmp() inside the record's name and stops "A" from
    // matching "AB=". Upper and lower case differ here. A negative length means no match.
    const int n = RavonaMmiParameter::nameLength(r->data, r->length);
    if (n < 0 || size_t(n) != name.size() || std::memcmp(r->data, name.data(), name.size()) != 0) return false;
    if (value) {
        const size_t len = RavonaMmiParameter::length(r->data, r->length);
        // The value begins after the '='. For "SIZE=12" the name has 4 characters and the text 7,
        // so the value starts at offset 5 and has 7 - 4 - 1 = 2 characters.
        value->assign(reinterpret_cast<const char*>(r->data) + n + 1, len - size_t(n) - 1);
    }
    return true;
}

// Compares by the type of the stored value, not by the type in the entry. Numbers are compared
// through the value at index 0. The caller must pass a record, not null, when the entry has a
// selector.
bool selector_matches(const AttpageEntry& e, const Srec* value) {
    if (!e.has_selector) return true;
    switch (value->sub) {
    case kAttrInteger: {
        int32_t v = 0;
        return AttributeValue::integer(value->data, value->length, 0, &v) && v == e.selector_int;
    }
    case kAttrReal: {
        double v = 0;
        // Reals are compared exactly, without a tolerance.
        return AttributeValue::real(value->data, value->length, 0, &v) && v == e.selector_real;
    }
    case kAttrText: {
        const char* t = AttributeValue::text(value->data, value->length);
        return t && gfxTextSame(t, e.selector_text, true);
    }
    // For other types, such as a flag, there is nothing to compare, so having the attribute is
    // enough.
    default: return true;
    }
}

// The first text node among the entity's parts (its kLinkSymbolParts list)
// with the attribute and, with a selector, the selected value; 0 when none.
int matching_node(int entity, const AttpageEntry& e) {
    Srec* list = dbGetSrec(db(), entity, RecordType::CHILD_LIST, kLinkSymbolParts, 1);
    if (!list) return 0;
    for (int i = 0; i < MemberList::count(list->length); ++i) {
        const int child = MemberList::entry(list->data, list->length, i);
        // The entity type is tested first, so another part that carries the same attribute is not
        // taken for the node.
        if (dbEntityType(db(), child) != EntityType::TNODE) continue;
        Srec* value = dbHasAttr(db(), child, e.name.c_str());
        if (value && selector_matches(e, value)) return child;
    }
    return 0;
}

std::string entity_text(int e) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(db(), e, RecordType::TEXT_STRING, 0, 1, &length);
    return data ? std::string(reinterpret_cast<const char*>(data), TextString::length(data, length)) : std::string();
}

// Whatever is missing gives an empty string. The field then opens empty, and attpage_store()
// leaves empty fields alone, so an untouched field does not create an attribute.
std::string fill_one(int entity, const AttpageEntry& e) {
    switch (e.kind) {
    case AttpageKind::integer:
    case AttpageKind::real: {
        Srec* r = dbHasAttr(db(), entity, e.name.c_str());
        const int sub = e.kind == AttpageKind::integer ? kAttrInteger : kAttrReal;
        // The stored record must have the type of the field; a real value is not shown in an
        // integer field.
        return r && r->sub == sub ? dbAttrNumbersText(r) : std::string();
    }
    case AttpageKind::text: {
        const char* t = dbHasTextAttr(db(), entity, e.name.c_str());
        return t ? t : "";
    }
    case AttpageKind::parameter:
        // Records are numbered from 1, and the first number without a record ends the search.
        for (int n = 1; Srec* r = dbGetSrec(db(), entity, RecordType::RAVONA_MMI_PARAMETER, 0, n); ++n) {
            std::string value;
            if (parameter_named(r, e.name, &value)) return value;
        }
        return {};
    case AttpageKind::node: {
        const int node = matching_node(entity, e);
        // A node that has no text yet gives an empty field; store_node() creates the text when
        // something is entered.
        const int text = node ? dbFirstIndex(db(), node, RecordType::CHILD_LIST, kLinkLabelText) : 0;
        return text ? entity_text(text) : std::string();
    }
    default: return {};
    }
}

// ---------------------------------------------------------------- storing

void store_numbers(int entity, const AttpageEntry& e, const std::string& field) {
    std::vector<std::string> tokens;
    size_t at = 0, start = 0;
    for (std::string w; next_word(field, &at, &w, &start);) tokens.push_back(w);
    std::vector<int32_t> ints;
    std::vector<double> reals;
    // Stops at the entry's count: "1 2 3" with a count of 2 stores 1 and 2. Just one of the two
    // vectors fills up, so the sum of their sizes is the number of values so far.
    for (size_t i = 0; i < tokens.size() && int(ints.size() + reals.size()) < e.count; ++i) {
        // A separating comma stands for the value after it.
        if (i > 0 && tokens[i][0] == ',') {
            // Steps over the comma to the next word: "10 , 20" gives 10 and 20. A comma at the end
            // of the input ends the list.
            if (++i >= tokens.size()) break;
        }
        if (e.kind == AttpageKind::integer) ints.push_back(static_cast<int32_t>(std::atol(tokens[i].c_str())));
        else reals.push_back(std::atof(tokens[i].c_str()));
    }
    // A field of blanks yields no values and keeps the attribute as it was. Calling dbAddAttr()
    // with a count of 0 is how attpage_store() writes a flag, so the empty case must not get
    // there.
    if (e.kind == AttpageKind::integer) {
        if (!ints.empty()) dbAddAttr(db(), entity, e.name.c_str(), int(ints.size()), ints.data());
    } else if (!reals.empty()) {
        dbAddAttr(db(), entity, e.name.c_str(), int(reals.size()), reals.data());
    }
}

void store_parameter(int entity, const AttpageEntry& e, const std::string& field) {
    // n stays put after a deletion, because the next record then takes that number; advancing
    // would skip it. All records of the name go, so exactly one is left after the new one is
    // added.
    for (int n = 1; Srec* r = dbGetSrec(db(), entity, RecordType::RAVONA_MMI_PARAMETER, 0, n);) {
        if (parameter_named(r, e.name, nullptr)) dbDeleteSrec(db(), entity, RecordType::RAVONA_MMI_PARAMETER, 0, n);
        else ++n;
    }
    // The same name=value form that parameter_named() takes apart when the page is next opened.
    const std::string text = e.name + "=" + field;
    dbAddSrec(db(), entity, RecordType::RAVONA_MMI_PARAMETER, 0, RavonaMmiParameter::bodyLength(text.c_str()),
              text.c_str());
}

// A text for the node: at its first point, with its text parameters, fill,
// layer, viewport, depth and pen.
int new_node_text(int node, const std::string& field, int undo) {
    Point2 at{0, 0};
    // Checked before anything is created, so a node without a point leaves the drawing unchanged.
    if (!read_first_point(db(), node, &at)) return 0;
    TextParameters params{};
    if (!recordRead(dbGetSrec(db(), node, RecordType::TEXT_PARAMETERS, 0, 1), &params)) params = *default_text_font();
    PatternFill fill{};
    const bool has_fill = recordRead(dbGetSrec(db(), node, RecordType::FONT_DATA, kFontDataPatternFill, 1), &fill);
    int font = 0, weight = 1;
    FontData pen{};
    // Without a pen record of its own the node's text gets font 0 and weight 1.
    if (recordRead(dbGetSrec(db(), node, RecordType::FONT_DATA, kFontDataPen, 1), &pen)) {
        font = pen.font();
        weight = pen.weight();
    }
    int type = 0, layer = 0, viewport = 0, depth = 0;
    dbExpandEntityHeader(db(), node, &type, &layer, &viewport, &depth);
    const int text = new_text_entity(field.c_str(), at.x, at.y, 0, &params, has_fill ? &fill : nullptr, layer, depth,
                                     font, weight, viewport, 1);
    if (!text) return 0;
    // The node is stacked for undo before dbConnect() changes it, whereas the text can be stacked
    // as created only once it exists.
    if (undo) dbStackUndo(db(), node, kUndoChanged);
    const int16_t id = static_cast<int16_t>(text);
    // This link is what fill_one() and store_node() follow to find the text the next time.
    dbConnect(db(), node, &id, 1, RecordType::CHILD_LIST, kLinkLabelText);
    if (undo) dbStackUndo(db(), text, kUndoCreated);
    redraw_entity(text, REDRAW_PLAIN);
    return text;
}

void store_node(int entity, const AttpageEntry& e, const std::string& field, int undo) {
    const int node = matching_node(entity, e);
    // Without a matching node there is nowhere to put the text, and the field is dropped.
    if (!node) return;
    const int text = dbFirstIndex(db(), node, RecordType::CHILD_LIST, kLinkLabelText);
    if (!text) {
        new_node_text(node, field, undo);
        return;
    }
    // The order matters: the old state is stacked for undo, then the text is erased from the
    // screen while its old contents are still there to be drawn over.
    if (undo) dbStackUndo(db(), text, kUndoChanged);
    redraw_entity(text, REDRAW_ERASE);
    // The new string is added first and the old record, number 1, is deleted only if that worked,
    // so a failed add keeps the old text. The length includes the terminating zero.
    if (dbAddSrec(db(), text, RecordType::TEXT_STRING, 0, int(field.size() + 1), field.c_str()))
        dbDeleteSrec(db(), text, RecordType::TEXT_STRING, 0, 1);
    // Regenerated after the string has changed and before the redraw, so that the redraw shows the
    // new text.
    dbRegen(db(), text);
    redraw_entity(text, REDRAW_PLAIN);
}

}  // namespace

// Returns one string per entry that is not a flag, in page order. rows_of() and the row counter in
// attpage_store() count the same way; the three must agree, or values land in the wrong
// attributes.
std::vector<std::string> attpage_fill(int entity, const AttpagePage& page) {
    std::vector<std::string> out;
    for (const AttpageEntry& e : page.entries)
        if (e.kind != AttpageKind::flag) out.push_back(fill_one(entity, e));
    return out;
}

void attpage_store(int entity, const AttpagePage& page, const std::vector<std::string>& fields, int undo) {
    if (dbEntityType(db(), entity) < 0) return;
    // Stacked once, before the first change, for all changes to the entity itself. Node texts are
    // entities of their own and are stacked in store_node().
    if (undo) dbStackUndo(db(), entity, kUndoChanged);
    size_t row = 0;
    for (const AttpageEntry& e : page.entries) {
        if (e.kind == AttpageKind::flag) {
            // A flag has no field: accepting the page sets it, with no values, unless the entity
            // has it already.
            if (!dbHasAttr(db(), entity, e.name.c_str())) dbAddAttr(db(), entity, e.name.c_str(), 0, nullptr);
            continue;
        }
        const std::string field = row < fields.size() ? fields[row] : std::string();
        // Advanced before the test for an empty field, so that later fields stay in step with
        // their entries. Flags do not count.
        ++row;
        // Clearing a field therefore keeps the stored value; it does not delete the attribute.
        if (field.empty()) continue;
        switch (e.kind) {
        case AttpageKind::integer:
        case AttpageKind::real: store_numbers(entity, e, field); break;
        case AttpageKind::text: dbAddAttr(db(), entity, e.name.c_str(), 1, field.c_str()); break;
        case AttpageKind::parameter: store_parameter(entity, e, field); break;
        case AttpageKind::node: store_node(entity, e, field, undo); break;
        default: break;
        }
    }
}

// ---------------------------------------------------------------- the dialog

namespace {

// The pointers refer into page.entries, so the page must outlive the result and its entries must
// not change meanwhile.
std::vector<const AttpageEntry*> rows_of(const AttpagePage& page) {
    std::vector<const AttpageEntry*> rows;
    for (const AttpageEntry& e : page.entries)
        if (e.kind != AttpageKind::flag) rows.push_back(&e);
    return rows;
}

void trace_fields(const AttpagePage& page, const std::vector<std::string>& fields) {
    const auto rows = rows_of(page);
    for (size_t i = 0; i < rows.size() && i < fields.size(); ++i)
        gfxTestTrace("attpage-field", (rows[i]->label + "=" + fields[i]).c_str());
}

// The scripted answer: false when the page is cancelled.
bool scripted_answer(const std::string& title, const AttpagePage& page, std::vector<std::string>* fields) {
    char buf[8192];
    if (!gfxPopupTextDialog(title.c_str(), "", buf, sizeof buf)) return false;
    const auto rows = rows_of(page);
    std::string script = buf;
    // The bound is <= because the last step sets start to size + 1, which ends the loop. In
    // "size=3;#2=abc" the steps are "size=3" and "#2=abc"; the empty step after a trailing ';' has
    // no '=' and is ignored.
    for (size_t start = 0; start <= script.size();) {
        size_t end = script.find(';', start);
        if (end == std::string::npos) end = script.size();
        const std::string step = script.substr(start, end - start);
        start = end + 1;
        // Fields set by earlier steps stay changed in *fields, but attribute_page() stores nothing
        // when the answer is false.
        if (equal_nocase(step, "cancel")) return false;
        const size_t eq = step.find('=');
        if (eq == std::string::npos) continue;
        // The split is at the first '=', so a value may contain further ones, but no ';'.
        const std::string key = step.substr(0, eq), value = step.substr(eq + 1);
        // One past the last row stands for "not found".
        size_t row = rows.size();
        if (!key.empty() && key[0] == '#') {
            // "#2" is the second row, counted from 1 without the flags. It reaches a row whose
            // name also occurs higher up, which a search by name cannot, as that stops at the
            // first match.
            const long n = std::atol(key.c_str() + 1);
            if (n >= 1 && size_t(n) <= rows.size()) row = size_t(n - 1);
        } else {
            for (size_t i = 0; i < rows.size() && row == rows.size(); ++i)
                if (equal_nocase(rows[i]->name, key)) row = i;
        }
        if (row < rows.size()) (*fields)[row] = value;
        else gfxTestTrace("attpage-unknown-field", key.c_str());
    }
    return true;
}

std::string image_path(const std::string& name) {
    // An absolute path is used as it stands; any other name is looked up in the data folder, or
    // left alone if there is none.
    if (name.empty() || name[0] == '/') return name;
    const char* data = get_kddata();
    return data ? path_join(data, name) : name;
}

// The constructor builds the popup, run() shows it and waits in an event loop of its own, and
// finish() records the answer and ends that loop. The callbacks hold the object's address, so it
// must stay in place until its destructor has removed the popup.
class AttpageView {
public:
    AttpageView(const std::string& title, const AttpagePage& page, const std::vector<std::string>& fields) {
        popup_ = gfxCreatePopup("attpage_popup", title.c_str());
        gfxQWidget(popup_)->setWindowModality(Qt::ApplicationModal);
        // Closing the window by other means than the buttons counts as Cancel.
        gfxSetPopupCloseProc(
            popup_, [](GfxWidget, void* v) { static_cast<AttpageView*>(v)->finish(false); }, this);
        // With a picture, a row holds the form and the picture side by side, in the order they are
        // built; otherwise the form goes straight into the popup.
        GfxWidget holder = page.picture ? gfxCreateRow(popup_, "page", GFX_BORDER_NONE, 0, 4) : popup_;
        build_form(holder, rows_of(page), fields);
        if (page.picture) build_picture(holder, page);
        GfxWidget buttons = gfxCreateRow(popup_, "buttons", GFX_BORDER_NONE, 0, 4);
        gfxCreateButton(
            buttons, "OK", "OK", [](GfxWidget, void* v) { static_cast<AttpageView*>(v)->finish(true); }, this);
        gfxCreateButton(
            buttons, "Cancel", "Cancel", [](GfxWidget, void* v) { static_cast<AttpageView*>(v)->finish(false); }, this);
    }
    ~AttpageView() { gfxDestroyWidget(popup_); }

    bool run(std::vector<std::string>* fields) {
        gfxMapPopup(popup_, GFX_AT_POINTER, GFX_AT_POINTER);
        QEventLoop loop;
        loop_ = &loop;
        // If finish() has already run while the popup was being mapped, there was no loop to quit,
        // and starting one now would wait for an answer already given.
        if (open_) loop.exec();
        // The loop is local to run(), so the pointer must not outlive it.
        loop_ = nullptr;
        if (!accepted_) return false;
        fields->clear();
        // The popup is unmapped by now but not destroyed, so its fields can still be read. After
        // Cancel *fields keeps its old contents.
        for (GfxWidget f : fields_) fields->emplace_back(gfxGetFieldText(f));
        return true;
    }

private:
    GfxWidget popup_;
    // One text field per row, in the order of rows_of().
    std::vector<GfxWidget> fields_;
    QEventLoop* loop_ = nullptr;
    bool open_ = true, accepted_ = false;

    // One row per entry, labels aligned: up to ten rows in a frame, more in
    // a window ten rows high that scrolls by one row.
    void build_form(GfxWidget holder, const std::vector<const AttpageEntry*>& rows,
                    const std::vector<std::string>& fields) {
        const bool scrolled = rows.size() > size_t(kRowsBeforeScrolling);
        GfxWidget form = scrolled ? gfxCreateScrolledWindow(holder, "form", 0, 0)
                                  : gfxCreateForm(holder, "form", GFX_BORDER_FRAMED, kFrameMargin);
        // In a scrolled form the rows lie in the scroll area's inner widget, so spacing and size
        // rules go to that widget's layout.
        QWidget* column = scrolled ? qobject_cast<QScrollArea*>(gfxQWidget(form))->widget() : gfxQWidget(form);
        column->layout()->setSpacing(kRowSpacing);
        std::vector<QWidget*> labels;
        QWidget* first_row = nullptr;
        for (size_t i = 0; i < rows.size(); ++i) {
            GfxWidget row = gfxCreateRow(form, "row", GFX_BORDER_NONE, 0, 4);
            if (!first_row) first_row = gfxQWidget(row);
            labels.push_back(gfxQWidget(gfxCreateLabel(row, "label", rows[i]->label.c_str(), 0)));
            GfxWidget f = gfxCreateTextField(row, rows[i]->name.c_str(), i < fields.size() ? fields[i].c_str() : "", 0,
                                             nullptr, nullptr);
            gfxQWidget(f)->setFixedWidth(kFieldWidth);
            fields_.push_back(f);
        }
        int label_width = 0;
        // The widest label is known only when all rows exist, hence a second pass to give them the
        // same width and line up the fields.
        for (QWidget* l : labels) label_width = std::max(label_width, l->sizeHint().width());
        for (QWidget* l : labels) l->setFixedWidth(label_width);
        if (!scrolled || !first_row) return;
        // Measured after the label and field widths are fixed, so the hint is the final row width.
        // The first row stands for them all.
        const QSize row = first_row->sizeHint();
        auto* area = qobject_cast<QScrollArea*>(gfxQWidget(form));
        const int bar = area->verticalScrollBar()->sizeHint().width();
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The rows keep their height; the window scrolls them.
        column->layout()->setSizeConstraint(QLayout::SetMinimumSize);
        // The width leaves room for the scroll bar, as the horizontal bar is off. With rows 25
        // high the height is 10 * (25 + 5) + 20 = 320.
        area->setFixedSize(row.width() + 4 + bar, kRowsBeforeScrolling * (row.height() + kRowSpacing) + 20);
        gfxSetScrollIncrement(form, int(rows.size()), kRowSpacing, -1);
    }

    // The header's picture in a frame of its size beside the form.
    static void build_picture(GfxWidget holder, const AttpagePage& page) {
        GfxWidget frame = gfxCreateForm(holder, "image", GFX_BORDER_FRAMED, 0);
        gfxQWidget(frame)->setFixedSize(page.width, page.height);
        auto* picture = qobject_cast<QLabel*>(gfxQWidget(gfxCreateImage(frame, image_path(page.image).c_str())));
        if (!picture) return;
        // The image is stretched to the size given in the header, whatever its own proportions.
        picture->setScaledContents(true);
        // The lower bound of 1 matters for a header size of 1 or 2, where subtracting 2 would give
        // -1 or 0.
        picture->setFixedSize(std::max(1, page.width - 2), std::max(1, page.height - 2));
    }

    void finish(bool ok) {
        // The first answer counts: a close callback that arrives after OK cannot turn it into
        // Cancel.
        if (!open_) return;
        open_ = false;
        accepted_ = ok;
        gfxUnmapWidget(popup_);
        if (loop_) loop_->quit();
    }
};

int attribute_type(const char* name) { return dbAttrType(db(), name); }

}  // namespace

// Returns 1 once the page has been presented, after Cancel as well, and 0 if it could not be
// opened. A caller cannot tell from the result whether anything was stored.
int attribute_page(int entity, const char* page, int undo) {
    if (!page || !*page || dbEntityType(db(), entity) < 0) return 0;
    const char* data = get_kddata();
    const std::string path = path_join(data ? data : ".", "attpage.def");
    std::string text;
    if (!gfxReadInputFile(path.c_str(), &text)) {
        // errno is passed on directly after the failed read, before another call can change it.
        report_file_problem(FileUse::read, path.c_str(), errno);
        return 0;
    }
    AttpagePage def;
    std::string bad;
    switch (attpage_parse(text, page, attribute_type, &def, &bad)) {
    case ATTPAGE_OK: break;
    case ATTPAGE_BAD_LINE: print_message("app_msg", msg::app::bad_attribute_page_entry, bad.c_str()); return 0;
    case ATTPAGE_NO_ENTRIES: print_message("app_msg", msg::app::attribute_page_empty, page); return 0;
    default:
        print_message("app_msg", msg::app::no_such_attribute_page, page);
        print_message("app_msg", msg::app::attribute_pages_read_from, path.c_str());
        return 0;
    }
    std::vector<std::string> fields = attpage_fill(entity, def);
    const std::string title = std::string("Attribute Page: ") + page;
    bool accepted;
    // In test mode, or without a window system, the same fields are traced and answered by a
    // script, so both ways end in the same store step.
    if (gfxTestMode() || !gfxInitialized()) {
        trace_fields(def, fields);
        accepted = scripted_answer(title, def, &fields);
    } else {
        // The view ends with this block, so the popup is destroyed before attpage_store() changes
        // and redraws the drawing.
        AttpageView view(title, def, fields);
        accepted = view.run(&fields);
    }
    if (accepted) attpage_store(entity, def, fields, undo);
    return 1;
}
