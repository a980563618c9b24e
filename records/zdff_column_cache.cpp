/*
 * Writes a data set's samples to a side file as columns and later serves them from there. Save
 * reserves the directory, lets each stream append its columns and sub-table indexes, then goes
 * back and fills the directory in. Load checks that directory and hands the streams only
 * positions; the bytes come later, when a chunk or an index calls ReadAt. ReadStream takes the
 * same layout from another reader and fetches everything at once. All three walk the descriptors
 * through ForEachDescriptor, so that walk's order is part of the file format, and a chunk's place
 * in its list equals its descriptor index.
 */
#include "records/zdff_column_cache.h"

#include <algorithm>
#include <cstring>

#include "base/handlers.h"
#include "records/zdff_bytes.h"
#include "records/zdff_data_set.h"

namespace tessaro {

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// An index entry takes 12 bytes, and 357913941 * 12 = 4294967292 is the largest such size that
// still fits in 32 bits, the width of the counts passed to Write and ReadAt.
constexpr uint32_t kMaxIndexEntries = 357913941u;

uint64_t ColumnLength(uint32_t bitsPerSample, uint32_t samples) {
    // Rounds up to whole bytes: 5 samples of 3 bits are 15 bits, and 14 / 8 + 1 gives 2 bytes.
    // Zero bits are answered first, because 0 - 1 would wrap to a huge length.
    const uint64_t bits = uint64_t(bitsPerSample) * samples;
    return bits == 0 ? 0 : (bits - 1) / 8 + 1;
}

// Every descriptor of a stream in descriptor order: main description, then the fixed
// sub-records.
template <class Visit>
void ForEachDescriptor(const ZdffStream& stream, Visit visit) {
    // The index runs on from the main description into the sub-records: behind a main record of 4
    // fields, the first sub-record's first field is visited as 4. A field with no elements is
    // counted too, which keeps the numbers equal to ZdffField's descriptorIndex.
    uint32_t index = 0;
    auto walk = [&](const SampleRecordInfo* info) {
        if (!info) return;
        for (const SampleField& f : info->fields) visit(index++, f);
    };
    walk(stream.MainDescription());
    for (uint32_t i = 0; i < stream.GetFixedSubRecordCount(); ++i) walk(stream.GetFixedSubRecord(i));
}

bool ReadExactly(IFileStream& reader, void* buffer, uint64_t n) {
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t got = 0;
    while (got < n) {
        uint32_t step = 0;
        // Read takes a 32-bit count while n has 64 bits, so a request is capped at 1 GiB. A read
        // that succeeds with no bytes also fails the call; otherwise the loop would never finish.
        const uint32_t ask = uint32_t(std::min<uint64_t>(n - got, 1u << 30));
        if (!reader.Read(out + got, ask, &step) || step == 0) return false;
        got += step;
    }
    return true;
}

// The checks an entry passes before a stream takes its columns.
bool EntryFitsStream(const ZdffColumnDirEntry& entry, const ZdffStream& stream) {
    return entry.marker == kZdffColumnMarker && entry.version == kZdffColumnVersion &&
           entry.kind == kZdffColumnStreamKind && stream.MainDescription() &&
           entry.tableId == stream.MainDescription()->tableId &&
           entry.subTableCount == stream.GetSubTableCount() &&
           entry.bytesPerSample == stream.Store()->bits / 8;
}

}  // namespace

std::string ZdffColumnCachePath(const std::string& dataPath) {
    // The slash stays with the folder: /data/run.zdff gives /data/.run.zdff.cols, and a bare
    // run.zdff gives .run.zdff.cols.
    const size_t slash = dataPath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : dataPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? dataPath : dataPath.substr(slash + 1);
    return folder + "." + name + ".cols";
}

uint32_t ZdffColumnBitsPerSample(const SampleField& f) {
    // The plan writes each value in the field's own type; a bit field's values widened.
    const uint32_t size = ZtsConverterValueSize(ZtsKindOf(f.type));
    // A descriptor with neither element size nor bit width has no stored bytes; its value is
    // computed from the sample number, so its column is empty. Three elements of a 4-byte kind
    // take 3 * 32 = 96 bits.
    const uint32_t valueBytes = f.elementSize == 0 && f.bitWidth == 0 ? 0 : (size ? size : f.elementSize);
    return valueBytes * 8 * f.count;
}

void ZdffColumnCache::Close() {
    Guard guard(lock_);
    // With ioLock_ held as well, the file cannot close between the seek and the read of a ReadAt
    // on another thread. Both locks are recursive because Save and Load call Close while they hold
    // lock_.
    Guard io(ioLock_);
    file_.Close();
    scratch_.clear();
    scratch_.shrink_to_fit();
}

bool ZdffColumnCache::IsOpen() {
    Guard io(ioLock_);
    return file_.IsOpen();
}

