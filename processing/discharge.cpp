/*
 * Computes the discharge of one sample of a moving-boat measurement and adds it to the running
 * totals of the transect. A ConfigurationResult carries the state from step to step:
 * ComputeCellGeometry and ComputeDepth fill in the cell layout and water depth, ComputeDischarge
 * picks the usable cells, sums the measured layer and extrapolates to surface and bed, and
 * AccumulateTotals and ComputeSpeeds build on that. Velocities, duration and cell count must
 * already be in the result. The previous sample's result supplies the depth when no beam found the
 * bed, and the totals to continue from.
 */
#include "processing/discharge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "processing/sample_blocks.h"

namespace tessaro {

namespace {

constexpr int32_t kCells = int32_t(kSampleCells);
constexpr double kRadiansToDegrees = 57.29577951308232;

bool Valid(const ConfigurationResult& r, int32_t cell) { return r.cellInvalid[cell] == 0; }

// Water depth and the heights of the measured layer's top and bottom above the bed.
struct Layers {
    double depth;
    double top;     // zt
    double bottom;  // zb
};

// Splits the water column using heights above the bed. With depth 5, firstCellDepth 0.5, cellSize
// 0.25 and good cells 0 to 9, top is 4.5 and bottom 2.0, so the layers are 0.5, 2.5 and 2.0 thick.
// Invalid cells between the first and last good one count towards the measured layer. Without good
// cells both heights equal the depth, which leaves the top and measured layers with no thickness.
Layers LayerHeights(const ConfigurationResult& r) {
    Layers l{r.waterDepth, r.waterDepth, r.waterDepth};
    if (r.goodCellCount > 0) {
        l.top = l.depth - (double(r.firstGoodCell) * r.cellSize + r.firstCellDepth);
        l.bottom = l.top - double(r.lastGoodCell - r.firstGoodCell + 1) * r.cellSize;
    }
    return l;
}

// A height to the power, the height taken as a float as the stored geometry is.
double PowerOfHeight(double z, float e1) { return std::pow(double(float(z)), double(e1)); }

// The cross-track component of a velocity pair against the reference: what, times a
// thickness and the duration, is the discharge through the boat's path.
double Cross(const ConfigurationResult& r, double east, double north) {
    // Water moving parallel to the reference gives 0, and swapping the two directions changes the
    // sign.
    return east * r.referenceVelocity[1] - north * r.referenceVelocity[0];
}

double Magnitude(double east, double north) { return std::sqrt(east * east + north * north); }

// Interpolates column `to` at the value of column `from` (both rising down the table),
// from the segment that brackets the value; outside the table the end segment is
// extended. count >= 2.
double Interpolate(const RayTableEntry* t, int32_t count, bool fromDepth, double value) {
    // The two lambdas swap the columns, so one search serves both depth to time and time to depth.
    auto key = [&](int32_t i) { return fromDepth ? t[i].depth : t[i].twoWayTime; };
    auto out = [&](int32_t i) { return fromDepth ? t[i].twoWayTime : t[i].depth; };
    // The last entry not beyond the value (at most count - 2), by bisection.
    int32_t lo = 0, hi = count - 2;
    // Rounding mid up is what ends the loop: with lo 0 and hi 1, mid is 1, so either lo or hi
    // moves. Because hi starts at count - 2, entry lo + 1 exists afterwards.
    while (lo < hi) {
        const int32_t mid = (lo + hi + 1) / 2;
        if (key(mid) <= value) lo = mid;
        else hi = mid - 1;
    }
    const double k0 = key(lo), k1 = key(lo + 1);
    // Two entries with the same key would divide by zero below.
    if (k1 == k0) return out(lo);
    return out(lo) + (value - k0) * (out(lo + 1) - out(lo)) / (k1 - k0);
}

// A range in mm as a depth below the transducer (m): through the ray table with the CTD
// correction, else scaled by the ratio.
double RangeToDepth(const DischargeParameters& p, const RayTableEntry* table, int32_t count,
                    double angle, uint32_t rangeMm) {
    const double range = double(rangeMm) / 1000.0;
    if (p.ctdCorrection) return ConvertRangeWithProfile(table, count, p, range, angle);
    return double(p.soundSpeedRatio) * range;
}

}  // namespace

// Takes over the settings stored in the setup block. The sound-speed ratio, the field sound speed,
// the ray tables and the correction and screening switches are not touched here and have to be set
// separately.
void DischargeParameters::Load(const ProcessingConfiguration& configuration) {
    const SetupBlock setup = LoadBlock<SetupBlock>(
        *reinterpret_cast<const uint8_t(*)[kSetupBlockSize]>(configuration.setup.data()));
    transducerDepth = setup.sensorDepth;
    screeningDistance = setup.screeningDistance;
    depthReference = setup.depthReference;
    // This sign multiplies every discharge of a sample, so the start edge decides which crossing
    // direction counts as positive.
    startEdgeSign = setup.startEdge == 1 ? -1.0f : 1.0f;
    // The bytes from the block's top member onwards are copied as they lie, so
    // ExtrapolationSettings must keep the same layout as that part of SetupBlock.
    std::memcpy(&extrapolation, configuration.setup.data() + offsetof(SetupBlock, top),
                sizeof extrapolation);
}

// Converts the profile's lengths from millimetres to metres and scales them by the sound-speed
// ratio. firstCellDepth is the upper edge of cell 0 below the water surface, since the transducer
// depth is added; blankPlusPulse stays a distance from the transducer.
void ComputeCellGeometry(const SampleData& sample, const DischargeParameters& p,
                         ConfigurationResult& r) {
    const SampleAdpProfile& profile = sample.adpProfile;
    const float ratio = p.soundSpeedRatio;
    r.transducerDepth = p.transducerDepth;
    r.firstCellDepth = ratio * float(profile.cellStart) / 1000.0f + p.transducerDepth;
    r.cellSize = ratio * float(profile.cellSize) / 1000.0f;
    r.blankPlusPulse =
        ratio * float(uint32_t(profile.blankDistance) + profile.transmitLength) / 1000.0f;
    // Marks the cells whose upper edge is no deeper than the screening distance. With
    // firstCellDepth 0.26, cellSize 0.2 and a distance of 0.5, cells 0 and 1 (0.26 and 0.46) are
    // marked and cell 2 is kept. Flags set earlier stay set, and the kCells bound ends the loop
    // even when cellSize is 0.
    for (int32_t i = 0;
         i < kCells && r.firstCellDepth + float(i) * r.cellSize <= p.screeningDistance; ++i)
        r.cellInvalid[i] = 1;
}

// Turns the range back into the echo's travel time and looks up the depth the ray table gives for
// that time. The angle is in radians. A missing table, fewer than two entries or a field sound
// speed that is not above 0 falls back to the plain ratio.
double ConvertRangeWithProfile(const RayTableEntry* table, int32_t count,
                               const DischargeParameters& p, double range, double angle) {
    if (!table || count < 2 || !(p.fieldSoundSpeed > 0)) return double(p.soundSpeedRatio) * range;
    // The table starts at the surface but the echo starts at the transducer, so the time down to
    // the transducer is added first and its depth taken off at the end.
    const double t0 = Interpolate(table, count, true, p.transducerDepth);
    // Dividing by the cosine gives the path along the beam. For a vertical beam, range 10 m at a
    // field speed of 1470 m/s is 13.6 ms, which in water of 1500 m/s throughout comes out as about
    // 10.2 m.
    const double t = t0 + 2.0 * range / (std::cos(angle) * p.fieldSoundSpeed);
    return Interpolate(table, count, false, t) - p.transducerDepth;
}

// Gives depths below the transducer, not below the surface; ComputeDepth adds the transducer depth
// where it is wanted.
MeasuredDepths MeasureDepths(const uint8_t (&depthSounder)[16], const uint8_t (&adpBtrack)[64],
                             const DischargeParameters& p) {
    const auto sounder = LoadBlock<SampleDepthSounderBlock>(depthSounder);
    const auto bt = LoadBlock<SampleBottomTrackBlock>(adpBtrack);
    MeasuredDepths d;
    d.hasVertical = sounder.goodPings != 0 && sounder.range != 0;
    d.vertical = d.hasVertical
                     ? float(RangeToDepth(p, p.verticalTable, p.verticalCount, 0.0, sounder.range))
                     : 0.0f;

    // A range of 0 means the beam has no bottom, so it enters neither the mean nor the minimum:
    // 5000, 0, 5200 and 5100 mm average to 5100. The 64-bit sum has room for several full 32-bit
    // ranges.
    uint64_t sum = 0;
    uint32_t used = 0, shallowest = 0;
    for (uint32_t range : bt.beamRange) {
        if (range == 0) continue;
        sum += range;
        ++used;
        if (shallowest == 0 || range < shallowest) shallowest = range;
    }
    d.hasBottomTrack = bt.goodPings != 0 && used != 0;
    d.bottomTrack = d.hasBottomTrack ? float(RangeToDepth(p, p.slantTable, p.slantCount,
                                                          kSlantBeamAngle, uint32_t(sum / used)))
                                     : 0.0f;
    // Unlike the mean, the shallowest range does not depend on goodPings, so it can be present
    // when hasBottomTrack is false.
    d.hasShallowest = shallowest != 0;
    if (d.hasShallowest)
        d.shallowest =
            float(RangeToDepth(p, p.slantTable, p.slantCount, kSlantBeamAngle, shallowest));
    return d;
}

void ComputeDepth(const SampleData& sample, const ConfigurationResult* previous,
                  const DischargeParameters& p, ConfigurationResult& r) {
    const MeasuredDepths d = MeasureDepths(sample.depthSounder, sample.adpBtrack, p);
    r.verticalBeamDepth = d.vertical;
    r.bottomTrackDepth = d.bottomTrack;

    // The previous water depth already includes the transducer depth, so it is taken as it is.
    // Without a previous sample the fallback is 0.
    const float previousDepth = previous ? previous->waterDepth : 0.0f;
    const float vertical = p.transducerDepth + r.verticalBeamDepth;
    const float slant = p.transducerDepth + r.bottomTrackDepth;
    // Reference 0 prefers the vertical beam and 1 the bottom track; each falls back to the other
    // and then to the previous sample. Any other reference gives depth 0.
    switch (p.depthReference) {
        case 0:
            r.waterDepth = d.hasVertical ? vertical : d.hasBottomTrack ? slant : previousDepth;
            break;
        case 1:
            r.waterDepth = d.hasBottomTrack ? slant : d.hasVertical ? vertical : previousDepth;
            break;
        default: r.waterDepth = 0; break;
    }

    // This value stays a distance below the transducer, because FindValidCells compares it with
    // blankPlusPulse, which is measured from there too.
    if (d.hasShallowest) r.shallowestBtDepth = d.shallowest;
    else if (d.hasVertical) r.shallowestBtDepth = r.verticalBeamDepth;
    else r.shallowestBtDepth = previous ? previous->shallowestBtDepth : 0.0f;
}

// Decides how many cells lie clear of the bed and records the first, last and number of valid ones
// among them. Cells flagged earlier are skipped, so goodCellCount can be smaller than the span
// from first to last.
void FindValidCells(ConfigurationResult& r, const DischargeParameters& p) {
    const ExtrapolationSettings& x = p.extrapolation;
    const double d36 = r.shallowestBtDepth;
    // Counted in double: any count of discarded cells or range in the data stays in range.
    double cells = 0;
    if (d36 > 0 && r.cellSize > 0) {
        // With a shallowest depth of 5.0, blankPlusPulse 0.5 and cellSize 0.25, 18 whole cells
        // fit; type 0 with one discarded cell leaves 17. Type 1 with 10 percent shortens the depth
        // to 4.5 first and leaves 16. Any other type leaves none.
        if (x.discardType == 0) {
            cells = std::trunc((d36 - r.blankPlusPulse) / r.cellSize) - double(x.discardCells);
        } else if (x.discardType == 1) {
            cells = std::trunc(((1.0 - x.discardPercent / 100.0) * d36 - r.blankPlusPulse) /
                               r.cellSize);
        }
    }
    const int32_t limit = std::clamp(r.cellCount, 0, kCells);
    // The minimum is taken before the conversion, since a double too large for int32_t must not be
    // converted. A value that is no number fails the comparison and gives 0.
    const int32_t n = cells > 0 ? int32_t(std::min(cells, double(limit))) : 0;

    // The -1 markers matter when no cell qualifies: ComputeDischarge then finds each cell beyond
    // lastGoodCell and sets its unit discharge to 0.
    r.firstGoodCell = -1;
    r.lastGoodCell = -1;
    r.goodCellCount = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!Valid(r, i)) continue;
        if (r.firstGoodCell < 0) r.firstGoodCell = i;
        r.lastGoodCell = i;
        ++r.goodCellCount;
    }
    if (p.cellScreening) {
        for (int32_t i = r.lastGoodCell + 1; i < kCells; ++i) r.cellInvalid[i] = 1;
    }
}

