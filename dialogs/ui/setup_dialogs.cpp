/*
 * Opens the measurement set-up dialogs and carries their changes into the session. RunSetupDialog
 * picks the dialog by operation; five of them only edit, and after OK ApplySetup sends the values
 * to the instrument or reprocesses, then tells the window. Four others get the status handler and
 * apply by themselves, and site information has its own read, edit and write sequence.
 * InstallSetupDialogs hangs this, the edge dialog and the debug-sample key on the program's hooks.
 */
#include "dialogs/ui/setup_dialogs.h"

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_dialog_hooks.h"
#include "app/ui/session_window.h"
#include "app/ui/session_window_container.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/session_choices.h"
#include "dialogs/setup_apply.h"
#include "dialogs/ui/dlg_edge.h"
#include "dialogs/ui/dlg_profile_extrapolation.h"
#include "dialogs/ui/dlg_session_choices.h"
#include "dialogs/ui/dlg_site_information.h"
#include "dialogs/ui/dlg_system_settings.h"
#include "measurement/session.h"
#include "platform/ui/window.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kSetupUpdatingSettings = 26915;
constexpr uint32_t kSetupConnectionError = 25159;

// After a dialog that wrote setup values: send them to a connected instrument with
// the progress window up, or reprocess the measurement; then events 2 and 10 (what the
// kind of dialog adds is in ApplySetupDialog).
void ApplySetup(Application& app, SessionWindow& window, ParameterCatalog& catalog,
                SetupDialogKind kind) {
    // Dereferenced without a test: RunSetupDialog has already turned away a window with no
    // session.
    Session& session = *window.GetSession();
    // Read once before applying, so a progress window that was shown is also hidden again, even if
    // the link drops while the settings are sent.
    const bool connected = session.IsConnected();
    if (connected) window.FrontEnd().ShowStatusById(kSetupUpdatingSettings, false);
    const SetupApplyResult r = ApplySetupDialog(session, kind, &app.StatusBridge());
    if (connected) {
        // The progress window goes first, so the error message does not appear along with it.
        window.FrontEnd().HideStatus(false);
        if (!r.sent)
            window.FrontEnd().Inform(0, kSetupConnectionError, true,
                                     Utf16ToUtf8(catalog.ErrorText(int32_t(r.errorCode))));
    }
    // The reference goes to transect list 1, and only when the applied change asks for it.
    if (r.takeTrackReference) app.Transects(1).SetReference(r.trackReference, true);
    // Measurement settings on a connected instrument are announced even when r.notified is false;
    // without a link, or for another kind, r.notified alone decides. The window's handle goes
    // along as the event's first value, or 0 when the window does not exist.
    if (r.notified || (connected && kind == SetupDialogKind::kMeasurementSettings))
        window.NotifySession(kSessionChangedByWindow,
                             window.IsWindow() ? int32_t(window.Handle()) : 0, 0);
}

// Everything but OK becomes 0, a dialog closed without a button included, so -1 keeps its own
// meaning in RunSetupDialog.
int Ok(int result) { return result == ui::kIdOk ? 1 : 0; }

}  // namespace

