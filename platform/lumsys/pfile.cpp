// Parameter-file reader: line syntax, word table and entries (see pfile.h).
#include "platform/lumsys/pfile.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Both lookups scan the table from the top. A code must not be 0, because 0 is the answer for a
// word that isn't found.
struct Word {
    const char* text;
    int code;
};

// One table for the menu file and the modifier files. Several words may
// share a code.
const Word kWords[] = {
    {"menu", PF_MENU},
    {"item", PF_ITEM},
    {"separator", PF_SEPARATOR},
    {"nodialog", PF_SEPARATOR},
    {"modifier", PF_MODIFIER},
    {"name", PF_NAME},
    {"command", PF_COMMAND},
    {"label", PF_LABEL},
    {"arg", PF_ARG},
    {"help", PF_ARG},
    {"bold", PF_BOLD},
    {"type", PF_TYPE},
    {"id", PF_ID},
    {"level", PF_LEVEL},
    {"value_name", PF_VALUE_NAME},
    {"list", PF_LIST},
    {"range", PF_RANGE},
    {"min", PF_MIN},
    {"min_excl", PF_MIN_EXCL},
    {"max", PF_MAX},
    {"max_excl", PF_MAX_EXCL},
    {"default", PF_DEFAULT},
    {"choices", PF_CHOICES},
    {"exclude", PF_EXCLUDE},
    {"enables", PF_ENABLES},
    {"text1", PF_TEXT1},
    {"text2", PF_TEXT2},
    {"widget", PF_WIDGET},
    {"required", PF_REQUIRED},
    {"flag_200", PF_FLAG_200},
    {"flag_10000", PF_FLAG_10000},
    {"flag_20000", PF_FLAG_20000},
    {"accept", PF_ACCEPT},
    {"subfile", PF_SUBFILE},
    {"off", PF_WORD_OFF},
    {"on", PF_WORD_ON},
};

// Shared by all readers: the raw_line pointers handed out point into this buffer, so only one file
// can be read at a time.
std::string g_line;     // the last line read
int g_line_number = 0;  // its number in the file, 1 for the first

// Allocates with malloc because value texts are released with std::free. A length of 0 gives an
// empty string, as for a field written name="".
char* dup_range(const char* s, size_t n) {
    char* p = static_cast<char*>(std::malloc(n + 1));
    std::memcpy(p, s, n);
    p[n] = 0;
    return p;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Classifies an unquoted value as integer, real or word.
void classify(PfileValue& v) {
    // The value stays a word unless a number uses up its whole text: "12" is an integer, "1.5" a
    // real, "12a" a word.
    const char* s = v.text;
    size_t n = std::strlen(s);
    v.kind = PFILE_WORD;
    if (n == 0) return;
    const char* b = s;
    const char* e = s + n;
    const char* p = (*b == '+') ? b + 1 : b;  // from_chars takes no '+'
    // After a skipped '+', from_chars would still take a '-', so "+-5" is kept as a word here, as
    // is a lone "+".
    if (p == e || (p != b && *p == '-')) return;
    long iv = 0;
    auto ri = std::from_chars(p, e, iv);
    // "1.5" stops at the point and an integer too large for long reports a range error; both go on
    // to the real number test.
    if (ri.ec == std::errc() && ri.ptr == e) {
        v.kind = PFILE_INTEGER;
        v.integer = iv;
        v.real = static_cast<double>(iv);
        return;
    }
    // A real needs a digit; from_chars reads "C" locale numbers only.
    bool digit = false;
    // Without this test from_chars would turn words such as "inf" and "nan" into reals.
    for (const char* q = p; q < e; ++q)
        if (*q >= '0' && *q <= '9') digit = true;
    if (!digit) return;
    double dv = 0;
    auto rd = std::from_chars(p, e, dv, std::chars_format::general);
    if (rd.ec == std::errc() && rd.ptr == e) {
        v.kind = PFILE_REAL;
        v.real = dv;
        // Converting a double that long can't hold is undefined, so the range is checked first:
        // 2.7 gives 2, 3e9 gives 0.
        v.integer = (dv > -2147483648.0 && dv < 2147483648.0) ? static_cast<long>(dv) : 0;
    }
}

// Owns the finished fields while a line is being parsed, so that each early return with an error
// frees them.
struct Builder {
    std::vector<PfileItem> items;
    ~Builder() {
        for (auto& it : items) {
            for (int i = 0; i < it.count; ++i) std::free(it.values[i].text);
            std::free(it.values);
        }
    }
};

// Reads a word (letters, digits, '_', '-', '&', '.') at *p.
size_t word_length(const char* p) {
    // Any character other than a blank, '=', ',' or '"' belongs to the word, so "a#b" has length
    // 3. Callers treat 0 as a syntax error.
    size_t n = 0;
    while (p[n] && !is_blank(p[n]) && p[n] != '=' && p[n] != ',' && p[n] != '"') ++n;
    return n;
}

}  // namespace

int gfxPfileWord(const char* text) {
    if (!text) return 0;
    for (const Word& w : kWords)
        if (strcasecmp(w.text, text) == 0) return w.code;
    return 0;
}

// Checks code and text together, so each word sharing a code matches it: 96 accepts both "arg" and
// "help".
int gfxMatchWord(int n, const char* text) {
    if (!text) return 0;
    for (const Word& w : kWords)
        if (w.code == n && strcasecmp(w.text, text) == 0) return 1;
    return 0;
}

// Needed before each file, or line numbers carry on from the previous one.
int gfxPfileStart(int) {
    g_line.clear();
    g_line_number = 0;
    return 1;
}

