// The dialogs a session window runs whose windows live above the application's
// libraries (dialogs/ui, reports/ui): the program fills these hooks through
// Application::SessionDialogs() in its frame-ready call, and the session windows call
// them. An empty hook means the dialog is not there; the window then goes on without
// it (and says so where the user asked for it). User-interface thread only.
#pragma once

#include <functional>

namespace tessaro {

struct SessionDialogHooks {
    // Each family of dialogs appends its hooks here as a block of std::function members
    // with a comment saying what the window passes and what the answer means.
};

}  // namespace tessaro
