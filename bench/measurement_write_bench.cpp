// Writing speed of the measurement data file: one recording of N samples (3600, an hour
// at one sample a second, and 360 for a quick smoke run: --benchmark_filter=/360/) written
// through MeasurementFileWriter to a file in the temporary folder, Create and Close included.
// Reports samples per second (wall clock: the file is written through to the disk) and
// the file's bytes per sample.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/bench_sample.h"
#include "bench/bench_size.h"
#include "records/sample_data.h"
#include "records/zts_types.h"
#include "tests/support/recording_file.h"

namespace tessaro {

namespace {

void BM_MeasurementFileWrite(benchmark::State& state) {
    const uint32_t samples = uint32_t(state.range(0));
    const std::string path = BenchFilePath("measurement_write_bench.tsd");
    SampleData sample = BenchSample(0);
    uint64_t fileBytes = 0;
    for (auto _ : state) {
        const bool written =
            WriteRecordingFile(path, samples, [&](uint32_t n) -> const SampleData& {
                sample.sampleNumber = n;
                return sample;
            });
        if (!written) {
            state.SkipWithError("the recording was not written whole");
            break;
        }
        std::error_code ec;
        fileBytes = std::filesystem::file_size(path, ec);
    }
    state.counters["samples/s"] = benchmark::Counter(double(samples) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["bytes/sample"] = double(fileBytes) / double(samples);
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

BENCHMARK(BM_MeasurementFileWrite)
    ->Arg(360)
    ->Arg(3600)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

}  // namespace tessaro
