// Loading a measurement file into a data set and reading one field over every sample:
// a recording of N samples (3600, an hour at one sample a second; 360 in a smoke run)
// written once by MeasurementFileWriter, then per iteration loaded whole (header,
// descriptions, every sample and table) and "WaterDepth" read in "m" as doubles. A
// second case reads a main-record column of the loaded set only. Reports samples per
// second; the goal is the whole load and read of 3600 samples well under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_sample.h"
#include "bench/bench_size.h"
#include "records/sample_data.h"
#include "records/zdff_data_set.h"
#include "records/zdff_loader.h"
#include "tests/support/recording_file.h"

namespace tessaro {

namespace {

std::string WriteFile(uint32_t samples) {
    const std::string path = BenchFilePath("zdff_load_bench_" + std::to_string(samples) + ".tsd");
    return WriteRecordingFile(path, samples, BenchSample) ? path : std::string();
}

bool ReadDepths(ZdffDataSet& set, std::vector<double>& out) {
    ZdffStream* stream = set.GetStream(0);
    ZdffSubTable* summary = stream ? stream->FindSubTableById(132) : nullptr;
    ZtsConverter plan;
    if (!summary || !summary->MakeReadPlan("WaterDepth", 0, "m", kZtsDouble, plan)) return false;
    const uint32_t n = stream->GetSampleCount();
    out.resize(n);
    return summary->ReadColumn(plan, 0, n, 1, nullptr, out.data());
}

void BM_LoadAndReadWaterDepth(benchmark::State& state) {
    const uint32_t samples = BenchSize<uint32_t>(3600, 360);
    const std::string path = WriteFile(samples);
    if (path.empty()) {
        state.SkipWithError("the file was not written");
        return;
    }
    std::vector<double> depths;
    for (auto _ : state) {
        ZdffDataSet set;
        if (!LoadZdffDataSet(path, set, nullptr, nullptr, false) || !ReadDepths(set, depths) ||
            depths.size() != samples) {
            state.SkipWithError("loading or reading failed");
            break;
        }
        benchmark::DoNotOptimize(depths.data());
    }
    state.counters["samples/s"] = benchmark::Counter(double(samples) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    std::error_code ec;
    std::filesystem::remove(path, ec);
}
BENCHMARK(BM_LoadAndReadWaterDepth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadMainColumn(benchmark::State& state) {
    const uint32_t samples = BenchSize<uint32_t>(3600, 360);
    const std::string path = WriteFile(samples);
    ZdffDataSet set;
    if (path.empty() || !LoadZdffDataSet(path, set, nullptr, nullptr, false)) {
        state.SkipWithError("the file was not loaded");
        return;
    }
    ZdffStream& stream = *set.GetStream(0);
    ZtsConverter plan;
    if (!stream.MakeReadPlan("ActualSampleTime", 0, "s", kZtsDouble, plan)) {
        state.SkipWithError("no plan");
        return;
    }
    std::vector<double> out(samples);
    for (auto _ : state) {
        if (!stream.ReadColumn(plan, 0, samples, out.data())) {
            state.SkipWithError("reading failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["samples/s"] = benchmark::Counter(double(samples) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    std::error_code ec;
    std::filesystem::remove(path, ec);
}
BENCHMARK(BM_ReadMainColumn)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace tessaro
