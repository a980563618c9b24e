// StationSessionWindow: the stationary program's window of one open measurement. It owns
// the measurement's StationSession, the instrument link (StationLink: client, system
// connection, command object), the station-measurement controller that its 100 ms timers
// tick, the step machine that takes a section through its stations, its tab pages (made
// by the page table of station_pages.h) along a tab strip at its bottom (control 1201)
// and its side bar at the left.
//
// What the user sees and answers while connecting and stepping (the progress window, its
// final texts, message boxes, the connection dialogs) goes through ISessionFrontEnd, so
// the window runs headless in tests.
//
// Lifecycle: made by the program's factory (session built, not connected) -> created by
// the container as its child "SessionWindow" (OnCreate makes the tab strip) -> Prepare
// (side bar and pages) -> connecting, timers, keys, steps -> Destroy (timers killed, the
// link detached, pages destroyed) -> deleted (pages, controller, session, link in that
// order). Connecting and the step dialogs run nested message loops: a close inside them
// only hides the window; the container deletes it once the call is over (Busy).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/ui/session_window.h"
#include "link/scan_device.h"
#include "link/socket.h"
#include "measurement/recorder_download.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_link.h"
#include "stationary/measurement/station_measurement_controller.h"
#include "stationary/measurement/station_session.h"
#include "stationary/measurement/station_steps.h"
#include "stationary/ui/station_pages.h"
#include "stationary/ui/station_window_container.h"

