/*
 * Runs the user interface on top of Qt: one application object owns the toolkit, receives what
 * other threads post, and shows key and mouse input to a chain of filters before widgets get it.
 * Posted work, messages and quit requests become Qt events for one hidden receiver, which runs
 * them on the UI thread; input is caught in notify and turned into the same message form. Nested
 * pumps and modal loops share a stack of input gates whose innermost entry decides what passes, so
 * pushes and pops must pair strictly. A quit request that arrives while a pump runs is handed to
 * that pump instead of ending the main loop.
 */
#include "platform/ui/application.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QSocketNotifier>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <clocale>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/stopwatch.h"
#include "platform/ui/ui_private.h"

namespace platform::ui {
namespace {

// Guards the one instance against posts from other threads during destruction.
std::mutex g_instanceMutex;
Application* g_instance = nullptr;

// Separate from the instance mutex, so names can be registered whether or not an application
// exists.
std::mutex g_registeredMutex;
std::map<std::string, uint32_t> g_registered;

// The types must stay distinct: AppObject::event picks its static_cast by the type alone.
const QEvent::Type kWorkEvent = static_cast<QEvent::Type>(QEvent::User + 1);
const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::User + 2);
const QEvent::Type kQuitEvent = static_cast<QEvent::Type>(QEvent::User + 3);

struct WorkEvent : QEvent {
    explicit WorkEvent(std::function<void()> w) : QEvent(kWorkEvent), work(std::move(w)) {}
    std::function<void()> work;
};

struct MessageEvent : QEvent {
    explicit MessageEvent(const Message& m) : QEvent(kMessageEvent), msg(m) {}
    Message msg;
};

struct QuitEvent : QEvent {
    explicit QuitEvent(int c) : QEvent(kQuitEvent), code(c) {}
    int code;
};

bool IsKeyEvent(QEvent::Type t) {
    return t == QEvent::KeyPress || t == QEvent::KeyRelease || t == QEvent::ShortcutOverride;
}

bool IsMouseEvent(QEvent::Type t) {
    return t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
           t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove || t == QEvent::Wheel;
}

}  // namespace

// Translates a Qt key to the program's key code, with 0 for a key that has none. Letters and
// function keys are mapped by offset, so Key_F3 gives kKeyF1 + 2 and the F codes must be
// consecutive. Qt reports the upper-case key for a letter whatever Shift does, so "a" and "A" both
// give 'A' and differ only in the modifiers.
int KeyCodeFromQt(int k, bool keypad) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return kKeyF1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return kKeyBack;
    case Qt::Key_Tab: case Qt::Key_Backtab: return kKeyTab;
    case Qt::Key_Return: case Qt::Key_Enter: return kKeyReturn;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_PageUp: return kKeyPrior;
    case Qt::Key_PageDown: return kKeyNext;
    case Qt::Key_End: return kKeyEnd;
    case Qt::Key_Home: return kKeyHome;
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_Insert: return kKeyInsert;
    case Qt::Key_Delete: return kKeyDelete;
    // Only plus and minus have codes of their own on the keypad; a keypad digit gives the same
    // code as the one in the main row.
    case Qt::Key_Plus: return keypad ? kKeyPadPlus : kKeyPlus;
    case Qt::Key_Equal: return kKeyPlus;  // the key that gives "+" with Shift
    case Qt::Key_Minus: return keypad ? kKeyPadMinus : kKeyMinus;
    case Qt::Key_Underscore: return kKeyMinus;
    default: return 0;
    }
}

// Keeps Shift, Control and Alt; other Qt flags, such as the keypad one, are dropped here, which is
// why KeyCodeFromQt gets the keypad state separately.
int64_t ModifiersFromQt(int m) {
    int64_t r = 0;
    if (m & Qt::ShiftModifier) r |= kModShift;
    if (m & Qt::ControlModifier) r |= kModControl;
    if (m & Qt::AltModifier) r |= kModAlt;
    return r;
}

// Receives posted work and messages, and filters input for the filter chain and
// for message pumps that only let one window's input through.
class AppObject : public QObject {
public:
    explicit AppObject(Application::Impl& impl) : impl_(impl) {}
    bool event(QEvent* e) override;
    bool FilterInput(QObject* obj, QEvent* e);

private:
    Application::Impl& impl_;
};

