/*
 * Recomputes a stored sample under one processing configuration and fills that configuration's
 * result. BeginPass resets the state that spans samples; ProcessConfiguration then takes the
 * samples in time order, because each result starts from where the previous sample's ended. It
 * selects the results, loads the setup into setup_, and runs either the moving-boat or the station
 * sequence, whose steps hand values on through the sample's current result. Heading and
 * transformer state is swapped in and out per configuration, so several configurations can be
 * processed in turn on each sample. Changes made to the raw sample along the way are put back
 * before returning.
 */
#include "processing/sample_reprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/numeric.h"
#include "base/text.h"
#include "processing/geodesy.h"
#include "processing/sample_blocks.h"

namespace tessaro {

namespace {

// One fixed pressure for all computed sound speeds, so the depth of a sample plays no part in the
// ratio.
constexpr double kPressureDbar = 10.0;

// Copies as many bytes as SetupBlock has, so that type must not outgrow the configuration's setup
// array.
SetupBlock SetupOf(const ProcessingConfiguration& configuration) {
    SetupBlock block;
    std::memcpy(&block, configuration.setup.data(), sizeof block);
    return block;
}

// "AvgInterval" of the sample's "UserSetup", ms.
uint16_t AverageInterval(const SampleData& sample) {
    uint16_t value = 0;
    std::memcpy(&value, sample.userSetup, sizeof value);
    return value;
}

void EarthMatrixOf(const SampleData& sample, int32_t out[16]) {
    const SampleSystemBlock system = LoadBlock<SampleSystemBlock>(sample.system);
    std::memcpy(out, system.earthMatrix, 16 * sizeof(int32_t));
}

// Loads the whole system block and stores it back, so that its other fields keep their values.
void StoreEarthMatrix(SampleData& sample, const int32_t matrix[16]) {
    SampleSystemBlock system = LoadBlock<SampleSystemBlock>(sample.system);
    std::memcpy(system.earthMatrix, matrix, sizeof system.earthMatrix);
    StoreBlock(system, sample.system);
}

// The samples of a context as the shared navigation steps take them.
NavigationContext NavigationOf(const ReprocessContext& context) {
    return {context.sample, context.previous, context.processed, context.previousProcessed};
}

// The track part of a result: positions, distances, fixes, UTM coordinates.
void CopyTrack(const ConfigurationResult& from, ConfigurationResult& to) {
    // The duration, the reference velocity and the count of samples without bottom track are not
    // part of the track; the steps that own them set them.
    std::copy(std::begin(from.startPosition), std::end(from.startPosition), to.startPosition);
    std::copy(std::begin(from.endPosition), std::end(from.endPosition), to.endPosition);
    to.startTrackDistance = from.startTrackDistance;
    to.endTrackDistance = from.endTrackDistance;
    to.distanceMadeGood = from.distanceMadeGood;
    to.verticalDisplacement = from.verticalDisplacement;
    to.startDistanceMadeGood = from.startDistanceMadeGood;
    std::copy(std::begin(from.startFixCarried), std::end(from.startFixCarried), to.startFixCarried);
    to.startUtc = from.startUtc;
    to.startLatitude = from.startLatitude;
    to.startLongitude = from.startLongitude;
    std::copy(std::begin(from.endFixCarried), std::end(from.endFixCarried), to.endFixCarried);
    to.endUtc = from.endUtc;
    to.endLatitude = from.endLatitude;
    to.endLongitude = from.endLongitude;
    to.startUtmEasting = from.startUtmEasting;
    to.startUtmNorthing = from.startUtmNorthing;
    to.endUtmEasting = from.endUtmEasting;
    to.endUtmNorthing = from.endUtmNorthing;
    to.utmZoneLetter = from.utmZoneLetter;
    to.utmZoneNumber = from.utmZoneNumber;
}

// Copies from a fresh result, so a field added to CopyTrack is zeroed here as well.
void ZeroTrack(ConfigurationResult& r) { CopyTrack(ConfigurationResult{}, r); }

// Clears only what belongs to a single sample; the running totals are not touched.
void ZeroSampleDischarge(ConfigurationResult& r) {
    r.topDischarge = r.measuredDischarge = r.bottomDischarge = 0;
    r.sampleTotal = 0;
    r.leftDischarge = r.rightDischarge = 0;
    r.velocityAlongTrack = r.velocityAcrossTrack = 0;
    r.topSpeed = r.measuredSpeed = r.bottomSpeed = 0;
    r.boatSpeed = r.waterSpeedPerSample = 0;
}

// A fix converted to UTM (GRS 1980); the zone goes into the result.
void ToUtm(ConfigurationResult& r, double latitude, double longitude, double* easting,
           double* northing) {
    const UtmPosition utm = LatLonToUtm(kGrs80, latitude, longitude);
    *easting = utm.easting;
    *northing = utm.northing;
    // Each conversion overwrites the zone, so after a start and an end fix the end's zone remains.
    // The cast through uint8_t keeps a negative char from being sign-extended into the upper byte.
    r.utmZoneLetter = uint16_t(uint8_t(utm.zoneLetter));
    r.utmZoneNumber = uint16_t(utm.zoneNumber);
}

}  // namespace

// A fixed speed wins over everything and is returned unchecked, even when it is zero;
// ComputeSoundSpeedRatio filters that. Otherwise the sample's temperature, in hundredths of a
// degree (1850 gives 18.5), is used if the setup asks for it and it is valid, else the user's
// temperature.
double SetupSoundSpeed(const SetupBlock& setup, int16_t sampleTemperature) {
    if (setup.useFixedSoundSpeed != 0) return setup.fixedSoundSpeed;
    const double temperature =
        setup.useMeasuredTemperature != 0 && sampleTemperature != kSampleInvalidWide
            ? sampleTemperature * 0.01
            : double(setup.userTemperature);
    return SoundSpeedUnesco(setup.userSalinity, temperature, kPressureDbar);
}

SampleReprocessor::SampleReprocessor() : verticalRays(20), slantRays(20) {}

void SampleReprocessor::BeginPass() {
    transformer_.BeginPass();
    // Starts at the limit, that is, already expired: no matrix is held over until a GPS heading
    // has been seen.
    matrixWatchCount_ = kHeadingWatchLimit;
    matrixHeld_ = false;
    std::fill(std::begin(heldMatrix_), std::end(heldMatrix_), 0);
    watches_.clear();
}

// Loads the configuration's saved heading state into the members the steps work on. KeepWatches
// must store it again after the sample, or the next configuration would continue from this one's
// state.
void SampleReprocessor::TakeWatches(const ProcessingConfiguration& config) {
    for (const ConfigurationWatches& w : watches_) {
        if (!w.key.SameKey(config)) continue;
        transformer_.RestoreWatches(w.transformer);
        matrixWatchCount_ = w.matrixWatchCount;
        matrixHeld_ = w.matrixHeld;
        std::copy(std::begin(w.heldMatrix), std::end(w.heldMatrix), heldMatrix_);
        return;
    }
    // A configuration's first sample of the pass: the watches as a pass starts them.
    transformer_.BeginPass();
    matrixWatchCount_ = kHeadingWatchLimit;
    matrixHeld_ = false;
    std::fill(std::begin(heldMatrix_), std::end(heldMatrix_), 0);
}

// Replaces the entry with the same key or appends one, so watches_ holds at most one entry per
// key.
void SampleReprocessor::KeepWatches(const ProcessingConfiguration& config) {
    ConfigurationWatches kept{
        config, transformer_.SaveWatches(), matrixWatchCount_, matrixHeld_, {}};
    std::copy(std::begin(heldMatrix_), std::end(heldMatrix_), kept.heldMatrix);
    for (ConfigurationWatches& w : watches_) {
        if (w.key.SameKey(config)) {
            w = kept;
            return;
        }
    }
    watches_.push_back(kept);
}

// Answers false, before any step has run, when an input is missing or a result cannot be added;
// results already selected on other records stay selected. A process value other than 1 or 2 runs
// no sequence, yet the sound speed ratio is computed and the answer is true.
bool SampleReprocessor::ProcessConfiguration(ReprocessContext& context,
                                             ReprocessParameters& parameters) {
    if (context.sample == nullptr || context.processed == nullptr ||
        parameters.thresholds == nullptr)
        return false;
    saved_.Clear();
    // Every lookup before the steps: no result moves while the sample is processed.
    const ProcessingConfiguration& config = parameters.configuration;
    // Selecting makes the result current, which is why the steps dereference Current() without a
    // null test.
    if (context.processed->SelectResult(config) == nullptr) return false;
    if (context.previousProcessed != nullptr &&
        context.previousProcessed->SelectResult(config) == nullptr)
        return false;
    for (SampleRecord* record : {context.previousAveraged, context.averaged}) {
        if (record != nullptr && record->processed.SelectResult(config) == nullptr) return false;
    }
    setup_ = SetupOf(config);
    // The pass's heading correction overrides the one stored in the configuration's block.
    setup_.headingCorrection = parameters.headingCorrection;

    ComputeSoundSpeedRatio(context, parameters);
    TakeWatches(config);
    if (context.process == 1) {
        ProcessMovingBoat(context, parameters);
    } else if (context.process == 2) {
        ProcessStation(context, parameters);
    }
    // Runs whatever the process value was, pairing with TakeWatches above.
    KeepWatches(config);
    // The stored samples keep their raw GPS fixes.
    saved_.Restore(context.sample, context.previous);
    return true;
}

// The order matters: the rebuilt earth matrix has to be in the sample for the transforms, the
// reference velocity has to be set before the water velocities and the track, and the discharge
// steps come after these.
void SampleReprocessor::ProcessMovingBoat(ReprocessContext& context,
                                          ReprocessParameters& parameters) {
    // Falling back on noSteps_ keeps the sequence below free of null tests.
    DischargeSteps& steps = discharge_ ? *discharge_ : noSteps_;
    SampleData& sample = *context.sample;
    ProcessedSample& processed = *context.processed;
    if (context.step == 0) {
        processed.bottomTrackFlag = processed.profileFlag = 0;
        if (context.previousProcessed != nullptr) {
            context.previousProcessed->bottomTrackFlag = 0;
            context.previousProcessed->profileFlag = 0;
            // With equal times, InitResult finds a duration of zero if it carries on from the
            // previous sample.
            context.previousProcessed->sampleTime = sample.sampleTime;
        }
    }
    InitResult(context, parameters);
    ConfigurationResult& result = *processed.Current();
    // Leaving the start edge: the track starts here.
    if (context.previous != nullptr && context.previous->step == 2 && context.step == 3) {
        ZeroTrack(result);
        result.duration = 0;
    }

    int32_t savedEarth[16];
    // savedEarth is filled only when this answers true, so the restore further down depends on the
    // same flag.
    const bool rebuilt = RebuildEarthMatrix(context, parameters, savedEarth);
    TransformBottomTrack(context, parameters);
    // The GGA and VTG velocities are east and north components, so they are worked out only in
    // earth coordinates.
    if (setup_.coordinateSystem == kCoordinatesEnu) {
        const NavigationContext nav = NavigationOf(context);
        ProcessGga(nav, setup_, saved_);
        ProcessVtg(nav, setup_);
    }
    // Geometry and depth come before TransformProfile, which reads the result's first cell depth,
    // cell size and water depth to screen out cells below the bottom.
    steps.ComputeCellGeometry(context, parameters);
    steps.ComputeDepth(context, parameters);
    TransformProfile(context, parameters);
    // Put back once the last transform is done, so the stored sample keeps the matrix it came
    // with.
    if (rebuilt) StoreEarthMatrix(sample, savedEarth);

    uint16_t kind = setup_.trackReference;
    // With composite tracks the reference can change from sample to sample, so the kind is passed
    // on rather than written into setup_.
    if (parameters.compositeTracks != 0) kind = SelectReference(context, parameters);
    SetReferenceVelocity(context, parameters, kind);
    ComputeRelativeVelocities(context, parameters);
    IntegrateTrack(context, parameters);

    steps.ComputeDischarge(context, parameters);
    // Steps 2 and 4 are the edges: their samples are averaged instead of getting speeds of their
    // own. Edge estimates begin only after step 2.
    if (context.step == 2 || context.step == 4) {
        steps.AverageEdgeSample(context, parameters);
    } else {
        steps.ComputeSpeeds(context, parameters);
    }
    result.area = 0;
    if (context.step > 2) steps.EstimateEdges(context, parameters);
    steps.AccumulateTotals(context, parameters);
}

// A station has no track: bottom track, GPS, reference and integration steps are left out, and the
// water velocities use the reference velocity the result already holds. Step 2 only clears the
// flags, and steps 4 and 6 change nothing in the result.
void SampleReprocessor::ProcessStation(ReprocessContext& context, ReprocessParameters& parameters) {
    DischargeSteps& steps = discharge_ ? *discharge_ : noSteps_;
    if (context.step == 2) {
        context.processed->bottomTrackFlag = context.processed->profileFlag = 0;
        return;
    }
    if (context.step == 4 || context.step == 6) return;
    InitResult(context, parameters);
    steps.ComputeCellGeometry(context, parameters);
    steps.ComputeDepth(context, parameters);
    TransformProfile(context, parameters);
    ComputeRelativeVelocities(context, parameters);
    steps.AverageIntoStation(context, parameters);
}

// Gives the result its starting point: the sample's duration, the track as the previous sample
// left it, zeroed discharges and the sample's own cell mask.
void SampleReprocessor::InitResult(ReprocessContext& context, ReprocessParameters&) {
    const SampleData& sample = *context.sample;
    ProcessedSample& processed = *context.processed;
    ConfigurationResult& result = *processed.Current();
    const ProcessedSample* before = context.previousProcessed;
    const ConfigurationResult* previous = before ? before->Current() : nullptr;
    // A previous sample with zero duration, such as one just reset, has nothing to carry on from.
    const bool carry = before != nullptr && before->duration != 0;

    // In microseconds. Without a previous time the averaging interval stands in: 1000 ms becomes
    // 1000000 µs, and 1.0 s in the result.
    processed.duration = carry ? SaturatingDifference(sample.sampleTime, before->sampleTime)
                               : int64_t(AverageInterval(sample)) * 1000;
    result.duration = float(double(processed.duration) / 1000000);

    if (carry && previous != nullptr) {
        CopyTrack(*previous, result);
        // The start of this sample is the end of the last: if the previous track distance ran from
        // 10 to 12 m, this one starts at 12. The end values copied above hold until IntegrateTrack
        // replaces them.
        std::copy(std::begin(previous->endPosition), std::end(previous->endPosition),
                  result.startPosition);
        result.startTrackDistance = previous->endTrackDistance;
        result.startLatitude = previous->endLatitude;
        result.startLongitude = previous->endLongitude;
        result.startUtmEasting = previous->endUtmEasting;
        result.startUtmNorthing = previous->endUtmNorthing;
        result.startDistanceMadeGood = previous->distanceMadeGood;
    } else {
        ZeroTrack(result);
    }
    ZeroSampleDischarge(result);
    processed.sampleTime = sample.sampleTime;
    std::copy(std::begin(sample.velocityMask), std::end(sample.velocityMask), result.cellInvalid);
}

// Sets the factor from the sound speed used in the field to the one wanted now, as current over
// field: 1485 against 1500 m/s gives 0.99. The sources for the current speed are tried in a fixed
// order, and the first one switched on decides.
void SampleReprocessor::ComputeSoundSpeedRatio(ReprocessContext& context,
                                               ReprocessParameters& parameters) {
    // Without the field setup there is no speed to compare with, so no correction is made.
    if (parameters.fieldSetup == nullptr) {
        parameters.soundSpeedRatio = 1.0f;
        return;
    }
    const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(context.sample->adpSensors);
    const double field = SetupSoundSpeed(*parameters.fieldSetup, sensors.temperature);
    double current = 0;
    if (ctdCorrection == 0) {
        current = SetupSoundSpeed(setup_, sensors.temperature);
    } else if (userSoundSpeedOn != 0) {
        current = userSoundSpeed;
    } else if (ctdSalinityOn != 0) {
        // Works on a copy so that the salinity does not leak into setup_, which the later steps
        // read. The fixed speed is switched off because it would otherwise win over the salinity.
        SetupBlock ctd = setup_;
        ctd.useFixedSoundSpeed = 0;
        ctd.userSalinity = float(ctdSalinity);
        current = SetupSoundSpeed(ctd, sensors.temperature);
    } else {
        return;  // the ratio stays as it was
    }
    // A speed that is no speed (a zero fixed sound speed, say) gives no correction.
    if (!(field > 0) || !(current > 0) || !std::isfinite(field) || !std::isfinite(current) ||
        current == field) {
        parameters.soundSpeedRatio = 1.0f;
        return;
    }
    parameters.soundSpeedRatio = float(current / field);
}

// Answers true when the original matrix has been written to saved, even if the sample then keeps
// its own; the caller must store it back. False means that the heading source is the field's or
// the field setup is missing, and saved is untouched.
bool SampleReprocessor::RebuildEarthMatrix(ReprocessContext& context,
                                           ReprocessParameters& parameters, int32_t saved[16]) {
    if (parameters.fieldSetup == nullptr ||
        parameters.fieldSetup->headingSource == setup_.headingSource)
        return false;
    SampleData& sample = *context.sample;
    // Saved before any of the returns below that answer true, since the caller restores from it in
    // each of those cases.
    EarthMatrixOf(sample, saved);
    const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
    // Angles are in hundredths of a degree: a heading of 9000 becomes 90 degrees, then radians.
    const auto build = [&](uint16_t heading, int32_t out[16]) {
        int32_t m3[9];
        MakeRotationMatrixFixed(heading * 0.01 * kDegreesToRadians,
                                sensors.pitch * 0.01 * kDegreesToRadians,
                                sensors.roll * 0.01 * kDegreesToRadians, m3, kFixedFractionBits);
        Matrix3ToMatrix4Fixed(m3, out);
    };
    // Without pitch and roll no matrix can be built: the sample keeps its own.
    if (sensors.pitch == kSampleInvalidWide || sensors.roll == kSampleInvalidWide) return true;

    // Heading source 2 takes the GPS heading. Each valid heading is held and restarts the count.
    if (setup_.headingSource == 2) {
        if (sensors.hdtHeading != kNoGpsHeading) {
            build(sensors.hdtHeading, heldMatrix_);
            matrixHeld_ = true;
            matrixWatchCount_ = 0;
            StoreEarthMatrix(sample, heldMatrix_);
        } else if (matrixWatchCount_ < kHeadingWatchLimit) {
            // A short gap is bridged with the last held matrix. With a limit of N, the first N - 1
            // samples in a row without a heading use it; from the Nth on the sample keeps its own
            // matrix, until a heading returns.
            ++matrixWatchCount_;
            if (matrixWatchCount_ < kHeadingWatchLimit && matrixHeld_)
                StoreEarthMatrix(sample, heldMatrix_);
        }
        return true;
    }
    if (sensors.heading == kSampleNoneUnsigned) return true;  // no compass heading either
    // A local matrix, so a compass heading never replaces the held GPS one.
    int32_t matrix[16];
    build(sensors.heading, matrix);
    StoreEarthMatrix(sample, matrix);
    return true;
}

void SampleReprocessor::TransformBottomTrack(ReprocessContext& context,
                                             ReprocessParameters& parameters) {
    ConfigurationResult& result = *context.processed->Current();
    // The count of samples without bottom track is the configuration's: carried from the
    // previous sample's result, or the result's own without one.
    const ProcessedSample* before = context.previousProcessed;
    const ConfigurationResult* previous = before ? before->Current() : nullptr;
    const int32_t countBefore = previous ? previous->samplesWithoutBt : result.samplesWithoutBt;
    // The old count goes in by value and the result's field by address, so the new count can be
    // left where the next sample's call looks for it.
    transformer_.TransformBottomTrack(NavigationOf(context), setup_, parameters.soundSpeedRatio,
                                      {countBefore, &result.samplesWithoutBt, btHoldLimit});
}

void SampleReprocessor::TransformProfile(ReprocessContext& context,
                                         ReprocessParameters& parameters) {
    ProcessedSample& processed = *context.processed;
    ConfigurationResult& result = *processed.Current();
    const uint16_t system = setup_.coordinateSystem;
    // The coordinate system indexes the velocity planes, whose operator does no range check.
    if (system >= kCoordinateSlots) return;  // no slot to fill
    transformer_.TransformProfile(NavigationOf(context), setup_, parameters.soundSpeedRatio);
    result.beamCount = processed.beamCount;
    result.cellCount = processed.cellCount;
    // Returning here also avoids the non-const slot access below, which would make a plane for a
    // sample without pings.
    if (context.sample->adpProfile.npings == 0) return;

    // The sample's own cell count is clipped to the array size before it bounds the loop.
    const uint32_t cells = std::min<uint32_t>(context.sample->adpProfile.ncells, kSampleCells);
    auto& slot = processed.velocity[system];
    // Cells below the water depth are no water.
    if (parameters.thresholds->cellScreening != 0 && result.firstCellDepth < result.waterDepth &&
        result.cellSize > 0) {
        // Counts the whole cells above the bottom. A depth of 5.0 m, a first cell at 0.75 m and
        // cells of 0.5 m give 8.5, cut to 8: cells 0 to 7 stay and cell 8, which straddles the
        // bottom, is marked invalid with those below it.
        const double n =
            std::trunc(double(result.waterDepth - result.firstCellDepth) / double(result.cellSize));
        // Tested as a double, before the cast, so an oversized quotient cannot overflow. With less
        // than one whole cell of water nothing is screened.
        if (n >= 1 && n < double(cells)) {
            for (uint32_t i = uint32_t(n); i < cells; ++i) {
                for (uint32_t j = 0; j < kSampleBeams; ++j) slot[j][i] = kSampleInvalidWide;
            }
        }
    }
}

uint16_t SampleReprocessor::SelectReference(ReprocessContext& context, ReprocessParameters&) {
    const NavigationContext nav = NavigationOf(context);
    return ChooseCompositeReference(nav, setup_.trackReference, setup_.coordinateSystem);
}

// Sets the duration along with the velocity, since the two must span the same time for
// IntegrateTrack to multiply them. All velocities end up in m/s.
void SampleReprocessor::SetReferenceVelocity(ReprocessContext& context, ReprocessParameters&,
                                             uint16_t kind) {
    const ProcessedSample& processed = *context.processed;
    ConfigurationResult& result = *context.processed->Current();
    const float sampleDuration = float(double(processed.duration) / 1000000);
    double* reference = result.referenceVelocity;
    result.referenceKindUsed = kind;
    switch (kind) {
        case kReferenceBottomTrack: {
            result.duration = sampleDuration;
            const uint16_t system = setup_.coordinateSystem;
            for (uint32_t j = 0; j < kSampleBeams; ++j) {
                // A coordinate system without a slot reads as invalid, and each invalid component
                // becomes 0; a valid 1250 mm/s becomes 1.25.
                const int32_t v = system < kCoordinateSlots ? processed.btVelocity[system][j]
                                                            : kSampleInvalidWide;
                reference[j] = v == kSampleInvalidWide ? 0.0 : v * 0.001;
            }
            break;
        }
        case kReferenceGga:
        case kReferenceVtg: {
            const bool gga = kind == kReferenceGga;
            const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(context.sample->gps);
            // An unusable VTG gives a zero interval, so the track stands still for this sample.
            const int64_t interval = gga              ? processed.ggaInterval
                                     : VtgUsable(gps) ? processed.vtgInterval
                                                      : 0;
            result.duration = float(double(interval) / 1000000);
            const int32_t* v = gga ? processed.ggaVelocity : processed.vtgVelocity;
            // Once the GPS heading is lost the velocity counts as zero, but the interval is kept.
            const bool failed = transformer_.GpsHeadingLost();
            reference[0] = failed ? 0.0 : v[0] * 0.001;
            reference[1] = failed ? 0.0 : v[1] * 0.001;
            // GPS gives no up or error component.
            reference[2] = reference[3] = 0;
            break;
        }
        // InitResult does not touch the reference velocity, so this is whatever the result already
        // held.
        case 4: result.duration = sampleDuration; break;  // the velocity as it is
        default:
            result.duration = sampleDuration;
            std::fill(reference, reference + 4, 0.0);
            break;
    }
}

void SampleReprocessor::ComputeRelativeVelocities(ReprocessContext& context, ReprocessParameters&) {
    ConfigurationResult& result = *context.processed->Current();
    // The cell flags passed in start as the sample's velocity mask, copied by InitResult, so that
    // must have run first; the reference velocity must be set as well.
    ComputeWaterVelocities(*context.sample, *context.processed, setup_.coordinateSystem,
                           result.referenceVelocity, result.waterVelocity, result.cellInvalid);
}

// Moves the track on by duration times reference velocity, then finds the geographic position in a
// way that depends on the track reference. For references other than GGA, bottom track and VTG the
// geographic fields stay as carried.
void IntegrateTrack(const SampleGpsBlock& gps, uint16_t track, ConfigurationResult& r) {
    const double dt = r.duration;
    const double dx = dt * r.referenceVelocity[0];
    const double dy = dt * r.referenceVelocity[1];
    // Adds to the value carried from the previous sample, so it is a running sum and must not be
    // integrated twice.
    r.verticalDisplacement += float(dt * r.referenceVelocity[2]);
    // Subtracted because the reference velocity is the ground's apparent motion, opposite to the
    // boat's: -0.5 m/s east over 2 s gives dx = -1, so the end lies 1 m east of the start.
    r.endPosition[0] = float(r.startPosition[0] - dx);
    r.endPosition[1] = float(r.startPosition[1] - dy);
    r.endTrackDistance = float(r.startTrackDistance + std::sqrt(dx * dx + dy * dy));
    // The straight line from the track's origin, not the path travelled: an end at (3, 4) gives 5
    // m however long the way there was.
    r.distanceMadeGood = std::hypot(r.endPosition[0], r.endPosition[1]);

    // With GGA as the reference both positions are taken from the fixes, not from the integrated
    // track.
    if (track == kReferenceGga) {
        r.startLatitude = gps.latitudeStart;
        r.startLongitude = gps.longitudeStart;
        r.endLatitude = gps.latitudeEnd;
        r.endLongitude = gps.longitudeEnd;
        // A coordinate of exactly 0 counts as no fix, and zero UTM values then mark the position
        // as missing.
        if (r.startLatitude != 0 && r.startLongitude != 0) {
            ToUtm(r, r.startLatitude, r.startLongitude, &r.startUtmEasting, &r.startUtmNorthing);
        } else {
            r.startUtmEasting = r.startUtmNorthing = 0;
        }
        if (r.endLatitude != 0 && r.endLongitude != 0) {
            ToUtm(r, r.endLatitude, r.endLongitude, &r.endUtmEasting, &r.endUtmNorthing);
        } else {
            r.endUtmEasting = r.endUtmNorthing = 0;
        }
    } else if (track == kReferenceBottomTrack || track == kReferenceVtg) {
        // For bottom track and VTG the fixes only anchor the track; distances come from
        // integration. A utcStart of -1 means there is no start fix.
        if (gps.utcStart == -1) {
            if (gps.utcEnd == -1) {
                // Without a fix at either end the geographic position stays where the sample
                // began, although the local track above has moved on.
                r.endLatitude = r.startLatitude;
                r.endLongitude = r.startLongitude;
                r.endUtmEasting = r.startUtmEasting;
                r.endUtmNorthing = r.startUtmNorthing;
            } else {
                r.endLatitude = gps.latitudeEnd;
                r.endLongitude = gps.longitudeEnd;
                if (gps.ggaFixQuality > 0) {
                    ToUtm(r, r.endLatitude, r.endLongitude, &r.endUtmEasting, &r.endUtmNorthing);
                } else {
                    r.endUtmEasting = r.endUtmNorthing = 0;
                }
                // Only the end is known, so the start is found by undoing the displacement: an end
                // easting of 500001 with dx = -1 gives a start of 500000.
                r.startUtmEasting = r.endUtmEasting + dx;
                r.startUtmNorthing = r.endUtmNorthing + dy;
            }
        } else {
            // Anchored to the fix only when no position has been carried over. Later samples go on
            // from the previous end and are not pulled back to their own fixes.
            if (r.startLatitude == 0 && r.startLongitude == 0) {
                r.startLatitude = gps.latitudeStart;
                r.startLongitude = gps.longitudeStart;
                if (gps.ggaFixQuality != 0) {
                    ToUtm(r, r.startLatitude, r.startLongitude, &r.startUtmEasting,
                          &r.startUtmNorthing);
                } else {
                    r.startUtmEasting = r.startUtmNorthing = 0;
                }
            }
            if (r.startUtmEasting != 0 || r.startUtmNorthing != 0) {
                r.endUtmEasting = r.startUtmEasting - dx;
                r.endUtmNorthing = r.startUtmNorthing - dy;
                UtmPosition end;
                end.easting = r.endUtmEasting;
                end.northing = r.endUtmNorthing;
                // The inverse conversion needs the zone, which comes from the latest ToUtm call or
                // was carried over with the track.
                end.zoneLetter = char(r.utmZoneLetter);
                end.zoneNumber = r.utmZoneNumber;
                end.southern = r.startLatitude < 0;
                UtmToLatLon(kGrs80, end, &r.endLatitude, &r.endLongitude);
            } else {
                // Zeroing the end as well lets the next sample, which starts from it, meet the
                // test above and try to anchor on its own fix.
                r.startLatitude = r.startLongitude = 0;
                r.endLatitude = r.endLongitude = 0;
                r.endUtmEasting = r.endUtmNorthing = 0;
            }
        }
    }
    r.startUtc = gps.dUtcStart;
    r.endUtc = gps.dUtcEnd;
}

void SampleReprocessor::IntegrateTrack(ReprocessContext& context, ReprocessParameters&) {
    // The qualifier is needed because the member of the same name hides the free function. The
    // position rule follows the setup's track reference, while the velocity and duration come from
    // the kind actually used, which composite tracks may have changed.
    tessaro::IntegrateTrack(LoadBlock<SampleGpsBlock>(context.sample->gps), setup_.trackReference,
                            *context.processed->Current());
}

}  // namespace tessaro
