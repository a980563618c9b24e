/*
 * Computes the discharge of a section from its stations by the mid-section and the mean-section
 * method. The two ComputeStation functions work live, knowing only the previous station; the two
 * Recompute functions go through the whole list again, where the next active station is known too.
 * In both, velocities are rotated to the section first, then width, depth and corrected normal
 * velocity give a station's discharge, which is added to the running totals carried from the
 * previous station. A recomputation finally copies the results into the record's stored blocks.
 */
#include "stationary/processing/station_discharge.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "processing/transect_summary_fill.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

// Locations and setup depths count 10000 to the metre: 25000 is 2.5 m.
constexpr double kLocationToMetres = 0.0001;
constexpr double kDegreesToRadiansStation = 0.0174532925199433;
constexpr double kRadiansToDegreesStation = 57.29577951308232;
constexpr float kThetaEarlyFirmware = 1.5707964f;  // pi / 2
constexpr float kThetaLateFirmware = 4.712389f;    // 3 pi / 2
constexpr int8_t kStationDischargeFirmwareV = 'V';

int32_t Location(const StationRecord& r) { return r.data.stationSetup.midLocationInTNTHMM; }

// |a - b| in metres, the difference taken in 64 bits.
double Distance(int32_t a, int32_t b) {
    return double(std::llabs(int64_t(a) - int64_t(b))) * kLocationToMetres;
}

// a + (b - a) / 2, the halving truncated toward zero.
int32_t Halfway(int32_t a, int32_t b) {
    // For an odd difference the result depends on the argument order: from 5 to 0 it is 3, from 0
    // to 5 it is 2. The panel code passes the earlier station first for both the end of one panel
    // and the start of the next, so the two meet exactly.
    return int32_t(int64_t(a) + (int64_t(b) - int64_t(a)) / 2);
}

// s + (s - p) / 2: half a panel beyond s, away from p.
int32_t HalfBeyond(int32_t p, int32_t s) {
    // With p at 100000 and s at 140000 the result is 160000. It stands in for the midpoint to a
    // next station that is not there.
    return int32_t(int64_t(s) + (int64_t(s) - int64_t(p)) / 2);
}

float CorrectionFactor(const StationRecord& r) {
    return r.data.stationSetup.velocityCorrectionFactor;
}

// Only the water under the cover carries flow: 3.0 m of water with a cover down to 0.4 m leaves
// 2.6 m.
double EffectiveDepth(const StationRecord& r) {
    return double(r.profile.waterDepth) - double(GetIceCoverDepth(r.data.stationSetup));
}

// The section-normal component of a rotated pair.
double Normal(const float pair[2]) { return pair[1]; }

// A station's section-normal mean velocity corrected by its own factor: the velocity it
// brings into a panel or lends to an edge.
double CorrectedNormal(const StationRecord& r) {
    return double(CorrectionFactor(r)) * Normal(r.profile.stationResult.rotatedMean);
}

// The running total starts at 0 on a station without a predecessor, whose own q is not added;
// later stations add theirs to the previous total. The flow angle needs the rotated mean, so the
// rotation has to come before this call.
void SetTotals(StationRecord& s, const StationRecord* previous, double q) {
    StationMeasurement& m = s.data.stationMeasurement;
    m.totalDischarge = previous ? previous->data.stationMeasurement.totalDischarge + q : 0.0;
    s.profile.sectionResult.totalQ = m.totalDischarge;
    s.profile.sectionResult.flowAngle = FlowAngle(s.profile.stationResult.rotatedMean);
}

