/*
 * Holds samples in memory and gives access to their values by record, field, column or sub-table
 * row. A data set owns streams; a stream keeps its main records, with their fixed sub-records
 * behind them, in one store, and a sub-table keeps one store of rows per sample, so store i must
 * belong to sample i. A store holds either packed records, perhaps fetched from the source file,
 * or column chunks from the cache. Single values pass through LocateElement, runs through a
 * ZtsConverter plan. Stores have their own locks, which nested calls take again, and views borrow
 * a sub-table's store without owning it.
 */
#include "records/zdff_data_set.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/text.h"
#include "records/zdff_bytes.h"
#include "records/zdff_column_cache.h"
#include "records/zts_binary.h"

namespace tessaro {

namespace {

bool NamesEqual(const char* a, const char* b) { return CompareTextNoCase(a ? a : "", b ? b : "") == 0; }

uint32_t FieldByteSize(const FieldLocator& l) {
    // Bits are counted for the field as a whole, not per element: 8 elements of 1 bit take 1 byte,
    // and 2 elements of 4 bytes take 8.
    return l.bitWidth != 0 ? (uint32_t(l.count) * l.bitWidth) / 8 : uint32_t(l.count) * l.elementSize;
}

// The read and write conversions of a field for the units (null or empty: its own;
// Time64 fields count in "us").
bool BuildConversions(const SampleField& f, const char* units, FieldLocator& locator) {
    // toCaller goes from the field's units with its scale to the wanted ones and serves reads;
    // fromCaller is the reverse and serves writes. Both land in the locator passed in, which for a
    // ZdffField is its own member, so it keeps the units of the last call.
    const char* own = (f.type & 0x1F) == kZtsTime64 ? "us" : f.units;
    const char* wanted = units && *units ? units : own;
    return ZtsUnitConversion::Setup(own, f.scale, wanted, 1.0f, locator.toCaller) &&
           ZtsUnitConversion::Setup(wanted, 1.0f, own, f.scale, locator.fromCaller);
}

// A value of the type from the low bits of a 64-bit number.
ZtsValue ValueOfType(uint8_t type, uint64_t bits) {
    uint8_t bytes[8];
    std::memcpy(bytes, &bits, 8);
    ZtsValue v;
    const uint32_t size = ZtsConverterValueSize(type);
    if (size == 0 || !ReadZtsValue(bytes, 8, ZtsKindOf(type), uint16_t(size), v)) v = ZtsValue(uint32_t(bits));
    return v;
}

// A bit-packed element gathered from the bytes its bits occupy (within size bytes).
bool ExtractPackedElement(const FieldLocator& l, const uint8_t* records, uint64_t size, uint64_t recordBit,
                          uint32_t element, ZtsValue& out) {
    if (element >= l.count || l.bitWidth == 0 || l.bitWidth > 32) return false;
    const uint32_t w = l.bitWidth;
    // p is the element's first bit in the whole buffer. With w = 5, bitOffset 0, element 1 and a
    // record starting at bit 10, p is 15: byte 1 shifted right by 7 gives one bit, byte 2 shifted
    // left by 1 gives the rest, and the mask drops what is left over. The size check asks for (15
    // + 5 + 7) / 8 = 3 bytes.
    const uint64_t p = uint64_t(element) * w + l.bitOffset + recordBit;
    if ((p + w + 7) / 8 > size) return false;
    const uint32_t shift = uint32_t(p % 8);
    uint64_t raw = records[p / 8] >> shift;
    for (uint32_t k = 1; 8 * k - shift < w; ++k) raw |= uint64_t(records[p / 8 + k]) << (8 * k - shift);
    raw &= (w == 32) ? 0xFFFFFFFFull : ((1ull << w) - 1);
    const uint8_t kind = ZtsKindOf(l.type);
    uint32_t value = uint32_t(raw);
    // These three kinds are sign-extended from the field's width: the 4-bit value 0xD is shifted
    // up by 28 and back down, giving -3. At 32 bits there is nothing to extend.
    if ((kind == kZtsChar || kind == kZtsShort || kind == kZtsLong) && w < 32)
        value = uint32_t(int32_t(value << (32 - w)) >> (32 - w));
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    // A fill value is a successful read with an empty result, so a caller can tell missing data
    // from a failed access. The check comes before the unit conversion, because it looks at the
    // stored value.
    if (l.fill != 0 && IsFillValue(bytes, std::min<uint32_t>(l.elementSize, 4), l.fill)) {
        out = ZtsValue();
        return true;
    }
    ZtsValue v;
    if (!ReadZtsValue(bytes, 4, kind, uint16_t(std::min<uint32_t>(l.elementSize ? l.elementSize : 4, 4)), v))
        return false;
    if (l.toCaller.identity) {
        out = v;
    } else {
        ZtsUnitConversion::Apply(v, l.toCaller, out);
    }
    return true;
}

bool InsertPackedElement(const FieldLocator& l, uint8_t* records, uint64_t size, uint64_t recordBit, uint32_t element,
                         const ZtsValue& value) {
    if (element >= l.count || l.bitWidth == 0 || l.bitWidth > 32) return false;
    // Conversion to the field's own units comes first, then the value is written in the field's
    // type and its low w bits are copied one at a time, so neighbouring elements in the same byte
    // keep theirs. Higher bits are lost: the integer 9 in a 3-bit field is stored as 1.
    ZtsValue v = value;
    if (!l.fromCaller.identity) ZtsUnitConversion::Apply(value, l.fromCaller, v);
    uint8_t scratch[4] = {};
    if (!WriteZtsValue(scratch, 4, ZtsKindOf(l.type), uint16_t(std::min<uint32_t>(l.elementSize ? l.elementSize : 4, 4)),
                       v))
        return false;
    uint32_t word;
    std::memcpy(&word, scratch, 4);
    const uint32_t w = l.bitWidth;
    const uint64_t p = uint64_t(element) * w + l.bitOffset + recordBit;
    if ((p + w + 7) / 8 > size) return false;
    for (uint32_t i = 0; i < w; ++i) {
        const uint64_t bit = p + i;
        const uint8_t mask = uint8_t(1u << (bit % 8));
        if ((word >> i) & 1u) {
            records[bit / 8] |= mask;
        } else {
            records[bit / 8] &= uint8_t(~mask);
        }
    }
    return true;
}

// A column of the cache holds each value in the field's own type (a bit field's
// widened to it): the field as a column sees it.
FieldLocator ColumnLocator(const FieldLocator& l) {
    FieldLocator column = l;
    const uint32_t size = ZtsConverterValueSize(ZtsKindOf(l.type));
    if (size) column.elementSize = uint8_t(size);
    // A column has no neighbours: a sample's slice starts with the field itself, so the offsets
    // become zero, and its values are whole ones, so the bit width does too.
    column.bitWidth = 0;
    column.byteOffset = 0;
    column.bitOffset = 0;
    return column;
}

void WidenForColumn(ZtsConverter& plan) {
    if (plan.elementBits % 8 != 0) plan.elementBits = ZtsConverterValueSize(plan.sourceType) * 8;
}

}  // namespace

// ---- ZdffSourceFile -----------------------------------------------------------------------

bool ZdffSourceFile::Open(const std::string& path, uint32_t bufferSize) {
    ZdffGuard guard(lock_);
    Close();
    file_ = OpenFileStream(path.c_str(), 0, 1);
    if (!file_) return false;
    const uint64_t size = file_->GetSize();
    uint32_t buffer = bufferSize ? bufferSize : kZdffDefaultReadBufferSize;
    // A file smaller than the buffer gets a buffer of its own size, and an empty file one byte
    // rather than none. The first test keeps the cast to 32 bits from cutting off the size of a
    // larger file.
    if (size < (uint64_t(1) << 32) && size < buffer) buffer = std::max<uint32_t>(uint32_t(size), 1);
    reader_.SetBufferSize(buffer);
    reader_.Attach(file_.get());
    return true;
}

void ZdffSourceFile::Close() {
    ZdffGuard guard(lock_);
    if (!file_) return;
    reader_.Close();
    file_->Close();
    file_.reset();
}

bool ZdffSourceFile::IsOpen() const { return file_ != nullptr; }

bool ZdffSourceFile::ReadAt(uint64_t position, void* buffer, uint32_t n) {
    ZdffGuard guard(lock_);
    if (!file_) return false;
    // Many stores share this one buffered reader, so the seek and the read must form one step
    // under the lock.
    return reader_.Seek(position) && reader_.ReadExact(buffer, n);
}

uint64_t ZdffSourceFile::GetSize() {
    ZdffGuard guard(lock_);
    return file_ ? file_->GetSize() : 0;
}

// ---- chunks and stores --------------------------------------------------------------------

bool ZdffChunkIndex::LoadChunk(ZdffChunk& chunk) {
    // A chunk is fetched once and then stays in memory until its store is cleared. Chunks filled
    // by the cache's ReadColumn are loaded already, which is why an index without a file can still
    // serve them.
    if (chunk.byteSize == 0 || chunk.loaded) return true;
    if (!file) return false;
    try {
        chunk.data.resize(chunk.byteSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!file->ReadAt(chunk.position, chunk.data.data(), chunk.byteSize)) {
        chunk.data.clear();
        chunk.data.shrink_to_fit();
        return false;
    }
    chunk.loaded = true;
    return true;
}

void ZdffSampleStore::Clear() {
    // The description and the record size stay, so the store can be filled again; the samples, the
    // place in the source file and the chunks go.
    ZdffGuard guard(lock);
    records.clear();
    records.shrink_to_fit();
    count = 0;
    source = nullptr;
    position = 0;
    chunks.reset();
}

void ZdffSampleStore::Attach(const SampleRecordInfo* info) { Init(info, info ? uint32_t(info->totalSize) * 8 : 0); }

void ZdffSampleStore::Init(const SampleRecordInfo* info, uint32_t recordBits) {
    ZdffGuard guard(lock);
    Clear();
    // Only the pointer is kept, so the description must outlive the store. Clear comes first,
    // because old records would be cut up wrongly by the new record size.
    description = info;
    bits = recordBits;
}

uint64_t ZdffSampleStore::DataSize(uint32_t n) const {
    if (n == 0 || bits == 0) return 0;
    if (bits % 8 == 0) return uint64_t(n) * (bits / 8);
    // Records whose size is not whole bytes follow each other without gaps: 3 records of 13 bits
    // are 39 bits, and 38 / 8 + 1 gives 5 bytes.
    return (uint64_t(n) * bits - 1) / 8 + 1;
}

uint32_t ZdffSampleStore::Capacity() const {
    if (bits == 0) return 0;
    return uint32_t(std::min<uint64_t>(uint64_t(records.capacity()) * 8 / bits, UINT32_MAX));
}

void ZdffSampleStore::Reserve(uint32_t extra) {
    ZdffGuard guard(lock);
    if (chunks) return;
    try {
        records.reserve(DataSize(count + extra));
    } catch (const std::exception&) {
        // growing later may still succeed in smaller steps
    }
}

uint8_t* ZdffSampleStore::Grow(uint32_t n) {
    ZdffGuard guard(lock);
    // The new records are zeroed, and the pointer to the first of them holds only until the
    // records next change size. For a bit-packed store it is the byte in which the first new
    // record begins: after 3 records of 13 bits the fourth begins at bit 39, so in byte 4, whose
    // lower 7 bits still belong to the third.
    if (bits == 0 || uint64_t(count) + n > UINT32_MAX) return nullptr;
    const uint64_t before = DataSize(count);
    const uint64_t after = DataSize(count + n);
    try {
        records.resize(after, 0);
    } catch (const std::exception&) {
        return nullptr;
    }
    count += n;
    return records.data() + (bits % 8 == 0 ? before : (uint64_t(count - n) * bits) / 8);
}

bool ZdffSampleStore::Load() {
    ZdffGuard guard(lock);
    if (IsResident()) return true;
    if (!source) return false;
    const uint64_t size = DataSize(count);
    // ReadAt takes a 32-bit length, so a larger store is refused. After a failed read the records
    // are emptied again, so that zeros or half-read rows are not taken for samples.
    if (size > UINT32_MAX) return false;
    try {
        records.resize(size);
    } catch (const std::exception&) {
        return false;
    }
    if (!source->ReadAt(position, records.data(), uint32_t(size))) {
        records.clear();
        records.shrink_to_fit();
        return false;
    }
    return true;
}

void ZdffSampleStore::Unload() {
    ZdffGuard guard(lock);
    // Records go only when the source file can supply them again; appended samples have no source
    // and stay.
    if (source && !chunks && !records.empty()) {
        records.clear();
        records.shrink_to_fit();
    }
}

ZdffChunkIndex& ZdffSampleStore::CreateChunkIndex() {
    ZdffGuard guard(lock);
    // A store is either records or chunks. The read paths test for chunks first and AppendSamples
    // refuses a store that has them, so leftover records would only take up memory.
    records.clear();
    records.shrink_to_fit();
    chunks = std::make_unique<ZdffChunkIndex>();
    return *chunks;
}

bool ZdffSampleStore::LocateElement(uint32_t sample, uint32_t byteOffset, uint32_t descriptorIndex,
                                    const FieldLocator& l, ElementPlace& place) {
    if (chunks) {
        if (descriptorIndex >= chunks->chunks.size()) return false;
        ZdffChunk& chunk = chunks->chunks[descriptorIndex];
        if (!chunks->LoadChunk(chunk)) return false;
        place.locator = ColumnLocator(l);
        // In a column, descriptorIndex picks the chunk and byteOffset plays no part. A field of 3
        // elements of 4 bytes takes 12 bytes a sample, so sample 7 starts at byte 84 and the chunk
        // must hold at least 96. The size must also match the chunk's own, or field and column do
        // not belong together.
        const uint64_t per = uint64_t(place.locator.count) * place.locator.elementSize;
        if (per * 8 != chunk.bitsPerSample || (uint64_t(sample) + 1) * per > chunk.data.size()) return false;
        place.bytes = chunk.data.data() + sample * per;
        return true;
    }
    if (records.empty()) return false;
    // Bit-packed records have no byte address to give; the callers then work from the sample's bit
    // position.
    if (bits % 8 != 0) {
        place.packed = true;
        return true;
    }
    const uint64_t recordBytes = bits / 8;
    // Two kinds of callers meet here: a ZdffField passes byteOffset 0 and a locator counted from
    // the start of the whole record, a ZdffRecordRef passes the start of its part and a locator
    // counted within it. The sum must lie inside one record, and that record inside the bytes
    // held.
    if (byteOffset + l.byteOffset + uint64_t(FieldByteSize(l)) > recordBytes) return false;
    if ((uint64_t(sample) + 1) * recordBytes > records.size()) return false;
    place.locator = l;
    place.bytes = records.data() + sample * recordBytes + byteOffset;
    place.record = true;
    return true;
}

bool ZdffSampleStore::ReadElement(uint32_t sample, uint32_t byteOffset, uint32_t descriptorIndex,
                                  const FieldLocator& l, uint32_t element, ZtsValue& out) {
    if (sample >= count) return false;
    // A descriptor without any size stands for the sample's number, counted from 1: sample 0 reads
    // as 1. This needs no records, whereas the rest of the method expects them in memory already;
    // it can load a chunk but not records.
    if (l.elementSize == 0 && l.bitWidth == 0) {
        out = ValueOfType(l.type, uint64_t(sample) + 1);
        return true;
    }
    if (element >= l.count) return false;
    ElementPlace place;
    if (!LocateElement(sample, byteOffset, descriptorIndex, l, place)) return false;
    if (place.packed)
        return ExtractPackedElement(l, records.data(), records.size(), uint64_t(sample) * bits, element, out);
    return ReadFieldValue(place.locator, place.bytes, element, out, place.record);
}

bool ZdffSampleStore::WriteElement(uint32_t sample, uint32_t byteOffset, uint32_t descriptorIndex,
                                   const FieldLocator& l, uint32_t element, const ZtsValue& value) {
    // The sample number cannot be written. A value written to a column changes the chunk in
    // memory, not the cache file.
    if (sample >= count || (l.elementSize == 0 && l.bitWidth == 0) || element >= l.count) return false;
    ElementPlace place;
    if (!LocateElement(sample, byteOffset, descriptorIndex, l, place)) return false;
    if (place.packed)
        return InsertPackedElement(l, records.data(), records.size(), uint64_t(sample) * bits, element, value);
    return WriteFieldValue(place.locator, place.bytes, element, value, place.record);
}

// ---- ZdffField ----------------------------------------------------------------------------

ZtsValue ZdffField::GetValue(uint32_t sample, const char* units) {
    ZtsValue out;
    if (!descriptor || !BuildConversions(*descriptor, units, locator)) return out;
    ZdffGuard guard(store->lock);
    // Records brought in here stay in memory, unlike in ReadValues, so reading sample after sample
    // does not fetch the file each time. A failure gives an empty value, which looks the same as
    // missing data.
    if (!store->Load()) return out;
    if (!store->ReadElement(sample, 0, descriptorIndex, locator, elementIndex, out)) out = ZtsValue();
    return out;
}

bool ZdffField::ReadValues(uint32_t first, uint32_t count, const char* units, uint8_t type, void* destination,
                           uint8_t* fill) {
    if (!descriptor || !BuildConversions(*descriptor, units, locator)) return false;
    ZdffGuard guard(store->lock);
    if (uint64_t(first) + count > store->count) return false;
    ZtsConverter plan;
    SetupZtsConverter(locator, int32_t(elementIndex), int32_t(descriptorIndex), store->bits, type, plan);
    if (plan.elementBits == 0) {
        FillSampleNumbers(destination, first, count, type);
        if (fill) std::memcpy(fill, plan.noDataValue, 8);
        return true;
    }
    if (!plan.convertRun) return false;
    // Remembers whether the records were there before, so that those fetched only for this call
    // are released at the end.
    const bool resident = store->IsResident();
    if (!store->Load()) return false;
    bool ok = false;
    if (store->chunks) {
        if (descriptorIndex < store->chunks->chunks.size()) {
            ZdffChunk& chunk = store->chunks->chunks[descriptorIndex];
            if (store->chunks->LoadChunk(chunk)) {
                const uint32_t per = chunk.bitsPerSample;
                // The plan was made for whole records and must be fitted to the column: for
                // element 2 of a field with three 32-bit elements, the offset becomes 64 bits and
                // the step 96. The converter is chosen again because the choice depends on the
                // layout.
                WidenForColumn(plan);
                plan.bitOffset = plan.elementBits * plan.elementIndex;
                plan.strideBits = per;
                plan.convertRun = SelectRunConverter(plan);
                if (plan.convertRun && per % 8 == 0 && ZtsConverterFits(plan, per / 8) && uint64_t(first + count) * (per / 8) <= chunk.data.size()) {
                    plan.convertRun(chunk.data.data() + uint64_t(first) * (per / 8), destination, count, plan);
                    ok = true;
                }
            }
        }
    } else if (!store->records.empty() && store->bits % 8 == 0 && ZtsConverterFits(plan, store->bits / 8)) {
        plan.convertRun(store->records.data() + uint64_t(first) * (store->bits / 8), destination, count, plan);
        ok = true;
    } else if (count == 0) {
        ok = true;
    }
    if (ok && fill) std::memcpy(fill, plan.noDataValue, 8);
    if (!resident) store->Unload();
    return ok;
}

bool ZdffField::WriteValue(uint32_t sample, const char* units, const ZtsValue& value) {
    if (!descriptor || !BuildConversions(*descriptor, units, locator)) return false;
    ZdffGuard guard(store->lock);
    return store->WriteElement(sample, 0, descriptorIndex, locator, elementIndex, value);
}

// ---- ZdffRecordRef ------------------------------------------------------------------------

bool ZdffRecordRef::GetValue(ZtsValue& out, const char* name, int32_t element, const char* units) const {
    out = ZtsValue();
    if (!store || !description) return false;
    uint32_t index = 0;
    if (description->LookupField(name, index) != FieldLookup::Found) return false;
    FieldLocator l;
    if (!description->GetFieldLocator(index, units, l)) return false;
    ZdffGuard guard(store->lock);
    // A negative element is read as element 0. Adding descriptorBase turns the index within this
    // part into one over the whole record, which is how the column chunks are numbered.
    return store->ReadElement(sample, byteOffset, descriptorBase + index, l, uint32_t(std::max(element, 0)), out);
}

bool ZdffRecordRef::SetValue(const char* name, int32_t element, const char* units, const ZtsValue& value) const {
    if (!store || !description) return false;
    uint32_t index = 0;
    if (description->LookupField(name, index) != FieldLookup::Found) return false;
    FieldLocator l;
    if (!description->GetFieldLocator(index, units, l)) return false;
    ZdffGuard guard(store->lock);
    return store->WriteElement(sample, byteOffset, descriptorBase + index, l, uint32_t(std::max(element, 0)), value);
}

bool ZdffRecordRef::GetSubRecordById(uint16_t tableId, ZdffRecordRef& ref) const {
    if (!stream || !store || description != stream->main_) return false;
    // Sub-records lie behind the main record in list order, so sizes and field counts are summed
    // up to the wanted one. With a main record of 20 bytes and 6 fields and a first sub-record of
    // 8 bytes and 2 fields, the second starts at byte 28 and descriptor 8. Only the main part can
    // be asked; a sub-record has none of its own.
    uint32_t offset = stream->main_->recordSize;
    uint32_t base = stream->main_->fieldCount;
    for (const auto& sub : stream->fixed_) {
        if (sub->tableId == tableId) {
            ref = *this;
            ref.description = sub.get();
            ref.byteOffset = uint16_t(offset);
            ref.descriptorBase = uint16_t(base);
            return true;
        }
        offset += sub->recordSize;
        base += sub->fieldCount;
    }
    return false;
}

uint8_t* ZdffRecordRef::SubRecordBytes(uint16_t tableId, uint32_t& size) const {
    ZdffRecordRef sub;
    if (!GetSubRecordById(tableId, sub)) return nullptr;
    ZdffGuard guard(store->lock);
    const uint64_t recordBytes = store->bits / 8;
    size = sub.description->recordSize;
    // Bytes can be handed out only for whole-byte records in memory, so a store that reads from
    // column chunks gives null. The pointer is valid until the records change size; the lock is
    // released on return and does not protect it.
    if (store->bits % 8 != 0 || store->records.empty() || sub.byteOffset + uint64_t(size) > recordBytes ||
        (uint64_t(sample) + 1) * recordBytes > store->records.size())
        return nullptr;
    return store->records.data() + sample * recordBytes + sub.byteOffset;
}

bool ZdffRecordRef::OpenSubTable(uint16_t tableId, ZdffStream& view) const {
    if (!stream) return false;
    // A sub-table keeps its rows under the sample's number, so this record's sample index is
    // enough to find them. A record taken from a view has no stream and gets false.
    for (const auto& table : stream->subTables_)
        if (table->description.tableId == tableId) return table->OpenRows(sample, view);
    return false;
}

bool ZdffRecordRef::OpenSubTableAt(uint32_t index, ZdffStream& view) const {
    if (!stream || index >= stream->subTables_.size()) return false;
    return stream->subTables_[index]->OpenRows(sample, view);
}

bool ZdffRecordRef::OpenSubTableByName(const char* name, ZdffStream& view) const {
    const int32_t i = FindSubTable(name);
    return i >= 0 && OpenSubTableAt(uint32_t(i), view);
}

// Tells the record itself from its sub-records, which share the same store. Rows of a view carry
// no stream and so have neither sub-records nor sub-tables.
bool ZdffRecordRef::IsMainPart() const { return stream && store && description == stream->main_; }

int32_t ZdffRecordRef::FindField(const char* name) const {
    uint32_t index = 0;
    if (!description || description->LookupField(name, index) != FieldLookup::Found) return -1;
    return int32_t(index);
}

bool ZdffRecordRef::GetFieldRef(const char* name, ZdffFieldRef& field) const {
    const int32_t i = FindField(name);
    return i >= 0 && GetFieldRefAt(uint32_t(i), field);
}

bool ZdffRecordRef::GetFieldRefAt(uint32_t position, ZdffFieldRef& field) const {
    if (!store || !description || position >= description->fields.size()) return false;
    field.store = store;
    field.sample = sample;
    field.position = position;
    field.descriptorIndex = descriptorBase + position;
    field.description = description;
    field.byteOffset = byteOffset;
    return true;
}

uint32_t ZdffRecordRef::GetFieldCount() const {
    return description ? uint32_t(description->fields.size()) : 0;
}

const SampleField* ZdffRecordRef::GetDescriptor(uint32_t index) const {
    return description && index < description->fields.size() ? &description->fields[index]
                                                             : nullptr;
}

const uint8_t* ZdffRecordRef::GetRecordBytes(uint32_t& size) const {
    size = 0;
    if (!store || !description) return nullptr;
    ZdffGuard guard(store->lock);
    const uint64_t recordBytes = store->bits / 8;
    if (store->bits % 8 != 0 || store->records.empty() ||
        byteOffset + uint64_t(description->recordSize) > recordBytes ||
        (uint64_t(sample) + 1) * recordBytes > store->records.size())
        return nullptr;
    size = description->recordSize;
    return store->records.data() + sample * recordBytes + byteOffset;
}

uint32_t ZdffRecordRef::GetSubRecordCount() const {
    return IsMainPart() ? uint32_t(stream->fixed_.size()) : 0;
}

uint32_t ZdffRecordRef::GetSubTableCount() const {
    return IsMainPart() ? uint32_t(stream->subTables_.size()) : 0;
}

bool ZdffRecordRef::GetSubRecord(uint32_t index, ZdffRecordRef& ref) const {
    if (!IsMainPart() || index >= stream->fixed_.size()) return false;
    return GetSubRecordById(stream->fixed_[index]->tableId, ref);
}

bool ZdffRecordRef::GetSubRecordByName(const char* name, ZdffRecordRef& ref) const {
    const int32_t i = FindSubRecord(name);
    return i >= 0 && GetSubRecord(uint32_t(i), ref);
}

int32_t ZdffRecordRef::FindSubRecord(const char* name) const {
    return IsMainPart() ? stream->FindFixedSubRecord(name) : -1;
}

const char* ZdffRecordRef::GetSubRecordName(uint32_t index) const {
    return IsMainPart() && index < stream->fixed_.size() ? stream->fixed_[index]->recordName
                                                         : nullptr;
}

int32_t ZdffRecordRef::FindSubTable(const char* name) const {
    return stream ? stream->FindSubTable(name) : -1;
}

const char* ZdffRecordRef::GetSubTableName(uint32_t index) const {
    return stream && index < stream->subTables_.size()
               ? stream->subTables_[index]->description.recordName
               : nullptr;
}

// ---- ZdffFieldRef -------------------------------------------------------------------------

const SampleField* ZdffFieldRef::GetDescriptor() const {
    return description && position < description->fields.size() ? &description->fields[position]
                                                                : nullptr;
}

bool ZdffFieldRef::Locate(const char* units, FieldLocator& locator) const {
    return store && GetDescriptor() && description->GetFieldLocator(position, units, locator);
}

bool ZdffFieldRef::GetValue(ZtsValue& out, int32_t element, const char* units) const {
    out = ZtsValue();
    FieldLocator l;
    if (!Locate(units, l)) return false;
    ZdffGuard guard(store->lock);
    return store->ReadElement(sample, byteOffset, descriptorIndex, l, uint32_t(std::max(element, 0)), out);
}

bool ZdffFieldRef::SetValue(int32_t element, const char* units, const ZtsValue& value) const {
    FieldLocator l;
    if (!Locate(units, l)) return false;
    ZdffGuard guard(store->lock);
    return store->WriteElement(sample, byteOffset, descriptorIndex, l, uint32_t(std::max(element, 0)), value);
}

// ---- ZdffSubTable -------------------------------------------------------------------------

ZdffSubTable::ZdffSubTable(const SampleRecordInfo& info) : description(info) {
    bitsPerRow = uint32_t(description.recordSize) * 8;
    // A table whose only field is a bit field packs its rows without padding: one 12-bit element
    // makes rows of 12 bits, so two rows fill 3 bytes. ReadRow refuses a table whose rows are not
    // whole bytes.
    if (description.fields.size() == 1 && description.fields[0].bitWidth != 0)
        bitsPerRow = uint32_t(description.fields[0].bitWidth) * description.fields[0].count;
}

ZdffSubTable::~ZdffSubTable() { ClearStores(); }

void ZdffSubTable::ClearStores() {
    ZdffGuard guard(lock);
    stores.clear();
    stores.shrink_to_fit();
}

bool ZdffSubTable::AddStores(uint32_t n) {
    ZdffGuard guard(lock);
    // If memory runs out, the stores added so far remain; LoadIndex and the cache's
    // ReadSubTableIndex clear them, so that a table filled from an index is either whole or empty.
    try {
        for (uint32_t i = 0; i < n; ++i) {
            auto store = std::make_unique<ZdffSampleStore>();
            store->Init(&description, bitsPerRow);
            stores.push_back(std::move(store));
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void ZdffSubTable::RemoveStores(uint32_t first, uint32_t n) {
    ZdffGuard guard(lock);
    if (first >= stores.size()) return;
    const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(first) + n, stores.size()));
    stores.erase(stores.begin() + first, stores.begin() + end);
}

void ZdffSubTable::ReserveStores(uint32_t n) {
    ZdffGuard guard(lock);
    try {
        stores.reserve(stores.size() + n);
    } catch (const std::exception&) {
    }
}

bool ZdffSubTable::LoadIndex() {
    ZdffGuard guard(lock);
    // Stores that are present mean the index was read or samples were appended, so nothing is
    // fetched. Only places and row counts are read below; the rows come later through each store's
    // Load.
    if (!stores.empty()) return true;
    if (!indexFile) return false;
    if (indexEntries == 0) return true;
    if (indexEntries > 357913941u) return false;
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(size_t(indexEntries) * 12);
    } catch (const std::exception&) {
        return false;
    }
    if (!indexFile->ReadAt(indexPosition, buffer.data(), uint32_t(buffer.size()))) return false;
    if (!AddStores(indexEntries)) {
        stores.clear();
        return false;
    }
    for (uint32_t i = 0; i < indexEntries; ++i) {
        const uint8_t* e = buffer.data() + size_t(i) * 12;
        ZdffSampleStore& s = *stores[i];
        s.position = uint64_t(GetLe32(e)) | (uint64_t(GetLe32(e + 4)) << 32);
        s.count = GetLe32(e + 8);
        s.source = indexSource;
    }
    return true;
}

uint32_t ZdffSubTable::MaxRows(uint32_t first, uint32_t n) {
    ZdffGuard guard(lock);
    if (uint64_t(first) + n > stores.size()) return 0;
    uint32_t rows = 0;
    for (uint32_t i = first; i < first + n; ++i) rows = std::max(rows, stores[i]->count);
    return rows;
}

void ZdffSubTable::SetIndex(ZdffSourceFile* source, ZdffColumnCache* file, uint64_t position, uint32_t entries) {
    ZdffGuard guard(lock);
    indexSource = source;
    indexFile = file;
    indexPosition = position;
    indexEntries = entries;
}

uint32_t ZdffSubTable::GetEntryCount() {
    ZdffGuard guard(lock);
    if (stores.empty() && indexFile) return indexEntries;
    return uint32_t(stores.size());
}

bool ZdffSubTable::OpenRows(uint32_t sample, ZdffStream& view) {
    ZdffGuard guard(lock);
    if (sample >= stores.size() && (!LoadIndex() || sample >= stores.size())) return false;
    if (!view.owning_ && view.main_ == &description && !view.fields_.empty() && !description.fields.empty() &&
        view.fields_.front().descriptor == &description.fields.front()) {
        // Already a view of this sub-table: only the rows change (the loader and the
        // capture open one sub-table per sample and table).
        view.store_ = stores[sample].get();
        for (ZdffField& f : view.fields_) f.store = view.store_;
        return true;
    }
    // Reset leaves the stream marked as an owner, so owning_ is cleared after it. Left true, the
    // view would act like a data set's stream: GetSample would give its rows a stream, and
    // RemoveSamples would accept them. The view points into this table and becomes invalid when
    // the table's stores are cleared or removed.
    view.Reset();
    view.store_ = stores[sample].get();
    view.owning_ = false;
    view.main_ = &description;
    view.AddFields(&description, 0, 0);
    return true;
}

bool ZdffSubTable::MakeReadPlan(const char* name, int32_t element, const char* units, uint8_t type,
                                ZtsConverter& plan) const {
    uint32_t index = 0;
    if (description.LookupField(name, index) != FieldLookup::Found) return false;
    const SampleField& f = description.fields[index];
    if (ZtsKindOf(f.type) == kZtsString || ZtsKindOf(f.type) == kZtsFixedString) return false;
    FieldLocator l;
    if (!description.GetFieldLocator(index, nullptr, l) || !BuildConversions(f, units, l)) return false;
    SetupZtsConverter(l, element, int32_t(index), bitsPerRow, type, plan);
    // For rows of whole bytes the plan must stay within one row, since ReadColumn later runs its
    // converter over the raw rows without testing this again.
    return bitsPerRow % 8 != 0 || ZtsConverterFits(plan, bitsPerRow / 8);
}

bool ZdffSubTable::ReadColumn(const ZtsConverter& plan, uint32_t first, uint32_t count, uint32_t maxRows,
                              const uint8_t* selection, void* destination) {
    ZdffGuard guard(lock);
    if (stores.empty()) LoadIndex();
    if (uint64_t(first) + count > stores.size()) return false;
    const uint32_t size = ZtsConverterValueSize(plan.targetType);
    if (size == 0) return false;
    // Each sample gets a block of maxRows rows whatever it holds, so sample i starts at i *
    // maxRows * perRow. With doubles, one element and maxRows 4, a block is 32 bytes; a sample of
    // 2 rows fills 16 and the other 16 get the plan's no-data value.
    const uint32_t perRow = plan.elementCount * size;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i, out += uint64_t(maxRows) * perRow) {
        // The output pointer still moves on, so an unselected sample leaves its block as the
        // caller prepared it.
        if (selection && selection[i] == 0) continue;
        if (plan.elementBits == 0) {
            FillSampleNumbers(out, 0, maxRows, plan.targetType);
            continue;
        }
        ZdffSampleStore& s = *stores[first + i];
        ZdffGuard storeGuard(s.lock);
        const bool resident = s.IsResident();
        uint32_t rows = 0;
        if (plan.convertRun && s.Load() && !s.records.empty()) {
            rows = std::min(s.count, maxRows);
            if (s.records.size() < s.DataSize(rows)) rows = 0;
            if (rows) plan.convertRun(s.records.data(), out, rows, plan);
        }
        for (uint32_t r = rows; r < maxRows; ++r)
            for (uint32_t e = 0; e < plan.elementCount; ++e)
                std::memcpy(out + uint64_t(r) * perRow + e * size, plan.noDataValue, size);
        if (!resident) s.Unload();
    }
    return true;
}

bool ZdffSubTable::ReadValues(const char* name, const char* units, uint32_t first, uint32_t count,
                              uint32_t maxRows, uint8_t type, void* destination) {
    uint32_t index = 0;
    FieldLocator l;
    if (description.LookupField(name, index) != FieldLookup::Found ||
        !description.GetFieldLocator(index, units, l))
        return false;
    const uint32_t size = ZtsConverterValueSize(type);
    if (size == 0) return false;
    ZdffGuard guard(lock);
    if (stores.empty()) LoadIndex();
    if (uint64_t(first) + count > stores.size()) return false;
    const uint64_t perRow = uint64_t(l.count) * size;
    const bool numbered = l.elementSize == 0 && l.bitWidth == 0;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i, out += maxRows * perRow) {
        if (numbered) {
            for (uint32_t r = 0; r < maxRows; ++r)
                FillValue(out + r * perRow, r + 1, l.count, type);
            continue;
        }
        ZdffSampleStore& s = *stores[first + i];
        ZdffGuard storeGuard(s.lock);
        const bool resident = s.IsResident();
        const uint32_t rows = s.Load() ? std::min(s.count, maxRows) : 0;
        // Values go one at a time through ReadElement, which also reads the bit-packed rows that
        // ReadRow refuses. One that cannot be read or written becomes zero bytes.
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t e = 0; e < l.count; ++e) {
                uint8_t* place = out + r * perRow + e * size;
                ZtsValue v;
                if (!s.ReadElement(r, 0, index, l, e, v) ||
                    !WriteZtsValue(place, size, type, uint16_t(size), v))
                    std::memset(place, 0, size);
            }
        }
        // Rows the sample does not have are set to zero for kZtsDouble only; for another type
        // their bytes stay as the caller passed them.
        if (type == kZtsDouble) {
            const double zero = 0.0;
            for (uint64_t k = uint64_t(rows) * l.count; k < uint64_t(maxRows) * l.count; ++k)
                std::memcpy(out + k * size, &zero, size);
        }
        if (!resident) s.Unload();
    }
    return true;
}

