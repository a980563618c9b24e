// What the loop and SMBA moving-bed tests share: which samples of a list count, the
// near-bed water velocity of a sample (the two deepest valid cells brought to the bed
// by the one-sixth power law), the mean near-bed speed of a list, and the discharge
// ratio that a moving-bed velocity along the near-bed flow gives.
//
// A counted sample is one in transect (step 3) that has a current result. Inputs are
// the current results as reprocessing leaves them (water velocities per cell relative
// to the reference, cell geometry, reference velocity, durations, totals), the
// bottom-track velocity of the processed sample and the start bank of the sample's
// "UserSetup". Pure computation on the caller's list, one thread at a time; nothing
// fails: what cannot be computed comes out as 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "processing/sample_record.h"

namespace tessaro {

inline constexpr uint16_t kMovingBedCountedStep = 3;
// Byte of the 16-bit start bank in a sample's "UserSetup" block (1 right bank).
inline constexpr size_t kSampleSetupStartEdgeOffset = 40;

// The current result of a counted sample, or null.
const ConfigurationResult* CountedResult(const SampleRecord& record);
// -1 when the sample's transect starts at the right bank, else +1.
double StartEdgeSign(const SampleData& data);
// The bottom-track velocity component (m/s) of the sample in the coordinate slot of the
// result's configuration.
double BottomTrackComponent(const SampleRecord& record, const ConfigurationResult& result,
                            int component);

// Near-bed east and north velocity (m/s) of a sample: the mean of the two deepest valid
// cells between the first and last good cell (one cell: its own; none: 0) times
// ((0.1 D) / (D - z))^(1/6) with D the water depth and z their mean depth. 0 without a
// current result, or when the cells lie at or below the water depth.
void NearBedVelocity(const SampleRecord& record, double* east, double* north);
// The unit vector of the near-bed velocity ((0, 0) when it is zero) and its magnitude.
void NearBedDirection(const SampleRecord& record, double* east, double* north, double* magnitude);
// True when the result spans at least two good cells (last - first + 1 > 1).
bool HasTwoGoodCells(const ConfigurationResult& result);
// The magnitude of the mean near-bed velocity over the counted samples with at least
// two good cells; 0 when none qualifies.
double MeanNearBedSpeed(const SampleList& list);

// Corrected over measured discharge over every valid cell of every counted sample when
// each sample with at least two good cells has the moving-bed vector factor x its
// near-bed velocity (others none). 0 when no cell is counted or the measured sum is 0.
double MovingBedCorrectionRatio(const SampleList& list, double factor);
// (top + measured + bottom) x ratio + left + right of the running totals of the current
// result of the list's last record; 0 when it has none.
double CorrectedTotalDischarge(const SampleList& list, double ratio);

}  // namespace tessaro
