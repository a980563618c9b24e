// The utilities program's connection procedures against the simulated instrument over a
// pseudo-terminal: choosing a device, probing, the resets, the clock, the radio link and
// the transmit power, and the command layer they use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/time_base.h"
#include "platform/serial/com_port_table.h"
#include "sim/sim_bt_modem.h"
#include "sim/sim_compass_module.h"
#include "sim/sim_flash.h"
#include "sim/sim_instrument.h"
#include "sim/sim_sampling.h"
#include "sim/sim_tcp.h"
#include "tests/support/recording_events.h"
#include "tests/support/sampling_packets_seen.h"
#include "tests/support/stepping_wait_clock.h"
#include "tests/utilities/fake_front_end.h"
#include "utilities/instrument_connector.h"

namespace tessaro {
namespace {

// The instrument tests build a simulated instrument from a text script, give its pseudo-terminal a
// COM port number and put a scan entry in the fake front end, where a user's choice would be. The
// Bluetooth tests put a simulated modem in the instrument's place, and the socket tests add a TCP
// server beside it. The connector then runs its procedures on that entry, and the tests check both
// ends: what the front end was told and shown, and what the simulator received. Settings, session
// and connector live for one test, so several connections within it share stored state.
const char kConnectorInstrument[] =
    "text 1 TQ-K4\n"
    "text 2 Rio-0042\n"
    "text 3 K4\n"
    "text 5 SN4242\n"
    "version 412\n"
    "var Time 13 00 80 C6 A4 7E 8D 03 00\n";

// Holds one simulated instrument on a serial line and one connector. Tests change the members
// first (config, services) and then call Start, because the instrument is built from them there
// and does not look at the fixture again.
class ConnectorTest : public ::testing::Test {
protected:
    // The baud argument only goes into the scan entry; the rate the instrument listens at comes
    // from the script. Fatal assertions leave just this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Start(const std::string& script, uint32_t linkKind = kScanLinkSerialPort,
               uint32_t baud = 115200, const std::string& address = {}) {
        std::string reason;
        ASSERT_TRUE(config.ApplyScript(script, &reason)) << reason;
        instrument = std::make_unique<sim::SimInstrument>(config);
        for (const auto& s : services) instrument->AddService(s);
        ASSERT_TRUE(instrument->Start());
        // The connector knows devices by port number, so the pseudo-terminal's path needs one.
        // Zero means that no number was given.
        comPort = platform::RegisterComPortPath(instrument->DevicePath());
        ASSERT_NE(comPort, 0);
        auto entry = std::make_unique<ScanTableEntry>();
        entry->linkKind = linkKind;
        entry->port = comPort;
        entry->baud = baud;
        entry->address = address;
        ui.device = std::move(entry);
        // The simulated instrument has no sampling service: its status is not waited for.
        session.Sampling().SetStatusWaits(100, 100);
    }
    // Disconnect comes first, while the instrument can still answer the connector's closing
    // exchange. The checks on the instrument and the port cover a Start that ended halfway and
    // tests that have already taken the instrument down.
    void TearDown() override {
        connector.Disconnect();
        if (instrument) instrument->Stop();
        if (comPort) platform::UnregisterComPort(comPort);
    }
    // The result is a copy of what has arrived so far. Call it again after a further step to see
    // newer commands.
    std::vector<sim::SimInstrument::SeenStatus> StatusOf(uint8_t subtype) {
        std::vector<sim::SimInstrument::SeenStatus> out;
        for (const auto& s : instrument->StatusCommands())
            if (s.subtype == subtype) out.push_back(s);
        return out;
    }

