/*
 * Runs a compass calibration and keeps its log. Start wakes the instrument, opens the gate to the
 * compass, starts the calibration and then the log; Poll takes readings and passes them to
 * AddSample; Stop fetches the score, closes the gate, stores and sends the results where the
 * system version has them, and finishes the log. running_ guards polling and the logging of
 * samples, and gateOpen_ records a gate that Stop, Release or the destructor has to close. The
 * form in the context decides the signs, the sampling rate and the log's layout.
 */
#include "dialogs/compass_cal_run.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "catalogue/setup_model.h"
#include "platform/kernel/folders.h"
#include "records/zts_types.h"

namespace tessaro {

namespace {

constexpr char kCompassCalLogTag[] = "compass-cal";
constexpr double kDegrees = 180.0 / 3.14159265358979323846;
// The compass's configuration is written within this time.
constexpr uint32_t kConfigureMs = 10000;
// A compass below this firmware version reports the short score (verdict text).
constexpr float kDetailedScoreVersion = 2.0f;
// "Compass failed to respond"; "\r\rCalibration score: M%1Q%2".
constexpr uint32_t kStringCompassFailed = 25164;
constexpr uint32_t kStringVerdictScore = 25163;

// localtime_r fills the caller's structure, whereas localtime would share one static result.
std::tm LocalNow() {
    std::tm local{};
    const std::time_t t = std::time(nullptr);
    localtime_r(&t, &local);
    return local;
}

}  // namespace

// to_chars ignores the locale, so the log has a decimal point everywhere: 12.5 with 2 decimals
// gives "12.50". A number that does not fit the buffer becomes "nan"; 1e70 with 6 decimals would
// need 78 characters.
std::string CompassLogNumber(double value, int decimals) {
    char text[64];
    const auto r =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(text, r.ptr) : std::string("nan");
}

// Turns a tilt by half a turn at most once: 170 becomes -10 and -100 becomes 80, while exactly 90
// or -90 stays. Input from -180 to 180 therefore ends within 90 either way.
double FoldCompassTilt(double degrees) {
    if (degrees > 90) return degrees - 180;
    if (degrees < -90) return degrees + 180;
    return degrees;
}

// Works on bytes, so "SN 12/4" gives "SN_12_4" and a two-byte UTF-8 letter gives two underscores.
// The cut to the maximum length comes first.
std::string UtilitiesSerialNamePart(std::string_view serial) {
    std::string out;
    for (char c : serial.substr(0, kUtilitiesSerialNameChars)) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-';
        out.push_back(keep ? c : '_');
    }
    return out.empty() ? std::string("unknown") : out;
}

std::string MakeCompassCalLogFolder(const std::string& documentsFolder, const std::tm& localDate) {
    // "<documents>/Bravik Data/<day>/CompassCal/": each level made when missing; the
    // first that cannot be made leaves the file in the level above it.
    const std::string full = CompassCalFolder(documentsFolder, localDate);
    std::string folder = documentsFolder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // The search starts behind the documents folder, which is taken as given. With "/d/" as that
    // folder and "/d/A/B/" wanted, "/d/A/" is made first and then "/d/A/B/".
    size_t from = folder.size();
    while (from < full.size()) {
        const size_t slash = full.find('/', from);
        const std::string level = full.substr(0, slash + 1);
        if (!platform::MakeFolderPath(level)) break;
        folder = level;
        from = slash + 1;
    }
    return folder;
}

// seconds_ is built on clock_, so clock_ must be declared before it in the class. Without a clock
// in the context the system's is used.
CompassCalRun::CompassCalRun(const CompassCalRunContext& context)
    : context_(context), clock_(context.clock ? *context.clock : SystemWaitClock()),
      seconds_(clock_) {
    log_.SetErrorHandler(context.errors);
}

CompassCalRun::~CompassCalRun() {
    Release();
    // The connection is borrowed and may outlive this object, so it must not keep a pointer to
    // device_.
    if (context_.connection) context_.connection->SetCompassDevices(nullptr, nullptr);
}

