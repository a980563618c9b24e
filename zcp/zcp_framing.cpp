#include "zcp/zcp_framing.h"

#include <algorithm>
#include <cstring>

#include "base/log.h"
#include "base/time_base.h"
#include "zcp/zcp_checksum.h"
#include "platform/kernel/stopwatch.h"

namespace tessaro {

namespace {

constexpr uint32_t kChunkSize = 256;

// Appends b escaped at out[n]; answers the new n.
inline uint32_t PutEscaped(uint8_t* out, uint32_t n, uint8_t b) {
    if (ZcpNeedsEscape(b)) {
        out[n++] = kZcpEscape;
        out[n++] = static_cast<uint8_t>(b + kZcpEscapeOffset);
    } else {
        out[n++] = b;
    }
    return n;
}

}  // namespace

bool SendBuiltPacket(IZcpWriter* writer, const ZcpPacket& packet) {
    if (!writer) return false;
    const uint32_t n = packet.WrittenSize();
    if (n > 0xFFFF) return false;
    return writer->Send(packet.Type(), packet.Subtype(), packet.Data(), static_cast<uint16_t>(n));
}

// ---------------------------------------------------------------- reader
//
// The reader turns a byte stream that mixes frames with plain text lines, and may carry
// line noise, fill bytes and frames cut short, into packets. Two states, text and frame
// (inFrame_), with the escape flag inside a frame; a start byte opens a frame from either
// state. Whatever does not become a packet is reported as discarded (type 7, subtype
// 255) with the bytes collected for it, so that a trace shows every loss.

ZcpReader::~ZcpReader() {
    platform::CriticalSectionLock hold(lock_);
    buffer_.clear();
    chunk_.clear();
}

void ZcpReader::Attach(ICommunicationStream* stream, uint32_t receiveBufferSize) {
    platform::CriticalSectionLock hold(lock_);
    if (receiveBufferSize) bufferSize_ = receiveBufferSize;
    chunk_.assign(kChunkSize, 0);
    buffer_.assign(bufferSize_ + 1, 0);
    stream_ = stream;
    collected_ = 0;
    escape_ = false;
    inFrame_ = false;
    readyFlag_ = false;
    carry_ = 0;
    discarded_ = 0;
    discards_ = 0;
}

void ZcpReader::SetCallback(IZcpPacketCallback* callback) {
    platform::CriticalSectionLock hold(lock_);
    callback_ = callback;
}

uint64_t ZcpReader::DiscardedBytes() const {
    platform::CriticalSectionLock hold(lock_);
    return discarded_;
}

uint64_t ZcpReader::Discards() const {
    platform::CriticalSectionLock hold(lock_);
    return discards_;
}

void ZcpReader::ResetDecoder() {
    collected_ = 0;
    escape_ = false;
    inFrame_ = false;
}

void ZcpReader::Discard() {
    // A frame that ends unused is reported even when it collected nothing (FC F9, FC FD);
    // text is reported when there is some.
    if (collected_ || inFrame_) {
        discarded_ += collected_;
        ++discards_;
        if (LogEnabled(LogLevel::Debug)) {
            Log(LogLevel::Debug, "zcp", "reader: discarded %s of %u bytes", inFrame_ ? "a frame" : "text",
                static_cast<unsigned>(collected_));
        }
        if (callback_)
            callback_->PacketReceived(kZcp_RawBinaryPacket, kZcpRaw_Discarded, buffer_.data(),
                                      static_cast<uint16_t>(std::min<uint32_t>(collected_, 0xFFFF)));
    }
    ResetDecoder();
}

bool ZcpReader::CompleteFrame() {
    const uint8_t* b = buffer_.data();
    bool good = false;
    if (collected_ >= kZcpFrameOverhead) {
        const uint16_t length = static_cast<uint16_t>(b[2] | (b[3] << 8));
        if (collected_ >= length + kZcpFrameOverhead) {
            const uint16_t sent = static_cast<uint16_t>(b[4 + length] | (b[5 + length] << 8));
            // Bytes beyond the declared length and the checksum are ignored.
            if (sent == ZcpChecksum(b, 4u + length)) {
                ready_.Refer(b[0], b[1], b + 4, length, frameStartTime_);
                good = true;
            }
        }
    }
    if (!good) {
        Discard();
        return false;
    }
    ResetDecoder();
    readyFlag_ = true;
    return true;
}

void ZcpReader::CompleteText() {
    // The buffer has one byte more than its size, so the zero always fits.
    buffer_[collected_] = 0;
    ready_.Refer(kZcp_AsciiPacket, 0, buffer_.data(), static_cast<uint16_t>(std::min<uint32_t>(collected_ + 1, 0xFFFF)),
                 GetTimeUs());
    ResetDecoder();
    readyFlag_ = true;
}

bool ZcpReader::Poll() {
    platform::CriticalSectionLock hold(lock_);
    if (!stream_) return false;
    if (readyFlag_) return true;
    uint32_t remaining = stream_->BytesAvailable() + carry_;
    if (remaining == 0) return false;
    // A poll takes about what the buffer has room for, and one byte more: a frame that
    // fills the buffer exactly still needs its end byte, and a full buffer must still
    // see the byte that tells whether it completes or overflows.
    remaining = std::min(remaining, bufferSize_ - collected_ + 1);

    while (remaining > 0) {
        uint32_t got = 0;
        if (carry_) {
            got = carry_;
            remaining = std::max(remaining, carry_) - carry_;
            carry_ = 0;
        } else {
            if (!stream_->Read(chunk_.data(), std::min(remaining, kChunkSize), &got)) return false;
            if (got == 0) break;  // the stream announced more than it gave
            remaining -= std::min(got, remaining);
        }
        for (uint32_t i = 0; i < got; ++i) {
            const uint8_t c = chunk_[i];
            bool done = false;
            if (IsZcpFill(c)) continue;
            if (c == kZcpFrameStart) {
                Discard();  // whatever was collected is cut off by the new frame
                frameStartTime_ = GetTimeUs();
                inFrame_ = true;
                continue;
            }
            if (inFrame_) {
                // Frame state: bytes are unescaped into the buffer up to the end byte.
                if (c == kZcpFrameEnd) {
                    done = CompleteFrame();
                } else if (c == kZcpEscape) {
                    escape_ = true;
                } else if (IsZcpAbort(c)) {
                    Discard();  // what follows is text again
                } else {
                    if (collected_ >= bufferSize_) {
                        // The frame declares more than the buffer holds: drop it and
                        // take this byte again as text.
                        Discard();
                        --i;
                        continue;
                    }
                    buffer_[collected_++] = escape_ ? static_cast<uint8_t>(c - kZcpEscapeOffset) : c;
                    escape_ = false;
                }
            } else if (c == kZcpLineEnd) {
                // Text state: a carriage return makes the line a packet.
                CompleteText();
                done = true;
            } else {
                // Text state: any other byte (the special ones included) is text.
                if (collected_ >= bufferSize_) Discard();
                buffer_[collected_++] = c;
            }
            if (done) {
                carry_ = got - i - 1;
                if (carry_) std::memmove(chunk_.data(), chunk_.data() + i + 1, carry_);
                if (callback_) callback_->PacketReceived(ready_.Type(), ready_.Subtype(), ready_.Data(), ready_.Length());
                return true;
            }
        }
    }
    if (callback_) callback_->BytesReceived(inFrame_, buffer_.data(), collected_);
    return readyFlag_;
}

ZcpPacket* ZcpReader::GetPacket() {
    // Under the reader's lock: a scanner may re-attach the reader while a router's pump
    // takes its packets.
    platform::CriticalSectionLock hold(lock_);
    if (!readyFlag_) return nullptr;
    readyFlag_ = false;
    ready_.Rewind();
    return &ready_;
}

bool ZcpReader::WaitForPacket(uint16_t milliseconds) {
    if (milliseconds == 0) return Poll();
    platform::Stopwatch watch;
    while (!Poll()) {
        {
            platform::CriticalSectionLock hold(lock_);
            if (!stream_) {
                platform::SleepMs(1);
                return false;
            }
            stream_->WaitForBytes(1, 1);
        }
        if (watch.ElapsedMs() > milliseconds) return false;
    }
    return true;
}

void ZcpReader::Flush() {
    platform::CriticalSectionLock hold(lock_);
    for (int i = 0; i < 10; ++i) {
        if (!Poll()) break;
        if (i < 9) GetPacket();
    }
    ResetDecoder();
    if (stream_) stream_->DiscardInput();
}

// ---------------------------------------------------------------- writer

void ZcpWriter::Attach(ICommunicationStream* stream) {
    platform::CriticalSectionLock hold(lock_);
    stream_ = stream;
}

void ZcpWriter::SetCallback(IZcpPacketCallback* callback) {
    platform::CriticalSectionLock hold(lock_);
    callback_ = callback;
}

bool ZcpWriter::Send(uint8_t type, uint8_t subtype, const void* data, uint16_t length) {
    platform::CriticalSectionLock hold(lock_);
    if (!stream_) return false;
    const auto* payload = static_cast<const uint8_t*>(data);
    if (length && !payload) return false;

    if (type == kZcp_AsciiPacket || type == kZcp_RawBinaryPacket) {
        const bool ok = length == 0 || stream_->Write(payload, length);
        if (callback_) callback_->PacketSent(type, subtype, payload, length);
        return ok;
    }

    const uint8_t header[4] = {type, subtype, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    uint16_t sum = ZcpChecksumSeed();
    ZcpChecksumAdd(header, sizeof header, &sum);
    uint32_t n = 0;
    frame_[n++] = kZcpFrameStart;
    for (uint8_t b : header) n = PutEscaped(frame_, n, b);

    if (length <= kZcpSingleWritePayload) {
        // At most 9 + 240 + 5 = 254 bytes: the whole frame in one write.
        ZcpChecksumAdd(payload, length, &sum);
        for (uint32_t i = 0; i < length; ++i) n = PutEscaped(frame_, n, payload[i]);
    } else {
        ZcpChecksumAdd(payload, length, &sum);
        if (!stream_->Write(frame_, n)) return false;
        for (uint32_t pos = 0; pos < length; pos += 128) {
            // 128 source bytes escape to at most 256.
            const uint32_t piece = std::min<uint32_t>(128, length - pos);
            n = 0;
            for (uint32_t i = 0; i < piece; ++i) n = PutEscaped(frame_, n, payload[pos + i]);
            if (!stream_->Write(frame_, n)) return false;
        }
        n = 0;
    }
    n = PutEscaped(frame_, n, static_cast<uint8_t>(sum));
    n = PutEscaped(frame_, n, static_cast<uint8_t>(sum >> 8));
    frame_[n++] = kZcpFrameEnd;
    const bool ok = stream_->Write(frame_, n);
    if (callback_) callback_->PacketSent(type, subtype, payload, length);
    return ok;
}

void ZcpWriter::Flush() {
    platform::CriticalSectionLock hold(lock_);
    if (stream_) stream_->DrainOutput();
}

}  // namespace tessaro
