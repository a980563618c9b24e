/*
 * Plays the devices on the instrument's serial ports and offers them to the host through
 * GatePortService. No timer runs here: BytesAvailable and ReadAvailable call Produce, which turns
 * the time gone by into fixes, has the subclass word them in FixOutput and queues the text in
 * pending_. The other way, Write cuts the host's bytes into lines and hands them to Heard, whose
 * answers join the same queue. The port's lock is already held when Produce, FixOutput, Heard and
 * Answer run. A port makes no fixes until the service has opened it, and the service itself is
 * tied to the instrument's writer by the first packet or command it is given.
 */
#include "sim/sim_gate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tessaro {

namespace sim {

namespace {

// A device that nobody reads keeps at most this much output.
constexpr size_t kPendingLimit = 16384;
// A port read rarely catches up with at most this many fixes, then skips ahead.
constexpr uint32_t kCatchUpFixes = 5;
constexpr double kMetresPerDegree = 111320.0;
// A knot is 1852 metres an hour, so 1.5 m/s comes to about 2.916 knots.
constexpr double kKnotsPerMetreSecond = 3600.0 / 1852.0;

// Width is a minimum: shorter numbers get leading zeros, longer ones are written whole. The 24
// characters hold the 20 digits of the largest 64-bit value, so to_chars cannot run out of room.
void AppendUnsigned(std::string& s, uint64_t value, int width) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    const int n = int(r.ptr - digits);
    if (n < width) s.append(size_t(width - n), '0');
    s.append(digits, r.ptr);
}

// value with the decimals given, the integer part zero-padded to width digits.
void AppendFixed(std::string& s, double value, int width, int decimals) {
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    // Rounding to whole units before the split lets a carry reach the integer part: 9.96 with one
    // decimal becomes 100 units and prints as 10.0, not 9.10.
    const uint64_t units = uint64_t(std::llround(std::fabs(value) * double(scale)));
    // A negative value that rounds to zero gets no sign, so -0.04 with one decimal does not print
    // as -0.0. The sign comes on top of the padded width.
    if (value < 0 && units != 0) s += '-';
    AppendUnsigned(s, units / scale, width);
    if (decimals > 0) {
        s += '.';
        AppendUnsigned(s, units % scale, decimals);
    }
}

// NMEA degrees and minutes: "ddmm.mmmm" (latitude) or "dddmm.mmmm" (longitude), then the
// hemisphere letter.
void AppendDegreesMinutes(std::string& s, double degrees, int degreeDigits, char positive,
                          char negative) {
    // Works in ten-thousandths of a minute, 600000 to the degree, rounded once so that the minutes
    // cannot print as 60.0000. For 48.1173 degrees this is 28870380: 48 degrees and 70380 left
    // over, which gives "4807.0380".
    const uint64_t tenThousandths = uint64_t(std::llround(std::fabs(degrees) * 60.0 * 10000.0));
    AppendUnsigned(s, tenThousandths / 600000, degreeDigits);
    const uint64_t minutes = tenThousandths % 600000;
    AppendUnsigned(s, minutes / 10000, 2);
    s += '.';
    AppendUnsigned(s, minutes % 10000, 4);
    s += ',';
    // The digits carry the magnitude only; the sign survives just in this letter.
    s += degrees < 0 ? negative : positive;
}

}  // namespace

uint8_t NmeaChecksum(const std::string& body) {
    uint8_t sum = 0;
    for (char c : body) sum ^= uint8_t(c);
    return sum;
}

std::string NmeaSentence(const std::string& body) {
    static const char kHex[] = "0123456789ABCDEF";
    const uint8_t sum = NmeaChecksum(body);
    std::string s = "$" + body + "*";
    s += kHex[sum >> 4];
    s += kHex[sum & 15];
    s += "\r\n";
    return s;
}

// ---- a device on a port -----------------------------------------------------------------

SimGatePort::SimGatePort(uint32_t intervalMs, uint32_t baud)
    : intervalMs_(intervalMs == 0 ? 1 : intervalMs), baud_(baud) {}

