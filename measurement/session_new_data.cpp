// The road of one live sample through the session, and the recording of the measurement
// data file: taking the sample from the command object, checking its step, writing it
// while recording, listing, processing and announcing it.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "base/data_folder.h"
#include "base/error_codes.h"
#include "base/localizer.h"
#include "base/safe_file_name.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "platform/kernel/folders.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

namespace fs = std::filesystem;

// The folder when it exists or can be made with every level missing above it (a
// documents folder not made yet included); otherwise the fallback.
fs::path FolderOrFallback(const fs::path& folder, const fs::path& fallback) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return folder;
    if (fs::create_directories(folder, ec) || fs::is_directory(folder, ec)) return folder;
    return fallback;
}

// The writer's site block: a 16-bit length, one spare byte, then the bytes.
std::vector<uint8_t> SiteBlockForFile(uint16_t length, const uint8_t (&bytes)[1024]) {
    const uint16_t n = length > sizeof bytes ? uint16_t(sizeof bytes) : length;
    std::vector<uint8_t> block(3 + sizeof bytes, 0);
    block[0] = uint8_t(n);
    block[1] = uint8_t(n >> 8);
    std::memcpy(block.data() + 3, bytes, sizeof bytes);
    return block;
}

}  // namespace

// ---- names and folders -------------------------------------------------------------

std::string Session::DateTimeName(const CalendarTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%02d", int(t.year), int(t.month),
                  int(t.day), int(t.hour), int(t.minute), int(t.second));
    return text;
}

std::string Session::DayFolderName(const CalendarTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d_%02d_%02d", int(t.year), int(t.month), int(t.day));
    return text;
}

std::string Session::SafeRecordingName(const std::u16string& name, const CalendarTime& now) {
    std::string text = Utf16ToUtf8(name);
    // Only the last component counts: an instrument's text never picks the folder.
    const size_t cut = text.find_last_of("/\\");
    if (cut != std::string::npos) text.erase(0, cut + 1);
    if (text.empty() || text == "." || text == "..") return DateTimeName(now);
    std::string safe = SafeFileNamePart(text);
    if (safe.size() > kMaxRecordingNameLength) safe.resize(kMaxRecordingNameLength);
    return safe;
}

std::string Session::FreeRecordingName(const std::string& folder, const std::string& wanted) {
    // The recording and every file made from it later (settings sidecar, exports).
    return FreeFileBase(folder, wanted, {"r.tsdr", "r.mat", "r.wsp", "r.vel", "r.snr", "r.sum"});
}

bool Session::GetDataFolder(std::string& folder) {
    const std::string documents =
        documentsFolder.empty() ? platform::DocumentsFolder() : documentsFolder;
    if (documents.empty()) return false;
    const fs::path base =
        FolderOrFallback(fs::path(documents) / kDataFolderName, fs::path(documents));
    CalendarTime today{};
    TimeToCalendar(localClock(), &today);
    const fs::path day = FolderOrFallback(base / DayFolderName(today), base);
    folder = day.generic_string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return true;
}

bool Session::RecordingFolder(std::string& folder) {
    if (recordingFolder.empty()) return GetDataFolder(folder);
    folder = recordingFolder;
    if (folder.back() != '/') folder += '/';
    return true;
}

// ---- recording ---------------------------------------------------------------------

bool Session::NewInstrumentFile(const std::u16string& name) {
    // A recording still open ends as a stop would end it: its data-end marker and any
    // failure note go into it before the writer takes the next file.
    StopRecording();
    CalendarTime now{};
    TimeToCalendar(localClock(), &now);
    const std::string wanted = SafeRecordingName(name, now);
    std::string folder;
    recordingCreateError = 0;
    // Without a data folder the name alone would land in the working folder.
    if (!RecordingFolder(folder)) {
        recordingCreateError = ENOENT;
        return false;
    }
    const std::string base = FreeRecordingName(folder, wanted);
    recordingNameInUse = base != wanted ? wanted : std::string();
    const std::string path = (fs::path(folder) / base).generic_string();
    recordedPath = Utf8ToUtf16(path);

    std::vector<NamedBinaryItem> variables;
    const ZtsDefinitionList* definitions = &definitions_;
    if (connection_) {
        definitions = &connection_->Definitions();
        for (const ZtsNamedRecord* v : connection_->RegisteredVariables()) {
            if (v == nullptr || v->record.GetData() == nullptr) continue;
            const uint8_t* bytes = v->record.GetData();
            variables.push_back(
                {v->name, std::vector<uint8_t>(bytes, bytes + v->record.GetSize())});
        }
    }
    const std::vector<uint8_t> site = SiteBlockForFile(siteBlockLength, siteBlock);
    // Even a file that appeared since the name was chosen is never replaced.
    fileWriter_.RequireNewFile(true);
    errno = 0;
    if (!fileWriter_.Create(path, systemInfo_, site.data(), site.size(), true, definitions,
                            &variables)) {
        recordingCreateError = errno ? errno : EIO;
        ReportFailure(uint32_t(fileWriter_.LastErrorCode()), fileWriter_.LastErrorText());
        return false;
    }
    recording = 1;
    // The instrument's new file numbers its samples from 1 again.
    repeats_.ForgetLast();
    sampleWriteFailures = 0;
    notedWriteFailures_ = 0;
    recordingIncomplete = false;
    recordingNoteLost = false;
    samplesToRecord = 0;
    samplesRecorded = 0;
    recordingFailing = false;
    automaticExportResult = AutomaticExport::kNotRun;
    // The samples the instrument sent while the file was being made come first.
    std::vector<SampleData> held;
    held.swap(heldForRecording_);
    recordingExpected_ = false;
    for (const SampleData& sample : held) RecordSample(sample);
    return true;
}