// The live panel bounds of both methods.
void SetLivePanelBounds(const StationRecord* p, StationRecord& s) {
    StationSetup& setup = s.data.stationSetup;
    const int32_t x = Location(s);
    if (!IsIslandEdge(s)) {
        if (p) {
            // Panels are chained: this one starts where the previous one ended, and its end is a
            // guess until a next station exists. Stations at 10 m and 14 m give an end at 16 m.
            setup.startLocationInTNTHMM = p->data.stationSetup.endLocationInTNTHMM;
            setup.endLocationInTNTHMM = IsBankEdge(s) ? x : HalfBeyond(Location(*p), x);
        } else {
            setup.startLocationInTNTHMM = setup.endLocationInTNTHMM = x;
        }
        return;
    }
    // An island edge without a previous station keeps the bounds it has.
    if (!p) return;
    // The second edge of an island gets an empty panel, as the water beyond it is not yet
    // measured; the first edge closes the panel that began halfway from the last station.
    if (IsIslandEdge(*p)) {
        setup.startLocationInTNTHMM = setup.endLocationInTNTHMM = x;
    } else {
        setup.endLocationInTNTHMM = x;
        setup.startLocationInTNTHMM = Halfway(Location(*p), x);
    }
}

// The section time (when the edge has none), the instrument (when it has none) and the
// rated discharge an edge takes from its water-side neighbour.
void TakeNeighbourTime(StationRecord& s, const StationRecord* p, const StationRecord* n) {
    const StationRecord* from = nullptr;
    // A bank edge takes values only when it has a neighbour on exactly one side. The first edge of
    // an island looks back to the previous station, the second one forward to the next, so neither
    // copies from the other.
    if (IsBankEdge(s)) {
        if (p && !n) from = p;
        else if (n && !p) from = n;
    } else if (IsIslandEdge(s) && p) {
        from = IsIslandEdge(*p) ? n : p;
    }
    if (!from) return;
    // An edge entered with a time of its own keeps it (its date and time are shown and
    // exported); only one without takes the neighbour's.
    if (s.data.sampleTime == 0) s.data.sampleTime = from->data.sampleTime;
    // An edge is not profiled: one without frequencies of its own (an empty system block)
    // takes its neighbour's transducers, so its water profiling names the instrument's
    // frequency (its profile type stays an edge's).
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(s.data.system);
    constexpr size_t kFrequencies = sizeof system.frequency / sizeof system.frequency[0];
    bool none = true;
    for (size_t k = 0; k < kFrequencies; ++k) none = none && system.frequency[k] == 0;
    if (none) {
        const SampleSystemBlock neighbour = LoadBlock<SampleSystemBlock>(from->data.system);
        for (size_t k = 0; k < kFrequencies; ++k) system.frequency[k] = neighbour.frequency[k];
        StoreBlock(system, s.data.system);
        s.data.adpProfile.transducerType = from->data.adpProfile.transducerType;
    }
    // Unlike the time and the frequencies, the rated discharge is replaced even when the edge has
    // one.
    StationUserSetupHead head = UserSetupHead(s.data);
    head.ratedDischarge = UserSetupHead(from->data).ratedDischarge;
    StoreUserSetupHead(head, s.data);
}

// The neighbour whose velocity an unmeasurable edge borrows, or null.
const StationRecord* BorrowedNeighbour(const StationRecord& s, const StationRecord* p,
                                       const StationRecord* n) {
    // An edge with no depth entered has no area to carry flow, so there is nothing to borrow for.
    if (s.data.stationSetup.userWaterDepthInTNTHMM == 0) return nullptr;
    if (IsBankEdge(s)) {
        if (p && !n) return p;
        if (!p && n) return n;
        return nullptr;
    }
    if (IsIslandEdge(s) && p) return IsIslandEdge(*p) ? n : p;
    return nullptr;
}

