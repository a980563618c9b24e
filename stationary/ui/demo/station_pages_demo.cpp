// The stationary session's system page, side bar and station table over a synthetic
// section, for a person to look at and for screenshots until the stationary session
// window hosts them:
//   station_pages_demo                   the side bar at the left, the station table
//                                        with its contour and the system page of a file
//                                        under review at the right
//   station_pages_demo --shots <folder>  saves "station_side_bar.png",
//                                        "station_samples.png", "station_system.png",
//                                        the system page of a connected session
//                                        ("station_system_connected.png") and the whole
//                                        window ("station_pages.png"), then ends
#include <cstring>
#include <string>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/site_information.h"
#include "platform/ui/application.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/station_samples_tab.h"
#include "stationary/ui/station_side_bar.h"
#include "stationary/ui/station_system_tab.h"
#include "tests/support/station_section.h"

using namespace tessaro;
namespace ui = platform::ui;

int main(int argc, char** argv) {
    std::string views = "Resources/Views/";
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--shots") == 0) ui::demo::ShotFolder() = argv[i + 1];
        if (std::strcmp(argv[i], "--views") == 0) views = argv[i + 1];
    }
    ui::Application app(argc, argv);
    SetProgramStringModule(&StationaryStringModule());
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();
    StationParameterCatalog catalog(localizer, 0);
    catalog.BuildDefaultLegends();
    for (int set = 0; set < 4; ++set) catalog.ResetListPreset(set);

    StationSession session(&localizer);
    session.name = "Synthetic section";
    StationModel& model = session.Model();
    model.stations.records = test::MakeStations(test::SectionLayout(20, 2.0, 4.5, 16, 0));
    model.stations.cursor = 5;
    model.setup.SetDisplayValue(20017, 20, true, true);
    session.systemInfo.texts[3] = "Stationary ADCP";
    session.systemInfo.texts[4] = "SN 4711";
    session.systemInfo.definitionVersion = 412;
    SiteInformation& site = model.siteInfo;
    site.SetField(13001, u"Rio Verde at the footbridge", 412);
    site.SetField(kStationSiteSoftwareVersion, u"4.1", 412);

    StationViewState view;
    StationPageHost host{session, catalog, nullptr, views, 0, "4.2", nullptr, {}};
    host.state = [&view] { return view; };

    ui::Window window;
    window.Create(nullptr, {40, 40, 1240, 840}, "Station pages", ui::kStyleVisible);
    StationSideBar bar(host);
    bar.Create(&window, {0, 0, 260, 800}, "SideBar", ui::kStyleChild | ui::kStyleVisible);
    StationSamplesTab samples(host);
    samples.Create(&window, {262, 0, 1200, 400}, "Samples", ui::kStyleChild | ui::kStyleVisible);
    StationSystemTab system(host);
    system.Create(&window, {262, 402, 1200, 800}, "System", ui::kStyleChild | ui::kStyleVisible);
    session.Notify(kStationEventDataChanged);
    session.Notify(kStationEventChangedByWindow);
    if (ui::demo::ShotFolder().empty()) return app.Run();

    ui::demo::Pump();
    ui::demo::Grab(bar, "station_side_bar.png");
    ui::demo::Grab(samples, "station_samples.png");
    ui::demo::Grab(system, "station_system.png");
    ui::demo::Grab(window, "station_pages.png");
    view.connected = true;
    model.step = 2;
    session.Notify(kStationEventChangedByWindow);
    ui::demo::Pump();
    ui::demo::Grab(system, "station_system_connected.png");
    ui::demo::Grab(bar, "station_side_bar_connected.png");
    return ui::demo::ShotsSaved() ? 0 : 1;
}
