// An HTML panel window: shows an HtmlDocument, paints and runs its form controls
// (select, checkbox, radio, text input, button) with the toolkit's style, raises
// the three behaviour events, scrolls as a whole, measures and prints.
// Public header: no toolkit header. User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/html/html_dom.h"
#include "platform/ui/types.h"

namespace platform::ui {

class Window;

enum HtmlEventType : int {
    kHtmlButtonPress = 1,              // a button-like element went down
    kHtmlSelectSelectionChanged = 5,   // a select's chosen option changed
    kHtmlHyperlinkClick = 0x80,        // released over the link it went down on
};

class IHtmlEventSink {
public:
    // True when the event was handled.
    virtual bool OnBehaviorEvent(HtmlElement* target, int type) = 0;
    // The laid-out root changed size.
    virtual void OnRootSize(HtmlElement* root) {}

protected:
    virtual ~IHtmlEventSink() = default;
};

class HtmlPanel {
public:
    HtmlPanel();
    ~HtmlPanel();
    HtmlPanel(const HtmlPanel&) = delete;
    HtmlPanel& operator=(const HtmlPanel&) = delete;

    // Creates the panel's window as a child of `parent`'s client area at `rect`.
    // The panel goes when `parent` is destroyed, or with this object.
    void Create(Window& parent, const Rect& rect);
    void SetEventSink(IHtmlEventSink* sink);

    // Loads a local panel file; images and style sheets come from its folder only.
    bool LoadFile(const std::string& path);
    HtmlDocument& Document();
    // Lays the document out again after changes (also done before every paint).
    void Update();

    Rect Geometry() const;  // in the parent's coordinates
    void SetSize(int width, int height);
    int ParentClientWidth() const;
    // The height the content needs at a width.
    int MinHeight(int width);
    int ScrollOffset() const;
    void ScrollTo(int y);

    // The border box of an element on the panel (scroll applied); empty when hidden.
    Rect ElementRect(const HtmlElement* element);
    // Input as the window receives it, in panel coordinates.
    void MouseDown(Point p);
    void MouseUp(Point p);
    // Picks an option of a select as the user would, raising the selection event.
    void ChooseOption(HtmlElement* select, int index);

    // Prints `document` (a copy made for printing) with the "print" media type,
    // one page after another, on the printer kept from the last print dialog. The
    // dialog is shown first unless a print file was set; cancelling prints nothing
    // and returns 1. Returns 0 when the document cannot be laid out.
    int PrintDocument(const HtmlDocument& document, const std::string& jobName);
    // Tests and batch runs: print to this PDF file without a dialog.
    void SetPrintFileForTests(const std::string& pdfPath);
    // Page indexes the last print rendered, in order.
    const std::vector<int>& LastPrintedPages() const;

    // Resizes a window so that its client area becomes width x height, keeping its
    // position, and repaints it; false when the window does not exist.
    static bool ResizeClient(Window& window, int width, int height);

    // Paints the panel into a PNG file (screenshots).
    bool SaveScreenshot(const std::string& pngPath);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
