// The measured discharge against the simulated river's truth: a live session over the
// simulated instrument's pseudo-terminal takes a transect from edge to edge, records it
// and processes it as the session window does at the end of a transect; the recording
// reopened gives the same discharges, sample by sample, and so does a second pass.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/localizer.h"
#include "measurement/session.h"
#include "processing/edge_estimates.h"
#include "processing/gps_references.h"
#include "processing/setup_block.h"
#include "sim/sim_river_model.h"
#include "tests/support/river_session_sim.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// What a pass gives: the transect's totals and every sample's own discharge.
struct RiverDischarge {
    double total = 0, top = 0, measured = 0, bottom = 0, left = 0, right = 0;
    std::vector<double> samples;
};

RiverDischarge DischargeOf(TransectData& t) {
    RiverDischarge d;
    SampleList& list = t.listB;
    for (int i = 0; i < list.Count(); ++i) {
        const ConfigurationResult* r = list.At(i)->processed.Current();
        d.samples.push_back(r ? r->sampleTotal : std::nan(""));
    }
    if (const SampleRecord* last = list.Last(); last && last->processed.Current()) {
        const ConfigurationResult& r = *last->processed.Current();
        d = {r.total,     r.totalTop,   r.totalMeasured,     r.totalBottom,
             r.totalLeft, r.totalRight, std::move(d.samples)};
    }
    return d;
}

class RiverDischargeSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        ASSERT_TRUE(sim.Start(folder.Path()));
    }
    Session& session() { return sim.session(); }

    // Sends the sample and runs the new-data step until the session has listed it; at
    // most 20 s.
    void Feed(const SampleData& sample) {
        using Clock = std::chrono::steady_clock;
        sim.samples->QueueSample(sample);
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            if (session().ProcessNewData()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the session listed no sample " << sample.sampleNumber << " within 20 s";
    }

    // One transect of the river measured live and recorded: the set-up the instrument
    // runs with (the samples carry it), the start edge, the crossing and the end edge,
    // then the processing at the transect's end. The recording's path goes to *path.
    // reprocess: the transect's samples processed again at its end (otherwise what the
    // live path gave).
    RiverDischarge MeasureLive(const sim::SimRiverModel& river, bool fromLeft, std::string* path,
                               bool reprocess = true) {
        const std::vector<sim::SimBoatState> states = river.Transect(fromLeft);
        return MeasureLive(river, states, std::vector<bool>(states.size(), fromLeft), path,
                           reprocess);
    }
    // The same for any run of boat states, each with the bank its leg started from.
    RiverDischarge MeasureLive(const sim::SimRiverModel& river,
                               const std::vector<sim::SimBoatState>& states,
                               const std::vector<bool>& legFromLeft, std::string* path,
                               bool reprocess = true) {
        Session& s = session();
        const bool fromLeft = legFromLeft.front();
        std::mt19937 noise(river.Config().seed);
        std::mt19937* rng = river.Config().noise > 0 ? &noise : nullptr;
        const SampleData first = river.Sample(1, states.front(), fromLeft, nullptr);
        TransectData& t = s.Transect();
        t.ClearSamples();
        t.setup.LoadFromSample(first.userSetup, first.adpProfile, first.extrapolationSetup,
                               first.adpSensors, s.SystemInfo().definitionVersion);
        t.BuildConfigurations();
        t.process = 1;
        t.step = 2;
        s.rawVelocity = 1;
        s.restartProcessing = 1;
        s.lastRecordedNumber = 0;
        EXPECT_TRUE(s.NewInstrumentFile(fromLeft ? u"river_left" : u"river_right"));
        for (size_t i = 0; i < states.size(); ++i) {
            t.step = states[i].step;
            Feed(river.Sample(uint32_t(i + 1), states[i], legFromLeft[i], rng));
        }
        s.StopRecording();
        EXPECT_EQ(t.listB.Count(), int(states.size()));
        if (reprocess) {
            EXPECT_TRUE(t.Reprocess(false, false));
            t.SelectResults();
        }
        if (path) *path = RecordingPath();
        return DischargeOf(t);
    }

    // The file the writer made of the last recording (its extension appended).
    std::string RecordingPath() { return Utf16ToUtf8(session().recordedPath) + "r.tsdr"; }

    TempFolder folder;
    RiverSessionSim sim;
};

