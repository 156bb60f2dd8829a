// A pick finished (Finish, the newline) before the command had what it
// needs: the command ends with one message saying which pick came short and
// that nothing was changed. A pick aborted, or finished before its first
// answer to leave a repeating command, ends it without a word.
#include <cmath>
#include <cstring>

#include "geometry/construct_records.h"
#include "tests/programs/program.h"

namespace {

constexpr const char* kPointsShort =
    "The point pick was finished before this command had the points it needs: nothing was changed.";
constexpr const char* kEntitiesShort =
    "The entity pick was finished before this command had the entities it needs: nothing was changed.";
constexpr const char* kPointsNeverAsked =
    "The entity pick was finished, so the points this command needs were never asked for: nothing was changed. "
    "End the entity pick with Next (:) to go on to the points.";

// The saved drawing holds this many ordinary entities of each type given.
std::function<void(const SavedDrawing&)> holds(std::vector<std::pair<int, size_t>> want) {
    return [want](const SavedDrawing& s) {
        ASSERT_TRUE(s.loaded());
        for (const auto& [type, n] : want) EXPECT_EQ(s.entities(type).size(), n) << "entity type " << type;
    };
}

using Check = std::function<void(const SavedDrawing&)>;

// One early-finished command after `before`, then the drawing saved and
// checked; the output holds `said` and none of the other messages.
ProgramCase finished_early(const char* name, const std::string& before, const std::string& command, const char* said,
                           Check check) {
    std::vector<std::string> others;
    for (const char* m : {kPointsShort, kEntitiesShort, kPointsNeverAsked})
        if (!said || std::string(m) != said) others.emplace_back(m);
    Launch l{.keldarc = before + command + "SaveAs Graphic File {home}/left.vzd :\nExit Quarn :\n",
             .not_out = others,
             .drawings = {{"left.vzd", std::move(check)}}};
    if (said) l.out = {said};
    return {.name = name, .launches = {l}};
}
ProgramCase finished_early(const char* name, const std::string& before, const std::string& command, const char* said,
                           std::vector<std::pair<int, size_t>> left) {
    return finished_early(name, before, command, said, holds(std::move(left)));
}

// A file's refused answer, said after its place ("{home}/keldarc:2: ...").
const std::string kPassedOver = "; it is passed over.\n";

// `lines` run after `before` in the start-up file, then the drawing is
// saved and checked; the output holds each of `said` after the start-up
// file's name.
ProgramCase in_file(const char* name, const std::string& before, const std::string& lines,
                    const std::vector<std::string>& said, Check check) {
    Launch l{.keldarc = before + lines + "SaveAs Graphic File {home}/left.vzd :\nExit Quarn :\n",
             .timeout_ms = 20000,
             .drawings = {{"left.vzd", std::move(check)}}};
    for (const std::string& m : said) l.out.push_back("\n{home}/keldarc" + m);
    return {.name = name, .launches = {l}};
}
ProgramCase in_file(const char* name, const std::string& before, const std::string& lines,
                    const std::vector<std::string>& said, std::vector<std::pair<int, size_t>> left) {
    return in_file(name, before, lines, said, holds(std::move(left)));
}

const std::string kLine = "Draw Line : X 0 Y 100 X 200 Y 100 \n";
const std::string kNet = "Draw Netline : X 0 Y 100 X 200 Y 100 \n";
const std::string kArc = "Draw Arc Radius 50 Start 0 End 90 : X 500 Y 500 \n";
const std::string kDetailView = "Define Viewport Name Detail Scale 2 : X 100 Y 100 X 300 Y 250 X 150 Y 150 \n";
// A fence about the end (100,0) of the line from (0,0), ended by its line end.
const std::string kFence = "Stretch Area : X 80 Y -10 X 120 Y -10 X 120 Y 10 X 80 Y 10\n";
// A fence about the point (110,10) that the line's end moves to.
const std::string kCornerFence = "Stretch Area : X 100 Y 0 X 120 Y 0 X 120 Y 20 X 100 Y 20\n";
const std::string kFurtherPointsNeverAsked =
    "The point pick was finished, so the further points this command needs were never asked for: nothing was "
    "changed. End the point pick with Next (:) to go on to them.\n";
const std::string kViewPointsNeverAsked =
    "The viewport pick was finished, so the points this command needs were never asked for: nothing was changed. "
    "End the viewport pick with Next (:) to go on to the points.\n";

// The drawing holds kLine's line alone, where it was drawn.
void line_unmoved(const SavedDrawing& s) {
    ASSERT_TRUE(s.loaded());
    const auto lines = s.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].x0, 0);
    EXPECT_EQ(lines[0].y0, 100);
    EXPECT_EQ(lines[0].x1, 200);
    EXPECT_EQ(lines[0].y1, 100);
}

// Change Hatch and Change Polygon write their values before they ask for
// the boundary's points: a boundary pick that comes short keeps the values
// and says so.
constexpr const char* kHatch = "Draw Hatch Spacing 5 : X 100 Y 100 X 300 Y 100 X 300 Y 300 X 100 Y 300 X 100 Y 100 \n";
constexpr const char* kPolygon = "Draw Polygon : X 0 Y 0 X 100 Y 0 X 100 Y 100 X 0 Y 100 \n";

