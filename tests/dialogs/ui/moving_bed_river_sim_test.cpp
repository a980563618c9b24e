// The moving-bed tests measured through their dialogs against a simulated river whose bed
// moves at a known speed: the instrument on the pseudo-terminal streams the river's samples
// while the dialogs step it (its boat drives the loop out and back, or holds each SMBA
// station), one sample a second on the dialogs' stepped stopwatch; the results dialogs
// show the moving-bed velocity, and the correction they lead to brings a transect measured
// over the moving bed by the bottom track back to the river's truth.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/application.h"
#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "catalogue/setup_model.h"
#include "dialogs/ui/dlg_loop_method.h"
#include "dialogs/ui/dlg_smba_method.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/smba_result.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/message_box.h"
#include "processing/gps_references.h"
#include "reports/discharge_summary_table.h"
#include "records/zts_types.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_onboard_survey.h"
#include "sim/sim_river_model.h"
#include "tests/support/river_session_sim.h"
#include "tests/support/temp_folder.h"
#include "tests/support/track_setup.h"
#include "zcp/zcp_router.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;

// The river: 40 m wide, 3 m deep with 8 m banks, 1 m/s at the surface, the boat 5 m off
// each bank at 0.5 m/s; a loop goes 20 m across and back. The beams carry 5 mm/s of noise,
// as a real instrument's do: a bottom track that repeats its value to the last digit
// counts as lost in the loop's checks.
sim::SimRiverConfig MovingBedRiver(double bedSpeed) {
    sim::SimRiverConfig c;
    std::string reason;
    const std::string lines = "bed-speed " + std::to_string(bedSpeed) + "\nloop-width 20\nnoise 0.005\n";
    EXPECT_TRUE(c.ApplyText(lines, &reason)) << reason;
    return c;
}

