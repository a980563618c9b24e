/*
 * Finds what answers on serial ports in two ways. The instrument scanner lists the ports as
 * records in the probing state and starts a worker thread for each; the worker tries the probes
 * the options allow and stores its result by index, which moves the time stamp that GetResults
 * compares. The stop event cuts the waits short, and the count of active workers tells whether a
 * scan still runs. The radio modem scanner instead keeps one client wired for its whole life,
 * changes the stream beneath it and turns status events into device records on request.
 */
#include "zcp/com_scanner.h"

#include <cstdio>

#include "base/event_abort.h"
#include "base/time_base.h"
#include "platform/kernel/stopwatch.h"
#include "zcp/bt_modem.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

// Tried in this order, so an instrument at one of the first rates is found sooner.
constexpr uint32_t kProbeRates[] = {57600, 460800, 921600, 230400, 2000000, 250000, 115200, 9600};
constexpr uint8_t kZcp_ProbePacket = 109;
constexpr uint32_t kWorkerReceiveBuffer = 16384;
constexpr uint32_t kRouterQueue = 524288;


}  // namespace


ComInstrumentScanner::ComInstrumentScanner()
    : lister_([](std::vector<uint16_t>& ports) {
          PortList list;
          ListComPorts(&list);
          for (uint16_t p : list) ports.push_back(p);
      }) {}

// The workers use this object through a captured pointer, so the wait is unbounded: no member may
// go away while one still runs. Setting the event first keeps that wait short.
ComInstrumentScanner::~ComInstrumentScanner() {
    stopEvent_.Set();
    JoinEnded(platform::kInfinite);
}

