/*
 * Turns loaded station records and their samples into the processed station list, and keeps the
 * totals of the discharge section up to date. RebuildStations fills the list from the loaded
 * records and ReprocessAllSamples runs over the built list again; both send edges straight to
 * ProcessRecord and measured stations through ProcessStationSamples. ProcessRecord runs a record
 * once per reference configuration and keeps one result block for each, so SelectActiveBlocks can
 * later switch references without processing. After each record Recompute sorts the list by
 * location and renews the section for each configuration. Samples must arrive in order, because
 * the previous sample, the lanes and the carried values live in the model between calls.
 */
#include "stationary/catalogue/station_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/log.h"
#include "processing/ctd_processing.h"
#include "processing/gps_references.h"
#include "processing/sample_blocks.h"
#include "processing/sample_screening.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

constexpr char kStationModelLogTag[] = "station";
// The raw value 0 selects the mid-section method and other values the mean-section method. A value
// that cannot be read counts as 0 and so gives mid-section.
constexpr int32_t kDischargeMethodId = 20032;
// The letters mark how lengths were stored: below R the location is in centimetres, from R to T
// lengths are in millimetres, and later letters need no scaling. They are compared by character
// order.
constexpr int8_t kFirmwareR = 'R';
constexpr int8_t kFirmwareT = 'T';
constexpr int8_t kStationModelFirmwareV = 'V';
constexpr uint16_t kStepStartEdge = 1;
constexpr uint16_t kStepEndEdge = 6;
// Only a starting value for the options; both passes over the stations set the defaults again from
// each record's own frequency.
constexpr uint32_t kDefaultFrequencyHz = 1000 * 1000;  // 1000 kHz

// The set-up values a record's "UserSetup" takes from the model.
constexpr int32_t kAppliedSetupIds[] = {20009, 20003, 20010, 20002, 20005, 20006, 20007,
                                        20004, 20001, 20017, 20029, 20037, 20032};

// value x factor held to the limits of T; saturated is set when it had to be.
template <class T>
T ScaleSaturating(T value, int64_t factor, bool& saturated) {
    // The product is formed in 64 bits so that it cannot wrap before the range check. For a 32-bit
    // signed T, 30,000,000 x 100 gives 3,000,000,000, which is above 2,147,483,647 and returns
    // that limit.
    const int64_t scaled = int64_t(value) * factor;
    const int64_t lo = int64_t(std::numeric_limits<T>::min());
    const int64_t hi = int64_t(std::numeric_limits<T>::max());
    if (scaled < lo || scaled > hi) {
        // The flag is only ever set here, not cleared, so a caller can pass one flag through
        // several fields and test it once at the end.
        saturated = true;
        return T(scaled < lo ? lo : hi);
    }
    return T(scaled);
}

// A length in metres as tenths of a millimetre, truncated toward zero and held to T.
template <class T>
T MetresToTenthsSaturating(float metres, bool& saturated) {
    // For a 16-bit unsigned T, 0.25 m becomes 2500, while 7 m would be 70000 and is held at 65535.
    const double v = std::trunc(double(metres) * 10000.0);
    const double lo = double(std::numeric_limits<T>::min());
    const double hi = double(std::numeric_limits<T>::max());
    // Written as a negated range test so that NaN fails it too; NaN is not below lo and therefore
    // ends as the upper limit.
    if (!(v >= lo && v <= hi)) {
        saturated = true;
        return v < lo ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    }
    return T(v);
}

}  // namespace

// ---- StationRecordList ------------------------------------------------------------------

void StationRecordList::Clear() {
    records.clear();
    found.clear();
    index.active.clear();
    index.all.clear();
    // With no cursor set, the rebuild places it on the last station but one.
    cursor = -1;
}

// Gives the position of the first record with this id, or -1. Positions change when Recompute
// sorts, so look the id up again after a sort.
int StationRecordList::IndexOfStation(uint16_t stationId) const {
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].data.stationSetup.stationId == stationId) return int(i);
    }
    return -1;
}

// Returns copies held in the member found, so changes to them do not reach records, and the next
// call or Clear replaces them. A limit of 0 or less means no limit.
std::vector<StationRecord>& StationRecordList::FindStation(uint16_t stationId, int limit) {
    found.clear();
    for (const StationRecord& r : records) {
        if (limit > 0 && int(found.size()) >= limit) break;
        if (r.data.stationSetup.stationId == stationId) found.push_back(r);
    }
    return found;
}

