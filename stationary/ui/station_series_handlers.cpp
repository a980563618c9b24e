/*
 * Connects shared plot handlers to the stationary catalogue and session. For the CTD and discharge
 * graphs, CreateLayers registers the handler as a listener before the base class builds its
 * layers, and their events go on to the base class. The track summary instead filters its events
 * here. The destructors drop whatever is still registered.
 */
#include "stationary/ui/station_series_handlers.h"

#include "dialogs/ui/dlg_scale.h"
#include "stationary/measurement/station_session.h"

namespace tessaro {

// ---- CTD ----

StationCtdGraphHandler::~StationCtdGraphHandler() {
    if (catalog_) catalog_->RemoveListener(this);
}

void StationCtdGraphHandler::CreateLayers(StationParameterCatalog* catalog,
                                          std::unique_ptr<IGraph> graph) {
    if (catalog_ && catalog_ != catalog) catalog_->RemoveListener(this);
    catalog_ = catalog;
    if (catalog_) catalog_->AddListener(this);
    CtdGraphHandler::CreateLayers(catalog, catalog, std::move(graph));
}

int32_t StationCtdGraphHandler::OnUiEvent(int32_t code, int32_t value,
                                          const std::shared_ptr<const std::u16string>&) {
    return CtdGraphHandler::OnUiEvent(code, value);
}

// ---- discharge series ----

StationDischargeSeriesHandler::~StationDischargeSeriesHandler() {
    if (catalog_) catalog_->RemoveListener(this);
    if (session_) session_->RemoveEventHandler(this);
}

void StationDischargeSeriesHandler::CreateLayers(StationParameterCatalog* catalog,
                                                 std::unique_ptr<IGraph> graph) {
    if (catalog_ && catalog_ != catalog) catalog_->RemoveListener(this);
    catalog_ = catalog;
    if (catalog_) catalog_->AddListener(this);
    // Renewed with the catalogue, since AxisMenuCatalog hands this object out; a null catalogue
    // leaves no menu source.
    menuCatalog_ = catalog ? std::make_unique<StationAxisMenuCatalog>(*catalog) : nullptr;
    DischargeSeriesHandler::CreateLayers(
        catalog, catalog, catalog ? &catalog->GetDisplaySettings() : nullptr, std::move(graph));
}

void StationDischargeSeriesHandler::SetStationSession(StationSession* session) {
    // Leaving first means that giving the same session again does not register twice.
    if (session_) session_->RemoveEventHandler(this);
    session_ = session;
    if (session_) session_->AddEventHandler(this);
}

int32_t StationDischargeSeriesHandler::OnUiEvent(int32_t code, int32_t value,
                                                 const std::shared_ptr<const std::u16string>&) {
    return DischargeSeriesHandler::OnUiEvent(code, value);
}

bool StationDischargeSeriesHandler::RunScaleDialog(int32_t parameter, int32_t second) {
    if (parameter == kNoParameter || !GetGraph() || !catalog_) return false;
    StationParameterCatalog* catalog = catalog_;
    // The callback captures the catalogue, not the handler, and its notice names the parameter
    // whose range changed.
    ShowScaleDialog(
        GetGraph(), *catalog, [catalog](int32_t id) { catalog->Notify(kUiRangeChanged, id); },
        parameter, second == kNoParameter ? ScaleModel::kNoSecondAxis : second);
    return true;
}

// ---- track summary ----

int32_t StationTrackSummaryHandler::OnUiEvent(int32_t code, int32_t value,
                                              const std::shared_ptr<const std::u16string>&) {
    // Other codes stop here without reaching the base class. The layout test covers events that
    // arrive before a layout is set.
    if (code == kUiDisplayChanged ||
        (code == kUiLegendChanged && layout() && value == layout()->graphId))
        Update();
    return 0;
}

}  // namespace tessaro
