// The system connection against the simulated instrument over a pseudo-terminal: waking
// it and loading the cached definitions, variables, the clock, the gates, the beam-check
// pings, the firmware upgrade and the system-test report; and the setup variable list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/memory_stream.h"
#include "base/time_base.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/setup_variable_list.h"
#include "measurement/system_connection.h"
#include "platform/kernel/stopwatch.h"
#include "records/system_cache.h"
#include "sim/sim_flash.h"
#include "sim/sim_gate.h"
#include "sim/sim_raw_pings.h"
#include "sim/sim_river.h"
#include "tests/sim/sim_fixture.h"
#include "tests/support/recording_events.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

// Runs a SystemConnection against a scripted instrument and checks both ends: what the connection
// returns, and what the instrument or its services were sent. Start points the definition cache at
// a temporary folder, brings up the simulated link with this script and builds the connection over
// the fixture's client and info. The connection fills info, so tests read the system's texts from
// there. Protocol waits run on a stepping clock that tests swap or remove, while polls for data
// from a service use a real stopwatch. The plain tests further down need no link, except the
// session one, which builds its own.
const char kConnectionSimInstrument[] =
    "text 1 TQ-K4\n"
    "text 2 Rio-0042\n"
    "version 151\n"
    "struct applicationoptions enableKeystep:byte enableExternalHeading:byte\n"
    "blob applicationoptions 2 1\n"
    "struct riveradpsetup HFBTbatchesPerSequence:long LFBTbatchesPerSequence:long\n"
    "blob riveradpsetup 8 8\n"
    "var Time 13 00 80 C6 A4 7E 8D 03 00\n";

using Events = RecordingEvents;

class ConnectionTest : public SimLinkTest {
protected:
    // The rate line goes in front of the script, so simulator and port agree on the speed. An
    // ASSERT in a helper leaves only the helper, which is why callers wrap Start in
    // ASSERT_NO_FATAL_FAILURE; without that a test would go on with a null connection. Tests that
    // need a service fill services before calling this.
    void Start(const std::string& script = kConnectionSimInstrument, uint32_t rate = 115200) {
        ASSERT_FALSE(cache.Path().empty());
        SetSystemCacheFolder(cache.Path());
        ASSERT_NO_FATAL_FAILURE(Connect("rate " + std::to_string(rate) + "\n" + script, rate));
        client.SetClock(&clock);
        connection = std::make_unique<SystemConnection>(client, info);
    }
    void TearDown() override {
        // The connection was built over the fixture's client, so it goes before the base class
        // takes the link down.
        connection.reset();
        SimLinkTest::TearDown();
        SetSystemCacheFolder("");
    }

    TempFolder cache;
    // Each reading moves this clock on by 20 ms, so a timed wait ends after a number of readings
    // and not after real time.
    SteppingWaitClock clock{20};
    // For waits that run to their end: a 20000 ms wait passes in twenty readings.
    SteppingWaitClock slowClock{1000};
    // Handed to the connection by Start and declared before it, so it also outlives it when
    // members are destroyed in reverse order.
    ZcpSystemInfo info;
    std::unique_ptr<SystemConnection> connection;
    Events events;
};

