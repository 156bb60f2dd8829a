// lumwin: the widget layer of Quarn over Qt 6 Widgets.
//
// The program builds its windows through these calls only; the header is
// free of Qt so that every folder may include it.  Widgets are opaque
// handles.  Callbacks run inside the event processing that the input reader
// drives (gfxFlushInput, gfx1Event): they must only queue input, change the
// view or show popups.
//
// Test mode (environment QUARN_TEST_MODE=1, or gfxSetTestMode): every
// question that would open a modal dialog takes the next scripted answer
// instead (gfxQueueTestAnswer, or the comma-separated list in the
// environment variable QUARN_TEST_ANSWERS), so that no headless run can
// hang.  Without a scripted answer a question is answered "yes", a text or
// file question is cancelled.  In test mode every question, label text and
// window title is also written to the standard error stream as a line
// "quarn-test: <what> <text>", and console text is copied to the standard
// output stream, so that end-to-end tests can follow the run.
#pragma once

#include <cstddef>
#include <string>

#include "platform/lumsys/handles.h"
#include "platform/lumsys/lumsys.h"

class QPainter;  // the plot tool hands its painter to the program's drawing

// ---------------------------------------------------------------------------
// Initialisation, top level, event processing

using GfxCloseHandler = void (*)();

// Creates the application (once) under the given name and the top-level
// window; `close_handler` runs when the user closes the top level (the window
// stays open unless the handler ends the process).  Sets LC_NUMERIC back to
// "C" after the toolkit has set the user's locale.  Returns 0, or -1 when the
// toolkit cannot start (no display).
int gfxInitialize(const char* app_name, void* instance, int show_mode, GfxCloseHandler close_handler);
bool gfxInitialized();
GfxWidget gfxToplevel();
// Shows the top level (iconic != 0: minimised). Shown for the first time
// without a place of its own, it takes the place kept by
// gfxSaveToplevelGeometry, else most of the screen, centred; never more than
// the screen.
void gfxMapToplevel(int iconic);
// Keeps the shown top level's place and size in the settings store for the
// next start.
void gfxSaveToplevelGeometry();
void gfxDestroyToplevel();
void gfxSetTitle(const char* title);
const char* gfxGetTitle();

// Processes pending window events without waiting.
void gfxFlushInput();
// Waits for at least one window event (or timeout) and processes it.
int gfx1Event();
using GfxTimeoutProc = void (*)(void* data);
// Arms a single-shot timeout; returns its id (> 0).
int gfxAddTimeout(int milliseconds, GfxTimeoutProc proc, void* data);
void gfxRemoveTimeout(int id);
void gfxBeep();

// ---------------------------------------------------------------------------
// Test mode

void gfxSetTestMode(int on);
int gfxTestMode();
// Appends a scripted answer: "yes"/"y"/"ok", "no"/"n"/"cancel", or a text
// (free-text and file questions; "cancel" cancels them).
void gfxQueueTestAnswer(const char* answer);
void gfxClearTestAnswers();
// Writes "quarn-test: <what> <text>" to stderr in test mode.
void gfxTestTrace(const char* what, const char* text);

// ---------------------------------------------------------------------------
// Generic widgets

// Border styles of forms, rows, columns and stubs.
enum GfxBorder : int {
    GFX_BORDER_NONE = 0,
    GFX_BORDER_SUNKEN = 106,  // the sunken line of a stub between button groups
    GFX_BORDER_FRAMED = 108,  // a framed form
    GFX_BORDER_RAISED = 109,  // a raised row or column of buttons
};
GfxWidget gfxCreateForm(GfxWidget parent, const char* name, int border, int margin);
GfxWidget gfxCreateRow(GfxWidget parent, const char* name, int border, int margin, int spacing);
GfxWidget gfxCreateColumn(GfxWidget parent, const char* name, int border, int margin, int spacing);
// A fixed-size empty widget (gaps in toolbars).
GfxWidget gfxCreateStub(GfxWidget parent, int width, int height, int border);
GfxWidget gfxCreateLabel(GfxWidget parent, const char* name, const char* text, int bold);
void gfxSetLabelText(GfxWidget label, const char* text);
const char* gfxGetLabelText(GfxWidget label);
using GfxActivateProc = void (*)(GfxWidget w, void* data);
GfxWidget gfxCreateButton(GfxWidget parent, const char* name, const char* text, GfxActivateProc proc, void* data);
// A tool button showing the icon file (nullptr when the file gives no
// image, see gfxSetImageReader).
GfxWidget gfxCreateToolButton(GfxWidget parent, const char* name, const char* icon_path, const char* help,
                              GfxActivateProc proc, void* data);
