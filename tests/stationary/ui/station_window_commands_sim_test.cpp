// Every named command and key of the stationary program raised in a connected, a
// finished and an offline session window of the running program (the simulated
// instrument over a pseudo-terminal): none may answer "not available yet", crash, or
// leave a modal window or the progress window open. Each dialog a command opens is
// cancelled, each file dialog too, and each question answered No. Commands a state does
// not offer refuse with the program's own message. Then the instrument's own commands one
// by one: the raw-data recording switch, the firmware update with its reconnection, the
// measurement type, the battery check of a connection over a radio modem, and the
// processing toolbox's Apply on a reopened section.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/ui/frame_commands.h"
#include "app/ui/host_mgr.h"
#include "app/ui/main_frame.h"
#include "catalogue/setup_entry_table.h"
#include "dialogs/ui/dlg_session_choices.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/grab.h"
#include "stationary/catalogue/station_setup_model.h"
#include "stationary/measurement/station_template_file.h"
#include "stationary/ui/dlg_station_system.h"
#include "stationary/ui/station_contour_handler.h"
#include "stationary/ui/station_settings_windows.h"
#include "stationary/ui/station_toolbox_window.h"
#include "tests/stationary/ui/station_window_sim_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/log_capture.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

struct RaisedCommand {
    const char* name;
    const char* argument;
};

// The session window's named commands of the program's table.
constexpr RaisedCommand kWindowCommands[] = {
    {"DownloadAll", nullptr},
    {"DownloadNew", nullptr},
    {"DownloadSelected", nullptr},
    {"FormatRecorder", nullptr},
    {"UpdateFirmware", nullptr},
    {"SetTime", nullptr},
    {"CompassCalibration", nullptr},
    {"BeamCheck", nullptr},
    {"SiteInformation", nullptr},
    {"SystemSettings", nullptr},
    {"DisplaySettings", nullptr},
    {"DischargeMeasurement", nullptr},
    {"Start", nullptr},
    {"ChangeMeasurementType", "2"},
    {"RecordRawData", nullptr},
    {"DownloadRawData", nullptr},
    {"SystemTest", nullptr},
    {"ChooseGpsApp", nullptr},
    {"SelectFile", "0"},
    {"SelectCtdFile", "0"},
    {"StationTemplate", nullptr},
    {"OpenSiteInformation", nullptr},
    {"SaveSiteInformation", nullptr},
};

// The frame's commands of the window's keys: Ctrl+Shift+X, Ctrl+Shift+T and the step of
// the references.
constexpr int kWindowKeyCommands[] = {cmd::kTrimSamples, cmd::kSyncStations,
                                      cmd::kCycleTrackReference};

class StationWindowCommandsSim : public test::StationWindowSimFixture {
protected:
    // Raises every command and key on the active window w; the names answered "not
    // available yet" are returned.
    std::set<std::string> RaiseAll(StationSessionWindow&) {
        std::set<std::string> unavailable;
        ui::SetFileDialogHook([](const ui::FileDialogRequest&) { return std::string(); });
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            for (const auto& [id, text] : r.buttons)
                if (id == ui::kIdNo) return ui::kIdNo;
            return r.defaultId;
        });
        answer = [this](ui::Dialog& d) {
            opened.push_back(d.GetText());
            d.EndDialog(ui::kIdCancel);
            return true;
        };
        const auto check = [&](const std::string& what) {
            EXPECT_FALSE(app.StatusDialog().Dialog().IsVisible()) << what;
            EXPECT_EQ(app.StatusDialog().nestingCount, 0) << what;
            for (const LogCapture::Line& line : log.Lines())
                if (line.message.find("not available yet") != std::string::npos)
                    unavailable.insert(what);
            log.Clear();
        };
        for (const RaisedCommand& c : kWindowCommands) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(Command(c.name, c.argument), 1);
            check(c.name);
        }
        for (const int id : kWindowKeyCommands) {
            EXPECT_TRUE(frame->RunWindowCommand(id)) << id;
            check("key command " + std::to_string(id));
        }
        return unavailable;
    }

    LogCapture log;
    std::vector<std::string> opened;
};