void SimGatePort::Produce() {
    if (!open_) return;
    if (!outputOn_) nextFixUs_ = clock_.ElapsedMicros();
    const int64_t now = clock_.ElapsedMicros();
    // Widened before multiplying, so long intervals do not overflow 32 bits in microseconds.
    const int64_t interval = int64_t(intervalMs_) * 1000;
    // With a one-second interval, a port last due 3.2 s ago sends four fixes now, while one 7 s
    // behind drops the backlog and sends a single one. The fix number counts only fixes made, so
    // track and time of day go on without a jump.
    if (now - nextFixUs_ > interval * kCatchUpFixes) nextFixUs_ = now;
    // Ends because the constructor raises an interval of 0 to 1 ms; with a zero step the due time
    // would not move.
    while (now >= nextFixUs_) {
        pending_ += FixOutput(fix_++);
        nextFixUs_ += interval;
    }
    // The oldest bytes go first, and the cut may fall inside a sentence, so a slow reader can find
    // a partial one at the front.
    if (pending_.size() > kPendingLimit) pending_.erase(0, pending_.size() - kPendingLimit);
}

bool SimGatePort::Write(const void* data, uint32_t n) {
    platform::CriticalSectionLock hold(lock_);
    const char* bytes = static_cast<const char*>(data);
    written_.append(bytes, n);
    // A carriage return ends a line and a line feed is skipped, so "$JAPP\r\n" is heard as "$JAPP"
    // and leaves nothing behind for the next line. An unfinished line waits in line_ for the next
    // Write. Past 256 characters the rest is dropped, and the shortened line is still heard.
    for (uint32_t i = 0; i < n; ++i) {
        if (bytes[i] == '\r') {
            Heard(line_);
            line_.clear();
        } else if (bytes[i] != '\n' && line_.size() < 256) {
            line_ += bytes[i];
        }
    }
    return true;
}

// Succeeds even when nothing is waiting; the caller has to look at the count.
bool SimGatePort::Read(void* buffer, uint32_t n, uint32_t* got) {
    *got = ReadAvailable(buffer, n);
    return true;
}

uint32_t SimGatePort::BytesAvailable() {
    platform::CriticalSectionLock hold(lock_);
    Produce();
    return uint32_t(pending_.size());
}

// Only output already made is dropped. Fixes that fell due since the last Produce are not in the
// queue yet and still turn up at the next read.
void SimGatePort::DiscardInput() {
    platform::CriticalSectionLock hold(lock_);
    pending_.clear();
}

void SimGatePort::DrainOutput() {
    platform::CriticalSectionLock hold(lock_);
    ++drains_;
}

// The lock is taken per poll and not across the sleep, so other threads can reach the port
// meanwhile. A timeout of 0 looks once. Asking for more than kPendingLimit bytes can only time
// out, as Produce trims the queue to that size.
bool SimGatePort::WaitForBytes(uint32_t n, uint32_t timeoutMs) {
    platform::Stopwatch watch;
    while (BytesAvailable() < n) {
        if (watch.ElapsedMs() >= timeoutMs) return false;
        platform::SleepMs(1);
    }
    return true;
}

uint32_t SimGatePort::ReadAvailable(void* buffer, uint32_t max) {
    platform::CriticalSectionLock hold(lock_);
    Produce();
    const uint32_t n = std::min<uint32_t>(max, uint32_t(pending_.size()));
    std::memcpy(buffer, pending_.data(), n);
    pending_.erase(0, n);
    return n;
}

// Counts the starts of breaks; ending one leaves no trace.
void SimGatePort::SetBreak(bool on) {
    platform::CriticalSectionLock hold(lock_);
    if (on) ++breaks_;
}

// Only remembered for GetBaudRate: fixes keep their interval whatever the rate.
void SimGatePort::SetBaudRate(uint32_t baud) {
    platform::CriticalSectionLock hold(lock_);
    baud_ = baud;
}

uint32_t SimGatePort::GetBaudRate() {
    platform::CriticalSectionLock hold(lock_);
    return baud_;
}

bool SimGatePort::SetLineFormat(uint8_t parity, uint8_t dataBits, uint8_t stopBits) {
    platform::CriticalSectionLock hold(lock_);
    if (parity > kParitySpace || (dataBits != 7 && dataBits != 8) || (stopBits != 1 && stopBits != 2)) {
        return false;
    }
    format_[0] = parity;
    format_[1] = dataBits;
    format_[2] = stopBits;
    return true;
}

