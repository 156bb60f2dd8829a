// Environment substitution, empty-text test, wild-card matching and the
// characters of a text's bytes.
#include "platform/lumsys/lumsys.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Replaces $NAME and ${NAME} in one pass and returns 1 when the result had to be cut. Inserted
// values are not scanned again, so a value that holds a '$' cannot start a further replacement.
int gfxSubEnvs(char* buffer, int size, int /*flag*/) {
    if (!buffer || size <= 0) return 0;
    const std::size_t limit = static_cast<std::size_t>(size);
    // The text may fill the buffer without a terminator: read at most size.
    const std::size_t len = strnlen(buffer, limit);
    // The result overwrites buffer, so the source text is copied first.
    const std::string in(buffer, len);
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        if (in[i] == '$') {
            std::size_t name_start = i + 1;
            std::size_t name_end = name_start;
            bool braced = false;
            if (name_start < in.size() && in[name_start] == '{') {
                braced = true;
                ++name_start;
                name_end = name_start;
            }
            while (name_end < in.size() && is_name_char(in[name_end])) ++name_end;
            // An unclosed "${HOME" is no reference: its '$' is copied below as plain text and
            // scanning goes on with the '{'. In the same way "$$HOME" keeps the first '$' and
            // replaces the rest.
            const bool closed = !braced || (name_end < in.size() && in[name_end] == '}');
            if (name_end > name_start && closed) {
                const std::string name = in.substr(name_start, name_end - name_start);
                const std::size_t ref_end = braced ? name_end + 1 : name_end;
                // A variable set to an empty text is not null, so its reference disappears from
                // the result.
                if (const char* value = std::getenv(name.c_str())) {
                    out += value;
                    i = ref_end;
                    continue;
                }
                // Unset: the reference stays as typed.
                out.append(in, i, ref_end - i);
                i = ref_end;
                continue;
            }
        }
        out += in[i++];
    }
    int cut = 0;
    // One byte is kept for the terminator: with size 8, a result of 10 bytes is cut to 7.
    if (out.size() > limit - 1) {
        out.resize(limit - 1);
        cut = 1;
    }
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = '\0';
    return cut;
}

int gfxEmptyString(const char* text) { return !text || !*text; }

// The whole text must match, byte by byte and with case. '*' stands for any run, even an empty
// one, and '?' for exactly one byte.
int gfxPatternMatch(const char* text, const char* pattern) {
    if (!text || !pattern) return 0;
    // Greedy matching with one back-track point: the last '*' seen. Linear
    // in practice and never exponential.
    const char* t = text;
    const char* p = pattern;
    const char* star = nullptr;
    const char* star_text = nullptr;
    while (*t) {
        // Tested before the literal comparison, so a '*' in the pattern is a wild card even where
        // the text has a '*' too.
        if (*p == '*') {
            star = p++;
            star_text = t;
        } else if (*p == '?' || (*p && *p == *t)) {
            ++p;
            ++t;
        } else if (star) {
            // The last star takes one more byte and matching restarts behind it. For "aab" and
            // "*ab", the 'b' fails on the second 'a', the star then covers the first 'a', and "ab"
            // matches.
            p = star + 1;
            t = ++star_text;
        } else {
            return 0;
        }
    }
    while (*p == '*') ++p;
    // Pattern left over means the text ended too soon, as with "ab" against "abc".
    return *p == '\0';
}

// Reads one character and returns the bytes it used, 1 to 4. A byte that starts no valid UTF-8
// sequence counts as a character with its own value. The result is never 0, which keeps the loops
// of the callers moving; n must be at least 1, as the first byte is read unchecked.
size_t gfxTextChar(const char* p, size_t n, unsigned* c) {
    const auto b = [p](size_t k) { return static_cast<unsigned char>(p[k]); };
    const unsigned char lead = b(0);
    size_t len = 0;
    unsigned v = 0, least = 0;
    // C0 and C1 could only start overlong forms, and leads above F4 only values beyond 0x10FFFF,
    // so both ranges are left out.
    if (lead >= 0xC2 && lead <= 0xDF) len = 2, v = lead & 0x1Fu, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) len = 3, v = lead & 0x0Fu, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) len = 4, v = lead & 0x07u, least = 0x10000;
    if (len > 0 && len <= n) {
        size_t k = 1;
        for (; k < len && (b(k) & 0xC0) == 0x80; ++k) v = (v << 6) | (b(k) & 0x3Fu);
        // The minimum refuses overlong forms: E0 80 80 would give 0, below 0x800. Surrogates are
        // refused as well. A valid E2 82 AC goes from 2 to 0x82 to 0x20AC.
        if (k == len && v >= least && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
            *c = v;
            return len;
        }
    }
    *c = lead;
    return 1;
}

