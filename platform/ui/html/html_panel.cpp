/*
 * Shows an HTML document in a toolkit widget and turns mouse and key input into changes of its
 * form controls and events for a sink. Painting, hit testing and questions about an element first
 * go through EnsureLayout, which renders again only when the tree or the width changed. Impl keeps
 * raw pointers into the document's tree, so they are looked up in the tree again after code that
 * may have changed it. Events, select lists and the print dialog may end with the panel gone; code
 * that goes on after them first asks a copy of the alive flag. Printing uses a layout of its own.
 */
#include "platform/ui/html/html_panel.h"

#include <QtCore/QPointer>
#include <QtGui/QPaintEngine>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cmath>

#include "platform/ui/grab.h"
#include "platform/ui/graphics.h"
#include "platform/ui/html/html_layout.h"
#include "platform/ui/menu.h"
#include "platform/ui/printer.h"
#include "platform/ui/ui_private.h"

namespace platform::ui {

namespace {

QRect ToQ(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Compares addresses only and never reads through `wanted`, so it can be asked about an element
// that has already left the tree. The result relies on Walk stopping once the callback returns
// false: a further call would overwrite `found`.
bool Contains(HtmlElement* root, const HtmlElement* wanted) {
    if (!wanted) return false;
    bool found = false;
    root->Walk([&](HtmlElement* e) {
        found = e == wanted;
        return !found;
    });
    return found;
}

// Paints the form controls of a laid-out document that meet `clip` (device
// coordinates), shifted by (dx, dy).
void PaintControls(QPainter* p, QWidget* widget, const HtmlLayout& layout, int dx, int dy, const QRect& clip,
                   const HtmlElement* pressed) {
    QStyle* style = widget ? widget->style() : QApplication::style();
    for (const auto& [element, box] : layout.Controls()) {
        if (box.Width() <= 0 || box.Height() <= 0) continue;
        const QRect r = ToQ(box).translated(dx, dy);
        if (!r.intersects(clip)) continue;
        const HtmlElement* e = element;
        const std::string type = e->ControlType();
        const bool enabled = !e->HasAttribute("disabled");
        // The style draws from the palette's current group: a disabled control looks it.
        QPalette palette = QApplication::palette();
        palette.setCurrentColorGroup(enabled ? QPalette::Active : QPalette::Disabled);
        QStyle::State state = enabled ? QStyle::State_Enabled : QStyle::State_None;
        if (type == "button") {
            QStyleOptionButton opt;
            opt.rect = r;
            opt.state = state | (pressed == e ? QStyle::State_Sunken : QStyle::State_Raised);
            // A button tag shows the text inside it; other elements of the button type show their
            // value.
            opt.text = QString::fromStdString(e->Tag() == "button" ? e->InnerText() : e->GetValueText());
            opt.palette = palette;
            style->drawControl(QStyle::CE_PushButton, &opt, p, widget);
        } else if (type == "checkbox" || type == "radio") {
            QStyleOptionButton opt;
            opt.rect = r;
            opt.state = state | (e->IsChecked() ? QStyle::State_On : QStyle::State_Off);
            opt.palette = palette;
            style->drawPrimitive(type == "radio" ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                                 &opt, p, widget);
        } else if (type == "select") {
            QStyleOptionComboBox opt;
            opt.rect = r;
            opt.state = state;
            opt.palette = palette;
            const auto options = e->Options();
            const int i = e->SelectedIndex();
            // With nothing selected the index is negative and the box stays blank instead of
            // indexing the options.
            opt.currentText = i >= 0 ? QString::fromStdString(options[static_cast<size_t>(i)]->InnerText()) : QString();
            opt.editable = false;
            style->drawComplexControl(QStyle::CC_ComboBox, &opt, p, widget);
            // The complex control draws only the frame and arrow; without this second call the
            // chosen text would be absent.
            style->drawControl(QStyle::CE_ComboBoxLabel, &opt, p, widget);
        } else {
            // Every type not named above is drawn as a text field.
            QStyleOptionFrame opt;
            opt.rect = r;
            opt.state = state | QStyle::State_Sunken;
            opt.lineWidth = 1;
            opt.palette = palette;
            p->fillRect(r, opt.palette.base());
            style->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, p, widget);
            p->setPen(opt.palette.text().color());
            p->setFont(QApplication::font());
            // Keeps the text off the frame: a box 100 wide at x = 10 gets its text from x = 14, in
            // a width of 94.
            p->drawText(r.adjusted(4, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                        QString::fromStdString(e->GetValueText()));
        }
    }
}

}  // namespace

// The panel's state and the steps shared by mouse, keyboard and painting. The element pointers
// here own nothing; they point into `document`.
struct HtmlPanel::Impl {
    HtmlPanel* self = nullptr;
    // False once the panel is destroyed: an event handler that destroyed it is
    // followed by no access to it.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    HtmlDocument document;
    std::string media = "screen";
    std::unique_ptr<HtmlLayout> layout = std::make_unique<HtmlLayout>("screen");
    std::string baseFolder;
    QPointer<QLineEdit> editor;  // a child of the panel's widget: goes with it
    // The field the editor writes back to; null while no edit is open, so a late finish of the
    // editor stores nothing.
    HtmlElement* editing = nullptr;
    IHtmlEventSink* sink = nullptr;
    // The width of the last Render. Setting it to -1 forces the next EnsureLayout to render, as no
    // view has that width.
    int renderedWidth = -1;
    int contentHeight = 0;
    // The size last reported to the sink. It is recorded only when reported, so a size laid out
    // before a sink was set is still reported by a later render.
    int rootWidth = -1, rootHeight = -1;
    int scroll = 0;
    // Set while the sink handles OnRootSize. A handler that resizes the panel comes back into
    // EnsureLayout, which then renders but does not notify again.
    bool inRootSize = false;
    bool layoutWhenShown = false;
    bool clampDue = false;  // a scroll set while the layout waited is clamped by the next one
    HtmlElement* pressed = nullptr;
    HtmlElement* focused = nullptr;
    Printer printer;
    std::vector<int> printedPages;