namespace tessaro {

class Application;
struct StationDialogContext;

class StationSessionWindow final : public IStationSessionWindow,
                                   public platform::ui::Window,
                                   public StationUiEventHandler,
                                   private IStationStepPrompts {
public:
    static constexpr int kTabControlId = kSessionTabControlId;
    static constexpr int kStationTimerId = 1109;
    static constexpr int kLiveTimerId = 1110;
    static constexpr uint32_t kTickMs = 100;
    static constexpr int kLinkTimerId = 201749;
    static constexpr uint32_t kLinkTimerMs = 2000;
    static constexpr int kMargin = kSessionFrameMargin;
    static constexpr int kTabHeight = kSessionTabHeight;
    static constexpr int kTabletTabHeight = kSessionTabletTabHeight;
    static constexpr int kSideBarWidth = kSessionSideBarWidth;
    static constexpr int kFirstDataFrame = kSessionFirstDataFrame;
    static constexpr int kNoDataFrame = kSessionNoDataFrame;
    static constexpr int64_t kNoDataMs = 5000;
    // A measuring window that hears no sample for this long has lost its instrument.
    static constexpr int64_t kLinkSilenceMs = 10000;

    // path: the data file, or "New Connection" for a window that connects.
    StationSessionWindow(Application& app, StationParameterCatalog& catalog, std::string path,
                         std::string name);
    ~StationSessionWindow() override;
    StationSessionWindow(const StationSessionWindow&) = delete;
    StationSessionWindow& operator=(const StationSessionWindow&) = delete;

    // Tests and the automation replace the front end (never null).
    void SetFrontEnd(std::unique_ptr<ISessionFrontEnd> frontEnd);
    ISessionFrontEnd& FrontEnd() { return *frontEnd_; }

    // ---- ISessionWindow / IStationSessionWindow ----
    void Run(SessionOp op, int32_t a, int32_t b) override;
    int32_t MeasurementMethodStatus() const override { return 0; }
    // The measurement's name; " - Not recorded" follows while a section under way has
    // no file or its last record did not reach it.
    std::string GetTitle() const override;
    int32_t ProcessNumber() const override { return session_->Model().process; }
    bool HasLiveLink() const override;
    int TabCount() const override { return int(pages_.size()); }
    int SelectedTab() const override;
    void SelectTab(int index) override { SelectTabAt(index); }
    void NotifySession(int32_t event, int32_t a, int32_t b) override;
    std::string GetPath() const override { return path_; }
    platform::ui::Window* GetWindow() override { return this; }
    void UpdateLayout() override { Layout(); }
    bool FilterMessage(const platform::ui::Message& msg) override;
    // Also while a step change runs: its questions, boxes and the instrument's waits
    // pump messages, and a close meanwhile must not delete the window under it.
    bool Busy() const override { return busy_ > 0 || (steps_ && steps_->Changing()); }
    StationSession* GetStationSession() override { return session_.get(); }
    int32_t LinkKind() const override { return linkKind_; }
    bool Prepare(bool openFile, bool ctd) override;
    bool ContinuedFromFile() const override { return steps_->continuedFromFile; }
    void WriteSettingsFile() override;
    void MarkCasts(bool lastOfGroup) override;
    bool MeasurementFinished() const override { return steps_->finished; }
    // The window closes with its data file still open: the file is closed, and one that
    // lacks records is told (tell) or only logged.
    void EndRecording(bool tell) override;

    // Marks the window busy for a scope (operations that pump messages).
    class BusyScope {
    public:
        explicit BusyScope(StationSessionWindow& w) : w_(w) { ++w_.busy_; }
        ~BusyScope() { --w_.busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        StationSessionWindow& w_;
    };

    // ---- pages ----
    // Opens the page of the kind unless the window has one; selects it. False when the
    // kind has no maker or its window could not be made.
    bool OpenPage(int32_t kind);
    int FindTab(int32_t kind) const;
    StationTabPage* Page(int index) {
        return index >= 0 && index < TabCount() ? pages_[size_t(index)].get() : nullptr;
    }
    StationTabPage* SideBar() { return sideBar_.get(); }
    bool SelectTabAt(int index);
    void Layout();

    // ---- the link (station_session_connect.cpp) ----
    // Opens the link and finds the instrument (manual: the port dialog first); false
    // when cancelled or failed (the user was told).
    bool Connect(bool manual);
    // Prepares a freshly connected instrument (readConfiguration: its set-up is read).
    bool InitializeInstrument(bool readConfiguration);
    // A link that Connect takes instead of asking (the automation's named port).
    void SetPresetLink(const ScanTableEntry& entry);
    const ScanTableEntry& LinkSettings() const { return linkEntry_; }
    // The port name and rate text of the link ("COM3", "460800").
    const std::pair<std::string, std::string>& ConnectionNames() const { return connectionNames_; }
    bool RadioLinkOpen() const { return radioLink_; }
    // What the settings, site-information and service dialogs get of this window: its
    // session and catalogue, the link while it is open, the measurement's end, the
    // projection-line and compass dialogs, the live transect list's track reference and
    // the radio's transmit power (station_session_window_dialogs.cpp).
    StationDialogContext SessionDialogContext();
    uint32_t CommandState() const { return commandState_ | steps_->commandState; }
    void LinkTick();
    // Continues an interrupted measurement from a chosen ".sta" file (path empty: asked)
    // under the first free "<name>_N"; restart: the instrument is started anew (opened
    // from the frame), else only its output is switched on (after a connection).
    bool ContinueFromFile(bool restart, const std::string& path = {});
    // The name a continued file is recorded under: "<stem>_N" with the first N from 1
    // whose ".sta" is not in the folder.
    static std::string ContinuedName(const std::string& folder, const std::string& path);

    // ---- the measurement steps (station_session_steps.cpp) ----
    StationStepMachine& Steps() { return *steps_; }
    // Step commands of the side bar, the keys and "Start": 0 abort, 1 next, 2 previous,
    // 3 end edge.
    void ChangeStep(int32_t command, int32_t argument) { steps_->ChangeStep(command, argument); }
    // A station edited from a page (message "Tessaro.EditStation").
    void OnEditStation(int index) { steps_->EditStation(index); }
    // "StationTemplate": the template file chosen and loaded (path empty: asked).
    bool LoadStationTemplate(const std::string& path = {});
    // The pages a step needs.
    void OpenTabsForStep(const ProcessStep& now, const ProcessStep& before) override;
    // The clock of the step keys (microseconds; null: the steady clock).
    int64_t (*stepKeyClock)() = nullptr;
    // The clock the lost-instrument watch reads (milliseconds; empty: the steady clock).
    std::function<int64_t()> silenceClockMs;
    // Tests replace the station dialog and the results (null: the real dialogs).
    std::function<int(int index, int32_t kind, StationRecord& record, StationEntryContext&)>
        stationDialog;
    std::function<bool()> resultsDialog;
    // The frame's command at the end of a measurement (null: WM_COMMAND to the frame).
    std::function<void(int32_t command)> frameCommand;

    // ---- the recorder (station_session_recorder.cpp) ----
    bool ListRecorderFiles();
    // "FormatRecorder": asked, then the recorder formatted and listed again.
    bool FormatRecorder();
    // The link moved to the fastest rate the instrument takes above the port's
    // (RaiseStationLinkRate), while the status panel shows it with "Cancel"; no command
    // of the program runs it. Answers the port's rate afterwards (0 without a port).
    uint32_t RaiseBaudRate();
    // "UpdateFirmware": the image chosen, confirmed and written; then the link is made
    // again and the instrument prepared. Offline the user is told to check the link.
    bool UpdateFirmware();
    // "RecordRawData": the instrument's raw-data recording switched (the flag follows
    // only when the instrument takes it).
    bool ToggleRawRecording();
    // "ChangeMeasurementType": the session's process becomes the type while no section
    // is under way.
    void ChangeMeasurementType(int32_t type);
    // Frame command 32847 on a stored measurement: the next track reference, events 2
    // and 10.
    void CycleTrackReference();
    const ZfsFileList& RecorderFiles() const { return recorderFiles_; }
    // Mode 0 and 1 every recorder file, 2 the ticked ones (recorderSelected).
    bool DownloadRecorderFiles(int32_t mode);
    const RecorderDownloadReport& LastDownload() const { return lastDownload_; }
    std::vector<int32_t> recorderSelected;
    bool rawDataDownload = false;
    // Where downloads go (empty: the user's documents folder), the UTC clock
    // (microseconds since 2000; null: the system's) and the desktop's folder opener;
    // tests set them.
    std::string documentsFolder;
    int64_t (*utcClock)() = nullptr;
    std::function<void(const std::string& folder)> openFolder;

    StationLink& Link() { return *link_; }
    StationMeasurementController& Controller() { return *controller_; }
    StationParameterCatalog& Catalog() { return catalog_; }
    Application& App() { return app_; }

    // ---- timers ----
    // One 100 ms tick of the window's polling (what its timers 1109 and 1110 do).
    void PollTick();
    // The window's 100 ms timer runs (the preview, a station's recording, or the link
    // read after the end edge).
    bool PollTimerRunning() const { return pollTimer_; }
    int LinkFrame() const { return linkFrame_; }

    // StationUiEventHandler: language changes reload the tab captions.
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int, int) override { Layout(); }
    void OnPaint(platform::ui::Graphics& g) override;
    void OnTimer(int id) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) override;
    void OnClose() override { Show(false); }

private:
    // ---- IStationStepPrompts ----
    bool Ask(uint32_t textId, uint32_t captionId) override;
    void Tell(uint32_t textId, uint32_t captionId) override;
    void ShowStatus(uint32_t textId) override;
    void HideStatus() override;
    void FinishStatus(uint32_t code, const std::string& text) override;
    IStatusHandler* Status() override;
    int RunStationDialog(int index, int32_t kind, StationRecord& record,
                         StationEntryContext& context) override;
    bool AcceptStation() override;
    void MeasurementEnded() override;
    bool AskSaveTemplate() override;
    void TimersChanged() override { SyncTimers(); }
    void DetachLink() override;
    void TellRecordingFailure() override;
    void TellRecordingIncomplete(const std::string& text) override;
    void TellSectionWithoutInstrument(const std::string& file) override;
    void TellStationNotStored(const StationRecord& station) override;
    std::string AskOtherDataFolder(const std::string& folder, const std::string& reason) override;
    // What the closed file lacks: the failure naming it and the stations it does not hold.
    std::string RecordingIncompleteText() const;
    bool KeyDown(int key, bool ctrl, bool shift);
    bool ChooseLink(bool manual);
    bool OpenPort();
    bool FindBaudRate();
    bool ConnectBluetoothModem(const std::string& address, bool choose);
    bool ConnectRadio();
    bool ConnectSocket(bool direct);
    void StoreConnectionSettings();

