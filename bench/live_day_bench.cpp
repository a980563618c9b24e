// A day of live transects: the program's frame, its session windows and the simulated
// instrument over a real pseudo-terminal, the transects taken one after another by F5
// as a user takes them, each continuing in a window of its own.
//
// BM_WindowFixedCost/<windows>: what one more session window costs whatever its data: a
// live recording of 10 samples opened once, then opened again in that many windows; the
// resident growth per window (window_bytes), its heap alone (window_heap) and the
// threads the windows gained (threads_gained). Goals: window_bytes at most 2.4 MB (half
// of the 4.8 MB a window cost when this case was written), threads_gained 0.
//
// BM_LiveDay/<transects>: after the first transect (so that what a program holds once
// is counted out) the resident growth per sample of the transects that follow
// (live_bytes_per_sample), the threads the process gained over them (threads_gained) and
// the link pump threads after them (pump_threads); then those transects' recordings
// opened again as the user opens one file after another, and their resident growth per
// sample (reopened_bytes_per_sample; each shows the page the live windows were left on,
// so that both hold the same drawings), and the live figure over the reopened one
// (live_over_reopened). The same growths of the heap alone (what the allocator has
// handed out, mapped blocks included): live_heap_per_sample and
// reopened_heap_per_sample. Goals: live_over_reopened at most 1.1, threads_gained 0 and
// one pump thread (the live window's).
//
// Resident sizes are read after the allocator has given its free memory back, so that
// one case's freed memory does not hide the next one's growth. Under the smoke switch
// two windows, and two transects of a few samples. Headless, on the offscreen platform;
// run it pinned to one core.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "app/ui/session_commands.h"
#include "app/ui/session_dialog_hooks.h"
#include "app/ui/session_window.h"
#include "app/ui/session_window_container.h"
#include "base/text.h"
#include "bench/bench_process.h"
#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "link/scan_device.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/system.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"
#include "sim/sim_samples.h"

namespace ui = platform::ui;
using namespace tessaro;

namespace {

const int kSamplesPerStep = BenchSize(80, 3);

// Answers every question of a connection with the simulated instrument's port.
class DayFrontEnd final : public ISessionFrontEnd {
public:
    explicit DayFrontEnd(ScanTableEntry entry) : entry_(std::move(entry)) {}
    void ShowStatusById(uint32_t, bool) override {}
    void ShowStatusText(const std::string&) override {}
    void HideStatus(bool) override {}
    void FinishStatusById(uint32_t) override {}
    void FinishStatusText(const std::string&) override {}
    bool StatusCancelled() override { return false; }
    void Inform(uint32_t, uint32_t, bool, const std::string&) override {}
    bool AskYesNo(uint32_t, uint32_t, bool) override { return true; }
    bool AskYesNoText(const std::string&, uint32_t) override { return true; }
    bool SelectPortManually(int16_t* port, bool* btModem, bool* listNext) override {
        *port = int16_t(entry_.port);
        *btModem = false;
        *listNext = false;
        return true;
    }
    bool SelectSystem(const ScanRequest&, const std::string&, ScanTableEntry& chosen) override {
        chosen = entry_;
        return true;
    }
    bool SelectBtDevice(BtModem&, std::string*) override { return false; }

private:
    ScanTableEntry entry_;
};

// The resident size once the allocator has given back what it holds free, so that a
// growth counts new memory, not memory an earlier case freed and this one took again.
double ResidentBytes() {
    malloc_trim(0);
    return ProcessStatusBytes("VmRSS");
}

// The bytes the allocator has handed out, the mapped blocks of large ones included.
double HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks) + double(m.hblkhd);
}

int ThreadCount(const char* named = nullptr) {
    int n = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        if (!named) {
            ++n;
            continue;
        }
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == named) ++n;
    }
    return n;
}

bool PressF5(CMainFrame& frame) {
    static int64_t now = 10'000'000;
    now += 2'000'000;
    SessionWindow::SetStepKeyClock([]() -> int64_t { return now; });
    ui::Message m;
    m.target = frame.Handle();
    m.id = ui::kMsgKeyDown;
    m.a = ui::kKeyF1 + 4;
    const bool taken = frame.PreTranslateMessage(m);
    SessionWindow::SetStepKeyClock(nullptr);
    return taken;
}

