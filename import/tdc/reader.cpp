// The TDC source reader, object tree and side tables (reader.h).
#include "import/tdc/reader.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/lumsys/lumsys.h"

namespace tdc {

namespace {

constexpr size_t kColonColumn = 20;  // attribute names are padded to put the colon here
constexpr int kMaxDepth = 64;        // objects nested deeper end their parse

bool starts_with(const std::string& text, const char* word) {
    const size_t n = std::strlen(word);
    return text.size() >= n && strncasecmp(text.c_str(), word, n) == 0;
}

bool equals(const std::string& text, const char* word) { return strcasecmp(text.c_str(), word) == 0; }

// In a CR LF source: whether the lone line feed at `lf` ends its record,
// as a line end of a stretch whose line ends were changed to bare line
// feeds, not a character of the record (a line feed in a text's string).
// It does when the two line ends after it are bare line feeds as well, or
// when no CR LF follows it; the stretch then runs to the next CR LF, and
// is kept so that its other line feeds are known at once.
bool changed_line_end(Stream* s, size_t lf) {
    if (s->bare_from != std::string::npos && lf >= s->bare_from && lf < s->bare_to) return true;
    const unsigned char* b = s->bytes.data();
    const size_t size = s->bytes.size();
    int bare = 0;
    for (size_t from = lf + 1;;) {
        const void* hit = std::memchr(b + from, '\n', size - from);
        const size_t at = hit ? static_cast<size_t>(static_cast<const unsigned char*>(hit) - b) : size;
        if (hit && b[at - 1] == '\r') {  // a CR LF: the stretch ends here
            if (bare < 2) return false;
            s->bare_from = lf;
            s->bare_to = at;
            return true;
        }
        if (!hit) {  // no CR LF follows
            s->bare_from = lf;
            s->bare_to = size;
            return true;
        }
        ++bare;
        from = at + 1;
    }
}

void note_change(Stream* s, size_t at) {
    if (at < s->change_at) s->change_at = at;
}

// The input ends before the record that begins at the position is
// complete: noted unless all that is left is blanks, carriage returns
// and end-of-file marks (^Z).
void note_cut(Stream* s) {
    for (size_t i = s->position; i < s->bytes.size(); ++i) {
        const unsigned char c = s->bytes[i];
        if (c != ' ' && c != '\r' && c != '\x1a' && !(s->counted && c == 0)) {
            s->cut_at = std::min(s->cut_at, s->position);
            return;
        }
    }
}

// One record in the current mode, untouched; false at the end.
bool raw_record(Stream* s, std::string* out) {
    const auto& b = s->bytes;
    if (s->counted) {
        while (s->position < b.size() && b[s->position] == 0) ++s->position;
        if (s->position >= b.size()) return false;
        const size_t n = b[s->position];
        if (s->position + 1 + n > b.size()) {
            note_cut(s);
            s->position = b.size();
            return false;
        }
        out->assign(reinterpret_cast<const char*>(&b[s->position + 1]), n);
        s->position += 1 + n;
        return true;
    }
    // The line ends at the next line feed: after a carriage return, or alone
    // where the source has bare line ends (set_record_mode). A carriage
    // return before the line feed is no part of the record either way.
    const unsigned char* base = b.data();
    for (size_t from = s->position; from < b.size();) {
        const auto* hit = static_cast<const unsigned char*>(std::memchr(base + from, '\n', b.size() - from));
        if (!hit) break;
        const size_t i = static_cast<size_t>(hit - base);
        const bool after_cr = i > s->position && b[i - 1] == '\r';
        bool bare = s->bare_lines;
        if (!after_cr && !bare && changed_line_end(s, i)) {
            note_change(s, i);
            bare = true;
        }
        if (after_cr || bare) {
            const size_t end = after_cr ? i - 1 : i;
            // A CR LF in a source of bare line feeds, other than the CR LF
            // that ends a page break (FF CR, its own CR LF made a line feed).
            if (after_cr && s->bare_lines && !(end - s->position == 1 && b[s->position] == '\f')) note_change(s, i);
            out->assign(reinterpret_cast<const char*>(base + s->position), end - s->position);
            s->position = i + 1;
            s->bare_record = bare;
            return true;
        }
        from = i + 1;
    }
    note_cut(s);
    s->position = b.size();
    return false;
}

bool is_attribute_record(const std::string& r) { return r.size() >= kColonColumn && r[kColonColumn - 1] == ':'; }

void add_value(Attribute* a, const std::string& text) {
    if (starts_with(a->name, "STRING")) a->values.push_back(text.size() > 3 ? text.substr(3) : text);
    else a->values.push_back(trim_record(text));
}

void join(Attribute* a, const std::string& more) {
    if (a->values.empty()) a->values.push_back(more);
    else a->values[0] += " " + more;
}

// A STRING ended by a bare line feed: where lines end at a bare line feed,
// a line feed in a text's string looks like a line end. A line after it
// that cannot be a record of the object (no colon, neither BEGIN nor END
// nor an object keyword) and is not followed by a BEGIN, as a nested
// object's keyword would be, is the rest of the string, after its line
// feed; each such line is noted.
void join_string_lines(Attribute* a, Stream* s) {
    for (;;) {
        // The usual case, an attribute record next, is seen without reading it.
        const unsigned char* next_line = s->bytes.data() + s->position;
        const size_t left = s->bytes.size() - s->position;
        const void* line_end = std::memchr(next_line, '\n', left);
        const size_t length = line_end ? static_cast<size_t>(static_cast<const unsigned char*>(line_end) - next_line)
                                       : left;
        if (std::memchr(next_line, ':', length)) return;
        std::string next, after;
        size_t at = 0;
        if (!read_record(s, &next, &at, false)) {
            s->position = at;
            return;
        }
        const size_t past = s->position;
        const std::string word = trim_record(next);
        if (word.find(':') != std::string::npos || starts_with(word, "END") || equals(word, "BEGIN") ||
            object_type(word) != TDC_NONE || (read_record(s, &after, nullptr, true) && equals(after, "BEGIN"))) {
            s->position = at;
            return;
        }
        s->position = past;
        a->values[0] += "\n" + next;
        s->strings_joined.insert(at);
    }
}

Attribute parse_attribute(const std::string& record, Stream* s) {
    Attribute a;
    const size_t colon = record.find(':');
    a.name = record.substr(0, colon);
    add_value(&a, record.substr(colon + 1));
    if (starts_with(a.name, "EXPRESSION")) {
        for (;;) {
            std::string next;
            size_t at = 0;
            if (!read_record(s, &next, &at, true)) break;
            if (is_attribute_record(next) || object_type(next) != TDC_NONE || equals(next, "END")) {
                s->position = at;
                break;
            }
            join(&a, next);
        }
    } else if (starts_with(a.name, "STRING") && s->bare_record) {
        join_string_lines(&a, s);
    } else if (starts_with(a.name, "TARGET ACTION") && !record.empty() &&
               (record.back() == ';' || record.back() == '}')) {
        for (;;) {
            std::string next;
            size_t at = 0;
            if (!read_record(s, &next, &at, true)) break;
            if (object_type(next) != TDC_NONE || equals(next, "END")) {
                s->position = at;
                break;
            }
            join(&a, next);
            if (next.empty() || next.back() != ';') break;
        }
    }
    return a;
}

std::unique_ptr<Object> parse(const std::string& keyword, Stream* s, bool attributes_only, int depth) {
    auto o = std::make_unique<Object>();
    o->keyword = keyword;
    o->type = object_type(keyword);
    o->offset = static_cast<uint32_t>(s->position);
    std::string r;
    if (!read_record(s, &r, nullptr, true) || !equals(r, "BEGIN")) return o;
    for (;;) {
        size_t at = 0;
        if (!read_record(s, &r, &at, true)) {
            s->unclosed = true;  // the input ends before the object's END
            return o;
        }
        if (r.find(':') != std::string::npos) {
            o->attributes.push_back(parse_attribute(r, s));
        } else if (starts_with(r, "END")) {
            return o;
        } else if (attributes_only) {
            s->position = at;
            return o;
        } else if (depth < kMaxDepth) {
            o->children.push_back(parse(r, s, false, depth + 1));
        } else {
            return o;  // nested too deep for a picture: the rest is not read as objects
        }
    }
}

}  // namespace

bool open_stream(const std::string& path, Stream* out) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    out->position = 0;
    set_record_mode(out);
    return true;
}

