// The measurement state of one stationary measurement: the stations of the section, the
// station records as loaded and every sample they were averaged from, the set-up and the
// site information, and the station processing with its per-station state.
//
// The model feeds one sample record at a time through the station processing
// (ProcessRecord), keeps the station list sorted by location and recomputes the section
// by the set-up's discharge method after every change (Recompute), rebuilds the station
// list from a loaded file (converting the lengths of records written by older firmware)
// and reprocesses every station from its samples when the settings change, and holds the
// two uncertainty estimates.
//
// Records are held by value; every list append and FindStation result is a full copy
// (profile and configuration blocks included). Not thread-safe and no lock of its own:
// the stationary session calls ProcessRecord under its lock and everything else on the
// user-interface thread. The setup entry table is borrowed and must outlive the model.
// Nothing fails: a set-up value that cannot be read counts as 0, a station without
// samples is skipped, an index outside a list gives none.
#pragma once

#include <cstdint>
#include <vector>

#include "base/collection_data.h"
#include "catalogue/setup_entry_table.h"
#include "catalogue/site_information.h"
#include "processing/processing_settings.h"
#include "processing/sample_record.h"
#include "stationary/catalogue/station_setup_model.h"
#include "stationary/processing/station_discharge.h"
#include "stationary/processing/station_processor.h"
#include "stationary/processing/station_sample.h"
#include "stationary/processing/station_uncertainty.h"

namespace tessaro {

class Localizer;

// One list of sample records with its cursor and lookups.
class StationRecordList {
public:
    // Every record, Found and both index lists emptied; the cursor -1.
    void Clear();
    int Count() const { return int(records.size()); }
    StationRecord* At(int index) {
        return index >= 0 && index < Count() ? &records[size_t(index)] : nullptr;
    }
    const StationRecord* At(int index) const {
        return index >= 0 && index < Count() ? &records[size_t(index)] : nullptr;
    }
    StationRecord* Last() { return records.empty() ? nullptr : &records.back(); }
    void Add(const StationRecord& record) { records.push_back(record); }
    // The index of the first record of the station, or -1.
    int IndexOfStation(uint16_t stationId) const;
    // Copies of the station's records, in list order, into Found (with a limit above 0
    // at most that many).
    std::vector<StationRecord>& FindStation(uint16_t stationId, int limit);

    int32_t cursor = -1;
    std::vector<StationRecord> records;
    std::vector<StationRecord> found;
    StationIndexLists index;
};

// The samples of a section as its file holds them, each its sample part only.
class StationSampleList {
public:
    void Clear();
    int Count() const { return int(records.size()); }
    StationSampleEntry* At(int index) {
        return index >= 0 && index < Count() ? &records[size_t(index)] : nullptr;
    }
    const StationSampleEntry* At(int index) const {
        return index >= 0 && index < Count() ? &records[size_t(index)] : nullptr;
    }
    StationSampleEntry* Last() { return records.empty() ? nullptr : &records.back(); }
    const StationSampleEntry* Last() const { return records.empty() ? nullptr : &records.back(); }
    void Add(const StationSampleData& sample) { records.push_back({sample}); }
    void Add(const StationRecord& record) { Add(record.data); }
    // The index of the first sample of the station, or -1.
    int IndexOfStation(uint16_t stationId) const;
    // The station's samples, in list order, as records (their profiles clear) into
    // found (with a limit above 0 at most that many).
    std::vector<StationRecord>& FindStation(uint16_t stationId, int limit);

    StationSampleEntries records;
    std::vector<StationRecord> found;
};

// The sub-sample frequency of a record, Hz: Frequency[TransducerType] x 1000 of "System";
// 0 (unknown) for a transducer type beyond the three entries.
uint32_t RecordFrequencyHz(const StationSampleData& sample);

class StationModel {
public:
    // The set-up model and site information over the (stationary) entry table, the
    // screening defaults of a 1 MHz system, factors (1.0, 0.0), increasing order.
    StationModel(const SetupEntryTable& table, Localizer* localizer, int32_t owner = 0);
    StationModel(const StationModel&) = delete;
    StationModel& operator=(const StationModel&) = delete;

    // The three lists, the reference configurations and the counters emptied, the running
    // and last profiles cleared. ClearLists empties the three lists only.
    void Clear();
    void ClearLists();

    // Sorts Stations by location (increasing unless ascending is 0), rebuilds its index
    // lists and recomputes the section by set-up value 20032 (0 or unreadable:
    // mid-section, otherwise mean-section).
    void Recompute();
    // One record through the station processing, with the previous station and the copy
    // kept in the sample list (both may be null). Returns 1.
    int32_t ProcessRecord(StationRecord& record, const StationRecord* previousStation,
                          StationSampleData* sampleListCopy);
    // Builds Stations from LoadedStations and Samples; reprocessing 0 when a file was
    // loaded (older firmware lengths are converted), 1 after a settings change (then the
    // Stats uncertainty follows). Returns 1.
    int32_t RebuildStations(int32_t reprocessing);
    // Reprocesses every station of Stations from its samples, in place. Returns 1.
    int32_t ReprocessAllSamples();