// Mean over the heights z2 to z1 of a law whose integral is coefficient times z^exponentPlusOne.
// The caller multiplies by the thickness to get the layer's discharge. Equal heights return 0
// rather than dividing by zero, and a coefficient of 0 selects the constant fit.
double PowerLawLayerMean(double constant, double coefficient, float exponentPlusOne, double z1,
                         double z2) {
    if (z1 == z2) return 0;
    if (coefficient == 0) return constant;
    return coefficient * (PowerOfHeight(z1, exponentPlusOne) - PowerOfHeight(z2, exponentPlusOne)) /
           (z1 - z2);
}

// Averages the valid cells of a range and reports which were first and last, both -1 when there
// are none. The velocity is the mean over the valid cells, while the unit discharge is divided by
// the whole span.
double MeanOfCells(const ConfigurationResult& r, int32_t first, int32_t count, int32_t* firstUsed,
                   int32_t* lastUsed, float velocity[2]) {
    const int32_t begin = std::max(first, 0);
    const int32_t end = count > 0 ? std::min(first + count, kCells) : begin;
    double sumQ = 0, sumE = 0, sumN = 0;
    int32_t used = 0, lo = -1, hi = -1;
    for (int32_t i = begin; i < end; ++i) {
        if (!Valid(r, i)) continue;
        sumQ += r.unitDischarge[i];
        sumE += r.waterVelocity[0][i];
        sumN += r.waterVelocity[1][i];
        if (lo < 0) lo = i;
        hi = i;
        ++used;
    }
    if (firstUsed) *firstUsed = lo;
    if (lastUsed) *lastUsed = hi;
    if (used == 0) {
        if (velocity) velocity[0] = velocity[1] = 0;
        return 0;
    }
    if (velocity) {
        velocity[0] = float(sumE / used);
        velocity[1] = float(sumN / used);
    }
    // With 0.3 in cells 3, 4 and 6 and cell 5 invalid, the result is 0.9 / 4 = 0.225. Multiplied
    // by the four-cell span in FitTopBottom, it gives back the sum of the cells times the cell
    // size.
    return sumQ / double(hi - lo + 1);
}

