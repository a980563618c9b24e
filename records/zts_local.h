// Helpers private to the ZTS code (not part of its interface).
#pragma once

#include <cstdint>

// Decimal reading: leading white space, optional sign, decimal digits up to the first
// other character, as a signed 32-bit integer (0 without digits; null reads as "").
int32_t ZtsDecimalReading(const char* text);
// Real reading: the same for a floating-point number with optional fraction and exponent.
double ZtsRealReading(const char* text);

// Interim stand-ins until the shared text and time helpers land in base/.
int CompareTextNoCase(const char* a, const char* b);
int32_t ParseIntText(const char* s);
uint64_t ParseUInt64Text(const char* s);
uint32_t ZtsTypeSize(uint32_t code);
int32_t ReadIntAt(const char*& cursor);
// "[Y]/[M]/[D] [h]:[m]:[s].[ms]" of a time stamp into out (at least 28 bytes).
const char* FormatZtsTime(int64_t t, char* out, uint32_t room);
