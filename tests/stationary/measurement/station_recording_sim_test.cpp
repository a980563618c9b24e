// Station recording and the live preview through the measurement controller's ticks,
// against the simulated stationary instrument over a pseudo-terminal; the written
// data file loaded back.
#include <gtest/gtest.h>

#include "stationary/measurement/station_measurement_controller.h"
#include "tests/stationary/measurement/station_link_fixture.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

class StationRecordingTest : public StationLinkTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Start());
        StationMeasurementController::Hooks hooks;
        hooks.beep = [this] { ++beeps; };
        hooks.stationComplete = [this] { ++completed; };
        controller = std::make_unique<StationMeasurementController>(*session, hooks);
        ASSERT_EQ(session->NewInstrumentFile(folder.Path(), "Test Site"), 1);
    }
    void TearDown() override {
        controller.reset();
        StationLinkTest::TearDown();
    }
    // A station of the averaging time with the id and location given, pending.
    void Prepare(uint16_t id, int32_t location, int32_t avgTime) {
        StationSetup& s = session->pendingStation.data.stationSetup;
        s.stationId = id;
        s.stationNumber = id;
        s.midLocationInTNTHMM = location;
        s.stationAvgTime = avgTime;
    }
    // Sends the samples and ticks until the host has taken every one of them (a tick
    // takes at most one sample per timer), then a few times more.
    void Feed(std::vector<uint32_t> numbers, uint32_t step = 2) {
        const uint64_t expected = collector->SamplesTaken() + numbers.size();
        for (uint32_t n : numbers) Send(n, step);
        ASSERT_TRUE(Within([&] {
            controller->Tick();
            return collector->SamplesTaken() >= expected;
        })) << "the host took "
            << collector->SamplesTaken() << " of " << expected << " samples";
        for (int i = 0; i < 3; ++i) controller->Tick();
    }
    std::vector<uint16_t> Counts() {
        std::vector<uint16_t> out;
        for (const StationRecord& r : session->Stations().records)
            out.push_back(r.data.stationSetup.stationSampleCount);
        return out;
    }

    TempFolder folder;
    std::unique_ptr<StationMeasurementController> controller;
    int beeps = 0, completed = 0;
};

TEST_F(StationRecordingTest, AStationArmsOnSamplesThreeToThirtyAndStopsAtItsAveragingTime) {
    Prepare(1, 10000, 3);
    controller->BeginStationMeasurement();
    ASSERT_NO_FATAL_FAILURE(Feed({1, 2, 3, 4, 5}));
    // 1 and 2 come before arming; 3 arms and is the station's first; the third recorded
    // sample reaches the averaging time and ends the recording.
    ASSERT_EQ(session->Stations().Count(), 1);
    const StationRecord& station = session->Stations().records[0];
    EXPECT_EQ(station.data.stationSetup.stationSampleCount, 3);
    EXPECT_EQ(station.data.sampleNumber, 3u);  // instrument sample 5, reduced by 2
    EXPECT_EQ(station.data.process, 2);
    EXPECT_EQ(station.data.step, 3);
    EXPECT_EQ(station.data.stationSetup.midLocationInTNTHMM, 10000);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(controller->RecordingTimer(), 0u);
    EXPECT_EQ(session->Stations().cursor, 0);
}

TEST_F(StationRecordingTest, EachStationAddsOneEntryEvenWhenItsArmingSampleIsLost) {
    Prepare(1, 10000, 100);
    controller->BeginStationMeasurement();
    ASSERT_NO_FATAL_FAILURE(Feed({3, 4, 5}));
    EXPECT_EQ(Counts(), (std::vector<uint16_t>{3}));
    // The next station's sample 3 is lost: it arms on 4, still as a station of its own.
    Prepare(2, 25000, 100);
    controller->BeginStationMeasurement();
    ASSERT_NO_FATAL_FAILURE(Feed({1, 2, 4, 5}));
    EXPECT_EQ(Counts(), (std::vector<uint16_t>{3, 2}));
    EXPECT_EQ(session->Stations().records[1].data.stationSetup.stationId, 2);
    EXPECT_EQ(controller->ProposeNextLocation(), 40000);
}

TEST_F(StationRecordingTest, SamplesThatCannotArmAreNeverRecorded) {
    Prepare(1, 10000, 100);
    controller->BeginStationMeasurement();
    ASSERT_NO_FATAL_FAILURE(Feed({31, 32}));   // numbered past the arming window
    ASSERT_NO_FATAL_FAILURE(Feed({3, 4}, 1));  // a start-edge step
    ASSERT_NO_FATAL_FAILURE(Feed({3, 4}, 3));  // a recorded-sample step
    EXPECT_EQ(session->Stations().Count(), 0);
    EXPECT_EQ(session->stationArmed, 0);
}

