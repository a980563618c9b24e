// The simulated instrument's gate: its own serial ports, offered to the host by name
// through GatePortService ("Gate_Ports", "Gate_Connect", type 115). Out of the box it
// offers "GPS", a receiver that sends NMEA GGA and VTG sentences of a position moving at
// constant speed and course, and "Compass", which sends NMEA HDT heading sentences of a
// slowly turning heading. One fix (one simulated second) goes out every intervalMs of
// wall time, 1000 by default; tests shorten it.
//
// The service thread drives the ports (it opens, reads, writes and closes them through
// the service, and forwards what they sent on its tick); tests read what a port was told
// and switch its faults from their own thread: each port has its own lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/communication_stream.h"
#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"
#include "sim/sim_instrument.h"
#include "zcp/zgs_service.h"

namespace tessaro {

namespace sim {

// The XOR of the characters of an NMEA sentence between "$" and "*".
uint8_t NmeaChecksum(const std::string& body);
// "$" body "*" two upper-case hex digits of the checksum, CR LF.
std::string NmeaSentence(const std::string& body);

// A device on one of the instrument's serial ports: it sends a fix's output every
// interval and records what it is sent.
class SimGatePort : public ICommunicationStreamRS232 {
public:
    explicit SimGatePort(uint32_t intervalMs, uint32_t baud);
    ~SimGatePort() override = default;

    // ICommunicationStream, as the instrument's service uses it.
    bool Write(const void* data, uint32_t n) override;
    bool Read(void* buffer, uint32_t n, uint32_t* got) override;
    uint32_t BytesAvailable() override;
    uint32_t BytesPendingOut() override { return 0; }
    void DiscardInput() override;
    void DrainOutput() override;
    bool WaitForBytes(uint32_t n, uint32_t timeoutMs) override;
    uint32_t ReadAvailable(void* buffer, uint32_t max) override;
    void SetBreak(bool on) override;
    void SetBaudRate(uint32_t baud) override;
    uint32_t GetBaudRate() override;
    // Takes 7 or 8 data bits and 1 or 2 stop bits; anything else fails unchanged.
    bool SetLineFormat(uint8_t parity, uint8_t dataBits, uint8_t stopBits) override;

    // The service opened the port: output starts with a fix right away.
    virtual void Opened();
    virtual void Closed();

    // For tests.
    bool IsOpen();
    std::string Written();
    uint32_t Breaks();
    uint32_t Drains();
    uint32_t FixesSent();
    std::vector<uint8_t> LineFormat();  // parity, data bits, stop bits
    void SetOpenFails(bool on);
    bool OpenFails();

protected:
    // The output of fix number n (0 the first since construction).
    virtual std::string FixOutput(uint32_t n) = 0;
    // A line the host wrote (up to its carriage return, which is not part of it), with
    // the port's lock held; the device's answer goes to Answer.
    virtual void Heard(const std::string& line) {}
    void Answer(const std::string& text) { pending_ += text; }
    // While off, no fixes are produced (the device was told to be quiet).
    void SetOutput(bool on) { outputOn_ = on; }
    platform::CriticalSection& Lock() { return lock_; }

private:
    // Adds the fixes that are due (lock held).
    void Produce();

    platform::CriticalSection lock_;
    const uint32_t intervalMs_;
    platform::Stopwatch clock_;
    int64_t nextFixUs_ = 0;
    uint32_t fix_ = 0;
    std::string pending_;  // sent by the device, not yet read
    std::string written_;
    std::string line_;  // written since the last carriage return
    bool outputOn_ = true;
    uint32_t baud_;
    uint8_t format_[3] = {kParityNone, 8, 1};
    uint32_t breaks_ = 0;
    uint32_t drains_ = 0;
    bool open_ = false;
    bool openFails_ = false;
};

// Where the simulated boat starts and how it moves.
struct SimTrack {
    double latitude = 48.1173;   // degrees, north positive
    double longitude = 11.5167;  // degrees, east positive
    double speed = 1.5;          // metres a second over ground
    double course = 54.7;        // degrees true
};

// The receiver also answers its text commands: "$JAPP" with "$>JAPP,<running>,<other>",
// "$JAPP,OTHER" swaps the two applications, "$JOFF" stops its sentences and any
// "$JASC,..." starts them again. Faults: it answers no "$J" command at all.
class SimGpsPort final : public SimGatePort {
public:
    explicit SimGpsPort(uint32_t intervalMs = 1000, const SimTrack& track = {});

    // Position after n seconds (degrees).
    void PositionAt(uint32_t n, double* latitude, double* longitude) const;

    void SetApplications(const std::string& running, const std::string& other, bool silent);
    std::string RunningApplication();

protected:
    // GGA then VTG; the time of day starts at 12:00:00 UTC.
    std::string FixOutput(uint32_t n) override;
    void Heard(const std::string& line) override;

private:
    SimTrack track_;
    std::string applications_[2] = {"LOCRTK", "WAAS"};
    bool silent_ = false;
};

class SimCompassPort final : public SimGatePort {
public:
    explicit SimCompassPort(uint32_t intervalMs = 1000);

protected:
    // HDT with the heading turning 1.5 degrees a fix from 10.0.
    std::string FixOutput(uint32_t n) override;
};

class SimGateService final : public SimService, private IGatePortOpener {
public:
    // Offers "GPS" and "Compass", sending a fix every intervalMs.
    explicit SimGateService(uint32_t intervalMs = 1000);

    // A further port; only before the instrument starts. A port that is no serial line
    // (serial false) refuses break and baud-rate requests.
    void AddPort(const std::string& name, const std::string& description,
                 std::shared_ptr<SimGatePort> port, bool serial = true);
    SimGatePort& Gps() { return *ports_[0].device; }
    SimGatePort& Compass() { return *ports_[1].device; }
    SimGatePort& Port(size_t index) { return *ports_[index].device; }
    // Puts another device on the port of that index (only before the instrument starts),
    // such as the text-protocol compass on "Compass".
    void ReplaceDevice(size_t index, std::shared_ptr<SimGatePort> port) {
        ports_[index].device = std::move(port);
    }

    bool HandlePacket(ZcpPacket& packet, SimInstrument& sim) override;
    bool HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) override;
    // Forwards what the open ports sent.
    void Tick(SimInstrument& sim) override;

private:
    struct Entry {
        std::string name;
        std::shared_ptr<SimGatePort> device;
        bool serial = true;
    };

    void Bind(SimInstrument& sim);
    ICommunicationStreamRS232* Open(const char* name, uint32_t* flags) override;
    void Close(const char* name, ICommunicationStreamRS232* stream) override;

    std::vector<Entry> ports_;
    GatePortService service_;  // the service thread's only
    bool bound_ = false;
};

}  // namespace sim

}  // namespace tessaro
