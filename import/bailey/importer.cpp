// inbailey: the driver. The display file is read one command at a time;
// attribute commands set the drawing state, element commands go to their
// builders, and the post-passes tie the result together. The tag database
// and the mode file stay loaded between commands while the same files are
// named and unchanged on disk.
#include <cerrno>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cmdproc/context.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/option_ids.h"
#include "cmdproc/runner.h"
#include "cmdkit/cmdkit.h"
#include "import/bailey/internal.h"
#include "geometry/construct.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumview/lumview.h"
#include "platform/lumwin/lumwin.h"
#include "ui/display.h"
#include "ui/layertool.h"
#include "ui/main_window.h"

using cmd::ctx;

namespace {

constexpr int kPaletteSlots = 32;
constexpr uint32_t kPalette[kPaletteSlots][3] = {
    {0, 0, 0},       {255, 255, 255}, {255, 0, 0},   {0, 255, 0},     {0, 0, 255},   {0, 255, 255}, {255, 0, 255},
    {255, 255, 0},   {255, 127, 0},   {127, 255, 0}, {0, 255, 127},   {0, 127, 255}, {127, 0, 255}, {255, 0, 127},
    {127, 127, 127}, {192, 192, 192}, {0, 0, 0},     {204, 204, 204}, {204, 0, 0},   {0, 204, 0},   {0, 0, 204},
    {0, 204, 204},   {204, 0, 204},   {204, 204, 0}, {204, 102, 0},   {102, 204, 0}, {0, 204, 102}, {0, 102, 204},
    {102, 0, 204},   {204, 0, 102},   {96, 96, 96},  {153, 153, 153}};
constexpr int kTouchPointCode = 107;
constexpr double kSheetWidth = 10000.0, kSheetHeight = 7600.0;

BaileyImport* g_import = nullptr;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

void set_palette() {
    if (ui_hooks().layer_tool_refresh) ui_hooks().layer_tool_refresh();
    for (int i = 0; i < kPaletteSlots; ++i) {
        const uint32_t c = kPalette[i][0] | (kPalette[i][1] << 8) | (kPalette[i][2] << 16);
        if (drawing_display()) gfxSetDisplayColour(drawing_display(), i, c);
    }
    for (int j = 0; j < 256; ++j) {
        const int slot = j < kPaletteSlots ? j : 16 + j % 16;
        uint16_t& word = ctx()->layer_table[j];
        word = static_cast<uint16_t>((word & 0x8000) | slot);
    }
    // The drawing keeps the colours it is shown in.
    if (drawing_display()) {
        while (dbDeleteSrec(ctx(), kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0, 1)) {
        }
        const std::vector<uint32_t> colours = display_colours_read();
        dbAddSrec(ctx(), kDrawingEntity, RecordType::DISPLAY_COLOUR_TABLE, 0,
                  static_cast<int>(colours.size() * sizeof(uint32_t)), colours.data());
    }
    set_entity_attributes(-1);
    redraw_all();
}

// Loads a side file unless the same, unchanged file is loaded already.
template <typename F>
bool load_side(F& file, const char* path) {
    if (file.same_file(path)) return true;
    errno = 0;
    if (file.load(path)) return true;
    report_file_problem(FileUse::read, path, errno);
    return false;
}

// One element command with the state it is built in: the file is read
// first, so a display's elements can be built last to first.
struct Step {
    BaileyLine line;
    BaileyState state;
    int line_counter, trends, datasets, state_counter;
    int current;  // the step of the element before, -1 none
};

bool is_element(int key) {
    switch (key) {
    case bailey_key('p', 'g'):
    case bailey_key('p', 'l'):
    case bailey_key('a', 'c'):
    case bailey_key('c', 'a'):
    case bailey_key('c', 'c'):
    case bailey_key('t', 'x'):
    case bailey_key('e', 's'):
    case bailey_key('r', 'f'):
    case bailey_key('e', 't'):
    case bailey_key('e', 'd'):
    case bailey_key('a', 's'):
    case bailey_key('e', 'i'):
    case bailey_key('e', 'a'):
    case bailey_key('e', 'c'):
    case bailey_key('r', 's'):
    case bailey_key('s', 'n'): return true;
    default: return false;
    }
}

// Reading order: the attribute commands set the state, the counters move,
// and every element command is kept as a step.
void advance(const BaileyLine& line, std::vector<Step>* steps, int* current) {
    BaileyImport& b = bailey();
    BaileyState& s = b.state;
    const bool state_symbol = line.key == bailey_key('r', 's') || line.key == bailey_key('s', 'n');
    if (!state_symbol) b.state_counter = 1;
    switch (line.key) {
    case bailey_key('i', 's'):
        s.interior_style = line.integer(0);
        s.interior_second = line.integer(1);
        break;
    case bailey_key('f', 'c'): s.fill_colour = line.integer(0); break;
    case bailey_key('l', 'c'): s.line_colour = line.integer(0); break;
    case bailey_key('l', 't'): s.line_type = line.integer(0); break;
    case bailey_key('l', 'w'): s.line_width = line.integer(0); break;
    case bailey_key('c', 'h'): s.char_height = line.integer(0); break;
    case bailey_key('c', 's'): s.char_style = line.integer(0); break;
    case bailey_key('t', 'c'): s.text_colour = line.integer(0); break;
    case bailey_key('b', 'c'):
        s.background_first = line.integer(0);
        s.background_second = line.integer(1);
        break;
    case bailey_key('b', 'p'): s.symbol_name = line.text(1); break;
    case bailey_key('e', 't'):
        ++b.trends;
        b.datasets = 0;
        break;
    default: break;
    }
    if (is_element(line.key)) {
        steps->push_back({line, s, b.line_counter, b.trends, b.datasets, b.state_counter, *current});
        if (line.key == bailey_key('e', 'd') || line.key == bailey_key('e', 't'))
            *current = static_cast<int>(steps->size()) - 1;
    }
    if (line.key == bailey_key('e', 's')) {
        s.interior_style = 0;
        s.interior_second = 1;
        s.line_type = 0;
        s.line_width = 1;
    }
    if (line.key == bailey_key('e', 'i') && line.integer(0) == kTouchPointCode && line.integer(1) == 86) ++b.datasets;
    if (state_symbol) ++b.state_counter;
}

void build(const std::vector<Step>& steps, const Step& step) {
    BaileyImport& b = bailey();
    b.state = step.state;
    b.line_counter = step.line_counter;
    b.trends = step.trends;
    b.datasets = step.datasets;
    const BaileyLine& line = step.line;
    const BaileyState& s = b.state;
    b.line = &line;
    switch (line.key) {
    case bailey_key('p', 'g'): bailey_polygon(line); break;
    case bailey_key('p', 'l'): bailey_polyline(line, s.line_width, s.line_colour, s.line_type); break;
    case bailey_key('a', 'c'): bailey_arc(line, false); break;
    case bailey_key('c', 'a'): bailey_arc(line, true); break;
    case bailey_key('c', 'c'): bailey_circle(line); break;
    case bailey_key('t', 'x'): bailey_text(line); break;
    case bailey_key('e', 's'): bailey_symbol(line); break;
    case bailey_key('r', 'f'): bailey_symbol_placement(line); break;
    case bailey_key('e', 't'): bailey_trend(line); break;
    case bailey_key('e', 'd'): bailey_dynamic_element(line); break;
    case bailey_key('a', 's'): bailey_alarm_summary(line); break;
    case bailey_key('r', 's'):
    case bailey_key('s', 'n'):
        if (step.current >= 0)
            bailey_state_symbol(line, steps[static_cast<size_t>(step.current)].line, step.state_counter);
        break;
    case bailey_key('e', 'i'):
        if (line.integer(0) == kTouchPointCode) bailey_touch_point(line);
        break;
    case bailey_key('e', 'a'): bailey_alarm_text(line); break;
    case bailey_key('e', 'c'): bailey_param_text(line); break;
    default: break;
    }
    b.line = nullptr;
}

// An empty drawing of the display's sheet and palette.
void new_display_drawing(bool symbol_mode) {
    dbDeleteDatabase(ctx());
    init_new_drawing();
    size_import_sheet(kSheetWidth, kSheetHeight);
    if (!symbol_mode) set_palette();
}

// A display that does not fit the drawing keeps the objects of the file's
// beginning. Which steps fit is found by building them in the file's order
// until one is refused; the drawing is then built again from those steps,
// last first. Both builds are silent: the first build has said what the
// steps had to say. `takes` tells which steps made entities (or were
// refused one) in the first build; returns how many of the rest are left
// out.
int keep_first_steps(const std::vector<Step>& steps, const std::vector<bool>& takes) {
    const int output = console_output_on();
    console_set_output(0);
    new_display_drawing(false);
    size_t fit = 0;
    {
        ImportLimit probe;
        for (; fit < steps.size(); ++fit) {
            probe.object_begins();
            build(steps, steps[fit]);
            if (!probe.object_ends()) break;
        }
    }
    new_display_drawing(false);
    {
        ImportLimit again;
        for (size_t i = fit; i-- > 0;) build(steps, steps[i]);
    }
    console_set_output(output);
    return static_cast<int>(std::count(takes.begin() + static_cast<std::ptrdiff_t>(fit), takes.end(), true));
}

// A display is built last element first, so that what the file draws
// first lies on top; a symbol's parts keep the file's order. A display that
// passes the entity limit is said once, with how many objects are left out.
void build_all(const std::vector<Step>& steps, bool reverse) {
    ImportLimit limit;
    if (!reverse) {
        for (const Step& st : steps) {
            limit.object_begins();
            build(steps, st);
            limit.object_ends();
        }
        limit.say("the file " + bailey().path);
        return;
    }
    std::vector<bool> takes(steps.size());
    for (size_t i = steps.size(); i-- > 0;) {
        const int asked = limit.entities_asked();
        limit.object_begins();
        build(steps, steps[i]);
        limit.object_ends();
        takes[i] = limit.entities_asked() != asked;
    }
    if (!limit.left_out()) return;
    const int left_out = keep_first_steps(steps, takes);
    ImportLimit said;
    for (int i = 0; i < left_out; ++i) said.count_left_out();
    said.say("the display " + bailey().path);
}

}  // namespace

