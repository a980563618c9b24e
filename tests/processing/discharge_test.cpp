#include "processing/discharge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "processing/sample_blocks.h"

namespace tessaro {
namespace {

// The profile every test starts from: transducer 0.25 m deep, first cell from 0.25 m
// range (its top 0.5 m below the surface), 20 cells of 0.25 m, blank plus pulse 0.6 m,
// vertical beam and bottom track 4.75 m: D = 5 m, cells 0..15 lie above the side-lobe
// limit, zt = 4.5 m and zb = 0.5 m.
constexpr double kDepth = 5.0;
constexpr double kTop = 4.5;
constexpr double kBottom = 0.5;
constexpr double kCell = 0.25;
constexpr double kFirstCellDepth = 0.5;
constexpr int kMeasuredCells = 16;
constexpr double kE1 = 7.0 / 6.0;  // exponent 1/6 plus one

SampleData MakeSample() {
    SampleData s;
    s.Init();
    s.process = 1;
    s.step = 3;
    s.adpProfile.nbeams = 4;
    s.adpProfile.ncells = 20;
    s.adpProfile.npings = 10;
    s.adpProfile.cellStart = 250;
    s.adpProfile.cellSize = 250;
    s.adpProfile.blankDistance = 300;
    s.adpProfile.transmitLength = 300;
    SampleDepthSounderBlock sounder{};
    sounder.goodPings = 5;
    sounder.range = 4750;
    StoreBlock(sounder, s.depthSounder);
    SampleBottomTrackBlock bt{};
    bt.goodPings = 5;
    for (uint32_t& r : bt.beamRange) r = 4750;
    StoreBlock(bt, s.adpBtrack);
    return s;
}

ProcessingConfiguration MakeConfiguration(void (*change)(SetupBlock&) = nullptr) {
    SetupBlock b{};
    b.sensorDepth = 0.25f;
    b.screeningDistance = 0.3f;
    b.top = {kFitPower, 0, 0, 0, 1.0f / 6.0f, 0};
    b.bottom = {kFitPower, 0, 0, 0, 1.0f / 6.0f, 0};
    if (change) change(b);
    ProcessingConfiguration c;
    std::memcpy(c.setup.data(), &b, sizeof b);
    return c;
}

DischargeParameters MakeParameters(void (*change)(SetupBlock&) = nullptr) {
    DischargeParameters p;
    p.Load(MakeConfiguration(change));
    return p;
}

// Analytic integrals of u = a z^(1/6) (z the height above the bed).
double Integral(double a, double z1, double z2) {
    return a / kE1 * (std::pow(z1, kE1) - std::pow(z2, kE1));
}

// A result whose cells hold the exact layer mean of u = a z^(1/6) (east), the reference
// velocity (0, 1) m/s for 1 s, geometry and depth from the sample.
std::unique_ptr<ConfigurationResult> PowerLawResult(double a, const DischargeParameters& p,
                                                    const SampleData& s = MakeSample()) {
    auto r = std::make_unique<ConfigurationResult>();
    r->beamCount = 4;
    r->cellCount = s.adpProfile.ncells;
    r->duration = 1.0f;
    r->referenceVelocity[1] = 1.0;
    ComputeCellGeometry(s, p, *r);
    ComputeDepth(s, nullptr, p, *r);
    for (int i = 0; i < int(kSampleCells); ++i) {
        const double zTop = kDepth - (kFirstCellDepth + i * kCell);
        const double zBottom = zTop - kCell;
        const bool inWater = i < r->cellCount && zBottom > 0;
        r->waterVelocity[0][i] = inWater ? Integral(a, zTop, zBottom) / kCell : 32767.0;
        r->waterVelocity[1][i] = inWater ? 0.0 : 32767.0;
        if (!inWater) r->cellInvalid[i] = 1;
    }
    return r;
}

void ExpectRelative(double expected, double actual, double tolerance = 1e-6) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << "expected " << expected;
}

TEST(CellGeometryAndDepth, TheSampleGivesTheLayersOfThePowerLawCase) {
    const DischargeParameters p = MakeParameters();
    auto r = PowerLawResult(1.0, p);
    EXPECT_FLOAT_EQ(r->firstCellDepth, 0.5f);
    EXPECT_FLOAT_EQ(r->cellSize, 0.25f);
    EXPECT_FLOAT_EQ(r->blankPlusPulse, 0.6f);
    EXPECT_FLOAT_EQ(r->waterDepth, 5.0f);
    EXPECT_FLOAT_EQ(r->shallowestBtDepth, 4.75f);
    FindValidCells(*r, p);
    EXPECT_EQ(r->firstGoodCell, 0);
    EXPECT_EQ(r->lastGoodCell, kMeasuredCells - 1);
    EXPECT_EQ(r->goodCellCount, kMeasuredCells);
    // Cell screening marks every cell after the last good one.
    EXPECT_EQ(r->cellInvalid[kMeasuredCells], 1);
    EXPECT_EQ(r->cellInvalid[kMeasuredCells - 1], 0);
}

TEST(CellGeometryAndDepth, CellsAboveTheScreeningDistanceAndRatioScaling) {
    DischargeParameters p = MakeParameters([](SetupBlock& b) { b.screeningDistance = 1.0f; });
    p.soundSpeedRatio = 1.1f;
    ConfigurationResult r;
    ComputeCellGeometry(MakeSample(), p, r);
    EXPECT_FLOAT_EQ(r.firstCellDepth, 1.1f * 0.25f + 0.25f);
    EXPECT_FLOAT_EQ(r.cellSize, 1.1f * 0.25f);
    // Tops at 0.525, 0.8, 1.075: the first two do not lie below 1.0 m.
    EXPECT_EQ(r.cellInvalid[0], 1);
    EXPECT_EQ(r.cellInvalid[1], 1);
    EXPECT_EQ(r.cellInvalid[2], 0);
}

TEST(CellGeometryAndDepth, DepthReferenceFallsBackToTheOtherSourceThenThePreviousSample) {
    ConfigurationResult previous;
    previous.waterDepth = 7.0f;
    previous.shallowestBtDepth = 6.5f;
    struct Case {
        const char* name;
        uint16_t reference;
        bool vertical, bottomTrack;
        float depth, shallowest;
    };
    const Case cases[] = {
        {"vertical beam first", 0, true, true, 0.25f + 3.0f, 2.0f},
        {"vertical beam missing: bottom track", 0, false, true, 0.25f + 2.5f, 2.0f},
        {"bottom track first", 1, true, true, 0.25f + 2.5f, 2.0f},
        {"bottom track missing: vertical beam", 1, true, false, 0.25f + 3.0f, 3.0f},
        {"neither: the previous sample", 1, false, false, 7.0f, 6.5f},
        {"another reference: 0", 2, true, true, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleData s = MakeSample();
        SampleDepthSounderBlock sounder{};
        sounder.goodPings = c.vertical ? 1 : 0;
        sounder.range = 3000;
        StoreBlock(sounder, s.depthSounder);
        SampleBottomTrackBlock bt{};
        bt.goodPings = c.bottomTrack ? 1 : 0;
        if (c.bottomTrack) {
            bt.beamRange[0] = 2000;
            bt.beamRange[1] = 3000;
            bt.beamRange[2] = 0;  // not counted
            bt.beamRange[3] = 2500;
        }
        StoreBlock(bt, s.adpBtrack);
        DischargeParameters p = MakeParameters();
        p.depthReference = c.reference;
        ConfigurationResult r;
        ComputeDepth(s, &previous, p, r);
        EXPECT_FLOAT_EQ(r.waterDepth, c.depth);
        EXPECT_FLOAT_EQ(r.shallowestBtDepth, c.shallowest);
    }
}

TEST(CellGeometryAndDepth, CtdCorrectionConvertsRangesThroughTheRayTables) {
    // A cast of 1500 m/s everywhere, the instrument measured with 1450 m/s: depths grow
    // by 1500 / 1450 whatever the beam angle.
    std::vector<RayTableEntry> vertical, slant;
    for (int i = 0; i <= 20; ++i) {
        const double d = i * 1.0;
        vertical.push_back({i + 1, d, 2 * d / 1500.0, 0, 1});
        slant.push_back({i + 1, d, 2 * d / (std::cos(kSlantBeamAngle) * 1500.0), 25, 1});
    }
    DischargeParameters p = MakeParameters();
    p.ctdCorrection = true;
    p.fieldSoundSpeed = 1450.0;
    p.verticalTable = vertical.data();
    p.verticalCount = int32_t(vertical.size());
    p.slantTable = slant.data();
    p.slantCount = int32_t(slant.size());
    ConfigurationResult r;
    ComputeDepth(MakeSample(), nullptr, p, r);
    EXPECT_NEAR(r.verticalBeamDepth, 4.75 * 1500.0 / 1450.0, 1e-5);
    EXPECT_NEAR(r.bottomTrackDepth, 4.75 * 1500.0 / 1450.0, 1e-5);
    EXPECT_NEAR(r.shallowestBtDepth, 4.75 * 1500.0 / 1450.0, 1e-5);
    // Without tables the ratio scales the range.
    p.verticalCount = 1;
    p.soundSpeedRatio = 2.0f;
    EXPECT_DOUBLE_EQ(ConvertRangeWithProfile(p.verticalTable, p.verticalCount, p, 3.0, 0.0), 6.0);
}

TEST(FindValidCells, DiscardedCellsNearTheBed) {
    struct Case {
        const char* name;
        uint8_t type;
        int32_t cells;
        float percent;
        int32_t last;
    };
    const Case cases[] = {
        {"by cells, none", 0, 0, 0, 15},
        {"by cells, two", 0, 2, 0, 13},
        {"by cells, more than there are", 0, 40, 0, -1},
        // A negative count adds cells, up to the deepest one in the water (cell 16).
        {"by cells, the most negative count", 0, INT32_MIN, 0, 16},
        // trunc((0.9 x 4.75 - 0.6) / 0.25) = 14 cells.
        {"by percent", 1, 0, 10, 13},
        {"another type: no cell", 7, 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DischargeParameters p = MakeParameters();
        p.extrapolation.discardType = c.type;
        p.extrapolation.discardCells = c.cells;
        p.extrapolation.discardPercent = c.percent;
        auto r = PowerLawResult(1.0, p);
        FindValidCells(*r, p);
        EXPECT_EQ(r->lastGoodCell, c.last);
        EXPECT_EQ(r->goodCellCount, c.last + 1);
        EXPECT_EQ(r->firstGoodCell, c.last < 0 ? -1 : 0);
        if (c.last < 0) {
            EXPECT_EQ(r->cellInvalid[0], 1) << "no good cell: all 128 invalid";
        }
    }
}

TEST(PowerLaw, LayerMeanEdgeCases) {
    EXPECT_EQ(PowerLawLayerMean(3.0, 2.0, 1.5f, 2.0, 2.0), 0.0);
    EXPECT_EQ(PowerLawLayerMean(3.0, 0.0, 1.5f, 4.0, 1.0), 3.0);
    EXPECT_DOUBLE_EQ(PowerLawLayerMean(0.0, 2.0, 2.0f, 3.0, 1.0), 2.0 * (9.0 - 1.0) / 2.0);
}

TEST(PowerLaw, TheWorkedCaseOfTenCubicMetresMeasured) {
    // D 5, zt 4.5, zb 0.5, Qm 10: top 1.41712, bottom 0.83471.
    const double a = 10.0 * kE1 / (std::pow(kTop, kE1) - std::pow(kBottom, kE1));
    const DischargeParameters p = MakeParameters();
    auto r = PowerLawResult(a, p);
    ComputeDischarge({1, 3}, *r, p);
    EXPECT_NEAR(r->measuredDischarge, 10.0, 1e-9);
    EXPECT_NEAR(r->topDischarge, 1.41712, 5e-6);
    EXPECT_NEAR(r->bottomDischarge, 0.83471, 5e-6);
    EXPECT_NEAR(r->sampleTotal, r->measuredDischarge + r->topDischarge + r->bottomDischarge, 1e-12);
    EXPECT_FLOAT_EQ(r->topThickness, 0.5f);
    EXPECT_FLOAT_EQ(r->measuredThickness, 4.0f);
    EXPECT_FLOAT_EQ(r->bottomThickness, 0.5f);
}

// Every power fit through cells of a power-law profile gives the analytic integral,
// whichever cells it is fitted to; "no slip" is the power law through the bottom cells.
TEST(PowerLaw, FitsOfAPowerLawProfileGiveTheAnalyticIntegral) {
    struct Case {
        const char* name;
        void (*change)(SetupBlock&);
    };
    const Case cases[] = {
        {"entire profile", nullptr},
        {"top three cells, bottom three cells",
         [](SetupBlock& b) {
             b.top.entireProfile = 1;
             b.top.cells = 3;
             b.bottom.entireProfile = 1;
             b.bottom.cells = 3;
         }},
        {"bottom 20 percent",
         [](SetupBlock& b) {
             b.bottom.entireProfile = 2;
             b.bottom.percentage = 20;
         }},
        {"no slip over the bottom four cells",
         [](SetupBlock& b) {
             b.bottom.fitType = kFitNoSlip;
             b.bottom.entireProfile = 1;
             b.bottom.cells = 4;
         }},
        {"no slip over the entire profile", [](SetupBlock& b) { b.bottom.fitType = kFitNoSlip; }},
    };
    const double a = 0.8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DischargeParameters p = MakeParameters(c.change);
        auto r = PowerLawResult(a, p);
        ComputeDischarge({1, 3}, *r, p);
        ExpectRelative(Integral(a, kTop, kBottom), r->measuredDischarge);
        ExpectRelative(Integral(a, kDepth, kTop), r->topDischarge);
        ExpectRelative(Integral(a, kBottom, 0.0), r->bottomDischarge);
        // The layer velocities are the law's layer means; the mean flow its depth mean.
        EXPECT_NEAR(r->topVelocity[0], Integral(a, kDepth, kTop) / 0.5, 2e-6);
        EXPECT_NEAR(r->bottomVelocity[0], Integral(a, kBottom, 0.0) / 0.5, 2e-6);
        EXPECT_NEAR(r->meanFlowVelocity[0], Integral(a, kDepth, 0.0) / kDepth, 2e-6);
        EXPECT_NEAR(r->waterSpeed, r->meanFlowVelocity[0], 1e-6);
    }
}

TEST(PowerLaw, TopDischargeIsMeasuredTimesTheHeightRatio) {
    // Any profile with the entire-profile power fit: Qtop = Qm (D^e1 - zt^e1) / (zt^e1 - zb^e1).
    const DischargeParameters p = MakeParameters();
    auto r = PowerLawResult(1.0, p);
    for (int i = 0; i < kMeasuredCells; ++i) r->waterVelocity[0][i] = 0.3 + 0.01 * i;
    ComputeDischarge({1, 3}, *r, p);
    const double e1 = double(1.0f / 6.0f + 1.0f);
    ExpectRelative(r->measuredDischarge * (std::pow(kDepth, e1) - std::pow(kTop, e1)) /
                       (std::pow(kTop, e1) - std::pow(kBottom, e1)),
                   r->topDischarge);
}

TEST(ConstantAndThreePoint, ConstantFitsTakeTheMeanUnitDischarge) {
    const DischargeParameters p = MakeParameters([](SetupBlock& b) {
        b.top.fitType = kFitConstant;
        b.bottom.fitType = kFitConstant;
        b.bottom.entireProfile = 1;
        b.bottom.cells = 2;
    });
    auto r = PowerLawResult(1.0, p);
    ComputeDischarge({1, 3}, *r, p);
    ExpectRelative(r->measuredDischarge / 4.0 * 0.5, r->topDischarge);
    const double lastTwo = (r->waterVelocity[0][14] + r->waterVelocity[0][15]) / 2;
    ExpectRelative(lastTwo * 0.5, r->bottomDischarge);
    EXPECT_NEAR(r->bottomVelocity[0], lastTwo, 1e-6);
}

TEST(ConstantAndThreePoint, CellCountsAtTheEndsOfTheirRange) {
    // However large the counts in the setup: the top fit takes every cell from the first
    // good one, a negative bottom count takes none.
    const DischargeParameters p = MakeParameters([](SetupBlock& b) {
        b.top.fitType = kFitConstant;
        b.top.entireProfile = 1;
        b.top.cells = INT32_MAX;
        b.bottom.fitType = kFitConstant;
        b.bottom.entireProfile = 1;
        b.bottom.cells = INT32_MIN;
    });
    auto r = PowerLawResult(1.0, p);
    for (int i = 0; i < 3; ++i) r->cellInvalid[i] = 1;  // first good cell 3
    ComputeDischarge({1, 3}, *r, p);
    ASSERT_EQ(r->firstGoodCell, 3);
    double sum = 0;
    for (int i = 3; i < kMeasuredCells; ++i) sum += r->unitDischarge[i];
    ExpectRelative(sum / (kMeasuredCells - 3) * r->topThickness, r->topDischarge);
    EXPECT_EQ(r->bottomDischarge, 0.0);

    // The most negative top count from the first cell on: no top cells.
    const DischargeParameters none = MakeParameters([](SetupBlock& b) {
        b.top.fitType = kFitConstant;
        b.top.entireProfile = 1;
        b.top.cells = INT32_MIN;
    });
    auto first = PowerLawResult(1.0, none);
    ComputeDischarge({1, 3}, *first, none);
    ASSERT_EQ(first->firstGoodCell, 0);
    EXPECT_EQ(first->topDischarge, 0.0);
}

TEST(ConstantAndThreePoint, ThreePointTopByGoodCellCount) {
    // A profile linear in depth: v = 1 + 0.2 x depth at the cell centres.
    struct Case {
        const char* name;
        int goodCells;
        double topEast;
    };
    const double first3 = (1 + 0.2 * 0.625 + 1 + 0.2 * 0.875 + 1 + 0.2 * 1.125) / 3;
    const Case cases[] = {
        {"more than five: the line's mean from the surface to the first cell", 16, 1 + 0.2 * 0.25},
        {"three to five: mean of the first three", 4, first3},
        {"one or two: the measured layer", 2, 1 + 0.2 * 0.75},
        {"none", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DischargeParameters p =
            MakeParameters([](SetupBlock& b) { b.top.fitType = kFitThreePoint; });
        auto r = PowerLawResult(1.0, p);
        for (int i = 0; i < int(kSampleCells); ++i) {
            r->waterVelocity[0][i] = 1 + 0.2 * (kFirstCellDepth + (i + 0.5) * kCell);
            if (i >= c.goodCells) r->cellInvalid[i] = 1;
        }
        ComputeDischarge({1, 3}, *r, p);
        EXPECT_EQ(r->goodCellCount, c.goodCells);
        EXPECT_NEAR(r->topVelocity[0], c.topEast, 1e-6);
        EXPECT_NEAR(r->topDischarge, c.topEast * 0.5 * (c.goodCells ? 1 : 0), 1e-6);
    }
}

TEST(ComputeDischarge, NoValidCellAndEdgeSteps) {
    const DischargeParameters p = MakeParameters();
    auto r = PowerLawResult(1.0, p);
    for (auto& f : r->cellInvalid) f = 1;
    ComputeDischarge({1, 3}, *r, p);
    EXPECT_EQ(r->measuredDischarge, 0);
    EXPECT_EQ(r->topDischarge, 0);
    EXPECT_EQ(r->bottomDischarge, 0);
    EXPECT_EQ(r->topVelocity[0], 0);
    EXPECT_EQ(r->bottomVelocity[0], 0);

    // In an edge step the parts are zero but the velocities are kept.
    auto edge = PowerLawResult(1.0, p);
    ComputeDischarge({1, 2}, *edge, p);
    EXPECT_EQ(edge->sampleTotal, 0);
    EXPECT_GT(edge->measuredVelocity[0], 0);
    EXPECT_GT(edge->meanFlowVelocity[0], 0);
}

TEST(ComputeDischarge, ABoatHeldStillAtAnEdgeKeepsTheTopAndBottomOfItsProfile) {
    // At an edge the boat holds still: no reference velocity, so no measured discharge,
    // yet the cells are valid. Its depth-mean velocity (what the edge estimate takes) is
    // that of the whole profile, a D^(1/6) / (7/6) for u = a z^(1/6), not the measured
    // layer's share of it.
    const DischargeParameters p = MakeParameters();
    for (const int32_t step : {2, 3}) {
        SCOPED_TRACE(step == 2 ? "start edge" : "moving, but still");
        auto r = PowerLawResult(1.0, p);
        r->referenceVelocity[1] = 0;
        ComputeDischarge({1, step}, *r, p);
        EXPECT_EQ(r->measuredDischarge, 0);
        ExpectRelative(Integral(1.0, kDepth, kTop) / (kDepth - kTop), r->topVelocity[0], 1e-5);
        ExpectRelative(Integral(1.0, kBottom, 0) / kBottom, r->bottomVelocity[0], 1e-5);
        ExpectRelative(Integral(1.0, kDepth, 0) / kDepth, r->meanFlowVelocity[0], 1e-5);
    }
}

TEST(ComputeDischarge, RightBankStartTurnsTheSignAndUnitDischargeIsPerCell) {
    const DischargeParameters left = MakeParameters();
    const DischargeParameters right = MakeParameters([](SetupBlock& b) { b.startEdge = 1; });
    auto a = PowerLawResult(1.0, left);
    auto b = PowerLawResult(1.0, right);
    a->duration = b->duration = 2.0f;
    ComputeDischarge({1, 3}, *a, left);
    ComputeDischarge({1, 3}, *b, right);
    EXPECT_NEAR(a->sampleTotal, -b->sampleTotal, 1e-12);
    EXPECT_NEAR(a->sampleTotal, 2 * Integral(1.0, kDepth, 0.0), 1e-5);
    EXPECT_FLOAT_EQ(a->unitDischarge[3], float(2.0 * a->waterVelocity[0][3]));
    EXPECT_EQ(a->unitDischarge[kMeasuredCells], 0.0f);
}

TEST(Totals, ASyntheticTransectSumsItsSamples) {
    // Ten samples of 1 s across a 5 m deep section: four in the start edge, five in the
    // transect, one in the end edge. The totals count the transect samples only and the
    // area is the swept track times the depth.
    const double a = 0.8;
    const DischargeParameters p = MakeParameters();
    std::vector<std::unique_ptr<ConfigurationResult>> results;
    const int steps[] = {2, 2, 2, 2, 3, 3, 3, 3, 3, 4};
    for (int i = 0; i < 10; ++i) {
        auto r = PowerLawResult(a, p);
        const SampleStep pair{1, steps[i]};
        ComputeDischarge(pair, *r, p);
        ComputeSpeeds(pair, *r);
        r->area = 0;
        AccumulateTotals(pair, *r, results.empty() ? nullptr : results.back().get());
        results.push_back(std::move(r));
    }
    const ConfigurationResult& first = *results.front();
    EXPECT_EQ(first.total, 0);
    EXPECT_EQ(results[3]->totalMeasured, 0) << "edge samples add nothing";
    const ConfigurationResult& last = *results.back();
    ExpectRelative(5 * Integral(a, kTop, kBottom), last.totalMeasured);
    ExpectRelative(5 * Integral(a, kDepth, kTop), last.totalTop);
    ExpectRelative(5 * Integral(a, kBottom, 0.0), last.totalBottom);
    ExpectRelative(5 * Integral(a, kDepth, 0.0), last.total);
    EXPECT_NEAR(last.area, 10 * kDepth, 1e-4);
    EXPECT_NEAR(last.meanFlowAngle, -90.0f, 1e-4);
    EXPECT_FLOAT_EQ(results[5]->boatSpeed, 1.0f);
    EXPECT_NEAR(results[5]->boatToWaterSpeedRatio, 1.0 / results[5]->waterSpeedPerSample, 1e-6);
}

TEST(Totals, EdgeEstimatesAreTakenAsTheyAreAndTheEdgeAreaAdds) {
    ConfigurationResult previous, r;
    previous.totalMeasured = 5;
    previous.totalLeft = 99;
    r.measuredDischarge = 1;
    r.sampleTotal = 1;
    r.leftDischarge = 0.5;
    r.rightDischarge = 0.25;
    r.area = 3;  // this sample's edge areas
    AccumulateTotals({1, 3}, r, &previous);
    EXPECT_EQ(r.totalLeft, 0.5);
    EXPECT_EQ(r.totalMeasured, 6);
    EXPECT_EQ(r.total, 6.75);
    EXPECT_FLOAT_EQ(r.area, 3.0f);
}

}  // namespace
}  // namespace tessaro