using GfxHelpProc = const char* (*)(GfxWidget w, void* data);
// The help text is asked from the procedure when it is shown.
void gfxSetHelpProc(GfxWidget w, GfxHelpProc proc, void* data);
void gfxMapWidget(GfxWidget w);
void gfxUnmapWidget(GfxWidget w);
int gfxIsMapped(GfxWidget w);
void gfxSetSensitive(GfxWidget w, int flag);
// Gives the widget the keyboard focus (within its window).
void gfxSetInputFocus(GfxWidget w);
int gfxIsSensitive(GfxWidget w);
void gfxDestroyWidget(GfxWidget w);
void gfxSetUserData(GfxWidget w, void* data);
void* gfxGetUserData(GfxWidget w);
const char* gfxWidgetName(GfxWidget w);
// Finds a descendant of `root` (the top level when null) by name.
GfxWidget gfxFindWidget(GfxWidget root, const char* name);
void gfxSetBold(GfxWidget w, int flag);
void gfxWidgetSize(GfxWidget w, int* width, int* height);
void gfxSetWidgetSize(GfxWidget w, int width, int height);
// Screen position of a point given in the widget's own pixels.
void gfxWidgetToScreen(GfxWidget w, int x, int y, int* screen_x, int* screen_y);
// Background colour as 0x00BBGGRR.
void gfxSetBackground(GfxWidget w, unsigned colour);
unsigned gfxGetBackground(GfxWidget w);
unsigned gfxGetForeground(GfxWidget w);

// A horizontal or vertical split pane; children are added in order.
GfxWidget gfxCreateSplitter(GfxWidget parent, const char* name, int vertical);
void gfxSetSplitterSizes(GfxWidget splitter, int first, int second);
// Lets a child take the free room of its parent's row or column.
void gfxSetStretch(GfxWidget child, int stretch);
// The main window's content form (central widget of the top level).
GfxWidget gfxCreateMainArea(const char* name);

// ---------------------------------------------------------------------------
// Fields, toggles, lists, sliders (dialog contents)

using GfxChangeProc = void (*)(GfxWidget w, void* data);
// A one-line text field `columns` characters wide; `changed` runs when the
// user ends an edit (Return or leaving the field).
GfxWidget gfxCreateTextField(GfxWidget parent, const char* name, const char* text, int columns, GfxChangeProc changed,
                             void* data);
// A procedure that runs on Return in the field only (leaving the field does
// not run it); on Return it runs before the field's `changed` procedure.
// A null procedure removes it.
void gfxSetFieldReturnProc(GfxWidget field, GfxChangeProc proc, void* data);
void gfxSetFieldText(GfxWidget field, const char* text);
const char* gfxGetFieldText(GfxWidget field);
// A check box; `changed` runs when the user switches it.
GfxWidget gfxCreateToggle(GfxWidget parent, const char* name, const char* label, int state, GfxChangeProc changed,
                          void* data);
void gfxSetToggleState(GfxWidget toggle, int state);
int gfxGetToggleState(GfxWidget toggle);
// A list of texts showing `rows` rows; `select` runs when the user picks an
// item (single selection).
GfxWidget gfxCreateList(GfxWidget parent, const char* name, int rows, GfxChangeProc select, void* data);
// Inserts an item before `position` (-1: at the end); returns its index.
int gfxAddListItem(GfxWidget list, const char* text, int position);
void gfxClearList(GfxWidget list);
int gfxListCount(GfxWidget list);
const char* gfxListItemText(GfxWidget list, int index);
// The selected item, -1 for none; selecting -1 clears the selection.
int gfxListSelected(GfxWidget list);
void gfxSelectListItem(GfxWidget list, int index);
// A horizontal slider from min to max; `changed` runs while it moves.
GfxWidget gfxCreateSlider(GfxWidget parent, const char* name, int min, int max, int value, GfxChangeProc changed,
                          void* data);
void gfxSetSliderValue(GfxWidget slider, int value);
int gfxGetSliderValue(GfxWidget slider);

