// Blocks for entities and records.
//
// A drawing makes and frees its entities and records by the tens of
// thousands (a load, a close, an undo of a large command). Taken from the
// general allocator, each is a small block, and freeing a whole drawing
// leaves the allocator merging thousands of them on the next large request.
// Here each size has a free list: a block is taken and given back by moving
// one pointer, and the chunks behind the lists stay for the next drawing.
// One thread uses the database, so the lists take no lock. Sanitizer builds
// use the general allocator, so that each block keeps its own checks.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/lumdb/internal.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMDB_PLAIN_BLOCKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMDB_PLAIN_BLOCKS 1
#endif

namespace lumdb {

#ifndef LUMDB_PLAIN_BLOCKS
namespace {

constexpr size_t kBlocksPerChunk = 1024;
constexpr size_t kAlign = alignof(std::max_align_t);

struct FreeList {
    size_t size = 0;  // 0: not in use yet
    void* head = nullptr;
    std::vector<void*> chunks;
};

FreeList lists[4];

[[maybe_unused]] FreeList* list_for(size_t size) {
    for (FreeList& l : lists) {
        if (l.size == size) return &l;
        if (l.size == 0) {
            l.size = size;
            return &l;
        }
    }
    return nullptr;  // more sizes than lists: the general allocator serves
}

[[maybe_unused]] size_t block_size(size_t size) { return (size + kAlign - 1) / kAlign * kAlign; }

}  // namespace
#endif

void* pooledTake(size_t size) {
#ifdef LUMDB_PLAIN_BLOCKS
    return ::operator new(size);
#else
    FreeList* l = list_for(size);
    if (!l) return ::operator new(size);
    if (!l->head) {
        const size_t step = block_size(size);
        auto* chunk = static_cast<unsigned char*>(::operator new(step* kBlocksPerChunk));
        l->chunks.push_back(chunk);
        for (size_t i = kBlocksPerChunk; i-- > 0;) {
            void* b = chunk + i * step;
            *static_cast<void**>(b) = l->head;
            l->head = b;
        }
    }
    void* b = l->head;
    l->head = *static_cast<void**>(b);
    return b;
#endif
}

void pooledGive(void* p, size_t size) {
    if (!p) return;
#ifdef LUMDB_PLAIN_BLOCKS
    (void)size;
    ::operator delete(p);
#else
    FreeList* l = list_for(size);
    if (!l) {
        ::operator delete(p);
        return;
    }
    *static_cast<void**>(p) = l->head;
    l->head = p;
#endif
}

}  // namespace lumdb
