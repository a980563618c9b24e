// SessionWindow: the window of one open measurement. It owns its Session, the Session's
// system connection and measurement command object, and the socket of a Bluetooth
// link; it shows the Session through a strip of tab pages along its bottom (control
// 1201) with the side-bar area at its left, holds the link settings of the instrument
// it talks to, connects to that instrument (session_connect.cpp), runs the data timer
// (1109, 100 ms: new samples, the automatic edge advance, the link animation) and, on
// radio-modem links, the status timer (201749, 1000 ms), and turns keys into Session
// actions.
//
// What the user sees and answers while connecting (the progress window, its final
// texts, message boxes, the connection dialogs) goes through ISessionFrontEnd, so the
// connection runs headless in tests; the default front end uses the application's
// progress window and the real dialogs.
//
// Lifecycle: constructed by the container's factory (Session built, not connected) ->
// created as the child "SessionWindow" (OnCreate makes the tab strip) -> CreateViews
// (pages) -> connecting, timers, keys -> Destroy (OnDestroy: status hidden, link
// stopped, both timers killed, pages destroyed, catalogue left, a Bluetooth modem taken
// back to command mode) -> deleted (Session, command object, connection, socket go in
// that order). Connecting runs nested message loops: a close of the window inside them
// only hides it; the container deletes it once the call that closed it has returned.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/gps_receiver.h"
#include "app/ui/session_frame.h"
#include "app/ui/session_host.h"
#include "app/ui/session_link.h"
#include "app/ui/tab_window.h"
#include "catalogue/parameter_catalog.h"
#include "link/scan_device.h"
#include "link/socket.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "platform/ui/window.h"
#include "zcp/bt_modem.h"
#include "zcp/device_scanner.h"

