#include "records/zts_local.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int32_t ZtsDecimalReading(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10u + uint32_t(*p - '0');
    return int32_t(negative ? 0u - v : v);
}

double ZtsRealReading(const char* text) {
    if (text == nullptr) return 0.0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    // Copy only sign, digits, point and exponent so that hexadecimal, "inf" and "nan"
    // spellings are not taken.
    std::string number;
    if (*p == '+' || *p == '-') number += *p++;
    while (*p >= '0' && *p <= '9') number += *p++;
    if (*p == '.') {
        number += *p++;
        while (*p >= '0' && *p <= '9') number += *p++;
    }
    if ((*p == 'e' || *p == 'E') &&
        ((p[1] >= '0' && p[1] <= '9') || ((p[1] == '+' || p[1] == '-') && p[2] >= '0' && p[2] <= '9'))) {
        number += *p++;
        if (*p == '+' || *p == '-') number += *p++;
        while (*p >= '0' && *p <= '9') number += *p++;
    }
    return std::strtod(number.c_str(), nullptr);
}

int CompareTextNoCase(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    for (;; ++x, ++y) {
        int cx = (*x >= 'A' && *x <= 'Z') ? *x + 32 : *x;
        int cy = (*y >= 'A' && *y <= 'Z') ? *y + 32 : *y;
        if (cx != cy || cx == 0) return cx - cy;
    }
}

int32_t ParseIntText(const char* s) {
    if (s[0] == '0' && s[1] == 'x') {
        uint32_t v = 0;
        for (const char* p = s + 2; *p; ++p) {
            int c = std::toupper(static_cast<unsigned char>(*p));
            v = v * 16u + uint32_t(c < 'A' ? c - '0' : c - 55);
        }
        return int32_t(v);
    }
    return std::atoi(s);
}

uint64_t ParseUInt64Text(const char* s) {
    const char* colon = std::strchr(s, ':');
    if (colon != nullptr && colon - s == 8) {
        return (std::strtoull(std::string(s, 8).c_str(), nullptr, 16) << 32) |
               (std::strtoull(colon + 1, nullptr, 16) & 0xFFFFFFFFull);
    }
    if (s[0] == '0' && s[1] == 'x') return std::strtoull(s + 2, nullptr, 16);
    return std::strtoull(s, nullptr, 10);
}

uint32_t ZtsTypeSize(uint32_t code) {
    if (code & 0x10) return 0;
    switch (code & 0x1F) {
        case 3: case 4: return 1;
        case 5: case 6: return 2;
        case 7: case 8: case 11: return 4;
        case 9: case 10: case 12: case 13: return 8;
        default: return 0;
    }
}

const char* FormatZtsTime(int64_t t, char* out, uint32_t room) {
    uint64_t u = uint64_t(t);
    uint64_t us = u % 1000000, secs = u / 1000000;
    uint64_t days = secs / 86400, daySecs = secs % 86400;
    // Civil date of days after 2000-01-01 (a March-based era calculation).
    int64_t z = int64_t(days) + 10957 + 719468;
    int64_t era = z / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int64_t d = doy - (153 * mp + 2) / 5 + 1;
    int64_t m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
    std::snprintf(out, room, "%04" PRId64 "/%02" PRId64 "/%02" PRId64 " %02u:%02u:%02u.%03u", y, m, d,
                  unsigned(daySecs / 3600), unsigned(daySecs / 60 % 60), unsigned(daySecs % 60),
                  unsigned(us / 1000));
    return out;
}

int32_t ReadIntAt(const char*& cursor) {
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    bool negative = false;
    if (*cursor == '+' || *cursor == '-') negative = (*cursor++ == '-');
    uint32_t v = 0;
    for (; *cursor >= '0' && *cursor <= '9'; ++cursor) v = v * 10u + uint32_t(*cursor - '0');
    return int32_t(negative ? 0u - v : v);
}
