/*
 * Keeps a COM port table in shared memory and this process's local copy in step by comparing
 * sequence numbers and ticks. Refresh, run by the refresh thread or by Read, copies changed shared
 * bytes in; when they are stale it takes the scan mutex, lets Update work on the local copy and
 * writes that back. The scan mutex is taken before the table mutex, and the table mutex is
 * released before waiting for the scan mutex, so two processes cannot block each other. Open must
 * succeed before Refresh or Read can deliver a table.
 */
#include "link/port_scan_table.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/kernel/stopwatch.h"
#include "platform/serial/com_port_table.h"

namespace tessaro {

namespace {

constexpr const char* kMemoryName = "Local\\VEXCOM_SCANTABLE_MEM";
constexpr const char* kTableMutexName = "Global\\VEXCOM_SCANTABLE_MUTEX";
constexpr const char* kScanMutexName = "Global\\VEXCOM_SCAN_MUTEX";
constexpr uint32_t kLockWaitMs = 250;
// Bounds the wait for the scan mutex, and for the table mutex while the scan mutex is held, so a
// process soon goes back to looking at the published table.
constexpr uint32_t kTryMs = 10;
// An age of exactly 500 ms still counts as fresh; 501 is stale.
constexpr uint32_t kStaleMs = 500;
constexpr int32_t kMaxListed = 32;
constexpr size_t kEntriesAt = offsetof(PortScanTableLayout, entries);
constexpr size_t kEntrySize = sizeof(PortScanEntryLayout);

// Keeps the numbers every process resolves alike, in their order.
void KeepSharedNumbers(PortList* list) {
    // kept never passes i, so the list is packed in place without overwriting a number not yet
    // read: 3, 1001, 5 with 1001 unshared becomes 3, 5.
    int32_t kept = 0;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        const uint16_t n = (*list)[i];
        if (ComPortScanTable::IsSharedComNumber(n)) (*list)[kept++] = n;
    }
    list->SetSize(kept);
}

// An abandoned mutex still belongs to the caller, who must unlock it; taking it for a failure
// would leave it locked.
bool Had(platform::LockResult r) {
    return r == platform::LockResult::Acquired || r == platform::LockResult::Abandoned;
}

}  // namespace

