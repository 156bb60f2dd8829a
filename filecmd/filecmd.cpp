// Drawing files, autosave, the start-up step and the general commands.
#include "filecmd/filecmd.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/context.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "geometry/geom2d.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"
#include "ui/main_window.h"
#include "ui/softfont_cmds.h"

int autosave_interval = 10;
int autosave_counter = 1;
int size_class = 3;
int startup_picture_flag = 0;

namespace {

// The words of the layer table: bit 15 shows the layer, the rest is its
// colour number; a new drawing gives layer n the colour n + 1.
constexpr int kLayerTableSize = 256;
constexpr uint16_t kLayerVisibleBit = 0x8000;
constexpr uint16_t kLayerColourBits = 0x7FFF;
constexpr uint16_t default_layer_colour(int layer) { return static_cast<uint16_t>(layer + 1); }

// A console log or a command recording. It goes straight into the file the
// user named (and was told of when it began), each piece handed to the
// system as it is recorded, so a program that is killed or crashes leaves
// every line recorded before in that file; no temporary ever holds a
// recording. A write that fails is said once, and the stop says again that
// the file holds only what came before it.
struct OpenRecord {
    const char* kind;  // as the messages name it
    std::FILE* stream = nullptr;
    std::string name{};   // as the user gave it
    bool failed = false;  // a write failed (and was said)
    bool open() const { return stream != nullptr; }
};
OpenRecord g_log{"console log"};
OpenRecord g_recording{"command recording"};

// A write to the record failed with the system's error number `error`.
void record_failed(OpenRecord& r, int error) {
    if (r.failed || !r.open()) return;
    r.failed = true;  // first, so the message is not copied into a failed log
    const std::string why = file_problem_reason(FileUse::write, r.name.c_str(), error);
    std::string text;
    if (msg_text("app_msg", msg::app::record_file_cannot_be_written, text, r.kind, r.name.c_str(), why.c_str()))
        console_print_message(text.c_str());
    else report_file_problem(FileUse::write, r.name.c_str(), error, false);
}

// Ends the record: true when its file now holds it whole.
bool record_finish(OpenRecord& r) {
    if (!r.open()) return true;
    const bool whole = !r.failed && std::fflush(r.stream) == 0 && !std::ferror(r.stream);
    const bool closed = std::fclose(r.stream) == 0;
    r.stream = nullptr;
    return whole && closed;
}

void log_detach();

void records_at_exit() {
    set_command_recording(nullptr);
    record_finish(g_recording);
    log_detach();
    record_finish(g_log);
}

bool record_begin(OpenRecord& r, const char* name) {
    r.stream = gfxOpenOutputFile(name, "w");
    if (!r.stream) {
        report_file_problem(FileUse::write, name, errno);
        return false;
    }
    r.name = name;
    r.failed = false;
    // The window's close button ends the process through exit().
    static const bool registered = std::atexit(records_at_exit) == 0;
    (void)registered;
    return true;
}

// Stops the record and says how it ended.
void record_stop(OpenRecord& r, int closed_message) {
    const std::string name = r.name;
    const bool whole = record_finish(r);
    print_message("app_msg", closed_message);
    if (!whole) print_message("app_msg", msg::app::record_file_not_whole, r.kind, name.c_str());
}

// gfxSetBackgroundImage: the picture is too large to show.
constexpr int kBackgroundTooLarge = 4;

// The display colour slot of red in the default table (0x000000FF).
constexpr int kRedSlot = 1;

// The commands that share a handler give their options the same numbers.
static_assert(opt::opendraw::file == opt::openmdl::file && opt::opendraw::file == opt::openss::file &&
              opt::opendraw::name == opt::openmdl::name && opt::opendraw::name == opt::openss::name);
static_assert(opt::clsdraw::file == opt::clsmdl::file && opt::clsdraw::discard == opt::clsmdl::discard);
static_assert(opt::saveas::file == opt::saveas_d::file);

// End codes of the file commands (besides ABORT_NORMAL).
enum : int { END_NO_REPLAY_FILE = 1, END_REPLAY_REFUSED = 2, END_NO_XML_FILE = 10 };

GfxElement element_of(int entity) {
    if (!drawing_context) return 0;
    EntityHeader* h = dbEntityHeader(drawing_context, entity);
    return entityElement(h);
}

// ---- values of the command line ----

const char* option_text(ValueNode* values, int id) {
    const ValueNode* v = find_option(id, values);
    if (!v || !v->values.texts || v->count < 1) return nullptr;
    const char* t = v->values.texts[0];
    return t && *t ? t : nullptr;
}

bool option_int(ValueNode* values, int id, int* out) {
    const ValueNode* v = find_option(id, values);
    if (!v) return false;
    if (v->type == int32_t(ModType::INT) && v->count > 1 && v->values.ints) *out = v->values.ints[0];
    else if (v->type == int32_t(ModType::REAL)) *out = static_cast<int>(v->real_value);
    else *out = v->int_value;
    return true;
}

bool ends_with_nocase(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

bool file_exists(const char* path) {
    struct stat sb;
    return path && stat(path, &sb) == 0 && S_ISREG(sb.st_mode);
}

bool unsaved_changes() {
    int steps = 0, changes = 0;
    dbUndoRoot(&steps, &changes);
    return changes > 0;
}

// The name is kept whole: one longer than any path the system can open
// (which no save can have written) leaves the drawing unnamed rather than
// named after the first part of it.
void set_name(const std::string& name) {
    std::memset(drawing_name, 0, sizeof drawing_name);
    if (name.size() < sizeof drawing_name) std::memcpy(drawing_name, name.data(), name.size());
    status_update();  // the title shows the name
}

// Makes `data` the only record of that type (sub 0) on the drawing entity.
// A record that already holds the same bytes is left alone, so a save of an
// unchanged drawing adds nothing to the undo list.
void replace_record(DrawingContext* d, int type, const void* data, size_t size) {
    int len = 0;
    const unsigned char* cur = dbGetSrecData(d, kDrawingEntity, type, 0, 1, &len);
    if (cur && len == static_cast<int>(size) && std::memcmp(cur, data, size) == 0 &&
        !dbGetSrec(d, kDrawingEntity, type, 0, 2))
        return;
    while (dbDeleteSrec(d, kDrawingEntity, type, 0, 1)) {
    }
    dbAddSrec(d, kDrawingEntity, type, 0, static_cast<int>(size), data);
}

void progress_start(const char* text) { status_progress(-1, text); }
void progress_end() { status_progress(-2, nullptr); }

void apply_part_status_display() {
    GfxDisplay d = drawing_display();
    if (!d) return;
    gfxSetFrames(d, (part_status & kPartStatusFrames) ? 1 : 0);
    if (part_status & kPartStatusSymbolsOn) gfxSetSymbolsOn(d);
    else if (part_status & kPartStatusSymbolsDot) gfxSetSymbolsDot(d);
    else gfxSetSymbolsOff(d);
}

// Empties the database and starts a new drawing shown whole.
void fresh_drawing() {
    if (drawing_context) dbDeleteDatabase(drawing_context);
    init_new_drawing();
    zoom_drawing();
    dbClearUndo(drawing_context);
    set_name("");
}

// The console log copy, installed while a log is open. The log is UTF-8:
// each character of the bytes logged by the rule of gfxTextChar in its
// UTF-8 form. The echo hands over a character of several bytes one byte at
// a time, so the bytes at the end that may still become a UTF-8 sequence
// wait for the rest of it (or for the log's end).
std::string g_log_waiting;

void log_put(std::string_view utf8) {
    if (utf8.empty()) return;
    if (std::fwrite(utf8.data(), 1, utf8.size(), g_log.stream) != utf8.size() || std::fflush(g_log.stream) != 0 ||
        std::ferror(g_log.stream))
        record_failed(g_log, errno);
}

void log_write(const char* text) {
    if (!g_log.open() || g_log.failed || !text) return;
    const std::string_view bytes(text);
    if (g_log_waiting.empty() && gfxTextIsAscii(bytes)) return log_put(bytes);
    std::string all = g_log_waiting + std::string(bytes);
    const size_t open = gfxTextOpenTail(all);
    g_log_waiting = all.substr(all.size() - open);
    all.resize(all.size() - open);
    log_put(gfxTextToUtf8(all));
}

// Takes back the last character logged, of the bytes `character`: what of
// it still waits, and what of it was written in its UTF-8 form.
void log_back(const char* character, size_t size) {
    if (!g_log.open() || g_log.failed) return;
    std::string_view c(character, size);
    const size_t waiting = std::min(c.size(), g_log_waiting.size());
    g_log_waiting.resize(g_log_waiting.size() - waiting);
    c.remove_suffix(waiting);
    if (!c.empty()) std::fseek(g_log.stream, -static_cast<long>(gfxTextToUtf8(c).size()), SEEK_CUR);
}

// The log ends: a byte still waiting goes as its Latin-1 character, and
// what a taken-back character left beyond the end goes.
void log_end() {
    if (!g_log.open()) return;
    const std::string rest = std::move(g_log_waiting);
    g_log_waiting.clear();
    if (!g_log.failed) log_put(gfxTextToUtf8(rest));
    if (g_log.failed) return;
    const long end = std::ftell(g_log.stream);
    struct stat sb;
    if (end >= 0 && fstat(fileno(g_log.stream), &sb) == 0 && sb.st_size > end) {
        if (ftruncate(fileno(g_log.stream), end) != 0) record_failed(g_log, errno);
    }
}

// The console is no longer copied into the log, which has ended.
void log_detach() {
    log_end();
    cmd_hooks().console_log_write = nullptr;
    cmd_hooks().console_log_back = nullptr;
}

// Called right after the flush that failed: errno is its error.
void recording_failed() { record_failed(g_recording, errno); }

void picture_timeout(void*) { startup_picture_end(); }

// The start-up picture of the data folder, shown until the next redraw.
void show_startup_picture() {
    const char* data = get_kddata();
    if (data) {
        std::string pic = path_join(data, "ravona.vzd");
        if (file_exists(pic.c_str())) {
            if (drawing_context) dbDeleteDatabase(drawing_context);
            create_display();
            int version = 0;
            if (dbLoadPart(drawing_context, pic.c_str(), &version, nullptr) == DB_LOAD_OK) {
                dbRegenPart(drawing_context, nullptr);
                if (GfxDisplay d = drawing_display()) {
                    gfxSetFrames(d, 0);
                    gfxUpdateExtents(d);
                    gfxZoomDrawing(d, 0);
                    gfxRedraw(d, 0);
                    gfxSetFrames(d, 1);
                }
                // The canvas keeps the picture while the new drawing is made.
                gfxCanvasHoldPicture(canvas, 1);
                startup_picture_flag = 1;
                gfxAddTimeout(2000, picture_timeout, nullptr);
            }
        }
    }
    if (drawing_context) dbDeleteDatabase(drawing_context);
    init_new_drawing();
    if (GfxDisplay d = drawing_display()) gfxZoomDrawing(d, -2);
}

}  // namespace

// ---------------------------------------------------------------- name rules

std::string save_name_rule(const char* name) {
    std::string s = name ? name : "";
    if (s.size() < 5 || !(ends_with_nocase(s, ".vzd") || ends_with_nocase(s, ".sym"))) s += ".vzd";
    return s;
}

std::string open_name_rule(const char* name) {
    std::string s = name ? name : "";
    if (s.size() <= 4 || !(ends_with_nocase(s, ".vzd") || ends_with_nocase(s, ".sym"))) s += ".vzd";
    return s;
}

std::string close_name_rule(const char* name) {
    std::string s = name ? name : "";
    if (!ends_with_nocase(s, ".vzd")) s += ".vzd";
    return s;
}

std::string env_name_rule(const char* name) {
    std::string s = name ? name : "";
    if (s.size() < 4 || s.compare(s.size() - 4, 4, ".env") != 0) s += ".env";
    return s;
}

// ---------------------------------------------------------------- shared routines

bool output_file_refused(const char* path) {
    const OutputFile state = gfxOutputFileState(path);
    if (state == OutputFile::writable) return false;
    report_file_problem(FileUse::write, path, 0);
    return true;
}

int confirm_overwrite(const char* path) {
    if (output_file_refused(path)) return 0;
    if (is_interactive() && file_exists(path))
        return gfxMessageConfirmDiscard("app_msg", msg::app::file_exists_overwrite, path) ? 1 : 0;
    return 1;
}

int require_file(const char* path) { return file_exists(path) ? 1 : 0; }

void report_unreadable(const char* path) {
    const InputFile state = gfxInputFileState(path);
    if (state != InputFile::regular) report_file_problem(FileUse::read, path, 0);
}

std::string symbol_file_name(const char* name, int flag) {
    std::string in = name ? name : "";
    std::string out;
    if (flag == 0 || (part_status & kPartStatusAbsoluteNames)) {
        out = in;
    } else {
        bool absolute = !in.empty() && (in[0] == '/' || in[0] == '\\' || in.find(':') != std::string::npos);
        if (absolute) {
            out = in;
            if (const char* sd = std::getenv("KD_SYMDIR")) {
                std::string first = sd;
                first = first.substr(0, first.find(';'));
                while (first.size() > 1 && (first.back() == '/' || first.back() == '\\')) first.pop_back();
                if (!first.empty() && in.size() > first.size() &&
                    strncasecmp(in.c_str(), first.c_str(), first.size()) == 0 &&
                    (in[first.size()] == '/' || in[first.size()] == '\\'))
                    out = path_join("$KD_SYMDIR", in.substr(first.size() + 1));
            }
        } else {
            const std::string folder = dbDrawingSymbolFolder(drawing_context);
            out = path_join(folder.empty() ? std::string("$KD_SYMDIR") : folder, in);
        }
    }
    if (out.size() > 4 && ends_with_nocase(out, ".sym")) out.resize(out.size() - 4);
    return out;
}

void add_highlight(int entity) {
    pending_highlight_append(entity);
    if (cmd_hooks().redraw_entity) cmd_hooks().redraw_entity(entity, REDRAW_HIGHLIGHT);
    else if (GfxElement el = element_of(entity)) gfxRedrawElement(drawing_display(), -1, el, GFX_DRAW_HIGHLIGHTED);
}

// ---------------------------------------------------------------- sheet and size class

bool create_sheet_view(const ViewportData* record) {
    if (!new_sheet_viewport(record)) return false;
    active_viewport = 0;
    set_size_class(size_class);
    status_update();
    return true;
}

void set_size_class(int cls) {
    static const double divisors[5] = {2000.0, 20000.0, 40000.0, 80000.0, 400000.0};
    if (cls < 1 || cls > 5) return;
    size_class = cls;
    if (!drawing_context) return;
    if (ViewportData* v = dbViewport(drawing_context, 0))
        drawing_context->size_scale = std::max(v->width, v->height) / divisors[cls - 1];
}

// ---------------------------------------------------------------- background image

void apply_background_image() {
    if (!drawing_context) return;
    Srec* rec = dbGetSrec(drawing_context, kDrawingEntity, RecordType::BACKGROUND_IMAGE, 0, 1);
    if (!rec || rec->length <= 0 || !rec->data) return;
    int fit = rec->sub == 1 ? 2 : 1;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (rec->sub == 2) {
        bool have_min = false, have_max = false;
        double mn[2] = {0, 0}, mx[2] = {0, 0};
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
            if (dbEntityType(drawing_context, e) != EntityType::CPOINT || dbEntityViewport(drawing_context, e) != 0)
                continue;
            bool is_min = dbHasAttr(drawing_context, e, "ImageMin") != nullptr;
            bool is_max = dbHasAttr(drawing_context, e, "ImageMax") != nullptr;
            if (!is_min && !is_max) continue;
            Point2 p;
            if (!read_first_point(drawing_context, e, &p)) continue;
            if (is_min) {
                mn[0] = p.x;
                mn[1] = p.y;
                have_min = true;
            }
            if (is_max) {
                mx[0] = p.x;
                mx[1] = p.y;
                have_max = true;
            }
        }
        if (have_min && have_max && mn[0] < mx[0] && mn[1] < mx[1]) {
            fit = 3;
            x0 = mn[0];
            y0 = mn[1];
            x1 = mx[0];
            y1 = mx[1];
        }
    }
    char name[kPathBufferSize];
    size_t n = std::min(static_cast<size_t>(rec->length), sizeof name - 1);
    std::memcpy(name, rec->data, n);
    name[n] = 0;
    gfxSubEnvs(name, sizeof name, 0);
    int r = gfxSetBackgroundImage(drawing_display(), name, fit, x0, y0, x1, y1);
    if (r == kBackgroundTooLarge) {
        print_message("app_msg", msg::app::background_too_large, name);
    } else if (r != 0) {
        print_message("app_msg", msg::app::background_cannot_be_shown, name, r);
        report_unreadable(name);
    } else {
        redraw_all();
    }
}

