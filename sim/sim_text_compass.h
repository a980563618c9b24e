// A simulated older compass, the one that speaks the line-oriented text protocol:
// commands end with a carriage return and are acknowledged with ":\r\n"; "h" halts the
// output, "ax" sends the banner and the firmware version, "mpcalm" the calibration
// offsets and scales, "<name>=<value>" stores a setting, "save" keeps them, "mpcal=e"
// and "mpcal=d" start and end the compass's own calibration (the end sends the score
// line), and "go" starts the continuous output of '%' sample lines with a checksum.
//
// SimTextCompass is the device alone and serves any byte stream: each Serve call reads
// what arrived, answers every complete command and sends a sample line when the output
// runs and its interval has passed (the clock is the caller's). SimTextCompassPty runs
// one on its own pseudo-terminal with the line model of sim/sim_pty.h, so a host at
// another rate than the compass's hears nothing; the gate's "Compass" port can serve the
// same device from its own thread.
//
// The device is not locked: one thread serves it. The counters and the fault switches
// that tests read and set while it runs are atomic or under the device's lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/communication_stream.h"
#include "platform/kernel/thread.h"
#include "sim/sim_pty.h"

namespace tessaro {

namespace sim {

// One output line as the compass sends it (without "\r\n"): "$", '%' and the nine matrix
// words as four hexadecimal digits each, the "X", "Y", "Z" and "T" tags (T in tenths)
// and "*" with the checksum: the exclusive-or of every character but '$', '%' and the
// checksum field.
std::string SimCompassSampleLine(const int16_t matrix[9], int x, int y, int z, int tenthsT);
// The checksum of a line body as the compass forms it (characters '$' and '%' left out).
uint8_t SimCompassChecksum(const std::string& body);

struct SimTextCompassConfig {
    uint32_t rate = 9600;                         // the rate the compass listens at
    std::string banner = "BRAVIK Digital Compass";  // the first banner line
    std::string version = "2.10";                 // after "Version "
    std::string calValues = "1.5,1.02,-2.25,0.98,0.75,1.01";  // the "mpcalm" answer
    std::string scoreLine = ":H8V6M12.5Q7";       // sent when the calibration ends
    uint32_t sampleIntervalMs = 20;
    double heading = 0.5, pitch = 0.1, roll = -0.05;  // radians, of the sample lines
};

class SimTextCompass {
public:
    explicit SimTextCompass(SimTextCompassConfig config = {});

    // Reads what waits on the line, answers each command, sends due output.
    void Serve(ICommunicationStream& line, uint64_t nowMs);

    // Every command line received, in order (without the carriage return).
    std::vector<std::string> Commands();
    // How many sample lines went out.
    uint64_t SamplesSent() const { return samples_.load(); }
    bool Running() const { return running_.load(); }
    bool Calibrating() const { return calibrating_.load(); }

    // Faults: acknowledge only every other "h"; answer nothing at all.
    void SetAckEveryOtherHalt(bool on) { everyOtherHalt_ = on; }
    void SetSilent(bool on) { silent_ = on; }

    const SimTextCompassConfig& Config() const { return config_; }

private:
    void HandleCommand(ICommunicationStream& line, const std::string& command);
    void Send(ICommunicationStream& line, const std::string& text);

    SimTextCompassConfig config_;
    std::string pending_;  // command characters received so far
    uint64_t nextSampleMs_ = 0;
    uint32_t haltsSeen_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> calibrating_{false};
    std::atomic<uint64_t> samples_{0};
    std::atomic<bool> everyOtherHalt_{false};
    std::atomic<bool> silent_{false};
    std::mutex lock_;  // guards commands_
    std::vector<std::string> commands_;
};

// A simulated compass on its own pseudo-terminal, served by its own thread.
class SimTextCompassPty {
public:
    explicit SimTextCompassPty(SimTextCompassConfig config = {}) : compass_(std::move(config)) {}
    ~SimTextCompassPty() { Stop(); }
    SimTextCompassPty(const SimTextCompassPty&) = delete;
    SimTextCompassPty& operator=(const SimTextCompassPty&) = delete;

    // False when the terminal or the thread cannot be had.
    bool Start();
    void Stop();
    const std::string& DevicePath() const { return pty_.HostPath(); }
    SimTextCompass& Compass() { return compass_; }
    // Bytes that arrived at another rate than the compass's.
    uint64_t NoiseBytes() const { return line_ ? line_->NoiseBytes() : 0; }

private:
    void Run();

    SimTextCompass compass_;
    SimPty pty_;
    std::unique_ptr<SimLine> line_;
    platform::Thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace sim

}  // namespace tessaro
