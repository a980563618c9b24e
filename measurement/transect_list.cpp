/*
 * Keeps a measurement's transects in start-time order and computes statistics over those marked
 * for use. An entry is filled either by Refresh, which reads an open session and hands the parts
 * to FillTransectSummary, or by AddSummary from bytes the instrument sent. UpdateStatistics then
 * takes each quantity from the slot chosen by the entry's reference index and writes mean,
 * deviation and COV into three records shaped like a summary. Add, the removals and RefreshAll
 * recompute by themselves; after AddSummary, SetReference or a direct change of a use word, the
 * caller has to call UpdateStatistics.
 */
#include "measurement/transect_list.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <new>
#include <span>

#include "base/localizer.h"
#include "base/numeric.h"
#include "base/text.h"
#include "processing/transect_summary_fill.h"
#include "processing/statistics.h"

namespace tessaro {

namespace {

// The setup's track reference word (setup id 20005).
uint16_t TrackReference(const uint8_t (&setup)[kUserSetupBlockSize]) {
    uint16_t value = 0;
    std::memcpy(&value, setup + ProcessingConfiguration::kTrackReferenceOffset, sizeof value);
    return value;
}

// The file-name part of a path: what follows the last separator.
std::u16string FileNamePart(const std::u16string& path) {
    // Both separators count. Without one the whole path is the name; a path that ends in one gives
    // an empty name.
    const size_t cut = path.find_last_of(u"/\\");
    return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

// The reference slot whose values an entry contributes; an index outside the record's
// slots contributes the System slot.
const SummaryReferenceSlot& UsedSlot(const TransectEntry& e) {
    const int i = e.referenceIndex;
    return e.record.slots[i >= 0 && i < kSummarySlotCount ? i : kSummarySlotSystem];
}

// Mean, standard deviation and COV of the values of one quantity.
struct FloatStats {
    float mean;
    double stdDev;
};

// UpdateStatistics returns early when no entry is used, so there is at least one value here.
FloatStats Compute(const std::vector<float>& values) {
    const uint32_t n = uint32_t(values.size());
    return {MeanOfFloats(values.data(), n), StdDevOfFloats(values.data(), n)};
}

// A zero mean gives 0 instead of a division by zero. The sign of the mean is kept: deviation 2
// with mean -40 gives -0.05.
float FloatCov(float stdDev, float mean) { return mean != 0 ? stdDev / mean : 0.0f; }

// Copies the bytes out instead of casting the pointer, because a field of a packed record may lie
// at an address not aligned for T. The caller must name the field's real type, as nothing checks
// it against the offset.
template <class T>
T Load(const void* block, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + offset, sizeof value);
    return value;
}

template <class T>
void Store(void* block, size_t offset, T value) {
    std::memcpy(static_cast<uint8_t*>(block) + offset, &value, sizeof value);
}

}  // namespace

// ---- TransectEntry ---------------------------------------------------------------------

TransectEntry::TransectEntry(IDischargeRecordLink* link) : session(link) {
    // Set before Refresh because filling the summary leaves the use word alone; a later refresh
    // therefore keeps the user's choice.
    record.use = 1;
    Refresh();
}

// The session stays null, so RefreshAll leaves such an entry as it is, and the reference index
// stays 0 until SetReference changes it.
TransectEntry::TransectEntry(const TransectSummaryRecord& summary) : record(summary) {}

bool TransectEntry::Refresh() {
    if (!session) return false;
    // Everything is read first, so a part the session cannot deliver changes nothing.
    SiteInfoSummary newSiteInfo;
    int32_t process = 0;
    std::u16string newPath;
    uint8_t newSetup[kUserSetupBlockSize];
    int64_t startTime = 0;
    if (!session->GetSiteInfoSummary(newSiteInfo) || !session->GetProcess(&process) ||
        !session->GetFilePath(newPath))
        return false;
    const SampleRecord* last = session->GetLastSample();
    // The sample is needed for its data; its processed results go along to the fill function,
    // which picks the matching ones for each slot.
    if (!last || !session->GetUserSetup(newSetup) || !session->GetStartTime(&startTime)) return false;

    const std::string name = Utf16ToUtf8(FileNamePart(newPath));
    FillTransectSummary(record, name, process, startTime, newSetup, last->data, &last->processed);
    siteInfo = std::move(newSiteInfo);
    path = std::move(newPath);
    std::memcpy(setup, newSetup, sizeof setup);
    // The setup word is unsigned: 0xFFFF becomes -1 here, and UsedSlot then falls back to the
    // System slot.
    referenceIndex = int16_t(TrackReference(setup));
    return true;
}

// Of the summary record only the use word is reset; its other values and the setup bytes stay as
// they were.
void TransectEntry::Clear() {
    session = nullptr;
    path.clear();
    record.use = 1;
    referenceIndex = 0;
    siteInfo = SiteInfoSummary{};
}

// ---- TransectList ----------------------------------------------------------------------

bool TransectList::Append(std::unique_ptr<TransectEntry> entry) {
    try {
        // If the vector cannot grow, the pointer has not been moved from, so the entry is freed on
        // return and the list is unchanged.
        entries_.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

TransectEntry* TransectList::Add(IDischargeRecordLink* session, bool exclude1, bool exclude2,
                                 bool include) {
    std::unique_ptr<TransectEntry> entry;
    try {
        entry = std::make_unique<TransectEntry>(session);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (exclude1 || exclude2 || !include) entry->record.use = 0;
    // Taken before ownership moves into the list. Sorting moves the owning pointers and not the
    // entries, so this address stays valid until the entry is removed.
    TransectEntry* added = entry.get();
    if (!Append(std::move(entry))) return nullptr;
    Sort();
    UpdateStatistics();
    return added;
}

bool TransectList::AddSummary(const uint8_t (&bytes)[kTransectSummarySize]) {
    TransectSummaryRecord summary;
    std::memcpy(&summary, bytes, sizeof summary);
    std::unique_ptr<TransectEntry> entry;
    try {
        entry = std::make_unique<TransectEntry>(summary);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!Append(std::move(entry))) return false;
    Sort();
    return true;
}

TransectEntry* TransectList::GetItem(int index) {
    return index >= 0 && index < Count() ? entries_[size_t(index)].get() : nullptr;
}

bool TransectList::FindByStartTime(int64_t time) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [time](const auto& e) { return e->record.startTime == time; });
}

int TransectList::DetachSession(const IDischargeRecordLink* session) {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]->session == session) {
            entries_[i]->session = nullptr;
            return int(i);
        }
    }
    return Count();
}

