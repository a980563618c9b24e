// The stationary session window of the running program against the simulated stationary
// instrument over a real pseudo-terminal, its dialogs answered through the platform's
// dialog and message-box hooks: a section from a new connection through three stations
// to End Transect and its reopened file, the preview of thousands of timer ticks between
// stations, the recorder download's skip rules and file names, the display range keys,
// the progress window left closed after a failed step command, and two sections in a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/frame_commands.h"
#include "app/ui/main_frame.h"
#include "base/localizer.h"
#include "base/string_tables.h"
#include "base/ui/list_text_widths.h"
#include "link/scan_device.h"
#include "measurement/recorder_download.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "platform/ui/message_box.h"
#include "plot/line_layer.h"
#include "reports/ui/dlg_summary_report.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_bt_modem.h"
#include "sim/sim_river.h"
#include "sim/sim_stationary.h"
#include "stationary/catalogue/station_results.h"
#include "stationary/catalogue/station_strings.h"
#include "stationary/catalogue/station_table.h"
#include "stationary/processing/station_blocks.h"
#include "stationary/ui/dlg_station_entry.h"
#include "stationary/ui/dlg_station_results.h"
#include "stationary/measurement/station_system_page.h"
#include "stationary/ui/dlg_station_system.h"
#include "stationary/ui/station_frame_commands.h"
#include "stationary/ui/station_pages.h"
#include "stationary/ui/station_plot_pages.h"
#include "stationary/ui/station_report_commands.h"
#include "stationary/ui/station_session_window.h"
#include "stationary/ui/station_settings_windows.h"
#include "stationary/ui/station_samples_tab.h"
#include "stationary/ui/station_side_bar.h"
#include "stationary/ui/station_time_series_handler.h"
#include "stationary/reports/station_export_commands.h"
#include "stationary/reports/station_summary_report.h"
#include "tests/reports/mat_walk.h"
#include "stationary/ui/stationary_profile.h"
#include "zcp/zcp_router.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/stationary/ui/station_window_sim_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/html_table_rows.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
namespace fs = std::filesystem;
namespace rt = recorder_download_text;

// The averaging time typed into each station's dialog (the dialog's least).
constexpr const char* kTypedAveragingTime = "5";
constexpr int kAveragingTimeItem = 1303;

int64_t StationStepKeyNow() {
    static int64_t now = 0;
    return now += 2'000'000;  // each press two seconds after the one before
}

// 2026-03-07 14:05 UTC, the instrument's own day.
int64_t StationDownloadDay() { return kStationInstrumentTime; }

class StationSessionWindowSim : public test::StationWindowSimFixture {
protected:
    StationSessionWindowSim() {
        factory.prepare = [this, prepare = factory.prepare](StationSessionWindow& w) {
            prepare(w);
            w.utcClock = &StationDownloadDay;
            w.stepKeyClock = &StationStepKeyNow;
            w.openFolder = [this](const std::string& where) { openedFolders.push_back(where); };
        };
        answer = [this](ui::Dialog& d) { return Answer(d); };
    }

    // The station dialogs: an averaging time and OK, or the end of the section; the
    // results are accepted. Anything else is left to the fixture (cancelled and named).
    bool Answer(ui::Dialog& d) {
        if (dynamic_cast<DlgStationEntry*>(&d)) {
            ++entryDialogs;
            if (userWindow) TicksWhileTyping(*userWindow);
            if (endSectionAt == entryDialogs) {
                d.ClickItem(DlgStationEntry::kEndEdge);
            } else if (cancelAt == entryDialogs) {
                d.ClickItem(DlgStationEntry::kCancel);
            } else {
                if (size_t(entryDialogs) <= typedLocations.size()) {
                    // A user's own section: the location typed, the averaging time left.
                    d.SetItemText(kStationEntryRows[kRowLocation].edit,
                                  typedLocations[size_t(entryDialogs - 1)]);
                } else {
                    d.SetItemText(kAveragingTimeItem, kTypedAveragingTime);
                }
                d.ClickItem(DlgStationEntry::kOk);
            }
        } else if (dynamic_cast<DlgStationMeasurementResults*>(&d)) {
            ++resultDialogs;
            if (whileResults) whileResults();
            d.ClickItem(DlgStationMeasurementResults::kAccept);
            if (!d.Ended() && repeatWhenKept) d.ClickItem(DlgStationMeasurementResults::kRepeat);
        } else {
            return false;
        }
        return true;
    }

    // Sample after sample as the instrument streams them (numbered from 1 in each file
    // it opens and each station it starts, carrying the step the host set); one timer
    // tick of the window each time.
    void Tick(StationSessionWindow& w) {
        if (live->Idle()) QueueSample();
        w.PollTick();
    }
    void QueueSample() {
        const uint32_t n = numbering.Next(*river);
        // Over a modelled section the instrument profiles the water at the station being
        // prepared or measured.
        SampleData sample =
            riverModel && sectionOf
                ? sim::MakeSimRiverStationSample(
                      *riverModel,
                      sectionOf->pendingStation.data.stationSetup.midLocationInTNTHMM / 10000.0, n,
                      river->Process(), river->Step(), numbering.Streamed())
                : sim::MakeSimStationSample(n, river->Process(), river->Step(),
                                            numbering.Streamed());
        if (noPings) sample.adpProfile.npings = 0;
        // As the simulated instrument's own sample stream does: its system name.
        sim::CarryInstrumentSerial(sample, config.texts[1]);
        live->Queue(sim::MeasurementFrames(sample));
    }
    // A user takes a few seconds over a dialog: samples arrive and the window's timer
    // ticks meanwhile (the live preview's entry comes and goes under the dialog).
    void TicksWhileTyping(StationSessionWindow& w) {
        const uint64_t before = w.Link().Collector().SamplesTaken();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (w.Link().Collector().SamplesTaken() < before + 3 &&
               std::chrono::steady_clock::now() < until) {
            Tick(w);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_GE(w.Link().Collector().SamplesTaken(), before + 3)
            << "no samples reached the window within 5 s of a dialog";
    }
    // A short section measured as the user does (edges at 2 m and 5 m, stations at 3 and
    // 4 m, 5 s of averaging) to End Transect; *path is its recording.
    void RecordShortSection(StationSessionWindow& w, std::string* path) {
        StationSession& s = *w.GetStationSession();
        catalog->averagingTime = 5;
        typedLocations = {"2", "3", "4", "", "5"};
        endSectionAt = 4;
        userWindow = &w;
        PressKey(w, ui::kKeyF1 + 4);
        for (int station = 1; station <= 2; ++station) {
            SCOPED_TRACE(station);
            ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
        }
        ASSERT_EQ(s.Model().step, 6) << "the end edge";
        userWindow = nullptr;
        PressKey(w, ui::kKeyF1 + 4);  // End Transect
        ASSERT_EQ(s.Model().step, 0);
        *path = s.FilePath();
    }
    // Ticks until the station being averaged has ended and its results were taken.
    void MeasureStation(StationSessionWindow& w) {
        ASSERT_EQ(w.GetStationSession()->Model().step, 3) << "a station is averaging";
        const int before = resultDialogs;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (resultDialogs == before && std::chrono::steady_clock::now() < until) {
            Tick(w);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GT(resultDialogs, before) << "the station did not end within 20 s";
    }
    void PressKey(StationSessionWindow& w, int key, int64_t modifiers = 0) {
        ui::Message m;
        m.target = w.Handle();
        m.id = ui::kMsgKeyDown;
        m.a = key;
        m.b = modifiers;
        EXPECT_TRUE(w.FilterMessage(m)) << "key " << key;
    }
    // The edges too name the instrument's water profiling (a 1 MHz incoherent profile).
    void ExpectWaterProfilingOfEveryStation(const StationSession& s) const {
        for (const StationRecord& k : s.Model().stations.records) {
            EXPECT_EQ(Utf16ToUtf8(catalog->FormatSampleValue(&k, 10118, 0)), "1MHz IC")
                << "station " << k.data.stationSetup.stationNumber;
        }
    }
    int ActiveStations(const StationSession& s) const {
        int n = 0;
        for (const StationRecord& r : s.Model().stations.records)
            n += r.data.stationSetup.isStationMeasurement != 0;
        return n;
    }
    // For each case of a loop: a fresh instrument numbering its stations from the start,
    // and a window connected to it, with no box, command or dialog counted yet.
    StationSessionWindow* ConnectedToAFreshInstrument() {
        if (instrument) instrument->Stop();
        numbering = sim::SimStationNumbering();
        StartInstrument();
        if (HasFatalFailure()) return nullptr;
        StationSessionWindow* w = Connected();
        boxes.clear();
        frameCommands.clear();
        entryDialogs = resultDialogs = 0;
        return w;
    }

    sim::SimStationNumbering numbering;
    SteppingWaitClock silentClock{200};

    int endSectionAt = 0;  // the station dialog that ends the section (0: none)
    int cancelAt = 0;      // the station dialog that is cancelled (0: none)
    bool noPings = false;  // the instrument's samples carry no ping (no profile)
    bool repeatWhenKept = false;  // a results dialog left open by Accept is answered Repeat
    // The location typed into each station dialog in turn (none: the averaging time).
    std::vector<std::string> typedLocations;
    StationSessionWindow* userWindow = nullptr;  // ticks while its dialogs are open
    std::function<void()> whileResults;  // the user reading a station's results
    std::vector<std::string> openedFolders;
    // A modelled section for the samples of this session's stations (none: the
    // instrument's plain station samples).
    std::unique_ptr<sim::SimRiverModel> riverModel;
    const StationSession* sectionOf = nullptr;
};

// The window's own live timer runs through the whole section, so a preview tick may land
// inside any of the station dialogs (they run their own event loops); none of those
// ticks may leave a provisional entry in the list the file is written from.
TEST_F(StationSessionWindowSim, ASectionFromANewConnectionToEndTransectReopensWithItsStations) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    EXPECT_EQ(w.ConnectionNames().first, "COM" + std::to_string(entry.port));

    // The start edge, then the first station: averaging.
    endSectionAt = 5;  // edge, three stations, then the dialog that ends the section
    w.ChangeStep(kStationNext, 0);
    ASSERT_EQ(s.Model().step, 3) << (unexpectedDialogs.empty() ? "" : unexpectedDialogs[0]);
    EXPECT_GE(w.FindTab(station_page::kSamples), 0);
    EXPECT_GE(w.FindTab(station_page::kTransect), 0);
    for (int station = 1; station <= 3; ++station) {
        SCOPED_TRACE(station);
        ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
        // The station's averaging time of samples, and it ended on the tick after. Read
        // at its place (after the start edge): after the third the end edge is the last.
        const StationRecord* last = s.Model().stations.At(station);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->data.stationSetup.isEdge, 0);
        EXPECT_EQ(last->data.stationSetup.stationAvgTime, 5);
        EXPECT_EQ(last->data.stationSetup.stationSampleCount, 5);
        if (station < 3) {
            ASSERT_EQ(s.Model().step, 3) << "the next station averaging";
        }
    }
    // The fifth dialog chose the end of the section: the end edge, confirmed.
    ASSERT_EQ(s.Model().step, 6);
    EXPECT_EQ(entryDialogs, 6) << "start edge, three stations, the end choice, end edge";
    EXPECT_EQ(ActiveStations(s), 5) << "two edges and three stations";
    EXPECT_EQ(s.Model().stations.Count(), 5) << "and no live preview entry among them";
    ASSERT_TRUE(s.FileOpen());
    const std::string path = s.FilePath();
    EXPECT_EQ(path.rfind(s.GetStationDataFolder(), 0), 0u) << path << " in the data folder";
    EXPECT_EQ(path.rfind(folder.Path(), 0), 0u) << path;
    EXPECT_EQ(fs::path(path).extension(), ".sta");