class MovingBedRiverSimTest : public ::testing::TestWithParam<double> {
protected:
    MovingBedRiverSimTest() : river(MovingBedRiver(GetParam())), boat(river) {
        localizer.SetLanguage(0);
        ui::SetMessageBoxHook([this](const ui::MessageBoxRequest& r) {
            messages.push_back(r.text);
            return ui::kIdYes;
        });
        owner.Create(nullptr, {0, 0, 400, 300}, "owner", ui::kStyleCaption);
    }
    ~MovingBedRiverSimTest() override {
        ui::ClearTestHooks();
        owner.Destroy();
        ui::Application::Instance()->ProcessPendingEvents();
    }
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        ASSERT_TRUE(sim.Start(folder.Path(), &river));
        // What the session window sets before either test: the bottom track as the track
        // and velocity reference, no composite tracks, earth coordinates.
        SetupModel& setup = session().Transect().setup;
        test::SetBottomTrackEarthSetup(setup);
        setup.StoreSetup(session().SystemInfo().definitionVersion);
        // The instrument sends its raw velocities between transects, so the PC records each
        // test file too (what the session window's connection finds out).
        session().rawVelocity = 1;
    }
    Session& session() { return *sim.link->session; }

    // A one-shot hook for the next modal dialog.
    static void Hook(std::function<void(ui::Dialog&)> steps) {
        ui::SetDialogHook([steps](ui::Dialog& d) {
            const std::function<void(ui::Dialog&)> run = steps;
            ui::SetDialogHook({});
            run(d);
        });
    }

    // The instrument's next sample of the boat as the host's step and file say (numbered
    // from 1 in each file, stamped a second after the one before, carrying the process and
    // step, as the simulator program sends it), queued on its link.
    SampleData QueueSample() {
        if (sim.river->FilesOpened() != files_) {
            files_ = sim.river->FilesOpened();
            number_ = 0;
        }
        SampleData s = boat.Next(++number_, sim.river->Step(), sim::SimDefaultStamp(++streamed_),
                                 sim.river->FileName(), files_);
        s.process = decltype(s.process)(sim.river->Process());
        s.step = decltype(s.step)(sim.river->Step());
        onboard_.Fill(s);
        sim.samples->QueueSample(s);
        return s;
    }
    // Until the session's sample queue holds that many packets (at most 20 s).
    ::testing::AssertionResult WaitQueued(uint32_t packets) {
        ZcpQueueReader* queue = session().GetCommandObject()->DataQueue();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (queue->Queue().Count() < packets) {
            if (std::chrono::steady_clock::now() > limit)
                return ::testing::AssertionFailure()
                       << queue->Queue().Count() << " of " << packets << " packets queued in 20 s";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ::testing::AssertionSuccess();
    }

    // One second of the instrument: its next sample (QueueSample), the host's 100 ms timer
    // (tick) running until the session has taken it, then the rest of the second.
    // False once over() says the run ended.
    bool Second(const std::function<void()>& tick, const std::function<bool()>& over) {
        const uint64_t before = session().LinkHealth().samplesTaken;
        QueueSample();
        const uint64_t second = now + 1000;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!over() && session().LinkHealth().samplesTaken == before) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the session took no sample within 20 s";
                return false;
            }
            now += 100;
            tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (!over() && now < second) {
            now += 100;
            tick();
        }
        return !over();
    }
    template <class Dialog>
    bool Second(Dialog& d) {
        return Second([&d] { d.TimerTick(); }, [&d] { return d.Ended(); });
    }
    // Seconds until the session is in the step (at most the bound).
    template <class Dialog>
    void SecondsTo(Dialog& d, int32_t step, int bound = 10) {
        for (int i = 0; i < bound && session().GetProcessStep().step != step; ++i)
            if (!Second(d)) break;
        EXPECT_EQ(session().GetProcessStep().step, step);
    }

    // A transect over the moving bed as the session window steps it, in the set-up the
    // instrument runs with: the start edge (a new file, recorded), across, the end edge and End Transect, five seconds at each edge, the
    // session taking each sample as it comes; processed again at the end, as the window
    // does. Answers the bottom-track total and what a correction should give.
    struct Totals {
        double bottomTrack = std::nan("");
        // The measured part by the GPS fix (the boat over the ground, which the bed does
        // not move) and the edges as the bottom track gives them: a correction of the
        // measured part, as the methods make it, brings the bottom-track total to this.
        double fixedGround = std::nan("");
    };
    Totals Transect() {
        Session& s = session();
        TransectData& t = s.Transect();
        t.ClearSamples();
        // The set-up the instrument measures with, as its samples carry it (the river's
        // power law top and bottom, sloped edges at the boat's distances).
        const SampleData first = river.Sample(1, {river.Config().startDistance, 0, 2}, true, nullptr);
        t.setup.LoadFromSample(first.userSetup, first.adpProfile, first.extrapolationSetup,
                               first.adpSensors, s.SystemInfo().definitionVersion);
        t.BuildConfigurations();
        s.restartProcessing = 1;
        s.lastRecordedNumber = 0;
        const auto step = [&](int32_t to) {
            RiverDataCollector* collector = s.GetCommandObject();
            const ProcessStep from = s.GetProcessStep();
            std::string name;
            EXPECT_TRUE(collector && collector->AdvanceStep(1, to, from.process, from.step, 1,
                                                            nullptr, nullptr, 999999999, &name))
                << "step " << to;
            t.process = 1;
            t.step = to;
            if (!name.empty()) {
                EXPECT_TRUE(s.NewInstrumentFile(Utf8ToUtf16(name)));
            }
        };
        const auto seconds = [&](int n) {
            for (int i = 0; i < n; ++i) Second([&] { s.ProcessNewData(); }, [] { return false; });
        };
        step(2);
        seconds(5);
        step(3);
        // 30 m at 0.5 m/s, and a second held at the end point.
        seconds(61);
        step(4);
        seconds(5);
        step(1);
        s.StopRecording();
        EXPECT_TRUE(t.Reprocess(false, false));
        t.SelectResults();
        Totals totals;
        const SampleRecord* last = t.listB.Last();
        const ConfigurationResult* bt = last ? last->processed.Current() : nullptr;
        EXPECT_NE(bt, nullptr) << "the transect has no discharge";
        if (!bt) return totals;
        totals.bottomTrack = bt->total;
        for (size_t k = 0; k < last->processed.ResultCount(); ++k) {
            const ConfigurationResult* r = last->processed.ResultAt(k);
            if (r->configuration.TrackReference() == kReferenceGga)
                totals.fixedGround = r->totalTop + r->totalMeasured + r->totalBottom +
                                     bt->totalLeft + bt->totalRight;
        }
        EXPECT_FALSE(std::isnan(totals.fixedGround)) << "no GGA result";
        return totals;
    }

    // The true discharge of the transect the boat crosses from its start point to its end
    // point, with the edges as the sloped-bank method gives them (0.3535 x L x d(L) x the
    // depth-mean speed there).
    double TrueTotalWithMethodEdges() const {
        const sim::SimRiverTruth t = river.Truth();
        const sim::SimRiverConfig& c = river.Config();
        const auto edge = [&](double l) {
            return 0.3535 * l * river.DepthAt(l) * river.SurfaceSpeedAt(l) / (1.0 + c.exponent);
        };
        return t.measured + edge(c.startDistance) + edge(c.endDistance);
    }

    // The corrected total against what the correction should give and against the river's
    // truth; the uncorrected bottom track shows the bias.
    void Report(const char* method, const Totals& totals, double corrected) {
        const double truth = TrueTotalWithMethodEdges(), bed = GetParam();
        const auto off = [](double q, double reference) { return 100 * (q / reference - 1); };
        std::printf("%s over a bed of %.2f m/s: bottom track %.3f (%+.2f %% of the truth), "
                    "corrected %.3f (%+.2f %% of the fixed-ground %.3f, %+.2f %% of the truth); "
                    "truth with the method's edges %.3f\n",
                    method, bed, totals.bottomTrack, off(totals.bottomTrack, truth), corrected,
                    off(corrected, totals.fixedGround), totals.fixedGround, off(corrected, truth),
                    truth);
        EXPECT_LT(totals.bottomTrack, (1 - bed) * truth) << "the moving bed biases it low";
        EXPECT_NEAR(corrected, totals.fixedGround, 0.01 * totals.fixedGround);
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    Application app;
    ui::Window owner;
    std::vector<std::string> messages;
    sim::SimRiverModel river;
    sim::SimRiverBoat boat;
    TempFolder folder;
    RiverSessionSim sim;
    uint64_t now = 1000;

private:
    uint32_t files_ = 0;
    uint32_t number_ = 0;
    uint32_t streamed_ = 0;  // samples sent in all
    sim::SimOnboardSurvey onboard_;
};