// The river of the transect tests: a trapezoid 40 m wide and 3 m deep with 8 m banks,
// 1 m/s at the surface falling to zero at the banks as the square root of the depth, the
// boat 3 m off each bank at 0.5 m/s.
sim::SimRiverConfig TestRiver(const std::string& lines = "") {
    sim::SimRiverConfig c;
    std::string reason;
    EXPECT_TRUE(c.ApplyText("start-distance 3\nend-distance 3\n" + lines, &reason)) << reason;
    return c;
}

// The sloped-bank estimate of an edge the boat holds at distance L from its bank:
// 0.3535 x L x d(L) x the depth-mean speed there, Us(L) / (1 + e). Against the bank's
// truth, the integral of Us (y/b)^p d(y) / (1 + e) over 0..L = L d Us / ((2 + p)(1 + e)), it is
// low by 1 - 0.3535 (2 + p): 11.6 % for p = 0.5.
double SlopedEdge(const sim::SimRiverModel& river, double distance) {
    return 0.3535 * distance * river.DepthAt(distance) * river.SurfaceSpeedAt(distance) /
           (1.0 + river.Config().exponent);
}

void Report(const char* legend, const RiverDischarge& d, const sim::SimRiverTruth& truth) {
    std::printf(
        "%s: total %.4f, true %.4f (%+.3f %%); top %.4f + cells %.4f + bottom %.4f = %.4f, "
        "true %.4f; edges %.4f + %.4f, true %.4f + %.4f\n",
        legend, d.total, truth.section, 100 * (d.total / truth.section - 1), d.top, d.measured,
        d.bottom, d.top + d.measured + d.bottom, truth.measured, d.left, d.right, truth.startEdge,
        truth.endEdge);
}

void ExpectSameDischarge(const RiverDischarge& a, const RiverDischarge& b) {
    EXPECT_EQ(a.total, b.total);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.measured, b.measured);
    EXPECT_EQ(a.bottom, b.bottom);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    for (size_t i = 0; i < a.samples.size(); ++i)
        EXPECT_EQ(a.samples[i], b.samples[i]) << "sample " << i;
}

TEST_F(RiverDischargeSimTest, AnEdgeToEdgeTransectMeasuresTheTrueDischargeLiveAndReopened) {
    const sim::SimRiverModel river(TestRiver());
    const sim::SimRiverTruth truth = river.Truth();
    std::string path;
    const RiverDischarge live = MeasureLive(river, true, &path);
    Report("noise off", live, truth);
    // What remains is the method's own: the edges' triangle (11.6 % low on 0.71 m3/s a
    // side) and the instrument's 1 mm/s beam resolution (0.3 % on every sample here).
    EXPECT_NEAR(live.top + live.measured + live.bottom, truth.measured, 0.005 * truth.measured);
    EXPECT_NEAR(live.left, SlopedEdge(river, 3), 0.01 * SlopedEdge(river, 3));
    EXPECT_NEAR(live.right, SlopedEdge(river, 3), 0.01 * SlopedEdge(river, 3));
    EXPECT_NEAR(live.total, truth.section, 0.01 * truth.section);

    // The recording opened again: the same discharges, bit for bit, and once more after
    // a second pass.
    Session reopened(Utf8ToUtf16(path), u"river", nullptr, nullptr);
    ASSERT_EQ(reopened.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1) << path;
    const RiverDischarge opened = DischargeOf(reopened.Transect());
    {
        SCOPED_TRACE("reopened");
        ExpectSameDischarge(opened, live);
    }
    ASSERT_TRUE(reopened.Transect().Reprocess(false, false));
    reopened.Transect().SelectResults();
    {
        SCOPED_TRACE("processed again");
        ExpectSameDischarge(DischargeOf(reopened.Transect()), live);
    }
}

