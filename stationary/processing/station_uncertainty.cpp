/*
 * Estimates the relative uncertainty of a section's discharge in two ways, both built from the
 * active stations. The ISO form combines table and formula terms with the scatter of each interior
 * station's own samples; the statistical form derives depth and velocity terms from how far
 * stations depart from their neighbours. Both weight each squared term by the station's squared
 * discharge, sum over the stations and divide by the squared total, so results are fractions of
 * the total discharge. Station order matters, because the end stations and the neighbours are
 * found by position in the list.
 */
#include "stationary/processing/station_uncertainty.h"

#include <algorithm>
#include <cmath>

#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

// Marks a velocity without a value. 32767 is exact in a double, so comparing with == is reliable.
constexpr double kStationUncertaintyInvalidVelocity = 32767.0;

double Square(double x) { return x * x; }

// An empty list gives 0, which lets StationVelocityTerm treat a station without valid cell speeds
// as speed 0 and skip the division.
double StationUncertaintyMean(const std::vector<double>& values) {
    if (values.empty()) return 0.0;
    double sum = 0;
    for (double v : values) sum += v;
    return sum / double(values.size());
}

// sqrt(sum / T²), 0 for a zero total.
double Relative(double sum, double total) {
    return total != 0 ? std::sqrt(sum / Square(total)) : 0.0;
}

// The station's area: "areaInM3" of the "Survey" row its track reference writes.
double StationArea(const StationRecord& r) {
    const int row = SurveyRowOfReference(UserSetupHead(r.data).trackReference);
    // Without a row the area is 0, and ComputeStatsUncertainty then takes velocity 0 instead of
    // dividing by it.
    if (row < 0) return 0.0;
    return LoadBlock<SampleSurveyRow>(r.data.survey[row]).areaInM3;
}

// The velocity term of one interior station: the scatter of its samples' averaged cell
// velocities against its mean cell speed, over its first c cells.
double StationVelocityTerm(const StationRecord& station, const StationSampleEntries& samples,
                           int32_t cells) {
    const StationSetup& setup = station.data.stationSetup;
    std::vector<const StationSampleEntry*> found;
    for (const StationSampleEntry& s : samples) {
        if (s.data.stationSetup.stationId == setup.stationId) found.push_back(&s);
    }
    // Takes at most the station's accepted count, from the front of the list. The clamp to 0
    // matters when invalid samples outnumber the count, since a negative difference would become a
    // huge size_t.
    const size_t used = std::min(
        found.size(),
        size_t(std::max(0, int(setup.stationSampleCount) - int(setup.stationInvalidSamples))));
    // The count must not be negative, as it sizes the vectors below; the caller passes positive
    // counts only.
    const int32_t c = std::min<int32_t>(cells, int32_t(kSampleCells));
    std::vector<double> s0(size_t(c), 0.0), s1(size_t(c), 0.0), speed;
    std::vector<double> series0, series1;
    for (int32_t k = 0; k < c; ++k) {
        series0.clear();
        series1.clear();
        for (size_t i = 0; i < used; ++i) {
            const StationSampleData& d = found[i]->data;
            if (d.avgVel[0][k] == kStationUncertaintyInvalidVelocity)
                continue;  // no value: not counted
            series0.push_back(d.avgVel[0][k]);
            series1.push_back(d.avgVel[1][k]);
        }
        // The scatter is taken per cell over time and averaged over the cells afterwards, so
        // differences in speed between depths do not count as scatter.
        s0[size_t(k)] = SampleStandardDeviation(series0);
        s1[size_t(k)] = SampleStandardDeviation(series1);
        const double v0 = station.profile.cellVelocity[0][k];
        const double v1 = station.profile.cellVelocity[1][k];
        if (v0 != kStationUncertaintyInvalidVelocity && v1 != kStationUncertaintyInvalidVelocity)
            speed.push_back(std::hypot(v0, v1));
    }
    // Must precede the division by the number of samples found.
    if (found.empty()) return 0.0;
    // Standard error of the mean, both components combined. Mean deviations of 0.03 and 0.04 m/s
    // with 25 samples found give sqrt(0.0025 / 25) = 0.01 m/s; at a mean speed of 0.5 m/s the term
    // is 0.02.
    const double e =
        std::sqrt((Square(StationUncertaintyMean(s0)) + Square(StationUncertaintyMean(s1))) /
                  double(found.size()));
    const double v = StationUncertaintyMean(speed);
    return v > 0 ? e / v : 0.0;
}

// (2/3) / (n - 2) x the squared differences of each interior value from the mean of its
// neighbours, square-rooted; 0 for fewer than three values.
double NeighbourScatter(const std::vector<double>& x) {
    const size_t n = x.size();
    if (n <= 2) return 0.0;
    double sum = 0;
    // A steady slope along the section cancels out, so only departures from it count. Values 1.0,
    // 1.3, 1.0 give one difference of 0.3 and a result of sqrt(2/3 x 0.09), about 0.245.
    for (size_t i = 1; i + 1 < n; ++i) sum += Square((x[i - 1] + x[i + 1]) * 0.5 - x[i]);
    return std::sqrt((2.0 / 3.0) / double(n - 2) * sum);
}

}  // namespace