    sim::SimConfig config;
    // Added to the instrument by Start. Shared ownership lets a test keep its own handle and ask
    // the service afterwards what it saw.
    std::vector<std::shared_ptr<sim::SimService>> services;
    std::unique_ptr<sim::SimInstrument> instrument;
    // Zero while no port is registered, which TearDown relies on.
    uint16_t comPort = 0;
    // The order of these members matters: the session is given the error recorder, and the
    // connector is given the session, settings and front end. Each must be constructed before its
    // user and destroyed after it.
    RecordingEvents errors;
    FakeFrontEnd ui;
    UtilitiesSettings settings;
    InstrumentSession session{&errors};
    InstrumentConnector connector{session, settings, ui, &errors};
};

TEST_F(ConnectorTest, ACancelledSelectionLeavesTheProgramNotConnected) {
    ASSERT_NO_FATAL_FAILURE(Start("rate 115200\n" + std::string(kConnectorInstrument)));
    // An empty device makes the fake front end answer as if the user had cancelled the selection.
    ui.device.reset();
    EXPECT_FALSE(connector.Connect(false));
    EXPECT_EQ(ui.lastRequest.nameFilter1, "TQ");
    EXPECT_EQ(ui.lastRequest.flags, 7);
    // No connection has stored a port yet, so there is nothing to preset.
    EXPECT_EQ(ui.presetPort, -1);
    EXPECT_FALSE(connector.Connected());
    EXPECT_FALSE(connector.FirmwareUpgradeEnabled());
    EXPECT_FALSE(connector.PowerButtonsEnabled());
    EXPECT_EQ(connector.ConnectionText(), "Not Connected");
    EXPECT_EQ(connector.SystemText(), "");
    // A cancel is the user's own choice and not a failure, so no closing message appears.
    EXPECT_TRUE(ui.finals.empty());
}

TEST_F(ConnectorTest, APortThatCannotBeOpenedIsNamedAtOnceAndNothingIsProbed) {
    ASSERT_NO_FATAL_FAILURE(Start("rate 115200\n" + std::string(kConnectorInstrument)));
    // The working instrument stays up on its own port, so the empty probe list at the end shows
    // that the connector did not turn to another port.
    ui.device->port = 64998;  // no device behind it
    EXPECT_FALSE(connector.Connect(false));
    EXPECT_EQ(ui.finalTexts,
              std::vector<std::string>{"The port could not be opened (COM64998: no such device)."});
    EXPECT_EQ(connector.ConnectionText(), "Not Connected");
    EXPECT_FALSE(connector.LinkOpen());
    // A tool then says so at once instead of waiting for an answer.
    EXPECT_FALSE(connector.PrepareInstrument());
    // The failed opening was reported as a finished text, because it names the port and the
    // reason. This list of message numbers therefore holds only the tool's own message.
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{utilities_text::kNotConnected});
    EXPECT_TRUE(instrument->WhoIsThereRates().empty());
}

TEST_F(ConnectorTest, ASerialConnectionRaisesTheRateAndTheProbeShowsTheSystem) {
    ASSERT_NO_FATAL_FAILURE(Start("rate 115200\n" + std::string(kConnectorInstrument)));
    ASSERT_TRUE(connector.Connect(false));
    // Raised from the entry's 115200. This happens for Start's default link kind; the tests below
    // that use kScanLinkChosenPort stay at the rate of their entry.
    EXPECT_EQ(session.Port()->GetBaudRate(), 460800u);
    EXPECT_TRUE(connector.FirmwareUpgradeEnabled());
    // The header shows the rate the link runs at.
    EXPECT_EQ(connector.ConnectionText(),
              "Connected to COM" + std::to_string(comPort) + " at 460800 baud");
    EXPECT_EQ(settings.SelectedPort(), comPort);

    ASSERT_TRUE(connector.ProbeSystem());
    // The line is put together from script texts 2, 3 and 5 and the version, where 412 is shown as
    // 4.12. Text 1 does not appear in it.
    EXPECT_EQ(connector.SystemText(), "System: Rio-0042 (K4) Serial #: SN4242 FW Version: 4.12");
    EXPECT_TRUE(ui.informed.empty());  // 4.12 needs no upgrade
    EXPECT_FALSE(connector.PowerButtonsEnabled());

    // "Change": the header tells the truth at once, and the instrument, brought back to
    // the rate it was found at, answers the same device again.
    connector.Disconnect();
    EXPECT_EQ(connector.ConnectionText(), "Not Connected");
    EXPECT_EQ(connector.SystemText(), "");
    EXPECT_FALSE(connector.Connected());
    EXPECT_FALSE(connector.FirmwareUpgradeEnabled());
    ASSERT_TRUE(connector.Connect(false));
    EXPECT_TRUE(connector.ProbeSystem());
    connector.Disconnect();

    // The next connection presets the stored port.
    ui.device.reset();
    // The result is of no interest: without a device this is a cancelled selection, and only the
    // preset passed to the front end counts.
    connector.Connect(false);
    EXPECT_EQ(ui.presetPort, comPort);
}