bool ZdffColumnCache::ReadAt(uint64_t position, void* buffer, uint32_t n) {
    Guard guard(ioLock_);
    // The file position is shared by all callers, so the seek and the reads behind it must stay
    // under one lock. After a failure the buffer may be partly filled; LoadChunk and LoadIndex
    // throw theirs away.
    if (!file_.IsOpen() || !file_.Seek(position)) return false;
    uint32_t got = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (got < n) {
        uint32_t step = 0;
        if (!file_.Read(out + got, n - got, &step) || step == 0) return false;
        got += step;
    }
    return true;
}

bool ZdffColumnCache::Save(ZdffDataSet& dataSet, const std::string& path, IStatusHandler* status) {
    ZdffGuard setGuard(dataSet.Lock());
    const uint16_t streams = dataSet.GetStreamCount();
    if (streams == 0 || dataSet.GetStream(0)->GetSampleCount() == 0 || !dataSet.SourceFile().IsOpen()) return false;
    Guard guard(lock_);
    Close();
    if (!file_.Open(path.c_str(), 1, 0, true)) return false;
    std::vector<ZdffColumnDirEntry> directory;
    // Zeros hold the directory's place, since positions and sizes are known only after the data is
    // written. With 3 streams that is 4 * 36 = 144 bytes. If the save breaks off before the
    // directory is written, the terminator still has a zero marker and Load refuses the file.
    std::vector<uint8_t> zeros(size_t(streams + 1) * sizeof(ZdffColumnDirEntry), 0);
    if (!file_.Write(zeros.data(), uint32_t(zeros.size()))) {
        Close();
        return false;
    }
    for (uint16_t i = 0; i < streams; ++i) {
        ZdffStream& stream = *dataSet.GetStream(i);
        if (status) {
            const std::string text = std::string("Saving ") + stream.MainDescription()->recordName;
            status->SetDetailText(text.c_str());
        }
        if (!SaveStream(stream, directory)) {
            Close();
            return false;
        }
    }
    const uint64_t length = file_.Tell();
    ZdffColumnDirEntry end{};
    end.marker = kZdffColumnMarker;
    end.version = kZdffColumnVersion;
    end.position = uint32_t(length);
    end.columnBytes = dataSet.SourceFile().GetSize();
    end.totalBytes = uint32_t(length - zeros.size());
    directory.push_back(end);
    const bool ok = file_.Seek(0) && file_.Write(directory.data(), uint32_t(directory.size() * sizeof end)) && file_.Flush();
    Close();
    if (!ok) return false;
    // Only now, with the directory written and flushed, may the samples go. The streams then
    // report no samples until a Load attaches the cache.
    dataSet.ClearSamples();
    return true;
}

bool ZdffColumnCache::SaveStream(ZdffStream& stream, std::vector<ZdffColumnDirEntry>& directory) {
    ZdffSampleStore& store = *stream.Store();
    ZdffColumnDirEntry entry{};
    entry.tableId = stream.MainDescription()->tableId;
    entry.subTableCount = uint16_t(stream.GetSubTableCount());
    entry.bytesPerSample = store.bits / 8;
    entry.sampleCount = stream.GetSampleCount();
    entry.marker = kZdffColumnMarker;
    entry.version = kZdffColumnVersion;
    entry.kind = kZdffColumnStreamKind;
    const uint64_t start = file_.Tell();
    entry.position = uint32_t(start);
    bool ok = true;
    if (entry.sampleCount) {
        // Two counters run here, because the stream keeps one ZdffField per element: descriptors
        // with 1, 3 and 1 elements have indexes 0, 1 and 2, but their first fields are entries 0,
        // 1 and 4.
        uint32_t fieldIndex = 0;
        ForEachDescriptor(stream, [&](uint32_t d, const SampleField& f) {
            if (!ok || f.count == 0) return;
            ok = SaveColumn(stream, d, fieldIndex, f);
            fieldIndex += f.count;
        });
    }
    if (!ok) return false;
    entry.columnBytes = file_.Tell() - start;
    // Each sub-table must have exactly one store per sample: LoadStream and ReadStream take the
    // entry's sampleCount as the length of every index, so a different number would shift all that
    // follows.
    for (uint32_t t = 0; t < stream.GetSubTableCount(); ++t)
        if (!SaveSubTableIndex(stream, t)) return false;
    entry.totalBytes = file_.Tell() - start;
    directory.push_back(entry);
    return true;
}

