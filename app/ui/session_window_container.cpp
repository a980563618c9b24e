/*
 * Holds the open measurement windows in an ordered list, with a start page shown when the list is
 * empty, and carries each window through opening, activation, events and closing. An open request
 * goes through the factory, the session's reading and the creation of views before the window
 * joins the list. From then on the session's events come back here and are passed to the
 * listeners, with windows named by index. Active, loop and cast windows are also remembered by
 * index, so a removal must renumber them. A closed window is destroyed on screen at once, but its
 * object is deleted later from the message loop.
 */
#include "app/ui/session_window_container.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "app/archive_files.h"
#include "app/ui/application.h"
#include "app/ui/start_page.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "measurement/transect_list.h"
#include "platform/ui/application.h"
#include "platform/ui/graphics.h"
#include "platform/ui/message_box.h"
#include "plot/ui/track_handler.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringLoadingData = 26919;
constexpr uint32_t kStringNoData = 27052;
// A path that is no regular file (a folder, a named pipe, a device): "%1".
constexpr uint32_t kStringNotAFile = 29936;
// The settings file beside a measurement ("%1") was there but could not be read whole.
constexpr uint32_t kStringSidecarDamaged = 29938;
constexpr uint32_t kStringErrorOpening = 27053;
constexpr uint32_t kStringWarning = 27068;
constexpr uint32_t kContainerStringLoopFile = 27087;
constexpr uint32_t kContainerStringSmbaFile = 27098;
constexpr uint32_t kStringMissingSamples = 27071;
constexpr uint32_t kStringCloseLocked = 27054;
constexpr uint32_t kStringChangesLost = 27055;
// "%1" the settings file that could not be written.
constexpr uint32_t kStringSettingsNotSaved = 29986;
// "%1" the file; "%2" the number of samples read.
constexpr uint32_t kStringNoSamples = 29990;
constexpr uint32_t kStringCutShort = 29991;
// "The compression is not available for the data files from different folder locations."
constexpr uint32_t kStringDifferentFolders = 27771;
// The message box answer that lets CloseSessionWindow discard changes; with any other result the
// window stays open.
constexpr int kIdYes = 6;
constexpr uint16_t kEmptySiteLayout = 150;

// Only '/' separates: "data/run1.tsdr" gives "run1.tsdr", a path without a slash comes back whole,
// and one ending in a slash gives an empty string.
std::string FileNameOfPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
    // The length is compared first because text.size() - n would wrap around for a text shorter
    // than the suffix and point outside the string.
    const size_t n = std::char_traits<char>::length(suffix);
    return text.size() >= n && CompareTextNoCase(text.c_str() + text.size() - n, suffix) == 0;
}

// What a file being opened reports, on its way to the application's progress dialog:
// the reader (at its read position) and the session (at each section's end) both report
// progress, each in its own units, so the bar is kept in percent and moved only forward,
// when the percentage grows (each move repaints the dialog's owner). Texts, errors and the cancel button's answer pass unchanged.
class OpenProgress final : public IStatusHandler {
public:
    explicit OpenProgress(IStatusHandler& target) : target_(target) {}

    bool IsAborted(uint32_t ms) override { return target_.IsAborted(ms); }
    void SetStatusText(const char* text) override { target_.SetStatusText(text); }
    void SetProgress(uint32_t position, uint32_t total) override {
        // A reporter that does not know its total yet sends 0, which would divide by zero below.
        if (total == 0) return;
        // The product is formed in 64 bits because position * 100 overflows 32 bits above
        // 42949672. A position beyond the total is held at 100.
        const uint32_t percent =
            uint32_t(std::min<uint64_t>(100, uint64_t(position) * 100 / total));
        // Example: the reader reports 50 of 200 and the bar goes to 25; the session then reports 1
        // of 10, which is 10 percent, and is dropped; the reader's 52 of 200 is 26 and moves the
        // bar again.
        if (percent <= shown_) return;
        shown_ = percent;
        target_.SetProgress(percent, 100);
    }
    void ReportNumber(int32_t value) override { target_.ReportNumber(value); }
    void SetDetailText(const char* text) override { target_.SetDetailText(text); }
    IErrorHandler* GetErrorHandler() override { return target_.GetErrorHandler(); }
    void ShowMessageById(uint32_t id, const char* t1, const char* t2, const char* t3,
                         const char* t4, const char* t5) override {
        target_.ShowMessageById(id, t1, t2, t3, t4, t5);
    }

private:
    IStatusHandler& target_;
    uint32_t shown_ = 0;  // the dialog starts at 0
};

