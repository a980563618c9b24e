/*
 * Controls a Bluetooth serial modem with text commands and searches for devices through it.
 * Commands go out as ASCII packets by SendLine, and ReadLine or WaitForReply takes the answers
 * from the same packet client, so Attach must come first. Where the modem's state is unknown,
 * "+++" brings it to command mode, and FindBaudRate also searches for its rate. connected_ carries
 * the last known link state between calls and decides whether a hang-up is needed. BtModemScanner
 * starts an inquiry and gathers its lines poll by poll.
 */
#include "zcp/bt_modem.h"

#include <string>
#include <vector>

#include "base/time_base.h"
#include "link/socket.h"
#include "platform/kernel/stopwatch.h"
#include "platform/kernel/sync.h"
#include "zcp/zcp_router.h"

namespace tessaro {

namespace {

// Splits at any character of the set and drops empty fields, so "a,,b" gives two fields, not
// three. Positions in the result count non-empty fields only.
std::vector<std::string> SplitFields(const std::string& text, const char* set) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t j = text.find_first_of(set, i);
        const size_t end = j == std::string::npos ? text.size() : j;
        if (end > i) out.push_back(text.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

bool StartsNoCase(const std::string& text, const char* prefix) {
    const std::string p = prefix;
    return text.size() >= p.size() && TextEqualsNoCase(text.substr(0, p.size()), p);
}

// The text after the first blank, or nothing when there is none.
bool AfterFirstBlank(const std::string& line, std::string& out) {
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    out = TrimLine(line.substr(blank + 1));
    return true;
}

}  // namespace

void BtModem::Attach(ICommunicationStreamRS232* stream, ZcpClient* client, IStatusHandler* status) {
    stream_ = stream;
    client_ = client;
    status_ = status;
    // The state of a newly attached link is unknown until QueryInfo asks for it. lastAddress_ is
    // kept, so Redial can still use it.
    connected_ = false;
}

bool BtModem::Aborted() { return status_ && status_->IsAborted(0); }

bool BtModem::SendLine(const char* text, bool withCr) {
    if (!client_ || !client_->GetWriter()) return false;
    // Whatever was received earlier is dropped before sending, or a late "OK" from a previous
    // command could pass for the answer to this one.
    client_->FlushReader();
    if (ZcpPacketRouter* router = client_->GetRouter()) router->FlushSource();
    const std::string line = text ? text : "";
    if (!client_->GetWriter()->Send(kZcp_AsciiPacket, 0, line.data(), uint16_t(line.size()))) return false;
    return !withCr || client_->GetWriter()->Send(kZcp_AsciiPacket, 0, "\r", 1);
}

bool BtModem::ReadLine(std::string& out, uint32_t ms) {
    if (!client_) return false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ZcpPacket* packet = client_->WaitForPacket(kZcp_AsciiPacket, ms, status_);
        // No packet on the first wait is a failure. After an empty line a second wait of up to ms
        // follows, and silence then still returns true, with out empty.
        if (!packet) return attempt > 0;
        std::string text(reinterpret_cast<const char*>(packet->Data()), packet->Length());
        const size_t zero = text.find('\0');
        if (zero != std::string::npos) text.resize(zero);
        out = TrimLine(text);
        // A bare line end (the LF behind a CR) is passed over once.
        if (!out.empty()) return true;
    }
    return true;
}

bool BtModem::WaitForReply(const char* prefix, std::string* out, uint32_t ms) {
    platform::Stopwatch watch;
    std::string line;
    for (;;) {
        if (watch.ElapsedMs() >= ms) return false;
        if (!ReadLine(line, ms - watch.ElapsedMs())) {
            if (Aborted()) return false;
            continue;
        }
        // out gets each line as it is read, so after a failure it may hold the last line seen,
        // such as the "ERROR" one. Lines matching neither the prefix nor "ERROR" are skipped.
        if (out) *out = line;
        if (!prefix || !*prefix || StartsNoCase(line, prefix)) return true;
        if (StartsNoCase(line, "ERROR")) return false;
    }
}

bool BtModem::EnterCommandMode() {
    platform::SleepMs(250);
    for (int i = 0; i < 3; ++i) {
        if (!SendLine("+++", true)) return false;
        std::string line;
        if (ReadLine(line, commandModeMs_)) {
            // "ERROR" counts as well as "OK": either answer shows that the modem reads command
            // lines at the present rate. Any other line uses up one of the three tries.
            if (TextEqualsNoCase(line, "OK") || TextEqualsNoCase(line, "ERROR")) return true;
        } else if (Aborted()) {
            return false;
        }
    }
    return false;
}

bool BtModem::EnterCommandModeQuick(uint32_t ms) {
    platform::SleepMs(10);
    if (!SendLine("+++", true)) return false;
    std::string line;
    return ReadLine(line, ms) && (TextEqualsNoCase(line, "OK") || TextEqualsNoCase(line, "ERROR"));
}

bool BtModem::QueryInfo() {
    if (!SendLine("AT+BTINFO?", true)) return false;
    std::string line;
    if (!ReadLine(line, kReplyMs)) return false;
    const std::vector<std::string> fields = SplitFields(line, ",\r\n");
    if (fields.size() < 4) return false;
    // The fourth non-empty field tells the link state. It is stored before the closing "OK" is
    // awaited, so connected_ may have changed even when false is returned.
    connected_ = TextEqualsNoCase(fields[3], "CONNECT");
    return WaitForReply("OK", nullptr, kReplyMs);
}

bool BtModem::Reset() { return SendLine("ATZ", true) && WaitForReply("OK", nullptr, kReplyMs); }

bool BtModem::HangUp() {
    if (!SendLine("ath", true)) return false;
    std::string line;
    if (!ReadLine(line, kReplyMs) || !TextEqualsNoCase(line, "OK")) return false;
    // When "DISCONNECT" does not come, a reset is the second way to drop the link. connected_ is
    // cleared only after one of the two has worked.
    if (!WaitForReply("DISCONNECT", nullptr, kReplyMs) && !Reset()) return false;
    connected_ = false;
    return true;
}

bool BtModem::Dial(const std::string& address) {
    // An address from the modem's output or a stored entry goes into a command line: only
    // a Bluetooth address may.
    if (!address.empty() && !IsBluetoothAddressText(address.c_str())) return false;
    if (!TextEqualsNoCase(address, lastAddress_)) lastAddress_ = address;
    const std::string line = "ATD" + address;
    // The order of the waits matters: WaitForReply discards the lines it passes over, so an "SN:"
    // line read while waiting for "OK" would be lost.
    return SendLine(line.c_str(), true) && WaitForReply("OK", nullptr, kDialMs) &&
           WaitForReply("SN:", nullptr, kDialMs);
}

bool BtModem::SetMasterMode() {
    return SendLine("AT+BTMODE,0", true) && WaitForReply("OK", nullptr, kReplyMs);
}

bool BtModem::WaitConnect(uint32_t ms) {
    if (!WaitForReply("CONNECT", nullptr, ms)) return false;
    // Set as soon as "CONNECT" is seen, so a missing "SN:" line returns false with the link still
    // marked as up.
    connected_ = true;
    return WaitForReply("SN:", nullptr, ms);
}

bool BtModem::DialLast(BtDeviceEntry& entry) {
    if (!SendLine("ATD", true)) return false;
    std::string line;
    if (!WaitForReply("CONNECT", &line, kDialMs)) {
        Reset();
        return false;
    }
    std::string address;
    if (AfterFirstBlank(line, address)) entry.address = address;
    connected_ = true;
    if (!WaitForReply("SN:", &line, kDialMs)) return false;
    std::string key;
    // Without a blank in the "SN:" line there is no key and the call fails, but connected_ stays
    // true and StartInquiry then hangs up.
    if (!AfterFirstBlank(line, key)) {
        entry.key.clear();
        return false;
    }
    entry.key = key;
    return true;
}

bool BtModem::StartInquiry(BtDeviceList& list, bool firstDial) {
    if (firstDial) {
        BtDeviceEntry entry;
        if (DialLast(entry)) {
            list.push_back(entry);
            // A successful dial leaves the link up, so command mode is entered again before
            // hanging up. Failing to enter it is tolerated here; only an abort ends the start.
            if (!EnterCommandMode() && Aborted()) return false;
        }
    }
    if (connected_) HangUp();
    if (!SendLine("ATS24=15", true) || !WaitForReply("OK", nullptr, kReplyMs)) return false;
    return SendLine("AT+BTINQ?", true);
}

bool BtModem::PollInquiry(BtDeviceList& list) {
    std::string line;
    // A wait of 0 ms takes at most one line per call. True means the inquiry goes on, also when no
    // line was there; only "OK" ends it.
    if (!ReadLine(line, 0)) return true;
    if (TextEqualsNoCase(line, "OK")) return false;
    BtDeviceEntry entry;
    if (ParseInquiryLine(line, entry)) AppendIfNewAddress(list, entry);
    return true;
}

bool BtModem::Probe() {
    if (!stream_ || !client_) return false;
    if (!EnterCommandMode() || !QueryInfo()) return false;
    return !connected_ || HangUp();
}

bool BtModem::FindBaudRate(bool hangUp, uint32_t forcedRate) {
    if (!stream_) return false;
    if (forcedRate != 0) stream_->SetBaudRate(forcedRate);
    // Read back after a forced rate is set, and kept as the rate to return to when the search
    // fails. A forced rate is tried alone, with no search.
    const uint32_t present = stream_->GetBaudRate();
    if (!EnterCommandMode()) {
        if (forcedRate != 0) return false;
        bool found = false;
        for (uint32_t rate : {57600u, 115200u, 230400u, 9600u}) {
            if (rate == present) continue;
            stream_->SetBaudRate(rate);
            // A rate the port did not take is passed over, since testing it would only repeat
            // another rate.
            if (stream_->GetBaudRate() != rate) continue;
            if (status_) {
                const std::string text = "Connecting to modem @" + std::to_string(rate) + "...";
                status_->SetStatusText(text.c_str());
            }
            if (EnterCommandMode()) {
                found = true;
                break;
            }
            if (Aborted()) break;
        }
        if (!found) {
            stream_->SetBaudRate(present);
            return false;
        }
    }
    if (!QueryInfo()) return false;
    return !(hangUp && connected_) || HangUp();
}

bool BtModem::TryBaud(uint32_t rate) {
    if (!stream_ || rate == 0) return false;
    stream_->SetBaudRate(rate);
    // The wait shrinks as the rate rises: 9600 gives 240 + 100 = 340 ms, 115200 gives 20 + 100 =
    // 120 ms. The check for 0 above also guards this division.
    if (!EnterCommandModeQuick(2304000 / rate + 100) || !QueryInfo()) return false;
    return !connected_ || HangUp();
}

bool BtModem::SetModemBaud(uint32_t rate) {
    if (!stream_) return false;
    const std::string line = "AT+UARTCONFIG," + std::to_string(rate) + ",N,1";
    if (!SendLine(line.c_str(), true) || !WaitForReply("OK", nullptr, kReplyMs)) return false;
    SendLine("ATZ", true);
    // The reset has to leave at the old rate, so the output is drained before the stream changes
    // over.
    stream_->DrainOutput();
    platform::SleepMs(10);
    stream_->SetBaudRate(rate);
    // The search may find the modem at another rate. If 115200 was asked for and it answers at
    // 57600, the comparison fails and the stream stays at 57600.
    return FindBaudRate(false, 0) && stream_->GetBaudRate() == rate;
}

bool BtModem::Configure(uint32_t rate) {
    if (!FindBaudRate(true, 0)) return false;
    if (!SendLine("AT+BTMODE,0", true) || !WaitForReply("OK", nullptr, kReplyMs) || !Reset()) return false;
    return SetModemBaud(rate);
}

bool BtModem::SetInstrumentBaud(uint32_t rate) {
    const std::string line = "river_baud " + std::to_string(rate);
    if (!SendLine(line.c_str(), true)) return false;
    // Both replies must arrive, in this order, before the modem's own rate is changed. The empty
    // address afterwards makes Dial send a bare "ATD".
    if (!WaitForReply("DISCONNECT", nullptr, kDialMs) || !WaitForReply("OK", nullptr, kDialMs)) return false;
    return SetModemBaud(rate) && Dial(std::string());
}

bool BtModem::Redial() {
    if (lastAddress_.empty()) return false;
    // A copy, because Dial takes a reference and may assign lastAddress_ itself.
    const std::string address = lastAddress_;
    return FindBaudRate(true, 0) && Dial(address);
}

// ---- BtModemScanner ---------------------------------------------------------------------

bool BtModemScanner::Start() {
    if (running_) Stop();
    devices_.RemoveAll();
    timeStamp_ = uint64_t(GetTimeUs());
    BtDeviceList list;
    // With firstDial false the inquiry starts without dialling the last device first.
    running_ = modem_.StartInquiry(list, false);
    return running_;
}

bool BtModemScanner::Poll(ScanResults& results) {
    if (!running_) return false;
    BtDeviceList list;
    if (!modem_.PollInquiry(list)) {
        running_ = false;
        finished_ = 1;
    }
    bool added = false;
    // The list is new at each poll, so the address check in PollInquiry cannot see earlier finds;
    // devices_.Append decides whether a device is new. timeStamp_ moves only when one is added.
    for (const BtDeviceEntry& e : list) {
        ScanDevice d;
        d.foundTime = uint64_t(GetTimeUs());
        d.linkKind = kScanLinkBluetooth;
        d.state = kScanFound;
        d.deviceClass = kScanClassInstrument;
        d.address = e.address;
        d.rawName = e.reportedName;
        d.key = e.key;
        ParseDeviceName(kInstrumentBtPrefix, d, false);
        if (devices_.Append(d)) {
            timeStamp_ = d.foundTime;
            added = true;
        }
    }
    results.timeStamp = timeStamp_;
    results.devices.Assign(devices_);
    results.finished = finished_;
    return added;
}

void BtModemScanner::Stop() {
    // The reset is sent only while an inquiry is running, so a second Stop sends nothing.
    if (running_) modem_.Reset();
    running_ = false;
}

}  // namespace tessaro
