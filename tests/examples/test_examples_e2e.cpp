// The example pages shipped in the data folder open in the program as a new
// user would open them, and hold what they show: the example flowsheet is
// one network of two tanks, a pump and two valves, every netline between two
// terminals, and its saved file passes the database check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/verify.h"
#include "tests/support/quarn_run.h"

namespace {

class ExamplePages : public QuarnRun {};

const std::string kFlowsheet = std::string(QUARN_TEST_DATA_DIR) + "/examples/flowsheet.vzd";

TEST_F(ExamplePages, TheExampleFlowsheetIsOneWholeNetwork) {
    ASSERT_TRUE(home.isValid());
    const std::string report = path("report.txt");
    write("keldarc", "Open Graphic File " + kFlowsheet + " :\nDump Network File " + report +
                         " :\nVerify Database :\nExit Quarn :\n");
    RunResult result = run();
    ASSERT_TRUE(result.finished) << result.out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(has(result.out, "does not exist")) << result.out;
    // Every check of Verify Database reports none.
    std::istringstream console(result.out);
    int checks = 0;
    for (std::string line; std::getline(console, line);)
        if (has(line, "problems found")) {
            ++checks;
            EXPECT_EQ(line, "0 problems found.");
        }
    EXPECT_EQ(checks, 3) << result.out;

    std::ifstream in(report);
    std::string title, counts;
    std::getline(in, title);
    std::getline(in, counts);
    EXPECT_EQ(title, "NETWORK REPORT") << result.out;
    EXPECT_EQ(counts, "1 network, 15 terminals, 6 netlines, 5 components") << result.out;
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* label : {"Feed", "Discharge", "Recycle", "Product"}) EXPECT_TRUE(has(all, label)) << label;
}

TEST_F(ExamplePages, TheExampleFlowsheetFilePassesTheDatabaseCheck) {
    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, kFlowsheet.c_str(), &version, nullptr, 0), DB_LOAD_OK);
    EXPECT_EQ(dbVerify(d, nullptr, nullptr), 0);
    int netlines = 0, linked = 0, symbols = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) == EntityType::SYMBOL) ++symbols;
        if (dbEntityType(d, e) != EntityType::NETLINE) continue;
        ++netlines;
        if (dbFirstIndex(d, e, RecordType::PARENT_LIST, kLinkNetStart) &&
            dbFirstIndex(d, e, RecordType::PARENT_LIST, kLinkNetEnd))
            ++linked;
    }
    dbReleaseDatabase(d);
    std::free(d);
    EXPECT_EQ(netlines, 6);
    EXPECT_EQ(linked, 6) << "every netline runs between two terminals";
    EXPECT_EQ(symbols, 5);
}

}  // namespace
