// Mid-section and mean-section discharge of small sections, checked against the ISO 748
// formulas computed here from the same stations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing/sample_blocks.h"
#include "processing/transect_summary.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/processing/station_discharge.h"

namespace tessaro {
namespace {

// The kind sets the record flags in StationDischargeMakeStation and decides in IsoMeanSection
// whether a velocity counts. One value serves both ends of an island: start and end differ only by
// their place in the list, the second being the island edge that follows another.
enum Kind { kStation, kStartEdge, kEndEdge, kIsland };

struct Spec {
    Kind kind;
    double metres;    // location
    double depth;     // water depth, m
    double velocity;  // normal velocity, m/s
};

// The system block lies in the record as raw storage, so the change is made on a loaded copy and
// takes effect only once StoreBlock writes it back.
void SetFirmware(StationRecord& r, char letter) {
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(r.data.system);
    system.firmwareVersion = int8_t(letter);
    StoreBlock(system, r.data.system);
}

// A station whose profile has the given depth and a uniform velocity normal to the
// section: no compass and firmware 'V', so the normal component is + component 0.
StationRecord StationDischargeMakeStation(const Spec& s) {
    StationRecord r;
    StationSetup& setup = r.data.stationSetup;
    setup.enableCompass = 0;
    // Both banks share isEdge; only the step below tells them apart, 1 for the start edge and 6
    // for the end edge. Island edges keep step 3, like an ordinary station, and are known by
    // isIslandEdge.
    setup.isEdge = s.kind == kStartEdge || s.kind == kEndEdge;
    setup.isIslandEdge = s.kind == kIsland;
    // Locations are integers in units of 0.1 mm, so 2 m becomes 20000. Rounding keeps a decimal
    // distance that has no exact double from landing one unit short.
    setup.midLocationInTNTHMM = int32_t(std::lround(s.metres * 10000));
    r.data.step = s.kind == kStartEdge ? 1 : s.kind == kEndEdge ? 6 : 3;
    SetFirmware(r, 'V');
    StationProfile& p = r.profile;
    p.waterDepth = float(s.depth);
    // The three layers add up to the full depth (0.2 + 0.7 + 0.1). With the same velocity in each,
    // the layer discharges sum to velocity x depth x width, which is what the ISO formulas below
    // expect.
    p.topHeight = float(s.depth * 0.2);
    p.middleHeight = float(s.depth * 0.7);
    p.bottomHeight = float(s.depth * 0.1);
    // The depth mean and the three layer means get the same pair. Component 1 stays 0, so without
    // a compass the whole velocity is normal to the section.
    for (float* pair : {p.meanVelocity, p.topVelocity, p.middleVelocity, p.bottomVelocity}) {
        pair[0] = float(s.velocity);
        pair[1] = 0;
    }
    return r;
}

// The records keep the order of the specs and nothing is sorted here, so a section must be listed
// from the start edge to the end edge.
std::vector<StationRecord> MakeSection(const std::vector<Spec>& specs) {
    std::vector<StationRecord> list;
    for (const Spec& s : specs) list.push_back(StationDischargeMakeStation(s));
    return list;
}

// The live pass: each station with the station before it.
void ComputeLive(std::vector<StationRecord>& list, bool mid) {
    // The order matters: each station adds to the section total left in the record before it. The
    // first station gets a null predecessor. Unlike the Recompute functions, this pass never hands
    // over the next station, so widths that depend on it come out differently.
    for (size_t i = 0; i < list.size(); ++i) {
        const StationRecord* p = i > 0 ? &list[i - 1] : nullptr;
        if (mid) ComputeStationMidSection(list[i], p);
        else ComputeStationMeanSection(list[i], p);
    }
}

// The section total is a running sum, so the last record holds the whole of it. The list must not
// be empty.
double Total(const std::vector<StationRecord>& list) {
    return list.back().profile.sectionResult.totalQ;
}

// ISO 748 mid-section: q_i = v_i d_i (b_{i+1} - b_{i-1}) / 2, the end verticals with half
// the distance to their only neighbour.
double IsoMidSection(const std::vector<Spec>& s) {
    double q = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // At either end the missing neighbour is replaced by the station's own location, which
        // leaves half the distance to the other one. For stations at 0, 1 and 2 m the first gets
        // (1 - 0) / 2 = 0.5 m and the second (2 - 0) / 2 = 1 m.
        const double left = i > 0 ? s[i - 1].metres : s[i].metres;
        const double right = i + 1 < s.size() ? s[i + 1].metres : s[i].metres;
        q += s[i].velocity * s[i].depth * (right - left) / 2;
    }
    return q;
}

// ISO 748 mean-section: q = (v_i + v_{i+1}) / 2 x (d_i + d_{i+1}) / 2 x (b_{i+1} - b_i),
// the velocity at a bank taken as 0.
double IsoMeanSection(const std::vector<Spec>& s) {
    double q = 0;
    // There is one panel fewer than stations. Writing the bound as i + 1 < size also keeps an
    // empty list from wrapping the unsigned size() - 1.
    for (size_t i = 0; i + 1 < s.size(); ++i) {
        // Every kind but kStation counts as 0, so island edges are treated like banks whatever
        // velocity the spec carries.
        const double v0 = s[i].kind == kStation ? s[i].velocity : 0.0;
        const double v1 = s[i + 1].kind == kStation ? s[i + 1].velocity : 0.0;
        q += (v0 + v1) / 2 * (s[i].depth + s[i + 1].depth) / 2 * (s[i + 1].metres - s[i].metres);
    }
    return q;
}

// The edges have a depth of 0.5 m but no velocity. They add nothing to a mid-section total, yet
// they shape the mean depth of the mean-section panels beside them: (0.5 + 1.0) / 2 = 0.75 m.
const std::vector<Spec> kFourStations = {{kStartEdge, 0, 0.5, 0},
                                         {kStation, 1, 1.0, 0.5},
                                         {kStation, 2, 1.0, 0.5},
                                         {kEndEdge, 3, 0.5, 0}};

// The last gap is 1 m where the others are 2 m, so the station at 6 m has a different width live
// (2 m) and recomputed (1.5 m). Evenly spaced stations would hide that difference.
const std::vector<Spec> kFiveStations = {{kStartEdge, 0, 0, 0},
                                         {kStation, 2, 1.0, 0.40},
                                         {kStation, 4, 1.5, 0.60},
                                         {kStation, 6, 1.2, 0.50},
                                         {kEndEdge, 7, 0, 0}};

std::vector<float> Widths(const std::vector<StationRecord>& list) {
    std::vector<float> w;
    for (const StationRecord& r : list) w.push_back(r.data.stationMeasurement.stationWidth);
    return w;
}

// A live mid-section pass gives the start edge width 0, because its half panel needs the next
// station, and gives an interior station the full distance to the one before. With 1 m spacing
// that equals the recomputed (2 - 0) / 2 = 1. A mean-section panel needs only the station before,
// so both of its passes agree.
TEST(StationDischarge, WidthsOfFourStationsByMethodAndPass) {
    struct Case {
        const char* what;
        bool mid;
        bool recompute;
        std::vector<float> widths;
    } cases[] = {
        {"mid-section recomputed", true, true, {0.5f, 1, 1, 0.5f}},
        {"mid-section live (no next station known)", true, false, {0, 1, 1, 0.5f}},
        {"mean-section recomputed", false, true, {0, 1, 1, 1}},
        {"mean-section live", false, false, {0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The computation writes its results into the records, so each case starts from a newly
        // built section.
        std::vector<StationRecord> list = MakeSection(kFourStations);
        if (c.recompute) {
            if (c.mid) RecomputeMidSection(list);
            else RecomputeMeanSection(list);
        } else {
            ComputeLive(list, c.mid);
        }
        // Exact comparison works because these widths are whole or half metres, which a float
        // holds without error.
        EXPECT_EQ(Widths(list), c.widths) << c.what;
    }
}

TEST(StationDischarge, MeanSectionHalvesTheCorrectedVelocityNextToAnEdge) {
    std::vector<StationRecord> list = MakeSection(kFourStations);
    // The factor has to be in the records before the recomputation reads it. It is set on the
    // edges too, whose velocity is 0 in any case.
    for (StationRecord& r : list) r.data.stationSetup.velocityCorrectionFactor = 0.9f;
    RecomputeMeanSection(list);
    // Panel 0-1 m: G = (0 + 0.9 x 0.5) / 2 (the edge counts 0), depth (0.5 + 1) / 2.
    EXPECT_NEAR(list[1].profile.stationResult.totalQ, 0.225 * 0.75 * 1.0, 1e-6);
    EXPECT_NEAR(list[1].data.stationMeasurement.stationMeanSpeed, 0.225, 1e-6);
    // Panel 1-2 m between two stations takes the factor.
    EXPECT_NEAR(list[2].profile.stationResult.totalQ, 0.5 * 1.0 * 1.0 * 0.9, 1e-6);
    // 0.5 x 0.9 = 0.45: between two stations the corrected velocity is not halved, unlike in the
    // panel at the edge.
    EXPECT_NEAR(list[2].data.stationMeasurement.stationMeanSpeed, 0.45, 1e-6);
}

TEST(StationDischarge, FiveStationSectionEqualsIso748) {
    std::vector<StationRecord> mid = MakeSection(kFiveStations);
    RecomputeMidSection(mid);
    // The total is checked twice: against the formula, and against the fixed sum 0.4 x 1.0 x 2 +
    // 0.6 x 1.5 x 2 + 0.5 x 1.2 x 1.5 = 0.8 + 1.8 + 0.9, so that an error in the helper formula
    // would show as well.
    EXPECT_NEAR(Total(mid), IsoMidSection(kFiveStations), 1e-6);
    EXPECT_NEAR(Total(mid), 3.50, 1e-6);
    EXPECT_EQ(Widths(mid), (std::vector<float>{1, 2, 2, 1.5f, 0.5f}));
    // Each station's section total holds the sum up to and including itself.
    EXPECT_NEAR(mid[2].profile.sectionResult.totalQ, 0.8 + 1.8, 1e-6);

    std::vector<StationRecord> mean = MakeSection(kFiveStations);
    RecomputeMeanSection(mean);
    EXPECT_NEAR(Total(mean), IsoMeanSection(kFiveStations), 1e-6);
    // The panels are 0.2 x 0.5 x 2 = 0.2, 0.5 x 1.25 x 2 = 1.25, 0.55 x 1.35 x 2 = 1.485 and 0.25
    // x 0.6 x 1 = 0.15.
    EXPECT_NEAR(Total(mean), 3.085, 1e-6);

    // Live, the last interior station still counts a full 2 m.
    std::vector<StationRecord> live = MakeSection(kFiveStations);
    ComputeLive(live, true);
    // The station at 6 m now gives 0.5 x 1.2 x 2 = 1.2 instead of 0.9, so the sum is 0.8 + 1.8 +
    // 1.2. The measurement block and the profile must carry the same total.
    EXPECT_NEAR(live.back().data.stationMeasurement.totalDischarge, 3.80, 1e-6);
    EXPECT_NEAR(Total(live), 3.80, 1e-6);
}

TEST(StationDischarge, CopyResultsFillTheSurveyRowOfTheTrackReference) {
    std::vector<StationRecord> list = MakeSection(kFiveStations);
    StationUserSetupHead head = UserSetupHead(list[2].data);
    head.trackReference = 1;  // bottom track writes row 3
    StoreUserSetupHead(head, list[2].data);
    // Only the water depth changes; the layer heights stay those of a 1.5 m profile. That
    // separates what is computed from the layers from what is computed from the depth.
    list[2].profile.waterDepth = 1.23456f;
    RecomputeMidSection(list);
    const SampleSurveyRow row3 = LoadBlock<SampleSurveyRow>(list[2].data.survey[3]);
    const SampleSurveyRow row0 = LoadBlock<SampleSurveyRow>(list[2].data.survey[0]);
    // The discharge follows the layer heights, the area the water depth.
    EXPECT_NEAR(row3.totalInCms, 0.8 + 1.8, 1e-6);
    EXPECT_NEAR(row3.areaInM3, 1.23456 * 2, 1e-5);
    // Row 0 belongs to another track reference and must stay at zero when row 3 is written.
    EXPECT_EQ(row0.totalInCms, 0.0f);
    // The depth is stored in 0.1 mm and rounded: 1.23456 m is 12345.6 units and becomes 12346,
    // where truncation would give 12345.
    EXPECT_EQ(list[2].data.waterDepth, 12346);
    // This block takes the station's own discharge, 0.6 x 1.5 x 2 = 1.8, while the survey row
    // above takes the running section total.
    EXPECT_NEAR(list[2].data.movingResult.totalInCms, 1.8, 1e-6);
}

// Start edge 0, station 2 m, island start 4 m, island end 6 m, station 8 m, end edge 10 m.
const std::vector<Spec> kIslandSection = {{kStartEdge, 0, 0, 0},   {kStation, 2, 1.0, 0.4},
                                          {kIsland, 4, 0.5, 0},    {kIsland, 6, 0.5, 0},
                                          {kStation, 8, 1.0, 0.6}, {kEndEdge, 10, 0, 0}};

TEST(StationDischarge, IslandEdges) {
    std::vector<StationRecord> mid = MakeSection(kIslandSection);
    RecomputeMidSection(mid);
    // Island start: bounds from halfway after the station to itself; island end after an
    // island edge: from itself to halfway to the next station.
    EXPECT_EQ(mid[2].data.stationSetup.startLocationInTNTHMM, 30000);
    EXPECT_EQ(mid[2].data.stationSetup.endLocationInTNTHMM, 40000);
    EXPECT_EQ(mid[3].data.stationSetup.startLocationInTNTHMM, 60000);
    EXPECT_EQ(mid[3].data.stationSetup.endLocationInTNTHMM, 70000);
    // The widths add up to 8 m of the 10 m section: the 2 m between the island edges belong to no
    // station.
    EXPECT_EQ(Widths(mid), (std::vector<float>{1, 2, 1, 1, 2, 1}));

    std::vector<StationRecord> mean = MakeSection(kIslandSection);
    RecomputeMeanSection(mean);
    // An island edge after an island edge closes no panel.
    EXPECT_EQ(mean[3].data.stationMeasurement.stationWidth, 0.0f);
    EXPECT_EQ(mean[3].profile.stationResult.totalQ, 0.0);

    std::vector<StationRecord> live = MakeSection(kIslandSection);
    ComputeLive(live, false);
    // In the live pass too the second island edge collapses to its own location, start equal to
    // end, so that its panel has no width.
    EXPECT_EQ(live[3].data.stationSetup.startLocationInTNTHMM, 60000);
    EXPECT_EQ(live[3].data.stationSetup.endLocationInTNTHMM, 60000);
}

TEST(StationDischarge, PanelClosingAtAnIslandStartEdgeIsAnOrdinaryMeanSectionPanel) {
    // From the station at 2 m to the island start at 4 m, whose velocity counts 0.
    const std::vector<Spec> panel = {kIslandSection[1], {kIsland, 4, 0.5, 0}};
    std::vector<StationRecord> list = MakeSection(panel);
    RecomputeMeanSection(list);
    // The previous station is passed as a pointer and comes first, the closing one by reference:
    // (0.4 + 0) / 2 = 0.2.
    EXPECT_NEAR(ComputeMeanVelocity(&list[0], list[1]), 0.2, 1e-6);
    EXPECT_NEAR(list[1].profile.stationResult.totalQ, 0.2 * 0.75 * 2, 1e-6);
    EXPECT_NEAR(IsoMeanSection({{kStation, 2, 1.0, 0.4}, {kStation, 4, 0.5, 0}}), 0.2 * 0.75 * 2,
                1e-9);
}

TEST(StationDischarge, InactiveStationTakesNoPart) {
    // The reference is the same section with the station at 4 m taken out. Switching that station
    // off must give the same total as never having measured it.
    std::vector<Spec> without = kFiveStations;
    without.erase(without.begin() + 2);
    for (bool mid : {true, false}) {
        std::vector<StationRecord> list = MakeSection(kFiveStations);
        list[2].data.stationSetup.active = 0;
        std::vector<StationRecord> reference = MakeSection(without);
        if (mid) {
            RecomputeMidSection(list);
            RecomputeMidSection(reference);
        } else {
            RecomputeMeanSection(list);
            RecomputeMeanSection(reference);
        }
        EXPECT_NEAR(Total(list), Total(reference), 1e-9) << (mid ? "mid" : "mean");
        // Without the 4 m station its neighbours close the gap. Mid-section gives 0.4 x 1.0 x 3 +
        // 0.5 x 1.2 x 2.5 = 2.7, mean-section 0.2 + 0.45 x 1.1 x 4 + 0.15 = 2.33. The tolerance is
        // wider than between the two recomputations because the records hold floats and the
        // formula works in doubles.
        EXPECT_NEAR(Total(list), mid ? IsoMidSection(without) : IsoMeanSection(without), 1e-6);
    }
    // A station followed only by inactive stations is the last station.
    std::vector<StationRecord> list = MakeSection(kFourStations);
    list[3].data.stationSetup.active = 0;
    // The search includes the index it starts from: record 3 is itself inactive and nothing
    // follows it, hence -1.
    EXPECT_EQ(FindNextActiveStation(list, 3), -1);
    RecomputeMidSection(list);
    EXPECT_FLOAT_EQ(list[2].data.stationMeasurement.stationWidth, 1.0f);  // |S - P|
    // With no next station the half distance to the previous one is used on the far side as well:
    // 2 m + 0.5 m = 2.5 m.
    EXPECT_EQ(list[2].data.stationSetup.endLocationInTNTHMM, 25000);
}

TEST(StationDischarge, SectionAngleNormalVelocityAndFlowAngle) {
    // With a compass the expected values follow vt = east x sin(azimuth) + north x cos(azimuth)
    // and vn = north x sin(azimuth) - east x cos(azimuth). At azimuth 90 that is vt = 0.3 and vn =
    // 0.4. The angle is measured from the section normal and takes the sign of vt, not of vn:
    // atan(0.4 / 0.3) = 53.13 for both signs of vn.
    struct Case {
        const char* what;
        int compass;
        double azimuth;
        char firmware;
        float vt, vn, angle;
    } cases[] = {
        {"azimuth 0", 1, 0, 'V', 0.4f, -0.3f, 53.13f},
        {"azimuth 45", 1, 45, 'V', 0.494975f, 0.070711f, 81.87f},
        {"azimuth 90", 1, 90, 'V', 0.3f, 0.4f, 36.87f},
        {"azimuth 135.5", 1, 135.5, 'V', -0.075027f, 0.494339f, -8.63f},
        {"firmware U without compass: minus component 0", 0, 0, 'U', 0.4f, -0.3f, 53.13f},
        {"firmware V without compass: plus component 0", 0, 0, 'V', -0.4f, 0.3f, -53.13f},
    };
    for (const Case& c : cases) {
        StationRecord r = StationDischargeMakeStation({kStation, 1, 1, 0});
        r.data.stationSetup.enableCompass = c.compass;
        SetFirmware(r, c.firmware);
        StationUserSetupHead head = UserSetupHead(r.data);
        // The azimuth is stored in hundredths of a degree, so 135.5 becomes 13550; a full circle
        // fits into 16 bits.
        head.taglineAzimuth = uint16_t(std::lround(c.azimuth * 100));
        StoreUserSetupHead(head, r.data);
        r.profile.meanVelocity[0] = 0.3f;  // east
        r.profile.meanVelocity[1] = 0.4f;  // north
        RotateLayerVelocities(r);
        const float* rotated = r.profile.stationResult.rotatedMean;
        EXPECT_NEAR(rotated[0], c.vt, 1e-5) << c.what;
        EXPECT_NEAR(rotated[1], c.vn, 1e-5) << c.what;
        EXPECT_NEAR(FlowAngle(rotated), c.angle, 0.005) << c.what;
    }
    // A zero vector has no direction. The result must be 0, not the outcome of dividing zero by
    // zero.
    const float zero[2] = {0, 0};
    EXPECT_EQ(FlowAngle(zero), 0.0f);
}

TEST(StationDischarge, LookupListsAndInsertionIndex) {
    StationIndexLists lists;
    // Before the first Rebuild both lists are empty, and index 0 is the answer in either direction
    // and for either list.
    EXPECT_EQ(lists.FindInsertIndexAscending(5, true), 0);
    EXPECT_EQ(lists.FindInsertIndexDescending(5, false), 0);
    std::vector<StationRecord> list = MakeSection(kFiveStations);  // 0, 2, 4, 6, 7 m
    list[1].data.stationSetup.active = 0;
    lists.Rebuild(list);
    ASSERT_EQ(lists.all.size(), 5u);
    ASSERT_EQ(lists.active.size(), 4u);
    // Each entry pairs the index in the full record list with the location. The second active
    // station is record 2 at 4 m, because record 1 is switched off.
    EXPECT_EQ(lists.active[1], (std::pair<int32_t, int32_t>{2, 40000}));
    EXPECT_EQ(lists.FindInsertIndexAscending(30000, false), 2);
    // The flag selects the active list. 3 m goes to index 2 among 0, 2, 4, 6, 7 m but to index 1
    // among 0, 4, 6, 7 m. A location beyond the last entry gives the list size, as the next check
    // shows.
    EXPECT_EQ(lists.FindInsertIndexAscending(30000, true), 1);
    EXPECT_EQ(lists.FindInsertIndexAscending(90000, true), 4);
    EXPECT_EQ(lists.FindInsertIndexDescending(30000, false), 0);
}

TEST(StationDischarge, EdgeWithUserDepthBorrowsTheWaterSideVelocity) {
    std::vector<StationRecord> list = MakeSection(kFiveStations);
    // The depth is entered in the setup, in 0.1 mm, and in the profile, in metres; both say 0.4 m.
    // The edge's layer heights remain 0, so its discharge cannot come from the layers.
    list[4].data.stationSetup.userWaterDepthInTNTHMM = 4000;
    list[4].profile.waterDepth = 0.4f;
    RecomputeMidSection(list);
    // End edge: width 0.5 m, area 0.2 m², the previous station's normal velocity 0.5.
    EXPECT_NEAR(list[4].profile.stationResult.totalQ, 0.5 * 0.2, 1e-6);
    EXPECT_NEAR(list[4].data.stationMeasurement.stationMeanSpeed,
                list[3].data.stationMeasurement.stationMeanSpeed, 1e-6);
}

TEST(StationDischarge, AnEdgeKeepsItsOwnTimeAndTakesTheNeighboursOnlyWithoutOne) {
    std::vector<StationRecord> list = MakeSection(kFiveStations);
    const int64_t edgeTime = 846720000000000, neighbourTime = 846720060000000;
    list[0].data.sampleTime = edgeTime;  // the start edge, entered with its own time
    list[1].data.sampleTime = neighbourTime;
    // A time of 0 means that the edge has none, and only then may it take the neighbour's.
    list[4].data.sampleTime = 0;  // the end edge, without a time
    list[3].data.sampleTime = neighbourTime + 1000000;
    RecomputeMidSection(list);
    // In this second pass the end edge already holds the borrowed time, and the start edge must
    // still hold its own.
    RecomputeMidSection(list);  // the same on every recomputation
    // Copies: the sample is packed.
    const int64_t start = list[0].data.sampleTime, end = list[4].data.sampleTime;
    EXPECT_EQ(start, edgeTime);
    EXPECT_EQ(end, neighbourTime + 1000000);
}

TEST(StationDischarge, TransectSummaryOfAStationRecord) {
    StationRecord r = StationDischargeMakeStation({kStation, 2, 1.0, 0.4});
    r.data.sampleNumber = 30;
    StationUserSetupHead head = UserSetupHead(r.data);
    head.avgInterval = 1000;
    StoreUserSetupHead(head, r.data);
    SampleSurveyRow row{};
    row.midInCms = 1.5f;
    row.topInCms = -0.5f;
    row.totalInCms = 2.0f;
    row.areaInM3 = 4.0f;
    StoreBlock(row, r.data.survey[3]);  // bottom track
    SetupBlock setup{};
    setup.ratedDischarge = 12;
    setup.depthReference = 1;
    TransectSummaryRecord summary = EmptyTransectSummary();
    // This value is planted beforehand to show that filling the summary leaves the edges alone.
    summary.edges[0].distance = 7;  // not the stationary program's to fill
    FillStationTransectSummary(summary, "Station 2", 2, 1000, setup, r);
    EXPECT_STREQ(summary.name, "Station 2");
    // 30 samples of 1000 ms each give 30000 ms, and the same duration is held in microseconds too.
    EXPECT_EQ(summary.durationMs, 30000);
    EXPECT_EQ(summary.durationUs, 30000000);
    EXPECT_EQ(summary.coordinateSystem, 1) << "no compass";
    EXPECT_EQ(summary.depthReference, 1);
    EXPECT_EQ(summary.ratedDischarge, 12);
    const SummaryReferenceSlot& bt = summary.slots[kSummarySlotBottomTrack];
    EXPECT_FLOAT_EQ(bt.percentMeasured, 75.0f) << "middle / total, not over the magnitudes";
    EXPECT_DOUBLE_EQ(bt.totalDischarge, 2.0);
    // The mean speed is the row's total over its area, 2.0 / 4.0.
    EXPECT_FLOAT_EQ(bt.meanSpeed, 0.5f);
    // Nothing was stored for this reference, so its total is 0 and the percentage must come out as
    // 0 rather than as a division by zero.
    EXPECT_EQ(summary.slots[kSummarySlotGga].percentMeasured, 0.0f) << "zero total";
    EXPECT_EQ(summary.edges[0].distance, 7.0f);
    r.data.stationSetup.enableCompass = 1;
    FillStationTransectSummary(summary, "Station 2", 2, 1000, setup, r);
    EXPECT_EQ(summary.coordinateSystem, 2);
}

}  // namespace
}  // namespace tessaro
