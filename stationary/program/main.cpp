// The entry point of TessaroStationary: prepares the process (the toolkit, the library's
// debug console locks, the clock), builds the one Application on its stack with the
// stationary program's profile and runs it.
//
// The command line is not used. Scripts and tests drive a run through the environment
// as for Tessaro (see app/program/main.cpp): TESSARO_CLOSE_AFTER_MS, TESSARO_RUN_COMMAND,
// TESSARO_RUN_COMMANDS, TESSARO_SCREENSHOT, TESSARO_DIALOG_SCREENSHOT(_AFTER),
// TESSARO_ANSWER_DIALOGS, TESSARO_DIALOG_ENTRIES, TESSARO_UI_MODE, TESSARO_LANGUAGE, TESSARO_CONNECT_PORT
// ("<device>@<rate>": new connections take that port), TESSARO_TOOL_PAGE (the processing
// toolbox's page shown first, its index in the page combo), the file-dialog folders, and
// TESSARO_OPEN_FILES=<paths> ("|" between them): once the frame exists each is opened as
// the frame opens a chosen file, a ".ctd" cast into the current measurement (or a window
// of its own when there is none).
#include <charconv>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "base/time_base.h"
#include "link/debug_console.h"
#include "platform/kernel/process.h"
#include "platform/ui/application.h"
#include "stationary/ui/station_frame_commands.h"
#include "stationary/ui/station_session_window.h"
#include "stationary/ui/station_toolbox_window.h"
#include "stationary/ui/stationary_profile.h"
#include "stationary/ui/stationary_program.h"

namespace {

bool IsCtdCastPath(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".ctd") == 0;
}

void OpenStartupFiles(tessaro::StationFrameCommands& commands, const std::string& joined) {
    std::vector<std::string> paths;
    for (size_t from = 0; from <= joined.size();) {
        size_t to = joined.find('|', from);
        if (to == std::string::npos) to = joined.size();
        if (to > from) paths.push_back(joined.substr(from, to - from));
        from = to + 1;
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const bool cast = IsCtdCastPath(paths[i]);
        const bool lastCast = cast && (i + 1 == paths.size() || !IsCtdCastPath(paths[i + 1]));
        commands.OpenDataFile(paths[i], cast, lastCast);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit fails the write, which the recording reports, and ends nothing.
    platform::IgnoreFileSizeLimitSignal();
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
        const std::string openFiles = tessaro::TakeEnvironment("TESSARO_OPEN_FILES", true);
        app.SetFrameReady([&program, toolPage, openFiles](tessaro::Application& a) {
            program.Attach(*a.Frame());
            if (toolPage > 0 && program.Toolbox()) program.Toolbox()->SelectPage(toolPage);
            // Opened once the loop runs: a question a file raises is then answered by the
            // automation, and the close timer runs meanwhile.
            if (!openFiles.empty())
                platform::ui::Application::Instance()->Post([&program, openFiles] {
                    if (program.FileCommands())
                        OpenStartupFiles(*program.FileCommands(), openFiles);
                });
        });
        app.Init();
        app.Run();
    }
    return 0;
}
