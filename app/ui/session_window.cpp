#include "app/ui/session_window.h"

#include "app/ui/side_bar.h"

#include <charconv>
#include <chrono>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/registered_messages.h"
#include "app/ui/session_dialog_hooks.h"
#include "app/ui/tab_wnd_ctd.h"
#include "app/ui/tab_wnd_edges.h"
#include "app/ui/tab_wnd_gis.h"
#include "app/ui/tab_wnd_plots.h"
#include "app/ui/tab_wnd_samples.h"
#include "app/ui/tab_wnd_sumara.h"
#include "app/ui/tab_wnd_system.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/kernel/stopwatch.h"
#include "platform/ui/graphics.h"
#include "platform/ui/system.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kSessionWindowLogTag = "session";
// "Total Q" of the parameter catalogue.
constexpr int32_t kTotalQParameter = 10053;
constexpr uint32_t kTitleSystem = 27078;
constexpr uint32_t kTitleEdges = 27079;
constexpr uint32_t kTitleSamples = 27080;
constexpr uint32_t kTitleNavigation = 27081;
constexpr uint32_t kTitleTransect = 27082;
constexpr uint32_t kTitleTimeSeries = 27083;
constexpr uint32_t kTitleCtd = 26721;
constexpr uint32_t kTitleSumara = 26722;
// Keys of the numeric pad and the main keyboard that scale the display range.
constexpr int kKeyPadPlus = 0x6B;
constexpr int kKeyPadMinus = 0x6D;
constexpr int kKeyPlus = 0xBB;
constexpr int kKeyMinus = 0xBD;
constexpr int kKeyF5 = ui::kKeyF1 + 4;
constexpr int kKeyF8 = ui::kKeyF1 + 7;
constexpr int kKeyF11 = ui::kKeyF1 + 10;
constexpr int kKeyF12 = ui::kKeyF1 + 11;

int64_t SteadyMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Shared by every session window: the step key's last press and its clock.
int64_t (*gStepKeyClock)() = &SteadyMicroseconds;
int64_t gLastStepKeyUs = INT64_MIN / 2;
// The status poll asks for report 15 again every 11 ticks, counted over all windows.
int gStatusTicks = 0;

}  // namespace

void TabWndTitled::OnPaint(ui::Graphics& g) { g.Clear(ui::Color::Rgb(255, 255, 255)); }

SessionWindow::SessionWindow(Application& app, ParameterCatalog& catalog, std::string path,
                             std::string baseName)
    : app_(app), catalog_(catalog), path_(std::move(path)) {
    listening_ = catalog_.AddListener(this);
    const std::u16string name = Utf8ToUtf16(path_);
    session_ = std::make_unique<Session>(name, Utf8ToUtf16(baseName), this, nullptr);
    connection_ = std::make_unique<SystemConnection>(session_->Client(), session_->SystemInfo());
    collector_ = std::make_unique<RiverDataCollector>(*connection_);
    session_->SetConnection(connection_.get());
    session_->SetCommandObject(collector_.get());
    session_->errorHandler = app_.StatusBridge().GetErrorHandler();
    frontEnd_ = MakeApplicationFrontEnd(app_, this);
    sideBar_ = std::make_unique<SideBar>(catalog_);
    sideBar_->SetSession(session_.get());
    sideBar_->Qc().SetTransectLists(&app_.Transects(0), &app_.Transects(1));
}

SessionWindow::~SessionWindow() {
    *alive_ = false;
    Destroy();
    if (listening_) catalog_.RemoveListener(this);
    listening_ = false;
    pages_.clear();
    sideBar_.reset();
    if (session_) {
        if (connection_) connection_->SetGpsConfigurator(nullptr);
        session_->AttachStream(nullptr, false);
        session_->SetCommandObject(nullptr);
    }
    // The command object and the connection hold channels of the Session's client: they
    // let go of them before the Session (and its client) goes.
    collector_.reset();
    if (connection_) connection_->Release();
    session_.reset();
    connection_.reset();
    socket_.reset();
}

void SessionWindow::SetFrontEnd(std::unique_ptr<ISessionFrontEnd> frontEnd) {
    if (frontEnd) frontEnd_ = std::move(frontEnd);
}

