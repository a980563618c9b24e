/*
 * Takes one sample at a time from beam velocities to water velocity over ground. The transforms
 * and GPS steps fill the processed sample, the chosen reference is loaded from there into
 * reference_, and the water velocities computed with it go through water_ back into the sample.
 * Because the steps hand results on through these members and the context, they depend on the
 * order in ProcessSample.
 */
#include "processing/navigation_processor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/text.h"
#include "processing/geodesy.h"

namespace tessaro {

namespace {}  // namespace

// ---- The processor ---------------------------------------------------------------------------

NavigationProcessor::NavigationProcessor() = default;

// The records point into the blocks, so both lists must be emptied together. Pointers obtained
// from ProfileAt are invalid afterwards.
void NavigationProcessor::ClearProfiles() {
    profiles_.clear();
    profiles_.shrink_to_fit();
    profileBlocks_.clear();
    profileBlocks_.shrink_to_fit();
    profileBlockUsed_ = 0;
}

void NavigationProcessor::BeginPass() { transformer_.BeginPass(); }

void NavigationProcessor::ProcessSample(const NavigationContext& context, const SetupBlock& setup) {
    if (context.sample == nullptr || context.processed == nullptr) return;
    SampleData& sample = *context.sample;
    // A sample without a previous one starts a run.
    if (context.previous == nullptr) BeginPass();
    // Emptied first so that the Restore at the end does not work with positions of an earlier
    // sample; the GGA step below does not run in every coordinate system.
    saved_.Clear();

    // Must come before StoreWaterVelocity, which overwrites the beam velocities in sample.vel.
    if (sample.step >= 2) AddBeamProfile(sample);
    TransformBottomTrack(context, setup);
    // The GPS references are east and north velocities, so they fit only a sample in earth
    // coordinates.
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
    // Comes last because the GPS steps work on positions corrected for the antenna offset.
    saved_.Restore(context.sample, context.previous);
}

void NavigationProcessor::AddBeamProfile(const SampleData& sample) {
    // Guarantees that a full sample fits into an empty block, so opening one new block is enough.
    static_assert(kSampleBeams * kSampleCells <= kProfileBlockCells);
    const uint32_t cells = std::min<uint32_t>(sample.adpProfile.ncells, kSampleCells);
    const size_t need = size_t(kSampleBeams) * cells;
    try {
        // A record that does not fit leaves the rest of the block unused. Samples of 20 cells on
        // four beams need 80 values: 51 fill 4080 of 4096, and the next opens a new block.
        if (profileBlocks_.empty() || profileBlockUsed_ + need > kProfileBlockCells) {
            profileBlocks_.push_back(std::unique_ptr<int16_t[]>(new int16_t[kProfileBlockCells]));
            profileBlockUsed_ = 0;
        }
        // Grown by doubling: a reserve of one more would copy the whole list each sample.
        if (profiles_.size() == profiles_.capacity())
            profiles_.reserve(std::max<size_t>(256, profiles_.capacity() * 2));
    } catch (const std::bad_alloc&) {
        // The state stays usable: a block added before the reserve failed is empty and serves the
        // next sample.
        return;  // dropped when the list cannot grow
    }
    // Rows of sample.vel are kSampleCells wide, but the record packs them to the cell count: with
    // 20 cells, beam 2 starts at value 40.
    int16_t* at = profileBlocks_.back().get() + profileBlockUsed_;
    for (uint32_t b = 0; b < kSampleBeams; ++b)
        std::memcpy(at + size_t(b) * cells, sample.vel[b], cells * sizeof(int16_t));
    profileBlockUsed_ += need;
    // Capacity was secured in the try block, so this append does not allocate.
    profiles_.push_back({at, cells});
}

void NavigationProcessor::TransformBottomTrack(const NavigationContext& context,
                                               const SetupBlock& setup) {
    // The count goes in both as a value and by address, which lets the transformer update it for
    // the next sample.
    transformer_.TransformBottomTrack(context, setup, 1.0,
                                      {samplesWithoutBt_, &samplesWithoutBt_, btHoldLimit_});
}

void NavigationProcessor::TransformProfile(const NavigationContext& context,
                                           const SetupBlock& setup) {
    transformer_.TransformProfile(context, setup, 1.0);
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
    // Cleared first, so every early break and an unknown reference leave a zero reference, not
    // that of the previous sample.
    for (double& r : reference_) r = 0;
    switch (reference) {
        case kReferenceBottomTrack: {
            const uint16_t system = setup.coordinateSystem;
            if (system >= kCoordinateSlots) break;
            for (uint32_t j = 0; j < kSampleBeams; ++j) {
                const int32_t v = processed.btVelocity[system][j];
                // An invalid component counts as 0 while the others are kept. The detour through
                // float limits the value to single precision.
                reference_[j] = v == kSampleInvalidWide ? 0.0 : double(float(v * 0.001));
            }
            break;
        }
        case kReferenceGga:
        case kReferenceVtg: {
            // GPS gives no up or error component: both stay 0.
            if (transformer_.GpsHeadingLost()) break;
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
    // Reads reference_, so LoadReferenceVelocity must have run for this sample.
    ComputeWaterVelocities(*context.sample, *context.processed, setup.coordinateSystem, reference_,
                           water_, nullptr);
}

void NavigationProcessor::StoreWaterVelocity(const NavigationContext& context) {
    SampleData& sample = *context.sample;
    // Cells from this count on keep their previous contents in both arrays.
    const uint32_t cells = std::min<uint32_t>(sample.adpProfile.ncells, kSampleCells);
    for (uint32_t i = 0; i < cells; ++i) {
        for (uint32_t j = 0; j < kSampleBeams; ++j) {
            const double w = water_[j][i];
            // A masked cell is stored as invalid even if its water velocity was computed;
            // otherwise 1.5 m/s becomes 1500 mm/s.
            const int32_t value = sample.velocityMask[i] != 0 || w == kSampleInvalidReal
                                      ? kSampleInvalidWide
                                      : RoundToInt(w * 1000);
            sample.processedVelocity[j][i] = value;
            // Only the low 16 bits fit here, while processedVelocity holds the full value.
            sample.vel[j][i] = int16_t(uint16_t(uint32_t(value) & 0xFFFF));
        }
    }
}

}  // namespace tessaro
