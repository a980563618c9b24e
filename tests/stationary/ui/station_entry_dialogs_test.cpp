// The station entry dialog, its profile extrapolation and the stationary settings dialogs
// on the offscreen platform: the depth sums follow typing in the locale's form, Return
// presses OK, the extrapolation dialog's codes and "Apply To All", the site rows' limits
// and the result texts of "Load Results".
#include <gtest/gtest.h>

#include <set>

#include <functional>
#include <string>

#include "app/app_settings.h"
#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/dialog_hooks.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/measurement/station_settings_dialogs.h"
#include "stationary/ui/dlg_station_entry.h"
#include "stationary/ui/dlg_station_profile_extrapolation.h"
#include "stationary/ui/station_settings_windows.h"
#include "tests/platform/ui/ui_test_main.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// The application comes from the environment station_template_dialogs_test.cpp registers
// for this test program.

constexpr int kGerman = 6;

// Locations and depths are in ten-thousandths of a metre: 100000 is 10 m, 20000 a sensor depth of
// 2 m, 8000 an ice depth of 0.8 m and 11000 a slush depth of 1.1 m. The ice and slush depths are
// filled in for open water (surface 0) too, so the surface code and the cover depths can disagree
// in a record made here.
StationRecord Station(int32_t location, uint32_t surface, bool edge) {
    StationRecord r;
    StationSetup& s = r.data.stationSetup;
    s.midLocationInTNTHMM = location;
    s.sensorDepthInTNTHMM = 20000;
    s.surfaceType = surface;
    s.iceDepthInTNTHMM = 8000;
    s.slushDepthInTNTHMM = 11000;
    s.stationAvgTime = 40;
    s.isEdge = edge ? 1 : 0;
    return r;
}

// Each test starts with its own catalogue and a model of two stations, an edge at 0 and an ice and
// slush station at 10 m; the records given to the entry dialog lie at 20 m, past both.
class StationEntryDialogsTest : public ::testing::Test {
protected:
    StationEntryDialogsTest() {
        // The members are constructed before this body runs, so the catalogue and the model exist
        // before the string module is set; the dialogs are built later, in the tests, and find it
        // in place.
        SetProgramStringModule(&StationaryStringModule());
        LocalizerUi::InstallStringSource();
        model.stations.Add(Station(0, 0, true));
        model.stations.Add(Station(100000, 2, false));
    }
    ~StationEntryDialogsTest() override {
        // The hooks hold lambdas that refer to a test's local variables. Left installed, they
        // could be called by a later test's dialog after those variables are gone.
        ui::SetDialogHook({});
        ui::SetMessageBoxHook({});
        localizer.SetLanguage(0);
        SetProgramStringModule(nullptr);
    }
    // Runs the dialog; step acts on it once it is shown, then it is cancelled.
    template <class D>
    int Run(D& dlg, std::function<void(ui::Dialog&)> step) {
        ui::SetDialogHook([step](ui::Dialog& d) {
            // Clearing the hook on the next line may destroy this very closure together with its
            // captured step, so the step is copied to the stack first. Clearing it before the call
            // also keeps a second dialog opened by the step from running the step again.
            const std::function<void(ui::Dialog&)> run = step;
            ui::SetDialogHook({});
            run(d);
            // A step whose OK was accepted has already ended the dialog, and that result stands. A
            // step that only reads, or whose OK was refused, leaves it open, and the cancel lets
            // Run return.
            if (!d.Ended()) d.EndDialog(ui::kIdCancel);
        });
        return dlg.Run(nullptr);
    }

    // The declaration order counts: the catalogue takes the localizer, and the model takes the
    // catalogue's set-up entries and the localizer's address, so each must come after what it
    // uses.
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationModel model{catalog.SetupEntries(), &localizer};
    StationEntryContext context;
};

