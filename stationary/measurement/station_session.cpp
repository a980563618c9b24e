// The stationary session: construction and tear-down, the instrument reads and set-up
// sends after connecting, the data file, the steps and the station list.
#include "stationary/measurement/station_session.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/data_folder.h"
#include "base/error_codes.h"
#include "base/safe_file_name.h"
#include "catalogue/setup_entry_table.h"
#include "compass/calibration_summary.h"
#include "measurement/command_retry.h"
#include "measurement/radio_power.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"

namespace tessaro {

namespace {

constexpr uint32_t kSessionErrUnknownCode = 15000;
constexpr uint16_t kSetupLengthSecondSetup = 150;  // the second set-up variable exists above

// A read can succeed and still leave the record without a definition or data, so the readers below
// test this before they take a field from it.
bool IsBound(const ZtsNamedRecord& r) { return r.record.GetDefinition() && r.record.GetData(); }
// Replaces the record only; the variable name stays, so the same entry can be asked for again on
// the next connection.
void Forget(ZtsNamedRecord& r) { r.record = ZtsRecord(); }

// Fixes the stored type at 16 bits; a plain integer passed to ZtsValue could pick another type for
// the field.
ZtsValue Word(uint16_t v) {
    ZtsValue z;
    z.SetWord(v);
    return z;
}
ZtsValue StationSessionByte(uint8_t v) {
    ZtsValue z;
    z.SetByte(v);
    return z;
}

}  // namespace

StationSession::StationSession(Localizer* localizer)
    : model_(SharedStationSetupEntryTable(), localizer) {
    pendingStation.data.Clear();
}

// The order matters: the set-up is restored over the link while its records are still registered,
// then they are unregistered, then the file is closed. errorHandler is no listener and is not shut
// down here: a close that fails still reports through it, so it must be null or still alive at
// this point.
StationSession::~StationSession() {
    // Listeners first: nothing may be told about the tear-down.
    listeners_.Shutdown();
    if (collector_) {
        if (collector_->Running()) collector_->Stop(false, nullptr);
        // A link still set is open: the window unsets it when it disconnects.
        if (connection_) {
            collector_->SetCellScreening(true, nullptr);
            RestoreInstrumentSetup(nullptr);
        }
    }
    if (connection_) ForgetLinkRecords();
    CloseFile();
}

// The old link's records are unregistered before connection_ is overwritten, because
// ForgetLinkRecords works on the current pointer. Setting the same link again keeps them
// registered. Passing null for both ends the borrowing.
void StationSession::SetLink(SystemConnection* connection, StationDataCollector* collector) {
    if (connection_ && connection_ != connection) ForgetLinkRecords();
    connection_ = connection;
    collector_ = collector;
}

// Needs connection_ set, which both callers check. The list has to name each record that
// ReadInstrumentState reads through GetVariable: one left out would stay registered with a link
// that outlives the session.
void StationSession::ForgetLinkRecords() {
    SetupModel& setup = model_.setup.Model();
    for (ZtsNamedRecord* r : {&setup.UserSetupRecord(), &setup.ResultsRecord(), &infoRecord_,
                              &systemRecord_, &compassCalibration_, &compassRuntime_})
        connection_->UnregisterVariable(*r);
}

// A listener may destroy the session during the call, so callers in this file touch no member
// after it.
int32_t StationSession::Notify(int32_t event, int32_t a, int32_t b) {
    return listeners_.CallEach(
        [&](SessionEventHandler& h) { return h.OnSessionEvent(event, a, b); });
}

// ---- instrument ------------------------------------------------------------------------------

int32_t StationSession::ReadInstrumentState(IStatusHandler* status) {
    if (!connection_ || !collector_) return 0;
    SystemConnection& link = *connection_;
    RiverDataCollector& commands = collector_->Commands();
    // Presets the last error to 15000 with no text, so that an error left from earlier use is not
    // taken for the result of these reads.
    commands.SetLastError(nullptr, kSessionErrUnknownCode, "");
    ErrorEntry slot;
    SetupModel& setup = model_.setup.Model();

    if (!RetryCommand(
            [&] { return link.GetVariable(setup.UserSetupRecord(), true, slot, status); }))
        return 0;
    // The length is kept before anything is sent: SendSetup passes it to StoreSetup, and it
    // decides below whether the second set-up is read.
    setupRecordLength = setup.UserSetupRecord().record.GetSize();
    // Loads the instrument's own values first; SendStationarySetup then overwrites a fixed group
    // of them in the same model and sends the record back. In the other order the load would undo
    // the stationary values in the model.
    setup.LoadFieldSetup(setupRecordLength);

    if (!SendStationarySetup(status) || !DisableCellScreening(status)) return 0;

    // Strictly above: a record of exactly 150 skips this read, one of 151 makes it, and a failure
    // then ends the whole sequence.
    if (setupRecordLength > kSetupLengthSecondSetup) {
        if (!RetryCommand(
                [&] { return link.GetVariable(setup.ResultsRecord(), true, slot, status); }))
            return 0;
        setup.LoadResults(setupRecordLength);
    }

    if (!RetryCommand([&] { return link.GetVariable(infoRecord_, true, slot, status); })) return 0;
    // The result is ignored on purpose of the flow: unlike "Info" just before it, a failed
    // "System" read does not end the sequence.
    RetryCommand([&] { return link.GetVariable(systemRecord_, true, slot, status); });
    informationVersion = 0;
    ZtsValue version;
    // Version 2.9 gives 0 and 3.0 gives 1. An "Info" record that is unbound or has no version
    // field is dropped together with "System", and the reading goes on with informationVersion 0.
    if (IsBound(infoRecord_) && infoRecord_.record.GetField("version", nullptr, version)) {
        informationVersion = version.ToDouble() >= 3.0 ? 1 : 0;
    } else {
        Forget(infoRecord_);
        Forget(systemRecord_);
    }

    compassCalibrationText.clear();
    if (RetryCommand([&] { return link.GetVariable(compassCalibration_, true, slot, status); }) &&
        IsBound(compassCalibration_))
        compassCalibrationText =
            FormatCompassCalSummary(&compassCalibration_.record, SummaryLayout::kCr);
    // Which compass the instrument carries: the newer module reports version 3 or later
    // in its runtime record (an instrument without the record has the older compass).
    compassModule = 0;
    // Optional read: a failure leaves compassModule at the 0 set just before, so a reconnection to
    // another instrument does not keep the earlier answer. A version field without data counts as
    // the older compass too.
    if (RetryCommand([&] { return link.GetVariable(compassRuntime_, true, slot, status); }) &&
        IsBound(compassRuntime_)) {
        ZtsValue moduleVersion;
        if (compassRuntime_.record.GetField("version", nullptr, moduleVersion) &&
            !moduleVersion.IsNoData() && moduleVersion.ToDouble() >= 3.0)
            compassModule = 1;
    }

    uint32_t raw = 0;
    // On failure the value of an earlier read stays; the sequence goes on either way.
    if (commands.GetRawRecordStatus(&raw, status)) rawRecordStatus = raw;

    RiverStatus reported{};
    if (!RetryCommand([&] { return commands.GetStatus(&reported, status); })) return 0;
    model_.process = int32_t(reported.process);
    model_.step = int32_t(reported.step);

    // A missing file name does not stop the keystep query after it; it only makes the final answer
    // 0, when everything else has already been taken over.
    const bool named =
        RetryCommand([&] { return commands.GetFileName(instrumentFileName, status); });
    pipelineFeature = commands.IsKeystepEnabled(status) ? 1 : 0;
    return named ? 1 : 0;
}

uint8_t StationSession::SetRadioTransmitPower(int32_t level, bool send) {
    return ApplyRadioTransmitPower(connection_, radioTransmitPower, level, send);
}

// Only the first three values differ between stationary use and the restored set-up; the rest are
// fixed. The values go into the session's set-up model, StoreSetup puts them into the user set-up
// record, and that record is sent. Each value is passed in a chosen type (word, byte, float,
// 32-bit integer, or double with a unit), so keep the type when changing a number.
int32_t StationSession::SendSetup(uint16_t velocityReference, uint16_t trackReference,
                                  uint16_t coordinateSystem, IStatusHandler* status) {
    SetupModel& setup = model_.setup.Model();
    setup.SetValue(20006, Word(velocityReference));
    setup.SetValue(20005, Word(trackReference));
    setup.SetValue(20004, Word(coordinateSystem));
    setup.SetValue(20007, Word(0));
    setup.SetValue(20002, ZtsValue(0.0), "deg");
    setup.SetValue(20009, ZtsValue(0.0), "m");
    setup.SetValue(20010, ZtsValue(0.0), "m");
    setup.SetValue(20001, Word(0));
    setup.SetValue(20017, ZtsValue(0.0), "cms");
    setup.SetValue(20029, StationSessionByte(0));
    setup.SetValue(20018, Word(1));
    setup.SetValue(20019, StationSessionByte(0));
    setup.SetValue(20020, ZtsValue(1.0f / 6.0f));
    setup.SetValue(20021, ZtsValue(int32_t(1)));
    setup.SetValue(20022, Word(1));
    setup.SetValue(20023, StationSessionByte(0));
    setup.SetValue(20024, ZtsValue(1.0f / 6.0f));
    setup.SetValue(20025, ZtsValue(int32_t(1)));
    setup.SetValue(20026, StationSessionByte(1));
    setup.SetValue(20027, ZtsValue(int32_t(1)));
    setup.SetValue(20028, ZtsValue(10.0f));
    setup.StoreSetup(setupRecordLength);
    // Without a link the model and the record have already changed, though the answer is 0.
    if (!connection_) return 0;
    ErrorEntry slot;
    return RetryCommand(
               [&] { return connection_->SendSettings(setup.UserSetupRecord(), slot, status); })
               ? 1
               : 0;
}

void StationSession::ReadScreenMarker(const std::string& programFolder) {
    const ScreenMarker marker = ReadScreenMarkerFile(programFolder);
    markerFound = marker.present;
    markerValue = marker.value;
    markerText = marker.text;
    markerProblem = marker.problem;
}

int32_t StationSession::SendStationarySetup(IStatusHandler* status) {
    return SendSetup(0, 0, 0, status);
}

// Sends fixed values (1, 1, 2), not the ones read at connecting: those were overwritten in the
// model by SendStationarySetup.
int32_t StationSession::RestoreInstrumentSetup(IStatusHandler* status) {
    return SendSetup(1, 1, 2, status);
}

int32_t StationSession::DisableCellScreening(IStatusHandler* status) {
    if (!collector_) return 0;
    return RetryCommand([&] { return collector_->SetCellScreening(false, status); }) ? 1 : 0;
}

// ---- site information ----------------------------------------------------------------------

int32_t StationSession::GetSiteInfoFromInstrument(IStatusHandler* status) {
    if (!collector_) return 0;
    // The reply goes into a local zeroed buffer, so a failed command leaves siteBlock as it was,
    // and bytes the reply does not fill are zero.
    uint8_t buffer[kStationSiteBlockSize] = {};
    uint32_t length = 0;
    if (!collector_->Commands().GetSiteInfo(buffer, uint32_t(sizeof buffer), &length, status))
        return 0;
    std::memcpy(siteBlock.bytes, buffer, sizeof buffer);
    return ApplySiteInfoBlock();
}

int32_t StationSession::ApplySiteInfoBlock() {
    siteBlock.length = uint16_t(kStationSiteBlockSize);
    return model_.siteInfo.StoreBlock(siteBlock.bytes, sizeof siteBlock.bytes, false, false,
                                      systemInfo.definitionVersion)
               ? 1
               : 0;
}

int32_t StationSession::StoreSiteInfoBlock() {
    const SiteInformation::Block block = model_.siteInfo.GetBlock();
    if (block.empty()) return 0;
    // Cleared first so that a shorter block leaves no old bytes behind: 100 bytes are followed by
    // 1948 zeros. A longer block is cut at 2048. An empty one returned earlier, with the site
    // block untouched.
    std::memset(siteBlock.bytes, 0, sizeof siteBlock.bytes);
    std::memcpy(siteBlock.bytes, block.data(), std::min(block.size(), sizeof siteBlock.bytes));
    siteBlock.length = uint16_t(kStationSiteBlockSize);
    return 1;
}

// ---- the data file ---------------------------------------------------------------------------

int32_t StationSession::NewInstrumentFile(const std::string& folder, const std::string& baseName) {
    // Closed before the new name is chosen; an earlier file's closing failure is reported but does
    // not stop the new one.
    if (fileOpen_) CloseFile();
    // The name may come from a loaded file's name or the instrument: it reaches the
    // path only as a safe base name.
    const std::string safe = SafeFileNamePart(baseName);
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    // Two sections begun within one second have the same time-stamped name: the later
    // one takes the next free name, never the file of the one before (nor a name its
    // sidecar or exports already hold).
    const std::string base =
        FreeFileBase(path, safe, {".sta", ".wsp", ".vel", ".snr", ".sum", ".mat", ".dis"});
    path += base + ".sta";
    file_.BuildStationDefinitions();
    siteBlock.length = uint16_t(kStationSiteBlockSize);
    // Lays the block out by hand as 2051 bytes: the length low byte first (2048 gives 0x00, 0x08),
    // one byte left zero, then the 2048 data bytes from offset 3. The struct itself is not copied,
    // so its padding and byte order do not matter.
    std::vector<uint8_t> site(3 + kStationSiteBlockSize);
    site[0] = uint8_t(siteBlock.length);
    site[1] = uint8_t(siteBlock.length >> 8);
    std::memcpy(site.data() + 3, siteBlock.bytes, kStationSiteBlockSize);
    const std::vector<NamedBinaryItem> named;
    // Even a file that appeared since the name was chosen is never replaced.
    file_.RequireNewFile(true);
    // Cleared so that a code left by an earlier call is not reported as the reason; if it is still
    // 0 after the failure, the writer's own text is used.
    errno = 0;
    if (!file_.Create(path, systemInfo, site.data(), site.size(), false, &definitions, &named)) {
        // Copied at once, since the string assignments that follow may change errno.
        const int reason = errno;
        createFailedFolder = folder;
        createFailedReason = reason ? std::strerror(reason) : file_.LastErrorText();
        return 0;
    }
    createFailedFolder.clear();
    createFailedReason.clear();
    // Every save starts where the last whole one ended; the first after the header.
    file_.FlushBuffer();
    // Measured after the flush: this is the length that the first failed save is cut back to, so
    // it has to include the header.
    wholeLength_ = file_.Length();
    tornTail_ = false;
    samplesNotStored_ = 0;
    fileOpen_ = true;
    recordWriteFailures = 0;
    recordingIncomplete = false;
    recordingStopped = false;
    // Station ids written to an earlier file do not count for this one; listed station
    // measurements are reported as not stored until they are saved here.
    storedStations_.clear();
    filePath_ = file_.Path();
    // The session takes the name really used, including any change made to find a free one. A
    // session name that differs from the safe form of the request is kept.
    if (name.empty() || name == safe) name = base;
    return 1;
}

int32_t StationSession::CloseFile() {
    if (!fileOpen_) return 1;
    // Cleared before the work, so a second call answers 1 and does not close or report again, even
    // when this close fails.
    fileOpen_ = false;
    // A save cut off whose bytes could not be taken back: the file ends before them.
    if (tornTail_ && file_.CutBackTo(wholeLength_)) tornTail_ = false;
    if (file_.Close()) return 1;
    // The end of the data section did not reach the file.
    ReportWriteFailure();
    return 0;
}

// Retries the cut that failed after an earlier save. While it keeps failing no new save may start,
// as it would be appended behind a partial record.
bool StationSession::BeginSave() {
    if (!tornTail_) return true;
    tornTail_ = !file_.CutBackTo(wholeLength_);
    return !tornTail_;
}

void StationSession::EndSave(bool whole) {
    if (whole) {
        // Valid only because callers flush before ending a save: the new length becomes the point
        // that later failures are cut back to. recordingStopped ends here, while
        // recordingIncomplete stays set until the next data file.
        wholeLength_ = file_.Length();
        recordingStopped = false;
        return;
    }
    // A full disk takes part of a record and refuses the rest: those bytes go at once
    // (or before the next save, when the file cannot be cut now), so that the next save
    // follows the last whole one and the file never holds a record that is not whole.
    tornTail_ = !file_.CutBackTo(wholeLength_);
    ReportWriteFailure();
}

// The chain stops at its first failure: no sample is written behind torn bytes, and the flush
// comes last because a full disk may show only there. A failed sample is not tried again.
bool StationSession::WriteRecord(const StationSampleData& sample) {
    if (!fileOpen_) return false;
    // Each sample reaches the file when it is recorded: nothing waits in the buffer.
    const bool written = BeginSave() && writer_.WriteSample(file_, sample) && file_.FlushBuffer();
    // Counted before EndSave reports, so an error handler that asks FileLacksRecords already gets
    // the right answer.
    if (!written) ++samplesNotStored_;
    EndSave(written);
    return written;
}

bool StationSession::StationStored(uint16_t stationId) const {
    return std::find(storedStations_.begin(), storedStations_.end(), stationId) !=
           storedStations_.end();
}

std::vector<uint16_t> StationSession::StationsNotStored() const {
    std::vector<uint16_t> numbers;
    for (const StationRecord& r : model_.stations.records) {
        const StationSetup& s = r.data.stationSetup;
        // Compared by id but listed by number: the number is what the user sees, and it can change
        // when the section is renumbered. Entries that are not station measurements are left out.
        if (s.isStationMeasurement && !StationStored(s.stationId)) numbers.push_back(s.stationNumber);
    }
    return numbers;
}

std::string StationSession::RecordingFailureText() const {
    std::string text = ErrorText(ErrorId::MeasurementFileWriteFailed);
    // The path is put in by replacement, not by a format call, so percent signs in a folder name
    // do no harm.
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, filePath_);
    return text;
}

