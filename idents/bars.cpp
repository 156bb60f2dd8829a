// The identification bars, the right-button popup menus of the canvas, the
// entity filter popup, the coordinate dialog and the array dialog. None of
// them calls a command: they queue characters, strings and key codes, which
// the identification routines read like typed input.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/msgtext.h"
#include "idents/idents_internal.h"
#include "platform/lumwin/lumwin.h"
#include "cmdproc/msg_ids.h"

using namespace idents_detail;

namespace {

// Builds the three button bars, the popup menus and the dialogs from tables, and turns each choice
// into queued input. Bar buttons go through idents_button and menu entries through
// idents_menu_choice; both handle a few codes themselves and leave the rest to queue_keyword. The
// widgets are held in file-level globals: idents_bar_create makes the bars once and must run
// before idents_bar_select has any effect, set_idents_menu makes a menu at its first use, and
// dialogs are made on request. A null global means that the widget does not exist, so the pointers
// have to be cleared whenever a dialog is destroyed.
enum : int { CODE_FILTER = -2, CODE_X0Y0 = 121 };

// One button of a bar: `icon` is an index into kIcons (-1 ends the table), `code` is what
// idents_button receives, a nonzero `gap` puts a separator before the button, and `help` is the
// message number of its help text.
struct IdentsButton {
    int icon;
    int code;
    int gap;
    int help;
};

// The bar tables refer to these names by position: the row with icon 14 shows x0y0.ico. A new name
// therefore belongs at the end, since one put in between would shift the icons of the rows after
// it.
const char* const kIcons[] = {
    "finish.ico", "next.ico",     "back.ico",    "abort.ico",   "free.ico",     "end.ico",      "org.ico",  "mid.ico",
    "near.ico",   "int.ico",      "intof.ico",   "chain.ico",   "generate.ico", "boundary.ico", "x0y0.ico", "close.ico",
    "lockon.ico", "lockoff.ico",  "exclude.ico", "include.ico", "filter.ico",   "window.ico",   "pwin.ico", "winin.ico",
    "winout.ico", "wincross.ico", "prop.ico",    "root.ico",    "network.ico",  "viewport.ico"};

// The buttons keep pointers to these rows as their callback data, so the rows must live as long as
// the bars do. The closing row with icon -1 stops the loop in idents_bar_create.
const IdentsButton kLocationBar[] = {{0, IDENTS_FINISH, 0, msg::intf::finish},
                                     {1, IDENTS_NEXT, 0, msg::intf::next},
                                     {2, IDENTS_BACK, 0, msg::intf::back},
                                     {3, IDENTS_ABORT, 0, msg::intf::abort},
                                     {4, KW_FREEDIG, 1, msg::intf::free_digitise},
                                     {5, KW_END, 1, msg::intf::end_point},
                                     {6, KW_ORIGIN, 0, msg::intf::origin},
                                     {7, KW_MID, 0, msg::intf::mid_point},
                                     {8, KW_NEAR, 0, msg::intf::near_point},
                                     {9, KW_INTOF1, 0, msg::intf::intersection},
                                     {10, KW_INTOF, 0, msg::intf::intersection_of_two},
                                     {14, CODE_X0Y0, 1, msg::intf::viewport_origin},
                                     {15, KW_CLOSE, 0, msg::intf::close},
                                     {11, KW_CHAIN, 1, msg::intf::chain_points},
                                     {12, KW_GENERATE, 0, msg::intf::generate},
                                     {13, KW_BOUNDARY, 0, msg::intf::boundary},
                                     {16, KW_ORTHLOCK, 1, msg::intf::orthogonal_lock},
                                     {17, KW_LOCKOFF, 0, msg::intf::lock_off},
                                     {18, KW_EXCLUDE, 1, msg::intf::exclude},
                                     {19, KW_INCLUDE, 0, msg::intf::include},
                                     {20, CODE_FILTER, 1, msg::intf::entity_filter},
                                     {-1, 0, 0, 0}};

// Some icons and codes are shared with the location bar but carry another help message: icon 15
// with KW_CLOSE is explained here as closing a polygon.
const IdentsButton kEntityBar[] = {
    {0, IDENTS_FINISH, 0, msg::intf::finish},       {1, IDENTS_NEXT, 0, msg::intf::next},
    {2, IDENTS_BACK, 0, msg::intf::back},           {3, IDENTS_ABORT, 0, msg::intf::abort},
    {4, KW_FREEDIG, 1, msg::intf::free_digitise},   {21, KW_WINDOW, 1, msg::intf::window},
    {22, KW_PWINDOW, 0, msg::intf::polygon_window}, {23, KW_INSIDE, 0, msg::intf::inside},
    {24, KW_OUTSIDE, 0, msg::intf::outside},        {25, KW_CROSS, 0, msg::intf::crossing},
    {15, KW_CLOSE, 0, msg::intf::close_polygon},    {11, KW_CHAIN, 1, msg::intf::chain_entities},
    {26, KW_PROPOGATE, 0, msg::intf::propagate},    {27, KW_ROOT, 0, msg::intf::root},
    {28, KW_NETWORK, 0, msg::intf::network},        {29, KW_VIEWPORT, 0, msg::intf::viewport},
    {18, KW_EXCLUDE, 1, msg::intf::exclude},        {19, KW_INCLUDE, 0, msg::intf::include},
    {20, CODE_FILTER, 1, msg::intf::entity_filter}, {-1, 0, 0, 0}};

const IdentsButton kViewBar[] = {{0, IDENTS_FINISH, 0, msg::intf::finish},
                                 {1, IDENTS_NEXT, 0, msg::intf::next},
                                 {2, IDENTS_BACK, 0, msg::intf::back},
                                 {3, IDENTS_ABORT, 0, msg::intf::abort},
                                 {-1, 0, 0, 0}};

// The popup menus, in the widget layer's popup-menu form: submenu, label,
// code ("-" a separator).
#define FILTER_ENTRIES(sub)                                                                                        \
    {sub, "All", KW_ALL}, {sub, "Multiple Select...", 100}, {sub, "-", 0}, {sub, "Cpoint", 39}, {sub, "Line", 40}, \
        {sub, "String", 41}, {sub, "Arc", 42}, {sub, "Ellipse", 43}, {sub, "Spline", 44}, {sub, "Bspline", 45},    \
        {sub, "Bezier", 46}, {sub, "Polygon", 47}, {sub, "Xhatch", 48}, {sub, "Text", 49}, {sub, "Tnode", 50},     \
        {sub, "Dimension", 51}, {sub, "Terminal", 52}, {sub, "Netline", 53}, {                                     \
        sub, "Symbol", 54                                                                                          \
    }

// The submenu names are constants so that the entries belonging to one submenu carry exactly the
// same text.
constexpr const char* kPoint = "Point on Entity";
constexpr const char* kLock = "Lock";
constexpr const char* kFilter = "Entity Filter";
constexpr const char* kWin = "Window";
constexpr const char* kPwin = "Polygon Window";

// The entries that open the location and the entity menu, and those that
// close them.
#define PICK_ENTRIES                                                                                                  \
    {nullptr, "Finish", 102}, {nullptr, "Next", 101}, {nullptr, "Abort", 106}, {nullptr, "Reset", 11},                \
        {nullptr, "Free Digitise", 12}, {nullptr, "Undo", 104}, {nullptr, "-", 0}, {nullptr, "Coordinate...", 103}, { \
        nullptr, "Array...", 9                                                                                        \
    }
#define INCLUDE_ENTRIES {nullptr, "-", 0}, {nullptr, "Include", 26}, {nullptr, "Exclude", 27}, FILTER_ENTRIES(kFilter)

// The numbers in the third column arrive unchanged in idents_menu_choice. Thus 103 opens the
// coordinate dialog, 100 the filter popup, and a number without a case of its own is looked up as
// a keyword.
const GfxMenuEntry kLocationMenu[] = {PICK_ENTRIES,
                                      {nullptr, "X0Y0", 121},
                                      {nullptr, "Local Origin", 7},
                                      {nullptr, "Reference", 10},
                                      {kPoint, "End", 13},
                                      {kPoint, "Origin", 14},
                                      {kPoint, "Near", 16},
                                      {kPoint, "Mid Point", 17},
                                      {kPoint, "Intersection Point", 62},
                                      {kPoint, "Intersection of ...", 18},
                                      {kLock, "X", 20},
                                      {kLock, "Y", 21},
                                      {kLock, "Orthogonal", 19},
                                      {kLock, "Off", 22},
                                      {nullptr, "Generate", 23},
                                      {nullptr, "Chain", 24},
                                      {nullptr, "Boundary", 25},
                                      {nullptr, "Close", 33},
                                      {nullptr, "Continuous", 60},
                                      INCLUDE_ENTRIES};

// Codes 109 to 120 choose a phrase from kWindowWords by position, so those entries and that table
// have to change together. Window "Inside/Cross" is 109 and gives the first phrase; Polygon Window
// "Inside/Outside" is 117 and gives the ninth.
const GfxMenuEntry kEntityMenu[] = {PICK_ENTRIES,
                                    {kWin, "Inside", 112},
                                    {kWin, "Outside", 113},
                                    {kWin, "Cross", 114},
                                    {kWin, "Inside/Cross", 109},
                                    {kWin, "Outside/Cross", 110},
                                    {kWin, "Inside/Outside", 111},
                                    {kPwin, "Inside", 118},
                                    {kPwin, "Outside", 119},
                                    {kPwin, "Cross", 120},
                                    {kPwin, "Inside/Cross", 115},
                                    {kPwin, "Outside/Cross", 116},
                                    {kPwin, "Inside/Outside", 117},
                                    {nullptr, "Polygon Close", 33},
                                    {nullptr, "Chain", 24},
                                    {nullptr, "Viewport", 37},
                                    {nullptr, "Propogate", 61},
                                    {nullptr, "Root", 64},
                                    {nullptr, "Network", 63},
                                    {nullptr, "Marked", 58},
                                    {nullptr, "Last Selected", 65},
                                    INCLUDE_ENTRIES};

const GfxMenuEntry kViewMenu[] = {{nullptr, "Finish", 102},       {nullptr, "Next", 101}, {nullptr, "Abort", 106},
                                  {nullptr, "Reset", 11},         {nullptr, "Undo", 104}, {nullptr, "-", 0},
                                  {nullptr, "Coordinate...", 103}};

// Ordered by menu code, starting at 109. The blank at the end of each phrase separates it from
// whatever is queued next, as queue_blank does for single keywords.
const char* const kWindowWords[12] = {"Window Inside Cross ",  "Window Outside Cross ",  "Window Inside Outside ",
                                      "Window Inside ",        "Window Outside ",        "Window Cross ",
                                      "Pwindow Inside Cross ", "Pwindow Outside Cross ", "Pwindow Inside Outside ",
                                      "Pwindow Inside ",       "Pwindow Outside ",       "Pwindow Cross "};

// The sixteen filter keywords and their entity types.
const int kFilterWords[16] = {KW_CPOINT,    KW_LINE,     KW_STRING,  KW_ARC,   KW_ELLIPSE, KW_SPLINE,
                              KW_BSPLINE,   KW_BEZIER,   KW_POLYGON, KW_HATCH, KW_TEXT,    KW_TNODE,
                              KW_DIMENSION, KW_TERMINAL, KW_NETLINE, KW_SYMBOL};
// Runs parallel to kFilterWords: the same index gives a type's keyword, its entity type and its
// toggle in the filter popup. An entry added to one table needs its partner in the other, and the
// loops and arrays of 16 must grow with them.
const int kFilterTypes[16] = {EntityType::CPOINT,    EntityType::LINE,     EntityType::STRING,  EntityType::ARC,
                              EntityType::ELLIPSE,   EntityType::SPLINE,   EntityType::BSPLINE, EntityType::BEZIER,
                              EntityType::POLYGON,   EntityType::XHATCH,   EntityType::TEXT,    EntityType::TNODE,
                              EntityType::DIMENSION, EntityType::TERMINAL, EntityType::NETLINE, EntityType::SYMBOL};

// Indexed by bar_index, as g_menus is.
GfxWidget g_bars[3] = {};  // locations, entities, views
int g_current = -1;        // index of the current bar, -1 none
GfxWidget g_menus[3] = {};
// Points to one of g_menus or is null; it owns nothing, so clearing it leaves the menu ready for
// the next identification.
GfxWidget g_canvas_menu = nullptr;
// Holds the text that idents_help_text returns, so a returned pointer is good only until the next
// successful call.
std::string g_help;
GfxWidget g_coord = nullptr;  // the coordinate dialog while it exists
// Fields and labels share the index of kFieldLabels and kFieldGroup.
GfxWidget g_coord_fields[8] = {};
GfxWidget g_coord_labels[8] = {};
GfxWidget g_coord_column = nullptr;
GfxWidget g_position[2] = {};
// The group that Apply will type, one of the values in kFieldGroup.
int g_coord_group = 0;

bool widgets() { return gfxInitialized(); }
// True while a macro runs without it being the user's turn, or during a replay. idents_bar_select
// then leaves the bars as they are.
bool unattended() { return (kmac_is_running() && !kmac_user_turn()) || is_replaying(); }

// Without a data directory the path starts at the current one, as in ./images/next.ico.
std::string images_path(const char* name) {
    const char* data = get_kddata();
    std::string path = data ? data : ".";
    return path + "/images/" + name;
}

// A code that has no keyword queues nothing at all. The blank ends the word, so that keywords
// queued one after another stay apart.
void queue_keyword(int code) {
    if (const char* w = idents_keyword(code)) {
        queue_string(w);
        queue_blank();
    }
}

void button_proc(GfxWidget, void* data) { idents_button(static_cast<const IdentsButton*>(data)->code); }

// The message number travels in the data pointer itself; no memory stands behind it.
const char* help_proc(GfxWidget, void* data) {
    return idents_help_text(0, static_cast<int>(reinterpret_cast<intptr_t>(data)));
}

// Gives the index shared by g_bars and g_menus, or -1 for a kind that has neither.
int bar_index(int kind) {
    return kind == IDENT_LOCATIONS ? 0 : kind == IDENT_ENTITIES ? 1 : kind == IDENT_VIEWS ? 2 : -1;
}

void menu_proc(GfxWidget item, void* data) {
    idents_menu_choice(item, static_cast<int>(reinterpret_cast<intptr_t>(data)));
}

// ---- filter popup ----
struct FilterPopup {
    GfxWidget popup;
    GfxWidget toggles[16];
    // When set, switching on a toggle types its keyword and closes the popup; otherwise the
    // toggles only collect a choice until OK.
    bool single;
};
FilterPopup* g_filter = nullptr;

// Does nothing when no popup is open, so it can be called as a precaution. Afterwards the toggles
// are gone too, which is why callers read and queue their choice first.
void close_filter() {
    if (!g_filter) return;
    gfxUnmapWidget(g_filter->popup);
    gfxDestroyWidget(g_filter->popup);
    delete g_filter;
    g_filter = nullptr;
}
void filter_close_proc(GfxWidget, void*) { close_filter(); }
void filter_toggle(GfxWidget w, void* data) {
    // Only a toggle that has just been switched on counts in single mode. In the multiple form the
    // click changes the toggle and nothing is queued yet.
    if (!g_filter || !g_filter->single || !gfxGetToggleState(w)) return;
    queue_keyword(kFilterWords[static_cast<int>(reinterpret_cast<intptr_t>(data))]);
    close_filter();
}
// Greyed toggles keep their state. g_filter is used here without a test, so callers check it
// beforehand.
void filter_set_all(int on) {
    for (auto* t : g_filter->toggles)
        if (gfxIsSensitive(t)) gfxSetToggleState(t, on);
}
void filter_all(GfxWidget, void*) {
    if (g_filter) filter_set_all(1);
}
void filter_none(GfxWidget, void*) {
    if (g_filter) filter_set_all(0);
}
void filter_ok(GfxWidget, void*) {
    if (!g_filter) return;
    // The word for all types goes first, then one word for each ticked type in table order. With
    // Line and Arc ticked, three keywords are queued; with nothing ticked, only the first.
    queue_keyword(KW_ALL);
    for (int i = 0; i < 16; ++i)
        if (gfxIsSensitive(g_filter->toggles[i]) && gfxGetToggleState(g_filter->toggles[i]))
            queue_keyword(kFilterWords[i]);
    close_filter();
}

// ---- coordinate dialog ----
const char* const kFieldLabels[8] = {"X", "Y", "IX", "IY", "IV", "Rad", "IA", "Array"};
// Fields with the same number are typed together: X with Y, IX with IY, IV with Rad, while IA and
// Array stand alone. Partners must be neighbours, because coord_apply recognises the second field
// by the group of the one before it.
const int kFieldGroup[8] = {0, 0, 1, 1, 2, 2, 3, 4};

// Only forgets the widgets and destroys none. Every later call tests g_coord or the single
// pointers, so one left behind would lead to a destroyed widget.
void coord_destroyed() {
    g_coord = nullptr;
    g_coord_column = nullptr;
    for (auto& f : g_coord_fields) f = nullptr;
    for (auto& l : g_coord_labels) l = nullptr;
    g_position[0] = g_position[1] = nullptr;
}
void coord_close_proc(GfxWidget popup, void*) {
    // The pointers are cleared before the popup goes, so that a callback arriving during the
    // teardown finds no dialog.
    coord_destroyed();
    gfxUnmapWidget(popup);
    gfxDestroyWidget(popup);
}
// Greys the labels of the other groups but not their fields, so the user can still edit one of
// those and thereby change the group.
void coord_select_group(int group) {
    g_coord_group = group;
    for (int i = 0; i < 8; ++i)
        if (g_coord_labels[i]) gfxSetSensitive(g_coord_labels[i], kFieldGroup[i] == group);
}
// Gathers the texts of the selected group, has coordinate_group_text turn them into input, and
// queues the result. The dialog stays open, so several positions can be entered in turn.
void coord_apply(GfxWidget, void*) {
    if (!g_coord) return;
    std::string first, second;
    for (int i = 0; i < 8; ++i) {
        if (kFieldGroup[i] != g_coord_group) continue;
        const char* t = gfxGetFieldText(g_coord_fields[i]);
        // The first field of a group, then its partner (X/Y, IX/IY, IV/Rad).
        std::string& slot = (i > 0 && kFieldGroup[i - 1] == g_coord_group) ? second : first;
        slot = t ? t : "";
    }
    char text[256];
    // Refused text sounds the bell and leaves the fields as they are, so the user can correct the
    // entry.
    if (!coordinate_group_text(g_coord_group, first.c_str(), second.c_str(), text, sizeof text)) {
        bell();
        return;
    }
    // An accepted group may still give an empty text, for instance an empty IA field; then nothing
    // is queued.
    if (text[0]) queue_string(text);
}
// Ending an edit in a field selects its group; only Return types it.
void coord_field_changed(GfxWidget, void* data) {
    // The callback data is the index of the field, not a pointer to it.
    coord_select_group(kFieldGroup[static_cast<int>(reinterpret_cast<intptr_t>(data))]);
}
void coord_field_return(GfxWidget w, void* data) {
    // The group is selected first because coord_apply types whichever group is current. It ignores
    // its own arguments, hence the two nulls.
    coord_field_changed(w, data);
    coord_apply(nullptr, nullptr);
}
// Empties the fields of all groups, not only the selected one, and returns to X and Y.
void coord_reset(GfxWidget, void*) {
    for (auto* f : g_coord_fields)
        if (f) gfxSetFieldText(f, "");
    coord_select_group(0);
    if (g_coord_fields[0]) gfxSetInputFocus(g_coord_fields[0]);
}
// The Close button only hides the dialog, so coordinate_dialog can show it again with its texts
// kept. coord_close_proc, by contrast, destroys it.
void coord_close(GfxWidget, void*) {
    if (g_coord) gfxUnmapWidget(g_coord);
}

// ---- array dialog ----
GfxWidget g_array = nullptr;
GfxWidget g_array_field = nullptr;
// Both pointers are cleared after the popup is destroyed, so the next array_dialog starts with a
// new, empty field.
void array_close_proc(GfxWidget popup, void*) {
    gfxUnmapWidget(popup);
    gfxDestroyWidget(popup);
    g_array = g_array_field = nullptr;
}
void array_ok(GfxWidget, void*) {
    if (!g_array) return;
    const char* t = gfxGetFieldText(g_array_field);
    // The text is queued as typed, with no check that it is a number, and before the field is
    // destroyed. An empty field queues nothing, yet the dialog closes either way.
    if (t && *t) {
        queue_string("Array ");
        queue_string(t);
        queue_blank();
    }
    array_close_proc(g_array, nullptr);
}
void array_close(GfxWidget, void*) {
    if (g_array) array_close_proc(g_array, nullptr);
}

// A position left of and above the menu that `item` was chosen from (kept
// a screen position, never one of the placement codes).
struct Placement {
    int x, y;
};
Placement beside_menu(GfxWidget item, int left, int up) {
    int x = 0, y = 0;
    gfxMenuPosition(item, &x, &y);
    // Negative results are cut to 0 because entity_filter_popup also takes negative values as
    // placement codes. A menu at (30, 400) with offsets 50 and 30 gives (0, 370).
    return {std::max(0, x - left), std::max(0, y - up)};
}

// A field's value: absent when empty; false for text that is no number.
bool parse_real(const char* text, double* v, bool* given) {
    *given = false;
    // A null text counts as empty: the call succeeds with `given` false, and `v` keeps its value.
    if (!text) return true;
    while (*text == ' ' || *text == '\t') ++text;
    const char* end = text + std::strlen(text);
    while (end > text && (end[-1] == ' ' || end[-1] == '\t')) --end;
    // Text of blanks alone is an empty field, not an error.
    if (end == text) return true;
    // std::from_chars does not accept a leading plus, so it is skipped here.
    if (*text == '+') ++text;
    auto r = std::from_chars(text, end, *v);
    // The number must reach to the end of the trimmed text, so "12mm" is refused. The finite test
    // is needed because from_chars also reads "inf" and "nan".
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(*v)) return false;
    *given = true;
    return true;
}

}  // namespace

