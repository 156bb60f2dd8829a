// The display-file reader: a line is a command, its first two characters
// the name and the rest fields separated by ",", ":" or ";". In "tx" the
// fourth field takes the rest of the line. A "/" before a line end is
// dropped; any other "/" stays with the character after it. Fields are kept
// whole at any length; the reader holds one line at a time, so a file of
// any size is read in bounded steps and every loop ends at the end of file.
#include "import/bailey/reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/lumsys/lumsys.h"

namespace {

bool is_separator(int c) { return c == ',' || c == ':' || c == ';'; }

// A decimal integer or real: [+-] digits [. digits] [e [+-] digits], at
// least one digit before the exponent. No hex, no "inf" or "nan".
bool is_number(const std::string& s) {
    // One index walks through the optional parts in order. "-.5", "5." and "1e3" pass, while ".",
    // "1e" and "12a" do not.
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        size_t e = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++e;
        if (e == 0) return false;
    }
    // Anything left over makes the whole string text, so a field is never read as a number by its
    // beginning alone.
    return i == n;
}

// Converting a double outside the int range is undefined in C++, so the limits are tested before
// the cast. The cast truncates toward zero: 3.9 gives 3 and -3.9 gives -3. NaN gives 0.
int32_t clamp_int(double v) {
    if (!std::isfinite(v)) return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Empty fields between separators are stored, because commands address fields by position: in
// "1,,3" the 3 must stay field 2.
void store(BaileyLine* out, const std::string& raw, bool last) {
    BaileyField f = bailey_make_field(raw);
    if (last && f.text.empty()) return;  // an empty last field is dropped
    out->fields.push_back(std::move(f));
}

// The outputs are written only on success.
bool file_stamp(const std::string& path, std::time_t* mtime, long long* size) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    *mtime = st.st_mtime;
    *size = static_cast<long long>(st.st_size);
    return true;
}

// The equal length checked first keeps the loop's index inside both strings.
bool iequal(const std::string& a, const char* b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The integer at the start of `s` (after blanks), when there is one.
bool leading_int(const char* s, int* out) {
    while (*s == ' ' || *s == '\t') ++s;
    char* end = nullptr;
    errno = 0;
    // Parsing stops at the first character that is not a digit, so "12,PUMP" gives 12. A long may
    // be wider than an int, hence the clamp below.
    const long v = std::strtol(s, &end, 10);
    // With no digits *out keeps its value, which lets the mode file fall back on a code of 0.
    if (end == s) return false;
    *out = v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v));
    return true;
}

}  // namespace

// The range check lets callers ask for optional fields without testing count() first.
int BaileyLine::integer(int i) const {
    if (i < 0 || i >= count() || fields[static_cast<size_t>(i)].kind != BAILEY_NUMBER) return 0;
    return fields[static_cast<size_t>(i)].ivalue;
}

double BaileyLine::real(int i) const {
    if (i < 0 || i >= count() || fields[static_cast<size_t>(i)].kind != BAILEY_NUMBER) return 0.0;
    return fields[static_cast<size_t>(i)].dvalue;
}

// A reference is returned, so the empty string must be static to outlive the call.
const std::string& BaileyLine::text(int i) const {
    static const std::string empty;
    if (i < 0 || i >= count()) return empty;
    return fields[static_cast<size_t>(i)].text;
}

// A "~" is trimmed from the end only, mixed with blanks in any order: " 12~ " becomes "12" and
// counts as a number, while "~12" stays text.
BaileyField bailey_make_field(const std::string& raw) {
    size_t b = 0, e = raw.size();
    while (b < e && (raw[b] == ' ' || raw[b] == '\t')) ++b;
    while (e > b && (raw[e - 1] == ' ' || raw[e - 1] == '\t' || raw[e - 1] == '~')) --e;
    BaileyField f;
    f.text = raw.substr(b, e - b);
    // The strict test comes before strtod, which would itself accept hex, "inf" and "nan". A huge
    // exponent can still give infinity, which clamp_int turns into a limit.
    if (is_number(f.text)) {
        f.kind = BAILEY_NUMBER;
        f.dvalue = std::strtod(f.text.c_str(), nullptr);
        f.ivalue = clamp_int(f.dvalue);
    }
    return f;
}

