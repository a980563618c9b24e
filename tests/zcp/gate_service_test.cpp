// The gate port service in both forms, driven by real gate clients through in-process
// loopbacks: one connection per loopback, the service answering on the connection the
// request came on, the multi-connection server's forwarding thread sending each port's
// data to the connection that opened it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/stopwatch.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_loopback.h"
#include "zcp/zgs_client.h"
#include "zcp/zgs_service.h"

namespace tessaro {

namespace {

// Tests the condition every 2 ms until it holds or the time is up. The condition comes before the
// clock, so one that already holds costs no wait. It may run many times, and ReadAll uses that to
// collect data as a side effect.
template <class Condition>
bool Eventually(Condition condition, uint32_t ms = 3000) {
    platform::Stopwatch watch;
    while (!condition()) {
        if (watch.ElapsedMs() > ms) return false;
        platform::SleepMs(2);
    }
    return true;
}

// A local port: bytes pushed by the test are what it received; what it is sent is kept.
class MemoryPort final : public ICommunicationStreamRS232 {
public:
    // Plays the device side of the port. The event is set under the same lock that SetNotify
    // takes, so it cannot be withdrawn between the test of the pointer and the call on it.
    void Push(const std::string& bytes) {
        platform::CriticalSectionLock hold(lock_);
        input_ += bytes;
        if (notify_) notify_->Set();
    }
    std::string Written() {
        platform::CriticalSectionLock hold(lock_);
        return written_;
    }
    uint32_t Breaks() {
        platform::CriticalSectionLock hold(lock_);
        return breaks_;
    }
    void SetNotify(platform::Event* event) {
        platform::CriticalSectionLock hold(lock_);
        notify_ = event;
    }

    bool Write(const void* data, uint32_t n) override {
        platform::CriticalSectionLock hold(lock_);
        written_.append(static_cast<const char*>(data), n);
        return true;
    }
    // Succeeds even when nothing is there; the count then says 0.
    bool Read(void* buffer, uint32_t n, uint32_t* got) override {
        *got = ReadAvailable(buffer, n);
        return true;
    }
    uint32_t BytesAvailable() override {
        platform::CriticalSectionLock hold(lock_);
        return uint32_t(input_.size());
    }
    uint32_t BytesPendingOut() override { return 0; }
    void DiscardInput() override {}
    void DrainOutput() override {}
    // Does not wait: it compares what has already been pushed and returns at once. It holds no
    // lock itself, since BytesAvailable takes it.
    bool WaitForBytes(uint32_t n, uint32_t) override { return BytesAvailable() >= n; }
    // Takes at most max bytes from the front and leaves the rest for the next call, so a long push
    // can be drained in pieces without losing order.
    uint32_t ReadAvailable(void* buffer, uint32_t max) override {
        platform::CriticalSectionLock hold(lock_);
        const uint32_t n = std::min<uint32_t>(max, uint32_t(input_.size()));
        input_.copy(static_cast<char*>(buffer), n);
        input_.erase(0, n);
        return n;
    }
    // Counts only the start of a break, so one on and off pair counts as one.
    void SetBreak(bool on) override {
        platform::CriticalSectionLock hold(lock_);
        if (on) ++breaks_;
    }
    void SetBaudRate(uint32_t baud) override {
        platform::CriticalSectionLock hold(lock_);
        baud_ = baud;
    }
    uint32_t GetBaudRate() override {
        platform::CriticalSectionLock hold(lock_);
        return baud_;
    }
    bool SetLineFormat(uint8_t, uint8_t, uint8_t) override { return true; }

private:
    // Guards every field below, as the test thread and the server's forwarding thread both reach
    // the port.
    platform::CriticalSection lock_;
    std::string input_;
    std::string written_;
    // The tests compare against this rate to prove that a refused request changed nothing.
    uint32_t baud_ = 4800;
    uint32_t breaks_ = 0;
    platform::Event* notify_ = nullptr;
};

// Opens MemoryPorts by name and logs what it is asked ("open GPS", "close GPS",
// "notify Compass 128 FD0D", "withdraw Compass").
class TestOpener final : public IGatePortOpener {
public:
    TestOpener() {
        // Naming a key is enough to create its port inside the map. GPS and gps are different keys
        // here, so the opener is case-sensitive although the service is not.
        for (const char* name : {"GPS", "Compass", "gps", "Aux"}) ports_[name];
    }
    MemoryPort& Port(const std::string& name) { return ports_[name]; }
    // At most one port offers notification; any other has to be polled by the service.
    void SetNotifying(const std::string& name) { notifying_ = name; }
    void SetSerial(bool on) { serial_ = on; }
    std::vector<std::string> Log() {
        platform::CriticalSectionLock hold(lock_);
        return log_;
    }

