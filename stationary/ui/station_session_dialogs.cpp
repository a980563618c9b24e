/*
 * Runs the modal dialogs that the session commands of a stationary measurement open, after
 * RunStationSessionDialog has checked the context and picked one function for the operation.
 * Functions that cannot work without the instrument start with RequireLink and return 0 when the
 * link is not open. The three settings editors also run without a link: they snapshot the set-up,
 * let the dialog change the session in place, and after OK pass the snapshot to Apply, which hands
 * both states to the session rules. The editors answer with the OK or Cancel id, while setting the
 * time and the template operations answer with 1 or 0.
 */
#include "stationary/ui/station_session_dialogs.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/tablet_mode.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/safe_file_name.h"
#include "base/text.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/beam_check.h"
#include "dialogs/gps_receiver_setup.h"
#include "dialogs/ui/dlg_beam_check.h"
#include "dialogs/ui/dlg_gps_app.h"
#include "dialogs/ui/dlg_session_choices.h"
#include "dialogs/ui/dlg_set_time.h"
#include "dialogs/ui/dlg_system_test.h"
#include "dialogs/ui/setup_dialog_helpers.h"
#include "measurement/system_connection.h"
#include "measurement/system_test.h"
#include "platform/kernel/folders.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/system.h"
#include "reports/ui/dlg_summary_report.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_data_collector.h"
#include "stationary/measurement/station_session.h"
#include "stationary/measurement/station_session_commands.h"
#include "stationary/ui/dlg_station_system.h"
#include "stationary/ui/station_settings_windows.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr const char* kStationSessionDialogsLogTag = "station-dialogs";
constexpr uint32_t kCheckConnection = 25158;
constexpr uint32_t kConnectionError = 25159;
constexpr uint32_t kGpsNotFound = 27049;
constexpr uint32_t kGpsError = 26141;
constexpr uint32_t kStringOk = 25001;
constexpr uint32_t kStringCancel = 25002;
constexpr uint32_t kStringSave = 27237;
constexpr uint32_t kStringSelectFiles = 27233;
constexpr uint32_t kStringWarningCaption = 27068;
// A name chosen to save under that holds a wildcard: "%1" the name.
constexpr uint32_t kStringWildcardFileName = 29935;
constexpr char kSiteInfoSaveFilter[] =
    "Site Information Template Files (*.stasiteinfo)|*.stasiteinfo|";
constexpr char kSiteInfoOpenFilter[] = "(*.stasiteinfo;*.stasiteinfo)|*.stasiteinfo;*.stasiteinfo|";

// An entry captioned "Depth" with the metric unit "m" gives "Depth (m)" when the unit is asked
// for. An id without an entry gives an empty string, and an entry without a unit keeps its bare
// caption.
std::string StationSessionDialogsLabel(const StationParameterCatalog& catalog, int32_t id,
                                       bool withUnit) {
    const SetupEntry* entry = catalog.SetupEntries().FindSetupEntry(id);
    if (!entry) return {};
    std::string text = Utf16ToUtf8(catalog.SetupCaption(id, false));
    if (withUnit) {
        // Whatever is not metric takes the English unit. The reference points into the entry, so
        // nothing is copied until the text is appended.
        const std::u16string& unit =
            catalog.unitSystem == kUnitsMetric ? entry->metricUnit : entry->englishUnit;
        if (!unit.empty()) text += " (" + Utf16ToUtf8(unit) + ")";
    }
    return text;
}

