// Small helpers for records kept in the base library's arrays: a three-way compare by
// one unsigned byte field, upper-casing a record's text in place, and a pair of
// integers. Header only; no state, safe from any thread on records the caller owns.
#pragma once

#include <cstdint>
#include <string>

#include "base/text.h"

namespace tessaro {

// -1, 0 or 1 as a's byte field is below, equal to or above b's, comparing the bytes as
// unsigned values: CompareByByteField(a, b, &Entry::state).
template <class Record>
int CompareByByteField(const Record& a, const Record& b, uint8_t Record::*field) {
    const uint8_t x = a.*field;
    const uint8_t y = b.*field;
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Folds the record's text to upper case in place (ASCII only, like TextToUpper).
template <class Record>
void UpperCaseRecordText(Record& record, std::string Record::*text) {
    std::string& s = record.*text;
    if (!s.empty()) TextToUpper(s.data());
}

// Two integers with the three ways to start them: both zero, both one value, or a
// value and zero.
struct IntPair {
    int32_t first = 0;
    int32_t second = 0;

    constexpr IntPair() = default;
    constexpr IntPair(int32_t a, int32_t b) : first(a), second(b) {}
    static constexpr IntPair Both(int32_t value) { return IntPair(value, value); }
    static constexpr IntPair FirstOnly(int32_t value) { return IntPair(value, 0); }

    friend constexpr bool operator==(const IntPair&, const IntPair&) = default;
};

}  // namespace tessaro
