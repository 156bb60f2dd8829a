// Process networks edited as a user would: hidden crossings follow the
// netlines through the edits that rewrite their points, a break or a new
// netline that cannot be finished at the entity limit leaves the drawing as
// it was, and the network reports and checks count what is there.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/verify.h"
#include "tests/programs/program.h"

namespace {

// The gaps of every entity of `type`, each as the place in the drawing of
// its middle and its length there, in database order.
struct ShownGap {
    Point2 middle;
    double length;
};

Point2 at_parameter(const std::vector<Point2>& pts, double t) {
    const size_t k = std::min(size_t(std::max(0.0, std::floor(t))), pts.size() - 2);
    const double f = t - double(k);
    return {pts[k].x + f * (pts[k + 1].x - pts[k].x), pts[k].y + f * (pts[k + 1].y - pts[k].y)};
}

std::vector<ShownGap> shown_gaps(const SavedDrawing& s, int type) {
    std::vector<ShownGap> out;
    for (int e : s.entities(type)) {
        int length = 0;
        const unsigned char* data = dbGetSrecData(s.context(), e, RecordType::HIDE_LIST, 0, 1, &length);
        if (!data) continue;
        EXPECT_EQ(length % int(sizeof(HideGap)), 0);
        const std::vector<Point2> pts = s.points(e);
        EXPECT_GE(pts.size(), 2u) << "entity " << e;
        if (pts.size() < 2) continue;
        for (int at = 0; at + int(sizeof(HideGap)) <= length; at += int(sizeof(HideGap))) {
            HideGap g;
            std::memcpy(&g, data + at, sizeof g);
            const Point2 a = at_parameter(pts, g.start), b = at_parameter(pts, g.end);
            const Point2 m = at_parameter(pts, (g.start + g.end) / 2);
            out.push_back({m, std::hypot(b.x - a.x, b.y - a.y)});
        }
    }
    return out;
}

// The entities of `type` are hidden at these crossings, each by a gap of
// the default width; and the network is sound.
std::function<void(const SavedDrawing&)> hidden_at(int type, std::vector<Point2> crossings) {
    return [type, crossings](const SavedDrawing& s) {
        EXPECT_EQ(dbVerify(s.context(), nullptr, nullptr), 0);
        const std::vector<ShownGap> got = shown_gaps(s, type);
        ASSERT_EQ(got.size(), crossings.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].middle.x, crossings[i].x, 1e-6) << "gap " << i;
            EXPECT_NEAR(got[i].middle.y, crossings[i].y, 1e-6) << "gap " << i;
            EXPECT_NEAR(got[i].length, 0.25, 1e-6) << "gap " << i;
        }
    };
}

std::function<void(const SavedDrawing&)> points_are(int type, size_t index, std::vector<Point2> want) {
    return [=](const SavedDrawing& s) {
        const std::vector<int> ids = s.entities(type);
        ASSERT_GT(ids.size(), index);
        const std::vector<Point2> got = s.points(ids[index]);
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].x, want[k].x, 1e-6) << "point " << k;
            EXPECT_NEAR(got[k].y, want[k].y, 1e-6) << "point " << k;
        }
    };
}

std::function<void(const SavedDrawing&)> both(std::function<void(const SavedDrawing&)> a,
                                              std::function<void(const SavedDrawing&)> b) {
    return [a, b](const SavedDrawing& s) {
        a(s);
        b(s);
    };
}

// A netline along y 0 from x 0 to 100, crossed at x 20 by an upright one,
// the crossing hidden on the level netline; then `edit`.
const std::string kCrossed =
    "Draw Netline : X 0 Y 0 X 100 Y 0 \n"
    "Draw Netline : X 20 Y 50 X 20 Y -50 \n"
    "Hide Crossing Which 0 : X 50 Y 0 X 20 Y 30 \n";

ProgramCase edited_crossing(std::string name, std::string before, std::string edit,
                            std::function<void(const SavedDrawing&)> check) {
    return {.name = std::move(name),
            .launches = {{.keldarc = before + edit + "SaveAs Graphic File {home}/edited.vzd :\nExit Quarn :\n",
                          .not_out = {"not on", "Cannot"},
                          .drawings = {{"edited.vzd", std::move(check)}}}}};
}

