/*
 * Moves packets from one source reader into per-type ring queues, from which consumer threads take
 * them. The pump thread wakes about every millisecond and runs a dispatch pass under the router
 * lock; the pass copies each ready packet into its type's queue, the default queue or both.
 * Consumers then wait on a queue's event and pop under that queue's own lock, so a slow consumer
 * loses its oldest packets instead of holding up the pump. Two events, stop_ and stopped_, carry
 * the shutdown handshake between StopPump and the pump.
 */
#include "zcp/zcp_router.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "base/log.h"
#include "base/time_base.h"
#include "platform/kernel/stopwatch.h"

namespace tessaro {

namespace {

constexpr char kLogTag[] = "zcp";

}  // namespace

// ---------------------------------------------------------------- queue

ZcpPacketQueue::ZcpPacketQueue(uint32_t ringSize) { Reset(ringSize); }

// When the ring cannot be made, ringSize_ becomes 0 and every later Push is refused, since a
// record needs at least its 12 header bytes. The loss counters keep their values, and packets
// emptied here are not counted as lost.
bool ZcpPacketQueue::Reset(uint32_t ringSize) {
    platform::CriticalSectionLock hold(lock_);
    const bool ok = ring_.SetCapacity(ringSize) != 0;
    ringSize_ = ok ? ringSize : 0;
    ringReleased_ = false;
    ClearLocked();
    return ok;
}

void ZcpPacketQueue::ClearLocked() {
    ring_.Empty();
    count_ = 0;
    notEmpty_.Reset();
}

void ZcpPacketQueue::Clear() {
    platform::CriticalSectionLock hold(lock_);
    ClearLocked();
}

uint32_t ZcpPacketQueue::Count() const {
    platform::CriticalSectionLock hold(lock_);
    return count_;
}

bool ZcpPacketQueue::ReleaseRing() {
    platform::CriticalSectionLock hold(lock_);
    if (count_ != 0) return false;
    // ringSize_ keeps the wanted size while the ring is gone, so Push can make it again and
    // FreeRoom can still answer the full size.
    if (ringSize_ != 0 && !ringReleased_) {
        ring_.SetCapacity(0);
        ringReleased_ = true;
    }
    return true;
}

uint32_t ZcpPacketQueue::FreeRoom() const {
    platform::CriticalSectionLock hold(lock_);
    if (ringReleased_) return ringSize_;
    return ringSize_ ? ring_.FreeSpace() : 0;
}

bool ZcpPacketQueue::Push(int64_t time, uint8_t type, uint8_t subtype, const void* data, uint16_t length) {
    platform::CriticalSectionLock hold(lock_);
    const uint32_t need = kRecordHeader + length;
    if (need > ringSize_) {
        // It would not fit even into the empty ring; emptying the queue for it would
        // only lose more.
        refused_.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (ringReleased_) {
        if (ring_.SetCapacity(ringSize_) == 0) {
            refused_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        ringReleased_ = false;
    }
    while (ring_.FreeSpace() < need) DropOldestLocked();
    // DropOldestLocked does nothing on an empty queue, so the loop above relies on the earlier
    // check against ringSize_ to end. Header and payload go in under one hold of the lock, because
    // Pop and DropOldestLocked find the next record only by the length in this header.
    uint8_t header[kRecordHeader];
    for (int i = 0; i < 8; ++i) header[i] = static_cast<uint8_t>(static_cast<uint64_t>(time) >> (8 * i));
    header[8] = type;
    header[9] = subtype;
    // Low byte first, as Pop reads it back: a length of 300 is stored as 44, 1.
    header[10] = static_cast<uint8_t>(length);
    header[11] = static_cast<uint8_t>(length >> 8);
    ring_.Put(header, kRecordHeader);
    ring_.Put(data, length);
    // The event is set while count_ is above 0, so only the step from 0 to 1 has to set it. If
    // making room emptied the queue, the drop reset the event and this sets it again.
    if (++count_ == 1) notEmpty_.Set();
    return true;
}

bool ZcpPacketQueue::Pop(ZcpPacket& packet) {
    platform::CriticalSectionLock hold(lock_);
    if (count_ == 0) return false;
    uint8_t header[kRecordHeader];
    ring_.Get(header, kRecordHeader);
    uint64_t time = 0;
    for (int i = 0; i < 8; ++i) time |= static_cast<uint64_t>(header[i]) << (8 * i);
    const uint16_t length = static_cast<uint16_t>(header[10] | (header[11] << 8));
    // Begin must come first: it readies room for length bytes, which the ring then fills directly.
    // Rewind leaves the cursor at the start of the payload for the consumer.
    packet.Begin(header[8], header[9], length);
    packet.SetReceiveTime(static_cast<int64_t>(time));
    if (length) ring_.Get(packet.MutableData(), length);
    packet.SetLength(length);
    packet.Rewind();
    if (--count_ == 0) notEmpty_.Reset();
    return true;
}

void ZcpPacketQueue::DropOldestLocked() {
    if (count_ == 0) return;
    uint8_t header[kRecordHeader];
    ring_.Get(header, kRecordHeader);
    // The payload is skipped unread; the read position then stands on the next record's header.
    ring_.AdvanceRead(static_cast<uint32_t>(header[10] | (header[11] << 8)));
    dropped_.fetch_add(1, std::memory_order_relaxed);
    if (--count_ == 0) notEmpty_.Reset();
}

void ZcpPacketQueue::DropOldest() {
    platform::CriticalSectionLock hold(lock_);
    DropOldestLocked();
}

// Waits without the queue's lock, so Push can go on and set the event.
bool ZcpQueueReader::WaitForPacket(uint16_t milliseconds) { return queue_.NotEmpty().Wait(milliseconds); }

bool ZcpQueueReader::Poll() { return queue_.Count() > 0; }

// The result points at the reader's one packet, so the next successful GetPacket overwrites it.
ZcpPacket* ZcpQueueReader::GetPacket() { return queue_.Pop(packet_) ? &packet_ : nullptr; }

void ZcpQueueReader::Flush() { queue_.Clear(); }

bool ZcpQueueWriter::Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) {
    return queue_.Push(GetTimeUs(), type, subtype, data, length);
}

// ---------------------------------------------------------------- router

ZcpPacketRouter::ZcpPacketRouter() { channels_[0].exclusive = true; }

ZcpPacketRouter::~ZcpPacketRouter() {
    if (!StopPump()) {
        // The pump is stuck inside a pass (a source that blocks). The stop request
        // stays set, so it ends when that pass returns; until then the queues, events
        // and lock it uses must stay.
        Log(LogLevel::Warning, kLogTag, "router: pump did not stop within %u ms; waiting for it", stopTimeoutMs_);
        pump_.Join(platform::kInfinite);
    }
}

bool ZcpPacketRouter::Start(uint32_t defaultQueueSize) {
    platform::CriticalSectionLock hold(lock_);
    if (!channels_[0].queue) {
        channels_[0].exclusive = true;
        channels_[0].queue = std::make_unique<ZcpPacketQueue>(defaultQueueSize);
    }
    if (pump_.Created()) return true;
    // Cleared here, not by the pump, so a StopPump right after Start waits for it.
    stopped_.Reset();
    stop_.Reset();
    if (!pump_.Create([this] { Pump(); }, "ZcpPump")) {
        // No pump will ever set this event, so it is set here; otherwise StopPump would wait for
        // its whole time-out.
        stopped_.Set();
        return false;
    }
    return true;
}

// Takes no router lock, and the caller must not hold it either: the pump needs that lock to finish
// its pass, so the wait would run into the time-out.
bool ZcpPacketRouter::StopPump() {
    if (stopped_.IsSet()) {
        if (pump_.Created()) pump_.Join();
        return true;
    }
    stop_.Set();
    if (!stopped_.Wait(stopTimeoutMs_)) return false;
    stop_.Reset();
    pump_.Join();
    return true;
}

void ZcpPacketRouter::Pump() {
    // The wait is both the pause between passes and the stop check. Dispatch takes lock_ again on
    // this thread, so the lock has to be re-entrant.
    while (!stop_.Wait(1)) {
        platform::CriticalSectionLock hold(lock_);
        Dispatch(0);
    }
    // Cleared before stopped_ is set, so that once a waiter sees the pump as stopped, the pump can
    // no longer wipe out a newer stop request.
    stop_.Reset();
    stopped_.Set();
}

// Waits for a running dispatch pass to end, so after the return no pass uses the previous reader.
// A null reader makes passes return at once.
void ZcpPacketRouter::SetSource(IZcpReader* reader) {
    platform::CriticalSectionLock hold(lock_);
    source_ = reader;
}

ZcpQueueReader* ZcpPacketRouter::GetDefaultReader() {
    platform::CriticalSectionLock hold(lock_);
    return channels_[0].queue ? channels_[0].queue->GetReader() : nullptr;
}

void ZcpPacketRouter::FlushSource() {
    platform::CriticalSectionLock hold(lock_);
    if (source_) source_->Flush();
}

ZcpQueueReader* ZcpPacketRouter::OpenChannel(uint8_t type, bool exclusive, uint32_t queueSize) {
    if (type == 0) return nullptr;
    platform::CriticalSectionLock hold(lock_);
    Channel& ch = channels_[type];
    if (ch.queue) return nullptr;
    ch.exclusive = exclusive;
    ch.queue = std::make_unique<ZcpPacketQueue>(queueSize);
    // The new queue counts its losses from 0; the old figure would be compared with the wrong
    // queue.
    reportedLoss_[type] = 0;
    return ch.queue->GetReader();
}

void ZcpPacketRouter::CloseChannel(IZcpReader* reader) {
    if (!reader) return;
    platform::CriticalSectionLock hold(lock_);
    for (int t = 1; t < 256; ++t) {
        Channel& ch = channels_[t];
        if (ch.queue && static_cast<IZcpReader*>(ch.queue->GetReader()) == reader) {
            // Frees the reader along with its queue, so its consumer must have finished with it.
            // Packets of this type go to the default queue from now on.
            ch.queue.reset();
            return;
        }
    }
}

void ZcpPacketRouter::ReleaseIdleRings() {
    platform::CriticalSectionLock hold(lock_);
    for (Channel& ch : channels_)
        if (ch.queue) ch.queue->ReleaseRing();
}

// Sums the queues open now; a closed channel's count goes with its queue.
uint64_t ZcpPacketRouter::LostPackets() {
    platform::CriticalSectionLock hold(lock_);
    uint64_t lost = 0;
    for (const Channel& ch : channels_)
        if (ch.queue) lost += ch.queue->LostCount();
    return lost;
}

void ZcpPacketRouter::ReportLoss(uint8_t channel, ZcpPacketQueue& queue) {
    const uint64_t lost = queue.LostCount();
    if (lost == reportedLoss_[channel]) return;
    // At most one line a second per queue: a flooded queue must not flood the log.
    const uint64_t now = platform::TickCountMs();
    // The first loss is logged at once. After that a held-back loss stays pending, as
    // reportedLoss_ is left alone: with 5 logged, 12 after 400 ms stays silent, and a delivery at
    // 1200 ms with 20 lost logs 20.
    if (reportedLoss_[channel] != 0 && now - lastReportMs_[channel] < 1000) return;
    Log(LogLevel::Warning, kLogTag, "router: queue %u lost %" PRIu64 " packets (%" PRIu64 " dropped as oldest, %" PRIu64
            " too large)",
            static_cast<unsigned>(channel), lost, queue.DroppedCount(), queue.RefusedCount());
    reportedLoss_[channel] = lost;
    lastReportMs_[channel] = now;
}

void ZcpPacketRouter::Deliver(ZcpPacketQueue& queue, uint8_t channel, const ZcpPacket& packet) {
    // Push makes room by dropping the oldest packets itself; it refuses only a packet
    // larger than the whole ring, which no number of drops would make fit. That packet
    // is counted as lost and the pump goes on with the next one.
    queue.Push(packet.ReceiveTime(), packet.Type(), packet.Subtype(), packet.Data(), packet.Length());
    ReportLoss(channel, queue);
}

void ZcpPacketRouter::Dispatch(uint32_t milliseconds) {
    platform::CriticalSectionLock hold(lock_);
    if (!source_ || stop_.IsSet()) return;
    // lock_ is held during this wait, so calls that need it block for as long; the pump passes 0
    // and skips it.
    if (milliseconds) source_->WaitForPacket(static_cast<uint16_t>(std::min<uint32_t>(milliseconds, 0xFFFF)));
    while (source_->Poll()) {
        ZcpPacket* packet = source_->GetPacket();
        if (!packet) break;
        const uint8_t type = packet->Type();
        Channel& ch = channels_[type];
        if (ch.queue && type != 0) Deliver(*ch.queue, type, *packet);
        // With an exclusive channel open for type 118, such a packet goes there alone; with a
        // shared one it is stored twice, and with none only here. Type 0 comes only here, and
        // without a default queue the packet is discarded.
        if (!(ch.queue && ch.exclusive && type != 0) && channels_[0].queue) Deliver(*channels_[0].queue, 0, *packet);
    }
}

}  // namespace tessaro