// On false, stored is left untouched. A single result that is missing reads as 0 and does not fail
// the call.
bool CompassCalRun::ReadStored(StoredCompassCal& stored) const {
    if (!context_.setup || context_.systemVersion <= kCompassResultsVersion) return false;
    const SetupModel& setup = *context_.setup;
    ZtsValue v;
    auto byte = [&](int32_t id) {
        // The cast through uint8_t undoes a sign: a byte read as -1 comes back as 255.
        return setup.GetResultValue(id, v) ? int32_t(uint8_t(v.ToInt32())) : 0;
    };
    stored.h = byte(kResultCompassH);
    stored.v = byte(kResultCompassV);
    stored.q = byte(kResultCompassQ);
    stored.m = setup.GetResultValue(kResultCompassM, v) ? StoredCompassM(v.ToDouble()) : 0;
    stored.time = setup.GetResultValue(kResultCompassTime, v) ? v.ToTime64() : 0;
    if (context_.systemVersion > DurationVersion()) {
        stored.scoreType = byte(kResultCompassType);
        stored.durationSeconds = setup.GetResultValue(kResultCompassDuration, v) ? v.ToUInt32() : 0;
    } else {
        // Systems up to DurationVersion() get fixed values here, matching StoreAndSendResults,
        // which writes no type or duration for them.
        stored.scoreType = kCompassScoreDetails;
        stored.durationSeconds = kCompassDefaultDuration;
    }
    return true;
}

// Asks the connection as well as gateOpen_, so a gate that is open without being recorded here is
// closed too.
void CompassCalRun::CloseGate() {
    if (context_.connection && (gateOpen_ || context_.connection->Gate()))
        context_.connection->CloseCompassGate(false);
    gateOpen_ = false;
}

CompassCalStart CompassCalRun::Start() {
    SystemConnection* connection = context_.connection;
    // The wake-up and system information read of a connection, without reloading the
    // definition list: the session's bound records (set-up, system results) point into
    // that list, and a reload would leave them on freed definitions.
    if (!connection || !connection->Probe(context_.link, kConnectWaitMs, context_.status)) {
        Log(LogLevel::Warning, kCompassCalLogTag, "the instrument did not answer the connection");
        return CompassCalStart::kConnectionFailed;
    }
    // Only a time-out stops the start here; an instrument that refuses the command still
    // serves its compass.
    if (!connection->SendCommand("Compass_HotCal", nullptr, nullptr, context_.status) &&
        connection->LastError().code == kZcpErrTimeout) {
        return CompassCalStart::kConnectionFailed;
    }
    // Set before the gate opens, so that opening it finds the device to attach.
    connection->SetCompassDevices(&device_, nullptr);
    if (!connection->OpenCompassGate(false, context_.status)) {
        // The gate may be open with a compass that could not be attached to it.
        if (connection->Gate()) connection->CloseCompassGate(false);
        return CompassCalStart::kGateFailed;
    }
    gateOpen_ = true;

    // A compass that cannot be identified, configured or started leaves nothing open.
    CompassIdentity identity;
    if (!driver_.Identify(identity)) {
        Log(LogLevel::Warning, kCompassCalLogTag, "the compass could not be identified");
        CloseGate();
        return CompassCalStart::kCompassFailed;
    }
    // Version 1.9 switches to the verdict; 2.0 leaves scoreType_ as it was.
    if (identity.version < kDetailedScoreVersion) scoreType_ = kCompassScoreVerdict;
    if (!driver_.Configure(kConfigureMs) || !driver_.StartCalibration()) {
        Log(LogLevel::Warning, kCompassCalLogTag, "the compass could not be configured or started");
        CloseGate();
        return CompassCalStart::kCompassFailed;
    }

    // The log is opened only once the compass is running, so a failed start creates no file. The
    // series and the seconds are reset after that, which keeps the set-up time out of the
    // duration.
    OpenLog();
    series_.Clear();
    seconds_.Restart();
    running_ = true;
    return CompassCalStart::kStarted;
}

