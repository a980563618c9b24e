// Bluetooth devices found by a Bluetooth serial modem's inquiry, and the parsing of the
// modem's inquiry lines ("<address>,<reported name>,..."). Plain data, no locks.
#pragma once

#include <string>
#include <vector>

namespace tessaro {

struct BtDeviceEntry {
    std::string address;
    std::string name;          // the reported name without its prefix and its last word
    std::string key;           // the last word of the reported name (the serial number)
    std::string reportedName;  // the whole name as the modem gave it
};

using BtDeviceList = std::vector<BtDeviceEntry>;

// Parses one inquiry line. Only names beginning with "VexBT:" (prefix dropped) or
// "ADP-" (kept whole) with at least two words give an entry.
bool ParseInquiryLine(const std::string& line, BtDeviceEntry& entry);

// Appends the entry unless an entry with the same address (ASCII case ignored) is listed.
bool AppendIfNewAddress(BtDeviceList& list, const BtDeviceEntry& entry);

// Removes blanks, tabs, CR and LF from both ends.
std::string TrimLine(const std::string& text);

}  // namespace tessaro
