/*
 * Turns a fixed table of six graph parameters into translated captions, units and legend items.
 * Construction copies the table into parameters_, then builds one display entry per parameter and
 * one legend slot per display entry, all in table order. Lookups by id go through FindParameter
 * first, and a display entry's name is loaded anew at each lookup. The units of display entries
 * keep the text loaded at construction, so after SetLanguage only the names follow the new
 * language.
 */
#include "utilities/utilities_catalog.h"

#include "base/localizer.h"

namespace tessaro {

namespace {

// String 35000 is in no table: the entry "None" has no unit text.
constexpr uint32_t kNoText = 35000;
constexpr double kNoValue = -9999999.9;

const UtilitiesParameter kEntries[] = {
    {UtilitiesCatalog::kNone, 0, 26403, kNoText, kNoText, 1, 1, 0, false},
    {UtilitiesCatalog::kPitch, 3, 26407, 26531, 26531, 0.01, 1, 0, true},
    {UtilitiesCatalog::kRoll, 3, 26408, 26531, 26531, 0.01, 1, 0, true},
    {UtilitiesCatalog::kHeading, 3, 26409, 26531, 26531, 0.01, 1, 0, true},
    {UtilitiesCatalog::kSnr, 3, 26417, 26538, 26538, 0.1, 1, 0, true},
    {UtilitiesCatalog::kRange, 1, 26423, 26541, 26540, 1, 3.28084, 0, true},
};

}  // namespace

UtilitiesCatalog::UtilitiesCatalog(Localizer& localizer) : localizer_(localizer) {
    // Must come first: with parameters_ still empty there would be no display entries and no
    // legend slots.
    BuildParameters();
    BuildDisplayEntries();
}

void UtilitiesCatalog::SetLanguage(int language) {
    localizer_.SetLanguage(language);
    BuildParameters();
}

void UtilitiesCatalog::BuildParameters() {
    parameters_.assign(std::begin(kEntries), std::end(kEntries));
}

void UtilitiesCatalog::BuildDisplayEntries() {
    display_.clear();
    for (const UtilitiesParameter& p : parameters_) {
        UtilitiesDisplayEntry e;
        e.id = p.id;
        e.name = GetCaption(&p, false, false);
        e.unit = GetUnitLabel(&p);
        if (p.id == kSnr) {
            e.labelMode = 2;
            // The colour codes of beams 1 to 4.
            for (int32_t code : {1, 0, 3, 4}) e.values.push_back({0, code});
        } else {
            e.values.push_back({kNoValue, 0});
        }
        display_.push_back(std::move(e));
    }
    // An entry's position in display_ indexes this vector too, so the sizes must match: kSnr,
    // fifth in the table, uses legend_[4].
    legend_.assign(display_.size(), LegendItem{});
}

std::string UtilitiesCatalog::GetUnitLabel(const UtilitiesParameter* entry) const {
    if (!entry) return {};
    return Localizer::LoadStringUtf8(metric_ ? entry->metricUnitId : entry->englishUnitId);
}

std::string UtilitiesCatalog::GetCaption(const UtilitiesParameter* entry, bool withUnit,
                                         bool lineBreak) const {
    if (!entry) return {};
    std::string caption = Localizer::LoadStringUtf8(entry->nameId);
    if (withUnit) {
        const std::string unit = GetUnitLabel(entry);
        // An empty unit adds nothing, so no empty brackets appear; a name "Range" with unit "m"
        // gives "Range (m)".
        if (!unit.empty()) caption += (lineBreak ? "\n(" : " (") + unit + ")";
    }
    return caption;
}

std::string UtilitiesCatalog::GetCaptionById(uint32_t id, bool withUnit, bool lineBreak) const {
    return GetCaption(FindParameter(id), withUnit, lineBreak);
}

const UtilitiesParameter* UtilitiesCatalog::FindParameter(uint32_t id) const {
    for (const UtilitiesParameter& p : parameters_)
        if (p.id == id) return &p;
    return nullptr;
}

UtilitiesDisplayEntry* UtilitiesCatalog::FindDisplayEntry(uint32_t id) {
    const UtilitiesParameter* p = FindParameter(id);
    if (!p) return nullptr;
    for (UtilitiesDisplayEntry& e : display_) {
        if (e.id != id) continue;
        e.name = GetCaption(p, false, false);
        return &e;
    }
    return nullptr;
}

std::u16string UtilitiesCatalog::GraphCaption(int32_t id, bool withUnit) const {
    // A negative id wraps to a large unsigned one, matches no entry and gives an empty caption.
    return Utf8ToUtf16(GetCaptionById(uint32_t(id), withUnit, false));
}

LegendItem* UtilitiesCatalog::GraphLegendItem(int32_t id) {
    const UtilitiesDisplayEntry* e = FindDisplayEntry(uint32_t(id));
    if (!e) return nullptr;
    LegendItem& item = legend_[size_t(e - display_.data())];
    item.id = id;
    item.caption = Utf8ToUtf16(e->name);
    item.unit = Utf8ToUtf16(e->unit);
    item.kind = e->labelMode == 2 ? kLegendPerComponent : kLegendPlain;
    // The item is reused from call to call, so without the clear its stops would pile up. kSnr
    // ends with four stops, codes 1, 0, 3 and 4.
    item.stops.clear();
    for (const UtilitiesDisplaySlot& v : e->values) item.stops.push_back({v.value, v.code});
    return &item;
}

}  // namespace tessaro
