// The data of one transect as the session holds it: the current process and step, the
// setup model (whose current block the processing uses), the site information, the
// three sample lists and the averaging count.
//
// The session's own operations (cursor, active list, step rule, last sample, start time,
// selecting the results on display) work on it; it processes each live sample through
// the navigation processor, a moving-boat transect's samples also through the pass a
// reprocess runs (so the live discharge is the PC's), and reprocesses its stored samples
// on the PC for every processing configuration (velocities, discharge, edges, averaging
// and stations) when settings, a sample's Use mark or the data file change.
// Not thread-safe: the user-interface thread uses it (the new-data step under the
// session's lock).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/collection_data.h"
#include "catalogue/setup_model.h"
#include "catalogue/site_information.h"
#include "processing/discharge_steps.h"
#include "processing/edge_estimates.h"
#include "processing/navigation_processor.h"
#include "processing/processing_settings.h"
#include "processing/sample_record.h"
#include "processing/sample_reprocessor.h"
#include "processing/sample_screening.h"

namespace tessaro {

class TransectData {
public:
    TransectData() = default;
    TransectData(const TransectData&) = delete;
    TransectData& operator=(const TransectData&) = delete;

    // List A in process 2, and in process 1 when the averaging count is not 1; list B
    // otherwise.
    SampleList& ActiveSamples();
    const SampleList& ActiveSamples() const;
    // Empties lists A, B and C (their cursors become -1) and forgets the saved bottom
    // track of their samples.
    void ClearSamples();
    // The SampleTime of the first record of list B; false and 0 when list B is empty.
    bool GetStartTime(int64_t* time) const;
    // Makes the result of the configuration on display (coordinate system, track
    // reference as track reference and reference slot, depth reference, from the
    // setup model's current block) current in every record of the active list that
    // has one, and in the two edge records (added there when missing).
    void SelectResults();

    int32_t process = 0;
    int32_t step = 0;
    int32_t averagingCount = 1;  // 1 = no averaging
    // The sample the developers' debug key picked (0-based; -1 none).
    int32_t debugSampleNumber = -1;
    // The measurement setup (its entries from the shared table) and the site texts.
    SetupModel setup{SharedSetupEntryTable(), nullptr};
    SiteInformation siteInfo{nullptr};

    SampleList listA;  // averaged or station records
    SampleList listB;  // samples as received
    SampleList listC;  // all samples

    // ---- Processing settings and the settings tree (transect_settings.cpp) ----------
    // The screening thresholds (processingSettings.thresholds) and the screening state.
    ProcessingSettings processingSettings;
    float soundSpeedRatio = 1.0f;
    float headingCorrection = 0.0f;  // degrees
    int32_t compositeTracks = 1;
    // Reads the setup model's and the site information's values (site texts in the
    // layout of the version), then "MinCellSnr", "HeadingCorrection" and the Use mark
    // of every sample of list B named by its index. A value that does not convert
    // gives its key's default (1.0, 0, 1) and a logged warning; a sample node whose
    // name is no index is skipped with a warning. False when any value fell back.
    bool LoadSettings(VexLib::CollectionRef& tree, uint16_t version);
    // Writes the setup model's values (cleanSetupNames: see SetupModel::SaveToSettings),
    // with withSite the site texts, then "MinCellSnr", "HeadingCorrection" and one node
    // per sample of list B ("0", "1", ...) holding its "Use".
    void SaveSettings(VexLib::CollectionRef& tree, uint16_t version, bool cleanSetupNames,
                      bool withSite) const;
    // The "SystemHW" node from the last sample of list B; false (nothing written) when
    // list B is empty.
    bool WriteSystemSettings(VexLib::CollectionRef& tree) const;

    // ---- Configurations, live processing and reprocessing (transect_processing.cpp) ----
    // The processing configurations: copies of the setup block, one per track reference
    // the coordinate system allows (beam: none only; XYZ: and bottom track; ENU: and GGA
    // and VTG), each with that reference as track reference and reference slot.
    std::vector<ProcessingConfiguration> configurations;
    int32_t referenceZeroOnly = 0;  // only the configuration of reference 0
    // Every configuration's result kept in every sample by each pass (none on demand).
    int32_t keepAllResults = 0;
    // The live path's processor (it also keeps the raw profiles received) and the
    // reprocessing pipeline.
    NavigationProcessor navigation;
    SampleReprocessor reprocessor;
    int32_t rawProfiles = 0;     // the last pass took the raw profiles
    int32_t toggledSample = -1;  // index in list B whose Use mark changed, -1 none
    // The row of the active list whose Use the samples page changed: its next refresh
    // selects it and sets this back to -1 (none).
    int32_t markedSample = -1;
    // The averaged edge profiles of the start and end edge and their accumulators, and the
    // accumulators of the averaged record being built.
    SampleRecord startEdgeRecord;
    SampleRecord endEdgeRecord;
    EdgeAccumulatorList startEdgeList;
    EdgeAccumulatorList endEdgeList;
    EdgeAccumulatorList averagingList;
    // Set and cleared by the session window, which tests it in its one-second timer; the
    // processing does not use it.
    uint8_t pollFlag = 0;

