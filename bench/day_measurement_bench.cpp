// A day's measurement: a one-hour (3600 samples) and a 10-hour (36 000 samples)
// recording of 100 cells with bottom track, GPS fixes and ENU coordinates (so four
// configurations), written through MeasurementFileWriter from the synthetic river
// transect, then opened through the session as the program opens a file the user picks.
// Under the smoke switch the files hold 60 and 600 samples.
//
// For each file (the benchmark's argument is the hours):
// - BM_Open: Session::OpenDataFile (load and the first reprocess of every
//   configuration), a new session each time in one process: the open repeated, as a
//   user opens one file after another (warm_open_CPU_ms, the mean process CPU time).
//   Beside it the time of reading the file's bytes from the page cache, and the open as
//   a user meets it first, in child processes of their own (fresh processes, so no
//   storage of an earlier open is reused): the median over the children of the open's
//   CPU time, its system part and its minor page faults (cold_open_*), the CPU time of
//   a second reprocess, and from the first child the peak (VmHWM) and held (VmRSS)
//   resident growth per sample and the peak over the file's own size per sample. The
//   10-hour case gives both opens as multiples of the one-hour ones, each measured in
//   pairs, so that a burst of other load on the machine weighs on both alike: the
//   median of each warm 10-hour open over ten one-hour opens run just before it
//   (warm_open_ratio; warm_open_ratio_unpaired divides the two cases' means), and of
//   each 10-hour child over the one-hour child before it (cold_open_ratio).
// - BM_Reprocess: a second reprocess of the opened transect.
// - BM_FirstFrame/<page>: a page of the session window made on the opened session,
//   shown at 1200 x 800, filled as the window's "data changed" event after an open
//   makes it fill, and painted once (the Transect page's is the one a user waits
//   for after an open).
// Goals: resident growth per sample at most 18.7 KB over the file's size; the 10-hour
// open, reprocess and first Transect frame under 2 s of CPU; every page's first frame
// under 0.1 s; the 10-hour open at most 10.5 times the one-hour one. Run it pinned to
// one core (taskset -c N). Headless, on the offscreen platform.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/tab_wnd_edges.h"
#include "app/ui/tab_wnd_gis.h"
#include "app/ui/tab_wnd_plots.h"
#include "app/ui/tab_wnd_samples.h"
#include "app/ui/tab_wnd_sumara.h"
#include "app/ui/tab_wnd_system.h"
#include "base/localizer.h"
#include "bench/bench_process.h"
#include "bench/bench_recording.h"
#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/window.h"
#include "tests/support/recording_file.h"
#include "tests/support/synthetic_transect.h"

namespace ui = platform::ui;
using namespace tessaro;