// ---------------------------------------------------------------- load and save

int load_drawing_file(const char* path) {
    if (!path) return DB_LOAD_CANNOT_OPEN;
    if (!drawing_context) create_display();
    DrawingContext* d = drawing_context;
    // The library replaces the open drawing only when the whole file is
    // sound, so a file that cannot be read leaves the drawing as it was.
    progress_start("Loading drawing:");
    int version = 0;
    int r = dbLoadPart(d, path, &version, progress_callback);
    const int why = errno;
    if (r != DB_LOAD_OK) {
        if (r == DB_LOAD_CANNOT_OPEN) {
            print_message("app_msg", msg::app::drawing_cannot_open, path);
            report_file_problem(FileUse::read, path, why);
        } else if (r == DB_LOAD_NOT_DRAWING) print_message("app_msg", msg::app::not_a_drawing_file, path);
        else if (r == DB_LOAD_NEWER_VERSION)
            print_message("app_msg", msg::app::drawing_from_newer_version, path);  // not damaged
        else {
            print_message("app_msg", msg::app::drawing_cannot_be_read, path, r);
            print_message("app_msg", msg::app::drawing_file_damaged);
        }
        progress_end();
        return r;
    }
    progress_end();
    uint16_t layers[256];
    std::memcpy(layers, d->layer_table, sizeof layers);
    create_display();
    dbClearUndo(d);
    struct stat sb;
    d->file_time = stat(path, &sb) == 0 ? static_cast<int64_t>(sb.st_mtime) : 0;

    PartStatus ps;
    if (recordRead(dbGetSrec(d, kDrawingEntity, RecordType::PART_STATUS, 0, 1), &ps)) {
        part_status = ps.value;
        apply_part_status_display();
    }
    int len = 0;
    const unsigned char* colours = dbGetSrecData(d, kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, 1, &len);
    if (colours) {
        uint32_t c;
        for (int i = 0; DisplayColourTable::colour(colours, len, i, &c); ++i)
            gfxSetDisplayColour(drawing_display(), i, c);
    }
    // Each layer keeps the colour and visibility the file holds: colour 0 is
    // a slot of the drawing's own palette (the picture importers use it).
    // Only a table without any colour (a symbol file, a drawing of
    // Define Symbol) gives every layer its default, layer + 1.
    const bool no_colours = std::none_of(layers, layers + kLayerTableSize,
                                         [](uint16_t entry) { return (entry & kLayerColourBits) != 0; });
    for (int i = 0; i < kLayerTableSize; ++i) {
        const uint16_t colour = no_colours ? default_layer_colour(i) : layers[i] & kLayerColourBits;
        d->layer_table[i] = static_cast<uint16_t>((layers[i] & kLayerVisibleBit) | colour);
    }
    if (ui_hooks().layer_tool_refresh) ui_hooks().layer_tool_refresh();
    set_size_class(size_class);
    if (version > 4) gfxSetDisplayReverseOrder(drawing_display());

    progress_start("Regenerating graphics:");
    dbRegenPart(d, progress_callback);
    progress_end();

    if (!dbGetSrec(d, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, 1)) {
        ViewportGrid g;
        std::memset(&g, 0, sizeof g);
        g.flags = kGridRectangular | kGridDisplayed | kGridSnap;
        g.dx = 2.0;
        g.dy = 2.0;
        dbAddSrec(d, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, static_cast<int>(sizeof g), &g);
        status_update();
    }
    // The views follow the loaded viewport records.
    define_viewport_views();
    reset_layer_mask();
    if (GfxDisplay dp = drawing_display()) {
        gfxUpdateExtents(dp);
        gfxRedrawNewView(dp, 0);
    }
    apply_background_image();
    return 0;
}

