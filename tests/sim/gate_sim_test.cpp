// The gate client against the simulated instrument's gate over a pseudo-terminal: the
// port list, a GPS gate read sentence by sentence, baud rate and line format, the
// service's errors and refusals, reconnection after the link is attached anew, and one
// gate shared by reader and writer threads.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "link/com_port_driver.h"
#include "platform/kernel/stopwatch.h"
#include "sim/sim_gate.h"
#include "sim_fixture.h"
#include "zcp/zgs_client.h"

namespace tessaro {

namespace {

const char kGateInstrument[] = "rate 115200\ntext 2 Rio-0042\n";

// Short waits: the simulated service answers at once or not at all.
ZgsTimeouts ShortTimeouts() {
    ZgsTimeouts t;
    t.connectMs = 1500;
    t.portsMs = 1500;
    t.requestMs = 1000;
    t.baudQueryMs = 1000;
    t.closeMs = 500;
    return t;
}

// Polls until the condition holds, at most ms.
template <class Condition>
bool Eventually(Condition condition, uint32_t ms = 3000) {
    platform::Stopwatch watch;
    while (!condition()) {
        if (watch.ElapsedMs() > ms) return false;
        platform::SleepMs(2);
    }
    return true;
}

// Collects the bytes of a stream into whole lines ended by CR LF.
class LineCollector {
public:
    explicit LineCollector(ICommunicationStream& stream) : stream_(stream) {}

    // Reads until count lines are whole; false on time-out or a failed read.
    bool ReadLines(size_t count, uint32_t ms = 5000) {
        platform::Stopwatch watch;
        while (lines.size() < count) {
            char buffer[300];
            uint32_t got = 0;
            if (!stream_.Read(buffer, sizeof buffer, &got)) return false;
            partial_.append(buffer, got);
            size_t end;
            while ((end = partial_.find("\r\n")) != std::string::npos) {
                lines.push_back(partial_.substr(0, end));
                partial_.erase(0, end + 2);
            }
            if (got == 0) {
                if (watch.ElapsedMs() > ms) return false;
                platform::SleepMs(1);
            }
        }
        return true;
    }

    std::vector<std::string> lines;

private:
    ICommunicationStream& stream_;
    std::string partial_;
};

// A whole NMEA sentence (without CR LF) whose checksum matches its body.
bool ValidSentence(const std::string& line) {
    if (line.size() < 4 || line[0] != '$' || line[line.size() - 3] != '*') return false;
    const std::string body = line.substr(1, line.size() - 4);
    return std::strtoul(line.substr(line.size() - 2).c_str(), nullptr, 16) == sim::NmeaChecksum(body);
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line.substr(0, line.find('*')));
    std::string field;
    while (std::getline(in, field, ',')) out.push_back(field);
    return out;
}

class GateSimTest : public SimLinkTest {
protected:
    // GPS and Compass send a fix every intervalMs; "Aux" is a device that is no serial line.
    void Start(uint32_t intervalMs = 20) {
        gates = std::make_shared<sim::SimGateService>(intervalMs);
        gates->AddPort("Aux", "no serial line", std::make_shared<sim::SimCompassPort>(intervalMs), false);
        services.push_back(gates);
        ASSERT_NO_FATAL_FAILURE(Connect(kGateInstrument));
        zgs.SetTimeouts(ShortTimeouts());
        zgs.Attach(&client, &status);
    }

    void TearDown() override {
        zgs.Detach();
        SimLinkTest::TearDown();
    }

    ZgsClientGate* Open(const char* name) {
        ErrorEntry error;
        ZgsClientGate* gate = zgs.OpenGate(name, "", &error);
        EXPECT_NE(gate, nullptr) << error.code << " " << error.text;
        return gate;
    }

    std::shared_ptr<sim::SimGateService> gates;
    ZgsClient zgs;
};

TEST_F(GateSimTest, ListsThePortsTheInstrumentOffers) {
    ASSERT_NO_FATAL_FAILURE(Start());
    std::vector<ZgsGatePort> ports;
    ErrorEntry error;
    ASSERT_TRUE(zgs.GetGatePorts(ports, &error)) << error.text;
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].name, "GPS");
    EXPECT_EQ(ports[0].description, "GPS receiver");
    EXPECT_EQ(ports[1].name, "Compass");
    EXPECT_EQ(ports[2].name, "Aux");
    EXPECT_EQ(ports[2].description, "no serial line");
}