BaileyLine bailey_parse_line(const std::string& line) {
    BaileyLine out;
    // A line of one character leaves the second name character 0, and the key is built from that.
    out.name[0] = line.size() > 0 ? line[0] : 0;
    out.name[1] = line.size() > 1 ? line[1] : 0;
    out.key = bailey_key(out.name[0], out.name[1]);
    if (line.size() <= 2) return out;
    const bool tx = out.name[0] == 't' && out.name[1] == 'x';
    std::string field;
    for (size_t i = 2; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '/' && i + 1 == line.size()) break;  // dropped before the line end
        // Once three fields of a "tx" line are stored, separators are ordinary characters:
        // "tx1,2,3,a:b;c" gives 1, 2, 3 and "a:b;c".
        if (is_separator(c) && !(tx && out.fields.size() >= 3)) {
            store(&out, field, false);
            field.clear();
            continue;
        }
        field += c;
        // Taking the next character at once hides it from the separator test, so "a/,b" stays one
        // field with its slash. A closing "//" is likewise taken as a pair, and neither slash is
        // dropped.
        if (c == '/' && i + 1 < line.size()) field += line[++i];
    }
    // A line that ends in a separator adds no field for the nothing after it.
    if (!field.empty()) store(&out, field, true);
    return out;
}

BaileyRead bailey_read_command(std::FILE* file, BaileyLine* out, int* line_counter) {
    int c;
    // Empty lines carry no command.
    while ((c = std::fgetc(file)) == '\n' || c == '\r') {
        if (c == '\r') {
            // CR LF counts as one line end and a lone CR as one too. The character read to tell
            // them apart is put back when it belongs to the next line.
            const int n = std::fgetc(file);
            if (n != '\n' && n != EOF) std::ungetc(n, file);
        }
        ++*line_counter;
    }
    if (c == EOF) return BaileyRead::END_OF_FILE;
    std::string line(1, static_cast<char>(c));
    c = std::fgetc(file);
    // Two characters are enough for a command even without a line end, but one alone is reported
    // as cut, with `out` and the counter left as they are.
    if (c == EOF) return BaileyRead::CUT;
    while (c != EOF && c != '\n' && c != '\r') {
        line += static_cast<char>(c);
        c = std::fgetc(file);
    }
    if (c == '\r') {
        const int n = std::fgetc(file);
        if (n != '\n' && n != EOF) std::ungetc(n, file);
    }
    // Counted after the line is read, so the counter then holds the number of the line just
    // returned, including a last line with no line end.
    ++*line_counter;
    *out = bailey_parse_line(line);
    return BaileyRead::COMMAND;
}

std::vector<std::string> bailey_words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
        const size_t b = i;
        while (i < line.size() && !(line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) ++i;
        // False only when trailing blanks brought the loop to the end, so no empty word is ever
        // stored.
        if (i > b) out.push_back(line.substr(b, i - b));
    }
    return out;
}

// ---- tag database -----------------------------------------------------------

bool BaileyTagDatabase::load(const std::string& path) {
    std::string text;
    std::time_t mtime = 0;
    long long size = -1;
    // The stamp is taken before the contents, so a file changed during the read no longer matches
    // it and same_file answers false. A failure here leaves the data loaded earlier in place.
    if (!file_stamp(path, &mtime, &size) || !gfxReadInputFile(path.c_str(), &text)) return false;
    // load_text begins with close(), which clears the path and stamp, so these must be set after
    // it.
    load_text(std::move(text));
    path_ = path;
    mtime_ = mtime;
    size_ = size;
    return true;
}

