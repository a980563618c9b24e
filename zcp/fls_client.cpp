/*
 * Talks to the instrument's loader in two ways: bare loader packets whose answer is any system
 * packet, and named commands whose answers are checked for form before use. A command first
 * flushes the reader, so that an earlier reply is not taken for its own, then sends and waits.
 * Image writes, reads and verifies use such a command as an opening handshake and then hand the
 * connection to a FileTransfer. Failures pass through SetError or the wait's error output into
 * error_. Attach must come first, since client_ is used unchecked, while a null raw_ merely rules
 * out the rate search.
 */
#include "zcp/fls_client.h"

#include <cstdio>

#include "base/text.h"
#include "link/communication_stream.h"
#include "platform/kernel/sync.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace {

// Applies to the attempt at the current rate only; the search in FindTarget works out its own
// waits.
constexpr uint32_t kWakeWaitMs = 1500;
constexpr uint32_t kCommandWaitMs = 3000;
constexpr uint32_t kReadAnswerWaitMs = 1500;
constexpr uint32_t kLoaderWaitMs = 2000;
constexpr uint8_t kRawLoaderBytes[2] = {0xF8, 0xF8};

}  // namespace

// The result is false in every case, so callers can report and leave in one return statement.
bool FlsClient::SetError(uint32_t code, const char* text) {
    ReportStatusError(status_, code, text);
    error_.Set(code, text);
    return false;
}

// Stands on the right of || after a transfer call, so it runs only when the transfer failed and
// its false becomes the result.
bool FlsClient::CopyTransferError(const FileTransfer& transfer) {
    const ErrorEntry& e = transfer.GetLastError();
    if (e.code == 0) return false;  // aborted by the user
    return SetError(e.code, e.text.c_str());
}

// Only sends; the caller waits for the answer. The two raw bytes go straight to the serial stream,
// outside any ZCP packet, and the pause separates them from the loader packet that follows.
void FlsClient::WakeUp() {
    static const uint8_t kWake[2] = {0xFF, 0xFF};
    if (raw_) raw_->Write(kWake, sizeof kWake);
    platform::SleepMs(10);
    if (IZcpWriter* w = client_->GetWriter()) {
        w->Send(kZcp_LoaderPacket, kLoader_WakeUp, nullptr, 0);
        w->Flush();
    }
}

// The packet's content is not looked at, so its arrival alone counts as an answer. Callers
// therefore flush the reader before they send.
bool FlsClient::WaitSystemPacket(uint32_t milliseconds) {
    return client_->WaitForPacket(kZcp_SystemPacket, milliseconds, status_) != nullptr;
}

bool FlsClient::FindTarget(bool search) {
    if (AskAbort(status_, 0)) return false;
    client_->FlushReader();
    WakeUp();
    if (WaitSystemPacket(kWakeWaitMs)) return true;
    // Changing rates needs the raw stream, so without it a requested search ends here as a plain
    // timeout.
    if (!search || !raw_) return SetError(kZcpErrTimeout, "Response timeout.");
    for (uint32_t rate : kFlsLoaderRates) {
        if (AskAbort(status_, 0)) return false;
        raw_->SetBaudRate(rate);
        // The wait grows as the rate falls, by integer division: 57600 gives 6 + 400 = 406 ms,
        // 9600 gives 441 ms and 2000000 gives 400 ms.
        const uint32_t wait = 400000 / rate + 400;
        client_->FlushReader();
        WakeUp();
        char text[40];
        std::snprintf(text, sizeof text, "Attempting at %u", unsigned(rate));
        ShowDetailText(status_, text);
        if (WaitSystemPacket(wait)) return true;
        // The second try does not flush the reader, so a late answer to the first wake-up still
        // counts. It waits twice as long, 812 ms at 57600, which makes a silent search over the
        // whole rate table take about 11 seconds.
        WakeUp();
        if (WaitSystemPacket(2 * wait)) return true;
    }
    return SetError(kFlsErrTargetNotFound, kFlsTextTargetNotFound);
}

bool FlsClient::GetAutoRun(uint8_t* value) {
    client_->FlushReader();
    client_->SendGet("FlsAutoRun");
    ErrorEntry e;
    ZcpPacket* p = client_->WaitForResult(kZcpKind_Byte, kCommandWaitMs, status_, &e);
    if (!p) return SetWaitError(e);
    const char* name = p->ReadStringInPlace();
    // Read into a local first, so the caller's value stays untouched unless the echoed name and
    // the byte are both good.
    uint8_t v = 0;
    if (!name || TextDiffersNoCase(name, "FlsAutoRun") || !p->ReadUInt8(&v)) {
        return SetError(kZcpErrInvalidResponse, kFlsTextInvalidResponse);
    }
    *value = v;
    return true;
}

