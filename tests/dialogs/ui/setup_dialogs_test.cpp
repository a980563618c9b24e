// The measurement set-up dialogs headless, each driven through its controls by a
// dialog hook over a session of a file: refused entries keep the dialog open with
// nothing stored, the layout decides which controls show, the screening distance
// follows the depth, the site fields' limits (the typed text comes back after the
// message), Cancel cancels.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/system_settings_model.h"
#include "dialogs/ui/dlg_edge.h"
#include "dialogs/ui/dlg_session_choices.h"
#include "dialogs/ui/dlg_site_information.h"
#include "dialogs/ui/dlg_system_settings.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "records/zts_types.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Reads one set-up field by its numeric id and returns it as a double. A failed lookup is recorded
// by EXPECT_TRUE, which does not stop the function, so the caller then carries on with whatever a
// value that was never filled converts to.
double Get(Session& s, int32_t id, const char* unit = nullptr) {
    ZtsValue v;
    EXPECT_TRUE(s.Transect().setup.GetValue(id, v, unit));
    return v.ToDouble();
}

// Gives a test its own localizer, catalog, session and owner window, so nothing stored by one test
// is seen by the next. Dialogs run against the session, and the tests then read the session back
// with Get.
class SetupDialogsTest : public ::testing::Test {
protected:
    SetupDialogsTest() {
        localizer.SetLanguage(0);
        // Without this hook a refused entry would wait for a user. It answers OK at once and keeps
        // the text and caption, so a test can compare the whole list of messages.
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            captions.push_back(r.caption);
            return ui::kIdOk;
        });
        owner.Create(nullptr, {0, 0, 400, 300}, "owner", ui::kStyleCaption);
        // The layout number decides which controls and limits the dialogs use. The tests that need
        // the 150 layout set it themselves before they construct the dialog.
        session.SystemInfo().definitionVersion = 160;
    }
    ~SetupDialogsTest() override {
        // The message box hook holds this fixture's address, so it has to go before the members
        // do. The events left by destroying the owner are then handled while the members still
        // exist.
        ui::ClearTestHooks();
        owner.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
    }
    // Arms the steps for the next dialog only, so a test calls this again before a further Run.
    // The steps have to end the dialog themselves, by an accepted OK or by Cancel, for Run to
    // return.
    void Hook(std::function<void(ui::Dialog&)> steps) {
        ui::SetDialogHook([steps](ui::Dialog& d) {
            // Clearing the hook destroys the lambda that is running, together with its captured
            // steps, so they are copied to the stack first. The hook is cleared before the steps
            // run, so that it does not fire again for a dialog they open.
            const std::function<void(ui::Dialog&)> run = steps;
            ui::SetDialogHook({});
            run(d);
        });
    }

    // Declared ahead of the catalog, which is built from it: members are constructed in the order
    // of their declaration.
    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Session session{u"/data/river.tsd", u"river", nullptr, nullptr};
    ui::Window owner;
    // One entry is added to both for a message box, so the same index in the two lists belongs to
    // the same box.
    std::vector<std::string> messages, captions;
};

TEST_F(SetupDialogsTest, SystemSettingsRefusesGpsTrackWithXyzAndStaysOpen) {
    // The reference for the last check: 1.5 is typed before the first refused OK, and the depth
    // must still have its old value after Cancel.
    const double depthBefore = Get(session, 20009, "m");
    bool keystepEnabled = true, stillOpen = false;
    Hook([&](ui::Dialog& d) {
        keystepEnabled =
            d.IsItemEnabled(system_settings_ctl::kKeystep);  // a file: no Keystep change
        d.SetCurSel(system_settings_ctl::kTrack, 3);         // GPS-VTG
        d.SetCurSel(system_settings_ctl::kCoord, 1);         // XYZ
        d.SetItemText(system_settings_ctl::kDepth, "1.5");
        d.ClickItem(DlgSystemSettings::kOk);
        stillOpen = d.IsVisible();
        // The second round gets past the track check by moving the coordinate list to entry 2, so
        // the salinity is the only thing left to refuse: 45.1 is just over the limit of 45.
        d.SetItemText(system_settings_ctl::kSalinity, "45.1");
        d.SetCurSel(system_settings_ctl::kCoord, 2);
        d.ClickItem(DlgSystemSettings::kOk);
        // Both OK clicks were refused, so only this ends the dialog and gives Run its kIdCancel.
        d.ClickItem(DlgSystemSettings::kCancel);
    });
    DlgSystemSettings dlg(catalog, session, 1, false);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdCancel);
    EXPECT_FALSE(keystepEnabled);
    EXPECT_TRUE(stillOpen);
    // The exact list also proves that a refused OK shows one message and no more.
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "GPS track references can only be selected with ENU coordinate system.",
                            "Salinity must be between 0 and 45"}));
    EXPECT_EQ(captions.front(), "Invalid data entry");
    EXPECT_DOUBLE_EQ(Get(session, 20009, "m"), depthBefore);
}

