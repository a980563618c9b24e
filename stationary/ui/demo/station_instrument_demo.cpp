// The stationary dialogs that talk to the instrument, connected to a simulated stationary
// instrument ("tessaro-sim --stationary") over the pseudo-terminal it printed, for a
// person to look at and for screenshots until the stationary session window exists:
//   station_instrument_demo <terminal>                   the system settings dialog (its
//                                                        "Get Projection Line" opens the
//                                                        projection line dialog), then the
//                                                        compass calibration
//   station_instrument_demo <terminal> --shots <folder>  presses "Get Projection Line" and
//                                                        "Get Start Location", saves the
//                                                        dialog while it averages
//                                                        ("station_projection_line.png"),
//                                                        stops, OKs (answering the question
//                                                        with Yes); then starts a compass
//                                                        calibration, saves it during the
//                                                        run ("station_compass.png") and
//                                                        closes it, then ends
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/time_base.h"
#include "base/ui/localizer_ui.h"
#include "base/wait_clock.h"
#include "link/com_port_driver.h"
#include "measurement/system_connection.h"
#include "platform/ui/application.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_data_collector.h"
#include "stationary/measurement/station_session.h"
#include "stationary/measurement/station_system_settings.h"
#include "stationary/ui/dlg_projection_line.h"
#include "stationary/ui/dlg_station_compass.h"
#include "stationary/ui/dlg_station_system.h"
#include "zcp/zcp_client.h"
#include "zcp/zcp_framing.h"

using namespace tessaro;
namespace ui = platform::ui;

namespace {

using ui::demo::Grab;
using ui::demo::OnNextDialog;

void PumpMs(uint32_t ms) {
    ui::Application::Instance()->PumpEvents(ms, nullptr, [] { return false; });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: station_instrument_demo <terminal> [--shots <folder>]\n");
        return 2;
    }
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--shots") == 0) ui::demo::ShotFolder() = argv[i + 1];
    ui::Application app(argc, argv);
    InitClock(false);
    SetProgramStringModule(&StationaryStringModule());
    Localizer localizer;
    localizer.SetLanguage(0);
    LocalizerUi::InstallStringSource();
    StationParameterCatalog catalog(localizer, 0);

    ComPortDriver port;
    if (!port.OpenByPath(argv[1])) {
        std::fprintf(stderr, "station_instrument_demo: cannot open %s\n", argv[1]);
        return 1;
    }
    port.SetBaudRate(115200);
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    reader.Attach(&port, 16399);
    writer.Attach(&port);
    client.Attach(&reader, &writer);
    ZcpSystemInfo info;
    int status = 0;
    {
        SystemConnection connection(client, info);
        StationDataCollector collector(connection, SystemWaitClock());
        StationSession session(&localizer);
        session.SetLink(&connection, &collector);
        if (!connection.Probe(&port, 4000, nullptr))
            std::fprintf(stderr, "station_instrument_demo: the instrument does not answer\n");
        session.ReadInstrumentState(nullptr);

        StationSystemHooks hooks;
        hooks.connection = &connection;
        hooks.collector = &collector;
        hooks.link = &port;
        InstallProjectionLineHook(hooks, session, localizer);
        StationCompassRequest compass;
        compass.connection = &connection;
        compass.link = &port;

        const bool shots = !ui::demo::ShotFolder().empty();
        if (shots) {
            OnNextDialog([](ui::Dialog& system) {
                OnNextDialog([](ui::Dialog& d) {
                    d.ClickItem(DlgProjectionLine::kGetStart);
                    // A few differential fixes a second apart.
                    PumpMs(4500);
                    Grab(d, "station_projection_line.png");
                    d.ClickItem(DlgProjectionLine::kGetStart);
                    ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::kIdYes; });
                    d.ClickItem(DlgProjectionLine::kOk);
                    ui::SetMessageBoxHook({});
                    if (!d.Ended()) d.EndDialog(ui::kIdCancel);
                });
                system.ClickItem(station_system_ctl::kGetLine);
                system.EndDialog(ui::kIdCancel);
            });
        }
        DlgStationSystemSettings(catalog, session, {.connected = true}, hooks).Run(nullptr);
        // Locale-free degrees, as the stored line has them.
        const auto degrees = [](double v) {
            char text[32];
            const auto end =
                std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 8);
            return std::string(text, end.ptr);
        };
        const auto& start = session.Model().projectionLine[0];
        std::printf("projection line start: %s %s quality %d\n", degrees(start.latitude).c_str(),
                    degrees(start.longitude).c_str(), int(start.quality));

        if (shots) {
            OnNextDialog([](ui::Dialog& d) {
                d.ClickItem(DlgStationCompass::kStartStop);
                PumpMs(6000);
                Grab(d, "station_compass.png");
                d.ClickItem(DlgStationCompass::kClose);
                if (!d.Ended()) d.EndDialog(ui::kIdCancel);
            });
        }
        if (RunStationCompassCalibration(nullptr, session, catalog, compass) < 0) status = 1;
        session.SetLink(nullptr, nullptr);
    }
    client.Attach(nullptr, nullptr);
    port.Close();
    if (status) return status;
    return ui::demo::ShotsSaved() ? 0 : 1;
}