    // The log records the name as the service passes it. A client that asks for "gps" and yields
    // "open GPS" shows that the service uses the spelling of its own table.
    ICommunicationStreamRS232* Open(const char* name, uint32_t* flags) override {
        Note(std::string("open ") + name);
        *flags = serial_ ? 1 : 0;
        return &ports_[name];
    }
    void Close(const char* name, ICommunicationStreamRS232* stream) override {
        Note(std::string("close ") + name);
    }
    // Finds the port by its stream address, as no name is passed. False tells the service that
    // this port cannot notify; a null event withdraws an earlier notification.
    bool SetDataNotify(ICommunicationStreamRS232* stream, platform::Event* event, uint32_t threshold,
                       uint16_t delimiter) override {
        for (auto& [name, port] : ports_) {
            if (&port != stream || name != notifying_) continue;
            char text[64];
            std::snprintf(text, sizeof text, "notify %s %u %04X", name.c_str(), threshold, delimiter);
            Note(event ? text : "withdraw " + name);
            port.SetNotify(event);
            return true;
        }
        return false;
    }

private:
    void Note(const std::string& line) {
        platform::CriticalSectionLock hold(lock_);
        log_.push_back(line);
    }

    std::map<std::string, MemoryPort> ports_;  // filled before any thread runs
    std::string notifying_;
    bool serial_ = true;
    platform::CriticalSection lock_;
    std::vector<std::string> log_;
};

// Short limits, because several tests wait for an answer that must not come, and each such wait
// runs to its end.
ZgsTimeouts Quick() {
    ZgsTimeouts t;
    t.connectMs = t.portsMs = t.requestMs = t.baudQueryMs = t.closeMs = 300;
    return t;
}

// One host: a gate client whose link is a loopback into the server.
class ServerHost final : public IZcpPacketHandler {
public:
    explicit ServerHost(GatePortServer& server) : server_(server) {
        // The loopback is set up before the gate client attaches to one of its ends. This host
        // handles the packets that reach the service side.
        loop.Setup(this, 1 << 17);
        zgs.SetTimeouts(Quick());
        zgs.Attach(&client, nullptr);
    }
    // Commands are told apart by the name read from the packet, and one without a readable name is
    // dropped. The answering client's writer goes along because the server uses it both to reply
    // and to know whose port is whose.
    void HandlePacket(ZcpPacket& packet, ZcpClient& answer) override {
        if (packet.Type() == kZcp_CommandPacket) {
            const char* name = packet.ReadStringInPlace();
            if (name) server_.HandleCommand(name, packet, answer.GetWriter());
            return;
        }
        server_.HandlePacket(packet, answer.GetWriter());
    }
    // The same writer that HandlePacket passes on, so ClosePorts can be given it as the key of
    // this connection.
    IZcpWriter* Connection() { return loop.ClientA().GetWriter(); }
    ZgsClientGate* Open(const char* name, uint32_t* code = nullptr) {
        ErrorEntry error;
        ZgsClientGate* gate = zgs.OpenGate(name, "", &error);
        if (code) *code = error.code;
        return gate;
    }
    // Sends a raw request and answers the subtype of its answer (0: none or refused).
    uint8_t Request(uint8_t subtype, int16_t id, uint32_t value) {
        // Two bytes of gate id and four of value, both lowest byte first. The id is cast to
        // unsigned before the shift so that a negative one does not spread its sign.
        const uint8_t bytes[6] = {uint8_t(id), uint8_t(uint16_t(id) >> 8), uint8_t(value),
                                  uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        client.GetWriter()->Send(kZcp_GatePacket, subtype, bytes, sizeof bytes);
        ZgsAnswer answer;
        // Pump fails on a refusal as well as on a timeout, so a 0 does not tell the two apart.
        return zgs.Pump(300, &answer) ? answer.subtype : 0;
    }

    ZcpLoopback loop;
    // Refers into the loopback and so has to be declared after it.
    ZcpClient& client = loop.ClientB();
    ZgsClient zgs;

private:
    GatePortServer& server_;
};

// Gathers data until at least n bytes are in or Eventually gives up. It may return fewer or more
// than n, so callers compare the whole string and catch lost as well as surplus bytes.
std::string ReadAll(ZgsClientGate& gate, size_t n) {
    std::string out;
    Eventually([&] {
        char buffer[256];
        uint32_t got = 0;
        gate.Read(buffer, sizeof buffer, &got);
        out.append(buffer, got);
        return out.size() >= n;
    });
    return out;
}

class GateServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.Init(&opener);
        // The order of the calls fixes the gate ids: GPS is 0 and Compass is 1. The raw requests
        // in the tests rely on that.
        server.AddPort("GPS", "GPS receiver");
        server.AddPort("Compass", "Compass");
        a = std::make_unique<ServerHost>(server);
        b = std::make_unique<ServerHost>(server);
    }
    // The server's thread must have ended before the hosts go, because it writes to their
    // loopbacks and the members would otherwise be destroyed hosts first.
    void TearDown() override {
        a->zgs.Detach();
        b->zgs.Detach();
        server.Stop();
    }

