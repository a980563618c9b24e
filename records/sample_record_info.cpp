/*
 * Describes binary records field by field and uses those descriptions to read and write values
 * inside raw record bytes. A SampleRecordInfo is built with Begin and the Add methods, or parsed
 * from stored bytes; a name or index lookup then yields a FieldLocator with offsets, type and unit
 * conversions. ReadFieldValue and WriteFieldValue work from that locator alone, for whole elements
 * as well as for bit-packed ones. SampleInfo groups a main description with two lists of
 * sub-descriptions and stores them as one length-prefixed block, which Read takes back in the
 * order Write produced it.
 */
#include "records/sample_record_info.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "records/sample_tables.h"
#include "records/zdff_bytes.h"
#include "records/zts_binary.h"

namespace tessaro {

namespace {

// Zeroing the whole field first keeps it terminated and leaves no stray bytes to be serialized or
// compared. Longer text is cut: a 20-byte field keeps 19 characters. Null gives an empty text.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
    std::memset(field, 0, N);
    if (text) std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

// Copies a stored fixed-width text, keeping the last byte a NUL.
template <size_t N>
void LoadText(char (&field)[N], const uint8_t* in) {
    std::memcpy(field, in, N);
    field[N - 1] = 0;
}

// The kind is the low five bits of the type byte; the upper three are ignored here and in the
// other kind tests.
bool IsSignedKind(uint8_t type) {
    const uint8_t k = type & 0x1F;
    return k == kZtsChar || k == kZtsShort || k == kZtsLong || k == kZtsInt64;
}

// Depends on the numeric order of the type constants: each code from kZtsChar through kZtsQword
// counts as an integer, and Time64 is added separately.
bool IsIntegerKind(uint8_t type) {
    const uint8_t k = type & 0x1F;
    return (k >= kZtsChar && k <= kZtsQword) || k == kZtsTime64;
}

// With addFieldOffset the pointer is the start of the record; without it, the caller has already
// advanced to the field. The bit offset is cut to a whole byte.
const uint8_t* ElementStart(const FieldLocator& l, const uint8_t* record, uint32_t index, bool addFieldOffset) {
    return record + size_t(index) * l.elementSize + (addFieldOffset ? l.bitOffset / 8 : 0);
}

// Example: element 2 of a 12-bit field that starts at bit 32 begins at bit 2 * 12 + 32 = 56. The
// product is formed in 64 bits so that a large index cannot wrap.
uint64_t BitPosition(const FieldLocator& l, uint32_t index, bool addFieldOffset) {
    return uint64_t(index) * l.bitWidth + (addFieldOffset ? l.bitOffset : 0);
}

// A packed element that can be reached: at most 32 bits (it stands as a 32-bit
// integer), and all its bits inside the (count x width) / 8 bytes of its field, so that
// an odd description never makes an access read or change a neighbour's bytes.
bool PackedElementInside(const FieldLocator& l, uint32_t index, bool addFieldOffset) {
    if (l.bitWidth > 32) return false;
    const uint64_t fieldStart = addFieldOffset ? l.byteOffset : 0;
    // The byte length is rounded down before it is turned back into bits. Four 12-bit elements
    // fill 6 bytes, so the last one ends at bit 48 and passes; with three, the field has 4 bytes
    // and the element ending at bit 36 is refused.
    const uint64_t fieldEnd = (fieldStart + uint64_t(l.count) * l.bitWidth / 8) * 8;
    return BitPosition(l, index, addFieldOffset) + l.bitWidth <= fieldEnd;
}

// Little-endian integer of 1, 2, 4 or 8 bytes, sign-extended for the signed kinds.
int64_t LoadInteger(const uint8_t* p, uint8_t size, bool isSigned) {
    uint64_t v = 0;
    for (uint8_t i = 0; i < size && i < 8; ++i) v |= uint64_t(p[i]) << (8 * i);
    if (isSigned && size < 8) {
        // Flipping the sign bit and subtracting it extends the sign: for the byte 0xFF, 255 ^ 128
        // = 127 and 127 - 128 = -1. A signed load needs a size of at least 1, or the shift count
        // would be negative.
        const uint64_t sign = uint64_t(1) << (8 * size - 1);
        v = (v ^ sign) - sign;
    }
    return int64_t(v);
}

}  // namespace

// Gives 0 for kinds without a fixed width, fixed strings included; their size has to come from the
// field itself.
uint8_t SampleElementSize(uint8_t type) {
    switch (type & 0x1F) {
        case kZtsChar:
        case kZtsByte: return 1;
        case kZtsShort:
        case kZtsWord: return 2;
        case kZtsLong:
        case kZtsDword:
        case kZtsFloat: return 4;
        case kZtsInt64:
        case kZtsQword:
        case kZtsDouble:
        case kZtsTime64: return 8;
        default: return 0;
    }
}

// A nonzero bitWidth overrides elementSize. Rounding down happens once for the whole field, not
// per element: four 12-bit elements take 6 bytes.
uint32_t SampleField::ByteSize() const {
    return bitWidth ? uint32_t(count) * bitWidth / 8 : uint32_t(count) * elementSize;
}

// Not rounded, unlike ByteSize: three 12-bit elements count as 36 bits here but as 4 bytes there.
uint32_t SampleField::BitSize() const {
    return bitWidth ? uint32_t(count) * bitWidth : uint32_t(count) * elementSize * 8;
}

// Writes the 44-byte stored form. The count sits at the odd offset 41 and so goes through PutLe16,
// while the scale is copied in host byte order. wholeName has no place in this form, so a stored
// name is limited to its 20-byte field.
void SampleField::Store(uint8_t* out) const {
    std::memcpy(out, name, 20);
    std::memcpy(out + 20, units, 12);
    std::memcpy(out + 32, &scale, 4);
    out[36] = decimals;
    out[37] = type;
    out[38] = type2;
    out[39] = fill;
    out[40] = elementSize;
    PutLe16(out + 41, count);
    out[43] = bitWidth;
}

// Mirrors the offsets of Store; change both together. wholeName is not set here, which LookupField
// takes into account for names that were cut.
SampleField SampleField::Load(const uint8_t* in) {
    SampleField f;
    LoadText(f.name, in);
    LoadText(f.units, in + 20);
    std::memcpy(&f.scale, in + 32, 4);
    f.decimals = in[36];
    f.type = in[37];
    f.type2 = in[38];
    f.fill = in[39];
    f.elementSize = in[40];
    f.count = GetLe16(in + 41);
    f.bitWidth = in[43];
    return f;
}

// ---- SampleRecordInfo -------------------------------------------------------------

void SampleRecordInfo::Begin(uint16_t id, const char* name, const char* structure, uint16_t parent,
                             uint8_t flagsByte) {
    // Dropping the old fields and zeroing the sizes lets an object be reused, since Append adds to
    // whatever the counters hold.
    FreeFields();
    marker = kMarker;
    version = kVersion;
    tableId = id;
    parentId = parent;
    flags = flagsByte;
    SetText(recordName, name);
    SetText(structureName, structure);
    fieldCount = 0;
    recordSize = 0;
    totalSize = 0;
}

// Keeps the count and both sizes in step with the list. The sizes are 16 bits wide, so the fields
// of one record must add up to at most 65535 bytes.
void SampleRecordInfo::Append(const SampleField& field) {
    fields.push_back(field);
    ++fieldCount;
    recordSize = uint16_t(recordSize + field.ByteSize());
    totalSize = uint16_t(totalSize + field.ByteSize());
}

// A bitWidth of 0 means whole elements; any other value packs them. The element size follows from
// the type, and the fill keeps the default of SampleField.
void SampleRecordInfo::AddScaledField(const char* name, const char* units, float scale, uint8_t type,
                                      uint16_t count, uint8_t bitWidth) {
    SampleField f;
    SetText(f.name, name);
    // The stored name may be cut to 19 characters, so the full one is kept beside it for lookups.
    f.wholeName = name ? name : "";
    SetText(f.units, units);
    f.scale = scale;
    f.decimals = 3;
    f.type = f.type2 = type;
    f.elementSize = SampleElementSize(type);
    f.count = count;
    f.bitWidth = bitWidth;
    Append(f);
}

void SampleRecordInfo::AddField(const char* name, const char* units, uint8_t type, uint16_t count) {
    AddScaledField(name, units, 1.0f, type, count, 0);
}

// The fill is a single byte repeated over the element: 0x7F in a two-byte Short reads as 0x7F7F,
// which is 32639. A fill of 0 marks nothing, because the readers look for empty elements only when
// the fill is nonzero.
void SampleRecordInfo::AddFieldWithFill(const char* name, const char* units, uint8_t type, uint16_t count,
                                        uint8_t fill) {
    SampleField f;
    SetText(f.name, name);
    f.wholeName = name ? name : "";
    SetText(f.units, units);
    f.decimals = 3;
    f.type = f.type2 = type;
    f.fill = fill;
    f.elementSize = SampleElementSize(type);
    f.count = count;
    Append(f);
}

// The text is one element of the given length, not that many characters, so index 0 addresses all
// of it.
void SampleRecordInfo::AddStringField(const char* name, uint8_t length) {
    SampleField f;
    SetText(f.name, name);
    f.wholeName = name ? name : "";
    f.type = f.type2 = kZtsFixedString;
    f.elementSize = length;
    f.count = 1;
    Append(f);
}

// Sets no element size from the type; the size stays at the default of SampleField.
void SampleRecordInfo::AddTypeField(const char* name, uint8_t type) {
    SampleField f;
    SetText(f.name, name);
    f.wholeName = name ? name : "";
    f.type = f.type2 = type;
    f.count = 1;
    Append(f);
}

void SampleRecordInfo::AddDescriptor(const SampleField& field) { Append(field); }

// Rebuilds the counters from the list as element size times count. It also sets totalSize back to
// recordSize, so on a main description SampleInfo::UpdateSize has to run afterwards to add the
// sub-records again.
void SampleRecordInfo::UpdateSizes() {
    fieldCount = uint16_t(fields.size());
    uint32_t size = 0;
    for (const SampleField& f : fields) size += uint32_t(f.elementSize) * f.count;
    recordSize = totalSize = uint16_t(size);
}

// Counts elements, not fields: an array field of 4 adds 4.
uint32_t SampleRecordInfo::GetValueCount() const {
    uint32_t n = 0;
    for (const SampleField& f : fields) n += f.count;
    return n;
}

// Names, ids and sizes stay as they are; Begin or Parse replaces them.
void SampleRecordInfo::FreeFields() {
    fields.clear();
    fields.shrink_to_fit();
    fieldCount = 0;
}

// A buffer that is too small is refused before anything is written. The stored count comes from
// the list itself, not from fieldCount, so it agrees with the descriptors that follow.
bool SampleRecordInfo::Serialize(uint8_t* buffer, uint32_t size) const {
    if (size < SerializedSize()) return false;
    buffer[0] = marker;
    buffer[1] = version;
    PutLe16(buffer + 2, tableId);
    PutLe16(buffer + 4, totalSize);
    PutLe16(buffer + 6, parentId);
    buffer[8] = flags;
    std::memcpy(buffer + 9, recordName, 20);
    std::memcpy(buffer + 29, structureName, 20);
    PutLe16(buffer + 49, uint16_t(fields.size()));
    PutLe16(buffer + 51, recordSize);
    for (size_t i = 0; i < fields.size(); ++i) fields[i].Store(buffer + kHeaderSize + i * SampleField::kSize);
    return true;
}

// A bad header is refused with the object untouched. A field list that is cut short fails later,
// when the old content is already gone and part of the new one is loaded, so the object should not
// be used after a false result.
bool SampleRecordInfo::Parse(const uint8_t* data, uint32_t length, bool convertFixedStrings) {
    if (length < kHeaderSize || data[0] != kMarker || data[1] != kVersion || GetLe16(data + 2) == 0) return false;
    FreeFields();
    marker = data[0];
    version = data[1];
    tableId = GetLe16(data + 2);
    totalSize = GetLe16(data + 4);
    parentId = GetLe16(data + 6);
    flags = data[8];
    LoadText(recordName, data + 9);
    LoadText(structureName, data + 29);
    const uint16_t announced = GetLe16(data + 49);
    recordSize = GetLe16(data + 51);
    fieldCount = announced;
    for (uint32_t i = 0; i < announced; ++i) {
        // Each descriptor is checked against the length before it is loaded, because the announced
        // count is just a number from the data.
        const uint64_t at = kHeaderSize + uint64_t(i) * SampleField::kSize;
        if (at + SampleField::kSize > length) return false;
        SampleField f = SampleField::Load(data + at);
        // One string of 20 bytes becomes 20 Chars of 1 byte. The field keeps its total length, so
        // the offsets of the fields after it do not move.
        if (convertFixedStrings && (f.type & 0x1F) == kZtsFixedString) {
            f.type = f.type2 = kZtsChar;
            f.count = uint16_t(f.count * f.elementSize);
            f.elementSize = 1;
        }
        const uint8_t kind = f.type & 0x1F;
        // Widths of 16 and more are accepted for Short and Word alone; for other kinds the field
        // falls back to whole elements.
        if (f.bitWidth > 15 && kind != kZtsShort && kind != kZtsWord) f.bitWidth = 0;
        // Any other width is kept, also one wider than the element (17 bits of a Word,
        // 12 of a Char): the sizes of the record follow from it, and value access keeps
        // within the field's bits (PackedElementInside), so one odd field costs only
        // its own values, never the description.
        fields.push_back(f);
    }
    NormaliseStreamName();
    RestoreWholeFieldNames(*this);
    return true;
}

void SampleRecordInfo::CopyFrom(const SampleRecordInfo& other) { *this = other; }

// Inserts a stream number, taken from the parity of the table id, after a listed token: in table
// 7, "BT-Beam" becomes "BT#1-Beam". Descriptions with parent 0 are left alone.
void SampleRecordInfo::NormaliseStreamName() {
    if (parentId == 0) return;
    const std::string name(recordName);
    const size_t end = name.find_first_of("#-.");
    // The first separator decides. A name that already has its number meets '#' first and stays
    // unchanged, so a second pass adds nothing.
    if (end == std::string::npos || name[end] != '-') return;
    const std::string token = name.substr(0, end);
    static const char* const kTokens[] = {"BT", "IC", "ICPROFILE", "VB", "PC", "PCPROFILE"};
    bool listed = false;
    for (const char* t : kTokens) listed = listed || ZtsNamesEqual(token.c_str(), t);
    if (!listed) return;
    const std::string renamed = token + "#" + std::to_string(tableId % 2) + name.substr(end);
    SetText(recordName, renamed.c_str());  // cut to the field's 19 characters
}

// Sums the sizes of all fields before the index, so the cost grows with the index. The byte offset
// adds lengths already rounded per field, the bit offset adds exact bits. The locator is left
// unchanged when the index is out of range.
bool SampleRecordInfo::GetFieldLocator(uint32_t index, FieldLocator& locator) const {
    if (index >= fields.size()) return false;
    uint32_t byteOffset = 0, bitOffset = 0;
    for (uint32_t i = 0; i < index; ++i) {
        byteOffset += fields[i].ByteSize();
        bitOffset += fields[i].BitSize();
    }
    const SampleField& f = fields[index];
    locator = FieldLocator{index, byteOffset, bitOffset, f.elementSize, f.count, f.bitWidth, f.type, f.fill,
                           f.scale, ZtsUnitConversion(), ZtsUnitConversion()};
    return true;
}

// Tries whole names first and stored names second. The index is meaningful only for Found; an
// ambiguous result leaves the first match in it.
FieldLookup SampleRecordInfo::LookupField(const char* name, uint32_t& index) const {
    if (!name || !*name) return FieldLookup::NotFound;
    // The step decides as soon as one field answers: a second one makes it ambiguous.
    auto decide = [&](auto answers) {
        FieldLookup result = FieldLookup::NotFound;
        for (uint32_t i = 0; i < fields.size(); ++i) {
            if (!answers(fields[i])) continue;
            if (result == FieldLookup::Found) return FieldLookup::Ambiguous;
            result = FieldLookup::Found;
            index = i;
        }
        return result;
    };
    const FieldLookup whole = decide([&](const SampleField& f) { return ZtsNamesEqual(f.Name(), name); });
    // An ambiguous whole name ends the search too, as the shorter stored names could not settle
    // it.
    if (whole != FieldLookup::NotFound) return whole;
    char stored[sizeof(SampleField::name)];
    SetText(stored, name);  // the name as a descriptor would store it
    // A name of 20 or more characters cannot stand whole in a descriptor. Its cut form may match
    // only fields whose whole name is unknown; a field with a known one was already compared in
    // full and did not match.
    const bool cut = std::strlen(name) >= sizeof stored;
    return decide([&](const SampleField& f) {
        return ZtsNamesEqual(f.name, name) || (cut && f.wholeName.empty() && ZtsNamesEqual(f.name, stored));
    });
}

// Ambiguous names fail just like missing ones, so a caller never gets an arbitrary one of two
// fields.
bool SampleRecordInfo::FindField(const char* name, FieldLocator& locator) const {
    uint32_t index = 0;
    return LookupField(name, index) == FieldLookup::Found && GetFieldLocator(index, locator);
}

bool SampleRecordInfo::GetFieldLocator(uint32_t index, const char* units, FieldLocator& locator) const {
    if (!GetFieldLocator(index, locator)) return false;
    const SampleField& f = fields[index];
    // Time64 values count as microseconds whatever unit text the field carries.
    const char* own = (f.type & 0x1F) == kZtsTime64 ? "us" : f.units;
    // Without a requested unit the field's own one is used, but Setup still receives the field's
    // scale against 1. The second call swaps the two sides for writing. If either fails, the
    // locator may already be partly filled.
    const char* wanted = units && *units ? units : own;
    return ZtsUnitConversion::Setup(own, f.scale, wanted, 1.0f, locator.toCaller) &&
           ZtsUnitConversion::Setup(wanted, 1.0f, own, f.scale, locator.fromCaller);
}

bool SampleRecordInfo::FindFieldConverted(const char* name, const char* units, FieldLocator& locator) const {
    uint32_t index = 0;
    return LookupField(name, index) == FieldLookup::Found && GetFieldLocator(index, units, locator);
}

// Writes every field's fill byte over its full length, packed fields included. The record must
// have room for the sum of all ByteSize values.
void SampleRecordInfo::FillInvalid(uint8_t* record) const {
    uint32_t offset = 0;
    for (const SampleField& f : fields) {
        std::memset(record + offset, f.fill, f.ByteSize());
        offset += f.ByteSize();
    }
}

// Compares the serialized forms, so names, ids, flags and sizes count, but wholeName does not.
// fieldCount is compared apart because Serialize does not write it.
bool SampleRecordInfo::operator==(const SampleRecordInfo& other) const {
    if (fields.size() != other.fields.size() || fieldCount != other.fieldCount) return false;
    std::vector<uint8_t> a(SerializedSize()), b(other.SerializedSize());
    Serialize(a.data(), uint32_t(a.size()));
    other.Serialize(b.data(), uint32_t(b.size()));
    return a == b;
}

// ---- SampleInfo -------------------------------------------------------------------

SampleRecordInfo& SampleInfo::AddSubTable(uint16_t tableId, const char* recordName, bool secondList) {
    SampleRecordInfoArray& list = secondList ? tables : fixedRecords;
    // The low six bits hold the position in the list and the top bits tell which list it is: the
    // third fixed record gets 0x82, the first of the second list 0x40. The size is read before the
    // new entry is added.
    const uint8_t flags = uint8_t((list.size() & 0x3F) | (secondList ? 0x40 : 0x80));
    list.emplace_back();
    list.back().Begin(tableId, recordName, "SubSample", main.tableId, flags);
    return list.back();
}

// Sorting by flags puts the fixed records in order of their position bits, and this order defines
// their offsets. The total covers the main record and the fixed ones, not the second list: 48
// bytes with sub-records of 304 and 4 give 356.
void SampleInfo::UpdateSize() {
    std::sort(fixedRecords.begin(), fixedRecords.end(),
              [](const SampleRecordInfo& a, const SampleRecordInfo& b) { return a.flags < b.flags; });
    uint32_t total = main.recordSize;
    for (const SampleRecordInfo& r : fixedRecords) total += r.recordSize;
    main.totalSize = uint16_t(total);
}

// Fixed records follow the main record back to back: after a main record of 48 bytes and a first
// sub-record of 304, the second starts at 352. Call UpdateSize before relying on offsets, as it
// may reorder the list. The first match wins.
bool SampleInfo::FindSubRecordOffset(uint16_t tableId, uint32_t& offset) const {
    uint32_t at = main.recordSize;
    for (const SampleRecordInfo& r : fixedRecords) {
        if (r.tableId == tableId) {
            offset = at;
            return true;
        }
        at += r.recordSize;
    }
    return false;
}

// Appends the main description, then each list preceded by its count; every description is
// preceded by its byte length.
void SampleInfo::Write(std::vector<uint8_t>& out) const {
    auto put32 = [&out](uint32_t v) {
        uint8_t b[4];
        PutLe32(b, v);
        out.insert(out.end(), b, b + 4);
    };
    auto putDescription = [&](const SampleRecordInfo& r) {
        const uint32_t n = r.SerializedSize();
        put32(n);
        // The position is kept as an index because resize may move the buffer.
        const size_t at = out.size();
        out.resize(at + n);
        r.Serialize(out.data() + at, n);
    };
    putDescription(main);
    put32(uint32_t(fixedRecords.size()));
    for (const SampleRecordInfo& r : fixedRecords) putDescription(r);
    put32(uint32_t(tables.size()));
    for (const SampleRecordInfo& r : tables) putDescription(r);
}

// On failure the descriptions read so far remain, possibly with an incomplete last one, so the
// result must be checked before use.
bool SampleInfo::Read(const uint8_t* data, uint32_t length) {
    Clear();
    uint32_t at = 0;
    auto get32 = [&](uint32_t& v) {
        // The position never passes the length, so this unsigned difference cannot wrap.
        if (length - at < 4) return false;
        v = GetLe32(data + at);
        at += 4;
        return true;
    };
    auto getDescription = [&](SampleRecordInfo& r) {
        uint32_t n = 0;
        if (!get32(n) || n > length - at) return false;
        const bool ok = r.Parse(data + at, n, true);
        // Advances by the stated length, even if Parse needed fewer bytes, so the next item is
        // found where Write put it.
        at += n;
        return ok;
    };
    auto getList = [&](SampleRecordInfoArray& list) {
        uint32_t count = 0;
        if (!get32(count)) return false;
        // Every description takes at least its length and a header: a larger count
        // than the block can hold is refused before anything is reserved for it.
        if (count > (length - at) / (4 + SampleRecordInfo::kHeaderSize)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            list.emplace_back();
            if (!getDescription(list.back())) return false;
        }
        return true;
    };
    // The order of these calls is the file order, as each one moves the shared position.
    return getDescription(main) && getList(fixedRecords) && getList(tables);
}

// The main description loses its fields but keeps its header values.
void SampleInfo::Clear() {
    main.FreeFields();
    fixedRecords.Clear();
    tables.Clear();
}

// ---- Field values -----------------------------------------------------------------

bool IsFillValue(const uint8_t* bytes, uint32_t size, uint8_t fill) {
    uint32_t n = size;
    if (size != 1 && size != 2 && size != 4 && size != 8) n = size >= 4 ? 4 : size >= 2 ? 2 : size;
    if (n == 0) return false;
    for (uint32_t i = 0; i < n; ++i) {
        if (bytes[i] != fill) return false;
    }
    return true;
}

namespace {

// The raw integer of an element; empty for a fill value.
bool ReadFieldBits(const FieldLocator& l, const uint8_t* record, uint32_t index, bool addFieldOffset,
                   int64_t& raw, bool& empty) {
    empty = false;
    if (l.bitWidth) {
        if (!PackedElementInside(l, index, addFieldOffset)) return false;
        const uint64_t pos = BitPosition(l, index, addFieldOffset);
        uint32_t v = 0;
        // Collects bits from the lowest up: a 12-bit element at bit 12 starts with bit 4 of byte
        // 1.
        for (uint32_t b = 0; b < l.bitWidth; ++b) {
            const uint64_t bit = pos + b;
            v |= uint32_t((record[bit / 8] >> (bit % 8)) & 1u) << b;
        }
        // Extends the sign from the top bit of the width: 0xFFF in 12 bits becomes 0xFFFFFFFF, or
        // -1. A width of 32 is excluded because shifting by 32 is undefined.
        if (IsSignedKind(l.type) && l.bitWidth < 32 && ((v >> (l.bitWidth - 1)) & 1u)) v |= ~0u << l.bitWidth;
        raw = IsSignedKind(l.type) ? int64_t(int32_t(v)) : int64_t(v);
        return true;
    }
    const uint8_t* p = ElementStart(l, record, index, addFieldOffset);
    if (l.fill != 0 && IsFillValue(p, l.elementSize, l.fill)) {
        empty = true;
        return true;
    }
    if (!IsIntegerKind(l.type) || l.elementSize == 0 || l.elementSize > 8) return false;
    raw = LoadInteger(p, l.elementSize, IsSignedKind(l.type));
    return true;
}

}  // namespace

// True with a cleared value means the element is empty; false means it could not be read. The
// index is checked against the field's count, but the record's length is not known here and must
// be ensured by the caller.
bool ReadFieldValue(const FieldLocator& l, const uint8_t* record, uint32_t index, ZtsValue& value,
                    bool addFieldOffset) {
    value.Clear();
    if (index >= l.count) return false;
    ZtsValue stored;
    const uint8_t kind = l.type & 0x1F;
    if (l.bitWidth) {
        int64_t raw = 0;
        bool empty = false;
        if (!ReadFieldBits(l, record, index, addFieldOffset, raw, empty)) return false;
        stored.SetLong(int32_t(raw));
    } else {
        const uint8_t* p = ElementStart(l, record, index, addFieldOffset);
        if (l.fill != 0 && IsFillValue(p, l.elementSize, l.fill)) return true;
        // A descriptor whose element size disagrees with its type is refused; a fixed string
        // brings its own size.
        if (kind != kZtsFixedString && l.elementSize != SampleElementSize(kind)) return false;
        if (!ReadZtsValue(p, l.elementSize, kind, l.elementSize, stored)) return false;
    }
    if (l.toCaller.identity) {
        value = std::move(stored);
    } else {
        ZtsUnitConversion::Apply(stored, l.toCaller, value);
    }
    return true;
}

bool WriteFieldValue(const FieldLocator& l, uint8_t* record, uint32_t index, const ZtsValue& value,
                     bool addFieldOffset) {
    if (index >= l.count) return false;
    const uint8_t kind = l.type & 0x1F;
    // ElementStart returns a const pointer, so its distance is applied to the writable record
    // instead.
    uint8_t* p = record + (ElementStart(l, record, index, addFieldOffset) - record);
    const bool noValue = value.IsNoData() || (value.GetKind() == kZtsDouble && std::isnan(value.ToDouble()));
    if (noValue) {
        // A missing value, NaN included, is stored as the fill pattern. A packed element has none:
        // its bits stay as they were and the call still succeeds.
        if (!l.bitWidth) std::memset(p, l.fill, l.elementSize);
        return true;
    }
    ZtsValue v;
    if (l.fromCaller.identity) {
        v = value;
    } else {
        ZtsUnitConversion::Apply(value, l.fromCaller, v);
    }
    if (!l.bitWidth) {
        if (kind == kZtsFixedString) {
            // Kept zero-terminated and zero-filled: the text is cut to one byte less.
            if (l.elementSize == 0) return false;
            // Passing one byte less than the field leaves the last zero in place: a 20-byte field
            // takes 19 bytes of text.
            std::memset(p, 0, l.elementSize);
            return WriteZtsValue(p, l.elementSize - 1u, kind, uint16_t(l.elementSize - 1u), v);
        }
        if (l.elementSize != SampleElementSize(kind)) return false;
        return WriteZtsValue(p, l.elementSize, kind, l.elementSize, v);
    }
    // A packed element is encoded in a scratch of its type and only its bits are merged;
    // a width beyond the element takes the encoded value widened as the reader narrows
    // it, so that what is written reads back.
    if (!PackedElementInside(l, index, addFieldOffset) || !IsIntegerKind(kind)) return false;
    uint8_t scratch[8] = {};
    const uint8_t encodedSize = SampleElementSize(kind);
    if (!WriteZtsValue(scratch, sizeof scratch, kind, encodedSize, v)) return false;
    // Takes at most the low 4 bytes, sign-extended: a Char of -1 gives 0xFFFFFFFF, so a 12-bit
    // field receives 0xFFF and reads back as -1.
    const uint32_t bits = uint32_t(LoadInteger(scratch, encodedSize < 4 ? encodedSize : 4, IsSignedKind(kind)));
    const uint64_t pos = BitPosition(l, index, addFieldOffset);
    for (uint32_t b = 0; b < l.bitWidth; ++b) {
        const uint64_t bit = pos + b;
        // Changes a single bit at a time, because neighbouring elements can share the byte. Bits
        // above the width are dropped.
        const uint8_t mask = uint8_t(1u << (bit % 8));
        if ((bits >> b) & 1u) {
            record[bit / 8] |= mask;
        } else {
            record[bit / 8] &= uint8_t(~mask);
        }
    }
    return true;
}

// Reads element 0 in the field's stored terms, with no unit requested; record is the start of the
// whole record.
bool ReadFieldValue(const SampleRecordInfo& info, const char* name, const uint8_t* record, ZtsValue& value) {
    FieldLocator l;
    return info.FindField(name, l) && ReadFieldValue(l, record, 0, value, true);
}

// Returns false, with the record untouched, when the name is missing or ambiguous.
bool WriteFieldValue(const SampleRecordInfo& info, const char* name, uint8_t* record, const ZtsValue& value) {
    FieldLocator l;
    return info.FindField(name, l) && WriteFieldValue(l, record, 0, value, true);
}

}  // namespace tessaro
