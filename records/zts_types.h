// ZTS type system: type codes, type definitions (primitive, array, structure), the list
// of top-level definitions and the typed scalar ZtsValue through which one field value
// travels. Definitions and values carry no locks: a definition tree that several threads
// read must not be changed meanwhile.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/dyn_array.h"

namespace tessaro {

class ByteReader;
class ZtsDefBuffer;

// ---- Type codes -------------------------------------------------------------------------
// kind = code & 0x1F; 0x10 is set exactly for the composite kinds (Array, Structure);
// on a primitive definition 0x20 marks a units text and 0x40 a scale other than 1.0.
enum ZtsKind : uint8_t {
    kZtsNoData = 0,
    kZtsString = 1,
    kZtsFixedString = 2,
    kZtsChar = 3,
    kZtsByte = 4,
    kZtsShort = 5,
    kZtsWord = 6,
    kZtsLong = 7,
    kZtsDword = 8,
    kZtsInt64 = 9,
    kZtsQword = 10,
    kZtsFloat = 11,
    kZtsDouble = 12,
    kZtsTime64 = 13,
    kZtsInfo = 14,
    kZtsCustomData = 15,
    kZtsArray = 16,
    kZtsStructure = 17,
};

constexpr uint8_t kZtsKindMask = 0x1F;
constexpr uint8_t kZtsCompositeBit = 0x10;
constexpr uint8_t kZtsUnitsFlag = 0x20;
constexpr uint8_t kZtsScaleFlag = 0x40;

inline uint8_t ZtsKindOf(uint32_t code) { return uint8_t(code & kZtsKindMask); }
inline bool IsArray(uint32_t code) { return ZtsKindOf(code) == kZtsArray; }
inline bool IsStructure(uint32_t code) { return ZtsKindOf(code) == kZtsStructure; }
// Kinds 3 to 13: the numbers and the time stamp.
inline bool IsZtsScalarKind(uint32_t kind) { return kind >= kZtsChar && kind <= kZtsTime64; }

// Table name of code & 0x1F ("" for kinds 18 to 31).
const char* ZtsTypeName(uint32_t code);
// First kind 0..17 whose name or alias equals the text (ASCII case ignored); 17 for
// "struct"; otherwise 0.
uint8_t ZtsKindFromName(const char* text);

// Compare two names without regard to ASCII letter case; null counts as empty.
bool ZtsNamesEqual(const char* a, const char* b);

// ---- Attribute list ---------------------------------------------------------------------
// Name/text pairs filled by the text definition language; the binary form carries none.
class ZtsAttributeList {
public:
    struct Entry {
        std::string name;
        std::string text;
    };

    const Entry* Find(const char* name) const;
    void Set(const char* name, const char* text);
    const char* GetText(const char* name, const char* defaultText) const;
    // Decimal value when the text starts with a digit, else the default.
    int32_t GetNumber(const char* name, int32_t defaultValue) const;
    int32_t GetNumberOr(const char* name, int32_t whenMissing, int32_t whenNotNumeric) const;

    size_t GetCount() const { return entries_.size(); }
    const Entry& At(size_t i) const { return entries_[i]; }
    void Clear() { entries_.clear(); }

private:
    std::vector<Entry> entries_;
};

// ---- Definitions ------------------------------------------------------------------------
// A primitive definition (and the base of arrays and structures). Sizes are 16-bit as in
// the stored forms; the readers refuse anything that does not fit.
class ZtsTypeDef {
public:
    ZtsTypeDef() = default;
    ZtsTypeDef(uint8_t code, uint16_t size) : code(code), size(size) {}
    virtual ~ZtsTypeDef() = default;

    // Forget nested definitions without destroying them (nothing for a primitive).
    virtual void DetachChildren() {}
    // A new, independent copy of the whole tree (structure attribute lists excepted).
    virtual std::unique_ptr<ZtsTypeDef> Clone() const;

    uint8_t Kind() const { return ZtsKindOf(code); }
    bool IsComposite() const { return (code & kZtsCompositeBit) != 0; }

    // Binary form (zts_binary.cpp). Read takes the rest of a primitive encoding after its
    // flags byte; Write appends the encoding to an item buffer.
    bool Read(ByteReader& reader, uint8_t flags);
    virtual bool Write(ZtsDefBuffer& item) const;

