// The interpreter's own builtins on values, texts, time and files, and
// `print`.
#include "macro/kmac_own.h"
#include "macro/kmac_detail.h"

#include "platform/lumsys/lumsys.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <cstring>
#include <ctime>

namespace kmac {

namespace {

// An absent text reads as an empty one, so the result can go straight to the C string functions.
// The pointer is borrowed from the slot.
const char* text_of(const KmacCall& c, int i) { return c.slot[i].text ? c.slot[i].text : ""; }

enum class Conversion { Integer, Real, Text };

// Checks a printf-style format that may hold at most one conversion, of the
// given kind; returns the format to hand to snprintf (length letters
// dropped, since the value is passed as int, double or text), or false for a
// refused format (%n, '*', '$', a second conversion, another kind).
bool checked_format(const char* format, Conversion kind, std::string& out) {
    // The letters must agree with the type of the value passed to snprintf later, since a mismatch
    // there is undefined behaviour. Letters not listed, 'n' and '*' among them, fail the final
    // test.
    const char* accepted = kind == Conversion::Integer ? "diouxXc" : kind == Conversion::Real ? "eEfFgGaA" : "s";
    int conversions = 0;
    out.clear();
    for (const char* p = format; *p; ++p) {
        out += *p;
        if (*p != '%') continue;
        ++p;
        // A doubled percent sign prints itself and does not count as a conversion. A format with
        // no conversion at all is accepted too; snprintf then ignores the value.
        if (*p == '%') {
            out += '%';
            continue;
        }
        while (*p && std::strchr("-+ #0", *p)) out += *p++;
        for (int digits = 0; *p >= '0' && *p <= '9'; ++digits) {
            // Width and precision may have four digits each: "%9999d" passes, "%10000d" is
            // refused.
            if (digits == 4) return false;
            out += *p++;
        }
        if (*p == '.') {
            out += *p++;
            for (int digits = 0; *p >= '0' && *p <= '9'; ++digits) {
                if (digits == 4) return false;
                out += *p++;
            }
        }
        while (*p && std::strchr("hlLqjzt", *p)) {
            if (kind == Conversion::Text) return false;  // no wide texts
            ++p;
        }
        // The end of the format is tested first because strchr would find the terminating NUL, and
        // a format ending in a lone percent sign would pass.
        if (!*p || !std::strchr(accepted, *p) || ++conversions > 1) return false;
        out += *p;
    }
    return true;
}

// A real formatted by a format of one plain "%f", "%e" or "%g" conversion
// (with at most a precision) between texts without "%": the digits come from
// std::to_chars, which gives exactly what printf gives in the "C" locale,
// without printf's long arithmetic. False when the format has any other
// shape, the value is not finite or the result would not fit the buffer.
bool format_real_quickly(const char* format, double value, std::string& out) {
    if (!std::isfinite(value)) return false;
    const char* percent = std::strchr(format, '%');
    if (!percent) return false;
    const char* p = percent + 1;
    // As in printf, a missing precision means 6, and a point without digits means 0.
    int precision = 6;
    if (*p == '.') {
        ++p;
        precision = 0;
        for (int digits = 0; *p >= '0' && *p <= '9'; ++digits, ++p) {
            if (digits == 2) return false;
            precision = precision * 10 + (*p - '0');
        }
    }
    std::chars_format style;
    switch (*p) {
    case 'f': style = std::chars_format::fixed; break;
    case 'e': style = std::chars_format::scientific; break;
    case 'g': style = std::chars_format::general; break;
    default: return false;
    }
    const char* rest = p + 1;
    // A second percent sign, even a doubled one, leaves the format to the slower way.
    if (std::strchr(rest, '%')) return false;
    char digits[kmac_format_buffer];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, style, precision);
    if (error != std::errc()) return false;
    std::size_t head = static_cast<std::size_t>(percent - format);
    std::size_t tail = std::strlen(rest);
    std::size_t body = static_cast<std::size_t>(end - digits);
    // One byte is kept back for the NUL that the snprintf way needs, so both ways have the same
    // length limit. Only from here on is out changed. For "x=%.2f m" and 3.14159 the pieces are
    // "x=", "3.14" and " m".
    if (head + body + tail >= static_cast<std::size_t>(kmac_format_buffer)) return false;
    out.assign(format, head);
    out.append(digits, body);
    out.append(rest, tail);
    return true;
}

// T must be the C type that belongs to kind, as the value goes to snprintf as it is. Only a double
// tries the quick way first.
template <class T>
void format_into(KmacCall& c, Conversion kind, T value) {
    if constexpr (std::is_same_v<T, double>) {
        if (format_real_quickly(text_of(c, 0), value, c.text)) {
            c.has_text = true;
            return;
        }
    }
    std::string format;
    if (!checked_format(text_of(c, 0), kind, format)) {
        c.failed = true;
        return;
    }
    char buffer[kmac_format_buffer];
    // The C locale keeps the decimal sign a point. A result longer than the buffer is cut. As the
    // text is taken up to the first NUL, a "%c" given 0 ends it there.
    int n = kmac_in_c_locale([&] { return std::snprintf(buffer, sizeof buffer, format.c_str(), value); });
    if (n < 0) buffer[0] = 0;
    c.has_text = true;
    c.text = buffer;
}

std::string print_value(const KmacValue& v) {
    char buffer[16];
    switch (v.type) {
    case KMAC_NUMBER: return kmac_format_g(v.x);
    case KMAC_TEXT: return v.chars();
    case KMAC_LOCATION: return "x " + kmac_format_f(v.x) + " y " + kmac_format_f(v.y);
    case KMAC_HANDLE: std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(v.integer)); return buffer;
    default: return "";
    }
}

}  // namespace

