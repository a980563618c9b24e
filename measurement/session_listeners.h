// The listeners of a measurement session (the moving-boat and the stationary one):
// called in registration order; one added during a notification is not called for it,
// one removed during a notification is not called afterwards. A listener may destroy
// the owner of the list from inside its call: Notify then touches nothing of the list
// any more and returns that listener's result (the owner clears the alive flag in its
// destructor, Shutdown).
//
// Not thread-safe: the owner's thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/kernel/sync.h"

namespace tessaro {

// What a session tells its listeners: an event code and two arguments.
class SessionEventHandler {
public:
    virtual int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) = 0;

protected:
    ~SessionEventHandler() = default;
};

// A measurement's process and step.
struct ProcessStep {
    int32_t process = 0;
    int32_t step = 0;
    bool operator==(const ProcessStep&) const = default;
};

template <class Handler>
class ListenerList {
public:
    bool Add(Handler* handler) {
        if (handler == nullptr) return false;
        if (std::find(list_.begin(), list_.end(), handler) != list_.end()) return false;
        list_.push_back(handler);
        return true;
    }
    bool Remove(Handler* handler) {
        if (handler == nullptr) return false;
        auto it = std::find(list_.begin(), list_.end(), handler);
        if (it == list_.end()) return false;
        // During a notification the place is kept (as null) so that the notification's
        // positions stay valid; the outermost notification drops it.
        if (depth_ > 0) {
            *it = nullptr;
        } else {
            list_.erase(it);
        }
        return true;
    }
    size_t Count() const {
        return size_t(
            std::count_if(list_.begin(), list_.end(), [](auto* h) { return h != nullptr; }));
    }
    // Empties the list and marks the owner gone for a notification under way.
    void Shutdown() {
        list_.clear();
        *alive_ = false;
    }
    // Calls each listener with the arguments (call(handler)); the last result.
    template <class Call>
    int32_t Notify(Call&& call) {
        // The count is taken once: handlers added meanwhile are not called this time.
        const size_t count = list_.size();
        const std::shared_ptr<bool> alive = alive_;
        int32_t result = 0;
        ++depth_;
        for (size_t i = 0; i < count; ++i) {
            Handler* handler = list_[i];
            if (handler == nullptr) continue;
            result = call(*handler);
            // The handler may have destroyed the owner: touch nothing of it then.
            if (!*alive) return result;
        }
        if (--depth_ == 0)
            list_.erase(std::remove(list_.begin(), list_.end(), nullptr), list_.end());
        return result;
    }
    // Shared with helpers that must know whether the owner still exists.
    const std::shared_ptr<bool>& Alive() const { return alive_; }

private:
    // Null entries are listeners removed during a notification.
    std::vector<Handler*> list_;
    int depth_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Holds a session's lock through a step that notifies listeners. A listener notified
// inside it may destroy the session, and the lock goes with it: the guard then leaves
// nothing.
class SessionLockGuard {
public:
    SessionLockGuard(platform::CriticalSection& lock, std::shared_ptr<bool> alive)
        : lock_(lock), alive_(std::move(alive)) {
        lock_.Enter();
    }
    ~SessionLockGuard() {
        if (*alive_) lock_.Leave();
    }
    SessionLockGuard(const SessionLockGuard&) = delete;
    SessionLockGuard& operator=(const SessionLockGuard&) = delete;

private:
    platform::CriticalSection& lock_;
    const std::shared_ptr<bool> alive_;
};

}  // namespace tessaro
