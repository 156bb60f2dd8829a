// A drawing drawn in the start-up file exported as DXF, the export imported
// beside it with an offset, and saved: the exported file and the saved
// drawing are checked as a user would keep them.
#include "tests/programs/program.h"

#include <QFile>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <regex>
#include <vector>

#include "platform/lumdb/verify.h"
#include "tests/dxf/dxf_support.h"

namespace {

// A DXF text from (code, value) pairs, each group two lines.
std::string groups(std::initializer_list<std::pair<int, const char*>> list) {
    std::string out;
    for (const auto& [code, value] : list) out += std::to_string(code) + "\n" + value + "\n";
    return out;
}
std::string entities_section(const std::string& body) {
    return groups({{0, "SECTION"}, {2, "ENTITIES"}}) + body + groups({{0, "ENDSEC"}, {0, "EOF"}});
}
const std::string kLine = groups({{0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "5"}, {21, "5"}});
// A HEADER with the extents given, as text.
std::string header_section(const char* x0, const char* y0, const char* x1, const char* y1) {
    return groups({{0, "SECTION"},
                   {2, "HEADER"},
                   {9, "$EXTMIN"},
                   {10, x0},
                   {20, y0},
                   {9, "$EXTMAX"},
                   {10, x1},
                   {20, y1},
                   {0, "ENDSEC"}});
}
const std::string kLwpolyline = groups({{0, "LWPOLYLINE"}, {90, "2"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}});
const std::string kMtext = groups({{0, "MTEXT"}, {10, "0"}, {20, "0"}, {40, "2"}, {1, "note"}});

// How often `part` stands in `text`.
int occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Modern entity kinds among ones that are read: the first of each kind is
// reported where it stands, and the summary counts them all.
void expect_skipped_once(ProgramRun&, const RunResult& r) {
    EXPECT_EQ(occurrences(r.out, "The entity LWPOLYLINE is not read"), 1) << r.out;
    EXPECT_EQ(occurrences(r.out, "The entity MTEXT is not read"), 1) << r.out;
    EXPECT_EQ(occurrences(r.out, "At line "), 2) << "one position per kind\n" << r.out;
    EXPECT_EQ(occurrences(r.out, "DXF import: "), 2) << "one summary per import\n" << r.out;
}

// A block of 200 lines inserted 200 times through a block of inserts, from
// one INSERT: 40,000 copies, more than the drawing can number.
std::string overfull_dxf() {
    std::string s = groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}});
    for (int i = 0; i < 200; ++i) s += kLine;
    s += groups({{0, "ENDBLK"}, {0, "BLOCK"}, {2, "C"}, {10, "0"}, {20, "0"}});
    for (int i = 0; i < 200; ++i) s += groups({{0, "INSERT"}, {2, "B"}, {10, "0"}, {20, "0"}});
    s += groups({{0, "ENDBLK"}, {0, "ENDSEC"}});
    return s + entities_section(groups({{0, "INSERT"}, {2, "C"}, {10, "0"}, {20, "0"}}));
}

// A POLYLINE of the vertices given, each (x, y, bulge; bulge 0 writes no
// group 42), with the header flags given.
std::string polyline(const char* flags, std::initializer_list<std::array<const char*, 3>> vertices) {
    std::string s = groups({{0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, flags}});
    for (const auto& [x, y, bulge] : vertices) {
        s += groups({{0, "VERTEX"}, {8, "0"}, {10, x}, {20, y}});
        if (std::strcmp(bulge, "0") != 0) s += groups({{42, bulge}});
    }
    return s + groups({{0, "SEQEND"}});
}

// Polylines with bulges: a half circle, a closed square whose closing side
// bulges, an open one whose only bulge stands on its last vertex (which
// begins no segment) and a spline whose control points carry one.
std::string bulges_dxf() {
    return entities_section(
        polyline("0", {{"0", "0", "1"}, {"10", "0", "0"}}) +
        polyline("1", {{"0", "20", "0"}, {"10", "20", "0"}, {"10", "30", "0"}, {"0", "30", "-0.5"}}) +
        polyline("0", {{"0", "40", "0"}, {"10", "40", "0.4"}}) +
        polyline("4", {{"0", "50", "0.3"}, {"5", "55", "0"}, {"10", "50", "0"}}));
}

// The full drawing says how many entities it kept, and the summary agrees.
void expect_full_count(ProgramRun&, const RunResult& r) {
    std::smatch full, summary;
    ASSERT_TRUE(std::regex_search(r.out, full, std::regex("the import stops after (\\d+) entities"))) << r.out;
    ASSERT_TRUE(std::regex_search(r.out, summary, std::regex("DXF import: (\\d+) entities read\\."))) << r.out;
    EXPECT_GT(std::stoi(full[1]), 30000) << r.out;
    EXPECT_EQ(full[1], summary[1]);
}

void expect_exported(ProgramRun& run, const RunResult&) {
    const std::string text = run.get("plant.dxf");
    EXPECT_NE(text.find("0\nLINE\n8\n4\n10\n0\n20\n0\n11\n100\n21\n50\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0\nCIRCLE\n"), std::string::npos);
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), "0\nEOF\n");
}

void expect_imported(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    int lines = 0, arcs = 0, moved = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int type = dbEntityType(d, e);
        if (type == EntityType::LINE) {
            ++lines;
            int length = 0;
            const unsigned char* p = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
            Point2 first{};
            if (CoordinateList::point(p, length, 0, &first) && first.x == 200 && first.y == 0) {
                ++moved;
                EXPECT_EQ(dbEntityLayer(d, e), 4) << "layer 4 comes back as layer 4";
            }
        }
        if (type == EntityType::ARC) ++arcs;
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(arcs, 2);
    EXPECT_EQ(moved, 1);
}

// The example of a nested insert under a turned one, with the inner block
// defined after the block that inserts it, and a dimension's picture block
// written after the block that holds the dimension.
std::string nested_dxf() {
    std::string s = groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "OUTER"}, {10, "0"}, {20, "0"}});
    s += groups({{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "30"}});
    s += groups({{0, "INSERT"}, {2, "B1"}, {10, "60"}, {20, "0"}});
    s += groups({{0, "DIMENSION"}, {2, "*D1"}, {10, "0"}, {20, "0"}});
    s += groups({{0, "ENDBLK"}, {0, "BLOCK"}, {2, "B1"}, {10, "10"}, {20, "0"}});
    s += groups({{0, "LINE"}, {10, "10"}, {20, "0"}, {11, "20"}, {21, "0"}});
    s += groups({{0, "ENDBLK"}, {0, "BLOCK"}, {2, "*D1"}, {10, "0"}, {20, "0"}});
    s += groups({{0, "LINE"}, {10, "0"}, {20, "-5"}, {11, "40"}, {21, "-5"}});
    s += groups({{0, "ENDBLK"}, {0, "ENDSEC"}});
    return s + entities_section(groups({{0, "INSERT"}, {2, "OUTER"}, {10, "500"}, {20, "500"}, {50, "90"}}));
}

