// The beam check of the utilities program redraws on every ping: the handler's whole
// rebuild and frame of four beams of 128 cells on the utilities catalogue in a plot the
// size of the dialog's (target: under 5 ms a ping).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "base/localizer.h"
#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "measurement/system_connection.h"
#include "platform/ui/window.h"
#include "plot/plot_font.h"
#include "plot/ui/beam_check_handler.h"
#include "utilities/utilities_catalog.h"

namespace ui = platform::ui;
using namespace tessaro;

namespace {

const uint32_t kCells = BenchSize<uint32_t>(128, 16);

// Four beams falling off with range, each with a ripple of its own, as a ping gives.
BeamCheckProfile Ping(uint32_t sequence) {
    BeamCheckProfile p;
    p.sequence = sequence;
    p.cellCount = kCells;
    p.beamCount = 4;
    p.ampMaxValue = 2550;
    for (uint32_t i = 0; i < kCells; ++i) {
        p.range.push_back(0.4 + 0.1 * i);
        for (int b = 0; b < 4; ++b)
            p.intensity[b].push_back(
                std::trunc(200 - 1.2 * i + 8 * std::sin(0.3 * i + b + sequence)));
    }
    return p;
}

void BM_BeamCheckRedraw(benchmark::State& state) {
    Localizer localizer;
    UtilitiesCatalog catalog(localizer);
    ui::Window parent;
    parent.Create(nullptr, {0, 0, 560, 580}, "BeamCheck", ui::kStyleVisible);
    ui::Font font = PlotFont(catalog.GraphFont());
    {
        BeamCheckGraphHandler handler(BeamCheckGraphOptions::Utilities());
        std::unique_ptr<IGraph> graph = CreateGraph(&parent, &font, false);
        if (!graph) {
            state.SkipWithError("no plot window");
            return;
        }
        graph->Move({2, 2, 558, 578});
        graph->ShowRightYAxis(false);
        handler.CreateLayers(&catalog, std::move(graph));
        const BeamCheckProfile pings[2] = {Ping(1), Ping(2)};
        size_t n = 0;
        for (auto _ : state) handler.SetProfile(&pings[n++ % 2]);
        state.counters["cells"] = kCells;
        state.counters["beams"] = 4;
    }
    parent.Destroy();
}
BENCHMARK(BM_BeamCheckRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tessaro::RunHeadlessBenchmarks(argc, argv); }
