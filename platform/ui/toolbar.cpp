/*
 * Provides two child windows: a button strip that reports to its parent, and a two-pane splitter.
 * The tool bar makes a Qt button per command, finds it by command id in a list kept in display
 * order, and places the strip anew after an addition. Clicks and tooltip requests go from Qt to
 * ToolImpl and on to the parent window. The splitter keeps the wanted bar position and the choice
 * of one or both panes; its setters and resizes end in Layout, which moves, shows and hides the
 * panes.
 */
#include "platform/ui/toolbar.h"

#include <QtGui/QHelpEvent>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

#include <algorithm>
#include <vector>

#include "platform/ui/ui_private.h"

namespace platform::ui {

struct ToolBar::ToolImpl : QObject {
    struct Button {
        int id = 0;
        int image = -1;
        unsigned style = 0;
        bool separator = false;
        // Null for separators; otherwise a child of the tool bar's native widget, which deletes
        // it. Code that walks the list must test separator first.
        QToolButton* widget = nullptr;
    };

    ToolBar* self = nullptr;
    int id = 0;
    ImageList images;
    std::vector<Button> buttons;

    // Separators have id 0 and no widget, so they are skipped: a found button has a widget. With
    // duplicate ids the first wins. The pointer holds until the next push_back.
    Button* Find(int commandId) {
        for (Button& b : buttons)
            if (!b.separator && b.id == commandId) return &b;
        return nullptr;
    }

    // Square, from the larger image side: 16 x 15 images give 16 + 7 = 23.
    int ButtonSize() const { return std::max(images.Cy(), images.Cx()) + 7; }

    // With 16 x 16 images and no texts, button, separator, button puts the two buttons at x = 0
    // and x = 31 (23 + 8).
    void Place() {
        int x = 0;
        for (Button& b : buttons) {
            if (b.separator) {
                x += 8;
                continue;
            }
            const int w = ButtonSize() + (b.widget->text().isEmpty() ? 0 : b.widget->fontMetrics().horizontalAdvance(b.widget->text()) + 8);
            b.widget->setGeometry(x, 0, w, ButtonSize());
            x += w;
        }
    }

    void Clicked(const Button& b) {
        Window* parent = self->Parent();
        if (!parent) return;
        if (b.style & kTbWholeDropDown) {
            Notify n;
            n.code = kTbnDropDown;
            n.item = b.id;
            const QRect g = b.widget->geometry();
            // The button's geometry is relative to the tool bar; going through the screen gives
            // the parent's client coordinates, so the parent can open a menu under the button.
            const Point tl = parent->ScreenToClient(self->ClientToScreen({g.x(), g.y()}));
            n.rect = {tl.x, tl.y, tl.x + g.width(), tl.y + g.height()};
            WindowAccess::Notify(*parent, id, n);
        } else {
            WindowAccess::Command(*parent, b.id, kBnClicked);
        }
    }

    std::string Tooltip(int commandId) {
        Window* parent = self->Parent();
        if (!parent) return {};
        Notify n;
        n.code = kTtnGetDispInfo;
        n.item = commandId;
        WindowAccess::Notify(*parent, id, n);
        // A parent that gives no text leaves it to the string of the command id.
        if (n.text.empty()) n.text = LoadUiString(uint32_t(commandId));
        // At most maxText - 1 bytes are kept: a limit of 80 cuts a 100-byte text to 79, and a
        // limit of 0 or less gives an empty text.
        if (int(n.text.size()) > n.maxText - 1) n.text.resize(size_t(std::max(0, n.maxText - 1)));
        return n.text;
    }

