// The input reader: macro lines, replay files and the event queue, and the
// readers of the command language on top of it.
//
// Design. read_input takes the next record from the first source that has
// one: the line of a running macro, then the replayed command file (a
// nested replay suspends the outer one), then the event queue; with all
// three empty it calls the wait-for-event hook, and without that hook it
// reports the end of the input. A string event is handed out a character at
// a time. Key code KEY_SELECT makes the next key code the code of a keyword.
//
// On top of it the readers are small state machines over the characters:
//   select_keyword  gathers a word while it is a prefix of some candidate,
//                   completes it on a blank, and turns ':', newline, '@',
//                   back and abort (and a location) into ReadResults;
//   read_text       gathers a text, with KEY_QUOTE switching quoting on and
//                   off so blanks and ':' can be part of it;
//   read_number_token and read_line likewise for numbers and whole lines.
// Every character taken is echoed on the prompt line (mark_word_start /
// erase_word keep the start of the current word so back can erase it) and
// recorded in the command recording when one is open.
//
// Invariants: window callbacks only queue events, never read; a reader
// never returns without consuming what it reported; peeking (peek = true)
// leaves the record where it was.
#include "cmdproc/input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "cmdproc/console.h"
#include "cmdproc/hooks.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/msgtext.h"
#include "platform/lumsys/lumsys.h"

namespace {

constexpr char kWordMark = 27;
constexpr size_t kNumberMax = kLongestNumber;

// queue
InputEvent* g_head = nullptr;
InputEvent* g_tail = nullptr;
InputEvent* g_string = nullptr;  // string event in progress (unlinked)
size_t g_string_pos = 0;

// pushed by a command, to be read next (see push_string)
std::string g_pushed;
size_t g_pushed_pos = 0;
bool g_last_pushed = false;   // the item read last came from it
bool g_window_first = false;  // see window_input_first

// macro line in progress
std::string g_macro_line;
size_t g_macro_pos = 0;
bool g_macro_in_progress = false;

// What a file runs with: echo, console output and questions (interactive).
struct InputState {
    int echo = 1, console = 1, interactive = 1;
};

// replay
//
// A replayed file is read through a buffer of its own. The reader looks
// ahead at most three bytes (a backslash before CR LF) and counts the line
// ends it takes, so the place of the byte read last is known at any moment
// without reading the file again; a suspended file keeps its count and its
// offset, and goes on from both when it is reopened.
struct ReplayFile {
    static constexpr size_t kChunk = 64 * 1024;
    std::FILE* file = nullptr;
    std::string path;
    dev_t device = 0;  // which file it is: a file on the stack is not replayed again
    ino_t inode = 0;
    long base = 0;  // the file offset of buf[0]
    std::vector<char> buf;
    size_t pos = 0, len = 0;
    long line_ends = 0;         // line ends taken
    bool newline_last = false;  // the byte taken last was a line end
    bool line_open = false;     // a line is being read: its line end is still to come
    // The echo, console output and questions the file runs with: taken
    // while it is read (not while a macro it started runs, whose values are
    // the macro's), kept while a file it replays runs, and given back when
    // it goes on after that file or after the macro.
    InputState own;
    bool own_known = false;  // the file has been read: `own` is its own