int gfxPfileLineNumber() { return g_line_number; }

// The line number is left alone and can still be asked for afterwards.
void gfxPfileEnd() {
    g_line.clear();
    g_line.shrink_to_fit();
}

void gfxFreePfileEntry(PfileEntry** entry) {
    if (!entry || !*entry) return;
    PfileEntry* e = *entry;
    for (int i = 0; i < e->item_count; ++i) {
        for (int j = 0; j < e->items[i].count; ++j) std::free(e->items[i].values[j].text);
        std::free(e->items[i].values);
    }
    std::free(e->items);
    std::free(e);
    *entry = nullptr;
}

int gfxParsePfileLine(const char* line, PfileEntry** entry) {
    *entry = nullptr;
    const char* p = line;
    while (is_blank(*p)) ++p;
    if (*p == 0 || *p == '#') return -1;
    // Covers the whole line, quoted text and comments included. The cast keeps bytes from 0x80 up,
    // as in UTF-8, from looking negative and being refused.
    for (const char* q = p; *q; ++q)
        if (static_cast<unsigned char>(*q) < 0x20 && !is_blank(*q)) return 2;  // control character

    size_t n = word_length(p);
    if (n == 0) return 3;  // a line must open with its entry word
    std::string word(p, n);
    p += n;
    if (*p && !is_blank(*p)) return 4;  // "menu=..." or a quote right after the word
    int kind = gfxPfileWord(word.c_str());

    Builder b;
    for (;;) {
        while (is_blank(*p)) ++p;
        if (*p == 0) break;
        // Only a '#' where a field would begin starts a comment; in name=a#b it is part of the
        // value.
        if (*p == '#') break;  // comment to the end of the line
        n = word_length(p);
        if (n == 0) return 5;  // a field must open with its word
        PfileItem item{gfxPfileWord(std::string(p, n).c_str()), 0, nullptr};
        p += n;
        std::vector<PfileValue> values;
        // Owns the value texts of the current field until the item takes them over, so errors 6, 7
        // and 8 don't leak them.
        struct Guard {
            std::vector<PfileValue>& v;
            bool keep = false;
            ~Guard() {
                if (!keep)
                    for (auto& x : v) std::free(x.text);
            }
        } guard{values};
        if (*p == '=') {
            ++p;
            // One value per pass. A comma demands another, so "id=1," ends in error 7, while
            // name="" is a valid empty word.
            for (;;) {
                PfileValue v{};
                if (*p == '"') {
                    std::string s;
                    ++p;
                    while (*p && *p != '"') {
                        // A backslash before any other character is kept as written, so "C:\dir"
                        // needs no doubling.
                        if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) ++p;
                        s += *p++;
                    }
                    if (*p != '"') return 6;  // unterminated quote
                    ++p;
                    v.text = dup_range(s.data(), s.size());
                    v.kind = PFILE_WORD;
                    v.quoted = 1;
                } else {
                    n = word_length(p);
                    if (n == 0) return 7;  // empty value
                    v.text = dup_range(p, n);
                    p += n;
                    classify(v);
                }
                values.push_back(v);
                if (*p == ',') {
                    ++p;
                    continue;
                }
                break;
            }
        }
        if (*p && !is_blank(*p)) return 8;  // garbage after a field
        if (!values.empty()) {
            item.count = static_cast<int>(values.size());
            item.values = static_cast<PfileValue*>(std::malloc(sizeof(PfileValue) * values.size()));
            // Copies the text pointers, not the texts; setting keep then leaves the item as their
            // only owner.
            std::memcpy(item.values, values.data(), sizeof(PfileValue) * values.size());
            guard.keep = true;
        }
        b.items.push_back(item);
    }

    PfileEntry* e = static_cast<PfileEntry*>(std::calloc(1, sizeof(PfileEntry)));
    e->code = kind;
    e->item_count = static_cast<int>(b.items.size());
    if (!b.items.empty()) {
        e->items = static_cast<PfileItem*>(std::malloc(sizeof(PfileItem) * b.items.size()));
        std::memcpy(e->items, b.items.data(), sizeof(PfileItem) * b.items.size());
        // The entry now owns the value arrays and texts; clearing the list stops the Builder's
        // destructor from freeing them.
        b.items.clear();
    }
    *entry = e;
    return 0;
}

int gfxReadNextPfileLine(FILE* file, int, PfileEntry** entry, char** raw_line) {
    *entry = nullptr;
    for (;;) {
        g_line.clear();
        int c;
        bool any = false;
        bool too_long = false;
        while ((c = std::fgetc(file)) != EOF) {
            any = true;
            if (c == '\n') break;
            // The rest of an overlong line is read and dropped, so the next call starts on a fresh
            // line.
            if (g_line.size() < static_cast<size_t>(PFILE_MAX_LINE)) g_line += static_cast<char>(c);
            else too_long = true;
        }
        // Tells the end of the file from an empty line; a last line without a newline is still
        // parsed.
        if (!any) {
            if (raw_line) *raw_line = g_line.data();
            return -1;
        }
        ++g_line_number;
        if (!g_line.empty() && g_line.back() == '\r') g_line.pop_back();
        if (raw_line) *raw_line = g_line.data();
        // Code 1 comes only from here, as the parser's own errors start at 2. raw_line is already
        // set, so the caller can show the refused line.
        if (too_long) return 1;
        // The parser stops at the first zero byte and would silently ignore what follows it.
        if (g_line.find('\0') != std::string::npos) return 2;
        int r = gfxParsePfileLine(g_line.c_str(), entry);
        if (r == -1) continue;  // empty or comment line
        return r;
    }
}