// Returns the height of the tallest button plus 6, or 0 when the widget layer is not running. All
// three bars are built at once and left hidden until idents_bar_select shows one.
int idents_bar_create(GfxWidget parent) {
    if (!widgets()) return 0;
    const IdentsButton* tables[3] = {kLocationBar, kEntityBar, kViewBar};
    int height = 0;
    for (int b = 0; b < 3; ++b) {
        GfxWidget bar = gfxCreateRow(parent, "idents_bar", GFX_BORDER_RAISED, 2, 1);
        for (const IdentsButton* row = tables[b]; row->icon >= 0; ++row) {
            // A gap is made of two stubs: an invisible spacer 2 wide, then a sunken one measuring
            // 4 by 22.
            if (row->gap) {
                gfxCreateStub(bar, 2, 1, GFX_BORDER_NONE);
                gfxCreateStub(bar, 4, 22, GFX_BORDER_SUNKEN);
            }
            const std::string icon = images_path(kIcons[row->icon]);
            // The button gets the table row as its data; the cast only removes const to fit the
            // callback's signature, and button_proc reads the row as const again.
            GfxWidget button = gfxCreateToolButton(bar, kIcons[row->icon], icon.c_str(), nullptr, button_proc,
                                                   const_cast<IdentsButton*>(row));
            gfxSetHelpProc(button, help_proc, reinterpret_cast<void*>(static_cast<intptr_t>(row->help)));
            int w = 0, h = 0;
            gfxWidgetSize(button, &w, &h);
            if (h > height) height = h;
        }
        gfxUnmapWidget(bar);
        g_bars[b] = bar;
    }
    // No bar is shown yet, so the first selection has to map one whatever its kind.
    g_current = -1;
    return height + 6;
}