// Only the tag numbers and line offsets are worked out here; lookup splits a line when it is asked
// for. The offsets point into text_, so the two must be replaced together.
void BaileyTagDatabase::load_text(std::string text) {
    close();
    text_ = std::move(text);
    size_t pos = 0;
    while (pos < text_.size()) {
        size_t end = text_.find('\n', pos);
        // The last line may lack a line end. Setting `end` to the size also makes pos pass it and
        // stops the loop.
        if (end == std::string::npos) end = text_.size();
        int number = 0;
        if (end > pos && leading_int(text_.c_str() + pos, &number)) index_.push_back({number, pos});
        pos = end + 1;
    }
    // Stable, so the first line of a number repeated is the one found.
    std::stable_sort(index_.begin(), index_.end(), [](const Entry& a, const Entry& b) { return a.number < b.number; });
    loaded_ = true;
}

void BaileyTagDatabase::close() {
    loaded_ = false;
    path_.clear();
    text_.clear();
    index_.clear();
    mtime_ = 0;
    size_ = -1;
}

bool BaileyTagDatabase::same_file(const std::string& path) const {
    std::time_t mtime = 0;
    long long size = -1;
    // Text given straight to load_text has an empty path_, so it does not match a named file.
    return loaded_ && path == path_ && file_stamp(path, &mtime, &size) && mtime == mtime_ && size == size_;
}

const BaileyTag* BaileyTagDatabase::lookup(int number) {
    if (!loaded_) return nullptr;
    // Needs the sorted index. Among equal numbers it lands on the first entry, which the stable
    // sort kept in file order.
    auto it = std::lower_bound(index_.begin(), index_.end(), number,
                               [](const Entry& e, int n) { return e.number < n; });
    if (it == index_.end() || it->number != number) return nullptr;
    size_t end = text_.find('\n', it->offset);
    if (end == std::string::npos) end = text_.size();
    std::string line = text_.substr(it->offset, end - it->offset);
    // Lines are cut at "\n" alone, so a CR LF file would otherwise leave a CR in the last part.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> f;
    size_t b = 0;
    for (;;) {
        // Empty parts are kept so the columns hold their places: "7,,B" gives "7", "" and "B", a
        // tag with no name whose btag is B.
        const size_t c = line.find(',', b);
        f.push_back(line.substr(b, c == std::string::npos ? std::string::npos : c - b));
        if (c == std::string::npos) break;
        b = c + 1;
    }
    if (f.size() < 3) return nullptr;  // nothing after the tag name
    // Clears the previous answer, whose description or parameters would show through when this
    // line has fewer parts.
    answer_ = BaileyTag{};
    answer_.name = f[1];
    answer_.has_name = !f[1].empty();
    answer_.btag = f[2];
    answer_.has_btag = !f[2].empty();
    if (f.size() > 3) {
        answer_.desc = f[3];
        answer_.has_desc = !f[3].empty();
    }
    // Parameters start at the fifth part, so f[4] becomes params[0]. Parts beyond the array's size
    // are ignored.
    for (size_t i = 4; i < f.size() && answer_.param_count < kBaileyTagParams; ++i)
        answer_.params[answer_.param_count++] = f[i];
    return &answer_;
}

// ---- mode file --------------------------------------------------------------

bool BaileyModeFile::load(const std::string& path, std::vector<std::string>* warnings) {
    std::string text;
    std::time_t mtime = 0;
    long long size = -1;
    // Stamp, read, load and then path follow the same order as in the tag database, for the same
    // reasons.
    if (!file_stamp(path, &mtime, &size) || !gfxReadInputFile(path.c_str(), &text)) return false;
    load_text(text, warnings);
    path_ = path;
    mtime_ = mtime;
    size_ = size;
    return true;
}

