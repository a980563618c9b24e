#include "app/ui/tablet_mode.h"

namespace tessaro {

namespace {
bool g_tablet = false;
platform::ui::Window* g_tabletWindow = nullptr;
}  // namespace

bool IsTabletMode() { return g_tablet; }
void SetTabletMode(bool tablet) { g_tablet = tablet; }
platform::ui::Window* TabletWindow() { return g_tabletWindow; }
void SetTabletWindow(platform::ui::Window* window) { g_tabletWindow = window; }

}  // namespace tessaro