// The saved drawing holds the three lines where the turned insert puts them.
void expect_nested(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    std::vector<std::pair<Point2, Point2>> lines;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) != EntityType::LINE) continue;
        int length = 0;
        const unsigned char* p = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        Point2 a{}, b{};
        if (CoordinateList::point(p, length, 0, &a) && CoordinateList::point(p, length, 1, &b)) lines.push_back({a, b});
    }
    const std::pair<Point2, Point2> want[] = {
        {{500, 500}, {470, 500}}, {{500, 560}, {500, 570}}, {{505, 500}, {505, 540}}};
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& [a, b] : want) {
        bool found = false;
        for (const auto& [p, q] : lines)
            found = found || (std::hypot(p.x - a.x, p.y - a.y) < 1e-9 && std::hypot(q.x - b.x, q.y - b.y) < 1e-9);
        EXPECT_TRUE(found) << "a line from (" << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y << ")";
    }
}

// ezdxf's own reading of a file of the run's folder (its recovering
// reader, which decodes \U+XXXX): each TEXT and ATTRIB of model space as
// "KIND x y text", one a line; ATTRIBs follow their INSERT.
std::string ezdxf_texts(ProgramRun& run, const std::string& name) {
    int status = 0;
    const std::string out = run_ezdxf(run.at("."),
                                      "from ezdxf import recover\n"
                                      "doc, auditor = recover.readfile('" +
                                          run.at(name) +
                                          "')\n"
                                          "for e in doc.modelspace():\n"
                                          "    for t in [e] + list(getattr(e, 'attribs', [])):\n"
                                          "        if t.dxftype() in ('TEXT', 'ATTRIB'):\n"
                                          "            p = t.dxf.insert\n"
                                          "            print(t.dxftype(), '%g %g' % (p.x, p.y), t.dxf.text)\n",
                                      &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// A DXF file that ezdxf writes: a drawing of the release given, `doc`,
// that the script fills (its model space is `msp`).
std::function<void(ProgramRun&)> ezdxf_drawing(std::string name, std::string script, std::string release = "R12") {
    return [=](ProgramRun& run) {
        int status = 0;
        const std::string out = run_ezdxf(run.at("."),
                                          "doc = ezdxf.new('" + release + "')\nmsp = doc.modelspace()\n" + script +
                                              "doc.saveas('" + run.at(name) + "')\n",
                                          &status);
        ASSERT_EQ(status, 0) << out;
    };
}

// Text values of a DXF file made by ezdxf, as ezdxf writes characters
// outside its code page: as \U+xxxx.
const auto make_escaped_texts = ezdxf_drawing(
    "escaped.dxf", "msp.add_text('Pump \u03b1\u2192\u03a9', dxfattribs={'insert': (10, 20), 'height': 2.5})\n");

// A DXF file of the release given that ezdxf writes in the text encoding
// given (it names the encoding's code page in $DWGCODEPAGE and writes a
// character outside it as \U+ and four or eight hexadecimal digits), with
// the texts given (Python raw strings), one under the other.
std::function<void(ProgramRun&)> ezdxf_file(std::string name, std::string release, std::string encoding,
                                            std::vector<std::string> texts) {
    std::string script = "doc.encoding = '" + encoding + "'\n";
    for (size_t i = 0; i < texts.size(); ++i)
        script += "msp.add_text(r'" + texts[i] + "', dxfattribs={'insert': (0, " + std::to_string(10 * i) +
                  "), 'height': 2.5})\n";
    return ezdxf_drawing(std::move(name), script, std::move(release));
}
std::function<void(ProgramRun&)> all_of(std::vector<std::function<void(ProgramRun&)>> steps) {
    return [=](ProgramRun& run) {
        for (const auto& step : steps) step(run);
    };
}

// The saved drawing holds each text once, as given (in UTF-8).
std::function<void(const SavedDrawing&)> texts_are(std::vector<std::string> want) {
    return [want](const SavedDrawing& s) {
        std::vector<std::string> got;
        for (int e : s.entities(EntityType::TEXT)) got.push_back(s.text(e));
        EXPECT_EQ(got, want);
    };
}

// A TEXT at (x, y) of the drawing saved.
std::function<void(const SavedDrawing&)> text_at(std::string want, double x, double y) {
    return [want, x, y](const SavedDrawing& s) {
        int found = 0;
        for (int e : s.entities(EntityType::TEXT)) {
            const std::vector<Point2> p = s.points(e);
            if (s.text(e) == want && !p.empty() && std::hypot(p[0].x - x, p[0].y - y) < 1e-9) ++found;
        }
        EXPECT_EQ(found, 1) << want << " at " << x << ", " << y;
    };
}

// Beside one LINE of model space: a line, a text and an insert of paper
// space (the insert's ATTRIB carries no space of its own), and a paper
// space line inside a block, which is never inserted.
std::string paper_space_dxf() {
    std::string s = groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "TB"}, {10, "0"}, {20, "0"}});
    s += groups({{0, "LINE"}, {67, "1"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}});
    s += groups({{0, "ENDBLK"}, {0, "ENDSEC"}});
    return s +
           entities_section(kLine + groups({{0, "LINE"}, {67, "1"},    {10, "0"},      {20, "0"},     {11, "297"},
                                            {21, "0"},   {0, "TEXT"},  {67, "1"},      {10, "5"},     {20, "5"},
                                            {40, "3"},   {1, "Title"}, {0, "INSERT"},  {67, "1"},     {66, "1"},
                                            {2, "TB"},   {10, "0"},    {20, "0"},      {0, "ATTRIB"}, {10, "1"},
                                            {20, "1"},   {40, "2"},    {1, "Sheet 1"}, {2, "SHEET"},  {0, "SEQEND"}}) +
                            groups({{0, "LINE"}, {67, "0"}, {10, "0"}, {20, "0"}, {11, "9"}, {21, "9"}}));
}

// Blocks that hold only kinds the reader passes over (an attribute
// definition, an image), each inserted; the first insert carries a visible
// and an invisible ATTRIB.
std::string unread_kinds_dxf() {
    std::string s = groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "TAG"}, {10, "0"}, {20, "0"}});
    s += groups({{0, "ATTDEF"}, {10, "2"}, {20, "0"}, {40, "2"}, {1, ""}, {3, "Label"}, {2, "LABEL"}, {70, "0"}});
    s += groups({{0, "ENDBLK"}, {0, "BLOCK"}, {2, "PIC"}, {10, "0"}, {20, "0"}});
    s += groups({{0, "IMAGE"}, {10, "0"}, {20, "0"}, {0, "ENDBLK"}, {0, "ENDSEC"}});
    return s + entities_section(
                   groups({{0, "INSERT"}, {66, "1"},     {2, "TAG"},    {10, "50"},   {20, "50"},    {0, "ATTRIB"},
                           {10, "52"},    {20, "50"},    {40, "2"},     {1, "P-101"}, {2, "LABEL"},  {70, "0"},
                           {0, "ATTRIB"}, {10, "52"},    {20, "46"},    {40, "2"},    {1, "hidden"}, {2, "NOTE"},
                           {70, "1"},     {0, "SEQEND"}, {0, "INSERT"}, {2, "PIC"},   {10, "0"},     {20, "0"}}));
}

