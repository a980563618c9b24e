// The two small entries of the compass and tab-cycling dialogs: the expected pitch and
// roll limits of a compass calibration, and the interval of the automatic cycling
// through the session tabs. Window-free, any thread.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace tessaro {

// Pitch and roll limits in degrees, as the compass dialog takes them.
struct PitchRollLimits {
    int32_t pitchMinimum = -15;
    int32_t pitchMaximum = 15;
    int32_t rollMinimum = -15;
    int32_t rollMaximum = 15;
    bool operator==(const PitchRollLimits&) const = default;
};

// The limits of the two entries: each a symmetric range. A negative entry is taken as
// its absolute value, so that the minimum never lies above the maximum.
inline PitchRollLimits PitchRollFromEntries(int32_t pitch, int32_t roll) {
    // INT32_MIN has no absolute value; it is no sensible angle either way.
    const auto magnitude = [](int32_t v) { return v == INT32_MIN ? INT32_MAX : std::abs(v); };
    const int32_t a = magnitude(pitch), b = magnitude(roll);
    return {-a, a, -b, b};
}

// The interval the tab cycling starts with, and the least the dialog accepts.
inline constexpr int32_t kCycleIntervalProposed = 2000;
inline constexpr int32_t kCycleIntervalMinimum = 1000;
inline bool CycleIntervalAccepted(int32_t milliseconds) {
    return milliseconds >= kCycleIntervalMinimum;
}

}  // namespace tessaro
