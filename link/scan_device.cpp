/*
 * Reads the texts the scanners work with into record fields. ParseDeviceName splits rawName into
 * model, name and key; ParseSerialPortEntry turns a port text into COM number, baud rate and
 * address. Comparisons go through Fold, which changes ASCII letters only and so does not depend on
 * the locale.
 */
#include "link/scan_device.h"

#include <charconv>
#include <vector>

#include "platform/serial/com_port_table.h"

namespace tessaro {

namespace {

char Fold(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool StartsWithFolded(const std::string& text, const std::string& prefix) {
    if (prefix.size() > text.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Fold(text[i]) != Fold(prefix[i])) return false;
    return true;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

}  // namespace

ScanTableEntry::ScanTableEntry(const ScanDevice& device) : ScanDevice(device) {
    // The base copy has just brought the source's expiry values along; a table entry starts
    // without them.
    expiryFlag = 0;
    expiryTime = 0;
}

bool TextEqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && StartsWithFolded(a, b);
}

void ParseDeviceName(const char* prefix, ScanDevice& record, bool keepModemName) {
    std::string text = record.rawName;
    const std::string pre = prefix ? prefix : "";
    if (!pre.empty() && StartsWithFolded(text, pre)) {
        record.deviceClass = kScanClassInstrument;
        text.erase(0, pre.size());
    }
    std::string modelPart;
    bool hasModel = false;
    const size_t dash = text.find('-');
    // The radio modem's own name contains a '-': without this exception "BV24-MODEM" would become
    // model "BV24" and key "MODEM".
    if (dash != std::string::npos && !(keepModemName && TextEqualsNoCase(text, kRadioModemModel))) {
        modelPart = text.substr(0, dash);
        text.erase(0, dash + 1);
        hasModel = true;
    }
    const std::vector<std::string> words = Words(text);
    std::string last = words.empty() ? std::string() : words.back();
    std::string rest;
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (!rest.empty()) rest += ' ';
        rest += words[i];
    }
    // "X1-Unit A 0042" gives model "X1", name "Unit A" and key "0042". Without the dash part,
    // "Unit A 0042" gives model "Unit A" and key "0042", and a single word is the model alone.
    if (hasModel) {
        record.model = modelPart;
        record.name = rest;
        record.key = last;
    } else {
        record.name.clear();
        if (rest.empty()) {
            record.model = last;
            record.key.clear();
        } else {
            record.model = rest;
            record.key = last;
        }
    }
}

namespace {
bool ParsePortNumber(const std::string& text, uint32_t* out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    // from_chars stops at the first non-digit, so "12ab" would pass as 12 without the test of the
    // end.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}
}  // namespace

bool ParseSerialPortEntry(const std::string& text, ScanTableEntry& entry) {
    const size_t at = text.rfind('@');
    const std::string port = text.substr(0, at);
    uint32_t baud = 57600, number = 0;
    if (at != std::string::npos && !ParsePortNumber(text.substr(at + 1), &baud)) return false;
    if (!ParsePortNumber(port, &number))
        number = port.empty() ? 0 : platform::RegisterComPortPath(port);
    // The upper bound keeps the cast to 16 bits exact. The entry is written only after the checks,
    // so a false answer leaves it unchanged.
    if (number == 0 || number > 0xFFFF) return false;
    entry.linkKind = kScanLinkSerialPort;
    entry.port = uint16_t(number);
    entry.baud = baud;
    entry.address = "COM" + std::to_string(number);
    return true;
}

}  // namespace tessaro
