// The terminal's display at the instrument link's fastest live rate: appending a received
// chunk of 1 KiB to a pane that already holds its full 8192 characters (the chunk's
// display text, the pane's cut and the scroll). 460800 baud brings about 45 chunks a
// second, so one append must stay well under a millisecond.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_size.h"
#include "bench/headless_main.h"
#include "platform/ui/window.h"
#include "utilities/terminal_core.h"

namespace ui = platform::ui;

namespace {

constexpr int kPane = 1038;

struct Scene {
    ui::Window frame;
    tessaro::TerminalDisplay display;
    std::vector<uint8_t> chunk;

    Scene() {
        frame.Create(nullptr, ui::Rect{0, 0, 600, 400}, "bench", ui::kStyleCaption);
        frame.CreateControl(ui::ControlKind::Edit, kPane, ui::Rect{0, 0, 600, 400}, "",
                            ui::kStyleVisible | ui::kCtlMultiline | ui::kCtlReadOnly);
        // A line of text ending in CR, as an instrument answers.
        for (int i = 0; i < 1024; ++i) chunk.push_back(i % 64 == 63 ? '\r' : uint8_t('A' + i % 26));
        for (size_t filled = 0; filled <= tessaro::TerminalDisplay::kMaxChars;
             filled += chunk.size())
            Append();
    }
    void Append() {
        const std::string added = display.Append(chunk.data(), chunk.size());
        frame.AppendItemText(kPane, tessaro::TerminalPaneText(added),
                             int(tessaro::TerminalDisplay::kMaxChars));
    }
};

std::unique_ptr<Scene> g_scene;

void BM_AppendChunkToFullPane(benchmark::State& state) {
    if (!g_scene) g_scene = std::make_unique<Scene>();
    for (auto _ : state) {
        g_scene->Append();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024);
}
BENCHMARK(BM_AppendChunkToFullPane)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(tessaro::BenchSize(2000, 3));

}  // namespace

int main(int argc, char** argv) {
    return tessaro::RunHeadlessBenchmarks(argc, argv, [] { g_scene.reset(); });
}
