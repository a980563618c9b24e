// Small helpers of the tests that put files on an instrument or a disk and compare what
// arrived: patterned contents, a whole file's bytes and a folder's names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tessaro {

// n bytes of a pattern that differs by seed.
inline std::string PatternBytes(size_t n, int seed) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += char((i * 7 + size_t(seed)) % 251);
    return s;
}

// n pseudo-random bytes: a firmware image that is neither blank nor for another model.
inline std::vector<uint8_t> FirmwareImageBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = 3;
    for (auto& b : bytes) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return bytes;
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the folder, sorted (empty when it cannot be read).
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tessaro
