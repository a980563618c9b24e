// The per-sample processing pipeline that recomputes a stored sample on the PC, once for
// every processing configuration of its transect: earth velocities with the chosen
// heading, bottom-track and profile velocities corrected for the speed of sound, the
// reference velocity (bottom track, GPS GGA, GPS VTG or none, with "composite tracks"
// falling back to another one), the water velocities relative to it, the boat track,
// and (through DischargeSteps) cell geometry, depth, discharge, edges and totals. The
// results go into the sample's ConfigurationResult for that configuration.
//
// Samples measured live go through the NavigationProcessor instead; this pipeline
// differs from it in that it scales every velocity by the sound-speed ratio (beam
// coordinates too), bridges a missing GPS-compass heading for 20 samples, keeps the
// count of samples without bottom track in each configuration's result (held for up to
// 10), marks the cells below the water depth invalid after the profile transform, and
// can rebuild the earth matrix for another heading source. The bottom-track and profile
// transforms and the water velocities are the ones both paths share (VelocityTransformer,
// ComputeWaterVelocities), given these differences as arguments.
//
// Units: sample velocities in mm/s (0.1 mm/s in a profile whose VelUnits is set),
// reference and water velocities in m/s (32767.0 marks an invalid cell), lengths in
// metres, durations in seconds in a result and in µs in a ProcessedSample.
//
// Pure computation: no user interface, file or clock. The state carried from sample to
// sample (the three GPS-compass heading watches, the heading failure flag) belongs to
// the reprocessor, so to its transect, is kept for each configuration apart (a watch
// counts samples, however many configurations each one goes through), and BeginPass
// resets it: reprocessing the same
// samples again gives the same results, and transects reprocessed on different threads
// share nothing. One thread uses a reprocessor at a time; it borrows everything in the
// context and parameters for the duration of a call. Nothing throws; a configuration
// whose result cannot be stored is skipped (ProcessConfiguration answers false).
#pragma once

#include <cstdint>
#include <vector>

#include "base/ctd_cast.h"
#include "base/dyn_array.h"
#include "processing/earth_transform.h"
#include "processing/gps_references.h"
#include "processing/processing_settings.h"
#include "processing/sample_record.h"
#include "processing/setup_block.h"
#include "processing/velocity_transform.h"
#include "records/sample_data.h"

namespace tessaro {

// The records one call works on. sample and processed are required; the previous ones
// are null for the first sample of a pass; the averaged and edge records are those of
// the transect data (null when it has none).
struct ReprocessContext {
    SampleData* sample = nullptr;
    SampleData* previous = nullptr;
    ProcessedSample* processed = nullptr;
    ProcessedSample* previousProcessed = nullptr;
    SampleRecord* averaged = nullptr;          // the current averaged or station record
    SampleRecord* previousAveraged = nullptr;  // the averaged record before it
    SampleRecord* startEdge = nullptr;
    SampleRecord* endEdge = nullptr;
    int32_t process = 0;  // of the current sample
    int32_t step = 0;
};

// What one configuration's pass needs beside the records: filled by the transect data
// before each call. The correction block (sound-speed ratio, heading correction,
// composite tracks) carries from call to call: the ratio is left as it was when the CTD
// correction has neither of its switches.
struct ReprocessParameters {
    ProcessingConfiguration configuration;            // the setup block of the configuration
    const SetupBlock* fieldSetup = nullptr;           // the setup as collected; none for live
    const ScreeningThresholds* thresholds = nullptr;  // required
    float soundSpeedRatio = 1.0f;                     // current / field sound speed
    float headingCorrection = 0.0f;                   // degrees, taken from the configuration
    int32_t compositeTracks = 0;                      // the configuration's useCompositeTracks
};

// The discharge, edge and averaging steps of the pipeline, built with the discharge
// computation and the edge estimates; the pipeline calls them at their places. The
// default steps do nothing, so a pipeline without them still computes velocities,
// references and track. Each step works on the current results of the context's
// records (made current for the configuration before the steps run).
class DischargeSteps {
public:
    virtual ~DischargeSteps() = default;
    // Moving boat step 7 and station processing: first-cell depth, cell size,
    // blank-plus-pulse and near-surface screening, then the depths.
    virtual void ComputeCellGeometry(ReprocessContext&, ReprocessParameters&) {}
    virtual void ComputeDepth(ReprocessContext&, ReprocessParameters&) {}
    // Step 14: the measured, top and bottom discharge of the sample.
    virtual void ComputeDischarge(ReprocessContext&, ReprocessParameters&) {}
    // Step 15 in the edge steps (2 and 4): the sample averaged into its edge record and
    // the discharge step run on that record.
    virtual void AverageEdgeSample(ReprocessContext&, ReprocessParameters&) {}
    // Step 15 in every other step: boat and water speeds.
    virtual void ComputeSpeeds(ReprocessContext&, ReprocessParameters&) {}
    // Step 17 (steps above 2): the start-edge and then the end-edge estimate.
    virtual void EstimateEdges(ReprocessContext&, ReprocessParameters&) {}
    // Step 18: the running totals with the previous sample's result.
    virtual void AccumulateTotals(ReprocessContext&, ReprocessParameters&) {}
    // Station processing: the sample's result averaged into the station record.
    virtual void AverageIntoStation(ReprocessContext&, ReprocessParameters&) {}
};

class SampleReprocessor {
public:
    static constexpr int32_t kBottomTrackHoldLimit = 10;
    static constexpr uint16_t kHeadingWatchLimit = 20;

