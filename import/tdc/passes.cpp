// The import state, the CONDITIONAL, SUBPICTURE and PICTURE passes, symbol
// filing, symbol expansion and relative layers.
//
// Filing works in a database of its own: while a conditional or a
// subpicture is converted, the drawing in use (drawing_context, which every
// entity constructor and converter works on) is a scratch database without
// a display, holding one sheet like the open drawing's. What it holds when
// the object is converted is exactly what the converters made, and that is
// filed; the scratch database then goes, and the user's drawing is never
// touched by a filing. The PICTURE pass builds into the open drawing.
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/fileerror.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "import/tdc/convert.h"
#include "import/tdc/names.h"
#include "import/tdc/passes.h"
#include "import/tdc/rebuild.h"
#include "network/simdata.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumview/lumview.h"
#include "ui/display.h"
#include "ui/layertool.h"

namespace tdc {

using cmd::ctx;

namespace {

constexpr int kMaxNesting = 32;     // symbols inside symbols, deeper is a loop
constexpr size_t kNameColumn = 11;  // "SUBPICTURE " before a subpicture's name
constexpr double kSheetWidth = 640.0, kSheetHeight = 480.0;
constexpr int kPaletteSlots = 16;
constexpr uint8_t kPalette[kPaletteSlots][3] = {
    {0, 0, 0}, {255, 255, 255}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0},
    {0, 0, 0}, {159, 159, 159}, {0, 159, 159}, {0, 0, 159}, {159, 0, 159}, {159, 0, 0}, {159, 159, 0}, {0, 159, 0}};

// Entities of the open drawing that were there before the import began:
// the post-passes leave them alone.
std::vector<bool>& existing() {
    static std::vector<bool> v;
    return v;
}

}  // namespace

bool made_by_import(int e) {
    const auto& v = existing();
    return e >= 0 && (static_cast<size_t>(e) >= v.size() || !v[static_cast<size_t>(e)]);
}

namespace {

bool starts_with(const std::string& text, const char* word) {
    const size_t n = std::strlen(word);
    return text.size() >= n && strncasecmp(text.c_str(), word, n) == 0;
}
bool equals(const std::string& text, const char* word) { return strcasecmp(text.c_str(), word) == 0; }

// The object's attribute `name` has the first value `word` (case aside).
bool value_is_of(const Object& o, const char* name, const char* word) {
    const Attribute* a = find_attribute(o, name);
    return a && value_is(*a, word);
}

int g_failed_files = 0;

// A subpicture definition's keyword record (not a reference).
bool is_definition(const std::string& record) {
    return starts_with(record, "SUBPICTURE") && !equals(record, "SUBPICTURE REFERENCE");
}

// The scratch database a filing converts into (see the note at the top).
class FilingDatabase {
public:
    FilingDatabase() : open_(drawing_context), viewport_(active_viewport) {
        dbInitDB(&scratch_);
        if (open_) std::memcpy(scratch_.layer_table, open_->layer_table, sizeof scratch_.layer_table);
        ViewportData sheet{};
        const ViewportData* v = open_ ? dbViewport(open_, active_viewport) : nullptr;
        if (v) sheet = *v;
        else sheet.width = kSheetWidth, sheet.height = kSheetHeight, sheet.reserved2 = 1.0, sheet.shown = 1;
        dbNewViewport(&scratch_, &sheet, 1.0, 0);
        drawing_context = &scratch_;
        active_viewport = 0;
    }
    ~FilingDatabase() {
        drawing_context = open_;
        active_viewport = viewport_;
        if (open_) dbInitDB(open_);  // the open drawing again
        dbReleaseDatabase(&scratch_);
    }
    FilingDatabase(const FilingDatabase&) = delete;
    FilingDatabase& operator=(const FilingDatabase&) = delete;
    DrawingContext* context() { return &scratch_; }

private:
    DrawingContext scratch_{};
    DrawingContext* open_;
    int viewport_;
};

// Attribute values for a symbol file, laid out as record bodies (the
// first two bytes are the definition's slot).
struct AttributeList {
    std::vector<std::vector<unsigned char>> bodies;
    std::vector<AttributeNode> nodes;
    void add(const char* name, uint8_t type, std::vector<unsigned char> body) {
        bodies.push_back(std::move(body));
        AttributeNode n{};
        std::snprintf(n.name, sizeof n.name, "%s", name);
        n.type = type;
        nodes.push_back(n);
    }
    void reals(const char* name, const std::vector<double>& values) {
        std::vector<unsigned char> b((values.size() + 1) * sizeof(double), 0);
        std::memcpy(b.data() + sizeof(double), values.data(), values.size() * sizeof(double));
        add(name, 3, std::move(b));
    }
    void text(const char* name, const std::string& value) {
        std::vector<unsigned char> b(2 + value.size() + 1, 0);
        std::memcpy(b.data() + 2, value.data(), value.size());
        add(name, 4, std::move(b));
    }
    void flag(const char* name) { add(name, 1, std::vector<unsigned char>(2, 0)); }
    // The chain dbFileSymbol reads; valid while the list is unchanged.
    const AttributeNode* chain() {
        for (size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].size = static_cast<int32_t>(bodies[i].size());
            nodes[i].value = bodies[i].data();
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
        }
        return nodes.empty() ? nullptr : nodes.data();
    }
};

