// The stationary catalogue as the catalogue of the shared graph context menu
// (plot/axis_menu.h): captions, groups and component labels of its entries, its legends,
// the captions of its set-up ids, the common x-axis parameter of its display settings,
// and its three-argument listeners, told of a choice with an empty text.
//
// Borrows the catalogue, which must outlive it. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "plot/axis_menu.h"

namespace tessaro {

class StationParameterCatalog;

class StationAxisMenuCatalog final : public IAxisMenuCatalog {
public:
    explicit StationAxisMenuCatalog(StationParameterCatalog& catalog) : catalog_(catalog) {}
    const ParameterTable& MenuTable() const override;
    LegendItem* MenuLegendItem(int32_t id) override;
    std::u16string MenuSetupCaption(int32_t id) const override;
    void SetCommonXParameter(int32_t id) override;
    void NotifyMenuChange(int32_t code, int32_t value) override;

private:
    StationParameterCatalog& catalog_;
};

}  // namespace tessaro
