// The SMBA moving-bed test: for every counted sample the bottom-track velocity is
// projected onto the direction of the near-bed flow; their mean is the moving-bed
// velocity, set against the depth-weighted mean of the per-sample water speeds
// corrected by it. A running mean after each sample feeds the test's graph, and a
// speed ratio given by the caller corrects the total discharge.
//
// Counted samples, near-bed velocities and the correction ratio are those of
// moving_bed.h, shared with the loop test. Each computation starts a new series. What
// cannot be computed (no depth, no water speed) is 0; no result is NaN. One thread at
// a time; the calculator owns its series.
#pragma once

#include <cstdint>
#include <vector>

#include "processing/moving_bed.h"
#include "processing/sample_record.h"

namespace tessaro {

class SmbaCalculator {
public:
    // Computes the results below and the series of running means.
    void ComputeStatistics(const SampleList& list);
    // The total discharge (m^3/s) corrected with the speed ratio a / b.
    double ComputeCorrection(const SampleList& list, double a, double b) const;
    // Corrected over measured discharge when each sample's moving-bed vector is
    // (a / b) x its near-bed velocity (none when b is 0).
    double CorrectionRatio(const SampleList& list, double a, double b) const;

    void NearBedVelocity(const SampleRecord& record, double* east, double* north) const {
        tessaro::NearBedVelocity(record, east, north);
    }
    void NearBedDirection(const SampleRecord& record, double* east, double* north, double* magnitude) const {
        tessaro::NearBedDirection(record, east, north, magnitude);
    }
    double MeanNearBedSpeed(const SampleList& list) const { return tessaro::MeanNearBedSpeed(list); }
    double GetMeanMovingBedVelocity() const { return meanMovingBed; }

    double movingBedSum = 0;         // m/s, every counted sample but the first
    double countMinusOne = 0;        // counted samples - 1
    double meanMovingBed = 0;        // m/s
    double meanCorrectedSpeed = 0;   // m/s, depth-weighted
    double meanDepth = 0;            // m
    double meanNearBedSpeed = 0;     // m/s
    double movingBedPercent = 0;     // of the mean corrected speed, never negative
    std::vector<double> series;      // running mean of the moving-bed velocity per sample
    int32_t userValue = 0;           // kept for the calculator's users
};

}  // namespace tessaro