    // The byte `ahead` bytes past the position, or EOF.
    int at(size_t ahead) {
        if (pos + ahead >= len && !fill(ahead)) return EOF;
        return static_cast<unsigned char>(buf[pos + ahead]);
    }
    bool fill(size_t ahead) {
        if (pos > 0) {  // the bytes not taken move to the front
            std::memmove(buf.data(), buf.data() + pos, len - pos);
            base += static_cast<long>(pos);
            len -= pos;
            pos = 0;
        }
        if (buf.size() < kChunk) buf.resize(kChunk);
        while (len <= ahead) {
            const size_t n = std::fread(buf.data() + len, 1, buf.size() - len, file);
            if (n == 0) return false;
            len += n;
        }
        return true;
    }
    void take(size_t n) {
        for (size_t i = 0; i < n; ++i) {
            newline_last = buf[pos++] == '\n';
            if (newline_last) ++line_ends;
        }
    }
    // A backslash before a line end joins the lines: how many bytes the
    // backslash and the line end at the position take (0: none stands there).
    size_t joint() {
        if (at(0) != '\\') return 0;
        const int d = at(1);
        return d == '\n' ? 2 : d == '\r' && at(2) == '\n' ? 3 : 0;
    }
    long offset() const { return base + static_cast<long>(pos); }
    // The line of the byte taken last: a line end belongs to the line it ends.
    int line() const { return static_cast<int>(line_ends + (newline_last ? 0 : 1)); }
    bool same_file(const struct stat& sb) const { return device == sb.st_dev && inode == sb.st_ino; }
    // Closes the file and drops the buffer; the place is kept to go on from.
    void suspend() {
        if (file) std::fclose(file);
        file = nullptr;
        base = offset();
        pos = len = 0;
        buf = {};
    }
    // Opens `file` again where it was left; false when it cannot be.
    bool resume() {
        std::FILE* f = gfxOpenInputFile(path.c_str(), "rb");
        if (!f) return false;
        if (std::fseek(f, base, SEEK_SET) != 0) {
            std::fclose(f);
            return false;
        }
        file = f;
        return true;
    }
};
ReplayFile g_replay;                     // the file being read (g_replay.file null: none)
std::vector<ReplayFile> g_replay_stack;  // suspended files, the newest last

// flags and echo
int g_echo = 1;
int g_interactive = 1;
std::string g_echo_line;
std::string g_last_command;
FILE* g_recording = nullptr;

InputState current_state() { return InputState{g_echo, console_output_on(), g_interactive}; }

void go_on_with(const InputState& state) {
    g_echo = state.echo;
    console_set_output(state.console);
    g_interactive = state.interactive;
}

// buffers of the readers
std::string g_text;             // read_text's text, of any length
bool g_last_from_file = false;  // the item read last came from a macro or a replayed file
bool g_unread_newline = false;  // a line end to deliver again
// The command loop has taken the group word of a command that has not ended
// yet (see command_line_state).
bool g_inside_command = false;
// A replayed file ended while another goes on after it, and what ends the
// file's last line is still to be delivered: a line end for a line the file
// left open, or an abort for a command it left unfinished. An abort also
// ends a line that a NUL byte cut short.
enum class FileEnd { none, line_end, abort };
FileEnd g_file_end = FileEnd::none;
std::string g_line;

void free_event(InputEvent* e) {
    if (!e) return;
    std::free(e->text);
    std::free(e);
}

InputEvent* new_event(InputEventKind kind) {
    InputEvent* e = static_cast<InputEvent*>(std::calloc(1, sizeof(InputEvent)));
    e->kind = kind;
    return e;
}

// With `waiting` (more input is already there) the canvas is not painted:
// the next character may change the picture again. It is painted when the
// input runs dry.
void flush_window_input(bool waiting) {
    if (cmd_hooks().hold_canvas_picture) cmd_hooks().hold_canvas_picture(waiting ? 1 : 0);
    if (cmd_hooks().flush_window_input) cmd_hooks().flush_window_input();
}

void set_cursor_normal() {
    if (cmd_hooks().set_cursor) cmd_hooks().set_cursor(1, 1);
}

void beep() {
    if (cmd_hooks().beep) cmd_hooks().beep();
}

void char_record(InputRecord* r, char c) {
    *r = InputRecord{};
    r->kind = RECORD_CHARACTER;
    r->character = c;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string without_marks(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c != kWordMark) out += c;
    return out;
}

bool nul_ends_the_line(InputRecord* r, bool peek);

// Before every source: what a command pushed to be read next.
bool read_pushed(InputRecord* r, bool peek) {
    if (g_pushed_pos >= g_pushed.size()) return false;
    flush_window_input(true);
    char_record(r, g_pushed[g_pushed_pos]);
    if (!peek && ++g_pushed_pos >= g_pushed.size()) {
        g_pushed.clear();
        g_pushed_pos = 0;
    }
    return true;
}

void drop_pushed() {
    g_pushed.clear();
    g_pushed_pos = 0;
}

// Step 1: the running macro. Returns true with a delivered character.
bool read_macro(InputRecord* r, bool peek) {
    for (;;) {
        if (!g_macro_in_progress && !kmac_is_running()) return false;
        if (kmac_user_turn()) return false;
        flush_window_input(false);
        if (!g_macro_in_progress) {
            const char* line = kmac_next_command_line();
            if (!line) {
                // The file being read goes on with its own values: the file
                // that ran the macro as it ran before it, a file the macro
                // replayed as its replay switched them; typed input with
                // echo and questions on.
                if (g_replay.file && g_replay.own_known) go_on_with(g_replay.own);
                else {
                    set_echo(1);
                    set_interactive(1);
                }
                command_prompt();
                set_cursor_normal();
                return false;
            }
            // Whole: a NUL byte in it is said, not taken for its end.
            g_macro_line.assign(line, kmac_command_line_size(line));
            g_macro_pos = 0;
            g_macro_in_progress = !g_macro_line.empty();
            continue;
        }
        if (g_macro_line[g_macro_pos] == 0) {
            ++g_macro_pos;
            return nul_ends_the_line(r, peek);
        }
        char_record(r, g_macro_line[g_macro_pos]);
        if (!peek && ++g_macro_pos >= g_macro_line.size()) {
            g_macro_in_progress = false;
            g_macro_line.clear();
        }
        return true;
    }
}

// Reopens the newest suspended replay file that can be reopened.
bool resume_suspended() {
    while (!g_replay_stack.empty()) {
        ReplayFile s = std::move(g_replay_stack.back());
        g_replay_stack.pop_back();
        if (!s.resume()) continue;
        // The rest of an outer file is still a replay: its commands are not
        // counted for autosave and do not grey the menu bar. It runs on as
        // it ran before, whatever the file it replayed switched.
        g_replay = std::move(s);
        go_on_with(g_replay.own);
        return true;
    }
    return false;
}

// The last replayed file has ended: the window takes over again.
void end_of_replays() {
    set_echo(1);
    command_prompt();
    if (cmd_hooks().menubar_set_sensitive) cmd_hooks().menubar_set_sensitive(1);
    set_interactive(1);
    set_cursor_normal();
}

void key_record(InputRecord* r, int code) {
    *r = InputRecord{};
    r->kind = RECORD_CHARACTER;
    r->key_code = code;
}

// Delivers what ends a replayed file's last line (g_file_end); with peek it
// stays to be read again.
void file_end_record(InputRecord* r, bool peek) {
    if (g_file_end == FileEnd::abort) key_record(r, KEY_ABORT);
    else char_record(r, '\n');
    if (!peek) g_file_end = FileEnd::none;
}

// A NUL byte is no character of the command language: read from a file
// (taken from it already), it ends its line there, said with its place, and
// whatever the line was reading is aborted, as after a refused word; the
// rest of the line goes with it, and the next line is read as it stands.
bool nul_ends_the_line(InputRecord* r, bool peek) {
    std::string file;
    int line = 0;
    const bool placed = input_place(&file, &line);
    discard_input_line();
    std::string text;
    if (placed && msg_text("kelda_msg", msg::kelda::nul_byte_ends_the_line, text))
        console_print_always(("\n" + file + ":" + std::to_string(line) + ": " + text + "\n").c_str());
    g_file_end = FileEnd::abort;
    file_end_record(r, peek);
    return true;
}

// A file has ended while another is to go on after it. Its last line ends
// with it, so that nothing of the next file's line is read into it: a
// command it left unfinished is aborted there, as a failed command ends its
// line, with one message naming the file's last line; a line it left open
// (a comment, blanks) gets its line end. True when something is to be
// delivered for it.
bool end_nested_file(const ReplayFile& ended) {
    if (g_inside_command) {
        std::string text;
        if (msg_text("kelda_msg", msg::kelda::file_ended_inside_command, text))
            console_print_always(("\n" + ended.path + ":" + std::to_string(ended.line()) + ": " + text + "\n").c_str());
        g_file_end = FileEnd::abort;
    } else if (ended.line_open) {
        g_file_end = FileEnd::line_end;
    }
    return g_file_end != FileEnd::none;
}

// Step 2: the replay file. Returns true with a delivered character.
bool read_replay(InputRecord* r, bool peek) {
    // A file that ended inside a command goes on with the one it suspended
    // once the command has ended.
    if (!g_replay.file && !g_replay_stack.empty() && !resume_suspended()) {
        end_of_replays();
        return false;
    }
    while (g_replay.file) {
        flush_window_input(true);
        // Joined lines are one; any other backslash is delivered.
        while (const size_t n = g_replay.joint()) g_replay.take(n);
        const int c = g_replay.at(0);
        if (c == EOF) {
            ReplayFile ended = std::move(g_replay);
            ended.suspend();
            g_replay = ReplayFile{};
            if (!g_replay_stack.empty() && end_nested_file(ended)) {
                file_end_record(r, peek);
                return true;
            }
            if (resume_suspended()) continue;
            end_of_replays();
            return false;
        }
        if (c == 0) {
            g_replay.take(1);
            g_replay.line_open = true;
            return nul_ends_the_line(r, peek);
        }
        if (!peek) {
            g_replay.take(1);
            g_replay.line_open = c != '\n';
            // Read by the file itself, not for a macro's pick.
            if (!kmac_is_running()) {
                g_replay.own = current_state();
                g_replay.own_known = true;
            }
        }
        char_record(r, static_cast<char>(c));
        return true;
    }
    return false;
}

// Step 3: the event queue. Returns true with a delivered item.
bool read_queue(InputRecord* r, bool peek) {
    for (;;) {
        flush_window_input(g_string || g_head);
        if (g_string) {
            char_record(r, g_string->text[g_string_pos]);
            if (!peek && ++g_string_pos >= std::strlen(g_string->text)) {
                free_event(g_string);
                g_string = nullptr;
            }
            return true;
        }
        InputEvent* e = g_head;
        if (!e) {
            if (!cmd_hooks().wait_for_event) return false;
            cmd_hooks().wait_for_event();
            continue;
        }
        bool in_progress = false;
        *r = InputRecord{};
        switch (e->kind) {
        case EVENT_CHARACTER:
            r->kind = RECORD_CHARACTER;
            r->character = e->character;
            break;
        case EVENT_STRING:
            if (!e->text || !e->text[0]) {  // an empty string delivers nothing
                g_head = e->next;
                if (!g_head) g_tail = nullptr;
                free_event(e);
                continue;
            }
            r->kind = RECORD_CHARACTER;
            r->character = e->text[0];
            in_progress = !peek && e->text[1] != 0;
            break;
        case EVENT_LOCATION:
            r->kind = RECORD_LOCATION;
            r->window = e->window;
            r->x = e->x;
            r->y = e->y;
            r->button_class = e->button_class;
            r->pick_value = e->pick_value;
            break;
        default:  // EVENT_KEY_CODE
            r->kind = RECORD_CHARACTER;
            r->key_code = e->key_code;
            break;
        }
        if (!peek) {
            g_head = e->next;
            if (!g_head) g_tail = nullptr;
            e->next = nullptr;
            if (in_progress) {
                g_string = e;
                g_string_pos = 1;
            } else {
                free_event(e);
            }
        }
        return true;
    }
}

void echo_upper(char c) { echo_char(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))); }
void echo_lower(char c) { echo_char(static_cast<char>(std::tolower(static_cast<unsigned char>(c)))); }

}  // namespace

