/*
 * Drives a serial port through termios: opens it for exclusive use in raw mode, sets the line
 * format and moves bytes under time limits. The calls share one descriptor, fd_, which is -1 while
 * the port is closed; those that need the device then answer false. The descriptor is
 * non-blocking, so Read and Write try first and then wait in poll for as long as timeouts_ allows.
 * SetSettings checks its work by reading it back through GetSettings and restores the former
 * settings on a mismatch. Rates without a termios constant go through serial_detail.
 */
#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/kernel/stopwatch.h"
#include "platform/serial/arbitrary_rate.h"

namespace platform {

namespace {

struct RateConstant {
    uint32_t baud;
    speed_t constant;
};

// Rates that have a termios constant, searched in both directions. A rate not listed here is
// treated as arbitrary by SetSettings.
constexpr RateConstant kRates[] = {
    {50, B50},         {75, B75},           {110, B110},         {134, B134},
    {150, B150},       {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool ConstantForRate(uint32_t baud, speed_t* out) {
    for (const auto& r : kRates)
        if (r.baud == baud) {
            *out = r.constant;
            return true;
        }
    return false;
}

// 0 stands for a constant that is not in the table.
uint32_t RateForConstant(speed_t constant) {
    for (const auto& r : kRates)
        if (r.constant == constant) return r.baud;
    return 0;
}

// No line discipline: every byte passes unchanged in both directions.
void MakeRaw(termios* t) {
    t->c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                         IXON | IXOFF | IXANY);
    t->c_oflag &= ~static_cast<tcflag_t>(OPOST);
    t->c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CREAD turns the receiver on; CLOCAL ignores the carrier line, so a cable without it still
    // works.
    t->c_cflag |= CREAD | CLOCAL;
    // With both at 0 a read returns at once with whatever is there. The waiting is done by poll in
    // Read.
    t->c_cc[VMIN] = 0;
    t->c_cc[VTIME] = 0;
}

tcflag_t SizeFlag(uint8_t bits) {
    switch (bits) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        default: return CS8;
    }
}

uint8_t BitsFromFlag(tcflag_t cflag) {
    switch (cflag & CSIZE) {
        case CS5: return 5;
        case CS6: return 6;
        case CS7: return 7;
        default: return 8;
    }
}

// Milliseconds left of a limit that started with the stopwatch; 0 limit = none (-1).
int64_t Remaining(const Stopwatch& sw, uint64_t limitMs) {
    if (limitMs == 0) return -1;
    // Counted in 64-bit microseconds, then cut to whole milliseconds: with a limit of 70 and 69.9
    // ms gone, 70 - 69 leaves 1, so the wait does not end early.
    const int64_t left = static_cast<int64_t>(limitMs) - sw.ElapsedMicros() / 1000;
    return left < 0 ? 0 : left;
}

// The shorter of two waits, where a negative one means no limit: (-1, 50) gives 50, (70, 20) gives
// 20, and (-1, -1) gives -1, which poll takes as waiting for ever. The cap of 1 << 30 keeps the
// value within an int; the callers loop and work out the rest again.
int MinWait(int64_t a, int64_t b) {
    if (a < 0) return static_cast<int>(std::min<int64_t>(b, 1 << 30));
    if (b < 0) return static_cast<int>(std::min<int64_t>(a, 1 << 30));
    return static_cast<int>(std::min<int64_t>(std::min(a, b), 1 << 30));
}

}  // namespace

bool IsStandardBaudRate(uint32_t baud) {
    speed_t c;
    return ConstantForRate(baud, &c);
}

const char* SerialOpenErrorText(SerialOpenError error) {
    switch (error) {
        case SerialOpenError::None: return "no error";
        case SerialOpenError::Missing: return "no such device";
        case SerialOpenError::NotATerminal: return "not a terminal device";
        case SerialOpenError::Busy: return "the port is in use by another program";
        case SerialOpenError::PermissionDenied: return "permission denied: is the user in the dialout group?";
        case SerialOpenError::SettingsRefused: return "the device refused the line settings";
        case SerialOpenError::Other: return "system error";
    }
    // Reached only by a value outside the enumerators.
    return "system error";
}

namespace {

SerialOpenError OpenErrorFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENODEV:
        case ENXIO: return SerialOpenError::Missing;
        case EACCES:
        case EPERM:
        case EROFS: return SerialOpenError::PermissionDenied;
        case EBUSY:
        case EWOULDBLOCK: return SerialOpenError::Busy;
        case ENOTTY: return SerialOpenError::NotATerminal;
        default: return SerialOpenError::Other;
    }
}

}  // namespace

// Ends a failed Open. The error number comes in as an argument, read before close can change
// errno; fd is -1 when nothing was opened.
bool SerialPort::FailOpen(int fd, SerialOpenError error, int err) {
    if (fd >= 0) ::close(fd);
    openError_ = error;
    openErrno_ = err;
    return false;
}