// Multiplies width, correction factor, normal velocity and height for each of the three layers and
// adds them up. An edge with a usable neighbour then has this result replaced by one made from the
// neighbour's velocity. The panel bounds must already be set, because an island edge takes its
// width from them.
void RecomputeMidStation(StationRecord& s, const StationRecord* p, const StationRecord* n) {
    StationMeasurement& m = s.data.stationMeasurement;
    ResultBlock& station = s.profile.stationResult;
    const double cf = CorrectionFactor(s);
    const double w = ComputeStationWidthMid(p, s, n);
    const double d = EffectiveDepth(s);
    m.stationWidth = float(w);
    m.stationDepth = float(d);
    station.area = float(d * w);
    s.profile.sectionResult.area = station.area;
    station.topQ = w * cf * Normal(station.rotatedTop) * s.profile.topHeight;
    station.middleQ = w * cf * Normal(station.rotatedMiddle) * s.profile.middleHeight;
    station.bottomQ = w * cf * Normal(station.rotatedBottom) * s.profile.bottomHeight;
    station.totalQ = station.topQ + station.middleQ + station.bottomQ;
    m.stationMeanSpeed = station.totalQ == 0 ? 0.0f : float(cf * Normal(station.rotatedMean));
    if (const StationRecord* x = BorrowedNeighbour(s, p, n)) {
        // The neighbour's velocity with its own factor, then the edge's factor on top.
        const double v = cf * CorrectedNormal(*x);
        // With an edge factor of 0.7, a neighbour at 0.5 m/s with factor 1 and an area of 2 m², v
        // is 0.35 and the discharge 0.7 m³/s.
        station.middleQ = v * station.area;
        station.totalQ = station.middleQ;
        m.stationMeanSpeed = station.totalQ == 0 ? 0.0f : float(v);
    }
}

// Treats the water between the previous station and this one as one panel: mean depth times
// distance times mean velocity. Depths of 2 and 3 m, 4 m apart, with velocities 0.5 and 0.7 m/s
// give 2.5 x 4 x 0.6 = 6 m³/s.
void RecomputeMeanStation(StationRecord& s, const StationRecord* p) {
    StationMeasurement& m = s.data.stationMeasurement;
    ResultBlock& station = s.profile.stationResult;
    const double a = ComputeStationWidthMean(p, s);
    const double e = ComputeMeanDepth(p, s);
    m.stationWidth = float(a);
    m.stationDepth = float(e);
    station.area = float(e * a);
    s.profile.sectionResult.area = station.area;
    const double g = ComputeMeanVelocity(p, s);
    // The panel's discharge is not split by layer; it is booked whole as the middle part, so the
    // layer sum in AccumulateSection still yields it.
    station.topQ = station.bottomQ = 0;
    station.middleQ = g * (e * a);
    station.totalQ = station.middleQ;
    m.stationMeanSpeed = station.totalQ == 0 ? 0.0f : float(g);
}

// Runs one pass over the active stations in list order, with the method's own step passed in. The
// order matters, as each station builds on the finished totals of the one before.
template <class Station>
void RecomputeSection(std::vector<StationRecord>& stations, Station computeStation) {
    const StationRecord* previous = nullptr;
    const int count = int(stations.size());
    // Every station's velocities first: an edge may borrow the next station's before
    // that station's turn, and the result must not depend on what the records held.
    for (StationRecord& s : stations) {
        if (IsActive(s)) RotateLayerVelocities(s);
    }
    for (int i = 0; i < count; ++i) {
        StationRecord& s = stations[size_t(i)];
        // An inactive station is skipped and never becomes the previous one, so the panels of its
        // neighbours meet across it.
        if (!IsActive(s)) continue;
        const int nextIndex = FindNextActiveStation(stations, i + 1);
        const StationRecord* next = nextIndex >= 0 ? &stations[size_t(nextIndex)] : nullptr;
        // Comes before the method's step because the mid-section width of an island edge is read
        // from these bounds.
        SetPanelBounds(previous, s, next);
        computeStation(s, previous, next);
        TakeNeighbourTime(s, previous, next);
        // Needs the station's area and layer discharges from the step above, and supplies the
        // section total that the shares below divide.
        AccumulateSection(s.profile, previous ? &previous->profile : nullptr);
        ComputeStationShares(s);
        CopyResultsToRecord(s);
        previous = &s;
    }
}

// The section totals of a configuration block as a transect-summary slot takes them.
SummarySlotSource SummarySlotOfBlock(const StationConfigurationBlock& b) {
    // The values are matched by position, so their order has to follow the members of
    // SummarySlotSource.
    const ResultBlock& r = b.sectionResult;
    return {r.leftQ, r.rightQ, r.topQ, r.middleQ, r.bottomQ, r.totalQ,
            r.area,  b.track.endTrackDistance, b.track.distanceMadeGood};
}

}  // namespace

