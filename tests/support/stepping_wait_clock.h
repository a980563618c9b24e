// A wait clock for time-out tests: it moves only when it is read or slept on, each
// reading by a fixed step, so that a wait of any length ends after a few passes without
// sleeping through its time. Used on the waiting thread only.
#pragma once

#include <cstdint>

#include "base/wait_clock.h"

namespace tessaro {

class SteppingWaitClock final : public IWaitClock {
public:
    explicit SteppingWaitClock(uint64_t stepMs) : step_(stepMs) {}
    uint64_t NowMs() override {
        ++reads_;
        return now_ += step_;
    }
    void SleepMs(uint32_t ms) override { now_ += ms; }
    uint64_t Reads() const { return reads_; }

private:
    uint64_t step_;
    uint64_t now_ = 1000;
    uint64_t reads_ = 0;
};

}  // namespace tessaro
