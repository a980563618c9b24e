// The MATLAB Level 5 MAT-file writer (version 5, uncompressed, little-endian): element
// classes that model the data elements the exports need (numeric and character arrays,
// 1 x 1 structures of such arrays), a converter from a settings-tree value to an array,
// the 128-byte file header, and MATFile, which assembles elements in an in-memory
// buffer and passes it to a byte stream in chunks of at most 65535 bytes.
//
// Sizes are 64-bit while elements are built; an element whose byte count does not fit
// the format's 32-bit tag (over 2^32 - 1 bytes) is refused, never written truncated.
// A structure holds exactly the fields it declared; a field is never null.
//
// Threads: one export on one thread; nothing is shared. Ownership: a structure owns
// its fields; MATFile owns its buffer, not its stream, and writes element trees that
// stay the caller's. Nothing throws; failures are answered (false, an error code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/streams.h"
#include "base/variant.h"

namespace tessaro {

// Data types of the format.
enum MatDataType : uint32_t {
    miINT8 = 1,
    miUINT8 = 2,
    miINT16 = 3,
    miUINT16 = 4,
    miINT32 = 5,
    miUINT32 = 6,
    miSINGLE = 7,
    miDOUBLE = 9,
    miINT64 = 12,
    miUINT64 = 13,
    miMATRIX = 14,
};

// Array classes of the format.
enum MatClass : uint8_t {
    mxSTRUCT_CLASS = 2,
    mxCHAR_CLASS = 4,
    mxDOUBLE_CLASS = 6,
    mxSINGLE_CLASS = 7,
    mxINT8_CLASS = 8,
    mxUINT8_CLASS = 9,
    mxINT16_CLASS = 10,
    mxUINT16_CLASS = 11,
    mxINT32_CLASS = 12,
    mxUINT32_CLASS = 13,
    mxINT64_CLASS = 14,
    mxUINT64_CLASS = 15,
};

// Result codes of the element operations.
inline constexpr int32_t kMatOk = 0;
inline constexpr int32_t kMatOutOfMemory = int32_t(0x8007000E);
inline constexpr int32_t kMatNotImplemented = int32_t(0x80004001);

// The largest byte count a tag can state.
inline constexpr uint64_t kMatMaxElementBytes = 0xFFFFFFFFull;

// UTF-16 to 8-bit text (ISO 8859-1, so the degree sign is 0xB0); characters beyond it
// become '?'. The exports' 8-bit texts and the MAT names.
std::string ToLatin1(const std::u16string& text);

// The data type of a class's real part and its bytes per element; miMATRIX and 0 for a
// class without numeric data.
MatDataType MatClassToDataType(MatClass c);
uint32_t MatClassElementSize(MatClass c);
// n rounded up to a multiple of 8.
constexpr uint64_t PadTo8(uint64_t n) { return (n + 7) & ~uint64_t(7); }

// The output buffer: elements append at the cursor; a piece that does not fit the room
// left is not written and the append answers false.
struct MATBuffer {
    uint8_t* begin = nullptr;
    uint8_t* end = nullptr;
    uint8_t* cursor = nullptr;

    size_t Room() const { return size_t(end - cursor); }
    size_t Used() const { return size_t(cursor - begin); }
    bool Append(const void* data, uint64_t n);
    bool AppendZeros(uint64_t n);
    bool AppendWords(uint32_t first, uint32_t second);
};

// A data element's tag (data type and byte count); the base of every element. The byte
// count excludes the tag itself.
class MATElement {
public:
    MATElement() = default;
    MATElement(uint32_t dataType, uint64_t byteCount)
        : dataType_(dataType), byteCount_(byteCount) {}
    virtual ~MATElement() = default;
    MATElement(const MATElement&) = delete;
    MATElement& operator=(const MATElement&) = delete;

    // Appends the element whole; false at the first piece that does not fit (the
    // pieces before stay in the buffer) or when its byte count is over 2^32 - 1.
    virtual bool Write(MATBuffer& out);
    // Brings the byte count up to date (arrays and structures).
    virtual void ComputeSize() {}

