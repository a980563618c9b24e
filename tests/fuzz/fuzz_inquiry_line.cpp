// Feeds arbitrary text to the Bluetooth serial modem's inquiry-line parser and checks
// what a parsed entry may hold: parts of the line, a key without blanks, a name that
// came after the prefix, and a list that never holds one address twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "link/bt_device.h"
#include "link/scan_device.h"

using namespace tessaro;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    BtDeviceList list;
    size_t start = 0;
    // Several lines, as the modem sends them during one inquiry.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        BtDeviceEntry entry;
        if (ParseInquiryLine(line, entry)) {
            if (entry.address.empty() || entry.key.empty() || entry.name.empty()) abort();
            if (entry.key.find(' ') != std::string::npos) abort();
            if (entry.address.find(',') != std::string::npos) abort();
            if (line.find(entry.reportedName) == std::string::npos) abort();
            if (entry.name.size() + entry.key.size() > line.size()) abort();
            AppendIfNewAddress(list, entry);
        }
        start = end + 1;
    }
    for (size_t i = 0; i < list.size(); ++i)
        for (size_t j = i + 1; j < list.size(); ++j)
            if (TextEqualsNoCase(list[i].address, list[j].address)) abort();
    return 0;
}
