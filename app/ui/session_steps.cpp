// The measurement steps of a session window: moving the instrument from one (process,
// step) pair to the next, resuming a collection the instrument already runs, the edge
// dialog, the loop and SMBA moving-bed tests with their forced settings, the station
// synchronisation and the station dialog.
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include "app/ui/application.h"
#include "app/ui/session_dialog_hooks.h"
#include "app/ui/session_window.h"
#include "app/ui/side_bar.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/stopwatch.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kSessionStepsLogTag = "session";
constexpr uint32_t kStepWaitMs = 999999999;
constexpr uint32_t kOutputFormat = 1;
constexpr int kResultAttempts = 3;
constexpr uint16_t kResultsVersion = 150;

// The status of a step change: the program's own, except that once the instrument has
// kept the step waiting kQuietMs the window says it waits for it (a frozen instrument
// would otherwise hold the window for the whole wait without a word).
class StepWaitStatus final : public IStatusHandler {
public:
    static constexpr uint32_t kQuietMs = 2000;

    StepWaitStatus(IStatusHandler* inner, std::function<void()> waiting)
        : inner_(inner), waiting_(std::move(waiting)) {}
    bool Told() const { return told_; }

    bool IsAborted(uint32_t ms) override {
        if (!told_ && clock_.ElapsedMs() >= kQuietMs) {
            told_ = true;
            waiting_();
        }
        return AskAbort(inner_, ms);
    }
    void SetStatusText(const char* text) override { ShowStatusText(inner_, text); }
    void SetProgress(uint32_t position, uint32_t total) override {
        if (inner_) inner_->SetProgress(position, total);
    }
    void ReportNumber(int32_t value) override {
        if (inner_) inner_->ReportNumber(value);
    }
    void SetDetailText(const char* text) override {
        if (inner_) inner_->SetDetailText(text);
    }
    IErrorHandler* GetErrorHandler() override { return ErrorHandlerOf(inner_); }
    void ShowMessageById(uint32_t id, const char* t1, const char* t2, const char* t3,
                         const char* t4, const char* t5) override {
        // The waiting text stays up until the step is done.
        if (inner_ && !told_) inner_->ShowMessageById(id, t1, t2, t3, t4, t5);
    }

private:
    IStatusHandler* inner_;
    std::function<void()> waiting_;
    platform::Stopwatch clock_;
    bool told_ = false;
};

}  // namespace

uint32_t SessionWindow::ErrorTextId(uint32_t code) const {
    for (const ErrorTextEntry& e : catalog_.ErrorTable())
        if (uint32_t(e.code) == code) return uint32_t(e.textId);
    return 0;
}

void SessionWindow::FinishWithError(uint32_t code, const std::string& text) {
    if (const uint32_t id = ErrorTextId(code)) frontEnd_->FinishStatusById(id);
    else frontEnd_->FinishStatusText(text.empty() ? Localizer::LoadStringUtf8(code) : text);
}

bool SessionWindow::StoreAndSendSetup() {
    SetupModel& setup = session_->Transect().setup;
    setup.StoreSetup(session_->SystemInfo().definitionVersion);
    ErrorEntry slot;
    if (connection_->SendSettings(setup.UserSetupRecord(), slot, Status())) {
        // The instrument measures, and the recording stores, under this set-up from now
        // on: the live discharge follows it too (a bank chosen in the start edge's dialog
        // after the edge's first samples came turns their signs).
        session_->Transect().RestartLivePass();
        frontEnd_->HideStatus(false);
        return true;
    }
    const ErrorEntry& last = connection_->LastError();
    FinishWithError(last.code ? last.code : slot.code, last.text.empty() ? slot.text : last.text);
    return false;
}

void SessionWindow::StopDataTimer() {
    if (IsWindow()) KillTimer(kDataTimerId);
    dataTimer_ = false;
}