void CompassCalRun::OpenLog() {
    const std::string documents =
        context_.documentsFolder.empty() ? platform::DocumentsFolder() : context_.documentsFolder;
    // One time serves both the day folder and the file name, so a start around midnight cannot
    // give them different days.
    const std::tm now = LocalNow();
    const bool utilities = context_.form == CompassCalForm::kUtilities;
    // The serial number comes from the instrument: only a safe part of it names the file.
    const bool safeName = context_.form != CompassCalForm::kMovingBoat;
    log_.CreateResultFile(MakeCompassCalLogFolder(documents, now),
                          safeName ? UtilitiesSerialNamePart(context_.serial) : context_.serial,
                          &now);
    const std::string header = "Heading\t\tPitch\t\tRoll\r\n";
    if (utilities) log_.WriteText(header);
    else log_.WriteText("Serial Number: " + context_.serial + "\r\n\r\n" + header);
}

// Returns false with the outputs untouched when nothing is running or no reading came. The outputs
// keep the driver's radians and signs, and only the recorded copy is converted: in the moving-boat
// form a pitch of 0.1 is handed out as 0.1 and recorded as about -5.73 degrees.
bool CompassCalRun::Poll(double* heading, double* pitch, double* roll) {
    if (!running_ || !driver_.Pump()) return false;
    CompassSample sample;
    driver_.TakeSample(sample);
    *heading = sample.heading;
    *pitch = sample.pitch;
    *roll = sample.roll;
    // The measurement program's graphs show pitch and roll turned, as its roses do.
    const double turn = context_.form == CompassCalForm::kMovingBoat ? -1.0 : 1.0;
    AddSample(sample.heading * kDegrees, turn * sample.pitch * kDegrees,
              turn * sample.roll * kDegrees);
    return true;
}

// Returns whether the reading completed a counted second. The moving-boat form records every
// reading and uses the count for the duration alone; the other forms drop readings in between.
// Without a run the series still grows, but nothing is logged.
bool CompassCalRun::AddSample(double headingDeg, double pitchDeg, double rollDeg) {
    if (context_.form == CompassCalForm::kStationary) {
        // Folded before recording, so the series and the log hold the same angles.
        pitchDeg = FoldCompassTilt(pitchDeg);
        rollDeg = FoldCompassTilt(rollDeg);
    }
    if (context_.form != CompassCalForm::kMovingBoat) {
        // One reading a second is recorded: the first after 1001 ms since the last.
        lastCounted_ = seconds_.OnSample();
        if (!lastCounted_) return false;
        series_.Append(headingDeg, pitchDeg, rollDeg);
        if (running_) {
            log_.WriteText(CompassLogNumber(headingDeg, 6) + "\t" + CompassLogNumber(pitchDeg, 6) +
                           "\t" + CompassLogNumber(rollDeg, 6) + "\r\n");
        }
        return true;
    }
    series_.Append(headingDeg, pitchDeg, rollDeg);
    if (running_) {
        log_.WriteText(CompassLogNumber(headingDeg, 6) + "\t" + CompassLogNumber(pitchDeg, 6) +
                       "\t" + CompassLogNumber(rollDeg, 6) + "\r\n");
    }
    // OnSample keeps the time of the last count, so each path calls it exactly once per reading.
    lastCounted_ = seconds_.OnSample();
    return lastCounted_;
}

// Returns false before changing anything when set-up or connection is missing. Otherwise the
// results are in the set-up before sending begins, and the return value tells only whether the
// sending succeeded.
bool CompassCalRun::StoreAndSendResults(const CompassCalScore& score, uint32_t duration) {
    SetupModel* setup = context_.setup;
    SystemConnection* connection = context_.connection;
    if (!setup || !connection) return false;
    ZtsValue v;
    v.SetByte(uint8_t(score.h));
    setup->SetResultValue(kResultCompassH, v);
    v.SetByte(uint8_t(score.v));
    setup->SetResultValue(kResultCompassV, v);
    v.SetByte(uint8_t(score.q));
    setup->SetResultValue(kResultCompassQ, v);
    v.SetFloat(score.m);
    setup->SetResultValue(kResultCompassM, v);
    // The time is the instrument's own, not this computer's.
    v.SetTime64(connection->GetInstrumentTime(context_.status));
    setup->SetResultValue(kResultCompassTime, v);
    if (context_.systemVersion > DurationVersion()) {
        v.SetByte(uint8_t(scoreType_));
        setup->SetResultValue(kResultCompassType, v);
        v.SetLong(int32_t(duration));
        setup->SetResultValue(kResultCompassDuration, v);
    }
    setup->StoreResults(context_.systemVersion);
    bool sent = false;
    for (int attempt = 0; attempt < kCompassSendAttempts && !sent; ++attempt) {
        // A new slot for each attempt keeps the error of a failed one out of the next.
        ErrorEntry slot;
        sent = connection->SendSettings(setup->ResultsRecord(), slot, context_.status);
    }
    return sent;
}

