// The first processing step of every sample of a transect being measured. The
// NavigationProcessor turns the bottom-track and profile beam velocities into the chosen
// coordinate system (beam, XYZ or ENU), makes two GPS reference velocities from the
// sample's fixes (GGA from positions, VTG from course and speed, both corrected for the
// antenna's offset from the instrument), picks the velocity reference (with "composite
// tracks" falling back to another one), subtracts it from the water profile and writes
// the water velocity over ground back into the sample's cell velocities. The raw beam
// velocities of every sample from step 2 on are kept in a list so the transect can be
// reprocessed from them. The GPS steps and the composite choice are the shared ones of
// gps_references.h; the bottom-track and profile transforms (with the two GPS heading
// watches and the heading lost flag) are the shared VelocityTransformer's, run here
// without sound-speed correction, and the water velocities ComputeWaterVelocities'.
//
// Velocities of the sample are in mm/s (0.1 mm/s in a profile whose VelUnits is set);
// the reference and water velocities held here in m/s, 32767.0 marking an invalid cell.
// GPS velocities are the negative of the boat's velocity: a boat going north at 1 m/s
// gives a north velocity of -1000 mm/s.
//
// State that carries from sample to sample: the count of samples without bottom track,
// the GPS heading lost flag, the two GPS heading watches (bottom track and profile) and
// the reference velocity. The watches belong to the processor (so to its transect) and
// are reset with the flag at the start of each pass (BeginPass, and every sample given
// without a previous one), so that processing the same samples again gives the same
// result.
//
// Not thread-safe: the transect data's owner calls it on the user-interface thread (under
// the session's lock). The processor owns its profile records. Nothing fails: a record
// that cannot be appended is dropped (the list then no longer lines up with the samples);
// missing GPS data gives zero GPS velocities.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "processing/earth_transform.h"
#include "processing/gps_references.h"
#include "processing/sample_blocks.h"
#include "processing/sample_record.h"
#include "processing/setup_block.h"
#include "processing/velocity_transform.h"
#include "records/sample_data.h"

namespace tessaro {

// The raw beam velocities of one sample in its velocity units: four beam-major planes of
// the sample's cells (its cell count when it was taken, at most 128), one after another.
// Only those cells are kept, so that a long transect of few cells holds no room for
// cells it never had.
struct BeamProfile {
    const int16_t* vel = nullptr;
    uint32_t cells = 0;
    // Cell c of beam b; 0 for a cell beyond the sample's.
    int16_t At(uint32_t beam, uint32_t cell) const {
        return cell < cells ? vel[beam * cells + cell] : int16_t(0);
    }
};

class NavigationProcessor {
public:
    static constexpr int32_t kBottomTrackHoldLimit = 10;
    static constexpr uint16_t kHeadingWatchLimit = 5;

    NavigationProcessor();
    NavigationProcessor(const NavigationProcessor&) = delete;
    NavigationProcessor& operator=(const NavigationProcessor&) = delete;

    // Processes one sample (all steps below, in order). Without a sample or processed
    // sample in the context nothing happens.
    void ProcessSample(const NavigationContext& context, const SetupBlock& setup);

    // Starts a pass: both GPS heading watches back to their start (lost, count 5) and the
    // heading lost flag cleared.
    void BeginPass();
    // Empties the profile record list and frees its storage (before a measurement step or
    // a moving-bed test).
    void ClearProfiles();
    int32_t ProfileCount() const { return int32_t(profiles_.size()); }
    // Record i belongs to sample i of the transect; null outside the list.
    const BeamProfile* ProfileAt(int32_t index) const {
        return index >= 0 && size_t(index) < profiles_.size() ? &profiles_[size_t(index)] : nullptr;
    }

    // The steps of ProcessSample, for callers that run them alone.
    void TransformBottomTrack(const NavigationContext& context, const SetupBlock& setup);
    void TransformProfile(const NavigationContext& context, const SetupBlock& setup);
    // SummariseGga, then the GGA interval and velocity of the processed sample.
    void UpdateGgaReference(const NavigationContext& context, const SetupBlock& setup);
    // SummariseVtg, then the VTG interval and velocity.
    void UpdateVtgReference(const NavigationContext& context, const SetupBlock& setup);
    // The reference actually used with composite tracks on, for the setup's velocity
    // reference.
    uint16_t SelectCompositeReference(const NavigationContext& context,
                                      const SetupBlock& setup) const;
    void LoadReferenceVelocity(const NavigationContext& context, const SetupBlock& setup,
                               uint16_t reference);
    void ComputeWaterVelocity(const NavigationContext& context, const SetupBlock& setup);
    void StoreWaterVelocity(const NavigationContext& context);

    int32_t SamplesWithoutBottomTrack() const { return samplesWithoutBt_; }
    bool GpsHeadingLost() const { return transformer_.GpsHeadingLost(); }
    // East, north, up, fourth (or the four XYZ / beam components), m/s.
    const double* ReferenceVelocity() const { return reference_; }
    // Component by cell, m/s; 32767.0 invalid.
    double WaterVelocity(uint32_t component, uint32_t cell) const {
        return water_[component][cell];
    }
    const GpsHeadingWatch& BottomTrackWatch() const { return transformer_.BottomTrackWatch(); }
    const GpsHeadingWatch& ProfileWatch() const { return transformer_.ProfileWatch(); }

private:
    void AddBeamProfile(const SampleData& sample);

    // Positions before the antenna-offset correction, put back at the end of a sample.
    SavedGpsPositions saved_;

    int32_t btHoldLimit_ = kBottomTrackHoldLimit;
    int32_t samplesWithoutBt_ = 0;
    VelocityTransformer transformer_{kHeadingWatchLimit};
    double reference_[4] = {};
    double water_[kSampleBeams][kSampleCells] = {};
    // The records' cells, in blocks that never move, filled one after another; a record
    // never spans two blocks.
    static constexpr size_t kProfileBlockCells = 4096;
    std::vector<std::unique_ptr<int16_t[]>> profileBlocks_;
    size_t profileBlockUsed_ = 0;
    std::vector<BeamProfile> profiles_;
};

}  // namespace tessaro
