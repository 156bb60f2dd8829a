// outdxf through the real command loop: drawings made with the entity
// constructors are exported, and the files are checked group by group, by
// importing them again and by ezdxf.
#include <gtest/gtest.h>

#include "tests/support/command_fixture.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dxf/dxf.h"
#include "geometry/construct.h"
#include "geometry/construct_records.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/symbols.h"
#include "tests/dxf/dxf_support.h"

namespace {

// Entities go into the shared `drawing_context`, `export_drawing` runs the output command on it
// and hands back the file's text, and `entities_of` and `count` reduce that text to numbers that
// can be compared. The tests that use ezdxf or import again work on the same `out.dxf` in the
// test's folder, so the export has to come before them. Table-driven tests keep one drawing for
// all their rows and delete its ordinary entities before each row. Two derived fixtures reuse
// these helpers: one files and places symbols, the other registers the dimension commands as well.
class DxfWrite : public CommandTest {
protected:
    void register_commands() override { dxf_register_commands(); }

    std::string file(const std::string& name) { return (dir / name).string(); }
    // Returns the whole file as text, or an empty string when the command wrote nothing. `options`
    // lands between the path and the closing colon, where the command expects its modifiers.
    std::string export_drawing(const std::string& options = "") {
        const std::string path = file("out.dxf");
        // Without this, a failed export would leave the previous row's file in place and its text
        // would be checked as if it were new.
        std::filesystem::remove(path);
        run("Output Dxf File " + path + " " + options + ":\n");
        // Binary mode keeps the line ends as written, because the checks compare exact "\n"
        // sequences.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Cuts out what lies between the section's name and its ENDSEC, so that header, table and
    // block groups cannot add to a count. The 11 is the length of "2\nENTITIES\n" (2 + 9), so the
    // result starts at the first entity's "0". A missing section or end gives an empty string.
    static std::string entities_of(const std::string& dxf) {
        const size_t a = dxf.find("2\nENTITIES\n");
        const size_t b = dxf.find("0\nENDSEC\n", a);
        return a == std::string::npos || b == std::string::npos ? "" : dxf.substr(a + 11, b - a - 11);
    }
    // Counts plain substring matches, moving on by one character so that overlapping ones count
    // too. Callers include the group code and both line ends: "0\nLINE\n" does not match inside
    // "0\nPOLYLINE\n", as the code must come directly before the name.
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    }

