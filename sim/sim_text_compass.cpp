/*
 * Plays a text-command compass on a byte line: it gathers bytes into commands, answers them and,
 * while running, writes checksummed matrix lines at the set interval. Work is done only inside
 * Serve. The pty variant calls it in a loop on its own thread; the gate port calls it from its
 * writes and reads, under its lock. That port keeps one byte buffer for each direction, and its
 * Line connects the two to the compass.
 */
#include "sim/sim_text_compass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/numeric.h"
#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"

namespace tessaro {

namespace sim {

// Exclusive-or of the characters except '$' and '%': "$%AB" gives 0x41 ^ 0x42 = 0x03.
uint8_t SimCompassChecksum(const std::string& body) {
    uint8_t sum = 0;
    for (char c : body) {
        if (c != '$' && c != '%') sum ^= uint8_t(c);
    }
    return sum;
}

std::string SimCompassSampleLine(const int16_t matrix[9], int x, int y, int z, int tenthsT) {
    std::string body = "$%";
    char hex[8];
    for (int k = 0; k < 9; ++k) {
        // The cast to 16 bits keeps a negative entry at four digits: -1 becomes FFFF, where a
        // widened int would print eight.
        std::snprintf(hex, sizeof hex, "%04X", unsigned(uint16_t(matrix[k])));
        body += hex;
    }
    char tags[64];
    std::snprintf(tags, sizeof tags, "X%dY%dZ%dT%d", x, y, z, tenthsT);
    body += tags;
    char sum[8];
    // Taken before the '*' is appended, so neither the star nor the sum's own digits count.
    std::snprintf(sum, sizeof sum, "*%02X", unsigned(SimCompassChecksum(body)));
    return body + sum;
}

SimTextCompass::SimTextCompass(SimTextCompassConfig config) : config_(std::move(config)) {}

std::vector<std::string> SimTextCompass::Commands() {
    std::lock_guard<std::mutex> hold(lock_);
    return commands_;
}

void SimTextCompass::Send(ICommunicationStream& line, const std::string& text) {
    // Silence holds back output only; commands are still recorded and still change the state.
    if (!silent_.load()) line.Write(text.data(), uint32_t(text.size()));
}

void SimTextCompass::HandleCommand(ICommunicationStream& line, const std::string& command) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        commands_.push_back(command);
    }
    // The command is recorded before this wait, so Commands() can list it while its answer is
    // still pending.
    if (const uint32_t delay = answerDelayMs_.load()) platform::SleepMs(delay);
    static const std::string kAck = ":\r\n";
    if (command == "h") {
        running_ = false;
        ++haltsSeen_;
        // With everyOtherHalt_ the first halt goes unanswered and the second is acknowledged, but
        // sampling stops on both.
        if (!everyOtherHalt_.load() || haltsSeen_ % 2 == 0) Send(line, kAck);
    } else if (command == "ax") {
        Send(line, "\r\n" + config_.banner + "\r\nVersion " + config_.version + "\r\n" + kAck);
    } else if (command == "mpcalm") {
        Send(line, "\r\n" + config_.calValues + "\r\n" + kAck);
    } else if (command == "go") {
        // Sends no acknowledgement; the first sample line can follow within the same Serve call if
        // one is due.
        running_ = true;
    } else if (command == "mpcal=e") {
        calibrating_ = true;
        Send(line, kAck);
    } else if (command == "mpcal=d") {
        const bool was = calibrating_.exchange(false);
        Send(line, kAck);
        // A score follows only if a calibration was on; a second "mpcal=d" gets the
        // acknowledgement alone.
        if (was) Send(line, config_.scoreLine + "\r\n");
    } else if (command == "save" || command.find('=') != std::string::npos) {
        // The mpcal commands above contain '=' too, so this general case has to stand after them.
        Send(line, kAck);
    } else if (!command.empty()) {
        Send(line, "?\r\n");
    }
}

void SimTextCompass::Serve(ICommunicationStream& line, uint64_t nowMs) {
    char buf[256];
    uint32_t got = 0;
    while (line.BytesAvailable() > 0 && line.Read(buf, sizeof buf, &got) && got > 0) {
        for (uint32_t i = 0; i < got; ++i) {
            const char c = buf[i];
            // A carriage return ends a command and line feeds are skipped, so CR LF counts once.
            // An unfinished command stays in pending_ for the next call, and characters beyond 128
            // are dropped.
            if (c == '\r') {
                const std::string command = pending_;
                pending_.clear();
                HandleCommand(line, command);
            } else if (c != '\n' && pending_.size() < 128) {
                pending_ += c;
            }
        }
    }
    if (running_.load() && nowMs >= nextSampleMs_) {
        // Counted from now and not from the missed due time, so a late call sends one sample and
        // no burst: due at 1000, served at 1250 with an interval of 100, the next is due at 1350.
        nextSampleMs_ = nowMs + config_.sampleIntervalMs;
        const double n = double(sampleIndex_++);
        // A period of 0 keeps pitch and roll constant and avoids the division. With a period of
        // 20, sample 5 stands at a quarter turn and has the full pitch; roll follows a cosine at
        // 0.7 of that pace.
        const double rock =
            config_.rockPeriod ? 2 * 3.14159265358979323846 * n / config_.rockPeriod : 0;
        const double heading =
            std::fmod(config_.heading + n * config_.headingStep, 2 * 3.14159265358979323846);
        const double pitch = config_.rockPeriod ? config_.pitch * std::sin(rock) : config_.pitch;
        const double roll = config_.rockPeriod ? config_.roll * std::cos(0.7 * rock) : config_.roll;
        int32_t m[9];
        MakeRotationMatrixFixed(heading, pitch, roll, m, 14);
        int16_t m16[9];
        for (int k = 0; k < 9; ++k) m16[k] = int16_t(m[k]);
        Send(line, SimCompassSampleLine(m16, 1200, -340, 4100, 235) + "\r\n");
        ++samples_;
    }
}