void SessionWindow::StartCollectingTimer() {
    if (dataTimer_) return;
    session_->ClearLiveProfiles();
    StartDataTimer();
}

// ---- the step change ----

void SessionWindow::ChangeProcessStep(int32_t command, int32_t argument) {
    if (stepHandler_) {
        // A copy: the handler may replace itself or close the window.
        const StepHandler handler = stepHandler_;
        handler(command, argument);
        return;
    }
    if (!session_ || !session_->IsConnected()) return;
    // A step command that arrives while one is under way (a timer advance, a key, a
    // link raised inside the status window's loop) is dropped: the instrument is
    // between two steps.
    if (stepping_) {
        Log(LogLevel::Info, kSessionStepsLogTag,
            "step command %d ignored: a step change is under way", int(command));
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    // A window closed during the step is gone by the time the scope ends: its flag
    // is left alone then.
    struct SteppingScope {
        bool& flag;
        const std::shared_ptr<bool>& alive;
        SteppingScope(bool& f, const std::shared_ptr<bool>& a) : flag(f), alive(a) { flag = true; }
        ~SteppingScope() {
            if (*alive) flag = false;
        }
    } stepping(stepping_, alive);

    if (command == kStepStop) {
        if (!frontEnd_->AskYesNo(session_text::kAbortQuestion, session_text::kAbortCaption, true) ||
            !*alive)
            return;
        startEdgeArmed_ = true;
        endEdgeArmed_ = true;
        session_->lastRecordedNumber = 0;
        session_->gapFlag = 0;
    }
    const ProcessStep current = session_->GetProcessStep();
    ProcessStep next;
    if (command == kStepStart) {
        // Starting always begins from idle.
        const int32_t process = session_->Transect().process;
        session_->Transect().process = 0;
        next = session_->ComputeNextStep(command, argument);
        session_->Transect().process = process;
    } else {
        next = session_->ComputeNextStep(command, argument);
    }

    if (next.process == 2 && (next.step == 1 || next.step == 2 || next.step == 5)) {
        bool end = false;
        if (!RetrieveStationData(-1, &end) || !*alive) return;
    }
    // A transect's start edge begins its recording: its folder is checked first, so that
    // nothing is measured as if recorded. Declined, the transect does not start.
    if (next.process == 1 && next.step == 2 && session_->recordEnabled && !session_->recording) {
        const bool ready = EnsureRecordingFolder();
        if (!*alive) return;
        if (!ready) {
            NotifySession(kSessionChangedByWindow, WindowArgument(), 0);
            return;
        }
    }

    // The instrument numbers the transect's samples from its start edge on; those that
    // come while the step is confirmed and the file made are held for the file, so that
    // it begins with the first one.
    struct ExpectedRecording {
        Session& session;
        const std::shared_ptr<bool>& alive;
        ~ExpectedRecording() {
            if (*alive) session.CancelExpectedRecording();
        }
    } expected{*session_, alive};
    if (next.process == 1 && next.step == 2 && session_->recordEnabled && !session_->recording)
        session_->ExpectRecording();

    frontEnd_->ShowStatusText({});
    std::string fileName;
    StepWaitStatus status(Status(), [this] {
        Log(LogLevel::Warning, kSessionStepsLogTag, "step change: waiting for the instrument");
        frontEnd_->ShowStatusById(session_text::kWaitingForInstrument, false);
    });
    if (!collector_->AdvanceStep(next.process, next.step, current.process, current.step,
                                 kOutputFormat, "", &status, kStepWaitMs, &fileName)) {
        if (!*alive) return;
        if (InstrumentGone()) {
            EndMeasurementLocally();
            return;
        }
        // The failure is shown until the user closes it: a key pressed meanwhile (Stop
        // System [F8]) acts rather than being dropped behind it.
        stepping_ = false;
        const ErrorEntry& last = collector_->LastError();
        if (last.code == kSessionErrUnknown) frontEnd_->FinishStatusById(session_text::kSendFailed);
        else FinishWithError(last.code, last.text);
        return;
    }
    if (!*alive) return;
    frontEnd_->HideStatus(false);
    // The waiting text's own level, when it was shown.
    if (status.Told()) frontEnd_->HideStatus(false);
    session_->Transect().process = next.process;
    session_->Transect().step = next.step;
    // The compass alert cell lives while a measurement runs with the newer compass.
    if (current.step == 0 && next.step != 0 && session_->newCompass)
        sideBar_->SetIndicatorBits(kIndicatorCompass, true);
    else if (next.step == 0)
        sideBar_->SetIndicatorBits(sideBar_->GetIndicatorBits() & ~kIndicatorCompass, false);

    bool collecting = collector_->Started();
    if (next.process == 2) {
        if (next.step == 0) collecting = false;
        else if (next.step == 3) collecting = true;
        else collecting = collectingNow_;
    }
    collectingNow_ = collecting;
    if (!collecting) {
        bool resultsMissing = false;
        const bool recorded = session_->recording != 0;
        session_->StopRecording();
        TellRecordingEnd(recorded);
        StopDataTimer();
        frontEnd_->ShowStatusById(session_text::kStopping, false);
        if (!session_->ListRecorderFiles(Status())) {
            if (!*alive) return;
            frontEnd_->FinishStatusById(session_text::kNoRecorderStatus);
            NotifySession(kSessionChangedByWindow, WindowArgument(), 0);
            return;
        }
        if (!*alive) return;
        if (session_->SystemInfo().definitionVersion > kResultsVersion) {
            SetupModel& setup = session_->Transect().setup;
            bool read = false;
            for (int i = 0; i < kResultAttempts && !read; ++i) {
                ErrorEntry slot;
                read = connection_->GetVariable(setup.ResultsRecord(), false, slot, Status());
            }
            if (!*alive) return;
            // Without the results the system has stopped all the same: the user is told,
            // and the window goes on to show the stopped state.
            if (read) setup.LoadResults(session_->SystemInfo().definitionVersion);
            else resultsMissing = true;
        }
        if (resultsMissing) frontEnd_->FinishStatusById(session_text::kNoResults);
        else frontEnd_->HideStatus(false);
    } else {
        if (!dataTimer_) {
            StartCollectingTimer();
            session_->restartProcessing = 1;
        }
        // A recording that cannot be made is said in words with its folder: the user picks
        // another folder, or the transect goes back to profiling and its samples stay in
        // the window. One that had to take another name says so.
        if (session_->recordEnabled && next.step >= 2 && !session_->recording) {
            bool recorded = session_->NewInstrumentFile(Utf8ToUtf16(fileName));
            while (!recorded) {
                std::string folder;
                session_->RecordingFolder(folder);
                const int error = platform::FolderWriteError(folder);
                const bool another =
                    AskForRecordingFolder(folder, error ? error : session_->recordingCreateError);
                if (!*alive) return;
                if (!another) break;
                recorded = session_->NewInstrumentFile(Utf8ToUtf16(fileName));
            }
            if (!recorded && next.process == 1) {
                // Back to profiling: nothing of the transect is measured unrecorded.
                frontEnd_->ShowStatusText({});
                const bool back =
                    collector_->AdvanceStep(1, 1, next.process, next.step, kOutputFormat, "",
                                            Status(), kStepWaitMs, nullptr);
                if (!*alive) return;
                if (back) {
                    frontEnd_->HideStatus(false);
                    session_->Transect().process = current.process;
                    session_->Transect().step = current.step;
                    NotifySession(kSessionChangedByWindow, WindowArgument(), 0);
                    return;
                }
                const ErrorEntry& last = collector_->LastError();
                FinishWithError(last.code, last.text);
                if (!*alive) return;
            } else if (recorded && !session_->recordingNameInUse.empty()) {
                InformRecordingRenamed();
            }
            if (!*alive) return;
        }
    }
    if (!fileName.empty()) {
        session_->SetDataFilePath(Utf8ToUtf16(fileName));
        NotifySession(kSessionLinkIndicator, WindowArgument(), 0);
        if (!*alive) return;
    }
    ShowStepTabs(next.process, next.step, current.process, current.step);
    if (!*alive) return;

    if (next.process == 1 && (next.step == 2 || next.step == 4)) {
        const bool startEdge = next.step == 2;
        if (session_->edgeAlarmEnabled && !session_->edgeAlarmMode) {
            if (startEdge) {
                frontEnd_->ShowStatusById(session_text::kSettingEdge, false);
                StoreAndSendSetup();
            }
        } else {
            edgeDialogClosed = false;
            RunEdgeDialog(startEdge);
            if (!*alive) return;
            edgeDialogClosed = true;
        }
    }
    if (!*alive) return;
    if (next.process == 2 && next.step >= 0 && next.step <= 2) {
        SyncStations();
        if (!*alive) return;
        NotifySession(kSessionChangedByWindow, WindowArgument(), 0);
        if (!*alive) return;
        stepping_ = false;
        ChangeProcessStep(kStepNext, 0);
        if (!*alive) return;
    }
    NotifySession(kSessionChangedByWindow, WindowArgument(), 0);
}

bool SessionWindow::EnsureRecordingFolder() {
    for (;;) {
        std::string folder;
        const int error = session_->RecordingFolder(folder) ? platform::FolderWriteError(folder)
                                                           : ENOENT;
        if (error == 0) return true;
        if (!AskForRecordingFolder(folder, error)) return false;
    }
}

bool SessionWindow::AskForRecordingFolder(const std::string& folder, int error) {
    std::string shown = folder;
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    const std::string reason = error == ENOTDIR
                                   ? Localizer::LoadStringUtf8(session_text::kFileInFolderPlace)
                                   : std::string(std::strerror(error ? error : EIO));
    frontEnd_->HideStatus(false);
    const std::shared_ptr<bool> alive = alive_;
    const bool choose = frontEnd_->AskYesNoText(
        Localizer::LoadStringUtf8(session_text::kRecordingFolderUnwritable, shown, reason),
        session_text::kWarningCaption);
    if (!*alive || !choose) return false;
    const std::string chosen = frontEnd_->AskFolder(
        Localizer::LoadStringUtf8(session_text::kRecordingFolderTitle), platform::HomeFolder());
    if (!*alive || chosen.empty()) return false;
    session_->recordingFolder = chosen;
    return true;
}

void SessionWindow::InformRecordingRenamed() {
    const std::string taken = Utf16ToUtf8(session_->recordedPath) + kProcessedFileSuffix;
    frontEnd_->Inform(0, session_text::kWarningCaption, false,
                      Localizer::LoadStringUtf8(session_text::kRecordingRenamed,
                                                session_->recordingNameInUse, taken));
}

int32_t SessionWindow::WindowArgument() const { return IsWindow() ? int32_t(Handle()) : 0; }

bool SessionWindow::ResumeCollection(int32_t first, int32_t last, bool clearSamples) {
    const ProcessStep ps = session_->GetProcessStep();
    if (!collector_->Start(first != 0, uint32_t(ps.process), uint32_t(ps.step), kOutputFormat,
                           Status(), kStepWaitMs, last != 0)) {
        const ErrorEntry& error = collector_->LastError();
        FinishWithError(error.code, error.text);
        return false;
    }
    // The live samples reach the window from the first tick on, whether or not a step
    // runs: the pages follow the instrument as it streams.
    if (!collector_->EnableDataQueue(true)) return false;
    collectingNow_ = (ps.process == 1 && ps.step != 0) || (ps.process == 2 && ps.step == 3);
    if (!session_->instrumentFileName.empty())
        NotifySession(kSessionLinkIndicator, WindowArgument(), 0);
    if (ps.step > 0) {
        OpenSamplesTab();
        if (ps.process == 1) OpenNavigationTab();
        if (ps.step > 1) OpenEdgesTab();
        if (ps.step > 2) OpenTransectTab();
        if (ps.step > 3) SelectTabAt(FindTab(kPageEdges));
        if (clearSamples) session_->Transect().ClearSamples();
    }
    StartCollectingTimer();
    return true;
}

bool SessionWindow::RunEdgeDialog(bool startEdge) {
    const SessionDialogHooks& hooks = app_.SessionDialogs();
    if (hooks.runEdgeDialog) {
        const std::shared_ptr<bool> alive = alive_;
        const bool ok = hooks.runEdgeDialog(this, catalog_, *session_, startEdge);
        if (!*alive || !ok) return false;
    }
    // Without the dialog the edge's settings go out as they stand, as the automatic
    // edge does.
    frontEnd_->ShowStatusById(session_text::kSettingEdge, false);
    return StoreAndSendSetup();
}

// ---- the moving-bed tests ----

namespace {

int32_t SetupInt(const SetupModel& setup, int32_t id) {
    ZtsValue v;
    return setup.GetValue(id, v) ? v.ToInt32() : 0;
}

}  // namespace

bool SessionWindow::ForceTestSettings(bool coordinates, TestSettings& saved) {
    SetupModel& setup = session_->Transect().setup;
    saved.trackReference = SetupInt(setup, kSetupTrackReference);
    saved.compositeTracks = SetupInt(setup, kSetupCompositeTracks);
    saved.coordinateSystem = SetupInt(setup, kSetupCoordinateSystem);
    saved.changed = saved.trackReference != 1 || saved.compositeTracks != 0 ||
                    (coordinates && saved.coordinateSystem != 2);
    if (!saved.changed) return true;
    frontEnd_->ShowStatusById(session_text::kUpdatingSettings, false);
    WriteTestSettings(coordinates, 1, 0, 2);
    return StoreAndSendSetup();
}

void SessionWindow::WriteTestSettings(bool coordinates, int32_t reference, int32_t composite,
                                      int32_t coordinateSystem) {
    SetupModel& setup = session_->Transect().setup;
    ZtsValue v;
    v.SetWord(uint16_t(reference));
    setup.SetValue(kSetupTrackReference, v);
    setup.SetValue(kSetupVelocityReference, v);
    v.SetByte(uint8_t(composite));
    setup.SetValue(kSetupCompositeTracks, v);
    if (coordinates) {
        v.SetShort(int16_t(coordinateSystem));
        setup.SetValue(kSetupCoordinateSystem, v);
    }
}

void SessionWindow::RestoreTestSettings(bool coordinates, const TestSettings& saved) {
    if (!saved.changed) return;
    frontEnd_->ShowStatusById(session_text::kUpdatingSettings, false);
    WriteTestSettings(coordinates, saved.trackReference, saved.compositeTracks,
                      saved.coordinateSystem);
    StoreAndSendSetup();
}

void SessionWindow::AfterTest() {
    ShowStepTabs(1, 1, 1, 0);
    StartCollectingTimer();
}

void SessionWindow::RunLoopTest() {
    const SessionDialogHooks& hooks = app_.SessionDialogs();
    if (!hooks.runLoopMethod) {
        Log(LogLevel::Info, kSessionStepsLogTag, "loop test: its dialog is not available yet");
        return;
    }
    if (!InstrumentConnected()) return;
    const std::shared_ptr<bool> alive = alive_;
    TestSettings saved;
    ForceTestSettings(true, saved);
    if (!*alive) return;
    session_->isLoopTest = 1;
    // The test's dialog polls the session itself meanwhile; AfterTest resumes this poll.
    StopDataTimer();
    hooks.runLoopMethod(this, catalog_, *session_);
    if (!*alive) return;
    RestoreTestSettings(true, saved);
    if (!*alive) return;
    session_->isLoopTest = 0;
    AfterTest();
}

void SessionWindow::RunSmbaTest() {
    const SessionDialogHooks& hooks = app_.SessionDialogs();
    if (!hooks.runSmbaCriteria || !hooks.runSmbaMethod) {
        Log(LogLevel::Info, kSessionStepsLogTag, "SMBA test: its dialogs are not available yet");
        return;
    }
    if (!InstrumentConnected()) return;
    const std::shared_ptr<bool> alive = alive_;
    int32_t seconds = kSmbaDefaultSeconds;
    int32_t stations = kSmbaDefaultStations;
    if (!hooks.runSmbaCriteria(this, &seconds, &stations) || !*alive) return;
    TestSettings saved;
    ForceTestSettings(false, saved);
    if (!*alive) return;
    session_->isSmbaTest = 1;
    StopDataTimer();
    hooks.runSmbaMethod(this, catalog_, *session_, seconds, stations);
    if (!*alive) return;
    RestoreTestSettings(false, saved);
    if (!*alive) return;
    session_->isSmbaTest = 0;
    AfterTest();
}

// ---- stations ----

bool SessionWindow::SyncStations() {
    frontEnd_->ShowStatusById(session_text::kGetStationCount, false);
    collector_->SetReceivers(&session_->StationList(), session_.get(), &session_->Lock());
    if (collector_->StationThreadMain(Status())) {
        frontEnd_->HideStatus(false);
        return true;
    }
    frontEnd_->FinishStatusById(session_text::kStationSyncFailed);
    return false;
}

bool SessionWindow::SyncStationsAndShowSamples() {
    SyncStations();
    OpenSamplesTab();
    return true;
}

bool SessionWindow::RetrieveStationData(int32_t index, bool* endPressed) {
    const std::shared_ptr<bool> alive = alive_;
    uint8_t header[kStationHeaderSize] = {};
    const bool connected = session_->IsConnected();
    if (connected) {
        frontEnd_->ShowStatusText("Retrieving station data...");
        if (!collector_->GetStation(uint32_t(index), 0, header, Status())) {
            if (*alive) frontEnd_->FinishStatusText(collector_->LastError().text);
            return false;
        }
        if (!*alive) return false;
        frontEnd_->HideStatus(false);
    } else {
        // Stored stations: the given one, or for -1 the last one.
        SampleList& list = session_->StationList();
        const SampleRecord* station = list.At(index < 0 ? list.Count() - 1 : index);
        if (station) std::memcpy(header, station->data.station, kStationHeaderSize);
    }
    const SessionDialogHooks& hooks = app_.SessionDialogs();
    if (!hooks.runStationDialog) {
        Log(LogLevel::Info, kSessionStepsLogTag, "station dialog: not available yet");
        return false;
    }
    const int result =
        hooks.runStationDialog(this, catalog_, *session_, header, session_->GetProcessStep());
    if (!*alive) return false;
    if (result == SessionDialogHooks::kStationDialogEnd) {
        if (endPressed) *endPressed = true;
    } else if (result != ui::kIdOk) {
        return false;
    }
    if (connected) {
        if (!UpdateStation(index, header) || !*alive) return false;
        SyncStations();
        if (!*alive) return false;
    } else {
        session_->Transect().Reprocess(false, false);
    }
    NotifySession(kSessionDataChanged, 0, 0);
    return true;
}

bool SessionWindow::UpdateStation(int32_t index, const uint8_t (&header)[kStationHeaderSize]) {
    frontEnd_->ShowStatusText("Updating station data...");
    if (collector_->PutStation(uint32_t(index), header, Status())) {
        frontEnd_->HideStatus(false);
        return true;
    }
    frontEnd_->FinishStatusText(collector_->LastError().text);
    return false;
}

}  // namespace tessaro