    uint8_t code = kZtsNoData;
    uint16_t size = 0;
    std::string units;  // empty when none
    float scale = 1.0f;

protected:
    ZtsTypeDef(const ZtsTypeDef&) = default;
    ZtsTypeDef& operator=(const ZtsTypeDef&) = default;
};

// An array of count elements of one (owned) element definition.
class ZtsArrayDef : public ZtsTypeDef {
public:
    ZtsArrayDef() : ZtsTypeDef(kZtsArray, 0) {}
    ZtsArrayDef(std::unique_ptr<ZtsTypeDef> element, uint16_t count);

    void DetachChildren() override { (void)element.release(); }
    std::unique_ptr<ZtsTypeDef> Clone() const override;
    bool Write(ZtsDefBuffer& item) const override;

    void SetElementDef(std::unique_ptr<ZtsTypeDef> def) { element = std::move(def); }
    // size = count x element size, nested composites first. False when the result does
    // not fit 16 bits (the size is then left at 0).
    bool UpdateSize();

    std::unique_ptr<ZtsTypeDef> element;
    uint16_t count = 0;
};

// One member of a structure, in declaration order.
struct ZtsMember {
    std::unique_ptr<ZtsTypeDef> def;
    ZtsAttributeList attributes;
    uint16_t offset = 0;  // bytes from the start of the structure
    std::string name;
};

class ZtsStructureDef : public ZtsTypeDef {
public:
    ZtsStructureDef() : ZtsTypeDef(kZtsStructure, 0) {}

    void DetachChildren() override;
    std::unique_ptr<ZtsTypeDef> Clone() const override;
    bool Write(ZtsDefBuffer& item) const override;

    // Name, code 17, size 0, no members.
    void Begin(const char* name);
    // Append members at the current size; the Add operations return false (and add
    // nothing) when the structure would grow beyond 65535 bytes.
    bool AddMember(const char* name, uint8_t code, const char* units = nullptr, float scale = 1.0f);
    bool AddArray(const char* name, uint8_t code, uint16_t count, const char* units = nullptr,
                  float scale = 1.0f);
    bool AddArray2D(const char* name, uint8_t code, uint16_t rows, uint16_t columns,
                    const char* units = nullptr, float scale = 1.0f);
    bool AddFixedString(const char* name, uint16_t length);
    bool AddArrayOf(const char* name, std::unique_ptr<ZtsTypeDef> element, uint16_t count);
    bool AddMemberDef(const char* name, std::unique_ptr<ZtsTypeDef> def,
                      const ZtsAttributeList* attributes = nullptr);
    // Recompute sizes bottom-up (offsets stay). False when a size does not fit 16 bits.
    bool UpdateSize();

    const ZtsMember* FindMember(const char* name) const;
    ZtsMember* FindMember(const char* name);

    // Read a structure encoding whose code byte has been consumed (zts_binary.cpp).
    // True when the member sizes add up to the stored size. depth counts the composite
    // levels above this one.
    bool Read(ByteReader& reader, int depth = 0);

    std::string name;
    std::string alias;
    std::vector<ZtsMember> members;
    ZtsAttributeList attributes;
};

// A primitive definition of the kind of code, sized by the kind table, with the units
// flag when units are given and the scale flag when scale is not 1.
std::unique_ptr<ZtsTypeDef> MakeZtsPrimitive(uint8_t code, const char* units, float scale);

// Owning list of top-level definitions (in practice structures).
class ZtsDefinitionList {
public:
    ZtsDefinitionList() = default;
    ~ZtsDefinitionList() { DeleteAll(); }
    ZtsDefinitionList(const ZtsDefinitionList&) = delete;
    ZtsDefinitionList& operator=(const ZtsDefinitionList&) = delete;

