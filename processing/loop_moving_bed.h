// The loop moving-bed test: the boat leaves a point, crosses the river and comes back
// to it with bottom track as the reference; a bed that moves makes the measured track
// end away from the start. LoopCalculator evaluates such a run over a sample list (the
// session's active list): closure distance and direction, mean flow direction and
// water velocity, the share of samples without valid bottom track, the moving-bed
// velocity by the closure and by the direction method, and the total discharge
// corrected for a given moving-bed velocity.
//
// Counted samples, near-bed velocities and the correction ratio are those of
// moving_bed.h. The moving-bed velocity is the closure distance over the elapsed time
// in seconds: the sum of the durations of the list's records, from its first up to the
// last counted sample, that have a current result; so the same loop sampled at another
// rate gives the same velocity.
//
// A value that cannot be computed (a loop that ends where it began has no closure
// direction; a part of the loop with fewer than two valid cells has no direction
// spread) is 0 and its bit is set in `undetermined`; no result is ever NaN.
// One thread at a time; the calculator owns nothing but its results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "processing/moving_bed.h"
#include "processing/sample_record.h"

namespace tessaro {

// Bits of LoopCalculator::undetermined.
enum LoopUndetermined : uint32_t {
    kLoopClosureDirectionUndetermined = 0x1,  // the loop ended at its start point
    kLoopMeanFlowUndetermined = 0x2,          // no cell discharge or no swept area
    kLoopClosurePercentUndetermined = 0x4,    // a moving bed but no mean water velocity
    kLoopDirectionMethodUndetermined = 0x8,   // a part with fewer than two weighted cells
};

// The sum of n doubles, eight per step and then the rest, in index order.
double SumDoubles(const double* values, size_t count);

class LoopCalculator {
public:
    // Angles below are turned into degrees with this factor, as the test has always
    // printed them.
    static constexpr double kDegreesPerRadian = 57.29564553093965;
    // Closure-method percentages below this moving-bed velocity (m/s) are 0.
    static constexpr double kMovingBedThreshold = 0.012;
    // A closure line shorter than this (m) has no direction: distances are then taken
    // from the start point.
    static constexpr double kClosureEpsilon = 0.001;

    // The moving-bed velocity (m/s): the last counted sample's distance made good, which
    // becomes the closure distance, over the elapsed seconds (0 when these are not
    // positive). Without counted samples results 1 to 10 become 0 and it returns 0.
    double ComputeResult(const SampleList& list);
    // Computes every result below.
    void ComputeStatistics(const SampleList& list);
    // The total discharge (m^3/s) corrected for the moving-bed velocity vmb (m/s).
    double ComputeCorrection(const SampleList& list, double vmb) const;
    // Corrected over measured discharge for vmb: each sample's moving-bed vector is
    // vmb x its near-bed velocity / the list's mean near-bed speed (none when that is 0).
    double CorrectionRatio(const SampleList& list, double vmb) const;

    void NearBedVelocity(const SampleRecord& record, double* east, double* north) const {
        tessaro::NearBedVelocity(record, east, north);
    }
    void NearBedDirection(const SampleRecord& record, double* east, double* north, double* magnitude) const {
        tessaro::NearBedDirection(record, east, north, magnitude);
    }
    double MeanNearBedSpeed(const SampleList& list) const { return tessaro::MeanNearBedSpeed(list); }

    // Results 1 to 10 and the undetermined bits become 0.
    void Reset();

    double closureDistance = 0;        // m
    double elapsed = 0;                // s
    double closureDirection = 0;       // degrees, 0 to 360
    double meanFlowDirection = 0;      // degrees, 0 to 360
    double closurePercent = 0;         // moving-bed velocity in % of the mean water velocity
    double meanWaterVelocity = 0;      // m/s
    double percentWithoutBt = 0;       // % of counted samples without valid bottom track
    double directionDifference = 0;    // degrees between outbound and return flow
    double directionPercent = 0;       // direction-method moving bed in % of the water velocity
    double directionUncertainty = 0;   // degrees, outbound plus return
    int32_t btLossFlag = 0;            // more than 9 consecutive samples without bottom track
    int32_t userFlag = 0;              // set and tested by the calculator's users only
    uint32_t undetermined = 0;         // LoopUndetermined bits of the last computation
};

}  // namespace tessaro