    // The count of -1 asks for a simple line between two points; a count of 1 or more makes a
    // string with that many segments, even when it has just two points. The default layer of -1
    // comes out as layer 0 in the export.
    static int line(Point2 a, Point2 b, int layer = -1) {
        const Point2 p[2] = {a, b};
        return new_line_entity(p, -1, nullptr, layer, -200, 0, 1, -1, 1);
    }
    static TextParameters text_params() {
        TextParameters t{};
        t.height = 2;
        t.width = 2;
        t.line_spacing = 1.5f;
        t.alignment = 9;
        return t;
    }
    static int square_hatch(double spacing) {
        // The closing corner is stored as a fifth point, but the loop's count of 4 leaves it out.
        // The polygon and hatch loops here all follow this rule.
        Point2 sq[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
        PointLoop loop{sq, 4};
        return new_xhatch_entity(&loop, 1, 0.0, spacing, nullptr, -1, -200, 0, 1, -1, 1);
    }
    // Every kind the writer maps, in a known order.
    static void every_kind() {
        line({1.5, 2}, {0.1 + 0.2, 4});
        const Point2 s[3] = {{0, 0}, {5, 0}, {5, 5}};
        // Three points make two segments, hence the 2. Layer 3 and weight 2 set this string apart,
        // and its place as the second entity matters: the import test looks for layer 3 at index
        // 1.
        new_line_entity(s, 2, nullptr, 3, -200, 0, 2, -1, 1);
        new_arc_entity(2, 10, 10, 0, 2 * M_PI, 0, nullptr, -1, -200, 0, 1, -1, 1);
        new_arc_entity(3, 20, 20, 0.5, 2.0, 0, nullptr, -1, -200, 0, 1, -1, 1);
        new_point_entity(EntityType::CPOINT, {7, 8}, 0, -1, -200, -1, 1);
        Point2 tri[4] = {{0, 0}, {4, 0}, {0, 3}, {0, 0}};
        PointLoop loop{tri, 3};
        new_polygon_entity(&loop, 1, nullptr, -1, -200, -1, 1);
        TextParameters t = text_params();
        new_text_entity("Feed", 30, 40, 0, &t, nullptr, -1, -200, 0, 1, -1, 1);
    }
};

// 0.1 + 0.2 needs 17 significant digits to read back as the same double, while 1.5 and 2 must stay
// short. The whole section is compared, so an extra group, a changed order or padding in the reals
// fails the test.
TEST_F(DxfWrite, OneLineGivesItsGoldenGroupsWithShortestRoundTripReals) {
    line({1.5, 2}, {0.1 + 0.2, 1e-7});
    EXPECT_EQ(entities_of(export_drawing()), "0\nLINE\n8\n0\n10\n1.5\n20\n2\n11\n0.30000000000000004\n21\n1e-07\n")
        << console_text();
    EXPECT_NE(console_text().find("========  Processing ENTITIES"), std::string::npos);
}

TEST_F(DxfWrite, EachKindIsWrittenAsItsDxfEntities) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table cannot capture anything and have
        // to build their data themselves.
        void (*make)();
        std::vector<std::pair<std::string, int>> expect;  // text and how often it occurs
    };
    // The expected counts follow from the geometry. The ellipse's 5 vertices carry 4 bulges (group
    // 42), one for each arc between neighbours. The text breaks at the real newline and at the
    // typed backslash-n, giving three TEXTs; spacing 1.5 times height 2 is a step of 3, which puts
    // one of them at y 10 - 3 = 7. The square hatch has lines at y 2, 4, 6 and 8 and none along
    // its edges at 0 and 10.
    const Case cases[] = {
        {"full-sweep arc",
         [] { new_arc_entity(2, 0, 0, 0.25, 0.25 + 2 * M_PI, 0, nullptr, -1, -200, 0, 1, -1, 1); },
         {{"0\nCIRCLE\n", 1}, {"0\nARC\n", 0}, {"\n50\n", 0}}},
        {"90-degree ellipse",
         [] { new_ellipse_entity(4, 2, 0, 0, 0, M_PI / 2, 0, 0, nullptr, -1, -200, 0, 1, -1, 1); },
         {{"0\nVERTEX\n", 5}, {"\n42\n", 4}, {"0\nSEQEND\n", 1}}},
        {"string of weight 2",
         [] {
             // Two points given as a string of one segment: it must stay a POLYLINE, since a LINE
             // has no width. Weight 2 appears as start and end width 1 in groups 40 and 41.
             const Point2 p[2] = {{0, 0}, {5, 0}};
             new_line_entity(p, 1, nullptr, -1, -200, 0, 2, -1, 1);
         },
         {{"0\nPOLYLINE\n", 1}, {"40\n1\n41\n1\n", 1}, {"0\nVERTEX\n", 2}}},
        {"two-line text",
         [] {
             TextParameters t{};
             t.height = 2;
             t.width = 2;
             t.line_spacing = 1.5f;
             t.alignment = 9;
             new_text_entity_as_is("a\nb\\nc", 0, 10, 0, &t, nullptr, -1, -200, 0, 1, -1, 1);
         },
         {{"0\nTEXT\n", 3}, {"1\na\n", 1}, {"1\nb\n", 1}, {"1\nc\n", 1}, {"20\n7\n", 1}}},
        {"hatch 10 x 10 at spacing 2",
         [] { square_hatch(2); },
         {{"0\nLINE\n", 4},
          {"20\n2\n11\n10\n21\n2\n", 1},
          {"20\n4\n11\n10\n21\n4\n", 1},
          {"20\n6\n11\n10\n21\n6\n", 1},
          {"20\n8\n11\n10\n21\n8\n", 1}}},
        {"hatch of a comb: 200 crossings on every scan line",
         [] {
             // The teeth are 1 wide with gaps of 1 and stand on a base from y -1 to 0. Scan lines
             // at y 1, 3, 5, 7 and 9 each cross 100 teeth, entering and leaving, so 5 x 100 = 500
             // LINEs are expected, 100 of them at y 9.
             std::vector<Point2> comb{{0, -1}, {200, -1}};
             for (int k = 99; k >= 0; --k) {
                 comb.push_back({2.0 * k + 1, 0});
                 comb.push_back({2.0 * k + 1, 10});
                 comb.push_back({2.0 * k, 10});
                 comb.push_back({2.0 * k, 0});
             }
             comb.push_back({0, -1});
             // 2 + 4 x 100 + 1 = 403 points are stored; without the closing one the count is 402,
             // which fits the 16-bit field.
             PointLoop loop{comb.data(), static_cast<int16_t>(comb.size() - 1)};
             new_xhatch_entity(&loop, 1, 0.0, 2.0, nullptr, -1, -200, 0, 1, -1, 1);
         },
         {{"0\nLINE\n", 500}, {"20\n9\n11\n", 100}}},
        {"triangle polygon",
         [] {
             // A SOLID has four corners, so a triangle repeats its third: groups 12/22 and 13/23
             // both hold (0, 3).
             Point2 tri[4] = {{0, 0}, {4, 0}, {0, 3}, {0, 0}};
             PointLoop loop{tri, 3};
             new_polygon_entity(&loop, 1, nullptr, -1, -200, -1, 1);
         },
         {{"0\nSOLID\n", 1}, {"12\n0\n22\n3\n13\n0\n23\n3\n", 1}}},
    };
    for (const Case& c : cases) {
        // Empties the drawing for the next row while walking it: the walk continues from the index
        // just deleted. Entities below `kFirstOrdinaryEntity` belong to the drawing itself and
        // must stay.
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
            if (e >= kFirstOrdinaryEntity) dbDeleteEntity(drawing_context, e);
        c.make();
        const std::string ents = entities_of(export_drawing());
        for (const auto& [text, n] : c.expect)
            EXPECT_EQ(count(ents, text), n) << c.what << ": " << text << "\n" << ents;
    }
}