// ---------------------------------------------------------------- keyword lists

KeywordList* new_keyword_list() { return static_cast<KeywordList*>(std::calloc(1, sizeof(KeywordList))); }

void add_keyword(KeywordList* list, const char* text, void* thing, int code) {
    auto* items = static_cast<KeywordItem*>(std::realloc(list->items, sizeof(KeywordItem) * (list->count + 1)));
    if (!items) return;
    list->items = items;
    items[list->count] = KeywordItem{text ? text : "", text ? static_cast<int>(std::strlen(text)) : 0, thing, code};
    ++list->count;
}

void free_keyword_list(KeywordList* list) {
    if (!list) return;
    std::free(list->items);
    std::free(list);
}

// ---------------------------------------------------------------- queueing

void queue_event(InputEvent* event, bool at_head) {
    if (!event) return;
    if (at_head) {
        event->next = g_head;
        g_head = event;
        if (!g_tail) g_tail = event;
    } else {
        event->next = nullptr;
        if (g_tail) g_tail->next = event;
        else g_head = event;
        g_tail = event;
    }
}

void queue_char(char c) {
    InputEvent* e = new_event(EVENT_CHARACTER);
    e->character = c;
    queue_event(e, false);
}

void queue_blank() { queue_char(' '); }

void queue_string(const char* text) {
    InputEvent* e = new_event(EVENT_STRING);
    e->text = strdup(text ? text : "");
    queue_event(e, false);
}

void push_string(const char* text) {
    g_pushed = (text ? text : "") + g_pushed.substr(g_pushed_pos);
    g_pushed_pos = 0;
}

void queue_command_end() {
    if (g_last_pushed) g_pushed += ':';
    else queue_char(':');
}

void queue_key_code(int code) {
    InputEvent* e = new_event(EVENT_KEY_CODE);
    e->key_code = code;
    queue_event(e, false);
}

void queue_location(int x, int y, int button, int window, int pick_value) {
    InputEvent* e = new_event(EVENT_LOCATION);
    e->x = x;
    e->y = y;
    e->button_class = button == 1 ? 0 : button == 2 ? 1 : 2;
    e->window = window;
    e->pick_value = pick_value;
    queue_event(e, false);
}

namespace {

void flush_queue() {
    while (g_head) {
        InputEvent* e = g_head;
        g_head = e->next;
        free_event(e);
    }
    g_tail = nullptr;
    free_event(g_string);
    g_string = nullptr;
    g_string_pos = 0;
}

}  // namespace

void flush_events() {
    flush_queue();
    drop_pushed();
}

std::string discard_input_line() {
    flush_queue();
    // A line end already read, or to be delivered again: the line is over.
    if (!g_last_from_file || g_unread_newline) return {};
    // A macro line only looked at (nothing of it taken) is the next line.
    if (g_macro_in_progress && g_macro_pos > 0) {
        std::string rest = g_macro_line.substr(g_macro_pos);
        g_macro_in_progress = false;
        g_macro_line.clear();
        g_macro_pos = 0;
        return rest;
    }
    if ((kmac_is_running() && !kmac_user_turn()) || !g_replay.file || !g_replay.line_open) return {};
    g_replay.line_open = false;
    std::string rest;
    for (;;) {
        if (const size_t n = g_replay.joint()) {
            g_replay.take(n);
            continue;
        }
        const int c = g_replay.at(0);
        if (c == EOF) return rest;  // the next read ends the file
        g_replay.take(1);
        if (c == '\n') return rest;
        rest += static_cast<char>(c);
    }
}

bool last_input_from_file() { return g_last_from_file; }
bool last_input_pushed() { return g_last_pushed; }
void window_input_first(bool flag) { g_window_first = flag; }

bool peek_file_line(std::string* text, size_t limit) {
    text->clear();
    // A line end to be delivered again, or what ends a nested file, comes
    // first: the next line is empty.
    if (g_unread_newline || g_file_end != FileEnd::none) return true;
    // A macro that has no line left ends here, as a replayed file does: the
    // file that ran it has no line of the macro's to give.
    const bool macro = g_macro_in_progress || (kmac_is_running() && !kmac_user_turn());
    InputRecord r;
    if (read_macro(&r, true)) {
        const size_t end = g_macro_line.find('\n', g_macro_pos);
        *text = g_macro_line.substr(g_macro_pos, std::min(end, g_macro_line.size()) - g_macro_pos);
        if (text->size() > limit) text->resize(limit);
        return true;
    }
    if (macro || !g_replay.file) return false;
    for (size_t ahead = 0; text->size() < limit;) {
        const int c = g_replay.at(ahead);
        if (c == '\\') {
            const int d = g_replay.at(ahead + 1);
            if (d == '\n') {
                ahead += 2;
                continue;
            }
            if (d == '\r' && g_replay.at(ahead + 2) == '\n') {
                ahead += 3;
                continue;
            }
        }
        if (c == EOF) return !text->empty();
        if (c == '\n') break;
        *text += static_cast<char>(c);
        ++ahead;
    }
    return true;
}

