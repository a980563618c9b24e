// SmbaMethodGraphHandler: the moving-bed velocity of the SMBA moving-bed tests, one
// line per test against the sample index, each in the colour of its slot (eight slots,
// then round again) with a legend entry naming the test. The SMBA dialog creates it
// over a plot window titled "Smba Moving Bed Velocity" and hands it one series per
// test; a run of AddSeries starting with first = true rebuilds the picture, and the
// axes grow over every series shown since that first one.
//
// The legend entries are the catalogue's legend items 10090 to 10097 (their name and
// colour code are set to the test's); the values are the handler's while it draws
// them. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plot/dialog_graph_ranges.h"
#include "plot/ui/dialog_graph_handler.h"

namespace tessaro {

class SmbaMethodGraphHandler : public DialogGraphHandler {
public:
    static constexpr const char* kWindowText = "Smba Moving Bed Velocity";

    SmbaMethodGraphHandler() = default;

    // The slot colours and legend ids, Attach, the four layers, all ranges 0 to 0 with
    // step 1 and 1 decimal.
    void CreateLayers(ParameterCatalog* catalog, std::unique_ptr<IGraph> graph);
    // One test's moving-bed velocities (m/s) under its name. Empty values only mark an
    // update pending. first: the layers are cleared, the slot returns to 0 and the
    // running extents start again; otherwise the next slot. The left y parameter
    // becomes 10065, the series is drawn and the graph redrawn.
    void AddSeries(std::vector<double> values, bool first, const std::u16string& name);

    int32_t seriesIndex() const { return seriesIndex_; }
    const std::u16string& seriesName() const { return seriesName_; }
    const SeriesExtent& runningExtent() const { return running_; }
    const std::vector<uint32_t>& colors() const { return colors_; }

private:
    void DrawSeries();

    std::vector<uint32_t> colors_;
    std::vector<int32_t> legendIds_;
    std::vector<double> values_;
    int32_t seriesIndex_ = 0;
    std::u16string seriesName_;
    SeriesExtent running_;
};

}  // namespace tessaro
