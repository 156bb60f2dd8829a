// Feeds arbitrary bytes to the modifier-file reader and walks the tree it
// builds through the cache: every input must give a consistent tree or be
// refused, never crash or leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cmdproc/commands.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"
#include "fuzz/memfile.h"

namespace {

// The input, in memory.
MemFile& input() {
    static MemFile file("cmd");
    return file;
}

// A data folder of the harness's own: <tmp>/mods holds links to the input.
std::string temp_dir() {
    static std::string dir = [] {
        std::string data = fuzz_temp_folder("modfile");
        std::filesystem::create_directories(data + "/mods");
        setenv("QUARN_DATA", data.c_str(), 1);
        for (const char* name : {"/cmd", "/_a", "/_b"}) input().link_as(data + "/mods" + name);
        return data + "/mods";
    }();
    return dir;
}

void check(ModifierNode* chain, ModifierNode* parent, int depth) {
    if (depth > 64) std::abort();
    for (ModifierNode* n = chain; n; n = n->next) {
        if (n->parent != parent) std::abort();
        if (!n->label) std::abort();
        if (!n->linked) check(n->first_child, n, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        std::freopen("/dev/null", "w", stdout);
        return !temp_dir().empty();
    }();
    (void)quiet;
    // The input is the modifier file "cmd" of the data folder; it may name
    // sub-files, which are the same bytes again under the names "_a" and "_b".
    ModifierNode* tree = read_modifier_path(input().set(data, size), "cmd");
    if (tree) check(tree, nullptr, 0);
    modifier_free(&tree);

    modcache_reset(2);
    MenuItem item{};
    if (ModifierNode* t = modifier_get("cmd", &item)) {
        check(t, nullptr, 0);
        find_modifier_by_id(t, 1);
        find_missing_parameter(t);
        modifier_reset(t);
    }
    modcache_reset(0);
    return 0;
}
