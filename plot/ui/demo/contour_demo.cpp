// Shows the velocity contour of a synthetic moving-boat transect above the profile of
// the sample at the cursor, both driven by their graph handlers over a session that
// holds the transect (tests/support/synthetic_transect.h) as a recording would.
//   contour_demo [--profile <parameter id>] [--cursor <index>] [--screenshot <file>]
// The profile shows velocity (10001) unless told another id (10138 discharge with its
// fitted zones, 10008 signal bars, 10012 SNR). Right click opens the plots' menus, a
// move over the contour reads out its cells. With a file the window is saved as a PNG once it
// has drawn, and the demo ends.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/application.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"
#include "plot/plot_font.h"
#include "plot/ui/contour_handler.h"
#include "plot/ui/profile_handler.h"
#include "tests/support/synthetic_transect.h"

using namespace tessaro;
namespace ui = platform::ui;

namespace {

// The frame: the contour over the top 60 percent, the profile below.
class DemoFrame : public ui::Window {
public:
    IGraph* contour = nullptr;
    IGraph* profile = nullptr;
    Session* session = nullptr;

protected:
    void OnSize(int width, int height) override {
        const int split = height * 6 / 10;
        if (contour) contour->Move({0, 0, width, split});
        if (profile) profile->Move({0, split, width, height});
    }
};

// The transect as recorded: power fits, a spread of a few cm/s, a shallow bank on
// both sides and a little noise, so that every layer of the plots has something to show.
void FillTransect(Session& session) {
    SyntheticTransect t;
    t.samples = 120;
    t.edgeSamples = 10;
    t.cells = 40;
    t.cellSizeMm = 100;
    t.Record(session.Transect(), [&](int32_t i, SampleRecord& r) {
        // A river bed that rises toward both banks: fewer cells and a shorter range.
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
        for (int c = 0; c < cells; ++c) {
            r.data.vel[0][c] =
                int16_t(r.data.vel[0][c] * (0.6 + 0.5 * shape) + 600 * std::sin(i * 0.4 + c * 0.7));
            for (auto& beam : r.data.velStd) beam[c] = uint8_t(30 + (i + c) % 40);
        }
    });
    session.Transect().listB.cursor = t.samples * 2 / 3;
}

}  // namespace

int main(int argc, char** argv) {
    std::string shot;
    int32_t profileParameter = 10001;
    int cursor = -2;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0) shot = argv[i + 1];
        if (std::strcmp(argv[i], "--profile") == 0) profileParameter = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--cursor") == 0) cursor = std::atoi(argv[i + 1]);
    }
    ui::Application app(argc, argv);
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();
    ParameterCatalog catalog(localizer, 0);
    catalog.BuildLegendItems();

    Session session(u"synthetic transect", u"synthetic transect", nullptr, nullptr);
    FillTransect(session);
    if (cursor >= -1)
        session.Transect().listB.cursor = std::min(cursor, session.Transect().listB.Count() - 1);

    DemoFrame frame;
    frame.Create(nullptr, {100, 100, 1100, 800}, "Contour and profile",
                 ui::kStyleCaption | ui::kStyleResizable | ui::kStyleVisible);
    const ui::Font font = PlotFont(catalog.Font());
    TabWindowLayout& tab = catalog.GetDisplaySettings().GetTabWindowLayout(512);
    GraphLayout& contourLayout = tab.GetGraphLayout(512 | 0x20, 10056, 10059, 10000, 10001, 0);
    GraphLayout& profileLayout =
        tab.GetGraphLayout(512 | 0x30, profileParameter, 10059, 10000, 10000, 0);

    ContourHandler contour;
    ProfileHandler profile;
    auto contourGraph = CreateGraph(&frame, &font, true);
    auto profileGraph = CreateGraph(&frame, &font, true);
    if (!contourGraph || !profileGraph) {
        std::fprintf(stderr, "the plot windows could not be created\n");
        return 1;
    }
    contourGraph->SetText("Contour");
    profileGraph->SetText("Profile");
    frame.contour = contourGraph.get();
    frame.profile = profileGraph.get();
    contour.CreateLayers(&catalog, std::move(contourGraph));
    contour.SetLayout(&contourLayout);
    profile.CreateLayers(&catalog, std::move(profileGraph));
    profile.SetLayout(&profileLayout);
    const ui::Rect client = frame.GetClientRect();
    const int split = client.Height() * 6 / 10;
    contour.GetGraph()->Move({0, 0, client.Width(), split});
    profile.GetGraph()->Move({0, split, client.Width(), client.Height()});
    contour.SetSession(&session);
    profile.SetSession(&session);
    session.Notify(3, 0, 0);

    if (shot.empty()) return app.Run();
    app.PumpEvents(500, nullptr, [] { return false; });
    const bool saved = ui::GrabToPng(frame, shot);
    std::printf("%s %s\n", saved ? "saved" : "could not save", shot.c_str());
    return saved ? 0 : 1;
}