void set_record_mode(Stream* s) {
    const auto& b = s->bytes;
    s->counted = !b.empty() && b[0] == 0;
    // The first line end tells how the source ends its lines; that of a
    // page break (FF CR) does not, as it holds a CR whichever they are.
    s->bare_lines = true;
    for (size_t from = 0; from < b.size();) {
        const void* hit = std::memchr(b.data() + from, '\n', b.size() - from);
        if (!hit) break;
        const size_t at = static_cast<size_t>(static_cast<const unsigned char*>(hit) - b.data());
        const size_t n = at - from;  // FF CR, or FF CR CR before a CR LF
        const bool page_break = (n == 2 || n == 3) && b[from] == '\f' && b[from + 1] == '\r' &&
                                (n == 2 || b[from + 2] == '\r');
        if (!page_break) {
            s->bare_lines = at == 0 || b[at - 1] != '\r';
            break;
        }
        from = at + 1;
    }
    s->bare_from = s->bare_to = std::string::npos;
    s->change_at = std::string::npos;
    s->cut_at = std::string::npos;
    s->unclosed = false;
    s->strings_joined.clear();
}

int line_of(const Stream& s, size_t position) {
    const size_t end = std::min(position, s.bytes.size());
    return static_cast<int>(std::count(s.bytes.begin(), s.bytes.begin() + static_cast<std::ptrdiff_t>(end), '\n')) + 1;
}