TEST_F(GateSimTest, GpsGateDeliversWholeSentencesOfAMovingPosition) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ZgsClientGate* gate = Open("GPS");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GateId(), 0);
    EXPECT_TRUE(gates->Gps().IsOpen());

    LineCollector collector(*gate);
    ASSERT_TRUE(collector.ReadLines(8));
    std::vector<std::string> latitudes;
    for (size_t i = 0; i < collector.lines.size(); ++i) {
        const std::string& line = collector.lines[i];
        EXPECT_TRUE(ValidSentence(line)) << line;
        const std::vector<std::string> f = Fields(line);
        // GGA and VTG alternate, a fix a second.
        if (i % 2 == 0) {
            ASSERT_EQ(f[0], "$GPGGA") << line;
            ASSERT_EQ(std::count(line.begin(), line.end(), ','), 14) << line;
            EXPECT_EQ(f[1].substr(0, 4), "1200") << line;
            EXPECT_EQ(f[1].substr(4), std::string(i / 2 < 10 ? "0" : "") + std::to_string(i / 2) + ".00") << line;
            EXPECT_EQ(f[3], "N");
            EXPECT_EQ(f[5], "E");
            EXPECT_EQ(f[6], "1");
            latitudes.push_back(f[2]);
        } else {
            ASSERT_EQ(f[0], "$GPVTG") << line;
            EXPECT_EQ(f[1], "054.7");
            EXPECT_EQ(f[5], "002.9");  // 1.5 m/s in knots
            EXPECT_EQ(f[7], "005.4");  // and in km/h
        }
    }
    EXPECT_EQ(collector.lines[0], sim::NmeaSentence("GPGGA,120000.00,4807.0380,N,01131.0020,E,1,08,0.9,545.4,M,46.9,M,,")
                                      .substr(0, collector.lines[0].size()));
    // Heading north-east at 1.5 m/s: the latitude grows every fix.
    for (size_t i = 1; i < latitudes.size(); ++i) EXPECT_GT(latitudes[i], latitudes[i - 1]);

    // Nothing waits that is not a whole sentence's remainder.
    EXPECT_EQ(gate->BytesPendingOut(), 0u);
    EXPECT_EQ(zgs.DroppedPackets(), 0u);
}

TEST_F(GateSimTest, BaudRateIsAskedSetAndKept) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ZgsClientGate* gate = Open("GPS");
    ASSERT_NE(gate, nullptr);
    // The service answers the query with 103 and the rate.
    EXPECT_EQ(gate->GetBaudRate(), 4800u);
    gate->SetBaudRate(9600);
    EXPECT_EQ(gates->Gps().GetBaudRate(), 9600u);
    // The confirmed rate is kept: the next query is answered without a request, so a
    // rate changed behind the gate's back is not seen.
    gates->Gps().SetBaudRate(19200);
    EXPECT_EQ(gate->GetBaudRate(), 9600u);

    EXPECT_TRUE(gate->SetLineFormat(kParityEven, 7, 1));
    EXPECT_EQ(gates->Gps().LineFormat(), (std::vector<uint8_t>{kParityEven, 7, 1}));
    // A format the port does not take is refused, and the port keeps its own.
    EXPECT_FALSE(gate->SetLineFormat(kParityNone, 9, 1));
    EXPECT_EQ(gates->Gps().LineFormat(), (std::vector<uint8_t>{kParityEven, 7, 1}));
    // A parity code above 4 goes out as none.
    EXPECT_TRUE(gate->SetLineFormat(9, 8, 1));
    EXPECT_EQ(gates->Gps().LineFormat(), (std::vector<uint8_t>{kParityNone, 8, 1}));

    gate->DrainOutput();
    EXPECT_EQ(gates->Gps().Drains(), 1u);
    EXPECT_TRUE(zgs.CloseGate(gate));
    EXPECT_EQ(zgs.GateCount(), 0u);
    EXPECT_TRUE(Eventually([&] { return !gates->Gps().IsOpen(); }));
}

