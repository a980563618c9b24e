/*
 * Runs a compass calibration from opening the gate to storing the result, through a host that
 * hides the session and connection. Start opens the gate, prepares the module and creates a fresh
 * engine; Poll moves queued samples into that engine and counts the usable attitudes; Stop ends
 * sampling and, when asked, computes, saves, stores and sends the solution. OpenStored and
 * LoadFile fill the same engine from an existing calibration instead. The running_ and gateOpen_
 * flags record what still has to be undone, and Release uses them to clean up after any outcome.
 */
#include "dialogs/new_compass_cal_run.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/localizer.h"
#include "base/log.h"
#include "base/time_base.h"
#include "catalogue/setup_model.h"
#include "compass/calibration_summary.h"
#include "compass/compass_cal_report.h"
#include "dialogs/compass_cal_run.h"
#include "measurement/session.h"
#include "records/zts_record.h"

namespace tessaro {

namespace {

constexpr char kNewCompassCalLogTag[] = "new-compass-cal";

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- the hosts ----

ConnectionCompassCalHost::~ConnectionCompassCalHost() {
    // The connection was handed a pointer to the gate device in OpenCompassGate; passing null for
    // both withdraws it when the host goes away.
    connection_.SetCompassDevices(nullptr, nullptr);
}

void ConnectionCompassCalHost::SendHotCal() {
    connection_.SendCommand("Compass_HotCal2", nullptr, nullptr, status_);
}

bool ConnectionCompassCalHost::OpenCompassGate(IGateDevice& device) {
    // The device is registered before the gate is opened. If opening fails but the connection
    // still reports a gate, it is closed here, because the caller's gateOpen_ stays false and
    // CloseGate would skip it.
    connection_.SetCompassDevices(nullptr, &device);
    if (connection_.OpenCompassGate(true, status_)) return true;
    if (connection_.Gate()) connection_.CloseCompassGate(true);
    return false;
}

bool ConnectionCompassCalHost::CloseCompassGate() { return connection_.CloseCompassGate(true); }

int64_t ConnectionCompassCalHost::InstrumentTime() {
    return connection_.GetInstrumentTime(status_);
}

bool ConnectionCompassCalHost::SendRecord(ZtsNamedRecord& record) {
    ErrorEntry slot;
    return connection_.SendSettings(record, slot, status_);
}

ZtsNamedRecord* ConnectionCompassCalHost::BoundRecord(ZtsNamedRecord& record) {
    // A record counts as bound only with both a definition and data. Null makes LoadStored return
    // false and Stop return kStoreFailed.
    return record.Definition() && record.record.GetData() ? &record : nullptr;
}

// ---- the host over a session ----

void SessionCompassCalHost::ReadAlignment(double out[9]) {
    ReadCompassAlignment(session_.InfoRecord(), out);
}

void ReadCompassAlignment(const ZtsNamedRecord& info, double out[9]) {
    ZtsRecord alignment = info.record.GetMember("CompassInfo").GetMember("alignmentMatrix");
    for (int i = 0; i < 9; ++i) {
        ZtsValue v;
        const ZtsRecord element = alignment.GetElement(i);
        // An element that cannot be read falls back to the identity matrix: indices 0, 4 and 8 are
        // the diagonal of the 3 by 3 and become 1, the others 0. The fallback is per element, so a
        // readable one keeps its value.
        out[i] = element.GetValue(v) ? v.ToDouble() : (i % 4 == 0 ? 1.0 : 0.0);
    }
}

ZtsNamedRecord* SessionCompassCalHost::CalibrationRecord() {
    return BoundRecord(session_.CompassCalibrationRecord());
}

bool SessionCompassCalHost::SendCalibrationRecord() {
    return SendRecord(session_.CompassCalibrationRecord());
}

SetupModel* SessionCompassCalHost::Setup() { return &session_.Transect().setup; }

bool SessionCompassCalHost::SendSetupResults() {
    return SendRecord(session_.Transect().setup.ResultsRecord());
}

void SessionCompassCalHost::SetCompassCalText(const std::u16string& text) {
    session_.SetCompassCalText(text);
}

uint16_t SessionCompassCalHost::SystemVersion() { return session_.SystemInfo().definitionVersion; }

std::string SessionCompassCalHost::SerialNumber() { return session_.SystemInfo().texts[4]; }

// ---- texts ----

bool WriteLegacyCalibrationRecord(const CalibrationEngine& engine, ZtsRecord& record) {
    const CalibrationSolution& s = engine.GetCurrentSolution();
    // The results are gathered with &=, which does not short-circuit, so a refused field does not
    // keep the later ones from being written.
    bool ok = true;
    char path[32];
    for (int i = 0; i < 9; ++i) {
        std::snprintf(path, sizeof path, "softIronMatrix[%d]", i);
        ok &= record.SetFieldDouble(path, nullptr, s.calibration.softIron[i]);
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(path, sizeof path, "hardIronMatrix[%d]", i);
        ok &= record.SetFieldDouble(path, nullptr, s.calibration.offset[i]);
    }
    ok &= record.SetFieldDouble("MeanMagneticField", nullptr, s.meanMagnitude);
    ok &= record.SetFieldDouble("magneticFieldStDev", nullptr, s.spread[2]);
    ok &= record.SetFieldDouble("pitchMin", nullptr, engine.PitchMin());
    ok &= record.SetFieldDouble("pitchMax", nullptr, engine.PitchMax());
    ok &= record.SetFieldDouble("rollMin", nullptr, engine.RollMin());
    ok &= record.SetFieldDouble("rollMax", nullptr, engine.RollMax());
    ok &= record.SetFieldDouble("nominalBinSize", nullptr, engine.GetSettings().cellSize);
    // Only the low byte of the orientation fits the field.
    ok &= record.SetFieldByte("compassSensorOrientation", nullptr,
                              uint8_t(engine.GetSettings().compassOrientation & 0xFF));
    return ok;
}

std::u16string FormatElapsedTime(int64_t milliseconds) {
    const int64_t seconds = milliseconds / 1000;
    char text[32];
    // Minutes are not carried into hours, and part seconds are dropped: 3725900 ms shows as 62:05.
    std::snprintf(text, sizeof text, "%02d:%02d", int(seconds / 60), int(seconds % 60));
    return Utf8ToUtf16(text);
}

// Takes microseconds, unlike FormatElapsedTime, which takes milliseconds.
std::u16string FormatCalibrationDuration(int64_t microseconds) {
    char text[50];
    return Utf8ToUtf16(FormatTimeText(microseconds, "[m]:[s]", text, sizeof text));
}

std::u16string CompassRecommendations(bool passed) {
    static constexpr uint32_t kPassed[] = {27274, 27275, 27277, 27312, 27313};
    static constexpr uint32_t kFailed[] = {27273, 27277, 27314, 27316, 27317, 27318};
    std::u16string out;
    auto add = [&](uint32_t id) {
        // The break goes before each text but the first, so the result does not end with an empty
        // line.
        if (!out.empty()) out += u"\r\n";
        out += Localizer::LoadStringW(id);
    };
    if (passed) {
        for (uint32_t id : kPassed) add(id);
    } else {
        for (uint32_t id : kFailed) add(id);
    }
    return out;
}

// ---- the run ----

NewCompassCalRun::NewCompassCalRun(INewCompassCalHost& host, NewCompassRunOptions options)
    : host_(host), options_(std::move(options)) {}

// Release calls into the host, so the host must outlive the run.
NewCompassCalRun::~NewCompassCalRun() { Release(); }

bool NewCompassCalRun::Passed() const { return CalibrationPassed() != 0; }

int64_t NewCompassCalRun::ElapsedMs() const { return running_ ? NowMs() - startMs_ : 0; }

bool NewCompassCalRun::OpenGate() {
    // Makes a repeated call harmless: a gate left open by an earlier run is used again and not
    // opened twice.
    if (gateOpen_) return true;
    if (!host_.OpenCompassGate(device_)) return false;
    gateOpen_ = true;
    return true;
}

void NewCompassCalRun::CloseGate() {
    if (!gateOpen_) return;
    // The flag stays set only while the gate could not be closed.
    gateOpen_ = !host_.CloseCompassGate();
}

NewCompassOpen NewCompassCalRun::OpenStored() {
    host_.SendHotCal();
    if (!OpenGate()) return NewCompassOpen::kGateFailed;
    LoadStored();
    module_.StopSampling();
    CloseGate();
    // CloseGate leaves the flag set when closing fails, which is how that failure is told apart
    // here. kShown speaks only of the gate and does not depend on a record having been loaded.
    return gateOpen_ ? NewCompassOpen::kCloseFailed : NewCompassOpen::kShown;
}

bool NewCompassCalRun::LoadStored() {
    // An engine that already exists is reused, so a stored record or file is read into the one
    // that holds the current calibration.
    if (!engine_) engine_ = std::make_unique<CalibrationEngine>();
    ZtsNamedRecord* record = host_.CalibrationRecord();
    return record && engine_->ReadRecord(record->record);
}

bool NewCompassCalRun::LoadFile(const std::string& path) {
    if (!engine_) engine_ = std::make_unique<CalibrationEngine>();
    return engine_->LoadText(path);
}

NewCompassStart NewCompassCalRun::Start() {
    usable_ = 0;
    plotted_ = 0;
    ClearCalibrationFlags();
    host_.SendHotCal();
    if (!OpenGate()) return NewCompassStart::kGateFailed;
    host_.SetCompassCalText(std::u16string());
    host_.ClearCompassAccepted();
    double alignment[9];
    host_.ReadAlignment(alignment);
    // The old engine goes before the module is touched. If preparing fails, Poll then finds no
    // engine and a computing Stop gives kNoUsable, so an earlier solution cannot be stored as the
    // new one.
    engine_.reset();

    // A module that cannot be prepared, configured, read or started leaves nothing open.
    module_.StopSampling();
    uint16_t version = 0;
    std::string serial;
    ZcpCompassCalBlock factory, temperature;
    // The chain stops at the first failing call, so LastError belongs to that step.
    if (!module_.Prepare(&version) || !module_.Configure(true) ||
        !module_.GetInfo(serial, &factory, &temperature)) {
        Log(LogLevel::Warning, kNewCompassCalLogTag, "the compass module could not be prepared: %s",
            module_.LastError().text.c_str());
        CloseGate();
        return NewCompassStart::kModuleFailed;
    }
    engine_ = std::make_unique<CalibrationEngine>();
    auto block = [](const ZcpCompassCalBlock& b) {
        return CompassCalBlock{b.calTime, b.accErrorInDegrees, b.magErrorInDegrees};
    };
    engine_->Start(0, 0, alignment, block(factory), block(temperature));
    if (!module_.StartSampling()) {
        Log(LogLevel::Warning, kNewCompassCalLogTag,
            "the compass module did not start sampling: %s", module_.LastError().text.c_str());
        CloseGate();
        return NewCompassStart::kModuleFailed;
    }
    // Set only once sampling has begun; Stop and Release rely on it to know whether the module has
    // to be stopped.
    running_ = true;
    startMs_ = NowMs();
    return NewCompassStart::kStarted;
}

bool NewCompassCalRun::Poll(std::vector<Attitude>* added) {
    if (!engine_) return false;
    ZcpCompassSample s;
    // Empties the queue on each call, so a slow timer does not build up a backlog.
    while (module_.GetSample(s, 0)) {
        // The module sends the magnetometer first; the engine takes the accelerometer first.
        CalibrationSample sample;
        sample.mag.Set(s.values[0], s.values[1], s.values[2]);
        sample.accel.Set(s.values[3], s.values[4], s.values[5]);
        engine_->AddSamples(&sample, 1);
    }
    const std::vector<Attitude>& raw = engine_->RawAttitudes();
    bool any = false;
    // plotted_ marks how far earlier calls got, so an attitude is handed out and counted once:
    // with 3 seen and 5 in the list, two are added. A null list still counts them.
    for (; plotted_ < raw.size(); ++plotted_) {
        const Attitude& a = raw[plotted_];
        if (added) added->push_back(a);
        if (UsableCompassAttitude(a)) ++usable_;
        any = true;
    }
    return any;
}

bool NewCompassCalRun::StoreCalibration(ZtsRecord& record) {
    // Only a version above kCompassCalRecordVersion takes the engine's own record; an equal one
    // still gets the field-by-field layout.
    if (host_.SystemVersion() > kCompassCalRecordVersion) return engine_->WriteRecord(record);
    WriteLegacyCalibrationRecord(*engine_, record);
    return true;
}

NewCompassStop NewCompassCalRun::Stop(bool compute) {
    if (running_) {
        // Sampling stops before the last Poll, so the queue is no longer being filled while it is
        // emptied. That Poll also brings usable_ up to date for the check below.
        module_.StopSampling();
        running_ = false;
        Poll(nullptr);  // the samples still queued
    }
    if (!compute) return NewCompassStop::kStopped;
    if (!engine_ || usable_ == 0) return NewCompassStop::kNoUsable;

    engine_->Compute(-1, kCalModeAuto);
    ccalPath_ = MakeCcalPath(host_.SerialNumber(), options_.documentsFolder);
    // The file is written before the result is judged, so a solution without a number still leaves
    // its samples' file behind. A failed write is logged and does not end the sequence.
    if (!ccalPath_.empty() && !engine_->SaveText(ccalPath_))
        Log(LogLevel::Warning, kNewCompassCalLogTag,
            "the calibration file could not be written: %s", ccalPath_.c_str());
    // A NaN error means there is no solution to keep, so nothing reaches the record or the
    // instrument.
    if (std::isnan(engine_->GetCurrentSolution().calibrationError))
        return NewCompassStop::kNoNumber;

    ZtsNamedRecord* record = host_.CalibrationRecord();
    if (!record || !StoreCalibration(record->record)) return NewCompassStop::kStoreFailed;
    // Sending ends at the first success, after at most kNewCompassSendAttempts tries. The setup
    // results and the summary are touched only once the instrument has taken the record.
    bool sent = false;
    for (int attempt = 0; attempt < kNewCompassSendAttempts && !sent; ++attempt)
        sent = host_.SendCalibrationRecord();
    if (!sent) return NewCompassStop::kSendFailed;

    if (SetupModel* setup = host_.Setup()) {
        ZtsValue v;
        v.SetTime64(host_.InstrumentTime());
        setup->SetResultValue(kResultCompassTime, v);
        v.SetByte(1);
        setup->SetResultValue(kResultCompassType, v);
        setup->StoreResults(host_.SystemVersion());
    }
    host_.SetCompassCalText(FormatCompassCalSummary(&record->record, SummaryLayout::kCr));
    host_.ClearCompassAccepted();
    bool setupSent = false;
    for (int attempt = 0; attempt < kNewCompassSendAttempts && !setupSent; ++attempt)
        setupSent = host_.SendSetupResults();
    SetCalibrationPassed(SummaryPassed());
    // The returns above leave the gate open; Release closes it, or a new Start goes on using it.
    CloseGate();

    // The summary goes to the path SaveText used, this time in the CrLf layout. A log that cannot
    // be opened does not change the outcome.
    if (!ccalPath_.empty()) {
        CompassCalLog log;
        if (log.OpenLog(ccalPath_)) {
            log.WriteLog(
                Utf16ToUtf8(FormatCompassCalSummary(&record->record, SummaryLayout::kCrLf)));
            log.CloseLog();
        }
    }
    return NewCompassStop::kStored;
}

// May be called repeatedly, since both steps depend on flags that are cleared when they succeed.
// Unlike Stop it discards samples still queued, and a gate that failed to close is tried again.
void NewCompassCalRun::Release() {
    if (running_) {
        module_.StopSampling();
        running_ = false;
    }
    CloseGate();
}

}  // namespace tessaro
