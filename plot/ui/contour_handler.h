// ContourHandler: the velocity contour of a transect. One column per drawn sample (or
// station), each cell painted through a six-colour scale by the value of the
// contoured quantity, with the river bed, the last good cell's boundary, the depth
// line, station boxes and ice layers over it, the colour bar in a corner and a tooltip
// that reads out the cell under the mouse.
//
// Lifecycle: constructed -> CreateLayers (catalogue, plot window) -> SetLayout ->
// SetSession -> redraws itself from session events 1, 2, 3 and 12 and from the
// catalogue's display events. A plot whose page is hidden only marks itself and
// catches up at event 12. The layers belong to the plot window; the colour scale to
// the handler. User-interface thread only.
//
// An update reads every drawn sample's cells for the colour range; when the contour has
// more columns than its plot has pixel columns, the columns keep only their extents and
// the contour layer asks the handler for the values of the ones a draw paints (the
// handler reads them from the active list again, by sample index).
#pragma once

#include <cstdint>
#include <memory>

#include "catalogue/parameter_values.h"
#include "plot/color_scale.h"
#include "plot/contour_layer.h"
#include "plot/ui/graph_handler.h"

namespace tessaro {

class ContourLegendLayer;
class ElementLayer;
class LineLayer;
class RectangleElement;
struct SampleRecord;

class ContourHandler : public IGraphHandler, private ContourColumnSource {
public:
    // Which measurement steps of a moving-boat list are drawn (samples of other
    // processes are always drawn).
    enum StepFilter : int32_t {
        kStartEdgeOnly = 1,
        kEndEdgeOnly = 2,
        kInTransectOnly = 3,  // after CreateLayers
        kProfilingAndTransect = 4,
        kLeftBankEdge = 5,
        kRightBankEdge = 6,
    };

    ContourHandler() = default;
    ~ContourHandler() override;

    // Attach, then the layers "contourlayer", "celllinelayer", "elementlayer",
    // "linelayer" and "contourlegendlayer"; right y axis off, step filter 3, both
    // ranges 0 to 0 with step 1 and 1 decimal, and the parameter choices.
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);

    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t code, int32_t value) override;
    // Rebuilds every layer from the active sample list up to the cursor (all stations
    // of a station list) and redraws.
    void Update() override;

    int32_t OnLButtonDblClk(int x, int y, bool* handled) override;
    int32_t OnLButtonUp(int x, int y, bool* handled) override;
    int32_t OnRButtonDown(int x, int y, bool* handled) override;
    int32_t OnMouseMove(int x, int y, bool* handled) override;

    int32_t stepFilter() const { return stepFilter_; }
    void SetStepFilter(int32_t filter) { stepFilter_ = filter; }
    // Whether a moving-boat sample of the step is drawn with the start edge (0 left
    // bank, 1 right bank).
    static bool StepDrawn(int32_t filter, int32_t step, int32_t startEdge);

    const ColorScale& colorScale() const { return scale_; }
    ContourLayer* contourLayer() const { return contour_; }
    ElementLayer* elementLayer() const { return elements_; }
    LineLayer* cellLineLayer() const { return cellLine_; }
    LineLayer* lineLayer() const { return line_; }
    ContourLegendLayer* legendLayer() const { return legend_; }
    const AxisRange& xRange() const { return xRange_; }
    const AxisRange& yRange() const { return yRange_; }

protected:
    // Whether the session's link is open (a click then does not move the cursor).
    virtual bool SessionConnected() const;
    // A sample's value of a per-sample id in display units (0 when it has none).
    virtual double SampleValue(const SampleRecord& sample, int32_t id) const;

private:
    // The values of the column of the active list's sample at the index, as the last
    // update read them (contoured parameter and component).
    bool FillColumn(int32_t key, ContourColumn& column) override;

    ColorScale scale_;
    CellValues cells_;  // the cells of the sample the update reads
    int32_t drawnParameter_ = 0;
    int32_t drawnComponent_ = 0;
    ContourLayer* contour_ = nullptr;
    ElementLayer* elements_ = nullptr;
    LineLayer* cellLine_ = nullptr;
    LineLayer* line_ = nullptr;
    ContourLegendLayer* legend_ = nullptr;
    int32_t stepFilter_ = kInTransectOnly;
};

// The x parameters a contour can place its columns by (each has an extent rule).
bool ContourHasExtentRule(int32_t xParameter);

}  // namespace tessaro
