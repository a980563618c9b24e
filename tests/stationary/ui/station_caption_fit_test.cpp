// Every caption of the stationary program's dialogs is translated and fits its control in
// every language the program offers, measured in the fonts the dialogs are drawn with.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "platform/ui/message_box.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/ui/dlg_projection_line.h"
#include "stationary/ui/dlg_station_entry.h"
#include "stationary/ui/dlg_station_location.h"
#include "stationary/ui/dlg_station_profile_extrapolation.h"
#include "stationary/ui/dlg_station_system.h"
#include "stationary/ui/dlg_station_template.h"
#include "stationary/ui/station_session_dialogs.h"
#include "stationary/ui/station_settings_windows.h"
#include "stationary/ui/stationary_profile.h"
#include "tests/support/dialog_captions.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// The application comes from the environment station_template_dialogs_test.cpp registers
// for this test program.

StationRecord FitStation(int32_t location, bool edge) {
    StationRecord r;
    r.data.stationSetup.midLocationInTNTHMM = location;
    r.data.stationSetup.sensorDepthInTNTHMM = 20000;
    r.data.stationSetup.stationAvgTime = 40;
    r.data.stationSetup.isEdge = edge ? 1 : 0;
    return r;
}

// Opens the same thirteen dialogs in the same order for each language choice. A one-time hook
// measures each dialog as it opens and then cancels it, so the test runs without a user. Findings
// are gathered as text and reported at the end.
TEST(StationCaptionFit, EveryDialogCaptionIsTranslatedAndFitsInEveryLanguage) {
    SetProgramStringModule(&StationaryStringModule());
    LocalizerUi::InstallStringSource();
    Localizer::SetLanguageTable(StationaryLanguageTable());
    // Answers a message box with OK, so that none waits for a user in the middle of the run.
    ui::SetMessageBoxHook([](const ui::MessageBoxRequest&) { return ui::kIdOk; });
    // The inner key is the dialog's place in the opening order, which ties a translated dialog to
    // its English captions. Choice 0 must therefore run first, and a new dialog must open at the
    // same place in every language.
    std::map<std::string, std::map<int, std::string>> english;  // by dialog, at choice 0
    std::vector<std::string> notes;
    Application program{StationaryProfile()};
    const int choices = int(StationaryLanguageTable().size());
    for (int choice = 0; choice < choices; ++choice) {
        Localizer localizer;
        StationParameterCatalog catalog{localizer, choice};
        StationModel model{catalog.SetupEntries(), &localizer};
        StationSession session{&localizer};
        model.stations.Add(FitStation(0, true));
        // Index 0 is an edge and index 1 an ordinary station; the entry and location dialogs below
        // pick them by these indices.
        model.stations.Add(FitStation(100000, false));
        std::vector<StationRecord> stations = {FitStation(0, true), FitStation(100000, false)};
        // Both the count of measured dialogs and the key of the next one: the first dialog is "0",
        // the last "12".
        size_t opened = 0;
        // Measures the next dialog that opens.
        const auto measure = [&] {
            // Taken before the dialog opens, because the hook raises the counter before it uses
            // the key.
            const std::string step = std::to_string(opened);
            ui::SetDialogHook([&, step](ui::Dialog& d) {
                ui::SetDialogHook({});
                ++opened;
                // Stored before the check below reads it, so at choice 0 the check gets the
                // dialog's own captions, and later choices get those stored under the same key.
                if (choice == 0) english[step] = test_support::VisibleCaptions(d);
                // Pictures for a person to look at (TESSARO_STATION_SHOTS=folder): German,
                // Japanese and Russian.
                const char* shots = std::getenv("TESSARO_STATION_SHOTS");
                // The first dialog in German, for example, goes to captions_6_0.png in that
                // folder.
                if (shots && (choice == 6 || choice == 9 || choice == 15))
                    ui::GrabToPng(d, std::string(shots) + "/captions_" + std::to_string(choice) +
                                         "_" + step + ".png");
                test_support::NoteUntranslatedAndClipped(
                    d, "language " + std::to_string(choice) + ", \"" + d.GetText() + "\"",
                    english[step], notes);
                // Ends the dialog's run with Cancel, so control returns to the test and the next
                // dialog can open.
                d.EndDialog(ui::kIdCancel);
            });
        };
        const auto run = [&](auto& dlg) {
            // The hook has to be in place before Run, since the measuring happens while the dialog
            // is open.
            measure();
            dlg.Run(nullptr);
        };
        DlgStationSystemSettings system(catalog, session, {}, {});
        run(system);
        StationEntryContext context;
        StationRecord record =
            model.stations.At(1) ? *model.stations.At(1) : FitStation(100000, false);
        DlgStationEntry entry(catalog, model, record, 1, kEntryStation, context);
        run(entry);
        StationRecord edgeRecord = FitStation(0, true);
        DlgStationEntry edge(catalog, model, edgeRecord, 0, kEntryStartEdge, context);
        run(edge);
        StationSetup working = record.data.stationSetup;
        DlgStationProfileExtrapolation extrapolation(catalog, working, true, false, false);
        run(extrapolation);
        DlgStationLocation location(catalog, stations, 1);
        run(location);
        DlgStationTemplate stationTemplate(catalog, stations);
        run(stationTemplate);
        AppSettings settings;
        DlgStationAppSettings app(catalog, settings);
        run(app);
        DlgStationQualitySettings quality(catalog, model.setup, false);
        run(quality);
        DlgStationSiteInformation site(model.siteInfo, 150);
        run(site);
        std::string compass, systemTest;
        DlgStationResults results(compass, systemTest);
        run(results);
        DlgProjectionLine line(session, localizer, nullptr, nullptr, nullptr, nullptr);
        run(line);
        // The display and measurement settings of a measurement from a file.
        StationDialogContext sessionDialogs;
        sessionDialogs.app = &program;
        sessionDialogs.catalog = &catalog;
        sessionDialogs.session = &session;
        for (SessionOp op :
             {SessionOp::kEditDisplaySettings, SessionOp::kEditMeasurementSettings}) {
            // RunStationSessionDialog opens the dialog itself, so there is no object here to pass
            // to run and the hook is set directly.
            measure();
            RunStationSessionDialog(sessionDialogs, op);
        }
        // Eleven dialogs through run and two through the session. One that fails to open would go
        // unmeasured and would also shift the keys of those after it: if the third stayed closed,
        // the fourth would be compared with the captions under "2".
        EXPECT_EQ(opened, 13u) << "language " << choice;
    }
    // The hooks, the language table and the string module outlive this test, so they are reset for
    // other tests in the same program.
    ui::ClearTestHooks();
    Localizer::SetLanguageTable({});
    SetProgramStringModule(nullptr);
    // One failure for each note, after the whole loop, so a single run shows the problems of all
    // languages.
    for (const std::string& n : notes) ADD_FAILURE() << n;
}

}  // namespace
}  // namespace tessaro
