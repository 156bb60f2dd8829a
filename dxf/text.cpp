// DXF text values and the drawing's texts: the drawing holds UTF-8, a DXF
// file of the release we write holds its code page, with every other
// character written as \U+XXXX (four hexadecimal digits of UTF-16).
//
// The export declares no code page, so the only characters that every
// reader takes alike are ASCII: everything else goes as \U+XXXX, a
// character beyond the basic plane as its surrogate pair. Bytes that are
// not UTF-8 (texts imported from a file of another code page) are written
// as they are, as they were read.
#include <cstdint>
#include <string>

#include "dxf/dxf.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The unit of the escape at s[i] ("\U+" and four hexadecimal digits, either
// case), or -1 when none begins there.
long escape_at(const std::string& s, size_t i) {
    if (i + 7 > s.size() || s[i] != '\\' || s[i + 1] != 'U' || s[i + 2] != '+') return -1;
    long v = 0;
    for (size_t k = i + 3; k < i + 7; ++k) {
        const int d = hex_digit(s[k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

bool high_surrogate(long u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low_surrogate(long u) { return u >= 0xDC00 && u <= 0xDFFF; }

void append_utf8(std::string& out, uint32_t c) {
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

void append_escape(std::string& out, uint32_t unit) {
    out += "\\U+";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

// The character of the UTF-8 sequence at s[i] and its length; length 0 when
// no well-formed sequence begins there.
uint32_t utf8_at(const std::string& s, size_t i, size_t* length) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = b(i);
    size_t n = 0;
    uint32_t c = 0, least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2, c = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF) n = 3, c = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4) n = 4, c = lead & 0x07, least = 0x10000;
    *length = 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b(i + k) & 0x3F);
    }
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *length = n;
    return c;
}

}  // namespace

std::string dxf_decode_text(const std::string& s) {
    if (s.find("\\U+") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const long u = escape_at(s, i);
        if (u < 0 || low_surrogate(u)) {
            out += s[i++];
            continue;
        }
        if (!high_surrogate(u)) {
            append_utf8(out, static_cast<uint32_t>(u));
            i += 7;
            continue;
        }
        const long next = escape_at(s, i + 7);
        if (!low_surrogate(next)) {  // half a pair: kept as written
            out += s[i++];
            continue;
        }
        append_utf8(out, static_cast<uint32_t>(0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00)));
        i += 14;
    }
    return out;
}

std::string dxf_encode_text(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // A backslash that a reader would take for the start of an
            // escape is written as one itself.
            if (c == '\\' && escape_at(s, i) >= 0) append_escape(out, c);
            else out += s[i];
            ++i;
            continue;
        }
        size_t n = 0;
        const uint32_t u = utf8_at(s, i, &n);
        if (n == 0) {
            out += s[i++];
            continue;
        }
        if (u < 0x10000) {
            append_escape(out, u);
        } else {
            append_escape(out, 0xD800 + ((u - 0x10000) >> 10));
            append_escape(out, 0xDC00 + ((u - 0x10000) & 0x3FF));
        }
        i += n;
    }
    return out;
}
