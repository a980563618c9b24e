// DialogGraphHandler: the base of the graphs a dialog feeds with data of its own (beam
// check, compass time series, SMBA moving-bed velocity). It registers the layer set
// "gridlayerleft", "elementlayerleft", "linelayerleft", "legendlayer", keeps the
// legend on the current session and answers the standard axis double-click; its
// graphs redraw only when their dialog hands them data, so display and legend changes
// reach only the update slot, which does nothing unless a handler has data to redraw.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "plot/ui/graph_handler.h"

namespace tessaro {

class ElementLayer;
class GridLayer;
class LegendLayer;
class LineLayer;

struct DialogGraphLayers {
    GridLayer* grid = nullptr;
    ElementLayer* elements = nullptr;
    LineLayer* lines = nullptr;
    LegendLayer* legend = nullptr;
};

class DialogGraphHandler : public IGraphHandler {
public:
    ~DialogGraphHandler() override;

    // Gives the legend the current session; no redraw.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    // Code 1, and code 3 for the layout's graph id, call the update slot.
    int32_t OnUiEvent(int32_t code, int32_t value) override;
    int32_t OnLButtonDblClk(int x, int y, bool* handled) override { return AxisDoubleClick(x, y); }

    const DialogGraphLayers& layers() const { return layers_; }
    const AxisRange& xRange() const { return xRange_; }
    const AxisRange& yRange() const { return yRange_; }

protected:
    // Attach, then the four layers in their order (the legend with the catalogue and
    // the session), and all three ranges 0 to 0 with step 1 and 1 decimal.
    void AttachWithLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // The same for a graph fed by its dialog alone (AttachToGraphCatalog): the legend
    // without a catalogue or a session.
    void AttachWithLayers(IGraphCatalog* catalog, std::unique_ptr<IGraph> graph);
    // Whether the handler can draw now: a plot window, a catalogue, a layout and the
    // layers; else the pending-update flag is set.
    bool ReadyToDraw();

    DialogGraphLayers layers_;

private:
    void AddLayers(ParameterCatalog* legendCatalog);
};

}  // namespace tessaro
