/*
 * Judges from the recorded samples how far a moving bed falsifies a discharge. CountedResult picks
 * the samples, NearBedVelocity turns the deepest cells of one into a velocity at the bed, and the
 * list functions sum over the records. CorrectedTotalDischarge applies a ratio such as
 * MovingBedCorrectionRatio returns. Nothing is kept between calls.
 */
#include "processing/moving_bed.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaro {

namespace {

// The cells from the first to the last good cell that a loop over valid cells visits,
// kept inside the cell arrays.
struct CellSpan {
    int first;
    int last;
};

CellSpan GoodSpan(const ConfigurationResult& r) {
    // First 0 with last -1 is an empty span, so loops in either direction run no turn.
    if (r.firstGoodCell < 0 || r.lastGoodCell < 0) return {0, -1};
    return {r.firstGoodCell, std::min(r.lastGoodCell, int(kSampleCells) - 1)};
}

}  // namespace

const ConfigurationResult* CountedResult(const SampleRecord& record) {
    if (record.data.step != kMovingBedCountedStep) return nullptr;
    return record.processed.Current();
}

double StartEdgeSign(const SampleData& data) {
    uint16_t edge = 0;
    std::memcpy(&edge, data.userSetup + kSampleSetupStartEdgeOffset, sizeof edge);
    return edge == 1 ? -1.0 : 1.0;
}

double BottomTrackComponent(const SampleRecord& record, const ConfigurationResult& result,
                            int component) {
    // A coordinate system past the table is read from the last slot instead of beyond the array.
    const size_t slot = std::min<size_t>(result.configuration.CoordinateSystem(), kCoordinateSlots - 1);
    return record.processed.btVelocity[slot][component] * 0.001;
}

// Invalid cells inside the span still count. With both indices -1 the sum is 1, so a result
// without good cells fails.
bool HasTwoGoodCells(const ConfigurationResult& r) { return r.lastGoodCell - r.firstGoodCell + 1 > 1; }

void NearBedVelocity(const SampleRecord& record, double* east, double* north) {
    *east = 0;
    *north = 0;
    const ConfigurationResult* r = record.processed.Current();
    if (!r) return;
    const CellSpan span = GoodSpan(*r);
    double e = 0, n = 0, z = 0;
    int found = 0;
    // Going up from the deepest cell makes the first two valid ones the deepest two.
    for (int i = span.last; i >= span.first && found < 2; --i) {
        if (r->cellInvalid[i] != 0) continue;
        e += r->waterVelocity[0][i];
        n += r->waterVelocity[1][i];
        // Depth of the cell's centre: cell 3 of 0.5 m cells with firstCellDepth 0.2 lies at 3.5 x
        // 0.5 + 0.2 = 1.95 m.
        z += (i + 0.5) * r->cellSize + r->firstCellDepth;
        ++found;
    }
    if (found == 0) return;
    e /= found;
    n /= found;
    z /= found;
    const double depth = r->waterDepth;
    if (depth - z <= 0) return;  // a cell at or below the bed: no profile to follow
    // With depth 2 and z 1 this is (0.2 / 1)^(1/6), about 0.76. The return above keeps the divisor
    // positive.
    const double factor = std::pow((0.1 * depth) / (depth - z), 0.16666666666666666);
    *east = e * factor;
    *north = n * factor;
}

void NearBedDirection(const SampleRecord& record, double* east, double* north, double* magnitude) {
    double e = 0, n = 0;
    NearBedVelocity(record, &e, &n);
    *magnitude = std::hypot(e, n);
    *east = *magnitude > 0 ? e / *magnitude : 0.0;
    *north = *magnitude > 0 ? n / *magnitude : 0.0;
}

double MeanNearBedSpeed(const SampleList& list) {
    double sumE = 0, sumN = 0;
    int count = 0;
    for (int k = 0; k < list.Count(); ++k) {
        const SampleRecord& record = *list.At(k);
        const ConfigurationResult* r = CountedResult(record);
        if (!r || !HasTwoGoodCells(*r)) continue;
        double e = 0, n = 0;
        NearBedVelocity(record, &e, &n);
        // Components are summed before the magnitude is taken, so 0.3 m/s east and 0.3 m/s west
        // average to 0.
        sumE += e;
        sumN += n;
        ++count;
    }
    return count > 0 ? std::hypot(sumE / count, sumN / count) : 0.0;
}

double MovingBedCorrectionRatio(const SampleList& list, double factor) {
    double measured = 0, corrected = 0;
    bool counted = false;
    for (int k = 0; k < list.Count(); ++k) {
        const SampleRecord& record = *list.At(k);
        const ConfigurationResult* r = CountedResult(record);
        if (!r) continue;
        double mE = 0, mN = 0;
        if (HasTwoGoodCells(*r)) {
            NearBedVelocity(record, &mE, &mN);
            mE *= factor;
            mN *= factor;
        }
        const double w = r->cellSize * StartEdgeSign(record.data) * r->duration;
        // The reference velocity is opposite to the boat's own, hence the sign change.
        const double vbE = -r->referenceVelocity[0];
        const double vbN = -r->referenceVelocity[1];
        const CellSpan span = GoodSpan(*r);
        for (int i = span.first; i <= span.last; ++i) {
            if (r->cellInvalid[i] != 0) continue;
            const double vwE = r->waterVelocity[0][i];
            const double vwN = r->waterVelocity[1][i];
            measured += w * (vbN * vwE - vbE * vwN);
            // The bed vector is added to boat and water alike before the cross product. Boat (1,
            // 0), water (0, 1) and bed (0, 0.1) give -1 measured and -1.1 corrected, a ratio of
            // 1.1.
            corrected += w * ((vbN + mN) * (vwE + mE) - (vbE + mE) * (vwN + mN));
            counted = true;
        }
    }
    // 0 means no ratio, not no correction: passed on to CorrectedTotalDischarge it leaves just the
    // edge discharges.
    return counted && measured != 0 ? corrected / measured : 0.0;
}

double CorrectedTotalDischarge(const SampleList& list, double ratio) {
    const SampleRecord* last = list.Count() > 0 ? list.At(list.Count() - 1) : nullptr;
    const ConfigurationResult* r = last ? last->processed.Current() : nullptr;
    if (!r) return 0.0;
    return (r->totalTop + r->totalMeasured + r->totalBottom) * ratio + r->totalLeft + r->totalRight;
}

}  // namespace tessaro
