#include "platform/kernel/thread.h"

#include <pthread.h>

#include <exception>
#include <system_error>

namespace platform {

namespace {

std::atomic<int> gFailCreates{0};

// Takes one pending test failure, when there is one.
bool TakeTestFailure() {
    int n = gFailCreates.load();
    while (n > 0) {
        if (gFailCreates.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

}  // namespace

void FailNextThreadCreatesForTest(int count) { gFailCreates.store(count > 0 ? count : 0); }

void SetCurrentThreadName(const std::string& name) {
    // The kernel keeps 15 characters and the terminating zero.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

Thread::~Thread() {
    if (thread_.joinable()) {
        cancelled_ = true;  // a never-resumed thread ends without running its body
        started_.Set();
        thread_.join();
    }
}

bool Thread::Create(std::function<void()> body, const std::string& name, bool suspended) {
    if (thread_.joinable()) return false;
    started_.Reset();
    cancelled_ = false;
    finished_.Reset();
    if (!suspended) started_.Set();
    try {
        // The standard library throws when the system has no thread left (EAGAIN) or
        // no memory for its state; neither may leave this layer as an exception.
        if (TakeTestFailure()) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        thread_ = std::thread([this, body = std::move(body), name] {
            SetCurrentThreadName(name);
            started_.Wait();
            if (!cancelled_) body();
            finished_.Set();
        });
    } catch (const std::exception&) {
        started_.Reset();
        return false;
    }
    return true;
}

void Thread::Resume() { started_.Set(); }

bool Thread::Join(uint32_t timeoutMs) {
    if (!thread_.joinable()) return true;
    if (!finished_.Wait(timeoutMs)) return false;
    thread_.join();
    return true;
}

}  // namespace platform