// Warnings of the MATLAB export at close, shown over the container.
class ExportOwner final : public ISessionExportOwner {
public:
    explicit ExportOwner(ui::Window* owner) : owner_(owner) {}
    void ShowWarning(uint32_t textId, uint32_t captionId) override {
        LocalizerUi::MessageBoxFromStrings(owner_, textId, captionId,
                                           ui::kMbOk | ui::kMbIconWarning);
    }

private:
    ui::Window* owner_;
};

}  // namespace

// The container registers itself with the catalog and hands out a callback that captures this.
// Both ties are undone by the destructor, so the catalog and the application must outlive the
// container.
SessionWindowContainer::SessionWindowContainer(Application& app, ParameterCatalog& catalog)
    : app_(app), catalog_(catalog) {
    listeningToCatalog_ = catalog_.AddListener(this);
    // The track plots take their casts from this container's CTD window.
    SetCtdCastHolder([this] { return GetCtdSession(); });
}

SessionWindowContainer::~SessionWindowContainer() {
    // The callback captures this, so it is emptied before the windows are torn down; a track plot
    // asking for the cast later must not reach a dead container.
    SetCtdCastHolder({});
    Destroy();
    // Needed as well as Destroy: when no window was ever created, or it is already gone, OnDestroy
    // does not run now. On an empty list it does nothing.
    CloseAll();
    // CloseAll has just moved its windows into retired_, and their posted cleanup will find the
    // container gone, so they are deleted here whether busy or not.
    retired_.clear();
    if (listeningToCatalog_) catalog_.RemoveListener(this);
    *alive_ = false;
}

ui::Window* SessionWindowContainer::CreateIn(ui::Window& area) {
    // An existing window is kept, so the area counts only on the first call or after the window
    // was destroyed. Null means the creation failed.
    if (!IsWindow() && !Create(&area, area.GetClientRect(), "SessionWindowContainer",
                               ui::kStyleChild | ui::kStyleVisible))
        return nullptr;
    return this;
}

// ---- window messages ----

bool SessionWindowContainer::OnCreate() {
    startPage_.SetCommandRegistry(&app_.Commands());
    startPage_.Create(*this, GetClientRect());
    return true;
}

void SessionWindowContainer::OnDestroy() {
    // Live connections are dropped while their windows are still in the list, because
    // CloseSessionWindow does not do it itself.
    for (auto& window : windows_) {
        Session* session = window->GetSession();
        if (session && session->IsConnected()) window->DropModemLink();
    }
    CloseAll();
    if (listeningToCatalog_) catalog_.RemoveListener(this);
    // Cleared so that the destructor does not remove the listener a second time.
    listeningToCatalog_ = false;
}

void SessionWindowContainer::OnSize(int, int) { UpdateLayout(); }

void SessionWindowContainer::OnPaint(ui::Graphics& g) {
    g.Clear(ui::Color::Rgb(kBackground, kBackground, kBackground));
}

bool SessionWindowContainer::FilterMessage(const ui::Message& msg) {
    ISessionWindow* active = GetActiveWindow();
    return active && active->FilterMessage(msg);
}

// ---- queries ----

ISessionWindow* SessionWindowContainer::GetWindow(int index) {
    // An index out of range, including the -1 that stands for no loop or cast window, gives null,
    // so callers can pass a remembered index unchecked.
    return index >= 0 && index < GetCount() ? windows_[size_t(index)].get() : nullptr;
}

Session* SessionWindowContainer::GetActiveSession() {
    ISessionWindow* w = GetActiveWindow();
    return w ? w->GetSession() : nullptr;
}

Session* SessionWindowContainer::GetCtdSession() {
    ISessionWindow* w = GetWindow(ctdWindowIndex_);
    return w ? w->GetSession() : nullptr;
}

Session* SessionWindowContainer::GetLoopSession() {
    ISessionWindow* w = GetLoopWindow();
    return w ? w->GetSession() : nullptr;
}

// Turns the window handle carried by a session event into the index that listeners use. Entries
// whose window is not created or already destroyed are passed over, and -1 means that no open
// window has the handle.
int SessionWindowContainer::IndexOfWindow(ui::WindowHandle handle) const {
    for (size_t i = 0; i < windows_.size(); ++i) {
        ui::Window* w = windows_[i]->GetWindow();
        if (w && w->IsWindow() && w->Handle() == handle) return int(i);
    }
    return -1;
}

// ---- listeners ----

