// The network model: terminal records and the flow rules, net tracing, the
// terminal and network commands and the reports.
#include "cmdkit/cmdkit.h"
#include "tests/network/net_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <algorithm>

#include "cmdproc/msgtext.h"
#include "idents/idents.h"

namespace {

// Builds small nets through the model, then calls a model function or runs a command line and
// reads records, links and points back. Commands that should change the drawing mostly go through
// run_undoable, which checks their undo as well, while refusals may compare dumps around a plain
// run. Expected results are kept in tables where a rule has several cases, and the cases of a
// table share one drawing, so they work by entity id and not by position.
class Model : public NetTest {};

// With no options the record is free with a count of 2; an option replaces its own part of that.
TEST_F(Model, DrawtermMakesTerminalsWithTheChosenRecord) {
    const struct {
        const char* options;
        int direction, allowed;
    } cases[] = {
        {"", kTerminalFree, 2},
        {"Allowed 1 Direction Inlet", kTerminalInlet, 1},
        {"Allowed 4 Direction Outlet", kTerminalOutlet, 4},
        {"Allowed Any Direction Free", kTerminalFree, kTerminalAnyCount},
    };
    for (const auto& c : cases) {
        // The drawing keeps the terminals of earlier cases, so the new ones are told apart by ids
        // above the last one in use before the command.
        const int before = dbLastEntity();
        run_undoable(std::string("Draw Terminal ") + c.options + " : X 10 Y 20 X 30 Y 20 \n");
        const std::vector<int> made = of_type(EntityType::TERMINAL);
        std::vector<int> fresh;
        for (int t : made)
            if (t > before) fresh.push_back(t);
        // Two positions make two terminals. The count is asserted first because fresh[1] is read
        // below.
        ASSERT_EQ(fresh.size(), 2u) << c.options << console_text();
        for (int t : fresh) EXPECT_EQ(type_of(t), std::make_pair(c.direction, c.allowed)) << c.options;
        EXPECT_EQ(points(fresh[1]).at(0).x, 30);
    }
}

TEST_F(Model, DrawtermUnderASymbolHangsTheTerminalsUnderIt) {
    const Point2 at{50, 50};
    SymbolParameters p{};
    p.x_scale = p.y_scale = 1;
    const int symbol = new_symbol_entity(&at, 0, 1, &p, "pump", kActiveLayer, kActiveDepth, 0, 1, kActiveViewport, 1);
    ASSERT_NE(symbol, 0);
    // With Parent the first pick names the symbol and the positions after it place the terminals.
    run_undoable("Draw Terminal Parent : ID " + id(symbol) + " X 40 Y 50 \n");
    const auto parts = list(symbol, RecordType::CHILD_LIST, kLinkSymbolParts);
    ASSERT_EQ(parts.size(), 1u) << console_text();
    EXPECT_EQ(dbEntityType(drawing_context, parts[0]), EntityType::TERMINAL);
}

// The connection state for each case of the rules, with the netlines
// already at the terminal.
TEST_F(Model, FlowStateFollowsTheRules) {
    // Seen from the terminal under test: IN ends there, OUT starts there, and IN_INTERNAL ends
    // there and carries the internal attribute.
    enum Net { IN, OUT, IN_INTERNAL };
    // A limited terminal keeps its last free place for the direction it still lacks. With 2
    // allowed and one ending, the next must start; with 3 allowed and two starting, the next must
    // end. One each of three has both directions, two of four leaves two places, and a terminal
    // allowing one never has a pair to complete, so these take either. A fixed direction decides
    // even when no netline is there.
    const struct {
        const char* what;
        int allowed, direction;
        std::vector<Net> nets;
        int state;
    } cases[] = {
        {"any count", kTerminalAnyCount, kTerminalFree, {IN, IN, IN}, FLOW_EITHER},
        {"full", 2, kTerminalFree, {IN, OUT}, FLOW_FULL},
        {"empty free", 2, kTerminalFree, {}, FLOW_EITHER},
        {"inlet", 2, kTerminalInlet, {}, FLOW_MUST_END},
        {"outlet", 2, kTerminalOutlet, {}, FLOW_MUST_START},
        {"one ending of two: must start", 2, kTerminalFree, {IN}, FLOW_MUST_START},
        {"one starting of two: must end", 2, kTerminalFree, {OUT}, FLOW_MUST_END},
        {"two starting of three: must end", 3, kTerminalFree, {OUT, OUT}, FLOW_MUST_END},
        {"one each of three", 3, kTerminalFree, {IN, OUT}, FLOW_EITHER},
        {"an internal netline frees the last", 2, kTerminalFree, {IN_INTERNAL}, FLOW_EITHER},
        {"allowed one", 1, kTerminalFree, {}, FLOW_EITHER},
        {"one of one", 1, kTerminalFree, {IN}, FLOW_FULL},
        {"two of four", 4, kTerminalFree, {IN, IN}, FLOW_EITHER},
    };
    for (const auto& c : cases) {
        const int t = terminal({0, 0}, c.allowed, c.direction);
        for (Net n : c.nets) {
            // The far end takes any count, so it can't be what limits the netline.
            const int other = terminal({100, 0}, kTerminalAnyCount);
            const int line = n == OUT ? netline(t, other) : netline(other, t);
            ASSERT_NE(line, 0);
            // The attribute has no value; its name alone marks the netline as internal.
            if (n == IN_INTERNAL) dbAddAttr(drawing_context, line, "internal", 0, nullptr);
        }
        int allowed = 0;
        EXPECT_EQ(terminal_flow_state(t, &allowed), c.state) << c.what;
        EXPECT_EQ(allowed, c.allowed) << c.what;
    }
    // Without a record: full, and nothing allowed.
    const int bare = new_point_entity(EntityType::TERMINAL, {5, 5}, 0, kActiveLayer, kActiveDepth, kActiveViewport, 1);
    // Starts at 7 so that the 0 checked below must have been written by the call.
    int allowed = 7;
    EXPECT_EQ(terminal_flow_state(bare, &allowed), FLOW_FULL);
    EXPECT_EQ(allowed, 0);
}

// A chain of netlines through plain terminals is one trace; a junction ends it.
TEST_F(Model, TraceRunsThroughPassTerminalsAndStopsAtJunctions) {
    // The count of 3 makes c a junction, while b, with one netline in and one out of 2 allowed, is
    // passed through.
    const int a = terminal({0, 0}), b = terminal({10, 0}), c = terminal({20, 0}, 3), d = terminal({30, 0}),
              e = terminal({20, 10});
    const int ab = netline(a, b), bc = netline(b, c), cd = netline(c, d), ce = netline(c, e);
    // Starting at either netline or at the terminal between them gives the same list, in flow
    // order and with both end terminals in it.
    for (int from : {ab, bc, b}) {
        NetTrace* t = dbTraceNet(drawing_context, from, nullptr);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(std::vector<int32_t>(t->ids, t->ids + t->count), (std::vector<int32_t>{a, ab, b, bc, c}));
        dbFreeTrace(&t);
    }
    NetTrace* t = dbTraceNet(drawing_context, ce, nullptr);
    // The branch begins at the junction itself and does not run back into the netlines before it.
    EXPECT_EQ(std::vector<int32_t>(t->ids, t->ids + t->count), (std::vector<int32_t>{c, ce, e}));
    dbFreeTrace(&t);
    // A terminal with no netlines gives no trace at all, not one with a count of 1.
    EXPECT_EQ(dbTraceNet(drawing_context, terminal({90, 90}), nullptr), nullptr);
    (void)cd;
}

// An inlet can't have a netline starting there, nor an outlet one ending there. A count of 1 is
// too small for 1 + 1 = 2 netlines, and a count of 2 can't be filled by two that both end. With
// one in and one out, "Allowed 3 Direction Inlet" takes the count while the direction stays free.
TEST_F(Model, ChgtermRefusesWhatTheNetlinesForbid) {
    const struct {
        const char* options;
        int ins, outs;
        int message;  // 0: changed
        std::pair<int, int> record;
    } cases[] = {
        {"Direction Inlet", 0, 1, 184, {kTerminalFree, 2}},
        {"Direction Outlet", 1, 0, 185, {kTerminalFree, 2}},
        {"Allowed 1", 1, 1, 186, {kTerminalFree, 2}},
        {"Allowed 2", 2, 0, 187, {kTerminalFree, 2}},
        {"Allowed 3 Direction Inlet", 1, 1, 0, {kTerminalFree, 3}},
        {"Direction Inlet", 1, 0, 0, {kTerminalInlet, 2}},
        {"Allowed Any", 0, 3, 0, {kTerminalFree, kTerminalAnyCount}},
    };
    for (const auto& c : cases) {
        // Any count is allowed while the netlines are attached, so that three can start here.
        const int t = terminal({0, 0}, kTerminalAnyCount);
        // Adding to 0.0 makes the coordinate a double, since a plain int would be a narrowing
        // conversion inside the braces.
        for (int i = 0; i < c.ins; ++i) netline(terminal({-10, 0.0 + i}), t);
        for (int i = 0; i < c.outs; ++i) netline(t, terminal({10, 0.0 + i}));
        console_text().clear();
        // Written after the netlines are in place, so that each command starts from free with a
        // count of 2, the record a refusal must leave.
        write_terminal_type(t, kTerminalFree, 2);
        run_undoable(std::string("Change Terminal ") + c.options + " : ID " + id(t) + " \n");
        if (c.message) {
            std::string want;
            // The expected text is looked up by its number with the terminal id filled in, so the
            // test doesn't repeat the wording.
            msg_text("app_msg", c.message, want, t);
            EXPECT_NE(console_text().find(want), std::string::npos) << c.options << console_text();
        }
        EXPECT_EQ(type_of(t), c.record) << c.options;
    }
}

TEST_F(Model, ReversalTurnsTheNetAndIsRefusedAtAnInletStart) {
    const int a = terminal({0, 0}), b = terminal({10, 0}), c = terminal({20, 5});
    const int ab = netline(a, b), bc = netline(b, c, {{10, 0}, {20, 0}, {20, 5}});
    console_text().clear();
    // The run, undo and second run leave the net turned once. Picking ab turns bc as well, since b
    // is passed through.
    run_undoable("Change Network Reverse : ID " + id(ab) + " \n");
    EXPECT_EQ(console_text().find("Cannot reverse"), std::string::npos) << "a reversal that is made says nothing";
    EXPECT_EQ(start_of(ab), b);
    EXPECT_EQ(end_of(ab), a);
    EXPECT_EQ(start_of(bc), c);
    EXPECT_EQ(end_of(bc), b);
    // The bend must turn with the links: (10, 0), (20, 0), (20, 5) becomes (20, 5), (20, 0), (10,
    // 0).
    const std::vector<Point2> p = points(bc);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].y, 5);
    EXPECT_EQ(p[2].x, 10);

    // The net now starts at c; an inlet there stops the reversal.
    for (int direction : {kTerminalInlet, kTerminalOutlet}) {
        write_terminal_type(c, direction, 2);
        const std::string before = dump();
        console_text().clear();
        run("Change Network Reverse : ID " + id(ab) + " \n");
        EXPECT_NE(console_text().find("Cannot reverse network due to flow contention."), std::string::npos);
        // A refusal must come before any change, or ab could be left turned while bc is not.
        EXPECT_EQ(dump(), before);
    }
    // So does a terminal without a record.
    dbDeleteSrec(drawing_context, c, RecordType::TERMINAL_TYPE, 0, 1);
    EXPECT_FALSE(end_terminal_reversible(c, +1));
}

