// ToolWindowT: what the floating tool windows of the main frame (the discharge tool
// window, the discharge summary window) share. Closing one hides it and tells its
// owner (the main frame) with the registered message "Tessaro.ToolWindow.Close", so
// the owner lays its client area out again; its minimise command sends
// "Tessaro.ToolWindow.Minimize" with the tool window's handle.
//
// A window class derives from it beside platform::ui::Window and passes its close,
// system commands and commands on (OnToolClose, OnToolSysCommand, OnToolCommand).
// User-interface thread only; the owner window is not owned and must outlive the use.
#pragma once

#include <cstdint>

#include "platform/ui/application.h"
#include "platform/ui/types.h"
#include "platform/ui/window.h"

namespace tessaro {

template <class T>
class ToolWindowT {
public:
    // The window menu's "&Close" and the minimise command.
    static constexpr int kCommandClose = 32772;
    static constexpr int kCommandMinimize = 32787;
    // The system command that closes a window (a of kMsgSysCommand).
    static constexpr uint32_t kMsgSysCommand = 0x0112;
    static constexpr int64_t kScClose = 0xF060;

    static uint32_t CloseMessage() {
        return platform::ui::Application::RegisterMessage("Tessaro.ToolWindow.Close");
    }
    static uint32_t MinimizeMessage() {
        return platform::ui::Application::RegisterMessage("Tessaro.ToolWindow.Minimize");
    }

    // The window that receives the tool-window messages.
    platform::ui::Window* ownerWindow = nullptr;
    // Kept as the tool windows set them: the background colour, the window's kind (2
    // for the summary window) and a flag; nothing reads them.
    platform::ui::Color colour = platform::ui::Color::Rgb(255, 255, 255);
    int kind = 2;
    int flag = 1;

protected:
    // The window's close: only the owner is told (the window stays as it is).
    void OnToolClose() { Send(CloseMessage(), 0); }
    // A system command; true when handled (the close: hide, tell the owner).
    bool OnToolSysCommand(int64_t command) {
        if (command != kScClose) return false;
        HideAndTell();
        return true;
    }
    // A command; true for the close and minimise commands.
    bool OnToolCommand(int id) {
        if (id == kCommandClose) {
            HideAndTell();
            return true;
        }
        if (id == kCommandMinimize) {
            Send(MinimizeMessage(), static_cast<int64_t>(Self().Handle()));
            return true;
        }
        return false;
    }

private:
    platform::ui::Window& Self() { return static_cast<T&>(*this); }
    void HideAndTell() {
        Self().Show(false);
        Send(CloseMessage(), 0);
    }
    void Send(uint32_t message, int64_t a) {
        if (ownerWindow && ownerWindow->IsWindow()) ownerWindow->SendMessage(message, a, 0);
    }
};

}  // namespace tessaro