void SessionWindow::SetPresetLink(const ScanTableEntry& entry) {
    preset_ = entry;
    hasPreset_ = true;
}

IStatusHandler* SessionWindow::Status() { return &app_.StatusBridge(); }

// ---- window messages ----

bool SessionWindow::OnCreate() {
    tabHeight_ = SessionTabHeight();
    return CreateSessionTabStrip(*this, tabHeight_);
}

void SessionWindow::OnDestroy() {
    // A connection search or another operation of this window still running is
    // cancelled, as its Cancel button would: the program's close does not wait for it.
    if (Busy()) frontEnd_->CancelStatus();
    frontEnd_->HideStatus(false);
    // The pages go with the window: hidden first, so that the events of the link's stop
    // do not rebuild them (the guided summary would ask the instrument for its clock).
    for (auto& page : pages_)
        if (page->IsWindow()) page->Show(false);
    StopLink(false);
    // An instrument on the window's own serial port is told the link closes (status
    // command 23) while the link still stands.
    if (session_ && connection_ && session_->SerialPort() && session_->IsConnected())
        connection_->StatusChannel().SendCommand23();
    std::vector<std::unique_ptr<ITabWindow>> pages;
    pages.swap(pages_);
    for (auto& page : pages)
        if (page->IsWindow()) page->Destroy();
    pages.clear();
    if (sideBar_) sideBar_->Destroy();
    if (listening_) catalog_.RemoveListener(this);
    listening_ = false;
    ReleaseBtModem();
}

void SessionWindow::OnPaint(ui::Graphics& g) { g.Clear(ui::Color::Rgb(255, 255, 255)); }

int64_t SessionWindow::OnNotify(int id, ui::Notify& notify) {
    if (id == kTabControlId && notify.code == ui::kTcnSelChange) {
        OnTabChanged();
        return 0;
    }
    return ui::Window::OnNotify(id, notify);
}

int64_t SessionWindow::OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) {
    if (id == ui::kMsgKeyDown) handled = true;
    const RegisteredMessages& registered = GetRegisteredMessages();
    if (id == registered.changeProcessStep) {
        handled = true;
        ChangeProcessStep(int32_t(a), int32_t(b));
    } else if (id == registered.editStation) {
        handled = true;
        bool end = false;
        RetrieveStationData(int32_t(a), &end);
    } else if (id == registered.dataCollectionRecord) {
        handled = true;  // consumed; nothing to do
    }
    return 0;
}

void SessionWindow::OnTimer(int id) {
    if (id == kDataTimerId) DataTick();
    else if (id == kStatusTimerId) StatusTick();
}

int32_t SessionWindow::OnUiEvent(int32_t code, int32_t) {
    if (code != kUiDisplayChanged || !IsWindow()) return 0;
    for (int i = 0; i < TabCount(); ++i)
        SetItemString(kTabControlId, i,
                      Localizer::LoadStringUtf8(uint32_t(pages_[size_t(i)]->TitleId())));
    return 0;
}

// ---- ISessionWindow ----

