// What the station graphs read of a stationary measurement: the station list, the
// selected station, the direction of the section and the set-up values the builders
// need, with the stationary parameter catalogue that gives every value (through its
// value interface), caption and legend.
//
// A plain view: it borrows the list and the catalogue for one build. User-interface
// thread, as the catalogue.
#pragma once

#include <cstdint>
#include <vector>

#include "stationary/processing/station_sample.h"

namespace tessaro {

class StationParameterCatalog;
class StationSession;

// Setup ids the graphs read.
inline constexpr int32_t kStationStartEdgeId = 20001;
inline constexpr int32_t kStationCoordinateSystemId = 20004;
inline constexpr int32_t kStationRatedDischargeId = 20017;
inline constexpr int32_t kStationDischargeMethodId = 20032;
inline constexpr int32_t kStationTaglineAzimuthId = 20003;
inline constexpr int32_t kStationTrackReferenceId = 20005;
inline constexpr int32_t kStationDepthReferenceId = 20007;

struct StationGraphInput {
    StationParameterCatalog* catalog = nullptr;
    const std::vector<StationRecord>* stations = nullptr;
    int32_t selected = -1;            // the station list's cursor
    bool increasingLocations = true;  // the locations grow from the first station on
    int32_t startEdge = 0;            // 0 left bank, 1 right bank
    int32_t dischargeMethod = 0;      // 1 mean-section, any other value mid-section
    int32_t coordinateSystem = 0;
    bool cellScreening = true;                   // the processing settings' "Cell Screening"
    double ratedDischarge = 0;                   // display units
    const StationRecord* lastStation = nullptr;  // the reference of "% Measured"
    double taglineAzimuthRaw = 0;                // hundredths of a degree
    int32_t trackReference = 0;                  // the set-up's, as the value reads use it
    int32_t depthReference = 0;
    int32_t process = 0;  // the measurement's kind: 2 for a station measurement

    int StationCount() const { return stations ? int(stations->size()) : 0; }
};

// The input of the session's station list and set-up.
StationGraphInput StationGraphInputOf(StationSession& session, StationParameterCatalog& catalog);

// The list index of the column-th active station; -1 when there is none.
int ActiveStationIndex(const std::vector<StationRecord>& stations, int column);

// Whether the horizontal axis runs from its minimum to its maximum: exactly one of a
// start edge of 1 and increasing locations holds.
inline bool SectionAxisForward(int32_t startEdge, bool increasing) {
    return (startEdge == 1) != increasing;
}

}  // namespace tessaro
