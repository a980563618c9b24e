/*
 * Runs the service dialogs that work on a session's instrument. RunServiceDialog picks the dialog
 * by operation; all but manual configuration first pass through Connected, which warns the user
 * and stops the command when there is no link. The GPS and system test dialogs also receive a
 * Reconnect closure, with which they can open the link again by themselves. Results are folded so
 * that -1 is left to mean an operation that is not handled here, and InstallServiceDialogs makes
 * all this reachable through the session hooks.
 */
#include "dialogs/ui/service_dialogs.h"

#include <algorithm>

#include "app/ui/application.h"
#include "app/ui/session_dialog_hooks.h"
#include "app/ui/session_window.h"
#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/gps_receiver_setup.h"
#include "dialogs/setup_apply.h"
#include "dialogs/ui/dlg_beam_check.h"
#include "dialogs/ui/dlg_gps_app.h"
#include "dialogs/ui/dlg_manual_configuration.h"
#include "dialogs/ui/dlg_set_time.h"
#include "dialogs/ui/dlg_station.h"
#include "dialogs/ui/dlg_system_test.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_test.h"
#include "platform/kernel/folders.h"
#include "platform/ui/message_box.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr uint32_t kServiceUpdatingSettings = 26915;
constexpr uint32_t kServiceCheckConnection = 25158;
constexpr uint32_t kServiceConnectionError = 25159;
constexpr uint32_t kGpsNotFound = 27049;
constexpr uint32_t kServiceGpsError = 26141;

// The stream the window's instrument is reached on: its Bluetooth socket, else the
// session's serial port.
ICommunicationStream* LinkStream(SessionWindow& window, Session& session) {
    // The socket wins even if the session has a serial port as well. The result can be null, which
    // Reconnect tests for.
    if (Socket* socket = window.LinkSocket()) return socket;
    return session.SerialPort();
}

// The closure keeps references, so it must not outlive the window or the session. Connection and
// stream are looked up at each call, not when the closure is made, so a link replaced in the
// meantime is the one used. It answers false when either is missing or Connect fails.
std::function<bool()> Reconnect(Application& app, SessionWindow& window, Session& session) {
    return [&app, &window, &session] {
        SystemConnection* connection = session.GetConnection();
        ICommunicationStream* stream = LinkStream(window, session);
        return connection && stream && connection->Connect(stream, &app.StatusBridge());
    };
}

// Session is set even when the answer is false. After true, the session and its connection are
// both non-null, and the callers dereference them without another test.
bool Connected(SessionWindow& window, Session*& session) {
    session = window.GetSession();
    if (session && session->GetConnection() && session->IsConnected()) return true;
    LocalizerUi::MessageBoxFromStrings(&window, kServiceCheckConnection, kServiceConnectionError,
                                       ui::kMbOk | ui::kMbIconWarning);
    return false;
}

int ConfigureManually(Application& app, SessionWindow& window, ParameterCatalog& catalog) {
    Session* session = window.GetSession();
    // Only a session is needed, not a link, so this dialog can also run on a session that is not
    // connected.
    if (!session) return 0;
    DlgManualConfiguration dlg(*session, catalog);
    if (dlg.Run(&window) != ui::kIdOk) return ui::kIdCancel;
    app.ShowStatusById(kServiceUpdatingSettings, false, false, false);
    SetupApplyResult r;
    // ForceFixedProfile fills r before the later tests read it. The progress window is simply
    // hidden when nothing was forced, when no instrument is connected or when the settings were
    // sent. What remains is a connected instrument that did not get them, and there the progress
    // window ends with the connection's last error.
    if (!ForceFixedProfile(*session, &app.StatusBridge(), &r) || !r.connected || r.sent) {
        app.StatusDialog().Dialog().Hide(false);
    } else if (SystemConnection* connection = session->GetConnection()) {
        app.FinishStatus(Utf8ToUtf16(connection->LastError().text));
    }
    return ui::kIdOk;
}