namespace tessaro {

class Application;
class SideBar;

// Texts the connection shows.
namespace session_text {
inline constexpr uint32_t kConnecting = 26912;
inline constexpr uint32_t kGettingInfo = 26913;
inline constexpr uint32_t kNoSystemFound = 26920;
inline constexpr uint32_t kLinkFailed = 26921;
inline constexpr uint32_t kNoConfiguration = 26922;
inline constexpr uint32_t kNoRecorderStatus = 26923;
inline constexpr uint32_t kNoSummaryUpdate = 26924;
inline constexpr uint32_t kCannotStart = 26925;
inline constexpr uint32_t kNoRiverStatus = 26989;
inline constexpr uint32_t kConnectingModem = 25098;
inline constexpr uint32_t kModemNotFound = 25100;
inline constexpr uint32_t kGpsMessagesOff = 26139;
inline constexpr uint32_t kGpsGateNotClosed = 26140;
inline constexpr uint32_t kGpsErrorCaption = 26141;
inline constexpr uint32_t kGpsNotFound = 27049;
inline constexpr uint32_t kGettingGpsApplication = 27182;
inline constexpr uint32_t kWarningCaption = 27068;
inline constexpr uint32_t kSumaraFirmware = 27069;
inline constexpr uint32_t kStillProfiling = 27070;
inline constexpr uint32_t kCompassFirmware = 27320;
inline constexpr uint32_t kBatteryLow = 27378;
inline constexpr uint32_t kOldFirmware = 27379;
// The port could not be opened: "%1" the port, "%2" the serial layer's reason.
inline constexpr uint32_t kPortNotOpened = 29903;
// The measurement steps.
inline constexpr uint32_t kAbortQuestion = 27050;
inline constexpr uint32_t kAbortCaption = 27051;
inline constexpr uint32_t kSendFailed = 29089;
inline constexpr uint32_t kStopping = 26933;
// The system stopped but its results record could not be read.
inline constexpr uint32_t kNoResults = 29987;
// No sample for "%1" seconds during a measurement, and the file "%1" that keeps them.
inline constexpr uint32_t kInstrumentSilent = 29988;
inline constexpr uint32_t kRecordingKept = 29989;
// A step change the instrument has not answered for a while.
inline constexpr uint32_t kWaitingForInstrument = 29946;
// Samples lost on the link: "%1" how many, and the cause the window saw: packets dropped
// from the full receive queue; damaged data ("%2" the frames and samples thrown away as
// broken); neither (the numbers skip samples that never came).
inline constexpr uint32_t kSamplesLost = 29947;
inline constexpr uint32_t kSamplesLostDamaged = 29926;
inline constexpr uint32_t kSamplesLostUnseen = 29927;
// The title's mark while the recording's file takes no samples.
inline constexpr uint32_t kNotRecorded = 29930;
// The recording "%1" holds "%2" of the transect's "%3" samples.
inline constexpr uint32_t kRecordingLacks = 29931;
// The automatic MATLAB export left out for a gap in the recording, or "%1" not written.
inline constexpr uint32_t kExportSkippedForGap = 29933;
inline constexpr uint32_t kExportNotWritten = 29934;
// Samples the link delivered a second time and that were left out: "%1" how many so far.
inline constexpr uint32_t kSamplesRepeated = 29870;
inline constexpr uint32_t kUpdatingSettings = 26915;
inline constexpr uint32_t kSettingEdge = 26917;
inline constexpr uint32_t kGetStationCount = 26941;
// A station synchronisation that failed.
inline constexpr uint32_t kStationSyncFailed = 29904;
// The recording's name was taken: "%1" the name asked for, "%2" the file recorded to.
inline constexpr uint32_t kRecordingRenamed = 29985;
// An instrument command in a window without an instrument (an opened file, or a window
// whose instrument went): the text and its caption.
inline constexpr uint32_t kNoInstrument = 29944;
inline constexpr uint32_t kConnectionErrorCaption = 25159;
// The folder "%1" of a transect's recording cannot be written for the reason "%2": choose
// another? The reason when a file stands where the folder should be; the folder dialog's
// title.
inline constexpr uint32_t kRecordingFolderUnwritable = 29920;
inline constexpr uint32_t kFileInFolderPlace = 29921;
inline constexpr uint32_t kRecordingFolderTitle = 29922;
// The instrument is gone (no sample for "%1" s, or its link broke off): the measurement
// ended in the window.
inline constexpr uint32_t kInstrumentGone = 29923;
// Site-information files.
inline constexpr uint32_t kSiteFilesDescription = 27091;
inline constexpr uint32_t kSiteIncompatible = 27090;
inline constexpr uint32_t kSelectFiles = 27233;
inline constexpr uint32_t kSaveTitle = 27237;
// A name chosen to save under that holds a wildcard: "%1" the name.
inline constexpr uint32_t kWildcardFileName = 29935;
}  // namespace session_text

// What the connection shows and asks. User-interface thread only.
class ISessionFrontEnd {
public:
    virtual ~ISessionFrontEnd() = default;
    // The progress window with a string of the table (or a text).
    virtual void ShowStatusById(uint32_t id, bool cancel) = 0;
    virtual void ShowStatusText(const std::string& text) = 0;
    // Hides the progress window one level, or completely.
    virtual void HideStatus(bool completely) = 0;
    // The final text of the progress window (the string of id) and its "Close" button.
    virtual void FinishStatusById(uint32_t id) = 0;
    // True when the user pressed the progress window's cancel button.
    virtual bool StatusCancelled() = 0;
    // Cancels the running operation as the progress window's cancel button does (the
    // window closes under it).
    virtual void CancelStatus() {}
    // A final text of the progress window that is no string of the table.
    virtual void FinishStatusText(const std::string& text);
    // A question with Yes and No (a warning icon when asked); true for Yes.
    virtual bool AskYesNo(uint32_t textId, uint32_t captionId, bool warning);
    // A question with Yes and No and a warning icon over a composed text; true for Yes.
    virtual bool AskYesNoText(const std::string& text, uint32_t captionId);
    // The progress window with a progress bar and a cancel button.
    virtual void ShowProgressById(uint32_t id) { ShowStatusById(id, true); }
    // The folder dialog; the chosen folder, "" when cancelled.
    virtual std::string AskFolder(const std::string& title, const std::string& initialFolder);
    // A message box with OK; the text with "%1" replaced by arg (textId 0: arg is the text).
    virtual void Inform(uint32_t textId, uint32_t captionId, bool warning,
                        const std::string& arg) = 0;
    // "Select Port": false when cancelled; else the port, whether a Bluetooth modem was
    // ticked and whether the instrument list should be shown next.
    virtual bool SelectPortManually(int16_t* port, bool* btModem, bool* listNext) = 0;
    // "Select a System" on the request, with the stored port preset; false unless OK.
    virtual bool SelectSystem(const ScanRequest& request, const std::string& presetPort,
                              ScanTableEntry& chosen) = 0;
    // The Bluetooth device list of a modem's inquiry; false when cancelled, else the
    // chosen device's address.
    virtual bool SelectBtDevice(BtModem& modem, std::string* address) = 0;
};

// The front end over the application's progress window and the real dialogs.
std::unique_ptr<ISessionFrontEnd> MakeApplicationFrontEnd(Application& app,
                                                          platform::ui::Window* owner);

// A page of a kind whose own page is still to come: its title and nothing else.
class TabWndTitled final : public ITabWindow {
protected:
    void OnPaint(platform::ui::Graphics& g) override;
};

class SessionWindow final : public ISessionWindow,
                            public platform::ui::Window,
                            public UiEventHandler {
public:
    static constexpr int kTabControlId = kSessionTabControlId;
    static constexpr int kDataTimerId = 1109;
    static constexpr uint32_t kDataTimerMs = 100;
    // The most of a data tick spent taking samples (the rest waits for the next tick).
    static constexpr uint32_t kDataTickBudgetMs = 60;
    static constexpr int kStatusTimerId = 201749;
    static constexpr uint32_t kStatusTimerMs = 1000;
    static constexpr int kMargin = kSessionFrameMargin;
    static constexpr int kTabHeight = kSessionTabHeight;
    static constexpr int kTabletTabHeight = kSessionTabletTabHeight;
    static constexpr int kSideBarWidth = kSessionSideBarWidth;
    static constexpr uint32_t kNoDataMs = 5000;
    static constexpr int kFirstDataFrame = kSessionFirstDataFrame;
    static constexpr int kNoDataFrame = kSessionNoDataFrame;
    static constexpr int64_t kStepKeyPauseUs = 1000000;
    static constexpr uint32_t kFastestRate = kSessionFastestRate;
    static constexpr uint32_t kManualBaud = kSessionManualBaud;

    // Page kinds and their title strings.
    enum PageKind : int32_t {
        kPageSamples = 256,
        kPageTransect = 512,
        kPageSystem = 1280,
        kPageNavigation = 2304,
        kPageSumara = 2560,
        kPageEdges = 2816,
        kPageTimeSeries = 3072,
        kPageCtd = 3584,
    };

    // path: the data file, or "New Connection" for a window that connects.
    SessionWindow(Application& app, ParameterCatalog& catalog, std::string path,
                  std::string baseName);
    ~SessionWindow() override;

    // Tests and the automation replace the front end (never null).
    void SetFrontEnd(std::unique_ptr<ISessionFrontEnd> frontEnd);
    ISessionFrontEnd& FrontEnd() { return *frontEnd_; }
    // The GPS receiver the full set-up asks (null: none is asked, and the set-up goes
    // on without changing the GPS application).
    void SetGpsReceiver(std::unique_ptr<IGpsReceiverSetup> gps) { gps_ = std::move(gps); }
    // A link that Connect takes instead of asking (the automation's named port).
    void SetPresetLink(const ScanTableEntry& entry);
    // Where a Bluetooth socket connects (RFCOMM channel 1 of the Bluetooth family by
    // default; tests give a loopback TCP endpoint).
    void SetSocketEndpoint(uint32_t family, uint16_t channel, std::string address) {
        socketFamily_ = family;
        socketChannel_ = channel;
        socketAddress_ = std::move(address);
    }

    // ---- ISessionWindow ----
    void Run(SessionOp op, int32_t a, int32_t b) override;
    int32_t MeasurementMethodStatus() const override;
    std::string GetTitle() const override;
    int32_t ProcessNumber() const override;
    bool HasLiveLink() const override;
    int TabCount() const override { return int(pages_.size()); }
    int SelectedTab() const override;
    void SelectTab(int index) override { SelectTabAt(index); }
    void NotifySession(int32_t event, int32_t a, int32_t b) override;
    Session* GetSession() override { return session_.get(); }
    // Closes a recording still open as the window closes; with tell the user is told
    // what its file lacks and what became of the automatic export (else it is logged).
    void EndRecording(bool tell) override;
    std::string GetPath() const override { return path_; }
    platform::ui::Window* GetWindow() override { return this; }
    bool CreateViews(bool hasDataFile, bool ctd) override;
    void UpdateLayout() override { Layout(); }
    void DropModemLink() override { ReleaseBtModem(); }
    bool FilterMessage(const platform::ui::Message& msg) override;
    // Inside an operation of its own or between two steps of the measurement.
    bool Busy() const override { return busy_ > 0 || stepping_; }
    // Marks the window busy for its lifetime (the connection commands).
    class BusyScope {
    public:
        explicit BusyScope(SessionWindow& w) : w_(w) { ++w_.busy_; }
        ~BusyScope() { --w_.busy_; }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        SessionWindow& w_;
    };

    // ---- pages ----
    bool SelectTabAt(int index);
    int FindTab(int32_t kind) const;
    ITabWindow* Page(int index) {
        return index >= 0 && index < TabCount() ? pages_[size_t(index)].get() : nullptr;
    }
    void OpenSystemTab();
    void OpenSumaraTab();
    void OpenNavigationTab();
    void OpenTransectTab();
    void OpenTimeSeriesTab();
    void OpenCtdTab();
    // "SelectCtdFile": flips the shown flag of the session's cast at the index (nothing
    // for an index outside the list) and raises session event 12 with a = 1000, which
    // redraws the CTD graphs. False when the index names no cast.
    static bool ToggleCtdFile(Session& session, int32_t index);
    void OpenEdgesTab();
    void OpenSamplesTab();
    void ShowStepTabs(int32_t process, int32_t step, int32_t previousProcess, int32_t previousStep);
    // Logs the transect's "Total Q" as shown, at the transect's end.
    void LogTransectTotal();
    // Tells the user the recording took another name than the instrument's.
    void InformRecordingRenamed();
    // Once a measurement's samples have stopped coming (the session's silence), tells
    // the user what is kept and what can be done; again after samples came back, but
    // never while the box of an earlier silence is still to come or open.
    void WarnIfInstrumentSilent(const ProcessStep& ps);
    // Once a recording lost a sample to its file (a full disk), tells the user once.
    void WarnIfRecordingIncomplete();
    // A measurement runs and its instrument is gone: its port hung up, or no sample has
    // come for the session's silence time.
    bool InstrumentGone();
    // Ends a running measurement in the window alone when its instrument is gone: the
    // link is let go of, the recording closed, the pair becomes (0, 0) and the user is
    // told what is kept.
    void EndMeasurementLocally();
    // Once samples of a measurement were lost on the link (the numbers of the samples
    // taken skip some), tells the user once, with how many, and logs it.
    void WarnIfSamplesLost(const ProcessStep& ps);
    // The text of lost samples with the cause the link showed, for the count.
    std::string SamplesLostText(uint64_t lost);
    // After a recording was closed: what its file lacks, what became of the automatic
    // export, and the final count of samples lost on the link when it grew since the
    // first box; empty when there is nothing to say. Marks the losses as told.
    std::string RecordingEndText(bool recorded);
    // RecordingEndText in a box after the step or tick that closed the recording.
    void TellRecordingEnd(bool recorded);
    void WarnIfSamplesRepeated(const ProcessStep& ps);
    bool SideBarShown() const { return sideBarShown_; }
    // The side bar (status strip, indicators, tabular data, step buttons, profile).
    SideBar& GetSideBar() { return *sideBar_; }
    // Where the side bar is placed (empty while it is not laid out).
    platform::ui::Rect SideBarRect() const { return sideBarRect_; }
    int TabStripHeight() const { return tabHeight_; }
    void Layout();

    // ---- the link (session_connect.cpp) ----
    bool Connect(bool manual);
    // *noneChosen: set when the user closed "Select a System" without a choice.
    bool ConnectBtModem(const std::string& address, bool chooseDevice, bool* noneChosen);
    bool LinkRadioModem();
    bool ConnectSocket(bool direct);
    void SetLinkSettings(const ScanTableEntry& entry);
    const ScanTableEntry& LinkSettings() const { return link_; }
    void StartStatusReports();
    bool InitAfterConnect(bool full);
    bool CheckBatteryVoltage();
    bool StopLink(bool sendStop);
    bool Disconnect(bool detach);
    void ReleaseBtModem();
    // Reads the instrument's site block into the Session.
    bool GetSiteInfoFromInstrument();
    // Continues a collection the instrument runs (after a connect): the instrument is
    // started in the session's pair (first: send the start; last: set the output format),
    // the pages of the pair open, the data queue and the data timer run. clearSamples
    // false keeps the samples the window holds (a link handed back to it).
    bool ResumeCollection(int32_t first, int32_t last, bool clearSamples = true);
    // The socket of a Bluetooth link (null when none was made).
    Socket* LinkSocket() { return socket_.get(); }
    bool RadioLinkOpen() const { return radioLink_; }
    SystemConnection& Connection() { return *connection_; }
    RiverDataCollector& Collector() { return *collector_; }

    // ---- timers and keys ----
    bool DataTimerRunning() const { return dataTimer_; }
    bool StatusTimerRunning() const { return statusTimer_; }
    void StartDataTimer();
    // One tick of each timer, as the system gives them.
    void DataTick();
    void StatusTick();
    int LinkFrame() const { return linkFrame_; }
    // The step changes of the measurement steps; until they come, a request is noted.
    // Tests replace the step change to watch what the keys and timers ask for.
    using StepHandler = std::function<void(int32_t command, int32_t argument)>;
    void SetStepHandler(StepHandler handler) { stepHandler_ = std::move(handler); }

    // ---- the measurement steps (session_steps.cpp) ----
    // The one road by which a measurement moves on: command 0 abort (asked first), 1 next,
    // 2 previous, 3 start the process given as argument. Ignored when not connected and
    // while another step change is under way.
    void ChangeProcessStep(int32_t command, int32_t argument);
    bool StepChangeRunning() const { return stepping_; }
    bool StartEdgeArmed() const { return startEdgeArmed_; }
    bool EndEdgeArmed() const { return endEdgeArmed_; }
    // The edge dialog (when there is one) and the sending of the edge's settings.
    bool RunEdgeDialog(bool startEdge);
    // The moving-bed tests, each over its dialogs with the settings it needs forced for
    // its time (track and velocity reference bottom track, composite tracks off, for the
    // loop test also ENU coordinates); nothing happens while their dialogs are missing.
    static constexpr int32_t kSmbaDefaultSeconds = 300;
    static constexpr int32_t kSmbaDefaultStations = 3;
    void RunLoopTest();
    void RunSmbaTest();
    // Brings the session's station store up to date with the instrument's stations.
    bool SyncStations();
    bool SyncStationsAndShowSamples();
    // The station dialog over station index (-1: the current one); *endPressed is set
    // when the user chose "End" (which counts as OK). False on Cancel or a failure.
    bool RetrieveStationData(int32_t index, bool* endPressed);
    bool UpdateStation(int32_t index, const uint8_t (&header)[kStationHeaderSize]);

    // ---- site-information files (session_site_files.cpp) ----
    // Named commands "SaveSiteInformation" and "OpenSiteInformation".
    void SaveSiteInformation();
    void OpenSiteInformation();
    // The path SaveSiteInformation writes for the name the user chose: ".siteinfo"
    // appended unless the name already ends in exactly ".siteinfo".
    static std::string SiteInfoPath(const std::string& chosen);
    // The shared open dialog: "|"-separated filter, initial folder in and out (the chosen
    // file's folder with a trailing "/"); false when cancelled.
    bool OpenFileDialog(platform::ui::Window* owner, const std::string& title,
                        const std::string& filter, std::string& folder,
                        std::vector<std::string>& paths, bool multiple);
    // The clock of the step key (microseconds; shared by every window).
    static void SetStepKeyClock(int64_t (*now)());
    static void ResetStepKeyStamp();
    // The frame continues the measurement in a new window after an end edge.
    void SetContinueHandler(std::function<void()> handler) {
        continueHandler_ = std::move(handler);
    }
    bool edgeDialogClosed = true;

    // ---- recorder, firmware and small commands (session_recorder.cpp) ----
    // Mode 0 and 1 every recorder file, 2 the ticked ones; false when the instrument was
    // lost after the speed change or no documents folder is known.
    bool DownloadRecorderFiles(int32_t mode);
    bool FormatRecorder();
    // True with an instrument on the window's link; otherwise the user is told that
    // none is connected.
    bool InstrumentConnected();
    // False when the update failed; true also when the user chose no file.
    bool UpdateFirmware();
    void ToggleRawRecording();
    void ToggleRawDownload();
    void ToggleRecorderFile(int32_t index);
    void TrimSamplesBeforeCursor();
    void CycleTrackReference();
    // Where downloads go (empty: the user's documents folder) and the UTC clock
    // (microseconds since 2000; null: the system's); tests set both.
    std::string documentsFolder;
    int64_t (*utcClock)() = nullptr;
    // The folder a download opened in the desktop's file manager (tests replace it).
    std::function<void(const std::string& folder)> openFolder;

    int32_t OnUiEvent(int32_t code, int32_t value) override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override { Layout(); }
    void OnPaint(platform::ui::Graphics& g) override;
    void OnTimer(int id) override;
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;
    int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) override;
    void OnClose() override { Show(false); }

private:
    void AddTab(std::unique_ptr<ITabWindow> page);
    void OpenPage(int32_t kind, uint32_t titleId, const char* windowName);
    void StepKey();
    void OnTabChanged();
    bool OpenPort();
    bool SearchBaudRate();
    void StoreConnectionSettings();
    bool RunGpsDetection();
    bool StopStatusTimer();
    IStatusHandler* Status();
    // The string of the catalogue's error table for the code (0: none).
    uint32_t ErrorTextId(uint32_t code) const;
    void FinishWithError(uint32_t code, const std::string& text);
    // Writes the set-up record for the firmware and sends it; a failure is shown.
    bool StoreAndSendSetup();
    void StopDataTimer();
    // Empties the beam-profile list and starts the data timer, unless it runs.
    void StartCollectingTimer();
    int32_t WindowArgument() const;
    struct TestSettings {
        int32_t trackReference = 1;
        int32_t compositeTracks = 0;
        int32_t coordinateSystem = 2;
        bool changed = false;
    };
    static constexpr int32_t kSetupCoordinateSystem = 20004;
    static constexpr int32_t kSetupTrackReference = 20005;
    static constexpr int32_t kSetupVelocityReference = 20006;
    static constexpr int32_t kSetupCompositeTracks = 20042;
    bool ForceTestSettings(bool coordinates, TestSettings& saved);
    void WriteTestSettings(bool coordinates, int32_t reference, int32_t composite,
                           int32_t coordinateSystem);
    void RestoreTestSettings(bool coordinates, const TestSettings& saved);
    void AfterTest();
    // Before a transect's start edge: true when the folder of its recording can be
    // written, or the user chose another one that can; false when the user would rather
    // not start the transect.
    bool EnsureRecordingFolder();
    // Tells why the folder cannot take the recording and lets the user choose another
    // (it becomes the session's recording folder); false when the user declines.
    bool AskForRecordingFolder(const std::string& folder, int error);

