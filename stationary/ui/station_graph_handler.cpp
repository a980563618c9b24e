/*
 * Ties a graph to its two sources of change, the station catalogue and the session, and decides
 * when it redraws. Events from either one end in Update or are ignored when they do not concern
 * this graph. A graph that cannot draw yet sets needsUpdate_, which a later view event picks up.
 * Both registrations refer to the handler itself, so the destructor drops them.
 */
#include "stationary/ui/station_graph_handler.h"

#include "dialogs/ui/dlg_scale.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

StationGraphHandler::~StationGraphHandler() {
    if (stationCatalog_) stationCatalog_->RemoveListener(this);
    if (session_) session_->RemoveEventHandler(this);
}

void StationGraphHandler::AttachStation(StationParameterCatalog* catalog,
                                        std::unique_ptr<IGraph> graph) {
    if (stationCatalog_ && stationCatalog_ != catalog) stationCatalog_->RemoveListener(this);
    stationCatalog_ = catalog;
    if (stationCatalog_) stationCatalog_->AddListener(this);
    menuCatalog_ = catalog ? std::make_unique<StationAxisMenuCatalog>(*catalog) : nullptr;
    AttachToGraphCatalog(catalog, std::move(graph));
}

void StationGraphHandler::SetStationSession(StationSession* session) {
    // Leaving before joining keeps a single registration even when the same session is set again.
    if (session_) session_->RemoveEventHandler(this);
    session_ = session;
    if (session_) session_->AddEventHandler(this);
}

int32_t StationGraphHandler::OnSessionEvent(int32_t event, int32_t, int32_t) {
    if (event == 12) {
        if (needsUpdate_) Update();
    } else if (event >= 1 && event <= 3) {
        Update();
    }
    return 0;
}

int32_t StationGraphHandler::OnUiEvent(int32_t code, int32_t value,
                                       const std::shared_ptr<const std::u16string>&) {
    GraphLayout* l = layout();
    if (!l || !stationCatalog_) return 0;
    switch (code) {
        case 1: Update(); break;
        case 3:
            // The common x parameter must be in the layout before Update runs, or the graph would
            // redraw with the old one.
            if (value == -5) {
                if (FollowsCommonX())
                    l->xAxis = stationCatalog_->GetDisplaySettings().xAxisParameter;
                Update();
            } else if (value == l->graphId) {
                Update();
            }
            break;
        case 5:
            if (WatchesParameter(value)) Update();
            break;
        default: break;
    }
    return 0;
}

StationGraphInput StationGraphHandler::Input() const {
    if (!session_ || !stationCatalog_) return {};
    return StationGraphInputOf(*session_, *stationCatalog_);
}

bool StationGraphHandler::SessionLinkOpen() const {
    return session_ && session_->Collector() != nullptr;
}

bool StationGraphHandler::LiveProfiling() const {
    return SessionLinkOpen() && session_->Model().step == 3;
}

bool StationGraphHandler::ReadyForUpdate() {
    if (session_ && stationCatalog_ && GetGraph() && GraphParentVisible()) return true;
    // This flag is what lets event 12 in OnSessionEvent run Update later; success does not clear
    // it here.
    needsUpdate_ = true;
    return false;
}

void StationGraphHandler::ApplyAxes(const StationGraphAxes& axes) {
    IGraph* graph = GetGraph();
    if (!graph) return;
    // SetRanges is given addresses, so the ranges are first copied into members that outlive the
    // caller's axes.
    xRange_ = axes.x;
    yRange_ = axes.y;
    graph->GetXAxis().SetTitle(axes.xTitle);
    graph->GetYAxis().SetTitle(axes.yTitle);
    graph->GetRightYAxis().SetTitle(axes.yRightTitle);
    graph->SetRanges(&xRange_, &yRange_);
}

bool StationGraphHandler::RunStationScaleDialog(int32_t parameter) {
    if (parameter == station_id::kNone || !GetGraph() || !stationCatalog_) return false;
    StationParameterCatalog* catalog = stationCatalog_;
    // The callback captures the catalogue rather than this, and announces the changed range to the
    // catalogue's listeners instead of redrawing one graph directly.
    ShowScaleDialog(
        GetGraph(), *catalog, [catalog](int32_t id) { catalog->Notify(kUiRangeChanged, id); },
        parameter);
    return true;
}

}  // namespace tessaro