// Looks the term up by cell count: 3 cells give 0.03, and counts of 11 or more share the last
// entry. Zero or fewer cells give 0, which also keeps the index in range.
double IsoCellTerm(int32_t cells) {
    constexpr double kTable[] = {0.075, 0.035, 0.03,  0.027, 0.025, 0.021,
                                 0.017, 0.013, 0.009, 0.005, 0.005};
    if (cells <= 0) return 0.0;
    return kTable[std::min<int32_t>(cells, 11) - 1];
}

// Falls as stations are added: 10 stations give about 0.042 and 20 about 0.023. Zero is handled
// apart because its negative power would be infinite.
double IsoStationsTerm(size_t stationCount) {
    return stationCount == 0 ? 0.0 : 0.32 * std::pow(double(stationCount), -0.88);
}

// Divides by n - 1, so fewer than two values return 0 instead of dividing by zero. Values 1, 2, 3
// give 1.
double SampleStandardDeviation(const std::vector<double>& values) {
    if (values.size() < 2) return 0.0;
    const double mean = StationUncertaintyMean(values);
    double sum = 0;
    for (double v : values) sum += Square(v - mean);
    return std::sqrt(sum / double(values.size() - 1));
}

IsoUncertainty ComputeIsoUncertainty(const std::vector<StationRecord>& stations,
                                     const StationSampleEntries& samples) {
    IsoUncertainty r;
    // An inactive station takes no part in the discharge, so none here either.
    std::vector<const StationRecord*> active;
    // The pointers refer into the caller's list and are used within this call only.
    for (const StationRecord& s : stations) {
        if (IsActive(s)) active.push_back(&s);
    }
    const size_t m = active.size();
    r.stations = IsoStationsTerm(m);
    r.instrument = kUncertaintyInstrument;
    double overall = 0, width = 0, depth = 0, cells = 0, velocity = 0, total = 0;
    // Skips the first and last active stations. Writing j + 1 < m avoids the unsigned wrap of m -
    // 1 for an empty list; with fewer than three active stations nothing is summed.
    for (size_t j = 1; j + 1 < m; ++j) {
        const StationRecord& s = *active[j];
        const StationMovingResult& moving = s.data.movingResult;
        const double q = moving.totalInCms;
        const int32_t c = moving.validCellCount;
        if (c > 0) {
            const double ud =
                moving.waterDepthInM > 0.3f ? kUncertaintyDepthDeep : kUncertaintyDepthShallow;
            const double up = IsoCellTerm(c);
            const double uv = StationVelocityTerm(s, samples, c);
            const double q2 = Square(q);
            // The velocity term is divided by c, as the scatter averages out over the cells.
            // Squared discharge weights make large stations dominate: discharges 1 and 3 with the
            // same term u give sqrt(10 / 16) u, about 0.79 u.
            overall += q2 * (Square(kUncertaintyWidth) + Square(ud) + Square(up) + Square(uv) / c);
            width += q2 * Square(kUncertaintyWidth);
            depth += q2 * Square(ud);
            cells += q2 * Square(up);
            velocity += q2 * Square(uv) / c;
        }
        // Counted even for a station without valid cells, so its discharge still enters the
        // divisor.
        total += q;
    }
    // Also reached when opposite flows cancel exactly; the result then carries just the station
    // and instrument terms set above.
    if (total == 0) return r;
    // The instrument and station-count terms are already relative to the whole section, so they
    // are added outside the division.
    r.overall = std::sqrt(overall / Square(total) + Square(r.instrument) + Square(r.stations));
    r.width = Relative(width, total);
    r.depth = Relative(depth, total);
    r.cells = Relative(cells, total);
    r.velocity = Relative(velocity, total);
    return r;
}

StatsUncertainty ComputeStatsUncertainty(const std::vector<StationRecord>& stations) {
    StatsUncertainty r;
    r.instrument = kUncertaintyInstrument;
    std::vector<double> d, v, q;
    for (const StationRecord& s : stations) {
        if (!IsActive(s)) continue;  // as the section recomputation skips it
        const double area = StationArea(s);
        const double discharge = s.data.movingResult.totalInCms;
        // The three lists grow together, so index i means the same station in each. Unlike the ISO
        // form, the first and last active stations are included.
        d.push_back(s.data.movingResult.waterDepthInM);
        q.push_back(discharge);
        v.push_back(area != 0 ? discharge / area : 0.0);
    }
    const double sd = NeighbourScatter(d);
    const double sv = NeighbourScatter(v);
    double overall = 0, width = 0, depth = 0, velocity = 0, total = 0;
    for (size_t i = 0; i < q.size(); ++i) {
        // The scatter is one absolute figure for the section, made relative by each station's own
        // depth: 0.1 m is 0.05 at 2 m and 0.2 at 0.5 m. Zero depth adds no term.
        const double rd = d[i] > 0 ? sd / d[i] : 0.0;
        // An upstream station's velocity is as uncertain as a downstream one's.
        const double rv = v[i] != 0 ? sv / std::fabs(v[i]) : 0.0;
        const double q2 = Square(q[i]);
        overall += q2 * (Square(kUncertaintyWidth) + Square(rd) + Square(rv));
        width += q2 * Square(kUncertaintyWidth);
        depth += q2 * Square(rd);
        velocity += q2 * Square(rv);
        total += q[i];
    }
    if (total == 0) return r;
    r.overall = std::sqrt(overall / Square(total) + Square(r.instrument));
    r.width = Relative(width, total);
    r.depth = Relative(depth, total);
    r.velocity = Relative(velocity, total);
    return r;
}

}  // namespace tessaro
