// The sample data queue and the station synchronisation against the simulated
// instrument over a pseudo-terminal: the type-118 frames it streams (whole, broken and
// compact samples) come back as byte-exact samples, and its station list is brought
// over fetching only the stations whose headers changed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/time_base.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_river.h"
#include "sim/sim_stations.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/test_samples.h"
#include "zcp/zcp_router.h"

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

const char kLiveSamplesInstrument[] = "text 2 Rio-0042\nversion 151\n";

// A patterned sample that passes the plausibility test.
SampleData LiveSample(uint32_t n, uint8_t cells) {
    SampleData s = MakeTestSample(n, cells);
    s.sampleTime = CalendarToTime(2026, 3, 7, 10, 0, 0) + int64_t(n) * 1000000;
    for (size_t offset : {796u, 808u, 812u}) {
        const float v = 150.0f + float(offset);
        std::memcpy(reinterpret_cast<uint8_t*>(&s) + offset, &v, sizeof v);
    }
    s.gpsNavCount = 3;
    return s;
}

// What assembling the measurement frames of the sample gives: every block the frames
// carry, the cells from the low 16 bits of the processed velocities (the frames carry
// those), and the markers of a cleared sample where no table came (PcmStats, station).
SampleData FromFrames(const SampleData& s) {
    SampleData e;
    e.Init();
    std::memcpy(&e, &s, 48);  // the header
    std::memcpy(e.system, s.system, sizeof e.system);
    e.waterDepth = s.waterDepth;
    std::memcpy(e.survey, s.survey, sizeof e.survey);
    std::memcpy(e.edgeStatistics, s.edgeStatistics, sizeof e.edgeStatistics);
    e.screen = s.screen;
    std::memcpy(e.velocityMask, s.velocityMask, sizeof e.velocityMask);
    std::memcpy(e.systemStatus, s.systemStatus, sizeof e.systemStatus);
    std::memcpy(e.userSetup, s.userSetup, sizeof e.userSetup);
    std::memcpy(e.extrapolationSetup, s.extrapolationSetup, sizeof e.extrapolationSetup);
    e.adpProfile = s.adpProfile;
    for (uint32_t i = 0; i < s.adpProfile.ncells && i < kSampleCells; ++i) {
        for (uint32_t b = 0; b < kSampleBeams; ++b) {
            e.vel[b][i] = int16_t(uint32_t(s.processedVelocity[b][i]) & 0xFFFF);
            e.velStd[b][i] = s.velStd[b][i];
            e.velCorrelation[b][i] = s.velCorrelation[b][i];
            e.amp[b][i] = s.amp[b][i];
        }
    }
    std::memcpy(e.adpBtrack, s.adpBtrack, sizeof e.adpBtrack);
    std::memcpy(e.gps, s.gps, sizeof e.gps);
    e.gpsNavCount = s.gpsNavCount;
    std::memcpy(e.gpsNav, s.gpsNav, size_t(s.gpsNavCount) * 64);
    std::memcpy(e.adpSensors, s.adpSensors, sizeof e.adpSensors);
    std::memcpy(e.depthSounder, s.depthSounder, sizeof e.depthSounder);
    std::memcpy(e.compassExtras, s.compassExtras, sizeof e.compassExtras);
    return e;
}

// What decoding the compact form of the sample gives: a cleared sample with the eight
// parts, each part's first four bytes holding its block's length and type.
SampleData FromCompact(const SampleData& s) {
    SampleData e;
    e.Init();
    const std::vector<uint8_t> blocks = sim::EncodeCompactSample(s);
    struct Part {
        size_t offset, size;
    };
    const Part parts[] = {{0, 48},     {48, 304},  {352, 4},   {1076, 88},
                          {1312, 228}, {4676, 64}, {8156, 52}, {8208, 16}};
    size_t at = 0;
    for (const Part& p : parts) {
        std::memcpy(reinterpret_cast<uint8_t*>(&e) + p.offset, blocks.data() + at, p.size);
        at += p.size;
    }
    return e;
}

