// The results of one analysed SMBA moving-bed test file, as the application keeps them
// while the user analyses a series of SMBA tests: the SMBA dialogs append one record per
// opened test file, the processing tools average them into a measurement's SMBA
// correction and the summary report lists them. Every reader takes the values by name.
//
// Plain values; the application owns the list and uses it on the user-interface thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/dyn_array.h"

namespace tessaro {

class SmbaCalculator;

struct SmbaResult {
    // The test file's name as the session-window container recorded it.
    std::string name;
    // The session window the test was loaded in; -1 once that window is closed.
    int32_t windowIndex = -1;
    double distanceUpstream = 0;       // m, the moving-bed velocities summed over the test
    double duration = 0;               // s, the samples of the moving step minus one
    double meanMovingBedVelocity = 0;  // m/s
    double meanWaterVelocity = 0;      // m/s
    double meanRange = 0;              // m, from the transducer
    double correctionTerm = 0;         // m/s, the mean near-bed speed the correction divides by
    double potentialError = 0;         // %, the moving-bed velocity of the water velocity
    // Set when the test recommends a correction (a potential error above 1 %).
    int32_t correctionRecommended = 0;
    std::vector<double> series;  // the running mean of the moving-bed velocity per sample

    // The record of a test whose calculator has just computed its statistics.
    static SmbaResult FromCalculator(std::string name, int32_t windowIndex,
                                     const SmbaCalculator& calculator);
};

using SmbaResultList = DynArray<SmbaResult>;

// The two inputs of an SMBA correction over the analysed tests: the mean of the mean
// moving-bed velocities (negative ones counting as 0, but in the count) and the mean of
// the correction terms; {0, 0} without results.
std::pair<double, double> SmbaCorrectionInputs(const SmbaResultList& results);

}  // namespace tessaro