// The sign says which netline would be turned: +1 one that starts at the terminal, -1 one that
// ends there. In a full terminal the turn may not use up a direction. With one each of 2, turning
// either leaves both netlines running the same way. With two starting and one ending of 3, turning
// a starting one leaves 1 and 2, but turning the ending one leaves 3 and 0.
TEST_F(Model, ReversibleEndsByTheirCounts) {
    const int t = terminal({0, 0}, 2);
    const int n = netline(t, terminal({10, 0}));
    EXPECT_TRUE(end_terminal_reversible(t, +1)) << "one of two used";
    netline(terminal({-10, 0}), t);
    EXPECT_FALSE(end_terminal_reversible(t, +1)) << "full, with exactly one netline starting";
    EXPECT_FALSE(end_terminal_reversible(t, -1)) << "full, with exactly one netline ending";
    const int three = terminal({20, 20}, 3);
    netline(three, terminal({30, 20}));
    netline(three, terminal({30, 30}));
    netline(terminal({10, 20}), three);
    EXPECT_TRUE(end_terminal_reversible(three, +1)) << "two start there";
    EXPECT_FALSE(end_terminal_reversible(three, -1)) << "one ends there";
    const int one = terminal({50, 0}, 1);
    netline(one, terminal({60, 0}));
    // A terminal allowing one has no opposite netline to keep, so being full doesn't matter here.
    EXPECT_TRUE(end_terminal_reversible(one, +1)) << "allowed one, one netline";
    (void)n;
}