void SessionWindow::Run(SessionOp op, int32_t a, int32_t b) {
    // A window closed while its operation runs (from a nested loop) goes once it is over.
    const BusyScope busy(*this);
    switch (op) {
        case SessionOp::kChangeProcessStep: ChangeProcessStep(a, b); break;
        case SessionOp::kRunLoopTest: RunLoopTest(); break;
        case SessionOp::kRunSmbaTest: RunSmbaTest(); break;
        case SessionOp::kOpenSiteInformation: OpenSiteInformation(); break;
        case SessionOp::kSaveSiteInformation: SaveSiteInformation(); break;
        case SessionOp::kSyncStationsAndShowSamples: SyncStationsAndShowSamples(); break;
        case SessionOp::kDownloadRecorderFiles: DownloadRecorderFiles(a); break;
        case SessionOp::kFormatRecorder: FormatRecorder(); break;
        case SessionOp::kUpdateFirmware: UpdateFirmware(); break;
        case SessionOp::kToggleRawRecording: ToggleRawRecording(); break;
        case SessionOp::kToggleRawDownload: ToggleRawDownload(); break;
        case SessionOp::kToggleRecorderFile: ToggleRecorderFile(a); break;
        case SessionOp::kTrimSamplesBeforeCursor: TrimSamplesBeforeCursor(); break;
        case SessionOp::kCycleTrackReference: CycleTrackReference(); break;
        case SessionOp::kToggleCtdFile:
            if (session_) ToggleCtdFile(*session_, a);
            break;
        case SessionOp::kCalibrateCompass:
        case SessionOp::kOpenCompassCalibration: {
            // The hook chooses the dialog: the newer compass (magnetic-error values) has one
            // of its own.
            const auto& run = app_.SessionDialogs().runCompassCalibration;
            if (!run) {
                Log(LogLevel::Info, kSessionWindowLogTag, "session command %d: not available yet",
                    int(op));
                break;
            }
            const bool review = op == SessionOp::kOpenCompassCalibration;
            const int accepted = run(*this, catalog_, review);
            if (!review && accepted >= 0) app_.SetCompassCalResult(uint8_t(accepted));
            break;
        }
        default:
            if (const auto& setup = app_.SessionDialogs().runSetupDialog;
                setup && setup(*this, catalog_, op) >= 0)
                break;
            if (const auto& service = app_.SessionDialogs().runServiceDialog;
                service && service(*this, catalog_, op) >= 0)
                break;
            // The window's dialogs and commands come with their own windows.
            Log(LogLevel::Info, kSessionWindowLogTag, "session command %d: not available yet",
                int(op));
            break;
    }
}

int32_t SessionWindow::MeasurementMethodStatus() const {
    return session_ ? session_->GetMeasurementMethodStatus() : 0;
}

std::string SessionWindow::GetTitle() const {
    if (!session_) return {};
    // A transect under way whose samples do not reach its file says so until one does.
    if (session_->recording && session_->recordingFailing)
        return Utf16ToUtf8(session_->Title()) + " - " +
               Localizer::LoadStringUtf8(session_text::kNotRecorded);
    return Utf16ToUtf8(session_->Title());
}

int32_t SessionWindow::ProcessNumber() const {
    return session_ ? session_->GetProcessStep().process : 0;
}

bool SessionWindow::HasLiveLink() const { return session_ && session_->IsConnected(); }

int SessionWindow::SelectedTab() const { return IsWindow() ? GetCurSel(kTabControlId) : -1; }

void SessionWindow::NotifySession(int32_t event, int32_t a, int32_t b) {
    if (session_) session_->Notify(event, a, b);
}

// ---- pages ----

bool SessionWindow::CreateViews(bool hasDataFile, bool ctd) {
    SetRedraw(false);
    if (ctd) {
        OpenCtdTab();
        sideBarShown_ = false;
    } else {
        sideBarShown_ = true;
        if (IsWindow() && !sideBar_->IsWindow())
            sideBar_->Create(this, {0, 0, kSideBarWidth, 100}, "SideBar",
                             ui::kStyleChild | ui::kStyleVisible);
        OpenSumaraTab();
        OpenSystemTab();
        if (hasDataFile) {
            const ProcessStep ps = session_->GetProcessStep();
            OpenSamplesTab();
            if (ps.process == 1) {
                OpenNavigationTab();
                OpenEdgesTab();
            }
            OpenTimeSeriesTab();
            OpenTransectTab();
        }
    }
    SetRedraw(true);
    Layout();
    return true;
}

int SessionWindow::FindTab(int32_t kind) const {
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i]->Kind() == kind) return int(i);
    return -1;
}

void SessionWindow::OpenPage(int32_t kind, uint32_t titleId, const char* windowName) {
    const std::string title = Localizer::LoadStringUtf8(titleId);
    if (FindTab(kind) >= 0) return;
    std::unique_ptr<ITabWindow> page;
    if (kind == kPageSystem) {
        auto system = std::make_unique<TabWndSystem>();
        system->SetFirmwareLinkHidden(radioLink_);
        page = std::move(system);
    }
    else if (kind == kPageNavigation) page = std::make_unique<TabWndGis>();
    else if (kind == kPageSamples) page = std::make_unique<TabWndSamples>();
    else if (kind == kPageEdges) page = std::make_unique<TabWndEdges>();
    else if (kind == kPageSumara) page = std::make_unique<TabWndSumara>();
    else if (kind == kPageCtd) page = std::make_unique<TabWndCtd>();
    else if (kind == kPageTimeSeries) page = std::make_unique<TabWndTimeSeries>();
    else if (kind == kPageTransect) page = std::make_unique<TabWndTransect>();
    else page = std::make_unique<TabWndTitled>();
    page->Init(kind, int32_t(titleId), title, " ", &catalog_, &app_, session_.get(), 1);
    if (IsWindow() && !page->Create(this, {0, 0, 10, 10}, windowName, ui::kStyleChild)) return;
    AddTab(std::move(page));
}

