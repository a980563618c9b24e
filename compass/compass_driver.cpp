/*
 * Drives a compass over a serial byte stream by writing short text commands and polling for the
 * replies, with stopwatch budgets bounding the waits. Connecting runs in a fixed order: halt the
 * compass to find its baud rate, read its banner and, on newer firmware, its calibration values,
 * then start the output. From there ReadLine cuts the bytes into lines, ParseCompassSampleLine
 * decodes them, FinishSample adds the angles and Accumulate sums them until ComputeStatistics
 * turns the sums into means and spreads. Commands and samples share one stream and one state, so
 * most operations begin with Reset and lose earlier samples and statistics. Attach has to come
 * first, because it provides the receive buffer and makes Ready true.
 */
#include "compass/compass_driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/log.h"
#include "base/numeric.h"
#include "base/text.h"
#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"

namespace tessaro {

namespace {

constexpr char kTag[] = "compass";
constexpr double kTwoPi = 6.283185307179586;
constexpr uint32_t kMaxWaitMs = 65535;
// A tag number of more digits cannot fit any field; the line is dropped.
constexpr int kMaxTagDigits = 9;

// The rest of a budget, 0 when it is spent.
uint32_t Remaining(uint32_t budget, const platform::Stopwatch& watch) {
    const uint32_t used = watch.ElapsedMs();
    // The elapsed time can pass the budget, and a plain unsigned difference would then wrap: a
    // budget of 400 with 410 ms used must give 0, not 4294967286.
    return used >= budget ? 0 : budget - used;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 99;  // not hexadecimal: the field decodes to nonsense and the checksum decides
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// Folds ASCII letters only, by moving a to z down 32 onto A to Z; other bytes must match exactly.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'a' && a <= 'z') a = char(a - 32);
        if (b >= 'a' && b <= 'z') b = char(b - 32);
        if (a != b) return false;
    }
    return true;
}

// A float as "%f" reads it: leading white space skipped, then the longest number.
bool ReadFloat(std::string_view s, size_t& pos, float& out) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) ++pos;
    const char* begin = s.data() + pos;
    const char* end = s.data() + s.size();
    // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over by hand.
    if (begin < end && *begin == '+') ++begin;
    float v = 0;
    const auto r = std::from_chars(begin, end, v, std::chars_format::general);
    // A missing or out-of-range number leaves out untouched, though pos may already stand past the
    // white space.
    if (r.ec != std::errc()) return false;
    pos = size_t(r.ptr - s.data());
    out = v;
    return true;
}

// One decimal digit as "%1d" reads it.
bool ReadDigit(std::string_view s, size_t& pos, int32_t& out) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    // Takes exactly one digit: of "H12V" it reads the 1, and the 2 then fails the caller's check
    // for 'V'.
    if (pos >= s.size() || s[pos] < '0' || s[pos] > '9') return false;
    out = s[pos++] - '0';
    return true;
}

bool ReadChar(std::string_view s, size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

const char* Flag(bool on) { return on ? "e" : "d"; }

std::string Decimal(int64_t v) {
    // The longest int64_t takes 20 characters with its sign, so the conversion cannot run out of
    // room. std::to_chars writes no closing zero, hence the string built from r.ptr.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string OneDecimal(float v) {
    // The largest float has 39 digits before the point; with sign, point and one decimal that is
    // 42 characters, so 64 are enough.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::fixed, 1);
    return std::string(buf, r.ptr);
}

}  // namespace

// ---- settings -------------------------------------------------------------------------

