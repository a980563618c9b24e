// The stationary forms of the shared series graphs that no window of the program
// creates: the discharge series (one bar per measurement of a stationary transect list,
// coloured by its total discharge) and the summary track plot (the tagline and the
// station arrows of a synthetic section, its tracks fixed here), side by side, for a
// person to look at and for screenshots:
//   station_series_demo                   the window
//   station_series_demo --shots <folder>  saves "station_discharge_series.png" and
//                                         "station_track_summary.png", then ends
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "measurement/transect_list.h"
#include "platform/ui/application.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/window.h"
#include "plot/plot_font.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/processing/station_discharge.h"
#include "stationary/ui/station_series_handlers.h"
#include "tests/support/station_section.h"

using namespace tessaro;
namespace ui = platform::ui;

namespace {

// Eight measurements of the day, one every ten minutes, their totals round 20 m3/s.
void FillDemoMeasurements(TransectList& list, const StationRecord& record) {
    const SetupBlock setup{};
    for (int i = 0; i < 8; ++i) {
        TransectSummaryRecord summary = EmptyTransectSummary();
        char name[32];
        std::snprintf(name, sizeof name, "Section_%03d", i + 1);
        FillStationTransectSummary(summary, name, i + 1,
                                   846720000000000 + int64_t(i) * 600 * 1000000, setup, record);
        summary.use = 1;
        summary.slots[0].totalDischarge = float(20.0 + 2.5 * std::sin(i * 1.3));
        uint8_t bytes[kTransectSummarySize];
        std::memcpy(bytes, &summary, sizeof bytes);
        list.AddSummary(bytes);
    }
    list.UpdateStatistics();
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
    catalog.GetDisplaySettings().trueVelocity = 1;

    StationSession session(&localizer);
    session.name = "Synthetic section";
    StationModel& model = session.Model();
    model.stations.records = test::MakeStations(test::SectionLayout(20, 2.0, 4.5, 16, 0));
    for (size_t i = 0; i < model.stations.records.size(); ++i) {
        StationMovingResult& mr = model.stations.records[i].data.movingResult;
        mr.rotatedMeanVelocityInMs[0] = float(0.15 * std::sin(0.4 * double(i)));
        mr.rotatedMeanVelocityInMs[1] = float(0.3 + 0.02 * double(i % 13));
    }
    TransectList list(TransectStatisticsForm::kStationary);
    FillDemoMeasurements(list, model.stations.records.back());

    ui::Window window;
    window.Create(nullptr, {40, 40, 1240, 540}, "Series graphs", ui::kStyleVisible);
    const ui::Font font = PlotFont(catalog.Font());

    GraphLayout seriesLayout{0x2f1, 10035, 10053, 10000, 10000, -2, 2};
    StationDischargeSeriesHandler series;
    if (auto graph = CreateGraph(&window, &font, false)) {
        graph->Move({0, 0, 600, 500});
        series.CreateLayers(&catalog, std::move(graph));
    }
    series.SetLayout(&seriesLayout);
    series.SetStationSession(&session);

    GraphLayout trackLayout{0x2f2, 10000, 10000, 10000, 10000, -2, 2};
    StationTrackSummaryHandler track;
    if (auto graph = CreateGraph(&window, &font, false)) {
        graph->SetText(StationTrackHandler::kWindowText);
        graph->Move({600, 0, 1200, 500});
        track.CreateLayers(&catalog, std::move(graph));
    }
    track.SetLayout(&trackLayout);
    track.SetStationSession(&session);
    track.AddTrack(2, 0);

    series.SetTransectList(&list);
    session.Notify(kStationEventDataChanged);
    if (ui::demo::ShotFolder().empty()) return app.Run();

    ui::demo::Pump();
    if (series.GetGraph()) ui::demo::Grab(*series.GetGraph(), "station_discharge_series.png");
    if (track.GetGraph()) ui::demo::Grab(*track.GetGraph(), "station_track_summary.png");
    return ui::demo::ShotsSaved() ? 0 : 1;
}
