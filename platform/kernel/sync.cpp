#include "platform/kernel/sync.h"

#include <algorithm>
#include <thread>

namespace platform {

// A WaitForAny caller: one condition variable that every watched event notifies.
struct Event::Waiter {
    std::mutex mutex;
    std::condition_variable cv;
    bool woken = false;
};

Event::Event(Mode mode, bool initiallySet) : manual_(mode == Mode::Manual), set_(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
    // Waiters are woken under this event's lock, so that a WaitForAny that has
    // already removed itself (under the same lock) is never touched again.
    for (Waiter* w : waiters_) {
        std::lock_guard<std::mutex> wlock(w->mutex);
        w->woken = true;
        w->cv.notify_all();
    }
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

bool Event::TryConsumeLocked() {
    if (!set_) return false;
    if (!manual_) set_ = false;
    return true;
}

bool Event::Wait(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (timeoutMs == kInfinite) {
        cv_.wait(lock, [this] { return set_; });
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; })) {
        return false;
    }
    return TryConsumeLocked();
}

void Event::AddWaiter(Waiter* w) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiters_.push_back(w);
}

void Event::RemoveWaiter(Waiter* w) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), w), waiters_.end());
}

int Event::WaitForAny(const std::vector<Event*>& events, uint32_t timeoutMs) {
    if (events.empty()) return kWaitTimeout;
    Waiter waiter;
    for (Event* e : events) e->AddWaiter(&waiter);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int result = kWaitTimeout;
    for (;;) {
        {
            // Clear the wake flag before looking, so a Set that lands between the
            // look and the wait below is not missed.
            std::lock_guard<std::mutex> lock(waiter.mutex);
            waiter.woken = false;
        }
        for (size_t i = 0; i < events.size() && result == kWaitTimeout; ++i) {
            std::lock_guard<std::mutex> lock(events[i]->mutex_);
            if (events[i]->TryConsumeLocked()) result = static_cast<int>(i);
        }
        if (result != kWaitTimeout) break;
        std::unique_lock<std::mutex> lock(waiter.mutex);
        if (timeoutMs == kInfinite) {
            waiter.cv.wait(lock, [&] { return waiter.woken; });
        } else if (!waiter.cv.wait_until(lock, deadline, [&] { return waiter.woken; })) {
            lock.unlock();
            // One last look: an event may have been set right at the deadline.
            for (size_t i = 0; i < events.size() && result == kWaitTimeout; ++i) {
                std::lock_guard<std::mutex> elock(events[i]->mutex_);
                if (events[i]->TryConsumeLocked()) result = static_cast<int>(i);
            }
            break;
        }
    }
    for (Event* e : events) e->RemoveWaiter(&waiter);
    return result;
}

void SleepMs(uint32_t ms) {
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
