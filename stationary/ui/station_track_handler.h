// StationTrackHandler: the stationary program's track plot (window text "Track"): per
// track of the catalogue's track list the tagline of the section and the velocity
// arrows of its stations, the legend naming the normal and the true velocity, over the
// background-map layer, without axes (the arrows and ranges come from
// BuildStationTrack, stationary/graphs). Its context menu switches the true-velocity
// arrows (all plots refresh), moves the legend (this plot refreshes) and copies the plot
// to the clipboard; a click outside the plot opens no menu.
//
// Catalogue events: 1 refreshes, 3 refreshes for this graph's id, 6 takes the
// catalogue's track list anew, 9 (a background map loaded) refreshes. Session events as
// every station graph. A refresh while the page is hidden only marks itself pending.
//
// The measurement's vector scale, which the track plot keeps while AutoScale is off and
// overwrites while it is on, is held by the handler (the stationary session keeps none).
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "stationary/graphs/station_track_builder.h"
#include "stationary/ui/station_graph_handler.h"

namespace tessaro {

class StationTrackLegendLayer;

class StationTrackHandler : public StationGraphHandler {
public:
    static constexpr char kWindowText[] = "Track";
    enum Command : int {
        kCmdTrueVelocity = 3050,
        kCmdLegendNone = 5001,  // to 5005: none, top left, top right, bottom left, bottom right
        kCmdCopy = 5501,
    };

    // AttachStation, then the layers "gislayer", "gridlayer", "elementlayer", "linelayer"
    // and "tracklegendlayer"; no axes, not at equal scale; both ranges 0 to 0, step 1.
    void CreateLayers(StationParameterCatalog* catalog, std::unique_ptr<IGraph> graph);

    // The tracks: a coordinate system and track reference pair each.
    void AddTrack(int32_t coordinates, int32_t reference);
    void ClearTracks() { tracks_.clear(); }
    // ClearTracks, then one track per entry of the catalogue's track list.
    void AddCatalogTracks();
    size_t TrackCount() const { return tracks_.size(); }

    void Update() override;
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;
    using StationGraphHandler::OnUiEvent;
    int32_t OnRButtonDown(int x, int y, bool* handled) override;

    // The context menu at a client point; false (no menu) outside the plot.
    bool ShowMenu(int x, int y);
    // What the menu's choice runs.
    void RunCommand(int command);

    const StationTrackLayers& layers() const { return layers_; }
    StationTrackLegendLayer* legendLayer() const { return legend_; }
    const StationTrackResult& lastBuild() const { return last_; }
    const AxisRange& xRange() const { return xRange_; }
    const AxisRange& yRange() const { return yRange_; }
    double vectorScale() const { return vectorScale_; }

protected:
    bool WatchesParameter(int32_t) const override { return false; }

private:
    struct Track {
        int32_t coordinates = 0;
        int32_t reference = 0;
        uint32_t color = 0xFF000000;
    };
    std::vector<Track> tracks_;
    StationTrackLayers layers_;
    StationTrackLegendLayer* legend_ = nullptr;
    StationTrackResult last_;
    double vectorScale_ = 0;
};

// The factory of the stationary tab pages: a plot window under parent titled "Track",
// the handler bound to the catalogue and the window, the layout kept, registered with
// the session and given the catalogue's tracks. Null without a plot window.
std::unique_ptr<StationTrackHandler> CreateStationTrackHandler(StationParameterCatalog* catalog,
                                                               platform::ui::Window* parent,
                                                               StationSession* session,
                                                               GraphLayout* layout,
                                                               const platform::ui::Font* font);

}  // namespace tessaro
