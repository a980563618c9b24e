// The ZCP client, the baud-rate procedures and the status channel against the simulated
// instrument over a pseudo-terminal.
#include <cstring>
#include <thread>

#include "platform/kernel/stopwatch.h"
#include "records/zcp_client_zts.h"
#include "records/zts_record.h"
#include "records/zts_types.h"
#include "sim_fixture.h"
#include "zcp/zcp_baud.h"
#include "zcp/zcp_status.h"

namespace tessaro {

namespace {

// How long a test waits for what the simulated instrument sends by itself (reports,
// event entries, the end of a list): generous, since a loaded machine under a sanitizer
// may hold the instrument's thread back for seconds.
constexpr uint32_t kWaitMs = 10000;

const char kZcpClientInstrument[] =
    "rate 115200\n"
    "text 1 TQ-K4\n"
    "text 2 Rio-0042\n"
    "text 3 fw 2.31\n"
    "text 4 board C\n"
    "text 5 K4X\n"
    "version 7\n"
    "services 01 02 03 09 7C 75\n"
    "command SysVersion 2.31.0007\n"
    "command-error FlsRunFirmware 601 No firmware loaded.\n"
    "blob Calibration 6000 4100\n"
    "var Temperature 11 00 00 C8 41\n"
    "struct SensorInfo serial:dword depth:float count:word\n"
    "events 11:first 12:\\nsecond 13:third\n";

std::vector<std::string> Connecting(const std::vector<std::string>& details) {
    std::vector<std::string> out;
    for (const std::string& d : details) {
        if (d.rfind("Connecting at ", 0) == 0) out.push_back(d.substr(14));
    }
    return out;
}

// ---- baud-rate search and change ----

TEST_F(SimLinkTest, SearchFindsTheInstrumentInTheListOrder) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument, 9600));
    ZcpBaudSearch search(&port, &client, &status);
    ZcpSystemInfo info;
    ASSERT_TRUE(search.Find(&info, 0));
    EXPECT_EQ(port.GetBaudRate(), 115200u);
    EXPECT_EQ(info.texts[1], "Rio-0042");
    EXPECT_EQ(info.texts[4], "K4X");
    EXPECT_EQ(info.definitionVersion, 7);
    EXPECT_EQ(
        Connecting(status.Details()),
        (std::vector<std::string>{"2000000", "921600", "460800", "250000", "230400", "115200"}));
    // Only the WhoIsThere sent at the instrument's own rate reached it; the rest was noise.
    EXPECT_EQ(instrument->WhoIsThereRates(), std::vector<uint32_t>{115200});
    EXPECT_GT(instrument->NoiseBytes(), 0u);
}

TEST_F(SimLinkTest, SearchTriesThePreferredRateFirst) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument, 9600));
    ZcpBaudSearch search(&port, &client, &status);
    ASSERT_TRUE(search.Find(nullptr, 115200));
    EXPECT_EQ(Connecting(status.Details()), std::vector<std::string>{"115200"});
}

TEST_F(SimLinkTest, SearchWithoutAnAnswerRestoresThePortRate) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument + std::string("fault silent\n"), 57600));
    ZcpBaudSearch search(&port, &client, &status);
    // A full search of a silent line takes seconds; stop it once three rates were tried
    // (or after 20 s, when the test fails).
    std::thread stopper([this] {
        platform::Stopwatch watch;
        while (Connecting(status.Details()).size() < 3 && watch.ElapsedMs() < 20000)
            platform::SleepMs(2);
        platform::CriticalSectionLock hold(status.lock);
        status.abort = true;
    });
    EXPECT_FALSE(search.Find(nullptr, 0));
    stopper.join();
    EXPECT_GE(Connecting(status.Details()).size(), 3u)
        << "fewer than three rates tried within 20 s";
    EXPECT_EQ(port.GetBaudRate(), 57600u);
}

TEST_F(SimLinkTest, NegotiationMovesTheLinkTo460800) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument));
    ASSERT_TRUE(client.NegotiateBaudRate(460800, &port, &status));
    EXPECT_EQ(port.GetBaudRate(), 460800u);
    EXPECT_EQ(instrument->ListenRate(), 460800u);
    EXPECT_EQ(status.Details(), std::vector<std::string>{"Attempting 460800..."});
    // The link works at the new rate.
    ASSERT_TRUE(client.SendCommand("SysVersion"));
    ErrorEntry error;
    EXPECT_NE(client.WaitForResult(0, 1000, nullptr, &error), nullptr) << error.text;
}