std::string trim_record(const std::string& text) {
    size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    std::string t = text.substr(a);
    if (!starts_with(t, "STRING ")) t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

bool read_record(Stream* s, std::string* out, size_t* start, bool trim) {
    if (start) *start = s->position;
    for (;;) {
        if (!raw_record(s, out)) return false;
        if (trim) *out = trim_record(*out);
        if (out->empty()) continue;
        if (*out == "\f\r" || (s->bare_record && *out == "\f")) {  // a page break
            std::string header;
            for (int i = 0; i < 2 && raw_record(s, &header); ++i) {
            }
            continue;
        }
        return true;
    }
}

ObjectType object_type(const std::string& text) {
    static const struct {
        ObjectType type;
        const char* keyword;
    } kKeywords[] = {
        {TDC_PICTURE, "PICTURE"},
        {TDC_SUBPICTURE_REFERENCE, "SUBPICTURE REFERENCE"},
        {TDC_SUBPICTURE, "SUBPICTURE"},
        {TDC_LINE, "LINE"},
        {TDC_TEXT, "TEXT"},
        {TDC_DIMENSIONS, "DIMENSIONS"},
        {TDC_SOLID, "SOLID"},
        {TDC_VALUE, "VALUE"},
        {TDC_BAR, "BAR"},
        {TDC_TARGET, "TARGET"},
        {TDC_VARIANT, "VARIANT"},
        {TDC_CONDITIONAL, "CONDITIONAL"},
    };
    for (const auto& k : kKeywords)
        if (starts_with(text, k.keyword)) return k.type;
    return TDC_NONE;
}

std::unique_ptr<Object> parse_object(const std::string& keyword, Stream* s, bool attributes_only) {
    return parse(keyword, s, attributes_only, 0);
}

const Object* find_child_of_type(const Object& o, ObjectType type) {
    for (const auto& c : o.children)
        if (const Object* hit = walk_objects(*c, [type](const Object& x) { return x.type != type; })) return hit;
    return nullptr;
}

const Attribute* find_attribute(const Object& o, const char* name, int n) {
    for (const Attribute& a : o.attributes)
        if (attribute_is(a, name) && n-- == 0) return &a;
    return nullptr;
}

bool attribute_is(const Attribute& a, const char* name) { return starts_with(a.name, name); }

const char* value_at(const Attribute& a, size_t i) { return i < a.values.size() ? a.values[i].c_str() : nullptr; }

int value_as_int(const Attribute& a) { return a.values.empty() ? 0 : std::atoi(a.values[0].c_str()); }

bool value_is(const Attribute& a, const char* word, int n) {
    if (a.values.empty()) return false;
    return n > 0 ? strncasecmp(a.values[0].c_str(), word, static_cast<size_t>(n)) == 0 : equals(a.values[0], word);
}

bool value_as_point(const Attribute& a, double* x, double* y) {
    if (a.values.empty()) return false;
    const std::string& v = a.values[0];
    const size_t open = v.find('(');
    const size_t comma = open == std::string::npos ? std::string::npos : v.find(',', open);
    if (comma == std::string::npos) return false;
    *x = std::strtod(v.c_str() + open + 1, nullptr);
    *y = std::strtod(v.c_str() + comma + 1, nullptr);
    return true;
}

int colour_index(const std::string& text) {
    static const struct {
        int index;
        const char* names[4];
    } kColours[] = {
        {0, {"Black", "Blk", "Bla", nullptr}},  {1, {"White", "Wh", "W", nullptr}},
        {2, {"Cyan", "Cy", "C", nullptr}},      {3, {"Blue", "Blu", nullptr, nullptr}},
        {4, {"Magenta", "Purple", "Mag", "M"}}, {5, {"Red", "R", nullptr, nullptr}},
        {6, {"Yellow", "Yell", "Yel", "Y"}},    {7, {"Green", "Grn", "Gr", "G"}},
    };
    for (const auto& c : kColours)
        for (const char* n : c.names)
            if (n && starts_with(text, n)) return c.index;
    return -1;
}

bool half_intensity(const Object& o) {
    const Attribute* a = find_attribute(o, "INTENSITY");
    return !(a && value_is(*a, "FULL"));
}

int object_colour(const Object& o) {
    const bool conditional = o.type == TDC_CONDITIONAL;
    const Attribute* a = find_attribute(o, conditional ? "INITIAL BEHAVIOR" : "COLOR");
    const int base = a && !a->values.empty() && colour_index(a->values[0]) >= 0 ? colour_index(a->values[0]) : 1;
    if (!conditional) return base + (half_intensity(o) ? 8 : 0);
    bool half = false;
    if (a && !a->values.empty()) {
        const std::string& v = a->values[0];
        size_t at = v.find_first_of(" \t");
        while (at != std::string::npos && !half) {
            const size_t start = v.find_first_not_of(" \t", at);
            if (start == std::string::npos) break;
            half = starts_with(v.substr(start), "HALF");
            at = v.find_first_of(" \t", start);
        }
    }
    return base + (half ? 8 : 0);
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(std::move(line));
        start = end + 1;
    }
    return out;
}