float GetIceCoverDepth(const StationSetup& setup) {
    const uint32_t ice = setup.iceDepthInTNTHMM, slush = setup.slushDepthInTNTHMM;
    if (setup.surfaceType >= 2) {
        if (ice > 0 || slush > 0) return float(std::max(ice, slush) * kLocationToMetres);
        return 0.0f;
    }
    // Slush is ignored for this type: ice at 3000 and slush at 5000 give 0.3 m here, but 0.5 m for
    // type 2.
    if (setup.surfaceType == 1 && setup.iceDepthInTNTHMM > 0)
        return float(setup.iceDepthInTNTHMM * kLocationToMetres);
    return 0.0f;
}

// Turns the clockwise compass azimuth into a counter-clockwise angle from the first velocity axis:
// azimuth 30 gives 60 degrees, and azimuth 90 gives 0, where the second velocity component is
// already the normal one.
float SectionAngle(const StationRecord& station) {
    if (station.data.stationSetup.enableCompass != 0) {
        const double azimuth = UserSetupHead(station.data).taglineAzimuth * 0.01;
        return float((90.0 - azimuth) * kDegreesToRadiansStation);
    }
    // Without the compass the first velocity component lies across the section, and the letter
    // decides its sign: with pi / 2 the normal velocity is minus that component, with 3 pi / 2 it
    // is plus.
    return FirmwareLetter(station.data) >= kStationDischargeFirmwareV ? kThetaLateFirmware
                                                                      : kThetaEarlyFirmware;
}

// Fills the rotated pairs of both result blocks from the unrotated layer velocities. The sources
// are not changed, so calling it again gives the same result.
void RotateLayerVelocities(StationRecord& station) {
    const float theta = SectionAngle(station);
    const float c = std::cos(theta), s = std::sin(theta);
    StationProfile& p = station.profile;
    const float* from[4] = {p.meanVelocity, p.topVelocity, p.middleVelocity, p.bottomVelocity};
    for (ResultBlock* block : {&p.stationResult, &p.sectionResult}) {
        float* to[4] = {block->rotatedMean, block->rotatedTop, block->rotatedMiddle,
                        block->rotatedBottom};
        for (int k = 0; k < 4; ++k) {
            const float a = from[k][0], b = from[k][1];
            to[k][0] = a * c + b * s;
            to[k][1] = b * c - a * s;
        }
    }
}

// Gives the deviation from the section's normal in degrees, from -90 to 90. Flow straight through
// is 0 in either direction: (0, 1) gives 90 - 90 and (0, -1) gives -90 + 90. The pair (1, 1) gives
// 45 and (-1, 1) gives -45.
float FlowAngle(const float rotated[2]) {
    const float vt = rotated[0], vn = rotated[1];
    // Still water has no direction; atan2 would return 0 for it and the formula below 90 degrees.
    if (vt == 0 && vn == 0) return 0.0f;
    const double angle =
        double(float(std::atan2(double(vn), double(vt)))) * kRadiansToDegreesStation;
    return float(vn < 0 ? angle + 90.0 : 90.0 - angle);
}

// The live form of the mid-section method, with no next station to look at. A later recomputation
// replaces its width by half the distance between both neighbours, so the live figure is
// provisional.
void ComputeStationMidSection(StationRecord& s, const StationRecord* p) {
    // Has to come first: the width of an island edge below is the distance between these bounds.
    SetLivePanelBounds(p, s);
    const StationSetup& setup = s.data.stationSetup;
    StationMeasurement& m = s.data.stationMeasurement;
    ResultBlock& station = s.profile.stationResult;
    const int32_t x = Location(s);
    double w = 0;
    if (IsIslandEdge(s)) {
        w = Distance(setup.endLocationInTNTHMM, setup.startLocationInTNTHMM);
    } else if (IsBankEdge(s)) {
        // A bank edge owns half the way to its neighbour. As the first station it measures from
        // location 0, so an edge at 2 m gets a width of 1 m.
        w = (p ? Distance(x, Location(*p)) : Distance(x, 0)) * 0.5;
    } else if (p) {
        // The whole distance back, as if the next station will follow at the same spacing:
        // stations at 10 m and 20 m give 10 m.
        w = Distance(x, Location(*p));
    }
    const double d = EffectiveDepth(s);
    m.stationWidth = float(w);
    m.stationDepth = float(d);
    s.profile.sectionResult.area = float(d * w);
    // The layer velocities used below are the rotated ones, so this must stay ahead of the
    // discharge.
    RotateLayerVelocities(s);
    const double cf = CorrectionFactor(s);
    const double q = w * cf *
                     (Normal(station.rotatedTop) * s.profile.topHeight +
                      Normal(station.rotatedMiddle) * s.profile.middleHeight +
                      Normal(station.rotatedBottom) * s.profile.bottomHeight);
    m.stationDischarge = q;
    station.totalQ = q;
    m.stationMeanSpeed = q == 0 ? 0.0f : float(Normal(station.rotatedMean) * cf);
    // Sets the section total from which the next call takes the percentage.
    SetTotals(s, p, q);
    ComputeStationShares(s);
}