    // F5 from the end edge: End Transect, asked and answered Yes.
    boxes.clear();
    PressKey(w, ui::kKeyF1 + 4);
    EXPECT_EQ(s.Model().step, 0);
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("End Transect"), std::string::npos) << boxes[0];
    EXPECT_EQ(frameCommands, std::vector<int32_t>{27253}) << "the discharge summary report";
    EXPECT_FALSE(s.FileOpen());
    EXPECT_FALSE(w.HasLiveLink()) << "the link is given up";
    const std::vector<std::string> names = river->Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "River_Stop"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "River_Step"), 6);
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
    EXPECT_FALSE(app.StatusDialog().Dialog().IsVisible());
    EXPECT_EQ(app.StatusDialog().nestingCount, 0);
    ASSERT_TRUE(fs::is_regular_file(path)) << path;

    // Reopened from the file, the same stations at the same places.
    ASSERT_EQ(commands->OpenDataFile(path, false, false), 1);
    auto* reopened = dynamic_cast<StationSessionWindow*>(container->GetWindow(1));
    ASSERT_NE(reopened, nullptr);
    const StationSession& r = *reopened->GetStationSession();
    // Each station as it was measured: its kind (edge or not), its step and its place.
    const auto shape = [](const StationSession& from) {
        std::vector<std::vector<int32_t>> out;
        for (const StationRecord& k : from.Model().stations.records)
            out.push_back({int32_t(k.data.stationSetup.isEdge), int32_t(k.data.step),
                           k.data.stationSetup.midLocationInTNTHMM});
        return out;
    };
    ASSERT_EQ(r.Model().stations.Count(), 5);
    EXPECT_EQ(shape(r), shape(s));
    EXPECT_EQ(r.Model().samples.Count(), 15) << "each station's five samples";
}

// What a hydrographer reads of each station: its kind, place, depth, mean velocity and
// discharge.
struct StationShownValues {
    int32_t edge, active, number, location;
    int64_t time;
    float depth, velocity;
    double q, total;
};
std::vector<StationShownValues> ShownStations(const StationSession& from) {
    std::vector<StationShownValues> out;
    for (const StationRecord& k : from.Model().stations.records) {
        const StationSetup& setup = k.data.stationSetup;
        const StationMeasurement& m = k.data.stationMeasurement;
        out.push_back({setup.isEdge, setup.active, setup.stationNumber, setup.midLocationInTNTHMM,
                       k.data.sampleTime, m.stationDepth, m.stationMeanSpeed, m.stationDischarge,
                       m.totalDischarge});
    }
    return out;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A field day's section as a user measures it: F5, each station dialog answered with the
// location typed and the default averaging time, each station's results accepted, twelve
// stations between a start edge at 0 m and an end edge at 13 m, End Transect; then the
// ".sta" reopened holds every station as measured, and closing the reopened measurement
// leaves its sidecar as it was.
TEST_F(StationSessionWindowSim, TwelveStationsOfDefaultAveragingReopenAsMeasured) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    constexpr int kStations = 12;
    catalog->averagingTime = 40;    // the program's default ("AveragingTime")
    typedLocations.push_back("0");  // the start edge, at the tagline's zero
    for (int i = 1; i <= kStations; ++i) typedLocations.push_back(std::to_string(i));
    endSectionAt = kStations + 2;
    typedLocations.push_back("");                             // the dialog that ends the section
    typedLocations.push_back(std::to_string(kStations + 1));  // the end edge
    userWindow = &w;

    StationPageHost pageHost{
        s, *catalog, nullptr, std::string(TESSARO_SOURCE_DIR) + "/Resources/Views/",
        0, "4.2",    nullptr, {}};
    // A side bar over the session, as the window's own shows it (let go before the session).
    auto sideBar = std::make_unique<StationSideBar>(pageHost);
    PressKey(w, ui::kKeyF1 + 4);
    ASSERT_EQ(s.Model().step, 3) << (unexpectedDialogs.empty() ? "" : unexpectedDialogs[0]);
    int64_t edgeTime = 0;  // the start edge's: its water-side neighbour's, the first station's
    for (int station = 1; station <= kStations; ++station) {
        SCOPED_TRACE(station);
        ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
        const int64_t startEdgeTime = s.Model().stations.At(0)->data.sampleTime;
        if (station == 1) edgeTime = startEdgeTime;
        EXPECT_EQ(startEdgeTime, edgeTime) << "the start edge keeps the first station's time";
        const StationRecord* measured = s.Model().stations.At(station);
        ASSERT_NE(measured, nullptr);
        EXPECT_EQ(measured->data.stationSetup.stationAvgTime, 40) << "the default averaging";
        EXPECT_EQ(measured->data.stationSetup.stationSampleCount, 40);
        EXPECT_EQ(measured->data.stationSetup.midLocationInTNTHMM, station * 10000);
        EXPECT_EQ(measured->data.stationSetup.stationNumber, station + 1) << "after the edge";
        // The instrument's 40 cells of 5 cm from 0.2 m over a bed at 2.3 m all count.
        EXPECT_EQ(measured->data.movingResult.validCellCount, 40);
        EXPECT_NE(measured->data.stationMeasurement.stationMeanSpeed, 0.0f);
        // The side bar shows the station's newest sample with its depths, as the table.
        const StationRecord* shown = sideBar->CurrentSample();
        ASSERT_NE(shown, nullptr);
        for (const int32_t depth : {10173, 10099, 10100})
            EXPECT_EQ(Utf16ToUtf8(catalog->FormatSampleValue(shown, depth, 0)), "2.30") << depth;
        if (station < kStations) {
            ASSERT_EQ(s.Model().step, 3) << "the next station averaging";
        }
    }
    ASSERT_EQ(s.Model().step, 6) << "the end edge";
    sideBar.reset();
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
    const std::string noValidCell = Localizer::LoadStringUtf8(kStrResultsNoValidCell);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), noValidCell), 0) << "every station valid";
    const std::vector<StationShownValues> live = ShownStations(s);
    ASSERT_EQ(live.size(), size_t(kStations + 2)) << "two edges and the stations, nothing else";
    for (size_t i = 0; i < live.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(live[i].location, int32_t(i) * 10000);
        EXPECT_EQ(live[i].number, int32_t(i) + 1);
        EXPECT_EQ(live[i].active, 1);
        EXPECT_EQ(live[i].edge, i == 0 || i + 1 == live.size() ? 1 : 0);
        if (i >= 2 && i + 1 < live.size()) {
            EXPECT_GT(live[i].time, live[i - 1].time) << "each station measured after the last";
        }
    }
    const std::string path = s.FilePath();
    // Pictures of the measured section for a person to look at (TESSARO_STATION_SHOTS=folder).
    if (const char* shots = std::getenv("TESSARO_STATION_SHOTS")) {
        for (const auto& [page, name] : {std::pair{station_page::kSamples, "section_table"},
                                         std::pair{station_page::kTransect, "section_transect"}}) {
            w.SelectTab(w.FindTab(page));
            ui::Application::Instance()->ProcessPendingEvents();
            ui::GrabToPng(host, std::string(shots) + "/" + name + ".png");
        }
    }

    userWindow = nullptr;
    PressKey(w, ui::kKeyF1 + 4);  // End Transect, answered Yes
    ASSERT_EQ(s.Model().step, 0);
    const std::vector<StationShownValues> finished = ShownStations(s);
    ExpectWaterProfilingOfEveryStation(s);
    container->CloseSessionWindow(&w);
    const std::string wsp = fs::path(path).replace_extension(".wsp").string();
    const bool sidecar = fs::exists(wsp);
    const std::string stored = sidecar ? ReadWholeFile(wsp) : std::string();
    const fs::file_time_type storedTime = sidecar ? fs::last_write_time(wsp) : fs::file_time_type();

    ASSERT_EQ(commands->OpenDataFile(path, false, false), 1);
    auto* reopened = dynamic_cast<StationSessionWindow*>(container->GetWindow(0));
    ASSERT_NE(reopened, nullptr);
    const std::vector<StationShownValues> back = ShownStations(*reopened->GetStationSession());
    ExpectWaterProfilingOfEveryStation(*reopened->GetStationSession());
    ASSERT_EQ(back.size(), finished.size());
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].edge, finished[i].edge);
        EXPECT_EQ(back[i].active, finished[i].active);
        EXPECT_EQ(back[i].number, finished[i].number);
        EXPECT_EQ(back[i].location, finished[i].location);
        EXPECT_EQ(back[i].time, finished[i].time);
        EXPECT_FLOAT_EQ(back[i].depth, finished[i].depth);
        EXPECT_FLOAT_EQ(back[i].velocity, finished[i].velocity);
        EXPECT_NEAR(back[i].q, finished[i].q, 1e-9);
        EXPECT_NEAR(back[i].total, finished[i].total, 1e-9);
    }
    container->CloseSessionWindow(reopened);
    ASSERT_EQ(fs::exists(wsp), sidecar) << "a look writes no sidecar";
    if (sidecar) {
        EXPECT_EQ(ReadWholeFile(wsp), stored) << "the sidecar unchanged by a look";
        EXPECT_EQ(fs::last_write_time(wsp), storedTime);
    }
}

