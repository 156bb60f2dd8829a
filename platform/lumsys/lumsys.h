// lumsys: the system library.
//
// Short-lived memory pools, message catalogues, the text tokenizer, line
// readers, environment substitution, wild-card matching, folder listings,
// sleeping, the data-folder look-up and the path helper. Plain C++, no Qt.
// The parameter-file reader is declared in pfile.h (included below) and the
// analytic curves in curves/curves.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/lumsys/msgid.h"
#include "platform/lumsys/pfile.h"

// ---------------------------------------------------------------------------
// Short-lived pools
//
// A pool is a set of blocks that is released at once. The command runner
// clears pool 1 after every command (gfxClearSys(1)), so no block of pool 1
// outlives its command. Blocks are zero-filled when allocated; a block grown
// by gfxReallocSys keeps its contents and its new bytes are zero.
// Any pool number may be used; blocks belong to the pool they were made in.

// A new block of `size` bytes (a size of 0 gives a valid 1-byte block), or
// null when memory is exhausted or the size is above 1 TiB.
void* gfxAllocSys(std::size_t size, int pool);

// Resizes a block of the pool, keeping its contents; a null block allocates.
// Returns the (possibly moved) block, or null when memory is exhausted or the
// block does not belong to the pool (the old block is then left as it was).
void* gfxReallocSys(void* block, std::size_t size, int pool);

// Frees *block (when it belongs to the pool) and sets *block to null. A null
// or foreign block is left alone (and *block is still set to null).
void gfxFreeSys(void** block, int pool);

template <class T>
inline void gfxFreeSys(T** block, int pool) {
    if (!block) return;
    void* p = const_cast<void*>(static_cast<const void*>(*block));
    gfxFreeSys(&p, pool);
    *block = nullptr;
}

// Frees every block left in the pool.
void gfxClearSys(int pool);

// Number of blocks the pool holds (for checks and tests).
std::size_t gfxPoolBlockCount(int pool);

// ---------------------------------------------------------------------------
// Message catalogues
//
// A catalogue is the text file data/<catalogue> (app_msg, kelda_msg,
// intf_msg, dxf_msg, ravona_msg, kmac_msg), read once and kept. One entry per
// line: `<number> <text>`; the text is the rest of the line and uses the
// escapes \n \t \\ \" (when it begins with a double quote and ends with one,
// the quotes are dropped, so a text may begin or end with blanks). Empty lines
// and lines beginning with '#' are skipped.
//
// The texts are outside input, so formatting is checked against the actual
// arguments: the conversions allowed are %d %i %u %x %X %o %c (integer
// arguments), %f %F %e %E %g %G (numbers), %s (texts) and %%, with the flags
// "-+ #0", a width and a precision of at most 3 digits each and any of the
// length letters h l ll z (which are ignored). A text with any other
// conversion (%n, %p, '*', '$', ...), with more conversions than arguments or
// with %s against a number (or a number conversion against a text) is
// refused: the look-up gives null, as for a missing entry, and the refusal
// is written once to the standard error stream. A null text argument prints
// as "(null)". The result is at most 64 KiB.
//
// The formatted text is a block of pool 1: it stays valid until the runner
// clears the pool after the command; copy it to keep it longer.

// One argument of a message: an integer, a real or a text.
struct MsgArg {
    enum Kind { Int, Real, Text };
    Kind kind = Int;
    long long integer = 0;
    double real = 0.0;
    const char* text = nullptr;

    MsgArg() = default;
    template <class T, std::enable_if_t<std::is_integral_v<T> || std::is_enum_v<T>, int> = 0>
    MsgArg(T v) : kind(Int), integer(static_cast<long long>(v)) {}
    MsgArg(float v) : kind(Real), real(v) {}
    MsgArg(double v) : kind(Real), real(v) {}
    MsgArg(const char* v) : kind(Text), text(v) {}
    MsgArg(char* v) : kind(Text), text(v) {}
    MsgArg(std::nullptr_t) : kind(Text), text(nullptr) {}
    MsgArg(const std::string& v) : kind(Text), text(v.c_str()) {}
};