// A MINSERT grid of 3 by 2, a circle in a tilted plane and one seen from
// below (mirrored, not tilted).
std::string limits_dxf() {
    std::string s = groups({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "SQ"}, {10, "0"}, {20, "0"}});
    s += kLine + groups({{0, "ENDBLK"}, {0, "ENDSEC"}});
    return s + entities_section(
                   groups({{0, "INSERT"}, {2, "SQ"},       {10, "100"},     {20, "0"},     {70, "3"}, {71, "2"},
                           {44, "10"},    {45, "10"},      {0, "CIRCLE"},   {10, "0"},     {20, "0"}, {40, "3"},
                           {210, "0"},    {220, "0.7071"}, {230, "0.7071"}, {0, "CIRCLE"}, {10, "0"}, {20, "0"},
                           {40, "3"},     {210, "0"},      {220, "0"},      {230, "-1"}}));
}

// Each TEXT of a saved drawing with its first point, by its string.
std::multimap<std::string, Point2> texts_with_places(const std::string& path) {
    const SavedDrawing s(path);
    EXPECT_TRUE(s.loaded()) << path;
    std::multimap<std::string, Point2> out;
    for (int e : s.entities(EntityType::TEXT)) {
        const std::vector<Point2> p = s.points(e);
        if (!p.empty()) out.emplace(s.text(e), p[0]);
    }
    return out;
}

