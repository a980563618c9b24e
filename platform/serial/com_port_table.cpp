/*
 * Translates between COM numbers and device paths. Fixed number ranges cover the known device
 * kinds by arithmetic alone, while other paths live in one process-wide map that is reached only
 * under its lock. A lookup by number tries the map first and falls back to the ranges. The two
 * listing functions check what is present at the time of the call and append to the caller's
 * vector.
 */
#include "platform/serial/com_port_table.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace platform {

namespace {

struct DeviceKind {
    const char* prefix;
    uint16_t base;  // COM number of unit 0
};

constexpr DeviceKind kKinds[] = {
    {"ttyS", 1}, {"ttyUSB", 101}, {"ttyACM", 201}, {"rfcomm", 301}};
// The bases lie 100 apart, so the ranges meet without overlapping: ttyS fills 1..100, ttyUSB
// 101..200 and so on. A larger value here would give one number to two devices.
constexpr unsigned kUnitsPerKind = 100;

// A static inside a function is built on first use, so the table also works when another file's
// static initialiser calls it.
std::mutex& RegistryLock() {
    static std::mutex m;
    return m;
}

std::map<uint16_t, std::string>& Registry() {
    static std::map<uint16_t, std::string> r;
    return r;
}

// Unit number of "prefix<digits>", or -1.
int UnitOf(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    unsigned unit = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        unit = unit * 10 + static_cast<unsigned>(name[i] - '0');
        // Checked at each digit, so a long run of digits is refused before the number can
        // overflow: "ttyS100" fails at its third digit.
        if (unit >= kUnitsPerKind) return -1;
    }
    return static_cast<int>(unit);
}

bool UartPresent(const std::string& sysTtyDir, const std::string& name) {
    std::ifstream type(sysTtyDir + "/" + name + "/type");
    int value = 0;
    // A missing or unreadable type file counts as no UART.
    return type && (type >> value) && value != 0;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

uint16_t ComNumberForDeviceName(const std::string& name) {
    for (const auto& kind : kKinds) {
        const int unit = UnitOf(name, kind.prefix);
        // For example, "ttyUSB5" gives 101 + 5 = 106.
        if (unit >= 0) return static_cast<uint16_t>(kind.base + unit);
    }
    return 0;
}

std::string ComPortPath(uint16_t number) {
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        auto it = Registry().find(number);
        // The path is copied out while the lock is still held, since another thread may replace or
        // erase the entry afterwards.
        if (it != Registry().end()) return it->second;
    }
    return DeviceComPortPath(number);
}

std::string DeviceComPortPath(uint16_t number) {
    for (const auto& kind : kKinds)
        if (number >= kind.base && number < kind.base + kUnitsPerKind)
            return std::string("/dev/") + kind.prefix + std::to_string(number - kind.base);
    return {};
}

bool RegisterComPortPath(uint16_t number, const std::string& path) {
    if (number == 0 || number == 0xFFFF || path.empty()) return false;
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry()[number] = path;
    return true;
}

uint16_t RegisterComPortPath(const std::string& path) {
    if (path.empty()) return 0;
    // Held from the search to the insertion, so two threads cannot take the same free number.
    std::lock_guard<std::mutex> lock(RegistryLock());
    auto& reg = Registry();
    for (const auto& [number, p] : reg)
        if (p == path) return number;
    for (uint32_t n = kFirstRegisteredComPort; n < 0xFFFF; ++n)
        if (reg.find(static_cast<uint16_t>(n)) == reg.end()) {
            reg[static_cast<uint16_t>(n)] = path;
            return static_cast<uint16_t>(n);
        }
    return 0;
}

void UnregisterComPort(uint16_t number) {
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry().erase(number);
}

void ListDeviceComPorts(std::vector<uint16_t>* out, const std::string& devDir,
                        const std::string& sysTtyDir) {
    std::vector<uint16_t> found;
    std::error_code ec;
    // The error code overloads keep a missing or unreadable folder from throwing; the listing then
    // ends with what was found so far.
    for (std::filesystem::directory_iterator it(devDir, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const uint16_t number = ComNumberForDeviceName(name);
        if (number == 0) continue;
        // The kernel keeps device files for every possible on-board port.
        if (name.compare(0, 4, "ttyS") == 0 && !UartPresent(sysTtyDir, name)) continue;
        found.push_back(number);
    }
    // Directory order is arbitrary. Only the new numbers are sorted; what the caller already had
    // in out keeps its place.
    std::sort(found.begin(), found.end());
    out->insert(out->end(), found.begin(), found.end());
}

void ListRegisteredComPorts(std::vector<uint16_t>* out) {
    std::vector<std::pair<uint16_t, std::string>> copy;
    {
        std::lock_guard<std::mutex> lock(RegistryLock());
        // Copied so that the file system checks below run without the lock. The map is ordered by
        // number, which gives the ascending result.
        copy.assign(Registry().begin(), Registry().end());
    }
    for (const auto& [number, path] : copy)
        if (PathExists(path)) out->push_back(number);
}

}  // namespace platform