// "Discharge Display Settings" on the stationary set-up (the moving-boat dialog's form).
class StationDisplaySettings final : public ui::Dialog {
public:
    using D = DlgDisplaySettings;
    // Both objects are borrowed and must outlive the dialog. The set-up is the caller's own, so OK
    // changes it directly.
    StationDisplaySettings(StationParameterCatalog& catalog, StationSetupModel& setup)
        : catalog_(catalog), setup_(setup) {}
    // Destroyed here, while the object is still of this class; from the base destructor a virtual
    // call would no longer reach the overrides below.
    ~StationDisplaySettings() override { Destroy(); }
    int Run(ui::Window* owner) { return DoModal(owner, D::Template()); }

protected:
    // The lists are filled before a choice is selected, because a selection is a position in the
    // list and means nothing while the list is empty.
    bool OnInitDialog() override {
        CenterOnParent();
        SetItemText(ui::kIdOk, Localizer::LoadStringUtf8(kStringOk));
        SetItemText(ui::kIdCancel, Localizer::LoadStringUtf8(kStringCancel));
        SetItemText(D::kCoordLabel, StationSessionDialogsLabel(catalog_, 20004, false));
        SetItemText(D::kTrackLabel, StationSessionDialogsLabel(catalog_, 20005, false));
        SetItemText(D::kDepthLabel, StationSessionDialogsLabel(catalog_, 20007, false));
        FillChoiceCombo(*this, D::kCoord,
                        catalog_.ChoiceTexts(StationChoiceList::kCoordinateSystem));
        FillChoiceCombo(*this, D::kTrack, catalog_.ChoiceTexts(StationChoiceList::kTrackReference));
        FillChoiceCombo(*this, D::kDepth, catalog_.ChoiceTexts(StationChoiceList::kDepthReference));
        ApplyTabletItemHeight(*this, {D::kCoord, D::kTrack, D::kDepth}, true);
        // The stored choice arrives as list positions, and OK stores positions again. The order of
        // the catalogue's choice texts must therefore stay in step with what the load and store
        // functions expect.
        const StationDisplayChoice c = LoadStationDisplayChoice(setup_);
        SetCurSel(D::kCoord, c.coordinateSystem);
        SetCurSel(D::kTrack, c.track);
        SetCurSel(D::kDepth, c.depthReference);
        return true;
    }
    // The combos are read only on OK, so Cancel leaves the set-up as it was. Other commands go on
    // to the base class.
    bool OnCommand(int id, int code) override {
        if (id == ui::kIdOk) {
            // Stored before the dialog ends, so the set-up already holds the new choice when Run
            // returns. The braces fill the choice by position: coordinate system, track, depth.
            StoreStationDisplayChoice(
                setup_, {GetCurSel(D::kCoord), GetCurSel(D::kTrack), GetCurSel(D::kDepth)});
            EndDialog(ui::kIdOk);
            return true;
        }
        if (id == ui::kIdCancel) {
            EndDialog(ui::kIdCancel);
            return true;
        }
        return Dialog::OnCommand(id, code);
    }

private:
    StationParameterCatalog& catalog_;
    StationSetupModel& setup_;
};

// The link counts as open only with all three pointers set. The instrument commands below use them
// without a test of their own and rely on this one.
bool LinkOpen(const StationDialogContext& c) { return c.connection && c.collector && c.link; }

// Tells the user about a missing link itself, so a caller only has to return 0 on false.
bool RequireLink(const StationDialogContext& c) {
    if (LinkOpen(c)) return true;
    LocalizerUi::MessageBoxFromStrings(c.owner, kCheckConnection, kConnectionError,
                                       ui::kMbOk | ui::kMbIconWarning);
    return false;
}

// Captures the three pointers by value, so the function does not depend on the context, but the
// connection, stream and application must live as long as it is kept. It tests none of them, so it
// may be called only after RequireLink.
std::function<bool()> Reconnect(const StationDialogContext& c) {
    return [connection = c.connection, link = c.link, app = c.app] {
        return connection->Connect(link, &app->StatusBridge());
    };
}

// The result is 1 only when the time was really set; a missing link and a sequence that ended
// without setting it both give 0.
int SetTime(StationDialogContext& c) {
    if (!RequireLink(c)) return 0;
    WindowSetTimeSteps steps(c.owner, *c.app);
    const SetTimeResult r =
        RunStationSetTime(*c.session, *c.connection, &c.app->StatusBridge(), steps);
    return r.timeSet ? 1 : 0;
}

