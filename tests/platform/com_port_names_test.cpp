// Friendly names of serial ports: nothing is made up for what is not a known device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/serial/com_port_names.h"
#include "platform/serial/com_port_table.h"

namespace platform {

namespace {

TEST(ComPortNames, UnknownPortsAndPseudoTerminalsHaveNoFriendlyName) {
    EXPECT_EQ(SerialDeviceFriendlyName(""), "");
    EXPECT_EQ(SerialDeviceFriendlyName("/no/such/device"), "");
    EXPECT_EQ(SerialDeviceFriendlyName("/etc/hostname"), "");  // not a character device
    EXPECT_EQ(ComPortFriendlyName(64998), "");
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    char name[128];
    ASSERT_EQ(::ptsname_r(master, name, sizeof name), 0);
    EXPECT_EQ(SerialDeviceFriendlyName(name), "");
    ::close(master);
}

}  // namespace

}  // namespace platform
