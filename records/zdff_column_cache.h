// The column cache of a data set: a hidden (dot-named) file beside the data file that
// holds, per stream, every field of the main records as one column and, per sub-table,
// where each sample's rows lie in the source file. After Save the samples leave memory;
// Load makes every stream read its values from the cache (column chunks, read on demand)
// and its sub-table rows from the source file. The cache is tied to its source file by
// the source file's size: a cache written for a file of another size is refused.
//
// Layout (little-endian): a directory of (streams + 1) 36-byte entries, the last one a
// terminator; then per stream its columns and its sub-table indexes (12 bytes a sample:
// position low, position high, row count). A column holds a field's values for every
// sample in the field's own type, without unit conversion; a bit field's values are held
// widened to the field's element size (sign-extended for the signed types).
//
// The cache's lock serialises Save, Load and every ReadAt. Every failure answers false:
// a failed Save leaves a partial file and the samples in memory; a failed Load leaves
// the data set's stores empty and the cache closed.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/file.h"

namespace tessaro {

class IStatusHandler;
class ZdffDataSet;
class ZdffSourceFile;
class ZdffStream;
class ZdffSubTable;
struct SampleField;
struct ZdffChunk;

#pragma pack(push, 1)
struct ZdffColumnDirEntry {
    uint16_t tableId;
    uint16_t subTableCount;
    uint32_t bytesPerSample;
    uint32_t sampleCount;
    uint16_t marker;    // kZdffColumnMarker
    uint8_t version;    // kZdffColumnVersion
    uint8_t kind;       // 20 for a stream, 0 for the terminator
    uint32_t position;  // stream: its first column; terminator: the file's length
    uint64_t columnBytes;  // terminator: the source file's size
    uint64_t totalBytes;   // terminator: low half = file length - directory size, high half 0
};
#pragma pack(pop)
static_assert(std::endian::native == std::endian::little, "directory entries are stored in place");
static_assert(offsetof(ZdffColumnDirEntry, subTableCount) == 2 && offsetof(ZdffColumnDirEntry, bytesPerSample) == 4 &&
              offsetof(ZdffColumnDirEntry, sampleCount) == 8 && offsetof(ZdffColumnDirEntry, marker) == 12 &&
              offsetof(ZdffColumnDirEntry, version) == 14 && offsetof(ZdffColumnDirEntry, kind) == 15 &&
              offsetof(ZdffColumnDirEntry, position) == 16 && offsetof(ZdffColumnDirEntry, columnBytes) == 20 &&
              offsetof(ZdffColumnDirEntry, totalBytes) == 28);
static_assert(sizeof(ZdffColumnDirEntry) == 36);

inline constexpr uint16_t kZdffColumnMarker = 0xA1FE;
inline constexpr uint8_t kZdffColumnVersion = 2;
inline constexpr uint8_t kZdffColumnStreamKind = 20;

// The cache's path for a data file: "." + the file's name + ".cols", in the same folder.
std::string ZdffColumnCachePath(const std::string& dataPath);

// Bits one sample of the field takes in its column.
uint32_t ZdffColumnBitsPerSample(const SampleField& field);

class ZdffColumnCache {
public:
    ZdffColumnCache() = default;
    ~ZdffColumnCache() { Close(); }
    ZdffColumnCache(const ZdffColumnCache&) = delete;
    ZdffColumnCache& operator=(const ZdffColumnCache&) = delete;

    // False unless stream 0 has samples and the data set's source file is open.
    bool Save(ZdffDataSet& dataSet, const std::string& path, IStatusHandler* status);
    bool Load(ZdffDataSet& dataSet, const std::string& path);
    void Close();
    bool IsOpen();
    bool ReadAt(uint64_t position, void* buffer, uint32_t n);

    // Sequential reading of the same layout from a stream positioned at a stream's
    // directory entry: the entry is checked as Load checks it, the stream's columns are
    // read into memory at once (each chunk loaded, with the position it came from) and
    // each sub-table's index gives per-sample row stores reading from source. The reader
    // is left just behind the entry, at the next stream's. False for an entry that does
    // not fit the stream (left as it was) and for a read that falls short (its stores
    // then empty).
    static bool ReadStream(IFileStream& reader, ZdffStream& stream, ZdffSourceFile* source);
    // length bytes of a column at the reader's position into a loaded chunk.
    static bool ReadColumn(IFileStream& reader, uint64_t length, ZdffChunk& chunk);
    // n 12-byte index entries at the reader's position into n row stores of the sub-table.
    static bool ReadSubTableIndex(IFileStream& reader, ZdffSubTable& table, uint32_t n,
                                  ZdffSourceFile* source);

private:
    bool SaveStream(ZdffStream& stream, std::vector<ZdffColumnDirEntry>& directory);
    bool SaveColumn(ZdffStream& stream, uint32_t descriptorIndex, uint32_t fieldIndex, const SampleField& field);
    bool SaveSubTableIndex(ZdffStream& stream, uint32_t table);
    bool LoadStream(ZdffStream& stream, const ZdffColumnDirEntry& entry, ZdffSourceFile* source, uint64_t fileSize);

    std::vector<uint8_t> scratch_;
    File file_;
    // lock_ guards saving, loading and closing, which call into the data set's tables;
    // ioLock_ guards only the seek and read of ReadAt, which the tables call while they
    // hold their own locks, so it is always taken last and never held across a call out.
    std::recursive_mutex lock_;
    std::recursive_mutex ioLock_;
};

}  // namespace tessaro
