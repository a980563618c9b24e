// SessionWindowContainer: the child window of the main frame that holds every open
// measurement. Each is a session window owning one Session; the container keeps them in
// tab order, shows exactly one (the active one) over its client area, and shows the
// start page ("startup.htm") while none is open. It is the only place session windows
// are made (through its factory) and deleted. It listens to every open Session and turns
// their notifications into SwcEventHandler events for its listeners, keeps which windows
// hold the loop test and the CTD casts, clears the moving-bed corrections when their
// test windows close, and lists the files of the open measurements for an archive.
//
// Lifecycle: constructed with the application and the catalogue (registers with the
// catalogue) -> its window is created in the frame's area -> windows opened and closed
// -> window destroyed (every window closed without questions, catalogue left) ->
// destructor. A window is deleted only after the call that closed it has returned to
// the message loop, so a window closed from a link of its own page touches nothing
// freed. User-interface thread only; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/listeners.h"
#include "app/ui/session_host.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/window.h"
#include "reports/ui/html_wnd.h"

namespace tessaro {

class Application;

// Moves every session window (a list of owning pointers to ISessionWindow forms) over
// the client rectangle; the one at `shown` is shown when not yet visible, the others
// are hidden. Windows not created yet are passed over.
template <class Windows>
void PlaceSessionWindows(Windows& windows, int shown, const platform::ui::Rect& client) {
    for (size_t i = 0; i < windows.size(); ++i) {
        platform::ui::Window* w = windows[i]->GetWindow();
        if (!w || !w->IsWindow()) continue;
        w->Move(client);
        if (int(i) == shown) {
            if (!w->IsVisible()) w->Show(true);
        } else {
            w->Show(false);
        }
    }
}

// Makes the session window of one measurement (not yet created as a window).
class ISessionWindowFactory {
public:
    // option is handed on from the open request. Null when no window can be made.
    virtual std::unique_ptr<ISessionWindow> MakeSessionWindow(Application& app,
                                                              ParameterCatalog& catalog,
                                                              const std::string& path,
                                                              const std::string& baseName,
                                                              int32_t option) = 0;

protected:
    ~ISessionWindowFactory() = default;
};

struct OpenRequest {
    std::string path;          // the file, or "New Connection"
    int32_t linkKind = 0;      // the session's link kind for a loaded data file (0 for files)
    bool hasDataFile = false;  // load the file as a measurement data file
    bool activate = false;     // activate and focus the window when it is ready
    bool loopTest = false;     // the file is a loop moving-bed test
    bool ctdCast = false;      // the file is a CTD cast (".ctd")
    bool ctdLast = false;      // the last CTD file of the user's selection
    bool smbaTest = false;     // the file is an SMBA moving-bed test
    int32_t windowOption = 0;
};

class SessionWindowContainer final : public SessionEventHandler,
                                     public UiEventHandler,
                                     public platform::ui::Window,
                                     public ISessionWindowContainer {
public:
    static constexpr const char* kNewConnection = "New Connection";
    static constexpr const char* kStartPageFile = "startup.htm";
    // Colour of the empty client area.
    static constexpr uint8_t kBackground = 220;

    SessionWindowContainer(Application& app, ParameterCatalog& catalog);
    ~SessionWindowContainer() override;
    SessionWindowContainer(const SessionWindowContainer&) = delete;
    SessionWindowContainer& operator=(const SessionWindowContainer&) = delete;

    // Not owned; without a factory no window can be opened.
    void SetFactory(ISessionWindowFactory* factory) { factory_ = factory; }

    // ---- ISessionWindowContainer ----
    int GetCount() const override { return static_cast<int>(windows_.size()); }
    int GetActiveIndex() const override { return activeIndex_; }
    ISessionWindow* GetAt(int index) override { return GetWindow(index); }
    void Activate(int index) override;
    // Closes the active window as the user's close does (RemoveSessionWindow).
    void CloseActive() override;
    bool FilterMessage(const platform::ui::Message& msg) override;
    // Builds the start page again while it shows (the language changed).
    void RefreshStartPage() override;
    void AddEventHandler(SwcEventHandler* handler) override { AddListener(handler); }
    void RemoveEventHandler(SwcEventHandler* handler) override { RemoveListener(handler); }
    platform::ui::Window* CreateIn(platform::ui::Window& area) override;

    // ---- listeners ----
    // 0 when already registered, else appended and 1.
    int AddListener(SwcEventHandler* handler);
    // 1 when the first registration was removed, 0 when absent.
    int RemoveListener(SwcEventHandler* handler);
    // Every listener in registration order.
    void RaiseEvent(int32_t event, int32_t a, int32_t b);

    // ---- queries (null for none) ----
    ISessionWindow* GetWindow(int index);
    ISessionWindow* GetActiveWindow() { return GetWindow(activeIndex_); }
    Session* GetActiveSession();
    Session* GetCtdSession();
    ISessionWindow* GetLoopWindow() { return GetWindow(loopWindowIndex_); }
    Session* GetLoopSession();
    // The index of the window with this handle, -1 for none.
    int IndexOfWindow(platform::ui::WindowHandle handle) const;
    int LoopWindowIndex() const { return loopWindowIndex_; }
    int CtdWindowIndex() const { return ctdWindowIndex_; }

    // ---- window management ----
    // The new (or, for a CTD cast, reused) window; null when the file was refused or
    // could not be read (the user was told; no window is left behind).
    ISessionWindow* OpenSessionWindow(const OpenRequest& request);
    // Closes and deletes one window; false only when the user declined. Indexes of the
    // active, loop and CTD windows are left to the caller.
    bool CloseSessionWindow(int index, bool interactive);
    // Closes the window as the user does, then activates the first one left.
    void RemoveSessionWindow(ISessionWindow* window);
    void CloseAll();
    void UpdateLayout();
    void BuildStartPage();
    // The files of the open measurements for an archive; empty (after a message) when
    // they lie in different folders.
    std::vector<std::string> CollectArchiveFiles();

    HtmlWnd& StartPage() { return startPage_; }

    // ---- listeners of the sessions and the catalogue ----
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t, int32_t) override { return 0; }

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;
    void OnTimer(int id) override;

private:
    ISessionWindow* OpenCtdCast(const OpenRequest& request, const std::string& baseName);
    // Creates the window hidden and builds its views; false when either fails.
    bool CreateSessionWindow(ISessionWindow& window, bool hasDataFile, bool ctd);
    void Append(std::unique_ptr<ISessionWindow> window);
    // Tells the user when an opened measurement file holds no sample, or was cut off
    // before its recording was closed.
    void WarnIncompleteFile(Session& session, const std::string& path);
    void ShowFileError(const std::string& path);
    void Retire(std::unique_ptr<ISessionWindow> window);
    void PostRetiredCleanup();
    // Deletes the retired windows no longer busy; the others are looked at again later
    // (or, once this window is gone, with it).
    void DeleteRetired();
    void HideStatus(bool completely);
    void ClearCorrections(bool loop);

    Application& app_;
    ParameterCatalog& catalog_;
    ISessionWindowFactory* factory_ = nullptr;
    int loopWindowIndex_ = -1;
    int activeIndex_ = -1;
    int ctdWindowIndex_ = -1;
    HtmlWnd startPage_;
    std::vector<std::unique_ptr<ISessionWindow>> windows_;
    std::vector<SwcEventHandler*> listeners_;
    // Closed windows waiting for the message loop to come back before they are deleted.
    std::vector<std::unique_ptr<ISessionWindow>> retired_;
    static constexpr int kRetiredTimerId = 1;
    static constexpr uint32_t kRetiredRetryMs = 100;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool listeningToCatalog_ = false;
};

}  // namespace tessaro
