// Events, recursive critical sections and timed waits over the standard library.
//
// Event stands in for a kernel event object: manual-reset events stay signalled
// until Reset(); auto-reset events release exactly one waiter and clear again.
// WaitForAny waits on several events at once, like a wait-for-multiple-objects
// with "wait all" off. All members are safe to call from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

// Time-out value meaning "wait without limit".
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Result of a wait: the index of the signalled event, or kWaitTimeout.
inline constexpr int kWaitTimeout = -1;

class Event {
public:
    enum class Mode { Manual, Auto };

    explicit Event(Mode mode = Mode::Manual, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Waits up to timeoutMs milliseconds (kInfinite: no limit); true when the event
    // was signalled. An auto-reset event is consumed by a successful wait.
    bool Wait(uint32_t timeoutMs = kInfinite);

    // Waits until one of the events is signalled; answers its index (the lowest
    // when several are) or kWaitTimeout. Consumes the signalled auto-reset event.
    static int WaitForAny(const std::vector<Event*>& events, uint32_t timeoutMs = kInfinite);

private:
    struct Waiter;
    bool TryConsumeLocked();
    void AddWaiter(Waiter* w);
    void RemoveWaiter(Waiter* w);

    const bool manual_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool set_;
    std::vector<Waiter*> waiters_;  // WaitForAny callers waiting on this event
};

// Recursive lock: the owning thread may enter again, as a Windows critical section allows.
class CriticalSection {
public:
    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }

    // For std::lock_guard / std::unique_lock.
    void lock() { mutex_.lock(); }
    bool try_lock() { return mutex_.try_lock(); }
    void unlock() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds a critical section for the lifetime of a scope.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~CriticalSectionLock() { cs_.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& cs_;
};

// Leaves a held critical section for the lifetime of a scope and enters it again at the
// end: for a wait or a slow call that must not hold the lock. The caller holds it once.
class CriticalSectionUnlock {
public:
    explicit CriticalSectionUnlock(CriticalSection& cs) : cs_(cs) { cs_.Leave(); }
    ~CriticalSectionUnlock() { cs_.Enter(); }
    CriticalSectionUnlock(const CriticalSectionUnlock&) = delete;
    CriticalSectionUnlock& operator=(const CriticalSectionUnlock&) = delete;

private:
    CriticalSection& cs_;
};

// Sleeps for the given milliseconds (0 yields the processor).
void SleepMs(uint32_t ms);

}  // namespace platform