void SessionWindow::AddTab(std::unique_ptr<ITabWindow> page) {
    const std::string title = page->Title();
    pages_.push_back(std::move(page));
    if (!IsWindow()) return;
    AddSessionTab(*this, title, pages_.size() == 2 ? 0 : int(pages_.size()) - 1);
    Layout();
}

void SessionWindow::OpenSystemTab() { OpenPage(kPageSystem, kTitleSystem, "TabWndSystem"); }
void SessionWindow::OpenSumaraTab() { OpenPage(kPageSumara, kTitleSumara, "TabWndSumara"); }
void SessionWindow::OpenNavigationTab() {
    OpenPage(kPageNavigation, kTitleNavigation, "TabWndGis");
}
void SessionWindow::OpenTransectTab() { OpenPage(kPageTransect, kTitleTransect, "TabWndTransect"); }
void SessionWindow::OpenTimeSeriesTab() {
    OpenPage(kPageTimeSeries, kTitleTimeSeries, "TabWndTimeSeries");
}
void SessionWindow::OpenCtdTab() { OpenPage(kPageCtd, kTitleCtd, "TabWndCtd"); }

bool SessionWindow::ToggleCtdFile(Session& session, int32_t index) {
    std::vector<CtdCast>& casts = session.CtdCasts();
    if (index < 0 || size_t(index) >= casts.size()) return false;
    CtdCast& cast = casts[size_t(index)];
    cast.kind = cast.kind != 0 ? 0 : 1;
    session.Notify(kSessionTabSelection, TabWndCtd::kCastToggled, 0);
    return true;
}
void SessionWindow::OpenEdgesTab() {
    if (session_->GetProcessStep().process != 1) return;
    OpenPage(kPageEdges, kTitleEdges, "TabWndEdges");
}
void SessionWindow::OpenSamplesTab() { OpenPage(kPageSamples, kTitleSamples, "TabWndSamplesList"); }

bool SessionWindow::SelectTabAt(int index) {
    if (index < 0 || index >= TabCount() || !IsWindow()) return false;
    SetCurSel(kTabControlId, index);
    if (IsVisible()) Layout();
    return true;
}

void SessionWindow::OnTabChanged() {
    const int index = GetCurSel(kTabControlId);
    SelectTabAt(index);
    NotifySession(kSessionTabSelection, index, 0);
}

void SessionWindow::ShowStepTabs(int32_t process, int32_t step, int32_t, int32_t previousStep) {
    if (process == 1) {
        switch (step) {
            case 1:
                if (previousStep == 4) {
                    session_->transectEnded = 1;
                    LogTransectTotal();
                    const std::shared_ptr<bool> alive = alive_;
                    NotifySession(kSessionNewData, kSessionTransectEnded, 0);
                    if (*alive && continueHandler_) continueHandler_();
                    return;
                }
                OpenSamplesTab();
                OpenNavigationTab();
                session_->Transect().ClearSamples();
                break;
            case 2:
                OpenEdgesTab();
                session_->Transect().ClearSamples();
                repeatsBeforeTransect_ = session_->SamplesRepeated();
                break;
            case 3: OpenTransectTab(); break;
            case 4: SelectTabAt(FindTab(kPageEdges)); break;
            default: break;
        }
    } else if (process == 2) {
        if (step >= 1) OpenSamplesTab();
        if (step >= 3 && step <= 6) OpenTransectTab();
    }
}