TEST_F(SimLinkTest, CorruptedEchoFallsBackTo115200) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument + std::string("fault corrupt-echo\n")));
    ASSERT_TRUE(client.NegotiateBaudRate(460800, &port, &status));
    EXPECT_EQ(port.GetBaudRate(), 115200u);
    // The instrument answers the last cancel, then goes back to its rate on its own
    // thread: wait for it, at most 5 s.
    platform::Stopwatch watch;
    while (instrument->ListenRate() != 115200u && watch.ElapsedMs() < 5000) platform::SleepMs(2);
    EXPECT_EQ(instrument->ListenRate(), 115200u) << "the instrument kept a tried rate for 5 s";
    EXPECT_EQ(status.Details(),
              (std::vector<std::string>{"Attempting 460800...", "Attempting 250000...",
                                        "Attempting 230400..."}));
    ZcpShortSystemInfo shortInfo{};
    EXPECT_TRUE(client.GetShortSystemInfo(&shortInfo, 500, nullptr, 0));
}

TEST_F(SimLinkTest, EchoFailureIsReportedAndReverted) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument + std::string("fault corrupt-echo\n")));
    ZcpBaudRateChange change(&port, &client, nullptr);
    ErrorEntry error;
    EXPECT_FALSE(change.Apply(921600, &error));
    EXPECT_EQ(error.code, kZcpErrBaudTest);
    EXPECT_EQ(error.text, "Baud rate test failed.");
    EXPECT_EQ(port.GetBaudRate(), 115200u);
    // The instrument goes back to its rate on its own thread once the test has failed:
    // wait for it, at most 5 s.
    platform::Stopwatch watch;
    while (instrument->ListenRate() != 115200u && watch.ElapsedMs() < 5000) platform::SleepMs(2);
    EXPECT_EQ(instrument->ListenRate(), 115200u) << "the instrument kept the new rate for 5 s";
}

TEST_F(SimLinkTest, RefusedRateGives519WithTheInstrumentsText) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument + std::string("refuse 460800\n")));
    ZcpBaudRateChange change(&port, &client, nullptr);
    ErrorEntry error;
    EXPECT_FALSE(change.Apply(460800, &error));
    EXPECT_EQ(error.code, kZcpErrBaudRefused);
    EXPECT_EQ(error.text, "Baud rate not supported.");
    EXPECT_EQ(port.GetBaudRate(), 115200u);
    // Negotiation goes on to the next slower rate.
    ASSERT_TRUE(client.NegotiateBaudRate(460800, &port, nullptr));
    EXPECT_EQ(port.GetBaudRate(), 250000u);
    EXPECT_EQ(instrument->ListenRate(), 250000u);
}

// ---- system information, commands, variables, definitions ----

TEST_F(SimLinkTest, SystemInformationDecodesTextsAndServices) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument));
    ZcpSystemInfo info;
    ErrorEntry error;
    ASSERT_TRUE(client.GetSystemInfo(info, 500, nullptr, &error, 5000)) << error.text;
    const char* expected[5] = {"TQ-K4", "Rio-0042", "fw 2.31", "board C", "K4X"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(info.texts[i], expected[i]) << i;
    EXPECT_EQ(info.definitionVersion, 7);
    const uint8_t services[] = {0x01, 0x02, 0x03, 0x09, 0x7C, 0x75};
    ASSERT_EQ(info.serviceList.GetCount(), 6);
    EXPECT_EQ(std::memcmp(info.serviceList.GetData(), services, 6), 0);
    EXPECT_NE(info.informationTime, 0);
    // The instrument sends its clock, so the offset is the difference (small here).
    EXPECT_LT(info.clockOffset < 0 ? -info.clockOffset : info.clockOffset, 5000000);

    // Within the maximum age the short information is not asked for again.
    const auto asked = instrument->WhoIsThereRates().size();
    ZcpShortSystemInfo shortInfo{};
    ASSERT_TRUE(client.GetShortSystemInfo(&shortInfo, 500, nullptr, 5000));
    EXPECT_EQ(instrument->WhoIsThereRates().size(), asked);
    EXPECT_STREQ(shortInfo.systemName, "Rio-0042");

    SiteInfo::Clear(info);
    EXPECT_EQ(info.texts[1], "");
    EXPECT_EQ(info.serviceList.GetCount(), 0);
}

