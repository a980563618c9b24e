// The in-memory model of one ZDFF data file (ZdffDataSet): the identity taken from the
// file's start section and header items, and the samples of every record stream that
// the file's "SampleInfo" items describe. A stream (ZdffStream) keeps its samples as
// packed fixed-size records in a ZdffSampleStore; a sample may carry fixed sub-records
// (inside its record) and sub-tables (rows of its own, one store per sample in a
// ZdffSubTable). A store's records are in memory, or left in the source file and read on
// demand, or held as per-field column chunks of a column cache file.
//
// Field access: a ZdffField is one element of one field of a stream, valid for every
// sample; ZdffStream::MakeReadPlan/ReadColumn read a field over a run of samples into a
// typed array through one converter of the matrix (no per-value allocation or virtual
// call); a ZdffRecordRef names one sample and reaches its fields by name.
//
// Threads: every data set, store and sub-table has its own recursive lock, so one
// thread may read a stream while another appends to it. Lock order: the data set's lock
// before stream operations, a store's lock before the sub-tables' locks, a sub-table's
// lock before its per-sample stores' locks. A ZdffField entry is used by one thread at
// a time (its conversions are written before the lock is taken), and a ZdffField
// pointer is valid only until its stream is rebuilt.
//
// Ownership: the data set owns its streams; an owning stream owns its store, its
// sub-tables and copies of its descriptions; a view (the rows of one sample of a
// sub-table) owns nothing. Failures are answered false (or an empty value); counts stay
// as they were after a failed allocation.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/file.h"
#include "records/instrument_info.h"
#include "records/sample_record_info.h"
#include "records/zdff_file.h"
#include "records/zts_converter.h"

namespace tessaro {

class ZdffColumnCache;
class ZdffStream;
class ZdffSubTable;

using ZdffLock = std::recursive_mutex;
using ZdffGuard = std::lock_guard<std::recursive_mutex>;

// The data set's own read access to its data file.
class ZdffSourceFile {
public:
    ~ZdffSourceFile() { Close(); }
    // Opens the path for reading (others may read) behind a read-ahead buffer of at most
    // the file's size.
    bool Open(const std::string& path, uint32_t bufferSize);
    void Close();
    bool IsOpen() const;
    // True only when exactly n bytes were read at the position.
    bool ReadAt(uint64_t position, void* buffer, uint32_t n);
    uint64_t GetSize();

private:
    ZdffLock lock_;
    std::unique_ptr<File> file_;
    BufferedReader reader_;
};

// Per-field column chunks of a store (in descriptor order).
struct ZdffChunk {
    std::vector<uint8_t> data;  // empty until loaded
    bool loaded = false;
    uint32_t byteSize = 0;
    uint32_t bitsPerSample = 0;
    uint64_t position = 0;
};

struct ZdffChunkIndex {
    std::vector<ZdffChunk> chunks;
    ZdffColumnCache* file = nullptr;
    bool LoadChunk(ZdffChunk& chunk);
};

class ZdffSampleStore {
public:
    void Clear();
    // Bits per record = the description's total size x 8; empty.
    void Attach(const SampleRecordInfo* description);
    void Init(const SampleRecordInfo* description, uint32_t bits);
    bool IsResident() const { return count == 0 || !records.empty() || chunks != nullptr; }
    bool Load();
    void Unload();
    // Room for n more records (zeroed); null when it cannot be had (store unchanged).
    uint8_t* Grow(uint32_t n);
    uint64_t DataSize(uint32_t n) const;
    uint32_t RecordBytes() const { return bits / 8; }
    uint32_t Capacity() const;
    void Reserve(uint32_t extra);
    ZdffChunkIndex& CreateChunkIndex();
    // One element of the field at locator (offsets within a whole record, plus byteOffset
    // for a part further in). Caller holds the lock.
    bool ReadElement(uint32_t sample, uint32_t byteOffset, uint32_t descriptorIndex, const FieldLocator& locator,
                     uint32_t element, ZtsValue& out);
    bool WriteElement(uint32_t sample, uint32_t byteOffset, uint32_t descriptorIndex, const FieldLocator& locator,
                      uint32_t element, const ZtsValue& value);