bool ZdffColumnCache::SaveColumn(ZdffStream& stream, uint32_t descriptorIndex, uint32_t fieldIndex,
                                 const SampleField& f) {
    const uint32_t samples = stream.GetSampleCount();
    const uint64_t length = ColumnLength(ZdffColumnBitsPerSample(f), samples);
    if (length == 0) return true;
    if (length > UINT32_MAX) return false;
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(size_t(length), 0);
    } catch (const std::exception&) {
        return false;
    }
    ZdffField* field = stream.GetField(fieldIndex);
    if (!field) return false;
    // The field's locator keeps the unit conversion of whichever read or write used it last. A
    // copy is taken and its conversion reset, or the cache could hold values in some caller's
    // units. The entry is the field's first element, whose locator describes the whole field.
    FieldLocator locator = field->locator;
    locator.toCaller = ZtsUnitConversion();  // identity: the stored values as they are
    ZtsConverter plan;
    SetupZtsConverter(locator, -1, int32_t(descriptorIndex), stream.Store()->bits, ZtsKindOf(f.type), plan);
    // A field no converter reads (a text or structure member) keeps a zeroed column.
    if (plan.convertRun && !stream.ReadColumn(plan, 0, samples, buffer.data())) return false;
    return file_.Write(buffer.data(), uint32_t(length));
}

bool ZdffColumnCache::SaveSubTableIndex(ZdffStream& stream, uint32_t table) {
    ZdffSubTable& sub = *stream.GetSubTable(table);
    if (!sub.LoadIndex()) return false;
    ZdffGuard guard(sub.lock);
    const uint32_t n = sub.GetEntryCount();
    if (n > kMaxIndexEntries) return false;
    try {
        if (scratch_.size() < size_t(n) * 12) scratch_.resize(size_t(n) * 12);
    } catch (const std::exception&) {
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const ZdffSampleStore& s = *sub.stores[i];
        // Rows held only in memory have no place in the source file to point at.
        if (s.count != 0 && s.source == nullptr) return false;
        uint8_t* e = scratch_.data() + size_t(i) * 12;
        PutLe32(e, uint32_t(s.position));
        PutLe32(e + 4, uint32_t(s.position >> 32));
        PutLe32(e + 8, s.count);
    }
    return n == 0 || file_.Write(scratch_.data(), n * 12);
}

bool ZdffColumnCache::Load(ZdffDataSet& dataSet, const std::string& path) {
    Close();
    ZdffGuard setGuard(dataSet.Lock());
    if (!dataSet.SourceFile().IsOpen()) return false;
    Guard guard(lock_);
    if (!file_.Open(path.c_str(), 0, 0)) return false;
    const uint16_t streams = dataSet.GetStreamCount();
    std::vector<ZdffColumnDirEntry> directory(size_t(streams) + 1);
    const uint32_t dirSize = uint32_t(directory.size() * sizeof(ZdffColumnDirEntry));
    if (!ReadAt(0, directory.data(), dirSize)) {
        Close();
        return false;
    }
    const ZdffColumnDirEntry& end = directory.back();
    const uint64_t fileSize = file_.GetSize();
    // The terminator ties the file to its source and to its own length: a 5000-byte cache for 2
    // streams has a 108-byte directory, so position must be 5000 and totalBytes 4892. A file that
    // was cut off fails here, before any stream is touched.
    const bool valid = end.columnBytes == dataSet.SourceFile().GetSize() && end.marker == kZdffColumnMarker &&
                       end.version == kZdffColumnVersion && end.kind == 0 && fileSize == end.position &&
                       end.position >= dirSize && uint32_t(end.totalBytes) == end.position - dirSize &&
                       (end.totalBytes >> 32) == 0;
    if (!valid) {
        Close();
        return false;
    }
    for (uint16_t i = 0; i < streams; ++i) {
        if (!LoadStream(*dataSet.GetStream(i), directory[i], &dataSet.SourceFile(), fileSize) ||
            dataSet.GetStream(0)->GetSampleCount() == 0) {
            dataSet.UnloadAll();
            Close();
            return false;
        }
    }
    dataSet.SetState(ZdffDataSet::kFromColumnCache);
    return true;
}

bool ZdffColumnCache::ReadColumn(IFileStream& reader, uint64_t length, ZdffChunk& chunk) {
    if (length > UINT32_MAX) return false;
    chunk.position = reader.Tell();
    chunk.byteSize = uint32_t(length);
    try {
        chunk.data.assign(size_t(length), 0);
    } catch (const std::exception&) {
        return false;
    }
    chunk.loaded = ReadExactly(reader, chunk.data.data(), length);
    if (!chunk.loaded) {
        chunk.data.clear();
        chunk.data.shrink_to_fit();
    }
    return chunk.loaded;
}

