/*
 * Carries a sample's raw beam velocities into its ProcessedSample, and from there to water
 * velocities. The member methods decide whether a sample is transformed, filled from the previous
 * one or zeroed, and leave the matrix work to the free functions further down. Those solve the
 * beams on copies, so a stored sample can be run again with other settings. The heading watches
 * carry state between samples, which BeginPass resets for a new pass. ComputeWaterVelocities
 * relies on the plane and the counts that TransformProfile has written.
 */
#include "processing/velocity_transform.h"

#include <algorithm>
#include <cstring>

#include "base/text.h"
#include "processing/sample_blocks.h"

namespace tessaro {

namespace {

// The matrices of a sample copied out of its packed "System" block (so they are
// aligned): the instrument matrix of a transducer configuration and the earth matrix.
struct SampleMatrices {
    bool hasInstrument = false;  // false for a type without a matrix
    int32_t instrument[16] = {};
    int32_t earth[16] = {};
};
SampleMatrices LoadMatrices(const uint8_t (&systemBlock)[304], int type) {
    const SampleSystemBlock system = LoadBlock<SampleSystemBlock>(systemBlock);
    SampleMatrices m;
    // The type indexes the matrix array, so it is checked first. Any other type leaves the
    // instrument matrix zero and hasInstrument false, which the transforms treat as beams that
    // cannot be solved.
    m.hasInstrument = type >= 0 && type < 3;
    if (m.hasInstrument)
        std::memcpy(m.instrument, system.instrumentMatrix[type], sizeof m.instrument);
    std::memcpy(m.earth, system.earthMatrix, sizeof m.earth);
    return m;
}

// value x ratio rounded half away from zero; the invalid marker stays.
int32_t ScaleBeam(int32_t value, double ratio) {
    // The marker must be caught before scaling: 32767 x 1.01 would become 33095 and pass for a
    // real velocity.
    if (value == kSampleInvalidWide) return kSampleInvalidWide;
    return ratio == 1.0 ? value : RoundToInt(ratio * value);
}

}  // namespace

VelocityTransformer::VelocityTransformer(uint16_t headingWatchLimit)
    : btWatch_(headingWatchLimit), profileWatch_(headingWatchLimit) {}

void VelocityTransformer::BeginPass() {
    btWatch_.Reset();
    profileWatch_.Reset();
    gpsHeadingLost_ = false;
}

void VelocityTransformer::WatchGpsHeading(GpsHeadingWatch& watch, const SampleData& sample,
                                          const SetupBlock& setup) {
    // With the compass as source, neither the watch nor the heading lost flag changes.
    if (setup.headingSource == 1) return;  // the internal compass
    const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
    // Both watches write the same flag, so the later call decides what GpsHeadingLost answers.
    gpsHeadingLost_ = watch.Update(sensors.hdtHeading);
}

void VelocityTransformer::TransformBottomTrack(const NavigationContext& context,
                                               const SetupBlock& setup, double ratio,
                                               BottomTrackHold hold) {
    SampleData& sample = *context.sample;
    ProcessedSample& processed = *context.processed;
    const uint16_t system = setup.coordinateSystem;
    const bool slotExists = system < kCoordinateSlots;
    SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(sample.adpBtrack);

    if (bt.goodPings != 0) {
        processed.bottomTrackFlag = 1;
        // Systems other than XYZ and ENU need no solution: the beams are only scaled, and an
        // invalid one stays 32767. The sample counts as having bottom track even then, and the
        // hold is not consulted.
        if (system != kCoordinatesXyz && system != kCoordinatesEnu) {
            if (slotExists) {
                for (uint32_t j = 0; j < kSampleBeams; ++j)
                    processed.btVelocity[system][j] = ScaleBeam(bt.vel[j], ratio);
            }
            return;
        }
        int32_t out[4];
        const int s =
            TransformBottomTrackBeams(BlocksOf(sample), system, HeadingOffset(setup), ratio, out);
        // A result of 0 falls through to the hold below, as if the sample had no pings; the flag
        // set to 1 above is then overwritten there.
        if (s != 0) {
            *hold.count = 0;
            // The watch advances only on samples whose bottom track was solved, not on held ones.
            if (system == kCoordinatesXyz) WatchGpsHeading(btWatch_, sample, setup);
            for (uint32_t j = 0; j < kSampleBeams; ++j) processed.btVelocity[system][j] = out[j];
            return;
        }
    }

    // No bottom track: hold the previous sample's for fewer than the hold limit.
    *hold.count = hold.countBefore + 1;
    const ProcessedSample* before = context.previousProcessed;
    // With a limit of 3, the first two samples after a good one copy their predecessor and the
    // third is zeroed. Since each held sample copies the one before it, the last good velocity is
    // passed along. Without a previous sample the values are zeroed at once.
    if (before != nullptr && *hold.count < hold.limit) {
        if (slotExists) {
            for (uint32_t j = 0; j < kSampleBeams; ++j)
                processed.btVelocity[system][j] = before->btVelocity[system][j];
        }
        // The flag is copied rather than set, so a sample that follows one without bottom track
        // does not claim to have it.
        processed.bottomTrackFlag = before->bottomTrackFlag;
    } else {
        if (slotExists) {
            for (uint32_t j = 0; j < kSampleBeams; ++j) processed.btVelocity[system][j] = 0;
        }
        processed.bottomTrackFlag = 0;
    }
}

void VelocityTransformer::TransformProfile(const NavigationContext& context,
                                           const SetupBlock& setup, double ratio) {
    SampleData& sample = *context.sample;
    ProcessedSample& processed = *context.processed;
    const uint16_t system = setup.coordinateSystem;
    if (system >= kCoordinateSlots) return;  // no slot to fill
    const SampleAdpProfile& profile = sample.adpProfile;
    // The cell count comes from the sample, so it is capped at the size of the planes before it
    // bounds a copy or a loop.
    const uint32_t cells = std::min<uint32_t>(profile.ncells, kSampleCells);
    auto& slot = processed.velocity[system];

    if (profile.npings == 0) {
        const ProcessedSample* before = context.previousProcessed;
        // The previous profile is reused only if it was flagged as present. The flag is set again
        // here, so a run of samples without pings keeps passing the same profile on, with no limit
        // such as the bottom track has.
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
    // These counts bound what ComputeWaterVelocities later reads from the plane.
    processed.cellCount = int32_t(cells);
    processed.beamCount = int32_t(std::min<uint32_t>(profile.nbeams, kSampleBeams));

    if (system != kCoordinatesXyz && system != kCoordinatesEnu) {
        for (uint32_t j = 0; j < kSampleBeams; ++j) {
            for (uint32_t i = 0; i < cells; ++i) slot[j][i] = ScaleBeam(sample.vel[j][i], ratio);
        }
        return;
    }

    if (system == kCoordinatesXyz) WatchGpsHeading(profileWatch_, sample, setup);
    TransformProfileCells(BlocksOf(sample), system, HeadingOffset(setup), ratio, slot);
}

int TransformBottomTrackBeams(const SampleBlockRefs& sample, uint16_t system, float headingOffset,
                              double ratio, int32_t out[4]) {
    const SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(sample.adpBtrack);
    const SampleMatrices matrices = LoadMatrices(sample.system, bt.transducerType);
    int16_t beams[4];
    // SolveThreeBeam gets this copy because it may fill in a missing beam.
    std::memcpy(beams, bt.vel, sizeof beams);
    const int s = matrices.hasInstrument
                      ? SolveThreeBeam(true, kSampleInvalidSigned, beams, matrices.instrument)
                      : 0;
    // The sample keeps its beams: every configuration and every pass solves the same.
    if (s == 0) return 0;
    // Everything but XYZ is taken as ENU, so callers must deal with beam coordinates before they
    // get here.
    if (system == kCoordinatesXyz) {
        const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
        int32_t m[16];
        MakeTiltedInstrumentMatrix(sensors.pitch, sensors.roll, matrices.instrument, m);
        TransformBeamsXyz(m, beams, s, out, ratio);
    } else {
        TransformBeamsEnu(matrices.instrument, MakeEarthRotation(matrices.earth, headingOffset),
                          beams, s, out, ratio);
    }
    return s;
}

void TransformProfileCells(const SampleBlockRefs& sample, uint16_t system, float headingOffset,
                           double ratio, int32_t (&plane)[kSampleBeams][kSampleCells]) {
    const SampleAdpProfile& profile = sample.adpProfile;
    const uint32_t cells = std::min<uint32_t>(profile.ncells, kSampleCells);
    const SampleMatrices matrices = LoadMatrices(sample.system, profile.transducerType);
    const int32_t* instrument = matrices.hasInstrument ? matrices.instrument : nullptr;
    // Pitch, roll and heading are the same for all cells of a sample, so the matrix or rotation is
    // built once before the loop. Without an instrument matrix m stays zero and is not used, as
    // each cell then has s = 0.
    int32_t m[16] = {};
    EarthRotation rotation;
    if (system == kCoordinatesXyz) {
        if (instrument) {
            const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(sample.adpSensors);
            MakeTiltedInstrumentMatrix(sensors.pitch, sensors.roll, instrument, m);
        }
    } else {
        rotation = MakeEarthRotation(matrices.earth, headingOffset);
    }
    for (uint32_t i = 0; i < cells; ++i) {
        // The sample keeps its beams: the solution works on a copy.
        int16_t beams[4] = {sample.vel[0][i], sample.vel[1][i], sample.vel[2][i], sample.vel[3][i]};
        const int s =
            instrument ? SolveThreeBeam(true, kSampleInvalidSigned, beams, instrument) : 0;
        // Starting from the marker makes an unsolved cell invalid in all four components and
        // overwrites whatever the plane held there.
        int32_t out[4] = {kSampleInvalidWide, kSampleInvalidWide, kSampleInvalidWide,
                          kSampleInvalidWide};
        if (s != 0) {
            if (system == kCoordinatesXyz) {
                TransformBeamsXyz(m, beams, s, out, ratio);
            } else {
                TransformBeamsEnu(instrument, rotation, beams, s, out, ratio);
            }
        }
        for (uint32_t j = 0; j < kSampleBeams; ++j) plane[j][i] = out[j];
    }
}

void ComputeWaterVelocities(const SampleData& sample, const ProcessedSample& processed,
                            uint16_t system, const double reference[4],
                            double (&water)[kSampleBeams][kSampleCells], uint8_t* cellInvalid) {
    // Cells and components this sample does not fill are invalid, never a value left by
    // an earlier sample.
    for (auto& component : water)
        std::fill(std::begin(component), std::end(component), kSampleInvalidReal);
    if (system >= kCoordinateSlots) return;
    // A stored 1500 is 1.5 m/s at 0.001, as is 15000 at 0.0001; with a reference component of 0.4
    // m/s either gives 1.1.
    const double scale = sample.adpProfile.velUnits != 0 ? 0.0001 : 0.001;
    // Clamping at 0 matters as well as the upper bound: a negative count turned into an unsigned
    // one would run far past the arrays.
    const uint32_t components =
        uint32_t(std::clamp<int32_t>(processed.beamCount, 0, int32_t(kSampleBeams)));
    const uint32_t cells =
        uint32_t(std::clamp<int32_t>(processed.cellCount, 0, int32_t(kSampleCells)));
    const auto& plane = processed.velocity[system];
    for (uint32_t j = 0; j < components; ++j) {
        for (uint32_t i = 0; i < cells; ++i) {
            const int32_t v = plane[j][i];
            if (v != kSampleInvalidWide) {
                water[j][i] = scale * v - reference[j];
            } else if (cellInvalid != nullptr) {
                // One invalid component marks the cell, though its other components still get
                // their values. Flags are only set here, so the caller must clear them beforehand.
                cellInvalid[i] = 1;
            }
        }
    }
}

}  // namespace tessaro
