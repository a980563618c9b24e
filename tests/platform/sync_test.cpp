/*
 * Checks events, the critical section and threads by letting real threads meet on them. Short
 * waits and sleeps give a wrong implementation time to show itself, while long timeouts only bound
 * a failure. Flags and counters shared with a thread are read after a join or are atomic.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"

using platform::Event;

TEST(Event, ManualResetStaysSetAutoResetReleasesOne) {
    Event manual(Event::Mode::Manual);
    manual.Set();
    EXPECT_TRUE(manual.Wait(0));
    EXPECT_TRUE(manual.Wait(0));
    manual.Reset();
    EXPECT_FALSE(manual.Wait(0));

    Event autoEv(Event::Mode::Auto, true);
    EXPECT_TRUE(autoEv.Wait(0));
    EXPECT_FALSE(autoEv.Wait(0));
}

TEST(Event, TimedWaitTimesOutAfterRoughlyTheTimeout) {
    Event e;
    platform::Stopwatch sw;
    EXPECT_FALSE(e.Wait(30));
    // One millisecond less than the timeout is accepted, to allow for rounding in the measured
    // time.
    EXPECT_GE(sw.ElapsedMs(), 29u);
}

TEST(Event, WaitForAnyReturnsTheSignalledIndex) {
    Event a(Event::Mode::Auto), b(Event::Mode::Auto), c(Event::Mode::Manual);
    std::thread t([&] {
        platform::SleepMs(10);
        b.Set();
    });
    EXPECT_EQ(Event::WaitForAny({&a, &b, &c}, 5000), 1);
    t.join();
    EXPECT_FALSE(b.IsSet());  // auto-reset consumed by the wait
    EXPECT_EQ(Event::WaitForAny({&a, &b}, 10), platform::kWaitTimeout);
    c.Set();
    a.Set();
    EXPECT_EQ(Event::WaitForAny({&a, &c}, 0), 0);  // lowest index wins
    // The first wait consumed only a, the event it reported. The manual event c is still set, so
    // it is found now at index 1.
    EXPECT_EQ(Event::WaitForAny({&a, &c}, 0), 1);
}

TEST(Event, ManyWaitersAndSettersDoNotLoseWakeups) {
    Event ev(Event::Mode::Auto), stop(Event::Mode::Manual);
    std::atomic<int> got{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            while (Event::WaitForAny({&stop, &ev}) == 1) ++got;
        });
    for (int i = 0; i < 200; ++i) {
        // An auto-reset event holds one signal at most, so a second Set before the first is taken
        // would merge with it. Waiting until the event is clear makes 200 sets equal 200 wakeups.
        ev.Set();
        while (ev.IsSet()) std::this_thread::yield();
    }
    // One Set ends all four waiters because stop is a manual event and stays signalled.
    stop.Set();
    for (auto& t : waiters) t.join();
    EXPECT_EQ(got.load(), 200);
}

TEST(CriticalSection, IsReentrantAndStaysHeldUntilEveryEntryLeft) {
    platform::CriticalSection cs;
    // Another thread's view of the section: can it take it now?
    auto othersCanEnter = [&] {
        bool entered = false;
        // The try has to come from another thread, as the owner would get in again at once.
        std::thread other([&] {
            entered = cs.TryEnter();
            if (entered) cs.Leave();
        });
        other.join();
        return entered;
    };
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());  // the owner enters again without blocking
    {
        platform::CriticalSectionLock third(cs);
        EXPECT_FALSE(othersCanEnter());
    }
    cs.Leave();
    EXPECT_FALSE(othersCanEnter());  // still held once
    cs.Leave();
    EXPECT_TRUE(othersCanEnter());
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResume) {
    std::atomic<bool> ran{false};
    platform::Thread t;
    ASSERT_TRUE(t.Create([&] { ran = true; }, "suspended-test", true));
    // Gives a thread that wrongly started at once the time to set the flag.
    platform::SleepMs(20);
    EXPECT_FALSE(ran.load());
    t.Resume();
    EXPECT_TRUE(t.Join(5000));
    EXPECT_TRUE(ran.load());
}

TEST(Thread, NeverResumedThreadEndsWithoutRunning) {
    std::atomic<bool> ran{false};
    {
        // The inner block destroys the thread object while the flag still exists, so the flag can
        // be checked after the thread has ended.
        platform::Thread t;
        t.Create([&] { ran = true; }, "never", true);
    }
    EXPECT_FALSE(ran.load());
}
