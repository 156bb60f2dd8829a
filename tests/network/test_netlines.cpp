// Drawing and editing netlines through the command loop: the end rules of
// drawnet, breaking, squaring, labels and the crossing gaps.
#include "tests/network/net_fixture.h"

#include <cmath>

#include "cmdproc/msgtext.h"
#include "network/netlines.h"

namespace {

// Adds the readers these cases share: gap records, points compared within a tolerance, catalogue
// messages and a search of the console text.
class Netlines : public NetTest {
protected:
    // Copies the raw HIDE_LIST record into HideGap values, so the result no longer depends on the
    // database's pointer. A netline with no such record gives an empty vector. The record must be
    // an array of whole HideGap structs, since its byte length divided by the struct size gives
    // the count.
    static std::vector<HideGap> gaps(int e) {
        int length = 0;
        const unsigned char* d = dbGetSrecData(drawing_context, e, RecordType::HIDE_LIST, 0, 1, &length);
        std::vector<HideGap> out(d ? size_t(length) / sizeof(HideGap) : 0);
        if (!out.empty()) std::memcpy(out.data(), d, out.size() * sizeof(HideGap));
        return out;
    }
    // The size is asserted first because the loop indexes both vectors by the same i. A failed
    // ASSERT here leaves only this helper: the calling test goes on.
    static void expect_points(int e, std::vector<Point2> want, const std::string& what) {
        const std::vector<Point2> got = points(e);
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " point " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " point " << i;
        }
    }
    // Takes the wording from the app_msg catalogue by number, so a test depends on which message
    // appears and not on its text.
    std::string msg(int n) {
        std::string s;
        msg_text("app_msg", n, s);
        return s;
    }
    // Searches all the console text gathered so far. A message from an earlier command would also
    // match, so clear console_text() before the command under test.
    bool said(const std::string& text) { return console_text().find(text) != std::string::npos; }
};

TEST_F(Netlines, BetweenEmptyPointsMakesTwoFreeTerminalsAndALinkedNetline) {
    run_undoable("Draw Netline : X 100 Y 100 X 300 Y 100 \n");
    const auto terminals = of_type(EntityType::TERMINAL);
    const auto netlines = of_type(EntityType::NETLINE);
    ASSERT_EQ(terminals.size(), 2u) << console_text();
    ASSERT_EQ(netlines.size(), 1u);
    const int n = netlines[0];
    // The pair is the terminal's type and the number of netlines it allows, here 2 for a free end.
    for (int t : terminals) EXPECT_EQ(type_of(t), std::make_pair(kTerminalFree, 2));
    EXPECT_EQ(start_of(n), terminals[0]);
    EXPECT_EQ(end_of(n), terminals[1]);
    // The link must be readable from both sides: the netline names its terminals, and each
    // terminal lists the netline under the matching direction.
    EXPECT_EQ(starting(terminals[0]), std::vector<int16_t>{int16_t(n)});
    EXPECT_EQ(ending(terminals[1]), std::vector<int16_t>{int16_t(n)});
    expect_points(n, {{100, 100}, {300, 100}}, "the netline");
    EXPECT_EQ(points(terminals[1]).at(0).x, 300);
}

TEST_F(Netlines, SquaringTurnsTheMiddlePointIntoACorner) {
    run("Draw Netline : X 0 Y 0 X 40 Y 10 X 100 Y 100 \n");
    // The corner takes its x from the end and its y from the start, so the picked (40, 10) becomes
    // (100, 0).
    expect_points(of_type(EntityType::NETLINE).at(0), {{0, 0}, {100, 0}, {100, 100}}, "squared");
    // Square 0 turns the squaring off, and the middle point stays where it was picked.
    run("Draw Netline Square 0 : X 0 Y 300 X 40 Y 310 X 100 Y 400 \n");
    expect_points(of_type(EntityType::NETLINE).at(1), {{0, 300}, {40, 310}, {100, 400}}, "as picked");
}