int save_drawing_file(const char* path) {
    if (!path || !*path || !drawing_context) return 0;
    DrawingContext* d = drawing_context;
    uint32_t colours[kDisplayColourCount];
    for (int i = 0; i < kDisplayColourCount; ++i) colours[i] = display_colour(i);
    // The colours and the part status are written anew for every save and
    // are no edit of the user's: kept out of the undo list, an undo after a
    // save that failed takes back the last edit, not these records.
    const int ignoring = dbUndoIgnored();
    dbUndoIgnore(1);
    replace_record(d, RecordType::DISPLAY_COLOUR_TABLE, colours, sizeof colours);
    PartStatus ps{static_cast<uint32_t>(part_status)};
    replace_record(d, RecordType::PART_STATUS, &ps, sizeof ps);
    dbUndoIgnore(ignoring);

    if (output_file_refused(path)) return 0;
    progress_start("Saving drawing:");
    // Symbol files share the drawing file format: every entity of the
    // drawing goes into the file.
    int r = dbSavePart(d, path, progress_callback);
    const int why = errno;
    progress_end();
    if (r == DB_SAVE_OK) return 1;
    if (r == DB_SAVE_REFUSED) {
        output_file_refused(path);  // it changed since the look above
    } else if (r == DB_SAVE_CANNOT_WRITE) {
        report_file_problem(FileUse::write, path, why);
    } else {
        print_message("app_msg", msg::app::drawing_cannot_be_saved, r);
    }
    return 0;
}

