#include "base/node_storage.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <unordered_map>

#include "platform/kernel/memory.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARO_NODES_POISONED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESSARO_NODES_POISONED 1
#endif
#ifdef TESSARO_NODES_POISONED
#include <sanitizer/asan_interface.h>
#endif

namespace tessaro {

namespace {

// Free nodes are marked unreadable under the address sanitizer, so a node used after it
// was given back is still reported as it is for heap memory.
void MarkFree(void* node, size_t bytes) {
#ifdef TESSARO_NODES_POISONED
    ASAN_POISON_MEMORY_REGION(node, bytes);
#else
    (void)node;
    (void)bytes;
#endif
}

void MarkTaken(void* node, size_t bytes) {
#ifdef TESSARO_NODES_POISONED
    ASAN_UNPOISON_MEMORY_REGION(node, bytes);
#else
    (void)node;
    (void)bytes;
#endif
}

constexpr size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

struct Block {
    char* base = nullptr;
    size_t nodeBytes = 0;
    size_t capacity = 0;  // nodes the block holds
    size_t carved = 0;    // nodes handed out at least once; the rest were never touched
    size_t inUse = 0;
    void* freeNodes = nullptr;  // given-back nodes, each holding the next one's address
    Block* prevOpen = nullptr;  // the size's blocks with room, newest first
    Block* nextOpen = nullptr;
    bool open = false;

    bool HasRoom() const { return freeNodes != nullptr || carved < capacity; }
};

struct NodeSize {
    Block* open = nullptr;
    size_t emptyBlocks = 0;  // blocks with every node back, kept for the next list
};

struct Storage {
    std::mutex lock;
    std::unordered_map<uintptr_t, Block> blocks;  // by base address
    std::map<size_t, NodeSize> sizes;
    // Empty blocks beyond a size's kept ones, their pages released to the system and the
    // block still mapped, newest first (chained through nextOpen); any size takes them
    // before it maps a new block.
    Block* spare = nullptr;
    size_t spareBlocks = 0;
    bool systemRefused = false;

    void Open(NodeSize& size, Block& b) {
        b.prevOpen = nullptr;
        b.nextOpen = size.open;
        if (size.open) size.open->prevOpen = &b;
        size.open = &b;
        b.open = true;
    }

    void Close(NodeSize& size, Block& b) {
        if (b.prevOpen) b.prevOpen->nextOpen = b.nextOpen;
        else size.open = b.nextOpen;
        if (b.nextOpen) b.nextOpen->prevOpen = b.prevOpen;
        b.prevOpen = b.nextOpen = nullptr;
        b.open = false;
    }

    // A node from the size's blocks, mapping a new block when none has room; nullptr when
    // the system gives no block.
    void* TakeFromBlocks(size_t nodeBytes) {
        NodeSize& size = sizes[nodeBytes];
        if (size.open == nullptr && spare != nullptr) {
            Block& b = *spare;
            spare = b.nextOpen;
            --spareBlocks;
            b.nextOpen = nullptr;
            b.nodeBytes = nodeBytes;
            b.capacity = platform::kLargeBlockBytes / nodeBytes;
            b.carved = 0;
            b.freeNodes = nullptr;
            ++size.emptyBlocks;
            Open(size, b);
        }
        if (size.open == nullptr) {
            if (systemRefused) return nullptr;
            void* base = platform::MapLargeBlock();
            if (base == nullptr) {
                systemRefused = true;  // no further tries: every node would pay for one
                return nullptr;
            }
            Block b;
            b.base = static_cast<char*>(base);
            b.nodeBytes = nodeBytes;
            b.capacity = platform::kLargeBlockBytes / nodeBytes;
            MarkFree(base, platform::kLargeBlockBytes);
            Block* stored = nullptr;
            try {
                stored = &blocks.emplace(reinterpret_cast<uintptr_t>(base), b).first->second;
            } catch (...) {
                MarkTaken(base, platform::kLargeBlockBytes);
                platform::UnmapLargeBlock(base);
                throw;
            }
            ++size.emptyBlocks;
            Open(size, *stored);
        }
        Block& b = *size.open;
        if (b.inUse == 0) --size.emptyBlocks;
        void* node;
        if (b.freeNodes != nullptr) {
            node = b.freeNodes;
            MarkTaken(node, nodeBytes);
            b.freeNodes = *static_cast<void**>(node);
        } else {
            node = b.base + b.carved * nodeBytes;
            MarkTaken(node, nodeBytes);
            ++b.carved;
        }
        ++b.inUse;
        if (!b.HasRoom()) Close(size, b);
        return node;
    }

    // False when the node is not from a block. A block knows its node size.
    bool GiveToBlock(void* node) {
        const uintptr_t base =
            reinterpret_cast<uintptr_t>(node) & ~uintptr_t(platform::kLargeBlockBytes - 1);
        auto it = blocks.find(base);
        if (it == blocks.end()) return false;
        Block& b = it->second;
        NodeSize& size = sizes.find(b.nodeBytes)->second;  // made with the block
        *static_cast<void**>(node) = b.freeNodes;
        b.freeNodes = node;
        MarkFree(node, b.nodeBytes);
        if (!b.open) Open(size, b);
        if (--b.inUse > 0) return true;
        if ((size.emptyBlocks + 1) * platform::kLargeBlockBytes <= NodeStorage::kKeptBytes) {
            ++size.emptyBlocks;
            return true;
        }
        Close(size, b);
        // Every node of the block is free and marked so; a spare block stays marked.
        if ((spareBlocks + 1) * platform::kLargeBlockBytes <= NodeStorage::kSpareBytes &&
            platform::ReleaseLargeBlockPages(b.base)) {
            b.nextOpen = spare;
            spare = &b;
            ++spareBlocks;
            return true;
        }
        MarkTaken(b.base, platform::kLargeBlockBytes);
        platform::UnmapLargeBlock(b.base);
        blocks.erase(it);
        return true;
    }
};

// Never destroyed: a list that outlives the others at exit (a static one) still gives
// its nodes back to live storage.
Storage& TheStorage() {
    static Storage* storage = new Storage;
    return *storage;
}

size_t NodeBytes(size_t bytes) { return (bytes + kAlign - 1) / kAlign * kAlign; }

// Nodes this large would leave too much of a block unused.
bool FitsBlocks(size_t nodeBytes) { return nodeBytes <= platform::kLargeBlockBytes / 16; }

}  // namespace

void* NodeStorage::Take(size_t bytes) {
    const size_t nodeBytes = NodeBytes(bytes == 0 ? 1 : bytes);
    if (FitsBlocks(nodeBytes)) {
        Storage& storage = TheStorage();
        std::lock_guard<std::mutex> hold(storage.lock);
        if (void* node = storage.TakeFromBlocks(nodeBytes)) return node;
    }
    return ::operator new(bytes);
}

void NodeStorage::Give(void* node, size_t bytes) noexcept {
    if (node == nullptr) return;
    const size_t nodeBytes = NodeBytes(bytes == 0 ? 1 : bytes);
    if (FitsBlocks(nodeBytes)) {
        Storage& storage = TheStorage();
        std::lock_guard<std::mutex> hold(storage.lock);
        if (storage.GiveToBlock(node)) return;
    }
    ::operator delete(node);
}

}  // namespace tessaro