// The live form of the mean-section method. Its panel lies wholly between two known stations, so a
// next station would not change the width or the discharge. The previous station must have been
// rotated already, since its normal velocity is read as well.
void ComputeStationMeanSection(StationRecord& s, const StationRecord* p) {
    SetLivePanelBounds(p, s);
    StationMeasurement& m = s.data.stationMeasurement;
    ResultBlock& station = s.profile.stationResult;
    const double a = ComputeStationWidthMean(p, s);
    const double e = ComputeMeanDepth(p, s);
    const double area = e * a;
    m.stationWidth = float(a);
    m.stationDepth = float(e);
    s.profile.sectionResult.area = float(area);
    RotateLayerVelocities(s);
    const double g = ComputeMeanVelocity(p, s);
    const double q = g * area;
    m.stationDischarge = q;
    station.totalQ = q;
    m.stationMeanSpeed = q == 0 ? 0.0f : float(g);
    SetTotals(s, p, q);
    ComputeStationShares(s);
}

// Sets the bounds with both neighbours known: stations at 10, 14 and 20 m give the middle one 12
// to 17 m. A null neighbour means there is no active station on that side.
void SetPanelBounds(const StationRecord* p, StationRecord& s, const StationRecord* n) {
    StationSetup& setup = s.data.stationSetup;
    const int32_t x = Location(s);
    if (IsIslandEdge(s)) {
        if (!p) return;
        if (!IsIslandEdge(*p)) {
            // The first edge of an island ends its panel at the edge itself, since no water
            // follows.
            setup.endLocationInTNTHMM = x;
            setup.startLocationInTNTHMM = Halfway(Location(*p), x);
            return;
        }
        p = nullptr;  // after an island edge: as if there were no previous station
    }
    if (!p) {
        setup.startLocationInTNTHMM = x;
        setup.endLocationInTNTHMM = n ? Halfway(x, Location(*n)) : x;
        return;
    }
    setup.startLocationInTNTHMM = Halfway(Location(*p), x);
    if (n) {
        setup.endLocationInTNTHMM = Halfway(x, Location(*n));
    } else if (IsBankEdge(s)) {
        setup.endLocationInTNTHMM = x;
    } else {
        // The last station of a section not yet closed by a bank edge reaches as far beyond itself
        // as halfway back.
        setup.endLocationInTNTHMM = HalfBeyond(Location(*p), x);
    }
}

double ComputeStationWidthMid(const StationRecord* p, const StationRecord& s,
                              const StationRecord* n) {
    const StationSetup& setup = s.data.stationSetup;
    const int32_t x = Location(s);
    // Read from the stored bounds, so SetPanelBounds or its live counterpart must have run for
    // this station.
    if (IsIslandEdge(s)) return Distance(setup.endLocationInTNTHMM, setup.startLocationInTNTHMM);
    if (IsBankEdge(s)) {
        // Half the distance, because the neighbouring station's own panel covers the other half:
        // with an edge at 0 and stations at 4 and 8 m, the edge gets 2 m and the station at 4 m
        // gets 4 m.
        if (p) return Distance(x, Location(*p)) * 0.5;
        if (n) return Distance(Location(*n), x) * 0.5;
        return Distance(x, 0) * 0.5;
    }
    if (!p) return 0.0;
    if (n) return Distance(Location(*n), Location(*p)) * 0.5;
    // Equals the distance between the bounds that SetPanelBounds gives such a station, half a
    // spacing on each side.
    return Distance(x, Location(*p));
}

