// The whole program places symbols of the library shipped in its data
// folder by their plain names, lists them, files a symbol of its own,
// saves, and the saved drawing is read back through the drawing database.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/lumdb/lumdb.h"
#include "tests/support/quarn_run.h"

namespace {

// Writes one command script, runs the whole program on it, and checks first the printed listing
// and the filed symbol, then the saved drawing. The drawing is loaded into a separate zeroed
// database context, so the counts come from the file and not from the program's memory. The
// fixture adds nothing to QuarnRun but a name for the test.
class SymbolProgram : public QuarnRun {};

TEST_F(SymbolProgram, ShippedSymbolsArePlacedListedAndSaved) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("plant.vzd");
    const std::string own = path("mine");
    std::string rc;
    rc += "Draw Symbol Name pump Mode 0 : X 100 Y 100 \n";
    rc += "Draw Symbol Name valve Transform Angle 90 Mode 0 : X 200 Y 100 X 300 Y 100 \n";
    rc += "List Symbol Used :\n";
    rc += "Draw Line : X 0 Y 0 X 20 Y 0 \n";
    rc += "Define Symbol Name " + own + " Astyped : X 10 Y 0 : X 0 Y 0 \n";
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunOptions o;
    o.env.push_back({"KD_SYMDIR", ""});
    RunResult result = run();
    ASSERT_TRUE(result.finished) << result.out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("3 symbols placed:"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("     2  "), std::string::npos) << "the two valves count as one symbol\n" << result.out;
    EXPECT_TRUE(std::filesystem::exists(own + ".sym")) << result.out;

    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), &version, nullptr, 0), DB_LOAD_OK) << result.out;
    int symbols = 0, parts = 0;
    // Entity number 0 both starts the walk and ends it, so no real entity carries that number.
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) == EntityType::SYMBOL) ++symbols;
        if (dbFirstIndex(d, e, RecordType::PARENT_LIST, kLinkSymbolParts)) ++parts;
    }
    dbReleaseDatabase(d);
    std::free(d);
    // One pump and two valves were placed; the symbol filed as "mine" is defined from the line but
    // not placed.
    EXPECT_EQ(symbols, 3);
    EXPECT_GE(parts, 3 * 4) << "every symbol brings its parts";
    // The count checks above don't print the program's output, so it is added once here when
    // anything failed.
    if (HasFailure()) ADD_FAILURE() << "program output:\n" << result.out << result.err;
}

}  // namespace
