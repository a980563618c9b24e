/*
 * Works out one sample's water velocity and writes it back into the sample. Bottom track and
 * profile are brought from beam readings into the setup's coordinate system, a boat reference is
 * loaded from bottom track or GPS, and the reference is subtracted from each valid cell.
 * ProcessSample fixes the order of these steps, because each reads what earlier ones left in the
 * processed sample or in reference_ and water_. Samples have to come in recording order: the
 * bottom-track hold, the heading watches and the repeated profile all lean on the sample before.
 */
#include "measurement/navigation_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/text.h"
#include "measurement/geodesy.h"

namespace tessaro {

namespace {

constexpr int32_t kInvalid = kSampleInvalidSigned;
// Assigned and compared as this exact value, never computed, so the == test in StoreWaterVelocity
// is reliable.
constexpr double kInvalidWater = 32767.0;

// The matrices of a sample copied out of its packed "System" block (so they are
// aligned): the instrument matrix of a transducer configuration and the earth matrix.
struct SampleMatrices {
    bool hasInstrument = false;  // false for a type without a matrix
    int32_t instrument[16] = {};
    int32_t earth[16] = {};
};
// For a type outside 0 to 2 the instrument matrix stays zero; callers have to test hasInstrument
// before using it, as the type also indexes the block's matrices.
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
    // ProcessGga is handed saved_, and Restore runs last, once the water velocity is stored.
    // Clearing it first keeps one sample's entries from being applied to the next.
    saved_.Clear();

    // Has to come before StoreWaterVelocity, which overwrites sample.vel with water velocities.
    if (sample.step >= 2) AddBeamProfile(sample);
    TransformBottomTrack(context, setup);
    // The GPS references are updated in ENU only.
    if (setup.coordinateSystem == kCoordinatesEnu) {
        UpdateGgaReference(context, setup);
        UpdateVtgReference(context, setup);
    }
    TransformProfile(context, setup);
    // The choice reads the context, so it follows the bottom-track and GPS updates of this sample.
    const uint16_t reference = setup.useCompositeTracks != 0
                                   ? SelectCompositeReference(context, setup)
                                   : setup.velocityReference;
    LoadReferenceVelocity(context, setup, reference);
    ComputeWaterVelocity(context, setup);
    StoreWaterVelocity(context);
    saved_.Restore(context.sample, context.previous);
}

void NavigationProcessor::AddBeamProfile(const SampleData& sample) {
    BeamProfileRecord record;
    // Cells beyond the sample's count stay zero in the record.
    std::memset(&record, 0, sizeof record);
    const uint32_t cells = std::min<uint32_t>(sample.adpProfile.ncells, kSampleCells);
    for (uint32_t b = 0; b < kSampleBeams; ++b) {
        std::memcpy(record.vel[b], sample.vel[b], cells * sizeof(int16_t));
    }
    (void)profiles_.Add(record);  // dropped when the list cannot grow
}

// Both watches write the one gpsHeadingLost_ flag, so within a sample the profile's call, which
// comes later, decides what LoadReferenceVelocity sees. With heading source 1 the flag is left as
// it was.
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
    // A system number past the slots would index outside btVelocity, so each write below depends
    // on this.
    const bool slotExists = system < kCoordinateSlots;
    SampleBottomTrackBlock bt = LoadBlock<SampleBottomTrackBlock>(sample.adpBtrack);

