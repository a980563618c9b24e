// A byte ring. Its unlocked operations (Put/Get all or nothing, counts, advances) are
// for owners that guard the ring with a lock of their own; the locked operations take
// the ring's own re-entrant lock and keep two manual-reset events in step with the
// state: data available (at least one byte held) and room available (not full).
//
// Write (one producer thread) and Read (one consumer thread) may run at once. A full
// ring makes Write wait for room, or, with overwrite set by the owner, drop the oldest
// unread bytes (counted in DroppedCount). A capacity of n bytes uses n + 1.
#pragma once

#include <cstdint>

#include "platform/kernel/sync.h"

namespace tessaro {

class RingBuffer {
public:
    RingBuffer() = default;
    ~RingBuffer();
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // --- unlocked: the caller holds whatever lock protects the ring ---
    // New block of n + 1 bytes (n = 0 frees it); content discarded. 0 when the
    // allocation fails.
    int SetCapacity(uint32_t n);
    // Uses the caller's block of size bytes (0 is taken as 1); the ring never frees it.
    void Attach(uint8_t* block, uint32_t size);
    void Free();
    void Empty() { read_ = write_ = 0; }
    int Put(const void* data, uint32_t n);  // all or nothing: 0 when there is no room
    int Get(void* buffer, uint32_t n);      // all or nothing: 0 when fewer are held
    uint32_t HeldCount() const;
    uint32_t FreeSpace() const;
    uint32_t ContiguousFree() const;
    uint32_t ContiguousHeld() const;
    void AdvanceRead(uint32_t n);
    void AdvanceWrite(uint32_t n);

    // --- locked ---
    int Resize(uint32_t n);
    void Clear();
    uint32_t LockedHeldCount();
    uint32_t LockedFreeSpace();
    // Stores all n bytes, waiting for room (or dropping the oldest bytes in overwrite
    // mode). Returns 1.
    int Write(const void* data, uint32_t n);
    // Takes n bytes. Callers check LockedHeldCount first; should fewer be held, it
    // waits for the writer rather than spin. Returns 1.
    int Read(void* buffer, uint32_t n);
    // Signals event when a Write brings the held count across threshold or stores the
    // delimiter byte (-1: none).
    void SetNotify(platform::Event* event, uint32_t threshold, int16_t delimiter);
    bool WaitForRoom(uint32_t ms) { return roomAvailable_.Wait(ms); }

    // Non-zero: a full ring drops its oldest bytes instead of making the writer wait.
    int overwrite = 0;

    platform::Event& DataAvailable() { return dataAvailable_; }
    platform::Event& RoomAvailable() { return roomAvailable_; }
    // Bytes dropped by overwrite mode since construction (or a write into a ring that
    // can hold nothing).
    uint64_t DroppedCount();

private:
    uint32_t Limit() const { return size_; }

    uint8_t* start_ = nullptr;
    uint32_t read_ = 0;    // offsets into the block
    uint32_t write_ = 0;
    uint32_t size_ = 1;    // allocated bytes; 1 with no block: nothing fits
    bool owned_ = false;
    platform::CriticalSection lock_;
    platform::Event dataAvailable_{platform::Event::Mode::Manual};
    platform::Event roomAvailable_{platform::Event::Mode::Manual};
    platform::Event* notify_ = nullptr;
    uint32_t notifyThreshold_ = 0;
    int16_t notifyDelimiter_ = -1;
    uint64_t dropped_ = 0;
};

}  // namespace tessaro
