// StationTimeSeriesHandler: the stationary program's time-series plot: up to two
// quantities of the stations measured so far (left and right y axis, either may be
// 10000 "None") against the layout's x parameter (location, sample number, track or
// distance made good), built by BuildStationSeries (stationary/graphs) into the layers
// "gridlayerleft", "gridlayerright", "elementlayerleft", "elementlayerright",
// "linelayerleft", "linelayerright" and "legendlayer". The x axis runs from the larger
// to the smaller value when exactly one of a start edge of 0 and the section's
// increasing locations holds not (the same rule as the other station graphs).
//
// Catalogue events: 1 refreshes; 3 with -5 takes the common x parameter and refreshes,
// 3 with the graph's id refreshes; 5 refreshes for the left or right parameter. A
// refresh while the page is hidden or without a session only marks itself pending.
// Double-click on a y band opens the scale dialog of its quantity. User-interface
// thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "stationary/graphs/station_series_builder.h"
#include "stationary/ui/station_graph_handler.h"

namespace tessaro {

class ElementLayer;
class GridLayer;
class LegendLayer;
class LineLayer;

class StationTimeSeriesHandler : public StationGraphHandler {
public:
    static constexpr char kWindowText[] = "TimeSeries";

    // AttachStation, the seven layers, all three ranges 0 to 0 with step 1 and 1
    // decimal, and the axis choices.
    void CreateLayers(StationParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    void Update() override;
    int32_t OnLButtonDblClk(int x, int y, bool* handled) override;

    const AxisRange& xRange() const { return xRange_; }
    const AxisRange& yRange() const { return yRange_; }
    const AxisRange& rightRange() const { return rightRange_; }
    const StationSeriesLayers& left() const { return left_; }
    const StationSeriesLayers& right() const { return right_; }
    GridLayer* rightGrid() const { return gridRight_; }
    LegendLayer* legendLayer() const { return legend_; }

protected:
    bool WatchesParameter(int32_t id) const override;

private:
    AxisRange rightRange_;
    StationSeriesLayers left_, right_;
    GridLayer* gridLeft_ = nullptr;
    GridLayer* gridRight_ = nullptr;
    LegendLayer* legend_ = nullptr;
};

// The factory of the stationary tab pages: a plot window under parent titled
// "TimeSeries", the handler bound to the catalogue and the window, the layout kept and
// the handler registered with the session. Null without a plot window.
std::unique_ptr<StationTimeSeriesHandler> CreateStationTimeSeriesHandler(
    StationParameterCatalog* catalog, platform::ui::Window* parent, StationSession* session,
    GraphLayout* layout, const platform::ui::Font* font);

}  // namespace tessaro
