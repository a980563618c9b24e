// The texts the parameter catalogue builds for the views: captions with component and
// unit, unit labels, group names, the label lists and choice lists of the dialogs, and
// the texts of sample, transect and setup values. Texts come from the string tables in
// the localizer's current language; numbers, dates and times go through the localizer.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/localizer.h"
#include "base/text.h"
#include "base/time_base.h"
#include "catalogue/parameter_catalog.h"
#include "processing/sample_record.h"
#include "processing/sample_status_blocks.h"
#include "catalogue/setup_model.h"
#include "records/zts_types.h"

namespace tessaro {

namespace {

// Each byte becomes one UTF-16 unit of the same value, so the input is read as Latin-1 and not as
// UTF-8. The cast through unsigned char matters where char is signed: 0xB0 would otherwise widen
// to 0xFFB0 instead of 0x00B0.
std::u16string Ascii(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p) out.push_back(char16_t(static_cast<unsigned char>(*p)));
    return out;
}

// A stamp (microseconds since 2000-01-01, local time) as the localizer's calendar time.
SystemTime ToSystemTime(int64_t t) {
    CalendarTime c{};
    TimeToCalendar(t, &c);
    SystemTime s;
    s.year = uint16_t(c.year);
    s.month = uint16_t(c.month);
    s.day = uint16_t(c.day);
    s.hour = c.hour;
    s.minute = c.minute;
    s.second = c.second;
    // The remainder takes the sign of t, so a stamp before 2000 needs the extra second to land in
    // 0 to 999999. For t = -1 it gives 999999 and thus 999 ms, which is the last millisecond of
    // 1999.
    int64_t micro = t % 1000000;
    if (micro < 0) micro += 1000000;
    s.milliseconds = uint16_t(micro / 1000);
    // 2000-01-01 was a Saturday.
    int64_t days = t / kMicrosPerDay;
    // Division truncates toward zero, but the weekday needs the day the stamp falls in. One
    // microsecond before 2000 divides to day 0 and is corrected here to day -1.
    if (t % kMicrosPerDay < 0) --days;
    // Sunday counts as 0, so day 0 gives 6 for Saturday. Adding 7 keeps the sum positive for days
    // before 2000: day -1 gives (-1 + 7 + 6) % 7 = 5, a Friday.
    s.dayOfWeek = uint16_t(((days % 7) + 7 + 6) % 7);
    return s;
}

// "%2d:%02d:%02d" of a duration in microseconds (hours not wrapped at a day).
std::u16string DurationText(int64_t microseconds) {
    // A negative duration is shown as zero. Fractions of a second are cut off and not rounded, and
    // hours simply grow past 24: 90061 seconds give "25:01:01".
    if (microseconds < 0) microseconds = 0;
    const int64_t seconds = microseconds / 1000000;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%2lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  int(seconds / 60 % 60), int(seconds % 60));
    return Ascii(buffer);
}

// Latitude or longitude as degrees, minutes and seconds. The sign stands in front of
// the degrees, also when they are 0 (-0.5 gives " -0° 30' 0.00\""): the minutes and
// seconds are never negative.
std::u16string DegreesMinutesSeconds(double value) {
    // Counted in hundredths of a second, the precision shown, so that a value just below
    // a full minute rolls over ("59' 60.00\"" is never written).
    const int64_t hundredths = std::llround(std::fabs(value) * 360000.0);
    // A degree has 360000 hundredths of a second and a minute 6000. Since the rounding is done
    // before the split, the three parts carry correctly: 12.999999 becomes 4680000 hundredths, so
    // 13 degrees, 0 minutes and 0.00 seconds.
    const int64_t d = hundredths / 360000;
    const int64_t m = hundredths / 6000 % 60;
    const double s = double(hundredths % 6000) / 100.0;
    char degrees[32];
    // The sign comes from value because the integer d can't hold a negative zero. Sign and digits
    // are joined into one string first, so that the %3s below pads both together.
    std::snprintf(degrees, sizeof degrees, "%s%d", value < 0 ? "-" : "", int(d));
    char seconds[64];
    RealToText(seconds, sizeof seconds, s, 'f', 2);
    char buffer[128];
    // The space after \xB0 also ends the hex escape. A hex digit placed directly behind it would
    // be taken into the escape and change the character.
    std::snprintf(buffer, sizeof buffer, "%3s\xB0 %2d' %s\"", degrees, int(m), seconds);
    return Ascii(buffer);  // Latin-1: 0xB0 is the degree sign
}