// Positions count from 0, and one outside the text gives 0. Bytes come back signed, so the byte
// 0xE9 gives -23.
void kmac_c(KmacCall& c) {
    const char* t = text_of(c, 0);
    int pos = c.slot[1].integer;
    int length = static_cast<int>(std::min<std::size_t>(std::strlen(t), INT32_MAX));
    c.integer = pos >= 0 && pos < length ? static_cast<signed char>(t[pos]) : 0;
}

// Changes the text in place and only within its present length, so it cannot make the text longer.
// Storing 0 shortens it, because the length is measured up to the first NUL.
void kmac_put(KmacCall& c) {
    KmacText* t = c.slot[1].buffer;
    int pos = c.slot[2].integer;
    if (!t || pos < 0 || static_cast<std::size_t>(pos) >= std::strlen(t->c_str())) return;
    t->data()[pos] = static_cast<char>(c.slot[0].integer);
    c.integer = 1;
}

// Works on the argument nodes instead of the slots, since the second argument is a variable to be
// written. The pieces go to elements 0, 1 and so on, and the result is their count. Elements past
// that count are not cleared here.
void kmac_split(KmacCall& c) {
    KmacToken* text = kmac_argument(c.first, 0);
    KmacToken* array = kmac_argument(c.first, 1);
    KmacToken* separators = kmac_argument(c.first, 2);
    const char* seps = separators->value.type == KMAC_TEXT ? separators->value.chars() : "";
    LexToken* list = gfxTokenize(text->value.type == KMAC_TEXT ? text->value.chars() : "", seps);
    int n = 0;
    for (LexToken* t = list; t && t->kind != LEX_END; t = t->next)
        kmac_store_variable(array, kmac_text_value(t->text ? t->text : ""), n++);
    gfxFreeLexToken(&list);
    c.integer = n;
}

// The size includes the closing NUL, so 10 gives 9 blanks; zero or less gives an empty text.
// Blanks are used because kmac_put writes only below the measured length: here positions 0 to 8.
void kmac_alloc(KmacCall& c) {
    int n = c.slot[0].integer;
    if (n > 0 && static_cast<std::size_t>(n) - 1 > kmac_max_text) {
        c.failed = true;
        return;
    }
    c.has_text = true;
    c.text.assign(n > 0 ? static_cast<std::size_t>(n) - 1 : 0, ' ');
}

void kmac_formati(KmacCall& c) { format_into(c, Conversion::Integer, c.slot[1].integer); }
void kmac_formatr(KmacCall& c) { format_into(c, Conversion::Real, c.slot[1].real); }
void kmac_formatt(KmacCall& c) { format_into(c, Conversion::Text, text_of(c, 1)); }