bool SerialPort::Open(const std::string& path) {
    Close();
    openError_ = SerialOpenError::None;
    openErrno_ = 0;
    // O_NOCTTY keeps the port from becoming the controlling terminal, O_NONBLOCK keeps the open
    // from waiting for a carrier, and O_CLOEXEC keeps the port out of programs started later.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FailOpen(-1, OpenErrorFromErrno(errno), errno);
    if (!isatty(fd)) return FailOpen(fd, SerialOpenError::NotATerminal, ENOTTY);
    // Another user of the port holds the advisory lock; TIOCEXCL keeps out programs
    // that do not take it (except the superuser).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        return FailOpen(fd, err == EWOULDBLOCK ? SerialOpenError::Busy : OpenErrorFromErrno(err), err);
    }
    termios t {};
    if (ioctl(fd, TIOCEXCL) != 0 || tcgetattr(fd, &t) != 0) return FailOpen(fd, OpenErrorFromErrno(errno), errno);
    MakeRaw(&t);
    if (tcsetattr(fd, TCSANOW, &t) != 0) return FailOpen(fd, SerialOpenError::SettingsRefused, errno);
    // Set only after every step has succeeded, so a failed Open leaves the port closed.
    fd_ = fd;
    return true;
}

void SerialPort::Close() {
    if (fd_ < 0) return;
    // The exclusive mark belongs to the terminal, not to this descriptor, and would outlast the
    // close while another descriptor keeps the terminal open.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
}

bool SerialPort::GetSettings(SerialSettings* out) const {
    termios t {};
    if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return false;
    uint32_t baud = 0;
    // The kernel's own figure also covers rates without a constant; the table is the fallback.
    if (!serial_detail::GetActualRate(fd_, &baud)) baud = RateForConstant(cfgetospeed(&t));
    out->baud = baud;
    out->dataBits = BitsFromFlag(t.c_cflag);
    // CMSPAR changes the meaning of PARODD: with it, PARODD set is mark and clear is space;
    // without it, odd and even.
    if (!(t.c_cflag & PARENB))
        out->parity = SerialParity::None;
    else if (t.c_cflag & CMSPAR)
        out->parity = (t.c_cflag & PARODD) ? SerialParity::Mark : SerialParity::Space;
    else
        out->parity = (t.c_cflag & PARODD) ? SerialParity::Odd : SerialParity::Even;
    out->parityCheck = (t.c_iflag & INPCK) != 0;
    out->twoStopBits = (t.c_cflag & CSTOPB) != 0;
    out->hardwareFlow = (t.c_cflag & CRTSCTS) != 0;
    return true;
}

