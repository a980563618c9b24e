// The station dialog's depth picture and the measurement dialogs on the offscreen
// platform: the picture rendered to a PNG with each mark where the layout puts it (none
// for the transducer below the ice in open water), the focus moving the mark in the
// station dialog; the results dialog that only its buttons close; the system settings
// rows without an instrument and with firmware 102, the tagline azimuth closed without
// measuring, and the transmit power set only after a stored OK.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "stationary/catalogue/station_model.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/processing/station_depth_picture.h"
#include "stationary/ui/dlg_station_entry.h"
#include "stationary/ui/dlg_station_results.h"
#include "stationary/ui/dlg_station_system.h"
#include "stationary/ui/station_depth_window.h"
#include "tests/support/temp_folder.h"

// Qt last: its keyword macros must not meet the project headers.
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include "platform/ui/ui_private.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// Tests for a strong red without asking for one exact shade. The white background 0xFFFFFFFF fails
// because its green and blue are 255, far above the limit of 80.
bool Reddish(ui::Color p) {
    const uint32_t r = (p.argb >> 16) & 0xFF, g = (p.argb >> 8) & 0xFF, b = p.argb & 0xFF;
    return r > 200 && g < 80 && b < 80;
}

// Runs the dialog; step acts on it once it is shown, then it is cancelled if still open.
template <class D>
auto StationMeasurementDialogsRunWith(D& dlg, std::function<void(ui::Dialog&)> step) {
    // The hook has to be in place before Run, which returns only when the dialog has ended. All
    // checks on the shown dialog therefore happen inside step.
    ui::SetDialogHook([step](ui::Dialog& d) {
        // Clearing the hook can destroy this lambda together with its captured step, so the step
        // is copied to a local first. The hook is cleared before the step runs, so the step can
        // set one of its own for a dialog opened from this one.
        const std::function<void(ui::Dialog&)> run = step;
        ui::SetDialogHook({});
        run(d);
        if (!d.Ended()) d.EndDialog(ui::kIdCancel);
    });
    return dlg.Run(nullptr);
}

// Sets the program's strings for one test and takes them back afterwards. The members are built
// before the constructor body runs and destroyed after the destructor body, so the hooks are gone
// while the catalogue and session still exist.
class StationMeasurementDialogsTest : public ::testing::Test {
protected:
    StationMeasurementDialogsTest() {
        SetProgramStringModule(&StationaryStringModule());
        LocalizerUi::InstallStringSource();
    }
    ~StationMeasurementDialogsTest() override {
        // The tests' hooks capture local variables by reference and outlive the test body, so they
        // must be dropped before the next test opens a dialog or a message box.
        ui::SetDialogHook({});
        ui::SetMessageBoxHook({});
        SetProgramStringModule(nullptr);
    }
    // Declared first because the catalogue and the session are both built with it; members are
    // destroyed in reverse, so it also outlives them.
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationSession session{&localizer};
};