TEST_F(SetupDialogsTest, SystemSettingsStoresAndTheDepthMovesTheScreeningDistance) {
    session.markerPresent = 1;
    // The marker value is what separates the two distances: with 0.5 here, a typed depth of 0.30
    // is expected to give a screening distance of 0.80.
    session.markerValue = 0.5;
    session.SystemInfo().texts[3] = "TQ-K4";
    std::string screening;
    bool radioShown = true;
    Hook([&](ui::Dialog& d) {
        radioShown = d.IsItemVisible(system_settings_ctl::kRadioHigh);
        d.SetItemText(system_settings_ctl::kDepth, "0.30");
        // Read before OK is clicked, so it shows that the field follows the depth as soon as the
        // depth changes and not only when the values are stored.
        screening = d.GetItemText(system_settings_ctl::kScreening);
        // The upper limit itself is accepted, while 45.1 is refused in the test above.
        d.SetItemText(system_settings_ctl::kSalinity, "45");
        d.ClickItem(DlgSystemSettings::kOk);
    });
    DlgSystemSettings dlg(catalog, session, 1, false);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdOk);
    EXPECT_FALSE(radioShown);  // no radio link
    EXPECT_EQ(screening, "0.80");
    EXPECT_TRUE(messages.empty());
    // These read the session after the dialog has closed, so they check what OK stored and not
    // what the controls showed.
    EXPECT_NEAR(Get(session, 20009, "m"), 0.30, 1e-6);
    EXPECT_NEAR(Get(session, 20010, "m"), 0.80, 1e-6);
    EXPECT_NEAR(Get(session, 20008, "ppt"), 45, 1e-6);
}

TEST_F(SetupDialogsTest, HighPowerOnARadioLinkIsAppliedOnceAfterTheDialog) {
    SystemConnection connection(session.Client(), session.SystemInfo());
    session.SetConnection(&connection);
    bool lowChecked = false;
    Hook([&](ui::Dialog& d) {
        lowChecked = d.IsItemChecked(system_settings_ctl::kRadioLow);
        d.ClickItem(system_settings_ctl::kRadioHigh);
        d.ClickItem(DlgSystemSettings::kOk);
    });
    // The last argument is true here for the radio link; with false, as in the test above, the
    // radio buttons are hidden.
    DlgSystemSettings dlg(catalog, session, 1, true);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdOk);
    EXPECT_TRUE(lowChecked);
    EXPECT_EQ(dlg.ChosenRadioLevel(), 22);
    EXPECT_EQ(session.radioTransmitPower, 22);
    // The same level again: the session has nothing to send.
    EXPECT_EQ(session.SetRadioTransmitPower(22, true), 0);
    // The connection is a local and is destroyed before the fixture's session, so the session must
    // let go of its pointer first.
    session.SetConnection(nullptr);
}

TEST_F(SetupDialogsTest, EdgeInputsOnAFileRefuseZeroDistancesAndHideNoGaugeAbove150) {
    bool gaugeShown = false, autoEnabled = true;
    Hook([&](ui::Dialog& d) {
        gaugeShown = d.IsItemVisible(DlgEdgeSettings::kStartGauge);
        autoEnabled = d.IsItemEnabled(DlgEdgeSettings::kAutoEdge);  // a file
        // A zero on one side is enough for a refusal. The dialog stays open, and the second OK
        // succeeds once both distances are above zero.
        d.SetItemText(DlgEdgeSettings::kLeftDistance, "0");
        d.ClickItem(DlgEdgeSettings::kOk);
        d.SetItemText(DlgEdgeSettings::kLeftDistance, "3");
        d.SetItemText(DlgEdgeSettings::kRightDistance, "4");
        d.SetItemText(DlgEdgeSettings::kStartGauge, "1.25");
        d.ClickItem(DlgEdgeSettings::kOk);
    });
    DlgEdgeSettings dlg(catalog, session);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdOk);
    EXPECT_TRUE(gaugeShown);
    EXPECT_FALSE(autoEnabled);
    EXPECT_EQ(messages, std::vector<std::string>{"Edge distance must be greater than zero."});
    EXPECT_EQ(captions.front(), "Input Error");
    EXPECT_NEAR(Get(session, 20011, "m"), 3, 1e-6);
    // The gauge height is stored scaled by 10000: the typed 1.25 comes back as 12500, even when
    // the field is asked for in metres.
    EXPECT_NEAR(Get(session, 20052, "m"), 12500, 1e-6);

    // A 150-byte layout shows no gauge control.
    session.SystemInfo().definitionVersion = 150;
    Hook([&](ui::Dialog& d) {
        // The variable is still true from the first half, so the final EXPECT_FALSE also fails if
        // these steps never ran.
        gaugeShown = d.IsItemVisible(DlgEdgeSettings::kStartGauge) ||
                     d.IsItemVisible(DlgEdgeSettings::kGaugeGroup);
        d.ClickItem(DlgEdgeSettings::kCancel);
    });
    DlgEdgeSettings old(catalog, session);
    EXPECT_EQ(old.Run(&owner), ui::kIdCancel);
    EXPECT_FALSE(gaugeShown);
}

