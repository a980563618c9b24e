// IGraphicsLayer: the base of every plot layer (line, element, grid, axes, contour,
// legends, north arrow) and the data-to-pixel transform they share.
//
// A plot window owns its layers and calls Draw with its Graphics and the rectangle to
// draw in; handlers fill and clear them. Everything runs on the user-interface thread;
// nothing is locked. The range pointers and the font are not owned: the handler and
// the plot window keep them alive while the layer draws. Drawing never fails loudly:
// a layer without usable ranges simply draws nothing.
//
// Two drawing dialects go through the same Graphics: the opaque integer one (no
// antialiasing, colours with alpha dropped, pixel positions truncated toward zero;
// see OpaquePainter) and the antialiased one with float coordinates and alpha.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/graphics.h"
#include "plot/axis_range.h"

namespace tessaro {

// A tick or grid label as its layer last drew it: the text and the box it took, in
// the picture's pixels.
struct DrawnLabel {
    std::string text;
    platform::ui::RectF box;
};

// True when two label boxes share some area (boxes that only touch do not).
bool LabelBoxesOverlap(const platform::ui::RectF& a, const platform::ui::RectF& b);

// What a layer's hit test found; each layer fills the fields it knows.
struct LayerHit {
    double x = 0;  // the point (pixels or data units, as the layer tells)
    double y = 0;
    double value = 0;
    int32_t column = -1;
    int32_t cell = -1;
};

class IGraphicsLayer {
public:
    enum Kind : int16_t {
        kLine = 1,
        kElement = 2,
        kGrid = 3,
        kAxis = 4,
        kContour = 5,
        kLegend = 6,
        kContourLegend = 7,
        kTrackLegend = 8,
        kNorthArrow = 9,
        kText = 10,
    };

    virtual ~IGraphicsLayer() = default;
    IGraphicsLayer(const IGraphicsLayer&) = delete;
    IGraphicsLayer& operator=(const IGraphicsLayer&) = delete;

    // Empties the layer before a handler refills it.
    virtual void Clear() {}
    virtual void SetFont(const platform::ui::Font* font) { font_ = font; }
    // Draws into the rectangle (the plot rectangle, or an axis band), turned by the
    // rotation in degrees clockwise on the screen (0 for axes).
    virtual void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {}
    virtual bool HitTest(int x, int y, LayerHit* result) { return false; }
    virtual bool Contains(int x, int y) { return false; }

    // The transform for the rectangle: false (transform unchanged) when a range is
    // missing or has equal ends. A data point (x, y) is then at
    // (x * XScale() + XOffset(), y * YScale() + YOffset()).
    bool ComputeTransform(int left, int top, int right, int bottom);

    Kind kind() const { return kind_; }
    const platform::ui::Font* font() const { return font_; }
    uint32_t color() const { return color_; }
    void SetColor(uint32_t argb) { color_ = argb; }
    bool visible() const { return visible_; }
    void SetVisible(bool on) { visible_ = on; }
    bool overlay() const { return overlay_; }
    void SetOverlay(bool on) { overlay_ = on; }
    bool antiAliased() const { return antiAliased_; }
    void SetAntiAliased(bool on) { antiAliased_ = on; }
    AxisRange* xRange() const { return xRange_; }
    AxisRange* yRange() const { return yRange_; }
    void SetRanges(AxisRange* x, AxisRange* y) {
        xRange_ = x;
        yRange_ = y;
    }
    // Used by layers that map pixels back to data (identity unless a layer sets it).
    const platform::ui::Matrix& matrix() const { return matrix_; }

    double XOffset() const { return xOffset_; }
    double XScale() const { return xScale_; }
    double YOffset() const { return yOffset_; }
    double YScale() const { return yScale_; }

protected:
    explicit IGraphicsLayer(Kind kind) : kind_(kind) {}

    // Pixel of a data value, truncated toward zero (kept inside the int range, so that
    // a value far outside the plot still gives a defined pixel).
    int PixelX(double x) const;
    int PixelY(double y) const;
    // The same without truncation, for the antialiased dialect.
    double PixelXF(double x) const { return x * xScale_ + xOffset_; }
    double PixelYF(double y) const { return y * yScale_ + yOffset_; }

    platform::ui::Matrix matrix_;

private:
    const platform::ui::Font* font_ = nullptr;
    uint32_t color_ = 0xFF000000;
    bool visible_ = true;
    Kind kind_;
    bool overlay_ = false;
    bool antiAliased_ = false;
    double xOffset_ = 0, xScale_ = 1, yOffset_ = 0, yScale_ = 1;
    AxisRange* xRange_ = nullptr;
    AxisRange* yRange_ = nullptr;
};

// Truncates a pixel position toward zero, bounded to +-2^30 (NaN gives 0).
int TruncatePixel(double v);

// Turns the graphics' transform by degrees clockwise about (cx, cy) and answers the
// marker factor L: the larger of the absolute first and fourth matrix elements (1
// without rotation; never below 0.001).
double RotateAbout(platform::ui::Graphics& g, int rotation, int cx, int cy);

}  // namespace tessaro