bool SerialPort::SetSettings(const SerialSettings& s) {
    termios saved {};
    SerialSettings before;
    // Both forms of the present state are taken before any change: saved for the way back, before
    // for its rate in plain numbers.
    if (fd_ < 0 || s.dataBits < 5 || s.dataBits > 8 || tcgetattr(fd_, &saved) != 0 ||
        !GetSettings(&before))
        return false;
    termios t = saved;
    MakeRaw(&t);
    // The fields are cleared first because the new flags are only or-ed in: CS7 added to a
    // leftover CS8 would still read as CS8.
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= SizeFlag(s.dataBits);
    switch (s.parity) {
        case SerialParity::None: break;
        case SerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
        case SerialParity::Even: t.c_cflag |= PARENB; break;
        case SerialParity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case SerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    if (s.parityCheck)
        t.c_iflag |= INPCK;
    else
        t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
    if (s.twoStopBits) t.c_cflag |= CSTOPB;
    if (s.hardwareFlow) t.c_cflag |= CRTSCTS;

    speed_t constant;
    const bool standard = ConstantForRate(s.baud, &constant);
    if (standard) {
#ifdef CIBAUD
        t.c_cflag &= ~static_cast<tcflag_t>(CIBAUD);  // input follows the output rate
#endif
        cfsetispeed(&t, constant);
        cfsetospeed(&t, constant);
    }
    // Without a constant the format is written with the present rate kept, then the
    // rate goes through the arbitrary-rate interface.
    if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
    // The arbitrary-rate call is made only for a rate that has no constant and differs from the
    // present one.
    bool taken = standard || s.baud == before.baud || serial_detail::SetArbitraryRate(fd_, s.baud);

    // tcsetattr succeeds when any part was taken, and some devices quietly keep parts
    // of their own (a pseudo-terminal keeps 8 data bits without parity): compare.
    SerialSettings now;
    taken = taken && GetSettings(&now) && now.baud == s.baud && now.dataBits == s.dataBits &&
            now.parity == s.parity && now.parityCheck == s.parityCheck &&
            now.twoStopBits == s.twoStopBits && now.hardwareFlow == s.hardwareFlow;
    if (!taken) {
        // A refused setting leaves the line as it was.
        tcsetattr(fd_, TCSANOW, &saved);
        // The restored termios may not bring back a rate without a constant, so that rate is read
        // again and set separately if it differs.
        if (!IsStandardBaudRate(before.baud) && GetSettings(&now) && now.baud != before.baud)
            serial_detail::SetArbitraryRate(fd_, before.baud);
    }
    return taken;
}

// Reads until n bytes are there or a limit runs out. Running out of time is still true, with the
// count in got; false means a closed port or a device error.
bool SerialPort::Read(void* buffer, uint32_t n, uint32_t* got) {
    *got = 0;
    if (fd_ < 0) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    // With a constant of 50, a multiplier of 2 and n = 10 the whole read may take 70 ms. The
    // product is formed in 64 bits so that a large n cannot wrap it.
    const uint64_t total = timeouts_.readConstant + uint64_t{timeouts_.readMultiplier} * n;
    Stopwatch overall;
    Stopwatch sinceByte;
    while (*got < n) {
        const ssize_t r = ::read(fd_, out + *got, n - *got);
        if (r > 0) {
            *got += static_cast<uint32_t>(r);
            // The interval limit measures the gap between arrivals, so each one starts it afresh.
            sinceByte.Restart();
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR) return false;
        const int64_t leftTotal = timeouts_.readConstant == 0 && timeouts_.readMultiplier == 0
                                      ? -1
                                      : Remaining(overall, total);
        // The interval limit runs only once the first byte has come.
        const int64_t leftInterval = *got == 0 ? -1 : Remaining(sinceByte, timeouts_.readInterval);
        // Tested after a read that brought nothing, so bytes already waiting are still collected
        // when the time is up.
        if (leftTotal == 0 || leftInterval == 0) break;
        pollfd p {fd_, POLLIN, 0};
        const int wait = MinWait(leftTotal, leftInterval);
        if (::poll(&p, 1, wait) < 0 && errno != EINTR) return false;
        if (p.revents & (POLLERR | POLLNVAL)) return false;
        // POLLHUP: the other end is gone; the next read reports the error.
    }
    return true;
}

// Unlike Read, running out of time is a failure here; written then tells how much the kernel
// accepted. A constant and multiplier of 0 mean no limit.
bool SerialPort::Write(const void* data, uint32_t n, uint32_t* written) {
    *written = 0;
    if (fd_ < 0) return false;
    const auto* in = static_cast<const uint8_t*>(data);
    const uint64_t total = timeouts_.writeConstant + uint64_t{timeouts_.writeMultiplier} * n;
    Stopwatch overall;
    while (*written < n) {
        const ssize_t r = ::write(fd_, in + *written, n - *written);
        if (r > 0) {
            *written += static_cast<uint32_t>(r);
            continue;
        }
        if (r < 0 && errno != EAGAIN && errno != EINTR) return false;
        const int64_t left = Remaining(overall, total);
        // Remaining answers -1 for no limit, so 0 can only mean that the time is used up.
        if (left == 0) return false;
        pollfd p {fd_, POLLOUT, 0};
        if (::poll(&p, 1, MinWait(left, -1)) < 0 && errno != EINTR) return false;
        if (p.revents & (POLLERR | POLLNVAL)) return false;
    }
    return true;
}

bool SerialPort::QueueCounts(uint32_t* in, uint32_t* out) const {
    int inCount = 0;
    int outCount = 0;
    // FIONREAD counts bytes received but not yet read, TIOCOUTQ bytes written but not yet sent. On
    // failure the caller's values stay untouched.
    if (fd_ < 0 || ioctl(fd_, FIONREAD, &inCount) != 0 || ioctl(fd_, TIOCOUTQ, &outCount) != 0)
        return false;
    *in = static_cast<uint32_t>(std::max(inCount, 0));
    *out = static_cast<uint32_t>(std::max(outCount, 0));
    return true;
}

// Discards both directions: input not yet read and output not yet sent.
bool SerialPort::Purge() { return fd_ >= 0 && tcflush(fd_, TCIOFLUSH) == 0; }

bool SerialPort::SetBreak(bool on) { return fd_ >= 0 && ioctl(fd_, on ? TIOCSBRK : TIOCCBRK) == 0; }

bool SerialPort::SetRts(bool on) {
    // TIOCMBIS and TIOCMBIC touch only the lines named in bits, so DTR keeps its state. SetDtr
    // works the same way for RTS.
    int bits = TIOCM_RTS;
    return fd_ >= 0 && ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool SerialPort::SetDtr(bool on) {
    int bits = TIOCM_DTR;
    return fd_ >= 0 && ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

// The line states themselves are dropped; what counts is whether the driver answers the request.
bool SerialPort::HasModemLines() const {
    int bits = 0;
    return fd_ >= 0 && ioctl(fd_, TIOCMGET, &bits) == 0;
}

bool SerialPort::HungUp() const {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A time-out of 0 makes this a check without waiting. poll reports hang-up and errors even
    // though only POLLIN is asked for.
    if (::poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace platform
