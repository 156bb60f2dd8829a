/*
 * Builds drawing databases for the tests, turns them into comparable text and handles file images.
 * Context owns the database the other helpers work on. buildRichDrawing calls addViewports first,
 * then creates entities with their records, and links them only once they all exist. dumpDrawing
 * and missingInverse walk the same entities and records, one to print them and the other to check
 * the links. For altered files the order is readFile, change the bytes, resealImage, writeFile.
 */
#include "fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

// The context must be all zero before dbInitDB sees it, hence calloc. It therefore has to be given
// back with free, not delete.
Context::Context() : d(static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)))) { dbInitDB(d); }

// The database goes first, because releasing it still needs the context it hangs on.
Context::~Context() {
    dbReleaseDatabase(d);
    std::free(d);
}

// Status bits and the element handle are not printed, so two drawings that differ only there
// compare equal. A text record of type 12, sub 2, holding "R" comes out as "R12/2:52.0.", its
// bytes in hex with the closing zero included.
std::string dumpDrawing(DrawingContext* d) {
    std::ostringstream o;
    for (int i = 0; i < 256; ++i) o << std::hex << d->layer_table[i] << ',';
    o << '\n';
    // Entity 0 starts the walk and a returned 0 ends it.
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        EntityHeader* h = dbEntityHeader(d, e);
        // The number base sticks to the stream, so each part sets its own: the layer table before
        // this line leaves it at hex.
        o << std::dec << "E" << e << " t" << h->type << " l" << h->layer << " v" << h->viewport << " d" << h->depth
          << " b" << dbBlanked(d, e) << " s" << h->selection << " w" << h->base->linked_id << '/' << h->base->scratch
          << '/' << h->base->words[0] << '/' << h->base->words[1] << '\n';
        for (int n = 1;; ++n) {
            // Type 0 and sub 0 match every record, so n counts through all records of the entity
            // from 1 until null comes back.
            Srec* r = dbGetSrec(d, e, 0, 0, n);
            if (!r) break;
            o << "  R" << r->type << '/' << r->sub << ':';
            for (int i = 0; i < r->length; ++i) o << std::hex << int(r->data[i]) << '.';
            o << std::dec << '\n';
        }
    }
    return o.str();
}

// For each list entry the named entity is searched for a list of the opposite type and the same
// kind that names this one back. If entity 1025 has a type 13 list of kind 7 naming 1026, then
// 1026 needs a type 15 list of kind 7 naming 1025.
std::string missingInverse(DrawingContext* d) {
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        for (int n = 1;; ++n) {
            Srec* r = dbGetSrec(d, e, 0, 0, n);
            if (!r) break;
            // Only list records count. Sub 0 is left out because as a search key it would match
            // every kind.
            if (r->type < 13 || r->type > 15 || r->sub == 0) continue;
            // Types 13 and 15 answer each other, and 14 answers itself.
            int inverse = r->type == 13 ? 15 : r->type == 15 ? 13 : 14;
            for (int i = 0; i < MemberList::count(r->length); ++i) {
                int other = MemberList::entry(r->data, r->length, i);
                bool found = false;
                // The answer may stand in any of several records of that type and kind, so all are
                // tried until one names e.
                for (int m = 1; !found; ++m) {
                    Srec* q = dbGetSrec(d, other, inverse, r->sub, m);
                    if (!q) break;
                    for (int k = 0; k < MemberList::count(q->length); ++k)
                        if (MemberList::entry(q->data, q->length, k) == e) found = true;
                }
                if (!found)
                    return "entity " + std::to_string(e) + " list " + std::to_string(r->type) + " kind " +
                           std::to_string(r->sub) + " names " + std::to_string(other);
            }
        }
    }
    return "";
}

