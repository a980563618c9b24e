// A session on a pseudo-terminal linked to the simulated instrument: the session's own
// serial port, reader, writer, client, packet router and file-system client carry the
// exchange, and its listeners hear the events while the link runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "measurement/session.h"
#include "sim/sim_files.h"
#include "sim/sim_instrument.h"
#include "sim/sim_samples.h"
#include "zcp/zcp_router.h"

namespace tessaro {
namespace {

const char kSessionSimInstrument[] =
    "rate 115200\n"
    "text 1 TQ-K4\n"
    "text 2 Rio-0042\n"
    "text 3 fw 2.31\n"
    "text 4 RiverRay\n"
    "text 5 K4X\n"
    "version 151\n"
    "services 01 02 7C 75 76\n"
    "command SysVersion 2.31.0007\n";

// Asks the instrument for its firmware version over the session's link whenever new
// data is announced, as a window refreshing its view would.
class VersionAsker final : public SessionEventHandler {
public:
    explicit VersionAsker(Session*& session) : session_(session) {}
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override {
        events.push_back(event);
        if (event != kSessionNewData) return 0;
        if (!session_->Client().SendCommand("SysVersion")) return 0;
        ErrorEntry error;
        ZcpPacket* result = session_->Client().WaitForResult(0, 2000, nullptr, &error);
        if (!result) return 0;
        char text[64] = {};
        if (result->ReadStringInto(text, sizeof text)) versions.push_back(text);
        if (then) then();
        return 1;
    }
    std::vector<int32_t> events;
    std::vector<std::string> versions;
    std::function<void()> then;

private:
    Session*& session_;
};

class SessionSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(kSessionSimInstrument, &reason)) << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        samples = std::make_shared<sim::SimSampleStream>();
        instrument->AddService(samples);
        recorder = std::make_shared<sim::SimFileService>();
        recorder->PutFile({"20260101120000.tsd", 852120000000000, 0, std::string(300, 'm')});
        recorder->PutFile({"Loop_20260101121500.tsd", 852120900000000, 0, std::string(40, 'l')});
        instrument->AddService(recorder);
        ASSERT_TRUE(instrument->Start());
    }
    void TearDown() override {
        session.reset();
        if (instrument) instrument->Stop();
    }

    // The session takes over a serial port opened on the instrument's terminal.
    void Link() {
        session = std::make_unique<Session>(u"sim Rio-0042", u"sim Rio-0042", nullptr, nullptr);
        EXPECT_FALSE(session->IsConnected());
        EXPECT_EQ(session->GetSampleAt(-1), nullptr);
        auto port = std::make_unique<ComPortDriver>();
        ASSERT_TRUE(port->OpenByPath(instrument->DevicePath().c_str()));
        port->SetBaudRate(115200);
        ComPortDriver* stream = port.get();
        session->SetSerialPort(std::move(port));
        ASSERT_TRUE(session->AttachStream(stream, false));
        ASSERT_NE(session->Client().GetRouter(), nullptr);
    }

    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::shared_ptr<sim::SimSampleStream> samples;
    std::shared_ptr<sim::SimFileService> recorder;
    std::unique_ptr<Session> session;
};

TEST_F(SessionSimTest, LinkedSessionReadsTheInstrumentAndItsListenersTalkOverTheLink) {
    ASSERT_NO_FATAL_FAILURE(Link());
    EXPECT_TRUE(session->IsConnected());
    ASSERT_NE(session->GetSampleAt(-1), nullptr);  // the live sample while connected

    ErrorEntry error;
    ASSERT_TRUE(session->Client().GetSystemInfo(session->SystemInfo(), 3000, nullptr, &error, 0)) << error.text;
    SiteInfoSummary summary;
    ASSERT_TRUE(session->GetSiteInfoSummary(summary));
    EXPECT_EQ(summary.texts[1], "Rio-0042");
    EXPECT_EQ(summary.texts[3], "RiverRay");
    EXPECT_EQ(summary.version, 151);
    EXPECT_EQ(summary.serviceList.empty(), false);

    // The recorder's files, listed by the session's file-system client into its list.
    ZfsListingSummary listing;
    ASSERT_TRUE(session->FileSystem().EnumFiles("", session->RecorderFiles(), listing))
        << session->FileSystem().GetLastError().text;
    ASSERT_EQ(session->RecorderFiles().size(), 2u);
    EXPECT_EQ(session->RecorderFiles()[1].name, "Loop_20260101121500.tsd");
    EXPECT_EQ(session->RecorderFiles()[1].size, 40u);

    // Sample frames the instrument streams meanwhile reach the client's queue as well;
    // the listener's wait for its answer passes over them.
    samples->QueueSample(sim::MakeSimSample(1));

    Session* raw = session.get();
    VersionAsker asker(raw);
    ASSERT_TRUE(session->AddEventHandler(&asker));
    EXPECT_TRUE(session->OnCollectionStart());
    EXPECT_TRUE(session->OnStationReceived());
    EXPECT_TRUE(session->OnCollectionEnd());
    session->ScaleDisplayRange(0);
    EXPECT_EQ(asker.events, (std::vector<int32_t>{kSessionNewData, kSessionNewData, kSessionDisplayRangeScaled}));
    EXPECT_EQ(asker.versions, (std::vector<std::string>{"2.31.0007", "2.31.0007"}));
}

TEST_F(SessionSimTest, AListenerClosingTheLinkedSessionEndsTheNotification) {
    ASSERT_NO_FATAL_FAILURE(Link());
    Session* raw = session.get();
    VersionAsker closer(raw), later(raw);
    closer.then = [&] { session.reset(); };  // the window closes on the answer
    session->AddEventHandler(&closer);
    session->AddEventHandler(&later);
    samples->QueueSample(sim::MakeSimSample(2));
    EXPECT_EQ(raw->Notify(kSessionNewData, 0, 0), 1);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(closer.versions, (std::vector<std::string>{"2.31.0007"}));
    EXPECT_TRUE(later.events.empty());
}

}  // namespace
}  // namespace tessaro