    // Copies the station set-up values a station passes to its samples.
    static void CopyStationSetup(StationRecord& target, const StationSetup& source);
    // The kept set-up values of the model into a record's "UserSetup" block.
    void ApplySetupToUserSetup(uint8_t (&userSetup)[kStationUserSetupSize]) const;
    // The station's extrapolation and discard settings in the layout of table 149.
    static void FillStationExtrapolation(ExtrapolationSettings& block, const StationSetup& setup);

    // Each station's active block: its configuration block of the current choices (the
    // set-up's coordinate system, track reference in both reference words, depth
    // reference). The station's fields and file tables follow the block, and its
    // "UserSetup" takes the block's references. False when a station has no such block
    // (those keep theirs; the stations must be reprocessed to show the choice).
    bool SelectActiveBlocks();
    // The configurations every record is processed for, from the current
    // "RiverUserSetup": references 0 (none), 1 (bottom track, unless in XYZ) and 2 (GPS
    // GGA, which the track comparisons read), and the set-up's own when it is another.
    void BuildReferenceConfigurations();
    // The running averages of every configuration cleared (the live station starts
    // again).
    void ClearRunningProfiles();

    void ComputeIsoUncertainty();
    void ComputeStatsUncertainty();

    // The CTD correction the processing applies from the next (re)processing on: the
    // settings, with the vertical and slant ray tables rebuilt from their profile copies.
    // False, with the correction off, when a table cannot be had.
    bool SetCtdCorrection(const StationCtdSettings& settings);
    const StationCtdSettings& CtdCorrection() const { return ctd_.settings; }
    // Switches the correction off; the settings stay otherwise.
    void DisableCtdCorrection() { ctd_.settings.enabled = false; }

    // ---- the settings tree (station_settings_tree.cpp) ----
    // Writes "Setup" (sanitise: blanks, points and brackets of the keys become '_'),
    // "SiteInfo" (withSite), "Processing" and, for a station measurement (process 2),
    // "MidSection" with the 29 editable values of every station, lengths unconverted in
    // tenths of a millimetre. Returns 1.
    int32_t WriteSettingsTree(VexLib::CollectionRef& tree, bool sanitise, bool withSite) const;
    // Applies such a tree: missing entries are added with their defaults (the set-up and
    // station values keep their current value, the processing values become 1.0 and 0);
    // a station node applies to the station its name numbers, when there is one. A value
    // of the wrong type reads as missing and is logged ("settings"). Returns 1.
    int32_t ReadSettingsTree(VexLib::CollectionRef& tree);
    // "SystemHW" from the second-to-last station: 1, or 0 and nothing written with fewer
    // than two stations.
    int32_t WriteSystemNode(VexLib::CollectionRef& tree) const;

    int32_t process = 0;
    int32_t step = 0;
    StationSetupModel setup;
    SiteInformation siteInfo;
    std::vector<ProcessingConfiguration> referenceConfigurations;
    ProcessingSettings options;       // the screening thresholds and the screening pass's state
    float factors[2] = {1.0f, 0.0f};  // sound-speed factor, heading correction (degrees)
    StationRecordList stations;
    StationRecordList loadedStations;
    StationSampleList samples;
    // The profile of the record processed last, of its set-up's own configuration (no
    // blocks), and its sample part.
    StationProfile lastProfile;
    StationSampleData lastSample;
    int32_t ascending = 1;
    uint8_t carriedNcells = 0;
    uint8_t carriedProfileType = 0;
    int32_t firstGpsQuality = 0;
    std::vector<double> stationLatitudes;
    std::vector<double> stationLongitudes;
    struct ProjectionPoint {
        double latitude = 0, longitude = 0;
        int32_t quality = 0;
    } projectionLine[2];
    IsoUncertainty iso;
    StatsUncertainty stats;
    // Set when a length of an older-firmware record did not fit its field after the
    // conversion to tenths of a millimetre and was held at the field's limit.
    bool conversionSaturated = false;

private:
    double RawSetupValue(int32_t id) const;
    void PrepareStationEntry(StationRecord& entry, const StationRecord& from);
    void ConvertOlderFirmware(StationRecord& station, int8_t letter);
    // The samples of an ordinary station through the pipeline; the last copy processed,
    // or null when the station has no sample.
    StationRecord* ProcessStationSamples(const StationRecord& station, int8_t letter,
                                         bool olderLengths, const StationRecord* previous);

    // One configuration's processing state: its pipeline (counts, the station's
    // sound-speed factor), the station's running average and counters, the profile of
    // the record it processed last.
    struct Lane {
        ProcessingConfiguration configuration;
        StationProcessor processor;
        StationCountersStore counters;
        StationProfile running;
        StationProfile last;
    };
    Lane& LaneOf(const ProcessingConfiguration& configuration);
    // Recompute's section pass over the stations' fields as they are.
    void RecomputeSection();

    StationContext context_;
    StationSettings settings_;
    StationCtdProcessing ctd_;
    std::vector<Lane> lanes_;
};

}  // namespace tessaro