void kmac_string_sort(KmacCall& c) {
    KmacVariable* var = kmac_token_variable(c.first);
    if (!var || var->type != KMAC_TEXT) return;
    // Missing texts sort first, and two missing ones count as equal, which std::sort needs for a
    // consistent order. The rest follow by byte value, so capitals come before small letters.
    std::sort(var->elements.begin(), var->elements.end(), [](const KmacValue& a, const KmacValue& b) {
        if (!a.text || !b.text) return !a.text && b.text;
        return std::strcmp(a.text->c_str(), b.text->c_str()) < 0;
    });
}

void kmac_match(KmacCall& c) { c.integer = gfxPatternMatch(text_of(c, 0), text_of(c, 1)); }

void kmac_time(KmacCall& c) { c.integer = static_cast<int64_t>(std::time(nullptr)); }

void kmac_strftime(KmacCall& c) {
    // The size is held between 0 and the room plus one for the closing NUL, so a script cannot ask
    // for more than the text can take.
    KmacText* out = c.slot[0].buffer;
    int size = std::clamp<int>(c.slot[1].integer, 0,
                               static_cast<int>(std::min<std::size_t>(out->room() + 1, INT32_MAX)));
    std::time_t when = static_cast<std::time_t>(c.slot[3].integer);
    std::tm tm{};
    if (size == 0 || !gmtime_r(&when, &tm)) return;
    std::size_t n = kmac_in_c_locale(
        [&] { return std::strftime(out->data(), static_cast<std::size_t>(size), text_of(c, 2), &tm); });
    // strftime returns 0 when the result does not fit and leaves the buffer undefined, so the text
    // is emptied.
    if (n == 0) out->data()[0] = 0;
    c.integer = static_cast<int64_t>(n);
}

void kmac_fread(KmacCall& c) {
    KmacText* out = c.slot[0].buffer;
    std::FILE* f = kmac_file(c.slot[2].handle);
    int size = c.slot[1].integer;
    // One block, within the room of the text it is read into.
    if (!f || size <= 0 || static_cast<std::size_t>(size) > out->room()) return;
    // The result is 1 only if the whole block was read. A shorter rest at the end of the file
    // gives 0, although some of its bytes may already be in the text.
    c.integer = std::fread(out->data(), static_cast<std::size_t>(size), 1, f) == 1;
}

void kmac_fwrite(KmacCall& c) {
    KmacText* in = c.slot[0].buffer;
    std::FILE* f = kmac_file(c.slot[2].handle);
    int size = c.slot[1].integer;
    // Never more than the text holds.
    if (!f || !in || size <= 0 || static_cast<std::size_t>(size) > in->room()) return;
    // The limit is the room and not the measured length, so a block with NUL bytes in it is
    // written whole.
    c.integer = std::fwrite(in->c_str(), static_cast<std::size_t>(size), 1, f) == 1;
}

// A positive type sets that one element to 1 and leaves the others. -1 sets elements 0 to 31 to 0,
// and zero or any other negative value sets them to 1.
void kmac_ent_mask(KmacCall& c) {
    KmacToken* mask = kmac_argument(c.first, 0);
    int type = kmac_argument(c.first, 1)->value.integer;
    if (type > 0) {
        kmac_store_variable(mask, kmac_integer(1), type);
        return;
    }
    KmacValue v = kmac_integer(type == -1 ? 0 : 1);
    for (int k = 0; k < 32; ++k) kmac_store_variable(mask, v, k);
}

// Values of differing types are joined by single blanks, and the line goes out in one console
// call. No arguments give an empty line.
void kmac_print(KmacCall& c) {
    std::string line;
    for (KmacToken* a = c.first; a; a = a->next) {
        if (a != c.first) line += ' ';
        line += print_value(a->value);
    }
    line += '\n';
    // The turn is on just for this output and is switched off afterwards, whatever it was before.
    kmac_set_user_turn(true);
    kmac_console(line.c_str());
    kmac_set_user_turn(false);
}

}  // namespace kmac
