/*
 * Drives one serial port and lists the COM ports present. Open and OpenByPath close the old port,
 * try the new one several times and set its time-outs; a failure goes through OpenFailed, which
 * keeps the reason and logs it unless the port last failed the same way. Settings changes read the
 * current line settings, alter a copy and write it back under the lock, so what they do not name
 * stays as it was. The compound reads and waits are built from small locked calls and let other
 * threads in between.
 */
#include "link/com_port_driver.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "base/log.h"
#include "platform/kernel/stopwatch.h"
#include "platform/serial/com_port_table.h"

namespace tessaro {

namespace {

// Time-outs of a port opened by number and of one opened by path, in milliseconds.
constexpr platform::SerialTimeouts kPortTimeouts{100000, 10000, 10000, 100, 500};
constexpr platform::SerialTimeouts kPathTimeouts{100000, 10000, 10000, 10000, 10000};

constexpr uint32_t kComDiscardPiece = 128;
// DrainOutput gives up when the pending count has not gone down for this long
// (flow control holding the line).
constexpr uint32_t kDrainStallMs = 1000;

bool EqualsNoCase(const char* a, const char* b) { return CompareTextNoCase(a, b) == 0; }

bool Listed(const PortList& list, uint16_t port) {
    for (uint16_t p : list)
        if (p == port) return true;
    return false;
}

}  // namespace

// Close takes no lock, so other threads must be done with the driver before it is destroyed.
ComPortDriver::~ComPortDriver() { Close(); }

// A short write counts as failure though some bytes may have gone out, so repeating the whole
// block can send its start twice. Zero bytes succeed even on a closed port.
bool ComPortDriver::Write(const void* data, uint32_t n) {
    if (n == 0) return true;
    platform::CriticalSectionLock lock(lock_);
    uint32_t written = 0;
    return port_.Write(data, n, &written) && written == n;
}

bool ComPortDriver::Read(void* buffer, uint32_t n, uint32_t* got) {
    platform::CriticalSectionLock lock(lock_);
    return port_.Read(buffer, n, got);
}

uint32_t ComPortDriver::BytesAvailable() {
    platform::CriticalSectionLock lock(lock_);
    uint32_t in = 0, out = 0;
    return port_.QueueCounts(&in, &out) ? in : 0;
}

uint32_t ComPortDriver::BytesPendingOut() {
    platform::CriticalSectionLock lock(lock_);
    uint32_t in = 0, out = 0;
    return port_.QueueCounts(&in, &out) ? out : 0;
}

void ComPortDriver::DiscardInput() {
    uint8_t piece[kComDiscardPiece];
    // Only what is waiting now; bytes arriving meanwhile stay.
    uint32_t left = BytesAvailable();
    // Counts down by what was asked, not by what arrived, so the number of reads is bounded from
    // the start: 300 waiting bytes take reads of 128, 128 and 44.
    while (left > 0) {
        const uint32_t n = std::min(left, kComDiscardPiece);
        uint32_t got = 0;
        if (!Read(piece, n, &got)) break;
        left -= n;
    }
}

void ComPortDriver::DrainOutput() {
    // Writes go straight to the kernel's queue, so there is nothing of ours to flush;
    // wait until the queue is empty, but not while it makes no progress.
    uint32_t pending = BytesPendingOut();
    platform::Stopwatch sinceProgress;
    while (pending != 0 && sinceProgress.ElapsedMs() < kDrainStallMs) {
        platform::SleepMs(1);
        const uint32_t now = BytesPendingOut();
        // Only a drop since the previous poll restarts the clock. A queue held at 40 bytes ends
        // the wait after about a second, while one that keeps shrinking may take as long as it
        // needs; the caller is not told which happened.
        if (now < pending) sinceProgress.Restart();
        pending = now;
    }
}

bool ComPortDriver::WaitForBytes(uint32_t n, uint32_t timeoutMs) {
    // The cast wraps larger values: 70000 ms becomes 4464 ms.
    const uint32_t limit = static_cast<uint16_t>(timeoutMs);
    platform::Stopwatch sw;
    // The count is looked at before the clock, so n bytes already waiting succeed even with a
    // time-out of 0.
    while (BytesAvailable() < n) {
        platform::SleepMs(1);
        if (sw.ElapsedMicros() > int64_t{limit} * 1000) return false;
    }
    return true;
}

uint32_t ComPortDriver::ReadAvailable(void* buffer, uint32_t max) {
    // Asking for no more than is waiting lets Read return without sitting out its time-out,
    // provided no other thread takes the bytes in between.
    const uint32_t n = std::min(BytesAvailable(), max);
    if (n == 0) return 0;
    uint32_t got = 0;
    return Read(buffer, n, &got) ? got : 0;
}

void ComPortDriver::SetBreak(bool on) {
    platform::CriticalSectionLock lock(lock_);
    port_.SetBreak(on);
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // Only a change of state touches the times, so repeated calls do not restart a break: on at
    // 1000 ms, on again at 1100 and off at 1250 gives 250.
    if (on && !breakOn_) breakStartMs_ = now;
    if (!on && breakOn_) lastBreakMs_ = uint32_t(now - breakStartMs_);
    breakOn_ = on;
}

bool ComPortDriver::BreakOn() {
    platform::CriticalSectionLock lock(lock_);
    return breakOn_;
}

uint32_t ComPortDriver::LastBreakMs() {
    platform::CriticalSectionLock lock(lock_);
    return lastBreakMs_;
}

void ComPortDriver::SetBaudRate(uint32_t baud) {
    platform::CriticalSectionLock lock(lock_);
    platform::SerialSettings s;
    if (!port_.GetSettings(&s)) return;
    s.baud = baud;
    port_.SetSettings(s);
}

uint32_t ComPortDriver::GetBaudRate() {
    platform::CriticalSectionLock lock(lock_);
    platform::SerialSettings s;
    return port_.GetSettings(&s) ? s.baud : 0;
}

bool ComPortDriver::SetLineFormat(uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
    if (dataBits < 4 || dataBits > 9) return false;
    platform::CriticalSectionLock lock(lock_);
    platform::SerialSettings s;
    // The format is worked out on a local copy, so a refusal before SetSettings leaves the port as
    // it was.
    return port_.GetSettings(&s) && LineFormatFromCode(&s, parity, dataBits, stopBits) &&
           port_.SetSettings(s);
}

namespace {

// The failure last logged per port (by its device path) in this process. A port that
// keeps failing the same way (a scanner probing a busy port many times a second) is
// logged once, and again only when its failure changes or after it opened.
std::mutex g_loggedFailuresLock;
std::map<std::string, std::string> g_loggedFailures;

// A port not seen before gets an empty entry, which differs from any text OpenFailed builds, so
// its first failure counts as new. Comparing and storing under one lock keeps two threads from
// both logging the same failure.
bool FailureIsNew(const std::string& port, const std::string& text) {
    std::lock_guard<std::mutex> hold(g_loggedFailuresLock);
    std::string& last = g_loggedFailures[port];
    if (last == text) return false;
    last = text;
    return true;
}

void ForgetFailure(const std::string& port) {
    std::lock_guard<std::mutex> hold(g_loggedFailuresLock);
    g_loggedFailures.erase(port);
}

}  // namespace

void ComPortDriver::ForgetLoggedOpenFailures() {
    std::lock_guard<std::mutex> hold(g_loggedFailuresLock);
    g_loggedFailures.clear();
}

// openKey_ must already name the port, since the logged failures are kept under it. The whole text
// is compared, so a refusal at 9600 baud and then one at 19200 are both logged.
bool ComPortDriver::OpenFailed(const std::string& name, platform::SerialOpenError error, int err) {
    openError_ = error;
    openErrorText_ = name + ": " + platform::SerialOpenErrorText(error);
    if ((error == platform::SerialOpenError::Other || error == platform::SerialOpenError::SettingsRefused) &&
        err != 0)
        openErrorText_ += std::string(" (") + std::strerror(err) + ")";
    if (FailureIsNew(openKey_, openErrorText_)) Log(LogLevel::Error, "serial", "cannot open %s", openErrorText_.c_str());
    return false;
}

bool ComPortDriver::Open(uint16_t port, uint32_t baud, uint32_t attempts) {
    // The old port goes first, so a failed Open leaves the driver closed rather than on its former
    // port.
    Close();
    openError_ = platform::SerialOpenError::None;
    openErrorText_.clear();
    const std::string path = platform::ComPortPath(port);
    const std::string name = "COM" + std::to_string(port) + (path.empty() ? "" : " (" + path + ")");
    // Set before the first possible failure, because OpenFailed uses it; a number without a device
    // path goes by its COM name.
    openKey_ = path.empty() ? name : path;
    if (path.empty()) return OpenFailed(name, platform::SerialOpenError::Missing, ENOENT);
    bool opened = false;
    for (uint32_t i = 0; i < attempts && !opened; ++i) {
        opened = port_.Open(path);
        if (!opened) platform::SleepMs(20);
    }
    // Tested before LastOpenError is asked: with no attempt made, port_ has no error that belongs
    // to this call.
    if (attempts == 0) return OpenFailed(name + ", no attempt asked", platform::SerialOpenError::Other, 0);
    if (!opened) return OpenFailed(name, port_.LastOpenError(), port_.LastOpenErrno());
    platform::SerialSettings s;
    if (!port_.GetSettings(&s)) {
        // errno is saved first because Close may overwrite it.
        const int err = errno;
        Close();
        return OpenFailed(name, platform::SerialOpenError::SettingsRefused, err);
    }
    // Only these fields change; the rest, flow control among them, go back as they were read.
    s.parityCheck = false;
    s.baud = baud;
    s.dataBits = 8;
    s.parity = platform::SerialParity::None;
    s.twoStopBits = false;
    if (!port_.SetSettings(s)) {
        const int err = errno;
        Close();
        return OpenFailed(name + " at " + std::to_string(baud) + " baud",
                          platform::SerialOpenError::SettingsRefused, err);
    }
    // The kernel's queues have fixed sizes and there are no comm events to mask.
    port_.SetTimeouts(kPortTimeouts);
    portNumber_ = port;
    ForgetFailure(openKey_);
    return true;
}

// Unlike Open it neither reads nor writes the line settings here. Success is recorded in path_
// with port number 0, which tells it from a closed driver (kClosedPort).
bool ComPortDriver::OpenByPath(const char* path) {
    Close();
    openError_ = platform::SerialOpenError::None;
    openErrorText_.clear();
    openKey_ = path ? path : "";
    if (path == nullptr || *path == 0) return OpenFailed("(no path)", platform::SerialOpenError::Missing, ENOENT);
    bool opened = false;
    for (int i = 0; i < 5 && !opened; ++i) {
        opened = port_.Open(path);
        if (!opened) platform::SleepMs(5);
    }
    if (!opened) return OpenFailed(path, port_.LastOpenError(), port_.LastOpenErrno());
    port_.SetTimeouts(kPathTimeouts);
    path_ = path;
    portNumber_ = 0;
    ForgetFailure(openKey_);
    return true;
}

// Leaves openError_ and its text alone, so the reason of a failed open outlives the Close.
void ComPortDriver::Close() {
    port_.Close();
    portNumber_ = kClosedPort;
    path_.clear();
}

bool ComPortDriver::SetFlowControl(bool ctsOut, bool rtsHandshake) {
    platform::CriticalSectionLock lock(lock_);
    platform::SerialSettings s;
    if (!port_.GetSettings(&s)) return false;
    s.hardwareFlow = ctsOut || rtsHandshake;
    if (!port_.SetSettings(s)) return false;
    // Comes after the settings: with ctsOut alone, hardware flow is switched on and RTS is then
    // lowered.
    if (!rtsHandshake) port_.SetRts(false);  // no modem lines (a pseudo-terminal): nothing to lower
    return true;
}

// These numbers are not ParityCode values: here 1 is even and 2 odd, there 1 is odd and 2 even.
bool ComPortDriver::SetParityMode(int kind) {
    platform::CriticalSectionLock lock(lock_);
    platform::SerialSettings s;
    if (!port_.GetSettings(&s)) return false;
    switch (kind) {
        case 0: s.parity = platform::SerialParity::None; s.parityCheck = false; break;
        case 1: s.parity = platform::SerialParity::Even; s.parityCheck = true; break;
        case 2: s.parity = platform::SerialParity::Odd; s.parityCheck = true; break;
        default: break;
    }
    return port_.SetSettings(s);
}

bool ComPortDriver::SetLineFormatText(const char* parity, uint8_t dataBits, uint8_t stopBits,
                                      bool dsrHandshake) {
    if (dataBits < 4 || dataBits > 8) return false;
    platform::CriticalSectionLock lock(lock_);
    platform::SerialSettings s;
    if (!port_.GetSettings(&s) || !LineFormatFromText(&s, parity, dataBits, stopBits) ||
        !port_.SetSettings(s))
        return false;
    // DTR moves only once the port has taken the new format, and its result does not count towards
    // the answer.
    port_.SetDtr(dsrHandshake);  // lines without modem control have no DTR
    return true;
}

bool ComPortDriver::IsSerialLine() {
    platform::CriticalSectionLock lock(lock_);
    return port_.HasModemLines();
}

bool ComPortDriver::HungUp() {
    // Without the lock: a reader thread may hold it through a whole read time-out, and
    // the poll neither reads nor changes anything (the descriptor changes only in Open
    // and Close, which the owner calls alone).
    return port_.HungUp();
}

bool ComPortDriver::ReapplyState() {
    platform::CriticalSectionLock lock(lock_);
    platform::SerialSettings s;
    return port_.GetSettings(&s) && port_.SetSettings(s);
}

bool LineFormatFromCode(platform::SerialSettings* s, uint8_t parity, uint8_t dataBits,
                        uint8_t stopBits) {
    if (dataBits < 4 || dataBits > 9) return false;
    if (parity == kParityNone) {
        s->parity = platform::SerialParity::None;
        s->parityCheck = false;
    } else {
        // The cast needs SerialParity to number odd, even, mark and space as ParityCode does. A
        // code above kParitySpace, such as 7, keeps the old parity but still turns checking on.
        if (parity <= kParitySpace) s->parity = static_cast<platform::SerialParity>(parity);
        s->parityCheck = true;
    }
    s->dataBits = dataBits;
    s->twoStopBits = stopBits == 2;
    return true;
}

bool LineFormatFromText(platform::SerialSettings* s, const char* parity, uint8_t dataBits,
                        uint8_t stopBits) {
    if (dataBits < 4 || dataBits > 8) return false;
    static const struct {
        const char* name;
        platform::SerialParity parity;
    } kNames[] = {{"EVEN", platform::SerialParity::Even}, {"ODD", platform::SerialParity::Odd},
                  {"MARK", platform::SerialParity::Mark}, {"SPACE", platform::SerialParity::Space}};
    // Null counts as the empty name, and so as no parity.
    const char* name = parity ? parity : "";
    if (*name == 0 || EqualsNoCase(name, "NONE")) {
        s->parity = platform::SerialParity::None;
        s->parityCheck = false;
    } else {
        for (const auto& n : kNames)
            if (EqualsNoCase(name, n.name)) s->parity = n.parity;
        s->parityCheck = true;
    }
    s->dataBits = dataBits;
    s->twoStopBits = stopBits == 2;
    return true;
}

void EnumerateComPorts(PortList* list, bool includeDeviceMap) {
    std::vector<uint16_t> devices;
    platform::ListDeviceComPorts(&devices);
    for (uint16_t n : devices) list->Add(n);
    if (!includeDeviceMap) return;
    std::vector<uint16_t> registered;
    platform::ListRegisteredComPorts(&registered);
    // Checks against everything in the list, including what the caller had there: devices 1 and 3
    // with registered 3 and 7 give 1, 3, 7.
    for (uint16_t n : registered)
        if (!Listed(*list, n)) list->Add(n);
}

bool ListComPorts(PortList* list) {
    EnumerateComPorts(list, true);
    return true;
}

int PortNumberFromName(const wchar_t* name) {
    if (name == nullptr) return -1;
    while (*name && (*name < L'0' || *name > L'9')) ++name;
    if (*name == 0) return -1;
    long long value = 0;
    // Clamping at each digit keeps value * 10 within long long however long the number is, so a
    // huge one ends as INT_MAX. Reading stops at the first non-digit: "COM3-4" gives 3.
    for (; *name >= L'0' && *name <= L'9'; ++name)
        value = std::min<long long>(value * 10 + (*name - L'0'), INT_MAX);
    return static_cast<int>(value);
}

}  // namespace tessaro