bool ZdffSubTable::ReadRow(const ZtsConverter& plan, uint32_t row, uint32_t first, uint32_t count, void* destination) {
    ZdffGuard guard(lock);
    if (stores.empty()) LoadIndex();
    if (uint64_t(first) + count > stores.size() || bitsPerRow % 8 != 0) return false;
    const uint32_t size = ZtsConverterValueSize(plan.targetType);
    if (size == 0) return false;
    const uint32_t perSample = plan.elementCount * size;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i, out += perSample) {
        if (plan.elementBits == 0) {
            FillValue(out, row + 1, plan.elementCount, plan.targetType);
            continue;
        }
        ZdffSampleStore& s = *stores[first + i];
        ZdffGuard storeGuard(s.lock);
        const bool resident = s.IsResident();
        // The same row number is taken from sample after sample, giving one tightly packed entry
        // each. The row is tested against the count before Load, so a sample too short for it
        // costs no file access and yields zeros.
        if (plan.convertRun && row < s.count && s.Load() && s.records.size() >= s.DataSize(row + 1)) {
            plan.convertRun(s.records.data() + uint64_t(row) * (bitsPerRow / 8), out, 1, plan);
        } else {
            std::memset(out, 0, perSample);
        }
        if (!resident) s.Unload();
    }
    return true;
}