// The entry `number` of the catalogue formatted with the arguments, or null
// for a missing catalogue, a missing entry or a refused text.
char* gfxGetMsgText_va(const char* catalogue, int number, const MsgArg* args, int count);

inline char* gfxGetMsgText_va(const char* catalogue, int number, std::initializer_list<MsgArg> args) {
    return gfxGetMsgText_va(catalogue, number, args.begin(), static_cast<int>(args.size()));
}

// gfxGetMsgText(catalogue, number, arguments...): arguments are integers,
// enums, reals or texts (const char*, char*, std::string). A caller that
// forwards its own arguments (print_message) is a template as well:
//   template <class... A> void f(const char* c, int n, const A&... a)
//   { char* t = gfxGetMsgText(c, n, a...); ... }
// A named entry (msg::app::...) is checked against the catalogue named
// (platform/lumsys/msgid.h).
template <msg::Number N, class... A>
inline char* gfxGetMsgText(const char* catalogue, N number, const A&... args) {
    const MsgArg list[sizeof...(A) + 1] = {MsgArg(args)..., MsgArg()};
    return gfxGetMsgText_va(catalogue, static_cast<int>(number), list, static_cast<int>(sizeof...(A)));
}
template <class C, class... A>
inline char* gfxGetMsgText(msg::CatalogueOf<C> catalogue, msg::Id<C> number, const A&... args) {
    return gfxGetMsgText(catalogue.name, number.number, args...);
}

// ---------------------------------------------------------------------------
// Tokenizer
//
// gfxTokenize(text, separators) splits a text into tokens. Blanks (space,
// tab, CR, LF) end a token and are never tokens themselves; each character of
// `separators` that is not a blank is a one-character separator token (kind
// 5); null or "" for `separators` means blanks only. A double quote at the
// start of a token opens a quoted text that runs to the next double quote
// (or the end of the text) and may hold blanks and separators: it is a word
// with `quoted` 1, whatever it holds. Any other run of characters is an
// integer (optional sign and decimal digits, within the range of long), a
// real (optional sign, digits with a decimal point and/or an exponent, read
// in the "C" locale; an integer beyond long is read as a real, a real beyond
// the range of double is a word) or else a word.
//
// The list always ends with an end node (kind -1, text ""); an empty or
// blank text gives the end node alone. A null text gives null. The list is
// ordinary heap memory: free it with gfxFreeLexToken.

enum LexKind { LEX_WORD = 2, LEX_INTEGER = 3, LEX_REAL = 4, LEX_SEPARATOR = 5, LEX_END = -1 };

struct LexToken {
    LexToken* next;  // null after the end node
    int kind;        // LexKind
    int quoted;      // 1 for a quoted text
    long integer;    // kind 3: the value; kind 4: the value truncated (0 out of range)
    double real;     // kinds 3 and 4: the value
    char* text;      // the token as written (quoted: without the quotes)
};

LexToken* gfxTokenize(const char* text, const char* separators);

// Frees a whole list and sets *list to null.
void gfxFreeLexToken(LexToken** list);

// ---------------------------------------------------------------------------
// Line readers
//
// Both read the next line of `file` into `buffer` (at most size-1 characters
// and a terminator) and return the number of characters stored, or -1 at
// the end of the file (or for a null file or buffer, or a size below 1). The
// line end ("\n" or "\r\n") is removed; the last line needs no line end. A
// longer line is cut at size-1 characters and the rest of it is skipped.
// Lines whose first non-blank character is the comment character (0: none)
// are skipped, and so are empty lines.
//
// gfxReadNextLineVanilla returns the other lines as they stand.
// gfxReadNextLine also removes a comment that begins later in the line (a
// comment character outside double quotes) and the blanks at both ends,
// skipping lines that are left empty.
//
// gfxCleanupRead() resets the readers' state (call it before reading a new
// file); the readers are not meant for two files read in turns.