void Session::ExpectRecording() {
    recordingExpected_ = true;
    heldForRecording_.clear();
}

void Session::CancelExpectedRecording() {
    recordingExpected_ = false;
    heldForRecording_.clear();
    heldForRecording_.shrink_to_fit();
}

bool Session::CreateEmptyMeasurementFile(const uint8_t* siteBlockBytes, size_t siteBlockSize,
                                         const std::string& path) {
    MeasurementFileWriter writer;
    writer.BuildDefinitions();
    const std::vector<NamedBinaryItem> none;
    if (!writer.Create(path, systemInfo_, siteBlockBytes, siteBlockSize, false, &definitions_,
                       &none)) {
        return false;
    }
    return writer.Close();
}

void Session::ReportRecordingFailure() {
    ++sampleWriteFailures;
    if (recordingIncomplete) return;  // reported once per recording
    recordingIncomplete = true;
    std::string text = ErrorText(ErrorId::MeasurementFileWriteFailed);
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, fileWriter_.Path());
    ReportFailure(ErrorCode(ErrorId::MeasurementFileWriteFailed), text);
}

void Session::ReportFailure(uint32_t code, const std::string& text) {
    ReportErrorTo(errorHandler, code, text.c_str());
    lastError_.code = code;
    lastError_.text = text;
}

bool Session::WriteRecordingNote() {
    if (sampleWriteFailures == notedWriteFailures_) return true;
    // Small, so that it fits into what little room a nearly full disk has left.
    const std::string note =
        "Recording incomplete: " + std::to_string(sampleWriteFailures) + " sample(s) not written.";
    if (!fileWriter_.WriteNote(ErrorCode(ErrorId::MeasurementFileWriteFailed), sampleWriteFailures,
                               note.c_str()) ||
        !fileWriter_.FlushBuffer()) {
        return false;
    }
    notedWriteFailures_ = sampleWriteFailures;
    return true;
}

void Session::RecordSample(const SampleData& sample) {
    // Taken as unsigned: a repeated number is no gap, a lower one is.
    if (uint32_t(sample.sampleNumber) - uint32_t(lastRecordedNumber) > 1) gapFlag = 1;
    // After a failure the note goes first, as soon as the file takes bytes again.
    if (recordingIncomplete) WriteRecordingNote();
    // Each sample goes to the file at once, so that a recording cut off by the end of
    // the process keeps every sample written before.
    const bool written = fileWriter_.WriteSample(sample);
    ++samplesToRecord;
    recordingFailing = !(fileWriter_.FlushBuffer() && written);
    if (recordingFailing) ReportRecordingFailure();
    else ++samplesRecorded;
    lastRecordedNumber = int32_t(sample.sampleNumber);
}

void Session::StopRecording() {
    if (!recording) return;
    const bool noted = WriteRecordingNote();
    if (!fileWriter_.Close() && !recordingIncomplete) {
        // The last buffered bytes did not reach the file.
        ReportRecordingFailure();
    }
    recording = 0;
    if (!noted) {
        // The file cannot say it is incomplete, so the user hears it now; the session's
        // own record of the failure stays.
        recordingNoteLost = true;
        std::string text = ErrorText(ErrorId::MeasurementFileNoteFailed);
        const size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, fileWriter_.Path());
        ReportFailure(ErrorCode(ErrorId::MeasurementFileNoteFailed), text);
    }
    recordingFailing = false;
    if (!liveSession || !automaticExportEnabled || !automaticExportEnabled() || !automaticExport)
        return;
    if (gapFlag) {
        // Left out, and said so by the window: a file with missing samples is no base for it.
        automaticExportResult = AutomaticExport::kSkippedForGap;
        return;
    }
    // The export processes every sample again, which leaves each sample's process and
    // step in the transect: the measurement's own pair is kept.
    const int32_t process = transect_.process;
    const int32_t step = transect_.step;
    const bool exported = automaticExport(*this);
    transect_.process = process;
    transect_.step = step;
    automaticExportResult = exported ? AutomaticExport::kWritten : AutomaticExport::kFailed;
}

// ---- the new-data step ---------------------------------------------------------------