bool read_enumerations(const std::string& text, Tables* t) {
    int count = -1;
    std::string previous_group;
    for (const std::string& line : split_lines(text)) {
        LexToken* tokens = gfxTokenize(line.c_str(), "=,{}/");
        if (!tokens) continue;
        const LexToken* first = tokens;
        const std::string word = first->kind == LEX_WORD ? first->text : "";
        const size_t bar = word.find('_');
        if (!word.empty() && !equals(word, "enum") && bar != std::string::npos) {
            Enumeration e;
            e.group = word.substr(0, bar);
            e.state = word.substr(bar + 1);
            const LexToken* second = first->next;
            const LexToken* third = second ? second->next : nullptr;
            if (second && second->kind == LEX_SEPARATOR && second->text[0] == '=' && third &&
                third->kind == LEX_INTEGER) {
                count = static_cast<int>(third->integer);
            } else if (!previous_group.empty() && !equals(previous_group, e.group.c_str())) {
                count = 0;
            } else {
                ++count;
            }
            e.value = count;
            previous_group = e.group;
            t->enumerations.push_back(e);
        }
        gfxFreeLexToken(&tokens);
    }
    std::stable_sort(t->enumerations.begin(), t->enumerations.end(), [](const Enumeration& a, const Enumeration& b) {
        return strcasecmp(a.group.c_str(), b.group.c_str()) < 0;
    });
    for (size_t i = 0; i < t->enumerations.size(); ++i) t->enumerations[i].index = static_cast<int32_t>(i);
    return true;
}

