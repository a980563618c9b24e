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

// TEMPORARY: the ZTS kinds used by sample descriptions, until records/zts_types.h is
// merged; then these are replaced by its constants.
enum : uint8_t {
    kSampleNoData = 0,
    kSampleString = 1,
    kSampleFixedString = 2,
    kSampleChar = 3,
    kSampleByte = 4,
    kSampleShort = 5,
    kSampleWord = 6,
    kSampleLong = 7,
    kSampleDword = 8,
    kSampleInt64 = 9,
    kSampleQword = 10,
    kSampleFloat = 11,
    kSampleDouble = 12,
    kSampleTime64 = 13,
};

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

// Raw access to one element. With addFieldOffset the record pointer is the start of a
// whole record, otherwise the field's own data (a column). Packed fields are read from
// the bytes their bits occupy only. ReadFieldBits gives the raw integer (sign-extended
// for Char, Short and Long); empty is set for a fill value.
bool ReadFieldBits(const FieldLocator& locator, const uint8_t* record, uint32_t elementIndex,
                   bool addFieldOffset, int64_t& raw, bool& empty);
// The element's physical value (raw x scale); NaN for a fill value or a text field.
bool ReadFieldNumber(const FieldLocator& locator, const uint8_t* record, uint32_t elementIndex,
                     bool addFieldOffset, double& value);
// Stores a physical value (divided by the scale, integers rounded half away from zero);
// NaN stores the fill byte into every byte of the element (packed fields stay as they are).
bool WriteFieldNumber(const FieldLocator& locator, uint8_t* record, uint32_t elementIndex, double value,
                      bool addFieldOffset);
