// Storage of fixed-size nodes (a list's sample records, a sample's results), carved from
// large blocks the system backs with huge pages. Opening a long measurement fills tens of
// megabytes of nodes; taken from fresh small pages that costs a fault per 4 KiB, which
// was most of the time of a first open. A node given back is reused by the next node of
// its size; a block whose nodes are all back is kept for the next list (a measurement
// opened after another, a pass after a pass) up to kKeptBytes per node size. Beyond that
// the block's pages go back to the system, which takes them when it needs them, while the
// block stays mapped as a spare (up to kSpareBytes) that any node size takes before a new
// block is mapped: the next long list reuses the pages the system has not taken, without
// a fault and without the system assembling huge pages again, which on a machine whose
// memory is fragmented costs more than the open's own work. Beyond kSpareBytes a block is
// unmapped. Where the system gives no block, nodes come from the heap. Thread-safe.
#pragma once

#include <cstddef>

namespace tessaro {

class NodeStorage {
public:
    static constexpr size_t kKeptBytes = size_t(64) << 20;
    static constexpr size_t kSpareBytes = size_t(1) << 30;
    // A node of the size, aligned for any type; throws std::bad_alloc as operator new does.
    static void* Take(size_t bytes);
    // Gives back a node of Take with the same size; nullptr does nothing.
    static void Give(void* node, size_t bytes) noexcept;
};

}  // namespace tessaro
