// The inquiry-line parser of the Bluetooth serial modem.
#include <gtest/gtest.h>

#include "link/bt_device.h"

namespace tessaro {

namespace {

// The address ends at the first comma and empty fields are passed over. The prefix matches in
// either case and is dropped with the blanks after it. The last space then splits name from key,
// so "TQ-Rio Grande 0042" gives "TQ-Rio Grande" and "0042". A name without a key, or of an unknown
// kind, is refused.
TEST(BtDevice, ParseInquiryLineTable) {
    struct {
        const char* line;
        bool ok;
        const char* address;
        const char* name;
        const char* key;
        // The name as the modem sent it, prefix and inner blanks included.
        const char* reported;
    } cases[] = {
        {"0001950A1B2C,VexBT:TQ-Rio 0042,1F00", true, "0001950A1B2C", "TQ-Rio", "0042", "VexBT:TQ-Rio 0042"},
        {"  0001950A1B2C,vexbt: \tTQ-Rio Grande 0042\r\n", true, "0001950A1B2C", "TQ-Rio Grande", "0042",
         "vexbt: \tTQ-Rio Grande 0042"},
        {"0001950A1B2D,ADP-Bridge 77", true, "0001950A1B2D", "ADP-Bridge", "77", "ADP-Bridge 77"},
        {"0001950A1B2C,,VexBT:TQ-Rio 0042", true, "0001950A1B2C", "TQ-Rio", "0042", "VexBT:TQ-Rio 0042"},
        {"0001950A1B2C,VexBT:Single", false, "", "", "", ""},
        {"0001950A1B2C,Headset 12", false, "", "", "", ""},
        {"0001950A1B2C", false, "", "", "", ""},
        {"OK", false, "", "", "", ""},
        {"", false, "", "", "", ""},
        {",,,", false, "", "", "", ""},
    };
    for (const auto& c : cases) {
        BtDeviceEntry e;
        ASSERT_EQ(ParseInquiryLine(c.line, e), c.ok) << c.line;
        // A refused line promises nothing about the entry, so its fields are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(e.address, c.address) << c.line;
        EXPECT_EQ(e.name, c.name) << c.line;
        EXPECT_EQ(e.key, c.key) << c.line;
        EXPECT_EQ(e.reportedName, c.reported) << c.line;
    }
}

TEST(BtDevice, SameAddressIsListedOnce) {
    BtDeviceList list;
    BtDeviceEntry a{"0001950A1B2C", "TQ-Rio", "0042", "VexBT:TQ-Rio 0042"};
    // The address of a in lower case with another name and key: it is still refused, so the
    // address alone decides and its case does not matter.
    BtDeviceEntry b{"0001950a1b2c", "TQ-Other", "0043", "VexBT:TQ-Other 0043"};
    BtDeviceEntry c{"0001950A1B2D", "TQ-Third", "0044", "VexBT:TQ-Third 0044"};
    EXPECT_TRUE(AppendIfNewAddress(list, a));
    EXPECT_TRUE(AppendIfNewAddress(list, c));
    EXPECT_FALSE(AppendIfNewAddress(list, b));
    EXPECT_FALSE(AppendIfNewAddress(list, c));
    EXPECT_EQ(list.size(), 2u);
}

}  // namespace

}  // namespace tessaro
