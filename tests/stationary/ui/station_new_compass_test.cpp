// The stationary program's host of the newer compass module's calibration dialog against
// the simulated stationary instrument with the compass module on its gate, over a
// pseudo-terminal: the session tells the newer compass from its runtime record, a run
// from "Start" to "Stop" stores the calibration in the instrument and the set-up's
// system results and sets the session's compass text; the session window hands the
// dialogs the compass choice, the live transect list's track reference and the radio's
// transmit power.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/application.h"
#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/localizer_ui.h"
#include "catalogue/setup_model.h"
#include "compass/compass_cal_display.h"
#include "dialogs/ui/dlg_new_compass.h"
#include "measurement/transect_list.h"
#include "platform/kernel/stopwatch.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "sim/sim_compass_module.h"
#include "sim/sim_gate.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/ui/dlg_station_compass.h"
#include "stationary/ui/station_compass_cal_host.h"
#include "stationary/ui/station_session_dialogs.h"
#include "stationary/ui/station_session_window.h"
#include "stationary/ui/stationary_profile.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_compass_instrument.h"
#include "zcp/zcp_status.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;

class StationNewCompassTest : public StationLinkTest {
protected:
    // The stationary instrument with the compass module, its runtime and calibration
    // records and a set-up that keeps the compass calibration's system results.
    void StartWithModule() {
        auto gates = std::make_shared<sim::SimGateService>(20);
        module = std::make_shared<sim::SimCompassModuleGatePort>(
            sim::SimCompassModuleOptions{}, sim::SimCompassMotion::kTurning, 12);
        ASSERT_TRUE(module->Running());
        gates->ReplaceDevice(1, module);
        extraServices = {gates};
        definition = TextCompassInstrument::SetupDefinition();
        beforeStart = [this](sim::SimConfig& c) {
            sim::AddCompassModuleVariables(c);
            c.structureItems["Setup"] = sim::EncodeDefinitionItem(*definition);
            std::string reason;
            ASSERT_TRUE(
                c.ApplyLine("blob Setup " + std::to_string(definition->size) + " 0", &reason))
                << reason;
        };
        ASSERT_NO_FATAL_FAILURE(Start("version 368\n"));
        // The module's samples and the gate's replies come in real time.
        client.SetClock(&SystemWaitClock());
        ASSERT_TRUE(connection->Connect(&port, &events)) << connection->LastError().text;
        ASSERT_EQ(session->ReadInstrumentState(&events), 1);
        // The simulated user set-up is short; the results follow the record length.
        session->setupRecordLength = 231;
        ErrorEntry slot;
        ASSERT_TRUE(connection->GetVariable(session->Model().setup.Model().ResultsRecord(), false,
                                            slot, &events));
        session->Model().setup.Model().LoadResults(session->setupRecordLength);
    }
    void TearDown() override {
        ui::ClearTestHooks();
        // The gate client sits on the ZCP client: off it before the link goes.
        if (session) session->SetLink(nullptr, nullptr);
        if (connection) connection->Release();
        StationLinkTest::TearDown();
        module.reset();
    }
    StationCompassRequest Request() {
        StationCompassRequest r;
        r.connection = connection.get();
        r.link = &port;
        r.documentsFolder = documents.Path();
        return r;
    }

    std::shared_ptr<sim::SimCompassModuleGatePort> module;
    std::unique_ptr<ZtsStructureDef> definition;
    TempFolder documents;
};

