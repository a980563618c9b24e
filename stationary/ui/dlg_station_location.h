// DlgStationLocation: the modal "Enter Location" dialog (404) that asks where the
// template editor inserts a station. It refuses a location of an existing station
// (within 0.05) or one outside the section (StationLocationModel) and answers the
// accepted location in tenths of a millimetre. User-interface thread only; the
// catalogue and the list are borrowed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/window.h"
#include "stationary/catalogue/station_template_model.h"
#include "stationary/processing/station_sample.h"

namespace tessaro {

class StationParameterCatalog;

class DlgStationLocation : public platform::ui::Dialog {
public:
    static constexpr int kLabel = 1053;
    static constexpr int kLocation = 1054;
    static constexpr int kOk = 25001;
    static constexpr int kCancel = 25002;

    DlgStationLocation(StationParameterCatalog& catalog, const std::vector<StationRecord>& stations,
                       int current);
    ~DlgStationLocation() override;

    static platform::ui::DialogTemplate Template();
    // kIdOk with Location() set, or kIdCancel.
    int Run(platform::ui::Window* owner);
    int32_t Location() const { return location_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    StationParameterCatalog& catalog_;
    StationLocationModel model_;
    int32_t location_ = 0;
};

}  // namespace tessaro
