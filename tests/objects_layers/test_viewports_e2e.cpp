// The whole program defines sheets and viewports, changes and deletes them,
// sets grids and named images; the console and the saved drawing show the
// outcome, and undo brings the earlier state back.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/objects_layers/saved_drawing.h"
#include "tests/support/quarn_run.h"

namespace {

// Each test feeds one script of start-up lines to one program run. The console text shows the
// states passed through on the way, and the saved drawing shows only the last one, so intermediate
// results are checked in the output and final ones in the database.
class ViewportsProgram : public QuarnRun {
protected:
    // The save and exit lines are appended directly, so `lines` has to end with a line break. The
    // checks here do not stop the test, which is why callers assert `s.ok` themselves before
    // reading the saved drawing.
    RunResult run_lines(const std::string& lines, const std::string& saved) {
        write("keldarc", lines + "SaveAs Graphic File " + path(QString::fromStdString(saved)) + " :\nExit Quarn :\n");
        RunResult r = run();
        EXPECT_TRUE(r.finished) << r.out << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    }
    // Takes a viewport number, not an entity number: 0 is the sheet and 1 the first viewport
    // defined after it. The record starts zeroed, so a failed read is reported and still returns
    // defined values.
    static ViewportData view(const SavedDrawing& s, int v) {
        ViewportData rec{};
        EXPECT_TRUE(recordRead(dbGetSrec(s.d, v + kFirstViewportEntity, RecordType::VIEWPORT_DATA, 0, 1), &rec))
            << "viewport " << v;
        return rec;
    }
};

// A viewport window on an A1 sheet: (100, 100) to (300, 250) at scale 2, the
// model origin picked at (150, 150).
const std::string kDetail = "Define Viewport Name Detail Scale 2 : X 100 Y 100 X 300 Y 250 X 150 Y 150 \n";

// Most of these lines are refusals or conversions, and each leaves its own message. A refused line
// must not end the script, because later lines still have to run.
TEST_F(ViewportsProgram, SheetsFromTheTablesAndViewportsInOtherUnits) {
    std::string rc;
    rc += "Define Sheet Iso 4 Portrait :\nList Viewport :\n";
    // Without Portrait the sheet lies on its long side: 11 x 8.5 inches times 25.4 gives the 279.4
    // x 215.9 millimetres expected below.
    rc += "Define Sheet Ansi 0 Convert 0 :\nList Viewport Sheet :\n";
    // The window is 200 x 150 on the sheet, so at scale 2 it holds 400 x 300 of the model. The
    // origin pick lies 50 from the corner, which gives a model origin of 50 * 2 = 100. The listing
    // finds Detail by a name in another case.
    rc += "Define Sheet Iso 1 :\n" + kDetail + "List Viewport Name detail :\n";
    // Changing units converts the lengths and leaves the scale alone: 400 x 300 becomes 40 x 30
    // and the origin 100 becomes 10, still at scale 2.
    rc += "Change Viewport Name Detail Units 1 :\nList Viewport Name Detail :\n";
    rc += "Define Viewport Name DETAIL : X 10 Y 10 X 20 Y 20 :\n";                    // the name is taken
    rc += "Define Viewport Name abcdefghijklmnopqrstuvwx : X 10 Y 10 X 20 Y 20 :\n";  // 24 characters
    // The window runs past the A1 sheet at the right and the top, so it is cut to 841 - 700 = 141
    // by 594 - 500 = 94 and still defined.
    rc += "Define Viewport Name Edge : X 700 Y 500 X 900 Y 700 :\nList Viewport Name Edge :\n";
    rc += "Define Viewport Name Off : X 900 Y 10 X 950 Y 20 :\n";  // misses the sheet
    rc += "Change Viewport Name Sheet Scale 3 :\n";
    rc += "List Viewport Name Nothing :\n";
    RunResult r = run_lines(rc, "views.vzd");
    const std::string& out = r.out;
    EXPECT_TRUE(has(out, "Viewport SHEET\nSize 210 x 297, scale 1, millimetres\n")) << out;
    EXPECT_TRUE(has(out, "Size 279.4 x 215.9, scale 1, millimetres\n")) << out;
    EXPECT_TRUE(has(out,
                    "Viewport Detail\nSize 400 x 300, scale 2, millimetres\nModel origin 100, 100\n"
                    "Sheet position 100, 100\nShown\n"))
        << out;
    EXPECT_TRUE(has(out, "Viewport Detail\nSize 40 x 30, scale 2, centimetres\nModel origin 10, 10\n")) << out;
    EXPECT_TRUE(has(out, "A viewport named DETAIL exists already.")) << out;
    EXPECT_TRUE(has(out, "\"abcdefghijklmnopqrstuvwx\" is too long: at most 23 characters.")) << out;
    EXPECT_TRUE(has(out, "The window was clipped to the sheet.")) << out;
    EXPECT_TRUE(has(out, "Viewport Edge\nSize 141 x 94, scale 1, millimetres\n")) << out;
    EXPECT_TRUE(has(out, "The window lies outside the sheet.")) << out;
    EXPECT_TRUE(has(out, "The sheet is changed by Change Sheet")) << out;
    EXPECT_TRUE(has(out, "There is no viewport named Nothing.")) << out;

    SavedDrawing s(path("views.vzd"));
    ASSERT_TRUE(s.ok) << out;
    int count = 0;
    // Every viewport slot is probed, so an entity left behind by one of the refused definitions
    // would raise the count above three.
    for (int v = 0; v < kViewportCount; ++v) count += dbGetSrec(s.d, v + kFirstViewportEntity, 1, 0, 1) ? 1 : 0;
    EXPECT_EQ(count, 3) << "the sheet, Detail and Edge";
    ViewportData detail = view(s, 1);
    EXPECT_STREQ(detail.name, "Detail");
    EXPECT_DOUBLE_EQ(detail.width, 40.0);
    EXPECT_EQ(detail.units, 1);
    EXPECT_DOUBLE_EQ(dbViewportScale(s.d, 1), 2.0);
}

// Changing a window's corners must not shift what is drawn in it. The model origin is measured
// from the window's corner, so it has to be recalculated whenever that corner moves against the
// model.
TEST_F(ViewportsProgram, WindowsByPickKeepTheModelInPlace) {
    std::string rc;
    rc += "Define Viewport Name Whole : : :\nList Viewport Name Whole :\n";  // no corner: the whole sheet
    rc += "Define Viewport Name Detail Scale 2 Current : X 100 Y 100 X 300 Y 250 X 150 Y 150 \n";
    // The new window is 300 x 250 on the sheet, or 600 x 500 in the model at scale 2. Its corner
    // is now 100 away from the sheet point (150, 150), so the origin becomes 100 * 2 = 200.
    rc += "Change Viewport Name Detail Corners : X 50 Y 50 X 350 Y 300 \nList Viewport :\n";
    // A move carries the model along: the offset (10, -10) takes the sheet position from (50, 50)
    // to (60, 40), while size and origin stay as they were.
    rc += "Change Viewport Name Detail Move : X 50 Y 50 X 60 Y 40 \nList Viewport :\n";
    // The three undos take back the move, the new corners and the definition, in that order. The
    // last one removes the current viewport, so another has to become current.
    rc +=
        "Undo Last Yes :\nUndo Last Yes :\nUndo Last Yes :\nList Viewport :\n";  // Detail undone: the sheet is current
    RunResult r = run_lines(rc, "picked.vzd");
    const std::string& out = r.out;
    EXPECT_TRUE(has(out, "Viewport Whole\nSize 841 x 594, scale 1, millimetres\nModel origin 0, 0\n")) << out;
    // Model (0, 0) stays at the sheet point (150, 150).
    EXPECT_TRUE(has(out,
                    "Viewport Detail\nSize 600 x 500, scale 2, millimetres\nModel origin 200, 200\n"
                    "Sheet position 50, 50\n"))
        << out;
    EXPECT_TRUE(has(out, "Size 600 x 500, scale 2, millimetres\nModel origin 200, 200\nSheet position 60, 40\n"))
        << out;
    // The expected text runs unbroken from the end of an undo to the listing. Only the third undo
    // is followed by a listing, so an earlier mention of the sheet cannot satisfy this.
    EXPECT_TRUE(has(out, "Yes :\nUndone: 1 entities restored.\nCommand: \nCommand: LISt Viewport :\nViewport SHEET\n"))
        << out;
}

// A sheet change can alter several viewports at once, and one undo has to restore the sheet and
// the clipped viewports together.
TEST_F(ViewportsProgram, UndoBringsBackTheSheetAndTheViewportsItClipped) {
    std::string rc = kDetail;
    // Detail starts at x = 100, beyond a sheet 50 wide. The whole change is refused rather than
    // applied to the sheet alone.
    rc += "Change Sheet Width 50 :\n";  // Detail would miss it: nothing changes
    // Detail reaches from (100, 100) to (300, 250), so the new sheet leaves 150 x 100 of it, which
    // is 300 x 200 in the model at scale 2.
    rc += "Change Sheet Width 250 Height 200 :\nList Viewport All :\n";
    rc += "Undo Last Yes :\nList Viewport All :\n";
    // An A4 sheet is too small for Detail either way up, as it reaches x = 300 and y = 250. The
    // saved sizes are therefore right only if this second undo works as well.
    rc += "Define Sheet Iso 4 :\nUndo Last Yes :\n";
    RunResult r = run_lines(rc, "undone.vzd");
    const std::string& out = r.out;
    EXPECT_TRUE(has(out, "Viewport Detail would lie outside the new sheet: nothing changed.")) << out;
    EXPECT_TRUE(has(out, "Viewport Detail clipped to the new sheet.")) << out;
    EXPECT_TRUE(has(out, "Size 250 x 200, scale 1, millimetres")) << out;
    EXPECT_TRUE(has(out, "Viewport Detail\nSize 300 x 200, scale 2, millimetres")) << out;

    SavedDrawing s(path("undone.vzd"));
    ASSERT_TRUE(s.ok) << out;
    ViewportData sheet = view(s, 0);
    EXPECT_DOUBLE_EQ(sheet.width, 841.0);
    EXPECT_DOUBLE_EQ(sheet.height, 594.0);
    ViewportData detail = view(s, 1);
    EXPECT_DOUBLE_EQ(detail.width, 400.0);
    EXPECT_DOUBLE_EQ(detail.height, 300.0);
    EXPECT_DOUBLE_EQ(detail.sheet_x, 100.0);
    EXPECT_DOUBLE_EQ(detail.origin_x, 100.0);
}

// A drawing with a viewport whose line is linked to a line on the sheet, an
// attribute on it, and a label on the sheet tied to the viewport.
class DeleteViewport : public ViewportsProgram {
protected:
    // Entity numbers filled in by make_drawing, which has to run first. The tests look the same
    // numbers up in the file the program saves, so they also rely on numbers surviving a load and
    // a save.
    int inside = 0, outside = 0, tied = 0;