    // Rebuilds the configurations from the setup model's current block.
    void BuildConfigurations();
    // The set-up changed under a live transect: the next live sample begins a pass under
    // it (the samples list B holds processed again), as a pass after a changed list does.
    void RestartLivePass() { livePass_.reset(); }
    // True when a configuration has the coordinate system and the reference as track
    // reference and reference slot.
    bool HasConfiguration(uint16_t coordinateSystem, uint16_t reference) const;
    // The record of list A whose sample range (first index, count of the station block)
    // holds the index of list B, or null.
    SampleRecord* FindAveragedRecord(int32_t sampleIndex);
    // Processes one new sample through the navigation processor with the current setup;
    // first: the sample starts a run (no previous sample). The record's results are reset.
    // A moving-boat sample of the edges or the transect (step 2 to 4) that is to follow
    // the samples of list B (no averaging) then goes through the same pass as
    // Reprocess, every configuration with discharge, edges and totals, its results on
    // display selected: the live totals are the ones the recording gives when opened.
    // The pass carries over from sample to sample while list B holds exactly the samples
    // it has seen (the caller appends the record after the call); otherwise it starts
    // again over list B first.
    void ProcessLiveSample(SampleRecord& record, bool first);
    // Reprocesses every sample of list B for every configuration (discharge, edges,
    // averaging, stations included) and selects the results on display. Unless
    // keepAllResults is set, a sample of list B keeps only the result on display (the
    // last sample, the averaged and the edge records keep every configuration's): a
    // lookup of another configuration in a sample, or a count of its results, runs the
    // pass again keeping them all (results already held keep their addresses and
    // values). A pass reuses the results' storage of the one before. excludeAll: the
    // samples taken out before get their saved bottom track back, then every sample whose
    // Use is 0 has its bottom track saved and set invalid; toggled: the sample
    // toggledSample is taken out (Use 0) or has its saved bottom track put back (Use set
    // again). A sample is saved once however many passes take it out. Nothing happens
    // for an empty list B. False when the configurations' storage cannot be had (the
    // samples are then left as they were).
    bool Reprocess(bool excludeAll, bool toggled);
    // Every sample of list C the same way, without raw profiles, averaging, stations or
    // the bottom-track marks; the results on display selected over list C.
    bool ProcessAllSamples();
    // SelectResults over list C.
    void SelectResultsAll();
    // Samples of list B whose bottom track is taken out, and whether one is.
    int32_t ExcludedBottomTrackCount() const { return int32_t(excludedBt_.size()); }
    bool IsBottomTrackExcluded(int32_t sampleIndex) const;

private:
    struct PassOptions {
        bool reprocess = false;  // list B with raw profiles, averaging, stations, Use marks
        bool excludeAll = false;
        bool toggled = false;
    };
    // The configurations the last pass over a list left out of its samples, computed on
    // a sample's demand by running that pass again with every configuration kept.
    class LeftOutResults : public ResultSource {
    public:
        LeftOutResults(TransectData& owner, SampleList& list) : owner_(owner), list_(list) {}
        bool ProvideResults(const ProcessingConfiguration* config) override;

        PassOptions options;
        std::vector<ProcessingConfiguration> configurations;  // left out
        bool busy = false;                                    // a pass over the list runs

    private:
        TransectData& owner_;
        SampleList& list_;
    };
    struct ExcludedBottomTrack {
        int32_t sample;  // index in list B
        int16_t vel[4];  // the saved bottom-track velocities
    };
    // What a pass carries from one sample to the next.
    struct PassState {
        PassState() = default;
        PassState(const PassState&) = delete;
        PassState& operator=(const PassState&) = delete;

        PassOptions options;
        LeftOutResults* leftOut = nullptr;
        bool onDemand = false;
        SetupBlock field{};
        ReprocessParameters parameters;
        EdgeNavigationStatistics edgeStatistics;
        StatusAccumulator status{&edgeStatistics};
        ProcessingConfiguration shown;
        const ProcessingConfiguration* kept = nullptr;
        size_t keptCount = 0;
        bool keepAll = false;
        SampleRecord* currentAveraged = nullptr;
        SampleRecord* previousAveraged = nullptr;
        ResultNodes heldPrevious;
        int32_t samplesSeen = 0;  // of the live pass
    };
    bool RunPass(SampleList& list, const PassOptions& options, LeftOutResults& leftOut,
                 bool keepAll);
    // The start of a pass whose first sample is first: configurations, parameters and
    // every carried state as a pass begins. False when the configurations' storage
    // cannot be had.
    bool BeginPass(PassState& pass, SampleList& list, SampleRecord& first);
    // One sample of the pass (index in its list), previous the one before it; false when
    // the sample was skipped (it is then no previous one).
    bool PassSample(PassState& pass, int32_t index, SampleRecord& record, SampleRecord* previous);
    // The live sample's pass (see ProcessLiveSample), started again over list B when it
    // no longer follows it.
    void PassLiveSample(SampleRecord& record);
    void NoteLeftOut(PassState& pass);
    // The pass over list B (Reprocess) or list C (ProcessAllSamples) with its selection.
    bool PassAndSelect(SampleList& list, const PassOptions& options, LeftOutResults& leftOut,
                       bool keepAll);
    void ExcludeBottomTrack(int32_t index, SampleRecord& record);
    void RestoreBottomTrack(int32_t index, SampleRecord& record);
    void RestoreAllBottomTrack();
    void AverageIntoLastRecord(int32_t configuration, const ConfigurationResult& sample,
                               const ReprocessParameters& parameters);
    // The end-edge estimate and the totals of the last averaged record, after the pass.
    void FinishLastAveragedRecord(const ReprocessParameters& parameters);
    void SelectResultsIn(SampleList& list);
    // The key of the configuration on display (see SelectResults).
    ProcessingConfiguration ShownKey() const;

    std::vector<ExcludedBottomTrack> excludedBt_;
    LeftOutResults leftOutB_{*this, listB};
    LeftOutResults leftOutC_{*this, listC};
    TransectDischargeSteps dischargeSteps_;
    // The live pass over list B (null: none runs; any other pass ends it).
    std::unique_ptr<PassState> livePass_;
    // The live path's previous sample.
    SampleData livePrevious_{};
    ProcessedSample liveProcessedPrevious_;
    bool liveHasPrevious_ = false;
};

}  // namespace tessaro