// The label list of a setup id whose value is a choice.
bool LabelListOfSetupId(int32_t id, LabelList& list) {
    // On false, list is left untouched, so a caller may read it after true alone. An id added here
    // also needs its entry marked as a choice, since FormatSetupValue asks for the list just for
    // those entries.
    switch (id) {
        case 20001: list = LabelList::kBank; return true;
        case 20004: list = LabelList::kCoordinateSystem; return true;
        case 20005: list = LabelList::kTrackReference; return true;
        case 20006: list = LabelList::kVelocityReference; return true;
        case 20007: list = LabelList::kDepthReference; return true;
        case 20013:
        case 20016: list = LabelList::kEdgeMethod; return true;
        case 20018:
        case 20022: list = LabelList::kFitType; return true;
        case 20019:
        case 20023: list = LabelList::kCellUse; return true;
        case 20026: list = LabelList::kCellUnit; return true;
        case 20029: list = LabelList::kQuality; return true;
        case 20031: list = LabelList::kEnabledFirst; return true;
        case 20037:
        case 20039: list = LabelList::kDisabledFirst; return true;
        case 20042: list = LabelList::kSecondDisabledFirst; return true;
        case 20043: list = LabelList::kHeadingSource; return true;
        default: return false;
    }
}

// The mode names are fixed texts, the same in any language. The string table supplies the fallback
// for other codes, in the given language or, with null, the current one. The two label functions
// below work the same way.
std::u16string WaterModeLabel(int32_t code, const Localizer* language = nullptr) {
    switch (code) {
        case 1: return u"3MHz HD";
        case 2: return u"3MHz IC";
        case 3: return u"1MHz HD";
        case 4: return u"1MHz IC";
        default: return Localizer::LoadStringFor(26702, language);  // "InValid"
    }
}

std::u16string TrackReferenceLabel(int32_t code, const Localizer* language = nullptr) {
    switch (code) {
        case 1: return u"3MHz BT";
        case 2: return u"1MHz BT";
        case 3: return u"GGA";
        case 4: return u"VTG";
        case 5: return Localizer::LoadStringFor(26584, language);  // "System"
        default: return Localizer::LoadStringFor(26702, language);
    }
}

std::u16string DepthReferenceLabel(int32_t code, const Localizer* language = nullptr) {
    switch (code) {
        case 1: return u"VB";
        case 2: return u"3MHz";
        case 3: return u"1MHz";
        default: return Localizer::LoadStringFor(26702, language);
    }
}

// Processes 1 to 7 map to consecutive string ids, 26618 to 26624, so those strings must stay
// together and in order. Process 0 gives "?" and anything above 7 an empty text.
std::u16string ProcessText(uint16_t process, const Localizer* language = nullptr) {
    if (process == 0) return u"?";
    if (process >= 1 && process <= 7)
        return Localizer::LoadStringFor(26618 + (process - 1), language);
    return {};
}

