// The bottom-track and profile steps that both per-sample paths share: the live
// NavigationProcessor and the SampleReprocessor of a stored transect. A VelocityTransformer
// turns the sample's bottom-track and profile beam velocities into the setup's coordinate
// system (beam, XYZ or ENU) in its ProcessedSample, solving one missing beam, holding the
// previous sample's bottom track for a few samples without one and the previous profile
// for a sample without pings. In XYZ it runs a GPS-compass heading watch of its own for
// the bottom track and another for the profile; they set the heading lost flag that the
// reference step reads. ComputeWaterVelocities then takes a reference velocity off the
// transformed profile.
//
// What differs between the two paths comes in as arguments: the sound-speed ratio every
// velocity is multiplied by (1.0 live, which leaves the integer results exact), where
// the count of samples without bottom track is kept and its hold limit, and the length of
// the heading watches (given at construction). The earth matrix is always the sample's
// own: a caller that rebuilds it for another heading source stores it into the sample
// before the call.
//
// Velocities in the sample's units (mm/s, 0.1 mm/s with VelUnits set); 32767 marks an
// invalid beam or component. Not thread-safe: the transformer belongs to its processor
// (so to its transect), which uses it on one thread. Nothing fails; a setup whose
// coordinate system has no slot in the ProcessedSample leaves the velocities alone.
#pragma once

#include <cstdint>

#include "processing/earth_transform.h"
#include "processing/gps_references.h"
#include "processing/sample_blocks.h"
#include "processing/sample_record.h"
#include "processing/setup_block.h"
#include "records/sample_data.h"

namespace tessaro {

// Where a caller keeps the count of samples without bottom track: the count before this
// sample, where the new count goes (0 after a bottom track, before + 1 without one; left
// alone in beam coordinates) and how long a previous sample's bottom track is held (while
// the new count is below the limit).
struct BottomTrackHold {
    int32_t countBefore = 0;
    int32_t* count = nullptr;  // required
    int32_t limit = 0;
};

class VelocityTransformer {
public:
    explicit VelocityTransformer(uint16_t headingWatchLimit);
    VelocityTransformer(const VelocityTransformer&) = delete;
    VelocityTransformer& operator=(const VelocityTransformer&) = delete;

    // Both heading watches back to their start (lost, count = limit) and the heading lost
    // flag cleared.
    void BeginPass();

    // The bottom-track velocity of the setup's coordinate-system slot and the bottom-track
    // flag; the sample's beams are not changed (the three-beam solution works on a copy).
    void TransformBottomTrack(const NavigationContext& context, const SetupBlock& setup,
                              double ratio, BottomTrackHold hold);
    // The profile velocities of the setup's coordinate-system plane, the profile flag and
    // the beam and cell counts; the sample's beams are not changed.
    void TransformProfile(const NavigationContext& context, const SetupBlock& setup, double ratio);

    bool GpsHeadingLost() const { return gpsHeadingLost_; }
    const GpsHeadingWatch& BottomTrackWatch() const { return btWatch_; }
    const GpsHeadingWatch& ProfileWatch() const { return profileWatch_; }

    // What the transformer carries from sample to sample, to be kept apart per
    // configuration by a caller that runs several through one transformer.
    struct Watches {
        bool gpsHeadingLost;
        GpsHeadingWatch bottomTrack;
        GpsHeadingWatch profile;
    };
    Watches SaveWatches() const { return {gpsHeadingLost_, btWatch_, profileWatch_}; }
    void RestoreWatches(const Watches& w) {
        gpsHeadingLost_ = w.gpsHeadingLost;
        btWatch_ = w.bottomTrack;
        profileWatch_ = w.profile;
    }

private:
    // The heading lost flag from one watch, run only for a GPS heading source.
    void WatchGpsHeading(GpsHeadingWatch& watch, const SampleData& sample, const SetupBlock& setup);

    bool gpsHeadingLost_ = false;
    GpsHeadingWatch btWatch_;
    GpsHeadingWatch profileWatch_;
};

// The two transforms on the blocks of a sample of either layout, in XYZ (system 1: the
// instrument matrix of the transducer type tilted by pitch and roll) or ENU (2: the
// sample's earth matrix, east and north turned by headingOffset, radians).
// TransformBottomTrackBeams solves one missing beam (on a copy: "AdpBtrack" stays) and
// answers SolveThreeBeam's result: 0 (no velocity, out untouched) when the beams cannot be
// solved or the type has no matrix. TransformProfileCells fills the plane for the
// sample's cells (at most 128), 32767 where a cell cannot be solved.
int TransformBottomTrackBeams(const SampleBlockRefs& sample, uint16_t system, float headingOffset,
                              double ratio, int32_t out[4]);
void TransformProfileCells(const SampleBlockRefs& sample, uint16_t system, float headingOffset,
                           double ratio, int32_t (&plane)[kSampleBeams][kSampleCells]);

// The water velocities of a sample (m/s) from the plane of coordinate system `system`
// of its ProcessedSample: scale x velocity - reference component, scale 0.0001 with the
// sample's VelUnits set, else 0.001, for each component below the beam count and each
// cell below the cell count. Every other value, and a velocity of 32767, is 32767.0; such
// a cell is also marked in cellInvalid when one is given (kSampleCells flags). A system
// without a slot leaves every value 32767.0.
void ComputeWaterVelocities(const SampleData& sample, const ProcessedSample& processed,
                            uint16_t system, const double reference[4],
                            double (&water)[kSampleBeams][kSampleCells], uint8_t* cellInvalid);

}  // namespace tessaro