// The one hatch of the drawing has this spacing and angle (degrees) and
// its outer boundary alone.
Check hatch_is(double spacing, double angle) {
    return [spacing, angle](const SavedDrawing& s) {
        ASSERT_TRUE(s.loaded());
        const auto hatches = s.entities(EntityType::XHATCH);
        ASSERT_EQ(hatches.size(), 1u);
        int length = 0;
        const unsigned char* data = dbGetSrecData(s.context(), hatches[0], RecordType::XHATCH_DATA, 0, 1, &length);
        ASSERT_TRUE(data && length >= int(sizeof(XhatchData)));
        XhatchData x{};
        std::memcpy(&x, data, sizeof x);
        EXPECT_NEAR(x.spacing, spacing, 1e-12);
        EXPECT_NEAR(x.angle, angle / 57.29577951, 1e-6);
        EXPECT_EQ(dbGetSrec(s.context(), hatches[0], RecordType::COORDINATE_LIST, kCoordHole, 1), nullptr)
            << "no hole was added";
    };
}

// The one polygon of the drawing keeps its five corners, filled in
// `colour` (none: no fill).
Check polygon_is(int colour) {
    return [colour](const SavedDrawing& s) {
        ASSERT_TRUE(s.loaded());
        const auto polygons = s.entities(EntityType::POLYGON);
        ASSERT_EQ(polygons.size(), 1u);
        int length = 0;
        const unsigned char* data = dbGetSrecData(s.context(), polygons[0], RecordType::FONT_DATA, kFontDataPatternFill,
                                                  1, &length);
        if (colour == 0) {
            EXPECT_EQ(data, nullptr);
        } else {
            ASSERT_TRUE(data && length >= int(sizeof(PatternFill)));
            PatternFill f{};
            std::memcpy(&f, data, sizeof f);
            EXPECT_EQ(f.colour, colour);
        }
        EXPECT_EQ(s.points(polygons[0]).size(), 5u) << "the boundary was kept";
    };
}