void StationSampleList::Clear() {
    records.clear();
    found.clear();
}

int StationSampleList::IndexOfStation(uint16_t stationId) const {
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].data.stationSetup.stationId == stationId) return int(i);
    }
    return -1;
}

// Like the search in the station list, but each hit becomes a new StationRecord that takes only
// the sample's data; its profile starts as constructed. Processing these copies leaves the stored
// samples alone.
std::vector<StationRecord>& StationSampleList::FindStation(uint16_t stationId, int limit) {
    found.clear();
    for (const StationSampleEntry& r : records) {
        if (limit > 0 && int(found.size()) >= limit) break;
        if (r.data.stationSetup.stationId != stationId) continue;
        found.emplace_back();
        found.back().data = r.data;
    }
    return found;
}

uint32_t RecordFrequencyHz(const StationSampleData& sample) {
    const uint8_t type = sample.adpProfile.transducerType;
    // Types 0 to 2 index the frequency table, whose entries are in kHz: an entry of 1000 gives
    // 1,000,000 Hz. The check must come before the table is read.
    if (type >= 3) return 0;  // no such entry: an unknown frequency
    return uint32_t(LoadBlock<SampleSystemBlock>(sample.system).frequency[type]) * 1000;
}

// ---- StationModel -------------------------------------------------------------------------

StationModel::StationModel(const SetupEntryTable& table, Localizer* localizer, int32_t owner)
    : setup(table, localizer, owner), siteInfo(localizer, SiteLayout::kStationary) {
    lastSample.Clear();
    options.SetDefaults(kDefaultFrequencyHz);
}

// Empties the three lists only; the lanes and the reference configurations stay.
void StationModel::ClearLists() {
    stations.Clear();
    loadedStations.Clear();
    samples.Clear();
}

void StationModel::Clear() {
    ClearLists();
    referenceConfigurations.clear();
    lanes_.clear();
    lastProfile.Clear();
}

// Restarts the accumulation of each lane but keeps the lane itself, its configuration and its last
// profile.
void StationModel::ClearRunningProfiles() {
    for (Lane& lane : lanes_) {
        lane.running.Clear();
        lane.counters.Clear();
    }
}

// A lane holds what one configuration carries from sample to sample: processor, running profile,
// counters and last profile. Lanes are found by key, and the stored configuration is replaced on a
// match because set-up values outside the key may have changed.
StationModel::Lane& StationModel::LaneOf(const ProcessingConfiguration& configuration) {
    for (Lane& lane : lanes_) {
        if (lane.configuration.SameKey(configuration)) {
            lane.configuration = configuration;
            return lane;
        }
    }
    lanes_.emplace_back();
    lanes_.back().configuration = configuration;
    return lanes_.back();
}

double StationModel::RawSetupValue(int32_t id) const {
    double value = 0;
    // A failed read gives 0, so callers cannot tell a missing value from a stored 0.
    return setup.GetRawValue(id, value) ? value : 0.0;
}

