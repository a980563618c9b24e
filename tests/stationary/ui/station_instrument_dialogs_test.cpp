// The stationary compass calibration dialog and the GPS projection line dialog on the
// offscreen platform: the folded pitch and roll, the seconds label and the bar's colours,
// the graphs' ranges, a run against the simulated instrument's gate compass that stops
// itself at 120 values with the warning after the result; the projection line's stored
// points, the question on OK with one point, and its opening from the system settings'
// "Get Projection Line".
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "compass/compass_cal_display.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "plot/ui/beam_check_handler.h"
#include "plot/ui/discharge_series_handler.h"
#include "stationary/catalogue/station_parameter_catalog.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/measurement/station_session.h"
#include "stationary/measurement/station_system_settings.h"
#include "stationary/ui/dlg_projection_line.h"
#include "stationary/ui/dlg_station_compass.h"
#include "stationary/ui/dlg_station_system.h"
#include "stationary/ui/station_catalog_relay.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_compass_instrument.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

template <class D>
auto StationInstrumentDialogsRunWith(D& dlg, std::function<void(ui::Dialog&)> step) {
    ui::SetDialogHook([step](ui::Dialog& d) {
        const std::function<void(ui::Dialog&)> run = step;
        ui::SetDialogHook({});
        run(d);
        if (!d.Ended()) d.EndDialog(ui::kIdCancel);
    });
    return dlg.Run(nullptr);
}

class StationInstrumentDialogsTest : public ::testing::Test {
protected:
    StationInstrumentDialogsTest() {
        SetProgramStringModule(&StationaryStringModule());
        LocalizerUi::InstallStringSource();
    }
    ~StationInstrumentDialogsTest() override {
        ui::SetDialogHook({});
        ui::SetMessageBoxHook({});
        SetProgramStringModule(nullptr);
    }
    Localizer localizer;
    StationParameterCatalog catalog{localizer, 0};
    StationSession session{&localizer};
    TempFolder documents;
};

TEST_F(StationInstrumentDialogsTest, TheCompassDialogFoldsTiltCountsSecondsAndColoursItsBar) {
    SteppingWaitClock clock(1001);  // every reading a second after the last
    CompassCalRunContext context;
    context.clock = &clock;
    context.documentsFolder = documents.Path();
    DlgStationCompass dlg(context, catalog);
    StationInstrumentDialogsRunWith(dlg, [&](ui::Dialog&) {
        EXPECT_EQ(dlg.GetItemText(DlgStationCompass::kResultText)
                      .rfind("Calibration Recommendations:", 0),
                  0u);
        EXPECT_FALSE(dlg.IsItemVisible(DlgStationCompass::kSecondsLabel));
        EXPECT_EQ(dlg.GetItemText(DlgStationCompass::kStartStop), "Start");
        dlg.CalibrationRun().ClearSeries();
        // A pitch of 100 shows -80.0, a roll of -95 85.0; both are kept folded.
        dlg.ShowAngles(5, 100, -95);
        EXPECT_EQ(dlg.GetItemText(DlgStationCompass::kValues[1]), "-80.0");
        EXPECT_EQ(dlg.GetItemText(DlgStationCompass::kValues[2]), "85.0");
        EXPECT_EQ(dlg.CalibrationRun().Series().pitch.back(), -80);
        const std::string one = dlg.GetItemText(DlgStationCompass::kSecondsLabel);
        dlg.ShowAngles(5, 100, -95);
        EXPECT_EQ(dlg.GetItemText(DlgStationCompass::kSecondsLabel), "2 seconds");
        EXPECT_EQ(one.substr(one.size() - 7), " second");

        struct Bar {
            size_t count;
            uint32_t argb;
        };
        const Bar bars[] = {{60, CompassCalSeconds::kRed},
                            {61, CompassCalSeconds::kGreen},
                            {112, CompassCalSeconds::kRed},
                            {113, CompassCalSeconds::kGreen}};
        for (const Bar& b : bars) {
            while (dlg.CalibrationRun().Series().Count() < b.count) dlg.ShowAngles(5, 100, -95);
            EXPECT_EQ(dlg.GetItemBarColor(DlgStationCompass::kProgress).argb, b.argb) << b.count;
            EXPECT_EQ(dlg.GetPos(DlgStationCompass::kProgress), int(b.count));
        }
        // Equal positive values range from 0 (then the 5 percent margins), so do the folded
        // rolls of 85; the graphs grow upwards.
        ASSERT_NE(dlg.Graph(0), nullptr);
        EXPECT_DOUBLE_EQ(dlg.Graph(0)->yRange().first, 5.25);
        EXPECT_DOUBLE_EQ(dlg.Graph(0)->yRange().second, -0.25);
        EXPECT_DOUBLE_EQ(dlg.Graph(0)->xRange().first, 0);
        EXPECT_DOUBLE_EQ(dlg.Graph(0)->xRange().second, 112);
        EXPECT_EQ(dlg.Graph(0)->GetGraph()->GetXAxis().title(), u"Duration in seconds");
    });
}