TEST_F(GateSimTest, PortThatIsNoSerialLineRefusesRateRequests) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ZgsClientGate* gate = Open("aux");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->GateId(), 2);
    EXPECT_EQ(gate->GetBaudRate(), 0u);
    gate->SetBaudRate(19200);
    EXPECT_EQ(gate->GetBaudRate(), 0u);
    EXPECT_EQ(gates->Port(2).GetBaudRate(), 9600u) << "the refused change reached the port";
    // The line format is no serial-line setting: it is carried out.
    EXPECT_TRUE(gate->SetLineFormat(kParityOdd, 8, 2));
    EXPECT_TRUE(zgs.CloseGate(gate));
}

TEST_F(GateSimTest, WritesReachThePortSplitIntoPackets) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ZgsClientGate* gate = Open("GPS");
    ASSERT_NE(gate, nullptr);
    const std::string command = "$PSRF103,00,00,01,01*25\r\n";
    EXPECT_TRUE(gate->Write(command.data(), uint32_t(command.size())));
    EXPECT_TRUE(Eventually([&] { return gates->Gps().Written() == command; }));

    // More than one packet carries: two packets, the bytes in order.
    std::string large(70000, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = char(i * 7 + i / 251);
    EXPECT_TRUE(gate->Write(large.data(), uint32_t(large.size())));
    EXPECT_TRUE(Eventually([&] { return gates->Gps().Written().size() == command.size() + large.size(); }, 10000));
    EXPECT_TRUE(gates->Gps().Written() == command + large);
}

