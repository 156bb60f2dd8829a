// Strings, polygons and boxes drawn from the start-up file; the saved
// file's records are read back.
#include <cstring>

#include "tests/programs/program.h"

namespace {

using Points = std::vector<Point2>;

// One drawn entity reduced to what the test compares. The same type serves both sides: kRows
// states the wanted values and expect_every_row fills another from the saved file.
struct Saved {
    int type;
    int layer;
    std::vector<Points> loops;  // STRING: its list; POLYGON: outer boundary, then holes
    // True when a 42-byte pattern-fill record was found on the entity. The Filled box in kRows is
    // a POLYGON and still expects false here.
    bool filled;
    // This and fill_colour stay 0 when there is no such record, so unfilled entities compare equal
    // without a special case.
    uint16_t fill_flags;
    int16_t fill_colour;
};

// One command line per row, with the entities it leaves in the drawing.
struct Row {
    // Ends in a newline, because every_row joins the commands with nothing between them.
    const char* command;
    std::vector<Saved> made;
};

// The rows share one drawing, so their order matters. The Offset 5 row picks the string of the
// first row at (30, 10) and the side at (30, 20): the level run moves from y 10 to 15 and the
// upright one from x 60 to 55. Polygon loops are closed by repeating the first point, so 4 picks
// give 5 points. A box has 6 points, as it starts and ends in the middle of its lower edge: with
// Corner 3 the pick (500, 500) is the lower left corner, without Corner the pick (600, 600) is the
// centre, giving x 595 to 605 and y 598 to 602.
const Row kRows[] = {
    {"Draw String Layer 4 : X 10 Y 10 X 60 Y 10 X 60 Y 40 \n",
     {{EntityType::STRING, 4, {{{10, 10}, {60, 10}, {60, 40}}}, false, 0, 0}}},
    {"Draw String Offset 5 : X 30 Y 10 X 30 Y 20 \n",
     {{EntityType::STRING, 0, {{{10, 15}, {55, 15}, {55, 40}}}, false, 0, 0}}},
    {"Draw Polygon Colour 6 : X 200 Y 200 X 300 Y 200 X 300 Y 300 X 200 Y 300 : X 220 Y 220 X 240 Y 220 "
     "X 240 Y 240 \n",
     {{EntityType::POLYGON,
       0,
       {{{200, 200}, {300, 200}, {300, 300}, {200, 300}, {200, 200}}, {{220, 220}, {240, 220}, {240, 240}, {220, 220}}},
       true,
       0x160,
       6}}},
    {"Draw Box Width 10 Height 4 Corner 3 : X 500 Y 500 \n",
     {{EntityType::STRING,
       0,
       {{{505, 500}, {500, 500}, {500, 504}, {510, 504}, {510, 500}, {505, 500}}},
       false,
       0,
       0}}},
    {"Draw Box Layer 2 Width 10 Height 4 Filled : X 600 Y 600 \n",
     {{EntityType::POLYGON,
       2,
       {{{600, 598}, {595, 598}, {595, 602}, {605, 602}, {605, 598}, {600, 598}}},
       false,
       0,
       0}}},
};

// Joins all rows into the input of a single run, then saves and exits. A new row is picked up here
// and in expect_every_row without further changes.
std::string every_row() {
    std::string rc;
    for (const Row& r : kRows) rc += r.command;
    return rc + "SaveAs Graphic File {home}/shapes.vzd :\nExit Quarn :\n";
}

// Reads the entities back in database order and compares them by position with the rows' entities
// laid end to end. An entity too many or too few therefore fails on the count before any fields
// are compared.
void expect_every_row(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    std::vector<Saved> got;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int type = dbEntityType(d, e);
        // These belong to the drawing itself and no row lists them; counting them would shift
        // every later comparison.
        if (type == EntityType::DRAWING || type == EntityType::VIEWPORT) continue;
        Saved m{type, dbEntityLayer(d, e), {}, false, 0, 0};
        if (type == EntityType::POLYGON) {
            m.loops.push_back(s.points(e, kCoordOuterBoundary, 1));
            // Holes are numbered from 1 with no stored count to go by, so the first empty list
            // ends the loop.
            for (int n = 1;; ++n) {
                Points h = s.points(e, kCoordHole, n);
                if (h.empty()) break;
                m.loops.push_back(h);
            }
        } else {
            m.loops.push_back(s.points(e, kCoordPlain, 1));
        }
        int length = 0;
        // The length is checked before the bytes are read, so a record of another size leaves the
        // entity marked as unfilled.
        const unsigned char* fill = dbGetSrecData(d, e, RecordType::FONT_DATA, kFontDataPatternFill, 1, &length);
        if (fill && length == 42) {
            m.filled = true;
            // The record is a plain byte buffer; copying avoids reading a 16-bit value through a
            // pointer that may not be aligned for it.
            std::memcpy(&m.fill_flags, fill + 2, 2);
            std::memcpy(&m.fill_colour, fill + 4, 2);
        }
        got.push_back(m);
    }
    std::vector<Saved> want;
    for (const Row& r : kRows) want.insert(want.end(), r.made.begin(), r.made.end());
    // ASSERT rather than EXPECT, here and on the loop and point counts below: it leaves the
    // function, and the indexing that follows relies on equal sizes.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("entity " + std::to_string(i));
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].layer, want[i].layer);
        EXPECT_EQ(got[i].filled, want[i].filled);
        EXPECT_EQ(got[i].fill_flags, want[i].fill_flags);
        EXPECT_EQ(got[i].fill_colour, want[i].fill_colour);
        ASSERT_EQ(got[i].loops.size(), want[i].loops.size());
        for (size_t k = 0; k < want[i].loops.size(); ++k) {
            ASSERT_EQ(got[i].loops[k].size(), want[i].loops[k].size()) << "loop " << k;
            for (size_t j = 0; j < want[i].loops[k].size(); ++j) {
                EXPECT_NEAR(got[i].loops[k][j].x, want[i].loops[k][j].x, 1e-6) << "loop " << k << " point " << j;
                EXPECT_NEAR(got[i].loops[k][j].y, want[i].loops[k][j].y, 1e-6) << "loop " << k << " point " << j;
            }
        }
    }
}

