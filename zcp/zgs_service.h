// The service side of the gate protocol (zcp/zgs_protocol.h): a table of local ports,
// each reached as an ICommunicationStreamRS232 through an opener, offered to hosts by
// name. It answers "Gate_Ports" and "Gate_Connect", carries out the type-115 requests on
// the opened streams and sends what the ports receive back as 115/121 packets.
//
// Two forms share the packet format:
// - GatePortService: one connection, no lock, no thread. Its owner calls Forward from its
//   own loop to send what the ports received (the simulated instrument does on its tick).
// - GatePortServer: several connections, one lock, a forwarding thread (Start/Stop) that
//   is woken by ports that signal their data and polls the others, sending each port's
//   data to the connection that opened it; optionally a port already open is taken over.
//
// A connection is the packet writer that answers reach the host through (not owned). The
// opener and its streams are not owned either; a stream is handed back to the opener's
// Close when its port closes. Requests for a gate id whose port is not open are refused
// (102) and never reach a stream. Command errors go out as error results with their code
// and text; request failures as 102 without a text. Nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/communication_stream.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"
#include "zcp/zcp_packet.h"
#include "zcp/zcp_responder.h"
#include "zcp/zgs_protocol.h"

namespace tessaro {

// Supplied by the owner of a service.
class IGatePortOpener {
public:
    // The port's stream, or null when it cannot be opened. flags is set non-zero when
    // the port is a serial line whose break and baud rate can be set.
    virtual ICommunicationStreamRS232* Open(const char* name, uint32_t* flags) = 0;
    // Closes and releases a stream that Open gave.
    virtual void Close(const char* name, ICommunicationStreamRS232* stream) = 0;
    // Asks the stream to set event when data arrives (threshold bytes held, or the
    // delimiter received); a null event withdraws the request. True when the stream
    // will signal; a stream that answers false is polled.
    virtual bool SetDataNotify(ICommunicationStreamRS232* stream, platform::Event* event,
                               uint32_t threshold, uint16_t delimiter) {
        return false;
    }

protected:
    ~IGatePortOpener() = default;
};

struct GatePortEntry {
    int16_t gateId = -1;  // -1 while closed, else the entry's index
    std::string name;
    std::string description;
    uint32_t flags = 0;  // from Open: non-zero for a serial line
    ICommunicationStreamRS232* stream = nullptr;

    bool IsOpen() const { return stream != nullptr; }
};

// Data bytes of one 115/121 packet, behind the gate id.
inline constexpr uint32_t kGateForwardChunk = 510;

class GatePortService {
public:
    GatePortService() = default;
    // Closes the ports still open.
    ~GatePortService();
    GatePortService(const GatePortService&) = delete;
    GatePortService& operator=(const GatePortService&) = delete;

    // Binds the connection and the opener and enables the service.
    void Init(IZcpWriter* connection, IGatePortOpener* opener);
    void SetEnabled(bool on) { enabled_ = on; }
    // Appends a closed port.
    void AddPort(const char* name, const char* description);

    // The packet's cursor stands behind the command name. True when the command was
    // "Gate_Ports" or "Gate_Connect" (letter case ignored), which is then answered.
    bool HandleCommand(const char* name, ZcpPacket& packet);
    // True when the packet was a gate request for this service (then handled); false
    // while disabled, for other packet types and for subtypes that are no request.
    bool HandlePacket(ZcpPacket& packet);
    // Reads what every open port received (at most kGateForwardChunk bytes a port) and
    // sends it as 115/121; the number of bytes sent.
    uint32_t Forward();
    // Closes every open port without answers.
    void CloseAll();

    const std::vector<GatePortEntry>& Ports() const { return ports_; }

private:
    void ClosePort(GatePortEntry& entry);

    IZcpWriter* connection_ = nullptr;
    IGatePortOpener* opener_ = nullptr;
    bool enabled_ = false;
    std::vector<GatePortEntry> ports_;
    ZcpResponder answer_;  // the result senders, on the connection
    uint8_t forward_[2 + kGateForwardChunk] = {};
};

class GatePortServer {
public:
    static constexpr uint32_t kStopTimeoutMs = 10000;
    static constexpr uint32_t kNotifyThreshold = 128;
    static constexpr uint16_t kNotifyDelimiter = 0xFD0D;

    GatePortServer() = default;
    // Stops the forwarding thread and closes every port.
    ~GatePortServer();
    GatePortServer(const GatePortServer&) = delete;
    GatePortServer& operator=(const GatePortServer&) = delete;

    // Binds the opener; no port open, take-over off, active.
    void Init(IGatePortOpener* opener);
    void AddPort(const char* name, const char* description);
    // Clearing the flag closes every open port; requests are ignored while inactive.
    void SetActive(bool on);
    // A "Gate_Connect" for an open port closes it and opens it anew for the asker.
    void SetTakeOver(bool on);

    // As GatePortService's, for the connection the packet came on.
    bool HandleCommand(const char* name, ZcpPacket& packet, IZcpWriter* connection);
    // Requests are carried out only for the connection that opened the port; others
    // are refused.
    bool HandlePacket(ZcpPacket& packet, IZcpWriter* connection);

    // Closes every open port this connection owns (all open ports for null), without
    // answers; call it when a connection goes.
    void ClosePorts(IZcpWriter* connection);
    // Whether the first port of that name (letter case ignored) is open; false for a
    // name no port has.
    bool IsPortOpen(const char* name);
    uint32_t OpenPortCount();
    // One forwarding pass over the open ports: each one's data to its owner as 115/121.
    // The number of bytes sent.
    uint32_t Forward();
    // Closes every port and empties the table.
    void Clear();

    // The forwarding thread. Start: false when it runs already or cannot be created.
    bool Start();
    // Clears, then asks the thread to end and waits up to kStopTimeoutMs; true when it
    // has ended (also when it never ran).
    bool Stop();
    // Forwarding passes made by the thread since Start.
    uint64_t Passes();

    // How long the forwarding thread sleeps between passes: 10 ms while a port must be
    // polled or the previous pass sent more than 200 bytes, else 40 ms while a port is
    // open, else 10000 ms.
    static uint32_t ForwardWaitMs(uint32_t polledPorts, uint32_t openPorts, uint32_t lastSent);

private:
    struct Port : GatePortEntry {
        bool notified = false;
        IZcpWriter* owner = nullptr;
    };

    void ClosePortLocked(Port& port);
    void Run();
    void Answer(IZcpWriter* connection, uint8_t subtype);

    platform::CriticalSection lock_;
    IGatePortOpener* opener_ = nullptr;
    bool active_ = false;
    bool takeOver_ = false;
    std::vector<Port> ports_;
    uint32_t polled_ = 0;
    uint32_t open_ = 0;
    uint64_t passes_ = 0;
    ZcpResponder answer_;  // the result senders, bound to the asking connection
    uint8_t forward_[2 + kGateForwardChunk] = {};
    platform::Event dataArrived_{platform::Event::Mode::Manual};
    platform::Event stop_{platform::Event::Mode::Manual};
    platform::Event stopped_{platform::Event::Mode::Manual, true};
    platform::Thread thread_;
};

}  // namespace tessaro
