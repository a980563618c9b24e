/*
 * One service thread does the modem's work: Run polls the host side and, once it is open, the
 * instrument's terminal, gathers host bytes up to a CR and gives the line to HandleLine, which
 * logs it, answers through Reply and changes the state. dataMode_ decides whether host bytes are
 * commands or go to the bridge. The line buffer, connection state and bridge descriptor have no
 * lock, because other threads leave them alone while the service thread runs. The command log is
 * shared and sits under lock_.
 */
#include "sim/sim_bt_modem.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/kernel/files.h"

namespace tessaro {

namespace sim {

namespace {

bool StartsNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size()) return false;
        char a = text[i], b = prefix[i];
        if (a >= 'a' && a <= 'z') a = char(a - 32);
        if (b >= 'a' && b <= 'z') b = char(b - 32);
        if (a != b) return false;
    }
    return true;
}

}  // namespace

SimBtModem::SimBtModem(std::vector<SimBtDevice> devices, uint32_t rate)
    : devices_(std::move(devices)), rate_(rate) {}

SimBtModem::~SimBtModem() { Stop(); }

bool SimBtModem::Start() {
    if (!pty_.Open()) return false;
    stop_ = false;
    return thread_.Create([this] { Run(); }, "sim-bt-modem");
}

void SimBtModem::Stop() {
    // An idle Run sees the flag after at most one 5 ms poll. The join must come before the closes,
    // since Run uses both descriptors without a lock.
    stop_ = true;
    if (thread_.Created()) thread_.Join();
    CloseBridge();
    pty_.Close();
}

bool SimBtModem::OpenBridge() {
    if (bridgeFd_ >= 0) return true;
    const int fd = OpenRawTerminal(bridgePath_, bridgeRate_);
    if (fd < 0) return false;
    bridgeFd_ = fd;
    return true;
}

void SimBtModem::CloseBridge() {
    dataMode_ = false;
    if (bridgeFd_ >= 0) ::close(bridgeFd_);
    bridgeFd_ = -1;
}

void SimBtModem::PassToHost() {
    char buffer[512];
    const ssize_t n = ::read(bridgeFd_, buffer, sizeof buffer);
    // Bytes the instrument sends while the host is in command mode are lost, as over
    // the air.
    if (n > 0 && dataMode_.load())
        platform::WriteAllToDescriptor(pty_.MasterFd(), buffer, size_t(n));
}

std::vector<std::string> SimBtModem::Commands() {
    platform::CriticalSectionLock hold(lock_);
    return commands_;
}

void SimBtModem::Reply(const std::string& line) {
    // Silence drops only the answer: the command is still logged and still changes the state.
    if (silent_.load()) return;
    const std::string out = line + "\r\n";
    platform::WriteAllToDescriptor(pty_.MasterFd(), out.data(), out.size());
}

void SimBtModem::Run() {
    char buffer[256];
    while (!stop_.load()) {
        pollfd pfd[2] = {{pty_.MasterFd(), POLLIN, 0}, {bridgeFd_, POLLIN, 0}};
        // The second entry counts only while the bridge is open. A timeout or an interrupted poll
        // goes back to the stop_ test.
        if (::poll(pfd, bridgeFd_ >= 0 ? 2 : 1, 5) <= 0) continue;
        if (bridgeFd_ >= 0 && (pfd[1].revents & POLLIN)) PassToHost();
        if (!(pfd[0].revents & POLLIN)) continue;
        const ssize_t n = ::read(pty_.MasterFd(), buffer, sizeof buffer);
        if (n <= 0) {
            // On Linux a pseudo-terminal master reads EIO while nobody holds the other end open,
            // so that is a host not there yet, not a reason to end the thread.
            if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) break;
            continue;
        }
        // Sent at another rate: noise, and whatever line was being collected is lost.
        if (ReadLineRate(pty_.MasterFd()) != rate_.load()) {
            // The test comes before the data-mode branch, so at a wrong rate neither bridge bytes
            // nor the escape get through.
            line_.clear();
            continue;
        }
        if (dataMode_.load()) {
            // The escape alone in its write returns to command mode; all else is the
            // instrument's.
            const std::string chunk(buffer, size_t(n));
            if (chunk == "+++" || chunk == "+++\r") {
                // The bridge stays open and connected_ stays true, so a later ATD can resume data
                // mode without reopening the terminal.
                dataMode_ = false;
                HandleLine("+++");
            } else {
                platform::WriteAllToDescriptor(bridgeFd_, buffer, size_t(n));
            }
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = buffer[i];
            // Empty lines are skipped, so a stray CR gets no ERROR. LF is ignored, and characters
            // past 200 are dropped until the next CR.
            if (c == '\r') {
                if (!line_.empty()) HandleLine(line_);
                line_.clear();
            } else if (c != '\n' && line_.size() < 200) {
                line_ += c;
            }
        }
    }
}

void SimBtModem::HandleLine(const std::string& line) {
    {
        // The lock covers the log entry alone, so Commands() never waits for a reply to be
        // written.
        platform::CriticalSectionLock hold(lock_);
        commands_.push_back(line);
    }
    if (line == "+++") {
        Reply(errorOnEscape_.load() ? "ERROR" : "OK");
    } else if (StartsNoCase(line, "AT+BTINFO?")) {
        Reply(std::string("000195000001,PARANI-BT-MODEM,MODE0,") +
              (connected_ ? "CONNECT" : "STANDBY") + ",0,0");
        Reply("OK");
    } else if (StartsNoCase(line, "ATZ")) {
        Reply("OK");
        // The new rate counts from the next read on, after the OK. Zero means nothing is pending,
        // so a plain ATZ keeps the rate.
        if (pendingRate_ != 0) rate_ = pendingRate_;
        pendingRate_ = 0;
    } else if (StartsNoCase(line, "ATH")) {
        Reply("OK");
        if (connected_) Reply("DISCONNECT");
        connected_ = false;
        CloseBridge();
    } else if (StartsNoCase(line, "ATS24=") || StartsNoCase(line, "AT+BTMODE,")) {
        Reply("OK");
    } else if (StartsNoCase(line, "AT+BTINQ?")) {
        for (const SimBtDevice& d : devices_) Reply(d.address + "," + d.name + ",1F00");
        Reply("OK");
    } else if (StartsNoCase(line, "AT+UARTCONFIG,")) {
        // The prefix is 14 characters long. In "AT+UARTCONFIG,115200,N" the next comma is at 20,
        // giving 6 characters, "115200"; without a second comma the rest of the line is taken.
        const std::string rate = line.substr(14, line.find(',', 14) - 14);
        pendingRate_ = uint32_t(std::strtoul(rate.c_str(), nullptr, 10));
        Reply(pendingRate_ != 0 ? "OK" : "ERROR");
    } else if (StartsNoCase(line, "ATD")) {
        const std::string address = line.substr(3);
        const SimBtDevice* device = nullptr;
        for (const SimBtDevice& d : devices_)
            if (address.empty() || StartsNoCase(d.address, address.c_str())) device = &d;
        if (!device || (!address.empty() && address.size() != device->address.size())) {
            Reply("ERROR");
            return;
        }
        Reply("OK");
        connected_ = true;
        Reply("CONNECT " + device->address);
        Reply("SN: " + device->serial);
        // Without a bridge path, or if the terminal can't be opened, the modem stays connected in
        // command mode.
        if (!bridgePath_.empty() && OpenBridge()) dataMode_ = true;
    } else {
        Reply("ERROR");
    }
}

}  // namespace sim

}  // namespace tessaro
