/*
 * Implements the wait clock on the platform's tick count and sleep, handing callers one shared,
 * stateless instance.
 */
#include "base/wait_clock.h"

#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"

namespace tessaro {

namespace {

class SystemClock final : public IWaitClock {
public:
    uint64_t NowMs() override { return platform::TickCountMs(); }
    void SleepMs(uint32_t ms) override { platform::SleepMs(ms); }
};

}  // namespace

IWaitClock& SystemWaitClock() {
    // Constructed once, on the first call, even when several threads make that call together.
    static SystemClock clock;
    return clock;
}

}  // namespace tessaro
