// Sheets and viewports defined, changed and deleted, grids and named images
// set; the console and the saved drawing show the outcome, and undo brings
// the earlier state back.
#include <cctype>
#include <cstring>

#include "tests/programs/program.h"

namespace {

// Ends a script by saving the drawing under the run's folder and leaving the program. The lines
// passed in must end at a finished command with a newline, since SaveAs is appended right behind
// them. The saved name has to be the one the case lists under drawings or files, or the checks
// look for a drawing that was not written.
std::string saving(const std::string& lines, const std::string& saved) {
    return lines + "SaveAs Graphic File {home}/" + saved + " :\nExit Quarn :\n";
}

// Reads the record of viewport v out of a saved drawing. v counts from 0, the sheet; entity
// numbers start at kFirstViewportEntity, so the two are added for the lookup.
ViewportData view(const SavedDrawing& s, int v) {
    ViewportData rec{};
    // EXPECT and not ASSERT, because a fatal assertion can only return from a void function. When
    // the record cannot be read the failure is noted with the viewport's number and the caller's
    // comparisons still run, on a record that began as zeros.
    EXPECT_TRUE(recordRead(dbGetSrec(s.context(), v + kFirstViewportEntity, RecordType::VIEWPORT_DATA, 0, 1), &rec))
        << "viewport " << v;
    return rec;
}

// A viewport window on an A1 sheet: (100, 100) to (300, 250) at scale 2, the
// model origin picked at (150, 150).
const std::string kDetail = "Define Viewport Name Detail Scale 2 : X 100 Y 100 X 300 Y 250 X 150 Y 150 \n";

// A drawing with a viewport whose line is linked to a line on the sheet, an
// attribute on it, and a label on the sheet tied to the viewport: the
// viewport's line, the sheet's line and the tied label are the first three
// ordinary entities.
constexpr int kInside = kFirstOrdinaryEntity, kOutside = kFirstOrdinaryEntity + 1, kTied = kFirstOrdinaryEntity + 2;

// Adds a horizontal line from (10, y) to (60, y) directly through the database and returns its
// entity number, which the caller compares with the number it expects. viewport is the viewport's
// number, 0 for the sheet and 1 for Detail, not its entity number.
int line(DrawingContext* d, int viewport, double y) {
    const int e = dbNewEntity(d);
    dbSetType(d, e, EntityType::LINE);
    dbSetViewport(d, e, viewport);
    // Two points as x, y pairs. sizeof pts below is taken on the array itself, so all four doubles
    // go into the record.
    const double pts[4] = {10, y, 60, y};
    dbAddSrec(d, e, RecordType::COORDINATE_LIST, 0, sizeof pts, pts);
    return e;
}

// Runs as the prepare step of the cases that open linked.vzd. It builds the drawing with database
// calls instead of commands, so the entity numbers and each link are known exactly to the checks
// made after the program has run.
void make_linked_drawing(ProgramRun& run) {
    // The context starts as zeros from calloc, so it goes back with std::free, and only after
    // dbReleaseDatabase has released what the database holds.
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    // Entry i becomes 0x8001 + i: layer 0 gets 0x8001 and layer 255 gets 0x8100.
    for (int i = 0; i < 256; ++i) d->layer_table[i] = uint16_t(0x8000 + i + 1);
    // The same record serves both viewports. What is not assigned again carries over from the
    // sheet to Detail: shown stays 1 and the units stay 0.
    ViewportData rec{};
    std::strcpy(rec.name, "SHEET");
    rec.width = 841;
    rec.height = 594;
    rec.shown = 1;
    ASSERT_NE(dbNewViewport(d, &rec, 1.0, 0), 0);
    std::strcpy(rec.name, "Detail");
    rec.width = 200;
    rec.height = 100;
    rec.sheet_x = 100;
    rec.sheet_y = 100;
    // The result is the entity number, not the viewport number: Detail is viewport 1 and entity 3.
    // The literal 3 in the tie below and in the checks on the saved drawings means this entity.
    ASSERT_EQ(dbNewViewport(d, &rec, 1.0, -1), 3);
    // Entity numbers follow the order of creation, so these three calls must keep their order and
    // nothing may create an ordinary entity before them. Otherwise the links below would join the
    // wrong entities.
    ASSERT_EQ(line(d, 1, 20), kInside);
    ASSERT_EQ(line(d, 0, 400), kOutside);
    // The tied entity is a LINE on the sheet like kOutside, so the drawing starts with three
    // lines. The checks by type count it among them.
    ASSERT_EQ(line(d, 0, 500), kTied);
    // Members are handed to dbConnect as a pointer to 16-bit entity numbers with a count, hence
    // the narrowed copies whose addresses are taken.
    const int16_t in16 = int16_t(kInside), tied16 = int16_t(kTied);
    // kOutside, which outlives Detail, is linked to kInside in two kinds of list and to kTied in
    // one. Deleting the viewport therefore has to clean several lists of an entity that stays.
    ASSERT_TRUE(dbConnect(d, kOutside, &in16, 1, RecordType::CHILD_LIST, kLinkUserGroup));
    ASSERT_TRUE(dbConnect(d, kOutside, &in16, 1, RecordType::EQUAL_LIST, kLinkUserGroup));
    ASSERT_TRUE(dbConnect(d, kOutside, &tied16, 1, RecordType::CHILD_LIST, kLinkUserGroup));
    ASSERT_TRUE(dbConnect(d, 3, &tied16, 1, RecordType::CHILD_LIST, kLinkViewportTie));
    // The attribute adds one more reference to kInside, from the definition of Tag, whose member
    // list is examined after the deletion.
    ASSERT_TRUE(dbAddAttr(d, kInside, "Tag", 1, "P-101"));
    ASSERT_EQ(dbSavePart(d, run.at("linked.vzd").c_str(), nullptr), DB_SAVE_OK);
    dbReleaseDatabase(d);
    std::free(d);
}

// The database check ran and found nothing in any of its checks.
void expect_verified(ProgramRun&, const RunResult& r) {
    const std::string& out = r.out;
    // Both counts come from the same phrase: checks counts each time it appears, clean only those
    // where the number before it is exactly 0.
    size_t checks = 0, clean = 0;
    for (size_t at = out.find("problems found."); at != std::string::npos; at = out.find("problems found.", at + 1)) {
        ++checks;
        // The character before the 0 must not be a digit: "0 problems found." is clean, while "10
        // problems found." also has "0 " in front but is not. The tests on at keep at - 2 and at -
        // 3 from wrapping below zero near the start of the output.
        if (at >= 2 && out.compare(at - 2, 2, "0 ") == 0 && (at < 3 || !std::isdigit(out[at - 3]))) ++clean;
    }
    // Without this floor, output in which no check reported at all would pass, as 0 equals 0.
    EXPECT_GE(checks, 2u);
    EXPECT_EQ(clean, checks);
}

// Expected sizes follow from sheet length times scale. Detail is 200 x 150 on the sheet, so at
// scale 2 it shows 400 x 300 of the model, and its origin lies (150 - 100) * 2 = 100 from the
// corner. With the corners changed to (50, 50) and (350, 300) that becomes 600 x 500 with the
// origin at (150 - 50) * 2 = 200. Edge, from (700, 500), is cut at the sheet's 841 x 594 and keeps
// 141 x 94.
const std::vector<ProgramCase> kViewports = {
    {.name = "SheetsFromTheTablesAndViewportsInOtherUnits",
     .launches = {{.keldarc = saving(
                       "Define Sheet Iso 4 Portrait :\nList Viewport :\n"
                       "Define Sheet Ansi 0 Convert 0 :\nList Viewport Sheet :\n"
                       "Define Sheet Iso 1 :\n" +
                           kDetail +
                           "List Viewport Name detail :\n"
                           "Change Viewport Name Detail Units 1 :\nList Viewport Name Detail :\n"
                           "Define Viewport Name DETAIL : X 10 Y 10 X 20 Y 20 :\n"                    // the name is taken
                           "Define Viewport Name abcdefghijklmnopqrstuvwx : X 10 Y 10 X 20 Y 20 :\n"  // 24 characters
                           "Define Viewport Name Edge : X 700 Y 500 X 900 Y 700 :\nList Viewport Name Edge :\n"
                           "Define Viewport Name Off : X 900 Y 10 X 950 Y 20 :\n"  // misses the sheet
                           "Change Viewport Name Sheet Scale 3 :\n"
                           "List Viewport Name Nothing :\n",
                       "views.vzd"),
                   .out = {"Viewport SHEET\nSize 210 x 297, scale 1, millimetres\n",
                           "Size 279.4 x 215.9, scale 1, millimetres\n",
                           "Viewport Detail\nSize 400 x 300, scale 2, millimetres\nModel origin 100, 100\n"
                           "Sheet position 100, 100\nShown\n",
                           "Viewport Detail\nSize 40 x 30, scale 2, centimetres\nModel origin 10, 10\n",
                           "A viewport named DETAIL exists already.",
                           "\"abcdefghijklmnopqrstuvwx\" is too long: 24 bytes, at most 23 fit",
                           "The window was clipped to the sheet.",
                           "Viewport Edge\nSize 141 x 94, scale 1, millimetres\n",
                           "The window lies outside the sheet.", "The sheet is changed by Change Sheet",
                           "There is no viewport named Nothing."},
                   .drawings = {{"views.vzd", [](const SavedDrawing& s) {
                                     int count = 0;
                                     // Goes through every viewport slot, so one left behind by a
                                     // refused definition (the taken name, the long name, the
                                     // window off the sheet) would be counted wherever it was put.
                                     for (int v = 0; v < kViewportCount; ++v)
                                         count += dbGetSrec(s.context(), v + kFirstViewportEntity, 1, 0, 1) ? 1 : 0;
                                     EXPECT_EQ(count, 3) << "the sheet, Detail and Edge";
                                     ViewportData detail = view(s, 1);
                                     EXPECT_STREQ(detail.name, "Detail");
                                     // The 400 millimetres of model are now stored as 40
                                     // centimetres. The change of units converts the numbers,
                                     // while the scale checked below stays 2.
                                     EXPECT_DOUBLE_EQ(detail.width, 40.0);
                                     EXPECT_EQ(detail.units, 1);
                                     EXPECT_DOUBLE_EQ(dbViewportScale(s.context(), 1), 2.0);
                                 }}}}}},
    {.name = "WindowsByPickKeepTheModelInPlace",
     .launches = {{.keldarc = saving(
                       "Define Viewport Name Whole : : :\nList Viewport Name Whole :\n"  // no corner: the whole sheet
                       "Define Viewport Name Detail Scale 2 Current : X 100 Y 100 X 300 Y 250 X 150 Y 150 \n"
                       "Change Viewport Name Detail Corners : X 50 Y 50 X 350 Y 300 \nList Viewport :\n"
                       "Change Viewport Name Detail Move : X 50 Y 50 X 60 Y 40 \nList Viewport :\n"
                       // Detail undone: the sheet is current
                       "Undo Last Yes :\nUndo Last Yes :\nUndo Last Yes :\nList Viewport :\n",
                       "picked.vzd"),
                   .out = {"Viewport Whole\nSize 841 x 594, scale 1, millimetres\nModel origin 0, 0\n",
                           // Model (0, 0) stays at the sheet point (150, 150).
                           "Viewport Detail\nSize 600 x 500, scale 2, millimetres\nModel origin 200, 200\n"
                           "Sheet position 50, 50\n",
                           "Size 600 x 500, scale 2, millimetres\nModel origin 200, 200\nSheet position 60, 40\n",
                           "Undone: 1 entities removed, 0 restored, 0 changed.\nCommand: \nCommand: LISt Viewport :\n"
                           "Viewport SHEET\n"},
                   .files = {exists("picked.vzd")}}}},
    {.name = "UndoBringsBackTheSheetAndTheViewportsItClipped",
     .launches = {{.keldarc = saving(kDetail +
                                         "Change Sheet Width 50 :\n"  // Detail would miss it: nothing changes
                                         "Change Sheet Width 250 Height 200 :\nList Viewport All :\n"
                                         "Undo Last Yes :\nList Viewport All :\n"
                                         "Define Sheet Iso 4 :\nUndo Last Yes :\n",
                                     "undone.vzd"),
                   .out = {"Viewport Detail would lie outside the new sheet: nothing changed.",
                           "Viewport Detail clipped to the new sheet.", "Size 250 x 200, scale 1, millimetres",
                           "Viewport Detail\nSize 300 x 200, scale 2, millimetres"},
                   .drawings = {{"undone.vzd", [](const SavedDrawing& s) {
                                     // Two changes of the sheet were carried out and undone, the
                                     // resize to 250 x 200 and the later Iso 4 sheet. The change
                                     // to width 50 was refused, since Detail begins at x 100, so
                                     // it left nothing to undo.
                                     ViewportData sheet = view(s, 0);
                                     EXPECT_DOUBLE_EQ(sheet.width, 841.0);
                                     EXPECT_DOUBLE_EQ(sheet.height, 594.0);
                                     ViewportData detail = view(s, 1);
                                     // On the 250 x 200 sheet Detail was cut to the part from
                                     // (100, 100) to (250, 200), that is 150 x 100, or 300 x 200
                                     // at scale 2. The undo must restore the viewport's own record
                                     // as well as the sheet's.
                                     EXPECT_DOUBLE_EQ(detail.width, 400.0);
                                     EXPECT_DOUBLE_EQ(detail.height, 300.0);
                                     EXPECT_DOUBLE_EQ(detail.sheet_x, 100.0);
                                     EXPECT_DOUBLE_EQ(detail.origin_x, 100.0);
                                 }}}}}},
    {.name = "DeleteViewportLeavesNoLinkToWhatWent",
     .prepare = make_linked_drawing,
     .launches = {{.keldarc = saving("Open Graphic File {home}/linked.vzd :\n"
                                     "Select Viewport Name Detail :\nDelete Viewport Name Detail :\nList Viewport :\n"
                                     "Delete Viewport Name Sheet :\nVerify Database :\n",
                                     "deleted.vzd"),
                   // the sheet became current
                   .out = {"The sheet cannot be deleted.", "Viewport :\nViewport SHEET\n"},
                   .drawings = {{"deleted.vzd",
                                 [](const SavedDrawing& s) {
                                     // kInside goes with the viewport it lies in, and kTied goes
                                     // too although it lies on the sheet, because it is tied to
                                     // the viewport. kOutside is only linked to them and stays.
                                     EXPECT_EQ(s.entities(EntityType::LINE), std::vector<int>{kOutside});
                                     // Before the deletion kOutside listed both entities that
                                     // went, so a list that was not cleaned shows up here.
                                     EXPECT_EQ(s.dangling_links(), std::vector<std::string>{});
                                     EXPECT_EQ(dbGetSrec(s.context(), 3, 0, 0, 1), nullptr) << "the viewport entity went";
                                     // The attribute definition keeps no member.
                                     const int tag = dbFindAttrIndex(s.context(), "Tag");
                                     const Srec* members =
                                         tag ? dbGetSrec(s.context(), tag, RecordType::CHILD_LIST, 0, 1) : nullptr;
                                     // A missing definition, a definition without a list and an
                                     // empty list all count as 0 members; only a member left in
                                     // the list fails.
                                     EXPECT_EQ(members ? MemberList::count(members->length) : 0, 0);
                                 }}},
                   .check = expect_verified}}},
    {.name = "DeleteViewportUndoBringsTheViewportAndItsLinksBack",
     .prepare = make_linked_drawing,
     .launches = {{.keldarc = saving("Open Graphic File {home}/linked.vzd :\n"
                                     "Delete Viewport Name Detail :\nUndo Last Yes :\nList Viewport All :\n"
                                     "Verify Database :\n",
                                     "restored.vzd"),
                   .out = {"Viewport Detail\n"},
                   .drawings = {{"restored.vzd",
                                 [](const SavedDrawing& s) {
                                     // The entities must return under their old numbers, since
                                     // links refer to entities by number. The parentheses keep the
                                     // commas inside the braces from splitting the macro's
                                     // arguments.
                                     EXPECT_EQ(s.entities(EntityType::LINE), (std::vector<int>{kInside, kOutside, kTied}));
                                     EXPECT_EQ(s.dangling_links(), std::vector<std::string>{});
                                     // The tie and the user group links are looked up by record
                                     // type and link kind, so a link brought back under another
                                     // kind does not pass.
                                     EXPECT_EQ(dbFirstIndex(s.context(), 3, RecordType::CHILD_LIST, kLinkViewportTie),
                                               kTied);
                                     EXPECT_EQ(
                                         dbFirstIndex(s.context(), kOutside, RecordType::EQUAL_LIST, kLinkUserGroup),
                                         kInside);
                                     EXPECT_STREQ(dbHasTextAttr(s.context(), kInside, "Tag"), "P-101");
                                 }}},
                   .check = expect_verified}}},
    // Typed picks go through the loaded viewport's view on the display.
    {.name = "DeleteViewportLoadedViewportsAreShownAndPicked",
     .prepare = make_linked_drawing,
     .launches = {{.keldarc = saving("Open Graphic File {home}/linked.vzd :\n"
                                     "Select Viewport Name Detail :\nChange Layer Layer 9 : X 30 Y 20 \n"
                                     // the same line on the sheet
                                     "Select Viewport Sheet :\nSelect Viewport Pick : X 130 Y 120 \n",
                                     "picked.vzd"),
                   .out = {"X 130 Y 120 :\nViewport Detail is current."},
                   .drawings = {{"picked.vzd", [](const SavedDrawing& s) {
                                     // Inside Detail the pick at (30, 20) falls on kInside, which
                                     // runs from (10, 20) to (60, 20). On the sheet the same point
                                     // is (130, 120): Detail's position of (100, 100) plus the
                                     // pick, at scale 1.
                                     EXPECT_EQ(dbEntityLayer(s.context(), kInside), 9);
                                     // Being linked to the picked line does not pass the new layer
                                     // on to kOutside.
                                     EXPECT_EQ(dbEntityLayer(s.context(), kOutside), 0);
                                 }}}}}},
    {.name = "GridsOfTheCurrentViewport",
     .launches = {{.keldarc = saving("Select Grid Isometric Spacing 5 :\n"
                                     "Select Grid Rectangular Spacing 1000 :\n"  // larger than the sheet: refused
                                     "Set Grid : X 10 Y 20 \n"
                                     "List Grid :\n",
                                     "grid.vzd"),
                   .out = {"Grid too large.",
                           "Viewport SHEET\nIsometric grid\nSpacing 5\nOrigin 10, 20\nGrid shown\nSnap on\n"},
                   .drawings = {{"grid.vzd", [](const SavedDrawing& s) {
                                     ViewportGrid g{};
                                     // ASSERT here, as every check below reads the record.
                                     ASSERT_TRUE(recordRead(
                                         dbGetSrec(s.context(), kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, 1),
                                         &g));
                                     // The refused rectangular grid must leave no trace: the kind
                                     // is still isometric and the spacing still 5, not 1000.
                                     EXPECT_EQ(g.flags, kGridIsometric | kGridDisplayed | kGridSnap);
                                     EXPECT_DOUBLE_EQ(g.dx, 5.0);
                                     EXPECT_DOUBLE_EQ(g.dy, 5.0);
                                     // Pi / 6, the 30 degrees of both isometric axes, held in
                                     // radians.
                                     EXPECT_DOUBLE_EQ(g.angle1, 0.5235987755982988);
                                     EXPECT_DOUBLE_EQ(g.angle2, 0.5235987755982988);
                                     EXPECT_DOUBLE_EQ(g.origin_x, 10.0);
                                     EXPECT_DOUBLE_EQ(g.origin_y, 20.0);
                                 }}}}}},
    {.name = "EnvironmentSwitchesReachTheSavedPartStatus",
     .launches = {{.keldarc = saving("Set Environment None Borders 0 Switch6 1 :\n"  // ends at once: nothing changes
                                     "Set Environment Borders 0 Cursor 1 Switch5 0 Switch4 1 Switch6 1 Size 1 :\n",
                                     "env.vzd"),
                   .drawings = {{"env.vzd", [](const SavedDrawing& s) {
                                     PartStatus ps{};
                                     ASSERT_TRUE(recordRead(
                                         dbGetSrec(s.context(), kDrawingEntity, RecordType::PART_STATUS, 0, 1), &ps));
                                     // From 11: borders (0x01) off, cursor (0x08) on, 0x20 set, 0x10 clear, 0x40 set.
                                     EXPECT_EQ(ps.value, 0x08u | 0x02u | 0x20u | 0x40u);
                                 }}}}}},
    {.name = "NamedImagesAreKeptOncePerName",
     .launches = {{.keldarc = saving("List Image :\n"
                                     "Set Image Name Plant :\n"
                                     "Zoom Window : X 0 Y 0 X 100 Y 80 \n"
                                     "Set Image Name PLANT :\n"
                                     "Set Image :\nList Image :\n"
                                     "Delete Image Name default :\nDelete Image Name Nothing :\n"
                                     "Set Image Name abcdefghijklmnopqrstuvwxyz :\n"  // 26 characters: refused
                                     "Zoom Drawing :\nZoom Image Name plant :\nSet Image Name Check :\n",
                                     "images.vzd"),
                   .out = {"No images are stored.", "Image PLANT replaced.", "Images:\n Plant\n Default\n",
                           "Image default deleted.", "No image is named Nothing.",
                           "\"abcdefghijklmnopqrstuvwxyz\" is too long: 26 bytes, at most 23 fit"},
                   .drawings = {{"images.vzd", [](const SavedDrawing& s) {
                                     std::vector<Image> images = s.params<Image>(kDrawingParamsImage);
                                     // Default was deleted and the name of 26 characters refused,
                                     // which leaves two. The count must hold before the images are
                                     // indexed.
                                     ASSERT_EQ(images.size(), 2u);
                                     // Names match without regard to case: storing PLANT replaced
                                     // the window kept under Plant, but the entry keeps its first
                                     // spelling and its place.
                                     EXPECT_STREQ(images[0].name, "Plant");
                                     EXPECT_STREQ(images[1].name, "Check");
                                     const Image& p = images[0];
                                     // Plant was first stored before the zoom, so a width this
                                     // small shows that the second Set Image took the new window.
                                     // The limits only ask that x 0 to 100 lies inside, within 1,
                                     // and leave room for a view wider than the picked window.
                                     EXPECT_LT(p.x1 - p.x0, 400.0) << "the corners of the zoomed window";
                                     EXPECT_LE(p.x0, 1.0);
                                     EXPECT_GE(p.x1, 99.0);
                                     // Zooming to the image shows the same window again.
                                     EXPECT_NEAR(images[1].x0, p.x0, 1e-6);
                                     // Zoom Drawing comes between the two images, so the match is
                                     // owed to Zoom Image and not to a view that never moved.
                                     EXPECT_NEAR(images[1].x1, p.x1, 1e-6);
                                     EXPECT_NEAR(images[1].y0, p.y0, 1e-6);
                                 }}}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Viewports, kViewports);