void TransectList::SetReference(int16_t reference, bool all) {
    // Without all, the loop starts at the last entry in start-time order, for example index 4 of
    // 5, which need not be the one added last.
    const size_t first = all ? 0 : (entries_.empty() ? 0 : entries_.size() - 1);
    for (size_t i = first; i < entries_.size(); ++i) {
        TransectEntry& e = *entries_[i];
        e.referenceIndex = reference;
        char name[sizeof e.record.name];
        std::memcpy(name, e.record.name, sizeof name);
        name[sizeof name - 1] = '\0';  // an instrument's record need not end its name
        // The use word is only ever cleared here; choosing another reference later does not set it
        // back to 1.
        if (StartsWithNoCase(name, "Loop_") || StartsWithNoCase(name, "Smba_")) e.record.use = 0;
    }
}

void TransectList::RemoveAt(int index) {
    if (index < 0 || index >= Count()) return;
    // Frees the entry, so pointers to it from Add or GetItem must no longer be used.
    entries_.erase(entries_.begin() + index);
    UpdateStatistics();
}

void TransectList::RemoveAll() {
    entries_.clear();
    entries_.shrink_to_fit();
    UpdateStatistics();
}

void TransectList::RefreshAll() {
    for (auto& e : entries_) e->Refresh();
    UpdateStatistics();
}

void TransectList::Sort() {
    std::sort(entries_.begin(), entries_.end(),
              [](const auto& a, const auto& b) { return a->record.startTime < b->record.startTime; });
}

int64_t TransectList::TotalDuration() const {
    int64_t total = 0;
    for (const auto& e : entries_)
        if (e->record.use == 1) total = SaturatingSum(total, e->record.durationUs);
    return total;
}

