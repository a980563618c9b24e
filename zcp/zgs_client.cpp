/*
 * Carries the byte streams of the instrument's ports through gate packets on the ZCP link.
 * ZgsClient owns the gates and the router channel; a gate has the id it got from the connect
 * command and a receive ring. No thread here collects data: it moves when a call runs
 * ZgsClient::Pump, which sorts received bytes into the gate with the matching id, whoever called,
 * and stops at the first packet of another kind, the answer to a request. Gate methods hold the
 * gate's lock and take the client's inside it, an order that changes must keep.
 */
#include "zcp/zgs_client.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "platform/kernel/stopwatch.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

constexpr char kInvalidResponse[] = "Invalid response.";

// Low byte first: id 0x0102 is written as 02 01. The cast to uint16_t keeps the bit pattern of a
// negative id.
void PutId(uint8_t* at, int16_t id) {
    at[0] = uint8_t(uint16_t(id));
    at[1] = uint8_t(uint16_t(id) >> 8);
}

void GatePutU32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

bool ZgsAnswer::Value(uint32_t* out) const {
    // A shorter answer has no complete number. *out is then left as it was.
    if (length < 4) return false;
    *out = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    return true;
}

// ---- the gate ---------------------------------------------------------------------------

ZgsClientGate::ZgsClientGate(ZgsClient* owner, const char* name, int16_t id)
    : owner_(owner), name_(name ? name : ""), id_(id) {
    ring_.Resize(kZgsReceiveRingSize);
    ring_.overwrite = 1;
}

ZgsClientGate::~ZgsClientGate() = default;

// Callers hold the gate's lock, and Reconnect takes it again, so the lock must be re-entrant. A
// gate without an id connects here, which means that a plain read or write can last as long as a
// connect. Without an owner the gate stays unusable.
bool ZgsClientGate::Usable() {
    if (!owner_) return false;
    return IsConnected() || Reconnect();
}

bool ZgsClientGate::Reconnect() {
    platform::CriticalSectionLock hold(lock_);
    if (!owner_) return false;
    ErrorEntry ignored;
    // The gate reconnects by its port name alone: the options given to OpenGate are not repeated.
    // A failure stores -1, so the next use tries again.
    const int16_t id = owner_->GateConnect(name_.c_str(), "", &ignored);
    id_ = id;
    return id != -1;
}

bool ZgsClientGate::Send(uint8_t subtype, const void* data, uint32_t n) {
    ZcpClient* client = owner_ ? owner_->client_ : nullptr;
    IZcpWriter* writer = client ? client->GetWriter() : nullptr;
    // The packet length is 16 bits wide, so more than 65535 bytes are refused rather than cut.
    if (!writer || n > 0xFFFF) return false;
    return writer->Send(kZcp_GatePacket, subtype, data, uint16_t(n));
}

bool ZgsClientGate::SendWithId(uint8_t subtype, const void* extra, uint32_t n) {
    // Room for the id and up to 8 more bytes, enough for the requests below. Anything longer is
    // refused.
    uint8_t packet[2 + 8];
    if (n > sizeof packet - 2) return false;
    PutId(packet, id_.load());
    if (n > 0) std::memcpy(packet + 2, extra, n);
    return Send(subtype, packet, 2 + n);
}

bool ZgsClientGate::Write(const void* data, uint32_t n) {
    platform::CriticalSectionLock hold(lock_);
    if (!Usable()) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t offset = 0;
    // One packet even for no bytes, as a single write always was.
    do {
        // Each chunk travels in its own packet, led by the id. If the limit were 1000, 2500 bytes
        // would go out as 1000, 1000 and 500.
        const uint32_t chunk = std::min(n - offset, kZgsMaxDataPerPacket);
        out_.resize(2 + chunk);
        PutId(out_.data(), id_.load());
        if (chunk > 0) std::memcpy(out_.data() + 2, bytes + offset, chunk);
        // Earlier chunks may already have been sent when this fails, and the caller is not told
        // how many.
        if (!Send(kZgsData, out_.data(), uint32_t(out_.size()))) return false;
        offset += chunk;
    } while (offset < n);
    return true;
}

