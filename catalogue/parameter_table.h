// What the parameter catalogues of both measurement programs share: the entry record
// (ParameterEntry) and the unit classes, the entry list with its lookups and unit
// conversions, captions, unit labels and group names, the error-text table of the
// measurement error codes 15000 to 15045, the raw values of a transect-summary record,
// and the listener list. The moving-boat catalogue (parameter_catalog.h) and the
// stationary one (stationary/catalogue/station_parameter_catalog.h) derive from ParameterTable
// and fill the entry list with their own tables; their sample values, texts and
// listener calls are their own. Through ParameterTable both implement the one value
// interface graphs and exports read (IParameterValues, parameter_value_source.h).
//
// A value shown to the user is offset + scale x raw, where scale is the entry's raw
// scale times (in English units) its English factor and offset is the English offset
// in English units, 0 in metric units.
//
// User-interface thread only, without locks. The localizer is borrowed and must outlive
// the table. Nothing here throws; lookups of ids without an entry answer false, null or
// empty.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/ctd_cast.h"
#include "base/listener_list.h"
#include "catalogue/parameter_value_source.h"
#include "processing/transect_summary.h"

namespace tessaro {

class Localizer;

// Unit systems.
inline constexpr int32_t kUnitsEnglish = 0;
inline constexpr int32_t kUnitsMetric = 1;

// The unit classes of the entries.
enum class UnitClass : uint8_t {
    kNone,
    kSpeed,
    kLength,
    kDischarge,
    kArea,
    kTemperature,
    kAngle,
    kLevel,
    kPercent,
    kCounts,
    kVoltage,
    kConductivity,
    kSalinity,
};

struct UnitClassInfo {
    int32_t metricTextId;
    int32_t englishTextId;
    double englishFactor;
    double englishOffset;
};
// The text ids and the English factor and offset of a unit class. The class "none"
// has text id 35000, which no string table holds (its label is empty).
const UnitClassInfo& GetUnitClassInfo(UnitClass unitClass);

struct ParameterEntry {
    int32_t id = 0;
    int32_t group = 0;
    int32_t nameTextId = 0;
    int32_t englishUnitTextId = 0;
    int32_t metricUnitTextId = 0;
    double rawScale = 1.0;
    double englishFactor = 1.0;
    double englishOffset = 0.0;
    int32_t precision = 1;
    int32_t kind = 0;  // 0, 1, 2 per sample; 3 per cell; 4 per cell and component
    int32_t editStyle = 0;
    int32_t components = 1;
    int32_t exportFlag = 0;
    // Axis settings, the range in raw units.
    int32_t autoScale = 1;
    double minimum = 0.0;
    double maximum = 10.0;
    double step = 2.0;
};

// One row of the error-text table.
struct ErrorTextEntry {
    int32_t code;
    int32_t textId;
};

class ParameterTable : public IParameterValues {
public:
    explicit ParameterTable(Localizer& localizer) : localizer_(localizer) {}
    ParameterTable(const ParameterTable&) = delete;
    ParameterTable& operator=(const ParameterTable&) = delete;

    // ---- entries ----
    const std::vector<ParameterEntry>& Entries() const override { return entries_; }
    ParameterEntry* FindEntry(int32_t id);
    const ParameterEntry* FindEntry(int32_t id) const override;
    int32_t UnitSystem() const override { return unitSystem; }
    // The group of an id's entry; -1 when it has no entry.
    int32_t GetGroup(int32_t id) const;
    // scale *= raw scale (and the English factor in English units); in English units
    // offset = the English offset, in metric units offset stays as given. Without an
    // entry: scale 1, offset 0, false.
    bool GetConversion(int32_t id, double& scale, double& offset) const;
    bool GetEntryConversion(const ParameterEntry* entry, double& scale,
                            double& offset) const override;
    // The raw value of a value in display units: (value - offset) / (raw scale x factor).
    bool DisplayToRaw(int32_t id, double value, double& raw) const;
    // A CTD profile point's value in display units for ids 10185 to 10191 (both
    // programs' catalogues carry them); false and 0 for other ids.
    bool GetCtdValue(const CtdProfilePoint& point, int32_t id, double& value) const;