TEST_F(Netlines, EndingOnANetlineBreaksItAtAJunctionAllowingThree) {
    run("Draw Netline : X 0 Y 100 X 200 Y 100 \n");
    const int first = of_type(EntityType::NETLINE).at(0);
    // Remembered before the break, because afterwards this terminal must belong to the second half
    // and no longer to the first.
    const int far_end = end_of(first);
    // A gap on each side of the coming break.
    HideGap hide[2] = {{0.25, 0.3}, {0.7, 0.75}};
    // Gap limits are fractions of the netline's length. On this line of 200 units, 0.25 to 0.3
    // covers x 50 to 60 and 0.7 to 0.75 covers x 140 to 150.
    dbAddSrec(drawing_context, first, RecordType::HIDE_LIST, 0, sizeof hide, hide);
    run_undoable("Draw Netline : X 100 Y 0 X 100 Y 101 \n");
    const auto netlines = of_type(EntityType::NETLINE);
    ASSERT_EQ(netlines.size(), 3u) << console_text();
    // The first half keeps the original entity. The second half and then the branch follow it in
    // the list, and the checks below rely on that order.
    const int second_half = netlines[1], branch = netlines[2];
    const int junction = end_of(branch);
    EXPECT_EQ(type_of(junction), std::make_pair(kTerminalFree, 3));
    EXPECT_EQ(end_of(first), junction);
    EXPECT_EQ(start_of(second_half), junction);
    EXPECT_EQ(end_of(second_half), far_end);
    expect_points(first, {{0, 100}, {100, 100}}, "first half");
    expect_points(second_half, {{100, 100}, {200, 100}}, "second half");
    // The branch was picked at y 101, one unit past the line, yet it has to end exactly on the
    // junction at y 100.
    expect_points(branch, {{100, 0}, {100, 100}}, "the branch ends on the junction");
    // Each half keeps its own gap, in its own parameters.
    ASSERT_EQ(gaps(first).size(), 1u);
    // The break lies at 0.5 of the old length, so the first half divides by 0.5: 0.25 becomes 0.5
    // and 0.3 becomes 0.6.
    EXPECT_NEAR(gaps(first)[0].start, 0.5, 1e-9);
    EXPECT_NEAR(gaps(first)[0].end, 0.6, 1e-9);
    ASSERT_EQ(gaps(second_half).size(), 1u);
    // The second half subtracts the break before dividing: (0.7 - 0.5) / 0.5 = 0.4 and (0.75 -
    // 0.5) / 0.5 = 0.5.
    EXPECT_NEAR(gaps(second_half)[0].start, 0.4, 1e-9);
    EXPECT_NEAR(gaps(second_half)[0].end, 0.5, 1e-9);
}

TEST_F(Netlines, BreakingKeepsEveryPoint) {
    const int a = terminal({0, 0}), b = terminal({100, 100});
    const int n = netline(a, b, {{0, 0}, {50, 0}, {50, 100}, {100, 100}});
    console_text().clear();
    for (Point2 end : {Point2{0, 0}, Point2{100, 100}}) {
        // A break at either end would leave a part without length, so break_netline refuses it and
        // returns 0.
        EXPECT_EQ(break_netline(n, end, 3), 0);
        EXPECT_TRUE(said("Break point not on netline.")) << "an end of the netline";
    }
    // At an inner vertex: no new vertex.
    run_undoable("Break Netline : ID " + id(n) + " X 50 Y 100 \n");
    const auto netlines = of_type(EntityType::NETLINE);
    ASSERT_EQ(netlines.size(), 2u);
    expect_points(netlines[0], {{0, 0}, {50, 0}, {50, 100}}, "first part");
    expect_points(netlines[1], {{50, 100}, {100, 100}}, "second part");
    EXPECT_EQ(type_of(end_of(netlines[0])), std::make_pair(kTerminalFree, 3)) << "brknet's default";
    // The pick (20, 1) lies beside the first segment and is moved onto it, so the new vertex is
    // (20, 0).
    run("Break Netline Allowed Any : ID " + id(netlines[0]) + " X 20 Y 1 \n");
    const auto three = of_type(EntityType::NETLINE);
    ASSERT_EQ(three.size(), 3u);
    expect_points(three[0], {{0, 0}, {20, 0}}, "split inside a segment");
    // List order is not path order after a second break: the new part comes last, while three[1]
    // is still the piece from (50, 100) to (100, 100).
    expect_points(three[2], {{20, 0}, {50, 0}, {50, 100}}, "the rest");
    EXPECT_EQ(type_of(end_of(three[0])), std::make_pair(kTerminalFree, int(kTerminalAnyCount)));
    EXPECT_EQ(db_problems(), "");
}