int SessionWindowContainer::AddListener(SwcEventHandler* handler) {
    // Null and a handler already in the list are refused with 0, so a handler is told once per
    // event and a single RemoveListener takes it out.
    if (!handler || std::find(listeners_.begin(), listeners_.end(), handler) != listeners_.end())
        return 0;
    listeners_.push_back(handler);
    return 1;
}

int SessionWindowContainer::RemoveListener(SwcEventHandler* handler) {
    const auto it = std::find(listeners_.begin(), listeners_.end(), handler);
    if (it == listeners_.end()) return 0;
    listeners_.erase(it);
    return 1;
}

void SessionWindowContainer::RaiseEvent(int32_t event, int32_t a, int32_t b) {
    // A copy: a listener may leave (or close the frame) while it is told.
    const std::vector<SwcEventHandler*> listeners = listeners_;
    // This copy of the pointer keeps the flag itself readable after a listener has deleted the
    // container; the flag must be tested before listeners_ is touched again.
    const std::shared_ptr<bool> alive = alive_;
    for (SwcEventHandler* l : listeners) {
        if (!*alive) return;
        // A handler removed by an earlier one in the same round may already be deleted, so each is
        // looked up again in the current list before it is called. One added during the round is
        // first told of the next event.
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
            l->OnSwcEvent(event, a, b);
    }
}

// Receives the events of the sessions registered by Append. The meaning of a and b depends on the
// event: a may be a window handle, a tab index or a sub-code. The result is 0 in all cases.
int32_t SessionWindowContainer::OnSessionEvent(int32_t event, int32_t a, int32_t b) {
    switch (event) {
        case kSessionCursorMoved:
            app_.Transects(1).RefreshAll();
            RaiseEvent(kSwcRefreshed, 0, 0);
            break;
        case kSessionDataChanged:
            app_.Transects(0).RefreshAll();
            app_.Transects(1).RefreshAll();
            RaiseEvent(kSwcRefreshed, 0, 0);
            if (Session* active = GetActiveSession())
                active->Notify(kSessionProcessingApplied, 0, 0);
            break;
        case kSessionNewData:
            // The end of a transect arrives as a sub-code of the new data event and brings nothing
            // to refresh.
            if (a == kSessionTransectEnded) break;
            app_.Transects(0).RefreshAll();
            app_.Transects(1).RefreshAll();
            RaiseEvent(kSwcRefreshed, 0, 0);
            break;
        case kSessionChangedByWindow: {
            const int index = IndexOfWindow(ui::WindowHandle(a));
            // The window may have been closed since the event was raised; its handle then has no
            // index and the event is dropped.
            if (index >= 0) RaiseEvent(kSwcStepChanged, index, 0);
            break;
        }
        case kSessionTabSelection:
            // Activate notifies a session with -1 for this event; ignoring negative values keeps
            // that from changing the tabs of the other windows.
            if (a < 0) break;
            for (int i = 0; i < GetCount(); ++i) {
                // An index beyond a window's pages is that window's to ignore.
                if (i != activeIndex_) windows_[size_t(i)]->SelectTab(a);
            }
            break;
        case kSessionLinkIndicator: {
            const int index = IndexOfWindow(ui::WindowHandle(a));
            if (index >= 0) RaiseEvent(kSwcLinkAnimation, index, b);
            break;
        }
        default: break;
    }
    return 0;
}

// ---- showing ----

void SessionWindowContainer::Activate(int n) {
    if (n < 0 || n >= GetCount()) return;
    SetRedraw(false);
    ISessionWindow* chosen = windows_[size_t(n)].get();
    // The chosen window is shown before the others are hidden, so there is no moment with none of
    // them visible.
    if (ui::Window* w = chosen->GetWindow()) w->Show(true);
    for (int i = 0; i < GetCount(); ++i) {
        ISessionWindow* window = windows_[size_t(i)].get();
        ui::Window* w = window->GetWindow();
        if (i == n) {
            if (w) w->Show(true);
            window->UpdateLayout();
            if (Session* s = window->GetSession()) s->Notify(kSessionTabSelection, -1, 0);
        } else if (w) {
            w->Show(false);
        }
    }
    if (ui::Window* w = chosen->GetWindow()) w->Show(true);
    // Set before the event is raised, so a listener asking for the active window gets the new one.
    activeIndex_ = n;
    SetRedraw(true);
    RaiseEvent(kSwcActiveChanged, 0, 0);
}