int save_and_name(const char* path) {
    if (!save_drawing_file(path)) return 0;
    delete_autosave();
    dbClearUndo(drawing_context);
    set_name(path);
    return 1;
}

// ---------------------------------------------------------------- autosave

std::string autosave_path() {
    const char* home = std::getenv("HOME");
    return home && *home ? path_join(home, "#asave.vzd") : std::string("#asave.vzd");
}

void set_autosave_interval(int n) { autosave_interval = n < 0 ? 0 : n; }

// Only the program's own autosave goes: whatever else stands at its name (a
// FIFO, a device node, a folder, a link, a file of the user's) is left and
// named.
namespace {

// What stands at the autosave name and is no autosaved drawing is left as
// it is, and said once.
void say_not_an_autosave(const std::string& path) {
    static std::string said;
    if (said == path) return;
    said = path;
    print_message("app_msg", msg::app::file_not_readable, path.c_str(),
                  "is not an autosaved drawing and is left as it is");
}

}  // namespace

void delete_autosave() {
    const std::string path = autosave_path();
    if (dbRemoveDrawingFile(path.c_str()) == DB_REMOVE_REFUSED) say_not_an_autosave(path);
    autosave_counter = 1;
}

void autosave_after_command() {
    if (autosave_interval <= 0) return;
    if (autosave_counter % autosave_interval == 0) {
        prompt_show_msg(msg::kelda::autosaving);
        if (cmd_hooks().flush_window_input) cmd_hooks().flush_window_input();
        save_drawing_file(autosave_path().c_str());
        prompt_hide();
    }
    ++autosave_counter;
}

