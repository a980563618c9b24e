// The live moving-bed tests against the simulated instrument over a pseudo-terminal: the
// measurement steps the run takes on its timer ticks, with a stopwatch the test steps,
// the instrument's "Loop_"/"Smba_" files and the SMBA station that stops by itself.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/moving_bed_run.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "tests/support/river_session_sim.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

class MovingBedRunSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        ASSERT_TRUE(sim.Start(folder.Path()));
        river = sim.river;
        samples = sim.samples;
    }
    Session& session() { return sim.session(); }
    ProcessStep Step() { return session().GetProcessStep(); }

    std::unique_ptr<MovingBedTestRun> MakeRun(MovingBedTest kind, int32_t seconds = 0) {
        auto run = std::make_unique<MovingBedTestRun>(session(), nullptr, kind, seconds);
        run->clockMs = [this] { return now; };
        run->onCountdown = [this](int32_t remaining, int32_t total) {
            countdown.push_back({remaining, total});
        };
        return run;
    }
    // A tick 2.1 s after the last: the pause of an automatic step change is over.
    MovingBedTestRun::Tick Later(MovingBedTestRun& run) {
        now += 2100;
        return run.OnTimer(0);
    }
    // Sends a sample of the moving step and ticks (100 ms apart) until the run has taken
    // it; at most 20 s.
    MovingBedTestRun::Tick Sample(MovingBedTestRun& run) {
        const uint64_t before = session().LinkHealth().samplesTaken;
        SampleData s = sim::MakeSimSample(++sampleNumber);
        s.step = 3;
        samples->QueueSample(s);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit) {
            now += 100;
            const MovingBedTestRun::Tick tick = run.OnTimer(0);
            if (session().LinkHealth().samplesTaken > before) return tick;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the run took no sample within 20 s";
        return MovingBedTestRun::Tick::kNothing;
    }

    TempFolder folder;
    RiverSessionSim sim;
    std::shared_ptr<sim::SimRiverService> river;
    std::shared_ptr<sim::SimSampleStream> samples;
    uint64_t now = 1000;
    uint32_t sampleNumber = 0;
    std::vector<std::pair<int32_t, int32_t>> countdown;
};

TEST_F(MovingBedRunSimTest, ALoopRunsThroughItsStepsAndRepeats) {
    auto run = MakeRun(MovingBedTest::kLoop);
    run->Open(0);
    EXPECT_EQ(Step(), (ProcessStep{1, 1}));
    EXPECT_TRUE(run->TimerOn());

    // Stop before the moving step changes no step; neither do ticks without Start.
    now += 5000;
    EXPECT_EQ(run->OnTimer(0), MovingBedTestRun::Tick::kNothing);
    run->Start();
    run->Stop();
    EXPECT_EQ(Later(*run), MovingBedTestRun::Tick::kNothing);
    EXPECT_EQ(Step(), (ProcessStep{1, 1}));

    for (int loop = 0; loop < 2; ++loop) {
        SCOPED_TRACE(loop == 0 ? "the first loop" : "the repeated loop");
        const uint32_t files = river->FilesOpened();
        run->Start();
        Later(*run);
        EXPECT_EQ(Step(), (ProcessStep{1, 2}));  // Start Edge, a new instrument file
        EXPECT_EQ(river->FilesOpened(), files + 1);
        EXPECT_EQ(river->FileName().rfind("Loop_", 0), 0u) << river->FileName();
        // Within the 2 s pause nothing moves.
        now += 500;
        run->OnTimer(0);
        EXPECT_EQ(Step(), (ProcessStep{1, 2}));
        Later(*run);
        EXPECT_EQ(Step(), (ProcessStep{1, 3}));  // moving
        for (int i = 0; i < 3; ++i) EXPECT_EQ(Sample(*run), MovingBedTestRun::Tick::kNothing);
        EXPECT_EQ(session().Transect().ActiveSamples().Count(), 3);
        run->Stop();
        EXPECT_EQ(Step(), (ProcessStep{1, 4}));  // End Edge
        now += 1000;
        EXPECT_EQ(run->OnTimer(0), MovingBedTestRun::Tick::kNothing);
        EXPECT_EQ(Later(*run), MovingBedTestRun::Tick::kResultsDue);
        EXPECT_EQ(Step(), (ProcessStep{1, 1}));  // End Transect, as the instrument says
        EXPECT_EQ(river->Step(), 1u);
        EXPECT_FALSE(run->TimerOn());
        // The results see the loop's samples; Repeat empties them for the next loop.
        EXPECT_EQ(session().Transect().ActiveSamples().Count(), 3);
        run->AfterResults(true);
        EXPECT_TRUE(run->TimerOn());
        EXPECT_EQ(session().Transect().ActiveSamples().Count(), 0);
    }
    // Continue ends the test with the instrument at step 1.
    run->AfterResults(false);
    EXPECT_EQ(river->Step(), 1u);
}

TEST_F(MovingBedRunSimTest, AnSmbaStationStopsAtTheSampleAfterItsMeasurementTime) {
    constexpr int32_t kSeconds = 3;
    auto run = MakeRun(MovingBedTest::kSmba, kSeconds);
    run->Open(0);
    EXPECT_EQ(countdown.back(), (std::pair<int32_t, int32_t>{0, kSeconds}));
    run->Start();
    EXPECT_FALSE(run->StopNeedsQuestion());
    Later(*run);
    EXPECT_EQ(river->FileName().rfind("Smba_", 0), 0u) << river->FileName();
    Later(*run);
    ASSERT_EQ(Step(), (ProcessStep{1, 3}));
    countdown.clear();
    // Samples 1 .. t count the time down; an early Stop then asks first.
    for (int32_t i = 1; i <= kSeconds; ++i) {
        Sample(*run);
        EXPECT_EQ(Step(), (ProcessStep{1, 3}));
        EXPECT_TRUE(run->StopNeedsQuestion());
    }
    EXPECT_EQ(countdown, (std::vector<std::pair<int32_t, int32_t>>{{3, 3}, {2, 3}, {1, 3}}));
    // The (t + 1)-th sample stops the station: End Edge, the ring full again.
    Sample(*run);
    EXPECT_EQ(Step(), (ProcessStep{1, 4}));
    EXPECT_FALSE(run->Running());
    EXPECT_EQ(countdown.back(), (std::pair<int32_t, int32_t>{kSeconds, kSeconds}));
    EXPECT_EQ(Later(*run), MovingBedTestRun::Tick::kResultsDue);
    EXPECT_EQ(run->StationsCompleted(), 1);
    EXPECT_EQ(Step(), (ProcessStep{1, 1}));
    // The next station starts a new file of its own.
    const uint32_t files = river->FilesOpened();
    run->AfterResults(true);
    run->Start();
    Later(*run);
    EXPECT_EQ(river->FilesOpened(), files + 1);
}

}  // namespace
}  // namespace tessaro