TEST_P(MovingBedRiverSimTest, TheLoopTestMeasuresTheBedsSpeedAndRepeats) {
    // Two loops: Repeat after the first, Continue after the second.
    const double bed = GetParam();
    CDlgLoopMethod dlg(app, session(), nullptr, catalog);
    dlg.Test().clockMs = [this] { return now; };
    struct Loop {
        double closure = 0, elapsed = 0;
        std::string verdict, recording;
    };
    std::vector<Loop> loops;
    Hook([&](ui::Dialog&) {
        ASSERT_TRUE(Second(dlg));
        for (int repeat = 0; repeat < 2; ++repeat) {
            SCOPED_TRACE(repeat);
            EXPECT_EQ(dlg.GetItemText(CDlgLoopMethod::kStartStop), "Start");
            dlg.ClickItem(CDlgLoopMethod::kStartStop);
            SecondsTo(dlg, 3);
            // 20 m out and 20 m back at 0.5 m/s, then a few seconds held at the start point.
            const int seconds = int(std::lround(2 * 20 / boat.LoopSpeed()));
            for (int i = 0; i < seconds + 3; ++i) ASSERT_TRUE(Second(dlg));
            Hook([&, repeat](ui::Dialog& results) {
                const LoopCalculator& c = session().loopCalculator;
                loops.push_back({c.closureDistance, c.elapsed,
                                 results.GetItemText(CDlgLoopMethodResults::kVerdict),
                                 Utf16ToUtf8(session().recordedPath) + "r.tsdr"});
                results.ClickItem(repeat == 0 ? CDlgLoopMethodResults::kRepeat
                                              : CDlgLoopMethodResults::kContinue);
            });
            dlg.ClickItem(CDlgLoopMethod::kStartStop);
            // End Edge, the results 2 s later; after Repeat the instrument is back in step 1
            // and the next loop waits for Start.
            for (int i = 0; i < 10 && int(loops.size()) <= repeat && !dlg.Ended(); ++i) Second(dlg);
            ASSERT_EQ(loops.size(), size_t(repeat + 1)) << "no results after the loop";
            if (repeat == 0) {
                for (int i = 0; i < 3; ++i) ASSERT_TRUE(Second(dlg));
                EXPECT_EQ(session().GetProcessStep().step, 1);
                EXPECT_EQ(loops.size(), 1u) << "the results came again without a loop";
            }
        }
        if (!dlg.Ended()) {
            ADD_FAILURE() << "Continue did not end the loop dialog";
            dlg.EndDialog(ui::kIdCancel);
        }
    });
    dlg.Run(&owner);
    // The session is where the instrument is after the test (its results processed the
    // loop's samples again, the last of them at the end edge): a step key from here
    // starts the next transect's edge, not the end of a transect already ended.
    EXPECT_EQ(session().GetProcessStep(), (ProcessStep{1, 1}));
    EXPECT_EQ(sim.river->Step(), 1u);
    ASSERT_EQ(loops.size(), 2u);
    for (const Loop& loop : loops) {
        const double measured = loop.closure / loop.elapsed;
        std::printf("loop over a bed of %.2f m/s: closure %.2f m in %.0f s, %.4f m/s (%+.2f %%); "
                    "\"%s\"\n",
                    bed, loop.closure, loop.elapsed, measured, 100 * (measured / bed - 1),
                    loop.verdict.c_str());
        EXPECT_NEAR(measured, bed, 0.05 * bed);
        EXPECT_EQ(loop.verdict, "Loop Indicates a Moving Bed -- Select transects to be corrected");
    }

    // A transect over the moving bed, corrected by the last loop's moving-bed velocity.
    const Totals totals = Transect();
    const double vmb = loops.back().closure / loops.back().elapsed;
    session().ComputeLoopCorrection(vmb);
    Report("loop", totals, session().loopCorrection);

    // Reopened: the loop file gives the same moving-bed velocity, and the transect's file
    // the same corrected total.
    const std::string transect = Utf16ToUtf8(session().recordedPath) + "r.tsdr";
    Session loopFile(Utf8ToUtf16(loops.back().recording), u"loop", nullptr, nullptr);
    ASSERT_EQ(loopFile.OpenDataFile(Utf8ToUtf16(loops.back().recording), 1, nullptr), 1)
        << loops.back().recording;
    const double reopenedVmb = loopFile.ComputeLoopResult();
    EXPECT_NEAR(reopenedVmb, vmb, 1e-9);
    Session transectFile(Utf8ToUtf16(transect), u"transect", nullptr, nullptr);
    ASSERT_EQ(transectFile.OpenDataFile(Utf8ToUtf16(transect), 1, nullptr), 1) << transect;
    transectFile.ComputeLoopCorrection(reopenedVmb);
    std::printf("reopened: moving-bed velocity %.4f m/s, loop corrected %.3f\n", reopenedVmb,
                transectFile.loopCorrection);
    EXPECT_NEAR(transectFile.loopCorrection, session().loopCorrection, 0.0005);
    // The discharge summary of the reopened transect shows it in its corrected column.
    TransectList& list = app.Transects(0);
    list.Add(&transectFile);
    catalog.AppendDefaultLists();
    DischargeSummaryTable table(catalog, list);
    table.Fill({});
    ASSERT_EQ(table.TransectRows(), 1);
    char digits[32];
    const std::string shown(digits, std::to_chars(digits, digits + sizeof digits,
                                                  transectFile.loopCorrection,
                                                  std::chars_format::fixed, 3)
                                        .ptr);
    bool listed = false;
    for (const SummaryCell& cell : table.Rows()[0].cells) listed = listed || cell.text == shown;
    EXPECT_TRUE(listed) << "the summary's row holds no " << shown;
    list.RemoveAll();
}

