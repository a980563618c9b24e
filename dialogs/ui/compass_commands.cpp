// The session window's compass commands: the older compass's dialog and the newer compass
// module's dialog run for a measurement session.
#include "app/ui/application.h"
#include "app/ui/session_window.h"
#include "base/text.h"
#include "catalogue/parameter_catalog.h"
#include "compass/calibration_summary.h"
#include "dialogs/ui/dlg_compass.h"
#include "dialogs/ui/dlg_new_compass.h"
#include "dialogs/ui/dlg_pitch_roll.h"
#include "measurement/session.h"

namespace tessaro {

// Returns -1 when there is no session or the question for the expected limits is cancelled, 1 when
// a calibration was run and accepted, and 0 otherwise. A review gives 0 however its dialog ends.
int RunCompassDialog(Application& app, SessionWindow& window, ParameterCatalog& catalog,
                     bool review) {
    Session* session = window.GetSession();
    if (!session) return -1;
    // A review does not ask for expected pitch and roll, so all four values are still -9999 when
    // they go to SetLimits.
    std::array<int32_t, 4> limits{-9999, -9999, -9999, -9999};
    if (!review) {
        PitchRollLimits expected;
        if (!AskExpectedPitchRoll(&window, &expected)) return -1;
        limits = {expected.pitchMinimum, expected.pitchMaximum, expected.rollMinimum,
                  expected.rollMaximum};
    }
    CompassCalRunContext context;
    context.connection = session->IsConnected() ? session->GetConnection() : nullptr;
    // The window's socket takes precedence over the serial port. The casts give both branches one
    // pointer type, which the conditional operator needs.
    context.link = window.LinkSocket() ? static_cast<ICommunicationStream*>(window.LinkSocket())
                                       : static_cast<ICommunicationStream*>(session->SerialPort());
    context.setup = &session->Transect().setup;
    context.status = &app.StatusBridge();
    context.serial = session->SystemInfo().texts[4];  // the serial number the system page shows
    context.systemVersion = session->SystemInfo().definitionVersion;
    CDlgCompass dlg(context, catalog, review ? CDlgCompass::kReview : CDlgCompass::kCalibration);
    InstallCompassShotFromEnvironment();
    dlg.SetLimits(limits);
    dlg.fileSettings = app.Settings().Root().GetNode("Files");
    dlg.Run(&window);
    return review ? 0 : dlg.Accepted() ? 1 : 0;
}

// A live run without a connection returns -1 before any dialog appears. A review goes on without
// one and returns 0, while a live run returns what CalibrationPassed() reports.
int RunNewCompassDialog(Application& app, SessionWindow& window, bool review) {
    Session* session = window.GetSession();
    if (!session) return -1;
    SystemConnection* connection = session->IsConnected() ? session->GetConnection() : nullptr;
    if (!review && !connection) return -1;
    std::string folder;
    std::u16string path;
    if (session->GetFilePath(path) && !path.empty()) {
        folder = Utf16ToUtf8(path);
        // Keeps what stands before the last slash: "/data/river/a.tsdr" gives "/data/river". A
        // bare file name leaves the folder empty, as does a session without a file path.
        const size_t slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    // A review needs no connection; the host then serves only the file's folder.
    SystemConnection dummy(session->Client(), session->SystemInfo());
    SessionCompassCalHost host(*session, connection ? *connection : dummy, &app.StatusBridge(),
                               [&app] { app.SetCompassCalResult(0); });
    if (connection) host.checkBattery = [&window] { window.CheckBatteryVoltage(); };
    CDlgNewCompass dlg(host, review ? CDlgNewCompass::kReview : CDlgNewCompass::kLive, {}, folder);
    if (!review) InstallNewCompassShot();
    dlg.Run(&window);
    return review ? 0 : CalibrationPassed();
}

}  // namespace tessaro