TEST_F(StationMeasurementDialogsTest, TheDepthPictureDrawsEachMarkWhereTheLayoutPutsIt) {
    TempFolder folder;
    StationDepthValues v;
    // The depths grow in order, ice bottom 0.6, slush bottom 1.0, transducer 1.5, water 4.0, so
    // each span between two neighbours has a length that can be drawn.
    v.waterDepth = 4.0;
    v.iceThickness = 0.5;
    v.iceBottomDepth = 0.6;
    v.slushBottomDepth = 1.0;
    v.transducerDepth = 1.5;
    v.surface = kDepthIceAndSlush;
    const int w = 160, h = 260;
    // Mark 6 runs with surfaces 2, 1 and 0 and is expected hidden only with 0. Mark 0 stands for
    // no mark, even with surface 2, where the other six are drawn.
    struct Case {
        int mark, surface;
        bool shown;
    } cases[] = {{1, 2, true}, {2, 2, true}, {3, 2, true},  {4, 2, true}, {5, 2, true},
                 {6, 2, true}, {6, 1, true}, {6, 0, false}, {0, 2, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mark " << k.mark << " surface " << k.surface);
        StationDepthWindow window;
        v.mark = k.mark;
        v.surface = k.surface;
        window.SetValues(v);  // no window yet: stores only
        ui::Bitmap b(w, h, ui::Color(0xFFFFFFFF));
        {
            // The inner block ends the drawing before the bitmap is saved and its pixels are read.
            ui::Graphics g(b);
            window.DrawPicture(g, 0, 0, w, h);
        }
        const std::string png =
            folder.Path() + "/mark" + std::to_string(k.mark) + std::to_string(k.surface) + ".png";
        ASSERT_TRUE(b.SavePng(png));
        // The sampled positions come from the window's own layout, so the loop proves that the
        // drawing agrees with the layout. The layout's numbers are checked after the loop.
        const StationDepthLayout& l = window.Layout();
        EXPECT_EQ(l.markShown, k.shown);
        if (k.shown) {
            // Halfway between the two ends the sample stays clear of the mark's tips, whichever
            // end is the upper one.
            const int mid = int((l.markFrom + l.markTo) / 2);
            EXPECT_TRUE(Reddish(b.GetPixel(l.x25, mid))) << "the mark at x25, y " << mid;
        } else {
            int red = 0;
            // A hidden mark gives no place to sample, so the whole column is scanned; each reddish
            // pixel adds 1.
            for (int y = 0; y < h; ++y) red += Reddish(b.GetPixel(l.x25, y));
            EXPECT_EQ(red, 0) << "no mark anywhere in its column";
        }
    }
    // Mark 6 under ice spans from the bottom of the ice to the transducer; under ice
    // and slush from the bottom of the slush.
    v.mark = 6;
    v.surface = kDepthIce;
    StationDepthLayout l = LayoutStationDepth(v, 0, 0, w, h);
    EXPECT_EQ(l.markFrom, l.iceBottom);
    EXPECT_EQ(l.markTo, l.transducer);
    v.surface = kDepthIceAndSlush;
    l = LayoutStationDepth(v, 0, 0, w, h);
    EXPECT_EQ(l.markFrom, l.slushBottom);
    // The water surface near the top and the bottom near the lower edge, to scale.
    EXPECT_NEAR(l.surface, h * (4.0 - 4.4) / (-1.05 * 4.4), 1e-9);
    EXPECT_NEAR(l.bottom, h / 1.05, 1e-9);
    // Values left at their defaults carry no depth to scale by, so the range must come from a
    // fixed value instead.
    EXPECT_EQ(LayoutStationDepth({}, 0, 0, w, h).range[3], 5.0) << "no depth: a range of 5";
}

TEST_F(StationMeasurementDialogsTest, FocusMovesTheMarkExceptAtTheBankEdges) {
    // Control ids are turned into marks; an id without a mark, such as 1160, gives 0.
    EXPECT_EQ(StationDepthMarkOf(1305), 6);
    EXPECT_EQ(StationDepthMarkOf(1118), 1);
    EXPECT_EQ(StationDepthMarkOf(1160), 0);
    EXPECT_FALSE(StationDepthMarkFollowsFocus(1));
    EXPECT_FALSE(StationDepthMarkFollowsFocus(6));
    EXPECT_TRUE(StationDepthMarkFollowsFocus(2));

    StationModel model{catalog.SetupEntries(), &localizer};
    StationRecord edge, station;
    // The edge goes in first, so the station under test is the model's second entry, at index 1.
    edge.data.stationSetup.isEdge = 1;
    model.stations.Add(edge);
    station.data.stationSetup.midLocationInTNTHMM = 50000;
    // The transducer at 9000 lies below the ice bottom at 4000, which gives mark 6 a length.
    // Surface type 0 would not do, since mark 6 is hidden in open water.
    station.data.stationSetup.surfaceType = 1;
    station.data.stationSetup.iceThicknessInTNTHMM = 3000;
    station.data.stationSetup.iceDepthInTNTHMM = 4000;
    station.data.stationSetup.sensorDepthInTNTHMM = 9000;
    model.stations.Add(station);
    StationEntryContext context;
    StationRecord record = station;
    DlgStationEntry dlg(catalog, model, record, 1, kEntryStation, context);
    std::vector<int> marks;
    StationMeasurementDialogsRunWith(dlg, [&](ui::Dialog& d) {
        // The cast holds because the hook serves only the first dialog shown, which is dlg itself.
        auto& entry = static_cast<DlgStationEntry&>(d);
        d.FocusItem(DlgStationEntry::kBelowIce);
        // A focus change may reach the dialog as a queued event, so the queue is emptied before
        // the mark is read.
        ui::Application::Instance()->ProcessPendingEvents();
        marks.push_back(entry.Picture().Values().mark);
        marks.push_back(entry.Picture().Layout().markShown);
        d.FocusItem(1298);
        ui::Application::Instance()->ProcessPendingEvents();
        marks.push_back(entry.Picture().Values().mark);
    });
    // In order: mark 6 for the field below the ice, 1 for markShown being true, then mark 5 for
    // control 1298.
    EXPECT_EQ(marks, (std::vector<int>{6, 1, 5}));
}

TEST_F(StationMeasurementDialogsTest, OnlyAcceptAndRepeatCloseTheResults) {
    StationRecord edge;
    edge.data.stationSetup.isEdge = 1;
    session.Stations().Add(edge);
    StationRecord measured;
    measured.data.stationSetup.midLocationInTNTHMM = 40000;
    measured.data.movingResult.validCellCount = 12;
    session.Stations().Add(measured);
    // Both passes share the session, so their order counts: the flag of 0 after Repeat is checked
    // before Accept turns it to 1.
    struct Case {
        int button;
        int accepted;
    } cases[] = {{DlgStationMeasurementResults::kRepeat, 0},
                 {DlgStationMeasurementResults::kAccept, 1}};
    for (const Case& k : cases) {
        bool openAfterEscape = false;
        std::string caption;
        // AcceptStation creates and runs the dialog itself, so the hook is set here directly and
        // the dialog is reached only through its base class.
        ui::SetDialogHook([&](ui::Dialog& d) {
            ui::SetDialogHook({});
            caption = d.GetText();
            // A real key press goes through the native widget's own handling, where Qt dialogs
            // normally close on Escape. Whether it is still open must be read before the button
            // ends it.
            QTest::keyClick(ui::NativeWidget(d), Qt::Key_Escape);
            openAfterEscape = !d.Ended();
            d.ClickItem(k.button);
        });
        EXPECT_EQ(AcceptStation(nullptr, catalog, session), k.accepted);
        EXPECT_TRUE(openAfterEscape) << "Escape leaves the results open";
        EXPECT_EQ(caption, "Measurement Results");
        EXPECT_EQ(session.Stations().Last()->data.stationSetup.isStationMeasurement, k.accepted);
    }
}

TEST_F(StationMeasurementDialogsTest, SystemSettingsRowsFollowTheInstrument) {
    struct Case {
        const char* legend;
        StationSystemContext context;
        bool depthShown, getEnabled, soundEnabled;
    } cases[] = {
        {"no instrument", {}, false, false, true},
        {"firmware 103", {.connected = true, .firmwareVersion = 103}, true, true, true},
        {"firmware 102", {.connected = true, .firmwareVersion = 102}, true, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.legend);
        DlgStationSystemSettings dlg(catalog, session, k.context, {});
        // radioShown starts as true, so the check for a hidden radio row fails if the step never
        // runs.
        bool depthShown = false, getEnabled = false, soundEnabled = false, radioShown = true;
        StationMeasurementDialogsRunWith(dlg, [&](ui::Dialog& d) {
            depthShown = d.IsItemVisible(station_system_ctl::kDepth);
            // Both buttons must be enabled for true; an expected false is already met when one of
            // them is disabled.
            getEnabled = d.IsItemEnabled(station_system_ctl::kGetAzimuth) &&
                         d.IsItemEnabled(station_system_ctl::kGetLine);
            soundEnabled = d.IsItemEnabled(station_system_ctl::kTemperatureCheck) &&
                           d.IsItemEnabled(station_system_ctl::kSpeedCheck);
            radioShown = d.IsItemVisible(station_system_ctl::kRadioHigh);
        });
        EXPECT_EQ(depthShown, k.depthShown);
        EXPECT_EQ(getEnabled, k.getEnabled);
        EXPECT_EQ(soundEnabled, k.soundEnabled);
        EXPECT_FALSE(radioShown) << "no radio";
    }
}

TEST_F(StationMeasurementDialogsTest, TaglineClosedWithoutMeasuringWritesZero) {
    // No connection: Start warns and the button keeps "Start"; Close returns 0.
    DlgStationSystemSettings dlg(catalog, session, {.connected = true, .firmwareVersion = 110}, {});
    std::string azimuth, button, warning;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        warning = r.text;
        return ui::kIdOk;
    });
    StationMeasurementDialogsRunWith(dlg, [&](ui::Dialog& d) {
        // A value other than zero goes in first, so that the 0.0 read later proves the field was
        // overwritten.
        d.SetItemText(station_system_ctl::kAzimuth, "45.0");
        // This hook must be set before the click below, which returns only after the inner dialog
        // has closed; the azimuth is then read from the outer one.
        ui::SetDialogHook([&](ui::Dialog& t) {
            ui::SetDialogHook({});
            t.ClickItem(DlgTaglineAzimuth::kStartStop);
            button = t.GetItemText(DlgTaglineAzimuth::kStartStop);
            t.ClickItem(DlgTaglineAzimuth::kClose);
        });
        d.ClickItem(station_system_ctl::kGetAzimuth);
        azimuth = d.GetItemText(station_system_ctl::kAzimuth);
    });
    EXPECT_EQ(warning, "Please check the connection and try again");
    EXPECT_EQ(button, "Start");
    EXPECT_EQ(azimuth, "0.0");
    EXPECT_EQ(dlg.LastAzimuth(), 0.0);
}