TEST_F(DxfWrite, AHatchWithoutSpacingIsWrittenAsItsBoundaryWithAWarning) {
    // Made sound, then given a spacing of 0 as a damaged file may hold it.
    const int h = square_hatch(2);
    ASSERT_NE(h, 0);
    const XhatchData zero{0.0, 0.0};
    // Writes straight into the hatch's record, so the value reaches the exporter without passing
    // through the constructor.
    ASSERT_TRUE(dbModifySrec(drawing_context, h, RecordType::XHATCH_DATA, 0, 1, &zero, sizeof zero));
    const std::string ents = entities_of(export_drawing());
    // One POLYLINE and no LINE shows that the boundary replaces the hatch lines and is not added
    // to them.
    EXPECT_EQ(count(ents, "0\nPOLYLINE\n"), 1) << ents;
    EXPECT_EQ(count(ents, "0\nLINE\n"), 0);
    EXPECT_NE(console_text().find("spacing of zero or less"), std::string::npos) << console_text();
}

// Compares type, first point and last point, entity by entity. The pairing is by position, so it
// also requires the writer and the importer to keep the drawing's order.
TEST_F(DxfWrite, ExportThenImportGivesTheSameGeometry) {
    every_kind();
    // `before` and `types` grow together in one walk, and the same index in both means the same
    // entity.
    std::vector<std::vector<Point2>> before;
    std::vector<int> types;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
        if (e >= kFirstOrdinaryEntity) before.push_back(points(e)), types.push_back(dbEntityType(drawing_context, e));
    export_drawing();
    // The originals have to go before the import, or they would be collected along with the
    // imported ones.
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
        if (e >= kFirstOrdinaryEntity) dbDeleteEntity(drawing_context, e);
    run("Input Dxf File " + file("out.dxf") + " :\n");
    std::vector<int> after;
    for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
        if (e >= kFirstOrdinaryEntity) after.push_back(e);
    // Fatal on purpose: the loop below indexes `before` and `types` with positions from `after`.
    ASSERT_EQ(after.size(), before.size()) << console_text();
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(dbEntityType(drawing_context, after[i]), types[i]) << i;
        const auto p = points(after[i]);
        ASSERT_GE(p.size(), 1u) << i;
        EXPECT_NEAR(p[0].x, before[i][0].x, 1e-9) << i;
        EXPECT_NEAR(p[0].y, before[i][0].y, 1e-9) << i;
        EXPECT_NEAR(p.back().x, before[i].back().x, 1e-9) << i;
        EXPECT_NEAR(p.back().y, before[i].back().y, 1e-9) << i;
    }
    // Index 1 is the string that `every_kind` puts on layer 3. The file holds the layer as the
    // name "3", and the import must turn that back into the number.
    EXPECT_EQ(dbEntityLayer(drawing_context, after[1]), 3) << "layer names are the numbers";
}