void gfxCleanupRead();
int gfxReadNextLine(FILE* file, char* buffer, int size, int comment);
int gfxReadNextLineVanilla(FILE* file, char* buffer, int size, int comment);
// Like gfxReadNextLineVanilla, but the line is kept whole however long it
// is, and a read error (as reading a folder gives) is told from the end of
// the file: 1 a line, -1 the end, 0 a read error. Every physical line read
// (skipped ones too) adds one to *line_number, which then holds the number
// of the line returned.
int gfxReadNextLineWhole(FILE* file, std::string& line, int comment, int* line_number);

// ---------------------------------------------------------------------------
// Texts

// Replaces environment references in place: "$NAME" or "${NAME}", NAME made
// of letters, digits and '_'. A reference to an unset variable stays as
// typed; values are not expanded again. The result stays within `size` bytes
// (a longer result is cut at size-1 characters) and is always terminated.
// `flag` is accepted for the callers' sake and changes nothing. Returns 0, or
// 1 when the result was cut.
int gfxSubEnvs(char* buffer, int size, int flag);

// Non-zero for a null or empty text.
int gfxEmptyString(const char* text);

// Non-zero when the whole text matches the pattern: '*' stands for any run of
// characters (also none), '?' for any one character; every other character
// stands for itself (case counts). Null text or pattern: 0.
int gfxPatternMatch(const char* text, const char* pattern);

// ---------------------------------------------------------------------------
// Characters of a text's bytes

// A text's bytes hold UTF-8 (everything typed, chosen in a dialog or made by
// the program, and texts read from DXF files and other imports) or, in
// drawings, symbol files and command files written before, Latin-1. One
// rule reads both, on screen, in print and in every file written for people
// or other programs: a well-formed UTF-8 sequence is one character, any
// other byte the Latin-1 character of its value.
//
// The character at p, n > 0 bytes left. Returns the bytes it takes.
size_t gfxTextChar(const char* p, size_t n, unsigned* c);
// The number of characters of the text.
size_t gfxTextCharCount(std::string_view text);
// The bytes of the text's last character (0 for an empty text).
size_t gfxTextLastCharSize(std::string_view text);
// The bytes at the end of the text that begin a UTF-8 sequence and could
// still become a whole one with more bytes (0 to 3): what a writer handed
// the text a byte at a time holds back until the rest has come.
size_t gfxTextOpenTail(std::string_view text);
// True when every byte of the text is ASCII, which reads the same by the
// rule and in UTF-8.
bool gfxTextIsAscii(std::string_view text);
// The text in UTF-8: each character by the rule above in its UTF-8 form, so
// a UTF-8 sequence stays as it is and a Latin-1 byte becomes two bytes.
std::string gfxTextToUtf8(std::string_view text);
// Whether two texts hold the same characters by the rule above, so that a
// name or text an older file holds in Latin-1 is the one now typed in
// UTF-8; with `nocase`, an ASCII letter matches itself in either case.
bool gfxTextSame(std::string_view a, std::string_view b, bool nocase);
// Appends the UTF-8 form of the character c (a code point up to 0x10FFFF).
void gfxAppendUtf8(std::string& out, unsigned c);
// The number of bytes of the longest beginning of the text that holds whole
// characters only and at most `bytes` bytes: where a text is cut to fit.
size_t gfxTextFit(std::string_view text, size_t bytes);

// ---------------------------------------------------------------------------
// Folders

// Lists `folder`: the names of its files that match `pattern`
// (gfxPatternMatch without regard to case; null or "" lists every file) and,
// when `folders` is not null, the names of its sub-folders (all of them but
// links to folders, so that a caller walking the tree never loops). Both
// lists are sorted by plain byte comparison.
// With `flag` 0 the names are bare; otherwise each is the folder joined with
// the name (path_join). The arrays and names are heap memory: free them with
// gfxFreeFileListing. Returns 0, or -1 when the folder cannot be read (the
// counts are then 0 and the lists null).
int gfxGenerateFileListing(const char* folder, const char* pattern, int flag, char*** names, int* count,
                           char*** folders, int* folder_count);

