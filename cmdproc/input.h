// The single input reader of the program, the input queue, the keyword,
// text, line and number readers, the echo line, command recordings and
// replay files.
//
// All input flows through one stream: characters of a running macro first,
// then characters of a replayed command file, then the event queue. Window
// callbacks never call commands; they only queue events here.
//
// When macro, replay and queue are all empty, the reader calls the
// wait-for-event hook (cmdproc/hooks.h), which the window layer installs to
// process one window event with a 200 ms timeout. Without that hook (unit
// tests, fuzzers) nothing more can arrive: the reader then reports the end of
// the input: `read_input` returns 0, the readers end with
// ReadResult::end_of_input, and `command_loop` returns.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Key codes carried by EVENT_KEY_CODE events.
enum : int {
    KEY_BACK = 1,       // back-step: erase one character, or step back one word
    KEY_ABORT = 2,      // abort the line or the pick
    KEY_ABORT_ALT = 3,  // read like 2; nothing queues it
    KEY_QUOTE = 4,      // switch quoting on or off in read_text
    KEY_SELECT = 33,    // the next key-code event carries a keyword's code
};

// What a queued event carries.
enum InputEventKind : int { EVENT_CHARACTER = 1, EVENT_STRING = 2, EVENT_LOCATION = 3, EVENT_KEY_CODE = 4 };

// What the reader hands out: a character (or key code), or a location.
enum InputRecordKind : int { RECORD_CHARACTER = 1, RECORD_LOCATION = 2 };

struct InputEvent {
    InputEvent* next;
    InputEventKind kind;
    char* text;        // EVENT_STRING: owned copy
    char character;    // EVENT_CHARACTER
    int window;        // EVENT_LOCATION: the display window of the clicked canvas
    int x, y;          // EVENT_LOCATION: pixel position in that canvas
    int button_class;  // EVENT_LOCATION: 0 button 1, 1 button 2, 2 any other
    int pick_value;    // EVENT_LOCATION: the caller's value (1 for an ordinary pick)
    int key_code;      // EVENT_KEY_CODE
};

struct InputRecord {
    InputRecordKind kind;                        // a character or key code, or a location
    char character;                              // plain character (not set for a key code)
    int key_code;                                // 0 for a plain character
    int window, x, y, button_class, pick_value;  // RECORD_LOCATION
};

enum class ReadResult : int {
    done = 0,
    abort = 1,
    back = 2,
    dialog = 3,
    execute = 4,
    end_of_line = 7,
    location = 8,
    next = 9,
    comment_star = 10,
    comment_dot = 11,
    end_of_input = 12,  // no source can deliver anything more (no wait hook)
    number_ahead = 13,  // LEVEL_IDENT: a number begins here, left unread for the caller
};

// Levels of select_keyword.
enum : int { LEVEL_GROUP = 0, LEVEL_COMMAND = 1, LEVEL_MODIFIER = 2, LEVEL_VALUE = 3, LEVEL_IDENT = 4 };

struct KeywordItem {
    const char* text;  // not copied
    int length;
    void* thing;  // what select_keyword hands back
    int code;     // what key code 33 selects by
};

struct KeywordList {
    int count;
    KeywordItem* items;
};

KeywordList* new_keyword_list();
void add_keyword(KeywordList* list, const char* text, void* thing, int code);
void free_keyword_list(KeywordList* list);

// ---- queueing ----
void queue_event(InputEvent* event, bool at_head);  // takes ownership
void queue_char(char c);
void queue_blank();
void queue_string(const char* text);
// A string that the command which pushes it ("input kmac @") has read
// next, before the queue, a macro or a replayed file: it is kept when the
// rest of a file's line is dropped after that command.
void push_string(const char* text);
// The ':' that runs a command without modifiers once its command word is
// taken: after the rest of a pushed string when the word came from one,
// else at the tail of the queue.
void queue_command_end();
void queue_key_code(int code);
void queue_location(int x, int y, int button, int window, int pick_value);
void flush_events();
// Drops the rest of the command line being read: the queued input and,
// from a macro or a replayed file, what is left of the current line (a
// backslash before a line end joins the lines). Nothing of the next line
// is dropped, nor a pushed string. Returns what was dropped of the file's
// or macro's line.
std::string discard_input_line();
int queued_event_count();  // events in the queue, a pushed string as one

