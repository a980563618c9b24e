// Listing speed of the file manager: a folder of 20 day folders with 100 short
// recordings each (2000 files) is listed with every file's site name read from it, as
// the file manager's window fills its list (goal: under 1 s), and without the site names.
// The folder is written once into the temporary folder and removed when the program ends.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/file_manager_model.h"
#include "bench/bench_size.h"
#include "tests/support/site_recording.h"

namespace tessaro {

namespace {

const int kDays = BenchSize(20, 2);
const int kFilesPerDay = BenchSize(100, 5);

class TestFolder {
public:
    TestFolder() : path_(BenchFilePath("file_manager_list_bench")) {
        std::error_code ec;
        const std::string first = path_ + "/day00/first.tsdr";
        std::filesystem::create_directories(path_ + "/day00", ec);
        if (!WriteSiteRecording(first, "Rio Bench", 10)) {
            ok_ = false;
            return;
        }
        for (int d = 0; d < kDays; ++d) {
            const std::string day = path_ + "/day" + std::to_string(100 + d).substr(1);
            std::filesystem::create_directories(day, ec);
            for (int f = 0; f < kFilesPerDay; ++f) {
                const std::string file = day + "/" + std::to_string(1000 + f) + "r.tsdr";
                if (file != first) std::filesystem::copy_file(first, file, ec);
            }
        }
        std::filesystem::remove(first, ec);
        ok_ = !ec;
    }
    ~TestFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    bool Ok() const { return ok_; }

private:
    std::string path_;
    bool ok_ = true;
};

const TestFolder& Folder() {
    static TestFolder folder;
    return folder;
}

void ListFolder(benchmark::State& state, bool readSite) {
    if (!Folder().Ok()) {
        state.SkipWithError("the test folder could not be written");
        return;
    }
    size_t files = 0;
    for (auto _ : state) {
        const FileManagerListing listing = ListMeasurementFiles(Folder().Path(), readSite);
        files = listing.entries.size();
        if (readSite && (files == 0 || listing.entries.front().siteName != "Rio Bench")) {
            state.SkipWithError("the site names were not read");
            return;
        }
        benchmark::DoNotOptimize(listing);
    }
    state.counters["files"] = double(files);
    state.counters["files/s"] =
        benchmark::Counter(double(files) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ListWithSiteNames(benchmark::State& state) { ListFolder(state, true); }
void BM_ListWithoutSiteNames(benchmark::State& state) { ListFolder(state, false); }

BENCHMARK(BM_ListWithSiteNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListWithoutSiteNames)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tessaro
