#include "processing/gps_references.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "base/text.h"
#include "processing/earth_transform.h"
#include "processing/geodesy.h"

namespace tessaro {

namespace {

constexpr float kDegreesToRadiansF = 0.0174532925f;
constexpr float kRadiansToDegreesF = 57.2957795f;
constexpr float kKnotsToMetres = 0.514444f;       // m/s per knot, single precision
constexpr float kKnotsToMillimetres = -514.444f;  // negated: the apparent ground velocity

bool IsGoodGgaQuality(int32_t quality) { return quality == 1 || quality == 2 || quality == 4; }
bool IsVtgModeUsed(int32_t mode) { return mode == 'A' || mode == 'D' || mode == 'E'; }

uint32_t GpsNavCount(const SampleData& sample) {
    return std::min<uint32_t>(sample.gpsNavCount, kSampleGpsNavEntries);
}

SampleGpsNavEntry GpsNavEntry(const SampleData& sample, uint32_t index) {
    return LoadBlock<SampleGpsNavEntry>(sample.gpsNav[index]);
}

// A UTC time of day (hhmmss.ss) truncated to an integer; -1 (no time) when it is not a
// number that fits.
int32_t TruncateTime(double value) {
    if (!(value > -2147483648.0 && value < 2147483648.0)) return -1;
    return int32_t(value);
}

// Seconds of the day of a time hhmmss.ss.
double SecondsOfDay(double value) {
    const int64_t n = int64_t(value);
    return double(n - (n % 10000) / 100 * 40 - (n / 10000) * 6400) + (value - double(n));
}

// The offset of the antenna turned by the heading (degrees): east and north, metres.
void TurnedOffset(const SetupBlock& setup, double headingDegrees, double* east, double* north) {
    const double h = headingDegrees * kDegreesToRadians;
    const double ox = setup.offsetX, oy = setup.offsetY;
    *east = ox * std::sin(h) - oy * std::cos(h);
    *north = ox * std::cos(h) + oy * std::sin(h);
}

// Moves a position by the negated turned offset, through UTM (GRS 1980) and back in the
// same zone. Latitude and longitude are passed by value: they live in packed blocks.
struct LatLon {
    double latitude;
    double longitude;
};
LatLon ShiftPosition(const SetupBlock& setup, double headingDegrees, double latitude,
                     double longitude) {
    double east = 0, north = 0;
    TurnedOffset(setup, headingDegrees, &east, &north);
    UtmPosition utm = LatLonToUtm(kGrs80, latitude, longitude);
    utm.easting -= east;
    utm.northing -= north;
    LatLon shifted{};
    UtmToLatLon(kGrs80, utm, &shifted.latitude, &shifted.longitude);
    return shifted;
}

bool HasAntennaOffset(const SetupBlock& setup) { return setup.offsetX != 0 || setup.offsetY != 0; }

}  // namespace

// ---- Saved positions ------------------------------------------------------------------------

void SavedGpsPositions::Save(const SampleData& sample, const SampleData* previous) {
    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    sample_[0] = gps.latitudeStart;
    sample_[1] = gps.longitudeStart;
    sample_[2] = gps.latitudeEnd;
    sample_[3] = gps.longitudeEnd;
    sampleSaved_ = true;
    if (previous != nullptr) {
        const SampleGpsBlock before = LoadBlock<SampleGpsBlock>(previous->gps);
        previous_[0] = before.latitudeEnd;
        previous_[1] = before.longitudeEnd;
        previousSaved_ = true;
    }
}

void SavedGpsPositions::Restore(SampleData* sample, SampleData* previous) {
    if (sampleSaved_ && sample != nullptr) {
        SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample->gps);
        gps.latitudeStart = sample_[0];
        gps.longitudeStart = sample_[1];
        gps.latitudeEnd = sample_[2];
        gps.longitudeEnd = sample_[3];
        StoreBlock(gps, sample->gps);
    }
    if (previousSaved_ && previous != nullptr) {
        SampleGpsBlock before = LoadBlock<SampleGpsBlock>(previous->gps);
        before.latitudeEnd = previous_[0];
        before.longitudeEnd = previous_[1];
        StoreBlock(before, previous->gps);
    }
    Clear();
}

// ---- Summaries and velocities ----------------------------------------------------------------

