// The Bluetooth serial modem's AT dialogue against the simulated modem over a real
// pseudo-terminal.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/com_port_driver.h"
#include "platform/kernel/stopwatch.h"
#include "sim/sim_bt_modem.h"
#include "sim_fixture.h"
#include "zcp/bt_modem.h"

namespace tessaro {

namespace {

// Drives the modem client through its AT dialogue and checks both what each call answers and which
// commands the simulated modem recorded. Every test first calls Open, which starts the modem at
// one rate, sets the port to the same or another rate, and links port, reader, writer, client and
// modem object by pointer. The device list below is what the simulated modem can find or dial, and
// the status object collects the texts shown during a rate search. TearDown detaches the client
// before the port closes and the modem stops.
const std::vector<sim::SimBtDevice> kDevices = {
    {"0001950A1B2C", "VexBT:TQ-Rio 0042", "0042"},
    {"0001950A1B2D", "Headset 12", "12"},
    {"0001950A1B2E", "VexBT:TQ-Delta 0043", "0043"},
    {"0001950a1b2c", "VexBT:TQ-Echo 0044", "0044"},  // the first one again, other case
};

class StatusTexts final : public IStatusHandler {
public:
    bool IsAborted(uint32_t) override { return false; }
    void SetStatusText(const char* text) override { texts.push_back(text); }
    void SetProgress(uint32_t, uint32_t) override {}
    void ReportNumber(int32_t) override {}
    void SetDetailText(const char*) override {}
    IErrorHandler* GetErrorHandler() override { return nullptr; }
    void ShowMessageById(uint32_t, const char*, const char*, const char*, const char*, const char*) override {}
    std::vector<std::string> texts;  // the test's thread only
};

class BtModemSimTest : public ::testing::Test {
protected:
    // The rates are separate so that a test can begin with the two ends apart, as with 9600 and
    // 57600 in the rate search. An ASSERT in here only leaves this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void Open(uint32_t modemRate, uint32_t portRate) {
        modem = std::make_unique<sim::SimBtModem>(kDevices, modemRate);
        ASSERT_TRUE(modem->Start());
        ASSERT_TRUE(port.OpenByPath(modem->DevicePath().c_str()));
        port.SetBaudRate(portRate);
        reader.Attach(&port, 16399);
        writer.Attach(&port);
        client.Attach(&reader, &writer);
        bt.Attach(&port, &client, &status);
        bt.SetCommandModeWait(150);
    }
    void TearDown() override {
        client.Attach(nullptr, nullptr);
        port.Close();
        if (modem) modem->Stop();
    }

    // Members are destroyed in reverse order, so the modem object and client go before the reader,
    // writer and port they were given pointers to.
    std::unique_ptr<sim::SimBtModem> modem;
    ComPortDriver port;
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    StatusTexts status;
    BtModem bt;
};

TEST_F(BtModemSimTest, DialogueTable) {
    ASSERT_NO_FATAL_FAILURE(Open(57600, 57600));
    struct Step {
        const char* what;
        std::function<bool()> run;
        bool ok;
        std::vector<std::string> sent;
    };
    // The steps share one modem and depend on their order: the connection made by the dial is what
    // the next step queries and the hang-up ends. An empty list means that the modem recorded
    // nothing, as for the two addresses refused before sending.
    const std::vector<Step> steps = {
        {"probe", [&] { return bt.Probe(); }, true, {"+++", "AT+BTINFO?"}},
        {"reset", [&] { return bt.Reset(); }, true, {"ATZ"}},
        {"dial refuses a command in the address", [&] { return bt.Dial("0001950A1B2C;ATZ"); }, false, {}},
        {"dial refuses a name", [&] { return bt.Dial("VexBT:TQ"); }, false, {}},
        {"dial an address", [&] { return bt.Dial("0001950A1B2E"); }, true, {"ATD0001950A1B2E"}},
        {"connected after the dial", [&] { return bt.QueryInfo() && bt.Connected(); }, true, {"AT+BTINFO?"}},
        {"hang up", [&] { return bt.HangUp() && !bt.Connected(); }, true, {"ath"}},
        {"dial an unknown address", [&] { return bt.Dial("0001950A1B99"); }, false, {"ATD0001950A1B99"}},
        {"quick command mode at the right rate", [&] { return bt.TryBaud(57600); }, true, {"+++", "AT+BTINFO?"}},
        {"quick command mode at a wrong rate", [&] { return bt.TryBaud(115200); }, false, {}},
    };
    for (const Step& step : steps) {
        port.SetBaudRate(57600);
        // The modem's log grows through the whole test, so this count marks where the step's own
        // commands begin. The probe leaves two entries, so the reset starts at index 2 and its
        // slice holds only ATZ.
        const size_t before = modem->Commands().size();
        EXPECT_EQ(step.run(), step.ok) << step.what;
        // Both ends of the slice must come from this one copy.
        const std::vector<std::string> all = modem->Commands();
        EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), step.sent) << step.what;
    }
    // The dial to this address failed, yet it is the one remembered: the address is kept without a
    // connection.
    EXPECT_EQ(bt.LastAddress(), "0001950A1B99");
    // The last step tried 115200, so the port is set to the modem's 57600 again before dialling.
    port.SetBaudRate(57600);
    EXPECT_TRUE(bt.Dial(""));  // the modem's default device; the stored address is cleared
    EXPECT_EQ(bt.LastAddress(), "");
}