void Session::ProcessLiveSample(SampleRecord& record, bool restart) {
    // The transect's per-sample pipeline takes this over when it is set; until then the
    // navigation processing (coordinates, references, water velocity) runs here.
    if (liveProcessing) {
        liveProcessing(record, restart);
        return;
    }
    SampleRecord* previous = restart ? nullptr : transect_.ActiveSamples().Last();
    if (restart) {
        // A new run: its raw profiles start afresh, so the list does not grow without end.
        liveNavigation_.BeginPass();
        liveNavigation_.ClearProfiles();
    }
    SetupBlock setup;
    std::memcpy(&setup, transect_.setup.CurrentBlock().data(), sizeof setup);
    NavigationContext context;
    context.sample = &record.data;
    context.processed = &record.processed;
    context.previous = previous ? &previous->data : nullptr;
    context.previousProcessed = previous ? &previous->processed : nullptr;
    liveNavigation_.ProcessSample(context, setup);
}

bool Session::ProcessNewData() { return TakeSample(false) == TakenSample::kListed; }

Session::TakenSample Session::TakeNewSample() { return TakeSample(true); }

Session::TakenSample Session::TakeSample(bool batch) {
    const SessionLockGuard hold(lock_, alive_);
    SampleRecord& record = newRecord_;
    record.use = 1;
    record.data.Init();
    record.processed.Reset();
    if (collector_ == nullptr || !collector_->GetNextSample(record.data)) {
        // Raises its events under the lock; a listener may destroy the session there.
        CheckLinkHealth();
        return TakenSample::kNone;
    }
    ++samplesTaken_;
    silenceRaised_ = false;
    // A sample the link passed on again is measured, listed and recorded once.
    if (repeats_.Repeated(record.data.sampleNumber, record.data.sampleTime))
        return TakenSample::kDropped;
    const uint32_t number = record.data.sampleNumber;
    if (lastTakenNumber_ != 0 && uint64_t(number) > uint64_t(lastTakenNumber_) + 1)
        samplesLost_ += uint64_t(number) - lastTakenNumber_ - 1;
    lastTakenNumber_ = number;
    const int32_t step = int32_t(record.data.step);
    if (step != transect_.step && !(transect_.process == 1 && step >= 2))
        return TakenSample::kDropped;
    if (step >= 2) {
        if (recording) RecordSample(record.data);
        else if (recordingExpected_) heldForRecording_.push_back(record.data);
    }

    SampleList& all = transect_.listC;
    if (all.Add(record)) all.cursor = all.Count() - 1;
    if (rawVelocity) {
        ProcessLiveSample(record, restartProcessing != 0);
        restartProcessing = 0;
    }
    SampleList& active = transect_.ActiveSamples();
    if (active.Add(record)) active.cursor = active.Count() - 1;

    // Nothing of the session is touched after this: a listener may have destroyed it.
    Notify(batch ? kSessionSampleTaken : kSessionNewData, 0, 0);
    return TakenSample::kListed;
}

bool Session::DropLiveCopies() {
    SampleList& all = transect_.listC;
    const SampleList& kept = transect_.listB;
    if (all.Count() != kept.Count()) return false;
    for (int i = 0; i < all.Count(); ++i)
        if (all.At(i)->data.sampleNumber != kept.At(i)->data.sampleNumber) return false;
    all.RemoveAll();
    return true;
}

// ---- link health ----------------------------------------------------------------------

SessionLinkHealth Session::LinkHealth() {
    SessionLinkHealth h;
    h.linkOpen = linkAttached_ && IsConnected();
    h.samplesTaken = samplesTaken_;
    h.samplesLost = samplesLost_;
    h.samplesRepeated = repeats_.Count();
    h.framesDiscarded = reader_.Discards();
    if (ZcpPacketRouter* router = client_.GetRouter()) h.packetsLost = router->LostPackets();
    if (collector_) {
        h.samplesBroken = collector_->Assembler().Errors().Total();
        if (samplesTaken_ > 0) h.secondsSinceLastSample = collector_->SinceLastSampleMs() / 1000.0;
    }
    return h;
}

void Session::CheckLinkHealth() {
    if (linkWatched_ && !(linkAttached_ && IsConnected())) {
        linkWatched_ = false;
        Notify(kSessionLinkClosed, 0, 0);
        return;
    }
    if (!linkWatched_ || collector_ == nullptr || samplesTaken_ == 0 || silenceRaised_) return;
    // Counted in the instrument's intervals (its samples' stamps), never in the host's
    // time between the last two samples taken, which is near 0 when one tick takes two.
    const uint32_t interval =
        collector_->InstrumentIntervalMs() > 0 ? collector_->InstrumentIntervalMs() : 1000;
    const uint64_t limit =
        std::max<uint64_t>(uint64_t(kSilentSampleIntervals) * interval, kShortestSilenceMs);
    const uint32_t since = collector_->SinceLastSampleMs();
    if (since < limit) return;
    silenceRaised_ = true;
    Notify(kSessionSamplesStopped, int32_t(std::min<uint32_t>(since, INT32_MAX)), 0);
}

}  // namespace tessaro
