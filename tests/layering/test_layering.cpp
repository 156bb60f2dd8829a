// No source folder includes a folder listed after it in the layer order of
// the top-level CMakeLists.txt, so that the picture of the build stays the
// picture of the design.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/layering/layering.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string. The layer order read from it is then empty
// too, which the size check in the first test reports.
std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives one line per violation, such as "mid/upward.cpp:2 includes top/top.h (top)". The tests
// stream it into an assertion, so it is built only when that assertion fails.
std::string describe(const std::vector<layering::Violation>& found) {
    std::string out;
    for (const auto& v : found)
        out += v.file + ":" + std::to_string(v.line) + " includes " + v.included + " (" + v.reason + ")\n";
    return out;
}

TEST(Layering, TheTreeIncludesOnlyDownward) {
    const fs::path root = QUARN_SOURCE_ROOT;
    const auto order = layering::layer_order(read_text(root / "CMakeLists.txt"));
    // Guards against an empty pass: with no folders in the order there would be nothing to scan
    // and nothing to find. The assertion ends the test before that can happen.
    ASSERT_GE(order.size(), 20u) << "the top-level CMakeLists.txt lists no layer order";
    // A folder renamed or removed without the list being changed shows up here by its name.
    for (const std::string& folder : order) EXPECT_TRUE(fs::is_directory(root / folder)) << folder;
    const auto found = layering::upward_includes(root, order);
    EXPECT_TRUE(found.empty()) << describe(found);
}

TEST(Layering, EverySourceOfAFolderIsBuilt) {
    const fs::path root = QUARN_SOURCE_ROOT;
    const auto order = layering::layer_order(read_text(root / "CMakeLists.txt"));
    // Gathering the names in one string makes a failure print every unlisted file at once.
    std::string unlisted;
    for (const std::string& file : layering::unlisted_sources(root, order)) unlisted += file + "\n";
    EXPECT_EQ(unlisted, "") << "sources their folder's CMakeLists.txt does not name";
}

// The first set() has a name that merely begins like the real list, so its x must not appear.
// Entries may run over several lines, and only those of the platform list get the platform/
// prefix.
TEST(Layering, TheOrderIsReadFromBothListsBottomFirst) {
    const auto order = layering::layer_order(
        "set(QUARN_PLATFORM_LAYERS_EXTRA x)\nset(QUARN_PLATFORM_LAYERS lumsys lumsys/curves\n    lumdb)\n"
        "set(QUARN_FOLDERS cmdproc\n  import/tdc startup)\n");
    EXPECT_EQ(order, (std::vector<std::string>{"platform/lumsys", "platform/lumsys/curves", "platform/lumdb", "cmdproc",
                                               "import/tdc", "startup"}));
    EXPECT_TRUE(layering::layer_order("project(x)\n").empty());
}

// A small tree of four folders, one file per case.
TEST(Layering, UpwardIncludesAndUnbuiltSourcesAreFoundAndNothingElse) {
    // The process number keeps runs at the same time apart, and remove_all clears what an earlier
    // run with that number left.
    const fs::path root = fs::path(testing::TempDir()) / ("layering_tree_" + std::to_string(getpid()));
    fs::remove_all(root);
    // A path under platform/base/inner also starts with platform/base, so this order puts the
    // longest-folder rule to work.
    const std::vector<std::string> order = {"platform/base", "platform/base/inner", "mid", "top"};
    struct File {
        const char* path;
        const char* text;
    };
    // "mid.h" has no slash and resolves to mid/mid.h, while generated/absent.h names no file and
    // is passed over. The angled <top/top.h> counts because it exists under the root.
    // tests/helper.h reaches up too, but tests is not in the order and so is not scanned.
    const File files[] = {
        {"platform/base/base.h", "#pragma once\n"},
        {"platform/base/inner/inner.h", "#include \"platform/base/base.h\"\n"},
        {"mid/mid.h", "#include \"platform/base/inner/inner.h\"\n#include <vector>\n"},
        {"mid/mid.cpp", "#include \"mid.h\"\n#include \"generated/absent.h\"\n"},
        {"top/top.h", "#include \"mid/mid.h\"\n"},
        // The faults: a lower folder reaching up, an inner layer reaching
        // its outer neighbour's successor, and a folder reaching the tests.
        {"mid/upward.cpp", "// note\n#include \"top/top.h\"\n"},
        {"platform/base/up.cpp", "  #  include \"platform/base/inner/inner.h\"\n"},
        {"top/uses_tests.cpp", "#include \"tests/helper.h\"\n"},
        {"tests/helper.h", "#include \"top/top.h\"\n"},
        {"mid/angled.h", "#include <vector>\n#include <top/top.h>\n"},
    };
    for (const File& f : files) {
        // An ofstream does not create folders, so the parent must exist first.
        fs::create_directories((root / f.path).parent_path());
        std::ofstream(root / f.path) << f.text;
    }
    // Listed: mid.cpp, up.cpp. Unlisted: upward.cpp (only in a comment's
    // longer word) and the inner layer's own file, named only by the outer.
    std::ofstream(root / "mid/CMakeLists.txt") << "add_library(mid mid.cpp)  # upward.cpp.old\n";
    std::ofstream(root / "platform/base/CMakeLists.txt") << "add_library(base up.cpp inner/inner.cpp)\n";
    std::ofstream(root / "platform/base/inner/inner.cpp") << "\n";
    std::ofstream(root / "top/CMakeLists.txt") << "add_library(top\n  uses_tests.cpp)\n";
    // The result is compared unsorted, so it must come by path: mid stands before platform
    // although the order lists platform/base first.
    EXPECT_EQ(layering::unlisted_sources(root, order),
              (std::vector<std::string>{"mid/upward.cpp", "platform/base/inner/inner.cpp"}));
    const auto found = layering::upward_includes(root, order);
    ASSERT_EQ(found.size(), 4u) << describe(found);
    std::vector<std::string> seen;
    // Sorted here, so the test does not depend on the order in which violations are reported.
    for (const auto& v : found) seen.push_back(v.file + ":" + std::to_string(v.line) + " " + v.reason);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"mid/angled.h:2 top", "mid/upward.cpp:2 top",
                                              "platform/base/up.cpp:1 platform/base/inner",
                                              "top/uses_tests.cpp:1 outside the layers"}));
    fs::remove_all(root);
}

}  // namespace
