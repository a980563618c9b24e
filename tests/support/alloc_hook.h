// Test helper: routes the library allocator through a recorder that can make the
// next allocations fail and remembers the size of the last one.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "base/library_alloc.h"

namespace tessaro {

class AllocHook {
public:
    AllocHook() { previous_ = SetLibraryReallocFunction(&Hook); }
    ~AllocHook() {
        SetLibraryReallocFunction(previous_);
        failNext_ = false;
    }
    AllocHook(const AllocHook&) = delete;
    AllocHook& operator=(const AllocHook&) = delete;

    // Every allocation of a non-zero size fails until Allow().
    void FailAll() { failNext_ = true; }
    void Allow() { failNext_ = false; }
    // Size asked for by the last successful allocation of a non-zero size.
    static size_t LastSize() { return lastSize_; }

private:
    static void* Hook(void* block, size_t size) {
        if (size == 0) {
            std::free(block);
            return nullptr;
        }
        if (failNext_) return nullptr;
        lastSize_ = size;
        return std::realloc(block, size);
    }

    static inline bool failNext_ = false;
    static inline size_t lastSize_ = 0;
    LibraryReallocFunction previous_;
};

}  // namespace tessaro