TEST_F(Model, ChgnetwRestylesTheNetButLeavesInternalNetlines) {
    const int a = terminal({0, 0}), b = terminal({10, 0}), c = terminal({20, 0});
    const int ab = netline(a, b), bc = netline(b, c);
    // Marked after linking, so bc is still part of the traced net and is skipped only when the
    // style is set.
    dbAddAttr(drawing_context, bc, "Internal", 0, nullptr);
    run_undoable("Change Network Layer 7 Pen Font 3 Weight 2 : ID " + id(ab) + " \n");
    EXPECT_EQ(dbEntityLayer(drawing_context, ab), 7);
    EXPECT_EQ(dbEntityLayer(drawing_context, bc), 0) << "internal netlines keep their style";
    int font = 0, weight = 0;
    entity_font_data(ab, &font, &weight, nullptr);
    EXPECT_EQ(font, 3);
    EXPECT_EQ(weight, 2);
    // "inherit" in any case lets it change.
    dbAddAttr(drawing_context, bc, "INHERIT", 0, nullptr);
    run("Change Network Layer 9 : ID " + id(ab) + " \n");
    EXPECT_EQ(dbEntityLayer(drawing_context, bc), 9);
}

TEST_F(Model, VernetHighlightsAndDelnetDeletesTheNet) {
    const int a = terminal({0, 0}), b = terminal({10, 0}), c = terminal({20, 0}, 3), d = terminal({30, 0});
    const int ab = netline(a, b), bc = netline(b, c), cd = netline(c, d), ce = netline(c, terminal({20, 10}));
    run("Verify Network : ID " + id(ab) + " \n");
    // Copied out of the shared array before the next command runs.
    const std::vector<int> pending(pending_highlights, pending_highlights + pending_highlight_count);
    auto shown = [&](int e) { return std::find(pending.begin(), pending.end(), e) != pending.end(); };
    EXPECT_TRUE(shown(ab));
    EXPECT_TRUE(shown(bc));
    EXPECT_TRUE(shown(b));
    // The three netlines at c make it a junction, so the net picked at ab is ab, b and bc. The end
    // terminal c isn't highlighted either.
    EXPECT_FALSE(shown(cd)) << "the junction ends the net";
    EXPECT_FALSE(shown(c));
    run_undoable("Delete Network : ID " + id(ab) + " \n");
    // A negative type means deleted. The terminal b goes because it lay inside the net, while the
    // end terminals a and c stay, as cd and ce still need c.
    for (int gone : {ab, bc, b}) EXPECT_LT(dbEntityType(drawing_context, gone), 0) << gone;
    for (int stays : {a, c, d, cd, ce}) EXPECT_GE(dbEntityType(drawing_context, stays), 0) << stays;
    // A net of one netline goes with its labels.
    TextParameters tp{};
    tp.height = tp.width = 2;
    const int label = new_text_entity("Feed", 25, 2, 0, &tp, nullptr, kActiveLayer, kActiveDepth, 0, 1, kActiveViewport,
                                      1);
    const int16_t l = static_cast<int16_t>(label);
    // The label hangs under the netline through this link, which is how the delete reaches it.
    dbConnect(drawing_context, cd, &l, 1, RecordType::CHILD_LIST, kLinkLabelText);
    run_undoable("Delete Network : ID " + id(cd) + " \n");
    EXPECT_LT(dbEntityType(drawing_context, cd), 0);
    EXPECT_LT(dbEntityType(drawing_context, label), 0);
}

