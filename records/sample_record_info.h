// Descriptions of sample record tables (SampleRecordInfo) and of whole sample streams
// (SampleInfo), their binary forms, field lookup and access to single field values in
// raw little-endian records, including bit-packed fields and fill bytes.
//
// Descriptions are not locked: they are built before they are shared and only read
// afterwards. Descriptions come from instruments and files, so Parse checks every
// length; an odd field (a bit width wider than its element) is kept, and access to its
// values stays within the bits and bytes the description gives the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "records/zts_types.h"
#include "records/zts_units.h"

namespace tessaro {


// Element size of a ZTS type code (0 for non-scalar kinds).
uint8_t SampleElementSize(uint8_t type);

// One 44-byte field descriptor, and the field's whole name in memory.
struct SampleField {
    char name[20] = {};  // as stored: at most 19 characters, a longer name is cut
    char units[12] = {};
    float scale = 1.0f;
    uint8_t decimals = 0;
    uint8_t type = 0;
    uint8_t type2 = 0;
    uint8_t fill = 0;
    uint8_t elementSize = 0;
    uint16_t count = 0;
    uint8_t bitWidth = 0;
    // The whole name, never stored: the name the field was built with, which may be
    // longer than the stored 19 characters. Empty when only the stored name is known
    // (a descriptor read from bytes; see RestoreWholeFieldNames in sample_tables.h).
    std::string wholeName;

    static constexpr uint32_t kSize = 44;
    // The whole name when it is known, else the stored name.
    const char* Name() const { return wholeName.empty() ? name : wholeName.c_str(); }
    // Bytes the field occupies in a record.
    uint32_t ByteSize() const;
    uint32_t BitSize() const;
    void Store(uint8_t* out) const;
    static SampleField Load(const uint8_t* in);
};

// Growable array of field descriptors.
class SampleFieldArray : public std::vector<SampleField> {
public:
    // Replaces the content with a copy of another array.
    void Assign(const SampleFieldArray& other) { *this = other; }
};

// Where a field lies in its record, as found by a lookup.
struct FieldLocator {
    uint32_t index = 0;
    uint32_t byteOffset = 0;
    uint32_t bitOffset = 0;
    uint8_t elementSize = 0;
    uint16_t count = 0;
    uint8_t bitWidth = 0;
    uint8_t type = 0;
    uint8_t fill = 0;
    float scale = 1.0f;  // physical value = raw x scale
    ZtsUnitConversion toCaller;    // stored value -> caller's units
    ZtsUnitConversion fromCaller;  // and back
};

// The answer of a lookup by name.
enum class FieldLookup {
    Found,
    NotFound,
    Ambiguous,  // more than one field answers to the name: none is chosen
};

class SampleRecordInfo {
public:
    static constexpr uint32_t kHeaderSize = 53;
    static constexpr uint8_t kMarker = 0xE1;
    static constexpr uint8_t kVersion = 2;

    void Begin(uint16_t tableId, const char* recordName, const char* structureName, uint16_t parentId,
               uint8_t flags);
    void AddField(const char* name, const char* units, uint8_t type, uint16_t count);
    void AddScaledField(const char* name, const char* units, float scale, uint8_t type, uint16_t count,
                        uint8_t bitWidth);
    void AddStringField(const char* name, uint8_t length);
    void AddFieldWithFill(const char* name, const char* units, uint8_t type, uint16_t count, uint8_t fill);
    void AddTypeField(const char* name, uint8_t type);
    void AddDescriptor(const SampleField& field);
    // Field count from the array; both sizes = sum of element size x count.
    void UpdateSizes();
    uint32_t GetValueCount() const;
    void FreeFields();

    uint32_t SerializedSize() const { return kHeaderSize + SampleField::kSize * uint32_t(fields.size()); }
    bool Serialize(uint8_t* buffer, uint32_t size) const;
    bool Parse(const uint8_t* data, uint32_t length, bool convertFixedStrings);
    void CopyFrom(const SampleRecordInfo& other);
    void NormaliseStreamName();