// The count of definition requests is the measure here: it reaches 1 at the first read and must
// still be 1 after a second connection has read the same variable.
TEST_F(ConnectionTest, ConnectReadsTheSystemAndLaterConnectionsUseTheCachedDefinitions) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(connection->Connect(&port, &events)) << connection->LastError().text;
    EXPECT_EQ(info.texts[1], "Rio-0042");
    EXPECT_EQ(info.definitionVersion, 151);

    // The first read asks for the definition and caches it.
    ZtsNamedRecord options("applicationoptions");
    ErrorEntry slot;
    // The second argument registers the record with the connection, which is what lets the later
    // reconnection give it its definition back.
    ASSERT_TRUE(connection->GetVariable(options, true, slot, &events)) << slot.text;
    EXPECT_EQ(instrument->GetInfoRequests(), 1u);
    // The cache file is named from the system name and the definition version, here Rio-0042 and
    // 151, so another version of the definitions gets another file.
    EXPECT_EQ(cache.Entries(), std::vector<std::string>{"Rio-0042.151.sysZts"});

    // A new connection to the same system: the definitions come from the cache.
    ZcpSystemInfo second;
    SystemConnection again(client, second);
    ASSERT_TRUE(again.Connect(&port, &events));
    // The definition is already there after Connect alone, before this connection has read a
    // variable.
    EXPECT_EQ(again.Definitions().GetCount(), 1);
    // Written with capitals, unlike the script's name: variable names are matched without regard
    // to case.
    ZtsNamedRecord copy("ApplicationOptions");
    ASSERT_TRUE(again.GetVariable(copy, false, slot, &events));
    EXPECT_EQ(instrument->GetInfoRequests(), 1u);
    ASSERT_NE(copy.record.GetData(), nullptr);
    EXPECT_EQ(copy.record.GetData()[0], 1);  // the blob's first byte
    EXPECT_EQ(copy.record.GetData()[1], 0);

    // A registered variable gets its definition back on reconnection.
    ASSERT_TRUE(connection->Connect(&port, &events));
    EXPECT_NE(options.Definition(), nullptr);
    EXPECT_EQ(options.Definition(), connection->Definitions().FindByName("applicationoptions"));
    // The record is a local while the connection lives until TearDown, so it has to leave the
    // registration before it goes out of scope.
    connection->UnregisterVariable(options);

    // The options the command object reads from the same variable.
    RiverDataCollector collector(*connection);
    // The two options are the two bytes checked above: the first is 1, so keystep is on, and the
    // second is 0, so external heading is off.
    EXPECT_TRUE(collector.IsKeystepEnabled(&events));
    EXPECT_FALSE(collector.IsExternalHeadingEnabled(&events));
    EXPECT_TRUE(events.codes.empty());
}

// A record keeps a bare pointer to its definition. If Connect rebuilt the definitions, a record
// that was read but not registered would be left with a pointer to a freed object, so the
// definition must stay at the same address through reconnections.
TEST_F(ConnectionTest, AReconnectionKeepsTheDefinitionsOfRecordsReadBefore) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(connection->Connect(&port, &events)) << connection->LastError().text;
    // The session reads its set-up without registering it; a service dialog then
    // reconnects on the same connection, twice.
    ZtsNamedRecord setup("riveradpsetup");
    ErrorEntry slot;
    ASSERT_TRUE(connection->GetVariable(setup, false, slot, &events)) << slot.text;
    const ZtsTypeDef* bound = setup.Definition();
    ASSERT_TRUE(connection->Connect(&port, &events));
    ASSERT_TRUE(connection->Connect(&port, &events));
    // Still one entry after two reconnections: loading the cache again adds no second copy of a
    // definition already held.
    EXPECT_EQ(connection->Definitions().GetCount(), 1);
    EXPECT_EQ(connection->Definitions().FindByName("riveradpsetup"), bound);
    ASSERT_EQ(setup.Definition(), bound);
    EXPECT_EQ(setup.Definition()->size, 8);
    // Changes one byte through the old record and sends it, which works only if its definition
    // still describes the 8 bytes of data.
    setup.record.GetData()[0] = 3;
    ASSERT_TRUE(connection->SendSettings(setup, slot, &events)) << slot.text;
    EXPECT_EQ(instrument->VariableBytes("riveradpsetup")[0], 3);
}

TEST_F(ConnectionTest, AnInstrumentsSystemNameStaysInsideTheCacheFolder) {
    ASSERT_NO_FATAL_FAILURE(
        Start(std::string(kConnectionSimInstrument) + "text 2 ../../outside\n"));
    ASSERT_TRUE(connection->Connect(&port, &events));
    // The name is kept as the instrument sent it; only the file name made from it is altered.
    EXPECT_EQ(info.texts[1], "../../outside");
    ZtsNamedRecord options("applicationoptions");
    ErrorEntry slot;
    ASSERT_TRUE(connection->GetVariable(options, false, slot, &events));
    const std::vector<std::string> names = cache.Entries();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].find('/'), std::string::npos);
    // The suffix is 11 characters, 4 for ".151" and 7 for ".sysZts", so finding it at size minus
    // 11 means that the name ends with it.
    EXPECT_EQ(names[0].rfind(".151.sysZts"), names[0].size() - 11);
}

