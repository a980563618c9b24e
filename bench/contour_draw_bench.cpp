// The velocity contour of a long transect, as it is redrawn on every new sample while
// measuring: painting 3600 columns of 100 cells in the opaque dialect into a 1000 x 300
// plot (target: under 15 ms a frame), the whole plot window's frame with the colour bar,
// and the contour handler's full update (rebuilding every column from the session's
// samples, then the frame) of a transect of 3600 synthetic samples.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/localizer.h"
#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/graphics.h"
#include "platform/ui/window.h"
#include "plot/color_scale.h"
#include "plot/contour_layer.h"
#include "plot/plot_font.h"
#include "plot/ui/contour_handler.h"
#include "tests/support/synthetic_transect.h"

namespace ui = platform::ui;
using namespace tessaro;

namespace {

const int kColumns = BenchSize(3600, 200);
constexpr int kCells = 100;

// The six-colour scale of the contour over 0 to 1.5 m/s.
void FillScale(ColorScale& scale) {
    const uint8_t colors[6][3] = {{255, 0, 255},   {0, 0, 127},   {0, 127, 255},
                                  {127, 255, 127}, {255, 255, 0}, {255, 0, 0}};
    for (int j = 0; j < 6; ++j)
        scale.AddStop(1.5 * j / 5, colors[j][0], colors[j][1], colors[j][2]);
    scale.step = 0.5;
}

// A velocity field that grows toward the surface and wanders from column to column,
// so that neighbouring cells rarely share a colour; the last cells screened out.
void FillColumns(ContourLayer& layer) {
    layer.Reserve(size_t(kColumns));
    for (int i = 0; i < kColumns; ++i) {
        auto c = std::make_unique<ContourColumn>();
        c->xLeft = i;
        c->xRight = i + 1;
        c->yTop = 0.5;
        c->cellHeight = 0.05;
        c->yBottom = 0.5 + 0.05 * kCells;
        for (int k = 0; k < kCells; ++k) {
            c->values.push_back(
                float(1.2 * std::pow(1.0 - k / 110.0, 0.3) + 0.15 * std::sin(i * 0.37 + k * 0.91)));
            c->flags.push_back(k > 92 ? 1 : 0);
        }
        layer.AddColumn(std::move(c));
    }
}

void BM_ContourPaint(benchmark::State& state) {
    ColorScale scale;
    FillScale(scale);
    ContourLayer layer(&scale);
    layer.SetInvalidColor(0xFFFFFF);
    FillColumns(layer);
    AxisRange x{0, double(kColumns), 100, 0}, y{0, 6, 1, 0};
    layer.SetRanges(&x, &y);
    ui::Bitmap bitmap(1000, 300);
    for (auto _ : state) {
        ui::Graphics g(bitmap);
        g.Clear(ui::Color(0xFFFFFFFF));
        layer.Draw(g, 0, 0, 1000, 300, 0);
    }
    state.counters["columns"] = kColumns;
    state.counters["cells"] = kCells;
}
BENCHMARK(BM_ContourPaint)->Unit(benchmark::kMillisecond);

void BM_ContourFrame(benchmark::State& state) {
    ColorScale scale;
    FillScale(scale);
    GraphCanvas canvas(nullptr);
    canvas.SetAxisBands(40, 0, 40, 30);
    auto layer = std::make_unique<ContourLayer>(&scale);
    layer->SetInvalidColor(0xFFFFFF);
    FillColumns(*layer);
    canvas.AddLayer("contourlayer", std::move(layer));
    auto legend = std::make_unique<ContourLegendLayer>(&scale);
    legend->SetTitle(u"Velocity (m/s)");
    canvas.AddLayer("contourlegendlayer", std::move(legend));
    AxisRange x{0, double(kColumns), 500, 0}, y{0, 6, 1, 0};
    canvas.SetRanges(&x, &y);
    for (auto _ : state) benchmark::DoNotOptimize(canvas.Render(1080, 330, kRenderAll));
    state.counters["columns"] = kColumns;
}
BENCHMARK(BM_ContourFrame)->Unit(benchmark::kMillisecond);

// The handler's whole update on a new sample: every column rebuilt from the session.
void BM_ContourHandlerUpdate(benchmark::State& state) {
    Localizer localizer;
    ParameterCatalog catalog(localizer, 0);
    catalog.BuildLegendItems();
    Session session(u"bench", u"bench", nullptr, nullptr);
    SyntheticTransect t;
    t.samples = kColumns;
    t.edgeSamples = 0;
    t.cells = kCells;
    t.cellSizeMm = 50;
    if (!t.Record(session.Transect(), [](int32_t, SampleRecord& r) { r.data.step = 3; }))
        state.SkipWithError("the transect cannot be recorded");

    ui::Window parent;
    parent.Create(nullptr, {0, 0, 1080, 330}, "Contour", ui::kStyleVisible);
    const ui::Font font = PlotFont(catalog.Font());
    GraphLayout layout{0x220, 10056, 10059, 10000, 10001, 0, 4};
    {
        ContourHandler handler;
        handler.CreateLayers(&catalog, CreateGraph(&parent, &font, true));
        if (!handler.GetGraph()) {
            state.SkipWithError("no plot window");
            return;
        }
        handler.GetGraph()->Move({0, 0, 1080, 330});
        handler.SetLayout(&layout);
        handler.SetSession(&session);
        for (auto _ : state) handler.Update();
        state.counters["columns"] = double(handler.contourLayer()->Columns().size());
    }
    parent.Destroy();
}
BENCHMARK(BM_ContourHandlerUpdate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tessaro::RunHeadlessBenchmarks(argc, argv); }