uint32_t PortScanTableImage::U32(size_t at) const {
    // Each byte is widened before its shift, so the top one cannot run into the sign bit of an
    // int. Bytes 0F AB 0F AB give 0xAB0FAB0F.
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

void PortScanTableImage::SetU32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

PortScanEntry PortScanTableImage::Entry(uint32_t i) const {
    // Entry 2 starts at 20 + 7 * 2 = 34: port in bytes 34 and 35, status in 36, value in 37 to 40.
    // The index is not checked here.
    const size_t at = kEntriesAt + kEntrySize * i;
    PortScanEntry e;
    e.port = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
    e.status = bytes[at + offsetof(PortScanEntryLayout, status)];
    e.value = static_cast<int32_t>(U32(at + offsetof(PortScanEntryLayout, value)));
    return e;
}

void PortScanTableImage::SetEntry(uint32_t i, const PortScanEntry& e) {
    const size_t at = kEntriesAt + kEntrySize * i;
    bytes[at] = static_cast<uint8_t>(e.port);
    bytes[at + 1] = static_cast<uint8_t>(e.port >> 8);
    bytes[at + offsetof(PortScanEntryLayout, status)] = e.status;
    SetU32(at + offsetof(PortScanEntryLayout, value), static_cast<uint32_t>(e.value));
}

ComPortScanTable::ComPortScanTable() : ComPortScanTable(PortScanTableOptions{}) {}

ComPortScanTable::ComPortScanTable(PortScanTableOptions options) : options_(std::move(options)) {
    if (!options_.tickMs)
        options_.tickMs = [] { return static_cast<uint32_t>(platform::TickCountMs()); };
    // The magic is set from the start, so a snapshot handed out by Refresh passes IsValid.
    local_.SetMagic(PortScanTableImage::kMagic);
}

void ComPortScanTable::ListPresentPorts(PortList* list, bool includeDeviceMap) {
    PortList present;
    EnumerateComPorts(&present, includeDeviceMap);
    // Filtering comes before the limit of 32, so numbers that are dropped do not use up places.
    KeepSharedNumbers(&present);
    for (uint16_t n : present) {
        if (list->GetCount() >= kMaxListed) break;
        list->Add(n);
    }
}

bool ComPortScanTable::IsSharedComNumber(uint16_t number) {
    const std::string byName = platform::DeviceComPortPath(number);
    // Without the test for an empty name, two empty paths would compare equal and the number would
    // count as shared.
    return !byName.empty() && platform::ComPortPath(number) == byName;
}

bool ComPortScanTable::Open() {
    if (shared_ != nullptr) return true;
    // Clears whatever is half open, so that the three objects are opened together or, on failure,
    // all closed again.
    Close();
    const std::string& sfx = options_.nameSuffix;
    if (!tableMutex_.Open(kTableMutexName + sfx) || !scanMutex_.Open(kScanMutexName + sfx) ||
        !mapping_.Open(kMemoryName + sfx, PortScanTableImage::kSize)) {
        Close();
        return false;
    }
    shared_ = static_cast<uint8_t*>(mapping_.Data());
    std::lock_guard<std::mutex> lock(localLock_);
    local_.SetMagic(PortScanTableImage::kMagic);
    return true;
}

// StopRefresh ends the thread only for the last user, so the loop gives back every outstanding
// StartRefresh. The thread must be gone before the mapping is, because it reads and writes through
// shared_.
void ComPortScanTable::Close() {
    while (refreshThread_) StopRefresh();
    shared_ = nullptr;
    mapping_.Close();
    tableMutex_.Close();
    scanMutex_.Close();
}

void ComPortScanTable::StartRefresh() {
    // Only the step from 0 to 1 users creates a thread; later calls just raise the count.
    if (users_.fetch_add(1) + 1 != 1) return;
    refreshThread_ = std::make_unique<platform::Thread>();
    refreshThread_->Create(
        [this] {
            while (!stop_.Wait(50)) Refresh();
        },
        "PortScanTable");
}

void ComPortScanTable::StopRefresh() {
    if (!refreshThread_) return;
    // With two users the first stop lowers the count to 1 and leaves the thread running.
    if (users_.fetch_sub(1) - 1 > 0) return;
    users_.store(0);
    stop_.Set();
    // Every wait in the thread is bounded, so it ends soon after the stop; a thread
    // cannot be killed here, so after the grace time it is waited for to the end.
    if (!refreshThread_->Join(4000)) refreshThread_->Join();
    refreshThread_.reset();
    // The event is manual-reset: left set, it would end the next refresh thread at its first wait.
    // Resetting it before the join could hide the stop from this one.
    stop_.Reset();
}

// Needs shared_ to be mapped, since an abandoned lock makes it clear the magic there.
bool ComPortScanTable::LockTable(uint32_t ms) {
    const platform::LockResult r = tableMutex_.Lock(ms);
    // Its last holder ended while copying: the table may be torn, so make it stale.
    if (r == platform::LockResult::Abandoned) std::memset(shared_, 0, 4);
    return Had(r);
}

bool ComPortScanTable::SharedStale(uint32_t now) const {
    PortScanTableImage shared;
    std::memcpy(shared.bytes.data(), shared_, PortScanTableImage::kSize);
    // The unsigned difference survives the tick's wrap: tick 0xFFFFFF00 and now 0x10 give 272 ms,
    // still fresh. A tick ahead of now gives a huge age and so counts as stale.
    return !shared.IsValid() || now - shared.Tick() > kStaleMs;
}

// Copies a valid shared table into the local copy; a damaged one is never taken in.
void ComPortScanTable::CopyIn() {
    PortScanTableImage shared;
    std::memcpy(shared.bytes.data(), shared_, PortScanTableImage::kSize);
    if (!shared.IsValid()) return;
    local_ = shared;
    local_.SetMagic(PortScanTableImage::kMagic);
}

std::optional<PortScanTableImage> ComPortScanTable::Refresh() {
    // Held through the whole refresh, port listing included, so FindEntry in another thread may
    // wait for a scan to finish.
    std::lock_guard<std::mutex> lock(localLock_);
    if (!RefreshLocked()) return std::nullopt;
    return local_;
}

bool ComPortScanTable::RefreshLocked() {
    if (shared_ == nullptr || !LockTable(kLockWaitMs)) return false;
    auto sharedSequence = [this] {
        PortScanTableImage s;
        std::memcpy(s.bytes.data(), shared_, PortScanTableImage::kSize);
        return s.Sequence();
    };
    for (;;) {
        // Here the table lock is held.
        bool stale = SharedStale(options_.tickMs());
        if (local_.Sequence() != sharedSequence()) CopyIn();
        tableMutex_.Unlock();
        if (!stale) return true;

        // Another process is rescanning: look at the table again until its result is there,
        // instead of listing the ports twice.
        if (!Had(scanMutex_.Lock(kTryMs))) {
            if (!LockTable(kLockWaitMs)) return false;
            continue;
        }
        if (!LockTable(kTryMs)) {
            scanMutex_.Unlock();
            if (!LockTable(kLockWaitMs)) return false;
            continue;
        }
        // Another process may have published between the unlock above and the taking of the scan
        // mutex, so the age is tested again.
        stale = SharedStale(options_.tickMs());
        if (stale) {
            // A damaged table is rescanned at once: a sequence number that is a
            // multiple of 4 makes the update list the ports, and one that differs
            // from the shared one makes the other processes copy the result.
            PortScanTableImage s;
            std::memcpy(s.bytes.data(), shared_, PortScanTableImage::kSize);
            // For a damaged table with sequence 5 this gives (5 + 4) & ~3 = 8; with 8 it gives 12.
            local_.SetSequence(s.IsValid() ? s.Sequence() : (s.Sequence() + 4) & ~3u);
        }
        if (local_.Sequence() != sharedSequence()) CopyIn();
        tableMutex_.Unlock();
        if (!stale) {  // another process published meanwhile
            scanMutex_.Unlock();
            return true;
        }

        const uint32_t before = local_.Sequence();
        // Runs without the table mutex, so other processes can go on copying the old table during
        // a slow listing; the scan mutex keeps a second rescan out.
        Update(&local_);
        if (LockTable(kLockWaitMs)) {
            if (local_.Sequence() == before) {
                PortScanTableImage head;
                head.SetMagic(PortScanTableImage::kMagic);
                head.SetTick(local_.Tick());
                std::memcpy(shared_, head.bytes.data(), 8);
            } else {
                local_.SetMagic(PortScanTableImage::kMagic);
                std::memcpy(shared_, local_.bytes.data(), PortScanTableImage::kSize);
            }
            tableMutex_.Unlock();
            scanMutex_.Unlock();
            return true;
        }
        // The update could not be published. On the next pass the sequences differ, say 9 here and
        // 8 shared, so a valid shared table replaces the unpublished result.
        scanMutex_.Unlock();
        if (!LockTable(kLockWaitMs)) return false;
    }
}

void ComPortScanTable::Update(PortScanTableImage* t) {
    t->SetTick(options_.tickMs());
    uint32_t count = t->Count();
    // Ports are listed on one update in four, at sequence 0, 4, 8 and so on; the others only move
    // the round robin on.
    if (t->Sequence() % 4 == 0) {
        PortList present;
        if (options_.listPorts) {
            options_.listPorts(&present);
            if (!options_.keepLocalNumbers) KeepSharedNumbers(&present);
            if (present.GetCount() > kMaxListed) present.SetSize(kMaxListed);
        } else {
            ListPresentPorts(&present, includeDeviceMap != 0);
        }
        // Drop entries of ports that are gone, closing the gap.
        for (uint32_t i = count; i-- > 0;) {
            if (std::find(present.begin(), present.end(), t->Entry(i).port) != present.end())
                continue;
            // Going from the last entry down, a shift moves only entries already checked: with 3,
            // 5, 7 and 5 gone, 7 moves to slot 1 and count becomes 2.
            for (uint32_t j = i; j + 1 < count; ++j) t->SetEntry(j, t->Entry(j + 1));
            --count;
        }
        for (uint16_t port : present) {
            if (count >= PortScanTableImage::kMaxEntries) break;
            bool known = false;
            for (uint32_t i = 0; i < count && !known; ++i) known = t->Entry(i).port == port;
            if (!known) t->SetEntry(count++, PortScanEntry{port, 0, -1});
        }
        t->SetCount(count);
    }
    // IsValid does not check the round robin, and the previous update may have left it equal to
    // count, so it is brought into range before it serves as an index.
    if (t->RoundRobin() >= count) t->SetRoundRobin(0);
    // An empty table has no entry to look at, but its sequence must still advance or the next
    // listing would not come in its turn.
    if (count == 0) {
        t->SetRoundRobin(1);
        t->SetSequence(t->Sequence() + 1);
        return;
    }
    PortScanEntry e = t->Entry(t->RoundRobin());
    if (e.value == -1) {
        e.status = 0;
        t->SetEntry(t->RoundRobin(), e);
    }
    t->SetRoundRobin(t->RoundRobin() + 1);
    t->SetSequence(t->Sequence() + 1);
}

bool ComPortScanTable::Read(uint8_t* buffer) {
    // With no refresh thread nothing else updates the table, so the caller does it here. The
    // result is ignored, as the shared bytes are checked below.
    if (!refreshThread_) Refresh();
    if (shared_ == nullptr) return false;
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!LockTable(kLockWaitMs)) return false;
        PortScanTableImage shared;
        std::memcpy(shared.bytes.data(), shared_, PortScanTableImage::kSize);
        tableMutex_.Unlock();
        if (shared.IsValid()) {
            std::memcpy(buffer, shared.bytes.data(), PortScanTableImage::kSize);
            return true;
        }
    }
    return false;
}

std::optional<PortScanEntry> ComPortScanTable::FindEntry(uint16_t port) {
    // Searches the local copy as the last refresh left it; no refresh is started here.
    std::lock_guard<std::mutex> lock(localLock_);
    for (uint32_t i = 0; i < local_.Count(); ++i)
        if (local_.Entry(i).port == port) return local_.Entry(i);
    return std::nullopt;
}

}  // namespace tessaro
