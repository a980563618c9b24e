// The relative uncertainty of a stationary section's discharge, estimated two ways:
//
// - ISO: the velocity-area budget with fixed width and depth terms, a table for the
//   number of cells in a vertical, the measured scatter of each interior station's
//   samples, 0.32 m^-0.88 for m stations and a fixed instrument term;
// - Stats: depth and velocity scatter estimated from the stations themselves, each
//   station compared with the mean of its two neighbours.
//
// Results are fractions (0.01 = 1 %). A section whose discharges sum to 0, or a series of
// fewer than two values, gives 0 where the formula would divide by zero (the window
// shows "--" for 0). Pure computation on the caller's lists, any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "stationary/processing/station_sample.h"

namespace tessaro {

inline constexpr double kUncertaintyWidth = 0.005;
inline constexpr double kUncertaintyDepthDeep = 0.005;     // deeper than 0.3 m
inline constexpr double kUncertaintyDepthShallow = 0.015;  // 0.3 m and shallower (compared in
                                                           // single precision, as stored)
inline constexpr double kUncertaintyInstrument = 0.0025;

struct IsoUncertainty {
    double overall = 0, width = 0, depth = 0, cells = 0, velocity = 0, stations = 0, instrument = 0;
};

struct StatsUncertainty {
    double overall = 0, width = 0, depth = 0, velocity = 0, instrument = 0;
};

// The cells term for a vertical of c valid cells (c of 11 or more: 0.005); 0 for none.
double IsoCellTerm(int32_t cells);
// The stations term 0.32 x m^-0.88; 0 without stations.
double IsoStationsTerm(size_t stationCount);

// sqrt(sum of squared deviations from the mean / (n - 1)); 0 for fewer than two values.
double SampleStandardDeviation(const std::vector<double>& values);

// From the active stations of the list and every sample of the measurement (each
// carrying its station's StationId). The first and the last active station take no part.
IsoUncertainty ComputeIsoUncertainty(const std::vector<StationRecord>& stations,
                                     const StationSampleEntries& samples);
// From the active stations of the list, in list order; a station's relative velocity
// term is against the magnitude of its mean velocity (0 for a velocity of 0).
StatsUncertainty ComputeStatsUncertainty(const std::vector<StationRecord>& stations);

}  // namespace tessaro
