// DXF text values and the drawing's texts: the drawing holds UTF-8, a DXF
// file of the release we write holds its code page, with every other
// character written as \U+XXXX (four hexadecimal digits of UTF-16). A file
// of AutoCAD 2007 or later holds UTF-8; an older one the code page that its
// $DWGCODEPAGE names, whose bytes 0x80 to 0xFF are read by the tables here.
// Some writers (ezdxf) write a character beyond the basic plane as
// \U+ and eight hexadecimal digits of its code point.
//
// The export names the code page ANSI_1252, the one a file without it is
// taken to have. Its texts are written in ASCII: everything else goes as
// \U+XXXX, a character beyond the basic plane as its surrogate pair, which
// every reader takes alike. Bytes that are not UTF-8 (texts imported from a
// file of another code page) are written as they are, as they were read.
// Block names, which readers take as names and do not decode, are written
// in the code page itself where it holds their characters.
#include <algorithm>
#include <cstdint>
#include <string>

#include "dxf/dxf.h"
#include "platform/lumsys/lumsys.h"

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The characters of bytes 0x80 to 0xFF. A byte that the code page leaves
// undefined stands for the control character of the same value, as Windows
// reads it, so that nothing of the file is lost.
constexpr char16_t kCp1250[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};
constexpr char16_t kCp1251[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};
constexpr char16_t kCp1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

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

// The character of the escape at s[i] written with eight hexadecimal
// digits ("\U+0001F600"), or -1 when none begins there. Only a character
// beyond the basic plane is read so: the four-digit reading of such an
// escape is a control character (U+0001 to U+0010) followed by hexadecimal
// digits, which no text holds, while "\U+00E4BC" is "ä" and "BC".
long long_escape_at(const std::string& s, size_t i) {
    if (i + 11 > s.size() || escape_at(s, i) < 0) return -1;
    long v = 0;
    for (size_t k = i + 3; k < i + 11; ++k) {
        const int d = hex_digit(s[k]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v >= 0x10000 && v <= 0x10FFFF ? v : -1;
}

bool high_surrogate(long u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low_surrogate(long u) { return u >= 0xDC00 && u <= 0xDFFF; }

void append_utf8(std::string& out, uint32_t c) { gfxAppendUtf8(out, c); }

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
        if (const long c = long_escape_at(s, i); c >= 0) {
            append_utf8(out, static_cast<uint32_t>(c));
            i += 11;
            continue;
        }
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

struct DxfCodePage {
    const char16_t* high;  // bytes 0x80 to 0xFF; null: each byte is its own character (ISO 8859-1)
};

const DxfCodePage* dxf_code_page(const std::string& name) {
    static constexpr DxfCodePage kWestern{kCp1252}, kCentral{kCp1250}, kCyrillic{kCp1251}, kLatin1{nullptr};
    static constexpr struct {
        const char* name;
        const DxfCodePage* page;
    } kPages[] = {{"ANSI1252", &kWestern}, {"ANSI1250", &kCentral}, {"ANSI1251", &kCyrillic}, {"ISO88591", &kLatin1}};
    // "ANSI_1252", "ansi_1252", "ISO8859-1", "ISO 8859-1" alike.
    std::string key;
    for (const char c : name)
        if (c != '_' && c != '-' && c != ' ' && c != '\t')
            key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    for (const auto& p : kPages)
        if (key == p.name) return p.page;
    return nullptr;
}

std::string dxf_from_code_page(const std::string& s, const DxfCodePage& page) {
    size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    if (i == s.size()) return s;
    std::string out = s.substr(0, i);
    out.reserve(s.size() + s.size() / 2);
    for (; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) out += s[i];
        else append_utf8(out, page.high ? page.high[c - 0x80] : c);
    }
    return out;
}

namespace {

// The escapes of a character outside the basic plane or the code page.
void append_escapes(std::string& out, uint32_t u) {
    if (u < 0x10000) {
        append_escape(out, u);
    } else {
        append_escape(out, 0xD800 + ((u - 0x10000) >> 10));
        append_escape(out, 0xDC00 + ((u - 0x10000) & 0x3FF));
    }
}

}  // namespace

std::string dxf_to_code_page(const std::string& s, const DxfCodePage& page) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        const uint32_t u = c < 0x80 ? c : utf8_at(s, i, &n);
        if (c < 0x80 || n == 0) {
            out += s[i++];
            continue;
        }
        int byte = -1;
        for (int k = 0; k < 128 && byte < 0; ++k)
            if (static_cast<uint32_t>(page.high ? page.high[k] : 0x80 + k) == u) byte = 0x80 + k;
        if (byte >= 0) out += static_cast<char>(byte);
        else append_escapes(out, u);
        i += n;
    }
    return out;
}

