// ISO and Stats uncertainty of small sections against the budget formulas computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing/sample_blocks.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/processing/station_uncertainty.h"

namespace tessaro {
namespace {

// Describes small cross sections as lists of depth, area, discharge and cell count, turns them
// into station records, passes those to the ISO or Stats estimator and checks the returned terms
// against sums worked out beside the call. Velocity is not an input: the Stats estimate uses
// discharge over area, so the area chosen for a station sets its velocity. Where a result is
// checked twice, the formula tests the estimator and the literal number tests the formula. The
// tests share no state, so they can run in any order.
double Sq(double x) { return x * x; }

struct StationUncertaintyStation {
    double depth;
    double area;
    double q;
    int32_t cells = 0;
};

// Depth and area are narrowed to float while q stays double, so expected values computed from
// doubles such as 1.2 agree only to about float precision; several Stats checks therefore allow
// 1e-6.
StationRecord StationUncertaintyMakeStation(const StationUncertaintyStation& s, uint16_t id) {
    StationRecord r;
    r.data.movingResult.waterDepthInM = float(s.depth);
    r.data.movingResult.totalInCms = s.q;
    r.data.movingResult.validCellCount = s.cells;
    SampleSurveyRow survey{};
    survey.areaInM3 = float(s.area);
    StoreBlock(survey, r.data.survey[0]);
    r.data.stationSetup.stationId = id;
    return r;
}

std::vector<StationRecord> MakeStations(const std::vector<StationUncertaintyStation>& list) {
    std::vector<StationRecord> out;
    for (size_t i = 0; i < list.size(); ++i)
        out.push_back(StationUncertaintyMakeStation(list[i], uint16_t(i + 1)));
    return out;
}

TEST(StationUncertainty, FixedTerms) {
    EXPECT_NEAR(IsoStationsTerm(10), 0.32 * std::pow(10.0, -0.88), 1e-15);
    EXPECT_NEAR(IsoStationsTerm(10), 0.0422, 5e-5);
    // With 0 stations the formula has no finite value, as 0 to the power -0.88 is infinite; the
    // term is defined as 0 there.
    EXPECT_EQ(IsoStationsTerm(0), 0.0);
    struct {
        int32_t cells;
        double term;
    } table[] = {{1, 0.075}, {2, 0.035}, {5, 0.025}, {9, 0.009}, {10, 0.005}, {12, 0.005}, {0, 0}};
    for (const auto& c : table) EXPECT_EQ(IsoCellTerm(c.cells), c.term) << c.cells << " cells";
    // Fewer than two values have no scatter and give 0. The divisor is n - 1: for the three values
    // below the squares sum to 0.0008 and sqrt(0.0008 / 2) = 0.02, where dividing by 3 would give
    // 0.0163.
    EXPECT_EQ(SampleStandardDeviation({}), 0.0);
    EXPECT_EQ(SampleStandardDeviation({0.7}), 0.0);
    EXPECT_NEAR(SampleStandardDeviation({0.50, 0.52, 0.48}), 0.02, 1e-12);
}

// The worked example: three stations, the middle one with q 2.0, four cells, depth 1.5,
// three samples whose cells all carry E (.50, .52, .48) and N (.10, .12, .08).
TEST(StationUncertainty, IsoOfOneInteriorStation) {
    std::vector<StationRecord> stations =
        MakeStations({{0.5, 0, 0.1}, {1.5, 3, 2.0, 4}, {0.5, 0, 0.1}});
    StationRecord& middle = stations[1];
    middle.data.stationSetup.stationSampleCount = 3;
    for (int k = 0; k < 4; ++k) {
        middle.profile.cellVelocity[0][k] = 0.5;
        middle.profile.cellVelocity[1][k] = 0.1;
    }
    StationSampleEntries samples;
    const double east[] = {0.50, 0.52, 0.48}, north[] = {0.10, 0.12, 0.08};
    for (int i = 0; i < 3; ++i) {
        StationRecord s = StationUncertaintyMakeStation({1.5, 3, 2.0, 4}, 2);
        for (int k = 0; k < 4; ++k) {
            s.data.avgVel[0][k] = east[i];
            s.data.avgVel[1][k] = north[i];
        }
        samples.push_back({s.data});
    }
    samples.push_back({StationUncertaintyMakeStation({}, 7).data});  // another station's sample

    const IsoUncertainty r = ComputeIsoUncertainty(stations, samples);
    // East and north each scatter by 0.02; over three samples that makes sqrt(0.0008 / 3) =
    // 0.01633, and 0.01633 / 0.5099 = 0.032026.
    const double e = std::sqrt((Sq(0.02) + Sq(0.02)) / 3);
    const double uv = e / std::hypot(0.5, 0.1);
    const double m = 0.32 * std::pow(3.0, -0.88);
    EXPECT_NEAR(uv, 0.032026, 1e-6);
    EXPECT_NEAR(r.stations, m, 1e-12);
    EXPECT_NEAR(r.cells, 0.027, 1e-12);
    EXPECT_NEAR(r.velocity, uv / 2, 1e-9);
    EXPECT_NEAR(r.velocity, 0.016013, 1e-6);
    EXPECT_NEAR(r.depth, 0.005, 1e-12);
    EXPECT_NEAR(r.width, 0.005, 1e-12);
    // With one interior station q^2 / q^2 is 1, so the terms add without weights and the edges'
    // discharges of 0.1 drop out. Four cells divide Sq(uv) by 4. The stations term, 0.1217, makes
    // up most of the 0.125905.
    EXPECT_NEAR(r.overall,
                std::sqrt(Sq(0.005) + Sq(0.005) + Sq(0.027) + Sq(uv) / 4 + Sq(0.0025) + Sq(m)),
                1e-9);
    EXPECT_NEAR(r.overall, 0.125905, 1e-6);
    EXPECT_EQ(r.instrument, 0.0025);
}

TEST(StationUncertainty, IsoDepthTermAtThreeTenthsOfAMetre) {
    // A depth of exactly 0.3 m belongs to the shallow side. The record holds it as float, and
    // float(0.3) is 0.30000001, a little above the double 0.3, so this case passes only if the
    // limit is compared in float precision or with some slack.
    for (double depth : {0.3, 0.31}) {
        std::vector<StationRecord> stations =
            MakeStations({{1, 0, 0}, {depth, 1, 1.0, 1}, {1, 0, 0}});
        const IsoUncertainty r = ComputeIsoUncertainty(stations, {});
        EXPECT_NEAR(r.depth, depth == 0.3 ? 0.015 : 0.005, 1e-12) << depth;
        EXPECT_NEAR(r.cells, 0.075, 1e-12) << depth;
        EXPECT_EQ(r.velocity, 0.0) << "no samples";
    }
}

TEST(StationUncertainty, ZeroTotalGivesZeroNotNaN) {
    // Both stations are edges, so the sums over interior stations are empty and the total is 0,
    // although each station carries a discharge of 1.
    const IsoUncertainty iso = ComputeIsoUncertainty(MakeStations({{1, 1, 1}, {1, 1, 1}}), {});
    EXPECT_EQ(iso.overall, 0.0);
    EXPECT_EQ(iso.velocity, 0.0);
    const IsoUncertainty none = ComputeIsoUncertainty({}, {});
    EXPECT_EQ(none.stations, 0.0);
    const StatsUncertainty stats =
        ComputeStatsUncertainty(MakeStations({{1, 1, 0.5}, {1, 1, -0.5}}));
    EXPECT_EQ(stats.overall, 0.0);
    EXPECT_FALSE(std::isnan(stats.depth));
}

// The worked example of five stations.
TEST(StationUncertainty, StatsOfFiveStations) {
    const std::vector<StationUncertaintyStation> list = {
        {0.5, 0.25, 0.05}, {1.0, 2, 0.8}, {1.5, 3, 1.8}, {1.2, 1.8, 0.9}, {0.4, 0.1, 0.02}};
    const StatsUncertainty r = ComputeStatsUncertainty(MakeStations(list));
    // The estimator, written out.
    const double d[] = {0.5, 1.0, 1.5, 1.2, 0.4}, v[] = {0.2, 0.4, 0.6, 0.5, 0.2};
    double dd = 0, dv = 0;
    // Only the three interior stations have two neighbours. Their depth deviations are 0, -0.4 and
    // -0.25, so dd = 0.2225 and s_D = sqrt(2/9 x 0.2225) = 0.222361.
    for (int i = 1; i <= 3; ++i) {
        dd += Sq((d[i - 1] + d[i + 1]) / 2 - d[i]);
        dv += Sq((v[i - 1] + v[i + 1]) / 2 - v[i]);
    }
    const double sd = std::sqrt(2.0 / 3.0 / 3 * dd), sv = std::sqrt(2.0 / 3.0 / 3 * dv);
    EXPECT_NEAR(sd, 0.222361, 1e-6);
    EXPECT_NEAR(sv, 0.084984, 1e-6);
    double overall = 0, depth = 0, velocity = 0, q2 = 0, t = 0;
    for (int i = 0; i < 5; ++i) {
        const double q = list[size_t(i)].q;
        overall += Sq(q) * (Sq(0.005) + Sq(sd / d[i]) + Sq(sv / v[i]));
        depth += Sq(q) * Sq(sd / d[i]);
        velocity += Sq(q) * Sq(sv / v[i]);
        q2 += Sq(q);
        t += q;
    }
    EXPECT_NEAR(r.overall, std::sqrt(overall / Sq(t) + Sq(0.0025)), 1e-6);
    EXPECT_NEAR(r.overall, 0.139855, 1e-5);
    EXPECT_NEAR(r.depth, std::sqrt(depth / Sq(t)), 1e-6);
    EXPECT_NEAR(r.depth, 0.101490, 1e-5);
    EXPECT_NEAR(r.velocity, 0.096145, 1e-5);
    EXPECT_NEAR(r.width, std::sqrt(Sq(0.005) * q2 / Sq(t)), 1e-6);
    EXPECT_NEAR(r.width, 0.003034, 1e-6);
}

TEST(StationUncertainty, StatsEdgeCases) {
    // Depths 1, 2, 1: s_D = sqrt(2/3); the middle station's relative depth term is half of it.
    const StatsUncertainty three =
        ComputeStatsUncertainty(MakeStations({{1, 0, 0}, {2, 0, 1}, {1, 0, 0}}));
    EXPECT_NEAR(std::sqrt(2.0 / 3.0), 0.8165, 5e-5);
    EXPECT_NEAR(three.depth, std::sqrt(2.0 / 3.0) / 2, 1e-6);
    EXPECT_EQ(three.velocity, 0.0) << "area 0 counts with velocity 0";

    // One or two stations: no scatter terms.
    const StatsUncertainty two = ComputeStatsUncertainty(MakeStations({{1, 1, 1}, {2, 2, 3}}));
    EXPECT_EQ(two.depth, 0.0);
    EXPECT_EQ(two.velocity, 0.0);
    EXPECT_NEAR(two.overall, std::sqrt(Sq(0.005) * (1 + 9) / 16 + Sq(0.0025)), 1e-12);
}

TEST(StationUncertainty, StatsSkipsInactiveStationsAndReadsTheTrackReferenceRow) {
    const std::vector<StationUncertaintyStation> list = {{1, 1, 1}, {2, 2, 3}, {5, 1, 9}};
    std::vector<StationRecord> stations = MakeStations(list);
    stations[2].data.stationSetup.active = 0;
    const StatsUncertainty r = ComputeStatsUncertainty(stations);
    const StatsUncertainty two = ComputeStatsUncertainty(MakeStations({list[0], list[1]}));
    // Exact equality needs the third station dropped before any sum; if it counted, its discharge
    // of 9 would raise the total from 4 to 13.
    EXPECT_EQ(r.overall, two.overall);

    // Track reference 1 (bottom track) keeps the station area in row 3.
    std::vector<StationRecord> moved = MakeStations({{1, 0, 0}, {2, 0, 1}, {1, 0, 0}});
    // Row 0 keeps the area 0 that MakeStations wrote, so reading the wrong row would give velocity
    // 0 and fail the last check.
    for (StationRecord& s : moved) {
        StationUserSetupHead head = UserSetupHead(s.data);
        head.trackReference = 1;
        StoreUserSetupHead(head, s.data);
        SampleSurveyRow survey{};
        survey.areaInM3 = 1.0f;
        StoreBlock(survey, s.data.survey[3]);
    }
    moved[1].data.movingResult.totalInCms = 2.0;  // V = 2 between neighbours of 0
    const StatsUncertainty refRow = ComputeStatsUncertainty(moved);
    // s_V = sqrt(2/3 x 2^2) = 1.633. Only the middle station has discharge, so the term is 1.633 /
    // 2 = 0.8165.
    EXPECT_NEAR(refRow.velocity, std::sqrt(2.0 / 3.0 * Sq(2.0)) / 2, 1e-6);
}

}  // namespace
}  // namespace tessaro
