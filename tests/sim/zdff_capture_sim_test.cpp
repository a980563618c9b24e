// Live capture of the simulated instrument's sample frames over a pseudo-terminal into a
// data set and a recording, and the recording loaded back.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "records/measurement_file.h"
#include "records/zdff_capture.h"
#include "records/zdff_loader.h"
#include "sim/sim_samples.h"
#include "sim_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_samples.h"

namespace tessaro {

namespace {

// Runs a live capture end to end: samples queued on a simulated instrument are polled by a
// ZdffCapture into a data set while its recorder writes a file, and the file is then loaded into a
// second data set and compared with the first. The fixture connects the link and describes one
// measurement stream in the data set, which the capture fills. The recording is created before the
// capture begins and the samples are queued after it, so both targets see the run from its first
// sample.
const char kInstrument[] =
    "rate 115200\n"
    "text 1 TQ-K4\n"
    "text 2 Rio-0042\n"
    "version 7\n";

class ZdffCaptureSimTest : public SimLinkTest {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.Path().empty());
        stream = std::make_shared<sim::SimSampleStream>();
        services.push_back(stream);
        Connect(kInstrument);
        // A fatal assertion inside Connect returns only from Connect, so without this check the
        // set-up would go on with no link.
        if (HasFatalFailure()) return;
        // The data set's identity describes the measurement stream, as the instrument does.
        MeasurementFileWriter writer;
        // The definitions have to be built before they are copied into the stream entry below.
        writer.BuildDefinitions();
        SampleStream entry;
        entry.info = writer.Definitions();
        set.Identity().streams.push_back(entry);
        set.Identity().systemInfo.texts[0] = "TQ-K4";
        set.Identity().systemInfo.texts[1] = "Rio-0042";
        // Comes last because the identity must already hold its stream entry; the test later reads
        // that stream as GetStream(0).
        set.BuildStreams();
    }

    TempFolder folder;
    // Shared with the services list, so a sample the test queues here lands in the same object the
    // link was given.
    std::shared_ptr<sim::SimSampleStream> stream;
    ZdffDataSet set;
};

// Every record and row of two data sets, byte for byte.
void ExpectSameSamples(ZdffDataSet& a, ZdffDataSet& b) {
    ASSERT_EQ(a.GetStreamCount(), b.GetStreamCount());
    ZdffStream& x = *a.GetStream(0);
    ZdffStream& y = *b.GetStream(0);
    ASSERT_EQ(x.GetSampleCount(), y.GetSampleCount());
    EXPECT_EQ(x.Store()->records, y.Store()->records);
    ASSERT_EQ(x.GetSubTableCount(), y.GetSubTableCount());
    uint32_t rows = 0;
    for (uint32_t t = 0; t < x.GetSubTableCount(); ++t) {
        ZdffSubTable& s = *x.GetSubTable(t);
        ZdffSubTable& u = *y.GetSubTable(t);
        ASSERT_EQ(s.stores.size(), u.stores.size());
        for (size_t i = 0; i < s.stores.size(); ++i) {
            EXPECT_EQ(s.stores[i]->count, u.stores[i]->count) << s.description.recordName << " " << i;
            EXPECT_EQ(s.stores[i]->records, u.stores[i]->records) << s.description.recordName << " " << i;
            rows += s.stores[i]->count;
        }
    }
    // Two sets without any rows would agree on every count above; this keeps such an empty match
    // from passing.
    EXPECT_GT(rows, 0u);
}

}  // namespace

TEST_F(ZdffCaptureSimTest, StreamedSamplesAreCapturedRecordedAndLoadBackToTheSameValues) {
    constexpr uint32_t kSamples = 5;
    const std::string path = folder.File("capture.tsd");
    ZtsDefinitionList definitions;
    ZdffCapture capture;
    capture.SetTarget(nullptr, &set);
    ASSERT_TRUE(capture.Recorder().CreateRecording(path, set.Identity(), definitions, 100));
    EXPECT_FALSE(capture.Poll());  // no channel yet
    ASSERT_TRUE(capture.BeginCapture(client, kSamples));
    EXPECT_EQ(set.GetState(), ZdffDataSet::kCapturing);
    for (uint32_t n = 0; n < kSamples; ++n) {
        // The second argument runs 20, 50, 80, 110, 140, which fits uint8_t; with nine samples the
        // last would be 260 and wrap to 4.
        SampleData s = MakeTestSample(n, uint8_t(20 + 30 * n));  // larger profiles arrive in chunks
        s.waterDepth = int32_t(12000 + n);
        stream->QueueSample(s);
    }
    // The deadline turns a stalled capture into failed expectations below instead of an endless
    // loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (capture.IsCapturing() && std::chrono::steady_clock::now() < until) {
        // Sleeps only when a poll had nothing to do, so waiting data is drained without pauses.
        if (!capture.Poll()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // the sample limit stopped the capture and closed the recording
    EXPECT_FALSE(capture.IsCapturing());
    EXPECT_FALSE(capture.Recorder().IsRecording());
    EXPECT_EQ(set.GetState(), ZdffDataSet::kComplete);
    ZdffStream& captured = *set.GetStream(0);
    ASSERT_EQ(captured.GetSampleCount(), kSamples);
    EXPECT_EQ(stream->Failed(), 0u);

    ZtsConverter plan;
    ZdffSubTable* summary = captured.FindSubTableById(132);
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(summary->MakeReadPlan("WaterDepth", 0, "m", kZtsDouble, plan));
    // ReadColumn writes through a bare pointer, so the vector is sized to the row count
    // beforehand.
    std::vector<double> depth(kSamples);
    ASSERT_TRUE(summary->ReadColumn(plan, 0, kSamples, 1, nullptr, depth.data()));
    // Sample 4 was queued with a raw depth of 12000 + 4 = 12004; at 0.0001 m per unit that reads
    // as 1.2004 m.
    EXPECT_NEAR(depth[4], 1.2004, 1e-6);

    ZdffDataSet loaded;
    ASSERT_TRUE(LoadZdffDataSet(path, loaded, nullptr, nullptr, false));
    ExpectSameSamples(set, loaded);
}

}  // namespace tessaro
