// Saves what a window shows as a PNG image (for screenshots a person looks at).
#pragma once

#include <string>

namespace platform::ui {

class Window;

bool GrabToPng(const Window& window, const std::string& path);
// What the whole screen shows (every top-level window as it lies); false where the
// platform has no screen to read (the offscreen one).
bool GrabScreenToPng(const std::string& path);
// The same for the modal dialog running now; false when none runs.
bool GrabModalToPng(const std::string& path);
// The modal dialog running now, or null (for scripts that photograph and close it).
Window* ActiveModal();
// Closes the popup menus shown now (a photographed context menu); false when none is.
bool CloseActivePopups();

}  // namespace platform::ui
