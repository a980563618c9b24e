// Layout and painting of an HtmlDocument. The layout engine's document is rebuilt
// from our element tree on every Build; form controls are laid out as empty boxes
// of their size, which the panel then paints with the toolkit's style.
// Public header: no toolkit or engine header. User-interface thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/html/html_dom.h"
#include "platform/ui/types.h"

class QPainter;

namespace platform::ui {

class HtmlLayout {
public:
    explicit HtmlLayout(std::string media = "screen");  // "screen" or "print"
    ~HtmlLayout();
    HtmlLayout(const HtmlLayout&) = delete;
    HtmlLayout& operator=(const HtmlLayout&) = delete;

    // Rebuilds the engine document from the tree when its HTML changed; false when
    // nothing changed. `baseFolder` is where relative style sheets and images of the
    // page are looked up (local files only).
    bool Build(const HtmlDocument& document, const std::string& baseFolder = std::string());
    // Lays out for a width; returns the content height.
    int Render(int width);
    int Width() const;
    int Height() const;

    // Paints the document with its top-left corner at (x, y), clipped to `clip`
    // (device coordinates). Controls are not painted here.
    void Paint(QPainter* painter, int x, int y, const Rect& clip);

    // The border box of an element after Render, in document coordinates; empty
    // when the element is not shown.
    Rect BoxOf(const HtmlElement* element) const;
    // The innermost shown element at a point of the document (null for none).
    const HtmlElement* HitTest(Point p) const;

    // The master style sheet every panel starts from.
    static const char* MasterStyleSheet();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
