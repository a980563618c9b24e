// GraphCanvas: everything of a plot window that is not the window itself: the geometry
// (margins, axis bands, plot rectangle), the four axes, the ordered list of named
// layers, equal scaling, hit testing and rendering into an off-screen picture.
//
// The plot window (plot/ui/graph.h) is a GraphCanvas on a window; this part runs and
// is tested headless. The canvas owns its layers and axes; the two live ranges and the
// font are borrowed (the handler keeps them alive). Rendering never fails loudly: a
// layer or axis without usable ranges draws nothing. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/graphics.h"
#include "plot/axes.h"
#include "plot/graphics_layer.h"

namespace tessaro {

// What a client point is over (GraphCanvas::HitTest); a layer answers its index.
enum GraphHit : int32_t {
    kHitNothing = -1,
    kHitRightBand = -2,
    kHitLeftBand = -3,
    kHitTopBand = -4,
    kHitBottomBand = -5,
    kHitPlot = -6,
};

// Render modes: everything; only the layers that are not overlays (and no frame); only
// the overlay layers, on a transparent picture to lay over the first.
enum RenderMode : int32_t { kRenderAll = 0, kRenderBase = 1, kRenderOverlay = 2 };

class GraphCanvas {
public:
    explicit GraphCanvas(const platform::ui::Font* font);
    virtual ~GraphCanvas();
    GraphCanvas(const GraphCanvas&) = delete;
    GraphCanvas& operator=(const GraphCanvas&) = delete;

    // ---- layers ----
    // Gives the layer the canvas font and appends it under the name (drawn last).
    void AddLayer(const std::string& name, std::unique_ptr<IGraphicsLayer> layer);
    // A new layer of type T made from the arguments, added under the name; answers it.
    template <class T, class... Args>
    T* AddNewLayer(const std::string& name, Args&&... args) {
        auto layer = std::make_unique<T>(std::forward<Args>(args)...);
        T* added = layer.get();
        AddLayer(name, std::move(layer));
        return added;
    }
    // The first layer of the name, ignoring ASCII letter case; null when none.
    IGraphicsLayer* FindLayer(const std::string& name) const;
    template <class T>
    T* FindLayerAs(const std::string& name) const {
        return dynamic_cast<T*>(FindLayer(name));
    }
    // Clears and deletes every layer.
    void RemoveAllLayers();
    // Clears every layer and keeps them.
    void ClearLayers();
    size_t LayerCount() const { return layers_.size(); }
    IGraphicsLayer* LayerAt(size_t index) const {
        return index < layers_.size() ? layers_[index].second.get() : nullptr;
    }

    // Copies both into the requested ranges, keeps the pointers and points the axes and
    // every layer present now at them (a layer added later is not).
    void SetRanges(AxisRange* xRange, AxisRange* yRange);
    AxisRange* xRange() const { return xRange_; }
    AxisRange* yRange() const { return yRange_; }
    const AxisRange& requestedX() const { return requestedX_; }
    const AxisRange& requestedY() const { return requestedY_; }

    // ---- geometry and options ----
    void SetMargins(int left, int top, int right, int bottom) {
        margins_ = {left, top, right, bottom};
    }
    void SetAxisBands(int left, int top, int right, int bottom) {
        bands_ = {left, top, right, bottom};
    }
    const platform::ui::Rect& margins() const { return margins_; }
    const platform::ui::Rect& axisBands() const { return bands_; }
    void SetLocale(uint32_t lcid) { localeId_ = lcid; }
    void SetNumberFormat(uint32_t digits, uint32_t leadingZero, uint32_t grouping,
                         const std::u16string& decimalSep, const std::u16string& thousandSep,
                         uint32_t negativeOrder);
    const LabelNumberFormat& numberFormat() const { return numberFormat_; }
    void ShowBottomXAxis(bool on) { showBottomX_ = on; }
    void ShowLeftYAxis(bool on) { showLeftY_ = on; }
    void ShowRightYAxis(bool on) { showRightY_ = on; }
    bool rightYAxisShown() const { return showRightY_; }
    void SetEqualScale(bool on) { equalScale_ = on; }
    void SetRotation(int degrees) { rotation_ = degrees; }
    int rotation() const { return rotation_; }
    // 2: antialiased lines and text; anything else: fast lines without antialiasing.
    void SetSmoothing(int32_t mode) { smoothing_ = mode; }
    void SetBackground(uint32_t colorRef) { background_ = colorRef; }
    void SetFrame(bool on, uint32_t colorRef = 0) {
        frame_ = on;
        frameColor_ = colorRef;
    }
    void SetFont(const platform::ui::Font* font);
    const platform::ui::Font* font() const { return font_; }

    XAxis& GetXAxis() { return bottomX_; }
    YAxis& GetYAxis() { return leftY_; }
    YAxis& GetRightYAxis() { return rightY_; }

    // ---- layout, scaling, hit tests, drawing ----
    // Computes the plot and band rectangles for the client rectangle (also done by
    // every render).
    void Layout(const platform::ui::Rect& client);
    // Layout and, with equal scaling on, the equal scale: what a render does before it
    // draws, for a plot laid out without being drawn.
    void Arrange(const platform::ui::Rect& client);
    const platform::ui::Rect& plotRect() const { return plot_; }
    const platform::ui::Rect& bottomBand() const { return bottomBand_; }
    const platform::ui::Rect& topBand() const { return topBand_; }
    const platform::ui::Rect& leftBand() const { return leftBand_; }
    const platform::ui::Rect& rightBand() const { return rightBand_; }

    // Equal pixels per unit on both axes: from the requested ranges, the axis with more
    // pixels per unit is widened about its centre; both live ranges get the tick step
    // NiceTickStep(Y span, 2). Skipped without both ranges, for a requested range with
    // equal ends and for an empty plot rectangle.
    void ApplyEqualScale(const platform::ui::Rect& plot);

    // bottom band -5, top -4, left -3, right -2, the index of the last layer that
    // contains the point, the plot rectangle -6, else -1 (rectangles of the last layout).
    int32_t HitTest(int x, int y) const;

    // Draws the whole plot for a client area of width x height into a new picture.
    platform::ui::Bitmap Render(int width, int height, int32_t mode);
    // Draws margins, axes and layers onto g (the client rectangle already filled).
    void DrawContent(const platform::ui::Rect& client, platform::ui::Graphics& g, int32_t mode);

private:
    const platform::ui::Font* font_;
    int32_t smoothing_ = 2;
    uint32_t background_ = 0xFFFFFF;
    bool frame_ = true;
    uint32_t frameColor_ = 0;
    platform::ui::Rect margins_;
    platform::ui::Rect bands_;
    AxisRange requestedX_, requestedY_;
    AxisRange* xRange_ = nullptr;
    AxisRange* yRange_ = nullptr;
    XAxis bottomX_, topX_;
    YAxis leftY_, rightY_;
    int rotation_ = 0;
    bool equalScale_ = false;
    bool showBottomX_ = true, showLeftY_ = true, showRightY_ = true;
    platform::ui::Rect plot_, bottomBand_, topBand_, leftBand_, rightBand_;
    std::vector<std::pair<std::string, std::unique_ptr<IGraphicsLayer>>> layers_;
    uint32_t localeId_ = 0;
    LabelNumberFormat numberFormat_;
};

}  // namespace tessaro