// ---- reading ----
// Fills *record with the next item; with peek the item stays to be read
// again. Returns 1, or 0 when no source can deliver anything (see above).
int read_input(InputRecord* record, bool peek);
// Whether the item read last came from the running macro or a replayed
// file rather than from the window.
bool last_input_from_file();
// Whether it came from a string a command pushed (push_string).
bool last_input_pushed();
// While set, only the window is read (the queue, waiting for its events):
// the answers of a dialog that a pushed command opened come before the
// file or macro that ran that command goes on.
void window_input_first(bool flag);
// The line the next read begins, looked at and not taken, when it comes
// from a file: the running macro's next command line or the replayed
// file's next line, up to its line end (joined lines are one) and at most
// `limit` characters. False when no line of the file is left to read (the
// file ends there, or the input is typed).
bool peek_file_line(std::string* text, size_t limit);

void* select_keyword(KeywordList* list, int level, ReadResult* result, InputRecord* record);
// How `text` begins, read over `list` at `level` as select_keyword reads a
// word from the input, but without taking input, echoing or refusing: the
// candidate it completes (its thing, with done), or null with the answer
// the word gives instead (abort when no candidate begins so). The end of
// the text is read as a blank. *used (when given): the characters the word
// took, its ending blank included.
void* match_keyword_text(KeywordList* list, int level, std::string_view text, ReadResult* result, size_t* used);
char* read_text(int level, ReadResult* result);  // valid until the next call
char* read_line();                               // valid until the next call
// A number ended by a blank (done) or a comma (next). A line end before the
// number, read from a file, ends it with end_of_line and stays to be read.
double read_number_token(ReadResult* result);

// Starts replaying a command file; a file being read suspends until the new
// one ends, and then goes on with the echo and console output it had.
// Refused (nothing changes) when the file cannot be read, when it is being
// replayed already (it would replay itself for ever) and when the replays
// nest kReplayDepthLimit deep.
enum class ReplayStart { started, unreadable, on_stack, too_deep };
constexpr int kReplayDepthLimit = 32;
ReplayStart replay_command_file(const char* path);
// The file started last takes the echo, console output and questions now in
// force as its own, as the command that started it switched them: a macro
// that started it gives them back to it when the macro ends.
void take_replay_state();
// The longest number the readers take (characters); a longer one is refused.
constexpr size_t kLongestNumber = 50;

// Whether a file is being replayed; also while one that has ended waits
// for the file it suspended to be reopened.
bool is_replaying();
// Where the input being read comes from, when it is not typed: the running
// macro's file and statement line, else the replayed file and the line of
// the byte read last. False for typed input.
bool input_place(std::string* file, int* line);
int replay_depth();  // files open or suspended
// The command loop says when it has taken the group word of a command
// (inside) and when it asks for the next one (not inside). A replayed file
// that ends inside a command while another file is to go on after it aborts
// that command, with a message, instead of reading on into the other file's
// line.
void command_line_state(bool inside);

// ---- flags ----
void set_echo(int flag);  // sets echo and the console-output flag
int echo_on();
int is_interactive();
void set_interactive(int flag);

// ---- echo ----
void command_prompt();  // "\nCommand: " and an empty echo line (echo on)
void mark_word_start();
void echo_char(char c);
void echo_blank();
void erase_char();
void erase_word();
void reecho_line();
const char* echo_line_text();  // the echo line with its word marks (char 27)
void record_command_line();
const char* last_command();  // the last recorded command line
void repeat_last_command(int first_two_words);

// ---- command recording ----
// The open command recording (opened by the record command), or null. The
// identification routines append their answers to it.
void set_command_recording(FILE* file);
// Tells the recording's owner (cmd_hooks().command_recording_failed) when a
// write to it failed; called after each flush.
void check_command_recording();
FILE* command_recording();

// Returns the reader to its state at start: empties the queue, closes every
// replay file, empties the echo line and the last-command buffer, sets echo
// and interactive to 1. For tests and for a new run of the loop.
void input_reset();