int RunSetupDialog(Application& app, SessionWindow& window, ParameterCatalog& catalog,
                   SessionOp op) {
    Session* session = window.GetSession();
    // A window without a session gives the same answer as an unknown operation.
    if (!session) return -1;
    IStatusHandler* status = &app.StatusBridge();
    // Cancel leaves the session unapplied. The display and extrapolation dialogs name no kind and
    // so are applied as kGeneral.
    const auto applied = [&](int result, SetupDialogKind kind = SetupDialogKind::kGeneral) {
        if (result == ui::kIdOk) ApplySetup(app, window, catalog, kind);
        return Ok(result);
    };
    switch (op) {
        case SessionOp::kEditSystemSettings: {
            DlgSystemSettings dlg(catalog, *session, session->GetGpsConnectedStatus(),
                                  window.RadioLinkOpen());
            return applied(dlg.Run(&window), SetupDialogKind::kSystemSettings);
        }
        case SessionOp::kEditEdgeSettings: {
            DlgEdgeSettings dlg(catalog, *session);
            return applied(dlg.Run(&window), SetupDialogKind::kEdgeSettings);
        }
        case SessionOp::kEditMeasurementSettings: {
            DlgMeasurementSettings dlg(catalog, *session);
            return applied(dlg.Run(&window), SetupDialogKind::kMeasurementSettings);
        }
        case SessionOp::kEditDisplaySettings: {
            DlgDisplaySettings dlg(catalog, *session);
            return applied(dlg.Run(&window));
        }
        case SessionOp::kEditExtrapolationSettings: {
            CDlgProfileExtrapolationSettings dlg(catalog, *session);
            return applied(dlg.Run(&window));
        }
        // These four apply their change through the session themselves.
        case SessionOp::kChooseHeadingSource: {
            DlgHeadingSource dlg(catalog, *session, status);
            return Ok(dlg.Run(&window));
        }
        case SessionOp::kChooseGpsSelect: {
            DlgGpsSelect dlg(catalog, *session, status);
            return Ok(dlg.Run(&window));
        }
        case SessionOp::kChooseMeasurementMethod: {
            DlgMeasurementMethod dlg(catalog, *session, status);
            return Ok(dlg.Run(&window));
        }
        case SessionOp::kChooseCompositeTracks: {
            DlgCompositeTracks dlg(catalog, *session, status);
            return Ok(dlg.Run(&window));
        }
        case SessionOp::kEditSiteInformation: {
            const bool connected = session->IsConnected();
            // The instrument's site information is fetched before the dialog is built, so the
            // dialog starts from a session that has already been brought up to date.
            if (connected) session->GetSiteInfoFromInstrument(status);
            DlgSiteInformation dlg(*session);
            const int result = dlg.Run(&window);
            // Leaving here on Cancel skips both the write to the instrument and the notification.
            if (result != ui::kIdOk) return 0;
            if (connected) session->PutSiteInfoToInstrument(status);
            window.NotifySession(kSessionChangedByWindow,
                                 window.IsWindow() ? int32_t(window.Handle()) : 0, 0);
            return 1;
        }
        default: return -1;
    }
}

void InstallSetupDialogs(Application& app, CMainFrame& frame) {
    SessionDialogHooks& hooks = app.SessionDialogs();
    hooks.runSetupDialog = [&app](SessionWindow& window, ParameterCatalog& catalog, SessionOp op) {
        return RunSetupDialog(app, window, catalog, op);
    };
    // The steps only need to know whether OK was pressed, so the result is reduced to a bool.
    // Nothing is applied through ApplySetup here.
    hooks.runEdgeDialog = [](ui::Window* owner, ParameterCatalog& catalog, Session& session,
                             bool startEdge) {
        DlgEdge dlg(catalog, session, startEdge);
        return dlg.Run(owner) == ui::kIdOk;
    };
    frame.SetHook(FrameOp::kEditDebugSample, [&app, &frame](const std::string&, int) {
        // Container and active session are looked up on each key press, as either may be missing;
        // then the key does nothing and answers 0.
        Session* session =
            app.SessionWindows() ? app.SessionWindows()->GetActiveSession() : nullptr;
        if (!session) return 0;
        // A reference into the session's transect, held while the dialog is up, so the session has
        // to live until it closes. The dialog works on the converted number, and the stored one
        // changes only after OK.
        int32_t& number = session->Transect().debugSampleNumber;
        DlgDebugSample dlg(DebugSampleShown(number));
        if (dlg.Run(&frame) != ui::kIdOk) return 0;
        number = DebugSampleStored(dlg.Number());
        return 1;
    });
}

}  // namespace tessaro
