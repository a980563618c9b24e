/*
 * Builds the elements of a MATLAB 5 MAT-file and sends them to a stream through one memory buffer.
 * An element first works out its padded size, because its tag carries the byte count, and then
 * appends the tag and its parts; a structure does the same for its fields in turn. MATFile owns
 * the buffer: Open puts the header there, the write methods add whole elements, and Flush moves
 * the bytes to the stream. An element that does not fit is rolled back and later ones may follow,
 * whereas a failed stream write blocks further output until the next Open.
 */
#include "reports/mat_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/localizer.h"

namespace tessaro {

namespace {

// The most bytes handed to the stream in one Write call; Flush splits the buffer accordingly.
constexpr uint32_t kMaxChunk = 65535;

std::string Utf8ToLatin1(std::string_view utf8) { return ToLatin1(Utf8ToUtf16(std::string(utf8))); }

}  // namespace

std::string ToLatin1(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    // Works per UTF-16 unit: U+00E9 becomes the byte 0xE9, and a character stored as a surrogate
    // pair becomes two question marks.
    for (char16_t c : text) out.push_back(c <= 0xFF ? char(c) : '?');
    return out;
}

// Text passed by class alone gets miINT16; CreateArrayFromVariant names miUINT16 itself through
// the other MATArray constructor.
MatDataType MatClassToDataType(MatClass c) {
    switch (c) {
        case mxCHAR_CLASS: return miINT16;
        case mxDOUBLE_CLASS: return miDOUBLE;
        case mxSINGLE_CLASS: return miSINGLE;
        case mxINT8_CLASS: return miINT8;
        case mxUINT8_CLASS: return miUINT8;
        case mxINT16_CLASS: return miINT16;
        case mxUINT16_CLASS: return miUINT16;
        case mxINT32_CLASS: return miINT32;
        case mxUINT32_CLASS: return miUINT32;
        case mxINT64_CLASS: return miINT64;
        case mxUINT64_CLASS: return miUINT64;
        default: return miMATRIX;
    }
}

// Characters count two bytes because text is stored as UTF-16 units. A class without a fixed
// element size gives 0, and MATArray::Bytes then gives 0 as well.
uint32_t MatClassElementSize(MatClass c) {
    switch (c) {
        case mxCHAR_CLASS:
        case mxINT16_CLASS:
        case mxUINT16_CLASS: return 2;
        case mxDOUBLE_CLASS:
        case mxINT64_CLASS:
        case mxUINT64_CLASS: return 8;
        case mxSINGLE_CLASS:
        case mxINT32_CLASS:
        case mxUINT32_CLASS: return 4;
        case mxINT8_CLASS:
        case mxUINT8_CLASS: return 1;
        default: return 0;
    }
}

// ---- buffer ------------------------------------------------------------------------

bool MATBuffer::Append(const void* data, uint64_t n) {
    // All or nothing: on false neither the buffer nor the cursor has changed. The test for n > 0
    // lets an empty element pass a null pointer, which memcpy may not be given.
    if (n > Room()) return false;
    if (n > 0) std::memcpy(cursor, data, size_t(n));
    cursor += n;
    return true;
}

bool MATBuffer::AppendZeros(uint64_t n) {
    if (n > Room()) return false;
    std::memset(cursor, 0, size_t(n));
    cursor += n;
    return true;
}

bool MATBuffer::AppendWords(uint32_t first, uint32_t second) {
    // The words go out in the machine's own byte order, and the "IM" mark of the header declares
    // them little-endian.
    const uint32_t words[2] = {first, second};
    return Append(words, sizeof words);
}

// ---- elements ----------------------------------------------------------------------

bool MATElement::Write(MATBuffer& out) {
    // The count leaves out the 8 bytes of the tag itself. It is checked before it is narrowed to
    // the tag's 32 bits.
    if (byteCount_ > kMatMaxElementBytes) return false;
    return out.AppendWords(dataType_, uint32_t(byteCount_));
}

bool MATFlaggedElement::Write(MATBuffer& out) {
    return MATElement::Write(out) && out.AppendWords(uint32_t(class_), 0);
}

MATDataElement::MATDataElement(uint32_t dataType, uint64_t byteCount, const void* data, bool copy)
    : MATElement(dataType, byteCount) {
    // With copy, null data leaves a zero-filled block. Without it the element just points at the
    // caller's memory, which must stay alive and unmoved until the element is written.
    if (copy) {
        Allocate(byteCount);
        if (data != nullptr && byteCount > 0) std::memcpy(owned_.data(), data, size_t(byteCount));
    } else {
        data_ = static_cast<const uint8_t*>(data);
    }
}

// Replaces the content with zeros. The block has the padded length, while byteCount_ keeps the
// real one: 20 bytes get a block of 24.
void MATDataElement::Allocate(uint64_t byteCount) {
    byteCount_ = byteCount;
    owned_.assign(size_t(PadTo8(byteCount)), 0);
    data_ = owned_.data();
}

// Takes over the vector without copying its values. Doubles fill whole 8-byte units, so the block
// needs no padding.
void MATDataElement::AdoptDoubles(std::vector<double>&& values) {
    owned_.clear();
    ownedDoubles_ = std::move(values);
    data_ = reinterpret_cast<const uint8_t*>(ownedDoubles_.data());
    byteCount_ = uint64_t(ownedDoubles_.size()) * sizeof(double);
}

void MATDataElement::SetBorrowed(const void* data, uint64_t byteCount) {
    owned_.clear();
    data_ = static_cast<const uint8_t*>(data);
    byteCount_ = byteCount;
}

int32_t MATDataElement::WriteAt(uint64_t offset, const void* bytes, uint64_t length) {
    // A borrowed or adopted block is replaced by an owned, zeroed one before the first write; its
    // bytes are not carried over.
    if (data_ != owned_.data() || owned_.size() != PaddedSize()) Allocate(byteCount_);
    // The limit is the padded size, so a write may reach into the padding but not past the block.
    if (offset + length > PaddedSize()) return kMatOutOfMemory;
    if (length > 0) std::memcpy(owned_.data() + offset, bytes, size_t(length));
    return kMatOk;
}

bool MATDataElement::Write(MATBuffer& out) {
    if (!MATElement::Write(out)) return false;
    const uint64_t padded = PaddedSize();
    // Checked for data and padding together, so the zero-filled and the copied case share one
    // test.
    if (padded > out.Room()) return false;
    // A size without data is written as zeros, as for an array built from a null pointer.
    // Otherwise zeros fill up to the next multiple of 8: 5 bytes are followed by 3.
    if (byteCount_ > 0 && data_ == nullptr) return out.AppendZeros(padded);
    return out.Append(data_, byteCount_) && out.AppendZeros(padded - byteCount_);
}

MATDimensionsElement::MATDimensionsElement(int32_t first)
    : MATDataElement(miINT32, 0, nullptr, false) {
    // The ones make an unset second dimension read as 1, since at least two are written.
    std::fill(std::begin(dims_), std::end(dims_), 1);
    dims_[0] = first;
    count_ = 1;
    // The element borrows its own array, so a later SetDimension shows in the output without
    // another call here.
    SetBorrowed(dims_, 8);  // one dimension is written n x 1
}

void MATDimensionsElement::AddDimension(int32_t d) {
    if (count_ >= kMaxDimensions) return;
    dims_[count_++] = d;
    // Three dimensions make 12 bytes, which Write pads to 16. Dimensions beyond kMaxDimensions are
    // dropped by the test above.
    SetBorrowed(dims_, uint64_t(4) * uint64_t(std::max(count_, 2)));
}

void MATDimensionsElement::SetDimension(int index, int32_t d) {
    // Changes a value but not the number of dimensions written; that grows through AddDimension
    // alone.
    if (index >= 0 && index < kMaxDimensions) dims_[index] = d;
}

MATNameElement::MATNameElement(std::string_view utf8Name)
    : MATDataElement(miINT8, 0, nullptr, false), latin1_(Utf8ToLatin1(utf8Name)) {
    // latin1_ is built after the base class, so the base starts without data and is pointed at the
    // text here.
    SetBorrowed(latin1_.data(), latin1_.size());
}

// Writes the part that arrays and structures share; the derived classes append dimensions, name
// and content after it.
bool MATMatrixElement::Write(MATBuffer& out) { return MATElement::Write(out) && flags_.Write(out); }

uint64_t MATArray::Bytes(uint32_t elementSize, int32_t rows, int32_t columns, int32_t pages) {
    // A negative dimension counts as no data. The factors below are widened to 64 bits first, so
    // large arrays do not overflow 32 bits.
    if (rows < 0 || columns < 0 || pages < 0) return 0;
    return uint64_t(elementSize) * uint64_t(rows) * uint64_t(columns) * uint64_t(pages);
}

MATArray::MATArray(std::string_view name, MatClass c, int32_t rows, int32_t columns, int32_t pages,
                   const void* data, bool copy)
    : MATArray(name, MatClassToDataType(c), c, rows, columns, pages, data, copy) {}

MATArray::MATArray(std::string_view name, uint32_t dataType, MatClass c, int32_t rows,
                   int32_t columns, int32_t pages, const void* data, bool copy)
    : MATMatrixElement(c), name_(name), dims_(rows),
      real_(dataType, Bytes(MatClassElementSize(c), rows, columns, pages), data, copy) {
    // Dimensions of 1 after the first are dropped (5 x 1 x 3 is 5 x 3); a 0 stays, so an
    // empty text is 1 x 0.
    if (columns != 1) dims_.AddDimension(columns);
    if (pages != 1) dims_.AddDimension(pages);
    ComputeSize();
}

MATArray::MATArray(std::string_view name, int32_t rows, int32_t columns, int32_t pages,
                   std::vector<double>&& values)
    : MATArray(name, mxDOUBLE_CLASS, rows, columns, pages, nullptr, false) {
    // The base call allocates nothing for the null data. From here the byte count follows the
    // vector, so its length must equal rows x columns x pages or data and dimensions disagree.
    real_.AdoptDoubles(std::move(values));
    ComputeSize();
}

void MATArray::ComputeSize() {
    // The 40 bytes are the flags element with its tag (16) and the tags of dimensions, name and
    // data (8 each). The array's own tag is not counted.
    byteCount_ = 40 + dims_.PaddedSize() + name_.PaddedSize() + real_.PaddedSize();
}

bool MATArray::Write(MATBuffer& out) {
    // Computed again because dimensions or data may have changed since construction, and the tag
    // written next depends on it.
    ComputeSize();
    if (byteCount_ > kMatMaxElementBytes) return false;
    return MATMatrixElement::Write(out) && dims_.Write(out) && name_.Write(out) && real_.Write(out);
}

MATStruct::MATStruct(std::string_view name, int declaredFields)
    : MATMatrixElement(mxSTRUCT_CLASS),
      names_(miINT8, uint64_t(32) * uint64_t(std::max(declaredFields, 0)), nullptr, true),
      name_(name), declared_(std::max(declaredFields, 0)) {
    fields_.reserve(size_t(declared_));
}

int32_t MATStruct::SetFieldName(int index, std::string_view name) {
    if (index < 0 || index >= declared_) return kMatOutOfMemory;
    // Each slot has 32 bytes and starts zeroed, so a cut at 31 keeps a terminating zero. The
    // offset below assumes this width, so names have to be set before ComputeSize packs the slots.
    const std::string latin1 = Utf8ToLatin1(name).substr(0, 31);
    return names_.WriteAt(uint64_t(32) * uint64_t(index), latin1.data(), latin1.size());
}

int32_t MATStruct::AddField(std::string_view name, std::unique_ptr<MATElement> element) {
    // A field beyond the declared count or without an element would make the names and
    // the fields disagree: the file would be unreadable from here on.
    if (!element || int(fields_.size()) >= declared_) return kMatOutOfMemory;
    // The name goes in first, so a failure leaves the list of fields as it was.
    const int32_t result = SetFieldName(int(fields_.size()), name);
    if (result != kMatOk) return result;
    fields_.push_back(std::move(element));
    return kMatOk;
}

void MATStruct::Compact() {
    // A width other than 32 means the names are already packed, so repeated ComputeSize calls
    // change nothing.
    if (nameLength_ != 32 || declared_ == 0) return;
    const uint8_t* block = names_.Data();
    size_t width = 1;
    for (int i = 0; i < declared_; ++i) {
        const uint8_t* slot = block + 32 * size_t(i);
        const size_t length = strnlen(reinterpret_cast<const char*>(slot), 31);
        // The terminating zero is included: "Depth" and "Speed_m_s" need 6 and 10, so both slots
        // become 10 wide and the block shrinks from 64 to 20 bytes.
        width = std::max(width, length + 1);
    }
    if (width >= 32) return;
    // Packed in a separate block, because Allocate zeroes the one that the slots are read from.
    std::vector<uint8_t> packed(size_t(declared_) * width, 0);
    for (int i = 0; i < declared_; ++i)
        std::memcpy(packed.data() + size_t(i) * width, block + 32 * size_t(i), width);
    names_.Allocate(packed.size());
    if (!packed.empty()) names_.WriteAt(0, packed.data(), packed.size());
    nameLength_ = int32_t(width);
}

void MATStruct::ComputeSize() {
    Compact();
    uint64_t sum = 0;
    for (const auto& field : fields_) {
        // Child sizes come first because the sum needs them; a nested structure works its way down
        // in the same call.
        field->ComputeSize();
        sum += field->ByteCount();
    }
    // The 48 bytes are the flags element (16), the name-length element (8) and the tags of
    // dimensions, name and field names (8 each). Each field adds 8 for its own tag, which its
    // ByteCount leaves out.
    byteCount_ = 48 + dims_.PaddedSize() + uint64_t(8) * uint64_t(declared_) + names_.PaddedSize() +
                 name_.PaddedSize() + sum;
}

bool MATStruct::Write(MATBuffer& out) {
    ComputeSize();
    // Fewer fields than declared would leave names without values, so the structure is refused
    // before a byte is written.
    if (byteCount_ > kMatMaxElementBytes || int(fields_.size()) != declared_) return false;
    if (!MATMatrixElement::Write(out) || !dims_.Write(out) || !name_.Write(out)) return false;
    // The field-name length is a small data element: 4 bytes in the upper half of the
    // first word, miINT32 in the lower, the width in the second word.
    if (!out.AppendWords((uint32_t(4) << 16) | miINT32, uint32_t(nameLength_))) return false;
    if (!names_.Write(out)) return false;
    // The fields have no names here; a reader matches them to the name block by order.
    for (const auto& field : fields_)
        if (!field->Write(out)) return false;
    return true;
}

// ---- values ------------------------------------------------------------------------

int32_t CreateArrayFromVariant(std::string_view name, const VexLib::Variant& value,
                               std::unique_ptr<MATArray>& out) {
    using namespace VexLib;
    // Cleared first, so an unsupported type leaves the caller with null and not with an earlier
    // array.
    out.reset();
    auto scalar = [&](MatClass c, const void* data) {
        // The data is copied because it points at a local variable that is gone once this function
        // returns.
        out = std::make_unique<MATArray>(name, c, 1, 1, 1, data, true);
        return kMatOk;
    };
    switch (value.Type()) {
        case VT_I2: {
            const int16_t v = int16_t(value.ToInt64());
            return scalar(mxINT16_CLASS, &v);
        }
        case VT_I4:
        case VT_INT: {
            const int32_t v = int32_t(value.ToInt64());
            return scalar(mxINT32_CLASS, &v);
        }
        case VT_R4: {
            const float v = float(value.ToDouble());
            return scalar(mxSINGLE_CLASS, &v);
        }
        case VT_R8: {
            const double v = value.ToDouble();
            return scalar(mxDOUBLE_CLASS, &v);
        }
        case VT_DATE: {
            // Day 0 of the variant date is 30 December 1899, which MATLAB counts as 693960; 1.5
            // becomes 693961.5.
            const double v = value.ToDouble() + 693960.0;  // MATLAB's day numbering
            return scalar(mxDOUBLE_CLASS, &v);
        }
        case VT_BOOL:
        case VT_I1: {
            // True is stored as -1, the variant's own form of it, not as 1.
            const int8_t v =
                value.Type() == VT_BOOL ? (value.ToInt64() != 0 ? -1 : 0) : int8_t(value.ToInt64());
            return scalar(mxINT8_CLASS, &v);
        }
        case VT_UI1: {
            const uint8_t v = uint8_t(value.ToInt64());
            return scalar(mxUINT8_CLASS, &v);
        }
        case VT_UI2: {
            const uint16_t v = uint16_t(value.ToInt64());
            return scalar(mxUINT16_CLASS, &v);
        }
        case VT_UI4:
        case VT_UINT: {
            const uint32_t v = uint32_t(value.ToInt64());
            return scalar(mxUINT32_CLASS, &v);
        }
        case VT_I8: {
            const int64_t v = value.ToInt64();
            return scalar(mxINT64_CLASS, &v);
        }
        case VT_UI8: {
            const uint64_t v = uint64_t(value.ToInt64());
            return scalar(mxUINT64_CLASS, &v);
        }
        case VT_BSTR: {
            // The column count is in UTF-16 units, so a character outside the basic plane takes
            // two columns. Empty text becomes a 1 x 0 array without data.
            const std::u16string text = Utf8ToUtf16(value.ToText());
            out = std::make_unique<MATArray>(name, miUINT16, mxCHAR_CLASS, 1, int32_t(text.size()),
                                             1, text.empty() ? nullptr : text.data(), true);
            return kMatOk;
        }
        default: return kMatNotImplemented;
    }
}

void BuildMatHeader(const std::tm& t, uint8_t (&out)[128]) {
    static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Blanks fill the rest of the text area and bytes 116 to 123, which nothing below writes.
    std::memset(out, ' ', sizeof out);
    // The C locale's day and month names, whatever the process locale.
    char text[116];
    // The double modulo keeps the table index in range for odd input: a weekday of -1 gives 6,
    // "Sat".
    const int n = std::snprintf(
        text, sizeof text,
        "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: %s %s %02d %02d:%02d:%02d %d",
        kDays[(t.tm_wday % 7 + 7) % 7], kMonths[(t.tm_mon % 12 + 12) % 12], t.tm_mday, t.tm_hour,
        t.tm_min, t.tm_sec, t.tm_year + 1900);
    // snprintf answers the length it wanted, not the one it stored, and a negative number on
    // error. The clamp keeps the copy inside the text and leaves out its terminating zero.
    std::memcpy(out, text, size_t(std::clamp(n, 0, 115)));
    // Version 0x0100 with its low byte first, then the byte-order mark that a little-endian file
    // shows as "IM".
    out[124] = 0x00;
    out[125] = 0x01;
    out[126] = 'I';
    out[127] = 'M';
}

// ---- file --------------------------------------------------------------------------

MATFile::~MATFile() { Close(); }

bool MATFile::Resize(size_t capacity) {
    // Not zero-filled: the buffer is only ever read up to the cursor, and an hour's
    // buffer is large enough for clearing it to show.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[std::max<size_t>(capacity, 1)]);
    // On failure the old block and its capacity stay in use. On success the old content is gone,
    // so callers must have flushed or given up what it held.
    if (!block) return false;
    storage_ = std::move(block);
    capacity_ = capacity;
    buffer_.begin = buffer_.cursor = storage_.get();
    buffer_.end = storage_.get() + capacity_;
    return true;
}

bool MATFile::Open(IFileStream* stream, size_t capacity, size_t threshold) {
    // Stored before the steps that can fail, so that Close can still close the stream after a
    // failed Open.
    stream_ = stream;
    streamFailed_ = false;
    threshold_ = threshold;
    if (!storage_ || capacity != capacity_) {
        if (!Resize(capacity)) return false;
    } else {
        // A block of the right size from an earlier file is used again; moving the cursor back is
        // enough to empty it.
        buffer_.cursor = buffer_.begin;
    }
    if (capacity < 128) return false;
    std::time_t now = createdOn != 0 ? createdOn : std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    uint8_t header[128];
    BuildMatHeader(local, header);
    // The header is only buffered here and reaches the stream with the first Flush.
    return buffer_.Append(header, sizeof header);
}

bool MATFile::Flush() {
    if (streamFailed_ || stream_ == nullptr) return false;
    const uint8_t* p = buffer_.begin;
    while (p < buffer_.cursor) {
        // 160000 buffered bytes go out as 65535, 65535 and 28930.
        const uint32_t n = uint32_t(std::min<size_t>(size_t(buffer_.cursor - p), kMaxChunk));
        if (!stream_->Write(p, n)) {
            // What reached the file stays; nothing later may follow it.
            streamFailed_ = true;
            return false;
        }
        p += n;
    }
    buffer_.cursor = buffer_.begin;
    return true;
}

// Flush answers false when there is no stream, so the second call does not meet a null pointer.
bool MATFile::Commit() { return Flush() && stream_->Flush(); }

bool MATFile::Close() {
    bool ok = true;
    if (stream_ != nullptr) {
        // The stream is closed even when the flush fails, and the failure is still reported. A
        // second Close finds no stream and answers true.
        ok = Flush();
        stream_->Close();
        stream_ = nullptr;
    }
    buffer_.cursor = buffer_.begin;
    return ok;
}

void MATFile::Release() {
    // Comes first because the last flush still reads the storage freed below.
    Close();
    storage_.reset();
    capacity_ = 0;
    buffer_ = MATBuffer();
}

bool MATFile::WriteWhole(MATElement& element) {
    // Elements append part by part, so a failure may leave a tag and some data behind; going back
    // to this position removes them.
    uint8_t* start = buffer_.cursor;
    if (element.Write(buffer_)) return true;
    buffer_.cursor = start;  // a part-way element is dropped
    return false;
}

bool MATFile::WriteElement(MATElement& element) {
    // Sends earlier elements out and leaves the whole buffer to this one. The element itself stays
    // buffered until a later Flush or Close.
    if (!Flush()) return false;
    element.ComputeSize();
    // Refused before the buffer is made larger for something the format cannot hold.
    if (element.ByteCount() > kMatMaxElementBytes) return false;
    // With 65536 bytes the attempts have 65536, 131072 and 262144 to work with, provided the
    // allocations succeed; an element needing more is refused.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (WriteWhole(element)) return true;
        // The buffer was flushed, so nothing is lost by replacing it.
        const size_t doubled = capacity_ * 2;
        // The comparison fails when doubling overflows or the capacity is 0. If the allocation
        // fails, the next attempt runs with the old block.
        if (doubled > capacity_) Resize(doubled);
    }
    return false;
}

bool MATFile::WriteMatrix(std::string_view name, int32_t rows, int32_t columns, int32_t pages,
                          const double* data) {
    // Flushes once the free room drops below the threshold given to Open. The buffer does not grow
    // here, so a matrix larger than the remaining room is refused.
    if (buffer_.Room() < threshold_ && !Flush()) return false;
    if (streamFailed_) return false;
    // The values are borrowed, not copied; they are read before this call returns.
    MATArray array(name, mxDOUBLE_CLASS, rows, columns, pages, data, false);
    return WriteWhole(array);
}

bool MATFile::WriteValue(std::string_view name, const VexLib::Variant& value) {
    if (streamFailed_) return false;
    std::unique_ptr<MATArray> array;
    if (CreateArrayFromVariant(name, value, array) != kMatOk || !array) return false;
    // Neither flushes nor enlarges the buffer: a value that does not fit the remaining room is
    // refused, and the earlier content stays.
    return WriteWhole(*array);
}

}  // namespace tessaro