// A netline that cannot be drawn takes back what its first end made.
TEST_F(Netlines, AFailedSecondEndLeavesNoOrphan) {
    // Allows one netline, and the next line uses that place up, so any further end here must be
    // refused.
    const int full = terminal({300, 0}, 1);
    netline(terminal({400, 0}), full);
    run("Draw Netline : X 300 Y 300 X 500 Y 300 \n");
    // The second case starts at (400, 300), inside this netline, so it is broken before the bad
    // end is found.
    const int existing = of_type(EntityType::NETLINE).back();
    // Taken after all the setup, so that each failed command can be compared with the complete
    // drawing, not just with entity counts.
    const std::string before = dump();
    const struct {
        const char* line;
        int message;
    } cases[] = {
        {"Draw Netline : X 0 Y 0 X 300 Y 0 \n", 81},      // a free start, a full end
        {"Draw Netline : X 400 Y 300 X 300 Y 0 \n", 81},  // a junction at the start, a full end
    };
    for (const auto& c : cases) {
        console_text().clear();
        run(c.line);
        EXPECT_TRUE(said(msg(c.message))) << c.line << console_text();
        EXPECT_EQ(dump(), before) << c.line;
        EXPECT_EQ(db_problems(), "");
    }
    expect_points(existing, {{300, 300}, {500, 300}}, "the netline broken for the start is whole again");
}

TEST_F(Netlines, TerminalEndsFollowTheFlowRules) {
    // Both terminals allow two netlines and hold one, so the refusals below come from direction
    // and not from a full terminal.
    const int must_end = terminal({0, 0}, 2);
    netline(must_end, terminal({-100, 0}));  // one netline starts there: the next must end there
    const int must_start = terminal({0, 200}, 2);
    netline(terminal({-100, 200}), must_start);  // one ends there: the next must start there
    const struct {
        const char* line;
        int message;
    } cases[] = {
        {"Draw Netline : X 0 Y 0 X 100 Y 0 \n", 82},
        {"Draw Netline : X 100 Y 200 X 0 Y 200 \n", 83},
    };
    for (const auto& c : cases) {
        // Counted anew for each case, since a refused command must add no netline.
        const size_t count = of_type(EntityType::NETLINE).size();
        console_text().clear();
        run(c.line);
        EXPECT_TRUE(said(msg(c.message))) << c.line << console_text();
        EXPECT_EQ(of_type(EntityType::NETLINE).size(), count);
    }
    // Ending at must_end is the permitted direction, and the refused case above has left its
    // second place free. The pick (3, 3) is about 4.2 units from the terminal and still takes it.
    run("Draw Netline : X 100 Y 3 X 3 Y 3 \n");
    EXPECT_EQ(end_of(of_type(EntityType::NETLINE).back()), must_end);
    expect_points(of_type(EntityType::NETLINE).back(), {{100, 3}, {0, 0}}, "snapped onto the terminal");
}

TEST_F(Netlines, TheNearestTerminalIsTaken) {
    const int t5 = terminal({205, 100}), t2 = terminal({202, 100}), t3 = terminal({203, 100});
    int chosen = 0;
    // The distances from (200, 100) are 5, 2 and 3 in this order. The nearest is neither first nor
    // last, so taking either end of the list would fail.
    const int16_t ids[3] = {int16_t(t5), int16_t(t2), int16_t(t3)};
    EXPECT_EQ(classify_end_candidates(ids, 3, {200, 100}, &chosen), 1);
    EXPECT_EQ(chosen, t2);
    run("Draw Netline : X 0 Y 100 X 200 Y 100 \n");
    EXPECT_EQ(end_of(of_type(EntityType::NETLINE).back()), t2);
}

