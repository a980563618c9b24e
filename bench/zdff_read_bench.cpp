// Reading speed of the data-file reader: a file of 100 000 table records on disk is
// indexed (with and without payloads), and the rate is reported as records per second.
// The file (about 9 MB) is written once into the temporary folder under a name of this
// process and removed when the program ends.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/file.h"
#include "bench/bench_size.h"
#include "records/zdff_file.h"

namespace tessaro {

namespace {

const int kRecords = BenchSize(100000, 1000);

// The test file's path, empty when it could not be written; removes the file when the
// program ends (also a partly written one).
class TestFile {
public:
    TestFile() {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        written_ = (folder / ("zdff_read_bench." + std::to_string(::getpid()) + ".tsd")).string();
        if (Write(written_)) path_ = written_;
    }
    ~TestFile() {
        std::error_code ec;
        if (!written_.empty()) std::filesystem::remove(written_, ec);
    }
    TestFile(const TestFile&) = delete;
    TestFile& operator=(const TestFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    static bool Write(const std::string& p) {
        File out;
        if (!out.Open(p.c_str(), 1, 0)) return false;
        ZdffFileWriter writer;
        bool ok = writer.Attach(&out, 65536, 32768, 3) && writer.WriteStartSection("TQ-K4", "bench", 1, "", 0) &&
                  writer.WriteHeaderItem("SampleInfo", "x", 1) && writer.BeginDataSection();
        std::vector<uint8_t> rows(3 * 24, 0x5A);
        for (int i = 0; i < kRecords && ok; ++i) {
            TableHeader header{146, 130, uint32_t(i), 3};
            ok = writer.WriteTable(header, rows.data(), 24);
        }
        ok = ok && writer.EndDataSection() && writer.Flush();
        writer.Close();
        return ok;
    }

    std::string written_;  // what to remove
    std::string path_;
};

const std::string& TestFilePath() {
    static const TestFile file;
    return file.Path();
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