double ComputeStationWidthMean(const StationRecord* p, const StationRecord& s) {
    // Between the two edges of an island there is no water, so that panel has no width; the mean
    // depth and the mean velocity make the same exception.
    if (!p || (IsIslandEdge(s) && IsIslandEdge(*p))) return 0.0;
    return Distance(Location(s), Location(*p));
}

double ComputeMeanDepth(const StationRecord* p, const StationRecord& s) {
    if (!p || (IsIslandEdge(s) && IsIslandEdge(*p))) return 0.0;
    // Edges count with their own depth here: a bank of depth 0 beside a station of 2 m gives 1 m.
    return (EffectiveDepth(s) + EffectiveDepth(*p)) * 0.5;
}

double ComputeMeanVelocity(const StationRecord* p, const StationRecord& s) {
    if (!p || (IsIslandEdge(s) && IsIslandEdge(*p))) return 0.0;  // no panel, or the island
    // Each vertical's velocity with its own factor; at a bank or island edge it is 0.
    const auto vertical = [](const StationRecord& r) {
        return IsBankEdge(r) || IsIslandEdge(r) ? 0.0 : CorrectedNormal(r);
    };
    return (vertical(s) + vertical(*p)) * 0.5;
}

// Rebuilds the section totals from the previous station's and adds this station's layers. As it
// starts from the previous block each time, repeating it for the same station does not count the
// flow twice.
void AccumulateSection(StationProfile& profile, const StationProfile* previous) {
    ResultBlock& section = profile.sectionResult;
    const ResultBlock& station = profile.stationResult;
    // Saved because the assignment below overwrites the whole block. The area stays that of this
    // station's panel, while the layer discharges are running sums.
    const float area = section.area;
    section = previous ? previous->sectionResult : ResultBlock{};
    section.area = area;
    // The bank discharges replace the carried values; they are not summed from station to station.
    section.leftQ = station.leftQ;
    section.rightQ = station.rightQ;
    section.topQ += station.topQ;
    section.middleQ += station.middleQ;
    section.bottomQ += station.bottomQ;
    // The weight for the velocity sums, which use the unrotated mean velocity.
    const double q = station.topQ + station.middleQ + station.bottomQ;
    for (int k = 0; k < 2; ++k)
        section.weightedVelocitySum[k] += float(q * profile.meanVelocity[k]);
    section.flowAngle = FlowAngle(station.rotatedMean);
    section.totalQ =
        section.rightQ + section.leftQ + section.topQ + section.middleQ + section.bottomQ;
}

void ComputeStationShares(StationRecord& s) {
    StationProfile& p = s.profile;
    const double rated = UserSetupHead(s.data).ratedDischarge;
    const double percent = p.sectionResult.totalQ * 100.0 / rated;
    // Dividing by a zero rating gives infinity or NaN, which must not reach the stored value. A
    // total of 45 against a rating of 50 gives 90 percent.
    p.percentRatedDischarge = rated != 0 && std::isfinite(percent) ? float(percent) : 0.0f;
    const double boat = std::hypot(p.track.referenceVelocity[0], p.track.referenceVelocity[1]);
    p.boatWaterSpeedRatio = p.waterSpeed != 0 ? float(boat / double(p.waterSpeed)) : 0.0f;
}

