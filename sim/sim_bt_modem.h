// A simulated Bluetooth serial modem on a pseudo-terminal of its own: answers the AT
// dialogue line by line (each command ends with CR, each reply with CR LF) at its serial
// rate, and lists the devices it was given when asked for an inquiry. What the host sends
// at another rate is noise and gets no answer, as on a real line.
//
// With a bridge, the modem stands in front of an instrument: once a device is dialled it
// opens the instrument's terminal at the instrument's rate and passes every byte both
// ways (data mode) until the host sends "+++" (command mode again: "OK") or hangs up.
//
// Threads: one service thread; the accessors may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "sim/sim_pty.h"

namespace tessaro {

namespace sim {

struct SimBtDevice {
    std::string address;  // as the modem prints it, e.g. "0001950A1B2C"
    std::string name;     // e.g. "VexBT:TQ-Rio 0042"
    std::string serial;   // answered as "SN: <serial>" after a connect
};

class SimBtModem {
public:
    explicit SimBtModem(std::vector<SimBtDevice> devices, uint32_t rate = 57600);
    ~SimBtModem();
    SimBtModem(const SimBtModem&) = delete;
    SimBtModem& operator=(const SimBtModem&) = delete;

    bool Start();
    void Stop();
    const std::string& DevicePath() const { return pty_.HostPath(); }
    uint32_t Rate() const { return rate_.load(); }
    // Every command line received at the right rate, in order.
    std::vector<std::string> Commands();
    // Fault: answer "+++" with ERROR (a modem already in command mode does).
    void SetErrorOnEscape(bool on) { errorOnEscape_ = on; }
    // Fault: answer nothing at all.
    void SetSilent(bool on) { silent_ = on; }
    // Before Start: the terminal a dialled device's bytes go to, opened at that rate.
    void SetBridge(std::string devicePath, uint32_t rate) {
        bridgePath_ = std::move(devicePath);
        bridgeRate_ = rate;
    }
    // True while the bridge passes bytes.
    bool InDataMode() const { return dataMode_.load(); }

private:
    void Run();
    void HandleLine(const std::string& line);
    void Reply(const std::string& line);
    bool OpenBridge();
    void CloseBridge();
    void PassToHost();

    std::vector<SimBtDevice> devices_;
    SimPty pty_;
    platform::Thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<uint32_t> rate_;
    uint32_t pendingRate_ = 0;  // set by AT+UARTCONFIG, taken at the next ATZ
    std::atomic<bool> errorOnEscape_{false};
    std::atomic<bool> silent_{false};
    bool connected_ = false;
    std::string bridgePath_;
    uint32_t bridgeRate_ = 57600;
    int bridgeFd_ = -1;
    std::atomic<bool> dataMode_{false};
    std::string line_;
    platform::CriticalSection lock_;
    std::vector<std::string> commands_;
};

}  // namespace sim

}  // namespace tessaro
