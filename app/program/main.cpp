// The entry point of Tessaro: prepares the process (the toolkit, the library's debug
// console locks, the clock), builds the one Application on its stack and runs it.
//
// The command line is not used. Scripts and tests drive a run without a person
// through the environment:
//   TESSARO_CLOSE_AFTER_MS=<ms>   the main window closes itself after that time (the
//                                 normal way out: settings are saved). A restarted
//                                 program inherits it.
//   TESSARO_RUN_COMMAND=<names>   named commands ("hRestart", or several separated by
//                                 ",") are raised once the loop runs; removed from the
//                                 environment at once, so a restarted program does not
//                                 raise them again.
//   TESSARO_OPEN_FILES=<paths>    measurement files (separated by "|") opened into
//                                 session windows once the loop runs; removed.
//   TESSARO_SESSION_PAGE=<kind>   after the files are opened, the active session window
//                                 shows its page of that kind (2304: "Navigation"), as
//                                 PageDown would reach it; removed.
//   TESSARO_GIS_FILE=<path>       a shapefile loaded as the track plots' background map
//                                 at start-up, as "Load GIS Shape File" does; removed.
//   TESSARO_SCREENSHOT=<file>     the main window is saved as a PNG once it is drawn;
//                                 removed from the environment like the command.
//   TESSARO_DIALOG_SCREENSHOT=<file>  the first modal dialog (one that TESSARO_RUN_COMMAND
//                                 opens) is saved as a PNG once it is drawn and then
//                                 cancelled; removed like the command.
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
#include <memory>
#include <string>

#include "app/ui/application.h"
#include "app/ui/gis_shape_file.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_window.h"
#include "app/ui/session_window_container.h"
#include "dialogs/ui/session_dialogs.h"
#include "base/time_base.h"
#include "dialogs/ui/discharge_tool_window.h"
#include "dialogs/ui/program_dialogs.h"
#include "link/debug_console.h"
#include "platform/ui/application.h"
#include "reports/ui/discharge_summary_window.h"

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

// The windows of the libraries above the shell, handed to the frame once it exists:
// the discharge tool window and the discharge summary window over the frame's areas.
// They outlive the frame (their windows go with it) and are deleted after the
// application. Files named for the start open into the frame's session windows.
struct ProgramWindows {
    std::unique_ptr<tessaro::DischargeToolWindow> tools;
    std::unique_ptr<tessaro::DischargeSummaryWindow> summary;

    void Attach(tessaro::Application& app, const std::string& openFiles, int page) {
        namespace ui = platform::ui;
        tessaro::CMainFrame& frame = *app.Frame();
        tessaro::SessionWindowContainer& container = *app.SessionWindows();

        tools = std::make_unique<tessaro::DischargeToolWindow>(frame.Catalog(), app.Transects(0),
                                                               app.GetAdminMode());
        tools->ownerWindow = &frame;
        ui::Window& toolArea = frame.DischargeToolWindow();
        tools->Create(&toolArea, toolArea.GetClientRect(), "DischargeToolWindow",
                      ui::kStyleChild | ui::kStyleVisible);
        tools->SetContainer(&container);
        tessaro::ToolServices services;
        services.status = &app.StatusBridge();
        services.showStatus = [&app](const std::u16string& text, bool progress) {
            app.ShowStatus(text, false, progress, false);
        };
        services.hideStatus = [&app] { app.StatusDialog().Dialog().Hide(false); };
        tools->SetServices(services);

        summary = std::make_unique<tessaro::DischargeSummaryWindow>(
            frame.Catalog(), app.Transects(1), app.Transects(0));
        summary->ownerWindow = &frame;
        ui::Window& summaryArea = frame.DischargeSummaryWindow();
        summary->Create(&summaryArea, summaryArea.GetClientRect(), "DischargeSummaryWindow",
                        ui::kStyleChild | ui::kStyleVisible);
        tessaro::SummaryHost host;
        host.container = &container;
        host.loopTestLoaded = [&container] { return container.GetLoopSession() != nullptr; };
        host.smbaTestLoaded = [&app] { return app.SmbaResults().GetCount() > 0; };
        host.selectSessionTab = [&frame](int index) { frame.SelectSessionTab(index); };
        summary->SetHost(std::move(host));
        frame.SetToolWindowContents(tools.get(), summary.get());

        for (size_t from = 0; from < openFiles.size();) {
            size_t to = openFiles.find('|', from);
            if (to == std::string::npos) to = openFiles.size();
            const std::string path = openFiles.substr(from, to - from);
            from = to + 1;
            if (path.empty()) continue;
            ui::Application::Instance()->Post([&container, path] {
                tessaro::OpenRequest request;
                request.path = path;
                request.hasDataFile = true;
                request.activate = true;
                container.OpenSessionWindow(request);
            });
        }
        if (page != 0)
            ui::Application::Instance()->Post([&container, page] {
                auto* window = dynamic_cast<tessaro::SessionWindow*>(container.GetActiveWindow());
                tessaro::Session* session = container.GetActiveSession();
                if (!window || !session) return;
                const int index = window->FindTab(page);
                if (window->SelectTabAt(index)) session->Notify(12, index, 0);
            });
    }
};

}  // namespace

int main(int argc, char** argv) {
    platform::ui::Application toolkit(argc, argv);
    tessaro::AttachDebugConsole(nullptr);
    tessaro::InitClock(false);
    ProgramWindows windows;
    {
        tessaro::Application app;
        app.SetAutomation(AutomationFromEnvironment());
        const std::string openFiles = TakeEnvironment("TESSARO_OPEN_FILES", true);
        const std::string gisFile = TakeEnvironment("TESSARO_GIS_FILE", true);
        const std::string pageText = TakeEnvironment("TESSARO_SESSION_PAGE", true);
        int page = 0;
        std::from_chars(pageText.data(), pageText.data() + pageText.size(), page);
        app.SetGpsReceiverMaker(&tessaro::MakeGpsReceiverSetup);
        app.SetFrameReady([&windows, openFiles, gisFile, page](tessaro::Application& a) {
            tessaro::InstallProgramDialogs(a, *a.Frame());
            if (!gisFile.empty()) tessaro::LoadGisShapeFile(a.Frame()->Catalog(), gisFile);
            windows.Attach(a, openFiles, page);
        });
        app.Init();
        app.Run();
    }
    return 0;
}