void ExpectSameBytes(const SampleData& got, const SampleData& expected) {
    const auto* a = reinterpret_cast<const uint8_t*>(&got);
    const auto* b = reinterpret_cast<const uint8_t*>(&expected);
    for (size_t i = 0; i < kSampleDataSize; ++i) {
        if (a[i] != b[i]) {
            ADD_FAILURE() << "first difference at byte " << i;
            return;
        }
    }
}

class LiveSamplesTest : public SimLinkTest {
protected:
    // Without the station commands the instrument answers them as unknown.
    void Start(bool withStations = true) {
        live = std::make_shared<sim::SimLiveSamples>();
        stations = std::make_shared<sim::SimStationService>();
        services = {live};
        if (withStations) services = {live, stations, std::make_shared<sim::SimRiverService>()};
        ASSERT_NO_FATAL_FAILURE(Connect(kLiveSamplesInstrument));
        connection = std::make_unique<SystemConnection>(client, info);
        collector = std::make_unique<RiverDataCollector>(*connection);
        ASSERT_NE(collector->EnableDataQueue(true), nullptr);
    }
    void TearDown() override {
        collector.reset();
        connection.reset();
        SimLinkTest::TearDown();
    }
    // The next sample within a few seconds.
    bool NextSample(SampleData& out) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < until) {
            out.Init();
            if (collector->GetNextSample(out)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Waits until the queue holds the count of packets.
    bool QueueHolds(uint32_t packets) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (collector->DataQueue()->Queue().Count() < packets) {
            if (Clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    ZcpSystemInfo info;
    std::shared_ptr<sim::SimLiveSamples> live;
    std::shared_ptr<sim::SimStationService> stations;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
};

}  // namespace

TEST_F(LiveSamplesTest, StreamedSamplesArriveByteExactAndABrokenOneIsRejected) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const SampleData a = LiveSample(41, 30);
    const SampleData broken = LiveSample(42, 30);
    const SampleData compact = LiveSample(43, 30);
    const SampleData d = LiveSample(44, 128);
    live->Queue(sim::MeasurementFrames(a));
    live->Queue(sim::BrokenFrames(broken, 133));  // its "Survey" table is lost
    live->Queue(sim::CompactFrame(compact));
    live->Queue(sim::MeasurementFrames(d));

    SampleData got;
    ASSERT_TRUE(NextSample(got));
    ExpectSameBytes(got, FromFrames(a));
    ASSERT_TRUE(NextSample(got));
    ExpectSameBytes(got, FromCompact(compact));
    ASSERT_TRUE(NextSample(got));
    ExpectSameBytes(got, FromFrames(d));

    const ErrorList& errors = collector->Assembler().Errors();
    ASSERT_EQ(errors.Count(), 1u);
    EXPECT_STREQ(errors.At(0)->text.c_str(), kMsgSampleEndMismatch);
    EXPECT_EQ(live->Failed(), 0u);
    EXPECT_EQ(collector->DataQueue()->Queue().LostCount(), 0u);
}

TEST_F(LiveSamplesTest, AnImplausibleSampleEndsTheCallButACompactOneIsNeverChecked) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SampleData old = LiveSample(7, 10);
    old.sampleTime = CalendarToTime(1999, 6, 1);
    const SampleData good = LiveSample(8, 10);
    SampleData compact = LiveSample(9, 10);
    compact.sampleTime = CalendarToTime(1990, 1, 1);
    const auto oldFrames = sim::MeasurementFrames(old);
    const auto goodFrames = sim::MeasurementFrames(good);
    live->Queue(oldFrames);
    live->Queue(goodFrames);
    live->Queue(sim::CompactFrame(compact));
    ASSERT_TRUE(QueueHolds(uint32_t(oldFrames.size() + goodFrames.size() + 1)));

    SampleData got;
    got.Init();
    EXPECT_FALSE(collector->GetNextSample(got));  // the 1999 sample, with more waiting
    ASSERT_TRUE(collector->GetNextSample(got));
    EXPECT_EQ(+got.sampleNumber, 8u);
    ASSERT_TRUE(collector->GetNextSample(got));
    EXPECT_EQ(+got.sampleTime, +compact.sampleTime);
    EXPECT_FALSE(collector->GetNextSample(got));
    EXPECT_TRUE(collector->Assembler().Errors().Empty());
}

