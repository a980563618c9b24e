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
//                                 session windows once the loop runs, a ".ctd" file
//                                 as a cast into the CTD window; removed.
//   TESSARO_SESSION_PAGE=<kind>[@<ms>]  after the files are opened (or that many
//                                 milliseconds after the start), the active session window
//                                 shows its page of that kind (2304: "Navigation"), as
//                                 PageDown would reach it; removed.
//   TESSARO_GIS_FILE=<path>       a shapefile loaded as the track plots' background map
//                                 at start-up, as "Load GIS Shape File" does; removed.
//   TESSARO_SCREENSHOT=<file>     the main window is saved as a PNG once it is drawn;
//                                 removed from the environment like the command.
//   TESSARO_DIALOG_SCREENSHOT=<file>  the first modal dialog (one that TESSARO_RUN_COMMAND
//                                 opens) is saved as a PNG once it is drawn and then
//                                 cancelled; removed like the command.
//   TESSARO_DIALOG_SCREENSHOT_AFTER=[<id>@]<ms>  before that dialog is saved, its control
//                                 id is clicked (when given) and the dialog runs <ms>
//                                 longer, so it shows what it received; removed.
//   TESSARO_ANSWER_DIALOGS=1      every modal dialog is answered with its default button
//                                 and every message box with its default answer; removed.
//   TESSARO_UI_MODE=tablet|PC     stored as the user-interface mode before the mode
//                                 is decided (kept for the next start); removed.
//   TESSARO_LANGUAGE=<n>          stored as the language choice (its place in the
//                                 language menu) before the texts load; removed.
//   TESSARO_CONNECT_PORT=<port>[@<baud>]  new connections take this serial port (a
//                                 device path such as "/dev/pts/3" or a COM number, at
//                                 57600 baud unless given) without their dialogs; removed.
//   TESSARO_RUN_COMMANDS=<name>@<ms>,...  named commands raised that many milliseconds
//                                 after the start ("FileNewManual@300"); a key name
//                                 presses that key instead ("F5@6000", "PageDown",
//                                 "Ctrl+O@30000", "Ctrl+Alt+Shift+F1": modifiers "Ctrl+",
//                                 "Alt+", "Shift+" before F1-F12, PageUp, PageDown, Tab,
//                                 Enter, Escape, Backspace, Insert, Delete, an arrow, or a
//                                 letter or digit with Ctrl or Alt); "Shot:<file>" saves
//                                 the whole screen as a PNG then, "Tab:<index>" selects
//                                 that page of the active session window; removed. The
//                                 screenshot then waits for the last of them.
//   TESSARO_DIALOG_ENTRIES=<caption>:<id>=<text>;...|...  with TESSARO_ANSWER_DIALOGS,
//                                 the texts typed into the items of the dialog with that
//                                 caption before its default button ("Edge Inputs:1185=4";
//                                 "#<n>" picks entry n of a list);
//                                 removed.
//   TESSARO_OPEN_DIALOG_FOLDER=<folder>  every open-file dialog is answered with the
//                                 newest file below that folder that its filter takes;
//                                 removed.
//   TESSARO_SAVE_DIALOG_FOLDER=<folder>  every save dialog is answered with the name it
//                                 offers in that folder; removed.
//   TESSARO_SUMMARY_COMMAND=<id>@<ms>  the discharge summary window runs its command
//                                 (27253 the report, 27255 the text export) that many
//                                 milliseconds after the start; removed. With it:
//   TESSARO_SUMMARY_REPORT_PDF=<file>, TESSARO_SUMMARY_REPORT_SHOT=<file>,
//   TESSARO_RESULTS_SHOT=<file>   the report dialog prints into the PDF and is saved as
//                                 a PNG, the results dialog is saved; both then close.
#include <charconv>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/ui/application.h"
#include "app/ui/gis_shape_file.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_window.h"
#include "app/ui/session_window_container.h"
#include "base/time_base.h"
#include "dialogs/ui/discharge_tool_window.h"
#include "dialogs/ui/program_dialogs.h"
#include "dialogs/ui/session_dialogs.h"
#include "dialogs/ui/summary_commands.h"
#include "link/debug_console.h"
#include "platform/ui/application.h"
#include "reports/ui/discharge_summary_window.h"

namespace {

using tessaro::AutomationFromEnvironment;
using tessaro::TakeEnvironment;

// Runs the work once, that many milliseconds after Start.
class OneShot final : public platform::ui::Window {
public:
    void Start(int ms, std::function<void()> work) {
        work_ = std::move(work);
        if (Create(nullptr, {0, 0, 1, 1}, "", 0)) SetTimer(1, uint32_t(ms));
    }
    ~OneShot() override { Destroy(); }

protected:
    void OnTimer(int id) override {
        KillTimer(id);
        if (work_) work_();
    }

private:
    std::function<void()> work_;
};

// The windows of the libraries above the shell, handed to the frame once it exists:
// the discharge tool window and the discharge summary window over the frame's areas.
// They outlive the frame (their windows go with it) and are deleted after the
// application. Files named for the start open into the frame's session windows.
struct ProgramWindows {
    std::unique_ptr<tessaro::DischargeToolWindow> tools;
    std::unique_ptr<tessaro::DischargeSummaryWindow> summary;
    std::unique_ptr<tessaro::SummaryCommandAutomation> automation;
    OneShot summaryTimer;
    OneShot pageTimer;