// ---------------------------------------------------------------------------
// Menus and popups

GfxWidget gfxCreateMenuBar(GfxWidget toplevel, const char* name);
using GfxMenuSelectProc = void (*)(GfxWidget item, void* data);
// A pulldown of the menu bar with `count` entries (an entry "-" is a
// separator); `select` gets the item and its user data.  `position` -1
// appends the menu.
GfxWidget gfxCreatePulldownMenuWidget(GfxWidget menubar, const char* name, const char* const* entries, int count,
                                      int position, GfxMenuSelectProc select);
int gfxMenuItemCount(GfxWidget menu);
GfxWidget gfxMenuItem(GfxWidget menu, int index);
const char* gfxMenuItemText(GfxWidget item);
// Runs a menu item as if chosen (tests, keyboard shortcuts).
void gfxActivateMenuItem(GfxWidget item);
GfxWidget gfxCreatePopupMenu(const char* name, const char* const* entries, int count, GfxMenuSelectProc select);

// The popup-menu form: one row per entry, in order.  `submenu` names the
// submenu the entry belongs to (null or "": the menu itself); a submenu
// shows where its first entry stands.  `label` "-" is a separator.  The
// entry's `code` is its item's user data, handed to `select` when chosen.
struct GfxMenuEntry {
    const char* submenu;
    const char* label;
    int code;
};
GfxWidget gfxCreatePopupMenuForm(const char* name, const GfxMenuEntry* entries, int count, GfxMenuSelectProc select);
// The submenu of `menu` titled `title`, or null.
GfxWidget gfxMenuSubmenu(GfxWidget menu, const char* title);
// The item labelled `label` of `menu` or of its submenu `submenu`, or null.
GfxWidget gfxFindMenuItem(GfxWidget menu, const char* submenu, const char* label);

// Placement.  The calls that post a popup menu or map a popup take a
// position: x, y >= 0 is the screen position of its upper-left corner;
// GFX_AT_POINTER (-2, -2) puts it under the pointer (a popup menu with its
// upper-left corner there, a popup centred across it with its top 20
// pixels above it); GFX_CENTRED (-3, -3), and any other negative
// value, centres it on the main window (on the screen while the main window
// is not shown).  A popup is always kept inside the screen.
enum { GFX_AT_POINTER = -2, GFX_CENTRED = -3 };
void gfxPostPopupMenu(GfxWidget menu, int x, int y);
// Where the popup menu holding `item` (or the menu itself) was last posted,
// on the screen; for a submenu's item, where its top menu was posted.
void gfxMenuPosition(GfxWidget item, int* x, int* y);

// A non-modal popup window with a vertical content column.
GfxWidget gfxCreatePopup(const char* name, const char* title);
// Places a popup (or any window) at a position as above, without showing it.
void gfxPlacePopup(GfxWidget popup, int x, int y);
// Places it, shows it and raises it.
void gfxMapPopup(GfxWidget popup, int x, int y);
// The screen position beside a widget, plus (dx, dy): GFX_BELOW its
// lower-left corner, GFX_RIGHT its upper-right corner, GFX_OVER its own
// upper-left corner.
enum { GFX_BELOW = 0, GFX_RIGHT = 1, GFX_OVER = 2 };
void gfxPositionBeside(GfxWidget anchor, int side, int dx, int dy, int* x, int* y);
// Maps a popup beside a widget (kept inside the screen).
void gfxMapPopupBeside(GfxWidget popup, GfxWidget anchor, int side, int dx, int dy);
// A popup's upper-left corner on the screen, and its size as it will be
// shown (its natural size while it has not been shown).
void gfxPopupGeometry(GfxWidget popup, int* x, int* y, int* width, int* height);

// A scrolled window `width` by `height` pixels whose children form a
// vertical column.
GfxWidget gfxCreateScrolledWindow(GfxWidget parent, const char* name, int width, int height);
// The scroll steps of a scrolled window holding `rows` rows `spacing`
// pixels apart: one arrow step scrolls by one row (its height plus the
// spacing).  `horizontal` > 0 sets the horizontal step in pixels, -1 leaves
// it.
void gfxSetScrollIncrement(GfxWidget window, int rows, int spacing, int horizontal);
// The vertical and horizontal arrow steps (tests).
void gfxGetScrollIncrement(GfxWidget window, int* vertical, int* horizontal);
using GfxCloseProc = void (*)(GfxWidget popup, void* data);
void gfxSetPopupCloseProc(GfxWidget popup, GfxCloseProc proc, void* data);
// Makes the popup open as a dialog box does: centred over the main window
// each time it is mapped, raised and active, and closed (its close proc
// run) by Escape.
void gfxSetPopupTransient(GfxWidget popup);
GfxWidget gfxCreateImage(GfxWidget parent, const char* image_path);