// The names every line-style (Font data sub 3) and fill (sub 4) record of a
// saved drawing holds, in the order of the entities: "style:", "pattern:"
// or "fill:" before each.
std::vector<std::string> style_and_fill_names(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    std::vector<std::string> names;
    // Stops at the terminator or at the end of the field, whichever comes first, so a name that
    // fills its field without a terminator does not run into the bytes behind it.
    auto field = [](const unsigned char* at, size_t size) {
        return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), size));
    };
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        int length = 0;
        if (const unsigned char* k = dbGetSrecData(d, e, RecordType::FONT_DATA, kFontDataKdFont, 1, &length);
            k && length == 152) {
            // Bit 2 of the first byte decides which of the two names counts; an entity adds one of
            // them, not both.
            if (k[0] & 2) names.push_back("style:" + field(k + 9, 33));
            else names.push_back("pattern:" + field(k + 42, 34));
        }
        // Looked up after the style record, so an entity with both lists its style or pattern
        // before its fill. The name field takes bytes 8 to 41, exactly the end of the 42-byte
        // record.
        if (const unsigned char* f = dbGetSrecData(d, e, RecordType::FONT_DATA, kFontDataPatternFill, 1, &length);
            f && length == 42)
            names.push_back("fill:" + field(f + 8, 34));
    }
    return names;
}

// Sized to sit on the limits: 32 bytes just fit a soft font name. With "R" added, 33 bytes are too
// long for a font but just fit a pattern. With one more umlaut, 34 bytes are too long for a
// pattern, and a cut at 33 would split that letter.
const std::string kUmlauts16 =
    "\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4";  // 32 bytes

