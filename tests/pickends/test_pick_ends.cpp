// How the commands that pick entities or points end when the pick comes
// back without an answer: aborted with the Abort key (as when the input runs
// out in the pick) or finished before the first answer. Each command keeps
// its own end codes, so a reader, a macro or a test can tell which of these
// happened.
#include <gtest/gtest.h>

#include <string>

#include "cmdproc/hooks.h"
#include "cmdproc/input.h"
#include "cmdproc/runner.h"
#include "edit/edit.h"
#include "network/network.h"
#include "objects/objects.h"
#include "platform/lumdb/lumdb.h"
#include "tests/support/command_fixture.h"

namespace {

class PickEnds : public CommandTest {
protected:
    void register_commands() override {
        edit_register_commands();
        objects_register_commands();
        network_register_commands();
        cmd_hooks().attribute_type = [](const char* name) { return dbAttrType(drawing_context, name); };
        ASSERT_TRUE(dbNewAttrEntity(drawing_context, "TAG", kAttrText));
    }

    // The end code of `line` with its pick ended by `ending` (the pick must
    // have been asked for, so that no row passes by ending before it).
    enum class Ending { abort_key, finished };
    int end_code(const std::string& line, Ending ending) {
        abort_code = -1;
        queue_string(line.c_str());
        if (ending == Ending::abort_key) queue_key_code(KEY_ABORT);
        else queue_string("\n");
        console_text().clear();
        command_loop();
        EXPECT_TRUE(console_text().find(":Ent") != std::string::npos ||
                    console_text().find(":Loc") != std::string::npos)
            << "no pick was asked for";
        return abort_code;
    }
};

struct Case {
    const char* line;  // the command up to its pick
    int aborted;       // the end code after the Abort key
    int finished;      // ... after a pick finished before its first answer
};

constexpr int kNormal = ABORT_NORMAL;
constexpr int kPick = ABORT_ENTITY_PICK;

const Case kCases[] = {
    // Attribute values: an aborted pick ends with the pick's code.
    {"Add Attribute Attributes TAG,1 : ", kPick, kNormal},
    {"Copy Attribute : ", kPick, kNormal},
    {"Delete Attribute All : ", kPick, kNormal},
    {"Edit Attribute : ", kNormal, kNormal},
    // Links: too few entities and a parent pick not continued have codes of their own.
    {"Link Entity : ", kNormal, ABORT_TOO_FEW},
    {"Link Entity Parents : ", kPick, ABORT_NOT_CONTINUED},
    {"Unlink Entity : ", kPick, kNormal},
    {"Verify Family : ", kPick, kPick},
    // Simulator data: the Abort key reads as an empty pick.
    {"Copy Block : ", kNormal, kNormal},
    {"Copy Block Animation : ", kNormal, kNormal},
    {"Copy Mmi : ", kNormal, kNormal},
    {"Configure Animation Variable : ", kNormal, kNormal},
    {"Configure Animation Rectangle : ", kNormal, kNormal},
    {"Configure Animation Remove : ", kNormal, kNormal},
    // Curve edits.
    {"Change Curve Degree 3 : ", kNormal, kNormal},
    {"Change Polygon Solid : ", kNormal, kNormal},
    {"Change Polygon Hole : ", kNormal, kNormal},
    {"Change String : ", kNormal, kNormal},
    // Checks and highlights.
    {"Verify Entity : ", kNormal, kNormal},
    {"Highlight Entity Action 1 : ", kNormal, kNormal},
    // Edits.
    {"Delete Entity : ", kNormal, kNormal},
    {"Echo Entity Blank : ", kNormal, kNormal},
    {"Stretch Entity : ", kNormal, kNormal},
    {"Explode Curve : ", kNormal, kNormal},
    {"Measure Distance Entity : ", kNormal, kNormal},
    // Measures at points.
    {"Measure Distance : ", kNormal, kNormal},
    {"Measure Angle : ", kNormal, kNormal},
    {"Measure Area : ", kNormal, kNormal},
    {"Generate Fillet Radius 5 : ", ABORT_BAD_DEFINITION, ABORT_BAD_DEFINITION},
    {"Move Entity Grid Spacing 10 : ", kNormal, kNormal},
    {"Measure Angle Entity : ", kNormal, kNormal},
    {"Measure Area Entity : ", kNormal, kNormal},
    {"Change Isometric Isoplane 1 : ", kNormal, kNormal},
    {"Change Layer Layer 3 : ", kPick, kNormal},
    {"Change Depth Depth 2 : ", kPick, kNormal},
    {"Echo Layer Pick 0 : ", kNormal, kNormal},
    {"Edit Text : ", kNormal, kNormal},
    {"Draw Arrow Nearer : ", kNormal, kNormal},
    // Dimensions: the points, the reference of a continued one, the arc.
    {"Draw LinearDim : ", kNormal, kNormal},
    {"Draw AngularDim : ", kNormal, kNormal},
    {"Draw LinearDim Continue : ", kNormal, kNormal},
    {"Draw RadialDim : ", kNormal, kNormal},
    {"Define Symbol Name {home}/a.sym : ", kNormal, kNormal},
    {"Explode Symbol : ", kNormal, kNormal},
    {"Change Symbol Parameters Scale 2 : ", kNormal, kNormal},
    // Points that go on in rounds while they end with Next.
    {"Draw Netline : ", ABORT_LOCATION_PICK, kNormal},
    {"Draw Text String ABC Between : ", 2, 2},  // too few points have a code of their own
    {"Delete Area Window : ", kNormal, kNormal},
    {"Clip Entity : ", kNormal, kNormal},
    {"Draw Label String P-1 : ", kNormal, kNormal},
    {"Stretch Area Window : ", kNormal, kNormal},
};

TEST_F(PickEnds, EachCommandEndsWithItsCodeForEveryEmptyPick) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(end_code(c.line, Ending::abort_key), c.aborted) << "after the Abort key";
        EXPECT_EQ(end_code(c.line, Ending::finished), c.finished) << "after a pick finished before its first answer";
    }
}

}  // namespace
