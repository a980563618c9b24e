// The dialogs a session window runs whose windows live above the application's
// libraries (dialogs/ui, reports/ui): the program fills these hooks through
// Application::SessionDialogs() in its frame-ready call, and the session windows call
// them. An empty hook means the dialog is not there; the window then goes on without
// it (and says so where the user asked for it). User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace platform::ui {
class Window;
}

namespace tessaro {

class ParameterCatalog;
class Session;
class SessionWindow;
enum class SessionOp : int32_t;

struct SessionDialogHooks {
    // Each family of dialogs appends its hooks here as a block of std::function members
    // with a comment saying what the window passes and what the answer means.

    // The edge dialog at a transect's Start Edge (startEdge true) or End Edge step: it
    // edits the session's setup values of that edge only; true when the user stored them
    // (OK), false on Cancel or End. The window sends or reprocesses afterwards.
    std::function<bool(platform::ui::Window* owner, ParameterCatalog& catalog, Session& session,
                       bool startEdge)>
        runEdgeDialog;

    // The set-up dialogs of the window's named commands (system settings, edge inputs,
    // measurement settings, display settings, heading source, GPS connected, measurement
    // method, composite tracks, site information): runs the dialog of op over the window
    // and applies what it stored (sent to a connected instrument, or the measurement
    // reprocessed and marked modified; the session's listeners are told). 1 after OK, 0
    // after Cancel, -1 when op is none of these dialogs.
    std::function<int(SessionWindow& window, ParameterCatalog& catalog, SessionOp op)>
        runSetupDialog;
};

}  // namespace tessaro
