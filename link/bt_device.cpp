/*
 * Turns a modem's inquiry line into a device entry and collects entries without repeating an
 * address. Parsing splits at commas first, then splits the accepted name at blanks to separate the
 * key from the name.
 */
#include "link/bt_device.h"

#include "link/scan_device.h"

namespace tessaro {

namespace {

std::vector<std::string> Split(const std::string& text, char delimiter) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= text.size()) {
        size_t j = text.find(delimiter, i);
        if (j == std::string::npos) j = text.size();
        // Positions therefore count non-empty pieces, and a run of blanks between words acts as
        // one separator.
        if (j > i) parts.push_back(text.substr(i, j - i));  // empty pieces are dropped
        i = j + 1;
    }
    return parts;
}

std::string Trim(const std::string& text, const char* set) {
    const size_t first = text.find_first_not_of(set);
    // Text made up entirely of characters from the set gives an empty string.
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(set);
    return text.substr(first, last - first + 1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && TextEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::string TrimLine(const std::string& text) { return Trim(text, " \t\r\n"); }

bool ParseInquiryLine(const std::string& line, BtDeviceEntry& entry) {
    const std::vector<std::string> fields = Split(TrimLine(line), ',');
    if (fields.size() < 2) return false;
    std::string text;
    if (StartsWithNoCase(fields[1], kInstrumentBtPrefix)) {
        // For example, "VexBT:River 5 1234" leaves "River 5 1234", which gives the name "River 5"
        // and the key "1234".
        text = Trim(fields[1].substr(std::string(kInstrumentBtPrefix).size()), " \t");
    } else if (StartsWithNoCase(fields[1], "ADP-")) {
        text = fields[1];
    } else {
        return false;
    }
    const std::vector<std::string> words = Split(text, ' ');
    // The last rejection comes before the first write, so a refused line leaves the caller's entry
    // untouched.
    if (words.size() < 2) return false;
    entry.address = fields[0];
    entry.reportedName = fields[1];
    entry.key = words.back();
    entry.name.clear();
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (i > 0) entry.name += ' ';
        entry.name += words[i];
    }
    return true;
}

// The first entry for an address stays as it was; a later one does not update its name.
bool AppendIfNewAddress(BtDeviceList& list, const BtDeviceEntry& entry) {
    for (const BtDeviceEntry& e : list)
        if (TextEqualsNoCase(e.address, entry.address)) return false;
    list.push_back(entry);
    return true;
}

}  // namespace tessaro
