/*
 * Collects what the graph builders need from the session, its set-up and the catalogue into one
 * flat view, and turns a column position back into a list index. The view points into the
 * session's model, so it must not be used after the list changes or goes away.
 */
#include "stationary/graphs/station_graph_input.h"

#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/measurement/station_session.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

// An id without a display value gives 0, which selects mid-section as discharge method and hides
// the bar labels when it is the rated discharge.
double SetupValue(const StationSetupModel& setup, int32_t id, bool metric) {
    double value = 0;
    return setup.GetDisplayValue(id, value, metric) ? value : 0.0;
}

}  // namespace

StationGraphInput StationGraphInputOf(StationSession& session, StationParameterCatalog& catalog) {
    StationModel& model = session.Model();
    const bool metric = catalog.UnitSystem() == kUnitsMetric;
    StationGraphInput in;
    in.catalog = &catalog;
    in.stations = &model.stations.records;
    in.selected = model.stations.cursor;
    in.increasingLocations = model.ascending != 0;
    in.startEdge = model.setup.GetStartEdge();
    in.dischargeMethod = int32_t(SetupValue(model.setup, kStationDischargeMethodId, metric));
    in.coordinateSystem = int32_t(SetupValue(model.setup, kStationCoordinateSystemId, metric));
    in.cellScreening = model.options.thresholds.cellScreening != 0;
    in.ratedDischarge = SetupValue(model.setup, kStationRatedDischargeId, metric);
    in.lastStation = session.GetLastSample();
    model.setup.GetRawValue(kStationTaglineAzimuthId, in.taglineAzimuthRaw);
    in.trackReference = int16_t(SetupValue(model.setup, kStationTrackReferenceId, metric));
    in.depthReference = int16_t(SetupValue(model.setup, kStationDepthReferenceId, metric));
    in.process = model.process;
    return in;
}

// Inactive stations take up no column: with active, inactive, active, column 1 is list index 2.
int ActiveStationIndex(const std::vector<StationRecord>& stations, int column) {
    if (column < 0) return -1;
    int seen = 0;
    for (size_t i = 0; i < stations.size(); ++i) {
        if (!IsActive(stations[i])) continue;
        if (seen++ == column) return int(i);
    }
    return -1;
}

}  // namespace tessaro
