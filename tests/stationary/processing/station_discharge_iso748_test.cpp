// Sections with islands, correction factors and borrowed edge velocities, recomputed by
// mid-section and mean-section and checked station by station against ISO 748 sums
// worked by hand (the formula beside each case).
//
// ISO 748 mid-section: q_i = v_i d_i (b_{i+1} - b_{i-1}) / 2, a bank or island edge
// vertical with half the distance to its water-side neighbour; a vertical's velocity
// v_i = c_i V_i (its own correction factor c_i); an edge whose velocity cannot be
// measured (a user depth) takes its neighbour's corrected velocity, times its own factor.
//
// ISO 748 mean-section: q = (v_i + v_{i+1}) / 2 x (d_i + d_{i+1}) / 2 x (b_{i+1} - b_i)
// for each panel between two verticals, v_i = c_i V_i, the velocity at a bank or island
// edge 0, and no panel across an island (from its start edge to its end edge).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing/sample_blocks.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/processing/station_discharge.h"

namespace tessaro {
namespace {

enum Iso748Kind { kIso748Station, kIso748StartEdge, kIso748EndEdge, kIso748Island };

struct Iso748Vertical {
    Iso748Kind kind;
    double metres;           // location b
    double depth;            // d, m
    double velocity;         // V, normal to the section, m/s
    double factor = 1.0;     // c
    bool userDepth = false;  // an edge whose velocity cannot be measured
};

// No compass and firmware 'V': the normal component is + east. The layer heights split
// the depth 1/4, 1/2, 1/4 so that the layer sum is V x d exactly.
StationRecord Iso748Record(const Iso748Vertical& v) {
    StationRecord r;
    StationSetup& setup = r.data.stationSetup;
    setup.enableCompass = 0;
    setup.isEdge = v.kind == kIso748StartEdge || v.kind == kIso748EndEdge;
    setup.isIslandEdge = v.kind == kIso748Island;
    setup.midLocationInTNTHMM = int32_t(std::lround(v.metres * 10000));
    setup.velocityCorrectionFactor = float(v.factor);
    setup.userWaterDepthInTNTHMM = v.userDepth ? uint32_t(std::lround(v.depth * 10000)) : 0;
    r.data.step = v.kind == kIso748StartEdge ? 1 : v.kind == kIso748EndEdge ? 6 : 3;
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(r.data.system);
    system.firmwareVersion = 'V';
    StoreBlock(system, r.data.system);
    StationProfile& p = r.profile;
    p.waterDepth = float(v.depth);
    p.topHeight = float(v.depth * 0.25);
    p.middleHeight = float(v.depth * 0.5);
    p.bottomHeight = float(v.depth * 0.25);
    for (float* pair : {p.meanVelocity, p.topVelocity, p.middleVelocity, p.bottomVelocity}) {
        pair[0] = float(v.velocity);
        pair[1] = 0;
    }
    return r;
}

std::vector<StationRecord> Iso748Section(const std::vector<Iso748Vertical>& verticals) {
    std::vector<StationRecord> list;
    for (const Iso748Vertical& v : verticals) list.push_back(Iso748Record(v));
    return list;
}

// Station by station and the section total (the last station's running sum), 1e-6
// relative: velocities, depths and factors are stored in single precision.
void Iso748Expect(const std::vector<StationRecord>& list, const std::vector<double>& expected,
                  const char* what) {
    ASSERT_EQ(list.size(), expected.size()) << what;
    double total = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_NEAR(list[i].profile.stationResult.totalQ, expected[i],
                    1e-6 * std::max(1.0, std::fabs(expected[i])))
            << what << ", station " << i;
        total += expected[i];
    }
    EXPECT_NEAR(list.back().profile.sectionResult.totalQ, total, 1e-6 * total) << what;
    EXPECT_NEAR(list.back().data.movingResult.totalInCms, expected.back(), 1e-6) << what;
}

// One island from 6 m to 9 m whose edges are vertical faces where 0.25 m/s was measured.
const std::vector<Iso748Vertical> kIso748OneIsland = {
    {kIso748StartEdge, 0, 0, 0},   {kIso748Station, 2, 1.0, 0.5}, {kIso748Station, 4, 1.5, 0.75},
    {kIso748Island, 6, 0.5, 0.25}, {kIso748Island, 9, 0.5, 0.25}, {kIso748Station, 11, 1.25, 0.5},
    {kIso748EndEdge, 13, 0, 0}};

TEST(StationDischargeIso748, OneIslandByMidSection) {
    std::vector<StationRecord> list = Iso748Section(kIso748OneIsland);
    RecomputeMidSection(list);
    Iso748Expect(list,
                 {
                     0.0,                        // start edge: d = 0
                     0.5 * 1.0 * (4 - 0) / 2,    // 1.0
                     0.75 * 1.5 * (6 - 2) / 2,   // 2.25
                     0.25 * 0.5 * (6 - 4) / 2,   // island start, half to 4 m: 0.125
                     0.25 * 0.5 * (11 - 9) / 2,  // island end, half to 11 m: 0.125
                     0.5 * 1.25 * (13 - 9) / 2,  // 1.25
                     0.0,                        // end edge: d = 0
                 },
                 "mid-section");
    EXPECT_NEAR(list.back().profile.sectionResult.totalQ, 4.75, 1e-6);
}

TEST(StationDischargeIso748, OneIslandByMeanSectionCountsBothPanelsBesideTheIsland) {
    std::vector<StationRecord> list = Iso748Section(kIso748OneIsland);
    RecomputeMeanSection(list);
    const std::vector<double> panels = {
        0.0,                                           // no panel before the start edge
        (0 + 0.5) / 2 * (0 + 1.0) / 2 * (2 - 0),       // 0.25
        (0.5 + 0.75) / 2 * (1.0 + 1.5) / 2 * (4 - 2),  // 1.5625
        (0.75 + 0) / 2 * (1.5 + 0.5) / 2 * (6 - 4),    // to the island start: 0.75
        0.0,                                           // across the island
        (0 + 0.5) / 2 * (0.5 + 1.25) / 2 * (11 - 9),   // from the island end: 0.4375
        (0.5 + 0) / 2 * (1.25 + 0) / 2 * (13 - 11),    // 0.3125
    };
    Iso748Expect(list, panels, "mean-section");
    EXPECT_NEAR(list.back().profile.sectionResult.totalQ, 3.3125, 1e-6);
    // The panel's mean velocity is the station mean speed of its closing station.
    EXPECT_NEAR(list[3].data.stationMeasurement.stationMeanSpeed, 0.375, 1e-6);

    // The live pass closes the same panels.
    std::vector<StationRecord> live = Iso748Section(kIso748OneIsland);
    for (size_t i = 0; i < live.size(); ++i)
        ComputeStationMeanSection(live[i], i > 0 ? &live[i - 1] : nullptr);
    for (size_t i = 0; i < live.size(); ++i)
        EXPECT_NEAR(live[i].data.stationMeasurement.stationDischarge, panels[i], 1e-6) << i;
    EXPECT_NEAR(live.back().data.stationMeasurement.totalDischarge, 3.3125, 1e-6);
}

TEST(StationDischargeIso748, TwoIslandsByBothMethods) {
    // Islands from 5 m to 7 m and from 12 m to 15 m with sloping (dry) edges.
    const std::vector<Iso748Vertical> section = {
        {kIso748StartEdge, 0, 0, 0}, {kIso748Station, 3, 2.0, 0.5},   {kIso748Island, 5, 0.5, 0},
        {kIso748Island, 7, 0.5, 0},  {kIso748Station, 10, 2.5, 1.0},  {kIso748Island, 12, 1.0, 0},
        {kIso748Island, 15, 1.0, 0}, {kIso748Station, 17, 1.5, 0.75}, {kIso748EndEdge, 20, 0, 0}};
    std::vector<StationRecord> mid = Iso748Section(section);
    RecomputeMidSection(mid);
    Iso748Expect(mid,
                 {0.0, 0.5 * 2.0 * (5 - 0) / 2,  // 2.5
                  0.0, 0.0,                      // the island edges carry no velocity
                  1.0 * 2.5 * (12 - 7) / 2,      // 6.25
                  0.0, 0.0,
                  0.75 * 1.5 * (20 - 15) / 2,  // 2.8125
                  0.0},
                 "mid-section");
    EXPECT_NEAR(mid.back().profile.sectionResult.totalQ, 11.5625, 1e-6);

    std::vector<StationRecord> mean = Iso748Section(section);
    RecomputeMeanSection(mean);
    Iso748Expect(mean,
                 {0.0,
                  (0 + 0.5) / 2 * (0 + 2.0) / 2 * (3 - 0),       // 0.75
                  (0.5 + 0) / 2 * (2.0 + 0.5) / 2 * (5 - 3),     // 0.625
                  0.0,                                           // island 1
                  (0 + 1.0) / 2 * (0.5 + 2.5) / 2 * (10 - 7),    // 2.25
                  (1.0 + 0) / 2 * (2.5 + 1.0) / 2 * (12 - 10),   // 1.75
                  0.0,                                           // island 2
                  (0 + 0.75) / 2 * (1.0 + 1.5) / 2 * (17 - 15),  // 0.9375
                  (0.75 + 0) / 2 * (1.5 + 0) / 2 * (20 - 17)},   // 0.84375
                 "mean-section");
    EXPECT_NEAR(mean.back().profile.sectionResult.totalQ, 7.15625, 1e-6);
}

// Vertical walls at the start bank (0.8 m) and at both island faces (0.6 m), where the
// velocity cannot be measured; the stations' factors differ, and the island end edge has
// a factor of its own.
const std::vector<Iso748Vertical> kIso748Factors = {{kIso748StartEdge, 0, 0.8, 0, 1.0, true},
                                                    {kIso748Station, 2, 1.0, 0.5, 0.92},
                                                    {kIso748Station, 4, 1.2, 0.6, 1.05},
                                                    {kIso748Island, 6, 0.6, 0, 1.0, true},
                                                    {kIso748Island, 8, 0.6, 0, 0.95, true},
                                                    {kIso748Station, 10, 1.0, 0.4, 0.9},
                                                    {kIso748EndEdge, 12, 0, 0}};

TEST(StationDischargeIso748, CorrectionFactorsNextToABankAndAnIslandByMidSection) {
    std::vector<StationRecord> list = Iso748Section(kIso748Factors);
    RecomputeMidSection(list);  // a fresh list: no live pass before
    Iso748Expect(list,
                 {
                     1.0 * (0.92 * 0.5) * 0.8 * (2 - 0) / 2,   // takes 2 m's velocity: 0.368
                     0.92 * 0.5 * 1.0 * (4 - 0) / 2,           // 0.92
                     1.05 * 0.6 * 1.2 * (6 - 2) / 2,           // 1.512
                     1.0 * (1.05 * 0.6) * 0.6 * (6 - 4) / 2,   // takes 4 m's: 0.378
                     0.95 * (0.9 * 0.4) * 0.6 * (10 - 8) / 2,  // takes 10 m's: 0.2052
                     0.9 * 0.4 * 1.0 * (12 - 8) / 2,           // 0.72
                     0.0,                                      // end edge: d = 0
                 },
                 "mid-section");
    EXPECT_NEAR(list.back().profile.sectionResult.totalQ, 4.1032, 1e-6);
    // The edge's mean speed is the velocity it took.
    EXPECT_NEAR(list[0].data.stationMeasurement.stationMeanSpeed, 0.46, 1e-6);
    EXPECT_NEAR(list[4].data.stationMeasurement.stationMeanSpeed, 0.342, 1e-6);
}

TEST(StationDischargeIso748, CorrectionFactorsNextToABankAndAnIslandByMeanSection) {
    std::vector<StationRecord> list = Iso748Section(kIso748Factors);
    RecomputeMeanSection(list);
    Iso748Expect(list,
                 {
                     0.0,
                     (0 + 0.92 * 0.5) / 2 * (0.8 + 1.0) / 2 * (2 - 0),           // 0.414
                     (0.92 * 0.5 + 1.05 * 0.6) / 2 * (1.0 + 1.2) / 2 * (4 - 2),  // 1.199
                     (1.05 * 0.6 + 0) / 2 * (1.2 + 0.6) / 2 * (6 - 4),           // 0.567
                     0.0,                                                        // the island
                     (0 + 0.9 * 0.4) / 2 * (0.6 + 1.0) / 2 * (10 - 8),           // 0.288
                     (0.9 * 0.4 + 0) / 2 * (1.0 + 0) / 2 * (12 - 10),            // 0.18
                 },
                 "mean-section");
    EXPECT_NEAR(list.back().profile.sectionResult.totalQ, 2.648, 1e-6);
    EXPECT_NEAR(list[1].data.stationMeasurement.stationMeanSpeed, 0.23, 1e-6);
}

TEST(StationDischargeIso748, AFreshListRecomputesAsAListThatWasComputedBefore) {
    // The start edge and the island end take the next station's velocity, which the
    // recomputation has not reached yet when it computes the edge.
    const std::vector<double> expected = {
        (0.92 * 0.5) * 0.8 * 1,       0.92, 1.512, (1.05 * 0.6) * 0.6 * 1,
        0.95 * (0.9 * 0.4) * 0.6 * 1, 0.72, 0.0};
    struct Case {
        const char* what;
        void (*before)(std::vector<StationRecord>&);
    } cases[] = {
        {"fresh list", [](std::vector<StationRecord>&) {}},
        {"after the live pass",
         [](std::vector<StationRecord>& l) {
             for (size_t i = 0; i < l.size(); ++i)
                 ComputeStationMidSection(l[i], i > 0 ? &l[i - 1] : nullptr);
         }},
        {"results left by another computation",
         [](std::vector<StationRecord>& l) {
             for (StationRecord& r : l) {
                 ResultBlock& b = r.profile.stationResult;
                 b.rotatedMean[0] = b.rotatedMean[1] = 9.5f;
                 r.data.stationMeasurement.stationMeanSpeed = -3;
             }
         }},
        {"recomputed twice", [](std::vector<StationRecord>& l) { RecomputeMidSection(l); }},
    };
    for (const Case& c : cases) {
        std::vector<StationRecord> list = Iso748Section(kIso748Factors);
        c.before(list);
        RecomputeMidSection(list);
        Iso748Expect(list, expected, c.what);
    }
}

}  // namespace
}  // namespace tessaro
