// A recording made from the simulated instrument over a pseudo-terminal, opened again in
// a new session: the samples come back through the sample assembler, the gap flag
// follows the numbering only for ".tsdr" files, and the sidecar keeps lock and
// correction flags.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/localizer.h"
#include "base/time_base.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "sim/sim_live_samples.h"
#include "sim/sim_samples.h"
#include "tests/measurement/live_session_fixture.h"
#include "tests/support/test_samples.h"

namespace tessaro {
namespace {

using Clock = std::chrono::steady_clock;

class RecordedFileTest : public LiveSessionTest {
protected:
    void SetUp() override {
        LiveSessionTest::SetUp();
        if (HasFatalFailure()) return;
        session->SystemInfo().definitionVersion = 151;
        session->SystemInfo().texts[1] = "Rio-0042";
    }

    using LiveSessionTest::Feed;
    bool Feed(uint32_t number) { return Feed(Numbered(number)); }

    // Records the numbered samples; the path of the recording.
    std::string Record(const std::vector<uint32_t>& numbers) {
        session->lastRecordedNumber = int32_t(numbers.front()) - 1;
        EXPECT_TRUE(session->NewInstrumentFile(u""));
        for (uint32_t n : numbers) EXPECT_TRUE(Feed(n)) << n;
        session->StopRecording();
        return Utf16ToUtf8(session->recordedPath) + "r.tsdr";
    }

    // Opens the file the way the session window does: the gap flag and the last number
    // reset before the measurement, to just before its first sample.
    std::unique_ptr<Session> Open(const std::string& path, int32_t before) {
        auto s = std::make_unique<Session>(Utf8ToUtf16(path), u"opened", nullptr, nullptr);
        s->lastRecordedNumber = before;
        s->gapFlag = 0;
        EXPECT_EQ(s->OpenDataFile(Utf8ToUtf16(path), 1, nullptr), 1);
        return s;
    }
};

TEST_F(RecordedFileTest, ARecordingOpensWithEverySampleAndItsGap) {
    const std::string path = Record({5, 6, 7, 9});
    ASSERT_TRUE(std::filesystem::exists(path));
    // Loaded, every sample is the one the session listed, byte for byte.
    Session loaded(Utf8ToUtf16(path), u"loaded", nullptr, nullptr);
    ASSERT_EQ(loaded.LoadFile(Utf8ToUtf16(path), nullptr, false), 1);
    const SampleList& listed = session->Transect().listC;
    ASSERT_EQ(loaded.Transect().listB.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(
            std::memcmp(&loaded.Transect().listB.At(i)->data, &listed.At(i)->data, kSampleDataSize),
            0)
            << i;

    // Opened, the last sample gets the fields version 151 lacks, and the whole transect
    // is processed for every configuration.
    auto opened = Open(path, 4);
    const SampleList& back = opened->Transect().listB;
    ASSERT_EQ(back.Count(), 4);
    const SampleData& last = back.At(3)->data;
    EXPECT_EQ(last.userSetup[66], 1);   // UseCompositeTracks
    EXPECT_EQ(last.adpSensors[49], 1);  // HeadingSource
    for (int i = 0; i < 4; ++i) {
        EXPECT_GT(back.At(i)->processed.ResultCount(), 0u) << i;
        EXPECT_NE(back.At(i)->processed.Current(), nullptr) << i;
    }
    EXPECT_EQ(opened->gapFlag, 1);  // 7 to 9
    EXPECT_EQ(opened->lastRecordedNumber, 9);
    EXPECT_EQ(loaded.GetProcessStep(), (ProcessStep{1, 0}));
    EXPECT_EQ(opened->GetProcessStep(), (ProcessStep{1, 3}));  // from the samples
    EXPECT_EQ(opened->SystemInfo().texts[1], "Rio-0042");
    EXPECT_EQ(opened->SystemInfo().definitionVersion, 151);
    EXPECT_EQ(opened->Transect().ActiveSamples().cursor, 3);

    // The same samples in a ".tsd" file set no gap.
    const std::string tsd = folder.File("copy.tsd");
    std::filesystem::copy_file(path, tsd);
    EXPECT_EQ(Open(tsd, 4)->gapFlag, 0);
}

TEST_F(RecordedFileTest, ASetupChangeOfAnOpenedFileReprocessesIt) {
    auto opened = Open(Record({5, 6}), 4);
    struct Listener final : SessionEventHandler {
        int32_t OnSessionEvent(int32_t event, int32_t a, int32_t) override {
            if (event == kSessionDataChanged) changes.push_back(a);
            return 0;
        }
        std::vector<int32_t> changes;
    } listener;
    opened->AddEventHandler(&listener);
    ASSERT_NE(opened->GetHeadingSource(), 2);
    SampleRecord& first = *opened->Transect().listB.At(0);
    first.processed.Clear();
    ASSERT_EQ(first.processed.ResultCount(), 0u);
    opened->SetHeadingSource(2, nullptr);
    // The setup holds the new source, every sample was processed again with it, and the
    // windows were told that a setup value changed.
    EXPECT_EQ(opened->GetHeadingSource(), 2);
    EXPECT_GT(first.processed.ResultCount(), 0u);
    EXPECT_GT(opened->Transect().listB.At(1)->processed.ResultCount(), 0u);
    EXPECT_EQ(listener.changes, (std::vector<int32_t>{kSessionSetupValueChanged}));
    opened->RemoveEventHandler(&listener);
}

TEST_F(RecordedFileTest, ARecordingWithoutAJumpSetsNoGap) {
    const std::string path = Record({5, 6, 7});
    EXPECT_EQ(Open(path, 4)->gapFlag, 0);
}

TEST_F(RecordedFileTest, TheSidecarOfARecordingKeepsLockAndLoopCorrection) {
    const std::string path = Record({5, 6});
    {
        auto opened = Open(path, 4);
        opened->loopCorrectionApplied = 1;
        ASSERT_EQ(opened->WriteWspFile(true, 1), 1);
        opened->ToggleLocked();
    }
    EXPECT_TRUE(std::filesystem::exists(path.substr(0, path.size() - 5) + ".wsp"));
    auto again = Open(path, 4);
    EXPECT_EQ(again->locked, 1);
    EXPECT_EQ(again->loopCorrectionApplied, 1);
    // Unlocking writes the flags as unapplied; read unlocked, they stay as they are.
    ASSERT_EQ(again->WriteWspFile(true, 1), 1);
    again->ToggleLocked();
    auto third = Open(path, 4);
    EXPECT_EQ(third->locked, 0);
    EXPECT_EQ(third->loopCorrectionApplied, 0);
}

}  // namespace
}  // namespace tessaro
