// Builds legacy profiler data files (".adp") byte by byte for the import's tests and the
// fuzz corpus: the three headers with their check bytes and profile records with their
// checksum, laid out field by field as the import reads them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tessaro::testing {

struct AdpFileSpec {
    uint8_t version = 50;
    int8_t beams = 3;
    uint8_t orientation = 1;  // neither 0 nor 2: the matrix as given
    // Q10, the first beams x beams entries row by row.
    std::array<int16_t, 16> matrix{1774, -887, -887, 0, 0, -1536, 1536, 0,
                                   341,  341,  341,  0, 0, 0,     0,    0};
    uint16_t cells = 4;
    uint16_t cellSize = 50;
    uint16_t blanking = 20;
    uint16_t averaging = 5;   // seconds
    uint8_t coordinates = 1;  // 1 XYZ, 2 ENU, other: not converted
    uint8_t bottomTrack = 0;  // setup byte 245
    uint16_t edgeValue = 0;   // setup bytes 246..247
    uint8_t setup254 = 0, setup255 = 0;
    uint8_t config79 = 0, config81 = 0, config86 = 0;
    uint8_t configCheck = 2, operationCheck = 2, setupCheck = 2;
};

struct AdpProfileSpec {
    uint32_t number = 1;
    uint8_t flags = 0;  // byte 1
    int16_t year = 2009;
    uint8_t month = 6, day = 15, hour = 10, minute = 30, second = 5, hundredths = 50;
    int16_t heading = 0, pitch = 0, roll = 0;  // tenths of a degree
    uint16_t temperature = 2150;
    std::array<uint8_t, 4> noise{20, 21, 22, 23};
    std::array<uint16_t, 4> btRange{};
    std::array<int16_t, 4> btVelocity{};
    std::array<double, 6> gps{};
    std::vector<int16_t> velocity;       // beam-major, beams x cells (zeros when short)
    std::vector<uint8_t> secondProfile;  // beams x cells
    std::vector<uint8_t> amplitude;      // beams x cells
};

inline bool AdpHasBlock36(const AdpFileSpec& f) { return f.setup254 != 0 || f.bottomTrack == 2; }
inline bool AdpLateBytes(const AdpFileSpec& f) { return f.version >= 44 || f.version < 20; }

inline void AdpPut16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

inline std::vector<uint8_t> AdpHeaders(const AdpFileSpec& f) {
    std::vector<uint8_t> b(416, 0);
    b[0] = 0x10;
    b[1] = f.configCheck;
    b[12] = f.version;
    b[26] = uint8_t(f.beams);
    b[30] = f.orientation;
    for (size_t i = 0; i < 16; ++i) AdpPut16(b, 36 + 2 * i, uint16_t(f.matrix[i]));
    b[79] = f.config79;
    b[81] = f.config81;
    b[86] = f.config86;
    b[96] = 0x11;
    b[97] = f.operationCheck;
    const size_t s = 160;
    b[s] = 0x12;
    b[s + 1] = f.setupCheck;
    AdpPut16(b, s + 18, f.cells);
    AdpPut16(b, s + 20, f.cellSize);
    AdpPut16(b, s + 22, f.blanking);
    AdpPut16(b, s + 29, f.averaging);
    b[s + 41] = f.coordinates;
    b[s + 245] = f.bottomTrack;
    AdpPut16(b, s + 246, f.edgeValue);
    b[s + 254] = f.setup254;
    b[s + 255] = f.setup255;
    return b;
}

// One profile record; block48 says whether the 48-byte block is present in this file.
inline std::vector<uint8_t> AdpProfile(const AdpFileSpec& f, const AdpProfileSpec& p,
                                       bool block48) {
    const bool late = AdpLateBytes(f);
    const size_t n = size_t(f.beams > 0 ? f.beams : 0) * f.cells;
    std::vector<uint8_t> b(80, 0);
    b[0] = 0xA5;
    b[1] = p.flags;
    for (int i = 0; i < 4; ++i) b[14 + size_t(i)] = uint8_t(p.number >> (8 * i));
    AdpPut16(b, 18, uint16_t(p.year));
    b[20] = p.day;
    b[21] = p.month;
    b[22] = p.minute;
    b[23] = p.hour;
    b[24] = p.hundredths;
    b[25] = p.second;
    AdpPut16(b, 42, 7);
    AdpPut16(b, 44, uint16_t(p.heading));
    AdpPut16(b, 46, uint16_t(p.pitch));
    AdpPut16(b, 48, uint16_t(p.roll));
    AdpPut16(b, 50, p.temperature);
    for (size_t i = 0; i < 4; ++i) b[72 + i] = p.noise[i];
    auto append = [&b](size_t count) {
        const size_t at = b.size();
        b.resize(at + count, 0);
        return at;
    };
    if (late && AdpHasBlock36(f)) append(36);
    if (late && f.bottomTrack != 0) {
        const size_t at = append(18);
        for (size_t i = 0; i < 4; ++i) {
            AdpPut16(b, at + 2 + 2 * i, p.btRange[i]);
            AdpPut16(b, at + 10 + 2 * i, uint16_t(p.btVelocity[i]));
        }
    }
    if (f.config81) append(16);
    if (block48) {
        const size_t at = append(48);
        std::memcpy(&b[at], p.gps.data(), 48);
    }
    if (f.config79) append(8);
    size_t at = append(2 * n);
    for (size_t i = 0; i < n && i < p.velocity.size(); ++i)
        AdpPut16(b, at + 2 * i, uint16_t(p.velocity[i]));
    at = append(n);
    for (size_t i = 0; i < n && i < p.secondProfile.size(); ++i) b[at + i] = p.secondProfile[i];
    at = append(n);
    for (size_t i = 0; i < n && i < p.amplitude.size(); ++i) b[at + i] = p.amplitude[i];
    uint32_t sum = 0xA596;
    for (uint8_t v : b) sum += v;
    const size_t end = append(2);
    AdpPut16(b, end, uint16_t(sum));
    return b;
}

inline void AdpAppend(std::vector<uint8_t>& file, const std::vector<uint8_t>& part) {
    file.insert(file.end(), part.begin(), part.end());
}

}  // namespace tessaro::testing
