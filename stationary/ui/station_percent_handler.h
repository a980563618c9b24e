// PercentTimeSeriesHandler: the stationary program's percent-discharge strip (window
// text "PercentTimeSeries"): a bar per active station coloured by its share of the
// discharge, the share written above it (built by BuildStationPercent). It has no
// mouse operations of its own: no tooltip, no context menu, no scale dialog.
#pragma once

#include <cstdint>
#include <memory>

#include "stationary/graphs/station_percent_builder.h"
#include "stationary/ui/station_graph_handler.h"

namespace tessaro {

class PercentTimeSeriesHandler : public StationGraphHandler {
public:
    static constexpr char kWindowText[] = "PercentTimeSeries";

    // AttachStation, then "gridlayerleft", "elementlayerleft", "linelayerleft" and
    // "textlayer", both ranges 0 to 0 with step 1 and 1 decimal, and the choices.
    void CreateLayers(StationParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    void Update() override;

    const StationPercentLayers& layers() const { return layers_; }
    const AxisRange& xRange() const { return xRange_; }
    const AxisRange& yRange() const { return yRange_; }

protected:
    bool WatchesParameter(int32_t id) const override;

private:
    StationPercentLayers layers_;
};

// The factory of the stationary tab pages: a plot window under parent titled
// "PercentTimeSeries", the handler bound to the catalogue and the window, the layout
// kept and the handler registered with the session. Null without a plot window.
std::unique_ptr<PercentTimeSeriesHandler> CreatePercentTimeSeriesHandler(
    StationParameterCatalog* catalog, platform::ui::Window* parent, StationSession* session,
    GraphLayout* layout, const platform::ui::Font* font);

}  // namespace tessaro