    // ---- error texts ----
    // The codes 15000 ("Unknown error"), 15001 to 15024 and 15028 to 15045.
    void BuildErrorTable();
    const std::vector<ErrorTextEntry>& ErrorTable() const { return errorTable_; }
    // The row of the code; the first row ("Unknown error", 15000) when the code has
    // none; null when the table is empty.
    const ErrorTextEntry* FindErrorEntry(int32_t code) const;
    // The text of FindErrorEntry's row in the current language; empty when none.
    std::u16string ErrorText(int32_t code) const;

    // ---- captions and units, in the current language or in another localizer's ----
    // Caption, a blank and the component label when there is one, and with withUnit
    // the unit label in parentheses after a blank or a line break; empty for null.
    std::u16string GetCaption(const ParameterEntry* entry, bool withUnit, bool unitOnNewLine,
                              int component, int coordinateSystem) const;
    std::u16string GetCaptionById(int32_t id, bool withUnit, bool unitOnNewLine, int component,
                                  int coordinateSystem) const;
    std::u16string GetUnitLabel(const ParameterEntry* entry) const;
    std::u16string GetUnitLabelById(int32_t id) const;
    std::u16string GetGroupName(int32_t group) const;
    std::u16string GetComponentLabel(int32_t id, int component, int coordinateSystem) const;
    // The caption alone (no component, no unit), the unit label and the group name in
    // the language of another localizer (an export's fixed US English).
    std::u16string GetCaption(const Localizer& language,
                              const ParameterEntry* entry) const override;
    std::u16string GetUnitLabel(const Localizer& language,
                                const ParameterEntry* entry) const override;
    std::u16string GetGroupName(const Localizer& language, int32_t group) const override;

    // ---- transect summaries ----
    // The raw summary value of a reference slot; false (value 0) for other ids.
    bool GetSummaryValue(const TransectSummaryRecord& record, int32_t id, double& value,
                         int reference) const;
    // The values both programs take from the record itself: start time and duration
    // (10045, 10047), start bank (20001), coordinate system and depth reference (20004,
    // 20007), the reference argument (20005, 20006) and the process (20030). False
    // (value 0) for other ids.
    bool GetRecordValue(const TransectSummaryRecord& record, int32_t id, double& value,
                        int reference) const;
    // The summary value of an entry's id in display units with the entry's precision;
    // false (both 0) without an entry or a summary value.
    bool GetConvertedSummaryValue(const TransectSummaryRecord& record, int32_t id, double& value,
                                  int32_t& precision, int reference) const;

    Localizer& GetLocalizer() const { return localizer_; }

    int32_t unitSystem = kUnitsMetric;
    int32_t latLonFormat = 0;  // 0 degrees, minutes and seconds; otherwise decimal

protected:
    ~ParameterTable() = default;

    // A null language is the current one.
    std::u16string UnitLabelIn(const Localizer* language, const ParameterEntry* entry) const;
    std::u16string GroupNameIn(const Localizer* language, int32_t group) const;

    // Indexes the entries by id for FindEntry; a builder of entries_ calls it when done
    // (a lookup on entries changed since searches them all, with the same answer).
    void IndexEntries();

    Localizer& localizer_;
    std::vector<ParameterEntry> entries_;
    std::vector<ErrorTextEntry> errorTable_;

private:
    // The first entry of each id from entryIdBase_ on (-1 none), for the entries as they
    // were indexed (their storage and count).
    std::vector<int32_t> entryIndex_;
    int32_t entryIdBase_ = 0;
    const ParameterEntry* indexedEntries_ = nullptr;
    size_t indexedCount_ = 0;
};

}  // namespace tessaro
