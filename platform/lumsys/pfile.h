// Parameter-file reader of the system library.
//
// A parameter file is a text file of one entry per line. The menu file `vn`
// and the modifier files of `mods/` are parameter files. A line reads
//
//     <entry word> [<field word>[=<value>[,<value>...]]] ...
//
// for instance
//
//     menu name="&File"
//     item name=Open,Graphic command=opendraw label="&Open..." bold
//     modifier name=Layer type=int id=1 min=0 max=255 default=1
//
// Words are compared without regard to case. A value is an integer
// (optional sign, decimal digits), a real (digits with a decimal point or an
// exponent, always read in the "C" locale) or a word; a value in double
// quotes is always a word and may hold blanks, commas and '=' (\" stands for
// a double quote, \\ for a backslash inside quotes). Empty lines and lines
// whose first non-blank character is '#' are skipped.
//
// Every entry word and field word of the word table has a code; the menu
// file and the modifier files are read by those codes (see the table in
// pfile.cpp and `gfxPfileWord`). A word the table does not hold is not an
// error of the line: it yields code 0, so that each caller decides whether
// an unknown entry or field matters.
#pragma once

#include <cstdio>

// The kind of a value (the tokenizer's kind numbers).
enum PfileValueKind : int { PFILE_WORD = 2, PFILE_INTEGER = 3, PFILE_REAL = 4 };

struct PfileValue {
    PfileValueKind kind;
    int quoted;    // 1 when the value was written in double quotes
    long integer;  // kind 3: the value; kind 4: the value truncated
    double real;   // kinds 3 and 4: the value
    char* text;    // the value as written (without the quotes), zero-terminated
};

struct PfileItem {
    int code;            // keyword code of the field word, 0 when unknown
    int count;           // number of values
    PfileValue* values;  // count values, or null when count is 0
};

struct PfileEntry {
    int code;  // keyword code of the entry word, 0 when unknown
    int item_count;
    PfileItem* items;
};

// Entry and field codes of the word table (the numbers the menu and modifier
// readers rely on).
enum PfileCode {
    PF_MENU = 122,
    PF_ITEM = 27,
    PF_SEPARATOR = 58,
    PF_MODIFIER = 100,
    PF_NAME = 105,
    PF_COMMAND = 44,
    PF_LABEL = 3,
    PF_ARG = 96,
    PF_BOLD = 14,
    PF_TYPE = 171,
    PF_ID = 68,
    PF_LEVEL = 82,
    PF_VALUE_NAME = 180,
    PF_LIST = 84,
    PF_RANGE = 123,
    PF_MIN = 97,
    PF_MIN_EXCL = 86,
    PF_MAX = 92,
    PF_MAX_EXCL = 176,
    PF_DEFAULT = 34,
    PF_CHOICES = 20,
    PF_EXCLUDE = 46,
    PF_ENABLES = 73,
    PF_TEXT1 = 38,
    PF_TEXT2 = 51,
    PF_WIDGET = 75,
    PF_REQUIRED = 127,
    PF_FLAG_200 = 64,
    PF_FLAG_10000 = 101,
    PF_FLAG_20000 = 42,
    PF_ACCEPT = 31,
    PF_SUBFILE = 140,
    PF_WORD_OFF = 107,
    PF_WORD_ON = 108,
};

// Starts a reading session (flags: 0). Returns 1.
int gfxPfileStart(int flags);

// Reads the next entry of `file`. Returns 0 with *entry set to a new entry
// (free it with gfxFreePfileEntry), -1 at the end of the file (*entry null),
// or a positive number for a line that cannot be parsed (*entry null).
// *raw_line (when raw_line is not null) points at the text of the line just
// read, without its line end; the text stays valid until the next call or
// gfxPfileEnd. Lines longer than PFILE_MAX_LINE characters are refused.
int gfxReadNextPfileLine(FILE* file, int flags, PfileEntry** entry, char** raw_line);

// The number in the file of the line gfxReadNextPfileLine read last, empty
// and comment lines counted (1 for the first line; 0 before any line and for
// a file without any).
int gfxPfileLineNumber();

// Frees an entry and sets *entry to null; a null entry is ignored.
void gfxFreePfileEntry(PfileEntry** entry);

// Ends the reading session and frees the line buffer.
void gfxPfileEnd();

// Non-zero when `text` is a word of the word table with code n (without
// regard to case). Words 107 and 108 are "off" and "on".
int gfxMatchWord(int n, const char* text);

// The code of a word of the table, 0 when the table does not hold it.
int gfxPfileWord(const char* text);

// Parses one line of text (no line end) into *entry. Same results as
// gfxReadNextPfileLine (0 parsed, -1 an empty or comment line, positive a
// bad line). Used by the file reader and by tests and fuzzers.
int gfxParsePfileLine(const char* line, PfileEntry** entry);

constexpr int PFILE_MAX_LINE = 4096;
