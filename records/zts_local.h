// Helpers private to the ZTS code (not part of its interface).
#pragma once

#include <cstdint>

#include "base/dyn_array.h"
#include "base/text.h"

namespace tessaro {

// Decimal reading: leading white space, optional sign, decimal digits up to the first
// other character, as a signed 32-bit integer (0 without digits; null reads as "").
int32_t ZtsDecimalReading(const char* text);
// Real reading: the same for a floating-point number with optional fraction and exponent.
double ZtsRealReading(const char* text);

// The time texts of values.
constexpr const char kZtsTimeFormat[] = "[Y]/[M]/[D] [H]:[m]:[s].[ms]";
constexpr const char kZtsValueTimeFormat[] = "[Y]/[M]/[D] [h]:[m]:[s].[ms]";

}  // namespace tessaro
