// Reading speed of the data-file reader: a file of 100 000 table records on disk is
// indexed (with and without payloads), and the rate is reported as records per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file.h"
#include "bench/bench_size.h"
#include "records/zdff_file.h"

namespace tessaro {

namespace {

const int kRecords = BenchSize(100000, 1000);

const std::string& TestFilePath() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() / "zdff_read_bench.tsd").string();
        File out;
        if (!out.Open(p.c_str(), 1, 0)) return std::string();
        ZdffFileWriter writer;
        writer.Attach(&out, 65536, 32768, 3);
        writer.WriteStartSection("TQ-K4", "bench", 1, "", 0);
        writer.WriteHeaderItem("SampleInfo", "x", 1);
        writer.BeginDataSection();
        std::vector<uint8_t> rows(3 * 24, 0x5A);
        for (int i = 0; i < kRecords; ++i) {
            TableHeader header{146, 130, uint32_t(i), 3};
            writer.WriteTable(header, rows.data(), 24);
        }
        writer.EndDataSection();
        writer.Close();
        return p;
    }();
    return path;
}

void BM_ZdffReadIndex(benchmark::State& state) {
    const std::string& path = TestFilePath();
    if (path.empty()) {
        state.SkipWithError("cannot write the test file");
        return;
    }
    size_t entries = 0;
    for (auto _ : state) {
        File in;
        if (!in.Open(path.c_str(), 0, 1)) {
            state.SkipWithError("cannot open the test file");
            break;
        }
        ZdffFileReader reader;
        reader.SetStatusHandler(nullptr, 16384);
        if (!reader.Open(&in, state.range(0) != 0, true)) state.SkipWithError("open failed");
        entries = reader.Index().size();
        benchmark::DoNotOptimize(entries);
        reader.Close(true);
    }
    state.counters["records/s"] =
        benchmark::Counter(double(kRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_ZdffReadIndex)->ArgName("keepPayloads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tessaro