TEST_F(StationMeasurementDialogsTest, TheTransmitPowerIsSetOnlyAfterAStoredOk) {
    struct Case {
        const char* azimuth;
        std::vector<int> powers;
        int result;
    } cases[] = {{"360.1", {}, ui::kIdCancel}, {"90", {kRadioPowerHigh}, ui::kIdOk}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.azimuth);
        std::vector<int> powers;
        StationSystemHooks hooks;
        hooks.setTransmitPower = [&](int p) { powers.push_back(p); };
        // The radio row is hidden without a radio, so the context has to report one before the
        // high level can be chosen.
        DlgStationSystemSettings dlg(catalog, session, {.radio = true}, hooks);
        std::vector<std::string> boxes;
        // Set anew in each pass because it captures that pass's boxes; the fixture's destructor
        // drops the last one.
        ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return ui::kIdOk;
        });
        const int result = StationMeasurementDialogsRunWith(dlg, [&](ui::Dialog& d) {
            d.SetItemText(station_system_ctl::kAzimuth, k.azimuth);
            d.SetItemText(station_system_ctl::kSalinity, "0");
            d.ClickItem(station_system_ctl::kRadioHigh);
            d.ClickItem(DlgStationSystemSettings::kOk);
        });
        EXPECT_EQ(result, k.result);
        EXPECT_EQ(powers, k.powers);
        if (k.powers.empty()) {
            EXPECT_EQ(boxes, std::vector<std::string>{"Tagline Azimuth must be between 0 and 360"});
        }
    }
}

}  // namespace
}  // namespace tessaro