bool FlsClient::SetAutoRun(uint8_t value) {
    client_->FlushReader();
    client_->SendCommandData("FlsAutoRun", kZcpCommand_Set, kZcpKind_Byte, &value, 1);
    ErrorEntry e;
    // Kind 0 leaves the kind of the result open: here any successful result is enough.
    return client_->WaitForResult(0, kCommandWaitMs, status_, &e) != nullptr || SetWaitError(e);
}

bool FlsClient::GetFirmwareName(std::string& out) {
    client_->FlushReader();
    client_->SendGet("FlsFirmwareName");
    ErrorEntry e;
    ZcpPacket* p = client_->WaitForResult(kZcpKind_String, kCommandWaitMs, status_, &e);
    if (!p) return SetWaitError(e);
    const char* name = p->ReadStringInPlace();
    if (!name || TextDiffersNoCase(name, "FlsFirmwareName")) return SetError(kZcpErrInvalidResponse, kFlsTextInvalidResponse);
    const char* value = p->ReadStringInPlace();
    if (!value) return SetError(kZcpErrInvalidResponse, kFlsTextInvalidResponse);
    out = value;
    return true;
}

// A null image goes out as an empty name, so the command always carries its text argument.
bool FlsClient::RunFirmware(const char* image) {
    client_->FlushReader();
    client_->SendCommand("FlsRunFirmware", image ? image : "");
    ErrorEntry e;
    return client_->WaitForResult(0, kCommandWaitMs, status_, &e) != nullptr || SetWaitError(e);
}

bool FlsClient::WriteFirmware(const char* options, IFileStream& source, const char* image) {
    client_->FlushReader();
    const bool withOptions = options != nullptr && options[0] != '\0';
    client_->SendCommand("FlsWriteFirmware", image ? image : "", withOptions ? options : nullptr);
    ErrorEntry e;
    ZcpPacket* p = client_->WaitForResult(0, kCommandWaitMs, status_, &e);
    if (!p) return SetWaitError(e);
    // The answer may carry a word with the block size the instrument wants, and this value stands
    // when it does not. An answer of 1024 gives blocks of 1024, while 8192 is cut to 4096.
    uint16_t block = kFlsLargestWriteBlock;
    uint16_t asked = 0;
    if (ZcpResultKind(p->Subtype()) == kZcpKind_Word && p->ReadUInt16(&asked))
        block = asked < kFlsLargestWriteBlock ? asked : kFlsLargestWriteBlock;
    FileTransfer transfer;
    transfer.Init(client_);
    transfer.SetClock(clock_);
    const TransferOptions used{block, 4, 60000};
    return transfer.WriteFile(source, source.GetSize(), used, status_) || CopyTransferError(transfer);
}

// The answer to the command must be a dword with the image size, which then sets how much the
// transfer reads.
bool FlsClient::ReadFirmware(IBaseStream& destination, const char* image) {
    client_->FlushReader();
    client_->SendCommand("FlsReadFirmware", image ? image : "");
    ErrorEntry e;
    ZcpPacket* p = client_->WaitForResult(kZcpKind_Dword, kReadAnswerWaitMs, status_, &e);
    if (!p) {
        // Asked once more so that the loader's side ends; the read has failed either way.
        client_->SendCommand("FlsReadFirmware", image ? image : "");
        ErrorEntry again;
        // If the repeated request fails too, its error replaces the first one; otherwise the first
        // error is reported.
        if (!client_->WaitForResult(0, kReadAnswerWaitMs, status_, &again)) e = again;
        return SetWaitError(e);
    }
    uint32_t size = 0;
    if (p->Remaining() < 4 || !p->ReadUInt32(&size)) return SetError(kZcpErrInvalidResponse, kFlsTextInvalidReadResponse);
    FileTransfer transfer;
    transfer.Init(client_);
    transfer.SetClock(clock_);
    const TransferOptions used{4096, 5, 60000};
    return transfer.ReadFile(image, destination, 0, size, used, status_) || CopyTransferError(transfer);
}