void StationModel::Recompute() {
    std::vector<StationRecord>& list = stations.records;
    const bool up = ascending != 0;
    // Stations at the same location keep their present order because the sort is stable.
    std::stable_sort(list.begin(), list.end(),
                     [up](const StationRecord& a, const StationRecord& b) {
                         const int32_t x = a.data.stationSetup.midLocationInTNTHMM;
                         const int32_t y = b.data.stationSetup.midLocationInTNTHMM;
                         return up ? x < y : x > y;
                     });
    // The index refers to positions, so it has to be rebuilt after the sort and before the section
    // is computed.
    stations.index.Rebuild(list);
    // Every configuration's section in turn (the stations' totals run along one
    // configuration), then each station shows its active block again.
    std::vector<ProcessingConfiguration> keys;
    // Collects each distinct combination of reference slot, track reference and depth reference
    // once, whichever station holds it; stations need not all have the same blocks.
    for (const StationRecord& r : list) {
        for (const StationConfigurationBlock& b : r.profile.configurations) {
            const bool known = std::any_of(keys.begin(), keys.end(), [&](const auto& k) {
                return k.ReferenceSlot() == b.configuration.ReferenceSlot() &&
                       k.TrackReference() == b.configuration.TrackReference() &&
                       k.DepthReference() == b.configuration.DepthReference();
            });
            if (!known) keys.push_back(b.configuration);
        }
    }
    if (keys.empty()) return RecomputeSection();
    // The set-up's own references last: a station without blocks keeps that pass.
    const auto word = [this](int32_t id) { return uint16_t(int64_t(RawSetupValue(id))); };
    // The predicate is true for keys that differ from the set-up, and those move to the front.
    // Whatever the last pass writes remains in a station that has no block to select afterwards.
    std::stable_partition(keys.begin(), keys.end(), [&](const ProcessingConfiguration& k) {
        return !(k.TrackReference() == word(20005) && k.DepthReference() == word(20007));
    });
    // The passes below switch the selected block of each station, so the shown choice is noted
    // first. The list is not sorted again before it is restored, so the positions still match.
    std::vector<int> shown(list.size());
    for (size_t i = 0; i < list.size(); ++i) shown[i] = list[i].profile.active;
    // For one key, each station's block is loaded into its measurement, the section is computed
    // over the whole list, and the result goes back into the same block. Without that last step
    // the next key would overwrite the totals.
    for (const ProcessingConfiguration& key : keys) {
        for (StationRecord& r : list)
            (void)r.profile.SelectBlock(r.profile.IndexOfReferences(key),
                                        &r.data.stationMeasurement);
        RecomputeSection();
        for (StationRecord& r : list) {
            const int index = r.profile.IndexOfReferences(key);
            // A station that has no block for this key is not given one here.
            if (index < 0) continue;
            const StationConfigurationBlock& b = r.profile.configurations[size_t(index)];
            (void)r.profile.KeepBlock(b.configuration, uint32_t(b.beamCount),
                                      uint32_t(b.cellCount), r.data.stationMeasurement);
        }
    }
    for (size_t i = 0; i < list.size(); ++i) {
        StationRecord& r = list[i];
        r.profile.active = shown[i];
        // Result fields in the record are refreshed only if the block could be selected; otherwise
        // they stay as the passes left them.
        if (r.profile.SelectBlock(shown[i], &r.data.stationMeasurement)) CopyResultsToRecord(r);
    }
}

// Works on the list as it stands; sorting and selecting the blocks is up to Recompute.
void StationModel::RecomputeSection() {
    if (RawSetupValue(kDischargeMethodId) == 0) RecomputeMidSection(stations.records);
    else RecomputeMeanSection(stations.records);
}

// Copies field by field because the target keeps its own station id, sample count and edge flags.
// ProcessRecord relies on each sample's count to see where a station begins, so copying the whole
// structure would break the accumulation.
void StationModel::CopyStationSetup(StationRecord& target, const StationSetup& s) {
    StationSetup& t = target.data.stationSetup;
    t.active = s.active;
    t.midLocationInTNTHMM = s.midLocationInTNTHMM;
    t.sensorDepthInTNTHMM = s.sensorDepthInTNTHMM;
    t.surfaceType = s.surfaceType;
    t.iceDepthInTNTHMM = s.iceDepthInTNTHMM;
    t.slushDepthInTNTHMM = s.slushDepthInTNTHMM;
    t.iceThicknessInTNTHMM = s.iceThicknessInTNTHMM;
    t.userWaterDepthInTNTHMM = s.userWaterDepthInTNTHMM;
    t.velocityCorrectionFactor = s.velocityCorrectionFactor;
    t.gaugeHeightInTNTHMM = s.gaugeHeightInTNTHMM;
    t.auxGaugeHeightInTNTHMM = s.auxGaugeHeightInTNTHMM;
    t.gaugeHeightObservationTime = s.gaugeHeightObservationTime;
    t.enableCompass = s.enableCompass;
    t.screeningDistanceInTNTHMM = s.screeningDistanceInTNTHMM;
    t.stationNumber = s.stationNumber;
    t.useGps = s.useGps;
    t.nFitTypeTop = s.nFitTypeTop;
    t.nEntireProfileTop = s.nEntireProfileTop;
    t.nPercentageTop = s.nPercentageTop;
    t.dExponentTop = s.dExponentTop;
    t.nCellsTop = s.nCellsTop;
    t.nFitTypeBot = s.nFitTypeBot;
    t.nEntireProfileBot = s.nEntireProfileBot;
    t.nPercentageBot = s.nPercentageBot;
    t.dExponentBot = s.dExponentBot;
    t.nCellsBot = s.nCellsBot;
    t.nDiscardType = s.nDiscardType;
    t.nDiscardCells = s.nDiscardCells;
    t.dDiscardPercent = s.dDiscardPercent;
}