    // Takes ownership; false (and nothing taken) when the list cannot grow.
    bool Add(ZtsTypeDef* def);
    bool Add(std::unique_ptr<ZtsTypeDef> def);
    int32_t GetCount() const { return defs_.GetCount(); }
    ZtsTypeDef* At(int32_t i) const { return defs_[i]; }
    // Forget every pointer without destroying (for lists that hold borrowed ones).
    void RemoveAll() { defs_.RemoveAll(); }
    // Destroy every definition; the list becomes empty.
    void DeleteAll();
    // DeleteAll, then release the storage.
    void Free();
    // Storage of exactly the count.
    void ShrinkToFit();
    // First structure whose name (or, by alias, whose alias) equals name, ASCII case
    // ignored; none for an empty name.
    ZtsStructureDef* FindByName(const char* name, bool byAlias = false) const;

private:
    DynArray<ZtsTypeDef*> defs_;
};

// ---- Values -----------------------------------------------------------------------------
// A typed scalar: kind 0..13 and an 8-byte payload (the number in its low bytes, the rest
// zero); kind 1 owns a NUL-terminated text instead. Copies give a text its own copy.
class ZtsValue {
public:
    ZtsValue() = default;
    explicit ZtsValue(int8_t v) : kind_(kZtsChar) { StoreBits(uint8_t(v)); }
    explicit ZtsValue(int16_t v) : kind_(kZtsShort) { StoreBits(uint16_t(v)); }
    explicit ZtsValue(int32_t v) : kind_(kZtsLong) { StoreBits(uint32_t(v)); }
    explicit ZtsValue(uint32_t v) : kind_(kZtsDword) { StoreBits(v); }
    explicit ZtsValue(float v);
    explicit ZtsValue(double v);
    explicit ZtsValue(const char* text);
    ZtsValue(const ZtsValue& other);
    ZtsValue(ZtsValue&& other) noexcept;
    ZtsValue& operator=(const ZtsValue& other);
    ZtsValue& operator=(ZtsValue&& other) noexcept;
    ~ZtsValue() { Clear(); }

    uint8_t GetKind() const { return kind_; }
    bool IsNoData() const { return kind_ == kZtsNoData; }

    void Clear();
    void Assign(const ZtsValue& other) { *this = other; }

    void SetChar(int8_t v);
    void SetByte(uint8_t v);
    void SetShort(int16_t v);
    void SetWord(uint16_t v);
    void SetLong(int32_t v);
    void SetDword(uint32_t v);
    void SetInt64(uint32_t low, uint32_t high);
    void SetInt64(int64_t v);
    void SetQword(uint64_t v);
    void SetFloat(float v);
    void SetDouble(double v);
    void SetTime64(int64_t v);
    void SetString(const char* text);        // kind 1 with a copy; null stays null
    void SetString(const char* text, size_t n);  // kind 1 with n bytes and a zero
    char* AllocString(size_t n);             // kind 1, n-byte block, first byte 0

    // Payload address for kinds 0 and 3..13, else the owned text.
    const void* GetData() const;
    uint32_t GetDataSize() const;
    // The owned text of a kind-1 value (null otherwise or when none).
    const char* GetText() const { return kind_ == kZtsString ? text_ : nullptr; }

    int8_t ToInt8() const;
    int8_t ToChar() const { return ToInt8(); }
    int16_t ToInt16() const;
    int32_t ToInt32() const;
    uint32_t ToUInt32() const { return uint32_t(ToInt32()); }
    int64_t ToInt64() const;
    uint64_t ToUInt64() const { return uint64_t(ToInt64()); }
    float ToFloat() const { return float(ToDouble()); }
    double ToDouble() const;
    int64_t ToTime64() const;

    // The value as text: a kind-1 value's own text, else written into buffer (at least
    // kZtsTextBufferSize bytes) or a static name.
    static constexpr size_t kZtsTextBufferSize = 28;
    const char* ToText(char* buffer) const;
    std::string ToString() const;

    bool FromText(const char* text, uint32_t kind);
    void ParseNumber(const char* text);
    void ConvertTo(uint32_t kind);
    // -1 when this orders before other, otherwise 0 or 1 (see the implementation).
    int Compare(const ZtsValue& other) const;

    static char* DupString(const char* text);
    static void FreeString(char* text);

private:
    void StoreBits(uint64_t bits) { bits_ = bits; }
    uint64_t Bits() const { return bits_; }

    uint8_t kind_ = kZtsNoData;
    uint64_t bits_ = 0;      // kinds 3..13, little-endian number in the low bytes
    char* text_ = nullptr;   // kind 1
};

}  // namespace tessaro