void SessionWindow::LogTransectTotal() {
    // The "Total Q" the window shows for the transect's last sample, in the log as well,
    // so that a run without a person has the live figure; written without the locale.
    const SampleRecord* last = session_->Transect().ActiveSamples().Last();
    double total = 0;
    if (!last || !catalog_.GetSampleRawValue(*last, kTotalQParameter, total)) return;
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text - 1, total);
    *written.ptr = '\0';
    // The session counts from its link's start, which a reconnection sets back.
    const uint64_t repeats = session_->SamplesRepeated();
    const uint64_t repeated =
        repeats >= repeatsBeforeTransect_ ? repeats - repeatsBeforeTransect_ : repeats;
    Log(LogLevel::Info, kSessionWindowLogTag,
        "transect ended: %d samples (%llu repeated by the link, left out), Total Q %s m3/s",
        session_->Transect().ActiveSamples().Count(), static_cast<unsigned long long>(repeated),
        text);
}

void SessionWindow::Layout() {
    if (!IsWindow() || !IsVisible()) return;
    SetRedraw(false);
    const SessionFrameRects frame = SessionFrameLayout(GetClientRect(), tabHeight_, sideBarShown_);
    MoveItem(kTabControlId, frame.tabs);
    const ui::Rect r = frame.page;
    sideBarRect_ = frame.sideBar;
    if (sideBar_->IsWindow()) {
        if (sideBarShown_) sideBar_->Move(sideBarRect_);
        sideBar_->Show(sideBarShown_);
    }
    const int selected = GetCurSel(kTabControlId);
    for (int i = 0; i < TabCount(); ++i) {
        ITabWindow& page = *pages_[size_t(i)];
        if (!page.IsWindow()) continue;
        if (i != selected) {
            page.Show(false);
            continue;
        }
        // Shown first, so that a page placing its children on resize sees itself shown.
        page.Show(true);
        const ui::Rect now = page.GetWindowRect();
        const ui::Point origin = ScreenToClient({now.left, now.top});
        const ui::Rect client{origin.x, origin.y, origin.x + now.Width(), origin.y + now.Height()};
        if (!(client.left == r.left && client.top == r.top && client.right == r.right &&
              client.bottom == r.bottom))
            page.Move(r);
    }
    SetRedraw(true);
}

// ---- timers ----

void SessionWindow::StartDataTimer() {
    if (IsWindow()) SetTimer(kDataTimerId, kDataTimerMs);
    dataTimer_ = true;
}

void SessionWindow::DataTick() {
    if (!session_) return;
    const std::shared_ptr<bool> alive = alive_;
    // Every sample waiting is taken and checked, but the pages are drawn once for all
    // of them: at fifty or a hundred samples a second a drawing per sample would take
    // the whole tick and more, and the window would answer nothing else. A tick that
    // cannot take them all in its time leaves the rest to the next one.
    const platform::Stopwatch clock;
    uint32_t took = 0;
    for (;;) {
        const Session::TakenSample taken = session_->TakeNewSample();
        if (!*alive) return;
        if (taken == Session::TakenSample::kNone) break;
        if (taken == Session::TakenSample::kListed) ++took;
        if (clock.ElapsedMs() >= kDataTickBudgetMs) break;
    }
    if (took) {
        NotifySession(kSessionNewData, 0, 0);
        if (!*alive) return;
    }
    const ProcessStep ps = session_->GetProcessStep();
    if (ps.step == 2) startEdgeSamples_ += took;
    if (ps.step == 4) endEdgeSamples_ += took;
    if (took && session_->edgeAlarmEnabled) {
        const bool edgeReady = session_->edgeAlarmMode == 0 || edgeDialogClosed;
        const uint32_t count = session_->edgeAlarmCount;
        bool advance = false;
        if (ps.step == 2 && startEdgeArmed_ && startEdgeSamples_ >= count && edgeReady) {
            startEdgeArmed_ = false;
            advance = true;
        } else if (ps.step == 4 && endEdgeArmed_ && endEdgeSamples_ >= count && edgeReady) {
            endEdgeArmed_ = false;
            advance = true;
        }
        if (advance) {
            ui::Beep();
            ChangeProcessStep(kStepNext, 0);
            if (!*alive) return;
        }
    }
    // An instrument whose link broke off mid-measurement (its port hung up) is gone for
    // good: the measurement ends here rather than waiting on it. Not inside a step or an
    // operation of the window, which end on their own failures.
    if (ps.process != 0 && !stepping_ && busy_ == 0 && session_->SerialPort() &&
        session_->SerialPort()->HungUp()) {
        EndMeasurementLocally();
        return;
    }
    WarnIfInstrumentSilent(ps);
    WarnIfRecordingIncomplete();
    WarnIfSamplesLost(ps);
    WarnIfSamplesRepeated(ps);
    // Read after the new samples are taken, so that the tick that brings data after a
    // silence shows it at once.
    const uint32_t sinceSample = collector_->SinceLastSampleMs();
    linkFrame_ = NextSessionLinkFrame(linkFrame_, sinceSample <= kNoDataMs);
    NotifySession(kSessionLinkIndicator, IsWindow() ? int32_t(Handle()) : 0, linkFrame_);
}

