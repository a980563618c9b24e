/*
 * Runs the summary window's two report commands. RunSummaryCommand checks its conditions, may run
 * the results dialog, then builds one SummaryReport over the application's data and either shows
 * it in the report dialog or writes its text to a file the user names. In batch runs a dialog hook
 * answers the dialogs in the user's place; it is cleared before the command goes on to the save
 * dialog or returns from the report.
 */
#include "dialogs/ui/summary_commands.h"

#include <filesystem>

#include "app/ui/application.h"
#include "app/ui/session_window_container.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/ui/dlg_results.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/grab.h"
#include "platform/ui/message_box.h"
#include "reports/summary_report.h"
#include "reports/ui/discharge_summary_window.h"
#include "reports/ui/dlg_summary_report.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringNoTransect = 27088;
constexpr uint32_t kSummaryWarning = 27068;
constexpr uint32_t kStringOpenFailed = 27030;
constexpr uint32_t kStringError = 27031;
constexpr uint32_t kStringFilter = 27236;
constexpr uint32_t kStringSave = 27237;
constexpr uint16_t kShortSetupRecord = 150;
constexpr const char* kSummaryLogTag = "summary";

// The report gets pointers into the application, so it must not outlive it. List 0 is the same
// list RunSummaryCommand checks for included transects.
SummaryReportSources SourcesOf(Application& app) {
    SummaryReportSources s;
    s.transects = &app.Transects(0);
    s.siteInfo = &app.SiteInfo();
    s.compassCalText = app.compassCalResultText;
    s.systemTestText = app.systemTestResultText;
    s.loopFileName = app.loopFileName;
    s.smbaResults = &app.SmbaResults();
    return s;
}

// The automation's answers to the dialogs a command runs: the results dialog is saved
// and cancelled, the report printed into its PDF, saved and closed.
void SetAutomationHook(const SummaryCommandAutomation& a) {
    // The settings are captured by value, so the hook does not depend on the caller's structure
    // staying alive.
    ui::SetDialogHook([a](ui::Dialog& dialog) {
        ui::Application::Instance()->PumpEvents(300, nullptr, [] { return false; });
        if (auto* report = dynamic_cast<DlgSummaryReport*>(&dialog)) {
            if (!a.reportPdf.empty()) {
                report->Panel().Panel().SetPrintFileForTests(a.reportPdf);
                Log(LogLevel::Info, kSummaryLogTag, "printed %s: %d", a.reportPdf.c_str(),
                    report->Panel().Print());
            }
            if (!a.reportShot.empty()) ui::GrabToPng(dialog, a.reportShot);
        } else if (auto* results = dynamic_cast<DlgResults*>(&dialog)) {
            if (!a.resultsShot.empty()) ui::GrabToPng(dialog, a.resultsShot);
            results->ClickItem(DlgResults::kCancel);  // as the user cancels it
            // The results dialog ends through its own Cancel button, so it must not reach the
            // EndDialog call below.
            return;
        }
        // Reached by the report dialog once it has been printed and grabbed, and by any other
        // dialog, which is cancelled at once.
        dialog.EndDialog(ui::kIdCancel);
    });
}

}  // namespace

std::string WithDisExtension(const std::string& path) {
    // The length test keeps size() - 4 from wrapping around on short names. "Run.DIS" comes back
    // unchanged with its capitals, "run.txt" becomes "run.txt.dis" and "a" becomes "a.dis".
    if (path.size() >= 4) {
        std::string ext = path.substr(path.size() - 4);
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (ext == ".dis") return path;
    }
    return path + ".dis";
}

bool RunSummaryCommand(Application& app, ParameterCatalog& catalog, DischargeSummaryWindow& window,
                       int id, const SummaryCommandAutomation* automation) {
    if (id != DischargeSummaryWindow::kReport && id != DischargeSummaryWindow::kExportAscii)
        return false;
    if (!window.ShownPage()) return false;
    SessionWindowContainer* container = app.SessionWindows();
    ISessionWindow* active = container ? container->GetActiveWindow() : nullptr;
    // The export can do without an active session window; only the report insists on one.
    if (id == DischargeSummaryWindow::kReport && !active) return false;
    TransectList& list = app.Transects(0);
    // An empty list stops the command without a word, while a list whose transects are all
    // excluded brings the warning below.
    if (list.Count() == 0) return false;
    if (!SummaryReport::HasIncludedTransect(&list)) {
        LocalizerUi::MessageBoxFromStrings(&window, kStringNoTransect, kSummaryWarning, ui::kMbOk);
        return false;
    }
    // The results and report dialogs belong to the active session window when it has a toolkit
    // window, otherwise to the summary window.
    ui::Window* owner = active && active->GetWindow() ? active->GetWindow() : &window;
    if (automation) SetAutomationHook(*automation);
    if (app.GetDataFormatVersion() <= kShortSetupRecord) {
        DlgResults results(app);
        results.Run(owner);  // the command goes on whatever the answer
    }

    // Built after the results dialog has closed, so the sources are taken from the application as
    // that dialog left it.
    SummaryReport report(catalog, Application::GetSoftwareVersionText());
    report.SetSources(SourcesOf(app));
    if (id == DischargeSummaryWindow::kReport) {
        // Installed again so that it is in place for the report dialog, whatever the results
        // dialog did with it.
        if (automation) SetAutomationHook(*automation);
        DlgSummaryReport dlg(report, SummaryTemplatePath(app.GetProgramFolder()));
        dlg.Run(owner);
        if (automation) ui::SetDialogHook({});
        return true;
    }
    // Cleared before the save dialog, so from here on an automated export asks for its file name
    // like any other.
    if (automation) ui::SetDialogHook({});

    ui::SaveFileOptions options;
    options.title = Localizer::LoadStringUtf8(kStringSave);
    // The toolkit's filter shows the pattern after the description itself.
    std::string description = Localizer::LoadStringUtf8(kStringFilter, "(*.dis)");
    const std::string shown = " (*.dis)";
    // Cuts the pattern off the end: "Summary (*.dis)" becomes "Summary". The size test comes first
    // because the subtraction would wrap around on a shorter description.
    if (description.size() >= shown.size() &&
        description.compare(description.size() - shown.size(), shown.size(), shown) == 0)
        description.resize(description.size() - shown.size());
    // The filter offers "*.dis"; the name proposed is the first transect's (the pattern
    // itself is no name to save under).
    options.filter = description + "|*.dis|";
    options.defaultExtension = "dis";
    // Only the file name is proposed, without its folder: a first transect stored as
    // "data/run1.abc" gives "run1.dis". Without a first transect or its path, no name is
    // suggested.
    if (const TransectEntry* first = list.GetItem(0); first && !first->path.empty()) {
        std::filesystem::path name = std::filesystem::path(Utf16ToUtf8(first->path)).filename();
        name.replace_extension(".dis");
        options.suggestedName = name.string();
    }
    std::string path = ui::AskSaveFile(&window, options);
    if (path.empty()) return false;
    // Repeated on the answer because the user may have typed another extension or the dialog may
    // have added none.
    path = WithDisExtension(path);
    // A failed write is logged and shown with the path, and the command then answers false, just
    // as when the user cancels the save dialog.
    if (!WriteSummaryTextFile(path, report.TextFile())) {
        Log(LogLevel::Error, kSummaryLogTag, "could not write %s", path.c_str());
        LocalizerUi::MessageBox(&window, Localizer::LoadStringUtf8(kStringOpenFailed, path),
                                Localizer::LoadStringUtf8(kStringError), ui::kMbOk);
        return false;
    }
    return true;
}

}  // namespace tessaro
