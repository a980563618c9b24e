// A wait clock for time-out tests: it moves only when it is read or slept on, each
// reading by a fixed step, so that a wait of any length ends after a few passes without
// sleeping through its time. Used on the waiting thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "base/wait_clock.h"

namespace tessaro {

class SteppingWaitClock final : public IWaitClock {
public:
    explicit SteppingWaitClock(uint64_t stepMs) : step_(stepMs) {}
    uint64_t NowMs() override {
        ++reads_;
        return now_ += fastWhen_ && fastWhen_() ? fastStep_ : step_;
    }
    void SleepMs(uint32_t ms) override { now_ += ms; }
    // While `when` answers true, each reading moves by fastStepMs instead: a wait that is
    // sure to run out (the instrument was sent a command it will not answer) ends in
    // fewer passes, and the waits for answers keep the usual step. An empty `when` ends it.
    void SetFastStep(uint64_t fastStepMs, std::function<bool()> when) {
        fastStep_ = fastStepMs;
        fastWhen_ = std::move(when);
    }
    uint64_t Reads() const { return reads_; }

private:
    uint64_t step_;
    uint64_t fastStep_ = 0;
    std::function<bool()> fastWhen_;
    uint64_t now_ = 1000;
    uint64_t reads_ = 0;
};

}  // namespace tessaro
