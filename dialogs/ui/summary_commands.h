// The discharge summary window's report commands in the running program: 27253 shows the
// summary report (also the frame's Ctrl+R) and 27255 writes the ".dis" text summary.
// Both need a shown page of the summary window and an included transect in the
// post-processing list (else the warning 27088); the report also needs an active session
// window. When the last data file opened has a setup record of 150 bytes or less, the
// results dialog runs first, whatever it answers.
//
// The export asks for the name with the default extension "dis", so the save dialog's
// overwrite prompt sees the final name; a name not ending in ".dis" (any letter case)
// gets it. Every write is checked: a failed one shows 27030 and leaves no file.
// User-interface thread only; the application and the summary window outlive a run.
#pragma once

#include <string>

namespace platform::ui {
class Window;
}

namespace tessaro {

class Application;
class DischargeSummaryWindow;
class ParameterCatalog;

// Batch runs of the program: the report dialog prints itself into the PDF file and saves
// a screenshot of itself, then closes; the results dialog (when it comes) saves its
// screenshot and is cancelled. Empty names do nothing.
struct SummaryCommandAutomation {
    std::string reportPdf;
    std::string reportShot;
    std::string resultsShot;
};

// Runs command 27253 or 27255; false when a precondition stopped it (or for another id).
bool RunSummaryCommand(Application& app, ParameterCatalog& catalog, DischargeSummaryWindow& window,
                       int id, const SummaryCommandAutomation* automation = nullptr);

// "name" with ".dis" appended unless it already ends in ".dis", letter case ignored.
std::string WithDisExtension(const std::string& path);

}  // namespace tessaro