int ChooseGpsApplication(Application& app, SessionWindow& window) {
    Session* session = nullptr;
    if (!Connected(window, session)) return 0;
    SystemConnection& connection = *session->GetConnection();
    const std::function<bool()> reconnect = Reconnect(app, window, *session);
    // IsConnected alone is not enough here: the link is opened anew before the gate is tried, and
    // a failure gives the same warning as no link.
    if (!reconnect()) {
        LocalizerUi::MessageBoxFromStrings(&window, kServiceCheckConnection,
                                           kServiceConnectionError, ui::kMbOk | ui::kMbIconWarning);
        return 0;
    }
    // The connection is lent the address of this local, so every return below has to set the
    // configurator back to null first, or the connection would keep a dangling pointer.
    GpsReceiverSetup gps;
    connection.SetGpsConfigurator(&gps);
    if (!connection.OpenGpsGate(&app.StatusBridge())) {
        connection.SetGpsConfigurator(nullptr);
        LocalizerUi::MessageBoxFromStrings(&window, kGpsNotFound, kServiceGpsError,
                                           ui::kMbOk | ui::kMbIconWarning);
        return 0;
    }
    CDlgGpsApp dlg(*session, gps, reconnect, &app.StatusBridge());
    const int result = dlg.Run(&window);
    // The dialog closes the gate on Close; whatever else ended it, the gate goes with it.
    if (connection.Gate()) connection.CloseGpsGate();
    connection.SetGpsConfigurator(nullptr);
    return result;
}

int SystemTest(Application& app, SessionWindow& window) {
    Session* session = nullptr;
    if (!Connected(window, session)) return 0;
    // Without a command object the test ends quietly with 0; no message is shown.
    RiverDataCollector* commands = session->GetCommandObject();
    if (!commands) return 0;
    // Read once, so the run and the dialog that shows it work with the same layout.
    const uint16_t layout = session->SystemInfo().definitionVersion;
    SystemTestRun run(*session->GetConnection(), *commands, &app.StatusBridge(),
                      &session->Transect().setup, layout, session->SystemInfo().texts[4],
                      platform::DocumentsFolder());
    CDlgSystemTest dlg(run, layout, Reconnect(app, window, *session));
    const int result = dlg.Run(&window);
    // A dialog that ends with kSystemTestNotRun leaves the application's earlier result in place.
    if (dlg.ResultCode() != kSystemTestNotRun) app.SetSystemTestResult(dlg.ResultCode());
    return result;
}

int BeamCheckDialog(Application& app, SessionWindow& window, ParameterCatalog& catalog) {
    Session* session = nullptr;
    if (!Connected(window, session)) return 0;
    // The link is declared before the dialog and so is destroyed after it.
    ConnectionBeamCheckLink link(*session->GetConnection(), LinkStream(window, *session),
                                 &app.StatusBridge());
    const ZcpSystemInfo& info = session->SystemInfo();
    CDlgBeamCheck dlg(link, catalog,
                      BeamCheckSystemLine(info.texts[0], info.texts[2], info.texts[4]));
    return dlg.Run(&window);
}

}  // namespace

int RunServiceDialog(Application& app, SessionWindow& window, ParameterCatalog& catalog,
                     SessionOp op) {
    // A dialog that ended without a button (-1) still answered its command.
    const auto ran = [](int result) { return std::max(result, 0); };
    // For the operations passed through ran, -1 becomes 0 and a positive button result stays as it
    // is, so the caller cannot mistake a closed dialog for an unhandled operation.
    switch (op) {
        case SessionOp::kConfigureManually: return ran(ConfigureManually(app, window, catalog));
        case SessionOp::kChooseGpsApplication: return ran(ChooseGpsApplication(app, window));
        case SessionOp::kRunSystemTest: return ran(SystemTest(app, window));
        case SessionOp::kRunBeamCheck: return ran(BeamCheckDialog(app, window, catalog));
        case SessionOp::kSetInstrumentTime: {
            Session* session = nullptr;
            if (!Connected(window, session)) return 0;
            const SetTimeResult r = RunSetTimeForSession(&window, app, *session);
            // Only a clock that was really set answers 1. A Cancel and a command that ended
            // without setting the time both answer 0.
            return r.outcome == kSetTimeCancelled ? 0 : r.timeSet ? 1 : 0;
        }
        default: return -1;
    }
}

void InstallServiceDialogs(Application& app) {
    SessionDialogHooks& hooks = app.SessionDialogs();
    hooks.runServiceDialog = [&app](SessionWindow& window, ParameterCatalog& catalog,
                                    SessionOp op) {
        return RunServiceDialog(app, window, catalog, op);
    };
    // The dialog gets the caller's header pointer directly and does not use the session. Its raw
    // result goes back, so unlike in RunServiceDialog a -1 is not turned into 0.
    hooks.runStationDialog = [](ui::Window* owner, ParameterCatalog& catalog, Session&,
                                uint8_t* header, const ProcessStep& step) {
        DlgStation dlg(catalog, header, step.process, step.step);
        return dlg.Run(owner);
    };
}

}  // namespace tessaro
