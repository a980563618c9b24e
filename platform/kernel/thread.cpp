#include "platform/kernel/thread.h"

#include <pthread.h>

namespace platform {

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
    thread_ = std::thread([this, body = std::move(body), name] {
        SetCurrentThreadName(name);
        started_.Wait();
        if (!cancelled_) body();
        finished_.Set();
    });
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