void BaileyModeFile::load_text(const std::string& text, std::vector<std::string>* warnings) {
    close();
    // Null between entries, otherwise the entry that collects lines. It points into entries_,
    // whose growth may move the elements; entries are added only while it is null, so it is not
    // left dangling.
    BaileyMode* open = nullptr;
    size_t pos = 0;
    int line_no = 0;
    // The "<=" gives one more pass for the empty piece after a final line end. pos then exceeds
    // the size and the loop ends.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_no;
        // Only a "*" in the first column marks a comment, and this holds inside an entry too.
        if (!line.empty() && line[0] == '*') continue;
        std::vector<std::string> words = bailey_words(line);
        if (words.empty()) continue;
        if (open) {
            // Inside an entry only "end" has a meaning; even a line that begins with "start" is
            // stored as a list of words.
            if (iequal(words[0], "end")) open = nullptr;
            else open->lists.push_back(std::move(words));
            continue;
        }
        if (!iequal(words[0], "start")) continue;
        if (words.size() < 3) {
            if (warnings)
                warnings->push_back("Mode file line " + std::to_string(line_no) +
                                    ": a start line needs a command and a code; its entry is skipped.");
            // Its lines up to "end" belong to no entry.
            while (pos <= text.size()) {
                // Advances the same pos and line_no as the outer loop, so reading resumes after
                // "end" and later warnings still give the right line.
                size_t e2 = text.find('\n', pos);
                if (e2 == std::string::npos) e2 = text.size();
                std::vector<std::string> w = bailey_words(text.substr(pos, e2 - pos));
                pos = e2 + 1;
                ++line_no;
                if (!w.empty() && iequal(w[0], "end")) break;
            }
            continue;
        }
        BaileyMode m;
        m.command[0] = words[1].size() > 0 ? words[1][0] : 0;
        m.command[1] = words[1].size() > 1 ? words[1][1] : 0;
        // A code that is no number stays 0, as does a second code left out: "start tx 3" gives
        // codes 3 and 0.
        leading_int(words[2].c_str(), &m.code1);
        if (words.size() > 3) leading_int(words[3].c_str(), &m.code2);
        entries_.push_back(std::move(m));
        open = &entries_.back();
    }
    // An entry still open at the end of the text is kept with the lists it has.
    loaded_ = true;
}

void BaileyModeFile::close() {
    loaded_ = false;
    path_.clear();
    entries_.clear();
    mtime_ = 0;
    size_ = -1;
}

bool BaileyModeFile::same_file(const std::string& path) const {
    std::time_t mtime = 0;
    long long size = -1;
    return loaded_ && path == path_ && file_stamp(path, &mtime, &size) && mtime == mtime_ && size == size_;
}

// Entries are tried in file order, so of several matches the earliest wins. The wildcard works
// only in the arguments: find("tx", 3, -1) accepts any second code, but an entry whose own code is
// -1 gets no special treatment.
const BaileyMode* BaileyModeFile::find(const char* command, int code1, int code2) const {
    if (!command) return nullptr;
    for (const BaileyMode& m : entries_) {
        // Only the first two characters of `command` are compared; for a one-letter name the
        // terminator stands as the second.
        if (std::tolower(static_cast<unsigned char>(m.command[0])) !=
                std::tolower(static_cast<unsigned char>(command[0])) ||
            std::tolower(static_cast<unsigned char>(m.command[1])) !=
                std::tolower(static_cast<unsigned char>(command[1])))
            continue;
        if (code1 != -1 && m.code1 != code1) continue;
        if (code2 != -1 && m.code2 != code2) continue;
        return &m;
    }
    return nullptr;
}

// "a|b|c|d|e" gives "d:signal", "a|b" gives "a:signal", and "a|b|c|d:x" gives "d:x" with nothing
// appended.
std::string bailey_trend_signal_name(const std::string& tag_name) {
    std::vector<size_t> bars;
    for (size_t i = 0; i < tag_name.size(); ++i)
        if (tag_name[i] == '|') bars.push_back(i);
    const size_t from = bars.size() < 3 ? 0 : bars[2] + 1;
    // The part ends at the bar after it, or at the end of the name when there is none.
    const size_t to = bars.size() < 3 ? (bars.empty() ? std::string::npos : bars[0])
                                      : (bars.size() > 3 ? bars[3] : std::string::npos);
    std::string name = tag_name.substr(from, to == std::string::npos ? std::string::npos : to - from);
    if (name.find(':') == std::string::npos) name += ":signal";
    return name;
}