    // Before the window exists the page is laid out for 800 by 600, so questions about elements
    // can be answered without one.
    int ViewWidth() const { return self->IsWindow() ? self->GetClientRect().Width() : 800; }
    int ViewHeight() const { return self->IsWindow() ? self->GetClientRect().Height() : 600; }

    // Lays out only when the tree or the width changed since the last time.
    void EnsureLayout() {
        // Build must run on every call, even at an unchanged width, since its result is the only
        // sign that the tree changed.
        const bool rebuilt = layout->Build(document, baseFolder);
        if (rebuilt) {
            // Elements that left the tree are forgotten.
            if (pressed && layout->BoxOf(pressed).Width() <= 0 && !Contains(document.Root(), pressed)) pressed = nullptr;
            // Done before the next paint or key uses the pointer; Contains does not read the
            // element, which may be gone.
            if (focused && !Contains(document.Root(), focused)) focused = nullptr;
        }
        if (!rebuilt && renderedWidth == ViewWidth()) {
            if (clampDue) ClampScroll();
            return;
        }
        renderedWidth = ViewWidth();
        contentHeight = layout->Render(renderedWidth);
        // The content may have become shorter than the old offset allows, so the clamp follows
        // each Render.
        ClampScroll();
        const int w = layout->Width(), h = layout->Height();
        if ((w != rootWidth || h != rootHeight) && sink && !inRootSize) {
            rootWidth = w;
            rootHeight = h;
            inRootSize = true;
            sink->OnRootSize(document.Root());
            inRootSize = false;
        }
    }
    void ClampScroll() {
        // With 1000 pixels of content in a view of 600 the offset ends at 400. Content shorter
        // than the view gives a negative difference, which the inner max turns into 0, keeping the
        // range valid for clamp.
        scroll = std::clamp(scroll, 0, std::max(0, contentHeight - ViewHeight()));
        clampDue = false;
    }
    // A hidden panel that lays out when shown leaves its layout to then.
    bool LayoutWaits() const { return layoutWhenShown && self->IsWindow() && !self->IsVisible(); }
    void LayOutUnlessHidden() {
        if (!LayoutWaits()) EnsureLayout();
    }

