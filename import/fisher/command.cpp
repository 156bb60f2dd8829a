// The command infisher: reads a Fisher picture file section by section,
// hands the records of its DISPLAY sections to the object builders, and
// finishes the drawing: the import's entities in the file's drawing order,
// the alarm hosts on the alarm fields, and the drawing's action script.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmdproc/fileerror.h"
#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "filecmd/filecmd.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "import/fisher/fisher.h"
#include "import/fisher/fisher_internal.h"
#include "network/simdata.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumtrend/lumtrend.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"
#include "ui/layertool.h"

namespace {

// The picture palette: 32 display colours (red, green, blue).
constexpr unsigned char kPalette[32][3] = {
    {0, 0, 0},       {255, 0, 0},     {78, 78, 255},   {255, 0, 255}, {0, 255, 0},     {255, 255, 0},   {0, 255, 255},
    {255, 255, 255}, {179, 0, 0},     {179, 179, 179}, {0, 0, 179},   {183, 183, 209}, {196, 226, 206}, {252, 201, 206},
    {63, 66, 150},   {22, 147, 89},   {150, 86, 16},   {40, 25, 66},  {38, 89, 66},    {95, 66, 38},    {96, 40, 40},
    {237, 178, 140}, {214, 81, 0},    {216, 214, 140}, {168, 163, 0}, {73, 71, 0},     {247, 188, 0},   {38, 38, 38},
    {112, 112, 112}, {150, 150, 150}, {58, 38, 38},    {102, 86, 86},
};

// The display slot of each Fisher colour number 0-63.
constexpr unsigned char kColourMap[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  4,  8,  9,  10, 0,  5,  1,  7,  9,  11, 11, 12, 12, 13,
    13, 13, 14, 14, 15, 15, 15, 16, 8,  8,  17, 17, 18, 18, 18, 19, 20, 20, 21, 22, 20, 23,
    24, 25, 23, 26, 27, 27, 28, 28, 28, 29, 29, 7,  30, 30, 31, 28, 29, 9,  9,  7,
};

// The picture name: the file name after its last "\", "/" or ":", without
// its last four characters.
std::string picture_name(const std::string& path) {
    size_t cut = path.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

void set_palette() {
    DrawingContext* d = cmd::ctx();
    if (d->display)
        for (int i = 0; i < 32; ++i)
            gfxSetDisplayColour(d->display, i,
                                kPalette[i][0] | (kPalette[i][1] << 8) | (uint32_t(kPalette[i][2]) << 16));
    for (int j = 0; j < 256; ++j) {
        const int slot = j >= 1 && j <= 64 ? kColourMap[j - 1] : 1;
        d->layer_table[j] = static_cast<uint16_t>((d->layer_table[j] & 0x8000) | slot);
    }
    set_entity_attributes(-1);
    redraw_all();
}

// Swaps the contents of two entities, their marks with them; no spare
// entity is needed, so a picture that fills the drawing is reordered too.
void swap_entities(int a, int b) {
    DrawingContext* d = cmd::ctx();
    EntityHeader* ha = dbEntityHeader(d, a);
    EntityHeader* hb = dbEntityHeader(d, b);
    const uint16_t mark_a = ha->status & kStatusMarked, mark_b = hb->status & kStatusMarked;
    if (!dbSwapEntities(d, a, b)) return;
    ha = dbEntityHeader(d, a);
    hb = dbEntityHeader(d, b);
    ha->status = static_cast<uint16_t>((ha->status & ~kStatusMarked) | mark_b);
    hb->status = static_cast<uint16_t>((hb->status & ~kStatusMarked) | mark_a);
}

// The definitions named by the entity's attribute values.
std::vector<int> attribute_definitions(int e) {
    std::vector<int> out;
    for (int n = 1;; ++n) {
        Srec* r = dbGetSrec(cmd::ctx(), e, RecordType::ATTRIBUTE_VALUE, 0, n);
        if (!r) break;
        if (r->data && r->length >= 2) {
            int16_t def = 0;
            std::memcpy(&def, r->data, sizeof def);
            if (def >= kFirstAttrEntity && def <= kLastAttrEntity) out.push_back(def);
        }
    }
    return out;
}

// A pick symbol carries its own number in _TARGET_ID and in the condition
// of its animation; after the reversal moved it, both name its new number.
void renumber_target(int e) {
    DrawingContext* d = cmd::ctx();
    for (int n = 1;; ++n) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::RAVONA_MMI_PARAMETER, 0, n, &length);
        if (!data) return;
        std::string text(reinterpret_cast<const char*>(data), RavonaMmiParameter::length(data, length));
        if (text.rfind("_TARGET_ID=", 0) != 0) continue;
        const int old = std::atoi(text.c_str() + 11);
        if (old == e) return;
        store_mmi_parameter(e, "_TARGET_ID", "_TARGET_ID=" + std::to_string(e));
        AniData* ani = rvReadAniData(d, e, ANI_STORED);
        if (!ani) return;
        const std::string from = "\"" + std::to_string(old) + "\"", to = "\"" + std::to_string(e) + "\"";
        for (int i = 0; i < ani->row_count; ++i) {
            if (!ani->rows[i].condition) continue;
            std::string c = ani->rows[i].condition;
            size_t at = c.rfind(from);
            if (c.rfind("{%%_TARGET_ID}", 0) != 0 || at == std::string::npos) continue;
            c.replace(at, from.size(), to);
            std::free(ani->rows[i].condition);
            ani->rows[i].condition = rvCopyText(c.c_str());
        }
        rvWriteAniData(d, e, ani);
        rvFreeAniData(ani);
        return;
    }
}

