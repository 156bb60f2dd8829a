// The TDC picture source: the record reader with its two record modes, the
// object tree built from the records, the object keyword table, attribute
// and value accessors, object colours, and the side tables (enumerations,
// picture variables, QUE_KEY translations) that one import reads.
//
// A source is read as bytes from memory; a "stream position" is an offset
// into them. Text mode: a record is a line; the source's first line end
// tells how its lines end. A CR LF there makes a CR LF source, whose lone
// line feeds are characters of their records (as in a text's string)
// unless the file's line ends change to them; a bare line feed there makes
// a source of bare line feeds, whose records end at the line feed. Counted mode (first byte 0): a length byte and
// that many bytes; zero length bytes are padding. Records of any length
// are kept whole.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tdc {

enum ObjectType : int {
    TDC_NONE = 0,
    TDC_PICTURE = 1,
    TDC_SUBPICTURE_REFERENCE = 2,
    TDC_SUBPICTURE = 3,
    TDC_LINE = 4,
    TDC_TEXT = 5,
    TDC_DIMENSIONS = 6,
    TDC_SOLID = 7,
    TDC_VALUE = 8,
    TDC_BAR = 9,
    TDC_TARGET = 10,
    TDC_VARIANT = 11,
    TDC_CONDITIONAL = 12,
};

struct Stream {
    std::vector<unsigned char> bytes;
    size_t position = 0;
    bool counted = false;     // the record mode
    bool bare_lines = false;  // text mode: the first line end is a bare line feed
    // A CR LF source: the stretch [bare_from, bare_to) whose line ends were
    // changed to bare line feeds, the last one reading met.
    size_t bare_from = std::string::npos, bare_to = std::string::npos;
    // The first line end of the other kind than the source's own (a line
    // feed ending a record of a CR LF source, a CR LF of a source of bare
    // line feeds), once reading met it; none when it has not.
    size_t change_at = std::string::npos;
    bool bare_record = false;  // the last record read ended at a bare line feed
    // What reading met and left out, for the import to say: the start of
    // an incomplete last record (none when there is none), and the end of
    // the input inside an object that has no END.
    size_t cut_at = std::string::npos;
    bool unclosed = false;
    // The first record after the END that closed the PICTURE which no pass
    // reads, and the position just after that END; none when there is none.
    size_t left_after = std::string::npos, picture_end = std::string::npos;
    // A source of bare line feeds: where a STRING went on past a line feed
    // and the line after it was read as the rest of the text.
    std::set<size_t> strings_joined;
};

// The whole file, or false when it cannot be read as a regular file.
bool open_stream(const std::string& path, Stream* out);
// The record mode from the first byte: counted when it is 0; in text
// mode, how lines end from the first line end (past page breaks, whose FF
// CR holds a CR either way). A change of line ends is a change of the
// file's line ends, not of one line: in a CR LF source a lone line feed
// ends its record only when the two line ends after it are bare line feeds
// as well, or when no CR LF follows it; any other lone line feed is a
// character of its record (as in a text's string). A CR LF in a source of
// bare line feeds ends its record as well. Either change is noted in
// `change_at`.
void set_record_mode(Stream* s);
// The line (from 1) that the byte at `position` stands on.
int line_of(const Stream& s, size_t position);

// The next record (empty records and page breaks with their two header
// records skipped), trimmed when asked. False at the end of the input; an
// incomplete last record is dropped. *start (when given) is the position
// before the first record this call tried.
bool read_record(Stream* s, std::string* out, size_t* start, bool trim);
// Leading blanks go, and trailing blanks unless the text begins with
// "STRING " (case aside). Only the blank counts.
std::string trim_record(const std::string& text);

ObjectType object_type(const std::string& text);

struct Attribute {
    std::string name;                 // before the first colon, padding kept
    std::vector<std::string> values;  // continuation records joined onto the first
};

struct Object {
    std::string keyword;
    ObjectType type = TDC_NONE;
    uint32_t offset = 0;  // position after the keyword record
    std::vector<Attribute> attributes;
    std::vector<std::unique_ptr<Object>> children;
};

// Parses the object opened by `keyword` (read just before from `s`). With
// `attributes_only` a nested object ends the parse, left for the caller.
std::unique_ptr<Object> parse_object(const std::string& keyword, Stream* s, bool attributes_only);

// Depth first: the object, its children's subtrees in order.
template <typename F>
const Object* walk_objects(const Object& o, F&& keep_going) {
    if (!keep_going(o)) return &o;
    for (const auto& c : o.children)
        if (const Object* hit = walk_objects(*c, keep_going)) return hit;
    return nullptr;
}
// The first object of `type` among the object's descendants, or null.
const Object* find_child_of_type(const Object& o, ObjectType type);
// The n-th attribute whose name begins with `name` (case aside), or null.
const Attribute* find_attribute(const Object& o, const char* name, int n = 0);

bool attribute_is(const Attribute& a, const char* name);
const char* value_at(const Attribute& a, size_t i);
int value_as_int(const Attribute& a);
bool value_is(const Attribute& a, const char* word, int n = 0);
bool value_as_point(const Attribute& a, double* x, double* y);

// The colour index 0-15 of an object (8 added for half intensity).
int object_colour(const Object& o);
bool half_intensity(const Object& o);
// The colour-name row the text begins with (0-7), -1 when none.
int colour_index(const std::string& text);

// The side tables of one import.
struct Enumeration {
    std::string group, state;
    int32_t value = 0;
    int32_t index = 0;
};
struct Variable {
    std::string name, group;
};
struct QueKey {
    std::string key, translation;
};
struct Tables {
    std::vector<Enumeration> enumerations;
    std::vector<Variable> variables;
    std::vector<QueKey> que_keys;
    std::string picture_name;
};

// The lines of a text, CR LF read as LF; a final line end starts no line.
std::vector<std::string> split_lines(const std::string& text);

bool read_enumerations(const std::string& text, Tables* t);
bool read_que_keys(const std::string& text, Tables* t);
// False when the source holds no record "VARIABLES".
bool read_variables(Stream* s, Tables* t);
// The group of a variable reference (the part after its first "."), or null.
const std::string* variable_group(const Tables& t, const std::string& reference);
// The file's name after its last separator, without a final ".dx".
std::string picture_name(const std::string& path);

// The dump: every record of the source, untrimmed, one line each.
std::string dump_records(Stream* s);

}  // namespace tdc
