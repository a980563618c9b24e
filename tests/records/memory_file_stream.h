// An in-memory IFileStream for the data-file tests, fuzz harnesses and benchmarks, so
// that a file can be built, cut and damaged byte by byte without touching the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/streams.h"

// Keeps the stream in one byte vector with a single position shared by reads, writes and seeks. A
// write replaces bytes in place and grows the vector when it runs past the end. A read at or near
// the end still succeeds and reports through got how much it copied, so callers must look at that
// count. Bytes() hands out the live vector, which lets a test cut or alter the content between
// calls.
class MemoryFileStream : public IFileStream {
public:
    MemoryFileStream() = default;
    explicit MemoryFileStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    bool Write(const void* data, uint32_t n) override {
        if (failWrites_) return false;
        if (position_ + n > bytes_.size()) bytes_.resize(position_ + n);
        if (n) std::memcpy(bytes_.data() + position_, data, n);
        position_ += n;
        ++writes_;
        return true;
    }
    bool Read(void* buffer, uint32_t n, uint32_t* got) override {
        // The position can lie past the end after a test has shortened Bytes(); the check keeps
        // the unsigned subtraction from wrapping.
        const uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
        *got = uint32_t(std::min<uint64_t>(n, left));
        if (*got) std::memcpy(buffer, bytes_.data() + position_, *got);
        position_ += *got;
        return true;
    }
    bool Seek(uint64_t position) override {
        if (position > bytes_.size()) return false;
        position_ = position;
        return true;
    }
    uint64_t Tell() override { return position_; }
    uint64_t GetSize() override { return bytes_.size(); }
    bool IsEof() override { return position_ >= bytes_.size(); }
    void Close() override { closed_ = true; }
    bool Flush() override { return true; }

    std::vector<uint8_t>& Bytes() { return bytes_; }
    bool Closed() const { return closed_; }
    int Writes() const { return writes_; }
    void FailWrites(bool fail) { failWrites_ = fail; }

private:
    std::vector<uint8_t> bytes_;
    uint64_t position_ = 0;
    bool closed_ = false;
    bool failWrites_ = false;
    int writes_ = 0;
};
