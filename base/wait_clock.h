// The clock that waits measure their time-outs with.
//
// Waits (a client waiting for an answer, the status channel waiting for a reply) read the
// time through this face rather than the system clock, so that a test can hand them a
// clock of its own and drive a time-out path without sleeping through it. The system
// clock is monotonic and may be used from any thread; a wait uses its clock only on the
// thread that waits.
#pragma once

#include <cstdint>

namespace tessaro {

class IWaitClock {
public:
    // Milliseconds on a monotonic clock since an arbitrary fixed point.
    virtual uint64_t NowMs() = 0;
    // Lets the time pass (a wait that has nothing to block on).
    virtual void SleepMs(uint32_t ms) = 0;

protected:
    ~IWaitClock() = default;
};

// The system's monotonic clock: the clock of every wait unless its owner sets another.
IWaitClock& SystemWaitClock();

// Time since construction (or Restart) on a wait clock.
class WaitTimer {
public:
    explicit WaitTimer(IWaitClock& clock) : clock_(clock), start_(clock.NowMs()) {}
    void Restart() { start_ = clock_.NowMs(); }
    uint64_t ElapsedMs() const { return clock_.NowMs() - start_; }

private:
    IWaitClock& clock_;
    uint64_t start_;
};

}  // namespace tessaro
