/*
 * Scans for Bluetooth devices on a worker thread while callers poll for the list. Start checks the
 * stack, empties the results and launches Run, which lists the devices already known and then
 * corrects that list with an inquiry. The results and their time stamp are shared under lock_, and
 * a changed stamp tells GetResults to copy the list again. Stop signals an event that Run checks
 * between steps. The scripted discovery answers the same lookups from lists set in advance.
 */
#include "link/bt_scanner.h"

#include "base/log.h"
#include "base/time_base.h"

namespace tessaro {

namespace {

bool ScannerStartsNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && TextEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// ---- ScriptedBtDiscovery ----------------------------------------------------------------

bool ScriptedBtDiscovery::Ready(std::string* reason) {
    platform::CriticalSectionLock hold(lock_);
    if (!ready_ && reason) *reason = "the scripted stack is switched off";
    return ready_;
}

bool ScriptedBtDiscovery::LookupDevices(const std::string& prefix, bool flushCache,
                                        std::vector<BtRawDevice>& out) {
    platform::CriticalSectionLock hold(lock_);
    out.clear();
    if (!ready_) return false;
    // Counts lookups made while the stack is ready; refused ones are left out.
    ++lookups_;
    for (const BtRawDevice& d : flushCache ? inRange_ : known_) {
        if (out.size() >= kMaxDevices) break;
        // The prefix is tested on the full name, before the copy is cut to 199 characters.
        if (!prefix.empty() && !ScannerStartsNoCase(d.name, prefix)) continue;
        BtRawDevice copy = d;
        if (copy.name.size() > 199) copy.name.resize(199);
        out.push_back(copy);
    }
    return true;
}

bool ScriptedBtDiscovery::LookupSerialChannel(const std::string& address, uint16_t* channel) {
    platform::CriticalSectionLock hold(lock_);
    for (const auto& c : channels_) {
        if (TextEqualsNoCase(c.first, address)) {
            *channel = c.second;
            return true;
        }
    }
    return false;
}

void ScriptedBtDiscovery::SetReady(bool ready) {
    platform::CriticalSectionLock hold(lock_);
    ready_ = ready;
}
void ScriptedBtDiscovery::SetKnown(std::vector<BtRawDevice> devices) {
    platform::CriticalSectionLock hold(lock_);
    known_ = std::move(devices);
}
void ScriptedBtDiscovery::SetInRange(std::vector<BtRawDevice> devices) {
    platform::CriticalSectionLock hold(lock_);
    inRange_ = std::move(devices);
}
void ScriptedBtDiscovery::SetChannel(const std::string& address, uint16_t channel) {
    platform::CriticalSectionLock hold(lock_);
    channels_.emplace_back(address, channel);
}
uint32_t ScriptedBtDiscovery::Lookups() {
    platform::CriticalSectionLock hold(lock_);
    return lookups_;
}

// ---- BtScanner --------------------------------------------------------------------------

BtScanner::BtScanner(std::unique_ptr<IBtDiscovery> discovery)
    : discovery_(discovery ? std::move(discovery) : MakeBlueZDiscovery()) {}

BtScanner::~BtScanner() { Stop(); }

bool BtScanner::IsRunning() { return running_.load(); }

bool BtScanner::Start(const BtScanRequest& request) {
    if (running_.load()) return false;
    if (thread_.Created()) thread_.Join();  // a pass that ended by itself
    std::string reason;
    if (!discovery_->Ready(&reason)) {
        // Logged once per scanner, so repeated attempts without an adapter do not fill the log.
        if (!reportedNotReady_)
            Log(LogLevel::Warning, "bluetooth", "Bluetooth scan not possible: %s", reason.c_str());
        reportedNotReady_ = true;
        return false;
    }
    // Stop leaves the event set; without this reset, Run would skip both passes.
    stopEvent_.Reset();
    request_ = request;
    {
        platform::CriticalSectionLock hold(lock_);
        results_.RemoveAll();
        // The new stamp makes the next GetResults hand out the emptied list instead of leaving the
        // caller with the previous scan's devices.
        timeStamp_ = uint64_t(GetTimeUs());
    }
    // Set before the thread exists: a very short Run could otherwise clear the flag first and have
    // it set again afterwards, leaving the scanner marked as running for good.
    running_ = true;
    if (thread_.Create([this] { Run(); }, "* Bt scanner")) return true;
    running_ = false;
    return false;
}

void BtScanner::Stop() {
    stopEvent_.Set();
    // A lookup in progress is not interrupted; it ends with the stack's inquiry.
    if (thread_.Created()) thread_.Join(10000);
}

bool BtScanner::GetResults(ScanResults& results) {
    platform::CriticalSectionLock hold(lock_);
    bool changed = false;
    if (results.timeStamp != timeStamp_) {
        results.timeStamp = timeStamp_;
        results.devices.Assign(results_);
        changed = true;
    }
    // Updated even when the list is unchanged, so a caller has to look at it when the answer is
    // false too.
    results.finished = running_.load() ? 0 : 1;
    return changed;
}

int32_t BtScanner::FindByAddress(const std::string& address) {
    platform::CriticalSectionLock hold(lock_);
    for (int32_t i = 0; i < results_.GetCount(); ++i)
        if (TextEqualsNoCase(results_[i].address, address)) return i;
    return -1;
}

// Fails when a requested channel lookup finds no serial port, and Run then leaves the device out.
// The lookup may be slow, so Run calls this before taking lock_ and GetResults is not held up.
bool BtScanner::MakeRecord(const BtRawDevice& raw, ScanDevice& record) {
    record.Reset();
    record.foundTime = uint64_t(GetTimeUs());
    record.linkKind = kScanLinkBluetooth;
    record.state = kScanFound;
    record.address = raw.address;
    if (request_.channelLookup) {
        uint16_t channel = 0;
        if (!discovery_->LookupSerialChannel(raw.address, &channel)) return false;
        record.port = channel;
    }
    record.rawName = raw.name;
    ParseDeviceName(kInstrumentBtPrefix, record, true);
    return true;
}

void BtScanner::Run() {
    std::vector<BtRawDevice> raw;
    std::vector<std::string> known;      // addresses from the known-devices pass
    std::vector<std::string> confirmed;  // of those, the ones the inquiry saw again
    // The stop event is tested before the lookup because a lookup cannot be interrupted once it
    // has begun.
    if (request_.knownDevicesPass && !stopEvent_.IsSet() &&
        discovery_->LookupDevices(request_.namePrefix, false, raw)) {
        for (const BtRawDevice& d : raw) {
            if (stopEvent_.IsSet()) break;
            ScanDevice record;
            if (!MakeRecord(d, record)) continue;
            platform::CriticalSectionLock hold(lock_);
            // A record the list does not accept is not remembered as known either.
            if (results_.Append(record)) {
                timeStamp_ = record.foundTime;
                known.push_back(record.address);
            }
        }
    }
    // If the inquiry is skipped or its lookup fails, the known devices stay listed without
    // confirmation.
    if (!request_.skipInquiry && !stopEvent_.IsSet() &&
        discovery_->LookupDevices(request_.namePrefix, true, raw)) {
        for (const BtRawDevice& d : raw) {
            if (stopEvent_.Wait(5)) break;
            ScanDevice record;
            if (!MakeRecord(d, record)) continue;
            // The index stays valid until lock_ is taken below, because during a pass this thread
            // alone changes the results.
            const int32_t at = FindByAddress(record.address);
            platform::CriticalSectionLock hold(lock_);
            if (at < 0) {
                results_.Append(record);
            } else {
                // Replaces the earlier record in place. With A and B known and B and C in range, B
                // is refreshed here, C is appended, and A is removed by the loop below.
                results_[at] = record;
                confirmed.push_back(record.address);
            }
            timeStamp_ = record.foundTime;
        }
        // Devices the stack knew but the inquiry did not see are out of range.
        for (const std::string& address : known) {
            // Keeps a stopped pass from dropping known devices that the inquiry loop had not
            // reached yet.
            if (stopEvent_.IsSet()) break;
            bool seen = false;
            for (const std::string& c : confirmed) seen = seen || TextEqualsNoCase(c, address);
            if (seen) continue;
            const int32_t at = FindByAddress(address);
            platform::CriticalSectionLock hold(lock_);
            if (at >= 0) results_.RemoveAt(at);
            // A removal needs a new stamp as well, or pollers would keep showing the device.
            timeStamp_ = uint64_t(GetTimeUs());
        }
    }
    // Clearing the flag under lock_, after the last change, means that a GetResults call reporting
    // this pass as finished also delivers its final list.
    platform::CriticalSectionLock hold(lock_);
    running_ = false;
}

}  // namespace tessaro
