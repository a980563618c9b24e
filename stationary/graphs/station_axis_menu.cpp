#include "stationary/graphs/station_axis_menu.h"

#include "base/localizer.h"
#include "stationary/catalogue/station_parameter_catalog.h"

namespace tessaro {

const ParameterTable& StationAxisMenuCatalog::MenuTable() const { return catalog_; }

LegendItem* StationAxisMenuCatalog::MenuLegendItem(int32_t id) {
    return catalog_.UpdateCaption(id);
}

std::u16string StationAxisMenuCatalog::MenuSetupCaption(int32_t id) const {
    // Not the entry's label id: the shared tables give several of them other texts.
    return catalog_.SetupCaption(id, false);
}

void StationAxisMenuCatalog::SetCommonXParameter(int32_t id) {
    catalog_.GetDisplaySettings().xAxisParameter = id;
}

void StationAxisMenuCatalog::NotifyMenuChange(int32_t code, int32_t value) {
    catalog_.Notify(code, value);
}

}  // namespace tessaro
