/*
 * Finds the baud rate an instrument answers at and moves a working link to a faster one. The
 * search sets the local port to one candidate after another and asks who is there until a valid
 * reply names the same rate. A change is a handshake: request the rate, switch the local side,
 * compare an echoed block, then accept; a failure at any step goes through Revert, which tries to
 * bring both sides back to the old rate. Negotiation runs such changes down a rate table until one
 * holds. Replies arrive through the client's packet queue, so order of flushing, sending and
 * switching matters.
 */
#include "zcp/zcp_baud.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel/sync.h"

namespace tessaro {

namespace {

constexpr uint32_t kSetRateReplyMs = 2100;
constexpr uint32_t kReplyMs = 1000;
constexpr uint32_t kCancelReplyMs = 500;
constexpr uint32_t kSettleMs = 10;

void ShowRate(IStatusHandler* status, const char* format, uint32_t rate) {
    if (!status) return;
    char text[48];
    // %lu needs an unsigned long, which uint32_t need not be, hence the cast.
    std::snprintf(text, sizeof text, format, static_cast<unsigned long>(rate));
    status->SetDetailText(text);
}

}  // namespace

// ---- search ---------------------------------------------------------------------------

void ZcpBaudSearch::BuildMainList(uint32_t preferred, uint32_t out[8]) {
    std::memcpy(out, kZcpSearchRates, sizeof kZcpSearchRates);
    for (uint32_t i = 0; i < 8; ++i) {
        if (preferred != 0 && out[i] == preferred) {
            // Moves the preferred rate to the front and keeps the others in order. Found at index
            // 3, entries 0 to 2 shift to 1 to 3 and 4 to 7 stay. A rate that is zero or not in the
            // list changes nothing.
            std::memmove(out + 1, out, i * sizeof out[0]);
            out[0] = preferred;
            return;
        }
    }
}

bool ZcpBaudSearch::Find(ZcpSystemInfo* info, uint32_t preferred) {
    uint32_t main[8];
    BuildMainList(preferred, main);
    const uint32_t oldRate = stream_->GetBaudRate();
    // Short waits come first so that a responsive instrument is found quickly; the passes with
    // 1000 ms extra run only when the others failed. The first success ends the chain and leaves
    // the stream at the rate found.
    if (TryRates(main, 8, 120, 1, info) || TryRates(kZcpSearchSecondRates, 2, 200, 1, info) ||
        TryRates(main, 8, 240, 1, info) || TryRates(main, 8, 1000, 1, info) ||
        TryRates(kZcpSearchSecondRates, 2, 1000, 1, info)) {
        return true;
    }
    stream_->SetBaudRate(oldRate);
    return false;
}

bool ZcpBaudSearch::TryRates(const uint32_t* rates, uint32_t count, uint32_t extraMs,
                             uint32_t passes, ZcpSystemInfo* info) {
    for (uint32_t pass = 0; pass < passes; ++pass) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t rate = rates[i];
            if (rate == 0) continue;
            if (AskAbort(status_, 0)) return false;
            stream_->SetBaudRate(rate);
            if (stream_->GetBaudRate() != rate) continue;  // the port cannot run this rate
            const uint32_t wait = WaitTimeMs(rate, extraMs);

            // Drops what arrived at the previous rate, so that it is not taken for an answer at
            // this one.
            client_->FlushReader();
            // Two fill bytes wake a sleeping instrument; its frame decoder ignores them.
            static const uint8_t kWake[2] = {0xFF, 0xFF};
            stream_->Write(kWake, 2);
            // Low byte first: 57600 is 0xE100 and goes out as 00 E1 00 00.
            const uint8_t payload[4] = {uint8_t(rate), uint8_t(rate >> 8), uint8_t(rate >> 16),
                                        uint8_t(rate >> 24)};
            IZcpWriter* writer = client_->GetWriter();
            if (writer) writer->Send(kZcp_SystemPacket, kZcpSystem_WhoIsThere, payload, 4);
            ShowRate(status_, "Connecting at %lu", rate);

            ZcpPacket* packet = client_->WaitForPacket(kZcp_SystemPacket, wait, status_);
            if (!packet || packet->Subtype() != kZcpSystem_ShortSystemInfo) continue;

            std::string name;
            std::string second;
            uint16_t version = 0;
            const bool ok = packet->ReadString(name) && packet->ReadUInt16(&version) &&
                            packet->ReadString(second);
            // Starts as the tried rate, so a reply too short to name a rate still passes the
            // comparison below.
            uint32_t answeredRate = rate;
            if (ok && packet->Remaining() >= 4) packet->ReadUInt32(&answeredRate);
            // An instrument that names another rate heard a garbled WhoIsThere.
            if (!ok || answeredRate != rate) continue;
            if (info) {
                info->texts[1] = std::move(name);
                info->texts[4] = std::move(second);
                info->definitionVersion = version;
                // The trailing fields are optional and read in order; when the reply ends early,
                // the matching members of info keep their values.
                if (packet->Remaining() >= 2) packet->ReadUInt16(&info->numberB);
                if (packet->Remaining() >= 8) packet->Read(info->valueC, 8);
            }
            return true;
        }
    }
    return false;
}