int queued_event_count() {
    int n = (g_string ? 1 : 0) + (g_pushed.empty() ? 0 : 1);
    for (InputEvent* e = g_head; e; e = e->next) ++n;
    return n;
}

// ---------------------------------------------------------------- reading

int read_input(InputRecord* record, bool peek) {
    InputRecord local;
    InputRecord* r = record ? record : &local;
    // A line end that ended a value in a file is read once more, by the
    // level above (see read_text).
    if (g_unread_newline) {
        char_record(r, '\n');
        if (!peek) g_unread_newline = false;
        return 1;
    }
    g_last_pushed = read_pushed(r, peek);
    if (g_last_pushed) {
        g_last_from_file = false;
        return 1;
    }
    if (g_window_first) {
        g_last_from_file = false;
        if (read_queue(r, peek)) return 1;
        *r = InputRecord{};
        return 0;
    }
    g_last_from_file = true;
    if (g_file_end != FileEnd::none) {
        file_end_record(r, peek);
        return 1;
    }
    if (read_macro(r, peek) || read_replay(r, peek)) return 1;
    g_last_from_file = false;
    if (read_queue(r, peek)) return 1;
    *r = InputRecord{};
    return 0;
}

namespace {

// One call of select_keyword: the candidates and how far each matches.
struct KeywordMatch {
    KeywordList* list;
    int level;
    int n;                     // keywords in the list
    std::vector<int> matched;  // characters of each keyword matched so far
    // The keywords still matching what is typed (matched[k] == typed), in
    // list order: each character looks at these only, not at the whole list.
    std::vector<int> candidates;
    int typed = 0;
    std::string word;      // the characters taken, as they came
    int alive;             // candidates left (what '?' lists)
    int last = -1;         // the candidate that took the last character
    bool refused = false;  // a keystroke was refused, and no key taken since
    std::string refusal;   // what the prompt label says of it
    ReadResult* res;
    bool dry = false;  // a text matched (match_keyword_text): nothing is refused or listed
};

// What a character does to the word: read on, or end the call with a
// keyword (done) or with an answer that is not one.
struct Word {
    enum Kind { read_on, keyword, answer } kind;
    int k;
    ReadResult result;
};
constexpr Word kReadOn{Word::read_on, -1, ReadResult::done};
Word keyword_taken(int k) { return Word{Word::keyword, k, ReadResult::done}; }
Word answered(ReadResult r) { return Word{Word::answer, -1, r}; }

// Back: at the start of the word an answer, else one character erased and
// the keywords that matched it become candidates again.
Word back_one(KeywordMatch& m) {
    if (m.typed == 0) return answered(ReadResult::back);
    erase_char();
    --m.typed;
    m.word.resize(size_t(m.typed));
    m.candidates.clear();
    for (int k = 0; k < m.n; ++k) {
        if (m.matched[k] > m.typed) {
            m.matched[k] = m.typed;
            m.last = k;
        }
        if (m.matched[k] == m.typed) m.candidates.push_back(k);
    }
    m.alive = static_cast<int>(m.candidates.size());
    return kReadOn;
}

// KEY_SELECT and the key code after it: the keyword of that code, echoed
// whole; an unknown code is refused like an unknown character.
Word select_by_code(KeywordMatch& m) {
    if (m.typed != 0) return kReadOn;
    InputRecord code_rec;
    if (!read_input(&code_rec, false)) return answered(ReadResult::end_of_input);
    if (code_rec.kind == RECORD_CHARACTER) {
        for (int k = 0; k < m.n; ++k) {
            const KeywordItem& it = m.list->items[k];
            if (it.code != code_rec.key_code) continue;
            for (int i = 0; i < it.length; ++i) echo_char(it.text[i]);
            echo_blank();
            return keyword_taken(k);
        }
    }
    flush_events();
    return kReadOn;
}

// '?': the candidates, three to a line, then the line typed so far again.
void list_candidates(const KeywordMatch& m) {
    console_print_input("?\n");  // the '?' typed
    int shown = 0;
    for (int k : m.candidates) {
        std::string cell = m.list->items[k].text;  // "%-20s"
        if (cell.size() < 20) cell.append(20 - cell.size(), ' ');
        console_print(cell.c_str());
        if (++shown % 3 == 0) console_print("\n");
    }
    if (m.alive % 3 != 0) console_print("\n");
    reecho_line();
}

// The characters that answer at the start of a word, by level ('@' the
// dialog, '*' and '.' comments, ':' execute, ',' next), and the end of the
// line anywhere; read_on for any other character.
Word control_character(const KeywordMatch& m, char c) {
    if (m.typed == 0) {
        if (c == '@' && m.level == LEVEL_MODIFIER) return answered(ReadResult::dialog);
        if ((c == '*' || c == '.') && m.level == LEVEL_GROUP) {
            echo_char(c);
            return answered(c == '*' ? ReadResult::comment_star : ReadResult::comment_dot);
        }
        if (c == ':' && (m.level == LEVEL_MODIFIER || m.level == LEVEL_IDENT)) return answered(ReadResult::execute);
        if (c == ',' && m.level == LEVEL_IDENT) return answered(ReadResult::next);
    }
    if (c == '\n' || c == '|') return answered(ReadResult::end_of_line);
    return kReadOn;
}

// A blank with one candidate left completes it (echoing the rest), unless
// the keyword itself holds a blank at this place.
Word complete_on_blank(KeywordMatch& m, char c) {
    const KeywordItem& it = m.list->items[m.last];
    if (m.typed < it.length && is_blank(it.text[m.typed])) {
        // The keyword itself holds a blank here: it is one more matched character.
        ++m.matched[m.last];
        ++m.typed;
        m.word += c;
        m.candidates.clear();
        if (m.matched[m.last] == m.typed) m.candidates.push_back(m.last);
        echo_char(c);
        return m.typed == it.length ? keyword_taken(m.last) : kReadOn;
    }
    for (int i = m.typed; i < it.length; ++i) echo_lower(it.text[i]);
    echo_char(c);
    return keyword_taken(m.last);
}

// The refused character whole: a key outside ASCII comes as the string of
// its UTF-8 bytes, and the first of them is refused for all of them.
std::string refused_character(char c) {
    std::string whole(1, c);
    if (!g_string) return whole;
    const char* rest = g_string->text + g_string_pos;
    for (size_t k = 0; k < 3 && rest[k]; ++k) {
        unsigned ch;
        const std::string longer = whole + rest[k];
        if (gfxTextChar(longer.data(), longer.size(), &ch) == longer.size()) return longer;
        if (gfxTextOpenTail(longer) != longer.size()) break;
        whole = longer;
    }
    return std::string(1, c);
}

// A character no candidate takes: nothing echoed, the queued input
// discarded, and the prompt label says what was refused. The label stays
// until a key is taken: a blank is refused with it (it completes nothing,
// the word typed not being the one taken so far), a further refused key
// shows its own refusal, and the line end that gives the word up leaves it,
// so that a word typed blind is not lost in silence.
void refuse_keystroke(KeywordMatch& m, char c) {
    if (!m.refused) {
        m.refused = true;
        msg_text("kelda_msg", msg::kelda::no_keyword_begins_so, m.refusal, (m.word + refused_character(c)).c_str());
    }
    if (!m.refusal.empty()) prompt_show_refusal(m.refusal.c_str());
    flush_events();
}

// A word of a file's line refused: the place is taken before the rest of
// the line is dropped, and the message names the word and that place.
struct LineRefusal {
    std::string file;
    int line = 0;
    bool placed = input_place(&file, &line);
    void say(msg::Id<msg::kelda_msg> message, const std::string& word) const {
        std::string text;
        if (!msg_text("kelda_msg", message, text, word.c_str())) return;
        if (placed) console_print_always(("\n" + file + ":" + std::to_string(line) + ": " + text + "\n").c_str());
        else console_print_message(text.c_str());
    }
};

// From a file (a start-up file, a replay, a macro's command text) nobody
// watches the prompt line, and a word read past could make the rest of the
// line another command: the refused word ends the whole line. Nothing of it
// runs; one message names the word and where it stood.
Word refuse_line(KeywordMatch& m, char c) {
    LineRefusal refusal;
    std::string word = m.word;
    const std::string rest = discard_input_line();
    if (!is_blank(c)) {
        word += c;
        word += rest.substr(0, rest.find_first_of(" \t\r\n"));
    }
    refusal.say(msg::kelda::word_ends_the_line, word);
    // A pick, or a command line under way, is aborted (a line end would
    // run a command without modifiers); at the group level the line is over.
    return answered(m.level == LEVEL_GROUP ? ReadResult::end_of_line : ReadResult::abort);
}

// One more character of the word: the candidates that take it stay; an
// exactly typed keyword ends the word on a blank; the last candidate left is
// taken when the word is complete.
Word take_character(KeywordMatch& m, char c) {
    const int prior = static_cast<int>(m.candidates.size());
    const int upper = std::toupper(static_cast<unsigned char>(c));
    int now_alive = 0;
    for (int k : m.candidates) {
        const KeywordItem& it = m.list->items[k];
        if (is_blank(c) && it.length == m.typed) {
            // An exactly typed keyword wins over longer ones it begins.
            echo_char(c);
            return keyword_taken(k);
        }
        if (m.typed < it.length && std::toupper(static_cast<unsigned char>(it.text[m.typed])) == upper) {
            ++m.matched[k];
            m.last = k;
            ++now_alive;
        }
    }
    if (now_alive == 0) {
        if (m.dry) return c == '\r' ? kReadOn : answered(ReadResult::abort);
        // The carriage return of a CR LF line end is no word.
        if (g_last_from_file && c == '\r') return kReadOn;
        if (g_last_from_file) return refuse_line(m, c);
        // A ':' after a command that ran at its command word asks nothing.
        if (!(c == ':' && m.typed == 0 && m.level == LEVEL_GROUP)) refuse_keystroke(m, c);
        else flush_events();
        m.alive = prior;
        return kReadOn;
    }
    // Those that took the character stay candidates, in order.
    size_t kept = 0;
    for (int k : m.candidates)
        if (m.matched[k] == m.typed + 1) m.candidates[kept++] = k;
    m.candidates.resize(kept);
    m.alive = now_alive;
    ++m.typed;
    m.word += c;
    if (m.alive != 1) {
        echo_upper(c);
        return kReadOn;
    }
    if (prior == 1) echo_lower(c);
    else echo_upper(c);
    if (m.list->items[m.last].length != m.typed) return kReadOn;
    echo_blank();
    return keyword_taken(m.last);
}

Word keyword_key(KeywordMatch& m, const InputRecord& r);

// One input record read inside a word.
Word keyword_record(KeywordMatch& m, const InputRecord& r) {
    if (r.kind == RECORD_LOCATION) {
        if (m.typed != 0 || m.level != LEVEL_IDENT) return kReadOn;
        prompt_refusal_ends();  // a pick taken: the message of a refusal goes
        return answered(ReadResult::location);
    }
    if (m.refused && r.key_code == 0 && (r.character == '\n' || is_blank(r.character))) {
        // The line end gives the refused word up; a blank is refused too.
        if (r.character == '\n') return answered(ReadResult::end_of_line);
        refuse_keystroke(m, r.character);
        return kReadOn;
    }
    m.refused = false;
    const Word w = keyword_key(m, r);
    // A key taken: the message of a refusal goes (a key refused shows its
    // own over what the label showed before it).
    if (!m.refused) prompt_input_taken();
    return w;
}

// One key of a word, taken or refused.
Word keyword_key(KeywordMatch& m, const InputRecord& r) {
    if (r.key_code == KEY_BACK) return back_one(m);
    if (r.key_code == KEY_ABORT || r.key_code == KEY_ABORT_ALT) return answered(ReadResult::abort);
    if (r.key_code == KEY_SELECT) return select_by_code(m);
    if (r.key_code != 0) return kReadOn;  // other key codes mean nothing here
    const char c = r.character;
    if (c == '?') {
        if (m.dry) return answered(ReadResult::abort);
        list_candidates(m);
        return kReadOn;
    }
    const Word control = control_character(m, c);
    if (control.kind != Word::read_on) return control;
    if (is_blank(c) && m.typed == 0) return kReadOn;
    if (is_blank(c) && m.alive == 1 && m.typed > 0 && m.last >= 0) return complete_on_blank(m, c);
    return take_character(m, c);
}

// The next record is a character that begins a number ('-', '.', a digit).
bool number_follows() {
    InputRecord next;
    if (!read_input(&next, true)) return false;
    const char c = next.character;
    return next.kind == RECORD_CHARACTER && next.key_code == 0 && (c == '-' || c == '.' || (c >= '0' && c <= '9'));
}

// A word begun over every candidate of `list`.
KeywordMatch begin_match(KeywordList* list, int level, ReadResult* result) {
    const int n = list ? list->count : 0;
    KeywordMatch m{list,
                   level,
                   n,
                   std::vector<int>(static_cast<size_t>(n), 0),
                   std::vector<int>(static_cast<size_t>(n)),
                   0,
                   {},
                   n,
                   -1,
                   false,
                   {},
                   result};
    for (int k = 0; k < n; ++k) m.candidates[static_cast<size_t>(k)] = k;
    return m;
}

}  // namespace