TEST_F(SimLinkTest, CommandsAnswerResultsAndErrors) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument));
    ErrorEntry error;
    ASSERT_TRUE(client.SendCommand("sysversion"));
    ZcpPacket* result = client.WaitForResult(kZtsString, 1000, nullptr, &error);
    ASSERT_NE(result, nullptr) << error.text;
    EXPECT_STREQ(result->ReadStringInPlace(), "2.31.0007");

    ASSERT_TRUE(client.SendCommand("NoSuchThing", "x"));
    EXPECT_EQ(client.WaitForResult(0, 1000, nullptr, &error), nullptr);
    EXPECT_EQ(error.code, kZcpErrUnknownCommand);
    EXPECT_EQ(error.text, "Unknown command : NoSuchThing");

    ASSERT_TRUE(client.SendCommand("FlsRunFirmware"));
    EXPECT_EQ(client.WaitForResult(0, 1000, nullptr, &error), nullptr);
    EXPECT_EQ(error.code, 601u);
    EXPECT_EQ(error.text, "No firmware loaded.");
}

TEST_F(SimLinkTest, LargeValueArrivesInFragments) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument));
    ByteArray value;
    uint8_t kind = 0;
    ErrorEntry error;
    ASSERT_TRUE(client.GetValueBytes("Calibration", value, &kind, 1000, nullptr, &error))
        << error.text;
    EXPECT_EQ(kind, kZtsCustomData);
    const std::vector<uint8_t> expected = sim::SimConfig::BlobBytes(6000, 4100);
    ASSERT_EQ(value.GetCount(), 6000);
    EXPECT_EQ(std::memcmp(value.GetData(), expected.data(), 6000), 0);

    // Into a record: custom data of the right size is copied, another size is refused.
    ZtsTypeDef blob(kZtsCustomData, 6000);
    ZtsRecord record(&blob);
    ASSERT_TRUE(ZcpGetValue(client, "Calibration", record, 1000, nullptr, &error)) << error.text;
    ASSERT_EQ(record.GetSize(), 6000);
    EXPECT_EQ(std::memcmp(record.GetData(), expected.data(), 6000), 0);
    ZtsTypeDef smaller(kZtsCustomData, 5000);
    ZtsRecord wrong(&smaller);
    EXPECT_FALSE(ZcpGetValue(client, "Calibration", wrong, 1000, nullptr, &error));
    EXPECT_EQ(error.code, kZcpErrInvalidData);
    EXPECT_EQ(error.text, "Invalid data format.");
}

TEST_F(SimLinkTest, LargeSetGoesOutInChunks) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument));
    std::vector<uint8_t> data(10000, 0);
    for (uint32_t i = 0; i < 9000; ++i) data[i] = uint8_t(i % 7 + 1);
    ErrorEntry error;
    ASSERT_TRUE(client.SetValueBytes("Profile", data.data(), 10000, 1000, nullptr, &error))
        << error.text;
    EXPECT_EQ(instrument->SetExChunks(), (std::vector<uint16_t>{4096, 4096, 808}));
    EXPECT_EQ(instrument->VariableBytes("Profile"), data);

    // What was set reads back the same way it went in.
    ByteArray back;
    ASSERT_TRUE(client.GetValueBytes("profile", back, nullptr, 1000, nullptr, &error));
    ASSERT_EQ(back.GetCount(), 10000);
    EXPECT_EQ(std::memcmp(back.GetData(), data.data(), 10000), 0);
}

TEST_F(SimLinkTest, ScalarValueIsStoredIntoAPrimitiveRecord) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument));
    ZtsTypeDef asDouble(kZtsDouble, 8);
    uint8_t storage[8] = {};
    ZtsRecord record(&asDouble, storage, 8);
    ErrorEntry error;
    ASSERT_TRUE(ZcpGetValue(client, "Temperature", record, 1000, nullptr, &error)) << error.text;
    double v = 0;
    std::memcpy(&v, storage, 8);
    EXPECT_DOUBLE_EQ(v, 25.0);
}

TEST_F(SimLinkTest, GetTypeInfoReturnsTheStructure) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument));
    ErrorEntry error;
    std::unique_ptr<ZtsStructureDef> def =
        ZcpGetTypeInfo(client, "sensorinfo", 1000, nullptr, &error);
    ASSERT_NE(def, nullptr) << error.text;
    EXPECT_EQ(def->name, "SensorInfo");
    ASSERT_EQ(def->members.size(), 3u);
    EXPECT_EQ(def->members[0].name, "serial");
    EXPECT_EQ(def->members[1].def->code, kZtsFloat);
    EXPECT_EQ(def->members[2].offset, 8);
    EXPECT_EQ(def->size, 10);

    EXPECT_EQ(ZcpGetTypeInfo(client, "Missing", 1000, nullptr, &error), nullptr);
    EXPECT_EQ(error.code, kZcpErrUnknownCommand);
}