// ---- change ---------------------------------------------------------------------------

bool ZcpBaudRateChange::SendBaud(uint8_t subtype, const void* data, uint16_t size) {
    IZcpWriter* writer = client_->GetWriter();
    return writer != nullptr && writer->Send(kZcp_IoPacket, subtype, data, size);
}

bool ZcpBaudRateChange::SendWhoIsThere() {
    IZcpWriter* writer = client_->GetWriter();
    return writer != nullptr && writer->Send(kZcp_SystemPacket, kZcpSystem_WhoIsThere, nullptr, 0);
}

// Returns the packet only for kZcpBaud_Done. Null means no answer, a refusal (its text goes into
// the error) or an unexpected subtype, each with its own error set.
ZcpPacket* ZcpBaudRateChange::WaitReply(uint32_t milliseconds, ErrorEntry* error) {
    ZcpPacket* packet = client_->WaitForPacket(kZcp_IoPacket, milliseconds, status_);
    if (!packet) {
        SetError(error, ErrorId::ZcpResponseTimeout);
        return nullptr;
    }
    if (packet->Subtype() == kZcpBaud_Refused) {
        const char* text = packet->ReadStringInPlace();
        SetError(error, kZcpErrBaudRefused, text);
        return nullptr;
    }
    if (packet->Subtype() != kZcpBaud_Done) {
        SetError(error, ErrorId::ZcpInvalidResponse);
        return nullptr;
    }
    return packet;
}

bool ZcpBaudRateChange::Apply(uint32_t newRate, ErrorEntry* error) {
    oldRate_ = stream_->GetBaudRate();
    newRate_ = newRate;
    uint8_t block[kZcpBaudEchoSize];
    // Counting bytes 0, 1, 2 and so on make a lost, repeated or altered byte show up in the
    // comparison.
    for (uint32_t i = 0; i < kZcpBaudEchoSize; ++i) block[i] = uint8_t(i);
    const uint8_t rate[4] = {uint8_t(newRate), uint8_t(newRate >> 8), uint8_t(newRate >> 16),
                             uint8_t(newRate >> 24)};

    client_->FlushReader();
    // The request and its confirmation both travel at the old rate; the local side switches only
    // after that, or the confirmation would be unreadable.
    bool ok = SendBaud(kZcpBaud_SetRate, rate, 4) && WaitReply(kSetRateReplyMs, error) != nullptr;
    if (ok) {
        stream_->SetBaudRate(newRate);
        platform::SleepMs(kSettleMs);
        ZcpPacket* echo = SendBaud(kZcpBaud_Echo, block, kZcpBaudEchoSize)
                              ? WaitReply(kReplyMs, error)
                              : nullptr;
        ok = echo != nullptr;
        // The length is compared first, so memcmp never reads past a shorter reply.
        if (ok && (echo->Remaining() != kZcpBaudEchoSize ||
                   std::memcmp(echo->Cursor(), block, kZcpBaudEchoSize) != 0)) {
            SetError(error, ErrorId::ZcpBaudTestFailed);
            ok = false;
        }
    }
    // Accept is sent only after a matching echo. Any earlier failure skips it and goes straight to
    // Revert.
    ok = ok && SendBaud(kZcpBaud_Accept, nullptr, 0) && WaitReply(kReplyMs, error) != nullptr;
    if (!ok) Revert();
    return ok;
}

