// The tablet mode's panel text size: the one tablet helper that needs the HTML layer,
// kept apart so that programs without HTML panels link the other helpers alone.
#include <string>

#include "app/ui/tablet_mode.h"
#include "base/text.h"
#include "platform/ui/html/html_dom.h"

namespace tessaro {

namespace {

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

void ApplyTabletFontSize(platform::ui::HtmlElement* root, std::initializer_list<const char*> ids) {
    ApplyTabletFontSize(root, std::span<const char* const>(ids.begin(), ids.size()));
}

void ApplyTabletFontSize(platform::ui::HtmlElement* root, std::span<const char* const> ids) {
    if (!IsTabletMode() || !root) return;
    for (const char* id : ids) {
        platform::ui::HtmlElement* element = id ? FindUnder(root, id) : nullptr;
        const std::string* style = element ? element->GetAttribute("style") : nullptr;
        if (!style) continue;
        std::string changed = *style;
        if (ReplaceFontSize(changed, kTabletFontSize)) element->SetAttribute("style", changed);
    }
}

}  // namespace tessaro
