// The main window: its widgets, the sinks and hooks it installs into the
// command spine (console, prompt, message boxes, waiting for events), the
// menus and toolbar rows, the side menu of view buttons, and the print
// commands.
#include "ui/main_window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>

#include <QSizePolicy>
#include <QWidget>

#include "cmdproc/commands.h"
#include "cmdproc/console.h"
#include "cmdproc/fileerror.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/runner.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/lumsys.h"
#include "platform/lumwin/lumwin.h"
#include "platform/lumwin/lumwin_qt.h"
#include "ui/display.h"
#include "ui/envgrid.h"
#include "ui/moddialog.h"
#include "ui/ui_core.h"

// Builds the window and connects it to the command code in both directions. ui_install_hooks must
// run before main_window_create, which already asks the hooks for the identification bars. After
// that, keys, menus, buttons and dropped files become queued command text or direct view calls,
// while console text, prompts, status values and progress come back through the installed sinks
// and hooks. The widgets in these globals stay null until they are created, so the sinks test them
// and can be called at any time.
GfxWidget main_area, menu_bar, canvas, console_widget, prompt_msg, status_bar, side_menu;
ToolbarEntry* toolbar_list;
int canvas_exposed;
int font_data_switch;

namespace {

// The shortest time between two positions of a progress report.
constexpr std::chrono::milliseconds kProgressInterval{250};

GfxWidget board, prompt_form, button_area, about_popup;
// Keeps the characters that window_title returns, so that pointer is good only until the title is
// next set.
std::string title_text;

// ---- console sinks ----

// What is said while the window is built (a toolbar or an icon that cannot
// be read) waits for the console; without a window it goes to the standard
// output stream.
std::string early_console;
// True from the creation of the main area until flush_early_console.
bool window_building = false;

// The console widget is preferred, then the store while the window is being built, then standard
// output. The order matters: once the console exists, text must not go into a store that has
// already been emptied.
void sink_console(const char* text) {
    if (console_widget) gfxREConsoleAppend(console_widget, text);
    else if (text && window_building) early_console += text;
    else if (text) std::fputs(text, stdout);
}

// Runs when the console has just been made, and also when the menu bar cannot be loaded. In the
// second case there is no console, and the collected messages reach standard output instead of
// being lost.
void flush_early_console() {
    window_building = false;
    if (early_console.empty()) return;
    if (console_widget) gfxREConsoleAppend(console_widget, early_console.c_str());
    else std::fputs(early_console.c_str(), stdout);
    early_console.clear();
}
void sink_console_erase_char() {
    if (console_widget) gfxREConsoleEraseChar(console_widget);
}
void sink_prompt_field(const char* text) {
    if (status_bar) gfxSetStatusString(status_bar, text);
}
void sink_label_show(const char* text) {
    if (!prompt_msg) return;
    // The text is set before the label is shown, so the previous prompt does not appear for a
    // moment.
    gfxSetLabelText(prompt_msg, text);
    gfxMapWidget(prompt_msg);
}
void sink_label_hide() {
    if (prompt_msg) gfxUnmapWidget(prompt_msg);
}

// ---- window hooks of the command spine ----

void empty_timeout(void*) {}
void hook_wait_for_event() {
    // The timer gives gfx1Event something to handle after 200 ms, so the command code gets control
    // back even if the user does nothing.
    gfxAddTimeout(200, empty_timeout, nullptr);
    gfx1Event();
}
void hook_flush() { gfxFlushInput(); }
void hook_beep() { gfxBeep(); }
void hook_message_box(msg::Of<msg::kelda_msg> number, const char* argument) {
    gfxMessageBox("kelda_msg", number, argument ? argument : "");
}
void hook_io_message(const char* path, int mode) { gfxIOMessage(path, mode); }
void hook_warning_box(const char* text) { gfxPopupMessageDialog(text, GFX_MESSAGE_WARNING); }

void pulldown_select(GfxWidget item, void* data) {
    (void)item;
    // An item without a command text carries null, and that is what opens the About box.
    if (!data) {
        about_box();
        return;
    }
    menu_item_select(static_cast<const char*>(data));
}

// Returns 1 when the menu was made and 0 for a negative count or a menu that could not be created.
// Without a menu bar of its own the caller gets the main one.
int hook_create_pulldown(GfxWidget menubar, const char* name, const MenuEntrySpec* entries, int count) {
    if (count < 0) return 0;
    std::vector<std::string> texts;
    std::vector<const char*> ptrs;
    texts.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) texts.push_back(entries[i].text ? entries[i].text : "-");
    // The pointers are collected only after all strings are in place. A short string keeps its
    // characters inside itself, so a vector that grew would leave earlier pointers behind.
    for (auto& t : texts) ptrs.push_back(t.c_str());
    GfxWidget bar = menubar ? menubar : menu_bar;
    GfxWidget menu = gfxCreatePulldownMenuWidget(bar, name, ptrs.data(), count, -1, pulldown_select);
    if (!menu) return 0;
    int item = 0;
    for (int i = 0; i < count; ++i) {
        // Items are numbered without the separators: for Open, a separator and Exit, the items are
        // 0 and 1, while i runs from 0 to 2.
        if (!entries[i].text) continue;  // separators have no item
        GfxWidget w = gfxMenuItem(menu, item++);
        if (!w) continue;
        // The menu bar lives for the whole run; its command texts are kept
        // here with it.
        static std::deque<std::string> command_texts;
        const char* text = nullptr;
        // A deque does not move its elements when it grows at the end, so the pointers already
        // given to earlier menu items stay good.
        if (entries[i].command_text) text = command_texts.emplace_back(entries[i].command_text).c_str();
        gfxSetUserData(w, const_cast<char*>(text));
        if (entries[i].bold) gfxSetBold(w, 1);
    }
    return 1;
}

