/*
 * Turns the events of an HTML panel into registry commands, printing or saving, and sizes the
 * panel to its page or parent. Create registers the object as the panel's event sink; from then on
 * a click or selection goes through OnBehaviorEvent and Dispatch to the registry, which gets the
 * href as command name and at most one text argument. Print and SaveHtml start from the HTML of
 * the document in memory, so they show its current state and not the file that was loaded.
 */
#include "reports/ui/html_wnd.h"

#include <cstdlib>
#include <fstream>

#include "app/command_registry.h"
#include "base/collection_data.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/system.h"
#include "platform/ui/window.h"

namespace tessaro {

using platform::ui::HtmlDocument;
using platform::ui::HtmlElement;

namespace {

// Folds ASCII letters only, so the locale has no effect and the bytes of UTF-8 sequences pass
// unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The value text of one declaration of an inline style ("" when absent).
std::string StyleValue(const HtmlElement* e, const std::string& property) {
    const std::string* style = e->GetAttribute("style");
    if (!style) return std::string();
    // The first declaration of the name wins: "Overflow-Y : auto; width:5px" gives "auto" for
    // "overflow-y". The property must be passed in lower case, since only the declared name is
    // folded.
    size_t pos = 0;
    while (pos < style->size()) {
        size_t end = style->find(';', pos);
        if (end == std::string::npos) end = style->size();
        const std::string decl = style->substr(pos, end - pos);
        const size_t colon = decl.find(':');
        if (colon != std::string::npos) {
            auto trim = [](std::string s) {
                const size_t a = s.find_first_not_of(" \t\r\n");
                const size_t b = s.find_last_not_of(" \t\r\n");
                return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
            };
            if (Lower(trim(decl.substr(0, colon))) == property) return trim(decl.substr(colon + 1));
        }
        pos = end + 1;
    }
    return std::string();
}

// Drops each old declaration of the property and appends the new one last:
// "color:red;overflow-y:scroll" set to "visible" becomes "color:red;overflow-y: visible".
void SetStyleValue(HtmlElement* e, const std::string& property, const std::string& value) {
    const std::string* style = e->GetAttribute("style");
    std::string out;
    size_t pos = 0;
    while (style && pos < style->size()) {
        size_t end = style->find(';', pos);
        if (end == std::string::npos) end = style->size();
        const std::string decl = style->substr(pos, end - pos);
        const size_t colon = decl.find(':');
        std::string name = colon == std::string::npos ? std::string() : Lower(decl.substr(0, colon));
        // For a blank name the search gives npos: this erase empties the string, and npos + 1
        // wraps to 0 in the next.
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != property && decl.find_first_not_of(" \t") != std::string::npos) out += decl + ";";
        pos = end + 1;
    }
    e->SetAttribute("style", out + property + ": " + value);
}

}  // namespace

void HtmlWnd::Create(platform::ui::Window& parent, const platform::ui::Rect& rect) {
    // Kept for the file dialog of "Default_Save".
    parent_ = &parent;
    panel_.Create(parent, rect);
    panel_.SetEventSink(this);
}

bool HtmlWnd::LoadHtmlFile(const std::string& path) {
    path_ = path;
    panel_.SetMediaType(platform::ui::IsHighContrastMode() ? "contrast-screen" : "screen");
    return panel_.LoadFile(path);
}

void HtmlWnd::PrepareForPrint(HtmlDocument* copy) {
    copy->Root()->Walk([](HtmlElement* e) {
        if (e->IsText()) return true;
        // Presence alone counts; the attribute's value is not read.
        if (e->HasAttribute("DoNotPrint")) e->SetAttribute("hidden", "1");
        if (!StyleValue(e, "overflow-y").empty()) SetStyleValue(e, "overflow-y", "visible");
        return true;
    });
}

