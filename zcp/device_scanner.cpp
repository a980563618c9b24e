/*
 * Runs the search as polling loops, one per thread, that meet in one table. The serial loop
 * restarts the COM scanner pass after pass and hands the port of a recognised modem to the
 * matching modem loop, through an atomic port number followed by a wake event. The Bluetooth loop
 * alternates between inquiries and a visit to a device remembered from the last one. Findings
 * enter through Add, which drops duplicates and applies the name filters, and leave through
 * Remove, both under the table lock.
 */
#include "zcp/device_scanner.h"

#include <cstdlib>

#include "base/event_abort.h"
#include "base/time_base.h"
#include "link/socket.h"
#include "platform/kernel/stopwatch.h"
#include "zcp/bt_modem.h"

namespace tessaro {

namespace {

// Clean-up needs both limits passed: eleven rounds within 3 s remove nothing, nor do ten rounds in
// 8 s, so entries are not checked against each new list.
constexpr uint32_t kCleanupRounds = 10;
constexpr uint32_t kCleanupMs = 7000;
constexpr uint32_t kBridgeListMs = 5000;
constexpr uint32_t kBridgeConnectMs = 5000;
constexpr uint16_t kBridgeChannel = 1;

// A text shorter than the prefix fails; otherwise just its first p.size() characters count. With
// the prefix "AB", "ab-7" matches and "a" does not.
bool DeviceNameStartsNoCase(const std::string& text, const char* prefix) {
    const std::string p = prefix;
    return text.size() >= p.size() && TextEqualsNoCase(text.substr(0, p.size()), p);
}

}  // namespace

DeviceScanner& DeviceScanner::Instance() {
    // Destroyed at process exit, which stops and joins its threads.
    static DeviceScanner scanner;
    return scanner;
}

// A null scanner is replaced here, which is why BluetoothThread can use bluetooth_ without testing
// it.
DeviceScanner::DeviceScanner(std::unique_ptr<IBtScanner> bluetooth)
    : bluetooth_(bluetooth ? std::move(bluetooth) : std::make_unique<BtScanner>()) {
    options_.listPorts = true;
    options_.probeInstrument = true;
    options_.probeAt57600 = true;
    options_.searchRates = true;
    options_.probeRadioModem = true;
    options_.probeBtModem = true;
    options_.noFurtherModemRates = false;
    options_.askSystemInfo = true;
    btRequest_.channelLookup = false;
    btRequest_.knownDevicesPass = false;
    btRequest_.skipInquiry = false;
}

DeviceScanner::~DeviceScanner() {
    Stop();
    if (stuck_) {
        // Threads use this object: they must end before it goes.
        stopEvent_.Set();
        serialThread_.Join();
        bluetoothThread_.Join();
        btModemThread_.Join();
        radioThread_.Join();
    }
}

void DeviceScanner::SetPortLister(ComInstrumentScanner::PortLister lister) {
    comScanner_.SetPortLister(std::move(lister));
}

bool DeviceScanner::Running() const { return serialThread_.Running(); }

int DeviceScanner::ThreadsRunning() const {
    return int(serialThread_.Running()) + int(bluetoothThread_.Running()) + int(btModemThread_.Running()) +
           int(radioThread_.Running());
}

// The callback and context are swapped under the table lock because Add and Remove read them while
// holding it. A false answer has two meanings: a running search that goes on with the new
// callback, or threads that could not all be started.
bool DeviceScanner::Start(const ScanRequest& request, bool restart) {
    {
        platform::CriticalSectionLock hold(tableLock_);
        context_ = request.context;
        callback_ = request.callback;
    }
    if (serialThread_.Running() && !restart) return false;
    Stop();
    if (stuck_) return false;
    {
        platform::CriticalSectionLock hold(tableLock_);
        context_ = request.context;
        callback_ = request.callback;
    }
    radioModemPort_ = 0;
    btModemPort_ = 0;
    allPorts_ = false;
    return StartThreads(request);
}

// The name filters and options are read by the loops without a lock, so they are set before the
// first Create and must not change while a thread runs.
bool DeviceScanner::StartThreads(const ScanRequest& request) {
    // The event is manual-reset and the last stop left it set; a new thread would see Stopping()
    // at its first test and leave.
    stopEvent_.Reset();
    radioWake_.Reset();
    btModemWake_.Reset();
    radioModemPort_ = 0;
    portsListed_ = -1;
    serialPassesEnded_ = 0;
    nameFilter1_ = request.nameFilter1;
    nameFilter2_ = request.nameFilter2;
    options_.nameFilter1 = nameFilter1_;
    options_.nameFilter2 = nameFilter2_;
    bool ok = serialThread_.Create([this] { SerialThread(); }, "* COM scanner");
    allPorts_ = (request.flags & kScanAllPorts) != 0;
    // Create stands left of ok, so this thread is started even when an earlier one failed.
    if (request.flags & kScanBtModemThread) ok = btModemThread_.Create([this] { BtModemThread(); }, "* Parani scanner") && ok;
    if (request.flags & kScanRadioModemThread) ok = radioThread_.Create([this] { RadioModemThread(); }, "* bv24 scanner") && ok;
    // Created whatever the flags say; its failure changes the result just when
    // kScanRequireBtThread is set.
    const bool bt = bluetoothThread_.Create([this] { BluetoothThread(); }, "* Bt scanner");
    if (request.flags & kScanRequireBtThread) ok = ok && bt;
    // The flags are compared whole: 0x04 alone honours the preset port, while 0x14 (with
    // kScanAllPorts) ignores it. The port is stored before the event is set, so the radio thread
    // can open it without waiting for the serial scan to find the modem.
    if (request.flags == kScanRadioModemThread && request.presetRadioPort != 0) {
        radioModemPort_ = request.presetRadioPort;
        radioWake_.Set();
        if (!radioThread_.Created()) {
            Stop();
            return false;
        }
    }
    return ok;
}

bool DeviceScanner::StopThreads() {
    // The serial-port thread stops its scanner's workers itself on the way out.
    stopEvent_.Set();
    bool ended = true;
    // Join stands left of ended, so a thread that times out does not keep the others from being
    // joined. The bound holds per thread: four stuck ones take 4 x 10000 ms, 40 s.
    for (platform::Thread* t : {&serialThread_, &bluetoothThread_, &btModemThread_, &radioThread_})
        ended = t->Join(kJoinMs) && ended;
    return ended;
}

// The threads are joined before the table lock is taken, as one waiting for it in Add could
// otherwise not end. stuck_ is worked out anew at each call, so a later Start can go ahead once
// the late thread has ended.
void DeviceScanner::Stop() {
    stuck_ = !StopThreads();
    platform::CriticalSectionLock hold(tableLock_);
    table_.RemoveAll();
}

// A key already listed answers true, but the listed record stays as it is and the client is not
// called, so the loops can offer the same device round after round. The callback follows a
// successful Append, so the client hears of no entry that the table refused.
bool DeviceScanner::Add(ScanTableEntry entry) {
    platform::CriticalSectionLock hold(tableLock_);
    if (FindByKey(table_, entry.key) >= 0) return true;
    if (!nameFilter1_.empty() && !TextEqualsNoCase(nameFilter1_, entry.model)) return false;
    if (!nameFilter2_.empty() && !TextEqualsNoCase(nameFilter2_, entry.name)) return false;
    entry.context = context_;
    entry.removed = false;
    if (!table_.Append(entry)) return false;
    if (callback_) callback_(entry);
    return true;
}

// False means a bad index or a radio-modem entry still held. The expiry is in microseconds on the
// GetTimeUs clock: with expiryTime 5000000 the entry stays at 4999999 and can go at 5000000. With
// expiryFlag 0 it can go at once.
bool DeviceScanner::Remove(int32_t index) {
    platform::CriticalSectionLock hold(tableLock_);
    if (index < 0 || index >= table_.GetCount()) return false;
    // A copy, since the callback still needs the record after RemoveAt.
    ScanTableEntry entry = table_[index];
    if (entry.linkKind == kScanLinkRadioModem && entry.expiryFlag != 0 &&
        entry.expiryTime > uint64_t(GetTimeUs()))
        return false;
    table_.RemoveAt(index);
    entry.context = context_;
    entry.removed = true;
    if (callback_) callback_(entry);
    return true;
}

void DeviceScanner::CopyTable(ScanTableArray& out) {
    platform::CriticalSectionLock hold(tableLock_);
    out.RemoveAll();
    for (const ScanTableEntry& e : table_) out.Append(e);
}

void DeviceScanner::CopyPortList(std::vector<uint32_t>& out) {
    platform::CriticalSectionLock hold(portLock_);
    out = openablePorts_;
}

// Runs from the end because a removal moves later entries down: after 2 goes, the old 3 sits at 2
// and has already been checked. Remove takes the table lock again on the same thread, so the lock
// must allow nested entry.
void DeviceScanner::RemoveMissing(uint32_t linkKind, const ScanDeviceArray& present) {
    platform::CriticalSectionLock hold(tableLock_);
    for (int32_t i = table_.GetCount() - 1; i >= 0; --i) {
        if (table_[i].linkKind != linkKind) continue;
        if (FindByKey(present, table_[i].key) < 0) Remove(i);
    }
}

void DeviceScanner::RemoveUnlistedBridgeEntries(const std::string& bridge,
                                                const ScanDeviceArray& listed) {
    platform::CriticalSectionLock hold(tableLock_);
    for (int32_t i = table_.GetCount() - 1; i >= 0; --i) {
        if (table_[i].linkKind != kScanLinkBluetoothBridge ||
            !TextEqualsNoCase(table_[i].viaAddress, bridge))
            continue;
        if (FindByKey(listed, table_[i].key) < 0) Remove(i);
    }
}

// ---- serial-port thread -----------------------------------------------------------------

void DeviceScanner::SerialThread() {
    platform::Stopwatch sinceCleanup;
    uint32_t rounds = 0;
    ScanResults results;
    comScanner_.Start(options_);
    while (!Stopping()) {
        // A pass that has ended is read once more before the next one starts: its last
        // worker stores its result just before it ends, and a restart first would empty
        // the results and lose it (with one port, that port would never be listed).
        const bool passEnded = !comScanner_.IsRunning();
        comScanner_.GetResults(results);
        // A running pass that has found nothing yet leaves the count alone, so 0 tells of an ended
        // pass without ports. During a pass the count can still grow.
        if (passEnded || !results.devices.IsEmpty()) portsListed_ = results.devices.GetCount();
        if (passEnded) {
            ++serialPassesEnded_;
            comScanner_.Start(options_);
        }
        if (results.devices.IsEmpty()) {
            stopEvent_.Wait(10);
            continue;
        }
        {
            platform::CriticalSectionLock hold(portLock_);
            openablePorts_.clear();
            for (const ScanDevice& d : results.devices)
                if (d.state != kScanPortNotOpened) openablePorts_.push_back(d.port);
        }
        for (const ScanDevice& d : results.devices) {
            if (Stopping()) break;
            if (d.state == kScanPortNotOpened && (d.port == radioModemPort_.load() || d.port == btModemPort_.load()))
                continue;
            // Without kScanAllPorts just identified devices go on, and a modem is handed to its
            // thread instead of being listed.
            if (!allPorts_.load()) {
                if (d.state != kScanFound) continue;
                if (TextEqualsNoCase(d.model, kRadioModemModel)) {
                    uint16_t none = 0;
                    // Takes the port just when none is held: with port 3 stored, a second radio
                    // modem on port 5 fails the exchange and is passed over. The store precedes
                    // Set, so the woken thread has a port to read.
                    if (radioModemPort_.compare_exchange_strong(none, d.port)) radioWake_.Set();
                    continue;
                }
                if (TextEqualsNoCase(d.model, kBtSerialModemModel)) {
                    uint16_t none = 0;
                    if (btModemPort_.compare_exchange_strong(none, d.port)) btModemWake_.Set();
                    continue;
                }
            }
            if (!nameFilter1_.empty() && !TextEqualsNoCase(nameFilter1_, d.model)) continue;
            Add(ScanTableEntry(d));
        }
        if (++rounds > kCleanupRounds && sinceCleanup.ElapsedMs() > kCleanupMs) {
            sinceCleanup.Restart();
            rounds = 0;
            RemoveMissing(kScanLinkSerialPort, results.devices);
        }
        stopEvent_.Wait(10);
    }
    comScanner_.Stop(kJoinMs);
}

// ---- Bluetooth thread -------------------------------------------------------------------

void DeviceScanner::BluetoothThread() {
    ScanTableEntry working;
    ScanResults results;
    uint64_t lastStamp = 0;
    while (!Stopping()) {
        // The remembered device is visited between two inquiries, and this loop stands still
        // meanwhile. Link kind 0 means that nothing was remembered.
        if (!bluetooth_->IsRunning()) {
            if (working.linkKind != 0) ScanBridge(working);
            working.Reset();
            bluetooth_->Start(btRequest_);  // a failed start is tried again next round
        }
        if (stopEvent_.Wait(10)) break;
        bluetooth_->GetResults(results);
        if (results.timeStamp != lastStamp) {
            platform::CriticalSectionLock hold(tableLock_);
            for (const ScanDevice& d : results.devices) {
                if (Stopping() || allPorts_.load()) break;
                if (DeviceNameStartsNoCase(d.rawName, kInstrumentBtPrefix)) {
                    working = ScanTableEntry(d);
                    working.linkKind = kScanLinkBluetoothDirect;
                    working.viaAddress = d.address;
                    Add(working);
                } else if (TextEqualsNoCase(d.model, kRadioModemModel)) {
                    // A radio modem met over Bluetooth is not listed itself; it is kept for
                    // ScanBridge to ask for its instruments.
                    working = ScanTableEntry(d);
                }
            }
        }
        lastStamp = results.timeStamp;
        if (results.finished) results.Clear();
    }
    bluetooth_->Stop();
}

// Connects to the device and lists the instruments that a scanner reads over that socket. A device
// out of reach costs two tries of 500 ms pause, 5000 ms connect and 500 ms pause, 12000 ms
// together. The pauses wait on the stop event, so a stop cuts them short.
void DeviceScanner::ScanBridge(const ScanTableEntry& device) {
    Socket socket;
    bool linked = false;
    for (int i = 0; i < 2 && !linked; ++i) {
        if (stopEvent_.Wait(500)) return;
        linked = socket.Connect(device.address.c_str(), kBridgeChannel, kSocketFamilyBluetooth, kBridgeConnectMs);
        if (!linked && stopEvent_.Wait(500)) return;
    }
    if (!linked) return;
    RadioModemScanner scanner;
    if (scanner.AttachStream(&socket)) {
        platform::Stopwatch watch;
        ScanResults devices;
        uint64_t lastStamp = 0;
        bool complete = false;
        while (!Stopping()) {
            scanner.GetDevices(devices);
            if (devices.timeStamp != lastStamp && !devices.devices.IsEmpty()) {
                lastStamp = devices.timeStamp;
                for (const ScanDevice& d : devices.devices) {
                    if (!TextEqualsNoCase(d.model, "TQ")) continue;
                    ScanTableEntry entry(d);
                    entry.linkKind = kScanLinkBluetoothBridge;
                    entry.viaAddress = device.address;
                    Add(entry);
                }
            }
            // Taken from the copy just read, and the loop ends on it, so the removal below works
            // with that same finished list.
            complete = devices.finished != 0;
            if (!scanner.IsActive() || complete || watch.ElapsedMs() > kBridgeListMs) break;
            stopEvent_.Wait(10);
        }
        // Only a whole list tells which of the bridge's instruments are gone.
        if (complete && !Stopping()) RemoveUnlistedBridgeEntries(device.address, devices.devices);
    }
    // The scanner works on the borrowed socket, so it is closed before the socket is disconnected.
    scanner.ClosePort();
    socket.Disconnect();
}

// ---- Bluetooth-modem thread -------------------------------------------------------------

void DeviceScanner::BtModemThread() {
    ComPortDriver driver;
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    reader.Attach(&driver, 16384);
    writer.Attach(&driver);
    client.Attach(&reader, &writer);
    EventAbort abort(stopEvent_);
    BtModem modem;
    modem.Attach(&driver, &client, &abort);
    bool configured = false;
    uint32_t rounds = 0;
    platform::Stopwatch sinceCleanup;
    while (!Stopping()) {
        const uint16_t port = btModemPort_.load();
        if (port == 0) {
            platform::Event::WaitForAny({&stopEvent_, &btModemWake_}, 10);
            continue;
        }
        if (!driver.IsOpen() && !driver.Open(port, 57600, 10)) {
            stopEvent_.Wait(10);
            continue;
        }
        if (!configured) {
            if (!modem.Configure(57600)) {
                stopEvent_.Wait(10);
                continue;
            }
            configured = true;
        }
        BtDeviceList list;
        // The wait ends as soon as devices arrive, so they reach the table while the inquiry may
        // still run. A failed start counts as ended.
        bool ended = !modem.StartInquiry(list, false);
        while (!ended && list.empty() && !Stopping()) {
            ended = !modem.PollInquiry(list);
            if (!ended && list.empty()) stopEvent_.Wait(1);
        }
        ScanDeviceArray present;
        {
            platform::CriticalSectionLock hold(tableLock_);
            for (const BtDeviceEntry& e : list) {
                ScanTableEntry entry;
                entry.foundTime = platform::TickCountMs() & 0xFFFFFFFFu;
                entry.linkKind = kScanLinkBluetooth;
                entry.state = kScanFound;
                entry.deviceClass = kScanClassUnknown;
                entry.address = e.address;
                entry.port = port;
                entry.baud = driver.GetBaudRate();
                entry.rawName = e.name;
                entry.key = e.key;
                // Recorded as present before the name is examined, so a name that does not split
                // cannot get a listed device removed.
                present.Append(entry);
                // Exactly one dash is needed: "AB-123" gives model "AB" and name "123", while "AB"
                // and "AB-1-2" are passed over.
                const size_t dash = e.name.find('-');
                if (dash == std::string::npos || e.name.find('-', dash + 1) != std::string::npos) continue;
                entry.model = e.name.substr(0, dash);
                entry.name = e.name.substr(dash + 1);
                Add(entry);
            }
        }
        if (++rounds > kCleanupRounds && sinceCleanup.ElapsedMs() > kCleanupMs && ended) {
            sinceCleanup.Restart();
            RemoveMissing(kScanLinkBluetooth, present);
        }
        stopEvent_.Wait(10);
    }
    if (configured) {
        // Leave the modem idle: without the stop handler, so that the replies are awaited.
        modem.Attach(&driver, &client, nullptr);
        modem.Reset();
        modem.Probe();
    }
    client.Attach(nullptr, nullptr);
    driver.Close();
}

// ---- radio-modem thread -----------------------------------------------------------------

void DeviceScanner::RadioModemThread() {
    ScanResults devices;
    uint64_t lastStamp = 0;
    uint32_t rounds = 0;
    platform::Stopwatch sinceCleanup;
    while (!Stopping()) {
        const uint16_t port = radioModemPort_.load();
        if (port == 0) {
            platform::Event::WaitForAny({&stopEvent_, &radioWake_}, 10);
            continue;
        }
        // A port that fails is given back as 0, which lets the serial thread store the next radio
        // modem it finds, on this port or another.
        if (!radioScanner_.IsActive() && !radioScanner_.OpenAndRequest(port)) {
            radioScanner_.ClosePort();
            radioModemPort_ = 0;
            continue;
        }
        radioScanner_.GetDevices(devices);
        if (devices.timeStamp == lastStamp) {
            stopEvent_.Wait(10);
            continue;
        }
        for (const ScanDevice& d : devices.devices) {
            if (Stopping()) break;
            // An instrument the modem heard stays listed until its entry expires (the
            // modem's duration), even when a later list misses it.
            ScanTableEntry entry(d);
            if (d.expiryTime != 0) {
                entry.expiryFlag = 1;
                entry.expiryTime = d.expiryTime;
            }
            Add(entry);
        }
        // Lists with an unchanged stamp do not get this far, so rounds counts new lists. Entries
        // not yet expired survive, because Remove refuses them.
        if (++rounds > kCleanupRounds && sinceCleanup.ElapsedMs() > kCleanupMs && !radioScanner_.IsActive()) {
            sinceCleanup.Restart();
            RemoveMissing(kScanLinkRadioModem, devices.devices);
        }
        lastStamp = devices.timeStamp;
        if (devices.finished) devices.Clear();
    }
    // The port is this thread's: it closes it.
    radioScanner_.ClosePort();
}

}  // namespace tessaro