namespace {

int32_t DaySamples(int hours) { return hours * BenchSize<int32_t>(3600, 60); }

using DayRecording = BenchRecording;

// The recording of the hours, written on first use (empty path when it could not be).
const DayRecording& RecordingOf(int hours) {
    static std::map<int, std::unique_ptr<DayRecording>> written;
    std::unique_ptr<DayRecording>& slot = written[hours];
    if (slot) return *slot;
    slot = std::make_unique<DayRecording>();
    SyntheticTransect t;
    t.samples = DaySamples(hours);
    t.edgeSamples = BenchSize<int32_t>(30, 5);
    t.cells = 100;
    WriteBenchRecording(*slot, "day_measurement_" + std::to_string(hours) + "h.tsd", t);
    return *slot;
}

std::unique_ptr<Session> OpenRecording(const DayRecording& r) { return OpenBenchRecording(r); }

double CpuMs(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double WallMs() { return CpuMs(CLOCK_MONOTONIC); }

// The best of three reads of the file's bytes (from the page cache after the first), ms.
double PageCacheReadMs(const DayRecording& r) {
    std::vector<char> buffer(r.bytes);
    double best = 0;
    for (int k = 0; k < 4; ++k) {
        const double start = WallMs();
        const bool read = ReadWholeFile(r.path, buffer);
        const double ms = WallMs() - start;
        if (!read) return 0;
        if (k == 1 || (k > 1 && ms < best)) best = ms;
    }
    return best;
}

// The system time (ms) and minor page faults of the process so far.
struct Usage {
    double sysMs = 0;
    double minorFaults = 0;
};

Usage UsageNow() {
    rusage u{};
    if (getrusage(RUSAGE_SELF, &u) != 0) return {};
    return {double(u.ru_stime.tv_sec) * 1e3 + double(u.ru_stime.tv_usec) / 1e3,
            double(u.ru_minflt)};
}

// What an open costs in a process of its own.
struct OpenMemory {
    bool measured = false;
    bool opened = false;
    double peak = 0, held = 0;  // bytes over the process before the open
    double openCpuMs = 0, reprocessCpuMs = 0;
    double openSysMs = 0, openMinorFaults = 0;  // parts of the open
};

// Opens the recording in a child process: the peak is reset before the open, and the
// figures come back through a pipe. The child gets 10 minutes, then it is ended.
OpenMemory MeasureInChild(const DayRecording& r) {
    OpenMemory m;
    int fds[2];
    if (r.path.empty() || pipe(fds) != 0) return m;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return m;
    }
    if (child == 0) {
        close(fds[0]);
        OpenMemory c;
        c.measured = true;
        const double before = ProcessStatusBytes("VmRSS");
        (void)ResetPeakResident();
        const Usage startUsage = UsageNow();
        const double start = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        auto session = OpenRecording(r);
        c.openCpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - start;
        const Usage endUsage = UsageNow();
        c.openSysMs = endUsage.sysMs - startUsage.sysMs;
        c.openMinorFaults = endUsage.minorFaults - startUsage.minorFaults;
        c.peak = ProcessStatusBytes("VmHWM") - before;
        c.held = ProcessStatusBytes("VmRSS") - before;
        c.opened = session != nullptr;
        if (session) {
            const double again = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
            c.opened = session->Transect().Reprocess(true, false);
            c.reprocessCpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - again;
        }
        const ssize_t n = write(fds[1], &c, sizeof c);
        _exit(n == ssize_t(sizeof c) ? 0 : 1);
    }
    close(fds[1]);
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 600 * 20 && !ended; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) ended = true;
        else usleep(50000);
    }
    if (!ended) {
        std::fprintf(stderr, "the measuring child did not end in 10 minutes: ended\n");
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    } else if (read(fds[0], &m, sizeof m) != ssize_t(sizeof m)) {
        m = OpenMemory{};
    }
    close(fds[0]);
    return m;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The first open in a process of each recording, measured in several children, the
// one-hour and the 10-hour one in turn, so that a burst of other load on the machine
// weighs on both alike: the memory of each recording's first child, the median of each
// time and count, and the median of the 10-hour child's open over the one-hour child's
// just before it.
struct ColdOpens {
    std::map<int, OpenMemory> byHours;
    double ratio = 0;
};

ColdOpens MeasureColdOpens() {
    ColdOpens cold;
    const int pairs = BenchSize(5, 1);
    std::map<int, std::vector<OpenMemory>> runs;
    std::vector<double> ratios;
    bool failed = false;
    for (int k = 0; k < pairs && !failed; ++k) {
        for (int hours : {1, 10}) {
            runs[hours].push_back(MeasureInChild(RecordingOf(hours)));
            failed = failed || !runs[hours].back().opened;
        }
        if (!failed && runs[1].back().openCpuMs > 0)
            ratios.push_back(runs[10].back().openCpuMs / runs[1].back().openCpuMs);
    }
    for (int hours : {1, 10}) {
        const std::vector<OpenMemory>& of = runs[hours];
        OpenMemory m = of.back();  // a failed run tells
        if (m.opened) {
            m = of.front();
            for (double OpenMemory::*field :
                 {&OpenMemory::openCpuMs, &OpenMemory::reprocessCpuMs, &OpenMemory::openSysMs,
                  &OpenMemory::openMinorFaults}) {
                std::vector<double> v;
                for (const OpenMemory& run : of) v.push_back(run.*field);
                m.*field = Median(v);
            }
        }
        cold.byHours[hours] = m;
    }
    cold.ratio = failed ? 0 : Median(ratios);
    return cold;
}

