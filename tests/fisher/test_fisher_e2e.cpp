// The whole program imports a Fisher picture from its start-up command file
// and saves; the saved drawing is read back through the drawing database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

class FisherProgram : public QuarnRun {
protected:
    void picture() {
        std::filesystem::create_directories(path("fisher"));
        // The quoted parameter texts begin with a tab, so their first parameter is empty. The
        // second one, 3 for the line and 4 for the box, is the layer on which the first test looks
        // for each shape.
        write("plant01.grf",
              "INFORMATION,a,b,c,d,e,\nEND\n"
              "DISPLAY,1,2,3,4,5,6,7,8,9,10,11,12,13,\n"
              "DISPLAY_PDF,1,LINE,0,0,\"\t3\t0\t0\t100\t50\",0,\n"
              "DISPLAY_PDF,2,BOX,0,0,\"\t4\t5\t1\t10\t10\t60\t40\",0,\n"
              "END\n");
    }
};

TEST_F(FisherProgram, ImportedPictureIsSavedWithItsActionList) {
    ASSERT_TRUE(home.isValid());
    picture();
    const std::string saved = path("plant01.vzd");
    // Commands run in the order written, so the save has to follow the import, and the exit comes
    // last to let the run finish.
    write("keldarc",
          "Input Fisher File " + path("plant01.grf") + " :\nSaveAs Graphic File " + saved + " :\nExit Quarn :\n");
    RunOptions o;
    o.env.push_back({"FISHER_HOME", QString::fromStdString(path("fisher"))});
    RunResult result = run(o);
    ASSERT_TRUE(result.finished) << result.out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;

    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), nullptr, nullptr, 0), DB_LOAD_OK) << result.out;
    const char* script = dbHasTextAttr(d, kDrawingEntity, "ActionList");
    EXPECT_STREQ(script ? script : "", "Action=SetField,menuandscrollers:12,plant01;");
    int lines = 0, polygons = 0;
    // The walk starts after kLastAttrEntity and stops when dbNextEntity returns 0. A shape on the
    // wrong layer is not counted, so a count of 1 checks type and layer together.
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) == EntityType::LINE && dbEntityLayer(d, e) == 3) ++lines;
        if (dbEntityType(d, e) == EntityType::POLYGON && dbEntityLayer(d, e) == 4) ++polygons;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(polygons, 1);
    // The mask drops bit 15 of the layer entry, so just the low 15 bits are compared with 2.
    EXPECT_EQ(d->layer_table[3] & 0x7FFF, 2);
    dbReleaseDatabase(d);
    std::free(d);
    EXPECT_EQ(read("fisher/tag_graphic.txt"), "0\n");
    if (HasFailure()) ADD_FAILURE() << "program output:\n" << result.out << result.err;
}

// The picture does exist here, so its import can fail only because of the empty variable. The line
// drawn first gives the saved file something to hold: a count of 1 shows both that the save worked
// and that neither import added an entity.
TEST_F(FisherProgram, WithoutFisherHomeNothingIsImported) {
    picture();
    const std::string saved = path("out.vzd");
    write("keldarc", "Draw Line : X 0 Y 0 X 5 Y 5 \nInput Fisher File " + path("plant01.grf") +
                         " :\nInput Fisher File " + path("missing.grf") + " :\nSaveAs Graphic File " + saved +
                         " :\nExit Quarn :\n");
    RunOptions o;
    o.env.push_back({"FISHER_HOME", ""});
    RunResult result = run(o);
    ASSERT_TRUE(result.finished) << result.out << result.err;
    EXPECT_TRUE(has(result.out + result.err, "FISHER_HOME is not set")) << result.out << result.err;
    EXPECT_TRUE(has(result.out, "missing.grf does not exist")) << result.out;
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), nullptr, nullptr, 0), DB_LOAD_OK) << result.out;
    int count = 0;
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) ++count;
    EXPECT_EQ(count, 1) << "only the line drawn before";
    EXPECT_EQ(dbHasTextAttr(d, kDrawingEntity, "ActionList"), nullptr);
    dbReleaseDatabase(d);
    std::free(d);
}

TEST_F(FisherProgram, PickSymbolsAndAlarmHostsComeFromTheShippedLibrary) {
    std::filesystem::create_directories(path("fisher"));
    // The tag FIC-7 in the picture fits the pattern FIC*, which is how panel_a gets into the
    // expected action list. The line ends in CR LF, and the exact comparison below would fail if
    // the CR stayed on the name.
    write("fisher/dsr.txt", "FIC* panel_a\r\n");
    // Counted from 0, both parameter texts carry the tag at position 8. The empty parameters
    // between tabs must be kept, or the tag would move.
    write("pic.grf",
          "DISPLAY,1,2,3,4,5,6,7,8,9,10,11,12,13,\n"
          "DISPLAY_PDF,1,DSR,0,0,\"\t10\t10\t20\t8\t\t\t\tFIC-7\",0,\n"
          "DISPLAY_PDF,2,ALARM,0,0,\"\t\t\t30\t40\t\t\t\tFIC-7\",0,\n"
          "END\n");
    const std::string saved = path("pic.vzd");
    write("keldarc",
          "Input Fisher File " + path("pic.grf") + " :\nSaveAs Graphic File " + saved + " :\nExit Quarn :\n");
    RunOptions o;
    o.env.push_back({"FISHER_HOME", QString::fromStdString(path("fisher"))});
    o.env.push_back({"KD_SYMDIR", ""});
    RunResult result = run(o);
    ASSERT_TRUE(result.finished) << result.out << result.err;
    EXPECT_FALSE(has(result.out, "cannot be placed")) << result.out;
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), nullptr, nullptr, 0), DB_LOAD_OK) << result.out;
    int symbols = 0;
    std::string script;
    for (int e = dbNextEntity(d, kLastAttrEntity); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) != EntityType::SYMBOL) continue;
        ++symbols;
        // A later symbol with an action list overwrites an earlier one, so the comparison below
        // sees the last list found.
        if (const char* a = dbHasTextAttr(d, e, "ActionList")) script = a;
    }
    EXPECT_EQ(symbols, 2) << "the pick symbol and the alarm host";
    EXPECT_EQ(script, "Action=Popdown,faceplate; Action=Panel,panel_a;Action=SetField,menuandscrollers:13,FIC_7;");
    dbReleaseDatabase(d);
    std::free(d);
    // FIC-7 is written as FIC_7, and on one line although two records name it.
    EXPECT_EQ(read("fisher/tag_list.txt"), "FIC_7\n");
    if (HasFailure()) ADD_FAILURE() << "program output:\n" << result.out << result.err;
}

}  // namespace