    void Paint(QPainter* p, const QRect& clip) {
        EnsureLayout();
        // Create marks the widget as opaque, so Qt erases nothing behind it: the whole clip has to
        // be filled before the page is drawn.
        p->fillRect(clip, QColor::fromRgba(layout->CanvasColor()));
        // QRect's right and bottom are the last pixels inside, while Rect's lie one past them: a
        // clip 800 wide from 0 has right() 799 and becomes 800 here.
        layout->Paint(p, 0, -scroll, Rect{clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1});
        QWidget* widget = NativeWidget(*self);
        // Controls come after the page, since the layout leaves only empty boxes for them, and the
        // focus frame goes on top of both.
        PaintControls(p, widget, *layout, 0, -scroll, clip, pressed);
        if (focused && self->HasFocus()) {
            const Rect box = layout->BoxOf(focused);
            if (box.Width() > 0) {
                QStyleOptionFocusRect opt;
                opt.rect = ToQ(box).translated(0, -scroll).adjusted(-2, -2, 2, 2);
                opt.palette = QApplication::palette();
                QApplication::style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, p, widget);
            }
        }
    }

    // The element an event goes to: the nearest control, or element with an href.
    HtmlElement* Target(Point p, bool* isLink) {
        EnsureLayout();
        // Adding the scroll turns a panel point into a document point: y = 30 at offset 200 asks
        // for y = 230.
        const HtmlElement* hit = layout->HitTest(Point{p.x, p.y + scroll});
        *isLink = false;
        // Climbs from the innermost element, so a button inside a link gets the click itself and
        // the link does not.
        for (auto* e = const_cast<HtmlElement*>(hit); e; e = e->Parent()) {
            if (!e->ControlType().empty()) return e;
            if (e->HasAttribute("href")) {
                *isLink = true;
                return e;
            }
        }
        return nullptr;
    }

    // Hands an event to the sink; false when the handler destroyed the panel.
    bool Raise(HtmlElement* target, int type) {
        // The local copy keeps the flag readable after the panel and its Impl are gone. The
        // destructor has set it to false by then, and no member may be touched.
        const std::shared_ptr<bool> living = alive;
        if (sink) sink->OnBehaviorEvent(target, type);
        if (!*living) return false;
        self->Invalidate();
        return true;
    }

    // What a release over the pressed control does to its state.
    void Toggle(HtmlElement* target) {
        const std::string type = target->ControlType();
        if (type == "checkbox") {
            target->SetChecked(!target->IsChecked());
        } else if (type == "radio") {
            // Radio buttons are grouped by name across the whole document. The others are cleared
            // first and the target is set last, because the walk clears the target too. A radio
            // without a name only checks itself.
            const std::string* name = target->GetAttribute("name");
            if (name)
                document.Root()->Walk([&](HtmlElement* e) {
                    const std::string* n = e->GetAttribute("name");
                    if (e->ControlType() == "radio" && n && *n == *name) e->SetChecked(false);
                    return true;
                });
            target->SetChecked(true);
        }
    }

    // Opens a select's list; false when the panel went meanwhile.
    bool OpenSelect(HtmlElement* target) {
        Menu menu;
        const auto options = target->Options();
        // Menu ids start at 1 because Track returns 0 when nothing was chosen: the first option
        // has id 1 and is picked as index 0.
        for (size_t i = 0; i < options.size(); ++i) menu.Append(static_cast<int>(i) + 1, options[i]->InnerText());
        const Rect box = self->ElementRect(target);
        const std::shared_ptr<bool> living = alive;
        const int chosen = menu.Track(self, self->ClientToScreen(Point{box.left, box.bottom}));
        if (!*living) return false;
        // The tree may have changed while the list was open, so the element is looked up again
        // before it is used.
        if (chosen > 0 && Contains(document.Root(), target)) self->ChooseOption(target, chosen - 1);
        // Read once more, as ChooseOption raises an event whose handler may destroy the panel.
        return *living;
    }