void idents_button(int code) {
    switch (code) {
    case IDENTS_NEXT: queue_char(':'); break;
    case IDENTS_FINISH: queue_char('\n'); break;
    case IDENTS_BACK: queue_key_code(KEY_BACK); break;
    case IDENTS_ABORT: queue_key_code(KEY_ABORT); break;
    case CODE_X0Y0: queue_string("x0y0 "); break;
    // The negative positions are placement codes, not screen coordinates. The last argument asks
    // for the single form, where one click types one keyword.
    case CODE_FILTER: entity_filter_popup(-2, -2, 1); break;
    default: queue_keyword(code); break;
    }
}

// A message holds two texts divided by '&': flag 0 returns the part before it, any other flag the
// part after. For "Next&Go on" these are "Next" and "Go on". Without an '&', flag 0 gives the
// whole message and the other flags null. An unknown message number also gives null.
const char* idents_help_text(int flag, int number) {
    std::string text;
    if (!msg_text("intf_msg", number, text)) return nullptr;
    const size_t amp = text.find('&');
    if (flag == 0) {
        g_help = text.substr(0, amp);
        return g_help.c_str();
    }
    if (amp == std::string::npos) return nullptr;
    g_help = text.substr(amp + 1);
    return g_help.c_str();
}

void idents_bar_select(int kind) {
    // The bars are created together, so testing the first one is enough to know that
    // idents_bar_create has run.
    if (unattended() || !widgets() || !g_bars[0]) return;
    auto show_only = [](int index) {
        // Hide first: showing a bar lays the window out at once, and with two
        // bars shown for that moment the canvas would shrink and grow again
        // (two repaints of the whole picture).
        for (int b = 0; b < 3; ++b)
            if (b != index) gfxUnmapWidget(g_bars[b]);
        gfxMapWidget(g_bars[index]);
        g_current = index;
    };
    const int index = bar_index(kind);
    // A kind with a bar of its own brings that bar up and enables it. The bar is swapped only when
    // another one is showing, which avoids a needless layout of the window.
    if (index >= 0) {
        if (g_current != index) show_only(index);
        gfxSetSensitive(g_bars[index], 1);
    } else if (kind == -1) {
        // Kind -1 goes back to the location bar, but greyed, so its buttons cannot queue anything.
        show_only(0);
        gfxSetSensitive(g_bars[0], 0);
    } else if (kind == IDENT_NONE) {
        // IDENT_NONE keeps the bar that is showing and greys it, so the layout stays still between
        // identifications. Only when none has been shown yet does the location bar come up.
        if (g_current < 0) show_only(0);
        gfxSetSensitive(g_bars[g_current], 0);
    } else if (g_current >= 0) {
        // Any other kind enables the current bar again without changing which one it is.
        gfxSetSensitive(g_bars[g_current], 1);
    }
}

