// The loop and SMBA moving-bed tests on synthetic runs with closed-form answers: a loop
// whose closure grows at a known rate, flow directions with a known spread, repeated
// bottom-track values, a bottom track biased along the flow, and corrections whose ratio
// follows from the geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "processing/loop_moving_bed.h"
#include "processing/smba_moving_bed.h"

namespace tessaro {
namespace {

constexpr int kCells = 10;
constexpr float kLoopCellSize = 0.5f, kLoopFirstCellDepth = 0.5f, kLoopDepth = 6.0f;

// A counted sample: step 3, earth coordinates, ten valid cells of the given water
// velocity, the boat moving at (boatE, boatN) over the ground.
SampleRecord MakeLoopSample(double dt, double boatE, double boatN, double waterE, double waterN) {
    SampleRecord r;
    r.data.step = 3;
    ProcessingConfiguration config;
    config.SetKey(2, 1, 1, 1);
    ConfigurationResult* res = r.processed.SelectResult(config);
    res->cellSize = kLoopCellSize;
    res->firstCellDepth = kLoopFirstCellDepth;
    res->waterDepth = kLoopDepth;
    res->firstGoodCell = 0;
    res->lastGoodCell = kCells - 1;
    res->goodCellCount = kCells;
    for (int i = 0; i < int(kSampleCells); ++i) res->cellInvalid[i] = i < kCells ? 0 : 1;
    for (int i = 0; i < kCells; ++i) {
        res->waterVelocity[0][i] = waterE;
        res->waterVelocity[1][i] = waterN;
    }
    res->duration = float(dt);
    res->referenceVelocity[0] = -boatE;
    res->referenceVelocity[1] = -boatN;
    r.processed.btVelocity[2][0] = int32_t(std::lround(-boatE * 1000));
    r.processed.btVelocity[2][1] = int32_t(std::lround(-boatN * 1000));
    return r;
}

ConfigurationResult& Result(SampleRecord& r) { return *r.processed.Current(); }

// A loop of n samples dt apart: out east at 1 m/s and back, the bottom track drifting
// upstream (south) so the track ends `closure` metres from the start. The water flows
// north; the boat speed varies by a millimetre per second so no bottom-track value
// repeats.
SampleList MakeLoop(int n, double dt, double closure) {
    SampleList list;
    const double total = n * dt;
    const double drift = closure / total;
    for (int k = 0; k < n; ++k) {
        const double t = (k + 1) * dt;
        const bool out = t <= total / 2;
        const double speed = 1.0 + 0.001 * (k % 7);
        SampleRecord r = MakeLoopSample(dt, out ? speed : -speed, 0, 0, 1);
        ConfigurationResult& res = Result(r);
        res.endPosition[0] = float(out ? t : total - t);
        res.endPosition[1] = float(-drift * t);
        res.distanceMadeGood = std::hypot(res.endPosition[0], res.endPosition[1]);
        list.Add(r);
    }
    return list;
}

TEST(LoopMovingBed, VelocityIsClosureOverElapsedSecondsWhateverTheRate) {
    for (const double dt : {1.0, 2.0}) {
        const int n = int(500 / dt);
        SampleList list = MakeLoop(n, dt, 5.0);
        LoopCalculator loop;
        EXPECT_DOUBLE_EQ(loop.ComputeResult(list), 0.01) << dt;
        EXPECT_FLOAT_EQ(float(loop.closureDistance), 5.0f);

        loop.ComputeStatistics(list);
        EXPECT_DOUBLE_EQ(loop.elapsed, 500.0) << dt;
        EXPECT_NEAR(loop.closureDirection, std::numbers::pi * LoopCalculator::kDegreesPerRadian,
                    1e-9);
        EXPECT_EQ(loop.meanFlowDirection, 0.0);
        EXPECT_DOUBLE_EQ(loop.meanWaterVelocity, 1.0);
        EXPECT_EQ(loop.closurePercent, 0.0);  // 0.01 m/s lies below the threshold
        EXPECT_EQ(loop.percentWithoutBt, 0.0);
        EXPECT_EQ(loop.btLossFlag, 0);
        EXPECT_EQ(loop.undetermined, 0u);
    }
}

TEST(LoopMovingBed, ClosurePercentStartsAtTheThreshold) {
    for (const auto& [closure, percent] : {std::pair{5.5, 0.0}, std::pair{6.5, 1.3}}) {
        SampleList list = MakeLoop(500, 1.0, closure);  // 0.011 and 0.013 m/s
        LoopCalculator loop;
        loop.ComputeStatistics(list);
        EXPECT_NEAR(loop.closurePercent, percent, 1e-6) << closure;
        EXPECT_EQ(loop.undetermined, 0u);
    }
}

TEST(LoopMovingBed, DirectionMethodFromOutboundAndReturnFlow) {
    // Outbound cells alternate +-2 degrees about north, return cells flow at 20 degrees.
    const int n = 500;
    SampleList list = MakeLoop(n, 1.0, 5.0);
    const double a = 2 * std::numbers::pi / 180, b = 20 * std::numbers::pi / 180;
    for (int k = 0; k < n; ++k) {
        ConfigurationResult& res = *list.At(k)->processed.Current();
        for (int i = 0; i < kCells; ++i) {
            const double angle = k < n / 2 ? (i % 2 ? a : -a) : b;
            res.waterVelocity[0][i] = std::sin(angle);
            res.waterVelocity[1][i] = std::cos(angle);
        }
    }
    LoopCalculator loop;
    loop.ComputeStatistics(list);
    ASSERT_EQ(loop.undetermined, 0u);

    const double deg = LoopCalculator::kDegreesPerRadian;
    EXPECT_NEAR(loop.directionDifference, b * deg, 1e-9);
    const double cells = kCells * n / 2.0;
    const double sigma = std::sqrt(a * deg * a * deg * cells / (cells - 1));
    EXPECT_NEAR(loop.directionUncertainty, 2 * sigma / std::sqrt(cells), 1e-9);
    const double water = std::hypot(std::sin(b) / 2, (std::cos(a) + std::cos(b)) / 2);
    EXPECT_NEAR(loop.meanWaterVelocity, water, 1e-8);  // the boat speed's wobble weighs in
    const double width = 250.0;  // turning point (250, -2.5), closure midpoint (0, -2.5)
    EXPECT_NEAR(loop.directionPercent,
                std::sin(b * deg / 2 / 57.29578) * 2 * width * 100 / (water * 500.0), 1e-6);
}

TEST(LoopMovingBed, BottomTrackRepeatsCountAsLost) {
    // Bottom-track values in mm/s, as the processed sample holds them.
    struct Case {
        const char* legend;
        std::vector<int32_t> values;
        double percent;
        int32_t flag;
    } cases[] = {
        {"three equal: the second and third are lost", {500, 500, 500}, 200.0 / 3, 0},
        {"a valid one then ten repeats raise the flag", std::vector<int32_t>(11, 300), 1000.0 / 11, 1},
        {"nine repeats leave it", std::vector<int32_t>(10, 300), 900.0 / 10, 0},
        {"a first value of zero is lost, a later zero too", {0, 200, 0, 400}, 50.0, 0},
        {"a run broken by a valid value starts again", {1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3}, 900.0 / 12, 0},
    };
    for (const Case& c : cases) {
        SampleList list;
        for (size_t k = 0; k < c.values.size(); ++k) {
            SampleRecord r = MakeLoopSample(1, 1, 0, 0, 1);
            r.processed.btVelocity[2][0] = -c.values[k];  // the value is minus component 0
            Result(r).endPosition[0] = float(k);
            list.Add(r);
        }
        LoopCalculator loop;
        loop.btLossFlag = 1;  // cleared by the computation
        loop.ComputeStatistics(list);
        EXPECT_NEAR(loop.percentWithoutBt, c.percent, 1e-9) << c.legend;
        EXPECT_EQ(loop.btLossFlag, c.flag) << c.legend;
    }
}

TEST(LoopMovingBed, DegenerateLoopsAreUndeterminedNeverNaN) {
    // A loop that closes exactly on its start, and a straight run whose return part has
    // no sample.
    SampleList closed, straight;
    for (int k = 0; k < 21; ++k) {
        SampleRecord r = MakeLoopSample(1, k < 10 ? 1 : -1, 0, 0, 1);
        Result(r).endPosition[0] = float(k <= 10 ? k : 20 - k);
        Result(r).distanceMadeGood = Result(r).endPosition[0];
        closed.Add(r);
        SampleRecord s = MakeLoopSample(1, 1, 0, 0, 1);
        Result(s).endPosition[0] = float(k + 1);
        Result(s).distanceMadeGood = float(k + 1);
        straight.Add(s);
    }
    LoopCalculator loop;
    loop.ComputeStatistics(closed);
    EXPECT_TRUE(loop.undetermined & kLoopClosureDirectionUndetermined);
    EXPECT_FALSE(loop.undetermined & kLoopDirectionMethodUndetermined);  // turns at the far point
    EXPECT_EQ(loop.closureDistance, 0.0);
    EXPECT_EQ(loop.closurePercent, 0.0);
    EXPECT_NEAR(loop.directionDifference, 0.0, 1e-12);
    for (double v : {loop.closureDirection, loop.meanFlowDirection, loop.directionPercent,
                     loop.directionUncertainty, loop.meanWaterVelocity})
        EXPECT_TRUE(std::isfinite(v));

    loop.ComputeStatistics(straight);
    EXPECT_TRUE(loop.undetermined & kLoopDirectionMethodUndetermined);
    EXPECT_EQ(loop.directionDifference, 0.0);
    EXPECT_EQ(loop.directionPercent, 0.0);
    EXPECT_EQ(loop.directionUncertainty, 0.0);
    EXPECT_NEAR(loop.closurePercent, 100.0, 1e-9);  // 21 m in 21 s over 1 m/s of water

    SampleList none;
    none.Add(MakeLoopSample(1, 1, 0, 0, 1));
    none.At(0)->data.step = 2;  // an edge: not counted
    loop.btLossFlag = 1;
    loop.ComputeStatistics(none);
    EXPECT_EQ(loop.closureDistance, 0.0);
    EXPECT_EQ(loop.meanWaterVelocity, 0.0);
    EXPECT_EQ(loop.btLossFlag, 1);
    EXPECT_EQ(loop.ComputeResult(none), 0.0);
}

TEST(MovingBed, NearBedVelocityFollowsTheTwoDeepestValidCells) {
    SampleRecord r = MakeLoopSample(1, 1, 0, 0, 1);
    ConfigurationResult& res = Result(r);
    for (int i = 0; i < kCells; ++i) res.waterVelocity[0][i] = 0.1 * i;
    res.cellInvalid[9] = 1;
    double e = 0, n = 0;
    NearBedVelocity(r, &e, &n);
    const double z = ((8.5 + 7.5) / 2) * kLoopCellSize + kLoopFirstCellDepth;
    const double t = std::pow(0.1 * kLoopDepth / (kLoopDepth - z), 1.0 / 6);
    EXPECT_NEAR(e, 0.75 * t, 1e-12);
    EXPECT_NEAR(n, t, 1e-12);

    for (int i = 0; i < 8; ++i) res.cellInvalid[i] = 1;  // only cell 8 left
    NearBedVelocity(r, &e, &n);
    const double z8 = 8.5 * kLoopCellSize + kLoopFirstCellDepth;
    EXPECT_NEAR(e, 0.8 * std::pow(0.1 * kLoopDepth / (kLoopDepth - z8), 1.0 / 6), 1e-12);

    res.cellInvalid[8] = 1;  // none
    NearBedVelocity(r, &e, &n);
    EXPECT_EQ(e, 0.0);
    EXPECT_EQ(n, 0.0);
    double magnitude = 1;
    NearBedDirection(r, &e, &n, &magnitude);
    EXPECT_EQ(magnitude, 0.0);
    EXPECT_EQ(e, 0.0);

    res.cellInvalid[8] = 0;
    res.waterDepth = 4.0f;  // the cell lies below the bed
    NearBedVelocity(r, &e, &n);
    EXPECT_EQ(e, 0.0);
}

TEST(MovingBed, MeanNearBedSpeedSkipsSamplesWithOneGoodCell) {
    SampleList list;
    list.Add(MakeLoopSample(1, 1, 0, 0, 1));
    SampleRecord single = MakeLoopSample(1, 1, 0, 5, 0);
    Result(single).firstGoodCell = Result(single).lastGoodCell = 3;
    list.Add(single);
    double e = 0, n = 0;
    NearBedVelocity(*list.At(0), &e, &n);
    EXPECT_DOUBLE_EQ(MeanNearBedSpeed(list), n);
    NearBedVelocity(*list.At(1), &e, &n);
    EXPECT_GT(e, 0.0);  // its own cell still gives it a near-bed velocity
}

// Uniform flow north, the boat crossing east: a moving-bed vector (0, m) along the flow
// gives the ratio 1 + m.
TEST(MovingBed, CorrectionsFollowTheGeometry) {
    SampleList list;
    for (int k = 0; k < 5; ++k) list.Add(MakeLoopSample(1, 1, 0, 0, 1));
    ConfigurationResult& last = *list.At(4)->processed.Current();
    last.totalTop = 2;
    last.totalMeasured = 6;
    last.totalBottom = 1;
    last.totalLeft = 0.5;
    last.totalRight = 0.25;
    const double unchanged = 9.75;

    LoopCalculator loop;
    EXPECT_DOUBLE_EQ(loop.CorrectionRatio(list, 0.0), 1.0);
    EXPECT_DOUBLE_EQ(loop.ComputeCorrection(list, 0.0), unchanged);
    EXPECT_NEAR(loop.CorrectionRatio(list, 0.05), 1.05, 1e-12);
    EXPECT_NEAR(loop.ComputeCorrection(list, 0.05), 9 * 1.05 + 0.75, 1e-12);

    SmbaCalculator smba;
    double e = 0, n = 0;
    NearBedVelocity(*list.At(0), &e, &n);
    EXPECT_DOUBLE_EQ(smba.ComputeCorrection(list, 0.0, 2.0), unchanged);
    EXPECT_NEAR(smba.CorrectionRatio(list, 0.1, 2.0), 1 + 0.05 * n, 1e-12);
    EXPECT_DOUBLE_EQ(smba.CorrectionRatio(list, 0.1, 0.0), 1.0);  // no ratio to apply

    SampleList empty;
    EXPECT_EQ(loop.CorrectionRatio(empty, 0.05), 0.0);
    EXPECT_EQ(loop.ComputeCorrection(empty, 0.05), 0.0);
}

// n samples of flow north at 1 m/s whose bottom track reads `bias` m/s along the flow.
SampleList BiasedRun(int n, double bias) {
    SampleList list;
    for (int k = 0; k < n; ++k) {
        SampleRecord r = MakeLoopSample(1, 1, 0, 0, 1);
        r.processed.btVelocity[2][0] = 0;
        r.processed.btVelocity[2][1] = int32_t(std::lround(bias * 1000));
        Result(r).waterDepth = float(8 + k % 3);
        list.Add(r);
    }
    return list;
}

TEST(SmbaMovingBed, ABottomTrackBiasAlongTheFlowIsTheMovingBed) {
    SampleList list = BiasedRun(6, 0.04);
    SmbaCalculator smba;
    smba.ComputeStatistics(list);
    EXPECT_NEAR(smba.GetMeanMovingBedVelocity(), 0.04, 1e-12);
    EXPECT_NEAR(smba.movingBedSum, 5 * 0.04, 1e-12);
    EXPECT_EQ(smba.countMinusOne, 5.0);
    EXPECT_NEAR(smba.meanDepth, 9.0, 1e-12);
    EXPECT_NEAR(smba.meanCorrectedSpeed, 1.04, 1e-12);
    EXPECT_NEAR(smba.movingBedPercent, 0.04 / 1.04 * 100, 1e-9);
    EXPECT_DOUBLE_EQ(smba.meanNearBedSpeed, MeanNearBedSpeed(list));
    ASSERT_EQ(smba.series.size(), 6u);
    for (double v : smba.series) EXPECT_NEAR(v, 0.04, 1e-12);

    smba.ComputeStatistics(list);  // a new computation starts a new series
    EXPECT_EQ(smba.series.size(), 6u);
}

TEST(SmbaMovingBed, NegativeBiasOneGoodCellAndInvalidBottomTrack) {
    SmbaCalculator smba;
    SampleList upstream = BiasedRun(3, -0.02);
    smba.ComputeStatistics(upstream);
    EXPECT_NEAR(smba.GetMeanMovingBedVelocity(), -0.02, 1e-12);
    EXPECT_NEAR(smba.meanCorrectedSpeed, 1.0, 1e-12);  // not corrected
    EXPECT_EQ(smba.movingBedPercent, 0.0);

    SampleList mixed = BiasedRun(4, 0.04);
    ConfigurationResult& single = *mixed.At(1)->processed.Current();
    single.firstGoodCell = single.lastGoodCell = 2;       // no flow direction: mb 0
    mixed.At(2)->processed.btVelocity[2][1] = 32767;      // marked invalid: mb 0
    smba.ComputeStatistics(mixed);
    EXPECT_NEAR(smba.GetMeanMovingBedVelocity(), 0.02, 1e-12);
    ASSERT_EQ(smba.series.size(), 4u);
    EXPECT_NEAR(smba.series[0], 0.04, 1e-12);
    EXPECT_NEAR(smba.series[1], 0.02, 1e-12);
    EXPECT_NEAR(smba.series[3], 0.02, 1e-12);

    SampleList none;
    smba.ComputeStatistics(none);
    EXPECT_EQ(smba.GetMeanMovingBedVelocity(), 0.0);
    EXPECT_EQ(smba.meanNearBedSpeed, 0.0);
    EXPECT_EQ(smba.movingBedPercent, 0.0);
    EXPECT_TRUE(smba.series.empty());
}

}  // namespace
}  // namespace tessaro
