// ElementLayer: draws graphics elements (plot/graphics_elements.h) in list order and
// remembers where its last marked marker or bitmap went, for hovering.
//
// The layer owns its elements; handlers append them and give up ownership. Markers,
// solid rectangles and polylines are drawn in the opaque dialect, hatched and
// translucent rectangles and polygons with alpha; everything turns with the layer
// rotation about the plot rectangle's centre. Polygons and polylines whose pixel box
// lies outside the plot rectangle (before turning) are skipped. User-interface thread
// only.
#pragma once

#include <memory>
#include <vector>

#include "plot/graphics_elements.h"
#include "plot/graphics_layer.h"

namespace tessaro {

class ElementLayer : public IGraphicsLayer {
public:
    ElementLayer() : IGraphicsLayer(kElement) {}

    // Deletes every element.
    void Clear() override { elements_.clear(); }
    void Draw(platform::ui::Graphics& g, int left, int top, int right, int bottom,
              int rotation) override;
    // Writes (x, y) into the result and answers true when both lie strictly within 10
    // pixels of the reference point (false before any marked marker or bitmap was drawn).
    bool HitTest(int x, int y, LayerHit* result) override;

    // Appends the element (null is ignored); false when the list cannot grow.
    bool Add(std::unique_ptr<GraphicsElement> element);
    // Room for n more elements.
    void Reserve(size_t n) { elements_.reserve(elements_.size() + n); }
    const std::vector<std::unique_ptr<GraphicsElement>>& Elements() const { return elements_; }

    // Widens the four values by the bounds of every element that has any.
    void GetExtent(double& xMin, double& xMax, double& yMin, double& yMax) const;

    // The reference point of the last marked marker or bitmap drawn.
    bool HasReference() const { return hasReference_; }
    int ReferenceX() const { return refX_; }
    int ReferenceY() const { return refY_; }
    PointD ReferenceData() const { return refData_; }

private:
    std::vector<std::unique_ptr<GraphicsElement>> elements_;
    bool hasReference_ = false;
    int refX_ = 0, refY_ = 0;
    PointD refData_;
};

}  // namespace tessaro