// ---- ZdffStream ---------------------------------------------------------------------------

ZdffStream::~ZdffStream() { Reset(); }

void ZdffStream::ClearViewTarget() {
    store_ = nullptr;
    main_ = nullptr;
    fields_.clear();
}

void ZdffStream::Reset() {
    for (auto& table : subTables_) table->ClearStores();
    // A view owns neither store nor descriptions, so for it only the borrowed pointers are
    // dropped. For an owner, the store goes before the main description it points to. Either way
    // the stream ends as an empty owner, ready for SetMainRecord.
    if (owning_) {
        if (ownedStore_) ownedStore_->Clear();
        ownedStore_.reset();
        subTables_.clear();
        ownedMain_.reset();
        fixed_.clear();
    }
    ClearViewTarget();
    owning_ = true;
}

void ZdffStream::SetMainRecord(const SampleRecordInfo& info) {
    Reset();
    // The fields and the store point into this copy, so the caller's description may go away
    // afterwards.
    ownedMain_ = std::make_unique<SampleRecordInfo>(info);
    main_ = ownedMain_.get();
    ownedStore_ = std::make_unique<ZdffSampleStore>();
    ownedStore_->Attach(main_);
    store_ = ownedStore_.get();
    owning_ = true;
    fields_.clear();
    AddFields(main_, 0, 0);
}