const std::vector<ProgramCase> kPicks = {
    // Change Font Reference finished after its reference, before any
    // target, came short; finished at the start of a later round it is
    // left as any repeating command is.
    finished_early("ChangeFontFinishedAfterItsReferenceSaysTheEntitiesWereShort", kLine,
                   "Change Font Reference : X 100 Y 100 \n", kEntitiesShort, line_unmoved),
    finished_early("ChangeFontLeftAfterARoundSaysNothing", kLine, "Change Font Pen Weight 3 : X 100 Y 100 : \n",
                   nullptr, line_unmoved),
    finished_early("ChangeHatchHoleShortKeepsTheNewSpacingAndSaysSo", kHatch,
                   "Change Hatch Hole Spacing 2 : X 100 Y 200 X 150 Y 150 X 250 Y 150 \n",
                   "The point pick was finished before the boundary had the points it needs: the hatch's spacing was "
                   "changed, but the boundary was kept.",
                   hatch_is(2, 45)),
    finished_early("ChangeHatchModifyShortKeepsTheNewSpacingAndAngleAndSaysSo", kHatch,
                   "Change Hatch Modify Spacing 3 Angle 30 : X 100 Y 200 X 150 Y 150 \n",
                   "The point pick was finished before the boundary had the points it needs: the hatch's spacing and "
                   "angle were changed, but the boundary was kept.",
                   hatch_is(3, 30)),
    // Cancelled before its first point, the boundary pick still leaves the
    // values written.
    finished_early("ChangeHatchSubtractCancelledKeepsTheNewAngleAndSaysSo", kHatch,
                   "Change Hatch Subtract Angle 10 : X 100 Y 200 \x02\n",
                   "No boundary points were picked: the hatch's angle was changed, but the boundary was kept.",
                   hatch_is(5, 10)),
    finished_early("ChangeHatchHoleShortWithNoOtherValuesChangesNothing", kHatch,
                   "Change Hatch Hole : X 100 Y 200 X 150 Y 150 \n", kPointsShort, hatch_is(5, 45)),
    finished_early("ChangePolygonModifyShortKeepsTheNewFillAndSaysSo", kPolygon,
                   "Change Polygon Modify Colour 3 : X 50 Y 0 X 60 Y 10 \n",
                   "The point pick was finished before the boundary had the points it needs: the polygon's fill was "
                   "changed, but the boundary was kept.",
                   polygon_is(3)),
    finished_early("ChangePolygonHoleShortWithNoOtherValuesChangesNothing", kPolygon,
                   "Change Polygon Hole : X 50 Y 0 X 20 Y 20 X 40 Y 20 \n", kPointsShort, polygon_is(0)),

    // A draw command needing two points, given one.
    finished_early("DrawLineOnePointFinishedSaysThePointsWereShort", "", "Draw Line : X 0 Y 0 \n", kPointsShort,
                   {{EntityType::LINE, 0}}),
    // A netline needs two points; breaking one needs its break point (the
    // pick of the one netline goes on by itself).
    finished_early("DrawNetlineOnePointFinishedSaysThePointsWereShort", "", "Draw Netline : X 0 Y 0 \n", kPointsShort,
                   {{EntityType::NETLINE, 0}}),
    // Three points in one place are one point: short too, finished or
    // ended with Next, and no terminal is left behind.
    finished_early("DrawNetlineThreePointsInOnePlaceSayThePointsWereShort", "",
                   "Draw Netline : X 10 Y 10 X 10 Y 10 X 10 Y 10 \nDraw Netline : X 10 Y 10 X 10 Y 10 X 10 Y 10 : \n",
                   kPointsShort, {{EntityType::NETLINE, 0}, {EntityType::TERMINAL, 0}}),
    finished_early("BreakNetlineFinishedBeforeTheBreakPointSaysThePointsWereShort", kNet,
                   "Break Netline : X 100 Y 100 \n", kPointsShort, {{EntityType::NETLINE, 1}}),
    // An edit command outside the transforms: a fillet needs two curves.
    finished_early("FilletOneCurveFinishedSaysTheEntitiesWereShort", kLine, "Generate Fillet Radius 5 : X 100 Y 100 \n",
                   kEntitiesShort, {{EntityType::LINE, 1}, {EntityType::ARC, 0}}),
    // A dimension needs three points; text between two.
    finished_early("LinearDimTwoPointsFinishedSaysThePointsWereShort", "",
                   "Draw LinearDim Horizontal : X 0 Y 0 X 100 Y 0 \n", kPointsShort, {{EntityType::DIMENSION, 0}}),
    // Next (':') cannot go on from too few points either: each dimension
    // command says so, the arc's after its arc was picked.
    finished_early("LinearDimOnePointThenNextSaysThePointsWereShort", "", "Draw LinearDim : X 10 Y 10 : \n",
                   kPointsShort, {{EntityType::DIMENSION, 0}}),
    finished_early("AngularDimThreePointsThenNextSaysThePointsWereShort", "",
                   "Draw AngularDim : X 0 Y 0 X 10 Y 0 X 20 Y 10 : \n", kPointsShort, {{EntityType::DIMENSION, 0}}),
    finished_early("RadialDimNextWithoutAPointSaysThePointsWereShort", kArc, "Draw RadialDim : X 550 Y 500 : : \n",
                   kPointsShort, {{EntityType::ARC, 1}, {EntityType::DIMENSION, 0}}),
    finished_early("DiameterDimNextWithoutAPointSaysThePointsWereShort", kArc, "Draw DiameterDim : X 550 Y 500 : : \n",
                   kPointsShort, {{EntityType::ARC, 1}, {EntityType::DIMENSION, 0}}),
    finished_early("TextBetweenOnePointFinishedSaysThePointsWereShort", "", "Draw Text String ABC Between : X 0 Y 0 \n",
                   kPointsShort, {{EntityType::TEXT, 0}}),
    // Circles and arcs by three points, a circle by its centre and a point,
    // strings, polygons, splines, hatches, an ellipse in a box, and a link
    // of entities: each says it came short, finished or ended with Next.
    finished_early("DrawCircleTwoOfThreePointsFinishedSaysThePointsWereShort", "", "Draw Circle : X 5 Y 5 X 8 Y 5 \n",
                   kPointsShort, {{EntityType::ARC, 0}}),
    finished_early("DrawCircleCentreAloneThenNextSaysThePointsWereShort", "", "Draw Circle Pickradius : X 5 Y 5 : \n",
                   kPointsShort, {{EntityType::ARC, 0}}),
    finished_early("DrawArcTwoOfThreePointsFinishedSaysThePointsWereShort", "", "Draw Arc : X 5 Y 5 X 8 Y 5 \n",
                   kPointsShort, {{EntityType::ARC, 0}}),
    finished_early("DrawStringOnePointFinishedSaysThePointsWereShort", "", "Draw String : X 0 Y 0 \n", kPointsShort,
                   {{EntityType::STRING, 0}}),
    finished_early("DrawPolygonTwoCornersFinishedSaysThePointsWereShort", "", "Draw Polygon : X 0 Y 0 X 10 Y 0 \n",
                   kPointsShort, {{EntityType::POLYGON, 0}}),
    finished_early("DrawSplineTwoPointsFinishedSaysThePointsWereShort", "", "Draw Spline : X 0 Y 0 X 10 Y 0 \n",
                   kPointsShort, {{EntityType::SPLINE, 0}}),
    finished_early("DrawHatchTwoCornersFinishedSaysThePointsWereShort", "",
                   "Draw Hatch Spacing 5 : X 0 Y 0 X 10 Y 0 \n", kPointsShort, {{EntityType::XHATCH, 0}}),
    finished_early("DrawEllipseBoxOneCornerFinishedSaysThePointsWereShort", "", "Draw Ellipse Box : X 0 Y 0 \n",
                   kPointsShort, {{EntityType::ELLIPSE, 0}}),
    finished_early("LinkEntityOneEntityFinishedSaysTheEntitiesWereShort", kLine, "Link Entity : X 100 Y 100 \n",
                   kEntitiesShort, line_unmoved),
    // In a macro the short pick is said with the macro's place.
    {.name = "AShortPickInAMacroIsSaidWithItsPlace",
     .files = {{"m.km", "Draw Circle : X 5 Y 5 X 8 Y 5 \n"}},
     .launches = {{.keldarc = "Run Kmac File \"{home}/m.km\" :\nSaveAs Graphic File {home}/left.vzd :\nExit Quarn :\n",
                   .out = {std::string("\n{home}/m.km:1: ") + kPointsShort},
                   .drawings = {{"left.vzd", holds({{EntityType::ARC, 0}})}}}}},
    // Silent ends: a repeating command left by Finish before its next
    // answer, and a pick aborted.
    finished_early("DrawLineLeftAfterARoundSaysNothing", "", "Draw Line : X 0 Y 0 X 10 Y 0 : \n", nullptr,
                   {{EntityType::LINE, 1}}),
    finished_early("DrawLineAbortedAfterOnePointSaysNothing", "", "Draw Line : X 0 Y 0 \x02\n", nullptr,
                   {{EntityType::LINE, 0}}),
    finished_early("BreakNetlineAbortedBeforeTheBreakPointSaysNothing", kNet, "Break Netline : X 100 Y 100 \x02\n",
                   nullptr, {{EntityType::NETLINE, 1}}),
    // Stretch: the window by its corners, the fence by three points at
    // least, then the move from and to (the region found entities, so a
    // finish there says so even before the first point), and one vertex's
    // move. An abort during the move stays silent.
    finished_early("StretchWindowOneCornerFinishedSaysThePointsWereShort", kLine, "Stretch Area Window : X -10 Y 90 \n",
                   kPointsShort, line_unmoved),
    finished_early("StretchFenceTwoPointsFinishedSaysThePointsWereShort", kLine,
                   "Stretch Area : X -10 Y 90 X 50 Y 90 \n", kPointsShort, line_unmoved),
    finished_early("StretchMoveOnePointFinishedSaysThePointsWereShort", kLine,
                   "Stretch Area Window : X -10 Y 90 X 100 Y 110 X 0 Y 0 \n", kPointsShort, line_unmoved),
    finished_early("StretchMoveFinishedBeforeItsFirstPointSaysThePointsWereShort", kLine,
                   "Stretch Area Window : X -10 Y 90 X 100 Y 110 \n", kPointsShort, line_unmoved),
    finished_early("StretchMoveAbortedSaysNothing", kLine, "Stretch Area Window : X -10 Y 90 X 100 Y 110 \x02\n",
                   nullptr, line_unmoved),
    finished_early("StretchEntityOnePointFinishedSaysThePointsWereShort", kLine,
                   "Stretch Entity : X 190 Y 100 X 0 Y 0 \n", kPointsShort, line_unmoved),
    // Delete by two corners, and Clip Entity's two points.
    finished_early("DeleteAreaWindowOneCornerFinishedSaysThePointsWereShort", kLine,
                   "Delete Area Window : X -10 Y 90 \n", kPointsShort, line_unmoved),
    finished_early("ClipEntityOnePointFinishedSaysThePointsWereShort", kLine, "Clip Entity : X 100 Y 100 X 50 Y 100 \n",
                   kPointsShort, line_unmoved),
    // A component needs its place on the picked netline; a symbol placed
    // by a line or a box its two points.
    finished_early("DrawComponentFinishedBeforeItsPlaceSaysThePointsWereShort", kNet,
                   "Draw Component Name valve Mode 0 : X 100 Y 100 \n", kPointsShort,
                   {{EntityType::NETLINE, 1}, {EntityType::SYMBOL, 0}}),
    finished_early("DrawSymbolByALineOnePointFinishedSaysThePointsWereShort", "",
                   "Draw Symbol Name pump Mode 0 Line : X 100 Y 100 \n", kPointsShort, {{EntityType::SYMBOL, 0}}),
    finished_early("DrawSymbolInABoxOneCornerFinishedSaysThePointsWereShort", "",
                   "Draw Symbol Name pump Mode 0 Box : X 100 Y 100 \n", kPointsShort, {{EntityType::SYMBOL, 0}}),
    // Copy Attribute picks its source and then the targets in one pick.
    finished_early("CopyAttributeSourceAloneFinishedSaysTheEntitiesWereShort", kLine, "Copy Attribute : X 100 Y 100 \n",
                   kEntitiesShort, line_unmoved),
    // A label needs a leader of two points.
    finished_early("DrawLabelOneLeaderPointFinishedSaysThePointsWereShort", "", "Draw Label String P-1 : X 0 Y 0 \n",
                   kPointsShort, {{EntityType::TEXT, 0}, {EntityType::LINE, 0}, {EntityType::STRING, 0}}),

    // Next (':') after too few answers cannot go on to the next round
    // either: each says the pick came short, as when it was finished. A
    // round given in full goes on to the next.
    finished_early("DrawNetlineOnePointThenNextSaysThePointsWereShort", "",
                   "Draw Netline : X 0 Y 0 X 200 Y 0 : X 0 Y 50 : \n", kPointsShort, {{EntityType::NETLINE, 1}}),
    finished_early("TextBetweenOnePointThenNextSaysThePointsWereShort", "",
                   "Draw Text String ABC Between : X 0 Y 0 : \n", kPointsShort, {{EntityType::TEXT, 0}}),
    finished_early("DeleteAreaWindowOneCornerThenNextSaysThePointsWereShort", kLine,
                   "Delete Area Window : X -10 Y 90 : \n", kPointsShort, line_unmoved),
    finished_early("ClipEntityOnePointThenNextSaysThePointsWereShort", kLine,
                   "Clip Entity : X 100 Y 100 X 50 Y 100 : \n", kPointsShort, line_unmoved),
    finished_early("DrawLabelOneLeaderPointThenNextSaysThePointsWereShort", "", "Draw Label String P-1 : X 0 Y 0 : \n",
                   kPointsShort, {{EntityType::TEXT, 0}, {EntityType::LINE, 0}, {EntityType::STRING, 0}}),
    finished_early("DrawSymbolByALineOnePointThenNextSaysThePointsWereShort", "",
                   "Draw Symbol Name pump Mode 0 Line : X 100 Y 100 X 200 Y 100 X 300 Y 300 : \n", kPointsShort,
                   {{EntityType::SYMBOL, 1}}),
    finished_early("StretchWindowOneCornerThenNextSaysThePointsWereShort", kLine,
                   "Stretch Area Window : X -10 Y 90 : \n", kPointsShort, line_unmoved),
    finished_early("StretchMoveOnePointThenNextSaysThePointsWereShort", kLine,
                   "Stretch Area Window : X -10 Y 90 X 100 Y 110 X 0 Y 0 : \n", kPointsShort, line_unmoved),
    finished_early("StretchFenceTwoPointsThenNextSaysThePointsWereShort", kLine,
                   "Stretch Area : X -10 Y 90 X 50 Y 90 : \n", kPointsShort, line_unmoved),
    finished_early("StretchEntityOnePointThenNextSaysThePointsWereShort", kLine,
                   "Stretch Entity : X 190 Y 100 X 0 Y 0 : \n", kPointsShort, line_unmoved),
    finished_early("TextFitOneCornerThenNextSaysThePointsWereShort", "", "Draw Text String ABC Fit : X 0 Y 0 : \n",
                   kPointsShort, {{EntityType::TEXT, 0}}),
    finished_early("DrawSymbolInABoxOneCornerThenNextSaysThePointsWereShort", "",
                   "Draw Symbol Name pump Mode 0 Box : X 100 Y 100 : \n", kPointsShort, {{EntityType::SYMBOL, 0}}),
    finished_early("DrawArrowTipAloneThenNextSaysThePointsWereShort", "", "Draw Arrow : X 0 Y 0 : \n", kPointsShort,
                   {{EntityType::LINE, 0}, {EntityType::POLYGON, 0}}),
    // After the entity that goes on by itself, a Next without the point.
    finished_early("BreakNetlineNextWithoutTheBreakPointSaysThePointsWereShort", kNet,
                   "Break Netline : X 100 Y 100 : \n", kPointsShort, {{EntityType::NETLINE, 1}}),
    finished_early("DrawComponentNextWithoutItsPlaceSaysThePointsWereShort", kNet,
                   "Draw Component Name valve Mode 0 : X 100 Y 100 : \n", kPointsShort,
                   {{EntityType::NETLINE, 1}, {EntityType::SYMBOL, 0}}),
    finished_early("TextAlongNextWithoutAPointSaysThePointsWereShort", kLine,
                   "Draw Text String ABC Along : X 100 Y 100 : \n", kPointsShort,
                   {{EntityType::LINE, 1}, {EntityType::TEXT, 0}}),

    // In a file nobody watches the bell: an answer a pick refuses is said
    // with its place and passed over, and the pick goes on with the rest of
    // its line as it does after the bell (LF and CR LF line ends alike).
    in_file("ARefusedIdInAFileIsPassedOverAndTheNextNumberIsTaken", kLine,
            "Delete Entity : ID 30000 1025\nDraw Line : X 0 Y 0 X 10 Y 0 \nDelete Entity : ID 1 1026\r\n"
            "Delete Entity : ID 30002\nDraw Point : X 1 Y 1\n",
            {":2: There is no entity 30000 that may be picked here" + kPassedOver,
             ":4: Entity 1 is the drawing, a viewport or an attribute definition, which commands do not change" +
                 kPassedOver,
             ":5: There is no entity 30002 that may be picked here" + kPassedOver},
            {{EntityType::LINE, 0}, {EntityType::CPOINT, 1}}),
    // The second pick finds only the line chosen already.
    in_file("AnEntityChosenAlreadyInAFileIsPassedOver", "Draw Line : X 0 Y 0 X 10 Y 0 \nDraw Line : X 0 Y 100 X 10 Y 100 \n",
            "Delete Entity : X 5 Y 0 X 5 Y 0 X 5 Y 100\n",
            {":3: Nothing that may be picked here lies at 5,0" + kPassedOver}, {{EntityType::LINE, 0}}),
    in_file("AnEntityOutsideThePicksTypesInAFileIsPassedOver", kLine + kArc,
            "Delete Entity : Arc X 100 Y 100 X 550 Y 500\n",
            {":3: Nothing that may be picked here lies at 100,100" + kPassedOver},
            {{EntityType::LINE, 1}, {EntityType::ARC, 0}}),
    // A window, a polygon or Marked that finds nothing, and a polygon of
    // two corners closed by Next: picking goes on with the pick after it.
    in_file("AnEmptyWindowPolygonOrMarkedInAFileIsPassedOver",
            kLine + "Draw Line : X 0 Y 200 X 200 Y 200 \nDraw Line : X 0 Y 300 X 200 Y 300 \n"
                    "Draw Line : X 0 Y 400 X 200 Y 400 \n",
            "Delete Entity : Window X 500 Y 500 X 600 Y 550 X 100 Y 100\n"
            "Delete Entity : Pwindow X 500 Y 500 X 600 Y 500 X 600 Y 550 Close X 100 Y 200\n"
            "Delete Entity : Pwindow X 1 Y 1 X 2 Y 2 : X 100 Y 300\n"
            "Delete Entity : Marked X 100 Y 400\n",
            {":5: Nothing that may be picked here lies in the window from 500,500 to 600,550" + kPassedOver,
             ":6: Nothing that may be picked here lies in the polygon from 500,500" + kPassedOver,
             ":7: The polygon from 1,1 has fewer than three corners" + kPassedOver,
             ":8: \"Marked\" finds nothing that may be picked here" + kPassedOver},
            {{EntityType::LINE, 0}}),
    // A snap that cannot use what it finds stays in force; Intof1 without
    // a crossing gives the pick itself; a net pick of what lies in no net
    // is passed over too.
    in_file("ASnapOrANetPickThatCannotUseWhatItFindsInAFileIsPassedOver", kLine + kArc,
            "Draw Line : End X 700 Y 500 X 205 Y 100 X 500 Y 555\n"
            "Draw Point : Intof X 50 Y 100 X 550 Y 500 Freedig X 7 Y 7\n"
            "Draw Point : Intof1 X 50 Y 100 Freedig X 9 Y 9\n"
            "Delete Entity : Network X 50 Y 100 Freedig X 550 Y 500\n",
            {":3: Nothing that may be picked here lies at 700,500" + kPassedOver,
             ":4: The entities picked for \"Intof\" do not cross near 550,500" + kPassedOver,
             ":5: \"Intof1\" finds one entity at 50,100 and needs two that cross there" + kPassedOver,
             ":6: What lies at 50,100 is in no net" + kPassedOver},
            [](const SavedDrawing& s) {
                holds({{EntityType::LINE, 2}, {EntityType::CPOINT, 2}, {EntityType::ARC, 0}})(s);
                int snapped = 0;
                for (const auto& l : s.lines())
                    snapped += l.x0 == 200 && l.y0 == 100 && std::abs(l.x1 - 500) < 1e-6 && std::abs(l.y1 - 550) < 1e-6;
                EXPECT_EQ(snapped, 1) << "End stayed in force past the place where nothing lies";
            }),
    in_file("Intof1InAFileTakesACrossingAndAPickWithoutOneAndPassesOverALoneEntity",
            "Draw Line : X 0 Y 0 X 100 Y 100 \nDraw Line : X 0 Y 100 X 100 Y 0 \n"
            "Draw Line : X 200 Y 0 X 300 Y 0 \nDraw Line : X 200 Y 1 X 300 Y 1 \n"
            "Draw Line : X 100 Y 300 X 200 Y 300 \n",
            "Draw Point : Intof1 X 50 Y 51 X 250 Y 0.5 X 150 Y 300\n",
            {":6: \"Intof1\" finds one entity at 150,300 and needs two that cross there" + kPassedOver},
            [](const SavedDrawing& s) {
                ASSERT_TRUE(s.loaded());
                const auto points = s.entities(EntityType::CPOINT);
                ASSERT_EQ(points.size(), 2u);
                EXPECT_EQ(s.points(points[0]).at(0).x, 50);
                EXPECT_EQ(s.points(points[0]).at(0).y, 50);
                EXPECT_EQ(s.points(points[1]).at(0).x, 250);
                EXPECT_EQ(s.points(points[1]).at(0).y, 0.5);
            }),
    // A keyword the pick does not take (Window where the pick keeps its
    // points): the pick after it is taken.
    in_file("AKeywordThePickDoesNotTakeInAFileIsPassedOver", kLine,
            "Stretch Entity : Window X 190 Y 100 X 0 Y 0 X 0 Y 10\n",
            {":2: \"Window\" is not taken by this pick" + kPassedOver},
            [](const SavedDrawing& s) {
                ASSERT_TRUE(s.loaded());
                const auto lines = s.lines();
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0].x1, 200);
                EXPECT_EQ(lines[0].y1, 110) << "the end picked after Window moved";
            }),
    in_file("AViewportPickThatFindsNoViewportInAFileIsPassedOver", kDetailView,
            "Draw LinearDim : X 0 Y 0 ID 9 X 150 Y 150 X 10 Y 400 X 50 Y 400 X 30 Y 420\n",
            {":2: No viewport that may be picked here lies at 0,0" + kPassedOver,
             ":2: There is no viewport 9 that may be picked here" + kPassedOver},
            {{EntityType::DIMENSION, 1}}),
    // A replayed file and a macro's command text say their own place.
    {.name = "ARefusedAnswerInANestedFileOrAMacroIsPassedOver",
     .files = {{"r.cmd", "Delete Entity : ID 30001 1025\r\n"}, {"m.km", "Delete Entity : X 5 Y 5 X 100 Y 200 \n"}},
     .launches = {{.keldarc = kLine + "Draw Line : X 0 Y 200 X 200 Y 200 \n"
                                      "Replay Commands File {home}/r.cmd :\n"
                                      "Run Kmac File \"{home}/m.km\" :\n"
                                      "SaveAs Graphic File {home}/left.vzd :\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"\n{home}/r.cmd:1: There is no entity 30001 that may be picked here" + kPassedOver,
                           "\n{home}/m.km:1: Nothing that may be picked here lies at 5,5" + kPassedOver},
                   .drawings = {{"left.vzd", holds({{EntityType::LINE, 0}})}}}}},
    // In a file a word where a pick needs a number ends its line, named as
    // it stands, whatever its letters and line ends; typed, it would be
    // passed over while the user goes on.
    {.name = "AWordWhereAPickNeedsANumberInAFileEndsItsLine",
     .launches = {{.keldarc = kLine + "Delete Entity : ID \xe9 1025\r\n"
                                      "Draw Line : X 0 Y 3 X 1 Y 1\r\n"
                                      "Delete Entity : ID q5 1025\n"
                                      "Draw Line : X 5 Y 5 X 6 Y 6\n"
                                      "Draw Line : X \xc3\xb6 0 Y 3 X 1 Y 1\n"
                                      "Draw Line : X 7 Y 7 X 6 Y 6\n"
                                      "SaveAs Graphic File {home}/left.vzd :\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"\n{home}/keldarc:2: \"\xe9\" is not a number here; nothing of this line is run.\n",
                           "\n{home}/keldarc:4: \"q5\" is not a number here; nothing of this line is run.\n",
                           "\n{home}/keldarc:6: \"\xc3\xb6\" is not a number here; nothing of this line is run.\n"},
                   .drawings = {{"left.vzd", holds({{EntityType::LINE, 4}})}}}}},
    // A macro's entity pick hands the turn to the file that ran it: an
    // answer outside its mask is passed over and the next one taken.
    {.name = "AMacrosEntityPickPassesOverWhatItsMaskRefuses",
     .files = {{"m.km", "ent_mask(m, -1)\nm[4] = 1\nprint(ents(10, e, m, \"Pick\"), e[0])\n"}},
     .launches = {{.keldarc = kLine + kArc + "Run Kmac File \"{home}/m.km\" : X 100 Y 100 X 550 Y 500 :\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"\n{home}/keldarc:3: Nothing that may be picked here lies at 100,100" + kPassedOver,
                           "\n1 1026\n"}}}},
    // A pick that a line end finished: the command's next pick reads the
    // next line, as typed input would (the fence of Stretch Area, then its
    // move; the groups of a symbol, then its reference point; a dimension
    // drawn on the sheet when its viewport pick took none; a polygon of two
    // corners dropped, and picking goes on).
    in_file("StretchAreaTakesItsMoveFromTheLineAfterItsFence", "Draw Line : X 0 Y 0 X 100 Y 0 \n",
            kFence + "X 0 Y 0 X 10 Y 10\n", {},
            [](const SavedDrawing& s) {
                ASSERT_TRUE(s.loaded());
                const auto lines = s.lines();
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0].x1, 110);
                EXPECT_EQ(lines[0].y1, 10);
            }),
    {.name = "SymbolGroupsEndedByTheirLineEndTakeTheReferencePointFromTheNextLine",
     .launches = {{.keldarc = "Draw Line : X 0 Y 0 X 20 Y 0 \n"
                              "Define Symbol Name {home}/s Astyped Groups : X 10 Y 0\nX 5 Y 0\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .files = {exists("s.sym")}}}},
    in_file("ConnectEntityTakesItsTargetFromTheLineAfterItsMembers",
            "Draw Symbol Name pump Mode 0 : X 100 Y 100 \nDraw Symbol Name pump Mode 0 : X 300 Y 100 \n",
            "Connect Entity : X 100 Y 100\nX 300 Y 100\n", {},
            [](const SavedDrawing& s) {
                ASSERT_TRUE(s.loaded());
                const auto symbols = s.entities(EntityType::SYMBOL);
                ASSERT_EQ(symbols.size(), 2u);
                EXPECT_EQ(dbFirstIndex(s.context(), symbols[0], RecordType::PARENT_LIST, kLinkSymbolParts), symbols[1])
                    << "the first symbol is connected under the second";
            }),
    in_file("ADimensionWithoutAViewportTakesItsPointsFromTheNextLine", kDetailView,
            "Draw LinearDim :\nX 0 Y 0 X 50 Y 0 X 25 Y 20\n", {}, {{EntityType::DIMENSION, 1}}),
    in_file("APolygonOfTwoCornersClosedByItsLineEndGoesOnWithTheNextLine", kLine,
            "Delete Entity : Pwindow X 1 Y 1 X 2 Y 2\nX 100 Y 100\n",
            {":2: The polygon from 1,1 has fewer than three corners" + kPassedOver}, {{EntityType::LINE, 0}}),
    // A next line that starts a command (full words or abbreviations, after
    // blanks, with a CR LF end) or is a comment is no answer: the command
    // whose pick came short ends with its place, and that line runs.
    in_file("ANextLineThatStartsACommandEndsTheCommandWhosePickCameShort", "Draw Line : X 0 Y 0 X 100 Y 0 \n",
            kFence + "Draw Point : X 1 Y 1\n" + kFence + "dr ci radius 3 : X 5 Y 5\n" + kFence +
                "  Draw Point : X 2 Y 2\r\n" + kFence + "* a note\n" + kFence,
            {":2: " + kFurtherPointsNeverAsked, ":4: " + kFurtherPointsNeverAsked,
             ":6: " + kFurtherPointsNeverAsked, ":8: " + kFurtherPointsNeverAsked,
             ":10: " + kFurtherPointsNeverAsked},
            [](const SavedDrawing& s) {
                holds({{EntityType::CPOINT, 2}, {EntityType::ARC, 1}})(s);
                const auto lines = s.lines();
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0].x1, 100);
                EXPECT_EQ(lines[0].y1, 0);
            }),
    // A macro's next command line is looked at the same way; one that
    // starts a command still runs. At the macro's end no line is left: the
    // file that ran it keeps its own.
    {.name = "InAMacroTheNextLineAnswersThePickUnlessItStartsACommand",
     .files = {{"m.km", "Draw Line : X 0 Y 0 X 100 Y 0 \n" + kFence + "X 0 Y 0 X 10 Y 10\n" + kCornerFence +
                            "Draw Point : X 1 Y 1\n" + kCornerFence}},
     .launches = {{.keldarc = "Run Kmac File \"{home}/m.km\" :\nX 0 Y 0 X 10 Y 10\n"
                              "SaveAs Graphic File {home}/left.vzd :\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"\n{home}/m.km:4: " + kFurtherPointsNeverAsked, "\n{home}/m.km:6: " + kFurtherPointsNeverAsked},
                   .drawings = {{"left.vzd",
                                 [](const SavedDrawing& s) {
                                     holds({{EntityType::CPOINT, 1}})(s);
                                     const auto lines = s.lines();
                                     ASSERT_EQ(lines.size(), 1u);
                                     EXPECT_EQ(lines[0].x1, 110);
                                     EXPECT_EQ(lines[0].y1, 10);
                                 }}}}}},
    // The viewport pick of a dimension finds no viewport at its points and
    // says so; finished by its line end before a command, it says the
    // points were never asked for. The next command runs.
    {.name = "ALineEndEndsTheViewportPickOfADimensionAndTheNextLineRuns",
     .launches = {{.keldarc = kDetailView + "Draw LinearDim : X 0 Y 0 X 50 Y 0 X 25 Y 20\n"
                                            "Draw Line : X 0 Y 3 X 1 Y 1\n"
                                            "Draw LinearDim :\n"
                                            "Draw Line : X 5 Y 5 X 6 Y 6\n"
                                            "Draw LinearDim : X 150 Y 150 X 10 Y 400 X 50 Y 400\n"
                                            "Draw Line : X 7 Y 7 X 6 Y 6\n"
                                            "SaveAs Graphic File {home}/left.vzd :\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .out = {"\n{home}/keldarc:2: No viewport that may be picked here lies at 0,0" + kPassedOver,
                           "\n{home}/keldarc:2: " + kViewPointsNeverAsked,
                           "\n{home}/keldarc:4: " + kViewPointsNeverAsked,
                           std::string("\n{home}/keldarc:6: ") + kPointsShort + "\n"},
                   .drawings = {{"left.vzd", holds({{EntityType::LINE, 3}, {EntityType::DIMENSION, 0}})}}}}},
    // A command that ends short draws everything it picked plainly again,
    // so that a later pick of the same entities finds them.
    in_file("ACommandEndedShortLeavesNothingOfItsPicksHighlighted",
            "Draw Line : X 0 Y 0 X 20 Y 0 \nDraw Line : X 0 Y 100 X 20 Y 100 \n",
            "Define Symbol Name {home}/grp Astyped Groups : X 10 Y 0 : X 10 Y 100\nDelete Entity : Viewport\n",
            {std::string(":3: ") + kPointsNeverAsked}, {{EntityType::LINE, 0}}),
    // A location typed as coordinates finds what lies there on the sheet,
    // shown in the window or not: a line and a netline far outside the
    // view are deleted and given a component.
    {.name = "ATypedPickFindsWhatLiesOffTheScreen",
     .launches = {{.keldarc = "Change Sheet Width 6000 Height 6000 :\n"
                              "Draw Line : X 3000 Y 3000 X 3010 Y 3000\n"
                              "Draw Line : X 3000 Y 4000 X 3010 Y 4000\n"
                              "Delete Entity : X 3005 Y 3000\n"
                              "Draw Netline : X 3000 Y 5000 X 3200 Y 5000\n"
                              "Draw Component Name valve Mode 0 : X 3100 Y 5000 X 3100 Y 5000\n"
                              "SaveAs Graphic File {home}/left.vzd :\nExit Quarn :\n",
                   .timeout_ms = 20000,
                   .drawings = {{"left.vzd", [](const SavedDrawing& s) {
                                     holds({{EntityType::NETLINE, 2}, {EntityType::SYMBOL, 1}})(s);
                                     int at_3000 = 0, at_4000 = 0;
                                     for (const auto& l : s.lines()) {
                                         at_3000 += l.x0 == 3000 && l.y0 == 3000;
                                         at_4000 += l.x0 == 3000 && l.y0 == 4000;
                                     }
                                     EXPECT_EQ(at_3000, 0) << "the line picked off the screen was deleted";
                                     EXPECT_EQ(at_4000, 1);
                                 }}}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Picks, kPicks);
