// The station plots' test fixture: a small section of four stations at 0, 5, 10 and
// 15 m with a normal velocity each, the stationary catalogue with its built-in legends,
// and the two layers one y axis of a time series fills.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "plot/element_layer.h"
#include "plot/line_layer.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/graphs/station_series_builder.h"
#include "tests/support/station_section.h"

namespace tessaro::test {

inline SectionStation PlotStationAt(double location, double depth) {
    SectionStation s;
    s.location = location;
    s.depth = depth;
    s.step = 3;
    s.cells = 4;
    return s;
}

// Four stations at 0, 5, 10 and 15 m; normal velocity 0.2 along and 0.5 + 0.1 i normal.
inline std::vector<StationRecord> PlotSection() {
    std::vector<StationRecord> list =
        MakeStations({PlotStationAt(0, 1.0), PlotStationAt(5, 2.0), PlotStationAt(10, 2.5),
                      PlotStationAt(15, 1.5)});
    for (size_t i = 0; i < list.size(); ++i) {
        list[i].data.movingResult.rotatedMeanVelocityInMs[0] = 0.2f;
        list[i].data.movingResult.rotatedMeanVelocityInMs[1] = float(0.5 + 0.1 * double(i));
    }
    return list;
}

class StationPlotsTest : public ::testing::Test {
protected:
    StationPlotsTest() {
        SetProgramStringModule(&StationaryStringModule());
        catalog.BuildDefaultLegends();
    }
    ~StationPlotsTest() override { SetProgramStringModule(nullptr); }

    StationGraphInput Input() {
        StationGraphInput in;
        in.catalog = &catalog;
        in.stations = &stations;
        in.lastStation = stations.empty() ? nullptr : &stations.back();
        return in;
    }
    StationSeriesResult Series(int32_t x, int32_t id, const StationGraphInput& in) {
        lines.Clear();
        elements.Clear();
        return BuildStationSeries(in, x, id, {&lines, &elements}, xRange, yRange);
    }

    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    std::vector<StationRecord> stations = PlotSection();
    LineLayer lines;
    ElementLayer elements;
    AxisRange xRange{0, 0, 1, 1}, yRange{0, 0, 1, 1};
};

}  // namespace tessaro::test
