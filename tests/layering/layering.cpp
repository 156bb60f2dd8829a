/*
 * Checks a source tree against an ordered list of folders, in which a folder may include from
 * itself and from those before it. layer_order() builds the list from CMake text, and the other
 * two functions walk the tree with it: one reports includes that reach a later folder or leave the
 * list, the other .cpp files their folder's CMakeLists.txt does not name. Both credit a file to
 * the longest listed folder containing it, so a nested folder's files are judged once, under their
 * own entry.
 */
#include "tests/layering/layering.h"

#include <cctype>
#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layering {

namespace {

// The words of `set(<name> ...)`, the list running over lines to its ')'.
std::vector<std::string> set_words(const std::string& text, const std::string& name) {
    const std::string opening = "set(" + name;
    size_t at = text.find(opening);
    // White space must follow the name, so a search for QUARN_FOLDERS passes over a longer name
    // such as QUARN_FOLDERS_EXTRA and looks further on.
    while (at != std::string::npos && !std::isspace(static_cast<unsigned char>(text[at + opening.size()])))
        at = text.find(opening, at + 1);
    if (at == std::string::npos) return {};
    // The list ends at the first ")", so no entry may contain one. "set(QUARN_FOLDERS a b)" gives
    // "a" and "b".
    const size_t end = text.find(')', at);
    std::istringstream words(text.substr(at + opening.size(), end - at - opening.size()));
    std::vector<std::string> out;
    for (std::string w; words >> w;) out.push_back(w);
    return out;
}

// The index of the folder that owns `path` (the longest that prefixes it), or -1.
int owner(const std::string& path, const std::vector<std::string>& order) {
    int best = -1;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string& f = order[i];
        // The "/" after the prefix keeps a folder "net" from owning "network/a.h". Of "a" and
        // "a/b", the file "a/b/x.cpp" belongs to "a/b", wherever the two stand in the list.
        if (path.compare(0, f.size(), f) == 0 && path.size() > f.size() && path[f.size()] == '/' &&
            (best < 0 || f.size() > order[best].size()))
            best = static_cast<int>(i);
    }
    return best;
}

bool is_source(const fs::path& p) { return p.extension() == ".cpp" || p.extension() == ".h"; }

}  // namespace

// A folder's position is its rank, so the platform layers, added first, rank below every entry of
// QUARN_FOLDERS. A variable that is not found adds nothing.
std::vector<std::string> layer_order(const std::string& cmakelists_text) {
    std::vector<std::string> order;
    for (const std::string& layer : set_words(cmakelists_text, "QUARN_PLATFORM_LAYERS"))
        order.push_back("platform/" + layer);
    for (const std::string& folder : set_words(cmakelists_text, "QUARN_FOLDERS")) order.push_back(folder);
    return order;
}

std::vector<Violation> upward_includes(const fs::path& root, const std::vector<std::string>& order) {
    // Quoted or in angle brackets: <network/network.h> reaches the folder
    // as "network/network.h" does (the tree's root is on the include path).
    static const std::regex include_line(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::vector<Violation> out;
    for (size_t layer = 0; layer < order.size(); ++layer) {
        const fs::path folder = root / order[layer];
        // A listed folder that does not exist is skipped without a report.
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || !is_source(entry.path())) continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            if (owner(file, order) != static_cast<int>(layer)) continue;  // a folder further down the list
            std::ifstream in(entry.path());
            int number = 0;
            for (std::string text; std::getline(in, text);) {
                ++number;
                std::smatch m;
                if (!std::regex_search(text, m, include_line)) continue;
                const bool quoted = m[1] == "\"";
                const std::string name = m[2];
                // A quoted name without a slash is looked up beside the including file; all others
                // start at the root.
                fs::path target = !quoted || name.find('/') != std::string::npos ? root / name
                                                                                 : entry.path().parent_path() / name;
                // Names that lead to no file in the tree, such as <vector>, are taken as outside
                // headers and ignored.
                if (!fs::exists(target)) continue;
                // Both paths are made canonical so that ".." and links are resolved before the
                // owner is sought: "a/../b/x.h" counts as "b/x.h".
                const std::string included =
                    fs::relative(fs::weakly_canonical(target), fs::weakly_canonical(root)).generic_string();
                const int reached = owner(included, order);
                if (reached < 0) out.push_back({file, number, included, "outside the layers"});
                else if (reached > static_cast<int>(layer)) out.push_back({file, number, included, order[reached]});
            }
        }
    }
    return out;
}

std::vector<std::string> unlisted_sources(const fs::path& root, const std::vector<std::string>& order) {
    std::vector<std::string> out;
    for (size_t layer = 0; layer < order.size(); ++layer) {
        const fs::path folder = root / order[layer];
        if (!fs::is_directory(folder)) continue;
        // If the file cannot be opened, no words are collected and every .cpp the folder owns is
        // reported.
        std::ifstream in(folder / "CMakeLists.txt");
        std::set<std::string> words;
        for (std::string w; in >> w;) {
            std::string word;
            // The added space ends the last word. "a.cpp)" yields "a.cpp", and "add_library(foo"
            // yields "add_library" and "foo".
            for (char c : w + " ") {
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-') {
                    word += c;
                } else if (!word.empty()) {
                    words.insert(word);
                    word.clear();
                }
            }
        }
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            if (owner(file, order) != static_cast<int>(layer)) continue;
            const std::string inside = fs::relative(entry.path(), folder).generic_string();
            if (!words.count(inside)) out.push_back(file);
        }
    }
    // Directory iteration has no fixed order, so sorting keeps the result the same from run to
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace layering
