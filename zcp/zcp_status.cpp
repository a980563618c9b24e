/*
 * Turns a client's status packets into stored copies of the instrument's state, status record,
 * report, last error and events. Except for RequestReport, requests flush what is waiting, send a
 * subtype and wait in WaitForReply, which passes each packet it meets through OnPacket. The
 * readers run Drain, which feeds the same OnPacket, and then copy the result out. Event packets
 * are kept only while notCollecting_ is false, which RequestEvents arranges once its request is
 * acknowledged. Attach has to come first, since without a client nothing is sent.
 */
#include "zcp/zcp_status.h"

#include <charconv>
#include <cstring>

#include "base/time_base.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

constexpr uint32_t kDefaultQueueSize = 65536;
constexpr uint32_t kChannelQueueSize = 16384;
constexpr uint32_t kAckMs = 500;
constexpr uint32_t kSetStateMs = 1000;
constexpr int kCommand34Tries = 3;

// Offsets in the 32-byte state block.
constexpr uint32_t kStateResultOffset = 1 + 1 + 3 * 2 + 2 * 8;

}  // namespace

ZcpStatusChannel::ZcpStatusChannel() = default;

ZcpStatusChannel::~ZcpStatusChannel() { Attach(nullptr); }

// The old channel is closed through the old client, so this must happen before client_ is
// overwritten. If the router does not start, channel_ stays null and NextPacket waits on the
// client instead.
void ZcpStatusChannel::Attach(ZcpClient* client) {
    if (channel_ && client_ && client_->GetRouter()) client_->GetRouter()->CloseChannel(channel_);
    channel_ = nullptr;
    client_ = client;
    std::memset(state_, 0, sizeof state_);
    notCollecting_ = true;
    if (client_ && client_->EnableRouter(kDefaultQueueSize)) {
        channel_ = client_->GetRouter()->OpenChannel(kZcp_StatusPacket, false, kChannelQueueSize);
    }
    std::memset(report_, 0, sizeof report_);
}

void ZcpStatusChannel::OnPacket(ZcpPacket& packet) {
    switch (packet.Subtype()) {
    case kZcpStatus_Error: {
        uint32_t code = 0;
        if (packet.Remaining() >= 4) packet.ReadUInt32(&code);
        errorCode_ = code;
        errorText_.clear();
        packet.ReadString(errorText_);
        break;
    }
    case kZcpStatus_Event: {
        if (notCollecting_) break;
        ZcpStatusEvent e;
        e.requestNumber = requestNumber_;
        uint8_t ignored[2];
        packet.ReadUInt8(&e.a);
        packet.ReadUInt8(&e.b);
        packet.ReadUInt16(&e.value);
        packet.ReadUInt16(&e.durationMs);
        // Two bytes lie between the duration and the key; without this read the key would start
        // two bytes early.
        packet.Read(ignored, 2);
        packet.Read64(&e.key);
        packet.ReadString(e.text);
        // A radio modem starts its instrument lines with a line feed.
        if (!e.text.empty() && e.text[0] == '\n') e.text.erase(0, 1);
        e.expiry = GetTimeUs() + int64_t(e.durationMs) * 1000;
        events_.Add(std::move(e));  // a failed growth loses the entry
        break;
    }
    case kZcpStatus_EventsEnd:
        notCollecting_ = true;
        break;
    case kZcpStatus_State: {
        const uint8_t previousFirst = status_[0];
        // The result byte sits at offset 1 + 1 + 6 + 16 = 24. A short record may end before it,
        // and without this preset SetState would return the result of an earlier record.
        state_[kStateResultOffset] = kZcpStatusNoResult;
        // Each field is taken only when the payload still holds it.
        static const uint8_t kFieldSizes[] = {1, 1, 2, 2, 2, 8, 8, 1};
        uint32_t offset = 0;
        // The sizes add up to 25, which stays inside the 32-byte block. With 10 bytes remaining,
        // the first five fields take 8, the next needs 8 and finds 2, so the loop stops and both
        // 8-byte fields keep their earlier values.
        for (uint8_t size : kFieldSizes) {
            if (packet.Remaining() < size) break;
            packet.Read(state_ + offset, size);
            offset += size;
        }
        status_[0] = state_[0];
        status_[1] = state_[1];
        if (state_[0] != 1) notCollecting_ = true;
        // The report survives only when the first byte was 4 and still is. The old value had to be
        // saved above, because status_[0] is already overwritten here.
        if (!(state_[0] == 4 && previousFirst == 4)) std::memset(report_, 0, sizeof report_);
        break;
    }
    case kZcpStatus_Status:
        if (packet.Remaining() < kZcpStatusRecordSize) break;
        packet.Read(status_, kZcpStatusRecordSize);
        if (status_[0] != 1) notCollecting_ = true;
        statusTime_ = packet.ReceiveTime();
        break;
    case kZcpStatus_Report:
        if (packet.Remaining() >= kZcpStatusReportSize) packet.Read(report_, kZcpStatusReportSize);
        break;
    default:
        break;
    }
}