    // Where a sample's field lies, checked to be inside the store: a chunk column or the
    // sample's record bytes (whole-byte accessors), or packed records read by bit position.
    struct ElementPlace {
        uint8_t* bytes = nullptr;  // the field's first byte
        FieldLocator locator;      // the field as laid out at bytes
        bool record = false;       // bytes are in a sample record (not a column)
        bool packed = false;       // records of a bit length: bytes unset, use records
    };
    bool LocateElement(uint32_t sample, uint32_t byteOffset, uint32_t descriptorIndex, const FieldLocator& locator,
                       ElementPlace& place);

    ZdffLock lock;
    std::vector<uint8_t> records;
    uint32_t bits = 0;
    uint32_t count = 0;
    const SampleRecordInfo* description = nullptr;
    ZdffSourceFile* source = nullptr;
    uint64_t position = 0;
    std::unique_ptr<ZdffChunkIndex> chunks;
};

// One element of one field of a stream.
struct ZdffField {
    ZdffSampleStore* store = nullptr;
    const SampleField* descriptor = nullptr;
    uint32_t elementIndex = 0;
    uint32_t descriptorIndex = 0;
    FieldLocator locator;  // offsets within the whole sample record
    const SampleRecordInfo* owner = nullptr;
    std::string name;

    const char* GetName() const { return name.c_str(); }
    // The value in sample in the units (null or empty: the field's own); empty on failure.
    ZtsValue GetValue(uint32_t sample, const char* units);
    // count values from sample first in the destination type; fill (8 bytes) receives the
    // converted no-data value when given. False and nothing written when the run passes the end.
    bool ReadValues(uint32_t first, uint32_t count, const char* units, uint8_t type, void* destination,
                    uint8_t* fill = nullptr);
    bool WriteValue(uint32_t sample, const char* units, const ZtsValue& value);
};

// One field of one sample, found once through a record reference and then read or
// written without a lookup by name.
struct ZdffFieldRef {
    ZdffSampleStore* store = nullptr;
    uint32_t sample = 0;
    uint32_t position = 0;         // the descriptor's place in its description
    uint32_t descriptorIndex = 0;  // its place in the whole stream
    const SampleRecordInfo* description = nullptr;
    uint16_t byteOffset = 0;  // the description's part inside the sample record

    const SampleField* GetDescriptor() const;
    // Element (negative: 0) in the units (null or empty: the field's own).
    bool GetValue(ZtsValue& out, int32_t element, const char* units) const;
    bool SetValue(int32_t element, const char* units, const ZtsValue& value) const;

private:
    bool Locate(const char* units, FieldLocator& locator) const;
};

// One sample of a stream (or one fixed sub-record of it).
struct ZdffRecordRef {
    ZdffStream* stream = nullptr;  // null for a sample of a view
    ZdffSampleStore* store = nullptr;
    const SampleRecordInfo* description = nullptr;
    uint16_t byteOffset = 0;
    uint16_t descriptorBase = 0;
    uint32_t sample = 0;

    bool GetValue(ZtsValue& out, const char* name, int32_t element, const char* units) const;
    bool SetValue(const char* name, int32_t element, const char* units, const ZtsValue& value) const;
    // The sub-record's bytes inside the sample and its size; null when there is none.
    uint8_t* SubRecordBytes(uint16_t tableId, uint32_t& size) const;
    bool GetSubRecordById(uint16_t tableId, ZdffRecordRef& ref) const;
    bool OpenSubTable(uint16_t tableId, ZdffStream& view) const;
    bool OpenSubTableAt(uint32_t index, ZdffStream& view) const;
    bool OpenSubTableByName(const char* name, ZdffStream& view) const;

    // Fields of the referenced part: the descriptor's position (-1: none of the name,
    // case ignored), a field reference by name or position, the descriptors.
    int32_t FindField(const char* name) const;
    bool GetFieldRef(const char* name, ZdffFieldRef& field) const;
    bool GetFieldRefAt(uint32_t position, ZdffFieldRef& field) const;
    uint32_t GetFieldCount() const;
    const SampleField* GetDescriptor(uint32_t index) const;
    // The referenced part inside the sample record and its size; null when the records
    // are not in memory as whole bytes.
    const uint8_t* GetRecordBytes(uint32_t& size) const;

