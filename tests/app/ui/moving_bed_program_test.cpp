// The moving-bed tests run through the program Tessaro itself against the simulated river
// whose bed moves at a known speed: the loop test from its command and dialog (Start, the
// loop out and back, Stop, "Continue to Start Edge"), a transect over the moving bed, and
// the SMBA test with its two stations, each button pressed by the run's script as a user
// presses it. The recordings reopened give the bed's speed, and the corrections they lead
// to bring the bottom-track total back to the river's truth; the discharge summary and the
// report show those figures in their moving-bed columns and sections.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "measurement/smba_result.h"
#include "measurement/transect_list.h"
#include "platform/ui/html/html_dom.h"
#include "processing/gps_references.h"
#include "reports/discharge_summary_table.h"
#include "reports/summary_report.h"
#include "reports/ui/dlg_summary_report.h"
#include "sim/sim_river_model.h"
#include "tests/support/child_process.h"
#include "tests/support/file_bytes.h"
#include "tests/support/html_table_rows.h"
#include "tests/support/program_run.h"


namespace tessaro {
namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;

// The river (40 m wide, 3 m deep with 8 m banks, 1 m/s at the surface): transects 5 m off
// each bank at 2 m/s, a loop 10 m across and back in 60 s, two SMBA stations; two samples
// a second with 5 mm/s of noise on the beams.
std::string RiverText(double bedSpeed) {
    char bed[32];
    const auto end = std::to_chars(bed, bed + sizeof bed, bedSpeed);
    return "bed-speed " + std::string(bed, end.ptr) +
           "\nboat-speed 2\nloop-width 10\nloop-seconds 60\nsmba-stations 2\nnoise 0.005\n";
}

// The number after `key` in text (from `from` on); NaN without one.
double NumberAfter(const std::string& text, const std::string& key, size_t* from = nullptr) {
    const size_t at = text.find(key, from ? *from : 0);
    if (at == std::string::npos) return std::nan("");
    if (from) *from = at + key.size();
    double value = std::nan("");
    const char* first = text.c_str() + at + key.size();
    std::from_chars(first, text.c_str() + text.size(), value);
    return value;
}

std::string Fixed(double x, int decimals) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, decimals);
    return std::string(text, end.ptr);
}

class MovingBedProgramTest : public ::testing::TestWithParam<double> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tessaro_moving_bed_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        localizer.SetLanguage(0);
        catalog.AppendDefaultLists();
    }
    void TearDown() override { fs::remove_all(root_); }

    // The program in the temporary folders, stderr into the log; its exit code, or -1
    // when it did not end within the bound (it is then killed).
    int RunProgram(const std::map<std::string, std::string>& extra, std::chrono::seconds bound) {
        std::vector<std::string> env = ProgramEnvironment(root_, extra, {"TESSARO_"});
        const pid_t pid = SpawnProgram(TESSARO_PROGRAM, env, root_ + "/log");
        if (pid < 0) return -2;
        return WaitForProgram(pid, bound);
    }

    std::string Log() const { return ReadWholeFile(root_ + "/log"); }

    // A recording opened as the program opens it, with its own set-up processed again.
    std::unique_ptr<Session> Open(const fs::path& path) {
        auto s = std::make_unique<Session>(Utf8ToUtf16(path.string()), u"file", nullptr, nullptr);
        if (s->OpenDataFile(Utf8ToUtf16(path.string()), 1, nullptr) != 1) return nullptr;
        s->Transect().Reprocess(false, false);
        s->Transect().SelectResults();
        return s;
    }

    // The true discharge between the boat's start and end points, with the edges as the
    // sloped-bank method gives them (0.3535 x L x d(L) x the depth-mean speed there).
    static double TrueTotalWithMethodEdges(const sim::SimRiverModel& river) {
        const sim::SimRiverConfig& c = river.Config();
        const auto edge = [&](double l) {
            return 0.3535 * l * river.DepthAt(l) * river.SurfaceSpeedAt(l) / (1.0 + c.exponent);
        };
        return river.Truth().measured + edge(c.startDistance) + edge(c.endDistance);
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    std::string root_;
};