void ZdffStream::Build(const SampleInfo& info) {
    SetMainRecord(info.main);
    for (const SampleRecordInfo& sub : info.fixedRecords) AddFixedSubRecord(sub);
    for (const SampleRecordInfo& sub : info.tables) {
        // A table with flag 0x40 is part of each main record, not a list of rows. The store's
        // record size came from the main description's totalSize alone, so it is widened here: 24
        // bytes and a table of 8 make 256 bits. This has to happen before samples are appended,
        // since it sets where each sample starts.
        if (sub.flags & 0x40) {
            AddFixedSubRecord(sub);
            store_->bits += uint32_t(sub.recordSize) * 8;
        } else {
            AddSubTable(sub);
        }
    }
}

void ZdffStream::AddFixedSubRecord(const SampleRecordInfo& info) {
    fixed_.push_back(std::make_unique<SampleRecordInfo>(info));
    uint32_t offset = 0, base = 0;
    // The part starts where the last field ends: a last field at byte 16 with 2 elements of 4
    // bytes puts it at 24, and a last descriptor index of 5 makes its first one 6.
    // GetSubRecordById works out the same place from recordSize and fieldCount, so the
    // descriptions must agree on both.
    if (!fields_.empty()) {
        const ZdffField& last = fields_.back();
        offset = last.locator.byteOffset + FieldByteSize(last.locator);
        base = last.descriptorIndex + 1;
    } else if (main_) {
        // a main description without field entries: place the part behind it
        offset = main_->recordSize;
        base = main_->fieldCount;
    }
    AddFields(fixed_.back().get(), offset, base);
}