    // The fixed sub-records and sub-tables of the sample: none (0, false, null) for a
    // sub-record reference or without a stream.
    uint32_t GetSubRecordCount() const;
    uint32_t GetSubTableCount() const;
    bool GetSubRecord(uint32_t index, ZdffRecordRef& ref) const;
    bool GetSubRecordByName(const char* name, ZdffRecordRef& ref) const;
    int32_t FindSubRecord(const char* name) const;
    const char* GetSubRecordName(uint32_t index) const;
    int32_t FindSubTable(const char* name) const;
    const char* GetSubTableName(uint32_t index) const;

private:
    bool IsMainPart() const;
};

class ZdffSubTable {
public:
    explicit ZdffSubTable(const SampleRecordInfo& info);
    ~ZdffSubTable();
    ZdffSubTable(const ZdffSubTable&) = delete;
    ZdffSubTable& operator=(const ZdffSubTable&) = delete;

    void ClearStores();
    bool AddStores(uint32_t n);
    void RemoveStores(uint32_t first, uint32_t n);
    void ReserveStores(uint32_t n);
    bool LoadIndex();
    uint32_t MaxRows(uint32_t first, uint32_t n);
    void SetIndex(ZdffSourceFile* source, ZdffColumnCache* file, uint64_t position, uint32_t entries);
    uint32_t GetEntryCount();
    bool OpenRows(uint32_t sample, ZdffStream& view);
    bool MakeReadPlan(const char* name, int32_t element, const char* units, uint8_t type, ZtsConverter& plan) const;
    // The plan over the first maxRows rows of each sample; missing rows get the plan's
    // no-data value. A selection byte of 0 skips that sample (its places stay untouched).
    bool ReadColumn(const ZtsConverter& plan, uint32_t first, uint32_t count, uint32_t maxRows,
                    const uint8_t* selection, void* destination);
    // Every element of the named field in the units of the first maxRows rows of each
    // sample, one ZtsValue at a time, in the destination type; places of missing rows get
    // 0.0 for doubles and stay untouched otherwise, a value that cannot be read or written
    // gets zero bytes. A virtual field gives the row numbers 1 to maxRows.
    bool ReadValues(const char* name, const char* units, uint32_t first, uint32_t count,
                    uint32_t maxRows, uint8_t type, void* destination);
    // The row bytes held in memory and an estimate of the bookkeeping (stores counted by
    // the list's capacity), for reporting.
    void GetStorageSize(uint64_t& data, uint64_t& bookkeeping);
    // Row r of each sample; zero bytes for a sample without that row.
    bool ReadRow(const ZtsConverter& plan, uint32_t row, uint32_t first, uint32_t count, void* destination);

    SampleRecordInfo description;
    std::vector<std::unique_ptr<ZdffSampleStore>> stores;
    uint32_t bitsPerRow = 0;
    ZdffSourceFile* indexSource = nullptr;
    ZdffColumnCache* indexFile = nullptr;
    uint64_t indexPosition = 0;
    uint32_t indexEntries = 0;
    ZdffLock lock;
};

class ZdffStream {
public:
    ZdffStream() = default;
    ~ZdffStream();
    ZdffStream(const ZdffStream&) = delete;
    ZdffStream& operator=(const ZdffStream&) = delete;

    void Reset();
    void SetMainRecord(const SampleRecordInfo& info);
    void Build(const SampleInfo& info);
    void AddFixedSubRecord(const SampleRecordInfo& info);
    void AddSubTable(const SampleRecordInfo& info);

    uint32_t GetSampleCount() const;
    uint32_t GetSubTableCount() const { return uint32_t(subTables_.size()); }
    ZdffSubTable* GetSubTable(uint32_t i) const { return i < subTables_.size() ? subTables_[i].get() : nullptr; }
    int32_t FindSubTable(const char* name) const;
    ZdffSubTable* FindSubTableById(uint16_t id) const;
    uint32_t GetFixedSubRecordCount() const { return uint32_t(fixed_.size()); }
    const SampleRecordInfo* GetFixedSubRecord(uint32_t i) const { return i < fixed_.size() ? fixed_[i].get() : nullptr; }
    int32_t FindFixedSubRecord(const char* name) const;
    // The record name of sub-table or fixed sub-record i; null when i is out of range.
    const char* GetSubTableName(uint32_t i) const;
    const char* GetFixedSubRecordName(uint32_t i) const;
    // The first fixed sub-record whose table id is id; null when none.
    const SampleRecordInfo* FindFixedSubRecordById(uint16_t id) const;
    const SampleRecordInfo* MainDescription() const { return main_; }
    ZdffSampleStore* Store() const { return store_; }
    bool IsOwning() const { return owning_; }

