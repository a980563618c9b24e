// The ZDFF sectioned data-file container: a 76-byte start section followed by
// self-delimiting sections, each opened by a 16-bit marker and (all but the two
// marker-only sections) closed by a ZCP checksum over the section's bytes.
//
// ZdffFileWriter buffers sections onto an IFileStream; BufferedReader is a read-ahead
// stream over another stream; ZdffFileReader checks the start section, indexes the
// sections of a file and scans past damaged bytes. All three are used from one thread
// at a time; none of them owns the stream it is given (ZdffFileReader::Close closes it).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/streams.h"

namespace tessaro {

class IStatusHandler;

// Section markers.
enum : uint16_t {
    kZdffHeaderItem = 0xACA0,
    kZdffShortRecord = 0xACA1,
    kZdffDataSectionStart = 0xACA2,
    kZdffDataSectionEnd = 0xACA3,
    kZdffShortBlock = 0xACA4,
    kZdffTableStart = 0xACA5,
    kZdffTableEnd = 0xACA6,
    kZdffLongBlock = 0xACA7,
    kZdffTextBlock = 0xACA8,
    kZdffHeaderBlock = 0xACA9,
    kZdffCompactRecord = 0xACAA,
    kZdffTypedRecord = 0xACAB,
};

// Record types carried by TypedRecord, CompactRecord and ShortRecord.
enum : uint16_t {
    kZdffRecordProcessedSample = 122,
    kZdffRecordTable = 200,
    kZdffRecordTableStart = 201,
    kZdffRecordTableEnd = 202,
    kZdffRecordSampleStart = 203,
    kZdffRecordSampleEnd = 204,
    kZdffRecordTypeMax = 204,
};

inline constexpr uint16_t kZdffVersion = 3;

// The start section at offset 0, as stored: little-endian, no padding. The texts are
// zero-terminated and zero-filled to the end of their fields.
#pragma pack(push, 1)
struct ZdffStartSection {
    char signature[4];  // "ZDFF"
    uint16_t version;   // the writer stores kZdffVersion
    char text1[16];     // identity texts, the caller's
    char text2[24];
    uint16_t definitionVersion;
    char text3[12];
    uint64_t timeUs;    // creation time (stamp of the time base)
    uint8_t zero[6];    // always zero
    uint16_t checksum;  // ZcpChecksum over every byte before it
};
#pragma pack(pop)
static_assert(std::endian::native == std::endian::little, "the start section is stored in place");
static_assert(offsetof(ZdffStartSection, version) == 4 && offsetof(ZdffStartSection, text1) == 6 &&
              offsetof(ZdffStartSection, text2) == 22 &&
              offsetof(ZdffStartSection, definitionVersion) == 46 &&
              offsetof(ZdffStartSection, text3) == 48 && offsetof(ZdffStartSection, timeUs) == 60 &&
              offsetof(ZdffStartSection, zero) == 68 && offsetof(ZdffStartSection, checksum) == 74);
static_assert(sizeof(ZdffStartSection) == 76);
inline constexpr uint32_t kZdffStartSectionSize = sizeof(ZdffStartSection);
inline constexpr uint32_t kZdffMaxLongPayload = 64u * 1024u * 1024u;
inline constexpr uint32_t kZdffDefaultReadBufferSize = 16384;

// Error codes of the reader.
enum : uint32_t {
    kZdffErrStartSection = 610,
    kZdffErrVersion = 611,
    kZdffErrNoDataSection = 612,
    kZdffErrUnknownSections = 613,
    kZdffErrHeaderInData = 614,
    kZdffErrRead = 615,
};

// True for the twelve markers 0xACA0..0xACAB.
inline bool IsZdffMarker(uint16_t marker) { return marker >= 0xACA0 && marker <= 0xACAB; }
// Bytes from the marker up to the payload, as stored (0 for an unknown marker).
uint32_t ZdffHeaderSize(uint16_t marker);

// 10-byte header of a table: id, parent id, sample number, row count.
struct TableHeader {
    uint16_t tableId = 0;
    uint16_t parentId = 0;
    uint32_t sampleNumber = 0;
    uint16_t rowCount = 0;