void join(Box* into, const Box& b, bool* any) {
    if (!*any) {
        *into = b;
        *any = true;
        return;
    }
    into->x0 = std::min(into->x0, b.x0), into->y0 = std::min(into->y0, b.y0);
    into->x1 = std::max(into->x1, b.x1), into->y1 = std::max(into->y1, b.y1);
}

// Converts one child of a symbol being filed; false when its type is not
// converted there. *made tells whether an entity came of it.
bool convert_member(const Object& c, TdcMemberKind text_kind, Box* box, bool* made) {
    switch (c.type) {
    case TDC_SUBPICTURE_REFERENCE: *made = tdc_subpicture_reference(c, box) != 0; return true;
    case TDC_LINE: *made = tdc_line(c, box) != 0; return true;
    case TDC_TEXT: *made = tdc_text(c, text_kind, box) != 0; return true;
    case TDC_SOLID: *made = tdc_solid(c, box) != 0; return true;
    case TDC_VALUE: *made = tdc_value(c, box) != 0; return true;
    case TDC_BAR: *made = tdc_bar(c, box) != 0; return true;
    case TDC_TARGET: *made = tdc_target(c, box) != 0; return true;
    case TDC_VARIANT: *made = tdc_variant(c, true, box); return true;
    case TDC_CONDITIONAL: *made = tdc_conditional(c, box) != 0; return true;
    default: *made = false; return false;
    }
}

// Writes what the scratch database holds as the symbol `name`. False (the
// reason on the console) when the file cannot be written or belongs to
// another picture.
bool file_symbol(FilingDatabase& db, const std::string& name, const Box& box, AttributeList& attributes) {
    DrawingContext* d = db.context();
    std::vector<int16_t> ids;
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e))
        if (e >= kFirstOrdinaryEntity) ids.push_back(static_cast<int16_t>(e));
    char path[1024];
    if (!dbResolveSymName(name.c_str(), path, sizeof path, 1)) {
        console_print(("Error: the symbol name " + name + " is too long; it is not filed\n").c_str());
        return false;
    }
    const std::string& picture = current_import().tables.picture_name;
    // A FIFO, a device, a folder or a read-only file is refused for what it is.
    if (gfxOutputFileState(path) != OutputFile::writable) {
        report_file_problem(FileUse::write, path, 0, false);
        return false;
    }
    struct stat st {};
    if (stat(path, &st) == 0) {
        SymbolFacts facts;
        if (!symbol_facts(name, &facts) || facts.picture != picture) {
            console_print((std::string("Error: symbol file ") + path + " belongs to " +
                           (facts.picture.empty() ? std::string("no TDC picture") : "picture " + facts.picture) +
                           "; it is not overwritten\n")
                              .c_str());
            return false;
        }
    }
    attributes.text("TdcPicture", picture);
    const Point2 base{box.x0, box.y0};
    const int rc = dbFileSymbol(d, path, ids.data(), static_cast<int>(ids.size()), &base, 0.0, dbViewport(d, 0),
                                attributes.chain(), 0, 0);
    if (rc != 0) {
        report_file_problem(FileUse::write, path, errno);
        return false;
    }
    return true;
}

