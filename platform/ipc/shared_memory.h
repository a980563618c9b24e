// Named shared memory and named locks shared by the processes of one user.
//
// Names are given in the form the suite's programs agree on ("Local\NAME"); each is
// made a valid POSIX name and carries the user id, so every user has objects of their
// own. Objects are created with mode 0600 and refused when an object of that name
// belongs to someone else or is open to others. Like the kernel objects they stand in
// for, they stay while any process uses them; they are not removed on close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The POSIX object name for a suite object name: "/" + the name with every
// backslash or slash turned into '_', + ".u<uid>".
std::string PerUserObjectName(const std::string& name);

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory() { Close(); }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    // Creates or opens the named block with at least size bytes and maps it for
    // reading and writing. A new block is zero-filled.
    bool Open(const std::string& name, size_t size);
    void Close();
    bool IsOpen() const { return data_ != nullptr; }
    void* Data() const { return data_; }
    size_t Size() const { return size_; }

    // Removes the name (mappings that exist stay valid). For tests and clean-up.
    static bool Remove(const std::string& name);

private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

enum class LockResult {
    Acquired,
    Abandoned,  // acquired, but its last holder ended without releasing it
    TimedOut,
    Failed,
};

// A named lock shared between processes (and between the threads of one process).
// Not re-entrant. A lock whose holder dies is handed to the next waiter as Abandoned,
// so the data it guards can be checked or thrown away.
class SharedMutex {
public:
    SharedMutex() = default;
    ~SharedMutex() { Close(); }
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    bool Open(const std::string& name);
    void Close() { memory_.Close(); }
    bool IsOpen() const { return memory_.IsOpen(); }

    // Waits up to timeoutMs on the monotonic clock (0: one try).
    LockResult Lock(uint32_t timeoutMs);
    void Unlock();

    static bool Remove(const std::string& name) { return SharedMemory::Remove(name); }

private:
    struct Block;
    Block* block() const { return static_cast<Block*>(memory_.Data()); }
    SharedMemory memory_;
};

}  // namespace platform