void ZdffStream::AddSubTable(const SampleRecordInfo& info) { subTables_.push_back(std::make_unique<ZdffSubTable>(info)); }

void ZdffStream::AddFields(const SampleRecordInfo* info, uint32_t a, uint32_t b) {
    // a is the byte at which the part starts in the record, b the index of its first descriptor,
    // and c the same place as a in bits. Each element gets an entry of its own, but the entries of
    // one field share name and locator and differ only in elementIndex, which is why FindField and
    // SaveColumn can use the first.
    uint32_t c = a * 8;
    const bool prefixed = (info->flags & 0xC0) != 0;
    for (uint32_t i = 0; i < info->fields.size(); ++i) {
        const SampleField& f = info->fields[i];
        // Fields of a part flagged 0x40 or 0x80 carry its name, so Speed in a record named Nav is
        // found as Nav.Speed and is kept apart from a main field called Speed.
        std::string name = prefixed ? std::string(info->recordName) + "." + f.Name() : std::string(f.Name());
        for (uint32_t j = 0; j < f.count; ++j) {
            ZdffField entry;
            entry.store = store_;
            entry.descriptor = &f;
            entry.elementIndex = j;
            entry.descriptorIndex = b + i;
            entry.locator = FieldLocator{i, a, c, f.elementSize, f.count, f.bitWidth, f.type, f.fill, f.scale,
                                         ZtsUnitConversion(), ZtsUnitConversion()};
            entry.owner = info;
            entry.name = name;
            fields_.push_back(std::move(entry));
        }
        a += f.ByteSize();
        c += f.BitSize();
    }
    fields_.shrink_to_fit();
}