// An instance whose symbol cannot be read shows no graphics: say so, once
// per symbol.
void warn_unreadable_symbol(int instance, std::set<std::string>* warned) {
    int length = 0;
    const unsigned char* data = dbGetSrecData(ctx(), instance, RecordType::TEXT_STRING, 0, 1, &length);
    if (!data) return;
    const std::string name(reinterpret_cast<const char*>(data), TextString::length(data, length));
    if (warned->count(name) || dbCacheSymbol(name.c_str()) == 0) return;
    warned->insert(name);
    console_print(("Warning: symbol " + name + " cannot be read; its instances show no graphics\n").c_str());
}

}  // namespace

Import& current_import() {
    static Import import;
    return import;
}

std::string conditional_symbol_leaf(uint32_t offset) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(offset));
    return clean_leaf("cond_" + current_import().tables.picture_name + "-" + hex);
}

void reset_import() {
    Import& im = current_import();
    im.tables = Tables{};
    im.sym_dir.clear();
    im.subpictures.clear();
    im.translator.warn = nullptr;
    g_failed_files = 0;
    existing().clear();
}

int failed_symbol_files() { return g_failed_files; }

void note_existing_entities() {
    auto& v = existing();
    v.assign(static_cast<size_t>(kLastEntity) + 1, false);
    for (int e = dbNextEntity(ctx(), 0); e; e = dbNextEntity(ctx(), e)) v[static_cast<size_t>(e)] = true;
}

void tdc_file_subpicture(const Object& o) {
    const std::string sub = o.keyword.size() > kNameColumn ? o.keyword.substr(kNameColumn) : std::string();
    std::string& filed = current_import().subpictures[folded_subpicture_name(sub)];
    if (value_is_of(o, "SUBPIC TYPE", "PHANTOM")) return;
    const std::string name = subpicture_symbol_name(sub);
    FilingDatabase db;
    Box box{};
    bool any = false;
    for (const auto& c : o.children) {
        if (c->type == TDC_SUBPICTURE) continue;
        Box b{};
        bool made = false;
        if (!convert_member(*c, TDC_MEMBER_TEXT, &b, &made))
            console_print(("Warning: SUBPICTURE object " + c->keyword + " not processed\n").c_str());
        if (made) join(&box, b, &any);
    }
    if (!any) {
        console_print(("Warning: SUBPICTURE " + sub + " draws nothing; no symbol filed\n").c_str());
        return;
    }
    AttributeList attributes;
    attributes.reals("Extents", {box.x1 - box.x0, box.y1 - box.y0});
    if (value_is_of(o, "INHERITED BEHAVIOR", "TRUE")) attributes.flag("RelLayer");
    std::string names;
    for (const Attribute& a : o.attributes) {
        if (!attribute_is(a, "PARAMETER") || attribute_is(a, "PARAMETER TYPE")) continue;
        const char* v = value_at(a, 0);
        if (!names.empty()) names += ",";
        names += v ? v : "";
    }
    if (!names.empty()) attributes.text("ParamA", names);
    if (!file_symbol(db, name, box, attributes)) ++g_failed_files;
    // Of two names that differ only in case, the first defined is found.
    if (filed.empty()) filed = sub;
}

