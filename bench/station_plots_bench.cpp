// The station time series and the station track, rebuilt and redrawn with every new
// station: the builders refilling their layers from a section of 100 stations through
// the stationary catalogue (the time series of "% Discharge" as bars and of "Normal
// Velocity" as arrows, the track with true-velocity arrows), and the same followed by
// the plot frames at 1000 x 300 (goal: a few milliseconds together in Release).
#include <benchmark/benchmark.h>

#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "plot/element_layer.h"
#include "plot/graph_canvas.h"
#include "plot/grid_layer.h"
#include "plot/legend_layer.h"
#include "plot/line_layer.h"
#include "plot/plot_font.h"
#include "plot/track_legend_layer.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/graphs/station_contour_builder.h"
#include "stationary/graphs/station_series_builder.h"
#include "stationary/graphs/station_track_builder.h"
#include "tests/support/station_section.h"

namespace ui = platform::ui;
using namespace tessaro;
using namespace station_id;

namespace {

const int kStations = BenchSize(100, 10);

struct PlotsFixture {
    // Both canvases take the address of the same font, which therefore has to be declared above
    // them, as localizer is above catalog.
    PlotsFixture() : catalog(localizer, 0), series(&font), track(&font) {
        SetProgramStringModule(&StationaryStringModule());
        catalog.BuildDefaultLegends();
        stations = test::MakeStations(test::SectionLayout(kStations, 1.0, 4.0, 8, 0));
        // Each station gets the same velocity, with components 0.1 and 0.5 and so a magnitude of
        // about 0.51, which keeps the arrows' input uniform along the section.
        for (size_t i = 0; i < stations.size(); ++i) {
            stations[i].data.movingResult.rotatedMeanVelocityInMs[0] = 0.1f;
            stations[i].data.movingResult.rotatedMeanVelocityInMs[1] = 0.5f;
        }
        series.SetAxisBands(40, 0, 40, 30);
        seriesGrid = series.AddNewLayer<GridLayer>("gridlayerleft");
        // The left and right series have layers of their own but share one canvas, so a single
        // Render draws both.
        left.elements = series.AddNewLayer<ElementLayer>("elementlayerleft");
        right.elements = series.AddNewLayer<ElementLayer>("elementlayerright");
        left.lines = series.AddNewLayer<LineLayer>("linelayerleft");
        right.lines = series.AddNewLayer<LineLayer>("linelayerright");
        trackLayers.grid = track.AddNewLayer<GridLayer>("gridlayer");
        trackLayers.elements = track.AddNewLayer<ElementLayer>("elementlayer");
        trackLayers.lines = track.AddNewLayer<LineLayer>("linelayer");
        trackLayers.legend = track.AddNewLayer<StationTrackLegendLayer>("tracklegendlayer");
        input.catalog = &catalog;
        input.stations = &stations;
        // This points into the vector's storage: stations must not grow or be reassigned after
        // this line, or the pointer is left dangling.
        input.lastStation = &stations.back();
        tracks.resize(1);
        // The track takes a copy of the input, so the copy comes after the pointers are set; a
        // later change to input would not reach it.
        tracks[0].input = input;
        options.trueVelocity = true;
    }
    ~PlotsFixture() { SetProgramStringModule(nullptr); }

    // Runs the two series and the track one after the other and keeps their results apart until
    // the end, so a failure in one does not shorten the work of the others. True needs all three
    // to succeed.
    bool Build() {
        // The layers outlive an iteration, so the series layers are emptied first and nothing of
        // the previous section stays in them.
        left.lines->Clear();
        left.elements->Clear();
        right.lines->Clear();
        right.elements->Clear();
        const bool a = BuildStationSeries(input, kLocation, kPercentDischarge, left, x, y).built;
        // The second series is given the same x as the first, since both lie along the location,
        // but a vertical range of its own.
        const bool b = BuildStationSeries(input, kLocation, 10063, right, x, yRight).built;
        // The size given here must agree with the size of the track's Render in Draw. The ranges
        // passed in are those the previous Build stored, and the result's ranges replace them
        // below.
        const StationTrackResult t =
            BuildStationTrack(tracks, options, trackLayers, 0, 1000, 300, trackX, trackY);
        trackX = t.x;
        trackY = t.y;
        return a && b && t.rangesSet;
    }
    // Needs a Build before it, which fills the four ranges handed to the canvases here.
    void Draw() {
        series.SetRanges(&x, &y);
        benchmark::DoNotOptimize(series.Render(1000, 300, 0));
        track.SetRanges(&trackX, &trackY);
        benchmark::DoNotOptimize(track.Render(1000, 300, 0));
    }

    Localizer localizer;
    StationParameterCatalog catalog;
    ui::Font font = PlotFont(CatalogFont{});
    GraphCanvas series, track;
    GridLayer* seriesGrid = nullptr;
    StationSeriesLayers left, right;
    StationTrackLayers trackLayers;
    std::vector<StationRecord> stations;
    StationGraphInput input;
    std::vector<StationPlotTrack> tracks;
    StationTrackOptions options;
    AxisRange x, y, yRight, trackX, trackY;
};

void BM_StationPlotsBuild(benchmark::State& state) {
    PlotsFixture f;
    for (auto _ : state)
        if (!f.Build()) state.SkipWithError("nothing built");
    state.counters["stations"] = double(f.stations.size());
    // Taken from the line layer after the last build, so a change in how many series the track
    // builder makes shows up beside the time.
    state.counters["track_series"] = double(f.trackLayers.lines->Series().size());
}
BENCHMARK(BM_StationPlotsBuild)->Unit(benchmark::kMillisecond);

void BM_StationPlotsBuildAndDraw(benchmark::State& state) {
    PlotsFixture f;
    for (auto _ : state) {
        if (!f.Build()) state.SkipWithError("nothing built");
        // Drawing follows the build within the same iteration, so the time is that of a whole
        // update; subtract BM_StationPlotsBuild to get the two frames.
        f.Draw();
    }
    state.counters["stations"] = double(f.stations.size());
}
BENCHMARK(BM_StationPlotsBuildAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tessaro::RunHeadlessBenchmarks(argc, argv); }
