// The one value interface of both programs' parameter catalogues: what graphs and
// exports read of a catalogue (its entries, unit system and conversions, captions and
// unit labels in any language, and the value, raw value, per-cell values and text of a
// parameter id for one sample or one transect-summary record), whichever program's
// sample record it is read from. ParameterTable implements the shared part; the
// moving-boat catalogue (parameter_catalog.h) reads moving-boat samples and the
// stationary one (stationary/catalogue/station_parameter_catalog.h) station records. A sample of
// the other program's kind reads as no value (false, 0, empty).
//
// A SampleRef borrows its record for the length of the call. User-interface thread, as
// the catalogues; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "processing/transect_summary.h"

namespace tessaro {

class Localizer;
struct CellValues;
struct ParameterEntry;
struct SampleRecord;

// Whose sample record a SampleRef points to.
enum class SampleKind : uint8_t {
    kRiver,    // SampleRecord of the moving-boat program
    kStation,  // StationRecord of the stationary program
    // A StationRecord read as one recorded sample of a station: the stationary
    // catalogue reads its raw and per-cell values without the station results.
    kStationSample,
};

struct SampleRef {
    SampleKind kind = SampleKind::kRiver;
    const void* record = nullptr;

    static SampleRef River(const SampleRecord& sample) { return {SampleKind::kRiver, &sample}; }
    // The record when it is of the kind, else null.
    template <class Record>
    const Record* As(SampleKind wanted) const {
        return kind == wanted ? static_cast<const Record*>(record) : nullptr;
    }
};

class IParameterValues {
public:
    // kUnitsMetric or kUnitsEnglish.
    virtual int32_t UnitSystem() const = 0;
    virtual const std::vector<ParameterEntry>& Entries() const = 0;
    virtual const ParameterEntry* FindEntry(int32_t id) const = 0;
    // Scale and offset from raw to display units (scale multiplied in, offset set in
    // English units); false without an entry.
    virtual bool GetEntryConversion(const ParameterEntry* entry, double& scale,
                                    double& offset) const = 0;
    // The caption alone (no component, no unit), the unit label, the group name and a
    // setup id's unit label in the language of the given localizer.
    virtual std::u16string GetCaption(const Localizer& language,
                                      const ParameterEntry* entry) const = 0;
    virtual std::u16string GetUnitLabel(const Localizer& language,
                                        const ParameterEntry* entry) const = 0;
    virtual std::u16string GetGroupName(const Localizer& language, int32_t group) const = 0;
    virtual std::u16string ReadSetupUnitLabel(const Localizer& language, int32_t setupId) const = 0;

    // The value of a component in display units and the entry's precision (both 0
    // first); false for an id without an entry or a value rule.
    virtual bool ReadSampleValue(SampleRef sample, int32_t id, int component, double& value,
                                 int32_t& precision) const = 0;
    // The raw value of a component (the entry's conversion not applied).
    virtual bool ReadSampleRawValue(SampleRef sample, int32_t id, int component,
                                    double& value) const = 0;
    // The per-cell values in display units with an invalid flag each (component -1: all
    // rows).
    virtual bool ReadCellValues(SampleRef sample, int32_t id, int component,
                                CellValues& out) const = 0;
    // The text the program shows for the value; language null: the current one. Empty
    // when there is none.
    virtual std::u16string ReadSampleText(const Localizer* language, SampleRef sample, int32_t id,
                                          int component) const = 0;
    // A transect-summary value in display units and its precision (both 0 first).
    virtual bool ReadTransectValue(const TransectSummaryRecord& record, int32_t id, int reference,
                                   double& value, int32_t& precision) const = 0;

protected:
    ~IParameterValues() = default;
};

}  // namespace tessaro