void* match_keyword_text(KeywordList* list, int level, std::string_view text, ReadResult* result, size_t* used) {
    ReadResult dummy;
    KeywordMatch m = begin_match(list, level, result ? result : &dummy);
    m.dry = true;
    // Nothing of it is echoed: echo is off while the text is read.
    const int echo = std::exchange(g_echo, 0);
    Word w = kReadOn;
    size_t i = 0;
    while (w.kind == Word::read_on && i <= text.size()) {
        InputRecord r;
        char_record(&r, i < text.size() ? text[i] : ' ');
        ++i;
        w = keyword_key(m, r);
    }
    g_echo = echo;
    if (used) *used = std::min(i, text.size());
    // A text that ends inside a word answers as a line end would.
    *m.res = w.kind == Word::read_on ? ReadResult::end_of_line : w.result;
    return w.kind == Word::keyword ? list->items[w.k].thing : nullptr;
}

void* select_keyword(KeywordList* list, int level, ReadResult* result, InputRecord* record) {
    ReadResult dummy;
    KeywordMatch m = begin_match(list, level, result ? result : &dummy);
    InputRecord local;
    InputRecord& r = record ? *record : local;
    mark_word_start();
    for (bool first = true;; first = false) {
        // No keyword begins with a digit: after a refusal or a '?' the pick
        // reads the number itself. Before the first record the pick has
        // looked already, and a look costs a turn of the window's events.
        if (!first && m.level == LEVEL_IDENT && m.typed == 0 && number_follows()) {
            prompt_refusal_ends();
            *m.res = ReadResult::number_ahead;
            return nullptr;
        }
        if (!read_input(&r, false)) {
            *m.res = ReadResult::end_of_input;
            return nullptr;
        }
        const Word w = keyword_record(m, r);
        if (w.kind == Word::read_on) continue;
        *m.res = w.result;
        return w.kind == Word::keyword ? list->items[w.k].thing : nullptr;
    }
}

