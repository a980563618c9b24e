/*
 * Creates raw pseudo-terminal pairs and moves an instrument's bytes over a descriptor, applying
 * the line faults on the way out. Outgoing data passes through Write, which drops or inverts
 * bytes, then WriteRepeating, which resends, then WriteAll, which waits for room. Incoming data
 * passes through Read, which throws it away when the rates differ. The fault settings, the rate
 * and the abandon flag are atomics and may change between calls, but the byte count and the chunk
 * buffer are plain members, so writes must come from one thread at a time.
 */
#include "sim/sim_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"

namespace tessaro {

namespace sim {

SimPty::~SimPty() { Close(); }

// Closes what an earlier Open left, so it can be called again; a failure leaves both descriptors
// at -1 and the path empty.
bool SimPty::Open() {
    Close();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master_ < 0) return false;
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        Close();
        return false;
    }
    path_ = name;
    hostKeep_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (hostKeep_ < 0) {
        Close();
        return false;
    }
    termios t{};
    // Raw mode turns off echo and newline translation; with echo on, the terminal would hand the
    // instrument its own bytes back as input.
    if (::tcgetattr(hostKeep_, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B115200);
        ::tcsetattr(hostKeep_, TCSANOW, &t);
    }
    return true;
}

namespace {

speed_t TerminalSpeed(uint32_t rate) {
    switch (rate) {
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        default: return B57600;
    }
}

}  // namespace

int OpenRawTerminal(const std::string& path, uint32_t rate) {
    // The caller owns the descriptor; O_CLOEXEC keeps it from being inherited by programs the
    // process executes.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, TerminalSpeed(rate));
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

// Resetting to -1 keeps a second call, or the destructor after it, from closing a descriptor
// twice. A SimLine over this master must not be used afterwards.
void SimPty::Close() {
    if (hostKeep_ >= 0) ::close(hostKeep_);
    if (master_ >= 0) ::close(master_);
    hostKeep_ = master_ = -1;
    path_.clear();
}

// The host's rate is read afresh on each call, so a change is noticed at the next transfer.
bool SimLine::RatesMatch() const { return socket_ || ReadLineRate(fd_) == rate_.load(); }

bool SimLine::WriteAll(const uint8_t* p, uint32_t n) {
    // The descriptor does not block: a full line is waited for here, in short polls that
    // give up once the line is abandoned.
    while (n > 0) {
        if (abandoned_.load()) return false;
        const ssize_t w =
            socket_ ? ::send(fd_, p, n, MSG_NOSIGNAL | MSG_DONTWAIT) : ::write(fd_, p, n);
        if (w < 0) {
            // No room or a signal leads to another attempt; another error ends the write, perhaps
            // with part of the bytes already out.
            if (errno != EAGAIN && errno != EINTR) return false;
            pollfd pfd{fd_, POLLOUT, 0};
            ::poll(&pfd, 1, 10);
            continue;
        }
        p += w;
        n -= uint32_t(w);
    }
    return true;
}

bool SimLine::Write(const void* data, uint32_t n) {
    // The caller is told the write succeeded, and sentCount_ stands still, here and at a wrong
    // rate.
    if (faults_.silent.load()) return true;
    // At another rate than the host's the bytes reach it as noise: nothing it can frame.
    if (!RatesMatch()) return true;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t dropEvery = faults_.dropEvery.load();
    const uint32_t corruptEvery = faults_.corruptEvery.load();
    if (dropEvery == 0 && corruptEvery == 0) {
        // Counting without faults keeps positions relative to the whole stream: if dropEvery
        // becomes 4 after 10 bytes, the next loss is byte 12.
        sentCount_ += n;
        return WriteRepeating(bytes, n);
    }
    std::vector<uint8_t> out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        ++sentCount_;
        // A dropped byte still counts, and dropping wins over inverting: with dropEvery 3 and
        // corruptEvery 2, bytes 3 and 6 of the first six vanish while 2 and 4 go out inverted.
        if (dropEvery != 0 && sentCount_ % dropEvery == 0) continue;
        uint8_t b = bytes[i];
        if (corruptEvery != 0 && sentCount_ % corruptEvery == 0) b = uint8_t(~b);
        out.push_back(b);
    }
    return WriteRepeating(out.data(), uint32_t(out.size()));
}

bool SimLine::WriteRepeating(const uint8_t* p, uint32_t n) {
    if (!WriteAll(p, n)) return false;
    const uint32_t times = faults_.repeatTimes.load();
    if (times <= 1) {
        // Forgets a partial chunk, so that repeating starts on a fresh one when it is switched on
        // again.
        chunk_.clear();
        return true;
    }
    const uint32_t size = faults_.repeatChunk.load();
    if (size == 0) {
        for (uint32_t i = 1; i < times; ++i)
            if (!WriteAll(p, n)) return false;
        return true;
    }
    chunk_.insert(chunk_.end(), p, p + n);
    // With repeatTimes 3 and repeatChunk 4, a write of 6 bytes sends all 6, then the first 4 twice
    // more; the other 2 wait here for the next write to complete their chunk.
    while (chunk_.size() >= size) {
        for (uint32_t i = 1; i < times; ++i)
            if (!WriteAll(chunk_.data(), size)) return false;
        chunk_.erase(chunk_.begin(), chunk_.begin() + size);
    }
    return true;
}

bool SimLine::Read(void* buffer, uint32_t n, uint32_t* got) {
    *got = 0;
    const ssize_t r = ::read(fd_, buffer, n);
    // These errors count as nothing to read yet; EIO is what Linux gives on a master whose host
    // end is closed.
    if (r < 0) return errno == EAGAIN || errno == EINTR || errno == EIO;
    // Checked after reading, so that noise leaves the buffer instead of being taken for good data
    // once the rates agree.
    if (r > 0 && !RatesMatch()) {
        // Sent at another rate: what arrives is noise that no decoder could frame.
        noise_ += uint64_t(r);
        return true;
    }
    *got = uint32_t(r);
    return true;
}

uint32_t SimLine::BytesAvailable() {
    int n = 0;
    return ::ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? uint32_t(n) : 0;
}

void SimLine::DiscardInput() { ::tcflush(fd_, TCIFLUSH); }

// Counts bytes whatever their rate, so a Read after success can still yield none. A timeout of 0
// checks once without sleeping.
bool SimLine::WaitForBytes(uint32_t n, uint32_t timeoutMs) {
    platform::Stopwatch watch;
    while (BytesAvailable() < n) {
        const uint32_t elapsed = watch.ElapsedMs();
        if (elapsed >= timeoutMs) return false;
        pollfd pfd{fd_, POLLIN, 0};
        ::poll(&pfd, 1, int(timeoutMs - elapsed < 5 ? timeoutMs - elapsed : 5));
    }
    return true;
}

uint32_t SimLine::ReadAvailable(void* buffer, uint32_t max) {
    uint32_t got = 0;
    return Read(buffer, max, &got) ? got : 0;
}

}  // namespace sim

}  // namespace tessaro