size_t gfxTextCharCount(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        unsigned c;
        i += gfxTextChar(text.data() + i, text.size() - i, &c);
    }
    return count;
}

namespace {

constexpr size_t kLongestSequence = 4;

bool is_continuation(char b) { return (static_cast<unsigned char>(b) & 0xC0) == 0x80; }

}  // namespace

// Tries the longest tail first. For 61 C3 A9 the three-byte try reads only the 'a' and fails, and
// the two-byte try succeeds. If no longer sequence fits, the last byte is a character by itself.
size_t gfxTextLastCharSize(std::string_view text) {
    // A sequence that ends the text has only continuation bytes after its
    // lead, so at most one does, and reading from the start finds the same.
    for (size_t k = std::min(kLongestSequence, text.size()); k > 1; --k) {
        unsigned c;
        if (gfxTextChar(text.data() + text.size() - k, k, &c) == k) return k;
    }
    return text.empty() ? 0 : 1;
}

// Returns how many bytes at the end begin a sequence that is still incomplete, or 0. A reader
// working in blocks can hold these back until the next block arrives.
size_t gfxTextOpenTail(std::string_view text) {
    // The lead is at most three bytes back; after it only continuation bytes.
    for (size_t k = 1; k < kLongestSequence && k <= text.size(); ++k) {
        if (is_continuation(text[text.size() - k])) continue;
        // The sequence begun there is open when more continuation bytes may
        // make it whole: of the bytes a second one may have, one of the two
        // ends of the range always fits (the others only need to be
        // continuation bytes).
        for (const char fill : {'\x80', '\xBF'}) {
            std::string whole(text.substr(text.size() - k));
            whole.append(kLongestSequence - k, fill);
            unsigned c;
            // A character longer than k used some of the filling, so the real bytes were
            // unfinished. E2 82 becomes E2 82 80 80, which reads as three bytes, and the result is
            // 2.
            if (gfxTextChar(whole.data(), whole.size(), &c) > k) return k;
        }
        return 0;
    }
    return 0;
}

bool gfxTextIsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Valid sequences are copied unchanged and stray bytes are encoded by their value, so a lone E9
// becomes C3 A9 and text that is already UTF-8 stays the same.
std::string gfxTextToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        unsigned c;
        const size_t n = gfxTextChar(text.data() + i, text.size() - i, &c);
        // One byte with a value of 0x80 or more can only be a stray byte, as valid sequences for
        // such values are longer.
        if (n > 1 || c < 0x80) out.append(text.data() + i, n);
        else gfxAppendUtf8(out, c);
        i += n;
    }
    return out;
}

// Compares characters, not bytes, so a lone E9 equals C3 A9 although the lengths differ. With
// nocase only the letters a to z are folded; accented letters must still agree.
bool gfxTextSame(std::string_view a, std::string_view b, bool nocase) {
    const auto fold = [nocase](unsigned c) { return nocase && c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned ca, cb;
        i += gfxTextChar(a.data() + i, a.size() - i, &ca);
        j += gfxTextChar(b.data() + j, b.size() - j, &cb);
        if (fold(ca) != fold(cb)) return false;
    }
    // Both must be used up, otherwise one text is just the beginning of the other.
    return i == a.size() && j == b.size();
}

// Expects a code point of at most 0x10FFFF. The lead byte carries the top bits and each following
// byte six more: 0xE9 gives C3 from its top bits 3 and A9 from the low bits 0x29.
void gfxAppendUtf8(std::string& out, unsigned c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Finds the longest beginning of at most the given bytes that splits no character. For 61 C3 A9
// and a limit of 2 the result is 1, since the second character would end at 3.
size_t gfxTextFit(std::string_view text, size_t bytes) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned c;
        const size_t n = gfxTextChar(text.data() + i, text.size() - i, &c);
        if (i + n > bytes) break;
        i += n;
    }
    return i;
}

// Gives the number, counted from 1, of a last line that has content but no newline, else 0. "a\nb"
// gives 2, while "a\nb\n" and "a\n  " give 0.
int gfxUnendedLastLine(std::string_view text) {
    const size_t last_end = text.rfind('\n');
    const size_t tail = last_end == std::string_view::npos ? 0 : last_end + 1;
    if (text.find_first_not_of(" \t\r", tail) == std::string_view::npos) return 0;
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}
