// The text tokenizer: words, integers, reals, quoted texts and separators.
#include "platform/lumsys/lumsys.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Kind of an unquoted run: integer, real or word. The grammar is checked here
// so that "inf", "nan", hexadecimal and the like stay words.
int classify(const std::string& s, long& integer, double& real) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t int_start = i;
    while (i < n && is_digit(s[i])) ++i;
    // Digits on both sides of the point count together, so "5." and ".5" are reals while "." and
    // "+" are words.
    std::size_t digits = i - int_start;
    bool is_real = false;
    if (i < n && s[i] == '.') {
        is_real = true;
        ++i;
        const std::size_t frac_start = i;
        while (i < n && is_digit(s[i])) ++i;
        digits += i - frac_start;
    }
    if (digits == 0) return LEX_WORD;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t exp_start = j;
        while (j < n && is_digit(s[j])) ++j;
        // An exponent mark needs a digit after it: "1e+5" is a real, "1e" a word.
        if (j == exp_start) return LEX_WORD;
        is_real = true;
        i = j;
    }
    if (i != n) return LEX_WORD;

    // from_chars takes no leading '+' and ignores the locale.
    const char* first = s.data();
    const char* last = s.data() + n;
    if (*first == '+') ++first;
    if (!is_real) {
        long v = 0;
        auto r = std::from_chars(first, last, v);
        if (r.ec == std::errc() && r.ptr == last) {
            integer = v;
            real = static_cast<double>(v);
            return LEX_INTEGER;
        }
        // Too large for an integer: still a number, read as a real.
    }
    double d = 0.0;
    auto r = std::from_chars(first, last, d);
    // A real beyond the range of double is no number the program can hold.
    if (r.ec != std::errc() || r.ptr != last) return LEX_WORD;
    real = d;
    // The cast is defined only for values that fit, so others give 0. The bounds are strict
    // because LONG_MAX may round up when turned into a double. The fraction is dropped: 2.9 gives
    // 2 and -2.9 gives -2.
    integer = (std::isfinite(d) && d > static_cast<double>(LONG_MIN) && d < static_cast<double>(LONG_MAX))
                  ? static_cast<long>(d)
                  : 0;
    return LEX_REAL;
}

// calloc leaves the link null and the numbers zero, so callers set only what differs. If either
// allocation fails, nothing is left behind and the result is null.
LexToken* make_token(int kind, int quoted, const std::string& text) {
    LexToken* t = static_cast<LexToken*>(std::calloc(1, sizeof(LexToken)));
    if (!t) return nullptr;
    t->text = static_cast<char*>(std::malloc(text.size() + 1));
    if (!t->text) {
        std::free(t);
        return nullptr;
    }
    std::memcpy(t->text, text.data(), text.size());
    t->text[text.size()] = '\0';
    t->kind = kind;
    t->quoted = quoted;
    return t;
}

}  // namespace

// With "=" as separator, the text a=1.5 "b c" gives the word a, the separator, the real 1.5, the
// quoted word b c and an end token. Even an empty text yields the end token, so null means a null
// text or a failed allocation. The caller frees the list with gfxFreeLexToken.
LexToken* gfxTokenize(const char* text, const char* separators) {
    if (!text) return nullptr;
    if (!separators) separators = "";
    // strchr also finds the terminator, hence the test for zero. Blanks never become separator
    // tokens, even when listed.
    auto is_separator = [separators](char c) { return c != '\0' && !is_blank(c) && std::strchr(separators, c); };

    LexToken* head = nullptr;
    // Points at the link to fill next, so the first token needs no special case.
    LexToken** tail = &head;
    bool failed = false;
    auto append = [&](LexToken* t) {
        if (!t) {
            failed = true;
            return;
        }
        *tail = t;
        tail = &t->next;
    };

    const char* p = text;
    while (*p && !failed) {
        if (is_blank(*p)) {
            ++p;
            continue;
        }
        if (is_separator(*p)) {
            append(make_token(LEX_SEPARATOR, 0, std::string(1, *p)));
            ++p;
            continue;
        }
        // A quote counts only where a token begins; inside a run such as ab"c it is an ordinary
        // character.
        if (*p == '"') {
            const char* start = ++p;
            while (*p && *p != '"') ++p;
            // Quoted text is never classified, so "12" in quotes stays a word. There are no
            // escapes, an unclosed quote reaches to the end of the text, and empty quotes give an
            // empty word.
            append(make_token(LEX_WORD, 1, std::string(start, p)));
            if (*p == '"') ++p;
            continue;
        }
        const char* start = p;
        while (*p && !is_blank(*p) && !is_separator(*p)) ++p;
        // The run holds at least one character, since blanks and separators were handled above;
        // classify relies on this when it looks at the first one.
        std::string run(start, p);
        long integer = 0;
        double real = 0.0;
        const int kind = classify(run, integer, real);
        LexToken* t = make_token(kind, 0, run);
        if (t) {
            t->integer = integer;
            t->real = real;
        }
        append(t);
    }
    if (!failed) append(make_token(LEX_END, 0, std::string()));
    if (failed) {
        // The tokens linked so far are released, so the caller gets a complete list or none.
        gfxFreeLexToken(&head);
        return nullptr;
    }
    return head;
}

// Takes the address of the caller's pointer and clears it, so a second call does nothing.
void gfxFreeLexToken(LexToken** list) {
    if (!list) return;
    LexToken* t = *list;
    while (t) {
        LexToken* next = t->next;
        std::free(t->text);
        std::free(t);
        t = next;
    }
    *list = nullptr;
}
