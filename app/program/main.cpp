// The entry point of Tessaro: prepares the process (the toolkit, the library's debug
// console locks, the clock), builds the one Application on its stack and runs it.
//
// The command line is not used. Scripts and tests drive a run without a person
// through the environment:
//   TESSARO_CLOSE_AFTER_MS=<ms>   the main window closes itself after that time (the
//                                 normal way out: settings are saved). A restarted
//                                 program inherits it.
//   TESSARO_RUN_COMMAND=<name>    a named command ("hRestart") is raised once the loop
//                                 runs; removed from the environment at once, so a
//                                 restarted program does not raise it again.
//   TESSARO_SCREENSHOT=<file>     the main window is saved as a PNG once it is drawn;
//                                 removed from the environment like the command.
//   TESSARO_DIALOG_SCREENSHOT=<file>  the first modal dialog (one that TESSARO_RUN_COMMAND
//                                 opens) is saved as a PNG once it is drawn and then
//                                 cancelled; removed like the command.
//   TESSARO_UI_MODE=tablet|PC     stored as the user-interface mode before the mode
//                                 is decided (kept for the next start); removed.
#include <charconv>
#include <cstdlib>
#include <string>

#include "app/ui/application.h"
#include "base/time_base.h"
#include "dialogs/ui/program_dialogs.h"
#include "link/debug_console.h"
#include "platform/ui/application.h"

namespace {

std::string TakeEnvironment(const char* name, bool remove) {
    const char* value = std::getenv(name);
    std::string text = value ? value : "";
    if (remove) unsetenv(name);
    return text;
}

tessaro::Automation AutomationFromEnvironment() {
    tessaro::Automation a;
    const std::string close = TakeEnvironment("TESSARO_CLOSE_AFTER_MS", false);
    int ms = -1;
    const auto [end, ec] = std::from_chars(close.data(), close.data() + close.size(), ms);
    if (!close.empty() && ec == std::errc() && end == close.data() + close.size() && ms >= 0)
        a.closeAfterMs = ms;
    a.command = TakeEnvironment("TESSARO_RUN_COMMAND", true);
    a.screenshot = TakeEnvironment("TESSARO_SCREENSHOT", true);
    a.dialogShot = TakeEnvironment("TESSARO_DIALOG_SCREENSHOT", true);
    a.uiMode = TakeEnvironment("TESSARO_UI_MODE", true);
    return a;
}

}  // namespace

int main(int argc, char** argv) {
    platform::ui::Application toolkit(argc, argv);
    tessaro::AttachDebugConsole(nullptr);
    tessaro::InitClock(false);
    {
        tessaro::Application app;
        app.SetAutomation(AutomationFromEnvironment());
        app.SetFrameReady([](tessaro::Application& a) { tessaro::InstallProgramDialogs(a, *a.Frame()); });
        app.Init();
        app.Run();
    }
    return 0;
}