std::u16string StepText(const SampleData& d) {
    // Gives the sample number of one edge statistics row as text, for the step texts that have a
    // place to insert it. The row is copied into a local with memcpy, so reading it doesn't depend
    // on the alignment of the source.
    auto edgeCount = [&](int which) {
        SampleEdgeStatisticsRow row;
        std::memcpy(&row, d.edgeStatistics[which], sizeof row);
        return Ascii(std::to_string(row.sampleNumber).c_str());
    };
    // The meaning of a step depends on the process: step 1 is "Profiling" in process 1 but "Start
    // Edge" in process 2. Combinations without a case, such as step 4 of process 2, give an empty
    // text. Processes 3 to 5 have one text whatever the step.
    switch (d.process) {
        case 0: return Localizer::LoadStringFor(26625);  // "Select a Process"
        case 1:
            switch (d.step) {
                case 0: return Localizer::LoadStringFor(26626);
                case 1: return Localizer::LoadStringFor(26627);
                case 2: return Localizer::LoadStringW(26628, edgeCount(0).c_str());
                case 3: return Localizer::LoadStringFor(26629);
                case 4: return Localizer::LoadStringW(26630, edgeCount(1).c_str());
                default: return {};
            }
        case 2:
            switch (d.step) {
                case 0: return Localizer::LoadStringFor(26626);  // "Standby"
                case 1: return Localizer::LoadStringFor(26631);  // "Start Edge"
                case 2: return Localizer::LoadStringFor(26632);  // "Ready"
                case 3: return Localizer::LoadStringFor(26627);  // "Profiling"
                case 5: return Localizer::LoadStringFor(26633);  // "End Edge"
                default: return {};
            }
        case 3: return Localizer::LoadStringFor(26619);  // "Stationary"
        case 4: return Localizer::LoadStringFor(26621);
        case 5: return Localizer::LoadStringFor(26622);
        default: return {};
    }
}

// The value of an item is its index in the label list, so a chosen value can be used directly as
// an index there. An item 0 that may not be chosen is still added, disabled, to keep the positions
// of the others.
ChoiceList ChoicesOf(const std::vector<std::u16string>& labels, bool firstEnabled) {
    ChoiceList list;
    for (size_t i = 0; i < labels.size(); ++i)
        list.Add(ChoiceItem{int32_t(i), labels[i], i != 0 || firstEnabled});
    return list;
}

}  // namespace

SystemTime StampToSystemTime(int64_t stamp) { return ToSystemTime(stamp); }
std::u16string FormatDuration(int64_t microseconds) { return DurationText(microseconds); }
std::u16string FormatDegreesMinutesSeconds(double value) { return DegreesMinutesSeconds(value); }

// The texts go but the slot of each LabelList stays, so lookups by enum remain valid. Until the
// lists are built again, choice values format as empty and the choice lists have no items.
void ParameterCatalog::ClearLabelLists() {
    for (auto& list : labelLists_) list.clear();
}

// The lists hold copies of the texts in the language current at this call, so they must be built
// again after a language change. The order of ids is part of the data format: a stored setup value
// is the index into its list. A track reference of 2, for example, shows string 26586. Clearing
// first is needed because the lines below append.
void ParameterCatalog::BuildLabelLists() {
    ClearLabelLists();
    // Appends the texts in the order given. A negative id stands for an empty text that fills a
    // position: in kYesNo it holds index 0, so that 25006 is at index 1 and 25007 at index 2.
    auto add = [&](LabelList list, std::initializer_list<int32_t> ids) {
        for (int32_t id : ids)
            labelLists_[size_t(list)].push_back(id < 0 ? std::u16string()
                                                       : Localizer::LoadStringFor(uint32_t(id)));
    };
    add(LabelList::kVelocityReference, {26584, 26585, 26586, 26587});
    add(LabelList::kTrackReference, {26584, 26585, 26586, 26587});
    add(LabelList::kDepthReference, {26588, 26585});
    add(LabelList::kCoordinateSystem, {26589, 26590, 26591});
    // Must come before the add below, so that "--" gets index 0 and string 26592 index 1.
    labelLists_[size_t(LabelList::kQuality)].push_back(u"--");
    add(LabelList::kQuality, {26592, 26593, 26594, 26595});
    // The same two strings are used in both orders. What a setup id means by 0 decides which list
    // LabelListOfSetupId must give it: 0 shows string 26680 here and 26679 in kDisabledFirst.
    add(LabelList::kEnabledFirst, {26680, 26679});
    add(LabelList::kDisabledFirst, {26679, 26680});
    add(LabelList::kBank, {26582, 26583});
    add(LabelList::kEdgeMethod, {26596, 26597, 26598});
    add(LabelList::kFitType, {26599, 26600});
    add(LabelList::kCellUse, {26601, 26602});
    add(LabelList::kCellUnit, {26603, 26604});
    add(LabelList::kBottomFit, {26681, 26599});
    add(LabelList::kHeadingSource, {-1, 27187, 26731});
    add(LabelList::kSecondDisabledFirst, {26679, 26680});
    add(LabelList::kUnitSystem, {26048, 26049});
    add(LabelList::kMeasurementMethod, {-1, 27183, 27184, 27185});
    add(LabelList::kYesNo, {-1, 25006, 25007});
}