// Writes the processed profile back into the raw sample record, so that the stored blocks agree
// with the results. It runs last in a recomputation because it copies totals and shares as they
// stand.
void CopyResultsToRecord(StationRecord& r) {
    StationSampleData& data = r.data;
    const StationProfile& p = r.profile;
    const ResultBlock& section = p.sectionResult;
    // Back to ten thousandths of a metre: 2.5 m is stored as 25000, rounded rather than cut.
    data.waterDepth = int32_t(std::lround(double(p.waterDepth) * 10000.0));

    const int row = SurveyRowOfReference(UserSetupHead(data).trackReference);
    // A reference without a survey row skips that block only; the remaining results are still
    // written.
    if (row >= 0) {
        SampleSurveyRow survey = LoadBlock<SampleSurveyRow>(data.survey[row]);
        const StationTrack& track = p.track;
        survey.areaInM3 = section.area;
        survey.topInCms = float(section.topQ);
        survey.midInCms = float(section.middleQ);
        survey.botInCms = float(section.bottomQ);
        survey.totalInCms = float(section.totalQ);
        survey.leftInCms = float(section.leftQ);
        survey.rightInCms = float(section.rightQ);
        std::copy_n(section.rotatedMean, 2, survey.rotatedMeanVel);
        std::copy_n(section.rotatedTop, 2, survey.rotatedTopVel);
        std::copy_n(section.rotatedMiddle, 2, survey.rotatedMidVel);
        std::copy_n(section.rotatedBottom, 2, survey.rotatedBotVel);
        survey.boatSpeed =
            float(std::sqrt(track.referenceVelocity[0] * track.referenceVelocity[0] +
                            track.referenceVelocity[1] * track.referenceVelocity[1]));
        survey.waterSpeed = p.waterSpeed;
        std::copy_n(p.meanVelocity, 2, survey.meanFlowVel);
        survey.meanFlowAngle = section.flowAngle;
        survey.startTrackDist = track.startTrackDistance;
        survey.endTrackDist = track.endTrackDistance;
        survey.trackDmg = track.distanceMadeGood;
        std::copy_n(track.startPosition, 2, survey.startPosition);
        std::copy_n(track.endPosition, 2, survey.endPosition);
        survey.startLatitude = track.startLatitude;
        survey.startLongitude = track.startLongitude;
        survey.endLatitude = track.endLatitude;
        survey.endLongitude = track.endLongitude;
        survey.startTrackDmg = track.startDistanceMadeGood;
        StoreBlock(survey, data.survey[row]);
    }

    StationMovingResult& m = data.movingResult;
    m.cellStartInM = p.cellStart;
    m.cellSizeInM = p.cellSize;
    m.sensorDepthInM = p.sensorDepth;
    m.waterDepthInM = p.waterDepth;
    m.btDepthInM = p.btDepth;
    m.vbDepthInM = p.vbDepth;
    std::copy(std::begin(p.cellMask), std::end(p.cellMask), m.velocityMask);
    std::copy(std::begin(p.normalVelocity), std::end(p.normalVelocity), m.normalVelocityInMs);
    std::copy(std::begin(p.cellDischarge), std::end(p.cellDischarge), m.discharge);
    m.lastGoodCellIndex = p.lastGoodCell;
    m.validCellCount = p.validCellCount;
    m.firstGoodCellIndex = p.firstGoodCell;
    m.dmgVerticalInM = p.track.verticalDisplacement;
    m.utmStartX = p.track.startUtmEasting;
    m.utmStartY = p.track.startUtmNorthing;
    m.utmEndX = p.track.endUtmEasting;
    m.utmEndY = p.track.endUtmNorthing;
    std::copy_n(p.track.referenceVelocity, 4, m.velocityInMs);
    // The discharge of this station alone, whereas the survey row above holds the running section
    // total.
    m.totalInCms = p.stationResult.totalQ;
    std::copy_n(p.stationResult.rotatedMean, 2, m.rotatedMeanVelocityInMs);

    // The tables are copied as one flat run of beams times cells, so both sides must keep the same
    // dimensions and order.
    std::copy(&p.cellVelocity[0][0], &p.cellVelocity[0][0] + kSampleBeams * kSampleCells,
              &data.avgVel[0][0]);
    std::copy(&p.cellAmplitude[0][0], &p.cellAmplitude[0][0] + kSampleBeams * kSampleCells,
              &data.avgAmp[0][0]);
    std::copy(&p.cellVelStd[0][0], &p.cellVelStd[0][0] + kSampleBeams * kSampleCells,
              &data.avgVelStd[0][0]);
    std::copy(&p.cellCorrelation[0][0], &p.cellCorrelation[0][0] + kSampleBeams * kSampleCells,
              &data.avgVelCorrelation[0][0]);
}

