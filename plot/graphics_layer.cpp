#include "plot/graphics_layer.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

int TruncatePixel(double v) {
    constexpr double kLimit = 1 << 30;
    if (std::isnan(v)) return 0;
    return int(std::clamp(v, -kLimit, kLimit));
}

bool IGraphicsLayer::ComputeTransform(int left, int top, int right, int bottom) {
    if (!xRange_ || xRange_->first == xRange_->second) return false;
    if (!yRange_ || yRange_->first == yRange_->second) return false;
    xScale_ = double(right - left) / (xRange_->second - xRange_->first);
    xOffset_ = left - xRange_->first * xScale_;
    yScale_ = double(bottom - top) / (yRange_->second - yRange_->first);
    yOffset_ = top - yRange_->first * yScale_;
    return true;
}

int IGraphicsLayer::PixelX(double x) const { return TruncatePixel(PixelXF(x)); }
int IGraphicsLayer::PixelY(double y) const { return TruncatePixel(PixelYF(y)); }

double RotateAbout(platform::ui::Graphics& g, int rotation, int cx, int cy) {
    if (rotation == 0) return 1.0;
    g.TranslateTransform(float(cx), float(cy));
    g.RotateTransform(float(rotation));
    g.TranslateTransform(float(-cx), float(-cy));
    const platform::ui::Matrix m = g.GetTransform();
    // The factor is |cos| of the turn and tends to 0 near 90 and 270 degrees, where the
    // marker sizes divided by it would grow without bound: it is kept at 0.001 or more.
    return std::max({std::fabs(double(m.m11)), std::fabs(double(m.m22)), 1e-3});
}

bool LabelBoxesOverlap(const platform::ui::RectF& a, const platform::ui::RectF& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace tessaro
