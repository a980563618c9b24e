// What the benchmarks read of their own process: the kernel's resident-set figures,
// the peak reset, and a file's bytes read whole (from the page cache once read).
// Linux only; any thread.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tessaro {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), 0 when unknown.
inline double ProcessStatusBytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0) {
            // "VmRSS:     1234 kB"
            const char* p = line.c_str() + key.size();
            const char* end = line.c_str() + line.size();
            while (p < end && (*p == ' ' || *p == '\t')) ++p;
            uint64_t kb = 0;
            std::from_chars(p, end, kb);
            return double(kb) * 1024;
        }
    return 0;
}

// Sets the peak resident size back to the current one (false where the kernel does not
// let it).
inline bool ResetPeakResident() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

// Reads the whole file into the buffer (sized to the file); false when it could not.
inline bool ReadWholeFile(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    size_t got = 0;
    while (fd >= 0 && got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    if (fd >= 0) ::close(fd);
    return fd >= 0 && got == buffer.size();
}

}  // namespace tessaro