// Replaces only the values listed in kAppliedSetupIds and leaves the other bytes of the record's
// set-up as they were.
void StationModel::ApplySetupToUserSetup(uint8_t (&userSetup)[kStationUserSetupSize]) const {
    StationSetupModel::UserSetupBlock block;
    std::memcpy(block.data(), userSetup, block.size());
    for (int32_t id : kAppliedSetupIds) (void)setup.CopyRawValueTo(id, block);
    std::memcpy(userSetup, block.data(), block.size());
}

// The target is a member that lives on between records, so all thirteen values are written each
// time; one left out would keep the value of the previous station.
void StationModel::FillStationExtrapolation(ExtrapolationSettings& x, const StationSetup& s) {
    x.top.fitType = s.nFitTypeTop;
    x.top.entireProfile = s.nEntireProfileTop;
    x.top.percentage = s.nPercentageTop;
    x.top.exponent = s.dExponentTop;
    x.top.cells = s.nCellsTop;
    x.bottom.fitType = s.nFitTypeBot;
    x.bottom.entireProfile = s.nEntireProfileBot;
    x.bottom.percentage = s.nPercentageBot;
    x.bottom.exponent = s.dExponentBot;
    x.bottom.cells = s.nCellsBot;
    x.discardType = s.nDiscardType;
    x.discardCells = s.nDiscardCells;
    x.discardPercent = s.dDiscardPercent;
}