// Built at start-up by calling every_row and copying kUmlauts16, so kRows and kUmlauts16 must stay
// defined above it.
const std::vector<ProgramCase> kStrings = {
    {.name = "StringsPolygonsAndBoxesReachTheSavedDrawing",
     .launches = {{.keldarc = every_row(), .drawings = {{"shapes.vzd", expect_every_row}}}}},
    // A box without a width or a height is refused before any pick, each
    // time with a word; its picks on the line are not read as a command.
    {.name = "BoxesWithoutWidthOrHeightAreRefused",
     .launches = {{.keldarc = "Draw Box : X 10 Y 10 \n"
                              "Draw Box Width 10 : X 20 Y 20 \n"
                              "Draw Box Height 4 Filled : X 30 Y 30 \n"
                              "Draw Box Width 10 Height 0 : X 40 Y 40 \n"
                              "Draw Box Width 10 Height 4 : X 50 Y 50 \n"
                              "SaveAs Graphic File {home}/boxes.vzd :\nExit Quarn :\n",
                   .drawings = {{"boxes.vzd",
                                 [](const SavedDrawing& s) {
                                     // The third command asks for a filled box, which would be
                                     // saved as a POLYGON; none may appear.
                                     EXPECT_EQ(s.entities(EntityType::POLYGON).size(), 0u);
                                     ASSERT_EQ(s.entities(EntityType::STRING).size(), 1u);
                                     // The one box with both sizes, unfilled and closed, has the
                                     // same 6 points as the boxes in kRows.
                                     EXPECT_EQ(s.points(s.entities(EntityType::STRING)[0], kCoordPlain, 1).size(), 6u);
                                 }}},
                   .check =
                       [](ProgramRun&, const RunResult& r) {
                           const std::string said = "Give the size of the box: a width and a height other than 0.";
                           size_t n = 0;
                           for (size_t at = r.out.find(said); at != std::string::npos; at = r.out.find(said, at + 1))
                               ++n;
                           // One refusal each for no sizes, width only, height only and height 0.
                           EXPECT_EQ(n, 4u) << r.out;
                       }}}},
    // Soft-font and pattern names longer than their fields are refused with
    // the limit in bytes, and the command draws or defines nothing; a name
    // that fits is kept whole. 17 two-byte letters would have been cut
    // inside the last one.
    {.name = "LongSoftFontAndPatternNamesAreRefusedNotCut",
     .launches = {{.keldarc = "Define SoftFont Name " + kUmlauts16 +
                              " Style Width 1 :\n"
                              "Define SoftFont Name " +
                              kUmlauts16 +
                              "R Style Width 1 :\n"
                              "Draw Line Style Name " +
                              kUmlauts16 +
                              "R : X 10 Y 0 X 20 Y 0 \n"
                              "Draw Line Style Name " +
                              kUmlauts16 +
                              " : X 10 Y 10 X 20 Y 10 \n"
                              "Draw Line Style Width 1 Pattern " +
                              kUmlauts16 +
                              "R : X 10 Y 20 X 20 Y 20 \n"
                              "Draw Line Style Width 1 Pattern " +
                              kUmlauts16 +
                              "\u00e4 : X 10 Y 30 X 20 Y 30 \n"
                              "Draw Box Width 10 Height 4 Filled Pattern " +
                              kUmlauts16 +
                              "R : X 50 Y 50 \n"
                              "Draw Box Width 10 Height 4 Filled Pattern " +
                              kUmlauts16 +
                              "\u00e4 : X 70 Y 50 \n"
                              "Draw Polygon Pattern " +
                              kUmlauts16 +
                              "\u00e4 : X 200 Y 200 X 300 Y 200 X 300 Y 300 \n"
                              "Draw Line : X 0 Y 40 X 5 Y 40 \n"
                              "SaveAs Graphic File {home}/styles.vzd :\nExit Quarn :\n",
                   .out = {"The soft font name \"" + kUmlauts16 + "R\" is too long: 33 bytes, at most 32 fit",
                           "The pattern name \"" + kUmlauts16 + "\u00e4\" is too long: 34 bytes, at most 33 fit"},
                   .drawings = {{"styles.vzd",
                                 [](const SavedDrawing& s) {
                                     // Five Draw Line commands, less the 33-byte style name and
                                     // the 34-byte pattern name.
                                     EXPECT_EQ(s.entities(EntityType::LINE).size(), 3u);
                                     EXPECT_EQ(s.entities(EntityType::POLYGON).size(), 1u);  // the box that fits
                                     // In the order the entities were drawn. The plain line at the
                                     // end must add no name.
                                     const std::vector<std::string> want = {"style:" + kUmlauts16,
                                                                            "pattern:" + kUmlauts16 + "R",
                                                                            "fill:" + kUmlauts16 + "R"};
                                     EXPECT_EQ(style_and_fill_names(s), want);
                                 }}},
                   .check =
                       [](ProgramRun&, const RunResult& r) {
                           const std::string said = "The pattern name \"" + kUmlauts16 + "\u00e4\" is too long";
                           size_t n = 0;
                           for (size_t at = r.out.find(said); at != std::string::npos; at = r.out.find(said, at + 1))
                               ++n;
                           // The 34-byte pattern is tried on a line, a box and a polygon, and each
                           // must be refused separately.
                           EXPECT_EQ(n, 3u) << r.out;
                       }}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Strings, kStrings);
