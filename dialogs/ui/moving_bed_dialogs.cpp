/*
 * Connects the session windows to the moving-bed dialogs by storing one lambda per dialog in the
 * application's hooks. Each lambda builds its dialog on the stack, runs it and hands back any
 * results before the dialog is destroyed. Those that need the application capture it by reference,
 * so it must outlive the hooks.
 */
#include "dialogs/ui/moving_bed_dialogs.h"

#include "app/ui/application.h"
#include "app/ui/session_dialog_hooks.h"
#include "dialogs/ui/dlg_loop_method.h"
#include "dialogs/ui/dlg_smba_method.h"
#include "platform/ui/types.h"

namespace tessaro {

namespace ui = platform::ui;

void InstallMovingBedDialogs(Application& app) {
    SessionDialogHooks& hooks = app.SessionDialogs();
    hooks.runLoopMethod = [&app](ui::Window* owner, ParameterCatalog& catalog, Session& session) {
        CDlgLoopMethod dlg(app, session, &app.StatusBridge(), catalog);
        dlg.Run(owner);
    };
    hooks.runSmbaCriteria = [](ui::Window* owner, int32_t* seconds, int32_t* stations) {
        DlgSmbaCriteria dlg(*seconds, *stations);
        // Cancelling leaves both values as the caller set them. The pointers are read as the
        // starting values too, so neither may be null.
        if (dlg.Run(owner) == ui::kIdCancel) return false;
        *seconds = dlg.Seconds();
        *stations = dlg.Stations();
        return true;
    };
    hooks.runSmbaMethod = [&app](ui::Window* owner, ParameterCatalog& catalog, Session& session,
                                 int32_t seconds, int32_t stations) {
        CDlgSmbaMethod dlg(app, session, &app.StatusBridge(), catalog, seconds, stations);
        dlg.Run(owner);
    };
    hooks.runLoopResults = [&app](ui::Window* owner, ParameterCatalog& catalog, Session& session) {
        CDlgLoopMethodResults dlg(app, session, catalog);
        dlg.Run(owner);
    };
    hooks.runSmbaResults = [&app](ui::Window* owner, ParameterCatalog& catalog, Session& session,
                                  int windowIndex, std::string* nextFile) {
        CDlgSmbaMethodResults dlg(app, session, catalog, windowIndex);
        // Any ending other than OK returns 0 and leaves *nextFile untouched, so the caller may use
        // it only after a 1.
        if (dlg.Run(owner) != ui::kIdOk) return 0;
        *nextFile = dlg.NextFile();
        return 1;
    };
}

}  // namespace tessaro