int64_t UtcDifference(double start, double end) {
    // Times of day only: anything else (not finite, beyond a day's digits) gives no time.
    if (!(start >= 0 && start < 1e7 && end >= 0 && end < 1e7)) return 0;
    double difference = SecondsOfDay(end) - SecondsOfDay(start);
    if (difference < 0) difference += 86400;
    // To the nearest microsecond: hundredths of a second held in a double are a hair
    // off, and cut off they would fall short (0.01 s as 9999 us).
    return RoundToInt64(difference * 1000000);
}

GroundVelocity VelocityFromFixes(double lat1, double lon1, double lat2, double lon2,
                                 int64_t intervalMicros) {
    GroundVelocity v;
    // Compared in whole microseconds, as the interval is kept: fixes 0.01 s apart (a
    // hundred samples a second) have their velocity.
    if (intervalMicros < kShortestFixIntervalMicros) return v;
    const double t = double(intervalMicros) / 1000000;
    const MetresPerDegreeResult perDegree = MetresPerDegree((lat1 + lat2) / 2);
    const double east = (lon2 - lon1) * perDegree.longitude;
    const double north = (lat2 - lat1) * perDegree.latitude;
    v.east = RoundToInt(east * -1000 / t);
    v.north = RoundToInt(north * -1000 / t);
    return v;
}

void SummariseGga(SampleData& sample, const SampleData* previous) {
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    if (previous != nullptr) {
        const SampleGpsBlock before = LoadBlock<SampleGpsBlock>(previous->gps);
        gps.utcStart = before.utcEnd;
        gps.latitudeStart = before.latitudeEnd;
        gps.longitudeStart = before.longitudeEnd;
    }
    gps.utcEnd = gps.utcStart;
    const uint32_t count = GpsNavCount(sample);
    for (uint32_t i = 0; i < count; ++i) {
        const SampleGpsNavEntry fix = GpsNavEntry(sample, i);
        if (!IsGoodGgaQuality(fix.ggaQuality)) continue;
        const int32_t time = TruncateTime(fix.ggaUtcTime);
        if (gps.utcStart == -1) {
            gps.utcStart = time;
            gps.latitudeStart = fix.ggaLatitude;
            gps.longitudeStart = fix.ggaLongitude;
        }
        gps.utcEnd = time;
        gps.ggaUtcTimeOfDay = time;
        gps.latitudeEnd = fix.ggaLatitude;
        gps.longitudeEnd = fix.ggaLongitude;
        gps.ggaLatitude = fix.ggaLatitude;
        gps.ggaLongtitude = fix.ggaLongitude;
        gps.ggaAltitude = fix.ggaAltitude;
    }
    StoreBlock(gps, sample.gps);
}

void SummariseVtg(SampleData& sample) {
    const uint32_t count = GpsNavCount(sample);
    if (count == 0) {
        std::memset(sample.gps + kGpsVtgOffset, 0, kGpsVtgSize);
        return;
    }

    float sumEast = 0, sumNorth = 0;
    uint32_t used = 0;
    int64_t lastTime = 0;
    int32_t lastMode = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const SampleGpsNavEntry fix = GpsNavEntry(sample, i);
        if (!IsVtgModeUsed(fix.vtgMode)) continue;
        const float course = fix.vtgTmgTrue * kDegreesToRadiansF;
        sumEast += -std::sin(course) * fix.vtgSogMps;
        sumNorth += -std::cos(course) * fix.vtgSogMps;
        ++used;
        lastTime = fix.vtgTimeStamp;
        lastMode = fix.vtgMode;
    }

    // Without a fix of a used mode the sample has no VTG: the part stays cleared and not
    // valid, as without fixes, so that a second pass reads what the first one did.
    if (used == 0) {
        std::memset(sample.gps + kGpsVtgOffset, 0, kGpsVtgSize);
        return;
    }
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    gps.vtgValid = 1;
    {
        gps.vtgSystemTimeStamp = lastTime;
        const float course = std::atan2(sumEast, sumNorth) * kRadiansToDegreesF + 180;
        gps.vtgTrackMadeGoodA = course;
        gps.vtgTrackMadeGoodB = course;
        const float knots =
            std::sqrt(sumEast * sumEast + sumNorth * sumNorth) / (float(used) * kKnotsToMetres);
        gps.vtgSpeedOverGroundA = knots;
        gps.vtgSpeedOverGroundB = knots * 3.6f * kKnotsToMetres;
        gps.vtgActiveModeInd = lastMode;
    }
    StoreBlock(gps, sample.gps);
}