TEST_F(StationWindowCommandsSim, ConnectedFinishedAndOfflineWindowsAnswerEveryCommand) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    {
        // A service dialog that ends without a button (-1, as when the program closes
        // over it) was still run by its command.
        SCOPED_TRACE("service dialogs ended without a button");
        answer = [this](ui::Dialog& d) {
            opened.push_back(d.GetText());
            d.EndDialog(-1);
            return true;
        };
        for (const char* name : {"BeamCheck", "SystemTest"}) EXPECT_EQ(Command(name, nullptr), 1);
        EXPECT_NE(std::find(opened.begin(), opened.end(), "Beam Check"), opened.end());
        for (const LogCapture::Line& line : log.Lines())
            EXPECT_EQ(line.message.find("not available yet"), std::string::npos) << line.message;
        log.Clear();
        opened.clear();
    }
    {
        SCOPED_TRACE("connected");
        EXPECT_TRUE(RaiseAll(*connected).empty());
        EXPECT_TRUE(connected->HasLiveLink());
        // Among what opened: the beam check and the recorder's format question.
        EXPECT_NE(std::find(opened.begin(), opened.end(), "Beam Check"), opened.end());
        EXPECT_NE(std::find_if(boxes.begin(), boxes.end(),
                               [](const std::string& b) {
                                   return b.starts_with("Formatting the recorder");
                               }),
                  boxes.end());
    }

    // A section of one station to its end: the window is finished.
    ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        for (const auto& [id, text] : r.buttons)
            if (id == ui::kIdYes) return ui::kIdYes;
        return r.defaultId;
    });
    std::string path;
    ASSERT_NO_FATAL_FAILURE(MeasureOneStationSection(*connected, path));
    {
        SCOPED_TRACE("finished");
        EXPECT_TRUE(RaiseAll(*connected).empty());
    }

    // The recorded file opened again: offline.
    StationSessionWindow* offline = Reopened(path);
    ASSERT_NE(offline, nullptr);
    {
        SCOPED_TRACE("offline");
        informed.clear();
        results.clear();
        EXPECT_TRUE(RaiseAll(*offline).empty());
        EXPECT_FALSE(offline->HasLiveLink());
        // The instrument's own commands ask for the connection (the recorder's three
        // downloads and its format, the firmware, the raw-data recording): none
        // claims a download it did not make.
        EXPECT_EQ(std::count(informed.begin(), informed.end(), 25158u), 6) << "Check the link";
        EXPECT_EQ(std::count(results.begin(), results.end(), "25228"), 0)
            << "\"All files successfully downloaded\" without an instrument";
    }
}

// "Save Site Information" offers the site's name; a pattern chosen as the name is refused
// in words and nothing is written under it.
TEST_F(StationWindowCommandsSim, SaveSiteInformationOffersTheSiteNameAndRefusesAPattern) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSession& s = *connected->GetStationSession();
    ASSERT_TRUE(
        s.Model().siteInfo.SetField(kSiteName, u"Rio Verde", s.systemInfo.definitionVersion));
    std::string offered;
    const std::string pattern = folder.File("*.stasiteinfo");
    ui::SetFileDialogHook([&](const ui::FileDialogRequest& r) {
        offered = r.suggestedName;
        return pattern;
    });
    boxes.clear();
    EXPECT_EQ(Command("SaveSiteInformation", nullptr), 1);
    EXPECT_EQ(offered, "Rio_Verde.stasiteinfo");
    EXPECT_EQ(boxes, std::vector<std::string>{Localizer::LoadStringUtf8(29935, "*.stasiteinfo")});
    EXPECT_FALSE(std::filesystem::exists(pattern));
}

// A stored measurement: a view's station request (the contour's double-click) opens
// the station dialog, Ctrl+Shift+T shows its samples page, Ctrl+Shift+X removes the
// stations before the current one, and "StationTemplate" saves its stations as a
// template (connected it loads one).
TEST_F(StationWindowCommandsSim, AStoredMeasurementsKeysAndTemplateCommandActOnItsStations) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSession& s = *connected->GetStationSession();
    answer = [&](ui::Dialog& d) { return AnswerStationDialog(d, "oooeo"); };
    connected->ChangeStep(kStationNext, 0);
    const std::string path = s.FilePath();
    ASSERT_NO_FATAL_FAILURE(MeasureStation(*connected));
    ASSERT_NO_FATAL_FAILURE(MeasureStation(*connected));
    ASSERT_EQ(s.Model().step, 6);
    connected->ChangeStep(kStationNext, 0);
    ASSERT_EQ(commands->OpenDataFile(path, false, false), 1);
    auto* offline = dynamic_cast<StationSessionWindow*>(container->GetWindow(1));
    ASSERT_NE(offline, nullptr);
    StationSession& r = *offline->GetStationSession();
    const int stations = r.Stations().Count();
    ASSERT_EQ(stations, 4) << "two edges and two stations";

    // The template of its stations, under the name the user gives.
    const std::string chosen = folder.File("bridge");
    ui::SetFileDialogHook([&](const ui::FileDialogRequest&) { return chosen; });
    EXPECT_EQ(Command("StationTemplate"), 1);
    ASSERT_TRUE(std::filesystem::is_regular_file(chosen + ".statemp")) << "written";
    std::vector<StationRecord> back;
    ASSERT_TRUE(ReadStationTemplate(chosen + ".statemp", back));
    EXPECT_EQ(back.size(), size_t(stations));

    // A view's request for a station of this measurement opens its station dialog;
    // one for another measurement's does nothing here.
    int stationDialogs = 0;
    answer = [&](ui::Dialog& d) {
        if (!dynamic_cast<DlgStationEntry*>(&d)) return false;
        ++stationDialogs;
        if (const char* shots = std::getenv("TESSARO_STATION_SHOTS"))
            ui::GrabToPng(d, std::string(shots) + "/station_from_contour.png");
        d.ClickItem(DlgStationEntry::kCancel);
        return true;
    };
    catalog->Notify(kStationOpenRequest, 1, u"another.sta");
    EXPECT_EQ(stationDialogs, 0);
    catalog->Notify(kStationOpenRequest, 1, Utf8ToUtf16(r.name));
    EXPECT_EQ(stationDialogs, 1) << "the station dialog, in the window shown only";

    // Ctrl+Shift+T: the samples page is the selected one.
    offline->SelectTab(0);
    ASSERT_TRUE(frame->RunWindowCommand(cmd::kSyncStations));
    EXPECT_EQ(offline->SelectedTab(), offline->FindTab(station_page::kSamples));
    // Ctrl+Shift+X with the third station current: the two before it go.
    r.currentStationIndex = 2;
    ASSERT_TRUE(frame->RunWindowCommand(cmd::kTrimSamples));
    EXPECT_EQ(r.Stations().Count(), stations - 2);
    EXPECT_EQ(r.currentStationIndex, 0);
}

