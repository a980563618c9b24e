// Records bound to ZTS definitions and field access by path ("Edges[0].DistanceToBank",
// "Edges.0.DistanceToBank", "Setup.Edges[0].DistanceToBank" in a structure named Setup).
// Every read and write checks the member's offset plus size against the record's size.
// Nothing here keeps state: it may run on any thread while the record and definition
// stay unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "records/zts_types.h"

namespace tessaro {

// The member a path names and its byte offset in the record; null when the path does
// not resolve. An empty path names the definition itself at offset 0.
const ZtsTypeDef* ResolveZtsPath(const ZtsTypeDef* def, const char* path, uint16_t* offset);

// Read or write the member at a path of a record of size bytes, converted from or to the
// caller's units (empty or null: the member's own units). True on success; a read whose
// units do not convert succeeds with a NoData value, a write of it fails.
bool GetZtsField(const uint8_t* data, uint32_t size, const ZtsTypeDef* def, const char* path,
                 const char* units, ZtsValue& value);
bool SetZtsField(uint8_t* data, uint32_t size, const ZtsTypeDef* def, const char* path,
                 const char* units, const ZtsValue& value);

// A byte block bound to a definition (not owned); the data is owned when attached by copy.
class ZtsRecord {
public:
    ZtsRecord() = default;
    explicit ZtsRecord(const ZtsTypeDef* definition) : def_(definition) {}
    ZtsRecord(const ZtsTypeDef* definition, uint8_t* data, uint16_t size)
        : def_(definition), data_(data), size_(size) {}
    ~ZtsRecord() { FreeData(); }
    ZtsRecord(const ZtsRecord&) = delete;
    ZtsRecord& operator=(const ZtsRecord&) = delete;
    ZtsRecord(ZtsRecord&& other) noexcept;
    ZtsRecord& operator=(ZtsRecord&& other) noexcept;

    const ZtsTypeDef* GetDefinition() const { return def_; }
    void SetDefinition(const ZtsTypeDef* definition) { def_ = definition; }
    uint8_t* GetData() const { return data_; }
    uint16_t GetSize() const { return size_; }
    bool OwnsData() const { return ownsData_; }

    // False unless size equals the definition's size.
    bool AttachData(uint8_t* data, uint32_t size);
    bool CopyData(const void* data, uint32_t size);
    void FreeData();

    // A non-owning record of a member (by name, else by path); empty when it does not
    // resolve or does not lie within this record.
    ZtsRecord GetMember(const char* name) const;
    bool GetValue(ZtsValue& value) const;
    // Members of a structure record or elements of an array record (0 for others), and
    // the non-owning record of one of them (empty beyond the count).
    int32_t GetElementCount() const;
    ZtsRecord GetElement(int32_t index) const;

    bool GetField(const char* path, const char* units, ZtsValue& value) const;
    bool SetField(const char* path, const char* units, const ZtsValue& value);
    bool SetFieldChar(const char* path, const char* units, int8_t v);
    bool SetFieldByte(const char* path, const char* units, uint8_t v);
    bool SetFieldShort(const char* path, const char* units, int16_t v);
    bool SetFieldWord(const char* path, const char* units, uint16_t v);
    bool SetFieldLong(const char* path, const char* units, int32_t v);
    bool SetFieldInt(const char* path, const char* units, int32_t v) { return SetFieldLong(path, units, v); }
    bool SetFieldDword(const char* path, const char* units, uint32_t v);
    bool SetFieldFloat(const char* path, const char* units, float v);
    bool SetFieldDouble(const char* path, const char* units, double v);
    bool SetFieldString(const char* path, const char* units, const char* text);

    // For a record whose definition is itself primitive.
    bool GetValueInUnits(const char* units, ZtsValue& value) const;
    bool SetValueInUnits(const char* units, const ZtsValue& value);

private:
    bool IsPrimitiveRecord() const;

    bool ownsData_ = false;
    const ZtsTypeDef* def_ = nullptr;
    uint8_t* data_ = nullptr;
    uint16_t size_ = 0;
};

// A named instrument variable: its name and its record (bound to the variable's
// definition, which the record does not own; the data is owned when copied in).
// Destroying it frees the record's owned data and the name, never the definition.
struct ZtsNamedRecord {
    ZtsNamedRecord() = default;
    explicit ZtsNamedRecord(std::string n) : name(std::move(n)) {}

    const ZtsTypeDef* Definition() const { return record.GetDefinition(); }

    std::string name;
    ZtsRecord record;
};

}  // namespace tessaro