    TestOpener opener;
    GatePortServer server;
    std::unique_ptr<ServerHost> a;
    std::unique_ptr<ServerHost> b;
};

TEST_F(GateServerTest, EachConnectionGetsTheDataOfThePortItOpened) {
    ZgsClientGate* gps = a->Open("GPS");
    // Lower case on purpose: names match without regard to case.
    ZgsClientGate* compass = b->Open("compass");
    ASSERT_NE(gps, nullptr);
    ASSERT_NE(compass, nullptr);
    EXPECT_EQ(gps->GateId(), 0);
    // This is the first gate of its connection and still gets 1, so ids come from the shared port
    // table and are not counted per connection.
    EXPECT_EQ(compass->GateId(), 1);
    EXPECT_EQ(server.OpenPortCount(), 2u);
    ASSERT_TRUE(server.Start());

    opener.Port("GPS").Push("$GPGGA for a\r\n");
    opener.Port("Compass").Push("$HCHDT for b\r\n");
    EXPECT_EQ(ReadAll(*gps, 14), "$GPGGA for a\r\n");
    EXPECT_EQ(ReadAll(*compass, 14), "$HCHDT for b\r\n");
    // More than one packet's worth goes out in 510-byte packets, in order.
    std::string many;
    // 10 lines of 10 bytes, 90 of 11 and 200 of 12 make 3490 bytes, which need at least seven
    // packets.
    for (int i = 0; i < 300; ++i) many += "$GPVTG," + std::to_string(i) + "\r\n";
    opener.Port("GPS").Push(many);
    EXPECT_EQ(ReadAll(*gps, many.size()), many);
    // Nothing of the first connection's port reached the second one.
    EXPECT_EQ(compass->BytesAvailable(), 0u);

    EXPECT_TRUE(gps->Write("cmd\r\n", 5));
    EXPECT_TRUE(Eventually([&] { return opener.Port("GPS").Written() == "cmd\r\n"; }));

    // The second connection cannot reach the first one's port, nor open it again.
    EXPECT_EQ(b->Request(kZgsSetBaud, 0, 9600), 0);
    EXPECT_EQ(b->Request(kZgsClose, 0, 0), 0);
    EXPECT_EQ(opener.Port("GPS").GetBaudRate(), 4800u);
    EXPECT_TRUE(server.IsPortOpen("gps"));
    uint32_t code = 0;
    EXPECT_EQ(b->Open("GPS", &code), nullptr);
    EXPECT_EQ(code, kZgsErrPortOpen);

    gps->SetBaudRate(9600);
    EXPECT_EQ(gps->GetBaudRate(), 9600u);
    EXPECT_EQ(opener.Port("GPS").GetBaudRate(), 9600u);
}

TEST_F(GateServerTest, TakeOverMovesAnOpenPortToTheNewConnection) {
    ZgsClientGate* first = a->Open("GPS");
    ASSERT_NE(first, nullptr);
    // Without this the second open would end in kZgsErrPortOpen, as in the test before.
    server.SetTakeOver(true);
    ZgsClientGate* second = b->Open("gps");
    ASSERT_NE(second, nullptr);
    // The port is closed for the old owner before it is opened for the new one; it does not simply
    // change hands while open.
    EXPECT_EQ(opener.Log(), (std::vector<std::string>{"open GPS", "close GPS", "open GPS"}));
    EXPECT_EQ(server.OpenPortCount(), 1u);
    // The first owner's requests are refused now; the data goes to the new owner.
    EXPECT_FALSE(first->SetLineFormat(kParityNone, 8, 1));
    EXPECT_TRUE(second->SetLineFormat(kParityNone, 8, 1));
    ASSERT_TRUE(server.Start());
    opener.Port("GPS").Push("$GPGGA\r\n");
    EXPECT_EQ(ReadAll(*second, 8), "$GPGGA\r\n");
    EXPECT_EQ(first->BytesAvailable(), 0u);
}

TEST_F(GateServerTest, PortsCloseWithTheirConnectionAndWhenInactive) {
    // Only the compass can notify, so the log below has no notify line for the GPS port.
    opener.SetNotifying("Compass");
    ASSERT_NE(a->Open("GPS"), nullptr);
    ZgsClientGate* compass = b->Open("Compass");
    ASSERT_NE(compass, nullptr);
    // Ends the ports of this one connection, as when its link is lost; the other connection's port
    // stays open.
    server.ClosePorts(a->Connection());
    EXPECT_FALSE(server.IsPortOpen("GPS"));
    EXPECT_TRUE(server.IsPortOpen("COMPASS"));
    EXPECT_FALSE(server.IsPortOpen("Nothing"));
    EXPECT_EQ(server.OpenPortCount(), 1u);

    // Inactive: every port closes and requests go unanswered.
    server.SetActive(false);
    EXPECT_EQ(server.OpenPortCount(), 0u);
    EXPECT_EQ(b->Request(kZgsGetBaud, 1, 0), 0);
    // The notification is withdrawn before the stream is closed, so the port does not keep an
    // event it could still set after the close. This order must survive any change to closing.
    EXPECT_EQ(opener.Log(), (std::vector<std::string>{"open GPS", "open Compass", "notify Compass 128 FD0D",
                                                      "close GPS", "withdraw Compass", "close Compass"}));
    // A successful open makes it active again.
    ZgsClientGate* again = a->Open("GPS");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetBaudRate(), 4800u);
}