void SessionWindow::WarnIfInstrumentSilent(const ProcessStep& ps) {
    if (!session_->SamplesStopped()) {
        silenceTold_ = false;
        return;
    }
    if (silenceTold_ || ps.process == 0 || ps.step == 0 || !session_->IsConnected()) return;
    // A step change that waits for the instrument says so in the progress window and goes
    // on as soon as the instrument answers; a box opened inside its wait would hold the
    // step until the box is answered. The silence is told after the step, if it lasts.
    if (stepping_) return;
    silenceTold_ = true;
    // A box about an earlier silence still up says it already: none is stacked on it.
    if (silenceBoxUp_) return;
    std::string text = Localizer::LoadStringUtf8(
        session_text::kInstrumentSilent,
        std::to_string((collector_->SinceLastSampleMs() + 500) / 1000));
    if (session_->recording)
        text += " " + Localizer::LoadStringUtf8(session_text::kRecordingKept,
                                                Utf16ToUtf8(session_->recordedPath) +
                                                    kProcessedFileSuffix);
    // Told after the tick: the samples keep coming in (or not) while the box is open.
    const std::shared_ptr<bool> alive = alive_;
    silenceBoxUp_ = true;
    ui::Application::Instance()->Post([this, alive, text] {
        if (!*alive) return;
        if (stepping_) {
            // A step change began before the box came up: told after it instead.
            silenceBoxUp_ = false;
            silenceTold_ = false;
            return;
        }
        frontEnd_->Inform(0, session_text::kWarningCaption, true, text);
        if (*alive) silenceBoxUp_ = false;
    });
}

void SessionWindow::WarnIfSamplesLost(const ProcessStep& ps) {
    const uint64_t lost = session_->SamplesLost();
    if (lost == 0 || lossTold_ || ps.process == 0 || ps.step < 2) return;
    lossTold_ = true;
    lossToldCount_ = lost;
    Log(LogLevel::Warning, kSessionWindowLogTag, "%llu sample(s) lost on the link",
        static_cast<unsigned long long>(lost));
    const std::string text = SamplesLostText(lost);
    const std::shared_ptr<bool> alive = alive_;
    ui::Application::Instance()->Post([this, alive, text] {
        if (*alive) frontEnd_->Inform(0, session_text::kWarningCaption, true, text);
    });
}

void SessionWindow::WarnIfSamplesRepeated(const ProcessStep& ps) {
    const uint64_t repeated = session_->SamplesRepeated();
    if (repeated == 0 || repeatTold_ || ps.process == 0 || ps.step < 2) return;
    repeatTold_ = true;
    Log(LogLevel::Warning, kSessionWindowLogTag,
        "%llu sample(s) came over the link a second time and were left out",
        static_cast<unsigned long long>(repeated));
    const std::string text =
        Localizer::LoadStringUtf8(session_text::kSamplesRepeated, std::to_string(repeated));
    const std::shared_ptr<bool> alive = alive_;
    ui::Application::Instance()->Post([this, alive, text] {
        if (*alive) frontEnd_->Inform(0, session_text::kWarningCaption, true, text);
    });
}

bool SessionWindow::InstrumentGone() {
    if (!dataTimer_) return false;
    ComPortDriver* port = session_->SerialPort();
    return (port && port->HungUp()) || session_->SamplesStopped();
}

