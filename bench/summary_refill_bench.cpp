// The discharge summary of 50 open measurements refilled after one new sample: the
// list's statistics recomputed, every row and statistics row rebuilt, and (second case)
// written into the summary page's report list. Goal: under 20 ms for the page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "base/localizer.h"
#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "measurement/transect_list.h"
#include "reports/discharge_summary_table.h"
#include "reports/ui/discharge_summary_window.h"

namespace tessaro {
namespace {

// 50 measurements (5 in a smoke run), each an entry with its session; every third
// carries a loop correction.
struct Measurements {
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TransectList list;
    std::vector<std::unique_ptr<Session>> sessions;

    explicit Measurements(int count) {
        catalog.AppendDefaultLists();
        for (int i = 0; i < count; ++i) {
            const std::u16string name =
                u"/data/Bridge_" + Utf8ToUtf16(std::to_string(i)) + u".tsdr";
            sessions.push_back(std::make_unique<Session>(name, name, nullptr, nullptr));
            sessions.back()->loopCorrectionApplied = i % 3 == 0;
            sessions.back()->loopCorrection = 100.0 + i;
            TransectSummaryRecord r = EmptyTransectSummary();
            std::snprintf(r.name, sizeof r.name, "Bridge_%03d.tsdr", i);
            r.use = 1;
            r.startTime = int64_t(i + 1) * 600'000'000;
            r.durationUs = 480'000'000;
            r.slots[0].totalDischarge = 100.0 + (i % 7);
            r.slots[0].width = 41.5f;
            r.slots[0].area = 83.2f;
            r.slots[0].track = 44.0f;
            uint8_t bytes[kTransectSummarySize];
            std::memcpy(bytes, &r, sizeof bytes);
            list.AddSummary(bytes);
            list.GetItem(list.Count() - 1)->session = sessions.back().get();
        }
        list.UpdateStatistics();
    }
    // What one new sample of the last measurement changes.
    void NewSample(int n) {
        TransectEntry* last = list.GetItem(list.Count() - 1);
        last->record.slots[0].totalDischarge = 100.0 + (n % 5);
        list.UpdateStatistics();
    }
};

void BM_SummaryTableRefill(benchmark::State& state) {
    Measurements m(BenchSize(50, 5));
    DischargeSummaryTable table(m.catalog, m.list);
    int n = 0;
    for (auto _ : state) {
        m.NewSample(++n);
        table.Fill({});
        benchmark::DoNotOptimize(table.Rows().data());
    }
}
BENCHMARK(BM_SummaryTableRefill)->Unit(benchmark::kMillisecond);

void BM_SummaryPageRefill(benchmark::State& state) {
    Measurements m(BenchSize(50, 5));
    DischargeSummaryTab page("Post-Processing", m.catalog, m.list);
    if (!page.Create(nullptr, {0, 0, 1200, 400}, "DischargeSummaryTab",
                     platform::ui::kStyleVisible)) {
        state.SkipWithError("the page could not be made");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        m.NewSample(++n);
        page.FillRows();
    }
    page.Destroy();
}
BENCHMARK(BM_SummaryPageRefill)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv) { return tessaro::RunHeadlessBenchmarks(argc, argv); }
