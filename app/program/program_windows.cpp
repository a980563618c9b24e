/*
 * Sets up what the program adds to its frame and carries out the requests made for the start.
 * ProgramStartFromEnvironment turns environment text into a ProgramStart, and Attach uses it once
 * the frame exists. Attach builds the discharge tool and summary windows as children of the
 * frame's areas, then joins them to the container, the status display and the frame's hooks
 * through lambdas. Requests that need a running loop are posted or given to a DelayedWork timer.
 * The lambdas hold references to the application, frame and container and a pointer to this
 * ProgramWindows, so these must live as long as the hooks can be called.
 */
#include "app/program/program_windows.h"

#include <charconv>

#include "app/ui/application.h"
#include "app/ui/gis_shape_file.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_window.h"
#include "app/ui/session_window_container.h"
#include "dialogs/ui/discharge_tool_window.h"
#include "dialogs/ui/program_dialogs.h"
#include "dialogs/ui/session_dialogs.h"
#include "dialogs/ui/summary_commands.h"
#include "platform/ui/application.h"
#include "reports/ui/discharge_summary_window.h"

namespace tessaro {

ProgramStart ProgramStartFromEnvironment() {
    ProgramStart start;
    start.openFiles = TakeEnvironment("TESSARO_OPEN_FILES", true);
    // Text that is no number leaves toolPage at 0, and Attach then selects no page.
    const std::string toolPageText = TakeEnvironment("TESSARO_TOOL_PAGE", true);
    (void)std::from_chars(toolPageText.data(), toolPageText.data() + toolPageText.size(),
                          start.toolPage);
    start.gisFile = TakeEnvironment("TESSARO_GIS_FILE", true);
    const std::string pageText = TakeEnvironment("TESSARO_SESSION_PAGE", true);
    // The end pointer shows where the number stopped: "2304@5000" gives page 2304 and 5000 ms,
    // while "2304" alone leaves sessionPageMs at -1.
    const auto pageEnd =
        std::from_chars(pageText.data(), pageText.data() + pageText.size(), start.sessionPage).ptr;
    if (pageEnd != pageText.data() + pageText.size() && *pageEnd == '@')
        (void)std::from_chars(pageEnd + 1, pageText.data() + pageText.size(), start.sessionPageMs);
    return start;
}

void DelayedWork::Start(int ms, std::function<void()> work) {
    work_ = std::move(work);
    // The window exists only to receive the timer, so it has no parent, title or style. If it
    // cannot be created, the work never runs.
    if (Create(nullptr, {0, 0, 1, 1}, "", 0)) SetTimer(1, uint32_t(ms));
}

DelayedWork::~DelayedWork() { Destroy(); }

void DelayedWork::OnTimer(int id) {
    // The timer is killed before the work runs, so a further tick cannot start the work again
    // while it is still busy, for instance in a dialog's own loop.
    KillTimer(id);
    if (work_) work_();
}

// Defined here because the header only forward-declares the owned window types, and unique_ptr
// needs them complete to delete them.
ProgramWindows::ProgramWindows() = default;
ProgramWindows::~ProgramWindows() = default;

void ProgramWindows::Attach(Application& app, const ProgramStart& start) {
    InstallProgramDialogs(app, *app.Frame());
    if (!start.gisFile.empty()) LoadGisShapeFile(app.Frame()->Catalog(), start.gisFile);
    namespace ui = platform::ui;
    CMainFrame& frame = *app.Frame();
    SessionWindowContainer& container = *app.SessionWindows();

    tools_ = std::make_unique<DischargeToolWindow>(frame.Catalog(), app.Transects(0),
                                                   app.GetAdminMode());
    tools_->ownerWindow = &frame;
    ui::Window& toolArea = frame.DischargeToolWindow();
    tools_->Create(&toolArea, toolArea.GetClientRect(), "DischargeToolWindow",
                   ui::kStyleChild | ui::kStyleVisible);
    tools_->SetContainer(&container);
    ToolServices services;
    services.status = &app.StatusBridge();
    services.showStatus = [&app](const std::u16string& text, bool progress) {
        app.ShowStatus(text, false, progress, false);
    };
    services.hideStatus = [&app] { app.StatusDialog().Dialog().Hide(false); };
    tools_->SetServices(services);
    // The loop and CTD sessions are passed as functions, so the window asks for the session at the
    // time of use and not for the one present now.
    tools_->SetCorrectionSources([&container] { return container.GetLoopSession(); },
                                 [&app] { return app.loopFileName; }, &app.SmbaResults());
    tools_->SetCtdSource([&container] { return container.GetCtdSession(); });

    summary_ = std::make_unique<DischargeSummaryWindow>(frame.Catalog(), app.Transects(1),
                                                        app.Transects(0));
    summary_->ownerWindow = &frame;
    ui::Window& summaryArea = frame.DischargeSummaryWindow();
    summary_->Create(&summaryArea, summaryArea.GetClientRect(), "DischargeSummaryWindow",
                     ui::kStyleChild | ui::kStyleVisible);
    SummaryHost host;
    host.container = &container;
    host.loopTestLoaded = [&container] { return container.GetLoopSession() != nullptr; };
    host.smbaTestLoaded = [&app] { return app.SmbaResults().GetCount() > 0; };
    host.selectSessionTab = [&frame](int index) { frame.SelectSessionTab(index); };
    // The automation is read when the command runs, so the object made further down is still
    // found; without one the pointer is null.
    host.runReportCommand = [this, &app, &frame](int id) {
        RunSummaryCommand(app, frame.Catalog(), *summary_, id, automation_.get());
    };
    // Ctrl+R: the report of the summary window's shown page.
    frame.SetHook(FrameOp::kDischargeSummaryReport, [this, &app, &frame](const std::string&, int) {
        const int report = DischargeSummaryWindow::kReport;
        return RunSummaryCommand(app, frame.Catalog(), *summary_, report, automation_.get()) ? 1
                                                                                             : 0;
    });
    summary_->SetHost(std::move(host));
    // The frame's services are copied, two of them replaced and the whole set handed back, which
    // keeps the others as they were.
    FrameServices frameServices = frame.Services();
    frameServices.clearPostProcessingSummary = [this] { summary_->ClearPostProcessingList(); };
    frameServices.adminLevelChanged = [this](int level) { tools_->SetAdminLevel(level); };
    frame.SetServices(std::move(frameServices));
    frame.SetToolWindowContents(tools_.get(), summary_.get());
    if (start.toolPage > 0) tools_->SelectPage(start.toolPage);

    const std::string command = TakeEnvironment("TESSARO_SUMMARY_COMMAND", true);
    const size_t at = command.find('@');
    int id = 0, ms = 0;
    // Both numbers must parse: "27253@4000" runs command 27253 after 4000 ms. The output file
    // variables are taken only in that case.
    if (at != std::string::npos &&
        std::from_chars(command.data(), command.data() + at, id).ec == std::errc() &&
        std::from_chars(command.data() + at + 1, command.data() + command.size(), ms).ec ==
            std::errc()) {
        automation_ = std::make_unique<SummaryCommandAutomation>();
        automation_->reportPdf = TakeEnvironment("TESSARO_SUMMARY_REPORT_PDF", true);
        automation_->reportShot = TakeEnvironment("TESSARO_SUMMARY_REPORT_SHOT", true);
        automation_->resultsShot = TakeEnvironment("TESSARO_RESULTS_SHOT", true);
        summaryTimer_.Start(ms, [this, id] { summary_->RunCommand(id); });
    }

    // Empty parts are skipped, so "a||b" opens two files. Each path is captured by value because
    // its loop variable is gone when the posted work runs.
    for (size_t from = 0; from < start.openFiles.size();) {
        size_t to = start.openFiles.find('|', from);
        if (to == std::string::npos) to = start.openFiles.size();
        const std::string path = start.openFiles.substr(from, to - from);
        from = to + 1;
        if (path.empty()) continue;
        ui::Application::Instance()->Post([&container, path] {
            OpenRequest request;
            request.path = path;
            // A ".ctd" file is a CTD cast for the container's CTD window.
            request.ctdCast = path.size() > 4 && path.compare(path.size() - 4, 4, ".ctd") == 0;
            request.ctdLast = request.ctdCast;
            request.hasDataFile = !request.ctdCast;
            request.activate = true;
            container.OpenSessionWindow(request);
        });
    }
    // The page number is copied into the lambda, since start is only a reference and may be gone
    // by then. Nothing happens unless the active window is a SessionWindow with a session.
    const auto showPage = [&container, page = start.sessionPage] {
        auto* window = dynamic_cast<SessionWindow*>(container.GetActiveWindow());
        Session* session = container.GetActiveSession();
        if (!window || !session) return;
        const int index = window->FindTab(page);
        if (window->SelectTabAt(index)) session->Notify(12, index, 0);
    };
    // Without a time the page request is posted after those of the files, so it stands behind them
    // in the queue.
    if (start.sessionPage != 0 && start.sessionPageMs >= 0)
        pageTimer_.Start(start.sessionPageMs, showPage);
    else if (start.sessionPage != 0) ui::Application::Instance()->Post(showPage);
}

}  // namespace tessaro
