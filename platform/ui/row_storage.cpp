#include "platform/ui/row_storage.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/kernel/memory.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSARO_ROWS_POISONED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TESSARO_ROWS_POISONED 1
#endif
#ifdef TESSARO_ROWS_POISONED
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace platform::ui {

namespace {

// Free slots are marked unreadable under the address sanitizer, so a row used after it
// was deleted is still reported as it is for heap memory.
void MarkFree(void* slot, size_t bytes) {
#ifdef TESSARO_ROWS_POISONED
    ASAN_POISON_MEMORY_REGION(slot, bytes);
#else
    (void)slot;
    (void)bytes;
#endif
}

void MarkTaken(void* slot, size_t bytes) {
#ifdef TESSARO_ROWS_POISONED
    ASAN_UNPOISON_MEMORY_REGION(slot, bytes);
#else
    (void)slot;
    (void)bytes;
#endif
}

// A row holds the only pointers to its cells and private parts, which the leak checker
// finds only where it looks: a block is one of its roots while it is mapped.
void WatchBlock(void* base) {
#ifdef TESSARO_ROWS_POISONED
    __lsan_register_root_region(base, kLargeBlockBytes);
#else
    (void)base;
#endif
}

void UnwatchBlock(void* base) {
#ifdef TESSARO_ROWS_POISONED
    __lsan_unregister_root_region(base, kLargeBlockBytes);
#else
    (void)base;
#endif
}

constexpr size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

size_t SlotBytes(size_t bytes) { return (std::max<size_t>(bytes, 1) + kAlign - 1) / kAlign * kAlign; }

// Rows larger than this would leave too much of a block unused.
bool FitsBlocks(size_t slot) { return slot <= kLargeBlockBytes / 16; }

struct Block {
    char* base = nullptr;
    size_t slotBytes = 0;
    size_t carved = 0;  // slots handed out at least once; the rest were never touched
    size_t inUse = 0;
    void* freeSlots = nullptr;  // given-back slots, each holding the next one's address

    bool HasRoom() const { return freeSlots != nullptr || (carved + 1) * slotBytes <= kLargeBlockBytes; }
};

struct Storage {
    std::vector<Block> blocks;  // few: a block holds some ten thousand rows
    bool systemRefused = false;

    Block* Find(const void* row) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(row) & ~uintptr_t(kLargeBlockBytes - 1);
        for (Block& b : blocks)
            if (reinterpret_cast<uintptr_t>(b.base) == base) return &b;
        return nullptr;
    }

    void* TakeFromBlocks(size_t slot) {
        Block* open = nullptr;
        for (Block& b : blocks)
            if (b.slotBytes == slot && b.HasRoom() && (!open || b.inUse > open->inUse)) open = &b;
        if (!open) {
            if (systemRefused) return nullptr;
            void* base = MapLargeBlock();
            if (!base) {
                systemRefused = true;  // no further tries: every row would pay for one
                return nullptr;
            }
            try {
                blocks.push_back({static_cast<char*>(base), slot});
            } catch (...) {
                UnmapLargeBlock(base);
                throw;
            }
            MarkFree(base, kLargeBlockBytes);
            WatchBlock(base);
            open = &blocks.back();
        }
        void* row;
        if (open->freeSlots) {
            row = open->freeSlots;
            MarkTaken(row, slot);
            open->freeSlots = *static_cast<void**>(row);
        } else {
            row = open->base + open->carved * slot;
            MarkTaken(row, slot);
            ++open->carved;
        }
        ++open->inUse;
        return row;
    }

    bool GiveToBlock(void* row) {
        Block* b = Find(row);
        if (!b) return false;
        *static_cast<void**>(row) = b->freeSlots;
        b->freeSlots = row;
        MarkFree(row, b->slotBytes);
        if (--b->inUse > 0) return true;
        const auto empty = std::count_if(blocks.begin(), blocks.end(),
                                         [](const Block& k) { return k.inUse == 0; });
        if (size_t(empty) <= RowStorage::kKeptBlocks) return true;
        MarkTaken(b->base, kLargeBlockBytes);
        UnwatchBlock(b->base);
        UnmapLargeBlock(b->base);
        blocks.erase(blocks.begin() + (b - blocks.data()));
        return true;
    }
};

// Never destroyed: a list deleted late at exit still gives its rows back to live storage.
Storage& TheStorage() {
    static Storage* storage = new Storage;
    return *storage;
}

}  // namespace

void* RowStorage::Take(size_t bytes) {
    const size_t slot = SlotBytes(bytes);
    if (FitsBlocks(slot))
        if (void* row = TheStorage().TakeFromBlocks(slot)) return row;
    return ::operator new(bytes);
}

void RowStorage::Give(void* row, size_t bytes) noexcept {
    if (!row) return;
    if (FitsBlocks(SlotBytes(bytes)) && TheStorage().GiveToBlock(row)) return;
    ::operator delete(row);
}

size_t RowStorage::BlockCount() noexcept { return TheStorage().blocks.size(); }

}  // namespace platform::ui