// ---- the instrument's own commands ----

class StationInstrumentCommandsSim : public test::StationWindowSimFixture {
protected:
    // The values the host sent with "River_RawRecordEnable", in order.
    std::vector<uint32_t> RawRecordSent() {
        std::vector<uint32_t> sent;
        for (const auto& r : river->Log())
            if (r.name == "River_RawRecordEnable" && r.payload.size() >= 4)
                sent.push_back(uint32_t(r.payload[0]) | uint32_t(r.payload[1]) << 8 |
                               uint32_t(r.payload[2]) << 16 | uint32_t(r.payload[3]) << 24);
        return sent;
    }
    // A "TQ-K4" connected, with the program's fixed-sensor marker ("usgsScreen": a 0.5 m
    // offset for that model) beside the program.
    StationSessionWindow* ConnectedFixedSensor() {
        TempFolder::WriteBytes(folder.File("usgsScreen"),
                               {'0', '.', '5', '\n', 'T', 'Q', '-', 'K', '4', '\n'});
        app.SetProgramFolder(folder.Path() + "/");
        StartInstrument("text 1 TQ-K4\n");
        if (::testing::Test::HasFatalFailure()) return nullptr;
        StationSessionWindow* w = Connected();
        catalog->unitSystem = kUnitsMetric;
        return w;
    }
};

TEST_F(StationInstrumentCommandsSim, RawRecordingFollowsWhatTheInstrumentTakes) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* w = Connected();
    ASSERT_NE(w, nullptr);
    StationSession& s = *w->GetStationSession();
    ASSERT_EQ(s.rawRecordStatus, 0u);
    EXPECT_EQ(Command("RecordRawData"), 1);
    EXPECT_EQ(RawRecordSent(), std::vector<uint32_t>{1});
    EXPECT_EQ(s.rawRecordStatus, 1u);
    EXPECT_EQ(Command("RecordRawData"), 1);
    EXPECT_EQ(RawRecordSent(), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(s.rawRecordStatus, 0u);
    EXPECT_TRUE(unexpectedDialogs.empty());
}

TEST_F(StationInstrumentCommandsSim, FirmwareIsWrittenAndTheInstrumentPreparedAgain) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument("text 5 SN4242\n"));
    StationSessionWindow* w = Connected();
    ASSERT_NE(w, nullptr);
    const std::string image = folder.File("Instrument_v4.12.bin");
    const std::vector<uint8_t> bytes = FirmwareImageBytes(20000);
    TempFolder::WriteBytes(image, bytes);

    // No file chosen: nothing is sent.
    ui::SetFileDialogHook([](const ui::FileDialogRequest&) { return std::string(); });
    EXPECT_EQ(Command("UpdateFirmware"), 1);
    std::string stored;
    EXPECT_FALSE(flash->ImageBytes("Instrument_v4.12", &stored));

    ui::SetFileDialogHook([&](const ui::FileDialogRequest&) { return image; });
    boxes.clear();
    const size_t names = river->Names().size();
    EXPECT_EQ(Command("UpdateFirmware"), 1);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.front(), "Write the firmware image " + image +
                                 " (20000 bytes) into the system TQ-S1, serial number SN4242?");
    ASSERT_TRUE(flash->ImageBytes("Instrument_v4.12", &stored));
    EXPECT_TRUE(stored == std::string(bytes.begin(), bytes.end()));
    // Linked again and prepared as after a connection: its state was read once more.
    EXPECT_TRUE(w->HasLiveLink());
    const std::vector<std::string> after = river->Names();
    EXPECT_NE(std::find(after.begin() + long(names), after.end(), "River_GetStatus"), after.end());
    EXPECT_TRUE(unexpectedDialogs.empty());
}

