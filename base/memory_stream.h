// An IFileStream over bytes in memory: for decoders fed from a buffer (tests, fuzz
// harnesses, data read whole from a file).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/streams.h"

namespace tessaro {

// Owns its bytes and one position shared by reading and writing. The position may lie past the
// end: reads there give nothing, and a write first fills the gap.
class MemoryFileStream : public IFileStream {
public:
    MemoryFileStream() = default;
    explicit MemoryFileStream(std::string bytes) : bytes_(std::move(bytes)) {}

    const std::string& Bytes() const { return bytes_; }

    bool Write(const void* data, uint32_t n) override {
        if (pos_ > bytes_.size()) bytes_.resize(pos_);
        // Overwrites in place and grows only for the excess: writing 4 bytes at position 8 of 10
        // leaves 12.
        if (pos_ + n > bytes_.size()) bytes_.resize(pos_ + n);
        if (n) std::memcpy(&bytes_[pos_], data, n);
        pos_ += n;
        return true;
    }
    bool Read(void* buffer, uint32_t n, uint32_t* got) override {
        // Tested first because the unsigned difference would wrap for a position past the end.
        const uint64_t left = pos_ < bytes_.size() ? bytes_.size() - pos_ : 0;
        const uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(n, left));
        if (take) std::memcpy(buffer, bytes_.data() + pos_, take);
        pos_ += take;
        *got = take;
        // Reaching the end is no failure; callers must look at got, which may be less than n or 0.
        return true;
    }
    bool Seek(uint64_t position) override {
        pos_ = position;
        return true;
    }
    uint64_t Tell() override { return pos_; }
    uint64_t GetSize() override { return bytes_.size(); }
    bool IsEof() override { return pos_ >= bytes_.size(); }
    void Close() override {}
    bool Flush() override { return true; }

private:
    std::string bytes_;
    uint64_t pos_ = 0;
};

}  // namespace tessaro
