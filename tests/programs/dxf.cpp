// A drawing drawn in the start-up file exported as DXF, the export imported
// beside it with an offset, and saved: the exported file and the saved
// drawing are checked as a user would keep them.
#include "tests/programs/program.h"

namespace {

void expect_exported(ProgramRun& run, const RunResult&) {
    const std::string text = run.get("plant.dxf");
    EXPECT_NE(text.find("0\nLINE\n8\n4\n10\n0\n20\n0\n11\n100\n21\n50\n"), std::string::npos) << text;
    EXPECT_NE(text.find("0\nCIRCLE\n"), std::string::npos);
    ASSERT_GE(text.size(), 6u);
    EXPECT_EQ(text.substr(text.size() - 6), "0\nEOF\n");
}

void expect_imported(const SavedDrawing& s) {
    DrawingContext* d = s.context();
    int lines = 0, arcs = 0, moved = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        const int type = dbEntityType(d, e);
        if (type == EntityType::LINE) {
            ++lines;
            int length = 0;
            const unsigned char* p = dbGetSrecData(d, e, RecordType::COORDINATE_LIST, 0, 1, &length);
            Point2 first{};
            if (CoordinateList::point(p, length, 0, &first) && first.x == 200 && first.y == 0) {
                ++moved;
                EXPECT_EQ(dbEntityLayer(d, e), 4) << "layer 4 comes back as layer 4";
            }
        }
        if (type == EntityType::ARC) ++arcs;
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(arcs, 2);
    EXPECT_EQ(moved, 1);
}

const std::vector<ProgramCase> kDxf = {
    {.name = "ExportedDrawingImportsAgainMovedByTheOffsetAndIsSaved",
     .launches = {{.keldarc = "Draw Line Layer 4 : X 0 Y 0 X 100 Y 50 \n"
                              "Draw Circle Radius 3 : X 10 Y 10 \n"
                              "Output Dxf File {home}/plant.dxf :\n"
                              "Input Dxf File {home}/plant.dxf Offset : X 200 Y 0 \n"
                              "SaveAs Graphic File {home}/plant.vzd :\nExit Quarn :\n",
                   .drawings = {{"plant.vzd", expect_imported}},
                   .check = expect_exported}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Dxf, kDxf);
