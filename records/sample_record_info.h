// Descriptions of sample record tables (SampleRecordInfo) and of whole sample streams
// (SampleInfo), their binary forms, field lookup and access to single field values in
// raw little-endian records, including bit-packed fields and fill bytes.
//
// Descriptions are not locked: they are built before they are shared and only read
// afterwards. Descriptions come from instruments and files, so Parse checks every
// length and refuses fields whose bit width does not fit their element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/zts_types.h"
#include "records/zts_units.h"

namespace tessaro {


// Element size of a ZTS type code (0 for non-scalar kinds).
uint8_t SampleElementSize(uint8_t type);

// One 44-byte field descriptor.
struct SampleField {
    char name[20] = {};
    char units[12] = {};
    float scale = 1.0f;
    uint8_t decimals = 0;
    uint8_t type = 0;
    uint8_t type2 = 0;
    uint8_t fill = 0;
    uint8_t elementSize = 0;
    uint16_t count = 0;
    uint8_t bitWidth = 0;

    static constexpr uint32_t kSize = 44;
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
bool ReadFieldValue(const FieldLocator& locator, const uint8_t* record, uint32_t elementIndex, ZtsValue& value,
                    bool addFieldOffset);
// NoData or a NaN Double stores the fill byte into every byte of a byte-aligned element
// (a packed element stays as it is); other values are converted back from the caller's
// units and encoded in the field's type. Packed fields change only their own bits.
bool WriteFieldValue(const FieldLocator& locator, uint8_t* record, uint32_t elementIndex, const ZtsValue& value,
                     bool addFieldOffset);
// Element 0 of a whole record, the field looked up by name (no conversion).
bool ReadFieldValue(const SampleRecordInfo& info, const char* name, const uint8_t* record, ZtsValue& value);
bool WriteFieldValue(const SampleRecordInfo& info, const char* name, uint8_t* record, const ZtsValue& value);

}  // namespace tessaro
