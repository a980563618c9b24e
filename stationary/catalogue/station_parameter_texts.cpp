// The value texts of the stationary catalogue: numbers with the entry's decimals in the
// locale's format, dates and times of the samples' time stamps, positions in degrees,
// minutes and seconds, and the words of coded values, in the current language or in the
// language and formats of a given localizer (an export's).
#include <cmath>
#include <cstring>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "records/zts_types.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_setup_model.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/processing/station_blocks.h"

namespace tessaro {

namespace {

// String id in the given language, or in the current language for null.
std::u16string StationParameterTextsStr(uint32_t id, const Localizer* language = nullptr) {
    // A null language has a meaning of its own here: the word comes from the language the program
    // currently runs in. Callers therefore pass their language pointer through unchanged and must
    // not put a default localizer in its place.
    return language ? Localizer::LoadStringIn(language->LanguageId(), id)
                    : Localizer::LoadStringW(id);
}

constexpr uint32_t kStrInvalid = 26702;  // "InValid"

// Codes without a case, such as 4, 5 and 7, give an empty text rather than the "InValid" word, so
// an unnamed step shows as blank.
std::u16string StepText(uint16_t step, const Localizer* language) {
    switch (step) {
        case 0: return StationParameterTextsStr(26626, language);  // "Standby"
        case 1: return StationParameterTextsStr(26631, language);  // "Start Edge"
        case 2: return StationParameterTextsStr(26632, language);  // "Ready"
        case 3: return StationParameterTextsStr(26627, language);  // "Profiling"
        case 6: return StationParameterTextsStr(26633, language);  // "End Edge"
        case 8: return StationParameterTextsStr(kStrIslandStartEdge, language);
        case 9: return StationParameterTextsStr(kStrIslandEndEdge, language);
        default: return {};
    }
}

// The mode is the number WaterProfilingMode works out from frequency and profile type: 3000 with
// type 2 gives 1, so "3MHz HD"; 1000 with type 0 gives 4, so "1MHz IC". Its 0, for another
// frequency or type, ends in the default. The four names are literals and stay the same in every
// language; only the fallback word is translated.
std::u16string WaterProfilingText(int32_t mode, const Localizer* language) {
    switch (mode) {
        case 1: return u"3MHz HD";
        case 2: return u"3MHz IC";
        case 3: return u"1MHz HD";
        case 4: return u"1MHz IC";
        default: return StationParameterTextsStr(kStrInvalid, language);
    }
}

// Takes the result of DepthReferenceValue, where 1 stands for the depth sounder status being the
// one chosen, and 2 and 3 for the 3000 and 1000 frequencies. A result of 0, meaning that no usable
// depth was found, shows the "InValid" word.
std::u16string DepthReferenceText(int32_t value, const Localizer* language) {
    switch (value) {
        case 1: return u"VB";
        case 2: return u"3MHz";
        case 3: return u"1MHz";
        default: return StationParameterTextsStr(kStrInvalid, language);
    }
}

// The choice list of a setup id shown by FormatSetupValue.
bool ChoiceListOfSetupId(int32_t id, StationChoiceList& list) {
    using L = StationChoiceList;
    // Some pairs of ids share one list, because both settings of the pair choose among the same
    // words. On false the list is not written, so a caller that declared it without a value must
    // test the result before using it, as FormatSetupValue does.
    switch (id) {
        case 20001: list = L::kStartEdge; return true;
        case 20004: list = L::kCoordinateSystem; return true;
        case 20005: list = L::kTrackReference; return true;
        case 20006: list = L::kWaterReference; return true;
        case 20007: list = L::kDepthReference; return true;
        case 20013:
        case 20016: list = L::kEdgeMethod; return true;
        case 20018:
        case 20022: list = L::kExtrapolationFit; return true;
        case 20019:
        case 20023: list = L::kExtrapolationCells; return true;
        case 20026: list = L::kDiscardType; return true;
        case 20029: list = L::kQuality; return true;
        case 20031: list = L::kAutomaticVelocity; return true;
        case 20032: list = L::kDischargeMethod; return true;
        default: return false;
    }
}

// "Open Water", "Ice", "Ice + Slush".
std::u16string SurfaceText(uint32_t surface, const Localizer* language) {
    // The three words must keep consecutive string ids, since the surface code is added to the
    // first: code 2 loads 26617. The code is unsigned, so the single upper bound covers the whole
    // check, and a larger code gives an empty text.
    return surface <= 2 ? StationParameterTextsStr(26615 + surface, language) : std::u16string();
}

}  // namespace

std::u16string StationParameterCatalog::GetTrackReferenceText(int32_t value,
                                                              const Localizer* language) const {
    // TrackReferenceValue gives 3 in two situations: the reference is 0, or it is 1 but the bottom
    // track status is not 2. Both therefore read as the system default. Its 0 falls through to the
    // "InValid" word.
    switch (value) {
        case 1: return u"3MHz BT";
        case 2: return u"1MHz BT";
        case 3: return StationParameterTextsStr(kStrSystemDefault, language);
        default: return StationParameterTextsStr(kStrInvalid, language);
    }
}

// Reports through the return value whether the type has a text. For a type above 2 it returns
// false and leaves the caller's text untouched, and SampleTextIn hands that false on for id 10124.
bool StationParameterCatalog::GetProfileTypeText(int32_t type, std::u16string& text,
                                                 const Localizer* language) const {
    switch (type) {
        case 0: text = StationParameterTextsStr(kStrInvalid, language); return true;
        case 1: text = u"IC"; return true;
        case 2: text = u"HD"; return true;
        default: return false;
    }
}

// The same fit type can read differently with the surface. Type 1 is the no-slip text only when
// the surface code is not 0 and nEntireProfileTop is 2, otherwise string 26600. Type 2 has a text
// only for surface code 0; with any other surface it is empty.
std::u16string StationParameterCatalog::GetTopFitTypeText(const StationSampleData& sample,
                                                          const Localizer* language) const {
    const StationSetup& s = sample.stationSetup;
    switch (s.nFitTypeTop) {
        case 0: return StationParameterTextsStr(26599, language);  // "Constant"
        case 1:
            return s.surfaceType != 0 && s.nEntireProfileTop == 2
                       ? StationParameterTextsStr(kStrNoSlip, language)
                       : StationParameterTextsStr(26600, language);
        case 2:
            return s.surfaceType == 0 ? StationParameterTextsStr(kStrThreePointSlope, language)
                                      : std::u16string();
        default: return {};
    }
}

// The bottom fit does not look at the surface: nEntireProfileBot alone decides between the two
// texts of type 1. Type 2, which the top fit knows, gives an empty text here.
std::u16string StationParameterCatalog::GetBottomFitTypeText(const StationSampleData& sample,
                                                             const Localizer* language) const {
    const StationSetup& s = sample.stationSetup;
    switch (s.nFitTypeBot) {
        case 0: return StationParameterTextsStr(26599, language);
        case 1:
            return s.nEntireProfileBot == 2 ? StationParameterTextsStr(kStrNoSlip, language)
                                            : StationParameterTextsStr(26600, language);
        default: return {};
    }
}

// The null localizer makes SampleTextIn take words from the current language and number and date
// formats from the catalogue's own localizer.
bool StationParameterCatalog::FormatSampleValue(const StationRecord* sample, int32_t id,
                                                std::u16string& text,
                                                const StationConfigurationBlock* block, int reference,
                                                int component, const StationRecord* raw) const {
    return SampleTextIn(nullptr, sample, id, text, block, reference, component, raw);
}

// Uses the given localizer for both words and formats. The null block and the reference of -1
// select the block in use and the sample's own track reference. Because the text starts empty, the
// result of SampleTextIn can be dropped: a profile type without a text simply comes back empty.
std::u16string StationParameterCatalog::FormatSampleValue(const Localizer& language,
                                                          const StationRecord* sample, int32_t id,
                                                          int component) const {
    std::u16string text;
    SampleTextIn(&language, sample, id, text, nullptr, -1, component, nullptr);
    return text;
}

// Ids whose text is a word, a date, a time or a duration are answered in the switch. The rest
// leave it through the default and are formatted as converted numbers from GetSampleValue. False
// comes back only for id 10124 with an unknown profile type; an id without a value still returns
// true, with an empty text.
bool StationParameterCatalog::SampleTextIn(const Localizer* language, const StationRecord* sample,
                                           int32_t id, std::u16string& text,
                                           const StationConfigurationBlock* block, int reference,
                                           int component, const StationRecord* raw) const {
    // Formats need a real object, while words need to know whether a language was given at all.
    // That is why the fallback goes into a separate reference and the language pointer itself
    // stays null.
    const Localizer& formats = language ? *language : localizer_;
    // No sample counts as a successful empty text, so that a view does not keep the text of the
    // sample it showed before.
    if (sample == nullptr) {
        text.clear();
        return true;
    }
    const StationSampleData& d = sample->data;
    const StationSetup& s = d.stationSetup;
    // One buffer serves both the date and the time lambda. Each returns its own string, so a
    // second call may overwrite the buffer; returning a pointer into it instead would make the
    // combined text of id 10045 wrong.
    char16_t buffer[Localizer::kMaxString] = {};
    // Dates and times of a stamp; a stamp whose year is 0 gives an empty text.
    auto date = [&](int64_t stamp) -> std::u16string {
        const SystemTime t = StampToSystemTime(stamp);
        if (t.year == 0) return {};
        formats.FormatShortDate(t, buffer, Localizer::kMaxString);
        return buffer;
    };
    auto time = [&](int64_t stamp) -> std::u16string {
        const SystemTime t = StampToSystemTime(stamp);
        if (t.year == 0) return {};
        formats.FormatTime(t, buffer, Localizer::kMaxString);
        return buffer;
    };
    // Uses the coded value as an index into the listed string ids, so their order is the meaning:
    // for useGps, 0 picks 25007 and 1 picks 25006. A value past the end gives an empty text.
    auto pick = [language](uint32_t value, std::initializer_list<uint32_t> ids) -> std::u16string {
        return value < ids.size() ? StationParameterTextsStr(ids.begin()[value], language)
                                  : std::u16string();
    };
    switch (id) {
        case 10006: text = time(d.sampleTime); return true;
        case 10019: text = date(d.sampleTime); return true;
        case 10045: {
            // The date is kept as a string before the time is formatted, because both go through
            // the shared buffer. Its emptiness also tells whether the stamp has a year, which
            // spares a second check for the time.
            const std::u16string day = date(d.sampleTime);
            if (!day.empty()) text = day + u" " + time(d.sampleTime);
            return true;
        }
        case 10047:
            // The cast comes first so that the whole product is computed in 64 bits.
            // FormatDuration takes microseconds, as its use with durationUs shows, so an interval
            // of 1000 and sample number 40 give 40,000,000, a duration of 40 seconds.
            text = FormatDuration(int64_t(UserSetupHead(d).avgInterval) * d.sampleNumber * 1000);
            return true;
        case 10085: text = StationParameterTextsStr(26619, language); return true;  // "Stationary"
        case 10086: text = StepText(d.step, language); return true;
        case 10088: text = pick(s.useGps, {25007, 25006}); return true;  // "No", "Yes"
        case 10089: text = s.active != 0 ? u"1" : u"0"; return true;
        case 10107: text = SurfaceText(s.surfaceType, language); return true;
        // This text and the two after it are built from the same functions that supply the numbers
        // of ids 10118 to 10120 in GetSampleRawValue, so word and number agree. A change to the
        // codes has to be made in the function and in its text switch together.
        case 10118: text = WaterProfilingText(WaterProfilingMode(*sample), language); return true;
        case 10119:
            text = GetTrackReferenceText(TrackReferenceValue(*sample), language);
            return true;
        case 10120: text = DepthReferenceText(DepthReferenceValue(*sample), language); return true;
        case 10124: return GetProfileTypeText(d.adpProfile.velocityProfileType, text, language);
        case 10146: text = time(s.gaugeHeightObservationTime); return true;
        case 10147:
            text = s.enableCompass == 0   ? StationParameterTextsStr(26590, language)
                   : s.enableCompass == 1 ? StationParameterTextsStr(26591, language)
                                          : u"";
            return true;
        case 10192: text = GetTopFitTypeText(d, language); return true;
        case 10197: text = GetBottomFitTypeText(d, language); return true;
        default: break;
    }
    double value = 0.0;
    int32_t precision = 0;
    // GetSampleValue fails for an id the catalogue has no entry or no rule for. The text is then
    // cleared and the call still succeeds.
    if (!GetSampleValue(*sample, id, value, precision, block, reference, component, raw)) {
        text.clear();
        return true;
    }
    // The four position ids show degrees, minutes and seconds only while latLonFormat is 0; with
    // another setting they fall through to a plain decimal number. That form takes no localizer,
    // so an export's number format does not reach it.
    if (id >= 10077 && id <= 10080 && latLonFormat == 0) text = FormatDegreesMinutesSeconds(value);
    else if (id == 10205 && std::isnan(value))
        text = StationParameterTextsStr(kStrNotAvailable, language);
    else text = formats.LocalNumberText(value, precision);
    return true;
}

std::u16string StationParameterCatalog::FormatSampleValue(const StationRecord* sample, int32_t id,
                                                          int component) const {
    std::u16string text;
    FormatSampleValue(sample, id, text, nullptr, -1, component);
    return text;
}

// Summary texts use the catalogue's own localizer throughout; this method has no path for an
// export language. It returns false in one case, a missing start time; a missing record or value
// gives an empty text and true.
bool StationParameterCatalog::FormatTransectValue(const TransectSummaryRecord* record, int32_t id,
                                                  std::u16string& text, int reference) const {
    if (record == nullptr) {
        text.clear();
        return true;
    }
    char16_t buffer[Localizer::kMaxString] = {};
    switch (id) {
        case 10044:
            // The name is a fixed array that may be filled to its last byte without a terminating
            // zero, so its length is bounded by the array size. Its bytes are taken as UTF-8.
            text =
                Utf8ToUtf16(std::string(record->name, strnlen(record->name, sizeof record->name)));
            return true;
        case 10045:
        case 10046:
            // The caller's text stays as it is for a record without a start time.
            if (record->startTime == 0) return false;
            if (id == 10045)
                localizer_.FormatShortDate(StampToSystemTime(record->startTime), buffer,
                                           Localizer::kMaxString);
            else
                localizer_.FormatTime(StampToSystemTime(record->startTime), buffer,
                                      Localizer::kMaxString);
            text = buffer;
            return true;
        case 10047: text = FormatDuration(record->durationUs); return true;
        default: break;
    }
    double value = 0.0;
    int32_t precision = 0;
    text = GetTransectValue(*record, id, value, precision, reference)
               ? localizer_.LocalNumberText(value, precision)
               : std::u16string();
    return true;
}

std::u16string StationParameterCatalog::FormatSetupValue(const uint8_t* setupBlock,
                                                         const SetupEntry* entry,
                                                         int reference) const {
    if (setupBlock == nullptr || entry == nullptr) return {};
    const std::u16string& unit =
        unitSystem == kUnitsMetric ? entry->metricUnit : entry->englishUnit;
    // At most the first five UTF-16 units of the unit are passed on. The converted string is held
    // in a variable because the reader gets a bare pointer into it, which must remain valid during
    // the call.
    const std::string units = Utf16ToUtf8(unit.substr(0, 5));
    ZtsValue value;
    // A value that cannot be read and one marked as holding no data both give an empty text, so
    // neither can be mistaken for a real zero.
    if (!ReadSetupBlockValue(setupTable_, setupBlock, entry->id, value, units.c_str()) ||
        value.IsNoData())
        return {};
    if (entry->choice) {
        int64_t index = value.ToInt64();
        // A caller that shows the data under another track reference passes it here, and its word
        // replaces the stored one. A negative reference keeps the stored choice.
        if (entry->id == 20005 && reference >= 0) index = reference;
        StationChoiceList list;
        // A choice entry without a list gives an empty text instead of its bare number. The test
        // also guards the list variable, which has no value until the function returns true.
        return ChoiceListOfSetupId(entry->id, list) ? ChoiceText(list, index) : std::u16string();
    }
    return localizer_.LocalNumberText(value.ToDouble(), entry->decimals);
}

std::u16string StationParameterCatalog::FormatCurrentSetupValue(const StationSetupModel& model,
                                                                const SetupEntry* entry,
                                                                int reference) const {
    double value = 0.0;
    // Here the value comes from the model, already in the display unit system, and not from the
    // bytes of a setup block as in FormatSetupValue.
    if (!model.GetEntryDisplayValue(entry, value, unitSystem == kUnitsMetric)) return {};
    if (!entry->choice) return localizer_.LocalNumberText(value, entry->decimals);
    const int64_t v = int64_t(value);
    using L = StationChoiceList;
    switch (entry->id) {
        case 20001: return ChoiceText(L::kStartEdge, v);
        // For this entry the display value is one above the list index, so 1 picks the list's
        // entry 0. The other choice values in this switch are indexes as they stand.
        case 20004: return ChoiceText(L::kCoordinateSystem, v - 1);
        case 20005: return ChoiceText(L::kTrackReference, reference >= 0 ? reference : v);
        case 20006: return ChoiceText(L::kWaterReference, v);
        case 20007: return ChoiceText(L::kDepthReference, v);
        case 20029: return ChoiceText(L::kQuality, v);
        case 20032: return ChoiceText(L::kDischargeMethod, v);
        default: return {};
    }
}

// Picks the source by entry: settings the model keeps itself are read from the model, the rest
// from a copy of its user setup. The result is never a null pointer; a null entry or an id below
// 20001 gives an empty string.
std::shared_ptr<const std::u16string> StationParameterCatalog::FormatSetupEntry(
    const StationSetupModel& model, const SetupEntry* entry, int reference) const {
    std::u16string text;
    if (entry != nullptr && entry->id >= 20001) {
        text = entry->userSetupKept
                   ? FormatCurrentSetupValue(model, entry, reference)
                   : FormatSetupValue(model.Model().CopyUserSetup().data(), entry, reference);
    }
    return std::make_shared<const std::u16string>(std::move(text));
}

}  // namespace tessaro