// Processes one record in place and leaves its results, one block per configuration, in its
// profile. Call it for the samples of a station in measuring order, since a later sample continues
// from the last one. sampleListCopy is the stored sample behind the record, or null for edges.
int32_t StationModel::ProcessRecord(StationRecord& r, const StationRecord* previousStation,
                                    StationSampleData* sampleListCopy) {
    StationSetup& station = r.data.stationSetup;
    settings_.midSection = RawSetupValue(kDischargeMethodId) == 0;
    settings_.copyResults = true;

    StationSetupModel::UserSetupBlock userSetup;
    std::memcpy(userSetup.data(), r.data.userSetup, userSetup.size());
    // The record's own set-up goes into the set-up model before the current block is copied below,
    // so the passes work with the values of this record.
    setup.CopyUserSetupToRiverUserSetup(userSetup);
    // Copies of the current and the as-collected "RiverUserSetup".
    SetupBlock current, field;
    std::memcpy(&current, setup.Model().CurrentBlock().data(), sizeof current);
    std::memcpy(&field, setup.Model().CopyFieldSetup().data(), sizeof field);
    // The as-collected set-up serves as sound speed source only when there is a stored sample;
    // edges pass null.
    settings_.soundSpeedSource = sampleListCopy ? &field : nullptr;
    settings_.options = &options.thresholds;
    settings_.factors = factors;
    settings_.ctd = &ctd_;

    // Screening runs once, ahead of the passes, so that each configuration starts from the same
    // screened blocks.
    options.Screen(BlocksOf(r.data));

    const bool edge = station.isEdge != 0 || station.isIslandEdge != 0;
    // Edges stand alone and a sample count of 1 opens a station; both start with empty running
    // values and get no previous sample.
    const bool fresh = station.stationSampleCount == 1 || edge;
    // The cell count and profile type of a station's first sample are remembered and later written
    // into its following samples. An edge with another sample count leaves these values and the
    // GPS positions untouched.
    if (station.stationSampleCount == 1) {
        carriedNcells = r.data.adpProfile.ncells;
        carriedProfileType = r.data.adpProfile.velocityProfileType;
        firstGpsQuality = 0;
        stationLatitudes.clear();
        stationLongitudes.clear();
    }
    FillStationExtrapolation(settings_.extrapolation, station);
    // Held to the array sizes, and read before the carried cell count replaces the record's own.
    // If the first sample had 30 cells and this one has 25, the blocks are kept with 25 although
    // the record ends with 30.
    const uint32_t beams = std::min<uint32_t>(r.data.adpProfile.nbeams, kSampleBeams);
    const uint32_t cells = std::min<uint32_t>(r.data.adpProfile.ncells, kSampleCells);

    // The record once per configuration, its set-up's own last: the pipeline leaves the
    // record's fields and file tables as that configuration makes them.
    BuildReferenceConfigurations();
    ProcessingConfiguration own;
    std::memcpy(own.setup.data(), &current, sizeof current);
    std::vector<ProcessingConfiguration> passes;
    // The set-up's own key is left out of the loop and appended after it, so it is processed
    // exactly once and comes last.
    for (const ProcessingConfiguration& c : referenceConfigurations)
        if (!c.SameKey(own)) passes.push_back(c);
    passes.push_back(own);
    // The finished blocks wait here between passes, because the profile is cleared at the start of
    // each one.
    std::vector<StationConfigurationBlock> blocks;
    for (const ProcessingConfiguration& pass : passes) {
        const bool isOwn = &pass == &passes.back();
        Lane& lane = LaneOf(pass);
        SetupBlock processing;
        std::memcpy(&processing, pass.setup.data(), sizeof processing);
        settings_.processing = &processing;

        // The previous station as this configuration left it.
        StationRecord view;
        // The own configuration uses the previous station as it stands. Other configurations use a
        // copy with their block selected, so the caller's station is not changed; with no such
        // block they fall back to the station as it stands.
        const StationRecord* before = previousStation;
        if (!isOwn && previousStation) {
            const int index = previousStation->profile.IndexOfReferences(pass);
            if (index >= 0) {
                view = *previousStation;
                (void)view.profile.SelectBlock(index, &view.data.stationMeasurement);
                before = &view;
            }
        }

        context_ = StationContext{};
        context_.record = &r;
        r.profile.Clear();
        // Only the last pass, with the record's own set-up, gets the stored sample.
        context_.sampleListCopy = isOwn ? sampleListCopy : nullptr;
        context_.counters = &lane.counters;
        context_.runningProfile = &lane.running;
        if (fresh) {
            lane.running.Clear();
            lane.counters.Clear();
        } else {
            // The previous sample is common to all passes and is replaced only after the loop,
            // whereas the previous profile belongs to the lane, so configurations do not mix.
            context_.previousSample = &lastSample;
            context_.previousProfile = &lane.last;
        }
        context_.previousStation = before;

        lane.processor.ProcessSample(context_, settings_);

        // Taken while the collected blocks are still held outside the profile, so the lane does
        // not store them as well.
        lane.last = r.profile;
        // The blocks go into the profile for KeepBlock to add this pass's results, then out again
        // before the next pass clears it.
        r.profile.configurations = std::move(blocks);
        (void)r.profile.KeepBlock(pass, beams, cells, r.data.stationMeasurement);
        blocks = std::move(r.profile.configurations);
    }
    r.profile.configurations = std::move(blocks);
    r.profile.active = r.profile.IndexOfConfig(own);

    if (!edge) {
        r.data.adpProfile.ncells = carriedNcells;
        r.data.adpProfile.velocityProfileType = carriedProfileType;
    } else {
        r.data.adpProfile.velocityProfileType = 0;
    }
    const SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(r.data.gps);
    // Only stations with a fix quality above 1 add a position. For qualities 1, 4 and 2 in turn,
    // two positions are stored and firstGpsQuality is 4.
    if (gps.ggaFixQuality > 1 && !edge) {
        if (stationLatitudes.empty()) firstGpsQuality = gps.ggaFixQuality;
        stationLatitudes.push_back(double(gps.latitudeEnd));  // by value: the block is packed
        stationLongitudes.push_back(double(gps.longitudeEnd));
    }
    r.profile.configurations.shrink_to_fit();
    lastSample = r.data;
    lastProfile = r.profile;
    lastProfile.configurations.clear();
    // With its blocks removed, the copy must not keep an index into them.
    lastProfile.active = -1;
    // The pointers into this call's set-up copies end here.
    settings_.processing = settings_.soundSpeedSource = nullptr;
    return 1;
}

