// The gate client: opens the instrument's own serial ports (its GPS receiver, its
// compass) by name over an existing ZCP link and hands out each as a ZgsClientGate, an
// ICommunicationStreamRS232, so that a driver written for a local serial port runs
// unchanged over the instrument. Bytes written to a gate go out as 115/21 packets; bytes
// the port receives come back as 115/121 packets and are collected in the gate's receive
// ring. All gates of one link share one exclusive router channel (type 115) of the ZCP
// client; nothing reads that channel on its own: whichever gate operation pumps it files
// the data of every gate and takes the answer to its own request.
//
// Threads: Attach, Detach, OpenGate, CloseGate and GetGatePorts are called from one
// controlling thread while no gate operation runs. The stream operations of gates may run
// on any threads at once: each gate serialises its own under its gate lock; draining the
// channel (and the gate commands a reconnect sends) runs under the client lock inside;
// the ring has its own lock inside that. Lock order: gate, client, ring. The service's
// answers name no gate: requests that wait for one (baud rate, line format, drain, close)
// on two gates of one link belong on one thread, or one may take the other's answer.
//
// Ownership: the client owns its gates; a gate pointer stays valid until CloseGate or the
// client's destruction. The ZCP client and the status handler are not owned: detach (or
// destroy the gate client) before the ZCP client goes.
//
// Failures: gate commands fill an ErrorEntry (754 no answer, 514 malformed answer, the
// service's 577/578/580/753, or the ZCP client's own codes); stream operations answer
// false or 0. A gate whose link was attached anew reconnects by its name on next use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/error_entry.h"
#include "base/handlers.h"
#include "link/communication_stream.h"
#include "link/ring_buffer.h"
#include "platform/kernel/sync.h"
#include "zcp/zgs_protocol.h"

namespace tessaro {

class ZcpClient;
class ZcpQueueReader;
class ZgsClient;

// The queue sizes of the gate's router use.
inline constexpr uint32_t kZgsDefaultQueueSize = 64000;
inline constexpr uint32_t kZgsChannelQueueSize = 64000;
// Usable bytes of a gate's receive ring; a full ring drops its oldest bytes.
inline constexpr uint32_t kZgsReceiveRingSize = 16384;

// How long each exchange waits for its answer.
struct ZgsTimeouts {
    uint32_t connectMs = 6000;    // "Gate_Connect"
    uint32_t portsMs = 4000;      // "Gate_Ports"
    uint32_t requestMs = 4000;    // baud-rate change, line format, drain
    uint32_t baudQueryMs = 2000;  // baud-rate query
    uint32_t closeMs = 1000;      // close
};

// One port the service offers (an entry of "Gate_Ports").
struct ZgsGatePort {
    std::string name;
    std::string description;
};

// The answer a pump took from the channel: its subtype and the first bytes of its payload
// (copied, since another gate's pump may read the channel right after).
struct ZgsAnswer {
    uint8_t subtype = 0;
    uint16_t length = 0;  // the whole payload's length
    uint8_t head[4] = {};

    // The uint32 of an answer that carries at least 4 payload bytes.
    bool Value(uint32_t* out) const;
};

// WaitForBytes takes its time-out as a 16-bit count of milliseconds, as the serial port
// does: 70000 ms wait 4464 ms.
inline constexpr uint32_t ZgsWaitLimitMs(uint32_t timeoutMs) { return timeoutMs & 0xFFFF; }

class ZgsClientGate final : public ICommunicationStreamRS232 {
public:
    ~ZgsClientGate() override;
    ZgsClientGate(const ZgsClientGate&) = delete;
    ZgsClientGate& operator=(const ZgsClientGate&) = delete;

    // Each operation first reconnects a gate whose link was attached anew, and fails
    // (false, 0, nothing done) when that fails or the gate was closed.
    // Write: 115/21 packets of at most kZgsMaxDataPerPacket bytes each; true only when
    // the writer took every packet.
    bool Write(const void* data, uint32_t n) override;
    // Never waits: files what the channel holds, then copies what the ring has (true
    // with got 0 when nothing is there).
    bool Read(void* buffer, uint32_t n, uint32_t* got) override;
    uint32_t BytesAvailable() override;
    uint32_t BytesPendingOut() override;  // always 0
    void DiscardInput() override;
    // Flushes the ZCP writer and asks the service to drain the port (answer not examined).
    void DrainOutput() override;
    // Not atomic as a whole: the gate lock is taken for each count, not for the wait.
    bool WaitForBytes(uint32_t n, uint32_t timeoutMs) override;
    uint32_t ReadAvailable(void* buffer, uint32_t max) override;