namespace {

// One call of read_text: how much of g_text is the text, and its quoting.
struct TextRead {
    size_t typed = 0;  // characters of g_text that are the text
    enum Quoting { off, by_key, by_quote } quoting = off;
    bool key_quote_echoed = false;  // key-code quoting was opened with an echoed '"'
    char previous = 0;              // the character read before (0 after an escaped quote)
};

// What a record does to the text: read on, end the call with the text
// (finished), or end it with an answer that is no text.
struct TextStep {
    enum Kind { read_on, finished, answer } kind;
    ReadResult result;
};
constexpr TextStep kTextReadOn{TextStep::read_on, ReadResult::done};
constexpr TextStep kTextFinished{TextStep::finished, ReadResult::done};
TextStep text_answered(ReadResult r) { return TextStep{TextStep::answer, r}; }

// Back: at the start of the text an answer, else one character erased;
// erasing the last one ends quoting.
TextStep text_back(TextRead& t) {
    if (t.typed == 0) return text_answered(ReadResult::back);
    erase_char();
    t.typed -= gfxTextLastCharSize({g_text.data(), t.typed});  // one character, as the echo took it
    if (t.typed == 0) {
        // Quoting ends: its echoed opening quote goes too, so the echo
        // line (and a recording made from it) reads like the text.
        if ((t.quoting == TextRead::by_key && t.key_quote_echoed) || t.quoting == TextRead::by_quote) erase_char();
        t.quoting = TextRead::off;
        t.key_quote_echoed = false;
    }
    t.previous = t.typed ? g_text[t.typed - 1] : 0;
    return kTextReadOn;
}

// KEY_QUOTE switches quoting on and off. Key-code quoting is echoed as
// double quotes, so that a recorded value with blanks replays as one value.
void toggle_key_quoting(TextRead& t) {
    if (t.quoting == TextRead::off) {
        t.quoting = TextRead::by_key;
        echo_char('"');
        t.key_quote_echoed = true;
        return;
    }
    if (t.quoting == TextRead::by_key && t.key_quote_echoed) echo_char('"');
    t.quoting = TextRead::off;
    t.key_quote_echoed = false;
}

// A line end inside an unquoted text. In a replayed or recorded file (or a
// macro line) it ends the value, and the line end is then read again as the
// end of the command line: "File a" followed by a line "SaveAs ..." is no
// file "aSaveAs". Typed, it is refused.
TextStep line_end_in_text(TextRead& t) {
    if (!g_last_from_file) {
        beep();
        return kTextReadOn;
    }
    if (t.typed > 0 && g_text[t.typed - 1] == '\r') --t.typed;  // a CR LF line end
    g_unread_newline = true;
    echo_blank();
    return kTextFinished;
}

// One more character of the text, echoed.
void append_text(TextRead& t, char c) {
    g_text.resize(t.typed);
    g_text += c;
    ++t.typed;
    if (c == '"' && t.quoting == TextRead::by_key) echo_char('\\');  // replays as a quote inside the value
    echo_char(c);
    t.previous = c;
}

// One character: a blank or line end may end the text (or, before it, be
// skipped or answer), a '"' may escape, open or close quoting; any other
// character is part of the text.
TextStep text_character(TextRead& t, char c) {
    const bool unquoted = t.quoting == TextRead::off;
    if (is_blank(c) && t.typed > 0 && unquoted) {
        echo_blank();
        return kTextFinished;
    }
    if (c == '\n' && t.typed == 0 && unquoted) return text_answered(ReadResult::end_of_line);
    if (is_blank(c) && t.typed == 0) {
        t.previous = c;
        return kTextReadOn;
    }
    if (c == '\n' && unquoted) return line_end_in_text(t);
    if (c == '"' && t.previous == '\\' && t.typed > 0 && g_text[t.typed - 1] == '\\') {
        // \" is a quote in the text, in place of the backslash.
        g_text[t.typed - 1] = '"';
        echo_char(c);
        t.previous = 0;
        return kTextReadOn;
    }
    if (c == '"' && t.typed == 0 && unquoted) {
        t.quoting = TextRead::by_quote;
        echo_char(c);
        t.previous = c;
        return kTextReadOn;
    }
    if (c == '"' && t.quoting == TextRead::by_quote) {
        echo_char(c);
        echo_blank();
        return kTextFinished;
    }
    append_text(t, c);
    return kTextReadOn;
}

// One input record read inside a text.
TextStep text_record(TextRead& t, const InputRecord& r) {
    if (r.kind == RECORD_LOCATION) return kTextReadOn;
    prompt_input_taken();
    if (r.key_code == KEY_BACK) return text_back(t);
    if (r.key_code == KEY_ABORT || r.key_code == KEY_ABORT_ALT) return text_answered(ReadResult::abort);
    if (r.key_code == KEY_QUOTE) {
        toggle_key_quoting(t);
        return kTextReadOn;
    }
    if (r.key_code != 0) return kTextReadOn;  // other key codes mean nothing here
    return text_character(t, r.character);
}

}  // namespace

