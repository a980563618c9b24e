// The stationary station dialogs over a synthetic section (start edge at 0 m, stations at
// 10 and 20 m under ice with slush), for a person to look at and for screenshots:
//   station_entry_demo                   the station entry dialog for the next station,
//                                        then "Profile Extrapolation" of the second
//                                        station and the four settings dialogs in turn
//   station_entry_demo --shots <folder>  saves the new station ("station_entry.png"),
//                                        its profile extrapolation
//                                        ("station_extrapolation.png"), a refused
//                                        averaging time with the typed text kept
//                                        ("station_entry_refusal.png"), the start edge
//                                        ("station_entry_start.png") and the four
//                                        settings dialogs ("station_app_settings.png",
//                                        "station_quality.png", "station_site.png",
//                                        "station_results.png"), the measurement results
//                                        of the last station
//                                        ("station_measurement_results.png"), the system
//                                        settings ("station_system_settings.png", with a
//                                        refused azimuth
//                                        "station_system_refusal.png"), the tagline
//                                        azimuth ("station_tagline_azimuth.png") and the
//                                        depth picture marking the transducer below the
//                                        ice ("station_depth_mark6.png"), then ends
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "app/app_settings.h"
#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/time_base.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/application.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/dlg_station_entry.h"
#include "stationary/ui/dlg_station_profile_extrapolation.h"
#include "stationary/ui/dlg_station_results.h"
#include "stationary/ui/dlg_station_system.h"
#include "stationary/ui/station_settings_windows.h"

using namespace tessaro;
namespace ui = platform::ui;

