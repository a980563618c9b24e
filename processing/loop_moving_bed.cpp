/*
 * Evaluates a loop run from a sample list in two ways: how far the track's end lies from its
 * start, and how much the flow direction turns between the way out and the way back.
 * ComputeStatistics walks the list once, keeping sums per counted sample and a flat list of valid
 * cells in the same order, and later steps split both at the turning sample. ComputeResult is the
 * short way to the moving-bed velocity alone and needs no earlier call. The correction methods
 * take that velocity as an argument and read none of the stored results.
 */
#include "processing/loop_moving_bed.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/numeric.h"
#include "processing/statistics.h"

namespace tessaro {

namespace {

// Index of the last counted sample and the seconds from the list's start to it.
struct LastCounted {
    // Stays -1 when the list has no counted sample; callers must test this before using it with
    // At().
    int index = -1;
    double elapsed = 0;
};

LastCounted FindLastCounted(const SampleList& list) {
    LastCounted last;
    double seconds = 0;
    for (int k = 0; k < list.Count(); ++k) {
        const SampleRecord& record = *list.At(k);
        const ConfigurationResult* current = record.processed.Current();
        if (!current) continue;
        // Time runs on through records that have a result but are not counted. With durations 5, 5
        // and 5 and only the middle one not counted, the elapsed time is 15, not 10.
        seconds += current->duration;
        if (CountedResult(record)) {
            last.index = k;
            last.elapsed = seconds;
        }
    }
    return last;
}

// East comes first in atan2, so the angle runs clockwise from north: (-1, 0) gives about -90,
// returned as about 270.
double Azimuth(double east, double north) {
    double degrees = std::atan2(east, north) * LoopCalculator::kDegreesPerRadian;
    return degrees < 0 ? degrees + 360.0 : degrees;
}

// What one counted sample contributes.
struct SampleSums {
    int cells = 0;
    // The sums ending in E and N are velocity components weighted by q or by swept; they must be
    // divided by the matching plain sum to become means.
    double q = 0, swept = 0, qE = 0, qN = 0, sweptE = 0, sweptN = 0;
    double btValue = 0;
    double endE = 0, endN = 0;
};

// Flow direction and its uncertainty over one part of the loop, from its per-sample
// sums and its cells; false when the part has fewer than two cells or no discharge.
bool PartDirection(const std::vector<SampleSums>& samples, size_t from, size_t to,
                   const std::vector<double>& q, const std::vector<double>& vE,
                   const std::vector<double>& vN, size_t cellFrom, size_t cellTo, double* theta,
                   double* uncertainty) {
    double sq = 0, sqE = 0, sqN = 0;
    for (size_t k = from; k < to; ++k) {
        sq += samples[k].q;
        sqE += samples[k].qE;
        sqN += samples[k].qN;
    }
    // The cell range must belong to the same samples as from and to, because the spread below
    // divides cell terms by the samples' discharge.
    const size_t n = cellTo - cellFrom;
    if (n < 2 || !(sq > 0)) return false;
    *theta = std::atan2(sqE / sq, sqN / sq) * LoopCalculator::kDegreesPerRadian;
    double weighted = 0;
    for (size_t i = cellFrom; i < cellTo; ++i) {
        double d = std::atan2(vE[i], vN[i]) * LoopCalculator::kDegreesPerRadian - *theta;
        // Brings the deviation back within half a turn. 350 becomes 10 rather than -10, which
        // makes no difference because only its square is used.
        if (d > 180) d = 360 - d;
        else if (d < -180) d += 360;
        weighted += q[i] * d * d;
    }
    const double nn = double(n);
    // Discharge-weighted standard deviation with the n - 1 correction. Two cells of equal q at 1
    // degree either side of the mean give sqrt(2), and an uncertainty of 2 degrees.
    const double sigma = std::sqrt(weighted / (sq * (nn - 1) / nn));
    *uncertainty = 2 * sigma / std::sqrt(nn);
    return true;
}

}  // namespace

double SumDoubles(const double* values, size_t count) { return SumInOrder(values, count); }

void LoopCalculator::Reset() {
    closureDistance = elapsed = closureDirection = meanFlowDirection = closurePercent = 0;
    meanWaterVelocity = percentWithoutBt = directionDifference = directionPercent = 0;
    directionUncertainty = 0;
    undetermined = 0;
}

// Of the stored results only closureDistance is updated when a counted sample exists; elapsed
// keeps its former value. A distance of 6 m over 300 s returns 0.02.
double LoopCalculator::ComputeResult(const SampleList& list) {
    const LastCounted last = FindLastCounted(list);
    if (last.index < 0) {
        Reset();
        return 0;
    }
    closureDistance = list.At(last.index)->processed.Current()->distanceMadeGood;
    return last.elapsed > 0 ? closureDistance / last.elapsed : 0.0;
}

void LoopCalculator::ComputeStatistics(const SampleList& list) {
    // 1. Per counted sample its sums, and every valid cell in sample order.
    std::vector<SampleSums> samples;
    std::vector<double> cellQ, cellE, cellN;
    for (int k = 0; k < list.Count(); ++k) {
        const SampleRecord& record = *list.At(k);
        const ConfigurationResult* r = CountedResult(record);
        if (!r) continue;
        SampleSums s;
        const double vbE = -r->referenceVelocity[0];
        const double vbN = -r->referenceVelocity[1];
        const double vb = std::hypot(vbE, vbN);
        const double w = r->cellSize * StartEdgeSign(record.data) * r->duration;
        const double sweptWeight = vb * std::fabs(w);
        // A sample with no good cell range skips the cells but is still appended below, so its
        // position and bottom-track value take part in the later steps.
        if (r->firstGoodCell >= 0 && r->lastGoodCell >= 0) {
            // Keeps the index inside the per-cell arrays if the stored last cell lies beyond them.
            const int lastCell = std::min(r->lastGoodCell, int(kSampleCells) - 1);
            for (int i = r->firstGoodCell; i <= lastCell; ++i) {
                if (r->cellInvalid[i] != 0) continue;
                const double vwE = r->waterVelocity[0][i];
                const double vwN = r->waterVelocity[1][i];
                // Cross product of boat and water velocity, taken absolute so that the return
                // crossing adds to the outbound one instead of cancelling it. Water moving along
                // the boat's own course gives 0.
                const double q = std::fabs(w * (vbN * vwE - vbE * vwN));
                ++s.cells;
                s.q += q;
                s.swept += sweptWeight;
                s.qE += q * vwE;
                s.qN += q * vwN;
                s.sweptE += sweptWeight * vwE;
                s.sweptN += sweptWeight * vwN;
                // These three grow together, one entry per counted cell, so s.cells can later be
                // used to find where a sample's cells begin.
                cellQ.push_back(q);
                cellE.push_back(vwE);
                cellN.push_back(vwN);
            }
        }
        s.btValue = -BottomTrackComponent(record, *r, 0);
        s.endE = r->endPosition[0];
        s.endN = r->endPosition[1];
        samples.push_back(s);
    }

    // 2. Nothing counted: nothing to say (the bottom-track flag keeps its value).
    const LastCounted last = FindLastCounted(list);
    if (samples.empty() || last.index < 0) {
        Reset();
        return;
    }
    undetermined = 0;
    const size_t count = samples.size();
    elapsed = last.elapsed;

    // 3. Closure.
    const SampleSums& first = samples.front();
    const SampleSums& end = samples.back();
    closureDistance = list.At(last.index)->processed.Current()->distanceMadeGood;
    if (end.endE == 0 && end.endN == 0) {
        closureDirection = 0;
        undetermined |= kLoopClosureDirectionUndetermined;
    } else {
        closureDirection = Azimuth(end.endE, end.endN);
    }

    // 4. The turning sample: the last one farthest from the closure line (from the start
    // point when the loop closes on itself).
    const double dE = end.endE - first.endE;
    const double dN = end.endN - first.endN;
    const double lineLength = std::hypot(dE, dN);
    std::vector<double> distance(count);
    for (size_t k = 0; k < count; ++k) {
        const double e = samples[k].endE - first.endE;
        const double n = samples[k].endN - first.endN;
        // Perpendicular distance from the line through the first and last positions. With dE = 3,
        // dN = 4 and a point at e = 5, n = 0 it is |0 - 20| / 5 = 4. The epsilon test also keeps a
        // zero length out of the division.
        distance[k] = lineLength < kClosureEpsilon ? std::hypot(e, n) : std::fabs(n * dE - e * dN) / lineLength;
    }
    const double farthest = ArrayMax(distance.data(), count);
    size_t turning = 0;
    // No break, so that the last of several equal distances wins. With a single sample the turn is
    // that sample and the return part is empty, which leaves the direction method undetermined.
    for (size_t k = 0; k < count; ++k)
        if (distance[k] == farthest) turning = k;
    const size_t outboundCount = turning + 1;

    // 5. Bottom-track loss: a value (nearly) repeating the one before, or zero, is lost.
    btLossFlag = 0;
    int lost = 0, run = 0;
    for (size_t k = 0; k < count; ++k) {
        const double v = samples[k].btValue;
        // The first sample has no predecessor and is compared with zero instead. Values 0.5, 0.5,
        // 0.5, 0.7 count two lost samples, 50 %.
        const bool invalid = k == 0 ? std::fabs(v) < 0.00001
                                    : std::fabs(v - samples[k - 1].btValue) < 0.00001 || v == 0;
        if (invalid) {
            ++lost;
            // The flag is set at the tenth lost sample in a row and stays set even if good ones
            // follow.
            if (++run > 9) btLossFlag = 1;
        } else {
            run = 0;
        }
    }
    percentWithoutBt = double(lost) / double(count) * 100.0;

    // 6. Mean flow.
    std::vector<double> column(count);
    // Gathers one field of all samples into the shared buffer, since SumDoubles needs contiguous
    // values; each call overwrites the one before.
    auto total = [&](double SampleSums::*field) {
        for (size_t k = 0; k < count; ++k) column[k] = samples[k].*field;
        return SumDoubles(column.data(), count);
    };
    const double sq = total(&SampleSums::q);
    const double sswept = total(&SampleSums::swept);
    if (sq > 0 && sswept > 0) {
        meanFlowDirection = Azimuth(total(&SampleSums::qE) / sq, total(&SampleSums::qN) / sq);
        // Weighted by the area swept, not by discharge as the direction is, so slow cells count as
        // much as fast ones of the same sample.
        meanWaterVelocity = std::hypot(total(&SampleSums::sweptE) / sswept, total(&SampleSums::sweptN) / sswept);
    } else {
        meanFlowDirection = meanWaterVelocity = 0;
        undetermined |= kLoopMeanFlowUndetermined;
    }

    // 7. Closure method.
    const double vmb = elapsed > 0 ? closureDistance / elapsed : 0.0;
    closurePercent = 0;
    // Below the threshold the percentage stays 0 and no bit is set, as that is a valid result. At
    // 0.02 m/s with a mean water velocity of 1 m/s it is 2 %.
    if (vmb >= kMovingBedThreshold) {
        if (meanWaterVelocity > 0) closurePercent = vmb / meanWaterVelocity * 100.0;
        else undetermined |= kLoopClosurePercentUndetermined;
    }

    // 8 to 11. Outbound and return flow directions, loop width, direction method.
    size_t outboundCells = 0;
    // Turns the sample split into a cell split; the turning sample's own cells belong to the
    // outbound part.
    for (size_t k = 0; k < outboundCount; ++k) outboundCells += size_t(samples[k].cells);
    double thetaOut = 0, thetaBack = 0, uOut = 0, uBack = 0;
    const bool outbound = PartDirection(samples, 0, outboundCount, cellQ, cellE, cellN, 0,
                                        outboundCells, &thetaOut, &uOut);
    const bool back = PartDirection(samples, outboundCount, count, cellQ, cellE, cellN,
                                    outboundCells, cellQ.size(), &thetaBack, &uBack);
    // Returning here keeps the closure, mean flow and bottom-track results already stored; the
    // last two conditions protect the division at the end.
    if (!outbound || !back || !(meanWaterVelocity > 0) || !(elapsed > 0)) {
        directionDifference = directionPercent = directionUncertainty = 0;
        undetermined |= kLoopDirectionMethodUndetermined;
        return;
    }
    directionDifference = std::fabs(thetaOut - thetaBack);
    directionUncertainty = uOut + uBack;
    const SampleSums& turn = samples[turning];
    // Width is measured from the turning point to the midpoint between the origin of the track and
    // its end, so a closure error is shared between both legs.
    const double width = std::hypot(turn.endE - 0.5 * end.endE, turn.endN - 0.5 * end.endN);
    // A difference of 2 degrees, a width of 100 m, 1 m/s and 600 s give sin(1 degree) x 2 x 100 x
    // 100 / 600, about 0.58 %.
    directionPercent = std::sin(directionDifference / 2 / 57.29578) * 2 * width * 100.0 /
                       (meanWaterVelocity * elapsed);
}

double LoopCalculator::CorrectionRatio(const SampleList& list, double vmb) const {
    // The namespace must be spelled out, because the member of the same name would otherwise hide
    // the free function.
    const double meanSpeed = tessaro::MeanNearBedSpeed(list);
    return MovingBedCorrectionRatio(list, meanSpeed > 0 ? vmb / meanSpeed : 0.0);
}

double LoopCalculator::ComputeCorrection(const SampleList& list, double vmb) const {
    return CorrectedTotalDischarge(list, CorrectionRatio(list, vmb));
}

}  // namespace tessaro
