// The stationary program's discharge summary commands in the running program: the
// summary report (the frame's Ctrl+R and the summary window's report button) shows the
// stationary report page in the summary report dialog, and the ".dis" export writes its
// text file. Both act on the active session window's measurement when it is not
// connected, or its live measurement has ended; otherwise they do nothing and show
// nothing. With firmware 2.30 or older the report first runs the results dialog (the
// user opens a compass calibration and a system test file); newer firmware has its
// results in the set-up and the report texts are made from them.
//
// The report page comes from "<program folder>Resources/Reports/summary.htm", the
// program's own template. User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "stationary/reports/station_summary_report.h"

namespace platform::ui {
class HtmlDocument;
class Window;
}  // namespace platform::ui

namespace tessaro {

class Application;
class CMainFrame;
class StationParameterCatalog;
class StationSession;
class StationWindowContainer;

// The measurement a command acts on and the window it is shown over.
struct StationReportTarget {
    StationSession* session = nullptr;
    bool connected = false;
    bool finished = false;
    platform::ui::Window* owner = nullptr;
};

// The measurement of the container's shown window, shown over that window (over owner
// when it has none); an empty target without a shown window or a container.
StationReportTarget ActiveStationReportTarget(StationWindowContainer* container,
                                              platform::ui::Window& owner);

// Fills the loaded template with the report of the target's measurement (its site
// information and state).
void FillStationReportPage(platform::ui::HtmlDocument& page, StationParameterCatalog& catalog,
                           StationSession& session, const StationReportState& state);

// 1 when the report dialog was shown.
int RunStationSummaryReport(Application& app, StationParameterCatalog& catalog,
                            const StationReportTarget& target);
// 1 when the file was written; the user's cancel and a refused target give 0 silently,
// a file that cannot be written shows "Error opening output file".
int RunStationDisExport(StationParameterCatalog& catalog, const StationReportTarget& target);

// The frame's report commands (Ctrl+R and the toolbar's report and export buttons) on
// the measurement activeTarget answers at the time of the command.
void InstallStationReportCommands(Application& app, CMainFrame& frame,
                                  StationParameterCatalog& catalog,
                                  std::function<StationReportTarget()> activeTarget);

}  // namespace tessaro