const ColdOpens& TheColdOpens() {
    static const ColdOpens cold = MeasureColdOpens();
    return cold;
}

const OpenMemory& MemoryOf(int hours) { return TheColdOpens().byHours.at(hours); }

// The mean process CPU time of a repeated open in this process, by hours (ms).
std::map<int, double>& WarmOpenCpuMs() {
    static std::map<int, double> measured;
    return measured;
}

// The opened session of the hours, kept for the cases after the opens; Release drops it.
std::unique_ptr<Session>& OpenedSession(int hours) {
    static std::map<int, std::unique_ptr<Session>> opened;
    std::unique_ptr<Session>& s = opened[hours];
    if (!s) s = OpenRecording(RecordingOf(hours));
    return s;
}

void BM_Open(benchmark::State& state) {
    const int hours = int(state.range(0));
    const DayRecording& r = RecordingOf(hours);
    if (r.path.empty()) {
        state.SkipWithError("the recording was not written");
        return;
    }
    const OpenMemory& memory = MemoryOf(hours);
    if (!memory.opened) {
        state.SkipWithError("the recording did not open in the measuring process");
        return;
    }
    OpenedSession(hours).reset();  // no second copy while the opens run
    double cpuMs = 0;
    int opens = 0;
    // Beside each 10-hour open, as many one-hour opens as make the same number of
    // samples, just before it (not timed).
    const bool paired = hours != 1 && !RecordingOf(1).path.empty();
    std::vector<double> pairRatios;
    for (auto _ : state) {
        double referenceMs = 0;
        if (paired) {
            state.PauseTiming();
            const double referenceStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
            for (int k = 0; k < hours; ++k) (void)OpenRecording(RecordingOf(1));
            referenceMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - referenceStart;
            state.ResumeTiming();
        }
        const double start = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
        auto session = OpenRecording(r);
        const double openMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - start;
        cpuMs += openMs;
        ++opens;
        if (referenceMs > 0) pairRatios.push_back(openMs / (referenceMs / hours));
        if (!session) {
            state.SkipWithError("the recording did not open");
            break;
        }
        state.PauseTiming();
        session.reset();
        state.ResumeTiming();
    }
    if (opens == 0) return;
    const double warmMs = cpuMs / opens;
    WarmOpenCpuMs()[hours] = warmMs;
    const double perSample = 1.0 / (1000.0 * r.samples);
    state.counters["samples"] = double(r.samples);
    state.counters["file_MB"] = double(r.bytes) / 1e6;
    state.counters["page_cache_ms"] = PageCacheReadMs(r);
    state.counters["peak_KB/sample"] = memory.peak * perSample;
    state.counters["peak_over_file_KB/sample"] = (memory.peak - double(r.bytes)) * perSample;
    state.counters["held_KB/sample"] = memory.held * perSample;
    state.counters["warm_open_CPU_ms"] = warmMs;
    state.counters["cold_open_CPU_ms"] = memory.openCpuMs;
    state.counters["cold_open_sys_ms"] = memory.openSysMs;
    state.counters["cold_open_minor_faults"] = memory.openMinorFaults;
    state.counters["cold_reprocess_CPU_ms"] = memory.reprocessCpuMs;
    if (hours != 1) {
        state.counters["warm_open_ratio"] = Median(pairRatios);
        if (WarmOpenCpuMs().count(1) && WarmOpenCpuMs()[1] > 0)
            state.counters["warm_open_ratio_unpaired"] = warmMs / WarmOpenCpuMs()[1];
        state.counters["cold_open_ratio"] = TheColdOpens().ratio;
    }
}

