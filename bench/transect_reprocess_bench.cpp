// Reprocessing speed of a whole transect, the central heavy operation of the discharge
// tools: N samples (3600, an hour at one sample a second; 60 under the smoke switch) of
// 100 cells in ENU coordinates, so four processing configurations, through screening,
// the per-sample pipeline, discharge, edges and totals (TransectData::Reprocess). Cases:
// a repeated pass (the results' storage kept from the pass before), a first pass (every
// result allocated anew), and the live path's cost of one sample (ProcessLiveSample).
// Reports samples per second; the goal is a 3600-sample pass under 0.5 s on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/bench_size.h"
#include "catalogue/transect_data.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {

namespace {

SyntheticTransect BenchTransect() {
    SyntheticTransect t;
    t.samples = BenchSize<int32_t>(3600, 60);
    t.edgeSamples = BenchSize<int32_t>(30, 5);
    t.cells = 100;
    return t;
}

std::unique_ptr<TransectData> Fill(const SyntheticTransect& t) {
    auto transect = std::make_unique<TransectData>();
    t.Configure(transect->setup);
    for (int32_t i = 0; i < t.samples; ++i) {
        if (!transect->listB.Add(t.Sample(i))) return nullptr;
    }
    return transect;
}

void BM_ReprocessTransect(benchmark::State& state) {
    const SyntheticTransect t = BenchTransect();
    auto transect = Fill(t);
    if (!transect || !transect->Reprocess(false, false)) {
        state.SkipWithError("the transect could not be built");
        return;
    }
    for (auto _ : state) {
        if (!transect->Reprocess(false, false)) state.SkipWithError("reprocessing failed");
        benchmark::DoNotOptimize(transect->listB.Last()->processed.Current());
    }
    state.counters["samples/s"] = benchmark::Counter(double(t.samples) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["configurations"] = double(transect->configurations.size());
}
BENCHMARK(BM_ReprocessTransect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReprocessTransectFirstPass(benchmark::State& state) {
    const SyntheticTransect t = BenchTransect();
    auto transect = Fill(t);
    if (!transect) {
        state.SkipWithError("the transect could not be built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < transect->listB.Count(); ++i) transect->listB.At(i)->processed.Clear();
        state.ResumeTiming();
        if (!transect->Reprocess(false, false)) state.SkipWithError("reprocessing failed");
    }
    state.counters["samples/s"] = benchmark::Counter(double(t.samples) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReprocessTransectFirstPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveSample(benchmark::State& state) {
    const SyntheticTransect t = BenchTransect();
    TransectData transect;
    t.Configure(transect.setup);
    SampleRecord first = t.Sample(0);
    transect.ProcessLiveSample(first, true);
    const SampleRecord sample = t.Sample(t.edgeSamples + 1);
    SampleRecord record = sample;
    for (auto _ : state) {
        record.data = sample.data;
        transect.ProcessLiveSample(record, false);
        benchmark::DoNotOptimize(record.data.processedVelocity[0][0]);
        // The session lists each sample after it (the live pass goes on from list B);
        // a transect of 1000 samples, then the next one.
        state.PauseTiming();
        if (!transect.listB.Add(record)) state.SkipWithError("no room for the sample");
        if (transect.listB.Count() >= 1000) transect.ClearSamples();
        state.ResumeTiming();
    }
    state.counters["samples/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveSample)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace tessaro
