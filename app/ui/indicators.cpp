/*
 * Hands the mask, the status bytes and the mouse input to the cell model and draws the cells it
 * returns. Changes go to the model first, whether or not a window exists, and a repaint follows
 * only when there is one. Layout, hit testing and painting share client coordinates, so a mouse
 * position goes to the model unconverted.
 */
#include "app/ui/indicators.h"

#include "platform/ui/application.h"
#include "platform/ui/graphics.h"

namespace tessaro {

namespace ui = platform::ui;

// Ends the window while the model, the paint buffer and the tip still exist; the members are
// destroyed after this body.
Indicators::~Indicators() { Destroy(); }

void Indicators::SetBits(uint32_t bits, bool add) {
    if (!model_.SetBits(bits, add)) return;
    if (!IsWindow()) return;
    Invalidate();
    Show(bits != 0);
}

void Indicators::SetStatus(const IndicatorStatusBytes& status) {
    model_.SetStatus(status);
    if (!IsWindow()) return;
    Invalidate();
    // A tip that is shown follows the new counts.
    if (tooltip_ && tooltip_->IsShown()) {
        const ui::Rect at = tooltip_->Geometry();
        std::string text;
        const ui::Point client = ScreenToClient({at.left, at.top});
        if (model_.TooltipText(client.x, client.y, &text))
            tooltip_->Show({at.left, at.top}, {}, text);
    }
}

void Indicators::Rebuild() {
    model_.Rebuild();
    if (IsWindow()) Invalidate();
}

int Indicators::Layout(int width) { return model_.Layout(width); }

bool Indicators::OnCreate() {
    paint_.window = this;
    // Every panel keeps a tip of its own, so each compass cell has one whatever panel
    // goes first.
    tooltip_ = std::make_unique<ui::Tooltip>();
    tooltip_->Attach(*this, [this](ui::Point p, std::string*, std::string* text) {
        std::string tip;
        if (!model_.TooltipText(p.x, p.y, &tip)) return;
        // The text's line break in this toolkit's form.
        for (size_t at = tip.find("\r\n"); at != std::string::npos; at = tip.find("\r\n", at))
            tip.erase(at, 1);
        *text = tip;
    });
    SetMouseTracking(true);
    return true;
}

void Indicators::OnSize(int width, int height) {
    paint_.area = {0, 0, width, height};
    model_.Layout(width);
}

void Indicators::OnPaint(ui::Graphics& target) {
    paint_.area = GetClientRect();
    ui::Graphics& g = paint_.BeginPaint();
    const ui::Color window = ui::Color::Rgb(255, 255, 255);
    g.FillRectangle(ui::Brush::Solid(window),
                    {0, 0, float(paint_.area.Width()), float(paint_.area.Height())});
    ui::Font font;
    ui::StringFormat centred;
    centred.align = ui::StringAlignment::Center;
    centred.lineAlign = ui::StringAlignment::Center;
    centred.noWrap = true;
    for (const IndicatorCell& c : model_.Cells()) {
        const IndicatorColour rgb = IndicatorsModel::TextColour(c.state);
        const ui::Color colour = ui::Color::Rgb(rgb.r, rgb.g, rgb.b);
        const ui::Rect r{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom};
        g.DrawString(c.text, font, ui::Brush::Solid(colour),
                     {float(r.left), float(r.top), float(r.Width()), float(r.Height())}, centred);
        // A normal cell passes no colour. Other states pack theirs with red in the low byte:
        // r=255, g=0, b=0 gives 0x0000FF.
        const int64_t frame = c.state == kIndicatorNormal
                                  ? DrawHelp::kNoColour
                                  : int64_t(rgb.r | (rgb.g << 8) | (rgb.b << 16));
        DrawHelp::DrawFrame(g, r, frame);
    }
    // The cells were drawn through the graphics from BeginPaint; the target is first used here.
    paint_.EndPaint(target);
}

void Indicators::OnMouse(const ui::MouseEvent& e) {
    if (e.message == ui::kMsgLButtonDown && model_.Click(e.pos.x, e.pos.y)) Invalidate();
}

}  // namespace tessaro
