// The named option numbers against the handlers: every modifier of a
// command whose handler reads its options by name is read by some source,
// by its name or through one of the shared readers below. A name counts
// where the compiler reads it, not in a comment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "cmdproc/option_ids.h"
#include "tests/support/source_text.h"

namespace fs = std::filesystem;

namespace {

// The option numbers that shared readers take from any command's list:
// attribute_options (the attributes), the line-style reader (the style flag
// and the values below it) and text_options (the label font and weight, the
// text flag and the text parameters below it).
bool read_by_a_shared_reader(int id) {
    return id == 30500 || (id >= 30000 && id <= 30013) || id == 53 || id == 54 || (id >= 30100 && id <= 30309);
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// command -> name -> number, from the generated header.
std::map<std::string, std::map<std::string, int>> option_table(const std::string& header) {
    std::map<std::string, std::map<std::string, int>> out;
    static const std::regex space(R"(^namespace (\w+) \{$)"), constant(R"(^inline constexpr int (\w+) = (\d+);$)");
    std::istringstream lines(header);
    std::string command;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, space) && m[1] != "opt") command = m[1];
        else if (std::regex_match(line, m, constant)) out[command][m[1]] = std::stoi(m[2]);
    }
    return out;
}

TEST(OptionIds, TheGeneratedNamesAreTheModifierFiles) {
    // A few numbers as the modifier files give them, a sub-level modifier
    // named after its parent, and a sub-file's modifier.
    EXPECT_EQ(opt::drawterm::layer, 1);
    EXPECT_EQ(opt::drawterm::parent, 5);
    EXPECT_EQ(opt::chgnetw::pen_font, 21);
    EXPECT_EQ(opt::drawtext::text_height, 30101);
    const auto table = option_table(read_text(QUARN_OPTION_IDS_HEADER));
    EXPECT_EQ(table.at("drawterm").size(), 6u);
}

// command -> the modifiers a source names, opt::<command>::<modifier>,
// outside its comments.
using Named = std::map<std::string, std::set<std::string>>;
void add_named_options(const std::string& source, Named& named) {
    static const std::regex use(R"(\bopt::(\w+)::(\w+))");
    const std::string code = strip_comments(source);
    for (std::sregex_iterator m(code.begin(), code.end(), use), end; m != end; ++m) named[(*m)[1]].insert((*m)[2]);
}

// "data/mods/<file>:<line>" of the modifier line giving option `id` to the
// command, in its own file or a sub-file; the file alone when none does.
std::string modifier_place(const std::string& command, int id) {
    const fs::path mods = fs::path(QUARN_SOURCE_ROOT) / "data" / "mods";
    std::vector<std::string> files = {command};
    for (const auto& e : fs::directory_iterator(mods))
        if (e.path().filename().string()[0] == '_') files.push_back(e.path().filename().string());
    const std::regex given("(^|\\s)id=" + std::to_string(id) + "(\\s|$)");
    for (const std::string& f : files) {
        std::istringstream lines(read_text(mods / f));
        int number = 0;
        for (std::string line; std::getline(lines, line);)
            if (++number, std::regex_search(line, given)) return "data/mods/" + f + ":" + std::to_string(number);
    }
    return "data/mods/" + command;
}

TEST(OptionIds, ANameInACommentIsNotARead) {
    Named named;
    add_named_options(
        "// opt::drawterm::parent is read below\n"
        "/* opt::drawterm::direction\n   too */ int a = find_option(opt::drawterm::layer, v);\n"
        "const char* s = \"// opt::drawterm::depth\";\n",
        named);
    EXPECT_EQ(named, (Named{{"drawterm", {"depth", "layer"}}}));
}

TEST(OptionIds, EveryModifierOfACommandReadByNameIsRead) {
    const auto table = option_table(read_text(QUARN_OPTION_IDS_HEADER));
    ASSERT_GT(table.size(), 100u);
    Named named;
    for (const char* folder : {"cmdproc", "idents", "ui", "filecmd", "geometry", "draw", "edit", "objects", "network",
                               "macro", "dxf", "import", "startup", "cmdkit"}) {
        for (const auto& e : fs::recursive_directory_iterator(fs::path(QUARN_SOURCE_ROOT) / folder)) {
            if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h")) continue;
            add_named_options(read_text(e.path()), named);
        }
    }
    ASSERT_FALSE(named.empty());
    std::string unread;
    for (const auto& [command, names] : named) {
        ASSERT_TRUE(table.count(command)) << command;
        for (const auto& [name, id] : table.at(command))
            if (!names.count(name) && !read_by_a_shared_reader(id))
                unread += modifier_place(command, id) + ": the modifier " + name + " (id=" + std::to_string(id) +
                          ") of " + command + " is read by no handler\n";
    }
    EXPECT_EQ(unread, "") << "modifiers no handler reads";
}

// Two modifiers of one file with one id= fail the build: the generator
// names the file and the line of the second.
TEST(OptionIds, TheGeneratorRefusesTwoModifiersWithOneId) {
    const fs::path dir = fs::path(testing::TempDir()) / ("quarn_option_ids_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "mods");
    std::ofstream(dir / "mods" / "twice") << "modifier name=layer type=int id=1\n"
                                             "\n"
                                             "modifier name=depth type=int id=2\n"
                                             "modifier name=count type=int id=1\n";
    const fs::path header = dir / "option_ids.h", err = dir / "errors";
    const std::string command = std::string("'") + QUARN_GEN_OPTION_IDS + "' '" + dir.string() + "' '" +
                                header.string() + "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(read_text(err).find((dir / "mods" / "twice").string() +
                                  ":4: the modifier count has id=1, as the modifier layer at line 1 has"),
              std::string::npos)
        << read_text(err);
    EXPECT_FALSE(fs::exists(header));
    fs::remove_all(dir);
}

}  // namespace
