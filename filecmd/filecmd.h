// The drawing as a file: loading and saving drawings, symbol and environment
// files with the records the program adds, the autosave file and its
// recovery, the start-up step, and the general commands of the working day
// (undo, console log, command recording and replay, XML export, printing,
// background images, the graphic menu, regeneration and exit).
#pragma once

#include <string>

struct ValueNode;
struct ViewportData;

// ---- process-wide values ----
extern int autosave_interval;  // commands between autosaves; 0 never (initially 10)
extern int autosave_counter;   // runs from 1, reset by delete_autosave
extern int size_class;         // 1 to 5 (initially 3)
extern int startup_picture_flag;

// ---- name rules ----
// The save commands: ".vzd" appended to a name shorter than 5 characters or
// ending in neither ".vzd" nor ".sym" (any case).
std::string save_name_rule(const char* name);
// opendraw: ".vzd" appended to a name of 4 characters or fewer, or ending in
// neither ".vzd" nor ".sym".
std::string open_name_rule(const char* name);
// The save before closing: ".vzd" appended unless the name ends in ".vzd"
// (any case).
std::string close_name_rule(const char* name);
// saveenv: ".env" appended unless the name ends in ".env" exactly.
std::string env_name_rule(const char* name);

// ---- load and save ----
// 0, or the database library's load error code. On an error the open
// drawing, its name and the autosave file stay as they were.
int load_drawing_file(const char* path);
// 1 saved, 0 failed. A ".sym" path is filed as a symbol file.
int save_drawing_file(const char* path);
// Saves; on success deletes the autosave file and clears the undo list and
// names the drawing after the path. A failed save keeps the previous name.
int save_and_name(const char* path);
// Names the sheet "SHEET" and makes viewport 0 from the record; false when
// the viewport cannot be made.
bool create_sheet_view(const ViewportData* record);
void set_size_class(int cls);
void apply_background_image();

// ---- autosave ----
void autosave_after_command();
void set_autosave_interval(int n);
void delete_autosave();
// The autosave file: $HOME/#asave.vzd (just "#asave.vzd" without HOME).
std::string autosave_path();

// ---- shared routines ----
void add_highlight(int entity);
// Every writer's question before it replaces a file: a target that is not a
// regular file or is read-only is refused with why (output_file_refused),
// else an existing file is asked about (app_msg 5) when interactive.
int confirm_overwrite(const char* path);
// True, after saying why ("The file ... is a FIFO.", "... is read-only."),
// when the file at `path` may not be written by the program.
bool output_file_refused(const char* path);
int require_file(const char* path);
// Says why a file named by the user cannot be read: app_msg 6 when it does
// not exist, else that it is a folder or not a regular file.
void report_unreadable(const char* path);
// The symbol-file name of a symbol name (flag 1: relative to the drawing's
// symbol folder or $KD_SYMDIR; flag 0 or absolute names kept by the part
// status: the name itself).
std::string symbol_file_name(const char* name, int flag);

// ---- start-up ----
void startup_open(const char* file);
void startup_picture_end();

// ---- command handlers ----
void opendraw(ValueNode* values, char terminator);
void newdraw(ValueNode* values, char terminator);
void clsdraw(ValueNode* values, char terminator);
void savedraw(ValueNode* values, char terminator);
void savemdl(ValueNode* values, char terminator);
void saveas(ValueNode* values, char terminator);
void saveenv(ValueNode* values, char terminator);
void loadenv(ValueNode* values, char terminator);
void outxml(ValueNode* values, char terminator);
void print_drawing(ValueNode* values, char terminator);
void loadback(ValueNode* values, char terminator);
void loadmenu(ValueNode* values, char terminator);
void undolast(ValueNode* values, char terminator);
void recout(ValueNode* values, char terminator);
void reccom(ValueNode* values, char terminator);
void repcom(ValueNode* values, char terminator);
void regen(ValueNode* values, char terminator);
void exitkelda(ValueNode* values, char terminator);

// Binds the handlers to the command table and installs the hooks of the
// command spine and the main window (autosave count, start-up picture end,
// sheet view). Called once by app_init.
void filecmd_register();
// End the console log and the command recording, keeping what they wrote.
void console_log_close();
void command_recording_close();