TEST_F(StationInstrumentCommandsSim, TheMeasurementTypeChangesOnlyBetweenSections) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* w = Connected();
    ASSERT_NE(w, nullptr);
    StationSession& s = *w->GetStationSession();
    EXPECT_EQ(Command("ChangeMeasurementType", "1"), 1);
    EXPECT_EQ(s.Model().process, 1);
    EXPECT_EQ(Command("ChangeMeasurementType", "2"), 1);
    EXPECT_EQ(s.Model().process, 2);
    // A section under way keeps the process its stations carry.
    answer = [&](ui::Dialog& d) { return AnswerStationDialog(d, "oo"); };
    w->ChangeStep(kStationNext, 0);
    ASSERT_TRUE(w->Steps().started);
    EXPECT_EQ(Command("ChangeMeasurementType", "1"), 1);
    EXPECT_EQ(s.Model().process, 2);
}

TEST_F(StationInstrumentCommandsSim, AConnectionOverARadioModemChecksTheBattery) {
    struct Case {
        const char* what;
        const char* battery;
        bool low;
    };
    for (const Case& c : {Case{"9.4 V is low", "battery 9400\n", true},
                          Case{"12 V is good", "battery 12000\n", false}}) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(
            StartInstrument(std::string("radio-link 19\nradio-connecting 0\n") + c.battery));
        entry.linkKind = kScanLinkRadioModem;
        entry.address = "1@1";
        informed.clear();
        StationSessionWindow* w = Connected();
        ASSERT_NE(w, nullptr);
        const bool told = std::find(informed.begin(), informed.end(), session_text::kBatteryLow) !=
                          informed.end();
        EXPECT_EQ(told, c.low);
        EXPECT_TRUE(w->HasLiveLink()) << "the connection goes on";
        container->CloseSessionWindow(w);
        instrument->Stop();
        instrument.reset();
    }
}

// "Change Quality Settings": rated discharge and water temperature in the display units,
// the quality hidden while connected (and kept as it was), chosen offline, where the
// stations are reprocessed and the measurement marked changed.
TEST_F(StationInstrumentCommandsSim, QualitySettingsKeepRatedDischargeWaterTemperatureAndQuality) {
    using Q = DlgStationQualitySettings;
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* w = Connected();
    ASSERT_NE(w, nullptr);
    StationSetupModel& setup = w->GetStationSession()->Model().setup;
    ASSERT_TRUE(setup.SetDisplayValue(20029, 2, true, false));
    bool qualityShown = true;
    std::string temperatureLabel;
    answer = [&](ui::Dialog& d) {
        if (!dynamic_cast<Q*>(&d)) return false;
        qualityShown = d.IsItemVisible(Q::kQuality);
        temperatureLabel = d.GetItemText(Q::kTemperatureLabel);
        if (const char* shots = std::getenv("TESSARO_STATION_SHOTS"))
            ui::GrabToPng(d, std::string(shots) + "/quality_settings.png");
        d.SetItemText(Q::kRated, "123.50");
        d.SetItemText(Q::kTemperature, "4.25");
        d.ClickItem(Q::kOk);
        return true;
    };
    EXPECT_EQ(Command("DischargeMeasurement"), 1);
    EXPECT_FALSE(qualityShown);
    EXPECT_EQ(temperatureLabel, "Water Temperature (degC)");
    double value = 0;
    ASSERT_TRUE(setup.GetDisplayValue(20017, value, true));
    EXPECT_NEAR(value, 123.5, 1e-4);
    ASSERT_TRUE(setup.GetDisplayValue(20037, value, true));
    EXPECT_NEAR(value, 4.25, 1e-4);
    ASSERT_TRUE(setup.GetDisplayValue(20029, value, true));
    EXPECT_EQ(value, 2) << "the hidden choice stores what it showed";

    // A section of one station, reopened: there the quality is chosen.
    std::string path;
    ASSERT_NO_FATAL_FAILURE(MeasureOneStationSection(*w, path));
    StationSessionWindow* offline = Reopened(path);
    ASSERT_NE(offline, nullptr);
    StationSession& r = *offline->GetStationSession();
    r.modified = 0;
    answer = [&](ui::Dialog& d) {
        if (!dynamic_cast<Q*>(&d)) return false;
        qualityShown = d.IsItemVisible(Q::kQuality);
        d.ChooseItem(Q::kQuality, 4);
        d.ClickItem(Q::kOk);
        return true;
    };
    EXPECT_EQ(Command("DischargeMeasurement"), 1);
    EXPECT_TRUE(qualityShown);
    ASSERT_TRUE(r.Model().setup.GetDisplayValue(20029, value, true));
    EXPECT_EQ(value, 4) << "Excellent";
    EXPECT_EQ(r.modified, 1);
    EXPECT_TRUE(unexpectedDialogs.empty());
}

