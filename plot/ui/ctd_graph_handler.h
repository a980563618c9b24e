// CtdGraphHandler: the casts of the CTD profiler as profiles over depth. One quantity of
// the casts (temperature, salinity or sound speed, SetParameter) on the x axis against
// the cast depth on the y axis (growing downward), one line per shown cast in the
// colours the casts cycle through (plot/ctd_ranges.h).
//
// The CTD page owns three of these and feeds each every cast of the session in turn:
//   handler.AddCast(&casts[0].profile, true, shown0);   // clears, colour index 0
//   handler.AddCast(&casts[1].profile, false, shown1);  // next colour, drawn when shown
// A hidden cast still takes its colour, so each cast keeps its colour whatever the
// casts before it show. The handler takes no session and does not redraw on session or
// catalogue events: the picture changes only through AddCast (after a change of units
// the page adds the casts again).
//
// Axes: the x axis covers the values of every cast shown since the last first cast,
// with the tick floor of its quantity; the depth axis covers them from the surface
// down to their deepest record with a margin (unless the depth entry's automatic scale
// is off, then its fixed range).
//
// The stationary program builds it over its own catalogue (the second CreateLayers):
// values and captions from that catalogue's table, legends and plot set-up through its
// graph interface, its events handed over by the owner (stationary/ui).
//
// Ownership: the handler owns its plot window; the cast records belong to the session's
// cast list and are read during AddCast only. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/ctd_cast.h"
#include "base/dyn_array.h"
#include "plot/ctd_ranges.h"
#include "plot/ui/graph_handler.h"

namespace tessaro {

class ElementLayer;
class GridLayer;
class LegendLayer;
class LineLayer;

class CtdGraphHandler : public IGraphHandler {
public:
    static constexpr const char* kWindowText = "CTD";

    CtdGraphHandler() = default;
    ~CtdGraphHandler() override;

    // The colour list, Attach, the layers "gridlayerleft", "elementlayerleft",
    // "linelayerleft" and "legendlayer", the right y axis off, both ranges 0 to 0 with
    // step 1 and 1 decimal, the choices x 10191, 10187, 10190 and y 10189.
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // The same over a catalogue that calls its listeners its own way (the stationary
    // one): the plot window set up from graphs, the values, captions and ranges read
    // from values, no catalogue listener (the owner hands its events to OnUiEvent).
    // Both must outlive the handler.
    void CreateLayers(ParameterTable* values, IGraphCatalog* graphs, std::unique_ptr<IGraph> graph);
    // The quantity on the x axis (10187, 10191 or 10190).
    void SetParameter(int32_t parameter) { parameter_ = parameter; }
    int32_t parameter() const { return parameter_; }

    // Makes the cast current. first: the picture is cleared and the colour index goes
    // back to 0; otherwise the index moves to the next colour (wrapping). shown: the cast
    // is drawn (the layout's left y parameter becomes the depth). The graph is redrawn in
    // every case. A null cast draws nothing.
    void AddCast(const DynArray<CtdProfilePoint>* cast, bool first, bool shown);

    // Only hands the legend the session; never redraws.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    // Codes 1, 3 (this graph) and 5 (one of its parameters) reach Update, which does
    // nothing here.
    int32_t OnUiEvent(int32_t code, int32_t value) override;
    void Update() override {}
    int32_t OnLButtonDblClk(int x, int y, bool* handled) override { return AxisDoubleClick(x, y); }

    int32_t colorIndex() const { return colorIndex_; }
    const std::vector<int32_t>& colorList() const { return colors_; }
    const AxisRange& xRange() const { return xRange_; }
    const AxisRange& yRange() const { return yRange_; }
    LineLayer* lineLayer() const { return lines_; }

private:
    // The colour list, the ranges, the choices and the layers on the attached plot.
    void AddLayers(ParameterCatalog* legendCatalog);
    void DrawCurrentCast();

    ParameterTable* values_ = nullptr;

    GridLayer* grid_ = nullptr;
    LineLayer* lines_ = nullptr;
    ElementLayer* elements_ = nullptr;
    LegendLayer* legend_ = nullptr;
    const DynArray<CtdProfilePoint>* cast_ = nullptr;
    int32_t parameter_ = kCtdTemperature;
    int32_t colorIndex_ = 0;
    std::vector<int32_t> colors_;
    // The extents of the casts drawn since the last first cast.
    double xMin_ = 0, xMax_ = 0, deepest_ = 0;
    bool drawn_ = false;
};

}  // namespace tessaro