// ---- status channel ----

TEST_F(SimLinkTest, StatusChannelReadsStateStatusReportsAndEvents) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument));
    // Without a channel the state can still be asked for on the client itself.
    EXPECT_TRUE(ZcpQueryStatus(&client, 1000));
    ZcpStatusChannel channel;
    channel.Attach(&client);
    ASSERT_NE(client.GetRouter(), nullptr);
    EXPECT_TRUE(channel.SendCommand22(1, 2));
    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(channel.SendCommand34(eight));
    EXPECT_TRUE(channel.ResetAndQuery(1000));
    ASSERT_TRUE(channel.QueryState(1000));
    uint8_t state[kZcpStatusStateSize];
    channel.GetState(state);
    EXPECT_EQ(state[0], 1);
    EXPECT_EQ(state[24], 0);  // the result byte the instrument sent

    EXPECT_EQ(channel.SetState(4), 0);
    channel.GetState(state);
    EXPECT_EQ(state[0], 4);

    ASSERT_TRUE(channel.QueryState(1000));
    // Every state query is followed by a status record; wait, at most 5 s, for the one of
    // this query (the state set above), records of the earlier queries may come first.
    uint8_t record[kZcpStatusRecordSize] = {};
    bool gotRecord = false;
    for (platform::Stopwatch watch; watch.ElapsedMs() < 5000; platform::SleepMs(2)) {
        if (channel.GetStatusRecord(record) && record[0] == 4) {
            gotRecord = true;
            break;
        }
    }
    ASSERT_TRUE(gotRecord) << "no status record of state 4 within 5 s";
    EXPECT_EQ(record[2], 0x11);
    // A record read once is not fresh again: once no further record is on its way, a read
    // answers false and still gives the last record.
    bool settled = false;
    for (platform::Stopwatch watch; !settled && watch.ElapsedMs() < 5000; platform::SleepMs(2))
        settled = !channel.GetStatusRecord(record);
    EXPECT_TRUE(settled) << "every read within 5 s reported a fresh status record";
    EXPECT_EQ(record[0], 4);

    ASSERT_TRUE(channel.RequestReport(5));
    uint8_t report[kZcpStatusReportSize] = {};
    for (platform::Stopwatch w; report[0] != 5 && w.ElapsedMs() < kWaitMs;) {
        platform::SleepMs(5);
        channel.GetReport(report);
    }
    EXPECT_EQ(report[0], 5);
    EXPECT_EQ(report[1], 0xA0);

    ASSERT_TRUE(channel.RequestEvents());
    ZcpStatusEventList events;
    for (platform::Stopwatch w; events.GetCount() < 3 && w.ElapsedMs() < kWaitMs;) {
        platform::SleepMs(5);
        channel.MergeEvents(events);
    }
    ASSERT_EQ(events.GetCount(), 3);
    EXPECT_EQ(events[0].key, 11u);
    EXPECT_EQ(events[0].text, "first");
    EXPECT_EQ(events[1].text, "second");  // its leading line feed is dropped
    EXPECT_EQ(events[2].durationMs, 5000);
    // The end of the list follows the last entry: it is seen within the bound.
    for (platform::Stopwatch w; channel.IsCollecting() && w.ElapsedMs() < kWaitMs;)
        platform::SleepMs(5);
    EXPECT_FALSE(channel.IsCollecting());
    EXPECT_TRUE(channel.SendCommand23());
    channel.Attach(nullptr);
}

TEST_F(SimLinkTest, EventEntriesBeforeTheAcknowledgementAreNotCollected) {
    // The instrument sends an entry of key 99 just before it acknowledges the request.
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument + std::string("fault early-event 99\n")));
    ZcpStatusChannel channel;
    channel.Attach(&client);
    ASSERT_TRUE(channel.RequestEvents());
    ZcpStatusEventList events;
    for (platform::Stopwatch w; channel.IsCollecting() && w.ElapsedMs() < kWaitMs;) {
        platform::SleepMs(5);
        channel.MergeEvents(events);
    }
    ASSERT_FALSE(channel.IsCollecting());  // the end of the list came
    channel.MergeEvents(events);
    std::vector<uint64_t> keys;
    for (const ZcpStatusEvent& e : events) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<uint64_t>{11, 12, 13}));
    for (const ZcpStatusEvent& e : events) EXPECT_EQ(e.requestNumber, 1u);
    channel.Attach(nullptr);
}