TEST_F(StationRecordingTest, ThePreviewShowsOneProvisionalEntryAndNeverProcessesIt) {
    Prepare(1, 10000, 2);
    controller->BeginStationMeasurement();
    ASSERT_NO_FATAL_FAILURE(Feed({3, 4}));
    ASSERT_EQ(session->Stations().Count(), 1);
    const double q = session->Stations().records[0].profile.stationResult.totalQ;

    controller->StartStationTimer();
    EXPECT_EQ(session->previewEnabled, 1);
    ASSERT_NO_FATAL_FAILURE(Feed({7}));
    ASSERT_EQ(session->Stations().Count(), 2);
    ASSERT_NO_FATAL_FAILURE(Feed({8, 9}));
    ASSERT_EQ(session->Stations().Count(), 2) << "later preview samples replace the entry";
    const StationRecord& preview = session->Stations().records[1];
    EXPECT_EQ(preview.data.stationSetup.active, 0);
    EXPECT_EQ(preview.profile.active, -1) << "the pipeline ran on the preview";
    EXPECT_EQ(preview.data.sampleNumber, 9u);
    EXPECT_EQ(session->GetLastSample(), &session->Stations().records[0]);
    EXPECT_EQ(session->Stations().records[0].profile.stationResult.totalQ, q);
}

TEST_F(StationRecordingTest, TheWrittenFileLoadsBackWithTheSameStations) {
    Prepare(1, 10000, 2);
    controller->BeginStationMeasurement();
    ASSERT_NO_FATAL_FAILURE(Feed({3, 4}));
    Prepare(2, 25000, 2);
    controller->BeginStationMeasurement();
    ASSERT_NO_FATAL_FAILURE(Feed({3, 4}));
    ASSERT_EQ(session->Stations().Count(), 2);
    ASSERT_EQ(session->WriteStationRecords(), 1);
    const std::string path = session->FilePath();
    EXPECT_EQ(path, folder.File("Test_Site.sta"));
    ASSERT_EQ(session->CloseFile(), 1);

    StationSession loaded;
    StationEvents progress;
    StationLoadRequest request;
    request.path = path;
    request.progress = &progress;
    ASSERT_EQ(loaded.LoadFile(request), 1);
    EXPECT_EQ(loaded.Model().samples.Count(), 4);
    EXPECT_EQ(loaded.Model().loadedStations.Count(), 2);
    ASSERT_FALSE(progress.progress.empty());
    EXPECT_EQ(progress.progress.front(), 0u);
    EXPECT_EQ(progress.progress.back(), 100u);
    loaded.Model().RebuildStations(0);
    ASSERT_EQ(loaded.Stations().Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const StationSetup& a = session->Stations().records[size_t(i)].data.stationSetup;
        const StationSetup& b = loaded.Stations().records[size_t(i)].data.stationSetup;
        EXPECT_EQ(a.stationId, b.stationId);
        EXPECT_EQ(a.midLocationInTNTHMM, b.midLocationInTNTHMM);
    }
}

// The heap a section's recorded samples hold: at most the size of a sample in its file
// (18.7 KB, as a transect's samples are bounded), however long the section runs
// (bench/station_recording_bench.cpp gives the figure).
TEST_F(StationRecordingTest, ALongStationsSamplesKeepMemoryFlat) {
    Prepare(1, 10000, 5000);
    controller->BeginStationMeasurement();
    // Fed ten at a time, as a live instrument sends them (a second apart).
    const auto feed = [&](uint32_t from, uint32_t to) {
        for (uint32_t start = from; start < to; start += 10) {
            std::vector<uint32_t> more;
            for (uint32_t n = start; n < start + 10; ++n) more.push_back(n);
            ASSERT_NO_FATAL_FAILURE(Feed(more));
        }
    };
    ASSERT_NO_FATAL_FAILURE(feed(1, 61));
    const size_t before = HeapBytesInUse();
    const int kept = session->Model().samples.Count();
    ASSERT_NO_FATAL_FAILURE(feed(61, 661));  // ten minutes
    const size_t after = HeapBytesInUse();
    const int added = session->Model().samples.Count() - kept;
    ASSERT_EQ(added, 600);
    const double perSample = (double(after) - double(before)) / added;
    EXPECT_LT(perSample, 18700.0) << before << " -> " << after << " bytes";
}

}  // namespace
}  // namespace tessaro
