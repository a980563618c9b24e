// StationGraphHandler: the base of the stationary program's graph handlers (section
// contour, percent-discharge strip, station profile). It takes the plot window over
// from the stationary catalogue as a graph catalogue, listens to the catalogue's
// three-argument events and to the stationary session, and offers the graph's update
// rules: a hidden graph only marks itself pending and the session's view event (12)
// brings it up to date.
//
// The handlers keep no station data: every update asks a window-free builder
// (stationary/graphs) to refill the layers from the session's station list.
//
// Lifecycle: constructed -> CreateLayers (catalogue, plot window) -> SetLayout ->
// SetStationSession -> updates from events -> destroyed (both registrations dropped,
// the plot window with its layers destroyed). A handler must not outlive its catalogue
// or its session while registered. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plot/ui/graph_handler.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/graphs/station_axis_menu.h"
#include "stationary/graphs/station_contour_builder.h"

namespace tessaro {

class StationSession;

class StationGraphHandler : public IGraphHandler, public StationUiEventHandler {
public:
    ~StationGraphHandler() override;

    // The plot window taken over and set up from the catalogue, and the handler made
    // a listener of the catalogue (leaving a previous one).
    void AttachStation(StationParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // Leaves the previous session and registers with the new one (null: none).
    void SetStationSession(StationSession* session);
    StationSession* GetStationSession() const { return session_; }
    StationParameterCatalog* GetStationCatalog() const { return stationCatalog_; }

    // Events 1, 2 and 3 update; 12 updates when an update is pending.
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    // The stationary catalogue's events: code 1 updates; code 3 with -5 takes the
    // catalogue's common x parameter first, code 3 with the graph's id updates; code 5
    // updates when WatchesParameter says so.
    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;
    // The moving-boat catalogue's form: not registered, nothing to do.
    int32_t OnUiEvent(int32_t code, int32_t value) override { return 0; }

    // The builders' view of the session (empty without a session or a catalogue).
    StationGraphInput Input() const;
    // The session's link is open (a command object is lent to it) and its step is 3.
    bool LiveProfiling() const;

    // Opens the scale dialog over the plot window for the parameter (nothing for
    // 10000); true when one ran.
    bool RunStationScaleDialog(int32_t parameter);

protected:
    // The context menu reads the stationary catalogue and labels components in the
    // session's coordinate system.
    IAxisMenuCatalog* AxisMenuCatalog() override { return menuCatalog_.get(); }
    int32_t AxisMenuCoordinateSystem() const override { return Input().coordinateSystem; }
    // Which range changes (catalogue code 5) concern this graph.
    virtual bool WatchesParameter(int32_t id) const = 0;
    // Whether the common x parameter of code 3 with -5 is taken over.
    virtual bool FollowsCommonX() const { return true; }
    // False, with the pending flag set, without a session, a plot window or a shown
    // parent.
    bool ReadyForUpdate();
    // The axes' titles and ranges into the plot window (ranges kept by the handler).
    void ApplyAxes(const StationGraphAxes& axes);
    // Whether the session's instrument link is open (a command object is lent to it).
    virtual bool SessionLinkOpen() const;

private:
    StationParameterCatalog* stationCatalog_ = nullptr;
    std::unique_ptr<StationAxisMenuCatalog> menuCatalog_;
    StationSession* session_ = nullptr;
};

}  // namespace tessaro
