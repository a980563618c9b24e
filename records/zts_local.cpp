/*
 * Reads the number at the start of a text, whole or real, and ignores what follows it, so that
 * "12mm" gives 12.
 */
#include "records/zts_local.h"

#include <cstring>
#include <string>

namespace tessaro {

int32_t ZtsDecimalReading(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    uint32_t v = 0;
    // Unsigned arithmetic makes an overlong number wrap modulo 2^32 instead of overflowing:
    // "4294967297" reads as 1.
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
    // An 'e' counts as an exponent only when a digit follows, after one sign at most, so "2em"
    // gives 2.
    if ((*p == 'e' || *p == 'E') &&
        ((p[1] >= '0' && p[1] <= '9') || ((p[1] == '+' || p[1] == '-') && p[2] >= '0' && p[2] <= '9'))) {
        number += *p++;
        if (*p == '+' || *p == '-') number += *p++;
        while (*p >= '0' && *p <= '9') number += *p++;
    }
    return ParseRealText(number.c_str());
}

}  // namespace tessaro