// ---------------------------------------------------------------- start-up

void startup_open(const char* file) {
    // Wait for the first expose of the canvas; a window that never shows
    // (no display server) must not stall start-up for ever.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!canvas_exposed && std::chrono::steady_clock::now() < until) {
        gfxAddTimeout(
            50, [](void*) {}, nullptr);
        gfx1Event();
    }
    // The canvas has its real size only now that it is shown.
    zoom_drawing();
    canvas_cursor(7, kRedSlot);
    modcache_load();
    if (!file) show_startup_picture();
    gfxFlushInput();
    bool loaded = false;
    std::string asave = autosave_path();
    // Autosaves killed mid-write leave their temporaries behind.
    dbRemoveStaleTemporaries(asave.c_str());
    // Asked only when an autosaved drawing stands there.
    const int at_autosave = dbDrawingFileAt(asave.c_str());
    if (at_autosave == DB_REMOVE_REFUSED) say_not_an_autosave(asave);
    if (at_autosave == DB_REMOVED) {
        if (gfxMessageConfirm("kelda_msg", msg::kelda::recover_autosave)) {
            loaded = load_drawing_file(asave.c_str()) == 0;
            // The recovered work was never saved: it counts as unsaved
            // changes, so nothing drops it (and the autosave) unasked.
            if (loaded) {
                dbCountUnsavedChange(drawing_context);
                set_name("");
            }
        } else {
            delete_autosave();
        }
    }
    if (!loaded && file) {
        if (load_drawing_file(file) == 0) {
            loaded = true;
            set_name(file);
        }
        status_update();
    }
    if (!loaded) {
        const char* home = std::getenv("HOME");
        std::string rc = home && *home ? path_join(home, "keldarc") : std::string("keldarc");
        if (file_exists(rc.c_str())) replay_command_file(rc.c_str());
    }
    canvas_cursor(1, 1);
}