CompassCalStopResult CompassCalRun::Stop() {
    CompassCalStopResult out;
    running_ = false;
    // The score has to be fetched while the gate is still open, as the compass is reached through
    // it.
    driver_.StopCalibration(out.score);
    const bool closed = context_.connection && context_.connection->CloseCompassGate(false);
    gateOpen_ = false;
    out.ok = closed;
    // Read before seconds_ is restarted below, which would lose the count.
    out.duration = uint32_t(seconds_.Count());
    const bool utilities = context_.form == CompassCalForm::kUtilities;
    if (!utilities && context_.systemVersion > kCompassResultsVersion)
        out.ok = StoreAndSendResults(out.score, out.duration);

    // A copy, because the verdict formatter changes the score it is given; out.score keeps the
    // compass's own values for the caller and for the log lines that show them.
    CompassCalScore judged = out.score;
    if (out.ok) {
        if (scoreType_ == kCompassScoreDetails) {
            report_.FormatDetails(judged, out.narrow, out.wide, true, out.duration);
        } else {
            // The verdict formatter brings an out-of-range score into range first.
            report_.FormatVerdict(judged, out.narrow, out.wide, true);
            const std::u16string m = Utf8ToUtf16(CompassLogNumber(judged.m, 2));
            const std::u16string q = Utf8ToUtf16(std::to_string(judged.q));
            // Only the wide text gets the score, for example M1.23Q9 from 1.234 and 9; the log,
            // which uses the narrow text, writes its own score line below.
            out.wide += Localizer::LoadStringW(kStringVerdictScore, m.c_str(), q.c_str());
        }
        // Judged after formatting, so in the verdict case acceptance rests on the score already
        // brought into range.
        out.accepted = CompassRunAccepted(scoreType_, judged, out.duration);
    } else {
        out.wide = Localizer::LoadStringW(kStringCompassFailed);
        out.narrow.clear();
        out.accepted = false;
    }
    accepted_ = out.accepted;
    // The statistics need the series, so they are computed before it is cleared for the next run.
    out.statistics = ComputeCompassCalStatistics(series_);
    series_.Clear();
    seconds_.Restart();

    if (utilities) {
        // The report's last line ends like every other line of the file.
        std::string report = out.narrow.substr(0, kCompassLogReportChars);
        if (!report.empty() && report.back() != '\n') report += "\r\n";
        log_.WriteText("Calibration score: M" + CompassLogNumber(out.score.m, 2) + "Q" +
                       std::to_string(out.score.q) + "\r\n" + report);
    } else if (context_.form == CompassCalForm::kStationary) {
        // The score as the verdict left it, without H and V.
        log_.WriteText("Calibration score: M" + CompassLogNumber(judged.m, 2) + "Q" +
                       std::to_string(judged.q) + "\r\n" + out.narrow);
    } else {
        log_.WriteText("Calibration score: M" + CompassLogNumber(out.score.m, 2) + "Q" +
                       std::to_string(out.score.q) + "H" + std::to_string(out.score.h) + "V" +
                       std::to_string(out.score.v) + "\r\n" + out.narrow);
    }
    // Closed last, because the score and report above still go into this file.
    log_.CloseResult();
    return out;
}

void CompassCalRun::Release() {
    running_ = false;
    // After Stop or an earlier Release gateOpen_ is false, so calling this again does not touch
    // the gate.
    if (gateOpen_) CloseGate();
}

}  // namespace tessaro
