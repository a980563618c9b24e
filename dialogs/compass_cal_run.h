// One calibration run of the older (text-protocol) compass that the instrument reaches
// through its gate, as the compass dialog drives it, without the dialog's window:
// connect, "Compass_HotCal", open the gate, identify and configure the compass, start its
// own calibration and log every heading/pitch/roll sample; at the stop read the score,
// close the gate, store the score with the time and duration in the instrument's system
// results (by system version: nothing up to 150; H, V, Q, M and time up to 202; type and
// duration as well above 202), send them, and judge the run.
//
// The log is "CompassCal<date>_<time>_sn<serial>.txt" in "Bravik Data/<day>/CompassCal"
// below the documents folder (a level that cannot be made: the level above it).
//
// Each program runs its own form of the run (CompassCalForm). The measurement program's
// keeps every sample (pitch and roll turned as its graphs show them), logs every sample
// and stores the score in the instrument. The utilities program's keeps and logs one
// reading a second as the compass gave it, stores nothing in the instrument and ends its
// log with the short score line; its run is judged only by the compass's score text.
// The stationary program's keeps and logs one reading a second with pitch and roll as
// measured but folded into -90 to 90, stores the score in the instrument by the set-up
// record length (nothing up to 150; H, V, Q, M and time above; type and duration as well
// above 201) and ends its log with the short score line.
//
// User-interface thread only (the dialog's timer polls). The context's objects are
// borrowed and outlive the run. A failure is answered in the result and leaves the run
// idle with the gate closed; nothing throws. Seconds are measured on the context's clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/handlers.h"
#include "base/wait_clock.h"
#include "compass/compass_cal_display.h"
#include "compass/compass_cal_report.h"
#include "compass/compass_driver.h"
#include "link/communication_stream.h"
#include "measurement/system_connection.h"

namespace tessaro {

class SetupModel;

// The programs whose calibration dialogs drive a run.
enum class CompassCalForm {
    kMovingBoat,  // every sample kept and logged, the score stored in the instrument
    kUtilities,   // one reading a second kept and logged, nothing stored
    kStationary,  // one reading a second (pitch and roll folded), the score stored
};

// A pitch or roll in degrees folded into -90 to 90 as the stationary form shows and keeps
// it: above 90 less 180, below -90 plus 180.
double FoldCompassTilt(double degrees);

struct CompassCalRunContext {
    CompassCalForm form = CompassCalForm::kMovingBoat;
    SystemConnection* connection = nullptr;
    ICommunicationStream* link = nullptr;  // the session's link stream
    SetupModel* setup = nullptr;           // the session's setup (system results)
    IStatusHandler* status = nullptr;
    IErrorHandler* errors = nullptr;  // receives a log file that cannot be created
    std::string serial;               // the instrument's serial number text
    // The system version (the stationary form: the instrument's set-up record length).
    uint16_t systemVersion = 0;
    std::string documentsFolder;  // empty: the user's documents folder
    IWaitClock* clock = nullptr;  // null: the system clock
};

// Setup results of the compass calibration.
inline constexpr int32_t kResultCompassH = 21001;
inline constexpr int32_t kResultCompassV = 21002;
inline constexpr int32_t kResultCompassQ = 21003;
inline constexpr int32_t kResultCompassType = 21004;
inline constexpr int32_t kResultCompassM = 21005;
inline constexpr int32_t kResultCompassDuration = 21006;
inline constexpr int32_t kResultCompassTime = 21007;
// System versions that change what is stored.
inline constexpr uint16_t kCompassResultsVersion = 150;   // above: score and time stored
inline constexpr uint16_t kCompassDurationVersion = 202;  // above: type and duration too
// The stationary form: type and duration stored above this set-up record length.
inline constexpr uint16_t kStationCompassDurationLength = 201;
// The default duration of a stored calibration without one (seconds).
inline constexpr uint32_t kCompassDefaultDuration = 110;
// The set-up record is sent at most this many times.
inline constexpr int kCompassSendAttempts = 3;

enum class CompassCalStart {
    kStarted,
    kConnectionFailed,  // no connection, or "Compass_HotCal" timed out
    kGateFailed,        // the gate did not open
    kCompassFailed,     // identify, configure or the calibration start failed; gate closed
};

struct CompassCalStopResult {
    bool ok = false;  // the gate closed and (above version 150) the results went out
    CompassCalScore score;
    uint32_t duration = 0;
    std::string narrow;   // the report text of the log
    std::u16string wide;  // the text the dialog shows
    bool accepted = false;
    CompassCalStatistics statistics;
};

class CompassCalRun {
public:
    explicit CompassCalRun(const CompassCalRunContext& context);
    ~CompassCalRun();
    CompassCalRun(const CompassCalRun&) = delete;
    CompassCalRun& operator=(const CompassCalRun&) = delete;

