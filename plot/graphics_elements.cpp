/*
 * Builds the graphics elements, copies them and reports their bounds in data coordinates. Each
 * constructor passes its kind to the base class, and each Clone goes through one helper that
 * answers null when memory runs out. GetBounds follows two conventions: markers, rectangles and
 * bitmaps overwrite the four values, while polygons and polylines widen the values passed in. A
 * caller that handles elements through the base class therefore has to set the values before the
 * call and check the result.
 */
#include "plot/graphics_elements.h"

#include <algorithm>
#include <new>

namespace tessaro {

namespace {

// T is the static type of the argument, so each concrete class needs its own Clone; a subclass
// that merely inherited one would be copied as its parent. Only std::bad_alloc becomes null.
template <typename T>
std::unique_ptr<GraphicsElement> CloneOf(const T& element) {
    // Nothing here may throw out of the library: an element that cannot be copied is
    // answered as null, which the callers skip.
    try {
        return std::make_unique<T>(element);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The incoming values take part in the result: vertices from 3 to 7 with both x values starting at
// 0 give 0 to 7. An empty list answers false and changes nothing. A NaN coordinate is passed over,
// because std::min and std::max keep their first argument when the comparison fails.
bool WidenByVertices(const std::vector<PointD>& vertices, double& xMin, double& xMax, double& yMin,
                     double& yMax) {
    if (vertices.empty()) return false;
    for (const PointD& p : vertices) {
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
    return true;
}

}  // namespace

EllipseElement::EllipseElement(uint32_t color_, uint32_t squareColor_, float penWidth_, double x_, double y_,
                               double halfHeight_, double size_, bool marked_)
    : GraphicsElement(kMarker), color(color_), squareColor(squareColor_), x(x_), y(y_), halfHeight(halfHeight_),
      size(size_), penWidth(penWidth_), marked(marked_) {}

std::unique_ptr<GraphicsElement> EllipseElement::Clone() const { return CloneOf(*this); }

// Both size and halfHeight reach out from the centre, so x 100 with size 5 gives 95 to 105. A
// negative value would put the minimum above the maximum.
bool EllipseElement::GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const {
    xMin = x - size;
    xMax = x + size;
    yMin = y - halfHeight;
    yMax = y + halfHeight;
    return true;
}

RectangleElement::RectangleElement() : GraphicsElement(kRectangle) {}

// Both x values come before both y values; all four are doubles, so a call in x, y, x, y order
// compiles unnoticed.
RectangleElement::RectangleElement(double x1_, double x2_, double y1_, double y2_,
                                   uint32_t fillColor_, uint32_t outlineColor_, float penWidth_,
                                   int32_t style_, int32_t spare_, int32_t hatchStyle_,
                                   uint32_t hatchBackColor_)
    : GraphicsElement(kRectangle), fillColor(fillColor_), hatchBackColor(hatchBackColor_),
      outlineColor(outlineColor_), x1(x1_), x2(x2_), y1(y1_), y2(y2_), style(style_), spare(spare_),
      penWidth(penWidth_), hatchStyle(hatchStyle_) {}

std::unique_ptr<GraphicsElement> RectangleElement::Clone() const { return CloneOf(*this); }

// The corners may be given in either order: x1 8 and x2 3 give 3 to 8.
bool RectangleElement::GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const {
    xMin = std::min(x1, x2);
    xMax = std::max(x1, x2);
    yMin = std::min(y1, y2);
    yMax = std::max(y1, y2);
    return true;
}

// The vertex list starts empty and is filled by the caller afterwards; until then GetBounds
// answers false.
PolygonElement::PolygonElement(uint32_t fillColor_, bool outline_, uint32_t outlineColor_)
    : GraphicsElement(kPolygon), fillColor(fillColor_), outline(outline_), outlineColor(outlineColor_) {}

std::unique_ptr<GraphicsElement> PolygonElement::Clone() const { return CloneOf(*this); }

bool PolygonElement::GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const {
    return WidenByVertices(vertices, xMin, xMax, yMin, yMax);
}

PolylineElement::PolylineElement(uint32_t color_, float width_)
    : GraphicsElement(kPolyline), color(color_), width(width_) {}

std::unique_ptr<GraphicsElement> PolylineElement::Clone() const { return CloneOf(*this); }

bool PolylineElement::GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const {
    return WidenByVertices(vertices, xMin, xMax, yMin, yMax);
}

BitmapElement::BitmapElement(const platform::ui::Bitmap& image_, float x_, float y_, float width_, float height_)
    : GraphicsElement(kBitmap), x(x_), y(y_), width(width_), height(height_), image(image_) {}

std::unique_ptr<GraphicsElement> BitmapElement::Clone() const { return CloneOf(*this); }

// The position is the corner with the smallest coordinates, and the extents are in the same units:
// x 2 with width 4 gives 2 to 6. Nothing is sorted here, so width and height must not be negative.
bool BitmapElement::GetBounds(double& xMin, double& xMax, double& yMin, double& yMax) const {
    xMin = x;
    xMax = x + width;
    yMin = y;
    yMax = y + height;
    return true;
}

}  // namespace tessaro