// Every image file the widget layer shows (icons, pictures) is read through
// the program's reader, then made from the bytes read, so that nothing at an
// image's name (a FIFO, a device) can make the program wait. `read` gives
// the file's bytes, or false when the file is missing (quietly) or cannot be
// read (said by the reader); `no_image` is told of a file read whole that
// holds no image that can be shown (empty, cut, of no known kind). Without a
// reader the files are read quietly through the check of every input file.
struct GfxImageReader {
    bool (*read)(const char* path, std::string* bytes) = nullptr;
    void (*no_image)(const char* path, bool empty) = nullptr;
};
void gfxSetImageReader(const GfxImageReader& reader);

// ---------------------------------------------------------------------------
// Message boxes and questions (modal; test mode answers them)

// The kind of a message: its icon and title.
enum GfxMessageKind : int { GFX_MESSAGE_INFO = 0, GFX_MESSAGE_WARNING = 1, GFX_MESSAGE_ERROR = 2 };
void gfxPopupMessageDialog(const char* text, int kind);
void gfxPopupMessageDialogButton(const char* button, const char* text, int kind);
// Returns 1 for the first button (yes), 0 for the second.  `default_button`
// 1 or 2 marks the default.  Keys typed before a question or message is on
// the screen never answer it: they stay input of the main window.
int gfxPopupYesNoDialog(const char* text, const char* yes, const char* no, int default_button, int kind);
// The same for a modal dialog of the program's own, made and not yet shown:
// keys already on their way go to the main window, and keys that reach the
// dialog before its user could have read it (the rest of the line that ran
// its command) are dropped.
void gfxGuardTypedAhead(GfxWidget dialog);
// A free-text question: copies the answer into buf (NUL-terminated) and
// returns 1, or 0 when cancelled.
int gfxPopupTextDialog(const char* prompt, const char* initial, char* buf, int size);
// The standard I/O failure message for a path, read from or written to.
enum GfxIOMode : int { GFX_IO_READ = 1, GFX_IO_WRITE = 2 };
void gfxIOMessage(const char* path, int mode);
// Catalogue texts: the message `number` of catalogue `catalogue` (e.g.
// "app_msg") formatted with the arguments (integers, reals, texts), shown in
// a message box or asked as a yes/no question (1 yes, 0 no).  A missing
// entry shows "<catalogue> <number>". A named entry (msg::app::...) is
// checked against the catalogue named (platform/lumsys/msgid.h).
void gfxMessageBoxArgs(const char* catalogue, int number, const MsgArg* args, int count);
int gfxMessageConfirmArgs(const char* catalogue, int number, const MsgArg* args, int count);
// The same for a question whose yes throws work away (unsaved changes, a
// file written over): it starts on No, the answer that keeps the work.
int gfxMessageConfirmDiscardArgs(const char* catalogue, int number, const MsgArg* args, int count);
template <msg::Number N, class... A>
inline void gfxMessageBox(const char* catalogue, N number, const A&... args) {
    const MsgArg list[sizeof...(A) + 1] = {MsgArg(args)..., MsgArg()};
    gfxMessageBoxArgs(catalogue, static_cast<int>(number), list, static_cast<int>(sizeof...(A)));
}
template <class C, class... A>
inline void gfxMessageBox(msg::CatalogueOf<C> catalogue, msg::Id<C> number, const A&... args) {
    gfxMessageBox(catalogue.name, number.number, args...);
}
template <msg::Number N, class... A>
inline int gfxMessageConfirm(const char* catalogue, N number, const A&... args) {
    const MsgArg list[sizeof...(A) + 1] = {MsgArg(args)..., MsgArg()};
    return gfxMessageConfirmArgs(catalogue, static_cast<int>(number), list, static_cast<int>(sizeof...(A)));
}
template <class C, class... A>
inline int gfxMessageConfirm(msg::CatalogueOf<C> catalogue, msg::Id<C> number, const A&... args) {
    return gfxMessageConfirm(catalogue.name, number.number, args...);
}
template <msg::Number N, class... A>
inline int gfxMessageConfirmDiscard(const char* catalogue, N number, const A&... args) {
    const MsgArg list[sizeof...(A) + 1] = {MsgArg(args)..., MsgArg()};
    return gfxMessageConfirmDiscardArgs(catalogue, static_cast<int>(number), list, static_cast<int>(sizeof...(A)));
}
template <class C, class... A>
inline int gfxMessageConfirmDiscard(msg::CatalogueOf<C> catalogue, msg::Id<C> number, const A&... args) {
    return gfxMessageConfirmDiscard(catalogue.name, number.number, args...);
}

