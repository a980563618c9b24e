/*
 * Connects the main frame's commands to the dialogs that serve them. InstallProgramDialogs puts
 * lambdas into the frame's hooks; those that open a dialog build it on the stack, run it over the
 * frame and turn its outcome into the int the hook answers. The lambdas hold the application and
 * the frame by reference, so nothing is copied and each call works on current settings. The same
 * call also installs the set-up, service, compass and moving-bed dialogs in the application's
 * session hooks.
 */
#include "dialogs/ui/program_dialogs.h"

#include <string>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_window.h"
#include "base/localizer.h"
#include "base/log.h"
#include "base/ui/localizer_ui.h"
#include "dialogs/access_codes.h"
#include "dialogs/ui/about_dlg.h"
#include "dialogs/ui/dlg_app_settings.h"
#include "dialogs/ui/dlg_compass.h"
#include "dialogs/ui/dlg_new_compass.h"
#include "dialogs/ui/dlg_scale.h"
#include "dialogs/ui/moving_bed_dialogs.h"
#include "measurement/session.h"
#include "dialogs/ui/service_dialogs.h"
#include "dialogs/ui/setup_dialogs.h"
#include "platform/ui/message_box.h"
#include "plot/ui/graph.h"
#include "plot/ui/graph_handler.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kStringEnabled = 27040;
constexpr uint32_t kStringAdmin = 27041;
constexpr uint32_t kStringDisabled = 27042;
constexpr uint32_t kStringNoCodes = 29902;

int ShowAppSettings(Application& app, CMainFrame& frame) {
    DlgAppSettings dlg(app.Settings(), frame.Catalog());
    return dlg.Run(&frame);
}

}  // namespace

int ShowAdminMode(Application& app, CMainFrame& frame) {
    AccessCodes codes;
    const std::string path = AccessCodesPath(app.GetProgramFolder());
    // The tests run left to right, so Load never sees an empty path, and a file that loads but
    // holds no codes is treated like a missing one. The 0 answered here does not change the level
    // stored in the application.
    if (path.empty() || !codes.Load(path) || codes.Empty()) {
        Log(LogLevel::Info, "admin", "no access codes in %s", path.c_str());
        LocalizerUi::MessageBoxFromStrings(&frame, kStringNoCodes, kStringAdmin, ui::kMbOk);
        return 0;
    }
    // The dialog works on this copy through its address, and Run's result is ignored because the
    // level alone tells what was chosen.
    int32_t level = app.GetAdminMode();
    DlgAdminMode dlg(codes, &level);
    dlg.Run(&frame);
    // Cancel leaves the level as it was; the message is shown either way.
    app.SetAdminMode(uint8_t(level));
    // Told after SetAdminMode, so a listener that asks the application already finds the new
    // level. The callback may be empty.
    if (const FrameServices services = frame.Services(); services.adminLevelChanged)
        services.adminLevelChanged(level);
    LocalizerUi::MessageBoxFromStrings(&frame, level != 0 ? kStringEnabled : kStringDisabled,
                                       kStringAdmin, ui::kMbOk);
    return level;
}

void InstallProgramDialogs(Application& app, CMainFrame& frame) {
    // A double-click on a plot's axis band opens the scale dialog over that plot.
    IGraphHandler::SetScaleDialogRunner(
        [](IGraph& graph, ParameterCatalog& catalog, int32_t parameter, int32_t second) {
            ShowScaleDialog(&graph, catalog, parameter, second);
        });
    const FrameHook settings = [&app, &frame](const std::string&, int) {
        return ShowAppSettings(app, frame);
    };
    frame.SetHook(FrameOp::kShowAppSettings, settings);
    frame.SetHook(FrameOp::kChangeUnits, settings);
    frame.SetHook(FrameOp::kShowAbout, [&frame](const std::string&, int) {
        CAboutDlg dlg(Application::kVersionText);
        return dlg.Run(&frame);
    });
    frame.SetHook(FrameOp::kShowAdminMode,
                  [&app, &frame](const std::string&, int) { return ShowAdminMode(app, frame); });
    // Zero stands for every end but OK: with 10 proposed, OK on 15 answers 15, while Cancel
    // answers 0 and not the proposed 10.
    frame.SetHook(FrameOp::kAskCyclePeriod, [&frame](const std::string&, int proposed) {
        DlgTimeElapse dlg(proposed);
        return dlg.Run(&frame) == ui::kIdOk ? dlg.Interval() : 0;
    });
    frame.SetHook(FrameOp::kResetSettings, [&app](const std::string&, int) {
        app.ResetSettings();
        return 1;
    });
    InstallSetupDialogs(app, frame);
    app.SessionDialogs().runCompassCalibration = [&app](SessionWindow& window,
                                                        ParameterCatalog& catalog, bool review) {
        // The newer compass module is calibrated on the PC; the older compass itself.
        Session* session = window.GetSession();
        // A window without a session also goes on to RunCompassDialog.
        if (session && session->magneticError) return RunNewCompassDialog(app, window, review);
        return RunCompassDialog(app, window, catalog, review);
    };
    InstallServiceDialogs(app);
    InstallMovingBedDialogs(app);
}

}  // namespace tessaro
