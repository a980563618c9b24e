#include "base/byte_io.h"

#include <cstring>

#include "base/text.h"

namespace tessaro {

namespace {

constexpr size_t kMaxBlock = 65535;
// A string's uint16 count covers its characters and the terminating zero.
constexpr size_t kMaxStringCount = 0xFFFF;

template <typename T>
bool ReadLittleEndian(ByteReader& reader, T& out) {
    uint8_t bytes[sizeof(T)];
    if (!reader.Read(bytes, sizeof bytes)) return false;
    T value = 0;
    for (size_t i = sizeof(T); i-- > 0;) value = T(value << 8) | T(bytes[i]);
    out = value;
    return true;
}

template <typename T>
bool WriteLittleEndian(ByteWriter& writer, T value) {
    uint8_t bytes[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = uint8_t(value >> (8 * i));
    return writer.WriteBytes(bytes, sizeof bytes);
}

}  // namespace

bool ByteReader::Init(const void* block, size_t size) {
    if (size > kMaxBlock || (block == nullptr && size != 0)) {
        limit_ = start_ = cursor_ = nullptr;
        return false;
    }
    start_ = cursor_ = static_cast<const uint8_t*>(block);
    limit_ = start_ + size;
    return true;
}

bool ByteReader::ReadUInt8(uint8_t& out) { return Read(&out, 1); }
bool ByteReader::ReadUInt16(uint16_t& out) { return ReadLittleEndian(*this, out); }
bool ByteReader::ReadUInt32(uint32_t& out) { return ReadLittleEndian(*this, out); }
bool ByteReader::ReadUInt64(uint64_t& out) { return ReadLittleEndian(*this, out); }

bool ByteReader::Read(void* out, size_t n) {
    if (Remaining() < n) return false;
    if (n) std::memcpy(out, cursor_, n);
    cursor_ += n;
    return true;
}

bool ByteReader::ReadString(char*& text) {
    const uint8_t* mark = cursor_;
    uint16_t count = 0;
    if (!ReadUInt16(count)) return false;
    if (Remaining() < count) {
        cursor_ = mark;
        return false;
    }
    // The characters end at the first zero, or at the field's end when a damaged
    // field has none.
    char* copy = nullptr;
    MakeTextN(copy, reinterpret_cast<const char*>(cursor_), count);
    FreeText(text);
    text = copy;
    cursor_ += count;
    return true;
}

bool ByteReader::ReadString(std::string& text) {
    const uint8_t* mark = cursor_;
    uint16_t count = 0;
    if (!ReadUInt16(count)) return false;
    if (Remaining() < count) {
        cursor_ = mark;
        return false;
    }
    // As above: the characters end at the first zero or at the field's end.
    const char* chars = reinterpret_cast<const char*>(cursor_);
    size_t n = 0;
    while (n < count && chars[n] != 0) ++n;
    text.assign(chars, n);
    cursor_ += count;
    return true;
}

bool ByteReader::Skip(size_t n) {
    if (Remaining() < n) return false;
    cursor_ += n;
    return true;
}

bool ByteWriter::Init(void* block, size_t size) {
    if (size > kMaxBlock || (block == nullptr && size != 0)) {
        limit_ = start_ = cursor_ = nullptr;
        return false;
    }
    start_ = cursor_ = static_cast<uint8_t*>(block);
    limit_ = start_ + size;
    return true;
}

bool ByteWriter::WriteUInt8(uint8_t value) { return WriteBytes(&value, 1); }
bool ByteWriter::WriteUInt16(uint16_t value) { return WriteLittleEndian(*this, value); }
bool ByteWriter::WriteUInt32(uint32_t value) { return WriteLittleEndian(*this, value); }
bool ByteWriter::WriteUInt64(uint64_t value) { return WriteLittleEndian(*this, value); }

bool ByteWriter::WriteBytes(const void* data, size_t n) {
    if (Remaining() < n) return false;
    if (n) std::memcpy(cursor_, data, n);
    cursor_ += n;
    return true;
}

bool ByteWriter::WriteString(const char* text) {
    const size_t count = size_t(TextLength(text)) + 1;
    // A count that does not fit 16 bits could never be read back: nothing is written.
    if (count > kMaxStringCount) return false;
    // The count goes first; when the characters then do not fit it stays written and
    // the call fails, as the readers of these blocks expect.
    if (!WriteUInt16(uint16_t(count))) return false;
    return WriteBytes(TextOrEmpty(text), count);
}

bool ByteWriter::Skip(size_t n) {
    if (Remaining() < n) return false;
    cursor_ += n;
    return true;
}

bool SizedBlock::Attach(const void* data, uint32_t size) {
    uint16_t low = uint16_t(size & 0xFFFF);
    if (data == nullptr || low <= 3) return false;
    uint32_t stored = 0;
    ByteReader head(data, low);
    if (!head.ReadUInt32(stored) || stored != low) return false;
    block = static_cast<const uint8_t*>(data);
    length = low;
    reader.Init(data, low);
    return true;
}

}  // namespace tessaro