TEST_F(ConnectionTest, ASilentSystemOrAnUnknownVariableFails) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ZtsNamedRecord missing("nosuchvariable");
    ErrorEntry slot;
    // The instrument answers here but has no such variable, and the failure is reported in the
    // caller's slot. A failed Connect, below, is read from LastError instead.
    EXPECT_FALSE(connection->GetVariable(missing, false, slot, &events));
    EXPECT_EQ(slot.code, 15005u);
    EXPECT_EQ(slot.text, "Failed to get response for getinfo command");

    instrument->SetSilent(true);
    // A 20000 ms wait would take 1000 readings of the 20 ms clock; this one gets through it in 20.
    client.SetClock(&slowClock);
    EXPECT_FALSE(connection->Connect(&port, &events));
    EXPECT_EQ(connection->LastError().code, 15002u);
    EXPECT_EQ(connection->LastError().text, "Failed to Connect to the System");
}

TEST_F(ConnectionTest, AProbeOfASilentSystemEndsAtItsTimeOut) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A probe that succeeds fills info just as Connect does.
    ASSERT_TRUE(connection->Probe(&port, 1000, &events)) << connection->LastError().text;
    EXPECT_EQ(info.texts[1], "Rio-0042");

    // The clock moves 20 ms a reading: a probe that waited the connection's own 10000 ms
    // would spend ten times what its caller gave it.
    instrument->SetSilent(true);
    const uint64_t start = clock.NowMs();
    EXPECT_FALSE(connection->Probe(&port, 1000, &events));
    // The margin of 200 ms is ten readings of the clock beyond the 1000 ms allowed. The reading
    // taken in this check is one of them, since asking for the time also moves it.
    EXPECT_LE(clock.NowMs() - start, 1200u);
    EXPECT_EQ(connection->LastError().code, 15002u);
}

TEST_F(ConnectionTest, SettingsAreWrittenBack) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(connection->Connect(&port, &events));
    RiverDataCollector collector(*connection);
    ASSERT_TRUE(collector.SetSingleBtBatch(&events));
    const std::vector<uint8_t> written = instrument->VariableBytes("riveradpsetup");
    // Both batch counts are 4-byte values stored lowest byte first, so two counts of 1 make these
    // eight bytes.
    EXPECT_EQ(written, (std::vector<uint8_t>{1, 0, 0, 0, 1, 0, 0, 0}));
}

// Times are 64-bit microsecond counts and travel as eight bytes, lowest first: the script's 00 80
// C6 A4 7E 8D 03 00 is read as 0x00038D7EA4C68000, or 1000000000000000.
TEST_F(ConnectionTest, TheClockIsReadAndSet) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const int64_t stored = 0x00038D7EA4C68000;  // the script's "Time"
    EXPECT_EQ(connection->GetInstrumentTime(&events), stored);

    const int64_t wanted = CalendarToTime(2026, 12, 15, 8, 30, 0);
    int64_t sent = 0;
    ASSERT_TRUE(connection->SetInstrumentTime(&events, &sent, wanted));
    // The time that went out is handed back through the pointer; with kInstrumentTimeNow that is
    // how the caller learns which time was used.
    EXPECT_EQ(sent, wanted);
    EXPECT_EQ(connection->GetInstrumentTime(&events), wanted);
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &wanted, 8);
    // Compares the stored bytes as well, since a reading back through the same connection would
    // not notice a byte order that was wrong both ways.
    EXPECT_EQ(instrument->VariableBytes("Time"), bytes);

    // All one bits: the PC's time now.
    const int64_t before = GetTimeUs();
    ASSERT_TRUE(connection->SetInstrumentTime(&events, &sent, kInstrumentTimeNow));
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, GetTimeUs());
    EXPECT_EQ(connection->GetInstrumentTime(&events), sent);

    // No acknowledgement: event 26991 and 15022.
    instrument->SetSilent(true);
    // The acknowledgement will not come, so the wait has to run out; the slow clock does that in
    // few readings.
    client.SetClock(&slowClock);
    EXPECT_FALSE(connection->SetInstrumentTime(&events, &sent, wanted));
    EXPECT_EQ(events.ids.back(), kEventSetTimeFailed);
    EXPECT_EQ(connection->LastError().code, 15022u);
    // A failed read gives 0 and not the last time known.
    EXPECT_EQ(connection->GetInstrumentTime(&events), 0);
}

