// A small output buffer for text files: texts and numbers are collected in one block and
// written to the stream when the block is full, on WriteOut/Flush and on Close.
//
// Numbers are formatted locale-independently straight into the free room; a number that
// does not fit is formatted again after the pending bytes went out, and one larger than
// the whole buffer goes to the stream directly, so nothing is ever written past the
// buffer and nothing is cut.
//
// One thread at a time. The stream is not owned. A failed stream write is answered with
// false and leaves the pending bytes in the buffer (Close then keeps buffer and stream,
// so the caller may retry or Discard).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/streams.h"

namespace tessaro {

class BufferedWriter {
public:
    static constexpr uint32_t kDefaultSize = 16384;
    static constexpr uint32_t kMaxSize = 65535;  // the pending length is a 16-bit count

    BufferedWriter() = default;
    // Frees the buffer without writing (as Discard).
    ~BufferedWriter() = default;
    BufferedWriter(const BufferedWriter&) = delete;
    BufferedWriter& operator=(const BufferedWriter&) = delete;

    // Allocates the buffer (size clipped to kMaxSize), cursor at the start. False without
    // a stream or with a size of 0.
    bool Attach(IFileStream* stream, uint32_t size = kDefaultSize);
    bool Attached() const { return stream_ != nullptr; }

    bool WriteText(std::string_view text);
    // The text and "\r\n".
    bool WriteLine(std::string_view text);
    // Fixed-point with the given number of decimals ("%.nf", always a '.').
    bool WriteFixed(double value, int decimals);
    bool WriteUnsigned(uint64_t value);
    bool WriteSigned(int64_t value);

    // Writes the pending bytes and empties the buffer.
    bool WriteOut();
    // WriteOut, then the stream's Flush.
    bool Flush();
    // Writes the pending bytes, frees the buffer and forgets the stream.
    bool Close();
    // Frees the buffer and forgets the stream without writing.
    void Discard();

    uint32_t Pending() const { return used_; }

private:
    uint32_t Room() const { return uint32_t(buffer_.size()) - used_; }
    // Makes room: writes what is pending and flushes the stream. False when a write fails.
    bool Spill();
    // format(first, last) gives the end of what it wrote, or null when it did not fit.
    template <class Format>
    bool WriteFormatted(Format format);

    IFileStream* stream_ = nullptr;
    std::vector<char> buffer_;
    uint32_t used_ = 0;
};

}  // namespace tessaro
