// The stationary transect page (the two profiles, the track, the percent strip and the
// contour) and the time-series page over a synthetic section of 30 stations with an
// island, ice and slush, with true-velocity arrows on, for a person to look at and for
// screenshots:
//   station_plots_demo                   both pages, one window each
//   station_plots_demo --shots <folder>  saves "station_transect_page.png",
//                                        "station_track.png" and
//                                        "station_time_series_page.png", then ends
#include <cmath>
#include <cstring>
#include <memory>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/application.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_graph_handler.h"
#include "stationary/ui/station_plot_pages.h"
#include "tests/support/station_section.h"

using namespace tessaro;
namespace ui = platform::ui;

// Data and display settings are prepared first, then the pages are built on them, and one data
// event brings the pages up to date. After that the run either stays interactive or takes its
// pictures and ends.
int main(int argc, char** argv) {
    // Stopping at i + 1 < argc keeps argv[i + 1] a real argument; a trailing "--shots" with no
    // folder is ignored and the windows stay open.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shots") == 0) ui::demo::ShotFolder() = argv[i + 1];
    ui::Application app(argc, argv);
    SetProgramStringModule(&StationaryStringModule());
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();
    StationParameterCatalog catalog(localizer, 0);
    catalog.BuildDefaultLegends();
    catalog.GetDisplaySettings().xAxisParameter = station_id::kLocation;
    catalog.GetDisplaySettings().tracks.Add(2, 0);
    catalog.GetDisplaySettings().trueVelocity = 1;

    StationSession session(&localizer);
    session.name = "Synthetic section";
    StationModel& model = session.Model();
    model.stations.records = test::MakeStations(test::SectionLayout(30, 2.0, 4.5, 16, 4));
    for (size_t i = 0; i < model.stations.records.size(); ++i) {
        StationMovingResult& mr = model.stations.records[i].data.movingResult;
        // The first component swings within ±0.15 m/s along the section. The second climbs by 0.02
        // per station from 0.30 to 0.54 at index 12, then drops back to 0.30 at index 13, so
        // neighbouring arrows differ in length and direction.
        mr.rotatedMeanVelocityInMs[0] = float(0.15 * std::sin(0.4 * double(i)));
        mr.rotatedMeanVelocityInMs[1] = float(0.3 + 0.02 * double(i % 13));
    }
    model.stations.cursor = 7;
    model.setup.SetDisplayValue(kStationRatedDischargeId, 20, true, true);

    // Declared before the pages, so the pages are destroyed first, while their parent windows
    // still exist.
    ui::Window transectWindow, seriesWindow;
    // Rectangles are left, top, right, bottom: 1240 - 40 by 940 - 40 gives the 1200 by 900 that
    // the page fills.
    transectWindow.Create(nullptr, {40, 40, 1240, 940}, "Transect", ui::kStyleVisible);
    seriesWindow.Create(nullptr, {80, 80, 1280, 980}, "Time Series", ui::kStyleVisible);
    StationTransectPage transect(&catalog, &session);
    transect.Create(&transectWindow, {0, 0, 1200, 900}, "Transect",
                    ui::kStyleVisible | ui::kStyleChild);
    StationTimeSeriesPage series(&catalog, &session);
    series.Create(&seriesWindow, {0, 0, 1200, 900}, "Time Series",
                  ui::kStyleVisible | ui::kStyleChild);
    transect.Move({0, 0, 1200, 900});
    series.Move({0, 0, 1200, 900});
    // The records were written straight into the model, so the session has to announce them.
    session.Notify(kStationEventDataChanged);
    if (ui::demo::ShotFolder().empty()) return app.Run();

    ui::demo::Pump();
    ui::demo::Grab(transectWindow, "station_transect_page.png");
    // Without a track graph this picture is skipped and the exit code is unaffected.
    if (StationGraphHandler* track = transect.GraphAt(kTransectTrack); track && track->GetGraph())
        ui::demo::Grab(*track->GetGraph(), "station_track.png");
    ui::demo::Grab(seriesWindow, "station_time_series_page.png");
    return ui::demo::ShotsSaved() ? 0 : 1;
}