// The time is one budget for all workers together, not for each. With 50 ms, a first join that
// takes 30 leaves 20 for the second; once the budget is spent, the rest are joined with 0, which
// only collects those already ended. A worker that has not ended stays in the list for a later
// call.
void ComInstrumentScanner::JoinEnded(uint32_t ms) {
    platform::Stopwatch watch;
    for (auto it = workers_.begin(); it != workers_.end();) {
        uint32_t left = 0;
        if (ms == platform::kInfinite) {
            left = platform::kInfinite;
        } else if (watch.ElapsedMs() < ms) {
            left = ms - watch.ElapsedMs();
        }
        if ((*it)->Join(left)) {
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

bool ComInstrumentScanner::Start(const ScanOptions& options) {
    // Workers read options_ without the lock and watch the same stop event, so neither may change
    // until the last one has left. After a Stop that ran out of time, this keeps refusing until
    // then.
    if (IsRunning()) return false;
    JoinEnded(0);
    stopEvent_.Reset();
    options_ = options;
    {
        platform::CriticalSectionLock hold(lock_);
        devices_.RemoveAll();
        timeStamp_ = uint64_t(GetTimeUs());
    }
    if (options_.listPorts) ListPorts();
    return true;
}

void ComInstrumentScanner::Stop(uint32_t ms) {
    stopEvent_.Set();
    JoinEnded(ms);
}

// The caller should pass the same results object each time: the list is copied only when its time
// stamp differs from the scanner's, while finished is refreshed on every call. A worker stores its
// record under this lock before it lowers active_, so finished = 1 comes with a complete list.
bool ComInstrumentScanner::GetResults(ScanResults& results) {
    platform::CriticalSectionLock hold(lock_);
    bool changed = false;
    if (results.timeStamp != timeStamp_) {
        results.timeStamp = timeStamp_;
        results.devices.Assign(devices_);
        changed = true;
    }
    results.finished = IsRunning() ? 0 : 1;
    return changed;
}

void ComInstrumentScanner::ListPorts() {
    std::vector<uint16_t> ports;
    if (lister_) lister_(ports);
    for (uint16_t port : ports) {
        ScanDevice record;
        record.foundTime = uint64_t(GetTimeUs());
        record.linkKind = kScanLinkSerialPort;
        record.state = kScanProbing;
        record.deviceClass = kScanClassUnknown;
        record.address = "COM" + std::to_string(port);
        record.port = port;
        record.baud = 57600;
        int32_t index = 0;
        {
            platform::CriticalSectionLock hold(lock_);
            // The index is the worker's only handle to its record. It stays valid because records
            // are only appended during a scan, and Start clears the list only when no worker is
            // active.
            index = devices_.GetCount();
            if (!devices_.Append(record)) continue;
            timeStamp_ = record.foundTime;
        }
        auto worker = std::make_unique<platform::Thread>();
        // Counted before the thread exists, so a worker that ends at once cannot lower the count
        // first and IsRunning has no gap; a failed creation takes the count back.
        ++active_;
        if (!worker->Create([this, index] { ProbePort(index); }, "COM probe")) {
            --active_;
            continue;
        }
        workers_.push_back(std::move(worker));
    }
}

void ComInstrumentScanner::UpdateDevice(int32_t index, ScanDevice& record) {
    {
        platform::CriticalSectionLock hold(lock_);
        record.foundTime = uint64_t(GetTimeUs());
        if (index >= 0 && index < devices_.GetCount()) devices_[index] = record;
        timeStamp_ = record.foundTime;
    }
    // Signalled after the lock is released, so a thread woken by it can call GetResults without
    // waiting for this one.
    if (changeEvent_) changeEvent_->Set();
}

void ComInstrumentScanner::SendWakeBytes(ICommunicationStream& stream) {
    static const uint8_t kWake[6] = {0xFF, 0xEF, 0xEF, 0xEF, 0xEF, 0xFF};
    stream.Write(kWake, sizeof kWake);
}

// One pass over the rate table. Each rate gets one WhoIsThere and a short wait; the first
// believable short answer ends the pass with the driver left at that rate, which ProbePort then
// reads back as the result. False means that no rate answered or that a stop was asked for.
bool ComInstrumentScanner::ProbeInstrumentRates(ComPortDriver& driver, ZcpClient& client, uint32_t extraMs,
                                                ZcpSystemInfo& info) {
    EventAbort abort(stopEvent_);
    for (uint32_t rate : kProbeRates) {
        if (stopEvent_.IsSet()) return false;
        driver.SetBaudRate(rate);
        // A rate the port did not take is skipped, since an answer could not be credited to it.
        if (driver.GetBaudRate() != rate) continue;
        // Drops what was received at the previous rate, so it is not taken for an answer at this
        // one.
        client.FlushReader();
        static const uint8_t kFill[2] = {0xFF, 0xFF};
        driver.Write(kFill, 2);
        // The rate goes out lowest byte first: 57600 is 0xE100 and is sent as 00 E1 00 00. The
        // instrument can return it, which allows the check further down.
        const uint8_t payload[4] = {uint8_t(rate), uint8_t(rate >> 8), uint8_t(rate >> 16), uint8_t(rate >> 24)};
        if (client.GetWriter()) client.GetWriter()->Send(kZcp_SystemPacket, kZcpSystem_WhoIsThere, payload, 4);
        // The second term gives slow rates more time: with extraMs 60 the wait is 67 ms at 57600
        // and 106 ms at 9600.
        const uint32_t wait = extraMs + 450000 / rate;
        platform::Stopwatch watch;
        while (watch.ElapsedMs() <= wait) {
            if (stopEvent_.IsSet()) return false;
            // Waits in steps of 1 ms so that the stop event is seen quickly. A break below gives
            // up this rate only and goes on to the next.
            ZcpPacket* packet = client.WaitForPacket(kZcp_SystemPacket, 1, &abort);
            if (!packet) continue;
            if (packet->Subtype() != kZcpSystem_ShortSystemInfo) break;
            ZcpShortSystemInfo block{};
            uint32_t answered = 0;
            if (!ReadShortSystemInfo(*packet, block, &answered)) break;
            if (answered != 0 && answered != rate) break;  // a garbled WhoIsThere
            info.texts[1] = block.systemName;
            info.texts[4] = block.secondText;
            info.definitionVersion = block.definitionVersion;
            info.numberB = block.numberB;
            for (int i = 0; i < 8; ++i) info.valueC[i] = block.valueC[i];
            if (options_.askSystemInfo) {
                ErrorEntry error;
                // The result is not checked: the short answer has already identified the
                // instrument, and this only adds detail.
                client.GetSystemInfo(info, 2 * extraMs + 450000 / rate, &abort, &error, 1000);
            }
            return true;
        }
    }
    return false;
}

// A single attempt at one rate. Any system packet within the wait counts as an answer, but the
// identity is filled in only from a short system info. At 57600 with waitMs 500 the wait is 509
// ms.
bool ComInstrumentScanner::ProbeInstrument(ComPortDriver& driver, ZcpClient& client, uint8_t subtype, uint32_t rate,
                                           uint32_t waitMs, ZcpSystemInfo& info) {
    EventAbort abort(stopEvent_);
    driver.SetBaudRate(rate);
    const uint32_t present = driver.GetBaudRate();
    // A driver that reports 0 is accepted as well; only a different, non-zero rate ends the probe.
    if (present != rate && present != 0) return false;
    SendWakeBytes(driver);
    if (!client.GetWriter() || !client.GetWriter()->Send(kZcp_ProbePacket, subtype, nullptr, 0)) return false;
    ZcpPacket* packet = client.WaitForPacket(kZcp_SystemPacket, waitMs + 540000 / rate, &abort);
    if (!packet) return false;
    if (packet->Subtype() == kZcpSystem_ShortSystemInfo) {
        ZcpShortSystemInfo block{};
        uint32_t answered = 0;
        if (ReadShortSystemInfo(*packet, block, &answered)) {
            info.texts[1] = block.systemName;
            info.texts[4] = block.secondText;
            info.definitionVersion = block.definitionVersion;
        }
    }
    return true;
}

// Works on a private copy of the record and writes it back through UpdateDevice. Every way out
// must lower active_ exactly once, after any update, or IsRunning and finished would be wrong.
void ComInstrumentScanner::ProbePort(int32_t index) {
    ScanDevice record;
    {
        platform::CriticalSectionLock hold(lock_);
        if (index < devices_.GetCount()) record = devices_[index];
    }
    ComPortDriver driver;
    platform::Stopwatch watch;
    bool open = false;
    // The port may be busy for a moment, so opening is retried with 5 ms pauses for about 1200 ms.
    // A stop during a pause leaves the record as it was listed.
    while (!(open = driver.Open(record.port, 57600, 2))) {
        if (stopEvent_.Wait(5)) {
            --active_;
            return;
        }
        if (watch.ElapsedMs() > 1200) break;
    }
    if (!open) {
        record.state = kScanPortNotOpened;
        record.message = kFailedToOpenPort;
        UpdateDevice(index, record);
        --active_;
        return;
    }
    EventAbort abort(stopEvent_);
    ZcpReader reader;
    ZcpWriter writer;
    ZcpClient client;
    reader.Attach(&driver, kWorkerReceiveBuffer);
    writer.Attach(&driver);
    client.Attach(&reader, &writer);
    bool found = false;
    bool stopped = false;
    auto foundAs = [&](uint32_t cls, const char* model) {
        record.state = kScanFound;
        record.deviceClass = cls;
        record.model = model;
        record.name.clear();
        record.key.clear();
        record.baud = driver.GetBaudRate();
        found = true;
    };

    if (options_.probeRadioModem) {
        driver.SetBaudRate(RadioModemScanner::kModemRate);
        driver.SetFlowControl(true, false);
        driver.DiscardInput();
        if (ZcpQueryStatus(&client, 50)) foundAs(kScanClassModem, kRadioModemModel);
        // Reset whatever the answer was, because the probes that follow use the same driver.
        driver.SetFlowControl(false, false);
    }
    BtModem modem;
    modem.Attach(&driver, &client, &abort);
    if (!found && options_.probeBtModem && modem.TryBaud(57600)) foundAs(kScanClassModem, kBtSerialModemModel);
    if (!found && options_.probeInstrument) {
        ZcpSystemInfo info;
        if (options_.searchRates) {
            // Three passes with growing patience: the quick one finds a prompt instrument early,
            // the later ones catch slower answers. If nothing answers, the waits of the first pass
            // add up to about 538 ms: 8 x 60 plus 58 for the rate-dependent parts.
            for (uint32_t extra : {60u, 140u, 220u}) {
                if (stopEvent_.IsSet()) {
                    stopped = true;
                    break;
                }
                if (ProbeInstrumentRates(driver, client, extra, info)) {
                    found = true;
                    break;
                }
            }
            stopped = stopped || stopEvent_.IsSet();
        }
        // Fallback when the rate search is off or found nothing. The full system info is requested
        // here whatever askSystemInfo says.
        if (!found && !stopped && options_.probeAt57600 && ProbeInstrument(driver, client, 3, 57600, 500, info)) {
            found = true;
            ErrorEntry error;
            client.GetSystemInfo(info, 500, &abort, &error, 1000);
        }
        if (found) {
            record.state = kScanFound;
            record.deviceClass = kScanClassInstrument;
            record.baud = driver.GetBaudRate();
            // The short answers fill texts 1 and 4 only, so the name in text 2 can come only from
            // GetSystemInfo and may stay empty.
            record.model = info.texts[1];
            record.name = info.texts[2];
            record.key = info.texts[4];
        }
    }
    // Second query at the modem's rate, now without flow control and with a longer wait; an answer
    // here is recorded as an instrument, not as a modem.
    if (!found && !stopped && options_.probeRadioModem) {
        driver.SetBaudRate(RadioModemScanner::kModemRate);
        driver.SetFlowControl(false, false);
        if (ZcpQueryStatus(&client, 100)) foundAs(kScanClassInstrument, kRadioModemAtRestModel);
    }
    if (!found && !stopped && options_.probeBtModem && !options_.noFurtherModemRates) {
        // 57600 is absent because it was tried before the instrument probes.
        for (uint32_t rate : {115200u, 230400u, 9600u}) {
            if (stopEvent_.IsSet()) break;
            if (modem.TryBaud(rate)) {
                foundAs(kScanClassModem, kBtSerialModemModel);
                break;
            }
        }
    }
    client.Attach(nullptr, nullptr);
    // A worker stopped inside a probe stores nothing: the record stays "probing".
    if (!stopEvent_.IsSet()) {
        if (!found) record.state = kScanNothingFound;
        UpdateDevice(index, record);
    }
    --active_;
}

// ---- RadioModemScanner ------------------------------------------------------------------

RadioModemScanner::RadioModemScanner() {
    // The whole chain is wired once without a stream; opening a port later only attaches the
    // stream to the reader and writer.
    reader_.Attach(nullptr, kWorkerReceiveBuffer);
    writer_.Attach(nullptr);
    client_.Attach(&reader_, &writer_);
    client_.EnableRouter(kRouterQueue);
    status_.Attach(&client_);
}

RadioModemScanner::~RadioModemScanner() {
    ClosePort();
    ForgetList();
    status_.Attach(nullptr);
    client_.Attach(nullptr, nullptr);
}

void RadioModemScanner::ForgetList() { events_.RemoveAll(); }

bool RadioModemScanner::OpenPort(uint16_t port) {
    // The old link goes first, so a zero port or a failed open leaves the scanner closed, with
    // Port() at 0.
    ClosePort();
    if (port == 0) return false;
    if (!driver_.Open(port, kModemRate, 20)) return false;
    stream_ = &driver_;
    port_ = port;
    reader_.Attach(&driver_, kWorkerReceiveBuffer);
    writer_.Attach(&driver_);
    return true;
}

void RadioModemScanner::ClosePort() {
    // The router's pump reads through the reader and delivers packets out of its
    // buffers: the reader leaves the router (which waits for a dispatch in progress)
    // while it is unbound and reset, before the port closes.
    ZcpPacketRouter* router = client_.GetRouter();
    if (router) router->SetSource(nullptr);
    reader_.Attach(nullptr, 0);
    // The reader returns to the router without a stream, so the next open needs no router work.
    if (router) router->SetSource(&reader_);
    writer_.Attach(nullptr);
    stream_ = nullptr;
    port_ = 0;
    // A stream given to AttachStream is only let go of, not closed; just the scanner's own driver
    // is closed here.
    if (driver_.IsOpen()) driver_.Close();
}

// Port() stays 0 for such a link, and so does the port in its device records. A null stream just
// drops the old link and its list.
bool RadioModemScanner::AttachStream(ICommunicationStream* stream) {
    ForgetList();
    ClosePort();
    if (!stream) return false;
    stream_ = stream;
    reader_.Attach(stream, kWorkerReceiveBuffer);
    writer_.Attach(stream);
    return status_.RequestEvents();
}

bool RadioModemScanner::OpenAndRequest(uint16_t port) {
    ForgetList();
    return OpenPort(port) && status_.RequestEvents();
}

bool RadioModemScanner::IsActive() const { return stream_ != nullptr && status_.IsCollecting(); }

void RadioModemScanner::GetDevices(ScanResults& results) {
    // The time stamp moves only when the merge reports a change, so a caller can compare stamps
    // although the device list is rebuilt on every call.
    if (status_.MergeEvents(events_)) timeStamp_ = uint64_t(GetTimeUs());
    results.finished = status_.IsCollecting() ? 0 : 1;
    results.timeStamp = timeStamp_;
    results.devices.RemoveAll();
    for (const ZcpStatusEvent& e : events_) {
        ScanDevice d;
        d.foundTime = timeStamp_;
        d.linkKind = kScanLinkRadioModem;
        d.state = kScanFound;
        d.deviceClass = kScanClassUnknown;
        char address[32];
        // The value is padded to at least four hex digits: value 0x2B with a = 3 gives "0x002B@3".
        std::snprintf(address, sizeof address, "0x%04X@%u", unsigned(e.value), unsigned(e.a));
        d.address = address;
        d.port = port_;
        d.baud = kModemRate;
        d.rawName = e.text;
        d.eventKey = e.key;
        d.expiryTime = uint64_t(e.expiry);
        d.eventFlags = e.b;
        ParseDeviceName("", d, false);
        results.devices.Append(d);
    }
}

}  // namespace tessaro