void hook_menubar_sensitive(int flag) { menubar_set_sensitive(flag); }

// ---- toolbar and side menu ----

void toolbar_activate(GfxWidget, void* data) {
    // The entry belongs to toolbar_list, whose address toolbar_load gave to the button. An entry
    // without a command does nothing.
    auto* e = static_cast<ToolbarEntry*>(data);
    // A button starts its own command line, as a menu item does: whatever
    // line is open (its dialog showing, a pick waiting) is abandoned first,
    // so that no character of the command is typed into it.
    if (e && e->command && *e->command) menu_item_select(e->command);
}

// The action is the case number in side_action, and the help is a message number in kelda_msg. A
// new button needs all three to agree.
struct SideButton {
    const char* icon;
    int action;
    int help;
};

// The table is static because the buttons keep the addresses of its entries as their data.
const SideButton kSideButtons[] = {
    {"redraw.ico", 0, 50},   {"zoom_win.ico", 1, 51}, {"zoom_draw.ico", 2, 52},  {"zoom_ext.ico", 3, 53},
    {"zoom_in.ico", 4, 54},  {"zoom_out.ico", 5, 55}, {"zoom_prev.ico", 6, 243}, {"zoom_next.ico", 7, 244},
    {"scr_left.ico", 8, 56}, {"scr_up.ico", 9, 57},   {"scr_right.ico", 10, 58}, {"scr_down.ico", 11, 59},
    {"scr_win.ico", 12, 60}, {"image.ico", 13, 212},  {"find.ico", 14, 220},
};

void side_action(GfxWidget, void* data) {
    const auto* b = static_cast<const SideButton*>(data);
    int w = 0, h = 0;
    gfxCanvasSize(canvas, &w, &h);
    switch (b->action) {
    case 0: view_redraw(0); break;
    case 1: set_drag_mode(1, 0); break;
    case 2: zoom_drawing(); break;
    case 3: zoom_extents(); break;
    case 4: view_zoom_in(50); break;
    case 5: view_zoom_out(50); break;
    case 6: view_zoom_previous(); break;
    case 7: view_zoom_next(); break;
    // The scroll buttons move by half the canvas, so half of the old picture stays in sight: 500
    // pixels on a canvas 1000 wide. Left and up are positive, right and down negative.
    case 8: view_scroll_pixels(w / 2, 0); break;
    case 9: view_scroll_pixels(0, h / 2); break;
    case 10: view_scroll_pixels(-w / 2, 0); break;
    case 11: view_scroll_pixels(0, -h / 2); break;
    case 12: set_drag_mode(2, 0); break;
    case 13: named_views_popup(); break;
    case 14:
        if (ui_hooks().open_find_panel) ui_hooks().open_find_panel();
        break;
    default: break;
    }
}

