/*
 * Estimates from a list of samples how fast the bed appears to move and how large that is against
 * the water speed, then turns a ratio into a corrected discharge. ComputeStatistics gathers the
 * terms of each counted sample in a first loop and applies the correction in a second, because
 * whether to correct depends on the mean over all of them. The two correction methods don't read
 * these statistics; they work from the list and the values passed in.
 */
#include "processing/smba_moving_bed.h"

#include <algorithm>
#include <cmath>

#include "processing/statistics.h"

namespace tessaro {

namespace {

// The invalid marker of a bottom-track velocity word.
constexpr int32_t kInvalidVelocity = 32767;

// The zero defaults matter: a sample without usable cells or near-bed direction keeps them and
// still counts, with no moving bed.
struct SampleTerms {
    double uE = 0, uN = 0;  // near-bed flow direction
    double depth = 0;
    double meanE = 0, meanN = 0;  // mean water velocity over the valid cells
    double movingBed = 0;
};

}  // namespace

void SmbaCalculator::ComputeStatistics(const SampleList& list) {
    movingBedSum = countMinusOne = meanMovingBed = meanCorrectedSpeed = meanDepth = 0;
    movingBedPercent = 0;
    series.clear();

    std::vector<SampleTerms> terms;
    std::vector<double> depths, movingBeds;
    double runningSum = 0;
    for (int k = 0; k < list.Count(); ++k) {
        const SampleRecord& record = *list.At(k);
        const ConfigurationResult* r = CountedResult(record);
        // Samples without a counted result are left out altogether, so series is indexed by
        // counted sample, not by list position.
        if (!r) continue;
        SampleTerms t;
        if (r->firstGoodCell >= 0 && r->lastGoodCell >= 0) {
            int valid = 0;
            const int lastCell = std::min(r->lastGoodCell, int(kSampleCells) - 1);
            for (int i = r->firstGoodCell; i <= lastCell; ++i) {
                if (r->cellInvalid[i] != 0) continue;
                t.meanE += r->waterVelocity[0][i];
                t.meanN += r->waterVelocity[1][i];
                ++valid;
            }
            if (valid > 0) {
                t.meanE /= valid;
                t.meanN /= valid;
            }
        }
        if (HasTwoGoodCells(*r)) {
            double magnitude = 0;
            NearBedDirection(record, &t.uE, &t.uN, &magnitude);
        }
        // A sample whose bottom track is marked invalid adds no moving bed.
        const size_t slot = std::min<size_t>(r->configuration.CoordinateSystem(), kCoordinateSlots - 1);
        const int32_t* bt = record.processed.btVelocity[slot];
        // Projects the bottom-track velocity onto the near-bed flow direction: direction (1, 0)
        // with components 0.05 and 0.02 gives 0.05. Movement across the flow adds nothing.
        if (bt[0] != kInvalidVelocity && bt[1] != kInvalidVelocity)
            t.movingBed = t.uE * BottomTrackComponent(record, *r, 0) + t.uN * BottomTrackComponent(record, *r, 1);
        t.depth = r->waterDepth;
        terms.push_back(t);
        depths.push_back(t.depth);
        movingBeds.push_back(t.movingBed);
        runningSum += t.movingBed;
        // Stores the running mean so far: moving beds of 0.02, 0.04 and 0.06 give 0.02, 0.03 and
        // 0.04.
        series.push_back(runningSum / double(terms.size()));
    }

    const uint32_t n = uint32_t(terms.size());
    // Assigned before the empty check because the reset at the top doesn't cover it; otherwise an
    // empty list would keep the old value.
    meanNearBedSpeed = tessaro::MeanNearBedSpeed(list);
    if (n == 0) return;
    meanDepth = MeanOfDoubles(depths.data(), n);
    double depthSum = 0;
    for (double d : depths) depthSum += d;
    countMinusOne = double(n) - 1;
    meanMovingBed = MeanOfDoubles(movingBeds.data(), n);

    double weighted = 0;
    for (const SampleTerms& t : terms) {
        double e = t.meanE, north = t.meanN;
        // The sign of the overall mean decides for all samples alike; when it is positive, samples
        // with a negative moving bed are adjusted too.
        if (meanMovingBed > 0) {
            e += t.uE * t.movingBed;
            north += t.uN * t.movingBed;
        }
        weighted += t.depth * std::hypot(e, north);
    }
    // Deeper samples weigh more: depths 1 and 3 with speeds 0.8 and 1.2 give 4.4 / 4 = 1.1.
    meanCorrectedSpeed = depthSum != 0 ? weighted / depthSum : 0.0;
    const double percent = meanCorrectedSpeed != 0 ? meanMovingBed / meanCorrectedSpeed * 100.0 : 0.0;
    movingBedPercent = percent > 0 ? percent : 0.0;
    // Starts at the second sample, so the sum has as many terms as countMinusOne says: 0.02, 0.04
    // and 0.06 give 0.10 over 2.
    for (uint32_t k = 1; k < n; ++k) movingBedSum += terms[k].movingBed;
}

double SmbaCalculator::CorrectionRatio(const SampleList& list, double a, double b) const {
    // A zero b passes on a ratio of 0 instead of dividing.
    return MovingBedCorrectionRatio(list, b != 0 ? a / b : 0.0);
}

double SmbaCalculator::ComputeCorrection(const SampleList& list, double a, double b) const {
    return CorrectedTotalDischarge(list, CorrectionRatio(list, a, b));
}

}  // namespace tessaro
