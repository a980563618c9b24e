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

// Names the calling thread (at most 15 characters are kept).
void SetCurrentThreadName(const std::string& name);

}  // namespace platform