    uint32_t DataType() const { return dataType_; }
    uint64_t ByteCount() const { return byteCount_; }

protected:
    uint32_t dataType_ = 0;
    uint64_t byteCount_ = 0;
};

// The array-flags subelement: class in the lowest byte, no flag bits, nzmax 0.
class MATFlaggedElement : public MATElement {
public:
    explicit MATFlaggedElement(MatClass c) : MATElement(miUINT32, 8), class_(c) {}
    bool Write(MATBuffer& out) override;
    MatClass Class() const { return class_; }

private:
    MatClass class_;
};

// A tag and its data, padded with zeros to a multiple of 8. The data is owned (copied,
// or zero-filled when there is none to copy) or borrowed from the caller (who keeps it
// alive until written); borrowed data that is absent is written as zeros.
class MATDataElement : public MATElement {
public:
    MATDataElement(uint32_t dataType, uint64_t byteCount, const void* data, bool copy);
    // Writes bytes at an offset into the owned block (made zero-filled on first use);
    // kMatOutOfMemory when they reach past the padded size.
    int32_t WriteAt(uint64_t offset, const void* bytes, uint64_t length);
    // Replaces the data by an owned zero-filled block of byteCount bytes.
    void Allocate(uint64_t byteCount);
    // Takes the doubles over as the owned data, without copying them.
    void AdoptDoubles(std::vector<double>&& values);
    bool Write(MATBuffer& out) override;
    uint64_t PaddedSize() const { return PadTo8(byteCount_); }
    const uint8_t* Data() const { return data_; }

protected:
    void SetBorrowed(const void* data, uint64_t byteCount);

private:
    const uint8_t* data_ = nullptr;
    std::vector<uint8_t> owned_;
    std::vector<double> ownedDoubles_;
};

// The dimensions subelement (miINT32). Built with the first dimension, the second
// starts at 1 so a single n is written n x 1; at most 19 are held.
class MATDimensionsElement : public MATDataElement {
public:
    static constexpr int kMaxDimensions = 19;
    explicit MATDimensionsElement(int32_t first);
    // Stores d as the next dimension; nothing once 19 are held.
    void AddDimension(int32_t d);
    void SetDimension(int index, int32_t d);
    int Count() const { return count_; }
    int32_t At(int index) const { return dims_[index]; }

private:
    int32_t dims_[20];
    int count_ = 1;
};

// The array-name subelement (miINT8): the name as 8-bit text (ISO 8859-1), no zero.
class MATNameElement : public MATDataElement {
public:
    explicit MATNameElement(std::string_view utf8Name);

private:
    std::string latin1_;
};

// The miMATRIX tag with the array flags.
class MATMatrixElement : public MATElement {
public:
    explicit MATMatrixElement(MatClass c = mxDOUBLE_CLASS) : MATElement(miMATRIX, 0), flags_(c) {}
    bool Write(MATBuffer& out) override;
    MatClass Class() const { return flags_.Class(); }

protected:
    MATFlaggedElement flags_;
};

// A numeric or character array. Dimensions: rows, then columns when above 1, then pages
// when above 1 (rows 5, columns 1, pages 3 is 5 x 3). Data is column-major: element
// (r, c, p) at r + rows x (c + columns x p).
class MATArray : public MATMatrixElement {
public:
    // The real part has the class's own data type.
    MATArray(std::string_view name, MatClass c, int32_t rows, int32_t columns, int32_t pages,
             const void* data, bool copy);
    // The real part carries the given data type (character arrays use miUINT16).
    MATArray(std::string_view name, uint32_t dataType, MatClass c, int32_t rows, int32_t columns,
             int32_t pages, const void* data, bool copy);
    // A double array that takes the values over (rows x columns x pages of them).
    MATArray(std::string_view name, int32_t rows, int32_t columns, int32_t pages,
             std::vector<double>&& values);
    void ComputeSize() override;
    bool Write(MATBuffer& out) override;
    const MATDimensionsElement& Dimensions() const { return dims_; }
    const MATDataElement& RealPart() const { return real_; }

private:
    static uint64_t Bytes(uint32_t elementSize, int32_t rows, int32_t columns, int32_t pages);
    MATNameElement name_;
    MATDimensionsElement dims_;
    MATDataElement real_;
};

// A 1 x 1 structure with a declared number of fields; it owns them.
class MATStruct : public MATMatrixElement {
public:
    MATStruct(std::string_view name, int declaredFields);
    // Appends a field: its name (cut to 31 bytes) goes into the next slot. kMatOk;
    // kMatOutOfMemory (the element dropped) beyond the declared count or for a null
    // element.
    int32_t AddField(std::string_view name, std::unique_ptr<MATElement> element);
    // Writes a name (cut to 31 bytes) into a slot.
    int32_t SetFieldName(int index, std::string_view name);
    void ComputeSize() override;
    // False as well when fewer fields were added than declared.
    bool Write(MATBuffer& out) override;
    int DeclaredFields() const { return declared_; }
    int FieldCount() const { return int(fields_.size()); }
    int32_t FieldNameLength() const { return nameLength_; }
    const MATDataElement& NamesBlock() const { return names_; }

private:
    void Compact();
    MATDimensionsElement dims_{1};
    int32_t nameLength_ = 32;
    MATDataElement names_;
    std::vector<std::unique_ptr<MATElement>> fields_;
    MATNameElement name_;
    int declared_;
};

// A new array of a settings-tree value, the value copied: numbers 1 x 1 of their class
// (a date + 693960.0 as a double, a boolean true as int8 -1), a text 1 x n of UTF-16
// code units (1 x 0 when empty). kMatNotImplemented for any other value type.
int32_t CreateArrayFromVariant(std::string_view name, const VexLib::Variant& value,
                               std::unique_ptr<MATArray>& out);

// The 128-byte header: the descriptive text with the time in the C locale's
// "%a %b %d %H:%M:%S %Y" form, spaces to byte 123, version 0x0100, "IM".
void BuildMatHeader(const std::tm& localTime, uint8_t (&out)[128]);

// The output side of one export.
class MATFile {
public:
    MATFile() = default;
    ~MATFile();
    MATFile(const MATFile&) = delete;
    MATFile& operator=(const MATFile&) = delete;

