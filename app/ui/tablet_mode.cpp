/*
 * Holds the tablet flag, the recorded window, the last tap time and the tick source as plain
 * file-wide state that all callers share, without any locking. The flag gates the item-height and
 * tap helpers: while it is off, the first changes nothing and the second lets each tap through.
 */
#include "app/ui/tablet_mode.h"

#include <chrono>
#include <string>

#include "platform/ui/window.h"

namespace tessaro {

namespace {
bool g_tablet = false;
platform::ui::Window* g_tabletWindow = nullptr;
uint32_t g_lastTap = 0;
std::function<uint32_t()> g_ticks;

uint32_t Ticks() {
    if (g_ticks) return g_ticks();
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

bool IsTabletMode() { return g_tablet; }
void SetTabletMode(bool tablet) { g_tablet = tablet; }
platform::ui::Window* TabletWindow() { return g_tabletWindow; }
void SetTabletWindow(platform::ui::Window* window) { g_tabletWindow = window; }

void ApplyTabletItemHeight(platform::ui::Window& owner, std::initializer_list<int> ids,
                           bool comboBoxes) {
    if (!g_tablet) return;
    for (int id : ids) {
        const platform::ui::ControlKind kind = owner.ItemKind(id);
        const bool combo = kind == platform::ui::ControlKind::ComboBox ||
                           kind == platform::ui::ControlKind::ComboEdit;
        if (owner.HasItem(id) && combo == comboBoxes) owner.SetItemHeight(id, kTabletItemHeight);
    }
}

void NoteTabletClick() { g_lastTap = Ticks(); }

bool TabletClickAllowed() {
    if (!g_tablet) return true;
    // The unsigned difference stays right when the tick counter wraps: with the last tap at
    // 4294967000, tick 704 gives 1000 and is refused, 705 gives 1001 and passes.
    return static_cast<uint32_t>(Ticks() - g_lastTap) > kTabletTapInterval;
}

void SetTabletTickSource(std::function<uint32_t()> ticks) {
    g_ticks = std::move(ticks);
    g_lastTap = 0;
}

}  // namespace tessaro