    // Appends n records (n 0: as many whole records as byteCount holds) from data, which
    // holds byteCount bytes; false when byteCount exceeds n records or holds none.
    bool AppendSamples(const void* data, uint32_t n, uint32_t byteCount);
    bool AppendEmptySamples(uint32_t n);
    void Reserve(uint32_t n);
    bool RemoveSamples(uint32_t first, uint32_t n);
    void Compact();
    bool GetSample(uint32_t i, ZdffRecordRef& ref);
    bool GetLastSample(ZdffRecordRef& ref);
    // A view takes count records at the position of the source file.
    bool SetFileSource(ZdffSourceFile* source, uint64_t position, uint32_t count);
    void GetStorageSize(uint64_t& data, uint64_t& bookkeeping) const;

    // Field lookup: offset + index of the first entry (element 0) of the name, or -1.
    int32_t FindField(const char* name, int32_t offset = 0) const;
    ZdffField* GetField(uint32_t index) { return index < fields_.size() ? &fields_[index] : nullptr; }
    ZdffField* FindFieldEntry(const char* name, int32_t offset = 0);
    uint32_t GetFieldCount() const { return uint32_t(fields_.size()); }

    // A conversion plan for the named field (element < 0: all elements) in the units and
    // type (0: see SetupZtsConverter). False for texts, unknown names, units that do not
    // convert, and fields that do not lie inside the record.
    bool MakeReadPlan(const char* name, int32_t element, const char* units, uint8_t type, ZtsConverter& plan);
    // count x plan.elementCount values from sample first; false when the run passes the
    // end, the records cannot be read, or the plan has storage but no run converter.
    bool ReadColumn(const ZtsConverter& plan, uint32_t first, uint32_t count, void* destination);
    // The same through one ZtsValue per value (any field, texts excluded).
    bool ReadValuesByName(const char* name, int32_t element, const char* units, uint32_t first, uint32_t count,
                          uint8_t type, void* destination);

private:
    friend class ZdffSubTable;
    friend struct ZdffRecordRef;
    void AddFields(const SampleRecordInfo* info, uint32_t byteOffset, uint32_t descriptorBase);
    void ClearViewTarget();

    ZdffSampleStore* store_ = nullptr;
    bool owning_ = true;
    std::vector<std::unique_ptr<ZdffSubTable>> subTables_;
    const SampleRecordInfo* main_ = nullptr;
    std::unique_ptr<SampleRecordInfo> ownedMain_;
    std::unique_ptr<ZdffSampleStore> ownedStore_;
    std::vector<std::unique_ptr<SampleRecordInfo>> fixed_;
    std::vector<ZdffField> fields_;
};

struct ZdffTextNote {
    uint32_t first = 0;
    uint32_t second = 0;
    std::string text;
    bool hasText = false;
};

class ZdffDataSet {
public:
    enum State : int { kEmpty = 0, kStreamsBuilt = 1, kFromColumnCache = 2, kComplete = 3, kCapturing = 4 };

    ZdffDataSet();
    ~ZdffDataSet();
    ZdffDataSet(const ZdffDataSet&) = delete;
    ZdffDataSet& operator=(const ZdffDataSet&) = delete;

    uint16_t GetStreamCount();
    ZdffStream* GetStream(uint32_t index);  // index taken as 16-bit
    int32_t FindStream(const char* name);
    int32_t FindStreamById(uint16_t tableId);
    ZdffStream* GetStreamById(uint16_t tableId);
    ZdffStream* AddStream(const SampleRecordInfo& info);
    ZdffStream* AddStreamFromSampleInfo(const SampleInfo& info);
    void BuildStreams();
    void RemoveAllStreams();
    void ClearSamples();
    void UnloadAll();
    void Compact();
    void Clear();
    void SetState(int state);
    int GetState();
    bool OpenSourceFile(const std::string& path, uint32_t bufferSize);
    void AddTextNote(uint32_t first, uint32_t second, const char* text, uint32_t length);

    ZdffSourceFile& SourceFile() { return source_; }
    ZdffColumnCache& ColumnCache() { return *cache_; }
    InstrumentInfo& Identity() { return identity_; }
    const std::vector<ZdffTextNote>& TextNotes() const { return notes_; }
    ZdffLock& Lock() { return lock_; }

private:
    std::vector<std::unique_ptr<ZdffStream>> streams_;
    ZdffSourceFile source_;
    std::unique_ptr<ZdffColumnCache> cache_;
    std::vector<ZdffTextNote> notes_;
    int state_ = kEmpty;
    ZdffLock lock_;
    InstrumentInfo identity_;
};

}  // namespace tessaro
