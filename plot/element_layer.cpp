/*
 * Paints a list of owned shapes in list order, so later ones cover earlier ones, turning their
 * data coordinates into pixels under the plot's clip and rotation. Plain shapes go through an
 * OpaquePainter, while polygons, images and the styled rectangles are drawn directly on the
 * graphics. Draw also records a reference point from marked markers and bitmaps. HitTest compares
 * the mouse with that point alone, so its answer depends on an earlier Draw. GetExtent needs no
 * drawing and reads only the elements' bounds.
 */
#include "plot/element_layer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "plot/opaque_painter.h"

namespace tessaro {

namespace ui = platform::ui;

namespace {

constexpr double kExtentStart = 99999999.9;
constexpr uint32_t kMarkerFill = 0xFFFFFFFF;

// Hatch style numbers as the settings and handlers give them; numbers past the six
// patterns the drawing knows show as a cross hatch.
ui::HatchStyle HatchOf(int32_t style) {
    switch (style) {
    case 0: return ui::HatchStyle::Horizontal;
    case 1: return ui::HatchStyle::Vertical;
    case 2: return ui::HatchStyle::ForwardDiagonal;
    case 3: return ui::HatchStyle::BackwardDiagonal;
    case 4: return ui::HatchStyle::Cross;
    case 5: return ui::HatchStyle::DiagonalCross;
    default: return ui::HatchStyle::Cross;
    }
}

struct ElementPixelBox {
    int minX, maxX, minY, maxY;
};

// The box includes its last pixel but the plot rectangle excludes its right and bottom edges. For
// a plot from 0 to 100, a box from -20 to 0 meets it and one from 100 to 120 does not.
bool Meets(const ElementPixelBox& b, int left, int top, int right, int bottom) {
    return b.maxX >= left && b.minX < right && b.maxY >= top && b.minY < bottom;
}

}  // namespace

// A failed append leaves the list as it was, and the element is destroyed on return because the
// parameter still owns it.
bool ElementLayer::Add(std::unique_ptr<GraphicsElement> element) {
    if (!element) return false;
    try {
        elements_.push_back(std::move(element));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The four arguments are read as well as written: the bounds are merged into what the caller
// passes, so they need starting values. An element without bounds is skipped.
void ElementLayer::GetExtent(double& xMin, double& xMax, double& yMin, double& yMax) const {
    for (const auto& e : elements_) {
        double x0 = kExtentStart, x1 = -kExtentStart, y0 = kExtentStart, y1 = -kExtentStart;
        if (!e->GetBounds(x0, x1, y0, y1)) continue;
        xMin = std::min(xMin, x0);
        xMax = std::max(xMax, x1);
        yMin = std::min(yMin, y0);
        yMax = std::max(yMax, y1);
    }
}

// The pixel is written to result on a miss too, and result may be null. The hit area is a square:
// a reference at x = 100 accepts 91 to 109.
bool ElementLayer::HitTest(int x, int y, LayerHit* result) {
    if (result) {
        result->x = x;
        result->y = y;
    }
    return hasReference_ && std::abs(x - refX_) < 10 && std::abs(y - refY_) < 10;
}

void ElementLayer::Draw(ui::Graphics& g, int left, int top, int right, int bottom, int rotation) {
    // The pixel conversions below rely on this transform. Leaving before Save keeps Save and
    // Restore paired.
    if (!ComputeTransform(left, top, right, bottom)) return;
    g.Save();
    g.SetClip({float(left), float(top), float(right - left), float(bottom - top)});
    const double factor = RotateAbout(g, rotation, (left + right) / 2, (top + bottom) / 2);
    // Read before the painter exists, so that the direct drawing below can return to the caller's
    // mode whatever the painter has set.
    const ui::SmoothingMode smoothing = g.GetSmoothingMode();
    OpaquePainter opaque(g);
    std::vector<ui::PointF> pts;

    for (const auto& element : elements_) {
        switch (element->kind()) {
        case GraphicsElement::kMarker: {
            const auto& m = static_cast<const EllipseElement&>(*element);
            // Half the marker's side, turned from pixels into data units by the x scale. Size 8
            // with a factor of 2 and 10 pixels per unit gives r = 0.2, or 2 pixels, and a side of
            // 4 pixels.
            const double r = m.size / (2 * factor * XScale());
            const int l = PixelX(m.x - r);
            const int t = PixelY(m.y + r);
            const int side = TruncatePixel(m.size / factor);
            if (m.marked) {
                opaque.FillSolidRect(l, t, l + side, t + side, m.squareColor);
                hasReference_ = true;
                // The reference pixel is the square's top right corner, while refData_ holds the
                // marker's own position. A later marked marker or bitmap replaces both.
                refX_ = l + side;
                refY_ = t;
                refData_ = {m.x, m.y};
            } else {
                opaque.Ellipse(l, t, l + side, t + side, kMarkerFill, m.color, TruncatePixel(m.penWidth));
            }
            break;
        }
        case GraphicsElement::kRectangle: {
            const auto& e = static_cast<const RectangleElement&>(*element);
            const int px1 = PixelX(e.x1), py1 = PixelY(e.y1);
            const int px2 = PixelX(e.x2), py2 = PixelY(e.y2);
            // The corners may come in either order, so the box is built from the smaller pixel and
            // the absolute difference.
            const ui::RectF box{float(std::min(px1, px2)), float(std::min(py1, py2)), float(std::abs(px2 - px1)),
                                float(std::abs(py2 - py1))};
            g.SetSmoothingMode(smoothing);
            // The order of these tests decides the look. Equal colours, compared without their
            // alpha byte, come first and need one fill with no border. The next three styles come
            // before hatchStyle, which therefore has no effect on them.
            if ((e.fillColor & 0xFFFFFFu) == (e.outlineColor & 0xFFFFFFu)) {
                opaque.FillSolidRect(px1, py1, px2, py2, e.fillColor);
            } else if (e.style == RectangleElement::kStyleDiagonalCross) {
                // Hatch and border both take fillColor; outlineColor is not used here.
                g.FillRectangle(ui::Brush::Hatched(ui::HatchStyle::DiagonalCross, ui::Color(e.fillColor)), box);
                g.DrawRectangle(ui::Pen(ui::Color(e.fillColor), 1.0f), box);
            } else if (e.style == RectangleElement::kStyleVerticalGradient) {
                // Both points share one x, so the colour changes only from top to bottom.
                // hatchBackColor serves as the bottom colour.
                const ui::Brush gradient = ui::Brush::Gradient(
                    {box.x, box.y}, {box.x, box.y + box.height}, ui::Color(e.fillColor),
                    ui::Color(e.hatchBackColor));
                g.FillRectangle(gradient, box);
                g.DrawRectangle(ui::Pen(ui::Color(e.outlineColor), 1.0f), box);
            } else if (e.style == RectangleElement::kStyleOutlineOnly) {
                g.DrawRectangle(ui::Pen(ui::Color(e.outlineColor), e.penWidth), box);
            } else if (e.hatchStyle >= 0) {
                g.FillRectangle(
                    ui::Brush::Hatched(HatchOf(e.hatchStyle), ui::Color(e.fillColor), ui::Color(e.hatchBackColor)),
                    box);
                g.DrawRectangle(ui::Pen(ui::Color(e.outlineColor), 1.0f), box);
            } else if (e.style == RectangleElement::kStyleAlphaFill) {
                g.FillRectangle(ui::Brush::Solid(ui::Color(e.fillColor)), box);
            } else {
                opaque.Rectangle(px1, py1, px2, py2, e.fillColor, e.outlineColor, TruncatePixel(e.penWidth));
            }
            break;
        }
        case GraphicsElement::kPolygon: {
            const auto& e = static_cast<const PolygonElement&>(*element);
            if (e.vertices.empty()) break;
            pts.clear();
            ElementPixelBox box{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
            int lastX = 0, lastY = 0;
            for (const PointD& v : e.vertices) {
                const int x = PixelX(v.x), y = PixelY(v.y);
                box = {std::min(box.minX, x), std::max(box.maxX, x), std::min(box.minY, y), std::max(box.maxY, y)};
                // Drops only consecutive repeats: pixels (3,4), (3,4), (5,4) leave two points,
                // while a later return to (3,4) is kept.
                if (!pts.empty() && x == lastX && y == lastY) continue;
                pts.push_back({float(x), float(y)});
                lastX = x;
                lastY = y;
            }
            // The test uses the bounding box alone, so a shape that misses the plot while its box
            // overlaps is still drawn and left to the clip.
            if (!Meets(box, left, top, right, bottom)) break;
            g.SetSmoothingMode(smoothing);
            g.FillPolygon(ui::Brush::Solid(ui::Color(e.fillColor)), pts);
            if (e.outline) g.DrawPolygon(ui::Pen(ui::Color(e.outlineColor), 1.0f), pts);
            break;
        }
        case GraphicsElement::kPolyline: {
            const auto& e = static_cast<const PolylineElement&>(*element);
            if (e.vertices.size() < 2) break;
            pts.clear();
            ElementPixelBox box{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
            // Vertices on (3,4), (3,4), (3,4) and (5,6) keep the first, second and fourth, so a
            // line that falls on one pixel still has two points.
            for (size_t i = 0; i < e.vertices.size(); ++i) {
                const int x = PixelX(e.vertices[i].x), y = PixelY(e.vertices[i].y);
                box = {std::min(box.minX, x), std::max(box.maxX, x), std::min(box.minY, y), std::max(box.maxY, y)};
                // The first segment is always drawn; later vertices on the pixel of the
                // one before add nothing.
                if (i >= 2 && x == int(pts.back().x) && y == int(pts.back().y)) continue;
                pts.push_back({float(x), float(y)});
            }
            if (!Meets(box, left, top, right, bottom)) break;
            opaque.SetPen(e.color, TruncatePixel(e.width));
            opaque.Polyline(pts);
            break;
        }
        case GraphicsElement::kBitmap: {
            const auto& e = static_cast<const BitmapElement&>(*element);
            const int l = PixelX(e.x), t = PixelY(e.y);
            // A bitmap's size is in data units and scales with the axes, unlike a marker's pixel
            // size. The minus sign serves an axis with larger values higher: a YScale of -4 and a
            // height of 10 give 40 pixels.
            const int w = TruncatePixel(e.width * XScale());
            const int h = TruncatePixel(-e.height * YScale());
            g.SetSmoothingMode(smoothing);
            g.DrawImage(e.image, {float(l), float(t), float(w), float(h)});
            // The hover point of a bitmap is its own corner, where the handlers put the
            // position it marks.
            hasReference_ = true;
            refX_ = l;
            refY_ = t;
            refData_ = {e.x, e.y};
            break;
        }
        }
    }
    g.Restore();
}

}  // namespace tessaro