void StationSession::ReportWriteFailure() {
    ++recordWriteFailures;
    recordingStopped = true;
    if (recordingIncomplete) return;  // once per data file
    // Set before the report, so a further failure during it is counted but not reported again.
    recordingIncomplete = true;
    ReportErrorTo(errorHandler, ErrorCode(ErrorId::MeasurementFileWriteFailed),
                  RecordingFailureText().c_str());
}

// ---- steps and stations ----------------------------------------------------------------------

ProcessStep StationSession::ComputeNextStep(int32_t kind) const {
    ProcessStep next{model_.process, model_.step};
    int32_t& s = next.step;
    if (kind == kStationNext) {
        // Steps 5 and 9 both lead back to 2, for the next station; step 3 gives 4. The switch
        // below then turns any step outside its list into 0: 6 gives 7, which becomes 0, and so
        // does going back from 8 or from 1. A kind that is none of the three keeps the current
        // step, subject to the same check.
        s = (s == 5 || s == 9) ? 2 : s + 1;
    } else if (kind == kStationPrevious) {
        s = s - 1;
    } else if (kind == kStationEndEdge) {
        s = 6;
    }
    switch (s) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 8:
        case 9: break;
        default: s = 0;
    }
    return next;
}

const StationRecord* StationSession::GetLastSample() const {
    const int count = model_.stations.Count();
    // The index may be negative: an empty list asks for -1, or -2 with the preview on, and a
    // preview entry alone asks for -1. At has to accept these.
    return model_.stations.At(previewEnabled ? count - 2 : count - 1);
}