double SelectFitCells(const ConfigurationResult& r, const ExtrapolationSettings& x, int which,
                      int32_t* first, int32_t* last, float velocity[2]) {
    const int32_t good = r.firstGoodCell, lastGood = r.lastGoodCell;
    int32_t begin = good, end = lastGood;  // inclusive
    // An inclusive range ending before it begins is empty, so MeanOfCells returns 0 with both
    // indexes -1.
    if (r.goodCellCount <= 0 || good < 0) {
        begin = 0;
        end = -1;
    } else if (which == kFitTop) {
        // The counts of the setup may be any 32-bit value: the spans are taken in 64 bits.
        if (x.top.entireProfile != 0)
            end = int32_t(std::clamp<int64_t>(int64_t(good) + x.top.cells - 1, good - 1, lastGood));
    } else {
        switch (x.bottom.entireProfile) {
            case 0: break;
            case 1:
                // The same rule counted upwards from the last good cell: with last 9 and count 3
                // the range begins at 7. The upper clamp of last + 1 makes a count of 0 or less an
                // empty range.
                begin = int32_t(std::clamp<int64_t>(int64_t(lastGood) - x.bottom.cells + 1, good,
                                                    int64_t(lastGood) + 1));
                break;
            case 2: {
                const double d = r.waterDepth;
                // Solves for the first cell whose centre lies in the lowest given percentage of
                // the water. With depth 5, 60 percent, firstCellDepth 0.5 and cellSize 0.25, k is
                // 5.5, so cell 6 with its centre at 2.125 m begins the range. Clamping to the last
                // good cell keeps at least that one in use.
                const double k =
                    (d - d * x.bottom.percentage / 100.0 - r.firstCellDepth - 0.5 * r.cellSize) /
                    r.cellSize;
                begin = int32_t(std::clamp(std::isfinite(k) ? std::ceil(k) : double(lastGood), 0.0,
                                           double(lastGood)));
                break;
            }
            default:
                end = begin - 1;  // none
                break;
        }
    }
    return MeanOfCells(r, begin, end - begin + 1, first, last, velocity);
}