TEST_F(ConnectorTest, ASilentInstrumentIsNotFoundAndOldFirmwareIsWarnedOfOnlyWhenItAnswers) {
    ASSERT_NO_FATAL_FAILURE(
        Start("rate 57600\ntext 2 Old-1\nversion 380\n", kScanLinkChosenPort, 57600));
    ASSERT_TRUE(connector.Connect(false));
    ASSERT_TRUE(connector.ProbeSystem());
    // Version 380 is warned of, while 412 in the test above is not. The list covers both Connect
    // and the probe, so the warning came exactly once.
    EXPECT_EQ(ui.informed, std::vector<uint32_t>{utilities_text::kOldFirmware});

    // Lets the wait for the missing answer run out quickly instead of in real time.
    SteppingWaitClock clock(1000);
    session.Client().SetClock(&clock);
    instrument->SetSilent(true);
    // Cleared so that a warning seen later could come only from the silent probe.
    ui.informed.clear();
    EXPECT_FALSE(connector.ProbeSystem());
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{utilities_text::kNoSystemFound});
    EXPECT_TRUE(ui.informed.empty());
    EXPECT_EQ(connector.SystemText(), "");
    // The clock is a local of this test, but the session lives on into TearDown, whose Disconnect
    // could otherwise read a destroyed clock.
    session.Client().SetClock(nullptr);
}

TEST_F(ConnectorTest, AnInstrumentThatAnswersOnlyAtTheProbeGetsTheSpeedRaiseAndCompassThen) {
    // Has to come before Start, which builds the instrument from this configuration.
    sim::AddCompassModuleVariables(config);
    ASSERT_NO_FATAL_FAILURE(Start(kConnectorInstrument));
    // Still starting while the link opens: it answers from the probe's progress text on.
    instrument->SetSilent(true);
    // The connector's own progress text is the trigger, so no second thread or sleep is needed. If
    // Connect already showed this text, the instrument would wake too early and the check for an
    // unraised rate would fail.
    ui.onStatus = [this](uint32_t id) {
        if (id == utilities_text::kConnecting) instrument->SetSilent(false);
    };
    // A serial connection succeeds once the port is open, even when nobody answers; it is the
    // probe that insists on an answer.
    ASSERT_TRUE(connector.Connect(false));
    EXPECT_EQ(instrument->ListenRate(), 115200u) << "nothing raised while it was silent";
    EXPECT_FALSE(session.NewerCompass());
    ASSERT_TRUE(connector.ProbeSystem());
    EXPECT_EQ(instrument->ListenRate(), InstrumentConnector::kHighestLiveRate);
    EXPECT_TRUE(session.NewerCompass()) << "the compass was asked about after the probe";
    EXPECT_EQ(connector.ConnectionText(),
              "Connected to COM" + std::to_string(comPort) + " at 460800 baud");
}