uint32_t ZdffStream::GetSampleCount() const {
    if (!store_) return 0;
    ZdffGuard guard(store_->lock);
    return store_->count;
}

int32_t ZdffStream::FindSubTable(const char* name) const {
    for (size_t i = 0; i < subTables_.size(); ++i)
        if (NamesEqual(subTables_[i]->description.recordName, name)) return int32_t(i);
    return -1;
}

ZdffSubTable* ZdffStream::FindSubTableById(uint16_t id) const {
    for (const auto& t : subTables_)
        if (t->description.tableId == id) return t.get();
    return nullptr;
}

int32_t ZdffStream::FindFixedSubRecord(const char* name) const {
    for (size_t i = 0; i < fixed_.size(); ++i)
        if (NamesEqual(fixed_[i]->recordName, name)) return int32_t(i);
    return -1;
}

const char* ZdffStream::GetSubTableName(uint32_t i) const {
    return i < subTables_.size() ? subTables_[i]->description.recordName : nullptr;
}

const char* ZdffStream::GetFixedSubRecordName(uint32_t i) const {
    return i < fixed_.size() ? fixed_[i]->recordName : nullptr;
}

const SampleRecordInfo* ZdffStream::FindFixedSubRecordById(uint16_t id) const {
    for (const auto& info : fixed_)
        if (info->tableId == id) return info.get();
    return nullptr;
}

bool ZdffStream::AppendSamples(const void* data, uint32_t n, uint32_t byteCount) {
    if (!store_) return false;
    ZdffGuard guard(store_->lock);
    ZdffSampleStore& s = *store_;
    if (s.bits == 0 || s.chunks) return false;
    if (s.bits % 8 != 0) {
        // Packed rows need an explicit n, since a byte count does not say how many there are: 2
        // bytes can be two rows of 5 bits or three.
        if (n == 0 || byteCount > s.DataSize(n)) return false;
        uint8_t* at = s.Grow(n);
        if (!at) return false;
        if (s.count != n) {
            // rows of a bit-packed store arrive for one sample in one append
            s.count -= n;
            s.records.resize(s.DataSize(s.count));
            return false;
        }
        if (byteCount) std::memcpy(at, data, byteCount);
        return true;
    }
    const uint32_t recordBytes = s.bits / 8;
    if (n == 0) {
        n = byteCount / recordBytes;  // whole records only: a partial tail is dropped
        byteCount = n * recordBytes;
    }
    // More bytes than n records hold are refused. Fewer are accepted, and the rest of the new
    // records keeps the zeros Grow put there.
    if (n == 0 || uint64_t(byteCount) > uint64_t(n) * recordBytes) return false;
    if (owning_ && s.Capacity() < uint64_t(s.count) + n) {
        const uint32_t c = s.count;
        // Room is made in steps that grow with the stream: one with 150 samples reserves 1000
        // more, one with 10000 or more reserves 20000. Views are left out, because a sub-table has
        // a store per sample and each would carry the spare room.
        const uint32_t step = c < 20 ? 20 : c < 100 ? 100 : c < 1000 ? 1000 : c < 10000 ? 10000 : 20000;
        Reserve(std::max(step, n));
    }
    uint8_t* at = s.Grow(n);
    if (!at) return false;
    const uint32_t copy = std::min<uint32_t>(byteCount, n * recordBytes);
    if (copy) std::memcpy(at, data, copy);
    // A new sample needs a row store in every sub-table, even an empty one, or the numbering of
    // samples and stores would drift apart.
    for (auto& table : subTables_)
        if (!table->AddStores(n)) return false;
    return true;
}