void TransectList::UpdateStatistics() {
    std::vector<const TransectEntry*> used;
    for (const auto& e : entries_)
        if (e->record.use != 0) used.push_back(e.get());
    if (used.empty()) {
        // All three records are reset as a whole; otherwise the figures of entries no longer used
        // would stay on display.
        means_ = stdDevs_ = covs_ = EmptyTransectSummary();
        return;
    }

    // The fields are reached by byte offset and copied, as the records are packed.
    std::vector<float> values(used.size());
    // Fills the shared buffer with one quantity of the used entries. Each call overwrites every
    // element, so nothing carries over from the quantity before.
    auto collect = [&](auto get) {
        for (size_t i = 0; i < used.size(); ++i) values[i] = float(get(*used[i]));
        return Compute(values);
    };

    // The quantities of the entry's reference slot, stored in slot 0 of each block.
    static constexpr size_t kSlotFloats[] = {
        offsetof(SummaryReferenceSlot, leftDischarge),   offsetof(SummaryReferenceSlot, rightDischarge),
        offsetof(SummaryReferenceSlot, topDischarge),    offsetof(SummaryReferenceSlot, measuredDischarge),
        offsetof(SummaryReferenceSlot, bottomDischarge), offsetof(SummaryReferenceSlot, percentMeasured),
        offsetof(SummaryReferenceSlot, track),           offsetof(SummaryReferenceSlot, distanceMadeGood),
        offsetof(SummaryReferenceSlot, width),           offsetof(SummaryReferenceSlot, area),
        offsetof(SummaryReferenceSlot, meanSpeed),       offsetof(SummaryReferenceSlot, boatSpeed),
    };
    for (const size_t at : kSlotFloats) {
        const FloatStats s = collect([at](const TransectEntry& e) { return Load<float>(&UsedSlot(e), at); });
        const float stdDev = float(s.stdDev);
        Store<float>(&means_.slots[0], at, s.mean);
        Store<float>(&stdDevs_.slots[0], at, stdDev);
        Store<float>(&covs_.slots[0], at, FloatCov(stdDev, s.mean));
    }
    {
        // Handled apart from the list above because this field is a double; loading or storing it
        // as a float would touch only half of its bytes.
        constexpr size_t at = offsetof(SummaryReferenceSlot, totalDischarge);
        const FloatStats s = collect([](const TransectEntry& e) { return Load<double>(&UsedSlot(e), at); });
        const float stdDev = float(s.stdDev);
        Store<double>(&means_.slots[0], at, s.mean);
        Store<double>(&stdDevs_.slots[0], at, stdDev);
        Store<double>(&covs_.slots[0], at, FloatCov(stdDev, s.mean));
    }

    // Times: means and deviations truncated to integers, COV an integer quotient. The
    // stationary form takes the duration only.
    static constexpr size_t kTimes[] = {offsetof(TransectSummaryRecord, durationUs),
                                        offsetof(TransectSummaryRecord, startGaugeTime),
                                        offsetof(TransectSummaryRecord, endGaugeTime)};
    const bool stationary = form_ == TransectStatisticsForm::kStationary;
    // The stationary form takes just the first element, so the duration must stay first in kTimes.
    // The gauge times are then never written and keep their initial zeros.
    for (const size_t at : std::span(kTimes).first(stationary ? 1 : std::size(kTimes))) {
        const FloatStats s = collect([at](const TransectEntry& e) { return Load<int64_t>(&e.record, at); });
        const int64_t mean = SaturatingCast<int64_t>(s.mean);
        const int64_t stdDev = SaturatingCast<int64_t>(s.stdDev);
        Store<int64_t>(&means_, at, mean);
        Store<int64_t>(&stdDevs_, at, stdDev);
        Store<int64_t>(&covs_, at, mean != 0 ? stdDev / mean : 0);
    }
    static constexpr size_t kGauges[] = {offsetof(TransectSummaryRecord, startGaugeHeight),
                                         offsetof(TransectSummaryRecord, endGaugeHeight)};
    // A count of 0 skips the loop altogether for the stationary form.
    for (const size_t at : std::span(kGauges).first(stationary ? 0 : std::size(kGauges))) {
        const FloatStats s = collect([at](const TransectEntry& e) { return Load<int32_t>(&e.record, at); });
        const int32_t mean = SaturatingCast<int32_t>(s.mean);
        const int32_t stdDev = SaturatingCast<int32_t>(s.stdDev);
        Store<int32_t>(&means_, at, mean);
        Store<int32_t>(&stdDevs_, at, stdDev);
        Store<int32_t>(&covs_, at, mean != 0 ? stdDev / mean : 0);
    }
}

}  // namespace tessaro
