// The station graphs over a synthetic section (a start edge, 26 stations with an island
// in the middle, ice over the first third and ice with slush over the second, an end
// edge), for a person to look at and for screenshots until the stationary program's
// transect page shows them:
//   station_graphs_demo                   the section contour (velocity), the percent-
//                                         discharge strip and the profile of the
//                                         selected station (normal velocity with its
//                                         extrapolated curves) in one window
//   station_graphs_demo --shots <folder>  saves "station_contour.png",
//                                         "station_percent.png", "station_profile.png",
//                                         the velocity profile with its bands
//                                         ("station_profile_velocity.png"), the
//                                         whole window ("station_graphs.png") and the
//                                         screen with the contour's context menu open
//                                         ("station_contour_menu.png"), then ends
// A right click on the contour or on a profile opens the graphs' context menu.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/application.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"
#include "plot/legend_layer.h"
#include "plot/plot_font.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_contour_handler.h"
#include "stationary/ui/station_percent_handler.h"
#include "stationary/ui/station_profile_handler.h"
#include "tests/support/station_section.h"

using namespace tessaro;
namespace ui = platform::ui;
using namespace station_id;

namespace {

constexpr int kWidth = 1000;
constexpr int kContourHeight = 330, kPercentHeight = 150, kProfileHeight = 360;

std::unique_ptr<IGraph> GraphAt(ui::Window& parent, const ui::Font& font, const ui::Rect& r) {
    auto graph = CreateGraph(&parent, &font, true);
    if (graph) graph->Move(r);
    return graph;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shots") == 0) ui::demo::ShotFolder() = argv[i + 1];
    ui::Application app(argc, argv);
    SetProgramStringModule(&StationaryStringModule());
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();
    StationParameterCatalog catalog(localizer, 0);
    catalog.BuildDefaultLegends();

    StationSession session(&localizer);
    session.name = "Synthetic section";
    StationModel& model = session.Model();
    model.stations.records = test::MakeStations(test::SectionLayout(30, 2.0, 4.5, 16, 4));
    model.stations.cursor = 7;
    const bool metric = true;
    model.setup.SetDisplayValue(kStationDischargeMethodId, 0, metric, true);
    model.setup.SetDisplayValue(kStationRatedDischargeId, 20, metric, true);
    model.setup.SetDisplayValue(kStationCoordinateSystemId, 2, metric, true);

    ui::Window window;
    window.Create(nullptr,
                  {40, 40, 40 + kWidth, 40 + kContourHeight + kPercentHeight + kProfileHeight},
                  "Station graphs", ui::kStyleVisible);
    const ui::Font font = PlotFont(catalog.Font());

    GraphLayout contourLayout{0x0E01, kLocation, kDepth, kNone, kVelocity, 0, kCornerBottomRight};
    GraphLayout percentLayout{0x0E02, kLocation, kPercentDischarge, kNone, kNone, 0, 0};
    GraphLayout profileLayout{0x0E03, kNormalVelocity, kDepth, kNone, kNone, 0, kCornerBottomRight};

    StationContourHandler contour;
    contour.CreateLayers(&catalog, GraphAt(window, font, {0, 0, kWidth, kContourHeight}));
    contour.SetLayout(&contourLayout);
    contour.SetStationSession(&session);
    auto percent =
        CreatePercentTimeSeriesHandler(&catalog, &window, &session, &percentLayout, &font);
    if (percent && percent->GetGraph())
        percent->GetGraph()->Move({0, kContourHeight, kWidth, kContourHeight + kPercentHeight});
    StationProfileHandler profile;
    profile.CreateLayers(&catalog, GraphAt(window, font,
                                           {0, kContourHeight + kPercentHeight, kWidth / 2,
                                            kContourHeight + kPercentHeight + kProfileHeight}));
    profile.SetLayout(&profileLayout);
    profile.SetStationSession(&session);
    GraphLayout velocityLayout{0x0E04, kVelocity, kDepth, kNone, kNone, 0, kCornerBottomRight};
    StationProfileHandler velocity;
    velocity.CreateLayers(&catalog, GraphAt(window, font,
                                            {kWidth / 2, kContourHeight + kPercentHeight, kWidth,
                                             kContourHeight + kPercentHeight + kProfileHeight}));
    velocity.SetLayout(&velocityLayout);
    velocity.SetStationSession(&session);

    // A click on a column selects its station; every graph follows (event 1).
    session.Notify(kStationEventDataChanged);
    if (ui::demo::ShotFolder().empty()) return app.Run();

    ui::demo::Pump();
    if (contour.GetGraph()) ui::demo::Grab(*contour.GetGraph(), "station_contour.png");
    if (percent && percent->GetGraph()) ui::demo::Grab(*percent->GetGraph(), "station_percent.png");
    if (profile.GetGraph()) ui::demo::Grab(*profile.GetGraph(), "station_profile.png");
    if (velocity.GetGraph()) ui::demo::Grab(*velocity.GetGraph(), "station_profile_velocity.png");
    ui::demo::Grab(window, "station_graphs.png");

    // The contour's context menu, opened by the right button over the plot: the menu's
    // own loop runs the posted step, which lets it draw, photographs the screen and
    // closes it.
    if (IGraph* graph = contour.GetGraph()) {
        const std::string file = ui::demo::ShotFolder() + "/station_contour_menu.png";
        app.Post([file] {
            ui::demo::Pump();
            const bool saved = ui::GrabScreenToPng(file);
            std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
            ui::demo::ShotsSaved() = ui::demo::ShotsSaved() && saved;
            ui::CloseActivePopups();
        });
        const ui::Rect plot = graph->plotRect();
        bool handled = false;
        contour.OnRButtonDown(plot.left + plot.Width() / 3, plot.top + plot.Height() / 3, &handled);
    }
    return ui::demo::ShotsSaved() ? 0 : 1;
}
