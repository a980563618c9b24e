// The stationary catalogue behind the value interface: each call reads a station record
// through the catalogue's own value and text rules; another program's sample reads as
// none.
#include "base/localizer.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"

namespace tessaro {

namespace {

// A station record of either kind.
const StationRecord* Station(SampleRef sample) {
    // Both kinds carry the same record type and differ only in how they are to be read, which
    // StationResults decides. A null result means the sample belongs to neither kind, and the
    // readers below turn that into false or an empty text.
    const StationRecord* station = sample.As<StationRecord>(SampleKind::kStation);
    return station ? station : sample.As<StationRecord>(SampleKind::kStationSample);
}

// Whether the stationary results are read (not for a recorded sample).
bool StationResults(SampleRef sample) { return sample.kind == SampleKind::kStation; }

}  // namespace

// The unit system selects which of the entry's two unit strings is used, and the given language
// selects the translation. An unknown id gives an empty text.
std::u16string StationParameterCatalog::ReadSetupUnitLabel(const Localizer& language,
                                                           int32_t setupId) const {
    const SetupEntry* entry = setupTable_.Find(setupId);
    if (entry == nullptr) return {};
    const int32_t id =
        unitSystem == kUnitsMetric ? entry->metricUnitStringId : entry->englishUnitStringId;
    return Localizer::LoadStringIn(language.LanguageId(), uint32_t(id));
}

std::u16string StationParameterCatalog::SetupCaption(int32_t setupId, bool withUnit) const {
    const SetupEntry* entry = setupTable_.Find(setupId);
    if (entry == nullptr) return {};
    // The system results (21000 and up) keep their labels.
    std::u16string text = setupId > 20000 && setupId <= kStationSetupIdLast
                              ? Localizer::LoadStringW(StationSetupLabelString(setupId))
                              : entry->label;
    if (withUnit) {
        // The unit is looked up in the catalogue's own language and added only when there is one,
        // so an entry without a unit gets no empty brackets. A caption "Depth" with the unit "m"
        // becomes "Depth (m)".
        const std::u16string unit = ReadSetupUnitLabel(GetLocalizer(), setupId);
        if (!unit.empty()) text += u" (" + unit + u")";
    }
    return text;
}

bool StationParameterCatalog::ReadSampleValue(SampleRef sample, int32_t id, int component,
                                              double& value, int32_t& precision) const {
    // Both outputs are cleared before the sample is checked, so a sample of another program leaves
    // zeros behind and not the values of an earlier call.
    value = 0.0;
    precision = 0;
    const StationRecord* s = Station(sample);
    return s && GetSampleValue(*s, id, value, precision, nullptr, -1, component);
}

// Gives the value before the unit conversion. A recorded sample is read from its instrument fields
// here, whereas ReadSampleValue goes through GetSampleValue, which asks for the stationary results
// for both kinds.
bool StationParameterCatalog::ReadSampleRawValue(SampleRef sample, int32_t id, int component,
                                                 double& value) const {
    value = 0.0;
    const StationRecord* s = Station(sample);
    return s && GetSampleRawValue(*s, id, value, nullptr, -1, component, nullptr,
                                  StationResults(sample));
}

bool StationParameterCatalog::ReadCellValues(SampleRef sample, int32_t id, int component,
                                             CellValues& out) const {
    const StationRecord* s = Station(sample);
    // As with the raw value, the kind of sample decides whether averaged station cells or the
    // sample's own cells are read.
    return s && GetCellValues(*s, id, component, out, StationResults(sample));
}

std::u16string StationParameterCatalog::ReadSampleText(const Localizer* language, SampleRef sample,
                                                       int32_t id, int component) const {
    const StationRecord* s = Station(sample);
    if (s == nullptr) return {};
    // With a null language the text uses the current language and the catalogue's own formats;
    // otherwise words and formats both come from the given localizer.
    return language ? FormatSampleValue(*language, s, id, component)
                    : FormatSampleValue(s, id, component);
}

bool StationParameterCatalog::ReadTransectValue(const TransectSummaryRecord& record, int32_t id,
                                                int reference, double& value,
                                                int32_t& precision) const {
    // The reference moves from the middle of the arguments to the end. It and the precision are
    // both integers, so a slip in the order is easy to make when either signature changes.
    return GetTransectValue(record, id, value, precision, reference);
}

}  // namespace tessaro
