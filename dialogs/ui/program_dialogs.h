// The main frame's small dialogs in the running program: "Program Settings" (named
// commands AppSettings and ChangeUnits, the settings button), About (the documentation
// menu), "Administrator Mode" (Ctrl+Alt+Shift+A) and the tab-cycling interval (F3 at
// the full access level). InstallProgramDialogs sets the frame's hooks for them.
//
// The access codes are read from "admin-codes.conf" in the program folder each time
// the dialog opens; without codes the user is told that administrator mode is not
// available and the level stays. User-interface thread only; the application and the
// frame outlive the hooks.
#pragma once

namespace tessaro {

class Application;
class CMainFrame;

void InstallProgramDialogs(Application& app, CMainFrame& frame);
// The administrator-mode dialog (Ctrl+Alt+Shift+A) over the frame: the level chosen is
// stored and the user told whether it is on; answers the level.
int ShowAdminMode(Application& app, CMainFrame& frame);

}  // namespace tessaro
