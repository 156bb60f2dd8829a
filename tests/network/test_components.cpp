// Components on netlines: drawcomp cuts the netline at the component's
// terminals, delcomp joins the netlines again or leaves a junction.
#include "tests/network/net_fixture.h"

#include "network/components.h"
#include "platform/lumdb/symbols.h"

#include <set>

namespace {

// Cuts and rejoins netlines through the real command lines: a test builds terminals and netlines
// through the model, runs drawcomp or delcomp, then reads points and end links back. SetUp leaves
// the drawing without entities but with a valve filed on disk, so the symbols and netlines counted
// later come from the test itself. Symbols made with new_symbol_entity need no file; those drawn
// by Name go through file_symbol first.
class Components : public NetTest {
protected:
    // The path of the filed valve without its .sym ending, in the form the Name option is given.
    std::string valve;
    void SetUp() override {
        NetTest::SetUp();
        // A valve: a body and an inlet and an outlet terminal on its axis.
        const Point2 body[2] = {{-10, -5}, {10, 5}};
        const int line = new_line_entity(body, -1, nullptr, kActiveLayer, kActiveDepth, 0, 1, kActiveViewport, 1);
        // The inlet is 10 left of the reference point and the outlet 10 right of it, so a valve
        // placed at x 100 on a netline running right takes out the stretch from 90 to 110.
        const int in = terminal({-10, 0}, 1, kTerminalInlet), out = terminal({10, 0}, 1, kTerminalOutlet);
        valve = file_symbol("valve", {int16_t(line), int16_t(in), int16_t(out)});
    }
    void TearDown() override {
        dbUncacheSymbol();
        NetTest::TearDown();
    }
    // Files the entities as dir/name.sym with (0, 0) as reference point, then removes them from
    // the drawing and returns the path without the ending. The ids are filed in the order given.
    std::string file_symbol(const std::string& name, std::vector<int16_t> ids) {
        const std::string path = (dir / (name + ".sym")).string();
        const Point2 ref{0, 0};
        EXPECT_EQ(dbFileSymbol(drawing_context, path.c_str(), ids.data(), int(ids.size()), &ref, 1.0,
                               dbViewport(drawing_context, 0), nullptr, 1, 0),
                  0);
        for (int16_t e : ids) dbDeleteEntity(drawing_context, e);
        // Without this, an undo in a later run_undoable could reach back to the entities just
        // deleted here.
        dbClearUndo(drawing_context);
        return (dir / name).string();
    }
    // The count is asserted before the points are indexed. A failed ASSERT returns from this
    // helper alone, so the calling test goes on.
    static void expect_points(int e, std::vector<Point2> want, const std::string& what) {
        const std::vector<Point2> got = points(e);
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << what << " point " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << what << " point " << i;
        }
    }
    // Looks through the parts linked under the symbol and returns the first terminal with that
    // direction, or 0, which is no entity, when there is none.
    int component_terminal(int symbol, int direction) {
        for (int16_t p : list(symbol, RecordType::CHILD_LIST, kLinkSymbolParts))
            if (dbEntityType(drawing_context, p) == EntityType::TERMINAL && type_of(p).first == direction) return p;
        return 0;
    }
};

