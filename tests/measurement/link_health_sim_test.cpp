// The live link's figures and events against the simulated instrument over a
// pseudo-terminal: samples taken and broken, frames discarded, packets lost to a full
// queue, the time since the last sample, the event when samples stop coming and the one
// when the link closes; and the assembler's error list staying bounded under loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "measurement/sample_assembler.h"
#include "measurement/session.h"
#include "sim/sim_live_samples.h"
#include "tests/measurement/live_session_fixture.h"

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

class LinkHealthTest : public LiveSessionTest {
protected:
    void SetUp() override {
        LiveSessionTest::SetUp();
        if (HasFatalFailure()) return;
        session->AddEventHandler(&events);
    }
    // Runs the link check until the event was raised `times` times or the bound passed.
    bool CheckUntil(int32_t event, size_t times, Clock::duration bound) {
        const auto until = Clock::now() + bound;
        for (;;) {
            session->CheckLinkHealth();
            if (size_t(std::count(events.link.begin(), events.link.end(), event)) >= times) return true;
            if (Clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    SessionEvents events;
};

}  // namespace

TEST_F(LinkHealthTest, FiguresCountTakenAndBrokenSamplesAndTheTimeSinceTheLast) {
    SessionLinkHealth h = session->LinkHealth();
    EXPECT_TRUE(h.linkOpen);
    EXPECT_EQ(h.samplesTaken, 0u);
    EXPECT_EQ(h.secondsSinceLastSample, -1);

    ASSERT_TRUE(Feed(Numbered(1)));
    EXPECT_FALSE(Feed(Numbered(2, 0)));  // dropped by its step, but taken from the link
    // Forty broken samples (their "Survey" table lost), each taken in turn so that the
    // queue never overflows, then a whole one.
    for (uint32_t n = 3; n < 43; ++n) {
        live->Queue(sim::BrokenFrames(Numbered(n), 133));
        const auto until = Clock::now() + std::chrono::seconds(20);
        while (session->LinkHealth().samplesBroken < n - 2 && Clock::now() < until) {
            EXPECT_FALSE(session->ProcessNewData());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(session->LinkHealth().samplesBroken, n - 2) << "broken sample " << n << " not seen within 20 s";
    }
    ASSERT_TRUE(Feed(Numbered(43)));

    h = session->LinkHealth();
    EXPECT_EQ(h.samplesTaken, 3u);
    EXPECT_EQ(h.samplesBroken, 40u);
    EXPECT_EQ(h.framesDiscarded, 0u);
    EXPECT_EQ(h.packetsLost, 0u);
    EXPECT_GE(h.secondsSinceLastSample, 0.0);
    EXPECT_LT(h.secondsSinceLastSample, 20.0);
    // The error list keeps the first rejections and counts the rest.
    const ErrorList& errors = collector->Assembler().Errors();
    EXPECT_EQ(errors.Count(), kMaxKeptSampleErrors);
    EXPECT_EQ(errors.Total(), 40u);
    EXPECT_EQ(errors.At(0)->text, kMsgSampleEndMismatch);
}

TEST_F(LinkHealthTest, CorruptedFramesAndAFullQueueShowInTheFigures) {
    // Every 500th byte inverted: frames fail their checks and the reader discards them.
    instrument->SetCorruptEvery(500);
    for (uint32_t n = 1; n <= 3; ++n) live->Queue(sim::MeasurementFrames(Numbered(n)));
    auto until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until && (!live->Idle() || session->LinkHealth().framesDiscarded == 0)) {
        session->ProcessNewData();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(session->LinkHealth().framesDiscarded, 0u) << "no frame was discarded within 20 s";
    instrument->SetCorruptEvery(0);

    // Nobody takes the samples: the sample queue fills and drops the oldest packets.
    for (uint32_t n = 10; n < 40; ++n) live->Queue(sim::MeasurementFrames(Numbered(n)));
    until = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < until && session->LinkHealth().packetsLost == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(session->LinkHealth().packetsLost, 0u) << "the queue lost nothing within 20 s";
}

TEST_F(LinkHealthTest, SamplesThatStopComingAndALinkThatClosesRaiseTheirEventsOnce) {
    // No sample yet: silence is not reported.
    session->CheckLinkHealth();
    EXPECT_TRUE(events.link.empty());

    ASSERT_TRUE(Feed(Numbered(1)));
    ASSERT_TRUE(Feed(Numbered(2)));
    events.link.clear();  // the wait for the second sample may have been a silence too
    ASSERT_TRUE(CheckUntil(kSessionSamplesStopped, 1, std::chrono::seconds(30)))
        << "no event within 30 s of the last sample";
    for (int i = 0; i < 5; ++i) session->CheckLinkHealth();
    EXPECT_EQ(events.link, (std::vector<int32_t>{kSessionSamplesStopped}));

    // Samples come back, then stop again: a second event.
    ASSERT_TRUE(Feed(Numbered(3)));
    ASSERT_TRUE(CheckUntil(kSessionSamplesStopped, 2, std::chrono::seconds(30)))
        << "no second event within 30 s of the last sample";
    events.link.clear();
    ASSERT_TRUE(Feed(Numbered(4)));

    // The port goes (as when the user disconnects).
    events.link.clear();
    session->SetSerialPort(nullptr);
    EXPECT_FALSE(session->ProcessNewData());
    EXPECT_FALSE(session->LinkHealth().linkOpen);
    for (int i = 0; i < 5; ++i) session->CheckLinkHealth();
    EXPECT_EQ(events.link, (std::vector<int32_t>{kSessionLinkClosed}));
}

}  // namespace tessaro