TEST_F(GateServerTest, BreakIsCarriedOutUpToTwoSeconds) {
    ZgsClientGate* gps = a->Open("GPS");
    ASSERT_NE(gps, nullptr);
    // One millisecond over the limit is refused outright and not shortened, and no break is
    // started.
    EXPECT_EQ(a->Request(kZgsBreak, 0, kZgsMaxBreakMs + 1), 0);
    EXPECT_EQ(opener.Port("GPS").Breaks(), 0u);
    EXPECT_EQ(a->Request(kZgsBreak, 0, 5), kZgsDone);
    EXPECT_EQ(opener.Port("GPS").Breaks(), 1u);
    // A request too short for its value is refused.
    const uint8_t idOnly[2] = {0, 0};
    // Sent by hand because Request fills in all six bytes. Two bytes hold the id and leave none
    // for the rate.
    a->client.GetWriter()->Send(kZcp_GatePacket, kZgsSetBaud, idOnly, 2);
    EXPECT_FALSE(a->zgs.Pump(300, nullptr));
    EXPECT_EQ(opener.Port("GPS").GetBaudRate(), 4800u);
}

TEST_F(GateServerTest, ThreadWaitsLongerWhenNothingMustBePolled) {
    struct Case {
        // In order: ports that must be polled, ports open in all, bytes sent in the last round,
        // and the expected wait in milliseconds. 201 against 200 marks the edge at which a busy
        // port shortens the wait.
        uint32_t polled, open, lastSent, wait;
    };
    const Case cases[] = {
        {0, 0, 0, 10000},  // nothing open
        {0, 1, 0, 40},     // a notified port
        {0, 1, 201, 10},   // a notified port that just sent much
        {0, 1, 200, 40},
        {1, 1, 0, 10},     // a polled port
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GatePortServer::ForwardWaitMs(c.polled, c.open, c.lastSent), c.wait)
            << c.polled << " " << c.open << " " << c.lastSent;
    }
    // A notified port wakes the thread when data arrives.
    opener.SetNotifying("Compass");
    ZgsClientGate* compass = a->Open("Compass");
    ASSERT_NE(compass, nullptr);
    ASSERT_TRUE(server.Start());
    // A second Start is refused while the thread runs.
    EXPECT_FALSE(server.Start());
    opener.Port("Compass").Push("$HCHDT\r\n");
    EXPECT_EQ(ReadAll(*compass, 8), "$HCHDT\r\n");
    // Stopping also closes the ports. TearDown stops the server once more, so a repeated Stop has
    // to be harmless.
    EXPECT_TRUE(server.Stop());
    EXPECT_EQ(server.OpenPortCount(), 0u);
}

