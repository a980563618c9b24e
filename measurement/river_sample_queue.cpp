// The sample data queue of the measurement commands: type-118 packets from the link's
// packet router, turned into whole samples by the assembler (or the compact decoder).
#include <cstring>

#include "measurement/river_data_collector.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

constexpr uint8_t kSamplePacketType = 118;  // 'v'
constexpr uint32_t kDefaultQueueSize = 65536;

}  // namespace

ZcpQueueReader* RiverDataCollector::EnableDataQueue(bool enable) {
    ZcpClient& client = connection_.Client();
    if (!enable) {
        if (dataQueue_ && client.GetRouter()) client.GetRouter()->CloseChannel(dataQueue_);
        dataQueue_ = nullptr;
        return nullptr;
    }
    if (dataQueue_) return dataQueue_;
    if (!client.EnableRouter(kDefaultQueueSize) || client.GetRouter() == nullptr) return nullptr;
    dataQueue_ = client.GetRouter()->OpenChannel(kSamplePacketType, true, kSampleQueueRingSize);
    return dataQueue_;
}

bool RiverDataCollector::GetNextSample(SampleData& out) {
    if (dataQueue_ == nullptr) return false;
    while (dataQueue_->Poll()) {
        ZcpPacket* packet = dataQueue_->GetPacket();
        if (packet == nullptr) return false;
        if (packet->Type() != kSamplePacketType) continue;
        const uint8_t* payload = packet->Data();
        const uint32_t length = packet->Length();
        if (packet->Subtype() == kSampleRecordCompact) {
            // A compact sample is whole in itself and is not checked further.
            compact_.assign(payload, payload + length);
            DecodeCompactSample(out, compact_.data(), compact_.size());
            return TakeSample(out);
        }
        assembler_.AddRecord(packet->Subtype(), payload, length);
        if (!assembler_.TakeSample(out)) continue;
        // An implausible sample ends this call; the packets behind it wait.
        if (!SamplePlausible(out)) return false;
        return TakeSample(out);
    }
    return false;
}

bool RiverDataCollector::FeedQueuedRecords(DerazUvoradAssembler& assembler) {
    if (dataQueue_ == nullptr) return false;
    while (dataQueue_->Poll()) {
        ZcpPacket* packet = dataQueue_->GetPacket();
        if (packet == nullptr) return false;
        if (packet->Type() != kSamplePacketType || packet->Subtype() == kSampleRecordCompact)
            continue;
        assembler.AddRecord(packet->Subtype(), packet->Data(), packet->Length());
        if (!assembler.Complete()) continue;
        return NoteSampleTaken();
    }
    return false;
}

bool RiverDataCollector::TakeSample(SampleData& sample) {
    // The instrument's own interval: the step between the stamps of two samples in a
    // row. The host's clock cannot give it: one tick of the window may take two samples
    // that waited in the queue, or none for a while after the window was held up.
    const int64_t stamp = sample.sampleTime;
    const int64_t step = stamp - previousStamp_;
    if (previousStamp_ > 0 && step > 0 && step <= int64_t(kLongestSampleIntervalMs) * 1000)
        instrumentIntervalMs_ = uint32_t((step + 500) / 1000);
    previousStamp_ = stamp;
    return NoteSampleTaken();
}

bool RiverDataCollector::NoteSampleTaken() {
    sampleIntervalMs_ = previousSample_.ElapsedMs();
    previousSample_.Restart();
    lastSampleAtMs_ = silenceClock_->NowMs();
    return true;
}

}  // namespace tessaro