// ---------------------------------------------------------------------------
// Settings store (INI file under the XDG config folder, application "quarn")

enum { GFX_REG_NONE = 0, GFX_REG_INT = 1, GFX_REG_STRING = 3 };
// Reads value `index` of `key`: its name into `name` and its type; returns 1,
// or 0 when there is no such value.
int gfxReadRegdbKey(const char* key, int index, char* name, int size, int* type);
int gfxReadRegdbValue(const char* key, const char* name, int* value);
int gfxReadRegdbStrValue(const char* key, const char* name, char* buf, int size);
int gfxWriteRegdbValue(const char* key, const char* name, int value);
int gfxWriteRegdbStrValue(const char* key, const char* name, const char* text);
int gfxDeleteRegdbValue(const char* key, const char* name);
void gfxSyncRegdb();

// ---------------------------------------------------------------------------
// File finder

void gfxInitFinderTool();
using GfxFinderProc = void (*)(const char* path, void* data);  // path null: cancelled
// What the finder asks for.
enum GfxFinderMode : int { GFX_FIND_OPEN = 1, GFX_FIND_SAVE = 2, GFX_FIND_FOLDER = 3 };
// `filters` is a list of patterns separated by ';' (e.g. "*.vzd;*.sym"), or
// null.
// The procedure runs before the call returns.
void gfxPopupFinderTool(GfxWidget parent, int mode, const char* title, const char* start, const char* filters,
                        GfxFinderProc proc, void* data);
// The same, the finder placed at a position as for popups (x, y).
void gfxPopupFinderToolAt(GfxWidget parent, int mode, const char* title, const char* start, const char* filters, int x,
                          int y, GfxFinderProc proc, void* data);

// ---------------------------------------------------------------------------
// Fonts

// The families of the system's fonts, sorted without regard to case and
// without repeats, as a heap list freed with gfxFreeFontList.  Returns 0,
// or -1 (count 0, list null) when the toolkit is not started or memory
// runs out.
int gfxGenerateFontList(char*** names, int* count);
void gfxFreeFontList(char*** names, int count);

// ---------------------------------------------------------------------------
// Console widget

GfxWidget gfxCreateREConsoleWidget(GfxWidget parent, int lines, int columns);
void gfxREConsoleAppend(GfxWidget console, const char* text);
// Takes back the last character of the console's last line (none after a
// line end).
void gfxREConsoleEraseChar(GfxWidget console);
// Lays out console text still waiting (done by itself at line ends, before
// waiting for an event and after a few milliseconds).
void gfxREConsoleFlush();
// The console's whole text (tests).
const char* gfxREConsoleText(GfxWidget console);
void gfxREConsoleClear(GfxWidget console);

// ---------------------------------------------------------------------------
// Status bar

GfxWidget gfxCreateStatusBar(GfxWidget toplevel, const char* name);
// Creates `count` value fields of the given widths (in characters).
void gfxInitStatusValues(GfxWidget bar, int count, const int* widths);
void gfxSetStatusValue(GfxWidget bar, int field, const char* text);
const char* gfxGetStatusValue(GfxWidget bar, int field);
// The prompt field.
void gfxSetStatusString(GfxWidget bar, const char* text);
const char* gfxGetStatusString(GfxWidget bar);
void gfxSetStatusHelp(GfxWidget bar, const char* text);
const char* gfxGetStatusHelp(GfxWidget bar);
// -1 starts the progress indicator with the text, -2 ends it, 0..100 sets it.
void gfxStatusProgress(GfxWidget bar, int value, const char* text);

// ---------------------------------------------------------------------------
// Canvases

