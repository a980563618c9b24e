// An HTML panel window: shows an HtmlDocument, paints and runs its form controls
// (select, checkbox, radio, text input, button) with the toolkit's style, raises
// the three behaviour events, scrolls as a whole, measures and prints.
//
// The panel is a window of the layer (move, show, enable, focus, a handle that takes
// posted messages). A click on a form control, or on any element that carries an
// "href", raises an event; the focused control or link is pressed with Space or
// Return. The document is laid out once per change (and per width), not per paint.
//
// An event handler may destroy the panel, or the window that owns it: the panel
// touches nothing of itself once its handler has returned in that case.
// Public header: no toolkit header. User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/html/html_dom.h"
#include "platform/ui/types.h"
#include "platform/ui/window.h"

namespace platform::ui {

class Printer;

enum HtmlEventType : int {
    kHtmlButtonPress = 1,              // a button-like element went down
    kHtmlSelectSelectionChanged = 5,   // a select's chosen option changed
    kHtmlHyperlinkClick = 0x80,        // released over the element with an href it went down on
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

class HtmlPanel : public Window {
public:
    HtmlPanel();
    ~HtmlPanel() override;

    // Creates the panel as a visible child window of `parent` at `rect` (parent
    // client coordinates). The window goes when `parent` is destroyed, or with this
    // object. A second Create replaces the first window.
    bool Create(Window& parent, const Rect& rect);
    void SetEventSink(IHtmlEventSink* sink);
    // "screen" (the default) or "contrast-screen"; takes effect at once.
    void SetMediaType(const std::string& media);
    const std::string& MediaType() const;

    // Loads a local panel file; images and style sheets come from its folder only.
    bool LoadFile(const std::string& path);
    HtmlDocument& Document();
    // Lays the document out again if it changed, and repaints at once.
    void Update();
    // On, a hidden panel's Update, ScrollTo and resizes leave the layout (and its memory)
    // to the next paint or the next question about an element, so that a panel on a page
    // nobody looks at is never laid out; a panel that is hidden lets its layout go and
    // lays the document out again when it is shown. Off by default.
    void SetLayoutWhenShown(bool on);

    Rect Geometry() const;  // in the parent's coordinates
    void SetSize(int width, int height);
    int ParentClientWidth() const;
    // The height the content needs at a width.
    int MinHeight(int width);
    int ScrollOffset() const;
    void ScrollTo(int y);

    // The border box of an element on the panel (scroll applied); empty when hidden.
    Rect ElementRect(const HtmlElement* element);
    // A style property of an element as the page's style sheets resolve it ("" when
    // unset), e.g. "600px" or "100%".
    std::string ResolvedStyle(const HtmlElement* element, const char* property);
    // Input as the window receives it, in panel coordinates.
    void MouseDown(Point p);
    void MouseUp(Point p);
    // Picks an option of a select as the user would, raising the selection event.
    void ChooseOption(HtmlElement* select, int index);
    // The control or link that Space and Return press (null for none); clicking
    // one focuses it too.
    void FocusElement(HtmlElement* element);
    HtmlElement* FocusedElement() const;
    // True while the focused element is a text field.
    bool HasEditableFocus() const override;

    // Prints `document` (a copy made for printing) with the "print" media type on
    // the panel's printer: the print dialog first (pages 1 to 1000; the choice is
    // kept for the next print), then one page after another, cut between text lines
    // and table rows. Cancelling prints nothing and returns 1. Returns 0 when the
    // document cannot be laid out or printed.
    int PrintDocument(const HtmlDocument& document, const std::string& jobName);
    Printer& GetPrinter();
    // Tests and batch runs: print to this PDF file without a dialog.
    void SetPrintFileForTests(const std::string& pdfPath);
    // Page indexes the last print rendered, in order.
    const std::vector<int>& LastPrintedPages() const;

    // Resizes a window so that its client area becomes width x height, keeping its
    // position, and repaints it; false when the window does not exist.
    static bool ResizeClient(Window& window, int width, int height);

    // Paints the panel into a PNG file (screenshots).
    bool SaveScreenshot(const std::string& pngPath);

protected:
    void OnPaint(Graphics& g) override;
    void OnSize(int width, int height) override;
    void OnShown(bool shown) override;
    void OnMouse(const MouseEvent& e) override;
    bool OnKey(const KeyEvent& e) override;
    void OnFocus(bool gained) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::ui
