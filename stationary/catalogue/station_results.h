// What the station results dialog ("Measurement Results") shows of the last station:
// its rows {label, edit, parameter} with the caption and unit of each parameter and the
// value of the station record in display units with the parameter's decimals.
//
// Window-free; user-interface thread (the texts come from the string tables). The
// catalogue is borrowed for each call.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tessaro {

class StationParameterCatalog;
struct StationRecord;

struct StationResultRow {
    int label;
    int edit;
    int32_t parameter;
};

// Mean speed, depth, station discharge, total discharge, percent of rated discharge,
// location and width.
inline constexpr std::array<StationResultRow, 7> kStationResultRows = {{
    {1049, 1134, 10172},
    {1050, 1007, 10173},
    {1051, 1008, 10171},
    {1052, 1009, 10053},
    {1053, 1010, 10129},
    {1135, 1136, 10163},
    {1137, 1138, 10174},
}};

inline constexpr uint32_t kStrResultsCaption = 26859;  // "Measurement Results"
inline constexpr uint32_t kStrResultsAccept = 27177;   // "Accept"
// "Repeat": the shared tables give 27184 another text.
inline constexpr uint32_t kStrResultsRepeat = 29861;

// Asked on Accept of a station that measured no valid cell (its pings gave no profile):
// its velocity and discharge are zero.
inline constexpr uint32_t kStrResultsNoValidCell = 27500;

// Whether the record is a measured station (not an edge) of no valid cell.
bool StationHasNoValidCell(const StationRecord& record);

struct StationResultTexts {
    std::string label;  // caption with unit
    std::string value;  // empty when the catalogue has no value
};

// The label and value text of each row for the record; numbers in the user's locale.
std::array<StationResultTexts, kStationResultRows.size()> StationResultRowTexts(
    const StationParameterCatalog& catalog, const StationRecord& record);

}  // namespace tessaro
