/*
 * Keeps output in order while batching it: each write first tries the free room behind used_, then
 * empties the block through Spill, and only then sends something larger than the block straight to
 * the stream. Texts are copied in, while numbers are formatted in place by WriteFormatted. Attach
 * has to come first, since without a stream the writes return false.
 */
#include "records/buffered_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tessaro {

// Discard runs before the arguments are checked, so even a refused call drops the pending bytes
// and the stream of an earlier Attach.
bool BufferedWriter::Attach(IFileStream* stream, uint32_t size) {
    Discard();
    if (!stream || size == 0) return false;
    stream_ = stream;
    buffer_.assign(std::min(size, kMaxSize), 0);
    used_ = 0;
    return true;
}

bool BufferedWriter::WriteOut() {
    if (!stream_) return false;
    if (used_ == 0) return true;
    if (!stream_->Write(buffer_.data(), used_)) return false;
    used_ = 0;
    return true;
}

bool BufferedWriter::Flush() { return WriteOut() && stream_->Flush(); }

bool BufferedWriter::Spill() {
    if (used_ > 0 && !WriteOut()) return false;
    stream_->Flush();
    return true;
}

bool BufferedWriter::Close() {
    if (!stream_) return false;
    if (!WriteOut()) return false;
    Discard();
    return true;
}

void BufferedWriter::Discard() {
    // Swapping with an empty vector gives the storage back; clear() would keep the capacity.
    std::vector<char>().swap(buffer_);
    stream_ = nullptr;
    used_ = 0;
}

bool BufferedWriter::WriteText(std::string_view text) {
    if (!stream_) return false;
    if (text.size() <= Room()) {
        std::memcpy(buffer_.data() + used_, text.data(), text.size());
        used_ += uint32_t(text.size());
        return true;
    }
    if (!Spill()) return false;
    if (text.size() > Room()) {
        // Larger than the whole buffer: straight to the stream, in pieces a 32-bit
        // count can hold.
        size_t done = 0;
        while (done < text.size()) {
            const uint32_t n = uint32_t(std::min<size_t>(text.size() - done, 0x40000000));
            if (!stream_->Write(text.data() + done, n)) return false;
            done += n;
        }
        return true;
    }
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += uint32_t(text.size());
    return true;
}

// Two separate writes: when the second fails the text is already taken, so repeating the call
// would write it twice.
bool BufferedWriter::WriteLine(std::string_view text) { return WriteText(text) && WriteText("\r\n"); }

// format may leave partial digits behind when the number does not fit; used_ moves only on
// success, so those bytes never count as pending.
template <class Format>
bool BufferedWriter::WriteFormatted(Format format) {
    if (!stream_) return false;
    // 1. Into the free room.
    if (char* end = format(buffer_.data() + used_, buffer_.data() + buffer_.size())) {
        used_ = uint32_t(end - buffer_.data());
        return true;
    }
    // 2. Into the whole buffer once the pending bytes are out.
    if (!Spill()) return false;
    if (char* end = format(buffer_.data(), buffer_.data() + buffer_.size())) {
        used_ = uint32_t(end - buffer_.data());
        return true;
    }
    // 3. Larger than the buffer: a block of its own, grown until it fits.
    std::vector<char> big(buffer_.size() * 2 + 64);
    // With a 16384-byte buffer the sizes tried are 32832, 65664 and so on up to 16809984, the
    // first above 1 << 24; a failure there ends the loop.
    for (;;) {
        if (char* end = format(big.data(), big.data() + big.size())) {
            return stream_->Write(big.data(), uint32_t(end - big.data()));
        }
        if (big.size() > (1u << 24)) return false;
        big.resize(big.size() * 2);
    }
}

bool BufferedWriter::WriteFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    return WriteFormatted([&](char* first, char* last) -> char* {
        const auto r = std::to_chars(first, last, value, std::chars_format::fixed, decimals);
        return r.ec == std::errc() ? r.ptr : nullptr;
    });
}

bool BufferedWriter::WriteUnsigned(uint64_t value) {
    return WriteFormatted([&](char* first, char* last) -> char* {
        const auto r = std::to_chars(first, last, value);
        return r.ec == std::errc() ? r.ptr : nullptr;
    });
}

bool BufferedWriter::WriteSigned(int64_t value) {
    return WriteFormatted([&](char* first, char* last) -> char* {
        const auto r = std::to_chars(first, last, value);
        return r.ec == std::errc() ? r.ptr : nullptr;
    });
}

}  // namespace tessaro