// A gate device that only notes what it was given.
class GateDevice final : public IGateDevice {
public:
    explicit GateDevice(bool accept = true) : accept_(accept) {}
    // The stream is noted even when the device refuses, so a non-null stream says that a gate was
    // offered and not that it was accepted.
    bool AttachGate(ICommunicationStreamRS232* gate, uint8_t* buffer, uint32_t size) override {
        stream = gate;
        bufferSize = size;
        (void)buffer;
        return accept_;
    }
    void DetachGate() override { stream = nullptr; }
    ICommunicationStreamRS232* stream = nullptr;
    uint32_t bufferSize = 0;

private:
    bool accept_;
};

TEST_F(ConnectionTest, GatesToTheGpsReceiverAndTheCompass) {
    services = {std::make_shared<sim::SimGateService>(20)};
    ASSERT_NO_FATAL_FAILURE(Start());
    GateDevice gps, zcpCompass, refusing(false);
    connection->SetGpsConfigurator(&gps);
    // The first device serves OpenCompassGate(false) and the second OpenCompassGate(true), so one
    // test covers a device that refuses and one that accepts.
    connection->SetCompassDevices(&refusing, &zcpCompass);

    ASSERT_TRUE(connection->OpenGpsGate(&events)) << connection->LastError().text;
    ASSERT_NE(gps.stream, nullptr);
    EXPECT_EQ(gps.bufferSize, kGateBufferSize);
    // The receiver's sentences arrive through the gate.
    char text[256] = {};
    uint32_t got = 0;
    platform::Stopwatch watch;
    // The sentences come from the simulated service in real time and a read may return nothing
    // yet, so the loop polls for up to 2 s on the stopwatch and not on the stepping clock.
    while (got == 0 && watch.ElapsedMs() < 2000) {
        gps.stream->Read(text, sizeof text - 1, &got);
        platform::SleepMs(5);
    }
    EXPECT_GT(got, 0u);
    EXPECT_NE(std::string(text, got).find('$'), std::string::npos);
    ASSERT_TRUE(connection->CloseGpsGate());
    EXPECT_EQ(gps.stream, nullptr);
    // With no gate open a close is an error of its own, and the device is already detached.
    EXPECT_FALSE(connection->CloseGpsGate());
    EXPECT_EQ(connection->LastError().code, 15033u);

    // The compass module over ZCP takes the gate as it is.
    ASSERT_TRUE(connection->OpenCompassGate(true, &events));
    EXPECT_NE(zcpCompass.stream, nullptr);
    ASSERT_TRUE(connection->CloseCompassGate(true));
    // A text compass that cannot work on the gate.
    EXPECT_FALSE(connection->OpenCompassGate(false, &events));
    EXPECT_EQ(connection->LastError().code, 15029u);
    // A refused open is still followed by a close, and that close succeeds, unlike the second
    // close of the GPS gate above.
    EXPECT_TRUE(connection->CloseCompassGate(false));
}

