#include "reports/export_values.h"

namespace tessaro {

CatalogExportValues::CatalogExportValues(const IParameterValues& catalog) : catalog_(catalog) {
    english_.UseFormatsOf(kExportLanguage);
}

std::u16string CatalogExportValues::SampleText(const SampleRecord& sample, int32_t id,
                                               int component) const {
    return catalog_.ReadSampleText(&english_, SampleRef::River(sample), id, component);
}

bool CatalogExportValues::SampleValue(const SampleRecord& sample, int32_t id, double& value) const {
    int32_t precision = 0;
    return catalog_.ReadSampleValue(SampleRef::River(sample), id, 0, value, precision);
}

bool CatalogExportValues::SampleRawValue(const SampleRecord& sample, int32_t id, int component,
                                         double& value) const {
    return catalog_.ReadSampleRawValue(SampleRef::River(sample), id, component, value);
}

bool CatalogExportValues::GetCellValues(const SampleRecord& sample, int32_t id, int component,
                                        CellValues& out) const {
    return catalog_.ReadCellValues(SampleRef::River(sample), id, component, out);
}

bool CatalogExportValues::TransectValue(const TransectSummaryRecord& record, int32_t id,
                                        double& value) const {
    int32_t precision = 0;
    return catalog_.ReadTransectValue(record, id, 0, value, precision);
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