TEST_F(ConnectorTest, AToolAsksTheSamplingStatusOnlyOfAnInstrumentWhoseProbeSaysItSamples) {
    struct Case {
        const char* what;
        bool samplingService;
        const char* state;  // the sampling state the probe's answer carries
        // The exact sampling packets expected, in order; empty means that none may be sent.
        std::vector<uint8_t> asked;
    };
    const Case cases[] = {
        // Without a sampling service nothing would ever answer the question.
        {"no sampling service", false, "0", {}},
        {"not sampling", true, "0", {}},
        {"sampling", true, "2", {kSampling_GetStatus, kSampling_Stop}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder is added in each case, also without a sampling service, so that a question
        // nobody would answer still shows up.
        auto seen = std::make_shared<SamplingPacketsSeen>();
        services = {seen};
        std::shared_ptr<sim::SimSamplingService> sampling;
        if (c.samplingService) {
            sampling = std::make_shared<sim::SimSamplingService>(sim::SimSamplingConfig{});
            services.push_back(sampling);
        }
        // Start applies its script on top of this member, so each case begins again from the
        // defaults and inherits nothing from the one before.
        config = sim::SimConfig{};
        ASSERT_NO_FATAL_FAILURE(
            Start("rate 115200\nnumber-b " + std::string(c.state) + "\n" + kConnectorInstrument));
        ASSERT_TRUE(connector.Connect(false));
        ASSERT_TRUE(connector.ProbeSystem());
        // True in all three cases: an instrument that cannot sample, or is not sampling, is just
        // as ready for a tool.
        EXPECT_TRUE(connector.PrepareInstrument());
        EXPECT_EQ(seen->Subtypes(), c.asked);
        if (sampling) {
            // Checks the effect as well as the packets: in the last case the service starts out
            // sampling and must really have stopped.
            EXPECT_NE(sampling->State(), kSamplingState_Sampling);
        }
        EXPECT_TRUE(ui.finals.empty());
        connector.Disconnect();
        instrument->Stop();
        platform::UnregisterComPort(comPort);
        // The loop does TearDown's work itself, because the next Start overwrites the instrument
        // and the port. The zero keeps TearDown from unregistering the last port a second time.
        comPort = 0;
        instrument.reset();
    }
}

TEST_F(ConnectorTest, ALinkWhoseInstrumentIsGoneIsToldLostAndClosedWithoutWaitingForIt) {
    ASSERT_NO_FATAL_FAILURE(Start("rate 115200\n" + std::string(kConnectorInstrument)));
    ASSERT_TRUE(connector.Connect(false));
    // The check before the instrument goes shows that a healthy open link is not reported as lost.
    EXPECT_FALSE(connector.LinkLost());
    instrument->Stop();
    instrument.reset();  // its end of the line closes, as when the instrument goes
    EXPECT_TRUE(connector.LinkLost());
    EXPECT_EQ(connector.ConnectionText(), "Link to COM" + std::to_string(comPort) + " lost");
    // The rate it was found at is not asked back of an instrument that is gone.
    SteppingWaitClock clock(100);
    // Attached only now, so that the clock counts the readings of Disconnect alone. A wait for a
    // reply would have to read it, so zero readings mean that none was begun.
    session.Client().SetClock(&clock);
    connector.Disconnect();
    session.Client().SetClock(nullptr);
    EXPECT_EQ(clock.Reads(), 0u) << "an answer was waited for";
    EXPECT_FALSE(connector.LinkLost());
    EXPECT_EQ(connector.ConnectionText(), "Not Connected");
}

TEST_F(ConnectorTest, ResetBaudRateAt57600OnlyInforms) {
    ASSERT_NO_FATAL_FAILURE(
        Start("rate 57600\n" + std::string(kConnectorInstrument), kScanLinkChosenPort, 57600));
    ASSERT_TRUE(connector.Connect(false));
    connector.ResetBaudRate();
    EXPECT_EQ(ui.informed, std::vector<uint32_t>{utilities_text::kBaudAlready57600});
    EXPECT_TRUE(ui.asked.empty());
    EXPECT_TRUE(ui.finals.empty());
    // Nothing but the connection's and the button's probes went out: no baud-rate packet
    // reached the instrument.
    EXPECT_EQ(instrument->ListenRate(), 57600u);
    EXPECT_EQ(instrument->WhoIsThereRates().size(), 2u);
}

TEST_F(ConnectorTest, ResetBaudRateMovesTheLinkTo57600AndStoresBaudRateZero) {
    ASSERT_NO_FATAL_FAILURE(
        Start("rate 115200\n" + std::string(kConnectorInstrument), kScanLinkChosenPort, 115200));
    ASSERT_TRUE(connector.Connect(false));
    // The refusal is tried first: the question must appear and the link must keep its 115200.
    ui.answerYes = false;
    connector.ResetBaudRate();
    EXPECT_EQ(ui.asked, std::vector<uint32_t>{utilities_text::kAskResetBaud});
    EXPECT_EQ(session.Port()->GetBaudRate(), 115200u);

    ui.answerYes = true;
    connector.ResetBaudRate();
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{utilities_text::kBaudReset});
    // Both ends are checked, because a link with only one side moved to 57600 could no longer
    // carry a reply.
    EXPECT_EQ(session.Port()->GetBaudRate(), 57600u);
    EXPECT_EQ(instrument->ListenRate(), 57600u);
    // The fallback is Null, so the type check below tells a stored zero from a value that was
    // never written.
    const VexLib::Variant baud =
        settings.Root().GetNode("Connection").PeekValue("BaudRate", VexLib::Variant::Null());
    EXPECT_EQ(baud.Type(), VexLib::Variant::Int(0).Type());
    EXPECT_EQ(baud.ToInt64(), 0);
    EXPECT_EQ(connector.ConnectionText(),
              "Connected to COM" + std::to_string(comPort) + " at 57600 baud");
}

