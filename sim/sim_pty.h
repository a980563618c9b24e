// The simulator's end of a pseudo-terminal, and the line model on top of it.
//
// A pseudo-terminal passes bytes at once whatever rate either side sets, so the line
// model compares the rate the host end is set to with the rate the simulated instrument
// listens at: when they differ, what the host sends arrives as noise (thrown away and
// counted) and what the instrument sends never reaches the host as a frame. The fault
// modes that concern the line (drop, corrupt, silent) live here too.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "link/communication_stream.h"

namespace tessaro {

namespace sim {

// The rate the terminal of fd runs at (the host end's settings when fd is the master);
// 0 when it cannot be read. Rates outside the classic table are read exactly.
uint32_t ReadLineRate(int fd);
// Opens a terminal as a host does (raw, not blocking, at a standard rate; 57600 for one
// it does not know); -1 when it cannot.
int OpenRawTerminal(const std::string& path, uint32_t rate);

// A pseudo-terminal pair whose host end is left for a program to open by its path.
class SimPty {
public:
    SimPty() = default;
    ~SimPty();
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;

    // Opens the master and keeps the host end open too, raw, so that the master never
    // reads end-of-file while no host is connected.
    bool Open();
    void Close();
    int MasterFd() const { return master_; }
    const std::string& HostPath() const { return path_; }

private:
    int master_ = -1;
    int hostKeep_ = -1;
    std::string path_;
};

struct LineFaults {
    std::atomic<uint32_t> dropEvery{0};     // every n-th byte sent is lost
    std::atomic<uint32_t> corruptEvery{0};  // every n-th byte sent is inverted
    // Each chunk of repeatChunk bytes goes out this many times in all (0 and 1: once),
    // as a modem that resends each chunk it passes on: the bytes go out as written, and
    // once a chunk's worth has gone out it is sent again. A chunk of 0 bytes is each
    // write.
    std::atomic<uint32_t> repeatTimes{0};
    std::atomic<uint32_t> repeatChunk{0};
    std::atomic<bool> silent{false};        // nothing is sent at all
};

// The instrument's serial line over the pty master (not owned). Over a connected socket
// (socket set) there is no line rate: every byte counts, and a closed peer fails the write
// instead of raising a signal.
class SimLine final : public ICommunicationStream {
public:
    explicit SimLine(int masterFd, bool socket = false) : fd_(masterFd), socket_(socket) {}

    void SetListenRate(uint32_t rate) { rate_.store(rate); }
    uint32_t ListenRate() const { return rate_.load(); }
    LineFaults& Faults() { return faults_; }
    // Bytes the host sent at a rate the instrument did not listen at.
    uint64_t NoiseBytes() const { return noise_.load(); }
    bool RatesMatch() const;
    // Ends every write that waits for room, now and later (false to the writer), so that
    // the instrument stops promptly while nobody reads the line.
    void Abandon() { abandoned_.store(true); }

    bool Write(const void* data, uint32_t n) override;
    bool Read(void* buffer, uint32_t n, uint32_t* got) override;
    uint32_t BytesAvailable() override;
    uint32_t BytesPendingOut() override { return 0; }
    void DiscardInput() override;
    void DrainOutput() override {}
    bool WaitForBytes(uint32_t n, uint32_t timeoutMs) override;
    uint32_t ReadAvailable(void* buffer, uint32_t max) override;

private:
    bool WriteAll(const uint8_t* p, uint32_t n);
    // Writes the bytes, then what the repeat fault sends again of them.
    bool WriteRepeating(const uint8_t* p, uint32_t n);

    int fd_;
    bool socket_;
    std::atomic<uint32_t> rate_{115200};
    LineFaults faults_;
    std::atomic<bool> abandoned_{false};
    std::atomic<uint64_t> noise_{0};
    uint64_t sentCount_ = 0;  // bytes offered for sending, for the drop/corrupt faults
    std::vector<uint8_t> chunk_;  // the repeat fault's chunk gone out so far
};

}  // namespace sim

}  // namespace tessaro