// Two sections in a row, as on a field day: the first measured to End Transect, then a
// new connection and the second (at other places); each has its own file, and each file
// reopens with its own stations only.
TEST_F(StationSessionWindowSim, TwoSectionsInARowEachReopenWithTheirOwnStations) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    std::vector<std::string> paths;
    std::vector<std::vector<StationShownValues>> measured;
    for (const int first : {0, 10}) {
        SCOPED_TRACE(first);
        StationSessionWindow* connected = Connected();
        ASSERT_NE(connected, nullptr);
        StationSessionWindow& w = *connected;
        StationSession& s = *w.GetStationSession();
        // Start edge, two stations, the end choice, the end edge.
        entryDialogs = 0;
        endSectionAt = 4;
        typedLocations = {std::to_string(first), std::to_string(first + 1),
                          std::to_string(first + 2), "", std::to_string(first + 3)};
        PressKey(w, ui::kKeyF1 + 4);
        for (int station = 1; station <= 2; ++station) {
            SCOPED_TRACE(station);
            ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
        }
        ASSERT_EQ(s.Model().step, 6) << "the end edge";
        ASSERT_TRUE(s.FileOpen());
        paths.push_back(s.FilePath());
        PressKey(w, ui::kKeyF1 + 4);  // End Transect, answered Yes
        ASSERT_EQ(s.Model().step, 0);
        EXPECT_FALSE(w.HasLiveLink());
        measured.push_back(ShownStations(s));
        ASSERT_EQ(measured.back().size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(measured.back()[i].location, (first + int32_t(i)) * 10000) << i;
            EXPECT_EQ(measured.back()[i].number, int32_t(i) + 1) << "numbered afresh";
        }
        container->CloseSessionWindow(&w);
        ui::Application::Instance()->ProcessPendingEvents();
    }
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0], paths[1]) << "each section its own file";
    for (size_t k = 0; k < paths.size(); ++k) {
        SCOPED_TRACE(paths[k]);
        ASSERT_EQ(commands->OpenDataFile(paths[k], false, false), 1);
        auto* reopened = dynamic_cast<StationSessionWindow*>(container->GetWindow(container->GetActiveIndex()));
        ASSERT_NE(reopened, nullptr);
        const std::vector<StationShownValues> back = ShownStations(*reopened->GetStationSession());
        ASSERT_EQ(back.size(), measured[k].size());
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].location, measured[k][i].location) << i;
            EXPECT_EQ(back[i].edge, measured[k][i].edge) << i;
            EXPECT_FLOAT_EQ(back[i].depth, measured[k][i].depth) << i;
            EXPECT_NEAR(back[i].q, measured[k][i].q, 1e-9) << i;
        }
        container->CloseSessionWindow(reopened);
    }
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

std::vector<std::vector<std::string>> ReadExportedRows(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream lines(ReadWholeFile(path));
    std::string line;
    while (std::getline(lines, line, '\r')) {
        std::vector<std::string> fields;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

// A table of the summary report the frame's Ctrl+R shows for the active window (the
// older firmware's results dialog first, cancelled), row by row: by default its
// uncertainty.
std::vector<std::vector<std::string>> ReportedUncertainty(Application& app, CMainFrame& frame,
                                                          StationParameterCatalog& catalog,
                                                          StationWindowContainer& container,
                                                          std::function<bool(ui::Dialog&)>& answer,
                                                          const char* table = "tblDischargeUncertainty") {
    app.SetProgramFolder(std::string(TESSARO_SOURCE_DIR) + "/stationary/program/");
    InstallStationReportCommands(app, frame, catalog, [&container, &frame] {
        return ActiveStationReportTarget(&container, frame);
    });
    std::vector<std::vector<std::string>> rows;
    bool reported = false;
    const std::function<bool(ui::Dialog&)> before = answer;
    answer = [&](ui::Dialog& d) {
        if (dynamic_cast<DlgStationResults*>(&d)) {
            d.ClickItem(DlgStationResults::kCancel);
        } else if (auto* report = dynamic_cast<DlgSummaryReport*>(&d)) {
            reported = report->Loaded();
            rows = test::HtmlTableRows(report->Panel().Document(), table);
            d.EndDialog(ui::kIdCancel);
        } else {
            return false;
        }
        return true;
    };
    EXPECT_TRUE(frame.RunWindowCommand(cmd::kSummaryReport));
    answer = before;
    EXPECT_TRUE(reported) << "the report page shown";
    return rows;
}

// A short section measured through the window (bank edges at 2 m and 5 m, stations at 3
// and 4 m) and exported as the user does, at its end and again reopened from its file:
// the System page, the report, its ".dis" and the MATLAB file name the instrument alike
// (the model its samples were profiled with, whatever its fourth system text says; the
// serial number and the firmware it reported, not the name its samples carry nor the
// letter a station record is stamped with), every station's panel runs from
// halfway to the station before to halfway to the one after (an edge's ends at the
// edge), and the widths of the ".sum" add up to the report's total width.
TEST_F(StationSessionWindowSim, TheExportsOfARecordedSectionAgreeWithItsReport) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());  // its fourth system text "simulated"
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    std::string path;
    ASSERT_NO_FATAL_FAILURE(RecordShortSection(w, &path));

    const auto expectExportsAgree = [&](StationSession& r) {
        ASSERT_EQ(r.Model().stations.Count(), 4);
        StationSummaryReport report(*catalog, kStationReportVersion);
        const StationReportState state = ReportStateOf(r);
        report.Attach(&r.Model().siteInfo, &r, state);
        // One identity: the report, its ".dis" and the System page name the instrument
        // alike, its serial number the fifth system text (not its name, the second).
        StationSystemPageState pageState;
        const StationSystemPageModel page = BuildStationSystemPage(r, *catalog, pageState);
        ASSERT_GE(page.systemInfo.size(), 3u);
        EXPECT_EQ(page.systemInfo[0].value, "TQ-K2") << "the System Type, also reopened";
        EXPECT_EQ(page.systemInfo[1].value, "SN4242");
        EXPECT_EQ(page.systemInfo[2].value, "4.01");
        const std::vector<std::vector<std::string>> shown =
            ReportedUncertainty(app, *frame, *catalog, *container, answer, "tblSystemInformation");
        ASSERT_EQ(shown.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(page.systemInfo[i].caption);
            ASSERT_EQ(shown[i].size(), 2u);
            EXPECT_EQ(shown[i][0], page.systemInfo[i].caption);
            EXPECT_EQ(shown[i][1], page.systemInfo[i].value) << "the report as the System page";
        }
        const std::string dis = report.TextReport();
        EXPECT_NE(dis.find("\r\nSystem Type;" + page.systemInfo[0].value + "\r\n"),
                  std::string::npos)
            << dis;
        EXPECT_NE(dis.find("\r\nSerial Number;SN4242\r\nFirmware Version;4.01\r\n"),
                  std::string::npos)
            << dis;
        const StationDischargeResults results = report.Results();

        StationExportResult exported;
        ASSERT_TRUE(
            RunStationExportCommand(kStationCommandExportAscii, r, *catalog, nullptr, exported));
        ASSERT_TRUE(exported.ok) << Utf16ToUtf8(exported.message);
        const std::vector<std::vector<std::string>> sum =
            ReadExportedRows(fs::path(path).replace_extension(".sum").string());
        ASSERT_EQ(sum.size(), 5u) << "the header and four stations";
        const char* const shownWidths[] = {"0.50", "1.00", "1.00", "0.50"};
        double widths = 0;
        for (size_t i = 1; i < sum.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(sum[i].size(), 21u);
            EXPECT_EQ(sum[i][4], std::to_string(i + 1) + ".00") << "the location";
            EXPECT_EQ(sum[i][17], shownWidths[i - 1]);
            widths += std::stod(sum[i][17]);
        }
        EXPECT_NEAR(results.totalWidth, 3.0, 1e-6);
        EXPECT_NEAR(widths, results.totalWidth, 1e-6) << "the .sum and the report agree";

        ASSERT_TRUE(
            RunStationExportCommand(kStationCommandExportMatlab, r, *catalog, nullptr, exported));
        ASSERT_TRUE(exported.ok) << Utf16ToUtf8(exported.message);
        const MatWalk mat(ReadWholeFile(exported.path));
        ASSERT_TRUE(mat.ok) << mat.reason;
        ASSERT_NE(mat.Find("SystemHW"), nullptr);
        const MatNode* hw = mat.Find("SystemHW");
        EXPECT_EQ(hw->Field("SerialNumber")->Text(), u"SN4242")
            << "the instrument the report names";
        // Firmware 4.01 in the two 8-bit fields: version 4, hundredths 1.
        for (const auto& [field, value] :
             {std::pair{"FirmwareVersion", 4}, {"FirmwareRevision", 1}}) {
            SCOPED_TRACE(field);
            const MatNode* f = hw->Field(field);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->cls, 8) << "an int8";
            EXPECT_EQ(f->data, std::string(1, char(value)));
        }
        const MatNode* station = mat.Find("StationStation");
        ASSERT_NE(station, nullptr);
        const double starts[] = {2.0, 2.5, 3.5, 4.5}, ends[] = {2.5, 3.5, 4.5, 5.0};
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(station->Field("Station_Start_Location")->Double(i), starts[i], 1e-9);
            EXPECT_NEAR(station->Field("Location")->Double(i), 2.0 + double(i), 1e-9);
            EXPECT_NEAR(station->Field("Station_End_Location")->Double(i), ends[i], 1e-9);
            EXPECT_NEAR(station->Field("Station_Width")->Double(i), std::stod(shownWidths[i]),
                        1e-6);
        }
    };
    // The report's uncertainty of the section (label, ISO, Stats): at its end the ISO
    // column waits for the file ("--"), the Stats one is the section's; reopened, both.
    const auto expectUncertainty = [](const std::vector<std::vector<std::string>>& rows,
                                      bool iso) {
        ASSERT_EQ(rows.size(), 8u) << "the heading and seven rows";
        for (size_t i = 1; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_EQ(rows[i].size(), 3u);
            EXPECT_EQ(rows[i][1] == "--", !iso) << rows[i][0] << " ISO " << rows[i][1];
            const bool counts = rows[i][0] == "# Cells" || rows[i][0] == "# Stations";
            if (counts || rows[i][0] == "Depth") continue;  // Stats: "--" there, or 0 m of scatter
            EXPECT_NE(rows[i][2], "--") << rows[i][0] << " Stats";
            EXPECT_TRUE(rows[i][2].ends_with("%")) << rows[i][0] << " Stats " << rows[i][2];
        }
        EXPECT_EQ(rows[4][2], "--");
        EXPECT_EQ(rows[5][2], "--");
    };
    {
        SCOPED_TRACE("at the end of the section");
        expectExportsAgree(s);
        expectUncertainty(ReportedUncertainty(app, *frame, *catalog, *container, answer), false);
    }
    container->CloseSessionWindow(&w);
    StationSessionWindow* reopened = Reopened(path);
    ASSERT_NE(reopened, nullptr);
    {
        SCOPED_TRACE("reopened");
        expectExportsAgree(*reopened->GetStationSession());
        expectUncertainty(ReportedUncertainty(app, *frame, *catalog, *container, answer), true);
    }
    {
        SCOPED_TRACE("reopened, in mean-section");
        StationSession& r = *reopened->GetStationSession();
        const std::function<bool(ui::Dialog&)> before = answer;
        answer = [](ui::Dialog& d) {
            if (!dynamic_cast<DlgStationSystemSettings*>(&d)) return false;
            d.SetCurSel(station_system_ctl::kMethod, 1);
            d.ClickItem(DlgStationSystemSettings::kOk);
            return true;
        };
        EXPECT_EQ(Command("SystemSettings"), 1);
        answer = before;
        double method = 0;
        ASSERT_TRUE(r.Model().setup.GetDisplayValue(20032, method, true));
        ASSERT_EQ(method, 1.0) << "mean-section";
        expectUncertainty(ReportedUncertainty(app, *frame, *catalog, *container, answer), true);
    }
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