TEST_F(Components, ACutNetlineEndsAtTheInletAndStartsAgainAtTheOutlet) {
    const int a = terminal({0, 100}), b = terminal({200, 100});
    const int n = netline(a, b);
    // The first position picks the netline to cut and the second places the component; here they
    // are the same point.
    run_undoable("Draw Component Name " + valve + " Mode 0 : X 100 Y 100 X 100 Y 100 \n");
    const auto symbols = of_type(EntityType::SYMBOL);
    const auto netlines = of_type(EntityType::NETLINE);
    ASSERT_EQ(symbols.size(), 1u) << console_text();
    ASSERT_EQ(netlines.size(), 2u) << console_text();
    const int in = component_terminal(symbols[0], kTerminalInlet),
              out = component_terminal(symbols[0], kTerminalOutlet);
    // The upstream half keeps the id n, so the second netline listed is the new one that carries
    // on from the outlet.
    const int rest = netlines[1];
    expect_points(n, {{0, 100}, {90, 100}}, "upstream half");
    expect_points(rest, {{110, 100}, {200, 100}}, "downstream half");
    EXPECT_EQ(start_of(n), a);
    EXPECT_EQ(end_of(n), in);
    EXPECT_EQ(start_of(rest), out);
    EXPECT_EQ(end_of(rest), b);

    // delcomp joins them into one netline again.
    run_undoable("Delete Component : ID " + id(symbols[0]) + " \n");
    const auto left = of_type(EntityType::NETLINE);
    ASSERT_EQ(left.size(), 1u) << console_text();
    // Neither 90 nor 110 may stay behind as a point: the joined netline is one straight segment
    // again.
    expect_points(left[0], {{0, 100}, {200, 100}}, "rejoined");
    EXPECT_EQ(start_of(left[0]), a);
    EXPECT_EQ(end_of(left[0]), b);
    EXPECT_TRUE(of_type(EntityType::SYMBOL).empty());
}

TEST_F(Components, AComponentAgainstTheFlowFollowsTheNetlineDirection) {
    // Drawn right to left: the valve turns half round, its inlet upstream.
    const int a = terminal({200, 0}), b = terminal({0, 0});
    const int n = netline(a, b);
    run("Draw Component Name " + valve + " Mode 0 : X 50 Y 0 X 50 Y 0 \n");
    ASSERT_EQ(of_type(EntityType::NETLINE).size(), 2u) << console_text();
    // Turned half round, the inlet that was filed at -10 lies at 50 + 10 = 60, which is the side
    // the flow comes from.
    expect_points(n, {{200, 0}, {60, 0}}, "upstream half");
    // With Upright the valve stays upright: its inlet faces the wrong way.
    const int m = netline(terminal({200, 50}), terminal({0, 50}));
    // Earlier output is dropped so that the message found below can only come from this command.
    console_text().clear();
    run("Draw Component Name " + valve + " Upright Mode 0 : X 50 Y 50 X 50 Y 50 \n");
    EXPECT_NE(console_text().find("Cannot fit component into netline."), std::string::npos) << console_text();
    expect_points(m, {{200, 50}, {0, 50}}, "left whole");
    EXPECT_EQ(of_type(EntityType::SYMBOL).size(), 1u) << "the refused component is deleted again";
    EXPECT_EQ(db_problems(), "");
}

// A cut needs a place for the upstream half to end and one for the downstream half to start. The
// plug has a single terminal, an inlet that allows one netline, so nothing is left for the second
// half.
TEST_F(Components, ASingleTerminalThatMustStartOrEndDoesNotFit) {
    const int t = terminal({0, 0}, 1, kTerminalInlet);
    const std::string plug = file_symbol("plug", {int16_t(t)});
    const int n = netline(terminal({-50, 0}), terminal({50, 0}));
    const std::string before = dump();
    console_text().clear();
    run("Draw Component Name " + plug + " Mode 0 : X 0 Y 0 X 0 Y 0 \n");
    EXPECT_NE(console_text().find("Cannot fit component into netline."), std::string::npos) << console_text();
    EXPECT_EQ(db_problems(), "");
    EXPECT_EQ(of_type(EntityType::SYMBOL).size(), 0u);
    (void)n, (void)before;
}