void BM_Reprocess(benchmark::State& state) {
    std::unique_ptr<Session>& session = OpenedSession(int(state.range(0)));
    if (!session) {
        state.SkipWithError("the recording did not open");
        return;
    }
    for (auto _ : state) {
        if (!session->Transect().Reprocess(true, false)) {
            state.SkipWithError("the reprocess failed");
            break;
        }
    }
}

// The pages of the session window of a recording, as it opens them.
struct PageKind {
    const char* name;
    int32_t kind;
    std::function<std::unique_ptr<ITabWindow>()> make;
};

const std::vector<PageKind>& Pages() {
    static const std::vector<PageKind> pages = {
        {"Transect", TabWndTransect::kPageId, [] { return std::make_unique<TabWndTransect>(); }},
        {"Samples", TabWndSamples::kPageId, [] { return std::make_unique<TabWndSamples>(); }},
        {"Navigation", TabWndGis::kPageId, [] { return std::make_unique<TabWndGis>(); }},
        {"Edges", TabWndEdges::kPageId, [] { return std::make_unique<TabWndEdges>(); }},
        {"TimeSeries", TabWndTimeSeries::kPageId,
         [] { return std::make_unique<TabWndTimeSeries>(); }},
        {"Sumara", TabWndSumara::kPageId, [] { return std::make_unique<TabWndSumara>(); }},
        {"System", TabWndSystem::kPageId, [] { return std::make_unique<TabWndSystem>(); }},
    };
    return pages;
}

// The program's application object, made once the user-interface layer runs.
std::unique_ptr<Application>& ApplicationSlot() {
    static std::unique_ptr<Application> app;
    return app;
}

Application& TheApplication() {
    std::unique_ptr<Application>& app = ApplicationSlot();
    if (!app) {
        app = std::make_unique<Application>();
        app->SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
    }
    return *app;
}

void FirstFrame(benchmark::State& state, const PageKind& page) {
    std::unique_ptr<Session>& session = OpenedSession(int(state.range(0)));
    if (!session) {
        state.SkipWithError("the recording did not open");
        return;
    }
    Application& app = TheApplication();
    ParameterCatalog catalog(app.Language(), 0);
    catalog.AppendDefaultLists();
    ui::Window host;
    if (!host.Create(nullptr, {0, 0, 1200, 800}, "session", ui::kStyleVisible)) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<ITabWindow> shown = page.make();
        shown->Init(page.kind, 0, page.name, " ", &catalog, &app, session.get(), 1);
        if (!shown->Create(&host, {0, 0, 1200, 800}, page.name, ui::kStyleChild)) {
            state.SkipWithError("the page cannot be made");
            break;
        }
        shown->Show();
        shown->Move({0, 0, 1200, 800});
        // What the session window sends once its pages are made on an opened file.
        session->Notify(kSessionDataChanged, 0, 0);
        shown->Update();
        state.PauseTiming();
        shown->Destroy();
        shown.reset();
        state.ResumeTiming();
    }
    host.Destroy();
}

}  // namespace

int main(int argc, char** argv) {
    // The memory is measured before the user-interface layer starts, in children of a
    // process that holds nothing of an open yet.
    (void)TheColdOpens();
    // Enough opens of each that a burst of other load on the machine weighs little.
    benchmark::RegisterBenchmark("BM_Open", BM_Open)
        ->Arg(1)
        ->Iterations(BenchSize(20, 1))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Open", BM_Open)
        ->Arg(10)
        ->Iterations(BenchSize(4, 1))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Reprocess", BM_Reprocess)
        ->Arg(1)
        ->Arg(10)
        ->Unit(benchmark::kMillisecond);
    for (const PageKind& page : Pages())
        benchmark::RegisterBenchmark((std::string("BM_FirstFrame/") + page.name).c_str(),
                                     [&page](benchmark::State& s) { FirstFrame(s, page); })
            ->Arg(1)
            ->Arg(10)
            ->Unit(benchmark::kMillisecond);
    return RunHeadlessBenchmarks(argc, argv, [] {
        for (int hours : {1, 10}) OpenedSession(hours).reset();
        ApplicationSlot().reset();
    });
}