TEST_F(DxfWrite, EzdxfReadsTheExportWithoutAuditErrors) {
    SKIP_WITHOUT_EZDXF();
    every_kind();
    // These add the kinds that have no direct DXF counterpart in the export: the hatch becomes
    // LINEs and the three curves become POLYLINEs.
    square_hatch(2);
    new_ellipse_entity(4, 2, 50, 50, 0, 2 * M_PI, 0.3, 0, nullptr, -1, -200, 0, 1, -1, 1);
    const Point2 cp[4] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    new_bspline_entity(cp, 4, 0, 3, nullptr, nullptr, -1, -200, 0, 1, -1, 1);
    new_spline_entity(cp, 4, 0, nullptr, nullptr, -1, -200, 0, 1, -1, 1);
    export_drawing();
    int status = 0;
    // The script uses `ezdxf` without importing it, so `run_ezdxf` has to provide the module. It
    // prints the number of audit errors first, then a "type layer" line per entity, which is the
    // form the checks below look for.
    const std::string out = run_ezdxf(dir.string(), R"(
doc = ezdxf.readfile(')" + file("out.dxf") + R"(')
auditor = doc.audit()
print('errors', len(auditor.errors))
for e in doc.modelspace():
    print(e.dxftype(), e.dxf.layer)
)",
                                      &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("errors 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LINE 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("POLYLINE 3\n"), std::string::npos) << out;
    for (const char* kind : {"CIRCLE 0", "ARC 0", "POINT 0", "SOLID 0", "TEXT 0"})
        EXPECT_NE(out.find(kind), std::string::npos) << kind << "\n" << out;
    EXPECT_EQ(count(out, "POLYLINE"), 4) << "string, ellipse, B-spline and the spline's polyline\n" << out;
}

// Read back by ezdxf: a filled polygon stays a SOLID (or its boundaries
// when too large for one), an unfilled one becomes closed POLYLINEs with
// each corner once.
TEST_F(DxfWrite, UnfilledPolygonsAreClosedPolylinesAndFilledOnesSolids) {
    SKIP_WITHOUT_EZDXF();
    PatternFill outline{};
    outline.kind = 1;
    outline.flags = 0x20;  // the 0x100 bit cleared: outline only
    PatternFill filled = outline;
    // The outline's 0x20 with the 0x100 bit added; the two records differ in nothing else, so that
    // bit alone decides between SOLID and POLYLINE.
    filled.flags = 0x120;
    struct Case {
        const char* what;
        std::vector<std::vector<Point2>> loops;
        const PatternFill* fill;
        const char* expect;  // what ezdxf reads: kind, closed flag, vertices
    };
    // Each loop repeats its first point at the end, while the expected text lists each corner once
    // and "closed" stands for the repeat. A hole becomes a POLYLINE of its own after the outer
    // boundary. A null fill record gives the same result as a filled one.
    const Case cases[] = {
        {"unfilled triangle", {{{0, 0}, {4, 0}, {0, 3}, {0, 0}}}, &outline, "POLYLINE closed (0,0) (4,0) (0,3)\n"},
        {"unfilled square with a hole",
         {{{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}}, {{12, 2}, {14, 2}, {14, 4}, {12, 2}}},
         &outline,
         "POLYLINE closed (10,0) (20,0) (20,10) (10,10)\nPOLYLINE closed (12,2) (14,2) (14,4)\n"},
        {"filled triangle", {{{0, 0}, {4, 0}, {0, 3}, {0, 0}}}, &filled, "SOLID (0,0) (4,0) (0,3) (0,3)\n"},
        {"triangle without a fill record",
         {{{0, 0}, {4, 0}, {0, 3}, {0, 0}}},
         nullptr,
         "SOLID (0,0) (4,0) (0,3) (0,3)\n"},
    };
    for (const Case& c : cases) {
        for (int e = dbNextEntity(drawing_context, 0); e; e = dbNextEntity(drawing_context, e))
            if (e >= kFirstOrdinaryEntity) dbDeleteEntity(drawing_context, e);
        // A writable copy, as `PointLoop` holds a plain pointer to its points. `pts` must outlive
        // `loops` and must not be resized once the pointers are taken.
        std::vector<std::vector<Point2>> pts = c.loops;
        std::vector<PointLoop> loops;
        for (auto& l : pts) loops.push_back({l.data(), static_cast<int16_t>(l.size() - 1)});
        ASSERT_NE(new_polygon_entity(loops.data(), static_cast<int>(loops.size()), c.fill, -1, -200, -1, 1), 0);
        export_drawing();
        int status = 0;
        // A failed assert in the script ends Python with a non-zero status, so audit errors show
        // up through `status`.
        const std::string out = run_ezdxf(dir.string(), R"(
doc = ezdxf.readfile(')" + file("out.dxf") + R"(')
assert not doc.audit().errors
f = lambda p: '(%g,%g)' % (p[0], p[1])
for e in doc.modelspace():
    if e.dxftype() == 'SOLID':
        print('SOLID', ' '.join(f(e.dxf.get(k)) for k in ('vtx0', 'vtx1', 'vtx2', 'vtx3')))
    else:
        print(e.dxftype(), 'closed' if e.is_closed else 'open', ' '.join(f(v.dxf.location) for v in e.vertices))
)",
                                          &status);
        ASSERT_EQ(status, 0) << c.what << "\n" << out;
        // The complete output is compared, so stray entities or a different order of loops fail
        // too.
        EXPECT_EQ(out, c.expect) << c.what;
    }
}