    void StartEditing(HtmlElement* e) {
        QWidget* widget = NativeWidget(*self);
        if (!widget) return;
        // One editor serves all text fields in turn. A new one is made only when there is none or
        // when Create has replaced the window it belonged to.
        if (!editor || editor->parentWidget() != widget) {
            auto* made = new QLineEdit(widget);
            editor = made;
            QObject::connect(made, &QLineEdit::editingFinished, made, [this, made] {
                if (editor != made) return;  // an editor of a window already replaced
                // The typed text reaches the element only here, when Return is pressed or the
                // editor loses the focus. No event is raised for it.
                if (editing && Contains(document.Root(), editing)) editing->SetValueText(made->text().toStdString());
                editing = nullptr;
                made->hide();
                self->Invalidate();
            });
        }
        editing = e;
        editor->setText(QString::fromStdString(e->GetValueText()));
        // The box is in document coordinates, the editor in those of the panel, hence the shift by
        // the scroll.
        editor->setGeometry(ToQ(layout->BoxOf(e)).translated(0, -scroll));
        editor->show();
        editor->setFocus();
    }
};

HtmlPanel::HtmlPanel() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

HtmlPanel::~HtmlPanel() {
    *impl_->alive = false;
    // The editor calls back into this object: it goes with it, quietly.
    if (QLineEdit* editor = impl_->editor.data()) {
        // The editor is a child of the base class's widget and would outlive impl_, which its
        // connection uses. Disconnecting before the delete keeps a last editingFinished from
        // running during destruction.
        QObject::disconnect(editor, nullptr, nullptr, nullptr);
        delete editor;
    }
}

bool HtmlPanel::Create(Window& parent, const Rect& rect) {
    Destroy();  // a second Create replaces the first window (its editor goes with it)
    // Cleared after Destroy so that the new window does not start with an edit that belonged to
    // the old one.
    impl_->editing = nullptr;
    if (!Window::Create(&parent, rect, std::string(), kStyleChild | kStyleVisible)) return false;
    QWidget* w = NativeWidget(*this);
    w->setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button held, or OnMouse could not show the hand over links.
    SetMouseTracking(true);
    return true;
}

void HtmlPanel::SetEventSink(IHtmlEventSink* sink) { impl_->sink = sink; }

void HtmlPanel::SetMediaType(const std::string& media) {
    if (media == impl_->media) return;
    impl_->media = media;
    // A layout takes its media type at construction, so a change needs a new one, which in turn
    // must be built and rendered from the start.
    impl_->layout = std::make_unique<HtmlLayout>(media);
    impl_->renderedWidth = -1;
    Update();
}

const std::string& HtmlPanel::MediaType() const { return impl_->media; }

bool HtmlPanel::LoadFile(const std::string& path) {
    const bool ok = impl_->document.LoadFile(path);
    const size_t slash = path.rfind('/');
    // "pages/a.html" gives "pages"; a bare "a.html" gives ".", the current folder.
    impl_->baseFolder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    // Pointers into the former tree are dropped before Update lays out and paints. This happens
    // even when the load failed.
    impl_->pressed = nullptr;
    impl_->focused = nullptr;
    impl_->editing = nullptr;
    impl_->scroll = 0;
    Update();
    return ok;
}

HtmlDocument& HtmlPanel::Document() { return impl_->document; }

void HtmlPanel::Update() {
    impl_->LayOutUnlessHidden();
    Window::Update();
}

void HtmlPanel::SetLayoutWhenShown(bool on) { impl_->layoutWhenShown = on; }

Rect HtmlPanel::Geometry() const {
    QWidget* w = NativeWidget(*this);
    if (!w) return Rect{};
    const QRect g = w->geometry();
    return Rect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void HtmlPanel::SetSize(int width, int height) {
    if (QWidget* w = NativeWidget(*this)) w->resize(width, height);
    impl_->LayOutUnlessHidden();
}

int HtmlPanel::ParentClientWidth() const {
    QWidget* w = NativeWidget(*this);
    if (!w || !w->parentWidget()) return 0;
    return w->parentWidget()->contentsRect().width();
}

int HtmlPanel::MinHeight(int width) {
    impl_->layout->Build(impl_->document, impl_->baseFolder);
    const int h = impl_->layout->Render(width);
    // On a panel 500 wide, MinHeight(300) leaves the layout at 300. Recording that width lets
    // EnsureLayout see the difference and go back to 500.
    impl_->renderedWidth = width;  // the next layout for the window's own width renders again
    return h;
}

int HtmlPanel::ScrollOffset() const { return impl_->scroll; }

void HtmlPanel::ScrollTo(int y) {
    if (impl_->LayoutWaits()) {
        // The content height is not known until the layout runs, so the offset is kept as given
        // and clampDue has EnsureLayout limit it.
        impl_->scroll = y;
        impl_->clampDue = true;
        return;
    }
    impl_->EnsureLayout();
    impl_->scroll = y;
    impl_->ClampScroll();
    Invalidate();
}

Rect HtmlPanel::ElementRect(const HtmlElement* element) {
    impl_->EnsureLayout();
    Rect r = impl_->layout->BoxOf(element);
    // Returns a plain empty rectangle before the scroll is taken off, so a hidden element never
    // gets a shifted one.
    if (r.Width() <= 0) return Rect{};
    r.top -= impl_->scroll;
    r.bottom -= impl_->scroll;
    return r;
}

std::string HtmlPanel::ResolvedStyle(const HtmlElement* element, const char* property) {
    impl_->EnsureLayout();
    return impl_->layout->ResolvedStyle(element, property);
}

// The press event goes out here, before the control's state changes; MouseUp toggles it later.
// Nothing may follow Raise, OpenSelect or StartEditing without a check, as the panel may be gone.
void HtmlPanel::MouseDown(Point p) {
    bool isLink = false;
    HtmlElement* target = impl_->Target(p, &isLink);
    impl_->pressed = target;
    if (!target || target->HasAttribute("disabled")) return;
    if (impl_->focused != target) {
        impl_->focused = target;
        Invalidate();
    }
    if (isLink) return;  // links act on release
    const std::string type = target->ControlType();
    if (type == "button" || type == "checkbox" || type == "radio") {
        impl_->Raise(target, kHtmlButtonPress);
    } else if (type == "select") {
        // Selects and text fields act on the press alone. Forgetting the pressed element first
        // makes the release that follows do nothing.
        impl_->pressed = nullptr;
        impl_->OpenSelect(target);
    } else if (type == "text") {
        impl_->pressed = nullptr;
        impl_->StartEditing(target);
    }
}

void HtmlPanel::MouseUp(Point p) {
    HtmlElement* pressed = impl_->pressed;
    impl_->pressed = nullptr;
    // The press handler may have rebuilt the page: only an element still in it counts.
    if (!pressed || !Contains(impl_->document.Root(), pressed)) return;
    bool isLink = false;
    HtmlElement* target = impl_->Target(p, &isLink);
    // Letting go over another element, or over none, cancels the click; the repaint draws the
    // button raised again.
    if (target != pressed || pressed->HasAttribute("disabled")) {
        Invalidate();
        return;
    }
    if (isLink) {
        impl_->Raise(target, kHtmlHyperlinkClick);
        return;
    }
    impl_->Toggle(target);
    Invalidate();
}

void HtmlPanel::ChooseOption(HtmlElement* select, int index) {
    if (!select || !select->IsSelect() || index < 0 || index >= static_cast<int>(select->Options().size())) return;
    // An option that SelectedIndex reports but that lacks the "selected" attribute is still set
    // and raised; only a choice already marked in the tree is ignored.
    if (select->SelectedIndex() == index && select->Options()[static_cast<size_t>(index)]->HasAttribute("selected"))
        return;
    select->SetSelectedIndex(index);
    impl_->Raise(select, kHtmlSelectSelectionChanged);
}

void HtmlPanel::FocusElement(HtmlElement* element) {
    impl_->focused = element && Contains(impl_->document.Root(), element) ? element : nullptr;
    Invalidate();
}

HtmlElement* HtmlPanel::FocusedElement() const {
    // Looked up at each call, because the tree may have changed since the last layout cleared
    // stale pointers.
    return Contains(impl_->document.Root(), impl_->focused) ? impl_->focused : nullptr;
}

bool HtmlPanel::HasEditableFocus() const {
    const HtmlElement* focused = FocusedElement();
    return focused && focused->ControlType() == "text" && !focused->HasAttribute("disabled");
}

void HtmlPanel::OnPaint(Graphics& g) {
    QPainter* p = NativePainter(g);
    // The whole client area: the paint engine's system clip is given in the coordinates of
    // the top-level window's backing store, so on a panel placed away from the window's
    // corner it would cut off the panel's left and top parts.
    const Rect client = GetClientRect();
    impl_->Paint(p, QRect(0, 0, client.Width(), client.Height()));
}

void HtmlPanel::OnShown(bool shown) {
    if (!impl_->layoutWhenShown) return;
    if (shown) {
        impl_->EnsureLayout();
        return;
    }
    // Replacing the layout frees the old one, and the width of -1 makes sure that the new one is
    // rendered before use.
    impl_->layout = std::make_unique<HtmlLayout>(impl_->media);
    impl_->renderedWidth = -1;
}

void HtmlPanel::OnSize(int, int) {
    impl_->LayOutUnlessHidden();
    Invalidate();
}

void HtmlPanel::OnMouse(const MouseEvent& e) {
    switch (e.message) {
    case kMsgLButtonDown:
    case kMsgLButtonDblClk:
        // The panel takes the focus before the click is handled, since StartEditing may pass it on
        // to the editor; afterwards it would take it away again.
        SetFocus();
        MouseDown(e.pos);
        break;
    case kMsgLButtonUp: MouseUp(e.pos); break;
    // A delta of 120 lowers the offset by 60 pixels, moving towards the top; ScrollTo keeps the
    // result in range.
    case kMsgMouseWheel: ScrollTo(impl_->scroll - e.wheelDelta / 2); break;
    case kMsgMouseMove: {
        bool isLink = false;
        HtmlElement* target = impl_->Target(e.pos, &isLink);
        // `target` is not null when isLink is true, as Target sets it only for an element it
        // returns.
        SetCursor(isLink && !target->HasAttribute("disabled") ? CursorKind::Hand : CursorKind::Arrow);
        break;
    }
    default: break;
    }
}

bool HtmlPanel::OnKey(const KeyEvent& e) {
    // Repeats of a held key are refused, or a checkbox would flip on and off while Space is down.
    if (e.message != kMsgKeyDown || (e.key != kKeySpace && e.key != kKeyReturn) || e.autoRepeat) return false;
    HtmlElement* target = FocusedElement();
    if (!target || target->HasAttribute("disabled")) return false;
    const std::string type = target->ControlType();
    if (type.empty()) {  // an element with an href
        impl_->Raise(target, kHtmlHyperlinkClick);
        return true;
    }
    if (type == "button" || type == "checkbox" || type == "radio") {
        // Same order as with the mouse: event first, then the new state. The key counts as handled
        // even when the handler destroyed the panel.
        if (!impl_->Raise(target, kHtmlButtonPress)) return true;
        if (Contains(impl_->document.Root(), target)) impl_->Toggle(target);
        Invalidate();
        return true;
    }
    if (type == "select") {
        impl_->OpenSelect(target);
        return true;
    }
    if (type == "text") {
        impl_->StartEditing(target);
        return true;
    }
    return false;
}

void HtmlPanel::OnFocus(bool) { Invalidate(); }

int HtmlPanel::PrintDocument(const HtmlDocument& document, const std::string& jobName) {
    Impl& m = *impl_;
    m.printedPages.clear();
    const std::shared_ptr<bool> living = m.alive;
    if (!m.printer.ChooseWithDialog(this, 1, 1000)) return 1;  // the printer and its settings stay as they were
    // The dialog may outlive the panel; `m` refers to its Impl, so the flag is asked before `m` is
    // used again.
    if (!*living) return 1;
    HtmlLayout layout("print");
    layout.Build(document, m.baseFolder);

    const int dpi = m.printer.Resolution();
    const Rect page = m.printer.PageRect();
    // 10 mm margins; the layout width is the printable width in 96-per-inch pixels.
    const int mx = static_cast<int>(std::lround(dpi * 10.0 / 25.4)), my = mx;
    const double pageWidthHimetric = page.Width() * 2540.0 / dpi;
    // At 300 dpi a page 2480 dots wide is about 20997 hundredths of a millimetre; less 2000 for
    // both margins this gives a layout width of 718.
    const int layoutWidth = static_cast<int>((pageWidthHimetric - 2000.0) / 2540.0 * 96.0);
    const QRect target(mx, my, page.Width() - 2 * mx, page.Height() - 2 * my);
    if (layoutWidth <= 0 || target.width() <= 0 || target.height() <= 0) return 0;
    layout.Render(layoutWidth);
    // In the same example the margins are 118 dots each, the target is 2244 wide and the scale
    // about 3.125. A target 3272 high then holds 1046 layout pixels per page.
    const double scale = static_cast<double>(target.width()) / layoutWidth;
    const int pageHeight = std::max(1, static_cast<int>(target.height() / scale));
    const std::vector<int> tops = layout.PageTops(pageHeight);
    QWidget* widget = NativeWidget(*this);
    const bool ok = m.printer.Print(jobName, static_cast<int>(tops.size()), [&](Graphics& g, int i) {
        QPainter* painter = NativePainter(g);
        const int top = tops[static_cast<size_t>(i)];
        // A page ends where the next one starts, not at its full height: with tops 0 and 1000 and
        // a height of 1046, the first page is cut at 1000, so the line moved to the second is not
        // printed twice.
        const int bottom = static_cast<size_t>(i) + 1 < tops.size() ? tops[static_cast<size_t>(i) + 1] : top + pageHeight;
        painter->translate(target.left(), target.top());
        painter->scale(scale, scale);
        const QRect clip(0, 0, layoutWidth, bottom - top);
        painter->setClipRect(clip);
        layout.Paint(painter, 0, -top, Rect{0, 0, layoutWidth, bottom - top});
        PaintControls(painter, widget, layout, 0, -top, clip, nullptr);
        m.printedPages.push_back(i);
    });
    return ok ? 1 : 0;
}

Printer& HtmlPanel::GetPrinter() { return impl_->printer; }
void HtmlPanel::SetPrintFileForTests(const std::string& pdfPath) { impl_->printer.SetOutputFile(pdfPath); }
const std::vector<int>& HtmlPanel::LastPrintedPages() const { return impl_->printedPages; }

bool HtmlPanel::ResizeClient(Window& window, int width, int height) {
    QWidget* w = NativeWidget(window);
    if (!w) return false;
    // Qt sizes widgets by their client area, so the frame's outer size follows.
    w->resize(width, height);
    w->update();
    return true;
}

bool HtmlPanel::SaveScreenshot(const std::string& pngPath) { return GrabToPng(*this, pngPath); }

}  // namespace platform::ui