TEST_F(RiverDischargeSimTest, TheLiveDischargeIsThePcsOwnAndTheReopenedRecordingsToo) {
    // Noise on, so that the samples differ from one another: each live sample is
    // processed on the PC as it comes, with discharge, edges and totals, and nothing
    // is processed again at the end.
    const sim::SimRiverModel river(TestRiver("noise 0.05\nseed 5\n"));
    const sim::SimRiverTruth truth = river.Truth();
    std::string path;
    const RiverDischarge live = MeasureLive(river, true, &path, false);
    Report("live, not processed again", live, truth);
    ASSERT_FALSE(live.samples.empty());
    EXPECT_NEAR(live.total, truth.section, 0.03 * truth.section);
    // The last sample's total by the instrument's own survey row is another figure.
    const SampleRecord* last = session().Transect().listB.Last();
    ASSERT_NE(last, nullptr);
    ASSERT_NE(last->processed.Current(), nullptr);

    Session reopened(Utf8ToUtf16(path), u"river", nullptr, nullptr);
    ASSERT_EQ(reopened.OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1) << path;
    SCOPED_TRACE("reopened against live");
    ExpectSameDischarge(DischargeOf(reopened.Transect()), live);
}

TEST_F(RiverDischargeSimTest, WithNoiseOnEveryBeamTheTotalStaysWithinThreePercent) {
    // 5 cm/s of noise on every beam velocity of profile and bottom track, a fixed seed.
    const sim::SimRiverModel river(TestRiver("noise 0.05\nseed 11\n"));
    const sim::SimRiverTruth truth = river.Truth();
    const RiverDischarge live = MeasureLive(river, true, nullptr);
    Report("noise 0.05 m/s", live, truth);
    EXPECT_NEAR(live.total, truth.section, 0.03 * truth.section);
}

TEST_F(RiverDischargeSimTest, ReciprocalTransectsAgree) {
    // Crabbing 10 degrees into the flow, pitched and rolled a little: the heading, not
    // the course, turns the beams.
    const sim::SimRiverModel river(TestRiver("crab 10\npitch 2\nroll -3\n"));
    const sim::SimRiverTruth truth = river.Truth();
    const RiverDischarge left = MeasureLive(river, true, nullptr);
    const RiverDischarge right = MeasureLive(river, false, nullptr);
    Report("from the left bank", left, truth);
    Report("from the right bank", right, truth);
    EXPECT_NEAR(right.total, left.total, 0.01 * left.total);
    EXPECT_NEAR(left.total, truth.section, 0.01 * truth.section);
}

// The instrument's own set-up record read as the program reads it on connecting: the
// set-up the river's samples carry, so that the program computes in earth coordinates
// with the bottom track, the river's edges and its power law without any setting made.
TEST(RiverUserSetupSimTest, TheInstrumentsSetupIsTheOneItsSamplesCarry) {
    const sim::SimRiverModel river(TestRiver("crab 4\nsalinity 2.5\ntemperature 14\n"));
    TempFolder folder;
    RiverSessionSim sim;
    ASSERT_TRUE(sim.Start(folder.Path(), &river));
    Session& s = sim.session();
    ASSERT_EQ(s.ReadInstrumentState(nullptr), 1);
    SetupBlock read;
    std::memcpy(&read, s.Transect().setup.CurrentBlock().data(), sizeof read);

    const SampleData sample = river.Sample(1, river.Transect(true).front(), true, nullptr);
    SetupModel fromSample{SharedSetupEntryTable(), nullptr};
    fromSample.LoadFromSample(sample.userSetup, sample.adpProfile, sample.extrapolationSetup,
                              sample.adpSensors, s.SystemInfo().definitionVersion);
    SetupBlock carried;
    std::memcpy(&carried, fromSample.CurrentBlock().data(), sizeof carried);

    EXPECT_EQ(read.coordinateSystem, kCoordinatesEnu);
    EXPECT_EQ(read.trackReference, kReferenceBottomTrack);
    EXPECT_EQ(read.edges[0].method, kEdgeSloped);
    EXPECT_FLOAT_EQ(read.edges[0].distanceToBank, 3.0f);
    EXPECT_FLOAT_EQ(read.top.exponent, float(1.0 / 6.0));
    // Every value of the record as the samples give it (the version's ids: up to 20031).
    const auto same = [](const char* name, double a, double b) { EXPECT_NEAR(a, b, 1e-6) << name; };
    same("coordinate system", read.coordinateSystem, carried.coordinateSystem);
    same("velocity reference", read.velocityReference, carried.velocityReference);
    same("track reference", read.trackReference, carried.trackReference);
    same("depth reference", read.depthReference, carried.depthReference);
    same("start edge", read.startEdge, carried.startEdge);
    same("salinity", read.userSalinity, carried.userSalinity);
    same("transducer depth", read.sensorDepth, carried.sensorDepth);
    same("screening distance", read.screeningDistance, carried.screeningDistance);
    same("left distance", read.edges[0].distanceToBank, carried.edges[0].distanceToBank);
    same("left method", read.edges[0].method, carried.edges[0].method);
    same("right distance", read.edges[1].distanceToBank, carried.edges[1].distanceToBank);
    same("right method", read.edges[1].method, carried.edges[1].method);
    same("top fit", read.top.fitType, carried.top.fitType);
    same("top exponent", read.top.exponent, carried.top.exponent);
    same("bottom fit", read.bottom.fitType, carried.bottom.fitType);
    same("bottom exponent", read.bottom.exponent, carried.bottom.exponent);
    same("declination", read.magneticDeclination, carried.magneticDeclination);
    s.Transect().BuildConfigurations();
    EXPECT_EQ(s.Transect().configurations.size(), 4u) << "none, bottom track, GGA and VTG";
}