// The file manager (Ctrl+M) of the program lists its ".sta" measurements (with the site
// name the file keeps) and not Tessaro's files; a chosen one opens in a window of its own.
TEST_F(StationInstrumentCommandsSim, TheFileManagerListsAndOpensStationMeasurements) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* w = Connected();
    ASSERT_NE(w, nullptr);
    StationSession& s = *w->GetStationSession();
    ASSERT_TRUE(s.Model().siteInfo.SetField(13001, u"Upper Weir", 0));
    s.StoreSiteInfoBlock();
    std::string path;
    ASSERT_NO_FATAL_FAILURE(MeasureOneStationSection(*w, path));
    const std::string recordings = folder.Path() + "/Bravik Data";
    const std::string day = std::filesystem::path(path).parent_path().parent_path().string();
    TempFolder::WriteBytes(day + "/transect.tsd", {1, 2, 3});

    HostMgr manager(app.Profile().fileManagerExtensions);
    ASSERT_TRUE(manager.CreateToolWindow(&host));
    manager.SetFolder(recordings);
    if (const char* shots = std::getenv("TESSARO_STATION_SHOTS")) {
        manager.Show(true);
        ui::GrabToPng(manager, std::string(shots) + "/file_manager.png");
    }
    ASSERT_EQ(manager.Entries().size(), 1u);
    EXPECT_EQ(manager.Entries()[0].path, path);
    EXPECT_EQ(manager.Entries()[0].siteName, "Upper Weir");

    commands->Install();
    const int before = container->GetCount();
    frame->OnFileManagerFiles(path);
    EXPECT_EQ(container->GetCount(), before + 1);
    // Tessaro's file is not one of this program's.
    boxes.clear();
    frame->OnFileManagerFiles(day + "/transect.tsd");
    EXPECT_EQ(container->GetCount(), before + 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("not a measurement file"), std::string::npos) << boxes[0];
    commands->Uninstall();
    manager.Shutdown();
}

// A "TQ-K4" screens from its fixed sensor: the system settings store the screening
// distance as the offset beside the program (the "usgsScreen" marker, 0.5 m) plus the
// transducer depth typed: 0.5 + 0.30 = 0.80 m.
TEST_F(StationInstrumentCommandsSim, AFixedSensorsScreeningDistanceIsItsOffsetPlusTheDepth) {
    StationSessionWindow* w = ConnectedFixedSensor();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetStationSession()->systemInfo.texts[0], "TQ-K4");
    answer = [&](ui::Dialog& d) {
        if (!dynamic_cast<DlgStationSystemSettings*>(&d)) return false;
        d.SetItemText(station_system_ctl::kDepth, "0.30");
        d.SetItemText(station_system_ctl::kAzimuth, "45");
        d.ClickItem(DlgStationSystemSettings::kOk);
        return true;
    };
    EXPECT_EQ(Command("SystemSettings"), 1);
    ZtsValue screening;
    ASSERT_TRUE(w->GetStationSession()->Model().setup.Model().GetValue(20010, screening, "m"));
    EXPECT_NEAR(screening.ToDouble(), 0.80, 1e-6) << "kept as a float";
    EXPECT_TRUE(unexpectedDialogs.empty());
}

// The same marker in the station dialog: a new start edge of a "TQ-K4" screens from the
// offset plus the transducer depth of the settings, 0.5 + 0.3 = 0.8 m; the box shows it
// and the edge keeps it.
TEST_F(StationInstrumentCommandsSim, ANewStartEdgeOfAFixedSensorScreensFromItsOffset) {
    StationSessionWindow* w = ConnectedFixedSensor();
    ASSERT_NE(w, nullptr);
    catalog->transducerDepth = 3000;  // 0.3 m
    std::string shown;
    answer = [&](ui::Dialog& d) {
        if (dynamic_cast<DlgStationEntry*>(&d) && entryDialogs == 0)
            shown = d.GetItemText(kStationEntryRows[kRowScreening].edit);
        return AnswerStationDialog(d, "oc");
    };
    w->ChangeStep(kStationNext, 0);
    const StationRecord* edge = w->GetStationSession()->Model().stations.At(0);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->data.stationSetup.isEdge, 1);
    EXPECT_EQ(edge->data.stationSetup.screeningDistanceInTNTHMM, 8000);
    EXPECT_EQ(shown, "0.80");

    // Another model leaves the screening distance alone.
    container->CloseSessionWindow(w);
    instrument->Stop();
    entryDialogs = 0;
    ASSERT_NO_FATAL_FAILURE(StartInstrument("text 1 TQ-S1\n"));
    w = Connected();
    ASSERT_NE(w, nullptr);
    w->ChangeStep(kStationNext, 0);
    edge = w->GetStationSession()->Model().stations.At(0);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->data.stationSetup.screeningDistanceInTNTHMM, 0);
}

