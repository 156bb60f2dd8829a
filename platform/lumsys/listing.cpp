// Folder listings.
#include "platform/lumsys/lumsys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string lower(std::string s) {
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can be.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The spare slot keeps the calloc size above zero, so an empty list still gives a real array and
// null means only that memory ran out. It also leaves a null pointer after the last name.
char** to_array(const std::vector<std::string>& v) {
    char** a = static_cast<char**>(std::calloc(v.size() + 1, sizeof(char*)));
    if (!a) return nullptr;
    for (std::size_t i = 0; i < v.size(); ++i) {
        a[i] = static_cast<char*>(std::malloc(v[i].size() + 1));
        if (!a[i]) {
            for (std::size_t j = 0; j < i; ++j) std::free(a[j]);
            std::free(a);
            return nullptr;
        }
        std::memcpy(a[i], v[i].c_str(), v[i].size() + 1);
    }
    return a;
}

}  // namespace

int gfxGenerateFileListing(const char* folder, const char* pattern, int flag, char*** names, int* count,
                           char*** folders, int* folder_count) {
    // Outputs are cleared before any check, so every failure return leaves null lists and zero
    // counts.
    if (names) *names = nullptr;
    if (count) *count = 0;
    if (folders) *folders = nullptr;
    if (folder_count) *folder_count = 0;
    if (!folder || !names || !count) return -1;

    const std::string dir = path_join("", folder);
    const std::string pat = gfxEmptyString(pattern) ? std::string() : lower(pattern);
    std::vector<std::string> files, subs;
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? "." : dir, ec), end;
    if (ec) return -1;
    for (; it != end; it.increment(ec)) {
        if (ec) return -1;
        const std::string name = it->path().filename().string();
        // A separate error code keeps one entry whose type cannot be read from failing the whole
        // listing; that entry is just skipped.
        std::error_code type_ec;
        if (it->is_directory(type_ec)) {
            // A linked folder is left out: callers walk the folders they are
            // given, and a link back up would never end.
            if (folders && !it->is_symlink(type_ec)) subs.push_back(name);
        } else if (it->is_regular_file(type_ec)) {
            // Only the compared copies are lowered: "*.TXT" matches "Notes.txt", which is stored
            // with its own case.
            if (pat.empty() || gfxPatternMatch(lower(name).c_str(), pat.c_str())) files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end());
    std::sort(subs.begin(), subs.end());
    if (flag) {
        for (auto& f : files) f = path_join(dir, f);
        for (auto& s : subs) s = path_join(dir, s);
    }
    // Both arrays are complete before any output is set, so a failed allocation never hands out
    // half a result.
    char** file_array = to_array(files);
    if (!file_array) return -1;
    char** sub_array = nullptr;
    if (folders) {
        sub_array = to_array(subs);
        if (!sub_array) {
            gfxFreeFileListing(&file_array, static_cast<int>(files.size()));
            return -1;
        }
    }
    *names = file_array;
    *count = static_cast<int>(files.size());
    if (folders) {
        *folders = sub_array;
        if (folder_count) *folder_count = static_cast<int>(subs.size());
    }
    return 0;
}

// Serves the folder list too; count must be the one returned with that list.
void gfxFreeFileListing(char*** names, int count) {
    if (!names || !*names) return;
    for (int i = 0; i < count; ++i) std::free((*names)[i]);
    std::free(*names);
    *names = nullptr;
}
