// StationCatalogRelay: lets one of the plotting library's graph handlers (beam check,
// compass time series, CTD, discharge series, track summary) listen to the stationary
// catalogue. The stationary catalogue calls its listeners with a code, a value and a
// shared text; the relay hands the code and the value to the handler's own catalogue
// rule (IGraphHandler::OnUiEvent) and drops its reference to the text whatever the code.
//
// The relay registers on construction and leaves on destruction; the catalogue and the
// handler must outlive it. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "plot/ui/graph_handler.h"
#include "stationary/catalogue/station_parameter_catalog.h"

namespace tessaro {

class StationCatalogRelay final : public StationUiEventHandler {
public:
    StationCatalogRelay(StationParameterCatalog& catalog, IGraphHandler& handler)
        : catalog_(catalog), handler_(handler) {
        catalog_.AddListener(this);
    }
    ~StationCatalogRelay() { catalog_.RemoveListener(this); }
    StationCatalogRelay(const StationCatalogRelay&) = delete;
    StationCatalogRelay& operator=(const StationCatalogRelay&) = delete;

    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>&) override {
        return handler_.OnUiEvent(code, value);
    }

private:
    StationParameterCatalog& catalog_;
    IGraphHandler& handler_;
};

}  // namespace tessaro