// Each text of the stationary tables has a number of its own: the depth below ice read
// "True Velocity" where the track plot's text shared its number.
TEST_F(StationEntryDialogsTest, TheDepthLabelsNameTheirDepths) {
    for (const StringTable* table : StationaryStringModule()) {
        // The set is new for each table, so only a repeat within one language counts; insert gives
        // second == false for a number it already holds.
        std::set<uint32_t> ids;
        for (size_t i = 0; i < table->count; ++i) {
            EXPECT_TRUE(ids.insert(table->entries[i].id).second)
                << "language " << table->languageId << ": " << table->entries[i].id << " twice";
        }
    }
    StationRecord record = Station(200000, 2, false);
    DlgStationEntry dlg(catalog, model, record, -1, kEntryNewStation, context);
    std::string belowIce, belowSurface;
    // The texts are copied out while the dialog is open and compared after it has ended.
    Run(dlg, [&](ui::Dialog& d) {
        belowIce = d.GetItemText(DlgStationEntry::kBelowIceLabel);
        belowSurface = d.GetItemText(1251);
    });
    EXPECT_EQ(belowIce, "Transducer depth below ice (m)");
    EXPECT_EQ(belowSurface, "Transducer depth below water surface (m)");
}

// The results dialog's score labels are both the chosen language's.
TEST_F(StationEntryDialogsTest, TheResultsDialogNamesBothScoresInTheChosenLanguage) {
    // Chosen before the dialog is constructed, so the texts are German whether it fetches them
    // then or when it is shown.
    localizer.SetLanguage(kGerman);
    std::string compass, systemTest, mLabel, qLabel;
    DlgStationResults results(compass, systemTest);
    Run(results, [&](ui::Dialog& d) {
        mLabel = d.GetItemText(DlgStationResults::kMLabel);
        qLabel = d.GetItemText(DlgStationResults::kQLabel);
    });
    EXPECT_EQ(mLabel, "M-Wert");
    EXPECT_EQ(qLabel, "Q-Wert");
}

// The two depth boxes are tied by the cover, here the slush depth of 1.1 m. Typing 2,5 below the
// surface gives 2.5 - 1.1 = 1,400 below the ice; typing 1,0 below the ice gives 1.0 + 1.1 = 2,100
// below the surface. The ice depth of 0.8 m does not enter the sum when there is slush.
TEST_F(StationEntryDialogsTest, DepthSumsFollowTypingWithADecimalComma) {
    localizer.SetLanguage(kGerman);
    StationRecord record = Station(200000, 2, false);
    DlgStationEntry dlg(catalog, model, record, -1, kEntryNewStation, context);
    std::string belowIce, belowSurface, openWater;
    Run(dlg, [&](ui::Dialog& d) {
        EXPECT_EQ(d.DefaultButtonId(), DlgStationEntry::kOk) << "Return presses OK";
        // The old text is selected first so that the typed characters replace it instead of being
        // added to it.
        d.SelectAllItemText(1298);
        d.TypeItemText(1298, "2,5");
        belowIce = d.GetItemText(DlgStationEntry::kBelowIce);
        d.SelectAllItemText(DlgStationEntry::kBelowIce);
        d.TypeItemText(DlgStationEntry::kBelowIce, "1,0");
        belowSurface = d.GetItemText(1298);
        // Open water has no cover to take off: the same 2,5 that gave 1,400 now leaves 0,000 below
        // the ice, although the record came with ice and slush depths.
        d.ChooseItem(DlgStationEntry::kSurface, 0);
        d.SelectAllItemText(1298);
        d.TypeItemText(1298, "2,5");
        openWater = d.GetItemText(DlgStationEntry::kBelowIce);
    });
    EXPECT_EQ(belowIce, "1,400");
    EXPECT_EQ(belowSurface, "2,100");
    EXPECT_EQ(openWater, "0,000");
}

// The limit itself is accepted: 4.9 is refused and 5 is stored.
TEST_F(StationEntryDialogsTest, ARefusedAveragingTimeKeepsTheDialogOpenWithTheText) {
    StationRecord record = Station(200000, 0, false);
    DlgStationEntry dlg(catalog, model, record, -1, kEntryNewStation, context);
    std::vector<std::string> boxes;
    // Answers the refusal's box at once, so that nothing waits for a user, and keeps its text.
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return ui::kIdOk;
    });
    bool open = false;
    std::string kept;
    const int result = Run(dlg, [&](ui::Dialog& d) {
        d.SetItemText(1054, "20");
        d.SetItemText(1303, "4.9");
        d.ClickItem(DlgStationEntry::kOk);
        // Read between the two presses of OK, since the second one ends the dialog.
        open = !d.Ended();
        kept = d.GetItemText(1303);
        d.SetItemText(1303, "5");
        d.ClickItem(DlgStationEntry::kOk);
    });
    // An ASSERT because boxes[0] is read next. Exactly one box also shows that the second OK
    // raised no message.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Averaging time must be greater than 5 seconds");
    EXPECT_TRUE(open);
    EXPECT_EQ(kept, "4.9");
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(record.data.stationSetup.stationAvgTime, 5);
}