void ZcpBaudRateChange::Revert() {
    // These waits are not abortable: the link must end at a rate both sides agree on.
    client_->FlushReader();
    // Still at the old rate means that the request was not confirmed. If the instrument answers
    // here, nothing changed; if not, it may have switched although its confirmation was lost, so
    // the cancel below is sent at the new rate.
    if (stream_->GetBaudRate() == oldRate_) {
        SendWhoIsThere();
        if (client_->WaitForPacket(kZcp_SystemPacket, kReplyMs, nullptr)) return;
        stream_->SetBaudRate(newRate_);
    }
    SendBaud(kZcpBaud_Cancel, nullptr, 0);
    ZcpPacket* answer = client_->WaitForPacket(kZcp_IoPacket, kCancelReplyMs, nullptr);
    // The local side returns to the old rate whether or not the cancel was answered; without an
    // answer, the WhoIsThere checks whether the instrument is there too.
    stream_->SetBaudRate(oldRate_);
    if (answer) return;
    SendWhoIsThere();
    if (client_->WaitForPacket(kZcp_SystemPacket, kReplyMs, nullptr)) return;

    const uint8_t rate[4] = {uint8_t(oldRate_), uint8_t(oldRate_ >> 8), uint8_t(oldRate_ >> 16),
                             uint8_t(oldRate_ >> 24)};
    // Last resort: assume the instrument stayed at the new rate and run the handshake there in
    // reverse, without an echo test. The replies are awaited for timing only and their content is
    // not checked.
    stream_->SetBaudRate(newRate_);
    SendBaud(kZcpBaud_SetRate, rate, 4);
    client_->WaitForPacket(kZcp_IoPacket, kReplyMs, nullptr);
    stream_->SetBaudRate(oldRate_);
    platform::SleepMs(kSettleMs);
    SendBaud(kZcpBaud_Accept, nullptr, 0);
    client_->WaitForPacket(kZcp_IoPacket, kReplyMs, nullptr);
    client_->FlushReader();
}

// Answers false only without a stream; keeping the current rate counts as success.
bool ZcpClient::NegotiateBaudRate(uint32_t highest, ICommunicationStreamRS232* stream,
                                  IStatusHandler* status) {
    if (!stream) return false;
    const uint32_t current = stream->GetBaudRate();
    for (uint32_t rate : kZcpNegotiationRates) {
        if (rate > highest) continue;
        // With the link at 38400 and highest at 57600, faster entries are skipped, and the first
        // entry of 38400 or less ends the search.
        if (rate <= current) {
            stream->SetBaudRate(current);  // the link never goes slower
            return true;
        }
        ShowRate(status, "Attempting %lu...", rate);
        // An abort between attempts leaves the link usable at its starting rate, so it is no
        // failure.
        if (AskAbort(status, 0)) {
            stream->SetBaudRate(current);
            return true;
        }
        ZcpBaudRateChange change(stream, this, status);
        ErrorEntry error;  // dropped: the next slower rate is tried
        if (change.Apply(rate, &error)) return true;
    }
    return true;
}

}  // namespace tessaro