bool SimTextCompassPty::Start() {
    // Ends an earlier run first, since its thread still uses the line_ that is replaced below.
    Stop();
    if (!pty_.Open()) return false;
    line_ = std::make_unique<SimLine>(pty_.MasterFd());
    line_->SetListenRate(compass_.Config().rate);
    stop_ = false;
    return thread_.Create([this] { Run(); }, "sim-compass");
}

void SimTextCompassPty::Stop() {
    stop_ = true;
    if (thread_.Created()) thread_.Join();
}

void SimTextCompassPty::Run() {
    while (!stop_.load()) {
        compass_.Serve(*line_, platform::TickCountMs());
        // Kept short so that samples still go out when the host sends nothing.
        line_->WaitForBytes(1, 2);
    }
}

// ---- on the gate ---------------------------------------------------------------------------

SimTextCompassGatePort::SimTextCompassGatePort(SimTextCompassConfig config)
    : SimGatePort(1000, config.rate), compass_(std::move(config)) {}

bool SimTextCompassGatePort::Write(const void* data, uint32_t n) {
    SimGatePort::Write(data, n);
    std::lock_guard<std::mutex> hold(lock_);
    // At another rate than the compass's the bytes are noise it ignores.
    if (GetBaudRate() == compass_.Config().rate)
        toCompass_.append(static_cast<const char*>(data), n);
    // Served at once, so an answer can be waiting as soon as the write returns.
    ServeLocked();
    return true;
}

void SimTextCompassGatePort::ServeLocked() {
    // The caller holds lock_. A closed port does not serve the compass, so no commands are taken
    // and no samples made.
    if (!open_) return;
    compass_.Serve(line_, platform::TickCountMs());
    // Cleared after serving, so at a wrong rate the compass keeps sampling but the host reads
    // nothing.
    if (GetBaudRate() != compass_.Config().rate) fromCompass_.clear();
    // Nobody reading: keep the latest output only.
    constexpr size_t kKeep = 16384;
    // The oldest bytes go: of 20000, the first 3616 are erased.
    if (fromCompass_.size() > kKeep) fromCompass_.erase(0, fromCompass_.size() - kKeep);
}

uint32_t SimTextCompassGatePort::BytesAvailable() {
    std::lock_guard<std::mutex> hold(lock_);
    // Asking for the count also drives the compass, so a host that only polls still gets samples.
    ServeLocked();
    return uint32_t(fromCompass_.size());
}

uint32_t SimTextCompassGatePort::ReadAvailable(void* buffer, uint32_t max) {
    std::lock_guard<std::mutex> hold(lock_);
    ServeLocked();
    const uint32_t n = std::min<uint32_t>(max, uint32_t(fromCompass_.size()));
    std::memcpy(buffer, fromCompass_.data(), n);
    fromCompass_.erase(0, n);
    return n;
}

void SimTextCompassGatePort::DiscardInput() {
    std::lock_guard<std::mutex> hold(lock_);
    fromCompass_.clear();
}

void SimTextCompassGatePort::Opened() {
    SimGatePort::Opened();
    std::lock_guard<std::mutex> hold(lock_);
    open_ = true;
    fromCompass_.clear();
}

void SimTextCompassGatePort::Closed() {
    SimGatePort::Closed();
    std::lock_guard<std::mutex> hold(lock_);
    // Only the port's state and buffers are reset; a compass left running goes on sampling when
    // the port is opened again.
    open_ = false;
    fromCompass_.clear();
    toCompass_.clear();
}

// Takes no lock, because the compass calls it from Serve with the port's lock_ already held, and a
// std::mutex must not be locked twice by one thread.
bool SimTextCompassGatePort::Line::Write(const void* data, uint32_t n) {
    port_.fromCompass_.append(static_cast<const char*>(data), n);
    return true;
}

bool SimTextCompassGatePort::Line::Read(void* buffer, uint32_t n, uint32_t* got) {
    *got = ReadAvailable(buffer, n);
    return true;
}

uint32_t SimTextCompassGatePort::Line::ReadAvailable(void* buffer, uint32_t max) {
    const uint32_t n = std::min<uint32_t>(max, uint32_t(port_.toCompass_.size()));
    std::memcpy(buffer, port_.toCompass_.data(), n);
    port_.toCompass_.erase(0, n);
    return n;
}

}  // namespace sim

}  // namespace tessaro
