// The whole program draws lines with drawline, trims and breaks them with
// typed picks, saves the drawing, and the saved records are read back
// through the drawing database.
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

class EditProgram : public QuarnRun {};

TEST_F(EditProgram, TrimAndBreakReachTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("trimmed.vzd");
    std::string rc;
    rc += "Draw Line : X 0 Y 100 X 400 Y 100 \n";    // trimmed at its start to (100, 100)
    rc += "Draw Line : X 0 Y 300 X 400 Y 300 \n";    // trimmed to the crossing with the upright
    rc += "Draw Line : X 300 Y 200 X 300 Y 400 \n";  //   ... which is trimmed there too
    rc += "Draw Line : X 0 Y 500 X 400 Y 500 \n";    // broken at (150, 500)
    rc += "Trim Entity : X 10 Y 100 X 100 Y 100 \n";
    rc += "Trim Entity Two : X 10 Y 300 X 300 Y 390 \n";
    rc += "Break Entity : X 10 Y 500 X 150 Y 500 \n";
    rc += "Break Entity : X 10 Y 500 X 0 Y 500 \n";  // at its first vertex: refused
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult result = run();
    const std::string& out = result.out;
    ASSERT_TRUE(result.finished) << out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(out.find("Break point not on entity."), std::string::npos) << out;

    const SavedDrawing drawing(saved);
    ASSERT_TRUE(drawing.loaded()) << out;
    const std::vector<Seg> got = drawing.lines();

    const std::vector<Seg> want = {
        {100, 100, 400, 100}, {300, 300, 400, 300}, {300, 200, 300, 300}, {0, 500, 150, 500}, {150, 500, 400, 500},
    };
    ASSERT_EQ(got.size(), want.size()) << out;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x0, want[i].x0, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].y0, want[i].y0, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].x1, want[i].x1, 1e-6) << "line " << i;
        EXPECT_NEAR(got[i].y1, want[i].y1, 1e-6) << "line " << i;
    }
}

}  // namespace