// Frees a list made by gfxGenerateFileListing and sets *names to null.
void gfxFreeFileListing(char*** names, int count);

// ---------------------------------------------------------------------------
// Other services

// Waits n seconds (nothing for n <= 0).
void gfxSleep(int seconds);

// The data folder: $QUARN_DATA when set and not empty, else the folder
// "data" beside the executable, else "../data" from the executable's folder.
// Null when the chosen folder does not exist. The text stays valid for the
// whole run.
const char* get_gfxdata();

// Joins a folder and a name with '/'. Both separators are accepted in either
// part ('\\' becomes '/'); a name beginning with a separator is absolute and
// is returned alone; an empty folder gives the name alone (with its
// separators turned to '/'). Doubled separators at the joint are merged.
std::string path_join(std::string_view folder, std::string_view name);

template <class... R>
inline std::string path_join(std::string_view folder, std::string_view name, std::string_view next, R... rest) {
    return path_join(path_join(folder, name), next, rest...);
}

// ---------------------------------------------------------------------------
// Files named by the user
//
// Drawings, macros, replays, backgrounds, palettes and menus are read only
// from regular files: a FIFO or a device would block the program for ever
// (or feed it without end), and a folder is not a missing file. The check is
// made on the opened descriptor, which is opened without blocking, so a
// name swapped for a FIFO between a look and the open cannot block either.

enum class InputFile { regular = 0, missing, folder, special, unreadable };

// What the name is, by stat().
InputFile gfxInputFileState(const char* path);
// The words that finish "The file <name> ...": "does not exist", "is a
// folder", "is not a regular file", "cannot be read"; empty for a regular file.
const char* gfxInputFileProblem(InputFile state);
// Opens a regular file for reading (mode "r" or "rb"); null otherwise, with
// the reason in *state (may be null).
std::FILE* gfxOpenInputFile(const char* path, const char* mode = "rb", InputFile* state = nullptr);
// The whole of a regular file opened so; false otherwise, or when a read
// fails (*state is then unreadable), with *out left empty.
bool gfxReadInputFile(const char* path, std::string* out, InputFile* state = nullptr);
// What stood at the file of a message catalogue in the data folder when it
// was read through that check (it is read now when nothing has asked for it
// yet): regular when its texts are in use; missing as well without a data
// folder or for a name that is no catalogue's.
InputFile gfxMsgCatalogueState(const char* catalogue);
// The number of the last line of `text` when it has no line end, 0 when the
// text ends with a line end (or only blanks follow the last one). Such a
// line is read as it stands, as the line readers read it; it is said, for a
// file cut short cannot be told from one written without a final line end.
int gfxUnendedLastLine(std::string_view text);
// How a catalogue that was read (gfxMsgCatalogueState regular) read: empty,
// its last line without a line end (read as it stands), lines left out
// because they hold no message number or one given before. False when it
// was not read.
struct MsgCatalogueReading {
    bool empty = false;
    int unended_line = 0;  // the number of a last line without its end, 0 for none
    int unreadable_lines = 0;
    int first_unreadable = 0;
};
bool gfxMsgCatalogueReading(const char* catalogue, MsgCatalogueReading* out);

// Room for any path the system can open (PATH_MAX and its end): a file name
// is kept whole in a buffer of this size, never cut to another name.
constexpr size_t kPathBufferSize = 4097;

// ---------------------------------------------------------------------------
// Files the program writes
//
// Every file is replaced whole: the new contents go to a temporary beside
// the target, locked (flock) from its creation to the rename, flushed to the
// disk and renamed over the target, so a crash, a full disk or a failed
// write never leaves a torn file and never loses the old one. A process that
// dies mid-write drops its lock with it: a temporary whose lock can be taken
// is stale and is removed when the same target is written next.
//
// The target is the file a chain of symbolic links leads to (the links
// stay). A target that exists must be a regular file the user may write:
// a FIFO, a device, a socket or a folder is never written into nor renamed
// over, and a read-only file is not replaced.
//
// The temporary is "<name>.saving.XXXXXX"; when that would be longer than
// the file system allows a name, the name is cut and a hash of the whole
// name keeps it apart from other files cut the same ("<cut>~<hash>.saving.
// XXXXXX"), so every name that can be saved has a temporary that fits.