TEST_F(ConnectorTest, ResetSystemAsksFirstThenRestartsTheInstrument) {
    // The flash service receives the restart request and counts it in WakeUps.
    auto flash = std::make_shared<sim::SimFlashService>();
    services.push_back(flash);
    ASSERT_NO_FATAL_FAILURE(
        Start("rate 57600\n" + std::string(kConnectorInstrument), kScanLinkChosenPort, 57600));
    ASSERT_TRUE(connector.Connect(false));
    ui.answerYes = false;
    connector.ResetSystem();
    // After a No neither a restart nor a message may follow.
    EXPECT_EQ(flash->WakeUps(), 0u);
    EXPECT_TRUE(ui.finals.empty());

    ui.answerYes = true;
    connector.ResetSystem();
    EXPECT_EQ(flash->WakeUps(), 1u);
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{utilities_text::kSystemReset});
    EXPECT_EQ(
        settings.Root().GetNode("Connection").PeekValue("BaudRate", VexLib::Variant::Null()).Type(),
        VexLib::Variant::Int(0).Type());

    // No instrument answers the restart.
    SteppingWaitClock clock(1000);
    session.Client().SetClock(&clock);
    instrument->SetSilent(true);
    connector.ResetSystem();
    // Only the last entry is looked at, since the list still holds kSystemReset from the
    // successful restart above.
    EXPECT_EQ(ui.finals.back(), utilities_text::kSystemResetFailed);
    session.Client().SetClock(nullptr);
}

TEST_F(ConnectorTest, TheClockIsReadShownAndSetToThePcTime) {
    ASSERT_NO_FATAL_FAILURE(
        Start("rate 57600\n" + std::string(kConnectorInstrument), kScanLinkChosenPort, 57600));
    ASSERT_TRUE(connector.Connect(false));
    // Taken before the call; with a second reading at the end it brackets the time sent, so no
    // exact value or tolerance is needed.
    const int64_t before = GetTimeUs();
    connector.SetSystemTime();
    // The script's value after the leading 13 is 00 80 C6 A4 7E 8D 03 00, lowest byte first, which
    // gives 0x00038D7EA4C68000. This is the instrument's old time, read before the new one is
    // written.
    EXPECT_EQ(ui.shownTime, 0x00038D7EA4C68000);
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{utilities_text::kTimeSet});
    std::vector<uint8_t> bytes = instrument->VariableBytes("Time");
    ASSERT_EQ(bytes.size(), 8u);
    int64_t sent = 0;
    // A plain copy of the bytes matches because the host stores its integers lowest byte first, as
    // the variable does.
    std::memcpy(&sent, bytes.data(), 8);
    EXPECT_GE(sent, before);
    EXPECT_LE(sent, GetTimeUs());
}

// The variable has the same leading 13 as in kConnectorInstrument, but only four value bytes
// follow where a time has eight.
TEST_F(ConnectorTest, ATimeReplyOfFourBytesCannotBeRead) {
    ASSERT_NO_FATAL_FAILURE(
        Start("rate 57600\ntext 2 Rio-0042\nversion 412\nvar Time 13 01 02 03 04\n",
              kScanLinkChosenPort, 57600));
    ASSERT_TRUE(connector.Connect(false));
    connector.SetSystemTime();
    // The only closing message: after an unreadable time the procedure ends and does not go on to
    // report the clock as set.
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{utilities_text::kTimeNotRead});
    ASSERT_FALSE(errors.texts.empty());
    EXPECT_EQ(errors.texts.back(), "Invalid time format");
    EXPECT_EQ(ui.shownTime, 0);
}

// ---- the radio link -------------------------------------------------------------------------

