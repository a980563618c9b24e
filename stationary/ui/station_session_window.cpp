/*
 * Ties one stationary measurement to a window: the session with its data, the instrument link, the
 * measurement controller, the step machine, and the tab pages and side bar that show them. The
 * session is made before the parts built on it and released after them. A timer drives the live
 * work: a poll runs the controller, then passes on data file failures, link silence and repeated
 * samples to the user through the front end. Commands arrive as session operations, registered
 * messages or catalogue events. Notifications and message boxes may end in the window's
 * destruction, so the polling code checks the shared alive_ flag before it goes on.
 */
#include "stationary/ui/station_session_window.h"

#include <chrono>

#include "stationary/ui/dlg_station_template.h"
#include "stationary/ui/station_contour_handler.h"

#include "app/ui/application.h"
#include "app/ui/registered_messages.h"
#include "app/ui/session_frame.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/ui/graphics.h"
#include "platform/ui/system.h"
#include "stationary/ui/station_ctd_panel.h"

namespace tessaro {

namespace ui = platform::ui;
namespace sp = station_page;

namespace {

constexpr const char* kStationSessionWindowLogTag = "stations";
// The catalogue's code of a display or language change.
constexpr int32_t kCatalogDisplayChanged = 1;
constexpr uint32_t kRecordingWarningCaption = 26281;  // "Warning"
// No sample for "%1" seconds, the section goes on when they come again; "%1" the file
// that keeps what was recorded.
constexpr uint32_t kInstrumentSilentText = 29988;
constexpr uint32_t kRecordingKeptText = 29989;
constexpr uint32_t kSamplesRepeatedText = 29870;  // "%1" samples delivered a second time

}  // namespace

// The order of construction matters: the link is built from the session's system information, the
// controller from the session, and the step machine from both session and controller.
StationSessionWindow::StationSessionWindow(Application& app, StationParameterCatalog& catalog,
                                           std::string path, std::string name)
    : app_(app), catalog_(catalog), path_(std::move(path)), name_(std::move(name)) {
    frontEnd_ = MakeApplicationFrontEnd(app_, this);
    session_ = std::make_unique<StationSession>(&app_.Language());
    session_->ReadScreenMarker(app_.GetProgramFolder());
    link_ = std::make_unique<StationLink>(session_->systemInfo);
    // A window for a new connection names its measurement file by the date and time.
    if (path_ != StationWindowContainer::kNewConnection) session_->name = name_;
    StationMeasurementController::Hooks hooks;
    hooks.beep = [] { ui::Beep(); };
    // steps_ is still empty here and is looked up only when the hook runs, so the controller can
    // be made before the step machine it reports to.
    hooks.stationComplete = [this] { steps_->StationTimeReached(); };
    controller_ = std::make_unique<StationMeasurementController>(*session_, std::move(hooks));
    steps_ = std::make_unique<StationStepMachine>(*session_, *controller_,
                                                  static_cast<IStationStepPrompts&>(*this));
    steps_->connected = [this] { return HasLiveLink(); };
    steps_->newerCompass = [this] { return session_->ReportsNewerCompass(); };
    // Failures met while writing collect in recordingFailures_.pending; PollTick shows them later,
    // outside the writing code.
    session_->errorHandler = &recordingFailures_;
    // The result is kept so that the destructor removes only a listener that was really added.
    listening_ = catalog_.AddListener(this);
}

// The flag falls first, so that a method further up the call stack holding a copy of alive_ sees
// that its members are going. Destroy() comes next, while the pages, timers and front end that
// OnDestroy uses still exist.
StationSessionWindow::~StationSessionWindow() {
    *alive_ = false;
    Destroy();
    if (listening_) catalog_.RemoveListener(this);
    listening_ = false;
    // Pages and side bar were made with a context naming the session, and the step machine was
    // given the controller, so users go before what they use.
    pages_.clear();
    sideBar_.reset();
    steps_.reset();
    controller_.reset();
    // The session lets go of the link before either goes; the link (which reads the
    // session's system information) goes first.
    link_->Bind(nullptr);
    link_.reset();
    socket_.reset();
    session_.reset();
}

void StationSessionWindow::SetFrontEnd(std::unique_ptr<ISessionFrontEnd> frontEnd) {
    // A null argument leaves the present front end in place, so frontEnd_ can be called without a
    // check elsewhere.
    if (frontEnd) frontEnd_ = std::move(frontEnd);
}

StationPageContext StationSessionWindow::PageContext() {
    return StationPageContext{app_, *this, *session_, catalog_};
}

// ---- window messages ----

bool StationSessionWindow::OnCreate() {
    // The handle exists only once the window is created, which is why the constructor can't set
    // it.
    steps_->windowHandle = int32_t(Handle());
    tabHeight_ = SessionTabHeight();
    return CreateSessionTabStrip(*this, tabHeight_);
}

void StationSessionWindow::OnDestroy() {
    // A connection search or another operation of this window still running is
    // cancelled, as its Cancel button would: the program's close does not wait for it.
    if (Busy()) frontEnd_->CancelStatus();
    frontEnd_->HideStatus(false);
    // The timers stop before the pages go, so that no new tick is asked for while the window is
    // half taken down.
    KillTimer(kStationTimerId);
    KillTimer(kLiveTimerId);
    KillTimer(kLinkTimerId);
    pollTimer_ = false;
    // The pages move to a local list first: code that runs while they are destroyed finds pages_
    // empty instead of a page on its way out.
    std::vector<std::unique_ptr<StationTabPage>> pages;
    pages.swap(pages_);
    for (auto& page : pages)
        if (page->IsWindow()) page->Destroy();
    pages.clear();
    // Only the side bar's window goes here; the object stays until the destructor.
    if (sideBar_ && sideBar_->IsWindow()) sideBar_->Destroy();
}

void StationSessionWindow::OnPaint(ui::Graphics& g) { g.Clear(ui::Color::Rgb(255, 255, 255)); }

int64_t StationSessionWindow::OnNotify(int id, ui::Notify& notify) {
    if (id == kTabControlId && notify.code == ui::kTcnSelChange) {
        OnTabChanged();
        return 0;
    }
    return ui::Window::OnNotify(id, notify);
}

int64_t StationSessionWindow::OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) {
    // Key presses count as handled here because FilterMessage has already offered them to the
    // window's keys and the selected page.
    if (id == ui::kMsgKeyDown) handled = true;
    // The registered message ids are values read at run time, so they are compared one by one
    // instead of in a switch.
    const RegisteredMessages& registered = GetRegisteredMessages();
    if (id == registered.changeProcessStep) {
        handled = true;
        ChangeStep(int32_t(a), int32_t(b));
    } else if (id == registered.editStation) {
        handled = true;
        OnEditStation(int32_t(a));
    } else if (id == registered.dataCollectionRecord) {
        handled = true;  // taken; nothing to do
    }
    return 0;
}

void StationSessionWindow::OnTimer(int id) {
    // Both timers lead to the same poll, so the live timer keeps the checks running when the
    // station timer is not set.
    if (id == kStationTimerId || id == kLiveTimerId) PollTick();
    else if (id == kLinkTimerId) LinkTick();
}

int32_t StationSessionWindow::OnUiEvent(int32_t code, int32_t value,
                                        const std::shared_ptr<const std::u16string>& text) {
    // A view asks for one of this session's stations (the contour's double-click). The
    // same measurement may be open twice: only the window shown takes it.
    if (code == kStationOpenRequest) {
        // The session name is compared as UTF-16, the form the event carries. A session without a
        // name takes no request, since an empty text would otherwise match it.
        if (text && !session_->name.empty() && *text == Utf8ToUtf16(session_->name) && IsWindow() &&
            IsVisible())
            OnEditStation(value);
        return 0;
    }
    // Past this point only a display or language change counts: the tab titles are asked for
    // again, tab i taking its title from pages_[i].
    if (code != kCatalogDisplayChanged || !IsWindow()) return 0;
    for (int i = 0; i < TabCount(); ++i)
        SetItemString(kTabControlId, i, pages_[size_t(i)]->Title());
    return 0;
}

// ---- ISessionWindow ----

void StationSessionWindow::Run(SessionOp op, int32_t a, int32_t b) {
    switch (op) {
        case SessionOp::kChangeProcessStep:
            // "Start" names the measurement type; a stationary section knows one.
            ChangeStep(a == 3 ? kStationNext : a, b);
            break;
        case SessionOp::kStationTemplate:
            // Connected the template sets up the section; otherwise the measurement's
            // stations become one.
            if (HasLiveLink()) LoadStationTemplate();
            else
                SaveStationsAsTemplate(this, session_->Stations().records, session_->systemInfo,
                                       SiteBytes(),
                                       uint16_t(session_->Model().setup.GetStartEdge()),
                                       app_.StatusBridge().GetErrorHandler());
            break;
        case SessionOp::kTrimSamplesBeforeCursor: session_->RemoveStationsBeforeCurrent(); break;
        case SessionOp::kCycleTrackReference: CycleTrackReference(); break;
        case SessionOp::kSyncStationsAndShowSamples: OpenPage(sp::kSamples); break;
        case SessionOp::kDownloadRecorderFiles: DownloadRecorderFiles(a); break;
        case SessionOp::kFormatRecorder: FormatRecorder(); break;
        case SessionOp::kUpdateFirmware: UpdateFirmware(); break;
        case SessionOp::kToggleRawRecording: ToggleRawRecording(); break;
        case SessionOp::kChangeMeasurementType: ChangeMeasurementType(a); break;
        case SessionOp::kToggleRawDownload: rawDataDownload = !rawDataDownload; break;
        case SessionOp::kToggleCtdFile: ToggleStationCtdCast(*session_, a); break;
        case SessionOp::kToggleRecorderFile:
            // An index outside the list is ignored; inside it the mark flips between 0 and 1.
            if (a >= 0 && size_t(a) < recorderSelected.size())
                recorderSelected[size_t(a)] = recorderSelected[size_t(a)] ? 0 : 1;
            break;
        default:
            // A negative result means that no dialog took the operation, which is logged and
            // otherwise has no effect.
            if (RunSessionDialog(op) < 0)
                Log(LogLevel::Info, kStationSessionWindowLogTag,
                    "session command %d: not available yet", int(op));
    }
}

void StationSessionWindow::CycleTrackReference() {
    // A result of 0 ends the command without telling any view.
    if (session_->CycleTrackReference() == 0) return;
    // A listener may close this window during the first notification. The flag and the handle are
    // therefore copied beforehand, and the second notification goes out only if the window is
    // still there.
    const std::shared_ptr<bool> alive = alive_;
    const int32_t handle = IsWindow() ? int32_t(Handle()) : 0;
    NotifySession(kStationEventDataChanged, 0, 0);
    if (*alive) NotifySession(kStationEventChangedByWindow, handle, 0);
}

void StationSessionWindow::ChangeMeasurementType(int32_t type) {
    // The stations of a section carry its process: a section under way keeps it.
    if (steps_->started && !steps_->finished) {
        Log(LogLevel::Info, kStationSessionWindowLogTag,
            "measurement type %d refused: a section is under way", int(type));
        return;
    }
    // Reached before a section starts or after it has finished; the views are then told which
    // window made the change.
    session_->Model().process = type;
    NotifySession(kStationEventChangedByWindow, IsWindow() ? int32_t(Handle()) : 0, 0);
}

std::vector<uint8_t> StationSessionWindow::SiteBytes() const {
    const StationSiteBlock& site = session_->siteBlock;
    // The stored length is capped at the size of the array, so a larger value can't make the copy
    // read past its end.
    return {std::begin(site.bytes),
            std::begin(site.bytes) + std::min<size_t>(site.length, sizeof site.bytes)};
}

bool StationSessionWindow::HasLiveLink() const {
    // Both are needed: an attached link without a collector has nothing to deliver samples to the
    // session.
    return link_->Attached() && session_->Collector() != nullptr;
}

// Without a window the answer is -1, which callers must expect in place of an index.
int StationSessionWindow::SelectedTab() const { return IsWindow() ? GetCurSel(kTabControlId) : -1; }

void StationSessionWindow::NotifySession(int32_t event, int32_t a, int32_t b) {
    session_->Notify(event, a, b);
}

bool StationSessionWindow::Prepare(bool openFile, bool ctd) {
    openedFile_ = openFile;
    // Drawing is held back while the pages are added, so the user doesn't see them appear one
    // after another.
    SetRedraw(false);
    if (ctd) {
        sideBarShown_ = false;
        OpenPage(sp::kCtd);
    } else {
        sideBarShown_ = true;
        // An existing side bar object is used again; only its window is made anew if it is gone.
        // The height of 100 is a placeholder until Layout places it.
        if (!sideBar_) sideBar_ = MakeStationSideBar(PageContext());
        if (IsWindow() && !sideBar_->IsWindow())
            sideBar_->Create(this, {0, 0, kSideBarWidth, 100}, "SideBar",
                             ui::kStyleChild | ui::kStyleVisible);
        OpenPage(sp::kSystem);
        if (openFile) {
            OpenPage(sp::kSamples);
            OpenPage(sp::kTimeSeries);
            OpenPage(sp::kTransect);
        }
    }
    SetRedraw(true);
    Layout();
    return true;
}

void StationSessionWindow::WriteSettingsFile() {
    // A stored measurement only looked at keeps its sidecar as it is (or goes on without
    // one): it is written after a change only. Nothing is written beside a file that
    // stops before its end (its stations may be fewer than the whole file's, and a
    // sidecar of its list would be read into the whole one); the user was told so when
    // it opened, and the lock command still writes on the user's word.
    if (openedFile_ && (!session_->modified || session_->FileDamaged())) return;
    // A window not opened on a file gets here whether or not anything was modified; an opened one
    // only when it was changed and its file is undamaged.
    session_->WriteWspFile(false, &app_.StatusBridge());
}

void StationSessionWindow::MarkCasts(bool lastOfGroup) {
    // Calls for the earlier casts of a group do nothing, so the page opens once, after the last.
    if (lastOfGroup) OpenPage(sp::kCtd);
}

// ---- pages ----

int StationSessionWindow::FindTab(int32_t kind) const {
    // The position in pages_ is also the tab's index, so the result can go straight to the tab
    // control; -1 means that no such page is open.
    for (size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i]->Kind() == kind) return int(i);
    return -1;
}

bool StationSessionWindow::OpenPage(int32_t kind) {
    // A kind has at most one page: asking again selects the open one. Without a window there is no
    // tab to select, and the open page alone counts as success.
    if (const int open = FindTab(kind); open >= 0) return SelectTabAt(open) || !IsWindow();
    const StationPageMaker maker = StationPageMakerOf(kind);
    if (!maker) return false;
    std::unique_ptr<StationTabPage> page = maker(PageContext());
    // The page is created without the visible style and with a placeholder size; Layout shows and
    // places it once its tab is selected.
    if (IsWindow() && !page->Create(this, {0, 0, 10, 10}, "TabWnd", ui::kStyleChild)) {
        Log(LogLevel::Error, kStationSessionWindowLogTag, "the page of kind 0x%x could not be made",
            unsigned(kind));
        return false;
    }
    const std::string title = page->Title();
    // The page joins the list before its tab is added, because Layout looks up pages_[i] for every
    // tab.
    pages_.push_back(std::move(page));
    if (!IsWindow()) return true;
    AddSessionTab(*this, title, int(pages_.size()) - 1);
    Layout();
    return true;
}

bool StationSessionWindow::SelectTabAt(int index) {
    // An index such as the -1 from FindTab or from an empty tab control is turned away here.
    if (index < 0 || index >= TabCount() || !IsWindow()) return false;
    SetCurSel(kTabControlId, index);
    if (IsVisible()) Layout();
    return true;
}

void StationSessionWindow::OnTabChanged() {
    const int index = GetCurSel(kTabControlId);
    // The control has already changed its selection; this call brings the matching page into view
    // before the listeners hear of it.
    SelectTabAt(index);
    NotifySession(kSessionTabSelection, index, 0);
}

void StationSessionWindow::Layout() {
    if (!IsWindow() || !IsVisible()) return;
    SetRedraw(false);
    const SessionFrameRects frame = SessionFrameLayout(GetClientRect(), tabHeight_, sideBarShown_);
    MoveItem(kTabControlId, frame.tabs);
    if (sideBar_ && sideBar_->IsWindow()) {
        // A hidden bar keeps its old place and is moved when it is shown again.
        if (sideBarShown_) sideBar_->Move(frame.sideBar);
        sideBar_->Show(sideBarShown_);
    }
    const ui::Rect r = frame.page;
    const int selected = GetCurSel(kTabControlId);
    for (int i = 0; i < TabCount(); ++i) {
        StationTabPage& page = *pages_[size_t(i)];
        if (!page.IsWindow()) continue;
        // Only the selected page is moved. A hidden one keeps its old rectangle, even across a
        // resize, until its selection brings it through Layout again.
        if (i != selected) {
            page.Show(false);
            continue;
        }
        page.Show(true);
        page.Move(r);
    }
    SetRedraw(true);
}

// ---- timers and keys ----

void StationSessionWindow::SyncTimers() {
    // pollTimer_ mirrors whether the live timer is set, so the timer is touched only when the
    // controller's state changes. Without a window the flag falls to false, and a later call with
    // a window still starts the timer.
    const bool polling = controller_->Polling();
    if (polling == pollTimer_ || !IsWindow()) {
        pollTimer_ = polling && IsWindow();
        return;
    }
    pollTimer_ = polling;
    if (polling) SetTimer(kLiveTimerId, kTickMs);
    else KillTimer(kLiveTimerId);
}

void StationSessionWindow::PollTick() {
    // The copy outlives the window. Each step below may show a box or notify listeners, so the
    // flag is read again before any member is used.
    const std::shared_ptr<bool> alive = alive_;
    controller_->Tick();
    if (!*alive) return;
    TellRecordingFailure();
    if (!*alive) return;
    StationDataCollector* collector = session_->Collector();
    // No collector counts as one millisecond beyond the limit, hence as no data. A negative time
    // does too, while exactly kNoDataMs still shows a live link.
    const int64_t idle = collector ? collector->GetMillisecondsSinceLastSample() : kNoDataMs + 1;
    linkFrame_ = NextSessionLinkFrame(linkFrame_, idle >= 0 && idle <= kNoDataMs);
    NotifySession(kStationEventLinkIndicator, IsWindow() ? int32_t(Handle()) : 0, linkFrame_);
    if (!*alive) return;
    WatchLinkSilence();
    if (!*alive) return;
    TellRepeatedSamples();
    // This comes last because the tick or a box may have started or ended the polling.
    if (*alive) SyncTimers();
}

void StationSessionWindow::TellRepeatedSamples() {
    StationDataCollector* collector = session_->Collector();
    const uint64_t repeated = collector ? collector->SamplesRepeated() : 0;
    if (repeated == 0 || repeatTold_) return;
    // Set before the box opens, since ticks go on beneath it and would otherwise open another. The
    // message therefore comes once per window, however far the count rises.
    repeatTold_ = true;
    Log(LogLevel::Warning, kStationSessionWindowLogTag,
        "%llu sample(s) came over the link a second time and were passed over",
        static_cast<unsigned long long>(repeated));
    const std::string text =
        Localizer::LoadStringUtf8(kSamplesRepeatedText, std::to_string(repeated));
    BusyScope busy(*this);
    frontEnd_->Inform(0, kRecordingWarningCaption, true, text);
}

void StationSessionWindow::WatchLinkSilence() {
    StationDataCollector* collector = session_->Collector();
    // A clock can be supplied from outside; otherwise the steady clock is used, which a change of
    // the system time doesn't disturb.
    const int64_t now = silenceClockMs ? silenceClockMs()
                                       : std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count();
    const uint64_t taken = collector ? collector->SamplesTaken() : 0;
    // The timers stood (a results dialog, no measurement): the watch starts again.
    const bool paused = now - silenceTickMs_ > 2 * int64_t(kTickMs) + 1000;
    silenceTickMs_ = now;
    // The watch restarts whenever silence can't be judged: no collector, neither timer running, a
    // changed sample count, a gap between ticks, or the first call, marked by a negative start
    // time.
    if (!collector || !(controller_->RecordingTimer() || controller_->PreviewTimer()) ||
        taken != silenceSamples_ || paused || silenceSinceMs_ < 0) {
        // Only a changed count allows a new warning. A pause restarts the clock but doesn't repeat
        // the message for the same silence.
        if (taken != silenceSamples_) silenceTold_ = false;
        silenceSamples_ = taken;
        silenceSinceMs_ = now;
        return;
    }
    if (silenceTold_ || now - silenceSinceMs_ < kLinkSilenceMs) return;
    silenceTold_ = true;
    // The log keeps the exact milliseconds, while the box shows seconds rounded to the nearest:
    // 10499 ms gives 10 and 10500 ms gives 11.
    Log(LogLevel::Warning, kStationSessionWindowLogTag, "no sample from the instrument for %lld ms",
        static_cast<long long>(now - silenceSinceMs_));
    // Silence is no loss yet: an instrument that only paused goes on, and the section
    // with it, as soon as its samples come again.
    std::string text = Localizer::LoadStringUtf8(
        kInstrumentSilentText, std::to_string((now - silenceSinceMs_ + 500) / 1000));
    // The sentence about the kept recording is added only while a file is open, as there is none
    // to name otherwise.
    if (session_->FileOpen())
        text += " " + Localizer::LoadStringUtf8(kRecordingKeptText, session_->FilePath());
    BusyScope busy(*this);
    frontEnd_->Inform(0, kRecordingWarningCaption, true, text);
}

// ---- the data file's failures ----

void StationSessionWindow::TellRecordingFailure() {
    if (recordingFailures_.pending.empty()) return;
    // The text is taken out before the box opens: ticks beneath it find nothing to tell again, and
    // a failure arriving meanwhile waits for a later tick.
    const std::string text = std::move(recordingFailures_.pending);
    // A moved-from string may hold anything, so it is emptied explicitly; the check above relies
    // on that.
    recordingFailures_.pending.clear();
    Log(LogLevel::Error, kStationSessionWindowLogTag, "%s", text.c_str());
    // Told once; the measurement goes on (the timers keep ticking under the box).
    BusyScope busy(*this);
    frontEnd_->Inform(0, kRecordingWarningCaption, true, text);
}

void StationSessionWindow::TellRecordingIncomplete(const std::string&) {
    // The passed text isn't used; the message is built afresh. Pending failures are dropped so
    // that the next poll doesn't follow with a second box about the same file.
    recordingFailures_.pending.clear();
    // The session's failure naming the file, and the stations the file lacks.
    const std::string text = RecordingIncompleteText();
    Log(LogLevel::Error, kStationSessionWindowLogTag, "the data file closed incomplete: %s",
        text.c_str());
    BusyScope busy(*this);
    frontEnd_->Inform(0, kRecordingWarningCaption, true, text);
}

void StationSessionWindow::EndRecording(bool tell) {
    if (!session_->FileOpen()) return;
    // Missing records are asked about after the close. A file that closed and lacks none ends
    // silently; a failed close or a missing record leads to the message.
    const bool closed = session_->CloseFile() != 0;
    if (closed && !session_->FileLacksRecords()) return;
    const std::string text = RecordingIncompleteText();
    if (tell) {
        TellRecordingIncomplete(text);
        return;
    }
    // With tell false only the log gets the text, and clearing the pending failure keeps a later
    // poll from opening a box after all.
    recordingFailures_.pending.clear();
    Log(LogLevel::Error, kStationSessionWindowLogTag, "the data file closed incomplete: %s",
        text.c_str());
}

bool StationSessionWindow::FilterMessage(const ui::Message& msg) {
    // The window's own keys come first; a message they don't take goes to the selected page, if
    // there is one.
    if (msg.id == ui::kMsgKeyDown &&
        KeyDown(int(msg.a), (msg.b & ui::kModControl) != 0, (msg.b & ui::kModShift) != 0))
        return true;
    StationTabPage* page = Page(SelectedTab());
    return page && page->PreTranslateMessage(msg);
}

// ---- the factory ----

std::unique_ptr<IStationSessionWindow> StationWindowFactory::MakeStationWindow(
    Application& app, StationParameterCatalog& catalog, const std::string& path,
    const std::string& name) {
    auto window = std::make_unique<StationSessionWindow>(app, catalog, path, name);
    // The optional hook sees each new window before the caller does, so it can replace the front
    // end or the clock before any of them is used.
    if (prepare) prepare(*window);
    return window;
}

}  // namespace tessaro
