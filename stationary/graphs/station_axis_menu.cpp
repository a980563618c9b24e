#include "stationary/graphs/station_axis_menu.h"

#include "base/localizer.h"
#include "stationary/catalogue/station_parameter_catalog.h"

namespace tessaro {

const ParameterTable& StationAxisMenuCatalog::MenuTable() const { return catalog_; }

LegendItem* StationAxisMenuCatalog::MenuLegendItem(int32_t id) {
    return catalog_.UpdateCaption(id);
}

std::u16string StationAxisMenuCatalog::MenuSetupCaption(int32_t id) const {
    const SetupEntry* entry = catalog_.SetupEntries().Find(id);
    return entry ? Localizer::LoadStringW(uint32_t(entry->labelStringId)) : std::u16string();
}

void StationAxisMenuCatalog::SetCommonXParameter(int32_t id) {
    catalog_.GetDisplaySettings().xAxisParameter = id;
}

void StationAxisMenuCatalog::NotifyMenuChange(int32_t code, int32_t value) {
    catalog_.Notify(code, value);
}

}  // namespace tessaro