    SampleReprocessor();
    SampleReprocessor(const SampleReprocessor&) = delete;
    SampleReprocessor& operator=(const SampleReprocessor&) = delete;

    // The discharge steps to call (borrowed; null: none).
    void SetDischargeSteps(DischargeSteps* steps) { discharge_ = steps; }

    // Starts a reprocessing pass: the three heading watches back to their start (count
    // 20, nothing held) and the heading failure flag cleared.
    void BeginPass();

    // The whole pipeline for one sample and one configuration: the results of the
    // configuration found or added and made current in the current and previous
    // processed samples and averaged records, the sound-speed ratio, the steps of the
    // sample's process (1 moving boat, 2 station, others nothing), and the GPS fixes
    // that the antenna offset moved put back into the samples. False, with nothing
    // processed, when a result cannot be stored or the context lacks a sample.
    bool ProcessConfiguration(ReprocessContext& context, ReprocessParameters& parameters);
    void ProcessMovingBoat(ReprocessContext& context, ReprocessParameters& parameters);
    void ProcessStation(ReprocessContext& context, ReprocessParameters& parameters);

    // The steps, each on the current results of the context's records.
    void InitResult(ReprocessContext& context, ReprocessParameters& parameters);
    void ComputeSoundSpeedRatio(ReprocessContext& context, ReprocessParameters& parameters);
    // Replaces the sample's earth matrix for a heading source other than the field's;
    // true when it did, with the sample's own matrix in saved (to be put back).
    bool RebuildEarthMatrix(ReprocessContext& context, ReprocessParameters& parameters,
                            int32_t saved[16]);
    void TransformBottomTrack(ReprocessContext& context, ReprocessParameters& parameters);
    void TransformProfile(ReprocessContext& context, ReprocessParameters& parameters);
    uint16_t SelectReference(ReprocessContext& context, ReprocessParameters& parameters);
    void SetReferenceVelocity(ReprocessContext& context, ReprocessParameters& parameters,
                              uint16_t kind);
    void ComputeRelativeVelocities(ReprocessContext& context, ReprocessParameters& parameters);
    void IntegrateTrack(ReprocessContext& context, ReprocessParameters& parameters);

    bool HeadingFailure() const { return transformer_.GpsHeadingLost(); }
    const GpsHeadingWatch& BottomTrackWatch() const { return transformer_.BottomTrackWatch(); }
    const GpsHeadingWatch& ProfileWatch() const { return transformer_.ProfileWatch(); }

    // Filled by the CTD tool.
    int32_t btHoldLimit = kBottomTrackHoldLimit;
    int32_t ctdCorrection = 0;     // the CTD correction is active
    int32_t userSoundSpeedOn = 0;  // with it: the user sound speed
    int32_t ctdSalinityOn = 0;     // with it: the CTD salinity
    double userSoundSpeed = 0;     // m/s
    double ctdSalinity = 0;        // ppt
    DynArray<RayTableEntry> verticalRays;
    DynArray<RayTableEntry> slantRays;

private:
    DischargeSteps* discharge_ = nullptr;
    DischargeSteps noSteps_;
    // The bottom-track and profile transforms with their two heading watches and the
    // heading failure flag.
    VelocityTransformer transformer_{kHeadingWatchLimit};
    // The earth-matrix watch: samples since the last GPS-compass heading and the matrix
    // built from it.
    uint16_t matrixWatchCount_ = kHeadingWatchLimit;
    bool matrixHeld_ = false;
    int32_t heldMatrix_[16] = {};
    // The watches run once a sample for each configuration: what each configuration's
    // last sample left, put in place before its next one.
    struct ConfigurationWatches {
        ProcessingConfiguration key;
        VelocityTransformer::Watches transformer;
        uint16_t matrixWatchCount;
        bool matrixHeld;
        int32_t heldMatrix[16];
    };
    std::vector<ConfigurationWatches> watches_;
    void TakeWatches(const ProcessingConfiguration& config);
    void KeepWatches(const ProcessingConfiguration& config);
    // The configuration's setup block with the correction block's heading correction.
    SetupBlock setup_{};
    SavedGpsPositions saved_;
};

// The track of one sample in its result: the end position and track distance from the
// start by the reference velocity over the result's duration, the distance made good,
// and the start and end fixes with their UTM coordinates (GRS 1980) by the track
// reference (GGA: the sample's fixes; bottom track and VTG: from the first fix on,
// carried by the integrated positions).
void IntegrateTrack(const SampleGpsBlock& gps, uint16_t trackReference, ConfigurationResult& r);

// The speed of sound a setup block assumes: its fixed sound speed when it uses one,
// else UNESCO at its salinity, 10 dbar and its temperature (the sample's own, 0.01 C,
// when it uses the measured one and the sample has one).
double SetupSoundSpeed(const SetupBlock& setup, int16_t sampleTemperature);

}  // namespace tessaro