// The totals of the last sample by the track reference of each of its configurations.
std::map<uint16_t, double> TotalsByReference(TransectData& t) {
    std::map<uint16_t, double> totals;
    if (SampleRecord* last = t.listB.Last()) {
        for (size_t k = 0; k < last->processed.ResultCount(); ++k) {
            const ConfigurationResult* r = last->processed.ResultAt(k);
            totals[r->configuration.TrackReference()] = r->total;
        }
    }
    return totals;
}

// One transect of the simulator's boat at a rate (samples a second), taken by the live
// path as the session takes it: held at the start edge for a second, across at the
// boat's speed, held at the end edge for a second. The GGA total and track length of the
// last sample.
struct GgaTransect {
    double total = 0;
    double track = 0;
};
GgaTransect GgaTransectAtRate(const sim::SimRiverModel& river, uint32_t rate) {
    const sim::SimRiverConfig& c = river.Config();
    const double crossing = c.width - c.startDistance - c.endDistance;
    const uint32_t held = rate, moving = uint32_t(std::ceil(crossing / c.boatSpeed * rate)) + 1;
    sim::SimRiverBoat boat(river);
    sim::SimSampleClock clock(1.0 / rate);
    TransectData t;
    t.process = 1;
    for (uint32_t n = 1; n <= held + moving + held; ++n) {
        const uint32_t step = n <= held ? 2 : n <= held + moving ? 3 : 4;
        SampleRecord record;
        record.data = boat.Next(n, step, clock.Next(846720000000000, 0));
        if (n == 1) {
            const SampleData& d = record.data;
            t.setup.LoadFromSample(d.userSetup, d.adpProfile, d.extrapolationSetup, d.adpSensors,
                                   151);  // the clocked instrument's version
            t.BuildConfigurations();
        }
        t.step = int32_t(step);
        t.ProcessLiveSample(record, n == 1);
        t.listB.Add(record);
    }
    GgaTransect g;
    if (SampleRecord* last = t.listB.Last()) {
        for (size_t k = 0; k < last->processed.ResultCount(); ++k) {
            const ConfigurationResult* r = last->processed.ResultAt(k);
            if (r->configuration.TrackReference() != kReferenceGga) continue;
            g.total = r->total;
            g.track = r->endTrackDistance;
        }
    }
    return g;
}

// Fixes 0.01 s apart, a hundred samples a second, keep their GGA velocity: the same
// river gives the same discharge and the same track at every rate.
TEST(RiverGgaRateTest, TheGgaTotalAndTrackDoNotDependOnTheSampleRate) {
    const sim::SimRiverModel river(TestRiver("boat-speed 2\n"));
    const sim::SimRiverConfig& c = river.Config();
    const double crossing = c.width - c.startDistance - c.endDistance;
    const GgaTransect at20 = GgaTransectAtRate(river, 20);
    for (const uint32_t rate : {20u, 50u, 100u}) {
        SCOPED_TRACE(std::to_string(rate) + " samples a second");
        const GgaTransect g = GgaTransectAtRate(river, rate);
        std::printf("%u samples a second: GGA total %.4f, track %.3f m\n", rate, g.total, g.track);
        EXPECT_NEAR(g.total, at20.total, 0.01 * at20.total);
        EXPECT_NEAR(g.track, crossing, 0.01 * crossing);
    }
    EXPECT_NEAR(at20.total, river.Truth().section, 0.05 * river.Truth().section);
}

