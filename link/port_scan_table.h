// The list of present COM ports, shared by every running program of one user.
//
// Listing ports is slow, so one 300-byte table lives in per-user shared memory: a
// process that finds it stale (more than 500 ms old, or not a valid table) rescans
// and publishes it, the others copy it. One shared lock guards each copy in or out of
// the table; a second one is held by the process that is rescanning. The table comes
// from another process, so its magic and entry count are checked before any use.
//
// A port dialog calls Open and StartRefresh when it opens, Read on its timer, and
// StopRefresh when it closes; the owner's destruction closes the table.
//
// Threads: the refresh thread and the owner's thread may call Refresh, Read and
// FindEntry at the same time; the local copy is touched only under the object's lock
// and handed out as a copy. Open, Close, StartRefresh and StopRefresh belong to the
// owner's thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "link/com_port_driver.h"
#include "platform/ipc/shared_memory.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"

namespace tessaro {

struct PortScanEntry {
    uint16_t port = 0;
    uint8_t status = 0;   // shown as the icon index
    int32_t value = -1;
};

// The table as stored, little-endian and packed: a 20-byte head, then forty 7-byte
// entries. These structs name the offsets; the bytes are read and written through
// PortScanTableImage, so no alignment or host byte order is assumed.
#pragma pack(push, 1)
struct PortScanEntryLayout {
    uint16_t port;
    uint8_t status;
    int32_t value;
};
struct PortScanTableLayout {
    uint32_t magic;       // 0xAB0FAB0F
    uint32_t tick;        // tick count (ms) of the last update
    uint32_t sequence;    // update sequence number
    uint32_t count;       // entries in use, 0..40
    uint32_t roundRobin;  // the entry the next update looks at
    PortScanEntryLayout entries[40];
};
#pragma pack(pop)
static_assert(sizeof(PortScanEntryLayout) == 7);
static_assert(offsetof(PortScanEntryLayout, status) == 2 && offsetof(PortScanEntryLayout, value) == 3);
static_assert(offsetof(PortScanTableLayout, tick) == 4 && offsetof(PortScanTableLayout, sequence) == 8 &&
              offsetof(PortScanTableLayout, count) == 12 && offsetof(PortScanTableLayout, roundRobin) == 16 &&
              offsetof(PortScanTableLayout, entries) == 20);
static_assert(sizeof(PortScanTableLayout) == 300);

class PortScanTableImage {
public:
    static constexpr size_t kSize = sizeof(PortScanTableLayout);
    static constexpr uint32_t kMagic = 0xAB0FAB0Fu;
    static constexpr uint32_t kMaxEntries = 40;

    PortScanTableImage() { bytes.fill(0); }

    uint32_t Magic() const { return U32(offsetof(PortScanTableLayout, magic)); }
    uint32_t Tick() const { return U32(offsetof(PortScanTableLayout, tick)); }
    uint32_t Sequence() const { return U32(offsetof(PortScanTableLayout, sequence)); }
    uint32_t RawCount() const { return U32(offsetof(PortScanTableLayout, count)); }
    uint32_t RoundRobin() const { return U32(offsetof(PortScanTableLayout, roundRobin)); }
    void SetMagic(uint32_t v) { SetU32(offsetof(PortScanTableLayout, magic), v); }
    void SetTick(uint32_t v) { SetU32(offsetof(PortScanTableLayout, tick), v); }
    void SetSequence(uint32_t v) { SetU32(offsetof(PortScanTableLayout, sequence), v); }
    void SetCount(uint32_t v) { SetU32(offsetof(PortScanTableLayout, count), v); }
    void SetRoundRobin(uint32_t v) { SetU32(offsetof(PortScanTableLayout, roundRobin), v); }

    // A table carries the magic and at most 40 entries; nothing else is used.
    bool IsValid() const { return Magic() == kMagic && RawCount() <= kMaxEntries; }
    // The entry count, never more than the table holds.
    uint32_t Count() const { return RawCount() <= kMaxEntries ? RawCount() : kMaxEntries; }

    PortScanEntry Entry(uint32_t i) const;  // i < kMaxEntries
    void SetEntry(uint32_t i, const PortScanEntry& e);

    std::array<uint8_t, kSize> bytes;

private:
    uint32_t U32(size_t at) const;
    void SetU32(size_t at, uint32_t v);
};

// What a process plugs in; tests use their own names, clock and port list.
struct PortScanTableOptions {
    std::string nameSuffix;                      // appended to the shared object names
    std::function<uint32_t()> tickMs;            // default: the monotonic clock in ms
    std::function<void(PortList*)> listPorts;    // default: ListPresentPorts
    // A table of this process alone (a name suffix no other program uses) may also
    // list the numbers registered here, such as test pseudo-terminals.
    bool keepLocalNumbers = false;
};

class ComPortScanTable {
public:
    ComPortScanTable();
    explicit ComPortScanTable(PortScanTableOptions options);
    ~ComPortScanTable() { Close(); }
    ComPortScanTable(const ComPortScanTable&) = delete;
    ComPortScanTable& operator=(const ComPortScanTable&) = delete;

    bool Open();
    void Close();
    // Each StartRefresh is matched by one StopRefresh; the refresh thread runs while
    // there are users.
    void StartRefresh();
    void StopRefresh();
    // Brings the local copy up to date (rescanning when the shared table is stale)
    // and answers a snapshot of it that the caller owns (the refresh thread goes on
    // rewriting the local copy), or nothing when the shared lock could not be had
    // within 250 ms.
    std::optional<PortScanTableImage> Refresh();
    // Copies the shared table into buffer (300 bytes); false when it could not be had
    // or is not a valid table.
    bool Read(uint8_t* buffer);
    std::optional<PortScanEntry> FindEntry(uint16_t port);
    bool IsRefreshing() const { return refreshThread_ != nullptr; }

    // The ports present, at most 32: the serial devices, then (with includeDeviceMap)
    // the registered ports. Only numbers that every process derives the same way from
    // the device name are listed (see IsSharedComNumber).
    static void ListPresentPorts(PortList* list, bool includeDeviceMap);
    // True when this process resolves the COM number to the device path that the
    // device naming gives it, so every process means the same port by it. Numbers
    // registered for other paths (test pseudo-terminals from 1001, a setting's path)
    // are known only to the process that registered them and stay out of the table.
    static bool IsSharedComNumber(uint16_t number);

    int includeDeviceMap = 1;

private:
    bool RefreshLocked();
    bool LockTable(uint32_t ms);
    bool SharedStale(uint32_t now) const;
    void CopyIn();
    void Update(PortScanTableImage* t);

    PortScanTableOptions options_;
    platform::SharedMemory mapping_;
    uint8_t* shared_ = nullptr;
    platform::SharedMutex tableMutex_;
    platform::SharedMutex scanMutex_;
    PortScanTableImage local_;
    std::mutex localLock_;  // one Refresh at a time in this process
    std::unique_ptr<platform::Thread> refreshThread_;
    platform::Event stop_{platform::Event::Mode::Manual};
    std::atomic<int32_t> users_{0};
};

}  // namespace tessaro