// One slot for all buttons: the returned text lasts only until the next call of side_help.
std::string help_slot;
const char* side_help(GfxWidget, void* data) {
    const auto* b = static_cast<const SideButton*>(data);
    std::string t;
    char* m = gfxGetMsgText("kelda_msg", b->help);
    // The message is copied so that the system's block can be freed at once. A message that is not
    // found gives an empty help text.
    if (m) {
        help_slot = m;
        gfxFreeSys(&m, 1);
    } else {
        help_slot.clear();
    }
    return help_slot.c_str();
}

void side_menu_create(GfxWidget parent) {
    side_menu = gfxCreateColumn(parent, "side_menu", GFX_BORDER_NONE, 0, 0);
    button_area = gfxCreateColumn(side_menu, "button_area", GFX_BORDER_RAISED, 2, 1);
    // The loop variable must be a reference. The address of a copy would be dead as soon as the
    // loop went on, but the buttons use it at every click.
    for (const SideButton& b : kSideButtons) {
        std::string path = image_path(b.icon);
        GfxWidget w = gfxCreateToolButton(button_area, b.icon, path.c_str(), nullptr, side_action,
                                          const_cast<SideButton*>(&b));
        if (w) gfxSetHelpProc(w, side_help, const_cast<SideButton*>(&b));
    }
}

// Closing destroys the window, so the pointer is cleared and about_box builds a new one next time.
// The OK button only hides it, and the same window is then shown again.
void about_close(GfxWidget popup, void*) {
    gfxDestroyWidget(popup);
    about_popup = nullptr;
}
void about_ok(GfxWidget, void*) {
    if (about_popup) gfxUnmapWidget(about_popup);
}

// The images of the data folder are read as every file the program reads
// for itself is; each one that cannot be shown is said once, and the
// program goes on without it.
std::set<std::string> refused_images;

bool read_image(const char* path, std::string* bytes) {
    // A path refused once fails quietly without being read again, however many buttons use that
    // image.
    if (refused_images.count(path)) return false;
    if (read_program_file(path, bytes)) return true;
    // A missing file is not remembered, so an image that turns up later can still be read.
    if (gfxInputFileState(path) != InputFile::missing) refused_images.insert(path);
    return false;
}

void refuse_image(const char* path, bool empty) {
    // The insertion succeeds only the first time, which limits the report to one for each path.
    if (refused_images.insert(path).second)
        report_program_file(path, empty ? msg::app::reason_empty : msg::app::reason_no_image);
}

}  // namespace

UiHooks& ui_hooks() {
    // Made on the first call with all hooks null, so the order in which modules install theirs
    // does not matter. A caller tests a hook before using it.
    static UiHooks h{};
    return h;
}

const char* data_folder() {
    const char* d = get_gfxdata();
    // Without a configured folder the relative name is used, which depends on the working
    // directory.
    return d ? d : "data";
}

// The result lies in one buffer that the next call overwrites. Use it at once or copy it, as
// side_menu_create does.
const char* image_path(const char* name) {
    static std::string buf;
    buf = path_join(data_folder(), "images", name ? name : "");
    return buf.c_str();
}

const char* banner_text() { return "QUARN 4.0 - drawing editor for process flowsheets and operator pictures\n"; }

void set_window_title(const char* name) {
    title_text = "QUARN 4.0 - ";
    title_text += name ? name : "";
    // The prefix takes 12 of the 256 bytes, which leaves 244 for the name.
    if (title_text.size() > 256) title_text.resize(256);
    gfxSetTitle(title_text.c_str());
}

const char* window_title() { return title_text.c_str(); }

void status_help_text(const char* text) {
    if (status_bar) gfxSetStatusHelp(status_bar, text ? text : "");
}

