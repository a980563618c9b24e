/*
 * Turns one raw stationary sample into a station profile: geometry, depths, velocities relative to
 * the chosen reference, a running average, extrapolated top and bottom layers, and section
 * results. ProcessSample drives the steps over one shared StationProfile, so a step relies on
 * fields that earlier steps filled. The sample's own velocities are worked out first; averaging
 * then replaces them with the station's averages, and the layers and section results are computed
 * from those. Depth-validity flags, the sound-speed factor and the count of rejected samples live
 * in the processor and carry information between steps or samples.
 */
#include "stationary/processing/station_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "base/text.h"
#include "processing/gps_references.h"
#include "processing/sample_blocks.h"
#include "processing/sample_reprocessor.h"
#include "processing/velocity_transform.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/processing/station_discharge.h"

namespace tessaro {

namespace {

// Compared with raw counts before scaling; once scaled it would look like an ordinary velocity.
constexpr int32_t kInvalidRaw = kSampleInvalidSigned;
// Stored in m/s for an invalid cell. Test cellMask before using a velocity, because this number
// would swamp a mean.
constexpr double kStationProcessorInvalidVelocity = 32767.0;
// Added before truncating a cell count, so a quotient of 9.99999999 still counts as ten cells.
constexpr double kCountEpsilon = 1.1920928955078125e-7;  // 2^-23
// The sign is negative because the ground seems to move against the course: 1 knot on course 90
// degrees gives component 0 of -514 mm/s.
constexpr double kKnotsToMmPerS = -514.444;              // apparent ground velocity
constexpr double kMinimumCoordinate = 0.001;
constexpr double kMicros = 1000000.0;

// The count comes from the sample, while the loops index arrays of kSampleCells, so it is capped
// here.
uint32_t CellsOf(const StationSampleData& s) {
    return std::min<uint32_t>(s.adpProfile.ncells, kSampleCells);
}
uint32_t BeamsOf(const StationSampleData& s) {
    return std::min<uint32_t>(s.adpProfile.nbeams, kSampleBeams);
}

// The coordinate set the station works in: earth with the compass, instrument without.
uint16_t SetInUse(const StationSetup& setup) {
    // The result also indexes btVelocityRaw and cellVelocityRaw, so the step that writes raw
    // velocities and the steps that read them must agree on it.
    return setup.enableCompass != 0 ? kCoordinatesEnu : kCoordinatesXyz;
}

// The declination of the processing settings and the heading correction, in radians.
float HeadingOffsetOf(const StationSettings& settings) {
    // Both terms are in degrees and are added before the conversion: 2.5 and -1.0 give 1.5
    // degrees, about 0.0262 radians.
    return float((double(settings.processing->magneticDeclination) + double(settings.factors[1])) *
                 kDegreesToRadians);
}

// A nonzero mask excludes the cell. The index is not checked, so callers keep it within the cell
// array.
bool Usable(const StationProfile& p, int32_t i) { return p.cellMask[i] == 0; }

// The mean of velocity components 0 and 1 over the unmasked cells first..last.
int32_t MeanVelocityOfCells(const StationProfile& p, int32_t first, int32_t last, float pair[2],
                            double* normal = nullptr) {
    // Bounds of -1, meaning no good cells, are accepted: the loop does not run, the outputs become
    // 0 and the returned count is 0.
    double e = 0, n = 0, v = 0;
    int32_t used = 0;
    for (int32_t i = std::max(first, 0); i <= last && i < int32_t(kSampleCells); ++i) {
        if (!Usable(p, i)) continue;
        e += p.cellVelocity[0][i];
        n += p.cellVelocity[1][i];
        v += p.normalVelocity[i];
        ++used;
    }
    pair[0] = used ? float(e / used) : 0.0f;
    pair[1] = used ? float(n / used) : 0.0f;
    if (normal) *normal = used ? v / used : 0.0;
    return used;
}

// The first and last unmasked cell of first..last (-1 when none).
void UsedBounds(const StationProfile& p, int32_t first, int32_t last, int32_t* lo, int32_t* hi) {
    *lo = *hi = -1;
    for (int32_t i = std::max(first, 0); i <= last && i < int32_t(kSampleCells); ++i) {
        if (!Usable(p, i)) continue;
        // The lower bound freezes at the first hit while the upper one moves on, so masked holes
        // may lie between them.
        if (*lo < 0) *lo = i;
        *hi = i;
    }
}

// The cells a constant fit or a power fit of selection 1 or 2 uses, as first..last
// (last < first: none).
void SelectLayerCells(const StationProfile& p, const ExtrapolationSettings& x, int which,
                      int32_t* first, int32_t* last) {
    // The count d covers cell positions from one end of the good range, masked cells included; the
    // averaging skips those later.
    const int32_t good = p.firstGoodCell, lastGood = p.lastGoodCell;
    *first = 0;
    *last = -1;
    if (good < 0 || lastGood < good) return;
    int64_t d = int64_t(lastGood) - good + 1;
    const SetupExtrapolationFit& fit = which == kFitTop ? x.top : x.bottom;
    switch (fit.entireProfile) {
        case 0: break;
        case 1: d = std::min<int64_t>(d, fit.cells); break;
        case 2:
            if (which == kFitTop) {
                // The percentage of the water depth is turned into cells, at least one: 20 % of 10
                // m with 0.5 m cells gives 4.
                d = std::max<int64_t>(
                    1, RoundToInt64(fit.percentage / 100.0 * p.waterDepth / p.cellSize));
            } else {
                // h is the fractional index of the cell whose centre lies at the start of the
                // bottom share. With depth 10, 20 %, cellStart 1 and cells of 0.5, h is (8 - 1 -
                // 0.25) / 0.5 = 13.5, so l is 14; a last good cell of 17 then gives d = 4, cells
                // 14 to 17.
                const double h = (p.waterDepth * (1.0 - fit.percentage / 100.0) - p.cellStart -
                                  0.5 * p.cellSize) /
                                 p.cellSize;
                const double l = std::trunc(h) == h ? h : std::trunc(h) + 1;
                // If the share begins below the last good cell, that one cell is still used.
                d = lastGood < l ? 1 : int64_t(lastGood - l) + 1;
            }
            break;
        default: d = 0; break;
    }
    // An unknown mode or a cell count of 0 leaves the range empty, which the mean turns into 0.
    if (d <= 0) return;
    // The top range grows downwards from the first good cell and the bottom range upwards from the
    // last. A count larger than the good range is cut to it, and the 64-bit sums keep a large
    // count from overflowing.
    if (which == kFitTop) {
        *first = good;
        *last = int32_t(std::min<int64_t>(int64_t(good) + d - 1, lastGood));
    } else {
        *last = lastGood;
        *first = int32_t(std::max<int64_t>(int64_t(lastGood) - d + 1, good));
    }
}

// The moving-boat three-cell top fit on the station's averaged cells.
void TopThreeCells(StationProfile& p) {
    // TopThreePoint works on the moving-boat result type, so the profile is copied into a scratch
    // result and the two top components are copied back.
    ConfigurationResult r;
    r.firstGoodCell = p.firstGoodCell;
    r.lastGoodCell = p.lastGoodCell;
    r.goodCellCount = p.validCellCount;
    r.cellSize = p.cellSize;
    r.firstCellDepth = p.cellStart;
    r.waterDepth = p.waterDepth;
    std::copy(std::begin(p.cellMask), std::end(p.cellMask), r.cellInvalid);
    // The size is that of the destination, so both arrays must keep the same element type and
    // dimensions.
    std::memcpy(r.waterVelocity, p.cellVelocity, sizeof r.waterVelocity);
    std::copy_n(p.middleVelocity, 2, r.measuredVelocity);
    TopThreePoint(r);
    std::copy_n(r.topVelocity, 2, p.topVelocity);
}

// Begin the sample: times, the track carried from the previous sample, the screen mask.
void BeginSample(const StationContext& context) {
    StationRecord& record = *context.record;
    StationProfile& p = record.profile;
    // Results of an earlier pass over this record are dropped before the section step fills them
    // again.
    p.stationResult = ResultBlock{};
    // Kept in the profile because the next sample measures its elapsed time from it.
    p.sampleTimeCopy = record.data.sampleTime;
    const StationProfile* before = context.previousProfile;
    // A previous profile with no elapsed time counts as no predecessor, and the track starts
    // afresh.
    if (before != nullptr && before->elapsedMicros != 0) {
        // The whole track is copied first so that fields not listed below carry over; then the
        // previous end becomes the new start.
        p.track = before->track;
        std::copy_n(before->track.endPosition, 2, p.track.startPosition);
        p.track.startTrackDistance = before->track.endTrackDistance;
        p.track.startLatitude = before->track.endLatitude;
        p.track.startLongitude = before->track.endLongitude;
        p.track.startUtmEasting = before->track.endUtmEasting;
        p.track.startUtmNorthing = before->track.endUtmNorthing;
        p.track.startDistanceMadeGood = before->track.distanceMadeGood;
        p.elapsedMicros = SaturatingDifference(record.data.sampleTime, before->sampleTimeCopy);
    } else {
        p.track = StationTrack{};
        // With no earlier time to subtract, the averaging interval stands in: 1000 ms becomes
        // 1,000,000 microseconds.
        p.elapsedMicros = int64_t(UserSetupHead(record.data).avgInterval) * 1000;
    }
    p.track.elapsedSeconds = float(double(p.elapsedMicros) / kMicros);
    // This overwrites the mask, so it must come before the steps that add cells to it, such as the
    // screening distance and invalid velocities.
    std::copy(std::begin(record.data.velocityMask), std::end(record.data.velocityMask), p.cellMask);
}

// The bottom-track velocity of the set in use (32767 without one), then GGA and VTG.
void TransformBottomTrackAndGps(const StationContext& context, const StationSettings& settings) {
    StationRecord& record = *context.record;
    StationProfile& p = record.profile;
    const uint16_t set = SetInUse(record.data.stationSetup);
    // Prefilled as invalid, so a sample without good pings stores the marker, which
    // SelectReference later reads as a velocity of 0.
    int32_t out[4] = {kInvalidRaw, kInvalidRaw, kInvalidRaw, kInvalidRaw};
    const SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(record.data.adpBtrack);
    if (bt.goodPings != 0)
        (void)TransformBottomTrackBeams(BlocksOf(record.data), set, HeadingOffsetOf(settings),
                                        settings.factors[0], out);
    std::copy_n(out, 4, p.btVelocityRaw[set]);

    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(record.data.gps);
    // A start time of -1 means no fix. The elapsed time is then 0, which skips the velocity below
    // and keeps it at 0.
    p.ggaElapsedMicros = gps.utcStart == -1 ? 0 : UtcDifference(gps.dUtcStart, gps.dUtcEnd);
    p.ggaVelocity[0] = p.ggaVelocity[1] = 0;
    if (p.ggaElapsedMicros > 0) {
        double lat = gps.latitudeStart, lon = gps.longitudeStart;
        bool usable = true;
        const StationSampleData* previous = context.previousSample;
        const SampleGpsBlock before = previous ? LoadBlock<SampleGpsBlock>(previous->gps) : gps;
        // When the previous sample ended at another position than this one starts, its end fix
        // becomes the starting point, so successive displacements join up.
        if (previous && (before.latitudeEnd != lat || before.longitudeEnd != lon)) {
            lat = before.latitudeEnd;
            lon = before.longitudeEnd;
        } else {
            // A coordinate within 0.001 degrees of zero is taken as a missing fix: a latitude of
            // 0.0004 leaves the velocity at 0.
            for (double c :
                 {gps.latitudeStart, gps.longitudeStart, gps.latitudeEnd, gps.longitudeEnd})
                usable = usable && std::fabs(c) >= kMinimumCoordinate;
        }
        if (usable) {
            const GroundVelocity v =
                VelocityFromFixes(lat, lon, gps.latitudeEnd, gps.longitudeEnd, p.ggaElapsedMicros);
            p.ggaVelocity[0] = v.east;
            p.ggaVelocity[1] = v.north;
        }
    }
    p.vtgElapsedMicros = VtgUsable(gps) ? gps.systemTimeStampEnd - gps.systemTimeStampStart : 0;
    // The course runs clockwise from north, so its sine gives component 0 (east) and its cosine
    // component 1 (north).
    const double course = double(gps.vtgTrackMadeGoodA) * kDegreesToRadians;
    const double speed = double(gps.vtgSpeedOverGroundA) * kKnotsToMmPerS;
    p.vtgVelocity[0] = RoundToInt(std::sin(course) * speed);
    p.vtgVelocity[1] = RoundToInt(std::cos(course) * speed);
}

// Cell geometry from "AdpProfile" scaled by the factor, then the screening distance.
void ComputeCellGeometry(StationRecord& record, float f) {
    StationProfile& p = record.profile;
    const StationSetup& setup = record.data.stationSetup;
    const SampleAdpProfile& adp = record.data.adpProfile;
    // Setup lengths are in tenths of a millimetre: 2500 becomes 0.25 m. The sensor depth is not an
    // acoustic range, so the sound-speed factor is not applied to it.
    p.sensorDepth = float(setup.sensorDepthInTNTHMM * 0.0001);
    // The profile's millimetre ranges were derived from a sound speed, so they are scaled by f
    // before the sensor depth is added.
    p.cellStart = p.sensorDepth + float(adp.cellStart) * f / 1000.0f;
    p.cellSize = float(adp.cellSize) / 1000.0f * f;
    p.nearZone = float(uint32_t(adp.blankDistance) + adp.transmitLength) * f / 1000.0f;
    const float s = float(setup.screeningDistanceInTNTHMM * 0.0001);
    if (p.cellStart >= s) return;
    // A cell is masked when its start lies at or above the screening distance. With start 0.5,
    // size 0.25 and distance 1.0, cells 0 to 2 are masked and cell 3 at 1.25 stays.
    for (uint32_t i = 0; i < kSampleCells && p.cellStart + float(i) * p.cellSize <= s; ++i)
        p.cellMask[i] = 1;
}

// The reference velocity and the elapsed time of the track reference.
void SelectReference(StationRecord& record, const StationSettings& settings) {
    StationProfile& p = record.profile;
    StationTrack& track = p.track;
    const uint16_t set = SetInUse(record.data.stationSetup);
    // The time between samples is the default; the GPS references replace it with the time their
    // own velocity spans.
    int64_t elapsed = p.elapsedMicros;
    double* ref = track.referenceVelocity;
    switch (settings.processing->trackReference) {
        case kReferenceBottomTrack:
            for (uint32_t j = 0; j < 4; ++j) {
                const int32_t v = p.btVelocityRaw[set][j];
                // An invalid bottom track becomes 0, so the cell velocities stay as measured,
                // relative to the instrument.
                ref[j] = v == kInvalidRaw ? 0.0 : v * 0.001;
            }
            break;
        case kReferenceGga:
            elapsed = p.ggaElapsedMicros;
            ref[0] = p.ggaVelocity[0] * 0.001;
            ref[1] = p.ggaVelocity[1] * 0.001;
            break;
        case kReferenceVtg: {
            const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(record.data.gps);
            // Unusable VTG data give no elapsed time, which also makes the cell discharges of this
            // sample 0.
            elapsed = VtgUsable(gps) ? p.vtgElapsedMicros : 0;
            ref[0] = p.vtgVelocity[0] * 0.001;
            ref[1] = p.vtgVelocity[1] * 0.001;
            break;
        }
        // The reference stays as BeginSample left it, carried over or fresh, whereas an unknown
        // setting below clears it.
        case 4: break;  // none: the velocity as it is
        default: std::fill(ref, ref + 4, 0.0); break;
    }
    // Replaces the value set by BeginSample; IntegrateStationTrack and the cell discharge read it
    // afterwards.
    track.elapsedSeconds = float(double(elapsed) / kMicros);
}

// Cell velocities relative to the reference, m/s; an invalid value masks its cell.
void ComputeCellVelocities(StationRecord& record) {
    StationProfile& p = record.profile;
    const uint16_t set = SetInUse(record.data.stationSetup);
    // Nonzero velUnits means counts of 0.1 mm/s: a raw 1234 is then 0.1234 m/s, otherwise 1.234
    // m/s.
    const double scale = record.data.adpProfile.velUnits != 0 ? 0.0001 : 0.001;
    const uint32_t beams = BeamsOf(record.data), cells = CellsOf(record.data);
    for (uint32_t j = 0; j < beams; ++j) {
        for (uint32_t i = 0; i < cells; ++i) {
            const int32_t v = p.cellVelocityRaw[set][j][i];
            if (v == kInvalidRaw) {
                p.cellVelocity[j][i] = kStationProcessorInvalidVelocity;
                // One invalid component masks the whole cell, even when its other components are
                // valid.
                p.cellMask[i] = 1;
            } else {
                // Water and ground are both measured relative to the instrument, so the difference
                // is water over ground: 0.3 m/s with a reference of -0.5 gives 0.8.
                p.cellVelocity[j][i] = v * scale - p.track.referenceVelocity[j];
            }
        }
    }
}

// The track of the moving-boat processing on the station's track block: positions from
// the reference velocity over the elapsed time, the fixes and their UTM coordinates.
void IntegrateStationTrack(StationRecord& record, uint16_t trackReference) {
    // IntegrateTrack expects a moving-boat result, so the track is copied into a scratch one and
    // back. A field added to one copy list usually belongs in the other too.
    StationTrack& t = record.profile.track;
    ConfigurationResult r;
    std::copy_n(t.startPosition, 2, r.startPosition);
    r.startTrackDistance = t.startTrackDistance;
    r.verticalDisplacement = t.verticalDisplacement;
    r.startLatitude = t.startLatitude;
    r.startLongitude = t.startLongitude;
    r.endLatitude = t.endLatitude;
    r.endLongitude = t.endLongitude;
    r.startUtmEasting = t.startUtmEasting;
    r.startUtmNorthing = t.startUtmNorthing;
    r.endUtmEasting = t.endUtmEasting;
    r.endUtmNorthing = t.endUtmNorthing;
    r.utmZoneLetter = t.utmZoneLetter;
    r.utmZoneNumber = t.utmZoneNumber;
    // This is the duration chosen by SelectReference, so that step has to run first.
    r.duration = t.elapsedSeconds;
    std::copy_n(t.referenceVelocity, 4, r.referenceVelocity);
    IntegrateTrack(LoadBlock<SampleGpsBlock>(record.data.gps), trackReference, r);
    std::copy_n(r.endPosition, 2, t.endPosition);
    t.endTrackDistance = r.endTrackDistance;
    t.distanceMadeGood = r.distanceMadeGood;
    t.verticalDisplacement = r.verticalDisplacement;
    // The start fix is copied back as well as the end fix, so whatever IntegrateTrack puts there
    // is kept.
    t.startLatitude = r.startLatitude;
    t.startLongitude = r.startLongitude;
    t.endLatitude = r.endLatitude;
    t.endLongitude = r.endLongitude;
    t.startUtmEasting = r.startUtmEasting;
    t.startUtmNorthing = r.startUtmNorthing;
    t.endUtmEasting = r.endUtmEasting;
    t.endUtmNorthing = r.endUtmNorthing;
    t.utmZoneLetter = r.utmZoneLetter;
    t.utmZoneNumber = r.utmZoneNumber;
    t.startUtc = r.startUtc;
}

// The section-normal component of every usable cell.
void ComputeNormalVelocity(StationRecord& record) {
    StationProfile& p = record.profile;
    // Without good cells there is nothing to project, and the section angle is not asked for.
    if (p.firstGoodCell < 0) return;
    const float theta = SectionAngle(record);
    const float c = std::cos(theta), s = std::sin(theta);
    // Rotation by the section angle: at 0 the result is component 1, at 90 degrees it is minus
    // component 0. Masked cells keep their former value.
    for (int32_t i = p.firstGoodCell; i <= p.lastGoodCell; ++i) {
        if (Usable(p, i)) p.normalVelocity[i] = p.cellVelocity[1][i] * c - p.cellVelocity[0][i] * s;
    }
}

}  // namespace

// Looks up the counters by a linear search and appends a zeroed entry the first time a pair of
// types turns up. The returned reference points into entries_, so do not hold it across a call
// that may add another entry.
StationAverageCounters& StationCountersStore::Find(uint8_t transducerType, uint8_t profileType) {
    // The transducer type fills the high byte and the profile type the low one: 2 and 3 give
    // 0x0203, so different pairs cannot collide.
    const uint16_t key = uint16_t(transducerType << 8 | profileType);
    for (Entry& e : entries_) {
        if (e.key == key) return e.counters;
    }
    entries_.push_back({key, {}});
    return entries_.back().counters;
}

// Counts the whole cells that fit between the near zone and the side-lobe depth, less the
// discarded part, and then finds the unmasked ones among them. Without a positive depth and cell
// size, or with another discardType, the count is 0 and the profile has no good cells.
void FindUsableCells(StationProfile& p, const ExtrapolationSettings& x, uint32_t cells,
                     bool cellScreening) {
    const double d = p.sideLobeDepth;
    double n = 0;
    if (d > 0 && p.cellSize > 0) {
        if (x.discardType == 0) {
            // With depth 10, near zone 1 and cells of 0.5, 18 cells fit; discarding 1 leaves 17.
            // Discarding more than fit gives 0 rather than a negative count.
            n = std::trunc((d - p.nearZone) / p.cellSize + kCountEpsilon);
            n = n >= double(x.discardCells) ? n - double(x.discardCells) : 0.0;
        } else if (x.discardType == 1) {
            // The percentage shortens the depth before cells are counted: 10 % of 10 m leaves 9,
            // and (9 - 1) / 0.5 gives 16 cells.
            n = std::trunc((d * (1.0 - double(x.discardPercent) / 100.0) - p.nearZone) /
                               p.cellSize +
                           kCountEpsilon);
        }
    }
    // Clamping in floating point before the cast keeps a negative or huge count out of the integer
    // and within the sample's cells.
    const int32_t limit = int32_t(std::clamp<double>(n, 0.0, double(cells)));
    // An index of -1 marks no good cell. validCellCount may be smaller than the span from first to
    // last, as masked cells inside it are not counted.
    p.firstGoodCell = p.lastGoodCell = -1;
    p.validCellCount = 0;
    for (int32_t i = 0; i < limit; ++i) {
        if (!Usable(p, i)) continue;
        if (p.firstGoodCell < 0) p.firstGoodCell = i;
        p.lastGoodCell = i;
        ++p.validCellCount;
    }
    if (cellScreening) {
        // With no good cell the loop starts at 0 and masks the whole profile.
        for (int32_t i = p.lastGoodCell + 1; i < int32_t(kSampleCells); ++i) p.cellMask[i] = 1;
    }
}

// Writes the mean velocity of the top or bottom layer into the profile and the fit's parameters
// into fit. A constant fit averages the selected cells; a power fit scales the mean of its cells
// by the ratio of the layer's mean to theirs. Other fit types leave the layer velocity untouched.
void ExtrapolateLayer(const StationSetup& setup, StationProfile& p, const ExtrapolationSettings& x,
                      int which, LayerFit& fit) {
    const bool top = which == kFitTop;
    const SetupExtrapolationFit& settings = top ? x.top : x.bottom;
    float* pair = top ? p.topVelocity : p.bottomVelocity;
    const float cover = GetIceCoverDepth(setup);
    const double b = double(p.waterDepth) - cover;
    // Heights above the bed: b is the upper boundary below any ice, e0 the top of the first good
    // cell, f0 the bottom of the last. Depth 10, cellStart 1 and sixteen 0.5 m cells give e0 = 9
    // and f0 = 1. Without good cells both equal b, and a power fit over them ends at the q test.
    double e0 = b, f0 = b;
    if (p.validCellCount > 0 && p.firstGoodCell >= 0) {
        e0 = p.waterDepth - (p.firstGoodCell * double(p.cellSize) + p.cellStart);
        f0 = e0 - (p.lastGoodCell - p.firstGoodCell + 1) * double(p.cellSize);
    }
    // Integrating height to the power of the exponent raises that power by one, hence k.
    const float k = settings.exponent + 1.0f;
    fit = LayerFit{};
    fit.exponentPlusOne = k;

    if (settings.fitType == kFitConstant) {
        int32_t first = 0, last = -1;
        SelectLayerCells(p, x, which, &first, &last);
        MeanVelocityOfCells(p, first, last, pair);
        fit.constant = top ? p.stationResult.rotatedTop[1] : p.stationResult.rotatedBottom[1];
        return;
    }
    if (settings.fitType != kFitPower) return;

    double c = 0, e = e0, f = f0;
    int32_t firstCell = p.firstGoodCell;
    if (settings.entireProfile == 1 || settings.entireProfile == 2) {
        int32_t first = 0, last = -1, lo = -1, hi = -1;
        SelectLayerCells(p, x, which, &first, &last);
        MeanVelocityOfCells(p, first, last, pair, &c);
        UsedBounds(p, first, last, &lo, &hi);
        // Nothing unmasked was selected, so the layer keeps the zero mean just written.
        if (lo < 0) return;
        e = p.waterDepth - (lo * double(p.cellSize) + p.cellStart);
        // Adding 1 to hi takes the lower edge of the last used cell, while e above takes the upper
        // edge of the first.
        f = p.waterDepth - ((hi + 1) * double(p.cellSize) + p.cellStart);
        firstCell = lo;
    } else {
        c = p.stationResult.rotatedMiddle[1];
        std::copy_n(p.middleVelocity, 2, pair);
    }
    const float q = std::pow(float(e), k) - std::pow(float(f), k);
    // Written as a negated test so that NaN ends here too, along with an empty height range; the
    // divisions below need q above 0.
    if (!(q > 0)) return;
    // The power law is scaled so that its integral from f to e equals c times that height; the
    // integral between two other heights is then this coefficient times the difference of their
    // k-th powers.
    fit.coefficient = (e - f) / q * c;
    // The factor is the mean of the power law below the cells over its mean across them. With k =
    // 2, e = 3 and f = f0 = 1, q is 8 and the factor 1 / 8 / 1 * 2 = 0.25.
    if (!top) {
        // A bottom layer of no thickness has no velocity (the formula would divide by 0).
        const double factor = f > 0 ? std::pow(f0, double(k)) / q / f * (e - f) : 0.0;
        pair[0] = float(pair[0] * factor);
        pair[1] = float(pair[1] * factor);
        return;
    }
    double factor = 0;
    // With no height above the cells the factor stays 0, and so does the top velocity.
    if (b - e > 0) {
        if (setup.surfaceType == 0) {
            // The law is continued upwards to b. With k = 2, b = 4, e = e0 = 3 and f = 1, the
            // factor is (16 - 9) / 8 / 1 * 2 = 1.75.
            factor = (std::pow(b, double(k)) - std::pow(e, double(k))) / q / (b - e) * (e0 - f);
        } else {
            // For other surface types the layer's own thickness replaces height above the bed: the
            // same figures give 1 / 8 / 1 * 2 = 0.25, so the layer is slowed instead of sped up.
            // The coefficient is likewise taken from the depth of the first used cell, if that is
            // positive.
            const double depthOfTop = firstCell * double(p.cellSize) + p.cellStart;
            if (depthOfTop > 0) fit.coefficient = c * depthOfTop / std::pow(depthOfTop, double(k));
            factor = std::pow(b - e, double(k)) / q / (b - e) * (e0 - f);
        }
    }
    pair[0] = float(pair[0] * factor);
    pair[1] = float(pair[1] * factor);
}

// Splits the water column into top, middle and bottom and forms the depth-weighted mean. Good
// cells and the middle velocity come first, because the extrapolation starts from them.
void ComputeLayers(const StationSetup& setup, StationProfile& p, const StationSettings& settings,
                   uint32_t cells) {
    const ExtrapolationSettings& x = settings.extrapolation;
    const bool screening = settings.options != nullptr && settings.options->cellScreening != 0;
    FindUsableCells(p, x, cells, screening);
    MeanVelocityOfCells(p, p.firstGoodCell, p.lastGoodCell, p.middleVelocity);
    const double d = double(p.waterDepth) - GetIceCoverDepth(setup);
    // Without good cells the whole column below the ice counts as bottom layer, so the heights
    // still add up to d.
    if (p.validCellCount <= 0) {
        p.topHeight = p.middleHeight = 0;
        p.bottomHeight = float(d);
    } else {
        const double e = p.waterDepth - (p.firstGoodCell * double(p.cellSize) + p.cellStart);
        const double bottom = e - (p.lastGoodCell - p.firstGoodCell + 1) * double(p.cellSize);
        // The three heights sum to d: with d = 10, e = 9 and bottom = 1 they are 1, 8 and 1.
        p.topHeight = float(d - e);
        p.middleHeight = float(e - bottom);
        p.bottomHeight = float(bottom);
    }
    // Cleared first because a fit may return without writing its layer.
    p.topVelocity[0] = p.topVelocity[1] = p.bottomVelocity[0] = p.bottomVelocity[1] = 0;
    // The discharge is the cross product of reference and water velocity times the seconds, so it
    // vanishes when the two are parallel. The cell height is not included.
    const double* ref = p.track.referenceVelocity;
    for (int32_t i = 0; i <= p.lastGoodCell; ++i) {
        // A masked cell carries no velocity, so no discharge.
        p.cellDischarge[i] =
            Usable(p, i) ? float(p.track.elapsedSeconds *
                                 (ref[1] * p.cellVelocity[0][i] - ref[0] * p.cellVelocity[1][i]))
                         : 0.0f;
    }
    // Scratch here: the layer velocities written to the profile are what remains.
    LayerFit fit;
    if (x.top.fitType == kFitThreePoint) TopThreeCells(p);
    else ExtrapolateLayer(setup, p, x, kFitTop, fit);
    ExtrapolateLayer(setup, p, x, kFitBottom, fit);
    for (int k = 0; k < 2; ++k) {
        // Heights 1, 8 and 1 with velocities 1.2, 1.0 and 0.5 give 9.7 / 10 = 0.97. A column of no
        // depth gets 0 instead of a division by zero.
        p.meanVelocity[k] = d == 0 ? 0.0f
                                   : float((p.middleHeight * double(p.middleVelocity[k]) +
                                            p.topHeight * double(p.topVelocity[k]) +
                                            p.bottomHeight * double(p.bottomVelocity[k])) /
                                           d);
    }
    p.waterSpeed = float(std::hypot(double(p.meanVelocity[0]), double(p.meanVelocity[1])));
}

// Merges the sample into the running station average, or rejects it, and in both cases copies the
// average back into the profile so later steps see the station and not the single sample. The
// counters must belong to the running profile passed in. Returns whether the sample was merged.
bool StationProcessor::AverageIntoStation(StationProfile& profile, StationProfile& running,
                                          StationAverageCounters& counters, uint32_t cells) {
    // The first sample is accepted as it is, since it sets the geometry. Later ones must match
    // cell size and start exactly, because cells are averaged by index, and need a depth from some
    // source.
    const bool rejected =
        counters.sampleCount > 0 &&
        (profile.cellSize != running.cellSize || profile.cellStart != running.cellStart ||
         !(vbDepthValid || btDepthValid || userDepthUsed));
    if (!rejected) {
        running.cellStart = profile.cellStart;
        running.cellSize = profile.cellSize;
        running.sensorDepth = profile.sensorDepth;
        running.nearZone = profile.nearZone;
        // Taken before sampleCount is raised, as the mean needs the old count: 2.0 over three
        // samples and a new 4.0 give (6 + 4) / 4 = 2.5.
        const double n = counters.sampleCount;
        auto mean = [n](float old, float x) { return float((old * n + x) / (n + 1)); };
        running.sideLobeDepth = mean(running.sideLobeDepth, profile.sideLobeDepth);
        running.waterDepth = mean(running.waterDepth, profile.waterDepth);
        if (vbDepthValid) running.vbDepth = mean(running.vbDepth, profile.vbDepth);
        if (btDepthValid) running.btDepth = mean(running.btDepth, profile.btDepth);
        ++counters.sampleCount;
        for (uint32_t i = 0; i < std::min(cells, kSampleCells); ++i) {
            if (profile.cellMask[i] == 0) {
                // Velocity has its own count per cell, so samples in which the cell was masked do
                // not dilute its mean.
                const double m = counters.velocity[i];
                for (uint32_t j = 0; j < kSampleBeams; ++j)
                    running.cellVelocity[j][i] =
                        (running.cellVelocity[j][i] * m + profile.cellVelocity[j][i]) / (m + 1);
                ++counters.velocity[i];
            }
            // Integer means drop the fraction: 10 over two samples and a new 12 give 32 / 3 = 10.
            // The 64-bit product avoids overflow.
            const auto average = [](auto old, auto x, int32_t count) {
                return (int64_t(old) * count + int64_t(x)) / (int64_t(count) + 1);
            };
            for (uint32_t j = 0; j < kSampleBeams; ++j) {
                // An invalid amplitude enters the mean as 0 instead of the marker value.
                if (profile.cellAmplitude[j][i] == kInvalidRaw) profile.cellAmplitude[j][i] = 0;
                running.cellAmplitude[j][i] =
                    int16_t(average(running.cellAmplitude[j][i], profile.cellAmplitude[j][i],
                                    counters.amplitude[i]));
                running.cellVelStd[j][i] = uint8_t(average(
                    running.cellVelStd[j][i], profile.cellVelStd[j][i], counters.velStd[i]));
                running.cellCorrelation[j][i] =
                    uint8_t(average(running.cellCorrelation[j][i], profile.cellCorrelation[j][i],
                                    counters.correlation[i]));
            }
            // Unlike the velocity count, these rise for masked cells too, since the quality values
            // are averaged regardless of the mask.
            ++counters.amplitude[i];
            ++counters.velStd[i];
            ++counters.correlation[i];
        }
        // A cell becomes usable once one accepted sample has given it a velocity, even if the
        // current sample lacks it.
        for (uint32_t i = 0; i < kSampleCells; ++i) running.cellMask[i] = counters.velocity[i] == 0;
        ++counters.acceptedCount;
    } else {
        ++invalidSampleCount;
        // The averages copied below belong to the running geometry, so the rejected sample has to
        // take that over as well.
        profile.cellStart = running.cellStart;
        profile.cellSize = running.cellSize;
        profile.sensorDepth = running.sensorDepth;
        profile.nearZone = running.nearZone;
    }
    profile.waterDepth = running.waterDepth;
    profile.vbDepth = running.vbDepth;
    profile.btDepth = running.btDepth;
    profile.sideLobeDepth = running.sideLobeDepth;
    std::memcpy(profile.cellVelocity, running.cellVelocity, sizeof profile.cellVelocity);
    std::memcpy(profile.cellAmplitude, running.cellAmplitude, sizeof profile.cellAmplitude);
    std::memcpy(profile.cellVelStd, running.cellVelStd, sizeof profile.cellVelStd);
    std::memcpy(profile.cellCorrelation, running.cellCorrelation, sizeof profile.cellCorrelation);
    std::memcpy(profile.cellMask, running.cellMask, sizeof profile.cellMask);
    return !rejected;
}

namespace {

// Tests the pointer first; callers dereference settings.ctd after this returns true.
bool StationCtdEnabled(const StationSettings& settings) {
    return settings.ctd != nullptr && settings.ctd->settings.enabled;
}

// The sound speed the station is processed with: the current setup's, or with the CTD
// correction the cast's speed at the transducer, or the UNESCO speed of the cast's
// salinity and the setup's temperature.
double StationCurrentSoundSpeed(const StationSettings& settings, int16_t sampleTemperature) {
    if (!StationCtdEnabled(settings))
        return SetupSoundSpeed(*settings.processing, sampleTemperature);
    const StationCtdSettings& ctd = settings.ctd->settings;
    if (ctd.mode == StationCtdMode::kCtdSoundSpeed) return ctd.soundSpeed;
    // Works on a copy so the caller's settings stay unchanged. The fixed speed is switched off
    // there so that the cast's salinity takes effect.
    SetupBlock withCast = *settings.processing;
    withCast.useFixedSoundSpeed = 0;
    withCast.userSalinity = float(ctd.salinity);
    return SetupSoundSpeed(withCast, sampleTemperature);
}

}  // namespace

// Sets factors[0], the ratio by which ranges and velocities are rescaled, to the speed processed
// with over the speed measured with. Without a source setup the factor is 1.
void StationProcessor::ComputeSoundSpeedFactor(const StationContext& context,
                                               StationSettings& settings) {
    const StationRecord& record = *context.record;
    if (settings.soundSpeedSource == nullptr) {
        settings.factors[0] = 1.0f;
        return;
    }
    // Worked out on the station's first sample and reused for the rest, so one station keeps one
    // cell geometry. Speeds of 1500 and 1480 give about 1.0135.
    if (record.data.stationSetup.stationSampleCount == 1) {
        const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(record.data.adpSensors);
        const double current = StationCurrentSoundSpeed(settings, sensors.temperature);
        const double field = SetupSoundSpeed(*settings.soundSpeedSource, sensors.temperature);
        // A speed that is no speed (a zero fixed speed, say) gives no correction.
        stationSoundSpeedFactor = field > 0 && current > 0 && std::isfinite(field) &&
                                          std::isfinite(current) && current != field
                                      ? float(current / field)
                                      : 1.0f;
    }
    settings.factors[0] = stationSoundSpeedFactor;
}

// Sets the measured depths, the water depth and the side-lobe depth, and the validity flags that
// AverageIntoStation tests. It reads the sensor depth, so the cell geometry must be computed
// first.
void StationProcessor::ComputeWaterDepth(const StationContext& context,
                                         const StationSettings& settings) {
    StationRecord& record = *context.record;
    StationProfile& p = record.profile;
    DischargeParameters parameters;
    parameters.soundSpeedRatio = settings.factors[0];
    if (StationCtdEnabled(settings) && settings.soundSpeedSource != nullptr) {
        // The ranges through the cast's ray tables, from the speed they were measured with.
        const StationCtdProcessing& ctd = *settings.ctd;
        const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(record.data.adpSensors);
        parameters.ctdCorrection = true;
        parameters.transducerDepth = p.sensorDepth;
        parameters.fieldSoundSpeed =
            SetupSoundSpeed(*settings.soundSpeedSource, sensors.temperature);
        // An empty ray table is passed as null with count 0, so element 0 is not asked for.
        parameters.verticalTable = ctd.verticalRays.GetCount() ? ctd.verticalRays.At(0) : nullptr;
        parameters.verticalCount = ctd.verticalRays.GetCount();
        parameters.slantTable = ctd.slantRays.GetCount() ? ctd.slantRays.At(0) : nullptr;
        parameters.slantCount = ctd.slantRays.GetCount();
    }
    const MeasuredDepths d =
        MeasureDepths(record.data.depthSounder, record.data.adpBtrack, parameters);
    vbDepthValid = d.hasVertical;
    btDepthValid = d.hasBottomTrack;
    userDepthUsed = false;
    p.vbDepth = d.vertical;
    p.btDepth = d.bottomTrack;
    p.waterDepth = 0;
    const StationProfile* before = context.previousProfile;
    const float user = float(record.data.stationSetup.userWaterDepthInTNTHMM * 0.0001);
    // A depth entered by the user overrides the measurements: 35000 becomes 3.5 m. The flag lets
    // the sample be averaged even without a measured depth.
    if (user > 0) {
        p.waterDepth = p.sideLobeDepth = user;
        userDepthUsed = true;
        return;
    }
    // The ranges start at the transducer; adding the sensor depth refers them to the surface.
    const float vertical = p.vbDepth + p.sensorDepth, slant = p.btDepth + p.sensorDepth;
    const float previousDepth = before ? before->waterDepth : 0.0f;
    // The preferred source falls back to the other one, then to the previous depth, then to 0.
    // Another setting leaves the depth at 0.
    switch (settings.processing->depthReference) {
        case 0:
            p.waterDepth = d.hasVertical ? vertical : d.hasBottomTrack ? slant : previousDepth;
            break;
        case 1:
            p.waterDepth = d.hasBottomTrack ? slant : d.hasVertical ? vertical : previousDepth;
            break;
        default: break;
    }
    // The order is the shallowest range, the vertical one, the previous sample's value, then 0.
    if (d.hasShallowest) p.sideLobeDepth = d.shallowest;
    else if (!d.hasVertical) p.sideLobeDepth = before ? before->sideLobeDepth : 0.0f;
    else p.sideLobeDepth = p.vbDepth;
}

// Runs the whole chain for one sample. settings.processing and context.record must be set, while
// options, ctd and soundSpeedSource may be null.
void StationProcessor::ProcessSample(StationContext& context, StationSettings& settings) {
    StationRecord& record = *context.record;
    StationProfile& p = record.profile;
    StationSetup& setup = record.data.stationSetup;
    const uint32_t cells = CellsOf(record.data);
    const bool screening = settings.options != nullptr && settings.options->cellScreening != 0;

    // Comes first because the transforms, the geometry and the depths read factors[0].
    ComputeSoundSpeedFactor(context, settings);
    BeginSample(context);
    // Without a sample the raw velocities already in the profile are kept, and the later steps are
    // applied to them again.
    if (context.hasSample) TransformBottomTrackAndGps(context, settings);
    ComputeCellGeometry(record, settings.factors[0]);
    ComputeWaterDepth(context, settings);
    const uint16_t set = SetInUse(setup);
    if (context.hasSample) {
        if (record.data.adpProfile.npings != 0) {
            TransformProfileCells(BlocksOf(record.data), set, HeadingOffsetOf(settings),
                                  settings.factors[0], p.cellVelocityRaw[set]);
        } else {
            // No pings: no profile in this sample.
            for (auto& component : p.cellVelocityRaw[set])
                std::fill(std::begin(component), std::end(component), kInvalidRaw);
        }
    }
    if (screening) {
        uint32_t n = 0;
        // Counts the whole cells above the bed: start 1, depth 4.75 and cells of 0.5 give 7, so
        // cells from 7 on are invalidated. An unknown depth of 0 invalidates them from cell 0.
        if (p.cellStart < p.waterDepth && p.cellSize > 0)
            n = uint32_t(std::min<double>(
                std::trunc(double(p.waterDepth - p.cellStart) / double(p.cellSize)), kSampleCells));
        for (uint32_t i = n; i < cells; ++i) {
            for (uint32_t j = 0; j < kSampleBeams; ++j) p.cellVelocityRaw[set][j][i] = kInvalidRaw;
        }
    }
    // Must follow the screening above, since ComputeCellVelocities turns the invalid markers into
    // masks, and must precede the two steps that use the reference.
    SelectReference(record, settings);
    ComputeCellVelocities(record);
    IntegrateStationTrack(record, settings.processing->trackReference);
    // This pass uses the sample's own depth, so with screening the cells below are masked before
    // averaging. ComputeLayers repeats it with the averaged depth and mask.
    FindUsableCells(p, settings.extrapolation, cells, screening);

    // The count of rejected samples restarts with a new station or at an edge.
    if (setup.stationSampleCount == 1 || setup.isEdge != 0 || setup.isIslandEdge != 0)
        invalidSampleCount = 0;
    if (context.counters != nullptr && context.runningProfile != nullptr) {
        // Saved now because the averaging below overwrites the sample's own velocities.
        if (context.sampleListCopy != nullptr)
            std::memcpy(context.sampleListCopy->avgVel, p.cellVelocity, sizeof p.cellVelocity);
        // AverageIntoStation reads these from the profile and then replaces them with averages, so
        // they are refreshed from the record.
        std::memcpy(p.cellAmplitude, record.data.amp, sizeof p.cellAmplitude);
        std::memcpy(p.cellVelStd, record.data.velStd, sizeof p.cellVelStd);
        std::memcpy(p.cellCorrelation, record.data.velCorrelation, sizeof p.cellCorrelation);
        StationAverageCounters& counters = context.counters->Find(
            record.data.adpProfile.transducerType, record.data.adpProfile.velocityProfileType);
        (void)AverageIntoStation(p, *context.runningProfile, counters, cells);
        // The setup field has 16 bits; a count of 70000 is stored as 65535.
        setup.stationInvalidSamples = uint16_t(std::clamp<int32_t>(invalidSampleCount, 0, 0xFFFF));
    }
    ComputeLayers(setup, p, settings, cells);
    // Follows ComputeLayers, which settles the good cells this projection runs over.
    ComputeNormalVelocity(record);
    p.sectionResult.area = 0;
    if (settings.midSection) ComputeStationMidSection(record, context.previousStation);
    else ComputeStationMeanSection(record, context.previousStation);
    if (settings.copyResults) CopyResultsToRecord(record);
}

}  // namespace tessaro