    static constexpr uint32_t kSize = 10;
    void Store(uint8_t* out) const;
    static TableHeader Load(const uint8_t* in);
};

// One entry of the reader's index. Marker 0 marks a run of unrecognised bytes, whose
// payload length is the run's length.
struct SectionEntry {
    uint16_t marker = 0;
    uint64_t position = 0;
    std::vector<uint8_t> header;  // marker included; CompactRecord: rewritten 8-byte form
    uint32_t headerSize = 0;
    uint32_t payloadLength = 0;
    std::vector<uint8_t> payload;
    bool hasPayload = false;

    void Clear();
    // Record type of TypedRecord/CompactRecord/ShortRecord entries (0 otherwise).
    uint16_t RecordType() const;
    // The header item's name, or "" for other entries.
    std::string HeaderItemName() const;
};

class ZdffFileWriter {
public:
    ZdffFileWriter() = default;
    virtual ~ZdffFileWriter() = default;  // frees the buffer; does not flush or close
    ZdffFileWriter(const ZdffFileWriter&) = delete;
    ZdffFileWriter& operator=(const ZdffFileWriter&) = delete;

    bool Attach(IFileStream* stream, uint32_t bufferSize, uint32_t flushThreshold,
                uint16_t version);
    bool WriteStartSection(const char* text1, const char* text2, uint16_t definitionVersion,
                           const char* text3, uint64_t timeUs);
    bool WriteHeaderItem(const char* name, const void* data, uint16_t length);
    bool BeginDataSection();
    bool EndDataSection();
    bool WriteRecord(uint16_t type, const void* data, uint32_t length);
    bool WriteRecordEx(uint16_t type, const void* prefix, uint32_t prefixLength, const void* data,
                       uint32_t length);
    bool WriteSampleStart(uint8_t tableId, const void* sampleHeader, uint32_t headerLength,
                          uint8_t kind);
    bool WriteSampleEnd(uint8_t tableId, uint8_t kind);
    bool WriteTable(const TableHeader& header, const void* rows, uint32_t rowSize);
    bool WriteTableStart(const TableHeader& header);
    bool WriteTableEnd(const TableHeader& header);
    bool WriteTypedRecord(uint16_t type, const void* data, uint32_t length);
    bool WriteShortBlock(uint16_t tag, const void* data, uint16_t length);
    bool WriteHeaderBlock(uint16_t tag, const void* data, uint16_t length);
    bool WriteTextBlock(uint32_t value1, uint32_t value2, const char* text);
    bool WriteLongBlock(uint16_t value1, uint32_t value2, uint32_t value3, const void* data,
                        uint16_t value4, uint32_t length);
    bool FlushBuffer();
    // Forgets the bytes buffered and not yet handed to the stream.
    void DiscardBuffer() { used_ = 0; }
    uint32_t Buffered() const { return used_; }
    // FlushBuffer, then the stream's Flush; false when no stream is bound (after Close).
    bool Flush();
    // Flushes, closes the stream and lets the buffer go (a finished recording's writer
    // holds none); Attach gives it a new one.
    void Close();

    uint16_t Version() const { return version_; }

private:
    uint32_t Room() const { return static_cast<uint32_t>(buffer_.size() - used_); }
    bool Put(const void* data, uint32_t n);
    bool FlushIfBelowThreshold();
    // A section of a header, an optional payload and its checksum, through the buffer.
    bool WriteBufferedSection(const uint8_t* header, uint32_t headerSize, const void* payload,
                              uint32_t length);
    bool WriteMarkTable(uint16_t marker, const TableHeader& header);
    // Version 3: a typed record of the type; version 2 or less: the marker's section.
    bool WriteTableMark(uint16_t recordType, uint16_t marker, const TableHeader& header);
    bool WriteTaggedBlock(uint16_t marker, uint16_t tag, const void* data, uint16_t length);