// Includes the given index in the search, so a caller looking for a successor passes its own index
// plus one. A negative index starts at the front, and one past the end yields -1.
int FindNextActiveStation(const std::vector<StationRecord>& stations, int index) {
    for (int i = std::max(index, 0); i < int(stations.size()); ++i) {
        if (IsActive(stations[size_t(i)])) return i;
    }
    return -1;
}

void RecomputeMidSection(std::vector<StationRecord>& stations) {
    RecomputeSection(stations, [](StationRecord& s, const StationRecord* p,
                                  const StationRecord* n) { RecomputeMidStation(s, p, n); });
}

void RecomputeMeanSection(std::vector<StationRecord>& stations) {
    // The next station is not used: a mean-section panel depends only on the station and its
    // predecessor.
    RecomputeSection(stations, [](StationRecord& s, const StationRecord* p, const StationRecord*) {
        RecomputeMeanStation(s, p);
    });
}

// Fills the head from the record and then one slot per track reference. A configuration block
// already processed for that reference is preferred; otherwise the slot comes from the stored
// survey row.
void FillStationTransectSummary(TransectSummaryRecord& summary, std::string_view name,
                                int32_t value, int64_t startTime, const SetupBlock& setup,
                                const StationRecord& record) {
    const StationSampleData& data = record.data;
    const uint16_t avgInterval = UserSetupHead(data).avgInterval;
    FillSummaryHead(summary, name, value, startTime, setup, avgInterval, data.sampleNumber);
    summary.coordinateSystem = data.stationSetup.enableCompass != 0 ? 2 : 1;
    const double seconds = SummaryDurationSeconds(avgInterval, data.sampleNumber);
    ProcessingConfiguration key;
    // The key starts as a byte copy of the whole set-up, and SetKey then puts in the values that
    // vary by slot, so the lookup respects the other settings too.
    std::memcpy(key.setup.data(), &setup, sizeof setup);
    for (int m = 0; m < kSummarySlotCount; ++m) {
        key.SetKey(setup.coordinateSystem, uint16_t(m), uint16_t(m), setup.depthReference);
        const int index = record.profile.IndexOfConfig(key);
        const SummarySlotSource source =
            index >= 0 ? SummarySlotOfBlock(record.profile.configurations[size_t(index)])
                       : SummarySlotFromSurvey(
                             LoadBlock<SampleSurveyRow>(data.survey[SurveyRowOfReference(m)]));
        SummaryReferenceSlot& slot = summary.slots[m];
        FillSummarySlot(slot, source, setup, seconds);
        // The measured share of the slot's total; a total of 0 gives 0 instead of a division by
        // zero.
        slot.percentMeasured =
            source.total != 0 ? float(source.measured * 100.0 / source.total) : 0.0f;
    }
}

// Each entry pairs an index into the full station list with the location at that moment. Both are
// copies, so the lists must be rebuilt after stations are added, removed, moved or switched.
void StationIndexLists::Rebuild(const std::vector<StationRecord>& stations) {
    active.clear();
    all.clear();
    for (size_t i = 0; i < stations.size(); ++i) {
        const std::pair<int32_t, int32_t> entry{int32_t(i), Location(stations[i])};
        all.push_back(entry);
        if (IsActive(stations[i])) active.push_back(entry);
    }
}

// Returns a position in the chosen list, not a station index; with activeOnly the two differ once
// a station is inactive. The list is expected in ascending order. Equal locations go after the
// existing ones: 50 into 0, 50, 50, 90 gives 3.
int StationIndexLists::FindInsertIndexAscending(int32_t location, bool activeOnly) const {
    const auto& list = activeOnly ? active : all;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].second > location) return int(i);
    }
    return int(list.size());
}

// The mirror case for a section worked from the far side: 50 into 90, 50, 50, 0 also gives 3, and
// a location not above the last one gives the end of the list.
int StationIndexLists::FindInsertIndexDescending(int32_t location, bool activeOnly) const {
    const auto& list = activeOnly ? active : all;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].second < location) return int(i);
    }
    return int(list.size());
}

}  // namespace tessaro
