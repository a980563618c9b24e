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
#include "sim/sim_gate.h"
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
    uint32_t rate = 9600;                                     // the rate the compass listens at
    std::string banner = "BRAVIK Digital Compass";            // the first banner line
    std::string version = "2.10";                             // after "Version "
    std::string calValues = "1.5,1.02,-2.25,0.98,0.75,1.01";  // the "mpcalm" answer
    std::string scoreLine = ":H8V6M12.5Q7";                   // sent when the calibration ends
    uint32_t sampleIntervalMs = 20;
    double heading = 0.5, pitch = 0.1, roll = -0.05;  // radians, of the sample lines
    // A turning, rocking compass: sample n has the heading heading + n x headingStep and,
    // with a rocking period of that many samples, pitch and roll swinging with their
    // amplitudes above (0: held still).
    double headingStep = 0;
    uint32_t rockPeriod = 0;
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

    // Faults: acknowledge only every other "h"; answer nothing at all; answer every
    // command that many milliseconds late (a slow compass).
    void SetAckEveryOtherHalt(bool on) { everyOtherHalt_ = on; }
    void SetSilent(bool on) { silent_ = on; }
    void SetAnswerDelayMs(uint32_t ms) { answerDelayMs_ = ms; }

    const SimTextCompassConfig& Config() const { return config_; }

private:
    void HandleCommand(ICommunicationStream& line, const std::string& command);
    void Send(ICommunicationStream& line, const std::string& text);

    SimTextCompassConfig config_;
    std::string pending_;  // command characters received so far
    uint64_t sampleIndex_ = 0;
    uint64_t nextSampleMs_ = 0;
    uint32_t haltsSeen_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> calibrating_{false};
    std::atomic<uint64_t> samples_{0};
    std::atomic<bool> everyOtherHalt_{false};
    std::atomic<bool> silent_{false};
    std::atomic<uint32_t> answerDelayMs_{0};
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

// The same compass on the instrument's gate port "Compass": what the host writes through
// the gate reaches the compass, what the compass sends goes back through the gate. The
// compass hears only at its own rate (the rate the host set on the gate port); at any
// other rate what arrives is lost and nothing comes back, as on a real line. The service
// thread drives the port; tests read the compass from their own thread.
class SimTextCompassGatePort final : public SimGatePort {
public:
    explicit SimTextCompassGatePort(SimTextCompassConfig config = {});

    bool Write(const void* data, uint32_t n) override;
    uint32_t BytesAvailable() override;
    uint32_t ReadAvailable(void* buffer, uint32_t max) override;
    void DiscardInput() override;
    void Opened() override;
    void Closed() override;

    SimTextCompass& Compass() { return compass_; }

protected:
    std::string FixOutput(uint32_t) override { return {}; }

private:
    // The compass's side of the port.
    class Line final : public ICommunicationStream {
    public:
        explicit Line(SimTextCompassGatePort& port) : port_(port) {}
        bool Write(const void* data, uint32_t n) override;
        bool Read(void* buffer, uint32_t n, uint32_t* got) override;
        uint32_t BytesAvailable() override { return uint32_t(port_.toCompass_.size()); }
        uint32_t BytesPendingOut() override { return 0; }
        void DiscardInput() override { port_.toCompass_.clear(); }
        void DrainOutput() override {}
        bool WaitForBytes(uint32_t n, uint32_t) override { return BytesAvailable() >= n; }
        uint32_t ReadAvailable(void* buffer, uint32_t max) override;

    private:
        SimTextCompassGatePort& port_;
    };

    // Lets the compass answer what arrived and send what is due (lock held).
    void ServeLocked();

    std::mutex lock_;
    SimTextCompass compass_;
    Line line_{*this};
    std::string toCompass_;
    std::string fromCompass_;
    bool open_ = false;
};

}  // namespace sim

}  // namespace tessaro
