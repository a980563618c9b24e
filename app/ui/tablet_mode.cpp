#include "app/ui/tablet_mode.h"

#include <chrono>
#include <string>

#include "base/text.h"
#include "platform/ui/html/html_dom.h"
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

platform::ui::HtmlElement* FindUnder(platform::ui::HtmlElement* element, const char* id) {
    if (!element->IsText() && element->Id() == id) return element;
    for (const auto& child : element->Children())
        if (platform::ui::HtmlElement* found = FindUnder(child.get(), id)) return found;
    return nullptr;
}

// Replaces the value of the "font-size" declaration of a style text; false when the
// style declares none.
bool ReplaceFontSize(std::string& style, const char* size) {
    size_t start = 0;
    while (start < style.size()) {
        size_t end = style.find(';', start);
        if (end == std::string::npos) end = style.size();
        const size_t colon = style.find(':', start);
        if (colon != std::string::npos && colon < end) {
            std::string name = style.substr(start, colon - start);
            while (!name.empty() && name.front() == ' ') name.erase(name.begin());
            while (!name.empty() && name.back() == ' ') name.pop_back();
            if (CompareTextNoCase(name.c_str(), "font-size") == 0) {
                style.replace(colon + 1, end - colon - 1, size);
                return true;
            }
        }
        start = end + 1;
    }
    return false;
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
    return static_cast<uint32_t>(Ticks() - g_lastTap) > kTabletTapInterval;
}

void ApplyTabletFontSize(platform::ui::HtmlElement* root, std::initializer_list<const char*> ids) {
    if (!g_tablet || !root) return;
    for (const char* id : ids) {
        platform::ui::HtmlElement* element = id ? FindUnder(root, id) : nullptr;
        const std::string* style = element ? element->GetAttribute("style") : nullptr;
        if (!style) continue;
        std::string changed = *style;
        if (ReplaceFontSize(changed, kTabletFontSize)) element->SetAttribute("style", changed);
    }
}

void SetTabletTickSource(std::function<uint32_t()> ticks) {
    g_ticks = std::move(ticks);
    g_lastTap = 0;
}

}  // namespace tessaro
