// Message catalogues: one text file per catalogue in the data folder, read
// once, with every text checked against its arguments when it is formatted.
#include "platform/lumsys/lumsys.h"
#include "platform/lumsys/msgtext_parse.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kMaxMessage = 64 * 1024;

using Catalogue = MsgCatalogue;

// A catalogue as read, and what stood at its name: null unless the file
// was a regular one that read.
struct LoadedCatalogue {
    std::unique_ptr<Catalogue> texts;
    InputFile state = InputFile::missing;
    MsgCatalogueReading reading;
};

struct Catalogues {
    std::mutex lock;
    // Keyed by the file's path.
    std::map<std::string, LoadedCatalogue> loaded;
    std::set<std::pair<std::string, int>> refused;  // reported once each
};

Catalogues& catalogues() {
    static Catalogues c;
    return c;
}

// A catalogue is named by a plain file name of the data folder.
bool valid_catalogue_name(const char* name) {
    if (!name || !*name || name[0] == '.') return false;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[i + 1];
            if (n == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (n == 't') {
                out += '\t';
                ++i;
                continue;
            }
            if (n == '\\') {
                out += '\\';
                ++i;
                continue;
            }
            if (n == '"') {
                out += '"';
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// A text wrapped in double quotes (the closing one not escaped) loses them.
std::string strip_quotes(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        std::size_t backslashes = 0;
        for (std::size_t i = s.size() - 1; i > 1 && s[i - 1] == '\\'; --i) ++backslashes;
        if (backslashes % 2 == 0) return s.substr(1, s.size() - 2);
    }
    return s;
}

// Lines left out (no number, or a number given before) are counted in
// *reading; without it each is said on the standard error stream.
void parse_catalogue(std::istream& in, const char* name, Catalogue* cat, MsgCatalogueReading* reading = nullptr) {
    const auto left_out = [reading](int line_no) {
        if (!reading) return false;
        if (reading->unreadable_lines++ == 0) reading->first_unreadable = line_no;
        return true;
    };
    std::string line;
    int line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        int number = 0;
        auto r = std::from_chars(line.data() + i, line.data() + line.size(), number);
        const std::size_t after = static_cast<std::size_t>(r.ptr - line.data());
        if (r.ec != std::errc() || number < 0 || (after < line.size() && line[after] != ' ' && line[after] != '\t')) {
            if (!left_out(line_no))
                std::fprintf(stderr, "Message catalogue %s, line %d: no message number, line ignored.\n", name,
                             line_no);
            continue;
        }
        std::size_t text_start = line.find_first_not_of(" \t", after);
        std::string text = text_start == std::string::npos ? std::string() : line.substr(text_start);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        if (cat->count(number)) {
            if (!left_out(line_no))
                std::fprintf(stderr, "Message catalogue %s, line %d: message %d given twice, the first one kept.\n",
                             name, line_no, number);
            continue;
        }
        (*cat)[number] = unescape(strip_quotes(text));
    }
}

// Read through the check of every input file: a FIFO or a device in the
// data folder is refused, never waited on.
LoadedCatalogue load_catalogue(const std::string& path, const char* name) {
    LoadedCatalogue out;
    std::string text;
    if (!gfxReadInputFile(path.c_str(), &text, &out.state)) return out;
    out.reading.empty = text.find_first_not_of(" \t\r\n") == std::string::npos;
    out.reading.unended_line = gfxUnendedLastLine(text);
    std::istringstream in(text);
    out.texts = std::make_unique<Catalogue>();
    parse_catalogue(in, name, out.texts.get(), &out.reading);
    return out;
}

// The catalogue of that path, read the first time it is asked for; the lock is held.
const LoadedCatalogue& catalogue_at(Catalogues& c, const std::string& path, const char* name) {
    auto it = c.loaded.find(path);
    if (it == c.loaded.end()) it = c.loaded.emplace(path, load_catalogue(path, name)).first;
    return it->second;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// One conversion of a message text: '%' with its flags, width and
// precision as printf takes them (the length letters are dropped: the
// argument's own type decides), and the conversion letter.
struct Conversion {
    std::string spec = "%";
    char letter = 0;
};

// At most `most` characters of `text` from `j` that `take` accepts, added to
// the conversion; false when there are more.
template <class Take>
bool read_run(const std::string& text, std::size_t& j, int most, Conversion& c, Take take) {
    int taken = 0;
    while (j < text.size() && take(text[j])) {
        if (++taken > most) return false;
        c.spec += text[j++];
    }
    return true;
}

// Reads the conversion whose '%' is at text[i]; `j` is left on its letter.
// False for one with more than five flags or three digits of width or
// precision, or one cut off by the end of the text.
bool read_conversion(const std::string& text, std::size_t i, std::size_t& j, Conversion& c) {
    const std::size_t n = text.size();
    j = i + 1;
    if (!read_run(text, j, 5, c, [](char ch) { return ch != '\0' && std::strchr("-+ #0", ch); })) return false;
    if (!read_run(text, j, 3, c, is_digit)) return false;
    if (j < n && text[j] == '.') {
        c.spec += text[j++];
        if (!read_run(text, j, 3, c, is_digit)) return false;
    }
    if (j < n && (text[j] == 'h' || text[j] == 'l')) {
        const char l = text[j++];
        if (j < n && text[j] == l) ++j;
    } else if (j < n && text[j] == 'z') {
        ++j;
    }
    if (j >= n) return false;
    c.letter = text[j];
    return true;
}

// The printf results of one argument in `piece` (of `size` bytes): the
// length written, negative when the argument does not fit the conversion.
constexpr int kMismatch = -1;

int format_signed(const Conversion& c, const MsgArg& a, char* piece, std::size_t size) {
    if (a.kind == MsgArg::Text) return kMismatch;
    long long v = a.integer;
    if (a.kind == MsgArg::Real) {
        v = a.real != a.real    ? 0
            : a.real >= 9.2e18  ? LLONG_MAX
            : a.real <= -9.2e18 ? LLONG_MIN
                                : static_cast<long long>(a.real);
    }
    return std::snprintf(piece, size, (c.spec + "ll" + c.letter).c_str(), v);
}

int format_unsigned(const Conversion& c, const MsgArg& a, char* piece, std::size_t size) {
    if (a.kind != MsgArg::Int) return kMismatch;
    return std::snprintf(piece, size, (c.spec + "ll" + c.letter).c_str(), static_cast<unsigned long long>(a.integer));
}

// Character 0 writes nothing.
int format_character(const Conversion& c, const MsgArg& a, char* piece, std::size_t size) {
    if (a.kind != MsgArg::Int) return kMismatch;
    const char ch = static_cast<char>(a.integer);
    if (ch == '\0') {
        piece[0] = '\0';
        return 0;
    }
    return std::snprintf(piece, size, (c.spec + 'c').c_str(), static_cast<int>(static_cast<unsigned char>(ch)));
}

int format_real(const Conversion& c, const MsgArg& a, char* piece, std::size_t size) {
    if (a.kind == MsgArg::Text) return kMismatch;
    const double v = a.kind == MsgArg::Real ? a.real : static_cast<double>(a.integer);
    return std::snprintf(piece, size, (c.spec + c.letter).c_str(), v);
}

int format_text(const Conversion& c, const MsgArg& a, char* piece, std::size_t size) {
    if (a.kind != MsgArg::Text) return kMismatch;
    return std::snprintf(piece, size, (c.spec + 's').c_str(), a.text ? a.text : "(null)");
}

int format_argument(const Conversion& c, const MsgArg& a, char* piece, std::size_t size) {
    switch (c.letter) {
    case 'd':
    case 'i': return format_signed(c, a, piece, size);
    case 'u':
    case 'x':
    case 'X':
    case 'o': return format_unsigned(c, a, piece, size);
    case 'c': return format_character(c, a, piece, size);
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': return format_real(c, a, piece, size);
    case 's': return format_text(c, a, piece, size);
    default: return kMismatch;
    }
}

// Adds what one argument wrote to `out`. A text argument may be longer than
// the scratch piece: it is written again whole.
void append_argument(const Conversion& c, const MsgArg& a, const char* piece, std::size_t size, int written,
                     std::string& out) {
    if (c.letter == 's' && static_cast<std::size_t>(written) >= size) {
        std::string s = a.text ? a.text : "(null)";
        std::vector<char> big(static_cast<std::size_t>(written) + 1);
        std::snprintf(big.data(), big.size(), (c.spec + 's').c_str(), s.c_str());
        out.append(big.data(), static_cast<std::size_t>(written));
    } else {
        out.append(piece, std::min(static_cast<std::size_t>(written), size - 1));
    }
}

// Formats `text` with the arguments into `out`; false when the text does not
// fit its arguments.
bool format_message(const std::string& text, const MsgArg* args, int count, std::string& out) {
    int next = 0;
    const std::size_t n = text.size();
    char piece[4096];
    for (std::size_t i = 0; i < n; ++i) {
        if (out.size() >= kMaxMessage) break;
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 1 < n && text[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        Conversion c;
        std::size_t j = 0;
        if (!read_conversion(text, i, j, c)) return false;
        if (next >= count) return false;
        const MsgArg& a = args[next++];
        const int written = format_argument(c, a, piece, sizeof piece);
        if (written < 0) return false;
        append_argument(c, a, piece, sizeof piece, written, out);
        i = j;
    }
    if (out.size() > kMaxMessage) out.resize(kMaxMessage);
    return true;
}

}  // namespace

void msg_parse_catalogue(std::istream& in, const char* name, MsgCatalogue* out) {
    if (out) parse_catalogue(in, name ? name : "", out);
}

bool msg_format_text(const std::string& text, const MsgArg* args, int count, std::string& out) {
    if (count < 0 || (count > 0 && !args)) return false;
    return format_message(text, args, count, out);
}

InputFile gfxMsgCatalogueState(const char* catalogue) {
    const char* data = get_gfxdata();
    if (!valid_catalogue_name(catalogue) || !data) return InputFile::missing;
    Catalogues& c = catalogues();
    std::lock_guard<std::mutex> guard(c.lock);
    return catalogue_at(c, path_join(data, catalogue), catalogue).state;
}

bool gfxMsgCatalogueReading(const char* catalogue, MsgCatalogueReading* out) {
    const char* data = get_gfxdata();
    if (!valid_catalogue_name(catalogue) || !data || !out) return false;
    Catalogues& c = catalogues();
    std::lock_guard<std::mutex> guard(c.lock);
    const LoadedCatalogue& loaded = catalogue_at(c, path_join(data, catalogue), catalogue);
    *out = loaded.reading;
    return loaded.texts != nullptr;
}

char* gfxGetMsgText_va(const char* catalogue, int number, const MsgArg* args, int count) {
    if (!valid_catalogue_name(catalogue)) return nullptr;
    if (count < 0 || (count > 0 && !args)) return nullptr;
    const char* data = get_gfxdata();
    if (!data) return nullptr;
    const std::string path = path_join(data, catalogue);

    std::string text;
    {
        Catalogues& c = catalogues();
        std::lock_guard<std::mutex> guard(c.lock);
        const LoadedCatalogue& loaded = catalogue_at(c, path, catalogue);
        if (!loaded.texts) return nullptr;
        auto entry = loaded.texts->find(number);
        if (entry == loaded.texts->end()) return nullptr;
        text = entry->second;
    }

    std::string out;
    if (!format_message(text, args, count, out)) {
        Catalogues& c = catalogues();
        std::lock_guard<std::mutex> guard(c.lock);
        if (c.refused.insert({path, number}).second)
            std::fprintf(stderr, "Message %d of catalogue %s does not fit its arguments and is not shown.\n", number,
                         catalogue);
        return nullptr;
    }
    char* block = static_cast<char*>(gfxAllocSys(out.size() + 1, 1));
    if (!block) return nullptr;
    std::memcpy(block, out.data(), out.size());
    block[out.size()] = '\0';
    return block;
}
