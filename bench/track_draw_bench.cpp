// The track plot of an hour-long transect (3600 samples, one a second) as it is
// redrawn on every new sample: three tracks with their velocity vectors rebuilt and
// rendered into an 800 x 500 plot (target: under 10 ms a frame), and one mouse move of
// a drag, which only lays the two pictures taken at the press over each other (target:
// under 2 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "base/localizer.h"
#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/transect_data.h"
#include "measurement/session.h"
#include "platform/ui/window.h"
#include "plot/plot_font.h"
#include "plot/ui/track_handler.h"

namespace ui = platform::ui;
using namespace tessaro;

namespace {

const int kSamples = BenchSize(3600, 100);

// A boat crossing a 200 m river in a slow zigzag, each track a little apart.
class BenchTrack : public TrackBase {
protected:
    double SampleValue(const SampleRecord& s, int32_t id, int component, const ConfigurationResult*,
                       int32_t reference) const override {
        const double n = s.data.sampleNumber;
        auto at = [&](double k) {
            return component == 0 ? 200 * std::sin(k / 600.0) + reference
                                  : 0.05 * k + 3 * std::sin(k / 40.0);
        };
        switch (id) {
            case 10073: return at(n - 1);
            case 10075: return at(n);
            case 10081: return component == 0 ? 0.8 + 0.1 * std::sin(n) : 0.2;
            case 10056: return n * 0.3;
            default: return 0;
        }
    }
};

struct Fixture {
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Session session{u"bench", u"bench", nullptr, nullptr};
    ui::Window parent;
    ui::Font font = PlotFont(catalog.Font());
    GraphLayout layout{2304 | 0x50, 10000, 10000, 10000, 10000, -2, 2};
    BenchTrack handler;

    bool Build() {
        SampleList& list = session.Transect().listB;
        SampleRecord r;
        r.data.process = 1;
        r.data.step = 3;
        for (int i = 0; i < kSamples; ++i) {
            r.data.sampleNumber = uint32_t(i);
            if (!list.Add(r)) return false;
        }
        list.cursor = kSamples - 1;
        DisplaySettings& d = catalog.GetDisplaySettings();
        d.tracks.Clear();
        d.tracks.Add(2, 1);
        d.tracks.Add(2, 2);
        d.tracks.Add(2, 3);
        d.showVelocityVectors = 1;
        if (!parent.Create(nullptr, {0, 0, 800, 500}, "Track", ui::kStyleVisible)) return false;
        handler.CreateLayers(&catalog, CreateGraph(&parent, &font, true));
        if (!handler.GetGraph()) return false;
        handler.GetGraph()->Move({0, 0, 800, 500});
        handler.SetLayout(&layout);
        handler.SetSession(&session);
        handler.AddCatalogTracks();
        handler.Update();
        return true;
    }
};

void BM_TrackRedraw(benchmark::State& state) {
    Fixture f;
    if (!f.Build()) {
        state.SkipWithError("the plot cannot be made");
        return;
    }
    for (auto _ : state) f.handler.Update();
    state.counters["series"] = double(f.handler.lineLayer() ? kSamples * 3 : 0);
}
BENCHMARK(BM_TrackRedraw)->Unit(benchmark::kMillisecond);

void BM_TrackDragMove(benchmark::State& state) {
    Fixture f;
    if (!f.Build()) {
        state.SkipWithError("the plot cannot be made");
        return;
    }
    f.catalog.GetDisplaySettings().trackAutoScale = 0;
    bool handled = true;
    f.handler.OnLButtonDown(400, 250, &handled);
    int dx = 0;
    for (auto _ : state) {
        dx = (dx + 7) % 200;
        f.handler.OnMouseMove(400 + dx, 250 + dx / 2, &handled);
    }
    f.handler.OnLButtonUp(400 + dx, 250, &handled);
}
BENCHMARK(BM_TrackDragMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return tessaro::RunHeadlessBenchmarks(argc, argv); }