// Values from 0 up are positions, -1 begins a report and -2 ends it.
void status_progress(int value, const char* text) {
    // A position is shown at most every kProgressInterval; the start and the
    // end always are. The canvas is not painted between them.
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last_shown;
    static int last_value = -1;
    const Clock::time_point now = Clock::now();
    if (value >= 0) {
        // If 10 is shown at 0 ms, 11 at 100 ms is dropped and 12 at 260 ms is shown. A dropped
        // value leaves last_shown alone, so the interval counts from the last position really
        // shown.
        if (value == last_value || now - last_shown < kProgressInterval) return;
        last_value = value;
    } else {
        // Forgets the last position, so a new report may begin with the value on which the
        // previous one ended.
        last_value = -1;
    }
    last_shown = now;
    // The picture is held before the bar is drawn and the input flushed, and released only after
    // the last flush, so that no flush in between can paint the canvas.
    if (value == -1) hold_canvas_picture(1);
    if (status_bar) gfxStatusProgress(status_bar, value, text);
    gfxFlushInput();
    if (value == -2) hold_canvas_picture(0);
}

void progress_callback(int value) { status_progress(value, nullptr); }

void menubar_set_sensitive(int flag) {
    if (menu_bar) gfxSetSensitive(menu_bar, flag);
}

// Fills the seven fields in the order of the widths set in main_window_create, and the title with
// them. It does nothing until the status bar exists.
void status_update() {
    if (!status_bar) return;
    static const char* const units[] = {"mm", "cm", "M", "km", "inch", "feet", "mile"};
    StatusValues v{};
    status_values(&v);
    char buf[128];
    std::snprintf(buf, sizeof buf, "Lay %d", v.layer);
    gfxSetStatusValue(status_bar, 0, buf);
    std::snprintf(buf, sizeof buf, "Dep %d", v.depth);
    gfxSetStatusValue(status_bar, 1, buf);
    // A grid of 5 with snapping off reads "Grid 5 off", while "Grid off" alone means that there is
    // no grid.
    if (v.has_grid) std::snprintf(buf, sizeof buf, "Grid %g %s", v.grid_dx, v.grid_snap ? "on" : "off");
    else std::snprintf(buf, sizeof buf, "Grid off");
    gfxSetStatusValue(status_bar, 2, buf);
    std::snprintf(buf, sizeof buf, "Lw %d", v.weight);
    gfxSetStatusValue(status_bar, 3, buf);
    std::snprintf(buf, sizeof buf, "Ls %d", v.hard_font);
    gfxSetStatusValue(status_bar, 4, buf);
    std::snprintf(buf, sizeof buf, "Th %g", v.text_height);
    gfxSetStatusValue(status_bar, 5, buf);
    // A unit number outside the table gives an empty name instead of a read past its end.
    const char* u = v.units >= 0 && v.units < 7 ? units[v.units] : "";
    std::snprintf(buf, sizeof buf, "%gx%g %s", v.sheet_w, v.sheet_h, u);
    gfxSetStatusValue(status_bar, 6, buf);
    set_window_title(drawing_name[0] ? drawing_name : "Unnamed");
}

// The user's own file in the home folder comes before the one in the data folder; null means that
// neither can be used. The pointer refers to the static path and changes with the next call.
const char* toolbar_file(bool report) {
    static std::string path;
    // Anything but a regular file at a name is passed by, and said with report.
    const auto usable = [report](const std::string& at) {
        const InputFile state = gfxInputFileState(at.c_str());
        // A missing file is normal and stays unreported. Something else at that name, such as a
        // folder, is reported, and the search goes on.
        if (report && state != InputFile::regular && state != InputFile::missing)
            report_file_problem(FileUse::read, at.c_str(), 0);
        return state == InputFile::regular;
    };
    const char* home = std::getenv("HOME");
    if (home && *home) {
        path = path_join(home, "toolbar.dat");
        if (usable(path)) return path.c_str();
    }
    path = path_join(data_folder(), "toolbar.dat");
    return usable(path) ? path.c_str() : nullptr;
}