TEST(RadioAddress, TextsParseAsHexAddressAtDecimalChannel) {
    // The address may carry 0x or not and must fit 16 bits, so the five digits of 12345 are
    // refused. The channel is decimal: the 12 in "0x00FF@12" is twelve, not 0x12. A missing part,
    // a character after the channel or a digit that is not hexadecimal makes the whole text
    // invalid.
    struct Case {
        const char* text;
        bool ok;
        uint16_t address, channel;
    } cases[] = {
        {"1A2B@7", true, 0x1A2B, 7}, {"0x00FF@12", true, 0x00FF, 12}, {"1A2B", false, 0, 0},
        {"@7", false, 0, 0},         {"1A2B@", false, 0, 0},          {"12345@1", false, 0, 0},
        {"1A2B@7x", false, 0, 0},    {"G1@1", false, 0, 0},
    };
    for (const Case& c : cases) {
        uint16_t a = 0, ch = 0;
        EXPECT_EQ(ParseRadioAddress(c.text, &a, &ch), c.ok) << c.text;
        // The outputs are compared only after a success; what they hold after a failed parse is
        // left open.
        if (c.ok) {
            EXPECT_EQ(a, c.address) << c.text;
            EXPECT_EQ(ch, c.channel) << c.text;
        }
    }
}

TEST_F(ConnectorTest, ARadioLinkOpensWithTheAddressAndTakesThePowerWithoutSending) {
    ASSERT_NO_FATAL_FAILURE(Start("rate 57600\nradio-link 5\n" + std::string(kConnectorInstrument),
                                  kScanLinkRadioModem, 57600, "1A2B@7"));
    ASSERT_TRUE(connector.Connect(false));
    const auto opened = StatusOf(kZcpStatus_Command22);
    ASSERT_EQ(opened.size(), 1u);
    // Two 16-bit values, each lowest byte first: address 0x1A2B becomes 2B 1A, and channel 7
    // becomes 07 00.
    EXPECT_EQ(opened[0].payload, (std::vector<uint8_t>{0x2B, 0x1A, 0x07, 0x00}));
    // Level 5 counts as Medium, and nothing went to the instrument for it.
    EXPECT_EQ(session.RadioPower(), InstrumentSession::kPowerMedium);
    EXPECT_TRUE(StatusOf(kZcpStatus_SetState).empty());
    EXPECT_TRUE(connector.KeepAliveStarted());
    ASSERT_TRUE(connector.ProbeSystem());
    EXPECT_TRUE(connector.PowerButtonsEnabled());
    EXPECT_EQ(connector.CheckedPowerLevel(), InstrumentSession::kPowerMedium);
    // The serial connections above allow a firmware upgrade; over the radio link it stays
    // disabled, also after a good probe.
    EXPECT_FALSE(connector.FirmwareUpgradeEnabled());

    // Medium again sends nothing; Low sends 204 with 10.
    connector.SelectRadioPower(InstrumentSession::kPowerMedium);
    EXPECT_TRUE(StatusOf(kZcpStatus_SetState).empty());
    connector.SelectRadioPower(InstrumentSession::kPowerLow);
    const auto power = StatusOf(kZcpStatus_SetState);
    ASSERT_EQ(power.size(), 1u);
    EXPECT_EQ(power[0].payload, std::vector<uint8_t>{10});
    EXPECT_EQ(connector.CheckedPowerLevel(), InstrumentSession::kPowerLow);

    // Disconnect closes the radio link.
    connector.Disconnect();
    // Checked before TearDown, which calls Disconnect again.
    EXPECT_EQ(StatusOf(kZcpStatus_Close).size(), 1u);
}

TEST_F(ConnectorTest, ARadioAddressWithoutChannelFailsWithoutSending) {
    // The simulated radio is ready to link, so the failure can come only from the address, which
    // lacks the @ and the channel.
    ASSERT_NO_FATAL_FAILURE(Start("rate 57600\nradio-link 22\n" + std::string(kConnectorInstrument),
                                  kScanLinkRadioModem, 57600, "1A2B"));
    EXPECT_FALSE(connector.Connect(false));
    EXPECT_TRUE(StatusOf(kZcpStatus_Command22).empty());
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{utilities_text::kLinkFailed});
    EXPECT_FALSE(connector.PowerButtonsEnabled());
}

// ---- Bluetooth links -------------------------------------------------------------------------

