// Test streams for the ZCP tests: a stream over a raw descriptor (the instrument's end
// of a pseudo-terminal) and a stream that records every write it is given.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/communication_stream.h"
#include "platform/kernel/files.h"
#include "platform/kernel/stopwatch.h"

namespace tessaro {

// ICommunicationStream over a non-blocking raw file descriptor (not owned).
class FdStream final : public ICommunicationStream {
public:
    explicit FdStream(int fd) : fd_(fd) {}

    bool Write(const void* data, uint32_t n) override { return platform::WriteAllToDescriptor(fd_, data, n); }
    bool Read(void* buffer, uint32_t n, uint32_t* got) override {
        *got = 0;
        const ssize_t r = ::read(fd_, buffer, n);
        if (r < 0) return errno == EAGAIN || errno == EINTR;
        *got = static_cast<uint32_t>(r);
        return true;
    }
    uint32_t BytesAvailable() override {
        int n = 0;
        return ::ioctl(fd_, FIONREAD, &n) == 0 && n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    uint32_t BytesPendingOut() override { return 0; }
    void DiscardInput() override { ::tcflush(fd_, TCIFLUSH); }
    void DrainOutput() override { ::tcdrain(fd_); }
    bool WaitForBytes(uint32_t n, uint32_t timeoutMs) override {
        platform::Stopwatch watch;
        while (BytesAvailable() < n) {
            if (watch.ElapsedMs() >= timeoutMs) return false;
            pollfd pfd{fd_, POLLIN, 0};
            ::poll(&pfd, 1, 1);
        }
        return true;
    }
    uint32_t ReadAvailable(void* buffer, uint32_t max) override {
        uint32_t got = 0;
        return Read(buffer, max, &got) ? got : 0;
    }

private:
    int fd_;
};

// Makes a descriptor non-blocking, as FdStream expects.
inline void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Records each write as one block; reads come from a preset input, announced at most
// `announceStep` bytes at a time when that is set (so frames straddle polls).
class RecordingStream final : public ICommunicationStream {
public:
    std::vector<std::vector<uint8_t>> writes;
    std::vector<uint8_t> input;
    size_t inputPos = 0;
    uint32_t announceStep = 0;

    bool Done() const { return inputPos >= input.size(); }
    std::vector<uint8_t> All() const {
        std::vector<uint8_t> all;
        for (const auto& w : writes) all.insert(all.end(), w.begin(), w.end());
        return all;
    }
    bool Write(const void* data, uint32_t n) override {
        const auto* p = static_cast<const uint8_t*>(data);
        writes.emplace_back(p, p + n);
        return true;
    }
    bool Read(void* buffer, uint32_t n, uint32_t* got) override {
        *got = static_cast<uint32_t>(std::min<size_t>(n, input.size() - inputPos));
        if (*got) std::memcpy(buffer, input.data() + inputPos, *got);
        inputPos += *got;
        return true;
    }
    uint32_t BytesAvailable() override {
        const auto left = static_cast<uint32_t>(input.size() - inputPos);
        return announceStep && announceStep < left ? announceStep : left;
    }
    uint32_t BytesPendingOut() override { return 0; }
    void DiscardInput() override { inputPos = input.size(); }
    void DrainOutput() override {}
    bool WaitForBytes(uint32_t n, uint32_t) override { return BytesAvailable() >= n; }
    uint32_t ReadAvailable(void* buffer, uint32_t max) override {
        uint32_t got = 0;
        Read(buffer, max, &got);
        return got;
    }
};

}  // namespace tessaro