void toolbar_load(GfxWidget parent, int) {
    toolbar_free(toolbar_list);
    // Read as every file the program reads for itself is; a file that is
    // empty, or whose last line has no line end, is said.
    const char* file = toolbar_file(true);
    std::string text;
    if (!file || !read_program_file(file, &text)) return;
    // A file of nothing but blanks and line ends counts as empty and leaves the window without
    // toolbar rows.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        report_program_file(file, msg::app::reason_empty);
        return;
    }
    // This is only a report; the text is still parsed as it stands.
    if (const int unended = gfxUnendedLastLine(text))
        report_program_file(file, msg::app::file_last_line_unended, std::to_string(unended));
    toolbar_list = toolbar_parse_text(text);
    if (!toolbar_list) return;
    GfxWidget column = gfxCreateColumn(parent, "toolbar_rows", GFX_BORDER_NONE, 0, 0);
    GfxWidget row = nullptr;
    int row_number = -1;
    std::string images = path_join(data_folder(), "images");
    for (ToolbarEntry* e = toolbar_list; e; e = e->next) {
        // A row begins whenever the number differs from that of the entry before: rows 0, 0, 1
        // make two rows. A number that returns later begins another row.
        if (!row || e->row != row_number) {
            row = gfxCreateRow(column, "toolbar_row", GFX_BORDER_RAISED, 2, 1);
            row_number = e->row;
        }
        // An entry without an icon is a separator: a small gap and a sunken upright bar. It gets
        // no widget.
        if (!e->icon) {
            gfxCreateStub(row, 2, 1, GFX_BORDER_NONE);
            gfxCreateStub(row, 4, 22, GFX_BORDER_SUNKEN);
            continue;
        }
        std::string path = toolbar_icon_path(e->icon, images);
        const char* help = e->tooltip && *e->tooltip ? e->tooltip : nullptr;
        // The button keeps the address of its entry, so the list must live as long as the buttons
        // do.
        e->widget = gfxCreateToolButton(row, e->icon, path.c_str(), help, toolbar_activate, e);
    }
}

// Returns null if the main area or the menu bar cannot be made. The order counts: the drawing
// context and the image reader come before the widgets that need them, and the first drawing comes
// when all widgets exist.
GfxWidget main_window_create() {
    drawing_context_create(data_folder());
    // Must be set before the first button with an icon, so that toolbar and side menu images go
    // through read_image and refuse_image.
    gfxSetImageReader({read_image, refuse_image});
    main_area = gfxCreateMainArea("main_area");
    if (!main_area) return nullptr;
    window_building = true;
    // The default colours are put in place before the canvas and the first drawing are made.
    if (ui_hooks().reset_display_colours) ui_hooks().reset_display_colours();

    menu_bar = gfxCreateMenuBar(gfxToplevel(), "menu_bar");
    if (!menubar_load(menu_bar)) {
        flush_early_console();
        return nullptr;
    }

    board = gfxCreateColumn(main_area, "board", GFX_BORDER_NONE, 0, 0);
    int bars = ui_hooks().idents_bar_create ? ui_hooks().idents_bar_create(board) : 0;
    toolbar_load(board, bars);

    GfxWidget centre = gfxCreateRow(main_area, "centre", GFX_BORDER_NONE, 0, 2);
    gfxSetStretch(centre, 1);
    GfxWidget splitter = gfxCreateSplitter(centre, "splitter", 1);
    gfxSetStretch(splitter, 1);
    int console_height = 0;
    // A stored console height is taken from 860: with 200 the canvas gets 660. Without a stored
    // value the canvas gets 800 and the console 140.
    int h = 800;
    if (gfxReadRegdbValue("geometry", "embedded_console", &console_height)) h = 860 - console_height;
    canvas = gfxCreateCanvas(splitter, "canvas", 1000, h, canvas_expose, nullptr);
    gfxSetUserData(canvas, nullptr);  // display window 0
    gfxSetCanvasMouseHandler(canvas, drawing_window_mouse, nullptr);
    gfxSetKeyHandler(gfxToplevel(), canvas_key);
    gfxSetCanvasDropHandler(canvas, canvas_drop);
    console_widget = gfxCreateREConsoleWidget(splitter, 4, 10);
    // Done as soon as the console exists, so the early messages stand before anything said later.
    flush_early_console();
    gfxSetStretch(canvas, 1);
    gfxSetSplitterSizes(splitter, h, console_height > 0 ? console_height : 140);

    prompt_form = gfxCreateForm(main_area, "prompt_form", GFX_BORDER_FRAMED, 1);
    prompt_msg = gfxCreateLabel(prompt_form, "prompt_msg", "", 1);
    // The label keeps its room while hidden: a prompt shown or hidden by each
    // command must not resize the canvas, which repaints the whole picture.
    if (QWidget* label = gfxQWidget(prompt_msg)) {
        QSizePolicy policy = label->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        label->setSizePolicy(policy);
    }
    status_bar = gfxCreateStatusBar(gfxToplevel(), "status_bar");
    static const int widths[7] = {7, 8, 10, 5, 5, 7, 16};
    gfxInitStatusValues(status_bar, 7, widths);

    side_menu_create(centre);

    // Shows the bars in their resting state.
    if (ui_hooks().idents_bar_select) ui_hooks().idents_bar_select(0);  // no identification running
    gfxUnmapWidget(prompt_msg);
    gfxSetStatusString(status_bar, "Command ?");

    // The new drawing comes before the status line and the background, which are then set from its
    // values and colours.
    init_new_drawing();
    gfxInitFinderTool();
    status_update();
    gfxSetBackground(canvas, display_colour(0));
    return main_area;
}

