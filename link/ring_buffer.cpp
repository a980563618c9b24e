/*
 * Moves bytes through a circular block whose read and write offsets are equal only when it is
 * empty, which is why one byte always stays unused. Put and Get copy across the wrap in two pieces
 * and touch no event, so a thread waiting in Read is not woken by Put. Write and Read work one
 * contiguous piece at a time under the ring's lock, and wake each other through the data and room
 * events.
 */
#include "link/ring_buffer.h"

#include <algorithm>
#include <cstring>

#include "base/library_alloc.h"

namespace tessaro {

RingBuffer::~RingBuffer() {
    platform::CriticalSectionLock lock(lock_);
    Free();
}

int RingBuffer::SetCapacity(uint32_t n) {
    // The old block goes first, so a failed allocation leaves an empty ring of capacity 0, not the
    // former content.
    Free();
    if (n == 0) return 1;
    // n + 1 would wrap to a size of 0.
    if (n == UINT32_MAX) return 0;
    auto* block = static_cast<uint8_t*>(LibraryRealloc(nullptr, size_t{n} + 1));
    if (block == nullptr) return 0;
    start_ = block;
    size_ = n + 1;
    owned_ = true;
    return 1;
}

void RingBuffer::Attach(uint8_t* block, uint32_t size) {
    Free();
    start_ = block;
    size_ = size == 0 ? 1 : size;
    owned_ = false;
}

void RingBuffer::Free() {
    if (owned_) LibraryRealloc(start_, 0);
    start_ = nullptr;
    // Size 1 with both offsets 0 makes the free and held counts 0, so no copy reaches the null
    // block.
    size_ = 1;
    owned_ = false;
    read_ = write_ = 0;
}

uint32_t RingBuffer::HeldCount() const {
    // With size 5, read 3 and write 1, held is 1 + 5 - 3 = 3 and free is 3 - 1 - 1 = 1, together
    // the capacity of 4.
    return write_ >= read_ ? write_ - read_ : write_ + size_ - read_;
}

uint32_t RingBuffer::FreeSpace() const {
    return read_ > write_ ? read_ - write_ - 1 : size_ + read_ - write_ - 1;
}

uint32_t RingBuffer::ContiguousFree() const {
    if (write_ < read_) return read_ - write_ - 1;
    // With read at 0 the block's last byte must stay free, or write would wrap onto read and a
    // full ring would look empty. Size 5 and write 3 leave 1 byte, but 2 if read is 2.
    return read_ != 0 ? Limit() - write_ : Limit() - write_ - 1;
}

uint32_t RingBuffer::ContiguousHeld() const {
    return write_ >= read_ ? write_ - read_ : Limit() - read_;
}

void RingBuffer::AdvanceRead(uint32_t n) {
    read_ += n;
    // One subtraction is enough only while n is at most the held count; the same goes for
    // AdvanceWrite and the free space.
    if (read_ >= Limit()) read_ -= Limit();
}

void RingBuffer::AdvanceWrite(uint32_t n) {
    write_ += n;
    if (write_ >= Limit()) write_ -= Limit();
}

int RingBuffer::Put(const void* data, uint32_t n) {
    if (n == 0) return 1;
    if (FreeSpace() < n) return 0;
    const auto* in = static_cast<const uint8_t*>(data);
    // With size 5 and both offsets at 3, putting 4 bytes stores 2 at offset 3 and 2 at offset 0,
    // and write becomes 2.
    const uint32_t first = std::min(n, Limit() - write_);
    std::memcpy(start_ + write_, in, first);
    std::memcpy(start_, in + first, n - first);
    AdvanceWrite(n);
    return 1;
}

int RingBuffer::Get(void* buffer, uint32_t n) {
    if (n == 0) return 1;
    if (HeldCount() < n) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const uint32_t first = std::min(n, Limit() - read_);
    std::memcpy(out, start_ + read_, first);
    std::memcpy(out + first, start_, n - first);
    AdvanceRead(n);
    return 1;
}

int RingBuffer::Resize(uint32_t n) {
    platform::CriticalSectionLock lock(lock_);
    const int ok = SetCapacity(n);
    dataAvailable_.Reset();
    // A ring without capacity must not signal room, since nothing fits.
    if (n > 0 && ok)
        roomAvailable_.Set();
    else
        roomAvailable_.Reset();
    return ok;
}

void RingBuffer::Clear() {
    platform::CriticalSectionLock lock(lock_);
    Empty();
    dataAvailable_.Reset();
    roomAvailable_.Set();
}

uint32_t RingBuffer::LockedHeldCount() {
    platform::CriticalSectionLock lock(lock_);
    return HeldCount();
}

uint32_t RingBuffer::LockedFreeSpace() {
    platform::CriticalSectionLock lock(lock_);
    return FreeSpace();
}

uint64_t RingBuffer::DroppedCount() {
    platform::CriticalSectionLock lock(lock_);
    return dropped_;
}

void RingBuffer::SetNotify(platform::Event* event, uint32_t threshold, int16_t delimiter) {
    platform::CriticalSectionLock lock(lock_);
    // Only the pointer is kept, so the event must outlive its use here. Bytes already held do not
    // signal it; the next Write is the first that can.
    notify_ = event;
    notifyThreshold_ = threshold;
    notifyDelimiter_ = delimiter;
}

int RingBuffer::Write(const void* data, uint32_t n) {
    const auto* in = static_cast<const uint8_t*>(data);
    while (n > 0) {
        platform::CriticalSectionLock hold(lock_);
        uint32_t room = ContiguousFree();
        while (room == 0) {
            if (overwrite) {
                // Room is 0 only when the ring is full. Dropping at most n bytes frees no more
                // than this write fills; a write longer than the capacity ends with just its last
                // bytes held.
                const uint32_t drop = std::min(n, ContiguousHeld());
                if (drop == 0) {
                    // A ring of capacity 0 holds nothing: the whole write is lost.
                    dropped_ += n;
                    return 1;
                }
                AdvanceRead(drop);
                dropped_ += drop;
            } else {
                // The reader needs the lock to make room, so it is released for the wait; room is
                // measured again afterwards.
                platform::CriticalSectionUnlock wait(lock_);
                roomAvailable_.Wait();
            }
            room = ContiguousFree();
        }
        // Set before the copy, but the lock is still held, so a woken reader cannot look before
        // the bytes are in.
        if (read_ == write_) dataAvailable_.Set();
        const uint32_t part = std::min(room, n);
        std::memcpy(start_ + write_, in, part);
        if (notify_ != nullptr) {
            const bool delimiterSeen =
                notifyDelimiter_ != -1 &&
                std::memchr(in, static_cast<uint8_t>(notifyDelimiter_), part) != nullptr;
            const uint32_t before = HeldCount();
            AdvanceWrite(part);
            const uint32_t after = HeldCount();
            // Signals on the crossing only: with threshold 4, going from 3 to 5 held sets the
            // event, going from 5 to 7 does not.
            if ((before < notifyThreshold_ && notifyThreshold_ <= after) || delimiterSeen)
                notify_->Set();
        } else {
            AdvanceWrite(part);
        }
        if (FreeSpace() == 0) roomAvailable_.Reset();
        in += part;
        n -= part;
    }
    return 1;
}

int RingBuffer::Read(void* buffer, uint32_t n) {
    auto* out = static_cast<uint8_t*>(buffer);
    while (n > 0) {
        platform::CriticalSectionLock hold(lock_);
        uint32_t held = ContiguousHeld();
        while (held == 0) {
            {
                platform::CriticalSectionUnlock wait(lock_);
                dataAvailable_.Wait();
            }
            held = ContiguousHeld();
        }
        // Tested before the advance, while the ring still shows as full; afterwards the change
        // from full to not full could not be seen.
        if (FreeSpace() == 0) roomAvailable_.Set();
        const uint32_t part = std::min(n, held);
        std::memcpy(out, start_ + read_, part);
        AdvanceRead(part);
        if (read_ == write_) dataAvailable_.Reset();
        out += part;
        n -= part;
    }
    return 1;
}

}  // namespace tessaro
