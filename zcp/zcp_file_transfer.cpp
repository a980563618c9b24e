/*
 * Moves files over a packet link in three ways: sending a local stream, fetching a range, and
 * comparing checksums of a range with a local stream. Each transfer keeps a sliding window of
 * unanswered bytes, moves forward on replies that match the expected position, and goes back to
 * the last confirmed position when replies stop or show a gap. DecodeTransferReply checks incoming
 * payloads, the Send methods build the requests, and WaitPacket is the common wait that also
 * notices a lost link. The transfers share error_, linkLost_ and endOfFile_, so one object runs
 * one transfer at a time, after Init has bound a client.
 */
#include "zcp/zcp_file_transfer.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/localizer.h"
#include "platform/kernel/stopwatch.h"
#include "zcp/zcp_block_codec.h"
#include "zcp/zcp_checksum.h"
#include "zcp/zcp_client.h"

namespace tessaro {

namespace {

// Waits of the protocol, in milliseconds.
constexpr uint32_t kWriteAckWaitMs = 2000;      // without an acknowledgement: resend
constexpr uint32_t kEndWaitMs = 5000;           // for the end of a write or an abort
constexpr uint32_t kCloseWaitMs = 4000;         // for the end after 112
constexpr uint32_t kReadWaitMs = 2000;          // for a block while the window is full
constexpr uint32_t kReadStallMs = 6000;         // without a block: request again
constexpr uint32_t kVerifyWaitMs = 1000;        // for a checksum while the window is full
constexpr uint32_t kVerifyStallMs = 4000;       // without a checksum: request again
// Compared with >, so the next update comes after 100 ms at the earliest.
constexpr uint32_t kProgressEveryMs = 99;       // reads and verifications
constexpr uint32_t kWriteProgressEveryMs = 100;
constexpr uint32_t kSilentProgressMs = 10000;  // a write shows progress at least this often
// Also compared with >, so it is the 21st acknowledgement since the last time-out that restores
// the window.
constexpr uint32_t kAcksToRecover = 20;         // acknowledgements that restore the window
constexpr uint32_t kSmallestBlock = 128;        // a write never halves below this
constexpr uint32_t kRateSamples = 10;

class SteadyClock final : public ITransferClock {
public:
    uint64_t NowMs() override { return platform::TickCountMs(); }
};

// Shared by every FileTransfer that has no clock of its own; it holds no state.
SteadyClock g_steadyClock;

// Reads little-endian whatever the host's byte order or the pointer's alignment. Each byte is
// widened before the shift because a byte of 0x80 or more shifted by 24 would not fit a signed
// int.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Writes the low byte first: 0x12345678 becomes 78 56 34 12.
void TransferPut32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void TransferPut16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Rounds down, so anything under 1024 bytes shows as 0. The 32-bit result holds for sizes below 4
// TiB.
uint32_t Kb(uint64_t bytes) { return uint32_t(bytes / 1024); }

// "Waiting for the system's answer: <n>s...": the seconds since the last reply.
std::string TransferWaitText(uint64_t silentMs) {
    return Localizer::LoadStringUtf8(kTransferTextWaiting, std::to_string(silentMs / 1000));
}

// Reads exactly n bytes unless the stream ends or fails; the count goes to got.
bool ReadFully(IBaseStream& stream, uint8_t* out, uint32_t n, uint32_t* got) {
    *got = 0;
    // A stream may hand over less than was asked, so reading goes on until n bytes are there or a
    // step brings none. An early end still returns true; callers must compare got with what they
    // wanted.
    while (*got < n) {
        uint32_t step = 0;
        if (!stream.Read(out + *got, n - *got, &step)) return false;
        if (step == 0) break;
        *got += step;
    }
    return true;
}

// The read block size: the option, at most the buffers' size; 0 takes the callers' default.
uint32_t ReadBlockSize(const TransferOptions& options) {
    if (options.blockSize == 0) return 2048;
    return std::min<uint32_t>(options.blockSize, kTransferMaxReadBlock);
}

// The window in bytes, where a count of 0 counts as 1: blocks of 2048 with a count of 4 give 8192.
// The product is formed in 64 bits so that large options cannot wrap it.
uint64_t WindowOf(uint32_t block, uint32_t count) { return uint64_t(block) * (count ? count : 1); }

}  // namespace

std::string TransferLinkGoneText() { return Localizer::LoadStringUtf8(kTransferTextLinkGoneShown); }

// ---- RateWindow -----------------------------------------------------------------------

void RateWindow::Add(uint32_t value) {
    // Keeps a running sum beside the samples so that averaging need not walk them. The new value
    // goes in before the oldest is dropped, so with a limit of 10 the 11th sample pushes out the
    // first.
    values_.push_back(value);
    sum_ += value;
    if (values_.size() > limit_) {
        sum_ -= values_.front();
        values_.erase(values_.begin());
    }
}

uint32_t RateWindow::Average() const {
    // An empty window gives 0 instead of dividing by zero; the division drops the fraction, so 100
    // and 201 average to 150.
    return values_.empty() ? 0 : uint32_t(sum_ / values_.size());
}

// ---- reply decoding -------------------------------------------------------------------

bool DecodeTransferReply(uint8_t subtype, const uint8_t* payload, uint32_t length, uint8_t* out,
                         uint32_t room, TransferReply& reply) {
    // Fields that a subtype does not carry stay at their defaults, which is why an end-of-file
    // reply has length 0 and no usable position.
    reply = TransferReply{};
    reply.subtype = subtype;
    switch (subtype) {
    case kTransfer_Block: {
        // The length is tested against 8 first, as length - 8 is unsigned and would wrap. With a
        // null out the caller passes room 0, so a block with data is refused before the copy.
        if (length < 8 || length - 8 > room) return false;
        reply.position = uint64_t(Get32(payload)) | uint64_t(Get32(payload + 4)) << 32;
        reply.length = length - 8;
        if (reply.length) std::memcpy(out, payload + 8, reply.length);
        return true;
    }
    case kTransfer_CompressedBlock: {
        if (length < 12) return false;
        reply.position = uint64_t(Get32(payload)) | uint64_t(Get32(payload + 4)) << 32;
        const uint16_t plain = Get16(payload + 8);
        const uint16_t check = Get16(payload + 10);
        // The size announced for the unpacked data is checked against room before anything is
        // unpacked into out.
        if (plain > room) return false;
        // An empty block has nothing to decompress: it must be the 12-byte header alone and carry
        // the checksum's seed value. Otherwise the checksum is taken over the unpacked bytes, so
        // out may already hold data when the reply is refused.
        if (plain == 0) {
            if (length != 12 || check != ZcpChecksumSeed()) return false;
        } else if (!LzoDecompress(payload + 12, length - 12, out, plain) || ZcpChecksum(out, plain) != check) {
            return false;
        }
        reply.length = plain;
        return true;
    }
    case kTransfer_EndOfFile:
    case kTransfer_Ended:
        return true;
    case kTransfer_Ack:
        if (length != 4) return false;
        reply.position = Get32(payload);
        return true;
    case kTransfer_PositionDiffers:
        if (length < 4) return false;
        reply.position = Get32(payload);
        return true;
    case kTransfer_Error: {
        if (length < 4) return false;
        reply.code = Get32(payload);
        // The text is a string: uint16 count (characters + 1), characters, zero.
        if (length >= 6) {
            const uint16_t count = Get16(payload + 4);
            // Six bytes precede the characters, so the text "no" has count 3 and needs a payload
            // of 9. If the count does not fit, the text stays empty but the error code is still
            // delivered.
            if (count > 0 && uint32_t(count) + 6 <= length) {
                const char* chars = reinterpret_cast<const char*>(payload + 6);
                // Stops at the first zero, or at count when there is none, so the terminator does
                // not end up in the text.
                reply.text.assign(chars, strnlen(chars, count));
            }
        }
        return true;
    }
    case kTransfer_Checksum:
        // Two layouts are told apart by length: 14 bytes or more hold a 64-bit position, then
        // length and checksum; 10 to 13 bytes are read with a 32-bit position.
        if (length > 13) {
            reply.position = uint64_t(Get32(payload)) | uint64_t(Get32(payload + 4)) << 32;
            reply.length = Get16(payload + 8);
            reply.adler = Get32(payload + 10);
        } else if (length >= 10) {
            reply.position = Get32(payload);
            reply.length = Get16(payload + 4);
            reply.adler = Get32(payload + 6);
        } else {
            return false;
        }
        // No data is copied for a checksum; room serves here as the greatest block length the
        // caller accepts.
        return reply.length <= room;
    default:
        return false;
    }
}

// ---- FileTransfer: binding, packets ---------------------------------------------------

FileTransfer::FileTransfer() : clock_(&g_steadyClock) {}

void FileTransfer::Init(ZcpClient* client) {
    client_ = client;
    Reset();
}

// None of the three transfers clears linkLost_ when it starts, so a link once found lost stays
// lost for this object until this runs.
void FileTransfer::Reset() {
    error_.Clear();
    endOfFile_ = false;
    linkLost_ = false;
    requestPosition_ = 0;
    lastWritePosition_ = 0;
    lastWriteLength_ = 0;
}

// Null brings back the default clock. The pointer is kept, so a clock passed in must outlive its
// use here.
void FileTransfer::SetClock(ITransferClock* clock) { clock_ = clock ? clock : &g_steadyClock; }

uint64_t FileTransfer::Now() { return clock_->NowMs(); }

void FileTransfer::Fail(uint32_t code, const char* text) { error_.Set(code, text); }

// The loss is latched: the client is asked until it first reports the link gone, and the error is
// set at that moment alone. Later calls return true without touching error_.
bool FileTransfer::CheckLinkLost() {
    if (!linkLost_ && client_ && client_->LinkGone()) {
        linkLost_ = true;
        Fail(kTransferErrLinkGone, TransferLinkGoneText().c_str());
    }
    return linkLost_;
}

// False when no client is bound or it has no writer. The transfer loops ignore the result and rely
// on their time-outs to repeat a request that did not get through.
bool FileTransfer::SendRequest(uint8_t subtype, const void* data, uint16_t length) {
    return client_ != nullptr && client_->GetWriter() != nullptr &&
           client_->GetWriter()->Send(kZcp_FileTransferPacket, subtype, data, length);
}

bool FileTransfer::SendWriteData(uint32_t position, const uint8_t* data, uint16_t length) {
    // The buffer only grows and is reused from packet to packet. The packet length is a uint16
    // that includes the 4 position bytes, so length must not exceed 65531.
    if (buffer_.size() < size_t(length) + 4) buffer_.resize(size_t(length) + 4);
    TransferPut32(buffer_.data(), position);
    if (length) std::memcpy(buffer_.data() + 4, data, length);
    // WaitWriteAck derives the position it expects from these two fields, so they must describe
    // the latest data sent.
    lastWritePosition_ = position;
    lastWriteLength_ = length;
    return SendRequest(kTransfer_WriteData, buffer_.data(), uint16_t(length + 4));
}

bool FileTransfer::SendChecksumRequest(uint64_t position, uint16_t length) {
    uint8_t p[10];
    endOfFile_ = false;
    requestPosition_ = position;
    // The short form serves positions up to 0xFFFFFFFF. Position 0x100000000 needs the long form,
    // with a low half of 0 and a high half of 1.
    if ((position >> 32) == 0) {
        TransferPut32(p, uint32_t(position));
        TransferPut16(p + 4, length);
        return SendRequest(kTransfer_ChecksumRequest, p, 6);
    }
    TransferPut32(p, uint32_t(position));
    TransferPut32(p + 4, uint32_t(position >> 32));
    TransferPut16(p + 8, length);
    return SendRequest(kTransfer_ChecksumRequest, p, 10);
}

bool FileTransfer::SendBlockRequest(uint64_t position, uint16_t length, bool compression) {
    uint8_t p[12];
    endOfFile_ = false;
    // ReceiveBlockAt accepts a block at this position alone, so it suits one open request at a
    // time; ReadFile keeps its own positions for many.
    requestPosition_ = position;
    TransferPut32(p, uint32_t(position));
    TransferPut32(p + 4, uint32_t(position >> 32));
    TransferPut16(p + 8, length);
    TransferPut16(p + 10, compression ? 1 : 0);
    return SendRequest(kTransfer_BlockRequest, p, 12);
}

bool FileTransfer::SendWriteEnd(uint32_t total) {
    uint8_t p[4];
    TransferPut32(p, total);
    return SendRequest(kTransfer_WriteEnd, p, 4);
}

bool FileTransfer::SendAbort() { return SendRequest(kTransfer_Abort, nullptr, 0); }

bool FileTransfer::SendClose() { return SendRequest(kTransfer_Close, nullptr, 0); }

// Returns the next file transfer packet, or null on time-out, lost link or abort. A wait of 0
// takes what is already there, without sleeping, asking for an abort or setting a time-out error.
ZcpPacket* FileTransfer::WaitPacket(uint32_t milliseconds, IStatusHandler* status) {
    if (!client_) return nullptr;
    const uint64_t start = Now();
    for (;;) {
        // Waiting packets are taken before the link is checked, so replies that arrived before the
        // other end went away are still delivered.
        while (client_->Poll()) {
            ZcpPacket* packet = client_->NextPacket();
            if (!packet) break;
            if (packet->Type() == kZcp_FileTransferPacket) return packet;
            // Another user's packet: nothing else reads the link during a transfer.
        }
        // Nothing more can come once the other end is gone: no wait runs on.
        if (CheckLinkLost()) return nullptr;
        // A time-out sets error_ even where the caller goes on to recover, so the transfers clear
        // error_ again when they succeed.
        if (Now() - start >= milliseconds) {
            if (milliseconds > 0) Fail(kZcpErrTimeout, kTransferTextResponseTimeout);
            return nullptr;
        }
        if (IZcpReader* reader = client_->GetReader()) {
            reader->WaitForPacket(1);
        } else {
            platform::SleepMs(1);
        }
        // An abort also gives null but sets no error here; the caller has to ask the status
        // handler again to tell it from a time-out.
        if (AskAbort(status, 1)) return nullptr;
    }
}

bool FileTransfer::WaitTransferEnd(uint32_t milliseconds, IStatusHandler* status) {
    const uint64_t start = Now();
    for (;;) {
        // Each wait gets what is left of the total: after 1500 of 4000 ms the next has 2500.
        // Blocks or checksums still on their way are dropped without extending the deadline.
        const uint64_t used = Now() - start;
        if (used >= milliseconds) return false;
        ZcpPacket* packet = WaitPacket(uint32_t(milliseconds - used), status);
        if (!packet) return false;
        if (packet->Subtype() == kTransfer_Ended) return true;
        if (packet->Subtype() == kTransfer_Error) return false;
    }
}

// Ends the service's side after a read or a verification. Failure overwrites error_, so callers
// that already have an error go through CloseAfterFailure.
bool FileTransfer::Close(IStatusHandler* status) {
    SendClose();
    ShowDetailText(status, "Closing file...");
    AskAbort(status, 0);  // asked once so the dialog stays live; the close goes on
    if (WaitTransferEnd(kCloseWaitMs, nullptr)) return true;
    Fail(kTransferErrCloseFailed, kTransferTextCloseFailed);
    ReportStatusError(status, kTransferErrCloseFailed, kTransferTextCloseFailed);
    return false;
}

void FileTransfer::CloseAfterFailure(IStatusHandler* status) {
    // Close may replace error_ with its own failure or a time-out, so the error that ended the
    // transfer is put back afterwards.
    const ErrorEntry kept = error_;
    Close(status);
    error_ = kept;
}

bool FileTransfer::WaitWriteAck(uint32_t milliseconds, IStatusHandler* status) {
    ZcpPacket* packet = WaitPacket(milliseconds, status);
    TransferReply reply;
    // The acknowledgement must name the end of the last write: 2048 bytes sent at 4096 need 6144.
    // The sum is formed in 64 bits so that it cannot wrap.
    return packet && packet->Subtype() == kTransfer_Ack &&
           DecodeTransferReply(packet->Subtype(), packet->Data(), packet->Length(), nullptr, 0, reply) &&
           reply.position == uint64_t(lastWritePosition_) + lastWriteLength_;
}

// The end of the file counts as success with a length of 0 and endOfFile_ set, so callers must
// look at both. A block for another position is refused after decoding, when destination may
// already be overwritten.
bool FileTransfer::ReceiveBlockAt(uint8_t* destination, uint32_t room, uint32_t* length,
                                  uint32_t milliseconds, IStatusHandler* status) {
    *length = 0;
    ZcpPacket* packet = WaitPacket(milliseconds, status);
    if (!packet) return false;
    TransferReply reply;
    const uint8_t subtype = packet->Subtype();
    if (subtype != kTransfer_Block && subtype != kTransfer_CompressedBlock && subtype != kTransfer_EndOfFile) {
        return false;
    }
    if (!DecodeTransferReply(subtype, packet->Data(), packet->Length(), destination, room, reply)) return false;
    if (subtype == kTransfer_EndOfFile) {
        endOfFile_ = true;
        return true;
    }
    if (reply.position != requestPosition_) return false;
    *length = reply.length;
    return true;
}

// ---- write ----------------------------------------------------------------------------

bool FileTransfer::AbortWrite(IStatusHandler* status) {
    // Returns false in every case so that a caller can set its error and return this call. That
    // error survives if the service confirms the end in time; otherwise the failed abort replaces
    // it.
    SendAbort();
    ShowDetailText(status, "Aborting...");
    // The wait is not cut short by the user: the service must end its side.
    if (!WaitTransferEnd(kEndWaitMs, nullptr)) Fail(kTransferErrAbortFailed, kTransferTextAbortFailed);
    return false;
}

// Sends blocks while fewer than window bytes are unacknowledged and finishes once acked reaches
// the total. An empty source skips the loop but still sends the write end. A silent link that is
// not reported gone does not end the loop; it keeps resending until an acknowledgement or an
// abort.
bool FileTransfer::WriteFile(IFileStream& source, uint64_t maxLength, const TransferOptions& options,
                             IStatusHandler* status) {
    error_.Clear();
    const uint64_t total = std::min<uint64_t>(source.GetSize(), maxLength);
    // Write positions and the total travel as uint32.
    if (total > 0xFFFFFFFFu) {
        Fail(kZcpErrInvalidParameter, kZcpTextInvalidParameter);
        return AbortWrite(status);
    }
    uint32_t block = options.blockSize >= 1 && options.blockSize <= 16383 ? options.blockSize
                                                                            : kTransferDefaultWriteBlock;
    const uint32_t count = options.windowCount ? options.windowCount : 1;
    uint64_t window = WindowOf(block, count);
    // sent is the next byte to send and matches the stream position; acked is what the service has
    // confirmed. highest is the furthest byte ever sent: it does not go back on a resend and so
    // bounds which acknowledgements can be believed.
    uint64_t sent = 0, acked = 0, highest = 0;
    uint32_t timeouts = 0, acks = 0;
    std::vector<uint8_t> data(kTransferDefaultWriteBlock);
    lastWriteBlock_ = block;

    // Positions are the stream's own: it is sent from its start and rewound to them.
    if (!source.Seek(0)) {
        Fail(kTransferErrFileRead, kTransferTextFileRead);
        return AbortWrite(status);
    }
    uint64_t lastReply = Now();
    uint64_t lastProgress = lastReply;

    // An acknowledged position ahead of what is sent moves the sending on to it.
    auto accept = [&](uint64_t position) -> bool {
        acked = position;
        lastReply = Now();
        ++acks;
        // Happens after a rewind. If 16384 bytes were sent and a time-out set sent back to 4096, a
        // late acknowledgement of 12288 moves sent and the stream there, and those bytes are not
        // sent again.
        if (sent < acked) {
            sent = acked;
            if (!source.Seek(sent)) return false;
        }
        return true;
    };

    while (acked < total) {
        // After a time-out the window is 1, so this holds only when everything sent is
        // acknowledged, which means one block at a time.
        if (sent < total && sent - acked < window) {
            const uint32_t want = uint32_t(std::min<uint64_t>(block, total - sent));
            uint32_t got = 0;
            // A stream that ends before its size said fails too: the file would be short.
            if (!ReadFully(source, data.data(), want, &got) || got == 0) {
                Fail(kTransferErrFileRead, kTransferTextFileRead);
                return AbortWrite(status);
            }
            SendWriteData(uint32_t(sent), data.data(), uint16_t(got));
            sent += got;
            highest = std::max(highest, sent);
        }

        bool waitForAck = true;
        // With room in the window and a recent reply, a look without waiting is enough and sending
        // continues. Otherwise the loop must wait for an acknowledgement.
        if (sent - acked < window && Now() - lastReply < kWriteAckWaitMs) {
            waitForAck = false;
            if (ZcpPacket* packet = WaitPacket(0, nullptr)) {
                TransferReply reply;
                if (DecodeTransferReply(packet->Subtype(), packet->Data(), packet->Length(), nullptr, 0, reply)) {
                    // A 122 acknowledges; a 124 ahead of the acknowledged position says
                    // the service already holds those bytes (its acknowledgement was lost).
                    const bool ack = reply.subtype == kTransfer_Ack && reply.position >= acked;
                    const bool ahead = reply.subtype == kTransfer_PositionDiffers && reply.position > acked;
                    if ((ack || ahead) && reply.position <= highest) {
                        if (!accept(reply.position)) {
                            Fail(kTransferErrFileRead, kTransferTextFileRead);
                            return AbortWrite(status);
                        }
                        window = WindowOf(block, count);
                    }
                }
            }
        }
        if (waitForAck) {
            const uint64_t since = Now() - lastReply;
            // Waits out the rest of the 2000 ms since the last reply: after 500 ms of silence,
            // 1500 remain. If the time is already over, a resent block gets a full 2000 ms.
            const uint32_t wait = since >= kWriteAckWaitMs ? kWriteAckWaitMs : uint32_t(kWriteAckWaitMs - since);
            // A fixed deadline, so packets that do not acknowledge anything cannot stretch the
            // wait.
            const uint64_t until = Now() + wait;
            bool got = false;
            while (!got) {
                const uint64_t now = Now();
                if (now >= until) break;
                ZcpPacket* packet = WaitPacket(uint32_t(until - now), nullptr);
                if (!packet) break;
                TransferReply reply;
                if (!DecodeTransferReply(packet->Subtype(), packet->Data(), packet->Length(), nullptr, 0, reply)) {
                    continue;
                }
                const bool ack = reply.subtype == kTransfer_Ack && reply.position >= acked;
                const bool ahead = reply.subtype == kTransfer_PositionDiffers && reply.position > acked;
                if ((ack || ahead) && reply.position <= highest) {
                    if (!accept(reply.position)) {
                        Fail(kTransferErrFileRead, kTransferTextFileRead);
                        return AbortWrite(status);
                    }
                    got = true;
                }
            }
            if (!got && linkLost_) {
                SendAbort();  // for the record: nobody is there to end its side
                return false;
            }
            if (!got) {
                // Nothing acknowledged in time: resend from the acknowledged position,
                // one block at a time, and halve the block after repeated time-outs.
                sent = acked;
                if (!source.Seek(acked)) {
                    Fail(kTransferErrFileRead, kTransferTextFileRead);
                    return AbortWrite(status);
                }
                window = 1;
                // More than 20 acknowledgements since the previous time-out show that the link had
                // recovered, so earlier time-outs no longer count.
                if (acks > kAcksToRecover) timeouts = 0;
                ++timeouts;
                acks = 0;
                // Every second time-out without such a recovery halves the block: 2048 becomes
                // 1024 after two and 512 after four. The count restarts so that the new size gets
                // its own two tries.
                if (timeouts >= 2 && block > kSmallestBlock) {
                    block /= 2;
                    lastWriteBlock_ = block;
                    timeouts = 0;
                }
            }
        }

        const uint64_t now = Now();
        // The second condition updates the display on every turn once the silence exceeds 10
        // seconds.
        if (now - lastProgress > kWriteProgressEveryMs || now - lastReply > kSilentProgressMs) {
            lastProgress = now;
            char text[80];
            if (now - lastReply <= 1000) {
                std::snprintf(text, sizeof text, "Writing (%" PRIu32 " kb/%" PRIu32 " kb)...", Kb(acked), Kb(total));
                ShowDetailText(status, text);
            } else {
                ShowDetailText(status, TransferWaitText(now - lastReply).c_str());
            }
            ShowProgress(status, uint32_t(acked), uint32_t(total));
            // The waits in this loop are given no status handler, so an abort is noticed here,
            // possibly after a full acknowledgement wait. Clearing error_ lets the caller tell an
            // abort from a failure.
            if (AskAbort(status, 0)) {
                error_.Clear();
                return AbortWrite(status);
            }
        }
        if (acks > kAcksToRecover) window = WindowOf(block, count);
    }

    // The last chance to stop: the next request tells the service that the file is complete.
    if (AskAbort(status, 0)) {
        error_.Clear();
        return AbortWrite(status);
    }
    ShowDetailText(status, "Closing transfer...");
    SendWriteEnd(uint32_t(total));
    if (!WaitTransferEnd(kEndWaitMs, nullptr)) {
        Fail(kTransferErrCloseFailed, kTransferTextCloseFailed);
        return false;
    }
    // Time-outs that the loop recovered from have left an error behind.
    error_.Clear();
    return true;
}

// ---- read -----------------------------------------------------------------------------

bool FileTransfer::ReadFile(const char* displayName, IBaseStream& destination, uint64_t start,
                            uint64_t end, const TransferOptions& options, IStatusHandler* status) {
    // Fetches the bytes from start up to but not including end. They are written in order at the
    // destination's current position, without a seek, so the caller must have placed it. An empty
    // range still sends the close.
    error_.Clear();
    if (start >= end) {
        Close(status);
        return true;
    }
    const uint32_t block = ReadBlockSize(options);
    const uint64_t full = WindowOf(block, options.windowCount);
    uint64_t window = full;
    // received is the next byte to write out, requested the next to ask for; the bytes between
    // them are in flight.
    uint64_t requested = start, received = start;
    uint32_t errors = 0;
    RateWindow rates(kRateSamples);
    std::vector<uint8_t> data(block);
    uint64_t lastReply = Now();
    uint64_t lastProgress = lastReply;
    uint64_t lastSample = lastReply;
    uint64_t sampleBytes = received;
    const uint64_t started = lastReply;
    bool sampled = false;
    const char* name = displayName ? displayName : "";

    do {
        bool asked = false;
        // One request per turn, so that replies are taken in between while the window fills.
        if (requested < end && requested - received < window) {
            // The last request asks only for what is left, so no reply may pass the end.
            const uint16_t n = uint16_t(std::min<uint64_t>(block, end - requested));
            SendBlockRequest(requested, n, true);
            requested += n;
            asked = true;
        }
        // A wait of 0 keeps requests flowing while replies come in; after 2 seconds of silence
        // each turn waits for a packet.
        uint32_t wait = 0;
        if (requested - received >= block + window || Now() - lastReply >= kReadWaitMs) wait = kReadWaitMs;
        ZcpPacket* packet = WaitPacket(wait, status);
        if (!packet && wait == 0 && !asked && client_ && client_->GetReader()) {
            client_->GetReader()->WaitForPacket(1);  // nothing to send or take: do not spin
        }
        bool got = false;
        TransferReply reply;
        if (packet && (packet->Subtype() == kTransfer_Block || packet->Subtype() == kTransfer_CompressedBlock ||
                       packet->Subtype() == kTransfer_EndOfFile)) {
            got = DecodeTransferReply(packet->Subtype(), packet->Data(), packet->Length(), data.data(), block, reply);
        }
        if (got) {
            const bool eof = reply.subtype == kTransfer_EndOfFile;
            // An end-of-file reply carries no position, so it is taken to apply to the next
            // expected byte.
            const uint64_t position = eof ? received : reply.position;
            if (position == received) {
                // Every length is checked against what was asked at that position; an
                // empty block that is not the end of the file answers nothing.
                if (reply.length > std::min<uint64_t>(block, end - received) || (!eof && reply.length == 0)) {
                    got = false;
                } else {
                    lastReply = Now();
                    if (reply.length > 0 && !destination.Write(data.data(), reply.length)) {
                        Fail(kTransferErrFileWrite, kTransferTextFileWrite);
                        CloseAfterFailure(status);
                        return false;
                    }
                    // The file ended before end, and the read still succeeds; endOfFile_ tells the
                    // caller that less than the range arrived. The progress total is at least 1,
                    // as a tiny file would give 0 of 0.
                    if (eof && reply.length == 0) {
                        endOfFile_ = true;
                        ShowProgress(status, std::max<uint32_t>(Kb(received), 1),
                                     std::max<uint32_t>(Kb(received), 1));
                        Close(status);
                        return true;
                    }
                    received += reply.length;
                    // One block in order is enough to reopen the full window, whereas a write
                    // needs more than 20 acknowledgements.
                    window = full;
                }
            } else {
                lastReply = Now();
                // With blocks of 2048 and 8192 requested, a block at 2048 while 0 is missing sends
                // requested back to 0, then to 2048 with the new request. The stragglers at 4096
                // and 6144 are not below that, so they cause no second restart. Repeats from
                // before received are ignored too.
                if (position > received && position < requested) {
                    // A block went missing: ask again from it, one block at a time.
                    ++errors;
                    requested = received;
                    window = 1;
                }
            }
        }
        if (!got && linkLost_) {
            // The port hung up: nothing will answer, and the close has no one to hear it.
            SendClose();
            return false;
        }
        if (!got) {
            const uint64_t silent = Now() - lastReply;
            // After 6 seconds of silence each turn without a reply counts an error and asks again
            // from received. The overall limit is tested inside, so a timeoutMs below 6000 takes
            // effect only once the stall begins.
            if (silent > kReadStallMs) {
                ++errors;
                requested = received;
                window = 1;
                if (silent > options.timeoutMs) {
                    Fail(kTransferErrTimeout, kTransferTextTimeout);
                    CloseAfterFailure(status);
                    return false;
                }
            }
        }

        const uint64_t now = Now();
        if (now - lastProgress > kProgressEveryMs) {
            lastProgress = now;
            // A sample covers at least a second and is scaled by its true length: 500000 bytes in
            // 1250 ms count as 400000 per second.
            if (now - lastSample >= 1000) {
                rates.Add(uint32_t(double(received - sampleBytes) * 1000.0 / double(now - lastSample)));
                lastSample = now;
                sampleBytes = received;
                sampled = true;
            }
            // Before the first whole second the rate is that of what arrived so far.
            const double bytesPerSecond =
                sampled ? double(rates.Average())
                        : (now > started ? double(received - start) * 1000.0 / double(now - started) : 0.0);
            if (status) {
                if (now - lastReply > 3000) {
                    ShowDetailText(status, TransferWaitText(now - lastReply).c_str());
                } else {
                    // The numbers are formatted apart so that the text never follows the locale.
                    char rate[32];
                    // to_chars writes no terminator, so one byte of the buffer is held back for
                    // the zero added below.
                    auto r = std::to_chars(rate, rate + sizeof rate - 1, bytesPerSecond / 1024.0,
                                           std::chars_format::fixed, 2);
                    *r.ptr = '\0';
                    const std::string text = Localizer::LoadStringUtf8(
                        kTransferTextReading, std::string(name).substr(0, 200),
                        std::to_string(Kb(received)), std::to_string(Kb(end)), rate,
                        std::to_string(errors));
                    ShowDetailText(status, text.c_str());
                }
                ShowProgress(status, Kb(received), Kb(end));
                // A user's stop returns false with error_ cleared, so an error afterwards can come
                // only from the close.
                if (AskAbort(status, 0)) {
                    error_.Clear();
                    Close(status);
                    return false;
                }
            }
        }
    } while (received < end);
    // The bar ends full: its last step may have been shown a block or more before the end.
    ShowProgress(status, std::max<uint32_t>(Kb(end), 1), std::max<uint32_t>(Kb(end), 1));
    Close(status);
    error_.Clear();  // the close's result is not the read's
    return true;
}

// ---- verify ---------------------------------------------------------------------------

bool FileTransfer::VerifyFile(const char* displayName, IBaseStream& local, uint64_t start, uint64_t end,
                              const TransferOptions& options, IStatusHandler* status) {
    // Compares the service's checksums with local data read in sequence. The local stream is not
    // moved to start here, so the caller must have placed it there.
    error_.Clear();
    const uint32_t block = ReadBlockSize(options);
    const uint64_t window = WindowOf(block, options.windowCount);
    uint64_t requested = start, verified = start;
    if (start >= end) {
        Close(status);
        return true;
    }
    std::vector<uint8_t> data(block);
    uint64_t lastReply = Now();
    uint64_t lastProgress = lastReply;
    const char* name = displayName ? displayName : "";

    do {
        // Fills the whole window in one turn, unlike the read, as the requests and their replies
        // are small.
        while (requested < end && requested - verified < window) {
            const uint16_t n = uint16_t(std::min<uint64_t>(block, end - requested));
            SendChecksumRequest(requested, n);
            requested += n;
        }
        const uint32_t wait =
            requested - verified >= window + block || Now() - lastReply >= kVerifyWaitMs ? kVerifyWaitMs : 0;
        ZcpPacket* packet = WaitPacket(wait, status);
        if (!packet && wait == 0 && client_ && client_->GetReader()) client_->GetReader()->WaitForPacket(1);
        bool got = false;
        TransferReply reply;
        if (packet && (packet->Subtype() == kTransfer_Checksum || packet->Subtype() == kTransfer_EndOfFile)) {
            got = DecodeTransferReply(packet->Subtype(), packet->Data(), packet->Length(), nullptr, block, reply);
        }
        if (got) {
            const bool eof = reply.subtype == kTransfer_EndOfFile;
            const uint64_t position = eof ? verified : reply.position;
            if (position == verified) {
                // The limit also protects data, which holds one block and receives reply.length
                // local bytes below.
                if (reply.length > std::min<uint64_t>(block, end - verified) || (!eof && reply.length == 0)) {
                    got = false;  // more than was asked, or nothing: not an answer to this request
                } else {
                    lastReply = Now();
                    uint32_t n = 0;
                    // Local bytes are read only for a reply at verified, so the stream stays in
                    // step and repeated requests need no seek. A local file shorter than the
                    // service's ends here with an error.
                    if (!ReadFully(local, data.data(), reply.length, &n) || n != reply.length) {
                        Fail(kTransferErrFileRead, kTransferTextVerifyRead);
                        CloseAfterFailure(status);
                        return false;
                    }
                    // The service's file ended early and everything before it matched, so this
                    // succeeds with endOfFile_ set.
                    if (reply.length == 0 && eof) {
                        endOfFile_ = true;
                        Close(status);
                        return true;
                    }
                    if (Adler32(data.data(), n) != reply.adler) {
                        char text[96];
                        // The loaded text is used as a format and must take exactly two unsigned
                        // long long values: the start and end of the differing block.
                        std::snprintf(text, sizeof text, ErrorText(ErrorId::TransferInconsistency),
                                      static_cast<unsigned long long>(verified),
                                      static_cast<unsigned long long>(verified + n));
                        Fail(kTransferErrInconsistency, text);
                        CloseAfterFailure(status);
                        return false;
                    }
                    verified += n;
                }
            } else {
                lastReply = Now();
                // A later checksum means the one at verified is missing, so requests start again
                // from there; the window keeps its size.
                if (position > verified && position < requested) requested = verified;
            }
        }
        if (!got && linkLost_) {
            SendClose();
            return false;
        }
        if (!got) {
            const uint64_t silent = Now() - lastReply;
            // The next turn asks for the whole window again from verified. Unlike in the read, the
            // overall limit is tested separately, so a timeoutMs below 4000 takes effect on its
            // own.
            if (silent > kVerifyStallMs) requested = verified;
            // A dead link ends the verification as it ends a read.
            if (silent > options.timeoutMs) {
                Fail(kTransferErrTimeout, kTransferTextTimeout);
                CloseAfterFailure(status);
                return false;
            }
        }

        const uint64_t now = Now();
        if (now - lastProgress > kProgressEveryMs && status) {
            lastProgress = now;
            if (now - lastReply <= 1000) {
                char text[300];
                std::snprintf(text, sizeof text, "Verifying %.200s (%" PRIu32 " kb/%" PRIu32 " kb)...", name,
                              Kb(verified), Kb(end));
                ShowDetailText(status, text);
            } else {
                ShowDetailText(status, TransferWaitText(now - lastReply).c_str());
            }
            ShowProgress(status, Kb(verified), Kb(end));
            // As in the read, the user's stop returns false without an error unless the close
            // fails.
            if (AskAbort(status, 0)) {
                error_.Clear();
                Close(status);
                return false;
            }
        }
    } while (verified < end);
    Close(status);
    error_.Clear();
    return true;
}

}  // namespace tessaro