TEST_F(StationNewCompassTest, ARunStoresTheCalibrationInTheInstrumentAndTheSetup) {
    ASSERT_NO_FATAL_FAILURE(StartWithModule());
    EXPECT_TRUE(session->ReportsNewerCompass()) << "the runtime record reports version 3";
    const std::vector<uint8_t> before = instrument->VariableBytes("compassCalInfo");
    const std::vector<uint8_t> setupBefore = instrument->VariableBytes("Setup");
    int cleared = 0;
    bool ran = false;
    std::string results;
    ui::SetMessageBoxHook([](const ui::MessageBoxRequest& r) {
        ADD_FAILURE() << "unexpected message: " << r.text;
        return ui::kIdOk;
    });
    const auto run = [&](CDlgNewCompass& dlg) {
        ran = true;
        dlg.ClickItem(CDlgNewCompass::kStartStop);
        platform::Stopwatch watch;
        while (dlg.CalibrationRun().PlottedCount() < 1500 && watch.ElapsedMs() < 10000)
            ui::Application::Instance()->PumpEvents(20, nullptr, [] { return false; });
        ASSERT_GE(dlg.CalibrationRun().PlottedCount(), 1500u) << "waited 10 s for samples";
        dlg.ClickItem(CDlgNewCompass::kStartStop);
        results = dlg.GetItemText(CDlgNewCompass::kResults);
        dlg.ClickItem(CDlgNewCompass::kClose);
    };
    ui::SetDialogHook([&](ui::Dialog& d) {
        ui::SetDialogHook({});
        auto* dlg = dynamic_cast<CDlgNewCompass*>(&d);
        EXPECT_NE(dlg, nullptr) << "the newer module's dialog opens";
        if (dlg) run(*dlg);
        if (!d.Ended()) d.EndDialog(ui::kIdCancel);
    });
    // The session window's compass command with the newer compass takes this road.
    StationCompassRequest request = Request();
    request.newCompass = [&](ui::Window* owner) {
        RunStationNewCompass(owner, *session, Request(), [&] { ++cleared; });
    };
    Localizer language;
    StationParameterCatalog catalog(language, 0);
    EXPECT_EQ(RunStationCompassCalibration(nullptr, *session, catalog, request), ui::kIdCancel);
    ASSERT_TRUE(ran);
    EXPECT_EQ(results.rfind("Magnetic influence is acceptable\r\nPassed Calibration", 0), 0u)
        << results;
    EXPECT_NE(instrument->VariableBytes("compassCalInfo"), before) << "the record was sent";
    EXPECT_FALSE(session->compassCalibrationText.empty());
    EXPECT_GE(cleared, 1);
    ZtsValue type;
    EXPECT_TRUE(session->Model().setup.Model().GetResultValue(kResultCompassType, type));
    EXPECT_EQ(type.ToInt64(), 1);
    EXPECT_NE(instrument->VariableBytes("Setup"), setupBefore) << "the results were sent";
    EXPECT_FALSE(module->IsOpen()) << "the gate is closed";
    // The run's ".ccal" below the documents folder.
    bool ccal = false;
    for (const auto& e : fs::recursive_directory_iterator(documents.Path()))
        ccal |= e.path().extension() == ".ccal";
    EXPECT_TRUE(ccal);
}

TEST_F(StationNewCompassTest, TheOlderCompassAndAShortSetupKeepTheirOwnRoads) {
    // Without the runtime record the instrument has the older compass.
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(connection->Connect(&port, &events)) << connection->LastError().text;
    ASSERT_EQ(session->ReadInstrumentState(&events), 1);
    EXPECT_FALSE(session->ReportsNewerCompass());
    // The opened file's compass extras choose the newer one too.
    session->compassExtrasPresent = 1;
    EXPECT_TRUE(session->ReportsNewerCompass());
    // Up to a set-up record of 150 bytes the set-up keeps no results: the host offers none
    // and has nothing to send.
    StationCompassCalHost host(*session, *connection, nullptr);
    session->setupRecordLength = 150;
    EXPECT_EQ(host.Setup(), nullptr);
    EXPECT_TRUE(host.SendSetupResults());
    session->setupRecordLength = 151;
    EXPECT_EQ(host.Setup(), &session->Model().setup.Model());
    // The radio's transmit power: a new level goes out through the status channel, the
    // same level or an unsent one does not.
    connection->StatusChannel().Attach(&client);
    EXPECT_EQ(session->SetRadioTransmitPower(10, true), 0);
    session->SetRadioTransmitPower(19, true);
    session->SetRadioTransmitPower(22, false);
    std::vector<std::vector<uint8_t>> sent;
    for (const auto& s : instrument->StatusCommands())
        if (s.subtype == kZcpStatus_SetState) sent.push_back(s.payload);
    EXPECT_EQ(sent, (std::vector<std::vector<uint8_t>>{{19}}));
    EXPECT_EQ(session->radioTransmitPower, 22);
}

// ---- the older compass's dialog as it is constructed ----