void SessionWindowContainer::UpdateLayout() {
    const ui::Rect client = IsWindow() ? GetClientRect() : ui::Rect{};
    // The start page follows the container's size even while hidden, so it fits when the last
    // window closes.
    if (startPage_.Panel().IsWindow()) startPage_.Panel().Move(client);
    if (windows_.empty()) {
        BuildStartPage();
        if (startPage_.Panel().IsWindow()) startPage_.Panel().Show(true);
        return;
    }
    if (startPage_.Panel().IsWindow()) startPage_.Panel().Show(false);
    // With no client area there is nothing to divide among the windows; the size message that
    // follows a return to a real size lays them out.
    if (client.Width() <= 0 || client.Height() <= 0) return;
    SetRedraw(false);
    PlaceSessionWindows(windows_, activeIndex_, client);
    ApplyTabletFontSize(startPage_.Document().Root(), kStartPageLinks);
    startPage_.Panel().Update();
    SetRedraw(true);
    Invalidate();
    Update();
}

// While a window is open the page is hidden and need not be rebuilt: UpdateLayout builds it afresh
// once the list is empty.
void SessionWindowContainer::RefreshStartPage() {
    if (windows_.empty()) BuildStartPage();
}

void SessionWindowContainer::BuildStartPage() {
    // The file is loaded anew each time, so the recent files, the tablet mode and the language are
    // filled into a fresh document. If loading fails, nothing is filled in.
    if (!startPage_.LoadHtmlFile(app_.GetViewsFolder() + kStartPageFile)) return;
    FillStartPage(startPage_.Document(), app_.Settings().Root().FindNode("RecentFiles"),
                  IsTabletMode(), app_.Language());
    if (startPage_.Panel().IsWindow()) startPage_.Panel().Update();
}

// ---- opening ----

void SessionWindowContainer::HideStatus(bool completely) {
    app_.StatusDialog().Dialog().Hide(completely);
}

void SessionWindowContainer::ShowFileError(const std::string& path) {
    // A folder, a named pipe or a device in a file's place is refused as what it is.
    std::error_code error;
    const std::filesystem::file_status kind = std::filesystem::status(path, error);
    // A path that does not exist is not counted here and gets the general message with the path
    // appended. The error_code form of status reports a failure without throwing.
    const bool noFile = std::filesystem::exists(kind) && !std::filesystem::is_regular_file(kind);
    LocalizerUi::MessageBox(this,
                            noFile ? Localizer::LoadStringUtf8(kStringNotAFile, path)
                                   : Localizer::LoadStringUtf8(kStringNoData) + path,
                            Localizer::LoadStringUtf8(kStringErrorOpening), ui::kMbOk);
}

// Reports at most one problem. With 0 samples the first text appears for any file type; with 120
// samples and no end mark a ".tsdr" file gets the second text with "120", and another type gets
// none.
void SessionWindowContainer::WarnIncompleteFile(Session& session, const std::string& path) {
    const int samples = session.Transect().listB.Count();
    std::string text;
    if (samples == 0) {
        text = Localizer::LoadStringUtf8(kStringNoSamples, path);
    } else if (session.loadedWithoutEnd && EndsWithNoCase(path, ".tsdr")) {
        // Only this program's recordings are known to end with the mark once closed.
        text = Localizer::LoadStringUtf8(kStringCutShort, path, std::to_string(samples));
    }
    if (!text.empty())
        LocalizerUi::MessageBox(this, text, Localizer::LoadStringUtf8(kStringWarning),
                                ui::kMbOk | ui::kMbIconWarning);
}

// The child window is created without the visible style, so it stays hidden until Activate shows
// it. The views are made afterwards because they need their parent window; a window object without
// a toolkit window goes straight to its views.
bool SessionWindowContainer::CreateSessionWindow(ISessionWindow& window, bool hasDataFile,
                                                 bool ctd) {
    ui::Window* w = window.GetWindow();
    if (w && !w->IsWindow() &&
        !w->Create(this, IsWindow() ? GetClientRect() : ui::Rect{}, "SessionWindow",
                   ui::kStyleChild))
        return false;
    return window.CreateViews(hasDataFile, ctd);
}

// Takes ownership and puts the window last, so its index is GetCount() - 1 right after the call.
// Title and session are read before the pointer is moved away.
void SessionWindowContainer::Append(std::unique_ptr<ISessionWindow> window) {
    SetText(window->GetTitle());
    if (Session* s = window->GetSession()) s->AddEventHandler(this);
    windows_.push_back(std::move(window));
}

