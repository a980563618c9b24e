// Choosing the instrument a session window connects to, the same for both programs: a
// port chosen by hand, the system list after it or alone, and a cancelled dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ui/session_link.h"
#include "app/ui/session_window.h"

namespace tessaro {
namespace {

// Answers the two choice dialogs from a script and records what the list was asked.
class ScriptedChoiceFrontEnd final : public ISessionFrontEnd {
public:
    // The status calls do nothing and StatusCancelled says no, so the outcome depends on the two
    // choice dialogs below.
    void ShowStatusById(uint32_t, bool) override {}
    void ShowStatusText(const std::string&) override {}
    void HideStatus(bool) override {}
    void FinishStatusById(uint32_t) override {}
    bool StatusCancelled() override { return false; }
    void Inform(uint32_t, uint32_t, bool, const std::string&) override {}
    bool SelectPortManually(int16_t* port, bool* btModem, bool* listNext) override {
        // The outputs are filled even when the dialog reports a cancel, so a caller that ignored
        // the result would take port 7 and be caught.
        ++portDialogs;
        *port = manualPort;
        *btModem = manualBtModem;
        *listNext = listAfterPort;
        return portOk;
    }
    bool SelectSystem(const ScanRequest& request, const std::string& preset,
                      ScanTableEntry& chosen) override {
        ++systemDialogs;
        listFlags = request.flags;
        listFilter = request.nameFilter1;
        listRadioPort = request.presetRadioPort;
        listPreset = preset;
        // The entry is handed over on a cancel too. The cancel cases list port 9 and expect 5 or
        // 7, so using it after a false result would show.
        chosen = listed;
        return systemOk;
    }
    bool SelectBtDevice(BtModem&, std::string*) override { return false; }

    int16_t manualPort = 7;
    bool manualBtModem = false;
    bool listAfterPort = false;
    bool portOk = true;
    bool systemOk = true;
    ScanTableEntry listed;
    int portDialogs = 0;
    int systemDialogs = 0;
    uint8_t listFlags = 0;
    std::string listFilter;
    uint16_t listRadioPort = 0;
    std::string listPreset;
};

ScanTableEntry Entry(uint16_t port, uint32_t kind, uint32_t baud) {
    ScanTableEntry e;
    e.port = port;
    e.linkKind = kind;
    e.baud = baud;
    return e;
}

TEST(SessionLinkChoice, AutomaticAsksTheListWithTheStoredPortAndTakesItsEntry) {
    ScriptedChoiceFrontEnd ui;
    ui.listed = Entry(3, kScanLinkRadioModem, 115200);
    // Differs from the listed entry in port, link kind and rate, so each match below proves that
    // the list's answer was taken.
    ScanTableEntry link = Entry(1, kScanLinkSerialPort, 9600);
    ASSERT_TRUE(ChooseSessionLink(ui, "3", false, link));
    EXPECT_EQ(ui.portDialogs, 0);
    // An automatic search sets the bits 1, 2 and 4; after a port chosen by hand the next test
    // finds just 4.
    EXPECT_EQ(ui.listFlags, 7);
    EXPECT_EQ(ui.listFilter, "TQ");
    EXPECT_EQ(ui.listPreset, "3");
    EXPECT_EQ(link.port, 3);
    EXPECT_EQ(link.linkKind, uint32_t(kScanLinkRadioModem));
    EXPECT_EQ(link.baud, 115200u);
}

TEST(SessionLinkChoice, AManualPortIsTheLinkAtTheManualRateOrNarrowsTheListAfterIt) {
    ScriptedChoiceFrontEnd ui;
    ui.manualPort = 12;
    ui.manualBtModem = true;
    ScanTableEntry link = Entry(1, kScanLinkRadioModem, 9600);
    // An address left from an earlier link, there to show that a manual choice does not carry it
    // over.
    link.address = "0x0001,1";
    ASSERT_TRUE(ChooseSessionLink(ui, "-1", true, link));
    EXPECT_EQ(ui.systemDialogs, 0);
    EXPECT_EQ(link.port, 12);
    EXPECT_EQ(link.linkKind, uint32_t(kScanLinkBluetooth));
    EXPECT_EQ(link.baud, kSessionManualBaud);
    EXPECT_TRUE(link.address.empty()) << "the entry starts afresh";

    // The same script answers port 12 again, but now the list is asked after it. The port narrows
    // the list through presetRadioPort, and the list's rate of 460800 replaces the manual one.
    ui.listAfterPort = true;
    ui.listed = Entry(12, kScanLinkSerialPort, 460800);
    ASSERT_TRUE(ChooseSessionLink(ui, "-1", true, link));
    EXPECT_EQ(ui.listFlags, 4);
    EXPECT_EQ(ui.listRadioPort, 12);
    EXPECT_EQ(link.baud, 460800u);
}

TEST(SessionLinkChoice, ACancelledDialogKeepsTheLinkOrThePortChosenBeforeIt) {
    struct Case {
        const char* legend;
        bool manual, portOk, systemOk;
        uint16_t port;
        uint32_t baud;
    };
    // The link starts as port 5 at 19200 in each case. A cancelled port dialog leaves that alone.
    // Once port 7 is accepted it is already stored with the manual rate, so cancelling the list
    // afterwards still returns false but keeps port 7.
    const Case cases[] = {
        {"the port dialog cancelled", true, false, true, 5, 19200},
        {"the list cancelled after a port", true, true, false, 7, kSessionManualBaud},
        {"the list cancelled", false, true, false, 5, 19200},
    };
    for (const Case& c : cases) {
        ScriptedChoiceFrontEnd ui;
        ui.listAfterPort = true;
        ui.portOk = c.portOk;
        ui.systemOk = c.systemOk;
        ui.listed = Entry(9, kScanLinkSerialPort, 57600);
        ScanTableEntry link = Entry(5, kScanLinkRadioModem, 19200);
        EXPECT_FALSE(ChooseSessionLink(ui, "5", c.manual, link)) << c.legend;
        EXPECT_EQ(link.port, c.port) << c.legend;
        EXPECT_EQ(link.baud, c.baud) << c.legend;
    }
}

}  // namespace
}  // namespace tessaro