void tdc_file_conditional(const Object& o) {
    const std::string name = shared_symbol_name(conditional_symbol_leaf(o.offset));
    FilingDatabase db;
    Box box{};
    bool any = false;
    for (const auto& c : o.children) {
        if (c->type == TDC_CONDITIONAL) continue;
        Box b{};
        bool made = false;
        if (c->type == TDC_SUBPICTURE || !convert_member(*c, TDC_MEMBER_CONDITIONAL, &b, &made))
            console_print(("Warning: CONDITIONAL object " + c->keyword + " not processed\n").c_str());
        if (made) join(&box, b, &any);
    }
    if (!any) return;  // nothing to show: its instances are not placed
    AttributeList attributes;
    attributes.reals("Extents", {box.x1 - box.x0, box.y1 - box.y0, box.x0, box.y0});
    if (!file_symbol(db, name, box, attributes)) ++g_failed_files;
}

void tdc_conditional_pass(Stream* s) {
    std::string r;
    while (read_record(s, &r, nullptr, true)) {
        if (!equals(r, "CONDITIONAL")) continue;
        const std::string keyword = r;
        std::unique_ptr<Object> o = parse_object(keyword, s, false);
        if (o) tdc_file_conditional(*o);
    }
}

void tdc_subpicture_pass(Stream* s) {
    std::string r;
    while (read_record(s, &r, nullptr, true)) {
        if (!is_definition(r) || r.find(':') != std::string::npos) continue;
        const std::string keyword = r;
        std::unique_ptr<Object> o = parse_object(keyword, s, false);
        if (!o) continue;
        walk_objects(*o, [](const Object& x) {
            if (x.type == TDC_SUBPICTURE) tdc_file_subpicture(x);
            return true;
        });
    }
}

namespace {

// After the END that closes the PICTURE: the first record that no pass
// reads is noted for the import to say. Subpicture definitions are filed
// by their own pass, the VARIABLES section is read on its own, and an
// end-of-file mark (^Z) holds nothing.
void note_left_after_picture(Stream* s) {
    const size_t end = s->position;
    std::string r;
    size_t at = 0;
    while (read_record(s, &r, &at, true)) {
        if (equals(r, "VARIABLES")) break;
        if (r.find_first_not_of("\x1A\r ") == std::string::npos) continue;  // an end-of-file mark
        if (is_definition(r) && r.find(':') == std::string::npos) {
            const std::string keyword = r;
            parse_object(keyword, s, false);
            continue;
        }
        s->picture_end = end;
        s->left_after = at;
        break;
    }
}

}  // namespace

void tdc_picture_pass(Stream* s) {
    ImportLimit limit;
    std::string r;
    bool found = false;
    while (read_record(s, &r, nullptr, true))
        if (equals(r, "PICTURE")) {
            found = true;
            break;
        }
    if (found) {
        const std::string keyword = r;
        parse_object(keyword, s, true);
        bool closed = false;
        while (!closed && read_record(s, &r, nullptr, true)) {
            if ((closed = starts_with(r, "END"))) break;
            const std::string record = r;
            std::unique_ptr<Object> o = parse_object(record, s, false);
            if (!o || is_definition(record)) continue;
            limit.object_begins();
            switch (o->type) {
            case TDC_SUBPICTURE_REFERENCE: tdc_subpicture_reference(*o, nullptr); break;
            case TDC_LINE: tdc_line(*o, nullptr); break;
            case TDC_TEXT: tdc_text(*o, TDC_MEMBER_TEXT, nullptr); break;
            case TDC_SOLID: tdc_solid(*o, nullptr); break;
            case TDC_VALUE: tdc_value(*o, nullptr); break;
            case TDC_BAR: tdc_bar(*o, nullptr); break;
            case TDC_TARGET: tdc_target(*o, nullptr); break;
            case TDC_VARIANT: tdc_variant(*o, false, nullptr); break;
            case TDC_CONDITIONAL: tdc_conditional(*o, nullptr); break;
            default: console_print(("Warning: PICTURE object " + record + " not processed\n").c_str()); break;
            }
            limit.object_ends();
        }
        if (!closed) s->unclosed = true;  // the picture has no END
        else note_left_after_picture(s);
    }
    tdc_rebuild_symbols(&limit);
    limit.say("the TDC picture " + current_import().path);
    tdc_propagate_states();
    tdc_mark_variant_members();
    tdc_fix_relative_layers();
    tdc_fix_bar_sizes();
    tdc_add_drawing_parameters();
    redraw_all();
}