void startup_picture_end() {
    if (!startup_picture_flag) return;
    startup_picture_flag = 0;
    gfxCanvasHoldPicture(canvas, 0);
    zoom_drawing();
    redraw_all();
}

// ---------------------------------------------------------------- drawing commands

// Open Graphic | Model | Snapshot [File path] [Name text] :
void opendraw(ValueNode* values, char) {
    if (unsaved_changes() && is_interactive() &&
        !gfxMessageConfirmDiscard("app_msg", msg::app::open_despite_unsaved_changes))
        return;
    const char* typed = option_text(values, opt::opendraw::file);
    if (!typed) return;
    std::string name = open_name_rule(typed);
    if (name != typed && !file_exists(name.c_str()) && file_exists(typed)) {
        // The file named exists but is of another kind: say so, not that a
        // name with ".vzd" added cannot be read.
        const std::string text = std::string("The file ") + typed +
                                 " is not a drawing: drawings end in .vzd and symbol files in .sym.";
        gfxPopupMessageDialog(text.c_str(), GFX_MESSAGE_WARNING);
        console_print(("\n" + text + "\n").c_str());
        return;
    }
    // A folder given is named as given, not as the drawing name made from it.
    const char* missing = name != typed && !file_exists(name.c_str()) && gfxInputFileState(typed) == InputFile::folder
                              ? typed
                              : name.c_str();
    if (!file_exists(missing)) {
        report_file_problem(FileUse::read, missing, 0);
        return;
    }
    if (load_drawing_file(name.c_str()) != 0) return;
    delete_autosave();
    const char* shown = option_text(values, opt::opendraw::name);
    set_name(shown ? shown : name);
}

// New Graphic :
void newdraw(ValueNode*, char) {
    if (unsaved_changes() && is_interactive() &&
        !gfxMessageConfirmDiscard("app_msg", msg::app::discard_unsaved_changes))
        return;
    delete_autosave();
    fresh_drawing();
}

// Close Graphic | Model [File path | Discard] :
void clsdraw(ValueNode* values, char) {
    if (find_option(opt::clsdraw::discard, values)) {
        if (unsaved_changes() && is_interactive() &&
            !gfxMessageConfirmDiscard("app_msg", msg::app::discard_unsaved_changes))
            return;
    } else {
        const char* typed = option_text(values, opt::clsdraw::file);
        const char* base = typed ? typed : (drawing_name[0] ? drawing_name : nullptr);
        if (!base) return;
        std::string name = close_name_rule(base);
        if (typed && !confirm_overwrite(name.c_str())) return;
        if (!save_drawing_file(name.c_str())) return;
        delete_autosave();
        print_message("app_msg", msg::app::drawing_saved, name);
    }
    fresh_drawing();
}

// Save Graphic :
void savedraw(ValueNode*, char) {
    if (!drawing_name[0]) {
        print_message("app_msg", msg::app::drawing_has_no_name);
        return;
    }
    std::string name = save_name_rule(drawing_name);
    if (save_and_name(name.c_str())) print_message("app_msg", msg::app::drawing_saved, name);
}

// Save Model :
void savemdl(ValueNode*, char) {
    std::string name;
    bool derived = false;
    if (drawing_name[0]) {
        name = drawing_name;
    } else if (drawing_context) {
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e)) {
            if (dbEntityType(drawing_context, e) != EntityType::CPOINT) continue;
            const char* sym = dbHasTextAttr(drawing_context, e, "SymName");
            if (!sym || !*sym) continue;
            std::string file = symbol_file_name(sym, 1);
            char resolved[kPathBufferSize];
            std::snprintf(resolved, sizeof resolved, "%s", file.c_str());
            gfxSubEnvs(resolved, sizeof resolved, 0);
            name = resolved;
            derived = true;
            break;
        }
    }
    if (name.empty()) {
        print_message("app_msg", msg::app::drawing_has_no_name);
        return;
    }
    name = save_name_rule(name.c_str());
    // A name taken from the drawing may hit an existing file just as a typed one.
    if (derived && !confirm_overwrite(name.c_str())) return;
    if (save_and_name(name.c_str())) print_message("app_msg", msg::app::drawing_saved, name);
}

// SaveAs Graphic | Model File path :
void saveas(ValueNode* values, char) {
    const char* typed = option_text(values, opt::saveas::file);
    if (!typed) return;
    std::string name = save_name_rule(typed);
    if (!confirm_overwrite(name.c_str())) return;
    if (save_and_name(name.c_str())) print_message("app_msg", msg::app::drawing_saved, name);
}

// Save Environment File path :
void saveenv(ValueNode* values, char) {
    const char* typed = option_text(values, opt::saveenv::file);
    if (!typed) return;
    std::string name = env_name_rule(typed);
    if (!confirm_overwrite(name.c_str())) return;
    if (save_drawing_file(name.c_str())) print_message("app_msg", msg::app::environment_saved, name);
}

// Load Environment :
void loadenv(ValueNode*, char) {}