TEST_F(DxfWrite, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    line({0, 0}, {1, 1});
    const std::string path = file("missing/out.dxf");
    run("Output Dxf File " + path + " :\n");
    EXPECT_NE(console_text().find("The file " + path + " cannot be written: the folder " + file("missing") +
                                  " does not exist."),
              std::string::npos)
        << console_text();
    EXPECT_FALSE(std::filesystem::exists(path));
    // An unknown viewport name must stop the command before any file appears, even though the
    // folder exists this time.
    run("Output Dxf File " + file("v.dxf") + " Viewport nosuch :\n");
    EXPECT_NE(console_text().find("nosuch"), std::string::npos) << console_text();
    EXPECT_FALSE(std::filesystem::exists(file("v.dxf")));
}

}  // namespace

namespace {

class DxfSymbols : public DxfWrite {
protected:
    void TearDown() override {
        // Drops the cached symbol while the base fixture is still up, so that none is carried into
        // the next test.
        dbUncacheSymbol();
        DxfWrite::TearDown();
    }
    // Files a symbol of one line from (0, 0) to (length, 0) at `path`.
    void file_symbol(const std::string& path, double length) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const int e = line({0, 0}, {length, 0});
        // The symbol call takes 16-bit entity numbers, hence the narrowing.
        const int16_t ids[1] = {static_cast<int16_t>(e)};
        const Point2 ref{0, 0};
        ASSERT_EQ(dbFileSymbol(drawing_context, (path + ".sym").c_str(), ids, 1, &ref, 0,
                               dbViewport(drawing_context, 0), nullptr, 1, 0),
                  0);
        // The line served just to fill the symbol; left in the drawing it would be exported as an
        // entity of its own.
        dbDeleteEntity(drawing_context, e);
    }
    // `name` is the path without ".sym", which `file_symbol` adds when filing. One scale serves
    // both axes, so a difference between x and y in the export comes from `flags`.
    static int place(const std::string& name, Point2 at, double scale, uint16_t flags = 0) {
        SymbolParameters p{};
        p.x_scale = p.y_scale = scale;
        p.flags = flags;
        return new_symbol_entity(&at, 0, 1, &p, name.c_str(), -1, -200, 0, 1, -1, 0);
    }
};