// A drawing that holds `free` entity numbers still to be had: construction
// points fill the rest.
void nearly_full(ProgramRun& run, int free) {
    save_drawing(run, "full.vzd", [free](DrawingContext* d) {
        for (int n = kFirstOrdinaryEntity; n <= kLastEntity - free; ++n) {
            const int e = dbNewEntity(d);
            ASSERT_EQ(e, n);
            dbSetType(d, e, EntityType::CPOINT);
            const Point2 p{double(n % 100) * 5 + 500, double(n / 100) + 500};
            ASSERT_TRUE(dbAddSrec(d, e, RecordType::COORDINATE_LIST, 0, sizeof p, &p));
        }
    });
}

// At the entity limit: a netline is drawn with the last free numbers but
// one, the drawing exported, `refused` run (it needs a number more than
// there is), and the drawing exported again, unchanged; the limit is said
// once.
ProgramCase at_entity_limit(std::string name, std::string refused, std::string said) {
    return {.name = std::move(name),
            .prepare = [](ProgramRun& run) { nearly_full(run, 4); },
            .launches = {{.keldarc = "Open Graphic File {home}/full.vzd :\n"
                                     "Draw Netline : X 0 Y 0 X 100 Y 0 \n"
                                     "Output Xml File {home}/before.xml :\n" +
                                     refused + "Output Xml File {home}/after.xml :\nExit Quarn :\n",
                          .out = {"The drawing holds the most entities it can", said},
                          .check = [](ProgramRun& run, const RunResult& r) {
                              // The refusal is said once, however many makes it stopped.
                              const std::string limit = "The drawing holds the most entities it can";
                              const size_t first = r.out.find(limit);
                              EXPECT_EQ(r.out.find(limit, first + 1), std::string::npos) << "said more than once";
                              const std::string before = run.get("before.xml");
                              ASSERT_GT(before.size(), 1000u);
                              EXPECT_TRUE(before == run.get("after.xml")) << "the drawing changed";
                          }}}};
}