// The system results the instrument keeps (a set-up record of 240 bytes) reach every
// sample the window records: read back from the reopened ".sta".
TEST_F(StationInstrumentCommandsSim, RecordedSamplesCarryTheInstrumentsSystemResults) {
    sim::SimSystemResults results;
    results.compassH = 9;
    results.compassQ = 3;
    results.compassM = 87.5f;
    results.testBattery = 131;
    results.testCompass = 1;
    results.testTime = 846720000000000;
    results.setTimeStatus = 2;
    results.setTimeNew = 846720001000000;
    configure = [&](sim::SimConfig& c) { sim::AddSimSystemResults(c, results); };
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* w = Connected();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetStationSession()->setupRecordLength, 240);
    locations = {"0", "1", "", "2"};
    std::string path;
    ASSERT_NO_FATAL_FAILURE(MeasureOneStationSection(*w, path));
    StationSessionWindow* offline = Reopened(path);
    ASSERT_NE(offline, nullptr);
    const StationSession& s = *offline->GetStationSession();
    ASSERT_GT(s.Model().samples.Count(), 0);
    const SetupEntryTable table{SetupLayout::kStationary};
    for (const StationSampleEntry& sample : s.Model().samples.records) {
        StationSetupModel read(table, nullptr);
        StationSetupModel::UserSetupBlock user;
        std::memcpy(user.data(), sample.data.userSetup, user.size());
        uint8_t extrapolation[36] = {};
        read.LoadSetupRecords(user, extrapolation, 240);
        const auto result = [&](int32_t id) {
            ZtsValue v;
            EXPECT_TRUE(read.Model().GetResultValue(id, v)) << id;
            return v;
        };
        EXPECT_EQ(result(21001).ToInt64(), 9);
        EXPECT_EQ(result(21003).ToInt64(), 3);
        EXPECT_NEAR(result(21005).ToDouble(), 87.5, 1e-6);
        EXPECT_EQ(result(21008).ToInt64(), 131);
        EXPECT_EQ(result(21010).ToInt64(), 1);
        EXPECT_EQ(result(21012).ToTime64(), 846720000000000);
        EXPECT_EQ(result(21013).ToInt64(), 2);
        EXPECT_EQ(result(21015).ToTime64(), 846720001000000);
    }
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// What the station table shows of a parameter for the station at the index.
std::string Shown(const StationParameterCatalog& catalog, const StationSession& s, int32_t id,
                  int index) {
    return Utf16ToUtf8(catalog.FormatSampleValue(s.Model().stations.At(index), id, 0));
}

// A section measured with a rated discharge and reopened: the station table shows its
// percentage of the rated discharge and, with bottom track as the reference, the boat's
// speed over the water's; choosing the reference in the display settings shows the
// discharge the stations keep for it, without reprocessing them.
TEST_F(StationWindowCommandsSim, TheStationsShowTheirSharesAndAReferenceChangeTheOtherDischarge) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    ASSERT_TRUE(connected->GetStationSession()->Model().setup.SetDisplayValue(20017, 5.0, true,
                                                                              false));
    locations = {"0", "1", "", "2"};
    std::string path;
    ASSERT_NO_FATAL_FAILURE(MeasureOneStationSection(*connected, path));
    StationSessionWindow* offline = Reopened(path);
    ASSERT_NE(offline, nullptr);
    StationSession& s = *offline->GetStationSession();
    ASSERT_EQ(s.Model().stations.Count(), 3) << "start edge, station, end edge";

    // No reference (the stationary default): the section's share of 5 m^3/s shows.
    const StationRecord& station = *s.Model().stations.At(1);
    const double none = station.profile.stationResult.totalQ;
    ASSERT_NE(none, 0.0);
    double percent = 0;
    int32_t precision = 0;
    ASSERT_TRUE(catalog->GetSampleValue(station, 10055, percent, precision));
    EXPECT_NEAR(percent, station.profile.sectionResult.totalQ * 100.0 / 5.0, 1e-4);
    EXPECT_NE(Shown(*catalog, s, 10055, 2), "0.00") << "the end edge: the whole section";
    EXPECT_NE(Shown(*catalog, s, 10055, 1), "0.00");
    ProcessingConfiguration bottomTrack = station.profile.Active()->configuration;
    bottomTrack.SetKey(bottomTrack.CoordinateSystem(), 1, 1, bottomTrack.DepthReference());
    const int kept = station.profile.IndexOfConfig(bottomTrack);
    ASSERT_GE(kept, 0) << "the station keeps its bottom-track block";
    const double withBottomTrack = station.profile.configurations[size_t(kept)].stationResult.totalQ;
    EXPECT_NE(withBottomTrack, none) << "the boat sways over the bed";
    const StationSampleEntries before = s.Model().samples.records;

    // "Discharge Display Settings": bottom track.
    answer = [](ui::Dialog& d) {
        if (d.GetText().find("Display Settings") == std::string::npos) return false;
        d.SetCurSel(DlgDisplaySettings::kTrack, 1);
        d.ClickItem(ui::kIdOk);
        return true;
    };
    EXPECT_EQ(Command("DisplaySettings"), 1);
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
    EXPECT_DOUBLE_EQ(s.Model().stations.At(1)->profile.stationResult.totalQ, withBottomTrack);
    double q = 0;
    ASSERT_TRUE(catalog->GetSampleValue(*s.Model().stations.At(1), 10171, q, precision));
    EXPECT_NEAR(q, withBottomTrack, 1e-9) << "the station's Q shown";
    EXPECT_NE(Shown(*catalog, s, 10064, 1), "0.00") << "boat over water speed";
    EXPECT_NE(Shown(*catalog, s, 10055, 1), "0.00");
    EXPECT_EQ(s.modified, 1) << "the choice is kept when the measurement closes";
    ASSERT_EQ(s.Model().samples.Count(), int(before.size()));
    EXPECT_EQ(std::memcmp(&s.Model().samples.records[0].data, &before[0].data,
                          sizeof before[0].data),
              0)
        << "the samples were not processed again";
}

