// Identification of locations, entities and views.
//
// Every command that needs points or entities from the user calls one of
// identify_locations, identify_entities or identify_views. All three read
// through read_location, which takes the next answer from the single input
// stream: a pick, a keyword of the identification keyword table, typed
// coordinates, or a control answer (':', newline, back, abort). The bars and
// popup menus of the main window only type these same words.
#pragma once

#include <cstdint>

#include "platform/lumdb/lumdb.h"
#include "platform/lumsys/msgid.h"
#include "platform/lumwin/lumwin.h"

// The prompts are numbers of kelda_msg (msg::Of, platform/lumsys/msgid.h).
namespace msg {
struct kelda_msg;
struct app_msg;
}  // namespace msg

struct IdentsResult {
    uint16_t count;     // answers
    uint16_t capacity;  // slots allocated in the arrays
    char end;           // ':' ask for more, '\n', or 0 (aborted entity identification)
    uint8_t* codes;     // ghost turn code per point (flags 0x400 / 0x20000), else null
    Point2* points;     // locations; for entities only under flag 0x100
    int16_t* ids;       // entity numbers (view numbers for identify_views)
};

// EntityTypeMask (lumdb records): bit t of words[0] allows entity type t,
// bit t of words[1] type 32 + t; a null mask allows every type.

// What a location caller may drag along.
struct IdentsGhost {
    int32_t entity;  // the dragged entity (a 16-bit entity number)
    double angle;    // turn of one button-2 click without quarter steps
};

// Keyword codes (the code of a keyword is its number in the table).
enum IdentsKeyword : int {
    KW_X = 1,
    KW_Y,
    KW_IX,
    KW_IY,
    KW_IV,
    KW_RAD,
    KW_LORG,
    KW_IA,
    KW_ARRAY,
    KW_REFERENCE,
    KW_RESET,
    KW_FREEDIG,
    KW_END,
    KW_ORIGIN,
    KW_VERTEX,
    KW_NEAR,
    KW_MID,
    KW_INTOF,
    KW_ORTHLOCK,
    KW_LOCKX,
    KW_LOCKY,
    KW_LOCKOFF,
    KW_GENERATE,
    KW_CHAIN,
    KW_BOUNDARY,
    KW_INCLUDE,
    KW_EXCLUDE,
    KW_SMALL,
    KW_MEDIUM,
    KW_LARGE,
    KW_WINDOW,
    KW_PWINDOW,
    KW_CLOSE,
    KW_INSIDE,
    KW_OUTSIDE,
    KW_CROSS,
    KW_VIEWPORT,
    KW_ALL,
    KW_CPOINT,
    KW_LINE,
    KW_STRING,
    KW_ARC,
    KW_ELLIPSE,
    KW_SPLINE,
    KW_BSPLINE,
    KW_BEZIER,
    KW_POLYGON,
    KW_HATCH,
    KW_TEXT,
    KW_TNODE,
    KW_DIMENSION,
    KW_TERMINAL,
    KW_NETLINE,
    KW_SYMBOL,
    KW_ENTITY,
    KW_ID,
    KW_ATTRIBUTE,
    KW_MARKED,
    KW_IMAGE,
    KW_CONTINUOUS,
    KW_PROPOGATE,
    KW_INTOF1,
    KW_NETWORK,
    KW_ROOT,
    KW_LAST,
    KW_COUNT = KW_LAST
};

// Answers of read_location besides keyword codes.
enum : int {
    IDENTS_LOCATION = -1,
    IDENTS_NEXT = 101,    // ':'
    IDENTS_FINISH = 102,  // newline or '|'
    IDENTS_BACK = 104,
    IDENTS_ARRAY = 105,  // an Array count was given
    IDENTS_ABORT = 106,
    IDENTS_BUTTON2 = 123,
};

// Bits of IdentsState::mode_bits.
enum IdentsModeBit : int {
    IDENTS_EXCLUDING = 0x1,       // Exclude: a pick takes an entity out of the choice
    IDENTS_ORIGIN_PENDING = 0x2,  // Lorg: the next location becomes the local origin
    IDENTS_ENTITY_SNAP = 0x8,     // an entity snap (End, Near, Mid, ...) is on
};

// The one process-wide identification state.
struct IdentsState {
    Point2 last, previous;
    double accepted;  // locations accepted since the last reset
    Point2 origin;    // the local origin
    int origin_marker;
    int array_mode;  // 1 linear, 2 rotary
    Point2 array_step;
    double array_angle;
    int array_left;
    double pending;  // a typed coordinate waiting for its partner
    int previous_keyword;
    int mode_bits;  // IdentsModeBit
    int pick_box;   // pixels: 4, 10 (at load) or 20
    int continuous;
    int16_t* exclusions;
    int exclusion_count;
    int all_types;
};