TEST_F(StationInstrumentDialogsTest, ASeriesOfZerosRangesFrom0To1) {
    CompassCalRunContext context;
    DlgStationCompass dlg(context, catalog);
    StationInstrumentDialogsRunWith(dlg, [&](ui::Dialog&) {
        ASSERT_NE(dlg.Graph(1), nullptr);
        dlg.Graph(1)->SetValues({0, 0, 0});
        EXPECT_DOUBLE_EQ(dlg.Graph(1)->yRange().first, 1.05);
        EXPECT_DOUBLE_EQ(dlg.Graph(1)->yRange().second, -0.05);
        // A range change of its left parameter redraws it; the text is only passed on.
        dlg.Graph(1)->SetValues({2, 2});
        EXPECT_EQ(catalog.Notify(kUiRangeChanged, 10002, u"ignored"), 0);
        EXPECT_DOUBLE_EQ(dlg.Graph(1)->yRange().first, 2.1);
    });
}

TEST_F(StationInstrumentDialogsTest, ARunStopsItselfAt120ValuesAndWarnsAfterTheResult) {
    TextCompassInstrument rig;
    ASSERT_NO_FATAL_FAILURE(rig.Start(203));
    SteppingWaitClock clock(1001);
    CompassCalRunContext context;
    context.connection = rig.connection.get();
    context.link = rig.session->SerialPort();
    context.setup = &rig.session->Transect().setup;
    context.serial = "SN42";
    context.systemVersion = 202;
    context.documentsFolder = documents.Path();
    context.clock = &clock;
    DlgStationCompass dlg(context, catalog);
    std::vector<std::string> boxes;
    std::string resultAtWarning;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.caption + ": " + r.text);
        resultAtWarning = dlg.GetItemText(DlgStationCompass::kResultText);
        return ui::kIdOk;
    });
    bool stopped = false;
    StationInstrumentDialogsRunWith(dlg, [&](ui::Dialog& d) {
        d.ClickItem(DlgStationCompass::kStartStop);
        ASSERT_TRUE(dlg.Running()) << "the run did not start";
        EXPECT_EQ(dlg.GetItemText(DlgStationCompass::kStartStop), "Stop");
        EXPECT_TRUE(dlg.IsItemVisible(DlgStationCompass::kSecondsLabel));
        ui::Application::Instance()->PumpEvents(20000, nullptr, [&] { return !dlg.Running(); });
        stopped = !dlg.Running();
        EXPECT_EQ(dlg.GetPos(DlgStationCompass::kProgress), 120);
        EXPECT_EQ(dlg.GetItemText(DlgStationCompass::kStartStop), "Start");
    });
    ASSERT_TRUE(stopped) << "the run did not stop itself within 20 s";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              std::string("Warning: ") + Localizer::LoadStringUtf8(DlgStationCompass::kLimitText));
    EXPECT_NE(resultAtWarning.find("Calibration duration = 120 seconds"), std::string::npos)
        << "the result is shown before the warning: " << resultAtWarning;
    EXPECT_FALSE(rig.port->IsOpen()) << "the gate is closed";
    EXPECT_EQ(rig.Stored(kResultCompassDuration), 120);
}