// Follows one ping set from the simulated service to the converted profile. The service is made
// with 4 beams of 50 cells, and the profile must report the same numbers.
TEST_F(ConnectionTest, ABeamCheckPingSetArrivesAsAProfile) {
    auto pings = std::make_shared<sim::SimRawPings>(4, 50, 20);
    services = {pings};
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(connection->StartPingStream(2));
    BeamCheckProfile profile;
    platform::Stopwatch watch;
    bool converted = false;
    bool replied = false;
    // Replies and ping sets come out of the same call, told apart by kind. A reply only sets its
    // flag and the loop goes on, so when it ends with converted set, profile holds a ping set.
    while (!converted && watch.ElapsedMs() < 3000) {
        // The run's opening comes first as the instrument's reply.
        if (connection->GetBeamProfile(profile)) {
            if (profile.kind == BeamCheckProfile::kReply) replied = true;
            else converted = true;
        } else {
            platform::SleepMs(2);
        }
    }
    ASSERT_TRUE(converted) << "waited 3 s for a ping set";
    EXPECT_TRUE(replied);
    EXPECT_EQ(profile.kind, BeamCheckProfile::kPing);
    EXPECT_FALSE(profile.error);
    // The opening reply does not count: the first ping set converted has sequence 1.
    EXPECT_EQ(profile.sequence, 1u);
    EXPECT_EQ(profile.cellCount, 50u);
    EXPECT_EQ(profile.beamCount, 4u);
    ASSERT_EQ(profile.range.size(), 50u);
    MiniPingReceiver& receiver = *connection->PingReceiver();
    for (int b = 0; b < 4; ++b) {
        ASSERT_EQ(profile.intensity[b].size(), 50u);
        // Steps of 7 visit cells 0, 7 and so on up to 49, so the first and the last cell are both
        // checked. The expected value uses integer division: a raw amplitude of 105 gives 105 / 10
        // - 10 = 0.
        for (int i = 0; i < 50; i += 7)
            EXPECT_EQ(profile.intensity[b][i], receiver.Amplitude(b)[i] / 10 - 10);
    }
    EXPECT_TRUE(connection->RequestPing());
    EXPECT_TRUE(connection->StopPingStream());
    // The stop reaches the service some time after StopPingStream returns, so its effect is polled
    // for and then checked once more in case the time ran out.
    platform::Stopwatch stop;
    while (pings->LastControl() != 1 && stop.ElapsedMs() < 2000) platform::SleepMs(2);
    EXPECT_EQ(pings->LastControl(), 1u);
}

// The utilities form: an error report carries its text; a failed settings write is 15000 there, 15007 in the measurement programs.
TEST_F(ConnectionTest, TheUtilitiesFormReportsErrorsItsOwnWay) {
    auto pings = std::make_shared<sim::SimRawPings>(4, 50, 20);
    services = {pings};
    ASSERT_NO_FATAL_FAILURE(Start());
    connection->SetForm(SystemConnection::Form::kUtilities);
    ASSERT_TRUE(connection->StartPingStream(0));
    BeamCheckProfile profile;
    // Polls until a profile of the wanted kind arrives and drops the others on the way; false
    // after 3 s. The result is left in the shared profile variable, which the checks after each
    // call read.
    auto next = [&](BeamCheckProfile::Kind kind) {
        platform::Stopwatch watch;
        while (watch.ElapsedMs() < 3000) {
            if (!connection->GetBeamProfile(profile)) platform::SleepMs(2);
            else if (profile.kind == kind) return true;
        }
        return false;
    };
    // Waiting for a ping set first also uses up the run's opening reply. Otherwise the wait for
    // kReply below would return that one and not the error report.
    ASSERT_TRUE(next(BeamCheckProfile::kPing)) << "waited 3 s for a ping set";
    pings->SendErrorNext("Beam 3 transmit fault");
    ASSERT_TRUE(next(BeamCheckProfile::kReply)) << "waited 3 s for the error report";
    EXPECT_TRUE(profile.error);
    EXPECT_EQ(profile.errorText, "Beam 3 transmit fault");
    EXPECT_TRUE(connection->StopPingStream());

    ZtsNamedRecord setup("riveradpsetup");
    ErrorEntry slot;
    // The set-up has to be read while the instrument still answers, so that the record has its
    // definition and data and the sends below fail only for want of a response.
    ASSERT_TRUE(connection->GetVariable(setup, false, slot, &events));
    instrument->SetSilent(true);
    client.SetClock(&slowClock);
    const struct {
        SystemConnection::Form form;
        uint32_t code;
    } cases[] = {{SystemConnection::Form::kUtilities, 15000},
                 {SystemConnection::Form::kMeasurement, 15007}};
    // The same record is sent under both forms; the code differs and the text does not. The error
    // entry is new in each pass, so a code cannot be left over from the pass before.
    for (const auto& c : cases) {
        connection->SetForm(c.form);
        ErrorEntry failed;
        EXPECT_FALSE(connection->SendSettings(setup, failed, &events));
        EXPECT_EQ(failed.code, c.code);
        EXPECT_EQ(failed.text, "Failed to get response for sendset command");
    }
}

