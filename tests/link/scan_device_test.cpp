// Scan records: the parsing of reported names, copies, and the array rules.
#include <gtest/gtest.h>

#include "link/scan_device.h"

namespace tessaro {

namespace {

// A matching prefix, whatever its case, is cut off and gives class 1. The last word then becomes
// the key, and the text before the first hyphen the model: "A-B-C 7" yields "A", "B-C" and "7".
// With keep set, a name lacking the prefix stays whole in model.
TEST(ScanDevice, ParseDeviceNameTable) {
    struct {
        const char* prefix;
        const char* raw;
        bool keep;
        uint32_t cls;
        const char* model;
        const char* name;
        const char* key;
    } cases[] = {
        {"VexBT:", "VexBT:AB-Cd 8153", false, 1, "AB", "Cd", "8153"},
        {"VexBT:", "vexbt:AB-Cd 8153", false, 1, "AB", "Cd", "8153"},
        {"", "AB-8153", false, 0, "AB", "", "8153"},
        {"", "Alpha Beta Gamma", false, 0, "Alpha Beta", "", "Gamma"},
        {"", "Alpha", false, 0, "Alpha", "", ""},
        {"VexBT:", "VexBT:", false, 1, "", "", ""},
        {"VexBT:", "BV24-MODEM", true, 0, "BV24-MODEM", "", ""},
        {"VexBT:", "BV24-MODEM", false, 0, "BV24", "", "MODEM"},
        {"", "A-B-C 7", false, 0, "A", "B-C", "7"},
        {"", "TQ-Rio  Grande   0042", false, 0, "TQ", "Rio Grande", "0042"},
        {"", "", false, 0, "", "", ""},
    };
    for (const auto& c : cases) {
        ScanDevice d;
        d.rawName = c.raw;
        // Filled beforehand so that a part the parser does not find must be emptied, not left
        // over.
        d.model = d.name = d.key = "stale";
        ParseDeviceName(c.prefix, d, c.keep);
        EXPECT_EQ(d.deviceClass, c.cls) << c.raw;
        EXPECT_EQ(d.model, c.model) << c.raw;
        EXPECT_EQ(d.name, c.name) << c.raw;
        EXPECT_EQ(d.key, c.key) << c.raw;
    }
}

TEST(ScanDevice, EntriesCopyTheDeviceButNotItsExpiry) {
    ScanDevice d;
    d.linkKind = kScanLinkRadioModem;
    d.address = "0x0012@3";
    d.key = "K4X";
    d.eventKey = 0x1122334455667788ull;
    d.expiryFlag = 1;
    d.expiryTime = 99;
    // Building an entry from a device carries address and keys over but starts the expiry at zero.
    ScanTableEntry e(d);
    EXPECT_EQ(e.address, "0x0012@3");
    EXPECT_EQ(e.eventKey, d.eventKey);
    EXPECT_EQ(e.expiryFlag, 0u);
    EXPECT_EQ(e.expiryTime, 0u);
    EXPECT_TRUE(e.viaAddress.empty());
    ScanTableEntry copy = e;
    copy.Reset();
    EXPECT_TRUE(copy.address.empty());
    EXPECT_EQ(copy.linkKind, 0u);
}

TEST(ScanDevice, ArraysFindKeysAndRemoveRanges) {
    ScanDeviceArray list;
    for (const char* key : {"a1", "B2", "c3"}) {
        ScanDevice d;
        d.key = key;
        ASSERT_TRUE(list.Append(d));
    }
    // Keys are compared without regard to case, and a miss gives -1.
    EXPECT_EQ(FindByKey(list, "b2"), 1);
    EXPECT_EQ(FindByKey(list, "zz"), -1);
    EXPECT_FALSE(list.RemoveRange(-1, 1));
    // A count past the end is cut to what exists: from index 1 this removes "B2" and "c3". A
    // negative start is refused instead.
    EXPECT_TRUE(list.RemoveRange(1, 10));
    EXPECT_EQ(list.GetCount(), 1);
    ScanResults a, b;
    a.timeStamp = 5;
    a.finished = 1;
    a.devices.Assign(list);
    b.CopyFrom(a);
    EXPECT_EQ(b.devices.GetCount(), 1);
    EXPECT_EQ(b.devices[0].key, "a1");
    b.Clear();
    EXPECT_EQ(b.devices.GetCount(), 0);
    EXPECT_TRUE(TextEqualsNoCase("tq", "TQ"));
    // A trailing blank counts, so texts of different length never match.
    EXPECT_FALSE(TextEqualsNoCase("tq", "TQ "));
}

}  // namespace

}  // namespace tessaro
