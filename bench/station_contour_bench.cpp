// The stationary section contour, rebuilt and redrawn on every recorded sample while a
// station is measured: the builder refilling every layer from a station list of 100
// stations of 100 cells through the stationary catalogue, and the same followed by the
// plot frame at 1000 x 330 (goal: a few milliseconds in Release).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "plot/color_scale.h"
#include "plot/contour_layer.h"
#include "plot/element_layer.h"
#include "plot/graph_canvas.h"
#include "plot/line_layer.h"
#include "plot/plot_font.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/graphs/station_contour_builder.h"
#include "tests/support/station_section.h"

namespace ui = platform::ui;
using namespace tessaro;

namespace {

// The full run takes the first number, a smoke run the second.
const int kStations = BenchSize(100, 10);
constexpr int kCells = 100;

// The section without an island, every station (the edges too) of kCells cells.
std::vector<StationRecord> Section() {
    // The third argument follows kCells: 0.5 + 0.25 * (100 + 4) = 26.5 for 100 cells, so a change
    // of kCells moves it along.
    std::vector<test::SectionStation> layout =
        test::SectionLayout(kStations, 1.0, 0.5 + 0.25 * (kCells + 4), kCells, 0);
    // The layout's own cell counts are replaced before the records are made, so the constant
    // reported as "cells" holds for each station.
    for (test::SectionStation& s : layout) s.cells = kCells;
    return test::MakeStations(layout);
}

struct ContourFixture {
    // Members are built in the order of their declaration, not of this list: localizer has to stay
    // above catalog, and font above canvas.
    ContourFixture() : catalog(localizer, 0), canvas(&font) {
        // The string module is set program-wide and taken out again by the destructor, so two
        // fixtures must not be alive at once: the first to go would leave the other without
        // strings.
        SetProgramStringModule(&StationaryStringModule());
        stations = Section();
        canvas.SetAxisBands(40, 0, 40, 30);
        layers.scale = &scale;
        layers.contour = canvas.AddNewLayer<ContourLayer>("contourlayer", &scale);
        layers.cellLine = canvas.AddNewLayer<LineLayer>("celllinelayer");
        layers.elements = canvas.AddNewLayer<ElementLayer>("elementlayer");
        layers.bedLine = canvas.AddNewLayer<LineLayer>("linelayer");
        layers.legend = canvas.AddNewLayer<ContourLegendLayer>("contourlegendlayer", &scale);
        // The input points at members of this fixture, as the layers do at scale, so a fixture
        // must not be copied or moved once it is built.
        input.catalog = &catalog;
        input.stations = &stations;
        input.selected = kStations / 2;
    }
    ~ContourFixture() { SetProgramStringModule(nullptr); }
    bool Build() { return BuildStationContour(input, layout, layers, axes); }

    Localizer localizer;
    StationParameterCatalog catalog;
    ui::Font font = PlotFont(CatalogFont{});
    GraphCanvas canvas;
    ColorScale scale;
    StationContourLayers layers;
    std::vector<StationRecord> stations;
    StationGraphInput input;
    GraphLayout layout{
        1, station_id::kLocation, station_id::kDepth, station_id::kNone, station_id::kVelocity, 0,
        4};
    StationGraphAxes axes;
};

void BM_StationContourBuild(benchmark::State& state) {
    ContourFixture f;
    for (auto _ : state)
        if (!f.Build()) state.SkipWithError("nothing built");
    // Read from the contour layer after the last build, not from kStations, so the counter shows
    // what the builder really left there.
    state.counters["stations"] = double(f.layers.contour->Columns().size());
    state.counters["cells"] = kCells;
}
BENCHMARK(BM_StationContourBuild)->Unit(benchmark::kMillisecond);

void BM_StationContourBuildAndDraw(benchmark::State& state) {
    ContourFixture f;
    for (auto _ : state) {
        if (!f.Build()) state.SkipWithError("nothing built");
        // The ranges are handed over after Build, which fills the axes. The time beyond that of
        // BM_StationContourBuild is the cost of this call and the frame.
        f.canvas.SetRanges(&f.axes.x, &f.axes.y);
        benchmark::DoNotOptimize(f.canvas.Render(1000, 330, 0));
    }
    state.counters["stations"] = double(f.layers.contour->Columns().size());
}
BENCHMARK(BM_StationContourBuildAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tessaro::RunHeadlessBenchmarks(argc, argv); }