// Casts share one window: if ctdWindowIndex_ names one, the new file is loaded into its session,
// otherwise a window is made. A new window is loaded before its views are created and joins the
// list only when both have succeeded. Null means that nothing was opened.
ISessionWindow* SessionWindowContainer::OpenCtdCast(const OpenRequest& request,
                                                    const std::string& baseName) {
    ISessionWindow* reused = GetWindow(ctdWindowIndex_);
    std::unique_ptr<ISessionWindow> made;
    if (!reused) {
        made = factory_ ? factory_->MakeSessionWindow(app_, catalog_, request.path, baseName, 0)
                        : nullptr;
        if (!made) return nullptr;
    }
    ISessionWindow* window = reused ? reused : made.get();
    Session* session = window->GetSession();
    app_.ShowStatusById(kStringLoadingData, false, false, false);
    if (!session || !session->LoadFile(Utf8ToUtf16(request.path), &app_.StatusBridge(), true)) {
        HideStatus(false);
        // A reused window stays as it was; a new one goes before it was shown.
        if (made && made->GetWindow()) made->GetWindow()->Destroy();
        made.reset();
        ShowFileError(request.path);
        return nullptr;
    }
    if (made) {
        if (!CreateSessionWindow(*made, request.hasDataFile, true)) {
            HideStatus(false);
            if (made->GetWindow()) made->GetWindow()->Destroy();
            ShowFileError(request.path);
            return nullptr;
        }
        HideStatus(false);
        Append(std::move(made));
        // Only an activated cast is recorded in ctdWindowIndex_, and through it reaches the track
        // plots via GetCtdSession.
        if (request.activate) {
            const int index = GetCount() - 1;
            Activate(index);
            ctdWindowIndex_ = index;
            session->isCtdSession = 1;
        }
    } else {
        HideStatus(false);
        SetText(window->GetTitle());
        if (request.activate) Activate(ctdWindowIndex_);
    }
    if (request.activate) {
        if (request.ctdLast) session->ctdLast = 1;
        app_.ctdFileName = FileNameOfPath(request.path);
        // The measurements' track plots mark the cast now shown.
        for (int i = 0; i < GetCount(); ++i)
            if (Session* other = GetWindow(i)->GetSession(); other && other != session)
                other->Notify(kSessionDataChanged, 0, 0);
        if (ui::Window* w = window->GetWindow()) w->SetFocus();
        UpdateLayout();
    }
    session->Notify(kSessionDataChanged, 0, 0);
    return window;
}