int HtmlWnd::Print() {
    // Printing works on a copy, so the panel on screen stays as it is.
    HtmlDocument copy;
    if (!copy.Parse(panel_.Document().OuterHtml())) return 0;
    PrepareForPrint(&copy);
    return panel_.PrintDocument(copy, "PrintEx HTML");
}

bool HtmlWnd::SaveHtml(const std::string& path, const HtmlElement* element) {
    const std::string html = element ? element->OuterHtml() : panel_.Document().OuterHtml();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(html.data(), static_cast<std::streamsize>(html.size()));
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows
    // in fail().
    out.close();
    return !out.fail();
}

void HtmlWnd::OnSize(int width, int height) {
    if (width != 0 || height != 0) {
        panel_.SetSize(width, height);
        return;
    }
    // The width is settled first because the height the content needs depends on it.
    const int w = panel_.ParentClientWidth();
    panel_.SetSize(w, panel_.MinHeight(w));
}

// Callers check registry_ first. No argument sends either no node or, with nullArgument, a node
// holding a null text; an empty string still counts as an argument.
int HtmlWnd::Dispatch(const std::string& href, const std::string* argument, bool nullArgument) {
    if (!argument && !nullArgument) return registry_->Dispatch(href.c_str(), nullptr);
    VexLib::CollectionRef node;
    node.AppendValue(argument ? VexLib::Variant::Text(*argument) : VexLib::Variant::NullText());
    return registry_->Dispatch(href.c_str(), node.Get());
}

bool HtmlWnd::OnBehaviorEvent(HtmlElement* target, int type) {
    if (!target) return false;
    const std::string* hrefAttr = target->GetAttribute("href");
    switch (type) {
    case platform::ui::kHtmlButtonPress: {
        if (!registry_ || !hrefAttr) return false;
        // Copied, as hrefAttr points to text held outside this function and the command may change
        // the page.
        const std::string href = *hrefAttr;
        const std::string* param = target->GetAttribute("param1");
        const std::string p = param ? *param : std::string();
        return Dispatch(href, param ? &p : nullptr, false) != 0;
    }
    case platform::ui::kHtmlSelectSelectionChanged: {
        if (!registry_ || !hrefAttr || hrefAttr->empty()) return false;
        const std::string href = *hrefAttr;
        const std::string value = target->GetValueText();
        return Dispatch(href, &value, false) != 0;
    }
    case platform::ui::kHtmlHyperlinkClick: {
        if (!hrefAttr) return false;
        const std::string href = *hrefAttr;
        // The built-in links are tested before the registry, so they work in a dialog that has
        // none.
        if (href == "Default_Print") return Print() != 0;
        if (href == "Default_Save") {
            // Asks where to save instead of writing a fixed file.
            const std::string path =
                platform::ui::AskSaveFileName(parent_, "panel.htm", "HTML files (*.htm *.html)");
            return !path.empty() && SaveHtml(path);
        }
        if (!registry_) return false;
        const std::string* param = target->GetAttribute("param1");
        const std::string p = param ? *param : std::string();
        // A link without "param1" sends a null text, where a button without it sends no node.
        return Dispatch(href, param ? &p : nullptr, true) != 0;
    }
    default: return false;
    }
}

void HtmlWnd::OnRootSize(HtmlElement* root) {
    // The sizes as the page's style sheets and the root's own style resolve them.
    const std::string widthText = panel_.ResolvedStyle(root, "width");
    const int height = std::atoi(panel_.ResolvedStyle(root, "height").c_str());
    const int width = std::atoi(widthText.c_str());
    // atoi reads "640px" as 640 and "auto" as 0, but "100%" as 100, so that width needs its own
    // test.
    if (width == 0 || height == 0 || Lower(widthText) == "100%") return;
    panel_.SetSize(width, height);
    // The host is optional and its window may be unset or closed; then only the panel is resized.
    if (host_ && host_->hostWindow && host_->hostWindow->IsWindow())
        platform::ui::HtmlPanel::ResizeClient(*host_->hostWindow, width, height);
}

}  // namespace tessaro