// The fix number is kept, so a port opened again goes on along its track and does not start over.
// A half-written line is kept too.
void SimGatePort::Opened() {
    platform::CriticalSectionLock hold(lock_);
    open_ = true;
    pending_.clear();
    nextFixUs_ = clock_.ElapsedMicros();
}

void SimGatePort::Closed() {
    platform::CriticalSectionLock hold(lock_);
    open_ = false;
    pending_.clear();
}

bool SimGatePort::IsOpen() {
    platform::CriticalSectionLock hold(lock_);
    return open_;
}

std::string SimGatePort::Written() {
    platform::CriticalSectionLock hold(lock_);
    return written_;
}

uint32_t SimGatePort::Breaks() {
    platform::CriticalSectionLock hold(lock_);
    return breaks_;
}

uint32_t SimGatePort::Drains() {
    platform::CriticalSectionLock hold(lock_);
    return drains_;
}

uint32_t SimGatePort::FixesSent() {
    platform::CriticalSectionLock hold(lock_);
    return fix_;
}

std::vector<uint8_t> SimGatePort::LineFormat() {
    platform::CriticalSectionLock hold(lock_);
    return {format_[0], format_[1], format_[2]};
}

void SimGatePort::SetOpenFails(bool on) {
    platform::CriticalSectionLock hold(lock_);
    openFails_ = on;
}

bool SimGatePort::OpenFails() {
    platform::CriticalSectionLock hold(lock_);
    return openFails_;
}

// ---- GPS receiver -----------------------------------------------------------------------

SimGpsPort::SimGpsPort(uint32_t intervalMs, const SimTrack& track) : SimGatePort(intervalMs, 4800), track_(track) {}

// Computed afresh from the start for each n, so rounding errors do not add up. A degree of
// longitude shrinks with the cosine of the starting latitude, which must therefore stay away from
// the poles. With the default track, 60 seconds are 90 m: about 52 m north (0.00047 degrees) and
// 73 m east (0.00099 degrees). The track does not change after construction, so no lock is needed.
void SimGpsPort::PositionAt(uint32_t n, double* latitude, double* longitude) const {
    const double course = track_.course * std::numbers::pi / 180.0;
    const double distance = track_.speed * double(n);
    *latitude = track_.latitude + distance * std::cos(course) / kMetresPerDegree;
    *longitude = track_.longitude +
                 distance * std::sin(course) /
                     (kMetresPerDegree * std::cos(track_.latitude * std::numbers::pi / 180.0));
}

std::string SimGpsPort::FixOutput(uint32_t n) {
    double latitude = 0, longitude = 0;
    PositionAt(n, &latitude, &longitude);
    // The modulus wraps the clock at midnight: fix 43200 is stamped 00:00:00.
    const uint32_t seconds = (12 * 3600 + n) % 86400;

    std::string gga = "GPGGA,";
    AppendUnsigned(gga, seconds / 3600, 2);
    AppendUnsigned(gga, seconds / 60 % 60, 2);
    AppendUnsigned(gga, seconds % 60, 2);
    gga += ".00,";
    AppendDegreesMinutes(gga, latitude, 2, 'N', 'S');
    gga += ',';
    AppendDegreesMinutes(gga, longitude, 3, 'E', 'W');
    gga += ",1,08,0.9,545.4,M,46.9,M,,";

    std::string vtg = "GPVTG,";
    AppendFixed(vtg, track_.course, 3, 1);
    vtg += ",T,,M,";
    // Speed appears twice, in knots and in km/h: the default 1.5 m/s gives "002.9" and "005.4".
    AppendFixed(vtg, track_.speed * kKnotsPerMetreSecond, 3, 1);
    vtg += ",N,";
    AppendFixed(vtg, track_.speed * 3.6, 3, 1);
    vtg += ",K,A";
    return NmeaSentence(gga) + NmeaSentence(vtg);
}

void SimGpsPort::SetApplications(const std::string& running, const std::string& other,
                                 bool silent) {
    platform::CriticalSectionLock hold(Lock());
    applications_[0] = running;
    applications_[1] = other;
    silent_ = silent;
}

std::string SimGpsPort::RunningApplication() {
    platform::CriticalSectionLock hold(Lock());
    return applications_[0];
}