char* read_text(int /*level*/, ReadResult* result) {
    ReadResult dummy;
    ReadResult& res = result ? *result : dummy;
    TextRead t;
    mark_word_start();
    g_text.clear();
    for (;;) {
        InputRecord r;
        if (!read_input(&r, false)) {
            res = ReadResult::end_of_input;
            return nullptr;
        }
        const TextStep s = text_record(t, r);
        if (s.kind == TextStep::read_on) continue;
        res = s.result;
        if (s.kind == TextStep::answer) return nullptr;
        g_text.resize(t.typed);
        return g_text.data();
    }
}

char* read_line() {
    g_line.clear();
    g_line.shrink_to_fit();
    g_line.reserve(256);
    for (;;) {
        InputRecord r;
        if (!read_input(&r, false)) return nullptr;
        if (r.kind == RECORD_LOCATION) continue;
        if (r.key_code == KEY_BACK) {
            if (g_line.empty()) return nullptr;
            erase_char();
            g_line.resize(g_line.size() - gfxTextLastCharSize(g_line));
            continue;
        }
        if (r.key_code == KEY_ABORT || r.key_code == KEY_ABORT_ALT) return nullptr;
        if (r.key_code != 0) continue;
        if (r.character == '\n') return g_line.data();
        g_line += r.character;
        echo_char(r.character);
    }
}

namespace {

// One call of read_number_token: the characters of the number so far.
struct NumberRead {
    std::string text;
    bool point = false;     // text holds a '.'
    bool too_long = false;  // more than kNumberMax characters: refused at its end
};

// What a record does to the number: read on, end the call with the number
// (valued), or end it with an answer that is none.
struct NumberStep {
    enum Kind { read_on, valued, answer } kind;
    ReadResult result;
};
constexpr NumberStep kNumberReadOn{NumberStep::read_on, ReadResult::done};
NumberStep number_valued(ReadResult r) { return NumberStep{NumberStep::valued, r}; }
NumberStep number_answered(ReadResult r) { return NumberStep{NumberStep::answer, r}; }

double number_value(const std::string& text) {
    double v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    std::from_chars(b, e, v);
    return v;
}

// The number reader peeks at each record and takes it only when it is its.
void take_peeked() {
    InputRecord t;
    read_input(&t, false);
}

// Back: at the start of the number an answer, else one character erased.
NumberStep number_back(NumberRead& n) {
    take_peeked();
    if (n.text.empty()) return number_answered(ReadResult::back);
    prompt_refusal_ends();
    erase_char();
    if (n.text.back() == '.') n.point = false;
    n.text.pop_back();
    return kNumberReadOn;
}

// A number too long ends: refused whole, not cut; the echo goes, the number
// is asked again. A blank that ended it is taken, any other character is
// left to be read.
void refuse_too_long(NumberRead& n, char c) {
    for (size_t i = 0; i < n.text.size(); ++i) erase_char();
    n.text.clear();
    n.point = n.too_long = false;
    prompt_refuse_msg(msg::kelda::value_outside_limits);
    beep();
    flush_events();
    if (is_blank(c)) take_peeked();
}

// From a file, a word stands where a number is needed: one message names
// it and where it stood, and nothing more of the line is read. `taken` is
// what was taken of the word; `c` the character refused (only looked at
// when nothing was taken: the line's rest begins with it).
NumberStep number_refused_in_file(std::string taken, char c) {
    LineRefusal refusal;
    const std::string rest = discard_input_line();
    taken += rest.substr(0, rest.find_first_of(" \t\r\n"));
    refusal.say(msg::kelda::word_where_a_number_is_needed, taken.empty() ? std::string(1, c) : taken);
    return number_answered(ReadResult::abort);
}

// A '-', '.' or digit: taken when it fits where it stands (a '-' first, one
// '.'). Else it is refused: typed, with a beep and the queued input
// discarded; from a file, the number's word ends its line, so that
// "1.2.3" is not read as 1.23 nor "--5" as -5.
NumberStep number_character(NumberRead& n, char c) {
    take_peeked();
    const bool ok = (c == '-' && n.text.empty()) || (c == '.' && !n.point) || (c >= '0' && c <= '9');
    if (ok && n.text.size() >= kNumberMax) {
        n.too_long = true;
        return kNumberReadOn;
    }
    if (!ok && g_last_from_file) return number_refused_in_file(n.text + c, c);
    if (!ok) {
        beep();
        flush_events();
        return kNumberReadOn;
    }
    if (c == '.') n.point = true;
    n.text += c;
    echo_char(c);
    prompt_refusal_ends();
    return kNumberReadOn;
}

// A character that is no part of a number: refused before the number; after
// it, ',' (taken) ends it with next and any other (left to be read) with done.
NumberStep number_ends(NumberRead& n, char c) {
    // In a file the line end ends what asked for the number: it is left to
    // be read, so the number is not looked for on the next line.
    if (n.text.empty() && c == '\n' && g_last_from_file) return number_answered(ReadResult::end_of_line);
    // Nor is anything else taken for one: the word where the number should
    // stand ends its line, as a refused keyword does.
    if (n.text.empty() && c != '\r' && g_last_from_file) return number_refused_in_file({}, c);
    if (n.text.empty()) {
        take_peeked();
        beep();
        flush_events();
        return kNumberReadOn;
    }
    if (c == ',') {
        take_peeked();
        echo_char(c);
        return number_valued(ReadResult::next);
    }
    echo_blank();
    return number_valued(ReadResult::done);
}

// One input record read inside a number.
NumberStep number_record(NumberRead& n, const InputRecord& r) {
    if (r.kind == RECORD_LOCATION) {
        take_peeked();
        return kNumberReadOn;
    }
    if (r.key_code == KEY_BACK) return number_back(n);
    if (r.key_code == KEY_ABORT || r.key_code == KEY_ABORT_ALT) {
        take_peeked();
        return number_answered(ReadResult::abort);
    }
    if (r.key_code != 0) {
        take_peeked();  // other key codes mean nothing here
        return kNumberReadOn;
    }
    const char c = r.character;
    const bool number_char = c == '-' || c == '.' || (c >= '0' && c <= '9');
    if (n.too_long && (is_blank(c) || !number_char)) {
        refuse_too_long(n, c);
        return kNumberReadOn;
    }
    if (is_blank(c)) {
        take_peeked();
        if (n.text.empty()) return kNumberReadOn;
        echo_blank();
        return number_valued(ReadResult::done);
    }
    if (!number_char) return number_ends(n, c);
    return number_character(n, c);
}

}  // namespace