TEST_F(GateSimTest, ReadNeverWaitsAndWaitForBytesEndsOnTime) {
    ASSERT_NO_FATAL_FAILURE(Start(60000));
    ZgsClientGate* gate = Open("Compass");
    ASSERT_NE(gate, nullptr);
    // The first fix goes out on open; the next not for a minute.
    LineCollector collector(*gate);
    ASSERT_TRUE(collector.ReadLines(1));
    EXPECT_TRUE(ValidSentence(collector.lines[0])) << collector.lines[0];
    EXPECT_EQ(collector.lines[0].substr(0, 12), "$HCHDT,10.0,");

    char buffer[16];
    uint32_t got = 99;
    EXPECT_TRUE(gate->Read(buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);
    platform::Stopwatch watch;
    EXPECT_FALSE(gate->WaitForBytes(1, 65536 + 30));  // taken as 30 ms
    EXPECT_LT(watch.ElapsedMs(), 1000u);
    EXPECT_EQ(ZgsWaitLimitMs(70000), 4464u);
}

TEST_F(GateSimTest, ServiceErrorsComeBackWithTheirCodes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    gates->Compass().SetOpenFails(true);
    ASSERT_NE(Open("GPS"), nullptr);
    struct Case {
        const char* port;
        uint32_t code;
        const char* text;
    };
    const Case cases[] = {
        {"Nothing", kZgsErrInvalidPort, "Invalid port"},
        {"", kZgsErrInvalidPort, "Invalid port"},
        {"gps", kZgsErrPortOpen, "Port already open"},
        {"Compass", kZgsErrOpenFailed, "Failed to open port"},
    };
    for (const Case& c : cases) {
        ErrorEntry error;
        EXPECT_EQ(zgs.OpenGate(c.port, "", &error), nullptr) << c.port;
        EXPECT_EQ(error.code, c.code) << c.port;
        EXPECT_EQ(error.text, c.text) << c.port;
    }
    EXPECT_EQ(zgs.GateCount(), 1u);

    // "Gate_Connect" without both texts.
    client.FlushReader();
    ASSERT_TRUE(client.SendCommand(kZgsConnectCommand, "GPS"));
    ErrorEntry error;
    EXPECT_EQ(client.WaitForResult(0, 1000, nullptr, &error), nullptr);
    EXPECT_EQ(error.code, kZgsErrInvalidParameters);
    EXPECT_EQ(error.text, "Invalid parameters");
}

TEST_F(GateSimTest, RequestsForPortsThatAreNotOpenAreRefused) {
    // Without the gate client: the answers are read straight from the link.
    ASSERT_NO_FATAL_FAILURE(Start());
    zgs.Detach();
    const uint16_t ids[] = {0, 1, 3, 0xFFFF};  // closed ports, past the table
    for (uint16_t id : ids) {
        const uint8_t request[6] = {uint8_t(id), uint8_t(id >> 8), 0x80, 0x25, 0, 0};
        for (uint8_t subtype : {kZgsSetBaud, kZgsGetBaud, kZgsClose, kZgsDrain, kZgsLineFormat, kZgsData}) {
            ASSERT_TRUE(writer.Send(kZcp_GatePacket, subtype, request, subtype == kZgsLineFormat ? 5 : 6));
            ZcpPacket* answer = client.WaitForPacket(kZcp_GatePacket, 1000, nullptr);
            ASSERT_NE(answer, nullptr) << "id " << id << " subtype " << int(subtype);
            EXPECT_EQ(answer->Subtype(), kZgsRefused) << "id " << id << " subtype " << int(subtype);
        }
    }
    // A request too short for its gate id is ignored.
    const uint8_t shortRequest[1] = {0};
    ASSERT_TRUE(writer.Send(kZcp_GatePacket, kZgsGetBaud, shortRequest, 1));
    EXPECT_EQ(client.WaitForPacket(kZcp_GatePacket, 100, nullptr), nullptr);
    EXPECT_EQ(gates->Gps().GetBaudRate(), 4800u);
    EXPECT_EQ(gates->Gps().Written(), "");
    EXPECT_EQ(gates->Gps().Drains(), 0u);
}

TEST_F(GateSimTest, SilentInstrumentFailsEveryGateOperation) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ZgsTimeouts quick;
    quick.connectMs = quick.portsMs = quick.requestMs = quick.baudQueryMs = quick.closeMs = 200;
    zgs.SetTimeouts(quick);
    ZgsClientGate* gate = Open("GPS");
    ASSERT_NE(gate, nullptr);
    instrument->SetSilent(true);
    ASSERT_TRUE(Eventually([&] {
        gate->DiscardInput();
        platform::SleepMs(30);
        return gate->BytesAvailable() == 0;
    }));
    EXPECT_EQ(gate->GetBaudRate(), 0u);
    gate->SetBaudRate(9600);
    EXPECT_EQ(gate->GetBaudRate(), 0u);
    EXPECT_FALSE(gate->SetLineFormat(kParityNone, 8, 1));
    ErrorEntry error;
    EXPECT_EQ(zgs.OpenGate("Compass", "", &error), nullptr);
    EXPECT_EQ(error.code, kZcpErrTimeout);
    // The close that is never answered fails, and the gate is gone all the same.
    EXPECT_FALSE(zgs.CloseGate(gate));
    EXPECT_EQ(zgs.GateCount(), 0u);
}

TEST_F(GateSimTest, WriteAnswersFalseWhenTheLinkCannotTakeIt) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ZgsClientGate* gate = Open("GPS");
    ASSERT_NE(gate, nullptr);
    ZcpWriter unbound;  // a writer without a stream refuses every packet
    client.Attach(&reader, &unbound);
    EXPECT_FALSE(gate->Write("x", 1));
    // The close cannot be sent: it fails, and the gate is closed all the same.
    EXPECT_FALSE(gate->Close());
    client.Attach(&reader, &writer);
    // A closed gate fails every operation and never reconnects.
    EXPECT_FALSE(gate->IsConnected());
    EXPECT_FALSE(gate->Write("x", 1));
    uint32_t got = 0;
    char buffer[4];
    EXPECT_FALSE(gate->Read(buffer, sizeof buffer, &got));
    EXPECT_EQ(gate->BytesAvailable(), 0u);
}

