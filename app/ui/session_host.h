// What the main frame needs of the session windows and of their container: the
// frame holds the container through this interface, so the frame's commands, keys,
// tab strip and cycling work the same for the real container and for a test's.
// User-interface thread only; the container outlives the frame's use of it (the frame
// forgets it with SetSessionWindows(nullptr)).
#pragma once

#include <cstdint>
#include <string>

#include "app/ui/frame_commands.h"
#include "platform/ui/application.h"

namespace platform::ui {
class Window;
}

namespace tessaro {

class SwcEventHandler;
class Session;

// One open measurement window.
class ISessionWindow {
public:
    virtual ~ISessionWindow() = default;

    // Runs one of the window's operations (SessionOp documents a and b).
    virtual void Run(SessionOp op, int32_t a, int32_t b) = 0;
    // The Session's measurement-method status (2 loop test, 3 SMBA test chosen).
    virtual int32_t MeasurementMethodStatus() const = 0;
    virtual std::string GetTitle() const = 0;
    // The Session's current process number, the image of its tab.
    virtual int32_t ProcessNumber() const = 0;
    // True while the Session's instrument link is live.
    virtual bool HasLiveLink() const = 0;
    // The window's tab pages.
    virtual int TabCount() const = 0;
    virtual int SelectedTab() const = 0;
    virtual void SelectTab(int index) = 0;
    // Session::Notify on the window's Session.
    virtual void NotifySession(int32_t event, int32_t a, int32_t b) = 0;

    // What the session-window container uses besides. A window without a Session or
    // without a window of its own answers null; the defaults do nothing.
    virtual Session* GetSession() { return nullptr; }
    // The path the window was made with ("New Connection" for a connection window).
    virtual std::string GetPath() const { return {}; }
    // The window itself: the container creates it as its child, places, shows and hides it.
    virtual platform::ui::Window* GetWindow() { return nullptr; }
    // Builds the pages, for a measurement (ctd clear) or for CTD casts; false stops the opening.
    virtual bool CreateViews(bool hasDataFile, bool ctd) { return true; }
    // Lays the visible window out again.
    virtual void UpdateLayout() {}
    // Closes the window's recording before it closes (tell: the user hears what it lacks).
    virtual void EndRecording(bool tell) {}
    // Ends a modem's data connection (Bluetooth-modem links only).
    virtual void DropModemLink() {}
    // The window's part of the message filter chain; true consumes.
    virtual bool FilterMessage(const platform::ui::Message&) { return false; }
    // True while one of the window's own operations runs (a connection pumping
    // messages): a closed window is then deleted only once it is over.
    virtual bool Busy() const { return false; }
};

class ISessionWindowContainer {
public:
    virtual int GetCount() const = 0;
    // -1 when no window is active.
    virtual int GetActiveIndex() const = 0;
    // Null for an index without a window.
    virtual ISessionWindow* GetAt(int index) = 0;
    virtual void Activate(int index) = 0;
    virtual void CloseActive() = 0;
    // The container's part of the message filter chain; true consumes.
    virtual bool FilterMessage(const platform::ui::Message& msg) = 0;
    virtual void RefreshStartPage() = 0;
    virtual void AddEventHandler(SwcEventHandler* handler) = 0;
    virtual void RemoveEventHandler(SwcEventHandler* handler) = 0;
    // The program's window is being closed by the user: each window ends what it
    // records while it still stands, telling the user what a file lacks.
    virtual void EndRecordings() {}

    ISessionWindow* Active() { return GetAt(GetActiveIndex()); }
    // Creates the container's window over the frame's area for it; null when the
    // container has no window of its own.
    virtual platform::ui::Window* CreateIn(platform::ui::Window& area) { return nullptr; }

protected:
    ~ISessionWindowContainer() = default;
};

}  // namespace tessaro