struct DayFixture {
    std::string folder = BenchFilePath("tessaro-live-day-bench");
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::shared_ptr<sim::SimRiverService> river = std::make_shared<sim::SimRiverService>();
    std::shared_ptr<sim::SimSampleStream> samples = std::make_shared<sim::SimSampleStream>();
    ScanTableEntry entry;
    Application app;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<SessionWindowContainer> container;
    std::unique_ptr<SessionCommands> commands;
    uint32_t sampleNumber = 0;
    int32_t lastPage = 0;  // the kind of page the last transect's window was left on

    bool Start(std::string* why) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string reason;
        if (!config.ApplyScript(std::string("rate 57600\ntext 1 TQ-K4\ntext 2 Rio-0042\n") +
                                    sim::SimRiverService::kInstrumentScript + "version 151\n",
                                &reason)) {
            *why = reason;
            return false;
        }
        instrument = std::make_unique<sim::SimInstrument>(config);
        instrument->AddService(river);
        instrument->AddService(samples);
        instrument->AddService(std::make_shared<sim::SimFileService>());
        if (!instrument->Start() ||
            !ParseSerialPortEntry(instrument->DevicePath() + "@57600", entry)) {
            *why = "the simulated instrument did not start";
            return false;
        }
        ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::kIdOk; });
        app.SessionDialogs().runEdgeDialog = [](ui::Window*, ParameterCatalog&, Session&, bool) {
            return true;
        };
        app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/");
        app.WireStatusHandlers();
        frame = std::make_unique<CMainFrame>(app);
        if (!frame->CreateFrame()) {
            *why = "no frame";
            return false;
        }
        container = std::make_unique<SessionWindowContainer>(app, frame->Catalog());
        frame->SetSessionWindows(container.get());
        commands = std::make_unique<SessionCommands>(app, *frame, *container);
        commands->SetFrontEndMaker([this] { return std::make_unique<DayFrontEnd>(entry); });
        commands->SetWindowPreparer([this](SessionWindow& w) {
            w.GetSession()->documentsFolder = folder;
            w.GetSession()->edgeAlarmEnabled = 0;
        });
        commands->Install();
        SessionWindow::ResetStepKeyStamp();
        return true;
    }
    ~DayFixture() {
        commands.reset();
        if (frame) frame->SetSessionWindows(nullptr);
        container.reset();
        if (frame && frame->IsWindow()) frame->Destroy();
        frame.reset();
        ui::Application::Instance()->PumpEvents(20, nullptr, [] { return false; });
        ui::ClearTestHooks();
        if (instrument) instrument->Stop();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    SessionWindow* Active() {
        return dynamic_cast<SessionWindow*>(container->GetWindow(container->GetActiveIndex()));
    }
    // Runs the window's data timer until it has taken n more samples of the step.
    bool TakeSamples(SessionWindow& w, int n, int step) {
        const uint64_t until = w.GetSession()->LinkHealth().samplesTaken + uint64_t(n);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int queued = 0;
        while (std::chrono::steady_clock::now() < limit) {
            if (samples->Idle() && queued < n) {
                SampleData sample = sim::MakeSimSample(++sampleNumber);
                sample.step = uint16_t(step);
                samples->QueueSample(sample);
                ++queued;
            }
            w.DataTick();
            if (w.GetSession()->LinkHealth().samplesTaken >= until) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // One transect from its start edge to its end, perStep[0..2] samples in its start
    // edge, its body and its end edge; its recording's path.
    bool Transect(std::string* path, const int (&perStep)[3]) {
        SessionWindow* w = Active();
        if (!w) return false;
        for (int step = 2; step <= 4; ++step) {
            if (!PressF5(*frame) || w->GetSession()->GetProcessStep().step != step) return false;
            if (!TakeSamples(*w, perStep[step - 2], step)) return false;
        }
        *path = Utf16ToUtf8(w->GetSession()->recordedPath) + "r.tsdr";
        if (ITabWindow* page = w->Page(w->SelectedTab())) lastPage = page->Kind();
        const int before = container->GetCount();
        return PressF5(*frame) && container->GetCount() == before + 1;
    }
    bool Transect(std::string* path) {
        return Transect(path, {kSamplesPerStep, kSamplesPerStep, kSamplesPerStep});
    }
    // Connects to the instrument and starts the measurement; why not in *why.
    bool Connect(std::string* why) {
        if (!Start(why)) return false;
        if (!commands->NewConnection(true) || !PressF5(*frame)) {
            *why = "no connection";
            return false;
        }
        return true;
    }
};

// What one more session window costs whatever its data: a live recording of 10 samples
// opened once (so that what the program holds once is counted out), then opened again
// in windows of their own; the resident growth per window (window_bytes) and its heap
// alone (window_heap), with the threads the windows gained (threads_gained).
void BM_WindowFixedCost(benchmark::State& state) {
    const int windows = BenchSmokeRun() ? 2 : int(state.range(0));
    for (auto _ : state) {
        DayFixture f;
        std::string why;
        if (!f.Connect(&why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        std::string path;
        if (!f.Transect(&path, {3, 4, 3})) {
            state.SkipWithError("the transect did not end");
            return;
        }
        if (!f.commands->OpenFile(path)) {
            state.SkipWithError("the recording did not open");
            return;
        }
        const double rss0 = ResidentBytes();
        const double heap0 = HeapInUse();
        const int threads0 = ThreadCount();
        for (int n = 0; n < windows; ++n)
            if (!f.commands->OpenFile(path)) {
                state.SkipWithError("the recording did not open again");
                return;
            }
        state.counters["window_bytes"] = (ResidentBytes() - rss0) / windows;
        state.counters["window_heap"] = (HeapInUse() - heap0) / windows;
        state.counters["threads_gained"] = ThreadCount() - threads0;
        f.container->CloseAll();
    }
}
BENCHMARK(BM_WindowFixedCost)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LiveDay(benchmark::State& state) {
    const int transects = BenchSmokeRun() ? 2 : int(state.range(0));
    for (auto _ : state) {
        DayFixture f;
        std::string why;
        if (!f.Connect(&why)) {
            state.SkipWithError(why.c_str());
            return;
        }
        std::string path;
        if (!f.Transect(&path)) {
            state.SkipWithError("the first transect did not end");
            return;
        }
        const double rss0 = ResidentBytes();
        const double heap0 = HeapInUse();
        const int threads0 = ThreadCount();
        int64_t samples = 0;
        std::vector<std::string> paths;
        for (int t = 1; t < transects; ++t) {
            if (!f.Transect(&path)) {
                state.SkipWithError("a transect did not end");
                return;
            }
            paths.push_back(path);
            samples += 3 * kSamplesPerStep;
        }
        const double live = (ResidentBytes() - rss0) / double(samples);
        state.counters["live_bytes_per_sample"] = live;
        state.counters["live_heap_per_sample"] = (HeapInUse() - heap0) / double(samples);
        state.counters["threads_gained"] = ThreadCount() - threads0;
        state.counters["pump_threads"] = ThreadCount("ZcpPump");

        // The day's recordings opened again, as the user opens one file after another.
        const double before = ResidentBytes();
        const double heapBefore = HeapInUse();
        int64_t opened = 0;
        for (const std::string& recording : paths) {
            SessionWindow* w = f.commands->OpenFile(recording);
            if (!w) {
                state.SkipWithError("a recording did not open");
                return;
            }
            opened += w->GetSession()->Transect().listB.Count();
            // Shown as the live windows were left, so that the same pages hold their
            // drawings in both.
            w->SelectTabAt(w->FindTab(f.lastPage));
        }
        const double reopened = (ResidentBytes() - before) / double(opened > 0 ? opened : 1);
        state.counters["reopened_bytes_per_sample"] = reopened;
        state.counters["reopened_heap_per_sample"] =
            (HeapInUse() - heapBefore) / double(opened > 0 ? opened : 1);
        state.counters["live_over_reopened"] = reopened > 0 ? live / reopened : 0;
        f.container->CloseAll();
    }
}
BENCHMARK(BM_LiveDay)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return RunHeadlessBenchmarks(argc, argv); }