ZcpPacket* ZcpStatusChannel::NextPacket(uint32_t milliseconds) {
    if (!channel_) return client_->WaitForPacket(kZcp_StatusPacket, milliseconds, abort_);
    if (!channel_->Poll() && (milliseconds == 0 || !channel_->WaitForPacket(uint16_t(milliseconds)))) {
        return nullptr;
    }
    return channel_->GetPacket();
}

// Each packet is applied before it is tested, so other subtypes met during the wait still update
// the stored copies. OnPacket has moved the read cursor, hence the Rewind before the packet is
// returned.
ZcpPacket* ZcpStatusChannel::WaitForReply(uint8_t subtype, uint32_t milliseconds) {
    if (!client_) return nullptr;
    // Packets come from the channel's queue, the one place where each is applied: the
    // entries that come before the acknowledgement of an event-list request are applied
    // here while nothing is collected, and only those behind it are left for the readers.
    const WaitTimer timer(client_->Clock());
    do {
        // Waiting in 1 ms steps lets the abort handler and the clock be checked in between. A
        // limit of 0 still looks once for a waiting packet.
        ZcpPacket* packet = NextPacket(milliseconds == 0 ? 0 : 1);
        if (packet) {
            OnPacket(*packet);
            if (packet->Subtype() == kZcpStatus_Error) return nullptr;
            if (subtype == 0 || packet->Subtype() == subtype) {
                packet->Rewind();
                return packet;
            }
        }
        if (AskAbort(abort_, 0)) return nullptr;
    } while (timer.ElapsedMs() < milliseconds);
    return nullptr;
}

void ZcpStatusChannel::Drain() {
    if (!channel_) return;
    while (channel_->Poll()) {
        ZcpPacket* packet = channel_->GetPacket();
        if (!packet) break;
        OnPacket(*packet);
    }
}

// Run before a request is sent, so that a leftover reply of the same subtype is not taken for the
// new one. Both queues are flushed because NextPacket reads from one or the other.
void ZcpStatusChannel::FlushAll() {
    if (client_) client_->FlushReader();
    if (channel_) channel_->Flush();
}

bool ZcpStatusChannel::Send(uint8_t subtype, const void* data, uint16_t size) {
    IZcpWriter* writer = client_ ? client_->GetWriter() : nullptr;
    return writer != nullptr && writer->Send(kZcp_StatusPacket, subtype, data, size);
}

// The values go out low byte first: 0x1234 becomes 34 12. The result depends on the
// acknowledgement alone; a failed state query afterwards is not reported.
bool ZcpStatusChannel::SendCommand22(uint16_t a, uint16_t b) {
    notCollecting_ = true;
    FlushAll();
    const uint8_t payload[4] = {uint8_t(a), uint8_t(a >> 8), uint8_t(b), uint8_t(b >> 8)};
    if (!Send(kZcpStatus_Command22, payload, 4) || !WaitForReply(kZcpStatus_Ack, kAckMs)) return false;
    QueryState(kAckMs);
    return true;
}

bool ZcpStatusChannel::SendCommand23() {
    if (!client_) return true;
    FlushAll();
    const bool sent = Send(kZcpStatus_Close, nullptr, 0);
    notCollecting_ = true;
    return sent && WaitForReply(kZcpStatus_Ack, kAckMs) != nullptr;
}

// Collecting starts once the acknowledgement has been taken from the queue. If an event, the
// acknowledgement and another event arrive in that order, the first event is dropped and the
// second is kept by the next Drain.
bool ZcpStatusChannel::RequestEvents() {
    FlushAll();
    const bool sent = Send(kZcpStatus_RequestEvents, nullptr, 0);
    ++requestNumber_;
    notCollecting_ = true;
    if (!sent || !WaitForReply(kZcpStatus_Ack, kAckMs)) return false;
    notCollecting_ = false;
    return true;
}

bool ZcpStatusChannel::QueryState(uint32_t milliseconds) {
    FlushAll();
    return Send(kZcpStatus_QueryState, nullptr, 0) &&
           WaitForReply(kZcpStatus_State, milliseconds) != nullptr;
}