// The session window's arrangement: the session's own routed link, a connection over its
// client and system information, and the command object over the connection.
TEST(SessionLink, TheConnectionAndTheCommandsRunOverTheSessionsRoutedLink) {
    TempFolder cache;
    SetSystemCacheFolder(cache.Path());
    sim::SimConfig config;
    std::string reason;
    ASSERT_TRUE(config.ApplyScript(kConnectionSimInstrument, &reason)) << reason;
    sim::SimInstrument instrument(config);
    auto river = std::make_shared<sim::SimRiverService>();
    instrument.AddService(river);
    ASSERT_TRUE(instrument.Start());
    {
        // The inner block destroys the session and what hangs on it while the instrument is still
        // running; Stop comes after that.
        Session session(u"Rio-0042", u"Rio-0042", nullptr, nullptr);
        auto port = std::make_unique<ComPortDriver>();
        ASSERT_TRUE(port->OpenByPath(instrument.DevicePath().c_str()));
        port->SetBaudRate(115200);
        // Ownership moves to the session in the next statement, so the bare pointer is taken first
        // for AttachStream and Connect.
        ComPortDriver* stream = port.get();
        session.SetSerialPort(std::move(port));
        ASSERT_TRUE(session.AttachStream(stream, false));
        // Built on the session's own client and system information, so what Connect reads shows up
        // in session.SystemInfo() with no copying.
        SystemConnection connection(session.Client(), session.SystemInfo());
        RiverDataCollector collector(connection);
        session.SetConnection(&connection);
        session.SetCommandObject(&collector);

        Events events;
        ASSERT_TRUE(session.GetConnection()->Connect(stream, &events))
            << connection.LastError().text;
        EXPECT_EQ(session.SystemInfo().texts[1], "Rio-0042");
        ASSERT_TRUE(
            session.GetCommandObject()->AdvanceStep(1, 1, 0, 0, 1, "", &events, kRiverRunLimit));
        RiverStatus status{};
        ASSERT_TRUE(collector.GetStatus(&status, &events));
        EXPECT_EQ(status.process, 1u);
        EXPECT_EQ(status.step, 1u);
        EXPECT_EQ(session.SetupVariables().Count(), 2u);
        EXPECT_TRUE(events.codes.empty());
        // The session holds plain pointers to these two locals, which are destroyed before it, so
        // both are cleared first.
        session.SetCommandObject(nullptr);
        session.SetConnection(nullptr);
    }
    instrument.Stop();
    SetSystemCacheFolder("");
}

TEST(BeamCheck, PingConfigurationAndConversion) {
    const MiniPingConfig c = BeamCheckPingConfig(3);
    uint8_t bytes[24];
    // Comparing raw bytes pins the order, size and padding of the fields as well as their values.
    std::memcpy(bytes, &c, sizeof bytes);
    const uint8_t expected[24] = {3,    0,    64,   0,    0,    0,    0,    1,
                                  0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x80, 0xBF,
                                  0x00, 0x00, 0x80, 0xBF, 0,    0,    0,    0};
    EXPECT_EQ(std::memcmp(bytes, expected, 24), 0);

    MiniPingInfo info;
    info.samplesPerPing = 3;
    info.avgBeamAngle = float(M_PI / 3);  // cos = 0.5
    info.RangeOffsetM = 2.0f;
    info.RangeScaleM = 0.5f;
    // Each value is divided by 10 as an integer and lowered by 10, so 105 becomes 10 and then 0.
    const int16_t beam[3] = {-5, 105, -25};
    const int16_t* beams[1] = {beam};
    BeamCheckProfile p;
    ConvertPingSet(info, beams, 1, 77, p);
    EXPECT_EQ(p.time, 77);
    ASSERT_EQ(p.range.size(), 3u);
    // Range is the cosine times the sum of offset and cell distance: 0.5 * 2.0 = 1.0 for cell 0,
    // and 0.5 * (2.0 + 2 * 0.5) = 1.5 for cell 2.
    EXPECT_NEAR(p.range[0], 1.0, 1e-6);
    EXPECT_NEAR(p.range[2], 1.5, 1e-6);
    // Truncation toward zero: -5 / 10 is 0, -25 / 10 is -2.
    EXPECT_EQ(p.intensity[0], (std::vector<double>{-10, 0, -12}));
}