// Opens a measurement, or passes a cast on to OpenCtdCast. Until Append the window belongs to a
// local pointer, so each early return also deletes it. The returned pointer is borrowed from the
// list and is valid only until the window is closed. Null covers refusal, cancelling, a read error
// and the container closing meanwhile.
ISessionWindow* SessionWindowContainer::OpenSessionWindow(const OpenRequest& request) {
    const std::string baseName = BaseNameOfPath(request.path);
    if (request.ctdCast) return OpenCtdCast(request, baseName);

    // A long recording takes a while: the dialog shows how far the reading is and
    // its cancel button stops it.
    app_.ShowStatusById(kStringLoadingData, true, true, false);
    const auto refuse = [&](uint32_t text) {
        HideStatus(false);
        LocalizerUi::MessageBox(this, Localizer::LoadStringUtf8(text),
                                Localizer::LoadStringUtf8(kStringWarning), ui::kMbOk);
        return nullptr;
    };
    // Loop files open only through an activated loop test request: "loop_01" opened as an ordinary
    // measurement is refused, as letter case is ignored. The next check treats "Smba_" the same
    // way.
    if (!(request.activate && request.loopTest) && StartsWithNoCase(baseName.c_str(), "Loop_"))
        return refuse(kContainerStringLoopFile);
    if (!(request.activate && request.smbaTest) && StartsWithNoCase(baseName.c_str(), "Smba_"))
        return refuse(kContainerStringSmbaFile);

    std::unique_ptr<ISessionWindow> window =
        factory_ ? factory_->MakeSessionWindow(app_, catalog_, request.path, baseName,
                                               request.windowOption)
                 : nullptr;
    if (!window) {
        HideStatus(false);
        return nullptr;
    }
    Session* session = window->GetSession();
    if (session) {
        session->SetImagesFolder(Utf8ToUtf16(app_.GetImagesFolder()));
        const std::array<uint8_t, kSiteBlockSize> empty{};
        session->Transect().siteInfo.StoreBlock(empty.data(), empty.size(), false, false,
                                                kEmptySiteLayout);
    }
    // Usable only while the local pointer still owns the window, so before Append. The session
    // belongs to the window, hence LoadCancelled is asked before the reset.
    const auto fail = [&] {
        HideStatus(false);
        // A cancelled reading was the user's choice, not a fault of the file.
        const bool cancelled = session && session->LoadCancelled();
        if (window->GetWindow()) window->GetWindow()->Destroy();
        window.reset();
        if (cancelled) Log(LogLevel::Info, "open", "opening %s cancelled", request.path.c_str());
        else ShowFileError(request.path);
        return nullptr;
    };
    OpenProgress progress(app_.StatusBridge());
    // A request without a data file skips the reading and goes on to an empty window. A request
    // with one but without a session counts as a failure.
    if (request.hasDataFile && (!session || !session->OpenDataFile(Utf8ToUtf16(request.path),
                                                                   request.linkKind, &progress)))
        return fail();
    if (session && EndsWithNoCase(request.path, ".tsdr") && session->gapFlag) {
        const std::shared_ptr<bool> alive = alive_;
        LocalizerUi::MessageBox(this, Localizer::LoadStringUtf8(kStringMissingSamples),
                                Localizer::LoadStringUtf8(kStringWarning), ui::kMbOk);
        // The program may close while the box is up: then there is no container (or no
        // window of it) for the measurement to open in, and nothing of it is touched.
        if (!*alive) return nullptr;
        // The container object can outlive its window; the status dialog belongs to the
        // application and must still be hidden then.
        if (!IsWindow()) {
            HideStatus(false);
            return nullptr;
        }
    }
    if (session && request.hasDataFile) {
        const std::shared_ptr<bool> alive = alive_;
        WarnIncompleteFile(*session, request.path);
        // With the container gone not even HideStatus may be called, since it reads app_. The same
        // test follows the next message box, because each box runs a message loop in which the
        // program can close.
        if (!*alive) return nullptr;
        if (session->wspDamaged)
            LocalizerUi::MessageBox(
                this,
                Localizer::LoadStringUtf8(kStringSidecarDamaged, Utf16ToUtf8(session->GetWspPath())),
                Localizer::LoadStringUtf8(kStringWarning), ui::kMbOk | ui::kMbIconWarning);
        if (!*alive) return nullptr;
        if (!IsWindow()) {
            HideStatus(false);
            return nullptr;
        }
    }
    // The views are created after the reading, so they start with the session's data in place.
    if (!CreateSessionWindow(*window, request.hasDataFile, false)) return fail();
    HideStatus(false);
    // The plain pointer is taken before ownership moves into the list, which leaves the local one
    // empty.
    ISessionWindow* opened = window.get();
    Append(std::move(window));
    const int index = GetCount() - 1;

    // Only a session with a data file enters the transect list for files; a live connection
    // without one is left out.
    if (session && session->HasDataFilePath()) {
        app_.ShowStatusById(kStringLoadingData, false, false, false);
        app_.Transects(0).Add(session, request.activate && request.loopTest,
                              request.activate && request.smbaTest, session->recordEnabled != 0);
    }
    if (request.activate) {
        if (request.loopTest && session) {
            loopWindowIndex_ = index;
            session->isLoopTest = 1;
            app_.loopFileName = FileNameOfPath(request.path);
            // A locked loop test that carries its correction applies its result to itself and then
            // to the windows opened earlier. The new window is last, so with index 3 the loop
            // visits 0 to 2, and it changes only those that are locked and marked as corrected.
            if (session->locked && session->loopCorrectionApplied) {
                session->ComputeLoopCorrection(session->ComputeLoopResult());
                for (int i = 0; i < index; ++i) {
                    Session* other = windows_[size_t(i)]->GetSession();
                    if (other && other->locked && other->loopCorrectionApplied)
                        other->ComputeLoopCorrection(session->ComputeLoopResult());
                }
            }
        } else if (request.smbaTest && session) {
            session->isSmbaTest = 1;
            app_.smbaFileName = FileNameOfPath(request.path);
        }
        Activate(index);
        if (ui::Window* w = opened->GetWindow()) w->SetFocus();
        UpdateLayout();
    }
    // Covers the dialog shown again for the transect list, and does no harm when it was not shown.
    HideStatus(true);
    if (session) session->Notify(kSessionDataChanged, 0, 0);
    return opened;
}

// ---- closing ----