class BtModemConnectTest : public ::testing::Test {
protected:
    // There is no instrument here, only a modem, so the tests reach as far as the dialling and the
    // state after it.
    void SetUp() override {
        ASSERT_TRUE(modem.Start());
        comPort = platform::RegisterComPortPath(modem.DevicePath());
        ASSERT_NE(comPort, 0);
        // Real replies come within milliseconds; the waits for the instrument variables
        // that nothing behind this modem answers pass quickly.
        session.Client().SetClock(&clock);
    }
    // Disconnect runs with the stepping clock still attached, so that any wait in it stays short.
    // The modem must be running until then.
    void TearDown() override {
        connector.Disconnect();
        session.Client().SetClock(nullptr);
        modem.Stop();
        platform::UnregisterComPort(comPort);
    }
    // Puts a Bluetooth entry for the modem's port into the front end; the address is that of the
    // remote device to dial.
    void Choose(const std::string& address) {
        auto entry = std::make_unique<ScanTableEntry>();
        entry->linkKind = kScanLinkBluetooth;
        entry->port = comPort;
        entry->baud = 57600;
        entry->address = address;
        ui.device = std::move(entry);
    }

    // The modem knows one remote device. Dialling another address fails, which the second test
    // below uses.
    sim::SimBtModem modem{{{"0001950A1B2C", "VexBT:TQ-Rio 0042", "SN4242"}}};
    uint16_t comPort = 0;
    SteppingWaitClock clock{50};
    RecordingEvents errors;
    FakeFrontEnd ui;
    UtilitiesSettings settings;
    InstrumentSession session{&errors};
    InstrumentConnector connector{session, settings, ui, &errors};
};

TEST_F(BtModemConnectTest, TheModemIsPutIntoMasterModeAndDialsTheChosenAddress) {
    Choose("0001950A1B2C");
    ASSERT_TRUE(connector.Connect(false));
    const std::vector<std::string> commands = modem.Commands();
    // Searched for anywhere in the list, since other setup commands may stand around it; the dial
    // command, in contrast, has to be the last one sent.
    EXPECT_NE(std::find(commands.begin(), commands.end(), "AT+BTMODE,0"), commands.end());
    EXPECT_EQ(commands.back(), "ATD0001950A1B2C");
    EXPECT_TRUE(connector.FirmwareUpgradeEnabled());
    EXPECT_TRUE(ui.finals.empty());
    // With Null as the fallback, a setting that was never stored would fail the type check.
    const VexLib::Variant bt =
        settings.Root().GetNode("Connection").PeekValue("UseBlueTooth", VexLib::Variant::Null());
    EXPECT_EQ(bt.Type(), VexLib::Variant::Bool(true).Type());
    EXPECT_TRUE(bt.ToInt64() != 0);
}

TEST_F(BtModemConnectTest, AFailedDialOnTheFirstConnectionFails) {
    // Not an address the modem knows. The failed dial ends with kNoSystemFound, whereas a radio
    // link that cannot be opened ends with kLinkFailed.
    Choose("0001950AFFFF");
    EXPECT_FALSE(connector.Connect(false));
    EXPECT_EQ(ui.finals, std::vector<uint32_t>{utilities_text::kNoSystemFound});
    EXPECT_FALSE(connector.FirmwareUpgradeEnabled());
}

// Keeps the serial instrument of the base class and adds a second one behind TCP. Their scripts
// carry different texts, so a probe's answer shows which link it came over.
class SocketConnectTest : public ConnectorTest {
protected:
    void StartServer(const std::string& script) {
        std::string reason;
        ASSERT_TRUE(tcpConfig.ApplyScript(script, &reason)) << reason;
        server = std::make_unique<sim::SimTcpServer>(tcpConfig);
        ASSERT_TRUE(server->Start());
        // Points the connector at the local server's port, so a TCP connection stands in for the
        // Bluetooth socket.
        connector.SetSocketEndpoint(kSocketFamilyTcp, server->Port(), "127.0.0.1");
    }
    void TearDown() override {
        // The base class disconnects first, while the server is still there to take part.
        ConnectorTest::TearDown();
        if (server) server->Stop();
    }
    sim::SimConfig tcpConfig;
    std::unique_ptr<sim::SimTcpServer> server;
};