// Needs a database without viewports, because tests rely on the sheet being entity 2 and the
// detail entity 3. A failed ASSERT_EQ leaves only this helper, and the caller runs on.
void addViewports(DrawingContext* d) {
    ViewportData sheet{};
    std::strcpy(sheet.name, "SHEET");
    sheet.width = 841.0;
    sheet.height = 594.0;
    sheet.reserved2 = 1.0;
    sheet.shown = 1;
    ASSERT_EQ(dbNewViewport(d, &sheet, 1.0, 0), 2);
    // The viewport conversion test works out its expected points from these values together with
    // the scale of 2, so a change here must be carried over there.
    ViewportData detail{};
    std::strcpy(detail.name, "DETAIL");
    detail.width = 20.0;
    detail.height = 10.0;
    detail.units = 1;  // centimetres
    detail.origin_x = 5.0;
    detail.origin_y = 2.0;
    detail.shown = 1;
    detail.sheet_x = 100.0;
    detail.sheet_y = 50.0;
    // With -1 the database picks the number, here viewport 1, while the sheet asked for 0.
    ASSERT_EQ(dbNewViewport(d, &detail, 2.0, -1), 3);
}

// Returns 0 and adds nothing when the database has no free number. Viewport and depth stay as
// dbNewEntity left them, unlike in newTyped.
int addLine(DrawingContext* d, double x0, double y0, double x1, double y1, int layer) {
    int e = dbNewEntity(d);
    if (!e) return 0;
    dbSetType(d, e, EntityType::LINE);
    dbSetLayer(d, e, layer);
    Point2 pts[2] = {{x0, y0}, {x1, y1}};
    dbAddSrec(d, e, RecordType::COORDINATE_LIST, 0, sizeof pts, pts);
    FontData pen = FontData::make(2, 3);
    dbAddSrec(d, e, RecordType::FONT_DATA, kFontDataPen, sizeof pen, &pen);
    return e;
}

// Puts the entity on viewport 0, the sheet. It expects that an entity number is still free.
static int newTyped(DrawingContext* d, int type, int layer, int depth) {
    int e = dbNewEntity(d);
    dbSetType(d, e, type);
    dbSetViewport(d, e, 0);
    dbSetLayer(d, e, layer);
    dbSetDepth(d, e, depth);
    return e;
}

// The closing zero is stored as part of the record, so "PUMP" takes 5 bytes and can be read back
// as a C string.
static void addText(DrawingContext* d, int e, int type, int sub, const char* text) {
    dbAddSrec(d, e, type, sub, static_cast<int>(std::strlen(text) + 1), text);
}

