// The GPS receiver set-up over a pseudo-terminal that stands for the instrument's GPS
// gate: which application a reply names, the detection dialogue and the sentences
// turned on for each application.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "dialogs/gps_receiver_setup.h"
#include "link/com_port_driver.h"
#include "tests/support/pty_pair.h"

namespace tessaro {
namespace {

TEST(GpsReceiverSetup, TheApplicationAReplyNames) {
    struct Case {
        const char* reply;
        uint32_t kind;
    };
    const Case cases[] = {
        {"$>JAPP,WAAS,LOCRTK\r\n", kGpsDifferential},  // the one named first decides
        {"$>JAPP,LOCRTK,WAAS\r\n", kGpsRtk},
        {"$>JAPP,LOCRTK\r\n", kGpsRtk},
        {"$>JAPP,WAAS,ATTITUDE\r\n", kGpsHeading},  // heading before everything
        {"$>JAPP,WAAS,AUTODIFF\r\n", kGpsAutoDifferential},
        {"$>JAPP,MFA\r\n", kGpsAutoDifferentialRtk},
        {"JAPP,WAAS\r\n", kGpsNone},  // no "$>"
        {"$>WA", kGpsNone},           // too short
        {"$>JAPP,OTHER\r\n", kGpsNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GpsReceiverSetup::ClassifyReply(c.reply), c.kind) << c.reply;
}

class GpsReceiverPtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(port.OpenByPath(pty.slavePath().c_str()));
        gps.AttachGate(&port, buffer, sizeof buffer);
    }
    void TearDown() override {
        gps.DetachGate();
        port.Close();
    }
    PtyPair pty;
    ComPortDriver port;
    uint8_t buffer[1024];
    GpsReceiverSetup gps;
};

TEST_F(GpsReceiverPtyTest, DetectsTheApplicationAndTurnsItsSentencesOn) {
    EXPECT_EQ(port.GetBaudRate(), GpsReceiverSetup::kRate);
    std::thread receiver([this] {
        // "$JOFF", then "$JAPP": the receiver answers the second.
        pty.Receive(std::string("$JOFF\r$JAPP\r").size(), 2000);
        pty.Send("$>JAPP,LOCRTK,WAAS\r\n");
    });
    EXPECT_EQ(gps.DetectApplication(), kGpsRtk);
    receiver.join();
    ASSERT_TRUE(gps.EnableMessages());
    const std::string sent = pty.Receive(64, 1000);
    EXPECT_EQ(sent, "$JASC,GPGGA,10\r$JASC,GPVTG,10\r$JASC,GPGSV,1\r$JASC,GPRMC,1\r");
}

TEST_F(GpsReceiverPtyTest, ASilentReceiverIsNone) {
    EXPECT_EQ(gps.DetectApplication(), kGpsNone);
    gps.DetachGate();
    EXPECT_FALSE(gps.EnableMessages());
}

}  // namespace
}  // namespace tessaro