// A field day's file opened only to look at it and then to change how it is computed:
// the discharge method, the track and depth references (System Settings) and a station's
// Use box, changed offline and the window closed as the user closes it (nothing asked),
// are all there when the file is opened again, with the same discharge.
TEST_F(StationSessionWindowSim, OfflineSettingsChangedOnAReopenedFileAreKeptAtTheNextOpening) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    std::string path;
    ASSERT_NO_FATAL_FAILURE(RecordShortSection(w, &path));
    container->CloseSessionWindow(&w);

    const auto setupValue = [](const StationSession& from, int32_t id) {
        double value = -1;
        EXPECT_TRUE(from.Model().setup.GetDisplayValue(id, value, true)) << id;
        return value;
    };
    constexpr int32_t kTrack = 20005, kDepthReference = 20007, kMethod = 20032;
    StationSessionWindow* looked = Reopened(path);
    ASSERT_NE(looked, nullptr);
    StationSession& r = *looked->GetStationSession();
    ASSERT_EQ(r.Model().stations.Count(), 4);
    ASSERT_EQ(setupValue(r, kMethod), 0.0) << "recorded in mid-section";
    const int track = 1 - int(setupValue(r, kTrack));
    const int depthReference = 1 - int(setupValue(r, kDepthReference));
    answer = [&](ui::Dialog& d) {
        if (!dynamic_cast<DlgStationSystemSettings*>(&d)) return false;
        d.SetCurSel(station_system_ctl::kMethod, 1);
        d.SetCurSel(station_system_ctl::kTrack, track);
        d.SetCurSel(station_system_ctl::kDepthRef, depthReference);
        d.ClickItem(DlgStationSystemSettings::kOk);
        return true;
    };
    ASSERT_EQ(Command("SystemSettings"), 1);
    // The second station's Use box cleared, as the station table does it.
    ASSERT_TRUE(SetStationActive(r.Model(), 2, false));
    r.modified = 1;
    r.Notify(kStationEventDataChanged);
    ASSERT_EQ(setupValue(r, kMethod), 1.0) << "mean-section";
    const std::vector<StationShownValues> changed = ShownStations(r);
    const std::string wsp = fs::path(path).replace_extension(".wsp").string();
    boxes.clear();
    container->CloseSessionWindow(looked);
    EXPECT_TRUE(boxes.empty()) << "closing asks nothing: " << boxes[0];
    ASSERT_TRUE(fs::exists(wsp)) << "the changes are written beside the file";

    StationSessionWindow* again = Reopened(path);
    ASSERT_NE(again, nullptr);
    const StationSession& a = *again->GetStationSession();
    EXPECT_EQ(setupValue(a, kMethod), 1.0) << "still mean-section";
    EXPECT_EQ(setupValue(a, kTrack), double(track));
    EXPECT_EQ(setupValue(a, kDepthReference), double(depthReference));
    const std::vector<StationShownValues> back = ShownStations(a);
    ASSERT_EQ(back.size(), changed.size());
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].active, changed[i].active);
        EXPECT_EQ(back[i].location, changed[i].location);
        EXPECT_FLOAT_EQ(back[i].depth, changed[i].depth);
        EXPECT_FLOAT_EQ(back[i].velocity, changed[i].velocity);
        EXPECT_NEAR(back[i].q, changed[i].q, 1e-9);
        EXPECT_NEAR(back[i].total, changed[i].total, 1e-9);
    }
    EXPECT_EQ(back[2].active, 0) << "the station left out stays out";
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

// An instrument whose pings give no profile: Accept of such a station asks first; No
// keeps the results open (the user then repeats the station: its dialog again), Yes
// accepts it.
TEST_F(StationSessionWindowSim, AStationOfNoValidCellIsAcceptedOnlyWhenTheUserSaysSo) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    const std::string noValidCell = Localizer::LoadStringUtf8(kStrResultsNoValidCell);
    int asked = 0;
    ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        if (r.text != noValidCell) return r.defaultId;
        return ++asked == 1 ? ui::kIdNo : ui::kIdYes;
    });
    noPings = true;
    repeatWhenKept = true;
    cancelAt = 4;  // the start edge, a station twice, then the next station's dialog cancelled
    w.ChangeStep(kStationNext, 0);
    ASSERT_EQ(s.Model().step, 3) << (unexpectedDialogs.empty() ? "" : unexpectedDialogs[0]);
    ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(entryDialogs, 3) << "refused: the station's dialog again";
    ASSERT_EQ(s.Model().step, 3) << "and the station measured again";
    const StationRecord* station = s.Model().stations.At(1);
    EXPECT_TRUE(station == nullptr || station->data.stationSetup.isStationMeasurement == 0)
        << "not accepted";
    ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(resultDialogs, 2);
    ASSERT_EQ(s.Model().step, 5) << "accepted, and the next dialog cancelled";
    EXPECT_EQ(ActiveStations(s), 2) << "the edge and the station";
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

// After the end edge the instrument profiles on until End Transect: the window still
// reads the link, so a long wait loses no packet of it (the link's queue would
// overflow and drop the oldest), and nothing read then becomes a station.
TEST_F(StationSessionWindowSim, TheWaitAfterTheEndEdgeKeepsReadingTheLink) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    endSectionAt = 3;  // the start edge, a station, then the dialog that ends the section
    w.ChangeStep(kStationNext, 0);
    ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
    ASSERT_EQ(s.Model().step, 6) << (unexpectedDialogs.empty() ? "" : unexpectedDialogs[0]);
    EXPECT_TRUE(w.PollTimerRunning()) << "the window's timer ticks on after the end edge";
    const int stations = s.Stations().Count();
    const int samples = s.Model().samples.Count();
    ZcpPacketRouter* router = w.Link().Collector().Connection().Client().GetRouter();
    ASSERT_NE(router, nullptr);
    const uint64_t lostBefore = router->LostPackets();
    const uint64_t takenBefore = w.Link().Collector().SamplesTaken();

    // Two hundred samples, a few timer ticks each, as a user's minutes before End
    // Transect: far more than the link's queue holds.
    constexpr int kWaitSamples = 200;
    for (int i = 0; i < kWaitSamples; ++i) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!live->Idle() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(live->Idle()) << "sample " << i << " not sent within 5 s";
        QueueSample();
        for (int k = 0; k < 3; ++k) w.PollTick();
    }
    // The last samples on their way: ticks until they are taken, 5 s at most.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (w.Link().Collector().SamplesTaken() < takenBefore + kWaitSamples &&
           std::chrono::steady_clock::now() < until) {
        w.PollTick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(router->LostPackets(), lostBefore) << "packets lost while waiting for End Transect";
    EXPECT_EQ(w.Link().Collector().SamplesTaken(), takenBefore + kWaitSamples);
    EXPECT_EQ(s.Model().step, 6);
    EXPECT_EQ(s.Stations().Count(), stations) << "no preview entry and no station";
    EXPECT_EQ(s.Model().samples.Count(), samples) << "nothing recorded";

    // End Transect: the instrument stopped, and the window's timer with it.
    PressKey(w, ui::kKeyF1 + 4);
    EXPECT_EQ(s.Model().step, 0);
    EXPECT_FALSE(w.PollTimerRunning());
}

// A user who reads a station's results for minutes: the instrument profiles on, and the
// window reads the link under the dialog, so its queue loses no packet (and nothing read
// then is recorded).
TEST_F(StationSessionWindowSim, TheLinkIsReadWhileAStationsResultsAreOpen) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    ZcpPacketRouter* router = w.Link().Collector().Connection().Client().GetRouter();
    ASSERT_NE(router, nullptr);
    uint64_t lostBefore = 0, takenBefore = 0;
    bool polling = false;
    int samplesBefore = 0;
    constexpr int kReadingSamples = 200;
    whileResults = [&] {
        polling = w.PollTimerRunning();
        lostBefore = router->LostPackets();
        takenBefore = w.Link().Collector().SamplesTaken();
        samplesBefore = s.Model().samples.Count();
        for (int i = 0; i < kReadingSamples; ++i) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!live->Idle() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_TRUE(live->Idle()) << "sample " << i << " not sent within 5 s";
            QueueSample();
            // The window's timer, as the dialog's own loop dispatches it.
            if (w.PollTimerRunning())
                for (int k = 0; k < 3; ++k) w.PollTick();
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (w.PollTimerRunning() &&
               w.Link().Collector().SamplesTaken() < takenBefore + kReadingSamples &&
               std::chrono::steady_clock::now() < until) {
            w.PollTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(s.Model().samples.Count(), samplesBefore) << "nothing recorded meanwhile";
    };
    cancelAt = 3;  // the start edge, a station, then the preview between stations
    w.ChangeStep(kStationNext, 0);
    ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
    EXPECT_TRUE(polling) << "the window's timer ran under the results";
    EXPECT_EQ(router->LostPackets(), lostBefore) << "packets lost while the results were open";
    EXPECT_GE(w.Link().Collector().SamplesTaken(), takenBefore + kReadingSamples);
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

// A user closes the window while the next station's dialog is open, samples arriving
// under it: the window outlives the dialog, the file is closed whole and reopens without
// a word of damage (twice, the timer's ticks falling differently each time).
TEST_F(StationSessionWindowSim, AWindowClosedWithAStationDialogOpenLeavesItsFileWhole) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        StationSessionWindow* connected = ConnectedToAFreshInstrument();
        ASSERT_NE(connected, nullptr);
        StationSessionWindow& w = *connected;
        StationSession& s = *w.GetStationSession();
        bool closed = false;
        answer = [&](ui::Dialog& d) {
            if (dynamic_cast<DlgStationEntry*>(&d) && entryDialogs == 2) {
                ++entryDialogs;
                for (int i = 0; i < attempt + 1; ++i) TicksWhileTyping(w);
                container->CloseSessionWindow(&w);
                closed = true;
                if (!d.Ended()) d.ClickItem(DlgStationEntry::kCancel);
                return true;
            }
            return Answer(d);
        };
        w.ChangeStep(kStationNext, 0);
        ASSERT_EQ(s.Model().step, 3);
        const std::string path = s.FilePath();
        ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
        ASSERT_TRUE(closed) << "the next station's dialog was closed under";
        ui::Application::Instance()->ProcessPendingEvents();
        boxes.clear();
        StationSessionWindow* back = Reopened(path);
        ASSERT_NE(back, nullptr);
        EXPECT_FALSE(back->GetStationSession()->FileDamaged());
        for (const std::string& b : boxes)
            EXPECT_EQ(b.find("incomplete or damaged"), std::string::npos) << b;
        EXPECT_EQ(back->GetStationSession()->Stations().Count(), 2) << "the edge and the station";
        container->CloseSessionWindow(back);
        ui::Application::Instance()->ProcessPendingEvents();
        answer = [this](ui::Dialog& d) { return Answer(d); };
    }
}