// DXF block names ignore case, so all three symbols clash and the later ones get suffixes: pump,
// pump_2 and PUMP_3. The second instance of a/pump reuses the first block, which is why five
// placements need three blocks.
TEST_F(DxfSymbols, SymbolsBecomeBlocksWithDistinctNamesAndInserts) {
    const std::string a = file("a/pump"), b = file("b/pump"), upper = file("a/PUMP");
    file_symbol(a, 1);
    file_symbol(b, 2);
    file_symbol(upper, 3);
    ASSERT_NE(place(a, {10, 10}, 1), 0);
    ASSERT_NE(place(b, {20, 10}, 2), 0);
    ASSERT_NE(place(upper, {30, 10}, 1), 0);
    ASSERT_NE(place(a, {40, 10}, 1, kSymbolMirrored), 0);
    ASSERT_NE(place(a, {50, 10}, 1, kSymbolExploded), 0);
    const std::string dxf = export_drawing();
    const size_t blocks = dxf.find("2\nBLOCKS\n");
    const std::string block_section = dxf.substr(blocks, dxf.find("0\nENDSEC\n", blocks) - blocks);
    EXPECT_EQ(count(block_section, "0\nBLOCK\n"), 3) << block_section;
    EXPECT_EQ(count(block_section, "2\npump\n"), 1) << block_section;
    EXPECT_EQ(count(block_section, "2\npump_2\n"), 1);
    EXPECT_EQ(count(block_section, "2\nPUMP_3\n"), 1);
    EXPECT_EQ(count(block_section, "11\n2\n"), 1) << "b/pump's own line";
    const std::string ents = entities_of(dxf);
    EXPECT_EQ(count(ents, "0\nINSERT\n"), 4) << "the exploded instance is no INSERT\n" << ents;
    EXPECT_EQ(count(ents, "2\npump\n"), 2);
    // Both scales follow the name when they differ from 1. In the mirrored instance group 42 comes
    // directly after the name, so the x scale of 1 is left out.
    EXPECT_EQ(count(ents, "2\npump_2\n41\n2\n42\n2\n"), 1) << ents;
    EXPECT_EQ(count(ents, "2\npump\n42\n-1\n"), 1) << "mirrored: y scale negated";
    // A plain return and not a skip: the group checks above have already run and should count as a
    // pass without ezdxf.
    if (ezdxf_python().empty()) return;
    int status = 0;
    const std::string out = run_ezdxf(dir.string(), R"(
doc = ezdxf.readfile(')" + file("out.dxf") + R"(')
print('errors', len(doc.audit().errors))
for e in doc.modelspace().query('INSERT'):
    print('insert', e.dxf.name, len(doc.blocks.get(e.dxf.name)))
)",
                                      &status);
    EXPECT_NE(out.find("errors 0\n"), std::string::npos) << out;
    EXPECT_EQ(count(out, "insert "), 4) << out;
    EXPECT_EQ(count(out, " 1\n"), 4) << "every block holds its line\n" << out;
}

}  // namespace

namespace {

class DxfDimensions : public DxfWrite {
protected:
    // Adds to the DXF commands instead of replacing them, since the test needs to draw a dimension
    // and export it in one session.
    void register_commands() override {
        DxfWrite::register_commands();
        objects_register_dimparams();
        objects_register_dimensions();
    }
};

TEST_F(DxfDimensions, ADimensionIsWrittenAsTheLinesArrowsAndTextItShows) {
    // Measures from (0, 0) to (100, 0) with the dimension line placed through (40, 20). Precision
    // 2 is why the text must read 100.00 and not 100.
    run("Draw LinearDim Horizontal Precision 2 : X 0 Y 0 X 100 Y 0 X 40 Y 20 \n");
    ASSERT_EQ(entity_count(), 1) << console_text();
    const std::string ents = entities_of(export_drawing());
    EXPECT_EQ(count(ents, "0\nLINE\n"), 4) << "the dimension line in two pieces and two extension lines\n" << ents;
    EXPECT_EQ(count(ents, "0\nTEXT\n"), 1) << ents;
    EXPECT_NE(ents.find("1\n100.00\n"), std::string::npos) << ents;
    // Either form of arrowhead is accepted, so the two counts are added before comparing.
    EXPECT_GE(count(ents, "0\nSOLID\n") + count(ents, "0\nPOLYLINE\n"), 2) << "two arrowheads\n" << ents;
    if (ezdxf_python().empty()) return;
    int status = 0;
    const std::string out = run_ezdxf(
        dir.string(), "doc = ezdxf.readfile('" + file("out.dxf") + "')\nprint('errors', len(doc.audit().errors))\n",
        &status);
    EXPECT_NE(out.find("errors 0\n"), std::string::npos) << out;
}

}  // namespace