    // Draws from (10, y) to (60, y) in the coordinates of the given viewport, not of the sheet. A
    // distinct y for each line keeps picks unambiguous.
    int line(DrawingContext* d, int viewport, double y) {
        const int e = dbNewEntity(d, 0);
        dbSetType(d, e, EntityType::LINE);
        dbSetViewport(d, e, viewport);
        const double pts[4] = {10, y, 60, y};
        dbAddSrec(d, e, RecordType::COORDINATE_LIST, 0, sizeof pts, pts);
        return e;
    }
    void make_drawing(const std::string& file) {
        DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
        ASSERT_TRUE(dbInitDB(d));
        // Bit 0x8000 makes a layer visible, so every layer is shown, with colours counting up from
        // 1: layer 0 gets 0x8001.
        for (int i = 0; i < 256; ++i) d->layer_table[i] = uint16_t(0x8000 + i + 1);
        ViewportData rec{};
        std::strcpy(rec.name, "SHEET");
        rec.width = 841;
        rec.height = 594;
        rec.shown = 1;
        ASSERT_NE(dbNewViewport(d, &rec, 1.0, 0), 0);
        // The record is reused, so Detail keeps the sheet's `shown` flag and zero model origin.
        // Only the fields set here differ.
        std::strcpy(rec.name, "Detail");
        rec.width = 200;
        rec.height = 100;
        rec.sheet_x = 100;
        rec.sheet_y = 100;
        // The tie below and the tests name this viewport as entity 3, so the number is asserted
        // rather than assumed.
        ASSERT_EQ(dbNewViewport(d, &rec, 1.0, -1), 3);
        inside = line(d, 1, 20);
        outside = line(d, 0, 400);
        tied = line(d, 0, 500);
        const int16_t in16 = int16_t(inside), tied16 = int16_t(tied);
        // The child and equal links run from a sheet line to the line inside Detail, so they cross
        // the viewport's border. Deleting Detail has to clean the lists of an entity that stays.
        ASSERT_TRUE(dbConnect(d, outside, &in16, 1, RecordType::CHILD_LIST, kLinkUserGroup));
        ASSERT_TRUE(dbConnect(d, outside, &in16, 1, RecordType::EQUAL_LIST, kLinkUserGroup));
        ASSERT_TRUE(dbConnect(d, outside, &tied16, 1, RecordType::CHILD_LIST, kLinkUserGroup));
        // This tie makes `tied` go with the viewport although it lies on the sheet. It is also a
        // child of `outside`, so its removal touches a surviving list too.
        ASSERT_TRUE(dbConnect(d, 3, &tied16, 1, RecordType::CHILD_LIST, kLinkViewportTie));
        // The attribute makes `inside` a member of the Tag definition, a third kind of list that
        // must lose its entry when the line goes.
        ASSERT_TRUE(dbAddAttr(d, inside, "Tag", 1, "P-101"));
        ASSERT_EQ(dbSavePart(d, file.c_str(), nullptr), DB_SAVE_OK);
        dbReleaseDatabase(d);
        std::free(d);
    }
    static std::vector<int> lines(const SavedDrawing& s) { return s.entities(EntityType::LINE); }
    // The database check ran and found nothing in any of its checks.
    static void expect_verified(const std::string& out) {
        // A report counts as clean when its number is exactly 0. In "10 problems found." the text
        // before the match also ends in "0 ", but the digit in front of it rules it out. At least
        // two reports are required, since with none the two counts would agree at zero.
        size_t checks = 0, clean = 0;
        for (size_t at = out.find("problems found."); at != std::string::npos;
             at = out.find("problems found.", at + 1)) {
            ++checks;
            if (at >= 2 && out.compare(at - 2, 2, "0 ") == 0 && (at < 3 || !std::isdigit(out[at - 3]))) ++clean;
        }
        EXPECT_GE(checks, 2u) << out;
        EXPECT_EQ(clean, checks) << out;
    }
};

TEST_F(DeleteViewport, LeavesNoLinkToWhatWent) {
    make_drawing(path("linked.vzd"));
    std::string rc = "Open Graphic File " + path("linked.vzd") + " :\n";
    // Detail is made current first, so the deletion also has to choose another current viewport.
    rc += "Select Viewport Name Detail :\nDelete Viewport Name Detail :\nList Viewport :\n";
    rc += "Delete Viewport Name Sheet :\nVerify Database :\n";
    RunResult r = run_lines(rc, "deleted.vzd");
    expect_verified(r.out);
    EXPECT_TRUE(has(r.out, "The sheet cannot be deleted.")) << r.out;
    EXPECT_TRUE(has(r.out, "Viewport :\nViewport SHEET\n")) << "the sheet became current\n" << r.out;
    SavedDrawing s(path("deleted.vzd"));
    ASSERT_TRUE(s.ok) << r.out;
    // `inside` went with its viewport and `tied` through its tie, so only the sheet's own line is
    // left.
    EXPECT_EQ(lines(s), std::vector<int>{outside}) << r.out;
    EXPECT_EQ(s.dangling_links(), std::vector<std::string>{});
    EXPECT_EQ(dbGetSrec(s.d, 3, 0, 0, 1), nullptr) << "the viewport entity went";
    // The attribute definition keeps no member.
    const int tag = dbFindAttrIndex(s.d, "Tag");
    // A definition that is gone and one without a member list both count as no members.
    const Srec* members = tag ? dbGetSrec(s.d, tag, RecordType::CHILD_LIST, 0, 1) : nullptr;
    EXPECT_EQ(members ? MemberList::count(members->length) : 0, 0);
}

// Undo has to restore the entities under their old numbers, because the links refer to them by
// number. The tie, the equal link and the attribute are then checked one by one.
TEST_F(DeleteViewport, UndoBringsTheViewportAndItsLinksBack) {
    make_drawing(path("linked.vzd"));
    std::string rc = "Open Graphic File " + path("linked.vzd") + " :\n";
    rc += "Delete Viewport Name Detail :\nUndo Last Yes :\nList Viewport All :\nVerify Database :\n";
    RunResult r = run_lines(rc, "restored.vzd");
    expect_verified(r.out);
    EXPECT_TRUE(has(r.out, "Viewport Detail\n")) << r.out;
    SavedDrawing s(path("restored.vzd"));
    ASSERT_TRUE(s.ok) << r.out;
    EXPECT_EQ(lines(s), (std::vector<int>{inside, outside, tied})) << r.out;
    EXPECT_EQ(s.dangling_links(), std::vector<std::string>{});
    EXPECT_EQ(dbFirstIndex(s.d, 3, RecordType::CHILD_LIST, kLinkViewportTie), tied);
    EXPECT_EQ(dbFirstIndex(s.d, outside, RecordType::EQUAL_LIST, kLinkUserGroup), inside);
    EXPECT_STREQ(dbHasTextAttr(s.d, inside, "Tag"), "P-101");
}

TEST_F(DeleteViewport, LoadedViewportsAreShownAndPicked) {
    make_drawing(path("linked.vzd"));
    std::string rc = "Open Graphic File " + path("linked.vzd") + " :\n";
    // Typed picks go through the loaded viewport's view on the display.
    rc += "Select Viewport Name Detail :\nChange Layer Layer 9 : X 30 Y 20 \n";
    // Detail sits at (100, 100) at scale 1 with a zero origin, so its point (30, 20) appears on
    // the sheet at (130, 120).
    rc += "Select Viewport Sheet :\nSelect Viewport Pick : X 130 Y 120 \n";  // the same line on the sheet
    RunResult r = run_lines(rc, "picked.vzd");
    EXPECT_TRUE(has(r.out, "X 130 Y 120 :\nViewport Detail is current.")) << r.out;
    SavedDrawing s(path("picked.vzd"));
    ASSERT_TRUE(s.ok) << r.out;
    EXPECT_EQ(dbEntityLayer(s.d, inside), 9) << r.out;
    EXPECT_EQ(dbEntityLayer(s.d, outside), 0) << r.out;
}

TEST_F(ViewportsProgram, GridsOfTheCurrentViewport) {
    std::string rc;
    rc += "Select Grid Isometric Spacing 5 :\n";
    // A refused spacing has to leave the isometric grid of the line before untouched, as the
    // listing and the saved record both show.
    rc += "Select Grid Rectangular Spacing 1000 :\n";  // larger than the sheet: refused
    rc += "Set Grid : X 10 Y 20 \n";
    rc += "List Grid :\n";
    RunResult r = run_lines(rc, "grid.vzd");
    const std::string& out = r.out;
    EXPECT_TRUE(has(out, "Grid too large.")) << out;
    EXPECT_TRUE(has(out, "Viewport SHEET\nIsometric grid\nSpacing 5\nOrigin 10, 20\nGrid shown\nSnap on\n")) << out;
    SavedDrawing s(path("grid.vzd"));
    ASSERT_TRUE(s.ok) << out;
    ViewportGrid g{};
    ASSERT_TRUE(recordRead(dbGetSrec(s.d, kFirstViewportEntity, RecordType::VIEWPORT_GRID, 0, 1), &g));
    // The flags are compared as a whole, so an extra bit fails as surely as a missing one.
    EXPECT_EQ(g.flags, kGridIsometric | kGridDisplayed | kGridSnap);
    EXPECT_DOUBLE_EQ(g.dx, 5.0);
    EXPECT_DOUBLE_EQ(g.dy, 5.0);
    // Both angles are 30 degrees in radians, pi / 6.
    EXPECT_DOUBLE_EQ(g.angle1, 0.5235987755982988);
    EXPECT_DOUBLE_EQ(g.angle2, 0.5235987755982988);
    EXPECT_DOUBLE_EQ(g.origin_x, 10.0);
    EXPECT_DOUBLE_EQ(g.origin_y, 20.0);
}

TEST_F(ViewportsProgram, EnvironmentSwitchesReachTheSavedPartStatus) {
    std::string rc;
    rc += "Set Environment None Borders 0 Switch6 1 :\n";  // ends at once: nothing changes
    rc += "Set Environment Borders 0 Cursor 1 Switch5 0 Switch4 1 Switch6 1 Size 1 :\n";
    RunResult r = run_lines(rc, "env.vzd");
    SavedDrawing s(path("env.vzd"));
    ASSERT_TRUE(s.ok) << r.out;
    PartStatus ps{};
    // The starting value 11 is 0x08 + 0x02 + 0x01. Bit 0x02 is carried over, and the result is
    // 0x6A, or 106; comparing the whole value also catches a change to any other bit.
    ASSERT_TRUE(recordRead(dbGetSrec(s.d, kDrawingEntity, RecordType::PART_STATUS, 0, 1), &ps)) << r.out;
    // From 11: borders (0x01) off, cursor (0x08) on, 0x20 set, 0x10 clear, 0x40 set.
    EXPECT_EQ(ps.value, 0x08u | 0x02u | 0x20u | 0x40u);
}

TEST_F(ViewportsProgram, NamedImagesAreKeptOncePerName) {
    std::string rc;
    rc += "List Image :\n";
    rc += "Set Image Name Plant :\n";
    rc += "Zoom Window : X 0 Y 0 X 100 Y 80 \n";
    // Names match in any case, so this replaces the window stored as Plant. The stored spelling
    // stays as first given, which the list shows.
    rc += "Set Image Name PLANT :\n";
    // An image set without a name is stored as Default.
    rc += "Set Image :\nList Image :\n";
    rc += "Delete Image Name default :\nDelete Image Name Nothing :\n";
    rc += "Set Image Name abcdefghijklmnopqrstuvwxyz :\n";  // 26 characters: refused
    // Zooming to the drawing first moves the view away from the stored window, so Check can match
    // Plant only if the zoom to the image really restores it.
    rc += "Zoom Drawing :\nZoom Image Name plant :\nSet Image Name Check :\n";
    RunResult r = run_lines(rc, "images.vzd");
    const std::string& out = r.out;
    EXPECT_TRUE(has(out, "No images are stored.")) << out;
    EXPECT_TRUE(has(out, "Image PLANT replaced.")) << out;
    EXPECT_TRUE(has(out, "Images:\n Plant\n Default\n")) << out;
    EXPECT_TRUE(has(out, "Image default deleted.")) << out;
    EXPECT_TRUE(has(out, "No image is named Nothing.")) << out;
    EXPECT_TRUE(has(out, "\"abcdefghijklmnopqrstuvwxyz\" is too long: at most 23 characters.")) << out;
    SavedDrawing s(path("images.vzd"));
    ASSERT_TRUE(s.ok) << out;
    std::vector<Image> images = s.params<Image>(kDrawingParamsImage);
    // Default was deleted and the long name refused, which leaves Plant and then Check in the
    // order they were stored.
    ASSERT_EQ(images.size(), 2u) << out;
    EXPECT_STREQ(images[0].name, "Plant");
    EXPECT_STREQ(images[1].name, "Check");
    const Image& p = images[0];
    // The stored window may be wider than the 100 asked for, so only bounds are checked: it covers
    // 0 to 100 within 1 and stays well below the sheet's width of 841.
    EXPECT_LT(p.x1 - p.x0, 400.0) << "the corners of the zoomed window";
    EXPECT_LE(p.x0, 1.0);
    EXPECT_GE(p.x1, 99.0);
    // Zooming to the image shows the same window again.
    EXPECT_NEAR(images[1].x0, p.x0, 1e-6);
    EXPECT_NEAR(images[1].x1, p.x1, 1e-6);
    EXPECT_NEAR(images[1].y0, p.y0, 1e-6);
}

}  // namespace
