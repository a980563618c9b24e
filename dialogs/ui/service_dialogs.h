// The instrument service dialogs of a session window: manual configuration, the GPS
// receiver's application, the system test, the beam check, and the station dialog of the
// station steps. InstallServiceDialogs fills their session-window hooks
// (Application::SessionDialogs(): runServiceDialog, runStationDialog); the program calls
// it from its frame-ready call. User-interface thread only.
#pragma once

#include "app/ui/frame_commands.h"

namespace tessaro {

class Application;
class ParameterCatalog;
class SessionWindow;

void InstallServiceDialogs(Application& app);
// Runs the service dialog of op over the window; -1 when op is none of them, else the
// dialog's result (nothing runs, 0, without an instrument link).
int RunServiceDialog(Application& app, SessionWindow& window, ParameterCatalog& catalog,
                     SessionOp op);

}  // namespace tessaro
