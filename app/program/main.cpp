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
//   TESSARO_UI_MODE=tablet|PC     stored as the user-interface mode before the mode
//                                 is decided (kept for the next start); removed.
//   TESSARO_CONNECT_PORT=<port>[@<baud>]  new connections take this serial port (a
//                                 device path such as "/dev/pts/3" or a COM number, at
//                                 57600 baud unless given) without their dialogs; removed.
//   TESSARO_RUN_COMMANDS=<name>@<ms>,...  named commands raised that many milliseconds
//                                 after the start ("FileNewManual@300"); removed. The
//                                 screenshot then waits for the last of them.
#include <charconv>
#include <cstdlib>
#include <string>

#include "app/ui/application.h"
#include "dialogs/ui/session_dialogs.h"
#include "base/time_base.h"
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
    a.uiMode = TakeEnvironment("TESSARO_UI_MODE", true);
    a.connectPort = TakeEnvironment("TESSARO_CONNECT_PORT", true);
    const std::string timed = TakeEnvironment("TESSARO_RUN_COMMANDS", true);
    for (size_t at = 0; at < timed.size();) {
        size_t end = timed.find(',', at);
        if (end == std::string::npos) end = timed.size();
        const std::string item = timed.substr(at, end - at);
        const size_t sign = item.rfind('@');
        int when = 0;
        if (sign != std::string::npos) {
            const char* first = item.data() + sign + 1;
            const char* last = item.data() + item.size();
            const auto [stop, err] = std::from_chars(first, last, when);
            if (err == std::errc() && stop == last && when >= 0 && sign > 0)
                a.timedCommands.push_back({item.substr(0, sign), when});
        }
        at = end + 1;
    }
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
        app.SetGpsReceiverMaker(&tessaro::MakeGpsReceiverSetup);
        app.Init();
        app.Run();
    }
    return 0;
}