// The instrument sends the end edge's last samples before it answers End Transect: those
// the dialog had not taken yet go into the loop and its file, and the window's ticks after
// the test leave the session at the instrument's step, not at the end edge again.
TEST_P(MovingBedRiverSimTest, TheEndEdgesSamplesStillQueuedAtEndTransectGoIntoTheLoop) {
    CDlgLoopMethod dlg(app, session(), nullptr, catalog);
    dlg.Test().clockMs = [this] { return now; };
    int listed = 0;
    std::string recording;
    uint32_t lastSent = 0;
    Hook([&](ui::Dialog&) {
        ASSERT_TRUE(Second(dlg));
        dlg.ClickItem(CDlgLoopMethod::kStartStop);
        SecondsTo(dlg, 3);
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(Second(dlg));
        Hook([&](ui::Dialog& results) {
            listed = session().Transect().ActiveSamples().Count();
            recording = Utf16ToUtf8(session().recordedPath) + "r.tsdr";
            results.ClickItem(CDlgLoopMethodResults::kContinue);
        });
        dlg.ClickItem(CDlgLoopMethod::kStartStop);
        ASSERT_EQ(session().GetProcessStep().step, 4);
        // Two samples of the end edge arrive before the tick that ends the transect 2 s
        // later; the tick takes one of them.
        const uint32_t packets = uint32_t(sim::MeasurementFrames(QueueSample()).size());
        lastSent = QueueSample().sampleNumber;
        ASSERT_TRUE(WaitQueued(2 * packets));
        now += MovingBedTestRun::kStepPauseMs + 100;
        dlg.TimerTick();
        ASSERT_TRUE(dlg.Ended()) << "Continue did not end the loop dialog";
    });
    dlg.Run(&owner);
    // The window's data timer again, as after every test.
    for (int i = 0; i < 5; ++i) session().ProcessNewData();
    EXPECT_EQ(session().GetProcessStep(), (ProcessStep{1, 1}));
    EXPECT_EQ(sim.river->Step(), 1u);
    // The loop's samples run to the last one the instrument sent, in the results and in
    // the file.
    ASSERT_FALSE(recording.empty()) << "no results";
    Session loopFile(Utf8ToUtf16(recording), u"loop", nullptr, nullptr);
    ASSERT_EQ(loopFile.OpenDataFile(Utf8ToUtf16(recording), 1, nullptr), 1) << recording;
    const SampleRecord* last = loopFile.Transect().listB.Last();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->data.sampleNumber, lastSent);
    EXPECT_EQ(loopFile.Transect().listB.Count(), listed);
}

