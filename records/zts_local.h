// Helpers private to the ZTS code (not part of its interface).
#pragma once

#include <cstdint>

#include "base/dyn_array.h"
#include "base/text.h"

// Decimal reading: leading white space, optional sign, decimal digits up to the first
// other character, as a signed 32-bit integer (0 without digits; null reads as "").
int32_t ZtsDecimalReading(const char* text);
// Real reading: the same for a floating-point number with optional fraction and exponent.
double ZtsRealReading(const char* text);

// "[Y]/[M]/[D] [h]:[m]:[s].[ms]" of a time stamp into out (at least 28 bytes).
const char* FormatZtsTime(int64_t t, char* out, uint32_t room);

#include <cstring>

// Bounded little-endian cursor over [start, limit): every read checks the room first and
// fails without effect when it is too small.
struct ZtsCursor {
    const uint8_t* start = nullptr;
    const uint8_t* cursor = nullptr;
    const uint8_t* limit = nullptr;

    ZtsCursor() = default;
    ZtsCursor(const uint8_t* data, size_t n) : start(data), cursor(data), limit(data + n) {}
    size_t Remaining() const { return size_t(limit - cursor); }
    bool Read(void* out, size_t n) {
        if (Remaining() < n) return false;
        if (n != 0) std::memcpy(out, cursor, n);
        cursor += n;
        return true;
    }
    bool ReadUInt8(uint8_t& v) { return Read(&v, 1); }
    bool ReadUInt16(uint16_t& v) {
        uint8_t b[2];
        if (!Read(b, 2)) return false;
        v = uint16_t(b[0] | (b[1] << 8));
        return true;
    }
    bool ReadUInt32(uint32_t& v) {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        return true;
    }
    bool Skip(size_t n) {
        if (Remaining() < n) return false;
        cursor += n;
        return true;
    }
};

struct ZtsWriteCursor {
    uint8_t* start = nullptr;
    uint8_t* cursor = nullptr;
    uint8_t* limit = nullptr;

    ZtsWriteCursor() = default;
    ZtsWriteCursor(uint8_t* data, size_t n) : start(data), cursor(data), limit(data + n) {}
    size_t Remaining() const { return size_t(limit - cursor); }
    bool WriteBytes(const void* data, size_t n) {
        if (Remaining() < n) return false;
        if (n != 0) std::memcpy(cursor, data, n);
        cursor += n;
        return true;
    }
    bool WriteUInt8(uint8_t v) { return WriteBytes(&v, 1); }
    bool WriteUInt16(uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        return WriteBytes(b, 2);
    }
    bool WriteUInt32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        return WriteBytes(b, 4);
    }
    bool Skip(size_t n) {
        if (Remaining() < n) return false;
        cursor += n;
        return true;
    }
};