TEST_P(MovingBedProgramTest, LoopAndSmbaTestsCorrectATransectToTheTruth) {
    const double bed = GetParam();
    const std::string riverText = RiverText(bed);
    const std::string riverFile = root_ + "/river.cfg";
    std::ofstream(riverFile) << riverText;
    sim::SimRiverConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyText(riverText, &reason)) << reason;
    const sim::SimRiverModel river(config);
    const auto until = [](int seconds) {
        return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    };
    // The simulator's own truth of the measured part.
    double printedMeasured = std::nan("");
    {
        ChildProcess print;
        ASSERT_TRUE(
            print.Start({TESSARO_SIM_PROGRAM, "--river-config", riverFile, "--print-truth"}));
        std::string line;
        while (std::isnan(printedMeasured) && print.ReadLine(line, until(20)))
            if (line.rfind("measured-discharge", 0) == 0)
                printedMeasured = NumberAfter(line, "measured-discharge ");
        ASSERT_FALSE(std::isnan(printedMeasured)) << "tessaro-sim printed no truth within 20 s";
        ASSERT_TRUE(print.WaitExit(std::chrono::seconds(10)));
    }
    EXPECT_NEAR(printedMeasured, river.Truth().measured, 1e-5);
    const double truth = TrueTotalWithMethodEdges(river);

    ChildProcess sim;
    ASSERT_TRUE(sim.Start({TESSARO_SIM_PROGRAM, "--rate", "57600", "--river", "--recorder",
                           "--gate", "--samples", "2", "--river-config", riverFile, "--line",
                           "text 1 TQ-K4", "--line", "text 2 Rio-0042", "--line", "version 412"}));
    std::string device;
    ASSERT_TRUE(sim.ReadLine(device, until(20))) << "tessaro-sim printed no terminal within 20 s";
    const fs::path documents = root_ + "/Documents";
    fs::create_directories(documents);
    // Timed from the link. A click waits for its dialog (the results come once the test
    // has processed its samples) and the steps after it keep their pace behind it.
    const std::string commands =
        "FileNewManual@300,"
        // The loop: Start, 2 s at the start edge, 60 s out and back, 2 s held, Stop.
        "LoopMethod@+500,Click:1145@+3000,Click:1145@+67000,Click:1150@+68000,"
        // The transect: start edge, 30 m across at 2 m/s, end edge, its end.
        "F5@+70000,F5@+73000,F5@+90000,F5@+93000,"
        // SMBA, two stations of 20 s: each stops by itself, its results follow.
        "SmbaMethod@+96000,Click:1210@+99000,Click:1151@+100000,Click:1210@+103000,"
        "Click:1150@+104000,Close@+106000";
    const int code =
        RunProgram({{"TESSARO_CONNECT_PORT", device + "@57600"},
                    {"TESSARO_ANSWER_DIALOGS", "1"},
                    {"TESSARO_HOLD_DIALOGS", "Loop Method|SmbaMethod|SMBA Method"},
                    // Twenty seconds at each of two stations.
                    {"TESSARO_DIALOG_ENTRIES", "SMBA Criteria:1211=20;1212=2"},
                    {"TESSARO_RUN_COMMANDS", commands},
                    {"TESSARO_CLOSE_AFTER_MS", "240000"}},
                   std::chrono::seconds(260));
    sim.Signal(SIGTERM);
    EXPECT_TRUE(sim.WaitExit(std::chrono::seconds(10)));
    const std::string log = Log();
    ASSERT_EQ(code, 0) << log;
    EXPECT_EQ(log.find("AddressSanitizer"), std::string::npos) << log;

    // What the program's dialogs and window showed, as it logged them.
    size_t at = log.find("loop result: ");
    const double loggedVmb = NumberAfter(log, "moving-bed velocity ", &at);
    const size_t ended = log.find("transect ended:");
    const double liveTotal =
        ended == std::string::npos ? std::nan("") : NumberAfter(log.substr(ended), "Total Q ");
    std::vector<double> liveStations;
    for (size_t from = 0;;) {
        const double v = NumberAfter(log, "SMBA station result: moving-bed velocity ", &from);
        if (std::isnan(v)) break;
        liveStations.push_back(v);
    }
    ASSERT_NE(at, std::string::npos) << "no loop result: " << log;
    ASSERT_FALSE(std::isnan(loggedVmb)) << "no loop result: " << log;
    ASSERT_FALSE(std::isnan(liveTotal)) << "no transect ended: " << log;
    ASSERT_EQ(liveStations.size(), 2u) << log;

    fs::path loopFile, transectFile;
    std::vector<fs::path> smbaFiles;
    for (const auto& e : fs::recursive_directory_iterator(documents)) {
        if (e.path().extension() != ".tsdr") continue;
        const std::string name = e.path().filename().string();
        if (name.rfind("Loop_", 0) == 0) loopFile = e.path();
        else if (name.rfind("Smba_", 0) == 0) smbaFiles.push_back(e.path());
        else transectFile = e.path();
    }
    ASSERT_FALSE(loopFile.empty() || transectFile.empty() || smbaFiles.empty()) << log;

    // The loop file (recorded in the test's configuration) reopened as the loop test: the
    // same moving-bed velocity as its results dialog showed.
    std::unique_ptr<Session> loop = Open(loopFile);
    ASSERT_TRUE(loop) << loopFile;
    loop->isLoopTest = 1;
    const double vmb = loop->ComputeLoopResult();
    EXPECT_NEAR(vmb, loggedVmb, 1e-6);

    // The transect reopened: its bottom-track total is the live one, biased low by the
    // bed; the loop and the SMBA corrections bring it to the truth.
    std::unique_ptr<Session> transect = Open(transectFile);
    ASSERT_TRUE(transect) << transectFile;
    const SampleRecord* last = transect->Transect().listB.Last();
    const ConfigurationResult* bt = last ? last->processed.Current() : nullptr;
    ASSERT_NE(bt, nullptr) << "the transect has no discharge";
    // From the bank the loop started and ended at, as the edge dialog offered it.
    EXPECT_EQ(transect->Transect().setup.GetStartEdge(), 0);
    const double bottomTrack = bt->total;
    // What a correction of the measured part should give: the river's truth there and the
    // edges as the bottom track measured them (the methods correct the measured part only);
    // the same by the GPS fix, the boat over the ground the bed does not move.
    const double edges = bt->totalLeft + bt->totalRight;
    const double reference = river.Truth().measured + edges;
    double fixedGround = std::nan("");
    for (size_t k = 0; k < last->processed.ResultCount(); ++k) {
        const ConfigurationResult* r = last->processed.ResultAt(k);
        if (r->configuration.TrackReference() == kReferenceGga)
            fixedGround = r->totalTop + r->totalMeasured + r->totalBottom + edges;
    }
    EXPECT_NEAR(bottomTrack, liveTotal, 1e-6 * std::fabs(liveTotal));
    transect->ComputeLoopCorrection(vmb);
    const double loopCorrected = transect->loopCorrection;

    // A file per station, named by its start time: in the order of the stations, each
    // gives what its results dialog showed.
    std::sort(smbaFiles.begin(), smbaFiles.end());
    ASSERT_EQ(smbaFiles.size(), liveStations.size()) << log;
    SmbaResultList smba{20};
    for (const fs::path& file : smbaFiles) {
        std::unique_ptr<Session> s = Open(file);
        ASSERT_TRUE(s) << file;
        s->isSmbaTest = 1;
        s->ComputeSmbaResult();
        smba.Add(SmbaResult::FromCalculator(file.filename().string(), -1, s->smbaCalculator));
    }
    for (int i = 0; i < smba.GetCount(); ++i)
        EXPECT_NEAR(smba[i].meanMovingBedVelocity, liveStations[size_t(i)], 1e-6) << smba[i].name;
    const auto [a, b] = SmbaCorrectionInputs(smba);
    transect->ComputeSmbaCorrection(a, b);
    const double smbaTotal = transect->smbaCorrection;

    const auto off = [&](double q) { return 100 * (q / reference - 1); };
    std::printf("bed %.2f m/s: loop %.4f m/s (%+.2f %%); SMBA stations", bed, vmb,
                100 * (vmb / bed - 1));
    for (double v : liveStations) std::printf(" %.4f (%+.2f %%)", v, 100 * (v / bed - 1));
    std::printf(
        "; truth of the measured part %.3f with the measured edges "
        "%.3f = %.3f (by the GPS fix %.3f, with the sloped-bank edges of the truth %.3f): "
        "bottom track %.3f (%+.2f %%), loop corrected %.3f (%+.2f %%), SMBA corrected "
        "%.3f (%+.2f %%)\n",
        river.Truth().measured, edges, reference, fixedGround, truth, bottomTrack, off(bottomTrack),
        loopCorrected, off(loopCorrected), smbaTotal, off(smbaTotal));
    EXPECT_NEAR(vmb, bed, 0.05 * bed);
    for (double v : liveStations) EXPECT_NEAR(v, bed, 0.05 * bed);
    for (int i = 0; i < smba.GetCount(); ++i)
        EXPECT_NEAR(smba[i].meanMovingBedVelocity, bed, 0.05 * bed) << smba[i].name;
    EXPECT_LT(bottomTrack, (1 - bed) * reference) << "the moving bed biases it low";
    EXPECT_NEAR(loopCorrected, reference, 0.01 * reference);
    EXPECT_NEAR(smbaTotal, reference, 0.01 * reference);

    // The discharge summary of the reopened files: the transect's row holds the corrected
    // figure in its moving-bed column.
    TransectList list;
    list.Add(transect.get(), false, false, true);
    list.Add(loop.get(), true, false, false);
    // The loop's correction is the one the summary and the report show.
    transect->smbaCorrectionApplied = 0;
    {
        DischargeSummaryTable table(catalog, list);
        SummaryContext context;
        context.loopTestLoaded = true;
        table.Fill(context);
        ASSERT_GE(table.TransectRows(), 1);
        bool listed = false;
        std::string shown;
        for (const SummaryRow& row : table.Rows())
            for (const SummaryCell& cell : row.cells) {
                listed = listed || cell.text == Fixed(loopCorrected, 3);
                shown += cell.text + (&cell == &row.cells.back() ? "\n" : " | ");
            }
        EXPECT_TRUE(listed) << "the summary holds no " << Fixed(loopCorrected, 3) << ":\n" << shown;
    }

    // The report: the loop section's moving-bed velocity, the SMBA section's stations and
    // the corrected total in the results.
    ui::HtmlDocument doc;
    ASSERT_TRUE(doc.LoadFile(std::string(TESSARO_SOURCE_DIR) + "/Resources/Reports/summary.htm"));
    HtmlReportPage page(doc);
    SummaryReport report(catalog, "4.2");
    SiteInformation site{&localizer};
    SummaryReportSources sources;
    sources.transects = &list;
    sources.siteInfo = &site;
    sources.loopFileName = loopFile.filename().string();
    sources.smbaResults = &smba;
    report.SetSources(sources);
    report.FillDocument(page);
    const auto loopRows = test::HtmlTableOwnRows(doc, "tblLoopMethodResults");
    // The result and the message rows after the template's head.
    ASSERT_EQ(loopRows.size(), 2u) << doc.OuterHtml();
    ASSERT_EQ(loopRows[0].size(), 7u);
    EXPECT_EQ(loopRows[0][2], Fixed(vmb, 2));
    ASSERT_EQ(loopRows[1].size(), 1u);
    EXPECT_EQ(loopRows[1][0].rfind("File name: " + loopFile.filename().string() + "\r\r", 0), 0u)
        << loopRows[1][0];
    EXPECT_NE(loopRows[1][0].find("Loop Indicates a Moving Bed"), std::string::npos)
        << loopRows[1][0];
    const auto smbaRows = test::HtmlTableOwnRows(doc, "tblSmbaMethodResults");
    ASSERT_EQ(smbaRows.size(), size_t(smba.GetCount()) + 2) << doc.OuterHtml();
    for (int i = 0; i < smba.GetCount(); ++i) {
        ASSERT_EQ(smbaRows[size_t(i) + 1].size(), 7u);
        EXPECT_EQ(smbaRows[size_t(i) + 1][0], smba[i].name);
        EXPECT_EQ(smbaRows[size_t(i) + 1][3], Fixed(smba[i].meanMovingBedVelocity, 3));
    }
    EXPECT_NE(doc.OuterHtml().find(">" + Fixed(loopCorrected, 3) + "<"), std::string::npos)
        << "the report's results hold no " << Fixed(loopCorrected, 3) << ": " << doc.OuterHtml();
    list.RemoveAll();
}

INSTANTIATE_TEST_SUITE_P(BedSpeeds, MovingBedProgramTest, ::testing::Values(0.1, 0.2),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param < 0.15 ? "Bed10cm" : "Bed20cm";
                         });

}  // namespace
}  // namespace tessaro
