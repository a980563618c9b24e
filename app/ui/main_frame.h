// CMainFrame: the main window of Tessaro. This is its first form: the top-level
// window with the program's caption (string 128) and picture, the handler of the
// named commands, the first filter of the message loop and its idle handler. Its
// toolbars, session windows and panes come with the rest of the frame; until then
// its client area shows the program's picture and name, and a named command that has
// no target yet answers as handled and does nothing.
//
// Closing the frame (the title bar, or a close request it posts to itself) destroys
// it, and its destruction posts the quit that ends the application's message loop.
// User-interface thread only; the Application owns the frame and outlives it.
#pragma once

#include <cstdint>
#include <string>

#include "app/command_registry.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace tessaro {

class Application;

class CMainFrame : public platform::ui::Window,
                   public platform::ui::IMessageFilter,
                   public platform::ui::IIdleHandler,
                   public ICommandHandler {
public:
    // Posted to the frame to close it as the title bar's close does.
    static constexpr uint32_t kMsgCloseRequest = platform::ui::kMsgUser + 1;
    static constexpr int kCommandRestart = 42;

    explicit CMainFrame(Application& app);
    ~CMainFrame() override;

    // Creates the window at the default place and size and shows it.
    bool CreateFrame();
    // Asks the frame to close once the running message is done.
    void PostClose() { PostMessage(kMsgCloseRequest); }

    // Named command 42 "hRestart": the other user-interface mode is stored for the next
    // start, the application is asked to restart, and the frame closes.
    void ToggleUiModeAndRestart();

    // ICommandHandler: 1 for the numbers 1 to 42, 0 for any other.
    int OnCommand(int number, VexLib::CollectionData* arguments) override;
    // IMessageFilter: nothing is consumed yet.
    bool PreTranslateMessage(const platform::ui::Message& msg) override;
    // IIdleHandler: no idle work yet.
    bool OnIdle() override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnPaint(platform::ui::Graphics& g) override;
    int64_t OnMessage(uint32_t id, int64_t a, int64_t b, bool& handled) override;

private:
    Application& app_;
};

}  // namespace tessaro