    // Attaches the stream, gives the buffer capacity bytes and writes the header into
    // it; false (no header) when the capacity is below 128 or cannot be had.
    bool Open(IFileStream* stream, size_t capacity, size_t threshold);
    // Passes the buffered bytes to the stream in chunks of at most 65535 bytes; false
    // on the first failed chunk, after which every write of this file fails.
    bool Flush();
    // Flush, then the stream's own flush.
    bool Commit();
    // Flush and close the stream (when one is attached) and detach it; false when
    // either failed. The buffer stays.
    bool Close();
    // Close, then frees the buffer.
    void Release();
    // Flush, then up to three attempts to write the element, the buffer doubled after
    // each failed one. False when the flush failed, the element is over 2^32 - 1 bytes
    // or it did not fit four times the opened capacity; nothing of it stays buffered.
    bool WriteElement(MATElement& element);
    // A double array over the caller's values (not copied), flushing first when the room
    // left is below the threshold; no growth.
    bool WriteMatrix(std::string_view name, int32_t rows, int32_t columns, int32_t pages,
                     const double* data);
    // A settings-tree value as its own variable; no flush, no growth.
    bool WriteValue(std::string_view name, const VexLib::Variant& value);

    // The time the header states; 0 takes the current local time.
    std::time_t createdOn = 0;

    size_t Capacity() const { return capacity_; }
    const MATBuffer& Buffer() const { return buffer_; }
    bool StreamFailed() const { return streamFailed_; }

private:
    bool Resize(size_t capacity);
    bool WriteWhole(MATElement& element);

    IFileStream* stream_ = nullptr;
    std::unique_ptr<uint8_t[]> storage_;
    size_t capacity_ = 0;
    MATBuffer buffer_;
    size_t threshold_ = 0;
    bool streamFailed_ = false;
};

}  // namespace tessaro
