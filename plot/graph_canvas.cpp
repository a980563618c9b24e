/*
 * Turns a client rectangle into a finished plot picture. Render makes the bitmap and calls
 * DrawContent, which first calls Arrange (Layout, then the equal scale) and then draws the axes
 * and the layers into the rectangles just computed. Those rectangles stay in the members, so
 * HitTest answers for the last layout. The requested ranges are private copies taken by SetRanges,
 * while the live ranges belong to the caller and are rewritten by equal scaling.
 */
#include "plot/graph_canvas.h"

#include <cmath>

#include "base/text.h"
#include "plot/ticks.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {
constexpr uint32_t kMagenta = 0xFF00FF;
}

GraphCanvas::GraphCanvas(const ui::Font* font) : font_(font) {
    rightY_.SetLeftSide(false);
    // The casts are needed because a braced list must have one element type, and the X and Y axes
    // are different classes.
    for (IAxis* axis : {static_cast<IAxis*>(&bottomX_), static_cast<IAxis*>(&topX_),
                        static_cast<IAxis*>(&leftY_), static_cast<IAxis*>(&rightY_)})
        axis->SetFont(font);
}

GraphCanvas::~GraphCanvas() = default;

void GraphCanvas::SetFont(const ui::Font* font) {
    font_ = font;
    for (IAxis* axis : {static_cast<IAxis*>(&bottomX_), static_cast<IAxis*>(&topX_),
                        static_cast<IAxis*>(&leftY_), static_cast<IAxis*>(&rightY_)})
        axis->SetFont(font);
    for (auto& entry : layers_) entry.second->SetFont(font);
}

// A null layer is ignored. Names are not checked for duplicates: a second layer under a used name
// is drawn, but FindLayer keeps answering the first.
void GraphCanvas::AddLayer(const std::string& name, std::unique_ptr<IGraphicsLayer> layer) {
    if (!layer) return;
    layer->SetFont(font_);
    layers_.emplace_back(name, std::move(layer));
}

IGraphicsLayer* GraphCanvas::FindLayer(const std::string& name) const {
    for (const auto& entry : layers_)
        if (CompareTextNoCase(entry.first.c_str(), name.c_str()) == 0) return entry.second.get();
    return nullptr;
}

// Raw pointers obtained from AddNewLayer, FindLayer or LayerAt dangle after this call; ClearLayers
// leaves them valid.
void GraphCanvas::RemoveAllLayers() {
    for (auto& entry : layers_) entry.second->Clear();
    layers_.clear();
}

void GraphCanvas::ClearLayers() {
    for (auto& entry : layers_) entry.second->Clear();
}

// A null range leaves its requested copy as it was but still clears the live pointer, which
// switches equal scaling off. With equal scaling on, a caller that edits a live range must call
// this again, or the next Arrange overwrites the edit from the older copy.
void GraphCanvas::SetRanges(AxisRange* xRange, AxisRange* yRange) {
    if (xRange) requestedX_ = *xRange;
    if (yRange) requestedY_ = *yRange;
    xRange_ = xRange;
    yRange_ = yRange;
    for (IAxis* axis : {static_cast<IAxis*>(&bottomX_), static_cast<IAxis*>(&topX_),
                        static_cast<IAxis*>(&leftY_), static_cast<IAxis*>(&rightY_)})
        axis->SetRanges(xRange, yRange);
    for (auto& entry : layers_) entry.second->SetRanges(xRange, yRange);
}

void GraphCanvas::SetNumberFormat(uint32_t digits, uint32_t leadingZero, uint32_t grouping,
                                  const std::u16string& decimalSep,
                                  const std::u16string& thousandSep, uint32_t negativeOrder) {
    numberFormat_ = {digits, leadingZero, grouping, decimalSep, thousandSep, negativeOrder};
}

// Top and bottom bands always take their room, the side bands only while their axis is shown; a
// hidden side axis leaves its band with zero width. Example: client 0,0,500,300, margins of 10 and
// bands 40,20,40,30 give outer 10,10,490,290 and plot 50,30,451,261. The bottom band then starts
// at 260, one pixel above the plot's bottom edge.
void GraphCanvas::Layout(const ui::Rect& client) {
    const ui::Rect outer{client.left + margins_.left, client.top + margins_.top,
                         client.right - margins_.right, client.bottom - margins_.bottom};
    plot_ = outer;
    if (showLeftY_) plot_.left += bands_.left;
    plot_.top += bands_.top;
    if (showRightY_) plot_.right -= bands_.right - 1;
    plot_.bottom -= bands_.bottom - 1;
    bottomBand_ = {plot_.left, outer.bottom - bands_.bottom, plot_.right - 1, outer.bottom};
    topBand_ = {plot_.left, outer.top, plot_.right - 1, outer.top + bands_.top};
    leftBand_ = {outer.left, outer.top + bands_.top, plot_.left, outer.bottom - bands_.bottom};
    rightBand_ = {plot_.right, outer.top + bands_.top, outer.right, outer.bottom - bands_.bottom};
}