bool ZdffStream::AppendEmptySamples(uint32_t n) {
    if (!store_) return false;
    ZdffGuard guard(store_->lock);
    if (owning_ && store_->Capacity() < uint64_t(store_->count) + n) Reserve(std::max<uint32_t>(n, 8192));
    if (!store_->Grow(n)) return false;
    for (auto& table : subTables_)
        if (!table->AddStores(n)) return false;
    return true;
}

void ZdffStream::Reserve(uint32_t n) {
    if (!store_) return;
    ZdffGuard guard(store_->lock);
    store_->Reserve(n);
    for (auto& table : subTables_) table->ReserveStores(n);
}

bool ZdffStream::RemoveSamples(uint32_t first, uint32_t n) {
    if (!owning_) return false;
    if (n == 0) return true;
    if (!store_) return false;
    ZdffGuard guard(store_->lock);
    ZdffSampleStore& s = *store_;
    // Records are erased as whole bytes, which column chunks and bit-packed records do not allow.
    // n is then cut to what exists: with 10 samples, first 8 and n 5 remove 2. The sub-tables drop
    // the same range, so their stores still match the samples.
    if (first >= s.count || s.chunks || s.bits % 8 != 0) return false;
    n = std::min(n, s.count - first);
    const size_t recordBytes = s.bits / 8;
    if (!s.records.empty())
        s.records.erase(s.records.begin() + ptrdiff_t(first * recordBytes),
                        s.records.begin() + ptrdiff_t((first + n) * recordBytes));
    s.count -= n;
    for (auto& table : subTables_) table->RemoveStores(first, n);
    return true;
}

void ZdffStream::Compact() {
    if (!store_) return;
    ZdffGuard guard(store_->lock);
    store_->records.shrink_to_fit();
    for (auto& table : subTables_) {
        ZdffGuard tableGuard(table->lock);
        table->stores.shrink_to_fit();
    }
}

bool ZdffStream::GetSample(uint32_t i, ZdffRecordRef& ref) {
    if (!store_) return false;
    ZdffGuard guard(store_->lock);
    if (i >= store_->count || !store_->Load()) return false;
    // The reference holds a sample number, not an address, so it survives growth of the records,
    // but after a removal it may name a different sample. A view passes no stream, because its
    // rows have no sub-tables.
    ref = ZdffRecordRef{owning_ ? this : nullptr, store_, main_, 0, 0, i};
    return true;
}

bool ZdffStream::GetLastSample(ZdffRecordRef& ref) {
    if (!store_) return false;
    ZdffGuard guard(store_->lock);
    if (store_->count == 0 || store_->records.empty()) return false;
    ref = ZdffRecordRef{owning_ ? this : nullptr, store_, main_, 0, 0, store_->count - 1};
    return true;
}

bool ZdffStream::SetFileSource(ZdffSourceFile* source, uint64_t position, uint32_t count) {
    // Only a view takes a place in the file: its store belongs to a sub-table, whose rows Load can
    // fetch later and Unload drop again.
    if (owning_ || !store_) return false;
    ZdffGuard guard(store_->lock);
    store_->records.clear();
    store_->records.shrink_to_fit();
    store_->source = source;
    store_->position = position;
    store_->count = count;
    return true;
}

void ZdffStream::GetStorageSize(uint64_t& data, uint64_t& bookkeeping) const {
    data = 0;
    bookkeeping = sizeof(*this) + fields_.capacity() * sizeof(ZdffField);
    if (!store_) return;
    ZdffGuard guard(store_->lock);
    data += store_->records.size();
    if (store_->chunks)
        for (const ZdffChunk& c : store_->chunks->chunks) {
            data += c.data.size();
            bookkeeping += sizeof(ZdffChunk);
        }
    for (const auto& t : subTables_) {
        uint64_t rows = 0, tableBookkeeping = 0;
        t->GetStorageSize(rows, tableBookkeeping);
        data += rows;
        bookkeeping += tableBookkeeping;
    }
}

void ZdffSubTable::GetStorageSize(uint64_t& data, uint64_t& bookkeeping) {
    ZdffGuard guard(lock);
    data = 0;
    bookkeeping = sizeof(ZdffSubTable) + stores.capacity() * (sizeof(void*) + sizeof(ZdffSampleStore));
    for (const auto& s : stores) data += s->records.size();
}

int32_t ZdffStream::FindField(const char* name, int32_t offset) const {
    for (size_t i = 0; i < fields_.size(); ++i) {
        // Only the first element's entry is compared, and offset is added to its index: with
        // offset 2, a field at entry 4 answers 6, its third element. The caller keeps offset below
        // the field's element count, since it is not checked here.
        if (fields_[i].elementIndex != 0) continue;
        if (NamesEqual(fields_[i].name.c_str(), name)) return int32_t(i) + offset;
    }
    return -1;
}

ZdffField* ZdffStream::FindFieldEntry(const char* name, int32_t offset) {
    if (store_) {
        ZdffGuard guard(store_->lock);
        const int32_t i = FindField(name, offset);
        return i >= 0 ? GetField(uint32_t(i)) : nullptr;
    }
    return nullptr;
}

bool ZdffStream::MakeReadPlan(const char* name, int32_t element, const char* units, uint8_t type,
                              ZtsConverter& plan) {
    const int32_t i = FindField(name, 0);
    if (i < 0 || !store_) return false;
    ZdffField& f = fields_[size_t(i)];
    const uint8_t kind = ZtsKindOf(f.locator.type);
    if (kind == kZtsString || kind == kZtsFixedString) return false;
    if (!BuildConversions(*f.descriptor, units, f.locator)) return false;
    if (element >= int32_t(f.locator.count)) return false;
    SetupZtsConverter(f.locator, element, int32_t(f.descriptorIndex), store_->bits, type, plan);
    return store_->bits % 8 != 0 || ZtsConverterFits(plan, store_->bits / 8);
}

