// The named catalogue entries: the generated header holds exactly the names
// of the catalogues, each for a message the program reads, and the generator
// refuses the slips a catalogue edit can make.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

#include "cmdproc/msg_ids.h"
#include "msg_header.h"
#include "platform/lumsys/msgtext_parse.h"

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = QUARN_SOURCE_ROOT;
// Each entry must end in the four characters "_msg", because the test cuts that many off to get
// the namespace. The list also has to cover every catalogue that puts names in the header, or the
// comparison of the two maps fails.
const char* const kCatalogues[] = {"app_msg", "kelda_msg", "intf_msg", "dxf_msg", "ravona_msg", "kmac_msg"};

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no error, so callers see a missing file as empty text.
std::string read_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(MsgIds, TheHeaderNamesEveryNamedMessageOfTheCatalogues) {
    // Read here line by line: a "#: name" line and the number of the line
    // below it; the message must be one the program's reader keeps.
    std::map<std::string, int> want;
    for (const char* c : kCatalogues) {
        const std::string text = read_text(kRoot / "data" / c);
        MsgCatalogue shown;
        std::istringstream in(text);
        msg_parse_catalogue(in, c, &shown);
        // "kelda_msg" has 9 characters, so the first 5 are kept and its names go under "kelda::".
        const std::string space = std::string(c).substr(0, std::string(c).size() - 4);
        std::istringstream lines(text);
        std::string name;
        for (std::string line; std::getline(lines, line);) {
            // A blank line gives npos, which has to be ruled out before compare, since compare
            // throws on a start beyond the end of the line.
            const size_t start = line.find_first_not_of(" \t");
            if (start != std::string::npos && line.compare(start, 2, "#:") == 0) {
                std::istringstream words(line.substr(start + 2));
                words >> name;
                continue;
            }
            if (name.empty()) continue;
            // atoi skips leading blanks and stops at the text, so " 7 The first." gives 7. A line
            // without a leading number gives 0.
            const int number = std::atoi(line.c_str());
            // count comes first so that the index is reached only for a number the reader kept.
            EXPECT_TRUE(shown.count(number) && !shown[number].empty()) << c << " names " << name << " above no message";
            // emplace leaves the first entry in place and returns false for a name already there.
            EXPECT_TRUE(want.emplace(space + "::" + name, number).second) << c << " names " << name << " twice";
            // A name belongs to the one line below it; without the clear, the following messages
            // would be taken for named ones too.
            name.clear();
        }
    }
    // Map equality works both ways: a name missing from the header, an extra one and a differing
    // number each fail.
    EXPECT_EQ(msg_header_names(), want);
    // The header compiled in is the one read above.
    EXPECT_EQ(want.at("kelda::pick_terminals"), msg::kelda::pick_terminals);
    EXPECT_EQ(want.at("dxf::binary_file"), msg::dxf::binary_file);
}

// A catalogue folder of the test's own, and the generator run on it.
class Generator : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time out of each other's folder. dir
    // must stay declared before header, whose initialiser uses it.
    fs::path dir = fs::temp_directory_path() / ("quarn_msg_ids_" + std::to_string(::getpid()));
    fs::path header = dir / "msg_ids.h";
    std::string errors;

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Replaces the one catalogue and runs the generator through the shell. The header stays from
    // one call to the next within a test, which the rewrite test relies on.
    int run(const std::string& catalogue) {
        // The temporary stream closes at the end of this statement, so the catalogue is fully
        // written before the generator starts.
        std::ofstream(dir / "data" / "test_msg", std::ios::binary) << catalogue;
        const fs::path err = dir / "errors";
        const std::string command = std::string("'") + QUARN_GEN_MSG_IDS + "' '" + (dir / "data").string() + "' '" +
                                    header.string() + "' 2>'" + err.string() + "'";
        const int status = std::system(command.c_str());
        errors = read_text(err);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Generator, RefusesEachSlipOfANamedCatalogue) {
    struct Case {
        const char* what;
        const char* catalogue;
        const char* error;
    } const cases[] = {
        {"a name given twice", "#: done\n1 Done.\n#: done\n2 Again.\n", "test_msg:3: the name done is given twice"},
        {"a name above a blank line", "#: done\n\n1 Done.\n",
         "test_msg:1: the name done does not stand directly above"},
        {"a name above a comment", "#: done\n# note\n1 Done.\n", "does not stand directly above"},
        {"a name above a name", "#: done\n#: finished\n1 Done.\n", "test_msg:1: the name done does not stand"},
        {"a name at the end", "1 Done.\n#: done\n", "test_msg:2: the name done does not stand"},
        {"a name above a line that is no message", "#: done\n1x Done.\n", "does not stand directly above"},
        {"a name above a number given earlier", "1 Done.\n#: done\n1 Again.\n", "given earlier in the catalogue"},
        {"an upper-case name", "#: Done\n1 Done.\n", "\"Done\" is not a name"},
        {"a name with a dash", "#: not-done\n1 Done.\n", "\"not-done\" is not a name"},
        {"a name starting with a digit", "#: 1st\n1 Done.\n", "\"1st\" is not a name"},
        {"a keyword", "#: delete\n1 Deleted.\n", "\"delete\" is not a name"},
        {"no name", "#:\n1 Done.\n", "\"\" is not a name"},
    };
    // The folder starts without a header and no case may write one, so its absence is checked
    // after every refusal.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly 1 is expected, so a command the shell cannot find, which gives 127, does not
        // pass for a refusal.
        EXPECT_EQ(run(c.catalogue), 1);
        EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
        EXPECT_FALSE(fs::exists(header));
    }
}

TEST_F(Generator, WritesTheNamesAndRewritesTheHeaderOnlyWhenTheyChange) {
    // The odd spacing is deliberate: blanks before the 7 and around "second" must not matter.
    // Message 8 has no name and stays out of the header, while 9 is named although it has no text.
    ASSERT_EQ(run("# Messages of the test.\n#: first\n 7 The first.\n8 Not named.\n#:  second \n9\n"), 0) << errors;
    EXPECT_NE(read_text(header).find("struct test_msg {\n"
                                     "    static constexpr const char* file = \"test_msg\";\n"
                                     "};\n"
                                     "namespace test {\n"
                                     "inline constexpr Id<test_msg> first{7};\n"
                                     "inline constexpr Id<test_msg> second{9};\n"
                                     "}  // namespace test\n"),
              std::string::npos)
        << read_text(header);

    // A changed text keeps every number: the header is left as it was.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Set an hour back, the time would visibly change on any rewrite; two writes in quick
    // succession might otherwise carry the same time.
    fs::last_write_time(header, old_time);
    ASSERT_EQ(run("#: first\n7 The first, reworded.\n8 Not named.\n#: second\n9\n"), 0) << errors;
    EXPECT_EQ(fs::last_write_time(header), old_time);

    // Here the number goes from 7 to 17 and one name disappears, so the header must be written
    // anew, with nothing left of the old entries.
    ASSERT_EQ(run("#: first\n17 The first.\n"), 0) << errors;
    EXPECT_NE(read_text(header).find("inline constexpr Id<test_msg> first{17};\n"), std::string::npos);
    EXPECT_EQ(read_text(header).find("second"), std::string::npos);
}

}  // namespace