// Twenty thousand ticks of the window's 100 ms timer (more than half an hour of
// previewing) with a sample every tenth, as the instrument sends about one a second.
TEST_F(StationSessionWindowSim, TwentyThousandTicksBetweenStationsKeepTheWindowsListsFlat) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    // The start edge and a first station; the second station's dialog is cancelled, so
    // the live preview runs between stations.
    cancelAt = 3;
    w.ChangeStep(kStationNext, 0);
    ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
    ASSERT_EQ(s.Model().step, 5);
    ASSERT_NE(w.Controller().PreviewTimer(), 0u) << "the live timer runs";

    struct Counts {
        int stations, samples, tabs;
        size_t errors, casts;
        bool operator==(const Counts&) const = default;
    };
    const auto count = [&] {
        return Counts{s.Stations().Count(), s.Model().samples.Count(), w.TabCount(),
                      s.LoadErrors().Count(), s.CtdCasts().size()};
    };
    // The samples are queued without waiting for the stream to drain: the ticks run
    // much faster than the instrument's pace, and a tick takes a sample when one is
    // there.
    const auto previewTicks = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            if (i % 10 == 0) QueueSample();
            w.PollTick();
        }
    };
    previewTicks(500);
    const Counts before = count();
    const uint64_t taken = w.Link().Collector().SamplesTaken();
    previewTicks(20000);
    // A sample is queued every tenth tick; on a loaded machine the window's ticks can
    // outrun the link, which then drops the oldest, so only a floor is asked here.
    EXPECT_GT(w.Link().Collector().SamplesTaken(), taken + 100) << "the preview took samples";
    EXPECT_EQ(s.Model().step, 5);
    const Counts after = count();
    EXPECT_EQ(after, before) << "stations " << before.stations << " -> " << after.stations
                             << ", samples " << before.samples << " -> " << after.samples;
}

TEST_F(StationSessionWindowSim, DownloadsKeepRawDataSkipDiagnosticsAndWriteOnlyWholeBareFiles) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    files->PutFile({"rawData_001.bin", 0, 0, std::string(3000, 'r')});
    files->PutFile({"RiverAdp_002.log", 0, 0, std::string(2000, 'd')});
    files->PutFile({"../escape.sta", 0, 0, "outside"});
    files->PutFile({"gone.sta", 0, 0, std::string(1500, 'g')});
    files->FailReadsOf("gone.sta");
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    const std::string day = folder.Path() + "/Bravik Data/2026_03_07/";

    struct Case {
        const char* legend;
        uint8_t admin;
        bool rawFlag;
        int diagnostics;
        bool raw, adp;  // what is copied
    } cases[] = {
        {"normal mode: rawData kept, RiverAdp skipped", 0, false, 0, true, false},
        {"admin without the raw-data flag skips rawData", 1, false, 0, false, false},
        {"admin with the flag keeps it", 1, true, 0, true, false},
        {"diagnostics keep RiverAdp", 0, false, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        fs::remove_all(folder.Path() + "/Bravik Data");
        results.clear();
        openedFolders.clear();
        app.SetAdminMode(c.admin);
        app.SetDiagnosticsMode(c.diagnostics);
        w.rawDataDownload = c.rawFlag;
        w.Run(SessionOp::kDownloadRecorderFiles, 1, 0);  // "DownloadNew": every file
        EXPECT_EQ(fs::exists(day + "rawData_001.bin"), c.raw);
        EXPECT_EQ(fs::exists(day + "RiverAdp_002.log"), c.adp);
        if (c.raw) {
            EXPECT_EQ(fs::file_size(day + "rawData_001.bin"), 3000u);
        }
        EXPECT_FALSE(fs::exists(folder.Path() + "/Bravik Data/escape.sta"));
        EXPECT_FALSE(fs::exists(day + "gone.sta")) << "a failed read leaves no file";
        if (fs::exists(day)) {
            for (const auto& f : fs::directory_iterator(day)) {
                EXPECT_NE(f.path().extension(), ".part") << f.path();
            }
        }
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], std::to_string(rt::kFailedSome)) << "the refused and failed files";
        EXPECT_EQ(openedFolders, std::vector<std::string>{day});
        EXPECT_FALSE(app.StatusDialog().Dialog().IsVisible());
        EXPECT_EQ(app.StatusDialog().nestingCount, 0);
    }
    // Only the files ticked: none ticked is a warning and nothing read.
    boxes.clear();
    fs::remove_all(folder.Path() + "/Bravik Data");
    w.Run(SessionOp::kDownloadRecorderFiles, 2, 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(fs::exists(day));
}

// A field day's disk fills while a section is measured: what the data file no longer
// takes (the samples of a station, the station records at each Accept) is told to the
// user once, naming the file; the section goes on with every station in the window; End
// Transect, or closing the window in the middle of the section, says that the file is
// incomplete; and what reached the file opens again.
TEST_F(StationSessionWindowSim, ADiskThatFillsDuringASectionIsToldAndTheSectionGoesOn) {
    const struct Case {
        const char* legend;
        bool endTransect;  // else the window is closed while the third station averages
    } cases[] = {{"the section ended with End Transect", true},
                 {"the window closed in the middle of the section", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        StationSessionWindow* connected = ConnectedToAFreshInstrument();
        ASSERT_NE(connected, nullptr);
        StationSessionWindow& w = *connected;
        StationSession& s = *w.GetStationSession();
        endSectionAt = 5;  // the start edge, three stations, then the end of the section
        w.ChangeStep(kStationNext, 0);
        ASSERT_EQ(s.Model().step, 3);
        const std::string path = s.FilePath();
        const auto toldIncomplete = [&] {
            return std::count_if(boxes.begin(), boxes.end(), [&](const std::string& b) {
                return b.find("Samples could not be written") != std::string::npos &&
                       b.find(path) != std::string::npos;
            });
        };
        const auto toldNotStored = [&] {
            return std::count_if(boxes.begin(), boxes.end(), [&](const std::string& b) {
                return b.find("could not be written to " + path + ": it is kept") !=
                       std::string::npos;
            });
        };
        ASSERT_NO_FATAL_FAILURE(MeasureStation(w));  // the edge and the first station written
        EXPECT_EQ(toldIncomplete(), 0);
        EXPECT_EQ(w.GetTitle().find("Not recorded"), std::string::npos) << w.GetTitle();
        std::vector<StationShownValues> live;
        {
            // The next sample takes part of the room left, nothing after it finds any.
            FileSizeLimit full(fs::file_size(path) + 3000);
            ASSERT_TRUE(full.set);
            for (int station = 2; station <= 3; ++station) {
                SCOPED_TRACE(station);
                if (station == 3 && !c.endTransect) {
                    for (int i = 0; i < 3; ++i) Tick(w);  // the third station averaging
                    break;
                }
                ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
                EXPECT_EQ(toldIncomplete(), 1) << "told once in the section, naming the file";
                // The third Accept runs on into the end edge, which the file does not
                // take either.
                const int edge = c.endTransect && station == 3 ? 1 : 0;
                EXPECT_EQ(toldNotStored(), station - 1 + edge)
                    << "every Accept and edge the file does not take";
                EXPECT_NE(w.GetTitle().find("Not recorded"), std::string::npos) << w.GetTitle();
            }
            EXPECT_TRUE(s.recordingIncomplete);
            EXPECT_GT(s.recordWriteFailures, 5u) << "a station's samples and records";
            // Every station the user measured stays in the window, whole.
            const int measured = c.endTransect ? 3 : 2;
            ASSERT_GE(s.Model().stations.Count(), measured + 1);
            for (int i = 1; i <= measured; ++i) {
                EXPECT_EQ(s.Model().stations.At(i)->data.stationSetup.isStationMeasurement, 1) << i;
                EXPECT_EQ(s.Model().stations.At(i)->data.stationSetup.stationSampleCount, 5) << i;
            }
            live = ShownStations(s);
            if (c.endTransect) {
                ASSERT_EQ(s.Model().step, 6) << "the end edge, as the section asked";
                PressKey(w, ui::kKeyF1 + 4);  // End Transect, answered Yes
                EXPECT_EQ(s.Model().step, 0);
                EXPECT_FALSE(s.FileOpen());
                EXPECT_EQ(frameCommands, std::vector<int32_t>{27253}) << "the section's report";
                ASSERT_EQ(ShownStations(s).size(), size_t(5)) << "two edges, three stations";
            } else {
                EXPECT_EQ(s.Model().step, 3) << "the measurement went on";
                container->CloseSessionWindow(&w);
                ui::Application::Instance()->ProcessPendingEvents();
            }
            EXPECT_EQ(toldIncomplete(), 2) << "and told again when the file closed incomplete";
            // What the file lacks: the stations measured after the disk filled (and the
            // one averaging at the close, once its first sample came).
            const std::string lacking = c.endTransect ? "3, 4, 5." : "3";
            EXPECT_NE(boxes.back().find("does not hold these stations, which could not be "
                                        "written to it: " + lacking),
                      std::string::npos)
                << boxes.back();
        }
        EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];

        // What reached the file: the start edge and the first station, as measured.
        ASSERT_EQ(commands->OpenDataFile(path, false, false), 1);
        auto* reopened =
            dynamic_cast<StationSessionWindow*>(container->GetWindow(container->GetCount() - 1));
        ASSERT_NE(reopened, nullptr);
        // (A closed window's place may be taken by the new one.)
        if (c.endTransect) {
            ASSERT_NE(reopened, &w);
        }
        const std::vector<StationShownValues> back = ShownStations(*reopened->GetStationSession());
        ASSERT_EQ(back.size(), size_t(2));
        for (size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back[i].edge, live[i].edge);
            EXPECT_EQ(back[i].location, live[i].location);
            EXPECT_EQ(back[i].time, live[i].time);
            EXPECT_FLOAT_EQ(back[i].velocity, live[i].velocity);
        }
        container->CloseSessionWindow(reopened);
        if (c.endTransect) container->CloseSessionWindow(&w);
        ui::Application::Instance()->ProcessPendingEvents();
    }
}

// The save after the second station's Accept is cut off (the disk takes no more than
// part of its first record) and taken back out of the file; room comes again before the
// window closes: the reopened file is the whole one of the save before, the start edge
// and the first station, with nothing torn to warn of (the user heard at the Accept and
// at the close which station it lacks).
TEST_F(StationSessionWindowSim, AReopenedFileWhoseSaveWasCutOffHoldsTheSaveBeforeIt) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    cancelAt = 4;  // the start edge, two stations, then the preview between stations
    std::unique_ptr<FileSizeLimit> full;
    whileResults = [&] {
        if (resultDialogs == 2) full = std::make_unique<FileSizeLimit>(fs::file_size(s.FilePath()) + 1000);
    };
    w.ChangeStep(kStationNext, 0);
    const std::string path = s.FilePath();
    ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
    ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
    ASSERT_TRUE(full && full->set);
    full.reset();  // room again: the close writes the end of the file
    container->CloseSessionWindow(&w);
    ui::Application::Instance()->ProcessPendingEvents();

    boxes.clear();
    StationSessionWindow* back = Reopened(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetStationSession()->Stations().Count(), 2) << "the edge and the first station";
    EXPECT_FALSE(back->GetStationSession()->FileDamaged());
    EXPECT_EQ(back->GetStationSession()->TornStationRecords(), 0u);
    EXPECT_TRUE(boxes.empty()) << boxes[0];
}