// Input is filtered where it enters delivery: the toolkit passes an ignored event on
// to the parents of its receiver inside this call, so each event is seen once.
class ToolkitApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Not owned. Null until the constructor has built the receiver and again before the destructor
    // deletes it; while null, input goes straight to the toolkit.
    AppObject* filter = nullptr;
    bool notify(QObject* receiver, QEvent* e) override {
        // Returning true tells Qt that the event was handled. The base notify is skipped, and with
        // it the passing on to parent widgets.
        if (filter && filter->FilterInput(receiver, e)) return true;
        return QApplication::notify(receiver, e);
    }
};

namespace {
// SIGINT and SIGTERM reach the loop through a pipe: the handler only writes a byte.
int g_stopPipe[2] = {-1, -1};
// Runs in signal context, where only async-signal-safe calls such as write are allowed. errno is
// restored because the signal may land between a failed system call and the code that reads its
// errno.
void OnStopSignalRaised(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_stopPipe[1], &byte, 1);
    errno = saved;
}
}  // namespace

struct Application::Impl {
    std::unique_ptr<ToolkitApplication> app;
    std::unique_ptr<QSocketNotifier> stopNotifier;
    std::function<void()> stopHandler;
    std::unique_ptr<AppObject> object;
    Qt::HANDLE uiThread = nullptr;
    std::vector<IMessageFilter*> filters;
    std::vector<IIdleHandler*> idlers;
    // Number of pumps now running, nested ones included. Above zero, a quit event sets pumpQuit
    // instead of leaving the main loop.
    int pumpDepth = 0;
    bool pumpQuit = false;
    int pumpQuitCode = 0;                 // the code of the quit request a pump consumed
    // The input each running pump lets through, innermost pump last: all (a null
    // window), one window and its children, or none. A modal loop opened inside a pump
    // that drops input lets all through to the toolkit, but not to the filter chain: the
    // program's keys (the frame's accelerators) do not run inside the wait.
    struct InputGate {
        const Window* window = nullptr;
        bool none = false;
        bool modalInWait = false;
    };
    std::vector<InputGate> inputFor;

    // Offers the message to the filters in the order they were added; the first that returns true
    // consumes it and ends the pass.
    bool RunFilters(const Message& m) {
        // A filter may remove itself while running: iterate over a copy.
        std::vector<IMessageFilter*> copy = filters;
        for (IMessageFilter* f : copy) {
            // The copy may still name a filter that an earlier one removed, and perhaps deleted,
            // during this pass, so the live list is asked before the call. A filter added
            // meanwhile is first called for the next message.
            if (std::find(filters.begin(), filters.end(), f) == filters.end()) continue;
            if (f->PreTranslateMessage(m)) return true;
        }
        return false;
    }

    // Filters run first and the handle is looked up only afterwards, since the window may have
    // gone while the message was queued or inside a filter. With no window left the message is
    // dropped.
    void Deliver(const Message& m) {
        if (RunFilters(m)) return;
        if (Window* w = Window::FromHandle(m.target)) {
            bool handled = false;
            WindowAccess::Message(*w, m.id, m.a, m.b, handled);
        }
    }

    void RunIdle() {
        // The same copy and check as in RunFilters: a handler may remove itself or others while
        // idle work runs.
        std::vector<IIdleHandler*> copy = idlers;
        for (IIdleHandler* h : copy)
            if (std::find(idlers.begin(), idlers.end(), h) != idlers.end()) h->OnIdle();
    }
};

bool AppObject::event(QEvent* e) {
    if (e->type() == kWorkEvent) {
        auto* we = static_cast<WorkEvent*>(e);
        if (we->work) we->work();
        return true;
    }
    if (e->type() == kMessageEvent) {
        impl_.Deliver(static_cast<MessageEvent*>(e)->msg);
        return true;
    }
    if (e->type() == kQuitEvent) {
        // Calling exit during a pump would end the loops beneath it while the pump's caller is
        // still waiting. The flag lets the pump finish, undo its gate and report the request to
        // its caller.
        if (impl_.pumpDepth > 0) {
            impl_.pumpQuit = true;  // the pump consumes it
            impl_.pumpQuitCode = static_cast<QuitEvent*>(e)->code;
        } else {
            QCoreApplication::exit(static_cast<QuitEvent*>(e)->code);
        }
        return true;
    }
    return QObject::event(e);
}

