// Export speed of a whole transect: 3600 samples (an hour at one sample a second; 60
// under the smoke switch) of 100 cells, reprocessed, written as the three ASCII tables
// and as the MATLAB file into streams that count the bytes and keep none (the export's own
// cost, not a memory copy's). Reports samples per second and bytes written; the goal is
// under 1 s for each format on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "base/localizer.h"
#include "base/memory_stream.h"
#include "bench/bench_size.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/transect_data.h"
#include "reports/ascii_exporter.h"
#include "reports/mat_exporter.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {

namespace {

class CountingStream final : public MemoryFileStream {
public:
    bool Write(const void*, uint32_t n) override {
        bytes += n;
        return true;
    }
    size_t bytes = 0;
};

struct Fixture {
    Fixture() {
        SyntheticTransect t;
        t.samples = BenchSize<int32_t>(3600, 60);
        t.edgeSamples = BenchSize<int32_t>(30, 5);
        t.cells = 100;
        t.Configure(transect.setup);
        for (int32_t i = 0; i < t.samples; ++i) ok = ok && transect.listB.Add(t.Sample(i));
        ok = ok && transect.Reprocess(false, false);
    }
    bool ok = true;
    TransectData transect;
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
};

void BM_AsciiExport(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("the transect could not be built");
    const CatalogExportValues values(f.catalog);
    const AsciiExporter exporter(values);
    size_t bytes = 0;
    for (auto _ : state) {
        CountingStream vel, snr, sum;
        const SampleList& samples = f.transect.listB;
        if (!exporter.WriteVelocityTable(vel, samples, f.transect.setup, nullptr) ||
            !exporter.WriteSnrTable(snr, samples, f.transect.setup, nullptr) ||
            !exporter.WriteSummaryTable(sum, samples, f.transect.setup, nullptr))
            state.SkipWithError("the export failed");
        bytes = vel.bytes + snr.bytes + sum.bytes;
    }
    state.counters["samples/s"] = benchmark::Counter(
        double(f.transect.listB.Count()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_AsciiExport)->Unit(benchmark::kMillisecond);

void BM_MatExport(benchmark::State& state) {
    Fixture f;
    if (!f.ok) return state.SkipWithError("the transect could not be built");
    const CatalogExportValues values(f.catalog);
    size_t bytes = 0;
    for (auto _ : state) {
        VexLib::CollectionRef tree;
        f.transect.SaveSettings(tree, 151, true, true);
        f.transect.WriteSystemSettings(tree);
        CountingStream out;
        MatExporter exporter;
        exporter.Init(values, nullptr, true);
        if (!exporter.WriteFile(out, tree, f.transect.listB, f.transect.setup))
            state.SkipWithError("the export failed");
        bytes = out.bytes;
    }
    state.counters["samples/s"] = benchmark::Counter(
        double(f.transect.listB.Count()) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_MatExport)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tessaro
