// Path resolution and field access over record bytes.
#include "records/zts_record.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "records/zts_binary.h"
#include "records/zts_local.h"
#include "records/zts_units.h"

namespace tessaro {

namespace {

bool IsSeparator(char c) { return c == '.' || c == '[' || c == ']'; }

// Where the member lies in the record; false when it reaches past the record's end.
bool FitsRecord(uint16_t offset, const ZtsTypeDef& member, uint32_t recordSize) {
    // The sum is formed in 32 bits: offset 65535 with a size of 2 gives 65537 and fails for a
    // 100-byte record, where a 16-bit sum would wrap to 1 and pass.
    return uint32_t(offset) + member.size <= recordSize;
}

}  // namespace

// Walks down one definition per piece of the path and adds up the offsets. Dots and brackets are
// equal separators and runs of them collapse, so "Edges[2].Distance" and "Edges.2.Distance" both
// give the pieces Edges, 2 and Distance. With Edges at offset 8 and elements of 4 bytes, the piece
// 2 brings the sum to 16. The caller's offset is written only on success.
const ZtsTypeDef* ResolveZtsPath(const ZtsTypeDef* def, const char* path, uint16_t* offsetOut) {
    if (def == nullptr) return nullptr;
    uint32_t offset = 0;
    const char* p = path ? path : "";
    while (*p == ' ' || *p == '\t') ++p;
    std::string name;
    while (true) {
        while (IsSeparator(*p)) ++p;
        if (*p == 0) break;
        const char* begin = p;
        while (*p != 0 && !IsSeparator(*p)) ++p;
        name.assign(begin, size_t(p - begin));
        if (IsStructure(def->code)) {
            auto* s = dynamic_cast<const ZtsStructureDef*>(def);
            if (s == nullptr) return nullptr;
            // Members are looked up first. Only a piece that names no member may be the
            // structure's own name, which moves neither the definition nor the offset, so a member
            // named like its structure stays reachable.
            if (const ZtsMember* m = s->FindMember(name.c_str())) {
                if (!m->def) return nullptr;
                def = m->def.get();
                offset += m->offset;
            } else if (!ZtsNamesEqual(name.c_str(), s->name.c_str())) {
                return nullptr;
            }
        } else if (IsArray(def->code)) {
            auto* a = dynamic_cast<const ZtsArrayDef*>(def);
            if (a == nullptr || !a->element) return nullptr;
            // "-1" becomes 65535 here, so a negative index meets the same count test as one that
            // is too large.
            uint16_t index = uint16_t(ZtsDecimalReading(name.c_str()));
            if (index >= a->count) return nullptr;
            offset += uint32_t(index) * a->element->size;
            def = a->element.get();
        } else {
            return nullptr;
        }
        // Offsets are 16-bit; a sum beyond that names nothing in any record.
        if (offset > 0xFFFF) return nullptr;
    }
    if (offsetOut != nullptr) *offsetOut = uint16_t(offset);
    return def;
}

static const char* OwnUnitsIfEmpty(const char* units, const ZtsTypeDef& member) {
    return (units == nullptr || units[0] == 0) ? member.units.c_str() : units;
}

// Read a primitive member of known place.
static bool GetMemberValue(const uint8_t* data, uint32_t size, const ZtsTypeDef& member,
                           uint16_t offset, const char* units, ZtsValue& value) {
    if (member.IsComposite() || data == nullptr || !FitsRecord(offset, member, size)) return false;
    ZtsValue raw;
    if (!ReadZtsValue(data + offset, member.size, member.code, member.size, raw)) return false;
    // The member's scale goes with the stored side and 1 with the caller's side, so a read without
    // units still passes through the conversion with that scale. The caller's value is assigned
    // only after the raw read has succeeded.
    value = ConvertZtsUnits(raw, member.units.c_str(), member.scale, OwnUnitsIfEmpty(units, member), 1.0f);
    return true;
}

static bool SetMemberValue(uint8_t* data, uint32_t size, const ZtsTypeDef& member, uint16_t offset,
                           const char* units, const ZtsValue& value) {
    if (member.IsComposite() || data == nullptr || !FitsRecord(offset, member, size)) return false;
    // The reverse of the read: the caller's units with scale 1 are the source and the member's the
    // target. Converting before the write leaves the record's bytes as they were when the units do
    // not match.
    ZtsValue stored = ConvertZtsUnits(value, OwnUnitsIfEmpty(units, member), 1.0f, member.units.c_str(),
                                      member.scale);
    // Units that do not convert write nothing.
    if (stored.IsNoData()) return false;
    return WriteZtsValue(data + offset, member.size, member.code, member.size, stored);
}

bool GetZtsField(const uint8_t* data, uint32_t size, const ZtsTypeDef* def, const char* path,
                 const char* units, ZtsValue& value) {
    uint16_t offset = 0;
    const ZtsTypeDef* member = ResolveZtsPath(def, path, &offset);
    return member != nullptr && GetMemberValue(data, size, *member, offset, units, value);
}

bool SetZtsField(uint8_t* data, uint32_t size, const ZtsTypeDef* def, const char* path,
                 const char* units, const ZtsValue& value) {
    uint16_t offset = 0;
    const ZtsTypeDef* member = ResolveZtsPath(def, path, &offset);
    return member != nullptr && SetMemberValue(data, size, *member, offset, units, value);
}

// ---- ZtsRecord --------------------------------------------------------------------------

ZtsRecord::ZtsRecord(ZtsRecord&& other) noexcept
    : ownsData_(other.ownsData_), def_(other.def_), data_(other.data_), size_(other.size_) {
    // Ownership passes over, so only one of the two records frees the block. The source keeps its
    // definition and can be filled again by CopyData.
    other.ownsData_ = false;
    other.data_ = nullptr;
    other.size_ = 0;
}

ZtsRecord& ZtsRecord::operator=(ZtsRecord&& other) noexcept {
    // Without this test a self-move would free the block and then take over the null pointer left
    // behind.
    if (this != &other) {
        FreeData();
        ownsData_ = other.ownsData_;
        def_ = other.def_;
        data_ = other.data_;
        size_ = other.size_;
        other.ownsData_ = false;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

// Borrows the block: FreeData clears the ownership flag, so the caller keeps the data alive and
// frees it. The data must not lie in a block this record owns, because that block is freed first.
bool ZtsRecord::AttachData(uint8_t* data, uint32_t size) {
    if (def_ == nullptr || size != def_->size) return false;
    FreeData();
    data_ = data;
    size_ = uint16_t(size);
    return true;
}

bool ZtsRecord::CopyData(const void* data, uint32_t size) {
    if (def_ == nullptr || size != def_->size || (data == nullptr && size != 0)) return false;
    // Asking for at least one byte lets a null result mean failure only, since malloc(0) may
    // return null as well.
    auto* copy = static_cast<uint8_t*>(std::malloc(size == 0 ? 1 : size));
    if (copy == nullptr) return false;
    if (size != 0) std::memcpy(copy, data, size);
    // The old block goes only after the copy is complete. The source may therefore lie inside it,
    // and a failed allocation leaves the record unchanged.
    FreeData();
    data_ = copy;
    size_ = uint16_t(size);
    ownsData_ = true;
    return true;
}

// A borrowed block is only let go, not freed. The definition stays, and a second call does nothing
// because the pointer and flag are already cleared.
void ZtsRecord::FreeData() {
    if (ownsData_) std::free(data_);
    ownsData_ = false;
    data_ = nullptr;
    size_ = 0;
}

// The plain member lookup comes before the path, so a member whose name contains a dot or bracket
// can still be found. The result points into this record's bytes: writes through it change this
// record, and it must not be used once the block is freed.
ZtsRecord ZtsRecord::GetMember(const char* name) const {
    const ZtsTypeDef* member = nullptr;
    uint16_t offset = 0;
    if (def_ != nullptr && IsStructure(def_->code)) {
        if (auto* s = dynamic_cast<const ZtsStructureDef*>(def_)) {
            if (const ZtsMember* m = s->FindMember(name)) {
                member = m->def.get();
                offset = m->offset;
            }
        }
    }
    if (member == nullptr) member = ResolveZtsPath(def_, name, &offset);
    if (member == nullptr || !FitsRecord(offset, *member, size_) || data_ == nullptr) return ZtsRecord();
    return ZtsRecord(member, data_ + offset, member->size);
}

int32_t ZtsRecord::GetElementCount() const {
    if (auto* s = dynamic_cast<const ZtsStructureDef*>(def_)) return int32_t(s->members.size());
    // An array without an element definition counts as empty, which lets GetElement use the
    // element's size without a null test.
    if (auto* a = dynamic_cast<const ZtsArrayDef*>(def_)) return a->element ? a->count : 0;
    return 0;
}

ZtsRecord ZtsRecord::GetElement(int32_t index) const {
    if (index < 0 || index >= GetElementCount() || data_ == nullptr) return ZtsRecord();
    const ZtsTypeDef* element = nullptr;
    uint32_t offset = 0;
    if (auto* s = dynamic_cast<const ZtsStructureDef*>(def_)) {
        element = s->members[size_t(index)].def.get();
        offset = s->members[size_t(index)].offset;
    } else if (auto* a = dynamic_cast<const ZtsArrayDef*>(def_)) {
        element = a->element.get();
        offset = uint32_t(index) * element->size;
    }
    // The count comes from the definition while the bytes may be fewer, so the element's end is
    // checked against the actual size too.
    if (element == nullptr || offset + element->size > size_) return ZtsRecord();
    return ZtsRecord(element, data_ + offset, element->size);
}

bool ZtsRecord::IsPrimitiveRecord() const {
    return def_ != nullptr && !def_->IsComposite() && def_->Kind() != kZtsCustomData;
}

// Gives the stored number as it is, without scale or units; GetValueInUnits is the converting
// counterpart.
bool ZtsRecord::GetValue(ZtsValue& value) const {
    if (!IsPrimitiveRecord() || data_ == nullptr) return false;
    return ReadZtsValue(data_, size_, def_->code, def_->size, value);
}

bool ZtsRecord::GetField(const char* path, const char* units, ZtsValue& value) const {
    return GetZtsField(data_, size_, def_, path, units, value);
}

bool ZtsRecord::SetField(const char* path, const char* units, const ZtsValue& value) {
    return SetZtsField(data_, size_, def_, path, units, value);
}

namespace {

// Wraps a plain number (or text) into a value of the setter's kind, then writes it.
template <typename T, typename Setter>
bool SetTyped(ZtsRecord& record, const char* path, const char* units, Setter setter, T v) {
    // The setter fixes only the kind the value has before the conversion. What is stored follows
    // the member's own type code in SetMemberValue.
    ZtsValue value;
    (value.*setter)(v);
    return record.SetField(path, units, value);
}

}  // namespace

bool ZtsRecord::SetFieldChar(const char* path, const char* units, int8_t v) {
    return SetTyped(*this, path, units, &ZtsValue::SetChar, v);
}
bool ZtsRecord::SetFieldByte(const char* path, const char* units, uint8_t v) {
    return SetTyped(*this, path, units, &ZtsValue::SetByte, v);
}
bool ZtsRecord::SetFieldShort(const char* path, const char* units, int16_t v) {
    return SetTyped(*this, path, units, &ZtsValue::SetShort, v);
}
bool ZtsRecord::SetFieldWord(const char* path, const char* units, uint16_t v) {
    return SetTyped(*this, path, units, &ZtsValue::SetWord, v);
}
bool ZtsRecord::SetFieldLong(const char* path, const char* units, int32_t v) {
    return SetTyped(*this, path, units, &ZtsValue::SetLong, v);
}
bool ZtsRecord::SetFieldDword(const char* path, const char* units, uint32_t v) {
    return SetTyped(*this, path, units, &ZtsValue::SetDword, v);
}
bool ZtsRecord::SetFieldFloat(const char* path, const char* units, float v) {
    return SetTyped(*this, path, units, &ZtsValue::SetFloat, v);
}
bool ZtsRecord::SetFieldDouble(const char* path, const char* units, double v) {
    return SetTyped(*this, path, units, &ZtsValue::SetDouble, v);
}
bool ZtsRecord::SetFieldString(const char* path, const char* units, const char* text) {
    // The cast names one exact signature, so the template can deduce the setter's type even where
    // SetString has overloads.
    return SetTyped(*this, path, units, static_cast<void (ZtsValue::*)(const char*)>(&ZtsValue::SetString), text);
}

// The record's own definition plays the member here, at offset 0, so the same size check and
// conversion apply as for a path.
bool ZtsRecord::GetValueInUnits(const char* units, ZtsValue& value) const {
    return IsPrimitiveRecord() && GetMemberValue(data_, size_, *def_, 0, units, value);
}

bool ZtsRecord::SetValueInUnits(const char* units, const ZtsValue& value) {
    return IsPrimitiveRecord() && SetMemberValue(data_, size_, *def_, 0, units, value);
}

}  // namespace tessaro