    StationPageContext PageContext();
    // The session's site block as a template or data file carries it.
    std::vector<uint8_t> SiteBytes() const;
    // The settings, site-information and service dialogs of the frame's commands
    // (station_session_window_dialogs.cpp); -1 when op is none of them.
    int RunSessionDialog(SessionOp op);
    void OnTabChanged();
    void SyncTimers();
    // Tells the user once when the samples stop while a station or the preview runs.
    void WatchLinkSilence();
    // Tells once that the link delivered samples a second time (they were passed over).
    void TellRepeatedSamples();

    // The session's failed writes of its data file, kept until the window can tell them
    // (outside the session's lock and the step under way).
    class RecordingFailures final : public IErrorHandler {
    public:
        void ReportError(uint32_t, const char* text) override { pending = text ? text : ""; }
        std::string pending;
    };

    Application& app_;
    StationParameterCatalog& catalog_;
    std::string path_;
    bool openedFile_ = false;  // a stored measurement opened to look at or edit
    std::string name_;
    std::unique_ptr<ISessionFrontEnd> frontEnd_;
    std::unique_ptr<StationLink> link_;
    std::unique_ptr<StationSession> session_;
    std::unique_ptr<StationMeasurementController> controller_;
    std::unique_ptr<StationStepMachine> steps_;
    std::vector<std::unique_ptr<StationTabPage>> pages_;
    std::unique_ptr<StationTabPage> sideBar_;
    bool sideBarShown_ = false;
    bool listening_ = false;
    ScanTableEntry linkEntry_;
    ScanTableEntry preset_;
    bool hasPreset_ = false;
    std::unique_ptr<Socket> socket_;
    bool radioLink_ = false;
    uint32_t commandState_ = 0;
    int linkTicks_ = 0;
    std::pair<std::string, std::string> connectionNames_;
    ZfsFileList recorderFiles_;
    RecorderDownloadReport lastDownload_;
    int32_t linkKind_ = 0;
    int linkFrame_ = kNoDataFrame;
    uint64_t silenceSamples_ = 0;  // the samples taken when the watch last saw one come
    int64_t silenceSinceMs_ = -1;  // since then; -1: the watch starts afresh
    int64_t silenceTickMs_ = 0;    // the watch's previous tick
    bool silenceTold_ = false;
    bool repeatTold_ = false;  // the samples the link delivered again were told
    RecordingFailures recordingFailures_;
    int tabHeight_ = kTabHeight;
    bool pollTimer_ = false;
    int busy_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The program's maker of stationary session windows.
class StationWindowFactory final : public IStationWindowFactory {
public:
    std::unique_ptr<IStationSessionWindow> MakeStationWindow(Application& app,
                                                             StationParameterCatalog& catalog,
                                                             const std::string& path,
                                                             const std::string& name) override;
    // Tests and the automation adjust each new window (null: nothing).
    std::function<void(StationSessionWindow&)> prepare;
};

}  // namespace tessaro