// Fits the profile of unit discharge for one unmeasured layer and writes that layer's mean
// velocity into the result's topVelocity or bottomVelocity. False means that no result was passed;
// true can also come back when there was nothing to fit, with the coefficient and constant at
// their initial values.
bool FitTopBottom(ConfigurationResult* r, const ExtrapolationSettings& x, int which,
                  PowerFit& fit) {
    fit = PowerFit{};
    const float e = which == kFitTop      ? x.top.exponent
                    : which == kFitBottom ? x.bottom.exponent
                                          : 1.0f / 6.0f;
    fit.exponentPlusOne = e + 1.0f;
    if (!r) return false;
    const SetupExtrapolationFit& settings = which == kFitTop ? x.top : x.bottom;
    float* pair = which == kFitTop ? r->topVelocity : r->bottomVelocity;
    // "No slip" at the bed: the power law (zero velocity at the bed) through the bottom
    // cells the selection chooses, never through the measured layer as a whole.
    const bool noSlip = which == kFitBottom && settings.fitType == kFitNoSlip;

    if (settings.fitType == kFitPower || noSlip) {
        const Layers l = LayerHeights(*r);
        double qs = 0, h1 = 0, h2 = 0;
        // Fitting through the whole measured layer reads measuredDischarge and measuredVelocity,
        // so ComputeDischarge has to store both before it calls this.
        if (settings.entireProfile == 0 && !noSlip) {
            qs = r->measuredDischarge;
            h1 = l.top;
            h2 = l.bottom;
            pair[0] = r->measuredVelocity[0];
            pair[1] = r->measuredVelocity[1];
        } else {
            int32_t first = -1, last = -1;
            const double m = SelectFitCells(*r, x, which, &first, &last, pair);
            if (first < 0) return true;
            // Heights above the bed of the upper edge of the first cell used and the lower edge of
            // the last one, hence last + 1.
            h1 = l.depth - (double(first) * r->cellSize + r->firstCellDepth);
            h2 = l.depth - (double(last + 1) * r->cellSize + r->firstCellDepth);
            qs = m * (h1 - h2);
        }
        const float e1 = fit.exponentPlusOne;
        const double p = PowerOfHeight(h1, e1) - PowerOfHeight(h2, e1);
        // The comparison also turns away a result that is no number, such as a negative height
        // raised to a fractional power.
        if (p > 0) {
            // Scales the law so that its integral over the span equals qs. With exponentPlusOne 2,
            // heights 3 and 1 and qs 4, p is 9 - 1 = 8 and the coefficient 0.5; a top layer from 3
            // to 5 then carries 0.5 * (25 - 9) = 8.
            fit.coefficient = qs / p;
            // The layer's mean velocity against the span's under the same power law. The
            // layer mean z^e1 / z over a zero thickness is the law's value there.
            double factor = 0;
            if (which == kFitTop) {
                const double thick = l.depth - h1;
                const double mean =
                    thick > 0 ? (PowerOfHeight(l.depth, e1) - PowerOfHeight(h1, e1)) / thick
                              : double(e1) * std::pow(double(float(h1)), double(e1) - 1.0);
                // With the same heights and depth 5, mean is (25 - 9) / 2 = 8, so the factor is 8
                // / 8 * 2 = 2: the top layer moves twice as fast as the span.
                factor = mean / p * (l.top - h2);
            } else {
                // With heights 3 and 1 the mean is 1 and the factor 1 / 8 * 2 = 0.25. A span that
                // reaches the bed has no layer beneath it, so the factor becomes 0.
                const double mean = h2 > 0 ? PowerOfHeight(l.bottom, e1) / h2 : 0.0;
                factor = mean / p * (h1 - h2);
            }
            pair[0] = float(pair[0] * factor);
            pair[1] = float(pair[1] * factor);
        }
    } else if (settings.fitType == kFitConstant) {
        int32_t first = -1, last = -1;
        // The selected cells' mean velocity goes into pair unscaled, since a constant profile has
        // the same velocity in the unmeasured layer.
        fit.constant = SelectFitCells(*r, x, which, &first, &last, pair);
    }
    return true;
}