std::string dxf_name_to_code_page(const std::string& s, const DxfCodePage& page) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned u = 0;
        i += gfxTextChar(s.data() + i, s.size() - i, &u);
        int byte = u < 0x80 ? static_cast<int>(u) : -1;
        for (int k = 0; k < 128 && byte < 0; ++k)
            if (static_cast<unsigned>(page.high ? page.high[k] : 0x80 + k) == u) byte = 0x80 + k;
        // The code page's own control characters (bytes it leaves
        // undefined) are no part of a name either.
        if (byte < 0 || byte < 0x20 || byte == 0x7F || (byte >= 0x80 && u < 0xA0)) out += '_';
        else out += static_cast<char>(byte);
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
        append_escapes(out, u);
        i += n;
    }
    return out;
}

// Control codes of a text value (TEXT, ATTRIB, ATTDEF): "%%" and a letter
// or three digits, and caret notation ("^I" a tab, "^ " a caret).
namespace {

constexpr char kPercent = '%';
constexpr char kCaret = '^';
constexpr char kCaretFirst = 'A';  // "^A" to "^_" stand for the control characters 1 to 31
constexpr char kCaretLast = '_';
constexpr char kCaretOffset = 64;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The characters 1 to 31, which caret notation writes.
bool is_control(char c) { return c > 0 && c < ' '; }

}  // namespace

std::string dxf_escape_text_codes(const std::string& s) {
    if (std::none_of(s.begin(), s.end(), [](char c) { return c == kPercent || c == kCaret || is_control(c); }))
        return s;
    std::string out;
    out.reserve(s.size() + 8);
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == kPercent && i + 1 < s.size() && s[i + 1] == kPercent) {
            out += "%%%";
        } else if (s[i] == kCaret) {
            out += "^ ";
        } else if (is_control(s[i])) {  // a control character in caret form: "^M", "^I"
            out += kCaret;
            out += static_cast<char>(s[i] + kCaretOffset);
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string dxf_read_text_codes(const std::string& s, const DxfCodePage* page) {
    if (s.find_first_of("%^") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        if (s[i] == kCaret && i + 1 < s.size()) {
            const char c = s[i + 1];
            if (c == ' ') out += kCaret;
            else if (c >= kCaretFirst && c <= kCaretLast) out += static_cast<char>(c - kCaretOffset);
            else out.append(s, i, 2);
            i += 2;
            continue;
        }
        if (s[i] != kPercent || i + 2 >= s.size() || s[i + 1] != kPercent) {
            out += s[i++];
            continue;
        }
        const char c = s[i + 2];
        switch (c) {
        case '%': out += kPercent; break;
        case 'd':
        case 'D': append_utf8(out, 0x00B0); break;  // degree sign
        case 'p':
        case 'P': append_utf8(out, 0x00B1); break;  // plus-minus sign
        case 'c':
        case 'C': append_utf8(out, 0x2300); break;  // diameter sign
        case 'u':
        case 'U':
        case 'o':
        case 'O':
        case 'k':
        case 'K': break;  // under-, over-, strike-through: not shown
        default:
            if (i + 4 < s.size() && is_digit(c) && is_digit(s[i + 3]) && is_digit(s[i + 4])) {
                // The character of that number in the code page; 0 and
                // numbers past the code page are no character: kept as
                // they stand, and so is a byte of a code page not known.
                const uint32_t code = static_cast<uint32_t>((c - '0') * 100 + (s[i + 3] - '0') * 10 + (s[i + 4] - '0'));
                if (code == 0 || code > 0xFF) out.append(s, i, 5);
                else if (code < 0x80) out += static_cast<char>(code);
                else if (!page) out += static_cast<char>(code);
                else append_utf8(out, page->high ? page->high[code - 0x80] : code);
                i += 5;
                continue;
            }
            out.append(s, i, 3);  // no code: kept as it stands
        }
        i += 3;
    }
    return out;
}
