// What the measurement sessions (the moving-boat and the stationary one) share about
// their listeners: the listener interface, the process and step they report, and the
// guard of the session lock around a step that notifies (base/listener_list.h keeps the
// listeners themselves).
//
// Not thread-safe: the owner's thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/listener_list.h"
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