// Output Xml File path :
void outxml(ValueNode* values, char) {
    const char* file = option_text(values, opt::outxml::file);
    if (!file) abort_command(END_NO_XML_FILE);
    if (output_file_refused(file)) return;
    if (!dbWriteXML(drawing_context, file)) report_file_problem(FileUse::write, file, errno);
}

// Print Drawing :
void print_drawing(ValueNode*, char) {
    if (!have_display()) return;
    plot_page_follows_sheet();
    gfxPopupPlotTool(GFX_PLOT_PRINT_DRAWING, drawing_name[0] ? drawing_name : "Unnamed", plot_redraw, nullptr);
}

// Load Background [File path [Fit n] | Remove] :
void loadback(ValueNode* values, char) {
    if (!drawing_context) return;
    if (const char* file = option_text(values, opt::loadback::file)) {
        int fit = 0, v = 0;
        if (option_int(values, opt::loadback::fit, &v)) fit = v == 0 ? 0 : v == 1 ? 1 : 2;
        while (dbDeleteSrec(drawing_context, kDrawingEntity, RecordType::BACKGROUND_IMAGE, 0, 1)) {
        }
        dbAddSrec(drawing_context, kDrawingEntity, RecordType::BACKGROUND_IMAGE, fit,
                  static_cast<int>(std::strlen(file) + 1), file);
        apply_background_image();
    } else if (find_option(opt::loadback::remove, values)) {
        while (dbDeleteSrec(drawing_context, kDrawingEntity, RecordType::BACKGROUND_IMAGE, 0, 1)) {
        }
        gfxSetBackgroundImage(drawing_display(), nullptr, 0, 0, 0, 0, 0);
        redraw_all();
    }
}

// Load Menu Name text :
void loadmenu(ValueNode* values, char) {
    const char* name = option_text(values, opt::loadmenu::name);
    if (!name) return;
    if (!load_gmenu(name)) print_message("app_msg", msg::app::menu_cannot_be_loaded, name);
}

// ---------------------------------------------------------------- undo

// The display follows what an undo brought back: the viewports (their
// views, the current one and the sheet's size class) and then the picture.
static void undo_shown() {
    // An undone viewport cannot stay current.
    if (drawing_context && !dbViewport(drawing_context, active_viewport)) active_viewport = 0;
    define_viewport_views();
    set_size_class(size_class);
    redraw_changes();
}

// Undoes one step and says what it did; false when nothing was left.
static bool undo_once() {
    UndoCounts c;
    if (!dbUndoLast(drawing_context, &c)) {
        print_message("app_msg", msg::app::nothing_to_undo);
        return false;
    }
    print_message("app_msg", msg::app::undo_done, c.removed, c.restored, c.changed);
    return true;
}

// Undo Last [List | Steps n | Size n | Yes] :
void undolast(ValueNode* values, char) {
    int n = 0;
    if (find_option(opt::undolast::list, values)) {
        int steps = 0, changes = 0;
        const UndoStep* step = dbUndoRoot(&steps, &changes);
        if (!step) {
            print_message("app_msg", msg::app::nothing_to_undo);
        } else {
            console_print("\n");
            int i = 1;
            for (const UndoStep* s = step; s; s = s->next) {
                if (!s->label || !*s->label) continue;
                char num[32];
                std::snprintf(num, sizeof num, "%4d: ", i++);
                console_print(num);
                console_print(s->label);
                console_print("\n");
            }
        }
        print_message("app_msg", msg::app::undo_steps_and_changes, steps, changes);
        return;
    }
    if (option_int(values, opt::undolast::steps, &n)) {
        for (int i = 0; i < n; ++i)
            if (!undo_once()) break;
        undo_shown();
        return;
    }
    if (option_int(values, opt::undolast::size, &n)) {
        dbSetUndoSize(n);
        return;
    }
    if (!find_option(opt::undolast::yes, values) && is_interactive() &&
        !gfxMessageConfirm("app_msg", msg::app::undo_last_command))
        return;
    undo_once();
    undo_shown();
}

// ---------------------------------------------------------------- console log, recording, replay

void console_log_close() {
    if (!g_log.open()) return;
    log_detach();
    record_finish(g_log);
}

void command_recording_close() {
    if (!g_recording.open()) return;
    set_command_recording(nullptr);
    record_finish(g_recording);
}

// Record Console [File path | Stop] :
void recout(ValueNode* values, char) {
    if (const char* file = option_text(values, opt::recout::file)) {
        if (g_log.open()) {
            print_message("app_msg", msg::app::console_already_logged);
            return;
        }
        if (!confirm_overwrite(file) || !record_begin(g_log, file)) return;
        cmd_hooks().console_log_write = log_write;
        cmd_hooks().console_log_back = log_back;
        print_message("app_msg", msg::app::console_logging_started, file);
    } else if (find_option(opt::recout::stop, values)) {
        if (!g_log.open()) {
            print_message("app_msg", msg::app::console_not_logged);
            return;
        }
        log_detach();
        record_stop(g_log, msg::app::console_log_closed);
    }
}

