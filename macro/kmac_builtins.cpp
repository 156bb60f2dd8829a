// The builtin table, the dispatcher that checks and hands over the
// arguments of a call, the rows that call a standard function, and the
// table of open files.
#include "macro/kmac.h"
#include "cmdproc/fileerror.h"
#include "macro/kmac_detail.h"
#include "macro/kmac_own.h"
#include "platform/lumsys/lumsys.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kmac {

namespace {

// ---------------------------------------------------------------------------
// Open files

std::FILE* files[kmac_max_files] = {};

// Yields null when the handle names no open file, so the rows that use it test the result before
// touching the stream; most of them then return -1, while rewind does nothing.
std::FILE* file_of(const KmacCall& c, int i) { return kmac_file(c.slot[i].handle); }

// ---------------------------------------------------------------------------
// Argument helpers

const char* text_of(const KmacCall& c, int i) { return c.slot[i].text ? c.slot[i].text : ""; }

// A null pointer means "no text", which differs from an empty text: has_text stays false and the
// dispatcher returns a text value without a buffer. That is how an unset getenv or a strchr
// without a match reaches the macro.
void set_text(KmacCall& c, const char* text) {
    c.has_text = text != nullptr;
    if (text) c.text = text;
}

// Clamps instead of wrapping. The abs row needs it: the absolute value of -2147483648 is
// 2147483648 in 64 bits, which comes back as 2147483647.
int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The bound of an output buffer for functions that write a terminated text:
// the given size, within the buffer's room and its terminator.
int bounded(const KmacCall& c, int buffer_slot, int size) {
    // room() doesn't count the terminator, hence the + 1; the INT_MAX limit keeps the cast to int
    // in range.
    int most = static_cast<int>(std::min<std::size_t>(c.slot[buffer_slot].buffer->room() + 1, INT_MAX));
    // With a room of 80, a requested size of 200 becomes 81, so fgets stores at most 80 characters
    // and the zero. A negative size becomes 0, which the callers must test for and skip the call.
    return std::clamp(size, 0, most);
}

// The standard class functions are defined only for unsigned char values and EOF, so other
// integers answer 0 without a call. The nonzero result, whose value the standard leaves open, is
// turned into 1.
template <int (*F)(int, locale_t)>
void char_class(KmacCall& c) {
    int v = c.slot[0].integer;
    c.integer = (v >= 0 && v <= 255) ? (F(v, kmac_c_locale()) != 0) : 0;
}

// Values outside 0 to 255 come back unchanged, for example 300 stays 300, since the standard
// function may not be called with them.
template <int (*F)(int, locale_t)>
void char_case(KmacCall& c) {
    int v = c.slot[0].integer;
    c.integer = (v >= 0 && v <= 255) ? F(v, kmac_c_locale()) : v;
}

// The parameter type selects the double overload, so a table row can name std::acos or std::sin
// without a cast.
template <double (*F)(double)>
void real1(KmacCall& c) {
    c.real = F(c.slot[0].real);
}

// The two-argument counterpart of real1; the order of the slots matters for atan2, fmod and pow.
template <double (*F)(double, double)>
void real2(KmacCall& c) {
    c.real = F(c.slot[0].real, c.slot[1].real);
}

// Appends at most `most` characters of `text` to the output buffer in slot 0,
// within its room.
void append_bounded(KmacCall& c, const char* text, std::size_t most) {
    // The dispatcher has already required slot 0 to be a text variable with a buffer (letter 'o'),
    // so the pointer needs no test here.
    KmacText* out = c.slot[0].buffer;
    std::string source(text, std::min(std::strlen(text), most));  // the source may be the buffer itself
    // The text ends at the first zero, which can lie well before the end of the buffer's room;
    // appending starts there.
    std::size_t have = std::strlen(out->c_str());
    // With a room of 10, 7 characters present and 5 to add, only 3 are taken; the rest is dropped
    // without an error.
    std::size_t take = std::min(source.size(), out->room() - have);
    std::memcpy(out->data() + have, source.data(), take);
    out->data()[have + take] = 0;
    // The result is the whole joined text, not only the part that was added.
    set_text(c, out->c_str());
}

// Copies at most `most` characters of `text` into the output buffer in slot
// 0, within its room; `pad` fills the rest of the `most` characters with
// zeros as strncpy does.
void copy_bounded(KmacCall& c, const char* text, std::size_t most, bool pad) {
    KmacText* out = c.slot[0].buffer;
    // strcpy passes SIZE_MAX as `most`, so the buffer's room alone decides there; strncpy passes
    // its count, which the room may still shorten.
    std::size_t limit = std::min(most, out->room());
    std::string source(text, std::min(std::strlen(text), limit));  // the source may be the buffer itself
    std::memcpy(out->data(), source.data(), source.size());
    // With "ab", a count of 5 and enough room, two characters are copied and bytes 2 to 4 become
    // zero. With "abcdef" and a count of 3 nothing is left to fill, so no terminator is written
    // and the old characters after the third stay.
    if (pad) std::fill(out->data() + source.size(), out->data() + limit, 0);
    else out->data()[source.size()] = 0;
    // Reads the buffer up to its first zero, so after an unterminated strncpy of "abc" over
    // "uvwxyz" the result is "abcxyz".
    set_text(c, out->c_str());
}

// strtok over a copy of its text, so no pointer into a freed text remains.
struct Tokenizer {
    // One copy serves the whole program: starting to split a second text drops what was left of
    // the first.
    std::string text;
    // Index in `text` where the next search starts, just past the separator that ended the last
    // token.
    std::size_t position = 0;
    // False until a first text is given and again once the tokens run out; continuing calls then
    // return no text.
    bool active = false;
} tokenizer;

// Splitting "a,,b" at "," gives "a" and moves position to 2; the next call skips the comma there,
// gives "b" and sets position to 4; the third finds nothing and ends the run.
void kmac_strtok(KmacCall& c) {
    // A macro continues the previous text by passing the number 0, which check_argument accepts
    // for a text and which leaves this pointer null. An empty text is not null and starts a new
    // run.
    if (c.slot[0].text) {
        tokenizer.text = c.slot[0].text;
        tokenizer.position = 0;
        tokenizer.active = true;
    }
    if (!tokenizer.active) return;
    // The separators are read afresh on every call, so they may differ from one token to the next,
    // as with strtok.
    const char* separators = text_of(c, 1);
    std::string& t = tokenizer.text;
    std::size_t start = t.find_first_not_of(separators, tokenizer.position);
    if (start == std::string::npos) {
        tokenizer.active = false;
        return;
    }
    std::size_t end = t.find_first_of(separators, start);
    if (end == std::string::npos) end = t.size();
    set_text(c, t.substr(start, end - start).c_str());
    // Steps over one separator only; further ones are skipped by the next search. At the end of
    // the text position stays at its size, where that search finds nothing.
    tokenizer.position = end < t.size() ? end + 1 : end;
}

// A fresh name in the temporary folder, reserved by creating the file.
void kmac_tmpnam(KmacCall& c) {
    const char* folder = std::getenv("TMPDIR");
    if (!folder || !*folder) folder = "/tmp";
    std::string name = std::string(folder) + "/kmacXXXXXX";
    // mkstemp replaces the X characters in place, so it needs the string's writable data, and
    // creates the file in the same step, so no other process can get the same name.
    int fd = mkstemp(name.data());
    if (fd < 0) return;
    // Only the name is handed back. The empty file stays on disk, and the macro opens it by name
    // and has to remove it itself.
    close(fd);
    set_text(c, name.c_str());
}

// Setting `failed` makes the dispatcher print its failure message and return 0 to its caller.
void not_available(KmacCall& c) { c.failed = true; }

// The unary plus turns the captureless lambda into a plain function pointer. A comma in the body
// must stand inside parentheses, or the preprocessor takes it as the start of a second argument.
#define FN(body) +[](KmacCall& c) { body; }

// The table is made of its families, in table order; a row's place is its
// number, which the lexer and the linker store in a call node.
using Rows = std::vector<KmacBuiltin>;

// The rows that call a standard function (and the file and time wrappers
// among them), in the order of their names: abs to fwrite ...
Rows standard_rows_abs_to_fwrite() {
    // A row holds the name, the number of required arguments, the result letter, the argument
    // letters, the shape and the function. The letters are what check_argument tests and the
    // result letter is what the dispatcher converts by, so both must agree with the fields the
    // function reads and sets.
    return {
        {"abs", 1, 'i', "i", 2, FN(c.integer = saturate(std::llabs(static_cast<int64_t>(c.slot[0].integer))))},
        {"access", 2, 'i', "ti", 3, FN(c.integer = access(text_of(c, 0), c.slot[1].integer))},
        {"acos", 1, 'r', "r", 6, real1<std::acos>},
        {"asin", 1, 'r', "r", 6, real1<std::asin>},
        {"atan", 1, 'r', "r", 6, real1<std::atan>},
        {"atan2", 2, 'r', "rr", 7, real2<std::atan2>},
        {"atof", 1, 'r', "t", 2, FN(c.real = kmac_text_to_real(text_of(c, 0)))},
        {"atoi", 1, 'i', "t", 2, FN(c.integer = saturate(std::strtoll(text_of(c, 0), nullptr, 10)))},
        {"chdir", 1, 'i', "t", 2, FN(c.integer = chdir(text_of(c, 0)))},
        {"chmod", 2, 'i', "ti", 3, FN(c.integer = chmod(text_of(c, 0), static_cast<mode_t>(c.slot[1].integer)))},
        {"cos", 1, 'r', "r", 6, real1<std::cos>},
        {"cosh", 1, 'r', "r", 6, real1<std::cosh>},
        {"exp", 1, 'r', "r", 6, real1<std::exp>},
        {"fabs", 1, 'r', "r", 6, real1<std::fabs>},
        {"fclose", 1, 'i', "f", 2, FN(c.integer = kmac_close_file(c.slot[0].handle))},
        {"fflush", 1, 'i', "f", 2, FN(std::FILE * f = file_of(c, 0); c.integer = f ? std::fflush(f) : -1)},
        {"fgetc", 1, 'i', "f", 2, FN(std::FILE * f = file_of(c, 0); c.integer = f ? std::fgetc(f) : -1)},
        {"fgets", 3, 't', "oif", 4, FN({
             std::FILE* f = file_of(c, 2);
             int n = bounded(c, 0, c.slot[1].integer);
             if (f && n > 0) set_text(c, std::fgets(c.slot[0].buffer->data(), n, f));
         })},
        {"floor", 1, 'r', "r", 6, real1<std::floor>},
        {"fmod", 2, 'r', "rr", 7, real2<std::fmod>},
        {"fopen", 2, 'f', "tt", 3, FN(c.handle = kmac_open_file(text_of(c, 0), text_of(c, 1)))},
        {"fputc", 2, 'i', "if", 3,
         FN(std::FILE * f = file_of(c, 1); c.integer = f ? std::fputc(c.slot[0].integer, f) : -1)},
        {"fputs", 2, 'i', "tf", 3,
         FN(std::FILE * f = file_of(c, 1); c.integer = f ? std::fputs(text_of(c, 0), f) : -1)},
        {"fread", 3, 'i', "oif", 4, kmac_fread},
        {"fseek", 3, 'i', "fii", 4, FN({
             std::FILE* f = file_of(c, 0);
             c.integer = f ? std::fseek(f, c.slot[1].integer, c.slot[2].integer) : -1;
         })},
        {"ftell", 1, 'i', "f", 2, FN(std::FILE * f = file_of(c, 0); c.integer = f ? saturate(std::ftell(f)) : -1)},
        {"fwrite", 3, 'i', "tif", 4, kmac_fwrite},
    };
}

// ... and getcwd to unlink.
Rows standard_rows_getcwd_to_unlink() {
    // The counts of strncat, strncmp, strncpy and strnicmp are raised to 0 before the cast to
    // size_t; a count of -1 would otherwise become a huge one.
    return {
        {"getcwd", 2, 't', "oi", 3, FN({
             int n = bounded(c, 0, c.slot[1].integer);
             if (n > 0) set_text(c, getcwd(c.slot[0].buffer->data(), static_cast<std::size_t>(n)));
         })},
        {"getenv", 1, 't', "t", 2, FN(set_text(c, std::getenv(text_of(c, 0))))},
        {"hypot", 2, 'r', "rr", 7, real2<std::hypot>},
        {"isalnum", 1, 'i', "i", 2, char_class<isalnum_l>},
        {"isalpha", 1, 'i', "i", 2, char_class<isalpha_l>},
        {"isascii", 1, 'i', "i", 2, FN(c.integer = c.slot[0].integer >= 0 && c.slot[0].integer <= 127)},
        {"isdigit", 1, 'i', "i", 2, char_class<isdigit_l>},
        {"islower", 1, 'i', "i", 2, char_class<islower_l>},
        {"isprint", 1, 'i', "i", 2, char_class<isprint_l>},
        {"ispunct", 1, 'i', "i", 2, char_class<ispunct_l>},
        {"isspace", 1, 'i', "i", 2, char_class<isspace_l>},
        {"isupper", 1, 'i', "i", 2, char_class<isupper_l>},
        {"isxdidit", 1, 'i', "i", 2, char_class<isxdigit_l>},
        {"log", 1, 'r', "r", 6, real1<std::log>},
        {"log10", 1, 'r', "r", 6, real1<std::log10>},
        {"mkdir", 2, 'i', "ti", 3, FN(c.integer = mkdir(text_of(c, 0), static_cast<mode_t>(c.slot[1].integer)))},
        {"pow", 2, 'r', "rr", 7, real2<std::pow>},
        {"rand", 0, 'i', "", 1, FN(c.integer = std::rand())},
        {"rewind", 1, 'v', "f", 2, FN(if (std::FILE * f = file_of(c, 0)) std::rewind(f))},
        {"rmdir", 1, 'i', "t", 2, FN(c.integer = rmdir(text_of(c, 0)))},
        {"sin", 1, 'r', "r", 6, real1<std::sin>},
        {"sinh", 1, 'r', "r", 6, real1<std::sinh>},
        {"sqrt", 1, 'r', "r", 6, real1<std::sqrt>},
        {"srand", 1, 'v', "i", 2, FN(std::srand(static_cast<unsigned>(c.slot[0].integer)))},
        {"strcat", 2, 't', "ot", 3, FN(append_bounded(c, text_of(c, 1), SIZE_MAX))},
        {"strchr", 2, 't', "ti", 3, FN(set_text(c, std::strchr(text_of(c, 0), static_cast<char>(c.slot[1].integer))))},
        {"strcmp", 2, 'i', "tt", 3, FN(c.integer = std::strcmp(text_of(c, 0), text_of(c, 1)))},
        {"strcpy", 2, 't', "ot", 3, FN(copy_bounded(c, text_of(c, 1), SIZE_MAX, false))},
        {"strftime", 4, 'i', "oiti", 5, kmac_strftime},
        {"stricmp", 2, 'i', "tt", 3, FN(c.integer = strcasecmp_l(text_of(c, 0), text_of(c, 1), kmac_c_locale()))},
        {"strlen", 1, 'i', "t", 2, FN(c.integer = saturate(static_cast<int64_t>(std::strlen(text_of(c, 0)))))},
        {"strncat", 3, 't', "oti", 4,
         FN(append_bounded(c, text_of(c, 1), static_cast<std::size_t>(std::max(0, c.slot[2].integer))))},
        {"strncmp", 3, 'i', "tti", 4,
         FN(c.integer = std::strncmp(text_of(c, 0), text_of(c, 1),
                                     static_cast<std::size_t>(std::max(0, c.slot[2].integer))))},
        {"strncpy", 3, 't', "oti", 4,
         FN(copy_bounded(c, text_of(c, 1), static_cast<std::size_t>(std::max(0, c.slot[2].integer)), true))},
        {"strnicmp", 3, 'i', "tti", 4,
         FN(c.integer = strncasecmp_l(text_of(c, 0), text_of(c, 1),
                                      static_cast<std::size_t>(std::max(0, c.slot[2].integer)), kmac_c_locale()))},
        {"strstr", 2, 't', "tt", 3, FN(set_text(c, std::strstr(text_of(c, 0), text_of(c, 1))))},
        {"strtok", 2, 't', "tt", 3, kmac_strtok},
        {"tan", 1, 'r', "r", 6, real1<std::tan>},
        {"tanh", 1, 'r', "r", 6, real1<std::tanh>},
        {"time", 0, 'i', "", 10, kmac_time},
        {"tmpnam", 1, 't', "t", 2, kmac_tmpnam},
        {"tolower", 1, 'i', "i", 2, char_case<tolower_l>},
        {"toupper", 1, 'i', "i", 2, char_case<toupper_l>},
        {"unlink", 1, 'i', "t", 2, FN(c.integer = unlink(text_of(c, 0)))},
    };
}

// The language's own builtins, on locations, values, texts, entity masks
// and printing; ok, ok_or_cancel, locs and ents are installed by the
// dialog and pick layers.
Rows own_rows() {
    // Rows of shape 10 get no filled slots: their functions read the argument nodes through
    // c.first, as x and y do. A function moved to another shape has to change where it reads its
    // arguments.
    return {
        {"x", 1, 'r', "c", 10, FN(c.real = c.first->value.x)},
        {"y", 1, 'r', "c", 10, FN(c.real = c.first->value.y)},
        {"c", 2, 'i', "ti", 3, kmac_c},
        {"put", 3, 'i', "iti", 4, kmac_put},
        {"int", 1, 'i', "r", 6, FN(c.integer = kmac_truncate(c.slot[0].real))},
        {"pi", 0, 'r', "", 1, FN(c.real = 3.141592653589793)},
        {"is_set", 1, 'i', "v", 10, FN(c.integer = c.first->kind == KT_NAME && kmac_token_variable(c.first))},
        {"split", 3, 'i', "tst", 10, kmac_split},
        {"alloc", 1, 't', "i", 2, kmac_alloc},
        {"formati", 2, 't', "ti", 3, kmac_formati},
        {"formatr", 2, 't', "tr", 8, kmac_formatr},
        {"formatt", 2, 't', "tt", 3, kmac_formatt},
        {"string_sort", 1, 'v', "s", 10, kmac_string_sort},
        {"match", 2, 'i', "tt", 3, kmac_match},
        {"exists", 1, 'i', "t", 2, FN(c.integer = access(text_of(c, 0), F_OK) != 0)},
        {"ok", 2, 'v', "ti", 3, not_available},
        {"ok_or_cancel", 2, 'i', "ti", 3, not_available},
        {"locs", 5, 'i', "iliti", 10, not_available},
        {"ents", 4, 'i', "iaat", 10, not_available},
        {"ent_mask", 2, 'v', "ai", 10, kmac_ent_mask},
        {"print", 1, 'v', "v.", 10, kmac_print},
    };
}

// The rows that read the open drawing and the main window, installed by
// the layers that have them; until then a call fails.
Rows drawing_rows() {
    // Installing a builtin replaces only the function. Count, letters and shape stay as written
    // here, so the installed function receives arguments already checked against them.
    return {
        {"vp_width", 0, 'r', "", 1, not_available},
        {"vp_height", 0, 'r', "", 1, not_available},
        {"vp_scale", 0, 'r', "", 1, not_available},
        {"last_ent", 0, 'i', "", 1, not_available},
        {"att_list", 2, 'i', "is", 10, not_available},
        {"att_type", 1, 'i', "t", 2, not_available},
        {"att_ivalue", 3, 'i', "ita", 10, not_available},
        {"att_rvalue", 3, 'i', "itd", 10, not_available},
        {"att_tvalue", 3, 'i', "its", 10, not_available},
        {"att_present", 2, 'i', "it", 3, not_available},
        {"next_ent", 1, 'i', "i", 2, not_available},
        {"ent_type", 1, 'i', "i", 2, not_available},
        {"ent_layer", 1, 'i', "i", 2, not_available},
        {"ent_depth", 1, 'i', "i", 2, not_available},
        {"ent_viewport", 1, 'i', "i", 2, not_available},
        {"srec_coords", 2, 'i', "il", 10, not_available},
        {"srec_arcp", 2, 'i', "id", 10, not_available},
        {"srec_ellipsep", 2, 'i', "id", 10, not_available},
        {"srec_textp", 2, 'i', "id", 10, not_available},
        {"srec_string", 1, 't', "i", 2, not_available},
        {"srec_vpname", 1, 't', "i", 2, not_available},
        {"srec_child", 3, 'i', "iia", 10, not_available},
        {"srec_mutual", 3, 'i', "iia", 10, not_available},
        {"srec_parent", 3, 'i', "iia", 10, not_available},
        {"srec_symbolp", 2, 'i', "id", 10, not_available},
        {"srec_tfont", 1, 't', "i", 2, not_available},
        {"srec_hfont", 3, 'i', "iii", 10, not_available},
        {"find_symbol", 1, 'i', "t", 2, not_available},
        {"symbol_name", 1, 't', "i", 2, not_available},
        {"draw_name", 0, 't', "", 1, not_available},  // the main window's
        {"ent_family", 2, 'i', "ia", 10, not_available},
        {"mark", 1, 'v', "i", 2, not_available},
        {"unmark", 1, 'v', "i", 2, not_available},
        {"marked", 1, 'i', "i", 2, not_available},
        {"rmmi_par", 2, 't', "it", 3, not_available},
    };
}

Rows make_table() {
    Rows rows;
    // This order fixes the row numbers. A row inserted into one family shifts the numbers of all
    // rows after it, in the later families too.
    for (Rows (*family)() : {standard_rows_abs_to_fwrite, standard_rows_getcwd_to_unlink, own_rows, drawing_rows}) {
        Rows part = family();
        rows.insert(rows.end(), part.begin(), part.end());
    }
    return rows;
}

#undef FN

std::vector<KmacBuiltin>& table() {
    // Built on first use, so a lookup works even before kmac_init_builtins has run. No rows are
    // added afterwards, which keeps row numbers and references to rows valid.
    static std::vector<KmacBuiltin> rows = make_table();
    return rows;
}

bool array_argument(KmacToken* a, int type) {
    // Only a bare name can stand for a whole array; an expression, or a name with something
    // attached to it, is refused.
    if (a->kind != KT_NAME || a->right) return false;
    KmacVariable* var = kmac_token_variable(a);
    // A name that has no variable yet is accepted; only an existing variable of another type is
    // refused.
    return !var || var->type == type;
}

// Checks one evaluated argument against its letter and fills its slot.
bool check_argument(char letter, KmacToken* a, KmacSlot* slot) {
    const KmacValue& v = a->value;
    KmacSlot unused;
    // Without a slot the checks still run and their results go into a throwaway one, so each case
    // can write without testing for null.
    KmacSlot& s = slot ? *slot : unused;
    switch (letter) {
    case 'i':
    case 'r':
        // A location passes where a number is wanted, and its x then serves as the real value.
        if (v.type != KMAC_NUMBER && v.type != KMAC_LOCATION) return false;
        s.integer = v.integer;
        s.real = v.x;
        return true;
    case 't':
        if (v.type == KMAC_TEXT) {
            s.text = v.chars();
            s.buffer = v.text.get();
            return true;
        }
        // The number 0 stands for a null text: the slot's text stays unset, and text_of turns it
        // into "". Any other number fails the call.
        return v.type == KMAC_NUMBER && v.x == 0.0;  // no text
    case 'f':
        if (v.type == KMAC_HANDLE) {
            s.handle = v.integer;
            return true;
        }
        return v.type == KMAC_NUMBER && v.x == 0.0;  // the null handle
    case 'c': return v.type == KMAC_LOCATION;
    case 'o': {
        // The function writes into this buffer, so the argument must be a variable that already
        // holds a text; a literal or a computed text is refused.
        if (a->kind != KT_NAME) return false;
        KmacVariable* var = kmac_token_variable(a);
        if (!var || var->type != KMAC_TEXT || v.type != KMAC_TEXT || !v.text) return false;
        s.buffer = v.text.get();
        s.text = v.text->c_str();
        return true;
    }
    case 'a':
    case 'd': return array_argument(a, KMAC_NUMBER);
    case 'l': return array_argument(a, KMAC_LOCATION);
    case 's': return array_argument(a, KMAC_TEXT);
    // Letters without a case, such as 'v', accept a value of any type, and the function sorts out
    // the types itself.
    default: return true;
    }
}

int call_failed(KmacToken* node) {
    // Clears the value so that the node can't pass on a result left from an earlier call.
    node->value.reset();
    std::printf("KMAC: function call to %s() failed\n", node->name.c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Open files

int kmac_open_file(const char* path, const char* mode) {
    int slot = 0;
    while (slot < kmac_max_files && files[slot]) ++slot;
    // A full table gives 0, the same answer as a failed open, and nothing is printed.
    if (slot == kmac_max_files || !path || !mode) return 0;
    // A FIFO, a device or a folder is refused at once, as every reader and
    // writer of the program refuses it (and says so in the same words),
    // never waited on; a missing file fails quietly, as the standard call
    // does.
    const bool reading = mode[0] == 'r' && !std::strchr(mode, '+');
    bool refused = false;
    std::FILE* f = nullptr;
    // "r" and "rb" take the input path. "r+" can write as well, so it goes with "w" and "a"
    // through the output path and its checks.
    if (reading) {
        InputFile state = InputFile::regular;
        f = gfxOpenInputFile(path, mode, &state);
        // Only a folder or a special file counts as refused here; other failures, such as a
        // missing file, leave f null and return 0 quietly.
        refused = state == InputFile::folder || state == InputFile::special;
    } else {
        OutputFile state = OutputFile::writable;
        f = gfxOpenOutputFile(path, mode, &state);
        refused = state != OutputFile::writable;
    }
    if (refused) {  // shown as print shows its line, even while echo is off
        // errno is read before the console calls below, which could change it.
        const std::string said = file_problem_text(reading ? FileUse::read : FileUse::write, path, errno);
        kmac_set_user_turn(true);
        kmac_console(("\n" + said + "\n").c_str());
        kmac_set_user_turn(false);
    }
    if (!f) return 0;
    files[slot] = f;
    // Handles count from 1, so the file in slot 0 gets handle 1 and 0 is left to mean "no file".
    return slot + 1;
}

std::FILE* kmac_file(int handle) {
    // Handles come from macro values and can be any integer, so the range is checked before the
    // table is indexed. A closed handle also yields null, because its slot was emptied.
    if (handle < 1 || handle > kmac_max_files) return nullptr;
    return files[handle - 1];
}

int kmac_close_file(int handle) {
    std::FILE* f = kmac_file(handle);
    if (!f) return -1;
    // The slot is emptied before fclose, so the handle is free again even if closing reports an
    // error, and closing it a second time gives -1 instead of reaching a dead stream.
    files[handle - 1] = nullptr;
    return std::fclose(f);
}

void kmac_close_all_files() {
    // Unused slots just return -1, which is ignored, so this can be called with any number of
    // files open.
    for (int h = 1; h <= kmac_max_files; ++h) kmac_close_file(h);
}

// ---------------------------------------------------------------------------
// Table and dispatcher

const std::vector<KmacBuiltin>& kmac_builtin_table() { return table(); }

// Builds the table now rather than at the first lookup.
void kmac_init_builtins() { (void)table(); }

int kmac_install_builtin(const char* name, KmacFunction function) {
    int row = kmac_find_builtin(name);
    // An unknown name changes nothing and returns 0: a layer can only fill rows that the table
    // already has.
    if (row < 0) return 0;
    // A null function puts the row back into its uninstalled state, in which calls fail.
    table()[static_cast<std::size_t>(row)].function = function ? function : not_available;
    return 1;
}

// Compares without regard to case and returns the row number, or -1 for an unknown name.
int kmac_find_builtin(const char* name) {
    const auto& rows = table();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (strcasecmp_l(rows[i].name, name, kmac_c_locale()) == 0) return static_cast<int>(i);
    return -1;
}

KmacToken* kmac_argument(KmacToken* first, int n) {
    while (first && n-- > 0) first = first->next;
    // n counts from 0; a list with too few arguments gives null, which the caller has to expect.
    return first;
}

void kmac_check_argument_count(KmacToken* call) {
    const auto& rows = table();
    if (call->index < 0 || call->index >= static_cast<int>(rows.size())) return;
    const KmacBuiltin& b = rows[static_cast<std::size_t>(call->index)];
    int n = 0;
    for (KmacToken* a = call->right; a; a = a->next) ++n;
    // Looks at the character after the last required letter. For print, with the letters "v." and
    // a count of 1, that is '.', so extra arguments are allowed; for other rows it is the
    // terminating zero.
    bool more_allowed = b.letters[b.argument_count] == '.';
    // Error 50 as the language numbers it, though its catalogue text speaks of
    // a word that is too long; nothing in the program calls this check.
    if (n < b.argument_count || (n > b.argument_count && !more_allowed)) kmac_error = 50;
}

int kmac_call_builtin(KmacToken* node) {
    const auto& rows = table();
    // The text of the node's previous result is made again here when
    // nothing else holds it, so a call in a loop makes no new buffer.
    KmacTextRef spare;
    // The buffer is taken only when this node is its sole owner; otherwise writing the new result
    // into it would change a text that someone else still holds. It has to be taken before the
    // reset below.
    if (node->value.text && node->value.text.use_count() == 1) spare = std::move(node->value.text);
    node->value.reset();
    if (node->index < 0 || node->index >= static_cast<int>(rows.size())) return call_failed(node);
    const KmacBuiltin& b = rows[static_cast<std::size_t>(node->index)];
    KmacCall call;
    call.row = &b;
    call.node = node;
    // The arguments must have been evaluated already: the checks and the functions read the values
    // stored in their nodes.
    call.first = node->right;
    KmacToken* a = node->right;
    // Walks only the required arguments. Further ones are neither checked nor refused here, and
    // remain reachable through call.first.
    for (int i = 0; i < b.argument_count; ++i, a = a->next) {
        if (!a) return call_failed(node);
        // Shape 10 rows are checked without filling slots; the limit of 5 keeps the index within
        // the slots this code uses.
        KmacSlot* slot = b.shape != 10 && i < 5 ? &call.slot[i] : nullptr;
        if (!check_argument(b.letters[i], a, slot)) return call_failed(node);
    }
    b.function(call);
    if (call.failed) return call_failed(node);
    KmacValue& v = node->value;
    switch (b.result) {
    // Functions may leave a wider number in call.integer; it is clamped to 32 bits here.
    case 'i': v = kmac_integer(saturate(call.integer)); break;
    case 'r': v = kmac_number(call.real); break;
    case 't':
        // The type is set even when the function gave no text, so a null result is still a text
        // value, only without a buffer.
        v.type = KMAC_TEXT;
        if (call.has_text && spare) {
            // The length is measured up to the first zero, so anything after an embedded zero is
            // cut off, just as in the branch that makes a new buffer.
            spare->assign(call.text.c_str(), std::strlen(call.text.c_str()));
            v.text = std::move(spare);
        } else if (call.has_text) {
            v.text = kmac_make_text(call.text.c_str());
        }
        v.integer = 1;
        break;
    case 'f':
        v.type = KMAC_HANDLE;
        v.integer = call.handle;
        break;
    // A result letter of 'v' leaves the value as the reset above made it, and the call still
    // counts as successful.
    default: break;
    }
    return 1;
}

}  // namespace kmac