// The disk fills while the second station's results are open, so that station's save
// is cut off part way, and is freed before the third station: every later save and the
// end of the file reach it. Reopened, the file holds every station the window shows, with
// the same depth, velocity and discharge, and no warning. Filled to the last byte again
// at the fourth station, End Transect names what the file lacks, and the reopened file
// holds exactly the other stations and says it is incomplete (its end is lost).
TEST_F(StationSessionWindowSim, AFileWhoseDiskWasFreedAfterAFailedSaveReopensAsTheWindowShows) {
    const struct Case {
        const char* legend;
        bool fillAgain;  // the disk fills a second time at the fourth station
    } cases[] = {{"freed for the rest of the section", false},
                 {"filled again at the fourth station", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        StationSessionWindow* connected = ConnectedToAFreshInstrument();
        ASSERT_NE(connected, nullptr);
        StationSessionWindow& w = *connected;
        StationSession& s = *w.GetStationSession();
        endSectionAt = 7;  // the start edge, five stations, then the end of the section
        // Over the sloping bank of the modelled section: each station of its own depth
        // and velocity.
        typedLocations = {"1", "2.5", "4", "5.5", "7", "8.5", "", "10"};
        riverModel = std::make_unique<sim::SimRiverModel>(sim::SimRiverConfig{});
        sectionOf = &s;
        std::unique_ptr<FileSizeLimit> full;
        whileResults = [&] {
            // Room for part of the first record of the save that follows; the second time
            // none at all, so the file's end is lost too.
            if (resultDialogs == 2)
                full = std::make_unique<FileSizeLimit>(fs::file_size(s.FilePath()) + 3000);
            else if (c.fillAgain && resultDialogs == 4)
                full = std::make_unique<FileSizeLimit>(fs::file_size(s.FilePath()));
        };
        w.ChangeStep(kStationNext, 0);
        ASSERT_EQ(s.Model().step, 3);
        const std::string path = s.FilePath();
        for (int station = 1; station <= 5; ++station) {
            SCOPED_TRACE(station);
            ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
            if (station == 2) {
                ASSERT_TRUE(full && full->set);
                EXPECT_EQ(boxes.size(), 1u) << "the station the failed save lost";
                full.reset();  // the user makes room again
            }
        }
        ASSERT_EQ(s.Model().step, 6) << "the end edge";
        const std::vector<StationShownValues> shown = ShownStations(s);
        ASSERT_EQ(shown.size(), 7u);
        const std::vector<uint16_t> lacking = s.StationsNotStored();
        boxes.clear();
        PressKey(w, ui::kKeyF1 + 4);  // End Transect, answered Yes
        ASSERT_EQ(s.Model().step, 0);
        full.reset();
        if (c.fillAgain) {
            EXPECT_EQ(lacking, (std::vector<uint16_t>{5, 6, 7}));
            ASSERT_GE(boxes.size(), 2u);
            EXPECT_NE(boxes.back().find("written to it: 5, 6, 7."), std::string::npos)
                << boxes.back();
        } else {
            // The failed save was made good: End Transect does not call the file
            // incomplete.
            EXPECT_TRUE(lacking.empty());
            EXPECT_FALSE(s.FileLacksRecords());
            for (const std::string& b : boxes)
                EXPECT_EQ(b.find("the recording is incomplete"), std::string::npos) << b;
        }
        EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];

        boxes.clear();
        ASSERT_EQ(commands->OpenDataFile(path, false, false), 1);
        auto* reopened =
            dynamic_cast<StationSessionWindow*>(container->GetWindow(container->GetCount() - 1));
        ASSERT_NE(reopened, nullptr);
        ASSERT_NE(reopened, &w);
        const std::vector<StationShownValues> back = ShownStations(*reopened->GetStationSession());
        std::vector<StationShownValues> stored;
        for (const StationShownValues& v : shown)
            if (std::find(lacking.begin(), lacking.end(), v.number) == lacking.end())
                stored.push_back(v);
        ASSERT_EQ(back.size(), stored.size());
        for (size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back[i].edge, stored[i].edge);
            EXPECT_EQ(back[i].location, stored[i].location);
            EXPECT_EQ(back[i].time, stored[i].time);
            EXPECT_FLOAT_EQ(back[i].depth, stored[i].depth);
            EXPECT_FLOAT_EQ(back[i].velocity, stored[i].velocity);
            // A station's discharge takes its width from its neighbours: only a file
            // that lacks none of them gives the window's.
            if (!c.fillAgain) {
                EXPECT_NEAR(back[i].q, stored[i].q, 1e-9);
            }
        }
        if (c.fillAgain) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].find("incomplete or damaged"), std::string::npos) << boxes[0];
        } else {
            EXPECT_TRUE(boxes.empty()) << boxes[0];
        }
        sectionOf = nullptr;
        container->CloseSessionWindow(reopened);
        container->CloseSessionWindow(&w);
        ui::Application::Instance()->ProcessPendingEvents();
    }
}

// A user whose documents folder does not exist yet records into a new one. Where no
// folder can be made (a file stands in its place) the user is told so, naming the folder
// and why, and asked for another: the section is recorded there, or, answered No, it
// does not start (nothing is measured as if it were recorded).
TEST_F(StationSessionWindowSim, ADocumentsFolderThatCannotTakeTheFileIsToldAndAnotherChosen) {
    const std::string blocked = folder.Path() + "/blocked";
    std::ofstream(blocked) << "a file, not a folder";
    const std::string elsewhere = folder.Path() + "/elsewhere";
    fs::create_directories(elsewhere);
    struct Case {
        const char* legend;
        std::string documents;
        bool asked;             // the user is told and asked for another folder
        std::string chosen;     // the folder chosen then (empty: No)
        std::string recordedIn; // where the file is (empty: nowhere)
    } cases[] = {
        {"a documents folder not made yet", folder.Path() + "/new/Documents", false, "",
         folder.Path() + "/new/Documents/Bravik Data/"},
        {"a file where the folder should be, another folder chosen", blocked + "/Documents",
         true, elsewhere, elsewhere + "/"},
        {"a file where the folder should be, answered No", blocked + "/Documents", true, "", ""},
    };
    const auto prepared = factory.prepare;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        // A fresh instrument each time: the last one may still be measuring.
        if (instrument) instrument->Stop();
        ASSERT_NO_FATAL_FAILURE(StartInstrument());
        factory.prepare = [&c, prepared](StationSessionWindow& w) {
            prepared(w);
            w.GetStationSession()->documentsFolder = c.documents;
        };
        StationSessionWindow* connected = Connected();
        ASSERT_NE(connected, nullptr);
        StationSessionWindow& w = *connected;
        StationSession& s = *w.GetStationSession();
        boxes.clear();
        entryDialogs = resultDialogs = 0;
        cancelAt = 3;  // the start edge, one station, then the preview between stations
        std::vector<std::string> asked;
        ui::SetMessageBoxHook([&](const ui::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            if (r.text.find("cannot be created") != std::string::npos)
                return c.chosen.empty() ? ui::kIdNo : ui::kIdYes;
            for (const auto& [id, text] : r.buttons)
                if (id == ui::kIdYes) return ui::kIdYes;
            return r.defaultId;
        });
        ui::SetFileDialogHook([&](const ui::FileDialogRequest& r) {
            asked.push_back(r.initialFolder);
            return r.kind == ui::FileDialogKind::Folder ? c.chosen : std::string();
        });
        w.ChangeStep(kStationNext, 0);
        const auto told = std::count_if(boxes.begin(), boxes.end(), [&](const std::string& b) {
            return b.find("cannot be created in " + blocked) != std::string::npos &&
                   b.find(std::strerror(ENOTDIR)) != std::string::npos;  // in the user's language
        });
        EXPECT_EQ(told, c.asked ? 1 : 0) << "told once, naming the folder and why";
        EXPECT_EQ(asked.size(), size_t(c.asked && !c.chosen.empty() ? 1 : 0));
        if (!c.recordedIn.empty()) {
            ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
            ASSERT_TRUE(s.FileOpen());
            EXPECT_EQ(s.FilePath().rfind(c.recordedIn, 0), 0u) << s.FilePath();
            EXPECT_TRUE(fs::is_regular_file(s.FilePath()));
        } else {
            EXPECT_FALSE(s.FileOpen());
            EXPECT_FALSE(w.Steps().started) << "the section did not start";
            EXPECT_EQ(s.Model().step, 0);
            EXPECT_EQ(s.Stations().Count(), 0) << "no edge or station measured as if recorded";
            EXPECT_EQ(resultDialogs, 0);
        }
        EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
        container->CloseSessionWindow(&w);
        factory.prepare = prepared;
        ui::Application::Instance()->ProcessPendingEvents();
    }
}

TEST_F(StationSessionWindowSim, AnInstrumentOfOlderFirmwareIsAskedToBeUpgraded) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument({}, 390));
    ASSERT_NE(Connected(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("upgrade it to the latest firmware"), std::string::npos) << boxes[0];
}

TEST_F(StationSessionWindowSim, CtrlPlusAndMinusScaleTheDisplayRange) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    const StationSession& s = *w.GetStationSession();
    const double initial = StationSession::kInitialDisplayRange;
    EXPECT_DOUBLE_EQ(s.GetDisplayRange(), initial);
    PressKey(w, ui::kKeyPlus, ui::kModControl);
    EXPECT_DOUBLE_EQ(s.GetDisplayRange(), initial * 1.2);
    PressKey(w, ui::kKeyPadPlus, ui::kModControl);
    EXPECT_DOUBLE_EQ(s.GetDisplayRange(), initial * 1.2 * 1.2);
    PressKey(w, ui::kKeyMinus, ui::kModControl);
    PressKey(w, ui::kKeyPadMinus, ui::kModControl);
    EXPECT_DOUBLE_EQ(s.GetDisplayRange(), initial);
    // Without Ctrl the keys are the page's.
    ui::Message plain;
    plain.id = ui::kMsgKeyDown;
    plain.a = ui::kKeyPlus;
    w.FilterMessage(plain);
    EXPECT_DOUBLE_EQ(s.GetDisplayRange(), initial);
}