TEST(BeamCheck, TheUtilitiesConversionHoldsTheCosineAsAFloat) {
    MiniPingInfo info;
    info.samplesPerPing = 3;
    info.RangeOffsetM = 0.75f;
    info.RangeScaleM = 0.5f;
    const int16_t beam[3] = {255, -5, 9};
    const int16_t* six[6] = {beam, beam, beam, beam, beam, beam};
    BeamCheckProfile p;
    // A beam angle of 0: the range is the blanking distance plus j cells; more than
    // four beams are cut to four.
    ConvertPingSet(info, six, 6, 5, p, true);
    EXPECT_EQ(p.beamCount, 4u);
    EXPECT_EQ(p.range, (std::vector<double>{0.75, 1.25, 1.75}));
    // 255 / 10 is 25, less 10 is 15; both -5 and 9 divide to 0 and give -10.
    for (int b = 0; b < 4; ++b) EXPECT_EQ(p.intensity[b], (std::vector<double>{15, -10, -10}));

    info.avgBeamAngle = 0.35f;
    ConvertPingSet(info, six, 1, 5, p, true);
    // The cosine is rounded to float and then widened again. The comparison below is exact, so a
    // cosine kept in double, or the products formed in another order, could differ in the last
    // bits.
    const double c = double(float(std::cos(double(0.35f))));
    EXPECT_EQ(p.range[2], c * 0.5 * 2 + c * 0.75);
    // The profile is reused, and each conversion into it counts its sequence up by one.
    EXPECT_EQ(p.sequence, 2u);

    // No cells: empty arrays.
    info.samplesPerPing = 0;
    // The profile still has three ranges from the conversion before, so this shows that old cells
    // are removed and not just left alone.
    ConvertPingSet(info, six, 4, 5, p, true);
    EXPECT_TRUE(p.range.empty());
    EXPECT_EQ(p.beamCount, 4u);
    for (int b = 0; b < 4; ++b) EXPECT_TRUE(p.intensity[b].empty());
}

// A code of 0 marks an image that passes. Content is refused when it is empty or one repeated
// filler byte; a name is refused only if it names a different model. The model is matched without
// regard to case, and a name that mentions no model passes.
TEST(FirmwareImage, ChecksBeforeTheLoaderIsEntered) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* name;
        const char* model;
        uint32_t code;
    } cases[] = {
        {"empty", "", "main", "TQ-K4", 15026},
        {"blank", std::string(600, '\xFF'), "main", "TQ-K4", 15026},
        {"zeros", std::string(20, '\0'), "main", "TQ-K4", 15026},
        {"other model", "image bytes", "TQ-K2_v4.12", "TQ-K4", 15026},
        {"this model", "image bytes", "tq-k4_v4.12", "TQ-K4", 0},
        {"no model named", "image bytes", "Instrument_v4.12", "TQ-K4", 0},
    };
    for (const Case& c : cases) {
        MemoryFileStream image(c.bytes);
        ErrorEntry error;
        EXPECT_EQ(CheckFirmwareImage(image, c.name, c.model, &error), c.code == 0) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
    }
}

// The letters run from A to W and start again every 23 bytes. Since 23 divides no power of two,
// neighbouring blocks of such a length differ: offset 512 starts with G, not A. A block lost or
// written twice therefore shows in the comparison.
std::string Image(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char('A' + i % 23);
    return s;
}