    if (bt.goodPings != 0) {
        processed.bottomTrackFlag = 1;
        // Other systems take the velocities as recorded, without a matrix.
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
        // A result of 0 means the beams give no velocity, or the transducer type has no matrix;
        // control then falls through to the hold below, which also replaces the flag set above.
        const int s = matrices.hasInstrument
                          ? SolveThreeBeam(true, kSampleInvalidSigned, beams, matrices.instrument)
                          : 0;
        if (s != 0) {
            std::memcpy(bt.vel, beams, sizeof beams);
            StoreBlock(bt, sample.adpBtrack);  // a solved beam goes into the sample
            samplesWithoutBt_ = 0;
            int32_t out[4];
            // XYZ levels the instrument matrix with the sample's pitch and roll; ENU rotates by
            // the sample's earth matrix and the setup's heading offset.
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
    // The count is raised before the test, so a limit of 5 would hold four samples and zero the
    // fifth. Each held sample copies the one before it, which carries the last good velocity
    // along.
    if (context.previousProcessed != nullptr && samplesWithoutBt_ < btHoldLimit_) {
        if (slotExists) {
            for (uint32_t j = 0; j < kSampleBeams; ++j)
                processed.btVelocity[system][j] = context.previousProcessed->btVelocity[system][j];
        }
        processed.bottomTrackFlag = context.previousProcessed->bottomTrackFlag;
    } else {
        // Zero, not the invalid mark, so nothing is subtracted from the water velocity when this
        // is the reference.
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

    // A sample without profile pings repeats the previous profile if there was one, otherwise its
    // cells are zeroed.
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

    // As with bottom track, other systems are copied unchanged, only widened to 32 bits.
    if (system != kCoordinatesXyz && system != kCoordinatesEnu) {
        for (uint32_t j = 0; j < kSampleBeams; ++j) {
            for (uint32_t i = 0; i < cells; ++i) slot[j][i] = sample.vel[j][i];
        }
        return;
    }

    const SampleMatrices matrices = LoadMatrices(sample, profile.transducerType);
    // Without an instrument matrix s is 0 for every cell below, and the whole profile becomes
    // invalid.
    const int32_t* instrument = matrices.hasInstrument ? matrices.instrument : nullptr;
    int32_t m[16] = {};
    EarthRotation rotation;
    // The matrix or rotation is the same for all cells of a sample, so it is built once ahead of
    // the loop.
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
        // A local copy: a beam solved here serves this cell only and, unlike in bottom track, is
        // not written to the sample.
        int16_t beams[4] = {sample.vel[0][i], sample.vel[1][i], sample.vel[2][i], sample.vel[3][i]};
        const int s =
            instrument ? SolveThreeBeam(true, kSampleInvalidSigned, beams, instrument) : 0;
        // Stays invalid in all four components when the cell cannot be solved.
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

void NavigationProcessor::UpdateGgaReference(const NavigationContext& context,
                                             const SetupBlock& setup) {
    ProcessGga(context, setup, saved_);
}

void NavigationProcessor::UpdateVtgReference(const NavigationContext& context,
                                             const SetupBlock& setup) {
    ProcessVtg(context, setup);
}

uint16_t NavigationProcessor::SelectCompositeReference(const NavigationContext& context,
                                                       const SetupBlock& setup) const {
    return ChooseCompositeReference(context, setup.velocityReference, setup.coordinateSystem);
}

void NavigationProcessor::LoadReferenceVelocity(const NavigationContext& context,
                                                const SetupBlock& setup, uint16_t reference) {
    const ProcessedSample& processed = *context.processed;
    // Cleared first, so a case that breaks out early, or a reference not listed, subtracts nothing
    // and leaves the velocity relative to the instrument.
    for (double& r : reference_) r = 0;
    switch (reference) {
        case kReferenceBottomTrack: {
            const uint16_t system = setup.coordinateSystem;
            if (system >= kCoordinateSlots) break;
            for (uint32_t j = 0; j < kSampleBeams; ++j) {
                const int32_t v = processed.btVelocity[system][j];
                // An invalid component counts as 0 so that the mark is never subtracted as if it
                // were a speed. The step through float rounds the value to single precision;
                // dropping it would shift results slightly.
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
    // Nonzero velUnits means steps ten times finer: a raw 1234 is 0.1234 instead of 1.234.
    const double scale = context.sample->adpProfile.velUnits != 0 ? 0.0001 : 0.001;
    // The counts come from the processed sample, which may have taken them from the previous one;
    // clamping keeps the loops inside the arrays.
    const uint32_t components =
        uint32_t(std::clamp<int32_t>(processed.beamCount, 0, int32_t(kSampleBeams)));
    const uint32_t cells =
        uint32_t(std::clamp<int32_t>(processed.cellCount, 0, int32_t(kSampleCells)));
    for (uint32_t j = 0; j < components; ++j) {
        for (uint32_t i = 0; i < cells; ++i) {
            const int32_t v = processed.velocity[system][j][i];
            // The invalid mark is tested before scaling, since a scaled mark would pass for a
            // velocity. With the finer unit, 1234 and a reference of 0.5 give 0.1234 - 0.5 =
            // -0.3766.
            water_[j][i] = v == kInvalid ? kInvalidWater : v * scale - reference_[j];
        }
    }
}

// Writes all components of the sample's own cells, including those ComputeWaterVelocity left
// invalid. From here on sample.vel holds water velocity and no longer the beam readings.
void NavigationProcessor::StoreWaterVelocity(const NavigationContext& context) {
    SampleData& sample = *context.sample;
    const uint32_t cells = std::min<uint32_t>(sample.adpProfile.ncells, kSampleCells);
    for (uint32_t i = 0; i < cells; ++i) {
        for (uint32_t j = 0; j < kSampleBeams; ++j) {
            const double w = water_[j][i];
            // Masked cells are stored as invalid whatever was computed. Otherwise the value goes
            // to whole thousandths: -0.3766 becomes -377.
            const int32_t value =
                sample.velocityMask[i] != 0 || w == kInvalidWater ? kInvalid : RoundToInt(w * 1000);
            sample.processedVelocity[j][i] = value;
            // sample.vel takes only the low 16 bits, while processedVelocity keeps the full value.
            sample.vel[j][i] = int16_t(uint16_t(uint32_t(value) & 0xFFFF));
        }
    }
}

}  // namespace tessaro
