// The moving-boat catalogue behind the value interface: each call reads a moving-boat
// sample through the catalogue's own value and text rules (the sample's active
// processing block, its own track reference); another program's sample reads as none.
#include "catalogue/parameter_catalog.h"

namespace tessaro {

namespace {

const SampleRecord* River(SampleRef sample) { return sample.As<SampleRecord>(SampleKind::kRiver); }

}  // namespace

std::u16string ParameterCatalog::ReadSetupUnitLabel(const Localizer& language,
                                                    int32_t setupId) const {
    return GetSetupUnitLabelById(language, setupId);
}

bool ParameterCatalog::ReadSampleValue(SampleRef sample, int32_t id, int component, double& value,
                                       int32_t& precision) const {
    value = 0.0;
    precision = 0;
    const SampleRecord* s = River(sample);
    return s && GetSampleValue(*s, id, value, precision, nullptr, -1, component);
}

bool ParameterCatalog::ReadSampleRawValue(SampleRef sample, int32_t id, int component,
                                          double& value) const {
    value = 0.0;
    const SampleRecord* s = River(sample);
    return s && GetSampleRawValue(*s, id, value, nullptr, -1, component);
}

bool ParameterCatalog::ReadCellValues(SampleRef sample, int32_t id, int component,
                                      CellValues& out) const {
    const SampleRecord* s = River(sample);
    return s && GetCellValues(*s, id, component, out);
}

std::u16string ParameterCatalog::ReadSampleText(const Localizer* language, SampleRef sample,
                                                int32_t id, int component) const {
    const SampleRecord* s = River(sample);
    if (s == nullptr) return {};
    return language ? FormatSampleValue(*language, s, id, component)
                    : FormatSampleValue(s, id, nullptr, -1, component);
}

bool ParameterCatalog::ReadTransectValue(const TransectSummaryRecord& record, int32_t id,
                                         int reference, double& value, int32_t& precision) const {
    return GetTransectValue(record, id, value, precision, reference);
}

}  // namespace tessaro