std::vector<std::string> CompassSettingCommands(const CompassSettings& s) {
    // The setting values index these tables directly, so the order of the entries must stay in
    // step with the numbers documented in CompassSettings.
    static const char* const kOrientations[] = {"up", "down", "side", "auto"};
    static const char* const kModes[] = {"cont", "poll"};
    static const char* const kFormats[] = {"hpr", "enu", "enushort", "enuhpr", "enudec", "hprnotag"};
    // Joins name and value: the default settings give "halt=e", "clock=16" and "cclip=0.0", for
    // example.
    auto text = [](const char* name, std::string value) { return std::string(name) + "=" + value; };
    std::vector<std::string> out;
    out.push_back(text("halt", Flag(s.halt)));
    out.push_back(text("fast", Flag(s.fast)));
    out.push_back(text("clock", Decimal(s.clock)));
    out.push_back(text("damping", Flag(s.damping)));
    out.push_back(text("timeconst", Decimal(s.timeconst)));
    out.push_back(text("%skip", Decimal(s.skip)));
    out.push_back(text("cclip", OneDecimal(s.cclip)));
    out.push_back(text("sp", Decimal(s.sp)));
    out.push_back(text("ut", s.ut != 0 ? "c" : "f"));
    out.push_back(text("uc", s.uc != 0 ? "m" : "d"));
    out.push_back(text("ui", s.ui != 0 ? "m" : "d"));
    out.push_back(text("ec", Flag(s.ec)));
    out.push_back(text("ep", Flag(s.ep)));
    out.push_back(text("er", Flag(s.er)));
    out.push_back(text("em", Flag(s.em)));
    out.push_back(text("et", Flag(s.et)));
    out.push_back(text("ed", Flag(s.ed)));
    out.push_back(text("ei", Flag(s.ei)));
    out.push_back(text("eo", Flag(s.eo)));
    out.push_back(text("e3f", Flag(s.e3f)));
    out.push_back(text("ma", s.ma != 0 ? "c" : "u"));
    out.push_back(text("sn", s.sn == 1 ? "m" : "t"));
    out.push_back(text("mag_dec", OneDecimal(s.magDec)));
    out.push_back(text("*raw", Flag(s.raw)));
    // An index beyond its table falls back to a valid word instead of reading past the end: "up"
    // here, "cont" for opm and "enuhpr" for df.
    out.push_back(text("o", kOrientations[s.o < 4 ? s.o : 0]));
    out.push_back(text("opm", kModes[s.opm < 2 ? s.opm : 0]));
    out.push_back(text("df", kFormats[s.df < 6 ? s.df : 3]));
    out.push_back(text("echo", Flag(s.echo)));
    out.push_back(text("pd", Decimal(s.pd)));
    out.push_back(text("mag_nsamp", Decimal(s.magNsamp)));
    out.push_back(text("tilt_nsamp", Decimal(s.tiltNsamp)));
    return out;
}

// ---- line parsers ---------------------------------------------------------------------