// Returns true to swallow the event and false to let the toolkit have it. The gate is checked
// first, then the filter chain, so dropped input never reaches a filter.
bool AppObject::FilterInput(QObject* obj, QEvent* e) {
    const QEvent::Type t = e->type();
    // Native input arrives at a QWindow before Qt sends it to a widget. Letting non-widgets
    // through means the event is judged once, at its widget, and makes the cast below valid.
    if (!obj->isWidgetType() || !(IsKeyEvent(t) || IsMouseEvent(t))) return false;
    // Qt sends ShortcutOverride ahead of the KeyPress for the same key, so filtering both would
    // show filters one keystroke twice. With it gone, a key event below is either a press or a
    // release.
    if (t == QEvent::ShortcutOverride) return false;
    auto* widget = static_cast<QWidget*>(obj);
    if (!impl_.inputFor.empty() && impl_.inputFor.back().none) return true;
    if (!impl_.inputFor.empty() && impl_.inputFor.back().modalInWait) return false;
    if (!impl_.inputFor.empty() && impl_.inputFor.back().window) {
        QWidget* allowed = NativeWidget(*impl_.inputFor.back().window);
        bool inside = false;
        // The walk follows parentWidget across top-level windows too, so a dialog parented to the
        // allowed window counts as inside it.
        for (const QWidget* p = widget; p; p = p->parentWidget())
            if (p == allowed) { inside = true; break; }
        if (!inside) return true;  // input for other windows is dropped while pumping
    }
    Window* target = WindowOfWidget(widget);
    Message m;
    // Input for a widget that belongs to no Window still goes through the filters, with target 0.
    m.target = target ? target->Handle() : 0;
    if (IsKeyEvent(t)) {
        auto* ke = static_cast<QKeyEvent*>(e);
        m.id = t == QEvent::KeyPress ? kMsgKeyDown : kMsgKeyUp;
        m.a = KeyCodeFromQt(ke->key(), (ke->modifiers() & Qt::KeypadModifier) != 0);
        m.b = ModifiersFromQt(ke->modifiers());
    } else {
        QPoint pos;
        Qt::KeyboardModifiers mods;
        if (t == QEvent::Wheel) {
            auto* we = static_cast<QWheelEvent*>(e);
            pos = we->position().toPoint();
            mods = we->modifiers();
            m.id = kMsgMouseWheel;
        } else {
            auto* me = static_cast<QMouseEvent*>(e);
            pos = me->position().toPoint();
            mods = me->modifiers();
            const bool right = me->button() == Qt::RightButton;
            switch (t) {
            case QEvent::MouseButtonPress: m.id = right ? kMsgRButtonDown : kMsgLButtonDown; break;
            case QEvent::MouseButtonRelease: m.id = right ? kMsgRButtonUp : kMsgLButtonUp; break;
            case QEvent::MouseButtonDblClick: m.id = kMsgLButtonDblClk; break;
            default: m.id = kMsgMouseMove; break;
            }
        }
        // Packs y into the upper and x into the lower 32 bits, relative to the receiving widget: x
        // = 5, y = 20 gives 0x0000001400000005. The casts to uint32_t keep a negative x from
        // sign-extending over y; a reader gets the signs back by casting both halves to int32_t.
        m.a = (int64_t(uint32_t(pos.y())) << 32) | uint32_t(pos.x());
        m.b = ModifiersFromQt(mods);
        // A wheel message also carries the vertical angle delta in the upper half of b, above the
        // modifiers; a delta of 120 adds 120 << 32.
        if (t == QEvent::Wheel)
            m.b |=
                int64_t(uint64_t(uint32_t(static_cast<QWheelEvent*>(e)->angleDelta().y())) << 32);
    }
    return impl_.RunFilters(m);
}

Application::Application(int& argc, char** argv) : impl_(std::make_unique<Impl>()) {
    impl_->app = std::make_unique<ToolkitApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");  // the toolkit took the user's locale: numbers keep a "."
    // One style, palette and font everywhere, so that layouts and pixels match on
    // every machine and in the headless tests.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        QApplication::setStyle(fusion);
        QApplication::setPalette(fusion->standardPalette());
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    // Closing the last window does not end Run; the loop ends through an exit call, such as the
    // one a quit event makes.
    QApplication::setQuitOnLastWindowClosed(false);
    impl_->uiThread = QThread::currentThreadId();
    impl_->object = std::make_unique<AppObject>(*impl_);
    impl_->app->filter = impl_->object.get();
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) {
        // aboutToBlock fires when the loop has nothing left to do and is about to sleep, so idle
        // handlers also run inside PumpEvents, which wakes often. With the receiver as context,
        // the connection ends when the receiver is deleted.
        QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, impl_->object.get(),
                         [this] { impl_->RunIdle(); });
    }
    // Published last, so that a thread which finds the instance can post to a receiver that
    // already exists.
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    g_instance = this;
}

