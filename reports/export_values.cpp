/*
 * Adapts a moving-boat sample list and a parameter catalogue to the two interfaces the exporters
 * read. RiverExportRecords takes counts from each sample and limits the recorded ones to the room
 * the record has. CatalogExportValues forwards each request to the borrowed catalogue and passes
 * its own export-language Localizer wherever text is produced, so numbers and texts come from one
 * source.
 */
#include "reports/export_values.h"

#include <algorithm>

namespace tessaro {

int RiverExportRecords::RecordedCells(int index) const {
    // The count comes from the recorded data and may exceed the arrays, so it is cut to
    // kSampleCells before anyone uses it as a loop bound.
    return std::min<int>(samples_.At(index)->data.adpProfile.ncells, int(kSampleCells));
}

int RiverExportRecords::RecordedBeams(int index) const {
    return std::min<int>(samples_.At(index)->data.adpProfile.nbeams, int(kSampleBeams));
}

int RiverExportRecords::ProcessedCells(int index) const {
    const ConfigurationResult* r = samples_.At(index)->processed.Current();
    // -1 tells a sample without a processed result apart from one processed to 0 cells.
    return r ? r->cellCount : -1;
}

int RiverExportRecords::ProcessedBeams(int index) const {
    const ConfigurationResult* r = samples_.At(index)->processed.Current();
    return r ? r->beamCount : -1;
}

uint32_t RiverExportRecords::GpsCount(int index) const {
    // GpsEntry indexes without a check of its own, so callers must stay below this count.
    return std::min<uint32_t>(samples_.At(index)->data.gpsNavCount, kSampleGpsNavEntries);
}

CatalogExportValues::CatalogExportValues(const IParameterValues& catalog) : catalog_(catalog) {
    // Done once here, before any text is asked for, since every text method relies on these
    // formats.
    english_.UseFormatsOf(kExportLanguage);
}

std::u16string CatalogExportValues::SampleText(SampleRef sample, int32_t id, int component) const {
    return catalog_.ReadSampleText(&english_, sample, id, component);
}

bool CatalogExportValues::SampleValue(SampleRef sample, int32_t id, double& value) const {
    // The catalogue also reports a display precision; it is dropped because this interface returns
    // the bare number. Component 0 is always the one read.
    int32_t precision = 0;
    return catalog_.ReadSampleValue(sample, id, 0, value, precision);
}

bool CatalogExportValues::SampleRawValue(SampleRef sample, int32_t id, int component,
                                         double& value) const {
    // Stays in raw units; a caller wanting display units applies the scale and offset from
    // EntryConversion.
    return catalog_.ReadSampleRawValue(sample, id, component, value);
}

bool CatalogExportValues::GetCellValues(SampleRef sample, int32_t id, int component,
                                        CellValues& out) const {
    return catalog_.ReadCellValues(sample, id, component, out);
}

bool CatalogExportValues::TransectValue(const TransectSummaryRecord& record, int32_t id,
                                        double& value, int reference) const {
    int32_t precision = 0;
    return catalog_.ReadTransectValue(record, id, reference, value, precision);
}

void CatalogExportValues::EntryConversion(const ParameterEntry& entry, double& scale,
                                          double& offset) const {
    catalog_.GetEntryConversion(&entry, scale, offset);
}

std::u16string CatalogExportValues::Caption(const ParameterEntry& entry) const {
    return catalog_.GetCaption(english_, &entry);
}

std::u16string CatalogExportValues::UnitLabel(const ParameterEntry& entry) const {
    return catalog_.GetUnitLabel(english_, &entry);
}

std::u16string CatalogExportValues::GroupName(int32_t group) const {
    return catalog_.GetGroupName(english_, group);
}

std::u16string CatalogExportValues::SetupUnitLabel(int32_t setupId) const {
    return catalog_.ReadSetupUnitLabel(english_, setupId);
}

}  // namespace tessaro
