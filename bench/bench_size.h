// The input size of a benchmark: the full size for real figures, a small one when the
// benchmark runs as a smoke test (environment variable TESSARO_BENCH_SMOKE set and not
// "0", as the bench_* tests set it), so CI runs every case once in little time.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tessaro {

inline bool BenchSmokeRun() {
    const char* v = std::getenv("TESSARO_BENCH_SMOKE");
    return v && *v && !(v[0] == '0' && v[1] == 0);
}

// full for a real run, smoke under TESSARO_BENCH_SMOKE.
template <typename T>
T BenchSize(T full, T smoke) {
    return BenchSmokeRun() ? smoke : full;
}

// A path in the temporary folder for a benchmark's file; the name gets the process id,
// so that trees running their benchmarks at the same time do not share a file.
inline std::string BenchFilePath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_" + name))
        .string();
}

}  // namespace tessaro
