// The whole program draws lines, deletes, clips and hides with typed picks,
// saves the drawing, and the saved records are read back through the
// drawing database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

// Feeds the program a command script, waits for it to finish, then loads the drawing it saved into
// a fresh database and collects the lines found there. Each line becomes a vector of its
// endpoints, followed by its hidden gaps if it has some, and the vectors are compared in database
// order. The load has to follow run(), because the saved file is the program's output.
class DeleteProgram : public QuarnRun {};

TEST_F(DeleteProgram, DeleteClipAndHideReachTheSavedDrawing) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("clipped.vzd");
    std::string rc;
    rc += "Draw Line : X 0 Y 100 X 400 Y 100 \n";  // deleted
    rc += "Draw Line : X 0 Y 300 X 400 Y 300 \n";  // cut out between x = 100 and 200
    rc += "Draw Line : X 0 Y 500 X 400 Y 500 \n";  // middle hidden inside a window
    rc += "Delete Entity : X 200 Y 100 \n";
    rc += "Clip Entity : X 10 Y 300 X 100 Y 300 X 200 Y 300 \n";
    rc += "Delete Area Hide Window : X 100 Y 450 X 300 Y 550 \n";
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult result = run();
    const std::string& out = result.out;
    ASSERT_TRUE(result.finished) << out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;

    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), &version, nullptr, 0), DB_LOAD_OK) << out;
    std::vector<std::vector<double>> lines;  // x0 y0 x1 y1, then the gaps
    // Entity 0 starts the walk, and a returned 0 ends it.
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) != EntityType::LINE) continue;
        int length = 0;
        const unsigned char* data = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
        ASSERT_EQ(length, 32);
        std::vector<double> v(4);
        std::memcpy(v.data(), data, 32);
        int hide = 0;
        // A line with nothing hidden has no such record and keeps its four numbers. A gap is two
        // doubles, 16 bytes, so the length must divide evenly.
        if (const unsigned char* h = dbGetSrecData(d, e, RecordType::HIDE_LIST, 0, 1, &hide)) {
            ASSERT_EQ(hide % 16, 0);
            std::vector<double> g(size_t(hide / 8));
            std::memcpy(g.data(), h, size_t(hide));
            v.insert(v.end(), g.begin(), g.end());
        }
        lines.push_back(v);
    }
    dbReleaseDatabase(d);
    std::free(d);

    // The clipped line keeps its place with its first piece, while the second piece comes last.
    // Gaps are fractions of the length: 100/400 = 0.25 and 300/400 = 0.75.
    const std::vector<std::vector<double>> want = {
        {0, 300, 100, 300}, {0, 500, 400, 500, 0.25, 0.75}, {200, 300, 400, 300}};
    ASSERT_EQ(lines.size(), want.size()) << out;
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(lines[i].size(), want[i].size()) << "line " << i;
        for (size_t j = 0; j < want[i].size(); ++j) EXPECT_NEAR(lines[i][j], want[i][j], 1e-6) << "line " << i;
    }
}

}  // namespace
