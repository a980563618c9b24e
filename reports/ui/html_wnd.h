// The window that shows one HTML panel file. Clicks and selections on elements
// with an "href" become named commands of the registry; "Default_Print" prints the
// panel (without its "DoNotPrint" elements) and "Default_Save" saves its HTML.
// A page that declares a fixed width and height on its root element sizes the
// panel, and the hosting dialog, to it. User-interface thread only.
#pragma once

#include <string>

#include "platform/ui/html/html_panel.h"

namespace platform::ui {
class Window;
}

namespace tessaro {

class CommandRegistry;

// Mix-in of dialogs that embed an HtmlWnd: the dialog stores its window here.
struct HtmlWindowHost {
    platform::ui::Window* hostWindow = nullptr;
};

class HtmlWnd : public platform::ui::IHtmlEventSink {
public:
    HtmlWnd() = default;

    // Set before Create; neither is owned.
    void SetCommandRegistry(CommandRegistry* registry) { registry_ = registry; }
    void SetHostWindow(HtmlWindowHost* host) { host_ = host; }

    // Creates the panel as a child of parent (which must outlive it as a window).
    void Create(platform::ui::Window& parent, const platform::ui::Rect& rect);
    // Loads a panel file of the program; false when it cannot be read (the path
    // stays remembered).
    bool LoadHtmlFile(const std::string& path);
    const std::string& DocumentPath() const { return path_; }
    platform::ui::HtmlDocument& Document() { return panel_.Document(); }
    platform::ui::HtmlPanel& Panel() { return panel_; }

    // Prints a copy of the current document; 1 also when the dialog was cancelled,
    // 0 when the copy could not be made.
    int Print();
    // Writes the outer HTML of `element` (the root when null) to `path`.
    bool SaveHtml(const std::string& path, const platform::ui::HtmlElement* element = nullptr);
    // A size request; both zero asks the panel to fit its parent's width and the
    // content's height.
    void OnSize(int width, int height);

    bool OnBehaviorEvent(platform::ui::HtmlElement* target, int type) override;
    void OnRootSize(platform::ui::HtmlElement* root) override;

    // Marks a document copy for print: "DoNotPrint" elements hidden, scrolled
    // areas opened out.
    static void PrepareForPrint(platform::ui::HtmlDocument* copy);

private:
    int Dispatch(const std::string& href, const std::string* argument, bool nullArgument);

    platform::ui::HtmlPanel panel_;
    CommandRegistry* registry_ = nullptr;
    HtmlWindowHost* host_ = nullptr;
    platform::ui::Window* parent_ = nullptr;
    std::string path_;
};

}  // namespace tessaro