// Least-squares slope of one velocity component against depth over the first three valid cells,
// using the depths of the cell centres. Returns false and leaves the outputs untouched when fewer
// than three are found.
bool FitThreeCells(const ConfigurationResult& r, int component, double* slope, double* intercept) {
    double z[3], v[3];
    int32_t found = 0;
    for (int32_t i = std::max(r.firstGoodCell, 0); i < kCells && found < 3; ++i) {
        if (!Valid(r, i)) continue;
        z[found] = double(r.firstCellDepth) + (i + 0.5) * r.cellSize;
        v[found] = r.waterVelocity[component][i];
        ++found;
    }
    if (found < 3 || r.firstGoodCell < 0) return false;
    const double sz = z[0] + z[1] + z[2], sv = v[0] + v[1] + v[2];
    const double szz = z[0] * z[0] + z[1] * z[1] + z[2] * z[2];
    const double szv = z[0] * v[0] + z[1] * v[1] + z[2] * v[2];
    const double denominator = szz - sz * sz / 3.0;
    // Depths 1, 2, 3 with velocities 1.0, 0.9, 0.8 give -0.2 / 2 = -0.1. The intercept, the value
    // at the surface, comes from running this slope through the first cell: 1.0 + 0.1 = 1.1.
    // Coinciding depths give slope 0.
    const double b = denominator != 0 ? (szv - sz * sv / 3.0) / denominator : 0.0;
    *slope = b;
    *intercept = v[0] - b * z[0];
    return true;
}