// ---- station synchronisation -------------------------------------------------------

namespace {

// Records what the synchronisation tells, from whichever thread it runs on.
class StationReceiver final : public IDataCollectionThreadReceiver {
public:
    bool OnCollectionStart() override { return Log("start"); }
    bool OnStationReceived() override { return Log("station"); }
    bool OnCollectionEnd() override { return Log("end"); }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }

private:
    bool Log(const char* what) {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back(what);
        return true;
    }
    std::mutex lock_;
    std::vector<std::string> calls_;
};

class LiveProgressRecorder final : public IStatusHandler {
public:
    bool IsAborted(uint32_t) override { return false; }
    void SetStatusText(const char*) override {}
    void SetProgress(uint32_t position, uint32_t total) override {
        progress.push_back({position, total});
    }
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    IErrorHandler* GetErrorHandler() override { return nullptr; }
    void ShowMessageById(uint32_t id, const char*, const char*, const char*, const char*,
                         const char*) override {
        events.push_back(id);
    }
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    std::vector<uint32_t> events;
};

SampleRecord StationRecord(const SampleData& station) {
    SampleRecord r;
    r.data = station;
    return r;
}

}  // namespace

TEST_F(LiveSamplesTest, OnlyStationsWithChangedHeadersAreFetchedAndNewOnesAppended) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SampleList list;
    for (uint32_t i = 0; i < 5; ++i) {
        stations->AddStation(sim::SimStationService::MakeStation(i, 0));
        ASSERT_TRUE(list.Add(StationRecord(sim::SimStationService::MakeStation(i, 0))));
    }
    // Two headers change on the instrument.
    stations->SetStation(1, sim::SimStationService::MakeStation(1, 7));
    stations->SetStation(3, sim::SimStationService::MakeStation(3, 7));

    StationReceiver receiver;
    LiveProgressRecorder progress;
    collector->SetReceivers(&list, &receiver);
    ASSERT_TRUE(collector->StationThreadMain(&progress));
    EXPECT_EQ(stations->Fetches(), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(stations->HeaderRequests(), 5u);
    EXPECT_EQ(receiver.Calls(), (std::vector<std::string>{"start", "station", "station", "end"}));
    using P = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(progress.progress,
              (std::vector<P>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {5, 5}}));
    ASSERT_EQ(list.Count(), 5);
    const SampleData changed = sim::SimStationService::MakeStation(3, 7);
    EXPECT_EQ(std::memcmp(list.At(3)->data.station, changed.station, sizeof changed.station), 0);
    EXPECT_EQ(+list.At(3)->data.process, 4);

    // A second pass finds nothing to fetch; a shorter local list gets the rest appended.
    ASSERT_TRUE(list.RemoveRange(3, 2));
    ASSERT_TRUE(collector->StationThreadMain(nullptr));
    EXPECT_EQ(stations->Fetches(), (std::vector<uint32_t>{1, 3, 3, 4}));
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(+list.At(4)->data.station[0], 400u);
}

TEST_F(LiveSamplesTest, NoStationsGiveStartEmptyProgressAndEnd) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SampleList list;
    StationReceiver receiver;
    LiveProgressRecorder progress;
    collector->SetReceivers(&list, &receiver);
    ASSERT_TRUE(collector->StationThreadMain(&progress));
    EXPECT_EQ(receiver.Calls(), (std::vector<std::string>{"start", "end"}));
    using P = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(progress.progress, (std::vector<P>{{0, 0}, {0, 0}}));
}

TEST_F(LiveSamplesTest, AFailedStationCountEndsAtOnceWithoutTheReceiver) {
    ASSERT_NO_FATAL_FAILURE(Start(false));
    SampleList list;
    StationReceiver receiver;
    LiveProgressRecorder progress;
    collector->SetReceivers(&list, &receiver);
    EXPECT_FALSE(collector->StationThreadMain(&progress));
    EXPECT_TRUE(receiver.Calls().empty());
    EXPECT_TRUE(progress.progress.empty());
    // The count is read without the handler: only the failure event reaches it.
    EXPECT_EQ(progress.events, (std::vector<uint32_t>{kRiverEventStationCountFailed}));
    EXPECT_EQ(collector->LastError().code, 15040u);
    EXPECT_EQ(collector->LastError().text, "Failed to get station count");
}

