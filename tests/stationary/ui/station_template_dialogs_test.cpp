// The station template editor and the location dialog on the offscreen platform: the
// controls follow the model, typing one transducer depth updates the other once, and
// refusals come as warning boxes that keep what was typed.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/dialog_hooks.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/ui/dlg_station_location.h"
#include "stationary/ui/dlg_station_template.h"
#include "tests/platform/ui/ui_test_main.h"
#include "tests/support/lsan_qt.inc"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Registering during static initialisation puts the environment in place before the tests run.
// GoogleTest takes ownership of the object, so nothing here deletes it, and the variable exists
// only to make the call happen.
[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new ui_test::AppEnvironment);

// Locations and depths are stored as integers, 10000 to one displayed unit: 100000 shows as
// "10.00", and the 8000 given to each station here is a depth of 0.80.
StationRecord Planned(int32_t location, bool edge) {
    StationRecord r;
    // Zeroing the whole record gives the fields a test does not set a known value, such as surface
    // type 0 and ice depth 0.
    std::memset(static_cast<void*>(&r.data), 0, sizeof r.data);
    r.data.stationSetup.midLocationInTNTHMM = location;
    r.data.stationSetup.sensorDepthInTNTHMM = 8000;
    r.data.stationSetup.isEdge = edge ? 1 : 0;
    return r;
}

class StationDialogsTest : public ::testing::Test {
protected:
    StationDialogsTest() {
        SetProgramStringModule(&StationaryStringModule());
        LocalizerUi::InstallStringSource();
    }
    // The hooks outlive a single test and the message box ones capture this, so they are cleared
    // before the fixture goes away.
    ~StationDialogsTest() override {
        ui::SetDialogHook({});
        ui::SetMessageBoxHook({});
        SetProgramStringModule(nullptr);
    }
    // Runs the editor on the stations; step acts on it once it is shown.
    int RunEditor(std::vector<StationRecord>& stations, std::function<void(ui::Dialog&)> step) {
        ui::SetDialogHook([step](ui::Dialog& d) {
            // Clearing the hook on the next line can destroy the closure that is running, and its
            // captured step with it, so the step is copied to the stack first. The hook is cleared
            // so that a dialog opened by the step does not run the step again.
            const std::function<void(ui::Dialog&)> run = step;
            ui::SetDialogHook({});
            run(d);
            // A step that leaves the editor open would keep Run from returning. Cancelling here is
            // also why a refused save ends in kIdCancel.
            if (!d.Ended()) d.EndDialog(ui::kIdCancel);
        });
        DlgStationTemplate dlg(catalog, stations);
        return dlg.Run(nullptr);
    }

    // The catalog is built from the localizer, so this member has to stay declared before it.
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    std::vector<std::string> boxes;
};

}  // namespace

TEST_F(StationDialogsTest, ANewTemplateRefusesToSaveWithoutAnEndEdge) {
    std::vector<StationRecord> stations{Planned(0, false)};
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return ui::kIdOk;
    });
    const int result = RunEditor(stations, [](ui::Dialog& d) {
        EXPECT_TRUE(d.IsItemVisible(DlgStationTemplate::kAdd));
        EXPECT_FALSE(d.IsItemVisible(DlgStationTemplate::kPrevious));
        EXPECT_FALSE(d.IsItemVisible(DlgStationTemplate::kEndEdge));
        EXPECT_TRUE(d.IsItemVisible(DlgStationTemplate::kBank));
        // The only station is no edge, so the save is refused with one box and the editor stays
        // open.
        d.ClickItem(DlgStationTemplate::kSaveClose);
        EXPECT_FALSE(d.Ended());
    });
    EXPECT_EQ(result, ui::kIdCancel);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Enter end edge information");
}

TEST_F(StationDialogsTest, TypingTheDepthUpdatesTheDepthBelowIceOnceAndSaveStoresIt) {
    std::vector<StationRecord> stations{Planned(0, true), Planned(100000, false),
                                        Planned(200000, true)};
    // The middle station lies under ice 0.30 thick (3000 / 10000), which makes the two depth
    // fields differ.
    stations[1].data.stationSetup.surfaceType = 1;
    stations[1].data.stationSetup.iceDepthInTNTHMM = 3000;
    const int result = RunEditor(stations, [](ui::Dialog& d) {
        // One step back from the last station, at 20.00, reaches the middle one at 10.00.
        d.ClickItem(DlgStationTemplate::kPrevious);
        EXPECT_EQ(d.GetItemText(1054), "10.00");
        // With the old text selected, typing replaces it instead of adding to it.
        d.SelectAllItemText(1298);
        d.TypeItemText(1298, "1.25");
        // 1.25 less the ice depth of 0.30 leaves 0.950 below the ice.
        EXPECT_EQ(d.GetItemText(1305), "0.950");
        EXPECT_EQ(d.GetItemText(1298), "1.25") << "the echo of the recomputed field is swallowed";
        d.ClickItem(DlgStationTemplate::kSaveClose);
    });
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(stations[1].data.stationSetup.sensorDepthInTNTHMM, 12500u);
}

TEST_F(StationDialogsTest, TheLocationDialogRefusesAnExistingStationAndAnswersTheRawLocation) {
    const std::vector<StationRecord> stations{Planned(0, true), Planned(100000, false),
                                              Planned(200000, true)};
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.caption);
        return ui::kIdOk;
    });
    ui::SetDialogHook([](ui::Dialog& d) {
        ui::SetDialogHook({});
        EXPECT_EQ(d.GetItemText(DlgStationLocation::kLocation), "0");
        // 10.04 is 100400 raw, not equal to the station at 100000, yet it is refused: a location
        // merely close to an existing station counts as taken.
        d.SetItemText(DlgStationLocation::kLocation, "10.04");
        d.ClickItem(DlgStationLocation::kOk);
        EXPECT_FALSE(d.Ended());
        EXPECT_EQ(d.GetItemText(DlgStationLocation::kLocation), "10.04");
        // 5.5 lies well between the stations at 0 and 10.00, so it is accepted and comes back as
        // 5.5 x 10000 = 55000.
        d.SetItemText(DlgStationLocation::kLocation, "5.5");
        d.ClickItem(DlgStationLocation::kOk);
    });
    DlgStationLocation dlg(catalog, stations, 1);
    EXPECT_EQ(dlg.Run(nullptr), ui::kIdOk);
    EXPECT_EQ(dlg.Location(), 55000);
    // One box in total: the refusal raised it and the accepted location raised none.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Warning");
}

}  // namespace tessaro
