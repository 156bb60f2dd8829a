// drawtfil places the lines of a text file as texts; edittext edits the
// strings of picked texts, or the text attribute values of picked entities,
// in the text-edit dialog or by a find-and-replace given as options.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdkit/cmdkit.h"
#include "idents/idents.h"
#include "objects/text.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "ui/textedit.h"

// ---------------------------------------------------------------------------
// drawtfil

namespace {

// One line of the file, of any length, without its line end; false at the
// end of the file.
bool read_line(std::FILE* f, std::string* line) {
    line->clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line->push_back(static_cast<char>(c));
    }
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return any;
}

struct FileText {
    int layer = kActiveLayer;
    int depth = kActiveDepth;
    long first = 1;
    long last = 1000000;
    TextTemplate text;
};

// Places the lines in the range from `at` on, one line pitch apart.
void place_lines(std::FILE* f, const FileText& c, Point2 at) {
    const TextParameters& p = c.text.params;
    const double pitch = double(p.height) * double(p.line_spacing);
    const double a = std::isfinite(p.angle) ? p.angle : 0.0;
    const Point2 step{std::sin(a) * pitch, -std::cos(a) * pitch};
    const PatternFill* fill = (p.flags & kTextFlagBoxed) ? &c.text.fill : nullptr;
    std::rewind(f);
    std::string line;
    for (long number = 1; number <= c.last && read_line(f, &line); ++number) {
        if (number < c.first) continue;
        if (!line.empty()) {
            // The line as it stands in the file: no environment reference is
            // replaced in text that the user did not type.
            const int e = new_text_entity_as_is(line.c_str(), at.x, at.y, 0, &p, fill, c.layer, c.depth,
                                                c.text.hard_font, c.text.weight, kActiveViewport, 1);
            if (e) {
                redraw_entity(e, REDRAW_PLAIN);
                dbStackUndo(cmd::ctx(), e, kUndoCreated);
            }
        }
        at.x += step.x;
        at.y += step.y;
    }
}

}  // namespace

static_assert(reads_text_options_at(opt::drawtfil::text, opt::drawtfil::font, opt::drawtfil::weight));

// Draw TextFile File name [Layer n] [Depth n] [First n] [Last n] [Font n] [Weight n] [Text ...]
//     : first line point [: ...]
void drawtfil(ValueNode* values, char) {
    const ValueNode* name_option = find_option(opt::drawtfil::file, values);
    const char* name = name_option ? option_text(name_option, 0) : nullptr;
    if (!name || !*name) {
        print_message("app_msg", msg::app::filename_must_be_entered);
        abort_command(ABORT_NORMAL);
    }
    FileText c;
    const ValueNode* o = nullptr;
    if ((o = find_option(opt::drawtfil::layer, values))) c.layer = option_int(o, 0);
    if ((o = find_option(opt::drawtfil::depth, values))) c.depth = option_int(o, 0);
    if ((o = find_option(opt::drawtfil::first, values))) c.first = option_int(o, 0);
    if ((o = find_option(opt::drawtfil::last, values))) c.last = option_int(o, 0);
    uint32_t mask = 0;
    text_options(values, &c.text.params, &c.text.fill, &c.text.hard_font, &c.text.weight, &mask);

    std::FILE* f = gfxOpenInputFile(name, "rb");
    if (!f) {
        report_file_problem(FileUse::read, name, errno);
        abort_command(ABORT_NORMAL);
    }
    for (;;) {
        Picks r = identify_locations(kActiveViewport, 1, LOCS_IGNORED, msg::kelda::pick_file_first_line_point, nullptr,
                                     nullptr);
        if (!r || r->count != 1) break;
        const Point2 at = r->points[0];
        const char end = r->end;
        r.reset();
        place_lines(f, c, at);
        if (end != ':') break;
    }
    std::fclose(f);
    abort_command(ABORT_NORMAL);
}

// ---------------------------------------------------------------------------
// edittext

namespace {

constexpr int kMaxReplaced = 10000;
constexpr int kMaxInDialog = 500;

// One string handed to the dialog or the find-and-replace.
struct EditEntry {
    int16_t entity;
    std::string attribute;  // attribute mode: the attribute's name
};

// A pool-1 copy of a text, newlines shown as a backslash and n.
char* shown(const char* text) {
    std::string s;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') s += "\\n";
        else s += *p;
    }
    char* out = static_cast<char*>(gfxAllocSys(s.size() + 1, 1));
    if (out) std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

// A backslash and n typed in the dialog is a line break.
std::string stored(const char* text) {
    std::string s;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '\\' && p[1] == 'n') {
            s += '\n';
            ++p;
        } else {
            s += *p;
        }
    }
    return s;
}

// The name of the definition of a value record, empty when it has none.
std::string definition_name(int definition) {
    Srec* r = dbGetSrec(cmd::ctx(), definition, RecordType::TEXT_STRING, 0, 1);
    if (!r || !r->data || r->length <= 0) return {};
    const char* p = reinterpret_cast<const char*>(r->data);
    return std::string(p, TextString::length(r->data, r->length));
}

