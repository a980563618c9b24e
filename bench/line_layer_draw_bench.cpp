// Drawing a line layer of 10 000 points into an 800 x 600 plot bitmap, as a plot does
// on every redraw: milliseconds per frame with antialiasing (one smooth line, also
// turned by 30 degrees and dashed) and in the opaque integer dialect (same-pixel
// points dropped), and the three-series layer with outlier crosses.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "bench/headless_main.h"
#include "bench/bench_size.h"
#include "platform/ui/application.h"
#include "platform/ui/graphics.h"
#include "plot/line_layer.h"

namespace ui = platform::ui;
using namespace tessaro;

namespace {

const int kPoints = BenchSize(10000, 1000);

// A wandering series over x 0..1000 that stays mostly inside y 20..80.
std::unique_ptr<LineSeries> Wave(uint32_t color, int32_t dash) {
    auto s = std::make_unique<LineSeries>(color, 2.0f, false, dash);
    s->points.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        const double x = i * 1000.0 / kPoints;
        s->points.push_back({x, 50 + 28 * std::sin(x / 17) + 8 * std::sin(x * 1.3)});
    }
    return s;
}

void DrawFrames(benchmark::State& state, LineLayer& layer, int rotation) {
    AxisRange x{0, 1000, 100, 0}, y{100, 0, 10, 0};
    layer.SetRanges(&x, &y);
    ui::Bitmap bitmap(800, 600);
    for (auto _ : state) {
        ui::Graphics g(bitmap);
        g.Clear(ui::Color(0xFFFFFFFF));
        layer.Draw(g, 40, 10, 790, 570, rotation);
    }
    state.counters["points"] = kPoints;
}

void BM_Antialiased(benchmark::State& state) {
    LineLayer layer;
    layer.SetAntiAliased(true);
    layer.Add(Wave(0xFF0000FF, LineSeries::kSolid));
    DrawFrames(state, layer, int(state.range(0)));
}
BENCHMARK(BM_Antialiased)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_AntialiasedDashed(benchmark::State& state) {
    LineLayer layer;
    layer.SetAntiAliased(true);
    layer.Add(Wave(0xFF0000FF, LineSeries::kDashed));
    DrawFrames(state, layer, 0);
}
BENCHMARK(BM_AntialiasedDashed)->Unit(benchmark::kMillisecond);

void BM_Opaque(benchmark::State& state) {
    LineLayer layer;
    layer.Add(Wave(0xFF0000FF, LineSeries::kSolid));
    DrawFrames(state, layer, 0);
}
BENCHMARK(BM_Opaque)->Unit(benchmark::kMillisecond);

void BM_OpaqueWithLimitsAndCrosses(benchmark::State& state) {
    LineLayer layer;
    auto values = Wave(0xFF0000FF, LineSeries::kSolid);
    values->markOutliers = true;
    layer.Add(std::move(values));
    for (double limit : {25.0, 75.0}) {
        auto s = std::make_unique<LineSeries>(
            0xFF008000, 1.0f, false, limit < 50 ? LineSeries::kDotted : LineSeries::kDashed);
        for (int i = 0; i < kPoints; ++i) s->points.push_back({i * 1000.0 / kPoints, limit});
        layer.Add(std::move(s));
    }
    DrawFrames(state, layer, 0);
}
BENCHMARK(BM_OpaqueWithLimitsAndCrosses)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tessaro::RunHeadlessBenchmarks(argc, argv); }