// Scales in place, so it may run only once per record. A location of 1234 becomes 123400 for
// letter Q and 12340 for letter S, and stays 1234 from U onwards. Below R only the location is
// scaled here; the samples take their other lengths from the user set-up.
void StationModel::ConvertOlderFirmware(StationRecord& station, int8_t letter) {
    StationSetup& s = station.data.stationSetup;
    bool saturated = false;
    if (letter < kFirmwareR) {
        // Locations in centimetres.
        s.midLocationInTNTHMM = ScaleSaturating(s.midLocationInTNTHMM, 100, saturated);
    } else if (letter <= kFirmwareT) {
        // Lengths in millimetres.
        s.midLocationInTNTHMM = ScaleSaturating(s.midLocationInTNTHMM, 10, saturated);
        s.sensorDepthInTNTHMM = ScaleSaturating(s.sensorDepthInTNTHMM, 10, saturated);
        s.iceDepthInTNTHMM = ScaleSaturating(s.iceDepthInTNTHMM, 10, saturated);
        s.slushDepthInTNTHMM = ScaleSaturating(s.slushDepthInTNTHMM, 10, saturated);
        s.iceThicknessInTNTHMM = ScaleSaturating(s.iceThicknessInTNTHMM, 10, saturated);
        s.userWaterDepthInTNTHMM = ScaleSaturating(s.userWaterDepthInTNTHMM, 10, saturated);
        s.gaugeHeightInTNTHMM = ScaleSaturating(s.gaugeHeightInTNTHMM, 10, saturated);
        s.auxGaugeHeightInTNTHMM = ScaleSaturating(s.auxGaugeHeightInTNTHMM, 10, saturated);
        s.screeningDistanceInTNTHMM = ScaleSaturating(s.screeningDistanceInTNTHMM, 10, saturated);
    }
    // The model's flag is raised for the caller to see, and one warning covers the station however
    // many of its lengths were held.
    if (saturated) {
        conversionSaturated = true;
        Log(LogLevel::Warning, kStationModelLogTag,
            "station %u: a length of firmware '%c' does not fit in tenths of a millimetre; held "
            "at its limit",
            unsigned(s.stationId), char(letter));
    }
}

// The entry is a station's last processed sample. Process, step, end position and fix quality come
// from the station record instead, and the GGA status is derived again so that it agrees with the
// new quality.
void StationModel::PrepareStationEntry(StationRecord& entry, const StationRecord& from) {
    entry.data.process = from.data.process;
    entry.data.step = from.data.step;
    SampleGpsBlock gps = LoadBlock<SampleGpsBlock>(entry.data.gps);
    const SampleGpsBlock source = LoadBlock<SampleGpsBlock>(from.data.gps);
    gps.latitudeEnd = source.latitudeEnd;
    gps.longitudeEnd = source.longitudeEnd;
    gps.ggaFixQuality = source.ggaFixQuality;
    StoreBlock(gps, entry.data.gps);
    SampleSystemStatusBlock status = LoadBlock<SampleSystemStatusBlock>(entry.data.systemStatus);
    status.gpsGgaStatus = GgaFixStatus(gps);
    StoreBlock(status, entry.data.systemStatus);
}

// Runs the samples of one station through ProcessRecord and returns the last, which holds the
// accumulated result, or null without samples. The pointer leads into the found list and lasts
// until the next search there, so callers copy the record at once.
StationRecord* StationModel::ProcessStationSamples(const StationRecord& station, int8_t letter,
                                                   bool olderLengths,
                                                   const StationRecord* previous) {
    const uint16_t id = station.data.stationSetup.stationId;
    std::vector<StationRecord>& found = samples.FindStation(id, 0);
    const int first = samples.IndexOfStation(id);
    if (found.empty()) return nullptr;
    for (size_t k = 0; k < found.size(); ++k) {
        StationRecord& c = found[k];
        // The station's entries replace those of each sample, which is how a changed depth,
        // location or extrapolation reaches the processing.
        CopyStationSetup(c, station.data.stationSetup);
        ApplySetupToUserSetup(c.data.userSetup);
        // For letters below R the lengths come from the set-up in metres, and must be set after
        // the copy above or it would overwrite them. The coordinate system number less one becomes
        // the compass setting: 1 gives 0, 2 gives 1.
        if (olderLengths) {
            const StationUserSetupHead head = UserSetupHead(c.data);
            StationSetup& s = c.data.stationSetup;
            s.sensorDepthInTNTHMM =
                MetresToTenthsSaturating<uint32_t>(head.transducerDepthInM, conversionSaturated);
            s.screeningDistanceInTNTHMM =
                MetresToTenthsSaturating<uint16_t>(head.screeningDistanceInM, conversionSaturated);
            s.enableCompass = int32_t(head.coordinateSystem) - 1;
        }
        if (letter >= kStationModelFirmwareV) {
            SampleSystemBlock system = LoadBlock<SampleSystemBlock>(c.data.system);
            system.firmwareVersion = letter;
            StoreBlock(system, c.data.system);
        }
        // Found record k is matched with list position first + k, so the samples of a station must
        // stand together in the list. With first = 12, three samples map to 12, 13 and 14.
        StationSampleEntry* kept = samples.At(first + int(k));
        ProcessRecord(c, previous, kept ? &kept->data : nullptr);
    }
    return &found.back();
}

