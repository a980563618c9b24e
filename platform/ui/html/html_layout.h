// Layout and painting of an HtmlDocument. The layout engine's document is rebuilt
// from our element tree when the tree changed since the last Build; form controls
// are laid out as empty boxes of their size, which the panel then paints with the
// toolkit's style. Element boxes are indexed, so looking one up costs no search.
// Public header: no toolkit or engine header. User-interface thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/html/html_dom.h"
#include "platform/ui/types.h"

class QPainter;

namespace platform::ui {

class HtmlLayout {
public:
    // "screen", "contrast-screen" (high-contrast display) or "print".
    explicit HtmlLayout(std::string media = "screen");
    ~HtmlLayout();
    HtmlLayout(const HtmlLayout&) = delete;
    HtmlLayout& operator=(const HtmlLayout&) = delete;

    // Rebuilds the engine document from the tree when it changed (see
    // HtmlDocument::ChangeStamp); false when nothing changed. `baseFolder` is where relative style sheets and images of the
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
    // Every form control with its box, in document order.
    std::vector<std::pair<const HtmlElement*, Rect>> Controls() const;
    // The value of a style property as the page's style sheets and the element's
    // own style resolve it after Render ("" when unset), e.g. "600px" or "100%".
    std::string ResolvedStyle(const HtmlElement* element, const char* property) const;
    // Where pages of pageHeight document pixels start, after Render: the first at
    // 0, each next one at or above the end of the one before, moved up so that no
    // text line, table row or inline box is cut (unless it is taller than a page).
    std::vector<int> PageTops(int pageHeight) const;
    // Fonts the engine holds now (they go with its document).
    size_t LiveFontCount() const;
    // The colour of the whole canvas as ARGB: the root element's background, else the
    // body's (the background of a page reaches below its content); white when neither
    // has one, or before Build.
    uint32_t CanvasColor() const;

    // The master style sheet every panel starts from.
    static const char* MasterStyleSheet();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
