/*
 * Keeps a plot's rendered picture beside its window and routes input to the controller.
 * pictureDue_ links the two ways of drawing: a visible redraw renders at once and clears it, while
 * a hidden redraw, or hiding a drawn plot, drops the picture and sets it, so the next paint or
 * Picture call renders. Mouse messages arrive at OnMouse, keys and the wheel at
 * PreTranslateMessage; without a controller both do nothing.
 */
#include "plot/ui/graph.h"

#include "base/text.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
constexpr int kToolTipWidth = 200;
}

IGraph::IGraph(const ui::Font* font, bool withTooltip)
    : GraphCanvas(font), withTooltip_(withTooltip) {}

// Destroying the window here lets OnDestroy still reach this class; from a base destructor the
// virtual call would miss it.
IGraph::~IGraph() { Destroy(); }

std::unique_ptr<IGraph> CreateGraph(ui::Window* parent, const ui::Font* font, bool withTooltip) {
    auto graph = std::make_unique<IGraph>(font, withTooltip);
    if (!graph->Create(parent, {0, 0, 100, 100}, "IGraph", parent ? ui::kStyleChild : 0))
        return nullptr;
    graph->Show();
    return graph;
}

bool IGraph::OnCreate() {
    if (withTooltip_) {
        tooltip_ = std::make_unique<ui::Tooltip>();
        // The callback reads the members when the tooltip asks, so later SetToolTip texts reach it
        // without attaching again.
        tooltip_->Attach(*this, [this](ui::Point, std::string* title, std::string* text) {
            *title = tipTitle_;
            *text = tipText_;
        });
    }
    // Moves without a pressed button reach the controller (tooltips, cursors).
    SetMouseTracking(true);
    return true;
}

void IGraph::OnDestroy() {
    picture_ = ui::Bitmap();
    // Clearing the flag too makes Picture answer the null bitmap instead of rendering a plot whose
    // layers are gone.
    pictureDue_ = false;
    tooltip_.reset();
    RemoveAllLayers();
}

void IGraph::OnSize(int width, int height) {
    if (IsVisible()) Redraw();
    else if (!picture_.IsNull()) DropPicture();  // drawn for another size
}

void IGraph::OnShown(bool shown) {
    // A plot without a picture keeps its flag as it is, so one never redrawn is not rendered
    // merely by being hidden and shown.
    if (shown || picture_.IsNull()) return;
    picture_ = ui::Bitmap();
    pictureDue_ = true;
}

void IGraph::RenderInto(ui::Bitmap& picture, int32_t mode) {
    const ui::Rect client = GetClientRect();
    picture = Render(client.Width(), client.Height(), mode);
}

void IGraph::Redraw() {
    if (!IsVisible()) {
        DropPicture();
        return;
    }
    RenderInto(picture_, kRenderAll);
    pictureDue_ = false;
    Invalidate();
    Update();
}

void IGraph::DropPicture() {
    picture_ = ui::Bitmap();
    pictureDue_ = true;
    Arrange(GetClientRect());
}

const ui::Bitmap& IGraph::Picture() const {
    if (pictureDue_) {
        // A plot window is never a const object; only its picture's render was put off.
        const_cast<IGraph*>(this)->RenderInto(picture_, kRenderAll);
        pictureDue_ = false;
    }
    return picture_;
}

void IGraph::ShowPicture(ui::Bitmap picture) {
    picture_ = std::move(picture);
    // Otherwise the next Picture call could render over the caller's picture.
    pictureDue_ = false;
    Invalidate();
    Update();
}

void IGraph::CopyTo(ui::Graphics& g) const {
    const ui::Bitmap& picture = Picture();
    if (!picture.IsNull()) g.DrawImage(picture, 0, 0);
}

void IGraph::OnPaint(ui::Graphics& g) { CopyTo(g); }

void IGraph::SetToolTip(const std::string& title, const std::string& text) {
    if (!tooltip_) return;
    if (!TextDiffersNoCase(title.c_str(), tipTitle_.c_str()) &&
        !TextDiffersNoCase(text.c_str(), tipText_.c_str()))
        return;
    tooltip_->SetMaxWidth(kToolTipWidth);
    tipTitle_ = title;
    tipText_ = text;
    // A tooltip on screen is shown again at its own corner to take the new text; a hidden one gets
    // it through the callback.
    if (tooltip_->IsShown()) {
        const ui::Rect at = tooltip_->Geometry();
        tooltip_->Show({at.left, at.top}, tipTitle_, tipText_);
    }
}

void IGraph::OnMouse(const ui::MouseEvent& e) {
    if (!controller_) return;
    bool handled = true;
    const int x = e.pos.x, y = e.pos.y;
    switch (e.message) {
        case ui::kMsgLButtonDblClk: controller_->OnLButtonDblClk(x, y, &handled); break;
        case ui::kMsgLButtonDown: controller_->OnLButtonDown(x, y, &handled); break;
        case ui::kMsgLButtonUp: controller_->OnLButtonUp(x, y, &handled); break;
        case ui::kMsgRButtonDown: controller_->OnRButtonDown(x, y, &handled); break;
        case ui::kMsgMouseMove: controller_->OnMouseMove(x, y, &handled); break;
        case ui::kMsgMouseLeave: controller_->OnMouseLeave(0, 0, &handled); break;
        default: break;  // the wheel comes through the message filter
    }
}

bool IGraph::PreTranslateMessage(const ui::Message& msg) {
    if (!controller_) return false;
    bool consume = false;
    if (msg.id == ui::kMsgKeyDown) {
        controller_->OnKeyDown(int(msg.a), msg.b, &consume);
    } else if (msg.id == ui::kMsgMouseWheel) {
        // The point is packed with x in the low and y in the high 32 bits: 0x0000002800000064
        // gives x 100, y 40. The casts keep negative coordinates, such as 0xFFFFFFFF for -1.
        ui::Point p{int32_t(uint32_t(uint64_t(msg.a))), int32_t(uint32_t(uint64_t(msg.a) >> 32))};
        if (ui::Window* target = ui::Window::FromHandle(msg.target)) p = target->ClientToScreen(p);
        controller_->OnMouseWheel(p.x, p.y, ui::WheelDelta(msg), &consume);
    }
    return consume;
}

}  // namespace tessaro