// Ten seconds without a sample in the middle of a station tell the user once that the
// instrument is silent and that the section goes on when samples come again, naming the
// file that keeps what was recorded; an instrument that only paused does go on. One that
// is gone (its program ended, its cable pulled): Stop System [F8] answered Yes names the
// lost connection rather than a bare code, and the window then closes cleanly.
TEST_F(StationSessionWindowSim, ASilentInstrumentIsToldOnceAndALostOneStopsAndClosesCleanly) {
    const struct Case {
        const char* legend;
        bool gone;  // the instrument's program ends; else it pauses and goes on
    } cases[] = {{"the instrument only paused", false}, {"the instrument is gone", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        StationSessionWindow* connected = ConnectedToAFreshInstrument();
        ASSERT_NE(connected, nullptr);
        StationSessionWindow& w = *connected;
        StationSession& s = *w.GetStationSession();
        int64_t nowMs = 0;
        w.silenceClockMs = [&nowMs] { return nowMs; };
        w.ChangeStep(kStationNext, 0);
        ASSERT_EQ(s.Model().step, 3);
        for (int i = 0; i < 3; ++i) Tick(w);
        const std::string path = s.FilePath();

        w.Link().Client().SetClock(&silentClock);
        if (c.gone) instrument->Stop();
        else instrument->SetSilent(true);
        boxes.clear();
        const auto count = [&](const char* words) {
            return std::count_if(boxes.begin(), boxes.end(), [words](const std::string& b) {
                return b.find(words) != std::string::npos;
            });
        };
        for (int second = 0; second < 9; ++second) {
            nowMs += 1000;
            w.PollTick();
        }
        EXPECT_TRUE(boxes.empty()) << "nine seconds of silence are no loss yet: " << boxes[0];
        for (int second = 0; second < 30; ++second) {
            nowMs += 1000;
            w.PollTick();
        }
        ASSERT_EQ(count("stopped answering"), 1) << "told once";
        const std::string& told = boxes.back();
        EXPECT_NE(told.find("goes on as soon as samples come again"), std::string::npos) << told;
        EXPECT_NE(told.find(path), std::string::npos) << "names the file: " << told;
        EXPECT_EQ(count("Connection is lost"), 0) << "silence is no lost connection";
        EXPECT_EQ(s.Model().step, 3) << "the station stays for the user to end";

        if (!c.gone) {
            instrument->SetSilent(false);
            w.Link().Client().SetClock(nullptr);
            const uint16_t before = s.Stations().Last()->data.stationSetup.stationSampleCount;
            ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
            EXPECT_GT(s.Stations().Last()->data.stationSetup.stationSampleCount, before)
                << "the station took the samples that came again";
            EXPECT_EQ(count("Connection is lost"), 0);
        } else {
            results.clear();
            PressKey(w, ui::kKeyF1 + 7);  // F8: the abort asked and answered Yes
            EXPECT_EQ(count("Connection is lost"), 1);
            ASSERT_FALSE(results.empty());
            EXPECT_EQ(results.back().find("15000,"), std::string::npos) << results.back();
        }
        // The close after either.
        container->CloseSessionWindow(&w);
        ui::Application::Instance()->ProcessPendingEvents();
        EXPECT_EQ(container->GetCount(), 0);
        EXPECT_TRUE(fs::is_regular_file(path));
    }
}

// Samples the link delivers a second time (a modem resending what it passes on) are
// averaged into their station once; the window tells once that they came again.
TEST_F(StationSessionWindowSim, SamplesTheLinkDeliversAgainAreAveragedOnceAndToldOnce) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    w.ChangeStep(kStationNext, 0);
    ASSERT_EQ(s.Model().step, 3);
    boxes.clear();
    StationDataCollector& collector = w.Link().Collector();
    for (int i = 0; i < 8; ++i) {
        const uint64_t taken = collector.SamplesTaken(), repeated = collector.SamplesRepeated();
        const uint32_t n = numbering.Next(*river);
        SampleData sample =
            sim::MakeSimStationSample(n, river->Process(), river->Step(), numbering.Streamed());
        sim::CarryInstrumentSerial(sample, config.texts[4]);
        live->Queue(sim::MeasurementFrames(sample));
        live->Queue(sim::MeasurementFrames(sample));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((collector.SamplesTaken() == taken || collector.SamplesRepeated() == repeated) &&
               std::chrono::steady_clock::now() < until) {
            w.PollTick();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GT(collector.SamplesRepeated(), repeated) << "sample " << n << " came not twice";
    }
    EXPECT_EQ(collector.SamplesRepeated(), 8u);
    // Each station averaged each of its samples once: the file's samples of a station
    // (numbered anew in each) are its count, none of them twice.
    std::set<std::pair<uint16_t, uint32_t>> recorded;
    for (const auto& r : s.Model().samples.records)
        EXPECT_TRUE(recorded.insert({r.data.stationSetup.stationId, r.data.sampleNumber}).second)
            << "sample " << r.data.sampleNumber << " of station " << r.data.stationSetup.stationId
            << " recorded twice";
    int averaged = 0;
    for (const StationRecord& r : s.Stations().records) {
        const uint16_t id = r.data.stationSetup.stationId;
        const auto ofStation = std::count_if(recorded.begin(), recorded.end(),
                                             [id](const auto& k) { return k.first == id; });
        EXPECT_EQ(r.data.stationSetup.stationSampleCount, ofStation) << "station " << id;
        averaged += r.data.stationSetup.stationSampleCount;
    }
    EXPECT_GT(averaged, 0);
    const auto told = std::count_if(boxes.begin(), boxes.end(), [](const std::string& b) {
        return b.find("a second time") != std::string::npos;
    });
    EXPECT_EQ(told, 1);
    container->CloseSessionWindow(&w);
    ui::Application::Instance()->ProcessPendingEvents();
}

TEST_F(StationSessionWindowSim, AFailedStepCommandLeavesTheProgressWindowClosed) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    w.ChangeStep(kStationNext, 0);
    ASSERT_EQ(s.Model().step, 3);
    // The instrument goes silent: stopping the station fails with the connection lost
    // (the command's waits run on a stepping clock).
    w.Link().Client().SetClock(&silentClock);
    instrument->SetSilent(true);
    boxes.clear();
    PressKey(w, ui::kKeyF1 + 4);
    EXPECT_EQ(s.Model().step, 3) << "the step stays";
    ASSERT_FALSE(results.empty()) << "the command's error as the result";
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("Connection is lost"), std::string::npos) << boxes[0];
    EXPECT_FALSE(app.StatusDialog().Dialog().IsVisible());
    EXPECT_EQ(app.StatusDialog().nestingCount, 0);
}