IdentsState& idents_state();
// What an identification asks for: the one running (idents_mode, where
// IDENT_POLYGON marks a polygon window being drawn) and the kind that the
// reader, the bars, the menus and the cursor serve.
enum IdentsKind : int {
    IDENT_NONE = 0,
    IDENT_LOCATIONS = 1,
    IDENT_ENTITIES = 2,
    IDENT_VIEWS = 4,
    IDENT_POLYGON = 0x20,
};
extern int idents_mode;
// Indexed by entity type: 1 may be picked now, 0 narrowed away by type
// keywords, 0xFF excluded by the caller. Display calls take it from slot 1.
extern uint8_t idents_type_allowed[64];

// The keyword of a code (1-65), or null.
const char* idents_keyword(int code);

// ---- the shared reader ----
int read_location(int kind, int viewport, double* x, double* y, double* sx, double* sy, int* from_pick);
void reset_idents(int kind);
void free_idents(IdentsResult** result);
void grid_snap(const ViewportGrid& grid, double* x, double* y);
void print_idents_word(int kind);
void set_idents_cursor(int kind);

// ---- dynamics (rubber bands and the dragged ghost) ----
// mode LOCS_RUBBER_LINE or LOCS_BOX from the screen point (x, y), or
// LOCS_GHOST dragging `entity`.
void dynamics_on(int mode, double x, double y, int entity);
void dynamics_off();
void dynamics_update(double x, double y);
// The canvas mouse handler calls it for motion with button 1 held.
void continuous_location(int x, int y, int window);

// ---- locations ----
// Flags of identify_locations (callers combine them).
enum IdentsLocationFlag : int {
    LOCS_PLAIN = 0,               // none of the options below
    LOCS_CONNECT = 0x1,           // accepted locations are joined by vectors instead of markers
    LOCS_RUBBER_LINE = 0x2,       // a rubber line from each accepted location
    LOCS_BOX = 0x4,               // a rubber box; two locations are sorted into corners
    LOCS_IGNORED = 0x10,          // passed by callers alongside ENTS_KEEP_HIGHLIGHTS; no effect here
    LOCS_GHOST = 0x20,            // the ghost entity is dragged along
    LOCS_CLOSE = 0x40,            // the first location is appended again at the end
    LOCS_KEEP_MARKERS = 0x200,    // the pick markers stay on screen after the end
    LOCS_EIGHT_TURNS = 0x400,     // the ghost turns in eight steps; each location carries its turn code
    LOCS_GHOST_COPIES = 0x10000,  // with LOCS_GHOST: a copy of the ghost at each accepted location
    LOCS_TURN_CODES = 0x20000,    // each location carries a turn code
    LOCS_GHOST_ORIGIN = 0x80000,  // the first accepted location becomes the ghost's origin
    LOCS_NO_CORNER_SORT = 0x100000,
    LOCS_HORIZONTAL = 0x1000,  // passed by the horizontal and vertical line modes; no effect here
    LOCS_VERTICAL = 0x2000,
};
IdentsResult* identify_locations(int viewport, int maximum, int flags, msg::Of<msg::kelda_msg> prompt,
                                 const IdentsGhost* ghost, const char* prompt_text);

// ---- entities ----
// Flags of identify_entities.
enum IdentsEntityFlag : int {
    ENTS_PLAIN = 0,               // none of the options below
    ENTS_KEEP_HIGHLIGHTS = 0x10,  // the chosen entities stay highlighted for the caller
    ENTS_KEEP_POINTS = 0x100,     // each answer also keeps the location it was picked at
    ENTS_EVERY_VIEWPORT = 0x800,  // picks find entities of every viewport
    ENTS_FAMILIES = 0x4000,       // each chosen entity brings its whole family
    ENTS_NETWORKS = 0x8000,       // each chosen entity brings its network
    ENTS_BLANKED_TOO = 0x40000,   // blanked entities may be chosen
};
IdentsResult* identify_entities(int viewport, int maximum, int flags, msg::Of<msg::kelda_msg> prompt,
                                const EntityTypeMask* mask, const char* prompt_text);
int entity_selectable(int entity, int family_member, int flags);
// Adds entities in order, skipping highlighted ones (chosen or excluded).
void add_entities(const int16_t* ids, int n, IdentsResult* result, int flags, int maximum);

