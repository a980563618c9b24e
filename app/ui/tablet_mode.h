// Whether the program runs in tablet mode, decided once at start-up by the
// application, and the main window that the tablet-mode routines work on.
// User-interface thread only.
#pragma once

namespace platform::ui {
class Window;
}

namespace tessaro {

// True when the program runs in tablet mode (tab strips are then 38 pixels high).
bool IsTabletMode();
void SetTabletMode(bool tablet);

// The main window recorded for the tablet-mode routines (null in desktop mode).
platform::ui::Window* TabletWindow();
void SetTabletWindow(platform::ui::Window* window);

}  // namespace tessaro