StationRecord* StationSession::StationAt(int index) {
    if (index < 0) return &pendingStation;
    return model_.stations.At(index);
}

bool StationSession::SetReferences(uint16_t reference) {
    if (filePath_.empty() || fileOpen_) return false;
    StationSetupModel& setup = model_.setup;
    // Both references are set, in the display value and in the model, before SelectActiveBlocks,
    // which takes no argument and so can only go by the set-up.
    for (int32_t id : {20006, 20005}) {
        setup.SetDisplayValue(id, double(reference), true, false);
        setup.Model().SetValue(id, Word(reference));
    }
    // When the kept blocks could be selected only the statistics are computed again; otherwise
    // every sample is reprocessed, which takes longer.
    if (model_.SelectActiveBlocks()) model_.ComputeStatsUncertainty();
    else model_.ReprocessAllSamples();
    modified = 1;
    return true;
}

int32_t StationSession::CycleTrackReference() {
    double current = 0;
    model_.setup.GetRawValue(20005, current);
    const int32_t now = int32_t(current);
    // 1 gives 2, 2 gives 3, and 3, 0 or anything else gives 1. Only the track reference is read,
    // but SetReferences sets the velocity reference to the same value.
    const int32_t next = now >= 1 && now < 3 ? now + 1 : 1;
    return SetReferences(uint16_t(next)) ? next : 0;
}

