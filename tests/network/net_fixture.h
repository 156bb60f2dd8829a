// The network commands through the real command loop: a fixture that builds
// terminals and netlines straight through the model, reads links back, and
// compares whole drawings before and after an undo.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cmdproc/input.h"
#include "geometry/construct.h"
#include "network/netmodel.h"
#include "geometry/regen.h"
#include "network/network.h"
#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/nets.h"
#include "tests/support/command_fixture.h"
#include "tests/support/dbcheck.h"

class NetTest : public CommandTest {
protected:
    void register_commands() override { network_register_commands(); }
    void SetUp() override {
        CommandTest::SetUp();
        set_interactive(0);
        cmd_hooks().undo_begin = [](const char* label) { dbInitUndo(drawing_context, label); };
    }

    // A terminal made as drawterm makes it.
    static int terminal(Point2 at, int allowed = 2, int direction = kTerminalFree) {
        return make_terminal(at, direction, allowed, kActiveLayer, kActiveDepth, kActiveViewport);
    }
    // A netline along the points from terminal a to terminal b.
    static int netline(int a, int b, std::vector<Point2> pts) {
        return new_netline(pts.data(), static_cast<int>(pts.size()) - 1, a, b, nullptr, kActiveLayer, kActiveDepth, 0,
                           1, kActiveViewport, 1);
    }
    static int netline(int a, int b) {
        Point2 pa{}, pb{};
        read_first_point(drawing_context, a, &pa);
        read_first_point(drawing_context, b, &pb);
        return netline(a, b, {pa, pb});
    }
    static std::vector<int16_t> list(int e, int type, int kind) { return dbListIds(drawing_context, e, type, kind); }
    static std::vector<int16_t> starting(int t) { return list(t, RecordType::CHILD_LIST, kLinkNetStart); }
    static std::vector<int16_t> ending(int t) { return list(t, RecordType::CHILD_LIST, kLinkNetEnd); }
    static int start_of(int n) { return dbFirstIndex(drawing_context, n, RecordType::PARENT_LIST, kLinkNetStart); }
    static int end_of(int n) { return dbFirstIndex(drawing_context, n, RecordType::PARENT_LIST, kLinkNetEnd); }
    static std::pair<int, int> type_of(int t) {
        int direction = -9, allowed = -9;
        read_terminal_type(t, &direction, &allowed);
        return {direction, allowed};
    }
    static std::string dump() { return db_dump(); }
    // Runs the command line, checks the database, undoes the command and
    // checks that the drawing is as it was; then runs it again for the
    // caller to look at. A command that changed nothing is run once.
    void run_undoable(const std::string& line) {
        const std::string before = dump();
        run(line);
        EXPECT_EQ(db_problems(), "") << line;
        if (dump() == before) return;  // refused: nothing to undo
        ASSERT_NE(dbUndoLast(drawing_context), 0) << line << console_text();
        EXPECT_EQ(dump(), before) << "undo of: " << line;
        run(line);
        EXPECT_EQ(db_problems(), "") << line;
    }
    static std::string id(int e) { return std::to_string(e); }
};
