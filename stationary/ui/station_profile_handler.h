// StationProfileHandler: the profile of the selected station (built by
// BuildStationProfile): a line per component against depth, standard-deviation bands
// round the velocity, the signal bars of "Vb Signal", ground, ice and slush, and for
// the normal velocity the extrapolated top and bottom curves. A double-click on the
// left axis or on the horizontal axis opens the scale dialog, the right button the
// shared context menu; a click and the mouse select nothing and show no tooltip.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "plot/color_scale.h"
#include "stationary/graphs/station_profile_builder.h"
#include "stationary/ui/station_graph_handler.h"

namespace tessaro {

class StationProfileHandler : public StationGraphHandler {
public:
    StationProfileHandler() = default;
    ~StationProfileHandler() override;

    // AttachStation, then "elementlayer1", "gridlayer", "elementlayer2", "linelayer"
    // (profile mode) and "legendlayer", the signal colour scale, right y axis off, both
    // ranges 0 to 0 with step 1 and 1 decimal, and the parameter choices.
    void CreateLayers(StationParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // Rebuilds every layer for the selected station and redraws; without stations, a
    // selection outside the list or a legend for XAxis the layers stay empty and the
    // picture is not repainted.
    void Update() override;

    int32_t OnLButtonDblClk(int x, int y, bool* handled) override;
    // The shared context menu: over the plot the horizontal parameter, grouped by
    // catalogue group, with its legend's style and colour.
    int32_t OnRButtonDown(int x, int y, bool* handled) override;

    const ColorScale& colorScale() const { return scale_; }
    const StationProfileLayers& layers() const { return layers_; }
    const std::vector<LegendItem>& legendEntries() const { return entries_; }
    const AxisRange& xRange() const { return xRange_; }
    const AxisRange& yRange() const { return yRange_; }

protected:
    bool WatchesParameter(int32_t id) const override;
    bool FollowsCommonX() const override { return false; }

private:
    ColorScale scale_;
    StationProfileLayers layers_;
    std::vector<LegendItem> entries_;
};

}  // namespace tessaro
