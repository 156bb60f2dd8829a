// Feeds arbitrary bytes to the modifier-file reader and walks the tree it
// builds through the cache: every input must give a consistent tree or be
// refused, never crash or leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "cmdproc/commands.h"
#include "cmdproc/modifiers.h"
#include "cmdproc/runner.h"

namespace {

// A data folder of the harness's own: <tmp>/mods holds the files.
std::string temp_dir() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/fuzz_modfile_XXXXXX";
        const char* d = mkdtemp(tmpl);
        std::string data = d ? d : "/tmp";
        std::filesystem::create_directories(data + "/mods");
        setenv("QUARN_DATA", data.c_str(), 1);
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
    const std::string dir = temp_dir();
    for (const char* name : {"/cmd", "/_a", "/_b"}) {
        FILE* f = std::fopen((dir + name).c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    ModifierNode* tree = read_modifier_path((dir + "/cmd").c_str(), "cmd");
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