// The frame's command 32847 on a section reopened from its file steps the track and
// velocity references 1, 2, 3 and back to 1: each station then shows the discharge it keeps
// for the reference (bottom track, GGA) without its samples processed again; for one it
// keeps none of (VTG) the stations are processed for it. Each step is kept at the close.
TEST_F(StationWindowCommandsSim, TheReferenceCommandStepsAStoredSectionsReferences) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    locations = {"0", "1", "", "2"};
    std::string path;
    ASSERT_NO_FATAL_FAILURE(MeasureOneStationSection(*connected, path));
    StationSessionWindow* offline = Reopened(path);
    ASSERT_NE(offline, nullptr);
    StationSession& s = *offline->GetStationSession();
    ASSERT_EQ(s.Model().stations.Count(), 3) << "start edge, station, end edge";
    const auto kept = [&](uint16_t reference) {
        const StationRecord& station = *s.Model().stations.At(1);
        ProcessingConfiguration key = station.profile.Active()->configuration;
        key.SetKey(key.CoordinateSystem(), reference, reference, key.DepthReference());
        const int index = station.profile.IndexOfConfig(key);
        return index < 0 ? std::nan("") : station.profile.configurations[size_t(index)].stationResult.totalQ;
    };
    const double bottomTrack = kept(1), gga = kept(2);
    ASSERT_FALSE(std::isnan(bottomTrack));
    ASSERT_FALSE(std::isnan(gga));
    ASSERT_TRUE(std::isnan(kept(3))) << "no VTG block before the step to it";
    const StationSampleEntries samples = s.Model().samples.records;
    const auto reference = [&](int32_t id) {
        double v = -1;
        s.Model().setup.GetRawValue(id, v);
        return int(v);
    };
    int changedByWindow = 0;
    struct Listener final : SessionEventHandler {
        int* count = nullptr;
        int32_t OnSessionEvent(int32_t event, int32_t, int32_t) override {
            if (event == kStationEventChangedByWindow) ++*count;
            return 0;
        }
    } listener;
    listener.count = &changedByWindow;
    s.AddEventHandler(&listener);
    for (const int expected : {1, 2, 3, 1}) {
        SCOPED_TRACE(expected);
        log.Clear();
        ASSERT_TRUE(frame->RunWindowCommand(cmd::kCycleTrackReference));
        for (const LogCapture::Line& line : log.Lines())
            EXPECT_EQ(line.message.find("not available yet"), std::string::npos) << line.message;
        EXPECT_EQ(reference(20005), expected) << "track reference";
        EXPECT_EQ(reference(20006), expected) << "velocity reference";
        const StationRecord& station = *s.Model().stations.At(1);
        EXPECT_EQ(station.profile.Active()->configuration.TrackReference(), expected);
        if (expected == 1) {
            EXPECT_DOUBLE_EQ(station.profile.stationResult.totalQ, bottomTrack);
        }
        if (expected == 2) {
            EXPECT_DOUBLE_EQ(station.profile.stationResult.totalQ, gga);
            ASSERT_EQ(s.Model().samples.Count(), int(samples.size()));
            EXPECT_EQ(std::memcmp(&s.Model().samples.records[0].data, &samples[0].data,
                                  sizeof samples[0].data),
                      0)
                << "the samples were not processed again";
        }
        EXPECT_EQ(s.modified, 1);
    }
    EXPECT_EQ(changedByWindow, 4);
    s.RemoveEventHandler(&listener);
}