void add_item(std::vector<EditTextItem>& items, const char* text) {
    char* copy = shown(text);
    if (!copy) abort_command(ABORT_NORMAL);
    items.push_back(EditTextItem{copy, 0, 0});
}

// Attribute mode: one entry per text attribute value of each entity.
void attribute_entries(const std::vector<int16_t>& ids, std::vector<EditEntry>& entries,
                       std::vector<EditTextItem>& items) {
    DrawingContext* d = cmd::ctx();
    for (int16_t e : ids) {
        bool any = false;
        for (int n = 1;; ++n) {
            Srec* r = dbGetSrec(d, e, RecordType::ATTRIBUTE_VALUE, kAttrText, n);
            if (!r) break;
            AttributeValue head;
            const char* value = AttributeValue::text(r->data, r->length);
            if (!value || !recordRead(r, &head)) continue;
            const std::string name = definition_name(head.definition);
            if (name.empty()) continue;
            entries.push_back(EditEntry{e, name});
            add_item(items, value);
            any = true;
        }
        if (!any) {
            unhighlight_entities(&e, 1);
            redraw_entity(e, REDRAW_PLAIN);
        }
    }
}

// Text mode: one entry per text; a text without its string ends the command.
void text_entries(const std::vector<int16_t>& ids, std::vector<EditEntry>& entries, std::vector<EditTextItem>& items) {
    for (int16_t e : ids) {
        Srec* r = dbGetSrec(cmd::ctx(), e, RecordType::TEXT_STRING, kTextStringText, 1);
        if (!r || !r->data) {
            clear_highlight_flags(ids.data(), static_cast<int>(ids.size()));
            for (int16_t x : ids) redraw_entity(x, REDRAW_PLAIN);
            abort_command(ABORT_NORMAL);
        }
        const std::string text(reinterpret_cast<const char*>(r->data), TextString::length(r->data, r->length));
        entries.push_back(EditEntry{e, {}});
        add_item(items, text.c_str());
    }
}

void apply_entry(const EditEntry& entry, const EditTextItem& item, bool attributes) {
    DrawingContext* d = cmd::ctx();
    int16_t e = entry.entity;
    clear_highlight_flags(&e, 1);
    if (item.changed && item.text && item.text[0]) {
        const std::string text = stored(item.text);
        if (!attributes) redraw_entity(e, REDRAW_ERASE);
        dbStackUndo(d, e, kUndoChanged);
        if (attributes) {
            dbAddAttr(d, e, entry.attribute.c_str(), 1, text.c_str());
        } else if (dbAddSrec(d, e, RecordType::TEXT_STRING, kTextStringText, static_cast<int>(text.size() + 1),
                             text.c_str())) {
            dbDeleteSrec(d, e, RecordType::TEXT_STRING, kTextStringText, 1);
            dbRegen(d, e);
        }
    }
    redraw_entity(e, REDRAW_PLAIN);
}

}  // namespace

// Edit Text [Find "s" [Replace "s"] [Case 0|1]] [Attribute] : texts ... [: ...]
void edittext(ValueNode* values, char) {
    const ValueNode* find = find_option(opt::edittext::find, values);
    const char* find_text = find ? option_text(find, 0) : nullptr;
    const ValueNode* o = find_option(opt::edittext::find_replace, values);
    const char* replacement = o ? option_text(o, 0) : nullptr;
    const int case_sensitive = (o = find_option(opt::edittext::find_case, values)) ? option_int(o, 0) : 0;
    const bool attributes = find_option(opt::edittext::attribute, values) != nullptr;
    const int maximum = find ? kMaxReplaced : kMaxInDialog;
    const EntityTypeMask text_mask = entityTypeMaskOf({EntityType::TEXT});

    char end = ':';
    while (end == ':') {
        Picks r = pick_entities_or_end(maximum, ENTS_KEEP_HIGHLIGHTS,
                                       attributes ? msg::kelda::identify_entities : msg::kelda::identify_texts,
                                       attributes ? nullptr : &text_mask, {.empty_ends = true});
        const std::vector<int16_t> ids(r->ids, r->ids + r->count);
        end = r->end;
        r.reset();
        std::vector<EditEntry> entries;
        std::vector<EditTextItem> items;
        if (attributes) attribute_entries(ids, entries, items);
        else text_entries(ids, entries, items);
        if (items.empty()) continue;
        const int count = static_cast<int>(items.size());
        if (find) replace_in_strings(items.data(), count, find_text ? find_text : "", replacement, case_sensitive);
        else text_edit(items.data(), count);
        for (size_t i = 0; i < entries.size(); ++i) apply_entry(entries[i], items[i], attributes);
    }
    abort_command(ABORT_NORMAL);
}

void objects_register_textedit() {
    register_command_handler("drawtfil", drawtfil);
    register_command_handler("edittext", edittext);
}