// Kinds 0 to 7 are moves (first, last, one on, one back, 20 or 100 either way); 8 and above are
// taken as the index itself. With 25 stations and the cursor at 12, kind 5 gives min(32, 24) = 24
// and kind 4 gives max(-8, 0) = 0.
int32_t StationSession::MoveCursor(int32_t kind) {
    StationRecordList& list = model_.stations;
    const int count = list.Count();
    const int cursor = list.cursor;
    int target;
    switch (kind) {
        case 0: target = 0; break;
        case 1: target = count - 1; break;
        case 2: target = cursor + 1; break;
        case 3: target = cursor - 1; break;
        case 4: target = std::max(cursor - 20, 0); break;
        case 5: target = std::min(cursor + 20, count - 1); break;
        case 6: target = std::max(cursor - 100, 0); break;
        case 7: target = std::min(cursor + 100, count - 1); break;
        default: target = kind;
    }
    // Single steps past either end, an empty list (where the last index is -1) and a move to the
    // same place end here without an event; the answer is 1 all the same.
    if (target < 0 || target >= count || target == cursor) return 1;
    list.cursor = target;
    Notify(kStationEventCursorMoved);
    return 1;
}

void StationSession::ScaleDisplayRange(int32_t direction) {
    // Steps of the same factor both ways cancel out: from 0.00005 one step up gives 0.00006, and
    // one down returns to 0.00005 apart from rounding. No limit is applied.
    if (direction == 0) displayRange_ *= kDisplayRangeFactor;
    else if (direction == 1) displayRange_ /= kDisplayRangeFactor;
    Notify(kStationEventDisplayRangeScaled);
}

void StationSession::CopyStationRecord(int target, int source) {
    StationRecord* to = model_.stations.At(target);
    const StationRecord* from = model_.stations.At(source);
    // An index without a station, or the same station twice, leaves the list unchanged and the
    // caller is not told.
    if (!to || !from || to == from) return;
    *to = *from;  // deep: the copy owns its profile's blocks
}

}  // namespace tessaro