// Estimates the top layer's velocity with a method that depends on how many good cells there are:
// a fitted line above five, the plain mean of the first three from three to five, the measured
// mean for one or two, and 0 for none.
void TopThreePoint(ConfigurationResult& r) {
    const int32_t g = r.goodCellCount;
    if (g > 5) {
        const double c = double(r.firstGoodCell) * r.cellSize + r.firstCellDepth;
        for (int component = 0; component < 2; ++component) {
            double slope = 0, intercept = 0;
            if (!FitThreeCells(r, component, &slope, &intercept)) {
                r.topVelocity[component] = 0;
                continue;
            }
            // Mean of the line between the surface and depth c, the average of its two end values.
            // With slope -0.1, intercept 1.1 and c 0.5 this is (-0.05 + 2.2) / 2 = 1.075.
            r.topVelocity[component] = float((c * slope + 2.0 * intercept) / 2.0);
        }
    } else if (g >= 3) {
        double e = 0, n = 0;
        int32_t found = 0;
        for (int32_t i = r.firstGoodCell; i < kCells && found < 3; ++i) {
            if (!Valid(r, i)) continue;
            e += r.waterVelocity[0][i];
            n += r.waterVelocity[1][i];
            ++found;
        }
        r.topVelocity[0] = float(e / found);
        r.topVelocity[1] = float(n / found);
    } else if (g >= 1) {
        r.topVelocity[0] = r.measuredVelocity[0];
        r.topVelocity[1] = r.measuredVelocity[1];
    } else {
        r.topVelocity[0] = r.topVelocity[1] = 0;
    }
}