// The order matters: signals are detached while the notifier can still be deleted under a live
// toolkit, then new posts are refused, and the filter pointer is cleared before its object goes.
// Deleting the receiver also discards events still queued for it.
Application::~Application() {
    OnStopSignal(nullptr);
    {
        std::lock_guard<std::mutex> lock(g_instanceMutex);
        g_instance = nullptr;
    }
    // Widgets whose deletion was deferred (windows destroyed inside their own
    // handlers) go now, while the toolkit still runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    impl_->app->filter = nullptr;
    impl_->object.reset();
    impl_->app.reset();
}

Application* Application::Instance() {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    return g_instance;
}

int Application::Run() { return QApplication::exec(); }

// Installs, replaces or, with an empty handler, removes the reaction to SIGINT and SIGTERM. The
// handler runs on the UI thread as ordinary loop work, so it is free of the limits of signal
// context. A replacement only swaps the function, as the notifier and signal actions are already
// in place.
bool Application::OnStopSignal(std::function<void()> handler) {
    if (!handler) {
        if (impl_->stopNotifier) {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            impl_->stopNotifier.reset();
        }
        impl_->stopHandler = nullptr;
        return true;
    }
    impl_->stopHandler = std::move(handler);
    if (impl_->stopNotifier) return true;
    // The pipe is made once and kept for later calls. Non-blocking matters at both ends: a full
    // pipe must not stall the signal handler, and the draining read below must stop when the pipe
    // is empty.
    if (g_stopPipe[0] < 0 && ::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    impl_->stopNotifier = std::make_unique<QSocketNotifier>(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(impl_->stopNotifier.get(), &QSocketNotifier::activated, impl_->object.get(), [this] {
        char bytes[16];
        // Empties the pipe first, or the notifier would fire again for old bytes. Three signals
        // that arrive before the loop gets here lead to one handler call.
        while (::read(g_stopPipe[0], bytes, sizeof bytes) > 0) {
        }
        if (impl_->stopHandler) impl_->stopHandler();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignalRaised;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets many interrupted system calls resume instead of failing with EINTR in code
    // that does not expect it.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

// Like the other posts, holds the mutex from the check until the event is queued, so the
// destructor cannot delete the receiver in between. postEvent only queues and takes ownership of
// the event, so no program code runs under the lock.
void Application::PostQuit(int code) {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance == this) QCoreApplication::postEvent(impl_->object.get(), new QuitEvent(code));
}

void Application::Post(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance == this)
        QCoreApplication::postEvent(impl_->object.get(), new WorkEvent(std::move(work)));
}

// True means queued, not delivered: the target is looked up only on delivery.
bool Application::PostMessage(WindowHandle target, uint32_t id, int64_t a, int64_t b) {
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance != this) return false;
    QCoreApplication::postEvent(impl_->object.get(), new MessageEvent(Message{target, id, a, b}));
    return true;
}

// Calls the window directly in the caller's thread and returns its result. Unlike a posted
// message, it passes no filters. The result is 0 when the handle has no window.
int64_t Application::SendMessage(WindowHandle target, uint32_t id, int64_t a, int64_t b) {
    Window* w = Window::FromHandle(target);
    if (!w) return 0;
    bool handled = false;
    return WindowAccess::Message(*w, id, a, b, handled);
}

// The same name gives the same id for the life of the process. Ids count up from
// kMsgRegisteredFirst by the size of the map, so the third new name gets kMsgRegisteredFirst + 2;
// this stays unique only as long as entries are not erased.
uint32_t Application::RegisterMessage(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_registeredMutex);
    auto it = g_registered.find(name);
    if (it != g_registered.end()) return it->second;
    const uint32_t id = kMsgRegisteredFirst + static_cast<uint32_t>(g_registered.size());
    g_registered.emplace(name, id);
    return id;
}

// Null and duplicates are ignored, so one removal is enough. The pointer is not owned: remove the
// filter before it is destroyed.
void Application::AddMessageFilter(IMessageFilter* f) {
    if (f && std::find(impl_->filters.begin(), impl_->filters.end(), f) == impl_->filters.end())
        impl_->filters.push_back(f);
}

void Application::RemoveMessageFilter(IMessageFilter* f) {
    impl_->filters.erase(std::remove(impl_->filters.begin(), impl_->filters.end(), f),
                         impl_->filters.end());
}

void Application::AddIdleHandler(IIdleHandler* h) {
    if (h && std::find(impl_->idlers.begin(), impl_->idlers.end(), h) == impl_->idlers.end())
        impl_->idlers.push_back(h);
}

void Application::RemoveIdleHandler(IIdleHandler* h) {
    impl_->idlers.erase(std::remove(impl_->idlers.begin(), impl_->idlers.end(), h),
                        impl_->idlers.end());
}

bool Application::IsUiThread() const { return QThread::currentThreadId() == impl_->uiThread; }

// Runs the loop until a quit request, a true stop() or the time-out, and returns true only for a
// quit, which the caller must then act on because the main loop has not seen it. At least one pass
// is made, and a slow handler can overrun ms. A null inputFor lets input for all windows through.
bool Application::PumpEvents(uint32_t ms, const Window* inputFor,
                             const std::function<bool()>& stop) {
    ++impl_->pumpDepth;
    impl_->inputFor.push_back({inputFor, false});
    // An outer pump may have a quit pending that its loop has not yet checked. It is set aside so
    // that this pump does not end at once, and put back below so that the outer one still sees it.
    const bool outerQuit = impl_->pumpQuit;
    impl_->pumpQuit = false;
    // Wakes the wait below at least every millisecond.
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(1);
    platform::Stopwatch watch;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if (impl_->pumpQuit) break;
        if (stop && stop()) break;
        if (watch.ElapsedMs() > ms) break;
    }
    wake.stop();
    const bool quit = impl_->pumpQuit;
    impl_->pumpQuit = outerQuit;
    impl_->inputFor.pop_back();
    --impl_->pumpDepth;
    return quit;
}