TEST_F(LiveSamplesTest, AStopAfterTwoOfFiveStationsKeepsThoseTwoAndDoesNotSucceed) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (uint32_t i = 0; i < 5; ++i) {
        stations->AddStation(sim::SimStationService::MakeStation(i, 2));
    }
    // The receiver asks for the stop when the second station has come.
    class Stopper final : public IDataCollectionThreadReceiver {
    public:
        explicit Stopper(RiverDataCollector& c) : collector(c) {}
        bool OnCollectionStart() override { return true; }
        bool OnStationReceived() override {
            if (++stations == 2) collector.StopStationThread();
            return true;
        }
        bool OnCollectionEnd() override { return ++ends > 0; }
        RiverDataCollector& collector;
        int stations = 0;
        int ends = 0;
    } stopper(*collector);
    SampleList list;
    LiveProgressRecorder progress;
    collector->SetReceivers(&list, &stopper);
    EXPECT_FALSE(collector->StationThreadMain(&progress));
    using P = std::pair<uint32_t, uint32_t>;
    EXPECT_EQ(progress.progress, (std::vector<P>{{0, 5}, {1, 5}, {2, 5}}));
    EXPECT_EQ(stopper.ends, 1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_FALSE(collector->StopRequested());
    EXPECT_EQ(stations->Fetches(), (std::vector<uint32_t>{0, 1}));
}

TEST_F(LiveSamplesTest, AStopEndsTheStationThreadPromptlyWithTheStationsFetchedSoFar) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (uint32_t i = 0; i < 5; ++i)
        stations->AddStation(sim::SimStationService::MakeStation(i, 1));
    // A slow instrument: every answer takes 300 ms, so a stop meets a wait in progress.
    stations->SetAnswerDelayMs(300);
    SampleList list;
    platform::CriticalSection listLock;
    StationReceiver receiver;
    ASSERT_TRUE(collector->StartStationThread(&list, &receiver, &listLock));
    EXPECT_FALSE(collector->StartStationThread(&list, &receiver, &listLock));  // one at a time
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (receiver.Calls().size() < 2 && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(receiver.Calls().size(), 2u);  // start and the first station
    // The next station's header is asked for 10 ms after the first station came, and
    // its answer takes 300 ms: the stop lands inside that wait, so the answer is still
    // on its way when the thread has ended.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    const auto asked = Clock::now();
    collector->StopStationThread();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked);
    // Well inside one answer wait (3000 ms) and the acknowledgement wait (20000 ms).
    EXPECT_LT(took.count(), 1500);
    EXPECT_FALSE(collector->StationThreadRunning());
    EXPECT_FALSE(collector->StopRequested());
    const std::vector<std::string> calls = receiver.Calls();
    EXPECT_EQ(calls.back(), "end");
    {
        platform::CriticalSectionLock hold(listLock);
        EXPECT_GE(list.Count(), 1);
        EXPECT_LT(list.Count(), 5);
    }
    // A stop is no success (stations are left unread), and leaves the last error as it
    // was.
    EXPECT_FALSE(collector->StationThreadResult());
    EXPECT_EQ(collector->LastError().code, kSystemErrUnknown);

    // A new synchronisation after the stop runs to its end.
    stations->SetAnswerDelayMs(0);
    ASSERT_TRUE(collector->StartStationThread(&list, &receiver, &listLock));
    const auto again = Clock::now() + std::chrono::seconds(20);
    while (collector->StationThreadRunning() && Clock::now() < again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    collector->ReleaseThreadHandle();
    EXPECT_TRUE(collector->StationThreadResult());
    platform::CriticalSectionLock hold(listLock);
    EXPECT_EQ(list.Count(), 5);
}

}  // namespace tessaro