void tdc_add_drawing_parameters() {
    const std::string current = "$TDC_GRAPHIC_DIR/" + current_import().tables.picture_name + ".vzd";
    const std::pair<const char*, std::string> params[] = {
        {"_CHANGEZONE_UP", "FALSE"}, {"_CURRENTTYPE", "MIMIC"}, {"_DRAWINGTYPE", "MIMIC"}, {"_SELECT", "0"},
        {"_TARGET_SELECTED", "0"},   {"_CURRENT", current},
    };
    for (const auto& [name, value] : params) store_mmi_parameter(kDrawingEntity, name, std::string(name) + "=" + value);
}

void tdc_setup_picture() {
    DrawingContext* d = ctx();
    size_import_sheet(kSheetWidth, kSheetHeight);
    const GfxDisplay disp = drawing_display();
    for (int i = 0; disp && i < kPaletteSlots; ++i)
        gfxSetDisplayColour(disp, i, kPalette[i][0] | (kPalette[i][1] << 8) | (uint32_t(kPalette[i][2]) << 16));
    for (int j = 0; j < 256; ++j)
        d->layer_table[j] = static_cast<uint16_t>((d->layer_table[j] & 0x8000) | (j % kPaletteSlots));
    if (disp) {
        // The drawing keeps the colours it is shown in.
        dbStackUndo(d, kDrawingEntity, kUndoChanged);
        while (dbDeleteSrec(d, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, 1)) {
        }
        const std::vector<uint32_t> colours = display_colours_read();
        dbAddSrec(d, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0,
                  static_cast<int>(colours.size() * sizeof(uint32_t)), colours.data());
    }
    set_entity_attributes(-1);
    redraw_all();
}

void tdc_rebuild_symbols(ImportLimit* limit) {
    DrawingContext* d = ctx();
    bool full = false;
    std::deque<std::pair<int, int>> work;  // instance, nesting level
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e))
        if (made_by_import(e) && dbEntityType(d, e) == EntityType::SYMBOL) work.emplace_back(e, 0);
    bool warned = false;
    std::set<std::string> unreadable;
    while (!work.empty()) {
        const auto [instance, level] = work.front();
        work.pop_front();
        if (level > kMaxNesting) {
            if (!warned)
                console_print(
                    "Warning: symbols nested more than 32 deep (a subpicture that holds itself?) are "
                    "not expanded further\n");
            warned = true;
            continue;
        }
        const int first = tdc_rebuild_symbol(instance);
        // An instance without room for its parts is an object left out.
        if (!first && limit && (full || (full = drawing_full()))) limit->count_left_out();
        else if (!first) warn_unreadable_symbol(instance, &unreadable);
        for (int p = first; p; p = dbPartNext(d, p))
            if (dbEntityType(d, p) == EntityType::SYMBOL) work.emplace_back(p, level + 1);
    }
}

int tdc_rebuild_symbol(int instance) {
    DrawingContext* d = ctx();
    return rebuild_symbol_instance(instance, dbEntityLayer(d, instance), dbEntityDepth(d, instance), true);
}

void tdc_fix_relative_layers() {
    DrawingContext* d = ctx();
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) {
        if (!made_by_import(e) || dbEntityType(d, e) != EntityType::SYMBOL) continue;
        SymbolParameters p{};
        if (!recordRead(dbGetSrec(d, e, RecordType::SYMBOL_PARAMETERS, 0, 1), &p) || !(p.flags & kSymbolRelativeLayers))
            continue;
        const int layer = dbEntityLayer(d, e);
        int16_t* family = nullptr;
        const int n = dbGenerateFamily(d, e, &family, 0);
        for (int i = 0; i < n; ++i) {
            if (dbEntityLayer(d, family[i]) == layer) continue;
            dbSetLayer(d, family[i], layer);
            dbRegen(d, family[i]);
        }
        std::free(family);
    }
}

}  // namespace tdc