BaileyImport& bailey() {
    static BaileyImport none;
    return g_import ? *g_import : none;
}

BaileyTagDatabase& bailey_tags() {
    static BaileyTagDatabase t;
    return t;
}

BaileyModeFile& bailey_modes() {
    static BaileyModeFile m;
    return m;
}

bool bailey_symbol_mode() { return bailey().symbol_mode; }
const std::string& bailey_picture_name() { return bailey().picture; }

void bailey_warn(const std::string& text) {
    // The passes after the build speak of the whole display.
    const std::string where = bailey().line ? "Bailey line " + std::to_string(bailey().line_counter)
                                            : std::string("Bailey import");
    console_print(("\n" + where + ": " + text + ".\n").c_str());
}

void bailey_add_command_attr(int entity) {
    const BaileyImport& b = bailey();
    if (!entity || !b.line) return;
    char text[64];
    std::snprintf(text, sizeof text, "%s %d %d - line %d", b.line->name, b.line->integer(0), b.line->integer(1),
                  b.line_counter);
    dbAddAttr(ctx(), entity, "BaileyCommand", 1, text);
}

void bailey_finish(int entity) {
    if (!entity) return;
    bailey_add_command_attr(entity);
    finish_created_entity(entity, {});
}

bool bailey_safe_leaf(const std::string& name) {
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    return name.find_first_of("/\\:$") == std::string::npos;
}

