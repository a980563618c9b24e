// The entry point of TessaroStationary: prepares the process (the toolkit, the library's
// debug console locks, the clock), builds the one Application on its stack with the
// stationary program's profile and runs it.
//
// The command line is not used. Scripts and tests drive a run through the environment
// as for Tessaro (see app/program/main.cpp): TESSARO_CLOSE_AFTER_MS, TESSARO_RUN_COMMAND,
// TESSARO_RUN_COMMANDS, TESSARO_SCREENSHOT, TESSARO_DIALOG_SCREENSHOT(_AFTER),
// TESSARO_ANSWER_DIALOGS, TESSARO_DIALOG_ENTRIES, TESSARO_UI_MODE, TESSARO_CONNECT_PORT
// ("<device>@<rate>": new connections take that port), TESSARO_TOOL_PAGE (the processing
// toolbox's page shown first, its index in the page combo) and the file-dialog folders.
#include <charconv>
#include <string>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "base/time_base.h"
#include "link/debug_console.h"
#include "platform/ui/application.h"
#include "stationary/ui/station_session_window.h"
#include "stationary/ui/station_toolbox_window.h"
#include "stationary/ui/stationary_profile.h"
#include "stationary/ui/stationary_program.h"

int main(int argc, char** argv) {
    platform::ui::Application toolkit(argc, argv);
    tessaro::AttachDebugConsole(nullptr);
    tessaro::InitClock(false);
    {
        tessaro::Application app(tessaro::StationaryProfile());
        tessaro::StationaryProgram program(app);
        tessaro::Automation automation = tessaro::AutomationFromEnvironment();
        // A named serial port: new connections take it without their dialogs.
        tessaro::ScanTableEntry port;
        if (!automation.connectPort.empty() &&
            tessaro::ParseSerialPortEntry(automation.connectPort, port))
            program.WindowFactory().prepare = [port](tessaro::StationSessionWindow& window) {
                window.SetPresetLink(port);
            };
        app.SetAutomation(std::move(automation));
        const std::string toolPageText = tessaro::TakeEnvironment("TESSARO_TOOL_PAGE", true);
        int toolPage = 0;
        (void)std::from_chars(toolPageText.data(), toolPageText.data() + toolPageText.size(),
                              toolPage);
        app.SetFrameReady([&program, toolPage](tessaro::Application& a) {
            program.Attach(*a.Frame());
            if (toolPage > 0 && program.Toolbox()) program.Toolbox()->SelectPage(toolPage);
        });
        app.Init();
        app.Run();
    }
    return 0;
}