    void SetBreak(bool on) override {}  // the gate sends no breaks
    // The rate is kept (and answered by GetBaudRate without a request) once the service
    // confirmed it.
    void SetBaudRate(uint32_t baud) override;
    uint32_t GetBaudRate() override;
    // Parity codes above 4 go out as 0 (none). True when the service confirmed.
    bool SetLineFormat(uint8_t parity, uint8_t dataBits, uint8_t stopBits) override;

    // Connects again by the stored name on the current link; the error is discarded.
    bool Reconnect();
    // Sends the close and waits for its answer; afterwards the gate can never reconnect.
    // True only when the service confirmed. A gate that is not connected, or was closed,
    // answers false and stays as it is.
    bool Close();

    const std::string& PortName() const { return name_; }
    int16_t GateId() const { return id_.load(); }
    bool IsConnected() const { return id_.load() != -1; }
    // Received bytes the full ring dropped.
    uint64_t DroppedBytes() { return ring_.DroppedCount(); }

private:
    friend class ZgsClient;
    ZgsClientGate(ZgsClient* owner, const char* name, int16_t id);

    // Under the gate lock: reconnects when needed; false when the gate cannot be used.
    bool Usable();
    bool Send(uint8_t subtype, const void* data, uint32_t n);
    bool SendWithId(uint8_t subtype, const void* extra, uint32_t n);
    // Stores bytes from the channel (client lock held).
    void Receive(const uint8_t* data, uint32_t n) { ring_.Write(data, n); }

    platform::CriticalSection lock_;
    RingBuffer ring_;
    ZgsClient* owner_;  // null once closed
    std::string name_;
    std::atomic<int16_t> id_;  // -1: not connected
    uint32_t cachedBaud_ = 0;
    std::vector<uint8_t> out_;  // the packet being sent: gate id, then the bytes
};

class ZgsClient {
public:
    ZgsClient() = default;
    // Detaches and destroys every gate.
    ~ZgsClient();
    ZgsClient(const ZgsClient&) = delete;
    ZgsClient& operator=(const ZgsClient&) = delete;

    // Binds the client to a ZCP client (null: none). When it was bound already, every
    // gate becomes disconnected (kept, with its name: it reconnects on use) and the old
    // channel is closed. With a client, enables its router (64000-byte default queue) and
    // opens the exclusive type-115 channel (64000 bytes).
    void Attach(ZcpClient* client, IStatusHandler* status);
    // Closes every gate, closes the channel and forgets the ZCP client. Answers true.
    bool Detach();

    // Sends "Gate_Connect" and waits for the gate id; -1 with the error on failure.
    int16_t GateConnect(const char* port, const char* options, ErrorEntry* error);
    // A connected gate for the port, owned by this client; null with the error.
    ZgsClientGate* OpenGate(const char* port, const char* options, ErrorEntry* error);
    // Closes the gate and destroys it whatever the close answered; the close's result.
    bool CloseGate(ZgsClientGate* gate);
    // Appends the ports the service offers. False with the error on failure; pairs read
    // before a malformed one stay in the list.
    bool GetGatePorts(std::vector<ZgsGatePort>& list, ErrorEntry* error);

    // Drains the channel: data goes into the rings of the gates it names, a refusal (102)
    // ends the pump with false, any other packet is copied into answer (when given) and
    // ends it with true. Waits up to milliseconds (0: one pass) for such a packet.
    bool Pump(uint32_t milliseconds, ZgsAnswer* answer);

    // Tests shorten the waits.
    void SetTimeouts(const ZgsTimeouts& timeouts) { timeouts_ = timeouts; }
    const ZgsTimeouts& Timeouts() const { return timeouts_; }

    ZcpClient* GetZcpClient() { return client_; }
    size_t GateCount() const { return gates_.size(); }
    // 121 packets dropped for naming no open gate or being too short, and their bytes.
    uint64_t DroppedPackets() const { return droppedPackets_.load(); }

private:
    friend class ZgsClientGate;

    void CloseChannel();

    ZcpClient* client_ = nullptr;
    IStatusHandler* status_ = nullptr;
    ZcpQueueReader* channel_ = nullptr;
    std::vector<std::unique_ptr<ZgsClientGate>> gates_;
    platform::CriticalSection lock_;  // the channel, the gate list, the gate commands
    ZgsTimeouts timeouts_;
    std::atomic<uint64_t> droppedPackets_{0};
};

}  // namespace tessaro