// Record Commands [File path | Stop] :
void reccom(ValueNode* values, char) {
    if (const char* file = option_text(values, opt::reccom::file)) {
        if (command_recording()) {
            print_message("app_msg", msg::app::commands_already_recorded);
            return;
        }
        if (!confirm_overwrite(file) || !record_begin(g_recording, file)) return;
        set_command_recording(g_recording.stream);
        cmd_hooks().command_recording_failed = recording_failed;
        print_message("app_msg", msg::app::command_recording_started, file);
    } else if (find_option(opt::reccom::stop, values)) {
        if (!command_recording()) {
            print_message("app_msg", msg::app::no_command_recording);
            return;
        }
        set_command_recording(nullptr);
        record_stop(g_recording, msg::app::command_recording_closed);
    }
}

// Replay Commands [File path | Message | Wait n] [Quiet] [Echo] :
void repcom(ValueNode* values, char) {
    if (find_option(opt::repcom::message, values)) {
        gfxMessageBox("app_msg", msg::app::replay_paused);
        return;
    }
    int n = 0;
    if (option_int(values, opt::repcom::wait, &n)) {
        // The picture so far shows during the pause, though more of the
        // replay is waiting.
        hold_canvas_picture(0);
        gfxFlushInput();
        gfxSleep(n);
        return;
    }
    const char* file = option_text(values, opt::repcom::file);
    if (!file) abort_command(END_NO_REPLAY_FILE);
    if (!require_file(file)) return report_unreadable(file);
    std::string refusal;
    switch (replay_command_file(file)) {
    case ReplayStart::started:
        // Quiet and the echo switch only the file that starts: the file
        // that replays it keeps its own and gets them back when it goes on.
        if (find_option(opt::repcom::quiet, values)) set_interactive(0);
        if (!find_option(opt::repcom::echo, values)) set_echo(0);
        take_replay_state();
        return;
    case ReplayStart::unreadable: return report_unreadable(file);
    case ReplayStart::on_stack: msg_text("app_msg", msg::app::replay_file_replays_itself, refusal, file); break;
    case ReplayStart::too_deep:
        msg_text("app_msg", msg::app::replays_nest_too_deep, refusal, kReplayDepthLimit, file);
        break;
    }
    // Refused: the replays go on as they were, and the rest of this line
    // goes with the command.
    console_report(refusal.c_str());
    abort_command(END_REPLAY_REFUSED);
}

// ---------------------------------------------------------------- regen, exit

// Regenerate Drawing :
void regen(ValueNode*, char) {
    DrawingContext* d = drawing_context;
    GfxDisplay dp = drawing_display();
    if (d) {
        int total = 0;
        for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) ++total;
        bool show = total > 5000;
        if (show) progress_start("Regenerating graphics:");
        int done = 0;
        for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
            EntityHeader* h = dbEntityHeader(d, e);
            if (h) h->status &= static_cast<uint16_t>(~0x60u);  // highlighted and marked
            if (GfxElement el = element_of(e)) {
                gfxSetStatusBits(dp, el, 0, GFX_STATUS_MARKED | GFX_STATUS_HIGHLIGHTED, 1);
                gfxRedrawElement(dp, -1, el, GFX_DRAW_ERASED);
            }
            dbRegen(d, e);
            if (GfxElement el = element_of(e)) gfxRedrawElement(dp, -1, el, GFX_DRAW_PLAIN);
            ++done;
            if (show && done % 1000 == 0) progress_callback(done * 100 / total);
        }
        if (show) progress_end();
    }
    redraw_all();
}

// Exit Quarn :
void exitkelda(ValueNode*, char) {
    if (unsaved_changes() && is_interactive() &&
        !gfxMessageConfirmDiscard("app_msg", msg::app::exit_despite_unsaved_changes))
        return;
    console_log_close();
    command_recording_close();
    // The drawing's memory goes with the process: freeing its entities one
    // by one first would only make the exit wait.
    abort_command(ABORT_EXIT);
}

// ---------------------------------------------------------------- registration

void filecmd_register() {
    struct Row {
        const char* name;
        CommandHandler handler;
    };
    static const Row rows[] = {
        {"opendraw", opendraw}, {"openmdl", opendraw},
        {"openss", opendraw},   {"newdraw", newdraw},
        {"clsdraw", clsdraw},   {"clsmdl", clsdraw},
        {"savedraw", savedraw}, {"savemdl", savemdl},
        {"saveas", saveas},     {"saveas_d", saveas},
        {"saveenv", saveenv},   {"loadenv", loadenv},
        {"outxml", outxml},     {"print_drawing", print_drawing},
        {"loadback", loadback}, {"loadmenu", loadmenu},
        {"undolast", undolast}, {"recout", recout},
        {"reccom", reccom},     {"repcom", repcom},
        {"regen", regen},       {"exitkelda", exitkelda},
    };
    for (const Row& r : rows) register_command_handler(r.name, r.handler);
    CmdHooks& h = cmd_hooks();
    h.autosave_after_command = autosave_after_command;
    h.startup_picture_end = startup_picture_end;
    create_sheet_view_hook = [](const ViewportData* record) { return create_sheet_view(record) ? 1 : 0; };
}
