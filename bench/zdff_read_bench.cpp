// Reading speed of the data-file reader: a file of 100 000 table records is indexed
// with payloads, and the rate is reported as records per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "records/zdff_file.h"
#include "base/memory_stream.h"

namespace {

constexpr int kRecords = 100000;

const std::string& TestFile() {
    static const std::string bytes = [] {
        MemoryFileStream out;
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
        return out.Bytes();
    }();
    return bytes;
}

void BM_ZdffReadIndex(benchmark::State& state) {
    const std::string& bytes = TestFile();
    size_t entries = 0;
    for (auto _ : state) {
        MemoryFileStream in(bytes);
        ZdffFileReader reader;
        reader.SetStatusHandler(nullptr, 16384);
        if (!reader.Open(&in, state.range(0) != 0, true)) state.SkipWithError("open failed");
        entries = reader.Index().size();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["records/s"] =
        benchmark::Counter(double(kRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["entries"] = double(entries);
}
BENCHMARK(BM_ZdffReadIndex)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