TEST_P(MovingBedRiverSimTest, TheSmbaTestMeasuresTheBedsSpeedAtEachStation) {
    const double bed = GetParam();
    constexpr int32_t kSeconds = 20, kStations = 3;
    CDlgSmbaMethod dlg(app, session(), nullptr, catalog, kSeconds, kStations);
    dlg.Test().clockMs = [this] { return now; };
    std::vector<SmbaResult> stations;
    dlg.runResults = [&](ui::Window* owner, int32_t completed, int32_t required) {
        // The real results dialog, and what it computed for the station.
        // "Go to Station n" until the last station, then Continue.
        Hook([&](ui::Dialog& results) {
            stations.push_back(SmbaResult::FromCalculator({}, -1, session().smbaCalculator));
            results.ClickItem(completed < required ? CDlgSmbaMethodRealTimeResults::kNext
                                                   : CDlgSmbaMethodRealTimeResults::kContinue);
        });
        CDlgSmbaMethodRealTimeResults results(app, session(), catalog, completed, required);
        return results.Run(owner);
    };
    Hook([&](ui::Dialog&) {
        ASSERT_TRUE(Second(dlg));
        for (int station = 0; station < kStations && !dlg.Ended(); ++station) {
            EXPECT_EQ(dlg.GetItemText(CDlgSmbaMethod::kStartStop),
                      "Start Station " + std::to_string(station + 1));
            dlg.ClickItem(CDlgSmbaMethod::kStartStop);
            SecondsTo(dlg, 3);
            // The station stops by itself after its measurement time; its results follow.
            for (int i = 0; i < kSeconds + 12 && int(stations.size()) <= station; ++i)
                if (!Second(dlg)) break;
            // The instrument back in step 1 after the station's end: a second there.
            if (station + 1 < kStations) SecondsTo(dlg, 1);
        }
        if (!dlg.Ended()) {
            ADD_FAILURE() << "the last station's Continue did not end the dialog";
            dlg.EndDialog(ui::kIdCancel);
        }
    });
    dlg.Run(&owner);
    EXPECT_EQ(session().GetProcessStep(), (ProcessStep{1, 1}));
    EXPECT_EQ(sim.river->Step(), 1u);
    ASSERT_EQ(stations.size(), size_t(kStations));
    for (size_t k = 0; k < stations.size(); ++k) {
        const SmbaResult& r = stations[k];
        std::printf("SMBA station %zu over a bed of %.2f m/s: %.4f m/s (%+.2f %%), water %.3f "
                    "m/s, %.0f s\n",
                    k + 1, bed, r.meanMovingBedVelocity, 100 * (r.meanMovingBedVelocity / bed - 1),
                    r.meanWaterVelocity, r.duration);
        EXPECT_NEAR(r.meanMovingBedVelocity, bed, 0.05 * bed) << "station " << k + 1;
        // The measurement time in samples, less one; a sample still on its way as the
        // station stops may count too.
        EXPECT_GE(r.duration, kSeconds - 1) << "station " << k + 1;
        EXPECT_LE(r.duration, kSeconds) << "station " << k + 1;
    }

    // A transect over the moving bed, corrected by the stations' means.
    SmbaResultList list;
    for (const SmbaResult& r : stations) list.Add(r);
    const auto [a, b] = SmbaCorrectionInputs(list);
    const Totals totals = Transect();
    session().ComputeSmbaCorrection(a, b);
    Report("SMBA", totals, session().smbaCorrection);
}

INSTANTIATE_TEST_SUITE_P(BedSpeeds, MovingBedRiverSimTest, ::testing::Values(0.1, 0.2),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param < 0.15 ? "Bed10cm" : "Bed20cm";
                         });

}  // namespace
}  // namespace tessaro
