// The transect's configurations, live processing and reprocessing passes.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "catalogue/transect_data.h"
#include "processing/sample_blocks.h"
#include "processing/sample_screening.h"
#include "processing/sample_status_blocks.h"

namespace tessaro {

namespace {

SetupBlock SetupOf(const std::array<uint8_t, kSetupBlockSize>& bytes) {
    SetupBlock block;
    std::memcpy(&block, bytes.data(), sizeof block);
    return block;
}

// The system frequency of the sample's transducer configuration, Hz.
uint32_t FrequencyOf(const SampleData& sample) {
    const auto system = LoadBlock<SampleSystemBlock>(sample.system);
    const uint8_t type = sample.adpProfile.transducerType;
    return type < 3 ? uint32_t(system.frequency[type]) * 1000u : 0u;
}

void ReplaceWithRawProfile(SampleData& sample, const BeamProfile& raw) {
    const uint32_t cells = std::min<uint32_t>(sample.adpProfile.ncells, kSampleCells);
    for (uint32_t b = 0; b < kSampleBeams; ++b)
        for (uint32_t c = 0; c < cells; ++c) sample.vel[b][c] = raw.At(b, c);
}

// The edge record's sample and processed counts from its current result.
void TakeCounts(SampleRecord& edge) {
    const ConfigurationResult* r = edge.processed.Current();
    if (!r) return;
    edge.data.adpProfile.nbeams = uint8_t(r->beamCount);
    edge.data.adpProfile.ncells = uint8_t(r->cellCount);
    edge.processed.beamCount = r->beamCount;
    edge.processed.cellCount = r->cellCount;
}

}  // namespace

void TransectData::BuildConfigurations() {
    ProcessingConfiguration base;
    base.setup = setup.CurrentBlock();
    const uint16_t coordinates = base.CoordinateSystem();
    configurations.clear();
    for (uint16_t i = 0; i < 4; ++i) {
        const bool allowed = i == 0 || (i == 1 && coordinates != 0) ||
                             (i >= 2 && coordinates != 0 && coordinates != 1);
        if (!allowed || (referenceZeroOnly != 0 && i != 0)) continue;
        ProcessingConfiguration c = base;
        c.SetKey(coordinates, i, i, base.DepthReference());
        configurations.push_back(c);
    }
}

bool TransectData::HasConfiguration(uint16_t coordinateSystem, uint16_t reference) const {
    return std::any_of(configurations.begin(), configurations.end(),
                       [&](const ProcessingConfiguration& c) {
                           return c.CoordinateSystem() == coordinateSystem &&
                                  c.TrackReference() == reference && c.ReferenceSlot() == reference;
                       });
}

SampleRecord* TransectData::FindAveragedRecord(int32_t sampleIndex) {
    for (int i = 0; i < listA.Count(); ++i) {
        SampleRecord* record = listA.At(i);
        uint16_t range[2];
        std::memcpy(range, &record->data.station[kStationSampleRange], sizeof range);
        if (sampleIndex >= int32_t(range[0]) && sampleIndex < int32_t(range[0]) + int32_t(range[1]))
            return record;
    }
    return nullptr;
}

void TransectData::ProcessLiveSample(SampleRecord& record, bool first) {
    SampleData& sample = record.data;
    if (first) {
        liveHasPrevious_ = false;
        processingSettings.SetDefaults(FrequencyOf(sample), &processingSettings.thresholds);
        compositeTracks = LoadBlock<SampleUserSetupBlock>(sample.userSetup).useCompositeTracks;
    }
    record.processed.Reset();
    process = sample.process;
    step = sample.step;
    const SetupBlock configuration = SetupOf(setup.CurrentBlock());
    const NavigationContext context{&sample, liveHasPrevious_ ? &livePrevious_ : nullptr,
                                    &record.processed,
                                    liveHasPrevious_ ? &liveProcessedPrevious_ : nullptr};
    // The pass below starts from the sample as received (the navigation processor writes
    // its water velocities into it).
    const bool passed =
        sample.process == 1 && sample.step >= 2 && sample.step <= 4 && averagingCount == 1;
    // Without room for the copy the sample keeps the navigation processor's results alone.
    std::unique_ptr<SampleData> received(passed ? new (std::nothrow) SampleData(sample) : nullptr);
    navigation.ProcessSample(context, configuration);
    record.processed.TrimResults();
    livePrevious_ = sample;
    liveProcessedPrevious_ = record.processed;
    liveHasPrevious_ = true;
    if (!received) return;
    if (first) livePass_.reset();
    // The navigation processor's water velocities stay with the sample.
    std::memcpy(received->processedVelocity, sample.processedVelocity,
                sizeof sample.processedVelocity);
    sample = *received;
    PassLiveSample(record);
}

bool TransectData::IsBottomTrackExcluded(int32_t sampleIndex) const {
    return std::any_of(excludedBt_.begin(), excludedBt_.end(),
                       [&](const ExcludedBottomTrack& e) { return e.sample == sampleIndex; });
}

// One entry per sample: a sample already taken out keeps its first saved values (the
// ones before its bottom track was overwritten).
void TransectData::ExcludeBottomTrack(int32_t index, SampleRecord& record) {
    if (IsBottomTrackExcluded(index)) return;
    auto bt = LoadBlock<SampleBottomTrackBlock>(record.data.adpBtrack);
    ExcludedBottomTrack entry{index, {}};
    std::copy_n(bt.vel, 4, entry.vel);
    try {
        excludedBt_.push_back(entry);
    } catch (const std::bad_alloc&) {
        return;  // not saved: the bottom track stays as it is
    }
    std::fill_n(bt.vel, 4, kSampleInvalidSigned);
    StoreBlock(bt, record.data.adpBtrack);
}

void TransectData::RestoreBottomTrack(int32_t index, SampleRecord& record) {
    auto it = std::find_if(excludedBt_.begin(), excludedBt_.end(),
                           [&](const ExcludedBottomTrack& e) { return e.sample == index; });
    if (it == excludedBt_.end()) return;
    auto bt = LoadBlock<SampleBottomTrackBlock>(record.data.adpBtrack);
    std::copy_n(it->vel, 4, bt.vel);
    StoreBlock(bt, record.data.adpBtrack);
    excludedBt_.erase(it);
}

void TransectData::RestoreAllBottomTrack() {
    for (const ExcludedBottomTrack& e : excludedBt_) {
        SampleRecord* record = listB.At(e.sample);
        if (!record) continue;
        auto bt = LoadBlock<SampleBottomTrackBlock>(record->data.adpBtrack);
        std::copy_n(e.vel, 4, bt.vel);
        StoreBlock(bt, record->data.adpBtrack);
    }
    excludedBt_.clear();
}

// The sample's result averaged into the last record of list A, then that record's
// discharge, speeds and totals (with the record before it as the previous one).
void TransectData::AverageIntoLastRecord(int32_t configuration, const ConfigurationResult& sample,
                                         const ReprocessParameters& parameters) {
    const int count = listA.Count();
    SampleRecord* last = listA.At(count - 1);
    SampleRecord* before = listA.At(count - 2);
    const ProcessingConfiguration& config = configurations[size_t(configuration)];
    ConfigurationResult* record = last ? last->processed.SelectResult(config) : nullptr;
    ConfigurationResult* previous = before ? before->processed.SelectResult(config) : nullptr;
    EdgeAccumulator* accumulator = averagingList.Select(config);
    if (!record || !accumulator) return;
    AverageIntoRecord(sample, *record, *accumulator);
    dischargeSteps_.Select(configuration);
    ReprocessContext context;
    context.sample = &last->data;
    if (const DischargeParameters* p = dischargeSteps_.Parameters(context, parameters))
        ComputeDischarge({1, 3}, *record, *p);
    ComputeSpeeds({1, 3}, *record);
    // The edges are estimated for the record as for a sample, so that its Total Q holds
    // them; the area is the swept area and the edge areas.
    record->area = 0;
    context.processed = &last->processed;
    context.startEdge = &startEdgeRecord;
    context.endEdge = &endEdgeRecord;
    ReprocessParameters edgeParameters = parameters;
    edgeParameters.configuration = config;
    dischargeSteps_.EstimateEdges(context, edgeParameters);
    AccumulateTotals({1, 3}, *record, previous);
    listA.cursor = count - 1;
}

void TransectData::FinishLastAveragedRecord(const ReprocessParameters& parameters) {
    // The last averaged record was closed before the end edge came: its Total Q takes
    // the end edge's estimate as the last sample's does.
    const int count = listA.Count();
    SampleRecord* last = count > 0 ? listA.At(count - 1) : nullptr;
    if (!last || last->data.process != 1) return;
    SampleRecord* before = count > 1 ? listA.At(count - 2) : nullptr;
    for (size_t c = 0; c < configurations.size(); ++c) {
        const ProcessingConfiguration& config = configurations[c];
        ConfigurationResult* record = last->processed.SelectResult(config);
        const ConfigurationResult* previous =
            before ? before->processed.SelectResult(config) : nullptr;
        if (!record) continue;
        ReprocessContext context;
        context.sample = &last->data;
        context.processed = &last->processed;
        context.startEdge = &startEdgeRecord;
        context.endEdge = &endEdgeRecord;
        ReprocessParameters edgeParameters = parameters;
        edgeParameters.configuration = config;
        dischargeSteps_.Select(int32_t(c));
        record->area = 0;
        dischargeSteps_.EstimateEdges(context, edgeParameters);
        AccumulateTotals({1, 3}, *record, previous);
    }
}

bool TransectData::LeftOutResults::ProvideResults(const ProcessingConfiguration* config) {
    if (busy || configurations.empty()) return false;
    if (config &&
        std::none_of(configurations.begin(), configurations.end(),
                     [&](const ProcessingConfiguration& c) { return c.SameKey(*config); }))
        return false;
    const PassOptions again = options;
    return owner_.PassAndSelect(list_, again, *this, true);
}

// Every configuration is computed for every sample, in their order, whichever results the
// samples keep: each configuration's heading watches run over every sample, so a result
// is the same whether it is kept in the first pass or computed on demand by a later one. A sample gives up the results it does
// not keep once the next sample has taken them as its previous ones.
bool TransectData::RunPass(SampleList& list, const PassOptions& options, LeftOutResults& leftOut,
                           bool onDemand) {
    SampleRecord* first = list.At(0);
    if (!first) return true;
    // The shared state goes through this pass: a live pass takes up again from list B.
    livePass_.reset();
    PassState pass;
    pass.options = options;
    pass.leftOut = &leftOut;
    pass.onDemand = onDemand;
    leftOut.configurations.clear();
    // On demand the results held stay as they are (a reader may hold or have changed
    // them): the pass computes into new ones and gives back only those left out. The
    // averaged records are computed on a copy of list A and the originals kept.
    ResultNodes heldStart, heldEnd;
    SampleList heldA;
    if (onDemand) {
        heldStart = startEdgeRecord.processed.TakeResults();
        heldEnd = endEdgeRecord.processed.TakeResults();
        heldA.Swap(listA);
        try {
            listA = heldA;
        } catch (const std::bad_alloc&) {
            listA.Swap(heldA);
            startEdgeRecord.processed.RestoreResults(heldStart);
            endEdgeRecord.processed.RestoreResults(heldEnd);
            return false;
        }
    }
    if (!BeginPass(pass, list, *first)) {
        if (onDemand) {
            startEdgeRecord.processed.RestoreResults(heldStart);
            endEdgeRecord.processed.RestoreResults(heldEnd);
            listA.Swap(heldA);
        }
        return false;
    }

    SampleRecord* previous = nullptr;
    leftOut.busy = true;
    for (int i = 0; i < list.Count(); ++i) {
        SampleRecord& record = *list.At(i);
        if (PassSample(pass, i, record, previous)) previous = &record;
    }
    if (previous) previous->processed.RestoreResults(pass.heldPrevious);
    leftOut.busy = false;
    dischargeSteps_.SetRunningEdge(nullptr);
    startEdgeRecord.processed.KeepResults(configurations.data(), configurations.size());
    endEdgeRecord.processed.KeepResults(configurations.data(), configurations.size());
    if (options.reprocess && averagingCount > 1) FinishLastAveragedRecord(pass.parameters);
    NoteLeftOut(pass);
    TakeCounts(startEdgeRecord);
    TakeCounts(endEdgeRecord);
    if (onDemand) {
        startEdgeRecord.processed.RestoreResults(heldStart);
        endEdgeRecord.processed.RestoreResults(heldEnd);
        listA.Swap(heldA);
    }
    return true;
}

bool TransectData::BeginPass(PassState& pass, SampleList& list, SampleRecord& first) {
    BuildConfigurations();
    if (!dischargeSteps_.SetConfigurations(configurations.data(), int32_t(configurations.size()),
                                           processingSettings.thresholds, reprocessor))
        return false;
    reprocessor.SetDischargeSteps(&dischargeSteps_);
    // What a sample keeps: the result on display, or every one when it is no configuration.
    pass.shown = ShownKey();
    const bool shownComputed =
        HasConfiguration(pass.shown.CoordinateSystem(), pass.shown.TrackReference());
    pass.keepAll = pass.onDemand || keepAllResults != 0 || !shownComputed;
    pass.kept = pass.keepAll ? configurations.data() : &pass.shown;
    pass.keptCount = pass.keepAll ? configurations.size() : 1;
    startEdgeRecord.processed.ResetKeepingResults();
    endEdgeRecord.processed.ResetKeepingResults();
    startEdgeList.RemoveAll();
    endEdgeList.RemoveAll();
    averagingList.RemoveAll();
    pass.field = SetupOf(setup.CopyFieldSetup());
    pass.parameters.fieldSetup = &pass.field;
    pass.parameters.thresholds = &processingSettings.thresholds;
    pass.parameters.soundSpeedRatio = soundSpeedRatio;
    processingSettings.SetDefaults(FrequencyOf(first.data), &processingSettings.thresholds);
    // Every pass starts from the same state, so the same samples give the same results.
    processingSettings.BeginPass();
    reprocessor.BeginPass();

    if (pass.options.reprocess && first.data.process == 1) listA.RemoveAll();
    rawProfiles = pass.options.reprocess && navigation.ProfileCount() > 0 &&
                  navigation.ProfileCount() == list.Count();
    // Samples taken out by an earlier pass get their bottom track back before this one
    // takes out again every sample whose Use is 0: no value saved twice, none lost.
    if (pass.options.excludeAll) RestoreAllBottomTrack();
    return true;
}

bool TransectData::PassSample(PassState& pass, int32_t index, SampleRecord& record,
                              SampleRecord* previous) {
    const PassOptions& options = pass.options;
    ReprocessParameters& parameters = pass.parameters;
    SampleData& sample = record.data;
    // Storage and addresses of the results kept before are reused.
    ResultNodes heldNow;
    if (pass.onDemand) heldNow = record.processed.TakeResults();
    record.processed.ResetKeepingResults();
    record.processed.SetResultSource(pass.leftOut);
    if (rawProfiles) ReplaceWithRawProfile(sample, *navigation.ProfileAt(index));
    if (options.reprocess) {
        if (options.excludeAll && record.use == 0) ExcludeBottomTrack(index, record);
        if (options.toggled && index == toggledSample) {
            if (record.use == 0) ExcludeBottomTrack(index, record);
            else RestoreBottomTrack(index, record);
        }
    }
    processingSettings.Screen(sample);
    pass.status.Update(sample);

    process = sample.process;
    step = sample.step;
    const bool averaging = options.reprocess && process == 1 && step == 3 && averagingCount > 1;
    ReprocessContext context;
    context.sample = &sample;
    context.previous = previous ? &previous->data : nullptr;
    context.processed = &record.processed;
    context.previousProcessed = previous ? &previous->processed : nullptr;
    context.process = process;
    context.step = step;
    EdgeAccumulatorList* running = step == 2 ? &startEdgeList : step == 4 ? &endEdgeList : nullptr;
    if (options.reprocess && process == 1) {
        context.startEdge = &startEdgeRecord;
        context.endEdge = &endEdgeRecord;
        // A new averaged record starts as a copy of its first sample, without results.
        if (averaging && averagingList.Current() == nullptr) {
            if (!listA.Add(record)) {
                record.processed.KeepResults(nullptr, 0);
                return false;
            }
            listA.Last()->processed.Reset();
        }
    } else if (options.reprocess && process == 2) {
        running = &startEdgeList;
        SampleRecord* covering = FindAveragedRecord(index);
        if (!covering) {  // a station sample without its station record
            record.processed.KeepResults(nullptr, 0);
            return false;
        }
        if (covering != pass.currentAveraged) {
            startEdgeList.RemoveAll();
            pass.previousAveraged = pass.currentAveraged;
            pass.currentAveraged = covering;
        }
        context.averaged = pass.currentAveraged;
        context.previousAveraged = pass.previousAveraged;
    } else if (!options.reprocess) {
        context.startEdge = &startEdgeRecord;
        context.endEdge = &endEdgeRecord;
    }
    dischargeSteps_.SetRunningEdge(running);

    const int32_t configurationCount = int32_t(configurations.size());
    for (int32_t c = 0; c < configurationCount; ++c) {
        const ProcessingConfiguration& configuration = configurations[size_t(c)];
        const SetupBlock words = SetupOf(configuration.setup);
        parameters.configuration = configuration;
        parameters.headingCorrection = words.headingCorrection;
        parameters.compositeTracks = words.useCompositeTracks;
        headingCorrection = words.headingCorrection;
        dischargeSteps_.Select(c);
        if (!reprocessor.ProcessConfiguration(context, parameters)) continue;
        if (averaging) AverageIntoLastRecord(c, *record.processed.Current(), parameters);
    }
    // Results of another configuration than the pass's (settings changed) go.
    record.processed.KeepResults(configurations.data(), configurations.size());
    if (averaging && averagingList.Current() &&
        averagingList.Current()->samplesAveraged >= averagingCount)
        averagingList.RemoveAll();
    if (previous) {
        previous->processed.KeepResults(pass.kept, pass.keptCount);
        previous->processed.RestoreResults(pass.heldPrevious);
        // Its planes served this sample; the last sample keeps its own for the next.
        previous->processed.velocity.Release();
    }
    pass.heldPrevious = std::move(heldNow);
    return true;
}

void TransectData::NoteLeftOut(PassState& pass) {
    LeftOutResults& leftOut = *pass.leftOut;
    if (pass.keepAll) return;
    try {
        for (const ProcessingConfiguration& c : configurations)
            if (!c.SameKey(pass.shown)) leftOut.configurations.push_back(c);
    } catch (const std::bad_alloc&) {
        // Not noted: the samples answer only the result on display.
        leftOut.configurations.clear();
    }
    leftOut.options = pass.options;
}

void TransectData::PassLiveSample(SampleRecord& record) {
    if (livePass_ && livePass_->samplesSeen != listB.Count()) livePass_.reset();
    if (!livePass_) {
        // A new pass, over the samples list B holds already when it has any (after
        // another pass, or a list changed between two live samples).
        SampleRecord* first = listB.Count() > 0 ? listB.At(0) : &record;
        std::unique_ptr<PassState> pass(new (std::nothrow) PassState);
        if (!pass) return;
        pass->options.reprocess = true;
        pass->leftOut = &leftOutB_;
        leftOutB_.configurations.clear();
        if (!BeginPass(*pass, listB, *first)) return;
        NoteLeftOut(*pass);
        leftOutB_.busy = true;
        SampleRecord* previous = nullptr;
        for (int i = 0; i < listB.Count(); ++i) {
            SampleRecord& listed = *listB.At(i);
            if (PassSample(*pass, i, listed, previous)) previous = &listed;
        }
        leftOutB_.busy = false;
        pass->samplesSeen = listB.Count();
        livePass_ = std::move(pass);
        SelectResultsIn(listB);
    }
    // The live sample follows list B; its raw profile is the sample itself.
    rawProfiles = 0;
    SampleRecord* previous = listB.Last();
    leftOutB_.busy = true;
    PassSample(*livePass_, listB.Count(), record, previous);
    leftOutB_.busy = false;
    dischargeSteps_.SetRunningEdge(nullptr);
    ++livePass_->samplesSeen;
    // The pass made each configuration current in turn in the sample and the one before.
    for (SampleRecord* r : {previous, &record}) {
        if (!r) continue;
        const int shown = r->processed.IndexOfConfig(livePass_->shown);
        if (shown >= 0) r->processed.SetCurrent(shown);
    }
    (void)startEdgeRecord.processed.SelectResult(livePass_->shown);
    (void)endEdgeRecord.processed.SelectResult(livePass_->shown);
}

bool TransectData::Reprocess(bool excludeAll, bool toggled) {
    if (listB.Count() == 0) return true;
    PassOptions options;
    options.reprocess = true;
    options.excludeAll = excludeAll;
    options.toggled = toggled;
    return PassAndSelect(listB, options, leftOutB_, false);
}

bool TransectData::ProcessAllSamples() {
    if (listC.Count() == 0) return true;
    return PassAndSelect(listC, PassOptions{}, leftOutC_, false);
}

bool TransectData::PassAndSelect(SampleList& list, const PassOptions& options,
                                 LeftOutResults& leftOut, bool keepAll) {
    if (!RunPass(list, options, leftOut, keepAll)) return false;
    if (&list == &listC) {
        SelectResultsAll();
        return true;
    }
    SelectResults();
    // With list A on display the samples of list B show the same configuration (the one
    // result they keep).
    if (&ActiveSamples() != &listB) SelectResultsIn(listB);
    return true;
}

}  // namespace tessaro
