// The DXF reader: the line and group reader, the section driver, the
// HEADER variables, the LTYPE and LAYER tables, the BLOCKS section (block
// definitions kept as template entities) and the entity readers with block
// insertion.
//
// Design note. A DXF file is a flat run of groups (a code line, then a
// value line). The reader walks it in three levels: sections, the entries
// of a section (table entries, blocks, entities), and the groups of one
// entry. Each entry reader reads every group up to the next group 0 and
// leaves that group's value (the next entry's name) in `name`, so the
// levels above never read ahead. Any error throws Stop, caught once in
// dxf_import, which deletes the block templates; entities already made from
// the ENTITIES section stay. Insertion is bounded: a block met again on its
// own insertion path is refused, and paths deeper than kMaxNesting stop.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cmdproc/console.h"
#include "cmdproc/input.h"
#include "cmdproc/msg_ids.h"
#include "cmdproc/runner.h"
#include "dxf/dxf.h"
#include "cmdkit/cmdkit.h"
#include "geometry/construct.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumwin/lumwin.h"
#include "ui/main_window.h"

namespace {

constexpr int kLineSize = 1024;  // a line keeps at most 1023 characters
constexpr int kMaxLinetypeDashes = 16;
constexpr int kMaxPolylineVertices = 1024;
constexpr int kBulgeCode = 42;  // a VERTEX's bulge: tan(a quarter of the arc's angle) to the next vertex
// POLYLINE flags (group 70) of the kinds that hold world coordinates.
constexpr int k3dPolyline = 8, kPolygonMesh = 16, kPolyfaceMesh = 64;
constexpr int kMaxNesting = 32;          // insertion levels below a top-level INSERT
constexpr long kMaxInsertions = 200000;  // insertions of one import, nested ones included
constexpr int kIdChunk = 32;
constexpr double kDegreesPerRadian = cmd::kDegree;
constexpr double kLinetypeScaleLimit = 400.0;
constexpr double kCornerTolerance = 0.0001;
// A TEXT entity's text: the style it is drawn in, its character spacing and
// line spacing (alignment left and bottom).
constexpr char kDxfTextStyle[] = "STANDARD";
constexpr float kDxfCharacterSpacing = 0.3f;
constexpr float kDxfLineSpacing = 1.5f;
constexpr double kTiltTolerance = 1e-9;  // extrusion x and y against its length
constexpr double kFullTurn = cmd::kTurn;
constexpr int kProgressLines = 4096;  // lines between looks at the clock for a progress report
constexpr std::chrono::milliseconds kProgressInterval{100};

// The $ACADVER of AutoCAD 2007, the first release whose files hold UTF-8.
constexpr char kFirstUtf8Version[] = "AC1021";

// The first line of a binary DXF file (its sentinel, up to the line end).
constexpr char kBinarySentinel[] = "AutoCAD Binary DXF";

// Ends the import; caught in dxf_import only. `full`: the drawing had no
// entity number left (reported once what was made is kept).
struct Stop {
    bool full = false;
};

enum class GroupClass { Text, Real, Integer, Comment, Ignored };

GroupClass group_class(long code) {
    if ((code >= 0 && code <= 9) || (code >= 1000 && code <= 1009)) return GroupClass::Text;
    if ((code >= 10 && code <= 59) || (code >= 140 && code <= 147) || (code >= 210 && code <= 239) ||
        (code >= 1010 && code <= 1059))
        return GroupClass::Real;
    if ((code >= 60 && code <= 79) || (code >= 170 && code <= 175) || (code >= 1060 && code <= 1079))
        return GroupClass::Integer;
    if (code == 100 || code == 999) return GroupClass::Comment;
    return GroupClass::Ignored;
}

struct Linetype {
    std::string name;
    KdFont font{};
};

struct Layer {
    std::string name;
    const Linetype* linetype = nullptr;
    int number = 0;
};

// Where an INSERT puts its block: the insertion point (in the coordinates
// of what holds the insert), the scales and the angle, and whether the
// insert lies in a coordinate system seen from below (extrusion z < 0).
struct Placement {
    Point2 at{};
    double sx = 1.0, sy = 1.0, angle = 0.0;
    bool mirrored = false;

    // The map from the block's coordinates to the holder's: the base point
    // to the insertion point, scaled, turned, and mirrored in x when seen
    // from below. Reflections, unequal scales and angles compose exactly
    // when maps of nested inserts are multiplied.
    Affine2 map(Point2 base) const {
        const double c = std::cos(angle), s = std::sin(angle), m = mirrored ? -1.0 : 1.0;
        Affine2 a{m * c * sx, -m * s * sy, s * sx, c * sy, 0, 0};
        const Point2 b = a.apply(base);
        a.tx = at.x - b.x;
        a.ty = at.y - b.y;
        return a;
    }
};

struct Block;

// An INSERT or a DIMENSION read inside a block. The block it names may be
// defined later in the BLOCKS section: it is looked up once the section is
// read.
struct NestedInsert {
    std::string block;
    Placement placement;
    bool dimension = false;   // a dimension's picture block: never a symbol
    Block* target = nullptr;  // the block named, once resolved
};

struct Block {
    std::string name;
    Point2 base{};
    std::vector<int16_t> ids;  // the template entities
    std::vector<NestedInsert> nested;
    bool on_path = false;  // being inserted (the self-insertion guard)
};

// Whether the linear part of m keeps circles circles (a rotation, a
// reflection and one scale).
bool conformal(const Affine2& m) {
    const double size = std::fabs(m.a) + std::fabs(m.b) + std::fabs(m.c) + std::fabs(m.d);
    const double tolerance = 1e-9 * size;
    return (std::fabs(m.a - m.d) <= tolerance && std::fabs(m.b + m.c) <= tolerance) ||
           (std::fabs(m.a + m.d) <= tolerance && std::fabs(m.b - m.c) <= tolerance);
}

// The groups of one entity, as read.
struct EntityGroups {
    static constexpr int kRealCodes = 60;
    // Slots after the plain codes: the extrusion direction (210, 220, 230).
    static constexpr int kExtrusionX = 60, kExtrusionY = 61, kExtrusionZ = 62;
    double real[kExtrusionZ + 1] = {};
    uint64_t real_seen = 0;
    // 70 (flags; an INSERT's column count), 75, 67 (1: paper space), 71
    // (an INSERT's row count).
    enum { kFlags, kCurveType, kSpace, kRows, kInts };
    int32_t ints[kInts] = {};
    bool int_seen[kInts] = {};
    std::string text[10];  // 0-9 (1 the contents, 2 a name, 6 line type, 8 layer)
    uint16_t text_seen = 0;
    bool has_real(int c) const { return (real_seen >> c) & 1u; }
    int flags() const { return int_seen[kFlags] ? ints[kFlags] : 0; }
    bool has_text(int c) const { return (text_seen >> c) & 1u; }
    double r(int c, double fallback = 0.0) const { return has_real(c) ? real[c] : fallback; }
};

// The whole of `w` as a decimal integer. False when it is not one, with
// errno ERANGE when it is one too large for 64 bits.
bool parse_integer(const char* w, long long* v) {
    const char* end = w + std::strlen(w);
    errno = 0;
    if (auto r = std::from_chars(w, end, *v); r.ec == std::errc() && r.ptr == end) return true;
    char* e = nullptr;  // the forms the fast path leaves out ("+7")
    *v = std::strtoll(w, &e, 10);
    return !*e && !errno;
}

// The whole of `w` when it is a plain decimal ("-12.375") of at most 15
// digits, at most 22 of them after the point: then the digits as a whole
// number and the power of ten are both exact doubles, and one division
// rounds as a full conversion does (the same value bit for bit).
bool parse_plain_real(const char* w, double* v) {
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = w;
    const bool negative = *p == '-';
    if (negative) ++p;
    uint64_t digits = 0;
    int count = 0, after = -1;  // digits in all, and after the point (-1: no point)
    for (;; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
            if (++count > 15) return false;
            if (after >= 0) ++after;
        } else if (*p == '.' && after < 0) {
            after = 0;
        } else {
            break;
        }
    }
    if (*p || count == 0 || after > 22) return false;
    double x = static_cast<double>(digits);
    if (after > 0) x /= kTens[after];
    *v = negative ? -x : x;
    return true;
}