    // Tooltips are asked of the parent each time they are about to show.
    bool eventFilter(QObject* obj, QEvent* e) override {
        if (e->type() != QEvent::ToolTip) return false;
        for (const Button& b : buttons) {
            if (b.widget == obj) {
                const std::string text = Tooltip(b.id);
                auto* he = static_cast<QHelpEvent*>(e);
                if (text.empty()) QToolTip::hideText();
                else QToolTip::showText(he->globalPos(), ToQt(text), b.widget);
                // Handled here, so the button's own tooltip code does not run.
                return true;
            }
        }
        return false;
    }
};

ToolBar::ToolBar() : tool_(std::make_unique<ToolImpl>()) { tool_->self = this; }
// Destroyed in the body, while tool_ still exists: the click handlers and the event filter of the
// buttons use it, and members go only after the body.
ToolBar::~ToolBar() { Destroy(); }

bool ToolBar::Create(Window* parent, int id, const Rect& rect, const ImageList& images) {
    tool_->id = id;
    tool_->images = images;
    return Window::Create(parent, rect, "", kStyleChild | kStyleVisible);
}

int ToolBar::Id() const { return tool_->id; }

void ToolBar::AddButton(int commandId, int image, unsigned style, const std::string& text) {
    QWidget* host = NativeWidget(*this);
    // Without a native widget nothing is added, so Create has to come first.
    if (!host) return;
    ToolImpl::Button b;
    b.id = commandId;
    b.image = image;
    b.style = style;
    b.widget = new QToolButton(host);
    b.widget->setAutoRaise(true);
    b.widget->setIconSize(QSize(tool_->images.Cx(), tool_->images.Cy()));
    b.widget->setCheckable(style & kTbCheck);
    if (!text.empty()) {
        b.widget->setText(ToQt(text));
        b.widget->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    if (image >= 0 && image < tool_->images.Count())
        b.widget->setIcon(QIcon(QPixmap::fromImage(BitmapImage(tool_->images.Image(image)))));
    b.widget->installEventFilter(tool_.get());
    b.widget->show();
    tool_->buttons.push_back(b);
    QToolButton* w = b.widget;
    // Captures the id, not a Button pointer, since later additions may move the vector's elements.
    // With w as context the connection ends with the widget.
    QObject::connect(w, &QToolButton::clicked, w, [this, commandId] {
        if (ToolImpl::Button* btn = tool_->Find(commandId)) tool_->Clicked(*btn);
    });
    tool_->Place();
}

void ToolBar::AddSeparator() {
    ToolImpl::Button b;
    b.separator = true;
    tool_->buttons.push_back(b);
    tool_->Place();
}

void ToolBar::SetButtonStyle(int commandId, unsigned style) {
    if (ToolImpl::Button* b = tool_->Find(commandId)) {
        b->style = style;
        b->widget->setCheckable(style & kTbCheck);
    }
}

void ToolBar::SetButtonImage(int commandId, int image) {
    ToolImpl::Button* b = tool_->Find(commandId);
    // An index out of range leaves the old image, so -1 does not clear it.
    if (!b || image < 0 || image >= tool_->images.Count()) return;
    b->image = image;
    b->widget->setIcon(QIcon(QPixmap::fromImage(BitmapImage(tool_->images.Image(image)))));
}

int ToolBar::ButtonImage(int commandId) const {
    const ToolImpl::Button* b = tool_->Find(commandId);
    return b ? b->image : -1;
}

void ToolBar::CheckButton(int commandId, bool checked) {
    if (ToolImpl::Button* b = tool_->Find(commandId)) b->widget->setChecked(checked);
}

bool ToolBar::IsButtonChecked(int commandId) const {
    ToolImpl::Button* b = tool_->Find(commandId);
    return b && b->widget->isChecked();
}

void ToolBar::EnableButton(int commandId, bool enabled) {
    if (ToolImpl::Button* b = tool_->Find(commandId)) b->widget->setEnabled(enabled);
}

bool ToolBar::IsButtonEnabled(int commandId) const {
    ToolImpl::Button* b = tool_->Find(commandId);
    return b && b->widget->isEnabled();
}

int ToolBar::ButtonCount() const { return int(tool_->buttons.size()); }

Rect ToolBar::ButtonRect(int commandId) const {
    ToolImpl::Button* b = tool_->Find(commandId);
    if (!b) return {};
    const QRect g = b->widget->geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

int ToolBar::Width() const {
    int right = 0;
    // QRect::right() is x + width - 1, hence the + 1; separators at the end add nothing.
    for (const ToolImpl::Button& b : tool_->buttons)
        if (!b.separator) right = std::max(right, b.widget->geometry().right() + 1);
    return right;
}

int ToolBar::ButtonHeight() const { return tool_->ButtonSize(); }

void ToolBar::PressButton(int commandId) {
    ToolImpl::Button* b = tool_->Find(commandId);
    if (b && b->widget->isEnabled()) b->widget->click();
}

std::string ToolBar::TooltipText(int commandId) { return tool_->Tooltip(commandId); }

// ---------------------------------------------------------------- splitter

bool Splitter::Create(Window* parent, const Rect& rect, bool vertical) {
    // Vertical means that the panes lie one above the other, and positions then count along y.
    vertical_ = vertical;
    pos_ = (vertical ? rect.Height() : rect.Width()) / 2;
    return Window::Create(parent, rect, "", kStyleChild | kStyleVisible);
}

void Splitter::SetPanes(Window* first, Window* second) {
    first_ = first;
    second_ = second;
    Layout();
}

void Splitter::SetSinglePane(int pane) {
    single_ = pane < -1 || pane > 1 ? -1 : pane;
    Layout();
}

void Splitter::SetSplitterPos(int pos) {
    const Rect c = GetClientRect();
    const int extent = vertical_ ? c.Height() : c.Width();
    pos_ = std::clamp(pos, 0, std::max(0, extent - kBarSize));
    Layout();
}

void Splitter::OnSize(int, int) { Layout(); }

void Splitter::OnMouse(const MouseEvent& e) {
    const int at = vertical_ ? e.pos.y : e.pos.x;
    // A drag starts only on the bar and only when no single pane is selected; half the bar size is
    // subtracted so that the bar is centred under the mouse.
    if (e.message == kMsgLButtonDown && single_ == -1 && at >= pos_ && at < pos_ + kBarSize) dragging_ = true;
    else if (e.message == kMsgMouseMove && dragging_) SetSplitterPos(at - kBarSize / 2);
    else if (e.message == kMsgLButtonUp) dragging_ = false;
}

void Splitter::Layout() {
    const Rect c = GetClientRect();
    // A bar set when the splitter was larger stays inside it: the second pane never
    // lands outside the window. The position asked for is kept for a larger size.
    const int pos = std::clamp(pos_, 0, std::max(0, (vertical_ ? c.Height() : c.Width()) - kBarSize));
    auto place = [](Window* w, const Rect& r, bool show) {
        // A missing or closed pane is skipped, and a hidden one keeps its last rectangle.
        if (!w || !w->IsWindow()) return;
        if (show) w->Move(r);
        w->Show(show);
    };
    // The first pane also gets the whole area when there is no second, and below the reverse
    // holds.
    if (single_ == 0 || (single_ == -1 && !second_)) {
        place(first_, c, true);
        place(second_, c, false);
        return;
    }
    if (single_ == 1 || !first_) {
        place(second_, c, true);
        place(first_, c, false);
        return;
    }
    // At width 300 and pos 100, side by side, the first pane covers 0 to 100 and the second 100 +
    // kBarSize to 300; the gap between is the bar.
    if (vertical_) {
        place(first_, {c.left, c.top, c.right, c.top + pos}, true);
        place(second_, {c.left, c.top + pos + kBarSize, c.right, c.bottom}, true);
    } else {
        place(first_, {c.left, c.top, c.left + pos, c.bottom}, true);
        place(second_, {c.left + pos + kBarSize, c.top, c.right, c.bottom}, true);
    }
}

}  // namespace platform::ui
