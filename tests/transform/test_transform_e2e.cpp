// The whole program draws lines with typed coordinates, moves, rotates into
// copies and mirrors them, saves the drawing, and the saved records are read
// back through the drawing database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"
#include "tests/support/saved_drawing.h"

namespace {

using Seg = SavedDrawing::Segment;

// Runs the program once on a command script written to keldarc, then reads the saved drawing back
// and compares its line segments with coordinates worked out by hand. The script ends with the
// save and exit commands, so the file is read after the run has finished.
class TransformProgram : public QuarnRun {};

TEST_F(TransformProgram, MovedCopiedAndMirroredLinesReachTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("moved.vzd");
    std::string rc;
    rc += "Draw Line : X 0 Y 100 X 200 Y 100 \n";
    rc += "Draw Line : X 0 Y 500 X 100 Y 500 \n";
    rc += "Move Entity : X 100 Y 100 : X 0 Y 0 X 50 Y 50 \n";                  // to (50, 150)-(250, 150)
    rc += "Rotate Entity Copy Angle 90 Number 2 : X 50 Y 500 : X 0 Y 500 \n";  // two copies
    // The pick point 150, 150 lies on the first line only after its move, so this step must follow
    // it. Mirroring at y = 300 turns 150 into 2 * 300 - 150 = 450.
    rc += "Mirror Entity : X 150 Y 150 : X 0 Y 300 X 10 Y 300 \n";             // to (50, 450)-(250, 450)
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult result = run();
    const std::string& out = result.out;
    ASSERT_TRUE(result.finished) << out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;

    const SavedDrawing drawing(saved);
    ASSERT_TRUE(drawing.loaded()) << out;
    const std::vector<Seg> got = drawing.lines();

    // Order counts, as segments are compared by index: edited lines keep their place and copies
    // follow.
    const std::vector<Seg> want = {
        {50, 450, 250, 450},
        {0, 500, 100, 500},
        {0, 500, 0, 600},
        {0, 500, -100, 500},
    };
    // Fatal, because the loop indexes got by the size of want.
    ASSERT_EQ(got.size(), want.size()) << out;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x0, want[i].x0, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].y0, want[i].y0, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].y1, want[i].y1, 1e-6) << "line " << i;
    }
}

}  // namespace
