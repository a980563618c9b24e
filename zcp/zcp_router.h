// The packet router: one pump thread reads every packet of a link's frame reader and
// stores it in the queue opened for its packet type, or in the default queue.
//
// Each queue is a thread-safe ring of packet records with a not-empty event, read through
// an IZcpReader face and filled through an IZcpWriter face. A full queue drops its oldest
// packets; every dropped or refused packet is counted, so that callers can show the loss.
// Lock order: router lock, then a queue lock; no queue operation takes the router lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "link/ring_buffer.h"
#include "zcp/zcp_framing.h"
#include "zcp/zcp_packet.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"

namespace tessaro {

class ZcpPacketQueue;

// Reader face of a queue: taken by one consumer thread.
class ZcpQueueReader final : public IZcpReader {
public:
    explicit ZcpQueueReader(ZcpPacketQueue& queue) : queue_(queue) {}
    bool WaitForPacket(uint16_t milliseconds) override;  // waits for the not-empty event
    bool Poll() override;                                // a packet is queued
    ZcpPacket* GetPacket() override;                     // pops into its own packet
    void Flush() override;                               // empties the queue
    ZcpPacketQueue& Queue() { return queue_; }

private:
    ZcpPacketQueue& queue_;
    ZcpPacket packet_;
};

// Writer face of a queue: pushes with the current time.
class ZcpQueueWriter final : public IZcpWriter {
public:
    explicit ZcpQueueWriter(ZcpPacketQueue& queue) : queue_(queue) {}
    bool Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) override;
    void Flush() override {}

private:
    ZcpPacketQueue& queue_;
};

// A ring of packet records: 8-byte receive time, type, subtype, uint16 length, payload.
class ZcpPacketQueue {
public:
    static constexpr uint32_t kRecordHeader = 12;

    explicit ZcpPacketQueue(uint32_t ringSize);
    ZcpPacketQueue(const ZcpPacketQueue&) = delete;
    ZcpPacketQueue& operator=(const ZcpPacketQueue&) = delete;

    // Drops the oldest packets until the new one fits. Refuses (false, counted) a
    // packet whose record is larger than the whole ring, without dropping anything.
    bool Push(int64_t time, uint8_t type, uint8_t subtype, const void* data, uint16_t length);
    bool Pop(ZcpPacket& packet);
    void DropOldest();
    bool Reset(uint32_t ringSize);  // empties the queue and re-sizes the ring
    // Lets the ring of an empty queue go until the next packet needs it (a queue whose
    // link went on elsewhere holds no room); false, and nothing done, while packets wait.
    bool ReleaseRing();
    void Clear();
    uint32_t Count() const;
    uint32_t FreeRoom() const;

    // Packets lost since construction: dropped to make room, and refused as too large.
    uint64_t DroppedCount() const { return dropped_.load(std::memory_order_relaxed); }
    uint64_t RefusedCount() const { return refused_.load(std::memory_order_relaxed); }
    uint64_t LostCount() const { return DroppedCount() + RefusedCount(); }

    ZcpQueueWriter* GetWriter() { return &writer_; }
    ZcpQueueReader* GetReader() { return &reader_; }
    platform::Event& NotEmpty() { return notEmpty_; }

private:
    void DropOldestLocked();
    void ClearLocked();

    mutable platform::CriticalSection lock_;
    RingBuffer ring_;  // used without its own lock: the queue's lock guards it
    uint32_t ringSize_ = 0;
    bool ringReleased_ = false;  // the ring of ringSize_ is made again by the next Push
    uint32_t count_ = 0;
    std::atomic<uint64_t> dropped_{0};
    std::atomic<uint64_t> refused_{0};
    platform::Event notEmpty_{platform::Event::Mode::Manual};
    ZcpQueueReader reader_{*this};
    ZcpQueueWriter writer_{*this};
};

class ZcpPacketRouter {
public:
    static constexpr uint32_t kStopTimeoutMs = 10000;

    ZcpPacketRouter();
    // Stops the pump; when it does not stop in time, waits for it to end before
    // anything it uses is freed.
    ~ZcpPacketRouter();
    ZcpPacketRouter(const ZcpPacketRouter&) = delete;
    ZcpPacketRouter& operator=(const ZcpPacketRouter&) = delete;

    // Opens the default queue (when not yet open) and starts the pump thread. False
    // when the system gives no thread: the router then stays stopped.
    bool Start(uint32_t defaultQueueSize);
    // True while the pump thread runs (started and not yet ended).
    bool Running() const { return pump_.Created() && !stopped_.IsSet(); }
    // Asks the pump to end and waits up to the stop time-out; true when it has ended
    // (also when it never ran). On time-out the stop request stays set.
    bool StopPump();

    void SetSource(IZcpReader* reader);  // not owned
    ZcpQueueReader* GetDefaultReader();
    void FlushSource();

    // A channel has one consumer: null for type 0 and for a type already open.
    ZcpQueueReader* OpenChannel(uint8_t type, bool exclusive, uint32_t queueSize);
    void CloseChannel(IZcpReader* reader);
    // ReleaseRing on every queue (with the pump stopped: a client without a source).
    void ReleaseIdleRings();

    // One dispatch pass: every packet the source has ready goes to its channel
    // and, unless that channel is exclusive, to the default queue as well.
    void Dispatch(uint32_t milliseconds);

    // Packets lost by all queues (dropped oldest or refused as too large).
    uint64_t LostPackets();

    // Tests shorten the stop time-out to exercise a pump that does not stop.
    void SetStopTimeoutForTest(uint32_t ms) { stopTimeoutMs_ = ms; }

private:
    struct Channel {
        bool exclusive = false;
        std::unique_ptr<ZcpPacketQueue> queue;
    };

    void Pump();
    void Deliver(ZcpPacketQueue& queue, uint8_t channel, const ZcpPacket& packet);
    void ReportLoss(uint8_t channel, ZcpPacketQueue& queue);

    IZcpReader* source_ = nullptr;
    Channel channels_[256];
    uint64_t reportedLoss_[256] = {};
    uint64_t lastReportMs_[256] = {};
    platform::CriticalSection lock_;
    platform::Event stop_{platform::Event::Mode::Manual, false};
    platform::Event stopped_{platform::Event::Mode::Manual, true};
    platform::Thread pump_;
    uint32_t stopTimeoutMs_ = kStopTimeoutMs;
};

}  // namespace tessaro