int bailey_place(const std::string& leaf, Point2 a, const Point2* b, double sx, double sy, uint16_t flags, int layer,
                 int depth) {
    if (!bailey_safe_leaf(leaf)) {
        bailey_warn("the symbol name \"" + leaf + "\" is not a plain name; the symbol is not placed");
        return 0;
    }
    const std::string name = "$BAILEY_SYM_DIR/" + leaf;
    Point2 pts[2] = {a, b ? *b : a};
    SymbolParameters p{};
    p.x_scale = sx;
    p.y_scale = sy;
    p.flags = flags;
    // A bare instance: it shows its symbol's definition, and the symbols
    // that stand for tags get their parts once the display is built.
    const int e = new_symbol_entity(pts, 0, b ? 2 : 1, &p, name.c_str(), layer, depth, 0, 1, active_viewport, 1);
    bailey_finish(e);
    return e;
}

void bailey_add_marker(int entity, int sub, const std::vector<int32_t>& values) {
    dbAddSrec(ctx(), entity, RecordType::IMPORT_MARKER, sub, static_cast<int>(values.size() * sizeof(int32_t)),
              values.data());
}

std::string bailey_picture_name_of(const std::string& path) {
    const size_t cut = path.find_last_of("/:\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.size() >= 3) {
        const std::string tail = name.substr(name.size() - 3);
        if (tail[0] == '.' && std::tolower(static_cast<unsigned char>(tail[1])) == 'd' &&
            std::tolower(static_cast<unsigned char>(tail[2])) == 't')
            name.resize(name.size() - 3);
    }
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// Input Bailey File path [Symbol] [Tags path] [Modes path] :
void inbailey(ValueNode* values, char) {
    const char* path = option_text(find_option(opt::inbailey::file, values), 0);
    if (!path) abort_command(ABORT_NORMAL);
    console_print((std::string(path) + "\n").c_str());
    struct stat st {};
    if (stat(path, &st) != 0) {
        report_file_problem(FileUse::read, path, errno);
        abort_command(ABORT_NORMAL);
    }
    // Opened without blocking: a FIFO or a device is refused, not waited on.
    std::unique_ptr<std::FILE, FileCloser> file(gfxOpenInputFile(path, "rb"));
    if (!file) {
        report_file_problem(FileUse::read, path, errno);
        abort_command(ABORT_NORMAL);
    }
    if (st.st_size == 0) {
        print_message("app_msg", msg::app::input_holds_nothing, path);
        abort_command(ABORT_NORMAL);
    }

    const char* tags = option_text(find_option(opt::inbailey::tags, values), 0);
    const char* modes = option_text(find_option(opt::inbailey::modes, values), 0);
    if (tags && !load_side(bailey_tags(), tags)) abort_command(ABORT_NORMAL);
    if (modes && !load_side(bailey_modes(), modes)) {
        bailey_tags().close();
        abort_command(ABORT_NORMAL);
    }
    // The import replaces the open drawing.
    if (drawing_has_unsaved_changes() && is_interactive() &&
        !gfxMessageConfirmDiscard("app_msg", msg::app::discard_unsaved_changes))
        abort_command(ABORT_NORMAL);

    BaileyImport import;
    import.path = path;
    import.picture = bailey_picture_name_of(path);
    import.symbol_mode = find_option(opt::inbailey::symbol, values) != nullptr;
    // A byte-order mark (UTF-8) before the first command is passed over.
    static const char kByteOrderMark[] = "\xEF\xBB\xBF";
    char mark[3] = {0};
    if (std::fread(mark, 1, 3, file.get()) != 3 || std::memcmp(mark, kByteOrderMark, 3) != 0) std::rewind(file.get());
    const long start = std::ftell(file.get());
    if (!import.symbol_mode) {
        // A display begins with "bm 0,", whose line (ended as any line of
        // the file is) is passed over; any other first line is a symbol's
        // first command and is read as such.
        char head[6] = {0};
        const size_t n = std::fread(head, 1, 5, file.get());
        if (n == 5 && std::strncmp(head, "bm 0,", 5) == 0) {
            int c;
            while ((c = std::fgetc(file.get())) != EOF && c != '\n' && c != '\r') {
            }
            if (c == '\r' && (c = std::fgetc(file.get())) != '\n' && c != EOF) std::ungetc(c, file.get());
            ++import.line_counter;
        } else {
            import.symbol_mode = true;
            std::fseek(file.get(), start, SEEK_SET);
        }
    }
    g_import = &import;
    struct Reset {
        ~Reset() { g_import = nullptr; }
    } reset;

    new_display_drawing(import.symbol_mode);

    BaileyLine line;
    std::vector<Step> steps;
    int current = -1;
    for (;;) {
        const BaileyRead r = bailey_read_command(file.get(), &line, &import.line_counter);
        if (r == BaileyRead::END_OF_FILE) break;
        if (r == BaileyRead::CUT) {
            file.reset();
            build_all(steps, !import.symbol_mode);
            print_message("app_msg", msg::app::display_file_ends_in_command, path);
            dbClearUndo(ctx());
            abort_command(ABORT_NORMAL);
        }
        advance(line, &steps, &current);
    }
    build_all(steps, !import.symbol_mode);
    if (!import.symbol_mode) bailey_regenerate_all();
    bailey_rebuild_tagged_symbols();
    bailey_link_trends();
    if (!import.symbol_mode) {
        bailey_page_navigation();
        dbAddAttr(ctx(), kDrawingEntity, "BGMimic", 1, import.picture.c_str());
    }
    dbClearUndo(ctx());
    zoom_extents();
    redraw_all();
}

void bailey_register_commands() { register_command_handler("inbailey", inbailey); }