TEST_F(GateSimTest, GateReconnectsByNameAfterTheLinkIsAttachedAnew) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ZgsClientGate* gate = Open("GPS");
    ASSERT_NE(gate, nullptr);
    LineCollector first(*gate);
    ASSERT_TRUE(first.ReadLines(2));

    // Attached anew to the same link: the instrument still holds the port open, so the
    // reconnect is refused (578) and the gate stays disconnected.
    zgs.Attach(&client, &status);
    EXPECT_FALSE(gate->IsConnected());
    uint32_t got = 0;
    char buffer[8];
    EXPECT_FALSE(gate->Read(buffer, sizeof buffer, &got));
    EXPECT_FALSE(gate->IsConnected());

    // A second instrument on a link of its own: the next operation connects "GPS" there.
    auto otherGates = std::make_shared<sim::SimGateService>(20);
    sim::SimInstrument other(config);
    other.AddService(otherGates);
    ASSERT_TRUE(other.Start());
    ComPortDriver otherPort;
    ASSERT_TRUE(otherPort.OpenByPath(other.DevicePath().c_str()));
    otherPort.SetBaudRate(115200);
    ZcpReader otherReader;
    ZcpWriter otherWriter;
    otherReader.Attach(&otherPort, 16399);
    otherWriter.Attach(&otherPort);
    ZcpClient otherClient;
    otherClient.Attach(&otherReader, &otherWriter);
    zgs.Attach(&otherClient, nullptr);

    const std::string command = "$PCMD*00\r\n";
    EXPECT_TRUE(gate->Write(command.data(), uint32_t(command.size())));
    EXPECT_TRUE(gate->IsConnected());
    EXPECT_TRUE(otherGates->Gps().IsOpen());
    EXPECT_TRUE(Eventually([&] { return otherGates->Gps().Written() == command; }));
    EXPECT_EQ(gates->Gps().Written(), "");
    // What the ring still held of the first link may start inside a sentence.
    LineCollector second(*gate);
    gate->DiscardInput();
    ASSERT_TRUE(second.ReadLines(5));
    for (size_t i = 1; i < second.lines.size(); ++i) EXPECT_TRUE(ValidSentence(second.lines[i])) << second.lines[i];
    EXPECT_EQ(gate->PortName(), "GPS");

    EXPECT_TRUE(zgs.CloseGate(gate));
    EXPECT_TRUE(Eventually([&] { return !otherGates->Gps().IsOpen(); }));
    zgs.Detach();
    otherClient.Attach(nullptr, nullptr);
    other.Stop();
}

// Reader threads and a writer thread on the gates of one link: the ring, the shared
// channel and the writer are used at once (run under ThreadSanitizer).
TEST_F(GateSimTest, GateStreamIsSharedByReaderAndWriterThreads) {
    ASSERT_NO_FATAL_FAILURE(Start(5));
    ZgsClientGate* gps = Open("GPS");
    ZgsClientGate* compass = Open("Compass");
    ASSERT_NE(gps, nullptr);
    ASSERT_NE(compass, nullptr);

    constexpr int kCommands = 200;
    std::atomic<bool> readFailed{false};
    std::vector<std::string> gpsLines, compassLines;
    std::thread gpsReader([&] {
        LineCollector c(*gps);
        readFailed = readFailed || !c.ReadLines(60, 20000);
        gpsLines = c.lines;
    });
    std::thread compassReader([&] {
        LineCollector c(*compass);
        while (c.lines.size() < 30) {
            if (!compass->WaitForBytes(1, 5000) || !c.ReadLines(c.lines.size() + 1, 20000)) {
                readFailed = true;
                break;
            }
        }
        compassLines = c.lines;
    });
    std::string expected;
    std::thread writer([&] {
        for (int i = 0; i < kCommands; ++i) {
            const std::string command = "$PCMD," + std::to_string(i) + "\r\n";
            if (!gps->Write(command.data(), uint32_t(command.size()))) return;
            if (i % 10 == 0) gps->BytesAvailable();
            expected += command;
        }
    });
    writer.join();
    gpsReader.join();
    compassReader.join();

    EXPECT_FALSE(readFailed);
    EXPECT_TRUE(Eventually([&] { return gates->Gps().Written().size() == expected.size(); }, 10000));
    EXPECT_TRUE(gates->Gps().Written() == expected);
    for (const std::string& line : gpsLines) EXPECT_TRUE(ValidSentence(line)) << line;
    for (const std::string& line : compassLines) EXPECT_TRUE(ValidSentence(line)) << line;
    EXPECT_GE(compassLines.size(), 30u);
    EXPECT_EQ(zgs.DroppedPackets(), 0u);
}

}  // namespace

}  // namespace tessaro
