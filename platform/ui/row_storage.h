// Storage of the rows of on-demand report lists. A day's list makes tens of thousands of
// rows at once; taken from the heap, each row lands on fresh small pages and the faults
// that map them were most of the time of setting the list's row count. Rows come here
// from large blocks the system backs with huge pages instead (a fault per 2 MiB). A row
// given back is reused by the next row; a block whose rows are all back is kept for the
// next list up to kKeptBlocks, beyond that it goes back to the system. Where the system
// gives no block, rows come from the heap. Under the address sanitizer free slots are
// unreadable, so a row used after its deletion is reported. User-interface thread only.
#pragma once

#include <cstddef>

namespace platform::ui {

class RowStorage {
public:
    static constexpr size_t kKeptBlocks = 2;
    // Room for a row of the size; throws std::bad_alloc as operator new does.
    static void* Take(size_t bytes);
    // Gives back a row of Take of the same size; nullptr does nothing.
    static void Give(void* row, size_t bytes) noexcept;
    // The blocks held (in use or kept), for tests.
    static size_t BlockCount() noexcept;
};

}  // namespace platform::ui