// What ezdxf prints for each INSERT `e` of the file's model space by the
// given loop body; its reading must succeed.
std::string ezdxf_inserts(ProgramRun& run, const std::string& file, const std::string& body) {
    int status = 0;
    const std::string out = run_ezdxf(run.at("."),
                                      "from ezdxf import recover\n"
                                      "doc, auditor = recover.readfile('" +
                                          run.at(file) + "')\nfor e in doc.modelspace().query('INSERT'):\n" + body,
                                      &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// ezdxf's reading of a file (`reader`: "ezdxf.readfile" or the recovering
// "recover.readfile"): its block names, sorted, then each INSERT of model
// space by its block's name and whether that block is defined.
std::string ezdxf_blocks(ProgramRun& run, const std::string& file, const std::string& reader) {
    int status = 0;
    const std::string out = run_ezdxf(run.at("."),
                                      "from ezdxf import recover\n"
                                      "r = " +
                                          reader + "('" + run.at(file) +
                                          "')\n"
                                          "doc = r[0] if isinstance(r, tuple) else r\n"
                                          "print(sorted(b.name for b in doc.blocks if not b.name.startswith('*')))\n"
                                          "for e in doc.modelspace().query('INSERT'):\n"
                                          "    print(e.dxf.name, e.dxf.name in doc.blocks)\n",
                                      &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Copies of plain.sym under the names given, as symbols of the folder.
std::function<void(ProgramRun&)> symbols_named(std::vector<std::string> names) {
    return [names](ProgramRun& run) {
        for (const std::string& name : names)
            ASSERT_TRUE(QFile::copy(QString::fromStdString(run.at("plain.sym")),
                                    QString::fromStdString(run.at(name + ".sym"))));
    };
}

// Symbols whose file names hold characters that a block name may not, or
// a letter outside ASCII.
const auto put_odd_symbols = symbols_named({"v\"q", "v;q", "v=q", "v\u00e9"});

void expect_legal_block_names(ProgramRun& run, const RunResult&) {
    const std::string want =
        "['v_q', 'v_q_2', 'v_q_3', 'v\u00e9']\n"
        "v_q True\nv_q_2 True\nv_q_3 True\nv\u00e9 True\nv_q True\n";
    EXPECT_EQ(ezdxf_blocks(run, "names.dxf", "recover.readfile"), want);
    EXPECT_EQ(ezdxf_blocks(run, "names.dxf", "ezdxf.readfile"), want);
    // The same drawing written again gives the same names.
    EXPECT_EQ(run.get("names.dxf"), run.get("again.dxf"));
}

// Symbols whose file names hold characters that the export's code page
// lacks; the last differs from the first only by case.
const auto put_foreign_symbols = symbols_named({"v\u03b1", "v\u03b2", "v\U0001F600", "V\u03b1"});

// ezdxf's plain reader takes the names, each block once, and the import
// finds every block.
void expect_code_page_block_names(ProgramRun& run, const RunResult&) {
    const std::string want =
        "['V__4', 'v_', 'v__2', 'v__3']\n"
        "v_ True\nv__2 True\nv__3 True\nV__4 True\n";
    EXPECT_EQ(ezdxf_blocks(run, "names.dxf", "ezdxf.readfile"), want);
    EXPECT_TRUE(has(run.get("names.dxf"), "\n0\nBLOCK\n8\n0\n2\nv_\n")) << run.get("names.dxf");
    EXPECT_FALSE(has(run.get("names.dxf"), "\\U+")) << "no escape in a name";
}

// A DXF file without a HEADER (so without $DWGCODEPAGE) whose texts hold
// control characters in caret form, a byte of ANSI_1252 and characters by
// their number in it.
const std::string kForeignTexts = entities_section(groups(
    {{0, "TEXT"},   {10, "0"},   {20, "0"},   {40, "2"},      {1, "a^Mb"}, {0, "TEXT"}, {10, "0"},      {20, "10"},
     {40, "2"},     {1, "q^Ir"}, {0, "TEXT"}, {10, "0"},      {20, "20"},  {40, "2"},   {1, "caf\xE9"}, {0, "TEXT"},
     {10, "0"},     {20, "30"},  {40, "2"},   {1, "%%128 5"}, {0, "TEXT"}, {10, "0"},   {20, "40"},     {40, "2"},
     {1, "x%%000"}, {0, "TEXT"}, {10, "0"},   {20, "50"},     {40, "2"},   {1, "x^Jy"}}));

// ezdxf's plain reader takes the export and reads each text back as
// written (it leaves \U+ escapes of a file of this release as they stand);
// a second round writes the same file.
void expect_foreign_texts_kept(ProgramRun& run, const RunResult&) {
    int status = 0;
    const std::string out = run_ezdxf(run.at("."),
                                      "doc = ezdxf.readfile('" + run.at("once.dxf") +
                                          "')\nfor t in doc.modelspace().query('TEXT'):\n"
                                          "    print(repr(t.dxf.text), repr(t.plain_text()))\n",
                                      &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out,
              "'a^Mb' 'ab'\n'q^Ir' 'q\\tr'\n'caf\\\\U+00E9' 'caf\\\\U+00E9'\n'\\\\U+20AC 5' '\\\\U+20AC 5'\n"
              "'x%%%%000' 'x%%%%000'\n'x' 'x'\n'y' 'y'\n");
    EXPECT_EQ(run.get("once.dxf"), run.get("twice.dxf"));
}

// Texts whose percent signs and carets a DXF reader takes for codes.
const std::vector<std::string> kCodedTexts = {"p%%d 100%%", "q^Ir", "a^b^", "100%%"};

// What ezdxf's recovering reader prints for each TEXT `t` of the model
// space of a file of the run's folder by the Python lines `body` (the body
// of a loop, indented).
std::string ezdxf_each_text(ProgramRun& run, const std::string& file, const std::string& body) {
    int status = 0;
    const std::string out = run_ezdxf(run.at("."),
                                      "from ezdxf import recover\ndoc, auditor = recover.readfile('" + run.at(file) +
                                          "')\nfor t in doc.modelspace().query('TEXT'):\n" + body,
                                      &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// ezdxf reads each text as it was written, and those that its plain
// reading can give back come back as they stand; the import reads them
// back to the same bytes.
void expect_codes_kept(ProgramRun& run, const RunResult&) {
    const std::string out = ezdxf_each_text(run, "codes.dxf", "    print(repr(t.dxf.text), repr(t.plain_text()))\n");
    EXPECT_TRUE(has(out, "'p%%%%d 100%%%%' ")) << out;
    EXPECT_TRUE(has(out, "'q^ Ir' 'q^Ir'\n")) << out;
    EXPECT_TRUE(has(out, "'a^ b^ ' ")) << out;
    EXPECT_TRUE(has(out, "'100%%%%' '100%%'\n")) << out;
    texts_are(kCodedTexts)(SavedDrawing(run.at("codes.vzd")));
}

// Labelled components exported: ezdxf finds each label as the attribute of
// its insert, and our own import of the file brings each label back where
// the drawing showed it; the unlabelled valve gives no attribute.
void expect_labels_kept(ProgramRun& run, const RunResult&) {
    const std::string inserts = ezdxf_inserts(run, "labels.dxf",
                                              "    print(e.dxf.name, [(a.dxf.tag, a.dxf.text) for a in e.attribs])\n");
    EXPECT_EQ(inserts, "pump [('TAG', 'P-101')]\nvalve [('TAG', 'V1')]\nvalve []\n");
    const auto shown = texts_with_places(run.at("labels.vzd"));
    const auto back = texts_with_places(run.at("again.vzd"));
    for (const char* label : {"P-101", "V1"}) {
        ASSERT_EQ(shown.count(label), 1u) << label;
        ASSERT_EQ(back.count(label), 1u) << label;
        const Point2 a = shown.find(label)->second, b = back.find(label)->second;
        EXPECT_LT(std::hypot(a.x - b.x, a.y - b.y), 1e-9) << label << " at " << b.x << ", " << b.y;
    }
    for (const auto& [text, at] : back) EXPECT_EQ(text.find("#LABEL"), std::string::npos) << text;
}

// Copies of labelled components, one moved, relabelled and short of a
// part, one turned: ezdxf finds each copy's label as the attribute of the
// copy's insert, at the copy's place, and our own import brings every label
// back where the drawing showed it.
void expect_copied_labels_kept(ProgramRun& run, const RunResult&) {
    const std::string inserts = ezdxf_inserts(run, "copies.dxf",
                                              "    p = e.dxf.insert\n"
                                              "    print(e.dxf.name, '%g %g %g' % (p.x, p.y, e.dxf.rotation),\n"
                                              "          [(a.dxf.tag, a.dxf.text, '%.6g %.6g' % (a.dxf.insert.x, "
                                              "a.dxf.insert.y)) for a in e.attribs])\n");
    EXPECT_EQ(inserts,
              "pump 200 100 0 [('TAG', 'P-1', '188 78')]\n"
              "valve 500 100 0 [('TAG', 'V1', '494 82')]\n"
              "pump 250 320 0 [('TAG', 'P-2', '238 298')]\n"
              "valve 500 100 90 [('TAG', 'V1', '518 94')]\n");
    const auto shown = texts_with_places(run.at("copies.vzd"));
    const auto back = texts_with_places(run.at("again.vzd"));
    for (const char* label : {"P-1", "P-2", "V1"}) {
        const auto [a, a_end] = shown.equal_range(label);
        std::vector<Point2> want, got;
        for (auto i = a; i != a_end; ++i) want.push_back(i->second);
        const auto [b, b_end] = back.equal_range(label);
        for (auto i = b; i != b_end; ++i) got.push_back(i->second);
        ASSERT_EQ(got.size(), want.size()) << label;
        for (const Point2& w : want) {
            bool found = false;
            for (const Point2& g : got) found = found || std::hypot(w.x - g.x, w.y - g.y) < 1e-6;
            EXPECT_TRUE(found) << label << " at " << w.x << ", " << w.y;
        }
    }
    EXPECT_EQ(shown.count("V1"), 2u);
}

// A pump dropped into a netline with the label P-101, then exploded by the
// command given: the saved drawing and the export hold the label as the one
// ordinary text where it showed and no holder tag (ezdxf reads it as a
// TEXT), the netline's halves still end at its terminals, and one undo
// brings the component back with its label (exploded again afterwards for
// the drawing saved).
ProgramCase exploded_component(std::string name, std::string explode, size_t instances_left) {
    const auto exploded = [instances_left](const SavedDrawing& s) {
        EXPECT_EQ(s.entities(EntityType::SYMBOL).size(), instances_left);
        texts_are({"P-101"})(s);
        text_at("P-101", 188, 78)(s);
        EXPECT_EQ(dbVerify(s.context(), nullptr, nullptr), 0);
        int linked = 0;
        for (int n : s.entities(EntityType::NETLINE))
            linked += dbFirstIndex(s.context(), n, RecordType::PARENT_LIST, kLinkNetStart) &&
                      dbFirstIndex(s.context(), n, RecordType::PARENT_LIST, kLinkNetEnd);
        EXPECT_EQ(linked, 2) << "both halves of the netline still end at the pump's terminals";
    };
    const auto undone = [](const SavedDrawing& s) {
        const std::vector<int> symbols = s.entities(EntityType::SYMBOL), texts = s.entities(EntityType::TEXT);
        ASSERT_EQ(symbols.size(), 1u);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(s.text(texts[0]), "P-101");
        EXPECT_EQ(dbFirstIndex(s.context(), texts[0], RecordType::PARENT_LIST, kLinkSymbolParts), symbols[0]);
        const unsigned char* params = dbGetSrecData(s.context(), symbols[0], RecordType::SYMBOL_PARAMETERS, 0, 1,
                                                    nullptr);
        ASSERT_NE(params, nullptr);
        SymbolParameters p{};
        std::memcpy(&p, params, sizeof p);
        EXPECT_FALSE(p.flags & kSymbolExploded) << "no longer exploded";
    };
    return {.name = std::move(name),
            .launches = {{.keldarc = "Draw Netline Square 0 : X 100 Y 100 X 300 Y 100 \n"
                                     "Draw Component Name pump Label P-101 Mode 0 : X 200 Y 100 X 200 Y 100 \n" +
                                     explode + " : X 200 Y 110 \nOutput Dxf File {home}/exploded.dxf :\n" +
                                     "Undo Last :\nSaveAs Graphic File {home}/undone.vzd :\n" + explode +
                                     " : X 200 Y 110 \nSaveAs Graphic File {home}/exploded.vzd :\nExit Quarn :\n",
                          .out = {"Undone: "},
                          .not_out = {"Cannot fit"},
                          .files = {file_lacks("exploded.dxf", "LABEL"), file_lacks("exploded.dxf", "label")},
                          .drawings = {{"exploded.vzd", exploded}, {"undone.vzd", undone}},
                          .check = [](ProgramRun& run, const RunResult&) {
                              EXPECT_EQ(ezdxf_texts(run, "exploded.dxf"), "TEXT 188 78 P-101\n");
                          }}}};
}

// A line beside a polyface mesh of two faces and a polygon mesh of 3 by 3
// vertices, all away from the origin.
const auto make_meshes = ezdxf_drawing("meshes.dxf",
                                       "msp.add_line((50, 50), (60, 60))\n"
                                       "pf = msp.add_polyface()\n"
                                       "pf.append_face([(10, 10, 0), (20, 10, 0), (20, 20, 0)])\n"
                                       "pf.append_face([(10, 10, 0), (20, 20, 0), (10, 20, 0), (5, 15, 0)])\n"
                                       "pf = msp.add_polyface()\n"
                                       "pf.append_face([(30, 10, 0), (40, 10, 0), (40, 20, 0)])\n"
                                       "mesh = msp.add_polymesh(size=(3, 3))\n"
                                       "for i in range(3):\n"
                                       "    for j in range(3):\n"
                                       "        mesh.set_mesh_vertex((i, j), (30 + 5 * i, 30 + 5 * j, i))\n");

// The drawing saved holds the one line and nothing that reaches the origin.
void expect_line_only(const SavedDrawing& s) {
    ASSERT_EQ(s.lines().size(), 1u);
    EXPECT_TRUE(s.entities(EntityType::STRING).empty());
    for (int e = dbNextEntity(s.context(), 0); e; e = dbNextEntity(s.context(), e))
        for (const Point2& p : s.points(e)) EXPECT_FALSE(p.x == 0 && p.y == 0) << "entity " << e;
}

// What the reader drops for the closing line, once and more than once: a
// polyline over the vertex limit, circles and arcs of radius 0 or below,
// and attribute definitions outside a block.
const auto make_dropped = all_of({ezdxf_drawing("once.dxf",
                                                "msp.add_line((0, 0), (5, 5))\n"
                                                "msp.add_polyline2d([(i, i % 2) for i in range(1500)])\n"
                                                "msp.add_circle((10, 10), 0)\n"
                                                "msp.add_circle((20, 10), -2)\n"
                                                "msp.add_arc((30, 10), 0, 0, 90)\n"
                                                "msp.add_attdef('TAG', (1, 1), dxfattribs={'height': 2})\n"),
                                  ezdxf_drawing("twice.dxf",
                                                "msp.add_polyline2d([(i, i % 3) for i in range(1025)])\n"
                                                "msp.add_polyline2d([(i, 0) for i in range(2000)], close=True)\n"
                                                "msp.add_circle((10, 10), 0)\n"
                                                "msp.add_arc((30, 10), 0, 0, 90)\n"
                                                "msp.add_arc((40, 10), -1, 10, 20)\n"
                                                "msp.add_attdef('TAG', (1, 1), dxfattribs={'height': 2})\n"
                                                "msp.add_attdef('NOTE', (1, 5), dxfattribs={'height': 2})\n")});

// Texts of width factors 1 (not written), 0.8, 0.75 and one of seven
// digits, the last two turned and slanted.
const auto make_widths = ezdxf_drawing("widths.dxf",
                                       "msp.add_text('w1', dxfattribs={'insert': (0, 0), 'height': 2.5})\n"
                                       "msp.add_text('w08', dxfattribs={'insert': (0, 5), 'height': 2.5, "
                                       "'width': 0.8})\n"
                                       "msp.add_text('w075', dxfattribs={'insert': (0, 10), 'height': 2.5, "
                                       "'width': 0.75, 'rotation': 30, 'oblique': 15})\n"
                                       "msp.add_text('w7', dxfattribs={'insert': (0, 15), 'height': 1.2, "
                                       "'width': 0.7123456, 'rotation': 271.5, 'oblique': -12.25})\n");

// ezdxf's reading of our export: each text's width factor ("-": none
// written), angle and slant; a second import and export writes the same.
void expect_widths_kept(ProgramRun& run, const RunResult&) {
    const std::string out = ezdxf_each_text(
        run, "once.dxf",
        "    w = '%.7f' % t.dxf.width if t.dxf.hasattr('width') else '-'\n"
        "    print(t.dxf.text, w, '%.7f %.7f' % (t.dxf.rotation, t.dxf.oblique))\n");
    EXPECT_EQ(out,
              "w1 - 0.0000000 0.0000000\n"
              "w08 0.8000000 0.0000000 0.0000000\n"
              "w075 0.7500000 30.0000000 15.0000000\n"
              "w7 0.7123456 271.5000000 -12.2500000\n");
    EXPECT_EQ(run.get("once.dxf"), run.get("twice.dxf"));
}

const std::vector<ProgramCase> kDxf = {
    {.name = "ExportedDrawingImportsAgainMovedByTheOffsetAndIsSaved",
     .launches = {{.keldarc = "Draw Line Layer 4 : X 0 Y 0 X 100 Y 50 \n"
                              "Draw Circle Radius 3 : X 10 Y 10 \n"
                              "Output Dxf File {home}/plant.dxf :\n"
                              "Input Dxf File {home}/plant.dxf Offset : X 200 Y 0 \n"
                              "SaveAs Graphic File {home}/plant.vzd :\nExit Quarn :\n",
                   .drawings = {{"plant.vzd", expect_imported}},
                   .check = expect_exported}}},
    {.name = "AnUnfilledPolygonIsExportedAsAClosedPolylineAndAFilledOneAsASolid",
     .launches = {{.keldarc = "Draw Polygon Unbordered Layer 2 : X 0 Y 0 X 40 Y 0 X 40 Y 30 \n"
                              "Draw Polygon Layer 3 : X 100 Y 0 X 140 Y 0 X 140 Y 30 \n"
                              "Output Dxf File {home}/polygons.dxf :\nExit Quarn :\n",
                   .files = {file_has("polygons.dxf",
                                      "0\nPOLYLINE\n8\n2\n66\n1\n70\n1\n0\nVERTEX\n8\n2\n10\n0\n20\n0\n"
                                      "0\nVERTEX\n8\n2\n10\n40\n20\n0\n0\nVERTEX\n8\n2\n10\n40\n20\n30\n"
                                      "0\nSEQEND\n"),
                             file_has("polygons.dxf", "0\nSOLID\n8\n3\n10\n100\n20\n0\n"),
                             file_lacks("polygons.dxf", "0\nSOLID\n8\n2\n")}}}},
    {.name = "SkippedKindsAreReportedOnceEachAndCountedInTheClosingLine",
     .files = {{"modern.dxf", entities_section(kLwpolyline + kLine + kMtext + kLwpolyline + kLwpolyline + kMtext)},
               {"plain.dxf", entities_section(kLine + kLine)}},
     .launches = {{.keldarc = "Input Dxf File {home}/modern.dxf :\nInput Dxf File {home}/plain.dxf :\nExit Quarn :\n",
                   .out = {"DXF import: 1 entities read; LWPOLYLINE 3, MTEXT 2 skipped.",
                           "DXF import: 2 entities read."},
                   .check = expect_skipped_once}}},
    // The header of an empty drawing holds reversed extents: no question
    // is asked about them; extents that were given are asked about (the
    // scripted "no" then stops the second import).
    {.name = "ReversedHeaderExtentsAreNotAskedAbout",
     .files = {{"empty-extents.dxf", header_section("1e+20", "1e+20", "-1e+20", "-1e+20") + entities_section(kLine)},
               {"sized.dxf", header_section("0", "0", "5", "5") + entities_section(kLine)}},
     .launches = {{.keldarc = "Input Dxf File {home}/empty-extents.dxf :\nInput Dxf File {home}/sized.dxf :\n"
                              "Exit Quarn :\n",
                   .answers = "no",
                   .out = {"DXF import: 1 entities read."},
                   .err = {"The drawing extends from 0,0 to 5,5. Import it?"},
                   .not_err = {"1e+20"}}}},
    {.name = "ABinaryDxfFileIsRefusedWithWhatToDo",
     .prepare =
         [](ProgramRun& run) {
             run.put("binary.dxf", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + std::string("\0\0SECTION\0", 10));
         },
     .launches = {{.keldarc = "Input Dxf File {home}/binary.dxf :\nExit Quarn :\n",
                   .out = {"binary DXF files are not read", "Write the file as text (ASCII) DXF",
                           "DXF import: 0 entities read."},
                   .not_out = {"At line 1", "group code line"}}}},
    {.name = "AnImportStoppedByAFullDrawingGivesTheCountItKept",
     .prepare = [](ProgramRun& run) { run.put("overfull.dxf", overfull_dxf()); },
     .launches = {{.keldarc = "Input Dxf File {home}/overfull.dxf :\nExit Quarn :\n",
                   .out = {"The drawing is full"},
                   .not_out = {"stops after 0 entities"},
                   .check = expect_full_count}}},
    {.name = "NestedInsertsUnderATurnedInsertAndBlocksDefinedLaterLandInPlace",
     .prepare = [](ProgramRun& run) { run.put("nested.dxf", nested_dxf()); },
     .launches = {{.keldarc = "Input Dxf File {home}/nested.dxf :\n"
                              "SaveAs Graphic File {home}/nested.vzd :\nExit Quarn :\n",
                   .not_out = {"is not defined"},
                   .drawings = {{"nested.vzd", expect_nested}}}}},
    // ezdxf writes the characters outside its code page as \U+xxxx: they
    // come in as the characters, and go out as \U+XXXX, which ezdxf reads
    // back as the same text.
    {.name = "TextEscapesComeInAsTheirCharactersAndGoOutAsEscapesThatEzdxfReadsBack",
     .prepare = make_escaped_texts,
     .launches = {{.keldarc = "Input Dxf File {home}/escaped.dxf :\nSaveAs Graphic File {home}/escaped.vzd :\n"
                              "Output Dxf File {home}/again.dxf :\nExit Quarn :\n",
                   .files = {file_has("again.dxf", "\n1\nPump \\U+03B1\\U+2192\\U+03A9\n")},
                   .drawings = {{"escaped.vzd", texts_are({"Pump \u03b1\u2192\u03a9"})}},
                   .check = [](ProgramRun& run,
                               const RunResult&) {
                       EXPECT_EQ(ezdxf_texts(run, "again.dxf"), "TEXT 10 20 Pump \u03b1\u2192\u03a9\n");
                   }}}},
    // Files before AutoCAD 2007 hold their texts in the code page that
    // $DWGCODEPAGE names; a file of 2007 or later holds UTF-8 whatever its
    // header names. Our export of the texts imports again as the same.
    {.name = "TextsOfAnOlderFileAreReadInItsCodePageAndOfA2007FileAsUtf8",
     .prepare = all_of({ezdxf_file("western.dxf", "R2000", "cp1252", {"Pumpe Zulauf \u00d6lk\u00fchler", "\u2013 5 \u20ac"}),
                        ezdxf_file("central.dxf", "R2000", "cp1250", {"Zaw\u00f3r \u0142o\u017cysko"}),
                        ezdxf_file("cyrillic.dxf", "R2000", "cp1251", {"\u041d\u0430\u0441\u043e\u0441 \u21161"}),
                        ezdxf_file("utf8.dxf", "R2007", "cp1252", {"\u00d6lk\u00fchler"})}),
     .launches = {{.keldarc = "Input Dxf File {home}/western.dxf :\nInput Dxf File {home}/central.dxf :\n"
                              "Input Dxf File {home}/cyrillic.dxf :\nInput Dxf File {home}/utf8.dxf :\n"
                              "SaveAs Graphic File {home}/texts.vzd :\nOutput Dxf File {home}/texts.dxf :\n"
                              "New Graphic :\nInput Dxf File {home}/texts.dxf :\n"
                              "SaveAs Graphic File {home}/again.vzd :\nExit Quarn :\n",
                   .out = {"DXF file version AC1015.", "DXF file version AC1021."},
                   .not_out = {"is not known"},
                   .drawings = {{"texts.vzd", texts_are({"Pumpe Zulauf \u00d6lk\u00fchler", "\u2013 5 \u20ac",
                                                        "Zaw\u00f3r \u0142o\u017cysko",
                                                        "\u041d\u0430\u0441\u043e\u0441 \u21161",
                                                        "\u00d6lk\u00fchler"})},
                                {"again.vzd", texts_are({"Pumpe Zulauf \u00d6lk\u00fchler", "\u2013 5 \u20ac",
                                                        "Zaw\u00f3r \u0142o\u017cysko",
                                                        "\u041d\u0430\u0441\u043e\u0441 \u21161",
                                                        "\u00d6lk\u00fchler"})}}}}},
    // A code page we have no table for: its name is given once for the
    // file, and its bytes stay as they were.
    {.name = "AnUnknownCodePageIsNamedOnceAndItsTextsKeptAsTheyStand",
     .prepare = ezdxf_file("japanese.dxf", "R2000", "cp932", {"\u30dd\u30f3\u30d7", "\u5f01"}),
     .launches = {{.keldarc = "Input Dxf File {home}/japanese.dxf :\nSaveAs Graphic File {home}/japanese.vzd :\n"
                              "Exit Quarn :\n",
                   .out = {"The code page ANSI_932 is not known: its texts are kept as they stand.",
                           "DXF import: 2 entities read."},
                   .drawings = {{"japanese.vzd", texts_are({"\x83|\x83\x93\x83v", "\x95\xd9"})}},
                   .check = [](ProgramRun&, const RunResult& r) {
                       EXPECT_EQ(occurrences(r.out, "is not known"), 1) << r.out;
                   }}}},
    // ezdxf writes a character beyond the basic plane as \U+ and eight
    // hexadecimal digits; four digits followed by more hexadecimal letters
    // are still the character of the four and the letters.
    {.name = "EightDigitEscapesComeInAsTheirCharactersAndFourDigitOnesBeforeLettersStay",
     .prepare = all_of({ezdxf_file("plane.dxf", "R2000", "cp1251", {"\u0142BC \U0001F600F00D"}),
                        ezdxf_file("letters.dxf", "R2000", "cp1252", {"\\U+00E4BC \\U+0142BCDE"})}),
     .launches = {{.keldarc = "Input Dxf File {home}/plane.dxf :\nInput Dxf File {home}/letters.dxf :\n"
                              "SaveAs Graphic File {home}/plane.vzd :\nExit Quarn :\n",
                   .files = {file_has("plane.dxf", "\\U+0142BC \\U+0001f600F00D")},
                   .drawings = {{"plane.vzd", texts_are({"\u0142BC \U0001F600F00D", "\u00e4BC \u0142BCDE"})}}}}},
    {.name = "ComponentLabelsGoOutAsAttributesOfTheirInsertsAndComeBackWhereTheyShow",
     .launches = {{.keldarc = "Draw Symbol Name pump Label P-101 : X 100 Y 100 \n"
                              "Draw Symbol Name valve Label V1 : X 200 Y 100 \n"
                              "Draw Symbol Name valve : X 300 Y 100 \n"
                              "SaveAs Graphic File {home}/labels.vzd :\nOutput Dxf File {home}/labels.dxf :\n"
                              "New Graphic :\nInput Dxf File {home}/labels.dxf :\n"
                              "SaveAs Graphic File {home}/again.vzd :\nExit Quarn :\n",
                   .not_out = {"does not exist"},
                   .files = {file_lacks("labels.dxf", "#LABEL"), file_lacks("labels.dxf", "#label")},
                   .check = expect_labels_kept}}},
    {.name = "ACopiedComponentKeepsItsLabelInTheExportAtTheCopysPlace",
     .launches = {{.keldarc = "Draw Netline Square 0 : X 100 Y 100 X 300 Y 100 \n"
                              "Draw Component Name pump Label P-1 Mode 0 : X 200 Y 100 X 200 Y 100 \n"
                              "Draw Symbol Name valve Label V1 Mode 0 : X 500 Y 100 \n"
                              "Move Entity Copy : Window X 150 Y 50 X 250 Y 150 : X 0 Y 0 X 0 Y 200 \n"
                              "Move Entity : Window X 150 Y 250 X 250 Y 350 : X 0 Y 0 X 50 Y 20 \n"
                              "Edit Text Find P-1 Replace P-2 : Window X 150 Y 250 X 300 Y 350 \n"
                              // The copy's circle goes: its parts no longer match the
                              // definition one for one.
                              "Delete Entity : X 250 Y 330 \n"
                              "Rotate Entity Copy Angle 90 : Window X 450 Y 50 X 550 Y 150 : X 500 Y 100 \n"
                              "Dump Network File {home}/report.txt :\n"
                              "SaveAs Graphic File {home}/copies.vzd :\nOutput Dxf File {home}/copies.dxf :\n"
                              "New Graphic :\nInput Dxf File {home}/copies.dxf :\n"
                              "SaveAs Graphic File {home}/again.vzd :\nExit Quarn :\n",
                   .out = {"12 entities found.", "11 entities found."},
                   .files = {file_has("report.txt", "         P-1\n"),
                             file_has("report.txt", "         P-2\n"), file_lacks("copies.dxf", "#LABEL")},
                   .check = expect_copied_labels_kept}}},
    {.name = "PaperSpaceEntitiesAreSkippedAndCountedInTheClosingLine",
     .files = {{"paper.dxf", paper_space_dxf()}},
     .launches = {{.keldarc = "Input Dxf File {home}/paper.dxf :\nSaveAs Graphic File {home}/paper.vzd :\n"
                              "Exit Quarn :\n",
                   .out = {"Block TB: 1 entities.", "DXF import: 2 entities read; 4 in paper space skipped."},
                   .drawings = {{"paper.vzd", [](const SavedDrawing& s) {
                                     EXPECT_TRUE(s.entities(EntityType::TEXT).empty());
                                     ASSERT_EQ(s.lines().size(), 2u);
                                     EXPECT_EQ(s.lines()[0].x1, 5);
                                     EXPECT_EQ(s.lines()[1].x1, 9);
                                 }}}}}},
    {.name = "ABlockOfKindsNotReadIsDefinedAndItsInsertBringsItsVisibleAttributes",
     .files = {{"attdef.dxf", unread_kinds_dxf()}},
     .launches = {{.keldarc = "Input Dxf File {home}/attdef.dxf :\nSaveAs Graphic File {home}/attdef.vzd :\n"
                              "Exit Quarn :\n",
                   .out = {"Block TAG: 0 entities.", "DXF import: 1 entities read; IMAGE 1 skipped."},
                   .not_out = {"is not defined"},
                   .drawings = {{"attdef.vzd", texts_are({"P-101"})}, {"attdef.vzd", text_at("P-101", 52, 50)}}}}},
    {.name = "AMinsertGridAndATiltedPlaneAreCountedInTheClosingLine",
     .files = {{"limits.dxf", limits_dxf()}},
     .launches = {{.keldarc = "Input Dxf File {home}/limits.dxf :\nExit Quarn :\n",
                   .out = {"DXF import: 3 entities read; 1 MINSERT grid(s) read as one copy each; 1 in a tilted "
                           "plane read as if flat."}}}},
    exploded_component("AnExplodedComponentKeepsItsLabelAsAnOrdinaryText", "Explode Symbol", 1),
    exploded_component("AComponentExplodedAndDeletedLeavesItsLabelAsAnOrdinaryText", "Explode Symbol Delete", 0),
    {.name = "PolyfaceAndPolygonMeshesAreSkippedAndCountedWithNoStrokeToTheOrigin",
     .prepare = make_meshes,
     .launches = {{.keldarc = "Input Dxf File {home}/meshes.dxf :\nSaveAs Graphic File {home}/meshes.vzd :\n"
                              "Exit Quarn :\n",
                   .out = {"The entity POLYLINE (polyface mesh) is not read; it is skipped.",
                           "The entity POLYLINE (polygon mesh) is not read; it is skipped.",
                           "DXF import: 1 entities read; POLYLINE (polyface mesh) 2, POLYLINE (polygon mesh) 1 "
                           "skipped."},
                   .not_out = {"where a VERTEX belongs"},
                   .drawings = {{"meshes.vzd", expect_line_only}}}}},
    {.name = "ACutPolylineCirclesAndArcsOfNoRadiusAndATopLevelAttdefAreCountedInTheClosingLine",
     .prepare = make_dropped,
     .launches = {{.keldarc = "Input Dxf File {home}/once.dxf :\nSaveAs Graphic File {home}/once.vzd :\n"
                              "New Graphic :\nInput Dxf File {home}/twice.dxf :\nExit Quarn :\n",
                   .out = {"The entity ATTDEF is not read; it is skipped.",
                           "DXF import: 2 entities read; ATTDEF 1 skipped; 1 polyline cut to its first 1024 "
                           "vertices; 2 circles of no radius left out; 1 arc of no radius left out.",
                           "DXF import: 2 entities read; ATTDEF 2 skipped; 2 polylines cut to their first 1024 "
                           "vertices; 1 circle of no radius left out; 2 arcs of no radius left out."},
                   .drawings = {{"once.vzd", [](const SavedDrawing& s) {
                                     const std::vector<int> strings = s.entities(EntityType::STRING);
                                     ASSERT_EQ(strings.size(), 1u);
                                     EXPECT_EQ(s.points(strings[0]).size(), 1024u);
                                     EXPECT_TRUE(s.entities(EntityType::ARC).empty());
                                 }}}}}},
    // Bulges are read as the chords of their arcs, and the closing line
    // counts the polylines that held them: an exported ellipse among them.
    {.name = "PolylinesWithBulgesAreCountedInTheClosingLine",
     .files = {{"bulges.dxf", bulges_dxf()}},
     .launches = {{.keldarc = "Input Dxf File {home}/bulges.dxf :\nSaveAs Graphic File {home}/bulges.vzd :\n"
                              "Exit Quarn :\n",
                   .out = {"DXF import: 4 entities read; 2 polylines with bulges read as straight segments."},
                   .drawings = {{"bulges.vzd", [](const SavedDrawing& s) {
                                     const std::vector<int> strings = s.entities(EntityType::STRING);
                                     ASSERT_EQ(strings.size(), 3u);
                                     EXPECT_EQ(s.points(strings[0]).size(), 2u) << "the half circle's chord";
                                     EXPECT_EQ(s.points(strings[1]).size(), 5u);
                                 }}}},
                  // Two ellipses, at each point one.
                  {.keldarc = "Draw Ellipse Major 20 : X 500 Y 500 X 600 Y 500 \n"
                              "Output Dxf File {home}/ellipse.dxf :\nNew Graphic :\n"
                              "Input Dxf File {home}/ellipse.dxf :\nExit Quarn :\n",
                   .out = {"DXF import: 2 entities read; 2 polylines with bulges read as straight segments."}}}},
    // Block names are legal DXF names, one per symbol, the same in its BLOCK
    // and its INSERTs; a letter outside ASCII is written as the file writes
    // texts. ezdxf reads the file, and so does the import.
    {.name = "SymbolsWithOddFileNamesGoOutAsLegalUniqueBlockNames",
     .launches = {{.keldarc = "Draw Line : X 0 Y 0 X 10 Y 10 \nSaveAs Graphic File {home}/plain.sym :\nExit Quarn :\n"},
                  {.keldarc = "Select Symbol Folder {home} :\n"
                              "Draw Symbol Name v\\\"q : X 100 Y 100 \nDraw Symbol Name v;q : X 200 Y 100 \n"
                              "Draw Symbol Name v=q : X 300 Y 100 \nDraw Symbol Name v\u00e9 : X 400 Y 100 \n"
                              "Draw Symbol Name v\\\"q : X 500 Y 100 \n"
                              "Output Dxf File {home}/names.dxf :\nOutput Dxf File {home}/again.dxf :\n"
                              "New Graphic :\nInput Dxf File {home}/names.dxf :\nExit Quarn :\n",
                   .out = {"DXF import: 5 entities read."},
                   .not_out = {"is not defined", "does not exist"},
                   .before = put_odd_symbols,
                   .check = expect_legal_block_names}}},
    // A block name holds only characters of the export's code page: any
    // other is "_", with "_2", "_3" for names that become equal (case
    // aside).
    {.name = "SymbolsWithCharactersOutsideTheCodePageGoOutAsBlockNamesOfIt",
     .launches = {{.keldarc = "Draw Line : X 0 Y 0 X 10 Y 10 \nSaveAs Graphic File {home}/plain.sym :\nExit Quarn :\n"},
                  {.keldarc = "Select Symbol Folder {home} :\n"
                              "Draw Symbol Name v\u03b1 : X 100 Y 100 \nDraw Symbol Name v\u03b2 : X 200 Y 100 \n"
                              "Draw Symbol Name v\U0001F600 : X 300 Y 100 \nDraw Symbol Name V\u03b1 : X 400 Y 100 \n"
                              "Output Dxf File {home}/names.dxf :\n"
                              "New Graphic :\nInput Dxf File {home}/names.dxf :\nExit Quarn :\n",
                   .out = {"DXF import: 4 entities read."},
                   .not_out = {"is not defined", "does not exist"},
                   .before = put_foreign_symbols,
                   .check = expect_code_page_block_names}}},
    // A file without $DWGCODEPAGE is read in ANSI_1252, "%%nnn" is the
    // character nnn of it ("%%000" none: kept), and control characters go
    // back in caret form (a line feed ends a line of the text): the
    // export is one that a plain reader takes, and a second round through
    // import and export writes the same file.
    {.name = "ForeignTextsComeBackAsTheyStandThroughTwoRounds",
     .files = {{"foreign.dxf", kForeignTexts}},
     .launches = {{.keldarc = "Input Dxf File {home}/foreign.dxf :\nSaveAs Graphic File {home}/once.vzd :\n"
                              "Output Dxf File {home}/once.dxf :\nNew Graphic :\nInput Dxf File {home}/once.dxf :\n"
                              "Output Dxf File {home}/twice.dxf :\nExit Quarn :\n",
                   .drawings = {{"once.vzd",
                                 texts_are({"a\rb", "q\tr", "caf\u00e9", "\u20ac 5", "x%%000", "x\ny"})}},
                   .check = expect_foreign_texts_kept}}},
    // A percent sign that would begin a control code is written as one
    // itself, and so is a caret: a reader takes the text as it stands.
    {.name = "PercentSignsAndCaretsOfATextGoOutAsTheyStand",
     .launches = {{.keldarc = "Draw Text String \"p%%d 100%%\" : X 10 Y 10 \nDraw Text String q^Ir : X 10 Y 30 \n"
                              "Draw Text String a^b^ : X 10 Y 50 \nDraw Text String 100%% : X 10 Y 70 \n"
                              "Output Dxf File {home}/codes.dxf :\nNew Graphic :\nInput Dxf File {home}/codes.dxf :\n"
                              "SaveAs Graphic File {home}/codes.vzd :\nExit Quarn :\n",
                   .check = expect_codes_kept}}},
    // A width factor comes back as read, and 1 is not written; so do a
    // text's angle and slant. A second import and export writes the same.
    {.name = "ATextsWidthFactorAngleAndSlantGoOutAsReadAndStayThroughASecondRound",
     .prepare = make_widths,
     .launches = {{.keldarc = "Input Dxf File {home}/widths.dxf :\nOutput Dxf File {home}/once.dxf :\n"
                              "New Graphic :\nInput Dxf File {home}/once.dxf :\n"
                              "Output Dxf File {home}/twice.dxf :\nExit Quarn :\n",
                   .check = expect_widths_kept}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Dxf, kDxf);
