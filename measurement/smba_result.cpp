/*
 * Copies a calculator's statistics, which must already be computed, into a plain record, and
 * averages such records into the two inputs of a correction.
 */
#include "measurement/smba_result.h"

#include "processing/smba_moving_bed.h"

namespace tessaro {

SmbaResult SmbaResult::FromCalculator(std::string name, int32_t windowIndex,
                                      const SmbaCalculator& calculator) {
    SmbaResult r;
    r.name = std::move(name);
    r.windowIndex = windowIndex;
    r.distanceUpstream = calculator.movingBedSum;
    r.duration = calculator.countMinusOne;
    r.meanMovingBedVelocity = calculator.meanMovingBed;
    r.meanWaterVelocity = calculator.meanCorrectedSpeed;
    r.meanRange = calculator.meanDepth;
    r.correctionTerm = calculator.meanNearBedSpeed;
    r.potentialError = calculator.movingBedPercent;
    // Exactly 1.0 does not recommend a correction; 1.01 does.
    r.correctionRecommended = r.potentialError > 1.0 ? 1 : 0;
    r.series = calculator.series;
    return r;
}

std::pair<double, double> SmbaCorrectionInputs(const SmbaResultList& results) {
    const int n = results.GetCount();
    if (n == 0) return {0.0, 0.0};
    double a = 0.0, b = 0.0;
    for (int i = 0; i < n; ++i) {
        // Velocities of 0.02 and -0.01 give 0.02 / 2 = 0.01, while the correction terms are summed
        // whatever their sign.
        if (results[i].meanMovingBedVelocity >= 0) a += results[i].meanMovingBedVelocity;
        b += results[i].correctionTerm;
    }
    return {a / n, b / n};
}

}  // namespace tessaro