std::u16string ParameterCatalog::GetSetupUnitLabel(const SetupEntry* entry) const {
    return SetupUnitLabelIn(nullptr, entry);
}

std::u16string ParameterCatalog::GetSetupUnitLabelById(const Localizer& language,
                                                       int32_t id) const {
    return SetupUnitLabelIn(&language, setupTable_.Find(id));
}

// All setup unit label functions end here. A null entry, as from a lookup that finds nothing,
// gives an empty label. Any unit system other than metric takes the English unit.
std::u16string ParameterCatalog::SetupUnitLabelIn(const Localizer* language,
                                                  const SetupEntry* entry) const {
    if (entry == nullptr) return {};
    return Localizer::LoadStringFor(
        uint32_t(unitSystem == kUnitsMetric ? entry->metricUnitStringId
                                            : entry->englishUnitStringId),
        language);
}

std::u16string ParameterCatalog::GetSetupUnitLabelById(int32_t id) const {
    return GetSetupUnitLabel(setupTable_.Find(id));
}

std::u16string ParameterCatalog::GetSetupCaption(const SetupEntry* entry, bool withUnit,
                                                 bool unitOnNewLine) const {
    if (entry == nullptr) return {};
    std::u16string text = Localizer::LoadStringFor(uint32_t(entry->labelStringId));
    if (withUnit) {
        const std::u16string unit = GetSetupUnitLabel(entry);
        // A setup value without a unit gets no empty parentheses. The line break variant puts the
        // unit, in its parentheses, on a second line.
        if (!unit.empty()) text += (unitOnNewLine ? u"\n(" : u" (") + unit + u")";
    }
    return text;
}

std::u16string ParameterCatalog::GetSetupCaptionById(int32_t id, bool withUnit,
                                                     bool unitOnNewLine) const {
    return GetSetupCaption(setupTable_.Find(id), withUnit, unitOnNewLine);
}

std::u16string ParameterCatalog::FormatSampleValue(const SampleRecord* sample, int32_t id,
                                                   const ConfigurationResult* result,
                                                   int reference, int component,
                                                   bool flag) const {
    return SampleTextIn(nullptr, sample, id, result, reference, component, flag);
}

// Text in a chosen language, without a processing result, with reference -1 and the flag off. The
// overload above uses the current language and passes on what the caller gives.
std::u16string ParameterCatalog::FormatSampleValue(const Localizer& language,
                                                   const SampleRecord* sample, int32_t id,
                                                   int component) const {
    return SampleTextIn(&language, sample, id, nullptr, -1, component, false);
}

