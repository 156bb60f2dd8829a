// Feeds arbitrary bytes to the modifier cache's start-up file (modcache):
// a slot count, then one modifier-file name per line, each read into its
// slot. The data folder is a copy of the shipped modifier files in memory.
// Every input must fill the cache with sound trees or fall back to the
// default size, never crash or leak.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cmdproc/commands.h"
#include "cmdproc/modifiers.h"
#include "fuzz/memfile.h"

namespace {

void check(ModifierNode* chain, ModifierNode* parent, int depth) {
    if (depth > 64) std::abort();
    for (ModifierNode* n = chain; n; n = n->next) {
        if (n->parent != parent || !n->label) std::abort();
        if (!n->linked) check(n->first_child, n, depth + 1);
    }
}

MemFile& input() {
    static MemFile file("modcache");
    return file;
}

void set_up() {
    std::freopen("/dev/null", "w", stdout);
    const std::string data = fuzz_temp_folder("modcache");
    std::filesystem::copy(QUARN_FUZZ_DATA_DIR "/mods", data + "/mods");
    input().link_as(data + "/modcache");
    setenv("QUARN_DATA", data.c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (set_up(), true);
    (void)ready;
    input().set(data, size);
    modcache_load();
    if (modcache_count < 1 || modcache_count > 64 || !modcache_slots) std::abort();
    for (int i = 0; i < modcache_count; ++i) {
        const ModcacheSlot& s = modcache_slots[i];
        if (!s.tree) continue;
        if (!s.name) std::abort();
        check(s.tree, nullptr, 0);
    }
    // A cached name is found in its slot, not read again.
    for (int i = 0; i < modcache_count; ++i) {
        if (!modcache_slots[i].tree || modcache_slots[i].name[0] == '_') continue;
        MenuItem item{};
        const std::string name = modcache_slots[i].name;
        ModifierNode* tree = modcache_slots[i].tree;
        if (modifier_get(name.c_str(), &item) != tree) std::abort();
        break;
    }
    modcache_reset(0);
    return 0;
}
