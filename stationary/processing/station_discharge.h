// Station and section discharge of a stationary measurement by the mid-section and the
// mean-section method, with bank edges and island edges: the section angle and the
// rotation of the layer velocities into along-tagline and section-normal components, the
// flow angle, the panel bounds, the width, depth and velocity rules, the section totals,
// the copy of the results into the record's file tables and the station lookup lists.
//
// Two passes compute the same quantities. While a station is measured, every processed
// sample runs ComputeStationMidSection or ComputeStationMeanSection with only the
// previous station known. After any change of the station list the whole section is
// recomputed (RecomputeMidSection, RecomputeMeanSection) with both neighbours, skipping
// inactive stations. Each station's velocity enters a panel or an edge corrected by its
// own factor; in mean-section the velocity at a bank or an island edge counts 0, so the
// panels on both sides of an island are ordinary panels against a dry edge.
//
// Locations are int32 tenths of a millimetre (x 0.0001 gives metres); widths, depths and
// areas in metres, velocities in m/s, discharges in m³/s. Pure computation on the
// caller's records, any thread, one list per call at a time. Nothing fails: a missing
// neighbour gives widths, depths and velocities of 0, a zero discharge a zero station
// mean speed.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "processing/setup_block.h"
#include "processing/transect_summary.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {

// The section angle theta (radians, single precision): 90 degrees less the tagline
// azimuth with the station's compass; without it 3 pi / 2 for firmware letters from 'V'
// on and pi / 2 before.
float SectionAngle(const StationRecord& station);

// The four layer velocity pairs of the profile turned by the section angle (component 0
// along the tagline, 1 normal to the section), into both result blocks.
void RotateLayerVelocities(StationRecord& station);

// 90 - |atan2(Vn, Vt)| in degrees of a rotated pair (Vt, Vn); 0 when both are 0.
float FlowAngle(const float rotated[2]);

// One station while it is measured, with the previous station (null for none).
void ComputeStationMidSection(StationRecord& station, const StationRecord* previous);
void ComputeStationMeanSection(StationRecord& station, const StationRecord* previous);

// The rules of the recomputation; null for a missing neighbour.
void SetPanelBounds(const StationRecord* previous, StationRecord& station,
                    const StationRecord* next);
double ComputeStationWidthMid(const StationRecord* previous, const StationRecord& station,
                              const StationRecord* next);
double ComputeStationWidthMean(const StationRecord* previous, const StationRecord& station);
double ComputeMeanDepth(const StationRecord* previous, const StationRecord& station);
// The mean-section panel's velocity: the mean of the two verticals' corrected normal
// velocities, 0 at a bank or island edge; 0 without a previous station and across an
// island (an island edge after an island edge).
double ComputeMeanVelocity(const StationRecord* previous, const StationRecord& station);

// The section totals of a station: the previous station's totals (none: zero) with this
// station's parts added; the profile's own area is kept.
void AccumulateSection(StationProfile& profile, const StationProfile* previous);

// The station's shares: the section total so far as a percentage of the rated discharge
// of its set-up (0 without one), and the boat speed (the reference velocity) over the
// water speed (0 for still water).
void ComputeStationShares(StationRecord& station);

// The record's file tables ("Summary", the "Survey" row of its track reference,
// "MovingResult", the averaged cells) from its profile.
void CopyResultsToRecord(StationRecord& station);

// The first record at or after index whose Active is set, or -1.
int FindNextActiveStation(const std::vector<StationRecord>& stations, int index);

// Every station of the list in list order (the list sorted by location).
void RecomputeMidSection(std::vector<StationRecord>& stations);
void RecomputeMeanSection(std::vector<StationRecord>& stations);

// The transect-list summary entry of a station record, as the moving-boat program fills
// it from a transect's last sample (name, times, durations, counts, value, rated
// discharge, start-bank flag, depth reference, the five reference slots from the
// record's matching configuration block or else its "Survey" row), except: the
// coordinate code is 2 with the station's compass and 1 without; the edge and gauge
// fields are left as they are; the measured percentage is middle x 100 / total (0 for
// a zero total).
void FillStationTransectSummary(TransectSummaryRecord& summary, std::string_view name,
                                int32_t value, int64_t startTime, const SetupBlock& setup,
                                const StationRecord& record);

// The station lookup lists: (record index, MidLocationInTNTHMM) for the active stations
// and for all stations, in list order.
struct StationIndexLists {
    std::vector<std::pair<int32_t, int32_t>> active;
    std::vector<std::pair<int32_t, int32_t>> all;

    void Rebuild(const std::vector<StationRecord>& stations);
    // The index at which a station at the location belongs in the chosen list: 0 for an
    // empty list, else the first entry whose location is greater (Ascending) or less
    // (Descending) than the location, or the count.
    int FindInsertIndexAscending(int32_t location, bool activeOnly) const;
    int FindInsertIndexDescending(int32_t location, bool activeOnly) const;
};

}  // namespace tessaro