// Builds the station list anew from the loaded records. With reprocessing 0 their lengths are
// first converted in place, so a later call on the same records must pass another value; 1 adds
// the statistical uncertainty at the end.
int32_t StationModel::RebuildStations(int32_t reprocessing) {
    stations.Clear();
    options.BeginPass();  // the same records screen the same way every time
    if (loadedStations.Count() > 0) {
        const int8_t letter = FirmwareLetter(loadedStations.Last()->data);
        for (int i = 0; i < loadedStations.Count(); ++i) {
            StationRecord& s = loadedStations.records[size_t(i)];
            options.SetDefaults(RecordFrequencyHz(s.data), &options.thresholds);
            if (reprocessing == 0) ConvertOlderFirmware(s, letter);
            // The first two loaded records set the direction: 10000 followed by 15000 gives
            // ascending, while equal locations give descending. This has to happen before the
            // second one is added, since Recompute sorts by it.
            if (i == 1 && stations.Count() > 0)
                ascending = s.data.stationSetup.midLocationInTNTHMM >
                                    stations.At(0)->data.stationSetup.midLocationInTNTHMM
                                ? 1
                                : 0;
            // The step decides along with the edge flag; a bank edge with neither of the two steps
            // falls through to the tests below.
            if (IsBankEdge(s) && s.data.step == kStepStartEdge) {
                ProcessRecord(s, nullptr, nullptr);
            } else if (IsBankEdge(s) && s.data.step == kStepEndEdge) {
                ProcessRecord(s, stations.Last(), nullptr);
            } else if (IsIslandEdge(s)) {
                ProcessRecord(s, loadedStations.At(i - 1), nullptr);
            } else {
                StationRecord* last =
                    ProcessStationSamples(s, letter, letter < kFirmwareR, stations.Last());
                // Nothing is added and no totals change for such a station, so the next one still
                // sees the station before it as previous.
                if (last == nullptr) continue;  // no sample: the station is left out
                PrepareStationEntry(*last, s);
                stations.Add(*last);
                Recompute();
                continue;
            }
            stations.Add(s);
            // Run after each addition, not once at the end, so that the next record finds a sorted
            // list and a previous station with current totals.
            Recompute();
        }
    }
    if (reprocessing == 1) ComputeStatsUncertainty();
    // With five stations the cursor goes to index 3; with a single one it stays at -1.
    if (stations.cursor == -1 && stations.Count() - 2 >= 0) stations.cursor = stations.Count() - 2;
    return 1;
}

// Processes the built list again in place, front to back, so each station sees a predecessor that
// is already renewed. The loop goes by position while Recompute sorts the same list, so it counts
// on the list being in location order already.
int32_t StationModel::ReprocessAllSamples() {
    options.BeginPass();
    if (stations.Count() > 0) {
        const int8_t letter = FirmwareLetter(stations.Last()->data);
        for (int i = 0; i < stations.Count(); ++i) {
            StationRecord& s = stations.records[size_t(i)];
            const StationRecord* previous = stations.At(i - 1);
            options.SetDefaults(RecordFrequencyHz(s.data), &options.thresholds);
            if (IsBankEdge(s) || IsIslandEdge(s)) {
                ProcessRecord(s, previous, nullptr);
            } else {
                // The flag for older lengths is false because the list's stations already hold
                // their lengths in tenths of a millimetre, including any edits.
                StationRecord* last = ProcessStationSamples(s, letter, false, previous);
                if (last == nullptr) continue;  // no sample: left as it is
                PrepareStationEntry(*last, s);
                s = *last;
            }
            Recompute();
        }
    }
    ComputeStatsUncertainty();
    if (stations.cursor == -1 && stations.Count() - 2 >= 0) stations.cursor = stations.Count() - 2;
    return 1;
}