// Works in two stages. Ids whose text isn't a plain number return from the switch. The others get
// value and precision from GetSampleValue, then pass the checks for special values, and what
// remains is written as a number. A check must stand before the final LocalNumberText to have an
// effect.
std::u16string ParameterCatalog::SampleTextIn(const Localizer* language, const SampleRecord* sample,
                                              int32_t id, const ConfigurationResult* result,
                                              int reference, int component, bool flag) const {
    if (sample == nullptr) return {};
    // Numbers, dates and times need a real localizer object, so null is replaced by the
    // catalogue's own. String lookups keep using the language pointer, for which null means the
    // current language.
    const Localizer& formats = language ? *language : localizer_;
    const SampleData& d = sample->data;
    // Zeroed so that the returned text is empty if a formatter writes nothing.
    char16_t buffer[Localizer::kMaxString] = {};
    switch (id) {
        case 10006:
            formats.FormatTime(ToSystemTime(d.sampleTime), buffer, Localizer::kMaxString);
            return buffer;
        case 10045:
            formats.FormatDateTime(ToSystemTime(d.sampleTime), buffer, Localizer::kMaxString);
            return buffer;
        case 10047: {
            const SampleUserSetupBlock setup = LoadBlock<SampleUserSetupBlock>(d.userSetup);
            // The averaging interval is in milliseconds, hence the factor 1000 to microseconds:
            // 1000 ms and sample number 90 give " 0:01:30". In process 2 the time is that of one
            // interval, whatever the sample number. The product is formed in 64 bits because 60
            // samples of 40 s are already 2400000000 microseconds, beyond a 32-bit int.
            const int64_t count = d.process == 2 ? 1 : int64_t(d.sampleNumber);
            return DurationText(int64_t(setup.avgInterval) * count * 1000);
        }
        case 10085: return ProcessText(d.process, language);
        case 10086: return StepText(d);
        case 10089: return sample->use != 0 ? u"1" : u"0";
        case 10107: return FormatSampleSurfaceType(d);
        case 10119: {
            const uint8_t source = LoadBlock<SampleSensorsBlock>(d.adpSensors).headingSource;
            // A source other than 1 or 2 gives an empty text, not a placeholder.
            return source == 1 ? u"Bravik Compass" : source == 2 ? u"Gps Compass" : u"";
        }
        case 10146: return WaterModeLabel(GetWaterModeCode(*sample), language);
        case 10147: return TrackReferenceLabel(GetTrackReferenceCode(*sample, flag), language);
        case 10148: return DepthReferenceLabel(GetDepthReferenceCode(*sample), language);
        default: break;
    }
    double value = 0.0;
    int32_t precision = 0;
    // Empty means that there is no value rule or no value. That is distinct from "N/A" and "--"
    // below, which are given after a value was obtained.
    if (!GetSampleValue(*sample, id, value, precision, result, reference, component, flag)) return {};
    if ((id == 10002 || id == 10003) && component == 0) {
        const SampleSensorsBlock sensors = LoadBlock<SampleSensorsBlock>(d.adpSensors);
        // The marker for a missing reading is compared with the stored sensor field and not with
        // value, which has been through GetSampleValue. The test is limited to component 0; other
        // components of pitch and roll go on to the number.
        if ((id == 10002 ? sensors.pitch : sensors.roll) == kSampleNoneSigned) return u"N/A";
    }
    // Truncating makes the whole range from 655.0 up to, but not including, 656.0 count as no
    // reading, so the fraction doesn't have to match exactly. 655.35 gives "--", while 654.99 is
    // written as a number.
    if ((id == 10004 || id == 10120 || id == 10149 || id == 10150) && std::trunc(value) == 655.0)
        return u"--";
    // Beyond 360 degrees, or for NaN, where the comparison is false, the value goes on as a
    // number. This also keeps values that llround can't represent away from DegreesMinutesSeconds.
    if (id >= 10077 && id <= 10080 && latLonFormat == 0 && std::fabs(value) <= 360.0)
        return DegreesMinutesSeconds(value);
    if ((id == 10192 || id == 10197 || id == 10198) && std::isnan(value)) return u"N/A";
    return formats.LocalNumberText(value, precision);
}

// The counterpart of SampleTextIn for a summary record: texts and times return from the switch,
// the rest is read by GetTransectValue and written as a number. It has no language parameter and
// uses the catalogue's localizer throughout.
std::u16string ParameterCatalog::FormatTransectValue(const TransectSummaryRecord* record,
                                                     int32_t id, int reference) const {
    if (record == nullptr) return {};
    char16_t buffer[Localizer::kMaxString] = {};
    auto timeOfDay = [&](int64_t t) -> std::u16string {
        // A stamp of 0 means no time was set. Without this test it would be shown as midnight, the
        // time of day of 2000-01-01 00:00.
        if (t == 0) return {};
        localizer_.FormatTime(ToSystemTime(t), buffer, Localizer::kMaxString);
        return buffer;
    };
    switch (id) {
        case 10044: {
            // The length is bounded by the field size, since a name that fills the field has no
            // terminating zero.
            const size_t n = strnlen(record->name, sizeof record->name);
            return Utf8ToUtf16(std::string(record->name, n));
        }
        case 10045:
            if (record->startTime == 0) return {};
            localizer_.FormatShortDate(ToSystemTime(record->startTime), buffer, Localizer::kMaxString);
            return buffer;
        case 10046: return timeOfDay(record->startTime);
        // Unlike the times around it, a zero here is a real value and shows as " 0:00:00".
        case 10047: return DurationText(record->durationUs);
        case 20054: return timeOfDay(record->startGaugeTime);
        case 20055: return timeOfDay(record->endGaugeTime);
        default: break;
    }
    double value = 0.0;
    int32_t precision = 0;
    if (!GetTransectValue(*record, id, value, precision, reference)) return {};
    return localizer_.LocalNumberText(value, precision);
}