    IFileStream* stream_ = nullptr;
    std::vector<uint8_t> buffer_;
    uint32_t used_ = 0;
    uint32_t threshold_ = 0;
    uint16_t version_ = kZdffVersion;
};

// Read-ahead stream over another stream. Never closes the source.
class BufferedReader : public IFileStream {
public:
    BufferedReader() = default;
    ~BufferedReader() override;
    BufferedReader(const BufferedReader&) = delete;
    BufferedReader& operator=(const BufferedReader&) = delete;

    void Attach(IFileStream* source);
    bool Attached() const { return source_ != nullptr; }
    // Buffer size used by the next refill.
    void SetBufferSize(uint32_t size) { requested_ = size ? size : kZdffDefaultReadBufferSize; }

    bool Write(const void*, uint32_t) override { return false; }
    bool Read(void* buffer, uint32_t n, uint32_t* got) override;
    bool ReadExact(void* buffer, uint32_t n);
    bool Seek(uint64_t position) override;
    uint64_t Tell() override { return base_ + static_cast<uint64_t>(offset_); }
    uint64_t GetSize() override { return size_; }
    bool IsEof() override { return Tell() >= size_; }
    // Seeks the source to the logical position and detaches.
    void Close() override;
    bool Flush() override { return false; }

private:
    bool ReadSlow(uint8_t* out, uint32_t n, uint32_t* got);
    void Rebase();

    IFileStream* source_ = nullptr;
    std::vector<uint8_t> buffer_;
    uint32_t requested_ = kZdffDefaultReadBufferSize;
    uint64_t base_ = 0;
    uint32_t fill_ = 0;
    int64_t offset_ = 0;
    uint64_t size_ = 0;
};

class ZdffFileReader {
public:
    ZdffFileReader() = default;
    virtual ~ZdffFileReader();
    ZdffFileReader(const ZdffFileReader&) = delete;
    ZdffFileReader& operator=(const ZdffFileReader&) = delete;

    void SetStatusHandler(IStatusHandler* handler, uint32_t readBufferSize);
    bool Open(IFileStream* stream, bool keepPayloads, bool strict);
    bool ReadStartSection(IFileStream* stream, bool strict);
    bool ReadHeaderSections(bool keepPayloads);
    bool ReadDataSections(bool keepPayloads);
    // Calls callback(context, entry) for every recognised section of the data section,
    // payload loaded; nothing is indexed. False when aborted or nothing is attached;
    // without a data section reports 612 and answers true, as ReadDataSections.
    // Unrecognised bytes are reported one report per run with its position and size,
    // or, with reportEachUnknown false, once for the pass as ReadDataSections does.
    bool ForEachDataSection(void (*callback)(void* context, const SectionEntry& entry),
                            void* context, bool reportEachUnknown = true);
    bool ReadNextSection(SectionEntry& entry, bool keepPayload);
    bool ReadSection(SectionEntry& entry, uint64_t position);
    bool LoadPayload(SectionEntry& entry);
    void Close(bool freeIndex);

    const std::vector<SectionEntry>& Index() const { return index_; }
    // The start section as read (its bytes, or its fields).
    const uint8_t* StartSection() const { return reinterpret_cast<const uint8_t*>(&start_); }
    const ZdffStartSection& Start() const { return start_; }
    uint64_t DataPosition() const { return dataPosition_; }
    uint32_t LastErrorCode() const { return lastCode_; }
    const std::string& LastErrorText() const { return lastText_; }
    // True when the last pass stopped because the status handler asked to abort.
    bool Aborted() const { return aborted_; }

private:
    enum class Pass { Header, Data, Callback };
    bool RunPass(Pass pass, bool keepPayloads, void (*callback)(void*, const SectionEntry&),
                 void* context, bool reportEachUnknown = false);
    void Report(uint32_t code, const std::string& text);
    bool ProgressAndAbort(uint64_t position);

    IFileStream* stream_ = nullptr;
    BufferedReader reader_;
    IStatusHandler* status_ = nullptr;
    uint32_t readBufferSize_ = kZdffDefaultReadBufferSize;
    ZdffStartSection start_{};
    std::vector<SectionEntry> index_;
    uint64_t dataPosition_ = 0;
    bool aborted_ = false;
    uint32_t lastCode_ = 0;
    std::string lastText_;
};

}  // namespace tessaro