enum class OutputFile {
    writable = 0,
    folder,
    fifo,
    character_device,
    block_device,
    socket,
    special,
    read_only,
    bad_link
};

// What the target of `path` is, for writing; writable also when it is missing.
OutputFile gfxOutputFileState(const char* path);
// The words that finish "The file <name> ...": "is a folder", "is a FIFO",
// "is a character device", "is read-only", ...; empty for writable.
const char* gfxOutputFileProblem(OutputFile state);

// One replacement in progress: write to `stream`, then finish or abandon.
struct FileReplacement {
    std::string target;     // the file that will be replaced (links followed)
    std::string temporary;  // the locked temporary beside it
    std::FILE* stream = nullptr;
    int error = 0;  // the system's error number of the step that failed (0: none known)
};
// Checks the target, removes its stale temporaries and opens a locked
// temporary for writing ("w"); false with the reason in *state (may be
// null: writable then means the temporary could not be made, and r->error
// and errno say why).
bool gfxBeginReplacement(FileReplacement* r, const char* path, OutputFile* state = nullptr);
// Flushes the temporary to the disk and renames it over the target; false
// when anything failed (then the temporary is gone, the target is as it
// was, and r->error and errno hold the error of the failed step: a write
// that failed earlier is tried again, so a full disk shows as ENOSPC).
bool gfxFinishReplacement(FileReplacement* r);
// Drops the temporary; the target stays as it was.
void gfxAbandonReplacement(FileReplacement* r);
// The whole of it in one call; on failure errno holds the system's error
// (0 for a refused target).
bool gfxReplaceFile(const char* path, const void* data, size_t size, OutputFile* state = nullptr);

// Files that belong together (a list and its index) are replaced as one:
// every new file is written to its temporary and flushed to the disk, then
// a small commit marker naming the temporaries is written (itself replaced
// whole), the temporaries are renamed over their targets and the marker
// goes. A program killed before the marker stands leaves every old file; one
// killed after it leaves the marker, and gfxRollForward finishes the renames
// at the next look, so no one who looks first finds old and new mixed.
// Returns the index of the file that could not be written (*state says why,
// may be null), or -1 when all were replaced.
int gfxReplaceTogether(const std::vector<std::pair<std::string, std::string>>& files, const std::string& marker,
                       OutputFile* state = nullptr);
// Finishes what a marker of gfxReplaceTogether names: each temporary it
// names that still stands beside one of `targets` is renamed over it, and
// the marker goes. Nothing else is touched: a marker that names any other
// file is left as it is. Returns how many files were put in place, -1 when
// the marker could not be carried out.
int gfxRollForward(const std::string& marker, const std::vector<std::string>& targets);

// Opens a file to be written in place, as a stream written while it runs
// (a macro's file, a recording) is: mode "w", "a", "r+", "w+" or "a+" (a
// "b" is allowed). The target is checked as above and opened without
// blocking, and the opened descriptor must be a regular file before
// anything is cut; null otherwise, with the reason in *state (may be null:
// writable then means the open itself failed, errno says why).
std::FILE* gfxOpenOutputFile(const char* path, const char* mode, OutputFile* state = nullptr);
// The end of a chain of symbolic links; *ok false for a loop or a link that
// cannot be read (the path itself is returned then).
std::string gfxFollowLinks(const char* path, bool* ok);
// Removes the temporaries of `path` that no running program is writing;
// returns how many went.
int gfxRemoveStaleTemporaries(const char* path);
// True when every part of `path` fits the file system's limit on a name
// (*longest gets that limit, may be null) and the whole fits kPathBufferSize.
bool gfxPathFits(const std::string& path, size_t* longest = nullptr);
// The temporary name's fixed part for a target (without the XXXXXX): the
// name beside the target that fits the folder's limit on names.
std::string gfxTemporaryStem(const std::string& target);