void show_snap_mode(int code) {
    char text[40];
    // Code 0 stands for no snap mode and shows the keyword of KW_FREEDIG. The literal word is used
    // if the lookup finds nothing.
    const char* word = idents_keyword(code ? code : KW_FREEDIG);
    std::snprintf(text, sizeof text, " [%s]", word ? word : "Freedig");
    prompt_write(text, 2);
}

void set_idents_menu(int kind) {
    const int index = bar_index(kind);
    // A kind without a menu means that there is nothing to choose from: the canvas menu is
    // withdrawn, even when the widget layer is not running.
    if (index < 0) {
        // The identification ends: its filter popup goes with its menu.
        close_filter();
        g_canvas_menu = nullptr;
        return;
    }
    if (!widgets()) return;
    // Each menu is built at its first use and kept in g_menus, so later identifications of the
    // same kind only switch the pointer.
    if (!g_menus[index]) {
        const GfxMenuEntry* table = index == 0 ? kLocationMenu : index == 1 ? kEntityMenu : kViewMenu;
        const size_t count = index == 0   ? std::size(kLocationMenu)
                             : index == 1 ? std::size(kEntityMenu)
                                          : std::size(kViewMenu);
        g_menus[index] = gfxCreatePopupMenuForm("idents_menu", table, static_cast<int>(count), menu_proc);
    }
    g_canvas_menu = g_menus[index];
}