// Needs the cell geometry and the water depth in place. The order inside matters as well: valid
// cells first, then the measured layer, then the two extrapolations that may start from it, and
// last the depth mean that combines all three.
void ComputeDischarge(SampleStep pair, ConfigurationResult& r, const DischargeParameters& p) {
    FindValidCells(r, p);
    const ExtrapolationSettings& x = p.extrapolation;
    const double s = p.startEdgeSign;
    const double dt = r.duration;

    // The measured layer's mean velocity and every cell's unit discharge.
    double sumE = 0, sumN = 0;
    int32_t used = 0;
    const double re = r.referenceVelocity[0], rn = r.referenceVelocity[1];
    for (int32_t i = 0; i < kCells; ++i) {
        if (i > r.lastGoodCell || !Valid(r, i)) {
            r.unitDischarge[i] = 0;
            continue;
        }
        const double e = r.waterVelocity[0][i], n = r.waterVelocity[1][i];
        // Discharge per metre of height, already with sign and duration, so the fits built from it
        // need neither again.
        r.unitDischarge[i] = float(s * dt * (e * rn - n * re));
        if (i >= r.firstGoodCell) {
            sumE += e;
            sumN += n;
            ++used;
        }
    }
    const double me = used ? sumE / used : 0.0, mn = used ? sumN / used : 0.0;
    r.measuredVelocity[0] = float(me);
    r.measuredVelocity[1] = float(mn);

    const Layers l = LayerHeights(r);
    const double topThick = l.depth - l.top, measuredThick = l.top - l.bottom,
                 bottomThick = l.bottom;
    r.topThickness = float(topThick);
    r.measuredThickness = float(measuredThick);
    r.bottomThickness = float(bottomThick);

    // The mean velocity is applied to the full thickness, so invalid cells inside the measured
    // layer are in effect filled with the mean.
    r.measuredDischarge = s * Cross(r, me, mn) * measuredThick * dt;

    PowerFit fit;
    if (x.top.fitType == kFitThreePoint) {
        TopThreePoint(r);
        r.topDischarge = s * Cross(r, r.topVelocity[0], r.topVelocity[1]) * topThick * dt;
    } else {
        FitTopBottom(&r, x, kFitTop, fit);
        r.topDischarge =
            PowerLawLayerMean(fit.constant, fit.coefficient, fit.exponentPlusOne, l.depth, l.top) *
            topThick;
    }
    // FitTopBottom resets fit on entry, so nothing of the top layer's fit carries over to the
    // bottom.
    FitTopBottom(&r, x, kFitBottom, fit);
    r.bottomDischarge =
        PowerLawLayerMean(fit.constant, fit.coefficient, fit.exponentPlusOne, l.bottom, 0.0) *
        bottomThick;

    // Without a valid cell there is no profile to extrapolate. A boat held still (at an
    // edge) measures no discharge through its path, yet its profile's top and bottom
    // belong to the depth-mean velocity the edge estimate takes.
    if (used == 0) {
        r.topVelocity[0] = r.topVelocity[1] = 0;
        r.bottomVelocity[0] = r.bottomVelocity[1] = 0;
    }
    // Weights each layer's velocity by its thickness: 1.2, 1.0 and 0.7 over 0.5, 2.5 and 2.0 m
    // give 4.5 / 5 = 0.9.
    for (int c = 0; c < 2; ++c) {
        r.meanFlowVelocity[c] = l.depth != 0
                                    ? float((double(r.measuredVelocity[c]) * measuredThick +
                                             double(r.topVelocity[c]) * topThick +
                                             double(r.bottomVelocity[c]) * bottomThick) /
                                            l.depth)
                                    : 0.0f;
    }
    r.waterSpeed = float(Magnitude(r.meanFlowVelocity[0], r.meanFlowVelocity[1]));

    // Cleared only now, after the fits have used measuredDischarge and the mean velocity is
    // formed.
    if (pair.IsEdge()) r.topDischarge = r.measuredDischarge = r.bottomDischarge = 0;
    r.sampleTotal = r.measuredDischarge + r.topDischarge + r.bottomDischarge;
}

// Derives speeds from the velocities ComputeDischarge left behind. Edge samples and process 0 keep
// whatever the result already holds, and the layer speeds are filled for process 1 alone.
void ComputeSpeeds(SampleStep pair, ConfigurationResult& r) {
    if (pair.process == 0 || pair.IsEdge()) return;
    r.boatSpeed = float(Magnitude(r.referenceVelocity[0], r.referenceVelocity[1]));
    r.waterSpeedPerSample = float(Magnitude(r.meanFlowVelocity[0], r.meanFlowVelocity[1]));
    r.boatToWaterSpeedRatio =
        r.waterSpeedPerSample != 0 ? r.boatSpeed / r.waterSpeedPerSample : 0.0f;
    if (pair.process == 1) {
        r.topSpeed = float(Magnitude(r.topVelocity[0], r.topVelocity[1]));
        r.measuredSpeed = float(Magnitude(r.measuredVelocity[0], r.measuredVelocity[1]));
        r.bottomSpeed = float(Magnitude(r.bottomVelocity[0], r.bottomVelocity[1]));
        r.velocityAcrossTrack = r.waterSpeedPerSample;
    }
}