namespace {

using ui::demo::Grab;
using ui::demo::OnNextDialog;
using ui::demo::Pump;

StationRecord Station(int32_t location, uint32_t surface, bool edge) {
    StationRecord r;
    StationSetup& s = r.data.stationSetup;
    s.midLocationInTNTHMM = location;
    s.sensorDepthInTNTHMM = 12000;
    s.surfaceType = surface;
    s.iceDepthInTNTHMM = surface ? 6000 : 0;
    s.slushDepthInTNTHMM = surface == 2 ? 9000 : 0;
    s.iceThicknessInTNTHMM = surface ? 5000 : 0;
    s.stationAvgTime = 40;
    s.isEdge = edge ? 1 : 0;
    s.nEntireProfileTop = surface ? 2 : 0;
    s.nEntireProfileBot = surface ? 2 : 0;
    r.data.process = 2;
    r.data.step = edge ? 1 : 3;
    r.data.waterDepth = edge ? 0 : 32000;  // 3.2 m measured
    return r;
}

// Shoots the next dialog and cancels it.
void ShootAndCancel(const std::string& name) {
    OnNextDialog([name](ui::Dialog& d) {
        Grab(d, name);
        d.EndDialog(ui::kIdCancel);
    });
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shots") == 0) ui::demo::ShotFolder() = argv[i + 1];
    ui::Application app(argc, argv);
    InitClock(false);
    SetProgramStringModule(&StationaryStringModule());
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();
    StationParameterCatalog catalog(localizer, 0);
    catalog.averagingTime = 40;
    catalog.transducerDepth = 2000;
    StationModel model(catalog.SetupEntries(), &localizer);
    model.stations.Add(Station(0, 0, true));
    model.stations.Add(Station(100000, 2, false));
    model.stations.Add(Station(200000, 2, false));
    StationEntryContext context;
    AppSettings settings;
    std::string compassText, systemTestText;

    const auto newStation = [&] {
        StationRecord record = Station(200000, 2, false);
        DlgStationEntry dlg(catalog, model, record, -1, kEntryNewStation, context);
        return dlg.Run(nullptr);
    };
    if (ui::demo::ShotFolder().empty()) {
        newStation();
        StationSetup working = model.stations.At(1)->data.stationSetup;
        DlgStationProfileExtrapolation(catalog, working, false, false, false).Run(nullptr);
        DlgStationAppSettings(catalog, settings).Run(nullptr);
        DlgStationQualitySettings(catalog, model.setup, false).Run(nullptr);
        DlgStationSiteInformation(model.siteInfo, 150).Run(nullptr);
        DlgStationResults(compassText, systemTestText).Run(nullptr);
        StationSession session(&localizer);
        session.Stations().Add(*model.stations.At(1));
        AcceptStation(nullptr, catalog, session);
        DlgStationSystemSettings(catalog, session, {.radio = true}, {}).Run(nullptr);
        DlgTaglineAzimuth(nullptr, nullptr, nullptr, nullptr).Run(nullptr);
        return 0;
    }

    OnNextDialog([](ui::Dialog& d) {
        d.SetItemText(1054, "30");
        d.TypeItemText(1298, "5");
        d.FocusItem(1298);
        Pump();
        Grab(d, "station_entry.png");
        ShootAndCancel("station_extrapolation.png");
        d.ClickItem(DlgStationEntry::kExtrapolation);
        ui::SetMessageBoxHook([&d](const ui::MessageBoxRequest& request) {
            std::printf("refused: %s\n", request.text.c_str());
            Grab(d, "station_entry_refusal.png");
            return ui::kIdOk;
        });
        d.SetItemText(1303, "4.9");
        d.ClickItem(DlgStationEntry::kOk);
        ui::SetMessageBoxHook({});
        d.EndDialog(ui::kIdCancel);
    });
    newStation();
    {
        StationModel empty(catalog.SetupEntries(), &localizer);
        StationRecord start;
        ShootAndCancel("station_entry_start.png");
        DlgStationEntry(catalog, empty, start, -1, kEntryStartEdge, context).Run(nullptr);
    }
    ShootAndCancel("station_app_settings.png");
    DlgStationAppSettings(catalog, settings).Run(nullptr);
    ShootAndCancel("station_quality.png");
    DlgStationQualitySettings(catalog, model.setup, false).Run(nullptr);
    ShootAndCancel("station_site.png");
    DlgStationSiteInformation(model.siteInfo, 150).Run(nullptr);
    ShootAndCancel("station_results.png");
    DlgStationResults(compassText, systemTestText).Run(nullptr);

    // The measurement results of a measured station, accepted.
    StationSession session(&localizer);
    StationRecord measured = Station(150000, 1, false);
    measured.data.stationMeasurement.stationMeanSpeed = 0.42f;
    measured.data.stationMeasurement.stationDepth = 2.35f;
    measured.data.stationMeasurement.stationDischarge = 3.9;
    measured.data.stationMeasurement.totalDischarge = 17.25;
    measured.data.stationMeasurement.stationWidth = 5.0f;
    measured.data.movingResult.validCellCount = 20;
    session.Stations().Add(Station(0, 0, true));
    session.Stations().Add(measured);
    OnNextDialog([](ui::Dialog& d) {
        Grab(d, "station_measurement_results.png");
        d.ClickItem(DlgStationMeasurementResults::kAccept);
    });
    std::printf("accepted: %d\n", AcceptStation(nullptr, catalog, session));

    // The system settings with a radio: an azimuth beyond 360 is refused, the tagline
    // azimuth dialog opens from its button (no instrument here: the demo shows it
    // directly), then Cancel.
    OnNextDialog([](ui::Dialog& d) {
        d.SetItemText(station_system_ctl::kAzimuth, "361");
        Grab(d, "station_system_settings.png");
        ui::SetMessageBoxHook([&d](const ui::MessageBoxRequest& request) {
            std::printf("refused: %s\n", request.text.c_str());
            Grab(d, "station_system_refusal.png");
            return ui::kIdOk;
        });
        d.ClickItem(DlgStationSystemSettings::kOk);
        ui::SetMessageBoxHook({});
        d.EndDialog(ui::kIdCancel);
    });
    DlgStationSystemSettings(catalog, session, {.radio = true, .radioPower = kRadioPowerMedium}, {})
        .Run(nullptr);
    OnNextDialog([](ui::Dialog& d) {
        d.SetItemText(DlgTaglineAzimuth::kResults,
                      "Instrument Heading = 181.20\n\nAverage Instrument Heading = "
                      "180.95\n\nTagline Azimuth = 270.95\n\nCounter = 12");
        Grab(d, "station_tagline_azimuth.png");
        d.ClickItem(DlgTaglineAzimuth::kClose);
    });
    DlgTaglineAzimuth(nullptr, nullptr, nullptr, nullptr).Run(nullptr);

    // The station dialog's depth picture with the transducer below the ice marked.
    OnNextDialog([](ui::Dialog& d) {
        d.FocusItem(DlgStationEntry::kBelowIce);
        Pump();
        auto& entry = static_cast<DlgStationEntry&>(d);
        entry.Picture().Picture().SavePng(ui::demo::ShotFolder() + "/station_depth_mark6.png");
        d.EndDialog(ui::kIdCancel);
    });
    {
        StationRecord record = *model.stations.At(1);
        DlgStationEntry(catalog, model, record, 1, kEntryStation, context).Run(nullptr);
    }
    return ui::demo::ShotsSaved() ? 0 : 1;
}