bool ZcpStatusChannel::ResetAndQuery(uint32_t milliseconds) {
    std::memset(state_, 0, sizeof state_);
    notCollecting_ = true;
    return QueryState(milliseconds);
}

uint8_t ZcpStatusChannel::SetState(uint8_t state) {
    FlushAll();
    const bool sent = Send(kZcpStatus_SetState, &state, 1);
    notCollecting_ = true;
    if (!sent || !WaitForReply(kZcpStatus_State, kSetStateMs)) return kZcpStatusNoResult;
    return state_[kStateResultOffset];
}

// Three tries of about 500 ms each make roughly 1.5 s at worst. The flush comes once, before the
// first try, so a late acknowledgement of one try still satisfies the next. An error notice ends a
// try early, not the loop.
bool ZcpStatusChannel::SendCommand34(const uint8_t bytes[8]) {
    FlushAll();
    for (int i = 0; i < kCommand34Tries; ++i) {
        if (Send(kZcpStatus_Command34, bytes, 8) && WaitForReply(kZcpStatus_Ack, kAckMs)) return true;
    }
    return false;
}

bool ZcpStatusChannel::RequestReport(uint8_t kind) { return Send(kZcpStatus_RequestReport, &kind, 1); }

// A record counts as new when its receive time differs from that seen at the last call. A state
// packet changes the first two bytes without making the record new.
bool ZcpStatusChannel::GetStatusRecord(uint8_t out[kZcpStatusRecordSize]) {
    Drain();
    std::memcpy(out, status_, kZcpStatusRecordSize);
    const bool fresh = statusTime_ != statusTimeSeen_;
    statusTimeSeen_ = statusTime_;
    return fresh;
}

bool ZcpStatusChannel::GetReport(uint8_t out[kZcpStatusReportSize]) {
    Drain();
    std::memcpy(out, report_, kZcpStatusReportSize);
    return true;
}

bool ZcpStatusChannel::GetState(uint8_t out[kZcpStatusStateSize]) {
    Drain();
    std::memcpy(out, state_, kZcpStatusStateSize);
    return true;
}

// Entries are merged in order of arrival, so of two with the same key the later wins: the first is
// appended to the list and the second then replaces it there.
bool ZcpStatusChannel::MergeEvents(ZcpStatusEventList& list) {
    Drain();
    const bool any = !events_.IsEmpty();
    for (ZcpStatusEvent& e : events_) {
        bool replaced = false;
        for (ZcpStatusEvent& mine : list) {
            if (mine.key == e.key) {
                mine = std::move(e);
                replaced = true;
                break;
            }
        }
        if (!replaced) list.Add(std::move(e));
    }
    events_.RemoveAll();
    return any;
}

// Reads the client's own queue and stores nothing from the reply; its arrival is the whole answer.
bool ZcpQueryStatus(ZcpClient* client, uint32_t milliseconds) {
    if (!client || !client->GetWriter()) return false;
    client->FlushReader();
    if (!client->GetWriter()->Send(kZcp_StatusPacket, kZcpStatus_QueryState, nullptr, 0)) return false;
    const WaitTimer timer(client->Clock());
    do {
        ZcpPacket* packet = client->WaitForPacket(kZcp_StatusPacket, 1, nullptr);
        if (packet && packet->Subtype() == kZcpStatus_State) return true;
    } while (timer.ElapsedMs() < milliseconds);
    return false;
}

// "0x1A2B@7" gives address 6699 and channel 7. Each number must fill its half of the text, so an
// empty half, a space or a trailing character fails.
bool ParseRadioAddress(const std::string& text, uint16_t* address, uint16_t* channel) {
    const size_t at = text.find('@');
    if (at == std::string::npos) return false;
    const char* begin = text.data();
    const char* hexEnd = begin + at;
    // from_chars takes no "0x" prefix in base 16, so it is skipped here. A bare "0x" is left in
    // place and fails below, where parsing stops at the x.
    if (hexEnd - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) begin += 2;
    uint32_t a = 0, c = 0;
    auto [aEnd, aErr] = std::from_chars(begin, hexEnd, a, 16);
    if (aErr != std::errc() || aEnd != hexEnd || a > 0xFFFF) return false;
    const char* end = text.data() + text.size();
    auto [cEnd, cErr] = std::from_chars(hexEnd + 1, end, c, 10);
    if (cErr != std::errc() || cEnd != end) return false;
    *address = uint16_t(a);
    *channel = uint16_t(c);
    return true;
}

}  // namespace tessaro