TEST_F(StationInstrumentDialogsTest, TheProjectionLineShowsItsPointsAndOkWithOnePointAsksFirst) {
    session.Model().projectionLine[0] = {48.123456789, 11.5, 2};
    DlgProjectionLine dlg(session, localizer, nullptr, nullptr, nullptr, nullptr);
    std::vector<std::string> boxes;
    int answer = ui::kIdNo;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return answer;
    });
    const int result = StationInstrumentDialogsRunWith(dlg, [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetText(), "Get Projection Line");
        EXPECT_EQ(d.GetItemText(DlgProjectionLine::kStartLatitude), "48.12345679");
        EXPECT_EQ(d.GetItemText(DlgProjectionLine::kEndLatitude), "0.0");
        EXPECT_EQ(d.GetItemText(DlgProjectionLine::kGetStart), "Get Start Location");
        EXPECT_EQ(d.GetItemText(DlgProjectionLine::kCounter), "0");
        // Without an instrument the start fails as a connection does.
        d.ClickItem(DlgProjectionLine::kGetEnd);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Please check the connection and try again");
        EXPECT_TRUE(d.IsItemEnabled(DlgProjectionLine::kGetStart));
        d.ClickItem(DlgProjectionLine::kOk);
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[1].rfind("Both start and end locations are required", 0), 0u);
        EXPECT_FALSE(d.Ended()) << "No keeps the dialog open";
        session.Model().projectionLine[0].quality = 0;  // unchanged until OK stores
        answer = ui::kIdYes;
        d.ClickItem(DlgProjectionLine::kOk);
        EXPECT_TRUE(d.Ended());
    });
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(session.Model().projectionLine[0].quality, 2) << "the start point is stored";
    EXPECT_DOUBLE_EQ(session.Model().projectionLine[0].latitude, 48.123456789);
    EXPECT_EQ(session.Model().projectionLine[1].quality, 0);
}

TEST_F(StationInstrumentDialogsTest, GetProjectionLineOpensTheDialogFromTheSystemSettings) {
    StationSystemHooks hooks;
    InstallProjectionLineHook(hooks, session, localizer);
    DlgStationSystemSettings dlg(catalog, session, {.connected = true}, hooks);
    std::string opened;
    StationInstrumentDialogsRunWith(dlg, [&](ui::Dialog& d) {
        ui::SetDialogHook([&](ui::Dialog& inner) {
            ui::SetDialogHook({});
            opened = inner.GetText();
            inner.EndDialog(ui::kIdCancel);
        });
        d.ClickItem(station_system_ctl::kGetLine);
    });
    EXPECT_EQ(opened, "Get Projection Line");
}

// The shared series graphs in the stationary program: the catalogue's three-argument
// events reach a handler's own rule through the relay (the compass series: a range change
// of its left parameter only), and the discharge series answers
// session event 3 whatever its argument (the moving-boat form not for argument 1).
TEST_F(StationInstrumentDialogsTest, TheSharedSeriesGraphsTakeTheStationaryEvents) {
    for (bool stationary : {false, true}) {
        SCOPED_TRACE(stationary);
        DischargeSeriesHandler handler;
        handler.SetStationaryEvents(stationary);
        handler.OnSessionEvent(3, 1, 0);
        // Without a transect list an update only marks itself pending.
        EXPECT_EQ(handler.needsUpdate(), stationary);
    }
    CompassCalTimeSeriesHandler compass;
    GraphLayout layout;
    layout.yAxisLeft = 10002;
    compass.SetLayout(&layout);
    {
        StationCatalogRelay relay(catalog, compass);
        EXPECT_EQ(catalog.ListenerCount(), 1u);
        catalog.Notify(kUiRangeChanged, 10003, u"text");
        EXPECT_FALSE(compass.needsUpdate()) << "another parameter's range";
        catalog.Notify(kUiRangeChanged, 10002, u"text");
        // Without values an update only marks itself pending.
        EXPECT_TRUE(compass.needsUpdate()) << "its left parameter's range updates";
    }
    EXPECT_EQ(catalog.ListenerCount(), 0u);
}

}  // namespace
}  // namespace tessaro
