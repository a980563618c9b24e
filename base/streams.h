// Byte stream interfaces shared by files, communication links and the data-file code.
#pragma once

#include <cstdint>

namespace tessaro {


// Write a block, read a block.
class IBaseStream {
public:
    // True only when all n bytes were written.
    virtual bool Write(const void* data, uint32_t n) = 0;
    // Reads up to n bytes and stores the count in got; true on success (got may be
    // smaller than n, and is 0 at the end of a file).
    virtual bool Read(void* buffer, uint32_t n, uint32_t* got) = 0;

protected:
    virtual ~IBaseStream() = default;
};

// A positionable stream: a file or the buffered data-file reader.
class IFileStream : public IBaseStream {
public:
    virtual bool Seek(uint64_t position) = 0;  // absolute, from the start
    virtual uint64_t Tell() = 0;
    virtual uint64_t GetSize() = 0;
    virtual bool IsEof() = 0;  // position at or past the size
    virtual void Close() = 0;
    virtual bool Flush() = 0;

protected:
    ~IFileStream() override = default;
};

}  // namespace tessaro