// Works from the requested ranges, not the live ones, so repeated renders and resizes do not widen
// an already widened range further.
void GraphCanvas::ApplyEqualScale(const ui::Rect& plot) {
    if (!xRange_ || !yRange_) return;
    const double x0 = requestedX_.first, x1 = requestedX_.second;
    const double y0 = requestedY_.first, y1 = requestedY_.second;
    const double w = plot.right - plot.left, h = plot.bottom - plot.top;
    // Equal ends or an empty plot have no scale to match: the ranges stay as they are.
    if (x1 == x0 || y1 == y0 || w <= 0 || h <= 0) return;
    // The absolute value keeps the scale positive for a reversed range, whose negative span then
    // carries its direction through the formulas below.
    const double sx = std::fabs(w / (x1 - x0));
    const double sy = std::fabs(h / (y1 - y0));
    const double m = std::min(sx, sy);
    // The axis that already has the smaller scale is multiplied by 1 and keeps its span. Example:
    // a 400 by 200 plot with both ranges 0 to 10 gives sx 40, sy 20 and m 20, so X spans 20 and
    // becomes -5 to 15, while Y stays 0 to 10.
    const double xSpan = (x1 - x0) * sx / m;
    const double ySpan = (y1 - y0) * sy / m;
    xRange_->second = (x0 + x1 + xSpan) / 2;
    xRange_->first = xRange_->second - xSpan;
    yRange_->second = (y0 + y1 + ySpan) / 2;
    yRange_->first = yRange_->second - ySpan;
    const double step = NiceTickStep(yRange_->second - yRange_->first, 2);
    xRange_->step = step;
    yRange_->step = step;
}

// The order decides overlaps: a band wins over a layer, and a layer over the bare plot. Layer
// indices are zero or more, so they cannot collide with the negative codes.
int32_t GraphCanvas::HitTest(int x, int y) const {
    const ui::Point p{x, y};
    if (bottomBand_.Contains(p)) return kHitBottomBand;
    if (topBand_.Contains(p)) return kHitTopBand;
    if (leftBand_.Contains(p)) return kHitLeftBand;
    if (rightBand_.Contains(p)) return kHitRightBand;
    // Runs from the last layer to the first because later layers are drawn on top. Decrementing
    // inside the condition lets the unsigned index stop at zero, also for an empty list.
    for (size_t i = layers_.size(); i-- > 0;)
        if (layers_[i].second->Contains(x, y)) return int32_t(i);
    if (plot_.Contains(p)) return kHitPlot;
    return kHitNothing;
}

ui::Bitmap GraphCanvas::Render(int width, int height, int32_t mode) {
    // The overlay picture is transparent where nothing is drawn, so it can be laid over
    // the base picture as it is.
    const ui::Color fill =
        mode == kRenderOverlay ? ui::Color(0x00000000u) : ui::Color::FromColorRef(background_);
    ui::Bitmap bitmap(std::max(width, 1), std::max(height, 1), fill);
    ui::Graphics g(bitmap);
    g.SetSmoothingMode(smoothing_ == 2 ? ui::SmoothingMode::AntiAlias : ui::SmoothingMode::None);
    DrawContent({0, 0, width, height}, g, mode);
    // Must follow DrawContent, which computes plot_. The frame is left out of the base picture and
    // drawn over the layers otherwise, so a base and overlay pair shows it once.
    if (frame_ && mode != kRenderBase) {
        g.SetSmoothingMode(ui::SmoothingMode::None);
        g.DrawRectangle(
            ui::Pen(ui::Color::FromColorRef(frameColor_), 1.0f),
            {float(plot_.left), float(plot_.top), float(plot_.Width()), float(plot_.Height())});
    }
    return bitmap;
}

void GraphCanvas::Arrange(const ui::Rect& client) {
    Layout(client);
    if (equalScale_) ApplyEqualScale(plot_);
}

void GraphCanvas::DrawContent(const ui::Rect& client, ui::Graphics& g, int32_t mode) {
    Arrange(client);
    const std::pair<IAxis*, const ui::Rect*> axes[] = {
        {showBottomX_ ? &bottomX_ : nullptr, &bottomBand_},
        {showLeftY_ ? &leftY_ : nullptr, &leftBand_},
        {showRightY_ ? &rightY_ : nullptr, &rightBand_},
    };
    for (const auto& [axis, band] : axes) {
        if (!axis) continue;
        // Locale and number format are handed over at each draw, so their setters need only store
        // the values.
        axis->SetLocaleId(localeId_);
        axis->SetNumberFormat(numberFormat_.digits, numberFormat_.leadingZero,
                              numberFormat_.grouping, numberFormat_.decimalSep,
                              numberFormat_.thousandSep, numberFormat_.negativeOrder);
        axis->SetLabelBounds(client);
        axis->Draw(g, band->left, band->top, band->right, band->bottom, 0);
    }
    // The clip is set after the axes, which draw in the bands outside the plot, and it keeps
    // layers from painting over them. Restore lifts it again before Render draws the frame.
    g.Save();
    g.SetClip({float(plot_.left), float(plot_.top), float(plot_.Width()), float(plot_.Height())});
    for (auto& entry : layers_) {
        IGraphicsLayer& layer = *entry.second;
        if (!layer.visible()) continue;
        // The mode filters layers only; the axes above are drawn in each mode.
        if (mode == kRenderBase && layer.overlay()) continue;
        if (mode == kRenderOverlay && !layer.overlay()) continue;
        layer.Draw(g, plot_.left, plot_.top, plot_.right, plot_.bottom, rotation_);
    }
    g.Restore();
}

}  // namespace tessaro