TEST_F(BtModemSimTest, ErrorToTheEscapeCountsAsCommandMode) {
    ASSERT_NO_FATAL_FAILURE(Open(57600, 57600));
    modem->SetErrorOnEscape(true);
    EXPECT_TRUE(bt.EnterCommandMode());
    // A silent modem still records what it receives, which is how the count below can show the
    // repeated attempts.
    modem->SetSilent(true);
    EXPECT_FALSE(bt.EnterCommandMode());
    EXPECT_EQ(modem->Commands().size(), 4u);  // one, then three attempts
}

TEST_F(BtModemSimTest, InquiryListsEachInstrumentOnce) {
    ASSERT_NO_FATAL_FAILURE(Open(57600, 57600));
    BtDeviceList list;
    ASSERT_TRUE(bt.StartInquiry(list, false));
    platform::Stopwatch watch;
    while (bt.PollInquiry(list)) {
        // Ends the test after 3 s if the inquiry never completes.
        ASSERT_LT(watch.ElapsedMs(), 3000u);
        platform::SleepMs(1);
    }
    // Four devices give two entries: the headset is left out, and the fourth repeats the first
    // address in lower case, so the earlier Rio entry stands.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].address, "0001950A1B2C");
    EXPECT_EQ(list[0].name, "TQ-Rio");
    EXPECT_EQ(list[0].key, "0042");
    EXPECT_EQ(list[1].reportedName, "VexBT:TQ-Delta 0043");
    EXPECT_EQ(modem->Commands(), (std::vector<std::string>{"ATS24=15", "AT+BTINQ?"}));
}

TEST_F(BtModemSimTest, DialLastTakesAddressAndSerial) {
    ASSERT_NO_FATAL_FAILURE(Open(57600, 57600));
    BtDeviceEntry entry;
    ASSERT_TRUE(bt.DialLast(entry));
    EXPECT_EQ(entry.address, "0001950a1b2c");
    EXPECT_EQ(entry.key, "0044");
    EXPECT_TRUE(bt.Connected());
}

TEST_F(BtModemSimTest, RateSearchSkipsThePresentRateAndShowsEachTry) {
    ASSERT_NO_FATAL_FAILURE(Open(9600, 57600));
    ASSERT_TRUE(bt.FindBaudRate(false, 0));
    EXPECT_EQ(port.GetBaudRate(), 9600u);
    // The port's present 57600 is missing from the texts, and the search ends at 9600, where the
    // modem answers.
    EXPECT_EQ(status.texts, (std::vector<std::string>{"Connecting to modem @115200...", "Connecting to modem @230400...",
                                                      "Connecting to modem @9600..."}));
}

TEST_F(BtModemSimTest, FailedRateSearchRestoresThePortRate) {
    ASSERT_NO_FATAL_FAILURE(Open(57600, 57600));
    modem->SetSilent(true);
    EXPECT_FALSE(bt.FindBaudRate(false, 0));
    EXPECT_EQ(port.GetBaudRate(), 57600u);
}

TEST_F(BtModemSimTest, SetModemBaudMovesModemAndPort) {
    ASSERT_NO_FATAL_FAILURE(Open(57600, 57600));
    ASSERT_TRUE(bt.Configure(115200));
    EXPECT_EQ(modem->Rate(), 115200u);
    EXPECT_EQ(port.GetBaudRate(), 115200u);
}

}  // namespace

}  // namespace tessaro