// Needs a freshly initialised database: the viewports must get entities 2 and 3. The entities then
// number from 1025 in the order of creation, which is also the order of the result, from the line
// at 1025 to the point at 1039.
std::vector<int> buildRichDrawing(DrawingContext* d) {
    std::vector<int> made;
    addViewports(d);
    // Entries 0 to 3 become 0x0001, 0x8002, 0x8003 and 0x0004. All 256 differ and the top bit is
    // set in some only, so a lost or shifted entry shows. The low part ends at 0x0100 and never
    // touches the top bit.
    for (int i = 0; i < 256; ++i) d->layer_table[i] = static_cast<uint16_t>((i % 3 ? 0x8000 : 0) | (i + 1));

    PartStatus ps{kPartStatusDefault};
    dbAddSrec(d, 1, RecordType::PART_STATUS, 0, sizeof ps, &ps);
    DisplayColourTable colours{};
    // Entry 1 is 0x00010203 and entry 2 is 0x00020406. The unsigned product wraps where a signed
    // one could overflow.
    for (int i = 0; i < kDisplayColourCount; ++i) colours.colours[i] = 0x00010203u * static_cast<uint32_t>(i);
    dbAddSrec(d, 1, RecordType::DISPLAY_COLOUR_TABLE, 0, sizeof colours, &colours);
    addText(d, 1, RecordType::BACKGROUND_IMAGE, 1, "$HOME/back.png");
    unsigned char image[56] = {'D', 'e', 'f', 'a', 'u', 'l', 't'};
    dbAddSrec(d, 1, RecordType::DRAWING_PARAMETERS, 5, sizeof image, image);
    ViewportGrid grid{};
    grid.flags = kGridSnap | kGridDisplayed | kGridRectangular;
    grid.dx = grid.dy = 2.0;
    dbAddSrec(d, 2, RecordType::VIEWPORT_GRID, 0, sizeof grid, &grid);

    int line = addLine(d, 0, 0, 10, 5, 7);
    made.push_back(line);

    int str = newTyped(d, EntityType::STRING, 1, -5);
    Point2 pts[3] = {{0, 0}, {1, 1}, {2, 0.5}};
    dbAddSrec(d, str, RecordType::COORDINATE_LIST, 0, sizeof pts, pts);
    unsigned char kdfont[152];
    // The cast keeps the low byte, so index 37 gives 259 and stores 3. As 7 is odd, no value
    // repeats within the 152 bytes.
    for (int i = 0; i < 152; ++i) kdfont[i] = static_cast<unsigned char>(i * 7);
    dbAddSrec(d, str, RecordType::FONT_DATA, kFontDataKdFont, sizeof kdfont, kdfont);
    double hide[4] = {0.1, 0.2, 0.5, 0.75};
    dbAddSrec(d, str, RecordType::HIDE_LIST, 0, sizeof hide, hide);
    made.push_back(str);

    int arc = newTyped(d, EntityType::ARC, 2, 3);
    Point2 centre{4, 4};
    dbAddSrec(d, arc, RecordType::COORDINATE_LIST, 1, sizeof centre, &centre);
    ArcParameters ap{2.5, 0.25, 3.0};
    dbAddSrec(d, arc, RecordType::ARC_PARAMETERS, 0, sizeof ap, &ap);
    made.push_back(arc);

    int ell = newTyped(d, EntityType::ELLIPSE, 2, 0);
    dbAddSrec(d, ell, RecordType::COORDINATE_LIST, 0, sizeof centre, &centre);
    EllipseParameters ep{5, 2, 0.3, 0, 6.2};
    dbAddSrec(d, ell, RecordType::ELLIPSE_PARAMETERS, 0, sizeof ep, &ep);
    made.push_back(ell);

    int bs = newTyped(d, EntityType::BSPLINE, 3, 0);
    dbAddSrec(d, bs, RecordType::COORDINATE_LIST, kCoordClosedCurve, sizeof pts, pts);
    BsplineDegree deg{3};
    dbAddSrec(d, bs, RecordType::BSPLINE_DEGREE, 0, sizeof deg, &deg);
    CurveParameters cp{0.0, 1.0};
    dbAddSrec(d, bs, RecordType::CURVE_PARAMETERS, 0, sizeof cp, &cp);
    made.push_back(bs);

    int hatch = newTyped(d, EntityType::XHATCH, 4, 0);
    // Two records of one type that differ in sub alone: both the sub and the record order must be
    // kept to tell boundary from hole.
    dbAddSrec(d, hatch, RecordType::COORDINATE_LIST, kCoordOuterBoundary, sizeof pts, pts);
    dbAddSrec(d, hatch, RecordType::COORDINATE_LIST, kCoordHole, sizeof pts, pts);
    XhatchData xd{1.5, 0.7};
    dbAddSrec(d, hatch, RecordType::XHATCH_DATA, 0, sizeof xd, &xd);
    made.push_back(hatch);

    int poly = newTyped(d, EntityType::POLYGON, 4, 0);
    dbAddSrec(d, poly, RecordType::COORDINATE_LIST, kCoordOuterBoundary, sizeof pts, pts);
    unsigned char fill[42] = {1, 2, 3};
    dbAddSrec(d, poly, RecordType::FONT_DATA, kFontDataPatternFill, sizeof fill, fill);
    made.push_back(poly);

    // A symbol with a terminal, a text node on the terminal and its text,
    // and a netline between two terminals.
    int sym = newTyped(d, EntityType::SYMBOL, 5, 0);
    dbAddSrec(d, sym, RecordType::COORDINATE_LIST, 0, sizeof centre, &centre);
    unsigned char symp[40] = {9};
    dbAddSrec(d, sym, RecordType::SYMBOL_PARAMETERS, 0, sizeof symp, symp);
    addText(d, sym, RecordType::TEXT_STRING, 0, "PUMP");
    dbEntityHeader(d, sym)->base->linked_id = 0;
    // These base words are written directly, not through a record. A value other than zero makes
    // its loss visible in the dump.
    dbEntityHeader(d, sym)->base->scratch = 77;
    made.push_back(sym);

    int term1 = newTyped(d, EntityType::TERMINAL, 5, 0);
    dbAddSrec(d, term1, RecordType::COORDINATE_LIST, 0, sizeof centre, &centre);
    unsigned char tt[8] = {1, 0, 2, 0};
    dbAddSrec(d, term1, RecordType::TERMINAL_TYPE, 0, sizeof tt, tt);
    int term2 = newTyped(d, EntityType::TERMINAL, 5, 0);
    dbAddSrec(d, term2, RecordType::COORDINATE_LIST, 0, sizeof centre, &centre);
    int tnode = newTyped(d, EntityType::TNODE, 5, 0);
    dbAddSrec(d, tnode, RecordType::COORDINATE_LIST, 0, sizeof centre, &centre);
    int text = newTyped(d, EntityType::TEXT, 6, 1);
    dbAddSrec(d, text, RecordType::COORDINATE_LIST, 0, sizeof centre, &centre);
    unsigned char tp[68] = {4, 0, 0, 0, 1};
    dbAddSrec(d, text, RecordType::TEXT_PARAMETERS, 0, sizeof tp, tp);
    addText(d, text, RecordType::TEXT_STRING, 0, "P-101");
    int net = newTyped(d, EntityType::NETLINE, 8, 0);
    dbAddSrec(d, net, RecordType::COORDINATE_LIST, 0, sizeof pts, pts);
    made.insert(made.end(), {term1, term2, tnode, text, net});

    int dim = newTyped(d, EntityType::DIMENSION, 9, 0);
    unsigned char dp[48] = {3}, ds[104] = {1, 2};
    dbAddSrec(d, dim, RecordType::DIMENSION_PARAMETERS, 0, sizeof dp, dp);
    dbAddSrec(d, dim, RecordType::DIMENSION_STRUCTURE, 0, sizeof ds, ds);
    addText(d, dim, RecordType::TEXT_STRING, 2, "R");
    made.push_back(dim);

    int pt = newTyped(d, EntityType::CPOINT, 0, 0);
    dbAddSrec(d, pt, RecordType::COORDINATE_LIST, 0, sizeof centre, &centre);
    addText(d, pt, RecordType::RAVONA_MMI_PARAMETER, 0, "TAG=FIC101");
    unsigned char marker[12] = {5, 5};
    dbAddSrec(d, pt, RecordType::IMPORT_MARKER, 0, sizeof marker, marker);
    // Stored with length 3, so without the closing zero that addText would include.
    dbAddSrec(d, pt, RecordType::RAVONA_ANIMATED_GRAPHIC, 0, 3, "abc");
    dbAddSrec(d, pt, RecordType::UNKNOWN, 7, 0, nullptr);  // an empty record survives too
    made.push_back(pt);

    // Lists hold entity numbers as int16_t. The highest number, 32767, just fits, so the casts
    // lose nothing.
    int16_t one[1];
    one[0] = static_cast<int16_t>(text);
    dbConnect(d, tnode, one, 1, RecordType::CHILD_LIST, kLinkLabelText);
    one[0] = static_cast<int16_t>(tnode);
    dbConnect(d, term1, one, 1, RecordType::CHILD_LIST, kLinkTextNode);
    int16_t parts[2] = {static_cast<int16_t>(term1), static_cast<int16_t>(term2)};
    dbConnect(d, sym, parts, 2, RecordType::CHILD_LIST, kLinkSymbolParts);
    int16_t exploded[2] = {static_cast<int16_t>(line), static_cast<int16_t>(str)};
    dbConnect(d, sym, exploded, 2, RecordType::CHILD_LIST, kLinkExplodedParts);
    one[0] = static_cast<int16_t>(net);
    dbConnect(d, term1, one, 1, RecordType::CHILD_LIST, kLinkNetStart);
    dbConnect(d, term2, one, 1, RecordType::CHILD_LIST, kLinkNetEnd);
    one[0] = static_cast<int16_t>(dim);
    // Entity 3 is the detail viewport made by addViewports.
    dbConnect(d, 3, one, 1, RecordType::CHILD_LIST, kLinkViewportTie);
    int16_t group[3] = {static_cast<int16_t>(arc), static_cast<int16_t>(ell), static_cast<int16_t>(poly)};
    // An equal list has no owner, so 0 stands in the owner's place and the three members are named
    // together.
    dbConnect(d, 0, group, 3, RecordType::EQUAL_LIST, kLinkUserGroup);
    one[0] = static_cast<int16_t>(hatch);
    // The one link here made from the child's side: the curve names the hatch as its parent.
    dbConnect(d, bs, one, 1, RecordType::PARENT_LIST, kLinkUserGroup);

    int32_t ints[2] = {10, -20};
    double reals[2] = {1.25, -3.5};
    // Count and Weight are defined with their types beforehand, while SymName and Snap are added
    // below without that step. Snap has a count of 0 and no values.
    dbNewAttrEntity(d, "Count", kAttrInteger);
    dbNewAttrEntity(d, "Weight", kAttrReal);
    dbAddAttr(d, line, "Count", 2, ints);
    dbAddAttr(d, line, "Weight", 2, reals);
    dbAddAttr(d, sym, "SymName", 1, "pump.sym");
    dbAddAttr(d, pt, "Snap", 0, nullptr);

    dbBlank(d, ell);
    return made;
}