// The first expose may come before there is a display; then nothing is drawn and only the flag is
// set.
void canvas_expose(GfxWidget, void*) {
    if (have_display()) view_redraw(0);
    canvas_exposed = 1;
}

// Keys are tried in a fixed order. Arrows, Home and the page keys move the view at once, even in
// the middle of a command. While kmac_is_running says so, all other keys are swallowed, except
// that Escape stops the run. What is left goes into the input queue like typing.
void canvas_key(int code) {
    if (!canvas || !gfxIsMapped(canvas)) return;
    int w = 0, h = 0;
    gfxCanvasSize(canvas, &w, &h);
    switch (code) {
    // An arrow key moves by a twentieth of the canvas, 50 pixels on a width of 1000, with the same
    // signs as the scroll buttons.
    case GFX_KEY_LEFT: view_scroll_pixels(w / 20, 0); return;
    case GFX_KEY_RIGHT: view_scroll_pixels(-w / 20, 0); return;
    case GFX_KEY_UP: view_scroll_pixels(0, h / 20); return;
    case GFX_KEY_DOWN: view_scroll_pixels(0, -h / 20); return;
    case GFX_KEY_HOME: zoom_drawing(); return;
    case GFX_KEY_PAGE_UP: view_zoom_in(5); return;
    case GFX_KEY_PAGE_DOWN: view_zoom_out(5); return;
    default: break;
    }
    if (kmac_is_running()) {
        if (code == GFX_KEY_ESCAPE && ui_hooks().kmac_stop) ui_hooks().kmac_stop();
        return;
    }
    // Escape cancels the pick or the line in progress as the cancel button
    // of the identification bar does; its low byte would type a comma.
    if (code == GFX_KEY_ESCAPE) queue_key_code(KEY_ABORT);
    else if (code == GFX_KEY_BACKSPACE) queue_key_code(KEY_BACK);
    else if (code == GFX_KEY_RETURN) queue_char('\n');
    else if (const int c = gfxKeyCharacter(code); c >= 0x80) {
        // A letter outside ASCII goes in as UTF-8, the same as one typed
        // into a dialog's field.
        std::string utf8;
        // The letter é, 0xE9, goes in as the two bytes C3 A9.
        gfxAppendUtf8(utf8, static_cast<unsigned>(c));
        queue_string(utf8.c_str());
    } else {
        // A key without a character, marked by a negative c, sends the low byte of its code.
        queue_char(static_cast<char>(c >= 0 ? c : code & 0xff));
    }
}

void canvas_drop(const char* const* files, int count) {
    if (count <= 0 || !files) return;
    if (count > 1) {
        gfxMessageBox("kelda_msg", msg::kelda::drop_one_file);
        return;
    }
    // Must come before the queueing below, because the name is placed between quotes in a command
    // line.
    if (!dropped_path_acceptable(files[0])) {
        // Typed between quotes, such a name could end its text early and
        // type further commands.
        std::string t =
            "The file name cannot be opened from a drop: it holds a double quote, "
            "a backslash or a control character.";
        gfxPopupMessageDialog(t.c_str(), GFX_MESSAGE_WARNING);
        return;
    }
    // The three pieces form one command line, as if the user had typed it, so a drop follows the
    // same path as the open command.
    queue_string("Open Graphic Name \"");
    queue_string(files[0]);
    queue_string("\" :");
}

