// ProcessingControlEventReceiver: the second base of every page of the discharge tool
// window. It registers the page with the session-window container, so the page follows
// the active session (the page overrides OnSwcEvent), and consumes the key-down
// messages that reach the page's window. The page unregisters when its window goes.
// User-interface thread only; the container outlives the page's window.
#pragma once

#include "app/ui/listeners.h"
#include "app/ui/session_host.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace tessaro {

template <class T>
class ProcessingControlEventReceiver : public SwcEventHandler, public platform::ui::Window {
public:
    explicit ProcessingControlEventReceiver(ISessionWindowContainer* c) : container(c) {
        if (container) container->AddEventHandler(this);
    }
    ~ProcessingControlEventReceiver() override {
        Unregister();
        Destroy();
    }
    void OnSwcEvent(int32_t, int32_t, int32_t) override {}

    ISessionWindowContainer* container = nullptr;

protected:
    bool OnKey(const platform::ui::KeyEvent& e) override {
        return e.message == platform::ui::kMsgKeyDown;
    }
    void OnDestroy() override { Unregister(); }

private:
    void Unregister() {
        if (container) container->RemoveEventHandler(this);
        container = nullptr;
    }
};

}  // namespace tessaro
