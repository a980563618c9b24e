// The set-time command of a session window: the dialog over the application's progress
// window (the dialog itself is in dlg_set_time.cpp, which the utilities program links
// without the application).
#include "app/ui/application.h"
#include "dialogs/ui/dlg_set_time.h"
#include "measurement/session.h"

namespace tessaro {

namespace ui = platform::ui;

void WindowSetTimeSteps::ShowStatus(uint32_t id) { app_.ShowStatusById(id, false, false, false); }
void WindowSetTimeSteps::HideStatus() { app_.StatusDialog().Dialog().Hide(false); }
void WindowSetTimeSteps::ShowFailure(uint32_t id) { app_.FinishStatusById(id); }
SetTimeChoice WindowSetTimeSteps::Choose(int64_t instrumentTime) {
    DlgSetTime dlg;
    dlg.SetTime(instrumentTime);
    const bool ok = dlg.Run(owner_) == ui::kIdOk;
    return {ok, dlg.UsePcTime(), dlg.GetTime()};
}

SetTimeResult RunSetTimeForSession(ui::Window* owner, Application& app, Session& session) {
    SystemConnection* connection = session.GetConnection();
    if (!connection || !session.IsConnected()) return {};
    WindowSetTimeSteps steps(owner, app);
    const SetTimeResult result =
        RunSetTimeCommand(*connection, &app.StatusBridge(), steps, &session.Transect().setup,
                          session.SystemInfo().definitionVersion);
    // Only a clock that was set (or a Cancel) changes the outcome the summary shows.
    if (result.outcome == kSetTimeCancelled || result.timeSet) app.SetSetTimeResult(result.outcome);
    return result;
}

}  // namespace tessaro