// The import's own entities (those not in the drawing before it) take the
// reverse order; the drawing's earlier entities keep theirs.
void reverse_import_order(const std::vector<bool>& before) {
    DrawingContext* d = cmd::ctx();
    std::vector<int> mine;
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e))
        if (e >= kFirstOrdinaryEntity && !before[static_cast<size_t>(e)]) mine.push_back(e);
    for (int e : mine)
        for (int def : attribute_definitions(e)) dbRemoveAttrMember(d, def, e);
    for (size_t i = 0, j = mine.size(); i + 1 < j; ++i, --j) swap_entities(mine[i], mine[j - 1]);
    for (int e : mine) {
        renumber_target(e);
        dbRegen(d, e);
        for (int def : attribute_definitions(e)) dbAddAttrMember(d, def, e);
    }
}

void add_alarm_hosts(const std::vector<bool>& before, ImportLimit& limit) {
    DrawingContext* d = cmd::ctx();
    std::vector<int> fields;
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) {
        if (before[static_cast<size_t>(e)] || dbEntityType(d, e) != EntityType::TNODE) continue;
        const char* a = dbHasTextAttr(d, e, "ParamA");
        if (a && std::strcmp(a, "Alarm") == 0) fields.push_back(e);
    }
    // A plain symbol name, as the symbol commands store one.
    const std::string host_name = symbol_file_name("alarm_host", 1);
    for (int field : fields) {
        Point2 at;
        if (!read_first_point(d, field, &at)) continue;
        SymbolParameters sp{};
        sp.x_scale = sp.y_scale = 1.0;
        limit.object_begins();
        const int host = new_symbol_entity(&at, 0, 1, &sp, host_name.c_str(), 2, 0, 0, 1, kActiveViewport, 1);
        if (!limit.object_ends()) continue;
        if (!host) {
            console_print("Symbol alarm_host cannot be placed.\n");
            continue;
        }
        dbStackUndo(d, host, kUndoCreated);
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, field, RecordType::RAVONA_MMI_PARAMETER, 0, 1, &length);
        if (data) {
            std::vector<unsigned char> copy(data, data + length);
            dbAddSrec(d, host, RecordType::RAVONA_MMI_PARAMETER, 0, length, copy.data());
            dbDeleteSrec(d, field, RecordType::RAVONA_MMI_PARAMETER, 0, 1);
        }
        const int16_t child = static_cast<int16_t>(field);
        dbConnect(d, host, &child, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
        redraw_entity(host, REDRAW_PLAIN);
    }
}

