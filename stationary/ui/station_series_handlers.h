// The plotting library's CTD, discharge-series and track-summary graphs in the stationary
// program. Each draws as its moving-boat form does; what differs is whom it listens to:
//
// - StationCtdGraphHandler: one quantity of the session's CTD casts against depth
//   (plot/ui CtdGraphHandler) over the stationary catalogue. Catalogue code 1, code 3
//   for its graph and code 5 for its x, left or right y parameter reach its update, which
//   draws nothing: the casts change only through AddCast. Session events are not taken.
// - StationDischargeSeriesHandler: the per-measurement bars of a transect list
//   (plot/ui DischargeSeriesHandler) over the stationary catalogue. Code 1 updates; code
//   3 with -5 takes the catalogue's common x parameter (as far as bars can be laid out
//   along it) and updates, code 3 with its graph's id updates; code 5 updates for its
//   left or right y parameter. Session events 1, 2 and 3 update whatever their argument,
//   12 when an update is pending. Its axis menu and scale dialog read the stationary
//   catalogue.
// - StationTrackSummaryHandler: the station track plot (StationTrackHandler) whose
//   tracks its creator fixes: code 1 and code 3 for its graph refresh; a change of the
//   catalogue's track list (6) or a background map loaded (9) leaves it as it is.
//
// Every handler takes the catalogue's three-argument events and drops its reference to
// the text whatever the code. Lifecycle: constructed -> CreateLayers (registered with
// the catalogue) -> SetLayout -> data -> destroyed (registrations dropped). The catalogue
// and a session given must outlive the handler. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plot/ui/ctd_graph_handler.h"
#include "plot/ui/discharge_series_handler.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/graphs/station_axis_menu.h"
#include "stationary/ui/station_track_handler.h"

namespace tessaro {

class StationSession;

class StationCtdGraphHandler final : public CtdGraphHandler, public StationUiEventHandler {
public:
    StationCtdGraphHandler() = default;
    ~StationCtdGraphHandler() override;

    // The moving-boat layers over the stationary catalogue, registered as its listener
    // (leaving a previous one).
    void CreateLayers(StationParameterCatalog* catalog, std::unique_ptr<IGraph> graph);

    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;
    using CtdGraphHandler::OnUiEvent;

private:
    StationParameterCatalog* catalog_ = nullptr;
};

class StationDischargeSeriesHandler final : public DischargeSeriesHandler,
                                            public StationUiEventHandler {
public:
    StationDischargeSeriesHandler() { SetStationaryEvents(true); }
    ~StationDischargeSeriesHandler() override;

    // The moving-boat layers over the stationary catalogue, registered as its listener
    // (leaving a previous one).
    void CreateLayers(StationParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // Leaves the previous session and listens to the new one (null: none).
    void SetStationSession(StationSession* session);

    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;
    using DischargeSeriesHandler::OnUiEvent;
    // The scale dialog over the plot window on the stationary catalogue (nothing for
    // 10000); true when one ran.
    bool RunScaleDialog(int32_t parameter, int32_t second) override;

protected:
    IAxisMenuCatalog* AxisMenuCatalog() override { return menuCatalog_.get(); }

private:
    StationParameterCatalog* catalog_ = nullptr;
    std::unique_ptr<StationAxisMenuCatalog> menuCatalog_;
    StationSession* session_ = nullptr;
};

class StationTrackSummaryHandler final : public StationTrackHandler {
public:
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;
    using StationTrackHandler::OnUiEvent;
};

}  // namespace tessaro
