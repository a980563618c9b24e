// Bounded little-endian cursors over memory blocks, and the growable byte block.
//
// ByteReader and ByteWriter never own their block. Every operation checks the room
// left (limit - cursor) before it touches memory and fails without effect when there
// is not enough: nothing is read or written and the cursor stays (WriteString alone
// may leave its count written, see there). A cursor covers at most 65535 bytes.
// Multi-byte values are little-endian and copied byte by byte (no alignment is
// assumed). A string is a uint16 count n = characters + 1, then the characters and a
// terminating zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/dyn_array.h"

namespace tessaro {

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* block, size_t size) { Init(block, size); }

    // Start and cursor at the block, limit at block + size. False, covering nothing,
    // for a size above 65535 or a null block with a size.
    bool Init(const void* block, size_t size);

    bool ReadUInt8(uint8_t& out);
    bool ReadUInt16(uint16_t& out);
    bool ReadUInt32(uint32_t& out);
    bool ReadUInt64(uint64_t& out);
    bool Read(void* out, size_t n);
    // Sets the heap-held text to the characters up to the first zero (an empty field
    // gives null; the old text is freed). Fails without effect when the count or its
    // bytes are missing.
    bool ReadString(char*& text);
    // The same into an owned text (an empty field gives "").
    bool ReadString(std::string& text);
    bool Skip(size_t n);

    size_t Remaining() const { return size_t(limit_ - cursor_); }
    const uint8_t* Position() const { return cursor_; }
    // Bytes passed since the start.
    size_t Offset() const { return size_t(cursor_ - start_); }
    const uint8_t* Start() const { return start_; }

private:
    const uint8_t* limit_ = nullptr;
    const uint8_t* start_ = nullptr;
    const uint8_t* cursor_ = nullptr;
};

class ByteWriter {
public:
    ByteWriter() = default;
    ByteWriter(void* block, size_t size) { Init(block, size); }

    bool Init(void* block, size_t size);

    bool WriteUInt8(uint8_t value);
    bool WriteUInt16(uint16_t value);
    bool WriteUInt32(uint32_t value);
    bool WriteUInt64(uint64_t value);
    bool WriteBytes(const void* data, size_t n);
    // Writes the count (strlen + 1), the characters and the zero; null writes the empty
    // string (01 00 00). Needs 2 bytes of room for the count and then count bytes: when
    // only the count fits it is written and the call fails (the cursor stays behind the
    // count). A text longer than 65534 characters fails without writing anything.
    bool WriteString(const char* text);
    // Reserves n bytes without writing them.
    bool Skip(size_t n);

    size_t Remaining() const { return size_t(limit_ - cursor_); }
    uint8_t* Position() const { return cursor_; }
    size_t Offset() const { return size_t(cursor_ - start_); }
    uint8_t* Start() const { return start_; }

private:
    uint8_t* limit_ = nullptr;
    uint8_t* start_ = nullptr;
    uint8_t* cursor_ = nullptr;
};

// The growable byte block: a DynArray of bytes (growth step 20).
class ByteArray : public DynArray<uint8_t> {
public:
    ByteArray() = default;
    // Empty, then SetSize(initialSize); check GetCount() when the size matters.
    explicit ByteArray(int32_t initialSize) { SetSize(initialSize); }
};

// A block whose first uint32 holds its own length, read through a ByteReader.
struct SizedBlock {
    const uint8_t* block = nullptr;
    uint16_t length = 0;
    ByteReader reader;

    // Takes the low 16 bits of the length; false when the block is null, the length is
    // 3 or less, or the block's first uint32 differs from it. Otherwise binds the block
    // and sets the reader to its start and end.
    bool Attach(const void* data, uint32_t size);
};

}  // namespace tessaro