TEST_F(Model, NetworkPickTakesTheNetLessInternalNetlines) {
    const int a = terminal({0, 0}), b = terminal({10, 0}), c = terminal({20, 0});
    const int ab = netline(a, b), bc = netline(b, c);
    dbAddAttr(drawing_context, bc, "Internal", 0, nullptr);
    const int d = terminal({40, 0}), e = terminal({50, 0});
    // A second net, not connected to the first, shows that the pick stops at the net it was made
    // on.
    const int de = netline(d, e);
    // chgnetw's pick: Network then a pick on ab brings ab, not bc.
    run("Change Network Layer 5 : Network ID " + id(ab) + " \n");
    // The skip is tested here for the Network pick itself, where the test before reaches the net
    // through a plain ID.
    EXPECT_EQ(dbEntityLayer(drawing_context, ab), 5);
    EXPECT_EQ(dbEntityLayer(drawing_context, bc), 0);
    EXPECT_EQ(dbEntityLayer(drawing_context, de), 0);
}

// Reports of a small flowsheet, written to files and checked line by line.
class Reports : public NetTest {
protected:
    // The flowsheet is one net, a to b to c with the pump at b, and a terminal without netlines,
    // lone, which the reports count as a second network.
    int a = 0, b = 0, c = 0, pump = 0, ab = 0, bc = 0, lone = 0;
    void SetUp() override {
        NetTest::SetUp();
        a = terminal({0, 0});
        const Point2 at{50, 0};
        SymbolParameters p{};
        p.x_scale = p.y_scale = 1;
        // Named by a full path on purpose: the reports are expected to print just "pump", without
        // folder and ending.
        pump = new_symbol_entity(&at, 0, 1, &p, "/lib/symbols/pump.sym", kActiveLayer, kActiveDepth, 0, 1,
                                 kActiveViewport, 1);
        // Made straight after the pump, so its id is the pump's plus 1, which the printed report
        // test uses. Its record allows 1, yet one netline ends and one starts here; the report
        // shows the record and the real counts side by side.
        b = terminal({40, 0}, 1, kTerminalInlet);
        const int16_t parts[1] = {static_cast<int16_t>(b)};
        dbConnect(drawing_context, pump, parts, 1, RecordType::CHILD_LIST, kLinkSymbolParts);
        c = terminal({100, 30});
        ab = netline(a, b);
        // The length follows the bend: 60 along and 30 up make 90, and with the 40 of ab the
        // network comes to 130.
        bc = netline(b, c, {{40, 0}, {100, 0}, {100, 30}});
        TextParameters tp{};
        tp.height = tp.width = 2;
        // The comma in the label is there to make the extracted table quote the field.
        const int label = new_text_entity("Feed, cold", 20, 2, 0, &tp, nullptr, kActiveLayer, kActiveDepth, 0, 1,
                                          kActiveViewport, 1);
        const int16_t l = static_cast<int16_t>(label);
        dbConnect(drawing_context, ab, &l, 1, RecordType::CHILD_LIST, kLinkLabelText);
        dbAddAttr(drawing_context, ab, "Service", 1, "water");
        lone = terminal({300, 300}, kTerminalAnyCount);
    }
    // A file that can't be opened gives an empty list, so callers assert the number of lines
    // before they index it.
    std::vector<std::string> lines_of(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    std::string file(const char* name) { return (dir / name).string(); }
};

// Expected rows are formatted with the ids of this run, since ids and column padding can't be
// written as fixed text. Rows of terminals, netlines and components use different widths, which
// must match the report exactly, trailing blanks included.
TEST_F(Reports, PrintedReportIsATablePerNetwork) {
    run("Dump Network File " + file("net.txt") + " : \n");
    const std::string A = id(a), B = id(b), C = id(c), P = id(pump), AB = id(ab), BC = id(bc);
    char buf[6][200];
    std::snprintf(buf[0], sizeof buf[0], "  %-8d  %-9s  %-7s  %2d  %3d  %-16s  %10.3f  %10.3f", a, "free", "2", 0, 1,
                  "-", 0.0, 0.0);
    // The id column is written as pump + 1, which is b; the last check of the test holds that to
    // be true.
    std::snprintf(buf[1], sizeof buf[1], "  %-8d  %-9s  %-7s  %2d  %3d  %-16s  %10.3f  %10.3f", pump + 1, "inlet", "1",
                  1, 1, ("pump " + P).c_str(), 40.0, 0.0);
    std::snprintf(buf[2], sizeof buf[2], "  %-8d  %-8d  %-8d  %10.3f  %s", ab, a, b, 40.0, "Feed, cold");
    std::snprintf(buf[3], sizeof buf[3], "  %-8d  %-8d  %-8d  %10.3f  %s", bc, b, c, 90.0, "-");
    std::snprintf(buf[4], sizeof buf[4], "  %-8d  %-9s  %-7s  %2d  %3d  %-16s  %10.3f  %10.3f", c, "free", "2", 1, 0,
                  "-", 100.0, 30.0);
    std::snprintf(buf[5], sizeof buf[5], "  %-9d  %-16s  %-16s  %s", pump, "pump", B.c_str(), "-");
    const std::vector<std::string> want = {
        "NETWORK REPORT",
        "2 networks, 4 terminals, 2 netlines, 1 component",
        "",
        "Network 1: 3 terminals, 2 netlines, 1 component, length 130.000",
        "",
        "  Terminal  Direction  Allowed  In  Out  Component             X           Y",
        buf[0],
        buf[1],
        buf[4],
        "",
        "  Netline   From      To            Length  Label",
        buf[2],
        buf[3],
        "",
        "  Component  Symbol            Terminals         Label",
        buf[5],
        "",
        "Network 2: 1 terminal, 0 netlines, 0 components, length 0.000",
        "",
        "  Terminal  Direction  Allowed  In  Out  Component             X           Y",
    };
    const std::vector<std::string> got = lines_of(file("net.txt"));
    ASSERT_GE(got.size(), want.size()) << console_text();
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    // One more line follows the expected ones: the row of the lone terminal, which is counted but
    // not compared.
    EXPECT_EQ(got.size(), want.size() + 1);
    EXPECT_EQ(b, pump + 1);
    (void)A, (void)AB, (void)BC;
}

TEST_F(Reports, FlowPathsAndTheExtractedTable) {
    run("Dump Network File " + file("paths.txt") + " Form 0 : \n");
    const std::vector<std::string> paths = lines_of(file("paths.txt"));
    ASSERT_GE(paths.size(), 3u) << console_text();
    EXPECT_EQ(paths[0], "NETWORK FLOW PATHS");
    EXPECT_EQ(paths[2], "Network 1");
    // A path reads terminal, netline, terminal in flow order. The label stands before the length
    // if there is one, and the component a terminal belongs to follows it in brackets.
    EXPECT_EQ(paths[3], "  " + id(a) + " --" + id(ab) + " Feed, cold (40.000)--> " + id(b) + " [pump " + id(pump) +
                            "] --" + id(bc) + " (90.000)--> " + id(c));
    EXPECT_EQ(paths[4], "");
    EXPECT_EQ(paths[5], "Network 2");
    // With no netlines the path is just the terminal.
    EXPECT_EQ(paths[6], "  " + id(lone));

    // Both names become columns, headed as they were typed. "service" finds the attribute stored
    // as "Service", so case doesn't count, while "Missing" keeps an empty column and is reported
    // on the console.
    run("Extract Attribute File " + file("net.csv") + " Text service,Missing : \n");
    const std::vector<std::string> rows = lines_of(file("net.csv"));
    // A heading and one row for ab and bc; the lone terminal has no netline and so no row.
    ASSERT_EQ(rows.size(), 3u) << console_text();
    EXPECT_EQ(rows[0],
              "network,netline,from_terminal,from_direction,from_component,from_symbol,to_terminal,to_direction,"
              "to_component,to_symbol,length,internal,label,service,Missing");
    // The two empty fields after "free" are the component and symbol of a, which belongs to none,
    // and the closing comma leaves the Missing column empty.
    EXPECT_EQ(rows[1], "1," + id(ab) + "," + id(a) + ",free,,," + id(b) + ",inlet," + id(pump) +
                           ",pump,40.000,no,\"Feed, cold\",water,");
    // The three closing commas stand for an empty label, service and Missing, so the row keeps the
    // same number of fields as the heading.
    EXPECT_EQ(rows[2], "1," + id(bc) + "," + id(b) + ",inlet," + id(pump) + ",pump," + id(c) + ",free,,,90.000,no,,,");
    EXPECT_NE(console_text().find("No attribute is named Missing"), std::string::npos);
    EXPECT_NE(console_text().find("2 netlines extracted."), std::string::npos);
}

TEST_F(Reports, ConsoleWhenNoFileAndAnUnwritableFileIsReported) {
    console_text().clear();
    // With no File option the report goes to the console, so the text is looked for there.
    run("Dump Network : \n");
    EXPECT_NE(console_text().find("NETWORK REPORT"), std::string::npos);
    console_text().clear();
    run("Extract Attribute : \n");
    EXPECT_NE(console_text().find("network,netline,"), std::string::npos) << "extatt extracts by default";
    console_text().clear();
    const std::string bad = file("no/such/folder/net.txt");
    run("Dump Network File " + bad + " : \n");
    // The message must name both the file and the folder it would go in, though the folders above
    // that one are absent too.
    const std::string want = "The file " + bad + " cannot be written: the folder " + file("no/such/folder") +
                             " does not exist.";
    EXPECT_NE(console_text().find(want), std::string::npos) << console_text();
}

}  // namespace