GfxWidget idents_canvas_menu() { return g_canvas_menu; }

void idents_post_menu(int global_x, int global_y) {
    // Without a current menu the click has no effect.
    if (g_canvas_menu) gfxPostPopupMenu(g_canvas_menu, global_x, global_y);
}

void idents_menu_choice(GfxWidget widget, int code) {
    // Window phrases are several words long, so they come from their own table and do not pass
    // through queue_keyword. Code 112 gives index 3, "Window Inside ".
    if (code >= 109 && code <= 120) {
        queue_string(kWindowWords[code - 109]);
        return;
    }
    switch (code) {
    case KW_ARRAY: array_dialog(widget); break;
    case 100: {
        // The popup opens 50 left of and 50 above the menu it was chosen from, in the multiple
        // form with its OK button.
        const Placement at = beside_menu(widget, 50, 50);
        entity_filter_popup(at.x, at.y, 0);
        break;
    }
    case IDENTS_NEXT: queue_char(':'); break;
    case IDENTS_FINISH: queue_char('\n'); break;
    case 103: coordinate_dialog(widget); break;
    case IDENTS_BACK: queue_key_code(KEY_BACK); break;
    case IDENTS_ABORT: queue_key_code(KEY_ABORT); break;
    case CODE_X0Y0: queue_string("X0Y0 "); break;
    // The remaining codes, such as the filter types 39 to 54, are typed as their keywords.
    default: queue_keyword(code); break;
    }
}