bool ParseCompassSampleLine(std::string_view line, CompassSample& sample) {
    // Walks the line once, tag by tag, while XORing the characters into the checksum. The markers
    // '$', '%', '#' and '*' and the two digits after '*' stay out of it. "X1" alone contributes
    // 0x58 ^ 0x31 = 0x69. The sample is cleared first and filled as the walk goes, so it holds
    // partial data when the answer is false.
    sample = CompassSample{};
    uint8_t computed = 0;
    uint8_t expected = 1;
    size_t i = 0;
    const size_t n = line.size();
    // Reads count hexadecimal fields of digits characters each into values; every
    // character enters the checksum. False when the line ends inside the fields.
    auto readHex = [&](int count, int digits, int32_t* values) {
        // The length is tested before anything is read, so a short field changes neither i nor the
        // checksum. i never passes n, so the subtraction cannot wrap.
        if (n - i < size_t(count) * size_t(digits)) return false;
        for (int k = 0; k < count; ++k) {
            int32_t v = 0;
            for (int d = 0; d < digits; ++d) {
                const char c = line[i++];
                computed ^= uint8_t(c);
                v = v * 16 + HexDigit(c);
            }
            values[k] = v;
        }
        return true;
    };
    while (i < n) {
        const char c = line[i];
        switch (c) {
        case '$':
            ++i;
            break;
        case 'X': case 'Y': case 'Z': case 'U': case 'V': case 'W': case 'T': {
            computed ^= uint8_t(c);
            ++i;
            int64_t value = 0;
            bool negative = false;
            int digits = 0;
            // The decimal point enters the checksum but not the value, so "12.5" is read as 125. A
            // minus sign counts wherever it stands in the number.
            while (i < n && ((line[i] >= '0' && line[i] <= '9') || line[i] == '.' || line[i] == '-')) {
                const char d = line[i++];
                computed ^= uint8_t(d);
                if (d == '-') {
                    negative = true;
                } else if (d != '.') {
                    // Leading zeros count as digits too. The limit keeps value far inside 64 bits,
                    // so the multiplication cannot overflow before the range check.
                    if (++digits > kMaxTagDigits) return false;
                    value = value * 10 + (d - '0');
                }
            }
            if (negative) value = -value;
            // The division comes before the range check, so a T of 327670 still fits, as 32767. It
            // truncates towards zero: -235 becomes -23.
            if (c == 'T') value /= 10;
            if (value < INT16_MIN || value > INT16_MAX) return false;
            const int16_t v16 = int16_t(value);
            switch (c) {
            case 'X': sample.x = v16; break;
            case 'Y': sample.y = v16; break;
            case 'Z': sample.z = v16; break;
            case 'U': sample.u = v16; break;
            case 'V': sample.v = v16; break;
            case 'W': sample.w = v16; break;
            default: sample.t = v16; break;
            }
            break;
        }
        case '%': {
            ++i;
            int32_t values[9];
            if (!readHex(9, 4, values)) {
                // Jumping to the end stops the walk, and the matrix flag is not set for the
                // cut-off field.
                i = n;
                break;
            }
            // Four hexadecimal digits hold a 16-bit two's complement number, so FFFF becomes -1.
            for (int k = 0; k < 9; ++k) sample.matrix[k] = int16_t(uint16_t(uint32_t(values[k])));
            sample.flags |= CompassSample::kFlagMatrix;
            break;
        }
        case '#': {
            ++i;
            // The short form carries only rows 0 and 2, three digits a value: 400 is 1024, FFF is
            // -1 and 800 is -2048.
            int32_t values[6];
            if (!readHex(6, 3, values)) {
                i = n;
                break;
            }
            int32_t r0[3], r2[3];
            for (int k = 0; k < 3; ++k) {
                // 12-bit two's complement widened to 16 bits.
                auto widen = [](int32_t v) { return int32_t(int16_t(uint16_t(uint32_t(v) << 4)) >> 4); };
                r0[k] = widen(values[k]);
                r2[k] = widen(values[k + 3]);
            }
            // Row 1 is the cross product row 2 x row 0, scaled back by 10 bits.
            const int32_t r1[3] = {r2[1] * r0[2] - r2[2] * r0[1], r2[2] * r0[0] - r2[0] * r0[2],
                                   r2[0] * r0[1] - r2[1] * r0[0]};
            // In this form 1024 stands for 1.0, so a product of two values is 1024 times too large
            // and is shifted back. Rows (1024, 0, 0) and (0, 0, 1024) give 1048576 in the middle
            // of row 1, which becomes (0, 1024, 0).
            for (int k = 0; k < 3; ++k) {
                sample.matrix[k] = r0[k];
                sample.matrix[3 + k] = int16_t(uint16_t(uint32_t(r1[k] >> 10)));
                sample.matrix[6 + k] = r2[k];
            }
            sample.flags |= CompassSample::kFlagMatrix;
            break;
        }
        case '*': {
            ++i;
            if (n - i < 2) {
                i = n;
                break;
            }
            expected = uint8_t(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
            i += 2;
            break;
        }
        default:
            computed ^= uint8_t(c);
            ++i;
            break;
        }
    }
    return sample.flags != 0 && computed == expected;
}

bool ParseCompassScoreLine(std::string_view line, float version, CompassCalScore& score) {
    size_t p = 0;
    if (!ReadChar(line, p, ':')) return false;
    // Fields go into a local copy, so a line that fails halfway cannot leave a mixture in the
    // caller's score. Text after the last field is ignored.
    CompassCalScore s;
    // Both sides are floats, so a banner version of "1.009" compares equal to the constant and
    // takes this branch. A double constant would not be the same number.
    if (version >= 1.009f) {
        if (!ReadChar(line, p, 'H') || !ReadDigit(line, p, s.h) || !ReadChar(line, p, 'V') ||
            !ReadDigit(line, p, s.v) || !ReadChar(line, p, 'M') || !ReadFloat(line, p, s.m) ||
            !ReadChar(line, p, 'Q') || !ReadDigit(line, p, s.q)) {
            return false;
        }
    } else if (version > 0.201f) {
        if (!ReadChar(line, p, 'Q') || !ReadDigit(line, p, s.q) || !ReadChar(line, p, 'M') ||
            !ReadFloat(line, p, s.m)) {
            return false;
        }
        s.h = s.v = s.q;
    } else {
        // Version 0, which the identity holds until a banner has been read, ends up here too.
        if (!ReadChar(line, p, 'H') || !ReadDigit(line, p, s.h) || !ReadChar(line, p, 'V') ||
            !ReadDigit(line, p, s.v) || !ReadChar(line, p, 'M') || !ReadFloat(line, p, s.m)) {
            return false;
        }
    }
    score = s;
    return true;
}

// ---- driver state -----------------------------------------------------------------------

BravikCompassDriver::BravikCompassDriver() { ClearAll(); }

void BravikCompassDriver::ClearAccumulator() { acc_ = Accumulator{}; }

// The next read writes from the front of the buffer again, so a line obtained from ReadLine must
// not be used after this.
void BravikCompassDriver::EmptyReceiveBuffer() {
    lineStart_ = fill_ = lineEnd_ = terminatorLength_ = 0;
    lineReady_ = false;
}

// Keeps the stream, settings, identity and correction matrix. StopCalibration relies on that,
// because it needs the firmware version after Halt has called Reset.
void BravikCompassDriver::Reset() {
    ClearAccumulator();
    latest_ = CompassSample{};
    newSample_ = false;
    statistics_ = CompassStatistics{};
    EmptyReceiveBuffer();
}

// Also puts the correction back to the identity matrix, so SetMatrix has to be called after
// Attach, not before it.
void BravikCompassDriver::ClearAll() {
    Reset();
    identity_ = CompassIdentity{};
    std::fill(std::begin(correction_), std::end(correction_), 0);
    correction_[0] = correction_[4] = correction_[8] = kFixedOne;
}

bool BravikCompassDriver::Attach(ICommunicationStreamRS232* stream, size_t receiveBufferSize) {
    // Tested before anything is changed, so a refused call leaves an earlier attachment as it was.
    // A null stream is accepted, but Ready then stays false until SetStream supplies one.
    if (receiveBufferSize == 0) return false;
    stream_ = stream;
    buffer_.assign(receiveBufferSize, 0);
    ClearAll();
    attached_ = true;
    settings_ = CompassSettings{};
    return true;
}

void BravikCompassDriver::Detach() {
    attached_ = false;
    stream_ = nullptr;
    buffer_.clear();
    buffer_.shrink_to_fit();
    ClearAll();
}

void BravikCompassDriver::SetMatrix(const float values[9]) {
    // A value of 0.5 is stored as 131072.
    for (int i = 0; i < 9; ++i) correction_[i] = RoundToInt(double(values[i]) * kFixedOne);
}

bool BravikCompassDriver::GetIdentity(float* version) {
    if (version) *version = identity_.version;
    return identity_.identified;
}

// ---- commands ---------------------------------------------------------------------------

bool BravikCompassDriver::SendCommand(std::string_view text, uint32_t waitMs) {
    if (!stream_) return false;
    // Old input goes first, so a reply still waiting from an earlier command is not taken for the
    // answer to this one.
    stream_->DiscardInput();
    if (!stream_->Write(text.data(), uint32_t(text.size())) || !stream_->Write("\r", 1)) return false;
    stream_->DrainOutput();
    // With a wait of 0 the reply stays in the stream for the caller to read line by line; true
    // then means only that the command was written.
    if (waitMs == 0) return true;
    return WaitForText(":\r\n", waitMs);
}

// Matches the expected text anywhere in the incoming bytes and throws away what precedes it. It
// reads the stream directly, past the receive buffer that ReadLine uses.
bool BravikCompassDriver::WaitForText(std::string_view expected, uint32_t budgetMs) {
    if (!stream_ || expected.empty()) return false;
    platform::Stopwatch watch;
    size_t matched = 0;
    char chunk[16];
    while (matched < expected.size()) {
        const uint32_t left = std::min(Remaining(budgetMs, watch), kMaxWaitMs);
        if (left == 0) return false;
        // Asks for no more than the match still lacks, so bytes that follow the expected text stay
        // in the stream.
        const uint32_t missing = uint32_t(std::min(expected.size() - matched, sizeof chunk));
        if (!stream_->WaitForBytes(missing, left)) return false;
        uint32_t got = 0;
        if (!stream_->Read(chunk, missing, &got)) return false;
        for (uint32_t k = 0; k < got && matched < expected.size(); ++k) {
            if (chunk[k] == expected[matched]) {
                ++matched;
            } else {
                // The mismatching character may itself begin the text: in "::\r\n" the second ':'
                // restarts the match at 1 and the reply is still found. This simple restart is
                // exact for ":\r\n", whose first character does not occur again.
                matched = chunk[k] == expected[0] ? 1 : 0;
            }
        }
    }
    return true;
}

bool BravikCompassDriver::ReadLine(std::string_view terminator, std::string_view* line) {
    // The line handed out last time is released only now, so its view stays valid until the next
    // call or until the buffer is emptied.
    if (lineReady_) {
        lineStart_ = lineEnd_ + terminatorLength_;
        lineReady_ = false;
    }
    if (!stream_ || buffer_.empty() || terminator.empty()) return false;
    if (lineStart_ == fill_) lineStart_ = fill_ = 0;
    const uint32_t room = uint32_t(buffer_.size() - fill_);
    const uint32_t waiting = stream_->BytesAvailable();
    // Takes only what has already arrived and fits, so the call does not wait for more; callers
    // poll it and sleep in between.
    const uint32_t want = std::min(room, waiting);
    if (want > 0) {
        uint32_t got = 0;
        if (!stream_->Read(buffer_.data() + fill_, want, &got)) {
            EmptyReceiveBuffer();
            return false;
        }
        fill_ += got;
    }
    // The search starts at the beginning of the unfinished line each time, so a terminator split
    // over two reads is still found.
    const std::string_view pending(buffer_.data() + lineStart_, fill_ - lineStart_);
    const size_t at = pending.find(terminator);
    if (at != std::string_view::npos) {
        // With "abc\r\nde" in the buffer the line ends at 3, the terminator is 2 long, and the
        // next call continues at 5 with "de".
        lineEnd_ = lineStart_ + at;
        terminatorLength_ = terminator.size();
        std::memset(buffer_.data() + lineEnd_, 0, terminatorLength_);
        lineReady_ = true;
        *line = std::string_view(buffer_.data() + lineStart_, at);
        return true;
    }
    // The buffer is full without a complete line. Consumed bytes at the front can make room; if
    // there are none, the line cannot fit and is dropped, and reading resumes with the bytes that
    // follow.
    if (fill_ == buffer_.size()) {
        if (lineStart_ > 0) {
            // Move the consumed part out so the line can grow.
            std::memmove(buffer_.data(), buffer_.data() + lineStart_, fill_ - lineStart_);
            fill_ -= lineStart_;
            lineStart_ = 0;
        } else {
            Log(LogLevel::Debug, kTag, "line longer than %zu bytes discarded", buffer_.size());
            EmptyReceiveBuffer();
        }
    }
    return false;
}

// ---- halt and baud rate -------------------------------------------------------------------

bool BravikCompassDriver::Halt(uint32_t budgetMs) {
    if (!stream_) return false;
    // Drops the latest sample, the sums and the statistics even if the compass then fails to halt.
    Reset();
    platform::Stopwatch watch;
    int acknowledged = 0;
    bool halted = false;
    for (;;) {
        const uint32_t left = Remaining(budgetMs, watch);
        if (left == 0) break;
        if (SendCommand("h", std::min(left, 400u))) {
            if (++acknowledged == 2) {
                halted = true;
                break;
            }
        } else {
            // A miss starts the count again, so two acknowledgements separated by a timeout do not
            // add up.
            acknowledged = 0;
        }
    }
    stream_->DiscardInput();
    return halted;
}

// The first rate may use up to 1500 ms of the budget. With 2000 ms and no answer at 38400, about
// 500 ms remain for 9600; a timeout of 1500 or less can leave the second rate untried.
bool BravikCompassDriver::DetectBaudRate(uint32_t timeoutMs) {
    if (!stream_ || timeoutMs == 0) return false;
    platform::Stopwatch watch;
    for (uint32_t rate : kRates) {
        const uint32_t left = Remaining(timeoutMs, watch);
        if (left == 0) return false;
        stream_->SetBaudRate(rate);
        if (Halt(std::min(left, 1500u))) {
            Log(LogLevel::Debug, kTag, "compass answers at %u baud", rate);
            return true;
        }
    }
    return false;
}

// ---- identity -----------------------------------------------------------------------------

bool BravikCompassDriver::ReadBanner(uint32_t budgetMs) {
    if (!stream_) return false;
    platform::Stopwatch watch;
    EmptyReceiveBuffer();
    stream_->DiscardInput();
    stream_->DiscardInput();
    bool ok = SendCommand("ax", 0);
    // Name and version come on separate lines, so the loop runs until both are known. ReadIdentity
    // clears the identity beforehand; otherwise old values would end the loop at once.
    while (ok && Remaining(budgetMs, watch) > 0 && !(identity_.identified && identity_.version != 0)) {
        std::string_view line;
        if (!ReadLine("\r\n", &line)) {
            platform::SleepMs(1);
            continue;
        }
        if (line.size() > 2 && (StartsWith(line, "VEX") || StartsWithNoCase(line, "BRAVIK"))) {
            identity_.identified = true;
        }
        // Version 0 means not known yet, so a line whose number cannot be read leaves the way open
        // for a later one. "Version 2.5" is read from position 7, and ReadFloat skips the space.
        if (line.size() >= 8 && StartsWith(line, "Version") && identity_.version == 0) {
            size_t p = 7;
            float v = 0;
            identity_.version = ReadFloat(line, p, v) ? v : 0.0f;
        }
    }
    EmptyReceiveBuffer();
    stream_->DiscardInput();
    return identity_.identified && identity_.version != 0;
}

bool BravikCompassDriver::ReadCalValues(uint32_t budgetMs) {
    if (!stream_) return false;
    platform::Stopwatch watch;
    stream_->DiscardInput();
    if (!SendCommand("mpcalm", 0)) return false;
    while (Remaining(budgetMs, watch) > 0) {
        std::string_view line;
        // Lines are cut at '\r' alone here, so a following '\n' lands at the start of the next
        // line, where ReadFloat skips it as white space.
        if (!ReadLine("\r", &line)) {
            platform::SleepMs(1);
            continue;
        }
        float v[6];
        size_t p = 0;
        bool parsed = true;
        for (int k = 0; k < 6 && parsed; ++k) {
            parsed = (k == 0 || ReadChar(line, p, ',')) && ReadFloat(line, p, v[k]);
        }
        // Lines that are not six comma-separated numbers are passed over. Nothing is stored until
        // all six are read.
        if (!parsed) continue;
        // The values come in offset and scale pairs: "1,2,3,4,5,6" gives offsets 1, 3, 5 and
        // scales 2, 4, 6.
        for (int axis = 0; axis < 3; ++axis) {
            identity_.offset[axis] = v[axis * 2];
            identity_.scale[axis] = v[axis * 2 + 1];
        }
        return true;
    }
    return false;
}

bool BravikCompassDriver::ReadIdentity(uint32_t budgetMs) {
    platform::Stopwatch watch;
    identity_ = CompassIdentity{};
    if (!ReadBanner(budgetMs)) return false;
    // Firmware below 2.0 is not asked for calibration values, so the identity keeps offsets of 0
    // and scales of 1.
    if (identity_.version < 2.0f) return true;
    const uint32_t left = Remaining(budgetMs, watch);
    return left > 0 && ReadCalValues(left);
}

// Leaves the output stopped, since the baud search halts the compass and no "go" follows. If the
// search succeeds but the identity does not, out still receives whatever part was read.
bool BravikCompassDriver::Identify(CompassIdentity& out) {
    if (!Ready()) return false;
    constexpr uint32_t kBudget = 2000;
    platform::Stopwatch watch;
    Reset();
    out = CompassIdentity{};
    if (!DetectBaudRate(Remaining(kBudget, watch))) return false;
    const uint32_t left = Remaining(kBudget, watch);
    const bool ok = left > 0 && ReadIdentity(left);
    out = identity_;
    return ok;
}

// Each stage has its own cap within the common timeout, so one slow stage cannot use up a long
// timeout. No halt is needed before the output starts, because the baud search has just done it.
bool BravikCompassDriver::Connect(uint32_t timeoutMs) {
    if (!Ready()) return false;
    platform::Stopwatch watch;
    Reset();
    if (!DetectBaudRate(std::min(Remaining(timeoutMs, watch), 3000u))) return false;
    uint32_t left = Remaining(timeoutMs, watch);
    if (left == 0 || !ReadIdentity(std::min(left, 1500u))) return false;
    left = Remaining(timeoutMs, watch);
    return left > 0 && Resume(std::min(left, 3000u), false);
}

// Settings passed in are written to the compass but not copied into the driver's own. The output
// is not started afterwards, and the final save can run past timeoutMs.
bool BravikCompassDriver::Configure(uint32_t timeoutMs, const CompassSettings* settings) {
    if (!Ready()) return false;
    platform::Stopwatch watch;
    Reset();
    if (!DetectBaudRate(Remaining(timeoutMs, watch))) return false;
    uint32_t left = Remaining(timeoutMs, watch);
    if (left == 0 || !ReadIdentity(std::min(left, 1500u))) return false;
    return WriteSettings(settings ? *settings : settings_, Remaining(timeoutMs, watch));
}

// Stops at the first command that is not acknowledged; the earlier ones have been sent by then,
// but "save" has not. There are 31 commands at up to 400 ms each, so a slow compass could need
// 12.4 s.
bool BravikCompassDriver::WriteSettings(const CompassSettings& settings, uint32_t budgetMs) {
    if (!stream_) return false;
    platform::Stopwatch watch;
    for (const std::string& command : CompassSettingCommands(settings)) {
        const uint32_t left = Remaining(budgetMs, watch);
        if (left == 0) return false;
        if (!SendCommand(command, std::min(left, 400u))) {
            Log(LogLevel::Debug, kTag, "setting \"%s\" not acknowledged", command.c_str());
            return false;
        }
    }
    // Saving writes the compass's memory: it gets its own time whatever the budget left.
    return SendCommand("save", 3000);
}

// ---- output -------------------------------------------------------------------------------

bool BravikCompassDriver::Go(uint32_t budgetMs) {
    if (!stream_) return false;
    platform::Stopwatch watch;
    Reset();
    for (uint32_t left = Remaining(budgetMs, watch); left > 0; left = Remaining(budgetMs, watch)) {
        stream_->DiscardInput();
        if (!SendCommand("go", 0)) return false;
        // Each round sends "go" again and listens for up to 500 ms, so a budget of 1500 gives
        // about three tries. Only a line that parses as a sample counts as success, and that
        // sample is already in the sums.
        platform::Stopwatch round;
        const uint32_t roundMs = std::min(left, 500u);
        while (round.ElapsedMs() < roundMs) {
            if (ParsePending()) return true;
            platform::SleepMs(1);
        }
    }
    return false;
}

// Pass halt as false when the compass has just been halted, as the callers here do.
bool BravikCompassDriver::Resume(uint32_t budgetMs, bool halt) {
    platform::Stopwatch watch;
    if (halt && !Halt(std::min(Remaining(budgetMs, watch), 1500u))) return false;
    const uint32_t left = Remaining(budgetMs, watch);
    return left > 0 && Go(std::min(left, 1500u));
}

bool BravikCompassDriver::StartCalibration() {
    if (!Ready()) return false;
    platform::Stopwatch watch;
    Reset();
    if (!Halt(1500)) return false;
    const uint32_t elapsed = watch.ElapsedMs();
    if (elapsed >= 1200) return false;
    // Halting and this command share 1200 ms: after 900 ms the wait is 300, after 200 ms it is
    // capped at 800. The result is not checked, so the final answer tells only whether samples
    // flow again.
    SendCommand("mpcal=e", std::min(1200 - elapsed, 800u));
    return Resume(4000, false);
}

bool BravikCompassDriver::StopCalibration(CompassCalScore& score) {
    score = CompassCalScore{};
    if (!Ready()) return false;
    Halt(1500);
    // Sent without waiting, because WaitForText would discard the score line while looking for the
    // bare acknowledgement.
    SendCommand("mpcal=d", 0);
    const bool ok = ReadCalibrationScore(score, 3000);
    // The output is restarted whether or not a score came. This must follow the reading of the
    // score, since Go resets the receive buffer and discards input.
    Go(1500);
    return ok;
}

bool BravikCompassDriver::ReadCalibrationScore(CompassCalScore& score, uint32_t budgetMs) {
    if (!stream_) return false;
    platform::Stopwatch watch;
    while (Remaining(budgetMs, watch) > 0) {
        std::string_view line;
        if (!ReadLine("\r\n", &line)) {
            platform::SleepMs(1);
            continue;
        }
        // A bare ":" acknowledgement also begins like a score, but fails at the first letter and
        // is passed over.
        if (ParseCompassScoreLine(line, identity_.version, score)) return true;
    }
    return false;
}

// ---- samples and statistics ---------------------------------------------------------------

void BravikCompassDriver::FinishSample(CompassSample& sample) {
    // The correction is applied before the angles are computed, so heading, pitch and roll include
    // it. The magnitude comes from the raw x, y and z: 300, 400 and 1200 give 1300.
    MulMatrix3Fixed(sample.matrix, correction_, sample.matrix, kFixedFractionBits);
    const double x = sample.x, y = sample.y, z = sample.z;
    sample.magnitude = int16_t(RoundToInt(std::sqrt(x * x + y * y + z * z)));
    double angles[3];
    ComputeCompassAngles(1, sample.matrix, angles);
    sample.heading = angles[0];
    sample.pitch = angles[1];
    sample.roll = angles[2];
}

// Works through all complete lines, so after a burst the latest sample is the last good one while
// every good one enters the sums.
bool BravikCompassDriver::ParsePending() {
    if (!stream_) return false;
    bool any = false;
    std::string_view line;
    while (ReadLine("\r\n", &line)) {
        if (line.empty()) continue;
        CompassSample sample;
        if (!ParseCompassSampleLine(line, sample)) continue;
        FinishSample(sample);
        Accumulate(sample);
        latest_ = sample;
        newSample_ = true;
        any = true;
    }
    return any;
}

// Sums cosines and sines instead of the angles themselves, because angles wrap: headings of 359
// and 1 degree must average to 0, not 180.
void BravikCompassDriver::Accumulate(const CompassSample& s) {
    const double angles[3] = {s.heading, s.pitch, s.roll};
    for (int k = 0; k < 3; ++k) {
        const int32_t c = RoundToInt(std::cos(angles[k]) * kFixedOne);
        const int32_t sn = RoundToInt(std::sin(angles[k]) * kFixedOne);
        acc_.cosSum[k] += c;
        acc_.sinSum[k] += sn;
        // Widened before multiplying, since a full-scale cosine of 2^18 squares to 2^36.
        acc_.cosSq[k] += int64_t(c) * c;
        acc_.sinSq[k] += int64_t(sn) * sn;
    }
    acc_.x += s.x;
    acc_.y += s.y;
    acc_.z += s.z;
    acc_.magnitude += s.magnitude;
    acc_.u += s.u;
    acc_.v += s.v;
    acc_.w += s.w;
    acc_.t += s.t;
    ++acc_.count;
}

bool BravikCompassDriver::ComputeStatistics() {
    // With no samples the previous statistics stay as they are, and the divisions below never see
    // a zero count.
    if (acc_.count < 1) return false;
    const int64_t n = acc_.count;
    double meanC[3], meanS[3], spread[3];
    for (int k = 0; k < 3; ++k) {
        auto deviation = [n](int64_t sum, int64_t squares, int64_t* mean) {
            *mean = sum / n;
            // Mean of the squares less the square of the mean. Equal samples give 0.
            const int64_t variance = squares / n - *mean * *mean;
            return variance > 0 ? int64_t(std::sqrt(double(variance))) : int64_t(0);
        };
        int64_t mc = 0, ms = 0;
        const double dc = double(deviation(acc_.cosSum[k], acc_.cosSq[k], &mc));
        const double ds = double(deviation(acc_.sinSum[k], acc_.sinSq[k], &ms));
        meanC[k] = double(mc);
        meanS[k] = double(ms);
        // Combines both deviations into one angle. For headings of 359 and 1 degree the cosines
        // agree and the sines differ by 0.01745 either way, so the spread comes out at about 1
        // degree.
        spread[k] = std::atan(std::sqrt(dc * dc + ds * ds) / kFixedOne);
    }
    CompassStatistics& st = statistics_;
    st.meanHeading = std::atan2(meanS[0], meanC[0]);
    // std::atan2 answers from -pi to pi, so a heading of -0.1 becomes about 6.183. Pitch and roll
    // keep their sign.
    if (st.meanHeading < 0) st.meanHeading += kTwoPi;
    st.meanPitch = std::atan2(meanS[1], meanC[1]);
    st.meanRoll = std::atan2(meanS[2], meanC[2]);
    st.headingSpread = spread[0];
    st.pitchSpread = spread[1];
    st.rollSpread = spread[2];
    // The mean of 16-bit values lies within their range, so the narrowing loses nothing but the
    // fraction.
    auto mean16 = [n](int64_t sum) { return int16_t(RoundToInt(double(sum) / double(n))); };
    st.meanX = mean16(acc_.x);
    st.meanY = mean16(acc_.y);
    st.meanZ = mean16(acc_.z);
    st.meanMagnitude = mean16(acc_.magnitude);
    st.meanU = mean16(acc_.u);
    st.meanV = mean16(acc_.v);
    st.meanW = mean16(acc_.w);
    st.meanT = mean16(acc_.t);
    return true;
}

// Adds samples to the sums without computing statistics, so it can be called repeatedly before
// FinishStatistics closes the period.
bool BravikCompassDriver::Pump() { return Ready() && ParsePending(); }

// Each call closes one averaging period, covering the samples since the last clear, including
// those Pump or Go took in. Without samples the old statistics remain, and only FinishStatistics
// reports that.
void BravikCompassDriver::Update() {
    if (!Ready()) return;
    ParsePending();
    ComputeStatistics();
    ClearAccumulator();
}

bool BravikCompassDriver::FinishStatistics() {
    if (!Ready()) return false;
    const bool computed = ComputeStatistics();
    ClearAccumulator();
    return computed;
}

// Does not check Ready: after a reset or a detach it hands out zeros.
void BravikCompassDriver::GetStatistics(CompassStatisticsRecord& out) {
    out.statistics = statistics_;
    out.heading = statistics_.meanHeading;
    out.zero = 0.0;
    out.headingSpread = statistics_.headingSpread;
    out.magnitude = statistics_.meanMagnitude;
}

bool BravikCompassDriver::GetLatestSample(CompassSample& out) {
    if (!Ready()) return false;
    out = latest_;
    return newSample_;
}

// The sample is copied even when it is not fresh, so the answer, not the content of out, tells
// whether it is new.
bool BravikCompassDriver::TakeSample(CompassSample& out) {
    if (!Ready()) return false;
    out = latest_;
    const bool fresh = newSample_;
    newSample_ = false;
    return fresh;
}

}  // namespace tessaro
