// The BlueZ daemon's device list as GetManagedObjects answers it, built with sd-bus on a
// bus object that is only started (over a socket pair, no daemon), sealed and read back.
#include "link/bt_bluez_paired.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tessaro {
namespace {

// One row of the daemon's answer as Reply writes it. Only the name may be null, and then the
// property is left out instead of being sent empty.
struct PairedTestDevice {
    const char* path;
    const char* address;
    const char* name;  // null: no Name property
    const char* alias;
    // An int, since sd-bus takes the value of a "b" property as an int from its variable
    // arguments.
    int paired;
};

// Gives each test a bus to create messages on. sd-bus refuses to create a message on a bus that
// was never started, so SetUp starts one although nothing is ever sent.
class PairedReplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
        ASSERT_GE(sd_bus_new(&bus_), 0);
        // A socket carries both directions, so the same descriptor serves as input and output.
        // From here on the bus owns it.
        ASSERT_GE(sd_bus_set_fd(bus_, fds_[0], fds_[0]), 0);
        ASSERT_GE(sd_bus_start(bus_), 0);
    }
    void TearDown() override {
        // The message goes before its bus. Both calls accept null, so this also works when SetUp
        // stopped early or a test made no message.
        sd_bus_message_unref(reply_);
        sd_bus_close_unref(bus_);  // closes fds_[0]; nothing to flush to a peer that never answered
        ::close(fds_[1]);
    }
    // A reply holding an adapter object and the devices, each with a further interface
    // and properties the reader passes over.
    sd_bus_message* Reply(const std::vector<PairedTestDevice>& devices) {
        // A method call is used as the carrier, because a real method return can only be made from
        // a received call.
        sd_bus_message* m = nullptr;
        EXPECT_GE(sd_bus_message_new_method_call(bus_, &m, "org.bluez", "/",
                                                 "org.freedesktop.DBus.ObjectManager",
                                                 "GetManagedObjects"),
                  0);
        // The nesting is object path, then interface name, then property name with a variant. Each
        // level is an array of dictionary entries, so each needs one container for the array and
        // one for the entry.
        EXPECT_GE(sd_bus_message_open_container(m, 'a', "{oa{sa{sv}}}"), 0);
        // Each 1 is an array length: one interface with one property.
        EXPECT_GE(
            sd_bus_message_append(m, "{oa{sa{sv}}}", "/org/bluez/hci0", 1, "org.bluez.Adapter1", 1,
                                  "Address", "s", "00:1A:7D:DA:71:13"),
            0);
        for (const PairedTestDevice& d : devices) {
            EXPECT_GE(sd_bus_message_open_container(m, 'e', "oa{sa{sv}}"), 0);
            EXPECT_GE(sd_bus_message_append(m, "o", d.path), 0);
            EXPECT_GE(sd_bus_message_open_container(m, 'a', "{sa{sv}}"), 0);
            // The length 0 gives this interface an empty property array.
            EXPECT_GE(sd_bus_message_append(m, "{sa{sv}}", "org.freedesktop.DBus.Properties", 0),
                      0);
            EXPECT_GE(sd_bus_message_open_container(m, 'e', "sa{sv}"), 0);
            EXPECT_GE(sd_bus_message_append(m, "s", "org.bluez.Device1"), 0);
            EXPECT_GE(sd_bus_message_open_container(m, 'a', "{sv}"), 0);
            EXPECT_GE(sd_bus_message_append(m, "{sv}", "Address", "s", d.address), 0);
            if (d.name) {
                EXPECT_GE(sd_bus_message_append(m, "{sv}", "Name", "s", d.name), 0);
            }
            EXPECT_GE(sd_bus_message_append(m, "{sv}", "Alias", "s", d.alias), 0);
            EXPECT_GE(sd_bus_message_append(m, "{sv}", "RSSI", "n", int16_t(-60)), 0);
            EXPECT_GE(sd_bus_message_append(m, "{sv}", "Paired", "b", d.paired), 0);
            // Closes from the inside out: the property array, the interface entry, the interface
            // array and the object entry.
            EXPECT_GE(sd_bus_message_close_container(m), 0);
            EXPECT_GE(sd_bus_message_close_container(m), 0);
            EXPECT_GE(sd_bus_message_close_container(m), 0);
            EXPECT_GE(sd_bus_message_close_container(m), 0);
        }
        EXPECT_GE(sd_bus_message_close_container(m), 0);
        // A message can be read only once it is sealed; the 1 is its cookie. The rewind then puts
        // the read position at the start of the body.
        EXPECT_GE(sd_bus_message_seal(m, 1, 0), 0);
        EXPECT_GE(sd_bus_message_rewind(m, 1), 0);
        // The fixture keeps one message for TearDown to release, so a test calls Reply once at
        // most.
        reply_ = m;
        return m;
    }

    int fds_[2] = {-1, -1};
    sd_bus* bus_ = nullptr;
    sd_bus_message* reply_ = nullptr;
};

TEST_F(PairedReplyTest, PairedDevicesAreListedByNameOrAliasAndThePrefixApplies) {
    sd_bus_message* m =
        Reply({{"/org/bluez/hci0/dev_1", "00:01:95:0A:1B:2C", "VexBT:TQ-Rio 0042", "x", 1},
               {"/org/bluez/hci0/dev_2", "00:01:95:0A:1B:2D", "VexBT:TQ-Near 0043", "y", 0},
               {"/org/bluez/hci0/dev_3", "00:01:95:0A:1B:2E", nullptr, "vexbt:TQ-Alias 0044", 1},
               {"/org/bluez/hci0/dev_4", "AA:BB:CC:DD:EE:FF", "Headset", "Headset", 1}});
    std::vector<BtRawDevice> out;
    ASSERT_GE(ReadBlueZManagedObjects(m, "VexBT:", out), 0);
    ASSERT_EQ(out.size(), 2u);  // the unpaired one and the headset are left out
    EXPECT_EQ(out[0].name, "VexBT:TQ-Rio 0042");
    EXPECT_EQ(out[0].address, "00:01:95:0A:1B:2C");
    EXPECT_EQ(out[1].name, "vexbt:TQ-Alias 0044");  // no name: the alias, prefix case ignored

    // The first read moved the message's read position, so the second has to start from the
    // beginning again.
    ASSERT_GE(sd_bus_message_rewind(m, 1), 0);
    out.clear();
    // An empty prefix lets the headset in as well, while dev_2 stays out for being unpaired: 4 - 1
    // = 3.
    ASSERT_GE(ReadBlueZManagedObjects(m, "", out), 0);
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(PairedReplyTest, AReplyOfAnotherLayoutIsRefused) {
    sd_bus_message* m = nullptr;
    ASSERT_GE(
        sd_bus_message_new_method_call(bus_, &m, "org.bluez", "/",
                                       "org.freedesktop.DBus.ObjectManager", "GetManagedObjects"),
        0);
    // Stored before the next assertion, so that TearDown releases the message even if filling it
    // fails.
    reply_ = m;
    // An array of strings, with 1 as its length, where the reader expects an array of object
    // entries.
    ASSERT_GE(sd_bus_message_append(m, "as", 1, "not a device list"), 0);
    ASSERT_GE(sd_bus_message_seal(m, 1, 0), 0);
    ASSERT_GE(sd_bus_message_rewind(m, 1), 0);
    std::vector<BtRawDevice> out;
    EXPECT_LT(ReadBlueZManagedObjects(m, "", out), 0);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace tessaro