// A junction with flow both ways allows just the netlines it has: two in and one out give 3. With
// flow one way it allows one more, for the missing direction: 2 + 1 = 3 and 3 + 1 = 4. Four
// incoming would come to 5 and are left unconnected.
TEST_F(Components, DeletedComponentsLeaveJunctionsByTheirNetlines) {
    const struct {
        const char* what;
        int outgoing, incoming;
        int allowed;  // 0: left unconnected
    } cases[] = {
        {"two outgoing", 2, 0, 3},
        {"two in, one out", 1, 2, 3},
        {"three outgoing", 3, 0, 4},
        {"four incoming", 0, 4, 0},
    };
    int row = 0;
    for (const auto& c : cases) {
        // The rows lie 200 apart while the netlines reach up only 50, so no case touches the
        // entities of another.
        const double y = 200.0 * row++;
        SymbolParameters p{};
        p.x_scale = p.y_scale = 1;
        const Point2 at{100, y};
        const int symbol = new_symbol_entity(&at, 0, 1, &p, "tee", kActiveLayer, kActiveDepth, 0, 1, kActiveViewport,
                                             1);
        std::vector<int> lines;
        for (int i = 0; i < c.outgoing + c.incoming; ++i) {
            const int t = terminal({100 + 5.0 * i, y}, 1);
            const int16_t part = int16_t(t);
            // This link makes the terminal a part of the symbol; without it delcomp would have no
            // way from the symbol to its netlines.
            dbConnect(drawing_context, symbol, &part, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
            const int far = terminal({100 + 5.0 * i, y + 50});
            // Outgoing netlines are stored first, and the checks below rely on that order to know
            // which end of a netline was at the component.
            lines.push_back(i < c.outgoing ? netline(t, far) : netline(far, t));
        }
        run_undoable("Delete Component : ID " + id(symbol) + " \n");
        std::set<int> ends;
        for (int i = 0; i < int(lines.size()); ++i) {
            const int t = i < c.outgoing ? start_of(lines[i]) : end_of(lines[i]);
            ends.insert(t);
            const std::vector<Point2> pts = points(lines[i]);
            const Point2 end = i < c.outgoing ? pts.front() : pts.back();
            if (c.allowed) {
                EXPECT_EQ(end.x, 100) << c.what << ": moved onto the junction";
            }
        }
        // Holds for both outcomes: the netlines share one junction, or they all read 0 because
        // they have no terminal at that end.
        ASSERT_EQ(ends.size(), 1u) << c.what;
        if (c.allowed) EXPECT_EQ(type_of(*ends.begin()), std::make_pair(kTerminalFree, c.allowed)) << c.what;
        else EXPECT_EQ(*ends.begin(), 0) << c.what;
    }
}

// The inlet side arrives along y = 100 and the outlet side leaves along x = 100, so their end
// segments, drawn on, meet at (100, 100), a point neither terminal was at.
TEST_F(Components, OneInOneOutJoinAtTheirSegmentsCrossing) {
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1;
    const Point2 at{100, 100};
    const int symbol = new_symbol_entity(&at, 0, 1, &p, "pump", kActiveLayer, kActiveDepth, 0, 1, kActiveViewport, 1);
    const int in = terminal({95, 100}, 1), out = terminal({100, 105}, 1);
    for (int t : {in, out}) {
        const int16_t part = int16_t(t);
        dbConnect(drawing_context, symbol, &part, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
    }
    const int a = netline(terminal({0, 100}), in, {{0, 100}, {95, 100}});
    const int b = netline(out, terminal({100, 200}), {{100, 105}, {100, 200}});
    run_undoable("Delete Component : ID " + id(symbol) + " \n");
    // A negative type means the entity is deleted: the incoming netline a survives and takes over
    // the points of b.
    EXPECT_LT(dbEntityType(drawing_context, b), 0);
    expect_points(a, {{0, 100}, {100, 100}, {100, 200}}, "bent where the end segments meet");
    // The end is now the far terminal of b, free with a count of 2, and not one of the component's
    // own, which allowed 1.
    EXPECT_EQ(type_of(end_of(a)), std::make_pair(kTerminalFree, 2));
    // Delete only: nothing rejoined.
    const int symbol2 = new_symbol_entity(&at, 0, 1, &p, "pump", kActiveLayer, kActiveDepth, 0, 1, kActiveViewport, 1);
    const int t2 = terminal({300, 300}, 1);
    const int16_t part = int16_t(t2);
    dbConnect(drawing_context, symbol2, &part, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
    const int c = netline(terminal({200, 300}), t2);
    run("Delete Component Deleteonly : ID " + id(symbol2) + " \n");
    // The netline stays, but 0 shows that it no longer ends at a terminal.
    EXPECT_EQ(end_of(c), 0);
    EXPECT_EQ(db_problems(), "");
}

// A component whose inner netline runs from its second terminal to its
// first is turned to run with the netline it is placed into.
TEST_F(Components, TheInnerFlowIsTurnedToRunWithTheNetline) {
    const int a = terminal({-10, 0}), b = terminal({10, 0});
    const int inner = netline(b, a);
    const std::string check = file_symbol("check", {int16_t(a), int16_t(b), int16_t(inner)});
    const int n = netline(terminal({0, 0}), terminal({200, 0}));
    run_undoable("Draw Component Name " + check + " Mode 0 : X 100 Y 0 X 100 Y 0 \n");
    const auto netlines = of_type(EntityType::NETLINE);
    // Two halves of the cut netline and the one inside the component.
    ASSERT_EQ(netlines.size(), 3u) << console_text();
    const int symbol = of_type(EntityType::SYMBOL).at(0);
    int part = 0;
    for (int16_t p : list(symbol, RecordType::CHILD_LIST, kLinkSymbolParts))
        if (dbEntityType(drawing_context, p) == EntityType::NETLINE) part = p;
    ASSERT_NE(part, 0);
    const int up = end_of(n);
    EXPECT_EQ(points(up).at(0).x, 90);
    EXPECT_EQ(start_of(part), up) << "the inner netline now starts where the flow comes in";
    NetTrace* t = dbTraceNet(drawing_context, n, nullptr);
    ASSERT_NE(t, nullptr);
    // Four terminals and three netlines: the start, the upstream half, the terminal at 90, the
    // inner netline, the terminal at 110, the downstream half and the end.
    EXPECT_EQ(t->count, 7) << "one run through the component";
    dbFreeTrace(&t);

    // One whose inner flow cannot be turned: it leaves through an outlet.
    const int x = terminal({-10, 0}), y = terminal({10, 0}, 2, kTerminalOutlet);
    // Turning this netline would make it end at y, but an outlet lets netlines start and not end
    // there.
    const int inner2 = netline(y, x);
    const std::string stuck = file_symbol("stuck", {int16_t(x), int16_t(y), int16_t(inner2)});
    const int m = netline(terminal({0, 100}), terminal({200, 100}));
    console_text().clear();
    run("Draw Component Name " + stuck + " Mode 0 : X 100 Y 100 X 100 Y 100 \n");
    EXPECT_NE(console_text().find("Flow contention on component internal network."), std::string::npos)
        << console_text();
    EXPECT_NE(console_text().find("Cannot fit component into netline."), std::string::npos);
    EXPECT_EQ(points(m).size(), 2u);
    // The symbol that remains is the one placed in the first half of this test.
    EXPECT_EQ(of_type(EntityType::SYMBOL).size(), 1u) << "the refused one is gone again";
    EXPECT_EQ(db_problems(), "");
}

// No netline under the first pick: the symbol is placed as drawsym would.
TEST_F(Components, WithoutANetlineTheComponentIsPlacedPlainly) {
    // The first ':' ends the netline pick with nothing picked, so the position after it just
    // places the symbol.
    run_undoable("Draw Component Name " + valve + " Mode 0 : : X 50 Y 60 \n");
    const auto symbols = of_type(EntityType::SYMBOL);
    ASSERT_EQ(symbols.size(), 1u) << console_text();
    EXPECT_EQ(points(symbols[0]).at(0).x, 50);
    EXPECT_TRUE(of_type(EntityType::NETLINE).empty());
    console_text().clear();
    run("Draw Component Name " + (dir / "nothing").string() + " : \n");
    EXPECT_NE(console_text().find("does not exist"), std::string::npos) << console_text();
}

}  // namespace
