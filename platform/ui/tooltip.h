// A tooltip with a bold title line and a text of one or more lines ("\n" between
// them), wrapped at a maximum width.
//
// Attached to a window, it asks its text source whenever the mouse rests over the
// window and hides when the mouse leaves (an empty text shows nothing). It can also
// be shown and hidden directly. The Tooltip owns its popup; it must not outlive the
// application. User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/types.h"

namespace platform::ui {

class Window;

class Tooltip {
public:
    using TextSource = std::function<void(Point client, std::string* title, std::string* text)>;

    Tooltip();
    ~Tooltip();
    Tooltip(const Tooltip&) = delete;
    Tooltip& operator=(const Tooltip&) = delete;

    // Hover texts over owner come from source (client coordinates of the mouse).
    void Attach(Window& owner, TextSource source);
    // Lines wider than this many pixels wrap (default 300).
    void SetMaxWidth(int pixels);

    void Show(Point screen, const std::string& title, const std::string& text);
    void Hide();
    bool IsShown() const;
    std::string Title() const;
    std::string Text() const;
    Rect Geometry() const;  // screen coordinates of the popup

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
