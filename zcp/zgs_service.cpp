/*
 * Serves serial ports to a host over ZCP: a connect command finds a port by name, has the opener
 * supply its stream, and answers with the port's table index as gate id. Later type-115 packets
 * carry that id and are carried out on the stream until a close hands it back to the opener.
 * Received bytes travel the other way when Forward reads the open streams and sends them as 121
 * packets. GatePortService does this for one connection and takes no lock; GatePortServer shares
 * one table among several connections under a lock, remembers which connection owns each open
 * port, and can forward on its own thread.
 */
#include "zcp/zgs_service.h"

#include <cstring>

#include "base/text.h"

namespace tessaro {

namespace {

// The data-type bits of a command that carries texts.
constexpr uint8_t kTextArguments = 1 << 3;

// Only host-to-service subtypes count. Answers such as 101 or 121 give false, so the packet
// handlers leave those packets unconsumed.
bool IsRequest(uint8_t subtype) {
    switch (subtype) {
    case kZgsBreak:
    case kZgsSetBaud:
    case kZgsGetBaud:
    case kZgsClose:
    case kZgsDrain:
    case kZgsData:
    case kZgsLineFormat:
        return true;
    default:
        return false;
    }
}

// The first port of that name, letter case ignored; -1 for none.
template <class Ports>
int FindPort(const Ports& ports, const char* name) {
    // TextDiffersNoCase is false for equal texts, hence the negation. With duplicate names the
    // first entry wins, so a later one can't be reached by name.
    for (size_t i = 0; i < ports.size(); ++i) {
        if (!TextDiffersNoCase(ports[i].name.c_str(), name)) return int(i);
    }
    return -1;
}

// The packet serves only as a buffer to lay out name and description pairs; its payload alone is
// passed on as the result. An empty table gives an empty payload.
template <class Ports>
void SendPortList(const Ports& ports, ZcpResponder& answer) {
    ZcpPacket list;
    list.Begin(kZcp_ResultPacket, 0, 0);
    for (const GatePortEntry& port : ports) {
        list.WriteString(port.name.c_str());
        list.WriteString(port.description.c_str());
    }
    answer.SendResult(nullptr, kZcpKind_String, list.Data(), list.WrittenSize(), kZcpResult_OnePacket);
}

// Low byte first, as the protocol's payloads are little-endian: id 300 (0x012C) goes out as 2C 01.
void SendGateId(ZcpResponder& answer, int16_t id) {
    const uint8_t bytes[2] = {uint8_t(uint16_t(id)), uint8_t(uint16_t(id) >> 8)};
    answer.SendResult(nullptr, kZcpKind_Word, bytes, sizeof bytes, kZcpResult_OnePacket);
}

// Reads the arguments of "Gate_Connect": the port name (the option text is read and
// ignored). Null when the packet does not carry both texts.
const char* ConnectArguments(ZcpPacket& packet) {
    // The data-type bits must be exactly the text bit; a command that combines texts with another
    // type is turned down before anything is read.
    if ((packet.Subtype() & kZcpCommand_CodeDataTypeMask) != kTextArguments) return nullptr;
    const char* name = packet.ReadStringInPlace();
    if (!name || !packet.ReadStringInPlace()) return nullptr;
    return name;
}

// Without a connection the answer is dropped silently, so callers need not check.
void SendAnswer(IZcpWriter* connection, uint8_t subtype, const void* data = nullptr,
                uint16_t length = 0) {
    if (connection) connection->Send(kZcp_GatePacket, subtype, data, length);
}

// Carries out a request other than the close on an open port and answers it.
void Execute(GatePortEntry& port, uint8_t subtype, ZcpPacket& packet, IZcpWriter* connection) {
    // Cases that return have finished their exchange; cases that break fall through to the refusal
    // at the end. The caller has already read the gate id, so the packet's cursor stands at the
    // request's own arguments.
    ICommunicationStreamRS232& stream = *port.stream;
    switch (subtype) {
    case kZgsData:
        // Data gets no answer, whether or not the stream took the bytes; an empty block is not
        // passed on.
        if (packet.Remaining() > 0) stream.Write(packet.Cursor(), packet.Remaining());
        return;
    case kZgsDrain:
        stream.DrainOutput();
        SendAnswer(connection, kZgsDone);
        return;
    case kZgsBreak: {
        uint32_t ms = 0;
        // A port opened with flags 0 refuses breaks, baud changes and baud queries, while data,
        // drain and line format still work. The length is checked before the line is touched: 2000
        // ms is carried out, 2001 is refused.
        if (!packet.ReadUInt32(&ms) || port.flags == 0 || ms > kZgsMaxBreakMs) break;
        stream.SetBreak(true);
        // Blocks the calling thread for the whole break; the confirmation is sent only after the
        // line is released.
        platform::SleepMs(ms);
        stream.SetBreak(false);
        SendAnswer(connection, kZgsDone);
        return;
    }
    case kZgsSetBaud: {
        uint32_t baud = 0;
        if (!packet.ReadUInt32(&baud) || port.flags == 0) break;
        stream.SetBaudRate(baud);
        SendAnswer(connection, kZgsDone);
        return;
    }
    case kZgsGetBaud: {
        if (port.flags == 0) break;
        const uint32_t baud = stream.GetBaudRate();
        // Little-endian: 115200 (0x0001C200) goes out as 00 C2 01 00.
        const uint8_t bytes[4] = {uint8_t(baud), uint8_t(baud >> 8), uint8_t(baud >> 16),
                                  uint8_t(baud >> 24)};
        SendAnswer(connection, kZgsBaudRate, bytes, sizeof bytes);
        return;
    }
    case kZgsLineFormat: {
        uint8_t format[3];
        if (!packet.Read(format, sizeof format)) break;
        // A format the port does not take is refused rather than confirmed.
        if (!stream.SetLineFormat(format[0], format[1], format[2])) break;
        SendAnswer(connection, kZgsDone);
        return;
    }
    default:
        break;
    }
    SendAnswer(connection, kZgsRefused);
}

}  // namespace

// ---- one connection -----------------------------------------------------------------------

GatePortService::~GatePortService() { CloseAll(); }

// The opener must outlive this object, because closing ports, also from the destructor, still
// calls it.
void GatePortService::Init(IZcpWriter* connection, IGatePortOpener* opener) {
    connection_ = connection;
    opener_ = opener;
    answer_.Attach(connection);
    enabled_ = true;
}

void GatePortService::AddPort(const char* name, const char* description) {
    GatePortEntry entry;
    entry.name = TextOrEmpty(name);
    entry.description = TextOrEmpty(description);
    ports_.push_back(std::move(entry));
}

// True means the command was recognised and answered, even with an error; false leaves it for
// another handler.
bool GatePortService::HandleCommand(const char* name, ZcpPacket& packet) {
    if (!TextDiffersNoCase(name, kZgsPortsCommand)) {
        SendPortList(ports_, answer_);
        return true;
    }
    if (TextDiffersNoCase(name, kZgsConnectCommand)) return false;
    const char* port = ConnectArguments(packet);
    if (!port) {
        answer_.SendError(kZgsErrInvalidParameters, kZgsTextInvalidParameters);
        return true;
    }
    const int index = FindPort(ports_, port);
    if (index < 0) {
        answer_.SendError(kZgsErrInvalidPort, kZgsTextInvalidPort);
        return true;
    }
    GatePortEntry& entry = ports_[size_t(index)];
    if (entry.IsOpen()) {
        answer_.SendError(kZgsErrPortOpen, kZgsTextPortOpen);
        return true;
    }
    uint32_t flags = 0;
    // A missing opener is reported like a failed open. The entry is filled only after success, so
    // a failed connect leaves the port closed and free for another try.
    ICommunicationStreamRS232* stream = opener_ ? opener_->Open(entry.name.c_str(), &flags) : nullptr;
    if (!stream) {
        answer_.SendError(kZgsErrOpenFailed, kZgsTextOpenFailed);
        return true;
    }
    entry.stream = stream;
    entry.flags = flags;
    entry.gateId = int16_t(index);
    SendGateId(answer_, entry.gateId);
    return true;
}

bool GatePortService::HandlePacket(ZcpPacket& packet) {
    if (!enabled_ || packet.Type() != kZcp_GatePacket || !IsRequest(packet.Subtype())) return false;
    uint16_t id = 0;
    // A packet too short for a gate id is consumed without an answer.
    if (!packet.ReadUInt16(&id)) return true;
    // The id indexes the table directly, so the range check must come before the entry is looked
    // at. Data for a closed port is refused too, although data on an open port gets no answer.
    if (id >= ports_.size() || !ports_[id].IsOpen()) {
        SendAnswer(connection_, kZgsRefused);
        return true;
    }
    if (packet.Subtype() == kZgsClose) {
        ClosePort(ports_[id]);
        SendAnswer(connection_, kZgsDone);
        return true;
    }
    Execute(ports_[id], packet.Subtype(), packet, connection_);
    return true;
}

uint32_t GatePortService::Forward() {
    if (!enabled_ || !connection_) return 0;
    uint32_t sent = 0;
    for (GatePortEntry& port : ports_) {
        if (!port.IsOpen()) continue;
        // Reads behind the first two bytes, which are kept for the gate id, so id and data go out
        // as one block without copying. One call takes at most one chunk per port.
        const uint32_t n = port.stream->ReadAvailable(forward_ + 2, kGateForwardChunk);
        if (n == 0) continue;
        forward_[0] = uint8_t(uint16_t(port.gateId));
        forward_[1] = uint8_t(uint16_t(port.gateId) >> 8);
        if (connection_->Send(kZcp_GatePacket, kZgsReceived, forward_, uint16_t(2 + n))) sent += n;
    }
    return sent;
}

void GatePortService::CloseAll() {
    for (GatePortEntry& port : ports_) {
        if (port.IsOpen()) ClosePort(port);
    }
}

// The entry is marked closed before the opener is called, so the stream pointer is saved first.
void GatePortService::ClosePort(GatePortEntry& entry) {
    ICommunicationStreamRS232* stream = entry.stream;
    entry.gateId = -1;
    entry.stream = nullptr;
    if (opener_) opener_->Close(entry.name.c_str(), stream);
}

// ---- several connections --------------------------------------------------------------------

GatePortServer::~GatePortServer() { Stop(); }

// The stopped event starts out set, so that Stop returns without waiting when no thread was ever
// started. The port table is left as it is.
void GatePortServer::Init(IGatePortOpener* opener) {
    platform::CriticalSectionLock hold(lock_);
    opener_ = opener;
    polled_ = 0;
    open_ = 0;
    takeOver_ = false;
    stop_.Reset();
    stopped_.Set();
    active_ = true;
}

void GatePortServer::AddPort(const char* name, const char* description) {
    platform::CriticalSectionLock hold(lock_);
    Port port;
    port.name = TextOrEmpty(name);
    port.description = TextOrEmpty(description);
    ports_.push_back(std::move(port));
}

// Switching off closes every connection's ports; switching on reopens none. While off, gate
// packets are not consumed, but a successful connect switches the server on again.
void GatePortServer::SetActive(bool on) {
    platform::CriticalSectionLock hold(lock_);
    if (on == active_) return;
    active_ = on;
    if (!on) ClosePorts(nullptr);
}

void GatePortServer::SetTakeOver(bool on) {
    platform::CriticalSectionLock hold(lock_);
    takeOver_ = on;
}

void GatePortServer::Answer(IZcpWriter* connection, uint8_t subtype) { SendAnswer(connection, subtype); }

bool GatePortServer::HandleCommand(const char* name, ZcpPacket& packet, IZcpWriter* connection) {
    platform::CriticalSectionLock hold(lock_);
    // One answer object serves all connections, so it is pointed at the caller before each use.
    answer_.Attach(connection);
    if (!TextDiffersNoCase(name, kZgsPortsCommand)) {
        SendPortList(ports_, answer_);
        return true;
    }
    if (TextDiffersNoCase(name, kZgsConnectCommand)) return false;
    const char* asked = ConnectArguments(packet);
    if (!asked) {
        answer_.SendError(kZgsErrInvalidParameters, kZgsTextInvalidParameters);
        return true;
    }
    const int index = FindPort(ports_, asked);
    if (index < 0) {
        answer_.SendError(kZgsErrInvalidPort, kZgsTextInvalidPort);
        return true;
    }
    if (ports_[size_t(index)].IsOpen()) {
        if (!takeOver_) {
            answer_.SendError(kZgsErrPortOpen, kZgsTextPortOpen);
            return true;
        }
        // The take-over closes the port before the new open is tried; the previous owner is sent
        // nothing here.
        ClosePortLocked(ports_[size_t(index)]);
    }
    // The opener runs without the lock: opening a port may take its time.
    const std::string portName = ports_[size_t(index)].name;
    uint32_t flags = 0;
    ICommunicationStreamRS232* stream = nullptr;
    {
        platform::CriticalSectionUnlock open(lock_);
        if (opener_) stream = opener_->Open(portName.c_str(), &flags);
    }
    // Another connection's command may have pointed the shared answer object at itself while the
    // lock was released.
    answer_.Attach(connection);
    if (!stream) {
        answer_.SendError(kZgsErrOpenFailed, kZgsTextOpenFailed);
        return true;
    }
    // The table may have changed meanwhile: another connection opened the port, or the
    // table was cleared.
    if (size_t(index) >= ports_.size() || ports_[size_t(index)].name != portName ||
        ports_[size_t(index)].IsOpen()) {
        // The stream just opened was never entered in the table, so it has to go back to the
        // opener here.
        if (opener_) opener_->Close(portName.c_str(), stream);
        answer_.SendError(kZgsErrPortOpen, kZgsTextPortOpen);
        return true;
    }
    Port& port = ports_[size_t(index)];
    port.stream = stream;
    port.flags = flags;
    port.gateId = int16_t(index);
    port.owner = connection;
    port.notified =
        opener_ && opener_->SetDataNotify(stream, &dataArrived_, kNotifyThreshold, kNotifyDelimiter);
    // A port whose opener can't signal arriving data is counted as polled, which makes the
    // forwarding thread look at it every 10 ms.
    if (!port.notified) ++polled_;
    ++open_;
    active_ = true;
    SendGateId(answer_, port.gateId);
    return true;
}

bool GatePortServer::HandlePacket(ZcpPacket& packet, IZcpWriter* connection) {
    platform::CriticalSectionLock hold(lock_);
    if (!active_ || packet.Type() != kZcp_GatePacket || !IsRequest(packet.Subtype())) return false;
    uint16_t id = 0;
    if (!packet.ReadUInt16(&id)) return true;
    // Gate ids are table indexes, so after a take-over the old and new owner hold the same id.
    // Comparing the owner keeps the old connection from using or closing the new one's port.
    if (id >= ports_.size() || !ports_[id].IsOpen() || ports_[id].owner != connection) {
        Answer(connection, kZgsRefused);
        return true;
    }
    if (packet.Subtype() == kZgsClose) {
        ClosePortLocked(ports_[id]);
        Answer(connection, kZgsDone);
        return true;
    }
    Execute(ports_[id], packet.Subtype(), packet, connection);
    return true;
}

void GatePortServer::ClosePortLocked(Port& port) {
    // The notification is withdrawn while the stream is still open. A port is either notified or
    // counted in polled_, so just one of the two is undone.
    if (port.notified) {
        if (opener_) opener_->SetDataNotify(port.stream, nullptr, 0, 0);
    } else if (polled_ > 0) {
        --polled_;
    }
    if (open_ > 0) --open_;
    ICommunicationStreamRS232* stream = port.stream;
    port.gateId = -1;
    port.stream = nullptr;
    port.notified = false;
    port.owner = nullptr;
    if (opener_) opener_->Close(port.name.c_str(), stream);
}

// A null connection means all ports. Callers may already hold the lock, as Clear and SetActive do,
// so it must be re-entrant. Owners are kept as plain pointers that Forward sends through, so a
// connection's ports must be closed before it is destroyed.
void GatePortServer::ClosePorts(IZcpWriter* connection) {
    platform::CriticalSectionLock hold(lock_);
    for (Port& port : ports_) {
        if (port.IsOpen() && (connection == nullptr || port.owner == connection)) ClosePortLocked(port);
    }
}

bool GatePortServer::IsPortOpen(const char* name) {
    platform::CriticalSectionLock hold(lock_);
    const int index = FindPort(ports_, name);
    return index >= 0 && ports_[size_t(index)].gateId != -1;
}

uint32_t GatePortServer::OpenPortCount() {
    platform::CriticalSectionLock hold(lock_);
    return open_;
}

uint32_t GatePortServer::Forward() {
    platform::CriticalSectionLock hold(lock_);
    uint32_t sent = 0;
    for (Port& port : ports_) {
        // A port opened without a connection has nobody to send to, so its bytes stay unread.
        if (!port.IsOpen() || !port.owner) continue;
        const uint32_t n = port.stream->ReadAvailable(forward_ + 2, kGateForwardChunk);
        if (n == 0) continue;
        forward_[0] = uint8_t(uint16_t(port.gateId));
        forward_[1] = uint8_t(uint16_t(port.gateId) >> 8);
        if (port.owner->Send(kZcp_GatePacket, kZgsReceived, forward_, uint16_t(2 + n))) sent += n;
    }
    return sent;
}

void GatePortServer::Clear() {
    platform::CriticalSectionLock hold(lock_);
    ClosePorts(nullptr);
    ports_.clear();
}

// Shortest wait when a port needs polling or the last pass moved more than 200 bytes. With no
// polled port and two open, 150 bytes sent gives 40 ms, 201 gives 10; with none open and little
// sent, 10 s.
uint32_t GatePortServer::ForwardWaitMs(uint32_t polledPorts, uint32_t openPorts, uint32_t lastSent) {
    if (polledPorts > 0 || lastSent > 200) return 10;
    if (openPorts > 0) return 40;
    return 10000;
}

bool GatePortServer::Start() {
    if (thread_.Created()) return false;
    stop_.Reset();
    // Reset before the thread exists, so its final signal can't be lost; set again if creation
    // fails, or Stop would wait for a thread that never ran.
    stopped_.Reset();
    if (!thread_.Create([this] { Run(); }, "gate-forward")) {
        stopped_.Set();
        return false;
    }
    return true;
}

void GatePortServer::Run() {
    uint32_t sent = 0;
    for (;;) {
        uint32_t polled = 0, open = 0;
        {
            platform::CriticalSectionLock hold(lock_);
            polled = polled_;
            open = open_;
        }
        // Waits without the lock, so commands and packets proceed meanwhile. The stop event is
        // second in the list, index 1, and cuts even the 10 s wait short.
        const int woke = platform::Event::WaitForAny({&dataArrived_, &stop_}, ForwardWaitMs(polled, open, sent));
        // Reset before reading the ports: data arriving during the pass sets the event again and
        // wakes the next wait.
        dataArrived_.Reset();
        {
            platform::CriticalSectionLock hold(lock_);
            ++passes_;
            sent = active_ ? Forward() : 0;
        }
        // Tested after the pass, so a stop still gets one last round of forwarding.
        if (woke == 1) break;
    }
    stopped_.Set();
}

uint64_t GatePortServer::Passes() {
    platform::CriticalSectionLock hold(lock_);
    return passes_;
}

// Ports are closed and the table emptied first, so ports must be added again before a restart. If
// the thread doesn't end in time it is not joined, and false tells the caller it may still be
// running.
bool GatePortServer::Stop() {
    Clear();
    stop_.Set();
    const bool ended = stopped_.Wait(kStopTimeoutMs);
    if (ended && thread_.Created()) thread_.Join();
    return ended;
}

}  // namespace tessaro
