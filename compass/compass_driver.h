// The driver of the older external compass, which speaks a line-oriented text protocol:
// it finds the compass's baud rate (38400, then 9600), identifies it from its banner,
// writes its configuration, starts and stops its continuous output, runs the compass's
// own calibration and reads its score, and parses the output lines into samples
// (orientation matrix, heading, pitch, roll, raw readings) with running statistics.
//
// The driver works over any serial-type byte stream: a serial port or the instrument's
// "compass" gate port. The stream is not owned; the receive buffer is. There is no
// lock: one thread (the user-interface thread) calls the driver, and the stream's own
// lock protects the port. Every operation answers false on failure and leaves the
// compass in whatever state the last command left it; nothing is retried beyond what
// each operation describes. Samples with a bad checksum or without an orientation
// matrix, and lines whose tag numbers do not fit their 16-bit fields, are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/communication_stream.h"

namespace tessaro {

// One parsed output line of the compass.
struct CompassSample {
    static constexpr uint16_t kFlagMatrix = 0x80;  // an orientation matrix was received

    uint16_t flags = 0;
    int32_t matrix[9] = {};  // orientation matrix, row by row
    double heading = 0;      // radians
    double pitch = 0;
    double roll = 0;
    int16_t x = 0, y = 0, z = 0;  // tags "X", "Y", "Z"
    int16_t magnitude = 0;        // sqrt(X^2 + Y^2 + Z^2), rounded
    int16_t u = 0, v = 0, w = 0;  // tags "U", "V", "W"
    int16_t t = 0;                // tag "T" divided by 10, truncated
};

struct CompassStatistics {
    double meanHeading = 0;  // 0 to 2 pi
    double meanPitch = 0;
    double meanRoll = 0;
    double headingSpread = 0;
    double pitchSpread = 0;
    double rollSpread = 0;
    int16_t meanX = 0, meanY = 0, meanZ = 0, meanMagnitude = 0;
    int16_t meanU = 0, meanV = 0, meanW = 0, meanT = 0;
};

// What GetStatistics hands out: the statistics and, after them, the mean heading, 0,
// the heading spread and the mean magnitude again (the layout callers read).
struct CompassStatisticsRecord {
    CompassStatistics statistics;
    double heading = 0;
    double zero = 0;
    double headingSpread = 0;
    int16_t magnitude = 0;
};

struct CompassIdentity {
    bool identified = false;
    float version = 0;  // firmware version from the banner
    float offset[3] = {0, 0, 0};  // calibration offsets x, y, z ("mpcalm")
    float scale[3] = {1, 1, 1};   // calibration scales x, y, z
};

// The score of the compass's own calibration: H horizontal rotation, V pitch and roll
// covered, Q field uniformity (0 to 9 each), M magnetic influence in percent.
struct CompassCalScore {
    int32_t h = 0;
    int32_t v = 0;
    int32_t q = 0;
    float m = 0;
};

// The compass's configuration, in field order; the comments give the command name.
struct CompassSettings {
    bool halt = true;          // "halt"
    bool fast = false;         // "fast"
    uint16_t clock = 16;       // "clock"
    bool damping = true;       // "damping"
    uint16_t timeconst = 2;    // "timeconst"
    uint16_t skip = 0;         // "%skip"
    float cclip = 0.0f;        // "cclip"
    uint16_t sp = 1;           // "sp"
    int32_t ut = 1;            // "ut": "c" when non-zero, "f" when zero
    int32_t uc = 0;            // "uc": "m" when non-zero, "d" when zero
    int32_t ui = 0;            // "ui": "m" when non-zero, "d" when zero
    bool ec = true, ep = true, er = true, em = true, et = true;
    bool ed = false;
    bool ei = true, eo = true, e3f = true;
    int32_t ma = 1;            // "ma": "c" when non-zero, "u" when zero
    int32_t sn = 1;            // "sn": "m" when 1, otherwise "t"
    float magDec = 0.0f;       // "mag_dec"
    bool raw = false;          // "*raw"
    uint8_t opm = 0;           // "opm": 0 cont, 1 poll
    uint8_t o = 0;             // "o": 0 up, 1 down, 2 side, 3 auto
    uint8_t df = 3;            // "df": hpr, enu, enushort, enuhpr, enudec, hprnotag
    bool echo = false;         // "echo"
    uint16_t pd = 300;         // "pd"
    uint16_t magNsamp = 3;     // "mag_nsamp"
    uint16_t tiltNsamp = 5;    // "tilt_nsamp"
};

// The command texts that write the settings, in the order they are sent ("o" before
// "opm"); "save" is not among them.
std::vector<std::string> CompassSettingCommands(const CompassSettings& settings);

// Parses one output line (without its terminator) into sample: true when it carries an
// orientation matrix ("%" or "#") and its checksum holds. A tag number that does not
// fit its 16-bit field (or has more than nine digits) makes the line no sample.
bool ParseCompassSampleLine(std::string_view line, CompassSample& sample);

// Parses a score line (beginning with ':') in the form the firmware version selects:
// from 1.009 ":H<d>V<d>M<f>Q<d>"; above 0.201 and below 1.009 ":Q<d>M<f>" (H and V set
// to Q); otherwise ":H<d>V<d>M<f>" (Q stays 0). score is written only on success.
bool ParseCompassScoreLine(std::string_view line, float version, CompassCalScore& score);

// The operations every compass driver offers, in slot order.
class IBravikCompassBase {
public:
    virtual bool Attach(ICommunicationStreamRS232* stream, size_t receiveBufferSize) = 0;
    virtual void Detach() = 0;
    virtual void SetStream(ICommunicationStreamRS232* stream) = 0;
    virtual ICommunicationStreamRS232* GetStream() = 0;
    virtual int GetConstantValue() = 0;
    virtual void SetMatrix(const float values[9]) = 0;
    virtual bool Connect(uint32_t timeoutMs) = 0;
    virtual void Update() = 0;
    virtual bool FinishStatistics() = 0;
    virtual void GetStatistics(CompassStatisticsRecord& out) = 0;
    virtual bool GetLatestSample(CompassSample& out) = 0;
    virtual bool Pump() = 0;
    virtual bool GetIdentity(float* version) = 0;

protected:
    virtual ~IBravikCompassBase() = default;
};

class BravikCompassDriver final : public IBravikCompassBase {
public:
    static constexpr uint32_t kRates[2] = {38400, 9600};