bool VtgUsable(const SampleGpsBlock& gps) {
    return gps.vtgActiveModeInd == 'A' || gps.vtgActiveModeInd == 'D' || gps.ggaFixQuality >= 1;
}

std::optional<double> AntennaHeading(const SampleData& sample, const SetupBlock& setup) {
    const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
    if (setup.headingSource == 2) {
        if (sensors.hdtHeading == kNoGpsHeading) return std::nullopt;
        return sensors.hdtHeading * 0.01 + double(setup.hdtHeadingCorrection);
    }
    if (sensors.heading == kSampleNoneUnsigned) return std::nullopt;
    return sensors.heading * 0.01 + double(setup.magneticDeclination) +
           double(setup.headingCorrection);
}

// ---- The two reference steps -------------------------------------------------------------------

void ApplyAntennaOffset(const NavigationContext& context, const SetupBlock& setup,
                        SavedGpsPositions& saved) {
    SampleData& sample = *context.sample;
    const std::optional<double> own = AntennaHeading(sample, setup);
    const std::optional<double> before =
        context.previous ? AntennaHeading(*context.previous, setup) : own;
    // Without a valid heading the offset cannot be turned: the positions stay as they are.
    if (!own || !before) return;

    saved.Save(sample, context.previous);
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    {
        const LatLon p = ShiftPosition(setup, *own, gps.latitudeEnd, gps.longitudeEnd);
        gps.latitudeEnd = p.latitude;
        gps.longitudeEnd = p.longitude;
    }
    {
        const LatLon p = ShiftPosition(setup, *before, gps.latitudeStart, gps.longitudeStart);
        gps.latitudeStart = p.latitude;
        gps.longitudeStart = p.longitude;
    }
    StoreBlock(gps, sample.gps);

    if (context.previous != nullptr) {
        SampleGpsBlock previous = LoadBlock<SampleGpsBlock>(context.previous->gps);
        const LatLon p = ShiftPosition(setup, *before, previous.latitudeEnd, previous.longitudeEnd);
        previous.latitudeEnd = p.latitude;
        previous.longitudeEnd = p.longitude;
        StoreBlock(previous, context.previous->gps);
    }
}

namespace {

// The time (hhmmss.ss) of the sample's first or last "GpsNav" fix of quality 1, 2 or
// 4, the fixes the GGA summary takes; none without one.
std::optional<double> GoodFixTime(const SampleData& sample, bool last) {
    std::optional<double> time;
    const uint32_t count = GpsNavCount(sample);
    for (uint32_t i = 0; i < count; ++i) {
        const SampleGpsNavEntry fix = GpsNavEntry(sample, i);
        if (!IsGoodGgaQuality(fix.ggaQuality)) continue;
        time = fix.ggaUtcTime;
        if (!last) break;
    }
    return time;
}

// The time between the two fixes the GGA velocity runs between: from the previous
// sample's last fix when the summary started there, else from this sample's first, to
// this sample's last. A sample's own first and last fixes ("dUtcStart", "dUtcEnd") span
// less than that whenever its first fix is not the previous sample's last one, and the
// speed would read high by that share. Samples without "GpsNav" fixes keep their own.
int64_t GgaInterval(const SampleData& sample, const SampleData* previous,
                    const SampleGpsBlock& gps) {
    if (gps.utcStart == -1) return 0;
    const std::optional<double> end = GoodFixTime(sample, true);
    if (!end) return UtcDifference(gps.dUtcStart, gps.dUtcEnd);
    std::optional<double> start;
    if (previous != nullptr && LoadBlock<SampleGpsBlock>(previous->gps).utcEnd != -1)
        start = GoodFixTime(*previous, true);
    else start = GoodFixTime(sample, false);
    return start ? UtcDifference(*start, *end) : UtcDifference(gps.dUtcStart, gps.dUtcEnd);
}

}  // namespace