// `x` and `y` are a screen position or negative placement codes. `single` 1 gives a popup that
// closes at the first pick, 0 one that collects several types until OK.
void entity_filter_popup(int x, int y, int single) {
    if (!widgets()) return;
    // Only one filter popup exists at a time, so an open one is dropped along with its unconfirmed
    // ticks.
    close_filter();
    g_filter = new FilterPopup{};
    g_filter->single = single != 0;
    g_filter->popup = gfxCreatePopup("idents_qmenu", "Filter");
    gfxSetPopupCloseProc(g_filter->popup, filter_close_proc, nullptr);
    GfxWidget list = gfxCreateColumn(g_filter->popup, "entity_list", GFX_BORDER_NONE, 2, 1);
    for (int i = 0; i < 16; ++i) {
        // The slot tells how the type stands in the present identification: 1 shows it ticked,
        // 0xFF greys it because it cannot be chosen. Single mode starts with every toggle off,
        // since there a tick is the choice itself.
        const uint8_t slot = idents_type_allowed[kFilterTypes[i]];
        const int on = single ? 0 : slot == 1;
        GfxWidget t = gfxCreateToggle(list, idents_keyword(kFilterWords[i]), idents_keyword(kFilterWords[i]), on,
                                      filter_toggle, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        gfxSetSensitive(t, slot != 0xFF);
        g_filter->toggles[i] = t;
    }
    GfxWidget buttons = gfxCreateRow(g_filter->popup, "buttons", GFX_BORDER_NONE, 2, 4);
    // OK, All and None make sense only when several types are collected; the single form needs
    // just Close.
    if (!single) {
        gfxCreateButton(buttons, "ok", "OK", filter_ok, nullptr);
        gfxCreateButton(buttons, "all", "All", filter_all, nullptr);
        gfxCreateButton(buttons, "none", "None", filter_none, nullptr);
    }
    gfxCreateButton(
        buttons, "close", "Close", [](GfxWidget, void*) { close_filter(); }, nullptr);
    gfxMapPopup(g_filter->popup, x, y);
}

void coordinate_dialog(GfxWidget widget) {
    if (!widgets()) return;
    const Placement at = beside_menu(widget, 50, 30);
    // An existing dialog, hidden or not, is moved beside the menu and shown with the texts and
    // group it had.
    if (g_coord) {
        gfxMapPopup(g_coord, at.x, at.y);
        gfxSetInputFocus(g_coord_fields[0]);
        return;
    }
    g_coord = gfxCreatePopup("idents_coord", "Co-ordinate input");
    gfxSetPopupCloseProc(g_coord, coord_close_proc, nullptr);
    gfxCreateLabel(g_coord, "label", "Current position:", 0);
    GfxWidget pos = gfxCreateRow(g_coord, "position", GFX_BORDER_NONE, 2, 4);
    gfxCreateLabel(pos, "label", "X", 0);
    g_position[0] = gfxCreateLabel(pos, "cpfield", "0", 0);
    gfxSetWidgetSize(g_position[0], 120, -1);
    gfxCreateLabel(pos, "label", "Y", 0);
    g_position[1] = gfxCreateLabel(pos, "cpfield", "0", 0);
    gfxSetWidgetSize(g_position[1], 120, -1);
    gfxCreateStub(g_coord, 1, 6, GFX_BORDER_NONE);
    g_coord_column = gfxCreateColumn(g_coord, "fields", GFX_BORDER_NONE, 2, 2);
    // The first six fields go two to a row, the last two get a row each: i runs 0, 2, 4, 6, 7.
    for (int i = 0; i < 8; i += (i < 6 ? 2 : 1)) {
        GfxWidget row = gfxCreateRow(g_coord_column, "row", GFX_BORDER_NONE, 0, 4);
        const int per_row = i < 6 ? 2 : 1;
        for (int k = 0; k < per_row; ++k) {
            g_coord_labels[i + k] = gfxCreateLabel(row, "label", kFieldLabels[i + k], 0);
            // The index passed as callback data lets the field callbacks find the group in
            // kFieldGroup.
            void* index = reinterpret_cast<void*>(static_cast<intptr_t>(i + k));
            g_coord_fields[i + k] = gfxCreateTextField(row, "field", "", 10, coord_field_changed, index);
            gfxSetFieldReturnProc(g_coord_fields[i + k], coord_field_return, index);
        }
    }
    GfxWidget buttons = gfxCreateRow(g_coord, "buttons", GFX_BORDER_NONE, 2, 4);
    gfxCreateButton(buttons, "apply", "Apply", coord_apply, nullptr);
    gfxCreateButton(buttons, "close", "Close", coord_close, nullptr);
    gfxCreateButton(buttons, "reset", "Reset", coord_reset, nullptr);
    coord_select_group(0);
    gfxMapPopup(g_coord, at.x, at.y);
    gfxSetInputFocus(g_coord_fields[0]);
}

// Turns the texts of one group into the words a user would type. False means refused, which
// coord_apply answers with the bell; true may come with an empty `out`. `second` matters only for
// groups 0 to 2, though it must be a number or empty in every case.
bool coordinate_group_text(int group, const char* first, const char* second, char* out, int size) {
    std::string text;
    double a = 0, b = 0;
    bool has_a = false, has_b = false;
    // Text that is no number is refused rather than typed as 0.
    if (!parse_real(first, &a, &has_a) || !parse_real(second, &b, &has_b)) return false;
    char num[64];
    // Appends a word, the formatted number and a blank, reusing `num` for each call.
    auto add = [&](const char* word, double v) {
        format_coordinate(v, num, sizeof num);
        text += word;
        text += num;
        text += ' ';
    };
    switch (group) {
    case 0:
    case 1:
        // The comma stands in for a missing second coordinate. With 5 and 7 the text has the form
        // "x 5 y 7 ", with only 5 it is "x 5 ,", with only 7 it is "y 7 ", and with both fields
        // empty it is a lone comma.
        if (has_a) add(group == 0 ? "x " : "ix ", a);
        if (has_b) add(group == 0 ? "y " : "iy ", b);
        else text += ',';
        break;
    case 2:
        // A vector group with neither value is refused, unlike the groups after it, which accept
        // an empty field and type nothing.
        if (!has_a && !has_b) return false;
        if (has_a) add("iv ", a);
        // The radius keyword: the number reader refuses the longer "radius".
        if (has_b) add("rad ", b);
        break;
    case 3:
        if (has_a) add("ia ", a);
        break;
    case 4:
        if (has_a) {
            // The count is cut to a whole number, so 3.7 is typed as "array 3 ".
            std::snprintf(num, sizeof num, "array %d ", static_cast<int>(a));
            text += num;
        }
        break;
    default: break;
    }
    // A text longer than `size` is cut off but still terminated.
    std::snprintf(out, size_t(size), "%s", text.c_str());
    return true;
}

// Called with each new position; without a dialog it does nothing. "%g" shows six significant
// digits, so 1234567 appears as 1.23457e+06. The labels are for display only and are never read
// back.
void show_current_position(double x, double y) {
    if (!g_coord) return;
    char text[64];
    std::snprintf(text, sizeof text, "%g", x);
    gfxSetLabelText(g_position[0], text);
    std::snprintf(text, sizeof text, "%g", y);
    gfxSetLabelText(g_position[1], text);
}

// Only the column of fields is switched; the buttons lie outside it and stay usable.
void coordinate_dialog_sensitive(int on) {
    if (g_coord && g_coord_column) gfxSetSensitive(g_coord_column, on);
}

void array_dialog(GfxWidget widget) {
    if (!widgets()) return;
    const Placement at = beside_menu(widget, 50, 30);
    // An open array dialog is destroyed and built again, so it always starts empty, unlike the
    // coordinate dialog, which keeps its texts.
    if (g_array) array_close_proc(g_array, nullptr);
    g_array = gfxCreatePopup("idents_array", "Array");
    gfxSetPopupCloseProc(g_array, array_close_proc, nullptr);
    GfxWidget row = gfxCreateRow(g_array, "row", GFX_BORDER_NONE, 2, 4);
    gfxCreateLabel(row, "label", "Array:", 0);
    // The field has no callbacks of its own; its text is read only when OK is pressed.
    g_array_field = gfxCreateTextField(row, "array_data", "", 8, nullptr, nullptr);
    GfxWidget buttons = gfxCreateRow(g_array, "buttons", GFX_BORDER_NONE, 2, 4);
    gfxCreateButton(buttons, "ok", "OK", array_ok, nullptr);
    gfxCreateButton(buttons, "close", "Close", array_close, nullptr);
    gfxMapPopup(g_array, at.x, at.y);
    gfxSetInputFocus(g_array_field);
}
