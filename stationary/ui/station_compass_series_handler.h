// StationCompassSeriesHandler: one series of the stationary compass calibration dialog
// (heading, pitch or roll, one value a second) against the sample index, in the plot
// window "Compass Cal Time Series". The values belong to the handler; the dialog hands a
// copy over each second. The left axis is the graph layout's left parameter: its caption
// and unit, its legend item (kept but not shown) and its fixed display range when its
// automatic scale is off. Pitch is drawn orange, roll black, anything else blue; the
// bottom axis is "Duration in seconds" and is not padded, the left one is padded by
// 5 percent of its span; equal values v range from 0 to v, zeros from 0 to 1.
//
// It listens to the stationary catalogue's three-argument events: only a range change
// (code 5) of its left parameter redraws it.
//
// Lifecycle: constructed -> CreateLayers (catalogue, plot window) -> SetLayout ->
// SetValues ... -> destroyed (the listener dropped). User-interface thread only; the
// catalogue must outlive the handler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plot/ui/dialog_graph_handler.h"
#include "stationary/catalogue/station_parameter_catalog.h"

namespace tessaro {

class StationCompassSeriesHandler : public DialogGraphHandler, public StationUiEventHandler {
public:
    static constexpr const char* kWindowText = "Compass Cal Time Series";
    // The bottom axis's title (not translated).
    static constexpr const char* kDurationTitle = "Duration in seconds";

    StationCompassSeriesHandler() = default;
    ~StationCompassSeriesHandler() override;

    // Drops the values, takes the plot window with the four layers and registers with
    // the catalogue (leaving a previous one).
    void CreateLayers(StationParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // The values replace the handler's and the graph is drawn afresh (an empty series
    // leaves the graph as it was).
    void SetValues(std::vector<double> values);
    // Clears the layers and draws the values of the layout's left parameter.
    void Update() override;

    int32_t OnUiEvent(int32_t code, int32_t value,
                      const std::shared_ptr<const std::u16string>& text) override;
    // The moving-boat catalogue's form: not registered, nothing to do.
    int32_t OnUiEvent(int32_t, int32_t) override { return 0; }

    const std::vector<double>& values() const { return values_; }

private:
    void DrawSeries(int32_t parameter);

    StationParameterCatalog* catalog_ = nullptr;
    std::vector<double> values_;
};

}  // namespace tessaro
