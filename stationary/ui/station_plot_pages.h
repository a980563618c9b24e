// The stationary session window's two plot pages:
//   StationTransectPage ("Transect", 0x200): the SNR and the normal-velocity profile
//     of the selected station side by side, the station track, the percent-discharge
//     strip and the section contour, in that order (their index in the page's list) and
//     in the fixed arrangement of StationTransectLayout;
//   StationTimeSeriesPage ("Time Series", 0xc00): five station time series stacked in
//     equal bands.
// Each graph's axes come from the display settings' record of the page (the page kind
// ORed with the graph's index and its kind bits); a graph the settings do not know yet
// gets the page's default axes, so a user's choice survives a restart.
//
// A page owns its graph handlers (and through them the plot windows); every handler
// listens to the catalogue and the session itself. A page must not outlive either.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/graphics.h"
#include "platform/ui/window.h"
#include "stationary/graphs/station_transect_layout.h"
#include "stationary/ui/station_graph_handler.h"

namespace tessaro {

class StationParameterCatalog;
class StationSession;

// The kind bits of the stationary graphs in their display-settings ids.
inline constexpr int32_t kStationProfileBits = 0x30;
inline constexpr int32_t kStationTrackBits = 0x50;
inline constexpr int32_t kStationPercentBits = 0x90;
inline constexpr int32_t kStationContourBits = 0x20;
inline constexpr int32_t kStationSeriesBits = 0x40;

// The transect page's extra plot margins (pixels): the track's extra left width and
// the width the profiles, the track and the contour keep free for their legends.
inline constexpr int kTrackExtraLeft = 40;
inline constexpr int kGraphLegendWidth = 40;

class StationPlotPage : public platform::ui::Window {
public:
    static constexpr int kMargin = 2;

    StationPlotPage(StationParameterCatalog* catalog, StationSession* session, int32_t kind)
        : catalog_(catalog), session_(session), kind_(kind) {}
    ~StationPlotPage() override;

    int32_t Kind() const { return kind_; }
    size_t GraphCount() const { return graphs_.size(); }
    StationGraphHandler* GraphAt(size_t i) const {
        return i < graphs_.size() ? graphs_[i].get() : nullptr;
    }
    // Brings every graph with a pending update up to date (the page was shown).
    void RefreshPending();

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    virtual void CreateGraphs() = 0;
    // Places the graph windows in the client area (a hidden page too, so that it shows
    // its graphs in place when it is selected).
    virtual void PlaceGraphs() = 0;
    void OnSize(int, int) override { PlaceGraphs(); }
    // The next graph's display-settings id.
    int32_t NextGraphId(int32_t bits) const { return kind_ | int32_t(graphs_.size()) | bits; }
    void AddGraph(std::unique_ptr<StationGraphHandler> graph);

    StationParameterCatalog* catalog_;
    StationSession* session_;
    int32_t kind_;
    platform::ui::Font font_;

private:
    std::vector<std::unique_ptr<StationGraphHandler>> graphs_;
};

class StationTransectPage : public StationPlotPage {
public:
    static constexpr int32_t kPageKind = 0x200;
    StationTransectPage(StationParameterCatalog* catalog, StationSession* session)
        : StationPlotPage(catalog, session, kPageKind) {}

protected:
    void CreateGraphs() override;
    void PlaceGraphs() override;
};

class StationTimeSeriesPage : public StationPlotPage {
public:
    static constexpr int32_t kPageKind = 0xc00;
    static constexpr int kPlotCount = 5;
    StationTimeSeriesPage(StationParameterCatalog* catalog, StationSession* session)
        : StationPlotPage(catalog, session, kPageKind) {}

protected:
    void CreateGraphs() override;
    void PlaceGraphs() override;
};

}  // namespace tessaro

namespace tessaro {

struct StationPageContext;
class StationTabPage;

// The session window's "Transect" (0x200) and "Time Series" (0xc00) tabs: a tab page
// that holds the plot page of its kind over its whole client area.
std::unique_ptr<StationTabPage> MakeStationPlotTab(const StationPageContext& context, int32_t kind);
// The plot page that such a tab holds; null for any other tab.
StationPlotPage* PlotPageOf(StationTabPage* tab);

}  // namespace tessaro