bool Application::PumpEventsWithoutInput(uint32_t ms, const std::function<bool()>& stop) {
    ++impl_->pumpDepth;
    // The none flag wins over the other gate fields in FilterInput, so key and mouse input is
    // swallowed before any filter sees it.
    impl_->inputFor.push_back({nullptr, true});
    const bool outerQuit = impl_->pumpQuit;
    impl_->pumpQuit = false;
    // The window system's events are taken, a window's close among them (the toolkit counts
    // it as input), and key and mouse input is dropped; timers do not fire. Without timers
    // the loop would not wake by itself, so it looks again every millisecond.
    platform::Stopwatch watch;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
        if (impl_->pumpQuit) break;
        if (stop && stop()) break;
        if (watch.ElapsedMs() >= ms) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool quit = impl_->pumpQuit;
    impl_->pumpQuit = outerQuit;
    impl_->inputFor.pop_back();
    --impl_->pumpDepth;
    return quit;
}

ModalInputScope::ModalInputScope() {
    // Only the user-interface thread runs modal loops; elsewhere there is nothing to open.
    Application* app = Application::Instance();
    if (!app || !app->IsUiThread()) return;
    std::vector<Application::Impl::InputGate>& gates = app->impl().inputFor;
    // Nested modal loops inherit the state: a dialog opened from a dialog inside a restricted pump
    // also keeps input from the filters. An unrestricted pump, or no pump, gives a gate that
    // changes nothing.
    const bool inWait =
        !gates.empty() && (gates.back().none || gates.back().window || gates.back().modalInWait);
    gates.push_back({nullptr, false, inWait});
    pushed_ = true;
}

// Pops the innermost gate without checking whose it is, so scopes and pumps must end in reverse
// order of their start.
ModalInputScope::~ModalInputScope() {
    if (!pushed_) return;
    if (Application* app = Application::Instance(); app && !app->impl().inputFor.empty())
        app->impl().inputFor.pop_back();
}

// Meaningful after a pump returned true; a later quit request taken by a pump overwrites it.
int Application::PumpedQuitCode() const { return impl_->pumpQuitCode; }

// Sets no gate and does not count as a pump: input obeys the innermost gate already there, and a
// quit event handled outside a pump goes to QCoreApplication::exit.
void Application::ProcessPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Null when no modal widget is active, and also when the active one belongs to no Window.
Window* Application::ActiveModalWindow() const {
    QWidget* modal = QApplication::activeModalWidget();
    return modal ? WindowOfWidget(modal) : nullptr;
}

// The full geometry of the primary screen, including areas that panels cover; a default Size when
// there is no screen.
Size Application::ScreenSize() const {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return {};
    const QRect r = s->geometry();
    return {r.width(), r.height()};
}

}  // namespace platform::ui