TEST(StationCompassOpening, IdleWithTheDetailedScoreEmptySeriesAndItsThreeGraphLayouts) {
    SetProgramStringModule(&StationaryStringModule());
    LocalizerUi::InstallStringSource();
    Localizer language;
    StationParameterCatalog catalog(language, 0);
    SteppingWaitClock frozen(0);  // the stopwatch started at construction stands still
    CompassCalRunContext context;
    context.clock = &frozen;
    DlgStationCompass dlg(context, catalog);
    struct Seen {
        int32_t scoreType = -1;
        size_t valuesAtOpening = 99, valuesASecondLater = 99;
        bool running = true;
    } seen;
    ui::SetDialogHook([&](ui::Dialog& d) {
        ui::SetDialogHook({});
        seen.scoreType = dlg.CalibrationRun().ScoreType();
        seen.valuesAtOpening = dlg.CalibrationRun().Series().Count();
        seen.running = dlg.Running();
        frozen.SleepMs(1001);
        dlg.ShowAngles(10, 1, 2);
        seen.valuesASecondLater = dlg.CalibrationRun().Series().Count();
        d.EndDialog(ui::kIdCancel);
    });
    dlg.Run(nullptr);
    ui::ClearTestHooks();
    SetProgramStringModule(nullptr);
    EXPECT_EQ(seen.scoreType, kCompassScoreDetails);
    EXPECT_EQ(seen.valuesAtOpening, 0u) << "the opening's zero reading is no recorded second";
    EXPECT_EQ(seen.valuesASecondLater, 1u);
    EXPECT_FALSE(seen.running);
    // The three graphs keep their layouts in the display settings of window 3584.
    std::vector<std::pair<int32_t, int32_t>> layouts;
    for (const GraphLayout& g : catalog.GetDisplaySettings().GetTabWindowLayout(3584).graphs)
        layouts.emplace_back(g.graphId, g.yAxisLeft);
    EXPECT_EQ(layouts, (std::vector<std::pair<int32_t, int32_t>>{
                           {3744, 10004}, {3761, 10002}, {3778, 10003}}));
}

// ---- what the session window hands the dialogs ----

class StationWindowDialogContextTest : public ::testing::Test {
protected:
    StationWindowDialogContextTest() {
        SetProgramStringModule(&StationaryProgramStringModule());
        catalog = std::make_unique<StationParameterCatalog>(app.Language(), 0);
        window = std::make_unique<StationSessionWindow>(app, *catalog, "New Connection", "w");
    }
    ~StationWindowDialogContextTest() override {
        window.reset();
        SetProgramStringModule(nullptr);
    }
    Application app{StationaryProfile()};
    std::unique_ptr<StationParameterCatalog> catalog;
    std::unique_ptr<StationSessionWindow> window;
};

TEST_F(StationWindowDialogContextTest, TrackReferenceTransmitPowerAndCompassReachTheDialogs) {
    StationSession& session = *window->GetStationSession();
    // Two transects of the live list take the reference of the system settings.
    TransectList& live = app.Transects(1);
    uint8_t record[kTransectSummarySize] = {};
    ASSERT_TRUE(live.AddSummary(record));
    record[0] = 1;
    ASSERT_TRUE(live.AddSummary(record));
    StationDialogContext c = window->SessionDialogContext();
    ASSERT_TRUE(c.setTransectReference);
    c.setTransectReference(2);
    ASSERT_EQ(live.Count(), 2);
    EXPECT_EQ(live.GetItem(0)->referenceIndex, 2);
    EXPECT_EQ(live.GetItem(1)->referenceIndex, 2);
    live.RemoveAll();

    // The power the session keeps opens the dialog and is recorded after OK; without a
    // radio link nothing is sent.
    ASSERT_TRUE(c.setTransmitPower);
    EXPECT_EQ(c.systemContext.radioPower, 10);
    c.setTransmitPower(22);
    EXPECT_EQ(session.radioTransmitPower, 22);
    EXPECT_EQ(window->SessionDialogContext().systemContext.radioPower, 22);

    // The compass dialog follows the session's newer-compass report; without a link the
    // module's dialog does not open.
    EXPECT_FALSE(c.compassModule);
    session.compassExtrasPresent = 1;
    StationDialogContext module = window->SessionDialogContext();
    EXPECT_TRUE(module.compassModule);
    ASSERT_TRUE(module.runCompassModule);
    EXPECT_EQ(module.runCompassModule(nullptr), -1);
}

}  // namespace
}  // namespace tessaro
