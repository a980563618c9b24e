// Opening an hour-long measurement through the session, as the program does for a file
// the user picks (Session::OpenDataFile: load, the first reprocess of every
// configuration): a recording of 3600 samples (60 under the smoke switch) of 100 cells
// with bottom track, GPS fixes and ENU coordinates, so four configurations, written
// once by MeasurementFileWriter. The benchmark runs pinned to one core.
//
// Cases: the open (a new session each time, destroyed outside the timing), the same
// open with a status handler taking its progress reports and cancel polls, a second
// reprocess of the opened transect, and reading the same file's bytes from the page
// cache, the floor an open is measured against. The open reports the memory the process
// holds per sample afterwards and its peak per sample over the file's own size (from
// the kernel's resident-set figures of the first open in the process, the peak reset
// before it; later opens reuse the storage the sessions before them gave back), with
// the CPU time of that first open beside the timed ones.
// Goals: the open under 0.3 s with a peak under 20 KB per sample over the file's size,
// the second reprocess under 0.1 s.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/handlers.h"
#include "base/localizer.h"
#include "bench/bench_process.h"
#include "bench/bench_recording.h"
#include "bench/bench_size.h"
#include "measurement/session.h"
#include "tests/support/recording_file.h"
#include "tests/support/synthetic_transect.h"

namespace tessaro {

namespace {

SyntheticTransect HourTransect() {
    SyntheticTransect t;
    t.samples = BenchSize<int32_t>(3600, 60);
    t.edgeSamples = BenchSize<int32_t>(30, 5);
    t.cells = 100;
    return t;
}

using Recording = BenchRecording;

const Recording& HourRecording() {
    static Recording recording;
    static const bool written = [] {
        WriteBenchRecording(recording, "measurement_open_bench.tsd", HourTransect());
        return true;
    }();
    (void)written;
    return recording;
}

void PinToOneCore() {
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    (void)sched_setaffinity(0, sizeof set, &set);
}

// A status handler that takes every report and poll, as the program's progress dialog
// does, but draws nothing: what the reporting itself costs an open.
struct CountingStatus final : IStatusHandler {
    uint32_t polls = 0, reports = 0;
    bool IsAborted(uint32_t) override {
        ++polls;
        return false;
    }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t, uint32_t) override { ++reports; }
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    IErrorHandler* GetErrorHandler() override { return nullptr; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*,
                         const char*) override {}
};

std::unique_ptr<Session> Open(const Recording& r, IStatusHandler* status = nullptr) {
    return OpenBenchRecording(r, status);
}

double ThreadCpuMs() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The memory figures of the first open in the process (later ones reuse the storage
// the first gave back, so the process grows no more).
struct FirstOpen {
    bool opened = false;
    bool peakKnown = false;
    double held = 0, peak = 0;  // bytes over the process before the open
    double cpuMs = 0;           // the thread's CPU time of the open
    size_t configurations = 0;
};

const FirstOpen& MeasureFirstOpen(const Recording& r) {
    static const FirstOpen first = [&] {
        FirstOpen f;
        const double before = ProcessStatusBytes("VmRSS");
        f.peakKnown = ResetPeakResident();
        const double start = ThreadCpuMs();
        auto session = Open(r);
        f.cpuMs = ThreadCpuMs() - start;
        f.peak = ProcessStatusBytes("VmHWM") - before;
        f.held = ProcessStatusBytes("VmRSS") - before;
        f.opened = session != nullptr;
        if (session) f.configurations = session->Transect().configurations.size();
        return f;
    }();
    return first;
}

// Opens the recording once per iteration; each session is destroyed outside the timing.
void TimeOpens(benchmark::State& state, const Recording& r, IStatusHandler* status) {
    for (auto _ : state) {
        auto session = Open(r, status);
        if (!session) {
            state.SkipWithError("the recording did not open");
            break;
        }
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
}

void BM_OpenHourRecording(benchmark::State& state) {
    PinToOneCore();
    const Recording& r = HourRecording();
    if (r.path.empty()) {
        state.SkipWithError("the recording was not written");
        return;
    }
    const FirstOpen& first = MeasureFirstOpen(r);
    if (!first.opened) {
        state.SkipWithError("the recording did not open");
        return;
    }

    TimeOpens(state, r, nullptr);
    const double perSample = 1.0 / (1024.0 * r.samples);
    state.counters["configurations"] = double(first.configurations);
    state.counters["file_MB"] = double(r.bytes) / 1e6;
    state.counters["held_KB/sample"] = first.held * perSample;
    state.counters["first_open_CPU_ms"] = first.cpuMs;
    if (first.peakKnown)
        state.counters["peak_over_file_KB/sample"] = (first.peak - double(r.bytes)) * perSample;
}
BENCHMARK(BM_OpenHourRecording)->Unit(benchmark::kMillisecond);

// The same open reporting its progress and polling for a cancel: within the noise of
// the open without a handler.
void BM_OpenHourRecordingWithProgress(benchmark::State& state) {
    PinToOneCore();
    const Recording& r = HourRecording();
    if (r.path.empty()) {
        state.SkipWithError("the recording was not written");
        return;
    }
    CountingStatus status;
    TimeOpens(state, r, &status);
    const double opens = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["reports/open"] = double(status.reports) / opens;
    state.counters["polls/open"] = double(status.polls) / opens;
}
BENCHMARK(BM_OpenHourRecordingWithProgress)->Unit(benchmark::kMillisecond);

void BM_ReprocessOpenedRecording(benchmark::State& state) {
    PinToOneCore();
    auto session = Open(HourRecording());
    if (!session) {
        state.SkipWithError("the recording did not open");
        return;
    }
    for (auto _ : state) {
        session->Transect().Reprocess(true, false);
        benchmark::DoNotOptimize(session->Transect().listB.Last()->processed.Current());
    }
}
BENCHMARK(BM_ReprocessOpenedRecording)->Unit(benchmark::kMillisecond);

void BM_ReadRecordingFromPageCache(benchmark::State& state) {
    PinToOneCore();
    const Recording& r = HourRecording();
    std::vector<char> buffer(r.bytes);
    for (auto _ : state) {
        if (!ReadWholeFile(r.path, buffer)) {
            state.SkipWithError("the recording could not be read");
            break;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(r.bytes) * int64_t(state.iterations()));
}
BENCHMARK(BM_ReadRecordingFromPageCache)->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace tessaro
