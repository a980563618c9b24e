/*
 * Passes sample records from one producer to one consumer through a circle of preallocated slots.
 * Commit moves the write index on and raises the held and ready counts together; the read calls
 * mark the oldest slot as being read; Release then gives that slot back and moves the read and
 * release indices on. The lock is dropped before a returned pointer is used, so a caller must be
 * done with a slot before committing or releasing it. Setup has to come first, because it sizes
 * the storage and the counters' limit.
 */
#include "records/sample_ring.h"

#include <algorithm>

namespace tessaro {

// Manual events stay as they were last set: available_ is signalled while ready_ is above 0,
// noneReady_ while it is 0.
SampleRing::SampleRing() : available_(platform::Event::Mode::Manual, false), noneReady_(platform::Event::Mode::Manual, true) {}

SampleRing::~SampleRing() = default;

bool SampleRing::Setup(const SampleInfo& info, uint16_t slotCount) {
    if (slotCount == 0) return false;
    platform::CriticalSectionLock hold(lock_);
    info_.Assign(info);
    // Sets main.totalSize, from which the block storage and each slot's address are computed, so
    // it must precede the assign below.
    info_.UpdateSize();
    slotCount_ = slotCount;
    mainBlocks_.assign(size_t(slotCount) * info_.main.totalSize, 0);
    ready_ = held_ = writeIndex_ = readIndex_ = releaseIndex_ = 0;
    reading_ = false;
    available_.Reset();
    noneReady_.Set();
    // Every second-list description keeps rows here, whatever its flags.
    tables_.clear();
    for (const SampleRecordInfo& t : info_.tables) {
        Table table;
        table.tableId = t.tableId;
        table.rowSize = t.recordSize;
        table.slots.resize(slotCount);
        tables_.push_back(std::move(table));
    }
    return true;
}

int SampleRing::FindTable(uint16_t tableId) const {
    for (size_t i = 0; i < tables_.size(); ++i) {
        if (tables_[i].tableId == tableId) return int(i);
    }
    return -1;
}

uint8_t* SampleRing::GetWriteMain() {
    uint16_t slot;
    {
        platform::CriticalSectionLock hold(lock_);
        // Before Setup both counts are 0, so an unconfigured ring is refused here just like a full
        // one.
        if (held_ >= slotCount_) return nullptr;
        slot = writeIndex_;
    }
    return mainBlocks_.data() + size_t(slot) * info_.main.totalSize;
}

uint8_t* SampleRing::GetWriteBuffer(uint16_t tableId, uint16_t rowCount) {
    uint16_t slot;
    {
        platform::CriticalSectionLock hold(lock_);
        if (held_ >= slotCount_) return nullptr;
        slot = writeIndex_;
    }
    const int t = FindTable(tableId);
    if (t < 0) return nullptr;
    RowBuffer& buffer = tables_[size_t(t)].slots[slot];
    // Asking again with the same row count returns the same bytes, contents kept. Another count
    // zeroes the buffer and may move it, so the earlier pointer must be dropped.
    if (buffer.rows != rowCount || buffer.bytes.empty()) {
        buffer.bytes.assign(size_t(rowCount) * tables_[size_t(t)].rowSize, 0);
        buffer.rows = rowCount;
    }
    return buffer.bytes.data();
}

bool SampleRing::Commit() {
    platform::CriticalSectionLock hold(lock_);
    if (held_ >= slotCount_) return false;
    writeIndex_ = uint16_t((writeIndex_ + 1) % slotCount_);
    ++held_;
    ++ready_;
    available_.Set();
    noneReady_.Reset();
    return true;
}

const uint8_t* SampleRing::GetMain() {
    platform::CriticalSectionLock hold(lock_);
    if (!ReadyLocked()) return nullptr;
    reading_ = true;
    return mainBlocks_.data() + size_t(readIndex_) * info_.main.totalSize;
}

const uint8_t* SampleRing::GetRows(int tableIndex, uint16_t* rows, uint16_t* rowSize) {
    *rows = 0;
    *rowSize = 0;
    platform::CriticalSectionLock hold(lock_);
    if (!ReadyLocked() || tableIndex < 0 || size_t(tableIndex) >= tables_.size()) return nullptr;
    // Set even if this table turns out to have no rows: looking at an empty table counts as
    // reading the slot and lets Release go ahead.
    reading_ = true;
    const Table& t = tables_[size_t(tableIndex)];
    const RowBuffer& b = t.slots[readIndex_];
    *rows = b.rows;
    *rowSize = t.rowSize;
    return b.rows ? b.bytes.data() : nullptr;
}

const uint8_t* SampleRing::GetRowsById(uint16_t tableId, uint16_t* rows, uint16_t* rowSize) {
    return GetRows(FindTable(tableId), rows, rowSize);
}

int SampleRing::CountTablesWithRows() {
    platform::CriticalSectionLock hold(lock_);
    if (!ReadyLocked()) return 0;
    reading_ = true;
    int n = 0;
    for (const Table& t : tables_) n += t.slots[readIndex_].rows > 0;
    return n;
}

bool SampleRing::Release() {
    platform::CriticalSectionLock hold(lock_);
    if (held_ == 0) return true;
    // The oldest held slot must have been read before it is given back.
    if (!reading_ || releaseIndex_ != readIndex_) return false;
    // Without this, a table the producer skips on the next round would show its old rows. The main
    // block is not cleared and keeps its bytes until overwritten.
    for (Table& t : tables_) {
        t.slots[releaseIndex_].bytes.clear();
        t.slots[releaseIndex_].rows = 0;
    }
    --held_;
    releaseIndex_ = uint16_t((releaseIndex_ + 1) % slotCount_);
    reading_ = false;
    if (ready_ > 0) {
        --ready_;
        readIndex_ = uint16_t((readIndex_ + 1) % slotCount_);
        if (ready_ == 0) {
            noneReady_.Set();
            available_.Reset();
        }
    }
    return true;
}

void SampleRing::Reset() {
    platform::CriticalSectionLock hold(lock_);
    ready_ = held_ = writeIndex_ = readIndex_ = releaseIndex_ = 0;
    reading_ = false;
    available_.Reset();
    noneReady_.Set();
    for (Table& t : tables_) {
        for (RowBuffer& b : t.slots) {
            b.bytes.clear();
            b.rows = 0;
        }
    }
    std::fill(mainBlocks_.begin(), mainBlocks_.end(), uint8_t(0));
}

uint16_t SampleRing::Ready() {
    platform::CriticalSectionLock hold(lock_);
    return ready_;
}

uint16_t SampleRing::Held() {
    platform::CriticalSectionLock hold(lock_);
    return held_;
}

}  // namespace tessaro
