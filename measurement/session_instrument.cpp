// The session's operations on the connected instrument (its state, raw outputs, radio
// power, site block, recorder list) and the setup accessors that change measurement
// settings through the setup model, reprocessing offline and sending online.
#include <algorithm>
#include <array>
#include <cstring>

#include "compass/calibration_summary.h"
#include "measurement/command_retry.h"
#include "measurement/radio_power.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "measurement/transect_list.h"

namespace tessaro {

namespace {

constexpr int kInstrumentAttempts = 3;
constexpr int32_t kInstrumentTrackReferenceId = 20005;
constexpr int32_t kSetupVelocityReference = 20006;
constexpr int32_t kSetupUseCompositeTracks = 20042;
constexpr int32_t kSetupHeadingSource = 20043;
constexpr int32_t kSetupGpsConnected = 20046;
constexpr int32_t kSetupMeasurementMethod = 20047;
constexpr int32_t kSetupColourCode = 20048;
constexpr uint16_t kVersionSystemSetup = 150;  // the system setup exists above
constexpr uint16_t kVersionRawVelocity = 104;  // the raw-velocity state exists above
constexpr size_t kSiteTextMax = 260;
constexpr int32_t kSiteCompleteFields[7] = {13001, 13002, 13003, 13004, 13005, 13006, 13007};
constexpr uint8_t kStateFailed = 0x82;

// Runs an instrument command through RetryCommand with the shared attempt limit. The callable may
// run more than once, so it must be repeatable.
template <typename F>
bool Try(F&& attempt) {
    return RetryCommand(attempt, kInstrumentAttempts);
}

// A successful read is not enough for the compass records: their fields are used only when the
// record has both a definition and data.
bool IsBound(const ZtsNamedRecord& r) { return r.record.GetDefinition() && r.record.GetData(); }

// Drops the record but keeps its name, so values of an earlier read cannot be taken for those of
// the present instrument.
void Forget(ZtsNamedRecord& r) { r.record = ZtsRecord(); }

}  // namespace

// ---- instrument state -----------------------------------------------------------------------

int32_t Session::ReadInstrumentState(IStatusHandler* status) {
    if (!connection_ || !collector_) return 0;
    SystemConnection& link = *connection_;
    ErrorEntry slot;
    // Taken from systemInfo_, which must be filled before this call; it decides below which
    // records are asked for and how the setup is decoded.
    const uint16_t version = systemInfo_.definitionVersion;

    infoRecord_.name = "Info";
    if (!Try([&] { return link.GetVariable(infoRecord_, false, slot, status); })) return 0;

    if (Try([&] { return link.GetVariable(compassRuntime_, false, slot, status); }) &&
        IsBound(compassRuntime_)) {
        ZtsValue v;
        // Version 3 or later is the newer compass module (magnetic error, PC calibration).
        if (compassRuntime_.record.GetField("version", nullptr, v) && v.ToFloat() >= 3.0f) {
            magneticError = 1;
            newCompass = 1;
        }
    } else {
        Forget(compassRuntime_);
    }

    // Cleared before the read, so a failed one leaves no summary of an earlier calibration.
    compassCalibrationText.clear();
    if (Try([&] { return link.GetVariable(compassCalibration_, false, slot, status); }) &&
        IsBound(compassCalibration_)) {
        SetCompassCalText(
            FormatCompassCalSummary(&compassCalibration_.record, SummaryLayout::kCr));
    } else {
        Forget(compassCalibration_);
    }

    SetupModel& setup = transect_.setup;
    if (!Try([&] { return link.GetVariable(setup.UserSetupRecord(), false, slot, status); }))
        return 0;
    // The setup model decodes its record here, so the record has to be fetched first.
    setup.LoadFieldSetup(version);
    // The comparison is strict: version 150 itself skips this record, 151 reads it.
    if (version > kVersionSystemSetup) {
        if (!Try([&] { return link.GetVariable(setup.ResultsRecord(), false, slot, status); }))
            return 0;
        setup.LoadResults(version);
    }
    // Comes after both setup parts are loaded, so the configurations are not built from a mix of
    // old and new settings.
    RebuildConfigurations();

    uint32_t state = 0;
    // One attempt only; on failure rawRecord keeps its earlier value.
    if (collector_->GetRawRecordStatus(&state, status)) rawRecord = int32_t(state);

    RiverStatus reported{};
    if (!Try([&] { return collector_->GetStatus(&reported, status); })) return 0;
    if (version > kVersionRawVelocity && collector_->GetRawOutputVelocityStatus(&state, status)) {
        rawVelocity = int32_t(state);
        // Brings the raw velocity output in line with the step: on for steps 0 and 1, off above.
        // With step 3 and the output on, 0 is sent; with step 1 and the output off, 1 is sent. The
        // stored flag changes only when the instrument accepts the command.
        if (reported.step > 1 && rawVelocity) {
            if (collector_->SetRawOutputVelocityEnable(0, status)) rawVelocity = 0;
        } else if (reported.step <= 1 && !rawVelocity) {
            if (collector_->SetRawOutputVelocityEnable(1, status)) rawVelocity = 1;
        }
    }
    // A reported process of 0 is stored as 1; other numbers are kept, so 4 stays 4. ReadStatus
    // applies the same rule.
    transect_.process = reported.process == 0 ? 1 : int32_t(reported.process);
    transect_.step = int32_t(reported.step);
    // The result is held until the end, so a missing file name does not stop the two feature flags
    // from being read.
    const bool named = Try([&] { return collector_->GetFileName(instrumentFileName, status); });
    pulseFeature = collector_->IsKeystepEnabled(status) ? 1 : 0;
    externalHeading = collector_->IsExternalHeadingEnabled(status) ? 1 : 0;
    return named ? 1 : 0;
}

// Refreshes only the process and the step, without switching the raw velocity output as the full
// read may do. On failure both keep their earlier values.
int32_t Session::ReadStatus(IStatusHandler* status) {
    if (!collector_) return 0;
    RiverStatus reported{};
    if (!Try([&] { return collector_->GetStatus(&reported, status); })) return 0;
    transect_.process = reported.process == 0 ? 1 : int32_t(reported.process);
    transect_.step = int32_t(reported.step);
    return 1;
}

// The stored flag follows the instrument: it changes only after the command was accepted.
int32_t Session::SetRawRecordEnable(int32_t value, IStatusHandler* status) {
    if (!collector_ || !collector_->SetRawRecordEnable(uint32_t(value), status)) return 0;
    rawRecord = value;
    return 1;
}

// With send false only the stored flag changes, and no collector is needed. With send true a
// refused command leaves the flag as it was.
int32_t Session::SetRawOutputVelocityEnable(int32_t value, bool send, IStatusHandler* status) {
    if (send && (!collector_ || !collector_->SetRawOutputVelocityEnable(uint32_t(value), status)))
        return 0;
    rawVelocity = value;
    return 1;
}

uint8_t Session::SetRadioTransmitPower(int32_t level, bool send) {
    return ApplyRadioTransmitPower(connection_, radioTransmitPower, level, send);
}

// Zero is returned without any command when the level is already current or when send is false.
// Without a connection a level to be sent gives kStateFailed and current stays unchanged. The
// level goes out as one byte, so it must lie in 0 to 255.
uint8_t ApplyRadioTransmitPower(SystemConnection* connection, int32_t& current, int32_t level,
                                bool send) {
    if (level == current) return 0;
    if (!send) {
        current = level;
        return 0;
    }
    if (!connection) return kStateFailed;
    const uint8_t result = connection->StatusChannel().SetState(uint8_t(level));
    current = level;
    return result;
}

int32_t Session::ToggleLocked() {
    locked = locked ? 0 : 1;
    return 1;
}

// ---- site information -------------------------------------------------------------------------

int32_t Session::GetSiteInfoFromInstrument(IStatusHandler* status) {
    if (!collector_) return 0;
    // Exactly as large as siteBlock, which is later copied from it whole. The zero fill keeps
    // bytes the collector does not write from being random.
    std::array<uint8_t, sizeof siteBlock> buffer{};
    uint32_t length = 0;
    if (!collector_->GetSiteInfo(buffer.data(), uint32_t(buffer.size()), &length, status)) return 0;
    transect_.siteInfo.StoreBlock(buffer.data(), buffer.size(), false, false,
                                  systemInfo_.definitionVersion);
    std::memcpy(siteBlock, buffer.data(), sizeof siteBlock);
    siteBlockLength = uint16_t(sizeof siteBlock);
    siteInfoRead = true;
    return 1;
}

int32_t Session::PutSiteInfoToInstrument(IStatusHandler* status) {
    if (!collector_) return 0;
    const auto block = transect_.siteInfo.GetBlock();
    // Only a block of exactly the size of siteBlock is sent; this also keeps the copy below within
    // bounds.
    if (block.size() != sizeof siteBlock) return 0;
    const SiteInfoResult result =
        collector_->PutSiteInfo(block.data(), uint32_t(block.size()), status);
    if (result == SiteInfoResult::kFailed) return 0;
    // Counts as success: the block is kept and 1 returned, but lastError_ tells the caller that
    // the instrument did not confirm it.
    if (result == SiteInfoResult::kSentNotConfirmed) {
        lastError_.code = kSessionErrUnknown;
        lastError_.text = kSiteInfoNotConfirmedText;
    }
    // Reached only after a send that did not fail, so siteBlock holds what was last exchanged with
    // the instrument.
    std::memcpy(siteBlock, block.data(), sizeof siteBlock);
    siteBlockLength = uint16_t(sizeof siteBlock);
    return 1;
}

// Stops at the first empty field with siteComplete 0 and returns 0. When all are filled,
// siteComplete becomes 2 and the result is the length of the comments text, not a plain yes.
int32_t Session::CheckSiteInfoComplete() {
    const uint16_t version = systemInfo_.definitionVersion;
    size_t comments = 0;
    for (int32_t id : kSiteCompleteFields) {
        std::u16string text;
        transect_.siteInfo.GetField(id, text, version);
        // The cut comes before the length is taken, so a comments text of 300 characters counts as
        // 260.
        if (text.size() > kSiteTextMax) text.resize(kSiteTextMax);
        if (text.empty()) {
            siteComplete = 0;
            return 0;
        }
        if (id == kSiteComments) comments = text.size();
    }
    siteComplete = 2;
    return int32_t(comments);
}

// ---- setup values ------------------------------------------------------------------------------

int32_t Session::ChangeSetupValue(int32_t id, const ZtsValue& value, IStatusHandler* status) {
    SetupModel& setup = transect_.setup;
    setup.SetValue(id, value);
    if (!IsConnected()) {
        ReprocessOpenedTransect();
    } else if (connection_ && IsBound(setup.UserSetupRecord())) {
        // SendSettings is given the record, not the model, so the model has to be written into it
        // first.
        setup.StoreSetup(systemInfo_.definitionVersion);
        ErrorEntry slot;
        connection_->SendSettings(setup.UserSetupRecord(), slot, status);
    }
    return Notify(kSessionDataChanged, kSessionSetupValueChanged, 0);
}

namespace {

// A missing value reads as 0, and only the low byte is kept: 256 would read as 0 too.
uint8_t ReadByteValue(const SetupModel& setup, int32_t id) {
    ZtsValue v;
    return setup.GetValue(id, v) ? uint8_t(v.ToInt32()) : uint8_t(0);
}

ZtsValue ByteValue(uint8_t value) {
    ZtsValue v;
    v.SetByte(value);
    return v;
}

}  // namespace

// The heading source has no cached copy, so its setter runs the full change even for an unchanged
// value.
uint8_t Session::GetHeadingSource() { return ReadByteValue(transect_.setup, kSetupHeadingSource); }

int32_t Session::SetHeadingSource(uint8_t value, IStatusHandler* status) {
    return ChangeSetupValue(kSetupHeadingSource, ByteValue(value), status);
}

// This getter and the three below also refresh their cached member from the model. Their setters
// compare with that cache, so after a setup is loaded a setter may judge by an old value until the
// getter has run.
uint8_t Session::GetUseCompositeTracks() {
    return uint8_t(compositeTracks = ReadByteValue(transect_.setup, kSetupUseCompositeTracks));
}
uint8_t Session::GetGpsConnectedStatus() {
    return uint8_t(gpsConnected = ReadByteValue(transect_.setup, kSetupGpsConnected));
}
uint8_t Session::GetMeasurementMethodStatus() {
    return uint8_t(measurementMethod = ReadByteValue(transect_.setup, kSetupMeasurementMethod));
}
uint8_t Session::GetColorCodeStatus() {
    return uint8_t(colourCode = ReadByteValue(transect_.setup, kSetupColourCode));
}

namespace {

// A cached setter: nothing when the value is the cached one, else the change and the
// cache; the value, or the result of event 2.
template <typename Change>
int32_t SetCached(int32_t& cache, uint8_t value, Change&& change) {
    // Saves a reprocess or a send when nothing changes. A cache outside 0 to 255, such as -1,
    // matches no byte, so the next set goes through.
    if (cache == value) return value;
    const int32_t result = change();
    cache = value;
    return result;
}

}  // namespace

int32_t Session::SetUseCompositeTracks(uint8_t value, IStatusHandler* status) {
    return SetCached(compositeTracks, value, [&] {
        return ChangeSetupValue(kSetupUseCompositeTracks, ByteValue(value), status);
    });
}
int32_t Session::SetGpsConnectedStatus(uint8_t value, IStatusHandler* status) {
    return SetCached(gpsConnected, value, [&] {
        return ChangeSetupValue(kSetupGpsConnected, ByteValue(value), status);
    });
}
int32_t Session::SetMeasurementMethodStatus(uint8_t value, IStatusHandler* status) {
    return SetCached(measurementMethod, value, [&] {
        return ChangeSetupValue(kSetupMeasurementMethod, ByteValue(value), status);
    });
}
int32_t Session::SetColorCodeStatus(uint8_t value, IStatusHandler* status) {
    return SetCached(colourCode, value,
                     [&] { return ChangeSetupValue(kSetupColourCode, ByteValue(value), status); });
}

// Without force, a session that is not of a data file is left unchanged and gives 0.
// CycleTrackReference passes force after its own check.
int32_t Session::SetReferences(uint16_t value, bool force) {
    // A session of a data file has the file's absolute path as its name.
    const bool dataFile = !liveSession && !name_.empty() && name_[0] == u'/';
    if (!dataFile && !force) return 0;
    ZtsValue v;
    v.SetWord(value);
    transect_.setup.SetValue(kSetupVelocityReference, v);
    transect_.setup.SetValue(kInstrumentTrackReferenceId, v);
    // Called once both references are set, so the selection does not see one new and one old.
    transect_.SelectResults();
    return 1;
}

// ---- summaries and moving-bed tests --------------------------------------------------------------

int32_t Session::FetchSummaries(TransectList& list, IStatusHandler* status, bool allEntries) {
    if (!collector_) return 0;
    const bool ok =
        Try([&] { return collector_->GetSummaries(list, systemInfo_.definitionVersion, status); });
    ZtsValue track;
    const int16_t reference =
        transect_.setup.GetValue(kInstrumentTrackReferenceId, track) ? track.ToInt16() : int16_t(0);
    list.SetReference(reference, allEntries);
    return ok ? 1 : 0;
}

double Session::ComputeLoopResult() {
    return loopCalculator.ComputeResult(transect_.ActiveSamples());
}

void Session::ComputeLoopStatistics() {
    loopCalculator.ComputeStatistics(transect_.ActiveSamples());
}

// Stores the correction for the active samples and marks it applied; the moving-bed velocity is
// the caller's to supply.
void Session::ComputeLoopCorrection(double movingBedVelocity) {
    loopCorrection = loopCalculator.ComputeCorrection(transect_.ActiveSamples(), movingBedVelocity);
    loopCorrectionApplied = 1;
}

// The statistics must be computed first, because the mean is then read from the calculator's own
// state.
double Session::ComputeSmbaResult() {
    smbaCalculator.ComputeStatistics(transect_.ActiveSamples());
    return smbaCalculator.GetMeanMovingBedVelocity();
}

void Session::ComputeSmbaCorrection(double a, double b) {
    smbaCorrection = smbaCalculator.ComputeCorrection(transect_.ActiveSamples(), a, b);
    smbaCorrectionApplied = 1;
}

// ---- recorder ------------------------------------------------------------------------------------

int32_t Session::ListRecorderFiles(IStatusHandler* status) {
    recorderFiles_.clear();
    recorderSelected.clear();
    recorderVolume = {};
    fileSystem_.SetErrorHandler(status);
    ZfsFileList files;
    ZfsListingSummary summary;
    bool ok = false;
    // Each attempt starts with empty outputs, so entries of a broken listing do not appear again
    // beside those of the next one.
    for (int i = 0; i < kInstrumentAttempts && !ok; ++i) {
        files.clear();
        summary = {};
        ok = fileSystem_.EnumFiles("", files, summary);
    }
    if (!ok) return 0;
    // The listing's end record carries the count, then the total and the free space.
    recorderVolume.fileCount = summary.fileCount;
    recorderVolume.totalSpace = summary.valueB;
    recorderVolume.freeSpace = summary.valueA;
    // One unticked flag for each file, at the same index as in recorderFiles_; ToggleRecorderFile
    // depends on that pairing.
    recorderSelected.assign(files.size(), 0);
    for (ZfsFileEntry& f : files) {
        ZfsFileEntry entry;
        // The name is moved out, so the local listing is not to be read after this loop.
        entry.name = std::move(f.name);
        entry.time = f.time;
        entry.size = f.size;
        recorderFiles_.push_back(std::move(entry));
    }
    return 1;
}

}  // namespace tessaro