// Does not wait for data: true with *got = 0 means that nothing has arrived. False means that the
// gate is not usable.
bool ZgsClientGate::Read(void* buffer, uint32_t n, uint32_t* got) {
    platform::CriticalSectionLock hold(lock_);
    if (got) *got = 0;
    if (!Usable()) return false;
    owner_->Pump(0, nullptr);
    // This thread is the ring's only reader: what it counts stays there.
    const uint32_t take = std::min(n, ring_.LockedHeldCount());
    if (take > 0) ring_.Read(buffer, take);
    if (got) *got = take;
    return true;
}

uint32_t ZgsClientGate::BytesAvailable() {
    platform::CriticalSectionLock hold(lock_);
    if (!Usable()) return 0;
    owner_->Pump(0, nullptr);
    return ring_.LockedHeldCount();
}

uint32_t ZgsClientGate::BytesPendingOut() {
    platform::CriticalSectionLock hold(lock_);
    // Called only for its effect of reconnecting a gate that has lost its id. The count is 0
    // because Write hands its packets to the writer at once and keeps none.
    Usable();
    return 0;
}

void ZgsClientGate::DiscardInput() {
    platform::CriticalSectionLock hold(lock_);
    if (!Usable()) return;
    // Empties the ring only. Packets still waiting in the channel are delivered by the next Pump.
    ring_.Clear();
}

void ZgsClientGate::DrainOutput() {
    platform::CriticalSectionLock hold(lock_);
    if (!Usable()) return;
    ZcpClient* client = owner_->client_;
    // The local writer is flushed first, so that the data is on its way before the drain request
    // asks the other side to finish it. The answer is waited for but not examined.
    if (client && client->GetWriter()) client->GetWriter()->Flush();
    owner_->Pump(0, nullptr);
    if (SendWithId(kZgsDrain, nullptr, 0)) owner_->Pump(owner_->timeouts_.requestMs, nullptr);
}

bool ZgsClientGate::WaitForBytes(uint32_t n, uint32_t timeoutMs) {
    {
        platform::CriticalSectionLock hold(lock_);
        // Tells an unusable gate apart from one without data, since BytesAvailable answers 0 for
        // both. If the gate is lost during the wait, the wait runs to its limit.
        if (!Usable()) return false;
    }
    // Each count takes the gate lock on its own: a writer thread is not held up for
    // the whole wait.
    const uint32_t limit = ZgsWaitLimitMs(timeoutMs);
    platform::Stopwatch watch;
    while (BytesAvailable() < n) {
        platform::SleepMs(1);
        // The limit is checked after a count and a sleep, so even a limit of 0 counts at least
        // once, and n = 0 succeeds at once.
        if (watch.ElapsedMs() > limit) return false;
    }
    return true;
}

uint32_t ZgsClientGate::ReadAvailable(void* buffer, uint32_t max) {
    uint32_t got = 0;
    return Read(buffer, max, &got) ? got : 0;
}

void ZgsClientGate::SetBaudRate(uint32_t baud) {
    platform::CriticalSectionLock hold(lock_);
    // Forgotten before the request: if the change is not confirmed, GetBaudRate asks the
    // instrument instead of repeating the old rate.
    cachedBaud_ = 0;
    if (!Usable()) return;
    // Takes in waiting data and drops a leftover answer, which would otherwise be taken for the
    // answer to the request that follows.
    owner_->Pump(0, nullptr);
    uint8_t rate[4];
    GatePutU32(rate, baud);
    if (!SendWithId(kZgsSetBaud, rate, sizeof rate)) return;
    ZgsAnswer answer;
    if (owner_->Pump(owner_->timeouts_.requestMs, &answer) && answer.subtype == kZgsDone) {
        cachedBaud_ = baud;
    }
}

uint32_t ZgsClientGate::GetBaudRate() {
    platform::CriticalSectionLock hold(lock_);
    if (!Usable()) return 0;
    owner_->Pump(0, nullptr);
    // The cached rate comes from a confirmed SetBaudRate. A rate learned by the query below is not
    // stored, so it is asked for again each time.
    if (cachedBaud_ != 0) return cachedBaud_;
    if (!SendWithId(kZgsGetBaud, nullptr, 0)) return 0;
    ZgsAnswer answer;
    uint32_t rate = 0;
    // Services answer the query as 101 or as 103, both with the uint32.
    if (owner_->Pump(owner_->timeouts_.baudQueryMs, &answer) &&
        (answer.subtype == kZgsDone || answer.subtype == kZgsBaudRate) && answer.Value(&rate)) {
        return rate;
    }
    return 0;
}