void ProcessGga(const NavigationContext& context, const SetupBlock& setup,
                SavedGpsPositions& saved) {
    SampleData& sample = *context.sample;
    ProcessedSample& processed = *context.processed;
    SummariseGga(sample, context.previous);

    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    const int64_t interval = GgaInterval(sample, context.previous, gps);
    processed.ggaInterval = interval;
    processed.ggaVelocity[0] = processed.ggaVelocity[1] = 0;
    if (interval <= 0) return;

    if (HasAntennaOffset(setup) && setup.trackReference == kReferenceGga) {
        ApplyAntennaOffset(context, setup, saved);
        gps = LoadBlock<SampleGpsBlock>(sample.gps);
    }

    GroundVelocity v;
    bool fromPreviousEnd = false;
    SampleGpsBlock before{};
    if (context.previous != nullptr) {
        before = LoadBlock<SampleGpsBlock>(context.previous->gps);
        fromPreviousEnd =
            before.latitudeEnd != gps.latitudeStart || before.longitudeEnd != gps.longitudeStart;
    }
    if (fromPreviousEnd) {
        v = VelocityFromFixes(before.latitudeEnd, before.longitudeEnd, gps.latitudeEnd,
                              gps.longitudeEnd, interval);
    } else {
        const double corners[4] = {gps.latitudeStart, gps.longitudeStart, gps.latitudeEnd,
                                   gps.longitudeEnd};
        const bool nearZero = std::any_of(std::begin(corners), std::end(corners),
                                          [](double x) { return x > -0.001 && x < 0.001; });
        if (!nearZero) {
            v = VelocityFromFixes(gps.latitudeStart, gps.longitudeStart, gps.latitudeEnd,
                                  gps.longitudeEnd, interval);
        }
    }
    processed.ggaVelocity[0] = v.east;
    processed.ggaVelocity[1] = v.north;
}

void ProcessVtg(const NavigationContext& context, const SetupBlock& setup) {
    SampleData& sample = *context.sample;
    ProcessedSample& processed = *context.processed;
    SummariseVtg(sample);

    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    const bool usable = VtgUsable(gps);
    const int64_t interval =
        usable ? SaturatingDifference(gps.systemTimeStampEnd, gps.systemTimeStampStart) : 0;
    processed.vtgInterval = interval;

    const double course = double(gps.vtgTrackMadeGoodA) * kDegreesToRadians;
    const double speed = double(gps.vtgSpeedOverGroundA) * double(kKnotsToMillimetres);
    double east = std::sin(course) * speed;
    double north = std::cos(course) * speed;

    // Take off the turn of the antenna offset between the two samples; without an
    // interval (or a valid heading) there is no rate to take off.
    if (usable && HasAntennaOffset(setup) && interval > 0) {
        const std::optional<double> h = AntennaHeading(sample, setup);
        const std::optional<double> f =
            context.previous ? AntennaHeading(*context.previous, setup) : h;
        if (h && f) {
            double eh = 0, nh = 0, ef = 0, nf = 0;
            TurnedOffset(setup, *h, &eh, &nh);
            TurnedOffset(setup, *f, &ef, &nf);
            const double t = double(interval) / 1000000;
            east -= (eh - ef) * 1000 / t;
            north -= (nh - nf) * 1000 / t;
        }
    }
    processed.vtgVelocity[0] = RoundToInt(east);
    processed.vtgVelocity[1] = RoundToInt(north);
}

uint16_t ChooseCompositeReference(const NavigationContext& context, uint16_t requested,
                                  uint16_t coordinateSystem) {
    const SampleData& sample = *context.sample;
    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    const bool gpsPresent = sample.gpsNavCount > 0 &&
                            (context.previous == nullptr || context.previous->gpsNavCount > 0);
    const bool vtgUsable = VtgUsable(gps);
    const bool btGood = sample.systemStatus[kSystemStatusBtStatus] == 2;
    const int32_t quality = gps.ggaFixQuality;

    const auto fallback = [&]() -> uint16_t {
        if (quality == 4) return kReferenceGga;
        if (vtgUsable) return kReferenceVtg;
        if (btGood) return kReferenceBottomTrack;
        return requested;
    };
    switch (requested) {
        case kReferenceNone: return kReferenceNone;
        case kReferenceBottomTrack:
            return btGood || coordinateSystem == kCoordinatesBeam ||
                           coordinateSystem == kCoordinatesXyz
                       ? kReferenceBottomTrack
                       : fallback();
        case kReferenceGga:
            if (!gpsPresent) return kReferenceNone;
            return quality >= 2 ? kReferenceGga : fallback();
        case kReferenceVtg:
            if (!gpsPresent) return kReferenceNone;
            return vtgUsable ? kReferenceVtg : fallback();
        default: return fallback();
    }
}

}  // namespace tessaro
