// The samples page of an hour-long transect (3600 samples, one a second).
// - BM_SamplesAppendOne: one new sample reaches the page's list: its row is written and
//   the row before is checked (target: under 5 ms).
// - BM_LiveRoadSamples / BM_LiveRoadNavigation / BM_LiveRoadTransect /
//   BM_LiveRoadTimeSeries: the whole live road of one sample with the samples, navigation,
//   transect or time-series page shown: the session's new-data step (queue, assembly,
//   recording, processing) and event 3 with the shown page's redraws (list, contour and
//   profile; track and contour; depths, track and contour; five time series). Target:
//   under 50 ms, so the 100 ms data timer keeps up.
// Headless, on the offscreen platform.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/ui/tab_wnd_gis.h"
#include "app/ui/tab_wnd_plots.h"
#include "app/ui/tab_wnd_samples.h"
#include "base/localizer.h"
#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "platform/ui/window.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_samples.h"
#include "zcp/zcp_router.h"

namespace ui = platform::ui;
using namespace tessaro;

namespace {

const int kSamples = BenchSize(3600, 60);

std::string BenchFolder() {
    const std::string folder = BenchFilePath("tessaro-samples-page-bench");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// A live moving-boat session fed with the simulated instrument's frames, straight into
// its data queue (no line speed), with one page shown in a window of 1200 x 800.
struct LiveFixture {
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Session session{u"bench", u"bench", nullptr, nullptr};
    SystemConnection connection{session.Client(), session.SystemInfo()};
    RiverDataCollector collector{connection};
    ZcpQueueReader* queue = nullptr;
    uint32_t sent = 0;
    ui::Window parent;
    std::unique_ptr<ITabWindow> page;

    ~LiveFixture() {
        if (page) page->Destroy();
        page.reset();
        session.StopRecording();
        collector.EnableDataQueue(false);
        session.SetCommandObject(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(BenchFolder(), ec);
    }
    bool Feed() {
        // Each sample a new one: one the session took already it takes as repeated.
        const std::vector<sim::SimFrame> f = sim::MeasurementFrames(sim::MakeSimSample(++sent));
        IZcpWriter* in = queue->Queue().GetWriter();
        for (const sim::SimFrame& x : f)
            in->Send(kZdfFramePacketType, x.subtype, x.payload.data(), uint16_t(x.payload.size()));
        return true;
    }
    bool Build(std::unique_ptr<ITabWindow> shown, int32_t kind) {
        catalog.AppendDefaultLists();  // as the settings file's load gives them
        session.SetConnection(&connection);
        session.SetCommandObject(&collector);
        session.documentsFolder = BenchFolder();
        session.Transect().process = 1;
        session.Transect().step = 3;
        session.rawVelocity = 1;
        queue = collector.EnableDataQueue(true);
        if (queue == nullptr || !session.NewInstrumentFile(u"live")) return false;
        session.lastRecordedNumber = 0;
        for (int i = 0; i < kSamples; ++i)
            if (!Feed() || !session.ProcessNewData()) return false;
        if (!parent.Create(nullptr, {0, 0, 1200, 800}, "session", ui::kStyleVisible)) return false;
        page = std::move(shown);
        page->Init(kind, 0, "page", " ", &catalog, nullptr, &session, 1);
        if (!page->Create(&parent, {0, 0, 1200, 800}, "page", ui::kStyleChild)) return false;
        page->Show();
        page->Move({0, 0, 1200, 800});
        session.Notify(kSessionTabSelection, 0, 0);
        return true;
    }
};

void BM_SamplesAppendOne(benchmark::State& state) {
    LiveFixture f;
    if (!f.Build(std::make_unique<TabWndSamples>(), TabWndSamples::kPageId)) {
        state.SkipWithError("the session or the page cannot be made");
        return;
    }
    auto* samples = static_cast<TabWndSamples*>(f.page.get());
    SampleList& list = f.session.Transect().ActiveSamples();
    const SampleRecord copy = *list.At(list.Count() - 1);
    for (auto _ : state) {
        state.PauseTiming();
        if (!list.Add(copy)) state.SkipWithError("the list cannot grow");
        list.cursor = list.Count() - 1;
        state.ResumeTiming();
        samples->Refresh(SamplesTable::Rewrite::kNewData);
    }
    state.counters["rows"] = double(samples->Table()->RowCount());
}
BENCHMARK(BM_SamplesAppendOne)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(300, 1));

template <class Page>
void LiveRoad(benchmark::State& state, int32_t kind) {
    LiveFixture f;
    if (!f.Build(std::make_unique<Page>(), kind)) {
        state.SkipWithError("the session or the page cannot be made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        f.Feed();
        state.ResumeTiming();
        if (!f.session.ProcessNewData()) state.SkipWithError("no sample taken");
    }
    state.counters["samples"] = double(f.session.Transect().listB.Count());
    if (auto* samples = dynamic_cast<TabWndSamples*>(f.page.get()))
        state.counters["rows"] = double(samples->Table()->RowCount());
}

void BM_LiveRoadSamples(benchmark::State& state) {
    LiveRoad<TabWndSamples>(state, TabWndSamples::kPageId);
}
BENCHMARK(BM_LiveRoadSamples)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(100, 1));

void BM_LiveRoadNavigation(benchmark::State& state) {
    LiveRoad<TabWndGis>(state, TabWndGis::kPageId);
}
BENCHMARK(BM_LiveRoadNavigation)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(100, 1));

void BM_LiveRoadTransect(benchmark::State& state) {
    LiveRoad<TabWndTransect>(state, TabWndTransect::kPageId);
}
BENCHMARK(BM_LiveRoadTransect)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(100, 1));

void BM_LiveRoadTimeSeries(benchmark::State& state) {
    LiveRoad<TabWndTimeSeries>(state, TabWndTimeSeries::kPageId);
}
BENCHMARK(BM_LiveRoadTimeSeries)->Unit(benchmark::kMillisecond)->Iterations(BenchSize(100, 1));

}  // namespace

int main(int argc, char** argv) { return tessaro::RunHeadlessBenchmarks(argc, argv); }
