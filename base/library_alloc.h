// The base library's allocator: one realloc-style routine behind heap-held texts,
// growable arrays and the parser's token buffer.
#pragma once

#include <cstddef>

namespace tessaro {

// Resizes a block (null = new block); a size of 0 frees the block and returns null.
// Returns null when the allocation fails; the old block is then left as it was.
void* LibraryRealloc(void* block, size_t size);

// Replaces the routine behind LibraryRealloc and returns the previous one; null restores
// the standard one. Meant for tests that make allocations fail; not thread-safe against
// allocations running at the same time.
using LibraryReallocFunction = void* (*)(void* block, size_t size);
LibraryReallocFunction SetLibraryReallocFunction(LibraryReallocFunction function);

}  // namespace tessaro
