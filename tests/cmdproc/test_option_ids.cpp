// The named option numbers against the handlers: every modifier of a
// command whose handler reads its options by name is read by some source,
// by its name or through one of the shared readers below.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cmdproc/option_ids.h"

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

TEST(OptionIds, EveryModifierOfACommandReadByNameIsRead) {
    const auto table = option_table(read_text(QUARN_OPTION_IDS_HEADER));
    ASSERT_GT(table.size(), 100u);
    std::map<std::string, std::set<std::string>> named;
    static const std::regex use(R"(\bopt::(\w+)::(\w+))");
    for (const char* folder : {"cmdproc", "idents", "ui", "filecmd", "geometry", "draw", "edit", "objects", "network",
                               "macro", "dxf", "import", "startup"}) {
        for (const auto& e : fs::recursive_directory_iterator(fs::path(QUARN_SOURCE_ROOT) / folder)) {
            if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h")) continue;
            const std::string text = read_text(e.path());
            for (std::sregex_iterator m(text.begin(), text.end(), use), end; m != end; ++m)
                named[(*m)[1]].insert((*m)[2]);
        }
    }
    ASSERT_FALSE(named.empty());
    std::string unread;
    for (const auto& [command, names] : named) {
        ASSERT_TRUE(table.count(command)) << command;
        for (const auto& [name, id] : table.at(command))
            if (!names.count(name) && !read_by_a_shared_reader(id))
                unread += command + " " + name + " (" + std::to_string(id) + ")\n";
    }
    EXPECT_EQ(unread, "") << "modifiers no handler reads";
}

}  // namespace