// Reads the picture's sections; false when the reading had to stop at a
// record it does not know.
bool read_sections(FisherImport& im, FisherSource& in, ImportLimit& limit) {
    FisherRecord record;
    int kind = 0;     // the open section's kind, 0 when none is open
    int records = 0;  // records of the open section after its first
    for (;;) {
        FisherRead r = fisher_read_record(in, &record);
        if (r == FisherRead::END_OF_FILE) break;
        if (r == FisherRead::UNKNOWN_KEYWORD) {
            console_print(("Unknown record \"" + record.field(0) + "\" on line " + std::to_string(record.line) +
                           ": the import stops there.\n")
                              .c_str());
            return false;
        }
        if (record.id == FISHER_END) {
            kind = 0;
            records = 0;
            continue;
        }
        if (!kind) kind = record.id;
        else ++records;
        if (kind == FISHER_DISPLAY) {
            limit.object_begins();
            fisher_build_object(im, record);
            limit.object_ends();
        }
        // INFORMATION sections and sections of other kinds are read over.
    }
    if (kind && records > 0) print_message("app_msg", msg::app::picture_ends_in_section);
    return true;
}

}  // namespace

// Input Fisher [File path] :
void infisher(ValueNode* values, char) {
    console_print("\n");
    const char* typed = option_text(find_option(opt::infisher::file, values), 0);
    if (!typed) return;
    const std::string path = typed;
    std::string bytes;
    if (!fisher_read_file(path, &bytes)) {
        report_file_problem(FileUse::read, path.c_str(), errno);
        return;
    }
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) {
        print_message("app_msg", msg::app::input_holds_nothing, path);
        return;
    }
    if (drawing_has_unsaved_changes() && is_interactive() &&
        !gfxMessageConfirm("app_msg", msg::app::import_into_unsaved_drawing))
        return;
    const std::string picture = picture_name(path);
    FisherImport im;
    const char* home = std::getenv("FISHER_HOME");
    if (!fisher_open_lists(im.lists, home && *home ? home : nullptr, picture)) {
        gfxMessageBox("app_msg", msg::app::fisher_home_not_set);
        return;
    }
    DrawingContext* d = cmd::ctx();
    std::vector<bool> before(kLastEntity + 1, false);
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) before[static_cast<size_t>(e)] = true;

    // The attributes of numbers; the text attributes are made as they come.
    dbNewAttrEntity(d, "Index", 2);
    dbNewAttrEntity(d, "GroupId", 2);
    dbNewAttrEntity(d, "SelectBox", 3);
    size_import_sheet(520.0, 400.0);
    set_palette();
    FisherSource in(std::move(bytes));
    ImportLimit limit;
    const bool whole = read_sections(im, in, limit);
    fisher_save_lists(im.lists);
    reverse_import_order(before);
    add_alarm_hosts(before, limit);
    limit.say("the picture " + path);
    redraw_all();
    dbStackUndo(d, kDrawingEntity, kUndoChanged);
    if (fisher_script_safe(picture, false)) {
        const std::string script = "Action=SetField,menuandscrollers:12," + picture + ";";
        dbAddAttr(d, kDrawingEntity, "ActionList", 1, script.c_str());
    } else {
        console_print(
            ("The picture name " + picture + " cannot stand in an action: the drawing has no ActionList.\n").c_str());
    }
    if (!whole) console_print(("The import of " + path + " failed; what was read before is kept.\n").c_str());
}

void fisher_register_commands() { register_command_handler("infisher", infisher); }