// Unlike in ReadFirmware, an answer to the repeated request is used, so one lost reply does not
// end the verification.
bool FlsClient::VerifyFirmware(IBaseStream& source, const char* image) {
    client_->FlushReader();
    client_->SendCommand("FlsReadFirmware", image ? image : "");
    ErrorEntry e;
    ZcpPacket* p = client_->WaitForResult(0, kReadAnswerWaitMs, status_, &e);
    if (!p) {
        client_->SendCommand("FlsReadFirmware", image ? image : "");
        if (client_->GetWriter()) client_->GetWriter()->Flush();
        p = client_->WaitForResult(0, kReadAnswerWaitMs, status_, &e);
        if (!p) return SetWaitError(e);
    }
    uint32_t size = 0;
    // The size may come as a dword or a qword, which is why the waits above leave the kind open
    // and the kind is sorted out here.
    if (ZcpResultKind(p->Subtype()) == kZcpKind_Dword) {
        if (p->Remaining() < 4 || !p->ReadUInt32(&size)) return SetError(kZcpErrInvalidResponse, kFlsTextInvalidReadResponse);
    } else if (ZcpResultKind(p->Subtype()) == kZcpKind_Qword) {
        uint64_t big = 0;
        if (p->Remaining() < 8 || !p->Read64(&big)) return SetError(kZcpErrInvalidResponse, kFlsTextInvalidReadResponse);
        size = uint32_t(big);
    } else {
        return SetError(kZcpErrInvalidResponse, kFlsTextInvalidReadResponse);
    }
    FileTransfer transfer;
    transfer.Init(client_);
    transfer.SetClock(clock_);
    const TransferOptions used{16384, 4, 60000};
    return transfer.VerifyFile(image, source, 0, size, used, status_) || CopyTransferError(transfer);
}

// The answer is a series of fragments: an opening one, then texts for the detail line and dword
// pairs for the progress display, until the last fragment ends it with success.
bool FlsClient::FlsProgramDevice(const char* device) {
    client_->FlushReader();
    client_->SendCommand("FlsProgramDevice", device ? device : "");
    ErrorEntry e;
    ZcpPacket* p = client_->WaitForResult(0, kCommandWaitMs, status_, &e);
    if (!p) return SetWaitError(e);
    // The opening fragment must not also be the last, so an answer in a single packet is refused.
    if (!(p->Subtype() & kZcpResult_FirstFragment) || (p->Subtype() & kZcpResult_LastFragment)) {
        return SetError(kZcpErrInvalidResponse, kFlsTextInvalidResponse);
    }
    for (;;) {
        if (AskAbort(status_, 0)) return false;
        // The wait starts anew for each fragment, so programming may take far longer than 3
        // seconds as long as no gap between reports does.
        p = client_->WaitForResult(0, kCommandWaitMs, status_, &e);
        if (!p) return SetWaitError(e);
        if (p->Subtype() & kZcpResult_LastFragment) return true;
        if (ZcpResultKind(p->Subtype()) == kZcpKind_String) {
            if (const char* text = p->ReadStringInPlace()) ShowDetailText(status_, text);
        } else if (ZcpResultKind(p->Subtype()) == kZcpKind_Dword) {
            uint32_t position = 0, total = 0;
            if (p->ReadUInt32(&position) && p->ReadUInt32(&total)) ShowProgress(status_, position, total);
        }
    }
}

// After a failed wait the list holds one empty name instead of none, so callers must go by the
// return value and not by the count.
bool FlsClient::FlsDeviceNames(std::vector<std::string>& names) {
    names.clear();
    client_->FlushReader();
    client_->SendDataCommand("FlsDeviceNames", 0, nullptr, 0);
    ZcpPacket* p = client_->WaitForResult(kZcpKind_String, kCommandWaitMs, status_, &error_);
    if (!p) {
        names.emplace_back();
        return false;
    }
    // One packet carries all names back to back. A name that cannot be read ends the call with an
    // error, but the names before it stay in the list.
    while (p->Remaining() > 0) {
        const char* name = p->ReadStringInPlace();
        if (!name) return SetError(kZcpErrInvalidResponse, kFlsTextInvalidResponse);
        names.emplace_back(name);
    }
    return true;
}

// Each loader packet is preceded by a raw binary packet and a 10 ms pause; the final flush pushes
// out the loader packet without waiting for later traffic.
void FlsClient::SendLoaderPacket(uint8_t rawSubtype, uint8_t subtype, const void* data, uint16_t length) {
    IZcpWriter* w = client_->GetWriter();
    if (!w) return;
    w->Send(kZcp_RawBinaryPacket, rawSubtype, kRawLoaderBytes, sizeof kRawLoaderBytes);
    platform::SleepMs(10);
    w->Send(kZcp_LoaderPacket, subtype, data, length);
    w->Flush();
}

bool FlsClient::RequestLoader() {
    client_->FlushReader();
    SendLoaderPacket(1, kLoader_Request, nullptr, 0);
    if (WaitSystemPacket(kLoaderWaitMs)) return true;
    return SetError(kZcpErrTimeout, "Response timeout");
}

bool FlsClient::SendLoaderValue(uint32_t value) {
    // Lowest byte first whatever the host's byte order: 0x12345678 goes out as 78 56 34 12. No
    // answer is awaited.
    const uint8_t v[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    SendLoaderPacket(0, kLoader_Value, v, sizeof v);
    return true;
}

}  // namespace tessaro