void SimGpsPort::Heard(const std::string& line) {
    // A silent receiver ignores the command altogether: besides sending no answer, it does not
    // swap its applications either.
    if (silent_ || line.compare(0, 2, "$J") != 0) return;
    if (line == "$JAPP") {
        Answer("$>JAPP," + applications_[0] + "," + applications_[1] + "\r\n");
    } else if (line == "$JAPP,OTHER") {
        // The swap itself is not answered; the host sees it in the reply to its next "$JAPP".
        std::swap(applications_[0], applications_[1]);
    } else if (line == "$JOFF") {
        SetOutput(false);
    } else if (line.compare(0, 6, "$JASC,") == 0) {
        SetOutput(true);
    }
}

// ---- compass ------------------------------------------------------------------------------

SimCompassPort::SimCompassPort(uint32_t intervalMs) : SimGatePort(intervalMs, 9600) {}

std::string SimCompassPort::FixOutput(uint32_t n) {
    std::string hdt = "HCHDT,";
    // Headings stay below 360: fix 233 gives 359.5 and fix 234 wraps from 361 to 1.0. Steps of
    // half a degree are exact at one decimal, so rounding cannot produce 360.0.
    AppendFixed(hdt, std::fmod(10.0 + 1.5 * double(n), 360.0), 1, 1);
    hdt += ",T";
    return NmeaSentence(hdt);
}

// ---- the service --------------------------------------------------------------------------

SimGateService::SimGateService(uint32_t intervalMs) {
    // The order matters: Gps(), Compass() and Bind find these two by index.
    AddPort("GPS", "GPS receiver", std::make_shared<SimGpsPort>(intervalMs));
    AddPort("Compass", "Compass", std::make_shared<SimCompassPort>(intervalMs));
}

void SimGateService::AddPort(const std::string& name, const std::string& description,
                             std::shared_ptr<SimGatePort> port, bool serial) {
    // The device goes into this table and the name into the service's own; Open joins the two by
    // name, so with a duplicate name the first entry is the one opened.
    ports_.push_back({name, std::move(port), serial});
    service_.AddPort(name.c_str(), description.c_str());
}

// Waits for a packet or command because the service needs the instrument's writer, which the
// constructor does not have. The script's applications replace what a test set on the receiver
// earlier.
void SimGateService::Bind(SimInstrument& sim) {
    if (bound_) return;
    service_.Init(&sim.Writer(), this);
    bound_ = true;
    // The GPS receiver's applications and faults come from the instrument's script.
    const SimConfig& config = sim.Config();
    // The cast gives null when ReplaceDevice has put another kind of device here; the script's GPS
    // settings are then left out.
    if (auto* gps = dynamic_cast<SimGpsPort*>(ports_[0].device.get()))
        gps->SetApplications(config.gpsApplications[0], config.gpsApplications[1],
                             config.faults.gpsSilent);
}

bool SimGateService::HandlePacket(ZcpPacket& packet, SimInstrument& sim) {
    Bind(sim);
    return service_.HandlePacket(packet);
}

bool SimGateService::HandleCommand(const std::string& name, ZcpPacket& packet, SimInstrument& sim) {
    Bind(sim);
    return service_.HandleCommand(name.c_str(), packet);
}

void SimGateService::Tick(SimInstrument& sim) {
    // Until Bind has run the service has no writer to forward to.
    if (bound_) service_.Forward();
}

ICommunicationStreamRS232* SimGateService::Open(const char* name, uint32_t* flags) {
    // The service names its own table entry, so the name matches exactly.
    for (Entry& entry : ports_) {
        if (entry.name != name) continue;
        // A scripted failure looks to the service like an unknown name: null, with flags
        // untouched.
        if (entry.device->OpenFails()) return nullptr;
        entry.device->Opened();
        *flags = entry.serial ? 1 : 0;
        // The table keeps ownership; the service gets a plain pointer, valid as long as the device
        // stays in its entry.
        return entry.device.get();
    }
    return nullptr;
}

void SimGateService::Close(const char* name, ICommunicationStreamRS232* stream) {
    for (Entry& entry : ports_) {
        // Found by the stream itself; the name is not consulted.
        if (entry.device.get() == stream) entry.device->Closed();
    }
}

}  // namespace sim

}  // namespace tessaro
