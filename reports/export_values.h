// What the ASCII and MATLAB exports read of a parameter catalogue: one value interface,
// so that either program's catalogue can stand behind the same exporters. Every text
// comes in the export's language (US English) and formats and every number in the
// catalogue's display unit system, without switching the user's language or the
// process locale.
//
// CatalogExportValues puts a catalogue's value interface (IParameterValues, which both
// programs' catalogues implement) behind it. IExportRecords is the list an export reads
// (a moving-boat sample list, or the stationary program's station or sample list): each
// record as a SampleRef and the few record fields the exporters read beside the
// catalogue's values; RiverExportRecords gives a moving-boat sample list that form.
// User-interface thread, for the length of one export; the catalogue is borrowed and
// must outlive it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/parameter_value_source.h"
#include "processing/sample_record.h"
#include "processing/transect_summary.h"

namespace tessaro {

// The records of one export, in list order. A record's kind decides which catalogue reads
// it; the counts below are clamped to the record's room.
class IExportRecords {
public:
    virtual int Count() const = 0;
    virtual SampleRef At(int index) const = 0;
    // Ncells and Nbeams of the record's AdpProfile.
    virtual int RecordedCells(int index) const = 0;
    virtual int RecordedBeams(int index) const = 0;
    // The cell and beam counts of the record's processed profile; -1 without one.
    virtual int ProcessedCells(int index) const = 0;
    virtual int ProcessedBeams(int index) const = 0;
    // The record's "System" block (131).
    virtual const uint8_t* SystemBlock(int index) const = 0;
    // The "GpsNav" entries (148) in use and one of them (64 bytes).
    virtual uint32_t GpsCount(int index) const = 0;
    virtual const uint8_t* GpsEntry(int index, uint32_t entry) const = 0;
    // A bank or island edge of a station measurement.
    virtual bool IsEdge(int) const { return false; }

protected:
    ~IExportRecords() = default;
};

// A moving-boat sample list as export records (borrowed).
class RiverExportRecords final : public IExportRecords {
public:
    explicit RiverExportRecords(const SampleList& samples) : samples_(samples) {}
    int Count() const override { return samples_.Count(); }
    SampleRef At(int index) const override { return SampleRef::River(*samples_.At(index)); }
    int RecordedCells(int index) const override;
    int RecordedBeams(int index) const override;
    int ProcessedCells(int index) const override;
    int ProcessedBeams(int index) const override;
    const uint8_t* SystemBlock(int index) const override { return samples_.At(index)->data.system; }
    uint32_t GpsCount(int index) const override;
    const uint8_t* GpsEntry(int index, uint32_t entry) const override {
        return samples_.At(index)->data.gpsNav[entry];
    }
    const SampleRecord& Sample(int index) const { return *samples_.At(index); }

private:
    const SampleList& samples_;
};

class IExportValues {
public:
    // kUnitsMetric or kUnitsEnglish.
    virtual int32_t UnitSystem() const = 0;
    virtual const std::vector<ParameterEntry>& Entries() const = 0;
    virtual const ParameterEntry* FindEntry(int32_t id) const = 0;
    // The text the program shows for a sample value (units, precision, special texts);
    // empty when there is none.
    virtual std::u16string SampleText(SampleRef sample, int32_t id, int component) const = 0;
    // The value in display units; false when there is none.
    virtual bool SampleValue(SampleRef sample, int32_t id, double& value) const = 0;
    // The raw value of a component (scale and offset of EntryConversion not applied).
    virtual bool SampleRawValue(SampleRef sample, int32_t id, int component,
                                double& value) const = 0;
    // The per-cell values in display units with an invalid flag each; component -1 all
    // rows, row-major (row x recorded cells + cell).
    virtual bool GetCellValues(SampleRef sample, int32_t id, int component,
                               CellValues& out) const = 0;
    // A transect-list value in display units, of the record's slot of that track
    // reference.
    virtual bool TransectValue(const TransectSummaryRecord& record, int32_t id, double& value,
                               int reference = 0) const = 0;
    // Scale and offset from raw to display units (starting from 1 and 0).
    virtual void EntryConversion(const ParameterEntry& entry, double& scale,
                                 double& offset) const = 0;
    // The caption without component or unit, the unit label, the group name and a
    // setup id's unit label.
    virtual std::u16string Caption(const ParameterEntry& entry) const = 0;
    virtual std::u16string UnitLabel(const ParameterEntry& entry) const = 0;
    virtual std::u16string GroupName(int32_t group) const = 0;
    virtual std::u16string SetupUnitLabel(int32_t setupId) const = 0;

protected:
    ~IExportValues() = default;
};

class CatalogExportValues final : public IExportValues {
public:
    explicit CatalogExportValues(const IParameterValues& catalog);

    int32_t UnitSystem() const override { return catalog_.UnitSystem(); }
    const std::vector<ParameterEntry>& Entries() const override { return catalog_.Entries(); }
    const ParameterEntry* FindEntry(int32_t id) const override { return catalog_.FindEntry(id); }
    std::u16string SampleText(SampleRef sample, int32_t id, int component) const override;
    bool SampleValue(SampleRef sample, int32_t id, double& value) const override;
    bool SampleRawValue(SampleRef sample, int32_t id, int component, double& value) const override;
    bool GetCellValues(SampleRef sample, int32_t id, int component, CellValues& out) const override;
    bool TransectValue(const TransectSummaryRecord& record, int32_t id, double& value,
                       int reference = 0) const override;
    void EntryConversion(const ParameterEntry& entry, double& scale, double& offset) const override;
    std::u16string Caption(const ParameterEntry& entry) const override;
    std::u16string UnitLabel(const ParameterEntry& entry) const override;
    std::u16string GroupName(int32_t group) const override;
    std::u16string SetupUnitLabel(int32_t setupId) const override;

    // The US English language and formats the texts come in.
    static constexpr uint16_t kExportLanguage = 1033;

private:
    const IParameterValues& catalog_;
    Localizer english_;
};

}  // namespace tessaro