int SystemTest(StationDialogContext& c) {
    if (!RequireLink(c)) return 0;
    StationSession& s = *c.session;
    // The run works on the session's own set-up model and connection, not on copies. It is
    // declared before the dialog and so destroyed after it, which the dialog needs because it uses
    // the run.
    SystemTestRun run(*c.connection, c.collector->Commands(), &c.app->StatusBridge(),
                      &s.Model().setup.Model(), s.setupRecordLength, s.systemInfo.texts[4],
                      platform::DocumentsFolder());
    CDlgSystemTest dlg(run, s.setupRecordLength, Reconnect(c), false);
    return dlg.Run(c.owner);
}

// The order matters here: make the connection anew, install the configurator, open the gate, run
// the dialog, then undo the last two in reverse. A failure of the first or third step is told to
// the user and gives 0.
int ChooseGpsApplication(StationDialogContext& c) {
    if (!RequireLink(c)) return 0;
    SystemConnection& connection = *c.connection;
    const std::function<bool()> reconnect = Reconnect(c);
    bool connected = false;
    {
        // The block ends the wait cursor before a message box or dialog can appear.
        ui::WaitCursor wait;
        connected = reconnect();
    }
    if (!connected) {
        LocalizerUi::MessageBoxFromStrings(c.owner, kCheckConnection, kConnectionError,
                                           ui::kMbOk | ui::kMbIconWarning);
        return 0;
    }
    GpsReceiverSetup gps;
    // The configurator is a local object, so each way out below sets it back to null; otherwise
    // the connection would keep a pointer to an object that is gone.
    connection.SetGpsConfigurator(&gps);
    if (!connection.OpenGpsGate(&c.app->StatusBridge())) {
        connection.SetGpsConfigurator(nullptr);
        LocalizerUi::MessageBoxFromStrings(c.owner, kGpsNotFound, kGpsError,
                                           ui::kMbOk | ui::kMbIconWarning);
        return 0;
    }
    CDlgGpsApp dlg(connection, gps, reconnect);
    const int result = dlg.Run(c.owner);
    // The dialog closes the gate on Close; whatever else ended it, the gate goes with it.
    if (connection.Gate()) connection.CloseGpsGate();
    // Cleared only after the gate is closed, so the configurator is in place for as long as the
    // gate is open.
    connection.SetGpsConfigurator(nullptr);
    return result;
}

// After a settings dialog's OK: the link rule, with the status dialog on an open link.
// before: the set-up block as it was when the dialog opened.
void Apply(StationDialogContext& c, StationSettingsDialog dialog,
           const StationSetupSnapshot& before) {
    Application& app = *c.app;
    const bool open = LinkOpen(c);
    // Measurement settings also go through the rules below, but without the status window, even on
    // an open link.
    const bool sends = open && dialog != StationSettingsDialog::kMeasurement;
    if (sends) app.ShowStatusById(kStringStationUpdatingSettings, false, false, false);
    // With any part of the link missing the rules get a null connection, even if the context holds
    // one, so that they do not send over half a link.
    const StationSettingsApplied r =
        ApplyStationSettings(*c.session, open ? c.connection : nullptr, dialog, c.finished,
                             c.windowHandle, &app.StatusBridge(), &before);
    if (sends) {
        // Success takes the status window away at once; a failure leaves it up with the error's
        // text for the user to read.
        if (r.sent) app.StatusDialog().Dialog().Hide(false);
        else app.FinishStatus(Utf8ToUtf16(r.error.text));
    }
    // The second transect list follows only when the rules ask for it and the window has given a
    // callback.
    if (r.takeTrackReference && c.setTransectReference) c.setTransectReference(r.trackReference);
}