// What a mouse event reports, and which button.
enum GfxMouseReason : int {
    GFX_MOUSE_PRESS = 1,
    GFX_MOUSE_RELEASE = 2,
    GFX_MOUSE_DRAG = 3,   // motion with a button held
    GFX_MOUSE_MOVE = 4,   // motion without a button
    GFX_MOUSE_WHEEL = 7,  // delta > 0 away from the user
};
enum GfxMouseButton : int { GFX_BUTTON_NONE = 0, GFX_BUTTON_LEFT = 1, GFX_BUTTON_MIDDLE = 2, GFX_BUTTON_RIGHT = 3 };
struct GfxMouseEvent {
    int reason;  // GfxMouseReason
    int button;  // GfxMouseButton
    int x, y;    // pixels, y growing downwards
    int delta;   // wheel
};
using GfxExposeProc = void (*)(GfxWidget canvas, void* data);
using GfxMouseProc = void (*)(GfxWidget canvas, const GfxMouseEvent* event, void* data);
using GfxDropProc = void (*)(const char* const* files, int count);
using GfxKeyProc = void (*)(int code);

GfxWidget gfxCreateCanvas(GfxWidget parent, const char* name, int width, int height, GfxExposeProc expose, void* data);
void gfxSetCanvasMouseHandler(GfxWidget canvas, GfxMouseProc proc, void* data);
void gfxSetCanvasDropHandler(GfxWidget canvas, GfxDropProc proc);
// Key codes delivered: a character as its Unicode code point when that is
// below 256 (ASCII control and printable characters, Latin-1 letters), a
// character beyond as GFX_KEY_CHARACTER plus its code point (clear of the
// keys), and the keys below.
enum GfxKeyCode : int {
    GFX_KEY_LEFT = 256,
    GFX_KEY_UP = 257,
    GFX_KEY_RIGHT = 258,
    GFX_KEY_DOWN = 259,
    GFX_KEY_HOME = 260,
    GFX_KEY_END = 261,
    GFX_KEY_PAGE_UP = 262,
    GFX_KEY_PAGE_DOWN = 263,
    GFX_KEY_ESCAPE = 300,
    GFX_KEY_BACKSPACE = 301,
    GFX_KEY_RETURN = 302,
    GFX_KEY_CHARACTER = 0x1000000,
};
// The character a key code carries (its code point), or -1 for a key that
// carries none (the view keys, Escape, Backspace, Return).
int gfxKeyCharacter(int code);
void gfxSetKeyHandler(GfxWidget toplevel, GfxKeyProc proc);
void gfxCanvasSize(GfxWidget canvas, int* width, int* height);
void gfxCanvasUpdate(GfxWidget canvas);
// With hold 1 the canvas keeps showing what it shows now, whatever its
// painter would draw, until it is called again with hold 0.
void gfxCanvasHoldPicture(GfxWidget canvas, int hold);
int gfxCanvasHoldsPicture(GfxWidget canvas);
// Converts a Qt key and its text to the codes above (tests); -1 for none.
int gfxTranslateKey(int qt_key, const char* text);

// ---------------------------------------------------------------------------
// Plot tool

// Draws the picture with the painter of a paint device of the given pixel
// size.
using GfxPlotRedrawProc = void (*)(QPainter* painter, int width, int height, void* data);
// What the plot tool is asked for: printing from the window's menu, the
// page set-up, or printing from the drawing command (the same as the menu's).
enum GfxPlotMode { GFX_PLOT_PRINT = 1, GFX_PLOT_PAGE_SETUP = 2, GFX_PLOT_PRINT_DRAWING = 3 };
// Without a printer (and in test mode) printing writes a PDF file: the
// scripted answer in test mode, else `name` with ".pdf" in the current
// folder. The page set-up is the printer's, or without one that of the PDF
// output; in test mode its scripted answer names the page ("A3 portrait").
// Returns 0 when printed or set up, -1 when cancelled or failed.
int gfxPopupPlotTool(GfxPlotMode mode, const char* name, GfxPlotRedrawProc redraw, void* data);
// Turns the plot tool's page to landscape (1) or portrait (0), keeping its
// size and margins: the page follows the sheet it is to hold.
void gfxSetPlotOrientation(int landscape);
// The file the last print wrote, or "" when it went to a printer.
const char* gfxPlotLastFile();