// ---- views ----
// Flags of identify_views.
enum IdentsViewFlag : int {
    VIEWS_PLAIN = 0,
    VIEWS_NO_SHEET = 0x80,  // the sheet (view 0) cannot be chosen
};
IdentsResult* identify_views(int maximum, int flags, msg::Of<msg::kelda_msg> prompt);

// ---- selection routines ----
void highlight_entities(const int16_t* ids, int n, int mark);
void mark_entities(const int16_t* ids, int n);
void unhighlight_entities(const int16_t* ids, int n);
void clear_highlight_flags(const int16_t* ids, int n);
int is_highlighted(int entity);

// Ends the command in hand (end code 0, nothing said) after a pick that
// will not do: the entities given are unhighlighted first. A handler that
// holds the answer in a Picks calls give_up(r) of cmdkit/picks.h.
[[noreturn]] void give_up(const int16_t* ids = nullptr, int n = 0);
int clear_all_highlights();
void clear_all_status();
// Flags of entities_in_window and entities_in_polygon: which entities an
// area finds.  WINDOW_SQUARE (window only) makes the area a square around
// corner 1 whose half side is corner 2's x in pixels; WINDOW_BLANKED_TOO
// (polygon only) lets blanked entities be found.
enum IdentsWindowFlag : int {
    WINDOW_INSIDE = 0x1,
    WINDOW_CROSSING = 0x2,
    WINDOW_OUTSIDE = 0x4,
    WINDOW_SQUARE = 0x8,
    WINDOW_BLANKED_TOO = 0x8,
};
// The symbol a part belongs to, up through its owners (the entity itself
// when it is a symbol); 0 for an entity of no symbol. A symbol is picked by
// any of its parts.
int symbol_of_part(int entity);
// Viewport -1 the active one, -2 all.
int entities_in_window(int maximum, int16_t* ids, int viewport, int flags, Point2 corner1, Point2 corner2,
                       const uint8_t* types);
int entities_in_polygon(int maximum, int16_t* ids, int viewport, int flags, const Point2* points, int count,
                        const uint8_t* types);

// ---- a pick's line in a file ----
// In a file (a start-up file, a replayed file, a macro's command text) the
// end of a line ends whatever pick is open, and a pick that a command asks
// for after it, in the same command, reads the next line unless that line
// starts a command (or none is left): then the command ends there as one
// whose pick came short, said with the file and line. What a pick answers,
// for the messages of one that came short:
enum class PickAnswers { points, entities, views };
// The message of a pick of `finished` answers that was finished before the
// command had the answers it needs from it.
msg::Id<msg::app_msg> pick_short_message(PickAnswers finished);
// The message of one finished where Next (':') was needed to go on to a
// pick of `next` answers.
msg::Id<msg::app_msg> pick_finished_before_message(PickAnswers finished, PickAnswers next);
// Says an app_msg message of a pick that came short: with the file and
// line while the answers come from a file, else on the console.
void say_pick_came_short(msg::Id<msg::app_msg> message);

// ---- bars, menus and dialogs (need the widget layer) ----
// Builds the three identification bars under `parent`; returns the height
// the main window keeps for them (0 without the widget layer).
int idents_bar_create(GfxWidget parent);
void idents_bar_select(int kind);
void idents_button(int row_code);
const char* idents_help_text(int flag, int number);
void show_snap_mode(int code);
void set_idents_menu(int kind);
void idents_menu_choice(GfxWidget widget, int code);
void entity_filter_popup(int x, int y, int single);
void coordinate_dialog(GfxWidget widget);
void array_dialog(GfxWidget widget);
void show_current_position(double x, double y);
void coordinate_dialog_sensitive(int on);
// The right-button menu of the canvas (null when none is set); the canvas
// mouse handler posts it on button 3 with idents_post_menu (screen
// coordinates of the pointer), which does nothing when none is set.
GfxWidget idents_canvas_menu();
void idents_post_menu(int global_x, int global_y);
// What the typed coordinate fields would queue (also used by the dialog).
// Group 0 X/Y, 1 IX/IY, 2 IV/Rad, 3 IA, 4 Array; empty texts are absent
// fields. Returns false (the bell) for IV/Rad with both empty and for a
// field whose text is no number.
bool coordinate_group_text(int group, const char* first, const char* second, char* out, int size);
// Exact, non-exponent text of a coordinate, as the recordings write it.
void format_coordinate(double v, char* out, int size);