// The whole of `w` as a real number.
bool parse_real(const char* w, double* v) {
    if (parse_plain_real(w, v)) return true;
    const char* end = w + std::strlen(w);
    if (auto r = std::from_chars(w, end, *v); r.ec == std::errc() && r.ptr == end) return true;
    char* e = nullptr;  // the forms the fast path leaves out ("+2.5", "0x1p3")
    *v = std::strtod(w, &e);
    return !*e;
}

struct Reader {
    std::FILE* in = nullptr;
    char line_copy[kLineSize] = {};
    char* line = line_copy;  // the current line: in the block, or copied
    long line_number = 0;
    int flags = 0;
    Point2 offset{};
    int next_layer = 0;
    double drawing_size = 1.0;
    double linetype_scale = 1.0;
    long file_size = 0;
    long insertions = 0;
    int kept = 0;
    // Read with a limit, for the summary: entities skipped in paper space,
    // MINSERT grids read as one copy, entities of a tilted plane read flat,
    // polylines cut to their first kMaxPolylineVertices vertices, polylines
    // whose bulges were read as straight segments, circles and arcs left
    // out for a radius of zero or below.
    int paper = 0, grids = 0, tilted = 0, cut_polylines = 0, bulged_polylines = 0, no_radius_circles = 0,
        no_radius_arcs = 0;
    bool in_block_ = false;       // reading a block's entities
    bool paper_attribs_ = false;  // the ATTRIBs that follow belong to a skipped INSERT
    // Entity kinds that are not read, in the order first met, with how
    // often each was met: the first of a kind is reported where it stands,
    // the count at the end.
    std::vector<std::pair<std::string, int>> skipped;
    // Newest last; look-ups walk from the back, so the newest wins.
    std::vector<std::unique_ptr<Block>> blocks;
    std::unordered_map<std::string, Block*> block_index;  // the newest block of each name
    std::unordered_set<std::string> missing_blocks;       // names reported as not defined
    std::vector<std::unique_ptr<Linetype>> linetypes;
    std::vector<std::unique_ptr<Layer>> layers;
    std::string name;  // the value of the last group 0 an entry reader met
    // The code page of the file's text values, from its HEADER: ANSI_1252
    // for a file without $DWGCODEPAGE (or without a HEADER), none for a
    // file of AutoCAD 2007 or later (UTF-8) or one whose code page is not
    // known (its bytes are kept as they stand). `digits_page` is the one
    // that "%%nnn" numbers the characters of, whatever the file's release.
    const DxfCodePage* code_page = dxf_code_page(kDxfExportCodePage);
    const DxfCodePage* digits_page = code_page;
    bool unknown_page_reported = false;

    // One group's value.
    std::string text;
    double real = 0.0;
    int32_t integer = 0;

    ~Reader() {
        std::vector<int16_t> templates;
        for (auto& b : blocks) templates.insert(templates.end(), b->ids.begin(), b->ids.end());
        dbDeleteEntities(cmd::ctx(), templates.data(), static_cast<int>(templates.size()));
    }

    // ---- lines and groups

    // The file is read in blocks; `at` to `end` is what is left of the
    // block.
    // A line end always follows what is left (at `end`), so that a search
    // for one needs no other bound.
    static constexpr size_t kBlock = 1 << 16;
    std::unique_ptr<char[]> block{new char[kBlock + 1]};
    size_t at = 0, end = 0;
    long consumed = 0;  // bytes of the file taken so far (for the progress)
    bool refill() {
        consumed += static_cast<long>(end);
        at = 0;
        end = std::fread(block.get(), 1, kBlock, in);
        block[end] = '\n';
        return end > 0;
    }

    // Points `line` at the next line (carriage returns dropped, the rest of
    // an over-long line dropped); false at the end of the file before any
    // character. A line that lies whole in the block, ends in LF or CR LF
    // and is not over-long is ended in place; any other is copied.
    bool read_text_line() {
        if (at < end) {
            char* const start = block.get() + at;
            char* last = start;  // the line end, or its carriage return
            while (*last != '\n' && *last != '\r') ++last;
            char* const text_end = last;
            if (*last == '\r' && last[1] == '\n') ++last;
            if (*last == '\n' && last < block.get() + end && text_end - start < kLineSize) {
                *text_end = '\0';
                line = start;
                at = static_cast<size_t>(last + 1 - block.get());
                return true;
            }
        }
        line = line_copy;
        size_t n = 0;
        bool any = false;
        for (;;) {
            if (at == end && !refill()) break;
            any = true;
            const char* p = block.get() + at;
            const char* stop = block.get() + end;
            while (p < stop) {
                const char c = *p++;
                if (c == '\n') {
                    at = static_cast<size_t>(p - block.get());
                    line[n] = '\0';
                    return true;
                }
                if (c != '\r' && n < kLineSize - 1) line[n++] = c;
            }
            at = end;
        }
        line[n] = '\0';
        return any;
    }

    // The share of the file read, shown at most every kProgressInterval.
    std::chrono::steady_clock::time_point last_progress{};
    void report_progress() {
        const auto now = std::chrono::steady_clock::now();
        if (now - last_progress < kProgressInterval) return;
        last_progress = now;
        const double done = static_cast<double>(consumed + static_cast<long>(at));
        status_progress(static_cast<int>(100.0 * done / static_cast<double>(file_size)), nullptr);
    }