// Continues the previous sample's totals, or starts from zero without one. On entry r.area holds
// the edge area, and on return the whole area, so a second call on the same result would count the
// area twice.
void AccumulateTotals(SampleStep, ConfigurationResult& r, const ConfigurationResult* previous) {
    const float edgeArea = r.area;
    if (previous) {
        r.sweptArea[0] = previous->sweptArea[0];
        r.sweptArea[1] = previous->sweptArea[1];
        r.totalTop = previous->totalTop;
        r.totalMeasured = previous->totalMeasured;
        r.totalBottom = previous->totalBottom;
        std::copy_n(previous->rotatedMeanVelocity, 2, r.rotatedMeanVelocity);
        std::copy_n(previous->rotatedTopVelocity, 2, r.rotatedTopVelocity);
        std::copy_n(previous->rotatedMeasuredVelocity, 2, r.rotatedMeasuredVelocity);
        std::copy_n(previous->rotatedBottomVelocity, 2, r.rotatedBottomVelocity);
        std::copy_n(previous->weightedVelocitySum, 2, r.weightedVelocitySum);
        r.meanFlowAngle = previous->meanFlowAngle;
    } else {
        r.sweptArea[0] = r.sweptArea[1] = 0;
        r.totalTop = r.totalMeasured = r.totalBottom = 0;
        std::fill_n(r.rotatedMeanVelocity, 2, 0.0f);
        std::fill_n(r.rotatedTopVelocity, 2, 0.0f);
        std::fill_n(r.rotatedMeasuredVelocity, 2, 0.0f);
        std::fill_n(r.rotatedBottomVelocity, 2, 0.0f);
        std::fill_n(r.weightedVelocitySum, 2, 0.0f);
        r.meanFlowAngle = 0;
    }
    // The edge discharges are taken from this result rather than summed over the samples.
    r.totalLeft = r.leftDischarge;
    r.totalRight = r.rightDischarge;
    r.totalTop += r.topDischarge;
    r.totalMeasured += r.measuredDischarge;
    r.totalBottom += r.bottomDischarge;

    // Weighting by discharge lets samples that carry more water decide the mean direction; an edge
    // sample has a sampleTotal of 0 and adds nothing.
    r.weightedVelocitySum[0] =
        float(r.weightedVelocitySum[0] + r.sampleTotal * r.meanFlowVelocity[0]);
    r.weightedVelocitySum[1] =
        float(r.weightedVelocitySum[1] + r.sampleTotal * r.meanFlowVelocity[1]);
    // A sum pointing north, such as (0, 5), gives 90 - 90 = 0 degrees, and one pointing east gives
    // -90.
    r.meanFlowAngle =
        float(std::atan2(double(r.weightedVelocitySum[1]), double(r.weightedVelocitySum[0])) *
                  kRadiansToDegrees -
              90.0);

    const double dt = r.duration, depth = r.waterDepth;
    r.sweptArea[0] = float(r.sweptArea[0] + dt * r.referenceVelocity[0] * depth);
    r.sweptArea[1] = float(r.sweptArea[1] + dt * r.referenceVelocity[1] * depth);
    // Adding the 90 back restores the angle measured from east that the projection needs.
    const double angle = (double(r.meanFlowAngle) + 90.0) * kDegreesToRadians;
    // Projects the swept area across the mean flow. With flow to the north, a boat that moved 10 m
    // east over 2 m of water contributes 20 square metres. The sums are kept per axis, so each new
    // mean direction applies to the whole path so far.
    r.area = float(std::fabs(std::cos(angle) * r.sweptArea[1]) +
                   std::fabs(std::sin(angle) * r.sweptArea[0]) + edgeArea);
    r.total = r.totalLeft + r.totalRight + r.totalTop + r.totalMeasured + r.totalBottom;
}

}  // namespace tessaro