// ---- the single-connection form ----

class ServiceHost final : public IZcpPacketHandler {
public:
    ServiceHost() {
        // Comes first, because the service is then given the writer of one end and the gate client
        // is attached to the other.
        loop.Setup(this, 1 << 17);
        service.Init(loop.ClientA().GetWriter(), &opener);
        zgs.SetTimeouts(Quick());
        zgs.Attach(&client, nullptr);
    }
    ~ServiceHost() { zgs.Detach(); }
    // The answering client is ignored: the service has one connection, whose writer it received in
    // Init.
    void HandlePacket(ZcpPacket& packet, ZcpClient&) override {
        if (packet.Type() != kZcp_CommandPacket) {
            service.HandlePacket(packet);
            return;
        }
        const char* name = packet.ReadStringInPlace();
        if (name) service.HandleCommand(name, packet);
    }

    TestOpener opener;
    GatePortService service;
    ZcpLoopback loop;
    ZcpClient& client = loop.ClientB();
    ZgsClient zgs;
};

TEST(GatePortService, EmptyTableAnswersInvalidPort) {
    ServiceHost host;
    ErrorEntry error;
    EXPECT_EQ(host.zgs.OpenGate("GPS", "", &error), nullptr);
    EXPECT_EQ(error.code, kZgsErrInvalidPort);
    std::vector<ZgsGatePort> ports;
    // An empty list is a successful answer, whereas opening a port from the same empty table is an
    // error.
    EXPECT_TRUE(host.zgs.GetGatePorts(ports, &error));
    EXPECT_TRUE(ports.empty());
}

TEST(GatePortService, FirstOfTwoNamesEqualButForCaseIsOpened) {
    ServiceHost host;
    host.service.AddPort("gps", "first");
    host.service.AddPort("GPS", "second");
    ErrorEntry error;
    ZgsClientGate* gate = host.zgs.OpenGate("GPS", "", &error);
    ASSERT_NE(gate, nullptr) << error.text;
    EXPECT_EQ(gate->GateId(), 0);
    EXPECT_EQ(host.opener.Log(), std::vector<std::string>{"open gps"});
    // The search stops at the first match even when that port is taken; it does not go on to the
    // second entry of the same name.
    EXPECT_EQ(host.zgs.OpenGate("GPS", "", &error), nullptr);
    EXPECT_EQ(error.code, kZgsErrPortOpen);

    // The service forwards only when its owner asks.
    host.opener.Port("gps").Push("$GPGGA\r\n");
    // No thread runs in this form, so pushed bytes stay in the port until Forward is called.
    EXPECT_EQ(gate->BytesAvailable(), 0u);
    // Returns the bytes it moved: six characters, carriage return and line feed.
    EXPECT_EQ(host.service.Forward(), 8u);
    EXPECT_EQ(ReadAll(*gate, 8), "$GPGGA\r\n");
    EXPECT_TRUE(host.zgs.CloseGate(gate));
    EXPECT_FALSE(host.service.Ports()[0].IsOpen());
}