// ---- time-outs, aborts and line faults ----

TEST_F(SimLinkTest, SilentInstrumentTimesOutWith754) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument + std::string("fault silent\n")));
    ASSERT_TRUE(client.SendCommand("SysVersion"));
    ErrorEntry error;
    platform::Stopwatch watch;
    EXPECT_EQ(client.WaitForResult(0, 150, nullptr, &error), nullptr);
    const uint32_t elapsed = watch.ElapsedMs();
    EXPECT_EQ(error.code, kZcpErrTimeout);
    EXPECT_EQ(error.text, "Response timeout.");
    EXPECT_GE(elapsed, 140u);   // the two clocks round their milliseconds apart
    EXPECT_LT(elapsed, 5000u);  // loose: the stepping-clock tests check the time-out exactly
}

class AbortAfter final : public IAbortHandler {
public:
    explicit AbortAfter(uint32_t ms) : ms_(ms) {}
    bool IsAborted(uint32_t) override {
        if (watch_.ElapsedMs() < ms_) return false;
        if (firstAbortUs_ == 0) firstAbortUs_ = platform::MonotonicMicros();
        return true;
    }
    int64_t firstAbortUs_ = 0;

private:
    uint32_t ms_;
    platform::Stopwatch watch_;
};

TEST_F(SimLinkTest, AbortStopsAWaitAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument + std::string("fault silent\n")));
    ASSERT_TRUE(client.SendCommand("SysVersion"));
    AbortAfter abort(30);
    ErrorEntry error;
    EXPECT_EQ(client.WaitForResult(0, 10000, &abort, &error), nullptr);
    ASSERT_NE(abort.firstAbortUs_, 0);
    // The first "abort" answer ends the wait; what remains is the return path.
    EXPECT_LT(platform::MonotonicMicros() - abort.firstAbortUs_, 50000);
}

TEST_F(SimLinkTest, LineFaultsCostTheAnswerNotTheLink) {
    ASSERT_NO_FATAL_FAILURE(Connect(kZcpClientInstrument));
    struct Case {
        const char* legend;
        void (*apply)(sim::SimInstrument&);
        bool answered;
        bool arrivesLate;  // the missed answer still comes whole afterwards
    };
    const Case cases[] = {
        {"late beyond the time-out", [](sim::SimInstrument& s) { s.SetLate(400); }, false, true},
        {"every 5th byte dropped", [](sim::SimInstrument& s) { s.SetDropEvery(5); }, false, false},
        {"every 9th byte inverted", [](sim::SimInstrument& s) { s.SetCorruptEvery(9); }, false,
         false},
        {"healthy again", [](sim::SimInstrument&) {}, true, false},
    };
    for (const Case& c : cases) {
        c.apply(*instrument);
        ErrorEntry error;
        ASSERT_TRUE(client.SendCommand("SysVersion"));
        const bool got = client.WaitForResult(0, 200, nullptr, &error) != nullptr;
        EXPECT_EQ(got, c.answered) << c.legend;
        if (!got) {
            EXPECT_EQ(error.code, kZcpErrTimeout) << c.legend;
        }
        instrument->SetDropEvery(0);
        instrument->SetCorruptEvery(0);
        // A late answer still arrives whole once it comes: the link outlived the miss.
        // (The instrument counts an answer finished only after its last byte is out, so
        // an answer already taken may still count as in hand: only a missed late answer
        // is waited for.)
        if (!got && c.arrivesLate) {
            EXPECT_NE(client.WaitForResult(0, 5000, nullptr, &error), nullptr)
                << c.legend << ": the late answer never came";
        }
        instrument->SetLate(0);
        // Nothing of this case may reach the next one: wait until the instrument has
        // nothing in hand, then until a healthy exchange has gone through after the
        // discarded remains.
        platform::Stopwatch watch;
        while (instrument->PacketsFinished() != instrument->PacketsHandled() &&
               watch.ElapsedMs() < 5000)
            platform::SleepMs(2);
        ASSERT_EQ(instrument->PacketsFinished(), instrument->PacketsHandled())
            << c.legend << ": the instrument never finished its answer";
        bool synced = false;
        for (int attempt = 0; attempt < 3 && !synced; ++attempt) {
            client.FlushReader();
            ASSERT_TRUE(client.SendCommand("SysVersion"));
            synced = client.WaitForResult(0, 3000, nullptr, &error) != nullptr;
        }
        ASSERT_TRUE(synced) << c.legend << ": no healthy exchange after the case";
        client.FlushReader();
    }
}

}  // namespace

}  // namespace tessaro
