// The station template editor on a synthetic section (start edge at 0 m, stations at
// 10 and 20 m, end edge at 30 m), for a person to look at and for screenshots:
//   station_template_demo                   the editor; Save/Close asks for a file
//                                           and writes the template
//   station_template_demo --shots <folder>  saves the editor at the second station
//                                           ("station_template.png"), the location
//                                           dialog its Insert opens
//                                           ("station_location.png"), the start edge
//                                           ("station_template_start.png") and the
//                                           second station after a refused location
//                                           beyond the end edge, its text kept
//                                           ("station_template_refusal.png"), then ends
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/time_base.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/application.h"
#include "platform/ui/demo_shots.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_template_file.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/ui/dlg_station_location.h"
#include "stationary/ui/dlg_station_template.h"
#include "zcp/zcp_client.h"

using namespace tessaro;
namespace ui = platform::ui;

namespace {

using ui::demo::Grab;
using ui::demo::OnNextDialog;
using ui::demo::Pump;

StationRecord Planned(int32_t location, uint32_t surface, bool edge) {
    StationRecord r;
    std::memset(static_cast<void*>(&r.data), 0, sizeof r.data);
    StationSetup& s = r.data.stationSetup;
    s.midLocationInTNTHMM = location;
    s.sensorDepthInTNTHMM = 8000;
    s.surfaceType = surface;
    s.iceDepthInTNTHMM = surface ? 3000 : 0;
    s.iceThicknessInTNTHMM = surface ? 2500 : 0;
    s.isEdge = edge ? 1 : 0;
    return r;
}

void ShootEditor() {
    OnNextDialog([](ui::Dialog& editor) {
        editor.ClickItem(DlgStationTemplate::kPrevious);
        editor.ClickItem(DlgStationTemplate::kPrevious);
        Pump();
        Grab(editor, "station_template.png");
        // Insert: the location dialog, with a location beyond the end edge refused.
        OnNextDialog([&editor](ui::Dialog& location) {
            location.SetItemText(DlgStationLocation::kLocation, "12.5");
            Pump();
            Grab(location, "station_location.png");
            location.EndDialog(ui::kIdCancel);
            (void)editor;
        });
        editor.ClickItem(DlgStationTemplate::kInsert);
        // The start edge with its bank.
        editor.ClickItem(DlgStationTemplate::kPrevious);
        Pump();
        Grab(editor, "station_template_start.png");
        editor.ClickItem(DlgStationTemplate::kNext);
        // A location beyond the end edge: refused, the typed text kept.
        ui::SetMessageBoxHook([&editor](const ui::MessageBoxRequest& request) {
            std::printf("refused: %s\n", request.text.c_str());
            Grab(editor, "station_template_refusal.png");
            return ui::kIdOk;
        });
        editor.SetItemText(1054, "45");
        editor.ClickItem(DlgStationTemplate::kNext);
        ui::SetMessageBoxHook({});
        editor.EndDialog(ui::kIdCancel);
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

    std::vector<StationRecord> stations{Planned(0, 0, true), Planned(100000, 1, false),
                                        Planned(200000, 1, false), Planned(300000, 0, true)};
    if (!ui::demo::ShotFolder().empty()) {
        ShootEditor();
        DlgStationTemplate dlg(catalog, stations);
        dlg.Run(nullptr);
        return ui::demo::ShotsSaved() ? 0 : 1;
    }
    DlgStationTemplate dlg(catalog, stations);
    if (dlg.Run(nullptr) != ui::kIdOk) return 0;
    ui::SaveFileOptions options;
    options.title = "Save";
    options.filter = "(*.statemp)|*.statemp|";
    const std::string chosen = ui::AskSaveFile(nullptr, options);
    if (chosen.empty()) return 0;
    const bool written =
        WriteStationTemplate(StationTemplatePath(chosen), stations, ZcpSystemInfo(), {}, nullptr);
    std::printf("%s %s\n", written ? "written" : "could not write",
                StationTemplatePath(chosen).c_str());
    return written ? 0 : 1;
}