void SessionWindow::EndMeasurementLocally() {
    const std::shared_ptr<bool> alive = alive_;
    const uint32_t seconds = (collector_->SinceLastSampleMs() + 500) / 1000;
    std::string text =
        Localizer::LoadStringUtf8(session_text::kInstrumentGone, std::to_string(seconds));
    if (session_->recording)
        text += " " + Localizer::LoadStringUtf8(session_text::kRecordingKept,
                                                Utf16ToUtf8(session_->recordedPath) +
                                                    kProcessedFileSuffix);
    Log(LogLevel::Warning, kSessionWindowLogTag,
        "the instrument is gone: the measurement ends in the window");
    frontEnd_->HideStatus(true);
    // Stopped before the link goes, so that the side bar shows the stopped state; the
    // next measurement begins from a new connection.
    session_->Transect().process = 0;
    session_->Transect().step = 0;
    collectingNow_ = false;
    startEdgeArmed_ = true;
    endEdgeArmed_ = true;
    sideBar_->SetIndicatorBits(sideBar_->GetIndicatorBits() & ~kIndicatorCompass, false);
    Disconnect(true);
    if (!*alive) return;
    session_->lastRecordedNumber = 0;
    session_->gapFlag = 0;
    // Told after the step or tick that found it, as the silence is.
    ui::Application::Instance()->Post([this, alive, text] {
        if (*alive) frontEnd_->Inform(0, session_text::kWarningCaption, true, text);
    });
}

std::string SessionWindow::SamplesLostText(uint64_t lost) {
    // The cause the link itself showed: frames or samples thrown away as damaged (noise,
    // cut or corrupted packets), else packets the full receive queue dropped.
    const SessionLinkHealth health = session_->LinkHealth();
    const uint64_t damaged = health.framesDiscarded + health.samplesBroken;
    if (damaged > 0)
        return Localizer::LoadStringUtf8(session_text::kSamplesLostDamaged, std::to_string(lost),
                                         std::to_string(damaged));
    if (health.packetsLost > 0)
        return Localizer::LoadStringUtf8(session_text::kSamplesLost, std::to_string(lost));
    return Localizer::LoadStringUtf8(session_text::kSamplesLostUnseen, std::to_string(lost));
}

std::string SessionWindow::RecordingEndText(bool recorded) {
    std::vector<std::string> parts;
    const uint64_t lost = session_->SamplesLost();
    if (lost > lossToldCount_) {
        // The count of the first box grew: the transect's final one.
        lossTold_ = true;
        lossToldCount_ = lost;
        parts.push_back(SamplesLostText(lost));
    }
    if (recorded) {
        const std::string file = Utf16ToUtf8(session_->recordedPath) + kProcessedFileSuffix;
        if (session_->sampleWriteFailures > 0)
            parts.push_back(Localizer::LoadStringUtf8(session_text::kRecordingLacks, file,
                                                      std::to_string(session_->samplesRecorded),
                                                      std::to_string(session_->samplesToRecord)));
        using Export = Session::AutomaticExport;
        if (session_->automaticExportResult == Export::kSkippedForGap)
            parts.push_back(Localizer::LoadStringUtf8(session_text::kExportSkippedForGap));
        else if (session_->automaticExportResult == Export::kFailed)
            parts.push_back(Localizer::LoadStringUtf8(
                session_text::kExportNotWritten, Utf16ToUtf8(session_->RecordedMatPath())));
    }
    std::string text;
    for (const std::string& part : parts) text += (text.empty() ? "" : "\n\n") + part;
    return text;
}

void SessionWindow::TellRecordingEnd(bool recorded) {
    const std::string text = RecordingEndText(recorded);
    if (text.empty()) return;
    Log(LogLevel::Warning, kSessionWindowLogTag, "measurement ended: %s", text.c_str());
    const std::shared_ptr<bool> alive = alive_;
    ui::Application::Instance()->Post([this, alive, text] {
        if (*alive) frontEnd_->Inform(0, session_text::kWarningCaption, true, text);
    });
}

void SessionWindow::EndRecording(bool tell) {
    if (!session_ || !session_->recording) return;
    session_->StopRecording();
    const std::string text = RecordingEndText(true);
    if (text.empty()) return;
    Log(LogLevel::Warning, kSessionWindowLogTag, "the window closes: %s", text.c_str());
    if (!tell) return;
    BusyScope busy(*this);
    frontEnd_->Inform(0, session_text::kWarningCaption, true, text);
}

