// The stationary session's pages following every sample, without their windows:
// - BM_StationSideBarRefresh: the side bar's rows of the default list, its status strip
//   and its countdown for the current sample. Target: under 2 ms.
// - BM_StationTable200: every cell of a 200-station table and its clipboard text.
//   Target: under 20 ms.
// - BM_StationSystemPage: the system page's model of a connected session.
#include <benchmark/benchmark.h>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "bench/bench_size.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_side_bar_model.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/catalogue/station_table.h"
#include "stationary/measurement/station_session.h"
#include "stationary/measurement/station_system_page.h"
#include "tests/support/station_section.h"

using namespace tessaro;

namespace {

const int kStations = BenchSize(200, 10);

struct Fixture {
    // The records are put straight into the session's model, so the three cases need neither an
    // instrument nor a recording. The members' own initialisers have run by now, localizer first
    // because the catalogue and the session are given it.
    Fixture() {
        SetProgramStringModule(&StationaryStringModule());
        for (int set = 0; set < 4; ++set) catalog.ResetListPreset(set);
        session.Model().stations.records =
            test::MakeStations(test::SectionLayout(kStations, 1.0, 4.0, 30, 0));
    }
    // Undoes the program-wide setting of the constructor, so the next case's fixture starts from
    // none.
    ~Fixture() { SetProgramStringModule(nullptr); }

    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationSession session{&localizer};
};

void BM_StationSideBarRefresh(benchmark::State& state) {
    Fixture f;
    // The table and the strip live across the iterations, so what is timed is a refresh of
    // existing objects, not their construction.
    StationSideBarTable table(f.catalog);
    StationStatusStrip strip;
    const std::vector<StationRecord>& stations = f.session.Model().stations.records;
    size_t i = 0;
    for (auto _ : state) {
        // Walks through the section and starts again at its end: with 200 stations the 201st
        // iteration takes index 0. The section must not be empty, as the remainder divides by its
        // size.
        const StationRecord& s = stations[i++ % stations.size()];
        StationSideBarTable::Context context;
        context.sample = &s;
        context.lastSample = &stations.back();
        context.setup = &f.session.Model().setup;
        benchmark::DoNotOptimize(table.Rows(context));
        StationStatusStrip::Sample sample;
        // The lambda holds s and f by reference and is used within this iteration. v starts at
        // 0.0, so a parameter for which the catalogue writes nothing reads as zero.
        sample.raw = [&](int32_t id) {
            double v = 0.0;
            f.catalog.GetSampleRawValue(s, id, v);
            return v;
        };
        // i has already been incremented above, so the time passed is 100 in the first iteration
        // and 200 in the second.
        benchmark::DoNotOptimize(strip.Render(sample, uint32_t(i * 100)));
        benchmark::DoNotOptimize(StationCountdownFor(&s, true, false));
    }
}
BENCHMARK(BM_StationSideBarRefresh)->Unit(benchmark::kMicrosecond);

void BM_StationTable200(benchmark::State& state) {
    Fixture f;
    StationTable table(f.catalog);
    // The columns are made once, outside the timing; an iteration covers the rows and the text
    // made from them.
    table.RebuildColumns();
    for (auto _ : state) {
        const auto rows = table.Rows(f.session.Model());
        benchmark::DoNotOptimize(table.ClipboardText(rows));
    }
    state.counters["stations"] = double(kStations);
}
BENCHMARK(BM_StationTable200)->Unit(benchmark::kMillisecond);

void BM_StationSystemPage(benchmark::State& state) {
    Fixture f;
    // A connected state filled in by hand stands for the link, so no connection is opened for this
    // case.
    StationSystemPageState page;
    page.connected = true;
    page.softwareVersion = "4.2";
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildStationSystemPage(f.session, f.catalog, page));
}
BENCHMARK(BM_StationSystemPage)->Unit(benchmark::kMicrosecond);

}  // namespace
