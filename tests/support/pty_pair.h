// A pseudo-terminal pair for the serial tests: the code under test opens the slave
// device, the test talks through the master end. Both ends are raw.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tessaro {

class PtyPair {
public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        char name[128];
        if (ptsname_r(master_, name, sizeof name) != 0) return;
        slavePath_ = name;
        termios t {};
        tcgetattr(master_, &t);
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
    }
    ~PtyPair() {
        if (master_ >= 0) close(master_);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0 && !slavePath_.empty(); }
    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    bool Send(const void* data, size_t n) const {
        return write(master_, data, n) == static_cast<ssize_t>(n);
    }
    bool Send(const std::string& s) const { return Send(s.data(), s.size()); }

    // Reads what arrives at the master end until n bytes came or timeoutMs passed
    // without a byte.
    std::string Receive(size_t n, int timeoutMs = 1000) const {
        std::string out;
        while (out.size() < n) {
            pollfd p {master_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) break;
            char buf[512];
            const ssize_t r = read(master_, buf, std::min(sizeof buf, n - out.size()));
            if (r <= 0) break;
            out.append(buf, static_cast<size_t>(r));
        }
        return out;
    }

    // The slave's terminal settings, as seen through the master.
    termios SlaveSettings() const {
        termios t {};
        tcgetattr(master_, &t);
        return t;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace tessaro