// Reads one value from a raw setup block, then writes it as a label if the entry is a choice and
// as a number otherwise. Missing arguments, a failed read, no data and an index outside the label
// list all give an empty text. A negative referenceOverride means none.
std::u16string ParameterCatalog::FormatSetupValue(const uint8_t* setupBlock,
                                                  const SetupEntry* entry,
                                                  int referenceOverride) const {
    if (setupBlock == nullptr || entry == nullptr) return {};
    const std::u16string& unit =
        unitSystem == kUnitsMetric ? entry->metricUnit : entry->englishUnit;
    // The unit follows the current unit system and is cut to at most five UTF-16 units before the
    // conversion. The string is kept in a local because the read below gets just a pointer to its
    // characters.
    const std::string units = Utf16ToUtf8(unit.substr(0, 5));
    ZtsValue value;
    if (!ReadSetupBlockValue(setupTable_, setupBlock, entry->id, value, units.c_str()) ||
        value.IsNoData()) {
        return {};
    }
    if (entry->choice) {
        int64_t index = value.ToInt64();
        // The override replaces the stored track reference after the read, so a block without that
        // value still gives an empty text. An override of 2 shows the third label even if the
        // block holds 0. For other ids it has no effect.
        if (entry->id == 20005 && referenceOverride >= 0) index = referenceOverride;
        LabelList list;
        if (!LabelListOfSetupId(entry->id, list)) return {};
        const auto& labels = labelLists_[size_t(list)];
        // The index comes from stored data and may lie outside the list. This also covers lists
        // that are empty because BuildLabelLists hasn't run yet.
        if (index < 0 || index >= int64_t(labels.size())) return {};
        return labels[size_t(index)];
    }
    return localizer_.LocalNumberText(value.ToDouble(), entry->decimals);
}

std::u16string ParameterCatalog::FormatSetupValue(const uint8_t* setupBlock, int32_t id,
                                                  int referenceOverride) const {
    return FormatSetupValue(setupBlock, setupTable_.FindSetupEntry(id), referenceOverride);
}

std::u16string ParameterCatalog::FormatSetupValueById(const SetupModel& model, int32_t id,
                                                      int referenceOverride) const {
    // The local must live until the call below returns, as FormatSetupValue receives a bare
    // pointer to its bytes.
    const auto block = model.CopyUserSetup();
    return FormatSetupValue(block.data(), id, referenceOverride);
}

std::u16string ParameterCatalog::FormatWaterModeLabel(const SampleRecord& sample) const {
    return WaterModeLabel(GetWaterModeCode(sample));
}

std::u16string ParameterCatalog::FormatTrackReferenceLabel(const SampleRecord& sample,
                                                           bool flag) const {
    return TrackReferenceLabel(GetTrackReferenceCode(sample, flag));
}

std::u16string ParameterCatalog::FormatDepthReferenceLabel(const SampleRecord& sample) const {
    return DepthReferenceLabel(GetDepthReferenceCode(sample));
}

// An index outside its list contributes an empty part, but the space between the parts stays. The
// labels are those of the last BuildLabelLists, so reference 0 with system 1 gives strings 26584
// and 26590.
std::u16string ParameterCatalog::GetTrackLabel(int coordinateSystem, int trackReference) const {
    auto at = [&](LabelList list, int index) -> std::u16string {
        const auto& labels = labelLists_[size_t(list)];
        return index >= 0 && size_t(index) < labels.size() ? labels[size_t(index)] : std::u16string();
    };
    return at(LabelList::kTrackReference, trackReference) + u" " +
           at(LabelList::kCoordinateSystem, coordinateSystem);
}

