// The application object: the one user-interface thread, its event loop, work posted
// from other threads, registered messages, the message-filter chain and idle hooks.
//
// Exactly one Application exists per process and it must be created, run and
// destroyed on the thread that becomes the user-interface thread. Post, PostMessage,
// PostQuit and RegisterMessage may be called from any thread; everything else only
// from the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/types.h"

namespace platform::ui {

class Window;

// Identifies a live window across threads; 0 is no window. A handle is never reused
// within a process, so a message posted to a destroyed window is simply dropped.
using WindowHandle = uint32_t;

// Message ids. Input messages use the classic keyboard and mouse numbers so that
// filters written for them read naturally; registered messages start at 0xC000.
inline constexpr uint32_t kMsgKeyDown = 0x100;
inline constexpr uint32_t kMsgKeyUp = 0x101;
inline constexpr uint32_t kMsgChar = 0x102;
inline constexpr uint32_t kMsgMouseMove = 0x200;
inline constexpr uint32_t kMsgLButtonDown = 0x201;
inline constexpr uint32_t kMsgLButtonUp = 0x202;
inline constexpr uint32_t kMsgLButtonDblClk = 0x203;
inline constexpr uint32_t kMsgRButtonDown = 0x204;
inline constexpr uint32_t kMsgRButtonUp = 0x205;
inline constexpr uint32_t kMsgMouseWheel = 0x20A;
// The mouse left the window (sent once per leave; position 0, 0).
inline constexpr uint32_t kMsgMouseLeave = 0x2A3;
inline constexpr uint32_t kMsgUser = 0x400;
inline constexpr uint32_t kMsgRegisteredFirst = 0xC000;

// Key codes of key messages (a) follow the virtual-key numbering: letters and digits
// are their upper-case ASCII codes.
inline constexpr int kKeyBack = 0x08;
inline constexpr int kKeyTab = 0x09;
inline constexpr int kKeyReturn = 0x0D;
inline constexpr int kKeyEscape = 0x1B;
inline constexpr int kKeySpace = 0x20;
inline constexpr int kKeyPrior = 0x21;
inline constexpr int kKeyNext = 0x22;
inline constexpr int kKeyEnd = 0x23;
inline constexpr int kKeyHome = 0x24;
inline constexpr int kKeyLeft = 0x25;
inline constexpr int kKeyUp = 0x26;
inline constexpr int kKeyRight = 0x27;
inline constexpr int kKeyDown = 0x28;
inline constexpr int kKeyInsert = 0x2D;
inline constexpr int kKeyDelete = 0x2E;
inline constexpr int kKeyPadPlus = 0x6B;
inline constexpr int kKeyPadMinus = 0x6D;
inline constexpr int kKeyF1 = 0x70;  // F1..F12 are consecutive
// The main keyboard's plus and minus keys, whatever the layout puts beside them.
inline constexpr int kKeyPlus = 0xBB;
inline constexpr int kKeyMinus = 0xBD;

// Modifier bits in b of key and mouse messages.
inline constexpr int64_t kModShift = 1;
inline constexpr int64_t kModControl = 2;
inline constexpr int64_t kModAlt = 4;

// A message as the filters and windows see it. For key messages a is the key code and
// b the modifiers; for mouse messages a packs x (low 32 bits) and y (high 32 bits) in
// client coordinates of the target and b the modifiers; a wheel message carries its
// delta (multiples of 120, signed) in the high 32 bits of b (WheelDelta).
struct Message {
    WindowHandle target = 0;
    uint32_t id = 0;
    int64_t a = 0;
    int64_t b = 0;
};

inline int WheelDelta(const Message& m) { return int32_t(uint64_t(m.b) >> 32); }

// Sees every key and mouse message and every posted message before its window does;
// answering true consumes it.
class IMessageFilter {
public:
    virtual bool PreTranslateMessage(const Message& msg) = 0;

protected:
    ~IMessageFilter() = default;
};

// Called when the loop has nothing left to do; answering true asks to be called
// again before the loop sleeps.
class IIdleHandler {
public:
    virtual bool OnIdle() = 0;

protected:
    ~IIdleHandler() = default;
};

class Application {
public:
    // Sets up the toolkit with the fixed style and font that keep layouts identical
    // everywhere. argc/argv must outlive the object.
    Application(int& argc, char** argv);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one instance, or null before construction / after destruction.
    static Application* Instance();

    // Runs the event loop until PostQuit; answers the quit code.
    int Run();
    // Ends Run (thread-safe). Inside a message pump the quit is seen there instead.
    void PostQuit(int code = 0);

    // Runs work on the user-interface thread, in posting order (thread-safe).
    void Post(std::function<void()> work);
    // From now on SIGINT and SIGTERM run the handler on the user-interface thread (once
    // per signal, from the loop) instead of ending the process; null gives them back
    // their default. False when the signals could not be taken.
    bool OnStopSignal(std::function<void()> handler);
    // Delivers a message to a window's OnMessage on the user-interface thread, after
    // the filter chain (thread-safe). False when the application is gone.
    bool PostMessage(WindowHandle target, uint32_t id, int64_t a = 0, int64_t b = 0);
    // Delivers a message at once (user-interface thread); answers OnMessage's result.
    int64_t SendMessage(WindowHandle target, uint32_t id, int64_t a = 0, int64_t b = 0);

    // The id of a message registered by name; the same name always gives the same id.
    static uint32_t RegisterMessage(const std::string& name);

    void AddMessageFilter(IMessageFilter* filter);
    void RemoveMessageFilter(IMessageFilter* filter);
    void AddIdleHandler(IIdleHandler* handler);
    void RemoveIdleHandler(IIdleHandler* handler);

    bool IsUiThread() const;

    // Runs the loop for up to ms milliseconds or until stop() answers true. While it
    // runs, key and mouse input for windows other than inputFor (and its children) is
    // dropped when inputFor is not null. A message box or modal dialog that opens
    // meanwhile (from posted work) takes its own input all the same, here and in
    // PumpEventsWithoutInput. Answers true when a quit request arrived meanwhile; that
    // request is consumed and does not end Run.
    bool PumpEvents(uint32_t ms, const Window* inputFor, const std::function<bool()>& stop);
    // Runs what arrives for up to ms milliseconds (one pass for 0) or until stop() answers
    // true, but no timer and no key or mouse input: windows repaint, and a window's close,
    // the stop signals and posted work and messages are handled; key and mouse input for
    // any window is dropped, as PumpEvents drops it for the windows it does not serve, and
    // timers fire once the caller is back in a loop of its own. For a wait that has no
    // window of its own up. Answers true when a quit request arrived meanwhile; that
    // request is consumed as in PumpEvents.
    bool PumpEventsWithoutInput(uint32_t ms, const std::function<bool()>& stop);
    // The code of the last quit request a PumpEvents or PumpEventsWithoutInput consumed
    // (for passing it on).
    int PumpedQuitCode() const;

    // Handles every event that is waiting now, without waiting for more.
    void ProcessPendingEvents();

    // The size of the primary screen in pixels.
    Size ScreenSize() const;
    // The modal dialog that takes the input now (the innermost one), or null.
    Window* ActiveModalWindow() const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
