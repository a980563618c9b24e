/*
 * Runs the summary report and the .dis export for the active stationary session. The frame's hooks
 * ask for the active target at each command, the target is checked, and its session's state is
 * attached to a fresh report that either fills a dialog's pages or is written to a file. Both
 * commands answer 1 when carried out and 0 when refused; the export also answers 0 when cancelled
 * or failed.
 */
#include "stationary/ui/station_report_commands.h"

#include <algorithm>

#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "app/ui/main_frame.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/ui/summary_commands.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "reports/ui/dlg_summary_report.h"
#include "stationary/measurement/station_session.h"
#include "stationary/reports/station_summary_commands.h"
#include "stationary/ui/station_session_dialogs.h"
#include "stationary/ui/station_settings_windows.h"
#include "stationary/ui/station_window_container.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kStationReportCommandsLogTag = "summary";

// The null test comes first and guards what follows: StateOf and both commands dereference the
// session with no check of their own.
bool Allowed(const StationReportTarget& t) {
    return t.session && StationReportAllowed(t.connected, t.finished);
}

StationReportState StateOf(const StationReportTarget& t) {
    StationReportState state = ReportStateOf(*t.session);
    // The window's word on whether the measurement has finished replaces the one taken from the
    // session.
    state.finished = t.finished;
    return state;
}

}  // namespace

// Writes the report into a given HTML page, with no dialog and no check of the target: the caller
// supplies the state, texts included.
void FillStationReportPage(ui::HtmlDocument& page, StationParameterCatalog& catalog,
                           StationSession& session, const StationReportState& state) {
    StationSummaryReport report(catalog, kStationReportVersion);
    report.Attach(&session.Model().siteInfo, &session, state);
    HtmlReportPage view(page);
    report.FillReportPage(view);
}

StationReportTarget ActiveStationReportTarget(StationWindowContainer* container,
                                              platform::ui::Window& owner) {
    StationReportTarget target;
    IStationSessionWindow* window =
        container ? container->GetWindow(container->GetActiveIndex()) : nullptr;
    // With no container or no active window the target goes back as constructed, with no session
    // put into it.
    if (!window) return target;
    target.session = window->GetStationSession();
    target.connected = window->HasLiveLink();
    target.finished = window->MeasurementFinished();
    target.owner = window->GetWindow() ? window->GetWindow() : &owner;
    return target;
}

int RunStationSummaryReport(Application& app, StationParameterCatalog& catalog,
                            const StationReportTarget& target) {
    if (!Allowed(target)) return 0;
    StationSession& session = *target.session;
    StationReportState state = StateOf(target);
    if (StationNeedsResultsDialog(state.firmwareVersion)) {
        // The stationary results dialog writes both texts ("Not Loaded" when cancelled);
        // the report goes on whatever the answer.
        DlgStationResults results(state.compassCalText, state.systemTestText);
        results.Run(target.owner);
    } else {
        // No dialog on this path: both texts come from what the session and its setup already
        // hold.
        state.compassCalText =
            StationCompassCalText(session.Model().setup, session.compassCalibrationText);
        state.systemTestText = StationSystemTestText(session.Model().setup);
    }
    // The texts are the session's until the next report.
    app.compassCalResultText = state.compassCalText;
    app.systemTestResultText = state.systemTestText;

    StationSummaryReport report(catalog, kStationReportVersion);
    report.Attach(&session.Model().siteInfo, &session, state);
    // The dialog calls back into the report by reference; the report is declared first and so
    // outlives it, and Run ends before this function returns.
    DlgSummaryReport dialog([&report](IReportPage& page) { report.FillReportPage(page); },
                            SummaryTemplatePath(app.GetProgramFolder()));
    InstallStationReportLayout(dialog);
    dialog.Run(target.owner);
    return 1;
}

int RunStationDisExport(StationParameterCatalog& catalog, const StationReportTarget& target) {
    if (!Allowed(target)) return 0;
    ui::SaveFileOptions options;
    options.title = Localizer::LoadStringUtf8(kStrDisSaveTitle);
    // The toolkit's filter shows the pattern after the description itself.
    std::string description = Localizer::LoadStringUtf8(kStrDisFilter, "");
    while (!description.empty() && description.back() == ' ') description.pop_back();
    options.filter = description + "|*.dis|";
    // The measurement's own name (a pattern is no name to save under).
    std::string name = target.session->name;
    // A slash would read as a folder: a measurement named 12/3 is suggested as 12_3.dis. An empty
    // name suggests nothing rather than a bare extension.
    std::replace(name.begin(), name.end(), '/', '_');
    options.suggestedName = name.empty() ? std::string() : name + ".dis";
    options.defaultExtension = "dis";
    std::string path = ui::AskSaveFile(target.owner, options);
    if (path.empty()) return 0;
    path = WithDisExtension(path);

    StationSummaryReport report(catalog, kStationReportVersion);
    // The state comes straight from the target, since the export asks the user for no calibration
    // or test results.
    report.Attach(&target.session->Model().siteInfo, target.session, StateOf(target));
    std::string message;
    if (!ExportStationDis(report, path, &message)) {
        Log(LogLevel::Error, kStationReportCommandsLogTag, "could not write %s", path.c_str());
        LocalizerUi::MessageBox(target.owner, message,
                                Localizer::LoadStringUtf8(kStrDisErrorCaption), ui::kMbOk);
        return 0;
    }
    return 1;
}

// activeTarget is copied into each hook and called when the command runs, so the window active
// then is the one reported. The application and the catalogue are held by reference and must
// outlive the hooks.
void InstallStationReportCommands(Application& app, CMainFrame& frame,
                                  StationParameterCatalog& catalog,
                                  std::function<StationReportTarget()> activeTarget) {
    frame.SetHook(FrameOp::kDischargeSummaryReport,
                  [&app, &catalog, activeTarget](const std::string&, int) {
                      return RunStationSummaryReport(app, catalog, activeTarget());
                  });
    frame.SetHook(FrameOp::kDischargeSummaryExport,
                  [&catalog, activeTarget](const std::string&, int) {
                      return RunStationDisExport(catalog, activeTarget());
                  });
}

}  // namespace tessaro
