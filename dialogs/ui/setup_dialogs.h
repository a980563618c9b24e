// The measurement set-up dialogs as the program's session windows and frame reach them:
// the hooks of Application::SessionDialogs() (the edge dialog at the edge steps, the
// set-up dialogs of the window's named commands, each applied to the session after OK)
// and the frame's debug-sample key. User-interface thread only.
#pragma once

#include "app/ui/frame_commands.h"

namespace tessaro {

class Application;
class CMainFrame;
class ParameterCatalog;
class SessionWindow;

// The set-up dialog of op over the window, applied after OK: 1 OK, 0 Cancel, -1 when op
// opens none of them.
int RunSetupDialog(Application& app, SessionWindow& window, ParameterCatalog& catalog,
                   SessionOp op);

// Fills the hooks and the frame's debug-sample key.
void InstallSetupDialogs(Application& app, CMainFrame& frame);

}  // namespace tessaro
