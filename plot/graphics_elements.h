// Graphics elements: the small shapes the graph handlers put into element layers
// (markers, rectangles, polygons, polylines and bitmaps), positioned in data units.
//
// Elements only hold data, copy themselves and report their extent; the element layer
// (plot/element_layer.h) draws them by their kind. Colours are ARGB (alpha in the top
// byte). Plain values: no locking, used on the user-interface thread. Clone answers a
// new element the caller owns (null only when it cannot be allocated).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/graphics.h"

namespace tessaro {

// A vertex in data units.
struct PointD {
    double x = 0;
    double y = 0;
    bool operator==(const PointD&) const = default;
};

class GraphicsElement {
public:
    enum Kind : int32_t { kMarker = 0, kRectangle = 1, kPolygon = 2, kPolyline = 3, kBitmap = 4 };

    virtual ~GraphicsElement() = default;
    virtual std::unique_ptr<GraphicsElement> Clone() const = 0;
    // The element's extent in data units (see each class); false leaves the four
    // values as they were.
    virtual bool GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const = 0;

    Kind kind() const { return kind_; }

protected:
    explicit GraphicsElement(Kind kind) : kind_(kind) {}
    GraphicsElement(const GraphicsElement&) = default;
    GraphicsElement& operator=(const GraphicsElement&) = default;

private:
    Kind kind_;
};

// A marker: a circle, or a filled square when marked (the hover target of the layer).
class EllipseElement : public GraphicsElement {
public:
    EllipseElement(uint32_t color, uint32_t squareColor, float penWidth, double x, double y, double halfHeight,
                   double size, bool marked);
    std::unique_ptr<GraphicsElement> Clone() const override;
    // x +- size, y +- half height.
    bool GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const override;

    uint32_t color;
    uint32_t squareColor;  // the fill of a marked marker
    double x = 0, y = 0;   // the centre
    double halfHeight;     // data units
    double size;           // diameter in pixels; also the half width in data units for the bounds
    float penWidth;
    bool marked;
};

class RectangleElement : public GraphicsElement {
public:
    // Style values the element layer knows.
    static constexpr int32_t kStyleOutlineOnly = 1;
    static constexpr int32_t kStyleDiagonalCross = 2;
    static constexpr int32_t kStyleAlphaFill = 10;
    // A vertical linear gradient from the fill colour at the top to the hatch back
    // colour at the bottom, outlined 1 pixel wide in the outline colour.
    static constexpr int32_t kStyleVerticalGradient = 11;

    RectangleElement();
    RectangleElement(double x1, double x2, double y1, double y2, uint32_t fillColor,
                     uint32_t outlineColor, float penWidth, int32_t style, int32_t spare,
                     int32_t hatchStyle, uint32_t hatchBackColor);
    std::unique_ptr<GraphicsElement> Clone() const override;
    // The smaller and larger of x1, x2 and of y1, y2.
    bool GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const override;

    uint32_t fillColor = 0xFFFFFFFF;
    uint32_t hatchBackColor = 0xFFFFFFFF;
    uint32_t outlineColor = 0xFF000000;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // data units: a time axis needs the double
    int32_t style = 0;
    int32_t spare = 4;
    float penWidth = 1.0f;
    int32_t hatchStyle = -1;  // negative: no hatch
};

class PolygonElement : public GraphicsElement {
public:
    PolygonElement(uint32_t fillColor, bool outline, uint32_t outlineColor);
    std::unique_ptr<GraphicsElement> Clone() const override;
    // Widens the four values by every vertex; false without vertices.
    bool GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const override;

    uint32_t fillColor;
    std::vector<PointD> vertices;
    bool outline;
    uint32_t outlineColor;
};

class PolylineElement : public GraphicsElement {
public:
    explicit PolylineElement(uint32_t color = 0xFF000000, float width = 1.0f);
    std::unique_ptr<GraphicsElement> Clone() const override;
    // Widens the four values by every vertex; false without vertices.
    bool GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const override;

    uint32_t color;
    float width;  // pixels
    std::vector<PointD> vertices;
};

// An image with its top-left corner and size in data units; holds its own copy.
class BitmapElement : public GraphicsElement {
public:
    BitmapElement(const platform::ui::Bitmap& image, float x, float y, float width, float height);
    std::unique_ptr<GraphicsElement> Clone() const override;
    // x to x + width and y to y + height.
    bool GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const override;

    float x, y;
    float width, height;
    platform::ui::Bitmap image;
};

}  // namespace tessaro