TEST_F(SetupDialogsTest, TheEndEdgeShowsTheBankOppositeTheStartEdgeFixed) {
    ZtsValue right;
    right.SetWord(1);
    // The start edge is set to bank 1, so the end edge, chosen by the false passed to DlgEdge,
    // must show bank 0.
    session.Transect().setup.SetValue(20001, right);
    // Both start with values the checks below reject, so a hook that never ran cannot pass for a
    // correct dialog.
    int bank = -1;
    bool bankEnabled = true;
    Hook([&](ui::Dialog& d) {
        bank = d.GetCurSel(DlgEdge::kBank);
        bankEnabled = d.IsItemEnabled(DlgEdge::kBank);
        d.SetItemText(DlgEdge::kDistance, "2");
        d.ClickItem(DlgEdge::kOk);
    });
    DlgEdge dlg(catalog, session, false);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdOk);
    EXPECT_EQ(bank, 0);
    EXPECT_FALSE(bankEnabled);
    EXPECT_NEAR(Get(session, 20011, "m"), 2, 1e-6);
    // The bank shown for the end edge is derived from this field, and OK must not write the 0 it
    // shows back over the 1.
    EXPECT_EQ(Get(session, 20001), 1);
}

TEST_F(SetupDialogsTest, CompositeTracksAreRefusedWithTheFileNameAndStillOk) {
    ZtsValue off;
    off.SetByte(0);
    session.Transect().setup.SetValue(20042, off);
    // This flag is what brings the refusal. Unlike the refusals above, the dialog still closes
    // with OK; only the warning and the unchanged field 20042 tell that the choice was dropped.
    session.smbaCorrectionApplied = 1;
    Hook([&](ui::Dialog& d) {
        d.SetCurSel(DlgCompositeTracks::kCombo, 1);
        d.ClickItem(DlgCompositeTracks::kOk);
    });
    DlgCompositeTracks dlg(catalog, session, nullptr);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdOk);
    // An ASSERT, because the next checks index the first message and must not run on an empty
    // list.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("The river file /data/river.tsd has moving bed correction"),
              std::string::npos);
    EXPECT_EQ(captions[0], "Warning");
    EXPECT_EQ(Get(session, 20042), 0);
}

TEST_F(SetupDialogsTest, DebugSampleShowsOneBasedNumbers) {
    std::string shown;
    Hook([&](ui::Dialog& d) {
        shown = d.GetItemText(DlgDebugSample::kNumber);
        d.SetItemText(DlgDebugSample::kNumber, "0");
        d.ClickItem(ui::kIdOk);
    });
    DlgDebugSample dlg(0);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdOk);
    EXPECT_EQ(shown, "0");
    EXPECT_EQ(dlg.Number(), 0);
}

TEST_F(SetupDialogsTest, SiteNameLimitAndCancelKeepTheSessionsFields) {
    session.SystemInfo().definitionVersion = 150;
    std::string label, kept;
    Hook([&](ui::Dialog& d) {
        label = d.GetItemText(1089);
        // Typed only to be thrown away: after Cancel the station number must still be empty.
        d.SetItemText(1091, "0042");
        d.FocusItem(1088);
        // The limit is exclusive: under the 150 layout 25 characters bring the message, and the 24
        // used further down are accepted. The refused text stays in the field to be shortened.
        d.TypeItemText(1088, std::string(25, 'a'));
        kept = d.GetItemText(1088);
        d.ClickItem(DlgSiteInformation::kCancel);
    });
    DlgSiteInformation dlg(session);
    EXPECT_EQ(dlg.Run(&owner), ui::kIdCancel);
    EXPECT_EQ(label, "Site Name(25 Chars)");
    EXPECT_EQ(messages, std::vector<std::string>{"Site Name must be less than 25 characters"});
    EXPECT_EQ(kept, std::string(25, 'a'));
    std::u16string station;
    // The layout passed here has to match the one the session was given above, as the dialog
    // stored the field under it.
    session.Transect().siteInfo.GetField(kSiteStationNumber, station, 150);
    EXPECT_TRUE(station.empty());  // Cancel cancels

    Hook([&](ui::Dialog& d) {
        d.SetItemText(1088, std::string(24, 'b'));
        d.ClickItem(DlgSiteInformation::kOk);
    });
    DlgSiteInformation ok(session);
    EXPECT_EQ(ok.Run(&owner), ui::kIdOk);
    std::u16string name;
    session.Transect().siteInfo.GetField(kSiteName, name, 150);
    EXPECT_EQ(name, std::u16string(24, u'b'));

    session.SystemInfo().definitionVersion = 160;
    Hook([&](ui::Dialog& d) {
        // Overwrites the label of the first dialog, so the check below sees the new limit of 50
        // only if this dialog really showed it.
        label = d.GetItemText(1089);
        d.ClickItem(DlgSiteInformation::kCancel);
    });
    DlgSiteInformation longer(session);
    longer.Run(&owner);
    EXPECT_EQ(label, "Site Name(50 Chars)");
}

}  // namespace
}  // namespace tessaro