int EditSystemSettings(StationDialogContext& c) {
    // A copy, so that setting connected for this one dialog does not alter the caller's context.
    StationSystemContext context = c.systemContext;
    context.connected = LinkOpen(c);
    StationSystemHooks hooks;
    hooks.connection = c.connection;
    hooks.collector = c.collector;
    hooks.link = c.link;
    hooks.status = &c.app->StatusBridge();
    hooks.projectionLine = c.projectionLine;
    hooks.setTransmitPower = c.setTransmitPower;
    // Must be taken before the dialog runs: the dialog works on the session itself, and afterwards
    // the old values could not be recovered.
    const StationSetupSnapshot before = TakeStationSetupSnapshot(c.session->Model().setup);
    DlgStationSystemSettings dlg(*c.catalog, *c.session, context, hooks);
    if (dlg.Run(c.owner) != ui::kIdOk) return ui::kIdCancel;
    Apply(c, StationSettingsDialog::kSystem, before);
    return ui::kIdOk;
}

// Every result other than OK, including a dialog that ended without a button, comes back as
// Cancel, and Apply is then not reached.
int EditDisplaySettings(StationDialogContext& c) {
    const StationSetupSnapshot before = TakeStationSetupSnapshot(c.session->Model().setup);
    StationDisplaySettings dlg(*c.catalog, c.session->Model().setup);
    if (dlg.Run(c.owner) != ui::kIdOk) return ui::kIdCancel;
    Apply(c, StationSettingsDialog::kDisplay, before);
    return ui::kIdOk;
}

int EditMeasurementSettings(StationDialogContext& c) {
    const StationSetupSnapshot before = TakeStationSetupSnapshot(c.session->Model().setup);
    // The dialog is told whether the link is open, but like the other editors it can be used
    // without one.
    DlgStationQualitySettings dlg(*c.catalog, c.session->Model().setup, LinkOpen(c));
    if (dlg.Run(c.owner) != ui::kIdOk) return ui::kIdCancel;
    Apply(c, StationSettingsDialog::kMeasurement, before);
    return ui::kIdOk;
}

// Gives 1 only when the template was written. A cancelled box, a refused name and a failed write
// all give 0; the refusal is shown to the user and the failure is logged.
int SaveSiteInformation(StationDialogContext& c) {
    ui::SaveFileOptions options;
    options.title = Localizer::LoadStringUtf8(kStringSave);
    options.filter = kSiteInfoSaveFilter;
    // Offer the site's name, else the measurement's, never the filter's pattern.
    std::u16string site;
    // The text starts empty and stays so for a site without a name. The second candidate then
    // counts: a session file "/data/river_01.sta" offers "river_01".
    c.session->Model().siteInfo.GetField(kSiteName, site, c.session->systemInfo.definitionVersion);
    options.suggestedName = SuggestedFileName(
        {Utf16ToUtf8(site), std::filesystem::path(c.session->FilePath()).stem().string()},
        ".stasiteinfo");
    const std::string chosen = ui::AskSaveFile(c.owner, options);
    if (chosen.empty()) return 0;
    // Checked before anything is written, so that a pattern such as "*.stasiteinfo" left in the
    // box does not become the name of a real file.
    if (FileNameHasWildcard(chosen)) {
        LocalizerUi::MessageBox(
            c.owner,
            Localizer::LoadStringUtf8(kStringWildcardFileName,
                                      std::filesystem::path(chosen).filename().string()),
            Localizer::LoadStringUtf8(kStringWarningCaption), ui::kMbOk | ui::kMbIconWarning);
        return 0;
    }
    if (SaveStationSiteInformation(*c.session, chosen)) return 1;
    Log(LogLevel::Error, kStationSessionDialogsLogTag, "site information not written to %s",
        chosen.c_str());
    return 0;
}

int OpenSiteInformation(StationDialogContext& c) {
    ui::OpenFileOptions options;
    options.title = Localizer::LoadStringUtf8(kStringSelectFiles);
    options.filter = kSiteInfoOpenFilter;
    const std::vector<std::string> chosen = ui::AskOpenFileNames(c.owner, options);
    if (chosen.empty()) return 0;
    // Only the first chosen file is read, however many the box returns. The rules are told whether
    // the link is open as well, and a failure is logged here without a message box.
    if (OpenStationSiteInformation(*c.session, chosen.front(), LinkOpen(c), &c.app->StatusBridge()))
        return 1;
    Log(LogLevel::Warning, kStationSessionDialogsLogTag, "site information not loaded from %s",
        chosen.front().c_str());
    return 0;
}

