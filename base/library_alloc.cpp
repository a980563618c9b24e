/*
 * Sends LibraryRealloc calls through one replaceable function pointer, which starts out as a
 * routine built on realloc and free.
 */
#include "base/library_alloc.h"

#include <atomic>
#include <cstdlib>

namespace tessaro {

namespace {

void* StandardRealloc(void* block, size_t size) {
    // What realloc does with size 0 differs between C libraries, so the block is freed explicitly.
    if (size == 0) {
        std::free(block);
        return nullptr;
    }
    return std::realloc(block, size);
}

std::atomic<LibraryReallocFunction> g_realloc{&StandardRealloc};

}  // namespace

void* LibraryRealloc(void* block, size_t size) {
    return g_realloc.load(std::memory_order_relaxed)(block, size);
}

LibraryReallocFunction SetLibraryReallocFunction(LibraryReallocFunction function) {
    return g_realloc.exchange(function ? function : &StandardRealloc);
}

}  // namespace tessaro