// An instrument that never answers: the connection searches the rates once (the lists
// with their waits: 13.6 s), the system connection tries once (its wait: 10 s), and then
// the window says that no system was found; no rate raise against it and no second
// search (together 66 s before). The waits run on a stepping clock.
TEST_F(StationSessionWindowSim, ASilentInstrumentIsSearchedForOnceAndNoSystemIsFound) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    instrument->SetSilent(true);
    SteppingWaitClock clock(20);
    uint64_t began = 0;
    factory.prepare = [this, &clock, &began, prepare = factory.prepare](StationSessionWindow& w) {
        prepare(w);
        w.Link().Client().SetClock(&clock);
        began = clock.NowMs();
    };
    EXPECT_EQ(commands->NewConnection(false), nullptr);
    const uint64_t tookMs = clock.NowMs() - began;
    EXPECT_EQ(container->GetCount(), 0);
    EXPECT_EQ(results, std::vector<std::string>{std::to_string(session_text::kNoSystemFound)});
    EXPECT_EQ(Localizer::LoadStringUtf8(session_text::kNoSystemFound),
              "Failed to find a Tessaro system.");
    EXPECT_GE(tookMs, 23'000u);
    EXPECT_LE(tookMs, 27'000u);
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
    EXPECT_FALSE(app.StatusDialog().Dialog().IsVisible());
}

// The time-series page's velocity plot of a section the user has just measured and of
// the same section reopened: an arrow a station from the zero line to the station's
// value (the second component: north for the mean velocity in earth coordinates, normal
// to the section for the normal velocity), and each axis's range holding them. The
// stations measured here cross a river at about half a metre a second (normal -0.50).
TEST_F(StationSessionWindowSim, TheTimeSeriesVelocityPlotDrawsEachStationsVelocity) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    std::string path;
    ASSERT_NO_FATAL_FAILURE(RecordShortSection(*connected, &path));

    const auto expectVelocityPlot = [&](StationSessionWindow& w) {
        const int tab = w.FindTab(StationTimeSeriesPage::kPageKind);
        ASSERT_GE(tab, 0);
        ASSERT_TRUE(w.SelectTabAt(tab));
        w.NotifySession(kSessionTabSelection, tab, 0);
        ui::Application::Instance()->ProcessPendingEvents();
        StationPlotPage* page = PlotPageOf(w.Page(tab));
        ASSERT_NE(page, nullptr);
        ASSERT_GE(page->GraphCount(), 2u);
        auto* plot = dynamic_cast<StationTimeSeriesHandler*>(page->GraphAt(1));
        ASSERT_NE(plot, nullptr);
        const std::vector<StationRecord>& stations =
            w.GetStationSession()->Model().stations.records;
        ASSERT_EQ(stations.size(), 4u);
        struct Side {
            const char* name;
            int32_t id;
            const StationSeriesLayers& layers;
            const AxisRange& range;
        };
        const Side sides[] = {{"mean velocity", 10081, plot->left(), plot->yRange()},
                              {"normal velocity", 10063, plot->right(), plot->rightRange()}};
        for (const Side& side : sides) {
            SCOPED_TRACE(side.name);
            const GraphLayout* layout = plot->layout();
            ASSERT_NE(layout, nullptr);
            EXPECT_EQ(&side.layers == &plot->left() ? layout->yAxisLeft : layout->yAxisRight,
                      side.id);
            const auto& arrows = side.layers.lines->Series();
            ASSERT_EQ(arrows.size(), stations.size()) << "an arrow a station";
            for (size_t i = 0; i < stations.size(); ++i) {
                SCOPED_TRACE(i);
                const StationRecord& r = stations[i];
                double v = 0;
                int32_t precision = 0;
                ASSERT_TRUE(catalog->GetSampleValue(r, side.id, v, precision, nullptr, -1, 1));
                const double x = r.data.stationSetup.midLocationInTNTHMM * 0.0001;
                ASSERT_EQ(arrows[i]->points.size(), 2u);
                EXPECT_NEAR(arrows[i]->points[0].x, x, 1e-9);
                EXPECT_EQ(arrows[i]->points[0].y, 0.0);
                EXPECT_NEAR(arrows[i]->points[1].y, v, 1e-9);
                EXPECT_LE(v, side.range.first) << "the axis's top";
                EXPECT_GE(v, side.range.second) << "the axis's foot";
                if (side.id == 10063 && !r.data.stationSetup.isEdge) {
                    EXPECT_NEAR(v, r.profile.stationResult.rotatedMean[1], 1e-6);
                    EXPECT_NEAR(v, -0.50, 0.01) << "the station's velocity normal to the section";
                }
            }
        }
    };
    {
        SCOPED_TRACE("as measured");
        expectVelocityPlot(*connected);
    }
    container->CloseSessionWindow(connected);
    StationSessionWindow* reopened = Reopened(path);
    ASSERT_NE(reopened, nullptr);
    {
        SCOPED_TRACE("reopened");
        expectVelocityPlot(*reopened);
    }
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

// The side bar of a section's window as measured and reopened, in a window of the height
// the program has on a 1280 x 1024 screen (a list that holds every row): its two columns
// fill the list, and the captions keep the room its values leave.
// A station measured out of order (after the ones at 2 and 6 m, one at 4 m) is shown
// at its place while it averages, as the reopened file lists it: the station table
// lists the section by location, and the side bar's Total Q is the section's total (the
// sum of its stations' Q, as the report and the summary give it), live, accepted and
// reopened alike.
TEST_F(StationSessionWindowSim, AStationMeasuredOutOfOrderIsListedAtItsPlaceAndCounted) {
    for (int set = 0; set < 4; ++set) catalog->ResetListPreset(set);  // as the program starts
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    catalog->averagingTime = 5;
    typedLocations = {"1", "2", "6", "4", "", "7"};
    endSectionAt = 5;
    userWindow = &w;
    PressKey(w, ui::kKeyF1 + 4);
    ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
    ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
    ASSERT_EQ(s.Model().step, 3) << "the station at 4 m averaging";

    // What the window shows: the station table's rows and the side bar's Total Q.
    const auto expectShownAsTheSection = [&](StationSessionWindow& shown) {
        ui::Application::Instance()->ProcessPendingEvents();
        const StationSession& section = *shown.GetStationSession();
        const StationModel& model = section.Model();
        std::vector<int32_t> places;
        double sum = 0;
        for (const StationRecord& r : model.stations.records) {
            places.push_back(r.data.stationSetup.midLocationInTNTHMM);
            double q = 0;
            int32_t precision = 0;
            if (IsActive(r) && catalog->GetSampleValue(r, 10171, q, precision)) sum += q;
        }
        EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << "listed by location";
        StationSamplesTab* table =
            SamplesTabOf(shown.Page(shown.FindTab(station_page::kSamples)));
        ASSERT_NE(table, nullptr);
        const std::vector<std::vector<StationCell>> rows = StationTable(*catalog).Rows(model);
        constexpr int list = StationSamplesTab::kListId;
        ASSERT_EQ(table->GetItemCount(list), int(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t k = 0; k < rows[r].size(); ++k) {
                if (rows[r][k].checkBox) continue;
                EXPECT_EQ(table->GetRowText(list, int(r), int(k)), rows[r][k].text)
                    << "row " << r << " column " << k;
            }
        StationSideBar* bar = SideBarOf(shown.SideBar());
        ASSERT_NE(bar, nullptr);
        std::string total;
        for (int r = 0; r < bar->GetItemCount(StationSideBar::kListId); ++r)
            if (bar->GetRowText(StationSideBar::kListId, r, 0).starts_with("Total Q"))
                total = bar->GetRowText(StationSideBar::kListId, r, 1);
        ASSERT_FALSE(total.empty()) << "the side bar shows Total Q";
        EXPECT_NEAR(std::stod(total), sum, 0.0015) << "the section's total";
    };
    w.SelectTab(w.FindTab(station_page::kSamples));
    {
        SCOPED_TRACE("averaging");
        const int before = resultDialogs;
        int checked = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (resultDialogs == before && std::chrono::steady_clock::now() < until) {
            const uint64_t taken = w.Link().Collector().SamplesTaken();
            Tick(w);
            if (resultDialogs == before && s.Model().step == 3 && s.Stations().Count() == 4 &&
                w.Link().Collector().SamplesTaken() != taken && checked < 3) {
                ++checked;
                expectShownAsTheSection(w);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GT(resultDialogs, before) << "the station did not end within 20 s";
        EXPECT_GT(checked, 0) << "the station was looked at while it averaged";
    }
    {
        SCOPED_TRACE("accepted, the end edge entered");
        expectShownAsTheSection(w);
        ASSERT_EQ(s.Stations().Count(), 5);
        EXPECT_EQ(s.Stations().At(2)->data.stationSetup.midLocationInTNTHMM, 40000);
        EXPECT_EQ(s.Stations().At(2)->data.stationSetup.stationNumber, 3);
    }
    ASSERT_EQ(s.Model().step, 6) << "the end edge";
    userWindow = nullptr;
    PressKey(w, ui::kKeyF1 + 4);  // End Transect
    ASSERT_EQ(s.Model().step, 0);
    const std::vector<StationShownValues> measured = ShownStations(s);
    StationSessionWindow* reopened = Reopened(s.FilePath());
    ASSERT_NE(reopened, nullptr);
    {
        SCOPED_TRACE("reopened");
        reopened->SelectTab(reopened->FindTab(station_page::kSamples));
        expectShownAsTheSection(*reopened);
        const std::vector<StationShownValues> back = ShownStations(*reopened->GetStationSession());
        ASSERT_EQ(back.size(), measured.size());
        for (size_t i = 0; i < back.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(back[i].location, measured[i].location);
            EXPECT_NEAR(back[i].total, measured[i].total, 1e-6) << "the running total";
        }
    }
}

TEST_F(StationSessionWindowSim, TheSideBarsColumnsFillItsListAsMeasuredAndReopened) {
    host.Move({0, 0, 1120, 1000});
    for (int set = 0; set < 4; ++set) catalog->ResetListPreset(set);  // as the program starts
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    std::string path;
    ASSERT_NO_FATAL_FAILURE(RecordShortSection(*connected, &path));

    const auto expectColumns = [](StationSessionWindow& w) {
        ui::Application::Instance()->ProcessPendingEvents();
        StationSideBar* bar = SideBarOf(w.SideBar());
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->IsWindow());
        constexpr int id = StationSideBar::kListId;
        ASSERT_GT(bar->GetItemCount(id), 0);
        const int width = bar->ItemClientWidth(id);
        const int first = bar->GetColumnWidth(id, 0), second = bar->GetColumnWidth(id, 1);
        EXPECT_EQ(first + second + 1, width) << "the columns fill the list";
        ListTextWidths widths;
        int caption = 0, value = 0;
        for (int r = 0; r < bar->GetItemCount(id); ++r) {
            caption = std::max(caption, widths.Of(bar->GetRowText(id, r, 0)));
            value = std::max(value, widths.Of(bar->GetRowText(id, r, 1)));
        }
        EXPECT_GE(second, value);
        EXPECT_EQ(first, std::max(width / 2, std::min(caption, width - 1 - value)));
    };
    {
        SCOPED_TRACE("as measured");
        expectColumns(*connected);
    }
    container->CloseSessionWindow(connected);
    StationSessionWindow* reopened = Reopened(path);
    ASSERT_NE(reopened, nullptr);
    {
        SCOPED_TRACE("reopened");
        expectColumns(*reopened);
    }
}

// A section left while its first station averages (the window closed before the
// station's results): its file holds the start edge as the only station, and reopened
// the table shows the edge at the date and time the live table showed it.
TEST_F(StationSessionWindowSim, AStartEdgeAloneReopensAtTheTimeItWasShownLive) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    catalog->averagingTime = 40;
    typedLocations = {"2", "3"};
    userWindow = &w;
    PressKey(w, ui::kKeyF1 + 4);
    userWindow = nullptr;
    ASSERT_EQ(s.Model().step, 3) << "the first station averaging";
    for (int i = 0; i < 40 && s.Model().stations.Count() < 2; ++i) {
        Tick(w);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (int i = 0; i < 5; ++i) Tick(w);
    ASSERT_EQ(s.Model().stations.Count(), 2) << "the edge and the station averaging";
    const StationRecord* edge = s.Model().stations.At(0);
    ASSERT_EQ(edge->data.stationSetup.isEdge, 1);
    const auto shown = [&](const StationRecord& r) {
        return Utf16ToUtf8(catalog->FormatSampleValue(&r, 10019, 0)) + " " +
               Utf16ToUtf8(catalog->FormatSampleValue(&r, 10006, 0));
    };
    const std::string live = shown(*edge);
    const std::string path = s.FilePath();
    container->CloseSessionWindow(&w);
    ui::Application::Instance()->ProcessPendingEvents();

    StationSessionWindow* reopened = Reopened(path);
    ASSERT_NE(reopened, nullptr);
    const StationRecordList& back = reopened->GetStationSession()->Model().stations;
    ASSERT_EQ(back.Count(), 1) << "the start edge alone: the station was never accepted";
    EXPECT_EQ(shown(*back.At(0)), live);
    const int64_t reopenedTime = back.At(0)->data.sampleTime;  // a packed field, copied
    EXPECT_NE(reopenedTime, 0) << live;
    EXPECT_TRUE(unexpectedDialogs.empty()) << unexpectedDialogs[0];
}

// The instrument gone while the second station averages (its program ended): Stop System
// [F8] answered Yes, and F5 after it, cannot end the section, and each time the window
// says so in words, naming the file that keeps every accepted station; closed and
// reopened, that file holds the start edge and the station accepted before the loss.
TEST_F(StationSessionWindowSim, ASectionWhoseInstrumentIsGoneSaysWhatClosingKeeps) {
    ASSERT_NO_FATAL_FAILURE(StartInstrument());
    StationSessionWindow* connected = Connected();
    ASSERT_NE(connected, nullptr);
    StationSessionWindow& w = *connected;
    StationSession& s = *w.GetStationSession();
    catalog->averagingTime = 5;
    typedLocations = {"2", "3", "4"};
    userWindow = &w;
    PressKey(w, ui::kKeyF1 + 4);
    ASSERT_NO_FATAL_FAILURE(MeasureStation(w));
    userWindow = nullptr;
    ASSERT_EQ(s.Model().step, 3) << "the second station averaging";
    for (int i = 0; i < 3; ++i) Tick(w);
    const std::string path = s.FilePath();
    const std::string kept = Localizer::LoadStringUtf8(27874, path);
    ASSERT_NE(kept.find(path), std::string::npos) << kept;

    w.Link().Client().SetClock(&silentClock);
    instrument->Stop();
    for (const int key : {ui::kKeyF1 + 7, ui::kKeyF1 + 4}) {  // F8 (abort: Yes), then F5
        SCOPED_TRACE(key == ui::kKeyF1 + 7 ? "F8" : "F5");
        boxes.clear();
        PressKey(w, key);
        ASSERT_FALSE(boxes.empty());
        const std::string& told = boxes.back();
        EXPECT_NE(told.find("Connection is lost"), std::string::npos) << told;
        EXPECT_NE(told.find(kept), std::string::npos) << "what closing keeps: " << told;
        EXPECT_EQ(s.Model().step, 3) << "the step stays";
    }
    container->CloseSessionWindow(&w);
    ui::Application::Instance()->ProcessPendingEvents();

    StationSessionWindow* reopened = Reopened(path);
    ASSERT_NE(reopened, nullptr);
    const StationRecordList& back = reopened->GetStationSession()->Model().stations;
    ASSERT_EQ(back.Count(), 2) << "the start edge and the accepted station";
    EXPECT_EQ(back.At(0)->data.stationSetup.isEdge, 1);
    EXPECT_EQ(back.At(1)->data.stationSetup.midLocationInTNTHMM, 30000);
}

// "Select a System" of a chosen Bluetooth modem closed without a choice (the fixture's
// front end chooses none): the user did not want to connect, so no window stays and no
// result says that a connection failed.
TEST_F(StationSessionWindowSim, ACancelledSystemChoiceOfTheBluetoothModemIsNoFailure) {
    sim::SimBtModem modem({{"0001950A1B2C", "VexBT:TQ-S1 Rio-0042", "Rio-0042"}});
    ASSERT_TRUE(modem.Start());
    ASSERT_TRUE(ParseSerialPortEntry(modem.DevicePath() + "@57600", entry));
    entry.linkKind = kScanLinkChosenBtModem;
    EXPECT_EQ(commands->NewConnection(false), nullptr);
    EXPECT_EQ(container->GetCount(), 0);
    EXPECT_EQ(results, std::vector<std::string>{});
    EXPECT_FALSE(modem.InDataMode());
    modem.Stop();
}

}  // namespace
}  // namespace tessaro
