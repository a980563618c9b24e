// Shows three time-series plots of a synthetic moving-boat transect, each driven by its
// handler over a session that holds the transect (tests/support/synthetic_transect.h)
// as a recording would: pitch with its limit lines (out-of-limit samples crossed in
// red) against the sample number; the depth (lines, growing downward) with the roll
// and its limits on the right axis against the track; and the track reference code with
// its code legend beside the temperature as columns. The start and end edges are left out, as the pages do.
//   time_series_demo [--screenshot <file>]
// Right click opens the plots' menus. With a file the window is saved as a PNG once it
// has drawn, and the demo ends.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/application.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"
#include "plot/plot_font.h"
#include "plot/ui/time_series_handler.h"
#include "processing/sample_status_blocks.h"
#include "tests/support/synthetic_transect.h"

using namespace tessaro;
namespace ui = platform::ui;

namespace {

// The frame: the plots stacked in equal heights.
class DemoFrame : public ui::Window {
public:
    std::vector<IGraph*> plots;

protected:
    void OnSize(int width, int height) override {
        const int n = int(plots.size());
        for (int i = 0; i < n; ++i)
            plots[size_t(i)]->Move({0, i * height / n, width, (i + 1) * height / n});
    }
};

// The transect as recorded: a boat that pitches and rolls, a bed that rises toward both
// banks and pitch limits of 4 degrees.
void FillTransect(Session& session) {
    SyntheticTransect t;
    t.samples = 90;
    t.edgeSamples = 8;
    t.cells = 30;
    t.cellSizeMm = 100;
    t.Record(session.Transect(), [&](int32_t i, SampleRecord& r) {
        const double shape = std::sin(3.14159 * (i + 0.5) / t.samples);
        const int cells = std::max(6, int(t.cells * (0.35 + 0.65 * shape)));
        const uint32_t bed =
            t.blankMm + t.transmitMm + uint32_t(cells) * t.cellSizeMm + t.cellSizeMm / 2;
        r.data.adpProfile.ncells = uint8_t(cells);
        auto bt = LoadBlock<SampleBottomTrackBlock>(r.data.adpBtrack);
        for (uint32_t& range : bt.beamRange) range = bed;
        bt.range = bed;
        StoreBlock(bt, r.data.adpBtrack);
        auto sounder = LoadBlock<SampleDepthSounderBlock>(r.data.depthSounder);
        sounder.range = bed;
        StoreBlock(sounder, r.data.depthSounder);
        auto sensors = LoadBlock<SampleSensorsBlock>(r.data.adpSensors);
        sensors.pitch = int16_t(std::lround(300 * std::sin(i * 0.35) + 180 * std::sin(i * 1.3)));
        sensors.roll = int16_t(std::lround(150 * std::cos(i * 0.5)));
        sensors.temperature = int16_t(1000 + 40 * std::sin(i * 0.1));
        StoreBlock(sensors, r.data.adpSensors);
        auto extras = LoadBlock<SampleCompassExtrasBlock>(r.data.compassExtras);
        extras.pitchLimitL = -40;
        extras.pitchLimitH = 40;
        extras.rollLimitL = -40;
        extras.rollLimitH = 40;
        StoreBlock(extras, r.data.compassExtras);
    });
}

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
    if (LegendItem* temperature = catalog.FindLegendItem(10005)) temperature->drawStyle = 0;

    Session session(u"synthetic transect", u"synthetic transect", nullptr, nullptr);
    FillTransect(session);

    DemoFrame frame;
    frame.Create(nullptr, {100, 100, 1100, 900}, "Time series",
                 ui::kStyleCaption | ui::kStyleResizable | ui::kStyleVisible);
    const ui::Font font = PlotFont(catalog.Font());
    TabWindowLayout& tab = catalog.GetDisplaySettings().GetTabWindowLayout(3072);
    struct Choice {
        int32_t x, left, right;
    };
    const Choice choices[] = {{10035, 10002, 10000}, {10056, 10059, 10003}, {10035, 10147, 10005}};
    std::vector<std::unique_ptr<TimeSeriesHandler>> handlers;
    int32_t child = 1;
    for (const Choice& c : choices) {
        GraphLayout& layout = tab.GetGraphLayout(3072 | child++, c.x, c.left, c.right, 10000, 0);
        auto graph = CreateGraph(&frame, &font, true);
        if (!graph) {
            std::fprintf(stderr, "the plot windows could not be created\n");
            return 1;
        }
        graph->SetText("TimeSeries");
        frame.plots.push_back(graph.get());
        auto handler = std::make_unique<TimeSeriesHandler>();
        handler->CreateLayers(&catalog, std::move(graph));
        handler->SetLayout(&layout);
        handler->SetStepFilter(TimeSeriesHandler::kSkipEdges);
        handler->SetSession(&session);
        handlers.push_back(std::move(handler));
    }
    const ui::Rect client = frame.GetClientRect();
    const int n = int(frame.plots.size());
    for (int i = 0; i < n; ++i)
        frame.plots[size_t(i)]->Move(
            {0, i * client.Height() / n, client.Width(), (i + 1) * client.Height() / n});
    session.Notify(2, 0, 0);

    if (shot.empty()) return app.Run();
    app.PumpEvents(500, nullptr, [] { return false; });
    const bool saved = ui::GrabToPng(frame, shot);
    std::printf("%s %s\n", saved ? "saved" : "could not save", shot.c_str());
    return saved ? 0 : 1;
}
