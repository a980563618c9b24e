// Threads that can be created suspended, carry a name and are joined by their owner.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/kernel/sync.h"

namespace platform {

class Thread {
public:
    Thread() = default;
    ~Thread();  // joins a started thread; a never-resumed one ends without running its body
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Creates the thread running body. With suspended set it waits at its start
    // until Resume(). The name (at most 15 characters are kept) shows in debuggers.
    // False when the system gives no thread (or one already runs); nothing then runs
    // and Created() stays false.
    bool Create(std::function<void()> body, const std::string& name, bool suspended = false);
    void Resume();

    // Waits up to timeoutMs for the thread to end; true when it has ended (and is joined).
    bool Join(uint32_t timeoutMs = kInfinite);
    bool Running() const { return thread_.joinable() && !finished_.IsSet(); }
    bool Created() const { return thread_.joinable(); }

private:
    std::thread thread_;
    Event started_{Event::Mode::Manual};
    Event finished_{Event::Mode::Manual};
    std::atomic<bool> cancelled_{false};
};

// Test hook: the next count calls of Thread::Create fail as they do when the system
// has no thread to give (0 ends a pending failure). Any thread may call it.
void FailNextThreadCreatesForTest(int count);

// Names the calling thread (at most 15 characters are kept).
void SetCurrentThreadName(const std::string& name);

}  // namespace platform
