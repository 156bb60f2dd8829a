// The example pages shipped in the data folder open in the program as a new
// user would open them, and hold what they show: the example flowsheet is
// one network of two tanks, a pump and two valves, every netline between two
// terminals, and its saved file passes the database check.
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/lumdb/verify.h"
#include "tests/programs/program.h"

namespace {

const std::string kFlowsheet = std::string(QUARN_TEST_DATA_DIR) + "/examples/flowsheet.vzd";

void expect_one_whole_network(ProgramRun& run, const RunResult& result) {
    // Every check of Verify Database reports none.
    std::istringstream console(result.out);
    int checks = 0;
    for (std::string line; std::getline(console, line);)
        if (has(line, "problems found")) {
            ++checks;
            EXPECT_EQ(line, "0 problems found.");
        }
    EXPECT_EQ(checks, 3);

    std::ifstream in(run.at("report.txt"));
    std::string title, counts;
    std::getline(in, title);
    std::getline(in, counts);
    EXPECT_EQ(title, "NETWORK REPORT");
    EXPECT_EQ(counts, "1 network, 15 terminals, 6 netlines, 5 components");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* label : {"Feed", "Discharge", "Recycle", "Product"}) EXPECT_TRUE(has(all, label)) << label;
    // The components are labelled through their symbols' text nodes: the
    // rows of the component table end with their labels.
    std::istringstream rows(all);
    std::vector<std::pair<std::string, std::string>> components;  // symbol, label
    bool in_table = false;
    for (std::string line; std::getline(rows, line);) {
        if (has(line, "Component  Symbol")) in_table = true;
        else if (line.empty()) in_table = false;
        else if (in_table) {
            std::istringstream fields(line);
            std::string id, symbol, terminals, label;
            fields >> id >> symbol >> terminals >> label;
            components.emplace_back(symbol, label);
        }
    }
    const std::vector<std::pair<std::string, std::string>> want = {
        {"vessel", "FEED_TANK"}, {"vessel", "PRODUCT_TANK"}, {"pump", "P-101"}, {"valve", "V1"}, {"valve", "V2"}};
    EXPECT_EQ(components, want);
}

const std::vector<ProgramCase> kExamples = {
    {.name = "TheExampleFlowsheetIsOneWholeNetwork",
     .launches = {{.keldarc = "Open Graphic File " + kFlowsheet +
                              " :\nDump Network File {home}/report.txt :\nVerify Database :\nExit Quarn :\n",
                   .not_out = {"does not exist"},
                   .check = expect_one_whole_network}}},
};

}  // namespace

INSTANTIATE_PROGRAM_CASES(Examples, kExamples);

TEST(ExamplePages, TheExampleFlowsheetFilePassesTheDatabaseCheck) {
    const SavedDrawing s(kFlowsheet);
    ASSERT_TRUE(s.loaded());
    DrawingContext* d = s.context();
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
    EXPECT_EQ(netlines, 6);
    EXPECT_EQ(linked, 6) << "every netline runs between two terminals";
    EXPECT_EQ(symbols, 5);
}