    // Field names. A stored name holds 19 characters; some field names are longer, and
    // two may be alike in their first 19 ("AmbiguityResolutionType" and
    // "AmbiguityResolutionBeamSetId" are both stored as "AmbiguityResolution"). So:
    // 1. Every field answers to its whole name (SampleField::Name). A description built
    //    in memory knows the whole names; one read from bytes knows them for the tables
    //    whose layout this program writes (restored by Parse), else only the stored
    //    names. If exactly one field answers, it is found.
    // 2. Only when no whole name matches: a field answers to its stored name as it is,
    //    and a field whose whole name is unknown and whose stored name fills all 19
    //    characters (so it may have been cut) also answers to a longer name beginning
    //    with it.
    // Names compare ignoring ASCII case. A name that more than one field answers to at
    // the deciding step is Ambiguous, and is never resolved by guessing (FindField and
    // FindFieldConverted fail). A name no field answers to is NotFound.
    FieldLookup LookupField(const char* name, uint32_t& index) const;
    bool FindField(const char* name, FieldLocator& locator) const;
    bool GetFieldLocator(uint32_t index, FieldLocator& locator) const;
    // With conversions from (field units, field scale) to (units, 1) and back; an empty
    // units text means the field's own units; Time64 fields count in "us". False when
    // the units do not convert.
    bool FindFieldConverted(const char* name, const char* units, FieldLocator& locator) const;
    bool GetFieldLocator(uint32_t index, const char* units, FieldLocator& locator) const;
    // Every field's bytes set to its fill byte.
    void FillInvalid(uint8_t* record) const;

    bool operator==(const SampleRecordInfo& other) const;

    uint8_t marker = kMarker;
    uint8_t version = kVersion;
    uint16_t tableId = 0;
    uint16_t totalSize = 0;
    uint16_t parentId = 0;
    uint8_t flags = 0;
    char recordName[20] = {};
    char structureName[20] = {};
    uint16_t fieldCount = 0;
    uint16_t recordSize = 0;
    SampleFieldArray fields;

private:
    void Append(const SampleField& field);
};

// Growable array of descriptions.
class SampleRecordInfoArray : public std::vector<SampleRecordInfo> {
public:
    // Frees the fields of every description, then the list.
    void Clear() { clear(); }
};

// The description of one sample stream: the main record and two lists of
// sub-descriptions (fixed sub-records; sub-tables with rows of their own).
class SampleInfo {
public:
    SampleRecordInfo& AddSubTable(uint16_t tableId, const char* recordName, bool secondList);
    // Sorts the fixed sub-records by flags and sets the main total size.
    void UpdateSize();
    bool FindSubRecordOffset(uint16_t tableId, uint32_t& offset) const;
    // The binary block: main description, counted first list, counted second list,
    // every description preceded by its uint32 length.
    void Write(std::vector<uint8_t>& out) const;
    bool Read(const uint8_t* data, uint32_t length);
    void Assign(const SampleInfo& other) { *this = other; }
    void Clear();

    SampleRecordInfo main;
    SampleRecordInfoArray fixedRecords;  // first list
    SampleRecordInfoArray tables;        // second list
};

// Fill-byte test over an element: all 1, 2, 4 or 8 bytes equal the fill byte; for
// other sizes the first 1, 2 or 4 bytes.
bool IsFillValue(const uint8_t* bytes, uint32_t size, uint8_t fill);

// Access to one element. With addFieldOffset the record pointer is the start of a whole
// record, otherwise the field's own data (a column). A packed element is gathered from
// the bytes its bits occupy only and stands as a 32-bit integer (sign-extended for Char,
// Short and Long). A fill value reads as NoData. The locator's conversion turns the
// stored value into the caller's units (identity for FindField and GetFieldLocator).
// Packed access fails for a width above 32 bits and for an element whose bits reach
// past the field's (count x width) / 8 bytes: it never touches a neighbour's bytes.
bool ReadFieldValue(const FieldLocator& locator, const uint8_t* record, uint32_t elementIndex, ZtsValue& value,
                    bool addFieldOffset);
// NoData or a NaN Double stores the fill byte into every byte of a byte-aligned element
// (a packed element stays as it is); other values are converted back from the caller's
// units and encoded in the field's type. Packed fields change only their own bits; the
// encoded value is widened as the reader narrows it (sign-extended for Char, Short and
// Long) when the width exceeds the element.
bool WriteFieldValue(const FieldLocator& locator, uint8_t* record, uint32_t elementIndex, const ZtsValue& value,
                     bool addFieldOffset);
// Element 0 of a whole record, the field looked up by name (no conversion).
bool ReadFieldValue(const SampleRecordInfo& info, const char* name, const uint8_t* record, ZtsValue& value);
bool WriteFieldValue(const SampleRecordInfo& info, const char* name, uint8_t* record, const ZtsValue& value);

}  // namespace tessaro
