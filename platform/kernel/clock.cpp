/*
 * Converts between the system's clock values and file times, and adds the local offset to the UTC
 * time where local time is wanted.
 */
#include "platform/kernel/clock.h"

namespace platform {

int64_t TimespecToFileTime(const timespec& ts) {
    return kFileTimeUnixEpoch + static_cast<int64_t>(ts.tv_sec) * 10000000LL + ts.tv_nsec / 100;
}

timespec FileTimeToTimespec(int64_t fileTime) {
    int64_t units = fileTime - kFileTimeUnixEpoch;
    int64_t sec = units / 10000000LL;
    int64_t rest = units % 10000000LL;
    // Division rounds toward zero, so times before 1970 need a borrow: -1 unit gives sec 0 and
    // rest -1, which become sec -1 and rest 9999999, keeping tv_nsec non-negative.
    if (rest < 0) {
        rest += 10000000LL;
        --sec;
    }
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(sec);
    ts.tv_nsec = static_cast<long>(rest * 100);
    return ts;
}

int64_t UtcFileTimeNow() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return TimespecToFileTime(ts);
}

int32_t LocalOffsetSeconds(int64_t utcFileTime) {
    time_t t = FileTimeToTimespec(utcFileTime).tv_sec;
    tm local{};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int32_t>(local.tm_gmtoff);
}

int64_t LocalFileTimeNow() {
    int64_t utc = UtcFileTimeNow();
    return utc + static_cast<int64_t>(LocalOffsetSeconds(utc)) * 10000000LL;
}

}  // namespace platform
