// Shows a folder or file in the desktop's own viewer (the file manager for a folder),
// the way a user would open it. Any thread.
#pragma once

#include <string>

namespace platform {

// Starts "xdg-open" (found on PATH) with the path as its one argument: no shell is
// involved, so no character of the path can change what runs. The opener is reaped in
// the background. False when the path does not exist or the opener cannot be started.
bool OpenInDesktop(const std::string& path);

}  // namespace platform