// Shows the blocks for the set-up's present references without processing any sample. Returns
// false if a station has no such block; that station keeps its values while the others are still
// switched.
bool StationModel::SelectActiveBlocks() {
    ProcessingConfiguration key;
    const auto word = [this](int32_t id) { return uint16_t(int64_t(RawSetupValue(id))); };
    // The track reference is passed twice, once for the reference slot and once for the track
    // reference itself.
    key.SetKey(word(20004), word(20005), word(20005), word(20007));
    bool all = true;
    for (StationRecord& s : stations.records) {
        if (!s.profile.SelectBlock(s.profile.IndexOfReferences(key),
                                   &s.data.stationMeasurement)) {
            all = false;
            continue;
        }
        // The references in the record's own set-up have to follow the shown block, or the record
        // would name one reference and hold the results of another.
        StationUserSetupHead head = UserSetupHead(s.data);
        head.velocityReference = int8_t(key.ReferenceSlot());
        head.trackReference = int8_t(key.TrackReference());
        StoreUserSetupHead(head, s.data);
        CopyResultsToRecord(s);
    }
    return all;
}

void StationModel::BuildReferenceConfigurations() {
    referenceConfigurations.clear();
    ProcessingConfiguration c;
    c.setup = setup.Model().CopyUserSetup();
    // Read before the first add, which overwrites the references in c.
    const uint16_t own = c.TrackReference();
    const auto add = [&](uint16_t reference) {
        c.SetWord(ProcessingConfiguration::kReferenceSlotOffset, reference);
        c.SetWord(ProcessingConfiguration::kTrackReferenceOffset, reference);
        referenceConfigurations.push_back(c);
    };
    add(kReferenceNone);
    if (c.CoordinateSystem() != kCoordinatesXyz) add(kReferenceBottomTrack);
    add(kReferenceGga);
    // The set-up's own reference is added only if it is not yet listed. With XYZ coordinates and
    // bottom track set, the list is none, GGA, bottom track; with other coordinates bottom track
    // is already in second place.
    if (own != kReferenceNone && own != kReferenceGga &&
        (own != kReferenceBottomTrack || c.CoordinateSystem() == kCoordinatesXyz))
        add(own);
}

bool StationModel::SetCtdCorrection(const StationCtdSettings& settings) {
    ctd_.settings = settings;
    DynArray<CtdProfilePoint> profile(20);
    // Depths and sound speeds are paired up to the shorter list; surplus values are ignored.
    const size_t n = std::min(settings.depths.size(), settings.soundSpeeds.size());
    for (size_t i = 0; i < n; ++i) {
        CtdProfilePoint point;
        point.number = int32_t(i + 1);
        point.depth = settings.depths[i];
        point.soundSpeed = settings.soundSpeeds[i];
        if (!profile.Add(point)) {
            ctd_.settings.enabled = false;
            return false;
        }
    }
    // A table has one entry more than the profile has points (none for no points).
    const int32_t entries = n ? int32_t(n) + 1 : 0;
    // Three points must give 4 entries in both tables, and no points 0. The slant table is not
    // built once the vertical one has failed, and a failure switches the correction off.
    const bool built =
        BuildRayTable(profile, kVerticalRayStartAngle, ctd_.verticalRays) == entries &&
        BuildRayTable(profile, kSlantRayStartAngle, ctd_.slantRays) == entries;
    if (!built) ctd_.settings.enabled = false;
    return built;
}

void StationModel::ComputeIsoUncertainty() {
    // The qualified name reaches the free function; without it the member of the same name would
    // be found.
    iso = tessaro::ComputeIsoUncertainty(stations.records, samples.records);
}

void StationModel::ComputeStatsUncertainty() {
    stats = tessaro::ComputeStatsUncertainty(stations.records);
}

}  // namespace tessaro
