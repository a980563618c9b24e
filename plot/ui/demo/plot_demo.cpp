// Shows a plot window with all three legends (colour legend, track legend, north
// arrow) over a grid and two long line layers, driven by a graph handler with the
// shared context menu (right click) and the clipboard copy.
//   plot_demo [--screenshot <file>]
// With a file the window is saved as a PNG once it has drawn, and the demo ends.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "platform/ui/application.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"
#include "plot/plot_font.h"
#include "plot/ui/demo/demo_scene.h"
#include "plot/ui/graph_handler.h"

using namespace tessaro;
namespace ui = platform::ui;

namespace {

class DemoHandler : public IGraphHandler {
public:
    explicit DemoHandler(ParameterCatalog& catalog) : catalog_(catalog) {}
    void CreateLayers(std::unique_ptr<IGraph> graph) {
        Attach(&catalog_, std::move(graph));
        demo::BuildDemoScene(*GetGraph(), data_);
        xParameters_ = {10045, 10035};
        yParameters_ = {10000, 10053, 10001, 10059};
        GraphLayout& layout = catalog_.GetDisplaySettings().GetTabWindowLayout(3072).GetGraphLayout(
            3072, 10045, 10001, 10059, 10000, -2);
        SetLayout(&layout);
    }
    int32_t OnSessionEvent(int32_t, int32_t, int32_t) override { return 0; }
    int32_t OnUiEvent(int32_t code, int32_t) override {
        if (auto* legend = GetGraph()->FindLayerAs<LegendLayer>("legendlayer"))
            legend->SetCorner(layout()->legendPos);
        GetGraph()->Redraw();
        return 0;
    }
    int32_t OnRButtonDown(int x, int y, bool*) override {
        ShowAxisMenu(x, y, kMenuBothY, 0, true);
        return 0;
    }

private:
    ParameterCatalog& catalog_;
    demo::DemoSceneData data_;
};

// The frame that holds the plot and keeps it filling its client area.
class DemoFrame : public ui::Window {
public:
    IGraph* graph = nullptr;

protected:
    void OnSize(int width, int height) override {
        if (graph) graph->Move({0, 0, width, height});
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--screenshot") == 0) shot = argv[i + 1];
    ui::Application app(argc, argv);
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();
    ParameterCatalog catalog(localizer, 0);
    catalog.BuildLegendItems();

    DemoFrame frame;
    frame.Create(nullptr, {100, 100, 900, 700}, "Plot",
                 ui::kStyleCaption | ui::kStyleResizable | ui::kStyleVisible);
    const ui::Font font = PlotFont(catalog.Font());
    DemoHandler handler(catalog);
    std::unique_ptr<IGraph> graph = CreateGraph(&frame, &font, true);
    if (!graph) {
        std::fprintf(stderr, "the plot window could not be created\n");
        return 1;
    }
    graph->SetText("Demo");
    frame.graph = graph.get();
    handler.CreateLayers(std::move(graph));
    const ui::Rect client = frame.GetClientRect();
    handler.GetGraph()->Move(client);
    handler.GetGraph()->Redraw();

    if (shot.empty()) return app.Run();
    app.PumpEvents(500, nullptr, [] { return false; });
    const bool saved = ui::GrabToPng(frame, shot);
    std::printf("%s %s\n", saved ? "saved" : "could not save", shot.c_str());
    return saved ? 0 : 1;
}