// mkdtemp writes the unique name over the XXXXXX, so it needs the string's own writable buffer. On
// failure the test is marked failed and an empty path returned. The caller removes the folder.
std::filesystem::path freshFolder(const std::string& tag) {
    std::string tmpl = (std::filesystem::temp_directory_path() / ("lumdb-" + tag + "-XXXXXX")).string();
    char* made = mkdtemp(tmpl.data());
    EXPECT_NE(made, nullptr);
    return made ? std::filesystem::path(made) : std::filesystem::path();
}

// Reads through the stream buffer, which keeps whitespace bytes. A file that cannot be opened
// gives an empty vector.
std::vector<unsigned char> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The folder must already exist.
void writeFile(const std::filesystem::path& p, const std::vector<unsigned char>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Works bit by bit from the low end, starting from all ones and inverting the result. The nine
// characters "123456789" give 0xCBF43926, and no bytes at all give 0.
uint32_t testCrc32(const unsigned char* p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // When the low bit is set, 0 minus 1 becomes a mask of all ones and the polynomial is
        // applied; otherwise the mask is 0 and the step is only a shift.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The sum covers everything but the last four bytes and is stored there low byte first: 0x11223344
// becomes 44 33 22 11. Call it after the last change to the image, as any later change makes the
// sum wrong again.
void resealImage(std::vector<unsigned char>& image) {
    ASSERT_GE(image.size(), 4u);
    uint32_t c = testCrc32(image.data(), image.size() - 4);
    for (int i = 0; i < 4; ++i)
        image[image.size() - 4 + static_cast<size_t>(i)] = static_cast<unsigned char>(c >> (8 * i));
}