    BravikCompassDriver();
    ~BravikCompassDriver() override = default;
    BravikCompassDriver(const BravikCompassDriver&) = delete;
    BravikCompassDriver& operator=(const BravikCompassDriver&) = delete;

    // ---- slots ----
    // Takes the stream (not owned) and a receive buffer of that many bytes, clears
    // everything, sets the identity correction matrix and loads the default settings.
    // False only for a zero-sized buffer.
    bool Attach(ICommunicationStreamRS232* stream, size_t receiveBufferSize) override;
    void Detach() override;
    void SetStream(ICommunicationStreamRS232* stream) override { stream_ = stream; }
    ICommunicationStreamRS232* GetStream() override { return stream_; }
    // 50; what the number means is not known (callers only read it).
    int GetConstantValue() override { return 50; }
    // Each value is stored as round(value x 262144).
    void SetMatrix(const float values[9]) override;
    // Baud search, identity, then the output started (no halt first).
    bool Connect(uint32_t timeoutMs) override;
    // Parses pending lines, computes the statistics and clears the accumulator.
    void Update() override;
    // Computes the statistics and clears the accumulator; false (statistics kept) when
    // no sample came since the last clear.
    bool FinishStatistics() override;
    void GetStatistics(CompassStatisticsRecord& out) override;
    // Copies the latest sample; answers the new-sample flag (left set).
    bool GetLatestSample(CompassSample& out) override;
    // True when at least one new sample was parsed.
    bool Pump() override;
    bool GetIdentity(float* version) override;

    // ---- further operations ----
    // Baud search and identity within 2000 ms in all; out gets the identity record.
    bool Identify(CompassIdentity& out);
    // Baud search, identity, then every setting and "save"; null settings: the driver's own.
    bool Configure(uint32_t timeoutMs, const CompassSettings* settings = nullptr);
    bool StartCalibration();
    // Ends the compass's calibration and reads its score (score cleared first).
    bool StopCalibration(CompassCalScore& score);
    // Copies the latest sample; answers and clears the new-sample flag.
    bool TakeSample(CompassSample& out);
    // Two acknowledged "h" in a row within the budget.
    bool Halt(uint32_t budgetMs);
    // 38400 then 9600 baud: the first rate at which the compass halts stays set.
    bool DetectBaudRate(uint32_t timeoutMs);

    CompassSettings& Settings() { return settings_; }
    const CompassIdentity& Identity() const { return identity_; }

private:
    bool Ready() const { return stream_ && attached_; }
    void Reset();
    void ClearAll();
    void EmptyReceiveBuffer();

    bool SendCommand(std::string_view text, uint32_t waitMs);
    bool WaitForText(std::string_view expected, uint32_t budgetMs);
    // The next complete line (terminator replaced by zeros); false when none yet.
    bool ReadLine(std::string_view terminator, std::string_view* line);

    bool ReadBanner(uint32_t budgetMs);
    bool ReadCalValues(uint32_t budgetMs);
    bool ReadIdentity(uint32_t budgetMs);
    bool WriteSettings(const CompassSettings& settings, uint32_t budgetMs);
    bool Go(uint32_t budgetMs);
    bool Resume(uint32_t budgetMs, bool halt);
    bool ReadCalibrationScore(CompassCalScore& score, uint32_t budgetMs);

    // Parses every ready line; true when at least one was a sample.
    bool ParsePending();
    void FinishSample(CompassSample& sample);
    void Accumulate(const CompassSample& sample);
    bool ComputeStatistics();
    void ClearAccumulator();

    // Sums of the cosines and sines (fixed point, 18 fraction bits) of heading, pitch and
    // roll, their squares and the raw values. All are 64-bit: 32-bit cosine sums would
    // wrap after 8192 samples.
    struct Accumulator {
        int64_t cosSum[3] = {}, sinSum[3] = {};
        int64_t cosSq[3] = {}, sinSq[3] = {};
        int64_t x = 0, y = 0, z = 0;
        int64_t magnitude = 0;
        int64_t u = 0, v = 0, w = 0, t = 0;
        uint32_t count = 0;
    };

    Accumulator acc_;
    CompassSample latest_;
    CompassStatistics statistics_;
    // Line reader over the owned receive buffer.
    std::vector<char> buffer_;
    size_t lineStart_ = 0;  // start of the current (unfinished or ready) line
    size_t fill_ = 0;
    bool lineReady_ = false;
    size_t lineEnd_ = 0;       // where the ready line's terminator begins
    size_t terminatorLength_ = 0;

    ICommunicationStreamRS232* stream_ = nullptr;
    int32_t correction_[9] = {};
    CompassSettings settings_;
    CompassIdentity identity_;
    bool newSample_ = false;
    bool attached_ = false;
};

}  // namespace tessaro
