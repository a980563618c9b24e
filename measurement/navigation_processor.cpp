#include "measurement/navigation_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text.h"
#include "measurement/geodesy.h"

namespace tessaro {

namespace {

constexpr double kDegreesToRadians = 0.0174532925199433;
constexpr float kDegreesToRadiansF = 0.0174532925f;
constexpr float kRadiansToDegreesF = 57.2957795f;
constexpr float kKnotsToMetres = 0.514444f;       // m/s per knot, single precision
constexpr float kKnotsToMillimetres = -514.444f;  // negated: the apparent ground velocity
constexpr int32_t kInvalid = kSampleInvalidSigned;
constexpr double kInvalidWater = 32767.0;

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

// The matrices of a sample copied out of its packed "System" block (so they are
// aligned): the instrument matrix of a transducer configuration and the earth matrix.
struct SampleMatrices {
    bool hasInstrument = false;  // false for a type without a matrix
    int32_t instrument[16] = {};
    int32_t earth[16] = {};
};
SampleMatrices LoadMatrices(const SampleData& sample, int type) {
    const SampleSystemBlock system = LoadBlock<SampleSystemBlock>(sample.system);
    SampleMatrices m;
    m.hasInstrument = type >= 0 && type < 3;
    if (m.hasInstrument)
        std::memcpy(m.instrument, system.instrumentMatrix[type], sizeof m.instrument);
    std::memcpy(m.earth, system.earthMatrix, sizeof m.earth);
    return m;
}

}  // namespace

// ---- GPS parts ------------------------------------------------------------------------------

int64_t UtcDifference(double start, double end) {
    // Times of day only: anything else (not finite, beyond a day's digits) gives no time.
    if (!(start >= 0 && start < 1e7 && end >= 0 && end < 1e7)) return 0;
    double difference = SecondsOfDay(end) - SecondsOfDay(start);
    if (difference < 0) difference += 86400;
    return int64_t(difference * 1000000);
}

GroundVelocity VelocityFromFixes(double lat1, double lon1, double lat2, double lon2,
                                 int64_t intervalMicros) {
    GroundVelocity v;
    const double t = double(intervalMicros) / 1000000;
    if (t < 0.01) return v;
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

    if (used == 0) std::memset(sample.gps + kGpsVtgOffset, 0, kGpsVtgSize);
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    gps.vtgValid = 1;
    if (used > 0) {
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

// ---- The processor ---------------------------------------------------------------------------

NavigationProcessor::NavigationProcessor()
    : profiles_(DynArray<BeamProfileRecord>::kDefaultGrowthStep) {}

void NavigationProcessor::BeginPass() {
    btWatch_.Reset();
    profileWatch_.Reset();
    gpsHeadingLost_ = 0;
}

void NavigationProcessor::ProcessSample(const NavigationContext& context, const SetupBlock& setup) {
    if (context.sample == nullptr || context.processed == nullptr) return;
    SampleData& sample = *context.sample;
    // A sample without a previous one starts a run.
    if (context.previous == nullptr) BeginPass();
    sampleSaved_ = previousSaved_ = false;

    if (sample.step >= 2) AddBeamProfile(sample);
    TransformBottomTrack(context, setup);
    if (setup.coordinateSystem == kCoordinatesEnu) {
        UpdateGgaReference(context, setup);
        UpdateVtgReference(context, setup);
    }
    TransformProfile(context, setup);
    const uint16_t reference = setup.useCompositeTracks != 0
                                   ? SelectCompositeReference(context, setup)
                                   : setup.velocityReference;
    LoadReferenceVelocity(context, setup, reference);
    ComputeWaterVelocity(context, setup);
    StoreWaterVelocity(context);
    RestorePositions(context);
}

void NavigationProcessor::AddBeamProfile(const SampleData& sample) {
    BeamProfileRecord record;
    std::memset(&record, 0, sizeof record);
    const uint32_t cells = std::min<uint32_t>(sample.adpProfile.ncells, kSampleCells);
    for (uint32_t b = 0; b < kSampleBeams; ++b) {
        std::memcpy(record.vel[b], sample.vel[b], cells * sizeof(int16_t));
    }
    (void)profiles_.Add(record);  // dropped when the list cannot grow
}

void NavigationProcessor::WatchGpsHeading(GpsHeadingWatch& watch, const SampleData& sample,
                                          const SetupBlock& setup) {
    if (setup.headingSource == 1) return;
    const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
    gpsHeadingLost_ = watch.Update(sensors.hdtHeading) ? 1 : 0;
}

void NavigationProcessor::TransformBottomTrack(const NavigationContext& context,
                                               const SetupBlock& setup) {
    SampleData& sample = *context.sample;
    ProcessedSample& processed = *context.processed;
    const uint16_t system = setup.coordinateSystem;
    const bool slotExists = system < kCoordinateSlots;
    SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(sample.adpBtrack);

    if (bt.goodPings != 0) {
        processed.bottomTrackFlag = 1;
        if (system != kCoordinatesXyz && system != kCoordinatesEnu) {
            if (slotExists) {
                for (uint32_t j = 0; j < kSampleBeams; ++j)
                    processed.btVelocity[system][j] = bt.vel[j];
            }
            return;
        }
        const SampleMatrices matrices = LoadMatrices(sample, bt.transducerType);
        int16_t beams[4];
        std::memcpy(beams, bt.vel, sizeof beams);
        const int s = matrices.hasInstrument
                          ? SolveThreeBeam(true, kSampleInvalidSigned, beams, matrices.instrument)
                          : 0;
        if (s != 0) {
            std::memcpy(bt.vel, beams, sizeof beams);
            StoreBlock(bt, sample.adpBtrack);  // a solved beam goes into the sample
            samplesWithoutBt_ = 0;
            int32_t out[4];
            if (system == kCoordinatesXyz) {
                WatchGpsHeading(btWatch_, sample, setup);
                const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
                int32_t m[16];
                MakeTiltedInstrumentMatrix(sensors.pitch, sensors.roll, matrices.instrument, m);
                TransformBeamsXyz(m, beams, s, out);
            } else {
                TransformBeamsEnu(matrices.instrument,
                                  MakeEarthRotation(matrices.earth, HeadingOffset(setup)), beams, s,
                                  out);
            }
            for (uint32_t j = 0; j < kSampleBeams; ++j) processed.btVelocity[system][j] = out[j];
            return;
        }
    }

    // No bottom track: hold the previous sample's for a few samples.
    ++samplesWithoutBt_;
    if (context.previousProcessed != nullptr && samplesWithoutBt_ < btHoldLimit_) {
        if (slotExists) {
            for (uint32_t j = 0; j < kSampleBeams; ++j)
                processed.btVelocity[system][j] = context.previousProcessed->btVelocity[system][j];
        }
        processed.bottomTrackFlag = context.previousProcessed->bottomTrackFlag;
    } else {
        if (slotExists) {
            for (uint32_t j = 0; j < kSampleBeams; ++j) processed.btVelocity[system][j] = 0;
        }
        processed.bottomTrackFlag = 0;
    }
}

void NavigationProcessor::TransformProfile(const NavigationContext& context,
                                           const SetupBlock& setup) {
    const SampleData& sample = *context.sample;
    ProcessedSample& processed = *context.processed;
    const uint16_t system = setup.coordinateSystem;
    if (system >= kCoordinateSlots) return;  // no slot to fill
    const SampleAdpProfile& profile = sample.adpProfile;
    const uint32_t cells = std::min<uint32_t>(profile.ncells, kSampleCells);
    auto& slot = processed.velocity[system];

    if (profile.npings == 0) {
        const ProcessedSample* before = context.previousProcessed;
        if (before != nullptr && before->profileFlag != 0) {
            processed.profileFlag = 1;
            processed.cellCount = before->cellCount;
            processed.beamCount = before->beamCount;
            for (uint32_t j = 0; j < kSampleBeams; ++j)
                std::memcpy(slot[j], before->velocity[system][j], cells * sizeof(int32_t));
        } else {
            for (uint32_t j = 0; j < kSampleBeams; ++j)
                std::memset(slot[j], 0, cells * sizeof(int32_t));
        }
        return;
    }

    processed.profileFlag = 1;
    processed.cellCount = int32_t(cells);
    processed.beamCount = int32_t(std::min<uint32_t>(profile.nbeams, kSampleBeams));

    if (system != kCoordinatesXyz && system != kCoordinatesEnu) {
        for (uint32_t j = 0; j < kSampleBeams; ++j) {
            for (uint32_t i = 0; i < cells; ++i) slot[j][i] = sample.vel[j][i];
        }
        return;
    }

    const SampleMatrices matrices = LoadMatrices(sample, profile.transducerType);
    const int32_t* instrument = matrices.hasInstrument ? matrices.instrument : nullptr;
    int32_t m[16] = {};
    EarthRotation rotation;
    if (system == kCoordinatesXyz) {
        WatchGpsHeading(profileWatch_, sample, setup);
        if (instrument) {
            const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
            MakeTiltedInstrumentMatrix(sensors.pitch, sensors.roll, instrument, m);
        }
    } else {
        rotation = MakeEarthRotation(matrices.earth, HeadingOffset(setup));
    }
    for (uint32_t i = 0; i < cells; ++i) {
        int16_t beams[4] = {sample.vel[0][i], sample.vel[1][i], sample.vel[2][i], sample.vel[3][i]};
        const int s =
            instrument ? SolveThreeBeam(true, kSampleInvalidSigned, beams, instrument) : 0;
        int32_t out[4] = {kInvalid, kInvalid, kInvalid, kInvalid};
        if (s != 0) {
            if (system == kCoordinatesXyz) {
                TransformBeamsXyz(m, beams, s, out);
            } else {
                TransformBeamsEnu(instrument, rotation, beams, s, out);
            }
        }
        for (uint32_t j = 0; j < kSampleBeams; ++j) slot[j][i] = out[j];
    }
}

void NavigationProcessor::CorrectForAntennaOffset(const NavigationContext& context,
                                                  const SetupBlock& setup) {
    SampleData& sample = *context.sample;
    const std::optional<double> own = AntennaHeading(sample, setup);
    const std::optional<double> before =
        context.previous ? AntennaHeading(*context.previous, setup) : own;
    // Without a valid heading the offset cannot be turned: the positions stay as they are.
    if (!own || !before) return;

    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    saved_[0] = gps.latitudeStart;
    saved_[1] = gps.longitudeStart;
    saved_[2] = gps.latitudeEnd;
    saved_[3] = gps.longitudeEnd;
    sampleSaved_ = true;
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
        saved_[4] = previous.latitudeEnd;
        saved_[5] = previous.longitudeEnd;
        previousSaved_ = true;
        {
            const LatLon p =
                ShiftPosition(setup, *before, previous.latitudeEnd, previous.longitudeEnd);
            previous.latitudeEnd = p.latitude;
            previous.longitudeEnd = p.longitude;
        }
        StoreBlock(previous, context.previous->gps);
    }
}

void NavigationProcessor::RestorePositions(const NavigationContext& context) {
    if (sampleSaved_) {
        SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(context.sample->gps);
        gps.latitudeStart = saved_[0];
        gps.longitudeStart = saved_[1];
        gps.latitudeEnd = saved_[2];
        gps.longitudeEnd = saved_[3];
        StoreBlock(gps, context.sample->gps);
    }
    if (previousSaved_ && context.previous != nullptr) {
        SampleGpsBlock previous = LoadBlock<SampleGpsBlock>(context.previous->gps);
        previous.latitudeEnd = saved_[4];
        previous.longitudeEnd = saved_[5];
        StoreBlock(previous, context.previous->gps);
    }
    sampleSaved_ = previousSaved_ = false;
}

void NavigationProcessor::UpdateGgaReference(const NavigationContext& context,
                                             const SetupBlock& setup) {
    SampleData& sample = *context.sample;
    ProcessedSample& processed = *context.processed;
    SummariseGga(sample, context.previous);

    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    const int64_t interval = gps.utcStart == -1 ? 0 : UtcDifference(gps.dUtcStart, gps.dUtcEnd);
    processed.ggaInterval = interval;
    processed.ggaVelocity[0] = processed.ggaVelocity[1] = 0;
    if (interval <= 0) return;

    if (HasAntennaOffset(setup) && setup.trackReference == kReferenceGga) {
        CorrectForAntennaOffset(context, setup);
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

void NavigationProcessor::UpdateVtgReference(const NavigationContext& context,
                                             const SetupBlock& setup) {
    SampleData& sample = *context.sample;
    ProcessedSample& processed = *context.processed;
    SummariseVtg(sample);

    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    const bool usable = VtgUsable(gps);
    const int64_t interval = usable ? gps.systemTimeStampEnd - gps.systemTimeStampStart : 0;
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

uint16_t NavigationProcessor::SelectCompositeReference(const NavigationContext& context,
                                                       const SetupBlock& setup) const {
    const SampleData& sample = *context.sample;
    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(sample.gps);
    const bool gpsPresent = sample.gpsNavCount > 0 &&
                            (context.previous == nullptr || context.previous->gpsNavCount > 0);
    const bool vtgUsable = VtgUsable(gps);
    const bool btGood = sample.systemStatus[kSystemStatusBtStatus] == 2;
    const int32_t quality = gps.ggaFixQuality;
    const uint16_t requested = setup.velocityReference;

    const auto fallback = [&]() -> uint16_t {
        if (quality == 4) return kReferenceGga;
        if (vtgUsable) return kReferenceVtg;
        if (btGood) return kReferenceBottomTrack;
        return requested;
    };
    switch (requested) {
        case kReferenceNone: return kReferenceNone;
        case kReferenceBottomTrack:
            return btGood || setup.coordinateSystem == kCoordinatesBeam ||
                           setup.coordinateSystem == kCoordinatesXyz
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

void NavigationProcessor::LoadReferenceVelocity(const NavigationContext& context,
                                                const SetupBlock& setup, uint16_t reference) {
    const ProcessedSample& processed = *context.processed;
    for (double& r : reference_) r = 0;
    switch (reference) {
        case kReferenceBottomTrack: {
            const uint16_t system = setup.coordinateSystem;
            if (system >= kCoordinateSlots) break;
            for (uint32_t j = 0; j < kSampleBeams; ++j) {
                const int32_t v = processed.btVelocity[system][j];
                reference_[j] = v == kInvalid ? 0.0 : double(float(v * 0.001));
            }
            break;
        }
        case kReferenceGga:
        case kReferenceVtg: {
            // GPS gives no up or error component: both stay 0.
            if (gpsHeadingLost_ != 0) break;
            const int32_t* v =
                reference == kReferenceGga ? processed.ggaVelocity : processed.vtgVelocity;
            reference_[0] = double(float(v[0] * 0.001));
            reference_[1] = double(float(v[1] * 0.001));
            break;
        }
        default: break;
    }
}

void NavigationProcessor::ComputeWaterVelocity(const NavigationContext& context,
                                               const SetupBlock& setup) {
    const ProcessedSample& processed = *context.processed;
    // Cells and components this sample does not fill are invalid, never a value left by
    // an earlier sample.
    for (auto& component : water_)
        std::fill(std::begin(component), std::end(component), kInvalidWater);
    const uint16_t system = setup.coordinateSystem;
    if (system >= kCoordinateSlots) return;
    const double scale = context.sample->adpProfile.velUnits != 0 ? 0.0001 : 0.001;
    const uint32_t components =
        uint32_t(std::clamp<int32_t>(processed.beamCount, 0, int32_t(kSampleBeams)));
    const uint32_t cells =
        uint32_t(std::clamp<int32_t>(processed.cellCount, 0, int32_t(kSampleCells)));
    for (uint32_t j = 0; j < components; ++j) {
        for (uint32_t i = 0; i < cells; ++i) {
            const int32_t v = processed.velocity[system][j][i];
            water_[j][i] = v == kInvalid ? kInvalidWater : v * scale - reference_[j];
        }
    }
}

void NavigationProcessor::StoreWaterVelocity(const NavigationContext& context) {
    SampleData& sample = *context.sample;
    const uint32_t cells = std::min<uint32_t>(sample.adpProfile.ncells, kSampleCells);
    for (uint32_t i = 0; i < cells; ++i) {
        for (uint32_t j = 0; j < kSampleBeams; ++j) {
            const double w = water_[j][i];
            const int32_t value =
                sample.velocityMask[i] != 0 || w == kInvalidWater ? kInvalid : RoundToInt(w * 1000);
            sample.processedVelocity[j][i] = value;
            sample.vel[j][i] = int16_t(uint16_t(uint32_t(value) & 0xFFFF));
        }
    }
}

}  // namespace tessaro