void SessionWindow::WarnIfRecordingIncomplete() {
    // The session reports a sample the file did not take through its error handler,
    // which only lists it in the progress window; nothing else tells the user.
    if (!session_->recordingIncomplete) {
        recordingFailureTold_ = false;
        return;
    }
    if (recordingFailureTold_) return;
    recordingFailureTold_ = true;
    const std::string text = session_->LastError().text;
    const std::shared_ptr<bool> alive = alive_;
    ui::Application::Instance()->Post([this, alive, text] {
        if (*alive) frontEnd_->Inform(0, session_text::kWarningCaption, true, text);
    });
}

void SessionWindow::StatusTick() {
    if (!session_ || !session_->statusChannel) return;
    ZcpStatusChannel& channel = connection_->StatusChannel();
    uint8_t record[kZcpStatusRecordSize] = {};
    uint8_t report[kZcpStatusReportSize] = {};
    channel.GetStatusRecord(record);
    channel.GetReport(report);
    sideBar_->SetRadioStatus(record, report);
    if (gStatusTicks >= 10) {
        gStatusTicks = 0;
        channel.RequestReport(15);
    } else {
        ++gStatusTicks;
    }
}

bool SessionWindow::StopStatusTimer() {
    if (IsWindow()) KillTimer(kStatusTimerId);
    statusTimer_ = false;
    return true;
}

// ---- keys ----

void SessionWindow::SetStepKeyClock(int64_t (*now)()) {
    gStepKeyClock = now ? now : &SteadyMicroseconds;
}

void SessionWindow::ResetStepKeyStamp() { gLastStepKeyUs = INT64_MIN / 2; }

void SessionWindow::StepKey() {
    const int64_t now = gStepKeyClock();
    const bool acts = now - gLastStepKeyUs > kStepKeyPauseUs;
    gLastStepKeyUs = now;
    if (!acts) return;
    const ProcessStep ps = session_->GetProcessStep();
    if (ps.process == 0) ChangeProcessStep(kStepStart, 1);
    else if (ps.step == 0) ChangeProcessStep(kStepStart, ps.process);
    else ChangeProcessStep(kStepNext, 0);
}

bool SessionWindow::FilterMessage(const ui::Message& msg) {
    if (msg.id == ui::kMsgKeyDown && session_) {
        const int key = int(msg.a);
        const bool ctrl = (msg.b & ui::kModControl) != 0;
        const bool shift = (msg.b & ui::kModShift) != 0;
        const auto cursor = [&](int32_t command) {
            // While an instrument is connected the cursor follows the live samples.
            if (!session_->IsConnected()) session_->MoveCursor(command);
            return true;
        };
        switch (key) {
            case ui::kKeyLeft: return cursor(kCursorFirst);
            case ui::kKeyRight: return cursor(kCursorLast);
            case ui::kKeyUp:
                return cursor(ctrl ? (shift ? kCursorBack100 : kCursorBack20) : kCursorPrevious);
            case ui::kKeyDown:
                return cursor(ctrl ? (shift ? kCursorForward100 : kCursorForward20) : kCursorNext);
            case kKeyPadPlus:
            case kKeyPlus:
                if (!ctrl) break;
                session_->ScaleDisplayRange(0);
                return true;
            case kKeyPadMinus:
            case kKeyMinus:
                if (!ctrl) break;
                session_->ScaleDisplayRange(1);
                return true;
            case kKeyF5:
            case kKeyF11: StepKey(); return true;
            case kKeyF8:
                if (session_->GetProcessStep().process != 0) ChangeProcessStep(kStepStop, 0);
                return true;
            case kKeyF12:
                if (!ctrl) break;
                catalog_.instrumentValuesMode = catalog_.instrumentValuesMode ? 0 : 1;
                NotifySession(kSessionDataChanged, 0, 0);
                return true;
            default: break;
        }
    }
    ITabWindow* page = Page(SelectedTab());
    return page && page->PreTranslateMessage(msg);
}

}  // namespace tessaro