// "BeamCheck" on the open link, over the instrument's own line.
int RunBeamCheck(StationDialogContext& c) {
    if (!RequireLink(c)) return 0;
    // Joins the connection, its stream and the status handler for the dialog. It is declared first
    // because the dialog uses it until its own end.
    ConnectionBeamCheckLink link(*c.connection, c.link, &c.app->StatusBridge());
    const ZcpSystemInfo& info = c.session->systemInfo;
    CDlgBeamCheck dlg(link, *c.catalog,
                      BeamCheckSystemLine(info.texts[0], info.texts[2], info.texts[4]));
    return dlg.Run(c.owner);
}

// "Change Site Information": the texts go into the site information and its block, so
// that the next data file, the report and the exports carry them.
int EditSiteInformation(StationDialogContext& c) {
    StationSession& s = *c.session;
    // The dialog edits the model's site information in place, in the layout of the session's
    // definition version.
    DlgStationSiteInformation dlg(s.Model().siteInfo, s.systemInfo.definitionVersion);
    if (dlg.Run(c.owner) != ui::kIdOk) return ui::kIdCancel;
    // The block is brought up to date and the session marked as modified before the event goes
    // out, so that a listener finds both in their new state.
    s.StoreSiteInfoBlock();
    s.modified = 1;
    s.Notify(kStationEventDataChanged, 0, 0);
    return ui::kIdOk;
}

int CompassCalibration(StationDialogContext& c) {
    if (!RequireLink(c)) return 0;
    // The older dialog is taken only without a compass module. If it is not set, the module's
    // dialog runs even when compassModule is false; with neither callback usable the command is
    // logged and gives 0.
    if (c.runOlderCompass && !c.compassModule) return c.runOlderCompass(c.owner);
    if (c.runCompassModule) return c.runCompassModule(c.owner);
    Log(LogLevel::Info, kStationSessionDialogsLogTag,
        "the compass calibration is not available yet");
    return 0;
}

}  // namespace

int RunStationSessionDialog(StationDialogContext& context, SessionOp op) {
    // The functions below use these three without a test. The answer is 0 and not -1, because -1
    // tells the caller that the operation does not belong here.
    if (!context.app || !context.session || !context.catalog) return 0;
    // A dialog that ended without a button (-1) still answered its command.
    const auto ran = [](int result) { return std::max(result, 0); };
    switch (op) {
        case SessionOp::kSetInstrumentTime: return SetTime(context);
        // A system test dialog that ended with -1 becomes max(-1, 0) = 0, so it cannot be mistaken
        // for an unknown operation.
        case SessionOp::kRunSystemTest: return ran(SystemTest(context));
        case SessionOp::kChooseGpsApplication: return ran(ChooseGpsApplication(context));
        case SessionOp::kEditSystemSettings: return EditSystemSettings(context);
        case SessionOp::kEditDisplaySettings: return EditDisplaySettings(context);
        case SessionOp::kEditMeasurementSettings: return EditMeasurementSettings(context);
        case SessionOp::kRunBeamCheck: return ran(RunBeamCheck(context));
        case SessionOp::kEditSiteInformation: return EditSiteInformation(context);
        case SessionOp::kSaveSiteInformation: return SaveSiteInformation(context);
        case SessionOp::kOpenSiteInformation: return OpenSiteInformation(context);
        case SessionOp::kCalibrateCompass: return CompassCalibration(context);
        default: return -1;
    }
}

// The step is stored in the dialog and runs at each layout. The font size is set before the panel
// is updated, so that the update already works with the new size.
void InstallStationReportLayout(DlgSummaryReport& dialog) {
    dialog.SetLayoutStep([](HtmlWnd& panel) {
        static constexpr const char* kPrintLink[] = {"aPrint"};
        ApplyTabletFontSize(panel.Document().Root(), kPrintLink);
        panel.Panel().Update();
    });
}

}  // namespace tessaro
