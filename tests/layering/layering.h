// The layer order of the source tree and the includes that break it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace layering {

// The source folders bottom first, as the top-level CMakeLists.txt lists
// them in QUARN_PLATFORM_LAYERS (each under platform/) and QUARN_FOLDERS.
// Empty when the file holds neither list.
std::vector<std::string> layer_order(const std::string& cmakelists_text);

// One #include of a source folder that reaches a folder listed after its own,
// or a file of the tree that belongs to no folder of the order.
struct Violation {
    std::string file;      // relative to the root
    int line;              // 1-based
    std::string included;  // as resolved, relative to the root
    std::string reason;    // the folder reached, or "outside the layers"
};

// Every quoted #include of the .cpp and .h files of the folders in `order`
// under `root`. A file belongs to the longest folder its path starts with;
// an include with a '/' is taken from the root, one without from the file's
// own folder; includes that name no file under the root (system and
// generated headers) are not judged.
std::vector<Violation> upward_includes(const std::filesystem::path& root, const std::vector<std::string>& order);

// The .cpp files of the folders in `order` that their folder's
// CMakeLists.txt does not name (each file belongs to the longest folder its
// path starts with), relative to the root: sources nothing builds.
std::vector<std::string> unlisted_sources(const std::filesystem::path& root, const std::vector<std::string>& order);

}  // namespace layering