void SessionWindowContainer::ClearCorrections(bool loop) {
    for (auto& window : windows_) {
        Session* s = window->GetSession();
        if (!s) continue;
        if (loop) s->loopCorrectionApplied = 0;
        else s->smbaCorrectionApplied = 0;
        s->Notify(kSessionDataChanged, 0, 0);
    }
}

// Deletion is put off because the close may have been started from the window's own code, which
// would then return into a deleted object. Without a toolkit application there is no message loop
// to post to, so the window is deleted at once.
void SessionWindowContainer::Retire(std::unique_ptr<ISessionWindow> window) {
    retired_.push_back(std::move(window));
    ui::Application* toolkit = ui::Application::Instance();
    if (!toolkit) {
        retired_.clear();
        return;
    }
    PostRetiredCleanup();
}

void SessionWindowContainer::PostRetiredCleanup() {
    // The posted call may run after the container is gone. The weak pointer does not keep the flag
    // alive, so a failed lock or a false flag both mean that this must not be touched.
    const std::weak_ptr<bool> alive = alive_;
    ui::Application::Instance()->Post([this, alive] {
        const std::shared_ptr<bool> living = alive.lock();
        if (!living || !*living) return;
        DeleteRetired();
    });
}

void SessionWindowContainer::DeleteRetired() {
    std::erase_if(retired_, [](const std::unique_ptr<ISessionWindow>& w) { return !w->Busy(); });
    // A window still inside an operation of its own goes once that is over. The operation
    // may wait as long as the user likes (a status panel for its button): it is looked at
    // again now and then, never at once, which would keep the loop from ever resting.
    if (retired_.empty()) KillTimer(kRetiredTimerId);
    else SetTimer(kRetiredTimerId, kRetiredRetryMs);
}

// The retry for windows that were still busy; DeleteRetired stops the timer once none is left.
void SessionWindowContainer::OnTimer(int id) {
    if (id == kRetiredTimerId) DeleteRetired();
}

// Returns false only when the user chooses to keep a locked window with changes; an index that
// names no window counts as closed. It does not adjust loopWindowIndex_, ctdWindowIndex_ or the
// active window: RemoveSessionWindow and CloseAll do that.
bool SessionWindowContainer::CloseSessionWindow(int index, bool interactive) {
    if (index < 0 || index >= GetCount()) return true;
    ISessionWindow* window = windows_[size_t(index)].get();
    // A transect still recording is closed first, and the user hears what its file lacks.
    window->EndRecording(interactive);
    // Its message box may have let another close of the same window run meanwhile.
    if (index >= GetCount() || windows_[size_t(index)].get() != window) return true;
    Session* session = window->GetSession();
    if (session) {
        // Changes to a locked measurement are not written on closing, so an interactive close asks
        // before they are lost. CloseAll passes false and drops them without a question.
        if (session->locked) {
            if (session->modified && interactive &&
                LocalizerUi::MessageBox(this, Localizer::LoadStringUtf8(kStringCloseLocked),
                                        Localizer::LoadStringUtf8(kStringChangesLost),
                                        ui::kMbYesNo | ui::kMbIconWarning) != kIdYes)
                return false;
        } else if (session->modified) {
            // A measurement only looked at leaves its folder as it was: its settings and
            // its MATLAB file are written only when something changed.
            if (!session->WriteWspFile(false, 1))
                LocalizerUi::MessageBox(this,
                                        Localizer::LoadStringUtf8(kStringSettingsNotSaved,
                                                                  Utf16ToUtf8(session->GetWspPath())),
                                        Localizer::LoadStringUtf8(kStringWarning),
                                        ui::kMbOk | ui::kMbIconWarning);
            // The export needs a data file and a recording without gaps, and runs only if the
            // catalog asks for it. It does not depend on the settings having been written.
            if (session->HasDataFilePath() && !session->gapFlag && catalog_.automaticMatlabExport) {
                ExportOwner owner(this);
                std::u16string exported;
                session->ExportMatFile(&owner, catalog_, &exported);
            }
        }
    }
    if (interactive) {
        // Must come while loopWindowIndex_ still holds the old numbering; RemoveSessionWindow
        // changes it only after this function returns.
        if (index == loopWindowIndex_) ClearCorrections(true);
        DynArray<SmbaResult>& tests = app_.SmbaResults();
        if (tests.GetCount() > 0) {
            bool anyOpen = false;
            for (int i = 0; i < tests.GetCount(); ++i) {
                // The results name their windows by index and must follow the erase below. Closing
                // window 2 turns 1, 2, 4 into 1, -1, 3; a result already at -1 stays there.
                int32_t& named = tests[i].windowIndex;
                if (named == index) named = -1;
                else if (named > index) --named;
                anyOpen = anyOpen || named != -1;
            }
            // Once no result has an open window left, the tests are dropped and the correction
            // that rests on them is taken off.
            if (!anyOpen) {
                tests.RemoveAll();
                ClearCorrections(false);
            }
        }
    }
    if (session) {
        app_.Transects(session->IsConnected() ? 1 : 0).DetachSession(session);
        // A retired window can live on while it is busy, and its session's events must not reach
        // the container any more.
        session->RemoveEventHandler(this);
        // The application keeps a plain pointer into the session, which would dangle once the
        // window is deleted.
        if (app_.GetCurrentSiteInfo() == &session->Transect().siteInfo)
            app_.SetCurrentSiteInfo(nullptr);
    }
    // The entry leaves the list before its window is destroyed, so anything triggered by Destroy
    // already sees the list without it.
    std::unique_ptr<ISessionWindow> closed = std::move(windows_[size_t(index)]);
    windows_.erase(windows_.begin() + index);
    if (ui::Window* w = closed->GetWindow()) w->Destroy();
    Retire(std::move(closed));
    return true;
}