    void Attach(tessaro::Application& app, const std::string& openFiles, int toolPage,
                int sessionPage, int sessionPageMs) {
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
        tools->SetCorrectionSources([&container] { return container.GetLoopSession(); },
                                    [&app] { return app.loopFileName; }, &app.SmbaResults());
        tools->SetCtdSource([&container] { return container.GetCtdSession(); });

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
        host.runReportCommand = [this, &app, &frame](int id) {
            tessaro::RunSummaryCommand(app, frame.Catalog(), *summary, id, automation.get());
        };
        // Ctrl+R: the report of the summary window's shown page.
        frame.SetHook(tessaro::FrameOp::kDischargeSummaryReport,
                      [this, &app, &frame](const std::string&, int) {
                          const int report = tessaro::DischargeSummaryWindow::kReport;
                          return tessaro::RunSummaryCommand(app, frame.Catalog(), *summary, report,
                                                            automation.get())
                                     ? 1
                                     : 0;
                      });
        summary->SetHost(std::move(host));
        tessaro::FrameServices frameServices = frame.Services();
        frameServices.clearPostProcessingSummary = [this] { summary->ClearPostProcessingList(); };
        frameServices.adminLevelChanged = [this](int level) { tools->SetAdminLevel(level); };
        frame.SetServices(std::move(frameServices));
        frame.SetToolWindowContents(tools.get(), summary.get());
        if (toolPage > 0) tools->SelectPage(toolPage);

        const std::string command = TakeEnvironment("TESSARO_SUMMARY_COMMAND", true);
        const size_t at = command.find('@');
        int id = 0, ms = 0;
        if (at != std::string::npos &&
            std::from_chars(command.data(), command.data() + at, id).ec == std::errc() &&
            std::from_chars(command.data() + at + 1, command.data() + command.size(), ms).ec ==
                std::errc()) {
            automation = std::make_unique<tessaro::SummaryCommandAutomation>();
            automation->reportPdf = TakeEnvironment("TESSARO_SUMMARY_REPORT_PDF", true);
            automation->reportShot = TakeEnvironment("TESSARO_SUMMARY_REPORT_SHOT", true);
            automation->resultsShot = TakeEnvironment("TESSARO_RESULTS_SHOT", true);
            summaryTimer.Start(ms, [this, id] { summary->RunCommand(id); });
        }

        for (size_t from = 0; from < openFiles.size();) {
            size_t to = openFiles.find('|', from);
            if (to == std::string::npos) to = openFiles.size();
            const std::string path = openFiles.substr(from, to - from);
            from = to + 1;
            if (path.empty()) continue;
            ui::Application::Instance()->Post([&container, path] {
                tessaro::OpenRequest request;
                request.path = path;
                // A ".ctd" file is a CTD cast for the container's CTD window.
                request.ctdCast = path.size() > 4 && path.compare(path.size() - 4, 4, ".ctd") == 0;
                request.ctdLast = request.ctdCast;
                request.hasDataFile = !request.ctdCast;
                request.activate = true;
                container.OpenSessionWindow(request);
            });
        }
        const auto showPage = [&container, sessionPage] {
            auto* window = dynamic_cast<tessaro::SessionWindow*>(container.GetActiveWindow());
            tessaro::Session* session = container.GetActiveSession();
            if (!window || !session) return;
            const int index = window->FindTab(sessionPage);
            if (window->SelectTabAt(index)) session->Notify(12, index, 0);
        };
        if (sessionPage != 0 && sessionPageMs >= 0) pageTimer.Start(sessionPageMs, showPage);
        else if (sessionPage != 0) ui::Application::Instance()->Post(showPage);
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
        // The Processing Toolbox page shown first (its index in the page combo).
        const std::string toolPageText = TakeEnvironment("TESSARO_TOOL_PAGE", true);
        int toolPage = 0;
        (void)std::from_chars(toolPageText.data(), toolPageText.data() + toolPageText.size(),
                              toolPage);
        const std::string gisFile = TakeEnvironment("TESSARO_GIS_FILE", true);
        const std::string pageText = TakeEnvironment("TESSARO_SESSION_PAGE", true);
        int page = 0, pageMs = -1;
        const auto pageEnd =
            std::from_chars(pageText.data(), pageText.data() + pageText.size(), page).ptr;
        if (pageEnd != pageText.data() + pageText.size() && *pageEnd == '@')
            (void)std::from_chars(pageEnd + 1, pageText.data() + pageText.size(), pageMs);
        app.SetGpsReceiverMaker(&tessaro::MakeGpsReceiverSetup);
        app.SetFrameReady(
            [&windows, openFiles, gisFile, toolPage, page, pageMs](tessaro::Application& a) {
                tessaro::InstallProgramDialogs(a, *a.Frame());
                if (!gisFile.empty()) tessaro::LoadGisShapeFile(a.Frame()->Catalog(), gisFile);
                windows.Attach(a, openFiles, toolPage, page, pageMs);
            });
        app.Init();
        app.Run();
    }
    return 0;
}
