// The recordings the open benchmarks measure: a synthetic river transect (see
// tests/support/synthetic_transect.h) written through the measurement file writer
// into the temporary folder, removed again when the recording goes, and opened
// through the session as the program opens a file the user picks. Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "base/handlers.h"
#include "base/localizer.h"
#include "bench/bench_size.h"
#include "measurement/session.h"
#include "tests/support/recording_file.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {

struct BenchRecording {
    std::string path;  // empty when the file could not be written
    uint32_t samples = 0;
    uintmax_t bytes = 0;

    BenchRecording() = default;
    BenchRecording(const BenchRecording&) = delete;
    BenchRecording& operator=(const BenchRecording&) = delete;
    ~BenchRecording() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove(path, ec);
    }
};

// Writes every sample of the transect as recorded into BenchFilePath(name).
inline void WriteBenchRecording(BenchRecording& r, const std::string& name,
                                const SyntheticTransect& t) {
    r.samples = uint32_t(t.samples);
    const std::string path = BenchFilePath(name);
    if (WriteRecordingFile(path, r.samples,
                           [&](uint32_t n) { return t.RecordedSample(int32_t(n)); }))
        r.path = path;
    std::error_code ec;
    if (!r.path.empty()) r.bytes = std::filesystem::file_size(r.path, ec);
}

// Session::OpenDataFile on a new session; null when it failed or did not list every sample.
inline std::unique_ptr<Session> OpenBenchRecording(const BenchRecording& r,
                                                   IStatusHandler* status = nullptr) {
    if (r.path.empty()) return nullptr;
    auto session = std::make_unique<Session>(Utf8ToUtf16(r.path), u"bench", nullptr, nullptr);
    if (session->OpenDataFile(Utf8ToUtf16(r.path), 1, status) != 1 ||
        session->Transect().listB.Count() != int(r.samples))
        return nullptr;
    return session;
}

}  // namespace tessaro
