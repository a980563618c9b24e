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
#pragma once

#include <array>
#include <atomic>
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

// The table as stored, little-endian and packed:
//   0 magic 0xAB0FAB0F, 4 tick count (ms) of the last update, 8 update sequence number,
//   12 entry count (0..40), 16 round-robin index, 20 forty 7-byte entries
//   (uint16 port, uint8 status, int32 value).
class PortScanTableImage {
public:
    static constexpr size_t kSize = 300;
    static constexpr uint32_t kMagic = 0xAB0FAB0Fu;
    static constexpr uint32_t kMaxEntries = 40;

    PortScanTableImage() { bytes.fill(0); }

    uint32_t Magic() const { return U32(0); }
    uint32_t Tick() const { return U32(4); }
    uint32_t Sequence() const { return U32(8); }
    uint32_t RawCount() const { return U32(12); }
    uint32_t RoundRobin() const { return U32(16); }
    void SetMagic(uint32_t v) { SetU32(0, v); }
    void SetTick(uint32_t v) { SetU32(4, v); }
    void SetSequence(uint32_t v) { SetU32(8, v); }
    void SetCount(uint32_t v) { SetU32(12, v); }
    void SetRoundRobin(uint32_t v) { SetU32(16, v); }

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
    // and answers it, or null when the shared lock could not be had within 250 ms.
    // The copy stays valid until the next Refresh of this object.
    const PortScanTableImage* Refresh();
    // Copies the shared table into buffer (300 bytes); false when it could not be had
    // or is not a valid table.
    bool Read(uint8_t* buffer);
    std::optional<PortScanEntry> FindEntry(uint16_t port);
    bool IsRefreshing() const { return refreshThread_ != nullptr; }

    // The ports present, at most 32: the serial devices, then (with includeDeviceMap)
    // the registered ports.
    static void ListPresentPorts(PortList* list, bool includeDeviceMap);

    int includeDeviceMap = 1;

private:
    const PortScanTableImage* RefreshLocked();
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
