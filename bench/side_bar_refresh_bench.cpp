// The side bar of a session window following an hour-long transect (3600 samples).
// - BM_SideBarRefreshOneSample: the cursor moves to the next sample and the side bar
//   redraws for it: the tabular rows (only changed cells written), the status strip's
//   off-screen picture and the profile plot. Target: under 2 ms.
// - BM_SideBarRows: the window-free rows of the default list for one sample.
// Headless, on the offscreen platform.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/ui/side_bar.h"
#include "base/localizer.h"
#include "bench/bench_sample.h"
#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/side_bar_model.h"
#include "measurement/session.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;
using namespace tessaro;

namespace {

const int kSamples = BenchSize(3600, 60);

struct Fixture {
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Session session{u"bench", u"bench", nullptr, nullptr};
    ui::Window parent;
    std::unique_ptr<SideBar> bar;

    Fixture() {
        catalog.AppendDefaultLists();
        session.Transect().process = 1;
        session.Transect().step = 3;
        SampleList& list = session.Transect().ActiveSamples();
        for (int i = 0; i < kSamples; ++i) {
            SampleRecord* r = list.Append();
            if (r) r->data = BenchSample(uint32_t(i + 1));
        }
        list.cursor = 0;
        parent.Create(nullptr, {0, 0, 1200, 800}, "bench", ui::kStyleVisible);
        bar = std::make_unique<SideBar>(catalog);
        bar->SetSession(&session);
        bar->Create(&parent, {0, 0, 260, 780}, "SideBar", ui::kStyleChild | ui::kStyleVisible);
        bar->Layout();
        session.Notify(kSessionDataChanged, 0, 0);
    }
    ~Fixture() {
        bar.reset();
        parent.Destroy();
    }
};

void BM_SideBarRefreshOneSample(benchmark::State& state) {
    Fixture f;
    SampleList& list = f.session.Transect().ActiveSamples();
    for (auto _ : state) {
        list.cursor = (list.cursor + 1) % list.Count();
        f.session.Notify(kSessionCursorMoved, 0, 0);
    }
    if (f.bar->ShownRows().empty()) state.SkipWithError("no rows shown");
}
BENCHMARK(BM_SideBarRefreshOneSample)->Unit(benchmark::kMillisecond);

void BM_SideBarRows(benchmark::State& state) {
    Fixture f;
    SideBarTable table(f.catalog);
    SideBarContext context;
    const SampleList& list = f.session.Transect().ActiveSamples();
    context.setup = &f.session.Transect().setup;
    int i = 0;
    for (auto _ : state) {
        context.sample = list.At(i++ % list.Count());
        benchmark::DoNotOptimize(table.Rows(0, context));
    }
}
BENCHMARK(BM_SideBarRows)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return RunHeadlessBenchmarks(argc, argv); }