const std::vector<ProgramCase> kNetwork = {
    // Reversed, the netline runs from x 100 to 0 and its gap is still at
    // the crossing, not at x 80.
    edited_crossing(
        "AReversedNetlineKeepsItsHiddenCrossing", kCrossed, "Change Network Reverse : X 50 Y 0 \n",
        both(points_are(EntityType::NETLINE, 0, {{100, 0}, {0, 0}}), hidden_at(EntityType::NETLINE, {{20, 0}}))),
    // Re-routed round x 70 to 90: the kept segment keeps its gap at x 20.
    edited_crossing("AReroutedNetlineKeepsItsHiddenCrossing", kCrossed,
                    "Change Netline : X 80 Y 0 X 70 Y 0 X 70 Y -20 X 90 Y -20 X 90 Y 0 \n",
                    both(points_are(EntityType::NETLINE, 0, {{0, 0}, {70, 0}, {70, -20}, {90, -20}, {90, 0}, {100, 0}}),
                         hidden_at(EntityType::NETLINE, {{20, 0}}))),
    // Re-routed round the crossing itself: the segment that held the gap
    // is replaced, and the gap goes with it.
    edited_crossing("AReroutedCrossingLosesItsGap", kCrossed,
                    "Change Netline : X 50 Y 0 X 10 Y 0 X 10 Y 10 X 30 Y 10 X 30 Y 0 \n",
                    both(points_are(EntityType::NETLINE, 0, {{0, 0}, {10, 0}, {10, 10}, {30, 10}, {30, 0}, {100, 0}}),
                         hidden_at(EntityType::NETLINE, {}))),
    // The end at x 100 stretched out along the netline to x 120 (its
    // terminal inside the window moves with it).
    edited_crossing(
        "AStretchedNetlineKeepsItsHiddenCrossing", kCrossed,
        "Stretch Area Window : X 90 Y -10 X 110 Y 10 X 100 Y 0 X 120 Y 0 \n",
        both(points_are(EntityType::NETLINE, 0, {{0, 0}, {120, 0}}), hidden_at(EntityType::NETLINE, {{20, 0}}))),
    // The end terminal moved alone drags the netline's end with it.
    edited_crossing(
        "ANetlineDraggedByItsTerminalKeepsItsHiddenCrossing", kCrossed, "Move Entity : ID 1026 : X 100 Y 0 X 60 Y 0 \n",
        both(points_are(EntityType::NETLINE, 0, {{0, 0}, {60, 0}}), hidden_at(EntityType::NETLINE, {{20, 0}}))),
    // A pump between two halves, each crossed and hidden; deleting the pump
    // joins the halves into one netline with both gaps where they were.
    edited_crossing("NetlinesJoinedByDeletingAComponentKeepTheirHiddenCrossings",
                    "Draw Netline Square 0 : X 100 Y 100 X 300 Y 100 \n"
                    "Draw Component Name pump Mode 0 : X 200 Y 100 X 200 Y 100 \n"
                    "Draw Netline : X 150 Y 50 X 150 Y 150 \n"
                    "Draw Netline : X 250 Y 50 X 250 Y 150 \n"
                    "Hide Crossing Which 0 : X 120 Y 100 X 150 Y 60 X 280 Y 100 X 250 Y 60 \n",
                    "Delete Component : X 200 Y 110 \n",
                    both(points_are(EntityType::NETLINE, 0, {{100, 100}, {300, 100}}),
                         hidden_at(EntityType::NETLINE, {{150, 100}, {250, 100}}))),
    // Squared, the upright leg runs on to y 52 along its own line and keeps
    // its gap where the level line crosses it.
    edited_crossing("ASquaredNetlineKeepsItsHiddenCrossing",
                    "Draw Netline Square 0 : X 0 Y 0 X 100 Y 0 X 100 Y 50 X 60 Y 52 \n"
                    "Draw Line : X 80 Y 25 X 120 Y 25 \n"
                    "Hide Crossing : X 100 Y 10 X 110 Y 25 \n",
                    "Change Netline Square : X 100 Y 10 \n",
                    both(points_are(EntityType::NETLINE, 0, {{0, 0}, {100, 0}, {100, 52}, {60, 52}}),
                         hidden_at(EntityType::NETLINE, {{100, 25}}))),
    // A string crossed by a line and hidden there, trimmed at its start:
    // the gap stays at the crossing.
    edited_crossing("ATrimmedStringKeepsItsHiddenCrossing",
                    "Draw String : X 0 Y 0 X 100 Y 0 X 100 Y 100 \n"
                    "Draw Line : X 50 Y -50 X 50 Y 50 \n"
                    "Hide Crossing Which 0 : X 30 Y 0 X 50 Y 30 \n",
                    "Trim Entity : X 5 Y 0 X 10 Y 0 \n",
                    both(points_are(EntityType::STRING, 0, {{10, 0}, {100, 0}, {100, 100}}),
                         hidden_at(EntityType::STRING, {{50, 0}}))),

    // With one free entity number the break makes its copy but not its
    // junction: the netline is whole again and the drawing as before.
    at_entity_limit("ABreakThatCannotMakeItsJunctionIsTakenBack", "Break Netline : X 50 Y 0 X 50 Y 0 \n",
                    "The netline was not broken: its junction terminal could not be made, so nothing was changed."),
    // The new netline's start terminal takes the last number; the netline
    // cannot be made, and the terminal goes again.
    at_entity_limit("ANetlineThatCannotBeMadeLeavesNoTerminal", "Draw Netline : X 50 Y 50 X 50 Y 0 \n",
                    "No memory left to create new entity."),

    // Any other form builds the list and writes no report: a file it names
    // stays as it was.
    {.name = "ANetworkReportOfAnotherFormWritesNothing",
     .files = {{"kept.txt", "an earlier report\n"}},
     .launches = {{.keldarc = "Draw Netline : X 0 Y 0 X 100 Y 0 \n"
                              "Dump Network Form 2 :\nExtract Attribute Form 7 File {home}/kept.txt :\n"
                              "Exit Quarn :\n",
                   .out = {"Network list built."},
                   .not_out = {"Allowed: from", "NETWORK REPORT", "network,netline", "The report is written"},
                   .files = {file_is("kept.txt", "an earlier report\n")}}}},
    // A netline that starts and ends at one terminal: one terminal.
    {.name = "VerifyNetworkCountsTheTerminalOfALoopOnce",
     .launches = {{.keldarc = "Draw Netline Square 0 : X 0 Y 0 X 100 Y 0 X 100 Y 100 X 0 Y 0 \n"
                              "Verify Network : X 50 Y 0 \nExit Quarn :\n",
                   .out = {"Network: 1 netline, 1 terminal;"}}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Network, kNetwork);