    void report_line() { report_line(line_number, line); }
    static void report_line(long number, const char* text) {
        print_message("dxf_msg", msg::dxf::at_line, static_cast<int>(number), text);
    }

    [[noreturn]] void end_of_file() {
        print_message("dxf_msg", msg::dxf::file_ends_early, static_cast<int>(line_number));
        throw Stop{};
    }

    void next_line(bool echo) {
        if (!read_text_line()) end_of_file();
        ++line_number;
        if (echo && (flags & kDxfEcho)) {
            char head[16];
            std::snprintf(head, sizeof head, "%5d:", static_cast<int>(line_number));
            console_print((std::string(head) + line + "\n").c_str());
        }
        if (file_size > 0 && line_number % kProgressLines == 0) report_progress();
    }

    // The single word of the line, or null when it holds none or several.
    const char* single_word() {
        char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) return nullptr;
        char* end = p;
        while (*end && *end != ' ' && *end != '\t') ++end;
        for (const char* q = end; *q; ++q)
            if (*q != ' ' && *q != '\t') return nullptr;
        *end = '\0';
        return p;
    }

    // The code of a code line that is only digits between blanks (as every
    // writer puts them), -1 for any other line (read the long way).
    long long plain_code() const {
        const char* p = line;
        while (*p == ' ' || *p == '\t') ++p;
        long long v = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits) v = v * 10 + (*p - '0');
        while (*p == ' ' || *p == '\t') ++p;
        return digits > 0 && !*p ? v : -1;
    }

    [[noreturn]] void bad_number() {
        print_message("dxf_msg", msg::dxf::bad_number);
        report_line();
        throw Stop{};
    }

    // Reads one group: its code, with the value in text, real or integer.
    long read_one_group() {
        for (;;) {
            next_line(true);
            if (line_number == 1 && std::strncmp(line, kBinarySentinel, sizeof kBinarySentinel - 1) == 0) {
                print_message("dxf_msg", msg::dxf::binary_file);
                throw Stop{};
            }
            long long code = plain_code();
            const char* word = code < 0 ? single_word() : line;
            if (code < 0 && (!word || !parse_integer(word, &code) || code < 0 || code > INT32_MAX)) {
                print_message("dxf_msg", msg::dxf::bad_group_code);
                report_line();
                throw Stop{};
            }
            const GroupClass kind = group_class(code);
            if (kind == GroupClass::Comment) {
                next_line(false);
                continue;
            }
            next_line(true);
            switch (kind) {
            case GroupClass::Text: {
                const char* s = line;
                size_t n = std::strlen(line);
                if (code != 1 && code < 1000) {  // code 1 (contents) and 1000-1009 keep their blanks
                    while (*s == ' ' || *s == '\t') ++s, --n;
                    while (n && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
                }
                text.assign(s, n);
                if (code_page && std::any_of(text.begin(), text.end(), [](char c) { return c & 0x80; }))
                    text = dxf_from_code_page(text, *code_page);
                break;
            }
            case GroupClass::Real: {
                const char* w = single_word();
                if (!w) bad_number();
                double v = 0;
                if (!parse_real(w, &v) || !std::isfinite(v)) bad_number();
                real = v;
                break;
            }
            case GroupClass::Integer: {
                const char* w = single_word();
                if (!w) bad_number();
                long long v = 0;
                const bool whole = parse_integer(w, &v);
                if (!whole && !errno) bad_number();
                if (!whole || v < INT32_MIN || v > INT32_MAX) {
                    print_message("dxf_msg", msg::dxf::number_out_of_range);
                    report_line();
                    throw Stop{};
                }
                integer = static_cast<int32_t>(v);
                break;
            }
            default: break;
            }
            return code;
        }
    }

    // Reads groups until one with the wanted code; returns it.
    long read_to(long wanted) {
        for (;;)
            if (read_one_group() == wanted) return wanted;
    }
    // The text of the next group 0.
    const std::string& next_zero() {
        read_to(0);
        name = text;
        return name;
    }

    // Reads the groups of one entry up to the next group 0 (its value goes
    // to `name`).
    void read_entity_groups(EntityGroups& g) {
        for (;;) {
            const long code = read_one_group();
            if (code == 0) {
                name = text;
                return;
            }
            switch (group_class(code)) {
            case GroupClass::Text:
                if (code < 10) {
                    g.text[code] = text;
                    g.text_seen = static_cast<uint16_t>(g.text_seen | (1u << code));
                }
                break;
            case GroupClass::Real:
                if (code < EntityGroups::kRealCodes) {
                    g.real[code] = real;
                    g.real_seen |= uint64_t{1} << code;
                } else if (code == 210 || code == 220 || code == 230) {
                    const int slot = EntityGroups::kExtrusionX + static_cast<int>(code - 210) / 10;
                    g.real[slot] = real;
                    g.real_seen |= uint64_t{1} << slot;
                }
                break;
            case GroupClass::Integer: {
                int i = -1;
                switch (code) {
                case 70: i = EntityGroups::kFlags; break;
                case 75: i = EntityGroups::kCurveType; break;
                case 67: i = EntityGroups::kSpace; break;
                case 71: i = EntityGroups::kRows; break;
                default: break;
                }
                if (i >= 0) {
                    g.ints[i] = integer;
                    g.int_seen[i] = true;
                }
                break;
            }
            default: break;
            }
        }
    }
    void skip_to_zero() {
        read_to(0);
        name = text;
    }

    // ---- look-ups

    const Linetype* find_linetype(const std::string& n) const {
        for (auto it = linetypes.rbegin(); it != linetypes.rend(); ++it)
            if ((*it)->name == n) return it->get();
        return nullptr;
    }
    // The layer number of the name (-1, the active layer, when the table
    // has no such layer) and its line type.
    int find_layer(const std::string& n, const Linetype** lt) const {
        *lt = nullptr;
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            if ((*it)->name == n) {
                *lt = (*it)->linetype;
                return (*it)->number;
            }
        return kActiveLayer;
    }
    Block* find_block(const std::string& n) const {
        const auto it = block_index.find(n);
        return it == block_index.end() ? nullptr : it->second;
    }
    // The block of that name, or null after reporting the name (once per
    // name and import).
    Block* named_block(const std::string& n, bool at_line) {
        Block* b = find_block(n);
        if (!b && missing_blocks.insert(n).second) {
            print_message("dxf_msg", msg::dxf::block_not_defined, n.c_str());
            if (at_line) report_line();
        }
        return b;
    }
    // Once the BLOCKS section is read, every nested insert finds the block
    // it names, wherever in the section that was defined.
    void resolve_nested_inserts() {
        for (auto& b : blocks)
            for (NestedInsert& n : b->nested) n.target = named_block(n.block, false);
    }

    // ---- sections

    void read_sections() {
        for (;;) {
            const std::string& v = next_zero();
            if (v == "EOF") return;
            if (v != "SECTION") {
                print_message("dxf_msg", msg::dxf::section_expected);
                throw Stop{};
            }
            read_to(2);
            const std::string section = text;
            print_message("dxf_msg", msg::dxf::reading_section, section.c_str());
            if (section == "HEADER") {
                read_header();
            } else if (section == "TABLES") {
                read_tables();
            } else if (section == "BLOCKS") {
                const Point2 saved = offset;
                offset = Point2{0, 0};
                read_blocks();
                offset = saved;
            } else if (section == "ENTITIES") {
                read_entities();
            } else {
                while (next_zero() != "ENDSEC") {
                }
            }
        }
    }

    // The code page of the text values that follow the HEADER: the one
    // named (ANSI_1252 when none is) for a file before AutoCAD 2007
    // (AC1021); a file without a version is an old one.
    void choose_code_page(const std::string& version, const std::string& page) {
        digits_page = dxf_code_page(page.empty() ? std::string(kDxfExportCodePage) : page);
        code_page = nullptr;
        if (!version.empty() && version >= kFirstUtf8Version) return;
        code_page = digits_page;
        if (!code_page && !unknown_page_reported) {
            print_message("dxf_msg", msg::dxf::code_page_not_known, page.c_str());
            unknown_page_reported = true;
        }
    }

    void read_header() {
        double ext[4] = {};
        int ext_read = 0;
        std::string version, page;
        for (;;) {
            const long code = read_one_group();
            if (code == 0) {
                if (text != "ENDSEC") {
                    print_message("dxf_msg", msg::dxf::header_without_endsec);
                    throw Stop{};
                }
                choose_code_page(version, page);
                // A header of an empty drawing holds its extents reversed
                // (1e20 as the minimum, -1e20 as the maximum): no extents.
                if (ext_read == 4 && ext[0] <= ext[2] && ext[1] <= ext[3]) {
                    drawing_size = std::max(ext[2] - ext[0], ext[3] - ext[1]);
                    if (is_interactive() && !gfxMessageConfirm("dxf_msg", msg::dxf::import_extents, ext[0] + offset.x,
                                                               ext[1] + offset.y, ext[2] + offset.x, ext[3] + offset.y))
                        throw Stop{};
                }
                return;
            }
            if (code != 9) continue;
            const std::string var = text;
            if (var == "$ACADVER") {
                read_to(1);
                version = text;
                print_message("dxf_msg", msg::dxf::file_version, text.c_str());
            } else if (var == "$DWGCODEPAGE") {
                read_to(3);
                page = text;
            } else if (var == "$EXTMIN" || var == "$EXTMAX") {
                const int k = var == "$EXTMIN" ? 0 : 2;
                read_to(10);
                ext[k] = real;
                read_to(20);
                ext[k + 1] = real;
                ext_read = std::min(4, ext_read + 2);
            } else if (var == "$LTSCALE") {
                read_to(40);
                if (real > 0) linetype_scale *= real;
            } else if (var == "$INSBASE") {
                read_to(10);
                offset.x -= real;
                read_to(20);
                offset.y -= real;
            }
        }
    }

    void read_tables() {
        for (;;) {
            const std::string& v = next_zero();
            if (v == "ENDSEC") return;
            if (v != "TABLE") {
                print_message("dxf_msg", msg::dxf::tables_entry_not_table);
                report_line();
                throw Stop{};
            }
            read_to(2);
            const std::string table = text;
            if (table == "LTYPE" || table == "LAYER") {
                read_to(70);
                next_zero();
                if (table == "LTYPE") read_ltype_table();
                else read_layer_table();
            } else {
                while (next_zero() != "ENDTAB") {
                }
            }
        }
    }

    // Entries of the LTYPE table, from the entry whose name is in `name`.
    void read_ltype_table() {
        while (name != "ENDTAB") {
            if (name != "LTYPE") {
                print_message("dxf_msg", msg::dxf::ltype_entry_not_ltype);
                report_line();
                throw Stop{};
            }
            std::string lt_name;
            int count = 0;
            double length = 0.0;
            std::vector<double> dashes;
            for (;;) {
                const long code = read_one_group();
                if (code == 0) break;
                if (code == 2) lt_name = text.substr(0, 16);
                else if (code == 73) count = integer;
                else if (code == 40) length = real;
                else if (code == 49 && static_cast<int>(dashes.size()) < std::min(count, kMaxLinetypeDashes))
                    dashes.push_back(real);
            }
            name = text;
            // No dashes, or a pattern without length: continuous.
            if (count <= 0 || dashes.empty() || !(length > 0)) continue;
            while (drawing_size / (length * linetype_scale) > kLinetypeScaleLimit) linetype_scale *= 10;
            auto lt = std::make_unique<Linetype>();
            lt->name = lt_name;
            KdFont& f = lt->font;
            f.kind = 1;
            std::snprintf(f.name, sizeof f.name, "%s", lt_name.c_str());
            f.weight_word = 256;
            f.dash_count = static_cast<int16_t>(dashes.size());
            for (size_t i = 0; i < dashes.size(); ++i)
                f.dashes[i] = static_cast<float>(std::fabs(dashes[i]) * linetype_scale);
            linetypes.push_back(std::move(lt));
        }
    }

    // A layer name that reads as an integer gives that integer modulo 256
    // (negative and very long numbers included); -1 otherwise.
    static int numeric_layer(const std::string& n) {
        size_t i = 0;
        bool negative = false;
        if (i < n.size() && (n[i] == '-' || n[i] == '+')) negative = n[i++] == '-';
        if (i == n.size()) return -1;
        int mod = 0;
        for (; i < n.size(); ++i) {
            if (n[i] < '0' || n[i] > '9') return -1;
            mod = (mod * 10 + (n[i] - '0')) % 256;
        }
        return negative ? (256 - mod) % 256 : mod;
    }

    void read_layer_table() {
        while (name != "ENDTAB") {
            if (name != "LAYER") {
                print_message("dxf_msg", msg::dxf::layer_entry_not_layer);
                report_line();
                throw Stop{};
            }
            auto layer = std::make_unique<Layer>();
            std::string lt_name;
            bool named = false, has_lt = false;
            for (;;) {
                const long code = read_one_group();
                if (code == 0) break;
                if (code == 2 && !named) {
                    layer->name = text;
                    named = true;
                } else if (code == 6) {
                    lt_name = text;
                    has_lt = true;
                }
            }
            name = text;
            const int number = numeric_layer(layer->name);
            if (number >= 0) {
                layer->number = number;
            } else {
                layer->number = next_layer % 256;
                ++next_layer;
                print_message("dxf_msg", msg::dxf::layer_numbered, layer->name.c_str(), layer->number);
            }
            if (has_lt) layer->linetype = find_linetype(lt_name);
            layers.push_back(std::move(layer));
        }
    }

    void read_blocks() {
        next_zero();
        while (name != "ENDSEC") {
            if (name != "BLOCK") {
                print_message("dxf_msg", msg::dxf::blocks_entry_not_block);
                report_line();
                throw Stop{};
            }
            blocks.push_back(std::make_unique<Block>());
            Block* b = blocks.back().get();
            EntityGroups g;
            read_entity_groups(g);
            b->name = g.text[2];
            b->base = Point2{g.r(10), g.r(20)};
            // Ids are noted as they come (so a stop deletes them with the
            // block), then ordered in chunks of 32, latest chunk first.
            while (name != "ENDBLK") {
                std::vector<int16_t> ids;
                try {
                    ids = read_entity(b);
                } catch (const Stop&) {
                    dbDeleteEntities(cmd::ctx(), made_.data(), static_cast<int>(made_.size()));
                    made_.clear();
                    throw;
                }
                b->ids.insert(b->ids.end(), ids.begin(), ids.end());
            }
            std::vector<int16_t> ordered;
            ordered.reserve(b->ids.size());
            for (size_t end = b->ids.size(), start = (end == 0 ? 0 : (end - 1) / kIdChunk * kIdChunk); end > 0;
                 end = start, start = start >= kIdChunk ? start - kIdChunk : 0)
                ordered.insert(ordered.end(), b->ids.begin() + static_cast<long>(start),
                               b->ids.begin() + static_cast<long>(end));
            b->ids = std::move(ordered);
            // A block stays defined whatever it holds: one of kinds that
            // are not read (attribute definitions, images) inserts nothing
            // of its own, and the ATTRIBs after its INSERT still come in.
            if (b->ids.empty() && !b->nested.empty())
                print_message("dxf_msg", msg::dxf::block_nested_inserts_only, b->name.c_str());
            else print_message("dxf_msg", msg::dxf::block_read, b->name.c_str(), static_cast<int>(b->ids.size()));
            block_index[b->name] = b;
            skip_to_zero();
        }
        resolve_nested_inserts();
    }

    void read_entities() {
        next_zero();
        while (name != "ENDSEC") {
            std::vector<int16_t> ids;
            try {
                ids = read_entity(nullptr);
            } catch (const Stop&) {
                // What an insertion made before the stop stays, like the rest.
                for (int16_t id : made_) keep(id);
                made_.clear();
                throw;
            }
            for (int16_t id : ids) keep(id);
        }
    }

    // Regenerates and draws a new entity of the ENTITIES section, or
    // removes it when it does not regenerate.
    void keep(int id) {
        if (dbRegen(cmd::ctx(), id)) {
            dbStackUndo(cmd::ctx(), id, kUndoCreated);
            redraw_entity(id, REDRAW_PLAIN);
            ++kept;
        } else {
            dbUnlink(cmd::ctx(), id, kUnlinkAll, kLinkAnyKind);
            dbDeleteEntity(cmd::ctx(), id);
        }
    }

    // After a constructor or a copy failed: stops the import when the
    // drawing has no entity number left.
    void check_full() {
        const int probe = dbNewEntity(cmd::ctx());
        if (probe) {
            dbDeleteEntity(cmd::ctx(), probe);
            return;
        }
        throw Stop{.full = true};
    }
    // Every entity made for the entity being read, in order.
    std::vector<int16_t> made_;
    std::vector<int16_t> one(int id) {
        if (!id) check_full();
        else made_.push_back(static_cast<int16_t>(id));
        return {};
    }

    // ---- entities

    // Reads the entity whose name is in `name`; returns the ids it made.
    std::vector<int16_t> read_entity(Block* block) {
        made_.clear();
        in_block_ = block != nullptr;
        dispatch_entity(block);
        return std::move(made_);
    }
    void dispatch_entity(Block* block) {
        const std::string kind = name;
        if (kind == "LINE") return void(read_line());
        if (kind == "POINT") return void(read_point());
        if (kind == "CIRCLE" || kind == "ARC") return void(read_arc(kind == "CIRCLE"));
        if (kind == "TRACE") return void(read_trace_solid(false));
        if (kind == "SOLID") return void(read_trace_solid(true));
        if (kind == "TEXT") return void(read_text(false));
        if (kind == "ATTRIB") return void(read_text(true));
        if (kind == "POLYLINE") return void(read_polyline());
        if (kind == "INSERT") return void(read_insert(block));
        if (kind == "DIMENSION") return void(read_dimension(block));
        if (kind == "ENDBLK" && block) return;
        // An attribute definition outside a block defines nothing.
        if (kind == "ATTDEF" && !block) return skip_unknown(kind);
        if (kind == "SEQEND" || kind == "ATTDEF" || kind == "ENDBLK") {
            if (kind == "SEQEND") paper_attribs_ = false;
            skip_to_zero();
            return;
        }
        skip_unknown(kind);
    }

    void skip_unknown(const std::string& kind) {
        not_read(kind, line_number, line);
        skip_to_zero();
    }
    // Counts an entity of a kind that is not read; the first of the kind is
    // reported where it begins (line `number`, which reads `text`).
    void not_read(const std::string& kind, long number, const char* text) {
        auto it = std::find_if(skipped.begin(), skipped.end(), [&](const auto& k) { return k.first == kind; });
        if (it == skipped.end()) {
            print_message("dxf_msg", msg::dxf::entity_not_read, kind.c_str());
            report_line(number, text);
            skipped.emplace_back(kind, 1);
        } else {
            ++it->second;
        }
    }

    // The closing line of every import: the entities read, then what was
    // left out or read with a limit: the kinds skipped with their counts
    // ("LWPOLYLINE 60, MTEXT 14 skipped"), paper space, MINSERT grids,
    // tilted planes, cut polylines, polylines whose bulges became chords
    // and circles and arcs of no radius.
    void print_summary() const {
        std::string notes, note;
        const auto add = [&] {
            notes += (notes.empty() ? "" : "; ") + note;
            note.clear();
        };
        // A count in the message for one or in the one for more.
        const auto add_count = [&](int n, msg::Id<msg::dxf_msg> one, msg::Id<msg::dxf_msg> more, const auto&... args) {
            if (n && msg_text("dxf_msg", n == 1 ? one : more, note, n, args...)) add();
        };
        if (!skipped.empty()) {
            std::string kinds;
            for (const auto& [kind, count] : skipped)
                kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(count);
            if (msg_text("dxf_msg", msg::dxf::summary_kinds_skipped, note, kinds.c_str())) add();
        }
        if (paper && msg_text("dxf_msg", msg::dxf::summary_paper_space, note, paper)) add();
        if (grids && msg_text("dxf_msg", msg::dxf::summary_minsert_grids, note, grids)) add();
        if (tilted && msg_text("dxf_msg", msg::dxf::summary_tilted, note, tilted)) add();
        add_count(cut_polylines, msg::dxf::summary_polyline_cut, msg::dxf::summary_polylines_cut, kMaxPolylineVertices);
        add_count(bulged_polylines, msg::dxf::summary_polyline_bulges, msg::dxf::summary_polylines_bulges);
        add_count(no_radius_circles, msg::dxf::summary_circle_no_radius, msg::dxf::summary_circles_no_radius);
        add_count(no_radius_arcs, msg::dxf::summary_arc_no_radius, msg::dxf::summary_arcs_no_radius);
        if (notes.empty()) return void(print_message("dxf_msg", msg::dxf::import_summary, kept));
        print_message("dxf_msg", msg::dxf::import_summary_notes, kept, notes.c_str());
    }

    bool require(const EntityGroups& g, std::initializer_list<int> codes) {
        for (int c : codes)
            if (!g.has_real(c)) {
                print_message("dxf_msg", msg::dxf::entity_lacks_group);
                return false;
            }
        return true;
    }
    // Layer and line style of the entity: group 6's line type over the layer's.
    int layer_of(const EntityGroups& g, const KdFont** style, bool line_type = true) {
        const Linetype* lt = nullptr;
        const int layer = g.has_text(8) ? find_layer(g.text[8], &lt) : kActiveLayer;
        if (line_type && g.has_text(6))
            if (const Linetype* own = find_linetype(g.text[6])) lt = own;
        *style = lt ? &lt->font : nullptr;
        return layer;
    }
    // An entity that lies in its own coordinate system (circles, arcs,
    // texts, inserts, 2-D polylines, solids, traces) and is seen from
    // below (extrusion z < 0) has that system's x axis along -x: its x
    // coordinates are negated and its angles turn the other way. Lines and
    // points are written in world coordinates whatever their extrusion.
    bool mirrored(const EntityGroups& g) const {
        return g.has_real(EntityGroups::kExtrusionZ) && g.real[EntityGroups::kExtrusionZ] < 0;
    }
    // Such an entity whose extrusion is not along z lies in a tilted plane:
    // it is read as if flat, and counted for the summary.
    void note_tilt(const EntityGroups& g) {
        if (!g.has_real(EntityGroups::kExtrusionX) && !g.has_real(EntityGroups::kExtrusionY)) return;
        const double nx = g.r(EntityGroups::kExtrusionX), ny = g.r(EntityGroups::kExtrusionY),
                     nz = g.r(EntityGroups::kExtrusionZ, 1.0);
        if (std::hypot(nx, ny) > kTiltTolerance * std::hypot(nx, ny, nz)) ++tilted;
    }
    // A top-level entity of paper space (group 67 = 1) is skipped and
    // counted; inside blocks the flag is left alone (the blocks of paper
    // layouts are never inserted).
    bool paper_space(const EntityGroups& g) {
        if (in_block_ || !g.int_seen[EntityGroups::kSpace] || g.ints[EntityGroups::kSpace] != 1) return false;
        ++paper;
        return true;
    }
    Point2 point(const EntityGroups& g, int k, bool mirror = false) const {
        const double x = g.r(10 + k);
        return Point2{(mirror ? -x : x) + offset.x, g.r(20 + k) + offset.y};
    }

    std::vector<int16_t> read_line() {
        EntityGroups g;
        read_entity_groups(g);
        if (paper_space(g) || !require(g, {10, 20, 11, 21})) return {};
        const KdFont* style;
        const int layer = layer_of(g, &style);
        const Point2 p[2] = {point(g, 0), point(g, 1)};
        return one(new_line_entity(p, -1, style, layer, kActiveDepth, 0, 1, kActiveViewport, 0));
    }

    std::vector<int16_t> read_point() {
        EntityGroups g;
        read_entity_groups(g);
        if (paper_space(g) || !require(g, {10, 20})) return {};
        const KdFont* style;
        const int layer = layer_of(g, &style, false);
        return one(
            new_point_entity(EntityType::CPOINT, point(g, 0), kCoordPlain, layer, kActiveDepth, kActiveViewport, 0));
    }

    std::vector<int16_t> read_arc(bool circle) {
        EntityGroups g;
        read_entity_groups(g);
        if (paper_space(g) || (circle ? !require(g, {10, 20, 40}) : !require(g, {10, 20, 40, 50, 51}))) return {};
        if (!(g.real[40] > 0)) {
            ++(circle ? no_radius_circles : no_radius_arcs);
            return {};
        }
        note_tilt(g);
        const KdFont* style;
        const int layer = layer_of(g, &style);
        const bool mirror = mirrored(g);
        const Point2 c = point(g, 0, mirror);
        double start = 0, end = kFullTurn;
        if (!circle) {
            start = g.real[50] / kDegreesPerRadian;
            end = g.real[51] / kDegreesPerRadian;
            if (mirror) {
                const double s = cmd::kPi - end, e = cmd::kPi - start;
                start = s;
                end = e < s ? e + kFullTurn : e;
            }
        }
        return one(
            new_arc_entity(g.real[40], c.x, c.y, start, end, 0, style, layer, kActiveDepth, 0, 1, kActiveViewport, 0));
    }

    std::vector<int16_t> read_trace_solid(bool solid) {
        EntityGroups g;
        read_entity_groups(g);
        if (paper_space(g) || !require(g, {10, 11, 12, 13, 20, 21, 22, 23})) return {};
        note_tilt(g);
        const KdFont* style;
        const int layer = layer_of(g, &style, !solid);
        const bool mirror = mirrored(g);
        const Point2 c1 = point(g, 0, mirror), c2 = point(g, 1, mirror), c3 = point(g, 2, mirror),
                     c4 = point(g, 3, mirror);
        if (!solid) {
            const Point2 p[5] = {c1, c2, c4, c3, c1};
            return one(new_line_entity(p, 4, style, layer, kActiveDepth, 0, 1, kActiveViewport, 0));
        }
        Point2 p[5] = {c1, c2, c4, c3, c1};
        PointLoop loop{p, 4};
        if (std::fabs(c3.x - c4.x) < kCornerTolerance && std::fabs(c3.y - c4.y) < kCornerTolerance) {
            p[3] = c1;
            loop.last = 3;
        }
        return one(new_polygon_entity(&loop, 1, nullptr, layer, kActiveDepth, kActiveViewport, 0));
    }

    std::vector<int16_t> read_text(bool attrib) {
        EntityGroups g;
        read_entity_groups(g);
        if (attrib && paper_attribs_ && !in_block_) {
            ++paper;
            return {};
        }
        if (paper_space(g) || (attrib && (g.flags() & 1))) return {};  // paper space, or invisible
        if (!g.has_text(1) || !require(g, {10, 20, 40})) {
            if (!g.has_text(1) && g.has_real(10)) print_message("dxf_msg", msg::dxf::entity_lacks_group);
            return {};
        }
        note_tilt(g);
        const KdFont* style;
        const int layer = layer_of(g, &style, false);
        TextParameters t{};
        std::snprintf(t.font, sizeof t.font, "%s", kDxfTextStyle);
        const double height = g.real[40];
        const double width_factor = g.r(41, 1.0);
        t.height = static_cast<float>(height);
        t.width = dxf_character_width(t.height, width_factor, kDxfCharacterSpacing);
        // Seen from below, the baseline runs along the mirror image of its
        // direction; the glyphs stay upright, as in a mirrored block.
        const double angle = g.r(50) / kDegreesPerRadian;
        double turned = std::fmod(cmd::kPi - angle, kFullTurn);
        if (turned < 0) turned += kFullTurn;
        t.angle = static_cast<float>(mirrored(g) ? turned : angle);
        t.slant = static_cast<float>(g.r(51) / kDegreesPerRadian);
        t.spacing = kDxfCharacterSpacing;
        t.alignment = kTextAlignLeft | kTextAlignBottom;
        t.line_spacing = kDxfLineSpacing;
        if (!attrib && (g.flags() & 2)) t.flags |= kTextFlagSwitch;
        const Point2 at = point(g, 0, mirrored(g));
        return one(new_text_entity_as_is(dxf_read_text_codes(dxf_decode_text(g.text[1]), digits_page).c_str(), at.x,
                                         at.y, 0, &t, nullptr, layer, kActiveDepth, 0, 1, kActiveViewport, 0));
    }

    std::vector<int16_t> read_polyline() {
        const long start = line_number;
        const std::string start_text = line;
        EntityGroups g;
        read_entity_groups(g);
        // A polyface mesh (its vertices followed by face records) or a
        // polygon mesh (a grid of vertices) is a surface, not a line.
        if (g.flags() & (kPolyfaceMesh | kPolygonMesh)) {
            while (name != "SEQEND") skip_to_zero();
            skip_to_zero();
            not_read(g.flags() & kPolyfaceMesh ? "POLYLINE (polyface mesh)" : "POLYLINE (polygon mesh)", start,
                     start_text.c_str());
            return {};
        }
        const bool closed = g.flags() & 1;
        bool spline = g.flags() & 4;
        int curve_type = 0;
        if (g.int_seen[EntityGroups::kCurveType]) {
            curve_type = g.ints[EntityGroups::kCurveType];
            spline = curve_type != 0;
        }
        // A 3-D polyline has world coordinates; a 2-D one lies in its own
        // coordinate system.
        const bool three_d = g.flags() & k3dPolyline;
        const bool mirror = mirrored(g) && !three_d;
        std::vector<Point2> pts;
        bool cut = false;
        // The stored vertices that begin an arc segment (a bulge, group 42,
        // not 0): read as the chord of that arc.
        std::vector<char> bulge;
        while (name != "SEQEND") {
            if (name != "VERTEX") {
                print_message("dxf_msg", msg::dxf::polyline_entry_not_vertex, name.c_str());
                report_line();
                skip_to_zero();
                continue;
            }
            EntityGroups v;
            read_entity_groups(v);
            const bool fitting = v.flags() & 8;
            if (!v.has_real(10) || !v.has_real(20) || (spline && fitting)) continue;
            if (static_cast<int>(pts.size()) < kMaxPolylineVertices) {
                pts.push_back(point(v, 0, mirror));
                bulge.push_back(v.has_real(kBulgeCode) && v.real[kBulgeCode] != 0);
            } else {
                cut = true;
            }
        }
        skip_to_zero();
        if (paper_space(g) || pts.size() < 2) return {};
        if (cut) ++cut_polylines;
        // The last vertex of an open polyline begins no segment; a spline's
        // vertices are control points.
        if (!closed) bulge.back() = 0;
        if (!spline && std::find(bulge.begin(), bulge.end(), 1) != bulge.end()) ++bulged_polylines;
        if (!three_d) note_tilt(g);
        const KdFont* style;
        const int layer = layer_of(g, &style);
        KdFont widened{};
        if (g.has_real(40)) {
            if (style) {
                widened = *style;
            } else {
                widened.kind = 1;
                widened.weight_word = 256;
            }
            widened.flags = static_cast<int16_t>(widened.flags | 0x1);
            widened.width = static_cast<float>(g.real[40]);
            style = &widened;
        }
        if (closed) pts.push_back(pts.front());
        const int n = static_cast<int>(pts.size());
        if (spline && n >= 3) {
            const int degree = n == 3 ? 2 : curve_type == 6 ? 3 : 2;
            const CurveParameters range{0.0, 1.0};
            return one(new_bspline_entity(pts.data(), n, 0, degree, &range, style, layer, kActiveDepth, 0, 1,
                                          kActiveViewport, 0));
        }
        return one(new_line_entity(pts.data(), n - 1, style, layer, kActiveDepth, 0, 1, kActiveViewport, 0));
    }

    std::vector<int16_t> read_insert(Block* block) {
        EntityGroups g;
        read_entity_groups(g);
        paper_attribs_ = paper_space(g);
        if (paper_attribs_) return {};
        if (!g.has_text(2) || !g.has_real(10) || !g.has_real(20)) {
            print_message("dxf_msg", msg::dxf::entity_lacks_group);
            return {};
        }
        note_tilt(g);
        // A MINSERT grid (column and row counts) comes in as its first copy.
        if (g.flags() > 1 || (g.int_seen[EntityGroups::kRows] && g.ints[EntityGroups::kRows] > 1)) ++grids;
        Placement p;
        p.mirrored = mirrored(g);
        p.at = point(g, 0, p.mirrored);
        p.sx = g.r(41, 1.0);
        p.sy = g.r(42, 1.0);
        p.angle = g.r(50) / kDegreesPerRadian;
        return place(block, g, p, false);
    }

    std::vector<int16_t> read_dimension(Block* block) {
        EntityGroups g;
        read_entity_groups(g);
        if (paper_space(g)) return {};
        if (!g.has_text(2)) {
            print_message("dxf_msg", msg::dxf::entity_lacks_group);
            return {};
        }
        Placement p;
        p.at = Point2{offset.x + g.r(12), offset.y + g.r(22)};
        return place(block, g, p, true);
    }

    // An INSERT or DIMENSION: inside a block it is kept for when the block
    // is inserted, at the top level its block is inserted now.
    std::vector<int16_t> place(Block* block, const EntityGroups& g, const Placement& p, bool dimension) {
        if (block) {
            block->nested.push_back(NestedInsert{g.text[2], p, dimension, nullptr});
            return {};
        }
        const KdFont* style;
        const int layer = layer_of(g, &style, false);
        Block* b = named_block(g.text[2], true);
        if (!b) return {};
        insertions = 0;
        return insert_block(p.map(b->base), b, layer, !dimension, 0);
    }

    // Drops the link lists a copy took from its template. The partners they
    // name do not name the copy, so there is nothing to take out on their
    // side (and looking through a large group's lists for it would cost the
    // square of the group for every copy). Sub id 0 lists are attribute
    // members, not links.
    static void drop_copied_links(int copy) {
        for (int type : {RecordType::CHILD_LIST, RecordType::EQUAL_LIST, RecordType::PARENT_LIST})
            for (int n = 1; const Srec* r = dbGetSrec(cmd::ctx(), copy, type, 0, n);)
                if (r->sub != 0) dbDeleteSrec(cmd::ctx(), copy, type, 0, n);
                else ++n;
    }

    // Turns a copy of an arc into the ellipse that an affine map which is
    // not conformal makes of it (the map itself is applied afterwards).
    static bool arc_to_ellipse(int copy) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(cmd::ctx(), copy, RecordType::ARC_PARAMETERS, 0, 1, &length);
        ArcParameters a;
        if (!data || !recordRead(data, static_cast<size_t>(length), &a)) return false;
        const EllipseParameters e{a.radius, a.radius, 0.0, a.start_angle, a.end_angle};
        return dbDeleteSrec(cmd::ctx(), copy, RecordType::ARC_PARAMETERS, 0, 1) &&
               dbAddSrec(cmd::ctx(), copy, RecordType::ELLIPSE_PARAMETERS, 0, sizeof e, &e) &&
               dbSetType(cmd::ctx(), copy, EntityType::ELLIPSE);
    }

    // Copies of the template entities carried by m (all or nothing).
    std::vector<int16_t> copy_entities(const std::vector<int16_t>& ids, const Affine2& m) {
        std::vector<int16_t> out;
        out.reserve(ids.size());
        const bool keeps_circles = conformal(m);
        for (int16_t id : ids) {
            const EntityHeader* from = dbEntityHeader(cmd::ctx(), id);
            const int copy = from ? new_entity(0, 0, 0, 0) : 0;
            bool made = copy && dbCopyEntity(cmd::ctx(), id, copy);
            if (made) {
                // A copy takes the template's records, member lists included, but
                // not its links: they would name the template's partners one-sided.
                drop_copied_links(copy);
                if (!keeps_circles && from->type == EntityType::ARC) made = arc_to_ellipse(copy);
            }
            if (!made || !dbTransformAffine(cmd::ctx(), copy, &m)) {
                // No number for the copy: the drawing is full, and stays so
                // even once this block's partial copies are given back.
                const bool full = from && !copy;
                if (copy) dbDeleteEntity(cmd::ctx(), copy);
                dbDeleteEntities(cmd::ctx(), out.data(), static_cast<int>(out.size()));
                if (full) throw Stop{.full = true};
                return {};
            }
            EntityHeader* to = dbEntityHeader(cmd::ctx(), copy);
            to->selection = from->selection;
            to->status = from->status;
            out.push_back(static_cast<int16_t>(copy));
        }
        made_.insert(made_.end(), out.begin(), out.end());
        return out;
    }

    // A SYMBOL over the copies of block b carried by m, at the image of the
    // block's base point, with the rotation, reflection and axis scales of m.
    void make_symbol(const Affine2& m, const Block& b, int layer, std::vector<int16_t>& copies) {
        SymbolParameters sp{};
        sp.x_scale = std::hypot(m.a, m.c);
        sp.angle = sp.x_scale > 0 ? std::atan2(m.c, m.a) : 0.0;
        if (sp.angle < 0) sp.angle += kFullTurn;
        sp.y_scale = sp.x_scale > 0 ? std::fabs(m.det()) / sp.x_scale : 0.0;
        sp.flags = kSymbolExploded | (m.det() < 0 ? kSymbolMirrored : 0);
        const Point2 at = m.apply(b.base);
        const int sym = new_symbol_entity(&at, 0, 1, &sp, dxf_decode_text(b.name).c_str(), layer, 0, 0, 1,
                                          kActiveViewport, 1);
        if (!sym) return;
        dbStackUndo(cmd::ctx(), sym, kUndoCreated);
        redraw_entity(sym, REDRAW_PLAIN);
        if (!copies.empty())
            dbConnect(cmd::ctx(), sym, copies.data(), static_cast<int>(copies.size()), RecordType::CHILD_LIST,
                      kLinkExplodedParts);
    }

    // Inserts block b through m (block coordinates to the drawing's): its
    // copies first, then those of its nested inserts, each through m
    // composed with its own map.
    std::vector<int16_t> insert_block(const Affine2& m, Block* b, int layer, bool symbol_allowed, int depth) {
        if (b->on_path) {
            print_message("dxf_msg", msg::dxf::block_inserts_itself, b->name.c_str());
            return {};
        }
        if (depth > kMaxNesting) {
            print_message("dxf_msg", msg::dxf::block_nested_too_deep, b->name.c_str(), kMaxNesting);
            return {};
        }
        if (++insertions > kMaxInsertions) {
            if (insertions == kMaxInsertions + 1)
                print_message("dxf_msg", msg::dxf::too_many_insertions, static_cast<int>(kMaxInsertions));
            return {};
        }
        std::vector<int16_t> copies = copy_entities(b->ids, m);
        if (copies.empty() && !b->ids.empty()) return {};

        if ((flags & kDxfBlockSymbols) && symbol_allowed) {
            make_symbol(m, *b, layer, copies);
        } else if (!(flags & kDxfNoGrouping) && copies.size() > 1) {
            dbConnect(cmd::ctx(), 0, copies.data(), static_cast<int>(copies.size()), RecordType::EQUAL_LIST,
                      kLinkUserGroup);
        }

        if (b->nested.empty()) return copies;
        b->on_path = true;
        // A copy of the list: the nested inserts may not change while they run.
        const std::vector<NestedInsert> nested = b->nested;
        for (const NestedInsert& n : nested) {
            if (!n.target) continue;  // reported when the blocks were read
            const Affine2 inner = compose(m, n.placement.map(n.target->base));
            std::vector<int16_t> more = insert_block(inner, n.target, layer, symbol_allowed && !n.dimension, depth + 1);
            copies.insert(copies.end(), more.begin(), more.end());
        }
        b->on_path = false;
        return copies;
    }
};

}  // namespace

DxfImportResult dxf_import(std::FILE* in, int flags, Point2 offset, long size) {
    DxfImportResult result;
    Reader r;
    r.in = in;
    r.flags = flags;
    r.offset = offset;
    r.file_size = size;
    const bool progress = size > 0;
    if (progress) status_progress(-1, "Reading DXF:");
    try {
        r.read_sections();
        result.end = DxfImportEnd::Done;
    } catch (const Stop& stop) {
        result.end = DxfImportEnd::Stopped;
        // Said once the entities made so far are kept, so the count is theirs.
        if (stop.full) print_message("dxf_msg", msg::dxf::drawing_full, r.kept);
    }
    r.print_summary();
    if (progress) status_progress(-2, nullptr);
    result.entities = r.kept;
    return result;
}