bool ZgsClientGate::SetLineFormat(uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
    platform::CriticalSectionLock hold(lock_);
    if (!Usable()) return false;
    owner_->Pump(0, nullptr);
    // A parity value beyond kParitySpace is sent as none. Data and stop bits go out as given.
    const uint8_t format[3] = {parity <= kParitySpace ? parity : uint8_t(kParityNone), dataBits,
                               stopBits};
    if (!SendWithId(kZgsLineFormat, format, sizeof format)) return false;
    ZgsAnswer answer;
    return owner_->Pump(owner_->timeouts_.requestMs, &answer) && answer.subtype == kZgsDone;
}

bool ZgsClientGate::Close() {
    platform::CriticalSectionLock hold(lock_);
    cachedBaud_ = 0;
    if (!IsConnected() || !owner_) return false;
    ZgsClient* owner = owner_;
    owner->Pump(0, nullptr);
    bool done = false;
    if (SendWithId(kZgsClose, nullptr, 0)) {
        ZgsAnswer answer;
        done = owner->Pump(owner->timeouts_.closeMs, &answer) && answer.subtype == kZgsDone;
    }
    // Cleared whether or not the instrument confirmed. Without an owner the gate cannot reconnect,
    // and a second Close answers false. A gate that was not connected has returned above and still
    // has its owner.
    id_ = -1;
    owner_ = nullptr;
    return done;
}

// ---- the client -------------------------------------------------------------------------

ZgsClient::~ZgsClient() {
    // Has to come first: closing the gates sends packets and waits for answers, which needs the
    // client, the channel and the gate objects.
    Detach();
    gates_.clear();
}

void ZgsClient::CloseChannel() {
    // Pump uses channel_ under the same lock, so it cannot be polling the channel while it is
    // closed here.
    platform::CriticalSectionLock hold(lock_);
    if (channel_ && client_ && client_->GetRouter()) client_->GetRouter()->CloseChannel(channel_);
    channel_ = nullptr;
}

void ZgsClient::Attach(ZcpClient* client, IStatusHandler* status) {
    if (client_) {
        // The gates survive a change of link. They lose their ids, and each connects again on the
        // new link at its next use. No close request goes out on the old one.
        for (auto& gate : gates_) gate->id_ = -1;
        CloseChannel();
    }
    client_ = client;
    status_ = status;
    if (!client_) return;
    platform::CriticalSectionLock hold(lock_);
    // Without a channel the client stays attached: connect and port commands can still be sent,
    // but Pump then finds no packets.
    if (client_->EnableRouter(kZgsDefaultQueueSize)) {
        channel_ = client_->GetRouter()->OpenChannel(kZcp_GatePacket, true, kZgsChannelQueueSize);
    }
    if (!channel_) Log(LogLevel::Warning, "gate", "no type-115 channel on this link");
}

bool ZgsClient::Detach() {
    if (client_) {
        // Runs while client_ and the channel are still set, as Close needs both. The gate objects
        // stay in gates_, so pointers from OpenGate remain valid until CloseGate or the
        // destructor.
        for (auto& gate : gates_) gate->Close();
        CloseChannel();
    }
    client_ = nullptr;
    status_ = nullptr;
    return true;
}

int16_t ZgsClient::GateConnect(const char* port, const char* options, ErrorEntry* error) {
    platform::CriticalSectionLock hold(lock_);
    if (!client_) {
        SetError(error, kZcpErrSendFailed, "No instrument link.");
        return -1;
    }
    // The lock is held from here to the result, so that two threads cannot mix their commands and
    // answers.
    client_->FlushReader();
    if (!client_->SendCommand(kZgsConnectCommand, port ? port : "", options ? options : "")) {
        SetError(error, kZcpErrSendFailed, "Sending \"Gate_Connect\" failed.");
        return -1;
    }
    ZcpPacket* result = client_->WaitForResult(kZcpKind_Word, timeouts_.connectMs, status_, error);
    if (!result) return -1;
    uint16_t id = 0;
    if (!result->ReadUInt16(&id)) {
        SetError(error, kZcpErrInvalidResponse, kInvalidResponse);
        return -1;
    }
    // An id of 0xFFFF becomes -1, which callers take as a failed connect.
    return int16_t(id);
}

