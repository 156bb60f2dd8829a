// Short-lived pools: every block is remembered by its pool, so that clearing
// a pool frees whatever its users left behind.
#include "platform/lumsys/lumsys.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>

namespace {

// No scratch block is larger than this; a larger request is refused as
// memory exhausted (it can only come from a damaged count).
constexpr std::size_t kMaxBlock = std::size_t(1) << 40;

struct Pools {
    std::mutex lock;
    std::map<int, std::unordered_map<void*, std::size_t>> blocks;
};

Pools& pools() {
    static Pools p;
    return p;
}

}  // namespace

void* gfxAllocSys(std::size_t size, int pool) {
    if (size == 0) size = 1;
    if (size > kMaxBlock) return nullptr;
    void* block = std::calloc(1, size);
    if (!block) return nullptr;
    Pools& p = pools();
    std::lock_guard<std::mutex> guard(p.lock);
    try {
        p.blocks[pool][block] = size;
    } catch (...) {
        std::free(block);
        return nullptr;
    }
    return block;
}

void* gfxReallocSys(void* block, std::size_t size, int pool) {
    if (!block) return gfxAllocSys(size, pool);
    if (size == 0) size = 1;
    if (size > kMaxBlock) return nullptr;
    Pools& p = pools();
    std::lock_guard<std::mutex> guard(p.lock);
    auto pit = p.blocks.find(pool);
    if (pit == p.blocks.end()) return nullptr;
    auto bit = pit->second.find(block);
    if (bit == pit->second.end()) return nullptr;
    const std::size_t old_size = bit->second;
    void* grown = std::realloc(block, size);
    if (!grown) return nullptr;
    if (size > old_size) std::memset(static_cast<char*>(grown) + old_size, 0, size - old_size);
    if (grown == block) {
        bit->second = size;
    } else {
        // Re-key the node in place: no allocation can fail after realloc.
        auto node = pit->second.extract(bit);
        node.key() = grown;
        node.mapped() = size;
        pit->second.insert(std::move(node));
    }
    return grown;
}

void gfxFreeSys(void** block, int pool) {
    if (!block) return;
    void* b = *block;
    *block = nullptr;
    if (!b) return;
    Pools& p = pools();
    std::lock_guard<std::mutex> guard(p.lock);
    auto pit = p.blocks.find(pool);
    if (pit == p.blocks.end()) return;
    if (pit->second.erase(b)) std::free(b);
}

void gfxClearSys(int pool) {
    Pools& p = pools();
    std::lock_guard<std::mutex> guard(p.lock);
    auto pit = p.blocks.find(pool);
    if (pit == p.blocks.end()) return;
    for (auto& [b, size] : pit->second) std::free(b);
    p.blocks.erase(pit);
}

std::size_t gfxPoolBlockCount(int pool) {
    Pools& p = pools();
    std::lock_guard<std::mutex> guard(p.lock);
    auto pit = p.blocks.find(pool);
    return pit == p.blocks.end() ? 0 : pit->second.size();
}
