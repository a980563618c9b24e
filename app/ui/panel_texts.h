// Filling the program's panel pages by element id: texts from the string table in the
// user's language, set as text (never parsed). An id the page lacks is skipped.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/localizer.h"
#include "platform/ui/html/html_dom.h"

namespace tessaro {

struct PanelText {
    const char* id;
    uint32_t string;
};

inline void SetPanelText(platform::ui::HtmlDocument& page, const char* id,
                         const std::string& text) {
    if (platform::ui::HtmlElement* e = page.FindById(id)) e->SetText(text);
}

// Shows an element (the attribute "hidden" removed) or hides it ("hidden" set to "1").
inline void SetPanelHidden(platform::ui::HtmlDocument& page, const char* id, bool hidden) {
    platform::ui::HtmlElement* e = page.FindById(id);
    if (!e) return;
    if (hidden) e->SetAttribute("hidden", "1");
    else e->RemoveAttribute("hidden");
}

inline void SetPanelTexts(platform::ui::HtmlDocument& page, std::span<const PanelText> texts) {
    for (const PanelText& t : texts) SetPanelText(page, t.id, Localizer::LoadStringUtf8(t.string));
}

}  // namespace tessaro
