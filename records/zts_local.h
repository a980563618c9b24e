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