ChoiceList ParameterCatalog::GetTrackReferenceChoices() const {
    // The first label is listed but can't be chosen. The velocity reference list below has the
    // same four texts with the first one enabled.
    return ChoicesOf(labelLists_[size_t(LabelList::kTrackReference)], false);
}
ChoiceList ParameterCatalog::GetDepthReferenceChoices() const {
    return ChoicesOf(labelLists_[size_t(LabelList::kDepthReference)], true);
}
ChoiceList ParameterCatalog::GetCoordinateSystemChoices() const {
    return ChoicesOf(labelLists_[size_t(LabelList::kCoordinateSystem)], false);
}
ChoiceList ParameterCatalog::GetVelocityReferenceChoices() const {
    return ChoicesOf(labelLists_[size_t(LabelList::kVelocityReference)], true);
}

std::u16string FormatFileSize(uint64_t bytes) {
    double scaled = double(bytes);
    uint32_t textId = 26644;  // "%1 Bytes"
    // The limits are strict, so a size exactly on a limit keeps the smaller unit: 1024 is written
    // as 1024.00 with the bytes text, 1536 as 1.50 with string 26643. The largest unit must be
    // tested first, as a large size passes the other tests too.
    if (bytes > 1073741824ull) {
        scaled = std::ldexp(double(bytes), -30);
        textId = 26641;
    } else if (bytes > 1048576ull) {
        scaled = std::ldexp(double(bytes), -20);
        textId = 26642;
    } else if (bytes > 1024ull) {
        scaled = std::ldexp(double(bytes), -10);
        textId = 26643;
    }
    char number[64];
    RealToText(number, sizeof number, scaled, 'f', 2);
    return Localizer::LoadStringW(textId, Ascii(number).c_str());
}

// The minute is in the lowest byte, the hour in the next and the second in the highest; bits 16 to
// 23 are ignored. For example 0x2D000E1E gives "14:30:45". The fields aren't checked for range.
std::u16string FormatPackedTime(uint32_t timeWord) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%2d:%02d:%02d", int((timeWord >> 8) & 0xFF),
                  int(timeWord & 0xFF), int((timeWord >> 24) & 0xFF));
    return Ascii(buffer);
}

// The year is in the low 16 bits, the month in bits 16 to 23 and the day in the highest byte; the
// text is month, day, year. For example 0x0F0307E8 gives " 3/15/2024".
std::u16string FormatPackedDate(uint32_t dateWord) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%2d/%02d/%4d", int((dateWord >> 16) & 0xFF),
                  int((dateWord >> 24) & 0xFF), int(dateWord & 0xFFFF));
    return Ascii(buffer);
}

std::u16string FormatSurfaceType(uint32_t surface) {
    // Types 0 to 2 map to the consecutive strings 26615 to 26617. Since surface is unsigned, a
    // negative number converted by a caller becomes large and gives an empty text.
    return surface <= 2 ? Localizer::LoadStringFor(26615 + surface) : std::u16string();
}

std::u16string FormatSampleSurfaceType(const SampleData& sample) {
    return FormatSurfaceType(sample.station[kStationSurface]);
}

// True means that text holds a message for this setup id, not that the value is in or out of
// range: nothing is compared here.
bool FormatSetupRangeMessage(int32_t setupId, std::u16string& text, const ZtsValue& value,
                             const ZtsValue& minimum, const ZtsValue& maximum) {
    (void)value;
    // Cleared before the id is tested, so that on false the caller doesn't keep an earlier
    // message.
    text.clear();
    if (setupId != 20002) return false;
    char low[64], high[64];
    RealToText(low, sizeof low, minimum.ToDouble(), 'f', 1);
    RealToText(high, sizeof high, maximum.ToDouble(), 'f', 1);
    // The sentence is a fixed English text, and the limits, written with one decimal, don't go
    // through the localizer.
    text = u"Magnetic declination must be between " + Ascii(low) + u" and " + Ascii(high);
    return true;
}

}  // namespace tessaro