TEST_F(ConnectionTest, FirmwareIsWrittenVerifiedAndStarted) {
    auto loader = std::make_shared<sim::SimFlashService>();
    services = {loader};
    ASSERT_NO_FATAL_FAILURE(Start("text 1 TQ-K4\ntext 2 Rio-Loader\nvar FlsAutoRun 4 00\n", 57600));
    reader.Attach(&port, 65541);
    // Takes out the stepping clock that Start installed, so waits in the transfer no longer use up
    // 20 ms with each reading.
    client.SetClock(nullptr);
    // Nothing has connected in this test, so the model that the image's name is checked against is
    // put in by hand.
    info.texts[0] = "TQ-K4";
    const std::string bytes = Image(20000);
    MemoryFileStream image(bytes);
    bool started = false;
    ASSERT_TRUE(
        connection->UpgradeFirmware(&port, image, "/images/TQ-K4_v4.12.bin", &events, &started))
        << connection->LastError().text;
    EXPECT_TRUE(started);
    std::string stored;
    // The image is stored under the file name without its folder and without ".bin".
    ASSERT_TRUE(loader->ImageBytes("TQ-K4_v4.12", &stored));
    // EXPECT_TRUE on the comparison keeps a failure from printing two strings of 20000 bytes.
    EXPECT_TRUE(stored == bytes);
    EXPECT_EQ(loader->RunImages(), std::vector<std::string>{"TQ-K4_v4.12"});
    // The whole list is compared, so a missing, extra or misplaced step fails the test.
    EXPECT_EQ(events.ids, (std::vector<uint32_t>{kEventEnteringLoader, kEventFasterBaudRate,
                                                 kEventWritingFirmware, kEventVerifyingFirmware,
                                                 kEventStartingFirmware}));

    // An image for the other model is refused before anything goes out.
    const uint32_t wakeUps = loader->WakeUps();
    MemoryFileStream other(bytes);
    EXPECT_FALSE(connection->UpgradeFirmware(&port, other, "TQ-K2_v4.12.bin", &events, &started));
    EXPECT_EQ(connection->LastError().code, 15026u);
    EXPECT_EQ(events.codes.back(), 15026u);
    EXPECT_EQ(loader->WakeUps(), wakeUps);
}

TEST(SystemTestReport, IsNamedByTheTimeAndHoldsWideText) {
    TempFolder folder;
    File file;
    std::string path;
    ASSERT_TRUE(CreateSystemTestReport(file, folder.Path(), &path));
    ASSERT_TRUE(WriteWideText(file, u"OK\u00e9"));
    CloseSystemTestReport(file);
    const std::vector<std::string> names = folder.Entries();
    ASSERT_EQ(names.size(), 1u);
    // The time in the name is that of the run, so only its length and start can be checked: 10
    // letters, 14 digits and ".txt" make 28 characters.
    EXPECT_EQ(names[0].size(), std::string("SystemTest20261215083000.txt").size());
    EXPECT_EQ(names[0].rfind("SystemTest20", 0), 0u);
    File back;
    ASSERT_TRUE(back.Open(path.c_str(), 0, 1));
    uint8_t got[8] = {};
    uint32_t n = 0;
    ASSERT_TRUE(back.Read(got, sizeof got, &n));
    // The buffer has room for 8 bytes, so reading 6 shows that the file holds just the three
    // 16-bit units, low byte first, with no byte-order mark and no terminator.
    EXPECT_EQ(n, 6u);
    const uint8_t expected[6] = {'O', 0, 'K', 0, 0xE9, 0};
    EXPECT_EQ(std::memcmp(got, expected, 6), 0);
}

TEST(SetupVariables, ANewListNamesTheTwoRiverSetups) {
    SetupVariableList list;
    ASSERT_EQ(list.Count(), 2u);
    EXPECT_EQ(list.At(0)->name, "RiverAdpSetup");
    EXPECT_EQ(list.At(1)->name, "RiverDischargeSetup");
    // An index past the end gives null, and so does a name that is not in the list.
    EXPECT_EQ(list.At(2), nullptr);
    EXPECT_EQ(list.Find("riveradpsetup"), list.At(0));
    EXPECT_EQ(list.Find("other"), nullptr);
    EXPECT_EQ(list.At(0)->Definition(), nullptr);

    const ZtsTypeDef word(kZtsDword, 4);
    ZtsNamedRecord extra("Extra");
    // The definition gives the record its size of 4 bytes, matching the data copied in next.
    extra.record.SetDefinition(&word);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(extra.record.CopyData(bytes, 4));
    list.Append(std::move(extra));
    ASSERT_EQ(list.Count(), 3u);
    // Moving the record into the list takes its data along, and the list's copy is now the owner.
    EXPECT_TRUE(list.At(2)->record.OwnsData());
    // FreeRecords drops data and definitions but keeps the named entries, so the list can be
    // filled again; Clear removes the entries themselves.
    list.FreeRecords();
    EXPECT_EQ(list.At(2)->record.GetData(), nullptr);
    EXPECT_EQ(list.At(2)->Definition(), nullptr);
    EXPECT_EQ(list.At(2)->name, "Extra");
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace tessaro
