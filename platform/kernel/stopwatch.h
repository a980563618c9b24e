// Monotonic high-resolution clock for every time-out.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Microseconds on the monotonic clock since an arbitrary fixed point.
inline int64_t MonotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds on the monotonic clock, as the tick count the time-outs use.
inline uint64_t TickCountMs() { return static_cast<uint64_t>(MonotonicMicros() / 1000); }

// Measures elapsed time from construction or the last Restart().
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    void Restart() { start_ = std::chrono::steady_clock::now(); }
    uint32_t ElapsedMs() const {
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start_)
                                         .count());
    }
    int64_t ElapsedMicros() const {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now() - start_)
            .count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace platform