void exit_request() {
    if (drawing_has_unsaved_changes()) {
        // If the user does not confirm, nothing has been touched yet and the program goes on.
        if (!gfxMessageConfirmDiscard("app_msg", msg::app::exit_despite_unsaved_changes)) return;
    }
    // The geometry is saved while the window still exists.
    gfxSaveToplevelGeometry();
    gfxDestroyToplevel();
    std::fflush(stdout);
    std::exit(0);
}

void about_box() {
    // Built on first use and then kept until it is closed by its frame.
    if (!about_popup) {
        about_popup = gfxCreatePopup("about_box", "About QUARN");
        gfxSetPopupCloseProc(about_popup, about_close, nullptr);
        gfxSetPopupTransient(about_popup);
        gfxCreateLabel(about_popup, "about_product", "QUARN", 1);
        gfxCreateLabel(about_popup, "about_version", "Version 4.0", 0);
        GfxWidget pics = gfxCreateRow(about_popup, "about_pictures", GFX_BORDER_NONE, 4, 8);
        gfxCreateImage(pics, image_path("about1.png"));
        gfxCreateImage(pics, image_path("about2.png"));
        gfxCreateLabel(about_popup, "about_text",
                       "Drawing editor for process flowsheets and operator-station pictures.\n"
                       "Built by the Quarn developers.",
                       0);
        gfxCreateButton(about_popup, "about_ok", "OK", about_ok, nullptr);
    }
    gfxMapWidget(about_popup);
}

void ui_install_idents();

void ui_install_hooks() {
    ui_install_idents();
    // The braces set all sinks to null first, so one that is not assigned here is null and not
    // random.
    ConsoleSinks s{};
    s.console_append = sink_console;
    s.console_erase_char = sink_console_erase_char;
    s.prompt_field_set = sink_prompt_field;
    s.prompt_label_show = sink_label_show;
    s.prompt_label_hide = sink_label_hide;
    console_set_sinks(s);
    // A reference to the one shared table, so each assignment takes effect at once. The
    // redraw_entity hook set by ui_install_idents stays as it is.
    CmdHooks& h = cmd_hooks();
    h.wait_for_event = hook_wait_for_event;
    h.flush_window_input = hook_flush;
    h.hold_canvas_picture = hold_canvas_picture;
    h.beep = hook_beep;
    h.set_cursor = canvas_cursor;
    h.menubar_set_sensitive = hook_menubar_sensitive;
    h.status_update = status_update;
    h.redraw_all = redraw_changes;
    h.clear_all_tmpgfx = clear_temporary_graphics;
    h.message_box = hook_message_box;
    h.io_message = hook_io_message;
    h.warning_box = hook_warning_box;
    h.create_pulldown = hook_create_pulldown;
    h.undo_ignore = dbUndoIgnore;
    // The context is read when the hook is called, not when it is installed, so installing before
    // a drawing exists is fine and a later change of context is followed.
    h.undo_begin = [](const char* label) { dbInitUndo(drawing_context, label); };
    h.undo_end = [] { dbDropUnchangedUndo(drawing_context); };
    h.attribute_type = [](const char* name) { return dbAttrType(drawing_context, name); };
    h.attribute_spelling = [](const char* name) {
        // The name is looked up without regard to case, and the spelling stored in the drawing is
        // returned.
        return dbAttrName(drawing_context, dbFindAttrAnyCase(drawing_context, name));
    };
    moddialog_install_hooks();
    envlayer_install_hooks();
}

// ---- print commands ----

// Print Window :
void ep_print(ValueNode*, char) {
    if (!have_display()) return;
    // The page is matched to the sheet before the dialog opens, so the dialog starts from the
    // current sheet size.
    plot_page_follows_sheet();
    gfxPopupPlotTool(GFX_PLOT_PRINT, drawing_name[0] ? drawing_name : "Unnamed", plot_redraw, nullptr);
}

// Setup Page :
void ep_pagesetup(ValueNode*, char) {
    if (!have_display()) return;
    plot_page_follows_sheet();
    // Only a result of 0 from the dialog leads to plot_page_set_up; any other result skips it.
    if (gfxPopupPlotTool(GFX_PLOT_PAGE_SETUP, drawing_name[0] ? drawing_name : "Unnamed", plot_redraw, nullptr) == 0)
        plot_page_set_up();
}

void ui_register_commands() {
    register_command_handler("ep_print", ep_print);
    register_command_handler("ep_pagesetup", ep_pagesetup);
}
