// The Stats estimate with an upstream station, and a deactivated station in both
// estimates, against the budget formulas worked here:
//
// Stats: V_i = Q_i / A_i; s_D = sqrt(2/3 / (n - 2) x sum_{i=1..n-2} ((D_{i-1} + D_{i+1}) / 2
// - D_i)^2), s_V likewise; r_D = s_D / D_i, r_V = s_V / |V_i| (0 for V_i = 0); overall
// sqrt(sum Q_i^2 (0.005^2 + r_D^2 + r_V^2) / (sum Q_i)^2 + 0.0025^2).
//
// ISO: over the interior stations j, with u_d (0.005 deeper than 0.3 m, else 0.015) and the
// cells term u_p, overall sqrt(sum q_j^2 (0.005^2 + u_d^2 + u_p^2 + u_v^2 / c_j) / (sum q_j)^2
// + 0.0025^2 + (0.32 m^-0.88)^2), m the number of stations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "processing/sample_blocks.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/processing/station_uncertainty.h"

namespace tessaro {
namespace {

double UncertaintyCasesSq(double x) { return x * x; }

struct UncertaintyCasesStation {
    double depth, area, q;
    int32_t cells = 0;
};

std::vector<StationRecord> UncertaintyCasesStations(
    const std::vector<UncertaintyCasesStation>& list) {
    std::vector<StationRecord> out;
    for (size_t i = 0; i < list.size(); ++i) {
        StationRecord r;
        r.data.movingResult.waterDepthInM = float(list[i].depth);
        r.data.movingResult.totalInCms = list[i].q;
        r.data.movingResult.validCellCount = list[i].cells;
        SampleSurveyRow survey{};
        survey.areaInM3 = float(list[i].area);
        StoreBlock(survey, r.data.survey[0]);
        r.data.stationSetup.stationId = uint16_t(i + 1);
        out.push_back(r);
    }
    return out;
}

// Four stations, the third an eddy running upstream: D = 1, 2, 2, 1 m, A = 1, 4, 4, 1 m²,
// Q = 0.5, 2.4, -0.4, 0.4 m³/s, so V = 0.5, 0.6, -0.1, 0.4 m/s.
TEST(StationUncertaintyCases, StatsCountsAnUpstreamStationByItsSpeed) {
    const double d[] = {1, 2, 2, 1}, v[] = {0.5, 0.6, -0.1, 0.4}, q[] = {0.5, 2.4, -0.4, 0.4};
    const StatsUncertainty r = ComputeStatsUncertainty(
        UncertaintyCasesStations({{1, 1, 0.5}, {2, 4, 2.4}, {2, 4, -0.4}, {1, 1, 0.4}}));
    // s_D = sqrt(2/3 / 2 x ((1 + 2) / 2 - 2)^2 + ((2 + 1) / 2 - 2)^2) = sqrt(1/6) = 0.408248
    const double sd = std::sqrt(2.0 / 3.0 / 2 * (0.25 + 0.25));
    // s_V = sqrt(2/3 / 2 x (((0.5 - 0.1) / 2 - 0.6)^2 + ((0.6 + 0.4) / 2 + 0.1)^2))
    //     = sqrt(1/3 x (0.16 + 0.36)) = 0.416333
    const double sv = std::sqrt(2.0 / 3.0 / 2 * (0.16 + 0.36));
    EXPECT_NEAR(sd, 0.408248, 1e-6);
    EXPECT_NEAR(sv, 0.416333, 1e-6);
    double overall = 0, depth = 0, velocity = 0, t = 0;
    for (int i = 0; i < 4; ++i) {
        const double rd = sd / d[i], rv = sv / std::fabs(v[i]);
        overall += UncertaintyCasesSq(q[i]) *
                   (UncertaintyCasesSq(0.005) + UncertaintyCasesSq(rd) + UncertaintyCasesSq(rv));
        depth += UncertaintyCasesSq(q[i]) * UncertaintyCasesSq(rd);
        velocity += UncertaintyCasesSq(q[i]) * UncertaintyCasesSq(rv);
        t += q[i];
    }
    // The upstream station's velocity part: Q^2 (s_V / |V|)^2 = A^2 s_V^2 = 16 x 0.173333
    EXPECT_NEAR(UncertaintyCasesSq(q[2]) * UncertaintyCasesSq(sv / 0.1), 16 * 0.52 / 3, 1e-9);
    EXPECT_NEAR(r.velocity, std::sqrt(velocity) / t, 1e-9 * r.velocity);
    EXPECT_NEAR(r.depth, std::sqrt(depth) / t, 1e-9 * r.depth);
    EXPECT_NEAR(r.overall, std::sqrt(overall / UncertaintyCasesSq(t) + UncertaintyCasesSq(0.0025)),
                1e-9 * r.overall);
}

// Five stations, the middle one deactivated with the discharge it had when it was active.
// Neither estimate may see it: the section is edge, 1 m, 0.25 m, edge.
TEST(StationUncertaintyCases, ADeactivatedStationTakesNoPartInEitherEstimate) {
    const std::vector<UncertaintyCasesStation> all = {
        {0.4, 0.2, 0.1}, {1.0, 2, 1.0, 5}, {2.0, 4, 7.0, 10}, {0.25, 1, 2.0, 2}, {0.3, 0.3, 0.2}};
    std::vector<StationRecord> stations = UncertaintyCasesStations(all);
    stations[2].data.stationSetup.active = 0;

    const IsoUncertainty iso = ComputeIsoUncertainty(stations, {});
    // m = 4 active stations; interior: q = 1.0 (1 m deep: u_d 0.005, 5 cells: u_p 0.025)
    // and q = 2.0 (0.25 m: u_d 0.015, 2 cells: u_p 0.035); no samples, so u_v = 0; T = 3.
    const double m = 0.32 * std::pow(4.0, -0.88);
    const double sum =
        1.0 * (UncertaintyCasesSq(0.005) + UncertaintyCasesSq(0.005) + UncertaintyCasesSq(0.025)) +
        4.0 * (UncertaintyCasesSq(0.005) + UncertaintyCasesSq(0.015) + UncertaintyCasesSq(0.035));
    EXPECT_NEAR(iso.stations, m, 1e-12);
    EXPECT_NEAR(iso.overall,
                std::sqrt(sum / 9 + UncertaintyCasesSq(0.0025) + UncertaintyCasesSq(m)), 1e-9);
    EXPECT_NEAR(iso.depth,
                std::sqrt((UncertaintyCasesSq(0.005) + 4 * UncertaintyCasesSq(0.015)) / 9), 1e-9);
    EXPECT_NEAR(iso.cells,
                std::sqrt((UncertaintyCasesSq(0.025) + 4 * UncertaintyCasesSq(0.035)) / 9), 1e-9);

    // Stats: the estimate of the four active stations.
    // D = 0.4, 1.0, 0.25, 0.3; V = 0.5, 0.5, 2.0, 0.6667.
    const double d[] = {0.4, 1.0, 0.25, 0.3}, v[] = {0.5, 0.5, 2.0, 0.2 / 0.3},
                 q[] = {0.1, 1.0, 2.0, 0.2};
    double dd = 0, dv = 0;
    for (int i = 1; i <= 2; ++i) {
        dd += UncertaintyCasesSq((d[i - 1] + d[i + 1]) / 2 - d[i]);
        dv += UncertaintyCasesSq((v[i - 1] + v[i + 1]) / 2 - v[i]);
    }
    const double sd = std::sqrt(2.0 / 3.0 / 2 * dd), sv = std::sqrt(2.0 / 3.0 / 2 * dv);
    double overall = 0, t = 0;
    for (int i = 0; i < 4; ++i) {
        overall +=
            UncertaintyCasesSq(q[i]) * (UncertaintyCasesSq(0.005) + UncertaintyCasesSq(sd / d[i]) +
                                        UncertaintyCasesSq(sv / v[i]));
        t += q[i];
    }
    const StatsUncertainty stats = ComputeStatsUncertainty(stations);
    EXPECT_NEAR(stats.overall,
                std::sqrt(overall / UncertaintyCasesSq(t) + UncertaintyCasesSq(0.0025)),
                1e-6 * stats.overall);
}

}  // namespace
}  // namespace tessaro