TEST(GatePortService, PortWithoutSerialFlagsRefusesBaudRequests) {
    ServiceHost host;
    host.service.AddPort("Aux", "");
    host.opener.SetSerial(false);
    ErrorEntry error;
    ZgsClientGate* gate = host.zgs.OpenGate("Aux", "", &error);
    ASSERT_NE(gate, nullptr) << error.text;
    // The memory port itself holds 4800; the 0 shows that the request was refused because the
    // opener reported no serial flags.
    EXPECT_EQ(gate->GetBaudRate(), 0u);
    // Disabled, the service leaves gate packets to its owner.
    host.service.SetEnabled(false);
    const uint8_t request[2] = {0, 0};
    ZcpPacket packet;
    packet.Refer(kZcp_GatePacket, kZgsGetBaud, request, 2, 0);
    // False means the packet was not taken, which leaves it to the caller.
    EXPECT_FALSE(host.service.HandlePacket(packet));
    host.service.SetEnabled(true);
    // The same packet is offered a second time, so its reading position goes back to the start.
    packet.Rewind();
    // True means handled and not granted: this port still refuses its baud rate.
    EXPECT_TRUE(host.service.HandlePacket(packet));
    // This subtype carries data from the service to a client, so the service does not accept it as
    // a request.
    packet.Refer(kZcp_GatePacket, kZgsReceived, request, 2, 0);
    EXPECT_FALSE(host.service.HandlePacket(packet));
}

// ---- the client's draining of the shared channel ----

TEST(GateClient, PumpFilesDataAndStopsAtARefusal) {
    ServiceHost host;
    host.service.AddPort("GPS", "");
    ErrorEntry error;
    ZgsClientGate* gate = host.zgs.OpenGate("GPS", "", &error);
    ASSERT_NE(gate, nullptr) << error.text;
    // Writes past the service, so that the test alone decides which packets the client finds and
    // in what order.
    IZcpWriter* instrument = host.loop.ClientA().GetWriter();
    // Gate 7 was not opened, so its data has no place to go.
    const uint8_t unknown[3] = {7, 0, 'x'};
    const uint8_t first[4] = {0, 0, 'a', 'b'};
    // One byte cannot hold the 2-byte gate id. With the packet for gate 7 this makes the two
    // dropped ones; dropping them does not end the pump.
    const uint8_t tooShort[1] = {0};
    const uint8_t second[4] = {0, 0, 'c', 'd'};
    instrument->Send(kZcp_GatePacket, kZgsReceived, unknown, sizeof unknown);
    instrument->Send(kZcp_GatePacket, kZgsReceived, first, sizeof first);
    instrument->Send(kZcp_GatePacket, kZgsReceived, tooShort, sizeof tooShort);
    instrument->Send(kZcp_GatePacket, kZgsRefused, nullptr, 0);
    instrument->Send(kZcp_GatePacket, kZgsReceived, second, sizeof second);
    instrument->Send(kZcp_GatePacket, kZgsDone, nullptr, 0);

    // The refusal ends the first pump; what follows waits for the next one.
    ZgsAnswer answer;
    EXPECT_FALSE(host.zgs.Pump(1000, &answer));
    EXPECT_EQ(host.zgs.DroppedPackets(), 2u);
    // The second pump files "cd" on its way to the answer, so data is kept even when the caller is
    // waiting for something else.
    EXPECT_TRUE(host.zgs.Pump(1000, &answer));
    EXPECT_EQ(answer.subtype, kZgsDone);
    EXPECT_EQ(answer.length, 0u);
    char buffer[8];
    uint32_t got = 0;
    ASSERT_TRUE(gate->Read(buffer, sizeof buffer, &got));
    // Both data packets arrive in order without their ids, although a refusal came between them.
    EXPECT_EQ(std::string(buffer, got), "abcd");
}

}  // namespace

}  // namespace tessaro