TEST_F(Netlines, AnEndOnASymbolMakesATerminalUnderItsModule) {
    SymbolParameters p{};
    // The braces zero every field, so both scales have to be set or the symbol would be drawn at
    // scale 0.
    p.x_scale = p.y_scale = 1;
    const Point2 at{200, 200};
    const int module = new_symbol_entity(&at, 0, 1, &p, "/lib/skid.sym", kActiveLayer, kActiveDepth, 0, 1,
                                         kActiveViewport, 1);
    const int inner = new_symbol_entity(&at, 0, 1, &p, "/lib/valve.sym", kActiveLayer, kActiveDepth, 0, 1,
                                        kActiveViewport, 1);
    dbAddAttr(drawing_context, module, "Module", 0, nullptr);
    const int16_t child = int16_t(inner);
    // Makes the valve a part of the skid. Both sit at the picked point, so the terminal's parent
    // shows which of the two was chosen.
    dbConnect(drawing_context, module, &child, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
    run_undoable("Draw Netline : X 0 Y 200 X 200 Y 200 \n");
    const int n = of_type(EntityType::NETLINE).at(0);
    const int t = end_of(n);
    // The netline ends here, so the flow enters the symbol and the terminal is an inlet, with room
    // for this one netline.
    EXPECT_EQ(type_of(t), std::make_pair(kTerminalInlet, 1));
    EXPECT_EQ(dbFirstIndex(drawing_context, t, RecordType::PARENT_LIST, kLinkSymbolParts), module);
    // With no cbtype attribute, the label is just the module's symbol file name without directory
    // and extension.
    EXPECT_EQ(end_label_text(t), "skid");
    dbAddAttr(drawing_context, t, "cbtype", 1, "FV");
    EXPECT_EQ(end_label_text(t), "FVskid");  // joined without a blank
    // The start lies on empty ground and has no symbol to take a name from.
    EXPECT_EQ(end_label_text(start_of(n)), "?");
}

TEST_F(Netlines, LabelsFollowTheNetline) {
    // The first label is placed where picked (moved onto the netline), the
    // second in the middle of the first segment.
    run_undoable("Draw Netline Labels Feed,Return : X 0 Y 0 X 100 Y 0 : X 50 Y 7 X 0 Y 100 X 0 Y 200 \n");
    const auto netlines = of_type(EntityType::NETLINE);
    ASSERT_EQ(netlines.size(), 2u);
    // The pick after the colon, (50, 7), places the first label and drops to (50, 0). The
    // remaining two picks draw the second netline, whose middle is (0, 150).
    const struct {
        int netline;
        double angle;
        Point2 at;
    } want[] = {{netlines[0], 0.0, {50, 0}}, {netlines[1], M_PI / 2, {0, 150}}};
    int i = 0;
    for (const auto& w : want) {
        const auto labels = list(w.netline, RecordType::CHILD_LIST, kLinkLabelText);
        ASSERT_EQ(labels.size(), 1u) << console_text();
        int length = 0;
        const unsigned char* d = dbGetSrecData(drawing_context, labels[0], RecordType::TEXT_STRING, 0, 1, &length);
        EXPECT_STREQ(reinterpret_cast<const char*>(d), i == 0 ? "Feed" : "Return");
        TextParameters tp{};
        std::memcpy(&tp, dbGetSrecData(drawing_context, labels[0], RecordType::TEXT_PARAMETERS, 0, 1), sizeof tp);
        EXPECT_NEAR(tp.angle, w.angle, 1e-6);
        const Point2 p = points(labels[0]).at(0);
        // Half the text height to the left of the netline's direction.
        EXPECT_NEAR(p.x, w.at.x - std::sin(w.angle) * tp.height / 2, 1e-4);
        // For angle 0 the label moves up by half its height; for the vertical netline, at a
        // quarter turn, it moves the same distance towards negative x.
        EXPECT_NEAR(p.y, w.at.y + std::cos(w.angle) * tp.height / 2, 1e-4);
        ++i;
    }
    // The label text comes from the end terminal, and a free one gives the question mark.
    run("Draw Netline Endlabel : X 0 Y 300 X 100 Y 300 \n");
    const auto last = list(of_type(EntityType::NETLINE).back(), RecordType::CHILD_LIST, kLinkLabelText);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_STREQ(
        reinterpret_cast<const char*>(dbGetSrecData(drawing_context, last[0], RecordType::TEXT_STRING, 0, 1, nullptr)),
        "?");
}

TEST_F(Netlines, ChgnetSquaresAndReroutes) {
    const int a = terminal({0, 0}), b = terminal({100, 100});
    const int n = netline(a, b, {{0, 0}, {30, 10}, {100, 100}});
    run_undoable("Change Netline Square : ID " + id(n) + " \n");
    expect_points(n, {{0, 0}, {100, 0}, {100, 100}}, "squared");
    // The picks replace the inner points only. Both ends stay on their terminals, and the old
    // corner (100, 0) is gone.
    run_undoable("Change Netline : ID " + id(n) + " X 50 Y 0 X 50 Y 50 X 100 Y 50 \n");
    expect_points(n, {{0, 0}, {50, 0}, {50, 50}, {100, 50}, {100, 100}}, "rerouted");
}

TEST_F(Netlines, CrossingsGetOneGapAndClrintTakesItAway) {
    const int h = netline(terminal({0, 50}), terminal({100, 50}));
    const int v = netline(terminal({50, 0}), terminal({50, 100}));
    console_text().clear();
    run_undoable("Hide Crossing Width 4 : ID " + id(h) + " ID " + id(v) + " \n");
    std::string want;
    // The trailing 1 fills in the number of gaps, so the test also checks that the crossing was
    // counted once.
    msg_text("app_msg", 70, want, 1);
    EXPECT_TRUE(said(want)) << console_text();
    EXPECT_TRUE(gaps(h).empty());
    ASSERT_EQ(gaps(v).size(), 1u) << "the more nearly vertical line gets the gap";
    // The lines cross halfway along v, which is 100 long. A width of 4 is 0.04 of that, centred on
    // 0.5.
    EXPECT_NEAR(gaps(v)[0].start, 0.48, 1e-9);
    EXPECT_NEAR(gaps(v)[0].end, 0.52, 1e-9);
    // Only h is checked here, but v must keep its earlier gap, because the regeneration below
    // counts on it.
    run("Hide Crossing Width 4 Which 0 : ID " + id(h) + " ID " + id(v) + " \n");
    ASSERT_EQ(gaps(h).size(), 1u) << "which 0: the horizontal one";
    // The displayed line of v leaves the gap out.
    GfxElementData data;
    ASSERT_TRUE(regen_entity_data(drawing_context, v, data));
    EXPECT_GE(data.runs.size(), 3u) << "two pieces of line and the arrow";

    // With One, the point tells which gap to remove; without it, as for h below, the netline is
    // cleared as a whole.
    run_undoable("Clear Crossing One : ID " + id(v) + " X 50 Y 50 \n");
    EXPECT_TRUE(gaps(v).empty());
    run_undoable("Clear Crossing : ID " + id(h) + " \n");
    EXPECT_TRUE(gaps(h).empty());
    console_text().clear();
    // The gaps of h are already gone, so there is nothing to take away and message 162 must
    // appear.
    run("Clear Crossing One : ID " + id(h) + " \n");
    EXPECT_TRUE(said(msg(162)));
}

TEST_F(Netlines, CrossingGapRules) {
    const Point2 d1[2] = {{0, 0}, {10, 10}}, d2[2] = {{0, 10}, {10, 0}};
    Point2 gap[2];
    // Starts at a value that names neither line, so a call that leaves it unset cannot pass.
    int side = -1;
    EXPECT_EQ(crossing_gap(d1, d2, {5, 5}, 1, 1, gap, &side), 1);
    EXPECT_EQ(side, 1) << "both at 45 degrees: the second of the pair";
    EXPECT_EQ(crossing_gap(d1, d2, {5, 5}, 0, 1, gap, &side), 1);
    EXPECT_EQ(side, 0);
    // The crossing is only 1 unit from the lower end of shortv, and the gap extends half its width
    // each way. A width of 1.9 needs 0.95 and fits; 2.1 needs 1.05 and returns 0.
    const Point2 shortv[2] = {{5, 4}, {5, 20}}, h[2] = {{0, 5}, {10, 5}};
    EXPECT_EQ(crossing_gap(h, shortv, {5, 5}, 1, 1.9, gap, &side), 1);
    EXPECT_EQ(crossing_gap(h, shortv, {5, 5}, 1, 2.1, gap, &side), 0) << "wider than twice the way to the end";
}

}  // namespace
