// Rendering a whole plot as its window does on every new sample: margins, grid, both
// Y axes, two line layers of 10 000 points each, the colour legend, the track legend
// and the north arrow into a new 800 x 600 picture. Milliseconds per frame (goal: well
// under 15 ms), with antialiased and with opaque line layers.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "platform/ui/application.h"
#include "plot/graph_canvas.h"
#include "plot/line_layer.h"
#include "plot/ui/demo/demo_scene.h"

namespace ui = platform::ui;
using namespace tessaro;

namespace {

void RenderFrames(benchmark::State& state, bool antiAliased) {
    const int points = BenchSize(10000, 500);
    const ui::Font font{"Liberation Sans", 10, ui::kFontRegular, true};
    GraphCanvas canvas(&font);
    demo::DemoSceneData data;
    demo::BuildDemoScene(canvas, data, points);
    for (const char* name : {"linelayerleft", "linelayerright"})
        canvas.FindLayer(name)->SetAntiAliased(antiAliased);
    for (auto _ : state) {
        ui::Bitmap frame = canvas.Render(800, 600, kRenderAll);
        benchmark::DoNotOptimize(frame);
    }
    state.counters["points"] = 2.0 * points;
}

void BM_FrameAntialiased(benchmark::State& state) { RenderFrames(state, true); }
BENCHMARK(BM_FrameAntialiased)->Unit(benchmark::kMillisecond);

void BM_FrameOpaqueLines(benchmark::State& state) { RenderFrames(state, false); }
BENCHMARK(BM_FrameOpaqueLines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tessaro::RunHeadlessBenchmarks(argc, argv); }