double read_number_token(ReadResult* result) {
    ReadResult dummy;
    ReadResult& res = result ? *result : dummy;
    NumberRead n;
    mark_word_start();
    for (;;) {
        InputRecord r;
        if (!read_input(&r, true)) {
            res = ReadResult::end_of_input;
            return 0;
        }
        const NumberStep s = number_record(n, r);
        if (s.kind == NumberStep::read_on) continue;
        res = s.result;
        return s.kind == NumberStep::valued ? number_value(n.text) : 0;
    }
}

ReplayStart replay_command_file(const char* path) {
    if (!path) return ReplayStart::unreadable;
    std::FILE* f = gfxOpenInputFile(path, "rb");
    // The file that asked for it goes on where it stopped.
    if (!f) return ReplayStart::unreadable;
    struct stat sb {};
    if (fstat(fileno(f), &sb) != 0) {
        std::fclose(f);
        return ReplayStart::unreadable;
    }
    // A file that replays itself, directly or through others, would never
    // end: it is refused, and so is a chain of replays deeper than the limit.
    bool on_stack = g_replay.file && g_replay.same_file(sb);
    for (const ReplayFile& s : g_replay_stack) on_stack = on_stack || s.same_file(sb);
    const ReplayStart refused = on_stack                              ? ReplayStart::on_stack
                                : replay_depth() >= kReplayDepthLimit ? ReplayStart::too_deep
                                                                      : ReplayStart::started;
    if (refused != ReplayStart::started) {
        std::fclose(f);
        return refused;
    }
    if (g_replay.file) {
        // A macro the file runs replays this one: the file keeps its own
        // values, not the macro's.
        if (!kmac_is_running() || !g_replay.own_known) g_replay.own = current_state();
        g_replay.suspend();
        g_replay_stack.push_back(std::move(g_replay));
    }
    g_replay = ReplayFile{};
    g_replay.file = f;
    g_replay.path = path;
    g_replay.device = sb.st_dev;
    g_replay.inode = sb.st_ino;
    return ReplayStart::started;
}

void take_replay_state() {
    if (!g_replay.file) return;
    g_replay.own = current_state();
    g_replay.own_known = true;
}

// A file suspended under one that has ended is still being replayed while
// it waits to be reopened: what ends the inner file's last command belongs
// to the replay.
bool is_replaying() { return g_replay.file != nullptr || !g_replay_stack.empty(); }

bool input_place(std::string* file, int* line) {
    if (kmac_is_running() && !kmac_user_turn()) {
        int at = 0;
        const char* path = kmac_place(&at);
        if (file) *file = path ? path : "macro";
        if (line) *line = at;
        return true;
    }
    if (!g_replay.file) return false;
    if (file) *file = g_replay.path;
    if (line) *line = g_replay.line();
    return true;
}

int replay_depth() { return (g_replay.file ? 1 : 0) + static_cast<int>(g_replay_stack.size()); }

void command_line_state(bool inside) { g_inside_command = inside; }

// ---------------------------------------------------------------- flags

void set_echo(int flag) {
    g_echo = flag ? 1 : 0;
    console_set_output(g_echo);
}

int echo_on() { return g_echo; }
int is_interactive() { return g_interactive; }
void set_interactive(int flag) { g_interactive = flag ? 1 : 0; }

// ---------------------------------------------------------------- echo

void command_prompt() {
    if (g_echo) console_print_input("\nCommand: ");
    g_echo_line.clear();
}

void mark_word_start() {
    if (!g_echo) return;
    if (!g_echo_line.empty() && g_echo_line.back() == kWordMark) return;
    g_echo_line += kWordMark;
}

void echo_char(char c) {
    if (!g_echo) return;
    if (g_echo_line.empty()) mark_word_start();
    // Kept whole: the recording is made from it, and a cut line would
    // replay as another command.
    g_echo_line += c;
    console_putc(c);
}

void echo_blank() { echo_char(' '); }

namespace {

// The echo line's last character goes, as the console shows it: a UTF-8
// sequence whole, any other byte alone.
void drop_echoed_char() {
    const size_t n = gfxTextLastCharSize(g_echo_line);
    console_log_back(std::string_view(g_echo_line).substr(g_echo_line.size() - n));
    g_echo_line.resize(g_echo_line.size() - n);
}

}  // namespace

void erase_char() {
    if (!g_echo) return;
    if (!g_echo_line.empty() && g_echo_line.back() == kWordMark) g_echo_line.pop_back();
    if (g_echo_line.empty()) return;
    drop_echoed_char();
}

void erase_word() {
    if (!g_echo) return;
    if (!g_echo_line.empty() && g_echo_line.back() == kWordMark) g_echo_line.pop_back();
    while (!g_echo_line.empty() && g_echo_line.back() != kWordMark) drop_echoed_char();
}

void reecho_line() {
    if (!g_echo) return;
    console_print_input(without_marks(g_echo_line).c_str());
}

const char* echo_line_text() { return g_echo_line.c_str(); }

void record_command_line() {
    if (!g_echo) return;
    g_last_command = without_marks(g_echo_line);
    if (g_recording) {
        std::fputc('\n', g_recording);
        std::fputs(g_last_command.c_str(), g_recording);
        std::fputs("\\\n", g_recording);
        std::fflush(g_recording);
        check_command_recording();
    }
}

const char* last_command() { return g_last_command.c_str(); }

void repeat_last_command(int first_two_words) {
    if (g_last_command.empty()) return;
    int blanks = 0;
    for (char c : g_last_command) {
        if (first_two_words && c == ' ' && ++blanks == 2) {
            queue_string(" @");
            return;
        }
        queue_char(c);
    }
    queue_char('@');
}

void set_command_recording(FILE* file) { g_recording = file; }
void check_command_recording() {
    if (g_recording && std::ferror(g_recording) && cmd_hooks().command_recording_failed)
        cmd_hooks().command_recording_failed();
}
FILE* command_recording() { return g_recording; }

void input_reset() {
    flush_events();
    g_replay.suspend();
    g_replay = ReplayFile{};
    g_replay_stack.clear();
    g_macro_line.clear();
    g_macro_pos = 0;
    g_macro_in_progress = false;
    g_unread_newline = false;
    g_last_from_file = false;
    g_inside_command = false;
    g_file_end = FileEnd::none;
    drop_pushed();
    g_last_pushed = false;
    g_window_first = false;
    g_echo_line.clear();
    g_last_command.clear();
    g_recording = nullptr;
    set_echo(1);
    g_interactive = 1;
}
