// Painting an HTML panel that shows a table of 2000 rows with a check box in each:
// milliseconds per paint of an 800 x 600 panel at the top and in the middle of the
// table, and per change (one box toggled, laid out again and painted). The scene is
// built on first use and destroyed in main before the application object: its windows
// must not outlive the user-interface layer they were created in.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/headless_main.h"
#include "bench/bench_size.h"
#include "platform/ui/application.h"
#include "platform/ui/html/html_panel.h"
#include "platform/ui/window.h"

namespace ui = platform::ui;

namespace {

const int kRows = tessaro::BenchSize(2000, 200);

struct Scene {
    ui::Window frame;
    ui::HtmlPanel panel;

    Scene() {
        frame.Create(nullptr, ui::Rect{0, 0, 800, 600}, "bench", ui::kStyleCaption);
        panel.Create(frame, ui::Rect{0, 0, 800, 600});
        std::string html =
            "<html><body><table><tr><th></th><th>Transect</th><th>Q [m\xC2\xB3/s]</th></tr>";
        for (int r = 0; r < kRows; ++r)
            html += "<tr><td><input type=checkbox id=c" + std::to_string(r) +
                    (r % 3 ? " checked" : "") + "></td><td>Transect " + std::to_string(r) +
                    "</td><td>" + std::to_string(12 + r % 7) + ".25</td></tr>";
        html += "</table></body></html>";
        panel.Document().Parse(html);
        frame.Show();
        // The window is painted only once the platform has shown it.
        ui::Application::Instance()->ProcessPendingEvents();
        panel.Update();
    }
};

std::unique_ptr<Scene> theScene;

Scene& TheScene() {
    if (!theScene) theScene = std::make_unique<Scene>();
    return *theScene;
}

void BM_PaintTop(benchmark::State& state) {
    Scene& s = TheScene();
    s.panel.ScrollTo(0);
    for (auto _ : state) static_cast<ui::Window&>(s.panel).Update();
}
BENCHMARK(BM_PaintTop)->Unit(benchmark::kMillisecond);

void BM_PaintMiddle(benchmark::State& state) {
    Scene& s = TheScene();
    s.panel.ScrollTo(s.panel.MinHeight(800) / 2);
    for (auto _ : state) static_cast<ui::Window&>(s.panel).Update();
    s.panel.ScrollTo(0);
}
BENCHMARK(BM_PaintMiddle)->Unit(benchmark::kMillisecond);

void BM_ToggleLayOutAndPaint(benchmark::State& state) {
    Scene& s = TheScene();
    ui::HtmlElement* box = s.panel.Document().FindById("c" + std::to_string(kRows / 2));
    if (!box) {
        state.SkipWithError("no check box in the middle row");
        return;
    }
    for (auto _ : state) {
        box->SetChecked(!box->IsChecked());
        s.panel.Update();
    }
}
BENCHMARK(BM_ToggleLayOutAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The scene goes before the application object it was drawn with.
    return tessaro::RunHeadlessBenchmarks(argc, argv, [] { theScene.reset(); });
}
