// The whole program draws a small flowsheet from the shipped symbols: two
// vessels and a pump joined by netlines, a valve dropped into a netline and
// a crossing with a gap; the saved drawing, the console and the report
// files are checked as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/lumdb/lumdb.h"
#include "platform/lumdb/nets.h"
#include "platform/lumdb/verify.h"
#include "tests/support/quarn_run.h"

namespace {

class NetworkProgram : public QuarnRun {};

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

TEST_F(NetworkProgram, AFlowsheetFromTheShippedSymbols) {
    ASSERT_TRUE(home.isValid());
    const std::string saved = path("plant.vzd"), report = path("plant.txt"), csv = path("plant.csv");
    std::string rc;
    rc += "Draw Symbol Name vessel Mode 0 : X 100 Y 300 X 400 Y 300 \n";
    rc += "Draw Symbol Name pump Mode 0 : X 200 Y 200 \n";
    // From the first vessel's bottom outlet to the pump's inlet.
    rc += "Draw Netline Square 0 Labels Feed : X 100 Y 275 X 100 Y 200 X 190 Y 200 \n";
    // From the pump's outlet to the second vessel's inlet.
    rc += "Draw Netline Square 0 : X 216 Y 210 X 300 Y 210 X 300 Y 300 X 390 Y 300 \n";
    rc += "Draw Component Name valve Label V1 Mode 0 : X 300 Y 260 X 300 Y 260 \n";
    // From the second vessel's top outlet across the pump's netline.
    rc += "Draw Netline Square 0 : X 400 Y 325 X 400 Y 350 X 250 Y 350 X 250 Y 230 X 350 Y 230 \n";
    rc += "Hide Crossing Width 6 : Netline Window X 0 Y 0 X 999 Y 799 \n";
    rc += "Dump Network File " + report + " :\n";
    rc += "Extract Attribute File " + csv + " :\n";
    rc += "Verify Database :\n";
    rc += "SaveAs Graphic File " + saved + " :\nExit Quarn :\n";
    write("keldarc", rc);
    RunResult result = run();
    ASSERT_TRUE(result.finished) << result.out << result.err;
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(has(result.out, "Gaps cut at crossings: 1.")) << result.out;
    EXPECT_FALSE(has(result.out, "Cannot fit")) << result.out;
    EXPECT_FALSE(has(result.out, "does not exist")) << result.out;
    for (const char* bad : {"\n1 problems found", "\n2 problems found", "\n3 problems found"})
        EXPECT_FALSE(has(result.out, bad)) << result.out;

    const std::vector<std::string> printed = lines_of(report);
    ASSERT_GE(printed.size(), 4u) << result.out;
    EXPECT_EQ(printed[0], "NETWORK REPORT");
    EXPECT_EQ(printed[1], "1 network, 13 terminals, 4 netlines, 4 components") << result.out;
    const std::vector<std::string> rows = lines_of(csv);
    ASSERT_EQ(rows.size(), 5u) << result.out;
    // from_symbol is field 5, to_direction 7, to_symbol 9, label 12.
    int feed = 0, into_valve = 0;
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::string& row = rows[r];
        std::vector<std::string> f(1);
        for (char ch : row) {
            if (ch == ',') f.emplace_back();
            else f.back().push_back(ch);
        }
        ASSERT_EQ(f.size(), 13u) << row;
        if (f[5] == "vessel" && f[9] == "pump" && f[12] == "Feed") ++feed;
        if (f[5] == "pump" && f[7] == "inlet" && f[9] == "valve") ++into_valve;
    }
    EXPECT_EQ(feed, 1) << "vessel to pump, labelled";
    EXPECT_EQ(into_valve, 1) << "the pump's netline ends at the valve's inlet";

    DrawingContext* d = static_cast<DrawingContext*>(std::calloc(1, sizeof(DrawingContext)));
    ASSERT_TRUE(dbInitDB(d));
    int version = 0;
    ASSERT_EQ(dbLoadPart(d, saved.c_str(), &version, nullptr, 0), DB_LOAD_OK) << result.out;
    EXPECT_EQ(dbVerify(d, nullptr, nullptr), 0);
    int netlines = 0, gapped = 0, linked = 0;
    for (int e = dbNextEntity(d, 0); e; e = dbNextEntity(d, e)) {
        if (dbEntityType(d, e) != EntityType::NETLINE) continue;
        ++netlines;
        if (dbGetSrec(d, e, RecordType::HIDE_LIST, 0, 1)) ++gapped;
        if (dbFirstIndex(d, e, RecordType::PARENT_LIST, kLinkNetStart) &&
            dbFirstIndex(d, e, RecordType::PARENT_LIST, kLinkNetEnd))
            ++linked;
    }
    dbReleaseDatabase(d);
    std::free(d);
    EXPECT_EQ(netlines, 4);
    EXPECT_EQ(linked, 4) << "every netline runs between two terminals";
    EXPECT_EQ(gapped, 1);
    if (HasFailure()) ADD_FAILURE() << "program output:\n" << result.out << result.err;
}

}  // namespace
