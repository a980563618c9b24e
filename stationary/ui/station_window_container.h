// StationWindowContainer: the stationary program's session-window container, the child
// of the main frame that holds one session window per measurement, connection or loaded
// CTD cast (each owning one StationSession). It shows exactly one of them over its client
// area, keeps the start page ("startup.htm") in front while none is open, and tells its
// SwcEventHandler listeners about changes. It is the stationary form of the moving-boat
// container (app/ui/session_window_container.h): the frame reaches both through
// ISessionWindowContainer; this one opens stationary files and casts and listens to
// stationary sessions.
//
// The session windows come from a factory (IStationWindowFactory); without one no window
// can be opened and an open request answers null after saying so on the log channel.
//
// Lifecycle: constructed with the application and the stationary catalogue -> its window
// created in the frame's area -> windows opened and closed -> window destroyed (every
// window closed) -> destructor. A closed window is deleted only after the message loop
// came back, so a window closed from a link of its own page touches nothing freed.
// User-interface thread only; no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/listeners.h"
#include "app/ui/session_host.h"
#include "base/listener_list.h"
#include "measurement/session_listeners.h"
#include "platform/ui/window.h"
#include "reports/ui/html_wnd.h"

namespace tessaro {

class Application;
class StationParameterCatalog;
class StationSession;
struct StartPageTexts;

// A session window of the stationary program, as the container needs it.
class IStationSessionWindow : public ISessionWindow {
public:
    virtual StationSession* GetStationSession() = 0;
    // The instrument link's kind; 3 and 8 are devices behind the Bluetooth modem.
    virtual int32_t LinkKind() const { return 0; }
    // Builds its views once its window exists; false stops the opening.
    virtual bool Prepare(bool openFile, bool intoActiveSession) { return true; }
    // A measurement continued from an incomplete file keeps no settings file.
    virtual bool ContinuedFromFile() const { return false; }
    // Writes the session's settings file (at close).
    virtual void WriteSettingsFile() {}
    // The session holds CTD casts; lastOfGroup: the last cast of a selection came.
    virtual void MarkCasts(bool lastOfGroup) {}
    // The live measurement has ended on the instrument (until it is opened again from
    // its file): reports may run on it while connected, processing tools may not.
    virtual bool MeasurementFinished() const { return false; }
    // The window closes: a data file it still records into is closed; tell: a file that
    // lacks records is told to the user.
    virtual void EndRecording(bool tell) {}
};

class IStationWindowFactory {
public:
    // Null when no window can be made.
    virtual std::unique_ptr<IStationSessionWindow> MakeStationWindow(
        Application& app, StationParameterCatalog& catalog, const std::string& path,
        const std::string& name) = 0;

protected:
    ~IStationWindowFactory() = default;
};

// What the frame's file and connection commands ask the container for.
struct StationOpenRequest {
    std::string path;  // the file, or "New Connection"
    int32_t reserved = 0;
    bool openFile = false;           // open the path as a stored measurement
    bool activate = false;           // activate, focus and lay out when ready
    bool intoActiveSession = false;  // load the file (a CTD cast) into the current window
    bool lastOfGroup = false;        // the last file of a multi-file selection
};

class StationWindowContainer final : public SessionEventHandler,
                                     public platform::ui::Window,
                                     public ISessionWindowContainer {
public:
    static constexpr const char* kNewConnection = "New Connection";
    static constexpr const char* kStartPageFile = "startup.htm";
    static constexpr uint8_t kBackground = 220;

    StationWindowContainer(Application& app, StationParameterCatalog& catalog,
                           const StartPageTexts& startPage);
    ~StationWindowContainer() override;
    StationWindowContainer(const StationWindowContainer&) = delete;
    StationWindowContainer& operator=(const StationWindowContainer&) = delete;

    // Not owned.
    void SetFactory(IStationWindowFactory* factory) { factory_ = factory; }

    // ---- ISessionWindowContainer ----
    int GetCount() const override { return static_cast<int>(windows_.size()); }
    // The shown window.
    int GetActiveIndex() const override { return shownIndex_; }
    ISessionWindow* GetAt(int index) override { return GetWindow(index); }
    void Activate(int index) override;
    void CloseActive() override { CloseSessionWindow(GetWindow(shownIndex_)); }
    void EndRecordings() override;
    bool FilterMessage(const platform::ui::Message& msg) override;
    void RefreshStartPage() override;
    void AddEventHandler(SwcEventHandler* handler) override { listeners_.Add(handler); }
    void RemoveEventHandler(SwcEventHandler* handler) override { listeners_.Remove(handler); }
    platform::ui::Window* CreateIn(platform::ui::Window& area) override;

    IStationSessionWindow* GetWindow(int index);
    // The window that receives CTD casts; -1 when there is none.
    int CurrentIndex() const { return currentIndex_; }
    int IndexOfWindow(platform::ui::WindowHandle handle) const;

    // The new (or, into the current session, the current) window; null when the file
    // could not be read (the user was told) or no window could be made.
    IStationSessionWindow* OpenSessionWindow(const StationOpenRequest& request);
    // Closes a window of the array; nothing for any other.
    void CloseSessionWindow(ISessionWindow* window);
    // Removes the window at that index (nothing outside the array); answers 1. tell: a
    // data file the window leaves incomplete is told to the user (a window the user
    // closes; the program's end only logs it).
    int DestroySessionWindow(int index, bool tell = false);
    // Lays the container out and shows the start page or the shown window.
    void Refresh();
    void LoadStartPage();
    HtmlWnd& StartPage() { return startPage_; }

    // Every listener in registration order.
    void RaiseEvent(int32_t event, int32_t a, int32_t b);
    // The sessions' events.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnPaint(platform::ui::Graphics& g) override;

private:
    IStationSessionWindow* LoadIntoCurrent(const StationOpenRequest& request);
    bool CreateSystemWindow(IStationSessionWindow& window);
    void Append(std::unique_ptr<IStationSessionWindow> window);
    void ShowFileError(const std::string& path);
    void HideStatus();
    void SetFrameTitle(const std::string& title);
    void Retire(std::unique_ptr<IStationSessionWindow> window);
    void CloseAll();

    Application& app_;
    StationParameterCatalog& catalog_;
    const StartPageTexts& startTexts_;
    IStationWindowFactory* factory_ = nullptr;
    int shownIndex_ = -1;
    int currentIndex_ = -1;
    HtmlWnd startPage_;
    std::vector<std::unique_ptr<IStationSessionWindow>> windows_;
    ListenerList<SwcEventHandler> listeners_;
    std::vector<std::unique_ptr<IStationSessionWindow>> retired_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The window name of a path: the text after its last "/" (or "\"), cut before its last dot.
std::string StationWindowName(const std::string& path);

}  // namespace tessaro