ZgsClientGate* ZgsClient::OpenGate(const char* port, const char* options, ErrorEntry* error) {
    const int16_t id = GateConnect(port, options, error);
    if (id == -1) return nullptr;
    platform::CriticalSectionLock hold(lock_);
    // The client owns the gate, and the caller gets a borrowed pointer.
    gates_.push_back(std::unique_ptr<ZgsClientGate>(new ZgsClientGate(this, port, id)));
    return gates_.back().get();
}

bool ZgsClient::CloseGate(ZgsClientGate* gate) {
    if (!gate) return false;
    // Done before the client's lock is taken: Close locks the gate and then, in Pump, the client.
    // The reverse order here could deadlock with a thread inside a gate call.
    const bool closed = gate->Close();
    platform::CriticalSectionLock hold(lock_);
    std::unique_ptr<ZgsClientGate> doomed;
    for (auto it = gates_.begin(); it != gates_.end(); ++it) {
        if (it->get() == gate) {
            doomed = std::move(*it);
            gates_.erase(it);
            break;
        }
    }
    // Tells whether the instrument confirmed the close. The gate is removed either way.
    return closed;
}

bool ZgsClient::GetGatePorts(std::vector<ZgsGatePort>& list, ErrorEntry* error) {
    platform::CriticalSectionLock hold(lock_);
    if (!client_) {
        SetError(error, kZcpErrSendFailed, "No instrument link.");
        return false;
    }
    client_->FlushReader();
    if (!client_->SendCommand(kZgsPortsCommand)) {
        SetError(error, kZcpErrSendFailed, "Sending \"Gate_Ports\" failed.");
        return false;
    }
    ZcpPacket* result = client_->WaitForResult(kZcpKind_String, timeouts_.portsMs, status_, error);
    if (!result) return false;
    // The answer is a run of name and description pairs. They are appended to list, which is not
    // cleared first, and a name without a description fails the call but leaves the earlier pairs
    // in place.
    while (result->Remaining() > 0) {
        const char* name = result->ReadStringInPlace();
        const char* description = name ? result->ReadStringInPlace() : nullptr;
        if (!description) {
            SetError(error, kZcpErrInvalidResponse, kInvalidResponse);
            return false;
        }
        list.push_back({name, description});
    }
    return true;
}

// True when an answer arrived; false on a refusal or when the time is up. With milliseconds = 0 it
// makes one pass over the waiting packets and does not sleep. A null answer means that the packet
// is consumed and its content dropped.
bool ZgsClient::Pump(uint32_t milliseconds, ZgsAnswer* answer) {
    platform::Stopwatch watch;
    for (;;) {
        {
            // Held for one pass and released before the sleep, so that other threads can use the
            // client while this one waits.
            platform::CriticalSectionLock hold(lock_);
            while (channel_ && channel_->Poll()) {
                ZcpPacket* packet = channel_->GetPacket();
                if (!packet) break;
                const uint8_t subtype = packet->Subtype();
                if (subtype == kZgsReceived) {
                    uint16_t id = 0;
                    ZgsClientGate* target = nullptr;
                    if (packet->ReadUInt16(&id)) {
                        for (auto& gate : gates_) {
                            // A gate that is not connected holds -1: it takes no data.
                            if (int16_t(id) != -1 && gate->id_.load() == int16_t(id)) {
                                target = gate.get();
                                break;
                            }
                        }
                    }
                    if (target) {
                        target->Receive(packet->Cursor(), packet->Remaining());
                    } else {
                        ++droppedPackets_;
                        Log(LogLevel::Debug, "gate", "dropped %u received bytes for gate id %d",
                            unsigned(packet->Length()), int(int16_t(id)));
                    }
                    continue;
                }
                // A refusal ends the wait at once instead of letting it run to the limit. The
                // caller sees the same false as for a timeout.
                if (subtype == kZgsRefused) return false;
                if (answer) {
                    answer->subtype = subtype;
                    // The full packet length, although head keeps only the first bytes. Value
                    // relies on it to tell a short answer from one that really holds zeros.
                    answer->length = packet->Length();
                    std::memset(answer->head, 0, sizeof answer->head);
                    packet->Read(answer->head, std::min<uint32_t>(packet->Remaining(), sizeof answer->head));
                }
                return true;
            }
        }
        if (milliseconds == 0) return false;
        platform::SleepMs(1);
        if (watch.ElapsedMs() > milliseconds) return false;
    }
}

}  // namespace tessaro