bool ZdffStream::ReadColumn(const ZtsConverter& plan, uint32_t first, uint32_t count, void* destination) {
    if (!store_) return false;
    ZdffGuard guard(store_->lock);
    ZdffSampleStore& s = *store_;
    if (uint64_t(first) + count > s.count) return false;
    if (plan.elementBits == 0) {
        FillSampleNumbers(destination, first, count, plan.targetType);
        return true;
    }
    if (!plan.convertRun) return false;
    if (count == 0) return true;
    if (s.chunks) {
        const uint32_t d = uint32_t(plan.sourceIndex);
        if (d >= s.chunks->chunks.size()) return false;
        ZdffChunk& chunk = s.chunks->chunks[d];
        if (!s.chunks->LoadChunk(chunk)) return false;
        // The caller's plan stays as it is; a copy is fitted to the column, whose step is one
        // field instead of one record. The same plan therefore works whether the samples are held
        // as records or as chunks.
        ZtsConverter run = plan;
        WidenForColumn(run);
        run.strideBits = chunk.bitsPerSample;
        run.bitOffset = run.elementIndex * run.elementBits;
        if (run.strideBits % 8 != 0 || !ZtsConverterFits(run, run.strideBits / 8) ||
            uint64_t(first + count) * (run.strideBits / 8) > chunk.data.size())
            return false;
        run.convertRun = SelectRunConverter(run);  // the layout changed: maybe a block copy now
        if (!run.convertRun) return false;
        run.convertRun(chunk.data.data() + uint64_t(first) * (run.strideBits / 8), destination, count, run);
        return true;
    }
    // The plan must have been made for this record size: another stride would step through the
    // records out of line. Records are not loaded here, so a store without them in memory is
    // refused too.
    if (s.bits % 8 != 0 || plan.strideBits != s.bits || s.records.size() < s.DataSize(first + count) ||
        !ZtsConverterFits(plan, s.bits / 8))
        return false;
    plan.convertRun(s.records.data() + uint64_t(first) * (s.bits / 8), destination, count, plan);
    return true;
}

bool ZdffStream::ReadValuesByName(const char* name, int32_t element, const char* units, uint32_t first,
                                  uint32_t count, uint8_t type, void* destination) {
    if (!store_) return false;
    ZdffGuard guard(store_->lock);
    const int32_t i = FindField(name, 0);
    if (i < 0) return false;
    ZdffField& f = fields_[size_t(i)];
    if (!BuildConversions(*f.descriptor, units, f.locator)) return false;
    const uint32_t size = ZtsConverterValueSize(type);
    if (uint64_t(first) + count > store_->count) return false;
    // A negative element means the whole field, written sample by sample: 2 samples of 3 four-byte
    // elements fill 24 bytes, the first sample's three values in front. A value that cannot be
    // read is passed on as an empty one.
    const uint32_t from = element < 0 ? 0 : uint32_t(element);
    const uint32_t to = element < 0 ? f.locator.count : from + 1;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint32_t n = first; n < first + count; ++n) {
        for (uint32_t e = from; e < to; ++e, out += size) {
            ZtsValue v;
            if (!store_->ReadElement(n, 0, f.descriptorIndex, f.locator, e, v)) v = ZtsValue();
            if (!WriteZtsValue(out, size, type, uint16_t(size), v)) break;
        }
    }
    return true;
}

// ---- ZdffDataSet --------------------------------------------------------------------------

ZdffDataSet::ZdffDataSet() : cache_(std::make_unique<ZdffColumnCache>()) {}

ZdffDataSet::~ZdffDataSet() {
    // The streams go first, because their stores may still point to source_ and cache_.
    RemoveAllStreams();
    ZdffGuard guard(lock_);
    source_.Close();
    cache_->Close();
}

uint16_t ZdffDataSet::GetStreamCount() {
    ZdffGuard guard(lock_);
    // Cut to the largest 16-bit value: 70000 streams would otherwise be reported as 4464.
    return uint16_t(std::min<size_t>(streams_.size(), 0xFFFF));
}

ZdffStream* ZdffDataSet::GetStream(uint32_t index) {
    ZdffGuard guard(lock_);
    const uint16_t i = uint16_t(index);
    return i < streams_.size() ? streams_[i].get() : nullptr;
}

int32_t ZdffDataSet::FindStream(const char* name) {
    ZdffGuard guard(lock_);
    for (size_t i = 0; i < streams_.size(); ++i)
        if (streams_[i]->MainDescription() && NamesEqual(streams_[i]->MainDescription()->recordName, name))
            return int32_t(i);
    return -1;
}

int32_t ZdffDataSet::FindStreamById(uint16_t tableId) {
    ZdffGuard guard(lock_);
    for (size_t i = 0; i < streams_.size(); ++i)
        if (streams_[i]->MainDescription() && streams_[i]->MainDescription()->tableId == tableId) return int32_t(i);
    return -1;
}

ZdffStream* ZdffDataSet::GetStreamById(uint16_t tableId) {
    ZdffGuard guard(lock_);
    const int32_t i = FindStreamById(tableId);
    return i >= 0 ? streams_[size_t(i)].get() : nullptr;
}

ZdffStream* ZdffDataSet::AddStream(const SampleRecordInfo& info) {
    // The stream is built before the lock is taken, so other threads wait only for the push. The
    // pointer returned stays valid when further streams are added, because the list holds
    // pointers; it ends with RemoveAllStreams.
    auto stream = std::make_unique<ZdffStream>();
    stream->SetMainRecord(info);
    ZdffGuard guard(lock_);
    streams_.push_back(std::move(stream));
    return streams_.back().get();
}

ZdffStream* ZdffDataSet::AddStreamFromSampleInfo(const SampleInfo& info) {
    auto stream = std::make_unique<ZdffStream>();
    stream->Build(info);
    ZdffGuard guard(lock_);
    streams_.push_back(std::move(stream));
    return streams_.back().get();
}

void ZdffDataSet::BuildStreams() {
    ZdffGuard guard(lock_);
    RemoveAllStreams();
    for (const SampleStream& entry : identity_.streams) AddStreamFromSampleInfo(entry.info);
    state_ = kStreamsBuilt;
}

void ZdffDataSet::RemoveAllStreams() {
    ZdffGuard guard(lock_);
    streams_.clear();
    notes_.clear();
}

void ZdffDataSet::ClearSamples() {
    ZdffGuard guard(lock_);
    for (auto& stream : streams_) {
        ZdffSampleStore* s = stream->Store();
        if (s) {
            ZdffGuard storeGuard(s->lock);
            // The bit count is kept and passed on rather than derived again with Attach, since
            // Build may have widened it beyond the main description's totalSize. The streams and
            // their fields stay, so new samples can follow at once.
            const uint32_t bits = s->bits;
            const SampleRecordInfo* d = s->description;
            s->Init(d, bits);
        }
        for (uint32_t t = 0; t < stream->GetSubTableCount(); ++t) stream->GetSubTable(t)->ClearStores();
    }
    notes_.clear();
}

void ZdffDataSet::UnloadAll() { ClearSamples(); }

void ZdffDataSet::Compact() {
    ZdffGuard guard(lock_);
    for (auto& stream : streams_) stream->Compact();
    identity_.Compact();
    notes_.shrink_to_fit();
}

void ZdffDataSet::Clear() {
    RemoveAllStreams();
    ZdffGuard guard(lock_);
    source_.Close();
    cache_->Close();
    identity_.ClearLists();
    state_ = kEmpty;
}

void ZdffDataSet::SetState(int state) {
    ZdffGuard guard(lock_);
    state_ = state;
}

int ZdffDataSet::GetState() {
    ZdffGuard guard(lock_);
    return state_;
}

bool ZdffDataSet::OpenSourceFile(const std::string& path, uint32_t bufferSize) {
    ZdffGuard guard(lock_);
    return source_.Open(path, bufferSize);
}

void ZdffDataSet::AddTextNote(uint32_t first, uint32_t second, const char* text, uint32_t length) {
    ZdffTextNote note;
    note.first = first;
    note.second = second;
    if (text && length) {
        // The text ends at length or at its first zero byte, so it need not be terminated: 8 bytes
        // starting with abc and a zero give 3 characters. hasText tells a note with empty text
        // from one that was given none.
        note.text.assign(text, strnlen(text, length));
        note.hasText = true;
    }
    ZdffGuard guard(lock_);
    notes_.push_back(std::move(note));
}

}  // namespace tessaro