// The station after an ice station opens with that station's surface and cover (the
// session's pending record carries them on). What OK stores is what this station's
// dialog shows: an island edge made from it (its surface box greyed) lies in open water,
// and an open-water station keeps no ice or slush depth for the exports.
TEST_F(StationEntryDialogsTest, AStationAfterIceKeepsOnlyTheCoverItsDialogShows) {
    // Answers Yes wherever a box offers it and takes the default elsewhere, so a question raised
    // on the way to OK does not hold the dialog open.
    ui::SetMessageBoxHook([](const ui::MessageBoxRequest& r) {
        for (const auto& [id, text] : r.buttons)
            if (id == ui::kIdYes) return ui::kIdYes;
        return r.defaultId;
    });
    // surfaceBefore goes into the new record and into the station before it; the fields from
    // surface on are what the record must hold after OK.
    struct Case {
        const char* what;
        uint32_t surfaceBefore;
        bool island;
        int chosen;  // the surface chosen, -1: left as opened
        uint32_t surface, ice, slush, thickness;
        float cover;  // m, the depth the discharge takes off the station's
    };
    // Each case starts from ice 1800, slush 2500 and thickness 500. Choosing ice drops only the
    // slush, so the cover is 0.18 m; with slush kept the cover is the slush depth, 0.25 m, and not
    // the sum of both. Open water clears all three.
    const Case cases[] = {
        {"island edge after ice", 1, true, -1, 0, 0, 0, 0, 0},
        {"island edge after ice + slush", 2, true, -1, 0, 0, 0, 0, 0},
        {"open water after ice + slush", 2, false, 0, 0, 0, 0, 0, 0},
        {"ice after ice + slush", 2, false, 1, 1, 1800, 0, 500, 0.18f},
        {"ice + slush kept", 2, false, -1, 2, 1800, 2500, 500, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StationRecord record = Station(200000, c.surfaceBefore, false);
        StationSetup& before = record.data.stationSetup;
        before.iceDepthInTNTHMM = 1800;  // 0.18 m
        before.slushDepthInTNTHMM = 2500;
        before.iceThicknessInTNTHMM = 500;
        // A model of its own for each case, because the station before the new one must have the
        // case's surface; the fixture's model has a fixed one.
        StationModel stations{catalog.SetupEntries(), &localizer};
        stations.stations.Add(Station(0, 0, true));
        stations.stations.Add(Station(100000, c.surfaceBefore, false));
        StationEntryContext entry;
        DlgStationEntry dlg(catalog, stations, record, -1, kEntryNewStation, entry);
        int shown = -1;
        bool surfaceEnabled = true;
        const int result = Run(dlg, [&](ui::Dialog& d) {
            if (c.island) d.ClickItem(DlgStationEntry::kIsland);
            if (c.chosen >= 0) d.ChooseItem(DlgStationEntry::kSurface, c.chosen);
            // Taken after the island click or the choice and before OK, so it is what a user would
            // see when pressing OK; the stored surface is compared with it below.
            shown = d.GetCurSel(DlgStationEntry::kSurface);
            surfaceEnabled = d.IsItemEnabled(DlgStationEntry::kSurface);
            d.ClickItem(DlgStationEntry::kOk);
        });
        ASSERT_EQ(result, ui::kIdOk);
        const StationSetup& s = record.data.stationSetup;
        EXPECT_EQ(int(s.surfaceType), shown) << "the surface its box showed";
        if (c.island) {
            EXPECT_FALSE(surfaceEnabled);
            EXPECT_EQ(s.isIslandEdge, 1);
        }
        EXPECT_EQ(s.surfaceType, c.surface);
        EXPECT_EQ(s.iceDepthInTNTHMM, c.ice);
        EXPECT_EQ(s.slushDepthInTNTHMM, c.slush);
        EXPECT_EQ(s.iceThicknessInTNTHMM, c.thickness);
        EXPECT_FLOAT_EQ(GetIceCoverDepth(s), c.cover);
    }
}

TEST_F(StationEntryDialogsTest, ExtrapolationUnderIceAndWhileConnected) {
    StationSetup working = Station(0, 2, false).data.stationSetup;
    working.Reset();
    // Code 1 is the method listed as "No Slip". The percentage of 0 is there to be replaced: the
    // dialog shows 20 and OK writes 20 back into working.
    working.nFitTypeTop = 1;
    working.nEntireProfileTop = 2;
    working.nPercentageTop = 0;
    DlgStationProfileExtrapolation dlg(catalog, working, false, true, true);
    bool applyShown = true;
    std::string method, unit, percentage;
    const int result = Run(dlg, [&](ui::Dialog& d) {
        applyShown = d.IsItemVisible(DlgStationProfileExtrapolation::kApplyAll);
        method = d.GetItemString(DlgStationProfileExtrapolation::kTopMethod,
                                 d.GetCurSel(DlgStationProfileExtrapolation::kTopMethod));
        unit = d.GetItemText(DlgStationProfileExtrapolation::kTopUnit);
        percentage = d.GetItemText(DlgStationProfileExtrapolation::kTopPercentage);
        d.ClickItem(DlgStationProfileExtrapolation::kOk);
    });
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_FALSE(applyShown) << "hidden while connected";
    EXPECT_TRUE(dlg.ApplyToAll()) << "the choice handed in comes back";
    EXPECT_EQ(method, "No Slip");
    EXPECT_EQ(unit, "%");
    EXPECT_EQ(percentage, "20");
    EXPECT_EQ(working.nFitTypeTop, 1);
    EXPECT_EQ(working.nEntireProfileTop, 2);
    EXPECT_EQ(working.nPercentageTop, 20) << "0 percent is saved as 20";

    // Open water forces (1, 0).
    DlgStationProfileExtrapolation open(catalog, working, true, false, false);
    // Reuses working as the first dialog left it, with nEntireProfileTop at 2, so the 0 afterwards
    // can only come from this OK.
    Run(open, [](ui::Dialog& d) { d.ClickItem(DlgStationProfileExtrapolation::kOk); });
    EXPECT_EQ(working.nEntireProfileTop, 0);
}

TEST_F(StationEntryDialogsTest, SmallSettingsDialogs) {
    AppSettings settings;
    DlgStationAppSettings app(catalog, settings);
    Run(app, [](ui::Dialog& d) { d.ClickItem(DlgStationAppSettings::kOk); });
    EXPECT_EQ(app.Notified(), 0) << "unchanged settings send no notification";

    DlgStationSiteInformation site(model.siteInfo, 150);
    std::string typed;
    Run(site, [&](ui::Dialog& d) {
        // The text is typed and not set, so it passes through the edit box's limit: of 40
        // characters 20 remain.
        d.TypeItemText(1091, std::string(40, 'n'));  // Station Number: 20 characters
        typed = d.GetItemText(1091);
    });
    EXPECT_EQ(typed.size(), 20u) << "the row's edit box is limited";

    // Filled with other texts first, so that "Not Loaded" afterwards must have been written by the
    // dialog.
    std::string compass = "x", systemTest = "y";
    DlgStationResults results(compass, systemTest);
    Run(results, [](ui::Dialog& d) { d.ClickItem(DlgStationResults::kOk); });
    EXPECT_EQ(compass, "Not Loaded");
    EXPECT_EQ(systemTest, "Not Loaded");

    // The quality is stored before the dialog is built, which then has to open on it. The list
    // position is the stored number itself: 3 opens as entry 3, and choosing entry 4 stores 4.
    SaveQualityValues(model.setup, true, 3, 1.5, 2.0);
    DlgStationQualitySettings quality(catalog, model.setup, false);
    int shown = -1;
    std::string temperatureLabel;
    Run(quality, [&](ui::Dialog& d) {
        shown = d.GetCurSel(DlgStationQualitySettings::kQuality);
        temperatureLabel = d.GetItemText(DlgStationQualitySettings::kTemperatureLabel);
        d.SetCurSel(DlgStationQualitySettings::kQuality, 4);
        d.ClickItem(DlgStationQualitySettings::kOk);
    });
    EXPECT_EQ(shown, 3) << "Good";
    EXPECT_EQ(temperatureLabel, catalog.unitSystem != 0 ? "Water Temperature (degC)" : "Water Temperature (degF)");
    // Starts at 0, so a read that leaves it untouched fails the comparison with 4.
    double raw = 0;
    model.setup.GetRawValue(kQualitySetupQuality, raw);
    EXPECT_EQ(raw, 4) << "Excellent";
}

}  // namespace
}  // namespace tessaro