TEST_F(RiverDischargeSimTest, GpsReferencesAgreeWithTheBottomTrackUntilTheBedMoves) {
    const double bedSpeed = 0.1;
    const struct {
        const char* legend;
        double bed;
    } cases[] = {{"a fixed bed", 0}, {"a bed moving 0.1 m/s downstream", bedSpeed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        char line[40];
        std::snprintf(line, sizeof line, "bed-speed %g\n", c.bed);
        const sim::SimRiverModel river(TestRiver(line));
        const sim::SimRiverTruth truth = river.Truth();
        MeasureLive(river, true, nullptr);
        std::map<uint16_t, double> q = TotalsByReference(session().Transect());
        ASSERT_EQ(q.count(kReferenceBottomTrack) + q.count(kReferenceGga) + q.count(kReferenceVtg),
                  3u);
        std::printf("%s: bottom track %.4f, GGA %.4f, VTG %.4f, true %.4f\n", c.legend,
                    q[kReferenceBottomTrack], q[kReferenceGga], q[kReferenceVtg], truth.section);
        EXPECT_NEAR(q[kReferenceGga], truth.section, 0.01 * truth.section);
        EXPECT_NEAR(q[kReferenceVtg], q[kReferenceGga], 0.01 * q[kReferenceGga]);
        // Against the moving bed every water velocity the bottom track gives is low by the
        // bed's speed: the measured part by the bed speed x its area, each edge by the
        // bed speed x 0.3535 x L x d(L).
        const double deficit = c.bed * (river.Area(3, 37) + 2 * 0.3535 * 3 * river.DepthAt(3));
        EXPECT_NEAR(q[kReferenceBottomTrack], q[kReferenceGga] - deficit, 0.01 * truth.section);
    }
}

TEST_F(RiverDischargeSimTest, TheLoopTestsCorrectionBringsTheMovingBedBack) {
    const double bedSpeed = 0.1;
    const sim::SimRiverModel river(TestRiver("bed-speed 0.1\n"));
    const sim::SimRiverTruth truth = river.Truth();
    // The loop as the moving-bed test runs it: two samples of start edge (its pause),
    // across from the left bank, back to the start point over ground, held there. The
    // start edge's seconds count in the elapsed time but the bed's travel in them is not
    // in the closure (the track starts with the crossing): 2 s of 138 s, 1.4 % low.
    const std::vector<sim::SimBoatState> out = river.Transect(true), back = river.Transect(false);
    std::vector<sim::SimBoatState> loop;
    std::vector<bool> legs;
    const uint32_t edges = river.Config().edgeSamples;
    for (size_t i = edges - 2; i + edges < out.size(); ++i) {
        loop.push_back(out[i]);
        legs.push_back(true);
    }
    // The river's start and end distances are the same: the way back from the right
    // bank ends where the loop began.
    for (size_t i = edges; i < back.size(); ++i) {
        loop.push_back(back[i]);
        legs.push_back(false);
    }
    MeasureLive(river, loop, legs, nullptr);
    const double vmb = session().ComputeLoopResult();
    // The bottom track's loop ends upstream by the bed's travel over the moving samples.
    std::printf("loop: moving-bed velocity %.4f m/s (the bed's %.4f), closure %.2f m\n", vmb,
                bedSpeed, session().loopCalculator.closureDistance);
    EXPECT_NEAR(vmb, bedSpeed, 0.005);

    const RiverDischarge measured = MeasureLive(river, true, nullptr);
    session().ComputeLoopCorrection(vmb);
    std::printf("moving bed: bottom track %.4f, loop corrected %.4f, true %.4f (%+.3f %%)\n",
                measured.total, session().loopCorrection, truth.section,
                100 * (session().loopCorrection / truth.section - 1));
    EXPECT_LT(measured.total, 0.9 * truth.section);
    EXPECT_NEAR(session().loopCorrection, truth.section, 0.02 * truth.section);
}

}  // namespace
}  // namespace tessaro