// With no active window the null pointer matches no entry and nothing happens.
void SessionWindowContainer::CloseActive() { RemoveSessionWindow(GetActiveWindow()); }

// The user's way of closing: it drops the connection, closes interactively, renumbers the
// remembered windows and shows the first one left. If the close is refused, the list and the
// indices stay as they are.
void SessionWindowContainer::RemoveSessionWindow(ISessionWindow* window) {
    int index = -1;
    for (size_t i = 0; i < windows_.size(); ++i)
        if (windows_[i].get() == window) index = int(i);
    if (index < 0) return;
    Session* session = window->GetSession();
    if (session && session->IsConnected()) window->DropModemLink();
    if (!CloseSessionWindow(index, true)) return;
    // Example: closing window 1 with the loop test at 1 and the cast at 3 leaves -1 and 2. This
    // has to precede Activate, whose listeners may ask for either session.
    for (int* tracked : {&loopWindowIndex_, &ctdWindowIndex_}) {
        if (*tracked == index) *tracked = -1;
        else if (*tracked > index) --*tracked;
    }
    if (!windows_.empty()) Activate(0);
    UpdateLayout();
    // Activate is skipped when the list is empty, so this tells the listeners that the last window
    // has gone.
    RaiseEvent(kSwcActiveChanged, 0, 0);
}

// Closes without questions. Each close erases entry 0 and moves the rest down, so the same index
// is used count times; if windows went meanwhile, the surplus calls find no entry and return.
void SessionWindowContainer::CloseAll() {
    const int count = GetCount();
    for (int i = 0; i < count; ++i) CloseSessionWindow(0, false);
    windows_.clear();
    // No window is left to hold the loop test or the casts.
    loopWindowIndex_ = ctdWindowIndex_ = -1;
}

// ---- archive ----

std::vector<std::string> SessionWindowContainer::CollectArchiveFiles() {
    std::vector<std::string> dataFiles;
    TransectList& files = app_.Transects(0);
    for (auto& window : windows_) {
        const std::string path = window->GetPath();
        if (path == kNewConnection) continue;
        const std::string name = FileNameOfPath(path);
        // A file that is not in the transect list counts as included. The match is by file name
        // alone, and the first matching entry decides.
        int32_t included = 1;
        for (int i = 0; i < files.Count(); ++i) {
            TransectEntry* entry = files.GetItem(i);
            if (entry && FileNameOfPath(Utf16ToUtf8(entry->path)) == name) {
                included = entry->record.use;
                break;
            }
        }
        // The settings are written before the list is collected, so the archive gets their present
        // state together with the use flag from the transect list.
        if (Session* s = window->GetSession()) s->WriteWspFile(false, included);
        dataFiles.push_back(path);
    }
    ArchiveFileList list = CollectArchiveFileList(dataFiles);
    // Files from several folders cannot go into one archive: the user is told, and the caller gets
    // an empty list, the same as when there is nothing to archive.
    if (list.differentFolders) {
        LocalizerUi::MessageBoxFromStrings(this, kStringDifferentFolders, kStringWarning,
                                           ui::kMbOk);
        return {};
    }
    // The move is spelled out because a member of a local object would otherwise be copied on
    // return.
    return std::move(list.files);
}

}  // namespace tessaro
