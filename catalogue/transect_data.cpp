/*
 * Chooses the active sample list, empties the lists and makes one configuration's results current.
 * The choice rests on process and averagingCount, so both must be set before the active list is
 * asked for. Selection turns the setup's current block into one key and applies it to the samples
 * and both edge records.
 */
#include "catalogue/transect_data.h"

namespace tessaro {

namespace {

bool UsesListA(const TransectData& t) {
    return t.process == 2 || (t.process == 1 && t.averagingCount != 1);
}

}  // namespace

SampleList& TransectData::ActiveSamples() { return UsesListA(*this) ? listA : listB; }

const SampleList& TransectData::ActiveSamples() const { return UsesListA(*this) ? listA : listB; }

void TransectData::ClearSamples() {
    listA.RemoveAll();
    listB.RemoveAll();
    listC.RemoveAll();
    // With no left-out configurations noted, ProvideResults returns false instead of starting a
    // pass.
    leftOutB_.configurations.clear();
    leftOutC_.configurations.clear();
    // The saved values belong to samples by their index: a new list has other samples.
    excludedBt_.clear();
    livePass_.reset();
}

bool TransectData::GetStartTime(int64_t* time) const {
    const SampleRecord* first = listB.At(0);
    if (time) *time = first ? first->data.sampleTime : 0;
    return first != nullptr;
}

void TransectData::SelectResults() { SelectResultsIn(ActiveSamples()); }

void TransectData::SelectResultsAll() { SelectResultsIn(listC); }

ProcessingConfiguration TransectData::ShownKey() const {
    ProcessingConfiguration shown;
    shown.setup = setup.CurrentBlock();
    const uint16_t track = shown.TrackReference();
    shown.SetKey(shown.CoordinateSystem(), track, track, shown.DepthReference());
    return shown;
}

void TransectData::SelectResultsIn(SampleList& list) {
    const ProcessingConfiguration shown = ShownKey();
    for (int i = 0; i < list.Count(); ++i) {
        ProcessedSample& processed = list.At(i)->processed;
        // A sample may lack the shown configuration; its current result then stays as it was.
        const int index = processed.IndexOfConfig(shown);
        if (index >= 0) processed.SetCurrent(index);
    }
    (void)startEdgeRecord.processed.SelectResult(shown);
    (void)endEdgeRecord.processed.SelectResult(shown);
}

}  // namespace tessaro
