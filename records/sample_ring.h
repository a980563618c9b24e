// A locked ring of sample slots laid out by a SampleInfo: per slot one main block of the
// main record's total size and, for every second-list description, a row buffer.
//
// One producer fills the write slot (GetWriteMain, GetWriteBuffer) and commits it; one
// consumer reads the oldest ready slot (GetMain, GetRows) and releases it. Counters and
// indices are kept under the ring's lock; slot contents are touched outside it, guarded
// by the held/ready accounting and the reading flag.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/kernel/sync.h"
#include "records/sample_record_info.h"

namespace tessaro {

class SampleRing {
public:
    SampleRing();
    ~SampleRing();
    SampleRing(const SampleRing&) = delete;
    SampleRing& operator=(const SampleRing&) = delete;

    bool Setup(const SampleInfo& info, uint16_t slotCount);
    // Index of the second-list table, or -1.
    int FindTable(uint16_t tableId) const;

    // Producer: the write slot's main block and a row buffer sized to rowCount rows;
    // null while the ring is full or for an unknown table.
    uint8_t* GetWriteMain();
    uint8_t* GetWriteBuffer(uint16_t tableId, uint16_t rowCount);
    // Producer: the write slot becomes ready; false while the ring is full.
    bool Commit();

    // Consumer: the oldest ready slot; null / 0 when nothing is ready.
    const uint8_t* GetMain();
    const uint8_t* GetRows(int tableIndex, uint16_t* rows, uint16_t* rowSize);
    const uint8_t* GetRowsById(uint16_t tableId, uint16_t* rows, uint16_t* rowSize);
    int CountTablesWithRows();
    // Consumer: frees the slot it has read. True when nothing is held; false when the
    // oldest held slot has not been read yet.
    bool Release();
    void Reset();

    uint16_t Ready();
    uint16_t Held();
    platform::Event& AvailableEvent() { return available_; }
    platform::Event& NoneReadyEvent() { return noneReady_; }

private:
    struct RowBuffer {
        uint16_t rows = 0;
        std::vector<uint8_t> bytes;
    };
    struct Table {
        uint16_t tableId = 0;
        uint16_t rowSize = 0;
        std::vector<RowBuffer> slots;
    };
    bool ReadyLocked() const { return ready_ > 0; }

    platform::CriticalSection lock_;
    SampleInfo info_;
    uint16_t slotCount_ = 0;
    uint16_t ready_ = 0, held_ = 0;
    uint16_t writeIndex_ = 0, readIndex_ = 0, releaseIndex_ = 0;
    bool reading_ = false;
    std::vector<uint8_t> mainBlocks_;
    std::vector<Table> tables_;
    platform::Event available_;
    platform::Event noneReady_;
};

}  // namespace tessaro
