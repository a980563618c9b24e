// The bytes the process's allocator has handed out and not yet had back: through
// mallinfo2 in a plain build, and from the address sanitizer's own allocator under it
// (mallinfo2 says nothing there). Heap tests and benchmarks measure growth with it.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace tessaro {

inline size_t HeapBytesInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

}  // namespace tessaro