bool read_que_keys(const std::string& text, Tables* t) {
    for (const std::string& line : split_lines(text)) {
        size_t cut = line.find(' ');
        if (cut == std::string::npos) cut = line.find('\t');
        if (cut == std::string::npos) continue;
        t->que_keys.push_back({line.substr(0, cut), line.substr(cut + 1)});
    }
    return true;
}

bool read_variables(Stream* s, Tables* t) {
    std::string r;
    bool found = false;
    while (read_record(s, &r, nullptr, true))
        if (equals(r, "VARIABLES")) {
            found = true;
            break;
        }
    if (!found) return false;
    std::string name, type;
    while (read_record(s, &r, nullptr, true)) {
        LexToken* tokens = gfxTokenize(r.c_str(), ":.()");
        if (!tokens) continue;
        const std::string head = tokens->kind != LEX_END ? tokens->text : "";
        if (equals(head, "NAME")) {
            name.clear();
            // NAME : text . name   or   NAME : name ( ...
            std::vector<const LexToken*> v;
            for (const LexToken* k = tokens; k && k->kind != LEX_END; k = k->next) v.push_back(k);
            for (size_t i = 2; i + 1 < v.size(); ++i) {
                if (v[i]->kind == LEX_SEPARATOR) continue;
                if (v[i + 1]->kind == LEX_SEPARATOR && v[i + 1]->text[0] == '.' && i + 2 < v.size()) {
                    name = v[i + 2]->text;
                    break;
                }
                if (v[i + 1]->kind == LEX_SEPARATOR && v[i + 1]->text[0] == '(') {
                    name = v[i]->text;
                    break;
                }
                break;
            }
        } else if (equals(head, "TYPE")) {
            type.clear();
            for (const LexToken* k = tokens->next; k && k->kind != LEX_END; k = k->next)
                if (k->kind != LEX_SEPARATOR) {
                    type = k->text;
                    break;
                }
        } else if (equals(head, "SUBTYPE")) {
            std::string sub;
            for (const LexToken* k = tokens->next; k && k->kind != LEX_END; k = k->next)
                if (k->kind != LEX_SEPARATOR) {
                    sub = k->text;
                    break;
                }
            if (!name.empty() && equals(type, "ENUMERATION")) t->variables.push_back({name, sub});
            else if (!name.empty() && equals(type, "SD_ENM")) t->variables.push_back({name, "SDENM"});
            name.clear();
            type.clear();
        }
        gfxFreeLexToken(&tokens);
    }
    std::sort(t->variables.begin(), t->variables.end(),
              [](const Variable& a, const Variable& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; });
    return true;
}

const std::string* variable_group(const Tables& t, const std::string& reference) {
    const size_t dot = reference.find('.');
    const std::string name = dot == std::string::npos ? reference : reference.substr(dot + 1);
    auto it = std::lower_bound(
        t.variables.begin(), t.variables.end(), name,
        [](const Variable& v, const std::string& n) { return strcasecmp(v.name.c_str(), n.c_str()) < 0; });
    if (it == t.variables.end() || !equals(it->name, name.c_str())) return nullptr;
    return &it->group;
}

std::string picture_name(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    if (name.size() > 3 && strcasecmp(name.c_str() + name.size() - 3, ".dx") == 0) name.resize(name.size() - 3);
    return name;
}

std::string dump_records(Stream* s) {
    std::string out, r;
    while (read_record(s, &r, nullptr, false)) out += r + "\n";
    return out;
}

}  // namespace tdc
