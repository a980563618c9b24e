// The stationary catalogue behind the value interface: each call reads a station record
// through the catalogue's own value and text rules; another program's sample reads as
// none.
#include "base/localizer.h"
#include "stationary/station_parameter_catalog.h"

namespace tessaro {

namespace {

// Null for a sample of another kind; each reader below tests for it before touching the record.
const StationRecord* Station(SampleRef sample) {
    return sample.As<StationRecord>(SampleKind::kStation);
}

}  // namespace

// The unit system is the catalogue's own, but the language is that of the localizer passed in. An
// unknown set-up id gives an empty text.
std::u16string StationParameterCatalog::ReadSetupUnitLabel(const Localizer& language,
                                                           int32_t setupId) const {
    const SetupEntry* entry = setupTable_.Find(setupId);
    if (entry == nullptr) return {};
    const int32_t id =
        unitSystem == kUnitsMetric ? entry->metricUnitStringId : entry->englishUnitStringId;
    return Localizer::LoadStringIn(language.LanguageId(), uint32_t(id));
}

bool StationParameterCatalog::ReadSampleValue(SampleRef sample, int32_t id, int component,
                                              double& value, int32_t& precision) const {
    // Cleared first, so that a sample of another kind leaves 0 in both outputs and not the
    // caller's old contents.
    value = 0.0;
    precision = 0;
    const StationRecord* s = Station(sample);
    return s && GetSampleValue(*s, id, value, precision, nullptr, -1, component);
}

bool StationParameterCatalog::ReadSampleRawValue(SampleRef sample, int32_t id, int component,
                                                 double& value) const {
    value = 0.0;
    const StationRecord* s = Station(sample);
    return s && GetSampleRawValue(*s, id, value, nullptr, -1, component, nullptr, true);
}

// Unlike the single-value readers, this does not clear the output first: for a sample of another
// kind it stays as it was, so the caller must check the answer.
bool StationParameterCatalog::ReadCellValues(SampleRef sample, int32_t id, int component,
                                             CellValues& out) const {
    const StationRecord* s = Station(sample);
    return s && GetCellValues(*s, id, component, out);
}

// The localizer argument is ignored, so it has no influence on the text returned.
std::u16string StationParameterCatalog::ReadSampleText(const Localizer*, SampleRef sample,
                                                       int32_t id, int component) const {
    const StationRecord* s = Station(sample);
    return s ? FormatSampleValue(s, id, component) : std::u16string();
}

// Needs no test of the sample's kind, since it reads a summary record; only the argument order
// differs from the call it forwards to.
bool StationParameterCatalog::ReadTransectValue(const TransectSummaryRecord& record, int32_t id,
                                                int reference, double& value,
                                                int32_t& precision) const {
    return GetTransectValue(record, id, value, precision, reference);
}

}  // namespace tessaro
