#include "platform/ipc/shared_memory.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"

namespace platform {

std::string PerUserObjectName(const std::string& name) {
    std::string out = "/";
    for (char c : name) out += (c == '\\' || c == '/') ? '_' : c;
    out += ".u" + std::to_string(::geteuid());
    return out;
}

bool SharedMemory::Open(const std::string& name, size_t size) {
    Close();
    if (size == 0) return false;
    const std::string posixName = PerUserObjectName(name);
    const int fd = ::shm_open(posixName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat st {};
    // Someone else's object under our name, or one others may open, is not ours to use.
    const bool ours = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                      (st.st_mode & 077) == 0;
    // Growing is zero-filling and harmless when two processes race to do it.
    if (!ours || (static_cast<size_t>(st.st_size) < size &&
                  ::ftruncate(fd, static_cast<off_t>(size)) != 0)) {
        ::close(fd);
        return false;
    }
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return false;
    data_ = p;
    size_ = size;
    return true;
}

void SharedMemory::Close() {
    if (data_ == nullptr) return;
    ::munmap(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

bool SharedMemory::Remove(const std::string& name) {
    return ::shm_unlink(PerUserObjectName(name).c_str()) == 0;
}

// The lock's shared block. A fresh block is all zero; the first opener moves the
// state from 0 to 1, initialises the mutex and publishes it with state 2.
struct SharedMutex::Block {
    std::atomic<uint32_t> state;
    pthread_mutex_t mutex;
};

static_assert(std::atomic<uint32_t>::is_always_lock_free);

bool SharedMutex::Open(const std::string& name) {
    if (!memory_.Open(name, sizeof(Block))) return false;
    Block* b = block();
    uint32_t expected = 0;
    if (b->state.compare_exchange_strong(expected, 1)) {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
        pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
        const int r = pthread_mutex_init(&b->mutex, &attr);
        pthread_mutexattr_destroy(&attr);
        if (r != 0) {
            b->state.store(0);
            memory_.Close();
            return false;
        }
        b->state.store(2);
        return true;
    }
    // Another process is initialising it: that takes microseconds.
    Stopwatch sw;
    while (b->state.load() != 2) {
        if (sw.ElapsedMs() > 1000) {
            memory_.Close();
            return false;
        }
        SleepMs(1);
    }
    return true;
}

LockResult SharedMutex::Lock(uint32_t timeoutMs) {
    if (!IsOpen()) return LockResult::Failed;
    // Polled with try-lock so that the time-out runs on the monotonic clock.
    Stopwatch sw;
    for (;;) {
        const int r = pthread_mutex_trylock(&block()->mutex);
        if (r == 0) return LockResult::Acquired;
        if (r == EOWNERDEAD) {
            pthread_mutex_consistent(&block()->mutex);
            return LockResult::Abandoned;
        }
        if (r != EBUSY) return LockResult::Failed;
        if (sw.ElapsedMs() >= timeoutMs) return LockResult::TimedOut;
        SleepMs(1);
    }
}

void SharedMutex::Unlock() {
    if (IsOpen()) pthread_mutex_unlock(&block()->mutex);
}

}  // namespace platform
