/*
 * Writes the visible items' labels in one row, with LabelCentre turning each interval into a pixel
 * column through the transform that Draw computes first.
 */
#include "plot/text_layer.h"

#include "plot/legend_layer.h"

namespace tessaro {

namespace ui = platform::ui;

TextItem* TextLayer::Add(std::unique_ptr<TextItem> item) {
    if (!item) return nullptr;
    items_.push_back(std::move(item));
    return items_.back().get();
}

int TextLayer::LabelCentre(float xStart, float xEnd) const {
    return (PixelX(xStart) + PixelX(xEnd)) / 2;
}

void TextLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int) {
    if (!ComputeTransform(left, top, right, bottom)) return;
    g.Save();
    g.IntersectClip({float(left), float(top), float(right - left), float(bottom - top)});
    if (!items_.empty()) {
        ui::Font bold = LayerFont(*this);
        // Replaces the whole style, so an italic layer font loses its slant here.
        bold.style = ui::kFontBold;
        const ui::Brush brush = ui::Brush::Solid(ui::Color(color()));
        ui::StringFormat centred;
        centred.align = ui::StringAlignment::Center;
        centred.noWrap = true;
        for (const auto& item : items_) {
            if (!item->visible) continue;
            const int x = LabelCentre(item->xStart, item->xEnd);
            // The layout box has no size, so centring puts the middle of the text on x.
            g.DrawString(item->text, bold, brush, {float(x), float(kLabelTop), 0, 0}, centred);
        }
    }
    g.Restore();
}

}  // namespace tessaro
