/*
 * Looks up parameter entries by id and turns raw values into display values, captions and labels.
 * The value path runs from FindEntry to GetEntryConversion, which builds scale and offset from the
 * entry and the shared unitSystem; GetCtdValue and GetConvertedSummaryValue apply them to a raw
 * number and DisplayToRaw undoes them. Lookups go through the index that IndexEntries builds, or
 * search the list when the index does not match the entries' storage and count. The text functions
 * map ids to string ids and leave the loading to Localizer. ErrorText stays empty until the error
 * table is filled, which BuildErrorTable does.
 */
#include "catalogue/parameter_table.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>
#include <string>

#include "base/localizer.h"

namespace tessaro {

namespace {

// Metric / English text ids, English factor and offset, in the order of UnitClass.
const UnitClassInfo kUnitClasses[] = {
    {35000, 35000, 1.0, 0.0},                // none (no such string: empty label)
    {26529, 26530, 3.28084, 0.0},            // speed: m/s, ft/s
    {26540, 26541, 3.28084, 0.0},            // length: m, ft
    {26534, 26535, 35.31467011169671, 0.0},  // discharge: m3/s, cfs
    {26542, 26543, 10.7639111056, 0.0},      // area: m2, ft2
    {26532, 26533, 1.8, 32.0},               // temperature: degC, degF
    {26531, 26531, 1.0, 0.0},                // angle: deg
    {26538, 26538, 1.0, 0.0},                // level: dB
    {26536, 26536, 1.0, 0.0},                // percent
    {26537, 26537, 1.0, 0.0},                // counts
    {26539, 26539, 1.0, 0.0},                // voltage: V
    {26765, 26765, 1.0, 0.0},                // conductivity: us/cm
    {26767, 26767, 1.0, 0.0},                // salinity: PSS
};

// Error codes and their text ids: 15000 "Unknown error" first, 15025 to 15027 unused.
constexpr int32_t kErrorFirst = 15000;
// The string id right after the last coded error text: 15045 gives 26994 + 17 = 27011.
constexpr int32_t kErrorUnknownTextId = 27012;

// The decimal form holds only digits and a minus sign, so widening it character by character gives
// valid UTF-16.
std::u16string Number(int n) {
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

// A value past the end of the table gets the row of class "none", so the answer can be used
// whatever number was cast to UnitClass.
const UnitClassInfo& GetUnitClassInfo(UnitClass unitClass) {
    const size_t i = size_t(unitClass);
    return i < std::size(kUnitClasses) ? kUnitClasses[i] : kUnitClasses[0];
}

void ParameterTable::BuildErrorTable() {
    errorTable_.clear();
    // Has to be the first row, because FindErrorEntry falls back to the front of the table for a
    // code it does not find.
    errorTable_.push_back({kErrorFirst, kErrorUnknownTextId});
    // Codes skip 15025 to 15027 but the string ids run on: 15024 gives 26970 + 23 = 26993, and
    // 15028 starts at 26994. Hence two loops, each with its own base.
    for (int32_t code = 15001; code <= 15024; ++code)
        errorTable_.push_back({code, 26970 + (code - 15001)});
    for (int32_t code = 15028; code <= 15045; ++code)
        errorTable_.push_back({code, 26994 + (code - 15028)});
}

void ParameterTable::IndexEntries() {
    entryIndex_.clear();
    // The old index is given up before anything else, so each early return below leaves FindEntry
    // searching the list instead of reading stale positions.
    indexedEntries_ = nullptr;
    indexedCount_ = 0;
    if (entries_.empty()) return;
    const auto [low, high] = std::minmax_element(
        entries_.begin(), entries_.end(),
        [](const ParameterEntry& a, const ParameterEntry& b) { return a.id < b.id; });
    // Computed in 64 bits, since the distance between two int32_t ids can overflow 32 bits. Ids
    // 10185 to 10191 give a span of 7, one slot for each possible id.
    const int64_t span = int64_t(high->id) - int64_t(low->id) + 1;
    if (span > 65536) return;  // ids too far apart: searched
    try {
        entryIndex_.assign(size_t(span), -1);
    } catch (const std::bad_alloc&) {
        return;
    }
    entryIdBase_ = low->id;
    // Runs from the back so that a duplicate id ends up with its earliest position: with the same
    // id at 2 and 5, slot value 5 is written first and then replaced by 2. This matches the
    // forward search in FindEntry.
    for (size_t i = entries_.size(); i-- > 0;)
        entryIndex_[size_t(entries_[i].id - entryIdBase_)] = int32_t(i);  // the first wins
    // Set last, when the index is complete, because FindEntry uses it only while this pointer and
    // count match the entries.
    indexedEntries_ = entries_.data();
    indexedCount_ = entries_.size();
}

ParameterEntry* ParameterTable::FindEntry(int32_t id) {
    if (indexedEntries_ != nullptr && indexedEntries_ == entries_.data() &&
        indexedCount_ == entries_.size()) {
        // The slot is the distance from the lowest id: with a base of 10001, id 10012 is at slot
        // 11. The 64-bit difference cannot wrap for ids far outside the range, and those are
        // answered with null without a search.
        const int64_t at = int64_t(id) - entryIdBase_;
        if (at < 0 || at >= int64_t(entryIndex_.size())) return nullptr;
        const int32_t i = entryIndex_[size_t(at)];
        return i >= 0 ? &entries_[size_t(i)] : nullptr;
    }
    for (ParameterEntry& e : entries_) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

const ParameterEntry* ParameterTable::FindEntry(int32_t id) const {
    // The cast selects the non-const overload, which changes no member; without it this function
    // would call itself forever.
    return const_cast<ParameterTable*>(this)->FindEntry(id);
}

int32_t ParameterTable::GetGroup(int32_t id) const {
    const ParameterEntry* e = FindEntry(id);
    return e ? e->group : -1;
}

// Scale is multiplied and a metric offset is not written, so a caller wanting the plain conversion
// passes in 1 and 0. Example in English units with raw scale 0.01, factor 1.8 and offset 32: scale
// becomes 0.018, and raw 2000 shows as 2000 x 0.018 + 32 = 68.
bool ParameterTable::GetEntryConversion(const ParameterEntry* entry, double& scale,
                                        double& offset) const {
    if (entry == nullptr) {
        scale = 1.0;
        offset = 0.0;
        return false;
    }
    scale *= entry->rawScale;
    if (unitSystem == kUnitsEnglish) {
        scale *= entry->englishFactor;
        offset = entry->englishOffset;
    }
    return true;
}

bool ParameterTable::GetConversion(int32_t id, double& scale, double& offset) const {
    return GetEntryConversion(FindEntry(id), scale, offset);
}

bool ParameterTable::GetCtdValue(const CtdProfilePoint& point, int32_t id, double& value) const {
    value = 0.0;
    double raw = 0.0;
    switch (id) {
        case 10185: raw = double(point.number); break;
        case 10186: raw = point.conductivity; break;
        case 10187: raw = point.temperature; break;
        case 10188: raw = point.pressure; break;
        case 10189: raw = point.depth; break;
        case 10190: raw = point.soundSpeed; break;
        case 10191: raw = point.salinity; break;
        default: return false;
    }
    double scale = 1.0, offset = 0.0;
    // An id from the switch above can still lack an entry in this catalogue; the answer is then
    // false and value keeps its 0.
    if (!GetConversion(id, scale, offset)) return false;
    value = raw * scale + offset;
    return true;
}

bool ParameterTable::DisplayToRaw(int32_t id, double value, double& raw) const {
    const ParameterEntry* e = FindEntry(id);
    if (e == nullptr) return false;
    const bool english = unitSystem == kUnitsEnglish;
    const double factor = english ? e->englishFactor : 1.0;
    const double offset = english ? e->englishOffset : 0.0;
    // The offset comes off before the division, the reverse of the display order. With raw scale
    // 0.01, factor 1.8 and offset 32, a shown 68 gives 36 / 0.018 = 2000.
    raw = (value - offset) / (e->rawScale * factor);
    return true;
}

const ErrorTextEntry* ParameterTable::FindErrorEntry(int32_t code) const {
    if (errorTable_.empty()) return nullptr;
    for (const ErrorTextEntry& e : errorTable_) {
        if (e.code == code) return &e;
    }
    return &errorTable_.front();
}

std::u16string ParameterTable::ErrorText(int32_t code) const {
    const ErrorTextEntry* e = FindErrorEntry(code);
    return e ? Localizer::LoadStringW(uint32_t(e->textId)) : std::u16string();
}

std::u16string ParameterTable::GetUnitLabel(const ParameterEntry* entry) const {
    return UnitLabelIn(nullptr, entry);
}

std::u16string ParameterTable::GetUnitLabel(const Localizer& language,
                                            const ParameterEntry* entry) const {
    return UnitLabelIn(&language, entry);
}

std::u16string ParameterTable::UnitLabelIn(const Localizer* language,
                                           const ParameterEntry* entry) const {
    if (entry == nullptr) return {};
    return Localizer::LoadStringFor(
        uint32_t(unitSystem == kUnitsMetric ? entry->metricUnitTextId : entry->englishUnitTextId),
        language);
}

std::u16string ParameterTable::GetCaption(const Localizer& language,
                                          const ParameterEntry* entry) const {
    if (entry == nullptr) return {};
    return Localizer::LoadStringFor(uint32_t(entry->nameTextId), &language);
}

std::u16string ParameterTable::GetUnitLabelById(int32_t id) const {
    return GetUnitLabel(FindEntry(id));
}

std::u16string ParameterTable::GetCaption(const ParameterEntry* entry, bool withUnit,
                                          bool unitOnNewLine, int component,
                                          int coordinateSystem) const {
    if (entry == nullptr) return {};
    std::u16string text = Localizer::LoadStringFor(uint32_t(entry->nameTextId));
    const std::u16string label = GetComponentLabel(entry->id, component, coordinateSystem);
    if (!label.empty()) text += u" " + label;
    if (withUnit) {
        const std::u16string unit = GetUnitLabel(entry);
        // A unit without text adds nothing, which keeps empty parentheses out of captions, for
        // example for the class "none".
        if (!unit.empty()) text += (unitOnNewLine ? u"\n(" : u" (") + unit + u")";
    }
    return text;
}

std::u16string ParameterTable::GetCaptionById(int32_t id, bool withUnit, bool unitOnNewLine,
                                              int component, int coordinateSystem) const {
    return GetCaption(FindEntry(id), withUnit, unitOnNewLine, component, coordinateSystem);
}

std::u16string ParameterTable::GetGroupName(int32_t group) const {
    return GroupNameIn(nullptr, group);
}

std::u16string ParameterTable::GetGroupName(const Localizer& language, int32_t group) const {
    return GroupNameIn(&language, group);
}

// Groups 11001 to 11010 map to the consecutive string ids 26605 to 26614; the last two groups have
// string ids outside that run. Other numbers, including the -1 of GetGroup, give an empty name.
std::u16string ParameterTable::GroupNameIn(const Localizer* language, int32_t group) const {
    if (group >= 11001 && group <= 11010)
        return Localizer::LoadStringFor(uint32_t(26605 + (group - 11001)), language);
    if (group == 11011) return Localizer::LoadStringFor(26721, language);
    if (group == 11012) return Localizer::LoadStringFor(27323, language);
    return {};
}

// Components count from 0 and numbered labels from 1, so component 0 is labelled "1". A negative
// component means no label, and so does an id that is not listed here.
std::u16string ParameterTable::GetComponentLabel(int32_t id, int component,
                                                 int coordinateSystem) const {
    if (component == -2 || component < 0) return {};
    auto number = [&] { return Number(component + 1); };
    switch (id) {
        case 10001:
        case 10007:
            // Numbered labels are answered before the limit of four components is checked, so in
            // this coordinate system a component above 3 still gets its number.
            if (coordinateSystem == 0) return number();
            if (component > 3) return {};
            if (coordinateSystem == 1)
                return Localizer::LoadStringFor(uint32_t(26634 + component));  // X Y Z D
            // Components 0 to 2 have their own texts, 26638 to 26640, while component 3 shares
            // 26637 with coordinate system 1, where it is 26634 + 3.
            if (coordinateSystem == 2)
                return Localizer::LoadStringFor(component == 3 ? 26637u
                                                               : uint32_t(26638 + component));
            return {};
        case 10012:
        case 10020:
        case 10036:
        case 10155: return number();
        case 10073:
        case 10075:
        case 10152:
        case 10154:
            // Uses the first two texts of the run that coordinate system 1 uses above, whatever
            // coordinate system is passed in.
            return component <= 1 ? Localizer::LoadStringFor(uint32_t(26634 + component))
                                  : std::u16string();
        case 10182:
            return component <= 2 ? Localizer::LoadStringFor(uint32_t(26083 + component))
                                  : std::u16string();
        default: return {};
    }
}

bool ParameterTable::GetSummaryValue(const TransectSummaryRecord& record, int32_t id, double& value,
                                     int reference) const {
    value = 0.0;
    // Belongs to the record and not to a slot, so it is answered before the reference is checked
    // and works with any reference.
    if (id == 10089) {
        value = record.use;
        return true;
    }
    // Guards the array access below; an out-of-range reference is answered like an unknown id.
    if (reference < 0 || reference >= kSummarySlotCount) return false;
    const SummaryReferenceSlot& slot = record.slots[reference];
    switch (id) {
        case 10048: value = slot.topDischarge; return true;
        case 10049: value = slot.measuredDischarge; return true;
        case 10050: value = slot.bottomDischarge; return true;
        case 10051: value = slot.leftDischarge; return true;
        case 10052: value = slot.rightDischarge; return true;
        case 10053: value = slot.totalDischarge; return true;
        case 10054: value = slot.percentMeasured; return true;
        case 10056: value = slot.track; return true;
        case 10057: value = slot.distanceMadeGood; return true;
        case 10134: value = slot.width; return true;
        case 10132: value = slot.area; return true;
        case 10083: value = slot.meanSpeed; return true;
        case 10058: value = slot.boatSpeed; return true;
        // In percent: a total of 105 against a rated 100 gives 5, and a total of 95 gives -5. A
        // rated discharge of 0 gives 0 instead of a division by zero.
        case 10129:
            // The deviation from the rated discharge (the sample's form differs, see
            // GetSampleRawValue).
            value = record.ratedDischarge != 0.0
                        ? (slot.totalDischarge / record.ratedDischarge - 1.0) * 100.0
                        : 0.0;
            return true;
        default: return false;
    }
}

// Integers, flags and times all go out as double so that they fit the one value interface. The
// reference is only handed back as a value here and never indexes the slots, so it needs no range
// check.
bool ParameterTable::GetRecordValue(const TransectSummaryRecord& record, int32_t id, double& value,
                                    int reference) const {
    value = 0.0;
    switch (id) {
        case 10045: value = double(record.startTime); return true;
        case 10047: value = double(record.durationUs); return true;
        case 20001: value = (record.flags & kSummaryFlagStartRightBank) ? 1.0 : 0.0; return true;
        case 20004: value = record.coordinateSystem; return true;
        case 20007: value = record.depthReference; return true;
        case 20005:
        case 20006: value = reference; return true;
        case 20030: value = record.process; return true;
        default: return false;
    }
}

bool ParameterTable::GetConvertedSummaryValue(const TransectSummaryRecord& record, int32_t id,
                                              double& value, int32_t& precision,
                                              int reference) const {
    value = 0.0;
    precision = 0;
    const ParameterEntry* entry = FindEntry(id);
    if (entry == nullptr) return false;
    precision = entry->precision;
    double raw = 0.0;
    if (!GetSummaryValue(record, id, raw, reference)) return false;
    double scale = 1.0, offset = 0.0;
    // The result can be ignored because entry is known not to be null. Passing the entry instead
    // of the id saves a second lookup.
    GetEntryConversion(entry, scale, offset);
    value = offset + scale * raw;
    return true;
}

}  // namespace tessaro