    // The calibration stored in the instrument's system results (systemVersion above
    // 150; false otherwise, stored left at its defaults). Type and duration are read
    // above version 202 only.
    bool ReadStored(StoredCompassCal& stored) const;

    CompassCalStart Start();
    // One poll of the timer: a new sample (radians, as the compass gave them) when one
    // arrived; it is already added (AddSample, in the measurement program's form with
    // pitch and roll turned).
    bool Poll(double* heading, double* pitch, double* roll);
    // Appends a sample in degrees as shown, logs it while a run is active and counts
    // the seconds; true when a second was counted. The utilities form appends and logs
    // only a sample that counts a second.
    bool AddSample(double headingDeg, double pitchDeg, double rollDeg);
    bool LimitReached() const { return seconds_.LimitReached(); }
    // Whether the last sample added counted a second.
    bool LastSampleCounted() const { return lastCounted_; }
    CompassCalStopResult Stop();
    // Closes the gate when this run holds it open (the dialog's destruction).
    void Release();

    bool Running() const { return running_; }
    bool GateOpen() const { return gateOpen_; }
    int32_t ScoreType() const { return scoreType_; }
    void SetScoreType(int32_t type) { scoreType_ = type; }
    bool Accepted() const { return accepted_; }
    void SetAccepted(bool accepted) { accepted_ = accepted; }
    const CompassCalSeries& Series() const { return series_; }
    // Empties the series (a log review starts afresh).
    void ClearSeries() { series_.Clear(); }
    const CompassCalSeconds& Seconds() const { return seconds_; }
    const std::string& LogPath() const { return log_.ResultPath(); }
    BravikCompassDriver& Driver() { return driver_; }
    const std::string& ContextSerial() const { return context_.serial; }
    CompassCalForm Form() const { return context_.form; }
    uint16_t ContextVersion() const { return context_.systemVersion; }
    SetupModel* Setup() const { return context_.setup; }

private:
    // Lends the gate to the driver.
    class GateDevice final : public IGateDevice {
    public:
        explicit GateDevice(BravikCompassDriver& driver) : driver_(driver) {}
        bool AttachGate(ICommunicationStreamRS232* gate, uint8_t*, uint32_t size) override {
            return driver_.Attach(gate, size);
        }
        void DetachGate() override { driver_.Detach(); }

    private:
        BravikCompassDriver& driver_;
    };

    // Above this system version (set-up record length) type and duration are stored.
    uint16_t DurationVersion() const {
        return context_.form == CompassCalForm::kStationary ? kStationCompassDurationLength
                                                            : kCompassDurationVersion;
    }
    void CloseGate();
    bool StoreAndSendResults(const CompassCalScore& score, uint32_t duration);
    void OpenLog();

    CompassCalRunContext context_;
    IWaitClock& clock_;
    BravikCompassDriver driver_;
    GateDevice device_{driver_};
    CompassCalLog log_;
    CompassCalReport report_;
    CompassCalSeries series_;
    CompassCalSeconds seconds_;
    int32_t scoreType_ = kCompassScoreDetails;
    bool running_ = false;
    bool gateOpen_ = false;
    bool accepted_ = false;
    bool lastCounted_ = false;
};

// The folder the run's log goes into: the deepest level of
// "<documents>/Bravik Data/<yyyy>_<mm>_<dd>/CompassCal" that exists or can be made.
std::string MakeCompassCalLogFolder(const std::string& documentsFolder, const std::tm& localDate);

// Numbers of the log as they stand in it whatever the locale: "%f" (six decimals) and
// "%.2f".
std::string CompassLogNumber(double value, int decimals);

// The serial number as the utilities and stationary forms put it into their log's name: every character
// outside [A-Za-z0-9_-] becomes '_', at most 10 characters, "unknown" when empty (the
// number comes from the instrument).
std::string UtilitiesSerialNamePart(std::string_view serial);
inline constexpr size_t kUtilitiesSerialNameChars = 10;

// The most characters of the report text the utilities form appends to its log.
inline constexpr size_t kCompassLogReportChars = 1300;

}  // namespace tessaro