    Application& app_;
    ParameterCatalog& catalog_;
    std::string path_;
    ScanTableEntry link_;
    ScanTableEntry preset_;
    bool hasPreset_ = false;
    std::unique_ptr<ISessionFrontEnd> frontEnd_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<SystemConnection> connection_;
    std::unique_ptr<RiverDataCollector> collector_;
    std::unique_ptr<Socket> socket_;
    std::unique_ptr<IGpsReceiverSetup> gps_;
    uint32_t socketFamily_ = kSocketFamilyBluetooth;
    uint16_t socketChannel_ = 1;
    std::string socketAddress_;
    BtModem modem_;
    bool radioLink_ = false;
    bool dataTimer_ = false;
    bool statusTimer_ = false;
    int linkFrame_ = kNoDataFrame;
    int tabHeight_ = kTabHeight;
    std::vector<std::unique_ptr<ITabWindow>> pages_;
    bool sideBarShown_ = false;
    std::unique_ptr<SideBar> sideBar_;
    platform::ui::Rect sideBarRect_;
    bool startEdgeArmed_ = true;
    uint32_t startEdgeSamples_ = 0;
    uint32_t endEdgeSamples_ = 0;
    bool endEdgeArmed_ = true;
    bool listening_ = false;
    bool stepping_ = false;
    bool collectingNow_ = false;
    bool silenceTold_ = false;  // the user was told the instrument stopped answering
    bool silenceBoxUp_ = false;          // ... and that box is still to come or still open
    bool recordingFailureTold_ = false;  // ... that the recording lost samples to its file
    bool lossTold_ = false;              // ... that samples were lost on the link
    uint64_t lossToldCount_ = 0;         // ... and how many the last box said
    bool repeatTold_ = false;            // ... that samples came a second time
    uint64_t repeatsBeforeTransect_ = 0;  // the session's repeats when the transect began
    int busy_ = 0;
    std::string baudText_;
    StepHandler stepHandler_;
    std::function<void()> continueHandler_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessaro
