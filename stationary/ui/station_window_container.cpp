/*
 * Holds the open session windows of the stationary program and shows one of them, or the start
 * page when there are none. Opening makes a window through the factory, loads its file, creates
 * the system window and only then appends it to windows_. Closing takes it out of the list,
 * destroys the system window and parks the object in retired_ until it is no longer busy. Session
 * events are passed on to listeners as container events. shownIndex_ and currentIndex_ are
 * positions in windows_, -1 for none, and must follow each removal.
 */
#include "stationary/ui/station_window_container.h"

#include <algorithm>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "app/ui/program_profile.h"
#include "app/ui/session_window_container.h"
#include "app/ui/start_page.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/application.h"
#include "platform/ui/graphics.h"
#include "platform/ui/message_box.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kStationWindowContainerLogTag = "stations";
constexpr uint32_t kStringLoadingData = 26919;
constexpr uint32_t kStringNoData = 27052;
constexpr uint32_t kStringErrorOpening = 27053;
constexpr uint32_t kStringWarning = 27068;
// "%1" the file: it stops before its end; what it holds is shown, changes are not kept.
constexpr uint32_t kStringFileDamaged = 27860;
// What that file lacks: a station record cut off, "%1" samples of a station not in it.
constexpr uint32_t kStringStationRecordTorn = 27861;
constexpr uint32_t kStringUnfinishedStation = 27862;
constexpr uint32_t kStringUnfinishedStationOneSample = 27868;
// A stored measurement is opened into process 2 (a station measurement).
constexpr int32_t kOpenProcess = 2;
// Link kinds of devices behind the Bluetooth modem.
constexpr int32_t kLinkModemDevice = 3;
constexpr int32_t kLinkModemBridge = 8;

std::string FileNameOfPath(const std::string& path) {
    // Either kind of slash ends the folder part. A path without one is returned whole, and one
    // that ends in a slash gives an empty name.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr uint32_t kStrNewConnectionTab = 27750;

}  // namespace

std::string StationWindowName(const std::string& path) {
    std::string name = FileNameOfPath(path);
    // Only the last extension goes: "data/site.01.dat" becomes "site.01". The folder is cut off
    // first, so a dot in a folder name does no harm.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

StationWindowContainer::StationWindowContainer(Application& app, StationParameterCatalog& catalog,
                                               const StartPageTexts& startPage)
    : app_(app), catalog_(catalog), startTexts_(startPage) {}

StationWindowContainer::~StationWindowContainer() {
    // Destroying the window first lets OnDestroy close the sessions while the members are whole.
    // CloseAll then covers a container whose window was never created, and finds an empty list
    // otherwise.
    Destroy();
    CloseAll();
    // Frees the parked windows even if busy, since a clean-up task still waiting will find the
    // container gone and do nothing.
    retired_.clear();
    listeners_.Shutdown();
    *alive_ = false;
}

ui::Window* StationWindowContainer::CreateIn(ui::Window& area) {
    // Only the first successful call creates the window; later calls return it unchanged, whatever
    // area they name.
    if (!IsWindow() && !Create(&area, area.GetClientRect(), "SessionWindowContainer",
                               ui::kStyleChild | ui::kStyleVisible))
        return nullptr;
    return this;
}

// ---- window messages ----

bool StationWindowContainer::OnCreate() {
    startPage_.SetCommandRegistry(&app_.Commands());
    startPage_.Create(*this, GetClientRect());
    return true;
}

void StationWindowContainer::OnDestroy() { CloseAll(); }

void StationWindowContainer::OnSize(int, int) { Refresh(); }

void StationWindowContainer::OnPaint(ui::Graphics& g) {
    g.Clear(ui::Color::Rgb(kBackground, kBackground, kBackground));
}

bool StationWindowContainer::FilterMessage(const ui::Message& msg) {
    // Only the window on show may filter messages. With none shown the index is -1 and GetWindow
    // gives null.
    IStationSessionWindow* shown = GetWindow(shownIndex_);
    return shown && shown->FilterMessage(msg);
}

// ---- queries ----

IStationSessionWindow* StationWindowContainer::GetWindow(int index) {
    return index >= 0 && index < GetCount() ? windows_[size_t(index)].get() : nullptr;
}

int StationWindowContainer::IndexOfWindow(ui::WindowHandle handle) const {
    for (size_t i = 0; i < windows_.size(); ++i) {
        ui::Window* w = windows_[i]->GetWindow();
        // Windows without a live system window are passed over, so a handle is compared only with
        // existing ones.
        if (w && w->IsWindow() && w->Handle() == handle) return int(i);
    }
    return -1;
}

void StationWindowContainer::RaiseEvent(int32_t event, int32_t a, int32_t b) {
    listeners_.CallEach([&](SwcEventHandler& l) {
        l.OnSwcEvent(event, a, b);
        return 0;
    });
}

int32_t StationWindowContainer::OnSessionEvent(int32_t event, int32_t a, int32_t b) {
    switch (event) {
        case kStationEventCursorMoved:
        case kStationEventDataChanged:
        // Three session events are merged into one refresh, without telling listeners which it
        // was.
        case kStationEventNewData: RaiseEvent(kSwcRefreshed, 0, 0); break;
        case kStationEventChangedByWindow: {
            // The session knows only the window handle, carried in a; listeners want the position.
            // A handle not in the list raises nothing.
            const int index = IndexOfWindow(ui::WindowHandle(a));
            if (index >= 0) RaiseEvent(kSwcStepChanged, index, 0);
            break;
        }
        case kSessionTabSelection:
            // Activate sends this same event with -1, which is no tab and must not reach
            // SelectTab.
            if (a < 0) break;
            // The other windows follow the tab chosen in the one on show, which is skipped because
            // the choice came from there.
            for (int i = 0; i < GetCount(); ++i)
                if (i != shownIndex_) windows_[size_t(i)]->SelectTab(a);
            break;
        case kStationEventLinkIndicator: {
            const int index = IndexOfWindow(ui::WindowHandle(a));
            if (index >= 0) RaiseEvent(kSwcLinkAnimation, index, b);
            break;
        }
        default: break;
    }
    return 0;
}

// ---- showing ----

void StationWindowContainer::Activate(int n) {
    if (n < 0 || n >= GetCount()) return;
    SetRedraw(false);
    for (int i = 0; i < GetCount(); ++i) {
        IStationSessionWindow* window = windows_[size_t(i)].get();
        ui::Window* w = window->GetWindow();
        if (i == n) {
            if (w) w->Show(true);
            window->UpdateLayout();
            // The container ignores the -1 in OnSessionEvent, so this is meant for the session's
            // other handlers.
            window->NotifySession(kSessionTabSelection, -1, 0);
        } else if (w) {
            w->Show(false);
        }
    }
    // Changed only after the loop: code run by UpdateLayout or the session event still finds the
    // previous index. Listeners of kSwcActiveChanged, raised last, find the new one.
    shownIndex_ = n;
    SetRedraw(true);
    RaiseEvent(kSwcActiveChanged, 0, 0);
}

void StationWindowContainer::Refresh() {
    const ui::Rect client = IsWindow() ? GetClientRect() : ui::Rect{};
    if (startPage_.Panel().IsWindow()) startPage_.Panel().Move(client);
    if (windows_.empty()) {
        // Loaded anew each time the list is empty, so the recent files shown are current.
        LoadStartPage();
        if (startPage_.Panel().IsWindow()) startPage_.Panel().Show(true);
        return;
    }
    if (startPage_.Panel().IsWindow()) startPage_.Panel().Show(false);
    // An empty area, as when the frame is minimised, leaves the session windows at their last
    // size.
    if (client.Width() <= 0 || client.Height() <= 0) return;
    SetRedraw(false);
    PlaceSessionWindows(windows_, shownIndex_, client);
    ApplyTabletFontSize(startPage_.Document().Root(), startTexts_.tabletLinks);
    startPage_.Panel().Update();
    SetRedraw(true);
    Invalidate();
}

void StationWindowContainer::RefreshStartPage() {
    // With sessions open the page is hidden, and Refresh loads it again once the last one has
    // closed.
    if (windows_.empty()) LoadStartPage();
}

void StationWindowContainer::LoadStartPage() {
    // A missing page leaves the panel empty; nothing is reported.
    if (!startPage_.LoadHtmlFile(app_.GetViewsFolder() + kStartPageFile)) return;
    FillStartPage(startPage_.Document(), app_.Settings().Root().FindNode("RecentFiles"),
                  IsTabletMode(), app_.Language(), startTexts_);
    if (startPage_.Panel().IsWindow()) startPage_.Panel().Update();
}

// ---- opening ----

void StationWindowContainer::HideStatus() { app_.StatusDialog().Dialog().Hide(false); }

void StationWindowContainer::ShowFileError(const std::string& path) {
    // The path is joined on directly, so any space between them has to be part of the string.
    LocalizerUi::MessageBox(this, Localizer::LoadStringUtf8(kStringNoData) + path,
                            Localizer::LoadStringUtf8(kStringErrorOpening), ui::kMbOk);
}

void StationWindowContainer::SetFrameTitle(const std::string& title) {
    if (CMainFrame* frame = app_.Frame(); frame && frame->IsWindow()) frame->SetText(title);
}

bool StationWindowContainer::CreateSystemWindow(IStationSessionWindow& window) {
    ui::Window* w = window.GetWindow();
    // True also for a session window without a system window and for one already created, so false
    // means that creation failed. The window is made hidden; Activate shows it.
    return !w || w->IsWindow() ||
           w->Create(this, IsWindow() ? GetClientRect() : ui::Rect{}, "SessionWindow",
                     ui::kStyleChild);
}

void StationWindowContainer::Append(std::unique_ptr<IStationSessionWindow> window) {
    // Title and session are read before the move, after which window is null.
    SetFrameTitle(window->GetTitle());
    if (StationSession* s = window->GetStationSession()) s->AddEventHandler(this);
    windows_.push_back(std::move(window));
}

IStationSessionWindow* StationWindowContainer::LoadIntoCurrent(const StationOpenRequest& request) {
    // Not tested here: OpenSessionWindow calls this only when currentIndex_ names a window.
    IStationSessionWindow* window = windows_[size_t(currentIndex_)].get();
    StationSession* session = window->GetStationSession();
    app_.ShowStatusById(kStringLoadingData, false, false, false);
    StationLoadRequest load;
    load.path = request.path;
    load.progress = &app_.StatusBridge();
    load.ctd = true;
    // A window without a session counts as a failed load and is reported like an unreadable file.
    const bool loaded = session && session->LoadFile(load) != 0;
    HideStatus();
    if (!loaded) {
        // The current window stays as it was.
        ShowFileError(request.path);
        return nullptr;
    }
    SetFrameTitle(window->GetTitle());
    if (request.activate) {
        Activate(GetCount() - 1);
        window->MarkCasts(request.lastOfGroup);
        app_.ctdFileName = FileNameOfPath(request.path);
        if (ui::Window* w = window->GetWindow()) w->SetFocus();
        Refresh();
    }
    return window;
}

IStationSessionWindow* StationWindowContainer::OpenSessionWindow(
    const StationOpenRequest& request) {
    // Without a current window the cast goes on to the branch below, which opens a window of its
    // own for it.
    if (request.intoActiveSession && GetWindow(currentIndex_)) return LoadIntoCurrent(request);

    // A connecting window's tab reads "New Connection" in the user's language.
    const std::string name = request.path == kNewConnection
                                 ? Localizer::LoadStringUtf8(kStrNewConnectionTab)
                                 : StationWindowName(request.path);
    std::unique_ptr<IStationSessionWindow> window =
        factory_ ? factory_->MakeStationWindow(app_, catalog_, request.path, name) : nullptr;
    // Without a factory, or when it makes no window, there is only a log entry: no message box,
    // and the status dialog has not been shown yet.
    if (!window) {
        Log(LogLevel::Info, kStationWindowContainerLogTag,
            "no session window for %s: not available yet", request.path.c_str());
        return nullptr;
    }
    StationSession* session = window->GetStationSession();
    app_.ShowStatusById(kStringLoadingData, false, false, false);
    // The common way out once the status dialog is up. The window is not yet in windows_, so the
    // list and both indices need no repair. It returns nullptr so that callers can write return
    // fail().
    const auto fail = [&] {
        HideStatus();
        if (window->GetWindow()) window->GetWindow()->Destroy();
        window.reset();
        ShowFileError(request.path);
        return nullptr;
    };

    if (request.intoActiveSession) {
        // A CTD cast without a current window: a window of its own holds it.
        StationLoadRequest load;
        load.path = request.path;
        load.progress = &app_.StatusBridge();
        load.ctd = true;
        // A file that cannot be read fails here, before a system window is made for it.
        if (!session || !session->LoadFile(load)) return fail();
        if (!CreateSystemWindow(*window) || !window->Prepare(request.openFile, true)) return fail();
        HideStatus();
        // Append takes ownership and leaves window null, so the rest works with this plain
        // pointer.
        IStationSessionWindow* opened = window.get();
        Append(std::move(window));
        if (request.activate) {
            const int index = GetCount() - 1;
            Activate(index);
            // Makes this the window into which LoadIntoCurrent puts the casts that follow.
            currentIndex_ = index;
            opened->MarkCasts(request.lastOfGroup);
            app_.ctdFileName = FileNameOfPath(request.path);
            if (ui::Window* w = opened->GetWindow()) w->SetFocus();
            Refresh();
        }
        // Sent after Append has registered the container with the session, so it also comes back
        // through OnSessionEvent as kSwcRefreshed.
        opened->NotifySession(kStationEventDataChanged, 0, 0);
        return opened;
    }

    // The working copy of the site information starts empty; the field copy stays.
    if (session) session->siteBlock = StationSiteBlock{};
    // A session is required only when there is a file to open; without openFile nothing is read.
    if (request.openFile && (!session || !session->OpenStationFile(request.path, kOpenProcess,
                                                                   false, &app_.StatusBridge())))
        return fail();
    if (!CreateSystemWindow(*window) || !window->Prepare(request.openFile, false)) return fail();
    app_.StatusDialog().Dialog().Hide(true);
    IStationSessionWindow* opened = window.get();
    Append(std::move(window));
    if (request.activate) {
        Activate(GetCount() - 1);
        if (ui::Window* w = opened->GetWindow()) w->SetFocus();
        Refresh();
    }
    opened->NotifySession(kStationEventDataChanged, 0, 0);
    // What a file cut short holds is shown, and the user is told that it is not whole.
    if (request.openFile && session && session->FileDamaged()) {
        std::string text = Localizer::LoadStringUtf8(kStringFileDamaged, request.path);
        // The additions are independent, each a paragraph of its own. A torn record together with
        // 5 unfinished samples gives three paragraphs; exactly 1 sample takes the string without a
        // number.
        if (session->TornStationRecords() > 0)
            text += "\n\n" + Localizer::LoadStringUtf8(kStringStationRecordTorn);
        const uint32_t unfinished = session->UnfinishedStationSamples();
        if (unfinished == 1)
            text += "\n\n" + Localizer::LoadStringUtf8(kStringUnfinishedStationOneSample);
        else if (unfinished > 1)
            text += "\n\n" +
                    Localizer::LoadStringUtf8(kStringUnfinishedStation, std::to_string(unfinished));
        LocalizerUi::MessageBox(this, text, Localizer::LoadStringUtf8(kStringWarning),
                                ui::kMbOk | ui::kMbIconWarning);
    }
    return opened;
}

// ---- closing ----

void StationWindowContainer::CloseSessionWindow(ISessionWindow* window) {
    int index = -1;
    for (size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i].get() == window) index = int(i);
    // A window that is no longer in the list has been closed already, and the call does nothing.
    if (index < 0) return;
    IStationSessionWindow* closing = windows_[size_t(index)].get();
    const int32_t link = closing->LinkKind();
    // Only these two kinds of link run through the modem. The link is dropped first, while the
    // window still exists.
    if (closing->HasLiveLink() && (link == kLinkModemDevice || link == kLinkModemBridge))
        closing->DropModemLink();
    DestroySessionWindow(index, true);
    // Later windows move down one place: with currentIndex_ 3, closing window 1 makes it 2.
    // Closing the current window itself leaves none.
    if (currentIndex_ == index) currentIndex_ = -1;
    else if (currentIndex_ > index) --currentIndex_;
    if (!windows_.empty()) Activate(0);
    else shownIndex_ = -1;
    Refresh();
    // Needed for the last window, where Activate is not called. Otherwise listeners hear the event
    // a second time, now after Refresh.
    RaiseEvent(kSwcActiveChanged, 0, 0);
}

int StationWindowContainer::DestroySessionWindow(int index, bool tell) {
    if (index < 0 || index >= GetCount()) return 1;
    IStationSessionWindow* window = windows_[size_t(index)].get();
    StationSession* session = window->GetStationSession();
    // Runs while the window is still in the list and whole, since it may open a message box and so
    // let other events in.
    window->EndRecording(tell);
    // Its message box may have let another close of the same window run meanwhile.
    if (index >= GetCount() || windows_[size_t(index)].get() != window) return 1;
    // Must come before the window is taken apart. Windows continued from a file and locked
    // sessions write nothing; a window without a session counts as not locked.
    if (!window->ContinuedFromFile() && !(session && session->locked)) window->WriteSettingsFile();
    if (session) session->RemoveEventHandler(this);
    // Taken out of the list before its system window is destroyed, so calls made during Destroy no
    // longer find it there.
    std::unique_ptr<IStationSessionWindow> closed = std::move(windows_[size_t(index)]);
    windows_.erase(windows_.begin() + index);
    // Keeps the index within the shortened list: with three windows and the last shown, 2 becomes
    // 1. After the only window it becomes -1.
    if (shownIndex_ >= GetCount()) shownIndex_ = GetCount() - 1;
    if (ui::Window* w = closed->GetWindow()) w->Destroy();
    Retire(std::move(closed));
    return 1;
}

void StationWindowContainer::Retire(std::unique_ptr<IStationSessionWindow> window) {
    // The close may have been started from within the window itself, so the object is parked and
    // freed later from a posted task.
    retired_.push_back(std::move(window));
    ui::Application* toolkit = ui::Application::Instance();
    // Without the toolkit no task would ever run, so the windows are freed at once.
    if (!toolkit) {
        retired_.clear();
        return;
    }
    // The task may run after the container is gone. It holds only a weak pointer and must check it
    // before touching any member.
    const std::weak_ptr<bool> alive = alive_;
    toolkit->Post([this, alive] {
        const std::shared_ptr<bool> living = alive.lock();
        if (!living || !*living) return;
        // A window still busy stays parked until the task of a later close, or the destructor,
        // frees it.
        std::erase_if(retired_,
                      [](const std::unique_ptr<IStationSessionWindow>& w) { return !w->Busy(); });
    });
}

void StationWindowContainer::EndRecordings() {
    // A box may let the user close a window meanwhile: each is looked up afresh.
    for (size_t i = 0; i < windows_.size();) {
        IStationSessionWindow* window = windows_[i].get();
        // Afterwards the index moves on only if the same window still stands in its place.
        // Otherwise positions may have shifted and the walk starts again at 0.
        window->EndRecording(true);
        // A window ended already returns at once.
        if (i < windows_.size() && windows_[i].get() == window) ++i;
        else i = 0;
    }
}

void StationWindowContainer::CloseAll() {
    while (!windows_.empty()) DestroySessionWindow(GetCount() - 1);
    // DestroySessionWindow adjusts shownIndex_ but leaves currentIndex_ alone, so both are reset
    // here.
    shownIndex_ = currentIndex_ = -1;
}

}  // namespace tessaro