bool ZdffColumnCache::ReadSubTableIndex(IFileStream& reader, ZdffSubTable& table, uint32_t n,
                                        ZdffSourceFile* source) {
    if (n > kMaxIndexEntries) return false;
    std::vector<uint8_t> entries;
    try {
        entries.resize(size_t(n) * 12);
    } catch (const std::exception&) {
        return false;
    }
    if (!ReadExactly(reader, entries.data(), entries.size())) return false;
    ZdffGuard guard(table.lock);
    table.ClearStores();
    // No index file is given: the stores are filled right here, so LoadIndex has nothing to fetch
    // later. Clearing comes first, because AddStores appends and entry i must land in store i.
    table.SetIndex(source, nullptr, 0, n);
    if (!table.AddStores(n)) {
        table.ClearStores();
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* e = entries.data() + size_t(i) * 12;
        ZdffSampleStore& s = *table.stores[i];
        s.position = uint64_t(GetLe32(e)) | (uint64_t(GetLe32(e + 4)) << 32);
        s.count = GetLe32(e + 8);
        s.source = source;
    }
    return true;
}

bool ZdffColumnCache::ReadStream(IFileStream& reader, ZdffStream& stream, ZdffSourceFile* source) {
    if (!stream.Store()) return false;
    ZdffColumnDirEntry entry{};
    if (!ReadExactly(reader, &entry, sizeof entry) || !EntryFitsStream(entry, stream)) return false;
    // The columns lie elsewhere in the reader, at entry.position. This remembers the place behind
    // the entry, so that success and failure alike can leave the reader at the next stream's
    // entry.
    const uint64_t next = reader.Tell();
    ZdffSampleStore& store = *stream.Store();
    ZdffGuard guard(store.lock);
    store.Init(store.description, store.bits);
    ZdffChunkIndex& index = store.CreateChunkIndex();
    bool ok = reader.Seek(entry.position);
    ForEachDescriptor(stream, [&](uint32_t, const SampleField& f) {
        ZdffChunk chunk;
        chunk.bitsPerSample = ZdffColumnBitsPerSample(f);
        const uint64_t length =
            f.count == 0 ? 0 : ColumnLength(chunk.bitsPerSample, entry.sampleCount);
        ok = ok && ReadColumn(reader, length, chunk);
        index.chunks.push_back(std::move(chunk));
    });
    for (uint32_t t = 0; ok && t < stream.GetSubTableCount(); ++t)
        ok = ReadSubTableIndex(reader, *stream.GetSubTable(t), entry.sampleCount, source);
    if (!ok) {
        store.Init(store.description, store.bits);
        for (uint32_t t = 0; t < stream.GetSubTableCount(); ++t)
            stream.GetSubTable(t)->ClearStores();
        reader.Seek(next);
        return false;
    }
    store.count = entry.sampleCount;
    return reader.Seek(next);
}

bool ZdffColumnCache::LoadStream(ZdffStream& stream, const ZdffColumnDirEntry& entry, ZdffSourceFile* source,
                                 uint64_t fileSize) {
    ZdffSampleStore& store = *stream.Store();
    if (entry.marker != kZdffColumnMarker || entry.version != kZdffColumnVersion ||
        entry.kind != kZdffColumnStreamKind || entry.tableId != stream.MainDescription()->tableId ||
        entry.subTableCount != stream.GetSubTableCount() || entry.bytesPerSample != store.bits / 8)
        return false;
    ZdffGuard guard(store.lock);
    store.Init(store.description, store.bits);
    ZdffChunkIndex& index = store.CreateChunkIndex();
    index.file = this;
    // Positions follow the order SaveStream writes in, without reading anything. From position 108
    // with 10 samples, columns of 32 and 64 bits lie at 108 and 148, and the first sub-table index
    // starts at 228. A chunk that would reach past the end is refused here rather than when it is
    // first read.
    uint64_t position = entry.position;
    bool ok = true;
    ForEachDescriptor(stream, [&](uint32_t, const SampleField& f) {
        // Every descriptor has a chunk, so that a field's chunk is the one at its
        // descriptor index; a descriptor without elements has an empty one.
        ZdffChunk chunk;
        chunk.bitsPerSample = ZdffColumnBitsPerSample(f);
        const uint64_t length = f.count == 0 ? 0 : ColumnLength(chunk.bitsPerSample, entry.sampleCount);
        if (length > UINT32_MAX || position + length > fileSize) ok = false;
        chunk.byteSize = uint32_t(length);
        chunk.position = position;
        position += length;
        index.chunks.push_back(std::move(chunk));
    });
    if (!ok) return false;
    store.count = entry.sampleCount;
    for (uint32_t t = 0; t < stream.GetSubTableCount(); ++t) {
        const uint32_t n = entry.sampleCount;
        if (n > kMaxIndexEntries || position + uint64_t(n) * 12 > fileSize) return false;
        ZdffSubTable& sub = *stream.GetSubTable(t);
        sub.ClearStores();
        sub.SetIndex(source, this, position, n);
        position += uint64_t(n) * 12;
    }
    return true;
}

}  // namespace tessaro