TEST_F(SocketConnectTest, ASocketToTheInstrumentCarriesTheSessionUntilTheNextConnection) {
    ASSERT_NO_FATAL_FAILURE(
        Start("rate 57600\n" + std::string(kConnectorInstrument), kScanLinkBluetoothDirect, 57600));
    ASSERT_NO_FATAL_FAILURE(StartServer("text 2 TQ\ntext 3 Over-Socket\nversion 412\n"));
    ASSERT_TRUE(connector.Connect(false));
    EXPECT_TRUE(session.OverSocket());
    // Compares addresses: the session must use this very stream, not just one that behaves alike.
    EXPECT_EQ(session.LinkStream(), &session.BtSocket());
    EXPECT_TRUE(connector.FirmwareUpgradeEnabled());
    ASSERT_TRUE(connector.ProbeSystem());
    // The list counts from zero while the script counts from one, so texts[2] is "text 3" of the
    // server's script.
    EXPECT_EQ(session.SystemInfo().texts[2], "Over-Socket");

    // A serial connection afterwards runs over the port, not the old socket.
    ui.device->linkKind = kScanLinkChosenPort;
    // There is no Disconnect before this, so Connect itself has to let go of the old socket.
    ASSERT_TRUE(connector.Connect(false));
    EXPECT_FALSE(session.OverSocket());
    EXPECT_EQ(session.LinkStream(), session.Port());
    ASSERT_TRUE(connector.ProbeSystem());
    // "Rio-0042" is text 2 of the serial instrument, while the server's text 2 is "TQ". The answer
    // therefore came over the port.
    EXPECT_EQ(session.SystemInfo().texts[1], "Rio-0042");
}

TEST_F(SocketConnectTest, ASocketToARadioBridgeOpensTheRadioLinkThroughIt) {
    ASSERT_NO_FATAL_FAILURE(Start("rate 57600\n" + std::string(kConnectorInstrument),
                                  kScanLinkBluetoothBridge, 57600, "0042@3"));
    ASSERT_NO_FATAL_FAILURE(StartServer("radio-link 22\ntext 2 TQ\nversion 412\n"));
    ASSERT_TRUE(connector.Connect(false));
    EXPECT_TRUE(session.OverSocket());
    EXPECT_FALSE(connector.FirmwareUpgradeEnabled());
    // The simulated level 22 counts as High, where the serial radio test's level 5 counts as
    // Medium.
    EXPECT_EQ(session.RadioPower(), InstrumentSession::kPowerHigh);
    bool opened = false;
    // The commands are read from the server's instrument, not the serial one, as the link has to
    // be opened through the socket. Address 0042 and channel 3 become 42 00 03 00.
    for (const auto& c : server->Instrument().StatusCommands())
        if (c.subtype == kZcpStatus_Command22)
            opened = c.payload == std::vector<uint8_t>{0x42, 0x00, 0x03, 0x00};
    EXPECT_TRUE(opened);
    // No bridge answers: the connection fails with the link message.
    server->Stop();
    ASSERT_TRUE(server->Start());
    // Relies on nothing listening at local port 1, so the connection is refused although the
    // server itself is running again.
    connector.SetSocketEndpoint(kSocketFamilyTcp, 1, "127.0.0.1");
    EXPECT_FALSE(connector.Connect(false));
    EXPECT_EQ(ui.finals.back(), utilities_text::kLinkFailed);
    // The failed attempt must not leave the session believing that it still runs over a socket.
    EXPECT_FALSE(session.OverSocket());
}

// ---- the command layer -------------------------------------------------------------------------

TEST_F(ConnectorTest, AsciiCommandsNeedAnOkReplyExceptTheResetAndAccessLines) {
    ASSERT_NO_FATAL_FAILURE(
        Start("rate 57600\nascii-reply ERR 12\n" + std::string(kConnectorInstrument),
              kScanLinkChosenPort, 57600));
    ASSERT_TRUE(connector.Connect(false));
    SystemConnection& connection = session.Connection();
    std::string reply;
    EXPECT_FALSE(connection.SendAsciiCommand("runtimeCfg.autoSavecfg=0\r", &reply, &errors));
    // The reply text is handed out even when the command counts as failed, so a caller can show
    // what the instrument said.
    EXPECT_EQ(reply, "ERR 12");
    // Succeeds although the instrument answers this line with ERR 12 too. The next call shows that
    // upper and lower case make no difference to the exception.
    EXPECT_TRUE(connection.SendAsciiCommand("resetCfg\r", &reply, &errors));
    EXPECT_TRUE(connection.SendAsciiCommand("RESETCFG\r", &reply, &errors));
    // Each went out as one line (the reader's line end is not part of the text).
    EXPECT_EQ(instrument->AsciiLines(),
              (std::vector<std::string>{"runtimeCfg.autoSavecfg=0", "resetCfg", "RESETCFG"}));
}

}  // namespace
}  // namespace tessaro
