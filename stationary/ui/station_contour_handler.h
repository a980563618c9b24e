// StationContourHandler: the stationary program's section contour. One column of
// cells per active station, the banks, islands, ice and slush, the bed and good-data
// lines, the selection frame and the colour legend (built by BuildStationContour).
// A click selects the station under it, a double-click opens it for editing (the
// catalogue's code 10 with the station index and the session's identity, which the
// session window of that session answers) or, over the left axis or the colour legend,
// opens the scale dialog; the tooltip reads out the cell under the mouse, and the right
// button opens the shared context menu (parameters, legend position, clipboard copy).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plot/color_scale.h"
#include "stationary/ui/station_graph_handler.h"

namespace tessaro {

class ContourLayer;
class ContourLegendLayer;
class ElementLayer;
class LineLayer;

// The catalogue code that asks a session window to open a station.
inline constexpr int32_t kStationOpenRequest = 10;

class StationContourHandler : public StationGraphHandler {
public:
    StationContourHandler() = default;
    ~StationContourHandler() override;

    // AttachStation, then "contourlayer", "celllinelayer", "elementlayer", "linelayer"
    // and "contourlegendlayer" (the catalogue's number format), right y axis off, both
    // ranges 0 to 0 with step 1 and 1 decimal, and the parameter choices.
    void CreateLayers(StationParameterCatalog* catalog, std::unique_ptr<IGraph> graph);

    // Rebuilds every layer from the station list and redraws; a hidden graph is only
    // marked pending, a list without stations leaves the picture as it was.
    void Update() override;

    int32_t OnLButtonUp(int x, int y, bool* handled) override;
    int32_t OnLButtonDblClk(int x, int y, bool* handled) override;
    int32_t OnMouseMove(int x, int y, bool* handled) override;
    // The shared context menu: over the plot the colour quantity with four components
    // per parameter; a choice on the horizontal axis sets the common x parameter.
    int32_t OnRButtonDown(int x, int y, bool* handled) override;

    // The station column under the pixel becomes the selected station (by column
    // position while profiling live, else through the active stations), and the
    // session's views follow (event 1).
    void SelectStationAt(int x, int y);
    // Asks the session window to open the station for editing; nothing while the link
    // is open in standby or profiling, or on a locked session.
    void OpenStation(int stationIndex);

    // The text that names the handler's session in an open request (default: the
    // session's name).
    void SetSessionIdentity(std::u16string text) { identity_ = std::move(text); }
    std::u16string SessionIdentity() const;

    const ColorScale& colorScale() const { return scale_; }
    ContourLayer* contourLayer() const { return layers_.contour; }
    ElementLayer* elementLayer() const { return layers_.elements; }
    LineLayer* cellLineLayer() const { return layers_.cellLine; }
    LineLayer* bedLineLayer() const { return layers_.bedLine; }
    ContourLegendLayer* legendLayer() const { return layers_.legend; }
    const AxisRange& xRange() const { return xRange_; }
    const AxisRange& yRange() const { return yRange_; }

protected:
    bool WatchesParameter(int32_t id) const override;

private:
    ColorScale scale_;
    StationContourLayers layers_;
    std::u16string identity_;
};

}  // namespace tessaro