// "Discharge Display Settings" shows the set-up's coordinate system, connected and on
// the section reopened from its file, and keeps the one chosen: the set-up counts its
// coordinate systems from 1 ("XYZ"), the combo from its first item.
TEST_F(StationWindowCommandsSim, TheDisplaySettingsShowAndKeepTheCoordinateSystem) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    const auto setupText = [&](StationSession& s) {
        const SetupEntry* entry = catalog->SetupEntries().Find(20004);
        EXPECT_NE(entry, nullptr);
        return entry ? Utf16ToUtf8(*catalog->FormatSetupEntry(s.Model().setup, entry))
                     : std::string();
    };
    const auto coordinateSystem = [](StationSession& s) {
        double value = -1;
        EXPECT_TRUE(s.Model().setup.GetDisplayValue(20004, value, true));
        return value;
    };
    std::string shown;
    const auto look = [&](int choose) {
        answer = [&shown, choose](ui::Dialog& d) {
            if (d.GetText().find("Display Settings") == std::string::npos) return false;
            shown = d.GetItemText(DlgDisplaySettings::kCoord);
            if (choose < 0) {
                d.ClickItem(ui::kIdCancel);
            } else {
                d.SetCurSel(DlgDisplaySettings::kCoord, choose);
                d.ClickItem(ui::kIdOk);
            }
            return true;
        };
    };

    StationSession& live = *connected->GetStationSession();
    const std::string liveText = setupText(live);
    ASSERT_FALSE(liveText.empty()) << coordinateSystem(live);
    look(-1);
    EXPECT_EQ(Command("DisplaySettings"), 1);
    EXPECT_EQ(shown, liveText) << "connected";

    locations = {"0", "1", "", "2"};
    std::string path;
    ASSERT_NO_FATAL_FAILURE(MeasureOneStationSection(*connected, path));
    StationSessionWindow* offline = Reopened(path);
    ASSERT_NE(offline, nullptr);
    StationSession& s = *offline->GetStationSession();
    const double stored = coordinateSystem(s);
    shown.clear();
    look(-1);
    EXPECT_EQ(Command("DisplaySettings"), 1);
    EXPECT_EQ(shown, setupText(s)) << "reopened";
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(coordinateSystem(s), stored) << "Cancel changes nothing";

    for (const auto& [choice, value, text] :
         {std::tuple{0, 1.0, "XYZ"}, std::tuple{1, 2.0, "ENU"}}) {
        SCOPED_TRACE(text);
        look(choice);
        EXPECT_EQ(Command("DisplaySettings"), 1);
        EXPECT_EQ(shown.empty(), false);
        EXPECT_EQ(coordinateSystem(s), value) << "the choice is the set-up's value";
        EXPECT_EQ(setupText(s), text);
        look(-1);
        EXPECT_EQ(Command("DisplaySettings"), 1);
        EXPECT_EQ(shown, text) << "shown again as chosen";
    }
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

// A section measured against an instrument of the oldest definitions (as the simulator
// starts without a "version" line), reopened, and the processing toolbox's Apply run on
// it: every station keeps its water profiling (the profile plots' "SNR" title names it)
// before and after, in mid-section and in mean-section.
TEST_F(StationInstrumentCommandsSim, ToolboxApplyOnAReopenedSectionKeepsEachStationsProfiling) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument({}, 1));
    StationSessionWindow* w = Connected();
    ASSERT_NE(w, nullptr);
    std::string path;
    ASSERT_NO_FATAL_FAILURE(MeasureOneStationSection(*w, path));
    container->CloseSessionWindow(w);
    ASSERT_EQ(commands->OpenDataFile(path, false, false), 1);
    auto* offline = dynamic_cast<StationSessionWindow*>(container->GetWindow(0));
    ASSERT_NE(offline, nullptr);
    StationSession& r = *offline->GetStationSession();
    const auto profiling = [&] {
        std::vector<std::string> out;
        for (const StationRecord& k : r.Model().stations.records)
            out.push_back(Utf16ToUtf8(catalog->FormatSampleValue(&k, 10118, 0)));
        return out;
    };
    const std::vector<std::string> measured = profiling();
    ASSERT_EQ(measured.size(), 3u) << "the edges and the station";
    for (const std::string& mode : measured) EXPECT_EQ(mode, "1MHz IC");

    StationToolboxWindow box(*catalog, 1);
    ASSERT_TRUE(box.Create(&host, {700, 0, 1000, 700}, "toolbox",
                           ui::kStyleChild | ui::kStyleVisible));
    box.SetContainer(container.get());
    using SystemPage = StationToolSystemWindow;
    auto& page = dynamic_cast<SystemPage&>(box.PageAt(StationToolboxWindow::kPageSystemSettings));
    // Mid-section as measured, then mean-section chosen on the page.
    for (const int method : {0, 1}) {
        SCOPED_TRACE(method);
        page.ChooseItem(SystemPage::kMethod, method);
        EXPECT_TRUE(box.RunCommand(StationToolboxWindow::kApply));
        double stored = -1;
        ASSERT_TRUE(r.Model().setup.GetDisplayValue(20032, stored, true));
        EXPECT_EQ(stored, method) << "the measurement's discharge method";
        EXPECT_EQ(profiling(), measured);
    }
    box.SetContainer(nullptr);
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

}  // namespace
}  // namespace tessaro
